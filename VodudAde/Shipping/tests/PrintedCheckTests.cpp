// The check of a conversion as it will print, given wrong results on
// purpose: crops grown, cut, split, merged and turned on generated labels
// are each named, and right results (sheets, packing slips, every generated
// layout) raise nothing.
#include "Shipping/ConversionCheck.h"
#include "Shipping/PrintedCheck.h"
#include "Shipping/QuarterTurns.h"
#include "Shipping/ShippingJob.h"
#include "TestSupport/Shipping/SheetGenerator.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>

using namespace VodudAde;
using PrintedCheck::Fault;
using PrintedCheck::Finding;
using SheetGenerator::Placed;

namespace {

// One output label page: a crop of a source page and its turn.
struct Crop {
    int page = 0;
    QRectF rect;
    QuarterTurn turn = QuarterTurn::none;
};

// Every label page checked at the default printer's sharpness, as the
// converter checks them, in order.
QList<std::optional<ConversionCheck>> checked(const QByteArray& pdf, const QList<Crop>& crops,
                                              std::int64_t dpi = 203)
{
    QList<std::optional<ConversionCheck>> checks;
    const auto source = ShippingSource::open(pdf);
    if (!source)
        return checks;
    for (const Crop& crop : crops) {
        const auto page = (*source)->page(crop.page + 1);
        checks << (page ? std::optional(ConversionCheck::run(*page, crop.rect, crop.turn, {288, 432}, dpi))
                        : std::nullopt);
    }
    return checks;
}

QList<Finding> judged(const QList<std::optional<ConversionCheck>>& checks)
{
    QList<std::optional<PrintedCheck::Printed>> printed;
    for (const auto& check : checks)
        printed << (check ? check->printed : std::nullopt);
    return PrintedCheck::judge(printed);
}

std::string described(const QList<Finding>& findings)
{
    QStringList words;
    for (const Finding& f : findings)
        words << QStringLiteral("%1:%2/%3").arg(f.label).arg(int(f.fault)).arg(f.count);
    return words.join(u' ').toStdString();
}

QRectF around(const QRectF& label)
{
    return label.adjusted(-4, -4, 4, 4);
}

// A label's barcode block: its bars, the tracking number and the last words
// printed under them, 3 pt of paper round them and no more.
QRectF barcodeBlock(const SheetGenerator::Label& label)
{
    return label.barcode.united(label.bottom).adjusted(-3, -3, 3, 3);
}

// A crop round a label that stops 4 pt short of its last words, which lie
// under its tracking number: a crop's usual margin left round the number.
QRectF lastWordsLeftOut(const SheetGenerator::Label& label)
{
    QRectF crop = around(label.rect);
    // The bars run along the label's lines: its last words lie across them.
    const QPointF down = label.bottom.center() - label.barcode.center();
    if (label.barcode.height() > label.barcode.width()) {
        if (down.x() > 0)
            crop.setRight(label.bottom.left() - 4);
        else
            crop.setLeft(label.bottom.right() + 4);
    } else if (down.y() > 0) {
        crop.setBottom(label.bottom.top() - 4);
    } else {
        crop.setTop(label.bottom.bottom() + 4);
    }
    return crop;
}

} // namespace

