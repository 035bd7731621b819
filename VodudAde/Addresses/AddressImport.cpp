/*
 * Reads postal addresses out of spreadsheet rows and writes printed address blocks back as label
 * rows. A header record is resolved once into column indexes, and each data row is then read
 * through those indexes into a PostalAddress. The whole-table path and the record-at-a-time path
 * share the same column search and row reader, which is what keeps their results alike. In the
 * other direction, the lines AddressTidy prints for an address are folded into three cells.
 */
#include "Addresses/AddressImport.h"

#include "Addresses/AddressTidy.h"
#include "Batch/AddressColumns.h"
#include "Core/Text.h"
#include "Import/HeaderKey.h"

#include <QLocale>
#include <QSet>
#include <variant>

namespace VodudAde::AddressImport {

namespace {

const QStringList& names()
{
    static const QStringList list{"name",        "fullname",    "recipient", "addressee",
                                  "displayname", "mailingname", "names",     "familyname1"};
    return list;
}

const QStringList& organizations()
{
    static const QStringList list{"company", "organization", "organisation", "business", "companyname"};
    return list;
}

const QStringList& countries()
{
    static const QStringList list{"country", "countryregion", "nation", "countryname"};
    return list;
}

// Titles of a single column holding city, state and ZIP together. Its cell is parsed only for rows
// whose own city cell is empty.
const QStringList& cityLines()
{
    static const QStringList list{"citystatezip", "citystatepostcode", "cityline"};
    return list;
}

} // namespace

// Where each field sits in a row, with nullopt for a field the headers don't have. It stands
// outside the unnamed namespaces because the header declares it and Rows holds a pointer to it.
struct Columns {
    std::optional<qsizetype> name, first, last, organization, street, second, city, state, zip, country, cityLine;

