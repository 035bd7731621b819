#pragma once
// The small enumerations that style one line: picture style, alignment,
// font weight, price style and date style.
#include "Model/Enumeration.h"

#include <QString>
#include <array>

namespace VodudAde {

enum class ImageStyle { blackAndWhite, dots, gray, color };
template <>
struct EnumCases<ImageStyle> {
    static constexpr std::array cases{ImageStyle::blackAndWhite, ImageStyle::dots, ImageStyle::gray,
                                      ImageStyle::color};
};
QString rawValue(ImageStyle style);
// "Black and white", "Dots (for photos)", "Shades of gray", "Full colour".
QString title(ImageStyle style);

enum class TextAlignment { leading, center, trailing };
template <>
struct EnumCases<TextAlignment> {
    static constexpr std::array cases{TextAlignment::leading, TextAlignment::center, TextAlignment::trailing};
};
QString rawValue(TextAlignment alignment);

enum class FontWeight { regular, bold, heavy };
template <>
struct EnumCases<FontWeight> {
    static constexpr std::array cases{FontWeight::regular, FontWeight::bold, FontWeight::heavy};
};
QString rawValue(FontWeight weight);
// The weight trait the text is drawn with: regular 0, bold 0.4, heavy 0.56.
double trait(FontWeight weight);

enum class PriceStyle { plain, raisedCents };
template <>
struct EnumCases<PriceStyle> {
    static constexpr std::array cases{PriceStyle::plain, PriceStyle::raisedCents};
};
QString rawValue(PriceStyle style);

// `short_` is the case "short" (a C++ keyword); its raw text is "short".
enum class DateStyle { short_, medium, iso, monthYear, weekday };
template <>
struct EnumCases<DateStyle> {
    static constexpr std::array cases{DateStyle::short_, DateStyle::medium, DateStyle::iso, DateStyle::monthYear,
                                      DateStyle::weekday};
};
QString rawValue(DateStyle style);

} // namespace VodudAde
