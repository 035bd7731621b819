/*
 * Writes messages as length-prefixed CBOR maps and reads them back, checking types and ranges on
 * the way in. Sending goes through encode() to a map and frame() to bytes; receiving takes the
 * header to frameLength(), the rest to body(), and the map to decode() for a request, or to
 * failure() and the matching reader for an answer. The readers give an empty optional for a bad
 * value, and Reader gathers such failures so that a request is taken or refused whole. Key names,
 * array positions and name tables appear on both the writing and the reading side, so the two must
 * change together. No state is kept between calls.
 */
#include "PdfWorker/PdfProtocol.h"

#include "Model/TemplateJson.h"

#include <QCborArray>
#include <QJsonArray>
#include <QtEndian>

#include <cmath>
#include <limits>

namespace VodudAde::PdfProtocol {

namespace {

// Page numbers beyond any page tree a document may have.
constexpr qint64 maxPage = 1'000'000;

// Takes a CBOR integer or a finite double, since a whole number may arrive as either. NaN and
// infinities are refused here, so the range checks and geometry built on this see only finite
// values.
std::optional<double> number(const QCborValue& value)
{
    if (value.isInteger())
        return double(value.toInteger());
    if (value.isDouble() && std::isfinite(value.toDouble()))
        return value.toDouble();
    return std::nullopt;
}

// Both bounds are inclusive: with 0 and 3, a 3 passes and a 4 doesn't. A double is refused even
// when it is whole. Callers pick bounds that fit the type they cast the result to.
std::optional<qint64> integer(const QCborValue& value, qint64 least, qint64 most)
{
    if (!value.isInteger() || value.toInteger() < least || value.toInteger() > most)
        return std::nullopt;
    return value.toInteger();
}

} // namespace

std::optional<QSizeF> sizeFrom(const QCborValue& value)
{
    const QCborArray array = value.toArray();
    // toArray() gives an empty array for a value of another type, so taking it before this test
    // does no harm.
    if (!value.isArray() || array.size() != 2)
        return std::nullopt;
    const auto w = number(array[0]), h = number(array[1]);
    if (!w || !h)
        return std::nullopt;
    return QSizeF(*w, *h);
}

QCborValue encode(const QSizeF& size)
{
    return QCborArray{size.width(), size.height()};
}

namespace {

// The range is checked before the cast, so a QuarterTurn is only made from 0 to 3.
std::optional<QuarterTurn> turnFrom(const QCborValue& value)
{
    const auto turn = integer(value, 0, 3);
    return turn ? std::optional(QuarterTurn(*turn)) : std::nullopt;
}

QCborValue encode(const QStringList& texts)
{
    QCborArray array;
    for (const QString& text : texts)
        array.append(text);
    return array;
}

// One item that isn't a string refuses the whole list. An empty array is a valid, empty list,
// unlike a missing value, which isn't an array and gives none.
std::optional<QStringList> textsFrom(const QCborValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList texts;
    for (const QCborValue& item : value.toArray()) {
        if (!item.isString())
            return std::nullopt;
        texts << item.toString();
    }
    return texts;
}

// All or nothing, as for texts: a rectangle that can't be read isn't skipped, because the caller
// would then take a shorter list for the full one.
std::optional<QList<QRectF>> rectsFrom(const QCborValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<QRectF> rects;
    for (const QCborValue& item : value.toArray()) {
        const auto rect = rectFrom(item);
        if (!rect)
            return std::nullopt;
        rects << *rect;
    }
    return rects;
}

// Reads the keys of one request, keeping the first failure.
class Reader {
public:
    // Only a reference is kept, so the map must outlive the Reader; pass a named map, not a
    // temporary.
    explicit Reader(const QCborMap& map) : m_map(map) {}

