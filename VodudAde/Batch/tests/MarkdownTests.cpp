/*
 * Checks price markdowns: the trip to JSON and back, the wording of titles, and the reduced price
 * worked out from a price text. A markdown is plain data (a kind, a value and a rounding) that the
 * cases build in place, so the tests share no state and can run in any order. The price cases sit
 * in a table where an empty expected value means that no reduced price may come out.
 */
#include "Batch/Markdown.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <limits>

using namespace VodudAde;

TEST(MarkdownJson, RoundTripsAndRefusesUnknownCases)
{
    const Markdown markdown{Markdown::Kind::amount, 2.5, Markdown::Rounding::ninetyNine};
    const auto back = Markdown::fromJson(markdown.toJson());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, markdown);

    // Each text breaks one rule: a missing rounding, an unknown kind, a name in the wrong case, a
    // number written as a string, and an array in place of an object. Keep new texts well-formed:
    // one that doesn't parse arrives as an empty array, so its own mistake would go untested.
    const char* bad[] = {
        R"({"kind":"percent","value":10})",
        R"({"kind":"half","value":10,"rounding":"exact"})",
        R"({"kind":"percent","value":10,"rounding":"Exact"})",
        R"({"kind":"percent","value":"10","rounding":"exact"})",
        R"([1,2])",
    };
    for (const char* text : bad) {
        const auto json = QJsonDocument::fromJson(text);
        const QJsonValue value = json.isObject() ? QJsonValue(json.object()) : QJsonValue(json.array());
        EXPECT_FALSE(Markdown::fromJson(value).has_value()) << text;
    }
}

TEST(MarkdownTitle, WritesWholeNumbersPlainAndOthersWithCents)
{
    // The currency sign is passed for percentages too, and must not show up in their titles.
    EXPECT_EQ((Markdown{Markdown::Kind::percent, 25, Markdown::Rounding::exact}.title("$")), "25% off");
    EXPECT_EQ((Markdown{Markdown::Kind::percent, 12.5, Markdown::Rounding::exact}.title("$")), "12.50% off");
    EXPECT_EQ((Markdown{Markdown::Kind::amount, 2, Markdown::Rounding::exact}.title("$")), "$2 off");
    EXPECT_EQ((Markdown{Markdown::Kind::amount, 2.5, Markdown::Rounding::exact}.title("€")), "€2.50 off");
    EXPECT_EQ(Markdown::title(Markdown::Rounding::ninetyNine), "Down to .99");
}

TEST(MarkdownApply, ReducesPricesInExactDecimals)
{
    using K = Markdown::Kind;
    using R = Markdown::Rounding;
    // Rounding only goes down: 25 percent off 10.00 leaves 7.50, which becomes 6.99 or 7.00. Where
    // that would leave nothing, the unrounded result stands, as with 0.75 from 1.00. There is no
    // result when the reduction uses up the price (12 off 12.00) or vanishes in the cents (0.01
    // percent off 7.99 is 7.989201, which is 7.99 again).
    struct Case {
        Markdown markdown;
        QString price;
        std::optional<QString> expected;
    } cases[] = {
        {{K::percent, 25, R::exact}, "10.00", "7.50"},
        {{K::percent, 25, R::ninetyNine}, "10.00", "6.99"},
        {{K::percent, 25, R::whole}, "10.00", "7.00"},
        {{K::percent, 10, R::exact}, "7.99", "7.19"},
        {{K::percent, 10, R::ninetyNine}, "7.99", "6.99"},
        {{K::percent, 25, R::ninetyNine}, "1.00", "0.75"},
        {{K::percent, 25, R::whole}, "1.00", "0.75"},
        {{K::amount, 5, R::ninetyNine}, "12.00", "6.99"},
        {{K::amount, 12, R::exact}, "12.00", std::nullopt},
        {{K::amount, 0.1, R::exact}, "0.30", "0.20"}, // no binary rounding error
        {{K::percent, 0.01, R::exact}, "7.99", std::nullopt},
        {{K::percent, 100, R::exact}, "7.99", std::nullopt},
        {{K::percent, 0, R::exact}, "7.99", std::nullopt},
        {{K::percent, -5, R::exact}, "7.99", std::nullopt},
        {{K::percent, std::numeric_limits<double>::quiet_NaN(), R::exact}, "7.99", std::nullopt},
        {{K::amount, std::numeric_limits<double>::infinity(), R::exact}, "7.99", std::nullopt},
        {{K::percent, 50, R::exact}, "0", std::nullopt},
        {{K::percent, 50, R::exact}, "free", std::nullopt},
        {{K::percent, 50, R::exact}, "$7", "3.50"},
        {{K::percent, 20, R::whole}, "5.00", "4.00"},
        {{K::amount, 0.5, R::whole}, "5.20", "4.00"},
        {{K::amount, 0.5, R::whole}, "1.20", "0.70"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.markdown.apply(c.price, false), c.expected)
            << c.price.toStdString() << " " << c.markdown.value;
    // With true the comma is read as the decimal sign: 12.50 less a quarter is 9.375, written with
    // a point as 9.38.
    EXPECT_EQ((Markdown{K::percent, 25, R::exact}.apply("12,50", true)), "9.38");
}
