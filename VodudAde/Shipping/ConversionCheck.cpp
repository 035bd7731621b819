#include "Shipping/ConversionCheck.h"

#include "Shipping/Alongside.h"
#include "Shipping/BarcodeReader.h"
#include "Shipping/ConverterMeasures.h"
#include "Shipping/InkMap.h"

#include <QHashFunctions>
#include <QThreadPool>

#include <algorithm>

namespace VodudAde {

namespace {

constexpr double glanceDPI = 150;

// Whether a coarse look at the crop shows something a barcode could be; a
// crop too large to look at is searched.
bool glanceShowsSymbols(const ShippingSourcePage& page, const QRectF& crop)
{
    const auto glance = ShippingRenderer::cropImage(page, crop, glanceDPI);
    return !glance || BarcodeReader::mayHoldSymbols(*glance, glanceDPI);
}

// Whether the label's own drawing spans less than a quarter of the label
// both ways: a crop far larger than its label (a page hundreds of inches
// wide, scaled whole) leaves a speck that neither a printer nor a scanner can
// use. The drawing is the largest block of what is printed, pale ink
// included, with gaps of up to a fifth of an inch closed: marks far from it
// (a page's corner marks, shrunk with the rest) don't make a speck larger,
// and a pale label around a dark code is the label, not the code.
bool shrunkToASpeck(const QImage& label, double dpi)
{
    const QImage grey = label.format() == QImage::Format_Grayscale8 ? label
                                                                    : label.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull() || !(dpi > 0))
        return false;
    // Looked at in cells as coarse as a page's ink map: a cell is printed
    // when any of its pixels is.
    const int cell = std::max(1, int(std::lround(dpi / ConverterMeasures::inkMapDPI)));
    InkMap map;
    map.width = (grey.width() + cell - 1) / cell;
    map.height = (grey.height() + cell - 1) / cell;
    map.unit = 72.0 * cell / dpi;
    map.pageSize = QSizeF(map.width * map.unit, map.height * map.unit);
    map.ink.assign(std::size_t(map.width) * map.height, 0);
    bool printed = false;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        std::uint8_t* out = map.ink.data() + std::size_t(y / cell) * map.width;
        for (int x = 0; x < grey.width(); ++x) {
            if (row[x] < ConverterMeasures::paleInkBelow) {
                out[x / cell] = 1;
                printed = true;
            }
        }
    }
    if (!printed)
        return false;
    const InkMap::Grid nothingMasked(map.ink.size(), 0);
    const QList<InkRegion> blocks = map.regions(nothingMasked, ConverterMeasures::speckGap);
    // Ink in bits too small to count as blocks is a speck whatever it spans.
    if (blocks.isEmpty())
        return true;
    const InkRegion* drawing = &blocks.first();
    for (const InkRegion& block : blocks) {
        if (block.pixels > drawing->pixels)
            drawing = &block;
    }
    const double w = double(grey.width()) * 72 / dpi, h = double(grey.height()) * 72 / dpi;
    return drawing->rect.width() < ConverterMeasures::speckBelow * w &&
           drawing->rect.height() < ConverterMeasures::speckBelow * h;
}

// The label's payloads against the crop's, read into `check.after`, and the
// label page looked at whole.
ConversionCheck readLabel(ConversionCheck check, const std::optional<QImage>& label, double dpi,
                          const ShippingSourcePage& page, const QRectF& crop, QuarterTurn turn, const QSizeF& size)
{
    check.shrunk = label && shrunkToASpeck(*label, dpi);
    // The whole page's reading holds every payload a quicker search could
    // stop at, and is the thorough search's own.
    QSet<QString> read;
    if (label) {
        check.printed = PrintedCheck::look(page, crop, turn, size, *label, check.before);
        for (const FoundBarcode& barcode : check.printed->barcodes)
            read.insert(barcode.payload);
        if (!check.before.isEmpty() && read.contains(check.before)) {
            check.after = std::move(read);
            return check;
        }
    }
    // A label whose barcodes all read at a glance has lost none: the thorough
    // search, which would only look for more, is left out.
    if (label) {
        if (auto quick = BarcodeReader::quickPayloads(*label, check.before)) {
            check.after = std::move(*quick);
            return check;
        }
    }
    check.after = label ? std::move(read) : QSet<QString>();
    return check;
}

} // namespace

