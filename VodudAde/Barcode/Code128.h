#pragma once
// Code 128 in code sets B and C, with FNC1 where a symbol list asks for it.
#include "Barcode/BarcodeError.h"
#include "Barcode/LinearBarcode.h"

#include <QList>
#include <QString>
#include <expected>

namespace VodudAde::Code128 {

inline constexpr int fnc1 = 102;
// In a symbol list, the marker for one FNC1; every other entry is a character code 32–126.
inline constexpr int fnc1Marker = -1;

// The symbol: values, modules, caption (the text unchanged) and quiet zones of 10.
std::expected<LinearBarcode, BarcodeError> encode(const QString& text);

// Start character, data, check character and stop character for a text.
std::expected<QList<int>, BarcodeError> values(const QString& text);

// The same for a symbol list of character codes 32–126 and FNC1 markers; never fails.
QList<int> values(const QList<int>& symbols);

// The modules of a list of values, left to right.
QList<bool> modules(const QList<int>& values);

} // namespace VodudAde::Code128
