#define ZX_USE_UTF8 1
#include "Shipping/BarcodeReader.h"

#include <QPainter>
#include <QPolygonF>
#include <QHashFunctions>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace VodudAde {

bool FoundBarcode::operator==(const FoundBarcode& other) const
{
    return payload == other.payload && symbology == other.symbology && box.x() == other.box.x() &&
           box.y() == other.box.y() && box.width() == other.box.width() && box.height() == other.box.height() &&
           degrees == other.degrees && isLinear == other.isLinear;
}

size_t qHash(const FoundBarcode& b, size_t seed)
{
    return qHashMulti(seed, b.payload, b.symbology, b.box.x() + 0.0, b.box.y() + 0.0, b.box.width() + 0.0,
                      b.box.height() + 0.0, b.degrees + 0.0, b.isLinear);
}

namespace BarcodeReader {

namespace {

// Reads one symbol at a time and paints each one found white before the next
// read: the library's own several-symbol search merges repeated payloads in a
// way that can abort the process, and shipping pages often repeat a tracking
// barcode.
struct Picture {
    QImage grey;
};

// Reads dark and light along lines of a picture that doesn't change meanwhile,
// without going through the picture for every pixel.
class Samples {
public:
    explicit Samples(const QImage& grey)
        : m_bits(grey.constBits()), m_stride(grey.bytesPerLine()), m_width(grey.width()), m_height(grey.height())
    {
    }

