/*
 * Checks the picture conversions on tiny buffers whose results can be worked out by hand, and the
 * larger or interpolated ones by bounds and counts. The pure buffer functions are tested first,
 * then drawing into grey, then `render`, which joins them, and last the placement arithmetic. Bad
 * sizes are tried along the way and must give an empty result rather than a partial one. No test
 * depends on another.
 */
#include "Images/ImageInk.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace VodudAde;
using ImageInk::GrayBuffer;

TEST(ImageInk, ThresholdSplitsAtTheLevel)
{
    // The level itself counts as white. No byte is below 0 and none reaches 256, so those levels
    // give all white and all black.
    const GrayBuffer in{0, 1, 127, 128, 129, 255};
    EXPECT_EQ(ImageInk::threshold(in, 128), (GrayBuffer{0, 0, 0, 255, 255, 255}));
    EXPECT_EQ(ImageInk::threshold(in, 0), GrayBuffer(6, 255));
    EXPECT_EQ(ImageInk::threshold(in, 256), GrayBuffer(6, 0));
}

TEST(ImageInk, DitherSpreadsIntegerErrorShares)
{
    struct Case {
        const char* what;
        int w, h;
        GrayBuffer in, out;
    };
    // In the first case 100 prints black and passes on 7 × 100 / 16 = 43, which lifts its
    // neighbour to 143, white. In the clamping case the last pixel stays at 120, black; an
    // unclamped error of 38 would add 16 and turn it white.
    const Case cases[] = {
        {"7/16 to the right", 2, 1, {100, 100}, {0, 255}},
        // -55 × 7 / 16 truncates toward zero to -24, leaving 128: white.
        // (Rounding down would give 127: black.)
        {"shares truncate toward zero", 2, 1, {200, 152}, {255, 255}},
        // 250 + 43 = 293 is clamped to 255 before its error is taken: no error.
        {"only the clamped value feeds the error", 3, 1, {100, 250, 120}, {0, 255, 0}},
        // 3/16 below-left, 5/16 below, 1/16 below-right; no serpentine order.
        {"shares reach the next row", 2, 2, {0, 0, 120, 128}, {0, 0, 0, 255}},
        {"all white stays white", 3, 2, GrayBuffer(6, 255), GrayBuffer(6, 255)},
        {"all black stays black", 3, 2, GrayBuffer(6, 0), GrayBuffer(6, 0)},
        {"a buffer of the wrong size gives nothing", 3, 3, GrayBuffer(6, 0), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImageInk::dither(c.in, c.w, c.h), c.out) << c.what;
}

TEST(ImageInk, DitherOfMidGreyIsAboutHalfBlack)
{
    const int w = 64, h = 64;
    const GrayBuffer out = ImageInk::dither(GrayBuffer(w * h, 128), w, h);
    ASSERT_EQ(out.size(), std::size_t(w * h));
    const auto black = std::count(out.begin(), out.end(), 0);
    // Blacks and whites together make up every pixel, so no in-between value is left. The share of
    // black is then only near a half, since error is lost at the edges and in truncation.
    EXPECT_EQ(black + std::count(out.begin(), out.end(), 255), w * h);
    EXPECT_NEAR(double(black) / (w * h), 0.5, 0.05);
}

TEST(ImageInk, GrayDrawsThePictureStretchedOnWhite)
{
    QImage picture(2, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(0, 0, 0, 255));
    picture.setPixel(1, 0, qRgba(0, 0, 0, 0)); // transparent reads as white paper
    const auto grey = ImageInk::gray(picture, 4, 2);
    ASSERT_TRUE(grey.has_value());
    ASSERT_EQ(grey->size(), 8u);
    // Only the outer columns are checked, and loosely, because smooth scaling may blend the
    // columns between. In a buffer 4 wide, index 4 is the first pixel of the second row.
    EXPECT_LT((*grey)[0], 30);
    EXPECT_GT((*grey)[3], 225);
    EXPECT_LT((*grey)[4], 30); // second row, packed right after the first
    EXPECT_GT((*grey)[7], 225);

    EXPECT_FALSE(ImageInk::gray(picture, 0, 5));
    EXPECT_FALSE(ImageInk::gray(picture, 5, -1));
    EXPECT_FALSE(ImageInk::gray(QImage(), 5, 5));
    EXPECT_FALSE(ImageInk::gray(picture, 8000, 6000)); // 48,000,000 pixels
    // The product is 2 to the power 60: it fits 64 bits, but in 32 bits it would overflow and
    // could slip under the limit.
    EXPECT_FALSE(ImageInk::gray(picture, 1 << 30, 1 << 30)); // no overflow
}

TEST(ImageInk, ConvertsAtTheLargestAllowedSize)
{
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(QColor(100, 100, 100));
    // 8000 × 5000 is exactly 40,000,000 pixels, so this shows that the limit itself is still
    // allowed.
    const auto image = ImageInk::render(picture, ImageStyle::blackAndWhite, 8000, 5000);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), QSize(8000, 5000));
    EXPECT_EQ(image->format(), QImage::Format_Grayscale8);
}

