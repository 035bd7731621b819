#pragma once
// The shipping-label converter's settings, as stored with a print job.
#include "Model/Enumeration.h"
#include "Model/LabelSize.h"
#include "Model/PrintSettings.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <array>
#include <expected>
#include <optional>

namespace VodudAde {

enum class ShippingPreset { automatic, topHalf, topHalfSideways, leftHalfSideways, topLeftQuarter, wholePage };

template <>
struct EnumCases<ShippingPreset> {
    static constexpr std::array cases{ShippingPreset::automatic,        ShippingPreset::topHalf,
                                      ShippingPreset::topHalfSideways,  ShippingPreset::leftHalfSideways,
                                      ShippingPreset::topLeftQuarter,   ShippingPreset::wholePage};
};

QString rawValue(ShippingPreset preset);
std::optional<ShippingPreset> shippingPresetFromRaw(const QString& text);

struct ShippingOptions {
    ShippingPreset preset = ShippingPreset::automatic;
    bool packingSlips = false;
    std::optional<QUuid> sticker;
    LabelSize size{288, 432, LengthUnit::inches};
    PrintSettings print;

    bool operator==(const ShippingOptions&) const = default;

    std::expected<QJsonObject, QString> toJson() const;
    // Compact JSON as stored, the keys in the order of the fields above and
    // of the size's and print settings' own tables.
    std::expected<QByteArray, QString> encode() const;
    // Every key may be missing (its default is used); a key present with a
    // value of the wrong kind fails the whole object.
    static std::expected<ShippingOptions, QString> fromJson(const QJsonValue& value);
};

} // namespace VodudAde
