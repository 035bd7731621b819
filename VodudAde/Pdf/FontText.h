#pragma once
// Character codes of PDF fonts as text: ToUnicode maps of composite fonts,
// 256-entry tables of simple fonts, glyph names; and which pages of a file
// carry text that cannot be searched or copied (judged from fonts alone).
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <qpdf/QPDFObjectHandle.hh>

#include <array>
#include <optional>

namespace VodudAde::FontText {

using CodeMap = QHash<quint16, QString>;
using SimpleTable = std::array<std::optional<QString>, 256>;

// The font's ToUnicode CMap as a code map; none without a usable map.
std::optional<CodeMap> toUnicodeMap(QPDFObjectHandle font);
// What each byte of a simple font shows; strict leaves every doubt absent.
SimpleTable simpleFontDecoding(QPDFObjectHandle font, bool strict);
std::optional<QString> glyphNameText(const QString& name);
// The texts between each `begin` keyword and the following `end`.
QStringList cmapSections(const QString& text, const QString& begin, const QString& end);
// Complete groups of four hexadecimal digits as UTF-16 code units.
QList<char16_t> hexUnits(QStringView digits);

// A composite font without a map, or a map that sends a code to a control,
// private-use or replacement character.
bool fontLosesText(QPDFObjectHandle font);

} // namespace VodudAde::FontText
