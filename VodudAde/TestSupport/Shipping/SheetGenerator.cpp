/*
 * Draws made-up sheets of shipping labels as PDFs and records where each label, its barcode and
 * its first and last words lie. `generated` turns a seed into a plan of pages, and `make` draws a
 * plan through drawPage and drawLabel. Positions are points of the page as displayed, with y
 * growing upwards, so the top() of a QRectF is its lower edge and bottom() its upper one. Pages go
 * into the PDF directly or by way of a grey picture. Rotation and shifted page boxes are added
 * last through qpdf and leave the recorded positions unchanged.
 */
#include "TestSupport/Shipping/SheetGenerator.h"

#include "Barcode/Barcode.h"
#include "Model/LabelField.h"
#include "Output/PdfPages.h"
#include "Render/Canvas.h"
#include "Render/LabelRenderer.h"
#include "Shipping/LabelFit.h"
#include "Shipping/QuarterTurns.h"
#include "TestSupport/Shipping/LabelPdfs.h"

#include <QImage>
#include <QPainter>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>
#include <random>

namespace VodudAde::SheetGenerator {

// Sizes are in points, 72 to the inch: 4 × 6 inches is 288 × 432, and the strip's 162 × 504 is
// 2.25 × 7. drawLabel lays a label out at this size, whatever scale its place on the page then
// gives it.
QSizeF fullSize(Size size)
{
    switch (size) {
    case Size::fourBySix: return {288, 432};
    case Size::fourByFour: return {288, 288};
    case Size::threeByFive: return {216, 360};
    case Size::strip: return {162, 504};
    }
    return {288, 432};
}

// A4 is rounded to whole points here, unlike the fractional a4 of LabelPdfs.h. The code that
// places labels and the code that makes the page both measure the paper through this function, so
// the two agree.
QSizeF paperSize(Paper paper)
{
    switch (paper) {
    case Paper::letter: return {612, 792};
    case Paper::a4: return {595, 842};
    case Paper::legal: return {612, 1008};
    case Paper::label: return {288, 432};
    }
    return {612, 792};
}

namespace {

// The text depends on nothing but the design and the number. That lets drawPage record, and
// drawCopy repeat, exactly what drawLabel encoded, without passing the text around.
QString trackingFor(const Design& design, int number)
{
    const QString digits = QString::number(number);
    // Both letters count towards the length: number 31 at length 10 gives TS00000031.
    if (design.symbology == Symbology::code39)
        return QStringLiteral("TS") + digits.rightJustified(std::max(1, design.trackingLength - 2), u'0');
    const QString prefix = design.trackingLength >= 20 ? QStringLiteral("9400")
                           : design.trackingLength == 18 ? QStringLiteral("1Z")
                                                         : QString();
    // The prefix counts towards the length too: number 31 at length 18 is 1Z and sixteen digits
    // ending in 31. rightJustified pads but doesn't cut, so a number with too many digits makes
    // the text longer than trackingLength.
    return prefix + digits.rightJustified(std::max(1, design.trackingLength - int(prefix.size())), u'0');
}

LabelField textField(FontWeight weight, double maxSize, TextAlignment alignment = TextAlignment::leading)
{
    LabelField field = LabelField::create(FieldKind::text);
    field.alignment = alignment;
    field.weight = weight;
    field.maxSize = maxSize;
    field.maxLines = 1;
    return field;
}

// Where the parts of a label lie, in its own upright points.
struct Parts {
    // The boxes of the first words, the last words and the bars. The barcode box stays empty if
    // the tracking text couldn't be encoded.
    QRectF top, bottom, barcode;
};

void fillBars(Canvas& canvas, const QList<bool>& modules, const QRectF& box)
{
    // The modules share the width of the box evenly, so the caller sets the module width through
    // the box. The lower bound of 1 keeps an empty list from dividing by zero; it then draws no
    // bars.
    const double module = box.width() / std::max<qsizetype>(1, modules.size());
    QList<QRectF> bars;
    for (qsizetype i = 0; i < modules.size(); ++i) {
        if (modules[i])
            bars << QRectF(box.left() + i * module, box.top(), module, box.height());
    }
    canvas.fillRects(bars);
}

void fillMatrix(Canvas& canvas, const MatrixBarcode& m, QPointF at, double module)
{
    QList<QRectF> cells;
    for (int r = 0; r < m.size; ++r) {
        for (int c = 0; c < m.size; ++c) {
            // The matrix is asked for column first, then row. Its row 0 is the uppermost while y
            // grows upwards, so rows are flipped: in a matrix of 21, row 0 is drawn 20 modules
            // above `at`. Without the flip the code would come out mirrored.
            if (m(c, r))
                cells << QRectF(at.x() + c * module, at.y() + (m.size - 1 - r) * module, module, module);
        }
    }
    canvas.fillRects(cells);
}

// A stacked code's rows and columns (as a picture's, from the top) filled in
// `box`, whose bottom edge is its last row.
void fillStacked(Canvas& canvas, const ZXing::BitMatrix& m, const QRectF& box)
{
    // Width and height are divided separately, so a cell may be taller than it is wide; the shape
    // of the box decides.
    const double w = box.width() / std::max(1, m.width()), h = box.height() / std::max(1, m.height());
    QList<QRectF> cells;
    for (int y = 0; y < m.height(); ++y) {
        for (int x = 0; x < m.width(); ++x) {
            if (m.get(x, y))
                cells << QRectF(box.left() + x * w, box.top() + (m.height() - 1 - y) * h, w, h);
        }
    }
    canvas.fillRects(cells);
}

ZXing::BitMatrix pdf417(const QString& text)
{
    // With no margin the matrix holds the code alone, so a box measured from its width and height
    // is filled to its edges.
    return ZXing::MultiFormatWriter(ZXing::BarcodeFormat::PDF417).setMargin(0).encode(text.toStdString(), 0, 0);
}

// Draws a label of `design` upright at the origin, its full size; returns
// where its words and barcode lie.
Parts drawLabel(Canvas& canvas, const Design& design, int number)
{
    const QSizeF size = fullSize(design.size);
    const double w = size.width(), h = size.height(), m = 10;
    Parts parts;
    canvas.save();
    canvas.setFill(Qt::black);
    canvas.setStroke(Qt::black);
    // The line is 2 wide and runs 1 inside the edge, so its outer side falls exactly on the edge
    // of the label and no ink leaves the label's box.
    if (design.frame) {
        canvas.setLineWidth(2);
        canvas.strokeRect(QRectF(1, 1, w - 2, h - 2));
    }
    // `top` is the upper edge of the line, and its box hangs `height` below that. All the text set
    // through here spans the label between its margins.
    const auto line = [&](const QString& text, FontWeight weight, double maxSize, double top, double height) {
        const QRectF rect(m, top - height, w - 2 * m, height);
        LabelRenderer::drawText(text, textField(weight, maxSize), canvas, rect);
        return rect;
    };
    // From the top down: sender, service, ship-to.
    double y = h - m;
    // A word's box: where its letters surely are, at least 0.4 em each from
    // the left edge it is set against.
    const auto word = [&](const QString& text, double top) {
        // The box is a cautious one, narrower than the line it is in: FROM SHIPPER 11 has 15
        // characters, so it is 0.4 × 9 × 15 = 54 points wide, and 8 of the line's 12 points high.
        const QRectF rect = line(text, FontWeight::regular, 9, top, 12);
        return QRectF(rect.left(), rect.top() + 2, std::min(rect.width(), 0.4 * 9 * text.size()), 8);
    };
    parts.top = word(QStringLiteral("FROM SHIPPER %1").arg(number), y);
    // From here `y` is the upper edge of the next line and only moves down. On a 4 × 6 label it
    // starts at 422 and ends below the address at 267 if sparse, or at 298 if dense.
    y -= 12 + (design.dense ? 3 : 10);
    line(QStringLiteral("12 Elm Street, Fernwood, OR 97000"), FontWeight::regular, 9, y, 12);
    y -= 12 + (design.dense ? 4 : 16);
    line(QStringLiteral("PRIORITY %1").arg(number), FontWeight::heavy, design.size == Size::strip ? 16 : 22, y, 24);
    y -= 24 + (design.dense ? 4 : 16);
    line(QStringLiteral("SHIP TO:"), FontWeight::bold, 10, y, 12);
    y -= 14;
    const QString lines[] = {QStringLiteral("Avery Lindqvist %1").arg(number), QStringLiteral("48 Willow Lane"),
                             QStringLiteral("Riverton, OR 97000")};
    for (const QString& text : lines) {
        line(text, FontWeight::bold, 14, y, 16);
        y -= 17;
    }
    // The barcode block: the last words, the tracking number, its bars, a 2D
    // code beside them or above on a narrow label. A dense label keeps it at
    // the bottom and fills the space above with more lines; a sparse one
    // sets it `gap` below the address and leaves the rest of the label white.
    const double barHeight = design.size == Size::fourByFour ? 44 : 60;
    const bool twoD = design.code2D != Code2D::none;
    // A stacked code is wide: it stands above the bars, as narrow labels'
    // square codes do, unless set beside them.
    const bool stacked = design.code2D == Code2D::pdf417;
    // A square code goes beside the bars on the labels 288 wide and above them on those 216 or 162
    // wide, unless code2DBeside asks otherwise.
    const bool beside = twoD && (design.code2DBeside || (!stacked && w >= 250));
    const double codeSide = stacked ? 40 : 56;
    const double codeWidth = stacked && beside ? 64 : codeSide;
    // The 30 points under the bars hold the last words and the tracking number. A code beside the
    // bars adds nothing, while one above them adds its side and 8 points of white.
    const double blockHeight = 30 + barHeight + (twoD && !beside ? 8 + codeSide : 0);
    // The base of the block for a sparse label, never lower than the margin. On a 4 × 6 label
    // without a 2D code and with a gap of 110, it is 267 + 3 - 110 - 90 = 70.
    const double highest = std::max(m, y + 3 - design.gap - blockHeight);
    // Apart, the last words' line runs from m to m + 12 and the tracking
    // number's starts 16 above the block's base.
    const double base = design.dense ? m : design.endApart > 0 ? std::min(highest, m - 4 + design.endApart) : highest;
    const QString last = QStringLiteral("REF END %1").arg(number);
    // Set apart, the last words stand in the bottom right corner, and their box is measured back
    // from the right edge. With endApart at 16 the base is at most 22, so the tracking number
    // starts at 38, 16 above the upper edge of this line.
    if (design.endApart > 0) {
        const QRectF rect(m, m, w - 2 * m, 12);
        LabelRenderer::drawText(last, textField(FontWeight::regular, 9, TextAlignment::trailing), canvas, rect);
        const double width = std::min(rect.width(), 0.4 * 9 * last.size());
        parts.bottom = QRectF(rect.right() - width, rect.top() + 2, width, 8);
    } else {
        parts.bottom = word(last, base + 12);
    }
    const QString tracking = trackingFor(design, number);
    line(tracking, FontWeight::regular, 10, base + 28, 12);
    const double barsBottom = base + 30;
    // Another 6 points inside the margin leave white at both ends of the bars, which a reader
    // needs to find where a barcode starts and stops.
    double left = m + 6, right = w - m - 6;
    if (beside)
        left += codeWidth + 10;
    const auto code = Barcode::make(design.symbology, tracking, false, false, false);
    if (code && code->linear()) {
        const QList<bool>& modules = code->linear()->modules;
        // A module is 1.4 points at most, and narrower where the text is long or the label narrow,
        // so that the bars fit between `left` and `right`. Bars narrower than that space are
        // centred in it.
        const double module = std::min(1.4, (right - left) / double(modules.size()));
        const double width = module * modules.size();
        parts.barcode = QRectF(left + (right - left - width) / 2, barsBottom, width, barHeight);
        fillBars(canvas, modules, parts.barcode);
        // Three white stripes, 2 points wide and as high as the bars, cross them at 30, 50 and 70
        // % of their width. The place of the barcode is still recorded, since bars remain there to
        // be seen.
        if (!design.readable) {
            canvas.save();
            canvas.setFill(Qt::white);
            for (double at : {0.3, 0.5, 0.7})
                canvas.fillRect(QRectF(parts.barcode.left() + at * width - 1, parts.barcode.top(), 2, barHeight));
            canvas.restore();
        }
    }
    double blockTop = barsBottom + barHeight;
    if (stacked) {
        const ZXing::BitMatrix matrix = pdf417(QStringLiteral("https://example.com/t/") + tracking);
        // Rows three times as high as a module is wide, as printed.
        const double module = std::min((beside ? codeWidth : right - left) / std::max(1, matrix.width()),
                                       codeSide / (3.0 * std::max(1, matrix.height())));
        const QSizeF drawn(module * matrix.width(), 3 * module * matrix.height());
        fillStacked(canvas, matrix,
                    QRectF(beside ? QPointF(m + 6, barsBottom) : QPointF((w - drawn.width()) / 2, blockTop + 8), drawn));
        // The full 40 points are set aside even if the code came out lower, to match blockHeight
        // above.
        if (!beside)
            blockTop += 8 + codeSide;
    } else if (twoD) {
        // Only square codes get here, so whatever isn't a QR code is a Data Matrix.
        const Symbology symbology = design.code2D == Code2D::qr ? Symbology::qr : Symbology::dataMatrix;
        const auto matrix =
            Barcode::make(symbology, QStringLiteral("https://example.com/t/") + tracking, false, false, false);
        if (matrix && matrix->matrix()) {
            // The size of the code is fixed at 56 points and the module follows from it, so a
            // longer tracking text gives finer modules.
            const double module = codeSide / matrix->matrix()->size;
            const QPointF at = beside ? QPointF(m + 6, barsBottom) : QPointF((w - codeSide) / 2, blockTop + 8);
            fillMatrix(canvas, *matrix->matrix(), at, module);
            if (!beside)
                blockTop += 8 + codeSide;
        }
    }
    // A dense label fills the space between the address and its barcode
    // block with more lines; a sparse one leaves it white.
    if (design.dense) {
        // Each line is 12 high and they are 13 apart. The loop ends before a line would come
        // within 4 points of the bars, or of the 2D code above them, so the filler never touches
        // either.
        for (double at = y - 4; at - 12 > blockTop + 4; at -= 13)
            line(QStringLiteral("Ref %1 · Zone 4 · 2 lb 3 oz · USPS TRACKING #").arg(number), FontWeight::regular, 9,
                 at, 12);
    }
    // Gives back the canvas as it was, since drawPage goes on to draw other things with it.
    canvas.restore();
    return parts;
}

QRectF mapped(const QTransform& t, const QRectF& r)
{
    // mapRect gives the box around the mapped corners. Labels turn by quarters only, so that box
    // is the mapped rectangle itself and not a larger one.
    return t.mapRect(r).normalized();
}

void drawSlip(Canvas& canvas, const QRectF& slip, int number, SlipLook look)
{
    canvas.save();
    canvas.setStroke(Qt::black);
    canvas.setFill(Qt::black);
    canvas.setLineWidth(1);
    canvas.strokeRect(slip);
    double y = slip.bottom() - 16;
    const auto put = [&](const QString& text, FontWeight weight, double size, bool shade = false) {
        const double height = size > 16 ? size + 4 : 14;
        // A line that doesn't fit is left out without moving `y`. A slip 300 high has room for all
        // fourteen plain lines, title and order included: they take 14 × 20 - 6 = 274 of the 280
        // points inside its margins.
        if (y - height < slip.top() + 4)
            return;
        const QRectF line(slip.left() + 12, y - height, slip.width() - 24, height);
        if (shade) {
            canvas.save();
            canvas.setFill(QColor(210, 210, 210));
            // The shade reaches 3 points above and below its line. Lines are 6 apart, so 3 points
            // of white remain before the next one.
            canvas.fillRect(line.adjusted(-4, -3, 4, 3));
            canvas.restore();
        }
        LabelRenderer::drawText(text, textField(weight, size), canvas, line);
        y -= height + 6;
    };
    const bool bold = look == SlipLook::bold;
    put(QStringLiteral("PACKING SLIP"), FontWeight::heavy, bold ? 22 : 14);
    put(QStringLiteral("Order %1 · Maple & Moss Goods").arg(1000 + number), FontWeight::regular, 10);
    // With the shaded look every other item is on grey, starting with the first, as in a striped
    // table.
    for (int i = 0; i < 12; ++i)
        put(QStringLiteral("%1 × Linen Tea Towel, Sage   $%2.00").arg(i + 1).arg(14 + i), FontWeight::regular, 10,
            look == SlipLook::shaded && i % 2 == 0);
    if (bold)
        put(QStringLiteral("THANK YOU FOR YOUR ORDER!"), FontWeight::heavy, 18);
    canvas.restore();
}

void drawInvoice(Canvas& canvas, const QRectF& block)
{
    canvas.save();
    canvas.setFill(Qt::black);
    double y = block.bottom();
    int row = 0;
    // Lines are 12 high and 15 apart, and only whole ones are drawn. A block 260 high gets 17 of
    // them, the heading and sixteen items; one lower than 12 stays empty.
    while (y - 12 >= block.top()) {
        const QString text = row == 0 ? QStringLiteral("INVOICE 55012 · Maple & Moss Goods · 12 Elm Street")
                                       : QStringLiteral("Item %1   Stoneware mug, speckled   qty 1   $18.00").arg(row);
        LabelRenderer::drawText(text, textField(row == 0 ? FontWeight::bold : FontWeight::regular, 10), canvas,
                                QRectF(block.left(), y - 12, block.width(), 12));
        y -= 15;
        ++row;
    }
    canvas.restore();
}

// A till receipt: short lines of its shop, items and total, set against the
// left of a narrow column, rules of dashes typed between them.
void drawReceipt(Canvas& canvas, const QRectF& receipt)
{
    canvas.save();
    canvas.setFill(Qt::black);
    const QString lines[] = {QStringLiteral("MAPLE & MOSS GOODS"), QStringLiteral("Receipt 20418"),
                             QStringLiteral("--------------------------"), QStringLiteral("Tea towel, sage    14.00"),
                             QStringLiteral("Stoneware mug      18.00"), QStringLiteral("Beeswax wrap       9.50"),
                             QStringLiteral("--------------------------"), QStringLiteral("TOTAL              41.50"),
                             QStringLiteral("Card ****4417"), QStringLiteral("Thank you!")};
    double y = receipt.bottom();
    // The ten lines start over when the column is longer than they are. A receipt 300 high holds
    // 23 lines, so it shows its shop name three times.
    for (int row = 0; y - 11 >= receipt.top(); ++row) {
        LabelRenderer::drawText(lines[row % std::size(lines)], textField(FontWeight::regular, 9), canvas,
                                QRectF(receipt.left(), y - 11, receipt.width(), 11));
        y -= 13;
    }
    canvas.restore();
}

// An invoice strip that repeats a label's tracking barcode: two lines of
// invoice text, then the bars, then the number.
void drawCopy(Canvas& canvas, const QRectF& strip, const Design& design, int number, double barModule)
{
    canvas.save();
    canvas.setFill(Qt::black);
    // Made from the label's own design and number, so the copy encodes the same text as the label
    // does.
    const QString tracking = trackingFor(design, number);
    const QString lines[] = {QStringLiteral("INVOICE 55012 · Order %1 · Maple & Moss Goods").arg(1000 + number),
                             QStringLiteral("Stoneware mug, speckled   qty 1   $18.00   Tracking:")};
    double y = strip.bottom();
    for (const QString& text : lines) {
        LabelRenderer::drawText(text, textField(FontWeight::regular, 10), canvas,
                                QRectF(strip.left(), y - 12, strip.width(), 12));
        y -= 15;
    }
    const auto code = Barcode::make(design.symbology, tracking, false, false, false);
    if (code && code->linear()) {
        const QList<bool>& modules = code->linear()->modules;
        // barModule is an upper limit: a strip too narrow for it gets finer bars rather than bars
        // that run past its edge.
        const double module = std::min(barModule, strip.width() / double(modules.size()));
        // The height takes what is left after the two text lines, 4 points of white and 14 for the
        // number, within 12 and 36. A strip 84 high reaches the full 36. It takes one of at least
        // 60 to hold the lowest bars and the number inside the strip.
        const double height = std::max(12.0, std::min(36.0, y - 4 - 14 - strip.top()));
        fillBars(canvas, modules, QRectF(strip.left(), y - 4 - height, module * modules.size(), height));
        y -= 4 + height;
    }
    // Without a barcode `y` hasn't moved, and the number then follows directly under the text.
    LabelRenderer::drawText(tracking, textField(FontWeight::regular, 9), canvas,
                            QRectF(strip.left(), y - 13, strip.width(), 12));
    canvas.restore();
}

void drawCut(Canvas& canvas, Cut cut, QPointF from, QPointF to)
{
    // A plan may list cuts and still have the style none; the places stay in the plan and nothing
    // is drawn.
    if (cut == Cut::none)
        return;
    canvas.save();
    canvas.setStroke(Qt::black);
    canvas.setLineWidth(cut == Cut::fine ? 0.5 : 1);
    switch (cut) {
    case Cut::dashed: canvas.setDash(0, {6, 4}); break;
    case Cut::dotted: canvas.setDash(0, {1, 3}); break;
    case Cut::longDash: canvas.setDash(0, {12, 6}); break;
    case Cut::fine: canvas.setDash(0, {8, 8}); break;
    case Cut::none: break;
    }
    canvas.strokeLine(from, to);
    canvas.restore();
}

QuarterTurn opposite(QuarterTurn turn)
{
    // Turning back is adding the same number of quarters with its sign changed, which relies on
    // the enum's values counting quarters.
    return QuarterTurns::adding(QuarterTurn::none, -int(turn));
}

// Draws a displayed page; fills in where its labels' parts lie.
void drawPage(Canvas& canvas, const Page& page, const QSizeF& paper, Cut cut, int pageIndex, QList<Label>* labels)
{
    // page.frame is the distance of the frame from each edge of the paper, and 0 means no frame.
    if (page.frame > 0) {
        canvas.save();
        canvas.setStroke(Qt::black);
        canvas.setLineWidth(1);
        canvas.strokeRect(
            QRectF(page.frame, page.frame, paper.width() - 2 * page.frame, paper.height() - 2 * page.frame));
        canvas.restore();
    }
    for (const QRectF& block : page.invoice)
        drawInvoice(canvas, block);
    for (const QRectF& receipt : page.receipts)
        drawReceipt(canvas, receipt);
    for (int i = 0; i < page.slips.size(); ++i)
        drawSlip(canvas, page.slips[i], i + 1, page.slipLook);
    // A copy names its label by number and takes the design from it. A number that no label on
    // this page has draws nothing.
    for (const Copy& copy : page.copies) {
        for (const Placed& placed : page.labels) {
            if (placed.number == copy.number)
                drawCopy(canvas, copy.rect, placed.design, copy.number, copy.module);
        }
    }
    for (const Bars& bars : page.bars) {
        const auto code = Barcode::make(Symbology::code128, bars.payload, false, false, false);
        if (!code || !code->linear())
            continue;
        canvas.save();
        canvas.setFill(Qt::black);
        // The lower edge is raised by 14 points, which leaves room under the bars for the 12-point
        // line with their text.
        fillBars(canvas, code->linear()->modules, bars.rect.adjusted(0, 14, 0, 0));
        LabelRenderer::drawText(bars.payload, textField(FontWeight::regular, 9), canvas,
                                QRectF(bars.rect.left(), bars.rect.top(), bars.rect.width(), 12));
        canvas.restore();
    }
    for (const Placed& placed : page.labels) {
        const QSizeF size = fullSize(placed.design.size);
        // The left transform acts first: the label is turned and fitted to the size of its place,
        // then moved there. The turn drawn is the opposite of placed.turn, while the record below
        // holds placed.turn itself.
        const QTransform t = LabelFit::transform(QRectF(QPointF(0, 0), size), opposite(placed.turn),
                                                 placed.rect.size()) *
                             QTransform::fromTranslate(placed.rect.x(), placed.rect.y());
        canvas.save();
        canvas.concat(t);
        const Parts parts = drawLabel(canvas, placed.design, placed.number);
        canvas.restore();
        if (labels) {
            // Comparing the longer sides gives the same scale whether the label lies upright or
            // sideways: a 4 × 6 label placed at 216 × 144 has 216 / 432 = 0.5.
            const double scale = std::max(placed.rect.width(), placed.rect.height()) /
                                 std::max(size.width(), size.height());
            *labels << Label{pageIndex,          placed.rect,          placed.turn,
                             trackingFor(placed.design, placed.number), mapped(t, parts.barcode),
                             mapped(t, parts.top), mapped(t, parts.bottom), placed.design.readable, scale};
        }
    }
    for (const auto& [from, to] : page.cuts)
        drawCut(canvas, cut, from, to);
}

// Displayed points to the points of the page as stored, for a /Rotate.
QTransform unrotating(int rotate, const QSizeF& displayed)
{
    // /Rotate turns a page clockwise when it is shown, so the drawing is turned the other way
    // first. At 90 a displayed point (x, y) is stored at (h - y, x): on Letter the lower left
    // corner goes to (792, 0), the lower right one of the stored page.
    const double w = displayed.width(), h = displayed.height();
    switch (rotate) {
    case 90: return QTransform(0, 1, -1, 0, h, 0);
    case 180: return QTransform(-1, 0, 0, -1, w, h);
    case 270: return QTransform(0, -1, 1, 0, 0, w);
    default: return QTransform();
    }
}

} // namespace

Sheet make(const Plan& plan, const QString& why)
{
    Sheet sheet;
    sheet.why = why;
    const QSizeF displayed = paperSize(plan.paper);
    const bool sideways = plan.rotate == 90 || plan.rotate == 270;
    // A page shown after a quarter turn is stored with its sides swapped: Letter with a rotation
    // of 90 is made 792 wide and 612 high.
    const QSizeF stored = sideways ? displayed.transposed() : displayed;
    // What isn't a label is listed straight from the plan, before any drawing. Labels are listed
    // by drawPage instead, because where their parts lie is known only once they are laid out.
    for (int i = 0; i < plan.pages.size(); ++i) {
        for (const QRectF& slip : plan.pages[i].slips)
            sheet.others << Other{i, slip};
        for (const QRectF& block : plan.pages[i].invoice)
            sheet.others << Other{i, block};
        for (const QRectF& receipt : plan.pages[i].receipts)
            sheet.others << Other{i, receipt};
        for (const Copy& copy : plan.pages[i].copies)
            sheet.others << Other{i, copy.rect};
    }
    QList<QImage> pictures;
    if (plan.rasterDPI > 0) {
        for (int i = 0; i < plan.pages.size(); ++i) {
            // Pixels per point. Letter at 300 dpi has k = 4.17 and becomes a picture of 2550 ×
            // 3300.
            const double k = plan.rasterDPI / 72.0;
            QImage grey(qRound(displayed.width() * k), qRound(displayed.height() * k), QImage::Format_Grayscale8);
            grey.fill(255);
            QPainter painter(&grey);
            painter.setRenderHint(QPainter::Antialiasing);
            {
                // The canvas draws through the painter, so it lives in a scope of its own and is
                // gone before the painter ends. The painter in turn ends before the list takes the
                // picture.
                Canvas canvas(painter, displayed, k);
                drawPage(canvas, plan.pages[i], displayed, plan.cut, i, &sheet.labels);
            }
            painter.end();
            pictures << grey;
        }
    }
    // On either path drawPage must run once for each page, as each run adds that page's labels to
    // the sheet. With pictures it has run by now, and this callback only places them.
    const auto bytes = PdfPages::make(stored, plan.pages.size(), [&](std::int64_t index, Canvas& canvas) {
        canvas.save();
        // Everything below is drawn in displayed points; this one transform takes it to the page
        // as stored.
        canvas.concat(unrotating(plan.rotate, displayed));
        if (plan.rasterDPI > 0)
            canvas.drawImage(pictures[index], QRectF(QPointF(0, 0), displayed));
        else
            drawPage(canvas, plan.pages[int(index)], displayed, plan.cut, int(index), &sheet.labels);
        canvas.restore();
    });
    // The sheet then goes back with an empty pdf, though its others are filled in, so a caller has
    // to look at pdf first.
    if (!bytes)
        return sheet;
    sheet.pdf = *bytes;
    if (plan.rotate == 0 && !plan.offset)
        return sheet;
    // The boxes moved away from the origin, with ink outside the crop box
    // that no viewer shows.
    const double dx = plan.offset ? -37 : 0, dy = plan.offset ? 55 : 0, margin = plan.offset ? 30 : 0;
    // Operators to run before the page's own. The square, kept between q and Q so that its colour
    // doesn't last, has its corner at (-63, 29), inside a media box that starts at (-67, 25) but
    // outside a crop box that starts at (-37, 55). The cm stands after the Q so that it moves all
    // that follows by (-37, 55).
    const std::string shift = plan.offset ? "q 0 g " + std::to_string(int(dx - margin + 4)) + ' ' +
                                                std::to_string(int(dy - margin + 4)) + " 20 20 re f Q 1 0 0 1 " +
                                                std::to_string(int(dx)) + ' ' + std::to_string(int(dy)) + " cm\n"
                                          : std::string();
    sheet.pdf = LabelPdfs::edited(sheet.pdf, [&](QPDF& pdf, QPDFObjectHandle page) {
        if (plan.offset) {
            // The stream must come first among the page's contents, or the shift would miss what
            // was drawn before it.
            QPDFPageObjectHelper(page).addPageContents(QPDFObjectHandle::newStream(&pdf, shift), true);
            page.replaceKey("/MediaBox", QPDFObjectHandle::newFromRectangle(
                                             {dx - margin, dy - margin, dx + stored.width() + margin,
                                              dy + stored.height() + margin}));
            // The crop box keeps the stored size and moves with the drawing, so the visible page
            // looks the same and the recorded positions still hold, counted from its lower left
            // corner.
            page.replaceKey("/CropBox", QPDFObjectHandle::newFromRectangle(
                                            {dx, dy, dx + stored.width(), dy + stored.height()}));
        }
        // The drawing was already turned back for this value, so the page shows upright only with
        // both in place.
        if (plan.rotate != 0)
            page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(plan.rotate));
    });
    return sheet;
}

