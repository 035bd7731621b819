/*
 * Checks how a grid of text becomes a SpreadsheetTable and what the table then holds to. Records
 * enter through fromGrid, the constructor, CSV::table or fromJson, and the tests compare what
 * comes out: titles made unique, rows exactly as wide as the header, and a source number for each
 * row. Size limits are checked both as bare row and column counts and on a real CSV text. The
 * HeaderKey test covers the keys that FieldMapping::normalize makes from titles. No state passes
 * from one test to the next.
 */
#include "Import/CSV.h"
#include "Import/HeaderKey.h"
#include "Import/SpreadsheetTable.h"

#include "Core/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <limits>
#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace VodudAde;

namespace {

QList<std::int64_t> numbers(std::initializer_list<std::int64_t> list)
{
    return QList<std::int64_t>(list);
}

} // namespace

TEST(SpreadsheetTable, GridFindsHeaderDropsBlanksAndKeepsSourceNumbers)
{
    struct Case {
        const char* name;
        QList<QStringList> grid;
        QStringList headers;
        QList<QStringList> rows;
        QList<std::int64_t> rowNumbers;
    };
    const QString nbsp = QString(QChar(0x00A0));
    // Row numbers count records from 1, blank ones included: after two blank records the header is
    // record 3, so the first row is 4. Spaces, tabs and no-break spaces leave a record blank, but
    // a line break is content. Titles are compared without case, so "price" after "Price" becomes
    // "price 2", and an invented "Column 2" that meets a real one becomes "Column 2 2".
    const QList<Case> cases = {
        {"two blank records first", {{}, {"", " \t"}, {"A", "B"}, {"1", "2"}}, {"A", "B"}, {{"1", "2"}}, numbers({4})},
        {"blank record between rows", {{"A"}, {"1"}, {nbsp + "\t "}, {"2"}}, {"A"}, {{"1"}, {"2"}}, numbers({2, 4})},
        {"empty third header", {{"A", "B", ""}, {"1", "2", "3"}}, {"A", "B", "Column 3"}, {{"1", "2", "3"}}, numbers({2})},
        {"longer data record", {{"A"}, {"1", "2", "3"}, {"4"}}, {"A", "Column 2", "Column 3"},
         {{"1", "2", "3"}, {"4", "", ""}}, numbers({2, 3})},
        {"repeated titles", {{"Price", "price", "Price"}}, {"Price", "price 2", "Price 3"}, {}, numbers({})},
        {"generated title clashes", {{"Column 2", ""}}, {"Column 2", "Column 2 2"}, {}, numbers({})},
        {"line break is content", {{"A", "B"}, {" ", "\n"}}, {"A", "B"}, {{" ", "\n"}}, numbers({2})},
        {"headers trimmed, cells not", {{" Title\n"}, {" 12 "}}, {"Title"}, {{" 12 "}}, numbers({2})},
        {"all blank", {{" "}, {}}, {}, {}, numbers({})},
        {"empty", {}, {}, {}, numbers({})},
    };
    for (const Case& c : cases) {
        const SpreadsheetTable table = SpreadsheetTable::fromGrid(c.grid, "src.csv").value();
        EXPECT_EQ(table.headers, c.headers) << c.name;
        EXPECT_EQ(table.rows, c.rows) << c.name;
        EXPECT_EQ(table.rowNumbers, c.rowNumbers) << c.name;
        EXPECT_EQ(table.sourceName, QStringLiteral("src.csv")) << c.name;
    }
}

TEST(SpreadsheetTable, ManyEqualTitlesStayUniqueAndCheap)
{
    // The titles are equal apart from case, so each takes its position as its number, up to "x
    // 20000". Trying 2, 3, 4 and so on afresh for each title would take about 200 million tries.
    QStringList header;
    for (int i = 0; i < 20000; ++i)
        header.append(i % 2 ? QStringLiteral("x") : QStringLiteral("X"));
    const SpreadsheetTable table = SpreadsheetTable::fromGrid({header}, {}).value();
    ASSERT_EQ(table.headers.size(), 20000);
    EXPECT_EQ(table.headers[0], QStringLiteral("X"));
    EXPECT_EQ(table.headers[1], QStringLiteral("x 2"));
    EXPECT_EQ(table.headers[19999], QStringLiteral("x 20000"));
    EXPECT_EQ(QSet<QString>(table.headers.begin(), table.headers.end()).size(), 20000);
}

