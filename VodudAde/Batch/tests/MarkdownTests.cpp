#include "Batch/Markdown.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace VodudAde;

TEST(MarkdownJson, RoundTripsAndRefusesUnknownCases)
{
    const Markdown markdown{Markdown::Kind::amount, 2.5, Markdown::Rounding::ninetyNine};
    const auto back = Markdown::fromJson(markdown.toJson());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, markdown);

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
    EXPECT_EQ((Markdown{Markdown::Kind::percent, 25, Markdown::Rounding::exact}.title("$")), "25% off");
    EXPECT_EQ((Markdown{Markdown::Kind::percent, 12.5, Markdown::Rounding::exact}.title("$")), "12.50% off");
    EXPECT_EQ((Markdown{Markdown::Kind::amount, 2, Markdown::Rounding::exact}.title("$")), "$2 off");
    EXPECT_EQ((Markdown{Markdown::Kind::amount, 2.5, Markdown::Rounding::exact}.title("€")), "€2.50 off");
    EXPECT_EQ(Markdown::title(Markdown::Rounding::ninetyNine), "Down to .99");
}
