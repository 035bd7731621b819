/*
 * Encodes text as a square Data Matrix. The text becomes codewords, the smallest size that holds
 * them is chosen and filled up with padding, each interleaved block gets its Reed-Solomon
 * codewords, and the whole stream is laid out in a mapping matrix without edges. The last step
 * cuts that matrix into regions and draws the solid and dotted edges round each. Every step takes
 * its dimensions from one row of the size table, so the columns of a row must agree with one
 * another.
 */
#include "Barcode/DataMatrix.h"

#include <QStringConverter>
#include <array>

namespace VodudAde::DataMatrix {
namespace {

// Logarithms and powers of the primitive element. The powers are stored twice over, so the sum of
// two logarithms, at most 254 + 254 = 508, can be used as an index without reducing it modulo 255.
struct Field {
    std::array<int, 256> log{};
    std::array<int, 512> antilog{};
};

// GF(256) with the polynomial x⁸ + x⁵ + x³ + x² + 1 and the primitive element 2.
const Field& field()
{
    static const Field f = [] {
        Field t;
        int value = 1;
        for (int i = 0; i < 255; ++i) {
            t.antilog[i] = value;
            t.log[value] = i;
            // Doubling multiplies by the primitive element; on overflow the polynomial, 301, is
            // taken off. So 128 becomes 256, then 256 ^ 301 = 45.
            value <<= 1;
            if (value & 0x100)
                value ^= 301;
        }
        for (int i = 255; i < 512; ++i)
            t.antilog[i] = t.antilog[i - 255];
        return t;
    }();
    return f;
}

int multiply(int a, int b)
{
    // Zero has no logarithm; its table entry is 0, the same as that of 1, so it must be caught
    // here.
    if (a == 0 || b == 0)
        return 0;
    const Field& f = field();
    return f.antilog[f.log[a] + f.log[b]];
}

// Coefficients of the product of (x + 2^i), i = 1 … n, leading 1 first.
QList<int> generator(int n)
{
    QList<int> g{1};
    for (int i = 1; i <= n; ++i) {
        const int root = field().antilog[i];
        QList<int> next(g.size() + 1, 0);
        // Multiplies the product so far by (x + root): each coefficient stays at its place for x
        // and goes one place down times the root. For n = 2, (x + 2)(x + 4) gives 1, 6, 8.
        for (qsizetype k = 0; k < g.size(); ++k) {
            next[k] ^= g[k];
            next[k + 1] ^= multiply(g[k], root);
        }
        g = std::move(next);
    }
    return g;
}

const QList<int>& cachedGenerator(int n)
{
    // Every block size of the table: 5 … 68 error-correction codewords per block.
    static const std::array<QList<int>, 69> generators = [] {
        // Indexed by the block's error-correction count itself, so a size with 69 or more per
        // block would need a longer array. Counts that no size uses stay empty, which
        // errorCorrection tests for.
        std::array<QList<int>, 69> all;
        for (const Size& s : sizes())
            if (all[s.ecc / s.blocks].isEmpty())
                all[s.ecc / s.blocks] = generator(s.ecc / s.blocks);
        return all;
    }();
    return generators[n];
}

// ECC 200 module placement into a nrow × ncol mapping matrix; cells hold -1 (unset), 0 or 1.
class Placement {
public:
    Placement(int nrow, int ncol, const QList<int>& codewords)
        : nrow(nrow), ncol(ncol), words(codewords), cells(qsizetype(nrow) * ncol, -1)
    {
    }

