#pragma once
// Test helper: reads every barcode in a picture with zxing-cpp.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

namespace VodudAde::TestSupport {

struct DecodedSymbol {
    QString text;                 // as UTF-8 text; GS1 group separators kept as U+001D
    QByteArray bytes;             // the raw bytes of the message
    QString format;               // zxing's name: "Code128", "EAN-13", "QRCode", "DataMatrix", …
    QString symbologyIdentifier;  // "]C1" for GS1-128, "]Q1" for QR, …
    QString ecLevel;              // QR: "L", "M", "Q" or "H"; empty for others
    bool hasECI = false;
};

// Every symbol found, trying harder and in rotations. Any image format; a
// transparent background counts as white.
QList<DecodedSymbol> decodeAll(const QImage& image);

} // namespace VodudAde::TestSupport
