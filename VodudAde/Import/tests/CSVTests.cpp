#include "Import/CSV.h"

#include "QtPrinters.h"
#include "TrickleDevice.h"

#include <QJsonDocument>
#include <functional>
#include <gtest/gtest.h>
#include <malloc.h>

using namespace VodudAde;

namespace VodudAde {
void PrintTo(const SpreadsheetTable& table, std::ostream* out)
{
    *out << QJsonDocument(table.toJson()).toJson(QJsonDocument::Compact).toStdString();
}
} // namespace VodudAde

namespace {

using Records = QList<QStringList>;

QByteArray utf16(const QString& text, bool bigEndian)
{
    QByteArray out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8);
        const char lo = char(c.unicode() & 0xFF);
        out.append(bigEndian ? hi : lo);
        out.append(bigEndian ? lo : hi);
    }
    return out;
}

QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray out;
    for (int b : list)
        out.append(char(b));
    return out;
}

} // namespace

TEST(CSVDecode, ByteOrderMarksAndFallbacks)
{
    struct Case {
        const char* name;
        QByteArray data;
        QString text;
    };
    const QList<Case> cases = {
        {"UTF-8 BOM dropped", bytes({0xEF, 0xBB, 0xBF, 'a', ',', 'b'}), "a,b"},
        {"second UTF-8 BOM kept", bytes({0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF, 'a'}), QString(QChar(0xFEFF)) + "a"},
        {"UTF-8 BOM, bad bytes replaced", bytes({0xEF, 0xBB, 0xBF, 'a', 0xFF}), QString("a") + QChar(0xFFFD)},
        {"UTF-16 LE", bytes({0xFF, 0xFE, 'a', 0, ',', 0, 0xE9, 0}), QString::fromUtf8("a,é")},
        {"UTF-16 LE, repeated BOMs", bytes({0xFF, 0xFE, 0xFF, 0xFE, 'a', 0}), "a"},
        {"UTF-16 BE", bytes({0xFE, 0xFF, 0, 'a', 0xD8, 0x3D, 0xDE, 0x00}), QString::fromUtf8("a\U0001F600")},
        {"UTF-16 odd length", bytes({0xFF, 0xFE, 'a', 0, 'b'}), ""},
        {"UTF-16 lone surrogate", bytes({0xFF, 0xFE, 0x00, 0xD8, 'a', 0}), ""},
        {"UTF-32 read as UTF-16", bytes({0xFF, 0xFE, 0, 0, 'a', 0, 0, 0}), QString(QChar(0)) + "a" + QChar(0)},
        {"strict UTF-8", QByteArray("Gr\xc3\xb6\xc3\x9f" "e"), QString::fromUtf8("Größe")},
        {"E9 is Windows-1252", bytes({0xE9}), QString::fromUtf8("é")},
        {"Windows-1252 high range", bytes({0x80, 0x93, 'x', 0x94, 0x9F}), QString::fromUtf8("€“x”Ÿ")},
        {"undefined 1252 byte falls back to UTF-8", bytes({0x81, 'a'}), QString(QChar(0xFFFD)) + "a"},
        {"UTF-8 surrogate is not strict UTF-8", bytes({0xED, 0xA0, 0x80}), QString::fromUtf8("í\u00a0€")},
        {"empty", QByteArray(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSV::decode(c.data), c.text) << c.name;
}

TEST(CSVText, OneSuspiciousScalarInFifty)
{
    const QString nul(QChar(0));
    EXPECT_TRUE(CSV::looksLikeText(QString(49, 'a') + nul));
    EXPECT_FALSE(CSV::looksLikeText(QString(48, 'a') + nul));
    EXPECT_TRUE(CSV::looksLikeText(QString()));
    EXPECT_TRUE(CSV::looksLikeText("a\tb\r\nc"));
    EXPECT_FALSE(CSV::looksLikeText(QString("\x0b\x0c\x7f") + QChar(0x85) + QChar(0xFFFD)));
    // Only the first 65,536 scalars count; a surrogate pair is one scalar.
    EXPECT_TRUE(CSV::looksLikeText(QString(65536, 'a') + QString(10000, QChar(0))));
    QString pairs;
    for (int i = 0; i < 65536; ++i)
        pairs += QString::fromUtf8("\U0001F600");
    EXPECT_TRUE(CSV::looksLikeText(pairs + QString(100, QChar(0))));
    EXPECT_FALSE(CSV::looksLikeText(QString::fromUtf8("\U0001F600") + QString(3, QChar(0))));
}

TEST(CSVDelimiter, FirstRecordOutsideQuotes)
{
    const QList<std::pair<QString, char32_t>> cases = {
        {"Name;Price;Qty\na,b,c,d,e\n", U';'},
        {"a,b;c", U','},
        {"a\tb;c", U'\t'},
        {"a\tb,c", U','},
        {"plain", U','},
        {"", U','},
        {"\"x;y\";\"z\";w\tv", U';'},
        {"a;b\tc\td;e", U'\t'},
        {"\"a;b;c\"\tx", U'\t'},
        {"\"multi\nline;;\",b\n;;;", U','},
    };
    for (const auto& [text, delimiter] : cases)
        EXPECT_EQ(CSV::detectDelimiter(text), delimiter) << text.toStdString();
}

TEST(CSVParse, QuotingAndLineEnds)
{
    const QList<std::pair<QString, Records>> cases = {
        {"a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"a,b\rc,d", {{"a", "b"}, {"c", "d"}}},
        {"a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"a,b\n", {{"a", "b"}}},
        {"a,b\n\n", {{"a", "b"}, {""}}},
        {"a,b\r\n\r\n\r", {{"a", "b"}, {""}, {""}}},
        {"x,\"he said \"\"hi\"\"\",y", {{"x", "he said \"hi\"", "y"}}},
        {"\"multi\nline\",z", {{"multi\nline", "z"}}},
        {"\"crlf\r\nkept\"", {{"crlf\r\nkept"}}},
        {"a\"b,c", {{"a\"b", "c"}}},
        {" \"q\",c", {{" \"q\"", "c"}}},
        {"\"ab\"cd,e", {{"abcd", "e"}}},
        {"\"ab\" \"x\",e", {{"ab \"x\"", "e"}}},
        {"a,b\nc", {{"a", "b"}, {"c"}}},
        {"\"open,never closed", {{"open,never closed"}}},
        {"\"open\nline\n", {{"open\nline\n"}}},
        {"a,b,", {{"a", "b", ""}}},
        {"\"\"", {}},
        {"a\n\"", {{"a"}, {""}}},
        {"\"a\"\"", {{"a\""}}},
        {"", {}},
    };
    for (const auto& [text, records] : cases)
        EXPECT_EQ(CSV::parse(text, U','), records) << text.toStdString();

    EXPECT_EQ(CSV::parse("a;b;c,d\ne;f"), (Records{{"a", "b", "c,d"}, {"e", "f"}}));
    EXPECT_EQ(CSV::parse("a\tb;c"), (Records{{"a", "b;c"}}));
    // A delimiter outside the Basic Multilingual Plane.
    EXPECT_EQ(CSV::parse(QString::fromUtf8("a\U0001F600b\U0001F601c"), U'\U0001F600'),
              (Records{{"a", QString::fromUtf8("b\U0001F601c")}}));
}

// A long cell is held at its own size however it is written: growing it as
// it is read would leave up to as much again unused.
TEST(CSVParse, LongCellsAreHeldAtTheirSize)
{
    const QString half(1500000, u'x');
    const QString body = half + half;
    const QList<std::pair<QString, QString>> cases = {
        {"a," + body + ",b\nc,d", body},
        {"a,\"" + body + "\",b", body},
        {"a,\"" + half + "\"\"" + half + "\"", half + u'"' + half},
        {"a,\"" + body, body},
        {"a,\"" + half + "\n" + half + ",b", half + u'\n' + half + ",b"},
    };
    for (const auto& [text, cell] : cases) {
        const auto records = CSV::parse(text, U',');
        ASSERT_FALSE(records.isEmpty());
        ASSERT_EQ(records[0].size() > 1 ? records[0][1] : QString(), cell) << text.left(8).toStdString();
        EXPECT_LT(records[0][1].capacity() - records[0][1].size(), 64) << text.left(8).toStdString();
        // Read from a file in pieces as a table, the cell grows piece by
        // piece up to what a cell keeps.
        TrickleDevice file("h,i\n" + text.toUtf8(), 4096);
        const auto table = CSV::read(file, "long.csv");
        ASSERT_TRUE(table) << text.left(8).toStdString();
        const QString& read = table->rows.value(0).value(1);
        EXPECT_EQ(read, cell.left(SpreadsheetTable::maxCellCharacters)) << text.left(8).toStdString();
        EXPECT_LT(read.capacity() - read.size(), 64) << text.left(8).toStdString();
    }
}

// Read from a device in pieces of any size, bytes give what they give when
// decoded whole: the same table, or the same refusal.
TEST(CSVRead, PiecesOfAnySizeReadAlike)
{
    const QString mixed = QString::fromUtf8("Name;Größe;\"Note\"\r\n\"Mug \U0001F600\";\"a \"\"b\"\"\";\"two\r\nlines\"\r\r\n"
                                            "\t;x\n\"\"\"\";\"\";é€\n");
    const QByteArray latin = QByteArray("Name,Gr\xC3\xB6\xC3\x9F" "e\n") + QByteArray("Mug,12\n").repeated(50) + "Caf\xE9,3\n";
    const QByteArray nuls(2000, '\0');
    const struct {
        const char* why;
        QByteArray data;
    } cases[] = {
        {"UTF-8", mixed.toUtf8()},
        {"UTF-8 after a mark, a second mark kept", "\xEF\xBB\xBF\xEF\xBB\xBFName\n" + mixed.toUtf8()},
        {"UTF-16 LE", utf16(mixed, false)},
        {"UTF-16 BE, repeated marks", utf16(QChar(0xFEFF) + mixed, true)},
        {"Windows-1252 found late", latin},
        {"not Windows-1252 either: UTF-8 with replacements", latin + "\x81\xE2\x82,\xC3\n\xF0\x9F\x98"},
        {"UTF-8 after a mark with malformed bytes", "\xEF\xBB\xBFName\n\xE2\x82\xE2\x82\xAC,\xFF\n"},
        {"UTF-16 odd byte count", utf16(mixed, false) + "a"},
        {"UTF-16 lone surrogate at the end", utf16(mixed + QChar(0xD83D), true)},
        {"UTF-16 not text, and broken after", utf16(QString(2000, QChar(0)) + QString(70000, 'a') + QChar(0xDC00), false)},
        {"not text", nuls + "Name\n" + QByteArray(70000, 'a')},
        {"text once 65,536 scalars are seen", QByteArray(65536, 'a') + nuls},
        {"blank lines", QByteArray("\n\r\n,\n Name , Qty \n\n\nMug,2\r\n,\r\n")},
        {"empty", QByteArray()},
    };
    const auto whole = [](const QByteArray& data) -> std::expected<SpreadsheetTable, CSV::Refusal> {
        if (auto why = CSV::unreadableText(data))
            return std::unexpected(CSV::Refusal{CSV::Refusal::Kind::unreadable, *why});
        const QString text = CSV::decode(data);
        if (!CSV::looksLikeText(text))
            return std::unexpected(CSV::Refusal{CSV::Refusal::Kind::notText, {}});
        return CSV::table(text, "t.csv").value();
    };
    for (const auto& c : cases) {
        const auto expected = whole(c.data);
        for (const qint64 step : {1, 2, 3, 5, 4096}) {
            TrickleDevice file(c.data, step);
            const auto read = CSV::read(file, "t.csv");
            ASSERT_EQ(read.has_value(), expected.has_value()) << c.why << ", " << step;
            if (read) {
                EXPECT_EQ(*read, *expected) << c.why << ", " << step;
            } else {
                EXPECT_EQ(read.error().kind, expected.error().kind) << c.why << ", " << step;
                EXPECT_EQ(read.error().message, expected.error().message) << c.why << ", " << step;
            }
        }
    }
    // What the cases stand for.
    EXPECT_EQ(whole(latin)->rows.last(), (QStringList{QString::fromUtf8("Café"), "3"}));
    EXPECT_EQ(whole(utf16(mixed, true))->headers, (QStringList{"Name", QString::fromUtf8("Größe"), "Note"}));
    EXPECT_EQ(whole(utf16(QString(2000, QChar(0)) + QString(70000, 'a') + QChar(0xDC00), false)).error().kind,
              CSV::Refusal::Kind::unreadable);
    EXPECT_EQ(whole(nuls + "Name\n" + QByteArray(70000, 'a')).error().kind, CSV::Refusal::Kind::notText);
}

TEST(CSVText, BrokenUtf16IsSaidToBeUnreadable)
{
    const struct {
        QByteArray data;
        bool readable;
    } cases[] = {
        {QByteArray("\xFF\xFEN\0a\0", 6), true},
        {QByteArray("\xFE\xFF\0N\0a", 6), true},
        {QByteArray("\xFF\xFEN\0a", 5), false},             // odd byte count
        {QByteArray("\xFF\xFEN\0\x00\xD8" "a\0", 8), false}, // lone high surrogate
        {QByteArray("\xFE\xFF\xDC\x00", 4), false},         // lone low surrogate
        {"Name,Price\n", true},
        {QByteArray("\xFF\xFE", 2), true}, // empty, not broken
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!CSV::unreadableText(c.data), c.readable) << c.data.toHex().constData();
        if (!c.readable) {
            EXPECT_TRUE(CSV::decode(c.data).isEmpty());
            EXPECT_EQ(CSV::table(c.data, "t.csv").error(), *CSV::unreadableText(c.data));
        }
    }
}

TEST(CSVTable, BytesToTable)
{
    const QByteArray data = "\xEF\xBB\xBF Name ;Price\r\n\r\nWidget;\"1,50\"\r\nGadget;2\r\n";
    const SpreadsheetTable table = CSV::table(data, "items.csv").value();
    EXPECT_EQ(table.headers, (QStringList{"Name", "Price"}));
    EXPECT_EQ(table.rows, (Records{{"Widget", "1,50"}, {"Gadget", "2"}}));
    EXPECT_EQ(table.rowNumbers, (QList<std::int64_t>{3, 4}));
    EXPECT_EQ(table.sourceName, QStringLiteral("items.csv"));
}

// Past a small part of what a table may hold, rows are only counted until
// the table is known to fit: one far too large is refused, counted whole,
// having held that part; one that fits is read again and kept whole.
TEST(CSVRead, ATableTooLargeIsRefusedHavingHeldLittle)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "The sanitizer's allocator keeps freed blocks resident.";
#endif
    // Weighs the heap each time the reader asks for more bytes.
    class Weighing final : public TrickleDevice {
    public:
        explicit Weighing(QByteArray data) : TrickleDevice(std::move(data), 1 << 20), m_before(held()) {}
        std::size_t mostGrown() const { return m_most > m_before ? m_most - m_before : 0; }

    protected:
        qint64 readData(char* out, qint64 max) override
        {
            m_most = std::max(m_most, held());
            return TrickleDevice::readData(out, max);
        }

    private:
        static std::size_t held()
        {
            const struct mallinfo2 info = mallinfo2();
            return info.uordblks + info.hblkhd;
        }
        std::size_t m_before;
        std::size_t m_most = 0;
    };
    const auto report = [](qsizetype orders, const QByteArray& blank) {
        QByteArray data = "Order,Item,Qty,Buyer,Street,City,State,ZIP,Country,Price\n";
        data.reserve(data.size() + orders * 28);
        for (qsizetype i = 0; i < orders; ++i) {
            data += QByteArray::number(100000 + i) + ",Mug,1,Ann,1 Elm St\n";
            if (i % 1000 == 0)
                data += blank;
        }
        return data;
    };
    // 1,100,000 orders of five cells under ten titles: 11,000,000 cells once
    // padded. Held until 10,000,000 were, they took about 480 MB.
    {
        Weighing file(report(1100000, {}));
        const auto read = CSV::read(file, "orders.csv");
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().kind, CSV::Refusal::Kind::tooLarge);
        EXPECT_EQ(read.error().message, SpreadsheetTable::sizeRefusal(1100000, 10));
        EXPECT_LT(file.mostGrown(), std::size_t(60) << 20);
    }
    // 120,000 orders, 1,200,000 cells: past the part held at first, and read
    // whole as the text gives it, blank lines and row numbers included.
    const QByteArray fits = report(120000, ",,\n\n");
    Weighing file(fits);
    const auto read = CSV::read(file, "orders.csv");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rows.size(), 120000);
    EXPECT_EQ(read->rowNumbers.last(), 120000 + 1 + 2 * 120);
    EXPECT_EQ(*read, CSV::table(CSV::decode(fits), "orders.csv").value());
}