    QList<signed char> run()
    {
        // The index is the next codeword to place. The position sweeps diagonally up to the right,
        // then down to the left, and so on until it has passed both the last row and the last
        // column.
        int index = 0;
        int row = 4, col = 0;
        do {
            // When a sweep arrives at one of these positions, the next codeword gets a special
            // shape split between corners. The matrix side decides which of them occur. They must
            // come before the sweep, which then finds those cells taken.
            if (row == nrow && col == 0)
                corner1(index++);
            if (row == nrow - 2 && col == 0 && ncol % 4)
                corner2(index++);
            if (row == nrow - 2 && col == 0 && ncol % 8 == 4)
                corner3(index++);
            if (row == nrow + 4 && col == 2 && !(ncol % 8))
                corner4(index++);
            do {
                // A cell already set belongs to a corner shape or to a wrapped codeword; skipping
                // it keeps the index in step with the stream.
                if (row < nrow && col >= 0 && at(row, col) < 0)
                    utah(row, col, index++);
                row -= 2;
                col += 2;
            } while (row >= 0 && col < ncol);
            row += 1;
            col += 3;
            do {
                if (row >= 0 && col < ncol && at(row, col) < 0)
                    utah(row, col, index++);
                row += 2;
                col -= 2;
            } while (row < nrow && col >= 0);
            row += 3;
            col += 1;
        } while (row < nrow || col < ncol);
        // Some sides leave a 2 × 2 square over: a 10 × 10 matrix has 100 cells, but its 12
        // codewords fill only 96. The square gets a fixed pattern, dark on the diagonal, so no
        // cell stays at -1.
        if (at(nrow - 1, ncol - 1) < 0) {
            at(nrow - 1, ncol - 1) = 1;
            at(nrow - 2, ncol - 2) = 1;
            at(nrow - 1, ncol - 2) = 0;
            at(nrow - 2, ncol - 1) = 0;
        }
        return cells;
    }

private:
    signed char& at(int row, int col) { return cells[qsizetype(row) * ncol + col]; }

    // Bit 7 (the most significant) is bit number 1 here, bit 0 is number 8.
    void module(int row, int col, int index, int bit)
    {
        // Parts of a shape beyond the top or left edge re-enter at the opposite side with a shift
        // that depends on the matrix side. With 10 rows, row -1, column 5 becomes row 9, column 3.
        // The row goes first, as its shift can change the column that is tested next.
        if (row < 0) {
            row += nrow;
            col += 4 - ((nrow + 4) % 8);
        }
        if (col < 0) {
            col += ncol;
            row += 4 - ((ncol + 4) % 8);
        }
        if (row < 0 || row >= nrow || col < 0 || col >= ncol)
            return;
        const int word = index < words.size() ? words[index] : 0;
        at(row, col) = (word >> (8 - bit)) & 1;
    }

    // The usual shape of a codeword: two cells above two rows of three, with the last bit at the
    // given position. Cells may fall outside the matrix; module wraps them.
    void utah(int row, int col, int index)
    {
        module(row - 2, col - 2, index, 1);
        module(row - 2, col - 1, index, 2);
        module(row - 1, col - 2, index, 3);
        module(row - 1, col - 1, index, 4);
        module(row - 1, col, index, 5);
        module(row, col - 2, index, 6);
        module(row, col - 1, index, 7);
        module(row, col, index, 8);
    }

    // Three cells lie at the bottom left and five at the top right, as in the next two shapes.
    void corner1(int index)
    {
        module(nrow - 1, 0, index, 1);
        module(nrow - 1, 1, index, 2);
        module(nrow - 1, 2, index, 3);
        module(0, ncol - 2, index, 4);
        module(0, ncol - 1, index, 5);
        module(1, ncol - 1, index, 6);
        module(2, ncol - 1, index, 7);
        module(3, ncol - 1, index, 8);
    }

    void corner2(int index)
    {
        module(nrow - 3, 0, index, 1);
        module(nrow - 2, 0, index, 2);
        module(nrow - 1, 0, index, 3);
        module(0, ncol - 4, index, 4);
        module(0, ncol - 3, index, 5);
        module(0, ncol - 2, index, 6);
        module(0, ncol - 1, index, 7);
        module(1, ncol - 1, index, 8);
    }

    void corner3(int index)
    {
        module(nrow - 3, 0, index, 1);
        module(nrow - 2, 0, index, 2);
        module(nrow - 1, 0, index, 3);
        module(0, ncol - 2, index, 4);
        module(0, ncol - 1, index, 5);
        module(1, ncol - 1, index, 6);
        module(2, ncol - 1, index, 7);
        module(3, ncol - 1, index, 8);
    }

