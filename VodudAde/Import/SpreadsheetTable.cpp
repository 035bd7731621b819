/*
 * Builds a rectangular table of text from records or from JSON, looks cells up by column title,
 * and turns the table back into JSON or a hash. Records go from fromGrid, which drops blank ones
 * but keeps their positions, to fromRecords, which picks the header, measures the table, refuses
 * one that is too large and makes the titles unique. Both that path and fromJson end in the
 * four-argument constructor, which gives the rows the header's width and settles the row numbers.
 * The members are public, so code that changes headers or rows afterwards has to keep widths and
 * row numbers in step itself.
 */
#include "Import/SpreadsheetTable.h"

#include "Core/Json.h"
#include "Core/Text.h"
#include "Import/HeaderKey.h"

#include <QJsonArray>
#include <QLocale>
#include <QSet>
#include <algorithm>

namespace VodudAde {

namespace {

// Tab is tested by itself because Unicode classes it as a control character, not as a space
// separator. Line feeds and the line and paragraph separators fall in other categories too, so a
// cell holding one of them counts as content.
bool isSpaceOrTab(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// The form in which titles are told apart: lower-cased. A title longer than
// any name it is matched with (a whole file in one header cell) is keyed by
// the beginning of its lower-cased text, that text's length and a
// fingerprint of it, lower-cased a piece at a time so that it is never
// copied whole.
QString titleKey(const QString& title)
{
    constexpr qsizetype piece = 1 << 16;
    // Short titles take the cheap path, but lower-casing can lengthen a text, so the bound is
    // checked on the result; a title that fails it goes on to the fingerprinted form.
    if (title.size() <= piece) {
        QString lower = title.toLower();
        if (lower.size() <= FieldMapping::longestKeyed)
            return lower;
    }
    QString head;
    qsizetype length = 0;
    std::uint64_t fingerprint = 14695981039346656037ull; // FNV-1a, one UTF-16 unit at a time
    for (qsizetype at = 0; at < title.size();) {
        qsizetype count = std::min(piece, title.size() - at);
        // Keeps a surrogate pair within one piece, since half a pair can't be lower-cased. A title
        // of 70,000 units is read as 65,536 and 4,464, or as 65,535 and 4,465 when the first cut
        // would split a pair. A cut piece is nearly full, so taking one unit off it never leaves
        // it empty and the loop moves on.
        if (at + count < title.size() && title[at + count - 1].isHighSurrogate())
            --count;
        const QStringView part = QStringView(title).sliced(at, count);
        at += count;
        if (std::all_of(part.begin(), part.end(), [](QChar c) { return c.unicode() < 0x80; })) {
            // ASCII lower-cases unit by unit: no copy of the piece.
            for (QChar c : part) {
                const char16_t lower = c.unicode() >= u'A' && c.unicode() <= u'Z' ? c.unicode() + 32 : c.unicode();
                if (head.size() < FieldMapping::longestKeyed)
                    head += QChar(lower);
                // Mixes in the lower-cased unit exactly as the branch for other text does, so the
                // fingerprint doesn't depend on which branch handled a piece.
                fingerprint = (fingerprint ^ lower) * 1099511628211ull;
            }
            length += part.size();
            continue;
        }
        const QString lower = part.toString().toLower();
        // Takes only what the head still lacks: with 4,000 units held, at most 96 more are added.
        if (head.size() < FieldMapping::longestKeyed)
            head += QStringView(lower).first(std::min(lower.size(), FieldMapping::longestKeyed - head.size()));
        for (QChar c : lower)
            fingerprint = (fingerprint ^ c.unicode()) * 1099511628211ull;
        length += lower.size();
    }
    // Long titles that share their first 4,096 lower-cased units are told apart by the length and
    // the fingerprint.
    return head + u'\0' + QString::number(length) + u'-' + QString::number(fingerprint, 16);
}

} // namespace

bool SpreadsheetTable::isBlank(const QStringList& record)
{
    for (const QString& cell : record) {
        for (QChar c : cell) {
            if (!isSpaceOrTab(c))
                return false;
        }
    }
    return true;
}

namespace {

// Gives the rows the header's width, which the constructor relies on to keep the table
// rectangular. Without headers the rows stay in the list but lose all their cells.
void normaliseRows(SpreadsheetTable& table)
{
    const qsizetype count = table.headers.size();
    for (QStringList& row : table.rows) {
        if (row.size() < count) {
            row.reserve(count);
            while (row.size() < count)
                row.append(QString());
        } else if (row.size() > count) {
            row.resize(count);
        }
    }
}

// Numbers for rows that directly follow a header in row 1: three rows get 2, 3 and 4.
QList<std::int64_t> defaultNumbers(qsizetype count)
{
    QList<std::int64_t> numbers;
    numbers.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        numbers.append(std::int64_t(i) + 2);
    return numbers;
}

} // namespace

SpreadsheetTable::SpreadsheetTable(QStringList headers_, QList<QStringList> rows_, QString sourceName_,
                                   std::optional<QList<std::int64_t>> rowNumbers_)
    : headers(std::move(headers_))
    , rows(std::move(rows_))
    , sourceName(std::move(sourceName_))
{
    normaliseRows(*this);
    // The count is compared with the member rows, because the parameter rows_ has already been
    // moved from.
    if (rowNumbers_ && rowNumbers_->size() == rows.size())
        rowNumbers = std::move(*rowNumbers_);
    else
        rowNumbers = defaultNumbers(rows.size());
}

std::optional<QString> SpreadsheetTable::sizeRefusal(std::int64_t rows, std::int64_t columns)
{
    // Dividing instead of multiplying avoids overflow, and the first test rules out division by
    // zero. For 3 rows, maxCells / 3 is 3,333,333: that many columns fit (9,999,999 cells), one
    // more is refused. A table without data rows passes at whatever width.
    if (rows <= 0 || columns <= 0 || columns <= maxCells / rows)
        return std::nullopt;
    const QLocale locale;
    return QStringLiteral("The table is too large (%1 rows × %2 columns).")
        .arg(locale.toString(qint64(rows)), locale.toString(qint64(columns)));
}

QString SpreadsheetTable::cappedCell(QString text)
{
    // A text has no more characters than UTF-16 units, so this quick test spares ordinary cells
    // the search for grapheme boundaries.
    if (text.size() <= maxCellCharacters)
        return text;
    return Text::graphemePrefix(text, maxCellCharacters);
}

QString SpreadsheetTable::textRefusal()
{
    const QLocale locale;
    return QStringLiteral("The table holds too much text: its cells hold more than %1 characters in all, far more "
                          "than %2 labels can show. Import a smaller table, with fewer rows or shorter cells.")
        .arg(locale.toString(qint64(maxCharacters)), locale.toString(20000));
}

std::expected<SpreadsheetTable, QString> SpreadsheetTable::fromGrid(const QList<QStringList>& grid,
                                                                    const QString& sourceName)
{
    QList<Record> records;
    for (qsizetype i = 0; i < grid.size(); ++i) {
        // The index in the full grid is stored as the position, so leaving out blank records
        // doesn't shift the row numbers of later ones.
        if (!isBlank(grid[i]))
            records.append(Record{std::int64_t(i), grid[i]});
    }
    return fromRecords(std::move(records), 0, sourceName);
}

std::expected<SpreadsheetTable, QString> SpreadsheetTable::fromRecords(QList<Record> records, qsizetype width,
                                                                       const QString& sourceName)
{
    // Blank records carry nothing; the caller may list them or not.
    qsizetype first = 0;
    while (first < records.size() && isBlank(records[first].cells))
        ++first;
    // Nothing but blank records, or none at all, gives an empty table and not an error.
    if (first == records.size())
        return SpreadsheetTable({}, {}, sourceName, QList<std::int64_t>{});

    qsizetype columns = width;
    std::int64_t dataRows = 0;
    for (qsizetype i = first; i < records.size(); ++i) {
        // Blank records neither widen the table nor count as rows. A header of 3 cells, rows of 2
        // and 5 and a blank record of 9 give 5 columns and 2 data rows.
        if (!isBlank(records[i].cells)) {
            columns = std::max(columns, records[i].cells.size());
            dataRows += i > first;
        }
    }
    if (auto refusal = sizeRefusal(dataRows, columns))
        return std::unexpected(*refusal);

    const QStringList& headerRecord = records[first].cells;
    QStringList headers;
    headers.reserve(columns);
    QSet<QString> taken;
    // The next suffix worth trying for a lower-cased title. Taken titles are
    // never released, so every smaller suffix stays taken: this keeps many
    // equal titles from costing quadratic time.
    QHash<QString, std::int64_t> nextSuffix;
    for (qsizetype c = 0; c < columns; ++c) {
        // Columns beyond the header record's end get an empty title here and so a "Column n" name,
        // n counting from 1.
        QString title = c < headerRecord.size() ? Text::trimWhitespace(headerRecord[c]) : QString();
        if (title.isEmpty())
            title = QStringLiteral("Column ") + QString::number(c + 1);
        QString key = titleKey(title);
        // "Name", "name", "NAME" become "Name", "name 2", "NAME 3": the third starts at suffix 3,
        // remembered from the second. A suffix already used by a real title is skipped, so "Name
        // 2", "Name", "Name" ends with "Name 3".
        if (taken.contains(key)) {
            std::int64_t suffix = nextSuffix.value(key, 2);
            QString candidate;
            while (true) {
                candidate = title + u' ' + QString::number(suffix);
                if (!taken.contains(titleKey(candidate)))
                    break;
                ++suffix;
            }
            // Must come before key is replaced below, as the suffix is remembered under the key of
            // the title without its suffix.
            nextSuffix.insert(key, suffix + 1);
            title = candidate;
            key = titleKey(title);
        }
        taken.insert(key);
        headers.append(title);
    }

    QList<QStringList> rows;
    QList<std::int64_t> numbers;
    rows.reserve(records.size() - first - 1);
    numbers.reserve(records.size() - first - 1);
    for (qsizetype i = first + 1; i < records.size(); ++i) {
        if (isBlank(records[i].cells))
            continue;
        // Moving the cells is fine because records is this function's own copy and the header
        // record, read above, isn't touched by this loop.
        rows.append(std::move(records[i].cells));
        // Positions count from 0 and row numbers from 1: with the header at position 0 and a blank
        // record at 1, the record at 2 is numbered 3.
        numbers.append(records[i].position + 1);
    }
    return SpreadsheetTable(std::move(headers), std::move(rows), sourceName, std::move(numbers));
}

std::optional<qsizetype> SpreadsheetTable::columnIndex(const QString& title) const
{
    const QString wanted = Text::nfc(title);
    for (qsizetype i = 0; i < headers.size(); ++i) {
        // The plain comparison comes first to spare normalising a header that already matches. The
        // whole list is searched this way before case is ignored, so with headers "name" and
        // "Name", asking for "Name" gives index 1.
        if (headers[i] == title || Text::nfc(headers[i]) == wanted)
            return i;
    }
    for (qsizetype i = 0; i < headers.size(); ++i) {
        if (Text::nfc(headers[i]).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return std::nullopt;
}

std::optional<QString> SpreadsheetTable::value(qsizetype row, const QString& column) const
{
    if (row < 0 || row >= rows.size())
        return std::nullopt;
    const auto index = columnIndex(column);
    if (!index || *index >= rows[row].size())
        return std::nullopt;
    return rows[row][*index];
}

std::int64_t SpreadsheetTable::rowNumber(qsizetype index) const
{
    if (index >= 0 && index < rowNumbers.size())
        return rowNumbers[index];
    return std::int64_t(index) + 2;
}

QJsonObject SpreadsheetTable::toJson() const
{
    QJsonArray rowArray;
    for (const QStringList& row : rows)
        rowArray.append(QJsonArray::fromStringList(row));
    QJsonArray numberArray;
    // The cast selects QJsonValue's qint64 constructor; where std::int64_t is long, the call would
    // otherwise be ambiguous.
    for (std::int64_t n : rowNumbers)
        numberArray.append(qint64(n));
    QJsonObject object;
    object.insert(QStringLiteral("headers"), QJsonArray::fromStringList(headers));
    object.insert(QStringLiteral("rows"), rowArray);
    object.insert(QStringLiteral("sourceName"), sourceName);
    object.insert(QStringLiteral("rowNumbers"), numberArray);
    return object;
}

namespace {

std::optional<QStringList> stringList(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    QStringList list;
    list.reserve(array.size());
    for (const QJsonValue& item : array) {
        // One item of another type rejects the whole list; toString would otherwise turn a number
        // or null into an empty text unnoticed.
        if (!item.isString())
            return std::nullopt;
        list.append(item.toString());
    }
    return list;
}

} // namespace

std::expected<SpreadsheetTable, QString> SpreadsheetTable::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::unexpected(QStringLiteral("The table isn’t a JSON object."));
    const QJsonObject object = value.toObject();

    auto headers = stringList(object.value(QStringLiteral("headers")));
    if (!headers)
        return std::unexpected(QStringLiteral("The table’s “headers” are missing or aren’t a list of texts."));

    const QJsonValue rowsValue = object.value(QStringLiteral("rows"));
    if (!rowsValue.isArray())
        return std::unexpected(QStringLiteral("The table’s “rows” are missing or aren’t a list."));
    QList<QStringList> rows;
    const QJsonArray rowArray = rowsValue.toArray();
    rows.reserve(rowArray.size());
    for (const QJsonValue& row : rowArray) {
        auto cells = stringList(row);
        if (!cells)
            return std::unexpected(QStringLiteral("A row of the table isn’t a list of texts."));
        rows.append(std::move(*cells));
    }

    QString sourceName;
    const QJsonValue nameValue = object.value(QStringLiteral("sourceName"));
    if (!nameValue.isUndefined() && !nameValue.isNull()) {
        const auto name = Json::toString(nameValue);
        if (!name)
            return std::unexpected(QStringLiteral("The table’s “sourceName” isn’t a text."));
        sourceName = *name;
    }

    // Stays unset when the list is absent or null, and the constructor then numbers the rows from
    // 2, as it does when the list's length differs from the row count.
    std::optional<QList<std::int64_t>> numbers;
    const QJsonValue numbersValue = object.value(QStringLiteral("rowNumbers"));
    if (!numbersValue.isUndefined() && !numbersValue.isNull()) {
        if (!numbersValue.isArray())
            return std::unexpected(QStringLiteral("The table’s “rowNumbers” aren’t a list."));
        QList<std::int64_t> list;
        for (const QJsonValue& item : numbersValue.toArray()) {
            const auto n = Json::toInt64(item);
            if (!n)
                return std::unexpected(QStringLiteral("The table’s “rowNumbers” aren’t all whole numbers."));
            list.append(*n);
        }
        numbers = std::move(list);
    }

    return SpreadsheetTable(std::move(*headers), std::move(rows), std::move(sourceName), std::move(numbers));
}

// Covers the same four members that the defaulted operator== compares, so equal tables get equal
// hashes for the same seed. The hash depends on the order of rows and columns.
size_t qHash(const SpreadsheetTable& table, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, table.headers);
    for (const QStringList& row : table.rows)
        seed = combine(seed, row);
    seed = combine(seed, table.sourceName);
    for (std::int64_t n : table.rowNumbers)
        seed = combine(seed, qint64(n));
    return seed;
}

} // namespace VodudAde
