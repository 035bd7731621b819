#define ZX_USE_UTF8 1
#include "Shipping/BarcodeReader.h"

#include <QPainter>
#include <QPolygonF>
#include <QHashFunctions>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>
#include <cmath>
#include <numbers>

namespace VodudAde {

bool FoundBarcode::operator==(const FoundBarcode& other) const
{
    return payload == other.payload && symbology == other.symbology && box.x() == other.box.x() &&
           box.y() == other.box.y() && box.width() == other.box.width() && box.height() == other.box.height() &&
           degrees == other.degrees && isLinear == other.isLinear;
}

size_t qHash(const FoundBarcode& b, size_t seed)
{
    return qHashMulti(seed, b.payload, b.symbology, b.box.x() + 0.0, b.box.y() + 0.0, b.box.width() + 0.0,
                      b.box.height() + 0.0, b.degrees + 0.0, b.isLinear);
}

namespace BarcodeReader {

namespace {

// Reads one symbol at a time and paints each one found white before the next
// read: the library's own several-symbol search merges repeated payloads in a
// way that can abort the process, and shipping pages often repeat a tracking
// barcode.
struct Picture {
    QImage grey;
};

// Reads dark and light along lines of a picture that doesn't change meanwhile,
// without going through the picture for every pixel.
class Samples {
public:
    explicit Samples(const QImage& grey)
        : m_bits(grey.constBits()), m_stride(grey.bytesPerLine()), m_width(grey.width()), m_height(grey.height())
    {
    }

