/*
 * Computes sale prices in decimal arithmetic and converts the settings to and from JSON. A price
 * text is parsed, passed to the Decimal overload of apply and written back with two decimals; a
 * failure at either step gives none. Reading JSON checks form but not range: a value of 0 or below
 * loads normally and apply then declines to use it. The raw names serve both directions, since
 * parsing compares against what rawValue writes.
 */
#include "Batch/Markdown.h"

#include "Core/Json.h"
#include "Format/PriceFormat.h"

#include <QHashFunctions>
#include <algorithm>
#include <cmath>

namespace VodudAde {

QString Markdown::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::percent: return QStringLiteral("percent");
    case Kind::amount: return QStringLiteral("amount");
    }
    return {};
}

QString Markdown::rawValue(Rounding rounding)
{
    switch (rounding) {
    case Rounding::exact: return QStringLiteral("exact");
    case Rounding::ninetyNine: return QStringLiteral("ninetyNine");
    case Rounding::whole: return QStringLiteral("whole");
    }
    return {};
}

// Compares with the output of rawValue, so the match is exact and case-sensitive, and a new kind
// becomes readable once allKinds and rawValue both know it.
std::optional<Markdown::Kind> Markdown::kindFromRaw(const QString& raw)
{
    for (Kind kind : allKinds())
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

std::optional<Markdown::Rounding> Markdown::roundingFromRaw(const QString& raw)
{
    for (Rounding rounding : allRoundings())
        if (rawValue(rounding) == raw)
            return rounding;
    return std::nullopt;
}

QString Markdown::title(Rounding rounding)
{
    switch (rounding) {
    case Rounding::exact: return QStringLiteral("To the cent");
    case Rounding::ninetyNine: return QStringLiteral("Down to .99");
    case Rounding::whole: return QStringLiteral("Down to .00");
    }
    return {};
}

QString Markdown::title(const QString& currency) const
{
    // The finite check matters because infinity equals its own floor and would otherwise count as
    // a whole number. 25 is written as "25" and 12.5 as "12.50".
    const bool integral = std::isfinite(value) && std::floor(value) == value;
    const QString number = QString::number(value, 'f', integral ? 0 : 2);
    if (kind == Kind::percent)
        return number + QStringLiteral("% off");
    return currency + number + QStringLiteral(" off");
}

std::optional<Decimal> Markdown::apply(const Decimal& price) const
{
    // Written as negated comparisons so that a NaN value, which fails every comparison, is
    // rejected along with zero and negative ones.
    if (!(price > Decimal(0)) || !(value > 0))
        return std::nullopt;
    Decimal reduced;
    if (kind == Kind::amount) {
        reduced = price - Decimal::fromDouble(value);
    } else {
        // 100 percent or more would leave nothing to charge, so it is refused here.
        if (!(value < 100))
            return std::nullopt;
        // Dividing by 100 is exact in base 10: a shift of two places.
        reduced = price * Decimal::fromDouble(100.0 - value) * Decimal::fromParts(1, 2);
    }
    // An amount at or above the price, such as 5 off 4.00, ends here with no result.
    if (!(reduced > Decimal(0)))
        return std::nullopt;

    const Decimal cents = reduced.rounded(2);
    const Decimal cent = Decimal::fromParts(1, 2);
    Decimal result = cents;
    switch (rounding) {
    case Rounding::exact:
        break;
    case Rounding::ninetyNine: {
        // Adding a cent before cutting to whole units keeps a price that already ends in .99:
        // 14.99 becomes 15.00, then 15, then 14.99 again. 14.20 becomes 14.21, then 14, then
        // 13.99. A price such as 0.50 gives a whole part of 0, so it keeps its cents instead of
        // going negative.
        const Decimal whole = (cents + cent).rounded(0, Decimal::Rounding::down);
        if (!(whole < Decimal(1)))
            result = whole - cent;
        break;
    }
    case Rounding::whole: {
        // 14.20 becomes 14, while a price below 1 keeps its cents, since cutting it would give 0.
        const Decimal whole = cents.rounded(0, Decimal::Rounding::down);
        if (!(whole < Decimal(1)))
            result = whole;
        break;
    }
    }
    // A reduction of less than a cent can vanish in the rounding to cents, so the final result is
    // compared with the original price.
    if (!(result < price))
        return std::nullopt;
    return result;
}

std::optional<QString> Markdown::apply(const QString& text, bool decimalComma) const
{
    const auto price = PriceFormat::parse(text, decimalComma);
    if (!price)
        return std::nullopt;
    const auto reduced = apply(*price);
    if (!reduced)
        return std::nullopt;
    return reduced->toString(2);
}

QJsonObject Markdown::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("kind"), rawValue(kind));
    object.insert(QStringLiteral("value"), value);
    object.insert(QStringLiteral("rounding"), rawValue(rounding));
    return object;
}

std::expected<Markdown, QString> Markdown::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return std::unexpected(QStringLiteral("A markdown must be a JSON object."));
    const QJsonObject object = json.toObject();
    // Missing members are reported before any is interpreted, so the message for an absent one
    // differs from that for a wrong type.
    for (const char* key : {"kind", "value", "rounding"})
        if (!object.contains(QLatin1String(key)))
            return std::unexpected(QStringLiteral("The markdown has no “%1”.").arg(QLatin1String(key)));

    const auto kindText = Json::toString(object.value(QStringLiteral("kind")));
    const auto kind = kindText ? kindFromRaw(*kindText) : std::nullopt;
    if (!kind)
        return std::unexpected(QStringLiteral("The markdown’s kind isn’t percent or amount."));
    const auto value = Json::toDouble(object.value(QStringLiteral("value")));
    if (!value)
        return std::unexpected(QStringLiteral("The markdown’s value isn’t a number."));
    const auto roundingText = Json::toString(object.value(QStringLiteral("rounding")));
    const auto rounding = roundingText ? roundingFromRaw(*roundingText) : std::nullopt;
    if (!rounding)
        return std::unexpected(QStringLiteral("The markdown’s rounding isn’t exact, ninetyNine or whole."));
    return Markdown{*kind, *value, *rounding};
}

QJsonArray Markdown::rowsToJson(const QSet<int>& rows)
{
    // A QSet iterates in no fixed order; sorting makes equal sets give the same JSON.
    QList<int> sorted(rows.begin(), rows.end());
    std::sort(sorted.begin(), sorted.end());
    QJsonArray array;
    for (const int row : sorted)
        array.append(row);
    return array;
}

std::optional<QSet<int>> Markdown::rowsFromJson(const QJsonValue& json, qsizetype rowCount)
{
    if (!json.isArray())
        return std::nullopt;
    QSet<int> rows;
    for (const QJsonValue& item : json.toArray()) {
        const auto row = Json::toInt64(item);
        if (!row)
            return std::nullopt;
        // The range is tested on the 64-bit number before it is narrowed to int, so a huge value
        // cannot wrap into a valid row. With 5 rows, [4, 5, -1, 4] gives just row 4, whereas one
        // item that is no integer rejects the whole list.
        if (*row >= 0 && *row < rowCount)
            rows.insert(int(*row));
    }
    return rows;
}

size_t qHash(const Markdown& markdown, size_t seed)
{
    // 0.0 and -0.0 compare equal, so both are hashed as 0.0 to keep equal markdowns on equal
    // hashes.
    return qHashMulti(seed, int(markdown.kind), markdown.value == 0 ? 0.0 : markdown.value, int(markdown.rounding));
}

} // namespace VodudAde
