// Colours: hex text, luminance and contrast, black-only ink, barcode check.
#include "Model/BarcodeContrast.h"
#include "Model/InkMode.h"
#include "Model/LabelColor.h"
#include "Model/TemplateJson.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace VodudAde;

namespace {
// A text that can't be read is recorded as a failure with the text beside it, then black is
// returned, so the calling test carries on instead of unwrapping an empty optional.
LabelColor hex(const char* text)
{
    const auto c = LabelColor::fromHex(QString::fromUtf8(text));
    EXPECT_TRUE(c) << text;
    return c.value_or(LabelColor::black);
}
} // namespace

TEST(LabelColor, HexReading)
{
    // The expected colour is optional, so one table holds both readable texts and refusals, and a
    // wrong refusal fails the same comparison as a wrong colour.
    struct Case {
        const char* text;
        std::optional<LabelColor> color;
    };
    const LabelColor red(0xC6 / 255.0, 0x28 / 255.0, 0x28 / 255.0);
    // Spaces and tabs around the text are dropped, and so is # wherever it stands, but a newline
    // is not. What remains must be six characters that read as a number. A sign takes one of the
    // six places: "+C6282" reads as 0C 62 82. "-00000" is zero and so black, while "-00001" is
    // negative and refused.
    const Case cases[] = {
        {"#C62828", red},
        {" \t##c62828  ", red},
        {"C6#28#28", red},
        {"#FFF", std::nullopt},
        {"#C62828\n", std::nullopt},
        {"\n#C62828", std::nullopt},
        {"#C6282G", std::nullopt},
        {"#C628280", std::nullopt},
        {"", std::nullopt},
        {"+C6282", LabelColor(0x0C / 255.0, 0x62 / 255.0, 0x82 / 255.0)},
        {"-00000", LabelColor::black},
        {"-00001", std::nullopt},
        {"0x1234", std::nullopt},
        {"#ffffff", LabelColor::white},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LabelColor::fromHex(QString::fromUtf8(c.text)), c.color) << c.text;
}

TEST(LabelColor, HexWriting)
{
    // Half of 255 is 127.5 and must round up to 128, hex 80; cutting off the fraction would give
    // 7F.
    EXPECT_EQ(LabelColor(1, 0.5, 0).hex(), "#FF8000");
    // Reading divides by 255 and writing multiplies again, so the round trip shows that no channel
    // slips by a step.
    for (const char* text : {"#C62828", "#0D2F5E", "#FFFBE6", "#000000", "#757575"})
        EXPECT_EQ(hex(text).hex(), QString::fromLatin1(text));
    // Channels outside 0…1 only come from hand-edited files; they are clamped
    // before the integer conversion, however large.
    EXPECT_EQ(LabelColor::unclamped(2, -1, 1e300).hex(), "#FF00FF");
}

TEST(LabelColor, ClampingOnlyInTheInitialiser)
{
    // The constructor clamps each channel, -0.2 to 0 and 7 to 1, while unclamped() keeps what it
    // is given. Comparing the two shows where the clamping happens.
    EXPECT_EQ(LabelColor(-0.2, 0.5, 7), LabelColor::unclamped(0, 0.5, 1));
    const auto read = TemplateJson::colorFromJson(QJsonDocument::fromJson(R"({"red":2,"green":0,"blue":0})").object());
    ASSERT_TRUE(read);
    // Reading from JSON must keep the 2 as it stands, not turn it into 1.
    EXPECT_EQ(read->red, 2);
    EXPECT_FALSE(TemplateJson::colorFromJson(QJsonDocument::fromJson(R"({"red":1,"green":0})").object()));
    // -0.0 equals 0.0 although its bits differ, so the hash has to treat them alike or equal
    // colours would land in different buckets.
    EXPECT_EQ(qHash(LabelColor::unclamped(-0.0, 0, 0)), qHash(LabelColor::black));
}