TEST(PrintedCheck, NamesEveryWrongResultAndNothingRight)
{
    using SheetGenerator::Design;
    using SheetGenerator::Size;
    // Page 1: two framed 4 × 4 labels 14 pt apart, alike as on a sheet.
    // Page 2: a framed 4 × 6 label with a receipt 18 pt to its right.
    // Page 3: a frameless 4 × 6 label with a QR code beside its barcode.
    // Page 4: two strip labels 10 pt apart.
    // Pages 5 to 8: a label turned each way, its barcode block 40 pt and
    // more from its address.
    // Page 9: a framed 4 × 4 label on its side with a receipt 29 pt to its
    // right, the two together no larger than one label.
    const QRectF onItsSide(24, 300, 288, 288), narrowReceipt(341, 380, 140, 208);
    const QRectF left(14, 420, 288, 288), right(316, 420, 288, 288), tall(24, 300, 288, 432),
        receipt(330, 400, 250, 260), bare(60, 300, 288, 432), strip1(100, 200, 162, 504), strip2(272, 200, 162, 504);
    Design square;
    square.size = Size::fourByFour;
    Design sixBare;
    sixBare.frame = false;
    sixBare.code2D = SheetGenerator::Code2D::qr;
    Design strip;
    strip.size = Size::strip;
    const auto page = [](const QList<Placed>& labels, const QList<QRectF>& slips = {}) {
        SheetGenerator::Page made;
        made.labels = labels;
        made.slips = slips;
        return made;
    };
    SheetGenerator::Plan plan;
    plan.pages = {page({Placed{square, left, QuarterTurn::none, 1}, Placed{square, right, QuarterTurn::none, 2}}),
                  page({Placed{{}, tall, QuarterTurn::none, 3}}, {receipt}),
                  page({Placed{sixBare, bare, QuarterTurn::none, 4}}),
                  page({Placed{strip, strip1, QuarterTurn::none, 5}, Placed{strip, strip2, QuarterTurn::none, 6}})};
    Design apart;
    apart.gap = 40;
    Design squareApart = square;
    squareApart.frame = false;
    squareApart.gap = 40;
    const QRectF upright(60, 300, 288, 432), sideways(60, 300, 432, 288), squarePlace(60, 300, 288, 288);
    plan.pages << page({Placed{apart, upright, QuarterTurn::half, 7}})
               << page({Placed{apart, sideways, QuarterTurn::left, 8}})
               << page({Placed{squareApart, squarePlace, QuarterTurn::right, 9}})
               << page({Placed{squareApart, squarePlace, QuarterTurn::none, 10}});
    SheetGenerator::Page withReceipt = page({Placed{square, onItsSide, QuarterTurn::right, 11}});
    withReceipt.receipts << narrowReceipt;
    plan.pages << withReceipt;
    const SheetGenerator::Sheet sheet = SheetGenerator::make(plan, QStringLiteral("wrong results"));
    ASSERT_EQ(sheet.labels.size(), 11);
    plan.rasterDPI = 240;
    const SheetGenerator::Sheet pictures = SheetGenerator::make(plan, QStringLiteral("wrong results as pictures"));
    if (qEnvironmentVariableIsSet("PRINTED_CHECK_PDF")) {
        QFile out(qEnvironmentVariable("PRINTED_CHECK_PDF"));
        if (out.open(QIODevice::WriteOnly))
            out.write(sheet.pdf);
    }
    const QRectF one = around(left), two = around(right), three = around(tall), four = around(bare),
                 strips = around(strip1).united(around(strip2));
    const auto grownRight = [](const QRectF& r, double by) { return r.adjusted(0, 0, by, 0); };
    // The frameless label cut just under its bars, through the white above
    // the tracking number's digits and its last line.
    const QRectF underBars = sheet.labels[3].barcode;
    const QRectF aboveDigits(four.left(), underBars.top(), four.width(), four.bottom() - underBars.top());
    const QRectF nine = around(onItsSide), overReceipt = nine.united(around(narrowReceipt));
    struct Case {
        QList<Crop> crops;
        QList<std::pair<int, Fault>> named; // label page, what
        const char* why;
        bool picture = false; // the sheet drawn as one grey picture a page
    };
    const Case cases[] = {
        {{{0, one}, {0, two}, {1, three}, {2, four}}, {}, "every label whole, alone, upright; the receipt left out"},
        {{{0, grownRight(one, 16)}, {0, two}}, {{0, Fault::cut}}, "grown over the neighbour's frame"},
        {{{1, three.united(around(receipt))}}, {{0, Fault::more}}, "grown over the receipt beside it"},
        {{{1, grownRight(three, 40)}}, {{0, Fault::cut}}, "grown partway into the receipt"},
        {{{1, three.adjusted(30, 0, 0, 0)}}, {{0, Fault::cut}}, "cut short at the left"},
        {{{1, three.adjusted(0, 0, -30, 0)}}, {{0, Fault::cut}}, "cut short at the right"},
        {{{1, three.adjusted(0, 0, 0, -30)}}, {{0, Fault::cut}}, "cut short at the top"},
        {{{1, three.adjusted(0, 30, 0, 0)}}, {{0, Fault::cut}}, "cut short at the bottom"},
        {{{2, four.adjusted(0, 0, 0, -19)}}, {{0, Fault::cut}}, "a frameless label cut through its first line"},
        {{{2, aboveDigits}}, {{0, Fault::cut}}, "a frameless label cut through the white under its bars"},
        {{{2, aboveDigits.adjusted(0, -3, 0, 0)}}, {{0, Fault::cut}},
         "a frameless label cut 3 pt under its bars, a crop's usual margin, leaving out their digits"},
        {{{1, three.adjusted(0, 0, -150, 0)}, {1, three.adjusted(150, 0, 0, 0)}},
         {{0, Fault::cut}, {1, Fault::cut}}, "split down the middle"},
        {{{1, three.adjusted(0, 0, 0, -120)}, {1, three.adjusted(0, 230, 0, 0)}}, {{1, Fault::twice}},
         "split in two pieces that both hold the barcode"},
        {{{2, bare.adjusted(0, 0, -210, 0)}, {2, bare.adjusted(80, 0, 0, 0)}}, {{1, Fault::twice}},
         "split between the barcode and the QR code that carries its number"},
        {{{3, strips}}, {{0, Fault::labels}}, "two strip labels of a sheet merged"},
        {{{1, three}, {3, strips}, {2, four}}, {{1, Fault::labels}}, "merged, among right ones"},
        {{{0, one.united(two)}}, {{0, Fault::labels}}, "merged and shrunk so far that neither barcode reads"},
        {{{0, one, QuarterTurn::right}}, {{0, Fault::turned}}, "turned a quarter"},
        {{{1, three, QuarterTurn::half}}, {{0, Fault::turned}}, "turned upside down"},
        {{{0, one}, {1, three}, {1, three}}, {{2, Fault::twice}}, "one label converted twice"},
        {{{4, around(sheet.labels[6].rect), sheet.labels[6].turn},
          {5, around(sheet.labels[7].rect), sheet.labels[7].turn},
          {6, around(sheet.labels[8].rect), sheet.labels[8].turn},
          {7, around(sheet.labels[9].rect), sheet.labels[9].turn}},
         {},
         "labels turned each way, whole"},
        {{{2, lastWordsLeftOut(sheet.labels[3])}}, {{0, Fault::cut}},
         "a frameless label cut through the white between its number and its last words"},
        {{{4, barcodeBlock(sheet.labels[6]), sheet.labels[6].turn}}, {{0, Fault::cut}},
         "cut down to the barcode and its number, the address beyond the crop's bottom"},
        {{{5, barcodeBlock(sheet.labels[7]), sheet.labels[7].turn}}, {{0, Fault::cut}},
         "cut down to the barcode and its number, the address beyond the crop's left"},
        {{{6, barcodeBlock(sheet.labels[8]), sheet.labels[8].turn}}, {{0, Fault::cut}},
         "cut down to the barcode and its number, the address beyond the crop's right"},
        {{{7, barcodeBlock(sheet.labels[9]), sheet.labels[9].turn}}, {{0, Fault::cut}},
         "cut down to the barcode and its number, the address beyond the crop's top"},
        {{{8, nine, QuarterTurn::right}}, {}, "a framed 4 × 4 label whole; the receipt beside it left out"},
        {{{8, nine, QuarterTurn::right}}, {}, "a framed 4 × 4 label whole, as a picture", true},
        {{{8, overReceipt, QuarterTurn::right}}, {{0, Fault::cut}},
         "grown over the receipt beside it, no larger than a label"},
        {{{8, overReceipt, QuarterTurn::right}}, {{0, Fault::cut}},
         "grown over the receipt beside it, no larger than a label, as a picture", true},
    };
    for (const Case& c : cases) {
        const auto checks = checked(c.picture ? pictures.pdf : sheet.pdf, c.crops);
        const QList<Finding> findings = judged(checks);
        QList<std::pair<int, Fault>> named;
        for (const Finding& f : findings)
            named << std::pair(f.label, f.fault);
        for (const auto& expected : c.named)
            EXPECT_TRUE(named.contains(expected)) << c.why << ": " << described(findings);
        if (c.named.isEmpty()) {
            EXPECT_TRUE(findings.isEmpty()) << c.why << ": " << described(findings);
        }
    }
}

