/*
 * Converts, names, compares and limits label sizes, and holds the table of common sizes. Sizes are
 * kept in points whatever their unit, so a preset search compares plain numbers and the unit
 * matters only for showing a size and for strict equality. The preset table is built on first use
 * and then shared by reference.
 */
#include "Model/LabelSize.h"
#include "Model/SizePreset.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace VodudAde {

namespace {
double zeroed(double v) { return v == 0 ? 0.0 : v; }
} // namespace

LabelSize LabelSize::inches(double width, double height)
{
    return {inchesToPoints(width), inchesToPoints(height), LengthUnit::inches};
}

LabelSize LabelSize::millimeters(double width, double height)
{
    return {millimetersToPoints(width), millimetersToPoints(height), LengthUnit::millimeters};
}

QString LabelSize::name() const
{
    // The unit picks both the conversion and the symbol: 216 by 144 pt held in millimetres reads
    // "76.2 × 50.8 mm".
    return formatPoints(unit, width) + QStringLiteral(u" \u00D7 ") + formatPoints(unit, height) + u' '
         + symbol(unit);
}

bool LabelSize::matches(const LabelSize& other) const
{
    // 0.03 pt is about 0.01 mm, so near neighbours stay apart: 4 in is 288 pt, 100 mm is 283.46
    // pt.
    return std::abs(width - other.width) < 0.03 && std::abs(height - other.height) < 0.03;
}

LabelSize LabelSize::clamped() const
{
    // Each side is limited by itself, so proportions can change: 20 by 1200 pt becomes 36 by 1008
    // pt.
    return {std::clamp(width, 36.0, 612.0), std::clamp(height, 36.0, 1008.0), unit};
}

size_t qHash(const LabelSize& size, size_t seed)
{
    // The unit is hashed because operator== compares it, although matches ignores it.
    return qHashMulti(seed, zeroed(size.width), zeroed(size.height), rawValue(size.unit));
}

const QList<SizePreset>& SizePreset::all()
{
    static const QList<SizePreset> presets = [] {
        // inch takes sides already in points (2.25 × 72 = 162), while mm takes millimetres and
        // converts them.
        auto inch = [](const char* title, const char* use, double w, double h) {
            return SizePreset{QString::fromUtf8(title), QString::fromUtf8(use), LabelSize{w, h, LengthUnit::inches}};
        };
        auto mm = [](const char* title, const char* use, double w, double h) {
            return SizePreset{QString::fromUtf8(title), QString::fromUtf8(use), LabelSize::millimeters(w, h)};
        };
        return QList<SizePreset>{
            inch("2.25 × 1.25 in", "Price tag", 162, 90),
            inch("2.125 × 1 in", "Multipurpose", 153, 72),
            inch("2 × 1 in", "Small barcode", 144, 72),
            inch("1.5 × 1 in", "Tiny price tag", 108, 72),
            inch("3 × 2 in", "Product or shelf", 216, 144),
            inch("3.5 × 1.125 in", "Address", 252, 81),
            inch("4 × 2 in", "Large barcode", 288, 144),
            inch("4 × 6 in", "Shipping", 288, 432),
            mm("50 × 25 mm", "Barcode", 50, 25),
            mm("40 × 30 mm", "Price tag", 40, 30),
            mm("100 × 150 mm", "Shipping", 100, 150),
        };
    }();
    return presets;
}

std::optional<SizePreset> SizePreset::matching(const LabelSize& size)
{
    for (const SizePreset& preset : all()) {
        // A hit comes back with the preset's own unit: 162 by 90 pt held in millimetres still
        // finds the inch preset.
        if (preset.size.matches(size))
            return preset;
    }
    return std::nullopt;
}

} // namespace VodudAde
