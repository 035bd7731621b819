// The Design tab's interactive paths: redrawing the canvas, a keystroke in
// the design's name or a line's value through the model, every view's
// refresh and the repaint, and building the line editor when the selection
// moves. Runs the real window on the offscreen platform.
#include "Tagsmith/Design/DesignView.h"
#include "Tagsmith/Design/FieldEditor.h"
#include "Tagsmith/Design/InspectorView.h"
#include "Tagsmith/Models/BenchModel.h"
#include "Tagsmith/Shell/ContentView.h"
#include "Tagsmith/Shell/MainWindow.h"
#include "Tagsmith/Shell/Tabs.h"

#include "Model/BuiltIns.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Tagsmith;
using namespace VodudAde;

namespace {

struct Bench {
    QTemporaryDir support, settingsDir;
    std::unique_ptr<BenchModel> model;
    std::unique_ptr<MainWindow> window;
    Design::DesignView* view = nullptr;

    Bench(const QString& templateName, int rows)
    {
        BenchModel::Options options;
        options.supportFolder = support.path();
        options.settings = std::make_shared<QSettings>(settingsDir.filePath("s.ini"), QSettings::IniFormat);
        options.settings->setValue("welcomeSeen", true);
        options.printerSource = [] { return PrinterQueues{}; };
        model = std::make_unique<BenchModel>(options);
        model->chooseTemplate(*BuiltIns::named(templateName));
        if (rows > 0) {
            // Headers no line maps to, so the lines keep their typed values.
            QList<QStringList> data;
            for (int i = 0; i < rows; ++i)
                data.append({QString::number(i), QStringLiteral("Row %1").arg(i)});
            model->setTable(SpreadsheetTable({"Alpha", "Beta"}, data, "bench.csv"));
        }
        window = std::make_unique<MainWindow>(*model, BenchOperations::of(*model));
        Tabs::installDesign(*window);
        window->resize(1240, 780);
        window->show();
        settle();
        view = qobject_cast<Design::DesignView*>(window->content()->tabView(BenchModel::Tab::design));
    }
    ~Bench()
    {
        window.reset();
        model->waitForWrites();
    }
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
};

void paintCanvas(Design::LabelCanvas& canvas, qreal dpr)
{
    QImage image(canvas.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    QPainter painter(&image);
    canvas.paintCanvas(painter, canvas.size(), dpr);
}

// One full redraw: a changed design, so the label is rendered again.
void BM_CanvasRedraw(benchmark::State& state, const char* name)
{
    Bench bench(QString::fromLatin1(name), 0);
    const qreal dpr = qreal(state.range(0));
    Design::LabelCanvas& canvas = *bench.view->canvas();
    int i = 0;
    for (auto _ : state) {
        bench.model->editTemplate([&](LabelTemplate& t) { t.fields[0].text = QString::number(i++ % 2); });
        paintCanvas(canvas, dpr);
    }
    state.counters["canvas_w"] = canvas.width();
    state.counters["canvas_h"] = canvas.height();
}
BENCHMARK_CAPTURE(BM_CanvasRedraw, PriceTag, "Price Tag")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CanvasRedraw, QRLabel, "QR Label")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A keystroke in the design's name with a 20,000-row table: the write,
// every view's refresh and the canvas repaint.
void BM_NameKeystroke(benchmark::State& state)
{
    Bench bench("Price Tag", 20000);
    QLineEdit* name = bench.view->inspector()->labelSection()->name();
    QString text = name->text();
    for (auto _ : state) {
        text += u'x';
        if (text.size() > 40)
            text.truncate(10);
        name->setText(text);
        emit name->textEdited(text);
        bench.view->canvas()->repaint();
    }
}
BENCHMARK(BM_NameKeystroke)->Unit(benchmark::kMillisecond);

// A keystroke in the selected line's value with a 20,000-row table: the
// write, the refresh, the barcode check and the repaint.
void BM_ValueKeystroke(benchmark::State& state, const char* name, int line)
{
    Bench bench(QString::fromLatin1(name), 20000);
    bench.model->setSelectedField(bench.model->template_().fields[line].id);
    bench.settle();
    Design::FieldEditor* editor = bench.view->inspector()->fieldEditor();
    if (!editor || !editor->valueField()) {
        state.SkipWithError("no value field");
        return;
    }
    editor->valueField()->setFocus();
    int i = 0;
    for (auto _ : state) {
        editor->valueField()->insertPlainText(QString::number(i++ % 10));
        if (editor->valueField()->toPlainText().size() > 12)
            editor->valueField()->setPlainText(QStringLiteral("MM-1"));
        bench.view->canvas()->repaint();
    }
}
BENCHMARK_CAPTURE(BM_ValueKeystroke, PriceTagBarcode, "Price Tag", 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ValueKeystroke, PriceTagName, "Price Tag", 0)->Unit(benchmark::kMillisecond);

// Moving the selection between lines of different kinds builds the editor.
void BM_EditorRebuild(benchmark::State& state)
{
    Bench bench("Price Tag", 0);
    const QList<LabelField> fields = bench.model->template_().fields;
    int i = 0;
    for (auto _ : state) {
        bench.model->setSelectedField(fields[(i++ % 2) ? 2 : 1].id);
        bench.view->inspector()->fieldEditor()->ensurePolished();
        bench.view->repaint();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_EditorRebuild)->Unit(benchmark::kMillisecond);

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
