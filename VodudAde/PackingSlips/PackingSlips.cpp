/*
 * Turns the rows of an order table into packing slips, one per order. Headers become normalised
 * keys, the column for each role is looked up once, and the rows are then walked from top to
 * bottom: a row is skipped, opens a slip, or adds its item to the slip that already has its order.
 * The table is only read. What a run remembers is local to make: the slips so far, an index from
 * slip id to position, and a cache of country spellings. The column search, cancellation test and
 * quantity reading are also callable on their own.
 */
#include "PackingSlips/PackingSlips.h"

#include "Addresses/AddressImport.h"
#include "Batch/AddressColumns.h"
#include "Batch/SellerFormat.h"
#include "Import/HeaderKey.h"

#include <QHash>
#include <QTextBoundaryFinder>

namespace VodudAde::PackingSlips {

namespace {

// Header keys of each column role, in priority order: the earlier name wins
// over the column further left.
const QStringList titleNames{"itemtitle", "itemname", "listingtitle", "productname",
                             "title",     "product",  "item",         "description"};
const QStringList orderNames{"ordernumber", "orderid", "salesrecordnumber", "ordernum",
                             "order",       "ordertransactionid", "ordernumericid"};
const QStringList skuNames{"customlabel", "sku", "customlabelsku", "itemsku", "sellersku"};
const QStringList quantityNames{"quantity", "qty", "quantitysold", "productquantity"};
const QStringList priceNames{"soldfor", "itemprice", "soldprice", "price", "orderprice", "unitprice"};
// Ship-to names come before buyer names, so a report with both shows the person the parcel goes
// to. A username is the last resort.
const QStringList buyerNames{"shiptoname", "shipname", "recipientname", "shippingname", "buyername",
                             "buyerfullname", "fullname", "name", "buyer", "buyerusername"};
const QStringList dateNames{"saledate", "orderdate", "paidondate", "solddate", "paidon", "processeddate", "date"};
const QStringList streetNames{"shiptoaddress1",       "shipaddress1", "shippingaddress1", "shippingaddressline1",
                              "shiptostreet",         "shipaddress",  "shippingaddress",  "address1",
                              "addressline1",         "street",       "address"};
const QStringList line2Names{"shiptoaddress2",       "shipaddress2", "shippingaddress2",
                             "shippingaddressline2", "address2",     "addressline2"};
const QStringList cityNames{"shiptocity", "shipcity", "shippingcity", "city"};
const QStringList stateNames{"shiptostate", "shipstate", "shippingstate", "shiptoprovince", "state", "province"};
const QStringList zipNames{"shiptozip",        "shiptozipcode",      "shipzipcode", "shipzip",
                           "shippingzip",      "shippingzipcode",    "shippingpostcode",
                           "shippingpostalcode", "zip",              "zipcode",     "postalcode", "postcode"};
const QStringList countryNames{"shiptocountry", "shipcountry", "shippingcountry", "country"};
const QStringList statusNames{"orderstatus", "status", "shipmentstatus"};
// The date columns work as flags too: isCancelled takes a filled cell as cancelled unless it is
// one of the notCancelled words, so a cancellation date is enough to drop the row.
const QStringList cancelledNames{"cancelledorfailed", "canceledorfailed", "cancelled",
                                 "canceled",          "canceleddate",     "cancelleddate"};

// Matched anywhere in the status cell, so "cancel" covers both "Canceled" and "Cancelled", and
// "refund" also catches "Partially refunded".
const QStringList cancelWords{"cancel", "fail", "refund"};
const QStringList notCancelled{"no", "false", "n", "0", "-"};

// Keeps one key per header in the same order, so a position found in the keys is also the column
// number in the table's rows.
QStringList headerKeys(const QStringList& headers)
{
    QStringList keys;
    keys.reserve(headers.size());
    for (const QString& header : headers)
        keys.append(FieldMapping::normalize(header));
    return keys;
}

// Takes the keys ready-made, so that canMake and make normalise the headers once for all their
// searches. The fallback runs only after all ordinary order names have failed.
std::optional<qsizetype> orderColumn(const SpreadsheetTable& table, const QStringList& keys)
{
    if (auto found = AddressColumns::firstColumn(orderNames, keys))
        return found;
    // A Mercari sales history names its orders by the item sold.
    const auto format = SellerFormat::detect(table.headers);
    if (format && format->value() == SellerFormat::mercariSales)
        return AddressColumns::firstColumn({QStringLiteral("itemid")}, keys);
    return std::nullopt;
}

// The columns of everything a slip shows, found once per table.
struct Columns {
    std::optional<qsizetype> title, order, sku, quantity, price, buyer, date, street, line2, city, state, zip,
        country, status, cancelled;

