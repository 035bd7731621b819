// Odd and random values never crash an encoder, check agrees with make, and
// whatever is accepted reads back as the same bytes.
#include "Barcode/Barcode.h"
#include "Draw.h"
#include "TestSupport/BarcodeDecode.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace VodudAde;

namespace {

// The random test picks an index below 8 from this array, so its length and that bound must change
// together.
const Symbology allSymbologies[] = {Symbology::code128, Symbology::code39, Symbology::gs1128, Symbology::upcA,
                                    Symbology::ean13,   Symbology::itf14,  Symbology::qr,     Symbology::dataMatrix};

// Holds one value to the rules that apply whatever the outcome: an accepted value gives a
// well-formed symbol, and a refused one gives the same error from make and check. A failed ASSERT
// leaves only this function, so the calling loop goes on to its next value.
void expectConsistent(Symbology symbology, const QString& value, bool adds, bool check39)
{
    const auto made = Barcode::make(symbology, value, adds, check39, true);
    if (made) {
        if (auto linear = made->linear()) {
            EXPECT_GT(linear->width(), 0);
            // A tall range must be non-empty and lie inside the symbol, with its upper end
            // exclusive; otherwise drawing it would reach past the last module.
            for (const auto& range : linear->longBars)
                EXPECT_TRUE(range.lower >= 0 && range.lower < range.upper && range.upper <= linear->width());
        } else {
            const MatrixBarcode& matrix = *made->matrix();
            EXPECT_EQ(matrix.cells.size(), qsizetype(matrix.size) * matrix.size);
        }
    }
    // For QR the two may differ: check limits the UTF-8 bytes, while make can fit a longer run of
    // digits. Only the shape of the symbol is tested.
    if (symbology == Symbology::qr)
        return;
    const auto checked = Barcode::check(symbology, value, adds, check39);
    ASSERT_EQ(made.has_value(), checked.has_value());
    if (!made) {
        EXPECT_EQ(made.error(), checked.error());
        // A refusal must always have words to show the user.
        EXPECT_FALSE(made.error().errorDescription().isEmpty());
    }
}

} // namespace

// Aims at the edges of the parsers: brackets that never close or hold nothing, identifiers without
// a value, separators with nothing between them, half of a surrogate pair, and digits that are not
// ASCII. The very long strings test that length alone does no harm.
TEST(HostileInput, OddValues)
{
    const QString values[] = {
        QString(QChar(0)),
        QStringLiteral("(").repeated(3),
        QStringLiteral(")("),
        QStringLiteral("()"),
        QStringLiteral("(01)"),
        QStringLiteral("(01)(10)"),
        QStringLiteral("]C1]C1"),
        QStringLiteral("]C1(01)09501101530003"),
        QString(QChar(0x1D)).repeated(5),
        QStringLiteral("01") + QChar(0x1D),
        QStringLiteral("10") + QChar(0x1D) + QStringLiteral("21"),
        QStringLiteral("3102"),
        QStringLiteral("31"),
        QStringLiteral("(17)1"),
        QStringLiteral("17AB12CD"),
        QString(QChar(0xD800)),                     // lone surrogate
        QString(QChar(0xDC00)) + QStringLiteral("A"),
        QStringLiteral("１２３４５６７８９０１２"),  // full-width digits
        QStringLiteral("\r\n"),
        QString(100000, QLatin1Char('9')),
        QString(100000, QLatin1Char('(')),
        QStringLiteral("(01)").repeated(20000),
        QStringLiteral("😀").repeated(5000),
    };
    for (Symbology symbology : allSymbologies)
        for (const QString& value : values)
            for (bool adds : {false, true}) {
                SCOPED_TRACE(value.left(16).toStdString());
                // One flag drives both options, so they are tried together on and together off,
                // not in all four combinations.
                expectConsistent(symbology, value, adds, adds);
            }
}

