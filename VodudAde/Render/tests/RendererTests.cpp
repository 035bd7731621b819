// Drawing lines of a label: text, refusal boxes, barcodes, prices, bands,
// borders, ink modes and pictures.
#include "Render/LabelRenderer.h"
#include "Render/LabelLayout.h"
#include "Render/TextFit.h"
#include "RenderTestSupport.h"
#include "TestSupport/BarcodeDecode.h"
#include "TestSupport/UncoveredScripts.h"

#include "Barcode/Barcode.h"
#include "Images/LabelImages.h"

#include "Core/Text.h"
#include "TestSupport/WorkClock.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace VodudAde;
using namespace VodudAde::RenderTest;

namespace {

LabelField textLine(TextAlignment alignment = TextAlignment::center, qint64 maxLines = 1)
{
    LabelField field;
    field.id = QUuid::createUuid();
    field.name = QStringLiteral("Text");
    field.alignment = alignment;
    field.maxLines = maxLines;
    return field;
}

LabelField barcodeLine(Symbology symbology, bool showsText = true)
{
    LabelField field = textLine();
    field.kind = FieldKind::barcode;
    field.symbology = symbology;
    field.showsText = showsText;
    return field;
}

// Distinct rows of ink, in points from the bottom: the vertical runs of dark pixels.
QList<QPair<double, double>> inkRows(const QImage& image, double dpi)
{
    const double k = dpi / 72;
    QList<QPair<double, double>> runs;
    bool inside = false;
    int start = 0;
    for (int y = image.height() - 1; y >= -1; --y) {
        bool any = false;
        if (y >= 0)
            for (int x = 0; x < image.width() && !any; ++x)
                any = dark(image.pixel(x, y));
        if (any && !inside) { inside = true; start = y; }
        if (!any && inside) {
            inside = false;
            runs.append({(image.height() - 1 - start) / k, (image.height() - 1 - y) / k});
        }
    }
    return runs;
}

} // namespace

TEST(TextDrawing, LineLimitStackingAndAlignment)
{
    const double dpi = 288;
    const QRectF box(10, 10, 180, 80);
    // Three lines with a limit of 2: two lines drawn, centred as two.
    LabelField two = textLine(TextAlignment::center, 2);
    const QImage limited = paint(QSizeF(200, 100), dpi, [&](Canvas& c) {
        LabelRenderer::drawText(QStringLiteral("One\nTwo\nThree"), two, c, box);
    });
    const auto rows = inkRows(limited, dpi);
    ASSERT_EQ(rows.size(), 2);
    const double centre = (rows.first().first + rows.last().second) / 2;
    EXPECT_NEAR(centre, midY(box), 4); // ink of "One"/"Two" sits about the middle

    // Stacked: four words on four lines although maxLines is 1.
    LabelField stacked = textLine(TextAlignment::center, 1);
    stacked.stacked = true;
    const QImage four = paint(QSizeF(200, 100), dpi, [&](Canvas& c) {
        LabelRenderer::drawText(QStringLiteral("AB\nCD\nEF\nGH"), stacked, c, box);
    });
    EXPECT_EQ(inkRows(four, dpi).size(), 4);

    // maxLines 0: fitted as one line, one line drawn.
    LabelField zero = textLine(TextAlignment::center, 0);
    const QImage one = paint(QSizeF(200, 100), dpi, [&](Canvas& c) {
        LabelRenderer::drawText(QStringLiteral("Fresh Basil Leaves"), zero, c, box);
    });
    EXPECT_EQ(inkRows(one, dpi).size(), 1);

    // Trailing ends at the right edge; leading starts at the left; centre in the middle.
    struct Case { TextAlignment alignment; };
    for (auto alignment : {TextAlignment::leading, TextAlignment::center, TextAlignment::trailing}) {
        LabelField field = textLine(alignment);
        field.maxSize = 20;
        const QImage image = paint(QSizeF(200, 100), dpi, [&](Canvas& c) {
            LabelRenderer::drawText(QStringLiteral("HIH"), field, c, box);
        });
        const QRectF ink = inkBounds(image, dpi, dark);
        const TextFont font = TextFit::font(20, FontWeight::regular);
        const double advance = font.width(QStringLiteral("HIH"));
        const double bearing = (advance - ink.width()) / 2; // H is symmetric
        const double expectedLeft = minX(box) + (box.width() - advance) * LabelRenderer::flush(alignment) + bearing;
        EXPECT_NEAR(minX(ink), expectedLeft, 0.3) << int(alignment);
    }
}

