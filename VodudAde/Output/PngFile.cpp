#include "Output/PngFile.h"

#include <QColorSpace>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include <zlib.h>

namespace VodudAde::PngFile {

namespace {

// Label pictures are mostly blank paper with black bars and text, whose
// rows repeat: deflate finds the repeats in unfiltered rows, and the
// prediction filters (Sub, Up, Paeth, or a choice per row) only turn the
// soft edges of text into more distinct bytes. Measured on 2,000 "FNSKU
// Label" pictures at 203 dpi, per picture against Qt's writer (libpng's
// choice of filter per row, level 6: 7.0 KB): no filter at level 1, 7.8 KB
// in a third of the time; level 4, 6.8 KB in 45 % of it; levels 5 to 9 add
// time for under 1 % of bytes; run-length only (Z_RLE) is no faster and
// twice the size.
constexpr int level = 4;

void appendWord(QByteArray& out, quint32 value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    out.append(bytes, 4);
}

// A chunk whose data is the bytes from `start` to the end of `out`, after
// the room left there for its length and type.
void closeChunk(QByteArray& out, qsizetype start)
{
    const qsizetype length = out.size() - start - 8;
    const quint32 n = quint32(length);
    for (int i = 0; i < 4; ++i)
        out[start + i] = char(n >> (24 - 8 * i));
    const auto* typeAndData = reinterpret_cast<const Bytef*>(out.constData() + start + 4);
    appendWord(out, quint32(crc32_z(crc32_z(0, nullptr, 0), typeAndData, size_t(length + 4))));
}

qsizetype openChunk(QByteArray& out, const char* type)
{
    const qsizetype start = out.size();
    appendWord(out, 0);
    out.append(type, 4);
    return start;
}

// One compressor a thread, reset for each picture: setting one up costs a
// quarter of a megabyte of tables, as much as a label picture's pixels.
struct Compressor {
    z_stream z{};
    bool ok = deflateInit2(&z, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    Compressor() = default;
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
    ~Compressor()
    {
        if (ok)
            deflateEnd(&z);
    }
};

// Deflates `rows` (each `rowBytes` long, made by `row`) into `out`.
template <class Row> bool deflateRows(QByteArray& out, int rows, qsizetype rowBytes, const Row& row)
{
    thread_local Compressor compressor;
    z_stream& z = compressor.z;
    if (!compressor.ok || deflateReset(&z) != Z_OK)
        return false;
    const qsizetype start = out.size();
    const auto grow = [&](qsizetype room) {
        const qsizetype used = start + qsizetype(z.total_out);
        out.resize(std::max(out.size() * 2, used + room));
        z.next_out = reinterpret_cast<Bytef*>(out.data()) + used;
        z.avail_out = uInt(std::min<qsizetype>(out.size() - used, std::numeric_limits<uInt>::max()));
    };
    // Label pictures deflate to about a tenth of their bytes.
    grow(rows * rowBytes / 8 + 1024);
    bool ok = true;
    for (int y = 0; y < rows && ok; ++y) {
        const QByteArrayView bytes = row(y);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        z.avail_in = uInt(bytes.size());
        while (ok && z.avail_in > 0) {
            if (z.avail_out == 0)
                grow(rowBytes);
            ok = deflate(&z, Z_NO_FLUSH) != Z_STREAM_ERROR;
        }
    }
    int result = Z_OK;
    while (ok && result == Z_OK) {
        if (z.avail_out == 0)
            grow(1024);
        result = deflate(&z, Z_FINISH);
        ok = result == Z_OK || result == Z_STREAM_END;
    }
    out.resize(start + qsizetype(z.total_out));
    return ok;
}

} // namespace

std::optional<QByteArray> encode(const QImage& picture, int dpi)
{
    if (picture.isNull())
        return std::nullopt;
    const bool grey = picture.format() == QImage::Format_Grayscale8;
    const QImage pixels = grey ? picture : picture.convertToFormat(QImage::Format_RGB32);
    const int width = pixels.width(), height = pixels.height();
    // Each row: the filter byte (0, none), then the samples.
    const qsizetype rowBytes = 1 + qsizetype(width) * (grey ? 1 : 3);

    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    qsizetype chunk = openChunk(out, "IHDR");
    appendWord(out, quint32(width));
    appendWord(out, quint32(height));
    out.append(char(8));             // bits a sample
    out.append(char(grey ? 0 : 2));  // grey, or RGB
    out.append(QByteArray(3, '\0')); // deflate, adaptive filtering, no interlace
    closeChunk(out, chunk);

    if (!grey && pixels.colorSpace().isValid()) {
        const QByteArray profile = pixels.colorSpace().iccProfile();
        uLongf size = compressBound(uLong(profile.size()));
        QByteArray packed(qsizetype(size), Qt::Uninitialized);
        if (!profile.isEmpty()
            && compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                         reinterpret_cast<const Bytef*>(profile.constData()), uLong(profile.size()), level) == Z_OK) {
            // The name is Latin-1 of 1 to 79 characters.
            QByteArray name = pixels.colorSpace().description().toLatin1().left(79).trimmed();
            if (name.isEmpty() || name.contains('\0'))
                name = "ICC profile";
            chunk = openChunk(out, "iCCP");
            out.append(name);
            out.append(QByteArray(2, '\0')); // the name's end; deflate
            out.append(packed.constData(), qsizetype(size));
            closeChunk(out, chunk);
        }
    }

    const quint32 perMeter = quint32(std::min<long>(std::lround(dpi / 0.0254), std::numeric_limits<qint32>::max()));
    chunk = openChunk(out, "pHYs");
    appendWord(out, perMeter);
    appendWord(out, perMeter);
    out.append(char(1)); // per metre
    closeChunk(out, chunk);

    chunk = openChunk(out, "IDAT");
    std::vector<char> row(size_t(rowBytes), 0);
    const bool deflated = deflateRows(out, height, rowBytes, [&](int y) {
        const uchar* line = pixels.constScanLine(y);
        if (grey) {
            std::memcpy(row.data() + 1, line, size_t(width));
        } else {
            const auto* argb = reinterpret_cast<const QRgb*>(line);
            char* rgb = row.data() + 1;
            for (int x = 0; x < width; ++x, rgb += 3) {
                rgb[0] = char(qRed(argb[x]));
                rgb[1] = char(qGreen(argb[x]));
                rgb[2] = char(qBlue(argb[x]));
            }
        }
        return QByteArrayView(row.data(), rowBytes);
    });
    if (!deflated)
        return std::nullopt;
    closeChunk(out, chunk);

    closeChunk(out, openChunk(out, "IEND"));
    return out;
}

} // namespace VodudAde::PngFile
