#pragma once
// Code 39: capitals, digits and seven symbols, with an optional modulo-43 check character.
#include "Barcode/BarcodeError.h"
#include "Barcode/LinearBarcode.h"

#include <QString>
#include <QStringView>
#include <expected>

namespace VodudAde::Code39 {

// A character's position is its value; the asterisk is only start and stop.
inline constexpr QStringView alphabet = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";
inline constexpr int wide = 3;

std::expected<LinearBarcode, BarcodeError> encode(const QString& value, bool check);

// The characters to draw, asterisks included.
std::expected<QString, BarcodeError> characters(const QString& value, bool check);

// The modulo-43 check character of a text.
std::expected<QChar, BarcodeError> checkCharacter(const QString& text);

// The modules of a character text as `characters` returns it.
QList<bool> modules(const QString& characters);

} // namespace VodudAde::Code39
