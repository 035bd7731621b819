#pragma once
// Made-up shipping-label PDFs for the tests and benchmarks of the label
// finder: the layouts postage sites download in, drawn with the project's
// own label renderer and barcode encoders, with dashed cut lines, packing
// slips and page rotations.
#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QSizeF>

#include <qpdf/QPDF.hh>

#include <functional>

namespace VodudAde {
class Canvas;
}

namespace VodudAde::LabelPdfs {

inline constexpr QSizeF a4{595.2756, 841.8898};

enum class Case {
    letterTopHalf,       // label in the top half, order summary below, cut line
    a4TopHalf,           // the same on A4
    sideways,            // top half, label lying on its side
    leftHalfSideways,    // left half, on its side, vertical cut line
    topLeftQuarter,      // a quarter page
    fourBySix,           // already a 4 × 6 page
    sideBySide,          // two labels in one row
    slipRepeatsBarcode,  // the packing slip repeats the tracking barcode
    slipOnlyPage,        // page 1 the label, page 2 only its packing slip
    qrOnly,              // a wide label whose only code is a QR code
    rotated90,           // letterTopHalf on a page with /Rotate 90
    thinModules,         // a 4 × 6 page whose barcode modules are 0.4 pt wide
};

QByteArray make(Case which);
// A QR code of `value`, its lower left corner at `at`, each module `module` pt.
void drawQR(Canvas& canvas, const QString& value, QPointF at, double module);
// `count` 4 × 6 label pages, numbered from 1.
QByteArray manyPages(int count);
// The same, each page under tens of thousands of short strokes that make it
// slow to read and to convert (a good part of a second a page).
QByteArray slowPages(int count);
// A JPEG 2000 code stream whose size marker claims 100,000 × 100,000 samples
// of four components, and then ends: no reader finishes drawing it.
QByteArray endlessJpx();
// `labels` 4 × 6 label pages (as manyPages, numbered from 1 in their order)
// with a page that never finishes drawing (an image of endlessJpx over the
// whole page) at each position of `stalled` (0-based, in the whole file).
QByteArray withStalledPages(int labels, const QList<int>& stalled);
// One page of `size` that is a single 8-bit grey picture at `dpi` of what
// `draw` draws, as a scanner or a marketplace's sheet makes it.
QByteArray picturePage(QSizeF size, double dpi, const std::function<void(Canvas&)>& draw);
// Where label n (from 0) of scannedSheet lies, and how many there are.
inline constexpr int scannedSheetLabels = 6;
QRectF scannedSheetLabel(int n);
// A Letter sheet of six sample labels lying on their side at 44 % of 4 × 6,
// two across and three down, numbered from 1 row by row, as one 300 dpi grey
// picture.
QByteArray scannedSheet();
// The same document with every page given a /Rotate.
QByteArray rotated(const QByteArray& pdf, int degrees);
// The document with each page changed by `edit`, written again by qpdf.
QByteArray edited(const QByteArray& pdf, const std::function<void(QPDF&, QPDFObjectHandle page)>& edit);

} // namespace VodudAde::LabelPdfs