// Titles longer than any name are told apart by case-blind comparison of
// the whole, like short ones, wherever in them they differ.
TEST(SpreadsheetTable, LongTitlesAreToldApartWhole)
{
    const QString a5000(5000, u'a');
    const QString a70000(70000, u'a');
    // A letter outside the Basic Multilingual Plane straddling the point
    // where a long title is lower-cased piece by piece.
    const QString straddle = QString(65535, u'a') + QString::fromUtf8("\U00010400") + u'x';
    // In the surrogate pair case, 65,535 letters put the halves of U+10400 at units 65535 and
    // 65536, so a cut at 65,536 units would part them and neither half could be lower-cased alone.
    const struct {
        const char* why;
        QStringList titles;
        QStringList headers;
    } cases[] = {
        {"case past the beginning", {a5000 + u'B', a5000 + u'b'}, {a5000 + u'B', a5000 + "b 2"}},
        {"case deep inside", {a70000 + u'Q' + a5000, a70000 + u'q' + a5000},
         {a70000 + u'Q' + a5000, a70000 + u'q' + a5000 + " 2"}},
        {"another letter deep inside", {a70000 + u'Q' + a5000, a70000 + u'R' + a5000},
         {a70000 + u'Q' + a5000, a70000 + u'R' + a5000}},
        {"one unit longer", {a70000, a70000 + u'a'}, {a70000, a70000 + u'a'}},
        {"three alike", {a70000, a70000, a70000.toUpper()}, {a70000, a70000 + " 2", a70000.toUpper() + " 3"}},
        {"a split surrogate pair", {straddle, straddle.toLower()}, {straddle, straddle.toLower() + " 2"}},
        {"the same beginning as a short title", {a5000.left(4096), a5000}, {a5000.left(4096), a5000}},
        {"the Kelvin sign lower-cases to an ASCII k", {a70000 + u'k' + a5000, a70000 + QChar(0x212A) + a5000},
         {a70000 + u'k' + a5000, a70000 + QChar(0x212A) + a5000 + " 2"}},
    };
    for (const auto& c : cases) {
        const SpreadsheetTable table = SpreadsheetTable::fromGrid({c.titles}, {}).value();
        // A plain comparison keeps a failure from printing titles of 70,000 characters.
        EXPECT_TRUE(table.headers == c.headers) << c.why;
    }
}

TEST(SpreadsheetTable, ATableTooLargeOncePaddedIsRefusedFirst)
{
    const auto refusal = [](std::int64_t rows, std::int64_t columns) {
        const QLocale locale;
        return QStringLiteral("The table is too large (%1 rows × %2 columns).")
            .arg(locale.toString(qint64(rows)), locale.toString(qint64(columns)));
    };
    // 1,000 × 10,000 = 10,000,000 cells just fit, and one more row does not. With no rows even
    // 50,000,000 columns fit. The largest 64-bit count times 2 must be refused without the product
    // wrapping round to a small or negative number.
    const struct {
        std::int64_t rows, columns;
        bool fits;
    } sizes[] = {
        {1000, 10000, true}, {1001, 10000, false}, {0, 50000000, true}, {10000000, 1, true},
        {10000001, 1, false}, {std::numeric_limits<std::int64_t>::max(), 2, false},
    };
    for (const auto& s : sizes) {
        EXPECT_EQ(SpreadsheetTable::sizeRefusal(s.rows, s.columns),
                  s.fits ? std::nullopt : std::optional<QString>(refusal(s.rows, s.columns)))
            << s.rows << " × " << s.columns;
    }

    // One very wide header would widen 50,000 one-cell rows to 10,001 cells
    // each: refused before a row is padded (it once asked for 12 GB).
    QByteArray csv = QByteArray(10000, ',') + "x\n";
    for (int i = 0; i < 50000; ++i)
        csv += "x\n";
    // The header's 10,000 commas and one x make 10,001 cells, so padding would give 500,050,000
    // cells in all. That line is 10,002 bytes long with its line break, which is where the narrow
    // table below slices it off.
    const auto wide = CSV::table(csv, "wide.csv");
    ASSERT_FALSE(wide);
    EXPECT_EQ(wide.error(), refusal(50000, 10001));
    // The same rows under a narrow header are fine.
    const auto narrow = CSV::table("a,b\n" + csv.sliced(10002), "narrow.csv");
    ASSERT_TRUE(narrow);
    EXPECT_EQ(narrow->rows.size(), 50000);
}