    // One cell goes in each bottom corner and six at the top right.
    void corner4(int index)
    {
        module(nrow - 1, 0, index, 1);
        module(nrow - 1, ncol - 1, index, 2);
        module(0, ncol - 3, index, 3);
        module(0, ncol - 2, index, 4);
        module(0, ncol - 1, index, 5);
        module(1, ncol - 3, index, 6);
        module(1, ncol - 2, index, 7);
        module(1, ncol - 1, index, 8);
    }

    int nrow, ncol;
    // A reference, so the list must outlive the placement.
    const QList<int>& words;
    QList<signed char> cells;
};

} // namespace

const QList<Size>& sizes()
{
    // In each row, side is regions × (region + 2), and data + ecc is the number of whole codewords
    // in the mapping matrix: for side 52, 48 × 48 / 8 = 288 = 204 + 84. Both counts divide evenly
    // by blocks. Rows must stay in ascending order, because size returns the first that fits.
    static const QList<Size> table = {
        {10, 8, 1, 3, 5, 1},        {12, 10, 1, 5, 7, 1},       {14, 12, 1, 8, 10, 1},
        {16, 14, 1, 12, 12, 1},     {18, 16, 1, 18, 14, 1},     {20, 18, 1, 22, 18, 1},
        {22, 20, 1, 30, 20, 1},     {24, 22, 1, 36, 24, 1},     {26, 24, 1, 44, 28, 1},
        {32, 14, 2, 62, 36, 1},     {36, 16, 2, 86, 42, 1},     {40, 18, 2, 114, 48, 1},
        {44, 20, 2, 144, 56, 1},    {48, 22, 2, 174, 68, 1},    {52, 24, 2, 204, 84, 2},
        {64, 14, 4, 280, 112, 2},   {72, 16, 4, 368, 144, 4},   {80, 18, 4, 456, 192, 4},
        {88, 20, 4, 576, 224, 4},   {96, 22, 4, 696, 272, 4},   {104, 24, 4, 816, 336, 6},
        {120, 18, 6, 1050, 408, 6}, {132, 20, 6, 1304, 496, 8},
    };
    return table;
}

std::optional<Size> size(int dataCodewords)
{
    for (const Size& s : sizes())
        if (s.data >= dataCodewords)
            return s;
    return std::nullopt;
}

std::expected<QList<int>, BarcodeError> codewords(const QString& text)
{
    if (text.isEmpty())
        return std::unexpected(BarcodeError::empty());
    // A UTF-16 unit is at least one byte and two bytes at least one codeword.
    if (text.size() > 2 * qsizetype(maxCodewords) + 1)
        return std::unexpected(BarcodeError::tooLong());
    QByteArray bytes;
    bool latin1 = true;
    for (QChar c : text)
        if (c.unicode() > 0xFF) {
            latin1 = false;
            break;
        }
    // One encoding serves the whole text: a single character above 0xFF makes an é elsewhere in it
    // two UTF-8 bytes instead of one Latin-1 byte.
    bytes = latin1 ? text.toLatin1() : text.toUtf8();

    QList<int> out;
    out.reserve(std::min<qsizetype>(bytes.size(), maxCodewords + 2));
    const auto isDigit = [](unsigned char b) { return b >= '0' && b <= '9'; };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Two digits share one codeword, taken greedily from the left: 123 gives 142 for 12, then
        // 52 for 3.
        if (isDigit(b) && i + 1 < bytes.size() && isDigit(static_cast<unsigned char>(bytes[i + 1]))) {
            out.append(130 + (b - '0') * 10 + (bytes[i + 1] - '0'));
            ++i;
        } else if (b >= 128) {
            // A byte of 128 or more takes a shift codeword first: é in Latin-1, 233, gives 235,
            // 106.
            out.append(235);
            out.append(b - 127);
        } else {
            out.append(b + 1);
        }
        // Tested in each round so that a long text stops early. One round adds at most two
        // codewords, hence the 2 spare places reserved.
        if (out.size() > maxCodewords)
            return std::unexpected(BarcodeError::tooLong());
    }
    return out;
}

