/*
 * Turns Qt's loosely typed JSON values into exact C++ ones and turns values back into bytes. The
 * scalar readers check a value's JSON type before converting it, because Qt's own conversions
 * answer a mismatch with a default such as 0 or an empty text, which would pass for stored data.
 * On the way out, both writers walk the whole tree for non-finite numbers first and return nothing
 * if one is found, so no partial output reaches a caller. The functions keep no state between
 * calls.
 */
#include "Core/Json.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace VodudAde::Json {

std::optional<std::int64_t> toInt64(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // Qt keeps integers that fit in 64 bits exactly; look at the variant first.
    const QVariant v = value.toVariant();
    // Returning here avoids a trip through double, which is exact only up to 2^53:
    // 9007199254740993 would come back as 9007199254740992.
    if (v.typeId() == QMetaType::LongLong)
        return v.toLongLong();
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d)
        return std::nullopt;
    // 2^63 is exactly representable; anything at or beyond it is out of range.
    if (d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return std::nullopt;
    // The checks above must come first, since casting a double outside the target's range is
    // undefined. −2^63 itself is let through because it is a valid int64.
    return static_cast<std::int64_t>(d);
}

std::optional<int> toInt(const QJsonValue& value)
{
    const auto v = toInt64(value);
    // Compared while still 64 bits wide, so 2147483648 is refused instead of wrapping to a
    // negative int.
    if (!v || *v < INT32_MIN || *v > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(*v);
}

std::optional<double> toDouble(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d))
        return std::nullopt;
    return d;
}

std::optional<bool> toBool(const QJsonValue& value)
{
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<QString> toString(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<QUuid> parseUuid(const QString& text)
{
    if (text.size() != 36)
        return std::nullopt;
    // The form is checked by hand because QUuid::fromString also takes other spellings, such as
    // text in braces.
    for (int i = 0; i < 36; ++i) {
        const QChar c = text[i];
        const bool hyphenPlace = (i == 8 || i == 13 || i == 18 || i == 23);
        if (hyphenPlace) {
            if (c != u'-')
                return std::nullopt;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return std::nullopt;
        }
    }
    const QUuid id = QUuid::fromString(text);
    // fromString reports failure with a null id, which is also the correct reading of the all-zero
    // text; only comparing the text tells the two apart.
    if (id.isNull() && text != QStringLiteral("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

std::optional<QUuid> toUuid(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return parseUuid(value.toString());
}

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Recurses through arrays and objects and stops at the first bad number. Empty containers and
// values that aren't numbers pass.
bool allFinite(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return std::isfinite(value.toDouble());
    case QJsonValue::Array:
        for (const auto& item : value.toArray())
            if (!allFinite(item))
                return false;
        return true;
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (!allFinite(it.value()))
                return false;
        return true;
    }
    default:
        return true;
    }
}

std::optional<QByteArray> write(const QJsonValue& value, bool indented)
{
    if (!allFinite(value))
        return std::nullopt;
    const auto format = indented ? QJsonDocument::Indented : QJsonDocument::Compact;
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(format);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(format);
    return std::nullopt;
}

std::optional<QByteArray> write(const QJsonValue& value, bool indented, qint64 maxBytes)
{
    auto bytes = write(value, indented);
    // A document of exactly `maxBytes` stays indented. When the first write failed, `bytes` is
    // empty and no second attempt is made.
    if (bytes && indented && bytes->size() > maxBytes) {
        bytes.reset(); // the indented copy goes before the compact one is made
        bytes = write(value, false);
    }
    return bytes;
}

namespace {

// Appends `value` to `out`, applying the same ranks at every depth. It does not check for
// non-finite numbers; the caller must have done so.
void writeOrderedValue(const QJsonValue& value, const QHash<QString, qsizetype>& rank, QByteArray& out)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        QStringList keys = object.keys(); // sorted: unranked keys keep that order
        // An unlisted key gets rank.size(), placing it after the listed ones. With the order
        // "name", "id", the sorted keys id, kind, name rank 1, 2, 0 and come out as name, id,
        // kind.
        std::stable_sort(keys.begin(), keys.end(), [&](const QString& a, const QString& b) {
            return rank.value(a, rank.size()) < rank.value(b, rank.size());
        });
        out += '{';
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (i > 0)
                out += ',';
            // The key goes through the same function as a string value, which gives it its quotes
            // and escapes.
            writeOrderedValue(keys[i], rank, out);
            out += ':';
            writeOrderedValue(object.value(keys[i]), rank, out);
        }
        out += '}';
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        out += '[';
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                out += ',';
            writeOrderedValue(array[i], rank, out);
        }
        out += ']';
    } else {
        // Texts and numbers exactly as Qt writes them: inside a one-item list.
        const QByteArray item = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // Drops the list's brackets: `["a"]` is 5 bytes, and the 3 from offset 1 are `"a"`.
        out += QByteArrayView(item).sliced(1, item.size() - 2);
    }
}

} // namespace

std::optional<QByteArray> writeOrdered(const QJsonValue& value, const QStringList& keyOrder)
{
    if (!allFinite(value) || !(value.isObject() || value.isArray()))
        return std::nullopt;
    // Ranks are positions in `keyOrder`, which should name a key once: inserting a repeat replaces
    // its earlier rank.
    QHash<QString, qsizetype> rank;
    for (const QString& key : keyOrder)
        rank.insert(key, rank.size());
    QByteArray out;
    writeOrderedValue(value, rank, out);
    return out;
}

// Malformed or empty data and a bare top-level scalar all give nullopt, so a caller can't tell
// them apart.
std::optional<QJsonValue> parse(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (document.isObject())
        return QJsonValue(document.object());
    if (document.isArray())
        return QJsonValue(document.array());
    return std::nullopt;
}

} // namespace VodudAde::Json
