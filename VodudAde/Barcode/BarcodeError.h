#pragma once
// The refusal of a barcode value, with the sentence shown to the user.
#include <QString>
#include <variant>

namespace VodudAde {

class BarcodeError {
public:
    struct InvalidCharacters {
        QString message;
        bool operator==(const InvalidCharacters&) const = default;
    };
    struct WrongLength {
        QString message;
        bool operator==(const WrongLength&) const = default;
    };
    struct BadCheckDigit {
        int expected = 0;
        bool operator==(const BadCheckDigit&) const = default;
    };
    struct Empty {
        bool operator==(const Empty&) const = default;
    };
    struct TooLong {
        bool operator==(const TooLong&) const = default;
    };
    using Case = std::variant<InvalidCharacters, WrongLength, BadCheckDigit, Empty, TooLong>;

    enum class Kind { invalidCharacters, wrongLength, badCheckDigit, empty, tooLong };

    static BarcodeError invalidCharacters(const QString& message) { return BarcodeError(InvalidCharacters{message}); }
    static BarcodeError wrongLength(const QString& message) { return BarcodeError(WrongLength{message}); }
    static BarcodeError badCheckDigit(int expected) { return BarcodeError(BadCheckDigit{expected}); }
    static BarcodeError empty() { return BarcodeError(Empty{}); }
    static BarcodeError tooLong() { return BarcodeError(TooLong{}); }

    explicit BarcodeError(Case value) : value_(std::move(value)) {}

    const Case& value() const { return value_; }
    Kind kind() const { return static_cast<Kind>(value_.index()); }

    // The payload text of invalidCharacters and wrongLength; empty for the others.
    QString message() const;
    // The check digit a badCheckDigit value should end with; -1 for the others.
    int expected() const;

    // The text shown to the user.
    QString errorDescription() const;

    bool operator==(const BarcodeError&) const = default;

private:
    Case value_;
};

} // namespace VodudAde
