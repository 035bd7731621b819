#include "Shipping/ShippingDetector.h"

#include "Shipping/QuarterTurns.h"

#include <cmath>

namespace VodudAde::ShippingDetector {

namespace {

QString whole(double value)
{
    return QString::number((long long)std::round(value));
}

bool containsCentre(const QRectF& rect, const QPointF& p)
{
    const QRectF r = rect.normalized();
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

} // namespace

QString layoutKey(const QString& producer, const QSizeF& page, ShippingPreset preset, int position, int count,
                  const QRectF& crop)
{
    const QRectF c = crop.normalized();
    return QStringList{producer,
                       whole(page.width()) + u'x' + whole(page.height()),
                       rawValue(preset),
                       QString::number(position + 1) + u'/' + QString::number(count),
                       QStringList{whole(c.x() / 36), whole(c.y() / 36), whole(c.width() / 36),
                                   whole(c.height() / 36)}
                           .join(u',')}
        .join(u'|');
}

QStringList barcodesInside(const QList<PageBarcode>& barcodes, const QRectF& rect)
{
    QStringList payloads;
    for (const PageBarcode& found : barcodes) {
        if (containsCentre(rect, found.rect.center()))
            payloads << found.barcode.payload;
    }
    return payloads;
}

QuarterTurn turn(const QList<PageBarcode>& barcodes, std::optional<QuarterTurn> fallback, const QRectF& label,
                 const Reread& reread)
{
    const PageBarcode* main = nullptr;
    double longest = -1;
    for (const PageBarcode& found : barcodes) {
        if (!found.barcode.isLinear || !containsCentre(label, found.rect.center()))
            continue;
        const double side = std::max(std::abs(found.rect.width()), std::abs(found.rect.height()));
        if (side > longest) {
            longest = side;
            main = &found;
        }
    }
    if (!main) {
        if (fallback && label.width() > label.height())
            return *fallback;
        return label.width() > 1.05 * label.height() ? QuarterTurn::right : QuarterTurn::none;
    }
    double angle = main->barcode.degrees;
    if (QuarterTurns::vote(angle, main->rect) == false && reread) {
        const double grow = 0.15 * longest;
        const QRectF area = main->rect.normalized().adjusted(-grow, -grow, grow, grow);
        for (const FoundBarcode& again : reread(area)) {
            if (again.payload == main->barcode.payload && QuarterTurns::vote(again.degrees, main->rect) == true) {
                angle = again.degrees;
                break;
            }
        }
    }
    return QuarterTurns::undoing(angle);
}

void orderLabels(QList<Found>& labels)
{
    auto before = [](const Found& a, const Found& b) {
        const double topA = a.crop.normalized().bottom(), topB = b.crop.normalized().bottom();
        if (std::abs(topA - topB) > 24)
            return topA > topB;
        return a.crop.normalized().left() < b.crop.normalized().left();
    };
    for (qsizetype i = 1; i < labels.size(); ++i) {
        for (qsizetype j = i; j > 0 && before(labels[j], labels[j - 1]); --j)
            labels.swapItemsAt(j, j - 1);
    }
}

void orderByArea(QList<QRectF>& areas)
{
    auto area = [](const QRectF& r) { return std::abs(r.width() * r.height()); };
    for (qsizetype i = 1; i < areas.size(); ++i) {
        for (qsizetype j = i; j > 0 && area(areas[j]) > area(areas[j - 1]); --j)
            areas.swapItemsAt(j, j - 1);
    }
}

} // namespace VodudAde::ShippingDetector
