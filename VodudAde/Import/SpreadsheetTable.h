#pragma once
// The in-memory form of every imported table: headers, rows padded to the
// header count, the source's name and each row's number in the source.
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <expected>
#include <optional>

namespace VodudAde {

struct SpreadsheetTable {
    // Column titles, in column order.
    QStringList headers;
    // Data rows in source order; each has exactly headers.size() cells.
    QList<QStringList> rows;
    // Name of the file or source, shown to the user; may be empty.
    QString sourceName;
    // For each row its number in the source, counted from 1 with the header
    // record included; always as long as rows.
    QList<std::int64_t> rowNumbers;

    SpreadsheetTable() = default;

    // Pads short rows with empty cells and cuts long ones to the header count.
    // rowNumbers is kept only when it has one entry per row; otherwise row i
    // gets i + 2 (row 1 being the header).
    SpreadsheetTable(QStringList headers, QList<QStringList> rows, QString sourceName = {},
                     std::optional<QList<std::int64_t>> rowNumbers = std::nullopt);

    // The most cells a table may hold once its rows are padded to the header
    // count: far more than the largest real tables, and far less than what
    // would exhaust memory when one wide record widens every row.
    static constexpr std::int64_t maxCells = 10'000'000;
    // None when `rows` data rows of `columns` cells fit within maxCells; else
    // "The table is too large (N rows × M columns)."
    static std::optional<QString> sizeRefusal(std::int64_t rows, std::int64_t columns);

    // The most characters a cell keeps: a spreadsheet program's own cells
    // hold no more, and no label line shows as many. Longer cells are cut
    // as they are read, so one huge cell never costs more than this.
    static constexpr qsizetype maxCellCharacters = 32'767;
    // A cell's text cut after maxCellCharacters characters; the text itself
    // when it is shorter. The cut keeps whole grapheme clusters, except one
    // that alone holds more than maxCellCharacters UTF-16 units (a letter
    // under a quarter of a million accents): that one is cut inside, at the
    // bound, as Text::graphemePrefix does, so no cell costs seconds to show.
    static QString cappedCell(QString text);
    // The most text, in UTF-16 units, all the cells of a table may hold
    // together. A batch makes at most 20,000 labels, one row each at most,
    // and 5,000 characters is more than any label shows legibly: beyond
    // that a table only costs memory (and is saved with the work, copy
    // after copy), and a small file that repeats one long text in every
    // cell would take all of it.
    static constexpr std::int64_t maxCharacters = 20'000 * 5'000;
    // "The table holds too much text …": the refusal of a table whose cells
    // hold more than maxCharacters.
    static QString textRefusal();

    // Builds a table from records as read from a file: the first non-blank
    // record is the header, blank records are dropped, headers are trimmed,
    // named "Column n" when empty and made unique ignoring case; each row
    // keeps the number of its record in the source. Fails with sizeRefusal's
    // message, before padding any row, when the table would be too large.
    static std::expected<SpreadsheetTable, QString> fromGrid(const QList<QStringList>& grid,
                                                             const QString& sourceName);

    // Blank: no cells, or every cell empty once Unicode spaces (the no-break
    // space included) and tabs are trimmed; line breaks count as content.
    static bool isBlank(const QStringList& record);

    // One record of a sparse grid: its 0-based position in the source and its
    // cells. Records not listed are blank.
    struct Record {
        std::int64_t position = 0;
        QStringList cells;
    };
    // As fromGrid, for a grid given by its listed records in ascending order
    // of position and a width that every record of the full grid has at
    // least (0 for none).
    static std::expected<SpreadsheetTable, QString> fromRecords(QList<Record> records, qsizetype width,
                                                                const QString& sourceName);

    // The column with this title: the first exact (canonically equal) match,
    // else the first match ignoring case.
    std::optional<qsizetype> columnIndex(const QString& title) const;
    // The cell of data row `row` (from 0) in the column titled `column`.
    std::optional<QString> value(qsizetype row, const QString& column) const;
    // The source row number of data row `index`, or index + 2 past the list.
    std::int64_t rowNumber(qsizetype index) const;
    // True when there are no data rows, whatever the headers.
    bool isEmpty() const { return rows.isEmpty(); }

    bool operator==(const SpreadsheetTable&) const = default;

    // JSON object with "headers", "rows", "sourceName" and "rowNumbers".
    QJsonObject toJson() const;
    // Fails when "headers" or "rows" is missing or of the wrong type, or when
    // "sourceName" or "rowNumbers" is present (and not null) with the wrong
    // type. Rows of the wrong length are padded or cut.
    static std::expected<SpreadsheetTable, QString> fromJson(const QJsonValue& value);
};

size_t qHash(const SpreadsheetTable& table, size_t seed = 0);

} // namespace VodudAde
