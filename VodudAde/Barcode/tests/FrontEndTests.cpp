/*
 * Drives the Barcode front end, in which make turns a symbology and a value into a drawable symbol
 * and check gives a verdict on the same value without returning one. Both report a refusal as a
 * BarcodeError, and the tests hold them to the same answer, QR apart. A second form of make takes
 * its symbology and options from a LabelField, so a label line and a direct call reach the same
 * encoders. A successful result holds either a linear or a matrix symbol, so the tests ask for one
 * kind and test the pointer before reading it. The last test repeats the calls on several threads
 * and expects equal symbols.
 */
#include "Barcode/Barcode.h"
#include "Model/LabelField.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace VodudAde;

namespace {

const Symbology allSymbologies[] = {Symbology::code128, Symbology::code39, Symbology::gs1128, Symbology::upcA,
                                    Symbology::ean13,   Symbology::itf14,  Symbology::qr,     Symbology::dataMatrix};

} // namespace

TEST(Barcode, TypesDeriveWidthsAndBits)
{
    LinearBarcode symbol;
    symbol.modules = {true, false, true};
    EXPECT_EQ(symbol.bits(), "101");
    EXPECT_EQ(symbol.width(), 3);

    // Cells run row by row, so index 1 is column 1 of row 0. Its mirror (0, 1) is index 21 and
    // stays light, which would expose swapped column and row arguments.
    QList<bool> cells(21 * 21, false);
    cells[1] = true;
    const MatrixBarcode matrix(21, cells, 4);
    EXPECT_TRUE(matrix(1, 0));
    EXPECT_FALSE(matrix(0, 1));
    // The quiet zone counts on both sides: 4 + 21 + 4 = 29.
    EXPECT_EQ(Barcode::matrix(matrix).totalWidth(), 29);

    EXPECT_EQ(BarcodeError::empty().errorDescription(), "No barcode value.");
    EXPECT_EQ(BarcodeError::tooLong().errorDescription(), "Too much text for this code.");
    EXPECT_EQ(BarcodeError::badCheckDigit(7).errorDescription(), "The last digit is the check digit; it should be 7.");
    EXPECT_EQ(BarcodeError::wrongLength("Too short.").errorDescription(), "Too short.");
    // Equality covers the kind of error as well as its text, so two kinds with the same message
    // differ.
    EXPECT_NE(BarcodeError::wrongLength("a"), BarcodeError::invalidCharacters("a"));
}

TEST(Barcode, MakeDispatchesPerSymbology)
{
    struct Case {
        Symbology symbology;
        QString value;
        int width;
        int quietLeft, quietRight;
        // The upper bound is exclusive: {45, 50} covers modules 45 to 49, and 95 is the end of a
        // 95-module symbol.
        QList<LinearBarcode::Range> longBars;
    };
    // Widths follow from the encoding. Code 128 "A" is start, letter and check at 11 modules each
    // plus a 13-module stop: 33 + 13 = 46. ITF-14 is a 4-module start, seven digit pairs of 18 and
    // a 5-module end: 4 + 126 + 5 = 135. UPC-A has longer outer ranges than EAN-13 because its
    // first and last digits, 7 modules each, are tall along with the 3-module guards.
    const Case cases[] = {
        {Symbology::code128, "A", 46, 10, 10, {}},
        {Symbology::code39, "A", 47, 10, 10, {}},
        {Symbology::gs1128, "(01)09501101530003(10)AB12", 200, 10, 10, {}},
        {Symbology::upcA, "036000291452", 95, 9, 9, {{0, 10}, {45, 50}, {85, 95}}},
        {Symbology::ean13, "4006381333931", 95, 11, 7, {{0, 3}, {45, 50}, {92, 95}}},
        {Symbology::itf14, "15012345678907", 135, 10, 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        auto barcode = Barcode::make(c.symbology, c.value, false, false, true);
        ASSERT_TRUE(barcode.has_value());
        const LinearBarcode* symbol = barcode->linear();
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->width(), c.width);
        EXPECT_EQ(symbol->quietLeft, c.quietLeft);
        EXPECT_EQ(symbol->quietRight, c.quietRight);
        EXPECT_EQ(symbol->longBars, c.longBars);
        // Bearers are requested for every case, yet only ITF-14 takes them; the other linear
        // symbologies ignore the option.
        EXPECT_EQ(symbol->bearers, c.symbology == Symbology::itf14);
        EXPECT_EQ(barcode->totalWidth(), c.quietLeft + c.width + c.quietRight);
    }
    auto code128 = Barcode::make(Symbology::code128, "A", false, false, false);
    EXPECT_EQ(code128->totalWidth(), 66);
    EXPECT_EQ(code128->linear()->caption, LinearBarcode::Caption::centered("A"));
    EXPECT_FALSE(Barcode::make(Symbology::itf14, "15012345678907", false, false, false)->linear()->bearers);

    auto qr = Barcode::make(Symbology::qr, "HELLO", false, false, true);
    // The && stops before matrix() when make failed, so a refusal fails the assertion instead of
    // reading an absent value.
    ASSERT_TRUE(qr.has_value() && qr->matrix());
    EXPECT_EQ(qr->matrix()->size, 21);
    EXPECT_EQ(qr->totalWidth(), 29);
    auto dm = Barcode::make(Symbology::dataMatrix, "123456", false, false, true);
    ASSERT_TRUE(dm.has_value() && dm->matrix());
    // "123456" fits a 10-module square, and its quiet zone is 2 a side: 2 + 10 + 2 = 14.
    EXPECT_EQ(dm->totalWidth(), 14);

    // The value goes to the encoder unchanged: Code 128 keeps surrounding spaces.
    EXPECT_EQ(Barcode::make(Symbology::code128, " A ", false, false, true)->linear()->caption,
              LinearBarcode::Caption::centered(" A "));
}

