#include "Import/XLSX.h"

#include <QDate>
#include <QXmlStreamReader>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

namespace VodudAde::XLSX {

namespace {

// ---------------------------------------------------------------------------
// XML events: element starts with their attributes, element ends with the
// text collected since the last start or end. Prefixes are cut from element
// names; attribute names keep theirs. External entities are never loaded,
// and a document that declares a document type is refused, so no entity of
// its own can expand.

using StartHandler = std::function<void(QStringView name, const QXmlStreamAttributes& attributes)>;
using EndHandler = std::function<void(QStringView name, const QString& text)>;

QStringView localName(QStringView qualified)
{
    const qsizetype colon = qualified.indexOf(u':');
    return colon < 0 ? qualified : qualified.sliced(colon + 1);
}

std::expected<void, Error> parseXml(const QByteArray& data, const StartHandler& onStart, const EndHandler& onEnd)
{
    QXmlStreamReader xml(data);
    xml.setNamespaceProcessing(false);
    QString text;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            text.clear();
            onStart(localName(xml.qualifiedName()), xml.attributes());
            break;
        case QXmlStreamReader::EndElement:
            onEnd(localName(xml.qualifiedName()), text);
            text.clear();
            break;
        case QXmlStreamReader::Characters:
            text.append(xml.text());
            break;
        case QXmlStreamReader::DTD:
            xml.raiseError(QStringLiteral("document type declarations aren’t allowed"));
            break;
        default:
            break;
        }
    }
    if (xml.hasError()) {
        QString description = xml.errorString();
        if (description.isEmpty())
            description = QStringLiteral("bad XML");
        return std::unexpected(Failure{QStringLiteral("Part of the workbook couldn’t be read (") + description
                                       + QStringLiteral(").")});
    }
    return {};
}

std::optional<QStringView> attribute(const QXmlStreamAttributes& attributes, QStringView name)
{
    for (const QXmlStreamAttribute& a : attributes) {
        if (a.qualifiedName() == name)
            return a.value();
    }
    return std::nullopt;
}

