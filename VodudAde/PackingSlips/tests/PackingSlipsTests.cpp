/*
 * Feeds small in-memory tables to the slip maker and checks the slips that come out. Rows are
 * matched to fields by header synonyms, dropped when they lack a title or are cancelled, and
 * grouped by order number. Later rows of the same order add items and fill fields still empty.
 * Separate tests cover the reading of quantity cells and the stricter question of whether a table
 * counts as a list of orders at all.
 */
#include "PackingSlips/PackingSlips.h"

#include <gtest/gtest.h>

using namespace VodudAde;

namespace {

// Row numbers are the positions in the source sheet, one per row; leaving them out passes no
// numbering to the table.
SpreadsheetTable table(const QStringList& headers, const QList<QStringList>& rows,
                       std::optional<QList<std::int64_t>> rowNumbers = std::nullopt)
{
    return SpreadsheetTable(headers, rows, "orders.csv", rowNumbers);
}

// Flattens a slip's items to strings such as "Mugx2", so that order, title and quantity are
// compared in one step.
QStringList titles(const PackingSlip& slip)
{
    QStringList out;
    for (const PackingSlipItem& item : slip.items)
        out << item.title + "x" + QString::number(item.quantity);
    return out;
}

} // namespace

TEST(PackingSlips, GroupsRowsByOrderInFirstAppearance)
{
    // The third row's order is " A1 " with spaces. It still joins the first slip, although B7 lies
    // between them, because order numbers are compared trimmed.
    const auto slips = PackingSlips::make(table({"Order Number", "Item Title", "Quantity"},
                                                {{"A1", "Mug", "2"}, {"B7", "Cup", "1"}, {" A1 ", "Plate", "1"}}));
    ASSERT_EQ(slips.size(), 2);
    EXPECT_EQ(slips[0].id, "A1");
    EXPECT_EQ(slips[0].order, "A1");
    EXPECT_EQ(titles(slips[0]), (QStringList{"Mugx2", "Platex1"}));
    EXPECT_EQ(slips[1].id, "B7");
    EXPECT_EQ(titles(slips[1]), (QStringList{"Cupx1"}));
}

TEST(PackingSlips, SkipsRowsWithoutTitleAndCancelledRows)
{
    struct Case {
        QString status;
        QString cancelled;
        bool kept;
    };
    // Either column can cancel a row. In the cancelled column a blank, "No", "FALSE", "n", "0" or
    // "-" keeps the row, ignoring case and outer spaces; other text, such as a date or "Buyer
    // asked", counts as a cancellation.
    const Case cases[] = {
        {"Shipped", "", true},        {"Refunded", "", false},    {"Payment failed", "", false},
        {"Canceled by buyer", "", false}, {"CANCELLED", "", false}, {"", "No", true},
        {"", "FALSE", true},          {"", "n", true},            {"", "0", true},
        {"", "-", true},              {"", "", true},             {"", "2024-03-01", false},
        {"", "Yes", false},           {"", "Buyer asked", false}, {"Shipped", " no ", true},
    };
    for (const Case& c : cases) {
        const auto slips = PackingSlips::make(
            table({"Order ID", "Title", "Order Status", "Cancelled"}, {{"7", "Mug", c.status, c.cancelled}}));
        EXPECT_EQ(slips.size(), c.kept ? 1 : 0) << c.status.toStdString() << " / " << c.cancelled.toStdString();
    }
    // Order 1 has no title and both rows of order 2 are refunded or cancelled, so neither leaves
    // an empty slip behind; order 3 is the one left.
    const auto slips = PackingSlips::make(table({"Order ID", "Title", "Status"},
                                                {{"1", "", "Shipped"},
                                                 {"2", "Cup", "Refunded"},
                                                 {"2", "Saucer", "Canceled"},
                                                 {"3", "Bowl", "Shipped"}}));
    ASSERT_EQ(slips.size(), 1) << "a row without a title and an order cancelled in full make no slip";
    EXPECT_EQ(slips[0].id, "3");
}

