/*
 * Builds a barcode of a chosen type from a text, or returns the error that explains why it cannot.
 * make() hands the text to the encoder for that type and wraps the symbol, linear or matrix, in
 * one Barcode, while check() answers only whether the text will do and skips building the symbol
 * for several types. Both choose by type in their own switch, so a new type or a changed rule has
 * to be entered in both.
 */
#include "Barcode/Barcode.h"

#include "Barcode/Code128.h"
#include "Barcode/Code39.h"
#include "Barcode/DataMatrix.h"
#include "Barcode/EAN.h"
#include "Barcode/GS1.h"
#include "Barcode/ITF14.h"
#include "Barcode/QRCode.h"
#include "Model/LabelField.h"

namespace VodudAde {
namespace {

// Takes the encoder's result as an rvalue, so the symbol or the error is moved into the Barcode
// rather than copied.
template <class Symbol>
std::expected<Barcode, BarcodeError> wrap(std::expected<Symbol, BarcodeError>&& symbol)
{
    if (!symbol)
        return std::unexpected(std::move(symbol).error());
    return Barcode(Barcode::Case(std::move(*symbol)));
}

template <class T>
std::expected<void, BarcodeError> discard(const std::expected<T, BarcodeError>& result)
{
    if (!result)
        return std::unexpected(result.error());
    return {};
}

} // namespace

// A linear symbol can have different quiet zones left and right, while a matrix has the same on
// both sides: size 21 with quiet 4 gives 29. When linear() is empty, matrix() is dereferenced
// untested, so a Barcode must always hold one of the two.
int Barcode::totalWidth() const
{
    if (auto symbol = linear())
        return symbol->quietLeft + symbol->width() + symbol->quietRight;
    const MatrixBarcode& symbol = *matrix();
    return symbol.size + 2 * symbol.quiet;
}

std::expected<Barcode, BarcodeError> Barcode::make(Symbology symbology, const QString& value, bool addsCheckDigit,
                                                   bool code39Check, bool bearers)
{
    // Options reach only the types that use them: addsCheckDigit goes to GS1-128, UPC-A, EAN-13
    // and ITF-14, code39Check to Code 39 and bearers to ITF-14. For the others they are ignored.
    switch (symbology) {
    case Symbology::code128: return wrap(Code128::encode(value));
    case Symbology::code39: return wrap(Code39::encode(value, code39Check));
    case Symbology::gs1128: return wrap(GS1::encode(value, addsCheckDigit));
    case Symbology::upcA: return wrap(EAN::upcA(value, addsCheckDigit));
    case Symbology::ean13: return wrap(EAN::ean13(value, addsCheckDigit));
    case Symbology::itf14: return wrap(ITF14::encode(value, addsCheckDigit, bearers));
    case Symbology::qr: return wrap(QRCode::encode(value, QStringLiteral("M")));
    case Symbology::dataMatrix: return wrap(DataMatrix::encode(value));
    }
    // Reached only when symbology holds a value outside the cases above.
    return std::unexpected(BarcodeError::invalidCharacters(QStringLiteral("Unknown barcode type.")));
}

std::expected<Barcode, BarcodeError> Barcode::make(const LabelField& field, const QString& value)
{
    return make(field.symbology, value, field.addsMissingCheckDigit(), field.code39Check, field.bearerBars);
}

std::expected<void, BarcodeError> Barcode::check(Symbology symbology, const QString& value, bool addsCheckDigit,
                                                 bool code39Check)
{
    switch (symbology) {
    case Symbology::code128: {
        // Values and modules, no caption.
        auto values = Code128::values(value);
        // The modules are computed and dropped; the verdict comes from values alone.
        if (values)
            (void)Code128::modules(*values);
        return discard(values);
    }
    case Symbology::code39: return discard(Code39::encode(value, code39Check));
    case Symbology::gs1128: return discard(GS1::encode(value, addsCheckDigit));
    case Symbology::upcA: return discard(EAN::upcA(value, addsCheckDigit));
    case Symbology::ean13: return discard(EAN::ean13(value, addsCheckDigit));
    case Symbology::itf14: {
        // The verdict rests on the completed 14 digits. Bearer bars play no part, which is why
        // check() has no parameter for them.
        auto digits = EAN::complete(value, 14, QStringLiteral("ITF-14"), addsCheckDigit);
        if (digits) {
            (void)ITF14::modules(*digits);
            (void)ITF14::caption(*digits);
        }
        return discard(digits);
    }
    case Symbology::qr: {
        // Refuses a very long text before the UTF-8 copy is made. The byte count is still tested
        // below, since "é" is one unit but two bytes.
        if (value.size() > QRCode::maxBytes) // each UTF-16 unit is at least one byte
            return std::unexpected(BarcodeError::tooLong());
        const qsizetype bytes = value.toUtf8().size();
        if (bytes == 0)
            return std::unexpected(BarcodeError::empty());
        if (bytes > QRCode::maxBytes)
            return std::unexpected(BarcodeError::tooLong());
        return {};
    }
    case Symbology::dataMatrix: return discard(DataMatrix::codewords(value));
    }
    return std::unexpected(BarcodeError::invalidCharacters(QStringLiteral("Unknown barcode type.")));
}

} // namespace VodudAde
