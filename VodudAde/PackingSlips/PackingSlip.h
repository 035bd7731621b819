#pragma once
// What an order report says about one order (a slip and its item lines), and
// how the slips look: the paper they are drawn on and the shop's design,
// kept between launches as compact JSON under "packingSlipDesign".
#include "Model/Enumeration.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <expected>
#include <optional>

namespace VodudAde {

struct PackingSlipItem {
    QString title;
    QString sku;                // empty when the table has none
    std::int64_t quantity = 1;  // at least 1 when read from a table
    QString price;              // the cell as written, currency signs and all

    bool operator==(const PackingSlipItem&) const = default;
};

struct PackingSlip {
    // The order number, or "row-" and the source row number for a row
    // without one; identifies the slip in lists.
    QString id;
    QString order;       // as written in the table, or empty
    QString date;        // as written in the table, or empty
    QString buyer;       // the name to ship to, or empty
    QStringList address; // ship-to lines below the name, zero to four
    QList<PackingSlipItem> items;

    // The sum of the quantities of all items.
    std::int64_t itemCount() const;

    bool operator==(const PackingSlip&) const = default;
};

enum class PackingSlipPaper { fourBySix, letter, a4 };

template <>
struct EnumCases<PackingSlipPaper> {
    static constexpr std::array cases{PackingSlipPaper::fourBySix, PackingSlipPaper::letter, PackingSlipPaper::a4};
};

// "fourBySix", "letter", "a4" (also the stored values); fromRawValue<PackingSlipPaper> reads them.
QString rawValue(PackingSlipPaper paper);
// "4 × 6 in label", "US Letter page", "A4 page".
QString title(PackingSlipPaper paper);
// The page in points: 288 × 432, 612 × 792, 595.28 × 841.89.
QSizeF size(PackingSlipPaper paper);

struct PackingSlipDesign {
    static const QString defaultThankYou;

    PackingSlipPaper paper = PackingSlipPaper::fourBySix;
    QString shopName;
    QString thankYou = defaultThankYou; // at most four wrapped lines are drawn
    QString logoFile;                   // a name in the picture store, empty for none
    bool showPrices = false;
    bool showAddress = true;

    bool operator==(const PackingSlipDesign&) const = default;

    // All six keys, always.
    QJsonObject toJson() const;
    // Compact UTF-8 JSON, as stored.
    QByteArray encode() const;
    // A missing or null key keeps its default and unknown keys are ignored;
    // a key of the wrong JSON type or an unknown paper fails the whole design.
    static std::expected<PackingSlipDesign, QString> fromJson(const QJsonValue& value);
    static std::expected<PackingSlipDesign, QString> decode(const QByteArray& data);
};

size_t qHash(const PackingSlipItem& item, size_t seed = 0);
size_t qHash(const PackingSlip& slip, size_t seed = 0);
size_t qHash(const PackingSlipDesign& design, size_t seed = 0);

} // namespace VodudAde

// Lists of slips grow by moving their bytes (every member is an implicitly shared Qt value).
Q_DECLARE_TYPEINFO(VodudAde::PackingSlipItem, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(VodudAde::PackingSlip, Q_RELOCATABLE_TYPE);