// A crop that holds a label's barcode block alone (its bars, their number and
// the last words) and leaves its addresses out is named cut short, and so is
// one that leaves out the last words under the number, whichever way the
// label is turned, its size, frame, the white between its address and its
// barcode, on a drawn page or a picture; the whole label is not.
TEST(PrintedCheck, ABarcodeBlockWithoutItsAddressIsCutShort)
{
    using SheetGenerator::Design;
    using SheetGenerator::Size;
    const QuarterTurn turns[] = {QuarterTurn::none, QuarterTurn::right, QuarterTurn::half, QuarterTurn::left};
    const double gaps[] = {20, 45, 70, 95, 120};
    for (const int dpi : {0, 200}) {
        SheetGenerator::Plan plan;
        plan.rasterDPI = dpi;
        for (int i = 0; i < 8; ++i) {
            Design design;
            design.size = i % 2 ? Size::fourByFour : Size::fourBySix;
            design.frame = (i / 2) % 2 == 0;
            design.gap = gaps[(i + dpi / 100) % std::size(gaps)];
            const QuarterTurn turn = turns[(i + i / 4) % 4];
            QSizeF size = SheetGenerator::fullSize(design.size);
            if (turn == QuarterTurn::left || turn == QuarterTurn::right)
                size.transpose();
            SheetGenerator::Page page;
            page.labels << Placed{design, QRectF(QPointF(80, 200), size), turn, i + 1};
            plan.pages << page;
        }
        const SheetGenerator::Sheet sheet = SheetGenerator::make(plan, QStringLiteral("barcode blocks"));
        ASSERT_EQ(sheet.labels.size(), 8);
        for (const SheetGenerator::Label& label : sheet.labels) {
            const std::string which = "label " + std::to_string(label.page + 1) + (dpi ? " on a picture" : " drawn");
            const auto whole = judged(checked(sheet.pdf, {Crop{label.page, around(label.rect), label.turn}}));
            EXPECT_TRUE(whole.isEmpty()) << which << ", whole: " << described(whole);
            const auto block = judged(checked(sheet.pdf, {Crop{label.page, barcodeBlock(label), label.turn}}));
            EXPECT_TRUE(block.contains(Finding{0, Fault::cut, 0}))
                << which << ", its barcode block: " << described(block);
            const auto leftOut = judged(checked(sheet.pdf, {Crop{label.page, lastWordsLeftOut(label), label.turn}}));
            EXPECT_TRUE(leftOut.contains(Finding{0, Fault::cut, 0}))
                << which << ", its last words left out: " << described(leftOut);
        }
    }
}

