#pragma once
// Per-printer correction of where and how large pages come out, worked out
// from a measured test page.
#include "Model/LengthUnit.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <optional>

namespace VodudAde {

struct Calibration {
    double offsetX = 0; // points to the right
    double offsetY = 0; // points down
    double scaleX = 1;  // about the page's left edge
    double scaleY = 1;  // about the page's top edge

    static constexpr Calibration none() { return {}; }
    static constexpr double scaleMin = 0.8;
    static constexpr double scaleMax = 1.2;
    static constexpr bool inScaleRange(double scale) { return scale >= scaleMin && scale <= scaleMax; }

    bool isNone() const { return offsetX == 0 && offsetY == 0 && scaleX == 1 && scaleY == 1; }

    // The transform in page coordinates with the origin at the bottom-left
    // and y up, for a page of the given height.
    QTransform transform(double pageHeight) const;

    struct Axis {
        double scale;
        double offset;
    };
    // One axis from the expected and measured box length and gap.
    static std::optional<Axis> solve(double length, double measuredLength, double gap, double measuredGap);

    // One sentence of advice, lengths in the given unit.
    QString summary(LengthUnit unit) const;

    bool operator==(const Calibration&) const = default;
};

size_t qHash(const Calibration& calibration, size_t seed = 0);

// The printer test page: a box at a known distance from the page edges.
struct CalibrationPage {
    struct Measurements {
        double left = 0;
        double top = 0;
        double width = 0;
        double height = 0;
        bool operator==(const Measurements&) const = default;
    };

    QSizeF size;
    LengthUnit unit = LengthUnit::inches;
    double gap = 0;

    // `sheet` is true for a whole sheet of paper, false for one roll label.
    CalibrationPage(QSizeF size, LengthUnit unit, bool sheet);
    CalibrationPage() = default;

    // In page coordinates from the top-left corner.
    QRectF box() const;
    Measurements expected() const;

    bool operator==(const CalibrationPage&) const = default;
};

// A calibration from the measurements of a printed test page; none when
// they are unusable (zero or negative, or a scale outside 0.8 … 1.2).
std::optional<Calibration> calibrationFrom(const CalibrationPage& page, const CalibrationPage::Measurements& measured);

} // namespace VodudAde
