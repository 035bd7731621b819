#include "Barcode/QRCode.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <string>

namespace VodudAde::QRCode {
namespace {

// No symbol holds more: 7089 digits at level L. Longer texts are refused
// without running the writer.
constexpr qsizetype writerLimit = 7089;

// zxing's writer levels (0–8) that give L, M, Q and H for QR codes.
int writerLevel(const QString& correction)
{
    if (correction == QLatin1String("L"))
        return 2;
    if (correction == QLatin1String("Q"))
        return 6;
    if (correction == QLatin1String("H"))
        return 8;
    return 4;
}

} // namespace

std::expected<MatrixBarcode, BarcodeError> encode(const QString& text, const QString& correction)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return std::unexpected(BarcodeError::empty());
    if (bytes.size() > writerLimit)
        return std::unexpected(BarcodeError::tooLong());

    // The writer converts its text to a character set. Left at its default
    // (ISO-8859-1, announced by no ECI), one code point per byte carries the
    // UTF-8 bytes through unchanged.
    std::wstring perByte;
    perByte.reserve(bytes.size());
    for (char b : bytes)
        perByte.push_back(wchar_t(static_cast<unsigned char>(b)));

    ZXing::BitMatrix matrix;
    try {
        matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                     .setEccLevel(writerLevel(correction))
                     .setMargin(0)
                     .encode(perByte, 0, 0);
    } catch (...) {
        return std::unexpected(BarcodeError::tooLong());
    }

    // Crop to the dark modules, so no margin survives whatever the writer adds.
    const int w = matrix.width();
    if (w < 1 || matrix.height() != w)
        return std::unexpected(BarcodeError::tooLong());
    int top = w, left = w, bottom = -1, right = -1;
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < w; ++x)
            if (matrix.get(x, y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    if (bottom < 0 || bottom - top != right - left)
        return std::unexpected(BarcodeError::tooLong());
    const int side = bottom - top + 1;
    if (side < 21 || (side - 21) % 4 != 0)
        return std::unexpected(BarcodeError::tooLong());

    QList<bool> cells(qsizetype(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            cells[qsizetype(y) * side + x] = matrix.get(left + x, top + y);
    return MatrixBarcode(side, std::move(cells), 4);
}

} // namespace VodudAde::QRCode
