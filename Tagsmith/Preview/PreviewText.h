#pragma once
// What the Preview & Print tab says and does, as plain functions of the
// editor model: the zoom of the roll thumbnails, the sheet pictures' scale,
// the header's job line and problem texts, each thumbnail's caption, and
// the step from a thumbnail back to the Design tab.
#include "Tagsmith/Models/BenchModel.h"

#include "Batch/BatchIssue.h"
#include "Batch/ResolvedLabel.h"
#include "Model/LabelSize.h"
#include "Output/SheetLayout.h"
#include "Output/SheetPages.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace Tagsmith::Preview {

// A roll label is shown scaled to fit 230 points wide by 260 points high.
inline constexpr double thumbnailWidth = 230;
inline constexpr double thumbnailHeight = 260;
// Sheet pictures are 330 points wide; only the first 40 sheets are shown.
inline constexpr double sheetPictureWidth = 330;
inline constexpr int sheetCap = 40;

// min(230 / width, 260 / height); 0 for a label without area.
double thumbnailZoom(const VodudAde::LabelSize& size);
// Picture points per paper point: 330 / the paper's width.
double sheetScale(VodudAde::Paper paper);
// The sheet picture's size in points.
QSizeF sheetPictureSize(VodudAde::Paper paper);

// A table row as the user sees it in the source file: the table's own row
// number, row + 2 without a table (a header line, then 1-based), 0 for none.
std::int64_t sourceRow(const BenchModel& model, std::optional<int> row);

// "Avery 5160 · 1 sheet from label 5 · 12 rows from stock.csv · 3 copies of
// each · showing 100".
QString detailText(const BenchModel& model);
// "Barcode problem" without table rows; else "3 rows with barcode problems"
// ("200+" at the model's limit).
QString problemText(const BenchModel& model, qsizetype count);
// "Row 4: " and the issue's message.
QString problemLine(const BenchModel& model, const VodudAde::BatchIssue& issue);
// The first 8 problem lines, one a line.
QString problemTooltip(const BenchModel& model);
// "7 · row 4 · copy 2 · #0042".
QString caption(const BenchModel& model, const VodudAde::ResolvedLabel& label);
// "Sheet 2 · 30 labels".
QString sheetCaption(int index, qsizetype labels);
// "Sheet 1, 3 labels, from position 5".
QString sheetAccessibleName(int index, const QList<VodudAde::SheetPages::Slot>& sheetSlots);
// Shows the label's row in the designer: its row becomes the previewed row
// (when it has one) and the Design tab comes to the front.
void showInDesign(BenchModel& model, const VodudAde::ResolvedLabel& label);

} // namespace Tagsmith::Preview
