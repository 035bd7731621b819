#pragma once
// Barcode modules and positions on whole printer dots. A dpi of 0 or less
// means no printer resolution is known.
#include <QtGlobal>

namespace VodudAde::BarFit {

// `width` ÷ `modules`, rounded down to whole dots when at least one dot wide.
double moduleWidth(qint64 modules, double width, qint64 dpi);

// Whether one module would be narrower than a printer dot.
bool isDense(qint64 modules, double width, qint64 dpi);

// `x` moved to the nearest whole dot, halves away from zero.
double snap(double x, qint64 dpi);

} // namespace VodudAde::BarFit
