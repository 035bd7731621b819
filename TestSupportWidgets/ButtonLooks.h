#pragma once
// How a button is drawn, read from its picture.
#include <QImage>
#include <QPushButton>

namespace TagsmithTest {

// Whether the button is drawn in the prominent style: filled with the accent
// inside its edge, left of its title.
inline bool drawnProminent(QPushButton* button)
{
    const QImage image = button->grab().toImage();
    const QColor inside = image.pixelColor(int(4 * image.devicePixelRatio()), image.height() / 2);
    return inside == button->palette().color(QPalette::Highlight);
}

} // namespace TagsmithTest