    // Checks the number alone, not whether the open document has such a page, which can't be known
    // here. The upper bound also keeps the cast to int exact.
    int page()
    {
        const auto value = integer(m_map.value(QStringLiteral("page")), 0, maxPage);
        return value ? int(*value) : fail(0);
    }
    QByteArray bytes(const char* key)
    {
        const QCborValue value = m_map.value(QLatin1StringView(key));
        return value.isByteArray() ? value.toByteArray() : fail(QByteArray());
    }
    QRectF rect(const char* key) { return take(rectFrom(m_map.value(QLatin1StringView(key)))); }
    QSizeF size(const char* key) { return take(sizeFrom(m_map.value(QLatin1StringView(key)))); }
    QuarterTurn turn() { return take(turnFrom(m_map.value(QStringLiteral("turn")))); }
    // Inclusive at both ends. A missing key reads as an undefined value, which number() refuses,
    // so it fails like a value out of range.
    double real(const char* key, double least, double most)
    {
        const auto value = number(m_map.value(QLatin1StringView(key)));
        return value && *value >= least && *value <= most ? *value : fail(0.0);
    }
    qint64 whole(const char* key, qint64 least, qint64 most)
    {
        return take(integer(m_map.value(QLatin1StringView(key)), least, most));
    }
    // Needs a real CBOR boolean: a missing key or a 0 is a failure, not a quiet false.
    bool flag(const char* key)
    {
        const QCborValue value = m_map.value(QLatin1StringView(key));
        return value.isBool() ? value.toBool() : fail(false);
    }
    // Records no failure by itself: the caller must test the type, ask has() first, or pass the
    // value to a reader whose result goes through take().
    QJsonValue json(const char* key) { return m_map.value(QLatin1StringView(key)).toJsonValue(); }
    bool has(const char* key) const { return m_map.contains(QLatin1StringView(key)); }

    // Marks the request as failed for good and hands the value back, so that a read can go on as
    // an expression. The placeholder never gets out through result(), because nothing sets m_ok
    // back to true.
    template <class T> T fail(T value)
    {
        m_ok = false;
        return value;
    }
    template <class T> T take(std::optional<T> value) { return value ? *value : fail(T{}); }
    // The error text of the expected is dropped; the request is refused with the one general
    // message of result().
    template <class T, class E> T take(std::expected<T, E> value) { return value ? *value : fail(T{}); }

