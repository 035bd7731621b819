// The ink map's cut lines, mask, regions and tightening, on grids made from
// text and on small drawn pages.
#include "Shipping/InkMap.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace VodudAde;

namespace {

// A map of the given pixel size over a page of unit 1.44 pt (Letter at 50 dpi).
InkMap blankMap(int width, int height, double unit = 1.44)
{
    InkMap map;
    map.width = width;
    map.height = height;
    map.unit = unit;
    map.pageSize = QSizeF(width * unit, height * unit);
    map.ink.assign(std::size_t(width) * height, 0);
    return map;
}

void ink(InkMap& map, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            map.ink[std::size_t(y) * map.width + x] = 1;
}

// Dashes of `dash` pixels with gaps of `gap` along a row.
void dashes(InkMap& map, int row, int from, int count, int dash, int gap)
{
    for (int i = 0; i < count; ++i)
        ink(map, from + i * (dash + gap), row, from + i * (dash + gap) + dash - 1, row);
}

// The blocks as the definition has them, pixel by pixel: a pixel is closed
// when clean ink lies within `reach` pixels along its row, then within
// `reach` rows of that down its column, and is not masked; closed pixels
// touching side by side are one block, listed where its first pixel lies.
// Slow, and written apart from the map's own grouping to check it.
QList<InkRegion> floodFilled(const InkMap& map, const InkMap::Grid& mask, int reach)
{
    const int w = map.width, h = map.height;
    const auto at = [w](int x, int y) { return std::size_t(y) * w + x; };
    const auto clean = [&](int x, int y) { return map.ink[at(x, y)] && !mask[at(x, y)]; };
    std::vector<std::uint8_t> across(map.ink.size()), closed(map.ink.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int d = -reach; d <= reach && !across[at(x, y)]; ++d)
                across[at(x, y)] = x + d >= 0 && x + d < w && clean(x + d, y);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool any = false;
            for (int d = -reach; d <= reach && !any; ++d)
                any = y + d >= 0 && y + d < h && across[at(x, y + d)];
            closed[at(x, y)] = any && !mask[at(x, y)];
        }
    QList<InkRegion> found;
    for (int start = 0; start < w * h; ++start) {
        if (!closed[std::size_t(start)])
            continue;
        std::vector<int> todo{start};
        closed[std::size_t(start)] = 0;
        int count = 0, minX = w, minY = h, maxX = -1, maxY = -1;
        while (!todo.empty()) {
            const int i = todo.back();
            todo.pop_back();
            const int x = i % w, y = i / w;
            if (clean(x, y)) {
                ++count;
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
            for (const auto& [nx, ny] : {std::pair(x - 1, y), std::pair(x + 1, y), std::pair(x, y - 1),
                                         std::pair(x, y + 1)}) {
                if (nx >= 0 && ny >= 0 && nx < w && ny < h && closed[at(nx, ny)]) {
                    closed[at(nx, ny)] = 0;
                    todo.push_back(ny * w + nx);
                }
            }
        }
        const QRectF rect(minX * map.unit, map.pageSize.height() - (maxY + 1) * map.unit,
                          (maxX - minX + 1) * map.unit, (maxY - minY + 1) * map.unit);
        if (count >= 4 && std::max(rect.width(), rect.height()) >= 11)
            found.append(InkRegion{rect, count});
    }
    return found;
}

bool sameRegions(const QList<InkRegion>& a, const QList<InkRegion>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const InkRegion& x, const InkRegion& y) {
        return x.rect == y.rect && x.pixels == y.pixels;
    });
}

} // namespace

