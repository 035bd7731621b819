/*
 * Builds small workbooks in memory, reads them through XLSX and compares the resulting grid, table
 * or failure message. Most sheet tests fill in a Book, whose zip() wraps the XML fragments in a
 * complete package; gridOf, errorOf and cell then run the reader and reduce its result to
 * something easy to compare. The format tests skip the package and call the number, date, path and
 * escape functions directly. Other tests pin down limits: the rows and columns kept, the cells
 * after padding, the text held, the bytes inflated and the heap memory used. Each test builds its
 * own workbook, so their order does not matter.
 */
#include "Import/XLSX.h"

#include "QtPrinters.h"
#include "ZipBuilder.h"

#include <QLocale>
#include <malloc.h>
#include <gtest/gtest.h>

using namespace VodudAde;
using Testing::buildZip;
using Testing::ZipMember;
using Grid = QList<QStringList>;
using K = XLSX::NumberFormat::Kind;

namespace {

const char* const sheetsHead = R"(<?xml version="1.0" encoding="UTF-8"?>)";

// A workbook with one sheet (or the sheets given) and optional parts.
struct Book {
    QByteArray sheetData; // the content of <sheetData>
    // The content of <sst>. When this or styles is empty, zip() leaves the whole part out, so a
    // test can also cover a workbook without it.
    QByteArray sharedStrings;
    QByteArray styles;
    // Unlike the fields above, this is a whole element, placed before <sheets>.
    QByteArray workbookPr;
    QList<ZipMember> extra;

    // The reader has to follow a chain to reach the cells: the sheet's r:id "rId1" names a
    // relationship, whose target "worksheets/data.xml" is relative to xl/. A change to one of
    // these three parts needs the matching change in the others.
    QByteArray zip() const
    {
        QList<ZipMember> members;
        members.append(ZipMember("xl/workbook.xml",
                                 QByteArray(sheetsHead) + R"(<workbook xmlns="x" xmlns:r="rel">)" + workbookPr
                                     + R"(<sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>)"));
        members.append(ZipMember("xl/_rels/workbook.xml.rels",
                                 R"(<Relationships><Relationship Id="rId1" Target="worksheets/data.xml"/></Relationships>)"));
        members.append(ZipMember("xl/worksheets/data.xml",
                                 QByteArray(sheetsHead) + "<worksheet><sheetData>" + sheetData + "</sheetData></worksheet>"));
        if (!sharedStrings.isEmpty())
            members.append(ZipMember("xl/sharedStrings.xml", "<sst>" + sharedStrings + "</sst>"));
        if (!styles.isEmpty())
            members.append(ZipMember("xl/styles.xml", "<styleSheet>" + styles + "</styleSheet>"));
        members.append(extra);
        return buildZip(members);
    }
};

// A failed read is recorded without ending the test, and the empty grid is returned. Callers that
// index into the result therefore check its size first.
Grid gridOf(const Book& book)
{
    const auto grid = XLSX::grid(book.zip(), 0);
    if (!grid) {
        ADD_FAILURE() << XLSX::message(grid.error()).toStdString();
        return {};
    }
    return *grid;
}

// Success gives a marker text instead of an empty string, so an unexpected success shows plainly
// when compared with a message.
QString errorOf(const QByteArray& zip, qsizetype sheet = 0)
{
    const auto grid = XLSX::grid(zip, sheet);
    return grid ? QStringLiteral("(no failure)") : XLSX::message(grid.error());
}

// The one cell of a one-cell sheet.
QString cell(const QByteArray& c, const QByteArray& styles = {}, const QByteArray& workbookPr = {})
{
    // The cell needs no reference, as the first cell of the first row lands in A1. The two shared
    // strings are there for t="s" cells, so indexes 0 and 1 resolve and 2 is just past the end.
    Book book;
    book.sheetData = "<row>" + c + "</row>";
    book.styles = styles;
    book.workbookPr = workbookPr;
    book.sharedStrings = "<si><t>zero</t></si><si><t>one</t></si>";
    const Grid grid = gridOf(book);
    return grid.isEmpty() ? QString() : grid[0][0];
}

// A cell's s attribute is an index into cellXfs, which follows the order of cellFormatIds. The
// date format under cellStyleXfs is a decoy: a reader that counted it too would shift each index
// by one.
QByteArray stylesWith(const QByteArray& numFmts, const QList<int>& cellFormatIds)
{
    QByteArray xfs;
    for (int id : cellFormatIds)
        xfs += "<xf numFmtId=\"" + QByteArray::number(id) + "\"/>";
    return "<numFmts>" + numFmts + "</numFmts><cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs><cellXfs>" + xfs
           + "</cellXfs>";
}

} // namespace

