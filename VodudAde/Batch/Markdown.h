#pragma once
// A sale-price reduction: a percentage or an amount off, optionally rounded
// down to a price ending in .99 or to whole units.
#include "Format/Decimal.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <expected>
#include <optional>

namespace VodudAde {

struct Markdown {
    enum class Kind { percent, amount };
    enum class Rounding { exact, ninetyNine, whole };

    Kind kind = Kind::percent;
    double value = 0;                 // only values above 0 reduce anything
    Rounding rounding = Rounding::exact;

    bool operator==(const Markdown&) const = default;

    static QList<Kind> allKinds() { return {Kind::percent, Kind::amount}; }
    static QList<Rounding> allRoundings() { return {Rounding::exact, Rounding::ninetyNine, Rounding::whole}; }
    static QString rawValue(Kind kind);
    static QString rawValue(Rounding rounding);
    static std::optional<Kind> kindFromRaw(const QString& raw);
    static std::optional<Rounding> roundingFromRaw(const QString& raw);
    // "To the cent", "Down to .99", "Down to .00".
    static QString title(Rounding rounding);

    // The price after the markdown, or none when the markdown does not lower it.
    std::optional<Decimal> apply(const Decimal& price) const;
    // A price text as shown on a label to the marked-down price, written with
    // "." and two decimals; none when the text holds no price or nothing changes.
    std::optional<QString> apply(const QString& text, bool decimalComma) const;
    // A short caption: "25% off", "12.50% off", "$2 off".
    QString title(const QString& currency) const;

    // Stored form: {"kind", "value", "rounding"}, all three required.
    QJsonObject toJson() const;
    static std::expected<Markdown, QString> fromJson(const QJsonValue& json);

    // The marked-down rows (0-based table rows), stored as a list of
    // integers in ascending order.
    static QJsonArray rowsToJson(const QSet<int>& rows);
    // Members are read as 64-bit integers; those outside the table's
    // 0 ..< rowCount rows are dropped. None when it is not a list of whole
    // numbers.
    static std::optional<QSet<int>> rowsFromJson(const QJsonValue& json, qsizetype rowCount);
};

size_t qHash(const Markdown& markdown, size_t seed = 0);

} // namespace VodudAde
