/*
 * Checks how the lines of a label template find their columns in a sheet. A line's name and kind
 * give an ordered list of keys, the best free header is chosen from that list, and automatic
 * mapping repeats this line by line. The quantity column is worked out separately and kept away
 * from the lines. Mapping may change a line's source and nothing else about it.
 */
#include "Batch/FieldMapping.h"
#include "TestSupport/WorkClock.h"

#include <gtest/gtest.h>

using namespace VodudAde;

namespace {

// The barcode type matters for matching because a UPC line looks for other keys than a plain Code
// 128 line.
LabelField line(const QString& name, FieldKind kind, FieldSource source = FieldSource::typed(),
                Symbology symbology = Symbology::code128)
{
    LabelField field;
    field.id = QUuid::createUuid();
    field.name = name;
    field.kind = kind;
    field.source = source;
    field.symbology = symbology;
    return field;
}

LabelTemplate design(QList<LabelField> fields)
{
    LabelTemplate t;
    t.id = QUuid::createUuid();
    t.name = "Test";
    t.size = LabelSize::inches(2, 1);
    t.fields = std::move(fields);
    return t;
}

// Typed and serial lines both appear as an empty entry here, so a test that must tell them apart
// has to ask the source itself.
QList<std::optional<QString>> columnsOf(const LabelTemplate& t)
{
    QList<std::optional<QString>> columns;
    for (const LabelField& f : t.fields)
        columns.append(f.source.column());
    return columns;
}

} // namespace

// Keys are in lower case with spaces removed, and their order is the order of preference. For
// several lines just the beginning of the list is compared, which leaves its tail free to grow. A
// line that counts numbers or shows a picture has no keys and so cannot be matched.
TEST(FieldMapping, CandidateNamesFollowNameAndKind)
{
    EXPECT_EQ(FieldMapping::names(line("Bin", FieldKind::barcode)).mid(0, 3),
              (QStringList{"bin", "binlocation", "location"}));
    EXPECT_EQ(FieldMapping::names(line("Location", FieldKind::text)).first(2), (QStringList{"location", "bin"}));
    // The joined street column stands before the line's own name, so a sheet with both fills the
    // line with the fuller address.
    EXPECT_EQ(FieldMapping::names(line("Street", FieldKind::text)).mid(0, 3),
              (QStringList{"streetandline2", "street", "address"}));
    EXPECT_EQ(FieldMapping::names(line("City", FieldKind::text)), (QStringList{"citystatezip", "city", "town"}));
    EXPECT_EQ(FieldMapping::names(line("Notes", FieldKind::text)), QStringList{"notes"});
    EXPECT_EQ(FieldMapping::names(line("UPC", FieldKind::barcode, {}, Symbology::upcA)),
              (QStringList{"upc", "upca", "barcode", "gtin"}));
    EXPECT_TRUE(FieldMapping::names(line("Serial", FieldKind::serial)).isEmpty());
    EXPECT_TRUE(FieldMapping::names(line("Logo", FieldKind::image)).isEmpty());
    // A line without a name still has the keys of its kind to go by.
    EXPECT_EQ(FieldMapping::names(line("", FieldKind::price)).first(), "price");
}

// The order of the keys outranks the order of the headers: Title is found although Item Name
// stands before it. An exact match is not required, so SKU also finds SKU Number, and the header
// is returned as the sheet spells it.
TEST(FieldMapping, BestColumnPrefersCandidateOrderThenPrefixes)
{
    const QStringList titles{"Item Name", "Title"};
    EXPECT_EQ(FieldMapping::bestColumn(line("Title", FieldKind::text), titles), "Title");
    EXPECT_EQ(FieldMapping::bestColumn(line("Product", FieldKind::text), titles), "Item Name");
    EXPECT_EQ(FieldMapping::bestColumn(line("SKU", FieldKind::barcode), {"SKU Number"}), "SKU Number");
    EXPECT_EQ(FieldMapping::bestColumn(line("Price", FieldKind::price), {"Price (USD)"}), "Price (USD)");
    // Keys of two letters or fewer match only exactly.
    EXPECT_EQ(FieldMapping::bestColumn(line("ID", FieldKind::text), {"Identity"}), std::nullopt);
    // The last argument lists headers already taken. With Title gone, the line settles for the
    // next header its keys allow.
    EXPECT_EQ(FieldMapping::bestColumn(line("Title", FieldKind::text), titles, {"Title"}), "Item Name");
}