// A table is cut and bounded as a workbook is: a cell keeps no more
// characters than a label could show, and a table holding more text than a
// batch of labels can use is refused while it is read.
TEST(CSVRead, LongCellsAreCutAndTooMuchTextIsRefused)
{
    constexpr qsizetype most = SpreadsheetTable::maxCellCharacters;
    // Past the units a field keeps before it is cut.
    const QByteArray huge(1 << 20, 'x');
    struct Case {
        const char* why;
        QByteArray cell;
        QString expected;
    };
    const QList<Case> cases = {
        {"a plain cell", huge, QString(most, u'x')},
        {"a blank cell", QByteArray(1 << 20, ' '), QString(most, u' ')},
        {"a quoted cell with quotes", "\"" + QByteArray("a\"\"").repeated(1 << 18) + "\"", QStringLiteral("a\"").repeated(most / 2) + u'a'},
        {"letters with marks", QByteArray("e\xCC\x81").repeated(40000), QStringLiteral("e\u0301").repeated(most)},
        {"characters outside the BMP", QByteArray("\xF0\x9F\x98\x80").repeated(300000), QStringLiteral("\U0001F600").repeated(most)},
        // One character of 262,001 units, which a table took whole.
        {"a letter under a quarter of a million accents", "a" + QByteArray("\xCC\x81").repeated(262000),
         u'a' + QString(most - 1, QChar(0x0301))},
    };
    for (const Case& c : cases) {
        for (const qsizetype piece : {qsizetype(4096), qsizetype(1) << 20}) {
            TrickleDevice file("Name,Note\nMug," + c.cell + "\nCup,short\n", piece);
            const auto table = CSV::read(file, "long.csv");
            ASSERT_TRUE(table) << c.why;
            ASSERT_EQ(table->rows.size(), 2) << c.why;
            EXPECT_EQ(table->rows[0][1], c.expected) << c.why;
            EXPECT_EQ(table->rows[1][1], QStringLiteral("short")) << c.why;
        }
        const auto whole = CSV::table(CSV::decode("Name,Note\nMug," + c.cell), "long.csv");
        ASSERT_TRUE(whole) << c.why;
        EXPECT_EQ(whole->rows[0][1], c.expected) << c.why;
    }

    // 3,200 rows of 32,000 characters: 102,400,000 in all.
    const QByteArray row = "Mug," + QByteArray(32000, 'w') + "\n";
    const QByteArray big = "Name,Note\n" + row.repeated(3200);
    TrickleDevice file(big, 1 << 20);
    const auto read = CSV::read(file, "big.csv");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, CSV::Refusal::Kind::tooLarge);
    EXPECT_EQ(read.error().message, SpreadsheetTable::textRefusal());
    // Just under the bound, it is read.
    TrickleDevice fits("Name,Note\n" + row.repeated(3000), 1 << 20);
    const auto fitting = CSV::read(fits, "fits.csv");
    ASSERT_TRUE(fitting);
    EXPECT_EQ(fitting->rows.size(), 3000);
}

