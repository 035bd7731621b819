/*
 * Gives slips, items and options their equality, hashes and JSON forms. Rectangles are compared
 * and hashed after normalizing, through one shared pair of helpers, so that equal values also hash
 * alike. Decoding reads field by field and stops at the first bad one, returning a message in
 * place of a half-filled value. An item must have its keys except for the slip, while options fall
 * back to defaults for missing ones. Encoding options first builds the object and then writes it
 * in a fixed key order.
 */
#include "Output/ShippingItem.h"
#include "Output/ShippingOptions.h"

#include "Core/Json.h"
#include "Model/TemplateJson.h"

#include <QHashFunctions>
#include <QJsonArray>

namespace VodudAde {

// Compares exactly, where QRectF's own == is fuzzy: a fuzzy match could call two rectangles equal
// although their hashes differ. Normalizing makes (10, 0, −10, 5) equal to (0, 0, 10, 5).
bool sameRect(const QRectF& a, const QRectF& b)
{
    const QRectF x = a.normalized(), y = b.normalized();
    return x.x() == y.x() && x.y() == y.y() && x.width() == y.width() && x.height() == y.height();
}

// Has to normalize just as sameRect does, or two equal rectangles drawn from opposite corners
// would hash differently.
size_t qHashRect(const QRectF& rect, size_t seed)
{
    const QRectF r = rect.normalized();
    // +0.0 folds −0.0 into 0, so rectangles that compare equal hash alike.
    return qHashMulti(seed, r.x() + 0.0, r.y() + 0.0, r.width() + 0.0, r.height() + 0.0);
}

bool ShippingSlip::operator==(const ShippingSlip& other) const
{
    return page == other.page && sameRect(crop, other.crop) && turn == other.turn;
}

// Written out because a defaulted comparison would use QRectF's == for both crops. A new field has
// to be added here by hand, and may go into qHash only if it is compared here too.
bool ShippingItem::operator==(const ShippingItem& other) const
{
    return id == other.id && page == other.page && sameRect(crop, other.crop) && turn == other.turn &&
           slip == other.slip && layoutKey == other.layoutKey && sameRect(detectedCrop, other.detectedCrop) &&
           detectedTurn == other.detectedTurn && barcodes == other.barcodes && remembered == other.remembered;
}

// Worked out from the detected values and not stored, so setting crop and turn back to them makes
// the item unadjusted again. A changed page or slip doesn't count.
bool ShippingItem::isAdjusted() const
{
    return !sameRect(crop, detectedCrop) || turn != detectedTurn;
}

size_t qHash(const ShippingSlip& slip, size_t seed)
{
    return qHashMulti(qHashRect(slip.crop, seed), slip.page, int(slip.turn));
}

size_t qHash(const ShippingItem& item, size_t seed)
{
    size_t h = qHashMulti(seed, item.id, item.page);
    h = qHashRect(item.crop, h);
    // Mixing in whether there is a slip keeps an item without one apart from an item whose slip
    // has default values.
    h = qHashMulti(h, int(item.turn), item.slip.has_value());
    if (item.slip)
        h = qHash(*item.slip, h);
    h = qHashMulti(h, item.layoutKey);
    h = qHashRect(item.detectedCrop, h);
    // The number of barcodes goes in before the codes, so lists of different lengths already
    // differ here.
    h = qHashMulti(h, int(item.detectedTurn), item.barcodes.size());
    for (const QString& code : item.barcodes)
        h = qHashMulti(h, code);
    return qHashMulti(h, item.remembered);
}

namespace ShippingJson {

// Writes [[x, y], [width, height]], so QRectF(1, 2, 3, 4) becomes [[1,2],[3,4]]. The rectangle
// isn't normalized first: a negative width is stored as it is and still compares equal after
// reading.
QJsonValue rect(const QRectF& r)
{
    return QJsonArray{QJsonArray{r.x(), r.y()}, QJsonArray{r.width(), r.height()}};
}

// Accepts exactly the nested shape that rect writes; extra or missing numbers give nullopt.
// Negative sizes pass, since sameRect and qHashRect normalize later.
std::optional<QRectF> rectFrom(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray outer = value.toArray();
    if (outer.size() != 2 || !outer[0].isArray() || !outer[1].isArray())
        return std::nullopt;
    const QJsonArray origin = outer[0].toArray();
    const QJsonArray size = outer[1].toArray();
    if (origin.size() != 2 || size.size() != 2)
        return std::nullopt;
    const auto x = Json::toDouble(origin[0]), y = Json::toDouble(origin[1]);
    const auto w = Json::toDouble(size[0]), h = Json::toDouble(size[1]);
    if (!x || !y || !w || !h)
        return std::nullopt;
    return QRectF(*x, *y, *w, *h);
}

std::optional<QuarterTurn> turnFrom(const QJsonValue& value)
{
    const auto n = Json::toInt(value);
    // The range is checked before the cast, so 4 is refused and not wrapped round to 0.
    if (!n || *n < 0 || *n > 3)
        return std::nullopt;
    return QuarterTurn(*n);
}

} // namespace ShippingJson

namespace {

std::unexpected<QString> fail(const char* key)
{
    return std::unexpected(QStringLiteral("The value of “%1” couldn’t be read.").arg(QLatin1String(key)));
}

} // namespace

QJsonObject ShippingSlip::toJson() const
{
    return {{"page", page}, {"crop", ShippingJson::rect(crop)}, {"turn", int(turn)}};
}

std::expected<ShippingSlip, QString> ShippingSlip::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::unexpected(QStringLiteral("A packing slip isn’t an object."));
    const QJsonObject o = value.toObject();
    ShippingSlip slip;
    const auto page = Json::toInt(o.value(u"page"));
    if (!page)
        return fail("page");
    const auto crop = ShippingJson::rectFrom(o.value(u"crop"));
    if (!crop)
        return fail("crop");
    const auto turn = ShippingJson::turnFrom(o.value(u"turn"));
    if (!turn)
        return fail("turn");
    return ShippingSlip{*page, *crop, *turn};
}