    Columns(const SpreadsheetTable& table, const QStringList& keys)
    {
        auto find = [&](const QStringList& names) { return AddressColumns::firstColumn(names, keys); };
        title = find(titleNames);
        order = orderColumn(table, keys);
        sku = find(skuNames);
        quantity = find(quantityNames);
        price = find(priceNames);
        buyer = find(buyerNames);
        date = find(dateNames);
        street = find(streetNames);
        line2 = find(line2Names);
        city = find(cityNames);
        state = find(stateNames);
        zip = find(zipNames);
        country = find(countryNames);
        status = find(statusNames);
        cancelled = find(cancelledNames);
    }
};

QString cell(const QStringList& row, std::optional<qsizetype> column)
{
    return AddressImport::cell(row, column);
}

// Whether a country cell names the United States; a report repeats a few
// spellings, so each is normalised once per table.
class UnitedStates {
public:
    bool operator()(const QString& country)
    {
        if (country.isEmpty())
            return false;
        // Keyed by the cell as written, so two spellings of the country get two entries and each
        // is normalised only the first time it turns up.
        auto found = m_known.constFind(country);
        if (found == m_known.constEnd())
            found = m_known.insert(country, usCountryNames().contains(FieldMapping::normalize(country)));
        return *found;
    }

private:
    QHash<QString, bool> m_known;
};

// Street, line 2, the city line and a foreign country, the empty ones left out.
QStringList shipTo(const QStringList& row, const Columns& columns, UnitedStates& isUnitedStates)
{
    // Cleared for domestic addresses, so that the last line is left out below; any other country
    // keeps the spelling of the report.
    QString country = cell(row, columns.country);
    if (isUnitedStates(country))
        country.clear();
    QStringList lines{cell(row, columns.street), cell(row, columns.line2),
                      AddressColumns::cityLine(cell(row, columns.city), cell(row, columns.state),
                                               cell(row, columns.zip)),
                      country};
    // A null QString compares equal to an empty one, so this removes both kinds and leaves no gaps
    // in the printed address.
    lines.removeAll(QString());
    return lines;
}

// The cluster must not be empty, since front() is read at once. A character outside the basic
// plane is two QChars and has to be joined before its category can be looked up.
bool isNumeric(const QString& cluster)
{
    const char32_t first = cluster.front().isHighSurrogate() && cluster.size() > 1
                               ? QChar::surrogateToUcs4(cluster[0], cluster[1])
                               : char32_t(cluster.front().unicode());
    // Wider than the digits 0 to 9: other scripts' digits and signs such as "½" count as numeric
    // too, which quantity relies on to reject them later.
    return QChar::isNumber(first);
}

} // namespace

std::optional<qsizetype> column(const QStringList& synonyms, const QStringList& headers)
{
    return AddressColumns::firstColumn(synonyms, headerKeys(headers));
}

std::optional<qsizetype> orderColumn(const SpreadsheetTable& table)
{
    return orderColumn(table, headerKeys(table.headers));
}

QString lowercasedCell(const QStringList& row, std::optional<qsizetype> column)
{
    return cell(row, column).toLower();
}

// Either cell is enough. The status is searched for word parts, while the flag must equal a
// notCancelled word as a whole to count as "no"; an empty flag says nothing.
bool isCancelled(const QStringList& row, std::optional<qsizetype> status, std::optional<qsizetype> cancelled)
{
    // Compared without case rather than lower-cased first: the same for
    // these ASCII words, and no copy of every row's cells.
    const QString state = cell(row, status);
    for (const QString& word : cancelWords)
        if (state.contains(word, Qt::CaseInsensitive))
            return true;
    const QString flag = cell(row, cancelled);
    return !flag.isEmpty() && !notCancelled.contains(flag, Qt::CaseInsensitive);
}

const QSet<QString>& usCountryNames()
{
    static const QSet<QString> names{"us", "usa", "unitedstates", "unitedstatesofamerica"};
    return names;
}

// Characters that are not numeric are skipped, not treated as an end: "1,234" gives 1234 and "x12"
// gives 12. The limit of six bounds the value, so "12345678" gives 123456 and the sum cannot
// overflow.
std::int64_t quantity(const QString& text)
{
    // The first six numeric characters (grapheme clusters whose first code
    // point is a number), read as ASCII digits.
    QString digits;
    int kept = 0;
    // Spares plain cells the slower boundary finder. Empty text passes this test as well, and
    // leaves with a quantity of 1.
    if (std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() < 0x80; })) {
        // Every ASCII character is a grapheme of its own ("\r\n" is not numeric).
        std::int64_t value = 0;
        for (qsizetype i = 0; i < text.size() && kept < 6; ++i) {
            if (text[i] >= u'0' && text[i] <= u'9') {
                value = value * 10 + (text[i].unicode() - u'0');
                ++kept;
            }
        }
        // Covers both a cell without digits and a plain "0", since value is 0 in either case.
        return std::max<std::int64_t>(value, 1);
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // The finder returns -1 once there are no more boundaries, which ends the loop.
    for (qsizetype end = finder.toNextBoundary(); end > 0 && kept < 6; end = finder.toNextBoundary()) {
        const QString cluster = text.mid(start, end - start);
        if (isNumeric(cluster)) {
            digits += cluster;
            ++kept;
        }
        start = end;
    }
    if (kept == 0)
        return 1;
    std::int64_t value = 0;
    for (QChar ch : digits) {
        // One numeric character outside 0 to 9 discards the whole number instead of being skipped:
        // "2½" keeps two clusters and gives 1, not 2. The same happens to a digit that carries a
        // combining mark.
        if (ch < u'0' || ch > u'9')
            return 1;
        value = value * 10 + (ch.unicode() - u'0');
    }
    return std::max<std::int64_t>(value, 1);
}