TEST(XLSXFormat, ClassifiesCustomCodes)
{
    // The letter m is a month unless hours or seconds make it minutes, so "mmmm" is a date and
    // "mm:ss" a time. Quoted, escaped and bracketed text is skipped, which is why "\d000" has no
    // day and the quoted "m" no month, but [h] still counts as hours. Zero padding needs at least
    // two zeros, as a lone "0" is general, and 256 of them are too many.
    const QList<std::pair<QString, XLSX::NumberFormat>> cases = {
        {"mm/dd/yyyy", XLSX::NumberFormat::of(K::date)},
        {"d-mmm", XLSX::NumberFormat::of(K::date)},
        {"mmmm", XLSX::NumberFormat::of(K::date)},
        {"h:mm AM/PM", XLSX::NumberFormat::of(K::time)},
        {"[h]:mm:ss", XLSX::NumberFormat::of(K::time)},
        {"mm:ss", XLSX::NumberFormat::of(K::time)},
        {"yyyy-mm-dd hh:mm", XLSX::NumberFormat::of(K::dateTime)},
        {"dd.mm.yyyy ss", XLSX::NumberFormat::of(K::dateTime)},
        {"0.0%", XLSX::NumberFormat::of(K::percent)},
        {"00000", XLSX::NumberFormat::zeroPadded(5)},
        {"\"SKU-\"0000", XLSX::NumberFormat::zeroPadded(4)},
        {"[Red][$-409]000000", XLSX::NumberFormat::zeroPadded(6)},
        {"\\d000", XLSX::NumberFormat::zeroPadded(3)},
        {"#,##0.00", XLSX::NumberFormat::of(K::general)},
        {"0", XLSX::NumberFormat::of(K::general)},
        {"General", XLSX::NumberFormat::of(K::general)},
        {"#,##0 \"m\"", XLSX::NumberFormat::of(K::general)},
        {QString(256, '0'), XLSX::NumberFormat::of(K::general)},
    };
    for (const auto& [code, format] : cases)
        EXPECT_EQ(XLSX::NumberFormat::classify(code), format) << code.toStdString();
    // For id 14 the built-in meaning wins over the code supplied with it. Id 164 has no meaning of
    // its own: it is classified by its code, and without one it is general.
    EXPECT_EQ(XLSX::NumberFormat::builtIn(14, QStringLiteral("0%")), XLSX::NumberFormat::of(K::date));
    EXPECT_EQ(XLSX::NumberFormat::builtIn(9, std::nullopt), XLSX::NumberFormat::of(K::percent));
    EXPECT_EQ(XLSX::NumberFormat::builtIn(22, std::nullopt), XLSX::NumberFormat::of(K::dateTime));
    EXPECT_EQ(XLSX::NumberFormat::builtIn(46, std::nullopt), XLSX::NumberFormat::of(K::time));
    EXPECT_EQ(XLSX::NumberFormat::builtIn(164, QStringLiteral("000")), XLSX::NumberFormat::zeroPadded(3));
    EXPECT_EQ(XLSX::NumberFormat::builtIn(164, std::nullopt), XLSX::NumberFormat::of(K::general));
}

