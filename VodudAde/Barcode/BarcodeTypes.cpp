/*
 * Turns a refused barcode value into the sentence shown to the user, and writes a linear symbol's
 * modules out as text.
 */
#include "Barcode/BarcodeError.h"
#include "Barcode/LinearBarcode.h"

namespace VodudAde {

QString BarcodeError::message() const
{
    if (auto v = std::get_if<InvalidCharacters>(&value_))
        return v->message;
    if (auto v = std::get_if<WrongLength>(&value_))
        return v->message;
    return {};
}

int BarcodeError::expected() const
{
    if (auto v = std::get_if<BadCheckDigit>(&value_))
        return v->expected;
    return -1;
}

QString BarcodeError::errorDescription() const
{
    // The kind is the variant's index cast to the enum, so the alternatives and the enumerators
    // must stay in the same order.
    switch (kind()) {
    case Kind::invalidCharacters:
    case Kind::wrongLength:
        return message();
    case Kind::badCheckDigit:
        return QStringLiteral("The last digit is the check digit; it should be %1.").arg(expected());
    case Kind::empty:
        return QStringLiteral("No barcode value.");
    case Kind::tooLong:
        return QStringLiteral("Too much text for this code.");
    }
    return {};
}

// One character per module, left to right: dark, dark, light gives 110.
QString LinearBarcode::bits() const
{
    QString text(modules.size(), QLatin1Char('0'));
    for (qsizetype i = 0; i < modules.size(); ++i)
        if (modules[i])
            text[i] = QLatin1Char('1');
    return text;
}

} // namespace VodudAde
