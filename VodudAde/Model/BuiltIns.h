#pragma once
// The built-in catalogue: 39 ready-made templates and one blank template,
// made in memory once per process (thread-safe) and read-only afterwards.
//
// Every built-in template has a fixed id, the same in every process:
// "1ABE1000-0000-4000-8000-" and the template's number in twelve decimal
// digits (the blank template is number 100). Line ids are random, made when
// the catalogue is built, and live only as long as the process; the three
// FNSKU lines shared by "FNSKU Label" and "FNSKU Sheet (30 per sheet)" are
// the exception and keep fixed ids.
#include "Model/LabelTemplate.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace VodudAde::BuiltIns {

// The 39 templates in catalogue order; "Price Tag" is the first. Made on the
// first call; every later call returns the same list.
const QList<LabelTemplate>& templates();

// "Blank Label": one line of text on a 2.25 × 1.25 in label. Kept apart from
// `templates()` and made independently of it.
const LabelTemplate& blank();

// A copy of the first built-in template named exactly `name` (case-sensitive,
// untrimmed; canonically equivalent texts count as equal), else of the blank
// template when the name is its name, else none.
std::optional<LabelTemplate> named(const QString& name);

// A copy of the built-in template with this id; the blank template is not
// searched.
std::optional<LabelTemplate> templateWithId(const QUuid& id);

// The fixed id of built-in template `number` (1…39, or 100 for the blank).
QUuid templateId(int number);

// The three shared FNSKU lines (barcode "FNSKU", text "Title", text
// "Condition") with their fixed ids, as a new list on each call.
QList<LabelField> fnskuFields();

} // namespace VodudAde::BuiltIns
