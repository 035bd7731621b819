#include "Model/LengthUnit.h"

#include "Core/Text.h"

#include <charconv>

namespace VodudAde {

QString rawValue(LengthUnit unit)
{
    return unit == LengthUnit::inches ? QStringLiteral("inches") : QStringLiteral("millimeters");
}

double pointsPerUnit(LengthUnit unit)
{
    return unit == LengthUnit::inches ? 72.0 : pointsPerMillimeter;
}

double points(LengthUnit unit, double value)
{
    return unit == LengthUnit::inches ? inchesToPoints(value) : millimetersToPoints(value);
}

double valueFromPoints(LengthUnit unit, double points)
{
    return points / pointsPerUnit(unit);
}

QString symbol(LengthUnit unit)
{
    return unit == LengthUnit::inches ? QStringLiteral("in") : QStringLiteral("mm");
}

int decimals(LengthUnit unit)
{
    return unit == LengthUnit::inches ? 3 : 1;
}

QString formatPoints(LengthUnit unit, double points)
{
    // Fixed-point with the unit's decimals, as the C library writes it in the
    // "C" locale (to_chars never looks at the user's locale).
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, valueFromPoints(unit, points),
                                      std::chars_format::fixed, decimals(unit));
    if (result.ec != std::errc())
        return {};
    return Text::withoutTrailingZeros(QString::fromLatin1(buffer, result.ptr - buffer));
}

} // namespace VodudAde