TEST(XLSXFormat, NumbersDatesAndCodes)
{
    struct Case {
        const char* value;
        XLSX::NumberFormat format;
        bool date1904;
        const char* text;
    };
    // General numbers show at most 15 significant digits, so 0.30000000000000004 becomes 0.3 and
    // 1E15, which needs 16, turns to an exponent. Text that isn't a finite decimal number, such as
    // "0x10", "inf" or "1e999", comes back unchanged.
    const auto general = XLSX::NumberFormat::of(K::general);
    // Dates are day counts in which 1 is 1900-01-01. Excel counts a 29 February 1900 that never
    // existed as day 60, so 60 and 61 both give 1 March and later days stay in step. Counts below
    // 0 or past 2958465, the last day of 9999, are shown as plain numbers.
    const auto date = XLSX::NumberFormat::of(K::date);
    // The fraction is the part of the day, so 0.5 is 12:00. 0.99999999 is less than a millisecond
    // short of midnight and rounds over to 00:00.
    const auto time = XLSX::NumberFormat::of(K::time);
    // The time is written only when there is one: 45000.25 gives 06:00 after the date, while 45000
    // gives the date alone.
    const auto dateTime = XLSX::NumberFormat::of(K::dateTime);
    // In binary floating point 0.07 × 100 comes out slightly above 7, so the product needs
    // rounding before it is shown as "7%".
    const auto percent = XLSX::NumberFormat::of(K::percent);
    // Padding counts digits and not the sign, so -123 padded to 5 is "-00123". Longer numbers are
    // never cut, and a fraction or a number shown with an exponent is not padded.
    const QList<Case> cases = {
        {"42", general, false, "42"},
        {"-7", general, false, "-7"},
        {"-0", general, false, "0"},
        {"0.1", general, false, "0.1"},
        {"0.30000000000000004", general, false, "0.3"},
        {"0.3333333333333333", general, false, "0.333333333333333"},
        {"1E15", general, false, "1e+15"},
        {"999999999999999", general, false, "999999999999999"},
        {"1.5e-7", general, false, "1.5e-07"},
        {"0.0001", general, false, "0.0001"},
        {"+12.50", general, false, "12.5"},
        {" 12\t", general, false, "12"},
        {"\n12", general, false, "\n12"},
        {"12abc", general, false, "12abc"},
        {"inf", general, false, "inf"},
        {"nan", general, false, "nan"},
        {"0x10", general, false, "0x10"},
        {"1e999", general, false, "1e999"},
        {".5", general, false, "0.5"},
        {"0.25", percent, false, "25%"},
        {"0.125", percent, false, "12.5%"},
        {"0.07", percent, false, "7%"},
        {"1234", XLSX::NumberFormat::zeroPadded(6), false, "001234"},
        {"-123", XLSX::NumberFormat::zeroPadded(5), false, "-00123"},
        {"123456", XLSX::NumberFormat::zeroPadded(5), false, "123456"},
        {"12.5", XLSX::NumberFormat::zeroPadded(5), false, "12.5"},
        {"1e15", XLSX::NumberFormat::zeroPadded(20), false, "1e+15"},
        {"0.5", time, false, "12:00"},
        {"45000", date, false, "2023-03-15"},
        {"45000.25", dateTime, false, "2023-03-15 06:00"},
        {"45000", dateTime, false, "2023-03-15"},
        {"45000.5", dateTime, false, "2023-03-15 12:00"},
        {"0.99999999", time, false, "00:00"},
        {"1", date, false, "1900-01-01"},
        {"59", date, false, "1900-02-28"},
        {"60", date, false, "1900-03-01"},
        {"61", date, false, "1900-03-01"},
        {"0", date, false, "1899-12-31"},
        {"0", date, true, "1904-01-01"},
        {"2958465", date, false, "9999-12-31"},
        {"2958466", date, false, "2958466"},
        {"-1", date, false, "-1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XLSX::cellText(c.value, c.format, c.date1904), QString(c.text)) << c.value;
}

TEST(XLSXFormat, PartPathsAndEscapes)
{
    // Targets are resolved against xl/, or against the package root when they start with a slash.
    // Steps above the root, single dots and empty segments are dropped.
    EXPECT_EQ(XLSX::partPath("worksheets/sheet1.xml"), QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_EQ(XLSX::partPath("/xl/worksheets/sheet1.xml"), QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_EQ(XLSX::partPath("../extra/s.xml"), QStringLiteral("extra/s.xml"));
    EXPECT_EQ(XLSX::partPath("../../.././/a//b.xml"), QStringLiteral("a/b.xml"));

    EXPECT_EQ(XLSX::decodeEscapes("line1_x000D_\nline2"), QStringLiteral("line1\r\nline2"));
    // The decoded text is not scanned again: _x005F_ gives an underscore, and the "_x000D_" it
    // then forms with what follows stays as written.
    EXPECT_EQ(XLSX::decodeEscapes("_x005F_x000D_ and _x0041__x00e9_"), QString::fromUtf8("_x000D_ and Aé"));
    // Too few digits, digits that aren't hexadecimal and a missing closing underscore each leave
    // the text untouched.
    EXPECT_EQ(XLSX::decodeEscapes("_x12_ _xGGGG_ _x0041 _x"), QStringLiteral("_x12_ _xGGGG_ _x0041 _x"));
}

TEST(XLSXSheet, PlacesCells)
{
    // A lone cell at C3 still gives a full 3 × 3 grid, with empty text before it.
    Book stray;
    stray.sheetData = R"(<row r="3"><c r="C3"><v>1</v></c></row>)";
    EXPECT_EQ(gridOf(stray), (Grid{{"", "", ""}, {"", "", ""}, {"", "", "1"}}));

    Book running;
    running.sheetData = "<row><c><v>1</v></c><c><v>2</v></c></row><row><c><v>3</v></c></row>";
    EXPECT_EQ(gridOf(running), (Grid{{"1", "2"}, {"3", ""}}));

    // B9 overrides the row's own number 5. The next cell carries on at C9, and the row after it,
    // which has no number, becomes row 10.
    Book referenceWins;
    referenceWins.sheetData = R"(<row r="5"><c r="B9"><v>1</v></c><c><v>2</v></c></row><row><c><v>3</v></c></row>)";
    const Grid grid = gridOf(referenceWins);
    ASSERT_EQ(grid.size(), 10);
    EXPECT_EQ(grid[8], (QStringList{"", "1", "2"}));
    EXPECT_EQ(grid[9], (QStringList{"3", "", ""}));

    // SF is column 500 and SG is 501 (19 × 26 + 7), so SG1 is dropped along with row 100,001. Rows
    // may come in any order, dollar signs in a reference are accepted, and the later of two cells
    // at A1 wins.
    Book limits;
    limits.sheetData = R"(<row r="100001"><c><v>1</v></c></row><row r="1"><c r="SG1"><v>2</v></c>)"
                       R"(<c r="$SF$1"><v>3</v></c><c r="A1"><v>4</v></c><c r="A1"><v>5</v></c></row>)";
    const Grid limited = gridOf(limits);
    ASSERT_EQ(limited.size(), 1);
    ASSERT_EQ(limited[0].size(), 500);
    EXPECT_EQ(limited[0][0], QStringLiteral("5"));
    EXPECT_EQ(limited[0][499], QStringLiteral("3"));

    // Out-of-range numbers saturate instead of wrapping into the sheet.
    Book huge;
    // Only row 2 has cells that stay. The unnumbered row comes right after the largest 64-bit
    // number, so counting on from there must not wrap round either.
    huge.sheetData = R"(<row r="-9223372036854775808"><c><v>1</v></c></row><row r="9223372036854775807"><c><v>2</v></c></row>)"
                     R"(<row><c><v>3</v></c></row><row r="99999999999999999999"><c><v>4</v></c></row>)"
                     R"(<row r="2"><c r="A99999999999999999999"><v>5</v></c><c r="ZZZZZZZZZZZZZZZZZ2"><v>6</v></c></row>)";
    // Unusable references fall back to the running column of row 2.
    EXPECT_EQ(gridOf(huge), (Grid{{"", ""}, {"5", "6"}}));
}

TEST(XLSXSheet, StrayFarCellKeepsTheTableSmall)
{
    Book book;
    // Only two records hold anything, so the table pads one row to 500 cells. Padding each of the
    // 100,000 rows would make 50,000,000 cells, five times what a table may hold.
    book.sheetData = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Name</t></is></c></row>)"
                     R"(<row r="100000"><c r="SF100000"><v>7</v></c></row>)";
    const auto table = XLSX::table(book.zip(), 0, "far.xlsx");
    ASSERT_TRUE(table);
    ASSERT_EQ(table->headers.size(), 500);
    EXPECT_EQ(table->headers[0], QStringLiteral("Name"));
    EXPECT_EQ(table->headers[499], QStringLiteral("Column 500"));
    ASSERT_EQ(table->rows.size(), 1);
    EXPECT_EQ(table->rows[0][499], QStringLiteral("7"));
    EXPECT_EQ(table->rowNumbers, (QList<std::int64_t>{100000}));
    EXPECT_EQ(table->sourceName, QStringLiteral("far.xlsx"));

    // The grid has every row, the empty ones sharing one list.
    const auto grid = XLSX::grid(book.zip(), 0);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->size(), 100000);
    // table() and grid() followed by fromGrid must agree, whichever way a caller takes.
    EXPECT_EQ(*table, SpreadsheetTable::fromGrid(*grid, "far.xlsx").value());

    // A far cell of white space only still widens the table, as the grid would.
    Book blankFar;
    // Row 50 is blank and therefore dropped, yet its space in column E makes the table five
    // columns wide.
    blankFar.sheetData = R"(<row><c t="inlineStr"><is><t>A</t></is></c></row><row><c><v>1</v></c></row>)"
                         R"(<row r="50"><c r="E50" t="inlineStr"><is><t xml:space="preserve"> </t></is></c></row>)";
    const auto wide = XLSX::table(blankFar.zip(), 0, {});
    ASSERT_TRUE(wide);
    EXPECT_EQ(*wide, SpreadsheetTable::fromGrid(XLSX::grid(blankFar.zip(), 0).value(), {}).value());
    EXPECT_EQ(wide->headers.size(), 5);
    EXPECT_EQ(wide->rows.size(), 1);
}

// Cells beyond the 100,000 rows and 500 columns are left out of the table,
// and counted so that a caller can say so; empty cells there are not counted.
TEST(XLSXSheet, WhatIsLeftOutIsCounted)
{
    const QByteArray head = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Name</t></is></c></row>)";
    // A row past the limit counts once however many filled cells it has, and not at all when its
    // cells are empty, so rows 100,001 and 250,000 make 2 and row 100,002 adds nothing. In the
    // last case ZZ100001 counts as a row and not as a cell too, which gives 1 row and 2 cells. A
    // null message means that nothing was left out.
    struct Case {
        const char* why;
        QByteArray sheetData;
        XLSX::LeftOut expected;
        const char* message;
    } cases[] = {
        {"nothing beyond", head + R"(<row r="100000"><c r="SF100000"><v>7</v></c></row>)", {0, 0}, nullptr},
        {"two rows past the last, one empty",
         head + R"(<row r="100001"><c r="A100001"><v>1</v></c><c r="B100001"><v>2</v></c></row>)"
                R"(<row r="100002"><c r="A100002"/></row><row r="250000"><c r="C250000" t="s"><v>0</v></c></row>)",
         {2, 0}, "A table holds up to 100,000 rows and 500 columns, so 2 rows past row 100,000 were left out."},
        {"a cell past the last column",
         head + R"(<row r="2"><c r="SG2"><v>1</v></c><c r="A2"><v>3</v></c></row>)", {0, 1},
         "A table holds up to 100,000 rows and 500 columns, so 1 filled cell past column 500 was left out."},
        {"both", head + R"(<row r="2"><c r="ZZ2"><v>1</v></c><c r="ZZZ2"><v>1</v></c></row>)"
                        R"(<row r="100001"><c r="ZZ100001"><v>1</v></c></row>)",
         {1, 2},
         "A table holds up to 100,000 rows and 500 columns, so 1 row past row 100,000 and 2 filled cells past "
         "column 500 were left out."},
    };
    for (const Case& c : cases) {
        Book book;
        book.sheetData = c.sheetData;
        book.sharedStrings = "<si><t>x</t></si>";
        // Starting at -1 shows that both counts are written, even when they are 0.
        XLSX::LeftOut leftOut{-1, -1};
        const auto table = XLSX::table(book.zip(), 0, "far.xlsx", leftOut);
        ASSERT_TRUE(table) << c.why;
        EXPECT_EQ(table->headers[0], QStringLiteral("Name")) << c.why;
        EXPECT_EQ(leftOut, c.expected) << c.why;
        // A fixed locale gives "100,000" with a comma whatever the machine's settings.
        const auto message = leftOut.message(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(message, c.message ? std::optional<QString>(QString::fromUtf8(c.message)) : std::nullopt) << c.why;
    }
}

// Millions of tiny shared strings cost a few bytes each, and each still
// reads back as itself.
TEST(XLSXSheet, ManySharedStringsStayCheap)
{
    Book book;
    book.sharedStrings = QByteArray("<si><t/></si>").repeated(3000000) + "<si><t>Name</t></si>"
                         + QByteArray("<si><t>a</t></si>").repeated(1000000) + "<si><t>b&amp;c</t></si>";
    // Indexes 0 to 2,999,999 are empty strings, 3,000,000 is "Name", the next million are "a" and
    // 4,000,001 is "b&c". The last row names two empty strings, so it is dropped and, unlike a
    // cell of white space, does not widen the table to a second column.
    book.sheetData = R"(<row><c t="s"><v>3000000</v></c></row><row><c t="s"><v>4000001</v></c></row>)"
                     R"(<row><c t="s"><v>3000001</v></c></row><row><c t="s"><v>17</v></c><c t="s"><v>9</v></c></row>)";
    const QByteArray zip = book.zip();
    std::uint64_t budget = XLSX::inflateBudget;
    // Adds the heap bytes in use to those in blocks mapped on their own, since glibc takes large
    // allocations straight from the system.
    const auto heldNow = [] {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    // Taken after the package is built, so only what the opened workbook holds is measured. At 24
    // bytes a string the list alone would take about 96 MB, and at 4 bytes about 16 MB, so the 48
    // MiB limit tells the two apart.
    const std::size_t before = heldNow();
    const auto opened = XLSX::open(zip, &budget);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->sharedStrings.size(), 4000002);
    // A list of strings holds 24 bytes a string and more for each text;
    // one text with the ends of its strings holds about 4.
    EXPECT_LT(heldNow() - before, std::size_t(48) << 20);
    const auto table = XLSX::table(zip, 0, {});
    ASSERT_TRUE(table);
    EXPECT_EQ(table->headers, QStringList{QStringLiteral("Name")});
    EXPECT_EQ(table->rows, (QList<QStringList>{{QStringLiteral("b&c")}, {QStringLiteral("a")}}));
}

TEST(XLSXSheet, ATableTooLargeOncePaddedIsRefused)
{
    // A title in the last column widens 20,001 one-cell rows to 500 cells.
    Book book;
    // 20,001 × 500 = 10,000,500 cells, which is one row more than the 10,000,000 that fit.
    book.sheetData = R"(<row><c r="SF1" t="inlineStr"><is><t>Far</t></is></c></row>)";
    for (int i = 0; i < 20001; ++i)
        book.sheetData += "<row><c><v>1</v></c></row>";
    const QByteArray zip = book.zip();
    const QString expected = QStringLiteral("The table is too large (%1 rows × %2 columns).")
                                 .arg(QLocale().toString(20001), QLocale().toString(500));
    const auto table = XLSX::table(zip, 0, "far.xlsx");
    ASSERT_FALSE(table);
    EXPECT_EQ(XLSX::message(table.error()), expected);
    // A grid keeps the header as a row, so its message counts 20,002 rows where the table's counts
    // 20,001.
    const auto grid = XLSX::grid(zip, 0);
    ASSERT_FALSE(grid);
    EXPECT_EQ(XLSX::message(grid.error()), QStringLiteral("The table is too large (%1 rows × %2 columns).")
                                               .arg(QLocale().toString(20002), QLocale().toString(500)));
}

TEST(XLSXSheet, CellTypes)
{
    // The s values in the cells below are positions in this list: s="1" is format 164, "000000",
    // and s="3" is format 14, a date.
    const QByteArray styles = stylesWith(R"(<numFmt numFmtId="164" formatCode="000000"/><numFmt numFmtId="165" formatCode="0"/>)",
                                         {0, 164, 165, 14, 18, 22, 10});
    // A shared string index that is out of range or not a whole number gives an empty cell and not
    // a failure. A style that can't be found leaves the number as it is. Formulas are ignored in
    // favour of their stored value. An ISO date loses its time only when that is midnight, and a
    // true-or-false cell without a value reads as FALSE.
    const QList<std::pair<QByteArray, QString>> cases = {
        {R"(<c t="s"><v>1</v></c>)", "one"},
        {R"(<c t="s"><v>+0</v></c>)", "zero"},
        {R"(<c t="s"><v>2</v></c>)", ""},
        {R"(<c t="s"><v>-1</v></c>)", ""},
        {R"(<c t="s"><v>1.0</v></c>)", ""},
        {R"(<c t="inlineStr"><is><r><t>a</t></r><r><t xml:space="preserve"> b</t></r></is></c>)", "a b"},
        {R"(<c t="inlineStr"><is><t>x_x000D_y</t></is></c>)", "x\ry"},
        {R"(<c t="d"><v>2024-03-15T00:00:00</v></c>)", "2024-03-15"},
        {R"(<c t="d"><v>2024-03-15T10:30:00</v></c>)", "2024-03-15T10:30:00"},
        {R"(<c t="str"><f>A1&amp;"x"</f><v>ax</v></c>)", "ax"},
        {R"(<c t="e"><v>#N/A</v></c>)", "#N/A"},
        {R"(<c t="b"><v>1</v></c>)", "TRUE"},
        {R"(<c t="b"><v>0</v></c>)", "FALSE"},
        {R"(<c t="b"/>)", "FALSE"},
        {R"(<c s="1"><v>1234</v></c>)", "001234"},
        {R"(<c s="2"><v>1234</v></c>)", "1234"},
        {R"(<c s="3"><v>45000</v></c>)", "2023-03-15"},
        {R"(<c s="4"><v>0.5</v></c>)", "12:00"},
        {R"(<c s="5"><v>45000.25</v></c>)", "2023-03-15 06:00"},
        {R"(<c s="6"><v>0.07</v></c>)", "7%"},
        {R"(<c s="99"><v>0.5</v></c>)", "0.5"},
        {R"(<c s="x"><v>0.5</v></c>)", "0.5"},
        {R"(<c><f>1+1</f><v>2</v></c>)", "2"},
        {R"(<c t="n"><v>abc</v></c>)", "abc"},
    };
    for (const auto& [xml, text] : cases)
        EXPECT_EQ(cell(xml, styles), text) << xml.toStdString();

    // Day 0 tells the two date systems apart: 1904-01-01 when the flag is "1" or "true", and
    // 1899-12-31 when it is "false" or absent.
    const QByteArray date14 = stylesWith({}, {14});
    EXPECT_EQ(cell(R"(<c s="0"><v>0</v></c>)", date14, R"(<workbookPr date1904="1"/>)"), QStringLiteral("1904-01-01"));
    EXPECT_EQ(cell(R"(<c s="0"><v>0</v></c>)", date14, R"(<workbookPr date1904="true"/>)"), QStringLiteral("1904-01-01"));
    EXPECT_EQ(cell(R"(<c s="0"><v>0</v></c>)", date14, R"(<workbookPr date1904="false"/>)"), QStringLiteral("1899-12-31"));
    EXPECT_EQ(cell(R"(<c s="0"><v>0</v></c>)", date14), QStringLiteral("1899-12-31"));
}

TEST(XLSXSheet, SharedStringsJoinRunsWithoutPhonetics)
{
    Book book;
    // The rPh text is a reading aid and must stay out, leaving 東京 and 都 to join. The line break
    // inside the literal is part of the test: after the escaped carriage return it gives "\r\n".
    book.sharedStrings = R"(<si><r><t>東京</t></r><rPh sb="0" eb="2"><t>トウキョウ</t></rPh><r><t>都</t></r></si>)"
                         R"(<si><t>line1_x000D_
line2</t></si><si><t xml:space="preserve">  </t></si>)";
    book.sheetData = R"(<row><c t="s"><v>0</v></c><c t="s"><v>1</v></c><c t="s"><v>2</v></c></row>)";
    EXPECT_EQ(gridOf(book), (Grid{{QString::fromUtf8("東京都"), "line1\r\nline2", "  "}}));
}

TEST(XLSXSheet, PrefixedNamesAndSheetTargets)
{
    // The Hidden sheet's id has no r: prefix and matches no relationship, so the reader falls back
    // on its place in the list, sheet2.xml. The entry without a name is skipped, which makes Third
    // index 2. Its target resolves to third.xml and is found as THIRD.XML, so part names are
    // matched without case.
    const QByteArray workbook = R"(<x:workbook xmlns:x="main" xmlns:r="rel"><x:sheets>)"
                                R"(<x:sheet name="First" r:id="rId7"/><x:sheet name="Hidden" state="hidden" id="nope"/>)"
                                R"(<x:sheet sheetId="9"/><x:sheet name="Third" r:id="rId8"/></x:sheets></x:workbook>)";
    const QByteArray zip = buildZip({
        ZipMember("xl/workbook.xml", workbook),
        ZipMember("xl/_rels/workbook.xml.rels",
                  R"(<Relationships><Relationship Id="rId7" Target="/xl/worksheets/first.xml"/>)"
                  R"(<Relationship Id="rId8" Target="../third.xml"/></Relationships>)"),
        ZipMember("xl/worksheets/first.xml",
                  R"(<x:worksheet xmlns:x="m"><x:sheetData><x:row r="1"><x:c r="A1" t="inlineStr"><x:is><x:t>first</x:t></x:is></x:c></x:row></x:sheetData></x:worksheet>)"),
        ZipMember("xl/worksheets/sheet2.xml", R"(<worksheet><sheetData><row><c><v>2</v></c></row></sheetData></worksheet>)"),
        ZipMember("THIRD.XML", R"(<worksheet><sheetData><row><c><v>3</v></c></row></sheetData></worksheet>)"),
    });
    EXPECT_EQ(XLSX::sheetNames(zip).value(), (QStringList{"First", "Hidden", "Third"}));
    EXPECT_EQ(XLSX::grid(zip, 0).value(), (Grid{{"first"}}));
    EXPECT_EQ(XLSX::grid(zip, 1).value(), (Grid{{"2"}}));
    EXPECT_EQ(XLSX::grid(zip, 2).value(), (Grid{{"3"}}));
    // Indexes start at 0 but messages count sheets from 1, so index 3 is reported as sheet 4.
    EXPECT_EQ(errorOf(zip, 3), QStringLiteral("The workbook has no sheet 4."));
    EXPECT_EQ(errorOf(zip, -1), QStringLiteral("The workbook has no sheet 0."));
}

TEST(XLSXSheet, RefusesWhatItCannotRead)
{
    const QString notXlsx = QStringLiteral("It isn’t an Excel workbook (.xlsx).");
    Book missingSheet;
    missingSheet.extra = {};
    QByteArray noSheetPart = buildZip({ZipMember("xl/workbook.xml",
                                                 R"(<workbook><sheets><sheet name="Gone"/></sheets></workbook>)")});
    Book badXml;
    badXml.sheetData = "<row><c></row>";
    Book dtd;
    dtd.sharedStrings = "<si><t>&lol;</t></si>";
    // The entity is declared here but not used, while the next workbook uses one that points at a
    // file. Both give the same message, because the declaration itself is refused.
    QByteArray withDtd = buildZip({
        ZipMember("xl/workbook.xml", R"(<!DOCTYPE workbook [<!ENTITY lol "lol">]><workbook><sheets><sheet name="A"/></sheets></workbook>)"),
    });
    QByteArray external = buildZip({
        ZipMember("xl/workbook.xml", R"(<!DOCTYPE w [<!ENTITY x SYSTEM "file:///etc/passwd">]><w><sheets><sheet name="&x;"/></sheets></w>)"),
    });
    QByteArray stored = buildZip({ZipMember("xl/workbook.xml", "<workbook/>", 99)});

    // Data that can't be opened as a package gets the longer message with the hint about .xls
    // files, while a sound zip without xl/workbook.xml gets the short one. The checksum case has
    // readable content, so only the comparison with the stored checksum can refuse it.
    const QList<std::pair<QByteArray, QString>> cases = {
        {"PK\x03\x04 not really", QStringLiteral("It isn’t an Excel workbook (.xlsx). Older .xls files need saving as .xlsx or CSV first.")},
        {QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) + QByteArray(600, '\0'),
         QStringLiteral("It isn’t an Excel workbook (.xlsx). Older .xls files need saving as .xlsx or CSV first.")},
        {buildZip({ZipMember("word/document.xml", "<w:document/>")}), notXlsx},
        {buildZip({ZipMember("xl/workbook.xml", "<workbook><sheets/></workbook>")}), QStringLiteral("The workbook has no sheets.")},
        {noSheetPart, QStringLiteral("The sheet “Gone” is missing from the file.")},
        {badXml.zip(), QStringLiteral("Part of the workbook couldn’t be read (an end tag that doesn’t match its start tag on line 1).")},
        {buildZip({ZipMember("xl/workbook.xml", "")}), QStringLiteral("Part of the workbook couldn’t be read (no root element on line 1).")},
        {withDtd, QStringLiteral("Part of the workbook couldn’t be read (document type declarations aren’t allowed on line 1).")},
        {external, QStringLiteral("Part of the workbook couldn’t be read (document type declarations aren’t allowed on line 1).")},
        {stored, QStringLiteral("“xl/workbook.xml” uses a kind of compression that can’t be read.")},
        {buildZip({ZipMember("xl/workbook.xml", "<workbook/>").withCrc(7)}),
         QStringLiteral("“xl/workbook.xml” didn’t check out (the file may be damaged).")},
    };
    for (qsizetype i = 0; i < cases.size(); ++i)
        EXPECT_EQ(errorOf(cases[i].first), cases[i].second) << "case " << i;
    // An undeclared entity is malformed XML.
    EXPECT_TRUE(errorOf(dtd.zip()).startsWith(QStringLiteral("Part of the workbook couldn’t be read (")));
    // The error is a variant: trouble with the package stays a ZipReader::Failure, and trouble
    // with the workbook's content is an XLSX::Failure.
    EXPECT_TRUE(std::holds_alternative<ZipReader::Failure>(XLSX::grid(stored, 0).error()));
    EXPECT_TRUE(std::holds_alternative<XLSX::Failure>(XLSX::grid(noSheetPart, 0).error()));
}

TEST(XLSXSheet, OneReadHasOneInflateBudget)
{
    // Every member read while opening a workbook is taken from one budget;
    // the member that would exceed it is refused before it is inflated.
    Book book;
    book.sheetData = "<row><c><v>1</v></c></row>";
    book.sharedStrings = QByteArray("<si><t>a</t></si>").repeated(100);
    book.styles = stylesWith({}, {0});
    const QByteArray zip = book.zip();
    std::uint64_t plenty = XLSX::inflateBudget;
    const auto opened = XLSX::open(zip, &plenty);
    ASSERT_TRUE(opened);
    // open() takes what it inflates off the budget it is handed, so the difference is what this
    // workbook cost.
    const std::uint64_t used = XLSX::inflateBudget - plenty;
    // The shared strings alone are 100 × 17 = 1,700 bytes, so a larger figure shows that other
    // parts were charged as well.
    EXPECT_GT(used, 1700u);

    // One byte short, the parts before still fit and only the last one read is refused. That the
    // message names styles.xml depends on open() reading it last.
    std::uint64_t tight = used - 1;
    const auto refused = XLSX::open(zip, &tight);
    ASSERT_FALSE(refused);
    EXPECT_EQ(XLSX::message(refused.error()), QStringLiteral("“xl/styles.xml” is too large to read."));
}

TEST(XLSXSheet, CellsNamingOneSharedStringShareItsText)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "The sanitizer's allocator keeps freed blocks resident.";
#endif
    // 3,000 rows naming one string of 30,000 characters: 90,000,000
    // characters as a table, 60 KB as one shared text.
    Book book;
    book.sharedStrings = "<si><t>Title</t></si><si><t>" + QByteArray(30000, 'w') + "</t></si>";
    book.sheetData = R"(<row><c t="s"><v>0</v></c></row>)";
    for (int i = 0; i < 3000; ++i)
        book.sheetData += R"(<row><c t="s"><v>1</v></c></row>)";
    const QByteArray zip = book.zip();
    const auto heldNow = [] {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    const std::size_t before = heldNow();
    const auto table = XLSX::table(zip, 0, {});
    ASSERT_TRUE(table);
    ASSERT_EQ(table->rows.size(), 3000);
    EXPECT_EQ(table->rows.last().first(), QString(30000, u'w'));
    // Equal text is not enough here: both cells must use the same buffer. With a copy in each row,
    // 90,000,000 characters of two bytes would take about 180 MB, far over the 8 MiB allowed
    // below.
    EXPECT_TRUE(table->rows.first().first().isSharedWith(table->rows.last().first()));
    EXPECT_LT(heldNow() - before, std::size_t(8) << 20);
}

// A sheet whose cells hold more text in all than a batch of labels can use
// is refused, having kept little; a cell longer than any label shows is cut
// as it is read, however it is written.
TEST(XLSXSheet, TooMuchTextIsRefusedAndLongCellsAreCut)
{
    const QString refusal = SpreadsheetTable::textRefusal();
    const auto rows = [](int count, const QByteArray& cell) {
        QByteArray xml;
        for (int i = 0; i < count; ++i)
            xml += "<row>" + cell + "</row>";
        return xml;
    };
    struct Refused {
        const char* why;
        Book book;
    };
    // 3,200 × 32,000 = 102,400,000 characters. The cells could share one text in memory, but the
    // total counts it again for each cell that names it.
    Book shared;
    shared.sharedStrings = "<si><t>" + QByteArray(32000, 'w') + "</t></si>";
    shared.sheetData = rows(3200, R"(<c t="s"><v>0</v></c>)");
    // The sheet uses a single string, yet 3,400 × 30,000 = 102,000,000 characters of shared
    // strings are refused on their own account.
    Book strings;
    strings.sharedStrings = ("<si><t>" + QByteArray(30000, 's') + "</t></si>").repeated(3400);
    strings.sheetData = rows(1, R"(<c t="s"><v>0</v></c>)");
    Book inlined;
    inlined.sheetData = rows(3200, R"(<c t="inlineStr"><is><t>)" + QByteArray(32000, 'i') + "</t></is></c>");
    for (const auto& [why, book] : QList<Refused>{{"one shared string in every row", shared},
                                                  {"shared strings past the budget", strings},
                                                  {"inline strings past the budget", inlined}}) {
        const auto table = XLSX::table(book.zip(), 0, "big.xlsx");
        ASSERT_FALSE(table) << why;
        EXPECT_EQ(XLSX::message(table.error()), refusal) << why;
    }
    const auto grid = XLSX::grid(shared.zip(), 0);
    ASSERT_FALSE(grid);
    EXPECT_EQ(XLSX::message(grid.error()), refusal);

    constexpr qsizetype most = SpreadsheetTable::maxCellCharacters;
    // Past the bytes an element's text keeps.
    const QByteArray huge = QByteArray(3 << 19, 'x');
    // 3 << 19 is 1,572,864 bytes. Blank text must be cut like other text and not trimmed away.
    const QByteArray blank = QByteArray(3 << 19, ' ');
    struct Long {
        const char* why;
        QByteArray cell;
        QByteArray sharedStrings;
        QString expected;
    };
    // The limit applies to the joined and decoded text, so two runs share it and "_x0041_" counts
    // as one letter, not seven. Length is counted in characters, not bytes. A single accent on
    // each e takes up no place of its own, so twice as many units are kept, but accents piled on
    // one letter do count, and the cell stops at the limit in all. The long number is too large to
    // be read as one, so its digits are cut as text.
    const QList<Long> cases = {
        {"a text value", R"(<c t="str"><v>)" + huge + "</v></c>", {}, QString(most, u'x')},
        {"a blank text value", R"(<c t="str"><v>)" + blank + "</v></c>", {}, QString(most, u' ')},
        {"an inline string in runs", R"(<c t="inlineStr"><is><t>)" + huge + "</t><t>" + huge + "</t></is></c>", {},
         QString(most, u'x')},
        {"a shared string", R"(<c t="s"><v>0</v></c>)", "<si><t>" + huge + "</t></si>", QString(most, u'x')},
        {"a shared string in runs", R"(<c t="s"><v>0</v></c>)", "<si><r><t>ab</t></r><r><t>" + huge + "</t></r></si>",
         "ab" + QString(most - 2, u'x')},
        {"a number's digits", "<c><v>" + QByteArray(3 << 19, '7') + "</v></c>", {}, QString(most, u'7')},
        {"escaped characters", R"(<c t="str"><v>)" + QByteArray("_x0041_").repeated(40000) + "</v></c>", {},
         QString(most, u'A')},
        {"characters of two bytes", R"(<c t="str"><v>)" + QByteArray("\xC3\xA9").repeated(40000) + "</v></c>", {},
         QString(most, QChar(0xE9))},
        {"letters with marks", R"(<c t="str"><v>)" + QByteArray("e\xCC\x81").repeated(40000) + "</v></c>", {},
         QStringLiteral("e\u0301").repeated(most)},
        {"a letter under a quarter of a million accents",
         R"(<c t="str"><v>a)" + QByteArray("\xCC\x81").repeated(262000) + "</v></c>", {},
         u'a' + QString(most - 1, QChar(0x0301))},
        {"a shared letter under a quarter of a million accents", R"(<c t="s"><v>0</v></c>)",
         "<si><t>a" + QByteArray("\xCC\x81").repeated(262000) + "</t></si>", u'a' + QString(most - 1, QChar(0x0301))},
    };
    for (const Long& c : cases) {
        Book book;
        book.sheetData = "<row>" + c.cell + "</row>";
        book.sharedStrings = c.sharedStrings;
        const Grid grid = gridOf(book);
        // gridOf returns an empty grid on failure, so this must stop the test before the cell is
        // read.
        ASSERT_EQ(grid.size(), 1) << c.why;
        EXPECT_EQ(grid[0][0], c.expected) << c.why;
    }
}
