// Sheets that are one picture (a scan, a marketplace's sheet saved as an
// image): every label found and read, at the cost of a few drawings of the
// page, counted in processor time against poppler's own command in the same
// run, so that neither this machine's speed nor its load decides.
#include "Barcode/Barcode.h"
#include "Render/Canvas.h"
#include "Shipping/ConversionCheck.h"
#include "Shipping/LabelFit.h"
#include "Shipping/QuarterTurns.h"
#include "Shipping/ShippingDetector.h"
#include "Shipping/ShippingJob.h"
#include "Shipping/ShippingSamples.h"
#include "TestSupport/BarcodeDecode.h"
#include "TestSupport/Shipping/LabelPdfs.h"

#include <QFile>
#include <QPainter>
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

namespace {

// A 2.25 × 7 in strip label scanned at 300 dpi, lying where `rect` says on
// a Letter page that is one grey picture, standing upright once turned by
// `turn`: a frame and a Code 128 whose modules are each `module` points
// wide, their edges where they fall between the scan's pixels.
struct Strip {
    QRectF rect;
    QuarterTurn turn = QuarterTurn::none;
    double module = 0.5; // points
};
constexpr double scanDPI = 300, scanPixel = 72 / scanDPI;
constexpr QSizeF stripSize{162, 504};
const QString stripNumber = QStringLiteral("9400111899223344556677");

void drawStrip(Canvas& canvas, const Strip& strip)
{
    canvas.save();
    canvas.translate(strip.rect.x(), strip.rect.y());
    const QuarterTurn lying = QuarterTurns::adding(QuarterTurn::none, -int(strip.turn));
    canvas.concat(LabelFit::transform(QRectF(QPointF(0, 0), stripSize), lying, strip.rect.size()));
    canvas.setStroke(Qt::black);
    canvas.setLineWidth(1);
    canvas.strokeRect(QRectF(QPointF(4, 4), stripSize - QSizeF(8, 8)));
    const auto code = Barcode::make(Symbology::code128, stripNumber, false, false, false);
    QList<QRectF> bars;
    const QList<bool>& modules = code->linear()->modules;
    const double left = 120 * scanPixel, bottom = 1000 * scanPixel;
    for (int i = 0; i < modules.size(); ++i) {
        if (modules[i])
            bars << QRectF(left + i * strip.module, bottom, strip.module, 40);
    }
    canvas.setFill(Qt::black);
    canvas.fillRects(bars);
    canvas.restore();
}

// Whether the strip's number reads on the label page a printer gets at
// `dpi`, made into dots as a printer that makes only dots makes it (each
// dot black where the page is darker than mid-grey), read by another
// reader than the check's.
bool readsPrinted(const ShippingSourcePage& page, const QRectF& crop, QuarterTurn turn, std::int64_t dpi)
{
    ShippingItem item;
    item.crop = crop;
    item.turn = turn;
    ShippingOptions options;
    options.print.dpi = dpi;
    const int w = int(std::lround(288.0 * dpi / 72)), h = int(std::lround(432.0 * dpi / 72));
    QImage printed(w, h, QImage::Format_Grayscale8);
    printed.fill(255);
    {
        QPainter painter(&printed);
        Canvas canvas(painter, QSizeF(288, 432), dpi / 72.0);
        EXPECT_TRUE(ShippingJob::draw(ShippingPage::label(0), *page.source, {item}, options, std::nullopt, canvas,
                                      Calibration{}, InkMode::color));
    }
    for (int y = 0; y < h; ++y) {
        uchar* row = printed.scanLine(y);
        for (int x = 0; x < w; ++x)
            row[x] = row[x] < 128 ? 0 : 255;
    }
    for (const TestSupport::DecodedSymbol& symbol : TestSupport::decodeAll(printed)) {
        if (symbol.text == stripNumber)
            return true;
    }
    return false;
}

} // namespace

// A strip label from a 300 dpi scan, turned and scaled onto 4 × 6, whose
// bars are half a point wide reads printed at 300 dpi, but at a 203 dpi
// printer's its bars collapse into dots that don't read; a little wider,
// they read at both. The check reads the label as the printer makes it, in
// dots, and names the barcode lost where, and only where, the printed dots
// don't read.
TEST(PictureSheets, BarsLostAtThePrintersSharpnessAreNamed)
{
    const QRectF upright(900 * scanPixel, 600 * scanPixel, stripSize.width(), stripSize.height());
    const QRectF lying(225 * scanPixel, 1250 * scanPixel, stripSize.height(), stripSize.width());
    struct Case {
        QuarterTurn turn;
        double module;
        bool readsAt203;
    };
    const Case cases[] = {
        {QuarterTurn::none, 0.5, false},  {QuarterTurn::right, 0.5, false}, {QuarterTurn::left, 0.575, false},
        {QuarterTurn::none, 0.575, false}, {QuarterTurn::right, 0.65, true}, {QuarterTurn::left, 0.65, true},
    };
    for (const Case& c : cases) {
        const Strip strip{c.turn == QuarterTurn::none ? upright : lying, c.turn, c.module};
        SCOPED_TRACE(::testing::Message() << "modules of " << strip.module << " pt, turn " << int(strip.turn));
        const QByteArray pdf =
            LabelPdfs::picturePage(ShippingSamples::letter, scanDPI, [&](Canvas& canvas) { drawStrip(canvas, strip); });
        const auto source = ShippingSource::open(pdf);
        ASSERT_TRUE(source);
        const auto page = (*source)->page(1);
        ASSERT_TRUE(page);
        const QRectF crop = strip.rect.adjusted(-6, -6, 6, 6);
        EXPECT_TRUE(readsPrinted(*page, crop, strip.turn, 300));
        EXPECT_EQ(readsPrinted(*page, crop, strip.turn, 203), c.readsAt203);

        const ConversionCheck at203 = ConversionCheck::run(*page, crop, strip.turn, {288, 432}, 203);
        EXPECT_TRUE(at203.before.contains(stripNumber));
        EXPECT_EQ(at203.lost(), c.readsAt203 ? QStringList() : QStringList{stripNumber}) << at203.summary().toStdString();
        EXPECT_TRUE(ShippingJob::checkWarnings({at203}).isEmpty());
        const ConversionCheck at300 = ConversionCheck::run(*page, crop, strip.turn, {288, 432}, 300);
        EXPECT_TRUE(at300.isOK()) << at300.summary().toStdString();
        EXPECT_TRUE(ShippingJob::checkWarnings({at300}).isEmpty());
    }
}
