#include "Barcode/ITF14.h"

#include "Barcode/EAN.h"

namespace VodudAde::ITF14 {
namespace {

// Five elements per digit, 1 for wide.
constexpr const char* patterns[10] = {"00110", "10001", "01001", "11000", "00101",
                                      "10100", "01100", "00011", "10010", "01010"};

void append(QList<bool>& modules, bool dark, int width)
{
    for (int k = 0; k < width; ++k)
        modules.append(dark);
}

} // namespace

QList<bool> modules(const QList<int>& digits)
{
    QList<bool> out;
    out.reserve(4 + digits.size() * 9 + 5);
    append(out, true, 1);
    append(out, false, 1);
    append(out, true, 1);
    append(out, false, 1);
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2) {
        const char* bars = patterns[digits[i]];
        const char* spaces = patterns[digits[i + 1]];
        for (int k = 0; k < 5; ++k) {
            append(out, true, bars[k] == '1' ? wide : 1);
            append(out, false, spaces[k] == '1' ? wide : 1);
        }
    }
    append(out, true, wide);
    append(out, false, 1);
    append(out, true, 1);
    return out;
}

QString caption(const QList<int>& digits)
{
    return EAN::text(digits, 0, 1) + QLatin1Char(' ') + EAN::text(digits, 1, 2) + QLatin1Char(' ')
        + EAN::text(digits, 3, 5) + QLatin1Char(' ') + EAN::text(digits, 8, 5) + QLatin1Char(' ')
        + EAN::text(digits, 13, 1);
}

std::expected<LinearBarcode, BarcodeError> encode(const QString& value, bool addsCheckDigit, bool bearers)
{
    auto digits = EAN::complete(value, 14, QStringLiteral("ITF-14"), addsCheckDigit);
    if (!digits)
        return std::unexpected(digits.error());
    LinearBarcode symbol;
    symbol.modules = modules(*digits);
    symbol.caption = LinearBarcode::Caption::centered(caption(*digits));
    symbol.quietLeft = 10;
    symbol.quietRight = 10;
    symbol.bearers = bearers;
    return symbol;
}

} // namespace VodudAde::ITF14
