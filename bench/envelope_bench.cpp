// Fitting a five-line address that must break, one front into a PDF page
// and into a 2× preview, and a thousand A7 fronts (five-line addresses,
// return lines, holly) into one PDF with the memory it takes.
#include "Envelopes/EnvelopeExport.h"
#include "Envelopes/EnvelopeLayout.h"
#include "Envelopes/EnvelopeRenderer.h"

#include <QGuiApplication>
#include <QFile>
#include <benchmark/benchmark.h>

using namespace VodudAde;

namespace {

const QStringList returnLines{"The Roe Family", "3 Oak Ave", "Shelbyville, MO 65401"};

// The number goes into the name and the apartment, so envelopes in a batch differ while keeping
// five lines and nearly the same length.
QStringList fiveLines(int i)
{
    return {QStringLiteral("Margaret Hamilton-Whitfield %1").arg(i), QStringLiteral("Whitfield Consulting Group LLC"),
            QStringLiteral("1234 Extremely Long Boulevard Name Northwest"), QStringLiteral("Apt %1").arg(i),
            QStringLiteral("Springfield, IL 62704-1234")};
}

EnvelopeDesign holly()
{
    EnvelopeDesign design;
    design.fontFamily = QStringLiteral("DejaVu Serif");
    design.boldName = true;
    design.motif = EnvelopeMotif::holly;
    return design;
}

// Resident memory in MiB, from /proc.
double residentMiB()
{
    // The second number in statm is the resident set in pages. At 4,096 bytes a page, 25,600 pages
    // give 100 MiB. An unreadable file or a missing field gives 0.
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024.0 * 1024.0) : 0;
}

void BM_FitFiveLinesThatBreak(benchmark::State& state)
{
    // The 216-point square envelope: the name and street lines must break.
    const QSizeF envelope(216, 216);
    const EnvelopeLayout layout(envelope);
    const QStringList lines = fiveLines(7);
    for (auto _ : state) {
        // The box and the largest size both come from the same envelope, so they must be changed
        // together.
        const auto fitted = EnvelopeRenderer::fittedLines(lines, QStringLiteral("DejaVu Serif"),
                                                          layout.addressBox.size(),
                                                          EnvelopeRenderer::addressMaxSize(envelope), true, 8, 5);
        benchmark::DoNotOptimize(fitted.size);
        // As many lines out as in means nothing was broken, and the run would be timing an easier
        // case than the one intended.
        if (fitted.lines.size() == lines.size())
            state.SkipWithError("the lines were not broken");
    }
}
BENCHMARK(BM_FitFiveLinesThatBreak)->Unit(benchmark::kMicrosecond);

void BM_FrontIntoPdfPage(benchmark::State& state)
{
    const EnvelopeDesign design = holly();
    // The address is built inside the loop, so its few strings count towards the time, as does
    // writing a complete one-page document.
    for (auto _ : state)
        benchmark::DoNotOptimize(EnvelopeExport::pdf({fiveLines(1)}, returnLines, design, false)->size());
}
BENCHMARK(BM_FrontIntoPdfPage)->Unit(benchmark::kMillisecond);

void BM_FrontIntoPreview(benchmark::State& state)
{
    const EnvelopeDesign design = holly();
    // The last argument is the 2× scale. Drawing goes into an image here, which leaves out the PDF
    // writing timed above.
    for (auto _ : state)
        benchmark::DoNotOptimize(EnvelopeRenderer::image(fiveLines(1), returnLines, design, false, 2)->width());
}
BENCHMARK(BM_FrontIntoPreview)->Unit(benchmark::kMillisecond);

// The addresses are built before the loop, so neither the time nor the memory difference includes
// making them.
void BM_ManyFrontsIntoOnePdf(benchmark::State& state)
{
    const EnvelopeDesign design = holly();
    QList<QStringList> envelopes;
    for (int i = 0; i < state.range(0); ++i)
        envelopes.append(fiveLines(i));
    double before = 0;
    double after = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        before = residentMiB();
        // Output is discarded, so disk speed stays out of the time and the finished PDF takes up
        // no storage.
        QFile out(QStringLiteral("/dev/null"));
        out.open(QIODevice::WriteOnly);
        if (!EnvelopeExport::write(out, envelopes, returnLines, design, false))
            state.SkipWithError("the PDF failed");
        bytes = out.size();
        // Taken after the write has returned, so it shows what is still resident then and not the
        // peak during the write.
        after = residentMiB();
    }
    state.counters["rss_MiB_before"] = before;
    state.counters["rss_MiB_after"] = after;
    benchmark::DoNotOptimize(bytes);
}
// A single iteration keeps the two memory readings around one write. With more, the first reading
// would include memory kept from earlier writes.
BENCHMARK(BM_ManyFrontsIntoOnePdf)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while the application object is constructed, so this must come
    // first. The object must then outlive the benchmarks, which use fonts and painting.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Qt has already taken its own options out of argc and argv; what remains is read here as
    // benchmark options.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
