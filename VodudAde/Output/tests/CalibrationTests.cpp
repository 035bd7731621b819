/*
 * Checks printer calibration from measurement to storage, and the table of printer presets. The
 * first tests follow the numbers: a test page with a known box, the correction solved from what
 * was measured, the transform it yields and the sentence describing it. The store tests then cover
 * lookup by loosely matched printer names and files that are missing, damaged, unwritable or too
 * large. The last two pin the preset table and the guessing of a brand from a printer's name and
 * model.
 */
#include "Output/Calibration.h"
#include "Output/PrinterCalibrations.h"
#include "Output/PrinterPreset.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace VodudAde;

TEST(Calibration, TestPageGeometry)
{
    // The gap depends on the sheet flag and the unit, and a small label gets less: 6 points at 72
    // × 36 where 288 × 432 has 9.
    const struct { QSizeF size; LengthUnit unit; bool sheet; double gap; } cases[] = {
        {{288, 432}, LengthUnit::inches, false, 9},
        {{612, 792}, LengthUnit::inches, true, 36},
        {{595.276, 841.89}, LengthUnit::millimeters, true, millimetersToPoints(12)},
        {{72, 36}, LengthUnit::inches, false, 6},
        {{288, 432}, LengthUnit::millimeters, false, millimetersToPoints(3)},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(CalibrationPage(c.size, c.unit, c.sheet).gap, c.gap);
    // 12 × 72 / 25.4 = 34.0157.
    EXPECT_NEAR(millimetersToPoints(12), 34.0157, 1e-4);
    const CalibrationPage page({288, 432}, LengthUnit::inches, false);
    // The box is inset by the gap on each side: 288 − 2 × 9 = 270 wide and 432 − 2 × 9 = 414 high.
    EXPECT_EQ(page.box(), QRectF(9, 9, 270, 414));
    EXPECT_EQ(calibrationFrom(page, {9, 9, 270, 414}), Calibration::none());
    EXPECT_EQ(calibrationFrom(page, page.expected()), Calibration::none());
}

TEST(Calibration, Solve)
{
    const CalibrationPage page({288, 432}, LengthUnit::inches, false);
    // The box came out 275.4 wide where 270 was expected, so the scale is 270 / 275.4 = 0.980392.
    // Scaling also moves the left edge from 10 to 9.80392, and the offset brings it back to 9: 9 −
    // 9.80392 = −0.80392. The vertical measurements are as expected, so that axis must stay
    // exactly 1 and 0.
    const auto c = calibrationFrom(page, {10, 9, 275.4, 414});
    ASSERT_TRUE(c);
    EXPECT_DOUBLE_EQ(c->scaleX, 270 / 275.4);
    EXPECT_NEAR(c->offsetX, -0.80392, 1e-5);
    EXPECT_EQ(c->scaleY, 1);
    EXPECT_EQ(c->offsetY, 0);
    // Empty or negative sizes, negative margins and scales outside 0.8 to 1.2 are refused: 270 /
    // 216 = 1.25 is too large and 270 / 360 = 0.75 too small.
    const CalibrationPage::Measurements bad[] = {
        {9, 9, 0, 414}, {-1, 9, 270, 414}, {9, 9, 216, 414} /* 1.25 */, {9, 9, 360, 414} /* 0.75 */,
        {9, -0.01, 270, 414}, {9, 9, 270, -5},
    };
    for (const auto& m : bad)
        EXPECT_EQ(calibrationFrom(page, m), std::nullopt) << m.left << " " << m.width;
    // The range is closed.
    EXPECT_TRUE(Calibration::solve(120, 100, 0, 0));
    // 80 / 100 = 0.8 is the lower end and still counts, as 120 / 100 = 1.2 does at the upper one.
    EXPECT_TRUE(Calibration::solve(80, 100, 0, 0));
}

TEST(Calibration, Transform)
{
    const Calibration c{2, 3, 1.01, 1.02};
    const QTransform t = c.transform(792);
    EXPECT_EQ(t.m11(), 1.01);
    EXPECT_EQ(t.m22(), 1.02);
    EXPECT_EQ(t.m12(), 0);
    EXPECT_EQ(t.m21(), 0);
    EXPECT_EQ(t.dx(), 2);
    // With y pointing up, scaling about the origin would lift the top edge by 792 × 0.02 = 15.84.
    // That much is taken off again, and a further 3 for the offset, whose positive direction is
    // down.
    EXPECT_NEAR(t.dy(), -15.84 - 3, 1e-9);
    // The top edge stays in place apart from the move down.
    EXPECT_NEAR(t.map(QPointF(0, 792)).y(), 792 - 3, 1e-9);
    EXPECT_TRUE(Calibration::none().transform(500).isIdentity());
}

TEST(Calibration, Summary)
{
    // Offsets are in points: 3.6 / 72 is 0.05 in, and 2.8346 points are 1 mm. Positive means right
    // and down. The second case has a correction too small to show once rounded, which reads
    // differently from having none at all. In the last one, 1 point is 0.35 mm and rounds to 0.4.
    const struct { Calibration c; LengthUnit unit; const char* text; } cases[] = {
        {Calibration::none(), LengthUnit::inches, "No correction."},
        {{0.01, 0, 1.0004, 1}, LengthUnit::inches, "No correction needed."},
        {{3.6, -7.2, 1.025, 1}, LengthUnit::inches, "Moves labels 0.05 in right and 0.1 in up, and prints them 2.5% wider."},
        {{0, 0, 0.99, 1.01}, LengthUnit::inches, "Prints labels 1.0% narrower and 1.0% taller."},
        {{-2.834645669291339, 5.669291338582678, 1, 0.98}, LengthUnit::millimeters,
         "Moves labels 1 mm left and 2 mm down, and prints them 2.0% shorter."},
        {{0, 1, 1, 1}, LengthUnit::millimeters, "Moves labels 0.4 mm down."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.c.summary(c.unit), QString::fromUtf8(c.text));
}

TEST(Calibration, SummaryIgnoresLocale)
{
    // Both settings below are process-wide, so they are put back at the end to keep later tests
    // from running with a decimal comma.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German));
    // Qt's default locale and the C library's are separate, and number formatting could follow
    // either one.
    setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ((Calibration{3.6, 0, 1.025, 1}).summary(LengthUnit::inches),
              "Moves labels 0.05 in right, and prints them 2.5% wider.");
    setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(before);
}

TEST(PrinterCalibrations, ReadAndWriteByName)
{
    PrinterCalibrations store;
    const Calibration c{1, 2, 1.01, 0.99};
    store.setCalibration("Label_Printer", c);
    EXPECT_EQ(store.calibration("Label_Printer"), c);
    // Case, underscores and the part from the @ on don't matter when looking a printer up.
    EXPECT_EQ(store.calibration("label printer @ Office"), c);
    EXPECT_EQ(store.calibration("Other"), Calibration::none());
    const Calibration d{0, 0, 1.02, 1};
    store.setCalibration("Label Printer", d);
    // Writing under another spelling replaces the old entry instead of adding a second, and the
    // newer spelling becomes the key.
    EXPECT_EQ(store.byPrinter.keys(), QStringList{"Label Printer"});
    EXPECT_EQ(store.calibration("Label_Printer"), d);
    // Setting no correction removes the entry, again whatever the spelling.
    store.setCalibration("LABEL PRINTER", Calibration::none());
    EXPECT_TRUE(store.byPrinter.isEmpty());
}

TEST(PrinterCalibrations, FileRoundTripAndDamage)
{
    QTemporaryDir dir;
    // Neither folder in this path exists yet: loading gives an empty store, and the save below has
    // to create them.
    const QString path = dir.filePath("Support/Tagsmith/printers.json");
    EXPECT_TRUE(PrinterCalibrations::load(path).byPrinter.isEmpty());

    PrinterCalibrations store;
    store.setCalibration("B", {0.5, -0.25, 1.1, 0.9});
    // A third has no exact decimal form, so this checks that doubles come back from the text bit
    // for bit.
    store.setCalibration("A", {1.0 / 3.0, 0, 1, 1.05});
    ASSERT_TRUE(store.save(path));
    EXPECT_EQ(PrinterCalibrations::load(path), store);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    file.close();
    EXPECT_TRUE(text.contains("\n    \"byPrinter\": {\n        \"A\": {")) << text.constData();
    EXPECT_LT(text.indexOf("offsetX"), text.indexOf("scaleY"));

    // One damaged entry loses only that entry; out-of-range scales are clamped.
    const QByteArray damaged = R"({"byPrinter": {
        "good": {"offsetX": 1, "offsetY": 2, "scaleX": 1.01, "scaleY": 0.99},
        "noScaleY": {"offsetX": 1, "offsetY": 2, "scaleX": 1},
        "text": {"offsetX": "1", "offsetY": 2, "scaleX": 1, "scaleY": 1},
        "notObject": 5,
        "wild": {"offsetX": 0, "offsetY": 0, "scaleX": 7, "scaleY": 0.1}}})";
    const auto decoded = PrinterCalibrations::decode(damaged);
    ASSERT_TRUE(decoded);
    // A missing number, a number written as text and an entry that isn't an object are each
    // dropped.
    EXPECT_EQ(decoded->byPrinter.keys(), (QStringList{"good", "wild"}));
    EXPECT_EQ(decoded->byPrinter["good"], (Calibration{1, 2, 1.01, 0.99}));
    // 7 is brought down to 1.2 and 0.1 up to 0.8, the same limits that solving keeps to.
    EXPECT_EQ(decoded->byPrinter["wild"], (Calibration{0, 0, 1.2, 0.8}));

    // A file that is not a store is moved aside before it could be overwritten.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{not json");
    file.close();
    EXPECT_TRUE(PrinterCalibrations::load(path).byPrinter.isEmpty());
    EXPECT_TRUE(QFile::exists(path + ".bad"));
    ASSERT_TRUE(store.save(path));
    EXPECT_EQ(PrinterCalibrations::load(path), store);

    // Saving a value that cannot be written fails and keeps the previous file.
    PrinterCalibrations broken = store;
    // JSON has no way to write NaN.
    broken.byPrinter["A"].offsetX = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(broken.save(path));
    EXPECT_EQ(PrinterCalibrations::load(path), store);
}