// A crop grown over a receipt or a note beside a framed label, the two
// together no larger than a label and no ink crossing the crop's edge, is
// named; the label's own crop isn't. Receipts on each side of a 4 × 4 label,
// upright or on its side, near and far, drawn or as a picture, pages turned.
TEST(PrintedCheck, ACropGrownOverWhatStandsBesideAFramedLabelIsNamed)
{
    enum class Beside { left, right, above, below };
    const char* names[] = {"left of", "right of", "above", "below"};
    SheetGenerator::Design square;
    square.size = SheetGenerator::Size::fourByFour;
    int n = 0;
    for (const Beside side : {Beside::left, Beside::right, Beside::above, Beside::below}) {
        for (const double gap : {10.0, 29.0, 60.0}) {
            ++n;
            const QRectF label(162, 252, 288, 288);
            // Its lines 130 pt and more wide; above or below, a few lines.
            const QRectF receipt = side == Beside::left    ? QRectF(label.left() - gap - 130, 300, 130, 200)
                                   : side == Beside::right ? QRectF(label.right() + gap, 300, 130, 200)
                                   : side == Beside::above ? QRectF(label.left(), label.bottom() + gap, 200, 90)
                                                           : QRectF(label.left(), label.top() - gap - 90, 200, 90);
            const QuarterTurn turn = n % 2 ? QuarterTurn::right : QuarterTurn::none;
            SheetGenerator::Plan plan;
            plan.rotate = std::vector{0, 90, 180, 270}[n % 4];
            plan.rasterDPI = std::vector{0, 150, 240, 300}[(n / 2) % 4];
            SheetGenerator::Page page;
            page.labels << Placed{square, label, turn, n};
            page.receipts << receipt;
            plan.pages << page;
            const QString why = QStringLiteral("a receipt %1 pt %2 a framed 4 × 4 label, /Rotate %3, %4")
                                    .arg(gap)
                                    .arg(QString::fromLatin1(names[int(side)]))
                                    .arg(plan.rotate)
                                    .arg(plan.rasterDPI ? QStringLiteral("a picture at %1 dpi").arg(plan.rasterDPI)
                                                        : QStringLiteral("drawn"));
            const SheetGenerator::Sheet sheet = SheetGenerator::make(plan, why);
            const QRectF own = around(label), grown = own.united(around(receipt));
            const QList<Finding> right = judged(checked(sheet.pdf, {{0, own, turn}}));
            EXPECT_TRUE(right.isEmpty()) << why.toStdString() << ", the label alone: " << described(right);
            const QList<Finding> wrong = judged(checked(sheet.pdf, {{0, grown, turn}}));
            EXPECT_TRUE(std::any_of(wrong.begin(), wrong.end(),
                                    [](const Finding& f) { return f.fault == Fault::cut || f.fault == Fault::more; }))
                << why.toStdString() << ", grown over the receipt: " << described(wrong);
        }
    }
}

