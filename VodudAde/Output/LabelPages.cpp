/*
 * Draws whole pages around the label renderer: a single label on its paper, a sheet of labels, the
 * sheet alignment test and the printer calibration test. The page functions work in points with y
 * up: they whiten the paper first, then set up any transforms, then draw, inside a save and
 * restore that leaves the canvas as it was. Each of the two label pages has a form that takes a
 * callback, so that prepared drawings can be replayed in place of drawing the labels afresh. The
 * image functions run the same drawing on a bitmap whose size bitmapSize has approved.
 */
#include "Output/LabelPages.h"

#include "Render/LabelRenderer.h"
#include "Render/PrintGeometry.h"
#include "Render/TextFit.h"

#include <QColorSpace>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <functional>

namespace VodudAde::LabelRenderer {

namespace {

QColor grey(double level)
{
    return QColor::fromRgbF(level, level, level);
}

// Limits the radius to half the shorter side and to no less than 0: a cell of 72 × 36 with radius
// 30 gets 18.
QPainterPath roundedCell(const QRectF& cell, double cornerRadius)
{
    const double radius = std::max(0.0, std::min(std::min(cell.width(), cell.height()) / 2, cornerRadius));
    QPainterPath path;
    path.addRoundedRect(cell, radius, radius);
    return path;
}

// Gathers every cell into one path and strokes it once; positions without a cell are passed over.
void drawOutlines(const SheetLayout& layout, Canvas& canvas)
{
    canvas.save();
    canvas.setStroke(grey(0.78));
    canvas.setLineWidth(0.5);
    QPainterPath all;
    for (int p = 1; p <= layout.perSheet(); ++p) {
        if (const auto cell = layout.cell(p))
            all.addPath(roundedCell(*cell, layout.cornerRadius));
    }
    canvas.strokePath(all);
    canvas.restore();
}

// One grey channel is enough when the ink is black only or the design uses no colour.
bool grayscale(const LabelTemplate& tmpl, InkMode ink)
{
    return ink == InkMode::blackOnly || !tmpl.usesColor();
}

QImage makeBitmap(QSize pixels, bool grey)
{
    QImage bitmap(pixels, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    // Memory for the pixels could not be had. The null image is passed on, and renderBitmap turns
    // it into none.
    if (bitmap.isNull())
        return bitmap;
    if (!grey)
        bitmap.setColorSpace(QColorSpace::SRgb);
    // A new bitmap holds whatever memory it was given: start from white paper.
    bitmap.fill(Qt::white);
    return bitmap;
}

} // namespace

// The product is compared as a double, so it can't overflow. As both sides are at least 1, the
// limit on the product also bounds each side before it is cast to int. Points of 144 × 72 at a
// scale of 203/72 give 406 × 203.
std::optional<QSize> bitmapSize(QSizeF size, double scale)
{
    const double w = std::round(scale * size.width());
    const double h = std::round(scale * size.height());
    if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0 || w * h > maxBitmapPixels)
        return std::nullopt;
    return QSize(int(w), int(h));
}

void drawPage(const ResolvedLabel& label, const LabelTemplate& tmpl, Canvas& canvas, const Calibration& calibration,
              InkMode ink)
{
    drawPage(tmpl, canvas, calibration, [&](Canvas& turned) { draw(label, tmpl, turned, ink); });
}

void drawPage(const LabelTemplate& tmpl, Canvas& canvas, const Calibration& calibration,
              const std::function<void(Canvas&)>& drawLabel)
{
    const PrintGeometry geometry(tmpl.size, tmpl.print);
    canvas.save();
    canvas.setFill(Qt::white);
    // Whitened before either transform, so that an offset or a smaller scale leaves no strip of
    // the paper unpainted.
    canvas.fillRect(QRectF(QPointF(0, 0), geometry.paper));
    // Goes on while the canvas is still in page coordinates, which the calibration expects; the
    // label's own placement on the paper comes after it.
    canvas.concat(calibration.transform(geometry.paper.height()));
    canvas.concat(geometry.transform);
    drawLabel(canvas);
    canvas.restore();
}

void drawSheet(const QList<ResolvedLabel>& labels, const QList<SheetPages::Slot>& pageSlots, const LabelTemplate& tmpl,
               const SheetLayout& layout, Canvas& canvas, const Calibration& calibration, bool outlines, InkMode ink)
{
    drawSheet(pageSlots, tmpl, layout, canvas, calibration, outlines,
              [&](qsizetype, const SheetPages::Slot& slot, Canvas& cell) {
                  // Slots may carry an index outside the labels; those cells stay blank.
                  if (slot.label >= 0 && slot.label < labels.size())
                      draw(labels[slot.label], tmpl, cell, ink);
              });
}

void drawSheet(const QList<SheetPages::Slot>& pageSlots, const LabelTemplate& tmpl, const SheetLayout& layout,
               Canvas& canvas, const Calibration& calibration, bool outlines, const DrawSlot& drawLabel)
{
    const QSizeF page = PaperInfo::size(layout.paper);
    canvas.save();
    canvas.setFill(Qt::white);
    canvas.fillRect(QRectF(QPointF(0, 0), page));
    // Drawn before the calibration and the print offsets, so the outlines show where the cells
    // nominally are while the labels move against them.
    if (outlines)
        drawOutlines(layout, canvas);
    canvas.concat(calibration.transform(page.height()));
    // The template's offset counts downwards and the canvas upwards, hence the minus.
    canvas.translate(tmpl.print.offsetX, -tmpl.print.offsetY);
    for (qsizetype i = 0; i < pageSlots.size(); ++i) {
        const auto cell = layout.cell(pageSlots[i].position);
        // The slot is skipped but i still advances, so the index given to drawLabel stays valid
        // for lists kept by slot.
        if (!cell)
            continue;
        // Saved per cell so that neither the shift nor anything drawLabel sets carries over to the
        // next one.
        canvas.save();
        canvas.translate(cell->x(), cell->y());
        drawLabel(i, pageSlots[i], canvas);
        canvas.restore();
    }
    canvas.restore();
}

namespace {

// A white bitmap of `size` points at `scale` pixels a point, with `draw`
// run on a canvas in points; none when the bitmap would be too large.
std::optional<QImage> renderBitmap(QSizeF size, double scale, bool grey, bool smoothImages,
                                   const std::function<void(Canvas&)>& draw)
{
    const auto pixels = bitmapSize(size, scale);
    if (!pixels)
        return std::nullopt;
    QImage bitmap = makeBitmap(*pixels, grey);
    if (bitmap.isNull())
        return std::nullopt;
    QPainter painter(&bitmap);
    if (!painter.isActive())
        return std::nullopt;
    // Uses the rounded pixel counts rather than scale, so the drawing fills the bitmap exactly:
    // 100 points at 1.504 round to 150 pixels, which makes 1.5 pixels a point. The two axes can
    // differ slightly.
    painter.setWorldTransform(QTransform::fromScale(pixels->width() / size.width(), pixels->height() / size.height()));
    {
        // The canvas draws through the painter, so its block ends before painter.end().
        Canvas canvas(painter, size, 1.0);
        canvas.setBlankPaper();
        if (!smoothImages)
            canvas.setSmoothImages(false);
        draw(canvas);
    }
    painter.end();
    return bitmap;
}

} // namespace

std::optional<QImage> image(const ResolvedLabel& label, const LabelTemplate& tmpl, double scale, InkMode ink)
{
    return renderBitmap(QSizeF(tmpl.size.width, tmpl.size.height), scale, grayscale(tmpl, ink), false,
                        [&](Canvas& canvas) { draw(label, tmpl, canvas, ink); });
}

std::optional<QImage> sheetImage(const QList<ResolvedLabel>& labels, const QList<SheetPages::Slot>& pageSlots,
                                 const LabelTemplate& tmpl, const SheetLayout& layout, double scale, bool outlines,
                                 InkMode ink)
{
    return renderBitmap(PaperInfo::size(layout.paper), scale, grayscale(tmpl, ink), true, [&](Canvas& canvas) {
        drawSheet(labels, pageSlots, tmpl, layout, canvas, Calibration::none(), outlines, ink);
    });
}

QString alignmentText(const SheetLayout& layout)
{
    return QStringLiteral("Alignment test: ") + layout.name() + QStringLiteral(", ") + layout.summary()
         + QStringLiteral(". Print on plain paper, lay it on a sheet of labels and hold both up to a light. ")
         + QStringLiteral("If the boxes don’t sit on the labels, use Printer Setup to measure and correct it.");
}

// Applies the calibration and the nudge as drawSheet does, so the printed boxes fall where real
// labels would.
void drawAlignmentPage(const SheetLayout& layout, Canvas& canvas, const Calibration& calibration, QPointF nudge)
{
    const QSizeF page = PaperInfo::size(layout.paper);
    const double W = page.width(), H = page.height();
    canvas.save();
    canvas.setFill(Qt::white);
    canvas.fillRect(QRectF(0, 0, W, H));
    canvas.concat(calibration.transform(H));
    canvas.translate(nudge.x(), -nudge.y());

    canvas.setStroke(Qt::black);
    canvas.setFill(Qt::black);
    canvas.setLineWidth(0.75);
    // Size of the position numbers, 18% of the label height but 4 to 9 points: a height of 36
    // gives 6.48, and 72 gives 12.96, cut to 9.
    const double o = std::clamp(0.18 * layout.label.height, 4.0, 9.0);
    const TextFont numberFont = TextFit::font(o, FontWeight::regular);
    for (int p = 1; p <= layout.perSheet(); ++p) {
        const auto cell = layout.cell(p);
        if (!cell)
            break;
        const QRectF c = *cell;
        canvas.strokePath(roundedCell(c, layout.cornerRadius));
        const double arm = 0.12 * std::min(c.width(), c.height());
        QPainterPath cross;
        cross.moveTo(midX(c) - arm, midY(c));
        cross.lineTo(midX(c) + arm, midY(c));
        cross.moveTo(midX(c), midY(c) - arm);
        cross.lineTo(midX(c), midY(c) + arm);
        canvas.strokePath(cross);
        // Placed from the cell's top-left corner; with y up, the top is maxY and the text goes
        // down from it.
        canvas.drawLine(makeLine(QString::number(p), numberFont), QPointF(minX(c) + 0.4 * o, maxY(c) - 1.1 * o));
    }

    // Drawn after the cells and filled white, so that the instructions stay readable over the
    // grid. The box is centred: 12% of the width on either side, and 40 points above and below the
    // middle.
    const QRectF box(0.12 * W, H / 2 - 40, 0.76 * W, 80);
    canvas.setFill(Qt::white);
    canvas.fillRect(box);
    canvas.strokeRect(box);
    canvas.setFill(Qt::black);
    LabelField field;
    field.alignment = TextAlignment::center;
    field.weight = FontWeight::regular;
    field.maxLines = 4;
    field.maxSize = 12;
    drawText(alignmentText(layout), field, canvas, box.adjusted(10, 8, -10, -8));
    canvas.restore();
}

QString lengthText(double points, LengthUnit unit)
{
    return formatPoints(unit, points) + u' ' + symbol(unit);
}

QString calibrationText(const CalibrationPage& page)
{
    const QRectF box = page.box();
    return QStringLiteral("TOP\nBox: ") + lengthText(box.width(), page.unit) + QStringLiteral(" × ")
         + lengthText(box.height(), page.unit) + QStringLiteral("\nEdges to box: ") + lengthText(page.gap, page.unit);
}

// Takes no calibration: the measurements are compared with nominal positions, so the page has to
// show what the printer does uncorrected.
void drawCalibrationPage(const CalibrationPage& page, Canvas& canvas)
{
    const double w = page.size.width(), h = page.size.height(), g = page.gap;
    canvas.save();
    canvas.setFill(Qt::white);
    canvas.fillRect(QRectF(0, 0, w, h));
    canvas.setFill(Qt::black);
    canvas.setStroke(Qt::black);

    // The same rectangle as page.box(). That one counts from the top and this canvas from the
    // bottom, but equal margins make the two agree.
    const QRectF box(g, g, w - 2 * g, h - 2 * g);
    canvas.setLineWidth(0.6);
    canvas.strokeRect(box);

    const double base = 0.08 * std::min(box.width(), box.height());
    const bool inches = page.unit == LengthUnit::inches;
    // In inches a tick comes every 4.5 points, a sixteenth, with longer ones at each quarter and
    // full inch. In millimetres a tick is 72/25.4 points, with longer ones at 5 and 10.
    const double step = inches ? 4.5 : 72.0 / 25.4;
    const int major = inches ? 16 : 10;
    const int middle = inches ? 4 : 5;
    auto tick = [&](int i) { return i % major == 0 ? 2 * base : (i % middle == 0 ? 1.3 * base : 0.7 * base); };
    canvas.setLineWidth(0.4);
    QPainterPath ticks;
    // Starts at 1 and stops a point short of the far side, so no tick falls on a corner. A box 126
    // points wide in inches gets 27 ticks, the last at 121.5.
    for (int i = 1; i * step < box.width() - 1; ++i) {
        const double x = minX(box) + i * step;
        ticks.moveTo(x, maxY(box));
        ticks.lineTo(x, maxY(box) - tick(i));
    }
    // Counts down from the top edge, so both rulers start at the top-left corner, where the gaps
    // are measured.
    for (int i = 1; i * step < box.height() - 1; ++i) {
        const double y = maxY(box) - i * step;
        ticks.moveTo(minX(box), y);
        ticks.lineTo(minX(box) + tick(i), y);
    }
    canvas.strokePath(ticks);

    canvas.setLineWidth(0.6);
    QPainterPath cross;
    cross.moveTo(midX(box) - base, midY(box));
    cross.lineTo(midX(box) + base, midY(box));
    cross.moveTo(midX(box), midY(box) - base);
    cross.lineTo(midX(box), midY(box) + base);
    canvas.strokePath(cross);

    // The longest tick is twice base, so an inset of 2.4 times base keeps the text clear of the
    // rulers.
    const QRectF inner = box.adjusted(2.4 * base, 2.4 * base, -2.4 * base, -2.4 * base);
    LabelField field;
    field.alignment = TextAlignment::center;
    field.weight = FontWeight::regular;
    field.maxLines = 3;
    field.maxSize = 14;
    // With y up, this band lies below the centre, from 5% to 45% of the inner height beneath it.
    drawText(calibrationText(page), field, canvas,
             QRectF(minX(inner), midY(inner) - 0.45 * inner.height(), inner.width(), 0.4 * inner.height()));
    canvas.restore();
}

} // namespace VodudAde::LabelRenderer
