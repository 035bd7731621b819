#pragma once
// A small, strict, event-based XML reader for the parts of a workbook.
//
// It reports element starts with their qualified names and attributes,
// and element ends with the text collected since the previous start or end
// (character data and CDATA, references resolved, line ends normalised).
// It knows no document type declarations (a document with one is refused),
// so no entity other than the five predefined ones and character references
// exists and nothing is ever loaded. Malformed input stops it with a
// description. Element and attribute names are handed on as written; no
// namespace processing takes place.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <expected>
#include <functional>
#include <limits>
#include <optional>

namespace VodudAde::Xml {

struct Attribute {
    QByteArrayView name; // qualified name as written, e.g. r:id
    QByteArrayView raw;  // the value as written between its quotes, checked
};

class Attributes {
public:
    // The value of the attribute with this qualified name, references
    // resolved and white space normalised, or none when it is absent.
    std::optional<QString> value(QByteArrayView name) const;
    // The value as written, when it holds no reference (the common case);
    // callers that only compare or parse digits can use it without decoding.
    std::optional<QByteArrayView> plain(QByteArrayView name) const;
    const QList<Attribute>& all() const { return list; }
    // Decodes a value as written.
    static QString decode(QByteArrayView raw);

    QList<Attribute> list;
};

using StartHandler = std::function<void(QByteArrayView name, const Attributes& attributes)>;
// The text is UTF-8, references resolved; it is valid during the call only.
using EndHandler = std::function<void(QByteArrayView name, QByteArrayView text)>;

// Reads the document (UTF-8, or UTF-16 with a byte-order mark, or another
// encoding named in its declaration that Qt can decode). On malformed input
// returns a description of the fault. An element's text keeps at most
// `textLimit` bytes, cut before a whole character; the rest is still checked
// but costs nothing.
std::expected<void, QString> scan(const QByteArray& data, const StartHandler& onStart, const EndHandler& onEnd,
                                  qsizetype textLimit = std::numeric_limits<qsizetype>::max());

// The part of a qualified name after its first colon.
QByteArrayView localName(QByteArrayView qualified);

} // namespace VodudAde::Xml
