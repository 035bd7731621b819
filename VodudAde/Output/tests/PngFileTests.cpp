// Pictures written as PNG read back, through libpng, as the same pixels,
// the same kind of picture, resolution and colour space, whatever their
// size and however little they compress.
#include "Output/PngFile.h"

#include <QColorSpace>
#include <QImage>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace VodudAde;

namespace {

// Rows repeat `repeat` times, as down a barcode's bars.
QImage picture(QSize size, QImage::Format format, bool noise, int repeat = 1)
{
    QImage image(size, format);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int v = noise ? int(random.bounded(256)) : (x * 7 + y / repeat * 3) % 256;
            image.setPixel(x, y, format == QImage::Format_Grayscale8 ? uint(v) : qRgb(v, 255 - v, (v * 5) % 256));
        }
    if (format != QImage::Format_Grayscale8)
        image.setColorSpace(QColorSpace::SRgb);
    return image;
}

} // namespace

TEST(PngFile, ReadsBackAsTheSamePixels)
{
    struct Case {
        const char* why;
        QSize size;
        QImage::Format format;
        bool noise;
        int dpi;
        int repeat = 1;
    };
    const Case cases[] = {
        {"a grey label", {457, 254}, QImage::Format_Grayscale8, false, 203},
        {"a colour label", {675, 375}, QImage::Format_RGB32, false, 300},
        {"one pixel", {1, 1}, QImage::Format_Grayscale8, false, 72},
        {"one colour pixel", {1, 1}, QImage::Format_RGB32, false, 1},
        // Noise does not deflate: the output outgrows its first guess.
        {"grey noise", {640, 480}, QImage::Format_Grayscale8, true, 600},
        {"colour noise", {333, 517}, QImage::Format_RGB32, true, 1200},
        {"one long row", {5000, 1}, QImage::Format_RGB32, true, 203},
        // Rows the same as the one above go through another filter.
        {"grey bars", {457, 254}, QImage::Format_Grayscale8, false, 203, 5},
        {"colour bars", {300, 200}, QImage::Format_RGB32, false, 300, 7},
        {"one grey column", {1, 9}, QImage::Format_Grayscale8, false, 203, 4},
    };
    for (const Case& c : cases) {
        const QImage image = picture(c.size, c.format, c.noise, c.repeat);
        const auto png = PngFile::encode(image, c.dpi);
        ASSERT_TRUE(png) << c.why;
        const QImage back = QImage::fromData(*png, "png");
        ASSERT_FALSE(back.isNull()) << c.why;
        EXPECT_EQ(back.size(), c.size) << c.why;
        if (c.format == QImage::Format_Grayscale8) {
            EXPECT_EQ(back.format(), QImage::Format_Grayscale8) << c.why;
            EXPECT_EQ(quint8(png->at(25)), 0) << c.why; // PNG colour type grey
            EXPECT_EQ(back, image) << c.why;
        } else {
            EXPECT_EQ(quint8(png->at(25)), 2) << c.why; // truecolour, no alpha
            EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image) << c.why;
            EXPECT_EQ(back.colorSpace(), QColorSpace(QColorSpace::SRgb)) << c.why;
        }
        EXPECT_NEAR(back.dotsPerMeterX() * 0.0254, c.dpi, 0.02) << c.why;
        EXPECT_NEAR(back.dotsPerMeterY() * 0.0254, c.dpi, 0.02) << c.why;
    }
    EXPECT_FALSE(PngFile::encode(QImage(), 203));
}

TEST(PngFile, EachPictureCarriesItsOwnColourSpace)
{
    for (const auto named : {QColorSpace::SRgb, QColorSpace::DisplayP3, QColorSpace::SRgb, QColorSpace::AdobeRgb}) {
        QImage image = picture({40, 30}, QImage::Format_RGB32, false);
        image.setColorSpace(named);
        const auto png = PngFile::encode(image, 300);
        ASSERT_TRUE(png) << named;
        EXPECT_EQ(QImage::fromData(*png, "png").colorSpace(), QColorSpace(named)) << named;
    }
}
