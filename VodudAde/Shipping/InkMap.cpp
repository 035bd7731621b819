/*
 * Turns a grey page picture into a grid of ones and zeros and works out where its printed blocks
 * lie. Dashed lines are recognised by how regular their dashes and gaps are, turned into a mask,
 * and left out when the remaining ink is grouped or a rectangle is shrunk to it. A mask is indexed
 * like the ink, so it has to come from a map of the same width and height. Pixel rows count down
 * while page points count up, and the flip between them is made when rectangles are turned into
 * pixels or back. Finished groupings are kept under a lock.
 */
#include "Shipping/InkMap.h"

#include "Shipping/ConverterMeasures.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace VodudAde {

namespace {

int roundHalfAway(double value)
{
    return int(std::round(value));
}

// The pixels a length in points covers on a map of this unit.
int pixelsFor(double points, double unit)
{
    // The floor of one pixel keeps a short distance from vanishing: 0.5 pt at 1.44 pt a pixel
    // rounds to 0 and becomes 1.
    return std::max(1, roundHalfAway(points / unit));
}

struct Run {
    int start = 0;
    int length = 0;
};

// Each run of set pixels along a row, as [start, end).
template <typename Take> void eachRun(const std::uint8_t* row, int length, Take take)
{
    for (int x = 0; x < length;) {
        if (!row[x]) {
            ++x;
            continue;
        }
        const int start = x;
        while (x < length && row[x])
            ++x;
        take(start, x);
    }
}

} // namespace

std::optional<QSize> InkMap::pixelSize(const QSizeF& page, double dpi)
{
    // A page of 612 × 792 pt at 50 dpi gives 425 × 550.
    const double w = std::round(page.width() * dpi / 72.0), h = std::round(page.height() * dpi / 72.0);
    // Checked in floating point before anything becomes an integer.
    if (!std::isfinite(w) || !std::isfinite(h) || w <= 2 || h <= 2 || w * h > double(maxPixels))
        return std::nullopt;
    return QSize(int(w), int(h));
}

std::optional<InkMap> InkMap::fromImage(const QImage& image, const QSizeF& page)
{
    // Written as !(x > 0) so that a NaN side is refused along with zero and negative ones; the
    // product is taken in 64 bits because two int sides could overflow.
    if (image.isNull() || !(page.width() > 0) || !(page.height() > 0) ||
        std::int64_t(image.width()) * image.height() > maxPixels)
        return std::nullopt;
    const QImage grey = image.format() == QImage::Format_Grayscale8 ? image
                                                                   : image.convertToFormat(QImage::Format_Grayscale8);
    InkMap map;
    map.width = grey.width();
    map.height = grey.height();
    // One unit serves both axes and comes from the width alone (612 pt over 425 pixels is 1.44),
    // so the picture must have the page's proportions for heights to come out right.
    map.unit = page.width() / map.width;
    map.pageSize = page;
    map.ink.assign(std::size_t(map.width) * map.height, 0);
    // Grey rows are padded to four bytes: read them one scan line at a time.
    for (int y = 0; y < map.height; ++y) {
        const uchar* row = grey.constScanLine(y);
        std::uint8_t* out = map.ink.data() + std::size_t(y) * map.width;
        for (int x = 0; x < map.width; ++x)
            out[x] = row[x] < inkBelow ? 1 : 0;
    }
    return map;
}

int InkMap::pixels(double points) const
{
    return pixelsFor(points, unit);
}

