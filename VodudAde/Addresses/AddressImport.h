#pragma once
// Postal addresses in and out of spreadsheet tables: whether a table looks
// like an address list, the addresses of its rows, and the three-column
// "Name", "Street", "City" table of printed address blocks for labels.
// Nothing here tidies or removes duplicates.
#include "Addresses/PostalAddress.h"
#include "Import/SpreadsheetTable.h"
#include "Import/XLSX.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

namespace VodudAde::AddressImport {

// The cell's text with white space and line breaks trimmed at both ends;
// empty for no column or an index outside the row.
QString cell(const QStringList& row, std::optional<qsizetype> column);

// The headers hold a street column and also a city, ZIP or city-line column.
bool looksLikeAddresses(const SpreadsheetTable& table);
bool looksLikeAddresses(const QStringList& headers);
// One address per row that has a name, organization or street, in row
// order, each with a fresh id; the source is `source` or the table's name.
QList<PostalAddress> addresses(const SpreadsheetTable& table, const std::optional<QString>& source = std::nullopt);

struct Columns;

// The addresses of a table's records given one at a time as they are read,
// the header record first, without holding the table: the same addresses as
// `addresses` gives for the table of those records (fresh ids aside).
class Rows {
public:
    explicit Rows(QString source);
    ~Rows();
    // The records given before are void.
    void restart();
    // The address of a record that isn't blank; none for the header record
    // or a row without a name, organization or street.
    std::optional<PostalAddress> take(const QStringList& record);
    // The header record's titles, as a table titles them; none before the
    // first record. The table of a row wider than the header record has
    // further "Column" titles, which no address reads.
    const std::optional<QStringList>& headers() const { return m_headers; }

private:
    QString m_source;
    std::optional<QStringList> m_headers;
    std::unique_ptr<Columns> m_columns;
};

// Why a workbook gave no address list: the reader's message, except that a
// sheet holding more text than a table may (SpreadsheetTable::maxCharacters)
// is told in words about addresses, where the table's own speak of labels.
QString workbookRefusal(const XLSX::Error& error);

// Name, Street and City cells of an address's printed block.
std::array<QString, 3> labelRow(const PostalAddress& address, bool capitals);
// "Name", "Street", "City", one row per address, rows numbered from 2.
SpreadsheetTable labelTable(const QList<PostalAddress>& addresses, bool capitals, const QString& sourceName);

} // namespace VodudAde::AddressImport
