// QR symbols read back by zxing-cpp, at every version and level, and compared
// module for module with zxing-cpp's own writer.
#include "Barcode/QRCode.h"
#include "Draw.h"
#include "TestSupport/BarcodeDecode.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace VodudAde;

namespace {

int sideOf(int version) { return 17 + 4 * version; }

void expectReadBack(const MatrixBarcode& symbol, const QByteArray& bytes, const QString& level, int scale)
{
    const auto found = TestSupport::decodeAll(TestDraw::matrix(symbol, scale));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].bytes, bytes);
    EXPECT_EQ(found[0].ecLevel, level);
    EXPECT_FALSE(found[0].hasECI);
    EXPECT_EQ(found[0].symbologyIdentifier, "]Q1");
}

// zxing's writer, fed one code point per byte so nothing is converted; its
// levels 2, 4, 6 and 8 are L, M, Q and H.
std::optional<MatrixBarcode> writerSymbol(const QByteArray& bytes, const QString& level)
{
    std::wstring perByte;
    for (char b : bytes)
        perByte.push_back(wchar_t(static_cast<unsigned char>(b)));
    const int writerLevel = level == "L" ? 2 : level == "Q" ? 6 : level == "H" ? 8 : 4;
    try {
        const ZXing::BitMatrix m =
            ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setEccLevel(writerLevel).setMargin(0).encode(perByte, 0, 0);
        QList<bool> cells;
        for (int y = 0; y < m.height(); ++y)
            for (int x = 0; x < m.width(); ++x)
                cells.append(m.get(x, y));
        return MatrixBarcode(m.width(), cells, 4);
    } catch (...) {
        return std::nullopt;
    }
}

QString rows(const MatrixBarcode& symbol)
{
    QString out;
    for (int row = 0; row < symbol.size; ++row) {
        for (int column = 0; column < symbol.size; ++column)
            out += symbol(column, row) ? '#' : '.';
        out += '\n';
    }
    return out;
}

QString repeated(const QString& unit, int length)
{
    QString out;
    while (out.size() < length)
        out += unit;
    return out.left(length);
}

} // namespace

TEST(QRCode, ReadsBackBytesAtOneToThreePixelsPerModule)
{
    struct Case {
        QString text;
        int version;
    };
    const QList<Case> cases = {
        {"a", 1},
        {"7", 1},
        {"0123456789", 1},
        {"HELLO WORLD", 1},
        {"Mixed Case 123, with punctuation!?", 3},
        {QStringLiteral("Grüße aus Köln – 東京 😀"), 3},
        // Byte capacities at level M: the longest text of a version, then one more.
        {repeated("byte", 14), 1},
        {repeated("byte", 15), 2},
        {repeated("byte", 180), 9},
        {repeated("byte", 181), 10},  // 16-bit character count from version 10
        {repeated("byte", 1059), 26},
        {repeated("byte", 1060), 27},
        {repeated("byte", 2331), 40},
        // Digits and capitals go in their denser modes.
        {repeated("0123456789", 34), 1},
        {repeated("0123456789", 35), 2},
        {repeated("ABC $%*+-./:", 20), 1},
        {repeated("ABC $%*+-./:", 21), 2},
        {repeated("0123456789", 5596), 40},
        {repeated("ABC $%*+-./:", 3391), 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(40).toStdString() + " (" + std::to_string(c.text.size()) + ")");
        auto symbol = QRCode::encode(c.text, "M");
        ASSERT_TRUE(symbol.has_value());
        EXPECT_EQ(symbol->size, sideOf(c.version));
        EXPECT_EQ(symbol->quiet, 4);
        EXPECT_EQ(symbol->cells.size(), qsizetype(symbol->size) * symbol->size);
        for (int scale : {1, 2, 3}) {
            // zxing-cpp 1.4.0's reader misses some symbols of version 31 and up
            // at exactly 2 pixels per module, its own writer's identical ones too.
            if (scale == 2 && c.version >= 31)
                continue;
            SCOPED_TRACE("scale " + std::to_string(scale));
            expectReadBack(*symbol, c.text.toUtf8(), "M", scale);
        }
    }
}

