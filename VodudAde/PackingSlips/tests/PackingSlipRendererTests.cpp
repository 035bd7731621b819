/*
 * Checks the packing slip renderer from three sides: the numbers it computes for rows and pages,
 * the text and word positions read back from finished PDFs, and the pixels of previews and
 * rendered pages. Most tests build slips with a shared helper, set up a design for one paper and
 * compare against fixed values in points. The exact layout figures are written out here on
 * purpose, so a change of margins, fonts or row height shows up as failures in the row table first
 * and in the page splits after it.
 */
#include "PackingSlips/PackingSlipRenderer.h"

#include "Output/tests/OutputTestSupport.h"
#include "PackingSlips/tests/SlipTestSupport.h"
#include "TestSupport/UncoveredScripts.h"
#include "TestSupport/WorkClock.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace VodudAde;
using namespace VodudAde::SlipTest;
using Range = PackingSlipRenderer::ItemRange;

namespace {

PackingSlipDesign designOn(PackingSlipPaper paper, bool showAddress = true)
{
    PackingSlipDesign design;
    design.paper = paper;
    design.showAddress = showAddress;
    return design;
}

// A failure is reported with the renderer's reason but does not stop the test, because a function
// with a return value cannot use ASSERT; the caller gets empty data and fails on its own checks.
QByteArray pdfOf(const QList<PackingSlip>& slips, const PackingSlipDesign& design, const QImage& logo = QImage())
{
    const auto made = PackingSlipRenderer::pdf(slips, design, logo);
    EXPECT_TRUE(made.has_value()) << (made ? "" : made.error().toStdString());
    return made.value_or(QByteArray());
}

} // namespace

// Each row holds one paper. Item capacity depends on what the page's head takes up, so first pages
// vary with the address and the buyer while a continued page has one fixed value.
TEST(PackingSlipPages, RowsPerPageFollowTheReferenceTable)
{
    struct Row {
        PackingSlipPaper paper;
        int continued;
        int shown[7]; // address shown, 0 to 6 address lines
        int hiddenWithBuyer;
        int hiddenNoBuyer;
    };
    const Row table[] = {
        {PackingSlipPaper::fourBySix, 21, {16, 15, 14, 14, 13, 12, 12}, 16, 18},
        {PackingSlipPaper::letter, 32, {27, 26, 26, 25, 24, 23, 23}, 27, 29},
        {PackingSlipPaper::a4, 35, {30, 29, 28, 28, 27, 26, 26}, 30, 32},
    };
    for (const Row& row : table) {
        const QString paper = rawValue(row.paper);
        EXPECT_EQ(PackingSlipRenderer::rowsPerPage(slip(1), designOn(row.paper), false), row.continued) << paper.toStdString();
        // An extra address line does not always cost an item row: on fourBySix two and three lines
        // both leave 14, because the leftover space absorbs the difference.
        for (int lines = 0; lines <= 6; ++lines)
            EXPECT_EQ(PackingSlipRenderer::rowsPerPage(slip(1, lines), designOn(row.paper), true), row.shown[lines])
                << paper.toStdString() << " with " << lines << " address lines";
        // The slip still has three address lines, yet hiding them gives the same count as a shown
        // address with none (16 on fourBySix). Dropping the buyer as well frees two more rows.
        const PackingSlipDesign hidden = designOn(row.paper, false);
        EXPECT_EQ(PackingSlipRenderer::rowsPerPage(slip(1, 3), hidden, true), row.hiddenWithBuyer) << paper.toStdString();
        EXPECT_EQ(PackingSlipRenderer::rowsPerPage(slip(1, 3, "1001", ""), hidden, true), row.hiddenNoBuyer)
            << paper.toStdString();
    }
}

