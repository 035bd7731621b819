// Quarter turns, the label fit, presets, items' equality and the crop memory.
#include "Shipping/CropMemory.h"
#include "Shipping/LabelFit.h"
#include "Shipping/QuarterTurns.h"
#include "Shipping/ShippingDetector.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace VodudAde;

namespace {

// Adding quarters steps through these in the order none, right, half, left and then back to none.
constexpr auto none = QuarterTurn::none;
constexpr auto right = QuarterTurn::right;
constexpr auto half = QuarterTurn::half;
constexpr auto left = QuarterTurn::left;

// The tolerance is there because callers write their expected numbers to four decimals, such as
// 122.8235 for 122.82353.
void expectRect(const QRectF& actual, double x, double y, double w, double h)
{
    EXPECT_NEAR(actual.x(), x, 1e-3);
    EXPECT_NEAR(actual.y(), y, 1e-3);
    EXPECT_NEAR(actual.width(), w, 1e-3);
    EXPECT_NEAR(actual.height(), h, 1e-3);
}

} // namespace

TEST(QuarterTurns, AddingWrapsBothWaysAndUndoingRoundsHalvesAway)
{
    struct Case {
        QuarterTurn from;
        long long quarters;
        QuarterTurn expected;
    };
    // Sums wrap modulo four in both directions: half is two quarters, and 2 - 3 = -1 comes round
    // to left. LLONG_MIN is a multiple of four, so it leaves none as it is; it also rules out an
    // implementation that negates the count, which would overflow.
    for (const Case& c : {Case{right, 2, left}, Case{half, -3, left}, Case{left, -2, right}, Case{none, 4, none},
                          Case{none, -1, left}, Case{left, 1, none}, Case{none, LLONG_MIN, none}}) {
        EXPECT_EQ(QuarterTurns::adding(c.from, c.quarters), c.expected) << int(c.from) << " + " << c.quarters;
    }
    struct Angle {
        double degrees;
        QuarterTurn expected;
    };
    // The angle is rounded to the nearest quarter, with ties going away from zero. 405 / 90 = 4.5
    // becomes 5, which wraps to right; rounding ties to even would give 4 and so none. -405
    // becomes -5, which wraps to left.
    for (const Angle& a : {Angle{90, right}, Angle{180, half}, Angle{270, left}, Angle{-90, left}, Angle{45, right},
                           Angle{-45, left}, Angle{44.9, none}, Angle{405, right}, Angle{-405, left}}) {
        EXPECT_EQ(QuarterTurns::undoing(a.degrees), a.expected) << a.degrees;
    }
    // Unlike `adding`, `fromRaw` doesn't wrap: a number outside the range gives no turn. A stored
    // turn of 4 is likewise read as damage in the crop memory test below.
    EXPECT_FALSE(QuarterTurns::fromRaw(4));
    EXPECT_FALSE(QuarterTurns::fromRaw(-1));
    EXPECT_EQ(QuarterTurns::fromRaw(3), left);
}

TEST(QuarterTurns, VoteComparesTheAngleWithTheShape)
{
    // A vote is true when the angle runs along the rectangle's longer side and false when it runs
    // across it. A nearly square shape, 60 by 55, gives no vote. An empty optional doesn't equal
    // false, so these checks keep "no" and "can't tell" apart.
    EXPECT_EQ(QuarterTurns::vote(0, QRectF(0, 0, 200, 50)), true);
    EXPECT_EQ(QuarterTurns::vote(90, QRectF(0, 0, 200, 50)), false);
    EXPECT_EQ(QuarterTurns::vote(-90, QRectF(0, 0, 50, 200)), true);
    EXPECT_EQ(QuarterTurns::vote(0, QRectF(0, 0, 50, 200)), false);
    EXPECT_EQ(QuarterTurns::vote(90, QRectF(0, 0, 60, 55)), std::nullopt);
}

