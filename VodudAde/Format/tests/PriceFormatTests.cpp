/*
 * Checks both directions of price handling: reading typed text into an amount, and cutting such
 * text into sign, symbol, whole part and cents for display. The first table covers parsing alone,
 * with the decimal-comma preference given as a flag. The second passes text through parsing and
 * layout together, where the notation chooses that preference as well as the marks and the
 * symbol's place. The last test guards the one way of writing a price that must not depend on the
 * notation.
 */
#include "Format/PriceFormat.h"

#include <gtest/gtest.h>

using namespace VodudAde;

namespace {

// No-break spaces look like ordinary ones in source, so the expected texts use names for them. The
// first separates symbol and amount; the narrow one groups thousands under `symbolAfterSpaced`.
const QString nbsp = QStringLiteral("\u00A0");
const QString narrow = QStringLiteral("\u202F");

} // namespace

TEST(PriceFormat, ReadsPricesWrittenInTheCommonWays)
{
    struct Case {
        const char* text; // UTF-8
        // In this table the flag changes the result only for a lone point with three digits after
        // it: "12.345" is 12345 with it, and 12.345 rounded to 12.35 without it.
        bool decimalComma;
        const char* amount; // nullptr: no price
    };
    // Amounts come back rounded to two places, with trailing zeros dropped by `toString`. Currency
    // codes are accepted in either case, before or after the number, with or without a space.
    // Other words, such as "CHF" or "kr", make the whole text no price.
    const Case cases[] = {
        {"$1,234.50", false, "1234.5"},
        {"1.234,50 €", false, "1234.5"},
        {"1 234,50 €", true, "1234.5"},
        {"1\u202F234,50\u00A0€", true, "1234.5"},
        {"USD 1234.5", false, "1234.5"},
        {"1234.5usd", false, "1234.5"},
        {"€12", false, "12"},
        {"-3", false, "-3"},
        {"  -$3.10\n", false, "-3.1"},
        {"eur 7", true, "7"},
        {"GBP£9.99", false, "9.99"},
        {"¥1,500", false, "1500"},
        {"₹ 12,5", true, "12.5"},
        // One comma: decimal with one or two characters after it, else thousands.
        {"12,5", false, "12.5"},
        {"12,50", true, "12.5"},
        {"1,500", false, "1500"},
        {"1,500", true, "1500"},
        {"12,", false, "12"},
        {",5", false, "0.5"},
        {"1,5000", false, "15000"},
        // One point: decimal, unless a decimal-comma reader sees three after it.
        {"1.500", true, "1500"},
        {"1.500", false, "1.5"},
        {"12.345", true, "12345"},
        {"12.345", false, "12.35"},
        {"1.5", true, "1.5"},
        {"1.5", false, "1.5"},
        {"1.5000", true, "1.5"},
        // Both marks: the later one is decimal.
        {"1,234.56", true, "1234.56"},
        {"1.234.567,891", false, "1234567.89"},
        // Several of one mark and none of the other: all group thousands.
        {"1.234.567", false, "1234567"},
        {"1,234,567", true, "1234567"},
        // Rounding halves away from zero.
        {"0.005", false, "0.01"},
        {"-0.005", false, "-0.01"},
        {"0.004", false, "0"},
        {"-0.004", false, "0"},
        {"2.675", false, "2.68"},
        {"99.995", false, "100"},
        // No price.
        {"", false, nullptr},
        {"   ", false, nullptr},
        {"-", false, nullptr},
        {".", false, nullptr},
        {"abc", false, nullptr},
        {"12 CHF", false, nullptr},
        {"kr 12", false, nullptr},
        {"ca. 5", false, nullptr},
        {"(12)", false, nullptr},
        {"12 - 3", false, nullptr},
        {"3-", false, nullptr},
        {"--3", false, nullptr},
        {"USD", false, nullptr},
        {"$", false, nullptr},
        {"1,2.3.4", false, nullptr}, // the point is decimal, leaving two points
        {"\u0661\u0662", false, nullptr}, // Arabic-Indic digits
        {"123456789012345678901234567890123456789", false, nullptr},
    };
    for (const auto& c : cases) {
        // Symbols and no-break spaces take several bytes in UTF-8; reading them as Latin-1 would
        // turn each byte into a character of its own.
        const QString text = QString::fromUtf8(c.text);
        const auto amount = PriceFormat::parse(text, c.decimalComma);
        if (!c.amount) {
            // The message after `<<` is evaluated only when the expectation fails, which is when
            // an amount exists to print.
            EXPECT_FALSE(amount.has_value()) << c.text << " read as " << qPrintable(amount->toString());
            continue;
        }
        // ASSERT leaves the test on failure, which keeps the next line from reading an empty
        // optional.
        ASSERT_TRUE(amount.has_value()) << c.text;
        EXPECT_EQ(amount->toString(), QString::fromLatin1(c.amount)) << c.text << " comma " << c.decimalComma;
    }
}