TEST(PackingSlipPages, ItemRangesAndThePageList)
{
    const PackingSlipDesign design = designOn(PackingSlipPaper::fourBySix);
    // With three address lines the first page takes 14 items and a continued one 21: 14 + 21 = 35,
    // which leaves 5 for the third page.
    EXPECT_EQ(PackingSlipRenderer::pages(slip(40, 3), design), (QList<Range>{{0, 14}, {14, 35}, {35, 40}}));
    // Exactly full must not open a second page; one item more, in the next line, must.
    EXPECT_EQ(PackingSlipRenderer::pages(slip(14, 3), design), (QList<Range>{{0, 14}}));
    EXPECT_EQ(PackingSlipRenderer::pages(slip(15, 3), design), (QList<Range>{{0, 14}, {14, 15}}));
    EXPECT_EQ(PackingSlipRenderer::pages(slip(0), design), (QList<Range>{{0, 0}}));

    const QList<PackingSlipRenderer::PageRef> list = PackingSlipRenderer::pageList({slip(20), slip(1)}, design);
    // Twenty items exceed even the 16 rows of a first page without address lines, so the first
    // slip has two pages; the page number starts again at 0 for the second slip.
    EXPECT_EQ(list, (QList<PackingSlipRenderer::PageRef>{{0, 0}, {0, 1}, {1, 0}}));
    EXPECT_TRUE(PackingSlipRenderer::pageList({}, design).isEmpty());
}

TEST(PackingSlipPdf, PagesBoxesCreatorAndTexts)
{
    // Forty items, one of them with quantity 3: 39 + 3 = 42, so the count expected below is of
    // pieces, not of rows.
    PackingSlip big = slip(40, 3);
    big.items[0].quantity = 3;
    PackingSlip small = slip(0, 3, "B7", "Sam Roe");
    small.items = {{"Cup", "", 2, ""}, {"Saucer", "", 3, ""}};
    PackingSlip single = slip(1, 0, "", "");

    for (PackingSlipPaper paper : allCases<PackingSlipPaper>()) {
        PackingSlipDesign design = designOn(paper);
        design.shopName = "Maple Shop";
        const QByteArray data = pdfOf({big, small, single}, design);
        const OutputTest::PdfFacts facts = OutputTest::inspect(data);
        EXPECT_TRUE(facts.checked) << facts.checkOutput.toStdString();
        EXPECT_EQ(facts.creator, "Tagsmith");
        const int bigPages = int(PackingSlipRenderer::pages(big, design).size());
        // The other two slips take one page each. This has to be an ASSERT, as the page-by-page
        // checks rely on the count.
        ASSERT_EQ(facts.pages, bigPages + 2);
        for (const QList<double>& box : facts.mediaBoxes)
            EXPECT_EQ(box, (QList<double>{0, 0, size(paper).width(), size(paper).height()}));
        // The texts are checked on one paper only, where the big slip is known to take three
        // pages, which makes 3 + 1 + 1 = 5 in all.
        if (paper != PackingSlipPaper::fourBySix)
            continue;
        const PdfText text = readPdf(data);
        ASSERT_TRUE(text.loaded);
        ASSERT_EQ(text.pages.size(), 5);
        for (int p = 0; p < 3; ++p) {
            EXPECT_TRUE(text.pages[p].contains(QStringLiteral("Page %1 of 3").arg(p + 1))) << p;
            EXPECT_EQ(text.pages[p].contains("42 items"), p == 2) << "the count only on the last page";
            EXPECT_EQ(text.pages[p].contains("Thank you for your order"), p == 2);
        }
        EXPECT_TRUE(text.pages[0].contains("PACKING SLIP"));
        EXPECT_TRUE(text.pages[0].contains("Maple Shop"));
        EXPECT_TRUE(text.pages[0].contains("Order 1001"));
        EXPECT_TRUE(text.pages[0].contains("Date: 2024-03-01"));
        EXPECT_TRUE(text.pages[0].contains("Ship to"));
        EXPECT_TRUE(text.pages[0].contains("Springfield, IL 62704"));
        EXPECT_TRUE(text.pages[1].contains("Order 1001, continued"));
        EXPECT_FALSE(text.pages[1].contains("PACKING SLIP"));
        // Item titles count from 1, so the index range 14 to 35 of the second page reads "Item 15"
        // to "Item 35".
        EXPECT_TRUE(text.pages[1].contains("Item 15") && text.pages[1].contains("Item 35"));
        EXPECT_FALSE(text.pages[1].contains("Item 36"));
        EXPECT_TRUE(text.pages[3].contains("5 items"));
        // Page numbers appear only on slips with more than one page.
        EXPECT_FALSE(text.pages[3].contains("Page "));
        EXPECT_TRUE(text.pages[4].contains("1 item"));
        EXPECT_FALSE(text.pages[4].contains("Ship to")) << "no buyer and no address";
        // The label stays even when there is no number; what follows it in the extracted text may
        // be a line break or a space.
        EXPECT_TRUE(text.pages[4].contains("Order\n") || text.pages[4].contains("Order ")) << text.pages[4].toStdString();
        EXPECT_FALSE(text.pages[4].contains("Order 1")) << "no order number";
    }
    // An expected value equals plain data only when it holds a value, so this also rules out an
    // error for an empty set.
    EXPECT_EQ(PackingSlipRenderer::pdf({}, designOn(PackingSlipPaper::a4), QImage()), QByteArray());
}

