// Every symbol is drawn with its quiet zones and read back by zxing-cpp.
#include "Barcode/Barcode.h"
#include "Barcode/DataMatrix.h"
#include "Barcode/QRCode.h"
#include "Draw.h"
#include "TestSupport/BarcodeDecode.h"

#include <gtest/gtest.h>

using namespace VodudAde;

namespace {

// ASCII group separator, which scanners report where an FNC1 ends a GS1 element of variable
// length. The expected texts below carry it only where another element follows such an element.
const QString gs = QString(QChar(0x1D));

// One row of a round trip. The expected text differs from the value where encoding adds a check
// digit, drops brackets or hyphens, or puts in separators.
struct Case {
    Symbology symbology;
    QString value;
    QString expectedText;  // what a scanner reports
    QString expectedFormat;
    // When set, the value leaves out its check digit and the expected text has it: 950110153000
    // must come back as 9501101530003.
    bool addsCheckDigit = false;
    // Adds the modulo 43 check character. The values of HELLO WORLD sum to 252, and 252 mod 43 is
    // 37, which stands for a full stop, so the scanner reads "HELLO WORLD.".
    bool code39Check = false;
};

// Failure text such as "Code128:A12345". An empty list gives "nothing", so a failed count does not
// print a blank.
QString describe(const QList<TestSupport::DecodedSymbol>& found)
{
    QStringList out;
    for (const auto& s : found)
        out << s.format + ":" + s.text;
    return out.isEmpty() ? QStringLiteral("nothing") : out.join(", ");
}

// Encodes the value once, then draws and decodes it at each scale. A failed ASSERT leaves only
// this helper: the remaining scales of this case are skipped, but the caller's loop goes on to its
// next case.
void expectRoundTrip(const Case& c, const QList<int>& scales)
{
    auto barcode = Barcode::make(c.symbology, c.value, c.addsCheckDigit, c.code39Check, true);
    ASSERT_TRUE(barcode.has_value()) << barcode.error().errorDescription().toStdString();
    for (int scale : scales) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        // The symbol is either linear or matrix. The matrix branch dereferences without a test, so
        // a symbol that is not linear must hold a matrix.
        const QImage image = barcode->linear() ? TestDraw::linear(*barcode->linear(), scale)
                                               : TestDraw::matrix(*barcode->matrix(), scale);
        const auto found = TestSupport::decodeAll(image);
        // Must hold before found[0] is read. A second, spurious reading fails here as well as a
        // missing one.
        ASSERT_EQ(found.size(), 1) << describe(found).toStdString();
        EXPECT_EQ(found[0].text, c.expectedText);
        EXPECT_EQ(found[0].format, c.expectedFormat);
    }
}

// The 95 characters from space to tilde. LinearSymbols splits them at 80, which gives Code 128 one
// text of 80 characters and one of 15.
QString printableAscii()
{
    QString text;
    for (int c = 32; c <= 126; ++c)
        text.append(QChar(c));
    return text;
}

} // namespace