// A line in a script no installed font has is fitted and drawn as
// missing-glyph boxes inside its box, on one line or broken over several.
TEST(TextDrawing, ScriptsWithoutAFontDrawAsBoxes)
{
    const double dpi = 144;
    const QRectF box(10, 10, 180, 80);
    for (const TestSupport::UncoveredScript& c : TestSupport::uncoveredScripts()) {
        ASSERT_FALSE(TestSupport::hasFontFor(c)) << "a font covers " << c.script;
        for (const qint64 maxLines : {1, 3}) {
            const QImage image = paint(QSizeF(200, 100), dpi, [&](Canvas& canvas) {
                LabelRenderer::drawText(c.name + QStringLiteral(" ") + c.name, textLine(TextAlignment::center, maxLines),
                                        canvas, box);
            });
            const QRectF ink = inkBounds(image, dpi, dark);
            ASSERT_TRUE(ink.isValid()) << c.script << " " << maxLines;
            EXPECT_TRUE(box.adjusted(-1, -1, 1, 1).contains(ink)) << c.script << " " << maxLines;
            EXPECT_GT(ink.width(), box.width() / 3) << c.script << " " << maxLines;
        }
    }
}

// A long cell costs what its box can show: drawing megabytes takes well
// under a second and draws exactly what a shorter part of the same text
// draws (itself longer than can show, but short enough to lay out whole).
TEST(TextDrawing, LongTextsDrawOnlyWhatCanShow)
{
    const double dpi = 144;
    const QRectF box(4, 4, 150, 40);
    struct Case {
        const char* why;
        QString unit;
        qint64 maxLines;
        bool stacked;
    } cases[] = {
        {"words, two lines", QStringLiteral("lorem ipsum "), 2, false},
        {"one long word", QStringLiteral("x"), 1, false},
        {"blank lines", QStringLiteral("\n"), 3, false},
        {"lines of words", QStringLiteral("Speckled Mug\r\n"), 2, false},
        {"accents as marks", QStringLiteral("e\u0301"), 2, false},
        {"emoji", QStringLiteral("\U0001F600 "), 2, false},
        {"stacked long lines", QStringLiteral("ab "), 1, true},
    };
    for (const Case& c : cases) {
        LabelField field = textLine(TextAlignment::leading, c.maxLines);
        field.stacked = c.stacked;
        const QString text = c.unit.repeated((4 << 20) / c.unit.size());
        const QString part = text.first(20000 - 20000 % c.unit.size());
        const TestSupport::WorkClock clock;
        const QImage whole = paint(QSizeF(160, 50), dpi, [&](Canvas& canvas) {
            LabelRenderer::drawText(text, field, canvas, box);
        });
        EXPECT_LT(clock.elapsed(), 2000) << c.why;
        const QImage shorter = paint(QSizeF(160, 50), dpi, [&](Canvas& canvas) {
            LabelRenderer::drawText(part, field, canvas, box);
        });
        EXPECT_TRUE(whole == shorter) << c.why;
        EXPECT_EQ(inkBounds(whole, dpi, dark).isEmpty(), c.unit.trimmed().isEmpty()) << c.why;
    }
    // A stacked field with more lines than any page holds shows the first ones.
    LabelField stacked = textLine(TextAlignment::leading, 1);
    stacked.stacked = true;
    const QString lines = QStringLiteral("AB\n").repeated(1 << 20);
    const QString shown = TextFit::shownPart(lines, 150, Text::lineCount(lines));
    EXPECT_LT(Text::lineCount(shown), 5000);
    EXPECT_GT(Text::lineCount(shown), 14400 / 4);
    EXPECT_TRUE(lines.startsWith(shown));
    // On one line, breaks are characters like any other: two lines' worth
    // of characters 150 points wide at the smallest size (about 1,000 each).
    const QString oneLine = TextFit::shownOnOneLine(lines, 150);
    EXPECT_TRUE(lines.startsWith(oneLine));
    EXPECT_GT(oneLine.count(u'\n'), 600);
    EXPECT_LE(oneLine.size(), 2 * 1001 + 1);
    EXPECT_EQ(TextFit::shownOnOneLine(QStringLiteral("A\nB"), 150), QStringLiteral("A\nB"));
}