TEST(LabelColor, LuminanceContrastAndNeutral)
{
    // White has luminance 1 and black 0, so the ratio is (1 + 0.05) / (0 + 0.05) = 21. Both orders
    // are checked because the lighter colour must go on top of the fraction, whichever side the
    // call is made from.
    EXPECT_DOUBLE_EQ(LabelColor::black.contrast(LabelColor::white), 21);
    EXPECT_DOUBLE_EQ(LabelColor::white.contrast(LabelColor::black), 21);
    EXPECT_NEAR(hex("#757575").contrast(LabelColor::white), 4.61, 0.005);
    EXPECT_NEAR(hex("#C62828").contrast(LabelColor::white), 5.6, 0.05);
    EXPECT_TRUE(LabelColor::white.isNeutral());
    EXPECT_TRUE(LabelColor::black.isNeutral());
    // Neutral is not decided by channel spread alone: #FFFBE6 spans 25 steps (FF to E6) and
    // passes, while #F6EFE6 spans only 16 (F6 to E6) and doesn't.
    EXPECT_TRUE(hex("#FFFBE6").isNeutral());
    EXPECT_FALSE(hex("#F6EFE6").isNeutral());
    EXPECT_TRUE(LabelColor(0.99, 0.99, 0.99).isNeutral());
}

TEST(InkMode, BlackOnlyConversion)
{
    const LabelColor grey(0.5, 0.5, 0.5);
    EXPECT_EQ(paper(InkMode::color, grey), grey);
    EXPECT_EQ(ink(InkMode::color, grey, LabelColor::black), grey);

    // A paper of luminance exactly 0.3 is not below 0.3: it turns white.
    LabelColor mid = LabelColor::black;
    // Luminance rises with the grey level, so halving the interval closes in on the threshold. The
    // lower bound stays below 0.3 and the upper one at or above it. 200 rounds are more than a
    // double can resolve, so the two end up as near neighbours on either side.
    double lo = 0, hi = 1;
    for (int i = 0; i < 200; ++i) {
        const double m = (lo + hi) / 2;
        (LabelColor(m, m, m).luminance() < 0.3 ? lo : hi) = m;
    }
    mid = LabelColor(hi, hi, hi);
    ASSERT_GE(mid.luminance(), 0.3);
    EXPECT_EQ(paper(InkMode::blackOnly, mid), LabelColor::white);
    // Ink is chosen against the paper as it will print. This paper turns white, so even white ink
    // must become black to be seen; on the darker grey below, black ink becomes white for the same
    // reason.
    EXPECT_EQ(ink(InkMode::blackOnly, LabelColor::white, mid), LabelColor::black);
    EXPECT_EQ(paper(InkMode::blackOnly, LabelColor(lo, lo, lo)), LabelColor::black);
    EXPECT_EQ(ink(InkMode::blackOnly, LabelColor::black, LabelColor(lo, lo, lo)), LabelColor::white);
}

TEST(BarcodeContrast, Verdicts)
{
    struct Case {
        const char* bars;
        const char* background;
        BarcodeContrast verdict;
    };
    // The background is judged before the bars: white on black has the full contrast of 21 and
    // still gets backgroundTooDark. A plain grey, #BDBDBD, gets warmBars, so that verdict doesn't
    // need a reddish hue.
    const Case cases[] = {
        {"#000000", "#FFFFFF", BarcodeContrast::ok},
        {"#C62828", "#FFFFFF", BarcodeContrast::warmBars},
        {"#757575", "#FFFFFF", BarcodeContrast::ok},
        {"#BDBDBD", "#FFFFFF", BarcodeContrast::warmBars},
        {"#00C0FF", "#FFFFFF", BarcodeContrast::tooLight},
        {"#000000", "#757575", BarcodeContrast::backgroundTooDark},
        {"#FFFFFF", "#000000", BarcodeContrast::backgroundTooDark},
        {"#000000", "#FFFBE6", BarcodeContrast::ok},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkBarcodeContrast(hex(c.bars), hex(c.background)), c.verdict) << c.bars << " on " << c.background;

    // A background just below luminance 0.45 is too dark whatever the bars.
    double lo = 0, hi = 1;
    // The same halving as in the ink test, now around 0.45, so the two checks below sit just under
    // and just over the limit.
    for (int i = 0; i < 200; ++i) {
        const double m = (lo + hi) / 2;
        (LabelColor(m, m, m).luminance() < 0.45 ? lo : hi) = m;
    }
    EXPECT_EQ(checkBarcodeContrast(LabelColor::black, LabelColor(lo, lo, lo)), BarcodeContrast::backgroundTooDark);
    // Only the background verdict is ruled out here; what the bars get is left open.
    EXPECT_NE(checkBarcodeContrast(LabelColor::black, LabelColor(hi, hi, hi)), BarcodeContrast::backgroundTooDark);

    EXPECT_EQ(message(BarcodeContrast::ok), std::nullopt);
    EXPECT_EQ(message(BarcodeContrast::warmBars),
              QStringLiteral(u"Scanners can\u2019t see red, orange or yellow bars. Use black, dark blue or dark green "
                             u"for the barcode."));
}
