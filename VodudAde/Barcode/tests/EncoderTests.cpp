/*
 * Checks the linear encoders against fixed expectations: symbol values, module patterns, captions,
 * quiet zones, long bars and the error given for refused text. Most tests walk a table of cases,
 * and SCOPED_TRACE names the failing input in many of them. The tests share only constant text and
 * small helpers, so they can run in any order. Expected errors are built with their full message,
 * which ties these tables to the wording shown to users.
 */
#include "Barcode/Code128.h"
#include "Barcode/Code39.h"
#include "Barcode/DataMatrix.h"
#include "Barcode/EAN.h"
#include "Barcode/GS1.h"
#include "Barcode/ITF14.h"
#include "Barcode/QRCode.h"

#include <gtest/gtest.h>

using namespace VodudAde;

namespace {

// Builds the list form of Code128::values, in which FNC1 can stand among ordinary characters. A
// caret in the text turns into the marker, so these lists cannot hold a literal caret.
QList<int> symbolList(const QString& text)
{
    QList<int> out;
    for (QChar c : text)
        out.append(c == QLatin1Char('^') ? Code128::fnc1Marker : c.unicode());
    return out;
}

// The caption must be present, because its value is taken unasked. One of another kind makes
// get_if return null, and the placeholder then fails the comparison with a readable message.
QString centeredCaption(const LinearBarcode& symbol)
{
    auto caption = std::get_if<LinearBarcode::Caption::Centered>(&symbol.caption.value());
    return caption ? caption->text : QStringLiteral("<not centred>");
}

// Ends the wrong-length message when the input is one digit short and adding check digits is off.
// ITF-14, UPC-A and EAN-13 all expect it word for word.
const QString add = QStringLiteral("If the sheet leaves off check digits, turn on “Add missing check digits”.");

} // namespace

