/*
 * Does the colour arithmetic: reads and writes hex texts, measures luminance and contrast, and
 * from these picks black-only ink and paper and judges barcode colours. Channels made by
 * unclamped() may lie outside 0…1, so the conversions to bytes and to QColor clamp first, while
 * luminance uses the channels as stored. Luminance and the barcode check both rest on
 * linearChannel(), so a change there shifts the thresholds below.
 */
#include "Model/BarcodeContrast.h"
#include "Model/InkMode.h"
#include "Model/LabelColor.h"

#include "Core/Text.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace VodudAde {

namespace {

// Turns -0.0 into 0.0: the two compare equal, so colours holding them must hash alike too.
double zeroed(double v) { return v == 0 ? 0.0 : v; }

// A channel as a byte: clamped to 0…1 before any integer conversion (a
// hand-edited file may carry any number), × 255, halves away from zero.
int channelByte(double c)
{
    const double clamped = c > 0 ? (c < 1 ? c : 1.0) : 0.0; // NaN → 0
    return static_cast<int>(std::lround(clamped * 255.0));
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

std::optional<LabelColor> LabelColor::fromHex(const QString& text)
{
    QString rest = Text::trimSpacesTabs(text);
    rest.remove(u'#');
    if (rest.size() != 6)
        return std::nullopt;
    // Six hex digits; the number reader also takes "+" before five digits,
    // and "-" before five zeros.
    qsizetype first = 0;
    // A sign takes one of the six places: "+12345" reads as #012345 and "-00000" as black, but
    // "-00001" gives none.
    bool negative = false;
    if (rest.at(0) == u'+') {
        first = 1;
    } else if (rest.at(0) == u'-') {
        first = 1;
        negative = true;
    }
    std::uint32_t value = 0;
    for (qsizetype i = first; i < rest.size(); ++i) {
        const int d = hexDigit(rest.at(i));
        if (d < 0)
            return std::nullopt;
        value = value * 16 + std::uint32_t(d);
    }
    if (negative && value != 0)
        return std::nullopt;
    // C62828 splits into the bytes 198, 40 and 40, so red becomes 198 / 255, about 0.776.
    return LabelColor(((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0);
}

QString LabelColor::hex() const
{
    QString text = QStringLiteral("#");
    for (double c : {red, green, blue})
        text += QStringLiteral("%1").arg(channelByte(c), 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

QColor LabelColor::qColor() const
{
    auto unit = [](double c) { return c > 0 ? (c < 1 ? c : 1.0) : 0.0; };
    return QColor::fromRgbF(float(unit(red)), float(unit(green)), float(unit(blue)), 1.0f);
}

double linearChannel(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double LabelColor::luminance() const
{
    return 0.2126 * linearChannel(red) + 0.7152 * linearChannel(green) + 0.0722 * linearChannel(blue);
}

double LabelColor::contrast(const LabelColor& other) const
{
    const double a = luminance();
    const double b = other.luminance();
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

bool LabelColor::isNeutral() const
{
    // In luminance this means below 0.0025 on the black side or above 0.95 on the white side.
    return contrast(black) < 1.05 || contrast(white) < 1.05;
}

size_t qHash(const LabelColor& color, size_t seed)
{
    return qHashMulti(seed, zeroed(color.red), zeroed(color.green), zeroed(color.blue));
}

LabelColor paper(InkMode mode, const LabelColor& color)
{
    if (mode == InkMode::color)
        return color;
    // Uses the same 0.3 as ink() below: a background of luminance 0.2 becomes black paper with
    // white ink, and differing limits could put black on black.
    return color.luminance() < 0.3 ? LabelColor::black : LabelColor::white;
}

LabelColor ink(InkMode mode, const LabelColor& inkColor, const LabelColor& background)
{
    if (mode == InkMode::color)
        return inkColor;
    return background.luminance() < 0.3 ? LabelColor::white : LabelColor::black;
}

BarcodeContrast checkBarcodeContrast(const LabelColor& bars, const LabelColor& background)
{
    if (background.luminance() < 0.45)
        return BarcodeContrast::backgroundTooDark;
    // #C62828 on white leaves about 1 − 0.565 = 0.435 and stops here, although its contrast of
    // about 5.6 would pass the next check.
    if (linearChannel(background.red) - linearChannel(bars.red) < 0.5)
        return BarcodeContrast::warmBars;
    // The ratio does not tell which colour is lighter, but on a background of at least 0.45,
    // lighter bars within 0…1 reach at most 1.05 / 0.5 = 2.1, so passing means darker bars.
    if (bars.contrast(background) < 4.5)
        return BarcodeContrast::tooLight;
    return BarcodeContrast::ok;
}

std::optional<QString> message(BarcodeContrast verdict)
{
    switch (verdict) {
    case BarcodeContrast::ok:
        return std::nullopt;
    case BarcodeContrast::backgroundTooDark:
        return QStringLiteral("The background behind this barcode is too dark to scan. Use white or a pale colour "
                              "behind it.");
    case BarcodeContrast::warmBars:
        return QStringLiteral(u"Scanners can\u2019t see red, orange or yellow bars. Use black, dark blue or dark "
                              u"green for the barcode.");
    case BarcodeContrast::tooLight:
        return QStringLiteral("This barcode colour is too light to scan. Use black or a darker colour.");
    }
    return std::nullopt;
}

} // namespace VodudAde
