#pragma once
// QR codes of a text's UTF-8 bytes, one cell per module, without margin.
#include "Barcode/BarcodeError.h"
#include "Barcode/MatrixBarcode.h"

#include <QString>
#include <expected>

namespace VodudAde::QRCode {

// The bytes the largest symbol (version 40) holds at level M.
inline constexpr int maxBytes = 2331;

// `correction` is one of "L", "M", "Q", "H" (anything else counts as "M"); the
// barcode front end passes "M". The bytes go in unchanged, with no ECI header:
// digits only in numeric mode, digits, capitals and " $%*+-./:" only in
// alphanumeric mode, anything else in byte mode. The smallest version that
// holds them is used; none holding them gives tooLong.
std::expected<MatrixBarcode, BarcodeError> encode(const QString& text, const QString& correction);

} // namespace VodudAde::QRCode
