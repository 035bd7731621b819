// Pasted FNSKU lists and joined address columns.
#include "Batch/AddressColumns.h"
#include "Batch/FNSKU.h"
#include "Model/LabelSize.h"

#include <gtest/gtest.h>

using namespace VodudAde;

// Each line of the paste uses a different separator or a different fault. Tabs and commas split a
// line into fields, with quotes protecting a comma, while a line split at spaces has a code and
// the rest as its title. The condition defaults to New and the quantity stays blank if missing.
TEST(FNSKUPaste, ReadsTabsCommasAndSpaces)
{
    const QString paste = QStringLiteral(
        "FNSKU\tTitle\tCondition\tQty\r\n"
        "X001ABCDEF\tBlue mug\t11\t2\n"
        "\n"
        "x001abcdeg Blue mug with handle\n"
        "X001ABCDEH, \"Mug, large\", used good, 3\r"
        "B00ABC\n"
        "X001ABCDEJ\tTitle only\n"
        "X001-BCDEF extra\n"
        "X001ABCDEFG\n"
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 more\n"
        "fnsku code,title\n");
    const auto pasted = FNSKU::table(paste);
    EXPECT_EQ(pasted.table.headers, FNSKU::headers());
    EXPECT_EQ(pasted.table.sourceName, "Pasted FNSKUs");
    const QList<QStringList> rows{
        {"X001ABCDEF", "Blue mug", "New", "2"},
        {"X001ABCDEG", "Blue mug with handle", "New", ""},
        {"X001ABCDEH", "Mug, large", "Used - Good", "3"},
        {"X001ABCDEJ", "Title only", "New", ""},
    };
    EXPECT_EQ(pasted.table.rows, rows);
    EXPECT_EQ(pasted.table.rowNumbers, (QList<std::int64_t>{2, 3, 4, 5}));
    const QStringList problems{
        "Line 6: “B00ABC” isn’t an FNSKU (10 letters and digits).",
        "Line 8: “X001-BCDEF” isn’t an FNSKU (10 letters and digits).",
        "Line 9: “X001ABCDEFG” isn’t an FNSKU (10 letters and digits).",
        "Line 10: “ABCDEFGHIJKLMNOPQRSTUVWXYZ0123” isn’t an FNSKU (10 letters and digits).",
        "Line 11: “fnsku code” isn’t an FNSKU (10 letters and digits).",
    };
    EXPECT_EQ(pasted.problems, problems);
}

TEST(FNSKUPaste, HeaderOnlyOnLineOneAndEmptyPaste)
{
    const auto header = FNSKU::table("fnsku code,title\nX001ABCDEF");
    EXPECT_TRUE(header.problems.isEmpty());
    EXPECT_EQ(header.table.rows.size(), 1);

    // Blank lines are neither rows nor problems, so a paste of nothing else gives an empty table
    // without complaint.
    const auto empty = FNSKU::table(" \n\t\n");
    EXPECT_TRUE(empty.table.isEmpty());
    EXPECT_TRUE(empty.problems.isEmpty());
}

// A paste of many lines that are not codes keeps the sentences asked for
// and counts the others.
TEST(FNSKUPaste, KeepsTheFirstProblemsAndCountsTheRest)
{
    const QString paste = QStringLiteral("not a code\r\n").repeated(200000) + QStringLiteral("X001ABCDEF");
    // The limit applies to the sentences kept and not to the reading: the valid code after 200000
    // bad lines is still found, and the count covers them all.
    const auto pasted = FNSKU::table(paste, 3);
    const QString sentence = QStringLiteral("Line %1: “not” isn’t an FNSKU (10 letters and digits).");
    EXPECT_EQ(pasted.problems, (QStringList{sentence.arg(1), sentence.arg(2), sentence.arg(3)}));
    EXPECT_EQ(pasted.problemCount, 200000);
    EXPECT_EQ(pasted.table.rows, (QList<QStringList>{{"X001ABCDEF", "", "New", ""}}));

    // A lone line feed and a lone carriage return each end a line, so this makes three.
    const auto all = FNSKU::table("one\ntwo\rthree");
    EXPECT_EQ(all.problems.size(), 3);
    EXPECT_EQ(all.problemCount, 3);
    // A limit of 0 is allowed and keeps no sentences.
    EXPECT_EQ(FNSKU::table("one\ntwo", 0).problems, QStringList());
}

