// Lengths, label sizes and size presets.
#include "Model/SizePreset.h"
#include "Model/TemplateJson.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace VodudAde;

// Points become the unit's value, rounded and without trailing zeros. Inches keep up to three
// decimals: 1 / 72 is 0.01389 and shows as 0.014. Millimetres keep one: 10 points are 3.528 mm and
// show as 3.5.
TEST(LengthUnit, FormatPoints)
{
    struct Case {
        LengthUnit unit;
        double points;
        const char* text;
    };
    const Case cases[] = {
        {LengthUnit::inches, 162, "2.25"},   {LengthUnit::inches, 72, "1"},
        {LengthUnit::inches, 9, "0.125"},    {LengthUnit::inches, 1, "0.014"},
        {LengthUnit::inches, 0, "0"},        {LengthUnit::inches, 720, "10"},
        {LengthUnit::millimeters, 141.73228346456693, "50"},
        {LengthUnit::millimeters, 10, "3.5"}, {LengthUnit::millimeters, 0, "0"},
        {LengthUnit::millimeters, millimetersToPoints(100), "100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatPoints(c.unit, c.points), QString::fromLatin1(c.text)) << c.points;
}

TEST(LengthUnit, FormatIgnoresTheUsersLocale)
{
    // A default-constructed QLocale copies the current default, so this holds what the last line
    // restores. The default belongs to the whole process; left at German, it would reach later
    // tests too.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(formatPoints(LengthUnit::inches, 162), "2.25");
    QLocale::setDefault(previous);
}

TEST(LengthUnit, Conversions)
{
    // The doubles are compared exactly, so a reordered calculation that changes only the last bit
    // fails here.
    EXPECT_EQ(pointsPerUnit(LengthUnit::millimeters), 2.834645669291339);
    EXPECT_EQ(millimetersToPoints(50), 141.73228346456693);
    EXPECT_EQ(LabelSize::millimeters(1.5, 1).width, 4.251968503937008);
    EXPECT_EQ(points(LengthUnit::millimeters, 150), millimetersToPoints(150));
    EXPECT_EQ(points(LengthUnit::inches, 0.6667), 48.002399999999994);
    EXPECT_EQ(valueFromPoints(LengthUnit::inches, 9), 0.125);
    EXPECT_EQ(symbol(LengthUnit::millimeters), "mm");
    EXPECT_EQ(fromRawValue<LengthUnit>(u"cm"), std::nullopt);
}

TEST(LabelSize, NamesMatchingAndClamping)
{
    EXPECT_EQ(LabelSize::inches(2.25, 1.25).name(), QStringLiteral(u"2.25 \u00D7 1.25 in"));
    const LabelSize metric = LabelSize::millimeters(100, 150);
    // 150 mm is about 425.2 points. The fraction has to be kept: cut to 425, the height would read
    // back as 149.9 mm.
    EXPECT_NE(metric.height, std::floor(metric.height));
    EXPECT_EQ(metric.name(), QStringLiteral(u"100 \u00D7 150 mm"));

    const LabelSize a{144, 72, LengthUnit::inches};
    const LabelSize b{144, 72, LengthUnit::millimeters};
    // Equality counts the unit, while matches() looks past it.
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.matches(b));

    // Each side is clamped on its own to 36 to 1008 points (0.5 to 14 inches), and the unit stays.
    EXPECT_EQ((LabelSize{10, 2000, LengthUnit::millimeters}.clamped()),
              (LabelSize{36, 1008, LengthUnit::millimeters}));
    // -0.0 equals 0.0 as a double, so both need the same hash.
    EXPECT_EQ(qHash(LabelSize{-0.0, 1, LengthUnit::inches}), qHash(LabelSize{0.0, 1, LengthUnit::inches}));
}

TEST(SizePreset, ListAndMatching)
{
    const auto& all = SizePreset::all();
    ASSERT_EQ(all.size(), 11);
    for (const SizePreset& p : all)
        EXPECT_EQ(p.title, p.size.name());
    EXPECT_EQ(all[8].size.width, 141.73228346456693);
    EXPECT_EQ(all[10].size.unit, LengthUnit::millimeters);
    EXPECT_EQ(all[7].use, "Shipping");

    // A side may be off by 0.02 points but not by 0.03. The unit plays no part: 144 by 72 marked
    // as millimetres still finds the inch preset.
    EXPECT_EQ(SizePreset::matching({162.02, 89.98, LengthUnit::inches})->title, all[0].title);
    EXPECT_EQ(SizePreset::matching({162.03, 90, LengthUnit::inches}), std::nullopt);
    EXPECT_EQ(SizePreset::matching({144, 72, LengthUnit::millimeters})->title, QStringLiteral(u"2 \u00D7 1 in"));
    EXPECT_EQ(SizePreset::matching(LabelSize::millimeters(40, 30))->use, "Price tag");
}

TEST(LabelSize, Json)
{
    const LabelSize size = LabelSize::millimeters(50, 25);
    const auto object = TemplateJson::toJson(size);
    ASSERT_TRUE(object);
    EXPECT_EQ(TemplateJson::sizeFromJson(*object), size);

    const char* bad[] = {
        R"({"width": 10, "height": 20})",
        R"({"width": 10, "height": 20, "unit": "cm"})",
        R"({"width": "10", "height": 20, "unit": "inches"})",
        R"({"width": 10, "height": null, "unit": "inches"})",
    };
    // The texts must stay well-formed JSON. A syntax error would give an empty object, refused for
    // another reason than the one under test.
    for (const char* text : bad) {
        const QJsonValue v = QJsonDocument::fromJson(text).object();
        EXPECT_FALSE(TemplateJson::sizeFromJson(v)) << text;
    }
}
