#pragma once
// Joined address columns ("Full Name", "Street and Line 2", "City State ZIP")
// added to a table whose addresses are split over several columns.
#include "Import/SpreadsheetTable.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace VodudAde::AddressColumns {

inline const QString fullName = QStringLiteral("Full Name");
inline const QString streetLines = QStringLiteral("Street and Line 2");
inline const QString cityStateZIP = QStringLiteral("City State ZIP");

// Known column names, as header keys, in priority order.
const QStringList& firstNames();
const QStringList& lastNames();
const QStringList& streets();
const QStringList& secondLines();
const QStringList& cities();
const QStringList& states();
const QStringList& zips();

// The table with the joined columns appended where their parts exist and
// the table has no such column yet; otherwise the table unchanged.
SpreadsheetTable adding(const SpreadsheetTable& table);

// "City, ST 12345", leaving out the empty parts; no trimming.
QString cityLine(const QString& city, const QString& state, const QString& zip);

// The first column (by index) whose header key equals the earliest entry of
// the list that some column has.
std::optional<qsizetype> firstColumn(const QStringList& names, const QStringList& headerKeys);

} // namespace VodudAde::AddressColumns