TEST(TextDrawing, RefusalBoxIsDashedAndInset)
{
    const double dpi = 288;
    const QRectF box(10, 10, 100, 40);
    const QImage image = paint(QSizeF(120, 60), dpi, [&](Canvas& c) {
        LabelRenderer::drawRefusal(QStringLiteral("Picture missing. Choose it again."), c, box);
    });
    const QRectF ink = inkBounds(image, dpi, dark);
    // The 0.75 line is centred 0.5 inside the box: ink from 0.125 inside.
    EXPECT_NEAR(minX(ink), 10.125, 0.26); // within a pixel
    EXPECT_NEAR(maxX(ink), 109.875, 0.26);
    EXPECT_NEAR(minY(ink), 10.125, 0.26);
    // Dashes along the bottom edge: 2 on, 2 off.
    const double k = dpi / 72;
    const int row = image.height() - 1 - int(10.5 * k);
    int changes = 0;
    bool last = dark(image.pixel(int(12 * k), row));
    for (int x = int(12 * k); x < int(32 * k); ++x) {
        const bool d = dark(image.pixel(x, row));
        changes += d != last;
        last = d;
    }
    EXPECT_EQ(changes, 10); // 20 points of 2-on-2-off
    // The message: at most 3 lines, inside the box.
    const QImage message = image.copy(int(14 * k), int(12 * k), int(92 * k), int(36 * k));
    EXPECT_LE(inkRows(message, dpi).size(), 3);
}

TEST(BarcodeDrawing, EverySymbologyDecodesAtPrinterResolutions)
{
    struct Case { Symbology symbology; QString value; QString decoded; QSizeF box; };
    const Case cases[] = {
        {Symbology::code128, "SKU-1001", "SKU-1001", {160, 50}},
        {Symbology::code39, "ABC-123", "ABC-123", {200, 50}},
        {Symbology::gs1128, "(01)09501101530003(17)270101(10)AB12", "", {260, 60}},
        {Symbology::upcA, "03600029145", "036000291452", {140, 60}},
        {Symbology::ean13, "590123412345", "5901234123457", {140, 60}},
        {Symbology::itf14, "1540014128876", "15400141288763", {220, 60}},
        {Symbology::qr, "https://example.com/tag?id=42", "https://example.com/tag?id=42", {100, 80}},
        {Symbology::dataMatrix, "LOT 2024-17", "LOT 2024-17", {100, 80}},
    };
    for (const Case& c : cases) {
        for (int dpi : {203, 300}) {
            const LabelField field = barcodeLine(c.symbology);
            const QRectF rect(5, 5, c.box.width(), c.box.height());
            const QImage image = paint(c.box + QSizeF(10, 10), dpi, [&](Canvas& canvas) {
                LabelRenderer::drawBarcode(c.value, field, dpi, canvas, rect);
            });
            const auto found = TestSupport::decodeAll(image);
            ASSERT_EQ(found.size(), 1) << title(c.symbology).toStdString() << " at " << dpi;
            if (!c.decoded.isEmpty())
                EXPECT_EQ(found[0].text, c.decoded) << title(c.symbology).toStdString();
            else
                EXPECT_EQ(found[0].symbologyIdentifier, QStringLiteral("]C1"));
        }
    }
}