// Each row is judged by itself, cheapest test first: enough ink, bare rows two away, at least
// eight runs, a long enough span, a middling fill, then dashes and gaps of even size. Rows that
// pass and follow one another become one line.
QList<CutLine> InkMap::cutLinesAlong(const Grid& grid, int rowLength, int rows, double unit)
{
    QList<CutLine> lines;
    if (rowLength <= 0 || rows <= 0 || grid.size() < std::size_t(rowLength) * rows)
        return lines;
    std::vector<int> counts(rows, 0);
    for (int r = 0; r < rows; ++r) {
        const std::uint8_t* row = grid.data() + std::size_t(r) * rowLength;
        // Only cells holding exactly 1 are counted, so a grid must not use other values for set.
        counts[r] = int(std::count(row, row + rowLength, 1));
    }
    const int minSpan = std::max({int(0.4 * rowLength), pixelsFor(ConverterMeasures::shortestCutLine, unit), 1});
    const int longestDash = pixelsFor(ConverterMeasures::longestDash, unit);
    // Rows off the grid count as bare, so a line along its edge can still pass the neighbour test.
    // That test looks two rows away, which lets a line two pixels thick through: a row of 100 set
    // pixels is dropped once either of those rows holds 30.
    auto countAt = [&](int r) { return r < 0 || r >= rows ? 0 : counts[r]; };

    std::vector<Run> runs;
    std::vector<int> lengths;
    for (int r = 0; r < rows; ++r) {
        const int n = counts[r];
        if (n < 8)
            continue;
        // A thin line, not part of a block of ink.
        if (10 * countAt(r - 2) >= 3 * n || 10 * countAt(r + 2) >= 3 * n)
            continue;
        const std::uint8_t* row = grid.data() + std::size_t(r) * rowLength;
        runs.clear();
        eachRun(row, rowLength, [&](int start, int end) { runs.push_back({start, end - start}); });
        if (runs.size() < 8)
            continue;
        const int first = runs.front().start;
        const int last = runs.back().start + runs.back().length - 1;
        const int span = last - first + 1;
        if (span < minSpan)
            continue;
        // The share of the span that is inked: 100 pixels over a span of 200 give 0.5 and pass,
        // while a solid rule gives 1 and a few scattered dots fall below 0.2.
        const double fill = double(n) / span;
        if (fill < 0.2 || fill > 0.85)
            continue;
        lengths.clear();
        for (const Run& run : runs)
            lengths.push_back(run.length);
        std::sort(lengths.begin(), lengths.end());
        // With a median dash of 4 pixels the longest may be 14. The added 2 gives very short
        // dashes room for rounding: a median of 1 still allows 5.
        const int median = lengths[lengths.size() / 2];
        if (median > longestDash || lengths.back() > 3 * median + 2)
            continue;
        // A dashed line is spaced as evenly as it is dashed. A line of small
        // print across a sheet of labels shrunk to fit breaks into dashes
        // too, but its words, and the labels, stand further apart than its
        // letters.
        lengths.clear();
        // At least eight runs got this far, so there are seven gaps or more and the median below
        // has something to read.
        for (std::size_t k = 1; k < runs.size(); ++k)
            lengths.push_back(runs[k].start - (runs[k - 1].start + runs[k - 1].length));
        std::sort(lengths.begin(), lengths.end());
        if (lengths.back() > 3 * lengths[lengths.size() / 2] + 2)
            continue;
        // Only a row directly below the last line's final row extends it: a line at 40 with
        // thickness 1 takes in row 41, but row 42 would start a new one. The ends widen to cover
        // both rows.
        if (!lines.isEmpty() && r == lines.last().position + lines.last().thickness) {
            CutLine& line = lines.last();
            line.thickness += 1;
            line.start = std::min(line.start, first);
            line.end = std::max(line.end, last);
        } else {
            lines.append(CutLine{true, r, 1, first, last});
        }
    }
    return lines;
}

// The row finder serves both directions: columns are laid out as rows of a second grid, each
// `height` cells long, and searched the same way.
QList<CutLine> InkMap::cutLines() const
{
    QList<CutLine> lines = cutLinesAlong(ink, width, height, unit);
    Grid transposed(ink.size(), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            transposed[std::size_t(x) * height + y] = ink[std::size_t(y) * width + x];
    }
    for (CutLine line : cutLinesAlong(transposed, height, width, unit)) {
        // In the transposed grid a row number is already a column of the page and the ends are
        // already page rows, so the direction is all that changes.
        line.horizontal = false;
        lines.append(line);
    }
    return lines;
}