TEST(InkMap, SizesAndLimits)
{
    EXPECT_EQ(InkMap::pixelSize({612, 792}, 50), QSize(425, 550));
    EXPECT_EQ(InkMap::pixelSize({2000 * 72 / 50.0, 2000 * 72 / 50.0}, 50), QSize(2000, 2000));
    EXPECT_FALSE(InkMap::pixelSize({2001 * 72 / 50.0, 2000 * 72 / 50.0}, 50));
    EXPECT_FALSE(InkMap::pixelSize({3, 792}, 50)); // 2.08 → 2 pixels: too narrow
    EXPECT_TRUE(InkMap::pixelSize({4, 792}, 50));  // 2.78 → 3
    EXPECT_FALSE(InkMap::pixelSize({1e300, 1e300}, 50));
    EXPECT_FALSE(InkMap::pixelSize({std::nan(""), 792}, 50));

    QImage page(425, 550, QImage::Format_Grayscale8);
    page.fill(255);
    page.setPixel(3, 4, qRgb(199, 199, 199));
    page.setPixel(5, 4, qRgb(200, 200, 200));
    const auto map = InkMap::fromImage(page, {612, 792});
    ASSERT_TRUE(map);
    EXPECT_DOUBLE_EQ(map->unit, 1.44);
    EXPECT_EQ(map->ink[4 * 425 + 3], 1);
    EXPECT_EQ(map->ink[4 * 425 + 5], 0);
}

TEST(InkMap, CutLinesAlongRows)
{
    // Seven dashes are too few; a solid rule is one run.
    InkMap map = blankMap(425, 60);
    dashes(map, 5, 10, 7, 10, 10);
    ink(map, 0, 10, 424, 10);
    dashes(map, 20, 40, 15, 10, 10); // 15 dashes: span 290 ≥ 170 and ≥ 150
    dashes(map, 40, 40, 15, 10, 10); // two rows thick
    dashes(map, 41, 40, 15, 10, 10);
    dashes(map, 50, 40, 15, 10, 10); // three rows thick: only the middle row is thin
    dashes(map, 51, 40, 15, 10, 10);
    dashes(map, 52, 40, 15, 10, 10);
    const QList<CutLine> lines = InkMap::cutLinesAlong(map.ink, map.width, map.height, map.unit);
    const QList<CutLine> expected{CutLine{true, 20, 1, 40, 329}, CutLine{true, 40, 2, 40, 329},
                                  CutLine{true, 51, 1, 40, 329}};
    EXPECT_EQ(lines, expected);

    // The longest dash may be at most three medians and two cells.
    for (int longest : {32, 33}) {
        InkMap uneven = blankMap(425, 5);
        dashes(uneven, 2, 0, 14, 10, 10);
        ink(uneven, 290, 2, 290 + longest - 1, 2);
        EXPECT_EQ(InkMap::cutLinesAlong(uneven.ink, 425, 5, 1.44).size(), longest == 32 ? 1 : 0) << longest;
    }
    // And the widest space at most three median spaces and two cells: a line
    // of small print across two labels shrunk onto a sheet breaks into dashes
    // as short as these, but with the labels further apart than its letters.
    for (int apart : {8, 9, 20}) {
        InkMap print = blankMap(425, 5);
        dashes(print, 2, 10, 40, 2, 2);
        dashes(print, 2, 10 + 160 - 2 + apart, 40, 2, 2);
        EXPECT_EQ(InkMap::cutLinesAlong(print.ink, 425, 5, 1.44).size(), apart == 8 ? 1 : 0) << apart;
    }
    // Fill above 0.85: dashes with one-cell gaps.
    InkMap dense = blankMap(425, 5);
    dashes(dense, 2, 0, 30, 10, 1);
    EXPECT_TRUE(InkMap::cutLinesAlong(dense.ink, 425, 5, 1.44).isEmpty());
}

