#include "Core/Text.h"

#include <QTextBoundaryFinder>
#include <algorithm>

#include <array>

namespace VodudAde::Text {

QString trimSpacesTabs(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString trimWhitespace(const QString& text)
{
    return text.trimmed();
}

QStringList lines(const QString& text)
{
    QStringList out;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            out.append(current);
            current.clear();
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n') {
            out.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    out.append(current);
    return out;
}

qsizetype lineCount(QStringView text)
{
    qsizetype count = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        if (text[i] == u'\r' || text[i] == u'\n')
            ++count;
    }
    return count;
}

QString withoutTrailingZeros(QString text, QStringView point)
{
    if (point.isEmpty() || !text.contains(point))
        return text;
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(point))
        text.chop(point.size());
    return text;
}

QString joinNonEmpty(const QStringList& parts, QStringView separator)
{
    QStringList kept;
    for (const QString& part : parts)
        if (!part.isEmpty())
            kept.append(part);
    return kept.join(separator);
}

QString shownPlain(const QString& text, bool lines)
{
    const QList<uint> points = text.toUcs4(); // a lone surrogate comes as U+FFFD
    QString out;
    out.reserve(text.size());
    const QChar lineBreak = lines ? QChar(u'\n') : QChar(u' ');
    for (qsizetype i = 0; i < points.size(); ++i) {
        const uint c = points[i];
        if (c == u'\r') {
            if (i + 1 < points.size() && points[i + 1] == u'\n')
                ++i;
            out += lineBreak;
        } else if (c == u'\n' || c == 0x85 || c == 0x2028 || c == 0x2029) {
            out += lineBreak;
        } else if (c == u'\t') {
            out += lines ? QChar(u'\t') : QChar(u' ');
        } else if (c < 0x20) {
            out += QChar(char16_t(0x2400 + c)); // the control pictures: ␀ … ␟
        } else if (c == 0x7F) {
            out += QChar(char16_t(0x2421)); // ␡
        } else if (c >= 0x80 && c < 0xA0) {
            out += QChar(QChar::ReplacementCharacter);
        } else if (QChar::category(char32_t(c)) == QChar::Other_Format && c != 0x200C && c != 0x200D) {
            continue;
        } else {
            out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        }
    }
    return out;
}

QString sentences(const QString& reason, const QString& advice)
{
    const QString first = trimWhitespace(reason);
    const QString second = trimWhitespace(advice);
    if (first.isEmpty())
        return second;
    // A sentence may end inside its closing quote or bracket: “…done.”
    qsizetype end = first.size() - 1;
    while (end > 0 && QStringView(u"”’\")»)").contains(first[end]))
        --end;
    const bool ended = QStringView(u".!?…").contains(first[end]);
    const QString closed = ended ? first : first + u'.';
    return second.isEmpty() ? closed : closed + u' ' + second;
}

QString nfc(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

qsizetype graphemeCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    // Below U+0300 every character but CR (which joins a following LF) is
    // a cluster of its own.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x300 && c != u'\r'; }))
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString graphemePrefix(const QString& text, qsizetype count)
{
    if (count <= 0)
        return {};
    // No text has more graphemes than UTF-16 units.
    if (count >= text.size())
        return text;
    // A cluster is kept whole up to this many units: `count`, and never less
    // than a cluster of stream-safe text takes (UAX #15: a base and at most
    // 30 combining marks, two units each at most), so that a short prefix
    // never breaks an emoji sequence or an accented letter.
    const qsizetype clusterBound = std::max<qsizetype>(count, 64);
    // A grapheme rarely takes more than a few units: look at a window eight
    // a grapheme first and widen it only when that held fewer, so a short
    // prefix of a text of megabytes costs what one of a short text does. A
    // boundary at the window's end may split a grapheme the rest continues,
    // so it counts only at the text's end; but a cluster already longer than
    // the bound there is cut wherever it ends.
    for (qsizetype window = std::min(text.size(), 8 * count + 8);; window = std::min(text.size(), 4 * window)) {
        const QStringView head = QStringView(text).first(window);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, head.data(), head.size());
        qsizetype seen = 0;
        qsizetype pos = 0;
        while (seen < count) {
            const qsizetype next = finder.toNextBoundary();
            if (next <= 0)
                break;
            if (next - pos > clusterBound) {
                // One cluster alone (a letter under thousands of accents)
                // passes the bound: laying it out would take seconds, so it
                // is cut inside, never between the halves of a pair, and
                // ends the prefix.
                qsizetype cut = pos + clusterBound;
                if (text[cut - 1].isHighSurrogate() && text[cut].isLowSurrogate())
                    --cut;
                return text.left(cut);
            }
            pos = next;
            ++seen;
        }
        if (window == text.size())
            return seen < count ? text : text.left(pos);
        if (seen == count && pos < window)
            return text.left(pos);
    }
}

std::optional<qsizetype> overlongLine(QStringView text, qsizetype limit)
{
    qsizetype number = 0;
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        ++number;
        // No line has more characters than UTF-16 units.
        if (end - start > limit) {
            const QString line = text.sliced(start, end - start).toString();
            if (graphemePrefix(line, limit).size() < line.size())
                return number;
        }
        start = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
    }
    return std::nullopt;
}

namespace {

// Windows-1252 0x80 to 0x9F; 0 marks the five bytes the code page leaves
// undefined.
constexpr std::array<char16_t, 32> cp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Mac OS Roman 0x80 to 0xFF, with the euro sign at 0xDB as the code page has
// had it since it replaced the generic currency sign there.
constexpr std::array<char16_t, 128> macRomanHigh = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

} // namespace

std::optional<char16_t> windows1252(unsigned char byte)
{
    if (byte < 0x80 || byte > 0x9F)
        return char16_t(byte);
    const char16_t mapped = cp1252High[byte - 0x80];
    if (mapped == 0)
        return std::nullopt;
    return mapped;
}

std::optional<QString> decodeWindows1252(QByteArrayView data)
{
    QString text(data.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < data.size(); ++i) {
        const auto mapped = windows1252(static_cast<unsigned char>(data[i]));
        if (!mapped)
            return std::nullopt;
        out[i] = QChar(*mapped);
    }
    return text;
}

char16_t macRoman(unsigned char byte)
{
    return byte < 0x80 ? char16_t(byte) : macRomanHigh[byte - 0x80];
}

} // namespace VodudAde::Text
