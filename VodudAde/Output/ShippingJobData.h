/*
 * Carries a conversion job as one value with member-wise equality, and turns it into JSON and
 * back, reporting failure as text.
 */
#pragma once
// A printed shipping-label conversion job.
#include "Model/LabelTemplate.h"
#include "Output/ShippingItem.h"
#include "Output/ShippingOptions.h"

#include <QJsonObject>
#include <QList>
#include <expected>
#include <optional>

namespace VodudAde {

struct ShippingJobData {
    QString fileName;
    QList<ShippingItem> items;
    ShippingOptions options;
    // Holds a whole template, whereas options.sticker holds just a UUID.
    std::optional<LabelTemplate> sticker;

    bool operator==(const ShippingJobData&) const = default;

    std::expected<QJsonObject, QString> toJson() const;
    static std::expected<ShippingJobData, QString> fromJson(const QJsonValue& value);
};

} // namespace VodudAde
