#pragma once
// Data Matrix ECC 200: ASCII encodation, square sizes 10×10 to 132×132,
// Reed-Solomon error correction in interleaved blocks, standard placement.
#include "Barcode/BarcodeError.h"
#include "Barcode/MatrixBarcode.h"

#include <QList>
#include <QString>
#include <expected>
#include <optional>

namespace VodudAde::DataMatrix {

struct Size {
    int side = 0;     // modules per side, finder and timing edges included
    int region = 0;   // modules per side of one data region, without its edges
    int regions = 0;  // data regions per side
    int data = 0;     // data codewords
    int ecc = 0;      // error-correction codewords in all
    int blocks = 0;   // interleaved Reed-Solomon blocks
    bool operator==(const Size&) const = default;
};

struct SymbolCodewords {
    Size size;
    QList<int> codewords;  // padded data, then interleaved error correction
};

inline constexpr int maxCodewords = 1304;

// The 23 square sizes, smallest first.
const QList<Size>& sizes();

std::expected<MatrixBarcode, BarcodeError> encode(const QString& text);

// The data codewords of a text in ASCII encodation.
std::expected<QList<int>, BarcodeError> codewords(const QString& text);

// The chosen size and the whole codeword stream.
std::expected<SymbolCodewords, BarcodeError> symbolCodewords(const QString& text);

// The smallest size holding this many data codewords; none if none does.
std::optional<Size> size(int dataCodewords);

// Codewords padded to `count` with the randomised pad codewords.
QList<int> pad(const QList<int>& codewords, int count);

// The `count` error-correction codewords of one block's data codewords.
QList<int> errorCorrection(const QList<int>& data, int count);

} // namespace VodudAde::DataMatrix
