#pragma once
// Converting pictures for printing: grey, threshold, error diffusion, and
// placing a picture inside a frame.
#include "Model/FieldStyles.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <optional>
#include <vector>

namespace VodudAde::ImageInk {

// One byte per pixel, 0 black to 255 white, rows from the top, packed.
using GrayBuffer = std::vector<std::uint8_t>;

// The largest grey buffer made, in pixels.
inline constexpr qint64 maxPixels = 40'000'000;

// The picture stretched over w × h pixels on white, in grey; none when the
// size is empty or above maxPixels, or the picture is null.
std::optional<GrayBuffer> gray(const QImage& picture, int width, int height);

// Each byte becomes 255 when it is at least `level`, else 0.
GrayBuffer threshold(const GrayBuffer& buffer, int level);

// Floyd–Steinberg error diffusion with integer shares (7, 3, 5, 1 sixteenths,
// quotients truncated toward zero), rows top to bottom, each left to right.
// Gives an empty buffer when the buffer does not hold width × height bytes.
GrayBuffer dither(const GrayBuffer& buffer, int width, int height);

// A Format_Grayscale8 picture of the buffer; none when the buffer does not
// hold width × height bytes.
std::optional<QImage> grayImage(const GrayBuffer& buffer, int width, int height);

// The picture converted for a style at w × h pixels: blackAndWhite is the
// grey thresholded at 128, dots the grey diffused, gray and color the grey
// itself. None as for `gray`.
std::optional<QImage> render(const QImage& picture, ImageStyle style, int width, int height);

// A size scaled to fit the rectangle with its aspect kept, placed
// horizontally by the alignment and centred vertically. The zero rectangle
// for an empty size.
QRectF fit(const QSizeF& size, const QRectF& rect, TextAlignment alignment);

} // namespace VodudAde::ImageInk