InkMap::Grid InkMap::erase(const QList<CutLine>& lines) const
{
    Grid mask(std::size_t(width) * height, 0);
    const int overhang = pixels(ConverterMeasures::cutLineOverhang);
    for (const CutLine& line : lines) {
        const int alongLast = line.horizontal ? width - 1 : height - 1;
        // The ends are clamped here, so only the rows or columns across the line can still fall
        // off the grid in the loop below.
        const int from = std::max(0, line.start - overhang);
        const int to = std::min(alongLast, line.end + overhang);
        // Both limits are included, giving two more than the thickness: position 40 and thickness
        // 2 mask 39 to 42.
        for (int across = line.position - 1; across <= line.position + line.thickness; ++across) {
            for (int along = from; along <= to; ++along) {
                const int x = line.horizontal ? along : across;
                const int y = line.horizontal ? across : along;
                if (x < 0 || y < 0 || x >= width || y >= height)
                    continue;
                mask[std::size_t(y) * width + x] = 1;
            }
        }
    }
    return mask;
}

// The pixel limits are inclusive, hence the added ones: a single pixel is one unit wide. The
// rectangle's y is the lower edge of the lowest row, so row 549 at 1.44 pt on a 792 pt page gives
// 0.
QRectF InkMap::rectOfPixels(int minX, int minY, int maxX, int maxY) const
{
    return QRectF(minX * unit, pageSize.height() - (maxY + 1) * unit, (maxX - minX + 1) * unit,
                  (maxY - minY + 1) * unit);
}

struct InkMap::Grouped {
    struct Kept {
        Grid mask;
        double gap;
        QList<InkRegion> regions;
    };
    static constexpr std::size_t most = 4;
    // Held for every read or write of the fields below, since copies of a map may be used on
    // different threads.
    std::mutex lock;
    // What the kept groupings were made of: a map whose fields have changed
    // since starts afresh.
    int width = 0, height = 0;
    double unit = 0;
    QSizeF pageSize;
    Grid ink;
    std::vector<Kept> kept; // the latest last
};

InkMap::InkMap() : m_grouped(std::make_shared<Grouped>()) {}

// Looks for an earlier answer under the lock, groups without it, then takes it again to store the
// result. The comparisons cover the whole ink and mask, so a changed pixel is never answered with
// old blocks.
QList<InkRegion> InkMap::regions(const Grid& mask, double gap) const
{
    // A map that has been moved from has given its cache away and groups without one.
    if (!m_grouped)
        return groupRegions(mask, gap);
    Grouped& grouped = *m_grouped;
    {
        const std::lock_guard locker(grouped.lock);
        if (grouped.width == width && grouped.height == height && grouped.unit == unit &&
            grouped.pageSize == pageSize && grouped.ink == ink) {
            for (const Grouped::Kept& kept : grouped.kept) {
                if (kept.gap == gap && kept.mask == mask)
                    return kept.regions;
            }
        }
    }
    // Grouping is the slow part and runs unlocked, so other copies aren't held up. Two threads may
    // therefore group the same thing at once and each store it.
    QList<InkRegion> found = groupRegions(mask, gap);
    const std::lock_guard locker(grouped.lock);
    // Compared again because another copy may have refilled the cache while the lock was free.
    // Blocks kept for different ink must go before this result is added.
    if (grouped.width != width || grouped.height != height || grouped.unit != unit ||
        grouped.pageSize != pageSize || grouped.ink != ink) {
        grouped.width = width;
        grouped.height = height;
        grouped.unit = unit;
        grouped.pageSize = pageSize;
        grouped.ink = ink;
        grouped.kept.clear();
    }
    // The front entry is the one stored longest ago; finding an entry again doesn't move it back.
    if (grouped.kept.size() >= Grouped::most)
        grouped.kept.erase(grouped.kept.begin());
    grouped.kept.push_back({mask, gap, found});
    return found;
}

