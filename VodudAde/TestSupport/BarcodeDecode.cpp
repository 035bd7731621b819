// Brings a picture into one of two pixel layouts, 8-bit grey or 24-bit RGB, lets zxing-cpp search
// it and copies each valid result into Qt types. A null picture or one without symbols gives an
// empty list.
#define ZX_USE_UTF8 1
#include "TestSupport/BarcodeDecode.h"

#include <QPainter>
#include <ZXing/ReadBarcode.h>

namespace VodudAde::TestSupport {

QList<DecodedSymbol> decodeAll(const QImage& image)
{
    if (image.isNull())
        return {};
    QImage source = image;
    // Converting straight to RGB888 would drop the alpha and show whatever colour lies under
    // transparent pixels, often black, which hides dark bars. Painting over white first keeps the
    // contrast.
    if (source.hasAlphaChannel()) {
        QImage flat(source.size(), QImage::Format_RGB888);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, source);
        painter.end();
        source = flat;
    }
    const bool grey = source.format() == QImage::Format_Grayscale8 || source.format() == QImage::Format_Mono
        || source.format() == QImage::Format_MonoLSB || source.format() == QImage::Format_Grayscale16;
    source = source.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    // The view only points into `source`, so `source` must stay unchanged until the reading is
    // done. QImage pads rows to 4 bytes: 5 RGB pixels take 15 bytes but 16 in memory, hence the
    // explicit row length.
    const ZXing::ImageView view(source.constBits(), source.width(), source.height(),
                                grey ? ZXing::ImageFormat::Lum : ZXing::ImageFormat::RGB,
                                int(source.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    hints.setTryDownscale(true);

    QList<DecodedSymbol> found;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        DecodedSymbol symbol;
        symbol.text = QString::fromStdString(result.text());
        const ZXing::ByteArray& bytes = result.bytes();
        symbol.bytes = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        symbol.format = QString::fromLatin1(ZXing::ToString(result.format()));
        symbol.symbologyIdentifier = QString::fromStdString(result.symbologyIdentifier());
        symbol.ecLevel = QString::fromStdString(result.ecLevel());
        symbol.hasECI = result.hasECI();
        found.append(symbol);
    }
    return found;
}

} // namespace VodudAde::TestSupport
