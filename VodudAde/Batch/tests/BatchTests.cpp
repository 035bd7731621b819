/*
 * Builds small batches by hand and checks each stage of turning a label template and a sheet into
 * labels. The stages feed each other: quantity cells become row counts, the counts drive the
 * expansion into numbered labels, and the finished labels are scanned for barcode issues. Sampling
 * takes a shortcut to one row's first label and must agree with the full expansion. The helpers
 * fix the date, time zone and locale, so results do not depend on the machine. Lines get random
 * ids, and resolved values are looked up by those ids, so a test must keep the line it passed in.
 */
#include "Batch/Batch.h"

#include "Format/DayColors.h"

#include <gtest/gtest.h>
#include <limits>

using namespace VodudAde;

namespace {

// Gives each line a fresh random id. A copy of the result shares that id and needs a new one
// before both can stand in the same template.
LabelField line(const QString& name, FieldKind kind, FieldSource source = FieldSource::typed(),
                const QString& text = {})
{
    LabelField field;
    field.id = QUuid::createUuid();
    field.name = name;
    field.kind = kind;
    field.source = source;
    field.text = text;
    return field;
}

// One copy, no quantity column and no markdown are the starting point; tests change the members
// they are about. The date is noon in New York, far enough from midnight that the day is beyond
// doubt there.
BatchInput inputWith(QList<LabelField> fields, std::optional<SpreadsheetTable> table = std::nullopt)
{
    BatchInput input;
    input.template_.id = QUuid::createUuid();
    input.template_.name = "Test";
    input.template_.size = LabelSize::inches(2, 1);
    input.template_.fields = std::move(fields);
    input.table = std::move(table);
    input.copies = 1;
    input.timeZone = QTimeZone("America/New_York");
    input.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    input.date = QDateTime(QDate(2024, 3, 5), QTime(12, 0), input.timeZone); // a Tuesday
    return input;
}

// Makes one row per quantity cell and varies the other cells by row. Rows 0, 2, 4 carry a UPC that
// lost its leading zero, so they produce a note; rows 1, 3, 5 carry the full 12 digits and a price
// of 7.99.
SpreadsheetTable quantities(const QStringList& cells)
{
    QList<QStringList> rows;
    for (const QString& cell : cells) {
        // The size before the append is the index of the row being made, so the first row counts
        // as even.
        const bool even = rows.size() % 2 == 0;
        rows.append({QStringLiteral("Item %1").arg(rows.size()), cell, even ? "10.00" : "7.99",
                     even ? "36000291452" : "036000291452"});
    }
    return SpreadsheetTable({"Name", "Qty", "Price", "UPC"}, rows);
}

// Keeps label order, one entry per label, so a list comparison checks the number of labels as well
// as their values.
QStringList valuesOf(const QList<ResolvedLabel>& labels, const QUuid& field)
{
    QStringList values;
    for (const ResolvedLabel& label : labels)
        values.append(label.value(field));
    return values;
}

} // namespace

