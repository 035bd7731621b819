#pragma once
// Labels onto pages and pictures: roll label pages, sheet pages, bitmaps of
// a label or a sheet, the alignment page and the printer test page.
#include "Batch/ResolvedLabel.h"
#include "Model/InkMode.h"
#include "Model/LabelTemplate.h"
#include "Output/Calibration.h"
#include "Output/SheetLayout.h"
#include "Output/SheetPages.h"
#include "Render/Canvas.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <functional>
#include <optional>

namespace VodudAde::LabelRenderer {

// Bitmaps larger than this many pixels are refused.
inline constexpr double maxBitmapPixels = 60'000'000;

// The pixel size of a picture of `size` points at `scale` pixels per point,
// each side rounded half away from zero; none for no pixels, a scale that is
// not finite, or more than maxBitmapPixels (checked before any conversion
// to integers).
std::optional<QSize> bitmapSize(QSizeF size, double scale);

// One roll label as one printer page (the page size PrintGeometry gives):
// white page, the printer's calibration, then the template's turn and offsets.
void drawPage(const ResolvedLabel& label, const LabelTemplate& tmpl, Canvas& canvas, const Calibration& calibration,
              InkMode ink);

// The same page with the label drawn by `drawLabel` in label coordinates.
void drawPage(const LabelTemplate& tmpl, Canvas& canvas, const Calibration& calibration,
              const std::function<void(Canvas&)>& drawLabel);

// One page of a label sheet with the labels of its pageSlots; pageSlots past the
// list of labels are skipped. Outlines are drawn at the nominal positions.
void drawSheet(const QList<ResolvedLabel>& labels, const QList<SheetPages::Slot>& pageSlots, const LabelTemplate& tmpl,
               const SheetLayout& layout, Canvas& canvas, const Calibration& calibration, bool outlines, InkMode ink);

// The same page with each slot's label drawn by `drawLabel`, the canvas's
// origin at the slot's cell; `index` counts the page's slots from 0.
using DrawSlot = std::function<void(qsizetype index, const SheetPages::Slot& slot, Canvas& canvas)>;
void drawSheet(const QList<SheetPages::Slot>& pageSlots, const LabelTemplate& tmpl, const SheetLayout& layout,
               Canvas& canvas, const Calibration& calibration, bool outlines, const DrawSlot& drawLabel);

// One label as a bitmap: grey for black-only ink or a design without colour,
// else sRGB without alpha. None when too small or too large.
std::optional<QImage> image(const ResolvedLabel& label, const LabelTemplate& tmpl, double scale, InkMode ink);

// One sheet page as a bitmap, without calibration.
std::optional<QImage> sheetImage(const QList<ResolvedLabel>& labels, const QList<SheetPages::Slot>& pageSlots,
                                 const LabelTemplate& tmpl, const SheetLayout& layout, double scale, bool outlines,
                                 InkMode ink);

// A plain-paper test page of a sheet layout: numbered boxes where the labels
// will print, through the calibration and a nudge (right and down).
void drawAlignmentPage(const SheetLayout& layout, Canvas& canvas, const Calibration& calibration, QPointF nudge);

// The text of the alignment page's instruction box.
QString alignmentText(const SheetLayout& layout);

// The printer test page: the box, rulers, a centre cross and the texts.
void drawCalibrationPage(const CalibrationPage& page, Canvas& canvas);

// The test page's text ("TOP\nBox: …\nEdges to box: …").
QString calibrationText(const CalibrationPage& page);

// A length with its unit word: "0.125 in", "3.5 mm".
QString lengthText(double points, LengthUnit unit);

} // namespace VodudAde::LabelRenderer
