#pragma once
// The page of one roll label and where the label lands on it.
#include "Model/LabelSize.h"
#include "Model/PrintSettings.h"

#include <QSizeF>
#include <QTransform>

namespace VodudAde {

// Transforms are y-up affine maps, QTransform(a, b, c, d, tx, ty).
struct PrintGeometry {
    QSizeF paper;          // the page that carries one label, points
    QTransform transform;  // label coordinates onto that page

    PrintGeometry() = default;
    // Offsets move the label right and down; `rotate` stands it on the page
    // a quarter turn: label (x, y) goes to (height − y, x), then the offsets.
    PrintGeometry(const LabelSize& size, const PrintSettings& print);

    // Label coordinates onto the printer's page: this geometry first, then a
    // printer's calibration (a page-space correction).
    QTransform onPage(const QTransform& calibration) const { return transform * calibration; }

    bool operator==(const PrintGeometry&) const = default;
};

} // namespace VodudAde
