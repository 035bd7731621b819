// Sheets that are one picture (a scan, a marketplace's sheet saved as an
// image): every label found and read, at the cost of a few drawings of the
// page, counted in processor time against poppler's own command in the same
// run, so that neither this machine's speed nor its load decides.
#include "Shipping/ConversionCheck.h"
#include "Shipping/ShippingDetector.h"
#include "Shipping/ShippingSamples.h"
#include "TestSupport/Shipping/LabelPdfs.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>
#include <sys/resource.h>

using namespace VodudAde;

namespace {

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double childrenSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The processor time of `pdftoppm -r 203` drawing the file's page.
[[maybe_unused]] double pdftoppmSeconds(const QByteArray& data)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.pdf"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    const double before = childrenSeconds();
    QProcess pdftoppm;
    pdftoppm.setStandardOutputFile(QProcess::nullDevice());
    pdftoppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("203"), path});
    EXPECT_TRUE(pdftoppm.waitForFinished(120000));
    EXPECT_EQ(pdftoppm.exitCode(), 0);
    return childrenSeconds() - before;
}

} // namespace

// Six small labels lying on their side in one 300 dpi grey picture: each is
// found whole, turned upright and read on the PDF and on the converted
// label, and the scan with every label's check costs no more than twenty
// times what poppler's command takes to draw the page. Drawn anew from the
// whole picture for every look, closer than the picture holds, they cost
// fifty times that and more.
TEST(PictureSheets, AScannedSheetConvertsEveryLabelInAFewDrawingsTime)
{
    const QByteArray data = LabelPdfs::scannedSheet();
    const double before = processSeconds();
    const auto scan = ShippingDetector::scan(data, ShippingPreset::automatic, {});
    ASSERT_TRUE(scan);
    const auto source = ShippingSource::open(data);
    ASSERT_TRUE(source);
    QList<ConversionCheck> checks;
    for (const ShippingItem& item : scan->items) {
        const auto page = (*source)->page(item.page + 1);
        ASSERT_TRUE(page);
        checks << ConversionCheck::run(*page, item.crop, item.turn, ShippingSamples::labelSize, 203);
    }
    [[maybe_unused]] const double used = processSeconds() - before;

    ASSERT_EQ(scan->items.size(), LabelPdfs::scannedSheetLabels);
    for (int n = 0; n < LabelPdfs::scannedSheetLabels; ++n) {
        SCOPED_TRACE(n + 1);
        const ShippingItem& item = scan->items[n];
        const QString tracking = ShippingSamples::tracking(n + 1);
        EXPECT_EQ(item.barcodes, QStringList{tracking});
        EXPECT_EQ(item.turn, QuarterTurn::right);
        EXPECT_TRUE(item.crop.adjusted(-4, -4, 4, 4).contains(LabelPdfs::scannedSheetLabel(n)));
        EXPECT_TRUE(checks[n].before.contains(tracking));
        EXPECT_TRUE(checks[n].isOK()) << checks[n].summary().toStdString();
    }
    EXPECT_TRUE(scan->unreadAreas.isEmpty());
    // The sanitizers slow this side down, not poppler's command.
#if !defined(__SANITIZE_ADDRESS__)
    const double drawing = pdftoppmSeconds(data);
    ASSERT_GT(drawing, 0);
    EXPECT_LT(used, 20 * drawing) << used << " s of processor time, pdftoppm " << drawing << " s";
#endif
}
