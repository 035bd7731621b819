#pragma once
// A page of an output PDF (qpdf) that a source page is drawn into: the
// transform maps the source page's space (points, y up) to the output
// page's, and the clip (in output page space) bounds what shows.
#include <QRectF>
#include <QTransform>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace VodudAde {

struct PdfPageTarget {
    QPDF* output = nullptr;
    QPDFObjectHandle page; // a page of `output`
    QTransform transform;
    QRectF clip;           // empty: no clip
};

} // namespace VodudAde
