// The label finder's costs on a Letter page with one label (each step of the
// scan on its own, the whole scan, one barcode check at 203 dpi, the quick
// test for downloads) and the scan of a 250-page PDF with its peak memory;
// and the conversion, the first request of a document and a 300-dpi page
// through the PDF worker beside the same in process.
#include "Core/Allocator.h"
#include "PdfWorker/WorkerPDF.h"
#include "Shipping/BarcodeReader.h"
#include "Shipping/ConversionCheck.h"
#include "Shipping/InkMap.h"
#include "Shipping/ShippingDetector.h"
#include "Shipping/ShippingJob.h"
#include "Shipping/ShippingSamples.h"
#include "TestSupport/Shipping/LabelPdfs.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <thread>

using namespace VodudAde;

namespace {

const QByteArray& letter()
{
    static const QByteArray data = LabelPdfs::make(LabelPdfs::Case::letterTopHalf);
    return data;
}

ShippingSourcePage letterPage()
{
    // Never destroyed: a document closed after main returns would reach
    // into the PDF library's statics, already gone by then.
    static const auto* source = new std::shared_ptr<ShippingSource>(ShippingSource::open(letter()).value());
    return *(*source)->page(1);
}

// The label on that page as the scan finds it.
const QRectF letterCrop(51, 411, 246, 366);

void BM_RenderPageAt150(benchmark::State& state)
{
    const ShippingSourcePage page = letterPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(ShippingRenderer::pageImage(page, 150));
}

void BM_ReadBarcodesOnPage(benchmark::State& state)
{
    const QImage image = *ShippingRenderer::pageImage(letterPage(), 150);
    for (auto _ : state)
        benchmark::DoNotOptimize(BarcodeReader::read(image));
}

void BM_InkMapAndRegions(benchmark::State& state)
{
    const ShippingSourcePage page = letterPage();
    const QSizeF size = ShippingRenderer::size(page);
    for (auto _ : state) {
        const auto map = InkMap::fromImage(*ShippingRenderer::pageImage(page, 50), size);
        const InkMap::Grid mask = map->erase(map->cutLines());
        benchmark::DoNotOptimize(map->regions(mask, 14));
    }
}

void BM_ScanLetterPage(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ShippingDetector::scan(letter(), ShippingPreset::automatic, {}));
}

void BM_CheckAt203(benchmark::State& state)
{
    const ShippingSourcePage page = letterPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ConversionCheck::run(page, letterCrop, QuarterTurn::none, {288, 432}, 203));
}

// The check's four steps on their own: the source crop drawn at 300 dpi and
// read, the label drawn at 203 dpi and read for the crop's payloads.
void BM_CheckCropAt300(benchmark::State& state)
{
    const ShippingSourcePage page = letterPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(ShippingRenderer::cropImage(page, letterCrop, 300));
}

void BM_CheckReadCrop(benchmark::State& state)
{
    const QImage image = *ShippingRenderer::cropImage(letterPage(), letterCrop, 300);
    for (auto _ : state)
        benchmark::DoNotOptimize(BarcodeReader::payloads(image, BarcodeReader::Search::quickStart));
}

void BM_CheckLabelAt203(benchmark::State& state)
{
    const ShippingSourcePage page = letterPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ShippingRenderer::labelImage(page, letterCrop, QuarterTurn::none, {288, 432}, 203, false));
}

void BM_CheckReadLabel(benchmark::State& state)
{
    const QImage image =
        *ShippingRenderer::labelImage(letterPage(), letterCrop, QuarterTurn::none, {288, 432}, 203, false);
    const QSet<QString> before = BarcodeReader::payloads(*ShippingRenderer::cropImage(letterPage(), letterCrop, 300));
    for (auto _ : state)
        benchmark::DoNotOptimize(BarcodeReader::quickPayloads(image, before));
}

void BM_ConvertedPdf(benchmark::State& state)
{
    const auto scan = ShippingDetector::scan(letter(), ShippingPreset::automatic, {});
    for (auto _ : state)
        benchmark::DoNotOptimize(ShippingJob::pdf(letter(), scan->items, ShippingOptions{}, std::nullopt));
}

// What Save PDF does for one Letter page with one label: scan, one check at
// 203 dpi, the converted PDF; and, in the same run, poppler's own command
// drawing that page at 203 dpi for comparison.
void BM_ConvertLetterPage(benchmark::State& state)
{
    for (auto _ : state) {
        const auto scan = ShippingDetector::scan(letter(), ShippingPreset::automatic, {});
        const auto source = ShippingSource::open(letter()).value();
        for (const ShippingItem& item : scan->items)
            benchmark::DoNotOptimize(
                ConversionCheck::run(*source->page(item.page + 1), item.crop, item.turn, {288, 432}, 203));
        benchmark::DoNotOptimize(ShippingJob::pdf(letter(), scan->items, ShippingOptions{}, std::nullopt));
    }
}

