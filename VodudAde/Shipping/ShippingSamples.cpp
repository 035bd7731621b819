/*
 * Builds PDFs of made-up shipping labels and reports where each label lies. A fixed table gives a
 * layout's page size, label rectangles, turn, cut lines and slip; page() turns that into
 * placements and a drawing function, both counting from the same first tracking number, so that
 * what is reported matches what is drawn. pdf() takes the layouts in order, renders each to a PDF
 * of its own and joins them into one document. Coordinates are in points, with y going up from the
 * bottom of the page.
 */
#include "Shipping/ShippingSamples.h"

#include "Model/LabelTemplate.h"
#include "Output/PdfPages.h"
#include "Render/Canvas.h"
#include "Render/LabelRenderer.h"
#include "Shipping/LabelFit.h"
#include "Shipping/QuarterTurns.h"
#include "Shipping/ShippingJob.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <vector>


namespace VodudAde::ShippingSamples {

namespace {

// Indexed by the enum's integer value, so the order here must be that of Layout; a layout added in
// the middle of one and not the other would shift the names after it.
constexpr const char* layoutNames[] = {"topHalf",  "topHalfSideways", "topHalfSidewaysOther",
                                       "leftHalfSideways", "topLeftQuarter", "twoUp",
                                       "fourUp",   "fourBySix",       "upsideDown"};

struct Recipient {
    const char* name;
    const char* street;
    const char* city;
};

// sampleLabel picks by the number modulo four, so a change in the count of entries must go with a
// change there.
constexpr Recipient recipients[] = {
    {"Avery Lindqvist", "48 Willow Lane", "Riverton, OR 97000"},
    {"Jonah Okafor", "7 Birch Court", "Lakemont, WA 98000"},
    {"Priya Castellano", "220 Orchard Row", "Fernwood, OR 97000"},
    {"Mateo Brennan", "15 Cedar Path", "Brookside, ID 83000"},
};

struct CutLines {
    bool horizontal = false;
    bool vertical = false;
};

// The order of rects is the order of the tracking numbers on the page, and one turn holds for all
// its labels.
struct LayoutTable {
    QSizeF size;
    QList<QRectF> rects;
    QuarterTurn turn;
    CutLines cuts;
    std::optional<QRectF> slip;
};

// A letter sheet is 612 by 792, so its halves meet at y = 396: topHalf's label covers 414 to 774
// and its slip 60 to 360, on either side of the cut.
LayoutTable table(Layout layout)
{
    using T = QuarterTurn;
    switch (layout) {
    case Layout::topHalf: return {letter, {QRectF(54, 414, 240, 360)}, T::none, {true, false}, QRectF(54, 60, 504, 300)};
    // Sideways rectangles are wider than tall: 432 by 288 takes the 288 by 432 label at full size
    // once it is turned.
    case Layout::topHalfSideways:
        return {letter, {QRectF(90, 414, 432, 288)}, T::right, {true, false}, QRectF(54, 80, 504, 260)};
    case Layout::topHalfSidewaysOther: return {letter, {QRectF(72, 450, 432, 288)}, T::left, {}, std::nullopt};
    case Layout::leftHalfSideways:
        return {letter, {QRectF(20, 400, 276, 184)}, T::right, {false, true}, std::nullopt};
    case Layout::topLeftQuarter: return {letter, {QRectF(40, 420, 230, 345)}, T::none, {}, std::nullopt};
    case Layout::twoUp:
        return {letter, {QRectF(90, 432, 432, 288), QRectF(90, 54, 432, 288)}, T::right, {true, false}, std::nullopt};
    case Layout::fourUp:
        // Upper row first, left to right, then the lower row; 234 by 351 is the label at 81.25%.
        return {letter,
                {QRectF(36, 414, 234, 351), QRectF(342, 414, 234, 351), QRectF(36, 18, 234, 351),
                 QRectF(342, 18, 234, 351)},
                T::none,
                {true, true},
                std::nullopt};
    case Layout::fourBySix: return {labelSize, {QRectF(0, 0, 288, 432)}, T::none, {}, std::nullopt};
    case Layout::upsideDown: return {letter, {QRectF(160, 380, 270, 405)}, T::half, {}, std::nullopt};
    }
    return {};
}

LabelField line(const char* name, const QString& text, double share, TextAlignment alignment, FontWeight weight,
                int maxLines, double maxSize)
{
    LabelField field = LabelField::create(FieldKind::text);
    field.name = QString::fromUtf8(name);
    field.text = text;
    field.share = share;
    field.alignment = alignment;
    field.weight = weight;
    field.maxLines = maxLines;
    field.maxSize = maxSize;
    return field;
}

// Counts the turn backwards from none. A placement stores the turn that makes a label upright, so
// drawing it needs the reverse; none and half are their own reverse.
QuarterTurn opposite(QuarterTurn turn)
{
    return QuarterTurns::adding(QuarterTurn(0), -int(turn));
}

void drawSlipLine(Canvas& canvas, const QString& text, FontWeight weight, double maxSize, const QRectF& slip,
                  double y)
{
    LabelField field = LabelField::create(FieldKind::text);
    field.alignment = TextAlignment::leading;
    field.weight = weight;
    field.maxSize = maxSize;
    LabelRenderer::drawText(text, field, canvas, QRectF(slip.left() + 18, y - 6, slip.width() - 36, 22));
}

} // namespace

void drawSlip(Canvas& canvas, const QRectF& slip, long long first)
{
    canvas.save();
    canvas.setStroke(Qt::black);
    canvas.setFill(Qt::black);
    canvas.setLineWidth(1);
    canvas.strokeRect(slip);
    // With topHalf's slip, from 60 to 360, the lines fall at 330, 290, 264, 238 and 212; a much
    // shorter slip would let the last ones run out of its frame.
    double y = slip.bottom() - 30; // the rectangle's top edge, y up
    drawSlipLine(canvas, QStringLiteral("PACKING SLIP"), FontWeight::heavy, 20, slip, y);
    y -= 40;
    drawSlipLine(canvas, QStringLiteral("Order TEST-%1 · Maple & Moss Goods").arg(first + 1000), FontWeight::regular,
                 12, slip, y);
    y -= 26;
    drawSlipLine(canvas, QStringLiteral("1 × Speckled Stoneware Mug   $18.00"), FontWeight::regular, 12, slip, y);
    y -= 26;
    drawSlipLine(canvas, QStringLiteral("2 × Linen Tea Towel, Sage   $28.00"), FontWeight::regular, 12, slip, y);
    y -= 26;
    drawSlipLine(canvas, QStringLiteral("Thank you for shopping small!"), FontWeight::regular, 12, slip, y);
    canvas.restore();
}

// The label is laid out upright at its own 288 by 432, and the transform fits and turns it to the
// rectangle's size. The move to the rectangle's corner is separate because the fit is given just a
// size, not a place on the page.
void drawLabel(Canvas& canvas, const QRectF& rect, QuarterTurn turn, long long number)
{
    const LabelTemplate label = sampleLabel(number);
    canvas.save();
    canvas.translate(rect.x(), rect.y());
    canvas.concat(LabelFit::transform(QRectF(QPointF(0, 0), labelSize), opposite(turn), rect.size()));
    LabelRenderer::draw(ShippingJob::singleLabel(label), label, canvas, InkMode::color);
    canvas.restore();
}

void drawCutLine(Canvas& canvas, QPointF from, QPointF to)
{
    canvas.save();
    canvas.setStroke(Qt::black);
    canvas.setLineWidth(1);
    canvas.setDash(0, {6, 4});
    canvas.strokeLine(from, to);
    canvas.restore();
}

QString rawValue(Layout layout)
{
    return QLatin1String(layoutNames[int(layout)]);
}

std::optional<Layout> layoutFromRaw(const QString& text)
{
    for (Layout layout : allLayouts) {
        if (text == rawValue(layout))
            return layout;
    }
    return std::nullopt;
}

// 1 becomes TEST0000000001; a number longer than ten digits is kept whole.
QString tracking(long long number)
{
    return QStringLiteral("TEST") + QStringLiteral("%1").arg(number, 10, 10, QLatin1Char('0'));
}

LabelTemplate sampleLabel(long long number)
{
    // The second modulo keeps the index in range for negative numbers, where % gives a negative
    // rest: −1 gives −1, then 3 after adding 4.
    const Recipient& to = recipients[((number % 4) + 4) % 4];
    using A = TextAlignment;
    using W = FontWeight;
    QList<LabelField> fields{
        line("From", QStringLiteral("Maple & Moss Goods\n12 Elm Street, Fernwood, OR 97000"), 0.8, A::leading, W::regular,
             2, 11),
        line("Service", QStringLiteral("PRIORITY SAMPLE"), 0.7, A::center, W::heavy, 1, 26),
        line("Ship To", QStringLiteral("SHIP TO:"), 0.4, A::leading, W::bold, 1, 11),
        line("Name", QString::fromUtf8(to.name), 0.6, A::leading, W::bold, 1, 20),
        line("Street", QString::fromUtf8(to.street), 0.6, A::leading, W::regular, 1, 18),
        line("City", QString::fromUtf8(to.city), 0.6, A::leading, W::regular, 1, 18),
    };
    // The barcode carries the same text as the placement's tracking, so what is read from it can
    // be compared with that directly.
    LabelField code = LabelField::create(FieldKind::barcode);
    code.name = QStringLiteral("Tracking");
    code.text = tracking(number);
    code.share = 2.4;
    code.alignment = A::center;
    code.weight = W::regular;
    code.maxLines = 1;
    code.maxSize = 0;
    code.symbology = Symbology::code128;
    code.showsText = true;
    fields << code;
    PrintSettings print;
    print.dpi = 600;
    return LabelTemplate::make(QUuid::createUuid(), QStringLiteral("Sample shipping label"), LabelKind::address,
                               LabelSize{288, 432, LengthUnit::inches}, 14, fields, SerialSettings{}, print, true,
                               LabelBorder::thick);
}

Page page(Layout layout, long long first)
{
    const LayoutTable t = table(layout);
    Page result;
    result.size = t.size;
    for (int i = 0; i < t.rects.size(); ++i)
        result.placements << Placement{t.rects[i], t.turn, tracking(first + i)};
    // The table is captured by value, so the function can be called after page() has returned, and
    // more than once.
    result.draw = [t, first](Canvas& canvas) {
        canvas.save();
        canvas.setFill(Qt::white);
        canvas.fillRect(QRectF(QPointF(0, 0), t.size));
        canvas.restore();
        for (int i = 0; i < t.rects.size(); ++i)
            drawLabel(canvas, t.rects[i], t.turn, first + i);
        // The ends of the cut lines are meant for a letter sheet, 18 points in from its edges;
        // fourBySix sets no cuts.
        if (t.cuts.horizontal)
            drawCutLine(canvas, QPointF(18, 396), QPointF(594, 396));
        if (t.cuts.vertical)
            drawCutLine(canvas, QPointF(306, 18), QPointF(306, 774));
        if (t.slip)
            drawSlip(canvas, *t.slip, first);
    };
    return result;
}

Samples pdf(const QList<Layout>& layouts)
{
    // Each page is written with its own exact box, then the pages are put
    // together in order under the samples' own creator.
    try {
        QPDF document;
        document.emptyPDF();
        QPDFPageDocumentHelper pages(document);
        // qpdf reads the pages' streams from the sources' bytes only when it
        // writes, so both are kept until then.
        std::vector<QByteArray> bytesKept;
        std::vector<std::unique_ptr<QPDF>> sources;
        Samples samples;
        long long next = 1;
        for (Layout layout : layouts) {
            const Page sample = page(layout, next);
            const auto bytes = PdfPages::make(sample.size, 1, [&](std::int64_t, Canvas& canvas) { sample.draw(canvas); },
                                              {}, PdfPages::Info::creatorOnly);
            if (!bytes)
                return {};
            // qpdf is given a pointer into the kept copy, not into the local one. When the vector
            // grows it moves the QByteArrays, but the data they point to stays where it is.
            bytesKept.push_back(*bytes);
            auto source = std::make_unique<QPDF>();
            source->setSuppressWarnings(true);
            source->processMemoryFile("sample", bytesKept.back().constData(), size_t(bytesKept.back().size()));
            for (QPDFPageObjectHelper& onePage : QPDFPageDocumentHelper(*source).getAllPages())
                pages.addPage(onePage, false);
            sources.push_back(std::move(source));
            samples.placements << sample.placements;
            // With topHalf, twoUp and fourUp in turn, the pages start at 1, 2 and 4.
            next += sample.placements.size();
        }
        QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
        info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString("Tagsmith samples"));
        document.getTrailer().replaceKey("/Info", document.makeIndirectObject(info));
        QPDFWriter writer(document);
        writer.setOutputMemory();
        writer.write();
        auto buffer = writer.getBufferSharedPointer();
        samples.data = QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
        return samples;
    } catch (const std::exception&) {
        // A failure in qpdf gives empty data and no placements, not the pages done so far.
        return {};
    }
}

} // namespace VodudAde::ShippingSamples
