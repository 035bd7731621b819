#include "Import/CSV.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace VodudAde;

namespace {

using Records = QList<QStringList>;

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
    }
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
        if (!c.readable)
            EXPECT_TRUE(CSV::decode(c.data).isEmpty());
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
