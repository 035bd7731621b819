#pragma once
// How a printer puts ink on paper, and how black-only printing turns
// colours into black or white.
#include "Model/LabelColor.h"

namespace VodudAde {

enum class InkMode { color, blackOnly };

// The colour the paper is drawn in: unchanged in colour; in black-only,
// black when its luminance is below 0.3, else white.
LabelColor paper(InkMode mode, const LabelColor& color);
// The colour ink is drawn in over a background: unchanged in colour; in
// black-only the ink is ignored: white over a background of luminance
// below 0.3, else black.
LabelColor ink(InkMode mode, const LabelColor& inkColor, const LabelColor& background);

} // namespace VodudAde
