#pragma once
// Reads Excel workbooks (Office Open XML, .xlsx) held whole in memory:
// the sheet names, and one sheet as a grid of the texts its cells show.
#include "Import/SpreadsheetTable.h"
#include "Import/ZipReader.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <expected>
#include <optional>
#include <variant>

namespace VodudAde::XLSX {

struct Failure {
    QString message;
    // The cells hold more text than a table may: the message is
    // SpreadsheetTable::textRefusal()'s, which a reader for other than
    // labels words its own way.
    bool tooMuchText = false;
};

// A workbook read fails with its own failure, or with the archive's failure
// passed on unchanged.
using Error = std::variant<Failure, ZipReader::Failure>;
// The message shown to the user for either kind.
QString message(const Error& error);

struct Sheet {
    QString name;
    QString path; // member path of the sheet's part, e.g. xl/worksheets/sheet1.xml
    bool operator==(const Sheet&) const = default;
};

// How a numeric cell becomes text.
struct NumberFormat {
    enum class Kind { zeroPadded, general, date, dateTime, time, percent };
    Kind kind = Kind::general;
    int width = 0; // zeroPadded only

    static NumberFormat zeroPadded(int width) { return {Kind::zeroPadded, width}; }
    static NumberFormat of(Kind kind) { return {kind, 0}; }
    bool operator==(const NumberFormat& other) const
    {
        return kind == other.kind && (kind != Kind::zeroPadded || width == other.width);
    }

    // The format of a number-format id: built-in ids win, others take the
    // class of their custom code, else general.
    static NumberFormat builtIn(std::int64_t id, const std::optional<QString>& code);
    // The class of a custom format code.
    static NumberFormat classify(const QString& code);
};

// A workbook's shared strings, kept as one text and where each ends: a
// part of millions of tiny or empty strings costs four bytes a string.
class SharedStrings {
public:
    qsizetype size() const { return m_ends.size(); }
    // The UTF-16 units of all the strings.
    qsizetype characters() const { return m_text.size(); }
    QString at(qsizetype index) const;
    void append(QStringView text);

private:
    QString m_text;
    // The inflate budget keeps the text far below 2^32 units.
    QList<quint32> m_ends;
};

struct Workbook {
    QList<ZipReader::Entry> entries;
    QList<Sheet> sheets;
    SharedStrings sharedStrings;
    QList<NumberFormat> cellFormats;
    bool date1904 = false;
};

// One read of a workbook inflates at most this much in all.
inline constexpr std::uint64_t inflateBudget = 512ull * 1024 * 1024;

// The sheet names in workbook order, hidden sheets included.
std::expected<QStringList, Error> sheetNames(const QByteArray& data);
// Sheet `sheet` (from 0) as rows of equal length; grid row i is sheet row i + 1.
// Both this and `table` refuse a sheet whose rows with cells, padded to its
// width, pass SpreadsheetTable::maxCells, or whose cells hold more than
// SpreadsheetTable::maxCharacters; the count stops keeping cells as soon as
// it does, so a refused sheet costs little memory. Each cell is cut to
// SpreadsheetTable::maxCellCharacters as it is read, and cells that name
// the same shared string share its text.
std::expected<QList<QStringList>, Error> grid(const QByteArray& data, qsizetype sheet);
// The table of that sheet, as SpreadsheetTable::fromGrid builds it from the
// grid (without building the empty rows of the grid).
std::expected<SpreadsheetTable, Error> table(const QByteArray& data, qsizetype sheet, const QString& sourceName);

// What a sheet held beyond the table's 100,000 rows and 500 columns, left
// out of its grid and table: rows past row 100,000 with a filled cell, and
// filled cells past column 500 in the rows kept.
struct LeftOut {
    std::int64_t rows = 0;
    std::int64_t cells = 0;
    bool operator==(const LeftOut&) const = default;
    // None when nothing was left out; else a sentence saying how much.
    std::optional<QString> message(const QLocale& locale) const;
};
// As `table`, also saying what was left out.
std::expected<SpreadsheetTable, Error> table(const QByteArray& data, qsizetype sheet, const QString& sourceName,
                                             LeftOut& leftOut);

// The pieces below are used by the operations above.

// Opens the archive and reads the workbook, relationships, shared strings
// and styles. `budget` bounds the bytes inflated.
std::expected<Workbook, Error> open(const QByteArray& data, std::uint64_t* budget);

// The member path of a relationship target, resolved against xl/.
QString partPath(const QString& target);

struct DateTime {
    int year, month, day, hour, minute;
    bool operator==(const DateTime&) const = default;
};
// A date serial in the 1900 or 1904 system, in UTC; none outside
// 0 ... 2,958,465.999.
std::optional<DateTime> serialDate(double value, bool date1904);

// The plain text of a number: whole numbers below 10^15 in digits, others
// with 15 significant digits.
QString numberText(double value);

// The text a numeric cell shows under its format.
QString cellText(const QString& value, const NumberFormat& format, bool date1904);

// Decodes the _xHHHH_ escapes that spreadsheet writers use for characters
// XML cannot carry (such as carriage returns); _x005F_ is the underscore.
QString decodeEscapes(const QString& text);

} // namespace VodudAde::XLSX
