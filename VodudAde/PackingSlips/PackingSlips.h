#pragma once
// Order reports into packing slips: one slip per order, in the order the
// orders first appear, with the items of all its rows. Columns are found by
// their header names alone, so any marketplace's order download (or a sheet
// made by hand) works. Pure functions of the table; the same table always
// gives the same slips.
#include "Import/SpreadsheetTable.h"
#include "PackingSlips/PackingSlip.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace VodudAde::PackingSlips {

// True when the table has an item-title column and an order-number column.
bool canMake(const SpreadsheetTable& table);

// The slips of the table; none when it has no item-title column. Rows
// without a title and cancelled rows are left out.
QList<PackingSlip> make(const SpreadsheetTable& table);

// ---- Shared by the two above ----

// The column of the first synonym (in list order) that some header has, by
// header key; the leftmost such header.
std::optional<qsizetype> column(const QStringList& synonyms, const QStringList& headers);

// The order-number column; for a Mercari sales history without one, its
// "Item Id" column.
std::optional<qsizetype> orderColumn(const SpreadsheetTable& table);

// Whether the row was cancelled, refunded or failed, by its status and
// cancelled cells.
bool isCancelled(const QStringList& row, std::optional<qsizetype> status, std::optional<qsizetype> cancelled);

// The trimmed cell, lower-cased; empty for a missing column.
QString lowercasedCell(const QStringList& row, std::optional<qsizetype> column);

// Country names that mean the United States, as header keys.
const QSet<QString>& usCountryNames();

// The quantity of a quantity cell: its first six numeric characters read as
// a decimal number; 1 when there are none, when they are not the digits 0 to
// 9, or when the number is below 1.
std::int64_t quantity(const QString& cell);

} // namespace VodudAde::PackingSlips