TEST(InkMap, VerticalLinesAndTheMask)
{
    InkMap map = blankMap(425, 550);
    for (int i = 0; i < 15; ++i)
        ink(map, 200, 100 + i * 20, 200, 100 + i * 20 + 9);
    const QList<CutLine> lines = map.cutLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], (CutLine{false, 200, 1, 100, 389}));

    InkMap small = blankMap(425, 200);
    const InkMap::Grid mask = small.erase({CutLine{true, 100, 2, 100, 300}, CutLine{true, 150, 1, 20, 40}});
    auto at = [&](int x, int y) { return mask[std::size_t(y) * small.width + x]; };
    EXPECT_EQ(small.pixels(54), 38);
    EXPECT_TRUE(at(62, 99) && at(338, 102) && at(200, 101));
    EXPECT_FALSE(at(61, 100) || at(339, 100) || at(200, 98) || at(200, 103));
    EXPECT_TRUE(at(0, 150)); // the overhang stops at the edge
}

TEST(InkMap, RegionsCloseSmallGapsButNotAcrossCutLines)
{
    // Two blocks 10 pt (7 rows) apart with a dashed line between them that
    // runs across the whole page.
    InkMap map = blankMap(425, 550);
    ink(map, 50, 100, 150, 140);
    ink(map, 50, 148, 150, 190);
    dashes(map, 144, 0, 21, 10, 10);
    const InkMap::Grid mask = map.erase(map.cutLines());
    QList<InkRegion> regions = map.regions(mask, 14);
    ASSERT_EQ(regions.size(), 2);
    EXPECT_GT(regions[0].rect.y(), regions[1].rect.y()); // the upper block first

    // Without the line, a 7-row gap (≈ 10 pt) closes into one region.
    InkMap joined = blankMap(425, 550);
    ink(joined, 50, 100, 150, 140);
    ink(joined, 50, 148, 150, 190);
    regions = joined.regions(InkMap::Grid(joined.ink.size(), 0), 14);
    ASSERT_EQ(regions.size(), 1);
    EXPECT_EQ(regions[0].pixels, 101 * 41 + 101 * 43);
    EXPECT_DOUBLE_EQ(regions[0].rect.x(), 50 * 1.44);
    EXPECT_DOUBLE_EQ(regions[0].rect.width(), 101 * 1.44);
    EXPECT_NEAR(regions[0].rect.y(), 792 - 191 * 1.44, 1e-9);

    // Specks: fewer than 4 pixels, or shorter than 11 pt, are dropped.
    InkMap specks = blankMap(425, 550);
    ink(specks, 10, 10, 12, 10);  // 3 pixels
    ink(specks, 100, 100, 105, 100); // 6 pixels, 8.64 pt
    ink(specks, 200, 200, 207, 200); // 8 pixels, 11.52 pt
    regions = specks.regions(InkMap::Grid(specks.ink.size(), 0), 1);
    ASSERT_EQ(regions.size(), 1);
    EXPECT_EQ(regions[0].pixels, 8);
}

TEST(InkMap, RegionsAreTheBlocksPixelByPixel)
{
    // The plain grouping itself gives the blocks a drawn page has.
    InkMap two = blankMap(60, 40, 2);
    ink(two, 2, 2, 12, 8);
    ink(two, 40, 20, 55, 30);
    const InkMap::Grid none(two.ink.size(), 0);
    const QList<InkRegion> expected{{QRectF(4, 80 - 18, 22, 14), 11 * 7}, {QRectF(80, 80 - 62, 32, 22), 16 * 11}};
    ASSERT_TRUE(sameRegions(floodFilled(two, none, 2), expected));
    QList<InkRegion> wrong = expected;
    wrong[1].pixels += 1;
    EXPECT_FALSE(sameRegions(floodFilled(two, none, 2), wrong));
    std::swap(wrong[0], wrong[1]);
    EXPECT_FALSE(sameRegions(floodFilled(two, none, 2), wrong));

    // Scattered blocks of every density, lines masked across them, and gaps
    // from none to wider than the map, on maps of every shape.
    std::mt19937 random(20261218);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        InkMap map = blankMap(3 + int(random() % 90), 3 + int(random() % 90), 72.0 / (20 + random() % 80));
        InkMap::Grid mask(map.ink.size(), 0);
        for (int block = int(random() % 25); block > 0; --block) {
            const int x0 = int(random() % map.width), y0 = int(random() % map.height);
            const int x1 = std::min(map.width - 1, x0 + int(random() % 25));
            const int y1 = std::min(map.height - 1, y0 + int(random() % 25));
            const unsigned density = random() % 101;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    map.ink[std::size_t(y) * map.width + x] = random() % 100 < density;
        }
        for (int line = int(random() % 5); line > 0; --line) {
            const bool row = random() % 2;
            const int at = int(random() % (row ? map.height : map.width));
            for (int i = 0; i < (row ? map.width : map.height); ++i)
                mask[row ? std::size_t(at) * map.width + i : std::size_t(i) * map.width + at] = 1;
        }
        const double gap = double(random() % 400) / 10;
        EXPECT_TRUE(sameRegions(map.regions(mask, gap), floodFilled(map, mask, map.pixels(gap))));
    }
}