// Ink is widened by the reach so that nearby marks touch, the touching cells are joined into
// groups, and each group is then measured by its original clean pixels alone, so the widening
// never enlarges a block.
QList<InkRegion> InkMap::groupRegions(const Grid& mask, double gap) const
{
    QList<InkRegion> found;
    const std::size_t n = std::size_t(width) * height;
    if (ink.size() < n || mask.size() < n)
        return found;
    const int reach = pixels(gap);
    Grid clean(n);
    for (std::size_t i = 0; i < n; ++i)
        clean[i] = ink[i] & std::uint8_t(!mask[i]);

    // Widen along rows, then down columns, each with running counts of the
    // set pixels inside the window (each pixel enters once and leaves once).
    // The columns are counted a row at a time, so every pass runs along rows.
    Grid across(n, 0), closed(n, 0);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = clean.data() + std::size_t(y) * width;
        std::uint8_t* out = across.data() + std::size_t(y) * width;
        int count = 0;
        // The count starts with the cells before `reach`; the loop adds the one at the window's
        // far end. With a reach of 2, column 0 sees cells 0 to 2, and cell 0 leaves at column 3.
        for (int x = 0; x < std::min(width, reach); ++x)
            count += in[x];
        for (int x = 0; x < width; ++x) {
            if (x + reach < width)
                count += in[x + reach];
            if (x - reach - 1 >= 0)
                count -= in[x - reach - 1];
            out[x] = count > 0;
        }
    }
    std::vector<int> counts(std::size_t(width), 0);
    // Adds or removes a whole row of the widened grid, so each entry of `counts` holds the set
    // cells of its column within the window.
    const auto addRow = [&](int y, int sign) {
        const std::uint8_t* row = across.data() + std::size_t(y) * width;
        for (int x = 0; x < width; ++x)
            counts[std::size_t(x)] += sign * row[x];
    };
    for (int y = 0; y < std::min(height, reach); ++y)
        addRow(y, 1);
    for (int y = 0; y < height; ++y) {
        if (y + reach < height)
            addRow(y + reach, 1);
        if (y - reach - 1 >= 0)
            addRow(y - reach - 1, -1);
        const std::size_t row = std::size_t(y) * width;
        // Masked cells are taken out after the widening because it reaches over them; otherwise
        // blocks on either side of a cut line would join through it.
        for (int x = 0; x < width; ++x)
            closed[row + x] = counts[std::size_t(x)] > 0 && !mask[row + x];
    }

    // 4-connected groups, as runs along the rows joined to the runs they
    // touch in the row above. A group is listed where its first pixel lies,
    // row by row from the top.
    struct Group {
        // The group's own index while it stands for itself, else the index of a group it was
        // joined to.
        int parent;
        std::size_t first;
        int clean = 0;
        // Means something only while `clean` is above 0.
        int minX = 0, minY = 0, maxX = -1, maxY = -1;
    };
    std::vector<Group> groups;
    const auto root = [&](int g) {
        while (groups[std::size_t(g)].parent != g) {
            // Each step points a group at its grandparent, which shortens the chain for later
            // lookups.
            groups[std::size_t(g)].parent = groups[std::size_t(groups[std::size_t(g)].parent)].parent;
            g = groups[std::size_t(g)].parent;
        }
        return g;
    };
    const auto join = [&](int a, int b) {
        a = root(a);
        b = root(b);
        if (a == b)
            return;
        Group& keep = groups[std::size_t(std::min(a, b))];
        Group& gone = groups[std::size_t(std::max(a, b))];
        gone.parent = int(&keep - groups.data());
        keep.first = std::min(keep.first, gone.first);
        // A group made only of widened cells has no real bounds, and merging its zeros would
        // stretch the box to the page's corner.
        if (gone.clean > 0) {
            if (keep.clean == 0) {
                keep.minX = gone.minX, keep.minY = gone.minY, keep.maxX = gone.maxX, keep.maxY = gone.maxY;
            } else {
                keep.minX = std::min(keep.minX, gone.minX);
                keep.minY = std::min(keep.minY, gone.minY);
                keep.maxX = std::max(keep.maxX, gone.maxX);
                keep.maxY = std::max(keep.maxY, gone.maxY);
            }
            keep.clean += gone.clean;
        }
    };
    struct Span {
        int from, to, group; // [from, to)
    };
    std::vector<Span> above, here;
    for (int y = 0; y < height; ++y) {
        const std::size_t row = std::size_t(y) * width;
        const std::uint8_t* set = closed.data() + row;
        const std::uint8_t* cleanRow = clean.data() + row;
        here.clear();
        // Runs come from left to right, so the spans passed in the row above need no second look.
        std::size_t a = 0;
        eachRun(set, width, [&](int from, int to) {
            Group group{int(groups.size()), row + std::size_t(from)};
            for (int c = from; c < to; ++c) {
                if (cleanRow[c]) {
                    if (group.clean == 0)
                        group.minX = c;
                    group.maxX = c;
                    ++group.clean;
                }
            }
            group.minY = group.maxY = y;
            groups.push_back(group);
            const int g = int(groups.size()) - 1;
            here.push_back({from, to, g});
            // Ends are exclusive: a span [2, 5) above and a run [5, 9) here meet only at a corner
            // and stay apart.
            while (a < above.size() && above[a].to <= from)
                ++a;
            // Walks ahead with its own index, since a wide span above may also touch the next run
            // in this row.
            for (std::size_t b = a; b < above.size() && above[b].from < to; ++b)
                join(g, above[b].group);
        });
        std::swap(above, here);
    }
    std::vector<int> roots;
    for (int g = 0; g < int(groups.size()); ++g) {
        if (groups[std::size_t(g)].parent == g)
            roots.push_back(g);
    }
    std::sort(roots.begin(), roots.end(),
              [&](int a, int b) { return groups[std::size_t(a)].first < groups[std::size_t(b)].first; });
    for (int g : roots) {
        const Group& group = groups[std::size_t(g)];
        if (group.clean == 0)
            continue;
        const QRectF rect = rectOfPixels(group.minX, group.minY, group.maxX, group.maxY);
        // Drops specks: at 1.44 pt a pixel the longer side needs 8 pixels (11.52 pt), as 7 give
        // 10.08.
        if (group.clean >= 4 && std::max(rect.width(), rect.height()) >= 11)
            found.append(InkRegion{rect, group.clean});
    }
    return found;
}

