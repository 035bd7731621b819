#pragma once
// Helpers for drawing tests: blank pictures at a resolution, ink bounds in
// points, and drawing one label.
#include "Render/Canvas.h"
#include "Render/LabelRenderer.h"

#include <QImage>
#include <QPainter>
#include <functional>

namespace VodudAde::RenderTest {

inline QImage blank(QSizeF points, double dpi)
{
    QImage image(qRound(points.width() * dpi / 72), qRound(points.height() * dpi / 72), QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    return image;
}

// Draws with a canvas of `points` onto a white picture at `dpi`.
inline QImage paint(QSizeF points, double dpi, const std::function<void(Canvas&)>& draw)
{
    QImage image = blank(points, dpi);
    QPainter painter(&image);
    {
        Canvas canvas(painter, points);
        draw(canvas);
    }
    painter.end();
    return image;
}

inline QImage label(const ResolvedLabel& resolved, const LabelTemplate& tmpl, double dpi, InkMode ink = InkMode::color)
{
    return paint(QSizeF(tmpl.size.width, tmpl.size.height), dpi,
                 [&](Canvas& canvas) { LabelRenderer::draw(resolved, tmpl, canvas, ink); });
}

// Bounds in label points (y up) of the pixels `isInk` accepts within an
// optional region (points); an empty rectangle when there are none.
inline QRectF inkBounds(const QImage& image, double dpi, const std::function<bool(QRgb)>& isInk,
                        QRectF region = QRectF())
{
    const double k = dpi / 72;
    const double heightPts = image.height() / k;
    int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
    int px0 = 0, py0 = 0, px1 = image.width(), py1 = image.height();
    if (!region.isNull()) {
        px0 = std::max(0, int(region.x() * k));
        px1 = std::min(image.width(), int(std::ceil((region.x() + region.width()) * k)));
        py0 = std::max(0, int((heightPts - region.y() - region.height()) * k));
        py1 = std::min(image.height(), int(std::ceil((heightPts - region.y()) * k)));
    }
    for (int y = py0; y < py1; ++y)
        for (int x = px0; x < px1; ++x)
            if (isInk(image.pixel(x, y))) {
                x0 = std::min(x0, x); x1 = std::max(x1, x);
                y0 = std::min(y0, y); y1 = std::max(y1, y);
            }
    if (x1 < 0)
        return QRectF();
    return QRectF(x0 / k, heightPts - (y1 + 1) / k, (x1 + 1 - x0) / k, (y1 + 1 - y0) / k);
}

inline bool dark(QRgb c) { return qGray(c) < 128; }

} // namespace VodudAde::RenderTest