QJsonObject ShippingItem::toJson() const
{
    QJsonObject o{{"id", id},
                  {"page", page},
                  {"crop", ShippingJson::rect(crop)},
                  {"turn", int(turn)},
                  {"layoutKey", layoutKey},
                  {"detectedCrop", ShippingJson::rect(detectedCrop)},
                  {"detectedTurn", int(detectedTurn)},
                  {"barcodes", QJsonArray::fromStringList(barcodes)},
                  {"remembered", remembered}};
    // An absent slip leaves its key out; fromJson takes a missing key and a null one alike as no
    // slip.
    if (slip)
        o.insert("slip", slip->toJson());
    return o;
}

// Values are gathered in locals and copied into the item near the end, so a failure on the way
// returns just the message. With several bad keys the first one read here is reported. Unknown
// keys are ignored.
std::expected<ShippingItem, QString> ShippingItem::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::unexpected(QStringLiteral("A shipping label isn’t an object."));
    const QJsonObject o = value.toObject();
    ShippingItem item;
    const auto id = Json::toInt(o.value(u"id"));
    if (!id)
        return fail("id");
    const auto page = Json::toInt(o.value(u"page"));
    if (!page)
        return fail("page");
    const auto crop = ShippingJson::rectFrom(o.value(u"crop"));
    if (!crop)
        return fail("crop");
    const auto turn = ShippingJson::turnFrom(o.value(u"turn"));
    if (!turn)
        return fail("turn");
    const QJsonValue slip = o.value(u"slip");
    if (!slip.isUndefined() && !slip.isNull()) {
        auto decoded = ShippingSlip::fromJson(slip);
        // The slip's own message is passed on unchanged, and the whole item fails with it.
        if (!decoded)
            return std::unexpected(decoded.error());
        item.slip = *decoded;
    }
    const auto layoutKey = Json::toString(o.value(u"layoutKey"));
    if (!layoutKey)
        return fail("layoutKey");
    const auto detectedCrop = ShippingJson::rectFrom(o.value(u"detectedCrop"));
    if (!detectedCrop)
        return fail("detectedCrop");
    const auto detectedTurn = ShippingJson::turnFrom(o.value(u"detectedTurn"));
    if (!detectedTurn)
        return fail("detectedTurn");
    const QJsonValue barcodes = o.value(u"barcodes");
    if (!barcodes.isArray())
        return fail("barcodes");
    // One code that isn't a string fails the item; an empty array is fine and gives no barcodes.
    for (const QJsonValue& code : barcodes.toArray()) {
        const auto text = Json::toString(code);
        if (!text)
            return fail("barcodes");
        item.barcodes << *text;
    }
    const auto remembered = Json::toBool(o.value(u"remembered"));
    if (!remembered)
        return fail("remembered");
    item.id = *id;
    item.page = *page;
    item.crop = *crop;
    item.turn = *turn;
    item.layoutKey = *layoutKey;
    item.detectedCrop = *detectedCrop;
    item.detectedTurn = *detectedTurn;
    item.remembered = *remembered;
    return item;
}