// A decimal integer with an optional sign; nothing on overflow.
std::optional<std::int64_t> parseInteger(std::optional<QStringView> text)
{
    if (!text || text->isEmpty() || text->size() > 40)
        return std::nullopt;
    char buffer[48] = {};
    qsizetype n = 0;
    for (QChar c : *text) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
        buffer[n++] = char(c.unicode());
    }
    const char* begin = buffer;
    const char* end = buffer + n;
    if (*begin == '+') {
        ++begin;
        if (begin == end || *begin == '-')
            return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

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
    if (text.isEmpty() || text.size() > 400)
        return std::nullopt;
    QByteArray ascii;
    ascii.reserve(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto at = [&](qsizetype k) { return k < n ? text[k].unicode() : char16_t(0); };
    auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    if (at(i) == u'+' || at(i) == u'-') {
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

bool isSpaceOrTab(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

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

std::optional<CellRef> parseReference(std::optional<QStringView> text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    std::int64_t column = 0;
    std::int64_t row = 0;
    bool letters = false;
    bool digits = false;
    for (QChar ch : *text) {
        const char16_t c = ch.unicode();
        if (c == u'$')
            continue;
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) {
            if (digits)
                return std::nullopt; // letters after digits
            letters = true;
            // Past the limit the reference is unusable; stop counting there.
            if (column <= 20000)
                column = column * 26 + ((c | 0x20) - u'a' + 1);
        } else if (c >= u'0' && c <= u'9') {
            digits = true;
            if (row <= 2000000)
                row = row * 10 + (c - u'0');
        } else {
            return std::nullopt;
        }
    }
    if (!letters || !digits || column > 20000 || row > 2000000 || row == 0)
        return std::nullopt;
    return CellRef{column - 1, row - 1};
}

constexpr std::int64_t maximumRows = 100000;
constexpr std::int64_t maximumColumns = 500;

struct StoredCell {
    std::int64_t row;
    std::int64_t column;
    QString text;
};

// The stored cells of a sheet, sorted by row and column, one per place.
struct SparseSheet {
    QList<StoredCell> cells;
    std::int64_t rows = 0;    // largest row index + 1
    std::int64_t columns = 0; // largest column index + 1
};

std::expected<SparseSheet, Error> sheetCells(const QByteArray& xml, const Workbook& workbook)
{
    std::int64_t rowIndex = -1;
    std::int64_t nextColumn = 0;
    std::int64_t column = 0;
    QString type;
    std::int64_t style = 0;
    QString value;
    QString inlineText;
    bool insideInline = false;
    QList<StoredCell> cells;

    auto cellText = [&]() -> QString {
        if (type == u"s") {
            const auto index = parseInteger(QStringView(value));
            if (!index || *index < 0 || *index >= workbook.sharedStrings.size())
                return {};
            return workbook.sharedStrings[qsizetype(*index)];
        }
        if (type == u"inlineStr")
            return decodeEscapes(inlineText);
        if (type == u"d")
            return value.endsWith(u"T00:00:00") ? value.chopped(9) : value;
        if (type == u"str")
            return decodeEscapes(value);
        if (type == u"e")
            return value;
        if (type == u"b")
            return value == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        if (value.isEmpty())
            return {};
        const NumberFormat format = style >= 0 && style < workbook.cellFormats.size()
                                        ? workbook.cellFormats[qsizetype(style)]
                                        : NumberFormat::of(NumberFormat::Kind::general);
        return XLSX::cellText(value, format, workbook.date1904);
    };

    auto onStart = [&](QStringView name, const QXmlStreamAttributes& attributes) {
        if (name == u"row") {
            if (const auto r = parseInteger(attribute(attributes, u"r")))
                rowIndex = saturatingAdd(*r, -1);
            else
                rowIndex = saturatingAdd(rowIndex, 1);
            nextColumn = 0;
        } else if (name == u"c") {
            if (const auto ref = parseReference(attribute(attributes, u"r"))) {
                column = ref->column;
                rowIndex = ref->row;
            } else {
                column = nextColumn;
            }
            nextColumn = saturatingAdd(column, 1);
            const auto t = attribute(attributes, u"t");
            type = t ? t->toString() : QStringLiteral("n");
            style = parseInteger(attribute(attributes, u"s")).value_or(0);
            value.clear();
            inlineText.clear();
        } else if (name == u"is") {
            insideInline = true;
        }
    };
    auto onEnd = [&](QStringView name, const QString& text) {
        if (name == u"v") {
            value = text;
        } else if (name == u"t") {
            if (insideInline)
                inlineText += text;
        } else if (name == u"is") {
            insideInline = false;
        } else if (name == u"c") {
            if (rowIndex < 0 || rowIndex >= maximumRows || column >= maximumColumns)
                return;
            QString cell = cellText();
            if (!cell.isEmpty())
                cells.append(StoredCell{rowIndex, column, std::move(cell)});
        }
    };
    if (auto parsed = parseXml(xml, onStart, onEnd); !parsed)
        return std::unexpected(parsed.error());

    // Later cells at the same place replace earlier ones. Sheets list their
    // cells in order, so sorting is rarely needed.
    auto before = [](const StoredCell& a, const StoredCell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    };
    bool ordered = true;
    for (qsizetype i = 1; i < cells.size() && ordered; ++i)
        ordered = before(cells[i - 1], cells[i]);
    if (!ordered) {
        std::stable_sort(cells.begin(), cells.end(), before);
        QList<StoredCell> unique;
        unique.reserve(cells.size());
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i + 1 < cells.size() && !before(cells[i], cells[i + 1]))
                continue; // the next one is at the same place and came later
            unique.append(std::move(cells[i]));
        }
        cells = std::move(unique);
    }
    SparseSheet sheet;
    for (const StoredCell& cell : cells) {
        sheet.rows = std::max(sheet.rows, cell.row + 1);
        sheet.columns = std::max(sheet.columns, cell.column + 1);
    }
    sheet.cells = std::move(cells);
    return sheet;
}

std::expected<SparseSheet, Error> readSheet(const QByteArray& data, qsizetype index)
{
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
    if (!*xml)
        return std::unexpected(
            Failure{QStringLiteral("The sheet “") + sheet.name + QStringLiteral("” is missing from the file.")});
    return sheetCells(**xml, *workbook);
}

// Calls `row` for every row that has stored cells, with its index and its
// cells spread over `columns` places.
template <typename RowHandler>
void forEachStoredRow(const SparseSheet& sheet, RowHandler row)
{
    const qsizetype width = qsizetype(sheet.columns);
    qsizetype i = 0;
    while (i < sheet.cells.size()) {
        const std::int64_t index = sheet.cells[i].row;
        QStringList cells(width);
        for (; i < sheet.cells.size() && sheet.cells[i].row == index; ++i)
            cells[qsizetype(sheet.cells[i].column)] = sheet.cells[i].text;
        row(index, std::move(cells));
    }
}

} // namespace

