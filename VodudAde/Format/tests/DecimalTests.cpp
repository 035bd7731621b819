/*
 * Checks a decimal number type by its printed text, so a failure shows the digits that went wrong.
 * Inputs go through one parsing helper, and results are compared as strings, except where
 * equality, order, hashing or not-a-number is itself the subject. The tests are independent of
 * each other and share no state. Together they fix the accepted syntax, the 38-digit capacity, the
 * rounding directions and the rule that impossible results become not-a-number.
 */
#include "Format/Decimal.h"

#include <gtest/gtest.h>

using VodudAde::Decimal;

namespace {

// A refused text is reported with its content but doesn't stop the test: the caller goes on with
// not-a-number instead of reading an empty optional.
Decimal D(const char* text)
{
    auto d = Decimal::parse(QString::fromLatin1(text));
    EXPECT_TRUE(d.has_value()) << text;
    return d.value_or(Decimal::notANumber());
}

} // namespace

TEST(Decimal, ParsesAndWritesPlainText)
{
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"0", "0"}, {"-0", "0"}, {"007", "7"}, {"1234.50", "1234.5"}, {"-3", "-3"}, {"+3.25", "3.25"},
        {".5", "0.5"}, {"5.", "5"}, {"0.000", "0"}, {"-0.01", "-0.01"},
        {"12345678901234567890123456789012345678", "12345678901234567890123456789012345678"},
        // 39 significant digits: the last is rounded off, halves away from zero.
        {"1.23456789012345678901234567890123456785", "1.2345678901234567890123456789012345679"},
        {"0.00000000000000000000000000000000000000000001", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(D(c.in).toString(), QString::fromLatin1(c.out)) << c.in;
}

TEST(Decimal, RefusesTextThatIsNotAPlainNumber)
{
    // The last entry has 39 digits and no point. Dropping one would change its magnitude, so it is
    // refused, whereas the 39-digit fraction in the test above loses only its last decimal.
    for (const char* in : {"", "-", ".", "+.", "1,5", "1.2.3", " 1", "1 ", "1e3", "abc", "--1", "0x10",
                           "123456789012345678901234567890123456789"})
        EXPECT_FALSE(Decimal::parse(QString::fromLatin1(in)).has_value()) << in;
    // Digits of other scripts are not read as numbers.
    EXPECT_FALSE(Decimal::parse(QStringLiteral("\u0661\u0662")).has_value());
}

