#pragma once
// Reading prices typed in the common ways ("$1,234.50", "1.234,50 €",
// "12,5", "USD 12") into exact amounts, and cutting them into the pieces a
// price line draws.
#include "Format/Decimal.h"
#include "Model/PriceNotation.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace VodudAde {

// The pieces of one formatted price.
struct PriceParts {
    QString symbol;       // the currency symbol as the caller gave it; may be empty
    bool negative = false;
    QString whole;        // whole amount with the notation's group mark ("1,234", "0")
    QString cents;        // exactly two digits
    PriceNotation notation = PriceNotation::symbolFirst;

    // The price as one line: "-$1,234.50", "€\u00A01.234,50", "1\u202F234,50\u00A0€".
    QString plain() const;

    bool operator==(const PriceParts&) const = default;
};

namespace PriceFormat {

// Reads a price: currency codes (USD, EUR, GBP, CAD, AUD, NZD, any case),
// white space and currency symbols are dropped, then the decimal mark is
// chosen from the marks present. `decimalComma` only decides a single point
// followed by exactly three characters ("1.500" is 1500 for a decimal-comma
// reader, 1.50 otherwise). Rounded to cents, halves away from zero. None
// when the text holds no price ("12 CHF", "(12)", "3-").
std::optional<Decimal> parse(QStringView text, bool decimalComma);

// Reads a price with the notation's decimal mark and cuts it into parts.
std::optional<PriceParts> parts(QStringView text, const QString& currency, PriceNotation notation);

} // namespace PriceFormat

} // namespace VodudAde