// A blank or unreadable cell means one label, while a readable number below zero means none.
// Halves round up (2.5 gives 3, 999.5 gives 1000) and the result stops at 1000, which is why 1,200
// gives 1000: the comma is read as a thousands separator first. Tabs and spaces around a number
// are accepted, but a line feed makes the cell unreadable and so gives 1.
TEST(BatchQuantity, ReadsCellsAsNumbers)
{
    struct Case {
        QString cell;
        int expected;
    } cases[] = {
        {"", 1},      {" 3 ", 3},   {"1,200", 1000}, {"2.5", 3},   {"0.4", 0},  {"-2", 0},
        {"abc", 1},   {"+5", 5},    {"1e2", 100},    {"+-3", 1},   {".5", 1},   {"\t7\t", 7},
        {"inf", 1},   {"nan", 1},   {"1e400", 0},    {"0x10", 1},  {"3 4", 1},  {"\n3", 1},
        {"-0.5", 0},  {"999.5", 1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Batch::quantity(c.cell), c.expected) << c.cell.toStdString();
}

// Separates what will be made from what was asked for. The counts per row are capped, whereas the
// requested total keeps the uncapped numbers so that a caller can tell the difference.
TEST(BatchSize, CopiesQuantitiesAndCaps)
{
    BatchInput input = inputWith({line("Name", FieldKind::text, FieldSource::column("Name"))},
                                 quantities({"", " 3 ", "1,200", "2.5", "0.4", "-2", "abc"}));
    input.quantityColumn = "qty"; // found ignoring case
    BatchSize size = Batch::size(input);
    // One count per row, zeros included, so the position in this list is the row index.
    EXPECT_EQ(size.rowCounts, (QList<int>{1, 3, 1000, 3, 0, 0, 1}));
    EXPECT_EQ(size.count, 1008);
    // The sum before the cap: 1 + 3 + 1200 + 3 + 0 + 0 + 1 = 1208, against 1008 with the third row
    // held at 1000.
    EXPECT_EQ(size.requested, 1208);
    EXPECT_TRUE(size.isCapped());

    // A name that matches no header behaves like having no quantity column: each of the seven rows
    // falls back to the one copy.
    input.quantityColumn = "Missing";
    EXPECT_EQ(Batch::size(input).rowCounts, QList<int>(7, 1));

    // Without a table the copies form a single entry. Zero and negative copies are raised to 1 in
    // the requested total too, and five million million checks that this total is kept in 64 bits.
    BatchInput plain = inputWith({line("Name", FieldKind::text)});
    struct Case {
        std::int64_t copies;
        int count;
        std::int64_t requested;
    } cases[] = {{5000, 1000, 5000}, {0, 1, 1}, {-3, 1, 1}, {7, 7, 7}, {5'000'000'000'000, 1000, 5'000'000'000'000}};
    for (const Case& c : cases) {
        plain.copies = c.copies;
        size = Batch::size(plain);
        EXPECT_EQ(size.rowCounts, QList<int>{c.count}) << c.copies;
        EXPECT_EQ(size.count, c.count);
        EXPECT_EQ(size.requested, c.requested);
    }
    // A table with headers but no rows counts as no table.
    plain.copies = 2;
    plain.table = SpreadsheetTable({"Name"}, {});
    EXPECT_EQ(Batch::size(plain).rowCounts, QList<int>{2});

    // Huge quantities: the requested total stops at 10^15.
    BatchInput huge = inputWith({}, quantities({"1e300", "5"}));
    huge.quantityColumn = "Qty";
    // Copies multiply the cell: the second row asks for 5 × 1000 = 5000 labels and is then held at
    // 1000.
    huge.copies = 1000;
    size = Batch::size(huge);
    EXPECT_EQ(size.rowCounts, (QList<int>{1000, 1000}));
    EXPECT_EQ(size.requested, std::int64_t(1'000'000'000'000'000));
}

// Two caps meet here. Each of the 25 rows is at its own limit of 1000, and the batch limit of
// 20000 then cuts the list after 20 full rows.
TEST(BatchExpand, StopsAtTheBatchCapAndTheLimit)
{
    BatchInput input = inputWith({line("Name", FieldKind::text, FieldSource::column("Name"))},
                                 quantities(QStringList(25, "1000")));
    input.quantityColumn = "Qty";
    const BatchSize size = Batch::size(input);
    EXPECT_EQ(size.count, 20000);
    EXPECT_EQ(size.requested, 25000);
    const auto labels = Batch::expand(input, std::nullopt, size.rowCounts);
    ASSERT_EQ(labels.size(), 20000);
    // Rows and indexes count from 0 and copies from 1, so label 20000 is the thousandth copy of
    // row 19 with index 19999.
    EXPECT_EQ(labels.last().row, 19);
    EXPECT_EQ(labels.last().copy, 1000);
    EXPECT_EQ(labels.last().index, 19999);

    // A negative limit acts like 0, and a limit above the batch cap does not lift it. No counts
    // are passed here, so they come from the input itself.
    for (auto [limit, expected] : {std::pair{0, 0}, {-5, 0}, {3, 3}, {19999, 19999}, {20000, 20000}, {99999, 20000}})
        EXPECT_EQ(Batch::expand(input, limit).size(), expected) << limit;
}

// The row with quantity 0 sits in the middle on purpose: it makes no labels, and the numbering has
// to step over it without leaving a gap.
TEST(BatchExpand, NumbersRowsCopiesAndSerials)
{
    const LabelField serialLine = line("Serial", FieldKind::serial);
    BatchInput input = inputWith({serialLine}, quantities({"2", "0", "3"}));
    input.quantityColumn = "Qty";
    // With perCopy off, the copies of a row share one number and the number moves on per row that
    // makes labels. Row 2 therefore gets 0002, not 0003, because row 1 is empty.
    input.template_.serial = SerialSettings{.start = 1, .step = 1, .digits = 4, .perCopy = false};

    auto labels = Batch::expand(input);
    EXPECT_EQ(valuesOf(labels, serialLine.id), (QStringList{"0001", "0001", "0002", "0002", "0002"}));
    QList<std::optional<int>> rows;
    QList<int> copies;
    for (const ResolvedLabel& label : labels) {
        rows.append(label.row);
        copies.append(label.copy);
    }
    EXPECT_EQ(rows, (QList<std::optional<int>>{0, 0, 2, 2, 2}));
    EXPECT_EQ(copies, (QList<int>{1, 2, 1, 2, 3}));
    EXPECT_EQ(labels[2].serial, 2);
    // The argument is a row, while index is a position among the labels. Both are 2 here because
    // row 0 makes two labels and row 1 none.
    ResolvedLabel third = Batch::sample(input, 2);
    EXPECT_EQ(third.serial, 2);
    EXPECT_EQ(third.index, 2);

    // Now the number moves on with every label. Row 2 begins at position 2, so its serial is 1 + 2
    // × 1 = 3.
    input.template_.serial.perCopy = true;
    labels = Batch::expand(input);
    EXPECT_EQ(valuesOf(labels, serialLine.id), (QStringList{"0001", "0002", "0003", "0004", "0005"}));
    third = Batch::sample(input, 2);
    EXPECT_EQ(third.serial, 3);
    EXPECT_EQ(third.index, 2);

    // Negative numbers and the ends of the 64-bit range.
    BatchInput plain = inputWith({serialLine});
    plain.copies = 3;
    // The digits setting pads the number without its sign, so -7 with four digits becomes -0007.
    plain.template_.serial = SerialSettings{.start = -7, .step = 1, .digits = 4, .perCopy = true};
    EXPECT_EQ(valuesOf(Batch::expand(plain), serialLine.id), (QStringList{"-0007", "-0006", "-0005"}));
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    // The number stops at the end of the range instead of wrapping: the third label would be max +
    // 1 and stays at max.
    plain.template_.serial = SerialSettings{.start = max - 1, .step = 1, .digits = 1, .perCopy = true};
    labels = Batch::expand(plain);
    EXPECT_EQ(labels[0].serial, max - 1);
    EXPECT_EQ(labels[1].serial, max);
    EXPECT_EQ(labels[2].serial, max);
    // Two steps of -4 from min + 5 would reach min - 3, so the third label is held at min. The
    // digit setting of 1 must not cut the long number short.
    plain.template_.serial = SerialSettings{.start = min + 5, .step = -4, .digits = 1, .perCopy = true};
    labels = Batch::expand(plain);
    EXPECT_EQ(labels[2].serial, min);
    EXPECT_EQ(labels[2].value(serialLine.id), QString::number(min));

    // No serial line: labels carry no serial number.
    EXPECT_FALSE(Batch::expand(inputWith({line("Name", FieldKind::text)}))[0].serial.has_value());
}

// Compares a sample with the first copy of the same row in the expansion, as whole labels. Any new
// member of a label that depends on position or row must therefore come out the same on both
// routes.
TEST(BatchSample, EqualsTheSameLabelOfTheFullExpansion)
{
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    const LabelField serialLine = line("Serial", FieldKind::serial);
    const LabelField name = line("Name", FieldKind::text, FieldSource::column("Name"), "fallback");
    LabelField date = line("Date", FieldKind::date);
    // Gives the labels a paint to compare, just as the price and barcode lines give them earlier
    // prices and notes.
    date.dayColors = true;
    const LabelField price = line("Price", FieldKind::price, FieldSource::column("Price"), "5.00");
    LabelField upc = line("UPC", FieldKind::barcode, FieldSource::column("UPC"), "03600029145");
    upc.symbology = Symbology::upcA;
    // The extreme serials make the arithmetic overflow in different places. Starting at max - 20
    // with step 7, row 1 begins after 3 labels, and 21 is one too many for the sum. With a step of
    // max, the product of position and step already leaves the range. Other cases put empty rows
    // first, in the middle or last, since these shift where a row's first label falls.
    struct Case {
        QStringList quantities; // empty: no table
        int copies;
        SerialSettings serial;
    } cases[] = {
        {{}, 3, {1, 1, 4, true}},
        {{}, 1, {5, -2, 2, false}},
        {{"2", "0", "3"}, 1, {1, 1, 4, false}},
        {{"2", "0", "3"}, 1, {1, 1, 4, true}},
        {{"0", "0", "1", "abc", "-1", "4"}, 2, {100, 10, 4, true}},
        {{"1", "2", "3", "4"}, 3, {max - 20, 7, 1, true}},
        {{"5", "5", "5"}, 1, {min + 8, -3, 1, true}},
        {{"3", "1", "2"}, 1, {-10, max, 1, true}},
        {{"3", "1", "2"}, 1, {-10, max, 1, false}},
        {{"1000", "1000", "0", "7"}, 9, {0, 3, 6, true}},
    };
    int markedDown = 0, noted = 0; // the property covers marked-down and restored values too
    for (const Case& c : cases) {
        std::optional<SpreadsheetTable> table;
        if (!c.quantities.isEmpty())
            table = quantities(c.quantities);
        BatchInput input = inputWith({serialLine, name, date, price, upc}, table);
        input.quantityColumn = "Qty";
        // Rows 1 and 3 carry the odd-row price of 7.99, so a table with such rows making labels
        // yields marked-down prices next to unmarked ones.
        input.markdown = Markdown{Markdown::Kind::amount, 1, Markdown::Rounding::ninetyNine};
        input.markdownRows = QSet<int>{1, 3};
        input.copies = c.copies;
        input.template_.serial = c.serial;
        const QList<int> counts = Batch::rowCounts(input);
        const auto labels = Batch::expand(input, std::nullopt, counts);
        const int rowCount = table ? int(table->rows.size()) : 1;
        for (int row = 0; row < rowCount; ++row) {
            // Labels made without a table have no row, so value_or lets them stand for row 0 and
            // the same loop serves both kinds of case.
            const auto first = std::find_if(labels.begin(), labels.end(), [&](const ResolvedLabel& label) {
                return label.row.value_or(0) == row && label.copy == 1;
            });
            if (first == labels.end())
                continue; // the row makes no labels
            // Counted across all cases and checked at the end. Without that, the comparison could
            // pass while no label had an earlier price or a note.
            markedDown += first->was.isEmpty() ? 0 : 1;
            noted += first->notes.isEmpty() ? 0 : 1;
            // Once with the counts worked out beforehand and once without. Handing them in must
            // not change the result.
            EXPECT_EQ(Batch::sample(input, row, counts), *first) << "row " << row;
            EXPECT_EQ(Batch::sample(input, row), *first) << "row " << row;
        }
        // Rows outside the sheet are clamped.
        EXPECT_EQ(Batch::sample(input, -4).row, table ? std::optional<int>(0) : std::nullopt);
        if (table) {
            EXPECT_EQ(Batch::sample(input, 99).row, rowCount - 1);
        }
    }
    EXPECT_GT(markedDown, 0);
    EXPECT_GT(noted, 0);
}

// The sheet yields 2 + 1 = 3 labels. A list with one or four entries does not fit two rows and is
// ignored, but {1, 1} fits and is used as it stands, giving 2 labels even though the cells
// disagree. A caller holding counts from an earlier state of the same rows therefore gets those
// counts.
TEST(BatchExpand, CountsOfTheWrongLengthAreWorkedOutAgain)
{
    BatchInput input = inputWith({line("Name", FieldKind::text)}, quantities({"2", "1"}));
    input.quantityColumn = "Qty";
    EXPECT_EQ(Batch::expand(input, std::nullopt, QList<int>{1}).size(), 3);
    EXPECT_EQ(Batch::expand(input, std::nullopt, QList<int>{1, 1, 5, 5}).size(), 3);
    EXPECT_EQ(Batch::expand(input, std::nullopt, QList<int>{1, 1}).size(), 2);
    // Row 1 starts after the two labels of row 0, so index 2 shows that the counts were taken from
    // the cells.
    EXPECT_EQ(Batch::sample(input, 1, QList<int>{}).index, 2);
    EXPECT_EQ(Batch::sample(input, 1, QList<int>{4, 4, 4}).index, 2);
}

// Follows a value from its cell through trimming, shortening, stacking and the prefix, and checks
// when the line's own text stands in for the cell.
TEST(BatchResolve, TakesCellsTextsPrefixesAndPictures)
{
    LabelField title = line("Title", FieldKind::text, FieldSource::column("Title"), "Own text");
    title.maxCharacters = 20;
    title.stacked = true;
    title.prefix = "» ";
    const LabelField missing = line("Missing", FieldKind::text, FieldSource::column("Nope"), "Fallback");
    const LabelField condition = line("Condition", FieldKind::text, FieldSource::column("ConditionID"));
    LabelField picture = line("Logo", FieldKind::image);
    // A picture line yields its file name. The prefix is set to show that it stays out, since it
    // would turn the name into a different one.
    picture.imageFile = "logo.png";
    picture.prefix = "never ";
    LabelField empty = line("Empty", FieldKind::text, FieldSource::column("Title"));
    empty.prefix = "Pre ";
    LabelField serialText = line("Number", FieldKind::text, FieldSource::serial());
    serialText.prefix = "#";

    // The first header is in lower case while the lines ask for Title, so the column must be found
    // regardless of case.
    const SpreadsheetTable table({"title", "ConditionID"},
                                 {{"  Vintage stoneware coffee mug with handle \n", " 3000 "}, {"", "x"}});
    BatchInput input = inputWith({title, missing, condition, picture, empty, serialText}, table);
    const auto labels = Batch::expand(input);
    ASSERT_EQ(labels.size(), 2);
    // The order of steps shows in this value. Shortening to 20 characters leaves the start and end
    // around the ellipsis, stacking then puts each word on its own line, and the prefix comes
    // last. Added before stacking, the » would have ended up on a line of its own.
    EXPECT_EQ(labels[0].value(title.id), "» Vintage\n…\nhandle");
    EXPECT_EQ(labels[0].value(missing.id), "Fallback");
    // The cell holds a numeric condition code with spaces around it, which is replaced by its
    // wording; the x in the next row is no known code and stays.
    EXPECT_EQ(labels[0].value(condition.id), "Used");
    EXPECT_EQ(labels[0].value(picture.id), "logo.png");
    EXPECT_EQ(labels[0].value(serialText.id), "#0001");
    EXPECT_EQ(labels[1].value(empty.id), ""); // no prefix on an empty value
    EXPECT_EQ(labels[1].value(condition.id), "x");
    EXPECT_EQ(labels[0].value(QUuid::createUuid()), "");

    // Without a table every column line shows its own text.
    const auto plain = Batch::expand(inputWith({missing, title}));
    EXPECT_EQ(plain[0].value(missing.id), "Fallback");
    EXPECT_EQ(plain[0].row, std::nullopt);
    // Eight characters are within the limit of 20, so the text is stacked but not shortened.
    EXPECT_EQ(plain[0].value(title.id), "» Own\ntext");
}

// The earlier price is recorded beside the new one, and its absence is how a label shows that
// nothing was marked down.
TEST(BatchResolve, MarksDownPricesOfChosenRows)
{
    const LabelField price = line("Price", FieldKind::price, FieldSource::column("Price"), "4.00");
    LabelField comma = line("Euro", FieldKind::price, FieldSource::column("Euro"));
    comma.priceNotation = PriceNotation::symbolAfter;
    const SpreadsheetTable table({"Price", "Euro"}, {{"10.00", "12,50"}, {"10.00", "12,50"}, {"free", "0"}});
    BatchInput input = inputWith({price, comma}, table);
    input.markdown = Markdown{Markdown::Kind::percent, 25, Markdown::Rounding::exact};

    auto labels = Batch::expand(input);
    // A quarter off 10.00 is 7.50. For 12,50 the result is 9.375, rounded to 9.38, and the value
    // is written with a point although the cell had a comma.
    EXPECT_EQ(labels[0].value(price.id), "7.50");
    EXPECT_EQ(labels[0].was.value(price.id), "10.00");
    EXPECT_EQ(labels[0].value(comma.id), "9.38");
    // A cell that is no price passes through unchanged and records no earlier price.
    EXPECT_EQ(labels[2].value(price.id), "free");
    EXPECT_FALSE(labels[2].was.contains(price.id));

    // Until now no row set was given, which means every row. With a set, rows are picked by index
    // counted from 0.
    input.markdownRows = QSet<int>{1};
    labels = Batch::expand(input);
    EXPECT_EQ(labels[0].value(price.id), "10.00");
    EXPECT_FALSE(labels[0].was.contains(price.id));
    EXPECT_EQ(labels[1].value(price.id), "7.50");

    // An empty set is not the same as no set: it picks no rows, so no price changes.
    input.markdownRows = QSet<int>{};
    EXPECT_TRUE(Batch::expand(input)[1].was.isEmpty());

    // Labels without a row: only when every row is marked down.
    BatchInput plain = inputWith({price});
    plain.markdown = input.markdown;
    EXPECT_EQ(Batch::expand(plain)[0].value(price.id), "3.00");
    // A label without a row is not treated as row 0 here, so naming that row leaves its price
    // alone.
    plain.markdownRows = QSet<int>{0};
    EXPECT_EQ(Batch::expand(plain)[0].value(price.id), "4.00");
}

// The typed text of a date line is ignored in favour of the batch date, while a line bound to a
// column reads its cell. The day offset applies to both, and the paint follows the day after the
// offset.
TEST(BatchResolve, WritesDatesWithDayColoursInTheTimeZone)
{
    LabelField printed = line("Made", FieldKind::date, FieldSource::typed(), "whatever");
    printed.dateStyle = DateStyle::iso;
    printed.dayColors = true;
    LabelField later = printed;
    // Values and paints are stored by line id, so the copy needs its own or the two dates would
    // overwrite each other.
    later.id = QUuid::createUuid();
    later.dayOffset = 180;
    LabelField fromSheet = line("Packed", FieldKind::date, FieldSource::column("Packed"));
    fromSheet.dateStyle = DateStyle::iso;
    fromSheet.dayColors = true;
    fromSheet.dayOffset = -1;

    const SpreadsheetTable table({"Packed"}, {{"2024-03-10"}, {"not a date"}, {"2024-03-10"}});
    BatchInput input = inputWith({printed, later, fromSheet}, table);
    // 02:30 UTC on Wednesday the 6th is still Tuesday the 5th in New York.
    input.date = QDateTime(QDate(2024, 3, 6), QTime(2, 30), QTimeZone::utc());
    const auto labels = Batch::expand(input);
    EXPECT_EQ(labels[0].value(printed.id), "2024-03-05");
    // Days are numbered from Sunday as 1, so this Tuesday is 3. The date 180 days later is a
    // Sunday, 1, and 9 March is a Saturday, 7.
    EXPECT_EQ(labels[0].paints.value(printed.id), DayColors::paint(3));
    EXPECT_EQ(labels[0].value(later.id), "2024-09-01");
    EXPECT_EQ(labels[0].paints.value(later.id), DayColors::paint(1));
    EXPECT_EQ(labels[0].value(fromSheet.id), "2024-03-09");
    EXPECT_EQ(labels[0].paints.value(fromSheet.id), DayColors::paint(7));
    // An unreadable cell is printed as it is. There is no day to go by, so it gets neither offset
    // nor paint.
    EXPECT_EQ(labels[1].value(fromSheet.id), "not a date");
    EXPECT_FALSE(labels[1].paints.contains(fromSheet.id));
    // Row 2 repeats the cell of row 0, so apart from row and index the whole label must match. The
    // empty optional is the serial number, which is absent as no line shows one.
    EXPECT_EQ(labels[2], (ResolvedLabel{labels[2].index, 2, 1, std::nullopt, labels[0].values, {}, {}, labels[0].paints}));

    // The same moment read in UTC already falls on the 6th, so the zone alone moves the printed
    // day.
    input.timeZone = QTimeZone::utc();
    EXPECT_EQ(Batch::expand(input)[0].value(printed.id), "2024-03-06");

    // Offsets past the years a date shows stop at its ends, keeping their
    // direction (the farthest once wrapped around into the future).
    const struct {
        std::int64_t offset;
        const char* text;
    } far[] = {
        {std::numeric_limits<std::int64_t>::min(), "0001-01-01"},
        {std::numeric_limits<std::int64_t>::min() + 1, "0001-01-01"},
        {-std::int64_t(1) << 40, "0001-01-01"},
        {std::numeric_limits<std::int64_t>::max(), "9999-12-31"},
        {std::int64_t(1) << 40, "9999-12-31"},
    };
    for (const auto& f : far) {
        later.dayOffset = f.offset;
        input.template_.fields = {later};
        EXPECT_EQ(Batch::expand(input)[0].value(later.id), f.text) << f.offset;
    }
}

// Digits are repaired only where the check digit can confirm or supply them. A sheet value gets
// its zero back if the result is then valid, and typed text one digit short gets its check digit
// added.
TEST(BatchResolve, RestoresZerosAndCompletesCheckDigits)
{
    LabelField upc = line("UPC", FieldKind::barcode, FieldSource::column("UPC"), "03600029145");
    upc.symbology = Symbology::upcA;
    LabelField typed = line("EAN", FieldKind::barcode, FieldSource::typed(), "400638133393");
    typed.symbology = Symbology::ean13;
    LabelField sku = line("SKU", FieldKind::barcode, FieldSource::column("UPC"));

    // 036000291452 is a valid UPC-A; 36000291452 lost its leading zero.
    const SpreadsheetTable table({"UPC"},
                                 {{"36000291452"}, {"36000291453"}, {"036000291452"}, {"036000291453"}});
    BatchInput input = inputWith({upc, typed, sku}, table);
    auto labels = Batch::expand(input);
    // With a zero in front, the check digit works out as 2 and matches. The next row ends in 3, so
    // the zero would not make it valid and the cell stays as it was.
    EXPECT_EQ(labels[0].value(upc.id), "036000291452");
    EXPECT_EQ(labels[0].notes.value(upc.id), "36000291452 read as 036000291452: Excel drops leading zeros.");
    EXPECT_EQ(labels[1].value(upc.id), "36000291453");
    EXPECT_FALSE(labels[1].notes.contains(upc.id));
    EXPECT_EQ(labels[2].value(upc.id), "036000291452");
    EXPECT_EQ(labels[0].value(typed.id), "4006381333931");
    EXPECT_EQ(labels[0].value(sku.id), "36000291452"); // Code 128 is left alone

    // Problems come before notices, so the notice for row 0 follows the problems of rows 1 and 3.
    // The valid row and the Code 128 line add nothing.
    const auto found = Batch::issues(labels, input.template_, Batch::issueLimit);
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(found[0].kind, BatchIssue::Kind::problem);
    EXPECT_EQ(found[0].row, 1);
    EXPECT_EQ(found[0].label, 1);
    EXPECT_EQ(found[0].field, "UPC");
    EXPECT_EQ(found[1].row, 3);
    EXPECT_EQ(found[1].message, "The last digit is the check digit; it should be 2.");
    EXPECT_EQ(found[2].kind, BatchIssue::Kind::notice);
    EXPECT_EQ(found[2].row, 0);
    EXPECT_EQ(found[2].message, labels[0].notes.value(upc.id));
    // The id is built from a number and the line's id rather than made at random, so scanning the
    // same labels again gives the same id.
    EXPECT_EQ(found[2].id(), "0-" + upc.id.toString(QUuid::WithoutBraces).toUpper());

    // Without a table the line's own text is completed: 11 digits get their check digit.
    labels = Batch::expand(inputWith({upc}));
    EXPECT_EQ(labels[0].value(upc.id), "036000291452");
    // Adding a check digit leaves no note, unlike restoring a zero in a sheet value.
    EXPECT_TRUE(labels[0].notes.isEmpty());
}

// Repeats are folded together so that many copies of one bad value do not fill the list. With a
// sheet that happens per row and line, without one per line.
TEST(BatchIssues, OnePerRowAndLineAndAtMostTheLimit)
{
    LabelField code = line("Code", FieldKind::barcode, FieldSource::column("Code"), "ok");
    code.symbology = Symbology::ean13;
    LabelField empty = line("Other", FieldKind::barcode, FieldSource::typed(), "");

    // Two copies of one row with an invalid value: one problem.
    BatchInput input = inputWith({code}, SpreadsheetTable({"Code"}, {{"abc"}, {"4006381333931"}}));
    input.copies = 2;
    auto found = Batch::issues(Batch::expand(input), input.template_, 200);
    // The second row is valid and the first makes two labels, so one problem remains, pointing at
    // the earlier label.
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].label, 0);

    // Without a sheet, 100 labels with the same invalid value: one problem per line.
    BatchInput plain = inputWith({code, empty});
    plain.copies = 100;
    found = Batch::issues(Batch::expand(plain), plain.template_, 200);
    // Both lines are bad on all 100 labels: the first shows its own text, ok, which is no EAN-13,
    // and the second is blank.
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[1].message, "No barcode value.");
    EXPECT_EQ(found[0].row, std::nullopt);

    // Many bad rows: at most `limit` problems.
    QList<QStringList> rows;
    for (int i = 0; i < 50; ++i)
        rows.append({QStringLiteral("bad%1").arg(i)});
    BatchInput many = inputWith({code}, SpreadsheetTable({"Code"}, rows));
    found = Batch::issues(Batch::expand(many), many.template_, 7);
    EXPECT_EQ(found.size(), 7);
    // The rows are taken in order until the limit is reached, so rows 0 to 6 are the ones
    // reported.
    EXPECT_EQ(found.last().row, 6);

    // No barcode lines, no issues.
    EXPECT_TRUE(Batch::issues(Batch::expand(inputWith({line("T", FieldKind::text)})), {}, 200).isEmpty());
}
