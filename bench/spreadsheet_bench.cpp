// The Spreadsheet tab's sheets: the FNSKU paste sheet reading a pasted list
// of 20,000 lines, as it does on every change of its text.
#include "Tagsmith/Spreadsheet/FNSKUPasteView.h"
#include "Tagsmith/Preview/PreviewGrids.h"
#include "Tagsmith/Preview/PreviewView.h"

#include "Model/BuiltIns.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Tagsmith;

namespace {

QString pastedList(int lines)
{
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("X%1\tCeramic mug %2\tNew\t%3\n").arg(i, 9, 10, QLatin1Char('0')).arg(i).arg(1 + i % 3);
    return text;
}

void fnskuParse(benchmark::State& state)
{
    const QString text = pastedList(int(state.range(0)));
    for (auto _ : state) {
        auto parsed = VodudAde::FNSKU::table(text);
        benchmark::DoNotOptimize(parsed);
    }
}

// The whole change: the editor taking the text, then the parse.
void fnskuPaste(benchmark::State& state)
{
    QTemporaryDir dir;
    BenchModel::Options options;
    options.supportFolder = dir.path();
    options.settings = std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    options.printerSource = [] { return PrinterQueues{}; };
    BenchModel model(options);
    FNSKUPasteView view(model);
    const QString text = pastedList(int(state.range(0)));
    for (auto _ : state) {
        view.editor()->setPlainText(text);
        state.PauseTiming();
        if (view.parsed().table.rows.size() != state.range(0))
            state.SkipWithError("not every line was read as a code");
        view.editor()->clear();
        state.ResumeTiming();
    }
}

// The Preview tab's first paint of a batch of 20,000 roll labels (20 rows
// of 1,000 copies): the tab made, its grid filled and laid out, and the
// thumbnails in view rendered and drawn.
void previewFirstPaint(benchmark::State& state)
{
    QTemporaryDir dir;
    BenchModel::Options options;
    options.supportFolder = dir.path();
    options.settings = std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    options.printerSource = [] { return PrinterQueues{}; };
    BenchModel model(options);
    model.chooseTemplate(*VodudAde::BuiltIns::named("Price Tag"));
    VodudAde::SpreadsheetTable table;
    table.headers = {"Name", "Price"};
    for (int i = 0; i < 20; ++i)
        table.rows.append({QStringLiteral("Mug %1").arg(i), QStringLiteral("4.50")});
    table.sourceName = QStringLiteral("stock.csv");
    model.applyTable(table);
    model.setCopies(int(state.range(0)) / 20);
    model.rebuildNow();
    if (model.labels().size() != state.range(0))
        state.SkipWithError("the batch is not the size asked for");
    for (auto _ : state) {
        Preview::PreviewView view(model);
        view.resize(1010, 700);
        view.show();
        QApplication::processEvents();
        const QImage painted = view.grab().toImage();
        state.PauseTiming();
        if (view.thumbnails()->renders() == 0 || painted.isNull())
            state.SkipWithError("nothing was drawn");
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(previewFirstPaint)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(fnskuParse)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(fnskuPaste)->Arg(20000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
