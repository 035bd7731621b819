#pragma once
// What one line of a label shows.
#include "Model/Enumeration.h"

#include <QString>
#include <array>

namespace VodudAde {

enum class FieldKind { text, price, barcode, date, serial, image };

template <>
struct EnumCases<FieldKind> {
    static constexpr std::array cases{FieldKind::text, FieldKind::price,  FieldKind::barcode,
                                      FieldKind::date, FieldKind::serial, FieldKind::image};
};

QString rawValue(FieldKind kind);
// "Text", "Price", "Barcode", "Date", "Serial Number", "Logo or Picture".
QString title(FieldKind kind);

} // namespace VodudAde
