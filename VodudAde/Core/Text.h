#pragma once
// The two trims, line splitting with "\r\n" as one break, and the two
// single-byte code pages outside files use (Windows-1252, Mac OS Roman).
#include <QByteArray>
#include <QString>
#include <QList>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace VodudAde::Text {

// Removes spaces and tabs (only) from both ends.
QString trimSpacesTabs(const QString& text);

// Removes all white space and line breaks from both ends.
QString trimWhitespace(const QString& text);

// Splits into lines at "\r\n", "\n" or "\r"; "\r\n" is one break.
QStringList lines(const QString& text);

// The number of lines `lines` gives, counted without splitting.
qsizetype lineCount(QStringView text);

// The Unicode code points of a text, for letter and number tests outside
// the BMP: a surrogate pair reads as one, a lone surrogate as itself. A
// view to iterate (`for (char32_t c : codePoints(text))`), copying nothing;
// the text must outlive it.
class CodePoints {
public:
    class iterator {
    public:
        iterator(QStringView text, qsizetype at) : m_text(text), m_at(at) {}
        char32_t operator*() const
        {
            return pair() ? QChar::surrogateToUcs4(m_text[m_at], m_text[m_at + 1]) : m_text[m_at].unicode();
        }
        iterator& operator++()
        {
            m_at += pair() ? 2 : 1;
            return *this;
        }
        bool operator==(const iterator& other) const { return m_at == other.m_at; }

    private:
        bool pair() const
        {
            return m_text[m_at].isHighSurrogate() && m_at + 1 < m_text.size() && m_text[m_at + 1].isLowSurrogate();
        }
        QStringView m_text;
        qsizetype m_at;
    };
    explicit CodePoints(QStringView text) : m_text(text) {}
    iterator begin() const { return {m_text, 0}; }
    iterator end() const { return {m_text, m_text.size()}; }

private:
    QStringView m_text;
};

inline CodePoints codePoints(QStringView text) { return CodePoints(text); }

// A fixed-point number without the zeros that end its fraction, nor a
// decimal point left bare: "2.500" → "2.5", "3,50" with "," → "3,5", "3.0" → "3". Text
// without the point (whole numbers, "1000") is kept as it is.
QString withoutTrailingZeros(QString text, QStringView point = u".");

// The parts that are not empty, joined with the separator.
QString joinNonEmpty(const QStringList& parts, QStringView separator);

// A reason and what to do about it, as two sentences: the reason gets a full
// stop when it ends without one (the system's "No space left on device"
// has none) and one space separates them. Either may be empty.
QString sentences(const QString& reason, const QString& advice);

// Text from outside (a print server, a file, a feed, a cell) made fit to be
// shown as it is: every line break becomes "\n" (a blank where one line is
// shown, as is a tab); any other control character shows as its picture
// ("␛" for escape, "�" for the C1 range); the invisible format characters
// that reorder or hide words (direction overrides, isolates and marks, zero
// widths) are taken out. The two joiners that emoji and some scripts need
// stay. Shown as plain text, the result means what it says.
QString shownPlain(const QString& text, bool lines = true);

// Canonical (NFC) form, for comparisons of canonically equivalent texts.
QString nfc(const QString& text);

// Number of grapheme clusters (user-perceived characters).
qsizetype graphemeCount(const QString& text);

// The first `count` grapheme clusters. A cluster that alone holds more
// UTF-16 units than `count` (and than 64, which no accented letter or emoji
// sequence of real text needs) is cut inside after that many units, never
// splitting a surrogate pair, and ends the prefix.
QString graphemePrefix(const QString& text, qsizetype count);

// The 1-based number of the first line of `text` (split as `lines` does)
// longer than `limit` characters; none when every line fits. Only a line of
// more UTF-16 units than the limit is counted, and only up to the limit, so
// a text of megabytes costs one pass.
std::optional<qsizetype> overlongLine(QStringView text, qsizetype limit);

// The character of a Windows-1252 byte; none for the five bytes the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
std::optional<char16_t> windows1252(unsigned char byte);

// The bytes as Windows-1252; none when one is undefined.
std::optional<QString> decodeWindows1252(QByteArrayView data);

// The character of a Mac OS Roman byte (every byte is defined).
char16_t macRoman(unsigned char byte);

} // namespace VodudAde::Text
