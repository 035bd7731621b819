/*
 * Checks how findings from single pages are merged into one report and worded for the reader.
 * PDFFindings::add files a page's findings under its number, and list and names turn collected
 * values into text. Some findings are only reported, while others also make refused() true, for
 * the page and the merged result alike.
 */
#include "Output/PDFFindings.h"

#include <climits>
#include <gtest/gtest.h>

using namespace VodudAde;

TEST(PDFFindings, PageListsJoinRunsOfThreeOrMore)
{
    // Input may be unsorted and hold repeats: {2, 2, 3, 1} is one run, 1 to 3. The last row ends
    // at INT_MAX, where looking for a next page by adding one would overflow.
    const struct {
        QList<int> pages;
        QString text;
    } cases[] = {
        {{1, 2, 4, 5, 6, 7}, QString::fromUtf8("1, 2, 4–7")},
        {{5, 3, 4}, QString::fromUtf8("3–5")},
        {{1, 2}, "1, 2"},
        {{2, 2, 3, 1}, QString::fromUtf8("1–3")},
        {{}, ""},
        {{9}, "9"},
        {{10, 1, 3, 2, 11, 12, 20}, QString::fromUtf8("1–3, 10–12, 20")},
        {{INT_MAX, INT_MAX - 1, INT_MAX - 2}, QString::number(INT_MAX - 2) + QChar(0x2013) + QString::number(INT_MAX)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PDFFindings::list(c.pages), c.text) << QString::number(c.pages.size()).toStdString();
}

TEST(PDFFindings, NamesAreQuotedWithoutEmptiesKeepingRepeats)
{
    EXPECT_EQ(PDFFindings::names({"", "Name"}), QString::fromUtf8("“Name”"));
    EXPECT_EQ(PDFFindings::names({"A", "A"}), QString::fromUtf8("“A”, “A”"));
    EXPECT_EQ(PDFFindings::names({}), "");
}

TEST(PDFFindings, MergingKeepsCallOrderAndFieldNamesOnce)
{
    PDFFindings all;
    PageFindings nothing;
    all.add(nothing, 1);
    EXPECT_TRUE(all.isEmpty()); // leftOut 0 and links 0 add no page

    PageFindings first;
    first.coveredWords = true;
    first.unsureFields = 2;
    first.fieldNames = {"form.name", "form.date"};
    PageFindings second;
    second.coveredWords = true;
    second.leftOut = 1;
    second.fieldNames = {"form.date", "form.city"};
    // Page 5 is added twice and ahead of page 2, and the lists keep exactly that: add neither
    // sorts nor drops page numbers. Field names differ: form.date is already held when page 2
    // brings it, so only form.name is appended.
    all.add(second, 5);
    all.add(first, 2);
    all.add(second, 5);
    EXPECT_EQ(all.coveredPages, (QList<int>{5, 2, 5}));
    EXPECT_EQ(all.leftOutPages, (QList<int>{5, 5}));
    EXPECT_EQ(all.unsureFieldPages, (QList<int>{2}));
    EXPECT_EQ(all.fieldNames, (QStringList{"form.date", "form.city", "form.name"}));
    EXPECT_FALSE(all.refused());
    EXPECT_TRUE(all.textLostPages.isEmpty());
}

TEST(PDFFindings, LinksAloneAreReportedButNeverRefused)
{
    PageFindings links;
    links.links = 3;
    EXPECT_FALSE(links.isEmpty());
    EXPECT_FALSE(links.refused());
    PDFFindings all;
    all.add(links, 4);
    EXPECT_FALSE(all.isEmpty());
    EXPECT_FALSE(all.refused());
    EXPECT_EQ(all.linkPages, QList<int>{4});

    const struct {
        void (*set)(PageFindings&);
        bool refused;
    } flags[] = {
        {[](PageFindings& f) { f.pendingRedaction = true; }, true},
        {[](PageFindings& f) { f.losesContent = true; }, true},
        {[](PageFindings& f) { f.secretField = true; }, true},
        {[](PageFindings& f) { f.showsHidden = true; }, false},
        {[](PageFindings& f) { f.xfaForm = true; }, false},
    };
    // Each row sets one flag on a fresh page, so no other finding can account for the result of
    // refused().
    for (const auto& flag : flags) {
        PageFindings f;
        flag.set(f);
        EXPECT_FALSE(f.isEmpty());
        EXPECT_EQ(f.refused(), flag.refused);
        PDFFindings merged;
        merged.add(f, 1);
        EXPECT_EQ(merged.refused(), flag.refused);
    }
}
