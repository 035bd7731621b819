/*
 * Walks an XML document once, from first byte to last, and calls one handler at each start tag and
 * another at each end tag. The input is first brought to UTF-8, then a cursor moves over it while
 * a stack of open names checks the nesting. Names and raw attribute values are views into the
 * converted bytes, so they last no longer than the scan. Text gathers in one shared buffer that is
 * emptied at every tag, and attribute values are decoded only when a handler asks for them.
 */
#include "Import/XmlScanner.h"

#include "Import/Utf8.h"

#include <QStringDecoder>
#include <algorithm>
#include <limits>

namespace VodudAde::Xml {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A name ends at white space or at one of the characters that end tags and
// attributes. Names are not checked further.
bool isNameChar(char c)
{
    return !isSpace(c) && c != '/' && c != '>' && c != '<' && c != '=' && c != '"' && c != '\'' && c != '&'
           && c != '?' && c != '!';
}

// The branch fixes the number of bytes and each byte takes six bits from the low end: U+00E9
// passes the second test and becomes 0xC0 | 3, 0x80 | 0x29, that is C3 A9. Surrogates and values
// past U+10FFFF must be kept out by the caller, as reference() does.
void appendUtf8(QByteArray& out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

// Reads the reference that starts at p (just after '&') up to ';'. Returns
// the position after ';' and the character, or nothing when malformed.
std::optional<std::pair<const char*, char32_t>> reference(const char* p, const char* end)
{
    const char* semicolon = p;
    // The search gives up after 12 characters, so a stray "&" in a long text costs a few steps and
    // not a run to the end of the document.
    while (semicolon < end && *semicolon != ';' && semicolon - p < 12)
        ++semicolon;
    if (semicolon >= end || *semicolon != ';')
        return std::nullopt;
    const QByteArrayView name(p, semicolon - p);
    char32_t c = 0;
    if (name == "lt")
        c = '<';
    else if (name == "gt")
        c = '>';
    else if (name == "amp")
        c = '&';
    else if (name == "quot")
        c = '"';
    else if (name == "apos")
        c = '\'';
    else if (name.size() >= 2 && name[0] == '#') {
        const bool hex = name[1] == 'x';
        const qsizetype start = hex ? 2 : 1;
        if (start >= name.size())
            return std::nullopt;
        // For "#x41" the digits start at index 2 and c goes 0, 4, 65, which is "A".
        for (qsizetype i = start; i < name.size(); ++i) {
            const char d = name[i];
            int digit;
            if (d >= '0' && d <= '9')
                digit = d - '0';
            else if (hex && d >= 'a' && d <= 'f')
                digit = d - 'a' + 10;
            else if (hex && d >= 'A' && d <= 'F')
                digit = d - 'A' + 10;
            else
                return std::nullopt;
            c = c * (hex ? 16 : 10) + char32_t(digit);
            // Tested after each digit, so c is at most 0x10FFFF before the next multiplication and
            // 32 bits can't overflow, however many digits follow.
            if (c > 0x10FFFF)
                return std::nullopt;
        }
        // These numbers are no XML characters: zero, the surrogate halves and the two
        // noncharacters U+FFFE and U+FFFF.
        if (c == 0 || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    return std::pair{semicolon + 1, c};
}

// Text collected up to a limit in bytes: what doesn't fit is left out,
// cut before the character it would split, and nothing more is taken.
struct Collected {
    QByteArray& out;
    qsizetype limit = std::numeric_limits<qsizetype>::max();
    bool full = false;

    void append(const char* run, qsizetype size)
    {
        if (full)
            return;
        if (size <= limit - out.size()) {
            out.append(run, size);
            return;
        }
        // run[keep] is the first byte left out. While it is a continuation byte (10xxxxxx) the cut
        // lies inside a character and moves back. With room for 2 bytes and the run 61 C3 A9, keep
        // starts at 2, sees A9, drops to 1, sees the lead byte C3 and stops, so only 61 is taken.
        qsizetype keep = std::max<qsizetype>(limit - out.size(), 0);
        while (keep > 0 && (static_cast<unsigned char>(run[keep]) & 0xC0) == 0x80)
            --keep;
        out.append(run, keep);
        full = true;
    }
    void append(char32_t c)
    {
        if (full)
            return;
        // Four bytes is the longest UTF-8 form, so any character is refused when fewer are free,
        // even one that would fit. The text may therefore end up to three bytes short of the limit
        // but doesn't pass it.
        if (limit - out.size() < 4) {
            full = true;
            return;
        }
        appendUtf8(out, c);
    }
};

// Appends text as written, with references resolved and line ends (CR LF
// and lone CR) made line feeds. `attribute` also turns literal white space
// into spaces, as XML does in attribute values. References are checked
// even once the text is full.
bool appendText(Collected& out, const char* p, const char* end, bool attribute)
{
    while (p < end) {
        const char* run = p;
        while (p < end && *p != '&' && *p != '\r' && !(attribute && (*p == '\n' || *p == '\t')))
            ++p;
        out.append(run, p - run);
        if (p >= end)
            break;
        if (*p == '&') {
            const auto ref = reference(p + 1, end);
            if (!ref)
                return false;
            // A resolved character goes straight to the output and isn't normalised again: in an
            // attribute a literal tab becomes a space, while "&#9;" stays a tab.
            out.append(ref->second);
            p = ref->first;
        } else if (*p == '\r') {
            out.append(char32_t(attribute ? ' ' : '\n'));
            ++p;
            // The line feed of a CR LF pair is swallowed here, so the pair yields one character
            // and not two.
            if (p < end && *p == '\n')
                ++p;
        } else {
            out.append(char32_t(' '));
            ++p;
        }
    }
    return true;
}

// The document as UTF-8: a UTF-8 byte-order mark is dropped, UTF-16 and
// other declared encodings are converted.
std::expected<QByteArray, QString> asUtf8(const QByteArray& data)
{
    // Tested before anything else: with this mark the encoding named in the declaration isn't
    // consulted.
    if (data.startsWith("\xEF\xBB\xBF"))
        return data.sliced(3);
    std::optional<QStringConverter::Encoding> encoding;
    // The second pattern is "<?" in UTF-16 without a byte-order mark. Its length is given because
    // the zero bytes would end an ordinary C string early.
    if (data.startsWith("\xFF\xFE") || data.startsWith(QByteArrayView("<\0?\0", 4)))
        encoding = QStringConverter::Utf16LE;
    else if (data.startsWith("\xFE\xFF") || data.startsWith(QByteArrayView("\0<\0?", 4)))
        encoding = QStringConverter::Utf16BE;
    else if (data.startsWith("<?xml")) {
        const qsizetype close = data.indexOf("?>");
        const QByteArray declaration = data.left(close < 0 ? 0 : close);
        const qsizetype at = declaration.indexOf("encoding");
        if (at >= 0) {
            qsizetype q = declaration.indexOf('"', at);
            const qsizetype q1 = declaration.indexOf('\'', at);
            // Takes whichever quote comes first after "encoding"; the value must then close with
            // the same one. When neither is found both q and qEnd are -1, the test below fails and
            // the data counts as UTF-8.
            if (q < 0 || (q1 >= 0 && q1 < q))
                q = q1;
            const qsizetype qEnd = q < 0 ? -1 : declaration.indexOf(declaration[q], q + 1);
            if (qEnd > q) {
                const QByteArray name = declaration.mid(q + 1, qEnd - q - 1).toLower();
                if (name != "utf-8" && name != "utf8") {
                    encoding = QStringConverter::encodingForName(name.constData());
                    if (!encoding)
                        return std::unexpected(QStringLiteral("the encoding %1 isn’t supported").arg(QString::fromLatin1(name)));
                }
            }
        }
    }
    if (!encoding)
        return data;
    QStringDecoder decoder(*encoding);
    const QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::unexpected(QStringLiteral("the text isn’t in its declared encoding"));
    return text.toUtf8();
}

// A cursor p over the bytes from begin up to, not including, end. The helpers move p only forward,
// and the error is worded from where p stands when fail() is called.
struct Scanner {
    const char* begin;
    const char* p;
    const char* end;
    QString error;

    // Keeps the first error only and returns false, so that a caller can write "return
    // s.fail(...)". The line is 1 plus the line feeds before p, which is why some callers set p
    // back to the place at fault first.
    bool fail(const char* what)
    {
        if (error.isEmpty()) {
            qsizetype line = 1;
            for (const char* q = begin; q < p && q < end; ++q)
                line += *q == '\n';
            error = QString::fromUtf8(what) + QStringLiteral(" on line ") + QString::number(line);
        }
        return false;
    }

    bool startsWith(const char* s) const
    {
        const qsizetype n = qsizetype(strlen(s));
        return end - p >= n && memcmp(p, s, size_t(n)) == 0;
    }

    // Skips to just after `terminator`; false when it never comes.
    bool skipPast(const char* terminator)
    {
        // When the terminator is missing p stays put, so the error names the line where the
        // construct began and not the last line.
        const QByteArrayView rest(p, end - p);
        const qsizetype at = rest.indexOf(QByteArrayView(terminator));
        if (at < 0)
            return false;
        p += at + qsizetype(strlen(terminator));
        return true;
    }

    void skipSpace()
    {
        while (p < end && isSpace(*p))
            ++p;
    }

    // May be empty; the callers must check, since an empty name doesn't move p.
    QByteArrayView name()
    {
        const char* start = p;
        while (p < end && isNameChar(*p))
            ++p;
        return QByteArrayView(start, p - start);
    }
};

} // namespace

// "x:row" gives "row", and a name without a colon comes back whole. The result is a view into the
// same bytes as the argument.
QByteArrayView localName(QByteArrayView qualified)
{
    const qsizetype colon = qualified.indexOf(':');
    return colon < 0 ? qualified : qualified.sliced(colon + 1);
}

QString Attributes::decode(QByteArrayView raw)
{
    // Without any of these four characters decoding would change nothing, so the copy is skipped.
    if (raw.indexOf('&') < 0 && raw.indexOf('\r') < 0 && raw.indexOf('\n') < 0 && raw.indexOf('\t') < 0)
        return Utf8::toString(raw);
    QByteArray out;
    out.reserve(raw.size());
    Collected collected{out};
    // The result can be ignored for values that come from scan(), which has already checked their
    // references. On a malformed one the text would simply end before it.
    appendText(collected, raw.data(), raw.data() + raw.size(), true);
    return Utf8::toString(out);
}

std::optional<QString> Attributes::value(QByteArrayView name) const
{
    for (const Attribute& a : list) {
        if (a.name == name)
            return decode(a.raw);
    }
    return std::nullopt;
}

// None means either that the attribute is absent or that its value needs decoding; a caller who
// must tell the two apart has to ask value() as well.
std::optional<QByteArrayView> Attributes::plain(QByteArrayView name) const
{
    for (const Attribute& a : list) {
        if (a.name == name) {
            for (char c : a.raw) {
                if (c == '&' || c == '\r' || c == '\n' || c == '\t')
                    return std::nullopt;
            }
            return a.raw;
        }
    }
    return std::nullopt;
}

// Handlers run while the scan is still going on, so a fault late in the document is reported after
// earlier elements were handed out; a caller must be ready to discard what it gathered. The
// handlers return nothing and can't stop the scan.
std::expected<void, QString> scan(const QByteArray& input, const StartHandler& onStart, const EndHandler& onEnd,
                                  qsizetype textLimit)
{
    const auto converted = asUtf8(input);
    if (!converted)
        return std::unexpected(converted.error());
    const QByteArray& data = *converted;
    Scanner s{data.constData(), data.constData(), data.constData() + data.size(), {}};
    // Views into the converted bytes, not copies: `converted` has to live as long as this stack.
    QList<QByteArrayView> open;
    QByteArray text;
    Collected collected{text, textLimit};
    // Both are reset together: if `full` stayed set, one overlong element would leave the text of
    // all later ones empty.
    const auto clearText = [&] {
        text.resize(0);
        collected.full = false;
    };
    Attributes attributes;
    bool rootSeen = false;

    auto run = [&]() -> bool {
        while (s.p < s.end) {
            if (*s.p != '<') {
                // Character data.
                const char* start = s.p;
                while (s.p < s.end && *s.p != '<')
                    ++s.p;
                // Outside the root only white space may stand. The cursor is put on the first
                // other character so that the error names its line.
                if (open.isEmpty()) {
                    for (const char* q = start; q < s.p; ++q) {
                        if (!isSpace(*q)) {
                            s.p = q;
                            return s.fail("text outside the root element");
                        }
                    }
                    continue;
                }
                if (!appendText(collected, start, s.p, false)) {
                    s.p = start;
                    return s.fail("a malformed reference");
                }
                continue;
            }
            // A "<" as the very last byte gives '\0' here, falls through to the start tag branch
            // and fails there for its empty name.
            const char next = s.p + 1 < s.end ? s.p[1] : '\0';
            if (next == '!' && s.startsWith("<!--")) {
                s.p += 4; // "<!-->" does not close itself
                if (!s.skipPast("-->"))
                    return s.fail("an unterminated comment");
                continue;
            }
            if (next == '!' && s.startsWith("<![CDATA[")) {
                if (open.isEmpty())
                    return s.fail("character data outside the root element");
                s.p += 9;
                const char* start = s.p;
                if (!s.skipPast("]]>"))
                    return s.fail("an unterminated CDATA section");
                // Line ends are normalised in CDATA too.
                const char* const cdataEnd = s.p - 3;
                // Nothing in CDATA is a reference, so "&" is copied as it stands and the loop may
                // stop once the text is full. Ordinary text has to be read on, to check its
                // references.
                for (const char* q = start; q < cdataEnd && !collected.full;) {
                    const char* run = q;
                    while (q < cdataEnd && *q != '\r')
                        ++q;
                    collected.append(run, q - run);
                    if (q < cdataEnd) {
                        collected.append(char32_t('\n'));
                        ++q;
                        if (q < cdataEnd && *q == '\n')
                            ++q;
                    }
                }
                continue;
            }
            if (next == '!') {
                if (s.startsWith("<!DOCTYPE"))
                    return s.fail("document type declarations aren’t allowed");
                return s.fail("a malformed declaration");
            }
            if (next == '?') {
                s.p += 2;
                if (!s.skipPast("?>"))
                    return s.fail("an unterminated processing instruction");
                continue;
            }
            if (next == '/') {
                s.p += 2;
                const QByteArrayView name = s.name();
                s.skipSpace();
                if (s.p >= s.end || *s.p != '>')
                    return s.fail("a malformed end tag");
                ++s.p;
                if (open.isEmpty() || open.last() != name)
                    return s.fail("an end tag that doesn’t match its start tag");
                open.removeLast();
                // The handler's view points into `text`, so clearing must come after the call.
                // Since start tags clear it too, <a>x<b>y</b>z</a> reports "y" for b and only "z"
                // for a.
                onEnd(name, QByteArrayView(text));
                clearText();
                continue;
            }
            // Start tag.
            ++s.p;
            const QByteArrayView name = s.name();
            if (name.isEmpty())
                return s.fail("a malformed start tag");
            if (open.isEmpty() && rootSeen)
                return s.fail("a second root element");
            attributes.list.clear();
            bool selfClosing = false;
            while (true) {
                // Remembered to see whether white space was skipped. In <a x="1"y="2"> the cursor
                // hasn't moved before y, which is refused; ">" and "/" are tested first because
                // they need no space before them.
                const char* before = s.p;
                s.skipSpace();
                if (s.p >= s.end)
                    return s.fail("a start tag cut short");
                if (*s.p == '>') {
                    ++s.p;
                    break;
                }
                if (*s.p == '/') {
                    if (s.p + 1 >= s.end || s.p[1] != '>')
                        return s.fail("a malformed start tag");
                    s.p += 2;
                    selfClosing = true;
                    break;
                }
                if (s.p == before)
                    return s.fail("attributes not separated by white space");
                const QByteArrayView attributeName = s.name();
                if (attributeName.isEmpty())
                    return s.fail("a malformed attribute");
                s.skipSpace();
                if (s.p >= s.end || *s.p != '=')
                    return s.fail("an attribute without a value");
                ++s.p;
                s.skipSpace();
                if (s.p >= s.end || (*s.p != '"' && *s.p != '\''))
                    return s.fail("an attribute value without quotes");
                const char quote = *s.p++;
                const char* valueStart = s.p;
                while (s.p < s.end && *s.p != quote) {
                    if (*s.p == '<')
                        return s.fail("a “<” in an attribute value");
                    if (*s.p == '&') {
                        // Checked here, so that decoding later can't meet a malformed reference.
                        // The search may run past the closing quote, but a name with a quote in it
                        // matches nothing and is refused.
                        const auto ref = reference(s.p + 1, s.end);
                        if (!ref)
                            return s.fail("a malformed reference");
                        s.p = ref->first;
                        continue;
                    }
                    ++s.p;
                }
                if (s.p >= s.end)
                    return s.fail("an attribute value cut short");
                const QByteArrayView raw(valueStart, s.p - valueStart);
                ++s.p;
                // Names are compared as written, prefix included, so a:id and b:id may stand in
                // one tag.
                for (const Attribute& a : attributes.list) {
                    if (a.name == attributeName)
                        return s.fail("a repeated attribute");
                }
                attributes.list.append(Attribute{attributeName, raw});
            }
            rootSeen = true;
            clearText();
            onStart(name, attributes);
            // A self-closing element gets its end event at once, with empty text, and isn't pushed
            // on the stack, as no end tag will come to remove it.
            if (selfClosing) {
                onEnd(name, QByteArrayView());
            } else {
                open.append(name);
            }
        }
        if (!open.isEmpty())
            return s.fail("the part ends before its elements are closed");
        if (!rootSeen)
            return s.fail("no root element");
        return true;
    };
    if (!run())
        return std::unexpected(s.error);
    return {};
}

} // namespace VodudAde::Xml
