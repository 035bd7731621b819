#pragma once
// A template's printing settings.
#include <QtGlobal>
#include <array>
#include <cstdint>

namespace VodudAde {

struct PrintSettings {
    bool rotate = false;   // print sideways (a quarter turn on the printer's page)
    double offsetX = 0;    // points the printing moves right
    double offsetY = 0;    // points the printing moves down
    std::int64_t dpi = 203; // the printer's resolution in dots per inch

    // Resolutions offered for dpi, in order.
    static constexpr std::array<std::int64_t, 3> resolutions{203, 300, 600};

    bool operator==(const PrintSettings&) const = default;
};

size_t qHash(const PrintSettings& print, size_t seed = 0);

} // namespace VodudAde