ConversionCheck ConversionCheck::run(const ShippingSourcePage& page, const QRectF& crop, QuarterTurn turn,
                                     const QSizeF& size, std::int64_t dpi)
{
    ConversionCheck check;
    // A crop with nothing a barcode could be has none to lose, and the
    // searches below (the thorough one above all) cost most on a crop where
    // they find nothing: the page's scan, or else a coarse look, decides
    // whether they run.
    if (page.source && page.source->holdsNoSymbols(page.index))
        return check;
    const int printDPI = ShippingRenderer::printResolution(dpi);
    const auto draw = [page, crop, turn, size, printDPI] {
        return ShippingRenderer::labelImage(page, crop, turn, size, printDPI, false);
    };
    // A crop read ahead needs only the label drawn and read; the drawing
    // starts before the read is waited for.
    Alongside<std::optional<QImage>> drawn;
    if (const auto kept = page.source ? page.source->awaitAhead(page.index, crop) : std::nullopt) {
        drawn = alongside(draw);
        const ShippingSource::AheadRead read = kept->get();
        if (read.made) {
            if (!read.payloads) {
                const auto label = drawn.get();
                check.shrunk = label && shrunkToASpeck(*label, printDPI);
                if (label)
                    check.printed = PrintedCheck::look(page, crop, turn, size, std::nullopt);
                return check;
            }
            check.before = *read.payloads;
            return readLabel(std::move(check), drawn.get(), printDPI, page, crop, turn, size);
        }
    }
    if (!glanceShowsSymbols(page, crop)) {
        // Nothing to read on the PDF: the label is still looked at for size.
        const auto label = drawn.valid() ? drawn.get() : draw();
        check.shrunk = label && shrunkToASpeck(*label, printDPI);
        if (label)
            check.printed = PrintedCheck::look(page, crop, turn, size, std::nullopt);
        return check;
    }
    const auto source = ShippingRenderer::cropImage(page, crop, sourceDPI);
    // The label is drawn while the crop is read: the drawing waits for the
    // document, the reading doesn't need it.
    if (!drawn.valid())
        drawn = alongside(draw);
    check.before = BarcodeReader::payloads(source, BarcodeReader::Search::quickStart);
    return readLabel(std::move(check), drawn.get(), printDPI, page, crop, turn, size);
}

void ConversionCheck::readAhead(const ShippingSourcePage& page, const QRectF& crop)
{
    if (!page.source || !page.source->aheadPool() || page.source->holdsNoSymbols(page.index))
        return;
    auto reserved = page.source->reserveAhead(page.index, crop);
    if (!reserved)
        return;
    auto promise = std::make_shared<std::promise<ShippingSource::AheadRead>>(std::move(reserved->promise));
    page.source->aheadPool()->start([page, crop, promise, dropped = reserved->dropped, begun = reserved->begun] {
        // A check that wanted it before a thread took it reads the crop itself.
        if (begun->exchange(true))
            return;
        ShippingSource::AheadRead read;
        const std::function<bool()> stop = [dropped] { return dropped->load(); };
        try {
            // A crop too large to glance at is searched, as the check does;
            // a drawing given up leaves the read not made.
            const auto glance = ShippingRenderer::cropImage(page, crop, glanceDPI, stop);
            if (stop()) {
            } else if (glance && !BarcodeReader::mayHoldSymbols(*glance, glanceDPI)) {
                read.made = true;
            } else {
                const auto image = ShippingRenderer::cropImage(page, crop, sourceDPI, stop);
                if (!stop()) {
                    read.payloads = BarcodeReader::payloads(image, BarcodeReader::Search::quickStart);
                    read.made = true;
                }
            }
        } catch (...) {
            // Not made: the check reads the crop itself and meets the same
            // failure where it can be answered.
            read = {};
        }
        promise->set_value(std::move(read));
    });
}

QStringList ConversionCheck::lost() const
{
    QStringList missing;
    for (const QString& payload : before) {
        if (!after.contains(payload))
            missing << payload;
    }
    std::sort(missing.begin(), missing.end());
    return missing;
}

QString ConversionCheck::summary() const
{
    const qsizetype b = before.size(), a = after.size();
    const QStringList missing = lost();
    const qsizetype k = missing.size();
    if (shrunk && k == 0)
        return QStringLiteral("The label comes out far smaller than its size: check the crop.");
    if (b == 0 && a == 0)
        return QStringLiteral("No barcode could be read on the PDF to check.");
    if (b == 0)
        return QStringLiteral("Barcodes read: %1.").arg(a);
    if (k == 0)
        return b == 1 ? QStringLiteral("The barcode reads.") : QStringLiteral("All %1 barcodes read.").arg(b);
    QStringList shown;
    for (const QString& payload : missing)
        shown << (payload.size() > 24 ? payload.left(22) + QChar(0x2026) : payload);
    return QStringLiteral("%1 barcode%2 that read%3 on the PDF %4 read after converting: %5")
        .arg(k)
        .arg(k == 1 ? QString() : QStringLiteral("s"))
        .arg(k == 1 ? QStringLiteral("s") : QString())
        .arg(k == 1 ? QStringLiteral("doesn’t") : QStringLiteral("don’t"))
        .arg(shown.join(QStringLiteral(", ")));
}

size_t qHash(const ConversionCheck& check, size_t seed)
{
    return qHashMulti(seed, check.before, check.after, check.shrunk);
}

} // namespace VodudAde
