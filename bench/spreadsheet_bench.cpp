// The Spreadsheet tab's sheets: the FNSKU paste sheet reading a pasted list
// of 20,000 lines, as it does on every change of its text.
#include "Tagsmith/Spreadsheet/FNSKUPasteView.h"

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

} // namespace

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