QList<int> pad(const QList<int>& codewords, int count)
{
    QList<int> out = codewords;
    out.reserve(std::max<qsizetype>(count, codewords.size()));
    if (out.size() < count)
        out.append(129);
    while (out.size() < count) {
        // Only the first pad is a plain 129; later ones depend on their position, counted from 1.
        // The text A padded to 3 gives 66, 129, 70: 149 × 3 % 253 = 194, and 129 + 194 + 1 - 254 =
        // 70.
        const int position = int(out.size()) + 1;
        int value = 129 + (149 * position) % 253 + 1;
        if (value > 254)
            value -= 254;
        out.append(value);
    }
    return out;
}

QList<int> errorCorrection(const QList<int>& data, int count)
{
    if (count <= 0)
        return {};
    const QList<int> g = count < 69 && !cachedGenerator(count).isEmpty() ? cachedGenerator(count) : generator(count);
    QList<int> reg(count, 0);
    // Polynomial division by the generator in a shift register: each data codeword is combined
    // with the leading cell, and the multiple of the generator is folded into the rest. What
    // remains is the error correction, highest power first.
    for (int word : data) {
        const int feedback = (word ^ reg[0]) & 0xFF;
        for (int j = 0; j + 1 < count; ++j)
            reg[j] = reg[j + 1] ^ multiply(feedback, g[j + 1]);
        reg[count - 1] = multiply(feedback, g[count]);
    }
    return reg;
}

std::expected<SymbolCodewords, BarcodeError> symbolCodewords(const QString& text)
{
    auto data = codewords(text);
    if (!data)
        return std::unexpected(data.error());
    const auto chosen = size(int(data->size()));
    if (!chosen)
        return std::unexpected(BarcodeError::tooLong());
    const Size s = *chosen;
    QList<int> stream = pad(*data, s.data);
    const int perBlock = s.ecc / s.blocks;
    stream.resize(s.data + s.ecc);
    QList<int> blockData;
    blockData.reserve(s.data / s.blocks);
    // Block b owns every blocks-th codeword from b on, in the data and in the error correction
    // alike. With two blocks and 204 data codewords, block 0 reads 0, 2, 4 … and writes 204, 206 …
    for (int b = 0; b < s.blocks; ++b) {
        blockData.clear();
        for (int k = b; k < s.data; k += s.blocks)
            blockData.append(stream[k]);
        const QList<int> ecc = errorCorrection(blockData, perBlock);
        for (int j = 0; j < perBlock; ++j)
            stream[s.data + b + j * s.blocks] = ecc[j];
    }
    return SymbolCodewords{s, stream};
}

std::expected<MatrixBarcode, BarcodeError> encode(const QString& text)
{
    auto symbol = symbolCodewords(text);
    if (!symbol)
        return std::unexpected(symbol.error());
    const Size& s = symbol->size;
    const int mapping = s.region * s.regions;
    const QList<signed char> placed = Placement(mapping, mapping, symbol->codewords).run();

    // A region with its two edges. At side 32 the span is 16, so row 17 is in the second region
    // with h = 1 and reads mapping row 14.
    const int span = s.region + 2;
    QList<bool> cells(qsizetype(s.side) * s.side, false);
    for (int i = 0; i < s.side; ++i) {
        const int h = i % span;
        for (int j = 0; j < s.side; ++j) {
            const int m = j % span;
            // The order of the tests settles the corners: the solid left and bottom edges win over
            // the dotted top and right ones.
            bool dark;
            if (m == 0)
                dark = true;
            else if (h == s.region + 1)
                dark = true;
            else if (h == 0)
                dark = m % 2 == 0;
            else if (m == s.region + 1)
                dark = h % 2 == 1;
            else
                dark = placed[qsizetype((i / span) * s.region + h - 1) * mapping + (j / span) * s.region + m - 1] == 1;
            cells[qsizetype(i) * s.side + j] = dark;
        }
    }
    return MatrixBarcode(s.side, std::move(cells), 2);
}

} // namespace VodudAde::DataMatrix
