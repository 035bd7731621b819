/*
 * Pins down the packing slip data types through their public functions. A design is decoded from
 * JSON with defaults for absent or null keys, rejected as a whole on a wrong type, then encoded
 * and decoded again to compare equal. The paper sizes are checked through parallel arrays that
 * share one index, and the item count through a slip filled by hand.
 */
#include "PackingSlips/PackingSlip.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace VodudAde;

TEST(PackingSlipDesign, DecodesWithDefaultsForMissingAndNullKeys)
{
    struct Case {
        const char* json;
        PackingSlipDesign expected;
        const char* why;
    };
    PackingSlipDesign noAddress;
    noAddress.showAddress = false;
    PackingSlipDesign a4Shop;
    a4Shop.paper = PackingSlipPaper::a4;
    a4Shop.shopName = "Shop";
    const Case cases[] = {
        {"{}", PackingSlipDesign(), "empty object: every default"},
        {R"({"showAddress":false})", noAddress, "one key, the rest default"},
        {R"({"paper":null,"thankYou":null,"showAddress":false})", noAddress, "null counts as absent"},
        {R"({"paper":"a4","shopName":"Shop","colour":"red"})", a4Shop, "unknown keys are ignored"},
    };
    for (const Case& c : cases) {
        const auto decoded = PackingSlipDesign::decode(c.json);
        // The assertion stops the test here, since the next line dereferences the result and an
        // empty optional must not be dereferenced.
        ASSERT_TRUE(decoded.has_value()) << c.why;
        EXPECT_EQ(*decoded, c.expected) << c.why;
    }
    const PackingSlipDesign defaults;
    EXPECT_EQ(defaults.paper, PackingSlipPaper::fourBySix);
    EXPECT_TRUE(defaults.shopName.isEmpty());
    EXPECT_EQ(defaults.thankYou,
              QString::fromUtf8("Thank you for your order! If anything isn\u2019t right, message me and I\u2019ll make "
                                "it right."));
    EXPECT_TRUE(defaults.logoFile.isEmpty());
    EXPECT_FALSE(defaults.showPrices);
    EXPECT_TRUE(defaults.showAddress);
}

TEST(PackingSlipDesign, WrongTypesAndUnknownPapersFailTheWholeDesign)
{
    // Raw values are case sensitive, so "A4" fails where "a4" passes. The number 1 does not stand
    // in for true, and a valid "paper" beside a wrong "shopName" does not rescue the design.
    const char* bad[] = {
        R"({"paper":"legal"})",          R"({"paper":"A4"})",      R"({"showPrices":"yes"})",
        R"({"shopName":3,"paper":"a4"})", R"({"showAddress":1})",   R"({"logoFile":[]})",
        R"([])",                          "not json",
    };
    for (const char* json : bad)
        EXPECT_FALSE(PackingSlipDesign::decode(json).has_value()) << json;
}

TEST(PackingSlipDesign, EncodesAllSixKeysAndReadsBackEqual)
{
    PackingSlipDesign design;
    design.paper = PackingSlipPaper::letter;
    design.shopName = "Maple & Moss";
    design.thankYou = "Thanks!\nSee you \"soon\"";
    design.logoFile = "0A1B2C3D-0000-4000-8000-000000000000.png";
    design.showPrices = true;
    design.showAddress = false;
    for (const PackingSlipDesign& d : {PackingSlipDesign(), design}) {
        const QByteArray bytes = d.encode();
        // The thank-you text holds a line break, which JSON writes as the two characters \n, so a
        // real newline byte could come from indented output alone.
        EXPECT_FALSE(bytes.contains('\n')) << "stored compact";
        const QJsonObject object = QJsonDocument::fromJson(bytes).object();
        EXPECT_EQ(object.keys(), (QStringList{"logoFile", "paper", "shopName", "showAddress", "showPrices", "thankYou"}));
        // Written in the order of the design's fields, not sorted.
        qsizetype at = -1;
        // QJsonObject sorts its keys, so the written order shows in the bytes alone. Starting from
        // -1 lets "paper" match at index 1, just after the brace; a missing key gives -1 and fails
        // the comparison.
        for (const char* key : {"paper", "shopName", "thankYou", "logoFile", "showPrices", "showAddress"}) {
            const qsizetype next = bytes.indexOf(QByteArray("\"") + key + "\":");
            EXPECT_GT(next, at) << key;
            at = next;
        }
        const auto back = PackingSlipDesign::decode(bytes);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, d);
        // Equal designs must hash equally, or lookups in a QHash or QSet would miss them.
        EXPECT_EQ(qHash(*back), qHash(d));
    }
}

TEST(PackingSlipPaper, CasesTitlesAndSizes)
{
    ASSERT_EQ(allCases<PackingSlipPaper>().size(), 3u);
    const PackingSlipPaper order[] = {PackingSlipPaper::fourBySix, PackingSlipPaper::letter, PackingSlipPaper::a4};
    const char* raws[] = {"fourBySix", "letter", "a4"};
    const char* titles[] = {"4 × 6 in label", "US Letter page", "A4 page"};
    // Sizes are in points, 72 to the inch: 4 × 72 = 288 and 6 × 72 = 432. A4 is 210 mm / 25.4 × 72
    // = 595.28 wide.
    const QSizeF sizes[] = {{288, 432}, {612, 792}, {595.28, 841.89}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(allCases<PackingSlipPaper>()[i], order[i]);
        EXPECT_EQ(rawValue(order[i]), raws[i]);
        EXPECT_EQ(fromRawValue<PackingSlipPaper>(QString(raws[i])), order[i]);
        EXPECT_EQ(title(order[i]), QString::fromUtf8(titles[i]));
        EXPECT_EQ(size(order[i]), sizes[i]);
    }
    EXPECT_FALSE(fromRawValue<PackingSlipPaper>(u"legal").has_value());
}

TEST(PackingSlip, ItemCountSumsQuantities)
{
    PackingSlip slip;
    EXPECT_EQ(slip.itemCount(), 0);
    // The sum is over units, not lines: three items give 2 + 1 + 5 = 8.
    slip.items = {{"Mug", "", 2, ""}, {"Cup", "", 1, ""}, {"Plate", "", 5, ""}};
    EXPECT_EQ(slip.itemCount(), 8);
}
