#include "Addresses/VCard.h"

#include "Core/Text.h"

#include <QStringDecoder>

namespace VodudAde::VCard {

namespace {

bool isEncodingName(QByteArrayView upper)
{
    return upper == "QUOTED-PRINTABLE" || upper == "BASE64" || upper == "B" || upper == "8BIT" || upper == "7BIT";
}

// The index of the first `mark` outside double quotes, or -1.
qsizetype indexOutsideQuotes(QByteArrayView bytes, char mark, qsizetype from = 0)
{
    bool quoted = false;
    for (qsizetype i = from; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '"')
            quoted = !quoted;
        else if (c == mark && !quoted)
            return i;
    }
    return -1;
}

QList<QByteArrayView> splitOutsideQuotes(QByteArrayView bytes, char mark)
{
    QList<QByteArrayView> parts;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = indexOutsideQuotes(bytes, mark, start);
        if (end < 0) {
            parts.append(bytes.sliced(start));
            return parts;
        }
        parts.append(bytes.sliced(start, end - start));
        start = end + 1;
    }
}

QString unquoted(QByteArrayView bytes)
{
    if (bytes.size() >= 2 && bytes.front() == '"' && bytes.back() == '"')
        bytes = bytes.sliced(1, bytes.size() - 2);
    return QString::fromUtf8(bytes);
}

// Text in the named character set; UTF-8 when none is named, and bytes
// that are not UTF-8 then read as Windows-1252 (older phones wrote that
// without saying so).
QString decodeText(QByteArrayView bytes, const QString& charset)
{
    const QString name = charset.toUpper();
    if (name == u"ISO-8859-1" || name == u"ISO8859-1" || name == u"LATIN1" || name == u"US-ASCII")
        return QString::fromLatin1(bytes);
    if (name == u"WINDOWS-1252" || name == u"CP1252")
        return Text::decodeWindows1252(bytes).value_or(QString::fromLatin1(bytes));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return Text::decodeWindows1252(bytes).value_or(QString::fromLatin1(bytes));
}

struct Parsed {
    Property property;
    bool valid = false;
};

Parsed parseLine(QByteArrayView line)
{
    Parsed parsed;
    const qsizetype colon = indexOutsideQuotes(line, ':');
    if (colon < 0)
        return parsed;
    const QList<QByteArrayView> tokens = splitOutsideQuotes(line.first(colon), ';');
    QByteArrayView head = tokens.first();
    Property& property = parsed.property;
    if (const qsizetype dot = head.indexOf('.'); dot >= 0) {
        property.group = QString::fromUtf8(head.first(dot));
        head = head.sliced(dot + 1);
    }
    property.name = QString::fromUtf8(head).trimmed().toUpper();
    if (property.name.isEmpty())
        return parsed;
    QString encoding;
    QString charset;
    for (qsizetype t = 1; t < tokens.size(); ++t) {
        const QByteArrayView token = tokens[t].trimmed();
        if (token.isEmpty())
            continue;
        const qsizetype equals = token.indexOf('=');
        if (equals < 0) {
            const QByteArray upper = token.toByteArray().toUpper();
            const QString key = isEncodingName(upper) ? QStringLiteral("ENCODING") : QStringLiteral("TYPE");
            property.parameters.append({key, QString::fromUtf8(token)});
            if (key == u"ENCODING")
                encoding = QString::fromLatin1(upper);
            continue;
        }
        const QString key = QString::fromUtf8(token.first(equals)).trimmed().toUpper();
        for (QByteArrayView value : splitOutsideQuotes(token.sliced(equals + 1), ',')) {
            const QString text = unquoted(value.trimmed());
            property.parameters.append({key, text});
            if (key == u"ENCODING")
                encoding = text.toUpper();
            else if (key == u"CHARSET")
                charset = text;
        }
    }
    const QByteArrayView raw = line.sliced(colon + 1);
    if (encoding == u"QUOTED-PRINTABLE")
        property.value = decodeText(decodeQuotedPrintable(raw), charset);
    else if (encoding == u"B" || encoding == u"BASE64")
        property.value = QString::fromLatin1(raw); // binary data stays as written
    else
        property.value = decodeText(raw, charset);
    parsed.valid = true;
    return parsed;
}

// Whether the logical line starting here carries a quoted-printable value,
// whose soft line breaks join the next line without folding.
bool isQuotedPrintable(QByteArrayView line)
{
    const qsizetype colon = indexOutsideQuotes(line, ':');
    const QByteArrayView head = colon < 0 ? line : line.first(colon);
    return head.size() >= 16 && head.toByteArray().toUpper().contains("QUOTED-PRINTABLE");
}

void split(const QString& value, QChar mark, bool lists, QList<QStringList>& out)
{
    // Pieces keep their escapes until the splitting is done.
    QString piece;
    QStringList component;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\\' && i + 1 < value.size()) {
            piece += c;
            piece += value[++i];
        } else if (c == mark) {
            component.append(unescape(piece));
            piece.clear();
            out.append(component);
            component.clear();
        } else if (lists && c == u',') {
            component.append(unescape(piece));
            piece.clear();
        } else {
            piece += c;
        }
    }
    component.append(unescape(piece));
    out.append(component);
}

} // namespace

