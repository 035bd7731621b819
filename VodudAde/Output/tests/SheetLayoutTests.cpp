/*
 * Checks the table of label sheets, the lookup of a sheet by typed text, the place of each label
 * on the page, and how a run of labels is split into pages. Measures are in points, with the
 * origin at the bottom left of the paper. Positions on a sheet count from 1, left to right and
 * then down, while label indexes count from 0. The last tests tie templates to sheets: a template
 * names a product number, and its size has to agree with the sheet found for it.
 */
#include "Output/SheetLayout.h"
#include "Output/SheetPages.h"

#include <gtest/gtest.h>

using namespace VodudAde;

TEST(SheetLayout, Table)
{
    const auto& all = SheetLayout::all();
    // An assertion that stops the test, because the loops below index up to 22. The order matters
    // as well: 12 letter sheets, then 11 A4 sheets.
    ASSERT_EQ(all.size(), 23);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(all[i].paper, Paper::letter) << i;
        EXPECT_EQ(all[i].label.unit, LengthUnit::inches) << i;
    }
    for (int i = 12; i < 23; ++i) {
        EXPECT_EQ(all[i].paper, Paper::a4) << i;
        EXPECT_EQ(all[i].label.unit, LengthUnit::millimeters) << i;
        EXPECT_EQ(all[i].cornerRadius, 4.251968503937008) << i;
    }
    const SheetLayout& a = all[0];
    EXPECT_EQ(a, (SheetLayout{"5160", {"8160", "5260", "5960", "8460", "18160"}, "Address", Paper::letter,
                              LabelSize{189, 72, LengthUnit::inches}, 3, 10, 36, 13.5, 198, 72, 4.5}));
    // The odd letter lengths are the inch values × 72, as templates make them.
    const auto s5366 = *SheetLayout::layout("5366");
    // 0.6667 × 72 is 48.0024, not 48. The comparison is exact, so the table has to hold the
    // product itself and not a rounded length.
    EXPECT_EQ(s5366.label.height, 0.6667 * 72);
    EXPECT_EQ(s5366.label.height, LabelSize::inches(3.4375, 0.6667).height);
    EXPECT_EQ(s5366.pitchY, s5366.label.height);
    EXPECT_NEAR(SheetLayout::layout("5162")->top, 59.9976, 1e-9);
    EXPECT_NEAR(SheetLayout::layout("22806")->pitchY, 185.9976, 1e-9);
    const auto l7160 = *SheetLayout::layout("L7160");
    EXPECT_EQ(l7160.label, LabelSize::millimeters(63.5, 38.1));
    EXPECT_EQ(l7160.top, millimetersToPoints(15.15));
    EXPECT_EQ(l7160.pitchX, millimetersToPoints(66.04));
    // Qt compares QSizeF and QRectF with a small tolerance, unlike the plain doubles above.
    EXPECT_EQ(PaperInfo::size(Paper::a4), QSizeF(595.276, 841.89));
    EXPECT_EQ(PaperInfo::title(Paper::letter), "US Letter");
    // Raw values are case-sensitive.
    EXPECT_EQ(PaperInfo::fromRawValue("A4"), std::nullopt);
    EXPECT_EQ(PaperInfo::fromRawValue("a4"), Paper::a4);
    EXPECT_EQ(fromRawValue<Paper>(u"letter"), Paper::letter);
    EXPECT_EQ(fromRawValue<Paper>(u"Letter"), std::nullopt);
    EXPECT_EQ(allCases<Paper>().size(), 2u);

    // Ids and product numbers are unique across the table.
    QStringList seen;
    for (const auto& sheet : all) {
        for (const auto& number : sheet.productNumbers()) {
            EXPECT_FALSE(seen.contains(number)) << number.toStdString();
            seen << number;
        }
        EXPECT_GT(sheet.perSheet(), 0);
    }
}

TEST(SheetLayout, Lookup)
{
    // The brand word is optional, in any case and with or without a space after it; white space at
    // the ends is ignored. What remains must be a whole product number, so "5160 A" finds nothing.
    // Letters in a number count: "8160" and "j8160" lead to different sheets. A null id means that
    // no sheet may be found.
    const struct { const char* text; const char* id; } cases[] = {
        {"Avery 5160", "5160"}, {"avery5160", "5160"}, {" 5160", "5160"}, {"8160", "5160"},
        {"j8160", "L7160"},     {"Avery L7651", "L7651"}, {"\t18160\t", "5160"},
        {"Avery® 5160", nullptr}, {"5160 A", nullptr}, {"", nullptr}, {"AVERY", nullptr},
    };
    for (const auto& c : cases) {
        const auto found = SheetLayout::layout(QString::fromUtf8(c.text));
        if (c.id) {
            // Stops here on a miss, so the next line doesn't read an empty optional.
            ASSERT_TRUE(found) << c.text;
            EXPECT_EQ(found->id, c.id) << c.text;
        } else {
            EXPECT_FALSE(found) << c.text;
        }
    }
}