    bool dark(double x, double y) const
    {
        const int ix = int(std::floor(x)), iy = int(std::floor(y));
        if (ix < 0 || iy < 0 || ix >= m_width || iy >= m_height)
            return false;
        return m_bits[iy * m_stride + ix] < 128;
    }

private:
    const uchar* m_bits;
    qsizetype m_stride;
    int m_width, m_height;
};

QPointF point(const ZXing::PointI& p)
{
    return QPointF(p.x, p.y);
}

// A linear read gives a quadrilateral only a scan line or two thick. Walk away
// from that line on both sides while the bars still show the same pattern, so
// the whole bar height is masked and boxed.
QPolygonF linearExtent(const Picture& picture, const QPointF& from, const QPointF& to)
{
    const QPointF along = to - from;
    const double length = std::hypot(along.x(), along.y());
    if (length < 1)
        return QPolygonF({from, to, to, from});
    const QPointF unitAlong = along / length;
    const QPointF normal(-unitAlong.y(), unitAlong.x());
    const int samples = int(length) + 1;
    const Samples pixels(picture.grey);
    auto at = [&](int i, double offset) {
        const QPointF p = from + unitAlong * double(i) + normal * offset;
        return pixels.dark(p.x(), p.y());
    };
    std::vector<char> reference(samples);
    for (int i = 0; i < samples; ++i)
        reference[i] = at(i, 0);
    const long darkCount = std::count(reference.begin(), reference.end(), 1);
    auto matches = [&](double offset) {
        long same = 0, dark = 0;
        for (int i = 0; i < samples; ++i) {
            const bool bit = at(i, offset);
            same += bit == bool(reference[i]);
            dark += bit;
        }
        // Mostly the same pattern, and still carrying bars.
        return same >= samples * 85 / 100 && dark * 2 >= darkCount;
    };
    const int limit = std::max(picture.grey.width(), picture.grey.height());
    int up = 0, down = 0;
    while (up < limit && matches(up + 1))
        ++up;
    while (down < limit && matches(-(down + 1)))
        ++down;
    const QPointF a = normal * double(up + 1), b = normal * double(-(down + 1));
    return QPolygonF({from + b, to + b, to + a, from + a});
}

} // namespace

namespace {

// The library's search as the reader uses it: one symbol at a time, every
// symbology, sideways too. The thorough search looks at every row and every
// place a symbol could start; the quick one looks at a few rows and the likely
// places, and finds a clearly printed symbol in a fraction of the time. Only a
// search that finds nothing costs about the same either way.
ZXing::DecodeHints searchHints(bool thorough)
{
    ZXing::DecodeHints hints;
    hints.setTryHarder(thorough);
    hints.setTryRotate(true);
    hints.setMaxNumberOfSymbols(1);
    return hints;
}

enum class Rounds {
    thorough,   // every round searches thoroughly
    quickFirst, // the first round tries the quick search before the thorough one
    quickOnly,  // quick searches, until one finds nothing
};

// Reads until a search finds nothing, or until every payload of `enough` has
// been found.
QList<FoundBarcode> readSymbols(const QImage& image, Rounds rounds, const QSet<QString>& enough = {})
{
    QList<FoundBarcode> found;
    if (image.isNull())
        return found;
    Picture picture{image.convertToFormat(QImage::Format_Grayscale8)};
    const double w = picture.grey.width(), h = picture.grey.height();
    static const ZXing::DecodeHints thorough = searchHints(true), quick = searchHints(false);

    for (int round = 0; round < maxSymbols; ++round) {
        const ZXing::ImageView view(picture.grey.constBits(), picture.grey.width(), picture.grey.height(),
                                    ZXing::ImageFormat::Lum, int(picture.grey.bytesPerLine()));
        const bool quickSearch = rounds == Rounds::quickOnly || (rounds == Rounds::quickFirst && round == 0);
        ZXing::Result result = ZXing::ReadBarcode(view, quickSearch ? quick : thorough);
        if (!result.isValid() && quickSearch && rounds != Rounds::quickOnly)
            result = ZXing::ReadBarcode(view, thorough);
        if (!result.isValid())
            break;
        const ZXing::Position& quad = result.position();
        const bool linear = !ZXing::BarcodeFormats(ZXing::BarcodeFormat::MatrixCodes).testFlag(result.format());
        const QPointF bottomLeft = point(quad.bottomLeft()), bottomRight = point(quad.bottomRight());
        QPolygonF area({point(quad.topLeft()), point(quad.topRight()), bottomRight, bottomLeft});
        if (linear) {
            // The scan line runs through the middle of the thin quadrilateral.
            const QPointF left = (point(quad.topLeft()) + bottomLeft) / 2;
            const QPointF right = (point(quad.topRight()) + bottomRight) / 2;
            area = linearExtent(picture, left, right);
        }
        QRectF pixels = area.boundingRect();
        // At least one pixel thick, so overlapping reads intersect.
        pixels.setWidth(std::max(1.0, pixels.width()));
        pixels.setHeight(std::max(1.0, pixels.height()));

        // Paint the symbol out before the next read, a little generously.
        {
            QPainter painter(&picture.grey);
            painter.setPen(QPen(Qt::white, 3));
            painter.setBrush(Qt::white);
            painter.drawPolygon(area);
        }

        const QString payload = QString::fromStdString(result.text());
        if (payload.isEmpty())
            continue;
        FoundBarcode barcode;
        barcode.payload = payload;
        barcode.symbology = QString::fromLatin1(ZXing::ToString(result.format()));
        // y flipped: the picture's rows run down, the box's y runs up.
        barcode.box = QRectF(pixels.x() / w, (h - pixels.bottom()) / h, pixels.width() / w, pixels.height() / h);
        barcode.degrees = std::atan2(-(bottomRight.y() - bottomLeft.y()), bottomRight.x() - bottomLeft.x()) * 180.0 /
                          std::numbers::pi;
        barcode.isLinear = linear;
        const bool repeated = std::any_of(found.cbegin(), found.cend(), [&](const FoundBarcode& earlier) {
            return earlier.payload == barcode.payload && earlier.box.intersects(barcode.box);
        });
        if (!repeated)
            found.append(barcode);
        if (!enough.isEmpty() && std::all_of(enough.cbegin(), enough.cend(), [&](const QString& wanted) {
                return std::any_of(found.cbegin(), found.cend(),
                                   [&](const FoundBarcode& read) { return read.payload == wanted; });
            }))
            break;
    }
    return found;
}

} // namespace

QList<FoundBarcode> read(const QImage& image)
{
    return readSymbols(image, Rounds::thorough);
}

QSet<QString> payloads(const std::optional<QImage>& image, Search search)
{
    QSet<QString> texts;
    if (!image)
        return texts;
    for (const FoundBarcode& barcode :
         readSymbols(*image, search == Search::quickStart ? Rounds::quickFirst : Rounds::thorough))
        texts.insert(barcode.payload);
    return texts;
}

std::optional<QSet<QString>> quickPayloads(const QImage& image, const QSet<QString>& wanted)
{
    if (wanted.isEmpty())
        return std::nullopt;
    QSet<QString> texts;
    for (const FoundBarcode& barcode : readSymbols(image, Rounds::quickOnly, wanted))
        texts.insert(barcode.payload);
    if (!texts.contains(wanted))
        return std::nullopt;
    return texts;
}

} // namespace BarcodeReader

} // namespace VodudAde
