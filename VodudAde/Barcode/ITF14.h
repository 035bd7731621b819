#pragma once
// ITF-14: a 14-digit carton code as Interleaved 2 of 5, with optional bearer bars.
#include "Barcode/BarcodeError.h"
#include "Barcode/LinearBarcode.h"

#include <QList>
#include <QString>
#include <expected>

namespace VodudAde::ITF14 {

inline constexpr int wide = 3;

std::expected<LinearBarcode, BarcodeError> encode(const QString& value, bool addsCheckDigit, bool bearers);

// The 135 modules of 14 digits.
QList<bool> modules(const QList<int>& digits);

// The digits grouped 1-2-5-5-1, as 1 50 12345 67890 7.
QString caption(const QList<int>& digits);

} // namespace VodudAde::ITF14
