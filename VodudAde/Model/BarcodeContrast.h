#pragma once
// Warns when a barcode's colours would not scan.
#include "Model/LabelColor.h"

#include <QString>
#include <optional>

namespace VodudAde {

enum class BarcodeContrast { ok, backgroundTooDark, warmBars, tooLight };

// First matching step wins: background luminance below 0.45; background
// red minus bar red (linearised) below 0.5; contrast below 4.5; else ok.
BarcodeContrast checkBarcodeContrast(const LabelColor& bars, const LabelColor& background);

// The sentence shown to the user; none for ok.
std::optional<QString> message(BarcodeContrast verdict);

} // namespace VodudAde
