/*
 * Reads vCard bytes into cards of decoded properties, within given limits, and counts what was
 * left out. read first brings UTF-16 to UTF-8, then joins physical lines into logical ones and
 * hands each to its take step, which follows BEGIN and END nesting, hashes the card's lines and
 * sends only wanted ones to parseLine. parseLine splits off group, name and parameters and decodes
 * the bytes, but leaves backslash escapes in the value. Those are resolved later by Property's
 * accessors, because splitting at ";" or "," has to see them first.
 */
#include "Addresses/VCard.h"

#include "Core/Text.h"

#include <QCryptographicHash>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <cctype>
#include <optional>

namespace VodudAde::VCard {

namespace {

bool isEncodingName(QByteArrayView upper)
{
    return upper == "QUOTED-PRINTABLE" || upper == "BASE64" || upper == "B" || upper == "8BIT" || upper == "7BIT";
}

// The index of the first `mark` outside double quotes, or -1.
qsizetype indexOutsideQuotes(QByteArrayView bytes, char mark, qsizetype from = 0)
{
    // The scan starts unquoted, so `from` has to lie outside quotes, as it does just after a mark
    // found by an earlier call.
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
    // There is at least one part, even for empty input, so parseLine can take the first without a
    // check. "a;b;" gives "a", "b" and an empty part.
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
    // Only a matching pair is removed; a single quote mark at one end stays in the text.
    if (bytes.size() >= 2 && bytes.front() == '"' && bytes.back() == '"')
        bytes = bytes.sliced(1, bytes.size() - 2);
    return QString::fromUtf8(bytes);
}

// How a read decodes values, and what it could not decode.
struct Decoding {
    // A file read from UTF-16 is UTF-8 by now, whatever CHARSET says.
    bool utf8Only = false;
    // Points to a list the caller owns. When null, sets that can't be decoded go unnoted.
    QStringList* unknown = nullptr;
};

// Text in the named character set; UTF-8 when none is named, and bytes
// that are not UTF-8 then read as Windows-1252 (older phones wrote that
// without saying so). A set the system cannot decode is noted and read
// as if none were named.
QString decodeText(QByteArrayView bytes, const QString& charset, const Decoding& decoding)
{
    const QString name = charset.toUpper();
    // After a UTF-16 conversion the bytes no longer match the CHARSET parameter, so obeying it
    // would garble them.
    if (!decoding.utf8Only && !name.isEmpty() && name != u"UTF-8" && name != u"UTF8") {
        if (name == u"ISO-8859-1" || name == u"ISO8859-1" || name == u"LATIN1" || name == u"US-ASCII")
            return QString::fromLatin1(bytes);
        if (name == u"WINDOWS-1252" || name == u"CP1252")
            return Text::decodeWindows1252(bytes).value_or(QString::fromLatin1(bytes));
        // The lookup gets the charset as written; the upper-cased copy serves only the comparisons
        // above.
        QStringDecoder named(charset.toLatin1().constData(), QStringDecoder::Flag::Stateless);
        if (named.isValid())
            return named(bytes);
        if (decoding.unknown && !decoding.unknown->contains(charset))
            decoding.unknown->append(charset);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder converts only when its result becomes a QString, so the type has to be spelled
    // out here: with auto, hasError below would be asked before any decoding.
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // Latin-1 gives a character for any byte, so this last step can't fail.
    return Text::decodeWindows1252(bytes).value_or(QString::fromLatin1(bytes));
}

// The line's property name, without its group, and where its value
// starts; none for a line without a colon or a name. A view, not a copy:
// every line of a card is looked at, kept or not.
struct Head {
    // Points into the line's bytes and is valid only as long as they are.
    QByteArrayView name;
    qsizetype colon = -1;
    bool is(QByteArrayView upper) const { return name.compare(upper, Qt::CaseInsensitive) == 0; }
};

std::optional<Head> headOf(QByteArrayView line)
{
    // A colon inside a quoted parameter doesn't end the head: in ADR;LABEL="a:b":x the second
    // colon is taken.
    const qsizetype colon = indexOutsideQuotes(line, ':');
    if (colon < 0)
        return std::nullopt;
    QByteArrayView head = line.first(colon);
    if (const qsizetype semicolon = indexOutsideQuotes(head, ';'); semicolon >= 0)
        head = head.first(semicolon);
    // Parameters are already cut off, so a dot inside one can't be mistaken for the group's.
    // "item1.TEL;TYPE=cell:555" gives the name "TEL" and colon 19.
    if (const qsizetype dot = head.indexOf('.'); dot >= 0)
        head = head.sliced(dot + 1);
    head = head.trimmed();
    if (head.isEmpty())
        return std::nullopt;
    return Head{head, colon};
}

struct Parsed {
    Property property;
    // Stays false for a line without a colon or a name, which the caller then skips.
    bool valid = false;
};

Parsed parseLine(QByteArrayView line, const Limits& limits, const Decoding& decoding, LeftOut& leftOut)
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
    // Names are stored in upper case, and Card::first and Card::all depend on it because they
    // compare exactly.
    property.name = QString::fromUtf8(head).trimmed().toUpper();
    if (property.name.isEmpty())
        return parsed;
    QString encoding;
    QString charset;
    // Past the cap a value still counts for the encoding and character set.
    const auto keep = [&](const QString& key, const QString& value) {
        if (property.parameters.size() < limits.maxParametersPerProperty)
            property.parameters.append({key, value});
        else
            ++leftOut.parameters;
    };
    for (qsizetype t = 1; t < tokens.size(); ++t) {
        const QByteArrayView token = tokens[t].trimmed();
        if (token.isEmpty())
            continue;
        const qsizetype equals = token.indexOf('=');
        // A bare token, as in "TEL;CELL:555", is filed under TYPE, or under ENCODING when it names
        // an encoding.
        if (equals < 0) {
            const QByteArray upper = token.toByteArray().toUpper();
            const QString key = isEncodingName(upper) ? QStringLiteral("ENCODING") : QStringLiteral("TYPE");
            keep(key, QString::fromUtf8(token));
            if (key == u"ENCODING")
                encoding = QString::fromLatin1(upper);
            continue;
        }
        const QString key = QString::fromUtf8(token.first(equals)).trimmed().toUpper();
        const QByteArrayView values = token.sliced(equals + 1);
        // The "<=" lets an empty last value through: "TYPE=" gives one empty value and
        // "TYPE=home," gives "home" and an empty one. The loop ends once start is one past the
        // size.
        for (qsizetype start = 0; start <= values.size();) {
            qsizetype end = indexOutsideQuotes(values, ',', start);
            if (end < 0)
                end = values.size();
            const QByteArrayView value = values.sliced(start, end - start);
            start = end + 1;
            // ENCODING and CHARSET are read even past the cap, since without them the value would
            // be decoded wrongly. Other values past the cap are only counted, before any text is
            // made of them.
            const bool counts = key == u"ENCODING" || key == u"CHARSET";
            if (!counts && property.parameters.size() >= limits.maxParametersPerProperty) {
                ++leftOut.parameters;
                continue;
            }
            const QString text = unquoted(value.trimmed());
            keep(key, text);
            // When the parameter is repeated, the last one wins.
            if (key == u"ENCODING")
                encoding = text.toUpper();
            else if (key == u"CHARSET")
                charset = text;
        }
    }
    const QByteArrayView raw = line.sliced(colon + 1);
    // Escapes become bytes before bytes become characters, since one character may span several
    // escapes: "=C3=A9" gives the bytes C3 A9, which are one "é" in UTF-8.
    if (encoding == u"QUOTED-PRINTABLE")
        property.value = decodeText(decodeQuotedPrintable(raw), charset, decoding);
    else if (encoding == u"B" || encoding == u"BASE64")
        property.value = QString::fromLatin1(raw); // binary data stays as written
    else
        property.value = decodeText(raw, charset, decoding);
    parsed.valid = true;
    return parsed;
}

// Whether the logical line starting here carries a quoted-printable value,
// whose soft line breaks join the next line without folding.
bool isQuotedPrintable(QByteArrayView line)
{
    // Only the part before the colon is searched, so a note that merely mentions the encoding
    // doesn't match. The size test, 16 being the length of the name sought, spares short heads the
    // upper-cased copy.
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
        // A backslash and the character after it are copied as a pair, so an escaped mark doesn't
        // split: "a\;b;c" gives "a;b" and "c".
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
    // The last piece has no mark after it and is added here, so an empty value still gives one
    // component holding one empty text. With lists, "x,y;z" gives "x" and "y", then "z".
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
    // The key is compared exactly, which works because parseLine stores keys in upper case; the
    // type itself may be in any case.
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
    // The name has to be given in upper case. The pointer leads into this card's list and is valid
    // only while that list is unchanged.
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
        // A lone backslash at the very end has nothing to escape and is kept.
        if (c != u'\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        // Both characters of an escape are consumed together, so two backslashes followed by "n"
        // give one backslash and an "n", not a line break. An unknown escape keeps its backslash,
        // and the character after it is handled on the next turn.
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
    // Gives -1 for anything but a hex digit, in either case.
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
        // Lines joined by read hold no line ends, so this serves data passed in with its breaks
        // still there. The step lands on the last character of the break and the loop moves past
        // it.
        if (i + 1 < data.size() && (data[i + 1] == '\r' || data[i + 1] == '\n')) {
            // A soft line break.
            i += (data[i + 1] == '\r' && i + 2 < data.size() && data[i + 2] == '\n') ? 2 : 1;
            continue;
        }
        // A soft line break that ends the value, the line it joined being
        // the next property or the end of the card; blanks after it are
        // padding.
        if (std::all_of(data.begin() + i + 1, data.end(), [](char b) { return b == ' ' || b == '\t'; }))
            break;
        // "=E9" gives 14 * 16 + 9 = 233, one byte. An "=" without two hex digits after it is kept
        // as written, so a stray one loses no text.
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

bool startsProperty(QByteArrayView line)
{
    // Tells a new property from the continuation of a quoted-printable value. A line such as
    // "Hello: there" has the shape of a property but no known name, so it counts as continuation.
    static const QSet<QByteArray> known = {
        "ADR",     "AGENT",  "ANNIVERSARY", "BDAY",  "BEGIN",    "CALADRURI", "CALURI",  "CATEGORIES", "CLASS",
        "CLIENTPIDMAP",      "EMAIL",       "END",   "FBURL",    "FN",        "GENDER",  "GEO",        "IMPP",
        "KEY",     "KIND",   "LABEL",       "LANG",  "LOGO",     "MAILER",    "MEMBER",  "N",          "NAME",
        "NICKNAME",          "NOTE",        "ORG",   "PHOTO",    "PRODID",    "PROFILE", "RELATED",    "REV",
        "ROLE",    "SORT-STRING",           "SOUND", "SOURCE",   "TEL",       "TITLE",   "TZ",         "UID",
        "URL",     "VERSION",               "XML",
    };
    // Name characters only, up to the first ";" or ":".
    qsizetype end = 0;
    // The cast matters because isalnum is undefined for negative values, which bytes above 127
    // have where char is signed.
    while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '-'
                                 || line[end] == '.'))
        ++end;
    if (end == 0 || end == line.size() || (line[end] != ';' && line[end] != ':'))
        return false;
    QByteArrayView name = line.first(end);
    // A group is skipped, so "item1.TEL:" is recognised by "TEL".
    if (const qsizetype dot = name.lastIndexOf('.'); dot >= 0)
        name = name.sliced(dot + 1);
    const QByteArray upper = name.toByteArray().toUpper();
    return upper.startsWith("X-") || known.contains(upper);
}

namespace {

// UTF-16 data as UTF-8, or none for data in an 8-bit form. Without a
// byte-order mark the form shows in the zero bytes of a first line in
// ASCII ("BEGIN:VCARD").
std::optional<QByteArray> fromUtf16(QByteArrayView data)
{
    std::optional<QStringDecoder::Encoding> form;
    if (data.startsWith("\xFF\xFE")) {
        form = QStringDecoder::Utf16LE;
        data = data.sliced(2);
    } else if (data.startsWith("\xFE\xFF")) {
        form = QStringDecoder::Utf16BE;
        data = data.sliced(2);
    } else if (data.size() >= 2 && data[0] != 0 && data[1] == 0) {
        form = QStringDecoder::Utf16LE;
    } else if (data.size() >= 2 && data[0] == 0 && data[1] != 0) {
        form = QStringDecoder::Utf16BE;
    }
    if (!form)
        return std::nullopt;
    QStringDecoder decoder(*form, QStringDecoder::Flag::Stateless);
    return QString(decoder(data)).toUtf8();
}

} // namespace

Read read(QByteArrayView data, const Limits& limits)
{
    Read result;
    LeftOut& leftOut = result.leftOut;
    Decoding decoding{false, &leftOut.charsets};
    // Has to live to the end of the function, because data becomes a view of its bytes. Converting
    // up front lets the line splitting below look for single-byte line ends.
    const std::optional<QByteArray> converted = fromUtf16(data);
    if (converted) {
        data = *converted;
        decoding.utf8Only = true;
    }
    // Left in place, the mark would become part of the first name and "BEGIN" would not be
    // recognised.
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);

