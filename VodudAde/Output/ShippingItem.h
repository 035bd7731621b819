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

// Crops are compared exactly after standardising (a negative width or height
// turned into the equivalent positive one) and hashed on the same numbers;
// QRectF's own == is fuzzy and would make equal items hash apart.
bool sameRect(const QRectF& a, const QRectF& b);
size_t qHashRect(const QRectF& rect, size_t seed = 0);

// The packing slip that belongs to a label: its page, crop and turn.
struct ShippingSlip {
    int page = 0;
    QRectF crop;
    QuarterTurn turn = QuarterTurn::none;

    bool operator==(const ShippingSlip& other) const;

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

    // The crop or turn differs from what detection found.
    bool isAdjusted() const;

    bool operator==(const ShippingItem& other) const;

    QJsonObject toJson() const;
    static std::expected<ShippingItem, QString> fromJson(const QJsonValue& value);
};

size_t qHash(const ShippingSlip& slip, size_t seed = 0);
size_t qHash(const ShippingItem& item, size_t seed = 0);

namespace ShippingJson {
// A rectangle as [[x, y], [width, height]].
QJsonValue rect(const QRectF& rect);
std::optional<QRectF> rectFrom(const QJsonValue& value);
// A quarter turn as the integer 0 … 3.
std::optional<QuarterTurn> turnFrom(const QJsonValue& value);
} // namespace ShippingJson

} // namespace VodudAde