    // The pixel under a point: inside the picture, the whole part is the
    // pixel's index, without the library's rounding call for every sample.
    bool dark(double x, double y) const
    {
        if (!(x >= 0) || !(y >= 0) || x >= m_width || y >= m_height)
            return false;
        return m_bits[qsizetype(y) * m_stride + qsizetype(x)] < 128;
    }

private:
    const uchar* m_bits;
    qsizetype m_stride;
    int m_width, m_height;
};

QPointF point(const ZXing::PointI& p)
{
    return QPointF(p.x, p.y);
}

// A linear read gives a quadrilateral only a scan line or two thick. Walk away
// from that line on both sides while the bars still show the same pattern, so
// the whole bar height is masked and boxed.
QPolygonF linearExtent(const Picture& picture, const QPointF& from, const QPointF& to)
{
    const QPointF along = to - from;
    const double length = std::hypot(along.x(), along.y());
    if (length < 1)
        return QPolygonF({from, to, to, from});
    const QPointF unitAlong = along / length;
    const QPointF normal(-unitAlong.y(), unitAlong.x());
    const int samples = int(length) + 1;
    const Samples pixels(picture.grey);
    auto at = [&](int i, double offset) {
        const QPointF p = from + unitAlong * double(i) + normal * offset;
        return pixels.dark(p.x(), p.y());
    };
    std::vector<char> reference(samples);
    for (int i = 0; i < samples; ++i)
        reference[i] = at(i, 0);
    const long darkCount = std::count(reference.begin(), reference.end(), 1);
    auto matches = [&](double offset) {
        long same = 0, dark = 0;
        for (int i = 0; i < samples; ++i) {
            const bool bit = at(i, offset);
            same += bit == bool(reference[i]);
            dark += bit;
        }
        // Mostly the same pattern, and still carrying bars.
        return same >= samples * 85 / 100 && dark * 2 >= darkCount;
    };
    const int limit = std::max(picture.grey.width(), picture.grey.height());
    int up = 0, down = 0;
    while (up < limit && matches(up + 1))
        ++up;
    while (down < limit && matches(-(down + 1)))
        ++down;
    const QPointF a = normal * double(up + 1), b = normal * double(-(down + 1));
    return QPolygonF({from + b, to + b, to + a, from + a});
}

} // namespace

namespace {

// The library's search as the reader uses it: one symbol at a time, every
// symbology, sideways too. The thorough search looks at every row and every
// place a symbol could start; the quick one looks at a few rows and the likely
// places, and finds a clearly printed symbol in a fraction of the time. Only a
// search that finds nothing costs about the same either way.
ZXing::DecodeHints searchHints(bool thorough)
{
    ZXing::DecodeHints hints;
    hints.setTryHarder(thorough);
    hints.setTryRotate(true);
    hints.setMaxNumberOfSymbols(1);
    // The smaller copies are made here, below (`search`).
    hints.setTryDownscale(false);
    return hints;
}

// The library also looks at copies of a large picture a third the size
// each way (each pixel the rounded mean of nine), down to one whose longer
// side is at most 500 pixels, in turn after the picture itself, and stops
// at the first that shows a symbol; but it makes every copy before it looks
// at the first, for every symbol read. Here each is made only once the one
// before showed nothing, which finds the same symbol at the same place.
constexpr int copyFactor = 3, copiesAbove = 500;

ZXing::Result search(const QImage& grey, const ZXing::DecodeHints& hints)
{
    const int width = grey.width(), height = grey.height();
    ZXing::Result result = ZXing::ReadBarcode(ZXing::ImageView(grey.constBits(), width, height, ZXing::ImageFormat::Lum,
                                                               int(grey.bytesPerLine())),
                                              hints);
    std::vector<std::uint8_t> copy;
    const std::uint8_t* from = grey.constBits();
    int fromWidth = width, fromHeight = height, fromStride = int(grey.bytesPerLine());
    while (!result.isValid() && std::max(fromWidth, fromHeight) > copiesAbove) {
        const int w = fromWidth / copyFactor, h = fromHeight / copyFactor;
        std::vector<std::uint8_t> smaller(std::size_t(w) * std::size_t(h));
        // Each row of the copy from its three rows of the picture, three
        // columns at a time.
        static_assert(copyFactor == 3);
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* top = from + std::size_t(y * copyFactor) * fromStride;
            const std::uint8_t* middle = top + fromStride;
            const std::uint8_t* bottom = middle + fromStride;
            std::uint8_t* out = smaller.data() + std::size_t(y) * w;
            for (int x = 0; x < w; ++x, top += 3, middle += 3, bottom += 3) {
                const int sum = copyFactor * copyFactor / 2 + top[0] + top[1] + top[2] + middle[0] + middle[1] +
                                middle[2] + bottom[0] + bottom[1] + bottom[2];
                out[x] = std::uint8_t(sum / (copyFactor * copyFactor));
            }
        }
        copy = std::move(smaller);
        from = copy.data();
        fromWidth = w;
        fromHeight = h;
        fromStride = w;
        if (w == 0 || h == 0)
            break;
        result = ZXing::ReadBarcode(ZXing::ImageView(from, w, h, ZXing::ImageFormat::Lum, w), hints);
        if (result.isValid())
            result.setPosition(ZXing::Scale(result.position(), width / w));
    }
    return result;
}

enum class Rounds {
    thorough,   // every round searches thoroughly
    quickFirst, // the first round tries the quick search before the thorough one
    quickOnly,  // quick searches, until one finds nothing
};

// Reads until a search finds nothing, or until every payload of `enough` has
// been found.
QList<FoundBarcode> readSymbols(const QImage& image, Rounds rounds, const QSet<QString>& enough = {})
{
    QList<FoundBarcode> found;
    if (image.isNull())
        return found;
    Picture picture{image.convertToFormat(QImage::Format_Grayscale8)};
    const double w = picture.grey.width(), h = picture.grey.height();
    static const ZXing::DecodeHints thorough = searchHints(true), quick = searchHints(false);

    for (int round = 0; round < maxSymbols; ++round) {
        const bool quickSearch = rounds == Rounds::quickOnly || (rounds == Rounds::quickFirst && round == 0);
        ZXing::Result result = search(picture.grey, quickSearch ? quick : thorough);
        if (!result.isValid() && quickSearch && rounds != Rounds::quickOnly)
            result = search(picture.grey, thorough);
        if (!result.isValid())
            break;
        const ZXing::Position& quad = result.position();
        const bool linear = !ZXing::BarcodeFormats(ZXing::BarcodeFormat::MatrixCodes).testFlag(result.format());
        const QPointF bottomLeft = point(quad.bottomLeft()), bottomRight = point(quad.bottomRight());
        QPolygonF area({point(quad.topLeft()), point(quad.topRight()), bottomRight, bottomLeft});
        if (linear) {
            // The scan line runs through the middle of the thin quadrilateral.
            const QPointF left = (point(quad.topLeft()) + bottomLeft) / 2;
            const QPointF right = (point(quad.topRight()) + bottomRight) / 2;
            area = linearExtent(picture, left, right);
        }
        QRectF pixels = area.boundingRect();
        // At least one pixel thick, so overlapping reads intersect.
        pixels.setWidth(std::max(1.0, pixels.width()));
        pixels.setHeight(std::max(1.0, pixels.height()));

        // Paint the symbol out before the next read, a little generously.
        {
            QPainter painter(&picture.grey);
            painter.setPen(QPen(Qt::white, 3));
            painter.setBrush(Qt::white);
            painter.drawPolygon(area);
        }

        const QString payload = QString::fromStdString(result.text());
        if (payload.isEmpty())
            continue;
        FoundBarcode barcode;
        barcode.payload = payload;
        barcode.symbology = QString::fromLatin1(ZXing::ToString(result.format()));
        // y flipped: the picture's rows run down, the box's y runs up.
        barcode.box = QRectF(pixels.x() / w, (h - pixels.bottom()) / h, pixels.width() / w, pixels.height() / h);
        barcode.degrees = std::atan2(-(bottomRight.y() - bottomLeft.y()), bottomRight.x() - bottomLeft.x()) * 180.0 /
                          std::numbers::pi;
        barcode.isLinear = linear;
        const bool repeated = std::any_of(found.cbegin(), found.cend(), [&](const FoundBarcode& earlier) {
            return earlier.payload == barcode.payload && earlier.box.intersects(barcode.box);
        });
        if (!repeated)
            found.append(barcode);
        if (!enough.isEmpty() && std::all_of(enough.cbegin(), enough.cend(), [&](const QString& wanted) {
                return std::any_of(found.cbegin(), found.cend(),
                                   [&](const FoundBarcode& read) { return read.payload == wanted; });
            }))
            break;
    }
    return found;
}

} // namespace

namespace {

// Dark enough for the reader's binarizer to take as a bar or a module: it
// adapts to faint print, so this is lighter than the ink maps' threshold.
constexpr int darkBelow = 232;

// One truth value a pixel, row by row from the top, and whether each row
// holds any: most of a page is paper, and rows of paper are passed over.
struct DarkGrid {
    int width = 0, height = 0;
    std::vector<std::uint8_t> dark;
    std::vector<std::uint8_t> inked;