    explicit Columns(const QStringList& headers)
    {
        QStringList keys;
        keys.reserve(headers.size());
        // One key per header in the same order, blank titles included, so that a position in
        // `keys` is also a position in a row.
        for (const QString& header : headers)
            keys.append(FieldMapping::normalize(header));
        using namespace AddressColumns;
        name = firstColumn(names(), keys);
        first = firstColumn(firstNames(), keys);
        last = firstColumn(lastNames(), keys);
        organization = firstColumn(organizations(), keys);
        street = firstColumn(streets(), keys);
        second = firstColumn(secondLines(), keys);
        city = firstColumn(cities(), keys);
        state = firstColumn(states(), keys);
        zip = firstColumn(zips(), keys);
        country = firstColumn(countries(), keys);
        cityLine = firstColumn(cityLines(), keys);
    }
};


QString cell(const QStringList& row, std::optional<qsizetype> column)
{
    // A row can be shorter than the header record, so a column that was found may still have no
    // cell here.
    if (!column || *column < 0 || *column >= row.size())
        return {};
    return Text::trimWhitespace(row.at(*column));
}

bool looksLikeAddresses(const QStringList& headers)
{
    QSet<QString> keys;
    for (const QString& header : headers)
        keys.insert(FieldMapping::normalize(header));
    // List entries are compared as they stand with the normalized headers, so a new title must be
    // added in the form FieldMapping::normalize gives.
    auto any = [&keys](const QStringList& list) {
        for (const QString& name : list)
            if (keys.contains(name))
                return true;
        return false;
    };
    return any(AddressColumns::streets())
        && (any(AddressColumns::cities()) || any(AddressColumns::zips()) || any(cityLines()));
}

bool looksLikeAddresses(const SpreadsheetTable& table)
{
    return looksLikeAddresses(table.headers);
}

namespace {

// Whether any row could yield an address at all. These are the columns `address` needs one filled
// cell from; a sheet with just cities and ZIPs is skipped without reading its rows.
bool hasAddresses(const Columns& c)
{
    return c.name || c.first || c.last || c.organization || c.street;
}

std::optional<PostalAddress> address(const QStringList& row, const Columns& c, const QString& from)
{
    PostalAddress a;
    a.source = from;
    a.name = cell(row, c.name);
    // Decided row by row: first and last name are joined only where the full name cell is blank,
    // even if the table has all three columns.
    if (a.name.isEmpty())
        a.name = Text::joinNonEmpty({cell(row, c.first), cell(row, c.last)}, u" ");
    a.organization = cell(row, c.organization);

    // A whole address typed into one cell: the first line is the
    // street, the others join the second line.
    a.street = cell(row, c.street);
    a.unit = cell(row, c.second);
    QStringList streetLines;
    for (const QString& line : Text::lines(a.street)) {
        const QString trimmed = Text::trimSpacesTabs(line);
        if (!trimmed.isEmpty())
            streetLines.append(trimmed);
    }
    // With "12 Oak St", a line break and "Apt 4" in the street cell and "Rear" in the second-line
    // cell, the street becomes "12 Oak St" and the unit "Rear Apt 4". Blank lines were dropped
    // above, so they don't count towards the two.
    if (streetLines.size() >= 2) {
        a.street = streetLines.takeFirst();
        streetLines.prepend(a.unit);
        a.unit = Text::joinNonEmpty(streetLines, u" ");
    }

    a.city = cell(row, c.city);
    a.state = cell(row, c.state);
    a.zip = cell(row, c.zip);
    a.country = cell(row, c.country);
    // The state and ZIP columns win over the parsed city line, which fills just the gaps they
    // leave.
    if (a.city.isEmpty()) {
        if (const auto parsed = AddressTidy::parseCityLine(cell(row, c.cityLine))) {
            a.city = parsed->city;
            if (a.state.isEmpty())
                a.state = parsed->state;
            if (a.zip.isEmpty())
                a.zip = parsed->zip;
        }
    }
    if (a.name.isEmpty() && a.organization.isEmpty() && a.street.isEmpty())
        return std::nullopt;
    a.id = QUuid::createUuid();
    return a.capped();
}

} // namespace

QList<PostalAddress> addresses(const SpreadsheetTable& table, const std::optional<QString>& source)
{
    const Columns c(table.headers);
    QList<PostalAddress> out;
    if (!hasAddresses(c))
        return out;
    // A source given as an empty string is kept; only nullopt falls back to the table's name.
    const QString from = source.value_or(table.sourceName);
    out.reserve(table.rows.size());
    for (const QStringList& row : table.rows)
        if (auto a = address(row, c, from))
            out.append(std::move(*a));
    return out;
}

Rows::Rows(QString source) : m_source(std::move(source)) {}

// Defined here, where Columns is a complete type, as destroying the unique_ptr requires.
Rows::~Rows() = default;

void Rows::restart()
{
    m_headers.reset();
    m_columns.reset();
}

std::optional<PostalAddress> Rows::take(const QStringList& record)
{
    if (!m_headers) {
        // Titled as a table titles its header record.
        auto titled = SpreadsheetTable::fromRecords({SpreadsheetTable::Record{0, record}}, 0, m_source);
        // A record that can't be titled leaves an empty list rather than nullopt. The header then
        // counts as read, and the next record isn't mistaken for it.
        m_headers = titled ? titled->headers : QStringList();
        m_columns = std::make_unique<Columns>(*m_headers);
        return std::nullopt;
    }
    if (!hasAddresses(*m_columns))
        return std::nullopt;
    return address(record, *m_columns, m_source);
}

QString workbookRefusal(const XLSX::Error& error)
{
    // Null when the error holds another alternative; those errors keep the reader's own message.
    const auto* failure = std::get_if<XLSX::Failure>(&error);
    if (!failure || !failure->tooMuchText)
        return XLSX::message(error);
    const QLocale locale;
    return QStringLiteral("The sheet holds too much text: its cells hold more than %1 characters in all, far more "
                          "than an address list needs. Import a smaller sheet, with fewer rows or shorter cells, "
                          "or save it as CSV, whose rows are read one at a time.")
        .arg(locale.toString(qint64(SpreadsheetTable::maxCharacters)));
}

std::array<QString, 3> labelRow(const PostalAddress& address, bool capitals)
{
    QStringList lines = AddressTidy::lines(address, capitals);
    if (lines.isEmpty())
        return {};
    // The first printed line, which is the organization when the address has no name. With both
    // present, the organization goes into the Street cell ahead of the street.
    const QString name = lines.takeFirst();
    if (lines.isEmpty())
        return {name, {}, {}};
    if (lines.size() == 1)
        return {name, lines.first(), {}};
    QString city = lines.takeLast();
    // A foreign block ends in its city line and its country: keep the two together.
    if (!AddressTidy::isUnitedStates(address.country) && lines.size() >= 2)
        city = lines.takeLast() + QStringLiteral(", ") + city;
    return {name, lines.join(QStringLiteral(", ")), city};
}

SpreadsheetTable labelTable(const QList<PostalAddress>& addresses, bool capitals, const QString& sourceName)
{
    QList<QStringList> rows;
    rows.reserve(addresses.size());
    for (const PostalAddress& address : addresses) {
        // An address that prints nothing still gives a row of three empty cells, so rows keep the
        // positions of the addresses.
        const auto row = labelRow(address, capitals);
        rows.append({row[0], row[1], row[2]});
    }
    return SpreadsheetTable({QStringLiteral("Name"), QStringLiteral("Street"), QStringLiteral("City")},
                            std::move(rows), sourceName);
}

} // namespace VodudAde::AddressImport