// The same for ten Letter pages of a label and its order summary each, in
// process: the one to run under a profiler.
void BM_ConvertTenLetterPages(benchmark::State& state)
{
    static const QByteArray data =
        ShippingSamples::pdf(QList<ShippingSamples::Layout>(10, ShippingSamples::Layout::topHalf)).data;
    for (auto _ : state) {
        const auto scan = ShippingDetector::scan(data, ShippingPreset::automatic, {});
        const auto source = ShippingSource::open(data).value();
        for (const ShippingItem& item : scan->items)
            benchmark::DoNotOptimize(
                ConversionCheck::run(*source->page(item.page + 1), item.crop, item.turn, {288, 432}, 203));
        benchmark::DoNotOptimize(ShippingJob::pdf(data, scan->items, ShippingOptions{}, std::nullopt));
    }
}

// A worker started ahead of need, as the application keeps one: its start
// is left out of the time, as it happens while the user does something else.
std::unique_ptr<PdfWorker> startedWorker(benchmark::State& state)
{
    state.PauseTiming();
    auto worker = std::make_unique<PdfWorker>();
    worker->start();
    // Up, warm and answering, as it is by the time the user has chosen a file.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    (void)looksLikeShippingLabel(*worker, QByteArray());
    state.ResumeTiming();
    return worker;
}

void BM_ConvertLetterPageInWorker(benchmark::State& state)
{
    for (auto _ : state) {
        const auto pdf = WorkerPDF::open(letter(), startedWorker(state)).value();
        const auto scan = pdf->scan(ShippingPreset::automatic, {}).value();
        for (const ShippingItem& item : scan->items)
            benchmark::DoNotOptimize(pdf->check(item.page, item.crop, item.turn, {288, 432}, 203));
        benchmark::DoNotOptimize(pdf->convert(scan->items, ShippingOptions{}, std::nullopt));
        state.PauseTiming();
        pdf->release();
        state.ResumeTiming();
    }
}

// The first request of a new document: opening it.
void BM_OpenLetterPage(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ShippingSource::open(letter()));
}

void BM_OpenLetterPageInWorker(benchmark::State& state)
{
    for (auto _ : state) {
        const auto pdf = WorkerPDF::open(letter(), startedWorker(state));
        benchmark::DoNotOptimize(pdf);
        state.PauseTiming();
        (*pdf)->release();
        state.ResumeTiming();
    }
}

void BM_LetterPageAt300(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ShippingRenderer::pageImage(letterPage(), 300));
}

void BM_LetterPageAt300InWorker(benchmark::State& state)
{
    const auto pdf = WorkerPDF::open(letter(), std::make_unique<PdfWorker>()).value();
    for (auto _ : state)
        benchmark::DoNotOptimize(pdf->picture({PdfProtocol::Picture::Kind::page, 0, {}, {}, {}, 300, true}));
}

void BM_PdftoppmLetterPage(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("letter.pdf"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(letter());
    file.close();
    for (auto _ : state) {
        QProcess pdftoppm;
        pdftoppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("203"), QStringLiteral("-gray"),
                                                   QStringLiteral("-singlefile"), path, dir.filePath(QStringLiteral("p"))});
        pdftoppm.waitForFinished(60000);
    }
}

void BM_QuickTest(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ShippingDetector::looksLikeShippingLabel(letter()));
}

void BM_Scan250Pages(benchmark::State& state)
{
    const QByteArray data = LabelPdfs::manyPages(250);
    for (auto _ : state) {
        const auto scan = ShippingDetector::scan(data, ShippingPreset::automatic, {});
        benchmark::DoNotOptimize(scan);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peakMB"] = double(usage.ru_maxrss) / 1024.0;
}

} // namespace

BENCHMARK(BM_RenderPageAt150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBarcodesOnPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InkMapAndRegions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanLetterPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckAt203)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckCropAt300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckReadCrop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckLabelAt203)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckReadLabel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertedPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertLetterPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertTenLetterPages)->Unit(benchmark::kMillisecond);
// A fresh worker each, warmed up outside the time: the untimed warm-up
// would otherwise make the library run a thousand of them.
BENCHMARK(BM_ConvertLetterPageInWorker)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PdftoppmLetterPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLetterPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLetterPageInWorker)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LetterPageAt300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LetterPageAt300InWorker)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickTest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan250Pages)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the application's main() does.
    Allocator::tuneForPageStreams();
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
