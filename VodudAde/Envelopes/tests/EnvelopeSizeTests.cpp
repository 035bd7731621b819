// Envelope sizes, feeds, nudges, the printer table and the feed geometry.
#include "Envelopes/EnvelopePrinters.h"
#include "Envelopes/EnvelopeSize.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace VodudAde;

// The rows are compared by index, so the order of EnvelopeSize::all() is fixed here along with
// each id, size and title. Widths and heights are in points while titles speak in inches or
// millimeters: 9.5 in × 72 gives 684, and 220 mm / 25.4 × 72 gives 623.622.
TEST(EnvelopeSize, BuiltIns)
{
    const struct {
        const char* id;
        double width, height;
        const char* title;
    } rows[] = {
        {"10", 684, 297, "#10 (9.5 × 4.125 in)"},      {"A2", 414, 315, "A2 (5.75 × 4.375 in)"},
        {"A6", 468, 342, "A6 (6.5 × 4.75 in)"},        {"A7", 522, 378, "A7 (7.25 × 5.25 in)"},
        {"5x7", 504, 360, "5 × 7 (7 × 5 in)"},         {"6x9", 648, 432, "6 × 9 (9 × 6 in)"},
        {"Monarch", 540, 279, "Monarch (7.5 × 3.875 in)"}, {"DL", 623.622, 311.811, "DL (220 × 110 mm)"},
        {"C5", 649.134, 459.213, "C5 (229 × 162 mm)"}, {"C6", 459.213, 323.150, "C6 (162 × 114 mm)"},
    };
    const auto& all = EnvelopeSize::all();
    // This has to stop the test, since the loop below indexes rows by the positions in all; a
    // longer list would read past the end of the array.
    ASSERT_EQ(all.size(), std::size(rows));
    for (qsizetype i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].id, rows[i].id);
        // The tolerance is there for the metric sizes, whose point values are written in the table
        // to three decimals.
        EXPECT_NEAR(all[i].width(), rows[i].width, 0.001) << rows[i].id;
        EXPECT_NEAR(all[i].height(), rows[i].height, 0.001) << rows[i].id;
        EXPECT_EQ(all[i].title(), QString::fromUtf8(rows[i].title));
    }
    EXPECT_EQ(EnvelopeSize::named("DL", {}).size, LabelSize::millimeters(220, 110));
}

// A custom size is laid on its longer side first and limited afterwards, to 216–1080 points wide
// and 216–864 high. So 300 × 500 becomes 500 × 300, and 1100 × 1000 becomes 1080 × 864. NaN counts
// as the smallest side, which is why NaN × 400 ends as 400 × 216, while infinity ends at the upper
// limit.
TEST(EnvelopeSize, CustomAndNamed)
{
    const struct {
        double w, h, width, height;
    } cases[] = {
        {300, 500, 500, 300}, {2000, 100, 1080, 216}, {900, 900, 900, 864}, {1100, 1000, 1080, 864},
        {0, -5, 216, 216},    {NAN, 400, 400, 216},   {INFINITY, 300, 1080, 300},
    };
    for (const auto& c : cases) {
        // The unit does not scale the numbers: they are points even when tagged as millimeters,
        // and the tag is carried through unchanged for display.
        const EnvelopeSize size = EnvelopeSize::custom({c.w, c.h, LengthUnit::millimeters});
        EXPECT_EQ(size.width(), c.width) << c.w << " " << c.h;
        EXPECT_EQ(size.height(), c.height) << c.w << " " << c.h;
        EXPECT_EQ(size.size.unit, LengthUnit::millimeters);
        EXPECT_EQ(size.id, "custom");
    }
    // Here the unit shows its effect, in the title: 504 / 72 = 7 and 360 / 72 = 5.
    EXPECT_EQ(EnvelopeSize::custom({504, 360, LengthUnit::inches}).title(), QString::fromUtf8("Custom (7 × 5 in)"));
    const LabelSize mine{600, 400, LengthUnit::inches};
    // Ids match by exact case. "A7" ignores the size passed along, while "a7" matches no built-in
    // and falls back to a custom size made from mine, as does the id "custom" itself.
    EXPECT_EQ(EnvelopeSize::named("A7", mine).width(), 522);
    EXPECT_EQ(EnvelopeSize::named("a7", mine).width(), 600);
    EXPECT_EQ(EnvelopeSize::named("", mine).id, "custom");
    EXPECT_EQ(EnvelopeSize::named("custom", mine).width(), 600);

    // A size must come back from JSON equal to what was written. An id without its dimensions is
    // refused, even when it names a built-in.
    const EnvelopeSize a7 = EnvelopeSize::named("A7", {});
    EXPECT_EQ(EnvelopeSize::fromJson(a7.toJson()), a7);
    EXPECT_FALSE(EnvelopeSize::fromJson(QJsonObject{{"id", "A7"}}).has_value());
}