TEST(InkMap, AMapChangedSinceItWasGroupedIsGroupedAfresh)
{
    InkMap map = blankMap(200, 150);
    ink(map, 10, 10, 60, 40);
    ink(map, 10, 50, 60, 80);
    InkMap::Grid mask(map.ink.size(), 0);
    const auto fresh = [&](const InkMap& from, double gap) {
        InkMap copy = blankMap(from.width, from.height, from.unit);
        copy.pageSize = from.pageSize;
        copy.ink = from.ink;
        return copy.regions(mask, gap);
    };
    ASSERT_EQ(map.regions(mask, 14).size(), 1);
    // The same ink again, then another gap, mask, ink and scale, and a copy
    // of the map changed after the copy was made.
    EXPECT_TRUE(sameRegions(map.regions(mask, 14), fresh(map, 14)));
    EXPECT_EQ(map.regions(mask, 2).size(), 2);
    for (int x = 0; x < map.width; ++x)
        mask[std::size_t(45) * map.width + x] = 1;
    EXPECT_EQ(map.regions(mask, 14).size(), 2);
    ink(map, 100, 100, 150, 140);
    EXPECT_EQ(map.regions(mask, 14).size(), 3);
    EXPECT_TRUE(sameRegions(map.regions(mask, 14), fresh(map, 14)));
    InkMap copy = map;
    copy.unit = 0.72;
    copy.pageSize = QSizeF(copy.width * 0.72, copy.height * 0.72);
    EXPECT_TRUE(sameRegions(copy.regions(mask, 14), fresh(copy, 14)));
    EXPECT_TRUE(sameRegions(map.regions(mask, 14), fresh(map, 14)));
    copy.ink.assign(copy.ink.size(), 0);
    EXPECT_TRUE(copy.regions(mask, 14).isEmpty());
    EXPECT_EQ(map.regions(mask, 14).size(), 3);
}

TEST(InkMap, TighteningNeedsFourCleanPixels)
{
    InkMap map = blankMap(425, 550);
    ink(map, 100, 100, 102, 100);
    const InkMap::Grid noMask(map.ink.size(), 0);
    const QRectF page(0, 0, 612, 792);
    EXPECT_FALSE(map.tighten(noMask, page));
    ink(map, 110, 120, 110, 120);
    const auto tight = map.tighten(noMask, page);
    ASSERT_TRUE(tight);
    EXPECT_NEAR(tight->x(), 100 * 1.44, 1e-9);
    EXPECT_NEAR(tight->width(), 11 * 1.44, 1e-9);
    EXPECT_NEAR(tight->y(), 792 - 121 * 1.44, 1e-9);
    EXPECT_NEAR(tight->height(), 21 * 1.44, 1e-9);
    // Clipped to the rectangle asked about: pixel 104 reaches past 150 pt.
    ink(map, 103, 100, 104, 100);
    const auto clipped = map.tighten(noMask, QRectF(0, 0, 150, 792));
    ASSERT_TRUE(clipped);
    EXPECT_DOUBLE_EQ(clipped->right(), 150);
    EXPECT_FALSE(map.tighten(noMask, QRectF(700, 0, 10, 10)));
}
