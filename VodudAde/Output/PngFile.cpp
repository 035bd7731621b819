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

// Label pictures are mostly blank paper with black bars and text. Rows
// repeat (a barcode's bars, the paper between lines): a row the same as the
// one above goes through the Up filter, as zeros, the others unfiltered,
// since the prediction filters only turn the soft edges of text into more
// distinct bytes. Measured a picture, against no filter at level 4:
// - grey rows deflate best as runs alone: 2,000 "FNSKU Label" pictures at
//   203 dpi take 0.27 ms and 7.6 KB against 0.55 ms and 6.8 KB; at 600 dpi
//   2.0 ms and 25 KB against 4.1 ms and 28 KB (level 1 is slower and 30 %
//   larger there);
// - colour repeats its inks every three bytes, which runs alone don't find
//   (twice the bytes): level 1 takes 5.6 ms and 94 KB against 15 ms and
//   85 KB for a colour design at 600 dpi. Its smaller hash table (memory
//   level 6) saves a fifth of the time for no more bytes: zlib sweeps the
//   table at every 32 KB of input, a colour picture's 3 MB a hundred times.
struct Deflating {
    int level;
    int strategy;
    int memoryLevel;
};
constexpr Deflating greyDeflating{1, Z_RLE, 8};
constexpr Deflating colourDeflating{1, Z_DEFAULT_STRATEGY, 6};
// The ICC profile, a few kilobytes deflated once a batch.
constexpr int profileLevel = 4;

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

// A compressor for each setting a thread, reset for each picture: setting
// one up costs a quarter of a megabyte of tables, as much as a label
// picture's pixels.
struct Compressor {
    explicit Compressor(Deflating how)
        : ok(deflateInit2(&z, how.level, Z_DEFLATED, 15, how.memoryLevel, how.strategy) == Z_OK)
    {
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
    ~Compressor()
    {
        if (ok)
            deflateEnd(&z);
    }
    z_stream z{};
    bool ok;
};

// Deflates `rows` (each `rowBytes` long, made by `row`) into `out`.
template <class Row> bool deflateRows(QByteArray& out, bool grey, int rows, qsizetype rowBytes, const Row& row)
{
    thread_local Compressor greyCompressor(greyDeflating);
    thread_local Compressor colourCompressor(colourDeflating);
    Compressor& compressor = grey ? greyCompressor : colourCompressor;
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

// The iCCP chunk of `space`, empty when it has no profile. Pictures of a
// batch share their colour space: its chunk is made once a thread.
QByteArray iccChunk(const QColorSpace& space)
{
    thread_local QColorSpace madeFor;
    thread_local QByteArray made;
    if (space == madeFor && !made.isEmpty())
        return made;
    QByteArray out;
    const QByteArray profile = space.iccProfile();
    uLongf size = compressBound(uLong(profile.size()));
    QByteArray packed(qsizetype(size), Qt::Uninitialized);
    if (!profile.isEmpty()
        && compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(profile.constData()),
                     uLong(profile.size()), profileLevel) == Z_OK) {
        // The name is Latin-1 of 1 to 79 characters.
        QByteArray name = space.description().toLatin1().left(79).trimmed();
        if (name.isEmpty() || name.contains('\0'))
            name = "ICC profile";
        const qsizetype chunk = openChunk(out, "iCCP");
        out.append(name);
        out.append(QByteArray(2, '\0')); // the name's end; deflate
        out.append(packed.constData(), qsizetype(size));
        closeChunk(out, chunk);
    }
    madeFor = space;
    made = out;
    return out;
}

} // namespace

std::optional<QByteArray> encode(const QImage& picture, int dpi)
{
    if (picture.isNull())
        return std::nullopt;
    const bool grey = picture.format() == QImage::Format_Grayscale8;
    const QImage pixels = grey ? picture : picture.convertToFormat(QImage::Format_RGB32);
    const int width = pixels.width(), height = pixels.height();
    // Each row: the filter byte, then the samples.
    const qsizetype rowBytes = 1 + qsizetype(width) * (grey ? 1 : 3);

    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    qsizetype chunk = openChunk(out, "IHDR");
    appendWord(out, quint32(width));
    appendWord(out, quint32(height));
    out.append(char(8));             // bits a sample
    out.append(char(grey ? 0 : 2));  // grey, or RGB
    out.append(QByteArray(3, '\0')); // deflate, adaptive filtering, no interlace
    closeChunk(out, chunk);

    if (!grey && pixels.colorSpace().isValid())
        out.append(iccChunk(pixels.colorSpace()));

    const quint32 perMeter = quint32(std::min<long>(std::lround(dpi / 0.0254), std::numeric_limits<qint32>::max()));
    chunk = openChunk(out, "pHYs");
    appendWord(out, perMeter);
    appendWord(out, perMeter);
    out.append(char(1)); // per metre
    closeChunk(out, chunk);

    chunk = openChunk(out, "IDAT");
    std::vector<char> row(size_t(rowBytes), 0);
    const qsizetype sourceBytes = qsizetype(width) * (grey ? 1 : 4);
    const bool deflated = deflateRows(out, grey, height, rowBytes, [&](int y) {
        const uchar* line = pixels.constScanLine(y);
        if (y > 0 && std::memcmp(line, pixels.constScanLine(y - 1), size_t(sourceBytes)) == 0) {
            // Up: each sample less the one above, all zero (still so after
            // an Up row).
            if (row[0] != 2)
                std::fill(row.begin(), row.end(), 0);
            row[0] = 2;
            return QByteArrayView(row.data(), rowBytes);
        }
        row[0] = 0;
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
