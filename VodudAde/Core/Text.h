#pragma once
// The two trims, and line splitting with "\r\n" as one break.
#include <QString>
#include <QStringList>

namespace VodudAde::Text {

// Removes spaces and tabs (only) from both ends.
QString trimSpacesTabs(const QString& text);

// Removes all white space and line breaks from both ends.
QString trimWhitespace(const QString& text);

// Splits into lines at "\r\n", "\n" or "\r"; "\r\n" is one break.
QStringList lines(const QString& text);

// Canonical (NFC) form, for comparisons of canonically equivalent texts.
QString nfc(const QString& text);

// Number of grapheme clusters (user-perceived characters).
qsizetype graphemeCount(const QString& text);

// The first `count` grapheme clusters.
QString graphemePrefix(const QString& text, qsizetype count);

} // namespace VodudAde::Text