// A stream holds no table, so a table's bounds don't hold it back (a
// million addresses were refused with the words of a label table): every
// record of a text just under, at, just over and far over the most text and
// the most cells a table may hold goes to it, where a table read is refused
// past each bound.
TEST(CSVRead, AStreamTakesEveryRecordPastATablesBounds)
{
    constexpr std::int64_t characters = SpreadsheetTable::maxCharacters;
    constexpr std::int64_t cells = SpreadsheetTable::maxCells;
    // Cells holding `total` characters in all: the header's 8, then rows
    // of 32,000 (the last one shorter).
    const auto text = [](std::int64_t total) {
        QByteArray out = "Name,Note\n";
        const QByteArray row = "M," + QByteArray(31999, 'w') + "\n";
        std::int64_t left = total - 8;
        out.reserve(qsizetype(left + left / 16000 + 64));
        for (; left >= 32000; left -= 32000)
            out += row;
        if (left > 0)
            out += "M," + QByteArray(qsizetype(left - 1), 'w') + "\n";
        return out;
    };
    // `rows` rows of ten cells under a header of ten.
    const auto grid = [](std::int64_t rows) {
        return "a,b,c,d,e,f,g,h,i,j\n" + QByteArray("x,,,,,,,,,\n").repeated(qsizetype(rows));
    };
    struct Case {
        const char* why;
        std::function<QByteArray()> make;
        std::int64_t records; // the header's included
        bool tableFits;
    };
    const Case cases[] = {
        {"text just under", [&] { return text(characters - 1); }, (characters - 8 + 31999) / 32000 + 1, true},
        {"text at the bound", [&] { return text(characters); }, (characters - 8 + 31999) / 32000 + 1, true},
        {"text just over", [&] { return text(characters + 1); }, (characters - 7 + 31999) / 32000 + 1, false},
        {"text far over", [&] { return text(characters / 2 * 3); }, (characters / 2 * 3 - 8 + 31999) / 32000 + 1,
         false},
        {"cells just under", [&] { return grid(cells / 10 - 1); }, cells / 10, true},
        {"cells at the bound", [&] { return grid(cells / 10); }, cells / 10 + 1, true},
        {"cells just over", [&] { return grid(cells / 10 + 1); }, cells / 10 + 2, false},
        {"cells far over", [&] { return grid(cells / 10 * 3 / 2); }, cells / 10 * 3 / 2 + 1, false},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = c.make();
        std::int64_t taken = 0;
        TrickleDevice streamed(bytes, 1 << 20);
        const auto read = CSV::read(streamed, "many.csv",
                                    CSV::RecordStream{[&] { taken = 0; }, [&](const QStringList&) { ++taken; }});
        ASSERT_TRUE(read) << c.why << ": " << read.error().message.toStdString();
        EXPECT_EQ(taken, c.records) << c.why;
        if (!c.tableFits) {
            // The table read of the same bytes is refused: the bound is real.
            TrickleDevice whole(bytes, 1 << 20);
            const auto table = CSV::read(whole, "many.csv");
            ASSERT_FALSE(table) << c.why;
            EXPECT_EQ(table.error().kind, CSV::Refusal::Kind::tooLarge) << c.why;
        }
    }
}