    const std::uint8_t* row(int y) const { return dark.data() + std::size_t(y) * width; }
};

// Marks the pixels of upright dark runs at least `tall` long: each column's
// run is counted down the rows and marked where it ends.
std::vector<std::uint8_t> tallRunsDown(const DarkGrid& grid, int tall)
{
    const int w = grid.width, h = grid.height;
    std::vector<std::uint8_t> marked(std::size_t(w) * h);
    std::vector<int> run(w, 0);
    std::vector<std::uint8_t> open(std::size_t(w) + 8, 0); // run[x] != 0, eight columns at a time
    int running = 0; // columns with a run open
    const auto end = [&](int x, int below) {
        if (run[x] >= tall) {
            for (int y = below - run[x]; y < below; ++y)
                marked[std::size_t(y) * w + x] = 1;
        }
        run[x] = 0;
        open[x] = 0;
        --running;
    };
    for (int y = 0; y < h; ++y) {
        if (!grid.inked[y]) {
            for (int x = 0; running > 0 && x < w; ++x) {
                if (run[x])
                    end(x, y);
            }
            continue;
        }
        const std::uint8_t* dark = grid.row(y);
        for (int x = 0; x < w; ++x) {
            // Eight columns of paper with no run open are passed at once.
            if (x % 8 == 0 && x + 8 <= w) {
                std::uint64_t eight, opened;
                std::memcpy(&eight, dark + x, 8);
                std::memcpy(&opened, open.data() + x, 8);
                if ((eight | opened) == 0) {
                    x += 7;
                    continue;
                }
            }
            if (dark[x]) {
                running += run[x] == 0;
                open[x] = 1;
                ++run[x];
            } else if (run[x]) {
                end(x, y);
            }
        }
    }
    for (int x = 0; running > 0 && x < w; ++x) {
        if (run[x])
            end(x, h);
    }
    return marked;
}

// The next dark or marked pixel of a row at or after `x`, or `w`.
int nextSet(const std::uint8_t* row, int x, int w)
{
    const void* found = std::memchr(row + x, 1, std::size_t(w - x));
    return found ? int(static_cast<const std::uint8_t*>(found) - row) : w;
}

// Marks the pixels of dark runs along the rows at least `tall` long.
std::vector<std::uint8_t> tallRunsAcross(const DarkGrid& grid, int tall)
{
    const int w = grid.width, h = grid.height;
    std::vector<std::uint8_t> marked(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        if (!grid.inked[y])
            continue;
        const std::uint8_t* dark = grid.row(y);
        std::uint8_t* mark = marked.data() + std::size_t(y) * w;
        for (int x = nextSet(dark, 0, w); x < w; x = nextSet(dark, x, w)) {
            const int start = x;
            while (x < w && dark[x])
                ++x;
            if (x - start >= tall)
                std::fill(mark + start, mark + x, std::uint8_t(1));
        }
    }
    return marked;
}

// At least `count` marked strokes side by side along one row, none further
// than `gap` pixels from the one before.
bool strokesAlongARow(const std::vector<std::uint8_t>& marked, int w, int h, int gap, int count)
{
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = marked.data() + std::size_t(y) * w;
        int strokes = 0, lastEnd = -1;
        for (int x = nextSet(row, 0, w); x < w; x = nextSet(row, x, w)) {
            const int start = x;
            while (x < w && row[x])
                ++x;
            strokes = lastEnd >= 0 && start - lastEnd <= gap ? strokes + 1 : 1;
            lastEnd = x;
            if (strokes >= count)
                return true;
        }
    }
    return false;
}

// The same down one column, every column at once.
bool strokesDownAColumn(const std::vector<std::uint8_t>& marked, int w, int h, int gap, int count)
{
    std::vector<int> strokes(w, 0), lastEnd(w, -1);
    std::vector<std::uint8_t> inStroke(w, 0);
    int open = 0; // columns in a stroke
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = marked.data() + std::size_t(y) * w;
        if (nextSet(row, 0, w) == w) {
            // Nothing marked: the strokes still open end here.
            for (int x = 0; open > 0 && x < w; ++x) {
                if (inStroke[x]) {
                    lastEnd[x] = y;
                    inStroke[x] = 0;
                    --open;
                }
            }
            continue;
        }
        for (int x = 0; x < w; ++x) {
            if (row[x] && !inStroke[x]) {
                strokes[x] = lastEnd[x] >= 0 && y - lastEnd[x] <= gap ? strokes[x] + 1 : 1;
                if (strokes[x] >= count)
                    return true;
                ++open;
            } else if (!row[x] && inStroke[x]) {
                lastEnd[x] = y;
                --open;
            }
            inStroke[x] = row[x];
        }
    }
    return false;
}

