#pragma once
// The two trims, and line splitting with "\r\n" as one break.
#include <QString>
#include <QList>
#include <QStringList>
#include <QStringView>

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

} // namespace VodudAde::Text
