#pragma once
// GS1 element strings (Application Identifiers and their values) and GS1-128.
#include "Barcode/BarcodeError.h"
#include "Barcode/LinearBarcode.h"

#include <QList>
#include <QString>
#include <expected>
#include <optional>

namespace VodudAde::GS1 {

// One Application Identifier.
struct AI {
    QString code;
    QString title;
    bool numeric = false;
    std::optional<int> fixed;
    int maxLength = 0;
    bool check = false;
    bool date = false;
};

// One parsed element: the AI's code and its value.
struct Element {
    QString ai;
    QString value;
    bool operator==(const Element&) const = default;
};

inline constexpr int maxCharacters = 48;
inline constexpr QChar groupSeparator = QChar(0x1D);

// The known AI for a code, the trade measures 3100–3699 included; none otherwise.
std::optional<AI> ai(const QString& code);

// Whether an element with this code is followed by FNC1 when another element comes after it.
bool needsSeparator(const QString& code);

// The elements of a "(AI)value" or plain element string, each checked against its AI.
std::expected<QList<Element>, BarcodeError> parse(const QString& text, bool addsCheckDigit);

// "(AI)value" pairs joined without spaces.
QString caption(const QList<Element>& elements);

// The Code 128 symbol list: a leading FNC1, the elements, FNC1 after variable-length ones.
QList<int> symbols(const QList<Element>& elements);

std::expected<QList<int>, BarcodeError> values(const QString& text, bool addsCheckDigit);

std::expected<LinearBarcode, BarcodeError> encode(const QString& text, bool addsCheckDigit);

} // namespace VodudAde::GS1