TEST(BarcodeDrawing, GuardBarsCaptionsAndBearers)
{
    const double dpi = 600;
    // EAN-13 in a field 20 points high: caption 5; guard bars down to 2.25, others from 5.
    const QRectF rect(0, 0, 150, 20);
    LabelField ean = barcodeLine(Symbology::ean13);
    const QImage image = paint(QSizeF(150, 20), dpi, [&](Canvas& c) {
        LabelRenderer::drawBarcode(QStringLiteral("5901234123457"), ean, 0, c, rect);
    });
    // With dpi 0: module = 150 / (95 + quiet zones) exactly, symbol flush by centre.
    const auto made = Barcode::make(ean, QStringLiteral("5901234123457"));
    ASSERT_TRUE(made);
    const LinearBarcode* symbol = made->linear();
    const double g = 150.0 / (symbol->quietLeft + symbol->width() + symbol->quietRight);
    const double x1 = symbol->quietLeft * g;
    auto columnInk = [&](double x) {
        return inkBounds(image, dpi, dark, QRectF(x - 0.05, 0, 0.1, 20));
    };
    const QRectF guard = columnInk(x1 + 0.5 * g); // the first guard bar
    EXPECT_NEAR(minY(guard), 2.25, 0.05);
    EXPECT_NEAR(maxY(guard), 20, 0.05);
    // A data bar of the left half: module 4 onwards; find the first dark module past the guard.
    int i = 4;
    while (!symbol->modules[i]) ++i;
    const QRectF data = columnInk(x1 + (i + 0.5) * g);
    EXPECT_NEAR(minY(data), 5, 0.05);

    // A barcode 10 points high shows no caption: the bars reach the bottom.
    const QImage low = paint(QSizeF(150, 10), dpi, [&](Canvas& c) {
        LabelRenderer::drawBarcode(QStringLiteral("5901234123457"), ean, 0, c, QRectF(0, 0, 150, 10));
    });
    EXPECT_NEAR(minY(inkBounds(low, dpi, dark, QRectF(x1 + (i + 0.5) * g - 0.05, 0, 0.1, 10))), 0, 0.05);

    // UPC-A caption: first digit centred 5 modules left of the first bar, the last 100 right.
    LabelField upc = barcodeLine(Symbology::upcA);
    const auto upcMade = Barcode::make(upc, QStringLiteral("036000291452"));
    ASSERT_TRUE(upcMade);
    const LinearBarcode* upcSymbol = upcMade->linear();
    const double ug = 150.0 / (upcSymbol->quietLeft + upcSymbol->width() + upcSymbol->quietRight);
    const double ux1 = upcSymbol->quietLeft * ug;
    const QImage upcImage = paint(QSizeF(150, 40), dpi, [&](Canvas& c) {
        LabelRenderer::drawBarcode(QStringLiteral("036000291452"), upc, 0, c, QRectF(0, 0, 150, 40));
    });
    const QRectF first = inkBounds(upcImage, dpi, dark, QRectF(0, 0, ux1 - 0.2, 8));
    const QRectF last = inkBounds(upcImage, dpi, dark, QRectF(ux1 + 95 * ug + 0.2, 0, 20, 8));
    EXPECT_NEAR(midX(first), ux1 - 5 * ug, 0.3);
    EXPECT_NEAR(midX(last), ux1 + 100 * ug, 0.3);

    // ITF-14 with bearers: a frame 3 modules thick around quiet zones and bars; bars 3 modules inside.
    LabelField itf = barcodeLine(Symbology::itf14, false);
    const auto itfMade = Barcode::make(itf, QStringLiteral("15400141288763"));
    ASSERT_TRUE(itfMade);
    const LinearBarcode* itfSymbol = itfMade->linear();
    ASSERT_TRUE(itfSymbol->bearers);
    const int m = itfSymbol->quietLeft + itfSymbol->width() + itfSymbol->quietRight + 6;
    const double ig = 200.0 / m;
    const QImage itfImage = paint(QSizeF(200, 50), dpi, [&](Canvas& c) {
        LabelRenderer::drawBarcode(QStringLiteral("15400141288763"), itf, 0, c, QRectF(0, 0, 200, 50));
    });
    EXPECT_EQ(inkBounds(itfImage, dpi, dark).toRect(), QRect(0, 0, 200, 50));
    const double barX = (itfSymbol->quietLeft + 3 + 0.5) * ig; // the first bar
    const QRectF bar = inkBounds(itfImage, dpi, dark, QRectF(barX - 0.05, 0, 0.1, 50));
    EXPECT_NEAR(bar.height(), 50, 0.13); // bar and bearers meet
    const QRectF gapAbove = inkBounds(itfImage, dpi, dark, QRectF((itfSymbol->quietLeft + 3 - 2) * ig, 3 * ig + 0.2, ig, 40));
    EXPECT_TRUE(gapAbove.isNull()); // quiet zone inside the frame stays light
}

