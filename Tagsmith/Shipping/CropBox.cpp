/*
 * Holds the geometry, hit testing, wording and painting of the crop boxes. The functions that
 * change a crop return a new rectangle and leave storing it to the caller. Handle numbers carry
 * meaning throughout: 1 and 3 lie on the right, 2 and 3 at the bottom, and resized, handleCentre,
 * handleAt and paint all depend on that. tagRect and paint share tagFont, so the tag is measured
 * with the font it is drawn in.
 */
#include "Tagsmith/Shipping/CropBox.h"

#include "Model/LengthUnit.h"
#include "Shipping/QuarterTurns.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLineF>
#include <algorithm>

namespace Tagsmith::CropBox {

using namespace VodudAde;

QRectF frameRect(const QRectF& crop, double pageHeight, double zoom)
{
    const QRectF r = crop.normalized();
    // In page space QRectF's bottom() is the larger y and so the visually upper edge. On a page
    // 792 high at zoom 0.5, a crop from y 500 to 700 gets its top at (792 - 700) * 0.5 = 46 and a
    // height of 100.
    return QRectF(r.left() * zoom, (pageHeight - r.bottom()) * zoom, r.width() * zoom, r.height() * zoom);
}

QRectF moved(const QRectF& crop, QPointF translation, double zoom)
{
    // Dividing by the zoom turns view points into page points: at zoom 0.5, a drag of 10 right and
    // 10 down moves the crop by +20 and -20.
    return crop.translated(translation.x() / zoom, -translation.y() / zoom);
}

QRectF resized(const QRectF& crop, int handle, QPointF translation, double zoom)
{
    const QRectF r = crop.normalized();
    double minX = r.left(), maxX = r.right(), minY = r.top(), maxY = r.bottom();
    const double dx = translation.x() / zoom;
    const double dy = translation.y() / zoom;
    if (handle == 1 || handle == 3)
        maxX += dx;
    else
        minX += dx;
    // Screen y grows down, page y up: handles at the top move the page's maxY.
    if (handle == 0 || handle == 1)
        maxY -= dy;
    else
        minY -= dy;
    // Sorting the edges keeps width and height from going negative after a crossing. With x from
    // 100 to 150, dragging the right edge by -80 puts it at 70, and the result spans 70 to 100.
    return QRectF(QPointF(std::min(minX, maxX), std::min(minY, maxY)),
                  QPointF(std::max(minX, maxX), std::max(minY, maxY)));
}

QRectF grown(const QRectF& crop, double dw, double dh)
{
    // y is the page's lower edge, so it must drop by what the height gains. With y 100, height 200
    // and dh 4.5 the result is 95.5 and 204.5, and the upper edge stays at 300.
    return QRectF(crop.x(), crop.y() - dh, crop.width() + dw, crop.height() + dh);
}

QRectF applied(const Action& action, const QRectF& crop)
{
    return action.grow ? grown(crop, action.dx, action.dy) : crop.translated(action.dx, action.dy);
}

QPointF handleCentre(QSizeF frame, int handle)
{
    return QPointF(handle == 1 || handle == 3 ? frame.width() : 0, handle == 2 || handle == 3 ? frame.height() : 0);
}

std::optional<int> handleAt(QSizeF frame, QPointF point)
{
    // The nearest handle wins where the circles of a small box overlap.
    std::optional<int> best;
    // Starting at the hit radius makes it the outer limit too: a point farther than that from all
    // four centres finds no handle.
    double bestDistance = handleHitRadius;
    for (int handle = 0; handle < 4; ++handle) {
        const double distance = QLineF(handleCentre(frame, handle), point).length();
        // With <= a tie goes to the higher number, so on a frame without any size handle 3, the
        // bottom right one, is taken.
        if (distance <= bestDistance) {
            best = handle;
            bestDistance = distance;
        }
    }
    return best;
}

QString accessibleName(int index)
{
    return QStringLiteral("Crop for label ") + QString::number(index + 1);
}

QString accessibilityText(const ShippingItem& item)
{
    const QRectF r = item.crop.normalized();
    return formatPoints(LengthUnit::inches, r.width()) + QStringLiteral(" by ") +
           formatPoints(LengthUnit::inches, r.height()) + QStringLiteral(" inches, ") +
           QuarterTurns::title(item.turn).toLower();
}

QColor tint(bool checkFailed, const QColor& accent)
{
    return checkFailed ? orange : accent;
}

namespace {

QColor faded(QColor color, qreal opacity)
{
    // Sets the alpha outright; what alpha the colour had before is replaced, not scaled.
    color.setAlphaF(float(opacity));
    return color;
}

QFont tagFont()
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setBold(true);
    return font;
}

} // namespace