// Offsets are in points, add up from nudge to nudge and stop at 72 either way, which is one inch:
// 71.5 + 1 gives 72, and -72 - 0.5 stays at -72.
TEST(EnvelopePrinterSetup, NudgeAndSummary)
{
    EnvelopePrinterSetup setup{EnvelopeFeed::wide, 71.5, -72};
    setup.nudge(1, -0.5);
    EXPECT_EQ(setup.offsetX, 72);
    EXPECT_EQ(setup.offsetY, -72);
    setup.nudge(NAN, 0);
    EXPECT_EQ(setup.offsetX, 0) << "a nudge that is no number leaves no nudge";

    // Positive x reads as right and positive y as down. Whether there is a nudge at all is decided
    // in points before any conversion: 0.04 counts as none, though 0.04 / 72 would round to 0.001
    // in, while 0.05 does count. In millimeters, 1.417 / 72 × 25.4 rounds to 0.5.
    const struct {
        double x, y;
        LengthUnit unit;
        const char* text;
    } cases[] = {
        {0.04, -0.04, LengthUnit::inches, "No nudge."},
        {-3.6, 0, LengthUnit::inches, "Moves the printing 0.05 in left."},
        {1.417, -2.835, LengthUnit::millimeters, "Moves the printing 0.5 mm right and 1 mm up."},
        {0, 7.2, LengthUnit::inches, "Moves the printing 0.1 in down."},
        {0.05, 0, LengthUnit::inches, "Moves the printing 0.001 in right."},
    };
    // The parentheses around the braced setup keep the preprocessor from splitting the macro's
    // arguments at its commas.
    for (const auto& c : cases)
        EXPECT_EQ((EnvelopePrinterSetup{EnvelopeFeed::wide, c.x, c.y}.summary(c.unit)), c.text);
}

TEST(EnvelopePrinters, SetupByName)
{
    EnvelopePrinters printers;
    const EnvelopePrinterSetup left{EnvelopeFeed::turnedLeft, 2, 0};
    EXPECT_EQ(printers.setup("Nobody"), EnvelopePrinterSetup::standard);

    // Letter case, the underscore and the "@ host" part make no difference to a lookup. set()
    // applies the same matching to drop the entry it replaces, so one printer cannot gather
    // several entries under different spellings.
    printers.set("Office_Laser @ host", left);
    EXPECT_EQ(printers.setup("office laser"), left) << "a name meaning the same printer";
    printers.set("Office Laser", {EnvelopeFeed::turnedRight, 0, 1});
    EXPECT_EQ(printers.byPrinter.keys(), QStringList{"Office Laser"}) << "the older name goes";

    // Setting the standard removes the entry already there, and the lookup for an unknown name
    // supplies the same values again.
    printers.set("Office Laser", EnvelopePrinterSetup::standard);
    EXPECT_TRUE(printers.byPrinter.isEmpty()) << "a standard setup is never stored";

    // Nudging through the table reads as the lookup does and stores back.
    printers.set("Desk", left);
    EnvelopePrinterSetup s = printers.setup("desk");
    // s is a copy, so the table keeps the old offset until set() puts the new one back. With
    // offsets of zero the entry still stays, because its feed differs from the standard one.
    s.nudge(-2, 0);
    printers.set("desk", s);
    EXPECT_EQ(printers.byPrinter.keys(), QStringList{"desk"});
    EXPECT_EQ(printers.setup("desk"), (EnvelopePrinterSetup{EnvelopeFeed::turnedLeft, 0, 0}));
}