namespace {

// A small deterministic chooser over a seeded engine.
struct Dice {
    // The standard fixes the numbers mt19937 gives for a seed, but not what its distributions make
    // of them. The methods below use plain arithmetic instead, so a seed doesn't depend on the
    // library it is built with.
    std::mt19937 engine;
    // `n` must be above 0; the result runs from 0 to n - 1.
    int below(int n) { return int(engine() % std::uint32_t(n)); }
    // The engine gives 32-bit numbers, so dividing by 2 to the 32nd leaves a share from 0 up to,
    // but not including, 1.
    double between(double a, double b) { return a + (b - a) * (engine() / 4294967296.0); }
    bool chance(double p) { return between(0, 1) < p; }
    // An option listed twice is twice as likely, which is how the lists below weigh their choices.
    template <class T, std::size_t N> T pick(const T (&options)[N]) { return options[below(int(N))]; }
};

Design randomDesign(Dice& dice)
{
    // The order of the draws is part of what a seed means: adding, dropping or moving one changes
    // all that the same dice choose afterwards, on this sheet and in later labels.
    Design design;
    design.size = dice.pick({Size::fourBySix, Size::fourBySix, Size::fourByFour, Size::threeByFive, Size::strip});
    design.frame = dice.chance(0.5);
    design.dense = dice.chance(0.4);
    // A dense design takes no draw here, so whether it is dense also shifts the draws that follow.
    design.gap = design.dense ? 6 : dice.between(8, 110);
    design.code2D = dice.pick({Code2D::none, Code2D::none, Code2D::qr, Code2D::dataMatrix});
    design.symbology = dice.chance(0.8) ? Symbology::code128 : Symbology::code39;
    design.trackingLength = design.symbology == Symbology::code39 ? 10 + dice.below(4) : dice.pick({12, 18, 20, 22});
    return design;
}

// The size a label takes on its page, sideways or not.
QSizeF onPage(const Design& design, bool sideways, double scale)
{
    // Scaled first, then its sides are swapped if it lies sideways: a 4 × 6 label at 0.5 takes 144
    // × 216 upright and 216 × 144 on its side.
    const QSizeF size = fullSize(design.size) * scale;
    return sideways ? size.transposed() : size;
}

QuarterTurn turnFor(bool sideways, Dice& dice)
{
    // One upright label in ten stands on its head; sideways ones lean either way equally often.
    if (!sideways)
        return dice.chance(0.1) ? QuarterTurn::half : QuarterTurn::none;
    return dice.chance(0.5) ? QuarterTurn::right : QuarterTurn::left;
}

} // namespace

