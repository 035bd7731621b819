#pragma once
// The JSON form of a label design and of its parts.
//
// Reading is lenient about missing keys (each falls back to the field's
// default) and about unknown keys, and strict about present ones: a value of
// the wrong JSON type, an unknown enumeration text, a bad UUID or an integer
// with a fraction or beyond 64 bits fails the whole document. Writing leaves
// out only keys whose value equals the reader's fallback, and fails on a
// number that is not finite.
#include "Model/FieldSource.h"
#include "Model/LabelColor.h"
#include "Model/LabelField.h"
#include "Model/LabelSize.h"
#include "Model/LabelTemplate.h"
#include "Model/PrintSettings.h"
#include "Model/SerialSettings.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <expected>

namespace VodudAde::TemplateJson {

struct Error {
    QString message;
};

// The order a plain writer emits keys in: the template's, then a line's,
// then the nested objects' (sizes, colours, serial numbers, print
// settings). No key stands in two of these with another order.
const QStringList& keyOrder();

// Whole documents. `indented` is for files the user owns (the template folder).
std::expected<QByteArray, Error> encode(const LabelTemplate& tmpl, bool indented = false);
std::expected<LabelTemplate, Error> decode(const QByteArray& data);

// Objects, for embedding in other documents. toJson fails when a number is
// not finite (NaN, infinity), which JSON cannot carry.
std::expected<QJsonObject, Error> toJson(const LabelTemplate& tmpl);
std::expected<LabelTemplate, Error> fromJson(const QJsonValue& value);

std::expected<QJsonObject, Error> toJson(const LabelField& field);
std::expected<LabelField, Error> fieldFromJson(const QJsonValue& value);

QJsonObject toJson(const FieldSource& source);
std::expected<FieldSource, Error> sourceFromJson(const QJsonValue& value);

QJsonObject toJson(const SerialSettings& serial);
std::expected<SerialSettings, Error> serialFromJson(const QJsonValue& value);

std::expected<QJsonObject, Error> toJson(const PrintSettings& print);
std::expected<PrintSettings, Error> printFromJson(const QJsonValue& value);

std::expected<QJsonObject, Error> toJson(const LabelSize& size);
std::expected<LabelSize, Error> sizeFromJson(const QJsonValue& value);

// Channels are written and read as they are (no clamping).
std::expected<QJsonObject, Error> toJson(const LabelColor& color);
std::expected<LabelColor, Error> colorFromJson(const QJsonValue& value);

} // namespace VodudAde::TemplateJson
