/*
 * Makes UPC-A and EAN-13 symbols from digits that may be mixed with spaces and hyphens. Both
 * encoders first call complete, which strips the separators and adds or tests the check digit, so
 * the drawing code can rely on exactly 12 or 13 digits and index them without tests. Two halves of
 * six digits are then drawn between three guard patterns, 95 modules in all. Separately,
 * restoringZeros recovers values that have lost leading zeros.
 */
#include "Barcode/EAN.h"

namespace VodudAde::EAN {
namespace {

// Left-half odd parity codes (L), 7 modules each, 1 for dark.
constexpr const char* lCodes[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                    "0110001", "0101111", "0111011", "0110111", "0001011"};
// Which half-codes digits 2 to 7 of an EAN-13 use, chosen by its leading digit.
constexpr const char* parities[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                      "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};

enum class Half { L, G, R };

// The three forms come from one table. Digit 0 is 0001101 in L, 1110010 in R and 0100111 in G. The
// digit must be 0 to 9, as it is used as an index.
void appendDigit(QList<bool>& modules, int digit, Half half)
{
    const char* l = lCodes[digit];
    for (int k = 0; k < 7; ++k) {
        switch (half) {
        case Half::L: modules.append(l[k] == '1'); break;
        case Half::R: modules.append(l[k] == '0'); break;       // R: L inverted
        case Half::G: modules.append(l[6 - k] == '0'); break;   // G: R reversed
        }
    }
}

void appendBits(QList<bool>& modules, const char* bits)
{
    for (; *bits; ++bits)
        modules.append(*bits == '1');
}

QString cleaned(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (QChar c : value)
        if (c != QLatin1Char(' ') && c != QLatin1Char('-'))
            out.append(c);
    return out;
}

bool allAsciiDigits(const QString& text)
{
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

// Weights 3 and 1 alternate from the right, so the rule is the same for any length, and leading
// zeros change nothing. The digits 1, 2, 3 give 9 + 2 + 3 = 14, hence 6. The outer modulo turns a
// 10 into 0.
int checkDigit(const QList<int>& digits)
{
    int sum = 0;
    int weight = 3;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        sum += digits[i] * weight;
        weight = 4 - weight;
    }
    return (10 - sum % 10) % 10;
}

std::optional<int> checkDigit(const QString& text)
{
    if (text.isEmpty() || !allAsciiDigits(text))
        return std::nullopt;
    QList<int> digits;
    digits.reserve(text.size());
    for (QChar c : text)
        digits.append(c.unicode() - '0');
    return checkDigit(digits);
}

// A negative count means up to the end, and a count that runs past the end is cut short.
QString text(const QList<int>& digits, qsizetype from, qsizetype count)
{
    const qsizetype end = count < 0 ? digits.size() : std::min(digits.size(), from + count);
    QString out;
    for (qsizetype i = from; i < end; ++i)
        out.append(QChar('0' + digits[i]));
    return out;
}

std::expected<QList<int>, BarcodeError> complete(const QString& value, int length, const QString& name,
                                                 bool addsCheckDigit)
{
    const QString digitsText = cleaned(value);
    if (digitsText.isEmpty())
        return std::unexpected(BarcodeError::empty());
    if (!allAsciiDigits(digitsText))
        return std::unexpected(BarcodeError::invalidCharacters(name + QStringLiteral(" takes digits only.")));
    QList<int> digits;
    digits.reserve(digitsText.size() + 1);
    for (QChar c : digitsText)
        digits.append(c.unicode() - '0');
    const qsizetype count = digits.size();
    // One digit short is taken to mean that the check digit is absent, and it is added only if the
    // caller allows it.
    if (count == length - 1) {
        if (!addsCheckDigit)
            return std::unexpected(BarcodeError::wrongLength(
                QStringLiteral("%1 needs %2 digits; this has %3. If the sheet leaves off check digits, turn on "
                               "“Add missing check digits”.")
                    .arg(name)
                    .arg(length)
                    .arg(count)));
        digits.append(checkDigit(digits));
        return digits;
    }
    if (count == length) {
        // A full-length value has its check digit tested whatever addsCheckDigit says; the refusal
        // carries the right digit for the message.
        const int expected = checkDigit(digits.first(count - 1));
        if (expected != digits.last())
            return std::unexpected(BarcodeError::badCheckDigit(expected));
        return digits;
    }
    return std::unexpected(BarcodeError::wrongLength(
        QStringLiteral("%1 needs %2 digits (or %3 with the check digit).").arg(name).arg(length - 1).arg(length)));
}

std::optional<QString> restoringZeros(const QString& value, int length)
{
    const QString digitsText = cleaned(value);
    const qsizetype count = digitsText.size();
    // At most three zeros are put back, and a value already at full length is left alone.
    if (count < length - 3 || count >= length || count == 0 || !allAsciiDigits(digitsText))
        return std::nullopt;
    const QString padded = QString(length - count, QLatin1Char('0')) + digitsText;
    // The check digit must confirm the padded value. With length 12, 1234567895 becomes
    // 001234567895, because 00123456789 has check digit 5; with any other last digit nothing is
    // returned.
    const auto expected = checkDigit(padded.first(length - 1));
    if (!expected || *expected != padded.back().unicode() - '0')
        return std::nullopt;
    return padded;
}

std::expected<LinearBarcode, BarcodeError> upcA(const QString& value, bool addsCheckDigit)
{
    auto digits = complete(value, 12, QStringLiteral("UPC-A"), addsCheckDigit);
    if (!digits)
        return std::unexpected(digits.error());
    const QList<int>& d = *digits;
    LinearBarcode symbol;
    symbol.modules.reserve(95);
    appendBits(symbol.modules, "101");
    for (int i = 0; i < 6; ++i)
        appendDigit(symbol.modules, d[i], Half::L);
    appendBits(symbol.modules, "01010");
    for (int i = 6; i < 12; ++i)
        appendDigit(symbol.modules, d[i], Half::R);
    appendBits(symbol.modules, "101");
    symbol.caption = LinearBarcode::Caption::upcA(text(d, 0, 1), text(d, 1, 5), text(d, 6, 5), text(d, 11, 1));
    // Pairs of first module and the one after the last. The outer ranges cover a guard and the
    // digit beside it, 3 + 7 modules; the middle one is the centre guard, after 3 + 6 × 7 = 45.
    symbol.longBars = {{0, 10}, {45, 50}, {85, 95}};
    symbol.quietLeft = 9;
    symbol.quietRight = 9;
    return symbol;
}

std::expected<LinearBarcode, BarcodeError> ean13(const QString& value, bool addsCheckDigit)
{
    auto digits = complete(value, 13, QStringLiteral("EAN-13"), addsCheckDigit);
    if (!digits)
        return std::unexpected(digits.error());
    const QList<int>& d = *digits;
    LinearBarcode symbol;
    symbol.modules.reserve(95);
    appendBits(symbol.modules, "101");
    // The first digit has no bars of its own; the mix of L and G in the left half carries it. A
    // leading 0 gives L throughout, so the modules equal those of the UPC-A symbol for the other
    // 12 digits.
    const char* parity = parities[d[0]];
    for (int i = 1; i <= 6; ++i)
        appendDigit(symbol.modules, d[i], parity[i - 1] == 'L' ? Half::L : Half::G);
    appendBits(symbol.modules, "01010");
    for (int i = 7; i <= 12; ++i)
        appendDigit(symbol.modules, d[i], Half::R);
    appendBits(symbol.modules, "101");
    symbol.caption = LinearBarcode::Caption::ean13(text(d, 0, 1), text(d, 1, 6), text(d, 7, 6));
    // Here only the guards are long, not the digits next to them.
    symbol.longBars = {{0, 3}, {45, 50}, {92, 95}};
    symbol.quietLeft = 11;
    symbol.quietRight = 7;
    return symbol;
}

} // namespace VodudAde::EAN