TEST(BarcodeDrawing, ModulesOnWholeDotsAndRefusals)
{
    // 203 dpi, Code 128 in 100 points: whole-dot modules, symbol placed on a dot.
    LabelField field = barcodeLine(Symbology::code128, false);
    field.alignment = TextAlignment::leading;
    const double dpi = 203;
    const QImage image = paint(QSizeF(110, 30), dpi, [&](Canvas& c) {
        LabelRenderer::drawBarcode(QStringLiteral("SKU-1001"), field, 203, c, QRectF(5.1, 0, 100, 30));
    });
    // Every pixel is pure black or white: bars fall on whole dots.
    int grey = 0;
    for (int x = 0; x < image.width(); ++x) {
        const int v = qGray(image.pixel(x, image.height() / 2));
        grey += v > 8 && v < 247; // rounding may leave a hair of antialiasing
    }
    EXPECT_EQ(grey, 0);

    // A refused value shows "Can’t make Code 39: …" inside the dashed box in the text colour.
    LabelField code39 = barcodeLine(Symbology::code39);
    const QImage refused = paint(QSizeF(200, 40), 144, [&](Canvas& c) {
        c.setFill(QColor(200, 0, 0));
        c.setStroke(QColor(200, 0, 0));
        LabelRenderer::drawBarcode(QStringLiteral("lower case ~"), code39, 203, c, QRectF(0, 0, 200, 40));
    });
    const QRectF red = inkBounds(refused, 144, [](QRgb c) { return qRed(c) > 150 && qGreen(c) < 100; });
    EXPECT_NEAR(minX(red), 0.125, 0.5); // within a pixel
    EXPECT_NEAR(maxX(red), 199.875, 0.5);
    EXPECT_TRUE(TestSupport::decodeAll(refused).isEmpty());

    // A QR code in 100 × 40 with its caption: 8 high caption, symbol at most 32, centred above.
    LabelField qr = barcodeLine(Symbology::qr);
    const QImage qrImage = paint(QSizeF(100, 40), 600, [&](Canvas& c) {
        LabelRenderer::drawBarcode(QStringLiteral("A1"), qr, 0, c, QRectF(0, 0, 100, 40));
    });
    const QRectF symbolInk = inkBounds(qrImage, 600, dark, QRectF(0, 8, 100, 32));
    EXPECT_LE(symbolInk.height(), 32 + 0.01);
    EXPECT_NEAR(midX(symbolInk), 50, 0.5);
    EXPECT_FALSE(inkBounds(qrImage, 600, dark, QRectF(0, 0, 100, 8)).isNull()); // caption
}

TEST(PriceDrawing, MarkdownBoxes)
{
    const auto wide = LabelRenderer::markdownBoxes(QRectF(0, 0, 200, 50));
    EXPECT_EQ(wide.old, QRectF(0, 0, 68, 50));
    EXPECT_EQ(wide.new_, QRectF(70, 0, 130, 50));
    const auto tall = LabelRenderer::markdownBoxes(QRectF(0, 0, 100, 60));
    EXPECT_NEAR(tall.old.height(), 19.2, 1e-9);
    EXPECT_NEAR(minY(tall.old), 40.8, 1e-9);
    EXPECT_NEAR(tall.new_.height(), 39.8, 1e-9);
    EXPECT_NEAR(maxY(tall.new_) + 1, minY(tall.old), 1e-9);
}

TEST(PriceDrawing, RaisedCentsLineUpWithTheWholeNumber)
{
    const double dpi = 600;
    LabelField field = textLine();
    field.kind = FieldKind::price;
    field.priceStyle = PriceStyle::raisedCents;
    field.weight = FontWeight::heavy;
    const QRectF rect(0, 0, 200, 60);
    struct Case { PriceNotation notation; QString text; QString symbol; };
    for (const Case& c : {Case{PriceNotation::symbolFirst, "4.5", "$"}, Case{PriceNotation::symbolAfter, "4,50", "€"}}) {
        const auto parts = PriceFormat::parts(c.text, c.symbol, c.notation);
        ASSERT_TRUE(parts);
        const QImage image = paint(QSizeF(200, 60), dpi, [&](Canvas& canvas) {
            LabelRenderer::drawPrice(*parts, field, canvas, rect);
        });
        // Glyphs as runs of inked columns: the cents' tops are level with the whole number's.
        const double k = dpi / 72;
        QList<QRectF> glyphs;
        int start = -1;
        for (int x = 0; x <= image.width(); ++x) {
            bool any = false;
            for (int y = 0; x < image.width() && y < image.height() && !any; ++y)
                any = dark(image.pixel(x, y));
            if (any && start < 0)
                start = x;
            if (!any && start >= 0) {
                glyphs.append(inkBounds(image, dpi, dark, QRectF(start / k, 0, (x - start) / k, 60)));
                start = -1;
            }
        }
        ASSERT_EQ(glyphs.size(), 4) << rawValue(c.notation).toStdString(); // "$ 4 5 0" or "4 5 0 €"
        const int whole = symbolLeads(c.notation) ? 1 : 0;
        const QRectF four = glyphs[whole], five = glyphs[whole + 1], zero = glyphs[whole + 2];
        EXPECT_NEAR(maxY(five), maxY(four), 0.13); // a pixel
        EXPECT_GT(maxY(zero), maxY(four) - 0.1); // round glyphs overshoot a little
        EXPECT_NEAR(five.height() / four.height(), 0.5, 0.03);
        // No decimal mark between the whole number and the cents: nothing below the cents' baseline.
        EXPECT_GT(minY(five), minY(four) + four.height() / 3);
    }
}

