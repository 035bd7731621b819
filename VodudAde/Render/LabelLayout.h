#pragma once
// Where each line of a label goes: one rectangle per line, in label points
// with the origin at the bottom-left and y up; the first row is the highest.
#include "Model/LabelField.h"
#include "Model/LabelTemplate.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QUuid>
#include <optional>

namespace VodudAde::LabelLayout {

// The label box inset by the margin (at most a quarter of the shorter side).
QRectF content(const LabelTemplate& tmpl);

// Lines grouped into rows: a sameRow line joins the row above.
QList<QList<LabelField>> rows(const QList<LabelField>& fields);

// 2.5 % of the content height, at least 1 point; 0 with fewer than two rows.
double rowGap(const LabelTemplate& tmpl);

// Each line's rectangle by its id.
QHash<QUuid, QRectF> frames(const LabelTemplate& tmpl);

// The line under `point`, searched from the last line back; rectangles
// include their left and lower edges only.
std::optional<QUuid> field(QPointF point, const LabelTemplate& tmpl);

// Whether `point` lies in `rect`, left and lower edges included.
bool contains(const QRectF& rect, QPointF point);

} // namespace VodudAde::LabelLayout