Sheet generated(std::uint32_t seed)
{
    Dice dice{std::mt19937(seed)};
    // What the sheets of a seed hold beside their labels (receipts, a frame
    // round the page, packing slip pages, last lines apart on sheets) comes
    // from dice of its own, so the labels of a seed stay as they were.
    Dice beside{std::mt19937(seed ^ 0x5a5a5a5au)};
    Plan plan;
    plan.paper = dice.pick({Paper::letter, Paper::letter, Paper::a4, Paper::legal});
    plan.rotate = dice.pick({0, 0, 90, 180, 270});
    plan.offset = dice.chance(0.25);
    plan.rasterDPI = dice.chance(0.25) ? dice.pick({200, 240, 300}) : 0;
    plan.cut = dice.pick({Cut::none, Cut::dashed, Cut::dotted, Cut::longDash, Cut::fine});
    const QSizeF paper = paperSize(plan.paper);
    QStringList why;
    why << QStringLiteral("seed %1").arg(seed);
    const int kind = dice.below(6);
    // Labels of a sheet count up from here, so no two share a tracking number: seed 7 starts at
    // 71. Different seeds can still meet, as a sheet may hold 20 labels.
    int number = int(seed % 1000) * 10 + 1;
    const auto cutBetween = [&](Page& page, const QRectF& a, const QRectF& b) {
        // Across the page in the middle of the white between two labels.
        if (a.right() <= b.left()) {
            // With `a` ending at 200 and `b` starting at 236 the line runs at 218, and it stops 12
            // points short of the paper's edges. Side by side, `a` has to be the left one; one
            // above the other, the order doesn't matter. Boxes that overlap get no line.
            const double x = (a.right() + b.left()) / 2;
            page.cuts << std::pair(QPointF(x, 12), QPointF(x, paper.height() - 12));
        } else if (a.top() >= b.bottom() || b.top() >= a.bottom()) {
            const double y = a.top() >= b.bottom() ? (a.top() + b.bottom()) / 2 : (b.top() + a.bottom()) / 2;
            page.cuts << std::pair(QPointF(12, y), QPointF(paper.width() - 12, y));
        }
    };
    switch (kind) {
    case 0:
    case 1: {
        // One label on a page, maybe beside a packing slip or on an invoice.
        Page page;
        Design design = randomDesign(dice);
        // A frameless label's last line may stand apart at its bottom right.
        if (!design.frame && !design.dense && dice.chance(0.3))
            design.endApart = dice.between(16, 110);
        const bool sideways = dice.chance(0.35);
        const QSizeF size = onPage(design, sideways, 1);
        const int extra = dice.below(3); // 0 nothing, 1 a slip, 2 an invoice
        // Centred, with its upper edge 40 points below that of the paper. The cases below move it
        // to make room.
        QRectF rect(QPointF((paper.width() - size.width()) / 2, paper.height() - 40 - size.height()), size);
        if (extra == 1) {
            // Farther than the 28 pt over which the finder joins ink.
            const double gap = dice.between(36, 54);
            // The width left for a slip with 18 points of margin on each side. On Letter a label
            // 288 wide with a gap of 36 leaves 252, enough to stand beside it.
            const double room = paper.width() - 36 - size.width() - gap;
            if (!sideways && room >= 200) {
                rect.moveLeft(18);
                page.slips << QRectF(rect.right() + gap, rect.top(), room, std::min(size.height(), 300.0));
            } else {
                rect.moveBottom(paper.height() - 24);
                // Only sideways labels come here, since an upright one leaves at least 217 points
                // beside it on the narrowest paper. They are at most 288 high, so over 400 points
                // remain below and the slip is drawn.
                const double below = rect.top() - gap - 24;
                if (below >= 120)
                    page.slips << QRectF(40, 24, paper.width() - 80, std::min(below, 300.0));
            }
            why << QStringLiteral("beside a packing slip");
        } else if (extra == 2) {
            // The label goes to the foot of the page and the invoice above it. A 4 × 6 label on
            // Letter ends at 456, so the invoice gets 792 - 456 - 90 = 246 points and stays at
            // least 30 clear of the paper's upper edge.
            rect.moveTop(24);
            page.invoice << QRectF(40, rect.bottom() + dice.between(30, 60), paper.width() - 80,
                                   std::min(paper.height() - rect.bottom() - 90, 260.0));
            why << QStringLiteral("on an invoice");
        }
        if (extra != 0 && plan.cut != Cut::none && dice.chance(0.5)) {
            // first() needs a list that isn't empty. An extra of 2 has its invoice, and an extra
            // of 1 its slip, because the paper sizes chosen above leave room for one.
            const QRectF other = page.slips.isEmpty() ? page.invoice.first() : page.slips.first();
            cutBetween(page, rect, other);
        }
        if (extra == 0 && beside.chance(0.4)) {
            if (beside.chance(0.6)) {
                // A receipt nearer than the finder joins ink, or just farther.
                // Above or below a frameless label with white in it, the two
                // may together be no larger than one label, and can't be told
                // apart: there it stands off the ends of the label's lines.
                const double gap = beside.between(12, 32), length = beside.between(80, 300);
                const double room = paper.width() - 36 - size.width() - gap;
                const bool sparse = !design.frame && !design.dense;
                // A sparse upright label can have its receipt only at its side, a sparse sideways
                // one only below. Other labels try the side first. If neither place has room the
                // page stays as it was and the description doesn't mention a receipt.
                if (room >= 150 && !(sparse && sideways)) {
                    rect.moveLeft(18);
                    // Beside the label the receipt hangs from the same upper edge and is no longer
                    // than the label is high.
                    const double high = std::min(length, rect.height());
                    page.receipts << QRectF(rect.right() + gap, rect.bottom() - high, std::min(room, 200.0), high);
                } else if (rect.top() - gap - 24 >= 60 && (!sparse || sideways)) {
                    const double high = std::min(length, rect.top() - gap - 24);
                    page.receipts << QRectF(rect.left(), rect.top() - gap - high, std::min(rect.width(), 200.0), high);
                }
                if (!page.receipts.isEmpty())
                    why << QStringLiteral("a receipt %1 pt beside").arg(qRound(gap));
            } else {
                page.frame = beside.between(12, 30);
                why << QStringLiteral("in a frame round the page");
            }
        }
        page.labels << Placed{design, rect, sideways ? turnFor(true, dice) : turnFor(false, dice), number};
        plan.pages << page;
        why << QStringLiteral("one label");
        break;
    }
    case 2: {
        // A sheet of labels of one design, in a grid, printed at a scale.
        Page page;
        Design design = randomDesign(dice);
        // Most sheets go without a 2D code. randomDesign has drawn one by then, so the number of
        // draws is the same either way.
        design.code2D = dice.chance(0.7) ? Code2D::none : design.code2D;
        const bool linesApart = !design.frame && !design.dense && beside.chance(0.3);
        if (linesApart)
            design.endApart = beside.between(16, 60);
        const bool sideways = dice.chance(0.5);
        const double scale = dice.pick({0.3, 0.4, 0.5, 0.5, 0.6, 1.0});
        const double gap = dice.between(8, 54);
        const QSizeF size = onPage(design, sideways, scale);
        // n labels take n widths and n - 1 gaps, so adding one gap to the room allows dividing by
        // width plus gap. Letter with labels 144 wide and gaps of 20 gives 596 / 164, so 3
        // columns. At least one is kept even if it has less margin than the 18 points counted
        // here.
        const int columns = std::max(1, int((paper.width() - 36 + gap) / (size.width() + gap)));
        const int rows = std::max(1, int((paper.height() - 36 + gap) / (size.height() + gap)));
        const int useColumns = std::max(1, std::min(columns, 1 + dice.below(3)));
        const int useRows = std::max(1, std::min(rows, 1 + dice.below(4)));
        // The grid is centred both ways. Three columns 144 wide with gaps of 20 take 472 points,
        // so on Letter the first starts at 70. `top` is the upper edge of the first row, from
        // which the rows go down.
        const double left = (paper.width() - useColumns * size.width() - (useColumns - 1) * gap) / 2;
        const double top = paper.height() - (paper.height() - useRows * size.height() - (useRows - 1) * gap) / 2;
        const QuarterTurn turn = turnFor(sideways, dice);
        for (int r = 0; r < useRows; ++r) {
            for (int c = 0; c < useColumns; ++c) {
                const QRectF rect(left + c * (size.width() + gap), top - (r + 1) * size.height() - r * gap,
                                  size.width(), size.height());
                page.labels << Placed{design, rect, turn, number++};
            }
        }
        // Labels lie in the list row by row. Neighbours in the first row give the cuts between
        // columns, and the first labels of two rows the cut between those rows.
        for (int c = 1; c < useColumns; ++c)
            cutBetween(page, page.labels[c - 1].rect, page.labels[c].rect);
        for (int r = 1; r < useRows; ++r)
            cutBetween(page, page.labels[(r - 1) * useColumns].rect, page.labels[r * useColumns].rect);
        // The chance is drawn before the count is looked at, so a sheet of one label uses up the
        // same draws. The last label is the one spoilt, and a lone label always stays readable.
        if (dice.chance(0.3) && page.labels.size() > 1)
            page.labels.last().design.readable = false;
        plan.pages << page;
        why << QStringLiteral("%1 × %2 sheet at %3 %, %4 pt apart").arg(useColumns).arg(useRows).arg(scale * 100).arg(
            qRound(gap));
        // This distance is in the label's own points: 40 apart on a sheet at 0.5 is 20 on the
        // paper.
        if (linesApart)
            why << QStringLiteral("last lines %1 pt apart").arg(qRound(design.endApart));
        break;
    }
    case 3: {
        // Two labels that differ, close together.
        Page page;
        // `a` takes all its draws before `b` begins, as each declaration is finished before the
        // next.
        Design a = randomDesign(dice), b = randomDesign(dice);
        b.trackingLength = a.symbology == b.symbology && a.trackingLength == b.trackingLength
                               ? (b.symbology == Symbology::code39 ? b.trackingLength + 1 : 12)
                               : b.trackingLength;
        bool sidewaysB = dice.chance(0.5);
        const double scale = 1.0;
        const double gap = dice.between(8, 26);
        const QSizeF sa = onPage(a, false, scale), sb = onPage(b, sidewaysB, scale);
        // If the two don't fit with 12 points at either side, the second becomes a 3 × 5 and lies
        // sideways only if that fits. On Letter beside a 4 × 6 with a gap of 20 it doesn't, 668
        // against 588, so it stands upright and they take 524.
        if (sa.width() + gap + sb.width() > paper.width() - 24) {
            b.size = Size::threeByFive;
            sidewaysB = sa.width() + gap + onPage(b, true, scale).width() <= paper.width() - 24;
        }
        // Measured again, since both the size and the side it lies on may just have changed.
        const QSizeF sb2 = onPage(b, sidewaysB, scale);
        const double left = (paper.width() - sa.width() - gap - sb2.width()) / 2;
        const double top = paper.height() - 30;
        const QRectF ra(QPointF(std::max(12.0, left), top - sa.height()), sa);
        const QRectF rb(QPointF(ra.right() + gap, top - sb2.height()), sb2);
        page.labels << Placed{a, ra, QuarterTurn::none, number} << Placed{b, rb, turnFor(sidewaysB, dice), number + 1};
        if (dice.chance(0.4))
            cutBetween(page, ra, rb);
        plan.pages << page;
        why << QStringLiteral("two labels that differ, %1 pt apart").arg(qRound(gap));
        break;
    }
    case 4: {
        // Pages of one label each, a later one whose barcode doesn't read.
        const int count = 2 + dice.below(2);
        const bool labelPages = dice.chance(0.4);
        const bool slipPages = beside.chance(0.4);
        if (labelPages)
            plan.paper = Paper::label;
        // The paper may just have become the label page, so its size is read anew; `paper` still
        // holds the one drawn at the start.
        const QSizeF pageSize = paperSize(plan.paper);
        for (int i = 0; i < count; ++i) {
            Page page;
            Design design = randomDesign(dice);
            if (labelPages)
                design.size = Size::fourBySix;
            // The first label always reads. It takes no draw for that, while each later one takes
            // one.
            design.readable = i == 0 || dice.chance(0.5);
            const QSizeF size = onPage(design, false, labelPages ? 1 : 1);
            const QRectF rect = labelPages ? QRectF(QPointF(0, 0), size)
                                           : QRectF(QPointF((pageSize.width() - size.width()) / 2,
                                                            pageSize.height() - 30 - size.height()),
                                                    size);
            page.labels << Placed{design, rect, labelPages ? QuarterTurn::none : turnFor(false, dice), number++};
            plan.pages << page;
            // Each label followed by a page of its order's papers.
            if (slipPages) {
                Page papers;
                // The larger area ends at 552 across and 720 up, so it fits Letter, A4 and Legal
                // alike; the smaller one fits the 288 × 432 label page.
                const QRectF area = labelPages ? QRectF(16, 40, 256, 376) : QRectF(60, 120, 492, 600);
                switch (beside.below(5)) {
                case 0: papers.slips << area; break;
                case 1:
                    papers.slips << area;
                    papers.slipLook = SlipLook::bold;
                    break;
                case 2:
                    papers.slips << area;
                    papers.slipLook = SlipLook::shaded;
                    break;
                case 3: papers.receipts << QRectF(area.left(), area.bottom() - 300, 190, 300); break;
                // Raising the lower edge by a third leaves the upper two thirds for the invoice,
                // 400 of 600 points.
                default: papers.invoice << area.adjusted(0, area.height() / 3, 0, 0); break;
                }
                // The papers take a page of their own, so the labels then lie on pages 0, 2, 4 and
                // the page index in their records counts both kinds.
                plan.pages << papers;
            }
        }
        why << QStringLiteral("%1 pages of a label each").arg(count);
        if (slipPages)
            why << QStringLiteral("each followed by a packing slip page");
        break;
    }
    case 5: {
        // Labels printed tiny: alone, beside a full-size one, or 20 in 5 columns.
        Page page;
        const double scale = dice.between(0.18, 0.3);
        const int layout = dice.below(3);
        // A grey picture holds no bars of a label printed this small: nothing
        // tells it from a logo.
        if (scale < 0.22)
            plan.rasterDPI = 0;
        Design design = randomDesign(dice);
        // All three layouts rely on this size. At the largest scale of 0.3 a label is about 86 ×
        // 130, so five columns with their gaps take 496 points and fit the narrowest paper.
        design.size = Size::fourBySix;
        if (layout == 0) {
            const QSizeF size = onPage(design, false, scale);
            page.labels << Placed{design, QRectF(QPointF(200, 500), size), QuarterTurn::none, number};
            why << QStringLiteral("a label at %1 %").arg(qRound(scale * 100));
        } else if (layout == 1) {
            const QSizeF full = onPage(design, false, 1), tiny = onPage(design, false, scale);
            page.labels << Placed{design, QRectF(QPointF(40, paper.height() - 40 - full.height()), full),
                                  QuarterTurn::none, number};
            page.labels << Placed{design, QRectF(QPointF(40 + full.width() + 60, paper.height() - 40 - tiny.height()),
                                                 tiny),
                                  QuarterTurn::none, number + 1};
            why << QStringLiteral("a label at %1 % beside a full-size one").arg(qRound(scale * 100));
        } else {
            const QSizeF size = onPage(design, false, scale);
            const double gap = 16;
            const double left = (paper.width() - 5 * size.width() - 4 * gap) / 2;
            for (int n = 0; n < 20; ++n) {
                // Counts row by row from the upper left: n = 7 is the third label of the second
                // row.
                const int r = n / 5, c = n % 5;
                page.labels << Placed{design,
                                      QRectF(QPointF(left + c * (size.width() + gap),
                                                     paper.height() - 60 - (r + 1) * size.height() - r * gap),
                                             size),
                                      QuarterTurn::none, number + n};
            }
            why << QStringLiteral("20 labels at %1 % in 5 columns").arg(qRound(scale * 100));
        }
        plan.pages << page;
        break;
    }
    }
    // Choices added later come from dice of their own, so that each seed
    // still makes the sheet it made before, but for them: stacked codes and
    // 2D codes beside the bars of a narrow label.
    Dice more{std::mt19937(seed ^ 0x5bd1e995u)};
    bool stacked = false, codesBeside = false;
    for (Page& page : plan.pages) {
        for (Placed& placed : page.labels) {
            Design& design = placed.design;
            // The chance is drawn only for labels with a QR code, and the one below only for
            // narrow labels with a 2D code. The loop must run before `make`, which lays the labels
            // out from these designs.
            if (design.code2D == Code2D::qr && more.chance(0.3)) {
                design.code2D = Code2D::pdf417;
                stacked = true;
            }
            // Wider labels don't need this for a square code, which drawLabel already sets beside
            // the bars from 250 points on.
            if (design.code2D != Code2D::none && fullSize(design.size).width() < 250 && more.chance(0.4)) {
                design.code2DBeside = true;
                codesBeside = true;
            }
        }
    }
    if (stacked)
        why << QStringLiteral("stacked codes");
    if (codesBeside)
        why << QStringLiteral("2D codes beside narrow bars");
    // Looked up by the value of plan.paper, so the names have to stay in the order of that enum.
    // It is read here, at the end, because label pages may have changed the paper.
    const char* papers[] = {"Letter", "A4", "Legal", "4 × 6"};
    why << QString::fromLatin1(papers[int(plan.paper)]);
    if (plan.rotate)
        why << QStringLiteral("/Rotate %1").arg(plan.rotate);
    if (plan.offset)
        why << QStringLiteral("offset boxes");
    if (plan.rasterDPI)
        why << QStringLiteral("one grey picture at %1 dpi").arg(plan.rasterDPI);
    // The joined words start with the seed, which is enough to make the same sheet again.
    return make(plan, why.join(QStringLiteral(", ")));
}

} // namespace VodudAde::SheetGenerator
