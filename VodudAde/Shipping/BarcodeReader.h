#pragma once
// Reads the barcodes on a grey picture of a page or a converted label, for
// finding and turning labels and for proving a converted label still scans.
#include <QImage>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QList>
#include <optional>

namespace VodudAde {

struct FoundBarcode {
    QString payload;   // never empty
    QString symbology; // the reader's name for it ("Code128", "QRCode", …)
    QRectF box;        // fractions of the picture, origin lower left, y up
    double degrees = 0; // bottom edge's angle, counter-clockwise, −180 … 180
    bool isLinear = true;

    bool operator==(const FoundBarcode& other) const;
};

size_t qHash(const FoundBarcode& barcode, size_t seed = 0);

namespace BarcodeReader {

// At most this many symbols are taken from one picture.
inline constexpr int maxSymbols = 32;

// The barcodes on the picture in the order they were found; the same payload
// found again where it overlaps an earlier box counts once.
QList<FoundBarcode> read(const QImage& image);
// The payloads; the empty set for no picture.
QSet<QString> payloads(const std::optional<QImage>& image);

} // namespace BarcodeReader

} // namespace VodudAde
