// The label card: the renderer's pixels unscaled at every display scale,
// rendered and composed only when its inputs change, white without a bitmap.
#include "Tagsmith/Parts/LabelImage.h"
#include "TestSupportWidgets/BenchModelTestSupport.h"

#include "Batch/Batch.h"
#include "Model/BuiltIns.h"
#include "Output/LabelPages.h"

#include <QPainter>
#include <gtest/gtest.h>
#include <cmath>

using namespace Tagsmith;
using namespace TagsmithTest;
using namespace VodudAde;

namespace {

struct CardFixture : ::testing::Test {
    ModelFolder folder;
    std::unique_ptr<BenchModel> model = folder.make();
    void TearDown() override { model->waitForWrites(); }
};

} // namespace

TEST_F(CardFixture, CardShowsTheRendererPixelsUnscaledAtEveryDisplayScale)
{
    model->setTemplate(*BuiltIns::named("Price Tag"));
    const ResolvedLabel label = Batch::sample(model->makeBatchInput(), 0);
    // The canvas's zoom for this label in a 700 × 500 view: no whole number.
    const double zoom = (700.0 - 96) / 162;
    const QSizeF card(162 * zoom, 90 * zoom);
    // An origin off the pixel grid at every scale.
    const QPointF origin(101.3, 37.7);
    // Drawn directly, and through the card composed once and copied.
    for (const bool composed : {false, true})
    for (double scale : {1.0, 1.25, 1.5, 2.0}) {
        SCOPED_TRACE(composed ? "composed" : "direct");
        QImage shot(QSize(int(700 * scale), int(500 * scale)), QImage::Format_ARGB32_Premultiplied);
        shot.setDevicePixelRatio(scale);
        shot.fill(Qt::gray);
        LabelImage image;
        const auto& bitmap = image.bitmap(label, model->template_(), zoom, InkMode::color, scale);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->size(), LabelRenderer::bitmapSize({162, 90}, zoom * scale));
        {
            QPainter painter(&shot);
            if (composed)
                image.paintCard(painter, origin, card, scale);
            else
                LabelImage::paint(painter, origin, card, bitmap, scale);
        }
        const QImage want = bitmap->convertToFormat(QImage::Format_RGB32);
        const QPointF aligned = LabelImage::pixelAligned(origin, scale);
        const QPoint at(qRound(aligned.x() * scale), qRound(aligned.y() * scale));
        const QImage got = shot.copy(QRect(at, want.size())).convertToFormat(QImage::Format_RGB32);
        // Inside the rounded corners and the outline every pixel is the renderer's.
        const int inset = int(std::ceil(LabelImage::cornerRadius(card) * scale)) + 2;
        int differing = 0;
        for (int y = inset; y < want.height() - inset; ++y)
            for (int x = inset; x < want.width() - inset; ++x)
                differing += got.pixel(x, y) != want.pixel(x, y);
        EXPECT_EQ(differing, 0) << "scale " << scale;
    }
}

TEST_F(CardFixture, CardRendersOnlyWhenItsInputsChange)
{
    model->setTemplate(*BuiltIns::named("Price Tag"));
    LabelImage image;
    const ResolvedLabel label = Batch::sample(model->makeBatchInput(), 0);
    image.bitmap(label, model->template_(), 2, InkMode::color, 1);
    image.bitmap(label, model->template_(), 2, InkMode::color, 1);
    EXPECT_EQ(image.renders(), 1);
    image.bitmap(label, model->template_(), 2, InkMode::color, 2);
    image.bitmap(label, model->template_(), 2, InkMode::blackOnly, 2);
    EXPECT_EQ(image.renders(), 3);
    // The design's name is not drawn: renaming renders nothing again.
    LabelTemplate changed = model->template_();
    changed.name = QStringLiteral("Another name");
    image.bitmap(label, changed, 2, InkMode::blackOnly, 2);
    EXPECT_EQ(image.renders(), 3);

    // The card is composed once per bitmap and size, and the copy looks
    // like the card drawn directly, shadow and corners included.
    const QSizeF card(324, 180);
    auto shot = [&](bool composed) {
        QImage picture(QSize(800, 500), QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(2);
        picture.fill(QColor(200, 200, 200));
        QPainter painter(&picture);
        if (composed)
            image.paintCard(painter, {20.3, 30.6}, card, 2);
        else
            LabelImage::paint(painter, {20.3, 30.6}, card, image.bitmap(label, changed, 2, InkMode::blackOnly, 2), 2);
        return picture;
    };
    const QImage direct = shot(false), copied = shot(true);
    shot(true);
    EXPECT_EQ(image.compositions(), 1);
    int worst = 0;
    for (int y = 0; y < direct.height(); ++y)
        for (int x = 0; x < direct.width(); ++x) {
            const QRgb a = direct.pixel(x, y), b = copied.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    EXPECT_LE(worst, 2); // the shadow's layers round differently on a clear picture
    changed.margin += 2;
    image.bitmap(label, changed, 2, InkMode::blackOnly, 2);
    shot(true);
    EXPECT_EQ(image.renders(), 4);
    EXPECT_EQ(image.compositions(), 2);
    // The corner follows the shorter displayed side.
    EXPECT_NEAR(LabelImage::cornerRadius({648, 360}), 10.8, 1e-9);
    EXPECT_NEAR(LabelImage::cornerRadius({216, 324}), 6.48, 1e-9);
}

TEST(LabelCardPaint, TooLargeABitmapGivesAWhiteCard)
{
    QImage shot(QSize(200, 200), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::black);
    {
        QPainter painter(&shot);
        LabelImage::paint(painter, QPointF(20, 20), QSizeF(160, 160), std::nullopt, 1);
    }
    EXPECT_EQ(shot.pixel(100, 100), qRgb(255, 255, 255));
}
