#pragma once
// A shipping label found on a PDF page, as stored with a print job.
#include <QJsonObject>
#include <QJsonValue>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <expected>
#include <optional>

namespace VodudAde {

enum class QuarterTurn { none = 0, right = 1, half = 2, left = 3 };

// The packing slip that belongs to a label: its page, crop and turn.
struct ShippingSlip {
    int page = 0;
    QRectF crop;
    QuarterTurn turn = QuarterTurn::none;

    bool operator==(const ShippingSlip&) const = default;

    QJsonObject toJson() const;
    static std::expected<ShippingSlip, QString> fromJson(const QJsonValue& value);
};

struct ShippingItem {
    int id = 0;
    int page = 0;
    QRectF crop;
    QuarterTurn turn = QuarterTurn::none;
    std::optional<ShippingSlip> slip;
    QString layoutKey;
    QRectF detectedCrop;
    QuarterTurn detectedTurn = QuarterTurn::none;
    QStringList barcodes;
    bool remembered = false;

    bool operator==(const ShippingItem&) const = default;

    QJsonObject toJson() const;
    static std::expected<ShippingItem, QString> fromJson(const QJsonValue& value);
};

namespace ShippingJson {
// A rectangle as [[x, y], [width, height]].
QJsonValue rect(const QRectF& rect);
std::optional<QRectF> rectFrom(const QJsonValue& value);
// A quarter turn as the integer 0 … 3.
std::optional<QuarterTurn> turnFrom(const QJsonValue& value);
} // namespace ShippingJson

} // namespace VodudAde