// A missing check digit is filled in for typed and serial values even when addsCheckDigit is off.
// That switch decides only for a value from a column, where a short number may be a mistake in the
// data.
TEST(Barcode, MakeForLineUsesItsMissingCheckDigitRule)
{
    LabelField typed = LabelField::create(FieldKind::barcode);
    typed.symbology = Symbology::ean13;
    typed.addsCheckDigit = false;
    auto drawn = Barcode::make(typed, "950110153000");
    ASSERT_TRUE(drawn.has_value());
    // The twelve digits weigh 14 + 3 × 11 = 47, so the added check digit is 3. It appears at the
    // end of the caption's last group.
    EXPECT_EQ(drawn->linear()->caption, LinearBarcode::Caption::ean13("9", "501101", "530003"));

    LabelField serial = typed;
    serial.source = FieldSource::serial();
    EXPECT_TRUE(Barcode::make(serial, "950110153000").has_value());

    LabelField column = typed;
    column.source = FieldSource::column("Code");
    EXPECT_EQ(Barcode::make(column, "950110153000").error(),
              BarcodeError::wrongLength("EAN-13 needs 13 digits; this has 12. If the sheet leaves off check digits, "
                                        "turn on “Add missing check digits”."));
    column.addsCheckDigit = true;
    EXPECT_TRUE(Barcode::make(column, "950110153000").has_value());

    LabelField code39 = typed;
    code39.symbology = Symbology::code39;
    code39.code39Check = true;
    // The Code 39 check character is the sum of the character values modulo 43: 12 + 24 + 13 + 14
    // + 3 + 9 = 75, which leaves 32, the value of W.
    EXPECT_EQ(Barcode::make(code39, "CODE39")->linear()->caption, LinearBarcode::Caption::centered("CODE39W"));

    LabelField itf = typed;
    itf.symbology = Symbology::itf14;
    itf.bearerBars = false;
    EXPECT_FALSE(Barcode::make(itf, "1501234567890")->linear()->bearers);
}