TEST(SheetLayout, NamesAndCells)
{
    const auto s5160 = *SheetLayout::layout("5160");
    EXPECT_EQ(s5160.name(), "Avery 5160 / 8160 / 5260 / 5960 / 8460 / 18160");
    EXPECT_EQ(SheetLayout::layout("22806")->name(), "Avery 22806");
    // Sizes show in the sheet's own unit, with at most three decimals and no trailing zeros, hence
    // 1.333 and plain 1.
    EXPECT_EQ(s5160.summary(), QString::fromUtf8("2.625 × 1 in, 30 per sheet"));
    EXPECT_EQ(SheetLayout::layout("L7160")->summary(), QString::fromUtf8("63.5 × 38.1 mm, 21 per sheet"));
    EXPECT_EQ(SheetLayout::layout("5162")->summary(), QString::fromUtf8("4 × 1.333 in, 14 per sheet"));
    // The letter page is 792 high: less the top margin of 36 and the label height of 72, the first
    // cell's bottom edge is at 684.
    EXPECT_EQ(s5160.cell(1), QRectF(13.5, 684, 189, 72));
    // Third column, tenth row: x is 13.5 + 2 × 198 = 409.5 and y is 684 - 9 × 72 = 36.
    EXPECT_EQ(s5160.cell(30), QRectF(409.5, 36, 189, 72));
    EXPECT_EQ(s5160.cell(4), QRectF(13.5, 612, 189, 72));

    // A sheet without columns or rows has no cells, so it gives no pages and must not lead to a
    // division by zero.
    SheetLayout broken = s5160;
    broken.columns = 0;
    EXPECT_EQ(broken.cell(1), std::nullopt);
    EXPECT_TRUE(SheetPages::pages(5, broken, 1).isEmpty());
    EXPECT_EQ(SheetPages::pageCount(5, broken, 1), 0);
    broken = s5160;
    broken.rows = 0;
    EXPECT_TRUE(SheetPages::pages(5, broken, 1).isEmpty());
    EXPECT_EQ(SheetPages::pageCount(5, broken, 1), 0);
}

TEST(SheetPages, Pagination)
{
    using SheetPages::Slot;
    const auto s5160 = *SheetLayout::layout("5160");
    const auto pages = SheetPages::pages(35, s5160, 29);
    ASSERT_EQ(pages.size(), 3);
    // Positions 29 and 30 take two labels, the next page takes 30, and the last three start again
    // at position 1.
    EXPECT_EQ(pages[0], (QList<Slot>{{0, 29}, {1, 30}}));
    ASSERT_EQ(pages[1].size(), 30);
    EXPECT_EQ(pages[1].front(), (Slot{2, 1}));
    EXPECT_EQ(pages[1].back(), (Slot{31, 30}));
    EXPECT_EQ(pages[2], (QList<Slot>{{32, 1}, {33, 2}, {34, 3}}));

    // A start outside the sheet is moved to the nearest end: -5 becomes 1 and 31 becomes 30. A
    // count of zero or less gives no pages, even with a late start. 20000 labels fill 666 sheets
    // and leave 20 for one more.
    const struct { qint64 count; int start; int pages; int firstPosition; int firstPageSlots; } cases[] = {
        {35, 29, 3, 29, 2}, {5, 0, 1, 1, 5}, {5, -5, 1, 1, 5}, {2, 31, 2, 30, 1},
        {30, 1, 1, 1, 30},  {31, 1, 2, 1, 30}, {0, 1, 0, 0, 0}, {0, 29, 0, 0, 0}, {-3, 1, 0, 0, 0},
        {20000, 1, 667, 1, 30},
    };
    for (const auto& c : cases) {
        const auto got = SheetPages::pages(c.count, s5160, c.start);
        EXPECT_EQ(got.size(), c.pages) << c.count << " from " << c.start;
        // pageCount has to agree with the list that pages builds, in the empty cases too.
        EXPECT_EQ(SheetPages::pageCount(c.count, s5160, c.start), c.pages) << c.count << " from " << c.start;
        if (!got.isEmpty()) {
            EXPECT_EQ(got[0].front().position, c.firstPosition);
            EXPECT_EQ(got[0].size(), c.firstPageSlots);
        }
    }
}

#include "Model/LabelTemplate.h"

TEST(SheetLayout, OfTemplate)
{
    LabelTemplate t;
    EXPECT_EQ(sheetLayout(t), std::nullopt);
    // An alternative number in lower case still leads to the sheet's main id.
    t.sheet = "avery 8160";
    ASSERT_TRUE(sheetLayout(t));
    EXPECT_EQ(sheetLayout(t)->id, "5160");
    t.sheet = "9999";
    EXPECT_EQ(sheetLayout(t), std::nullopt);
}

#include "Model/BuiltIns.h"

TEST(SheetLayout, BuiltInSheetTemplatesMatchTheirSheets)
{
    // Built-in templates that name a sheet. A size even slightly off would make the drawn label
    // differ from its cell.
    for (const int number : {20, 23, 24}) {
        const auto tmpl = BuiltIns::templateWithId(BuiltIns::templateId(number));
        ASSERT_TRUE(tmpl) << number;
        const auto sheet = sheetLayout(*tmpl);
        ASSERT_TRUE(sheet) << number;
        // Bit for bit: the same helper made both sizes.
        EXPECT_EQ(tmpl->size.width, sheet->label.width) << number;
        EXPECT_EQ(tmpl->size.height, sheet->label.height) << number;
    }
    EXPECT_EQ(BuiltIns::templateWithId(BuiltIns::templateId(24))->sheet, QString("5366"));
}
