// A label recorded on one thread and played back on another paints the
// same pixels as the label drawn straight onto the picture.
#include "Model/BuiltIns.h"
#include "Render/Canvas.h"
#include "Render/LabelRenderer.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <thread>

using namespace VodudAde;

namespace {

// The scale is in pixels per point. No resolution is set on the image, so the tests pass the scale
// to Canvas themselves.
QImage paper(const LabelTemplate& tmpl, double scale)
{
    QImage image(int(std::round(tmpl.size.width * scale)), int(std::round(tmpl.size.height * scale)),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Gives each field its own template text as its value; image fields get a name in place of a
// picture.
ResolvedLabel sampleOf(const LabelTemplate& tmpl)
{
    ResolvedLabel label;
    for (const LabelField& field : tmpl.fields)
        label.values.insert(field.id, field.kind == FieldKind::image ? QStringLiteral("missing") : field.text);
    return label;
}

} // namespace

TEST(DisplayList, PlaysBackAsDrawnOnEveryBuiltIn)
{
    for (const LabelTemplate& tmpl : BuiltIns::templates()) {
        const ResolvedLabel label = sampleOf(tmpl);
        for (double scale : {203 / 72.0, 300 / 72.0}) {
            QImage direct = paper(tmpl, scale);
            {
                QPainter painter(&direct);
                Canvas canvas(painter, QSizeF(tmpl.size.width, tmpl.size.height), scale);
                LabelRenderer::draw(label, tmpl, canvas, InkMode::color);
            }
            DisplayList list;
            // The recording canvas gets no scale, while the one that replays does. Each scale
            // makes a fresh list, and the join ensures it is complete before it is read here.
            std::thread([&] {
                Canvas recording(list, QSizeF(tmpl.size.width, tmpl.size.height));
                LabelRenderer::draw(label, tmpl, recording, InkMode::color);
            }).join();
            ASSERT_FALSE(list.isEmpty());
            QImage replayed = paper(tmpl, scale);
            {
                QPainter painter(&replayed);
                Canvas canvas(painter, QSizeF(tmpl.size.width, tmpl.size.height), scale);
                list.replay(canvas);
            }
            // Compares pixel for pixel with no tolerance, so a rounding difference between
            // recording and drawing directly would fail.
            EXPECT_TRUE(replayed == direct) << tmpl.name.toStdString() << " at " << scale * 72;
        }
    }
}

TEST(DisplayList, BlankPaperLeavesOutWhiteFillsOnlyWhereNothingIsDrawn)
{
    // A white rectangle over ink still covers it; over blank paper it is left out.
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        Canvas canvas(painter, QSizeF(100, 100), 1.0);
        // Tells the canvas that the paper is still white. It has to come before the first fill,
        // while that is true.
        canvas.setBlankPaper();
        canvas.setFill(Qt::black);
        canvas.fillRect(QRectF(0, 0, 50, 100));
        canvas.setFill(Qt::white);
        canvas.fillRect(QRectF(0, 0, 20, 100)); // over ink: drawn
        canvas.fillRect(QRectF(60, 0, 40, 100)); // over paper: nothing to do
    }
    // The black covers x 0 to 50 and the white goes back over 0 to 20. So column 10 is white
    // again, column 30 keeps its ink and column 80 stays paper.
    EXPECT_EQ(image.pixel(10, 50), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(30, 50), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(80, 50), qRgb(255, 255, 255));
}
