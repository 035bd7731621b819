#pragma once
// A template's serial numbering.
#include <QString>
#include <QtGlobal>
#include <cstdint>

namespace VodudAde {

struct SerialSettings {
    std::int64_t start = 1;  // the first number
    std::int64_t step = 1;   // added for each next number
    std::int64_t digits = 4; // least number of digits written (leading zeros)
    bool perCopy = true;     // every copy its own number, else one per spreadsheet row

    // The largest start the line editor lets a user enter (10^12 − 1).
    static constexpr std::int64_t maxStart = 999'999'999'999;
    // Padding never goes beyond this many digits, whatever a hand-made file says.
    static constexpr std::int64_t maxPaddedDigits = 64;

    // 7 → "0007", −7 → "-0007", 12345 → "12345" with digits 4; the whole
    // 64-bit range, the most negative number included.
    QString format(std::int64_t number) const;

    bool operator==(const SerialSettings&) const = default;
};

size_t qHash(const SerialSettings& serial, size_t seed = 0);

} // namespace VodudAde
