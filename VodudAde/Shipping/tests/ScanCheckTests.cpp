// The converter's check of its own result, on pages drawn as blocks of ink
// at 72 dpi (a pixel a point) with barcodes placed by hand: what it names,
// whatever rule found the labels.
#include "Shipping/ScanCheck.h"
#include "Shipping/ShippingJob.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace VodudAde;
using ShippingDetector::Doubt;
using ShippingDetector::Found;
using ShippingDetector::PageBarcode;

namespace {

constexpr QSizeF page{612, 792};

// A map of a Letter page with blocks of ink, given in page points (y up).
InkMap mapOf(const QList<QRectF>& blocks)
{
    QImage grey(612, 792, QImage::Format_Grayscale8);
    grey.fill(255);
    QPainter painter(&grey);
    // Bars, a point wide and a point apart, as a barcode shows at 72 dpi.
    for (const QRectF& b : blocks) {
        for (double x = b.left(); x < b.right(); x += 2)
            painter.fillRect(QRectF(x, 792 - b.bottom(), 1, b.height()), Qt::black);
    }
    painter.end();
    return *InkMap::fromImage(grey, page);
}

PageBarcode code(const QRectF& rect, const QString& payload, double degrees = 0,
                 const QString& symbology = QStringLiteral("Code128"))
{
    FoundBarcode found;
    found.payload = payload;
    found.symbology = symbology;
    found.degrees = degrees;
    found.isLinear = true;
    return PageBarcode{rect, found};
}

} // namespace

TEST(ScanCheck, NamesWhatItCantStandBehind)
{
    // One label's blocks: an address above a barcode block, 60 pt of white
    // between; a second label's barcode block to the right.
    const QRectF address(100, 600, 250, 120), bars(100, 480, 250, 60), other(440, 480, 150, 60),
        alike(380, 480, 220, 60);
    const QRectF wholeLabel(97, 477, 256, 246), barsOnly(97, 477, 256, 66);
    struct Case {
        QList<QRectF> ink;
        QList<PageBarcode> barcodes;
        QRectF crop;
        QuarterTurn turn;
        int labels;
        Doubt doubt;
        const char* why;
    };
    const QString a = QStringLiteral("9400111899223344556677"), b = QStringLiteral("TS00000002");
    const Case cases[] = {
        {{address, bars}, {code(bars, a)}, wholeLabel, QuarterTurn::none, 1, Doubt::none, "a whole label, upright"},
        {{address, bars}, {code(bars, a, 180)}, wholeLabel, QuarterTurn::none, 1, Doubt::turned,
         "its barcode reads upside down, the label isn't turned"},
        {{address, bars}, {code(bars, a, 180)}, wholeLabel, QuarterTurn::half, 1, Doubt::none,
         "upside down and turned half"},
        {{address, bars}, {code(bars, a)}, barsOnly, QuarterTurn::none, 1, Doubt::cut,
         "the crop holds the barcode only, the address above left out"},
        {{address, bars}, {code(address, b), code(bars, a)}, barsOnly, QuarterTurn::none, 1, Doubt::none,
         "what lies above holds a barcode of its own: another label's"},
        {{address, bars}, {code(bars, a)}, QRectF(97, 477, 256, 150), QuarterTurn::none, 1, Doubt::cut,
         "the crop's edge runs through the address"},
        {{address, bars, other}, {code(bars, a), code(other, b, 0, QStringLiteral("Code39"))},
         QRectF(97, 477, 496, 246), QuarterTurn::none, 2, Doubt::none,
         "two labels' barcodes of other kinds, white right across between them, larger than a label"},
        {{address, bars, alike}, {code(bars, a), code(alike, a.left(21) + u'9')}, QRectF(97, 477, 506, 246),
         QuarterTurn::none, 2, Doubt::none, "two barcodes alike, as labels on a sheet are"},
        {{address, bars}, {code(bars, a), code(address, b, 0, QStringLiteral("Code39"))}, wholeLabel,
         QuarterTurn::none, 1, Doubt::none, "one label's second barcode, of another kind"},
    };
    for (const Case& c : cases) {
        const InkMap map = mapOf(c.ink);
        const InkMap::Grid mask(map.ink.size(), 0);
        ShippingDetector::PageResult result;
        result.size = page;
        QStringList payloads;
        for (const PageBarcode& found : c.barcodes)
            payloads << found.barcode.payload;
        result.labels << Found{c.crop, c.turn, payloads};
        ScanCheck::page(result, c.barcodes, map, mask, std::nullopt, 72);
        ASSERT_EQ(result.labels.size(), 1) << c.why;
        EXPECT_EQ(result.labels[0].labels, c.labels) << c.why;
        EXPECT_EQ(result.labels[0].doubt, c.doubt) << c.why;
    }
}

TEST(ScanCheck, ItemsInDoubtAreNamedInTheSystemsWords)
{
    // The page's doubts reach the items made from its labels, and an area
    // that looks like a label taken only as a packing slip is named.
    ShippingDetector::PageResult first, second;
    first.size = second.size = page;
    first.labels << Found{QRectF(10, 10, 200, 300), QuarterTurn::none, {QStringLiteral("A")}, 1, Doubt::cut}
                 << Found{QRectF(300, 10, 200, 300), QuarterTurn::none, {QStringLiteral("B")}, 1, Doubt::turned};
    second.labels << Found{QRectF(0, 0, 612, 792), QuarterTurn::none, {}};
    second.unread << QRectF(0, 0, 612, 792);
    ShippingDetector::ShippingScan scan;
    for (int i = 0; i < 2; ++i) {
        ShippingItem item;
        item.id = i;
        item.crop = item.detectedCrop = first.labels[i].crop;
        item.slip = i == 1 ? std::optional(ShippingSlip{1, QRectF(0, 0, 612, 792), QuarterTurn::none})
                           : std::nullopt;
        scan.items << item;
    }
    ScanCheck::scan(scan, {first, second});
    EXPECT_EQ(scan.unsureLabels, (QList<ShippingDetector::Unsure>{{0, Doubt::cut}, {1, Doubt::turned}}));
    EXPECT_EQ(scan.unreadAreas, (QList<ShippingDetector::PageArea>{{2, QRectF(0, 0, 612, 792)}}));
    EXPECT_EQ(ShippingJob::missedNote(scan).value_or(QString()).toStdString(),
              QStringLiteral("Page 2: an area that looks like a label wasn’t converted: no barcode on it reads. Try "
                             "another layout under “Where the label is”, or download the labels again.\n\n"
                             "Label 1 may be cut short: ink that goes with its barcode lies outside its box. Drag its "
                             "box around the whole label.\n\n"
                             "Label 2 may not stand upright: its barcode reads turned. Turn it with Turn Left or Turn "
                             "Right.")
                  .toStdString());
}