// A run of bars, upright or on its side: at least `count` dark strokes side by
// side, each at least `tall` pixels long and crossing one common line, none
// further than `gap` pixels from the one before.
bool runOfBars(const DarkGrid& grid, int tall, int gap, int count)
{
    const int w = grid.width, h = grid.height;
    return strokesAlongARow(tallRunsDown(grid, tall), w, h, gap, count) ||
           strokesDownAColumn(tallRunsAcross(grid, tall), w, h, gap, count);
}

// A module grid: a square of `side` pixels with ink in every one of its rows
// and every one of its columns, at least two separate strokes across half of
// its rows and half of its columns, and dark over at least a third of it, as
// modules are about half. Text leaves clean rows between its lines, or where
// letters reach across them is thin strokes over paper; rules and frames,
// even where they cross, are one stroke across.
bool moduleGrid(const DarkGrid& grid, int side)
{
    const int w = grid.width, h = grid.height;
    if (w < side || h < side)
        return false;
    const int step = std::max(1, side / 4), bands = (w - side) / step + 1;
    // For each band of columns [b * step, b * step + side) and each row: the
    // strokes that cross the row within the band and its dark pixels.
    std::vector<std::uint16_t> bandStrokes(std::size_t(bands) * h), bandDark(std::size_t(bands) * h);
    std::vector<std::uint16_t> starts(w + 1), darks(w + 1);
    for (int y = 0; y < h; ++y) {
        if (!grid.inked[y])
            continue; // no strokes, no dark pixels
        const std::uint8_t* dark = grid.row(y);
        starts[0] = darks[0] = 0;
        for (int x = 0; x < w; ++x) {
            starts[x + 1] = starts[x] + (dark[x] && (x == 0 || !dark[x - 1]));
            darks[x + 1] = darks[x] + dark[x];
        }
        for (int b = 0; b < bands; ++b) {
            const int from = b * step;
            bandStrokes[std::size_t(b) * h + y] = starts[from + side] - starts[from + 1] + dark[from];
            bandDark[std::size_t(b) * h + y] = darks[from + side] - darks[from];
        }
    }
    // Strokes that begin above each row in each column (a stroke begins at a
    // dark pixel with paper or the edge above it), counted only once a square
    // asks: on a page of text none does.
    std::vector<std::uint16_t> columnStarts;
    const auto countColumnStarts = [&] {
        columnStarts.assign(std::size_t(w) * (h + 1), 0);
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* dark = grid.row(y);
            const std::uint8_t* above = y > 0 ? grid.row(y - 1) : nullptr;
            const std::uint16_t* columnsHere = columnStarts.data() + std::size_t(y) * w;
            std::uint16_t* columnsNext = columnStarts.data() + std::size_t(y + 1) * w;
            for (int x = 0; x < w; ++x)
                columnsNext[x] = columnsHere[x] + (dark[x] && (!above || !above[x]));
        }
    };
    // The strokes of column x within the rows [from, from + side).
    const auto columnStrokes = [&](int x, int from) {
        return columnStarts[std::size_t(from + side) * w + x] - columnStarts[std::size_t(from + 1) * w + x] +
               grid.row(from)[x];
    };
    for (int b = 0; b < bands; ++b) {
        const std::uint16_t* strokes = bandStrokes.data() + std::size_t(b) * h;
        const std::uint16_t* dark = bandDark.data() + std::size_t(b) * h;
        const int x0 = b * step;
        // Over the rows [y0, y0 + side): how many are clean, how many crossed
        // twice, how many pixels dark.
        int clean = 0, twice = 0;
        long darkPixels = 0;
        for (int y = 0; y < h; ++y) {
            clean += strokes[y] == 0;
            twice += strokes[y] >= 2;
            darkPixels += dark[y];
            const int y0 = y + 1 - side;
            if (y0 < 0)
                continue;
            if (clean == 0 && 2 * twice >= side && 3 * darkPixels >= long(side) * side) {
                if (columnStarts.empty())
                    countColumnStarts();
                int columnsClean = 0, columnsTwice = 0;
                for (int x = x0; x < x0 + side && columnsClean == 0; ++x) {
                    const int n = columnStrokes(x, y0);
                    columnsClean += n == 0;
                    columnsTwice += n >= 2;
                }
                if (columnsClean == 0 && 2 * columnsTwice >= side)
                    return true;
            }
            clean -= strokes[y0] == 0;
            twice -= strokes[y0] >= 2;
            darkPixels -= dark[y0];
        }
    }
    return false;
}