TEST(SpreadsheetTable, RowsArePaddedOrCutAndNumbered)
{
    // One row number for two rows can't be matched up, so numbering starts again at 2, the record
    // after the header.
    const SpreadsheetTable cut({"A", "B"}, {{"1", "2", "3"}, {"4"}}, "s", numbers({7}));
    EXPECT_EQ(cut.rows, (QList<QStringList>{{"1", "2"}, {"4", ""}}));
    EXPECT_EQ(cut.rowNumbers, numbers({2, 3})); // wrong length: replaced
    const SpreadsheetTable three({"A"}, {{"1"}, {"2"}, {"3"}}, "s", numbers({10, 11, 12}));
    EXPECT_EQ(three.rowNumber(1), 11);
    // Past the last row the number falls back on index + 2, here 5 + 2 = 7, as if no record had
    // been skipped.
    EXPECT_EQ(three.rowNumber(5), 7);
    EXPECT_FALSE(three.isEmpty());
    EXPECT_TRUE(SpreadsheetTable({"A"}, {}).isEmpty());
}

TEST(SpreadsheetTable, ColumnLookup)
{
    const SpreadsheetTable onlyLower({"name", "sku"}, {{"n", "s"}});
    EXPECT_EQ(onlyLower.columnIndex("SKU"), 1);
    EXPECT_EQ(onlyLower.value(0, "SKU"), QStringLiteral("s"));
    // A row out of range, like an unknown title, gives nullopt and not an empty string, so a
    // caller can tell it from a blank cell.
    EXPECT_EQ(onlyLower.value(1, "SKU"), std::nullopt);
    EXPECT_EQ(onlyLower.value(-1, "SKU"), std::nullopt);
    EXPECT_EQ(onlyLower.value(0, "Price"), std::nullopt);

    const SpreadsheetTable both({"Sku", "SKU"}, {});
    // An exact match wins over an earlier title that differs only in case. "sKu" matches neither
    // exactly, so it gets the first case-blind match.
    EXPECT_EQ(both.columnIndex("SKU"), 1);
    EXPECT_EQ(both.columnIndex("sKu"), 0);

    // Canonically equal titles match exactly: é precomposed and decomposed.
    const SpreadsheetTable accents({"CAFE\u0301", "cafe\u0301"}, {});
    EXPECT_EQ(accents.columnIndex(QString::fromUtf8("caf\u00e9")), 1);
    EXPECT_EQ(accents.columnIndex(QString::fromUtf8("CAF\u00c9")), 0);
}