TEST(PriceDrawing, FormerPriceIsStruckThrough)
{
    const double dpi = 600;
    LabelField field = textLine(TextAlignment::center);
    field.kind = FieldKind::price;
    const auto now = PriceFormat::parts(QStringLiteral("3.99"), QStringLiteral("$"), PriceNotation::symbolFirst);
    const auto was = PriceFormat::parts(QStringLiteral("5.99"), QStringLiteral("$"), PriceNotation::symbolFirst);
    // Side by side: the former price ends 1 point short of its box.
    const QRectF rect(0, 0, 200, 50);
    const QImage image = paint(QSizeF(200, 50), dpi, [&](Canvas& c) {
        LabelRenderer::drawMarkdownPrice(*now, *was, field, c, rect);
    });
    const auto boxes = LabelRenderer::markdownBoxes(rect);
    const QRectF oldInk = inkBounds(image, dpi, dark, boxes.old);
    const double size = std::min(std::max(3.0, 0.6 * 50), TextFit::size(QStringLiteral("$5.99"), QSizeF(66, 50), FontWeight::regular, 1, 400));
    const TextFont font = TextFit::font(size, FontWeight::regular);
    const double width = font.width(QStringLiteral("$5.99"));
    // The strike bar runs from x − 0.5 to x + width + 0.5, x = 68 − width − 1.
    EXPECT_NEAR(minX(oldInk), 68 - width - 1 - 0.5, 0.13);
    EXPECT_NEAR(maxX(oldInk), 68 - 1 + 0.5, 0.13);
    // The bar: thickness max(0.75, 0.08 × size), at baseline + 0.45 cap height.
    const double baseline = 25 - font.capHeight() / 2;
    const double t = std::max(0.75, 0.08 * size);
    const double barX = 68 - width - 1 - 0.25; // left of the text, only the bar
    const QRectF bar = inkBounds(image, dpi, dark, QRectF(barX - 0.05, 0, 0.1, 50));
    EXPECT_NEAR(bar.height(), t, 0.01 + 72.0 / dpi);
    EXPECT_NEAR(midY(bar), baseline + 0.45 * font.capHeight(), 0.05);
    // The new price lies in its own box.
    EXPECT_FALSE(inkBounds(image, dpi, dark, boxes.new_).isNull());
}

TEST(LabelRenderer, BandRectBleedsToNearEdges)
{
    const QRectF bounds(0, 0, 200, 100);
    // Near the left edge (within margin + 2 = 7): to the edge; elsewhere 1.5 sideways and the reach.
    const QRectF near = LabelRenderer::bandRect(QRectF(5, 40, 50, 20), bounds, 5, 1.5);
    EXPECT_EQ(near, QRectF(0, 38.5, 56.5, 23));
    const QRectF inner = LabelRenderer::bandRect(QRectF(20, 5, 160, 90), bounds, 5, 1.5);
    EXPECT_EQ(inner, QRectF(18.5, 0, 163, 100));
}

