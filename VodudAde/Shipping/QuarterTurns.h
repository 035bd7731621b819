#pragma once
// Quarter turns of the shipping converter: how a crop of a source page is
// turned to stand upright on the label, and the layout presets that say where
// a postage site puts its label on a full page.
#include "Output/ShippingItem.h"
#include "Output/ShippingOptions.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <array>
#include <optional>

namespace VodudAde {

namespace QuarterTurns {

inline constexpr std::array all{QuarterTurn::none, QuarterTurn::right, QuarterTurn::half, QuarterTurn::left};

QString title(QuarterTurn turn);
bool isSideways(QuarterTurn turn);
// 0 … 3; any other number gives none.
std::optional<QuarterTurn> fromRaw(long long raw);
// The turn `quarters` further on, wrapping both ways: none + −1 is left.
QuarterTurn adding(QuarterTurn turn, long long quarters);
// The turn that stands upright an item rotated by `degrees` (counter-clockwise
// positive): degrees / 90 rounded half away from zero.
QuarterTurn undoing(double degrees);

// Whether a barcode read at `degrees` lies along a rectangle's longer side:
// true (agrees), false (disagrees), none when the rectangle is too square.
std::optional<bool> vote(double degrees, const QRectF& rect);

} // namespace QuarterTurns

namespace ShippingPresets {

QString title(ShippingPreset preset);
// The fixed crop region of a preset on a page of that size; none for automatic.
std::optional<QRectF> region(ShippingPreset preset, const QSizeF& page);

} // namespace ShippingPresets

} // namespace VodudAde
