#pragma once
// Strict readers and careful writers for stored JSON.
//
// Stored documents are lenient about missing keys and strict about present
// ones: a present key of the wrong type fails the whole document. The
// readers here return std::nullopt for "wrong type" and leave the decision
// about missing keys to the caller (use `has`).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <cstdint>
#include <optional>

namespace VodudAde::Json {

// A whole number within the signed 64-bit range (1.0 yes, 1.5 no, 1e300 no).
std::optional<std::int64_t> toInt64(const QJsonValue& value);
// As toInt64, and within [INT32_MIN, INT32_MAX].
std::optional<int> toInt(const QJsonValue& value);
// A finite number.
std::optional<double> toDouble(const QJsonValue& value);
std::optional<bool> toBool(const QJsonValue& value);
std::optional<QString> toString(const QJsonValue& value);
// Canonical UUID text, read strictly (no braces, any case).
std::optional<QUuid> toUuid(const QJsonValue& value);

// Upper-case canonical text of a UUID, as stored.
QString uuidText(const QUuid& id);
// Reads canonical UUID text strictly: 36 characters, hyphens in place.
std::optional<QUuid> parseUuid(const QString& text);

// True when every number inside the value is finite. Qt would silently
// write NaN and infinity as null; writers check first.
bool allFinite(const QJsonValue& value);

// Serialises with sorted keys (Qt's objects are always sorted) either
// indented (documents the user owns) or compact. Fails on non-finite numbers.
std::optional<QByteArray> write(const QJsonValue& value, bool indented);
// As write, for a store whose reader takes at most `maxBytes`: a document
// the user owns is indented while that form fits, and compact past it (its
// reader takes either), so growing past the limit only by indentation never
// makes a file its reader refuses. What is still too large is the writer's
// to refuse.
std::optional<QByteArray> write(const QJsonValue& value, bool indented, qint64 maxBytes);

// Compact, as write does, but each object's keys in the order of
// `keyOrder` (keys it does not list follow, sorted): for documents whose
// form lists its keys in a set order. Fails on non-finite numbers.
std::optional<QByteArray> writeOrdered(const QJsonValue& value, const QStringList& keyOrder);

// Parses a document whose top level is an object or an array.
std::optional<QJsonValue> parse(const QByteArray& data);

} // namespace VodudAde::Json
