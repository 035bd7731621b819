/*
 * Divides a label's content box into rows and columns and finds the line under a point. Lines are
 * grouped into rows, the rows split the height left after the gaps in proportion to their largest
 * shares, and each row splits its width among its lines. The point search uses the same
 * rectangles, so a hit matches the layout. Nothing is kept between calls: each works from the
 * template afresh.
 */
#include "Render/LabelLayout.h"

#include "Render/Canvas.h"

#include <cmath>

namespace VodudAde::LabelLayout {

QRectF content(const LabelTemplate& tmpl)
{
    const double width = tmpl.size.width;
    const double height = tmpl.size.height;
    const double margin = tmpl.margin > 0 ? tmpl.margin : 0;
    // A 144 by 72 point label with a margin of 30 gets an inset of 18, leaving 108 by 36; the cap
    // stops a large margin from turning the box inside out.
    const double inset = std::min(std::min(width, height) / 4, margin);
    return QRectF(inset, inset, width - 2 * inset, height - 2 * inset);
}

QList<QList<LabelField>> rows(const QList<LabelField>& fields)
{
    QList<QList<LabelField>> result;
    for (const LabelField& field : fields) {
        // A first line marked sameRow has no row above and starts one, so no row is ever empty and
        // frames can divide by a row's length.
        if (field.sameRow && !result.isEmpty())
            result.last().append(field);
        else
            result.append({field});
    }
    return result;
}

namespace {

double gapFor(qsizetype rowCount, const QRectF& box)
{
    if (rowCount < 2)
        return 0;
    return std::max(box.height() * 0.025, 1.0);
}

bool isSquare(const LabelField& field)
{
    return field.kind == FieldKind::barcode
        && (field.symbology == Symbology::qr || field.symbology == Symbology::dataMatrix);
}

} // namespace

double rowGap(const LabelTemplate& tmpl)
{
    return gapFor(rows(tmpl.fields).size(), content(tmpl));
}

QHash<QUuid, QRectF> frames(const LabelTemplate& tmpl)
{
    QHash<QUuid, QRectF> result;
    const auto grouped = rows(tmpl.fields);
    if (grouped.isEmpty())
        return result;
    const QRectF box = content(tmpl);
    const double gap = gapFor(grouped.size(), box);

    QList<double> weights;
    double largest = 0;
    for (const auto& row : grouped) {
        double weight = -std::numeric_limits<double>::infinity();
        for (const LabelField& field : row)
            weight = std::max(weight, field.share);
        weight = std::max(weight, 0.1); // NaN shares count as 0.1 too
        weights.append(weight);
        largest = std::max(largest, weight);
    }
    // Shares are relative: taken as parts of the largest, a share near the
    // largest double neither overflows the total nor a row's height.
    double total = 0;
    for (double& weight : weights) {
        // Shares 2 and 1 become 1 and 0.5. If a share is infinite, infinite rows count 1 and
        // finite ones 0, so the finite ones get no height.
        weight = std::isfinite(largest) ? weight / largest : (std::isinf(weight) ? 1.0 : 0.0);
        total += weight;
    }
    const double available = std::max(box.height() - double(grouped.size() - 1) * gap, 0.0);

    double y = maxY(box);
    for (qsizetype r = 0; r < grouped.size(); ++r) {
        const auto& row = grouped[r];
        // The largest row weighs 1, so total is never zero. Weights 1 and 0.5 over 97.5 points
        // give 65 and 32.5.
        const double rowHeight = weights[r] * available / total;
        const qsizetype n = row.size();
        const double columnGap = n < 2 ? 0 : std::max(box.width() * 0.03, 2.0);
        const double usable = box.width() - double(n - 1) * columnGap;
        const double equal = usable / double(n);

        qsizetype squares = 0;
        if (n >= 2)
            for (const LabelField& field : row)
                squares += isSquare(field) ? 1 : 0;
        double squareWidth = equal, otherWidth = equal;
        if (squares > 0 && squares < n) {
            squareWidth = std::min(equal, rowHeight);
            otherWidth = (usable - double(squares) * squareWidth) / double(n - squares);
        }

        y -= rowHeight;
        double x = minX(box);
        for (const LabelField& field : row) {
            const double width = (n >= 2 && isSquare(field)) ? squareWidth : otherWidth;
            result.insert(field.id, QRectF(x, y, std::max(width, 0.0), std::max(rowHeight, 0.0)));
            x += width + columnGap;
        }
        y -= gap;
    }
    return result;
}

bool contains(const QRectF& rect, QPointF point)
{
    return point.x() >= minX(rect) && point.x() < maxX(rect) && point.y() >= minY(rect) && point.y() < maxY(rect);
}

std::optional<QUuid> field(QPointF point, const LabelTemplate& tmpl)
{
    const auto all = frames(tmpl);
    for (qsizetype i = tmpl.fields.size() - 1; i >= 0; --i) {
        const QUuid& id = tmpl.fields[i].id;
        if (auto it = all.constFind(id); it != all.constEnd() && contains(*it, point))
            return id;
    }
    return std::nullopt;
}

} // namespace VodudAde::LabelLayout