    // Call this last: it looks at the flag as it is now. In calls such as
    // in.result(Open{in.bytes("data")}) that holds, because the argument is read before the body
    // runs.
    template <class T> std::expected<Request, QString> result(T request) const
    {
        if (!m_ok)
            return std::unexpected(QStringLiteral("A value of the request is missing or out of range."));
        return request;
    }

private:
    const QCborMap& m_map;
    bool m_ok = true;
};

QCborMap opMap(const char* op)
{
    return QCborMap{{QStringLiteral("op"), QLatin1StringView(op)}};
}

// Indexed by Picture::Kind when writing and searched when reading, so the order must be that of
// the enum: "label" is at 2, as is Kind::label. A new kind needs its name at the same place.
const char* kindNames[] = {"page", "crop", "label", "box"};

} // namespace

// The length counts the CBOR only, not the header. A "vectors" request is 12 bytes of CBOR (1 for
// the map, 3 for "op", 8 for "vectors"), so the frame is 00 00 00 0C and those 12 bytes, 16 in
// all.
QByteArray frame(const QCborMap& message)
{
    const QByteArray cbor = message.toCborValue().toCbor();
    // Left uninitialized because the big-endian quint32 fills all four header bytes on the next
    // line.
    QByteArray out(headerBytes, Qt::Uninitialized);
    qToBigEndian(quint32(cbor.size()), out.data());
    return out + cbor;
}

// Lets a reader turn down a length before making a buffer for it. A length equal to the limit
// passes, and so does 0, whose empty body is then refused by body().
std::optional<quint32> frameLength(const char (&header)[headerBytes], quint32 maxBytes)
{
    const quint32 length = qFromBigEndian<quint32>(header);
    if (length > maxBytes)
        return std::nullopt;
    return length;
}

std::expected<QCborMap, QString> body(const QByteArray& bytes)
{
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(bytes, &error);
    // Both tests are needed: a lone number or string is well-formed CBOR and gives no parser
    // error, yet has no keys to read.
    if (error.error != QCborError::NoError || !value.isMap())
        return std::unexpected(QStringLiteral("The message isn’t a CBOR map."));
    return value.toMap();
}

// std::visit needs an overload for each alternative of Request, so a new request type doesn't
// compile until it is written here. Nothing enforces the matching branch in decode(); without it
// the request is refused as unknown.
QCborMap encode(const Request& request)
{
    struct Encoder {
        QCborMap operator()(const Open& r) const
        {
            QCborMap map = opMap("open");
            map[QStringLiteral("data")] = r.data;
            return map;
        }
        QCborMap operator()(const Analyze& r) const
        {
            QCborMap map = opMap("analyze");
            map[QStringLiteral("page")] = r.page;
            map[QStringLiteral("preset")] = rawValue(r.preset);
            return map;
        }
        QCborMap operator()(const Findings& r) const
        {
            QCborMap map = opMap("findings");
            map[QStringLiteral("page")] = r.page;
            return map;
        }
        QCborMap operator()(const Check& r) const
        {
            QCborMap map = opMap("check");
            map[QStringLiteral("page")] = r.page;
            map[QStringLiteral("crop")] = PdfProtocol::encode(r.crop);
            map[QStringLiteral("turn")] = int(r.turn);
            map[QStringLiteral("size")] = PdfProtocol::encode(r.size);
            map[QStringLiteral("dpi")] = r.dpi;
            return map;
        }
        QCborMap operator()(const Picture& r) const
        {
            QCborMap map = opMap("picture");
            map[QStringLiteral("kind")] = QLatin1StringView(kindNames[int(r.kind)]);
            map[QStringLiteral("page")] = r.page;
            map[QStringLiteral("crop")] = PdfProtocol::encode(r.crop);
            map[QStringLiteral("turn")] = int(r.turn);
            map[QStringLiteral("size")] = PdfProtocol::encode(r.size);
            map[QStringLiteral("dpi")] = r.dpi;
            map[QStringLiteral("antialias")] = r.antialias;
            return map;
        }
        QCborMap operator()(const Convert& r) const
        {
            QCborMap map = opMap("convert");
            QJsonArray items;
            for (const ShippingItem& item : r.items)
                items.append(item.toJson());
            map[QStringLiteral("items")] = QCborValue::fromJsonValue(items);
            // Options and templates that can't be written are sent as
            // nothing, which the worker refuses.
            if (const auto options = r.options.toJson())
                map[QStringLiteral("options")] = QCborValue::fromJsonValue(*options);
            if (r.sticker) {
                if (const auto sticker = TemplateJson::toJson(*r.sticker))
                    map[QStringLiteral("sticker")] = QCborValue::fromJsonValue(*sticker);
                else
                    map[QStringLiteral("sticker")] = QCborValue(false);
            }
            // Zero stands for no limit and is sent by leaving the key out. decode() refuses an
            // explicit 0 and keeps the default of 0 when the key is absent.
            if (r.milliseconds > 0)
                map[QStringLiteral("milliseconds")] = r.milliseconds;
            return map;
        }
        QCborMap operator()(const Vectors&) const { return opMap("vectors"); }
        QCborMap operator()(const Inspect& r) const
        {
            QCborMap map = opMap("inspect");
            map[QStringLiteral("data")] = r.data;
            return map;
        }
        QCborMap operator()(const QuickTest& r) const
        {
            QCborMap map = opMap("quickTest");
            map[QStringLiteral("data")] = r.data;
            return map;
        }
    };
    return std::visit(Encoder{}, request);
}

// Picks the request by its "op" and reads the fields through one Reader, so a bad field doesn't
// stop the reading but makes result() refuse the whole request. A missing "op", or one that isn't
// a string, reads as empty text and ends at the last line as an unknown name.
std::expected<Request, QString> decode(const QCborMap& message)
{
    const QString op = message.value(QStringLiteral("op")).toString();
    Reader in(message);
    if (op == u"open")
        return in.result(Open{in.bytes("data")});
    if (op == u"analyze") {
        Analyze r{in.page()};
        // A preset that is missing or not text becomes an empty string, and
        // shippingPresetFromRaw() decides whether that names a preset.
        r.preset = in.take(shippingPresetFromRaw(message.value(QStringLiteral("preset")).toString()));
        return in.result(r);
    }
    if (op == u"findings")
        return in.result(Findings{in.page()});
    if (op == u"check") {
        // The fields are given by position, in the order Check declares them; dpi is set apart
        // because it comes last and has its own range.
        Check r{in.page(), in.rect("crop"), in.turn(), in.size("size")};
        r.dpi = in.whole("dpi", 1, 1'000'000);
        return in.result(r);
    }
    if (op == u"picture") {
        Picture r;
        const QString kind = message.value(QStringLiteral("kind")).toString();
        const auto* found = std::find_if(std::begin(kindNames), std::end(kindNames),
                                         [&](const char* name) { return kind == QLatin1StringView(name); });
        // The distance from the start of the table is the enum's value: "crop" is found at 1 and
        // becomes Kind::crop. An unknown name fails, and r.kind only fills the place.
        r.kind = found != std::end(kindNames) ? Picture::Kind(found - std::begin(kindNames)) : in.fail(r.kind);
        r.page = in.page();
        r.crop = in.rect("crop");
        r.turn = in.turn();
        r.size = in.size("size");
        r.dpi = in.real("dpi", 1, 100'000);
        r.antialias = in.flag("antialias");
        return in.result(r);
    }
    if (op == u"convert") {
        Convert r;
        const QJsonValue items = in.json("items");
        // Without this, "items" of another type would turn into an empty array below and pass as a
        // job with no items.
        if (!items.isArray())
            in.fail(0);
        // An item that can't be read still adds a default one to the list, but the failure is
        // recorded, so that list is never returned.
        for (const QJsonValue& item : items.toArray())
            r.items << in.take(ShippingItem::fromJson(item));
        // Options are required, and their absence is how the sender shows that they couldn't be
        // written. Falling back to defaults here would hide that.
        r.options = in.has("options") ? in.take(ShippingOptions::fromJson(in.json("options"))) : in.fail(r.options);
        if (in.has("sticker"))
            r.sticker = in.take(TemplateJson::fromJson(in.json("sticker")));
        if (in.has("milliseconds"))
            r.milliseconds = in.whole("milliseconds", 1, std::numeric_limits<qint32>::max());
        return in.result(r);
    }
    if (op == u"vectors")
        return in.result(Vectors{});
    if (op == u"inspect")
        return in.result(Inspect{in.bytes("data")});
    if (op == u"quickTest")
        return in.result(QuickTest{in.bytes("data")});
    return std::unexpected(QStringLiteral("There is no request named “%1”.").arg(op));
}

// The table follows the order of the Failed enum, and failure() compares against the same words. A
// new reason needs a name here and a branch there, or it reads back as Failed::request.
QCborMap failed(Failed why)
{
    static const char* names[] = {"request", "noDocument", "page", "tooComplex", "tooLarge", "notDrawn"};
    return QCborMap{{QStringLiteral("failed"), QLatin1StringView(names[int(why)])}};
}

// Works on its own copy of the map and sets "ok" last, replacing an entry of that name if the
// values already had one.
QCborMap ok(QCborMap values)
{
    values[QStringLiteral("ok")] = true;
    return values;
}

// "ok" must be the boolean true to count as success. An answer with neither "ok" nor a known
// reason is taken as Failed::request, so a malformed answer is still a failure.
std::optional<Failed> failure(const QCborMap& answer)
{
    if (answer.value(QStringLiteral("ok")).toBool())
        return std::nullopt;
    const QString why = answer.value(QStringLiteral("failed")).toString();
    if (why == u"page")
        return Failed::page;
    if (why == u"noDocument")
        return Failed::noDocument;
    if (why == u"tooComplex")
        return Failed::tooComplex;
    if (why == u"tooLarge")
        return Failed::tooLarge;
    if (why == u"notDrawn")
        return Failed::notDrawn;
    return Failed::request;
}

// The last two numbers are width and height, not the opposite corner; rectFrom() reads them the
// same way.
QCborValue encode(const QRectF& rect)
{
    return QCborArray{rect.x(), rect.y(), rect.width(), rect.height()};
}

std::optional<QRectF> rectFrom(const QCborValue& value)
{
    const QCborArray array = value.toArray();
    if (!value.isArray() || array.size() != 4)
        return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        const auto n = number(array[i]);
        if (!n)
            return std::nullopt;
        v[i] = *n;
    }
    return QRectF(v[0], v[1], v[2], v[3]);
}

QImage greyPicture(const QImage& image)
{
    // Grey pictures only: that is all the worker draws.
    return image.format() == QImage::Format_Grayscale8 ? image : image.convertToFormat(QImage::Format_Grayscale8);
}

// Give it a picture that has been through greyPicture(): pictureFor() reckons one byte per pixel,
// so the byte count of a wider format wouldn't match.
QCborValue pictureHeader(const QImage& grey)
{
    return QCborMap{{QStringLiteral("width"), grey.width()},
                    {QStringLiteral("height"), grey.height()},
                    {QStringLiteral("bytes"), qint64(grey.sizeInBytes())}};
}

// Checks the header against itself before any memory is taken for pixels, then makes the bitmap to
// be filled. QImage leaves new pixels uninitialized, so the caller must read all the announced
// bytes into it before using it.
std::optional<QImage> pictureFor(const QCborValue& header)
{
    const QCborMap map = header.toMap();
    const auto w = integer(map.value(QStringLiteral("width")), 1, 1'000'000);
    const auto h = integer(map.value(QStringLiteral("height")), 1, 1'000'000);
    const auto bytes = integer(map.value(QStringLiteral("bytes")), 1, maxAnswerBytes);
    if (!w || !h || !bytes)
        return std::nullopt;
    // Rows are padded to four bytes: the size is known before anything is made.
    const qint64 row = (*w + 3) / 4 * 4;
    // For a picture 5 wide and 3 high, a row takes (5 + 3) / 4 * 4 = 8 bytes, so "bytes" must be
    // 24. With both sides at most 1,000,000 the product stays far inside qint64.
    if (row * *h != *bytes)
        return std::nullopt;
    QImage image(int(*w), int(*h), QImage::Format_Grayscale8);
    // QImage is null when it can't be allocated. Comparing its own size as well makes sure that
    // the bytes to be read fill the bitmap exactly.
    if (image.isNull() || image.sizeInBytes() != *bytes)
        return std::nullopt;
    return image;
}

QCborValue encode(const QList<int>& numbers)
{
    QCborArray array;
    for (int n : numbers)
        array.append(n);
    return array;
}

std::optional<QList<int>> numbersFrom(const QCborValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<int> numbers;
    for (const QCborValue& item : value.toArray()) {
        // The bounds are those of int, so a larger number is refused and not cut short by the
        // cast.
        const auto n = integer(item, INT_MIN, INT_MAX);
        if (!n)
            return std::nullopt;
        numbers << int(*n);
    }
    return numbers;
}

// Each label is an array without keys: crop, turn, barcode texts, label count and doubt.
// pageResultFrom() reads them by these positions, so a new field has to be added in both places.
QCborValue encode(const ShippingDetector::PageResult& result)
{
    QCborArray labels;
    for (const ShippingDetector::Found& found : result.labels)
        labels.append(QCborArray{encode(found.crop), int(found.turn), encode(found.barcodes), found.labels,
                                  int(found.doubt)});
    QCborArray others;
    for (const QRectF& other : result.others)
        others.append(encode(other));
    QCborArray barcodes;
    for (const QRectF& barcode : result.barcodes)
        barcodes.append(encode(barcode));
    QCborArray unread;
    for (const QRectF& area : result.unread)
        unread.append(encode(area));
    return QCborMap{{QStringLiteral("size"), encode(result.size)},
                    {QStringLiteral("labels"), labels},
                    {QStringLiteral("others"), others},
                    {QStringLiteral("barcodes"), barcodes},
                    {QStringLiteral("unread"), unread}};
}

std::optional<ShippingDetector::PageResult> pageResultFrom(const QCborValue& value)
{
    const QCborMap map = value.toMap();
    ShippingDetector::PageResult result;
    const auto size = sizeFrom(map.value(QStringLiteral("size")));
    const auto others = rectsFrom(map.value(QStringLiteral("others")));
    const auto barcodes = rectsFrom(map.value(QStringLiteral("barcodes")));
    const auto unread = rectsFrom(map.value(QStringLiteral("unread")));
    // "labels" is tested here on its own because the loop below would take a missing or wrong
    // value as an empty array, and the page would seem to have no labels.
    if (!size || !others || !barcodes || !unread || !map.value(QStringLiteral("labels")).isArray())
        return std::nullopt;
    result.size = *size;
    result.others = *others;
    result.barcodes = *barcodes;
    result.unread = *unread;
    for (const QCborValue& item : map.value(QStringLiteral("labels")).toArray()) {
        const QCborArray found = item.toArray();
        // at() gives an undefined value past the end, which these readers refuse, so an entry that
        // is too short fails without a check of its size.
        const auto crop = rectFrom(found.at(0));
        const auto turn = turnFrom(found.at(1));
        const auto barcodes = textsFrom(found.at(2));
        const auto labels = integer(found.at(3), 1, INT_MAX);
        // The bounds are the first and last Doubt that may be sent. A value added to the enum
        // after `turned` is refused until this upper bound moves with it.
        const auto doubt = integer(found.at(4), int(ShippingDetector::Doubt::none), int(ShippingDetector::Doubt::turned));
        if (!crop || !turn || !barcodes || !labels || !doubt)
            return std::nullopt;
        result.labels << ShippingDetector::Found{*crop, *turn, *barcodes, int(*labels),
                                                 ShippingDetector::Doubt(*doubt)};
    }
    return result;
}

QCborValue encode(const PageFindings& f)
{
    return QCborMap{
        {QStringLiteral("pendingRedaction"), f.pendingRedaction},
        {QStringLiteral("losesContent"), f.losesContent},
        {QStringLiteral("showsHidden"), f.showsHidden},
        {QStringLiteral("coveredWords"), f.coveredWords},
        {QStringLiteral("leftOut"), f.leftOut},
        {QStringLiteral("secretField"), f.secretField},
        {QStringLiteral("links"), f.links},
        {QStringLiteral("unsureFields"), f.unsureFields},
        {QStringLiteral("fieldNames"), encode(f.fieldNames)},
        {QStringLiteral("xfaForm"), f.xfaForm},
    };
}

std::optional<PageFindings> pageFindingsFrom(const QCborValue& value)
{
    const QCborMap map = value.toMap();
    Reader in(map);
    PageFindings f;
    f.pendingRedaction = in.flag("pendingRedaction");
    f.losesContent = in.flag("losesContent");
    f.showsHidden = in.flag("showsHidden");
    f.coveredWords = in.flag("coveredWords");
    // whole() has already held the value to 0 through INT_MAX, so the cast loses nothing.
    f.leftOut = int(in.whole("leftOut", 0, INT_MAX));
    f.secretField = in.flag("secretField");
    f.links = int(in.whole("links", 0, INT_MAX));
    f.unsureFields = int(in.whole("unsureFields", 0, INT_MAX));
    f.fieldNames = in.take(textsFrom(map.value(QStringLiteral("fieldNames"))));
    f.xfaForm = in.flag("xfaForm");
    if (!in.result(Vectors{}))
        return std::nullopt;
    return f;
}

QCborValue encode(const ConversionCheck& check)
{
    // A QSet has no fixed order, so the texts are sorted to write equal sets the same way each
    // time.
    const auto sorted = [](const QSet<QString>& set) {
        QStringList list(set.begin(), set.end());
        list.sort();
        return encode(list);
    };
    QCborMap map{{QStringLiteral("before"), sorted(check.before)},
                 {QStringLiteral("after"), sorted(check.after)},
                 {QStringLiteral("shrunk"), check.shrunk}};
    // The key is written only when there is a printed check, and checkFrom() tells the two cases
    // apart by its presence. The source texts aren't sent, as they are rebuilt from "before".
    if (check.printed) {
        QCborArray barcodes;
        for (const FoundBarcode& barcode : check.printed->barcodes)
            barcodes << QCborArray{barcode.payload, barcode.symbology, encode(barcode.box), barcode.degrees,
                                   barcode.isLinear};
        map[QStringLiteral("printed")] =
            QCborMap{{QStringLiteral("barcodes"), barcodes},
                     {QStringLiteral("crossed"), check.printed->crossed},
                     {QStringLiteral("apart"), check.printed->apart},
                     {QStringLiteral("crop"), encode(QRectF(QPointF(0, 0), check.printed->crop))},
                     {QStringLiteral("scale"), check.printed->scale}};
    }
    return map;
}

namespace {

// Reads what encode() writes under "printed", except `source`, which is left for checkFrom() to
// fill. The crop travels as a rectangle at the origin, and only its size is kept.
std::optional<PrintedCheck::Printed> printedFrom(const QCborValue& value)
{
    const QCborMap map = value.toMap();
    const QCborValue crossed = map.value(QStringLiteral("crossed"));
    const QCborValue apart = map.value(QStringLiteral("apart"));
    const auto crop = rectFrom(map.value(QStringLiteral("crop")));
    const auto scale = number(map.value(QStringLiteral("scale")));
    const QCborValue barcodes = map.value(QStringLiteral("barcodes"));
    if (!value.isMap() || !crossed.isBool() || !apart.isInteger() || apart.toInteger() < 0 ||
        apart.toInteger() > std::numeric_limits<int>::max() || !crop || !scale || !barcodes.isArray())
        return std::nullopt;
    PrintedCheck::Printed printed;
    printed.crossed = crossed.toBool();
    printed.apart = int(apart.toInteger());
    printed.crop = crop->size();
    printed.scale = *scale;
    for (const QCborValue& item : barcodes.toArray()) {
        const QCborArray fields = item.toArray();
        const auto box = rectFrom(fields.at(2));
        const auto degrees = number(fields.at(3));
        // Five fields in the order encode() wrote them: payload, symbology, box, degrees and
        // whether the code is linear. One bad barcode refuses the whole printed check.
        if (!item.isArray() || fields.size() != 5 || !fields.at(0).isString() || !fields.at(1).isString() || !box ||
            !degrees || !fields.at(4).isBool())
            return std::nullopt;
        printed.barcodes << FoundBarcode{fields.at(0).toString(), fields.at(1).toString(), *box, *degrees,
                                         fields.at(4).toBool()};
    }
    return printed;
}

} // namespace

std::optional<ConversionCheck> checkFrom(const QCborValue& value)
{
    const QCborMap map = value.toMap();
    const auto before = textsFrom(map.value(QStringLiteral("before")));
    const auto after = textsFrom(map.value(QStringLiteral("after")));
    const QCborValue shrunk = map.value(QStringLiteral("shrunk"));
    if (!before || !after || !shrunk.isBool())
        return std::nullopt;
    ConversionCheck check;
    check.before = QSet<QString>(before->begin(), before->end());
    check.after = QSet<QString>(after->begin(), after->end());
    check.shrunk = shrunk.toBool();
    // A missing key means that no printed check was made and is fine. A key that is there but
    // can't be read refuses the whole answer, so damage isn't mistaken for a check that never ran.
    if (map.contains(QStringLiteral("printed"))) {
        check.printed = printedFrom(map.value(QStringLiteral("printed")));
        if (!check.printed)
            return std::nullopt;
        // What the crop holds on the source is what it read there.
        check.printed->source = check.before;
    }
    return check;
}

} // namespace VodudAde::PdfProtocol
