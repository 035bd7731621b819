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
    // Transparent where nothing is drawn (a mark measured alone), else white.
    bool transparent = false;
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

// A poppler document over bytes the caller keeps alive; null when poppler
// cannot open them or they are locked.
std::unique_ptr<Poppler::Document> open(const QByteArray& bytes);

} // namespace VodudAde::PageRender
