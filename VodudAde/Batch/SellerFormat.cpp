/*
 * Recognises marketplace reports by their column titles and says which column feeds a label line,
 * driven by one static table. detect picks a format from the titles; column and quantityColumn
 * then look up that format's accepted titles among those of the sheet. Titles and line names are
 * compared by the normalized key, and the title returned is the sheet's own spelling. Coded cells
 * are handled apart from the format: cellRule classifies a column by its title, and readable
 * applies that rule to each cell. Text that a rule cannot interpret is kept as it was.
 */
#include "Batch/SellerFormat.h"

#include "Batch/FNSKU.h"
#include "Core/Text.h"
#include "Import/HeaderKey.h"
#include "Model/LabelField.h"

#include <QSet>
#include <array>
#include <charconv>

namespace VodudAde {

namespace {

// Links one line name to the column titles that can feed it, in order of preference.
struct Alias {
    // Compared directly with a normalized line name, so it must be written in normalized form, as
    // "itemnumber" is. The titles are normalized when compared and can be spelled as in the
    // report.
    const char* key;
    QStringList titles;
};

// One row of the table, holding what is known about a single format.
struct FormatInfo {
    SellerFormat::Case value;
    const char* raw;
    QString title;
    bool guessed;
    // Alternatives: one list whose titles are all present is enough to recognise the format.
    QList<QStringList> signatures;
    QList<Alias> aliases;
    // Left empty where the format offers no quantity column, in which case quantityColumn returns
    // none.
    QStringList quantity;
};

QString key(const QString& text)
{
    return FieldMapping::normalize(text);
}

// The rows must stand in the order of the Case enumerators, because info() uses the enumerator's
// number as the index. The same order decides which format detect tries first, so moving a row
// affects both. The two formats with guessed columns come last and are reached only when no
// earlier signature fits.
const QList<FormatInfo>& formats()
{
    using C = SellerFormat::Case;
    static const QList<FormatInfo> table = {
        {C::ebayListings, "ebayListings", QStringLiteral("eBay active listings report"), false,
         {{"Item number", "Custom label (SKU)", "Available quantity"}},
         {{"title", {"Title"}},
          {"sku", {"Custom label (SKU)"}},
          {"condition", {"Condition"}},
          {"price", {"Current price", "Start price"}},
          {"item", {"Item number"}},
          {"itemnumber", {"Item number"}},
          {"upc", {"P:UPC"}},
          {"ean", {"P:EAN"}}},
         {"Available quantity"}},
        {C::ebayFileExchange, "ebayFileExchange", QStringLiteral("eBay File Exchange file"), false,
         {{"CustomLabel", "ConditionID"}},
         {{"title", {"*Title", "Title"}},
          {"sku", {"CustomLabel"}},
          {"condition", {"*ConditionID", "ConditionID"}},
          {"price", {"*StartPrice", "StartPrice"}},
          {"item", {"ItemID"}},
          {"itemnumber", {"ItemID"}},
          {"upc", {"Product:UPC", "P:UPC"}}},
         {"*Quantity", "Quantity"}},
        {C::ebayOrders, "ebayOrders", QStringLiteral("eBay orders report"), false,
         {{"Order Number", "Item Title", "Custom Label", "Ship To Name"}},
         {{"title", {"Item Title"}},
          {"sku", {"Custom Label"}},
          {"order", {"Order Number"}},
          {"buyer", {"Ship To Name", "Buyer Name"}},
          {"qty", {"Quantity"}},
          {"quantity", {"Quantity"}},
          {"price", {"Sold For"}},
          {"item", {"Item Number"}},
          {"itemnumber", {"Item Number"}}},
         {}},
        {C::etsyListings, "etsyListings", QStringLiteral("Etsy listings download"), false,
         {{"TITLE", "CURRENCY_CODE", "IMAGE1"}},
         {{"title", {"TITLE"}}, {"sku", {"SKU"}}, {"price", {"PRICE"}}},
         {"QUANTITY"}},
        {C::etsyOrders, "etsyOrders", QStringLiteral("Etsy order items download"), false,
         {{"Sale Date", "Item Name", "Transaction ID", "Order ID"}},
         {{"title", {"Item Name"}},
          {"sku", {"SKU"}},
          {"price", {"Price"}},
          {"order", {"Order ID"}},
          {"buyer", {"Ship Name", "Buyer"}},
          {"qty", {"Quantity"}},
          {"quantity", {"Quantity"}}},
         {}},
        {C::poshmarkSales, "poshmarkSales", QStringLiteral("Poshmark sales report"), false,
         {{"Order Id", "Net Earnings"}},
         {{"title", {"Listing Title", "Title"}},
          {"sku", {"SKU"}},
          {"brand", {"Brand"}},
          {"size", {"Size"}},
          {"condition", {"NWT"}},
          {"price", {"Order Price", "Listing Price"}},
          {"order", {"Order Id"}},
          {"buyer", {"Buyer Username"}}},
         {}},
        {C::fbaInventory, "fbaInventory", QStringLiteral("FBA inventory report (Seller Central)"), false,
         {{"sku", "fnsku", "asin", "product-name"}},
         {{"fnsku", {"fnsku"}},
          {"title", {"product-name"}},
          {"condition", {"condition"}},
          {"sku", {"sku"}},
          {"asin", {"asin"}},
          {"price", {"your-price"}}},
         {}},
        {C::fbaFulfilledInventory, "fbaFulfilledInventory",
         QStringLiteral("FBA fulfilled inventory report (Seller Central)"), false,
         {{"seller-sku", "fulfillment-channel-sku", "asin", "condition-type"}},
         {{"fnsku", {"fulfillment-channel-sku"}},
          {"condition", {"condition-type"}},
          {"sku", {"seller-sku"}},
          {"asin", {"asin"}}},
         {}},
        {C::whatnotSales, "whatnotSales", QStringLiteral("Whatnot sales report"), true,
         {{"Order Numeric ID", "Product Name"},
          {"Livestream Name", "Product Name"},
          {"Product Name", "Sold Price"},
          {"Product Name", "Product Quantity", "Buyer"}},
         {{"title", {"Product Name", "Item Name", "Title"}},
          {"sku", {"SKU", "Product SKU"}},
          {"order", {"Order ID", "Order Numeric ID", "Order Number"}},
          {"buyer", {"Buyer", "Buyer Username", "Username", "Shipping Name", "Recipient Name"}},
          {"qty", {"Product Quantity", "Quantity"}},
          {"quantity", {"Product Quantity", "Quantity"}},
          {"price", {"Sold Price", "Price", "Subtotal"}},
          {"condition", {"Condition", "Product Condition"}},
          {"show", {"Livestream Name", "Show Name", "Livestream"}},
          {"date", {"Processed Date", "Order Date", "Date"}}},
         {}},
        {C::mercariSales, "mercariSales", QStringLiteral("Mercari sales history"), true,
         {{"Item Id", "Item Title", "Sold Date"},
          {"Item Title", "Net Seller Proceeds"},
          {"Item Id", "Mercari Selling Fee"}},
         {{"title", {"Item Title", "Title", "Item Name"}},
          {"sku", {"SKU"}},
          {"order", {"Order Id", "Order ID", "Item Id"}},
          {"item", {"Item Id"}},
          {"itemnumber", {"Item Id"}},
          {"buyer", {"Buyer", "Buyer Name", "Buyer Username"}},
          {"price", {"Item Price", "Sold Price", "Price"}},
          {"date", {"Sold Date", "Completed Date"}}},
         {}},
    };
    return table;
}

const FormatInfo& info(SellerFormat format)
{
    // at() needs an index within the table, so a new Case without its own row would break this
    // lookup.
    return formats().at(int(format.value()));
}

// The first title whose header key equals one of the wanted titles' keys, in
// the order of the wanted titles.
std::optional<QString> firstMatching(const QStringList& wanted, const QStringList& titles)
{
    // Also covers formats with no quantity titles, before any key is worked out.
    if (wanted.isEmpty() || titles.isEmpty())
        return std::nullopt;
    // The sheet's keys are computed once, at the same positions as the titles, so that keys[i]
    // belongs to titles[i] and isn't recomputed for each alias.
    QStringList keys;
    keys.reserve(titles.size());
    for (const QString& title : titles)
        keys.append(key(title));
    // The aliases form the outer loop so that their preference outranks the column order. For eBay
    // listings a price line takes "Current price" even when "Start price" stands further left. If
    // two columns share a key, the leftmost is returned.
    for (const QString& alias : wanted) {
        const QString aliasKey = key(alias);
        for (qsizetype i = 0; i < titles.size(); ++i)
            if (keys[i] == aliasKey)
                return titles[i];
    }
    return std::nullopt;
}

} // namespace

const QList<SellerFormat>& SellerFormat::allCases()
{
    // Built from the table on first use, so the list cannot drift from it; later calls return a
    // reference to the same list.
    static const QList<SellerFormat> cases = [] {
        QList<SellerFormat> list;
        for (const FormatInfo& format : formats())
            list.append(format.value);
        return list;
    }();
    return cases;
}

QString SellerFormat::rawValue() const
{
    return QString::fromLatin1(info(*this).raw);
}

// An exact, case-sensitive comparison with the table's raw names; an unknown name gives none.
std::optional<SellerFormat> SellerFormat::fromRawValue(const QString& raw)
{
    for (const FormatInfo& format : formats())
        if (raw == QLatin1String(format.raw))
            return format.value;
    return std::nullopt;
}

QString SellerFormat::title() const
{
    return info(*this).title;
}

bool SellerFormat::columnsAreGuessed() const
{
    return info(*this).guessed;
}

std::optional<SellerFormat> SellerFormat::detect(const QStringList& titles)
{
    // A set makes column order and repeated titles irrelevant, and extra columns do not prevent a
    // match.
    QSet<QString> keys;
    for (const QString& title : titles)
        keys.insert(key(title));
    if (keys.isEmpty())
        return std::nullopt;
    for (const FormatInfo& format : formats()) {
        for (const QStringList& signature : format.signatures) {
            // Every title of this signature must be present. A sheet with "Order Id" and "Net
            // Earnings" among its titles is recognised as Poshmark sales unless an earlier
            // format's signature is complete too.
            const bool all = std::all_of(signature.begin(), signature.end(),
                                         [&](const QString& title) { return keys.contains(key(title)); });
            if (all)
                return format.value;
        }
    }
    return std::nullopt;
}

std::optional<QString> SellerFormat::column(const LabelField& field, const QStringList& titles) const
{
    return column(field.name, titles);
}

std::optional<QString> SellerFormat::column(const QString& lineName, const QStringList& titles) const
{
    // Line names match whole keys, not parts of them, which is why "item" and "itemnumber" have
    // separate rows leading to the same title. The first matching alias settles the answer: if
    // none of its titles is in the sheet, the result is none.
    const QString lineKey = key(lineName);
    for (const Alias& alias : info(*this).aliases)
        if (lineKey == QLatin1String(alias.key))
            return firstMatching(alias.titles, titles);
    return std::nullopt;
}

std::optional<QString> SellerFormat::quantityColumn(const QStringList& titles) const
{
    return firstMatching(info(*this).quantity, titles);
}

const QHash<int, QString>& SellerFormat::ebayConditions()
{
    static const QHash<int, QString> table = {
        {1000, QStringLiteral("New")},
        {1500, QStringLiteral("New other")},
        {1750, QStringLiteral("New with defects")},
        {2000, QStringLiteral("Certified refurbished")},
        {2010, QStringLiteral("Excellent – Refurbished")},
        {2020, QStringLiteral("Very Good – Refurbished")},
        {2030, QStringLiteral("Good – Refurbished")},
        {2500, QStringLiteral("Seller refurbished")},
        {2750, QStringLiteral("Like New")},
        {2990, QStringLiteral("Pre-owned – Excellent")},
        {3000, QStringLiteral("Used")},
        {3010, QStringLiteral("Pre-owned – Fair")},
        {4000, QStringLiteral("Very Good")},
        {5000, QStringLiteral("Good")},
        {6000, QStringLiteral("Acceptable")},
        {7000, QStringLiteral("For parts or not working")},
    };
    return table;
}

SellerFormat::CellRule SellerFormat::cellRule(const QString& column)
{
    // Only titles of the lengths the coded columns can have are examined.
    const qsizetype bytes = column.toUtf8().size();
    static constexpr std::array<qsizetype, 6> lengths{3, 9, 11, 12, 13, 14};
    if (std::find(lengths.begin(), lengths.end(), bytes) == lengths.end())
        return CellRule::unchanged;
    const QString columnKey = key(column);
    if (columnKey == u"conditiontype")
        return CellRule::conditionType;
    if (columnKey == u"conditionid")
        return CellRule::conditionID;
    if (columnKey == u"nwt")
        return CellRule::nwt;
    return CellRule::unchanged;
}

QString SellerFormat::readable(const QString& cell, CellRule rule)
{
    if (cell.isEmpty())
        return cell;
    switch (rule) {
    case CellRule::unchanged:
        return cell;
    case CellRule::conditionType:
        return FNSKU::condition(cell);
    case CellRule::conditionID: {
        // Spaces and tabs only: a line break is part of the cell.
        const QByteArray digits = Text::trimSpacesTabs(cell).toLatin1();
        qsizetype from = 0;
        // std::from_chars accepts a minus sign but no plus sign, so a leading plus is skipped by
        // hand: "+1000" reads as 1000.
        if (!digits.isEmpty() && digits.front() == '+')
            from = 1;
        int number = 0;
        const char* first = digits.constData() + from;
        const char* last = digits.constData() + digits.size();
        // Stops a cell that is blank or only a plus sign, and also "+-5", which would parse as -5
        // once the plus is skipped.
        if (first == last || (from == 1 && *first == '-'))
            return cell;
        const auto [end, error] = std::from_chars(first, last, number);
        // The number must fit an int and use up the whole text. "1000" becomes "New", while
        // "1000.0" and "1000 x" stop early and are returned unchanged.
        if (error != std::errc() || end != last)
            return cell;
        // A number absent from the table, including a negative one, is printed as it stands.
        const auto found = ebayConditions().constFind(number);
        return found == ebayConditions().constEnd() ? cell : *found;
    }
    case CellRule::nwt: {
        // Case is ignored but spaces are not trimmed: "YES" becomes "New with tags", and "yes "
        // with a trailing space is returned as it is.
        const QString lower = cell.toLower();
        if (lower == u"yes" || lower == u"true" || lower == u"y" || lower == u"1")
            return QStringLiteral("New with tags");
        // A negative flag prints nothing, so a non-empty cell can give an empty text here.
        if (lower == u"no" || lower == u"false" || lower == u"n" || lower == u"0")
            return QString();
        return cell;
    }
    }
    return cell;
}

// Works out the rule anew on each call. When reading many cells of one column, get the rule once
// from cellRule and use the other overload.
QString SellerFormat::readable(const QString& cell, const QString& column)
{
    if (cell.isEmpty())
        return cell;
    return readable(cell, cellRule(column));
}

} // namespace VodudAde
