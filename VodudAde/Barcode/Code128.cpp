/*
 * Turns text into Code 128 modules in three steps: the text is checked and split into character
 * codes, these are packed into code values with start, check and stop, and each value is expanded
 * into its bar and space widths. A list that holds FNC1 markers goes straight to the symbol-list
 * overload, which checks nothing, so its entries must already be in range. Set C packs two digits
 * into one value, set B takes one character per value.
 */
#include "Barcode/Code128.h"

namespace VodudAde::Code128 {
namespace {

// Element widths (bar, space, bar, …) of the values 0 to 106; 106 is the stop character.
constexpr const char* patterns[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};

constexpr int switchC = 99, switchB = 100, startB = 104, startC = 105, stop = 106;
constexpr int maxCharacters = 80;

bool isDigit(int symbol) { return symbol >= '0' && symbol <= '9'; }

qsizetype digitRun(const QList<int>& symbols, qsizetype from)
{
    qsizetype end = from;
    while (end < symbols.size() && isDigit(symbols[end]))
        ++end;
    return end - from;
}

BarcodeError tooLong()
{
    return BarcodeError::wrongLength(QStringLiteral("Code 128 here holds up to 80 characters."));
}

} // namespace

QList<int> values(const QList<int>& symbols)
{
    const qsizetype n = symbols.size();
    QList<int> out;
    out.reserve(n + 4);

    // FNC1 has the same value in sets B and C, so leading markers are skipped and the digits after
    // them choose the start set. A text of just two digits also starts in C: 12 gives 105, 12,
    // then (105 + 12) % 103 = 14 as check value, then 106.
    qsizetype first = 0;
    while (first < n && symbols[first] == fnc1Marker)
        ++first;
    const qsizetype leading = digitRun(symbols, first);
    bool setC = leading >= 4 || (leading >= 2 && leading % 2 == 0 && first + leading == n);
    out.append(setC ? startC : startB);

    qsizetype i = 0;
    while (i < n) {
        const int symbol = symbols[i];
        if (symbol == fnc1Marker) {
            out.append(fnc1);
            ++i;
            continue;
        }
        const qsizetype run = digitRun(symbols, i);
        if (setC) {
            if (run >= 2) {
                out.append((symbols[i] - '0') * 10 + (symbols[i + 1] - '0'));
                i += 2;
            } else {
                // Nothing is consumed here; the next round handles the symbol in set B. Going back
                // to C takes a run of at least 4 digits, so the loop cannot flip between the sets
                // for ever.
                out.append(switchB);
                setC = false;
            }
            continue;
        }
        const bool toEnd = i + run == n;
        // A switch costs one value, and a run in mid-text usually needs a second one to return to
        // B, hence 6 digits there but 4 at the end. Before an FNC1, 4 or 5 suffice, since the
        // marker can be written in C.
        const bool worthSwitch = (toEnd && run >= 4) || (!toEnd && run >= 6)
            || (!toEnd && (run == 4 || run == 5) && symbols[i + run] == fnc1Marker);
        if (worthSwitch) {
            // An odd run gives its first digit to set B so that the rest pairs up: the 12345 of
            // A12345 becomes 17, 99, 23, 45.
            if (run % 2 == 1) {
                out.append(symbols[i] - 32);
                ++i;
            }
            out.append(switchC);
            setC = true;
        } else {
            out.append(symbol - 32);
            ++i;
        }
    }

    // The start value and the first value after it both have weight 1.
    long long sum = out.front();
    for (qsizetype k = 1; k < out.size(); ++k)
        sum += (long long)out[k] * k;
    out.append(int(sum % 103));
    out.append(stop);
    return out;
}

std::expected<QList<int>, BarcodeError> values(const QString& text)
{
    // No value of more than twice as many UTF-16 units can be short enough:
    // refused before any character is looked at.
    if (text.size() > 2 * maxCharacters)
        return std::unexpected(tooLong());
    const QList<uint> scalars = text.toUcs4();
    if (scalars.isEmpty())
        return std::unexpected(BarcodeError::empty());
    for (uint scalar : scalars)
        if (scalar < 32 || scalar > 126)
            return std::unexpected(BarcodeError::invalidCharacters(
                QStringLiteral("Code 128 takes letters, digits, spaces and symbols (no accents or emoji).")));
    // Characters are tested first, so 100 letters with one accent among them are refused for the
    // accent.
    if (scalars.size() > maxCharacters)
        return std::unexpected(tooLong());
    QList<int> symbols;
    symbols.reserve(scalars.size());
    for (uint scalar : scalars)
        symbols.append(int(scalar));
    return values(symbols);
}

QList<bool> modules(const QList<int>& values)
{
    QList<bool> out;
    // A value is 11 modules wide and the stop character 13.
    out.reserve(values.size() * 11 + 2);
    for (int value : values) {
        if (value < 0 || value > stop)
            continue;  // never produced by the value choosers
        bool dark = true;
        for (const char* w = patterns[value]; *w; ++w) {
            for (int k = 0; k < *w - '0'; ++k)
                out.append(dark);
            dark = !dark;
        }
    }
    return out;
}

std::expected<LinearBarcode, BarcodeError> encode(const QString& text)
{
    auto vals = values(text);
    if (!vals)
        return std::unexpected(vals.error());
    LinearBarcode symbol;
    symbol.modules = modules(*vals);
    symbol.caption = LinearBarcode::Caption::centered(text);
    symbol.quietLeft = 10;
    symbol.quietRight = 10;
    return symbol;
}

} // namespace VodudAde::Code128