TEST(PrinterCalibrations, AStoreTooLargeToReadIsNotWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("printers.json");
    PrinterCalibrations store;
    store.setCalibration("A", {1, 2, 1, 1});
    ASSERT_TRUE(store.save(path));
    // A printer name of 17 million characters makes a file load would refuse.
    PrinterCalibrations huge = store;
    // 17 << 20 is 17,825,792 characters, one byte each in UTF-8.
    huge.setCalibration(QString(17 << 20, u'P'), {1, 0, 1, 1});
    EXPECT_FALSE(huge.save(path));
    EXPECT_EQ(PrinterCalibrations::load(path), store);
}

TEST(PrinterPreset, Table)
{
    using B = PrinterPreset::Brand;
    using I = PrinterPreset::BrandInfo;
    // The brand lists below add up to the whole table: 6 + 8 + 6 + 7 = 27.
    EXPECT_EQ(PrinterPreset::all().size(), 27);
    EXPECT_EQ(PrinterPreset::presets(B::rollo).size(), 6);
    EXPECT_EQ(PrinterPreset::presets(B::dymo).size(), 8);
    EXPECT_EQ(PrinterPreset::presets(B::zebra).size(), 6);
    const auto brother = PrinterPreset::presets(B::brother);
    ASSERT_EQ(brother.size(), 7);
    EXPECT_EQ(brother[0].title, QString::fromUtf8("DK-1201 Address, 90 × 29 mm"));
    EXPECT_EQ(brother[0].size, LabelSize::millimeters(90, 29));
    EXPECT_EQ(brother[6].title, QString::fromUtf8("DK-1241 Shipping, 102 × 152 mm"));
    EXPECT_EQ(brother[6].dpi(), 300);
    EXPECT_EQ(PrinterPreset::all()[0].id(), QString::fromUtf8("rollo-4 × 6 in shipping"));
    EXPECT_EQ(PrinterPreset::all()[12].size, (LabelSize{288, 166.5, LengthUnit::inches}));
    // A set drops duplicates, so 27 entries at the end mean that no two presets share an id.
    QSet<QString> ids;
    for (const auto& p : PrinterPreset::all())
        ids.insert(p.id());
    EXPECT_EQ(ids.size(), 27);
    EXPECT_EQ(I::fromRawValue("zebra"), B::zebra);
    EXPECT_EQ(I::fromRawValue("Zebra"), std::nullopt);
    EXPECT_EQ(I::title(B::dymo), "DYMO LabelWriter");
    EXPECT_EQ(I::dpi(B::zebra), 203);
    EXPECT_EQ(fromRawValue<B>(u"brother"), B::brother);
    EXPECT_EQ(allCases<B>()[0], B::rollo);
}

TEST(PrinterPreset, Guess)
{
    using B = PrinterPreset::Brand;
    // Name and model are searched together. Rollo wins where Zebra is named as well, and QL counts
    // for Brother only when a blank or hyphen follows, so "QL800" stays unknown.
    const struct { const char* name; const char* model; std::optional<B> brand; } cases[] = {
        {"ZDesigner GK420d", "Zebra GK420d", B::zebra},
        {"Brother QL-820NWB", "", B::brother},
        {"DYMO LabelWriter 450", "", B::dymo},
        {"Zebra by Rollo", "", B::rollo},
        {"QL 800", "", B::brother},
        {"QL-800", "", B::brother},
        {"QL800", "QL800", std::nullopt},
        {"Office Laser", "HP", std::nullopt},
        {"Label", "Zebra LP 2844", B::zebra},
        {"QL", "x", B::brother}, // the blank between name and model counts
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrinterPreset::BrandInfo::guess(c.name, c.model), c.brand) << c.name;
}
