// The converter's model as the user meets it: from opening a label PDF to
// its labels shown and every barcode check stored, and a 250-page PDF
// opened and scanned. Alongside each run a 5 ms timer on the GUI thread
// measures the longest the GUI thread was kept from its events
// (gui_wait_ms); it must stay under 50 ms. The CPU column is the GUI
// thread's own time.
#include "Tagsmith/Models/BenchModel.h"
#include "Tagsmith/Models/ShippingModel.h"

#include "TestSupport/Shipping/LabelPdfs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

using namespace Tagsmith;
using namespace VodudAde;

namespace {

struct Bench {
    QTemporaryDir support, settingsDir;
    std::unique_ptr<BenchModel> model;
    ShippingModel* shipping = nullptr;
    QString path;

    explicit Bench(const QByteArray& pdf)
    {
        BenchModel::Options options;
        options.supportFolder = support.path();
        options.settings = std::make_shared<QSettings>(settingsDir.filePath("s.ini"), QSettings::IniFormat);
        options.printerSource = [] { return PrinterQueues{}; };
        model = std::make_unique<BenchModel>(options);
        shipping = dynamic_cast<ShippingModel*>(&model->shipping());
        path = support.filePath(QStringLiteral("label.pdf"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(pdf);
    }
    ~Bench() { model->waitForWrites(); }

    // Runs the event loop until `done`, and answers the longest gap between
    // two ticks of a 5 ms timer, in milliseconds. The loop sleeps while it
    // waits, so the thread's own time is what the GUI thread worked.
    template <class Done>
    double runUntil(Done done, int limitMs = 600000)
    {
        QElapsedTimer clock;
        clock.start();
        qint64 longest = 0;
        qint64 last = 0;
        QEventLoop loop;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
            if (done() || now > qint64(limitMs) * 1'000'000)
                loop.quit();
        });
        tick.start(5);
        loop.exec();
        return double(longest) / 1e6;
    }
};

// Open the Letter label PDF → labels applied → every check stored.
void BM_OpenToChecks(benchmark::State& state)
{
    Bench bench(LabelPdfs::make(LabelPdfs::Case::letterTopHalf));
    double worst = 0;
    for (auto _ : state) {
        bench.shipping->open(bench.path);
        worst = std::max(worst, bench.runUntil([&] {
            return !bench.shipping->opening() && !bench.shipping->scanning() && !bench.shipping->items().isEmpty()
                   && bench.shipping->checks().size() == bench.shipping->items().size();
        }));
    }
    state.counters["gui_wait_ms"] = worst;
    state.counters["labels"] = double(bench.shipping->items().size());
}
BENCHMARK(BM_OpenToChecks)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// A 250-page PDF: open → every page scanned and its labels applied.
void BM_OpenAndScanManyPages(benchmark::State& state)
{
    Bench bench(LabelPdfs::manyPages(250));
    double worst = 0;
    for (auto _ : state) {
        bench.shipping->open(bench.path);
        worst = std::max(worst, bench.runUntil([&] {
            return !bench.shipping->opening() && !bench.shipping->scanning() && !bench.shipping->items().isEmpty();
        }));
    }
    state.counters["gui_wait_ms"] = worst;
    state.counters["labels"] = double(bench.shipping->items().size());
}
BENCHMARK(BM_OpenAndScanManyPages)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
