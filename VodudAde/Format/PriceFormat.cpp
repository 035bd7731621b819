/*
 * Reads a typed price into an amount rounded to cents, and cuts such an amount into text pieces
 * that can be joined into one line. Reading strips currency codes, spaces and symbols, checks that
 * only digits, marks and a leading minus remain, decides which mark is the decimal one, and passes
 * a cleaned number to Decimal::parse. Cutting starts with that same reading, so text that does not
 * read yields no parts. The notation supplies both marks and decides where the symbol stands.
 */
#include "Format/PriceFormat.h"

#include "Core/Text.h"


namespace VodudAde {

namespace {

constexpr QChar noBreakSpace(0x00A0);

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Drops every white-space character and every currency symbol (general
// category Sc), reading whole code points so that symbols outside the
// basic plane go too.
QString withoutSpacesAndSymbols(const QString& text)
{
    QList<uint> kept;
    for (uint c : text.toUcs4())
        if (!QChar::isSpace(c) && QChar::category(c) != QChar::Symbol_Currency)
            kept.append(c);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
}

QString grouped(const QString& digits, const QString& mark)
{
    QString out;
    const qsizetype n = digits.size();
    out.reserve(n + n / 3 * mark.size());
    for (qsizetype i = 0; i < n; ++i) {
        // A mark goes in wherever a multiple of three digits remains: "1234567" gets one before
        // the 2 and one before the 5.
        if (i > 0 && (n - i) % 3 == 0)
            out.append(mark);
        out.append(digits[i]);
    }
    return out;
}

} // namespace

QString PriceParts::plain() const
{
    const QString sign = negative ? QStringLiteral("-") : QString();
    const QString number = whole + decimalMark(notation) + cents;
    if (symbol.isEmpty())
        return sign + number;
    switch (notation) {
    case PriceNotation::symbolFirst: return sign + symbol + number;
    case PriceNotation::symbolFirstComma: return sign + symbol + noBreakSpace + number;
    case PriceNotation::symbolAfter:
    case PriceNotation::symbolAfterSpaced: return sign + number + noBreakSpace + symbol;
    }
    return sign + number;
}

namespace PriceFormat {

std::optional<Decimal> parse(QStringView input, bool decimalComma)
{
    QString text = Text::trimWhitespace(input.toString());
    // Codes must go before the character check below, which refuses letters; that check is what
    // turns away "12 CHF".
    for (const char* code : {"USD", "EUR", "GBP", "CAD", "AUD", "NZD"})
        text.remove(QLatin1String(code), Qt::CaseInsensitive);
    text = withoutSpacesAndSymbols(text);
    if (text.isEmpty())
        return std::nullopt;

    bool anyDigit = false;
    for (QChar c : text) {
        if (isAsciiDigit(c))
            anyDigit = true;
        else if (c != u'.' && c != u',' && c != u'-')
            return std::nullopt;
    }
    if (!anyDigit)
        return std::nullopt;
    // The search starts at the second character, so a minus is accepted only in front.
    if (text.indexOf(u'-', 1) >= 0)
        return std::nullopt;
    const bool negative = text.startsWith(u'-');
    if (negative)
        text.remove(0, 1);

    const qsizetype points = text.count(u'.');
    const qsizetype commas = text.count(u',');
    QChar decimal = QChar(); // none: every mark groups thousands
    // With both marks present the later one is the decimal mark: "1.234,50" reads as 1234.50.
    if (points > 0 && commas > 0) {
        decimal = text.lastIndexOf(u'.') > text.lastIndexOf(u',') ? u'.' : u',';
    } else if (commas == 1 && points == 0) {
        // A lone comma is decimal only before one or two characters, so "12,5" is 12.5 but "1,234"
        // is 1234. A mark that repeats without the other, as in "1.234.567", groups thousands.
        const qsizetype after = text.size() - text.indexOf(u',') - 1;
        if (after == 1 || after == 2)
            decimal = u',';
    } else if (points == 1 && commas == 0) {
        const qsizetype after = text.size() - text.indexOf(u'.') - 1;
        if (!(decimalComma && after == 3))
            decimal = u'.';
    }

    QString number;
    number.reserve(text.size());
    for (QChar c : text) {
        if (!decimal.isNull() && c == decimal)
            number.append(u'.');
        else if (isAsciiDigit(c))
            number.append(c);
    }
    // More than one decimal point left (as in "1,2.3.4") does not read.
    auto amount = Decimal::parse(number);
    if (!amount || amount->isNaN())
        return std::nullopt;
    Decimal value = negative ? -*amount : *amount;
    return value.rounded(2, Decimal::Rounding::plain);
}

std::optional<PriceParts> parts(QStringView text, const QString& currency, PriceNotation notation)
{
    const auto amount = parse(text, decimalMark(notation) == QStringLiteral(","));
    if (!amount)
        return std::nullopt;
    // The sign is carried in its own field, so the digits are taken from the magnitude to keep a
    // minus out of the grouping.
    const QString digits = amount->magnitude().toString();
    const qsizetype point = digits.indexOf(u'.');
    const QString whole = point < 0 ? digits : digits.left(point);
    const QString fraction = point < 0 ? QString() : digits.mid(point + 1);

    PriceParts p;
    p.symbol = currency;
    p.negative = amount->isNegative();
    p.whole = grouped(whole, groupMark(notation));
    // The amount has at most two fraction digits, so the cut removes only padding: "5" becomes
    // "500" and then "50", and no fraction gives "00".
    p.cents = (fraction + QStringLiteral("00")).left(2);
    p.notation = notation;
    return p;
}

} // namespace PriceFormat

} // namespace VodudAde
