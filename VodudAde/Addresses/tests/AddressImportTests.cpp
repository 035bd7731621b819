// Addresses read from tables and the label table made from addresses.
#include "Addresses/AddressImport.h"
#include "Addresses/AddressTidy.h"
#include "Import/CSV.h"
#include "Import/XLSX.h"
#include "Import/tests/ZipBuilder.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

using namespace VodudAde;

// Cell text comes back trimmed of Unicode spaces as well as ASCII ones: column 3 holds "c" between
// an em space and a no-break space. The row has columns 0 to 3, so 4 is the first index past its
// end; it, -1 and a missing column give empty text, so a caller can pass a column that was never
// found.
TEST(AddressImport, Cell)
{
    const QStringList row{"  a  ", "\r\n b\t\n", "", "\u2003c\u00A0"};
    const struct {
        std::optional<qsizetype> column;
        QString text;
    } cases[] = {
        {std::nullopt, ""}, {-1, ""}, {4, ""}, {0, "a"}, {1, "b"}, {2, ""}, {3, "c"},
    };
    // A missing column is shown as -99 in a failure message, which keeps it apart from the -1
    // case.
    for (const auto& c : cases)
        EXPECT_EQ(AddressImport::cell(row, c.column), c.text) << c.column.value_or(-99);
}

namespace {

// Every table made here is named "people.csv". addresses() takes that name as the source when the
// caller gives none, and some tests below check for it.
SpreadsheetTable table(QStringList headers, QList<QStringList> rows)
{
    return SpreadsheetTable(std::move(headers), std::move(rows), QStringLiteral("people.csv"));
}

} // namespace

// The tables have no rows, so the titles alone decide. A street column and a place are both
// needed: "Name, Address" lacks the place and "City, ZIP" lacks the street. One "City State ZIP"
// title is place enough, and the hyphen in "Postal-Code" does not hide it.
TEST(AddressImport, LooksLikeAddresses)
{
    const struct {
        QStringList headers;
        bool looks;
    } cases[] = {
        {{"Name", "Address", "City", "State", "ZIP"}, true},
        {{"Name", "Address"}, false},
        {{"Street", "City State ZIP"}, true},
        {{"Address Line 1", "Postal-Code"}, true},
        {{"City", "ZIP"}, false},
        {{}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressImport::looksLikeAddresses(table(c.headers, {})), c.looks) << c.headers.join(',').toStdString();
}

// When several titles fit one field, the order of preference among titles decides, not the order
// of the columns. "Full Name" and "Address" stand further left here, yet the values come from
// "Name" and "Street".
TEST(AddressImport, ColumnsFollowSynonymOrder)
{
    const auto read = AddressImport::addresses(
        table({"Full Name", "Name", "Address", "Street", "Town"}, {{"Full", "Short", "Addr", "Str", "T"}}));
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].name, "Short");
    EXPECT_EQ(read[0].street, "Str");
    EXPECT_EQ(read[0].city, "T");
    EXPECT_EQ(read[0].source, "people.csv");
}

