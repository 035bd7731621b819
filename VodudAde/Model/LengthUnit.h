#pragma once
// Length units: every length is held in points (1/72 in); a unit only
// chooses how a length is shown and typed.
#include "Model/Enumeration.h"

#include <QString>
#include <array>

namespace VodudAde {

enum class LengthUnit { inches, millimeters };

template <>
struct EnumCases<LengthUnit> {
    static constexpr std::array cases{LengthUnit::inches, LengthUnit::millimeters};
};

// Points in one millimetre (72 / 25.4 = 2.834645669291339).
inline constexpr double pointsPerMillimeter = 72.0 / 25.4;

// Millimetres to points, always evaluated as (mm × 72) / 25.4, so that every
// metric size in the system (sheets, presets, envelopes) agrees bit for bit.
constexpr double millimetersToPoints(double mm)
{
    return mm * 72.0 / 25.4;
}

// Inches to points: inches × 72.
constexpr double inchesToPoints(double inches)
{
    return inches * 72.0;
}

QString rawValue(LengthUnit unit);
// 72 or 72 / 25.4.
double pointsPerUnit(LengthUnit unit);
// A length in this unit, in points (inches × 72; millimetres via millimetersToPoints).
double points(LengthUnit unit, double value);
// A length in points, in this unit: points ÷ pointsPerUnit.
double valueFromPoints(LengthUnit unit, double points);
// "in" or "mm".
QString symbol(LengthUnit unit);
// Decimal places shown: 3 for inches, 1 for millimetres.
int decimals(LengthUnit unit);
// A length in points shown in this unit with trailing zeros removed,
// always with a full stop as decimal mark: 162 pt → "2.25", 720 pt → "10".
QString formatPoints(LengthUnit unit, double points);

} // namespace VodudAde
