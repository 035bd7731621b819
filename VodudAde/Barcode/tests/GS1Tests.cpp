/*
 * Checks how GS1 text becomes a Code 128 symbol. GS1::parse reads either (AI)value pairs or the
 * plain form a scanner gives, and returns a list of elements or the first error. From that list,
 * symbols yields the character sequence with its FNC1 markers and caption writes the parenthesised
 * text; values and encode start from the raw text again. Separators follow from the identifiers,
 * so the tests cover their effect on length as well as on the encoded values.
 */
#include "Barcode/Code128.h"
#include "Barcode/GS1.h"

#include <gtest/gtest.h>

using namespace VodudAde;

namespace {

// The ASCII group separator, which in plain text marks where a variable-length value ends.
const QString gs = QString(QChar(0x1D));

// Flattens a parse result to text such as "01=09501101530003|10=AB12", so one string comparison
// covers identifiers, values and order.
QString elementsText(const QList<GS1::Element>& elements)
{
    QStringList parts;
    for (const auto& e : elements)
        parts << e.ai + "=" + e.value;
    return parts.join(QLatin1Char('|'));
}

} // namespace

TEST(GS1, ParsesBothForms)
{
    struct Case { QString text; bool adds; QString elements; };
    // In the plain form a fixed-length value needs no separator: after 01 the parser takes 14
    // digits, and what follows must be the next identifier, here 10. A variable-length value runs
    // to the separator or the end. The ]C1 prefix and surrounding blanks are dropped. Day 00 and
    // 250231 both pass, so a day is not held to the length of its month.
    const Case cases[] = {
        {"(01)09501101530003(10)AB12", false, "01=09501101530003|10=AB12"},
        {"]C10109501101530003" + gs + "10AB12", false, "01=09501101530003|10=AB12"},
        {"010950110153000310AB12", false, "01=09501101530003|10=AB12"},
        {" \t(01)09501101530003(10)AB12 ", false, "01=09501101530003|10=AB12"},
        {"(01)0950110153000", true, "01=09501101530003"},
        {"10AB12" + gs + "21XY" + gs + "17250231", false, "10=AB12|21=XY|17=250231"},
        {"(3102)000150", false, "3102=000150"},
        {"(17)250231", false, "17=250231"},
        {"(17)251200", false, "17=251200"},
        {"(414)5412345000013", false, "414=5412345000013"},
        {"(99)" + QString(40, 'z'), false, "99=" + QString(40, 'z')},
        {"(10)!\"%&'*+,-./:;<=>?_", false, "10=!\"%&'*+,-./:;<=>?_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        auto elements = GS1::parse(c.text, c.adds);
        // Stops before the list is read, and prints the parser's own message for the failing text.
        ASSERT_TRUE(elements.has_value()) << elements.error().errorDescription().toStdString();
        EXPECT_EQ(elementsText(*elements), c.elements);
    }
}

TEST(GS1, RefusesWithTheElementsName)
{
    // This hint belongs only to a number that is exactly its check digit short. The much shorter
    // 0109501 gets a message without it.
    const QString add = QStringLiteral("If the sheet leaves off check digits, turn on “Add missing check digits”.");
    const QString characters = QStringLiteral(" has a character GS1 doesn’t allow (letters, digits and common symbols only).");
    struct Case { QString text; BarcodeError error; };
    // Each message opens with the identifier and name of the element at fault, so a long value can
    // be corrected in the right place. The check digit error carries the digit expected:
    // 0950110153000 calls for 3, and the text ends in 4.
    const Case cases[] = {
        {"", BarcodeError::empty()},
        {" \t ", BarcodeError::empty()},
        {"]C1", BarcodeError::empty()},
        {"(01)0950110153000", BarcodeError::wrongLength("(01) GTIN needs 14 digits; this has 13. " + add)},
        {"(01)09501101530004", BarcodeError::badCheckDigit(3)},
        {"(01)0950110153000a", BarcodeError::invalidCharacters("(01) GTIN takes digits only.")},
        {"(17)251301", BarcodeError::invalidCharacters("(17) Expiry date is a date written YYMMDD.")},
        {"(17)251232", BarcodeError::invalidCharacters("(17) Expiry date is a date written YYMMDD.")},
        {"(17)25123", BarcodeError::wrongLength("(17) Expiry date needs 6 digits; this has 5.")},
        {"(3702)12", BarcodeError::invalidCharacters("(3702) isn’t an Application Identifier this app knows.")},
        {"(99)", BarcodeError::wrongLength("(99) Company internal is empty.")},
        {"(10)AB C", BarcodeError::invalidCharacters("(10) Batch or lot" + characters)},
        {"(10)AB)C", BarcodeError::invalidCharacters("(10) Batch or lot" + characters)},
        {QStringLiteral("(10)ABé"), BarcodeError::invalidCharacters("(10) Batch or lot" + characters)},
        {"(10)" + QString(21, 'A'), BarcodeError::wrongLength("(10) Batch or lot holds up to 20 characters; this has 21.")},
        {"(1)23", BarcodeError::invalidCharacters("“(1)” isn’t an Application Identifier: they’re 2 to 4 digits.")},
        {"(1A)23", BarcodeError::invalidCharacters("“(1A)” isn’t an Application Identifier: they’re 2 to 4 digits.")},
        {"(12345)6", BarcodeError::invalidCharacters("“(12345)” isn’t an Application Identifier: they’re 2 to 4 digits.")},
        {"(01", BarcodeError::invalidCharacters("Write GS1-128 as (AI)value pairs, like (01)09501101530003(10)AB12.")},
        {"5512345", BarcodeError::invalidCharacters("Couldn’t find the Application Identifier in “5512…”. Try the (AI)value form.")},
        {"5", BarcodeError::invalidCharacters("Couldn’t find the Application Identifier in “5…”. Try the (AI)value form.")},
        // The first failing element ends the parse; unknown codes are judged after the form.
        {"(3702)12(1)", BarcodeError::invalidCharacters("“(1)” isn’t an Application Identifier: they’re 2 to 4 digits.")},
        {"(10)AB C(01)x", BarcodeError::invalidCharacters("(10) Batch or lot" + characters)},
        // Plain form: a fixed-length value cut short is judged as such.
        {"0109501", BarcodeError::wrongLength("(01) GTIN needs 13 digits (or 14 with the check digit).")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        auto elements = GS1::parse(c.text, false);
        ASSERT_FALSE(elements.has_value());
        EXPECT_EQ(elements.error(), c.error) << elements.error().errorDescription().toStdString();
    }
}

// Identifier digits count towards the 48 but parentheses don't. A separator counts only after a
// variable-length value with another element behind it, so the last value adds none and neither
// does the fixed-length 01.
TEST(GS1, LengthCountsSeparators)
{
    // 2 + 20, FNC1, 2 + 20: 45.
    const QString twenty(20, 'A');
    EXPECT_TRUE(GS1::parse("(10)" + twenty + "(21)" + twenty, false).has_value());
    // 2 + 20, FNC1, 2 + 20, FNC1, 2 + 2: 50.
    EXPECT_EQ(GS1::parse("(10)" + twenty + "(21)" + twenty + "(20)12", false).error(),
              BarcodeError::wrongLength("GS1-128 holds up to 48 characters; this has 50."));
    // Exactly 48: (01) 16 + (10) 2+20 + FNC1 + (21) 2+7 = 48; one more is 49.
    const QString at48 = "(01)09501101530003(10)" + twenty + "(21)1234567";
    EXPECT_TRUE(GS1::parse(at48, false).has_value());
    EXPECT_EQ(GS1::parse(at48 + "8", false).error(),
              BarcodeError::wrongLength("GS1-128 holds up to 48 characters; this has 49."));
}

TEST(GS1, SymbolsValuesAndCaption)
{
    auto elements = GS1::parse("(01)09501101530003(10)AB12", false);
    ASSERT_TRUE(elements.has_value());
    // FNC1 leads the data, and none stands between the two elements because 01 has a fixed length.
    QList<int> expectedSymbols{Code128::fnc1Marker};
    for (QChar c : QStringLiteral("010950110153000310AB12"))
        expectedSymbols.append(c.unicode());
    EXPECT_EQ(GS1::symbols(*elements), expectedSymbols);
    // 105 starts in set C, where each value is a digit pair, and 102 is FNC1. 100 then switches to
    // set B for AB12. The weighted sum is 3441, which leaves 42 modulo 103 as the check value
    // before the stop, 106.
    EXPECT_EQ(*GS1::values("(01)09501101530003(10)AB12", false),
              (QList<int>{105, 102, 1, 9, 50, 11, 1, 53, 0, 3, 10, 100, 33, 34, 17, 18, 42, 106}));
    // With the batch first the symbol starts in set B (104), and a second 102 ends the
    // variable-length value. 99 then switches to set C for the digits.
    EXPECT_EQ(*GS1::values("(10)AB12(01)09501101530003", false),
              (QList<int>{104, 102, 17, 16, 33, 34, 17, 18, 102, 99, 1, 9, 50, 11, 1, 53, 0, 3, 14, 106}));
    EXPECT_EQ(GS1::caption(*elements), "(01)09501101530003(10)AB12");

    auto symbol = GS1::encode("(01)0950110153000(10)AB12", true);
    ASSERT_TRUE(symbol.has_value());
    // The caption shows the completed number, with the 3 that was added, so the printed text
    // matches the bars.
    EXPECT_EQ(symbol->caption, LinearBarcode::Caption::centered("(01)09501101530003(10)AB12"));
    EXPECT_EQ(symbol->quietLeft, 10);
    EXPECT_EQ(symbol->quietRight, 10);
    // Eighteen values of 11 modules, plus 2 because the stop pattern is 13 wide: 200.
    EXPECT_EQ(symbol->width(), 18 * 11 + 2);
    // The first digits don't settle the answer: 414 goes without a separator while 422 needs one.
    EXPECT_TRUE(GS1::needsSeparator("10"));
    EXPECT_FALSE(GS1::needsSeparator("3102"));
    EXPECT_FALSE(GS1::needsSeparator("414"));
    EXPECT_TRUE(GS1::needsSeparator("422"));
}
