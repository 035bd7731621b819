// Files written by real spreadsheet tools (see data/README.md): the tables
// read must hold what the tool wrote.
#include "Import/CSV.h"
#include "Import/XLSX.h"

#include "QtPrinters.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace VodudAde;
using Rows = QList<QStringList>;
using Numbers = QList<std::int64_t>;

namespace {

// Reads a whole file from the test data directory. A file that can't be opened is reported with
// ADD_FAILURE, since the ASSERT macros need a function returning void; the test then goes on with
// an empty array.
QByteArray fixture(const char* name)
{
    // TEST_DATA_DIR has to be a string literal, because it is joined to "/" at compile time.
    QFile file(QStringLiteral(TEST_DATA_DIR "/") + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name;
    return file.readAll();
}

// Each character here also exists in Windows-1252, so the cp1252 file can hold the same cell as
// the Unicode ones.
const QString umlauts = QString::fromUtf8("Größe “quoted” é €");

} // namespace

TEST(Fixtures, DelimitedTextInEveryEncoding)
{
    const QStringList headers{"SKU", "Name", "Price", "Qty"};
    // Cells are compared as text: "1.50" keeps its last zero, and the quoted line break stays CR
    // LF.
    const Rows rows{{"A-100", "Widget", "1.50", "3"},
                    {"B-200", "Gadget, large", "12", "10"},
                    {"C-300", "Line one\r\nLine two", "0.10", "1"},
                    {"D-400", umlauts, "-7.25", "0"}};
    for (const char* name : {"utf8.csv", "utf8-bom.csv", "utf16be.csv", "tab.tsv"}) {
        const QByteArray data = fixture(name);
        EXPECT_TRUE(CSV::looksLikeText(CSV::decode(data))) << name;
        const SpreadsheetTable table = CSV::table(data, QString::fromUtf8(name)).value();
        EXPECT_EQ(table.headers, headers) << name;
        EXPECT_EQ(table.rows, rows) << name;
        // The header is row 1. Row 4 gives no table row but is still counted, while the line break
        // inside the C-300 cell adds nothing, so D-400 follows at 6.
        EXPECT_EQ(table.rowNumbers, (Numbers{2, 3, 5, 6})) << name;
    }

    const QStringList wide{"SKU", "Name", "Price", "Qty", "Code", "Added", "Discount", "Total"};
    // LibreOffice counts days from 30 December 1899, so day 1 is written as 1899-12-31. That text
    // is taken as it stands; the workbook test below expects 1900-01-01 for the same cell.
    const Rows libreOffice{{"A-100", "Widget", "1.5", "3", "001234", "2024-03-15", "7%", "4.5"},
                           {"B-200", "Gadget, large", "12", "10", "000042", "2023-12-31 06:30", "12.5%", "120"},
                           {"C-300", "Line one\nLine two", "0.1", "1", "000007", "1899-12-31", "100%", "0.1"},
                           {"D-400", umlauts, "-7.25", "0", "123456", "2000-02-29 23:59", "0%", "0"},
                           {"Merged note", "", "", "TRUE", "12:00", "", "", ""}};
    for (const char* name : {"utf16le-libreoffice.csv", "cp1252-semicolon-libreoffice.csv"}) {
        const SpreadsheetTable table = CSV::table(fixture(name), QString()).value();
        EXPECT_EQ(table.headers, wide) << name;
        EXPECT_EQ(table.rows, libreOffice) << name;
        EXPECT_EQ(table.rowNumbers, (Numbers{2, 3, 5, 6, 8})) << name;
    }
}

TEST(Fixtures, WorkbooksFromOpenpyxlAndLibreOffice)
{
    const QStringList headers{"SKU", "Name", "Price", "Qty", "Code", "Added", "Discount", "Total"};
    // Only the C-300 date and the totals differ between the workbooks. `totals` needs four
    // entries, one for each item row; the merged row has none.
    auto rows = [](const QString& oldDate, const QStringList& totals) {
        return Rows{{"A-100", "Widget", "1.5", "3", "001234", "2024-03-15", "7%", totals[0]},
                    {"B-200", "Gadget, large", "12", "10", "000042", "2023-12-31 06:30", "12.5%", totals[1]},
                    {"C-300", "Line one\nLine two", "0.1", "1", "000007", oldDate, "100%", totals[2]},
                    {"D-400", umlauts, "-7.25", "0", "123456", "2000-02-29 23:59", "0%", totals[3]},
                    {"Merged note", "", "", "TRUE", "12:00", "", "", ""}};
    };
    struct Case {
        const char* name;
        Rows rows;
    };
    // The years 1900 to 1903 have 365 days each, so counting from 1 January 1904 as 0 puts 1
    // January 1900 at -1460. The later dates must come out alike under both origins.
    const QList<Case> cases = {
        // openpyxl writes formulas without cached values.
        {"openpyxl.xlsx", rows("1900-01-01", {"", "", "", ""})},
        // 1 January 1900 lies before the 1904 origin: a negative serial reads as a number.
        {"openpyxl-1904.xlsx", rows("-1460", {"", "", "", ""})},
        // LibreOffice stores shared strings and the formulas' cached values.
        {"libreoffice.xlsx", rows("1900-01-01", {"4.5", "120", "0.1", "0"})},
    };
    for (const Case& c : cases) {
        const QByteArray data = fixture(c.name);
        // The hidden sheet is listed too, and the sheet numbers used below, 0 to 2, are positions
        // in this list.
        EXPECT_EQ(XLSX::sheetNames(data).value(), (QStringList{"Items", "Hidden", "Third"})) << c.name;
        const auto table = XLSX::table(data, 0, QString::fromUtf8(c.name));
        // The table is dereferenced from here on, so a refusal has to end the test first.
        ASSERT_TRUE(table) << c.name << ": " << XLSX::message(table.error()).toStdString();
        EXPECT_EQ(table->headers, headers) << c.name;
        EXPECT_EQ(table->rows, c.rows) << c.name;
        EXPECT_EQ(table->rowNumbers, (Numbers{2, 3, 5, 6, 8})) << c.name;

        EXPECT_EQ(XLSX::grid(data, 1).value(), (Rows{{"secret", ""}, {"", "2"}})) << c.name;
        // A grid starts at the first row and column and is padded to a rectangle: one cell in the
        // third column of the third row gives three rows of three.
        EXPECT_EQ(XLSX::grid(data, 2).value(), (Rows{{"", "", ""}, {"", "", ""}, {"", "", "far"}})) << c.name;
        const auto third = XLSX::table(data, 2, {});
        // As a table, the same sheet skips its two blank rows and takes the third as headers.
        // Untitled columns are named by position, and no rows are left below.
        EXPECT_EQ(third->headers, (QStringList{"Column 1", "Column 2", "far"})) << c.name;
        EXPECT_TRUE(third->isEmpty()) << c.name;
    }
}

TEST(Fixtures, EscapedControlCharactersAreDecoded)
{
    // openpyxl writes a carriage return as a character reference, and the
    // text "_x000D_" as it stands; spreadsheet programs read that escape as
    // a carriage return, and so does this reader.
    const auto grid = XLSX::grid(fixture("escapes-openpyxl.xlsx"), 0);
    ASSERT_TRUE(grid);
    // XML turns a raw CR LF into a single LF, so only the character reference keeps the "\r" in
    // the second row. In the third, the seven characters of the escape become one.
    EXPECT_EQ(*grid, (Rows{{"Note"}, {"line1\r\nline2"}, {"\r escaped"}}));
}

TEST(Fixtures, OtherFilesAreRefused)
{
    // A ZIP archive that is not a workbook, and delimited text renamed .xlsx.
    EXPECT_EQ(XLSX::message(XLSX::grid(fixture("tools.zip"), 0).error()),
              QStringLiteral("It isn’t an Excel workbook (.xlsx)."));
    // Delimited text isn't a ZIP archive at all, and neither is an old .xls file, so this message
    // adds the hint that the one for tools.zip leaves out.
    EXPECT_EQ(XLSX::message(XLSX::grid(fixture("utf8.csv"), 0).error()),
              QStringLiteral("It isn’t an Excel workbook (.xlsx). Older .xls files need saving as .xlsx or CSV first."));
    // A workbook cut short loses its directory.
    const QByteArray cut = fixture("libreoffice.xlsx").chopped(100);
    // A ZIP archive is found from the record at its end, so losing the last 100 bytes gives the
    // same answer as no archive, although the start is intact.
    EXPECT_EQ(XLSX::message(XLSX::grid(cut, 0).error()),
              QStringLiteral("It isn’t an Excel workbook (.xlsx). Older .xls files need saving as .xlsx or CSV first."));
    // Binary data is not text.
    EXPECT_FALSE(CSV::looksLikeText(CSV::decode(fixture("libreoffice.xlsx"))));
}