bool canMake(const SpreadsheetTable& table)
{
    const QStringList keys = headerKeys(table.headers);
    return AddressColumns::firstColumn(titleNames, keys).has_value() && orderColumn(table, keys).has_value();
}

QList<PackingSlip> make(const SpreadsheetTable& table)
{
    const QStringList keys = headerKeys(table.headers);
    const Columns columns(table, keys);
    // Without titles no row could yield an item. A missing order column, in contrast, does not
    // stop the work: each row then falls back to an id made from its row number.
    if (!columns.title)
        return {};
    QList<PackingSlip> slips;
    // Slip id to index in slips. The indices stay right because slips are only appended, never
    // removed or moved; pointers could dangle when the list grows.
    QHash<QString, qsizetype> positions;
    UnitedStates unitedStates;
    for (qsizetype i = 0; i < table.rows.size(); ++i) {
        const QStringList& row = table.rows[i];
        QString title = cell(row, columns.title);
        // Skipped before the order is looked at, so an order whose rows are all cancelled leaves
        // no empty slip behind.
        if (title.isEmpty() || isCancelled(row, columns.status, columns.cancelled))
            continue;
        PackingSlipItem item{std::move(title), cell(row, columns.sku), quantity(cell(row, columns.quantity)),
                             cell(row, columns.price)};
        const QString order = cell(row, columns.order);
        // The made-up id keeps rows without an order number from merging under one empty key. The
        // slip's order field stays empty, so the made-up id is not passed on as an order number.
        const QString id = order.isEmpty() ? QStringLiteral("row-") + QString::number(table.rowNumber(i)) : order;
        // The rows of an order usually follow each other: try the last slip first.
        qsizetype found = !slips.isEmpty() && slips.last().id == id ? slips.size() - 1 : positions.value(id, -1);
        if (found >= 0) {
            // Later rows of an order only fill what its first rows left empty.
            PackingSlip& slip = slips[found];
            slip.items.append(std::move(item));
            if (slip.buyer.isEmpty())
                slip.buyer = cell(row, columns.buyer);
            // The address is taken whole from one row: once it has any line, later rows add
            // nothing, so the street of one row never meets the city of another.
            if (slip.address.isEmpty())
                slip.address = shipTo(row, columns, unitedStates);
            if (slip.date.isEmpty())
                slip.date = cell(row, columns.date);
            continue;
        }
        // Must come before the append, while slips.size() is still the index the new slip will
        // get.
        positions.insert(id, slips.size());
        slips.append(PackingSlip{id, order, cell(row, columns.date), cell(row, columns.buyer), shipTo(row, columns, unitedStates),
                                 {std::move(item)}});
    }
    return slips;
}

} // namespace VodudAde::PackingSlips
