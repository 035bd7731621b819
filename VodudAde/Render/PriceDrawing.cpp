/*
 * Draws prices as text runs placed by hand on shared baselines, with y pointing up. A marked-down
 * price is split by `markdownBoxes`: the former price is fitted, placed and struck through here,
 * and the current one goes on to `drawPrice`. That either leaves a plain price to `drawText` or
 * sets symbol, whole number and cents as runs of two sizes.
 */
#include "Render/LabelRenderer.h"
#include "Render/TextFit.h"

namespace VodudAde::LabelRenderer {

void drawPrice(const PriceParts& parts, const LabelField& field, Canvas& canvas, const QRectF& rect)
{
    if (field.priceStyle == PriceStyle::plain) {
        drawText(parts.plain(), field, canvas, rect);
        return;
    }
    struct Segment {
        QString text;
        bool big;
    };
    // The minus joins whichever run comes first, so it is small before a leading symbol and big
    // before a leading whole number.
    const QString minus = parts.negative ? QStringLiteral("-") : QString();
    QList<Segment> segments;
    if (symbolLeads(parts.notation))
        segments = {{minus + parts.symbol, false}, {parts.whole, true}, {parts.cents, false}};
    else
        segments = {{minus + parts.whole, true}, {parts.cents, false}, {parts.symbol, false}};
    // Empty runs go before measuring, so they take no gap, and `lines[i]` stays in step with
    // `segments[i]`.
    segments.removeIf([](const Segment& s) { return s.text.isEmpty(); });

    const TextFont reference = TextFit::font(100, field.weight);
    double sum = 0;
    for (const Segment& s : segments)
        sum += reference.withSize(s.big ? 100 : 50).width(s.text);
    // Widths are measured at size 100 and scaled. The 6 stands for the two gaps between three
    // runs, 3 each at that size: a sum of 194 in a rectangle 100 wide gives 50 points, if the
    // height allows it.
    const double size = std::max(3.0, std::min(rect.height() * 0.9 / (reference.capHeight() / 100),
                                               rect.width() / (sum + 6) * 100));
    const TextFont big = reference.withSize(size);
    const TextFont small = reference.withSize(0.5 * size);
    const double spacing = 0.03 * size;

    QList<TextLine> lines;
    double total = 0;
    for (const Segment& s : segments) {
        lines.append(makeLine(s.text, s.big ? big : small));
        total += lines.last().width();
    }
    if (!lines.isEmpty())
        total += double(lines.size() - 1) * spacing;
    double x = minX(rect) + (rect.width() - total) * flush(field.alignment);
    const double bigBaseline = midY(rect) - big.capHeight() / 2;
    // Raising the small baseline by the difference in cap heights brings the tops level.
    const double smallBaseline = bigBaseline + big.capHeight() - small.capHeight();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        canvas.drawLine(lines[i], QPointF(x, segments[i].big ? bigBaseline : smallBaseline));
        x += lines[i].width() + spacing;
    }
}

MarkdownBoxes markdownBoxes(const QRectF& rect)
{
    const double w = rect.width(), h = rect.height();
    // A 200 by 50 rectangle gives the former price 68 points of width, a gap of 2, and the current
    // price 130.
    if (w >= 2.2 * h)
        return {QRectF(minX(rect), minY(rect), 0.34 * w, h),
                QRectF(minX(rect) + 0.34 * w + 2, minY(rect), w - 0.34 * w - 2, h)};
    // A 100 by 100 rectangle gives the former price the top 32 points, a gap of 1, and the current
    // price the lower 67.
    return {QRectF(minX(rect), maxY(rect) - 0.32 * h, w, 0.32 * h), QRectF(minX(rect), minY(rect), w, h - 0.32 * h - 1)};
}

void drawMarkdownPrice(const PriceParts& current, const PriceParts& former, const LabelField& field, Canvas& canvas,
                       const QRectF& rect)
{
    const MarkdownBoxes boxes = markdownBoxes(rect);
    const QString was = former.plain();
    const QRectF old = boxes.old;
    const double fitted = TextFit::size(was, QSizeF(old.width() - 2, old.height()), FontWeight::regular, 1, 400);
    const double size = std::min(std::max(3.0, 0.6 * old.height()), fitted);
    const TextFont font = TextFit::font(size, FontWeight::regular);
    const TextLine line = makeLine(was, font);
    const double width = line.width();
    // A box lower than the rectangle means the prices are stacked, and the former one follows the
    // line's alignment. Side by side, it sits against the current price instead.
    const double x = old.height() < rect.height() ? minX(old) + (old.width() - width) * flush(field.alignment)
                                                  : maxX(old) - width - 1;
    const double baseline = midY(old) - font.capHeight() / 2;
    canvas.drawLine(line, QPointF(x, baseline));
    const double t = std::max(0.75, 0.08 * size);
    canvas.fillRect(QRectF(x - 0.5, baseline + 0.45 * font.capHeight() - t / 2, width + 1, t));

    drawPrice(current, field, canvas, boxes.new_);
}

} // namespace VodudAde::LabelRenderer