// The expected lists run from start to stop: 104 starts set B, 105 set C, 99 and 100 switch to C
// and B, and 106 stops. The check value before the stop is the start value plus each value times
// its position, modulo 103. For "A1234" that is 104 + 33 + 2*99 + 3*12 + 4*34 = 507, which leaves
// 95.
TEST(Code128, ChoosesSetsAndCheckCharacter)
{
    struct Case { const char* text; QList<int> values; };
    // Set C packs two digits into one value, so the cases probe when a switch pays. An odd run at
    // the start puts its last digit in set B ("12345"), while one at the end puts its first digit
    // there ("A12345"). Between letters, four digits stay in set B and six switch to C and back.
    const Case cases[] = {
        {"12", {105, 12, 14, 106}},
        {"123", {104, 17, 18, 19, 8, 106}},
        {"1234", {105, 12, 34, 82, 106}},
        {"12345", {105, 12, 34, 100, 21, 54, 106}},
        {"0", {104, 16, 17, 106}},
        {"00", {105, 0, 2, 106}},
        {"A1234", {104, 33, 99, 12, 34, 95, 106}},
        {"A12345", {104, 33, 17, 99, 23, 45, 64, 106}},
        {"X1234Y", {104, 56, 17, 18, 19, 20, 57, 45, 106}},
        {"A123456B", {104, 33, 99, 12, 34, 56, 100, 34, 80, 106}},
        {"AB", {104, 33, 34, 102, 106}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto values = Code128::values(QString::fromLatin1(c.text));
        ASSERT_TRUE(values.has_value());
        EXPECT_EQ(*values, c.values);
        // Each value takes 11 modules except the stop, which takes 13; the four values of "12"
        // make 46.
        EXPECT_EQ(Code128::modules(*values).size(), 11 * values->size() + 2);
    }
}

// FNC1 has the value 102 in sets B and C alike, so it needs no switch of its own. It counts in the
// check sum like any other value: 105 + 102 + 2*12 + 3*34 = 333 leaves 24.
TEST(Code128, SymbolListsWithFnc1)
{
    // "^" stands for the FNC1 marker.
    EXPECT_EQ(Code128::values(symbolList("X1234^Y")), (QList<int>{104, 56, 99, 12, 34, 102, 100, 57, 82, 106}));
    EXPECT_EQ(Code128::values(symbolList("^1234")), (QList<int>{105, 102, 12, 34, 24, 106}));
    // A run of four or five digits before an FNC1 is worth set C; before a letter it is not.
    EXPECT_EQ(Code128::values(symbolList("X12345^Y")).mid(1, 4), (QList<int>{56, 17, 99, 23}));
    // mid(1, 4) skips the start value and compares only the four after it, enough to show whether
    // the digits switched to set C.
    EXPECT_EQ(Code128::values(symbolList("X12345Y")).mid(1, 4), (QList<int>{56, 17, 18, 19}));
}

TEST(Code128, EncodesAndRefuses)
{
    auto symbol = Code128::encode("A");
    ASSERT_TRUE(symbol.has_value());
    EXPECT_EQ(symbol->width(), 46);
    EXPECT_EQ(symbol->quietLeft, 10);
    EXPECT_EQ(symbol->quietRight, 10);
    EXPECT_EQ(centeredCaption(*symbol), "A");
    EXPECT_FALSE(symbol->bearers);
    EXPECT_TRUE(symbol->longBars.isEmpty());
    // Start B, A, check, stop: 2-1-1-2-1-4 | 1-1-1-3-2-3 | … | 2-3-3-1-1-1-2.
    EXPECT_TRUE(symbol->bits().startsWith("11010010000" "10100011000"));
    EXPECT_TRUE(symbol->bits().endsWith("1100011101011"));

    const QString characters = QStringLiteral("Code 128 takes letters, digits, spaces and symbols (no accents or emoji).");
    const QString length = QStringLiteral("Code 128 here holds up to 80 characters.");
    struct Case { QString text; std::optional<BarcodeError> error; };
    // Characters are judged before length: 99 letters and an "é" exceed the limit of 80, yet the
    // error is about the character. Control characters, including tab, newline and DEL, are
    // refused, while space and tilde mark the accepted ends of the range.
    const Case cases[] = {
        {"", BarcodeError::empty()},
        {QString(80, 'x'), std::nullopt},
        {QString(81, 'x'), BarcodeError::wrongLength(length)},
        {QString(99, 'x') + QStringLiteral("é"), BarcodeError::invalidCharacters(characters)},
        {QStringLiteral("a\tb"), BarcodeError::invalidCharacters(characters)},
        {QStringLiteral("a\nb"), BarcodeError::invalidCharacters(characters)},
        {QStringLiteral("a\x7f"), BarcodeError::invalidCharacters(characters)},
        {QStringLiteral("😀"), BarcodeError::invalidCharacters(characters)},
        {QStringLiteral(" !~"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        auto result = Code128::encode(c.text);
        if (c.error)
            EXPECT_EQ(result.error(), *c.error);
        else
            EXPECT_TRUE(result.has_value());
    }
}

// The check character is the sum of the character values modulo 43. "CODE39" gives 12 + 24 + 13 +
// 14 + 3 + 9 = 75, which leaves 32, the letter W. It shows in the caption, but the asterisks that
// frame the symbol do not.
TEST(Code39, CharactersChecksAndModules)
{
    auto symbol = Code39::encode("CODE39", true);
    ASSERT_TRUE(symbol.has_value());
    EXPECT_EQ(*Code39::characters("CODE39", true), "*CODE39W*");
    EXPECT_EQ(centeredCaption(*symbol), "CODE39W");
    EXPECT_EQ(centeredCaption(*Code39::encode("CODE39", false)), "CODE39");

    auto a = Code39::encode("A", false);
    EXPECT_EQ(a->width(), 47);
    EXPECT_EQ(a->quietLeft, 10);
    EXPECT_EQ(*Code39::checkCharacter("A"), QLatin1Char('A'));
    EXPECT_EQ(*Code39::checkCharacter("HELLO WORLD"), QLatin1Char('.'));
    EXPECT_EQ(Code39::checkCharacter("A*").error().kind(), BarcodeError::Kind::invalidCharacters);
    // The asterisk: bar, wide space, bar, bar-gap… 010010100.
    EXPECT_TRUE(a->bits().startsWith("1000101110111010"));

    const QString characters =
        QStringLiteral("Code 39 takes capital letters A–Z, digits, spaces and - . $ / + % (no lowercase).");
    const QString length = QStringLiteral("Code 39 here holds up to 43 characters.");
    struct Case { QString text; std::optional<BarcodeError> error; };
    // The limit of 43 counts the text alone, so 43 letters still pass when a check character is
    // added. The 51-character case ends in a lowercase letter and must report that rather than its
    // length.
    const Case cases[] = {
        {"", BarcodeError::empty()},
        {"abc", BarcodeError::invalidCharacters(characters)},
        {"A*B", BarcodeError::invalidCharacters(characters)},
        {"A,B", BarcodeError::invalidCharacters(characters)},
        {QString(43, 'Z'), std::nullopt},
        {QString(44, 'Z'), BarcodeError::wrongLength(length)},
        {QString(50, 'Z') + "a", BarcodeError::invalidCharacters(characters)},
        {"- . $/+%", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        for (bool check : {false, true}) {
            auto result = Code39::encode(c.text, check);
            // A character is 15 modules plus a gap of one, and the last has no gap. The 2 counts
            // the asterisks, and `check` adds one when true: "A" without a check gives 3 * 16 - 1
            // = 47.
            if (c.error)
                EXPECT_EQ(result.error(), *c.error);
            else
                EXPECT_EQ(result->width(), (c.text.size() + 2 + check) * 16 - 1);
        }
    }
}

// The first flag adds a missing check digit, the second asks for bearers. The width is 4 modules
// of start, seven digit pairs of 18 and 5 of stop, 135 in all.
TEST(ITF14, DigitsCaptionAndModules)
{
    auto symbol = ITF14::encode("1501234567890", true, true);
    ASSERT_TRUE(symbol.has_value());
    EXPECT_EQ(centeredCaption(*symbol), "1 50 12345 67890 7");
    EXPECT_EQ(symbol->width(), 135);
    EXPECT_TRUE(symbol->bits().startsWith("1010"));
    EXPECT_TRUE(symbol->bits().endsWith("11101"));
    EXPECT_TRUE(symbol->bearers);
    EXPECT_EQ(symbol->quietLeft, 10);
    EXPECT_EQ(symbol->quietRight, 10);

    // Passing the full 14 digits must give the same bars and caption as completing 13. Bearers are
    // only a flag on the symbol and leave the modules alone.
    auto plain = ITF14::encode("15012345678907", false, false);
    ASSERT_TRUE(plain.has_value());
    EXPECT_FALSE(plain->bearers);
    EXPECT_EQ(plain->modules, symbol->modules);
    EXPECT_EQ(plain->caption, symbol->caption);

    EXPECT_EQ(ITF14::encode("150123456789", true, true).error(),
              BarcodeError::wrongLength("ITF-14 needs 13 digits (or 14 with the check digit)."));
    // The error carries the digit that would have been right, 7, not the 8 that was given.
    EXPECT_EQ(ITF14::encode("15012345678908", false, true).error(), BarcodeError::badCheckDigit(7));
    EXPECT_EQ(ITF14::encode("1501234567890", false, true).error(),
              BarcodeError::wrongLength("ITF-14 needs 14 digits; this has 13. " + add));
    EXPECT_EQ(ITF14::encode("1501234567890x", false, true).error(),
              BarcodeError::invalidCharacters("ITF-14 takes digits only."));
}

TEST(EAN, CompleteRefusesInOrder)
{
    struct Case { QString value; int length; QString name; bool adds; std::expected<QString, BarcodeError> result; };
    // ASCII spaces and hyphens are dropped before anything is judged, so " - -" counts as empty.
    // Tabs, no-break spaces and full-width digits are refused as characters. With `adds` on, a
    // full-length value is still accepted, and the length message names both counts.
    const Case cases[] = {
        {"03600029145", 12, "UPC-A", true, "036000291452"},
        {"03600029145", 12, "UPC-A", false,
         std::unexpected(BarcodeError::wrongLength("UPC-A needs 12 digits; this has 11. " + add))},
        {"4006381333931", 13, "EAN-13", false, "4006381333931"},
        {"4006381333932", 13, "EAN-13", false, std::unexpected(BarcodeError::badCheckDigit(1))},
        {"4006-3813 3393-1", 13, "EAN-13", false, "4006381333931"},
        {"40063813339", 13, "EAN-13", true,
         std::unexpected(BarcodeError::wrongLength("EAN-13 needs 12 digits (or 13 with the check digit)."))},
        {"40063813339311", 13, "EAN-13", true,
         std::unexpected(BarcodeError::wrongLength("EAN-13 needs 12 digits (or 13 with the check digit)."))},
        {"400638133393a", 13, "EAN-13", false, std::unexpected(BarcodeError::invalidCharacters("EAN-13 takes digits only."))},
        {"400638133\t3931", 13, "EAN-13", false, std::unexpected(BarcodeError::invalidCharacters("EAN-13 takes digits only."))},
        {QStringLiteral("400638133393１"), 13, "EAN-13", false,
         std::unexpected(BarcodeError::invalidCharacters("EAN-13 takes digits only."))},
        {QStringLiteral("4006381333931\u00a0"), 13, "EAN-13", false,
         std::unexpected(BarcodeError::invalidCharacters("EAN-13 takes digits only."))},
        {" - -", 13, "EAN-13", false, std::unexpected(BarcodeError::empty())},
        {"", 12, "UPC-A", true, std::unexpected(BarcodeError::empty())},
        // Letters are refused before the length is looked at.
        {"1x", 13, "EAN-13", false, std::unexpected(BarcodeError::invalidCharacters("EAN-13 takes digits only."))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        auto digits = EAN::complete(c.value, c.length, c.name, c.adds);
        if (c.result) {
            ASSERT_TRUE(digits.has_value());
            EXPECT_EQ(EAN::text(*digits), *c.result);
        } else {
            EXPECT_EQ(digits.error(), c.result.error());
        }
    }
}

TEST(EAN, CheckDigitsAndRestoredZeros)
{
    // Weights 3 and 1 alternate from the right, so a leading zero changes nothing. Here the
    // weighted sum is 47, and 3 brings it to 50.
    EXPECT_EQ(EAN::checkDigit(QList<int>{9, 5, 0, 1, 1, 0, 1, 5, 3, 0, 0, 0}), 3);
    EXPECT_EQ(EAN::checkDigit(QList<int>{0, 9, 5, 0, 1, 1, 0, 1, 5, 3, 0, 0, 0}), 3);
    EXPECT_EQ(EAN::checkDigit(QStringLiteral("950110153000")), 3);
    EXPECT_EQ(EAN::checkDigit(QStringLiteral("12a4")), std::nullopt);
    EXPECT_EQ(EAN::checkDigit(QString()), std::nullopt);

    // The padded text must end in its own check digit: 00360002914's is 3, so
    // 3600029145 is not a 12-digit code that lost two zeros.
    struct Case { const char* value; std::optional<QString> restored; };
    // A value that already has 12 digits gives nullopt, since no zero is missing. Separators are
    // dropped before padding, but a letter rules the value out.
    const Case cases[] = {
        {"36000291452", "036000291452"},
        {"3600029143", "003600029143"},
        {"3600029145", std::nullopt},
        {"12345", std::nullopt},
        {"36000291453", std::nullopt},
        {"036000291452", std::nullopt},
        {"3600-0291 452", "036000291452"},
        {"3600029145a", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(EAN::restoringZeros(QString::fromLatin1(c.value), 12), c.restored);
    }
}

TEST(EAN, SymbolsCaptionsAndGuards)
{
    auto ean = EAN::ean13("4006381333931", false);
    ASSERT_TRUE(ean.has_value());
    EXPECT_EQ(ean->width(), 95);
    EXPECT_EQ(ean->caption, LinearBarcode::Caption::ean13("4", "006381", "333931"));
    // Ranges are half open: the guards cover modules 0 to 2, 45 to 49 and 92 to 94. Six digits of
    // 7 modules fill each gap between them, which makes 95.
    EXPECT_EQ(ean->longBars, (QList<LinearBarcode::Range>{{0, 3}, {45, 50}, {92, 95}}));
    EXPECT_EQ(ean->quietLeft, 11);
    EXPECT_EQ(ean->quietRight, 7);
    // Leading 4 is L G L L G G: 0 in L, 0 in G, 6 in L …
    EXPECT_EQ(ean->bits().mid(3, 14), "0001101" "0100111");
    EXPECT_EQ(ean->bits().mid(45, 5), "01010");

    auto upc = EAN::upcA("03600029145", true);
    ASSERT_TRUE(upc.has_value());
    EXPECT_EQ(upc->caption, LinearBarcode::Caption::upcA("0", "36000", "29145", "2"));
    // In UPC-A the long bars also take in the first and last digits, so the outer ranges are 3 + 7
    // = 10 modules wide.
    EXPECT_EQ(upc->longBars, (QList<LinearBarcode::Range>{{0, 10}, {45, 50}, {85, 95}}));
    EXPECT_EQ(upc->quietLeft, 9);
    EXPECT_EQ(upc->quietRight, 9);
    EXPECT_EQ(upc->bits().right(10), "1101100" "101");  // the check digit 2 in R, the end guard

    // An EAN-13 with leading 0 draws the bars of the UPC-A of its last 12 digits.
    EXPECT_EQ(EAN::ean13("0036000291452", false)->modules, upc->modules);
}

TEST(Linear, SameModulesAsAReferenceEncoder)
{
    // Drawn by zint for the same values (its Code 39 widened from 2 to 3 modules per wide element).
    struct Case { std::expected<LinearBarcode, BarcodeError> symbol; const char* bits; };
    const Case cases[] = {
        {EAN::ean13("4006381333931", false),
         "10100011010100111010111101111010001001011001101010100001010000101000010111010010000101100110101"},
        {EAN::ean13("712345678901", true),
         "10100110010011011011110100111010110001000010101010100010010010001110100111001011001101001110101"},
        {EAN::upcA("036000291452", false),
         "10100011010111101010111100011010001101000110101010110110011101001100110101110010011101101100101"},
        {ITF14::encode("15012345678907", false, true),
         "101011100010100010111010001011101110100010001110001010111010001011100010111010111011101000100011101000101"
         "110001010101110111000100011101"},
        {Code39::encode("CODE39", true),
         "100010111011101011101110100010101110101110100010101011100010111011101011100010101110111000101010101110001"
         "01110101110001110101010100010111011101"},
    };
    // The symbols were encoded while the table was built. A refused one ends the test here, before
    // its bits are read.
    for (const Case& c : cases) {
        ASSERT_TRUE(c.symbol.has_value());
        EXPECT_EQ(c.symbol->bits(), c.bits);
    }
}
