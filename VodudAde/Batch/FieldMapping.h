#pragma once
// Which spreadsheet column feeds which line of a design, and which column
// gives the number of labels per row, decided by column titles.
#include "Import/HeaderKey.h"
#include "Model/LabelTemplate.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace VodudAde::FieldMapping {

// The header keys a line is matched by, in priority order: its own name's
// key first, then the known names for lines of its name and kind. Serial
// and picture lines have none.
QStringList names(const LabelField& field);

// The best column for a line among the titles not excluded: a title whose
// key equals a candidate (candidates in order), else one whose key begins
// with a candidate of more than two letters.
std::optional<QString> bestColumn(const LabelField& field, const QStringList& titles,
                                  const QSet<QString>& excluding = {});

// The column that says how many labels a row makes: a recognised report's
// own (even none), else the first title whose key is a known quantity name.
std::optional<QString> quantityColumn(const QStringList& titles);

// The design with its lines bound to the columns of a table: lines already
// bound keep (or find again) their column, else become typed; then the
// recognised report's columns, then the known names bind the typed lines.
// Serial lines never change; only sources change.
LabelTemplate autoMap(const LabelTemplate& design, const QStringList& headers);

} // namespace VodudAde::FieldMapping