TEST(PriceFormat, CutsPricesIntoPartsForEveryNotation)
{
    struct Case {
        const char* text;
        const char* symbol;
        PriceNotation notation;
        bool negative;
        // `whole` and `plain` are QString because some expected values are joined from the
        // no-break space constants.
        QString whole;
        const char* cents;
        QString plain;
    };
    using N = PriceNotation;
    // The minus stands before the symbol when the symbol comes first, and an empty symbol takes
    // its space with it: -7 under `symbolAfter` ends right after the cents. The symbol is a
    // separate argument and isn't checked against the currencies that parsing knows, so "CHF" and
    // "kr" work here.
    const Case cases[] = {
        {"1234.5", "$", N::symbolFirst, false, "1,234", "50", "$1,234.50"},
        {"1234.5", "€", N::symbolFirstComma, false, "1.234", "50", "€" + nbsp + "1.234,50"},
        {"1234,5", "€", N::symbolAfter, false, "1.234", "50", "1.234,50" + nbsp + "€"},
        {"1234.5", "€", N::symbolAfterSpaced, false, "1" + narrow + "234", "50",
         "1" + narrow + "234,50" + nbsp + "€"},
        {"-1234.5", "$", N::symbolFirst, true, "1,234", "50", "-$1,234.50"},
        {"-1234.5", "€", N::symbolFirstComma, true, "1.234", "50", "-€" + nbsp + "1.234,50"},
        {"-12", "€", N::symbolAfter, true, "12", "00", "-12,00" + nbsp + "€"},
        {"7", "", N::symbolFirst, false, "7", "00", "7.00"},
        {"7", "", N::symbolAfterSpaced, false, "7", "00", "7,00"},
        {"-7", "", N::symbolAfter, true, "7", "00", "-7,00"},
        {"0", "$", N::symbolFirst, false, "0", "00", "$0.00"},
        {"999", "$", N::symbolFirst, false, "999", "00", "$999.00"},
        {"1234567.891", "CHF", N::symbolFirst, false, "1,234,567", "89", "CHF1,234,567.89"},
        {"0.5", "kr", N::symbolAfter, false, "0", "50", "0,50" + nbsp + "kr"},
        // The decimal-comma reading follows the notation: "1.500" is 1500
        // under a comma notation and 1.50 under symbolFirst.
        {"1.500", "€", N::symbolAfter, false, "1.500", "00", "1.500,00" + nbsp + "€"},
        {"1.500", "$", N::symbolFirst, false, "1", "50", "$1.50"},
        // A price that rounds to zero is not negative.
        {"-0.001", "$", N::symbolFirst, false, "0", "00", "$0.00"},
    };
    for (const auto& c : cases) {
        const auto parts = PriceFormat::parts(QString::fromUtf8(c.text), QString::fromUtf8(c.symbol), c.notation);
        ASSERT_TRUE(parts.has_value()) << c.text;
        EXPECT_EQ(parts->symbol, QString::fromUtf8(c.symbol));
        EXPECT_EQ(parts->negative, c.negative) << c.text;
        EXPECT_EQ(parts->whole, c.whole) << c.text;
        EXPECT_EQ(parts->cents, QString::fromLatin1(c.cents)) << c.text;
        EXPECT_EQ(parts->notation, c.notation);
        EXPECT_EQ(parts->plain(), c.plain) << c.text << " gave " << qPrintable(parts->plain());
    }
    // Text that parsing refuses gives no parts at all, rather than a zero price.
    EXPECT_FALSE(PriceFormat::parts(u"ca. 5", QStringLiteral("$"), PriceNotation::symbolFirst).has_value());
}

// Only three digits after a lone point can be taken for a thousands group, so "1234.56" keeps its
// cents even where the comma is decimal. The whole part isn't compared, because its group mark
// differs between notations.
TEST(PriceFormat, APointPriceWithTwoDecimalsReadsTheSameUnderEveryNotation)
{
    for (PriceNotation n : allCases<PriceNotation>()) {
        const auto parts = PriceFormat::parts(u"1234.56", QString(), n);
        ASSERT_TRUE(parts.has_value());
        EXPECT_EQ(parts->cents, QStringLiteral("56")) << qPrintable(rawValue(n));
    }
}
