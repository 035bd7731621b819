#pragma once
// The line drawn around a label.
#include "Model/Enumeration.h"

#include <QString>
#include <array>

namespace VodudAde {

// `double_` is the case "double" (a C++ keyword); its raw text is "double".
enum class LabelBorder { none, thin, thick, double_, rounded, dashed };

template <>
struct EnumCases<LabelBorder> {
    static constexpr std::array cases{LabelBorder::none,    LabelBorder::thin,    LabelBorder::thick,
                                      LabelBorder::double_, LabelBorder::rounded, LabelBorder::dashed};
};

QString rawValue(LabelBorder border);
// "None", "Thin line", "Thick line", "Double line", "Rounded corners", "Dashed (cut line)".
QString title(LabelBorder border);

} // namespace VodudAde
