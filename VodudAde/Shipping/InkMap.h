#pragma once
// A coarse map of where a page carries ink (50 dpi, one truth value a pixel),
// with the dashed cut lines found and masked out, so the label detector can
// group the rest of the ink into blocks or shrink a rectangle to its ink.
// Pixel rows run from the top of the page down; rectangles come back in page
// points, origin lower left, y up.
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace VodudAde {

struct CutLine {
    bool horizontal = true;
    int position = 0;  // first row (horizontal) or column (vertical)
    int thickness = 1; // adjacent rows or columns covered
    int start = 0;     // first pixel along the line, inclusive
    int end = 0;       // last pixel along the line, inclusive

    bool operator==(const CutLine&) const = default;
};

struct InkRegion {
    QRectF rect; // bounding box of its clean pixels, in page points
    int pixels = 0;
};

struct InkMap {
    struct PixelBounds {
        int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    };
    using Grid = std::vector<std::uint8_t>; // row by row from the top, 1 = set

    InkMap();

    static constexpr std::int64_t maxPixels = 4'000'000;
    static constexpr int inkBelow = 200;

    int width = 0;
    int height = 0;
    double unit = 1;  // points per pixel
    QSizeF pageSize;
    Grid ink;

    // The bitmap size for a page at a resolution; none when the map would be
    // 2 pixels or fewer on a side or more than 4,000,000 pixels.
    static std::optional<QSize> pixelSize(const QSizeF& page, double dpi);
    // The map of a grey rendering of the page (any 8-bit grey image whose size
    // came from pixelSize): a pixel is inked below 200.
    static std::optional<InkMap> fromImage(const QImage& grey, const QSizeF& page);

    // d points as whole pixels: rounded half away from zero, at least 1.
    int pixels(double points) const;

    // Dashed lines along the rows of a grid (all marked horizontal).
    static QList<CutLine> cutLinesAlong(const Grid& grid, int rowLength, int rows, double unit);
    // Horizontal lines top to bottom, then vertical ones left to right.
    QList<CutLine> cutLines() const;
    // The mask: each line, one pixel beyond it across, 54 pt beyond its ends.
    Grid erase(const QList<CutLine>& lines) const;
    // Blocks of clean ink, each reaching `gap` points for more ink (so ink up
    // to twice that apart joins; never across the mask), in the order their
    // first pixel is met.
    QList<InkRegion> regions(const Grid& mask, double gap) const;
    // The bounding box of the clean pixels inside a rectangle, clipped to it;
    // none with fewer than 4 clean pixels.
    std::optional<QRectF> tighten(const Grid& mask, const QRectF& rect) const;
    PixelBounds pixelBounds(const QRectF& rect) const;

private:
    QRectF rectOfPixels(int minX, int minY, int maxX, int maxY) const;
    QList<InkRegion> groupRegions(const Grid& mask, double gap) const;

    // The blocks of the last few groupings, for the same ink, mask and gap
    // asked again: the finder and the check of its result group one page's
    // ink several times over. Copies of the map share them.
    struct Grouped;
    std::shared_ptr<Grouped> m_grouped;
};

} // namespace VodudAde
