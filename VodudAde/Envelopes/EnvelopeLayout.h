#pragma once
// The boxes of one envelope size, in points with the origin at the
// envelope's lower left corner and y up: return address top left, stamp
// top right, the address a little right of the middle, the motif bottom
// left, and the text of the back flap.
#include <QRectF>
#include <QSizeF>

namespace VodudAde {

struct EnvelopeLayout {
    // The bottom band kept free for the postal service's barcode (5/8 in).
    static constexpr double barcodeClearance = 45;

    QSizeF size;
    double margin = 0;
    QRectF returnBox;
    // Only bounds the address block; nothing is drawn in it.
    QRectF stampBox;
    QRectF addressBox;
    QRectF motifBox;
    QRectF flapBox;

    explicit EnvelopeLayout(QSizeF size);

    bool operator==(const EnvelopeLayout&) const = default;
};

} // namespace VodudAde
