// The Spreadsheet tab and its sheets: the tab opening on a table of 100,000
// rows (the grid laid out with its column widths and painted), a Down step
// in its grid, a repaint and a row step with a cell of megabytes in view,
// the FNSKU paste sheet reading a pasted list of 20,000 lines, a keystroke
// in a list of 200,000 lines, a single pasted line of megabytes, and the
// Preview tab's first paint.
#include "Tagsmith/Spreadsheet/DataView.h"
#include "Tagsmith/Spreadsheet/FNSKUPasteView.h"
#include "Tagsmith/Preview/PreviewGrids.h"
#include "Tagsmith/Preview/PreviewView.h"

#include "Model/BuiltIns.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Tagsmith;

namespace {

// A model on a temporary support folder, with no printers.
std::unique_ptr<BenchModel> makeModel(const QTemporaryDir& dir)
{
    BenchModel::Options options;
    options.supportFolder = dir.path();
    options.settings = std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    options.printerSource = [] { return PrinterQueues{}; };
    return std::make_unique<BenchModel>(options);
}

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
    const auto model = makeModel(dir);
    FNSKUPasteView view(*model);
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

// One key typed at the end of a pasted list of `lines` lines, and the repaint
// it causes.
void fnskuKeystroke(benchmark::State& state)
{
    QTemporaryDir dir;
    const auto model = makeModel(dir);
    FNSKUPasteView view(*model);
    view.editor()->setPlainText(pastedList(int(state.range(0))));
    view.show();
    view.editor()->setFocus();
    view.editor()->moveCursor(QTextCursor::End);
    QApplication::processEvents();
    int typed = 0;
    for (auto _ : state) {
        // Letters then a Backspace, so the list keeps its size.
        const bool erase = ++typed % 2 == 0;
        QKeyEvent key(QEvent::KeyPress, erase ? Qt::Key_Backspace : Qt::Key_X, Qt::NoModifier,
                      erase ? QString() : QStringLiteral("X"));
        QApplication::sendEvent(view.editor(), &key);
        view.editor()->viewport()->repaint();
    }
}

// A single line of `state.range(0)` megabytes pasted into the sheet, laid
// out and painted, with the parse that follows the pause.
void fnskuLongLine(benchmark::State& state)
{
    QTemporaryDir dir;
    const auto model = makeModel(dir);
    const QString line = QStringLiteral("X001ABCDEF ") + QString(int(state.range(0)) * 1024 * 1024, u'w');
    for (auto _ : state) {
        FNSKUPasteView view(*model);
        view.show();
        view.editor()->setPlainText(line);
        view.editor()->viewport()->repaint();
        if (view.parsed().table.rows.size() != 1)
            state.SkipWithError("the code was not read");
    }
}

// The Preview tab's first paint of a batch of 20,000 roll labels (20 rows
// of 1,000 copies): the tab made, its grid filled and laid out, and the
// thumbnails in view rendered and drawn.
void previewFirstPaint(benchmark::State& state)
{
    QTemporaryDir dir;
    const auto owned = makeModel(dir);
    BenchModel& model = *owned;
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

// A price-tag design over a table of `rows` rows and 10 columns, imported
// as the user would; the labels are not rebuilt (the grid does not wait for them).
std::unique_ptr<BenchModel> stockModel(const QTemporaryDir& dir, int rows)
{
    auto model = makeModel(dir);
    model->chooseTemplate(*VodudAde::BuiltIns::named("Price Tag"));
    const QStringList headers{"SKU", "Name", "Price", "Qty", "Colour", "Size", "Maker", "Shelf", "Notes", "Barcode"};
    QList<QStringList> cells;
    cells.reserve(rows);
    for (int i = 0; i < rows; ++i)
        cells.append({QStringLiteral("SKU-%1").arg(i), QStringLiteral("Stoneware mug no. %1").arg(i % 97),
                      QStringLiteral("%1.50").arg(4 + i % 40), QString::number(1 + i % 3), QStringLiteral("Blue"),
                      QStringLiteral("12 oz"), QStringLiteral("Corvane Pottery"), QStringLiteral("B-%1").arg(i % 12),
                      i % 5 ? QString() : QStringLiteral("Chipped handle, sold as seen"),
                      QStringLiteral("0%1").arg(123456789012LL + i)});
    model->applyImport({VodudAde::SpreadsheetTable(headers, cells, QStringLiteral("stock.csv")), std::nullopt, {}});
    return model;
}

// The tab opening on the table: header, grid with its widths, mapping panel
// and job summary made, laid out and painted once.
void spreadsheetOpen(benchmark::State& state)
{
    QTemporaryDir dir;
    const auto model = stockModel(dir, int(state.range(0)));
    for (auto _ : state) {
        Spreadsheet::DataView view(*model, {});
        view.resize(1010, 700);
        view.show();
        QApplication::processEvents();
        const QImage painted = view.grab().toImage();
        state.PauseTiming();
        if (view.grid()->rows()->rowCount() != state.range(0) || painted.isNull())
            state.SkipWithError("the grid does not hold the table");
        state.ResumeTiming();
    }
}

// The grid alone: made, measured, laid out and painted.
void gridOpen(benchmark::State& state)
{
    QTemporaryDir dir;
    const auto model = stockModel(dir, int(state.range(0)));
    for (auto _ : state) {
        Spreadsheet::SheetGrid grid(*model);
        grid.resize(670, 640);
        grid.show();
        QApplication::processEvents();
        const QImage painted = grid.grab().toImage();
        benchmark::DoNotOptimize(painted);
    }
}

// One Down key in the grid of the open tab and the repaint it causes; the
// preview row walks down past the bottom, so most steps scroll. With a
// markdown (second argument 1) the markdown section's example follows the row.
void gridDownStep(benchmark::State& state)
{
    QTemporaryDir dir;
    const auto model = stockModel(dir, int(state.range(0)));
    if (state.range(1) == 1)
        model->setMarkdownOn(true);
    Spreadsheet::DataView view(*model, {});
    view.resize(1010, 700);
    view.show();
    QApplication::processEvents();
    Spreadsheet::SheetGrid* grid = view.grid();
    grid->setFocus();
    for (auto _ : state) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(grid, &down);
        grid->viewport()->repaint();
        state.PauseTiming();
        if (model->previewRow() >= state.range(0) - 1)
            model->setPreviewRow(0);
        state.ResumeTiming();
    }
}

// The grid of the open tab with a cell of `state.range(0)` megabytes in its
// first row (a CSV with one stray quote makes such a cell): a repaint
// (second argument 0) or a Down or Up step between the first two rows and
// the repaint it causes (1).
void gridLongCell(benchmark::State& state)
{
    QTemporaryDir dir;
    const auto model = stockModel(dir, 1000);
    VodudAde::SpreadsheetTable table = *model->table();
    table.rows[0][1] = QString(int(state.range(0)) * 1024 * 1024, u'n');
    model->setTable(table);
    Spreadsheet::DataView view(*model, {});
    view.resize(1010, 700);
    view.show();
    QApplication::processEvents();
    Spreadsheet::SheetGrid* grid = view.grid();
    grid->setFocus();
    bool down = true;
    for (auto _ : state) {
        if (state.range(1) == 1) {
            QKeyEvent step(QEvent::KeyPress, down ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
            QApplication::sendEvent(grid, &step);
            down = !down;
        }
        grid->viewport()->repaint();
    }
    if (grid->rowAt(0) != 0)
        state.SkipWithError("the long cell left the view");
}

} // namespace

BENCHMARK(spreadsheetOpen)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(gridOpen)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(gridDownStep)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(gridLongCell)->Args({5, 0})->Args({5, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(previewFirstPaint)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(fnskuParse)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(fnskuPaste)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(fnskuKeystroke)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(fnskuLongLine)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
