#include "Barcode/QRCode.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

// QR code, model 2: versions 1 to 40, levels L, M, Q and H, one segment in
// numeric, alphanumeric or byte mode, no ECI header.

namespace VodudAde::QRCode {
namespace {

enum class Level { L, M, Q, H };

// Error-correction codewords per block and the number of blocks, per version
// (index 0 for version 1) and level.
constexpr std::array<std::array<std::uint8_t, 40>, 4> ecPerBlock = {{
    // L
    {7,  10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    // M
    {10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    // Q
    {13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    // H
    {17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
}};

constexpr std::array<std::array<std::uint8_t, 40>, 4> blockCount = {{
    // L
    {1, 1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 4, 4, 6, 6, 6, 6, 7, 8,
     8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    // M
    {1, 1, 1, 2, 2, 4, 4, 4, 5, 5, 5, 8, 9, 9, 10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    // Q
    {1, 1, 2, 2, 4, 4, 6, 6, 8, 8, 8, 10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    // H
    {1, 1, 2, 4, 4, 4, 5, 6, 8, 8, 11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
}};

// The two level bits of the format information.
constexpr std::array<int, 4> levelBits = {1, 0, 3, 2};

int sideOf(int version) { return 17 + 4 * version; }

// Row and column centres of the alignment patterns: 6, then evenly spaced
// (an even step) up to side − 7. Version 32 alone has a narrower step.
int alignmentCentres(int version, std::array<int, 7>& centres)
{
    if (version == 1)
        return 0;
    const int count = version / 7 + 2;
    const int last = sideOf(version) - 7;
    int step = (last - 6 + count - 2) / (count - 1);
    step += step & 1;
    if (version == 32)
        step = 26;
    centres[0] = 6;
    for (int i = count - 1, at = last; i >= 1; --i, at -= step)
        centres[i] = at;
    return count;
}

// Modules left for codewords once every function pattern is placed.
int dataModules(int version)
{
    const int side = sideOf(version);
    int modules = side * side - 3 * 64 - 2 * (side - 16) - 31;
    if (version >= 2) {
        const int n = version / 7 + 2;
        modules -= 25 * (n * n - 3) - 10 * (n - 2);
    }
    if (version >= 7)
        modules -= 36;
    return modules;
}

int totalCodewords(int version) { return dataModules(version) / 8; }

int dataCodewords(int version, Level level)
{
    const int l = int(level);
    return totalCodewords(version) - ecPerBlock[l][version - 1] * blockCount[l][version - 1];
}

// ---- Reed–Solomon over GF(256) with x⁸ + x⁴ + x³ + x² + 1 (0x11D), generator 2.

struct Field {
    std::array<std::uint8_t, 256> log{};
    std::array<std::uint8_t, 512> exp{};
};

constexpr Field makeField()
{
    Field f;
    int value = 1;
    for (int i = 0; i < 255; ++i) {
        f.exp[i] = std::uint8_t(value);
        f.log[value] = std::uint8_t(i);
        value <<= 1;
        if (value & 0x100)
            value ^= 0x11D;
    }
    for (int i = 255; i < 512; ++i)
        f.exp[i] = f.exp[i - 255];
    return f;
}

constexpr Field field = makeField();

// Generator polynomial ∏ (x − 2^i), i = 0 … n − 1, without its leading 1,
// highest remaining power first; coefficients kept as logarithms.
using Generator = std::array<std::uint8_t, 30>;

constexpr Generator makeGenerator(int n)
{
    std::array<int, 31> g{};  // plain coefficients, g[0] the leading one
    g[0] = 1;
    for (int i = 0; i < n; ++i) {
        const int root = field.exp[i];
        for (int k = i + 1; k >= 1; --k) {
            const int product = g[k - 1] == 0 ? 0 : field.exp[field.log[g[k - 1]] + field.log[root]];
            g[k] ^= product;
        }
    }
    Generator logs{};
    for (int k = 0; k < n; ++k) {
        if (g[k + 1] == 0)
            throw "a zero coefficient has no logarithm";  // stops the constant evaluation
        logs[k] = field.log[g[k + 1]];
    }
    return logs;
}

constexpr std::array<Generator, 31> generators = [] {
    std::array<Generator, 31> all{};
    for (int n = 7; n <= 30; ++n)
        all[n] = makeGenerator(n);
    return all;
}();

// The n error-correction codewords of one block of data.
void errorCorrection(const std::uint8_t* data, int length, int n, std::uint8_t* out)
{
    const Generator& g = generators[n];
    std::fill(out, out + n, 0);
    for (int i = 0; i < length; ++i) {
        const int factor = data[i] ^ out[0];
        std::copy(out + 1, out + n, out);
        out[n - 1] = 0;
        if (factor != 0) {
            const int logFactor = field.log[factor];
            for (int k = 0; k < n; ++k)
                out[k] ^= field.exp[g[k] + logFactor];
        }
    }
}

// ---- Data bits.

enum class Mode { numeric, alphanumeric, byte };

int alphanumericValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    switch (c) {
    case ' ': return 36;
    case '$': return 37;
    case '%': return 38;
    case '*': return 39;
    case '+': return 40;
    case '-': return 41;
    case '.': return 42;
    case '/': return 43;
    case ':': return 44;
    default: return -1;
    }
}

// The densest single mode that holds every byte.
Mode modeFor(const QByteArray& bytes)
{
    bool digitsOnly = true;
    for (char c : bytes) {
        if (alphanumericValue(c) < 0)
            return Mode::byte;
        if (c < '0' || c > '9')
            digitsOnly = false;
    }
    return digitsOnly ? Mode::numeric : Mode::alphanumeric;
}

int countBits(Mode mode, int version)
{
    const int band = version <= 9 ? 0 : version <= 26 ? 1 : 2;
    switch (mode) {
    case Mode::numeric: return std::array{10, 12, 14}[band];
    case Mode::alphanumeric: return std::array{9, 11, 13}[band];
    case Mode::byte: break;
    }
    return std::array{8, 16, 16}[band];
}

// Bits of the segment: mode indicator, character count and data.
qsizetype segmentBits(Mode mode, qsizetype length, int version)
{
    qsizetype data = 0;
    switch (mode) {
    case Mode::numeric: data = 10 * (length / 3) + std::array<int, 3>{0, 4, 7}[length % 3]; break;
    case Mode::alphanumeric: data = 11 * (length / 2) + 6 * (length % 2); break;
    case Mode::byte: data = 8 * length; break;
    }
    return 4 + countBits(mode, version) + data;
}

class BitWriter {
public:
    explicit BitWriter(int capacityBytes) { bytes.assign(std::size_t(capacityBytes), 0); }

    void put(std::uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            if ((value >> i) & 1)
                bytes[std::size_t(length >> 3)] |= std::uint8_t(0x80 >> (length & 7));
            ++length;
        }
    }

    std::vector<std::uint8_t> bytes;
    int length = 0;  // in bits
};

// The data codewords: the segment, a terminator, zero bits to a whole byte,
// then the alternating pad codewords.
std::vector<std::uint8_t> dataCodewordsFor(const QByteArray& bytes, Mode mode, int version, Level level)
{
    const int capacity = dataCodewords(version, level);
    BitWriter out(capacity);
    const auto length = std::uint32_t(bytes.size());
    switch (mode) {
    case Mode::numeric: {
        out.put(0b0001, 4);
        out.put(length, countBits(mode, version));
        qsizetype i = 0;
        for (; i + 3 <= bytes.size(); i += 3)
            out.put(std::uint32_t((bytes[i] - '0') * 100 + (bytes[i + 1] - '0') * 10 + (bytes[i + 2] - '0')), 10);
        if (bytes.size() - i == 2)
            out.put(std::uint32_t((bytes[i] - '0') * 10 + (bytes[i + 1] - '0')), 7);
        else if (bytes.size() - i == 1)
            out.put(std::uint32_t(bytes[i] - '0'), 4);
        break;
    }
    case Mode::alphanumeric: {
        out.put(0b0010, 4);
        out.put(length, countBits(mode, version));
        qsizetype i = 0;
        for (; i + 2 <= bytes.size(); i += 2)
            out.put(std::uint32_t(alphanumericValue(bytes[i]) * 45 + alphanumericValue(bytes[i + 1])), 11);
        if (i < bytes.size())
            out.put(std::uint32_t(alphanumericValue(bytes[i])), 6);
        break;
    }
    case Mode::byte:
        out.put(0b0100, 4);
        out.put(length, countBits(mode, version));
        for (char c : bytes)
            out.put(static_cast<unsigned char>(c), 8);
        break;
    }
    const int room = capacity * 8;
    out.put(0, std::min(4, room - out.length));
    out.length = (out.length + 7) & ~7;
    for (std::uint8_t pad = 0xEC; out.length < room; pad ^= 0xEC ^ 0x11)
        out.put(pad, 8);
    return std::move(out.bytes);
}

// Splits the data into blocks, adds each block's error correction and
// interleaves: data codewords column by column, then error correction.
std::vector<std::uint8_t> finalCodewords(const std::vector<std::uint8_t>& data, int version, Level level)
{
    const int l = int(level);
    const int blocks = blockCount[l][version - 1];
    const int ec = ecPerBlock[l][version - 1];
    const int total = totalCodewords(version);
    const int longBlocks = total % blocks;
    const int shortData = total / blocks - ec;

    std::vector<std::uint8_t> correction(std::size_t(blocks) * ec);
    std::vector<int> starts(std::size_t(blocks) + 1);
    for (int b = 0, at = 0; b < blocks; ++b) {
        starts[std::size_t(b)] = at;
        at += shortData + (b >= blocks - longBlocks ? 1 : 0);
        starts[std::size_t(b) + 1] = at;
    }
    for (int b = 0; b < blocks; ++b)
        errorCorrection(data.data() + starts[std::size_t(b)], starts[std::size_t(b) + 1] - starts[std::size_t(b)], ec,
                        correction.data() + std::size_t(b) * ec);

    std::vector<std::uint8_t> out;
    out.reserve(std::size_t(total));
    for (int i = 0; i <= shortData; ++i)
        for (int b = 0; b < blocks; ++b)
            if (starts[std::size_t(b)] + i < starts[std::size_t(b) + 1])
                out.push_back(data[std::size_t(starts[std::size_t(b)] + i)]);
    for (int i = 0; i < ec; ++i)
        for (int b = 0; b < blocks; ++b)
            out.push_back(correction[std::size_t(b) * ec + i]);
    return out;
}

// ---- The module matrix.

// BCH remainder of `value` shifted left by the generator's degree.
int bchRemainder(int value, int generator, int degree)
{
    int r = value << degree;
    for (int bit = 31 - __builtin_clz(unsigned(r | 1)); bit >= degree; --bit)
        if (r & (1 << bit))
            r ^= generator << (bit - degree);
    return r;
}

int formatBits(Level level, int mask)
{
    const int data = (levelBits[int(level)] << 3) | mask;
    return ((data << 10) | bchRemainder(data, 0x537, 10)) ^ 0x5412;
}

int versionBits(int version) { return (version << 12) | bchRemainder(version, 0x1F25, 12); }

struct Place {
    int column, row;
};

// The two places of each of the 15 format bits, bit 0 the least significant:
// one copy around the top-left finder, the other split between the top-right
// and bottom-left finders.
std::array<std::array<Place, 2>, 15> formatPlaces(int side)
{
    std::array<std::array<Place, 2>, 15> places{};
    for (int i = 0; i < 15; ++i) {
        Place first{}, second{};
        if (i <= 5)
            first = {8, i};
        else if (i == 6)
            first = {8, 7};
        else if (i == 7)
            first = {8, 8};
        else if (i == 8)
            first = {7, 8};
        else
            first = {14 - i, 8};
        if (i < 8)
            second = {side - 1 - i, 8};
        else
            second = {8, side - 15 + i};
        places[std::size_t(i)] = {first, second};
    }
    return places;
}

class Symbol {
public:
    explicit Symbol(int version)
        : version(version), side(sideOf(version)), dark(std::size_t(side) * side, 0), reserved(std::size_t(side) * side, 0)
    {
    }

    void set(int column, int row, bool value)
    {
        const std::size_t at = std::size_t(row) * side + column;
        dark[at] = value;
        reserved[at] = 1;
    }

    void drawFunctionPatterns()
    {
        for (int i = 0; i < side; ++i) {
            set(6, i, i % 2 == 0);
            set(i, 6, i % 2 == 0);
        }
        drawFinder(3, 3);
        drawFinder(side - 4, 3);
        drawFinder(3, side - 4);

        std::array<int, 7> centres{};
        const int n = alignmentCentres(version, centres);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const bool nearFinder = (i == 0 && j == 0) || (i == 0 && j == n - 1) || (i == n - 1 && j == 0);
                if (!nearFinder)
                    drawAlignment(centres[i], centres[j]);
            }

        drawFormat(0);  // reserves the area; the real bits come with the mask
        if (version >= 7) {
            const int bits = versionBits(version);
            for (int i = 0; i < 18; ++i) {
                const bool bit = (bits >> i) & 1;
                const int a = side - 11 + i % 3;
                const int b = i / 3;
                set(a, b, bit);
                set(b, a, bit);
            }
        }
    }

    void drawFormat(int bits)
    {
        const auto places = formatPlaces(side);
        for (int i = 0; i < 15; ++i)
            for (const Place& p : places[std::size_t(i)])
                set(p.column, p.row, (bits >> i) & 1);
        set(8, side - 8, true);  // always dark
    }

    // Codeword bits, most significant first, up and down column pairs from the
    // bottom right, skipping the vertical timing pattern. Remainder bits stay light.
    void placeCodewords(const std::vector<std::uint8_t>& codewords)
    {
        const std::size_t bitCount = codewords.size() * 8;
        std::size_t next = 0;
        bool upward = true;
        for (int right = side - 1; right >= 1; right -= 2) {
            if (right == 6)
                right = 5;
            for (int step = 0; step < side; ++step) {
                const int row = upward ? side - 1 - step : step;
                for (int column = right; column >= right - 1; --column) {
                    const std::size_t at = std::size_t(row) * side + column;
                    if (reserved[at])
                        continue;
                    if (next < bitCount) {
                        dark[at] = (codewords[next >> 3] >> (7 - (next & 7))) & 1;
                        ++next;
                    }
                }
            }
            upward = !upward;
        }
    }

    const int version;
    const int side;
    std::vector<std::uint8_t> dark;
    std::vector<std::uint8_t> reserved;

private:
    void drawFinder(int cx, int cy)
    {
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                const int x = cx + dx, y = cy + dy;
                if (x < 0 || y < 0 || x >= side || y >= side)
                    continue;
                const int ring = std::max(std::abs(dx), std::abs(dy));
                set(x, y, ring != 2 && ring != 4);
            }
    }

    void drawAlignment(int cx, int cy)
    {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                set(cx + dx, cy + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
    }
};

bool maskBit(int mask, int row, int column)
{
    switch (mask) {
    case 0: return (row + column) % 2 == 0;
    case 1: return row % 2 == 0;
    case 2: return column % 3 == 0;
    case 3: return (row + column) % 3 == 0;
    case 4: return (row / 2 + column / 3) % 2 == 0;
    case 5: return (row * column) % 2 + (row * column) % 3 == 0;
    case 6: return ((row * column) % 2 + (row * column) % 3) % 2 == 0;
    default: return ((row + column) % 2 + (row * column) % 3) % 2 == 0;
    }
}

// ---- Mask choice on rows and columns held as bits.
//
// A line (a row or a column) of a symbol is held as N 64-bit words; module i
// is bit i + 4, so four light modules of margin lie on each side and every
// bit outside the symbol is light. N is 1 up to version 9, 2 up to version
// 25 and 3 beyond.

constexpr int margin = 4;
constexpr int maxSide = 177;

int popcount(std::uint64_t x)
{
#ifdef __POPCNT__
    return __builtin_popcountll(x);
#else
    x -= (x >> 1) & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return int((x * 0x0101010101010101u) >> 56);
#endif
}

template <int N>
struct Bits {
    std::array<std::uint64_t, N> w{};

    friend Bits operator&(Bits a, const Bits& b)
    {
        for (int i = 0; i < N; ++i)
            a.w[i] &= b.w[i];
        return a;
    }
    friend Bits operator|(Bits a, const Bits& b)
    {
        for (int i = 0; i < N; ++i)
            a.w[i] |= b.w[i];
        return a;
    }
    friend Bits operator^(Bits a, const Bits& b)
    {
        for (int i = 0; i < N; ++i)
            a.w[i] ^= b.w[i];
        return a;
    }
    Bits operator~() const
    {
        Bits out;
        for (int i = 0; i < N; ++i)
            out.w[i] = ~w[i];
        return out;
    }
    // Bit i of the result is bit i + k of this line (0 < k < 64).
    Bits ahead(int k) const
    {
        Bits out;
        for (int i = 0; i < N; ++i)
            out.w[i] = w[i] >> k;
        for (int i = 0; i + 1 < N; ++i)
            out.w[i] |= w[i + 1] << (64 - k);
        return out;
    }
    // Bit i of the result is bit i − k of this line (0 < k < 64).
    Bits behind(int k) const
    {
        Bits out;
        for (int i = 0; i < N; ++i)
            out.w[i] = w[i] << k;
        for (int i = 1; i < N; ++i)
            out.w[i] |= w[i - 1] >> (64 - k);
        return out;
    }
    int count() const
    {
        int n = 0;
        for (int i = 0; i < N; ++i)
            n += popcount(w[i]);
        return n;
    }
    void set(int module, bool dark)
    {
        const auto bit = std::size_t(module + margin);
        if (bit >= 64 * N)
            return;
        const std::uint64_t one = std::uint64_t(1) << (bit & 63);
        if (dark)
            w[bit >> 6] |= one;
        else
            w[bit >> 6] &= ~one;
    }
    bool get(int module) const
    {
        const auto bit = std::size_t(module + margin);
        return bit < 64 * N && ((w[bit >> 6] >> (bit & 63)) & 1);
    }
    // Only modules from first to last (both included) set.
    static Bits span(int first, int last)
    {
        Bits out;
        for (int module = first; module <= last; ++module)
            out.set(module, true);
        return out;
    }
    template <int M>
    static Bits from(const Bits<M>& wider)
    {
        Bits out;
        for (int i = 0; i < N; ++i)
            out.w[i] = wider.w[i];
        return out;
    }
};

// The eight mask patterns as rows and as columns, for the largest symbol;
// smaller symbols use their top-left part.
struct MaskLines {
    std::array<std::array<Bits<3>, maxSide>, 8> rows;
    std::array<std::array<Bits<3>, maxSide>, 8> columns;
};

const MaskLines& maskLines()
{
    static const MaskLines lines = [] {
        MaskLines m{};
        for (int mask = 0; mask < 8; ++mask)
            for (int a = 0; a < maxSide; ++a)
                for (int b = 0; b < maxSide; ++b) {
                    m.rows[std::size_t(mask)][std::size_t(a)].set(b, maskBit(mask, a, b));
                    m.columns[std::size_t(mask)][std::size_t(a)].set(b, maskBit(mask, b, a));
                }
        return m;
    }();
    return lines;
}

template <int N>
class MaskChoice {
public:
    using Line = Bits<N>;

    MaskChoice(const Symbol& symbol, Level level)
        : side(symbol.side), level(level), lines(std::size_t(side)),
          // Where 2 and 5 modules in a row may start and still lie on the line.
          pairs(Line::span(0, side - 2)), fives(Line::span(0, side - 5))
    {
        for (int row = 0; row < side; ++row)
            for (int column = 0; column < side; ++column) {
                const std::size_t at = std::size_t(row) * side + column;
                const std::uint64_t dark = symbol.dark[at], data = !symbol.reserved[at];
                const int x = column + margin, y = row + margin;
                rows[std::size_t(row)].w[std::size_t(x >> 6)] |= dark << (x & 63);
                dataRows[std::size_t(row)].w[std::size_t(x >> 6)] |= data << (x & 63);
                columns[std::size_t(column)].w[std::size_t(y >> 6)] |= dark << (y & 63);
                dataColumns[std::size_t(column)].w[std::size_t(y >> 6)] |= data << (y & 63);
            }
    }

    // The lowest penalty wins; on a tie the lower mask number.
    void choose(QList<bool>& cells)
    {
        const MaskLines& masks = maskLines();
        const auto places = formatPlaces(side);
        std::vector<Line> maskedRows(lines), maskedColumns(lines), best;
        int bestPoints = 0;
        for (int mask = 0; mask < 8; ++mask) {
            for (std::size_t i = 0; i < lines; ++i) {
                maskedRows[i] = rows[i] ^ (Line::from(masks.rows[std::size_t(mask)][i]) & dataRows[i]);
                maskedColumns[i] = columns[i] ^ (Line::from(masks.columns[std::size_t(mask)][i]) & dataColumns[i]);
            }
            const int format = formatBits(level, mask);
            for (int i = 0; i < 15; ++i)
                for (const Place& p : places[std::size_t(i)]) {
                    maskedRows[std::size_t(p.row)].set(p.column, (format >> i) & 1);
                    maskedColumns[std::size_t(p.column)].set(p.row, (format >> i) & 1);
                }
            const int points = penalty(maskedRows, maskedColumns);
            if (best.empty() || points < bestPoints) {
                best = maskedRows;
                bestPoints = points;
            }
        }
        cells.resize(qsizetype(side) * side);
        bool* out = cells.data();
        for (int row = 0; row < side; ++row)
            for (int column = 0; column < side; ++column)
                *out++ = best[std::size_t(row)].get(column);
    }

private:
    // Runs of five or more of one colour: 3 points, and 1 more for each module
    // beyond five. A run of n holds n − 4 windows of five, so its points are
    // the windows plus 2 per run.
    int runPoints(const Line& x) const
    {
        const Line x1 = x.ahead(1), x2 = x.ahead(2), x3 = x.ahead(3), x4 = x.ahead(4);
        const Line same = ((x & x1 & x2 & x3 & x4) | ~(x | x1 | x2 | x3 | x4)) & fives;
        const Line firsts = same & ~same.behind(1);
        return same.count() + 2 * firsts.count();
    }

    // Dark-light-dark-dark-dark-light-dark with four light modules before or
    // after it (the margin outside the symbol counts as light): 40 points each.
    static int finderLikePoints(const Line& x)
    {
        const Line x1 = x.ahead(1), x2 = x.ahead(2), x3 = x.ahead(3);
        const Line pattern = x & ~x1 & x2 & x3 & x.ahead(4) & ~x.ahead(5) & x.ahead(6);
        const Line fourLight = ~(x | x1 | x2 | x3);
        return 40 * (pattern & (fourLight.behind(4) | fourLight.ahead(7))).count();
    }

    // Blocks of 2 × 2 modules of one colour, overlapping ones included: 3 points each.
    int blockPoints(const Line& upper, const Line& lower) const
    {
        const Line vertical = ~(upper ^ lower);
        const Line horizontal = ~(upper ^ upper.ahead(1));
        return 3 * (vertical & vertical.ahead(1) & horizontal & pairs).count();
    }

    int penalty(const std::vector<Line>& rows, const std::vector<Line>& columns) const
    {
        int points = 0;
        int dark = 0;
        for (std::size_t i = 0; i < lines; ++i) {
            const Line& row = rows[i];
            points += runPoints(row) + finderLikePoints(row) + runPoints(columns[i]) + finderLikePoints(columns[i]);
            if (i + 1 < lines)
                points += blockPoints(row, rows[i + 1]);
            dark += row.count();
        }
        // 10 points for each full 5 % that the dark share lies away from 50 %.
        const int total = side * side;
        points += 10 * (std::abs(20 * dark - 10 * total) / total);
        return points;
    }

    const int side;
    const Level level;
    const std::size_t lines;
    const Line pairs, fives;
    std::vector<Line> rows = std::vector<Line>(lines), columns = std::vector<Line>(lines);
    std::vector<Line> dataRows = std::vector<Line>(lines), dataColumns = std::vector<Line>(lines);
};

} // namespace

std::expected<MatrixBarcode, BarcodeError> encode(const QString& text, const QString& correction)
{
    // Each UTF-16 unit is at least one UTF-8 byte: refused before encoding.
    if (text.size() > 7089)
        return std::unexpected(BarcodeError::tooLong());
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return std::unexpected(BarcodeError::empty());
    // No symbol holds more than 7089 characters (digits, at level L).
    if (bytes.size() > 7089)
        return std::unexpected(BarcodeError::tooLong());

    Level level = Level::M;
    if (correction == QLatin1String("L"))
        level = Level::L;
    else if (correction == QLatin1String("Q"))
        level = Level::Q;
    else if (correction == QLatin1String("H"))
        level = Level::H;

    const Mode mode = modeFor(bytes);
    int version = 1;
    while (version <= 40 && segmentBits(mode, bytes.size(), version) > qsizetype(dataCodewords(version, level)) * 8)
        ++version;
    if (version > 40)
        return std::unexpected(BarcodeError::tooLong());

    Symbol symbol(version);
    symbol.drawFunctionPatterns();
    symbol.placeCodewords(finalCodewords(dataCodewordsFor(bytes, mode, version, level), version, level));

    // Try each mask on the data modules and keep the best.
    const int side = symbol.side;
    QList<bool> cells;
    if (side + 2 * margin <= 64)
        MaskChoice<1>(symbol, level).choose(cells);
    else if (side + 2 * margin <= 128)
        MaskChoice<2>(symbol, level).choose(cells);
    else
        MaskChoice<3>(symbol, level).choose(cells);
    return MatrixBarcode(side, std::move(cells), 4);
}

} // namespace VodudAde::QRCode