// The dark pixels of a grey picture (or any picture, made grey).
DarkGrid darkGrid(const QImage& image)
{
    const QImage grey = image.format() == QImage::Format_Grayscale8 ? image
                                                                    : image.convertToFormat(QImage::Format_Grayscale8);
    DarkGrid grid{grey.width(), grey.height(), std::vector<std::uint8_t>(std::size_t(grey.width()) * grey.height()),
                  std::vector<std::uint8_t>(grey.height())};
    for (int y = 0; y < grid.height; ++y) {
        const uchar* row = grey.constScanLine(y);
        std::uint8_t* out = grid.dark.data() + std::size_t(y) * grid.width;
        std::uint8_t any = 0;
        int x = 0;
        // Eight pixels at a time, most of a page being paper: a byte is dark
        // unless its top bit is set and its other seven bits, with what takes
        // them to 128 from the threshold added, set it too; no sum carries
        // into the next byte.
        static_assert(darkBelow >= 128 && darkBelow <= 256);
        constexpr std::uint64_t ones = 0x0101010101010101, tops = 0x80 * ones, lows = 0x7F * ones;
        for (; x + 8 <= grid.width; x += 8) {
            std::uint64_t pixels;
            std::memcpy(&pixels, row + x, 8);
            const std::uint64_t light = pixels & ((pixels & lows) + (256 - darkBelow) * ones) & tops;
            const std::uint64_t dark = (~light & tops) >> 7;
            std::memcpy(out + x, &dark, 8);
            any |= std::uint8_t(dark != 0);
        }
        for (; x < grid.width; ++x) {
            out[x] = row[x] < darkBelow;
            any |= out[x];
        }
        grid.inked[y] = any;
    }
    return grid;
}

} // namespace

