/*
 * Adds up to three joined columns to a table whose names, streets or places are split over several
 * columns. Each header becomes a normalised key, and the key lists below are searched in priority
 * order for the parts. A column is added when its parts exist and no header already has the joined
 * column's key. The keys are taken once from the original headers, so an added column does not
 * feed a later join.
 */
#include "Batch/AddressColumns.h"

#include "Core/Text.h"
#include "Import/HeaderKey.h"

namespace VodudAde {

const QStringList& AddressColumns::firstNames()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const QStringList list{"firstname", "first", "givenname", "fname"};
    return list;
}

const QStringList& AddressColumns::lastNames()
{
    static const QStringList list{"lastname", "last", "surname", "familyname", "lname"};
    return list;
}

const QStringList& AddressColumns::streets()
{
    static const QStringList list{"street",   "address",       "address1",      "addressline1",
                                  "street1",  "streetaddress", "mailingaddress"};
    return list;
}

const QStringList& AddressColumns::secondLines()
{
    static const QStringList list{"address2", "addressline2", "street2", "apt",
                                  "apartment", "suite",       "unit",    "aptsuite"};
    return list;
}

const QStringList& AddressColumns::cities()
{
    static const QStringList list{"city", "town"};
    return list;
}

const QStringList& AddressColumns::states()
{
    // County comes last, so a sheet with both State and County uses State.
    static const QStringList list{"state", "province", "region", "st", "stateprovince", "county"};
    return list;
}

const QStringList& AddressColumns::zips()
{
    static const QStringList list{"zip", "zipcode", "postcode", "postalcode", "postal", "zippostalcode"};
    return list;
}

std::optional<qsizetype> AddressColumns::firstColumn(const QStringList& names, const QStringList& headerKeys)
{
    // The outer loop runs over the names, so list order beats column order: with keys surname,
    // lastname the result is 1, because lastname is listed first.
    for (const QString& name : names) {
        const qsizetype index = headerKeys.indexOf(name);
        if (index >= 0)
            return index;
    }
    return std::nullopt;
}

QString AddressColumns::cityLine(const QString& city, const QString& state, const QString& zip)
{
    // State and ZIP are joined first, so the comma appears only between a city and something after
    // it: "Austin, TX", but "TX 78701" without a city.
    QStringList tail;
    if (!state.isEmpty())
        tail.append(state);
    if (!zip.isEmpty())
        tail.append(zip);
    QStringList parts;
    if (!city.isEmpty())
        parts.append(city);
    const QString rest = tail.join(u' ');
    if (!rest.isEmpty())
        parts.append(rest);
    return parts.join(QStringLiteral(", "));
}

namespace {

QString trimmedCell(const QStringList& row, std::optional<qsizetype> column)
{
    // A missing column and a row too short to reach it both count as an empty part.
    if (!column || *column >= row.size())
        return {};
    return Text::trimWhitespace(row.at(*column));
}

} // namespace

SpreadsheetTable AddressColumns::adding(const SpreadsheetTable& table)
{
    QStringList keys;
    keys.reserve(table.headers.size());
    for (const QString& header : table.headers)
        keys.append(FieldMapping::normalize(header));

    QStringList headers = table.headers;
    QList<QStringList> rows = table.rows;
    bool added = false;

    const auto first = firstColumn(firstNames(), keys);
    const auto last = firstColumn(lastNames(), keys);
    // A plain Name column also counts as a full name already present.
    if (first && last && !keys.contains(QStringLiteral("fullname")) && !keys.contains(QStringLiteral("name"))) {
        headers.append(fullName);
        for (QStringList& row : rows)
            row.append(Text::joinNonEmpty({trimmedCell(row, first), trimmedCell(row, last)}, QStringLiteral(" ")));
        added = true;
    }

    const auto street = firstColumn(streets(), keys);
    const auto second = firstColumn(secondLines(), keys);
    if (street && second && !keys.contains(FieldMapping::normalize(streetLines))) {
        headers.append(streetLines);
        for (QStringList& row : rows)
            row.append(Text::joinNonEmpty({trimmedCell(row, street), trimmedCell(row, second)}, QStringLiteral(", ")));
        added = true;
    }

    const auto city = firstColumn(cities(), keys);
    const auto state = firstColumn(states(), keys);
    const auto zip = firstColumn(zips(), keys);
    // A city alone is not enough; it needs a state or a ZIP beside it.
    if (city && (state || zip) && !keys.contains(QStringLiteral("citystatezip"))) {
        headers.append(cityStateZIP);
        for (QStringList& row : rows)
            row.append(cityLine(trimmedCell(row, city), trimmedCell(row, state), trimmedCell(row, zip)));
        added = true;
    }

    if (!added)
        return table;
    // The row numbers still fit, since rows are neither added, dropped nor reordered.
    return SpreadsheetTable(headers, rows, table.sourceName, table.rowNumbers);
}

} // namespace VodudAde
