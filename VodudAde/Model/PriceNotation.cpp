/*
 * Works out how a locale writes prices and supplies the marks and symbol position for each
 * notation. The defaults come from one of two places: an active override, asked anew on each call,
 * or values computed once for the process. The override is shared by all threads and is read and
 * written only under its mutex, while the process defaults need no lock once they are built.
 */
#include "Model/PriceNotation.h"

#include <QMutex>
#include <QMutexLocker>

namespace VodudAde {

QString rawValue(PriceNotation notation)
{
    switch (notation) {
    case PriceNotation::symbolFirst: return QStringLiteral("symbolFirst");
    case PriceNotation::symbolFirstComma: return QStringLiteral("symbolFirstComma");
    case PriceNotation::symbolAfter: return QStringLiteral("symbolAfter");
    case PriceNotation::symbolAfterSpaced: return QStringLiteral("symbolAfterSpaced");
    }
    return {};
}

QString decimalMark(PriceNotation notation)
{
    return notation == PriceNotation::symbolFirst ? QStringLiteral(".") : QStringLiteral(",");
}

QString groupMark(PriceNotation notation)
{
    switch (notation) {
    case PriceNotation::symbolFirst: return QStringLiteral(",");
    case PriceNotation::symbolFirstComma:
    case PriceNotation::symbolAfter: return QStringLiteral(".");
    case PriceNotation::symbolAfterSpaced: return QStringLiteral(u"\u202F");
    }
    return {};
}

bool symbolLeads(PriceNotation notation)
{
    return notation == PriceNotation::symbolFirst || notation == PriceNotation::symbolFirstComma;
}

PriceNotation priceNotation(const QLocale& locale)
{
    const QString decimal = locale.decimalPoint();
    // Only a decimal comma leads on to the comma notations; any other mark, or none, gives
    // symbolFirst.
    if (decimal.isEmpty() || decimal != QStringLiteral(","))
        return PriceNotation::symbolFirst;
    const QString money = locale.toCurrencyString(1.0);
    if (!money.isEmpty()) {
        // A sample amount shows where the symbol goes: "€ 1,00" starts with no digit and gives
        // symbolFirstComma, while "1,00 €" falls through to the notations with the symbol after.
        // UCS-4 keeps a character outside the basic plane whole, where a single QChar would be
        // half of it.
        const uint first = money.toUcs4().value(0);
        if (!QChar::isDigit(first) && !QChar::isNumber(first))
            return PriceNotation::symbolFirstComma;
    }
    // Any group mark other than a full stop, such as a blank or an apostrophe, ends up as
    // symbolAfterSpaced.
    return locale.groupSeparator() == QStringLiteral(".") ? PriceNotation::symbolAfter
                                                          : PriceNotation::symbolAfterSpaced;
}

QString currencySymbol(const QLocale& locale)
{
    const QString symbol = locale.currencySymbol(QLocale::CurrencySymbol);
    return symbol.isEmpty() ? QStringLiteral("$") : symbol;
}

namespace PriceNotationDefaults {

namespace {

struct Defaults {
    PriceNotation notation;
    QString symbol;
};

const Defaults& processDefaults()
{
    // Worked out once, from the locale current at first use.
    static const Defaults defaults = [] {
        // This is the default locale of the moment; a later QLocale::setDefault does not reach the
        // stored values.
        const QLocale locale;
        return Defaults{priceNotation(locale), currencySymbol(locale)};
    }();
    return defaults;
}

QMutex overrideMutex;
std::optional<QLocale> overrideLocale; // guarded by overrideMutex

std::optional<QLocale> activeOverride()
{
    QMutexLocker lock(&overrideMutex);
    // The caller gets a copy, so it questions the locale after the lock is released.
    return overrideLocale;
}

} // namespace

PriceNotation current()
{
    if (const auto locale = activeOverride())
        return priceNotation(*locale);
    return processDefaults().notation;
}

QString currentSymbol()
{
    if (const auto locale = activeOverride())
        return currencySymbol(*locale);
    return processDefaults().symbol;
}

ScopedOverride::ScopedOverride(const QLocale& locale)
{
    QMutexLocker lock(&overrideMutex);
    // Keeping the earlier override, which may be none, lets overrides nest as long as they end in
    // reverse order.
    m_previous = overrideLocale;
    overrideLocale = locale;
}

ScopedOverride::~ScopedOverride()
{
    QMutexLocker lock(&overrideMutex);
    overrideLocale = m_previous;
}

} // namespace PriceNotationDefaults

} // namespace VodudAde
