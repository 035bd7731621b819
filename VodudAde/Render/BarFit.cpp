/*
 * Converts between lengths in 72nds of an inch and printer dots at a given dpi, so that modules
 * and positions can land on whole dots.
 */
#include "Render/BarFit.h"

#include <cmath>

namespace VodudAde::BarFit {

double moduleWidth(qint64 modules, double width, qint64 dpi)
{
    if (modules <= 0 || !(width > 0))
        return 0;
    double w = width / double(modules);
    if (dpi > 0) {
        // 150 across 100 modules at 300 dpi is 6.25 dots each, floored to 6, giving 1.44.
        const double dots = std::floor(w * double(dpi) / 72);
        if (dots >= 1)
            w = dots * 72 / double(dpi);
    }
    return w;
}

bool isDense(qint64 modules, double width, qint64 dpi)
{
    return modules >= 1 && dpi >= 1 && (width / double(modules)) * double(dpi) / 72 < 1;
}

double snap(double x, qint64 dpi)
{
    if (dpi < 1)
        return x;
    return std::round(x * double(dpi) / 72) * 72 / double(dpi);
}

} // namespace VodudAde::BarFit
