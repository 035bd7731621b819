#pragma once
// The one way a PDF page becomes pixels: a region of a poppler page at a
// resolution, with fixed render hints except antialiasing. Every raster of
// the PDF area (the layer probe, page drawing) comes from here, so what the
// probe measures is what pages are drawn with. The caller holds whatever lock
// guards the poppler document.
#include <QImage>
#include <QRect>

#include <functional>
#include <memory>

namespace Poppler {
class Document;
class Page;
}

namespace VodudAde::PageRender {

struct Options {
    bool antialiasing = true;
    // Asked now and then while drawing; true stops the render (no image).
    std::function<bool()> shouldAbort;
};

// Sets the document's hints as every render expects them.
void prepare(Poppler::Document& document, const Options& options);

// Pixels `region` (x, y from the top-left of the upright page at `dpi`,
// or `dpi` across and `yDpi` down) of the page on white; a null image when
// poppler fails or the render stopped.
QImage region(Poppler::Document& document, Poppler::Page& page, double dpi, QRect region, const Options& options = {},
              double yDpi = 0);

// The most pixels `bands` renders at once: a band's bitmap (four bytes a
// pixel and poppler's one of alpha) stays well under the size from which the
// C library gives every allocation fresh pages of its own, which are cleared
// and faulted in anew on every render.
constexpr qint64 bandPixels = qint64(4) << 20;

// `region` in horizontal bands of at most `most` pixels, top first: `take`
// gets each band and its first row within `area`, and returns false to
// stop. False when a band could not be made (or the render stopped) or
// `take` said stop.
bool bands(Poppler::Document& document, Poppler::Page& page, double dpi, QRect area, const Options& options,
           double yDpi, const std::function<bool(const QImage& band, int row)>& take, qint64 most = bandPixels);

// A poppler document over bytes the caller keeps alive; null when poppler
// cannot open them or they are locked.
std::unique_ptr<Poppler::Document> open(const QByteArray& bytes);

} // namespace VodudAde::PageRender
