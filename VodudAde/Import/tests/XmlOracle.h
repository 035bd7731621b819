#pragma once
// Compares the workbook XML reader with QXmlStreamReader: every document
// that QXmlStreamReader accepts (without a document type declaration) must
// be accepted with the same events.
#include "Import/Utf8.h"
#include "Import/XmlScanner.h"

#include <QStringList>
#include <QXmlStreamReader>
#include <optional>

namespace VodudAde::Testing {

// Events as text lines: "<name a=v ...", ">name|text".
// Only documents in valid UTF-8 are compared: QXmlStreamReader overlooks
// some broken bytes (such as a sequence cut off at the end), which the
// workbook reader refuses.
inline std::optional<QStringList> qtEvents(const QByteArray& data, bool utf8Only = true)
{
    if (utf8Only && Utf8::toString(data).toUtf8() != data)
        return std::nullopt;
    QXmlStreamReader xml(data);
    xml.setNamespaceProcessing(false);
    QStringList events;
    QString text;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            text.clear();
            QString line = QStringLiteral("<") + xml.qualifiedName().toString();
            for (const QXmlStreamAttribute& a : xml.attributes())
                line += u' ' + a.qualifiedName().toString() + u'=' + a.value().toString();
            events.append(line);
            break;
        }
        case QXmlStreamReader::EndElement:
            events.append(QStringLiteral(">") + xml.qualifiedName().toString() + u'|' + text);
            text.clear();
            break;
        case QXmlStreamReader::Characters:
            text.append(xml.text());
            break;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return std::nullopt;
        default:
            break;
        }
    }
    if (xml.hasError())
        return std::nullopt;
    return events;
}

inline std::optional<QStringList> scannerEvents(const QByteArray& data, QString* error = nullptr)
{
    QStringList events;
    const auto result = Xml::scan(
        data,
        [&](QByteArrayView name, const Xml::Attributes& attributes) {
            QString line = QStringLiteral("<") + Utf8::toString(name);
            for (const Xml::Attribute& a : attributes.all())
                line += u' ' + Utf8::toString(a.name) + u'=' + Xml::Attributes::decode(a.raw);
            events.append(line);
        },
        [&](QByteArrayView name, QByteArrayView text) {
            events.append(QStringLiteral(">") + Utf8::toString(name) + u'|' + Utf8::toString(text));
        });
    if (!result) {
        if (error)
            *error = result.error();
        return std::nullopt;
    }
    return events;
}

} // namespace VodudAde::Testing