// Each row has ten cells in the order of the headers, and an expectation of nullopt means the row
// gives no address. A name, an organization or a street is enough to keep a row in these cases,
// but a city and ZIP alone are not.
TEST(AddressImport, RowsToAddresses)
{
    const QStringList headers{"First Name", "Last Name", "Company", "Address", "Address 2", "City",
                              "State",      "ZIP",       "Country", "City State ZIP"};
    // A street cell of several lines keeps its first line as the street; the other lines, blank
    // ones dropped, follow the second address cell in the unit, giving "Bldg 2 Apt 4 Rear". The
    // city line fills only what its row leaves open: a state cell of "MO" beats the line's "IL"
    // while city and ZIP still come from the line. Once the city cell is filled the line is
    // ignored altogether, so with "Town" the state and ZIP stay empty.
    const struct {
        const char* why;
        QStringList row;
        std::optional<PostalAddress> expected; // id ignored
    } cases[] = {
        {"first and last", {"Jane", "Doe", "", "12 Main St", "", "Springfield", "IL", "62704", "", ""},
         PostalAddress{{}, "Jane Doe", "", "12 Main St", "", "Springfield", "IL", "62704", "", "src", {}}},
        {"last only", {"", " Doe ", "", "12 Main St", "", "", "", "", "", ""},
         PostalAddress{{}, "Doe", "", "12 Main St", "", "", "", "", "", "src", {}}},
        {"city and ZIP only", {"", "", "", "", "", "Springfield", "", "62704", "", ""}, std::nullopt},
        {"organization only", {"", "", "Acme", "", "", "", "", "", "", ""},
         PostalAddress{{}, "", "Acme", "", "", "", "", "", "", "src", {}}},
        {"one-cell street", {"J", "", "", "12 Main St\n\n  Apt 4\t\r\nRear", "Bldg 2", "", "", "", "", ""},
         PostalAddress{{}, "J", "", "12 Main St", "Bldg 2 Apt 4 Rear", "", "", "", "", "src", {}}},
        {"street of two lines, no second cell", {"J", "", "", "12 Main St\nApt 4", "", "", "", "", "", ""},
         PostalAddress{{}, "J", "", "12 Main St", "Apt 4", "", "", "", "", "src", {}}},
        {"city line", {"J", "", "", "1 A St", "", "", "", "", "", "Springfield, IL 62704"},
         PostalAddress{{}, "J", "", "1 A St", "", "Springfield", "IL", "62704", "", "src", {}}},
        {"city line keeps the state cell", {"J", "", "", "1 A St", "", "", "MO", "", "", "Springfield, IL 62704"},
         PostalAddress{{}, "J", "", "1 A St", "", "Springfield", "MO", "62704", "", "src", {}}},
        {"city cell wins over the city line", {"J", "", "", "1 A St", "", "Town", "", "", "", "Springfield, IL 62704"},
         PostalAddress{{}, "J", "", "1 A St", "", "Town", "", "", "", "src", {}}},
    };
    for (const auto& c : cases) {
        const auto read = AddressImport::addresses(table(headers, {c.row}), QStringLiteral("src"));
        // The table has one row, so one address or none can come back. The assertion has to stop
        // the test here, because read[0] below needs an element.
        ASSERT_EQ(read.size(), c.expected ? 1 : 0) << c.why;
        if (!c.expected)
            continue;
        PostalAddress got = read[0];
        // Ids are made fresh on reading and cannot be predicted. The id is checked for being set
        // and then cleared, since the comparison of whole addresses includes it.
        EXPECT_FALSE(got.id.isNull()) << c.why;
        got.id = {};
        EXPECT_EQ(got, *c.expected) << c.why;
    }
}

// Equal rows are not merged, and an id belongs to one reading only: the two identical rows get
// different ids, and reading the same table again gives new ones. Nothing may rely on an id to
// recognize a row when its table is read a second time.
TEST(AddressImport, FreshIdsAndNoColumns)
{
    const auto t = table({"Name", "Street"}, {{"A", "1 St"}, {"A", "1 St"}});
    const auto first = AddressImport::addresses(t);
    const auto second = AddressImport::addresses(t);
    ASSERT_EQ(first.size(), 2);
    ASSERT_EQ(second.size(), 2);
    EXPECT_NE(first[0].id, first[1].id);
    EXPECT_NE(first[0].id, second[0].id);
    // Without a name, organization or street column no row can become an address, so the result is
    // empty although the row has text.
    EXPECT_TRUE(AddressImport::addresses(table({"City", "ZIP"}, {{"A", "1"}})).isEmpty());
}