QStringList Property::parameter(QStringView name) const
{
    QStringList values;
    for (const auto& [key, value] : parameters)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            values.append(value);
    return values;
}

bool Property::hasType(QStringView type) const
{
    for (const auto& [key, value] : parameters)
        if (key == u"TYPE" && value.compare(type, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString Property::text() const
{
    return unescape(value);
}

QList<QStringList> Property::components(bool lists) const
{
    QList<QStringList> out;
    split(value, u';', lists, out);
    return out;
}

QStringList Property::values() const
{
    QList<QStringList> out;
    split(value, QChar(0xFFFF), true, out); // a mark no text holds: one component
    return out.value(0);
}

const Property* Card::first(QStringView name) const
{
    for (const Property& property : properties)
        if (property.name == name)
            return &property;
    return nullptr;
}

QList<const Property*> Card::all(QStringView name) const
{
    QList<const Property*> found;
    for (const Property& property : properties)
        if (property.name == name)
            found.append(&property);
    return found;
}

QString unescape(QStringView text)
{
    if (!text.contains(u'\\'))
        return text.toString();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text[i + 1];
        if (next == u'n' || next == u'N') {
            out += u'\n';
            ++i;
        } else if (next == u',' || next == u';' || next == u':' || next == u'\\') {
            out += next;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray decodeQuotedPrintable(QByteArrayView data)
{
    QByteArray out;
    out.reserve(data.size());
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c != '=') {
            out += c;
            continue;
        }
        if (i + 1 < data.size() && (data[i + 1] == '\r' || data[i + 1] == '\n')) {
            // A soft line break.
            i += (data[i + 1] == '\r' && i + 2 < data.size() && data[i + 2] == '\n') ? 2 : 1;
            continue;
        }
        if (i + 2 < data.size()) {
            const int high = hex(data[i + 1]);
            const int low = hex(data[i + 2]);
            if (high >= 0 && low >= 0) {
                out += char(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += c;
    }
    return out;
}

Read read(QByteArrayView data, const Limits& limits)
{
    Read result;
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);

    Card card;
    int depth = 0;
    // 2.1 folds before a blank and keeps it; later versions drop it.
    bool keepsFoldBlank = false;
    const auto take = [&](QByteArrayView line) -> bool {
        // False once enough cards are read.
        if (line.trimmed().isEmpty())
            return true;
        const Parsed parsed = parseLine(line);
        if (!parsed.valid)
            return true;
        const Property& property = parsed.property;
        if (property.name == u"BEGIN" && property.value.trimmed().compare(u"VCARD", Qt::CaseInsensitive) == 0) {
            if (depth++ == 0) {
                if (result.cards.size() >= limits.maxCards) {
                    result.cut = true;
                    return false;
                }
                card = Card();
                keepsFoldBlank = false;
            }
            return true;
        }
        if (property.name == u"END" && property.value.trimmed().compare(u"VCARD", Qt::CaseInsensitive) == 0) {
            if (depth > 0 && --depth == 0)
                result.cards.append(std::move(card));
            return true;
        }
        if (depth != 1)
            return true; // outside any card, or inside a nested one
        card.text += line;
        card.text += '\n';
        if (property.name == u"VERSION") {
            card.version = property.value.trimmed();
            keepsFoldBlank = card.version == u"2.1";
        }
        card.properties.append(property);
        return true;
    };

    // Physical lines joined into logical ones: a line that starts with a
    // blank or a tab continues the one before; so does the line after a
    // quoted-printable line that ends in "=".
    QByteArray logical;
    bool quotedPrintable = false;
    bool oversized = false;
    bool pending = false;
    const auto flush = [&]() -> bool {
        if (!pending)
            return true;
        pending = false;
        return oversized || take(logical);
    };
    const auto append = [&](QByteArrayView part) {
        if (oversized)
            return;
        if (logical.size() + part.size() > limits.maxPropertyBytes) {
            oversized = true;
            logical.clear();
            return;
        }
        logical += part;
    };

    qsizetype pos = 0;
    while (pos < data.size()) {
        qsizetype end = pos;
        while (end < data.size() && data[end] != '\n' && data[end] != '\r')
            ++end;
        const QByteArrayView line = data.sliced(pos, end - pos);
        pos = end;
        if (pos < data.size()) {
            pos += (data[pos] == '\r' && pos + 1 < data.size() && data[pos + 1] == '\n') ? 2 : 1;
        }

        if (pending && !line.isEmpty() && (line.front() == ' ' || line.front() == '\t')) {
            append(keepsFoldBlank ? line : line.sliced(1));
            continue;
        }
        if (pending && quotedPrintable && !oversized && logical.endsWith('=')) {
            logical.chop(1);
            append(line);
            continue;
        }
        if (!flush())
            return result;
        logical.clear();
        oversized = false;
        pending = true;
        append(line);
        quotedPrintable = !oversized && isQuotedPrintable(logical);
    }
    if (!flush())
        return result;
    // A card whose END never came is kept.
    if (depth > 0)
        result.cards.append(std::move(card));
    return result;
}

} // namespace VodudAde::VCard
