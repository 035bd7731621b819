#pragma once
// A print job as stored: its list entry and its payload. Nothing enforces
// that the payload present matches the record's kind; readers check both.
#include "Output/LabelJobData.h"
#include "Output/PrintRecord.h"
#include "Output/ShippingJobData.h"

#include <QByteArray>
#include <expected>
#include <optional>

namespace VodudAde {

struct PrintJob {
    PrintRecord record;
    std::optional<LabelJobData> labels;
    std::optional<ShippingJobData> shipping;

    bool operator==(const PrintJob&) const = default;

    // The label payload when the record says labels and it is present.
    const LabelJobData* labelJob() const
    {
        return record.kind == PrintRecord::Kind::labels && labels ? &*labels : nullptr;
    }
    // The shipping payload when the record says shipping and it is present.
    const ShippingJobData* shippingJob() const
    {
        return record.kind == PrintRecord::Kind::shipping && shipping ? &*shipping : nullptr;
    }

    std::expected<QJsonObject, QString> toJson() const;
    static std::expected<PrintJob, QString> fromJson(const QJsonValue& value);
    // Compact JSON; fails on a number that is not finite.
    std::expected<QByteArray, QString> encode() const;
    static std::expected<PrintJob, QString> decode(const QByteArray& data);
};

} // namespace VodudAde