QString message(const Error& error)
{
    return std::visit([](const auto& failure) { return failure.message; }, error);
}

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
    if (s.contains(u'm')) {
        if (hasTime)
            return of(K::time);
        if (!s.contains(u'0') && !s.contains(u'#'))
            return of(K::date);
    } else if (hasTime) {
        return of(K::time);
    }
    if (s.contains(u'%'))
        return of(K::percent);
    if (s.size() < 2)
        return of(K::general);
    // No format code can be longer than 255 characters; a longer run of zeros
    // would only make every cell as long.
    if (s.size() <= 255 && std::all_of(s.begin(), s.end(), [](QChar c) { return c == u'0'; }))
        return zeroPadded(int(s.size()));
    return of(K::general);
}

QString partPath(const QString& target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    QStringList components{QStringLiteral("xl")};
    for (const QString& piece : target.split(u'/', Qt::SkipEmptyParts)) {
        if (piece == u"..") {
            if (!components.isEmpty())
                components.removeLast();
        } else if (piece != u".") {
            components.append(piece);
        }
    }
    return components.join(u'/');
}

std::optional<DateTime> serialDate(double value, bool date1904)
{
    if (!std::isfinite(value) || value < 0 || value > 2958465.999)
        return std::nullopt;
    const double whole = std::floor(value);
    std::int64_t days = std::int64_t(whole);
    QDate origin(1904, 1, 1);
    if (!date1904) {
        origin = QDate(1899, 12, 30);
        if (value < 61)
            days += 1;
    }
    const std::int64_t seconds = std::int64_t(std::round((value - whole) * 86400.0));
    const std::int64_t total = days * 86400 + seconds;
    const std::int64_t dayPart = total / 86400;
    const std::int64_t secondPart = total % 86400;
    const QDate date = QDate::fromJulianDay(origin.toJulianDay() + dayPart);
    return DateTime{date.year(), date.month(), date.day(), int(secondPart / 3600), int(secondPart % 3600 / 60)};
}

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
        if (!date)
            return numberText(v);
        if (format.kind == K::date)
            return dateText(*date);
        if (format.kind == K::time)
            return timeText(*date);
        if (date->hour == 0 && date->minute == 0)
            return dateText(*date);
        return dateText(*date) + u' ' + timeText(*date);
    }
    case K::zeroPadded: {
        const double size = std::fabs(v);
        if (v != std::round(v) || size >= 1e15)
            return numberText(v);
        const QString digits = QString::number(qint64(size));
        QString text = v < 0 ? QStringLiteral("-") : QString();
        if (format.width > digits.size())
            text += QString(format.width - digits.size(), u'0');
        return text + digits;
    }
    }
    return numberText(v);
}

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
                at = text.indexOf(u"_x", copied);
                continue;
            }
        }
        at = text.indexOf(u"_x", at + 1);
    }
    out.append(QStringView(text).sliced(copied));
    return out;
}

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

    QHash<QString, QString> relationships;
    auto rels = member(QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (!rels)
        return std::unexpected(rels.error());
    if (*rels) {
        auto parsed = parseXml(
            **rels,
            [&](QStringView name, const QXmlStreamAttributes& attributes) {
                if (name != u"Relationship")
                    return;
                const auto id = attribute(attributes, u"Id");
                const auto target = attribute(attributes, u"Target");
                if (id && target)
                    relationships.insert(id->toString(), target->toString());
            },
            [](QStringView, const QString&) {});
        if (!parsed)
            return std::unexpected(parsed.error());
    }

    auto parsedWorkbook = parseXml(
        **workbookXml,
        [&](QStringView name, const QXmlStreamAttributes& attributes) {
            if (name == u"workbookPr") {
                if (const auto value = attribute(attributes, u"date1904"))
                    workbook.date1904 = *value == u"1" || *value == u"true";
            } else if (name == u"sheet") {
                const auto sheetName = attribute(attributes, u"name");
                if (!sheetName)
                    return;
                std::optional<QString> target;
                for (const QXmlStreamAttribute& a : attributes) {
                    const QStringView qualified = a.qualifiedName();
                    if (qualified == u"id" || qualified.endsWith(u":id")) {
                        const auto it = relationships.constFind(a.value().toString());
                        if (it != relationships.constEnd())
                            target = *it;
                        break;
                    }
                }
                if (!target)
                    target = QStringLiteral("worksheets/sheet") + QString::number(workbook.sheets.size() + 1)
                             + QStringLiteral(".xml");
                workbook.sheets.append(Sheet{sheetName->toString(), partPath(*target)});
            }
        },
        [](QStringView, const QString&) {});
    if (!parsedWorkbook)
        return std::unexpected(parsedWorkbook.error());

    auto shared = member(QStringLiteral("xl/sharedStrings.xml"));
    if (!shared)
        return std::unexpected(shared.error());
    if (*shared) {
        QString current;
        int phoneticDepth = 0;
        auto parsed = parseXml(
            **shared,
            [&](QStringView name, const QXmlStreamAttributes&) {
                if (name == u"si")
                    current.clear();
                else if (name == u"rPh")
                    ++phoneticDepth;
            },
            [&](QStringView name, const QString& text) {
                if (name == u"t") {
                    if (phoneticDepth == 0)
                        current += text;
                } else if (name == u"rPh") {
                    --phoneticDepth;
                } else if (name == u"si") {
                    workbook.sharedStrings.append(decodeEscapes(current));
                }
            });
        if (!parsed)
            return std::unexpected(parsed.error());
    }

    auto styles = member(QStringLiteral("xl/styles.xml"));
    if (!styles)
        return std::unexpected(styles.error());
    if (*styles) {
        QHash<std::int64_t, QString> codes;
        bool inCellFormats = false;
        auto parsed = parseXml(
            **styles,
            [&](QStringView name, const QXmlStreamAttributes& attributes) {
                if (name == u"numFmt") {
                    const auto id = parseInteger(attribute(attributes, u"numFmtId"));
                    const auto code = attribute(attributes, u"formatCode");
                    if (id && code)
                        codes.insert(*id, code->toString());
                } else if (name == u"cellXfs") {
                    inCellFormats = true;
                } else if (name == u"xf" && inCellFormats) {
                    const std::int64_t id = parseInteger(attribute(attributes, u"numFmtId")).value_or(0);
                    const auto it = codes.constFind(id);
                    workbook.cellFormats.append(NumberFormat::builtIn(
                        id, it == codes.constEnd() ? std::nullopt : std::optional<QString>(*it)));
                }
            },
            [&](QStringView name, const QString&) {
                if (name == u"cellXfs")
                    inCellFormats = false;
            });
        if (!parsed)
            return std::unexpected(parsed.error());
    }

    if (workbook.sheets.isEmpty())
        return std::unexpected(Failure{QStringLiteral("The workbook has no sheets.")});
    return workbook;
}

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

std::expected<QList<QStringList>, Error> grid(const QByteArray& data, qsizetype sheet)
{
    auto sparse = readSheet(data, sheet);
    if (!sparse)
        return std::unexpected(sparse.error());
    QList<QStringList> rows;
    if (sparse->cells.isEmpty())
        return rows;
    // Rows without cells all share one list of empty texts.
    const QStringList emptyRow(qsizetype(sparse->columns));
    rows.reserve(qsizetype(sparse->rows));
    forEachStoredRow(*sparse, [&](std::int64_t index, QStringList cells) {
        while (rows.size() < index)
            rows.append(emptyRow);
        rows.append(std::move(cells));
    });
    return rows;
}

std::expected<SpreadsheetTable, Error> table(const QByteArray& data, qsizetype sheet, const QString& sourceName)
{
    auto sparse = readSheet(data, sheet);
    if (!sparse)
        return std::unexpected(sparse.error());
    QList<SpreadsheetTable::Record> records;
    forEachStoredRow(*sparse, [&](std::int64_t index, QStringList cells) {
        records.append(SpreadsheetTable::Record{index, std::move(cells)});
    });
    return SpreadsheetTable::fromRecords(records, qsizetype(sparse->columns), sourceName);
}

} // namespace VodudAde::XLSX
