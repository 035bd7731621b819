/*
 * Turns a label template into JSON bytes and back, reporting every refused value as an Error
 * instead of throwing. On the way out, encode builds nested objects through the toJson overloads,
 * which stop at the first number that is not finite, and then has them written as text. On the way
 * in, decode parses the bytes and fromJson walks the tree, handing each nested object to its own
 * parser. Those parsers share one Reader pattern: fill a default-built value key by key, then ask
 * once whether a read failed before returning it.
 */
#include "Model/TemplateJson.h"

#include "Core/Json.h"

#include <QJsonArray>
#include <cmath>
#include <initializer_list>

namespace VodudAde::TemplateJson {

namespace {

Error error(const QString& message)
{
    return Error{message};
}

Error missing(const QString& key)
{
    return error(QStringLiteral(u"The key \u201C%1\u201D is missing.").arg(key));
}

Error wrongType(const QString& key, const QString& expected)
{
    // Both texts go into one arg call, which replaces the two markers in a single pass. With
    // chained calls, a key that itself contained "%2" would be filled in by the second one.
    return error(QStringLiteral(u"The value of \u201C%1\u201D is not %2.").arg(key, expected));
}

Error notFinite(const QString& key)
{
    return error(QStringLiteral(u"The number \u201C%1\u201D is not finite and cannot be written.").arg(key));
}

// JSON has no number for NaN or an infinity, so the writers that hold doubles call this before
// they build their object. One bad value is enough to refuse the whole group, and the error then
// names the group, not the member.
bool finite(std::initializer_list<double> values)
{
    for (double v : values) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

// Converters from one present, non-null JSON value.
std::expected<bool, Error> asBool(const QJsonValue& v, const QString& key)
{
    // The test asks whether a value came back, not whether it is true: a JSON false still passes
    // and is returned as false.
    if (const auto b = Json::toBool(v))
        return *b;
    return std::unexpected(wrongType(key, QStringLiteral("true or false")));
}

std::expected<QString, Error> asString(const QJsonValue& v, const QString& key)
{
    if (const auto s = Json::toString(v))
        return *s;
    return std::unexpected(wrongType(key, QStringLiteral("a text")));
}

std::expected<double, Error> asDouble(const QJsonValue& v, const QString& key)
{
    if (const auto d = Json::toDouble(v))
        return *d;
    return std::unexpected(wrongType(key, QStringLiteral("a number")));
}

std::expected<std::int64_t, Error> asInt64(const QJsonValue& v, const QString& key)
{
    if (const auto i = Json::toInt64(v))
        return *i;
    return std::unexpected(wrongType(key, QStringLiteral("a whole number within 64 bits")));
}

std::expected<QUuid, Error> asUuid(const QJsonValue& v, const QString& key)
{
    if (const auto id = Json::toUuid(v))
        return *id;
    return std::unexpected(wrongType(key, QStringLiteral("an identifier")));
}

// Reads an enum case from its raw text. There are two ways to fail, with different messages: the
// value is not a text at all, or it is a text that no case of E matches. An unknown case is
// refused, not replaced by a default, even where the key itself is optional.
template <typename E>
std::expected<E, Error> asCase(const QJsonValue& v, const QString& key)
{
    const auto text = Json::toString(v);
    if (!text)
        return std::unexpected(wrongType(key, QStringLiteral("a text")));
    if (const auto e = fromRawValue<E>(*text))
        return *e;
    // The text comes from the file and may hold a percent marker, so it is filled in together with
    // the key in one pass.
    return std::unexpected(error(QStringLiteral(u"\u201C%1\u201D is not a known value of \u201C%2\u201D.")
                                     .arg(*text, key)));
}

// Reads the keys of one object in turn and keeps the first failure; later
// reads do nothing once one failed.
class Reader {
public:
    // Keeps a reference, not a copy, so the object must outlive the reader. The parsers below
    // satisfy this by holding the parsed object in a local that is declared first.
    explicit Reader(const QJsonObject& object) : m_object(object) {}

    // A key that may be missing (or null): `out` keeps its default then.
    template <typename T, typename F>
    void optional(const char* key, T& out, F convert)
    {
        if (m_error)
            return;
        // A key that is absent gives an undefined value, which is distinct from a null that was
        // written out. Both are treated as "not given".
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return;
        // A key that is present has to convert. A wrong type is a failure here too, and does not
        // fall back to the default.
        assign(key, v, out, convert);
    }

    // A key that must be present and not null.
    template <typename T, typename F>
    void required(const char* key, T& out, F convert)
    {
        if (m_error)
            return;
        const QJsonValue v = m_object.value(QLatin1String(key));
        // Null counts as missing here as well, so a null "id" reports a missing key and not a
        // wrong type.
        if (v.isUndefined() || v.isNull()) {
            m_error = missing(QLatin1String(key));
            return;
        }
        assign(key, v, out, convert);
    }

    // Empty as long as every read so far succeeded. Check it after the last read and before using
    // the values: after a failure, the earlier outputs are already filled while the later ones
    // still hold their defaults.
    const std::optional<Error>& failure() const { return m_error; }

private:
    // Shared last step of both reads. The output is written only when the conversion succeeds, so
    // a refused value leaves it as it was.
    template <typename T, typename F>
    void assign(const char* key, const QJsonValue& v, T& out, F convert)
    {
        auto result = convert(v, QLatin1String(key));
        if (!result)
            m_error = result.error();
        else
            out = std::move(*result);
    }

    const QJsonObject& m_object;
    // Set at most once, because both reads return early when it holds an error. The message the
    // user gets is therefore about the first bad key in reading order, not in file order.
    std::optional<Error> m_error;
};

// The second argument only names the value in the error text. It is the key the caller expects the
// object under, or "template" for the outermost one.
std::expected<QJsonObject, Error> asObject(const QJsonValue& v, const QString& what)
{
    if (!v.isObject())
        return std::unexpected(wrongType(what, QStringLiteral("an object")));
    return v.toObject();
}

// Converter wrappers for the reader.
const auto boolValue = [](const QJsonValue& v, const QString& k) { return asBool(v, k); };
const auto stringValue = [](const QJsonValue& v, const QString& k) { return asString(v, k); };
const auto doubleValue = [](const QJsonValue& v, const QString& k) { return asDouble(v, k); };
const auto intValue = [](const QJsonValue& v, const QString& k) { return asInt64(v, k); };
const auto uuidValue = [](const QJsonValue& v, const QString& k) { return asUuid(v, k); };
template <typename E>
const auto caseValue = [](const QJsonValue& v, const QString& k) { return asCase<E>(v, k); };
// Wraps the text so that a key that is present gives a filled optional, even for an empty text. A
// missing or null key does not reach this converter, and the member then stays as it was.
const auto optionalString = [](const QJsonValue& v, const QString& k) -> std::expected<std::optional<QString>, Error> {
    auto s = asString(v, k);
    if (!s)
        return std::unexpected(s.error());
    return std::optional<QString>(*s);
};
// The converters for nested objects ignore the key, because the parser they call names its own
// keys. A size without a width therefore reports "width" as missing, not "size".
const auto sizeValue = [](const QJsonValue& v, const QString&) { return sizeFromJson(v); };
const auto colorValue = [](const QJsonValue& v, const QString&) { return colorFromJson(v); };
const auto optionalColor = [](const QJsonValue& v,
                              const QString&) -> std::expected<std::optional<LabelColor>, Error> {
    auto c = colorFromJson(v);
    if (!c)
        return std::unexpected(c.error());
    return std::optional<LabelColor>(*c);
};
const auto sourceValue = [](const QJsonValue& v, const QString&) { return sourceFromJson(v); };
const auto serialValue = [](const QJsonValue& v, const QString&) { return serialFromJson(v); };
const auto printValue = [](const QJsonValue& v, const QString&) { return printFromJson(v); };

} // namespace

// --- Colour ---------------------------------------------------------------

std::expected<QJsonObject, Error> toJson(const LabelColor& color)
{
    if (!finite({color.red, color.green, color.blue}))
        return std::unexpected(notFinite(QStringLiteral("color")));
    return QJsonObject{{QStringLiteral("red"), color.red},
                       {QStringLiteral("green"), color.green},
                       {QStringLiteral("blue"), color.blue}};
}

// All three channels are required once a colour is given; there is no partial colour that falls
// back to a default channel.
std::expected<LabelColor, Error> colorFromJson(const QJsonValue& value)
{
    const auto object = asObject(value, QStringLiteral("color"));
    if (!object)
        return std::unexpected(object.error());
    // Read into locals first, so that a colour is built only after all three channels have
    // converted.
    double r = 0, g = 0, b = 0;
    Reader reader(*object);
    reader.required("red", r, doubleValue);
    reader.required("green", g, doubleValue);
    reader.required("blue", b, doubleValue);
    if (reader.failure())
        return std::unexpected(*reader.failure());
    // Taken as they are; anything converting channels to integers clamps.
    return LabelColor::unclamped(r, g, b);
}

// --- Size -----------------------------------------------------------------

std::expected<QJsonObject, Error> toJson(const LabelSize& size)
{
    if (!finite({size.width, size.height}))
        return std::unexpected(notFinite(QStringLiteral("size")));
    return QJsonObject{{QStringLiteral("width"), size.width},
                       {QStringLiteral("height"), size.height},
                       {QStringLiteral("unit"), rawValue(size.unit)}};
}

std::expected<LabelSize, Error> sizeFromJson(const QJsonValue& value)
{
    const auto object = asObject(value, QStringLiteral("size"));
    if (!object)
        return std::unexpected(object.error());
    LabelSize size;
    Reader reader(*object);
    reader.required("width", size.width, doubleValue);
    reader.required("height", size.height, doubleValue);
    reader.required("unit", size.unit, caseValue<LengthUnit>);
    if (reader.failure())
        return std::unexpected(*reader.failure());
    return size;
}

// --- Source ---------------------------------------------------------------

QJsonObject toJson(const FieldSource& source)
{
    // A source is written as an object with one key, the case name, whose value is an object with
    // that case's data. Typed gives {"typed":{}}, and a column with the header Price gives
    // {"column":{"_0":"Price"}}.
    switch (source.which()) {
    case FieldSource::Case::typed:
        return QJsonObject{{QStringLiteral("typed"), QJsonObject()}};
    case FieldSource::Case::column:
        return QJsonObject{
            {QStringLiteral("column"), QJsonObject{{QStringLiteral("_0"), source.column().value_or(QString())}}}};
    case FieldSource::Case::serial:
        return QJsonObject{{QStringLiteral("serial"), QJsonObject()}};
    }
    // Reached only for a value outside the three cases. The empty object has no case key, so
    // sourceFromJson would refuse it.
    return {};
}

std::expected<FieldSource, Error> sourceFromJson(const QJsonValue& value)
{
    const auto object = asObject(value, QStringLiteral("source"));
    if (!object)
        return std::unexpected(object.error());
    QString found;
    int count = 0;
    // Counts how many of the three case names are present; other keys are ignored. Both {} with a
    // count of 0 and {"typed":{},"serial":{}} with a count of 2 are refused below. With a count of
    // exactly 1, the loop has left that one name in the variable.
    for (const char* key : {"typed", "column", "serial"}) {
        if (object->contains(QLatin1String(key))) {
            found = QLatin1String(key);
            ++count;
        }
    }
    if (count != 1)
        return std::unexpected(error(QStringLiteral("Invalid number of keys found, expected one.")));
    // The case's value must be an object even for the two cases that carry no data, so
    // {"typed":null} fails although the key is there.
    const auto inner = asObject(object->value(found), found);
    if (!inner)
        return std::unexpected(inner.error());
    if (found == QLatin1String("typed"))
        return FieldSource::typed();
    if (found == QLatin1String("serial"))
        return FieldSource::serial();
    // Only the column case is left at this point, and it needs its header. An empty header text is
    // accepted; a missing or null one is not.
    QString header;
    Reader reader(*inner);
    reader.required("_0", header, stringValue);
    if (reader.failure())
        return std::unexpected(*reader.failure());
    return FieldSource::column(header);
}

// --- Serial and print settings ----------------------------------------------

QJsonObject toJson(const SerialSettings& serial)
{
    // No doubles are involved, so this writer cannot fail and returns a plain object. The casts
    // select the 64-bit integer constructor of QJsonValue: on platforms where std::int64_t is a
    // different type from qint64, passing it directly would be ambiguous.
    return QJsonObject{{QStringLiteral("start"), qint64(serial.start)},
                       {QStringLiteral("step"), qint64(serial.step)},
                       {QStringLiteral("digits"), qint64(serial.digits)},
                       {QStringLiteral("perCopy"), serial.perCopy}};
}

// The whole object may be absent from a template, but once it is there all four keys are required.
// A file cannot override just the step and inherit the rest.
std::expected<SerialSettings, Error> serialFromJson(const QJsonValue& value)
{
    const auto object = asObject(value, QStringLiteral("serial"));
    if (!object)
        return std::unexpected(object.error());
    SerialSettings serial;
    Reader reader(*object);
    reader.required("start", serial.start, intValue);
    reader.required("step", serial.step, intValue);
    reader.required("digits", serial.digits, intValue);
    reader.required("perCopy", serial.perCopy, boolValue);
    if (reader.failure())
        return std::unexpected(*reader.failure());
    return serial;
}

std::expected<QJsonObject, Error> toJson(const PrintSettings& print)
{
    // Only the two offsets are doubles; the other members are a boolean and an integer, which need
    // no check.
    if (!finite({print.offsetX, print.offsetY}))
        return std::unexpected(notFinite(QStringLiteral("print")));
    return QJsonObject{{QStringLiteral("rotate"), print.rotate},
                       {QStringLiteral("offsetX"), print.offsetX},
                       {QStringLiteral("offsetY"), print.offsetY},
                       {QStringLiteral("dpi"), qint64(print.dpi)}};
}

std::expected<PrintSettings, Error> printFromJson(const QJsonValue& value)
{
    const auto object = asObject(value, QStringLiteral("print"));
    if (!object)
        return std::unexpected(object.error());
    PrintSettings print;
    Reader reader(*object);
    reader.required("rotate", print.rotate, boolValue);
    reader.required("offsetX", print.offsetX, doubleValue);
    reader.required("offsetY", print.offsetY, doubleValue);
    reader.required("dpi", print.dpi, intValue);
    if (reader.failure())
        return std::unexpected(*reader.failure());
    return print;
}

// --- Line -----------------------------------------------------------------

std::expected<QJsonObject, Error> toJson(const LabelField& f)
{
    // Checked before anything is built. The error names the list key "fields", so it does not tell
    // which line or which of the two numbers was at fault.
    if (!finite({f.share, f.maxSize}))
        return std::unexpected(notFinite(QStringLiteral("fields")));
    const auto color = toJson(f.color);
    if (!color)
        return std::unexpected(color.error());
    // All of a line's settings are written whatever its kind is, so a text line also carries its
    // symbology and price style, and these survive a save and reload. The order of the inserts
    // does not reach the output, because QJsonObject keeps its keys sorted; keyOrder supplies the
    // order for the plain form.
    QJsonObject o;
    o.insert(QStringLiteral("id"), Json::uuidText(f.id));
    o.insert(QStringLiteral("name"), f.name);
    o.insert(QStringLiteral("kind"), rawValue(f.kind));
    o.insert(QStringLiteral("source"), toJson(f.source));
    o.insert(QStringLiteral("text"), f.text);
    o.insert(QStringLiteral("prefix"), f.prefix);
    o.insert(QStringLiteral("share"), f.share);
    o.insert(QStringLiteral("sameRow"), f.sameRow);
    o.insert(QStringLiteral("alignment"), rawValue(f.alignment));
    o.insert(QStringLiteral("weight"), rawValue(f.weight));
    o.insert(QStringLiteral("maxLines"), qint64(f.maxLines));
    o.insert(QStringLiteral("maxSize"), f.maxSize);
    o.insert(QStringLiteral("maxCharacters"), qint64(f.maxCharacters));
    o.insert(QStringLiteral("symbology"), rawValue(f.symbology));
    o.insert(QStringLiteral("showsText"), f.showsText);
    o.insert(QStringLiteral("addsCheckDigit"), f.addsCheckDigit);
    o.insert(QStringLiteral("currency"), f.currency);
    o.insert(QStringLiteral("priceStyle"), rawValue(f.priceStyle));
    o.insert(QStringLiteral("priceNotation"), rawValue(f.priceNotation));
    o.insert(QStringLiteral("dateStyle"), rawValue(f.dateStyle));
    o.insert(QStringLiteral("dayOffset"), qint64(f.dayOffset));
    o.insert(QStringLiteral("code39Check"), f.code39Check);
    o.insert(QStringLiteral("bearerBars"), f.bearerBars);
    o.insert(QStringLiteral("imageFile"), f.imageFile);
    o.insert(QStringLiteral("imageStyle"), rawValue(f.imageStyle));
    o.insert(QStringLiteral("color"), *color);
    // No fill means no key, not a null. Reading would treat both alike.
    if (f.fill) {
        const auto fill = toJson(*f.fill);
        if (!fill)
            return std::unexpected(fill.error());
        o.insert(QStringLiteral("fill"), *fill);
    }
    // This flag and the next one are written only when set. When the key is absent, fieldFromJson
    // leaves the member at its initial value, so that value has to keep meaning "off" for a save
    // and reload to agree.
    if (f.stacked)
        o.insert(QStringLiteral("stacked"), true);
    if (f.dayColors)
        o.insert(QStringLiteral("dayColors"), true);
    return o;
}

std::expected<LabelField, Error> fieldFromJson(const QJsonValue& value)
{
    const auto object = asObject(value, QStringLiteral("fields"));
    if (!object)
        return std::unexpected(object.error());
    // The defaults of a new line are the fallback for each optional key. Changing a default in
    // LabelField therefore also changes how existing files that lack the key are read.
    LabelField f;
    Reader r(*object);
    // Only the identifier, the name and the kind are required. A line with just these three is
    // valid and takes everything else from the defaults.
    r.required("id", f.id, uuidValue);
    r.required("name", f.name, stringValue);
    r.required("kind", f.kind, caseValue<FieldKind>);
    r.optional("source", f.source, sourceValue);
    r.optional("text", f.text, stringValue);
    r.optional("prefix", f.prefix, stringValue);
    r.optional("share", f.share, doubleValue);
    r.optional("sameRow", f.sameRow, boolValue);
    r.optional("alignment", f.alignment, caseValue<TextAlignment>);
    r.optional("weight", f.weight, caseValue<FontWeight>);
    r.optional("maxLines", f.maxLines, intValue);
    r.optional("maxSize", f.maxSize, doubleValue);
    r.optional("maxCharacters", f.maxCharacters, intValue);
    r.optional("symbology", f.symbology, caseValue<Symbology>);
    r.optional("showsText", f.showsText, boolValue);
    r.optional("addsCheckDigit", f.addsCheckDigit, boolValue);
    r.optional("currency", f.currency, stringValue);
    r.optional("priceStyle", f.priceStyle, caseValue<PriceStyle>);
    r.optional("priceNotation", f.priceNotation, caseValue<PriceNotation>);
    r.optional("dateStyle", f.dateStyle, caseValue<DateStyle>);
    r.optional("dayOffset", f.dayOffset, intValue);
    r.optional("code39Check", f.code39Check, boolValue);
    r.optional("bearerBars", f.bearerBars, boolValue);
    r.optional("imageFile", f.imageFile, stringValue);
    r.optional("imageStyle", f.imageStyle, caseValue<ImageStyle>);
    r.optional("color", f.color, colorValue);
    r.optional("fill", f.fill, optionalColor);
    r.optional("stacked", f.stacked, boolValue);
    r.optional("dayColors", f.dayColors, boolValue);
    if (r.failure())
        return std::unexpected(*r.failure());
    return f;
}

// --- Template -------------------------------------------------------------

std::expected<QJsonObject, Error> toJson(const LabelTemplate& t)
{
    if (!finite({t.margin}))
        return std::unexpected(notFinite(QStringLiteral("margin")));
    const auto size = toJson(t.size);
    if (!size)
        return std::unexpected(size.error());
    // Keeps the lines in list order. The first line that cannot be written ends the whole
    // conversion, so no template is written with a line left out.
    QJsonArray fields;
    for (const LabelField& field : t.fields) {
        const auto line = toJson(field);
        if (!line)
            return std::unexpected(line.error());
        fields.append(*line);
    }
    const auto print = toJson(t.print);
    if (!print)
        return std::unexpected(print.error());

    QJsonObject o;
    o.insert(QStringLiteral("id"), Json::uuidText(t.id));
    o.insert(QStringLiteral("name"), t.name);
    o.insert(QStringLiteral("kind"), rawValue(t.kind));
    o.insert(QStringLiteral("size"), *size);
    o.insert(QStringLiteral("margin"), t.margin);
    o.insert(QStringLiteral("fields"), fields);
    o.insert(QStringLiteral("serial"), toJson(t.serial));
    o.insert(QStringLiteral("print"), *print);
    // Both keys are written. On reading, "border" decides and "frame" is used only in its absence,
    // so the exact border survives a save and reload.
    o.insert(QStringLiteral("frame"), t.frame());
    o.insert(QStringLiteral("border"), rawValue(t.border));
    if (t.sheet)
        o.insert(QStringLiteral("sheet"), *t.sheet);
    // White is written as no key at all. fromJson then keeps the background of a new
    // LabelTemplate, so that initial value and this comparison have to be changed together. The
    // same goes for black and the border colour below.
    if (t.background != LabelColor::white) {
        const auto background = toJson(t.background);
        if (!background)
            return std::unexpected(background.error());
        o.insert(QStringLiteral("background"), *background);
    }
    if (t.borderColor != LabelColor::black) {
        const auto borderColor = toJson(t.borderColor);
        if (!borderColor)
            return std::unexpected(borderColor.error());
        o.insert(QStringLiteral("borderColor"), *borderColor);
    }
    return o;
}

std::expected<LabelTemplate, Error> fromJson(const QJsonValue& value)
{
    const auto object = asObject(value, QStringLiteral("template"));
    if (!object)
        return std::unexpected(object.error());
    LabelTemplate t;
    Reader r(*object);
    r.required("id", t.id, uuidValue);
    r.required("name", t.name, stringValue);
    r.optional("kind", t.kind, caseValue<LabelKind>);
    r.required("size", t.size, sizeValue);
    r.optional("margin", t.margin, doubleValue);
    // A missing list keeps the default lines, while an empty one replaces them with none. The
    // lines are collected in a local list first, so one bad line fails the read without leaving
    // half a list in the template.
    r.optional("fields", t.fields, [](const QJsonValue& v, const QString& key) -> std::expected<QList<LabelField>, Error> {
        if (!v.isArray())
            return std::unexpected(wrongType(key, QStringLiteral("a list")));
        QList<LabelField> lines;
        const QJsonArray array = v.toArray();
        lines.reserve(array.size());
        for (const QJsonValue& item : array) {
            auto line = fieldFromJson(item);
            if (!line)
                return std::unexpected(line.error());
            lines.append(std::move(*line));
        }
        return lines;
    });
    r.optional("serial", t.serial, serialValue);
    r.optional("print", t.print, printValue);
    // "frame" stands in for a missing "border"; it must still be a boolean.
    std::optional<bool> frame;
    r.optional("frame", frame, [](const QJsonValue& v, const QString& key) -> std::expected<std::optional<bool>, Error> {
        auto b = asBool(v, key);
        if (!b)
            return std::unexpected(b.error());
        return std::optional<bool>(*b);
    });
    // An optional, so that a missing border can be told apart from a border that is given as none.
    // Without that difference, "frame" could override an explicit choice.
    std::optional<LabelBorder> border;
    r.optional("border", border,
               [](const QJsonValue& v, const QString& key) -> std::expected<std::optional<LabelBorder>, Error> {
                   auto b = asCase<LabelBorder>(v, key);
                   if (!b)
                       return std::unexpected(b.error());
                   return std::optional<LabelBorder>(*b);
               });
    r.optional("sheet", t.sheet, optionalString);
    r.optional("background", t.background, colorValue);
    r.optional("borderColor", t.borderColor, colorValue);
    if (r.failure())
        return std::unexpected(*r.failure());
    // A given border wins outright: with "border" set to none and "frame" true, the result is
    // none. Without a border, "frame" true gives thin, and false or missing gives none.
    t.border = border ? *border : (frame.value_or(false) ? LabelBorder::thin : LabelBorder::none);
    return t;
}

// One flat list serves objects at every depth, so a key that occurs in several of them, such as
// "id" or "name", has a single place. What counts is the relative order of keys that appear
// together in one object. The list is built on the first call and shared afterwards, so the
// returned reference stays valid.
const QStringList& keyOrder()
{
    static const QStringList order = {
        // template
        "id", "name", "kind", "size", "margin", "fields", "serial", "print", "frame", "border", "sheet", "background",
        "borderColor",
        // line (after "id", "name", "kind")
        "source", "text", "prefix", "share", "sameRow", "alignment", "weight", "maxLines", "maxSize", "maxCharacters",
        "symbology", "showsText", "addsCheckDigit", "currency", "priceStyle", "priceNotation", "dateStyle",
        "dayOffset", "code39Check", "bearerBars", "imageFile", "imageStyle", "color", "fill", "stacked", "dayColors",
        // size, colour, serial numbers, print settings
        "width", "height", "unit", "red", "green", "blue", "start", "step", "digits", "perCopy", "rotate", "offsetX",
        "offsetY", "dpi"};
    return order;
}

std::expected<QByteArray, Error> encode(const LabelTemplate& tmpl, bool indented)
{
    // The tree is completed before any text is produced, so a template with a number that cannot
    // be written yields an error and no partial output.
    const auto object = toJson(tmpl);
    if (!object)
        return std::unexpected(object.error());
    // The template folder's files are indented with sorted keys; the plain
    // form keeps the keys in the order of their tables.
    const auto bytes = indented ? Json::write(*object, true) : Json::writeOrdered(*object, keyOrder());
    if (!bytes)
        return std::unexpected(error(QStringLiteral("The template could not be written.")));
    return *bytes;
}

// Fails in two separate stages. Bytes that do not parse get one general message, while a document
// that parses but does not fit keeps the more exact error from fromJson, which names the key.
std::expected<LabelTemplate, Error> decode(const QByteArray& data)
{
    const auto value = Json::parse(data);
    if (!value)
        return std::unexpected(error(QStringLiteral("The file is not a JSON document.")));
    return fromJson(*value);
}

} // namespace VodudAde::TemplateJson