TEST(QRCode, RefusesWhatNoVersionHolds)
{
    EXPECT_EQ(QRCode::encode("", "M").error(), BarcodeError::empty());
    EXPECT_EQ(QRCode::encode(repeated("byte", 2332), "M").error(), BarcodeError::tooLong());
    EXPECT_EQ(QRCode::encode(repeated("0123456789", 5597), "M").error(), BarcodeError::tooLong());
    EXPECT_EQ(QRCode::encode(repeated("ABC $%*+-./:", 3392), "M").error(), BarcodeError::tooLong());
    EXPECT_EQ(QRCode::encode(QString(100000, '9'), "M").error(), BarcodeError::tooLong());
    // 1166 two-byte letters are 2332 bytes.
    EXPECT_TRUE(QRCode::encode(QString(1165, QChar(0xE9)) + "a", "M").has_value());
    EXPECT_EQ(QRCode::encode(QString(1166, QChar(0xE9)), "M").error(), BarcodeError::tooLong());
}

// For each level, the longest byte text of every version 1 … 40 reads back;
// the versions follow each other without a gap, and the largest holds the
// byte capacity of version 40 at that level.
TEST(QRCode, EveryVersionAtEveryLevel)
{
    struct Level {
        QString letter;
        int maxBytes;
    };
    for (const Level& level : {Level{"L", 2953}, Level{"M", 2331}, Level{"Q", 1663}, Level{"H", 1273}}) {
        SCOPED_TRACE(level.letter.toStdString());
        auto sideFor = [&](int length) {
            auto symbol = QRCode::encode(repeated("qr-bytes", length), level.letter);
            return symbol ? symbol->size : 0;
        };
        int first = 1;  // the shortest text of the version
        for (int version = 1; version <= 40; ++version) {
            ASSERT_EQ(sideFor(first), sideOf(version)) << "version " << version << " starts at " << first << " bytes";
            // The longest text of this version: bisect above the shortest.
            int low = first, high = level.maxBytes + 1;
            while (high - low > 1) {
                const int middle = (low + high) / 2;
                const int side = sideFor(middle);
                (side != 0 && side <= sideOf(version) ? low : high) = middle;
            }
            SCOPED_TRACE("version " + std::to_string(version) + ", " + std::to_string(low) + " bytes");
            auto symbol = QRCode::encode(repeated("qr-bytes", low), level.letter);
            ASSERT_TRUE(symbol.has_value());
            expectReadBack(*symbol, repeated("qr-bytes", low).toUtf8(), level.letter, 1);
            first = low + 1;
        }
        EXPECT_EQ(first - 1, level.maxBytes);
        EXPECT_EQ(QRCode::encode(repeated("qr-bytes", level.maxBytes + 1), level.letter).error(), BarcodeError::tooLong());
    }
}

// zxing's writer is a second, independent encoder. With the same mode and the
// same mask choice the symbols agree module for module.
TEST(QRCode, SameModulesAsZxingsWriter)
{
    QStringList texts = {"a", "HELLO", "0123456789", "https://example.com/item?id=42", QStringLiteral("Grüße, 東京, 😀")};
    for (int length : {14, 15, 100, 180, 181, 500, 1000, 1059, 1060, 2000, 2331})
        texts << repeated("qr-bytes", length);
    texts << repeated("0123456789", 5596) << repeated("ABC $%*+-./:", 3391);
    // Random texts of each kind try the mask choice on many more symbols.
    QRandomGenerator random(18004);
    const QString pool = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789 ABC-./:é€東😀");
    for (int i = 0; i < 60; ++i) {
        const int length = 1 + random.bounded(i < 50 ? 120 : 1200);
        QString text;
        const int kind = i % 3;  // digits; digits, capitals and symbols; anything
        while (text.size() < length) {
            int at = kind == 0 ? 26 + random.bounded(10) : kind == 1 ? 26 + random.bounded(18) : random.bounded(int(pool.size()));
            if (pool[at].isLowSurrogate())
                --at;
            text += pool.mid(at, pool[at].isHighSurrogate() ? 2 : 1);
        }
        texts << text;
    }
    for (const QString level : {"L", "M", "Q", "H"})
        for (const QString& text : texts) {
            SCOPED_TRACE(level.toStdString() + " " + text.left(40).toStdString() + " (" + std::to_string(text.size()) + ")");
            auto ours = QRCode::encode(text, level);
            auto theirs = writerSymbol(text.toUtf8(), level);
            ASSERT_EQ(ours.has_value(), theirs.has_value());
            if (!ours)
                continue;
            ASSERT_EQ(ours->size, theirs->size);
            EXPECT_EQ(rows(*ours), rows(*theirs));
        }
}
