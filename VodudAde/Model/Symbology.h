#pragma once
// Barcode types a barcode line can draw.
#include "Model/Enumeration.h"

#include <QString>
#include <array>
#include <optional>

namespace VodudAde {

enum class Symbology { code128, code39, gs1128, upcA, ean13, itf14, qr, dataMatrix };

template <>
struct EnumCases<Symbology> {
    static constexpr std::array cases{Symbology::code128, Symbology::code39, Symbology::gs1128,
                                      Symbology::upcA,    Symbology::ean13,  Symbology::itf14,
                                      Symbology::qr,      Symbology::dataMatrix};
};

QString rawValue(Symbology symbology);
// "Code 128", "UPC-A", "QR Code", …
QString title(Symbology symbology);
// What the line editor tells the user to type.
QString hint(Symbology symbology);
// The fixed digit count: 12 (UPC-A), 13 (EAN-13), 14 (ITF-14), else none.
std::optional<int> digits(Symbology symbology);
// True for the two matrix codes (QR, Data Matrix).
bool isSquare(Symbology symbology);

} // namespace VodudAde