TEST(LabelFit, FitsCentredKeepingTheAspect)
{
    // Upright, the width decides: 288 / 612 = 0.470588, the height becomes 186.3529, and half of
    // the 245.647 left over is the y of 122.8235. Turned, the crop counts as 396 by 612 and the
    // height decides: 432 / 612 = 0.705882, which leaves 4.2353 on either side.
    const QRectF crop(0, 0, 612, 396);
    EXPECT_NEAR(LabelFit::scale(crop, none, {288, 432}), 0.470588, 1e-6);
    expectRect(LabelFit::placed(crop, none, {288, 432}), 0, 122.8235, 288, 186.3529);
    EXPECT_NEAR(LabelFit::scale(crop, right, {288, 432}), 0.705882, 1e-6);
    expectRect(LabelFit::placed(crop, right, {288, 432}), 4.2353, 0, 279.5294, 432);
    // A crop without width has no ratio to fit, so the scale falls back to 1 rather than dividing
    // by zero.
    EXPECT_EQ(LabelFit::scale(QRectF(10, 10, 0, 50), none, {288, 432}), 1);

    // The transform agrees with `placed` for every turn, and turns the way
    // the turn says: with `right`, what points up on the page points right.
    const QRectF source(100, 200, 400, 300);
    // `mapRect` returns the bounding box of the mapped corners, which is the same for left and
    // right. This loop therefore proves size and place only; the direction is checked separately
    // below.
    for (QuarterTurn turn : QuarterTurns::all) {
        const QTransform t = LabelFit::transform(source, turn, {288, 432});
        expectRect(t.mapRect(source), LabelFit::placed(source, turn, {288, 432}).x(),
                   LabelFit::placed(source, turn, {288, 432}).y(), LabelFit::placed(source, turn, {288, 432}).width(),
                   LabelFit::placed(source, turn, {288, 432}).height());
    }
    const QTransform turned = LabelFit::transform(source, right, {288, 432});
    // Subtracting two mapped points cancels the shift and leaves scale and turn. Ten points upward
    // become about 9.6 to the right, since the scale here is 288 / 300 = 0.96.
    const QPointF up = turned.map(QPointF(300, 360)) - turned.map(QPointF(300, 350));
    EXPECT_GT(up.x(), 0);
    EXPECT_NEAR(up.y(), 0, 1e-9);
}

TEST(ShippingPresets, RegionsOfALetterPage)
{
    const QSizeF letter(612, 792);
    struct Case {
        ShippingPreset preset;
        std::optional<QRectF> region;
    };
    // Page coordinates start at the bottom left, so the top half begins at y = 396. The sideways
    // preset has the same region as its upright twin, so a region alone doesn't tell the turn.
    // Automatic has no fixed region.
    for (const Case& c : {Case{ShippingPreset::topHalf, QRectF(0, 396, 612, 396)},
                          Case{ShippingPreset::topHalfSideways, QRectF(0, 396, 612, 396)},
                          Case{ShippingPreset::leftHalfSideways, QRectF(0, 0, 306, 792)},
                          Case{ShippingPreset::topLeftQuarter, QRectF(0, 396, 306, 396)},
                          Case{ShippingPreset::wholePage, QRectF(0, 0, 612, 792)},
                          Case{ShippingPreset::automatic, std::nullopt}}) {
        EXPECT_EQ(ShippingPresets::region(c.preset, letter), c.region) << rawValue(c.preset).toStdString();
    }
    EXPECT_FALSE(shippingPresetFromRaw(QStringLiteral("TopHalf")));
    EXPECT_EQ(shippingPresetFromRaw(QStringLiteral("topHalf")), ShippingPreset::topHalf);
}

TEST(ShippingItems, CompareExactlyAfterStandardisingAndHashAlike)
{
    ShippingItem a;
    a.crop = QRectF(10, 20, 288, 432);
    a.detectedCrop = a.crop;
    a.layoutKey = QStringLiteral("k");
    a.barcodes = {QStringLiteral("9400")};
    ShippingItem b = a;
    b.crop = QRectF(298, 452, -288, -432); // the same rectangle, drawn the other way
    EXPECT_EQ(a, b);
    // Equal items must hash alike or a hashed container would miss them, so the hash has to
    // standardise the rectangle just as the comparison does.
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_FALSE(b.isAdjusted());

    // QRectF's own comparison would call these equal.
    b.crop = QRectF(10, 20, 288, 432.0000000001);
    EXPECT_NE(a, b);
    EXPECT_TRUE(b.isAdjusted());

    ShippingItem c = a;
    c.remembered = true;
    EXPECT_NE(a, c);
    // Unequal items may share a hash in general; this checks that `remembered` takes part in it.
    EXPECT_NE(qHash(a), qHash(c));
}

TEST(CropMemory, LayoutKeysNameTheSiteLayout)
{
    // The rectangle is counted in steps of 36 pt, rounded with ties away from zero: 18.5 / 36 =
    // 0.51 gives 1, and 380 / 36 = 10.56 gives 11. In the second key 17.99 falls to 0 and -18 goes
    // to -1. The item's index counts from zero but is written from one, so 1 of 2 becomes 2/2.
    EXPECT_EQ(ShippingDetector::layoutKey({}, {612, 792}, ShippingPreset::automatic, 0, 1,
                                          QRectF(18.5, 400.2, 576, 380)),
              QStringLiteral("|612x792|automatic|1/1|1,11,16,11"));
    EXPECT_EQ(ShippingDetector::layoutKey(QStringLiteral("Site|PDF"), {611.5, 792.4}, ShippingPreset::topHalf, 1, 2,
                                          QRectF(17.99, -18, 54, 36)),
              QStringLiteral("Site|PDF|612x792|topHalf|2/2|0,-1,2,1"));
}