TEST(SpreadsheetTable, JsonRoundTripAndLenientReading)
{
    // The gap between 2 and 5 matters: default numbering would give 2 and 3, so a list lost on the
    // way through JSON would show.
    const SpreadsheetTable table({"A", "B"}, {{"1", "2"}, {"3", ""}}, "file.csv", numbers({2, 5}));
    const QJsonObject json = table.toJson();
    EXPECT_EQ(json.keys(), (QStringList{"headers", "rowNumbers", "rows", "sourceName"}));
    const auto back = SpreadsheetTable::fromJson(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, table);
    EXPECT_EQ(qHash(*back), qHash(table));

    // Missing row numbers and source name get defaults, the unknown key is passed over, and uneven
    // rows are fitted to the two headers.
    const auto minimal = SpreadsheetTable::fromJson(
        QJsonDocument::fromJson(R"({"headers":["A","B"],"rows":[["1"],["2","3","4"]],"extra":1})").object());
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->rows, (QList<QStringList>{{"1", ""}, {"2", "3"}}));
    EXPECT_EQ(minimal->rowNumbers, numbers({2, 3}));
    EXPECT_EQ(minimal->sourceName, QString());

    const auto nulls = SpreadsheetTable::fromJson(QJsonDocument::fromJson(
        R"({"headers":[],"rows":[],"sourceName":null,"rowNumbers":null})").object());
    ASSERT_TRUE(nulls);
    EXPECT_TRUE(nulls->isEmpty());
    EXPECT_EQ(nulls->toJson().value("rows").toArray().size(), 0);

    // Each text is valid JSON, so it is the shape that is refused: headers and rows must both be
    // present, and a value of the wrong type or a fractional row number is not converted.
    for (const char* bad : {R"({"rows":[]})", R"({"headers":[]})", R"({"headers":[1],"rows":[]})",
                            R"({"headers":[],"rows":[[1]]})", R"({"headers":[],"rows":{}})",
                            R"({"headers":[],"rows":[],"sourceName":3})",
                            R"({"headers":[],"rows":[],"rowNumbers":[1.5]})",
                            R"({"headers":[],"rows":[],"rowNumbers":"2"})"}) {
        EXPECT_FALSE(SpreadsheetTable::fromJson(QJsonDocument::fromJson(bad).object())) << bad;
    }
}

TEST(HeaderKey, KeepsLettersMarksAndNumbers)
{
    // An o followed by U+0308 ends up as the single letter ö, so both spellings of Größe share a
    // key. Compatibility forms are left alone: ½ is not spelled out, and the double-struck 1 does
    // not become a plain 1.
    const QList<std::pair<QString, QString>> cases = {
        {"Sale Price ($)", "saleprice"}, {"Item #", "item"},        {"SKU-2", "sku2"},
        {"Qty.", "qty"},                 {"Ship To: ZIP", "shiptozip"}, {"Mfr Part #", "mfrpart"},
        {QString::fromUtf8("Größe"), QString::fromUtf8("größe")},
        {QString::fromUtf8("Gro\u0308\u00dfe"), QString::fromUtf8("größe")},
        {QString::fromUtf8("\U0001D7D9 Ⅻ ½"), QString::fromUtf8("\U0001D7D9ⅻ½")},
        {"", ""},
    };
    for (const auto& [text, key] : cases)
        EXPECT_EQ(FieldMapping::normalize(text), key) << text.toStdString();
    // A title longer than is ever matched costs one pass: it keeps the key
    // of its beginning, equals the same title, and no other of its length.
    const QString longTitle = QStringLiteral("Sale Price ($) ").repeated(20000);
    const QString longKey = FieldMapping::normalize(longTitle);
    EXPECT_TRUE(longKey.startsWith(QStringLiteral("saleprice").repeated(200)));
    EXPECT_LT(longKey.size(), FieldMapping::longestKeyed + 40);
    EXPECT_EQ(FieldMapping::normalize(QString(longTitle.constData(), longTitle.size())), longKey);
    QString other = longTitle;
    // The title ends in a bracket and a space, so this swaps one dropped sign for another. The key
    // must still change, which means it reflects the raw title beyond the beginning it keeps.
    other[other.size() - 2] = u'?';
    EXPECT_NE(FieldMapping::normalize(other), longKey);
    // A cut at longestKeyed units would fall inside the emoji's surrogate pair. The kept letters
    // must be followed directly by the '\0', with no half of the pair between them.
    const QString emoji = QString(FieldMapping::longestKeyed - 1, u'a') + QStringLiteral("😀b");
    EXPECT_TRUE(FieldMapping::normalize(emoji).startsWith(QString(FieldMapping::longestKeyed - 1, u'a') + u'\0'));
}