TEST(Decimal, RoundsHalvesAwayFromZero)
{
    struct Case { const char* in; int places; Decimal::Rounding mode; const char* out; };
    using R = Decimal::Rounding;
    // `down` goes toward minus infinity and `up` toward plus infinity, not toward and away from
    // zero: -7.01 becomes -8 and -7.99 becomes -7. Asking for more places than the value has
    // changes nothing.
    const Case cases[] = {
        {"0.005", 2, R::plain, "0.01"},     {"-0.005", 2, R::plain, "-0.01"},
        {"0.0049999", 2, R::plain, "0"},    {"2.675", 2, R::plain, "2.68"},
        {"7.191", 2, R::plain, "7.19"},     {"9.375", 2, R::plain, "9.38"},
        {"99.995", 2, R::plain, "100"},     {"1.5", 0, R::plain, "2"},
        {"-2.5", 0, R::plain, "-3"},        {"7.99", 0, R::down, "7"},
        {"-7.01", 0, R::down, "-8"},        {"7.01", 0, R::up, "8"},
        {"-7.99", 0, R::up, "-7"},          {"7.5", 3, R::plain, "7.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(D(c.in).rounded(c.places, c.mode).toString(), QString::fromLatin1(c.out)) << c.in;
    // Unlike `rounded`, `toString` with a place count pads with zeros. The sign is decided after
    // rounding, so -0.004 prints without a minus.
    EXPECT_EQ(D("7.5").toString(2), QStringLiteral("7.50"));
    EXPECT_EQ(D("7").toString(2), QStringLiteral("7.00"));
    EXPECT_EQ(D("-0.004").toString(2), QStringLiteral("0.00"));
    EXPECT_EQ(D("12.345").toString(0), QStringLiteral("12"));
}

TEST(Decimal, ArithmeticIsExact)
{
    // Binary doubles would give 0.30000000000000004 here.
    EXPECT_EQ((D("0.1") + D("0.2")).toString(), QStringLiteral("0.3"));
    EXPECT_EQ((D("12.00") - D("5")).toString(), QStringLiteral("7"));
    EXPECT_EQ((D("5") - D("12.5")).toString(), QStringLiteral("-7.5"));
    EXPECT_EQ((D("7.99") * D("90") / D("100")).toString(), QStringLiteral("7.191"));
    // 12.5 × 75 = 937.5, divided by 100 is 9.375, and the half rounds up to 9.38.
    EXPECT_EQ((D("12.5") * D("75") / D("100")).rounded(2).toString(), QStringLiteral("9.38"));
    EXPECT_EQ((D("1") / D("3")).toString(), QStringLiteral("0.33333333333333333333333333333333333333"));
    EXPECT_EQ((D("2") / D("3")).toString(), QStringLiteral("0.66666666666666666666666666666666666667"));
    EXPECT_EQ((D("-10") / D("4")).toString(), QStringLiteral("-2.5"));
    EXPECT_TRUE((D("1") / D("0")).isNaN());
    // 38 nines plus one no longer fits.
    EXPECT_TRUE((D("99999999999999999999999999999999999999") + D("1")).isNaN());
    // A product beyond 38 digits keeps its leading digits.
    EXPECT_EQ((D("1.0000000000000000001") * D("1.0000000000000000001")).toString(),
              QStringLiteral("1.0000000000000000002"));
    EXPECT_EQ((D("-0.5") * D("0")).toString(), QStringLiteral("0"));
}

TEST(Decimal, ComparesByValue)
{
    EXPECT_EQ(D("1.50"), D("1.5"));
    EXPECT_EQ(Decimal(0), D("-0.00"));
    EXPECT_LT(D("-2"), D("-1.99"));
    EXPECT_LT(D("0.01"), D("0.1"));
    EXPECT_GT(D("100"), D("99.999"));
    // Equal values must hash alike for use as hash keys, so trailing zeros mustn't reach the hash.
    EXPECT_EQ(qHash(D("1.50")), qHash(D("1.5")));
    const Decimal nan = Decimal::notANumber();
    EXPECT_FALSE(nan == nan);
    EXPECT_FALSE(nan < Decimal(1));
    EXPECT_FALSE(nan > Decimal(1));
    EXPECT_TRUE((nan + Decimal(1)).isNaN());
    // The magnitude of INT64_MIN doesn't fit a signed 64-bit integer, so negating it in that type
    // would overflow.
    EXPECT_EQ(Decimal(INT64_MIN).toString(), QStringLiteral("-9223372036854775808"));
    EXPECT_EQ(Decimal::fromParts(-1234, 2).toString(), QStringLiteral("-12.34"));
}

TEST(Decimal, ConvertsDoublesThroughTheirShortestText)
{
    // The double nearest 0.1 is slightly more than 0.1; its shortest text that reads back the same
    // is used instead of its exact expansion.
    EXPECT_EQ(Decimal::fromDouble(0.1).toString(), QStringLiteral("0.1"));
    EXPECT_EQ(Decimal::fromDouble(100.0 - 12.5).toString(), QStringLiteral("87.5"));
    EXPECT_EQ(Decimal::fromDouble(-25).toString(), QStringLiteral("-25"));
    EXPECT_TRUE(Decimal::fromDouble(std::numeric_limits<double>::quiet_NaN()).isNaN());
    // 1e300 has 301 digits before the point, far beyond the capacity.
    EXPECT_TRUE(Decimal::fromDouble(1e300).isNaN());
}
