/*
 * Builds a Code 39 symbol by framing the value in asterisks, adding a check character if asked,
 * and drawing each character as nine narrow or wide elements. The pattern table and the alphabet
 * share one index, which is also the character's value in the modulo-43 sum, so they must keep the
 * same order.
 */
#include "Barcode/Code39.h"

namespace VodudAde::Code39 {
namespace {

// Nine elements per character (bar, space, …, bar), 1 for wide; in alphabet order.
constexpr const char* patterns[44] = {
    "000110100", "100100001", "001100001", "101100000", "000110001", "100110000", "001110000", "000100101",
    "100100100", "001100100", "100001001", "001001001", "101001000", "000011001", "100011000", "001011000",
    "000001101", "100001100", "001001100", "000011100", "100000011", "001000011", "101000010", "000010011",
    "100010010", "001010010", "000000111", "100000110", "001000110", "000010110", "110000001", "011000001",
    "111000000", "010010001", "110010000", "011010000", "010000101", "110000100", "011000100", "010101000",
    "010100010", "010001010", "000101010", "010010100",
};

constexpr int maxCharacters = 43;

QString charactersMessage()
{
    return QStringLiteral("Code 39 takes capital letters A–Z, digits, spaces and - . $ / + % (no lowercase).");
}

// Position in the alphabet of a data character; -1 for the asterisk and anything outside.
int dataValue(QChar c)
{
    // The asterisk sits at 43; letting it through as data would put a stop character inside the
    // symbol.
    const qsizetype at = alphabet.indexOf(c);
    return at < 0 || at == 43 ? -1 : int(at);
}

} // namespace

std::expected<QChar, BarcodeError> checkCharacter(const QString& text)
{
    int sum = 0;
    for (QChar c : text) {
        const int value = dataValue(c);
        if (value < 0)
            return std::unexpected(BarcodeError::invalidCharacters(charactersMessage()));
        sum += value;
    }
    // For A1 the sum is 10 + 1 = 11, which is B. An empty text gives 0.
    return alphabet[sum % 43];
}

std::expected<QString, BarcodeError> characters(const QString& value, bool check)
{
    if (value.isEmpty())
        return std::unexpected(BarcodeError::empty());
    // Every character takes one UTF-16 unit, so a longer value is refused
    // before its characters are looked at.
    if (value.size() > 2 * maxCharacters)
        return std::unexpected(BarcodeError::wrongLength(QStringLiteral("Code 39 here holds up to 43 characters.")));
    // A value of 44 to 86 units with a bad character is refused for the character, not for its
    // length.
    for (QChar c : value)
        if (dataValue(c) < 0)
            return std::unexpected(BarcodeError::invalidCharacters(charactersMessage()));
    if (value.size() > maxCharacters)
        return std::unexpected(BarcodeError::wrongLength(QStringLiteral("Code 39 here holds up to 43 characters.")));
    QString out = QLatin1Char('*') + value;
    // The loop above has passed every character, so the result can be dereferenced without a test.
    if (check)
        out.append(*checkCharacter(value));
    out.append(QLatin1Char('*'));
    return out;
}

QList<bool> modules(const QString& characters)
{
    QList<bool> out;
    // Six narrow and three wide elements make 15 modules, and the gap makes 16.
    out.reserve(characters.size() * 16);
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const qsizetype at = alphabet.indexOf(characters[i]);
        if (at < 0)
            continue;  // never produced by characters()
        // A pattern begins and ends with a bar, so without this light module neighbouring
        // characters would merge.
        if (i > 0)
            out.append(false);
        bool dark = true;
        for (const char* e = patterns[at]; *e; ++e) {
            const int width = *e == '1' ? wide : 1;
            for (int k = 0; k < width; ++k)
                out.append(dark);
            dark = !dark;
        }
    }
    return out;
}

std::expected<LinearBarcode, BarcodeError> encode(const QString& value, bool check)
{
    auto chars = characters(value, check);
    if (!chars)
        return std::unexpected(chars.error());
    LinearBarcode symbol;
    symbol.modules = modules(*chars);
    // Drops the asterisks but keeps the check character: A1 with a check is captioned A1B.
    symbol.caption = LinearBarcode::Caption::centered(chars->mid(1, chars->size() - 2));
    symbol.quietLeft = 10;
    symbol.quietRight = 10;
    return symbol;
}

} // namespace VodudAde::Code39