// The number a barcode carries, printed as text beside it, is the label's: a
// crop that stops with a usual margin under the bars leaves it out, whether
// the number is known from the label page's barcodes or only from the crop
// read on the source (its bars too small to read as they print). Nothing is
// said of a whole label, of a crop that doesn't reach near the number, of a
// number nobody read, nor on a page of pictures, which carries no text.
TEST(PrintedCheck, ANumberPrintedBesideItsBarsIsTheLabels)
{
    SheetGenerator::Design bare;
    bare.frame = false;
    bare.code2D = SheetGenerator::Code2D::qr;
    SheetGenerator::Plan plan;
    SheetGenerator::Page page;
    page.labels << Placed{bare, QRectF(60, 300, 288, 432), QuarterTurn::none, 1};
    plan.pages << page;
    const SheetGenerator::Sheet vector = SheetGenerator::make(plan, QStringLiteral("vector"));
    plan.rasterDPI = 300;
    const SheetGenerator::Sheet picture = SheetGenerator::make(plan, QStringLiteral("picture"));
    ASSERT_EQ(vector.labels.size(), 1);
    const SheetGenerator::Label& label = vector.labels.first();
    const QRectF whole = around(label.rect);
    const QRectF underBars(whole.left(), label.barcode.top() - 3, whole.width(),
                           whole.bottom() - label.barcode.top() + 3);
    const QRectF addressOnly = whole.adjusted(0, whole.height() / 2, 0, 0);
    const QSizeF size(288, 432);
    // The label page's barcodes as the check reads them.
    const auto readOn = [&](const ShippingSourcePage& source, const QRectF& crop) {
        const auto drawn = ShippingRenderer::labelImage(source, crop, QuarterTurn::none, size, 203, false);
        return drawn ? BarcodeReader::read(*drawn) : QList<FoundBarcode>();
    };
    struct Case {
        const SheetGenerator::Sheet* sheet;
        QRectF crop;
        bool fromLabelPage;         // the numbers read on the label page
        QSet<QString> source;       // the numbers read on the crop
        bool leftOut;
        const char* why;
    };
    const QSet<QString> tracking{label.tracking};
    const Case cases[] = {
        {&vector, whole, true, tracking, false, "the whole label"},
        {&vector, underBars, true, {}, true, "cut under the bars, the number read as it prints"},
        {&vector, underBars, false, tracking, true, "cut under the bars, the number read on the crop only"},
        {&vector, underBars, false, {}, false, "cut under the bars, no number read"},
        {&vector, addressOnly, false, tracking, false, "a crop that stops far from the number"},
        {&picture, underBars, true, tracking, false, "a page of pictures"},
    };
    for (const Case& c : cases) {
        const auto source = ShippingSource::open(c.sheet->pdf);
        ASSERT_TRUE(source) << c.why;
        const auto page = (*source)->page(1);
        ASSERT_TRUE(page) << c.why;
        const QList<FoundBarcode> barcodes = c.fromLabelPage ? readOn(*page, c.crop) : QList<FoundBarcode>();
        if (c.fromLabelPage && c.sheet == &vector) {
            ASSERT_FALSE(barcodes.isEmpty()) << c.why;
        }
        EXPECT_EQ(PrintedCheck::numberLeftOut(*page, c.crop, QuarterTurn::none, size, barcodes, c.source), c.leftOut)
            << c.why;
    }
}