TEST(LabelRenderer, InkModesSnapColours)
{
    LabelTemplate tmpl;
    tmpl.id = QUuid::createUuid();
    tmpl.name = QStringLiteral("Ink");
    tmpl.size = LabelSize{144, 72};
    tmpl.border = LabelBorder::thick;
    tmpl.background = LabelColor(0.5, 0.45, 0.2); // luminance about 0.2
    ASSERT_LT(tmpl.background.luminance(), 0.3);
    LabelField text = textLine();
    text.color = LabelColor(0.1, 0.1, 0.1);
    LabelField date = textLine();
    date.kind = FieldKind::date;
    tmpl.fields = {text, date};
    ResolvedLabel label;
    label.values = {{text.id, QStringLiteral("MMM")}, {date.id, QStringLiteral("MMM")}};
    label.paints = {{date.id, FieldPaint{LabelColor(0.9, 0.8, 0.1), LabelColor(0.2, 0.2, 0.6)}}};

    const double dpi = 72;
    const QImage black = RenderTest::label(label, tmpl, dpi, InkMode::blackOnly);
    const auto frames = LabelLayout::frames(tmpl);
    auto colourAt = [&](const QImage& image, double x, double y) {
        return QColor(image.pixel(int(x), image.height() - 1 - int(y)));
    };
    // Black label, white border, white text, and the day paint as a black band with white text.
    EXPECT_EQ(colourAt(black, 72, 36), QColor(Qt::black).toRgb()) << "background";
    EXPECT_EQ(colourAt(black, 0.5, 36), QColor(Qt::white).toRgb()) << "border";
    EXPECT_TRUE(inkBounds(black, dpi, [](QRgb c) { return qGray(c) > 200; }, frames[text.id].adjusted(3, 3, -3, -3)).isValid());
    EXPECT_TRUE(inkBounds(black, dpi, [](QRgb c) { return qGray(c) > 200; }, frames[date.id].adjusted(3, 3, -3, -3)).isValid());
    for (int y = 0; y < black.height(); ++y)
        for (int x = 0; x < black.width(); ++x) {
            const QColor c(black.pixel(x, y));
            ASSERT_EQ(c.red(), c.green()); // nothing but greys
            ASSERT_EQ(c.green(), c.blue());
        }

    // In colour the paint's fill and text colour stand as they are.
    const QImage colour = RenderTest::label(label, tmpl, dpi, InkMode::color);
    const QRectF band = frames[date.id];
    const QColor fill = colourAt(colour, minX(band) + 1, midY(band));
    const QColor expected = LabelColor(0.9, 0.8, 0.1).qColor().toRgb();
    EXPECT_NEAR(fill.red(), expected.red(), 1);
    EXPECT_NEAR(fill.green(), expected.green(), 1);
    EXPECT_NEAR(fill.blue(), expected.blue(), 1);
    EXPECT_TRUE(inkBounds(colour, dpi, [](QRgb c) { return qBlue(c) > qRed(c) + 40; }, band).isValid());
}

TEST(LabelRenderer, BordersHaveTheirWidthsAndInsets)
{
    struct Case { LabelBorder border; double outer, inner; };
    const Case cases[] = {
        {LabelBorder::thin, 0.25, 1.25},   // width 1, inset 0.75
        {LabelBorder::thick, 0, 3},        // width 3, inset 1.5
        {LabelBorder::double_, 0.2, 1.0},  // first of two: width 0.8, inset 0.6
    };
    const double dpi = 720;
    for (const Case& c : cases) {
        const QImage image = paint(QSizeF(40, 30), dpi, [&](Canvas& canvas) {
            LabelRenderer::drawBorder(c.border, canvas, QRectF(0, 0, 40, 30));
        });
        const QRectF left = inkBounds(image, dpi, dark, QRectF(0, 14, c.inner + 0.3, 2)); // the left edge only
        EXPECT_NEAR(minX(left), c.outer, 0.1) << rawValue(c.border).toStdString(); // a pixel is 0.1
        EXPECT_NEAR(maxX(left), c.inner, 0.1) << rawValue(c.border).toStdString();
    }
    // Double: the second rectangle at 3.2.
    const QImage twice = paint(QSizeF(40, 30), dpi, [&](Canvas& canvas) {
        LabelRenderer::drawBorder(LabelBorder::double_, canvas, QRectF(0, 0, 40, 30));
    });
    const QRectF second = inkBounds(twice, dpi, dark, QRectF(1.5, 14, 3, 2));
    EXPECT_NEAR(midX(second), 3.2, 0.1);
    // Dashed: 4 on, 3 off along the edge; none draws nothing.
    const QImage dashed = paint(QSizeF(40, 30), dpi, [&](Canvas& canvas) {
        LabelRenderer::drawBorder(LabelBorder::dashed, canvas, QRectF(0, 0, 40, 30));
    });
    // Along the bottom edge from the corner at 0.6: on to 4.6, off to 7.6, on again.
    const QRectF firstDash = inkBounds(dashed, dpi, dark, QRectF(1.2, 0.3, 5.8, 0.6));
    EXPECT_NEAR(maxX(firstDash), 4.6, 0.1);
    const QRectF secondDash = inkBounds(dashed, dpi, dark, QRectF(5, 0.3, 5, 0.6));
    EXPECT_NEAR(minX(secondDash), 7.6, 0.1);
    const QImage none = paint(QSizeF(40, 30), dpi, [&](Canvas& canvas) {
        LabelRenderer::drawBorder(LabelBorder::none, canvas, QRectF(0, 0, 40, 30));
    });
    EXPECT_TRUE(inkBounds(none, dpi, dark).isNull());
}

