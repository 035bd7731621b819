// Exporting a large batch onto label sheets: 20,000 labels of the built-in
// "FNSKU Sheet (30 per sheet)" design onto 5160 sheets (667 pages), streamed
// to a file. Reports pages, output size and the process's peak memory, which
// must not grow with the number of labels.
#include "Batch/ResolvedLabel.h"
#include "Model/BuiltIns.h"
#include "Output/LabelExport.h"
#include "Output/SheetLayout.h"
#include "Output/SheetPages.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace VodudAde;

namespace {

// Fills one value for each template field, keyed by the field's id. Only the fields named FNSKU
// and Title vary from label to label; the others repeat the template's own text.
QList<ResolvedLabel> fnskuLabels(const LabelTemplate& tmpl, int count)
{
    QList<ResolvedLabel> labels;
    labels.reserve(count);
    for (int i = 0; i < count; ++i) {
        ResolvedLabel label;
        label.index = i;
        for (const LabelField& field : tmpl.fields) {
            // Label 0 gets X001000000 and label 19,999 gets X001019999: the number already has
            // seven digits, so the codes keep one length.
            if (field.name == u"FNSKU")
                label.values.insert(field.id, QStringLiteral("X00%1").arg(1000000 + i, 7, 10, QLatin1Char('0')));
            else if (field.name == u"Title")
                label.values.insert(field.id, QStringLiteral("Stoneware mug %1, 12 oz, sage green").arg(i + 1));
            else
                label.values.insert(field.id, field.text);
        }
        labels.append(std::move(label));
    }
    return labels;
}

// A field of /proc/self/status in megabytes ("VmRSS", "VmHWM").
double statusMegabytes(const char* field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // Callers pass the name with its colon, so a longer name that starts the same way cannot
        // match.
        if (line.startsWith(field)) {
            // A line such as "VmRSS:   20480 kB" is squeezed to single spaces and split; the
            // second part, 20480, gives 20 MB.
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2)
                return parts[1].toDouble() / 1024.0;
        }
    }
    return -1;
}

// Starts a new peak measurement (Linux: writing 5 to clear_refs resets VmHWM).
void resetPeak()
{
    QFile refs("/proc/self/clear_refs");
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

void sheetExport(benchmark::State& state)
{
    // This result and the layout below are dereferenced at once, so the built-in must exist under
    // exactly this name and have a sheet that yields a layout.
    const LabelTemplate tmpl = *BuiltIns::named("FNSKU Sheet (30 per sheet)");
    const SheetLayout layout = *SheetLayout::layout(*tmpl.sheet);
    const int count = int(state.range(0));
    const QList<ResolvedLabel> labels = fnskuLabels(tmpl, count);
    QTemporaryDir dir;
    qint64 bytes = 0;
    // Read after the labels are built, so their memory belongs to the baseline and not to the
    // growth during the export.
    const double before = statusMegabytes("VmRSS:");
    resetPeak();
    for (auto _ : state) {
        QFile file(dir.filePath("labels.pdf"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            state.SkipWithError("cannot open the output file");
            return;
        }
        const auto written = LabelExport::writeSheetPDF(file, labels, tmpl, layout, 1);
        // Closing flushes what is still buffered, so the size read below is that of the whole
        // file.
        file.close();
        if (!written) {
            state.SkipWithError("export failed");
            return;
        }
        bytes = QFile(dir.filePath("labels.pdf")).size();
    }
    state.counters["labels"] = count;
    // Part-filled sheets count as pages: 2,000 labels at 30 a sheet make 67.
    state.counters["pages"] = double(SheetPages::pageCount(count, layout, 1));
    state.counters["fileMB"] = bytes / 1048576.0;
    state.counters["rssBefore_MB"] = before;
    state.counters["peakDuring_MB"] = statusMegabytes("VmHWM:");
    // The count is for one iteration and the library scales it by the iterations run: 20,000
    // labels in 4 seconds show as 5,000 a second.
    state.counters["labels/s"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

// Two sizes ten times apart let the peaks be compared, and a single iteration keeps each peak to
// one export.
BENCHMARK(sheetExport)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