// A line longer than any list line is found, counted in characters: a
// letter and its combining accent are one.
TEST(FNSKUPaste, FindsTheFirstOverlongLine)
{
    // Exactly as long as allowed. Adding one letter to it gives the shortest line that is too
    // long.
    const QString full(FNSKU::longestLine, u'w');
    // Holds twice as many UTF-16 units as the limit, so a check on the string's size would wrongly
    // refuse it.
    const QString accented = QStringLiteral("e\u0301").repeated(FNSKU::longestLine);
    // The expected line counts from 1, and an empty value means that no line is too long.
    struct Case {
        QString pasted;
        std::optional<qsizetype> line;
        const char* why;
    };
    const QList<Case> cases{
        {"", std::nullopt, "empty"},
        {"X001ABCDEF\tMug\tNew\t1", std::nullopt, "a list line"},
        {full, std::nullopt, "at the limit"},
        {full + u'w', 1, "one past it"},
        {accented, std::nullopt, "twice the units, as many characters"},
        {"X001ABCDEF\r\n" + full + "\r\n" + full + "ww", 3, "after CR LF, which ends one line"},
        {"a\rb\n" + full + u'w' + "\n" + full + u'w', 3, "the first of two"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FNSKU::overlongLine(c.pasted), c.line) << c.why;
}

// Validity is strict and normalising is what makes input fit it: lower case fails until it has
// been trimmed and raised. É fails although it is a letter, since A to Z and digits are meant.
TEST(FNSKUPaste, CodesConditionsAndSizes)
{
    EXPECT_TRUE(FNSKU::isValid("X001ABCDEF"));
    EXPECT_FALSE(FNSKU::isValid("x001abcdef"));
    EXPECT_FALSE(FNSKU::isValid("X001ABCDÉF"));
    EXPECT_EQ(FNSKU::normalize(" x001abcdef\n"), "X001ABCDEF");
    EXPECT_EQ(FNSKU::condition("11"), "New");
    // Known conditions are recognised without regard to case, spaces or the kind of dash, and come
    // back in one spelling. Unknown wording such as Open box is kept, just trimmed.
    EXPECT_EQ(FNSKU::condition("usedlikenew"), "Used - Like New");
    EXPECT_EQ(FNSKU::condition("Used – Like New"), "Used - Like New");
    EXPECT_EQ(FNSKU::condition(" Open box\t"), "Open box");
    EXPECT_TRUE(FNSKU::sizeIsAllowed(LabelSize::inches(2, 1)));
    EXPECT_TRUE(FNSKU::sizeIsAllowed(LabelSize::inches(3, 2)));
    // The label may stand upright: 1 by 2 inches passes like 2 by 1, while a short side of 0.98 is
    // too small and 4 by 6 too large.
    EXPECT_TRUE(FNSKU::sizeIsAllowed(LabelSize::inches(1, 2)));
    EXPECT_FALSE(FNSKU::sizeIsAllowed(LabelSize::inches(4, 6)));
    EXPECT_FALSE(FNSKU::sizeIsAllowed(LabelSize::inches(2, 0.98)));
}

// The joined columns are added at the end, leaving the existing ones in place. The row numbers 5
// and 9 have a gap so that renumbering would be noticed.
TEST(AddressColumns, AddsJoinedColumnsWherePartsExist)
{
    const SpreadsheetTable table({"First Name", "Last Name", "Address 1", "Address 2", "City", "State", "Zip Code"},
                                 {{" Ann ", "Lee\n", "1 Main St", "Apt 4", "Anytown", "NY", "12345"},
                                  {"Ann", "", "2 Side Rd", "", "", "", ""}},
                                 "book.csv", QList<std::int64_t>{5, 9});
    const SpreadsheetTable joined = AddressColumns::adding(table);
    EXPECT_EQ(joined.headers.mid(7), (QStringList{"Full Name", "Street and Line 2", "City State ZIP"}));
    EXPECT_EQ(joined.rows[0].mid(7), (QStringList{"Ann Lee", "1 Main St, Apt 4", "Anytown, NY 12345"}));
    // Empty parts leave no stray space or comma behind, and a row without any city parts gets an
    // empty cell, so rows stay as wide as the headers.
    EXPECT_EQ(joined.rows[1].mid(7), (QStringList{"Ann", "2 Side Rd", ""}));
    // Trimming applies to the joined text alone; the source cell keeps its spaces.
    EXPECT_EQ(joined.rows[0].mid(0, 7), table.rows[0]);
    EXPECT_EQ(joined.rowNumbers, table.rowNumbers);
    EXPECT_EQ(joined.sourceName, "book.csv");
    // A second pass adds nothing.
    EXPECT_EQ(AddressColumns::adding(joined), joined);
}

// A joined column needs at least two kinds of part: City with Zip is enough, City alone is not. It
// is also left out if the sheet already has a column serving that purpose, as Name does for First
// and Last.
TEST(AddressColumns, LeavesTablesWithoutTheirPartsAlone)
{
    struct Case {
        QStringList headers;
        QStringList added;
    } cases[] = {
        {{"First", "Last", "Name"}, {}},
        {{"City", "Zip"}, {"City State ZIP"}},
        {{"City"}, {}},
        {{"Address", "City"}, {}},
        {{"Mailing Address", "Street", "Suite"}, {"Street and Line 2"}},
        {{"City", "State", "City State ZIP"}, {}},
        {{"Title", "Price"}, {}},
    };
    for (const Case& c : cases) {
        const SpreadsheetTable table(c.headers, {QStringList(c.headers.size(), "x")});
        const SpreadsheetTable result = AddressColumns::adding(table);
        EXPECT_EQ(result.headers.mid(c.headers.size()), c.added) << c.headers.join(", ").toStdString();
        if (c.added.isEmpty()) {
            // With nothing to add, the whole table must come back equal, not just its headers.
            EXPECT_EQ(result, table);
        }
    }
    // Street comes before Mailing Address in the street list.
    const SpreadsheetTable mailing({"Mailing Address", "Street", "Suite"}, {{"PO Box 1", "1 Main St", "Ste 2"}});
    // Mailing Address comes first in the sheet, so this shows that the preference list decides and
    // not the column order.
    EXPECT_EQ(AddressColumns::adding(mailing).rows[0].last(), "1 Main St, Ste 2");
    const SpreadsheetTable cityZip({"City", "Zip"}, {{"Anytown", "12345"}});
    EXPECT_EQ(AddressColumns::adding(cityZip).rows[0].last(), "Anytown, 12345");
}

// The comma belongs to the city and appears just when something follows it; state and ZIP are
// parted by a space.
TEST(AddressColumns, CityLineLeavesOutEmptyParts)
{
    EXPECT_EQ(AddressColumns::cityLine("", "NY", "12345"), "NY 12345");
    EXPECT_EQ(AddressColumns::cityLine("Anytown", "", ""), "Anytown");
    EXPECT_EQ(AddressColumns::cityLine("", "", ""), "");
    EXPECT_EQ(AddressColumns::cityLine("Anytown", "NY", ""), "Anytown, NY");
}
