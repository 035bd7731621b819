// The detector's pure steps: which barcodes lie in a label, the label's turn
// from its main barcode, and reading order.
#include "Shipping/ShippingDetector.h"

#include <gtest/gtest.h>

using namespace VodudAde;
using namespace VodudAde::ShippingDetector;

namespace {

PageBarcode linear(QRectF rect, double degrees, QString payload = QStringLiteral("9400"))
{
    return PageBarcode{rect, FoundBarcode{payload, QStringLiteral("Code128"), {}, degrees, true}};
}

PageBarcode matrix(QRectF rect)
{
    return PageBarcode{rect, FoundBarcode{QStringLiteral("qr"), QStringLiteral("QRCode"), {}, 0, false}};
}

} // namespace

TEST(ShippingDetector, BarcodesInsideUseTheCentreWithHalfOpenEdges)
{
    const QList<PageBarcode> list{linear(QRectF(0, 0, 20, 20), 0, QStringLiteral("a")),  // centre (10, 10)
                                  linear(QRectF(90, 0, 20, 20), 0, QStringLiteral("b")), // centre (100, 10)
                                  linear(QRectF(30, 30, 20, 20), 0, QStringLiteral("c"))};
    EXPECT_EQ(barcodesInside(list, QRectF(10, 10, 90, 90)), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
}

TEST(ShippingDetector, TurnFromTheMainBarcodeOrTheShape)
{
    int rereads = 0;
    const Reread never = [&](const QRectF&) {
        ++rereads;
        return QList<FoundBarcode>{};
    };
    const QRectF label(0, 0, 400, 600);
    struct Case {
        QList<PageBarcode> barcodes;
        std::optional<QuarterTurn> fallback;
        QRectF label;
        QuarterTurn expected;
        const char* why;
    };
    const Case cases[] = {
        {{matrix(QRectF(10, 10, 50, 50))}, {}, QRectF(0, 0, 400, 300), QuarterTurn::right, "QR only, wide"},
        {{}, {}, QRectF(0, 0, 300, 290), QuarterTurn::none, "nearly square"},
        {{}, QuarterTurn::right, QRectF(0, 0, 301, 300), QuarterTurn::right, "fallback on a wider label"},
        {{}, QuarterTurn::right, QRectF(0, 0, 300, 301), QuarterTurn::none, "fallback only for wider labels"},
        {{linear(QRectF(10, 10, 200, 50), 0)}, {}, label, QuarterTurn::none, "lying, read at 0"},
        {{linear(QRectF(10, 10, 200, 50), 180)}, {}, label, QuarterTurn::half, "lying, read at 180"},
        {{linear(QRectF(10, 10, 50, 200), -90)}, {}, label, QuarterTurn::left, "standing, read at -90"},
        {{linear(QRectF(10, 10, 50, 200), 90)}, {}, label, QuarterTurn::right, "standing, read at 90"},
        {{linear(QRectF(10, 10, 60, 55), 90)}, {}, label, QuarterTurn::right, "too square to question"},
        {{linear(QRectF(10, 10, 200, 50), 45)}, {}, label, QuarterTurn::right, "45 rounds away"},
        {{linear(QRectF(10, 10, 200, 50), -45)}, {}, label, QuarterTurn::left, "-45 rounds away"},
        {{linear(QRectF(10, 10, 200, 50), 44.9)}, {}, label, QuarterTurn::none, "44.9"},
        {{linear(QRectF(10, 10, 100, 30), 180, QStringLiteral("x")), linear(QRectF(10, 300, 30, 100), 90)},
         {}, label, QuarterTurn::half, "equal longest sides: the first wins"},
        {{linear(QRectF(10, 10, 100, 30), 180), linear(QRectF(10, 300, 30, 140), 90)},
         {}, label, QuarterTurn::right, "the longest side wins"},
        {{linear(QRectF(500, 10, 200, 50), 180)}, {}, label, QuarterTurn::none, "outside the label"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(turn(c.barcodes, c.fallback, c.label, never), c.expected) << c.why;
    // The three diagonal readings contradict their lying barcode, and the QR
    // code read alone may stand beside a linear barcode that didn't read;
    // with nothing read again close up their own angles, or the shape, stand.
    EXPECT_EQ(rereads, 4);
}

TEST(ShippingDetector, ASquareCodeReadAloneHasItsLabelReadAgain)
{
    // A tall label whose only barcode read on the page is a square code: read
    // again, its longest linear barcode turns it, whatever the label's shape.
    const QRectF label(100, 100, 162, 504);
    const QList<PageBarcode> page{matrix(QRectF(200, 140, 40, 40))};
    const auto found = [](double degrees, QRectF box, bool linear = true) {
        return FoundBarcode{QStringLiteral("9400"), linear ? QStringLiteral("Code128") : QStringLiteral("QRCode"), box,
                            degrees, linear};
    };
    QRectF asked;
    const auto reread = [&asked](QList<FoundBarcode> answer) {
        return [&asked, answer](const QRectF& area) {
            asked = area;
            return answer;
        };
    };
    struct Case {
        QList<FoundBarcode> again;
        QuarterTurn expected;
        const char* why;
    };
    const Case cases[] = {
        {{found(180, QRectF(0.1, 0.1, 0.6, 0.15))}, QuarterTurn::half, "upside down"},
        {{found(-90, QRectF(0.1, 0.1, 0.6, 0.15))}, QuarterTurn::left, "lying on its side"},
        {{found(0, QRectF(0.1, 0.1, 0.6, 0.15), false), found(180, QRectF(0.1, 0.1, 0.6, 0.15))},
         QuarterTurn::half, "the square code read again is passed over"},
        {{found(90, QRectF(0.1, 0.5, 0.3, 0.05)), found(180, QRectF(0.1, 0.1, 0.6, 0.15))}, QuarterTurn::half,
         "the longest linear barcode wins"},
        {{}, QuarterTurn::none, "nothing linear: the shape"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(turn(page, {}, label, reread(c.again)), c.expected) << c.why;
        EXPECT_EQ(asked, label) << c.why;
    }
    // A linear barcode read on the page needs no second reading.
    asked = {};
    EXPECT_EQ(turn(page + QList{linear(QRectF(120, 140, 100, 40), 180)}, {}, label, reread({})), QuarterTurn::half);
    EXPECT_TRUE(asked.isNull());
}

TEST(ShippingDetector, AContradictingAngleIsReadAgainCloseUp)
{
    const PageBarcode main = linear(QRectF(100, 100, 200, 50), 90);
    QRectF asked;
    auto reread = [&](QList<FoundBarcode> answer) {
        return [&asked, answer](const QRectF& area) {
            asked = area;
            return answer;
        };
    };
    const QRectF label(0, 0, 612, 792);
    const FoundBarcode otherPayload{QStringLiteral("other"), QStringLiteral("Code128"), {}, 180, true};
    const FoundBarcode disagreeing{QStringLiteral("9400"), QStringLiteral("Code128"), {}, -90, true};
    const FoundBarcode agreeing{QStringLiteral("9400"), QStringLiteral("Code128"), {}, 180, true};

    EXPECT_EQ(turn({main}, {}, label, reread({otherPayload, disagreeing, agreeing})), QuarterTurn::half);
    // Grown by 0.15 of the longer side on every side.
    EXPECT_EQ(asked, QRectF(70, 70, 260, 110));
    // Nothing agreeing: the first reading's angle stands.
    EXPECT_EQ(turn({main}, {}, label, reread({otherPayload, disagreeing})), QuarterTurn::right);
}

TEST(ShippingDetector, ReadingOrderAndAreaOrder)
{
    auto found = [](double x, double top) { return Found{QRectF(x, top - 100, 100, 100), QuarterTurn::none, {}}; };
    auto xs = [](const QList<Found>& labels) {
        QList<double> result;
        for (const Found& f : labels)
            result << f.crop.x();
        return result;
    };
    // Tops within 24 pt are one row, read left to right; a lower row after.
    QList<Found> labels{found(300, 700), found(10, 690), found(10, 400)};
    orderLabels(labels);
    EXPECT_EQ(xs(labels), (QList<double>{10, 300, 10}));
    // Tops stepping down by 24 pt or less each: not a strict weak order, yet
    // the insertion sort gives a definite answer instead of undefined results.
    labels = {found(300, 700), found(10, 690), found(10, 400), found(200, 724)};
    orderLabels(labels);
    EXPECT_EQ(xs(labels), (QList<double>{200, 10, 300, 10}));

    QList<QRectF> areas{QRectF(0, 0, 10, 10), QRectF(0, 0, 20, 20), QRectF(5, 5, 10, 10)};
    orderByArea(areas);
    EXPECT_EQ(areas, (QList<QRectF>{QRectF(0, 0, 20, 20), QRectF(0, 0, 10, 10), QRectF(5, 5, 10, 10)}));
}

TEST(ShippingDetector, APageWhereOnlyALabelLikeAreaIsLeftIsNoSlip)
{
    // Page 1 a label that reads; page 2 what the walk is asked about.
    const QSizeF letter(612, 792);
    const QRectF labelArea(54, 414, 240, 360), slipArea(54, 60, 504, 300);
    const auto center = [](const QRectF& r) { return QRectF(r.center() - QPointF(40, 40), QSizeF(80, 80)); };
    PageResult first{letter, {Found{labelArea, QuarterTurn::none, {QStringLiteral("TEST1")}}}, {}, {}, {}};
    struct Case {
        PageResult second;
        QList<QRectF> items;    // crops converted from page 2
        std::optional<QRectF> slip; // page 1's label's slip, from page 2
        int named;              // areas of page 2 named as not converted
        const char* why;
    };
    const QRectF twoLabels(54, 60, 504, 700);
    const Case cases[] = {
        {{letter, {}, {slipArea}, {}, {}}, {}, slipArea, 0, "a packing slip"},
        {{letter, {}, {labelArea}, {}, {center(labelArea)}}, {}, std::nullopt, 1, "a label that doesn't read"},
        {{letter, {}, {labelArea, slipArea}, {}, {center(labelArea)}},
         {},
         std::nullopt,
         1,
         "a label that doesn't read above its own slip"},
        {{QSizeF(288, 432), {Found{QRectF(0, 0, 288, 432), QuarterTurn::none, {}}}, {}, {}, {QRectF(0, 0, 288, 432)}},
         {},
         std::nullopt,
         1,
         "a 4 × 6 page that looks like a label"},
        {{QSizeF(288, 432), {Found{QRectF(0, 0, 288, 432), QuarterTurn::none, {}}}, {}, {}, {}},
         {},
         QRectF(0, 0, 288, 432),
         0,
         "a 4 × 6 packing slip"},
        {{letter, {}, {twoLabels}, {}, {center(labelArea), center(slipArea)}},
         {},
         std::nullopt,
         2,
         "one block holding two areas that look like labels"},
    };
    for (const Case& c : cases) {
        const ShippingScan scan = assemble({first, c.second}, {}, ShippingPreset::automatic, {});
        QList<QRectF> items;
        for (const ShippingItem& item : scan.items.mid(1))
            items << item.crop;
        EXPECT_EQ(items, c.items) << c.why;
        ASSERT_FALSE(scan.items.isEmpty()) << c.why;
        EXPECT_EQ(scan.items[0].slip ? std::optional(scan.items[0].slip->crop) : std::nullopt, c.slip) << c.why;
        EXPECT_EQ(scan.unreadAreas.size(), c.named) << c.why;
    }
}
