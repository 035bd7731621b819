#pragma once
// The one piece of geometry that turns a crop of a source page and fits it,
// centred with its aspect kept, into a label: drawing, checking, the saved PDF
// and the samples all take their transform from here, so what is previewed,
// checked, printed and saved is placed identically.
#include "Output/ShippingItem.h"

#include <QRectF>
#include <QSizeF>
#include <QTransform>

namespace VodudAde::LabelFit {

// The crop's width and height, swapped when the turn is sideways.
QSizeF uprightSize(const QRectF& crop, QuarterTurn turn);
// The smaller of target / upright on both axes; 1 for an empty crop.
double scale(const QRectF& crop, QuarterTurn turn, const QSizeF& target);
// Page points of the source page to points of the target (origin lower left):
// centre the crop, turn, scale, move to the target's centre.
QTransform transform(const QRectF& crop, QuarterTurn turn, const QSizeF& target);
// The crop mapped through the transform.
QRectF placed(const QRectF& crop, QuarterTurn turn, const QSizeF& target);

} // namespace VodudAde::LabelFit
