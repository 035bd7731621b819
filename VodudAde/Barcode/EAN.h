#pragma once
// UPC-A and EAN-13, and the digit rules every fixed-length digit code shares:
// cleaning, digits only, length, and the GS1 modulo-10 check digit.
#include "Barcode/BarcodeError.h"
#include "Barcode/LinearBarcode.h"

#include <QList>
#include <QString>
#include <expected>
#include <optional>

namespace VodudAde::EAN {

// Exactly `length` digits ending in a correct check digit, from a value that may
// hold spaces and hyphens; one digit short gets its check digit when asked for.
// `name` names the code in refusals ("EAN-13", "(01) GTIN").
std::expected<QList<int>, BarcodeError> complete(const QString& value, int length, const QString& name,
                                                 bool addsCheckDigit);

// The GS1 check digit of a digit list (most significant first).
int checkDigit(const QList<int>& digits);
// The check digit of the digits a text spells; none for an empty text or any non-digit.
std::optional<int> checkDigit(const QString& text);

// A spreadsheet value whose leading zeros were lost, padded back to `length`
// digits; none unless 1 to 3 zeros are missing and the result carries a
// correct check digit.
std::optional<QString> restoringZeros(const QString& value, int length);

std::expected<LinearBarcode, BarcodeError> upcA(const QString& value, bool addsCheckDigit);
std::expected<LinearBarcode, BarcodeError> ean13(const QString& value, bool addsCheckDigit);

// Digits as text.
QString text(const QList<int>& digits, qsizetype from = 0, qsizetype count = -1);

} // namespace VodudAde::EAN
