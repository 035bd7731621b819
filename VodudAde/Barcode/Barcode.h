#pragma once
// A barcode symbol, linear or matrix, and the front end that makes and checks
// barcode values for every symbology.
#include "Barcode/BarcodeError.h"
#include "Barcode/LinearBarcode.h"
#include "Barcode/MatrixBarcode.h"
#include "Model/Symbology.h"

#include <QString>
#include <expected>
#include <variant>

namespace VodudAde {

struct LabelField;

class Barcode {
public:
    using Case = std::variant<LinearBarcode, MatrixBarcode>;

    static Barcode linear(LinearBarcode symbol) { return Barcode(std::move(symbol)); }
    static Barcode matrix(MatrixBarcode symbol) { return Barcode(std::move(symbol)); }

    explicit Barcode(Case value) : value_(std::move(value)) {}

    const Case& value() const { return value_; }
    // The symbol when it is of that kind, else null.
    const LinearBarcode* linear() const { return std::get_if<LinearBarcode>(&value_); }
    const MatrixBarcode* matrix() const { return std::get_if<MatrixBarcode>(&value_); }

    // Width in modules, quiet zones included.
    int totalWidth() const;

    bool operator==(const Barcode&) const = default;

    // The symbol for a value, or the refusal of the symbology's encoder. The
    // value is passed on unchanged.
    static std::expected<Barcode, BarcodeError> make(Symbology symbology, const QString& value, bool addsCheckDigit,
                                                     bool code39Check, bool bearers);

    // The same with the symbology and options of a barcode line; a typed or
    // numbered value that is one digit short always gets its check digit.
    static std::expected<Barcode, BarcodeError> make(const LabelField& field, const QString& value);

    // Whether `make` would accept the value, doing no more work than needed;
    // refuses exactly as `make` does, except that a QR value is only tested
    // for emptiness and byte length.
    static std::expected<void, BarcodeError> check(Symbology symbology, const QString& value, bool addsCheckDigit,
                                                   bool code39Check);

private:
    Case value_;
};

} // namespace VodudAde