    Card card;
    QCryptographicHash digest(QCryptographicHash::Sha256);
    // 0 is outside any card, 1 inside a card and 2 or more inside a nested one. Properties are
    // taken at 1 only.
    int depth = 0;
    // 2.1 folds before a blank and keeps it; later versions drop it.
    bool keepsFoldBlank = false;
    // 2.1 writes an agent's card inside the card, after an empty AGENT.
    bool agentFollows = false;
    const auto finish = [&] {
        card.digest = digest.result();
        result.cards.append(std::move(card));
        // A moved-from card has no dependable content, so it is replaced.
        card = Card();
    };
    const auto begin = [&]() -> bool {
        // False once enough cards are read.
        if (result.cards.size() >= limits.maxCards) {
            result.cut = true;
            return false;
        }
        card = Card();
        // The hash was finished by result() for the previous card and has to be reset before it
        // takes new lines.
        digest.reset();
        keepsFoldBlank = false;
        agentFollows = false;
        return true;
    };
    const auto isVCard = [](QByteArrayView line, qsizetype colon) {
        return line.sliced(colon + 1).trimmed().compare("VCARD", Qt::CaseInsensitive) == 0;
    };
    const auto take = [&](QByteArrayView line) -> bool {
        // False once enough cards are read.
        if (line.trimmed().isEmpty())
            return true;
        const std::optional<Head> head = headOf(line);
        if (!head)
            return true;
        if (head->is("BEGIN") && isVCard(line, head->colon)) {
            // A BEGIN inside a card means that the card's END is missing, so it is closed and
            // counted as unended. Right after an empty AGENT it opens a nested card instead, and
            // the depth goes to 2.
            if (depth == 0 || (depth == 1 && !agentFollows)) {
                if (depth == 1) {
                    ++leftOut.unended;
                    finish();
                }
                depth = 1;
                return begin();
            }
            ++depth;
            return true;
        }
        if (head->is("END") && isVCard(line, head->colon)) {
            // An END outside any card is ignored and can't push the depth below 0. One that closes
            // a nested card goes from 2 to 1 and the outer card continues.
            if (depth > 0 && --depth == 0)
                finish();
            agentFollows = false;
            return true;
        }
        if (depth != 1)
            return true; // outside any card, or inside a nested one
        // Hashed before the name filter and the property cap, so cards that differ only in a
        // property dropped by either still get different digests. The line break keeps "AB", "C"
        // apart from "A", "BC".
        digest.addData(line);
        digest.addData("\n");
        // Set afresh for each property, so another property between AGENT and BEGIN cancels it.
        agentFollows = head->is("AGENT") && line.sliced(head->colon + 1).trimmed().isEmpty();
        // VERSION is wanted even when the caller doesn't list it, because it decides how folds are
        // joined. An empty list of names means all properties.
        const bool wanted = head->is("VERSION") || limits.names.isEmpty()
                            || std::any_of(limits.names.cbegin(), limits.names.cend(), [&](const QString& name) {
                                   return QLatin1StringView(head->name).compare(name, Qt::CaseInsensitive) == 0;
                               });
        if (!wanted)
            return true;
        // Comes after the filter, so unwanted properties neither use up the cap nor count as left
        // out.
        if (card.properties.size() >= limits.maxPropertiesPerCard) {
            ++leftOut.properties;
            return true;
        }
        Parsed parsed = parseLine(line, limits, decoding, leftOut);
        if (!parsed.valid)
            return true;
        if (parsed.property.name == u"VERSION") {
            card.version = parsed.property.value.trimmed();
            // Takes effect in time for the very next line, since a logical line is processed when
            // its successor starts, before that successor's folds are joined.
            keepsFoldBlank = card.version == u"2.1";
        }
        card.properties.append(std::move(parsed.property));
        return true;
    };

