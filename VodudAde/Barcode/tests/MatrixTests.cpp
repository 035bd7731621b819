/*
 * Tests the two matrix encoders against known values and the fixed parts of their symbols. For
 * Data Matrix the steps are tested separately and then together: codewords turns text into
 * numbers, size picks the smallest square that holds them, pad fills it, and errorCorrection
 * supplies the rest. symbolCodewords joins these, and encode places the result as modules. QRCode
 * is seen only through encode, by its size, finder patterns and capacity limits.
 */
#include "Barcode/DataMatrix.h"
#include "Barcode/QRCode.h"

#include <gtest/gtest.h>

using namespace VodudAde;

TEST(DataMatrix, CodewordsInAsciiEncodation)
{
    struct Case { QString text; QList<int> codewords; };
    // A digit pair becomes 130 plus its number, so 12 gives 142; any other ASCII character is its
    // code plus 1, so A gives 66. An odd digit at the end goes alone: 5 is 53 + 1 = 54. Above 127
    // an upper shift, 235, comes first, then the code less 127: é is 233, giving 106. A null
    // character is ordinary data, written as 1.
    const Case cases[] = {
        {"123456", {142, 164, 186}},
        {"A", {66}},
        {"1234a", {142, 164, 98}},
        {"12345", {142, 164, 54}},
        {QStringLiteral("é"), {235, 106}},
        // The euro sign has no Latin-1 form, so the whole text goes as UTF-8:
        // é is C3 A9 and € is E2 82 AC, each byte behind an upper shift.
        {QStringLiteral("é€"), {235, 0xC3 - 127, 235, 0xA9 - 127, 235, 0xE2 - 127, 235, 0x82 - 127, 235, 0xAC - 127}},
        {QStringLiteral("a\u0000b"), {98, 1, 99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(*DataMatrix::codewords(c.text), c.codewords);
    }
    EXPECT_EQ(DataMatrix::codewords("").error(), BarcodeError::empty());
    EXPECT_EQ(DataMatrix::encode("").error(), BarcodeError::empty());
}

TEST(DataMatrix, IsoExampleAndPadding)
{
    auto iso = DataMatrix::symbolCodewords("123456");
    ASSERT_TRUE(iso.has_value());
    EXPECT_EQ(iso->size.side, 10);
    // Three data codewords fill the 10 × 10 symbol exactly, so the five error correction codewords
    // follow with no padding.
    EXPECT_EQ(iso->codewords, (QList<int>{142, 164, 186, 114, 25, 5, 88, 102}));

    auto a = DataMatrix::symbolCodewords("A");
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(iso->size.side, 10);
    // The first pad is a plain 129; later ones are scrambled by position. At position 3, 149 × 3
    // modulo 253, plus 1, is 195, and 129 + 195 − 254 = 70.
    EXPECT_EQ(a->codewords, (QList<int>{66, 129, 70, 138, 234, 82, 82, 95}));
    EXPECT_EQ(DataMatrix::errorCorrection({66, 129, 70}, 5), (QList<int>{138, 234, 82, 82, 95}));
    EXPECT_EQ(DataMatrix::pad({66}, 3), (QList<int>{66, 129, 70}));
    // Data that already fills the symbol comes back unchanged.
    EXPECT_EQ(DataMatrix::pad({66, 129, 70}, 3), (QList<int>{66, 129, 70}));
}

TEST(DataMatrix, SizesAndLimits)
{
    EXPECT_EQ(DataMatrix::sizes().size(), 23);
    for (const auto& s : DataMatrix::sizes()) {
        // Each region carries a border one module wide on every side, hence the 2: two regions of
        // 14 make 2 × 16 = 32.
        EXPECT_EQ(s.side, s.regions * (s.region + 2));
        // Data and error correction must divide evenly, since all blocks of a symbol have the same
        // length.
        EXPECT_EQ(s.data % s.blocks, 0);
        EXPECT_EQ(s.ecc % s.blocks, 0);
    }
    // Three codewords are the most a 10 × 10 symbol holds, so the fourth moves up to 12.
    EXPECT_EQ(DataMatrix::size(4)->side, 12);
    EXPECT_EQ(*DataMatrix::size(45), (DataMatrix::Size{32, 14, 2, 62, 36, 1}));
    EXPECT_EQ(DataMatrix::size(205)->side, 64);
    EXPECT_EQ(DataMatrix::size(1304)->side, 132);
    EXPECT_EQ(DataMatrix::size(1305), std::nullopt);

    // 2608 digits pair into 1304 codewords, the most any size holds; one more digit needs a
    // codeword of its own.
    auto largest = DataMatrix::encode(QString(2608, '7'));
    ASSERT_TRUE(largest.has_value());
    EXPECT_EQ(largest->size, 132);
    EXPECT_EQ(largest->cells.size(), 132 * 132);
    EXPECT_EQ(DataMatrix::encode(QString(2609, '7')).error(), BarcodeError::tooLong());
    EXPECT_EQ(DataMatrix::codewords(QString(1305, 'x')).error(), BarcodeError::tooLong());
    EXPECT_EQ(DataMatrix::codewords(QString(100000, QChar(0x20AC))).error(), BarcodeError::tooLong());
}

TEST(DataMatrix, InterleavesBlocks)
{
    // 204 data codewords: a 52 × 52 symbol with 2 blocks of 102 + 42.
    const QString text(204, 'x');
    auto symbol = DataMatrix::symbolCodewords(text);
    ASSERT_TRUE(symbol.has_value());
    EXPECT_EQ(symbol->size.side, 52);
    ASSERT_EQ(symbol->codewords.size(), 204 + 84);
    // Codewords are dealt to the blocks in turn, so even positions belong to the first block and
    // odd ones to the second. The text fills the symbol exactly, so there is no padding to allow
    // for.
    QList<int> even, odd;
    for (int k = 0; k < 204; ++k)
        (k % 2 ? odd : even).append(symbol->codewords[k]);
    const QList<int> eccEven = DataMatrix::errorCorrection(even, 42);
    const QList<int> eccOdd = DataMatrix::errorCorrection(odd, 42);
    // Error correction is interleaved the same way after the data: positions 204 and 205 hold the
    // first codeword of each block.
    for (int j = 0; j < 42; ++j) {
        EXPECT_EQ(symbol->codewords[204 + 2 * j], eccEven[j]);
        EXPECT_EQ(symbol->codewords[204 + 2 * j + 1], eccOdd[j]);
    }
}

TEST(DataMatrix, FinderAndTimingEdges)
{
    for (int length : {1, 6, 40, 100, 300, 1000}) {
        SCOPED_TRACE(length);
        auto symbol = DataMatrix::encode(QString(length, 'q'));
        ASSERT_TRUE(symbol.has_value());
        const int n = symbol->size;
        EXPECT_EQ(symbol->quiet, 2);
        EXPECT_EQ(symbol->cells.size(), n * n);
        EXPECT_TRUE((*symbol)(0, 0));
        // The top edge alternates from a dark left corner, and since the side is even it ends
        // light.
        EXPECT_FALSE((*symbol)(n - 1, 0));
        // The bottom row and left column are solid, whatever the number of regions inside.
        for (int column = 0; column < n; ++column)
            EXPECT_TRUE((*symbol)(column, n - 1));
        for (int row = 0; row < n; ++row)
            EXPECT_TRUE((*symbol)(0, row));
    }
    // The example symbol of 123456, row by row (zint draws the same).
    auto iso = DataMatrix::encode("123456");
    ASSERT_TRUE(iso.has_value());
    QStringList rows;
    for (int row = 0; row < 10; ++row) {
        QString line;
        for (int column = 0; column < 10; ++column)
            line += (*iso)(column, row) ? '1' : '0';
        rows << line;
    }
    EXPECT_EQ(rows, (QStringList{"1010101010", "1100101101", "1100000100", "1100011101", "1100001000",
                                 "1000001111", "1110110000", "1111011001", "1001110100", "1111111111"}));
}

TEST(QRCode, SymbolShapeAndLimits)
{
    EXPECT_EQ(QRCode::encode("", "M").error(), BarcodeError::empty());

    auto hello = QRCode::encode("HELLO", "M");
    ASSERT_TRUE(hello.has_value());
    EXPECT_EQ(hello->size, 21);
    EXPECT_EQ(hello->quiet, 4);
    // Finder patterns: dark ring, light ring, dark 3 × 3 centre, in three corners.
    auto finder = [&](int left, int top) {
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x) {
                // The distance to the nearest edge of the 7 × 7 pattern: 0 is the dark outer ring,
                // 1 the light one, 2 and 3 the centre. Point (1, 3) gives 1 and must be light.
                const int ring = std::min({x, y, 6 - x, 6 - y});
                EXPECT_EQ((*hello)(left + x, top + y), ring != 1) << left << "," << top << " " << x << "," << y;
            }
    };
    finder(0, 0);
    // 21 − 7 = 14 puts the pattern against the far edge.
    finder(14, 0);
    finder(0, 14);

    auto largest = QRCode::encode(QString(2331, 'a'), "M");
    ASSERT_TRUE(largest.has_value());
    EXPECT_EQ(largest->size, 177);
    EXPECT_EQ(QRCode::encode(QString(2332, 'a'), "M").error(), BarcodeError::tooLong());
    // This letter takes two UTF-8 bytes: 800 make 1600, which fits, while 1200 make 2400, over the
    // 2331 limit.
    EXPECT_TRUE(QRCode::encode(QString(800, QChar(0xE9)), "M").has_value());
    EXPECT_EQ(QRCode::encode(QString(1200, QChar(0xE9)), "M").error(), BarcodeError::tooLong());

    for (int length : {1, 17, 100, 500, 1500}) {
        auto symbol = QRCode::encode(QString(length, 'z'), "M");
        ASSERT_TRUE(symbol.has_value());
        // Sides start at 21 and grow by 4 with each version, up to 177.
        EXPECT_EQ((symbol->size - 21) % 4, 0);
        EXPECT_EQ(symbol->cells.size(), symbol->size * symbol->size);
    }
}
