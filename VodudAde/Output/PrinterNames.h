#pragma once
// Matching saved printer names to the current print queues.
#include <QString>
#include <QStringList>
#include <optional>

namespace VodudAde::PrinterNames {

// The comparison key of a queue name: lower case, "_" as a blank, the host
// part after " @ " dropped, runs of white space joined by single blanks.
QString normalized(const QString& name);

// The queue that a saved name means: the exact entry if listed, else the
// first entry with the same comparison key; none for a blank name.
std::optional<QString> match(const QString& name, const QStringList& queues);

} // namespace VodudAde::PrinterNames
