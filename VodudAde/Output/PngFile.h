#pragma once
// Label pictures as PNG files, written with zlib directly: a picture batch
// spends most of its time encoding, and the PNG writer of Qt offers neither
// the row filter nor the compression that suit labels (see PngFile.cpp for
// the measurements). Reads back, with any PNG reader, as the same pixels.
#include <QByteArray>
#include <QImage>
#include <optional>

namespace VodudAde::PngFile {

// An opaque picture as 8-bit grey (Format_Grayscale8) or 8-bit RGB (any
// other format, alpha dropped), marked `dpi` in both directions and
// carrying the picture's ICC colour profile when it has a colour space.
// None when the picture is null or zlib fails.
std::optional<QByteArray> encode(const QImage& picture, int dpi);

} // namespace VodudAde::PngFile