TEST(RoundTrip, LinearSymbols)
{
    // The three pair strings together hold 00 to 99, the values that Code 128 packs two digits at
    // a time in its set C. Pairs below 10 need the padding, so 7 becomes "07"; from 40 on a plain
    // number already has two digits.
    QString allPairs;
    for (int pair = 0; pair < 40; ++pair)
        allPairs += QStringLiteral("%1").arg(pair, 2, 10, QLatin1Char('0'));
    QString morePairs;
    for (int pair = 40; pair < 80; ++pair)
        morePairs += QString::number(pair);
    QString lastPairs;
    for (int pair = 80; pair < 100; ++pair)
        lastPairs += QString::number(pair);

    // For GS1 the brackets vanish from the expected text. Identifiers 01, 17 and 3102 have a fixed
    // length and need no separator, while 10, 21 and 400 are followed by one unless they come
    // last.
    const Case cases[] = {
        {Symbology::code128, "A", "A", "Code128"},
        {Symbology::code128, "12", "12", "Code128"},
        {Symbology::code128, "12345", "12345", "Code128"},
        {Symbology::code128, "A12345", "A12345", "Code128"},
        {Symbology::code128, "X1234Y", "X1234Y", "Code128"},
        {Symbology::code128, "A123456B", "A123456B", "Code128"},
        {Symbology::code128, "AB", "AB", "Code128"},
        {Symbology::code128, " lead and trail ", " lead and trail ", "Code128"},
        {Symbology::code128, printableAscii().left(80), printableAscii().left(80), "Code128"},
        {Symbology::code128, printableAscii().mid(80), printableAscii().mid(80), "Code128"},
        {Symbology::code128, allPairs, allPairs, "Code128"},
        {Symbology::code128, morePairs, morePairs, "Code128"},
        {Symbology::code128, lastPairs, lastPairs, "Code128"},
        {Symbology::gs1128, "(01)09501101530003(10)AB12", "0109501101530003" "10AB12", "Code128"},
        {Symbology::gs1128, "(10)AB12(01)09501101530003", "10AB12" + gs + "0109501101530003", "Code128"},
        {Symbology::gs1128, "(21)12345(10)12345(17)251200", "2112345" + gs + "1012345" + gs + "17251200", "Code128"},
        {Symbology::gs1128, "(3102)000150(400)PO-1234/5(01)0950110153000", "3102000150" "400PO-1234/5" + gs + "0109501101530003",
         "Code128", true},
        {Symbology::code39, "CODE39", "CODE39", "Code39"},
        {Symbology::code39, "HELLO WORLD", "HELLO WORLD.", "Code39", false, true},
        {Symbology::code39, "- . $/+%", "- . $/+%", "Code39"},
        {Symbology::code39, QString("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%").left(43),
         QString("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%").left(43), "Code39"},
        {Symbology::ean13, "4006381333931", "4006381333931", "EAN-13"},
        {Symbology::ean13, "950110153000", "9501101530003", "EAN-13", true},
        {Symbology::ean13, "5901234123457", "5901234123457", "EAN-13"},
        {Symbology::ean13, "1234567890128", "1234567890128", "EAN-13"},
        {Symbology::ean13, "8712345678906", "8712345678906", "EAN-13"},
        {Symbology::upcA, "036000291452", "036000291452", "UPC-A"},
        {Symbology::upcA, "72527273070", "725272730706", "UPC-A", true},
        {Symbology::itf14, "15012345678907", "15012345678907", "ITF"},
        {Symbology::itf14, "1-50-12345-67890", "15012345678907", "ITF", true},
        {Symbology::itf14, "00012345600012", "00012345600012", "ITF"},
    };
    for (const Case& c : cases) {
        // Names the failing value, since the assertions themselves sit in the shared helper.
        SCOPED_TRACE(c.value.toStdString());
        expectRoundTrip(c, {1, 2, 3});
    }
}

TEST(RoundTrip, Gs1ReportsItsIdentifierAndSeparators)
{
    // Two elements of variable length stand before the fixed one, so two separators must appear in
    // the bytes.
    auto barcode = Barcode::make(Symbology::gs1128, "(10)AB12(21)X(01)09501101530003", false, false, true);
    ASSERT_TRUE(barcode.has_value());
    const auto found = TestSupport::decodeAll(TestDraw::linear(*barcode->linear(), 2));
    ASSERT_EQ(found.size(), 1);
    // The standard identifier for Code 128 with FNC1 in first position, the mark of GS1-128.
    EXPECT_EQ(found[0].symbologyIdentifier, "]C1");
    // The literals are split after each \x1d because a hex escape takes in every hex digit that
    // follows, so the 21 or 01 of the next element would become part of it.
    EXPECT_EQ(found[0].bytes, QByteArray("10AB12\x1d" "21X\x1d" "0109501101530003"));
    // Plain Code 128 is not GS1.
    const auto plain = TestSupport::decodeAll(
        TestDraw::linear(*Barcode::make(Symbology::code128, "10AB12", false, false, true)->linear(), 2));
    ASSERT_EQ(plain.size(), 1);
    EXPECT_EQ(plain[0].symbologyIdentifier, "]C0");
}

TEST(RoundTrip, MatrixSymbols)
{
    QString longText;
    // Whole lines are added until the text reaches 1500 characters. Its accented letters, dash and
    // tick take two or three bytes each in UTF-8, so the encoded data is longer than the character
    // count.
    for (int i = 0; longText.size() < 1500; ++i)
        longText += QStringLiteral("line %1: the quick brown fox — ünïcødé ✓ ").arg(i);
    const QString url = QStringLiteral("https://example.com/product?id=12345&lang=en");
    const Case cases[] = {
        {Symbology::qr, "HELLO", "HELLO", "QRCode"},
        {Symbology::qr, "0123456789", "0123456789", "QRCode"},
        {Symbology::qr, url, url, "QRCode"},
        {Symbology::qr, QStringLiteral("Grüße, 東京, 😀"), QStringLiteral("Grüße, 東京, 😀"), "QRCode"},
        {Symbology::qr, longText, longText, "QRCode"},
        {Symbology::dataMatrix, "A", "A", "DataMatrix"},
        {Symbology::dataMatrix, "123456", "123456", "DataMatrix"},
        {Symbology::dataMatrix, "1234a", "1234a", "DataMatrix"},
        {Symbology::dataMatrix, QStringLiteral("Straße é"), QStringLiteral("Straße é"), "DataMatrix"},
        {Symbology::dataMatrix, url, url, "DataMatrix"},
        {Symbology::dataMatrix, QString(100, 'x'), QString(100, 'x'), "DataMatrix"},
        {Symbology::dataMatrix, QString(300, 'y'), QString(300, 'y'), "DataMatrix"},
        {Symbology::dataMatrix, QString(700, '5'), QString(700, '5'), "DataMatrix"},
        {Symbology::dataMatrix, QString(1000, 'z'), QString(1000, 'z'), "DataMatrix"},
    };
    for (const Case& c : cases) {
        // Cut to 30 characters so that the long texts do not flood the failure output.
        SCOPED_TRACE(c.value.left(30).toStdString());
        expectRoundTrip(c, {2, 4});
    }
}

