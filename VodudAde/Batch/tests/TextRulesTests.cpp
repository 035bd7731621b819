#include "Batch/ShortText.h"
#include "Batch/StackedText.h"

#include <gtest/gtest.h>

using namespace VodudAde;

TEST(ShortText, ShortensInTheMiddleByCharacters)
{
    const QString mug = QStringLiteral("Vintage stoneware coffee mug with handle");
    struct Case {
        QString text;
        int limit;
        QString expected;
    } cases[] = {
        {"Hello", 1, "H…"},
        {"Hello", 2, "H…"},
        {"Hello", 4, "Hel…"},
        // A text within the limit is only trimmed.
        {"Hello", 5, "Hello"},
        {"  Hello \n", 5, "Hello"},
        {"Hello", 0, "Hello"},
        {"Hello", -3, "Hello"},
        {mug, 20, "Vintage … handle"},
        {mug, 30, "Vintage stoneware … handle"},
        {mug, 40, mug},
        // No space near the cut: the head and tail are cut where they fall.
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 10, "ABCD … XYZ"},
        // Separators at the cut are trimmed from the head.
        {"Red, green, blue and yellow things", 12, "Red … ngs"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortText::middle(c.text, c.limit), c.expected) << c.text.toStdString() << " / " << c.limit;
}

TEST(ShortText, CountsGraphemeClustersNotCodeUnits)
{
    // Each flag is two code points (four UTF-16 units) but one character.
    const QString flags = QStringLiteral("🇫🇷🇩🇪🇮🇹🇪🇸🇵🇹🇬🇧");
    EXPECT_EQ(ShortText::middle(flags, 6), flags);
    EXPECT_EQ(ShortText::middle(flags, 3), QStringLiteral("🇫🇷🇩🇪…"));
    // "e" with a combining acute accent stays whole.
    const QString accents = QStringLiteral("e\u0301e\u0301e\u0301e\u0301");
    EXPECT_EQ(ShortText::middle(accents, 2), QStringLiteral("e\u0301…"));
}

TEST(StackedText, PutsEveryWordOnItsOwnLine)
{
    EXPECT_EQ(StackedText::lines("  Blue\tmug \r\n with  handle "), "Blue\nmug\nwith\nhandle");
    EXPECT_EQ(StackedText::lines(""), "");
    EXPECT_EQ(StackedText::count(""), 1);
    EXPECT_EQ(StackedText::count("a\n\nb"), 3);
}