TEST(ImageInk, RendersEachStyle)
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(QColor(128, 128, 128));
    for (ImageStyle style : allCases<ImageStyle>()) {
        const auto image = ImageInk::render(picture, style, 16, 16);
        ASSERT_TRUE(image.has_value());
        // Collecting the distinct values tells the styles apart without depending on where each
        // dot falls. The grey of 128 sits right on the threshold, so black and white must give
        // only white.
        QSet<int> values;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                values.insert(qGray(image->pixel(x, y)));
        switch (style) {
        case ImageStyle::blackAndWhite: EXPECT_EQ(values, QSet<int>{255}); break;
        case ImageStyle::dots: EXPECT_EQ(values, (QSet<int>{0, 255})); break;
        case ImageStyle::gray:
        case ImageStyle::color: EXPECT_EQ(values, QSet<int>{128}); break;
        }
    }
}

TEST(ImageInk, GrayImageNeedsAFullBuffer)
{
    // A width of 3 doesn't fill a four-byte scan line, so copying the buffer in one block would
    // shift the second row. The pixel at (2, 1) is byte 1 × 3 + 2 = 5, which holds 40.
    const auto image = ImageInk::grayImage(GrayBuffer{0, 255, 10, 20, 30, 40}, 3, 2);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), QSize(3, 2));
    EXPECT_EQ(qGray(image->pixel(1, 0)), 255);
    EXPECT_EQ(qGray(image->pixel(2, 1)), 40);
    EXPECT_FALSE(ImageInk::grayImage(GrayBuffer(5), 3, 2));
    // Zero bytes do match 0 × 0, yet an empty picture is still refused.
    EXPECT_FALSE(ImageInk::grayImage(GrayBuffer(), 0, 0));
}

TEST(ImageInk, FitKeepsTheAspectAndCentresVertically)
{
    struct Case {
        QSizeF size;
        QRectF rect;
        TextAlignment alignment;
        QRectF expected;
    };
    using A = TextAlignment;
    const QRectF frame(10, 20, 50, 50);
    // In the first case the scale is min(50 / 200, 50 / 100) = 0.25, giving 50 × 25; the frame's
    // middle is at 45, so the top is 45 - 12.5 = 32.5. The 10 × 10 case shows that small pictures
    // are enlarged: scale 4, and half of the 60 left over puts it at 30.
    const Case cases[] = {
        {{200, 100}, frame, A::trailing, {10, 32.5, 50, 25}},
        {{100, 200}, frame, A::leading, {10, 20, 25, 50}},
        {{100, 200}, frame, A::center, {22.5, 20, 25, 50}},
        {{100, 200}, frame, A::trailing, {35, 20, 25, 50}},
        {{10, 10}, QRectF(0, 0, 100, 40), A::center, {30, 0, 40, 40}},
        {{0, 10}, frame, A::center, QRectF()},
        {{10, -1}, frame, A::center, QRectF()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImageInk::fit(c.size, c.rect, c.alignment), c.expected)
            << c.size.width() << "x" << c.size.height() << " " << qPrintable(rawValue(c.alignment));
}