TEST(CropMemory, RemembersAHundredLayoutsAndForgetsTheOldest)
{
    CropMemory memory;
    for (int i = 0; i < 100; ++i)
        memory.remember(QStringLiteral("k%1").arg(i), QRectF(i, 0, 10, 10), QuarterTurn::none, 1000 + i);
    // Remembering a known key replaces its entry, so the count stays at 100, and its new date
    // moves it away from the oldest.
    memory.remember(QStringLiteral("k5"), QRectF(1, 2, 3, 4), QuarterTurn::left, 5000);
    EXPECT_EQ(memory.entries.size(), 100);
    EXPECT_EQ(memory[QStringLiteral("k5")]->turn, QuarterTurn::left);

    memory.remember(QStringLiteral("new"), QRectF(0, 0, 1, 1), QuarterTurn::right, 6000);
    EXPECT_EQ(memory.entries.size(), 100);
    EXPECT_FALSE(memory[QStringLiteral("k0")]); // the earliest date went
    EXPECT_TRUE(memory[QStringLiteral("new")]);

    // An entry older than all others goes at once.
    memory.remember(QStringLiteral("ancient"), QRectF(0, 0, 1, 1), QuarterTurn::right, 1);
    EXPECT_FALSE(memory[QStringLiteral("ancient")]);

    // The date 9999 is the newest of all, so the entry couldn't have been dropped for its age: the
    // memory is unchanged because the key was refused.
    const CropMemory before = memory;
    memory.remember(QString(), QRectF(0, 0, 1, 1), QuarterTurn::none, 9999);
    memory.forget(QStringLiteral("missing"));
    EXPECT_EQ(memory, before);
}

TEST(CropMemory, AMemoryTooLargeToReadIsNotWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("layouts.json"));
    CropMemory memory;
    memory.remember(QStringLiteral("small"), QRectF(0, 0, 10, 10), QuarterTurn::none, 1000);
    ASSERT_TRUE(memory.save(path));
    CropMemory huge = memory;
    // The key alone is 5,242,880 characters long. The refused save must leave the file written
    // before it untouched, which the load afterwards shows.
    huge.remember(QString(5 << 20, u'k'), QRectF(0, 0, 10, 10), QuarterTurn::none, 2000);
    EXPECT_FALSE(huge.save(path));
    EXPECT_EQ(CropMemory::load(path), memory);
}

TEST(CropMemory, SavesAndLoadsAndReadsDamageAsEmpty)
{
    QTemporaryDir dir;
    // The Support folder doesn't exist yet, so saving has to create it.
    const QString path = dir.filePath(QStringLiteral("Support/layouts.json"));
    CropMemory memory;
    memory.remember(QStringLiteral("|612x792|automatic|1/1|1,11,16,11"), QRectF(18.5, 400.25, 576, 380.125),
                    QuarterTurn::right, 789456123.456789);
    ASSERT_TRUE(memory.save(path));
    EXPECT_EQ(CropMemory::load(path), memory);

    // In order: a date that isn't a number, no entries object, a turn out of range, a sound entry
    // beside one without a crop, and text that isn't JSON. The fourth shows that one bad entry
    // makes the whole file unreadable instead of being skipped.
    const char* damaged[] = {
        "{\"entries\":{\"k\":{\"crop\":[[0,0],[1,1]],\"turn\":1,\"date\":\"today\"}}}",
        "{\"layouts\":{}}",
        "{\"entries\":{\"k\":{\"crop\":[[0,0],[1,1]],\"turn\":4,\"date\":1}}}",
        "{\"entries\":{\"a\":{\"crop\":[[0,0],[1,1]],\"turn\":1,\"date\":1},\"b\":{\"turn\":1,\"date\":1}}}",
        "not json",
    };
    for (const char* text : damaged) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        EXPECT_TRUE(CropMemory::load(path).entries.isEmpty()) << text;
        EXPECT_TRUE(CropMemory::read(path).unreadable()) << text;
    }
    EXPECT_TRUE(CropMemory::load(dir.filePath(QStringLiteral("none.json"))).entries.isEmpty());
    EXPECT_FALSE(CropMemory::read(dir.filePath(QStringLiteral("none.json"))).unreadable()) << "missing is not damage";
    // The file still holds the last damaged text, so this also checks that saving replaces an
    // unreadable file.
    ASSERT_TRUE(memory.save(path));
    EXPECT_FALSE(CropMemory::read(path).unreadable());

    // A folder that can't be made: a file stands where it should be.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(memory.save(dir.filePath(QStringLiteral("blocker/layouts.json"))));
}
