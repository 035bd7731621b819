#pragma once
// The size of a label or page, in points, with the unit it is shown in.
#include "Model/LengthUnit.h"

#include <QString>
#include <QtGlobal>

namespace VodudAde {

struct LabelSize {
    double width = 0;
    double height = 0;
    LengthUnit unit = LengthUnit::inches;

    // width × 72 by height × 72 points, shown in inches.
    static LabelSize inches(double width, double height);
    // Millimetres converted by millimetersToPoints, shown in millimetres.
    static LabelSize millimeters(double width, double height);

    // "2.25 × 1.25 in", "50 × 25 mm" (U+00D7 between two blanks).
    QString name() const;
    // Widths and heights each differ by less than 0.03 pt; units ignored.
    bool matches(const LabelSize& other) const;
    // Width limited to 36…612 pt, height to 36…1008 pt, unit kept.
    LabelSize clamped() const;

    bool operator==(const LabelSize&) const = default;
};

size_t qHash(const LabelSize& size, size_t seed = 0);

} // namespace VodudAde
