/*
 * Turns the bytes of an .xlsx workbook into its sheet names, a padded grid of texts, or a
 * SpreadsheetTable. open reads the relationships first, then the sheet list that looks its targets
 * up in them, then the shared strings and cell formats; readSheet picks one sheet, and sheetCells
 * streams its XML into a sparse map of rows. One inflate budget is handed to the part reads of a
 * call, so they draw on it together. Size and text limits are checked while the sheet streams, and
 * grid and table must look at the tooLarge flag before they use the rows.
 */
#include "Import/XLSX.h"

#include "Import/Utf8.h"
#include "Import/XmlScanner.h"

#include <QDate>
#include <QHash>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

namespace VodudAde::XLSX {

namespace {

// XML events through the workbook's own XML reader: element starts with
// their attributes, element ends with the text collected since the last
// start or end. Prefixes are cut from element names; attribute names keep
// theirs.

using StartHandler = std::function<void(QByteArrayView name, const Xml::Attributes& attributes)>;
using EndHandler = std::function<void(QByteArrayView name, QByteArrayView text)>;

// Handlers may already have run for the part before an error, so a caller must drop what they
// gathered when this fails. textLimit goes to the scanner as the bound on an element's text.
std::expected<void, Error> parseXml(const QByteArray& data, const StartHandler& onStart, const EndHandler& onEnd,
                                    qsizetype textLimit = std::numeric_limits<qsizetype>::max())
{
    auto scanned = Xml::scan(
        data, [&](QByteArrayView name, const Xml::Attributes& attributes) { onStart(Xml::localName(name), attributes); },
        [&](QByteArrayView name, QByteArrayView text) { onEnd(Xml::localName(name), text); }, textLimit);
    if (!scanned) {
        // An empty scanner error would leave bare brackets in the message, so a general wording
        // takes its place.
        const QString description = scanned.error().isEmpty() ? QStringLiteral("bad XML") : scanned.error();
        return std::unexpected(
            Failure{QStringLiteral("Part of the workbook couldn’t be read (") + description + QStringLiteral(").")});
    }
    return {};
}

// The bytes of an element's text kept for a cell: room for a cell's most
// characters even when each is written as a _xHHHH_ escape or is a cluster
// of several, so a cell of hundreds of megabytes costs no more than this
// before it is cut.
constexpr qsizetype cellTextBytes = qsizetype(1) << 20;
// The UTF-16 units of a cell's text gathered from several runs before it is
// cut: the same room.
constexpr qsizetype cellTextUnits = 8 * SpreadsheetTable::maxCellCharacters;

// An attribute's value as UTF-8: a view of the document when it holds no
// reference, else its decoded copy.
struct AttributeValue {
    // Owns the bytes behind view when the value held a reference, and stays empty otherwise.
    // Moving the struct moves the heap buffer with it, so view still points at the right bytes.
    QByteArray decoded;
    // Points into decoded or into the scanned document, and must outlive neither.
    QByteArrayView view;
};

// Compares the full name, prefix included. An absent attribute gives nothing, while one that is
// present but empty gives an empty view; parseInteger and parseReference turn both into nothing.
std::optional<AttributeValue> attribute(const Xml::Attributes& attributes, QByteArrayView name)
{
    for (const Xml::Attribute& a : attributes.list) {
        if (a.name != name)
            continue;
        if (const auto plain = attributes.plain(name))
            return AttributeValue{{}, *plain};
        AttributeValue value;
        value.decoded = Xml::Attributes::decode(a.raw).toUtf8();
        // Taken only after decoded has its final bytes, since assigning to decoded afterwards
        // would leave the view pointing at the old buffer.
        value.view = value.decoded;
        return value;
    }
    return std::nullopt;
}

// A decimal integer with an optional sign; nothing on overflow.
std::optional<std::int64_t> parseInteger(QByteArrayView text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin == end)
        return std::nullopt;
    // std::from_chars accepts a minus but no plus, so the plus is skipped by hand. Without the
    // check for a following minus, "+-5" would be read as -5.
    if (*begin == '+') {
        ++begin;
        if (begin == end || *begin == '-')
            return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // The whole text has to be consumed: "12a" stops at the a, and " 12" fails at once because
    // from_chars skips no whitespace.
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// Absent and malformed attributes look the same to the caller, which then uses its default: the
// next row for r, style 0 for s, format 0 for numFmtId.
std::optional<std::int64_t> parseInteger(const std::optional<AttributeValue>& value)
{
    return value ? parseInteger(value->view) : std::nullopt;
}

// Row numbers come from the file and may lie at the ends of the 64-bit range, where plain addition
// would be undefined. A sum overflows only when both operands have the same sign, so the sign of b
// tells which end to return.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

// A decimal number: optional sign, digits with an optional fraction, and an
// optional exponent. Nothing for other text, or beyond the double range.
std::optional<double> parseDecimal(QStringView text)
{
    // Bounds the copy made below. A longer text isn't taken as a number, and cellText then returns
    // it unchanged.
    if (text.isEmpty() || text.size() > 400)
        return std::nullopt;
    QByteArray ascii;
    ascii.reserve(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Gives 0 past the end, which matches none of the characters looked for, so the loops below
    // stop there without bounds checks of their own.
    auto at = [&](qsizetype k) { return k < n ? text[k].unicode() : char16_t(0); };
    auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    if (at(i) == u'+' || at(i) == u'-') {
        // Only the minus is copied, because from_chars rejects a leading plus. In the exponent it
        // accepts either sign, so there both are copied.
        if (at(i) == u'-')
            ascii.append('-');
        ++i;
    }
    qsizetype digits = 0;
    while (isDigit(at(i))) {
        ascii.append(char(at(i++)));
        ++digits;
    }
    if (at(i) == u'.') {
        ascii.append('.');
        ++i;
        while (isDigit(at(i))) {
            ascii.append(char(at(i++)));
            ++digits;
        }
    }
    // One digit on either side of the point is enough: ".5" and "5." pass, while ".", "-" and "e5"
    // end here.
    if (digits == 0)
        return std::nullopt;
    if (at(i) == u'e' || at(i) == u'E') {
        ascii.append('e');
        ++i;
        if (at(i) == u'+' || at(i) == u'-')
            ascii.append(char(at(i++)));
        if (!isDigit(at(i)))
            return std::nullopt;
        while (isDigit(at(i)))
            ascii.append(char(at(i++)));
    }
    if (i != n)
        return std::nullopt;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), value);
    if (ec != std::errc() || ptr != ascii.constData() + ascii.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Covers tab and the Unicode space separators, such as the no-break space, but not line breaks:
// "5" followed by a line feed isn't read as a number.
bool isSpaceOrTab(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// The result is a view into the caller's text and must not outlive it.
QStringView trimSpacesAndTabs(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text[begin]))
        ++begin;
    while (end > begin && isSpaceOrTab(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// Cell references such as B7 or $AA$10: column and row index from 0.
struct CellRef {
    std::int64_t column;
    std::int64_t row;
};

// Letters count in base 26 with A as 1, so AA10 gives 1 * 26 + 1 = 27 and row 10, returned as
// column 26 and row 9. A dollar sign is skipped wherever it stands. When nothing is returned,
// sheetCells places the cell by its running position.
std::optional<CellRef> parseReference(const std::optional<AttributeValue>& value)
{
    if (!value || value->view.isEmpty())
        return std::nullopt;
    std::int64_t column = 0;
    std::int64_t row = 0;
    bool letters = false;
    bool digits = false;
    for (char c : value->view) {
        if (c == '$')
            continue;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            if (digits)
                return std::nullopt; // letters after digits
            letters = true;
            // Past the limit the reference is unusable; stop counting there.
            if (column <= 20000)
                column = column * 26 + ((c | 0x20) - 'a' + 1);
        } else if (c >= '0' && c <= '9') {
            digits = true;
            if (row <= 2000000)
                row = row * 10 + (c - '0');
        } else {
            return std::nullopt;
        }
    }
    // Row 0 would become index -1, so it is refused. The column needs no such test, since a single
    // letter already makes it at least 1.
    if (!letters || !digits || column > 20000 || row > 2000000 || row == 0)
        return std::nullopt;
    return CellRef{column - 1, row - 1};
}

// Compared with indexes from 0, so the last row kept is number 100000, at index 99999.
// LeftOut::message quotes both limits to the user.
constexpr std::int64_t maximumRows = 100000;
constexpr std::int64_t maximumColumns = 500;

// The stored cells of a sheet: for each row index that has cells, its
// cells up to the last stored column (places without a cell are empty).
struct SparseSheet {
    // The ordered map lets grid fill gaps in a single pass and gives table its records in row
    // order. Its values also keep their addresses while other rows are inserted, which the lastRow
    // pointer in sheetCells depends on.
    std::map<std::int64_t, QStringList> rows;
    std::int64_t columns = 0; // largest stored column index + 1
    // Set once the rows, padded to the columns, pass the table's cell
    // budget: from then on rows are only counted, their cells not kept.
    bool tooLarge = false;
    // The characters of the cells kept; once they pass the table's text
    // budget no cell is kept either.
    std::int64_t characters = 0;
    // sheetCells turns this into a failure before it returns, so a sheet that reaches the callers
    // has it unset.
    bool tooMuchText = false;
    XLSX::LeftOut leftOut;
};

// Streams the sheet once. The start of a row or c element sets the position, type and style; the
// ends of v and t gather the raw value; the end of c turns it into text and stores it. The
// position is kept between events, so a cell without a reference depends on the ones before it.
std::expected<SparseSheet, Error> sheetCells(const QByteArray& xml, const Workbook& workbook)
{
    // Starts before the first row, so that a row without a number becomes index 0 when one is
    // added.
    std::int64_t rowIndex = -1;
    std::int64_t nextColumn = 0;
    std::int64_t column = 0;
    enum class CellType { shared, inlineString, date, string, error, boolean, other };
    CellType type = CellType::other;
    std::int64_t style = 0;
    QByteArray value; // UTF-8, reused from cell to cell
    QByteArray inlineText;
    bool insideInline = false;
    SparseSheet sheet;
    // The row of the previous cell: sheets list cells row by row.
    std::int64_t lastRowIndex = -1;
    // Points into sheet.rows and saves a map lookup for each further cell of the same row. It must
    // be reset whenever that map is cleared.
    QStringList* lastRow = nullptr;
    std::int64_t lastLeftOutRow = -1;
    // Cells that name the same shared string share its one text: a sheet
    // that names a long string in every row costs it once.
    QHash<qsizetype, QString> sharedTexts;

    auto cellText = [&]() -> QString {
        switch (type) {
        case CellType::shared: {
            // The value is a position in the shared strings. One that is malformed or out of range
            // gives an empty text instead of failing the sheet.
            const auto index = parseInteger(QByteArrayView(value));
            if (!index || *index < 0 || *index >= workbook.sharedStrings.size())
                return {};
            auto it = sharedTexts.find(qsizetype(*index));
            if (it == sharedTexts.end())
                it = sharedTexts.insert(qsizetype(*index), workbook.sharedStrings.at(qsizetype(*index)));
            return *it;
        }
        case CellType::inlineString:
            return decodeEscapes(Utf8::toString(inlineText));
        case CellType::date: {
            QByteArrayView date(value);
            // Midnight is dropped, so 2024-03-01T00:00:00 becomes 2024-03-01; another time of day
            // stays as written.
            if (date.endsWith("T00:00:00"))
                date.chop(9);
            return Utf8::toString(date);
        }
        case CellType::string:
            return decodeEscapes(Utf8::toString(value));
        case CellType::error:
            return Utf8::toString(value);
        case CellType::boolean:
            return value == "1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        case CellType::other:
            break;
        }
        if (value.isEmpty())
            return {};
        // A style outside the list, as when the workbook has no styles part, falls back to the
        // general format.
        const NumberFormat format = style >= 0 && style < workbook.cellFormats.size()
                                        ? workbook.cellFormats[qsizetype(style)]
                                        : NumberFormat::of(NumberFormat::Kind::general);
        // Qualified because the lambda of the same name hides the function here.
        return XLSX::cellText(Utf8::toString(value), format, workbook.date1904);
    };

    auto onStart = [&](QByteArrayView name, const Xml::Attributes& attributes) {
        if (name == "row") {
            // The attribute counts from 1. An absent or unreadable number means the row after the
            // previous one.
            if (const auto r = parseInteger(attribute(attributes, "r")))
                rowIndex = saturatingAdd(*r, -1);
            else
                rowIndex = saturatingAdd(rowIndex, 1);
            nextColumn = 0;
        } else if (name == "c") {
            if (const auto ref = parseReference(attribute(attributes, "r"))) {
                column = ref->column;
                // The cell's own reference wins over the number of its row, and later cells
                // without a reference continue in this row.
                rowIndex = ref->row;
            } else {
                column = nextColumn;
            }
            // The next cell without a reference goes right beside this one, so columns can be left
            // implicit after a gap.
            nextColumn = saturatingAdd(column, 1);
            type = CellType::other;
            if (const auto t = attribute(attributes, "t")) {
                const QByteArrayView v = t->view;
                type = v == "s"           ? CellType::shared
                       : v == "inlineStr" ? CellType::inlineString
                       : v == "d"         ? CellType::date
                       : v == "str"       ? CellType::string
                       : v == "e"         ? CellType::error
                       : v == "b"         ? CellType::boolean
                                          : CellType::other;
            }
            style = parseInteger(attribute(attributes, "s")).value_or(0);
            // Without this, a cell that has no v or is element would take over the value of the
            // cell before it.
            value.resize(0);
            inlineText.resize(0);
        } else if (name == "is") {
            // A t element counts as cell text only between the start and the end of is.
            insideInline = true;
        }
    };
    auto onEnd = [&](QByteArrayView name, QByteArrayView text) {
        if (name == "v") {
            value.resize(0);
            value.append(text);
        } else if (name == "t") {
            // An inline text may be split over several t elements, which are joined here until the
            // byte limit is reached.
            if (insideInline && inlineText.size() < cellTextBytes)
                inlineText.append(text.first(std::min(text.size(), cellTextBytes - inlineText.size())));
        } else if (name == "is") {
            insideInline = false;
        } else if (name == "c") {
            // A cell without a reference that comes before the first row, or in a row numbered 0
            // or less, has no place to go.
            if (rowIndex < 0)
                return;
            if (rowIndex >= maximumRows || column >= maximumColumns) {
                // Only counted: whether the cell holds anything, not what.
                if (value.isEmpty() && inlineText.isEmpty())
                    return;
                // In a row that is kept, each filled cell past the last column counts. Past the
                // last row only rows count, and lastLeftOutRow keeps a run of cells in the same
                // row from counting more than once.
                if (rowIndex < maximumRows)
                    ++sheet.leftOut.cells;
                else if (rowIndex != lastLeftOutRow)
                    ++sheet.leftOut.rows;
                lastLeftOutRow = rowIndex >= maximumRows ? rowIndex : lastLeftOutRow;
                return;
            }
            // The rest of the sheet is still scanned once the text budget is passed, but its cells
            // are no longer decoded.
            if (sheet.tooMuchText)
                return;
            QString cell = SpreadsheetTable::cappedCell(cellText());
            // An empty text adds no row or column and doesn't replace an earlier text at its
            // place.
            if (!cell.isEmpty()) {
                // A later cell at the same place replaces an earlier one.
                if (!lastRow || lastRowIndex != rowIndex) {
                    lastRow = &sheet.rows[rowIndex];
                    lastRowIndex = rowIndex;
                }
                // Row and column counts go on growing after the sheet is marked too large, so that
                // the refusal can name the size of the whole sheet.
                sheet.columns = std::max(sheet.columns, column + 1);
                // One row is left out of the count, just as table does when it asks for the
                // refusal text. With a single row there is nothing to ask yet.
                if (!sheet.tooLarge && sheet.rows.size() > 1
                    && SpreadsheetTable::sizeRefusal(std::int64_t(sheet.rows.size()) - 1, sheet.columns)) {
                    sheet.tooLarge = true;
                    // The map entries stay because their number is still reported; only the cell
                    // lists are given up.
                    for (auto& row : sheet.rows)
                        row.second = QStringList();
                }
                if (sheet.tooLarge || sheet.tooMuchText)
                    return;
                if (lastRow->size() <= column)
                    lastRow->resize(qsizetype(column) + 1);
                QString& place = (*lastRow)[qsizetype(column)];
                // Takes off the text being replaced: putting 8 characters where 5 stood adds 3.
                sheet.characters += cell.size() - place.size();
                if (sheet.characters > SpreadsheetTable::maxCharacters) {
                    sheet.tooMuchText = true;
                    sheet.rows.clear();
                    // The row it pointed to has just been destroyed, and so has the text that
                    // place refers to; hence the return before the assignment below.
                    lastRow = nullptr;
                    sharedTexts.clear();
                    return;
                }
                place = std::move(cell);
            }
        }
    };
    if (auto parsed = parseXml(xml, onStart, onEnd, cellTextBytes); !parsed)
        return std::unexpected(parsed.error());
    // Checked after the scan's own error, so broken XML is reported ahead of too much text.
    if (sheet.tooMuchText)
        return std::unexpected(Failure{SpreadsheetTable::textRefusal(), true});
    return sheet;
}

std::expected<SparseSheet, Error> readSheet(const QByteArray& data, qsizetype index)
{
    // The same budget goes to open and then to the read of the sheet, so what the other parts used
    // up is no longer there for the sheet.
    std::uint64_t budget = inflateBudget;
    auto workbook = open(data, &budget);
    if (!workbook)
        return std::unexpected(workbook.error());
    if (index < 0 || index >= workbook->sheets.size())
        return std::unexpected(Failure{QStringLiteral("The workbook has no sheet ") + QString::number(qint64(index) + 1)
                                       + QStringLiteral(".")});
    const Sheet& sheet = workbook->sheets[index];
    auto xml = ZipReader::read(sheet.path, data, &workbook->entries, &budget);
    if (!xml)
        return std::unexpected(xml.error());
    // The read has two outcomes besides content: an error, handled above, and an empty optional
    // when the archive has no such member.
    if (!*xml)
        return std::unexpected(
            Failure{QStringLiteral("The sheet “") + sheet.name + QStringLiteral("” is missing from the file.")});
    return sheetCells(**xml, *workbook);
}

} // namespace

// The strings lie end to end in m_text, and m_ends holds where each one stops. For "ab", "" and
// "cde" the ends are 2, 2 and 5, so index 2 starts at 2 and takes 3 characters. The index must lie
// within the list; sheetCells checks that first.
QString SharedStrings::at(qsizetype index) const
{
    const qsizetype start = index > 0 ? qsizetype(m_ends[index - 1]) : 0;
    const qsizetype end = qsizetype(m_ends[index]);
    return end > start ? m_text.mid(start, end - start) : QString();
}

// The text goes in before its end is recorded, so the new entry is the total length so far. An
// empty text repeats the previous end and still takes a position.
void SharedStrings::append(QStringView text)
{
    m_text.append(text);
    m_ends.append(quint32(m_text.size()));
}

// Every alternative of the error variant must have a message member for this to compile.
QString message(const Error& error)
{
    return std::visit([](const auto& failure) { return failure.message; }, error);
}

// The fixed ids are decided first, so a code that the file gives for one of them is ignored. Other
// ids go by their code: id 164 with "0.00%" reaches classify and becomes a percentage. Without a
// code the format is general.
NumberFormat NumberFormat::builtIn(std::int64_t id, const std::optional<QString>& code)
{
    using K = Kind;
    if (id == 9 || id == 10)
        return of(K::percent);
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return of(K::date);
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return of(K::time);
    if (id == 22)
        return of(K::dateTime);
    if (code)
        return classify(*code);
    return of(K::general);
}

// Removes escaped characters, quoted text and bracketed sections, then judges by the letters that
// remain. Without that step the d in "[Red]0.00" would make it a date. For [Red]yyyy\-mm\-dd what
// is left is yyyymmdd, which has y and d but no h or s, so it is a date.
NumberFormat NumberFormat::classify(const QString& code)
{
    using K = Kind;
    QString stripped;
    bool quoted = false;
    bool bracketed = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'\\') {
            ++i; // drops itself and the next character
            continue;
        }
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (bracketed) {
            if (c == u']')
                bracketed = false;
            continue;
        }
        if (c == u'[') {
            bracketed = true;
            continue;
        }
        stripped.append(c);
    }
    const QString s = stripped.toLower();
    const bool hasDate = s.contains(u'y') || s.contains(u'd');
    bool hasTime = false;
    if (s.contains(u'h')) {
        if (hasDate)
            return of(K::dateTime);
        hasTime = true;
    } else {
        hasTime = s.contains(u's');
        if (hasDate)
            return of(hasTime ? K::dateTime : K::date);
    }
    // The letter m can mean months or minutes. Beside h or s it is minutes, so "mm:ss" is a time;
    // alone, as in "mmm", it is months.
    if (s.contains(u'm')) {
        if (hasTime)
            return of(K::time);
        // Digit placeholders show that the m is a unit and not a month, as in "0.0m", which ends
        // up general.
        if (!s.contains(u'0') && !s.contains(u'#'))
            return of(K::date);
    } else if (hasTime) {
        return of(K::time);
    }
    if (s.contains(u'%'))
        return of(K::percent);
    // A lone "0" asks for no padding and is general, while "00000" passes on to give a padded
    // width of 5.
    if (s.size() < 2)
        return of(K::general);
    // No format code can be longer than 255 characters; a longer run of zeros
    // would only make every cell as long.
    if (s.size() <= 255 && std::all_of(s.begin(), s.end(), [](QChar c) { return c == u'0'; }))
        return zeroPadded(int(s.size()));
    return of(K::general);
}

// Archive member names have no leading slash, so an absolute target only loses its own. Others are
// resolved against the xl folder: worksheets/sheet1.xml becomes xl/worksheets/sheet1.xml, and
// ../a.xml becomes a.xml.
QString partPath(const QString& target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    QStringList components{QStringLiteral("xl")};
    for (const QString& piece : target.split(u'/', Qt::SkipEmptyParts)) {
        if (piece == u"..") {
            // Steps above the top of the archive have no effect.
            if (!components.isEmpty())
                components.removeLast();
        } else if (piece != u".") {
            components.append(piece);
        }
    }
    return components.join(u'/');
}

// The whole part counts days from the origin and the fraction is the time of day. With the 1900
// system 45352.75 gives 1 March 2024 and 0.75 * 86400 = 64800 seconds, which is 18:00.
std::optional<DateTime> serialDate(double value, bool date1904)
{
    // Day 2958465 is 31 December 9999 in the 1900 system. The check has to come before the
    // conversion to an integer, which is undefined for NaN and for huge values.
    if (!std::isfinite(value) || value < 0 || value > 2958465.999)
        return std::nullopt;
    const double whole = std::floor(value);
    std::int64_t days = std::int64_t(whole);
    QDate origin(1904, 1, 1);
    if (!date1904) {
        origin = QDate(1899, 12, 30);
        // The 1900 system counts a 29 February 1900 that never existed. From 61 on the origin of
        // 30 December 1899 is right; below it one day is added, so 1 becomes 1 January 1900.
        // Serial 60, the missing day, comes out as 1 March, as 61 does.
        if (value < 61)
            days += 1;
    }
    const std::int64_t seconds = std::int64_t(std::round((value - whole) * 86400.0));
    // Days and seconds are joined before they are split again so that rounding can carry: 0.999999
    // of a day rounds to 86400 seconds, which becomes 00:00 on the next day.
    const std::int64_t total = days * 86400 + seconds;
    const std::int64_t dayPart = total / 86400;
    const std::int64_t secondPart = total % 86400;
    const QDate date = QDate::fromJulianDay(origin.toJulianDay() + dayPart);
    // Seconds are cut off, not rounded, so 12:30:59 gives 12:30.
    return DateTime{date.year(), date.month(), date.day(), int(secondPart / 3600), int(secondPart % 3600 / 60)};
}

// Whole numbers below 1e15 are written with all their digits, larger ones with an exponent: 1e15
// gives 1e+15. The rest is rounded to 15 significant digits, which hides binary remainders, so
// 0.30000000000000004 gives 0.3.
QString numberText(double value)
{
    if (value == std::round(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    char buffer[64];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    if (ec != std::errc())
        return QString();
    return QString::fromLatin1(buffer, ptr - buffer);
}

namespace {

QString twoDigits(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

QString dateText(const DateTime& d)
{
    return QString::number(d.year).rightJustified(4, u'0') + u'-' + twoDigits(d.month) + u'-' + twoDigits(d.day);
}

QString timeText(const DateTime& d)
{
    return twoDigits(d.hour) + u':' + twoDigits(d.minute);
}

} // namespace

// The trimmed text serves only to test for a number; a value that isn't one comes back with its
// spaces. A number is written anew, so "1.50" in the general format becomes 1.5, and 0.125 as a
// percentage becomes 12.5%.
QString cellText(const QString& value, const NumberFormat& format, bool date1904)
{
    const auto number = parseDecimal(trimSpacesAndTabs(value));
    if (!number)
        return value;
    const double v = *number;
    using K = NumberFormat::Kind;
    switch (format.kind) {
    case K::general:
        return numberText(v);
    case K::percent:
        return numberText(v * 100) + u'%';
    case K::date:
    case K::dateTime:
    case K::time: {
        const auto date = serialDate(v, date1904);
        // A negative or too large serial has no date, so the plain number is shown.
        if (!date)
            return numberText(v);
        if (format.kind == K::date)
            return dateText(*date);
        if (format.kind == K::time)
            return timeText(*date);
        // A date with time loses the time at midnight, so 45352 gives 2024-03-01 without 00:00.
        // Seconds play no part in the test.
        if (date->hour == 0 && date->minute == 0)
            return dateText(*date);
        return dateText(*date) + u' ' + timeText(*date);
    }
    case K::zeroPadded: {
        const double size = std::fabs(v);
        // Padding makes sense only for whole numbers, and the upper limit keeps the integer
        // conversion below in range.
        if (v != std::round(v) || size >= 1e15)
            return numberText(v);
        const QString digits = QString::number(qint64(size));
        QString text = v < 0 ? QStringLiteral("-") : QString();
        // The sign stands outside the width: with width 5, 42 becomes 00042 and -42 becomes
        // -00042. Longer numbers aren't cut.
        if (format.width > digits.size())
            text += QString(format.width - digits.size(), u'0');
        return text + digits;
    }
    }
    return numberText(v);
}

// Replaces each _xHHHH_ by the UTF-16 unit it names, so a_x000A_b becomes a, a line feed and b.
// Characters beyond the basic plane arrive as two escapes whose units join up in the output.
QString decodeEscapes(const QString& text)
{
    qsizetype at = text.indexOf(u"_x");
    if (at < 0)
        return text;
    auto hex = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (u >= u'a' && u <= u'f')
            return u - u'a' + 10;
        if (u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        return -1;
    };
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    while (at >= 0) {
        // An escape takes exactly 7 units, so the closing underscore is 6 after the first.
        if (at + 7 <= text.size() && text[at + 6] == u'_') {
            int code = 0;
            bool ok = true;
            for (int k = 2; k < 6 && ok; ++k) {
                const int digit = hex(text[at + k]);
                ok = digit >= 0;
                code = code * 16 + digit;
            }
            if (ok) {
                out.append(QStringView(text).sliced(copied, at - copied));
                out.append(QChar(char16_t(code)));
                copied = at + 7;
                // The search goes on behind the escape, so an underscore it produced can't begin
                // another: _x005F_x000A_ yields the literal text _x000A_.
                at = text.indexOf(u"_x", copied);
                continue;
            }
        }
        // Not an escape, so it stays in the text. Moving on by only one character still finds an
        // escape that starts inside it: _x_x0041_ gives _xA.
        at = text.indexOf(u"_x", at + 1);
    }
    out.append(QStringView(text).sliced(copied));
    return out;
}

// Only xl/workbook.xml is required. Without relationships the sheets get default paths, without
// shared strings the cells that refer to them are empty, and without styles numbers are general.
// The budget is passed on to the read of every part.
std::expected<Workbook, Error> open(const QByteArray& data, std::uint64_t* budget)
{
    Workbook workbook;
    auto entries = ZipReader::entries(data);
    if (!entries)
        return std::unexpected(Failure{QStringLiteral(
            "It isn’t an Excel workbook (.xlsx). Older .xls files need saving as .xlsx or CSV first.")});
    workbook.entries = std::move(*entries);

    auto member = [&](const QString& path) { return ZipReader::read(path, data, &workbook.entries, budget); };

    auto workbookXml = member(QStringLiteral("xl/workbook.xml"));
    if (!workbookXml)
        return std::unexpected(workbookXml.error());
    if (!*workbookXml)
        return std::unexpected(Failure{QStringLiteral("It isn’t an Excel workbook (.xlsx).")});

    // Maps relationship ids to targets, and must be filled before workbook.xml is parsed. When an
    // id is repeated, the last target stays.
    QHash<QString, QString> relationships;
    auto rels = member(QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (!rels)
        return std::unexpected(rels.error());
    if (*rels) {
        auto parsed = parseXml(
            **rels,
            [&](QByteArrayView name, const Xml::Attributes& attributes) {
                if (name != "Relationship")
                    return;
                const auto id = attributes.value("Id");
                const auto target = attributes.value("Target");
                if (id && target)
                    relationships.insert(*id, *target);
            },
            [](QByteArrayView, QByteArrayView) {});
        if (!parsed)
            return std::unexpected(parsed.error());
    }

    auto parsedWorkbook = parseXml(
        **workbookXml,
        [&](QByteArrayView name, const Xml::Attributes& attributes) {
            if (name == "workbookPr") {
                if (const auto value = attributes.value("date1904"))
                    workbook.date1904 = *value == u"1" || *value == u"true";
            } else if (name == "sheet") {
                const auto sheetName = attributes.value("name");
                // A sheet without a name is skipped and takes no index, so later sheets move up by
                // one.
                if (!sheetName)
                    return;
                std::optional<QString> target;
                for (const Xml::Attribute& a : attributes.all()) {
                    // The prefix of the id attribute is up to the file, so any is accepted.
                    // sheetId doesn't match because no colon stands before its ending. The first
                    // match decides, even if its relationship is unknown.
                    if (a.name == "id" || a.name.endsWith(":id")) {
                        const auto it = relationships.constFind(Xml::Attributes::decode(a.raw));
                        if (it != relationships.constEnd())
                            target = *it;
                        break;
                    }
                }
                // Falls back to the usual name by position: the second sheet is looked for at
                // xl/worksheets/sheet2.xml.
                if (!target)
                    target = QStringLiteral("worksheets/sheet") + QString::number(workbook.sheets.size() + 1)
                             + QStringLiteral(".xml");
                workbook.sheets.append(Sheet{*sheetName, partPath(*target)});
            }
        },
        [](QByteArrayView, QByteArrayView) {});
    if (!parsedWorkbook)
        return std::unexpected(parsedWorkbook.error());

    auto shared = member(QStringLiteral("xl/sharedStrings.xml"));
    if (!shared)
        return std::unexpected(shared.error());
    if (*shared) {
        QString current;
        // Text inside rPh is a reading aid for the characters and not part of the cell, so t
        // elements there are skipped.
        int phoneticDepth = 0;
        bool tooMuchText = false;
        auto parsed = parseXml(
            **shared,
            [&](QByteArrayView name, const Xml::Attributes&) {
                if (name == "si")
                    current.clear();
                else if (name == "rPh")
                    ++phoneticDepth;
            },
            [&](QByteArrayView name, QByteArrayView text) {
                if (name == "t") {
                    // Tested before adding, so the last run may go past the limit; cappedCell does
                    // the final cut.
                    if (phoneticDepth == 0 && current.size() < cellTextUnits)
                        current += Utf8::toString(text);
                } else if (name == "rPh") {
                    --phoneticDepth;
                } else if (name == "si" && !tooMuchText) {
                    // Empty strings are added too, since cells refer to strings by position.
                    // Escapes are decoded before the cut, so that an escape counts as the
                    // character it stands for and isn't cut in half.
                    workbook.sharedStrings.append(
                        current.isEmpty() ? current : SpreadsheetTable::cappedCell(decodeEscapes(current)));
                    if (workbook.sharedStrings.characters() > SpreadsheetTable::maxCharacters)
                        tooMuchText = true;
                }
            },
            cellTextBytes);
        if (!parsed)
            return std::unexpected(parsed.error());
        // Strings the sheets can't keep anyway are not held at all.
        if (tooMuchText)
            return std::unexpected(Failure{SpreadsheetTable::textRefusal(), true});
    }

    auto styles = member(QStringLiteral("xl/styles.xml"));
    if (!styles)
        return std::unexpected(styles.error());
    if (*styles) {
        // Filled by numFmt elements in the same pass that reads the cell formats, so a code is
        // found only if it comes before the xf that uses it.
        QHash<std::int64_t, QString> codes;
        // xf elements also occur in cellStyleXfs. A cell's style number indexes those in cellXfs
        // alone, so adding the others would shift every format.
        bool inCellFormats = false;
        auto parsed = parseXml(
            **styles,
            [&](QByteArrayView name, const Xml::Attributes& attributes) {
                if (name == "numFmt") {
                    const auto id = parseInteger(attribute(attributes, "numFmtId"));
                    const auto code = attributes.value("formatCode");
                    if (id && code)
                        codes.insert(*id, *code);
                } else if (name == "cellXfs") {
                    inCellFormats = true;
                } else if (name == "xf" && inCellFormats) {
                    // An xf without a readable id still adds an entry, as format 0, to keep the
                    // positions right.
                    const std::int64_t id = parseInteger(attribute(attributes, "numFmtId")).value_or(0);
                    const auto it = codes.constFind(id);
                    workbook.cellFormats.append(NumberFormat::builtIn(
                        id, it == codes.constEnd() ? std::nullopt : std::optional<QString>(*it)));
                }
            },
            [&](QByteArrayView name, QByteArrayView) {
                if (name == "cellXfs")
                    inCellFormats = false;
            });
        if (!parsed)
            return std::unexpected(parsed.error());
    }

    if (workbook.sheets.isEmpty())
        return std::unexpected(Failure{QStringLiteral("The workbook has no sheets.")});
    return workbook;
}

// The order is the one that the sheet index of grid and table refers to. The whole workbook is
// opened for this, so a broken styles or shared strings part makes it fail as well.
std::expected<QStringList, Error> sheetNames(const QByteArray& data)
{
    std::uint64_t budget = inflateBudget;
    auto workbook = open(data, &budget);
    if (!workbook)
        return std::unexpected(workbook.error());
    QStringList names;
    for (const Sheet& sheet : workbook->sheets)
        names.append(sheet.name);
    return names;
}

// The position in the result is the row index in the sheet, so gaps between stored rows become
// empty rows, and every row has the same width. A sheet without stored cells gives an empty list.
std::expected<QList<QStringList>, Error> grid(const QByteArray& data, qsizetype sheet)
{
    auto sparse = readSheet(data, sheet);
    if (!sparse)
        return std::unexpected(sparse.error());
    // Has to come before the rows are used: their cells were dropped when the flag was set, and
    // only the counts still hold.
    if (sparse->tooLarge)
        return std::unexpected(
            Failure{*SpreadsheetTable::sizeRefusal(std::int64_t(sparse->rows.size()), sparse->columns)});
    QList<QStringList> rows;
    if (sparse->rows.empty())
        return rows;
    // Rows without cells all share one list of empty texts; the others
    // are padded, and together must stay within the table's budget.
    const qsizetype width = qsizetype(sparse->columns);
    // Counts the stored rows only, as the fillers share a single list.
    if (auto refusal = SpreadsheetTable::sizeRefusal(std::int64_t(sparse->rows.size()), width))
        return std::unexpected(Failure{*refusal});
    const QStringList emptyRow(width);
    rows.reserve(qsizetype(sparse->rows.rbegin()->first) + 1);
    for (auto& [index, cells] : sparse->rows) {
        // With rows stored at 0 and 3, this adds the fillers for 1 and 2 before row 3 is appended.
        while (rows.size() < index)
            rows.append(emptyRow);
        cells.resize(width);
        rows.append(std::move(cells));
    }
    return rows;
}

std::expected<SpreadsheetTable, Error> table(const QByteArray& data, qsizetype sheet, const QString& sourceName)
{
    LeftOut leftOut;
    return table(data, sheet, sourceName, leftOut);
}

// Nothing when nothing was left out, so the caller can tell whether there is anything to show.
std::optional<QString> LeftOut::message(const QLocale& locale) const
{
    if (rows <= 0 && cells <= 0)
        return std::nullopt;
    QStringList parts;
    if (rows > 0)
        parts.append((rows == 1 ? QStringLiteral("%1 row past row %2") : QStringLiteral("%1 rows past row %2"))
                         .arg(locale.toString(qlonglong(rows)), locale.toString(qlonglong(maximumRows))));
    if (cells > 0)
        parts.append((cells == 1 ? QStringLiteral("%1 filled cell past column %2")
                                 : QStringLiteral("%1 filled cells past column %2"))
                         .arg(locale.toString(qlonglong(cells)), locale.toString(qlonglong(maximumColumns))));
    // The verb follows the total, so one row and one cell together take "were". The values are
    // filled in by a single call, so the text in parts isn't itself searched for placeholders.
    return QStringLiteral("A table holds up to %1 rows and %2 columns, so %3 %4 left out.")
        .arg(locale.toString(qlonglong(maximumRows)), locale.toString(qlonglong(maximumColumns)),
             parts.join(QStringLiteral(" and ")), rows + cells == 1 ? QStringLiteral("was") : QStringLiteral("were"));
}

// leftOut is set once the sheet has been read and found small enough, so it also holds when
// building the table fails, and stays untouched on earlier errors. Unlike grid, this fills no
// gaps: each record carries its row index.
std::expected<SpreadsheetTable, Error> table(const QByteArray& data, qsizetype sheet, const QString& sourceName,
                                             LeftOut& leftOut)
{
    auto sparse = readSheet(data, sheet);
    if (!sparse)
        return std::unexpected(sparse.error());
    if (sparse->tooLarge)
        return std::unexpected(
            Failure{*SpreadsheetTable::sizeRefusal(std::int64_t(sparse->rows.size()) - 1, sparse->columns)});
    leftOut = sparse->leftOut;
    QList<SpreadsheetTable::Record> records;
    records.reserve(qsizetype(sparse->rows.size()));
    for (auto& [index, cells] : sparse->rows)
        records.append(SpreadsheetTable::Record{index, std::move(cells)});
    // The cell lists have been moved out, so the emptied map can go before the table is built.
    sparse->rows.clear();
    auto built = SpreadsheetTable::fromRecords(std::move(records), qsizetype(sparse->columns), sourceName);
    if (!built)
        return std::unexpected(Failure{built.error()});
    return std::move(*built);
}

} // namespace VodudAde::XLSX