TEST(EnvelopePrinters, FileReadAndSave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Envelopes/printers.json");
    // Neither the file nor its folder exists yet, and that is reported as missing, a state apart
    // from unreadable.
    EXPECT_EQ(EnvelopePrinters::read(path).state, StoredState::missing);

    EnvelopePrinters printers;
    printers.set("A", {EnvelopeFeed::turnedRight, 1.5, -2.25});
    printers.set("B", {EnvelopeFeed::wide, 0, 3});
    ASSERT_TRUE(printers.save(path).has_value()) << "the folder is made";
    const auto read = EnvelopePrinters::read(path);
    EXPECT_EQ(read.state, StoredState::read);
    EXPECT_EQ(read.value, printers);

    // Decoding judges each member on its own. A wrong type, a lacking offset or an unknown feed
    // drops that printer and keeps the others, even if the table ends up empty. Offsets out of
    // range are kept and limited instead: 1e300 becomes 72 and -500 becomes -72.
    const struct {
        const char* why;
        QByteArray text;
        QStringList names;
    } files[] = {
        {"one setup with an unknown feed", R"({"byPrinter": {"A": {"feed": "upsideDown", "offsetX": 0, "offsetY": 0}}})",
         {}},
        {"one bad member among good ones",
         R"({"byPrinter": {"A": {"feed": "wide", "offsetX": 1, "offsetY": 0}, "B": {"feed": "wide", "offsetX": "1",
         "offsetY": 0}, "C": {"feed": "turnedLeft", "offsetY": 0}, "D": 4}})",
         {"A"}},
        {"offsets beyond an inch", R"({"byPrinter": {"A": {"feed": "wide", "offsetX": 1e300, "offsetY": -500}}})", {"A"}},
    };
    for (const auto& f : files) {
        const auto table = EnvelopePrinters::decode(f.text);
        ASSERT_TRUE(table.has_value()) << f.why;
        EXPECT_EQ(table->byPrinter.keys(), f.names) << f.why;
    }
    EXPECT_EQ(EnvelopePrinters::decode(files[2].text)->setup("A"), (EnvelopePrinterSetup{EnvelopeFeed::wide, 72, -72}));

    // In contrast to a bad member, these fail as a whole: the text does not parse, the top level
    // is not an object, or byPrinter is absent or not an object.
    const QByteArray damaged[] = {"", "[]", "{}", R"({"byPrinter": []})", "{\"byPrinter\": {", "\xff\xfe"};
    for (const QByteArray& bytes : damaged) {
        // QFile makes no folders, so this open relies on the save above having made one.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        const auto r = EnvelopePrinters::read(path);
        EXPECT_EQ(r.state, StoredState::unreadable) << bytes.toStdString();
        EXPECT_FALSE(r.reason.isEmpty());
        EXPECT_TRUE(r.value.byPrinter.isEmpty());
        EXPECT_TRUE(EnvelopePrinters::load(path).byPrinter.isEmpty());
        // The file is read again after both read() and load(), to show that neither replaces a
        // damaged table with an empty one.
        QFile again(path);
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        EXPECT_EQ(again.readAll(), bytes) << "an unreadable file is left as it was";
    }
}

TEST(EnvelopeGeometry, FeedsAndNudges)
{
    const QSizeF a7(522, 378);
    // The wide feed keeps the envelope's own size as the paper; either turn swaps width and
    // height.
    EXPECT_EQ(EnvelopeGeometry::paper(a7, EnvelopeFeed::wide), a7);
    EXPECT_EQ(EnvelopeGeometry::paper(a7, EnvelopeFeed::turnedRight), QSizeF(378, 522));
    const QSizeF dl = EnvelopeSize::named("DL", {}).qSize();
    EXPECT_EQ(EnvelopeGeometry::paper(dl, EnvelopeFeed::turnedLeft), QSizeF(dl.height(), dl.width()));

    // A nudge acts in the envelope's own directions, before the turn. With dx 3 and dy 4 the point
    // (10, 20) first moves to (13, 16), as y grows upward. Turning left then maps (x, y) to (378 -
    // y, x), giving (362, 13); turning right maps it to (y, 522 - x), giving (16, 509).
    const struct {
        EnvelopeFeed feed;
        double dx, dy;
        QPointF from, to;
    } cases[] = {
        {EnvelopeFeed::turnedLeft, 0, 0, {0, 0}, {378, 0}},
        {EnvelopeFeed::turnedLeft, 0, 0, {522, 0}, {378, 522}},
        {EnvelopeFeed::turnedLeft, 0, 0, {0, 378}, {0, 0}},
        {EnvelopeFeed::turnedRight, 0, 0, {0, 0}, {0, 522}},
        {EnvelopeFeed::turnedRight, 0, 0, {522, 378}, {378, 0}},
        {EnvelopeFeed::wide, 3, 4, {10, 20}, {13, 16}},
        {EnvelopeFeed::turnedLeft, 3, 4, {10, 20}, {378 - 20 + 4, 13}},
        {EnvelopeFeed::turnedRight, 3, 4, {10, 20}, {20 - 4, 522 - 10 - 3}},
    };
    for (const auto& c : cases) {
        const QTransform t = EnvelopeGeometry::transform(a7, {c.feed, c.dx, c.dy});
        const QPointF got = t.map(c.from);
        EXPECT_NEAR(got.x(), c.to.x(), 1e-9) << rawValue(c.feed).toStdString();
        EXPECT_NEAR(got.y(), c.to.y(), 1e-9) << rawValue(c.feed).toStdString();
    }
}