TEST(PrintedCheck, RightResultsOfGeneratedSheetsRaiseNothing)
{
    // Each generated label cropped where it truly lies, a little paper
    // round it, and turned upright: whatever the layout, the paper, a
    // picture page, packing slips or invoice text beside, nothing is said.
    for (std::uint32_t seed = 2000; seed < 2024; ++seed) {
        const SheetGenerator::Sheet sheet = SheetGenerator::generated(seed);
        QList<Crop> crops;
        for (const SheetGenerator::Label& label : sheet.labels)
            crops << Crop{label.page, label.rect.adjusted(-2, -2, 2, 2), label.turn};
        const QStringList said = ShippingJob::checkWarnings(checked(sheet.pdf, crops));
        QStringList printed;
        for (const QString& line : said) {
            if (!line.contains(QStringLiteral("no barcode could be read")))
                printed << line;
        }
        EXPECT_TRUE(printed.isEmpty()) << "seed " << seed << ", " << sheet.why.toStdString() << ": "
                                       << printed.join(u'\n').toStdString();
    }
}

// The question about lost barcodes says what the pages as they print show of
// why (a box holding two labels shrinks both codes past reading), and names
// the printer's sharpness only for labels nothing else explains. What it
// said isn't asked again before printing; without it (the command line)
// everything is said once.
TEST(PrintedCheck, ALostBarcodeIsExplainedByWhatItsPageShows)
{
    const QString one = QStringLiteral("9400111111111111111111"), two = QStringLiteral("9400222222222222222222");
    const auto check = [](QSet<QString> before, QSet<QString> after, QSet<QString> source, bool crossed) {
        ConversionCheck made;
        made.before = std::move(before);
        made.after = std::move(after);
        PrintedCheck::Printed printed;
        printed.source = std::move(source);
        printed.crossed = crossed;
        printed.crop = QSizeF(288, 432);
        made.printed = printed;
        return std::optional(made);
    };
    const QString sharpness = QStringLiteral("at your printer’s sharpness");
    struct Case {
        const char* why;
        QList<std::optional<ConversionCheck>> checks;
        QStringList lostSays; // in the lost-barcode question
        bool namesSharpness;
        QStringList warned; // before printing, after that question
    };
    const Case cases[] = {
        {"a box holding two labels, neither barcode reading",
         {check({one, two}, {}, {one, two}, false)},
         {QStringLiteral("Label 1 holds 2 labels")},
         false,
         {}},
        {"a barcode lost with nothing else wrong", {check({one}, {}, {one}, false)}, {}, true, {}},
        {"one label cut short, another lost at the printer's sharpness",
         {check({one}, {}, {one}, true), check({two}, {}, {two}, false)},
         {QStringLiteral("Label 1 may be cut short"), QStringLiteral("Label 2: the barcode reads on the PDF")},
         true,
         {}},
        {"a label cut short whose barcode still reads, beside a lost one",
         {check({one}, {one}, {one}, true), check({two}, {}, {two}, false)},
         {},
         true,
         {QStringLiteral("Label 1 may be cut short")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const QString text = ShippingJob::lostText(203, c.checks);
        for (const QString& said : c.lostSays)
            EXPECT_TRUE(text.contains(said)) << text.toStdString();
        EXPECT_EQ(text.contains(sharpness), c.namesSharpness) << text.toStdString();
        if (c.lostSays.isEmpty()) {
            EXPECT_EQ(text, ShippingJob::lostText(203));
        }
        const QStringList after = ShippingJob::checkWarnings(c.checks, true);
        for (const QString& warned : c.warned)
            EXPECT_TRUE(after.join(u' ').contains(warned)) << after.join(u'\n').toStdString();
        for (const QString& line : after)
            EXPECT_FALSE(text.contains(line)) << "said twice: " << line.toStdString();
        if (c.warned.isEmpty()) {
            EXPECT_TRUE(after.isEmpty()) << after.join(u'\n').toStdString();
        }
        // Asked alone, every fault the pages show is said.
        const QString alone = ShippingJob::checkWarnings(c.checks).join(u' ');
        for (const QString& said : c.lostSays) {
            if (!said.startsWith(QStringLiteral("Label 2:"))) {
                EXPECT_TRUE(alone.contains(said)) << alone.toStdString();
            }
        }
    }
}

// Each label's own line says only that label's faults, and a number printed
// twice is said on both pages that print it.
TEST(PrintedCheck, EachLabelHearsItsOwnFaults)
{
    const QList<Finding> findings{{0, Fault::labels, 2}, {3, Fault::twice, 1}, {2, Fault::cut, 0},
                                  {2, Fault::more, 61}};
    struct Case {
        int label;
        QStringList says;
    } cases[] = {
        {0, {QStringLiteral("Its box holds 2 labels, which would print together.")}},
        {1, {QStringLiteral("It prints the same tracking number as label 4.")}},
        {2,
         {QStringLiteral("Its box may cut the label short."),
          QStringLiteral("Its box holds more than the label, which prints at 61% of its size.")}},
        {3, {QStringLiteral("It prints the same tracking number as label 2.")}},
        {4, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrintedCheck::labelNotes(findings, c.label), c.says) << "label " << c.label;
}

// Two labels of different carriers side by side, their tracking numbers of
// other kinds or lengths, are named when one box holds both: drawn or a
// picture, the second upright or turned either way, 8 to 20 pt apart, a cut
// line between them or none. One label's own several codes are one label's:
// a routing code beside its bars, a 2D code carrying its number, its number
// printed again beside it.
TEST(PrintedCheck, TwoLabelsOfDifferentCarriersInOneBoxAreNamed)
{
    using SheetGenerator::Design;
    using SheetGenerator::Size;
    const double gaps[] = {8, 11, 14, 17, 20};
    const int rasters[] = {0, 200, 300};
    const QuarterTurn turns[] = {QuarterTurn::none, QuarterTurn::right, QuarterTurn::left};
    for (int i = 0; i < 12; ++i) {
        Design a, b;
        a.size = i % 2 ? Size::strip : Size::threeByFive;
        a.frame = i % 4 >= 2;
        a.symbology = i % 3 ? Symbology::code128 : Symbology::code39;
        a.trackingLength = a.symbology == Symbology::code39 ? 11 : 22;
        const QuarterTurn turn = turns[(i / 3) % 3];
        b.size = turn == QuarterTurn::none && i % 2 == 0 ? Size::threeByFive : Size::fourByFour;
        b.frame = i % 4 != 1;
        b.trackingLength = i % 4 == 3 ? 18 : 12;
        const double gap = gaps[i % 5];
        const QSizeF sa = SheetGenerator::fullSize(a.size), sb = SheetGenerator::fullSize(b.size);
        const double left = (612 - sa.width() - gap - sb.width()) / 2, top = 762;
        const QRectF ra(left, top - sa.height(), sa.width(), sa.height()),
            rb(ra.right() + gap, top - sb.height(), sb.width(), sb.height());
        SheetGenerator::Page page;
        page.labels << Placed{a, ra, QuarterTurn::none, 1} << Placed{b, rb, turn, 2};
        if (i % 2)
            page.cuts << std::pair(QPointF(ra.right() + gap / 2, 12), QPointF(ra.right() + gap / 2, 780));
        SheetGenerator::Plan plan;
        plan.rasterDPI = rasters[i % 3];
        plan.cut = i % 4 == 1 ? SheetGenerator::Cut::dotted : SheetGenerator::Cut::dashed;
        plan.pages << page;
        const QString why = QStringLiteral("%1 pt apart, %2, second turned %3%4")
                                .arg(gap)
                                .arg(plan.rasterDPI ? QStringLiteral("a picture at %1 dpi").arg(plan.rasterDPI)
                                                    : QStringLiteral("drawn"))
                                .arg(QuarterTurns::title(turn))
                                .arg(page.cuts.isEmpty() ? QString() : QStringLiteral(", a cut line between"));
        const SheetGenerator::Sheet sheet = SheetGenerator::make(plan, why);
        ASSERT_EQ(sheet.labels.size(), 2) << why.toStdString();
        // The box runs from the first label's left to the second's right,
        // as high as the second: the first's lower half, white on a strip,
        // left out.
        const QRectF merged = around(rb).united(QRectF(ra.left() - 4, rb.top() - 4, 1, 1));
        const QList<Finding> findings = judged(checked(sheet.pdf, {{0, merged, turn}}));
        EXPECT_TRUE(findings.contains(Finding{0, Fault::labels, 2})) << why.toStdString() << ": " << described(findings);
        // Turning a page of two labels turned apart helps neither: that is
        // not said beside it.
        EXPECT_FALSE(findings.contains(Finding{0, Fault::turned, 0})) << why.toStdString() << ": "
                                                                      << described(findings);
    }
}

TEST(PrintedCheck, OneLabelsSeveralCodesAreOneLabels)
{
    using SheetGenerator::Design;
    using SheetGenerator::Size;
    Design bare;
    bare.size = Size::threeByFive;
    bare.frame = false;
    Design withQR = bare;
    withQR.code2D = SheetGenerator::Code2D::qr;
    withQR.code2DBeside = true;
    const QRectF label(60, 400, 216, 360);
    // Beside the label, 12 pt from its right edge, white between all the
    // way down.
    const QRectF beside(label.right() + 12, 560, 150, 80);
    struct Case {
        Design design;
        std::optional<QString> bars; // a code of its own beside the label
        bool copy;                   // the label's number printed again beside it
        bool named;
        const char* why;
    };
    const Case cases[] = {
        {bare, QStringLiteral("420970001234"), false, false, "a routing code with a ZIP+4 beside its bars"},
        {bare, QStringLiteral("42097000"), false, false, "a routing code with a ZIP beside its bars"},
        {bare, QStringLiteral("000000000022"), false, true, "another label's number beside it"},
        {withQR, std::nullopt, false, false, "a QR code carrying its number beside its bars"},
        {bare, std::nullopt, true, false, "its number printed again beside it"},
    };
    for (const Case& c : cases) {
        for (const int raster : {0, 240}) {
            SheetGenerator::Page page;
            page.labels << Placed{c.design, label, QuarterTurn::none, 1};
            if (c.bars)
                page.bars << SheetGenerator::Bars{beside, *c.bars};
            if (c.copy)
                page.copies << SheetGenerator::Copy{beside, 1, 1};
            SheetGenerator::Plan plan;
            plan.rasterDPI = raster;
            plan.pages << page;
            const std::string why = std::string(c.why) + (raster ? ", a picture" : ", drawn");
            const SheetGenerator::Sheet sheet = SheetGenerator::make(plan, QString::fromStdString(why));
            const QRectF crop = c.bars || c.copy ? around(label).united(around(beside)) : around(label);
            const QList<Finding> findings = judged(checked(sheet.pdf, {{0, crop}}));
            const bool named = std::any_of(findings.begin(), findings.end(),
                                           [](const Finding& f) { return f.fault == Fault::labels; });
            EXPECT_EQ(named, c.named) << why << ": " << described(findings);
        }
    }
}
