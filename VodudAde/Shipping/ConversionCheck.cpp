#include "Shipping/ConversionCheck.h"

#include "Shipping/Alongside.h"
#include "Shipping/BarcodeReader.h"

#include <QHashFunctions>

#include <algorithm>

namespace VodudAde {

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
    constexpr double glanceDPI = 150;
    if (const auto glance = ShippingRenderer::cropImage(page, crop, glanceDPI);
        glance && !BarcodeReader::mayHoldSymbols(*glance, glanceDPI))
        return check;
    const auto source = ShippingRenderer::cropImage(page, crop, 300);
    // The label is drawn while the crop is read: the drawing waits for the
    // document, the reading doesn't need it.
    auto drawn = alongside([&] {
        return ShippingRenderer::labelImage(page, crop, turn, size, ShippingRenderer::printResolution(dpi), false);
    });
    check.before = BarcodeReader::payloads(source, BarcodeReader::Search::quickStart);
    const auto label = drawn.get();
    // A label whose barcodes all read at a glance has lost none: the thorough
    // search, which would only look for more, is left out.
    if (label) {
        if (auto quick = BarcodeReader::quickPayloads(*label, check.before)) {
            check.after = std::move(*quick);
            return check;
        }
    }
    check.after = BarcodeReader::payloads(label);
    return check;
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
    return qHashMulti(seed, check.before, check.after);
}

} // namespace VodudAde
