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

// The Unicode code points of the text, a surrogate pair read as one and a
// lone surrogate as itself, for letter and number tests outside the BMP.
QList<char32_t> codePoints(QStringView text);

// Canonical (NFC) form, for comparisons of canonically equivalent texts.
QString nfc(const QString& text);

// Number of grapheme clusters (user-perceived characters).
qsizetype graphemeCount(const QString& text);

// The first `count` grapheme clusters.
QString graphemePrefix(const QString& text, qsizetype count);

// The character of a Windows-1252 byte; none for the five bytes the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
std::optional<char16_t> windows1252(unsigned char byte);

// The bytes as Windows-1252; none when one is undefined.
std::optional<QString> decodeWindows1252(QByteArrayView data);

// The character of a Mac OS Roman byte (every byte is defined).
char16_t macRoman(unsigned char byte);

} // namespace VodudAde::Text