TEST(RoundTrip, EveryDataMatrixSize)
{
    // One text per size, at the size's full capacity.
    for (const auto& size : DataMatrix::sizes()) {
        SCOPED_TRACE(size.side);
        QString text;
        // Letters take one codeword each, so size.data of them fill the symbol exactly. Digits
        // would not do, as ASCII encoding packs two of them into one codeword.
        for (int i = 0; i < size.data; ++i)
            text.append(QChar('A' + i % 26));
        auto symbol = DataMatrix::encode(text);
        ASSERT_TRUE(symbol.has_value());
        // The encoder must choose this very size: a larger one would mean it wasted room at full
        // capacity.
        EXPECT_EQ(symbol->size, size.side);
        const auto found = TestSupport::decodeAll(TestDraw::matrix(*symbol, 3));
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].text, text);
    }
}

TEST(RoundTrip, QrCarriesTheUtf8BytesAtLevelMWithoutEci)
{
    // é is one byte in ISO-8859-1; a converting writer would fit 1200 of them.
    // Read back, the bytes must be the UTF-8 ones, the level M, and no ECI.
    const QString text = QStringLiteral("é ü € 😀 plain");
    auto symbol = QRCode::encode(text, "M");
    ASSERT_TRUE(symbol.has_value());
    // The same symbol in grey, opaque colour and colour with alpha must decode alike.
    for (auto format : {QImage::Format_Grayscale8, QImage::Format_RGB32, QImage::Format_ARGB32}) {
        const auto found = TestSupport::decodeAll(TestDraw::matrix(*symbol, 3, format));
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].bytes, text.toUtf8());
        EXPECT_EQ(found[0].ecLevel, "M");
        EXPECT_FALSE(found[0].hasECI);
        // The standard identifier for a QR Code model 2 symbol without ECI.
        EXPECT_EQ(found[0].symbologyIdentifier, "]Q1");
    }
    // U+00E9 takes two bytes in UTF-8 and one in ISO-8859-1, so ten of them give 20 bytes here and
    // would give 10 after a conversion.
    auto latin = QRCode::encode(QString(10, QChar(0xE9)), "M");
    const auto found = TestSupport::decodeAll(TestDraw::matrix(*latin, 3));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].bytes, QString(10, QChar(0xE9)).toUtf8());
    EXPECT_EQ(found[0].bytes.size(), 20);
}

TEST(RoundTrip, DecoderReadsTurnedAndColouredPictures)
{
    auto code128 = Barcode::make(Symbology::code128, "Turn 90", false, false, true);
    ASSERT_TRUE(code128.has_value());
    const QImage upright = TestDraw::linear(*code128->linear(), 2, 60, QImage::Format_RGB888);
    // At 90 and 270 degrees the bars lie flat, and at 180 the symbol runs backwards.
    for (int angle : {90, 180, 270}) {
        SCOPED_TRACE(angle);
        const QImage turned = upright.transformed(QTransform().rotate(angle));
        const auto found = TestSupport::decodeAll(turned);
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].text, "Turn 90");
    }
    // Transparent where light: the background counts as white.
    QImage clear(upright.size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is filled before drawing. Qt::transparent is
    // black with zero alpha: a decoder that ignored alpha would see a wholly black picture.
    clear.fill(Qt::transparent);
    for (int y = 0; y < upright.height(); ++y)
        for (int x = 0; x < upright.width(); ++x)
            if (upright.pixelColor(x, y) == Qt::black)
                clear.setPixelColor(x, y, Qt::black);
    const auto found = TestSupport::decodeAll(clear);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].text, "Turn 90");
    // A null image gives an empty list.
    EXPECT_TRUE(TestSupport::decodeAll(QImage()).isEmpty());
}
