/*
 * Sizes the page for one label and maps label points onto it.
 */
#include "Render/PrintGeometry.h"

namespace VodudAde {

PrintGeometry::PrintGeometry(const LabelSize& size, const PrintSettings& print)
{
    const QTransform offset = QTransform::fromTranslate(print.offsetX, -print.offsetY);
    if (!print.rotate) {
        paper = QSizeF(size.width, size.height);
        transform = offset;
    } else {
        paper = QSizeF(size.height, size.width);
        // On a label 100 wide and 50 high, (0, 0) goes to (50, 0) and (100, 50) to (0, 100).
        const QTransform turn(0, 1, -1, 0, size.height, 0);
        transform = turn * offset; // the turn first, then the offsets
    }
}

} // namespace VodudAde
