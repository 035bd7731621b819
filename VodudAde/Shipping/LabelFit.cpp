/*
 * Computes how a turned crop is scaled and centred on a target. The scale is taken from the
 * upright size, and both the transform and the placed rectangle build on that scale, so they
 * agree.
 */
#include "Shipping/LabelFit.h"

#include "Shipping/QuarterTurns.h"

#include <algorithm>

namespace VodudAde::LabelFit {

QSizeF uprightSize(const QRectF& crop, QuarterTurn turn)
{
    return QuarterTurns::isSideways(turn) ? QSizeF(crop.height(), crop.width()) : crop.size();
}

double scale(const QRectF& crop, QuarterTurn turn, const QSizeF& target)
{
    const QSizeF upright = uprightSize(crop, turn);
    // Catches zero, negative and NaN sides before they are divided by.
    if (!(upright.width() > 0) || !(upright.height() > 0))
        return 1;
    // A 432 × 288 crop on a 288 × 432 target gets 0.67 unturned and 1 when turned sideways.
    return std::min(target.width() / upright.width(), target.height() / upright.height());
}

QTransform transform(const QRectF& crop, QuarterTurn turn, const QSizeF& target)
{
    // (a, b, c, d) sends (x, y) to (a·x + c·y, b·x + d·y).
    QTransform turning;
    switch (turn) {
    case QuarterTurn::none: break;
    // Sends (x, y) to (y, -x): with y up, what pointed up now points right.
    case QuarterTurn::right: turning = QTransform(0, -1, 1, 0, 0, 0); break;
    case QuarterTurn::half: turning = QTransform(-1, 0, 0, -1, 0, 0); break;
    case QuarterTurn::left: turning = QTransform(0, 1, -1, 0, 0, 0); break;
    }
    const double s = scale(crop, turn, target);
    // Qt composes left to right: the first step stands first.
    return QTransform::fromTranslate(-crop.center().x(), -crop.center().y()) * turning *
           QTransform::fromScale(s, s) * QTransform::fromTranslate(target.width() / 2, target.height() / 2);
}

// Needs no transform, since the result is always centred.
QRectF placed(const QRectF& crop, QuarterTurn turn, const QSizeF& target)
{
    const QSizeF upright = uprightSize(crop, turn) * scale(crop, turn, target);
    return QRectF((target.width() - upright.width()) / 2, (target.height() - upright.height()) / 2,
                  upright.width(), upright.height());
}

} // namespace VodudAde::LabelFit
