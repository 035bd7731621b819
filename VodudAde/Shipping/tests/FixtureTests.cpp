// The label finder on the layouts postage sites download in, checked against
// what was drawn; renderings compared with poppler's own command-line tool.
#include "Output/PdfPages.h"
#include "Render/Canvas.h"
#include "Shipping/ConversionCheck.h"
#include "Shipping/InkMap.h"
#include "Shipping/ShippingDetector.h"
#include "TestSupport/Shipping/LabelPdfs.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace VodudAde;
using LabelPdfs::Case;

namespace {

bool near(const QRectF& a, const QRectF& b, double within = 5)
{
    return std::abs(a.left() - b.left()) <= within && std::abs(a.top() - b.top()) <= within &&
           std::abs(a.right() - b.right()) <= within && std::abs(a.bottom() - b.bottom()) <= within;
}

std::string text(const QRectF& r)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

struct Expected {
    QRectF crop;
    QuarterTurn turn;
    QStringList barcodes;
    std::optional<QRectF> slip = std::nullopt;
    int slipPage = 0;
};

const QString one = QStringLiteral("TEST0000000001");
const QString two = QStringLiteral("TEST0000000002");

} // namespace

TEST(LabelFinder, LayoutsAsSitesDownloadThem)
{
    const double a4Half = LabelPdfs::a4.height() / 2;
    struct Row {
        Case which;
        const char* name;
        QList<Expected> items;
        // A4's edges don't fall on the 50-dpi ink map's pixel grid, and the
        // map's one unit (width / pixels) is a little off vertically: near
        // the bottom that adds up to two pixels to the 3 pt of growing.
        double within = 5;
    };
    const Row rows[] = {
        {Case::letterTopHalf, "letter top half", {{QRectF(54, 414, 240, 360), QuarterTurn::none, {one}, QRectF(54, 60, 504, 300)}}},
        {Case::a4TopHalf, "A4 top half", {{QRectF(54, a4Half + 18, 240, 360), QuarterTurn::none, {one}, QRectF(54, 60, 487.3, 300)}}, 7},
        {Case::sideways, "sideways", {{QRectF(90, 414, 432, 288), QuarterTurn::right, {one}, QRectF(54, 80, 504, 260)}}},
        {Case::leftHalfSideways, "left half sideways", {{QRectF(20, 400, 276, 184), QuarterTurn::right, {one}}}},
        {Case::topLeftQuarter, "top-left quarter", {{QRectF(40, 420, 230, 345), QuarterTurn::none, {one}}}},
        {Case::fourBySix, "4 × 6", {{QRectF(0, 0, 288, 432), QuarterTurn::none, {one}}}},
        {Case::sideBySide, "side by side",
         {{QRectF(36, 414, 234, 351), QuarterTurn::none, {one}}, {QRectF(342, 404, 234, 351), QuarterTurn::none, {two}}}},
        // A slip that repeats the tracking barcode is a block of ink with a
        // barcode: it is found as a second label carrying the same number.
        // The slip's copy of the tracking barcode makes it no second label
        // (the number would print twice): it is the label's packing slip,
        // all its frameless blocks together.
        {Case::slipRepeatsBarcode, "slip repeating the barcode",
         {{QRectF(54, 414, 240, 360), QuarterTurn::none, {one}, QRectF(66, 83, 385, 267)}}},
        {Case::slipOnlyPage, "slip on a page of its own",
         {{QRectF(54, 414, 240, 360), QuarterTurn::none, {one}, QRectF(54, 400, 504, 300), 1}}},
        {Case::qrOnly, "QR code only",
         {{QRectF(100, 450, 400, 300), QuarterTurn::right, {QStringLiteral("https://example.com/track/TEST0000000001")}}}},
        {Case::rotated90, "turned by its page",
         {{QRectF(414, 612 - 294, 360, 240), QuarterTurn::left, {one}, QRectF(60, 54, 300, 504)}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto scan = ShippingDetector::scan(LabelPdfs::make(row.which), ShippingPreset::automatic, {});
        ASSERT_TRUE(scan);
        ASSERT_EQ(scan->items.size(), row.items.size());
        for (int i = 0; i < row.items.size(); ++i) {
            const ShippingItem& item = scan->items[i];
            const Expected& expected = row.items[i];
            EXPECT_TRUE(near(item.crop, expected.crop, row.within)) << i << ": " << text(item.crop) << " vs " << text(expected.crop);
            EXPECT_EQ(item.turn, expected.turn) << i;
            EXPECT_EQ(item.barcodes, expected.barcodes) << i;
            ASSERT_EQ(item.slip.has_value(), expected.slip.has_value()) << i;
            if (expected.slip) {
                EXPECT_TRUE(near(item.slip->crop, *expected.slip, row.within))
                    << text(item.slip->crop) << " vs " << text(*expected.slip);
                EXPECT_EQ(item.slip->page, expected.slipPage);
            }
        }
    }
}

TEST(LabelFinder, AtMostTwoHundredPagesAreScanned)
{
    // Small pages with a spot of ink keep this quick; the count is what matters.
    const QByteArray many = PdfPages::make(QSizeF(36, 36), 250, [](std::int64_t, Canvas& canvas) {
                                canvas.setFill(Qt::black);
                                canvas.fillRect(QRectF(8, 8, 20, 20));
                            }).value();
    const auto scan = ShippingDetector::scan(many, ShippingPreset::wholePage, {});
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->pageCount, 200);
    EXPECT_EQ(scan->items.size(), 200);
    EXPECT_EQ(scan->pageSizes.size(), 200);
    EXPECT_EQ(scan->pagesLeft, 50);
}

TEST(LabelFinder, ThinModulesAreLostAtLabelPrinterSharpness)
{
    const auto source = ShippingSource::open(LabelPdfs::make(Case::thinModules));
    ASSERT_TRUE(source);
    const auto page = (*source)->page(1);
    const QRectF crop(0, 0, 288, 432);
    const ConversionCheck at203 = ConversionCheck::run(*page, crop, QuarterTurn::none, {288, 432}, 203);
    const ConversionCheck at600 = ConversionCheck::run(*page, crop, QuarterTurn::none, {288, 432}, 600);
    EXPECT_EQ(at203.before, QSet<QString>{QStringLiteral("9400111899223344556677")});
    EXPECT_FALSE(at203.isOK()) << at203.summary().toStdString();
    EXPECT_TRUE(at600.isOK()) << at600.summary().toStdString();
    // A stored resolution past 32 bits is checked as it prints (no picture
    // is made that fine), not wrapped around to 600 dpi.
    const ConversionCheck far =
        ConversionCheck::run(*page, crop, QuarterTurn::none, {288, 432}, (std::int64_t(1) << 32) + 600);
    EXPECT_EQ(far.before, at203.before);
    EXPECT_TRUE(far.after.isEmpty()) << far.summary().toStdString();
}

TEST(LabelFinder, RenderingsAgreeWithPoppler)
{
    QTemporaryDir dir;
    const QString pdfPath = dir.filePath(QStringLiteral("label.pdf"));
    const QByteArray data = LabelPdfs::make(Case::rotated90);
    {
        QFile file(pdfPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    const auto source = ShippingSource::open(data);
    ASSERT_TRUE(source);
    const auto page = (*source)->page(1);
    ASSERT_TRUE(page);
    for (int dpi : {150, 50}) {
        SCOPED_TRACE(dpi);
        const QString prefix = dir.filePath(QStringLiteral("page%1").arg(dpi));
        QProcess pdftoppm;
        pdftoppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-gray"), QStringLiteral("-r"), QString::number(dpi),
                                                   QStringLiteral("-singlefile"), pdfPath, prefix});
        if (!pdftoppm.waitForFinished(60000) || pdftoppm.exitCode() != 0)
            GTEST_SKIP() << "pdftoppm is not available";
        const QImage theirs(prefix + QStringLiteral(".pgm"));
        const auto ours = ShippingRenderer::pageImage(*page, dpi);
        ASSERT_TRUE(ours && !theirs.isNull());
        ASSERT_EQ(ours->size(), theirs.size());
        const auto mapOurs = InkMap::fromImage(*ours, ShippingRenderer::size(*page));
        const auto mapTheirs = InkMap::fromImage(theirs, ShippingRenderer::size(*page));
        ASSERT_TRUE(mapOurs && mapTheirs);
        // Edges may be shaded a little differently (a turned page's raster
        // is turned on the way), so ink counts as agreeing where the other
        // map has ink within one pixel.
        auto inkNear = [](const InkMap& map, int x, int y) {
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < map.width && ny < map.height &&
                        map.ink[std::size_t(ny) * map.width + nx])
                        return true;
                }
            }
            return false;
        };
        long inked = 0, apart = 0;
        for (int y = 0; y < mapOurs->height; ++y) {
            for (int x = 0; x < mapOurs->width; ++x) {
                const std::size_t i = std::size_t(y) * mapOurs->width + x;
                inked += mapTheirs->ink[i];
                if ((mapOurs->ink[i] && !inkNear(*mapTheirs, x, y)) || (mapTheirs->ink[i] && !inkNear(*mapOurs, x, y)))
                    ++apart;
            }
        }
        ASSERT_GT(inked, 1000);
        EXPECT_LT(double(apart) / inked, 0.01) << apart << " of " << inked;
    }
}
