// The Printer Setup sheet: the test-page picture, drawn on every paint, at
// two pixels per point for a US Letter sheet and a 4 × 6 in roll label; and
// opening the sheet, its printer list refresh included, on the machine's own
// print queues (start scripts/cups-test-env for the two local ones).
#include "Tagsmith/Printing/PrinterSetupView.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace Tagsmith;
using namespace VodudAde;

namespace {

void testPagePicture(benchmark::State& state)
{
    const bool letter = state.range(0) == 0;
    const CalibrationPage page = letter ? CalibrationPage(QSizeF(612, 792), LengthUnit::inches, true)
                                        : CalibrationPage(QSizeF(288, 432), LengthUnit::inches, false);
    const double f = std::min(130 / page.size.width(), 120 / page.size.height());
    for (auto _ : state) {
        auto image = TestPagePicture::render(page, f * 2);
        benchmark::DoNotOptimize(image);
    }
    state.SetLabel(letter ? "US Letter sheet" : "4 x 6 in roll");
}

void openSheet(benchmark::State& state)
{
    QTemporaryDir dir;
    BenchModel::Options options;
    options.supportFolder = dir.path();
    options.settings = std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    BenchModel model(options);
    for (auto _ : state) {
        PrinterSetupView view(model);
        view.show();
        QApplication::processEvents();
    }
    state.counters["queues"] = double(model.printers().printers().size());
}

} // namespace

BENCHMARK(testPagePicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(openSheet)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