bool mayHoldSymbols(const QImage& image, double dpi)
{
    if (image.isNull() || !(dpi > 0))
        return false;
    // Sums below are counted in 16 bits.
    if (image.width() > 65535 || image.height() > 65535)
        return true;
    const DarkGrid grid = darkGrid(image);
    const auto pixels = [dpi](double points) { return std::max(1, int(std::lround(points * dpi / 72))); };
    const int tall = pixels(barHeight), gap = pixels(barGap), side = pixels(gridSide);
    return runOfBars(grid, tall, gap, barCount) || moduleGrid(grid, side);
}

bool showsBarcodeBars(const QImage& image, double dpi)
{
    if (image.isNull() || !(dpi > 0))
        return false;
    if (image.width() > 65535 || image.height() > 65535)
        return true;
    const auto pixels = [dpi](double points) { return std::max(1, int(std::lround(points * dpi / 72))); };
    const DarkGrid grid = darkGrid(image);
    return runOfBars(grid, pixels(barHeight), pixels(barGap), barcodeBarCount) ||
           runOfBars(grid, pixels(barcodeBarHeight), pixels(barGap), barCount);
}

QList<FoundBarcode> read(const QImage& image)
{
    return readSymbols(image, Rounds::thorough);
}

QSet<QString> payloads(const std::optional<QImage>& image, Search search)
{
    QSet<QString> texts;
    if (!image)
        return texts;
    for (const FoundBarcode& barcode :
         readSymbols(*image, search == Search::quickStart ? Rounds::quickFirst : Rounds::thorough))
        texts.insert(barcode.payload);
    return texts;
}

std::optional<QSet<QString>> quickPayloads(const QImage& image, const QSet<QString>& wanted)
{
    if (wanted.isEmpty())
        return std::nullopt;
    QSet<QString> texts;
    for (const FoundBarcode& barcode : readSymbols(image, Rounds::quickOnly, wanted))
        texts.insert(barcode.payload);
    if (!texts.contains(wanted))
        return std::nullopt;
    return texts;
}

} // namespace BarcodeReader

} // namespace VodudAde