// The lengths in the table sit on both sides of a limit: 43 and 44 for Code 39, 80 and 81 for Code
// 128, and 2608 and 2609 digits for Data Matrix, which packs two digits to a codeword. Numbers
// come complete, one digit short and with a wrong check digit, so both settings of adds matter.
TEST(Barcode, CheckRefusesExactlyAsMake)
{
    // Values that pass and fail in every way, tried on every symbology and option.
    const QString values[] = {
        "", " ", "A", "a", "123", "12345", "CODE39", "HELLO WORLD", "A*B", QStringLiteral("é"), QStringLiteral("€"),
        "036000291452", "03600029145", "036000291453", "4006381333931", "400638133393", "4006381333932",
        "4006-3813 3393-1", "15012345678907", "1501234567890", "15012345678908", "(01)09501101530003(10)AB12",
        "(01)0950110153000", "(01)09501101530004", "(17)251301", "(3702)12", "5512345", "]C1", "(99)",
        QString(43, 'Z'), QString(44, 'Z'), QString(80, 'x'), QString(81, 'x'), QString(1305, 'x'),
        QString(2608, '1'), QString(2609, '1'), "a\tb", QStringLiteral("😀"),
    };
    for (Symbology symbology : allSymbologies) {
        // QR is left out because its check counts UTF-8 bytes, while the encoder packs digits more
        // tightly. The 2608 digits above exceed the 2331-byte limit but still fit a symbol.
        if (symbology == Symbology::qr)
            continue;
        for (const QString& value : values)
            for (bool adds : {false, true})
                for (bool check39 : {false, true}) {
                    SCOPED_TRACE(value.left(20).toStdString() + " on " + std::to_string(int(symbology)));
                    const auto made = Barcode::make(symbology, value, adds, check39, true);
                    const auto checked = Barcode::check(symbology, value, adds, check39);
                    // Must stop the test on a disagreement, since the next step reads error() from
                    // both results.
                    ASSERT_EQ(made.has_value(), checked.has_value());
                    if (!made) {
                        EXPECT_EQ(made.error(), checked.error());
                    }
                    // Bearers never change validity.
                    EXPECT_EQ(Barcode::make(symbology, value, adds, check39, false).has_value(), made.has_value());
                }
    }
    // QR belongs here again: an empty value is refused before any difference in measuring can
    // matter.
    for (Symbology symbology : allSymbologies) {
        EXPECT_EQ(Barcode::make(symbology, "", true, true, true).error(), BarcodeError::empty());
        EXPECT_EQ(Barcode::check(symbology, "", true, true).error(), BarcodeError::empty());
    }
}

TEST(Barcode, CheckOfQrMeasuresUtf8Bytes)
{
    EXPECT_TRUE(Barcode::check(Symbology::qr, QString(2331, 'a'), false, false).has_value());
    EXPECT_EQ(Barcode::check(Symbology::qr, QString(2332, 'a'), false, false).error(), BarcodeError::tooLong());
    // 1000 characters of 3 bytes each: 3000 bytes.
    EXPECT_EQ(Barcode::check(Symbology::qr, QString(1000, QChar(0x20AC)), false, false).error(),
              BarcodeError::tooLong());
    // 777 × 3 = 2331 bytes is exactly the limit; one more character makes 2334.
    EXPECT_TRUE(Barcode::check(Symbology::qr, QString(777, QChar(0x20AC)), false, false).has_value());
    EXPECT_EQ(Barcode::check(Symbology::qr, QString(778, QChar(0x20AC)), false, false).error(),
              BarcodeError::tooLong());
    // Where check accepts a text of bytes, make does too.
    EXPECT_TRUE(Barcode::make(Symbology::qr, QString(777, QChar(0x20AC)), false, false, true).has_value());
}

TEST(Barcode, SameSymbolsOnManyThreads)
{
    // The UPC-A, EAN-13 and ITF-14 values lack their last digit, so the threads also run the check
    // digit code.
    const std::pair<Symbology, QString> values[] = {
        {Symbology::code128, "A1234"},          {Symbology::code39, "CODE39"},
        {Symbology::gs1128, "(01)09501101530003(10)AB12"}, {Symbology::upcA, "03600029145"},
        {Symbology::ean13, "400638133393"},     {Symbology::itf14, "1501234567890"},
        {Symbology::qr, "https://example.com"}, {Symbology::dataMatrix, "Data Matrix 123456"},
    };
    // Built on this thread before the others start, as the reference they compare with.
    QList<Barcode> expected;
    for (const auto& [symbology, value] : values)
        expected.append(*Barcode::make(symbology, value, true, true, true));
    // Threads only count their failures here; the one expectation runs on the main thread. The
    // counter is atomic because all six may raise it at once.
    std::atomic<int> mismatches = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 20; ++round)
                for (int i = 0; i < 8; ++i) {
                    auto made = Barcode::make(values[i].first, values[i].second, true, true, true);
                    if (!made || !(*made == expected[i]))
                        ++mismatches;
                }
        });
    // The threads use this function's locals by reference, so they must finish before the count is
    // read and the locals go away.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, 0);
}
