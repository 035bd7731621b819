#pragma once
// Where a price line puts its currency symbol and which marks separate the
// decimals and the thousands.
#include "Model/Enumeration.h"

#include <QLocale>
#include <QString>
#include <array>
#include <optional>

namespace VodudAde {

enum class PriceNotation { symbolFirst, symbolFirstComma, symbolAfter, symbolAfterSpaced };

template <>
struct EnumCases<PriceNotation> {
    static constexpr std::array cases{PriceNotation::symbolFirst, PriceNotation::symbolFirstComma,
                                      PriceNotation::symbolAfter, PriceNotation::symbolAfterSpaced};
};

QString rawValue(PriceNotation notation);
// "." for symbolFirst, "," for the others.
QString decimalMark(PriceNotation notation);
// "," for symbolFirst, "." for symbolFirstComma and symbolAfter, U+202F for symbolAfterSpaced.
QString groupMark(PriceNotation notation);
// True when the symbol goes before the amount.
bool symbolLeads(PriceNotation notation);

// The notation in which a locale writes money.
PriceNotation priceNotation(const QLocale& locale);
// The locale's currency symbol, or "$" when it has none.
QString currencySymbol(const QLocale& locale);

// The user's locale defaults, worked out once per process from the locale
// current at first use (thread-safe), and never changed afterwards.
namespace PriceNotationDefaults {

PriceNotation current();
QString currentSymbol();

// For tests: while an override lives, current() and currentSymbol() answer
// for the given locale instead of the process's defaults. Not for
// production code; overrides do not nest across threads.
class ScopedOverride {
public:
    explicit ScopedOverride(const QLocale& locale);
    ~ScopedOverride();
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

private:
    std::optional<QLocale> m_previous;
};

} // namespace PriceNotationDefaults

} // namespace VodudAde
