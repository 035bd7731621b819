// Generated sheets across what real downloads vary: each label is converted
// whole (its first and last words in its crop, on its own page), alone (no
// other label's tracking barcode in its crop) and upright, or the scan names
// it; and a scan of labels that all convert cleanly names nothing.
#include "Shipping/ShippingDetector.h"
#include "Shipping/ShippingJob.h"
#include "TestSupport/Shipping/SheetGenerator.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace VodudAde;
using SheetGenerator::Label;

namespace {

std::string text(const QRectF& r)
{
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(qRound(r.x()))
        .arg(qRound(r.y()))
        .arg(qRound(r.width()))
        .arg(qRound(r.height()))
        .toStdString();
}

bool holds(const QRectF& crop, const QPointF& point)
{
    return crop.normalized().contains(point);
}

// Whether the scan names something about this label: an area where it lies
// that wasn't converted, the converted label that holds its barcode as one
// holding several or as one in doubt, or its page's barcodes read outside
// every label when it wasn't converted at all.
bool named(const ShippingDetector::ShippingScan& scan, const Label& label, const QList<int>& holders)
{
    for (const ShippingDetector::PageArea& area : scan.unreadAreas) {
        if (area.page == label.page + 1 &&
            (holds(area.rect, label.rect.center()) || holds(area.rect, label.barcode.center())))
            return true;
    }
    for (int item : holders) {
        for (const ShippingDetector::Crowded& crowded : scan.crowdedLabels)
            if (crowded.item == item)
                return true;
        for (const ShippingDetector::Unsure& unsure : scan.unsureLabels)
            if (unsure.item == item)
                return true;
    }
    return holders.isEmpty() && scan.strayBarcodePages.contains(label.page + 1);
}

// What is wrong with how the scan took the sheet's labels, one line each.
QStringList faults(const SheetGenerator::Sheet& sheet, const ShippingDetector::ShippingScan& scan)
{
    QStringList found;
    bool allClean = true;
    for (const Label& label : sheet.labels) {
        QList<int> holders;
        for (const ShippingItem& item : scan.items) {
            if (item.page == label.page && holds(item.detectedCrop, label.barcode.center()))
                holders << item.id;
        }
        QString fault;
        if (holders.isEmpty()) {
            fault = QStringLiteral("not converted");
        } else {
            const ShippingItem& item = scan.items[holders.first()];
            const QRectF crop = item.detectedCrop.normalized().adjusted(-2, -2, 2, 2);
            if (!crop.contains(label.top) || !crop.contains(label.bottom))
                fault = QStringLiteral("cut: crop %1").arg(QString::fromStdString(text(crop)));
            for (const Label& other : sheet.labels) {
                if (&other != &label && other.page == label.page && holds(crop, other.barcode.center()))
                    fault = QStringLiteral("holds %1 too").arg(other.tracking);
            }
            if (fault.isEmpty() && item.detectedTurn != label.turn)
                fault = QStringLiteral("turned %1 for %2").arg(int(item.detectedTurn)).arg(int(label.turn));
        }
        if (fault.isEmpty()) {
            allClean = allClean && label.readable;
            continue;
        }
        allClean = false;
        if (!named(scan, label, holders))
            found << QStringLiteral("%1 on page %2 at %3: %4, and nothing says so")
                         .arg(label.tracking)
                         .arg(label.page + 1)
                         .arg(QString::fromStdString(text(label.rect)))
                         .arg(fault);
    }
    // A packing slip or an invoice beside a label stays off it.
    for (const SheetGenerator::Other& other : sheet.others) {
        for (const ShippingItem& item : scan.items) {
            if (item.page == other.page && !item.barcodes.isEmpty() && holds(item.detectedCrop, other.rect.center()))
                found << QStringLiteral("label %1 takes in the area at %2 beside it")
                             .arg(item.id + 1)
                             .arg(QString::fromStdString(text(other.rect)));
        }
    }
    // Labels that all convert cleanly leave nothing to name.
    if (allClean) {
        if (const auto note = ShippingJob::missedNote(scan))
            found << QStringLiteral("every label converts, yet: ") + *note;
    }
    return found;
}

} // namespace

TEST(ShippingDetector, EveryGeneratedLabelIsWholeAloneUprightOrNamed)
{
    // A dump of the sheets for a look: TAGSMITH_DUMP=folder.
    const QString dump = QString::fromLocal8Bit(qgetenv("TAGSMITH_DUMP"));
    const int first = qEnvironmentVariableIntValue("TAGSMITH_FIRST_SEED");
    const int count = qEnvironmentVariableIsSet("TAGSMITH_SEEDS") ? qEnvironmentVariableIntValue("TAGSMITH_SEEDS") : 120;
    for (int seed = first; seed < first + count; ++seed) {
        const SheetGenerator::Sheet sheet = SheetGenerator::generated(std::uint32_t(seed));
        ASSERT_FALSE(sheet.pdf.isEmpty()) << sheet.why.toStdString();
        if (!dump.isEmpty()) {
            QFile file(QDir(dump).filePath(QStringLiteral("sheet-%1.pdf").arg(seed)));
            if (file.open(QIODevice::WriteOnly))
                file.write(sheet.pdf);
        }
        const auto scan = ShippingDetector::scan(sheet.pdf, ShippingPreset::automatic, {});
        ASSERT_TRUE(scan) << sheet.why.toStdString();
        const QStringList wrong = faults(sheet, *scan);
        EXPECT_TRUE(wrong.isEmpty()) << sheet.why.toStdString() << "\n  " << wrong.join(QStringLiteral("\n  ")).toStdString();
    }
}