// Indexed by the enum's value, so the order must match ShippingPreset: topHalfSideways is 2 in
// both. These texts are what gets stored, and changing one makes settings saved with it
// unreadable.
static const char* const presetNames[] = {"automatic",        "topHalf",        "topHalfSideways",
                                          "leftHalfSideways", "topLeftQuarter", "wholePage"};

QString rawValue(ShippingPreset preset)
{
    return QLatin1String(presetNames[int(preset)]);
}

// Matches the exact text, case included: "TopHalf" gives nullopt. The limit of 6 is the length of
// presetNames and has to grow with it.
std::optional<ShippingPreset> shippingPresetFromRaw(const QString& text)
{
    for (int i = 0; i < 6; ++i) {
        if (text == QLatin1String(presetNames[i]))
            return ShippingPreset(i);
    }
    return std::nullopt;
}

// Can fail because the size and print settings can; their error messages are handed on as they
// are.
std::expected<QJsonObject, QString> ShippingOptions::toJson() const
{
    const auto sizeJson = TemplateJson::toJson(size);
    if (!sizeJson)
        return std::unexpected(sizeJson.error().message);
    const auto printJson = TemplateJson::toJson(print);
    if (!printJson)
        return std::unexpected(printJson.error().message);
    QJsonObject o{{"preset", rawValue(preset)}, {"packingSlips", packingSlips}, {"size", *sizeJson},
                  {"print", *printJson}};
    // No sticker means no key, which fromJson reads back as the default, none.
    if (sticker)
        o.insert("sticker", Json::uuidText(*sticker));
    return o;
}

std::expected<QByteArray, QString> ShippingOptions::encode() const
{
    const auto object = toJson();
    if (!object)
        return std::unexpected(object.error());
    // QJsonObject keeps its keys sorted by name, so the stored order has to be given when writing.
    // One flat list serves the outer object and the nested ones; a key that isn't in the object,
    // such as an unset sticker, may still be listed.
    static const QStringList order =
        QStringList{"preset", "packingSlips", "sticker", "size", "print"} + TemplateJson::keyOrder();
    const auto bytes = Json::writeOrdered(*object, order);
    if (!bytes)
        return std::unexpected(QStringLiteral("The converter settings have a number that isn’t finite."));
    return *bytes;
}

std::expected<ShippingOptions, QString> ShippingOptions::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::unexpected(QStringLiteral("The converter settings aren’t an object."));
    const QJsonObject o = value.toObject();
    ShippingOptions options;
    // Null counts as missing, so {"preset": null} keeps the automatic preset and isn't an error.
    auto present = [&o](const char* key) {
        const QJsonValue v = o.value(QLatin1String(key));
        return !v.isUndefined() && !v.isNull();
    };
    if (present("preset")) {
        const auto text = Json::toString(o.value(u"preset"));
        // A value that isn't a string and a name that isn't known both end up as nullopt here, so
        // 5 and "bottomHalf" fail with the same message.
        const auto preset = text ? shippingPresetFromRaw(*text) : std::nullopt;
        if (!preset)
            return fail("preset");
        options.preset = *preset;
    }
    if (present("packingSlips")) {
        const auto flag = Json::toBool(o.value(u"packingSlips"));
        if (!flag)
            return fail("packingSlips");
        options.packingSlips = *flag;
    }
    if (present("sticker")) {
        const auto id = Json::toUuid(o.value(u"sticker"));
        if (!id)
            return fail("sticker");
        options.sticker = *id;
    }
    if (present("size")) {
        const auto size = TemplateJson::sizeFromJson(o.value(u"size"));
        if (!size)
            return std::unexpected(size.error().message);
        options.size = *size;
    }
    if (present("print")) {
        const auto print = TemplateJson::printFromJson(o.value(u"print"));
        if (!print)
            return std::unexpected(print.error().message);
        options.print = *print;
    }
    return options;
}

} // namespace VodudAde
