/*
 * Both functions only read the symbol, paint its dark modules one pixel at a time and return a new
 * image, so calls share no state.
 */
#pragma once
// Draws encoder output into pictures for the decoding tests: one square of
// `scale` pixels per module, quiet zones included, black on white.
#include "Barcode/LinearBarcode.h"
#include "Barcode/MatrixBarcode.h"

#include <QImage>

namespace VodudAde::TestDraw {

// Only the modules and quiet zones are used: captions, bearers and long bars are left out, and the
// bars are equally tall.
inline QImage linear(const LinearBarcode& symbol, int scale, int height = 60, QImage::Format format = QImage::Format_Grayscale8)
{
    const int total = symbol.quietLeft + symbol.width() + symbol.quietRight;
    // The 20 extra rows stay white, ten above and ten below the bars.
    QImage image(total * scale, height + 20, format);
    // QImage starts with uninitialised pixels, and the loops paint dark modules only, so the white
    // must come first.
    image.fill(Qt::white);
    for (int i = 0; i < symbol.width(); ++i)
        if (symbol.modules[i])
            for (int x = 0; x < scale; ++x)
                for (int y = 10; y < 10 + height; ++y)
                    image.setPixelColor((symbol.quietLeft + i) * scale + x, y, Qt::black);
    return image;
}

inline QImage matrix(const MatrixBarcode& symbol, int scale, QImage::Format format = QImage::Format_Grayscale8)
{
    const int total = symbol.size + 2 * symbol.quiet;
    QImage image(total * scale, total * scale, format);
    image.fill(Qt::white);
    for (int row = 0; row < symbol.size; ++row)
        for (int column = 0; column < symbol.size; ++column)
            if (symbol(column, row))
                for (int y = 0; y < scale; ++y)
                    for (int x = 0; x < scale; ++x)
                        image.setPixelColor((symbol.quiet + column) * scale + x, (symbol.quiet + row) * scale + y,
                                            Qt::black);
    return image;
}

} // namespace VodudAde::TestDraw