    // Physical lines joined into logical ones: a line that starts with a
    // blank or a tab continues the one before; so does the line after a
    // quoted-printable line that ends in "=", unless it starts a property.
    QByteArray logical;
    bool quotedPrintable = false;
    bool oversized = false;
    bool pending = false;
    // Hands over the collected line, and returns false when reading has to stop. The pending flag
    // keeps one line from being taken twice.
    const auto flush = [&]() -> bool {
        if (!pending)
            return true;
        pending = false;
        if (oversized) {
            if (depth == 1)
                ++leftOut.oversized;
            return true;
        }
        return take(logical);
    };
    const auto append = [&](QByteArrayView part) {
        if (oversized)
            return;
        // Checked before adding, so the buffer never grows past the limit. Later parts of the same
        // logical line are then ignored until the main loop starts a new one.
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
        // CR, LF and CR LF each end one line; the pair is skipped together so that it doesn't
        // leave an empty line between.
        if (pos < data.size()) {
            pos += (data[pos] == '\r' && pos + 1 < data.size() && data[pos + 1] == '\n') ? 2 : 1;
        }

        if (pending && !line.isEmpty() && (line.front() == ' ' || line.front() == '\t')) {
            // "NOTE:one" followed by " two" gives "NOTE:one two" in 2.1 and "NOTE:onetwo" in later
            // versions.
            append(keepsFoldBlank ? line : line.sliced(1));
            continue;
        }
        // A value ending in "a=" followed by "b" becomes "ab". If "END:VCARD" follows instead, it
        // is left alone so the card can close, and decodeQuotedPrintable drops the dangling "=".
        if (pending && quotedPrintable && !oversized && logical.endsWith('=') && !startsProperty(line)) {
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
        // Decided once, from the first physical line, before any continuation is added.
        quotedPrintable = !oversized && isQuotedPrintable(logical);
    }
    // The last line has no successor to trigger its processing. It is often the END of a card, so
    // the depth can be judged only afterwards.
    if (!flush())
        return result;
    // A card whose END never came is kept.
    if (depth > 0) {
        ++leftOut.unended;
        finish();
    }
    return result;
}

} // namespace VodudAde::VCard