TEST(PackingSlips, RowsWithoutOrderNumbersAreNumberedBySourceRow)
{
    // The numbers 2, 5 and 9 differ from the list positions, which proves that ids come from the
    // source row. The blank middle row makes no slip and does not shift the next id: Cup is
    // "row-9".
    const SpreadsheetTable t = table({"Item Title", "SKU"}, {{"Mug", "M-1"}, {"", ""}, {"Cup", ""}},
                                     QList<std::int64_t>{2, 5, 9});
    const auto slips = PackingSlips::make(t);
    ASSERT_EQ(slips.size(), 2);
    EXPECT_EQ(slips[0].id, "row-2");
    EXPECT_EQ(slips[1].id, "row-9");
    EXPECT_TRUE(slips[1].order.isEmpty());
    EXPECT_EQ(slips[0].items[0].sku, "M-1");
    EXPECT_FALSE(PackingSlips::canMake(t)) << "slips can be made, but it isn't a list of orders";
}

TEST(PackingSlips, LaterRowsOnlyFillWhatIsEmpty)
{
    // "Name" and "Ship To Name" both fit the buyer, and the later column must win. Row one leaves
    // it blank, and "Ignored" is not used as a fallback; row two fills in Jane Doe, and row
    // three's Sam Roe comes too late. The same row's "Canada" must not appear either: "United
    // States" from row two already holds the country, even though it prints no line.
    const QStringList headers{"Order ID", "Item Name", "Name", "Ship To Name", "Date", "Street", "City", "State",
                              "Zip", "Country"};
    const auto slips = PackingSlips::make(table(headers, {
        {"9", "Mug", "Ignored", "", "", "", "", "", "", ""},
        {"9", "Cup", "", "Jane Doe", "2024-03-01", "12 Main St", "Springfield", "IL", "62704", "United States"},
        {"9", "Bowl", "", "Sam Roe", "2025-01-01", "1 Other Rd", "Elsewhere", "", "", "Canada"},
        {"10", "Lamp", "", "Ana Li", "3/4/24", "5 King St W", "Toronto", "ON", "M5V 2T6", "Canada"},
    }));
    ASSERT_EQ(slips.size(), 2);
    EXPECT_EQ(slips[0].buyer, "Jane Doe") << "synonym order beats column order; a later row fills an empty buyer";
    EXPECT_EQ(slips[0].date, "2024-03-01");
    EXPECT_EQ(slips[0].address, (QStringList{"12 Main St", "Springfield, IL 62704"})) << "no line for the US";
    EXPECT_EQ(slips[0].items.size(), 3);
    EXPECT_EQ(slips[1].address, (QStringList{"5 King St W", "Toronto, ON M5V 2T6", "Canada"}));
    EXPECT_EQ(slips[1].date, "3/4/24") << "dates stay as written";
}

TEST(PackingSlips, CountryLinesLeaveOutTheUnitedStates)
{
    struct Case {
        QString country;
        QStringList lines;
    };
    // Case and the dots in "U.S.A." make no difference, but "America" alone is not taken for the
    // United States and keeps its line. A blank country adds no empty line.
    const Case cases[] = {
        {"United States", {"1 A St"}},     {"USA", {"1 A St"}},         {"U.S.A.", {"1 A St"}},
        {"us", {"1 A St"}},                {"United States of America", {"1 A St"}},
        {"America", {"1 A St", "America"}}, {"Canada", {"1 A St", "Canada"}}, {"", {"1 A St"}},
    };
    for (const Case& c : cases) {
        const auto slips = PackingSlips::make(table({"Order", "Item", "Address 1", "Ship Country"},
                                                    {{"1", "Mug", "1 A St", c.country}}));
        ASSERT_EQ(slips.size(), 1);
        EXPECT_EQ(slips[0].address, c.lines) << c.country.toStdString();
    }
}