QRectF tagRect(const QRectF& frame, int index, const QRectF& bounds, const QList<QRectF>& others)
{
    // 6 pt beside the text, 2 pt above and below; 3 pt off the box's edge.
    const QFontMetricsF metrics(tagFont());
    const QSizeF size(metrics.horizontalAdvance(QString::number(index + 1)) + 12, metrics.height() + 4);
    const QRectF box = frame.normalized();
    constexpr double gap = 3;
    // Past the corner handle's circle, which reaches that far along each edge.
    const double along = handleDiameter / 2 + gap;
    // For a box at (100, 100) and a tag 30 by 18, the first place starts at (109.5, 79): 6.5 + 3
    // along the edge, 3 + 18 above it.
    const QRectF places[] = {
        {QPointF(box.left() + along, box.top() - gap - size.height()), size},
        {QPointF(box.left() - gap - size.width(), box.top() + along), size},
        {QPointF(box.left() + along, box.bottom() + gap), size},
        {QPointF(box.right() + gap, box.top() + along), size},
    };
    for (const QRectF& place : places) {
        // Frames that merely touch the place don't count as intersecting. Other tags are not
        // looked at, just frames.
        const bool clear = std::none_of(others.cbegin(), others.cend(),
                                        [&](const QRectF& other) { return other.normalized().intersects(place); });
        if (bounds.contains(place) && clear)
            return place;
    }
    // The last resort is taken without testing it against bounds or others.
    return QRectF(box.topLeft() + QPointF(4, 4), size);
}

void paint(QPainter& painter, const QRectF& frame, int index, const QRectF& tag, bool selected, const QColor& tint,
           const QColor& accent)
{
    painter.save();
    // At least one point each way, so a crop that has collapsed to a line still shows.
    const QRectF box(frame.topLeft(), QSizeF(std::max(1.0, frame.width()), std::max(1.0, frame.height())));

    // Border inside the edge, fill inside the border.
    const double width = selected ? 2.0 : 1.5;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(box, faded(tint, selected ? 0.07 : 0.03));
    QPen pen(faded(tint, selected ? 1.0 : 0.6), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (!selected)
        pen.setDashPattern({5 / width, 3 / width}); // lengths in pen widths
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen straddles its path; moving the path in by half its width puts the border's outer
    // side on the box's edge.
    const double inset = width / 2;
    painter.drawRect(box.adjusted(inset, inset, -inset, -inset));

    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(tag, tag.height() / 2, tag.height() / 2);
    painter.setFont(tagFont());
    painter.setPen(Qt::white);
    painter.drawText(tag, Qt::AlignCenter, QString::number(index + 1));

    if (selected) {
        painter.setBrush(Qt::white);
        QPen outline(accent, 1.5);
        painter.setPen(outline);
        // The outline is 1.5 wide and centred on the ellipse, so a radius of 5.75 plus 0.75 gives
        // the full 13 across.
        const double radius = handleDiameter / 2;
        for (int handle = 0; handle < 4; ++handle)
            painter.drawEllipse(box.topLeft() + handleCentre(box.size(), handle), radius - 0.75, radius - 0.75);
    }
    painter.restore();
}

} // namespace Tagsmith::CropBox