// The line is taken apart from its end, ZIP first and then state, and a city must remain. "IL
// 62704" therefore gives "IL" as the city with no state. The state is kept as written ("Calif.",
// "Missouri"), since turning it into a code is left to tidying. A line with neither a state nor a
// ZIP, such as "Springfield", gives nothing, so the caller can tell it was not split.
TEST(AddressImport, ParseCityLine)
{
    using AddressTidy::CityLine;
    const struct {
        QString text;
        std::optional<CityLine> line;
    } cases[] = {
        {"Springfield, IL 62704", CityLine{"Springfield", "IL", "62704"}},
        {"Springfield", std::nullopt},
        {"62704", std::nullopt},
        {"IL 62704", CityLine{"IL", "", "62704"}},
        {"Columbus, OH, 43215", CityLine{"Columbus", "OH", "43215"}},
        {"Albany New York 12207", CityLine{"Albany New York", "", "12207"}},
        {"St. Louis Missouri", CityLine{"St. Louis", "Missouri", ""}},
        {"Los Angeles,Calif.", CityLine{"Los Angeles", "Calif.", ""}},
        {", , 12345", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressTidy::parseCityLine(c.text), c.line) << c.text.toStdString();
}

// A label has exactly three cells, so an address printed on more lines has to share them. The long
// street and its unit are joined by a comma in the second cell, and Canada's country line joins
// the city line in the third. With fewer lines the text moves up and the empty cells come last: a
// name and city line fill the first two.
TEST(AddressImport, LabelRows)
{
    const struct {
        const char* why;
        PostalAddress a;
        std::array<QString, 3> row;
    } cases[] = {
        {"US", {{}, "Jane Doe", "", "12 Main St", "", "Springfield", "IL", "62704", "", "", {}},
         {"Jane Doe", "12 Main St", "Springfield, IL 62704"}},
        {"unit on its own line",
         {{}, "J", "", "1234 Extremely Long Boulevard Name Northwest", "Apt 1234", "Town", "", "", "", "", {}},
         {"J", "1234 Extremely Long Boulevard Name Northwest, Apt 1234", "Town"}},
        {"Canada", {{}, "Jo", "", "1 King St", "", "Toronto", "ON", "M5V 2T6", "Canada", "", {}},
         {"Jo", "1 King St", "Toronto ON M5V 2T6, CANADA"}},
        {"name and city line only", {{}, "Jo", "", "", "", "Springfield", "IL", "", "", "", {}},
         {"Jo", "Springfield, IL", ""}},
        {"name only", {{}, "Jo", "", "", "", "", "", "", "", "", {}}, {"Jo", "", ""}},
        {"nothing", {}, {"", "", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressImport::labelRow(c.a, false), c.row) << c.why;

    // The US and Canadian cases are used again, now in capitals. Row numbers start at 2, as if the
    // titles were row 1 of a sheet, so the two labels are rows 2 and 3.
    const auto labels = AddressImport::labelTable({cases[0].a, cases[2].a}, true, "Envelope List");
    EXPECT_EQ(labels.headers, (QStringList{"Name", "Street", "City"}));
    EXPECT_EQ(labels.sourceName, "Envelope List");
    EXPECT_EQ(labels.rowNumbers, (QList<std::int64_t>{2, 3}));
    EXPECT_EQ(labels.rows[0], (QStringList{"JANE DOE", "12 MAIN ST", "SPRINGFIELD, IL 62704"}));
}

// A workbook written by LibreOffice from a CSV: Calc took the ZIP column for
// numbers, so "02134" arrives as "2134" and tidying gives the leading zero back.
TEST(AddressImport, LibreOfficeWorkbook)
{
    // TEST_DATA_DIR must be defined by the build as a string literal, because it is joined to the
    // file name at compile time.
    QFile file(QStringLiteral(TEST_DATA_DIR "/addresses.xlsx"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto table = XLSX::table(file.readAll(), 0, QStringLiteral("addresses.xlsx"));
    ASSERT_TRUE(table.has_value());
    ASSERT_TRUE(AddressImport::looksLikeAddresses(*table));
    const auto read = AddressImport::addresses(*table);
    ASSERT_EQ(read.size(), 2);
    // Reading leaves the ZIP as the workbook has it. The zero returns only through tidy() below,
    // after which issues() finds nothing to report.
    EXPECT_EQ(read[0].zip, "2134");
    EXPECT_EQ(read[0].source, "addresses.xlsx");
    const PostalAddress tidied = AddressTidy::tidy(read[0]);
    EXPECT_EQ(tidied.zip, "02134");
    EXPECT_TRUE(AddressTidy::issues(tidied).isEmpty());
    EXPECT_EQ(AddressTidy::lines(read[1], false),
              (QStringList{"Grace Hopper", "500 Oak Ave Ste 200", "Springfield, IL 62704"}));
}

// Outside input of any size: megabyte cells and a 100,000-row table go
// through reading, tidying, problems and printing without harm.
TEST(AddressImport, LargeInput)
{
    // One cell holds a single word of 1,048,576 letters, then a run of 524,288 digits, then a
    // unit, to strain the rules that look at one word, at digits and at the end of a street.
    const QString huge = QString(1 << 20, u'a') + u' ' + QString(1 << 19, u'7') + QStringLiteral(" apt 4");
    // This strains the number of words instead: 200,000 of them, plus an empty last one from the
    // trailing space.
    const QStringList words = QString("ab ").repeated(200000).split(u' ');
    const QString manyWords = words.join(u' ');
    const auto read = AddressImport::addresses(
        table({"Name", "Street", "City State ZIP"}, {{huge, manyWords, manyWords + " IL 62704"}, {"", huge, huge}}));
    ASSERT_EQ(read.size(), 2);
    // Every field is cut to what an address keeps, the name's megabyte too.
    EXPECT_EQ(read[0].name, QString(PostalAddress::maxFieldLength, u'a'));
    EXPECT_EQ(read[1].street.size(), PostalAddress::maxFieldLength);
    for (const PostalAddress& a : read) {
        // capped() changing nothing shows that the reader has already cut every field, so later
        // steps work on bounded text.
        EXPECT_EQ(a, a.capped());
        const PostalAddress tidied = AddressTidy::tidy(a);
        EXPECT_FALSE(AddressTidy::lines(a, true).isEmpty());
        // Tidying must settle in one pass even where a field was cut in the middle of a word or
        // number.
        EXPECT_EQ(AddressTidy::tidy(tidied), tidied);
        // The key has five parts with four bars between them. No cell here contains a bar, so the
        // count shows that no part was dropped.
        EXPECT_EQ(a.matchKey().count(u'|'), 4);
        // The result is not looked at; the call only has to return on fields of the greatest
        // length.
        AddressTidy::issues(a);
    }

    QList<QStringList> rows;
    rows.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        rows.append({QStringLiteral("Person %1").arg(i), QStringLiteral("%1 Main St").arg(i), "Town, IL 12345"});
    const auto many = AddressImport::addresses(table({"Name", "Street", "City State ZIP"}, rows));
    ASSERT_EQ(many.size(), 100000);
    EXPECT_EQ(many.last().city, "Town");
}

// Addresses taken from the records as they are read are those of the whole
// table, ids aside, and a file is refused the same way.
TEST(AddressImport, RowsAsReadMatchTheTable)
{
    // The 5,000 plain rows put 95,000 bytes ahead of the first byte that is not valid UTF-8.
    // Records can thus have been handed out before the reader learns the character set, which is
    // what the restart callback is for.
    const QByteArray late1252 = QByteArray("Name,Street,City\n") + QByteArray("Ann,1 Main St,Town\n").repeated(5000)
                              + QByteArray("Ren\xE9,2 Rue,Ville\n");
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"mark, CRLF, quotes, blank records",
         "\xEF\xBB\xBFName,Street,City,State,ZIP\r\n\r\n\"Lee, Ann\",\"12 \"\"Oak\"\" Rd\",Town,IL,62701\r\n"
         ",,,,\r\nBo,\"5 Elm St\r\nApt 2\",City,CA,90210\r\n\"\",\"\",Nowhere,,\r\n"},
         {"repeated and missing titles", "Street,Street,,City\n1 A St,Unit 4,x,Ham,extra\n"},
         {"semicolons, a city line", "Company;Address;City State ZIP\nAcme;9 B Ave;Springfield, IL 62704\n"},
         {"Windows-1252 found late", late1252},
         {"header only", "Name,Street,City\n"},
         {"not text", QByteArray(70000, '\x01')},
    };
    for (const auto& c : cases) {
        QBuffer whole;
        whole.setData(c.bytes);
        whole.open(QIODevice::ReadOnly);
        const auto table = CSV::read(whole, "list.csv");

        // The first read has used up its buffer, so the streamed read gets one of its own,
        // starting at the first byte.
        QBuffer streamed;
        streamed.setData(c.bytes);
        streamed.open(QIODevice::ReadOnly);
        AddressImport::Rows rows("list.csv");
        QList<PostalAddress> taken;
        const auto read = CSV::read(streamed, "list.csv",
                                    CSV::RecordStream{[&] {
                                                          // Both must be reset when reading starts over.
                                                          // Otherwise the old header record would stay in
                                                          // force and addresses already taken would appear
                                                          // twice.
                                                          rows.restart();
                                                          taken.clear();
                                                      },
                                                      [&](const QStringList& record) {
                                                          // take() gives nothing for a record that yields no
                                                          // address, such as the one with only "Nowhere" in
                                                          // its city.
                                                          if (auto a = rows.take(record))
                                                              taken.append(*a);
                                                      }});
        // Both ways must succeed or fail together; a refusal then has to agree in kind and
        // wording, and there are no rows to compare.
        ASSERT_EQ(read.has_value(), table.has_value()) << c.what;
        if (!table) {
            EXPECT_EQ(read.error().kind, table.error().kind) << c.what;
            EXPECT_EQ(read.error().message, table.error().message) << c.what;
            continue;
        }
        // A row wider than the header record adds titles no address reads.
        ASSERT_TRUE(rows.headers()) << c.what;
        // In the second case the header record has four titles and its row five cells, so the
        // table may have more titles than the stream. The check also protects first() below, which
        // must not be asked for more than the table has.
        ASSERT_LE(rows.headers()->size(), table->headers.size()) << c.what;
        EXPECT_EQ(*rows.headers(), table->headers.first(rows.headers()->size())) << c.what;
        QList<PostalAddress> expected = AddressImport::addresses(*table);
        ASSERT_EQ(taken.size(), expected.size()) << c.what;
        for (qsizetype i = 0; i < taken.size(); ++i) {
            // Each reading makes its own ids, so the streamed one is copied over before whole
            // addresses are compared.
            expected[i].id = taken[i].id;
            EXPECT_EQ(taken[i], expected[i]) << c.what << " row " << i;
        }
    }
}

// A workbook that gives no address list is refused in the reader's words,
// except that too much text is told as an address list's, not a label
// table's.
TEST(AddressImport, AWorkbookRefusalSpeaksOfAddresses)
{
    const QByteArray book = Testing::crowdedWorkbook("Street");
    const auto read = XLSX::table(book, 0, QStringLiteral("crowded.xlsx"));
    ASSERT_FALSE(read);
    // This makes sure the workbook really fails for too much text; with another error the checks
    // of the changed wording would prove nothing.
    ASSERT_EQ(XLSX::message(read.error()), SpreadsheetTable::textRefusal());
    const XLSX::Error crowded = read.error();
    // An error can come from the workbook or from its archive. Both kinds must pass through
    // workbookRefusal() word for word, as only the text limit has wording of its own for
    // addresses.
    const XLSX::Error other = XLSX::Failure{QStringLiteral("The workbook has no sheet 2.")};
    const XLSX::Error archive = ZipReader::Failure{QStringLiteral("Part of the workbook is damaged.")};
    EXPECT_TRUE(AddressImport::workbookRefusal(crowded).startsWith(QStringLiteral("The sheet holds too much text: ")));
    EXPECT_FALSE(AddressImport::workbookRefusal(crowded).contains(QStringLiteral("label")));
    EXPECT_EQ(AddressImport::workbookRefusal(other), XLSX::message(other));
    EXPECT_EQ(AddressImport::workbookRefusal(archive), XLSX::message(archive));
}
