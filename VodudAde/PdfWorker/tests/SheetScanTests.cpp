// A sheet of small labels scanned through the worker: what the scan names
// (labels that touch, labels whose barcodes don't read) comes back as the
// engine finds it in process.
#include "PdfWorker/WorkerPDF.h"
#include "Output/PdfPages.h"
#include "Render/Canvas.h"
#include "Shipping/ShippingSamples.h"

#include <gtest/gtest.h>

using namespace VodudAde;

TEST(PdfWorker, ASheetScanNamesWhatTheEngineNames)
{
    const QByteArray data =
        PdfPages::make(ShippingSamples::letter, 1, [](std::int64_t, Canvas& canvas) {
            // Two labels side by side, touching; below, two whose barcodes are
            // struck through with white.
            const QSizeF touching = ShippingSamples::labelSize * 0.44;
            ShippingSamples::drawLabel(canvas, QRectF(QPointF(150, 500), touching), QuarterTurn::none, 1);
            ShippingSamples::drawLabel(canvas, QRectF(QPointF(150 + touching.width(), 500), touching),
                                       QuarterTurn::none, 2);
            const QSizeF small = ShippingSamples::labelSize * 0.3;
            for (int i = 0; i < 2; ++i) {
                const QRectF label(QPointF(150 + i * (small.width() + 60), 200), small);
                ShippingSamples::drawLabel(canvas, label, QuarterTurn::none, 3 + i);
                canvas.setFill(Qt::white);
                canvas.fillRect(QRectF(label.center().x() - 1, label.top() + 4, 2, label.height() * 0.45));
            }
        }).value_or(QByteArray());
    ASSERT_FALSE(data.isEmpty());
    const auto local = ShippingDetector::scan(data, ShippingPreset::automatic, {});
    auto remote = WorkerPDF::open(data, std::make_unique<PdfWorker>(QStringLiteral(PDF_WORKER)));
    ASSERT_TRUE(local && remote);
    const auto scan = (*remote)->scan(ShippingPreset::automatic, {});
    ASSERT_TRUE(scan && *scan);
    const ShippingDetector::ShippingScan& found = **scan;
    EXPECT_EQ(found.items, local->items);
    EXPECT_EQ(found.crowdedLabels, (QList<ShippingDetector::Crowded>{{0, 2}}));
    EXPECT_EQ(found.unreadAreas.size(), 2);
    EXPECT_EQ(found.unreadAreas, local->unreadAreas);
    EXPECT_EQ(found.strayBarcodePages, local->strayBarcodePages);
}
