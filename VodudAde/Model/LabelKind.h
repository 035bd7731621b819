#pragma once
// What a label design is for; chooses its section in the template list.
#include "Model/Enumeration.h"

#include <QString>
#include <array>

namespace VodudAde {

enum class LabelKind { priceTag, inventory, address, seller, sticker, nameTag, home, food, kids, library, event };

template <>
struct EnumCases<LabelKind> {
    static constexpr std::array cases{LabelKind::priceTag, LabelKind::inventory, LabelKind::address,
                                      LabelKind::seller,   LabelKind::sticker,   LabelKind::nameTag,
                                      LabelKind::home,     LabelKind::food,      LabelKind::kids,
                                      LabelKind::library,  LabelKind::event};
};

QString rawValue(LabelKind kind);
// The section heading: "Price Tags", "Barcode & Inventory", …
QString title(LabelKind kind);

} // namespace VodudAde