// Takes in each pixel the rectangle covers even partly, with inclusive limits. At 2 pt a pixel, 3
// to 9 pt gives columns 1 to 4; a right edge at exactly 8 stops at column 3.
InkMap::PixelBounds InkMap::pixelBounds(const QRectF& rect) const
{
    const double h = pageSize.height();
    // Compares before converting, because casting a double outside int's range is undefined; NaN
    // fails the first test and gives the lower limit.
    auto clampToInt = [](double v, int lo, int hi) {
        if (!(v >= lo))
            return lo;
        if (!(v <= hi))
            return hi;
        return int(v);
    };
    PixelBounds b;
    // The first pixel may go up to `width` and the last down to -1, so a rectangle off the page
    // ends up with its last before its first, which tighten takes as empty.
    b.x0 = clampToInt(std::floor(rect.left() / unit), 0, width);
    b.x1 = clampToInt(std::ceil(rect.right() / unit) - 1, -1, width - 1);
    // QRectF's bottom() is its larger y, which is the upper edge here, so it gives the first row.
    b.y0 = clampToInt(std::floor((h - rect.bottom()) / unit), 0, height);
    b.y1 = clampToInt(std::ceil((h - rect.top()) / unit) - 1, -1, height - 1);
    return b;
}

std::optional<QRectF> InkMap::tighten(const Grid& mask, const QRectF& rect) const
{
    const PixelBounds b = pixelBounds(rect);
    if (b.x1 < b.x0 || b.y1 < b.y0)
        return std::nullopt;
    int count = 0;
    int minX = width, minY = height, maxX = -1, maxY = -1;
    for (int y = b.y0; y <= b.y1; ++y) {
        for (int x = b.x0; x <= b.x1; ++x) {
            const std::size_t i = std::size_t(y) * width + x;
            if (!ink[i] || mask[i])
                continue;
            ++count;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (count < 4)
        return std::nullopt;
    // The bounds were rounded outwards to whole pixels, so the inked box can stick out past the
    // rectangle by part of a pixel; the intersection trims that.
    const QRectF inked = rectOfPixels(minX, minY, maxX, maxY).intersected(rect.normalized());
    return inked;
}

} // namespace VodudAde
