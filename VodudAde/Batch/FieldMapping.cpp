/*
 * Decides by title which column feeds each line of a design and which one gives the label count.
 * Titles and line names are reduced to keys, and a line's key is widened into an ordered list of
 * known names that is searched among the title keys. Binding a whole design runs in three passes:
 * existing bindings first, then the columns of a recognised report, then the known names. The
 * passes share a set of used columns, so a later guess does not take a column that is already
 * bound.
 */
#include "Batch/FieldMapping.h"

#include "Batch/AddressColumns.h"
#include "Batch/SellerFormat.h"

namespace VodudAde {

namespace {

// In all these lists the order is the priority, and entries must be written as normalised keys or
// they cannot match. Here a sheet with "Stock" before "Qty" still gives "Qty".
const QStringList quantityNames{"qty", "quantity", "copies", "labels", "count", "numberoflabels",
                                "printqty", "labelqty", "onhand", "stock", "availablequantity"};
const QStringList binNames{"bin", "binlocation", "location", "shelf", "storagelocation", "storage", "loc"};
const QStringList nameNames{"name",  "fullname",     "productname", "itemname", "title",
                            "itemtitle", "listingtitle", "product",  "item",     "description"};
const QStringList conditionNames{"condition", "conditionid", "conditiontype", "itemcondition", "nwt"};
// For a line that prints a quantity, which is a separate matter from the column that sets the
// number of labels.
const QStringList lineQuantityNames{"quantity", "productquantity"};
const QStringList callNumberNames{"callno",       "callnum", "dewey",      "deweynumber",   "deweydecimal",
                                  "spine",        "spinelabel", "classification", "shelfmark"};
const QStringList genreNames{"category", "section", "subject"};
const QStringList levelNames{"readinglevel", "guidedreadinglevel", "grl",       "lexile",
                             "lexilelevel",  "arlevel",            "gradelevel"};
const QStringList authorNames{"authorcode", "authorlastname", "authorlast", "author"};
const QStringList streetNames{"street",  "address",       "address1",      "addressline1",
                              "street1", "streetaddress", "mailingaddress"};
const QStringList cityNames{"city", "town"};
const QStringList priceNames{"price",        "retail",       "retailprice", "saleprice",
                             "ourprice",     "amount",       "msrp",        "currentprice",
                             "startprice",   "listingprice", "soldfor",     "orderprice"};
const QStringList itemCodeNames{"sku",      "customlabelsku", "customlabel", "barcode",
                                "itemcode", "code",           "itemnumber",  "partnumber",
                                "id",       "fnsku",          "fulfillmentchannelsku"};
const QStringList gs1Names{"gs1", "gs1128", "barcode", "sscc", "gtin"};
const QStringList upcNames{"upc", "upca", "barcode", "gtin"};
const QStringList eanNames{"ean", "ean13", "barcode", "gtin"};
const QStringList itfNames{"itf14", "itf", "gtin14", "gtin", "casecode", "barcode"};
const QStringList linkNames{"url", "link", "website", "qr", "qrcode", "datamatrix"};
const QStringList dateNames{"date", "received", "packed", "bestby", "expires"};

const QStringList& barcodeNames(Symbology symbology)
{
    switch (symbology) {
    case Symbology::code128:
    case Symbology::code39: return itemCodeNames;
    case Symbology::gs1128: return gs1Names;
    case Symbology::upcA: return upcNames;
    case Symbology::ean13: return eanNames;
    case Symbology::itf14: return itfNames;
    case Symbology::qr:
    case Symbology::dataMatrix: return linkNames;
    }
    // The switch has no default, so the compiler can warn when a symbology is added without names;
    // a value outside the cases falls back to the item codes.
    return itemCodeNames;
}

QStringList textNames(const QString& key)
{
    if (key == u"name" || key == u"title" || key == u"product" || key == u"item")
        return QStringList{key} + nameNames;
    if (key == u"condition")
        return QStringList{key} + conditionNames;
    if (key == u"qty")
        return QStringList{key} + lineQuantityNames;
    if (key == u"callnumber")
        return QStringList{key} + callNumberNames;
    if (key == u"genre")
        return QStringList{key} + genreNames;
    if (key == u"level")
        return QStringList{key} + levelNames;
    if (key == u"author")
        return QStringList{key} + authorNames;
    // For street and city lines a combined column's key goes ahead of the line's own, so a column
    // holding the whole address part is preferred to one holding a piece of it.
    if (key == u"street" || key == u"address" || key == u"address1")
        return QStringList{FieldMapping::normalize(AddressColumns::streetLines), key} + streetNames;
    if (key == u"city" || key == u"citystatezip")
        return QStringList{QStringLiteral("citystatezip"), key} + cityNames;
    // A text line with any other name is matched by that name alone.
    return {key};
}

QStringList keysOf(const QStringList& titles)
{
    QStringList keys;
    keys.reserve(titles.size());
    // One key per title, in the same order and with empty ones kept, because callers use an index
    // into the keys to pick the title.
    for (const QString& title : titles)
        keys.append(FieldMapping::normalize(title));
    return keys;
}

} // namespace

QStringList FieldMapping::names(const LabelField& field)
{
    const QString key = normalize(field.name);
    QStringList list;
    // The name is tested before the kind, so a barcode line named "Bin" looks for bin columns and
    // not for item codes.
    if (key.startsWith(u"bin") || key == u"location") {
        list = QStringList{key} + binNames;
    } else {
        switch (field.kind) {
        case FieldKind::text: list = textNames(key); break;
        case FieldKind::price: list = QStringList{key} + priceNames; break;
        case FieldKind::barcode: list = QStringList{key} + barcodeNames(field.symbology); break;
        case FieldKind::date: list = QStringList{key} + dateNames; break;
        case FieldKind::serial:
        case FieldKind::image: return {};
        }
    }
    // Drops repeats, since a line's own key often stands in the known names too, and keeps the
    // first place of each. Empty keys must go, or a line without a name would match a column with
    // a blank title.
    QStringList result;
    for (const QString& name : list)
        if (!name.isEmpty() && !result.contains(name))
            result.append(name);
    return result;
}

std::optional<QString> FieldMapping::bestColumn(const LabelField& field, const QStringList& titles,
                                                const QSet<QString>& excluding)
{
    // Exclusion is by exact title, so columns sharing an excluded title all drop out. The keys are
    // built from what remains, to keep the indices aligned.
    QStringList remaining;
    for (const QString& title : titles)
        if (!excluding.contains(title))
            remaining.append(title);
    const QStringList keys = keysOf(remaining);
    const QStringList candidates = names(field);
    // All candidates are tried for an exact match before any prefix is. For a price line with the
    // titles "Price USD" and "MSRP", "msrp" matches exactly and wins; without that column, the
    // prefix "price" finds "Price USD".
    for (const QString& candidate : candidates) {
        const qsizetype index = keys.indexOf(candidate);
        if (index >= 0)
            return remaining[index];
    }
    for (const QString& candidate : candidates) {
        // A short candidate such as "id" would otherwise match unrelated titles like "Ideal".
        if (candidate.size() <= 2)
            continue;
        for (qsizetype i = 0; i < keys.size(); ++i)
            if (keys[i].startsWith(candidate))
                return remaining[i];
    }
    return std::nullopt;
}

std::optional<QString> FieldMapping::quantityColumn(const QStringList& titles)
{
    // A recognised report's answer is final even when it is none; the general names are not tried
    // then.
    if (const auto format = SellerFormat::detect(titles))
        return format->quantityColumn(titles);
    const QStringList keys = keysOf(titles);
    for (const QString& name : quantityNames) {
        const qsizetype index = keys.indexOf(name);
        if (index >= 0)
            return titles[index];
    }
    return std::nullopt;
}

LabelTemplate FieldMapping::autoMap(const LabelTemplate& design, const QStringList& headers)
{
    LabelTemplate result = design;
    // Titles already feeding a line. The passes below rely on it and must keep it up to date with
    // each binding.
    QSet<QString> used;
    const QStringList keys = keysOf(headers);

    // Lines already bound keep their column, or find it again by key.
    for (LabelField& field : result.fields) {
        // This pass has to finish before any guessing, so that a bound line late in the design
        // reserves its column before an earlier typed line can take it. Two lines already bound to
        // the same column both keep it.
        const auto bound = field.source.column();
        if (!bound)
            continue;
        if (headers.isEmpty()) {
            field.source = FieldSource::typed();
        } else if (headers.contains(*bound)) {
            used.insert(*bound);
        } else {
            // Finds a column whose title changed only in ways the key ignores, such as letter
            // case, and stores the new title.
            const qsizetype index = keys.indexOf(normalize(*bound));
            if (index >= 0) {
                field.source = FieldSource::column(headers[index]);
                used.insert(headers[index]);
            } else {
                // Back to typed, which lets the later passes bind the line again.
                field.source = FieldSource::typed();
            }
        }
    }

    const auto quantity = quantityColumn(headers);
    const auto format = SellerFormat::detect(headers);

    if (format) {
        for (LabelField& field : result.fields) {
            if (!field.source.isTyped() || field.kind == FieldKind::date || field.kind == FieldKind::serial
                || field.kind == FieldKind::image)
                continue;
            const auto column = format->column(field, headers);
            // Only used columns are refused here; unlike in the last pass, the quantity column may
            // be taken if the report names it for this line.
            if (column && !used.contains(*column)) {
                field.source = FieldSource::column(*column);
                used.insert(*column);
            }
        }
    }

    // Lines are served in design order, so the earlier one wins. With "Title" as the only column,
    // a text line "Name" takes it through the known names, and a following line "Title" stays
    // typed.
    for (LabelField& field : result.fields) {
        if (!field.source.isTyped() || field.kind == FieldKind::serial || field.kind == FieldKind::image)
            continue;
        std::optional<QString> column;
        // A date line is bound only to a column with its own key, not through the known date
        // names, because a typed one has a meaning of its own: it shows the print date. So "Best
        // by" does not pick up "Received".
        if (field.kind == FieldKind::date) {
            const QString key = normalize(field.name);
            for (qsizetype i = 0; !key.isEmpty() && i < headers.size(); ++i) {
                if (keys[i] == key && !used.contains(headers[i])) {
                    column = headers[i];
                    break;
                }
            }
        } else {
            QSet<QString> excluded = used;
            // Keeps the label count from being printed as a line's text by guesswork. In a sheet
            // no report format claims, with "Qty" and "Quantity", the first sets the count and a
            // line named "Qty" gets the second.
            if (quantity)
                excluded.insert(*quantity);
            column = bestColumn(field, headers, excluded);
        }
        if (column) {
            field.source = FieldSource::column(*column);
            used.insert(*column);
        }
    }
    return result;
}

} // namespace VodudAde