TEST(PackingSlipPdf, ContinuedTitleWithoutOrderNumberAndFourNoteLines)
{
    PackingSlipDesign design = designOn(PackingSlipPaper::fourBySix);
    design.thankYou = "First line\nSecond line\nThird line\nFourth line\nFifth line\nSixth line";
    // Thirty items take two pages, so the second one is both a continued and a last page and shows
    // the title, the count and the note together.
    const PdfText text = readPdf(pdfOf({slip(30, 0, "", "")}, design));
    ASSERT_EQ(text.pages.size(), 2);
    EXPECT_TRUE(text.pages[1].contains("Packing slip, continued"));
    for (const char* line : {"First line", "Second line", "Third line", "Fourth line"})
        EXPECT_TRUE(text.pages[1].contains(line)) << line;
    EXPECT_FALSE(text.pages[1].contains("Fifth line"));
    EXPECT_FALSE(text.pages[1].contains("Sixth line"));
    EXPECT_TRUE(text.pages[1].contains("30 items"));
}

TEST(PackingSlipPdf, SkuAndPriceColumnsFollowTheWholeSlip)
{
    // The SKU sits on page 1 and the price on page 2, so a renderer that decided its columns page
    // by page would give the two pages different headers.
    PackingSlip withSku = slip(20, 3);
    withSku.items[0].sku = "MUG-1"; // on the first page only
    withSku.items[19].price = "$12.50";
    struct Case {
        PackingSlip slip;
        bool prices;
        bool skuHeader;
        const char* why;
    };
    // In the second case the slip has a price but the design hides prices: the price column
    // follows the design, the SKU column the data.
    const Case cases[] = {
        {slip(20, 3), false, false, "no SKU anywhere: no SKU column, no Price column"},
        {withSku, false, true, "one SKU on page 1 shows the column on page 2 too"},
        {withSku, true, true, "prices shown"},
    };
    for (const Case& c : cases) {
        PackingSlipDesign design = designOn(PackingSlipPaper::fourBySix);
        design.showPrices = c.prices;
        const PdfText text = readPdf(pdfOf({c.slip}, design));
        ASSERT_EQ(text.pages.size(), 2) << c.why;
        for (int p = 0; p < 2; ++p) {
            EXPECT_EQ(findWord(text.words[p], "SKU") != nullptr, c.skuHeader) << c.why << " page " << p + 1;
            EXPECT_EQ(findWord(text.words[p], "Price") != nullptr, c.prices) << c.why << " page " << p + 1;
            EXPECT_NE(findWord(text.words[p], "Qty"), nullptr);
        }
        if (c.prices) {
            // Prices end at the right edge R = W - m.
            const Word* price = findWord(text.words[1], "$12.50");
            ASSERT_NE(price, nullptr);
            // The 4-inch page is 288 points wide with a margin of 14, so a right-aligned price
            // ends at 274.
            EXPECT_NEAR(price->box.right(), 288 - 14, 1.0);
        }
    }
}