TEST(PackingSlips, QuantitiesAndPrices)
{
    struct Case {
        QString cell;
        std::int64_t quantity;
    };
    // Digits are gathered across the cell, so "1,250" gives 1250 and "2 1/2" gives 212. They stop
    // at six, which turns "12345678" into 123456. A minus sign is dropped, and zero or a cell
    // without digits becomes 1. The Arabic-Indic digit and "2½" give 1 as well.
    const Case cases[] = {
        {"3 pcs", 3},  {"1,250", 1250},       {"12345678", 123456}, {"0", 1},
        {"", 1},       {"-2", 2},             {"x", 1},             {QString::fromUtf8("\u0663"), 1},
        {"2 1/2", 212}, {QString::fromUtf8("2\u00BD"), 1}, {" 4 ", 4}, {"00007", 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PackingSlips::quantity(c.cell), c.quantity) << c.cell.toStdString();

    // Both "Sold For" and "Price" could supply the price, and the first wins. The price loses its
    // outer spaces but keeps the currency sign and comma, since it is text and not a number.
    const auto slips = PackingSlips::make(table({"Order", "Product", "Qty", "Sold For", "Price"},
                                                {{"1", "Mug", "", " $1,299.50 ", "9"}}));
    ASSERT_EQ(slips.size(), 1);
    EXPECT_EQ(slips[0].items[0].quantity, 1);
    EXPECT_EQ(slips[0].items[0].price, "$1,299.50") << "the first synonym's column, the text as written";
}

TEST(PackingSlips, CanMakeNeedsTitleAndOrderColumns)
{
    struct Case {
        QStringList headers;
        bool canMake;
        const char* why;
    };
    // Both an order and a title column are needed. "Item Id" stands in for the order when "Sold
    // Date" is there too; with "Title" alone it does not. The tables have no rows, so the answer
    // rests on the headers.
    const Case cases[] = {
        {{"Order Number", "Item Title"}, true, "eBay orders report"},
        {{"Sale Date", "Item Name", "Transaction ID", "Order ID"}, true, "Etsy order items"},
        {{"Order #", "Description"}, true, "any sheet with an order and an item"},
        {{"Item Title", "Quantity"}, false, "no order number"},
        {{"Order Number", "Quantity"}, false, "no item title"},
        {{"Item Id", "Item Title", "Sold Date"}, true, "Mercari sales history: Item Id as the order"},
        {{"Item Id", "Title"}, false, "Item Id alone outside a Mercari report"},
        {{}, false, "no headers"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PackingSlips::canMake(table(c.headers, {})), c.canMake) << c.why;
}

TEST(PackingSlips, MercariItemIdOnlyWithoutAnOrderNumber)
{
    const auto byItem = PackingSlips::make(
        table({"Item Id", "Item Title", "Sold Date"}, {{"m123", "Scarf", "2024-01-02"}, {"m124", "Hat", ""}}));
    ASSERT_EQ(byItem.size(), 2);
    EXPECT_EQ(byItem[0].order, "m123");
    EXPECT_EQ(byItem[0].date, "2024-01-02");

    // A real order column takes precedence over "Item Id": two different items share order X1 and
    // land on one slip. The column index counts from zero, hence 3 for the fourth header.
    const auto byOrder = PackingSlips::make(table({"Item Id", "Item Title", "Sold Date", "Order ID"},
                                                  {{"m123", "Scarf", "", "X1"}, {"m124", "Hat", "", "X1"}}));
    ASSERT_EQ(byOrder.size(), 1);
    EXPECT_EQ(byOrder[0].order, "X1");
    EXPECT_EQ(PackingSlips::orderColumn(table({"Item Id", "Item Title", "Sold Date", "Order ID"}, {})), 3);
}

TEST(PackingSlips, NoTitleColumnGivesNoSlips)
{
    EXPECT_TRUE(PackingSlips::make(table({"Order Number", "Quantity"}, {{"1", "2"}})).isEmpty());
    EXPECT_TRUE(PackingSlips::make(SpreadsheetTable()).isEmpty());
}
