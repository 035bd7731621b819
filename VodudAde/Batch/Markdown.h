#pragma once
// A sale-price reduction: a percentage or an amount off, optionally rounded
// down to a price ending in .99 or to whole units.
#include "Format/Decimal.h"

#include <QJsonObject>
#include <QList>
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
};

size_t qHash(const Markdown& markdown, size_t seed = 0);

} // namespace VodudAde