TEST(HostileInput, RandomValuesReadBack)
{
    // The pieces include identifiers, brackets, the ]C1 prefix and the separator, so random joins
    // often look like GS1 text and get past the first test of the parser. The accented letter fits
    // Latin-1; the euro sign and the emoji don't.
    const QList<QString> pieces = {"0", "1", "2", "7", "9", "12", "0123", "A", "Z", "a", " ", "-", "(", ")", "(01)",
                                   "(10)", "(17)", "]C1", QString(QChar(0x1D)), ".", "$", "%", "*", ",", "\t",
                                   QStringLiteral("é"), QStringLiteral("€"), QStringLiteral("😀"), "~", "3102"};
    // A fixed seed gives the same values on each run, so a failure can be repeated.
    QRandomGenerator random(20260101);
    int decoded = 0;
    for (int round = 0; round < 3000; ++round) {
        QString value;
        // Gives 0 to 39 pieces, so the empty value comes up too.
        const int count = int(random.bounded(40));
        for (int i = 0; i < count; ++i)
            value += pieces[random.bounded(int(pieces.size()))];
        const Symbology symbology = allSymbologies[random.bounded(8)];
        const bool adds = random.bounded(2);
        SCOPED_TRACE(value.toStdString());
        expectConsistent(symbology, value, adds, !adds);

        // Read back a share of the symbols whose bytes are the value's own.
        if (round % 7 || (symbology != Symbology::code128 && symbology != Symbology::qr
                          && symbology != Symbology::dataMatrix))
            continue;
        const auto made = Barcode::make(symbology, value, adds, false, true);
        if (!made)
            continue;
        const QImage image = made->linear() ? TestDraw::linear(*made->linear(), 2) : TestDraw::matrix(*made->matrix(), 3);
        const auto found = TestSupport::decodeAll(image);
        // Must hold before found[0] is read; it also refuses an image that reads as two symbols.
        ASSERT_EQ(found.size(), 1);
        // Data Matrix writes Latin-1 when every character fits and otherwise the whole text as
        // UTF-8. So é alone reads back as the single byte E9, but beside a euro sign it becomes C3
        // A9.
        bool latin1 = true;
        for (QChar c : value)
            latin1 = latin1 && c.unicode() <= 0xFF;
        const QByteArray expected =
            symbology == Symbology::dataMatrix && latin1 ? value.toLatin1() : value.toUtf8();
        EXPECT_EQ(found[0].bytes, expected);
        ++decoded;
    }
    // Keeps the test from passing on nothing. Every seventh round gives 429 candidates, and those
    // of other symbologies or with refused values are skipped.
    EXPECT_GT(decoded, 100);
}

// A value far longer than a symbology holds is refused by its length before
// its characters are looked at, whatever they are (a megabyte with a
// character the symbology lacks at the end).
TEST(HostileInput, OverLongValuesAreRefusedByLength)
{
    // The last letter is outside Code 39, so an encoder that looked at characters first would
    // answer invalidCharacters instead of wrongLength.
    const QString megabyte = QString(1 << 20, QLatin1Char('A')) + QStringLiteral("é");
    struct Case {
        Symbology symbology;
        BarcodeError expected;
    } cases[] = {
        {Symbology::code128, BarcodeError::wrongLength(QStringLiteral("Code 128 here holds up to 80 characters."))},
        {Symbology::code39, BarcodeError::wrongLength(QStringLiteral("Code 39 here holds up to 43 characters."))},
        {Symbology::qr, BarcodeError::tooLong()},
        {Symbology::dataMatrix, BarcodeError::tooLong()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.symbology));
        const auto made = Barcode::make(c.symbology, megabyte, false, false, true);
        ASSERT_FALSE(made.has_value());
        EXPECT_EQ(made.error(), c.expected);
        // check must give the same reason, QR included, since this text is over the limit by
        // either measure.
        const auto checked = Barcode::check(c.symbology, megabyte, false, false);
        ASSERT_FALSE(checked.has_value());
        EXPECT_EQ(checked.error(), c.expected);
    }
}
