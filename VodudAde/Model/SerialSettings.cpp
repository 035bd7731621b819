/*
 * Writes serial numbers with leading zeros and hashes the serial and print settings.
 */
#include "Model/PrintSettings.h"
#include "Model/SerialSettings.h"

#include <QHash>
#include <charconv>

namespace VodudAde {

QString SerialSettings::format(std::int64_t number) const
{
    // The magnitude as an unsigned number, so the most negative one is exact.
    const std::uint64_t magnitude =
        number < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
    // A 64-bit magnitude has at most 20 digits, so the conversion always fits.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
    const qsizetype count = result.ptr - buffer;
    // digits of zero or less is never above count and so adds no padding.
    const std::int64_t wanted = std::min(digits, maxPaddedDigits);
    QString text;
    if (number < 0)
        text += u'-';
    // The sign is not counted as a digit: -42 with digits 4 has count 2, gets two zeros and reads
    // "-0042".
    if (wanted > count)
        text += QString(qsizetype(wanted - count), u'0');
    text += QString::fromLatin1(buffer, count);
    return text;
}

size_t qHash(const SerialSettings& serial, size_t seed)
{
    return qHashMulti(seed, serial.start, serial.step, serial.digits, serial.perCopy);
}

size_t qHash(const PrintSettings& print, size_t seed)
{
    // Negative zero is hashed as zero because the two offsets compare equal.
    return qHashMulti(seed, print.rotate, print.offsetX == 0 ? 0.0 : print.offsetX,
                      print.offsetY == 0 ? 0.0 : print.offsetY, print.dpi);
}

} // namespace VodudAde