// Quantity Sold is no answer, as it counts past sales and not labels to print. When the headers
// fit a known report format, that format decides: an order report yields no column despite having
// Quantity, and a listing report prefers Available quantity to an exact Qty.
TEST(FieldMapping, QuantityColumn)
{
    struct Case {
        QStringList titles;
        std::optional<QString> expected;
    } cases[] = {
        {{"Quantity Sold", "Qty"}, "Qty"},
        {{"Name", "Label Qty"}, "Label Qty"},
        {{"Quantity Sold"}, std::nullopt},
        {{}, std::nullopt},
        // A report format's own answer, even none.
        {{"Order Number", "Item Title", "Custom Label", "Ship To Name", "Quantity"}, std::nullopt},
        {{"Item number", "Custom label (SKU)", "Available quantity", "Qty"}, "Available quantity"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FieldMapping::quantityColumn(c.titles), c.expected) << c.titles.join(", ").toStdString();
}

// A line bound to a column keeps it if a header has the same key, and takes over the sheet's
// spelling, as SKU becomes sku. If the column is gone, the line is treated as typed and matched
// afresh by its name. Lines are served in order and a header is used once, so with a single Title
// column the Name line gets it and the Title line stays typed.
TEST(FieldMapping, AutoMapBindsLinesToColumns)
{
    struct Case {
        const char* what;
        QList<LabelField> fields;
        QStringList headers;
        // One entry per line, in the order of the lines; an empty entry means no column.
        QList<std::optional<QString>> expected;
    } cases[] = {
        {"synonyms and quantity",
         {line("Name", FieldKind::text), line("Price", FieldKind::price), line("Barcode", FieldKind::barcode)},
         {"Item Title", "Sale Price", "Custom label (SKU)", "Quantity"},
         {"Item Title", "Sale Price", "Custom label (SKU)"}},
        {"bound column found again by key",
         {line("Code", FieldKind::barcode, FieldSource::column("SKU"))},
         {"sku", "Other"},
         {"sku"}},
        {"bound column missing: typed, then matched afresh",
         {line("SKU", FieldKind::barcode, FieldSource::column("Part"))},
         {"SKU Number"},
         {"SKU Number"}},
        {"no titles: typed",
         {line("Code", FieldKind::barcode, FieldSource::column("SKU"))},
         {},
         {std::nullopt}},
        {"city prefers the joined column",
         {line("City", FieldKind::text)},
         {"City", "City State ZIP"},
         {"City State ZIP"}},
        {"street prefers the joined column",
         {line("Street", FieldKind::text)},
         {"Street", "Street and Line 2"},
         {"Street and Line 2"}},
        {"bin list wins over the kind",
         {line("Bin", FieldKind::barcode)},
         {"SKU", "Bin Location"},
         {"Bin Location"}},
        {"first line takes a shared candidate",
         {line("Name", FieldKind::text), line("Title", FieldKind::text)},
         {"Title"},
         {"Title", std::nullopt}},
        {"a qty line never takes the quantity column",
         {line("Qty", FieldKind::text)},
         {"Qty", "Name"},
         {std::nullopt}},
        {"date lines match only their own key",
         {line("Packed", FieldKind::date), line("Best by", FieldKind::date)},
         {"Date", "Packed On", "Packed"},
         {"Packed", std::nullopt}},
        {"serial and picture lines are never bound",
         {line("Serial", FieldKind::serial), line("Image", FieldKind::image),
          line("Code", FieldKind::text, FieldSource::serial())},
         {"Serial", "Image", "Code"},
         {std::nullopt, std::nullopt, std::nullopt}},
        {"report columns first; a report never binds a date line",
         {line("SKU", FieldKind::barcode), line("Condition", FieldKind::text), line("Date", FieldKind::date),
          line("Title", FieldKind::text)},
         {"Product Name", "Sold Price", "SKU", "Product SKU", "Condition", "Order Date", "Date"},
         {"SKU", "Condition", "Date", "Product Name"}},
    };
    for (const Case& c : cases) {
        const LabelTemplate mapped = FieldMapping::autoMap(design(c.fields), c.headers);
        EXPECT_EQ(columnsOf(mapped), c.expected) << c.what;
        for (qsizetype i = 0; i < c.fields.size(); ++i) {
            // Puts the old source back into the mapped line and compares the whole. A change to
            // the id, name, format or any other compared member would show up here.
            LabelField only = mapped.fields[i];
            only.source = c.fields[i].source;
            EXPECT_EQ(only, c.fields[i]) << c.what << ": only the source may change";
        }
    }
    // Serial sources stay serial.
    const LabelTemplate serial = FieldMapping::autoMap(design({line("Code", FieldKind::text, FieldSource::serial())}),
                                                       {"Code"});
    // The table above cannot show this, since a serial line that had turned into a typed one would
    // look the same there.
    EXPECT_TRUE(serial.fields[0].source.isSerial());
}

// A whole file in one header cell is cheap to key: matching the lines keys
// every title many times over, the huge one included.
TEST(FieldMapping, HugeHeaderIsMatchedInLinearTime)
{
    const LabelTemplate t = design({line("Name", FieldKind::text), line("Price", FieldKind::price),
                                    line("SKU", FieldKind::barcode), line("Street", FieldKind::text)});
    // About 16.8 million letters, ending in one outside ASCII, so the title is not plain ASCII all
    // the way through. The ordinary header after it is the one that should be matched.
    const QStringList headers = {QString(16 << 20, QLatin1Char('H')) + QStringLiteral("é"), QStringLiteral("Name")};
    // Started after the headers are built, so making the huge string is not measured. Both the
    // mapping and the search for a quantity column fall within the limit.
    const TestSupport::WorkClock clock;
    const LabelTemplate mapped = FieldMapping::autoMap(t, headers);
    EXPECT_EQ(FieldMapping::quantityColumn(headers), std::nullopt);
    EXPECT_LT(clock.elapsed(), 3000);
    // Speed alone would not do: the oversized title must not hide the usable one beside it.
    EXPECT_EQ(mapped.fields[0].source.column(), std::optional<QString>(QStringLiteral("Name")));
}
