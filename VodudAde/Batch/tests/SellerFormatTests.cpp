/*
 * Checks how a seller's report is recognised from its column titles, and how its columns and coded
 * cells are then read. Detection gives a format or nothing; the format then finds the report's own
 * title for a label line or for the quantity. Turning coded cells into words needs no format, only
 * the cell and its column title. The tests use fixed lists and share no state.
 */
#include "Batch/SellerFormat.h"

#include <gtest/gtest.h>

using namespace VodudAde;

TEST(SellerFormat, RecognisesReportsByTheirHeaderSignatures)
{
    // Titles match whatever their case and punctuation: “available-quantity” counts as “Available
    // quantity”. A format may have more than one signature, as the two Whatnot and two Mercari
    // cases show, and a single common title such as “Product Name” is not enough.
    struct Case {
        QStringList titles;
        std::optional<SellerFormat> expected;
    } cases[] = {
        {{"Item number", "Title", "Custom label (SKU)", "Available quantity", "Current price"},
         SellerFormat::ebayListings},
        {{"ITEM NUMBER", "custom label sku", "available-quantity"}, SellerFormat::ebayListings},
        {{"*Action", "CustomLabel", "*ConditionID", "ConditionID"}, SellerFormat::ebayFileExchange},
        {{"Order Number", "Item Title", "Custom Label", "Ship To Name", "Quantity"}, SellerFormat::ebayOrders},
        {{"TITLE", "PRICE", "CURRENCY_CODE", "QUANTITY", "IMAGE1"}, SellerFormat::etsyListings},
        {{"Sale Date", "Item Name", "Transaction ID", "Order ID"}, SellerFormat::etsyOrders},
        {{"Order Id", "Net Earnings", "NWT"}, SellerFormat::poshmarkSales},
        {{"sku", "fnsku", "asin", "product-name", "condition"}, SellerFormat::fbaInventory},
        {{"seller-sku", "fulfillment-channel-sku", "asin", "condition-type"}, SellerFormat::fbaFulfilledInventory},
        {{"Product Name", "Sold Price"}, SellerFormat::whatnotSales},
        {{"Product Name", "Product Quantity", "Buyer"}, SellerFormat::whatnotSales},
        {{"Item Title", "Net Seller Proceeds"}, SellerFormat::mercariSales},
        {{"Item Id", "Mercari Selling Fee"}, SellerFormat::mercariSales},
        // Carrying two formats' signatures: the earlier format wins.
        {{"Order Id", "Net Earnings", "Item Title", "Net Seller Proceeds"}, SellerFormat::poshmarkSales},
        {{"Product Name"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = SellerFormat::detect(c.titles);
        EXPECT_EQ(found, c.expected) << c.titles.join(", ").toStdString();
    }
    EXPECT_TRUE(SellerFormat(SellerFormat::whatnotSales).columnsAreGuessed());
    EXPECT_FALSE(SellerFormat(SellerFormat::ebayOrders).columnsAreGuessed());
    EXPECT_EQ(SellerFormat(SellerFormat::fbaInventory).title(), "FBA inventory report (Seller Central)");
    // A new format changes this count, and should get a row in the table above, which now expects
    // each of the ten at least once.
    EXPECT_EQ(SellerFormat::allCases().size(), 10);
    for (SellerFormat format : SellerFormat::allCases())
        EXPECT_EQ(SellerFormat::fromRawValue(format.rawValue()), format);
    // Raw values are matched exactly, so a different capital letter is refused, unlike in column
    // titles.
    EXPECT_EQ(SellerFormat::fromRawValue("EbayListings"), std::nullopt);
}

TEST(SellerFormat, FindsColumnsForLinesAndQuantities)
{
    const QStringList listings{"Item number", "Title", "Custom label (SKU)", "Available quantity",
                               "Start price", "Current price"};
    const SellerFormat ebay = SellerFormat::ebayListings;
    EXPECT_EQ(ebay.column("SKU", listings), "Custom label (SKU)");
    // “Start price” comes earlier in the list, yet the current price must win.
    EXPECT_EQ(ebay.column("Price", listings), "Current price");
    EXPECT_EQ(ebay.column("Item #", listings), "Item number");
    EXPECT_EQ(ebay.column("Buyer", listings), std::nullopt);
    EXPECT_EQ(ebay.quantityColumn(listings), "Available quantity");
    // An orders report gives no quantity column even though it has one titled “Quantity”.
    EXPECT_EQ(SellerFormat(SellerFormat::ebayOrders).quantityColumn({"Quantity"}), std::nullopt);
    // The title comes back as the file writes it, asterisk included, so that it can still be
    // looked up in the table.
    EXPECT_EQ(SellerFormat(SellerFormat::ebayFileExchange).quantityColumn({"Sold", "*Quantity"}), "*Quantity");
}

TEST(SellerFormat, ReadsCodedCells)
{
    // The column decides whether a cell is a code: “yes” is reworded under NWT but kept under
    // Notes. Spaces around a code and a plus sign before it are accepted, so “+1000” reads as 1000
    // and gives “New”. A cell that matches no code, such as “3001” or “maybe”, is kept, whereas
    // “N” under NWT becomes empty because there is nothing to print.
    struct Case {
        QString cell;
        QString column;
        QString expected;
    } cases[] = {
        {" 3000 ", "ConditionID", "Used"},
        {"3001", "ConditionID", "3001"},
        {"+1000", "*ConditionID", "New"},
        {"2990", "ConditionID", "Pre-owned – Excellent"},
        {"3000", "Condition ID ", "Used"},          // 13 bytes, key conditionid
        {"3000", "Item Condition ID", "3000"},      // 17 bytes: not examined
        {"30 00", "ConditionID", "30 00"},
        {"3000\n", "ConditionID", "3000\n"},        // a line break is content
        {"yes", "NWT", "New with tags"},
        {"TRUE", "NWT", "New with tags"},
        {"N", "NWT", ""},
        {"maybe", "NWT", "maybe"},
        {"11", "condition-type", "New"},
        {"UsedLikeNew", "condition-type", "Used - Like New"},
        {"Open box", "condition-type", "Open box"},
        {"yes", "Notes", "yes"},
        {"", "NWT", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SellerFormat::readable(c.cell, c.column), c.expected)
            << c.cell.toStdString() << " / " << c.column.toStdString();
}