TEST(PackingSlipDrawing, LongTextsAreCutBeforeTheirNeighbours)
{
    PackingSlipDesign design = designOn(PackingSlipPaper::fourBySix);
    design.shopName = QString("Very Long Shop Name ").repeated(8);
    PackingSlip s = slip(1, 3);
    s.items[0].title = QString("x").repeated(100000);
    s.buyer = QString("Buyer ").repeated(50000);
    // Started after the huge strings are built, so that only drawing and reading back the PDF
    // count towards the limit.
    const TestSupport::WorkClock timer;
    const PdfText text = readPdf(pdfOf({s}, design));
    EXPECT_LT(timer.elapsed(), 3000) << "very long cells are measured only as far as they show";
    ASSERT_EQ(text.pages.size(), 1);
    const Word* packing = findWord(text.words[0], "PACKING");
    ASSERT_NE(packing, nullptr);
    const Word* shop = findWord(text.words[0], "Very");
    ASSERT_NE(shop, nullptr);
    // Takes the furthest right edge of the words whose centres lie within 2 points of the shop
    // name's line. The heading's centre must be further off than that, or its words would be
    // counted as part of the name.
    double shopRight = 0;
    for (const Word& w : text.words[0])
        if (std::abs(w.box.center().y() - shop->box.center().y()) < 2)
            shopRight = std::max(shopRight, w.box.right());
    // Guards the next check, which a name cut down to almost nothing would also pass.
    EXPECT_GT(shopRight, 100);
    EXPECT_LT(shopRight, packing->box.left()) << "the shop name stops before PACKING SLIP";
    EXPECT_TRUE(text.pages[0].contains(QStringLiteral("xxxxx..."))) << text.pages[0].toStdString();
    EXPECT_LT(text.pages[0].size(), 2000) << "cut lines only";
}

TEST(PackingSlipDrawing, PageOutOfRangeDrawsNothing)
{
    const PackingSlipDesign design = designOn(PackingSlipPaper::fourBySix);
    QImage image(288, 432, QImage::Format_RGB32);
    image.fill(Qt::red);
    // QImage copies share their pixels until one is written to, so this keeps the red state
    // whatever the painter does to image.
    const QImage before = image;
    QPainter painter(&image);
    {
        // The inner scope ends the canvas before the painter it draws through is ended.
        Canvas canvas(painter, QSizeF(288, 432), 1.0);
        // Twenty items give pages 0 and 1, so 2 is the first index past the end. On the red ground
        // even a white page background would show.
        PackingSlipRenderer::draw(slip(20), 2, design, QImage(), canvas);
        PackingSlipRenderer::draw(slip(20), -1, design, QImage(), canvas);
    }
    painter.end();
    EXPECT_EQ(image, before);
}

TEST(PackingSlipDrawing, PreviewIsTwiceThePageCutToWholePixels)
{
    // In the order of allCases. A4 is about 841.89 points high, which doubles to 1683.78 and must
    // be cut to 1683, not rounded to 1684.
    const QSize expected[] = {{576, 864}, {1224, 1584}, {1190, 1683}};
    int i = 0;
    for (PackingSlipPaper paper : allCases<PackingSlipPaper>()) {
        const auto image = PackingSlipRenderer::preview(slip(3), designOn(paper), QImage());
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->size(), expected[i++]);
        // The corners at the bottom left and top right are where an unfilled strip would show if
        // the page were scaled a little too small.
        EXPECT_GE(qAlpha(image->pixel(0, image->height() - 1)), 250) << "the page fills the bitmap";
        EXPECT_GE(qRed(image->pixel(image->width() - 1, 0)), 250);
    }
}

