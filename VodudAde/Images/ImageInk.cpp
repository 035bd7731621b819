/*
 * Turns a picture into bytes that a one-colour printer can use, and works out where a picture sits
 * in a frame. `render` is the full path: `gray` scales the picture onto white and packs it, then
 * the style picks thresholding, dithering or neither, and `grayImage` wraps the bytes as a picture
 * again. The functions keep no state, and bad sizes give an empty result.
 */
#include "Images/ImageInk.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

namespace VodudAde::ImageInk {

namespace {

bool holds(const GrayBuffer& buffer, int width, int height)
{
    // The product is taken in 64 bits, since two int sides can overflow 32. Zero sides are refused
    // even when the buffer is empty too.
    return width > 0 && height > 0 && qint64(buffer.size()) == qint64(width) * height;
}

} // namespace

std::optional<GrayBuffer> gray(const QImage& picture, int width, int height)
{
    if (picture.isNull() || width <= 0 || height <= 0 || qint64(width) * height > maxPixels)
        return std::nullopt;
    // Painting straight into grey converts each colour by its luminance.
    QImage grey(width, height, QImage::Format_Grayscale8);
    if (grey.isNull())
        return std::nullopt;
    // Transparent parts of the picture let this white show through, like paper.
    grey.fill(Qt::white);
    {
        QPainter painter(&grey);
        if (!painter.isActive())
            return std::nullopt;
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRectF(0, 0, width, height), picture);
    }
    GrayBuffer out(std::size_t(width) * std::size_t(height));
    // QImage pads each scan line to a multiple of four bytes, so rows are copied one at a time: a
    // row 5 wide takes 8 bytes there but 5 here.
    for (int y = 0; y < height; ++y)
        std::memcpy(out.data() + std::size_t(y) * width, grey.constScanLine(y), std::size_t(width));
    return out;
}

GrayBuffer threshold(const GrayBuffer& buffer, int level)
{
    GrayBuffer out(buffer.size());
    std::transform(buffer.begin(), buffer.end(), out.begin(),
                   [level](std::uint8_t v) { return std::uint8_t(int(v) >= level ? 255 : 0); });
    return out;
}

GrayBuffer dither(const GrayBuffer& buffer, int width, int height)
{
    if (!holds(buffer, width, height))
        return {};
    GrayBuffer out(buffer.size(), 255);
    // Errors only reach the next row, so two rows of working values do.
    std::vector<int> row(width), next(width);
    for (int x = 0; x < width; ++x)
        row[x] = buffer[x];
    for (int y = 0; y < height; ++y) {
        const bool last = y + 1 >= height;
        // After the swap `next` still holds the finished row, so it must be reloaded before any
        // error is added to it.
        if (!last)
            for (int x = 0; x < width; ++x)
                next[x] = buffer[std::size_t(y + 1) * width + x];
        for (int x = 0; x < width; ++x) {
            const int a = row[x];
            const bool white = a > 127;
            out[std::size_t(y) * width + x] = white ? 255 : 0;
            // Clamping stops errors from building up: a value of -20 prints black and passes on
            // nothing.
            const int e = std::clamp(a, 0, 255) - (white ? 255 : 0);
            // Shares that fall outside the picture are dropped, as are the remainders: an error of
            // 100 passes on 43 + 18 + 31 + 6 = 98.
            if (x + 1 < width)
                row[x + 1] += 7 * e / 16;
            if (!last) {
                if (x > 0)
                    next[x - 1] += 3 * e / 16;
                next[x] += 5 * e / 16;
                if (x + 1 < width)
                    next[x + 1] += e / 16;
            }
        }
        std::swap(row, next);
    }
    return out;
}

std::optional<QImage> grayImage(const GrayBuffer& buffer, int width, int height)
{
    if (!holds(buffer, width, height))
        return std::nullopt;
    QImage image(width, height, QImage::Format_Grayscale8);
    if (image.isNull())
        return std::nullopt;
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), buffer.data() + std::size_t(y) * width, std::size_t(width));
    return image;
}

std::optional<QImage> render(const QImage& picture, ImageStyle style, int width, int height)
{
    auto grey = gray(picture, width, height);
    if (!grey)
        return std::nullopt;
    switch (style) {
    case ImageStyle::blackAndWhite: return grayImage(threshold(*grey, 128), width, height);
    case ImageStyle::dots: return grayImage(dither(*grey, width, height), width, height);
    case ImageStyle::gray:
    case ImageStyle::color: break;
    }
    return grayImage(*grey, width, height);
}

QRectF fit(const QSizeF& size, const QRectF& rect, TextAlignment alignment)
{
    // Written as a negated comparison so that NaN is refused too.
    if (!(size.width() > 0) || !(size.height() > 0))
        return QRectF();
    const double scale = std::min(rect.width() / size.width(), rect.height() / size.height());
    const double w = size.width() * scale, h = size.height() * scale;
    double factor = 0.5;
    switch (alignment) {
    case TextAlignment::leading: factor = 0; break;
    case TextAlignment::center: factor = 0.5; break;
    case TextAlignment::trailing: factor = 1; break;
    }
    // A picture 25 wide in a frame 50 wide leaves 25 over; trailing puts all of it on the left.
    const double x = rect.left() + (rect.width() - w) * factor;
    const double y = rect.center().y() - h / 2;
    return QRectF(x, y, w, h);
}

} // namespace VodudAde::ImageInk
