#include "Envelopes/EnvelopeLayout.h"

#include <algorithm>

namespace VodudAde {

EnvelopeLayout::EnvelopeLayout(QSizeF envelope) : size(envelope)
{
    const double w = envelope.width();
    const double h = envelope.height();
    const double m = std::max(0.065 * std::min(w, h), 18.0);
    margin = m;
    returnBox = QRectF(m, h - m - 0.25 * h, 0.42 * w, 0.25 * h);
    const double sw = std::min(0.22 * w, 90.0);
    const double sh = std::min(0.24 * h, 72.0);
    stampBox = QRectF(w - m - sw, h - m - sh, sw, sh);
    // Centred on 0.53 w; its top 6 points below the lower of the stamp and
    // return boxes, but never less than 36 points high.
    const double y = std::max(m, barcodeClearance);
    const double top = std::min(stampBox.y(), returnBox.y()) - 6;
    addressBox = QRectF(0.53 * w - 0.5 * (0.56 * w), y, 0.56 * w, std::max(top - y, 36.0));
    const double s = std::min(0.2 * h, 64.0);
    motifBox = QRectF(m, m, s, s);
    flapBox = QRectF(0.2 * w, 0.62 * h, 0.6 * w, 0.26 * h);
}

} // namespace VodudAde