TEST(PackingSlipDrawing, LogoKeepsItsShapeInItsBox)
{
    struct Case {
        QSize logo;
        QRectF box; // expected logo bounds in page points, y up
        const char* why;
    };
    const double c = 8.5, m = 14, T = 432 - 14, band = 3.6 * c;
    // The logo's height once its width is held at 0.4 of the page: 115.2 points wide, and at 1200
    // to 10 that is 0.96 points high.
    const double wideHeight = 0.4 * 288 * 10 / 1200;
    // The band is 3.6 × 8.5 = 30.6 points high, so the 2 to 1 logo becomes 61.2 × 30.6. At that
    // height the second logo would be 3672 points wide, so its width decides instead.
    const Case cases[] = {
        {{200, 100}, QRectF(m, T - band, band * 2, band), "fills the band's height"},
        {{1200, 10}, QRectF(m, T - band / 2 - wideHeight / 2, 0.4 * 288, wideHeight), "limited to 0.4 W, centred"},
    };
    for (const Case& c : cases) {
        QImage logo(c.logo, QImage::Format_RGB32);
        logo.fill(Qt::red);
        PackingSlipDesign design = designOn(PackingSlipPaper::fourBySix);
        design.shopName = "Shop";
        const auto image = PackingSlipRenderer::preview(slip(1), design, logo);
        ASSERT_TRUE(image.has_value());
        // Starts inside out, so the first red pixel sets all four bounds; x1 still at -1
        // afterwards means that no logo was drawn.
        int x0 = image->width(), x1 = -1, y0 = image->height(), y1 = -1;
        for (int y = 0; y < image->height(); ++y)
            for (int x = 0; x < image->width(); ++x) {
                const QRgb p = image->pixel(x, y);
                if (qRed(p) > 200 && qGreen(p) < 100) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
            }
        ASSERT_GE(x1, 0) << c.why;
        // Back from pixels to points: two pixels per point, with y turned round because image rows
        // count down from the top. The + 1 reaches the far edge of the last red pixel.
        const double left = x0 / 2.0, right = (x1 + 1) / 2.0, top = 432 - y0 / 2.0, bottom = 432 - (y1 + 1) / 2.0;
        EXPECT_NEAR(left, c.box.left(), 1) << c.why;
        EXPECT_NEAR(right, c.box.right(), 1) << c.why;
        EXPECT_NEAR(top, c.box.y() + c.box.height(), 1) << c.why;
        EXPECT_NEAR(bottom, c.box.y(), 1) << c.why;

        // The shop name starts c after the logo box.
        const PdfText text = readPdf(pdfOf({slip(1)}, design, logo));
        const Word* shop = findWord(text.words[0], "Shop");
        ASSERT_NE(shop, nullptr);
        // The gap is written as 8.5 because the loop's c hides the outer one of the same name.
        EXPECT_NEAR(shop->box.left(), m + c.box.width() + 8.5, 1.5) << c.why;
    }
}

// A buyer, an item and a shop name in a script no installed font has draw
// as missing-glyph boxes; the rest of the slip reads as usual.
TEST(PackingSlipPdf, TextsInScriptsWithoutAFontDrawAsBoxes)
{
    for (const TestSupport::UncoveredScript& c : TestSupport::uncoveredScripts()) {
        // The test means nothing on a machine that has a font for the script, so it stops here
        // instead of passing by accident.
        ASSERT_FALSE(TestSupport::hasFontFor(c)) << "a font covers " << c.script;
        PackingSlip s = slip(2, 3, "1001", c.name);
        s.items[0].title = c.name;
        PackingSlipDesign design = designOn(PackingSlipPaper::fourBySix);
        design.shopName = c.name;
        const QByteArray data = pdfOf({s}, design);
        const OutputTest::PdfFacts facts = OutputTest::inspect(data);
        EXPECT_TRUE(facts.checked) << facts.checkOutput.toStdString();
        const PdfText text = readPdf(data);
        ASSERT_EQ(text.pages.size(), 1) << c.script;
        for (const char* words : {"PACKING SLIP", "Order 1001", "Springfield, IL 62704", "Item 2", "2 items"})
            EXPECT_TRUE(text.pages[0].contains(words)) << c.script << ": " << words;
        // The buyer's line, just under "Ship to", has ink.
        const Word* shipTo = findWord(text.words[0], "Ship");
        const Word* street = findWord(text.words[0], "Main");
        ASSERT_TRUE(shipTo && street);
        // At 72 dots per inch one pixel is one point, so the word boxes can be used directly as
        // pixel rows.
        const QImage page = OutputTest::renderPage(data, 1, 72);
        bool ink = false;
        // Looks only between the bottom of "Ship to" and the top of the street line, where nothing
        // but the buyer's name can leave dark pixels.
        for (int y = int(shipTo->box.bottom()) + 1; y < int(street->box.top()); ++y)
            for (int x = 0; x < page.width(); ++x)
                ink = ink || qGray(page.pixel(x, y)) < 128;
        EXPECT_TRUE(ink) << c.script;
    }
}