TEST(LabelRenderer, PicturesAndMissingPictures)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    LabelImages& store = LabelImages::shared();
    const auto previous = store.folder();
    store.setFolder(folder.path());
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(QColor(220, 30, 30));
    const auto name = store.add(picture);
    ASSERT_TRUE(name);

    LabelTemplate tmpl;
    tmpl.id = QUuid::createUuid();
    tmpl.name = QStringLiteral("Pictures");
    tmpl.size = LabelSize{144, 72};
    tmpl.margin = 0;
    LabelField image = textLine(TextAlignment::trailing);
    image.kind = FieldKind::image;
    image.imageStyle = ImageStyle::color;
    tmpl.fields = {image};
    ResolvedLabel label;
    label.values = {{image.id, *name}};

    // Colour: placed flush right, centred vertically, aspect kept (144 × 72 frame → 144 × 72).
    const QImage colour = RenderTest::label(label, tmpl, 72);
    EXPECT_EQ(QColor(colour.pixel(100, 36)), QColor(220, 30, 30));
    // Black-only: a colour picture is dithered to pure black and white dots.
    const QImage dots = RenderTest::label(label, tmpl, 72, InkMode::blackOnly);
    int black = 0, white = 0, other = 0;
    for (int y = 0; y < dots.height(); ++y)
        for (int x = 0; x < dots.width(); ++x) {
            const int v = qGray(dots.pixel(x, y));
            (v == 0 ? black : v == 255 ? white : other)++;
        }
    EXPECT_GT(black, 0);
    EXPECT_GT(white, 0);
    EXPECT_EQ(other, 0);

    // A resolution far beyond 32 bits converts the picture at the most
    // pixels allowed, not at a wrapped-around size: halves stay apart.
    QImage halves(40, 20, QImage::Format_RGB32);
    halves.fill(Qt::white);
    QPainter(&halves).fillRect(0, 0, 20, 20, Qt::black);
    const auto halvesName = store.add(halves);
    ASSERT_TRUE(halvesName);
    LabelTemplate sharp = tmpl;
    sharp.fields[0].imageStyle = ImageStyle::blackAndWhite;
    ResolvedLabel twoHalves;
    twoHalves.values = {{sharp.fields[0].id, *halvesName}};
    for (const qint64 dpi : {qint64(203), qint64(4294967896), std::numeric_limits<qint64>::max()}) {
        sharp.print.dpi = dpi;
        const QImage drawn = RenderTest::label(twoHalves, sharp, 72);
        EXPECT_EQ(qGray(drawn.pixel(36, 36)), 0) << dpi;
        EXPECT_EQ(qGray(drawn.pixel(108, 36)), 255) << dpi;
    }

    // A missing name shows the refusal box; an empty value shows nothing.
    label.values[image.id] = QStringLiteral("9B2E1C6A-0000-4000-8000-000000000000.png");
    EXPECT_TRUE(inkBounds(RenderTest::label(label, tmpl, 144), 144, dark).isValid());
    label.values[image.id] = QString();
    EXPECT_TRUE(inkBounds(RenderTest::label(label, tmpl, 144), 144, dark).isNull());
    store.setFolder(previous);
}

TEST(LabelRenderer, PriceLinesFallBack)
{
    LabelTemplate tmpl;
    tmpl.id = QUuid::createUuid();
    tmpl.name = QStringLiteral("Price");
    tmpl.size = LabelSize{200, 60};
    tmpl.margin = 0;
    LabelField price = textLine();
    price.kind = FieldKind::price;
    price.priceStyle = PriceStyle::plain;
    tmpl.fields = {price};
    ResolvedLabel now;
    now.values = {{price.id, QStringLiteral("3.99")}};
    ResolvedLabel badWas = now;
    badWas.was = {{price.id, QStringLiteral("ca. 5")}};
    // A former price that does not read draws the current price alone.
    EXPECT_EQ(RenderTest::label(now, tmpl, 144), RenderTest::label(badWas, tmpl, 144));
    ResolvedLabel marked = now;
    marked.was = {{price.id, QStringLiteral("5.99")}};
    EXPECT_NE(RenderTest::label(now, tmpl, 144), RenderTest::label(marked, tmpl, 144));
    // A text that is no price is drawn as typed.
    ResolvedLabel words;
    words.values = {{price.id, QStringLiteral("Ask")}};
    LabelField asText = price;
    asText.kind = FieldKind::text;
    LabelTemplate textTmpl = tmpl;
    textTmpl.fields = {asText};
    EXPECT_EQ(RenderTest::label(words, tmpl, 144), RenderTest::label(words, textTmpl, 144));
}
