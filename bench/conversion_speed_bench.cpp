// What one conversion costs against poppler's own command drawing the same
// page (`pdftoppm -r 203`), both in processor time and in the same run, so
// that the machine's other work changes neither: a Letter sheet of six small
// sideways labels as one 300 dpi grey picture (a scan, a marketplace's
// sheet), and Letter pages with one label each drawn as vectors. Each goes
// through the PDF worker as the window and tagsmith-ship take it: opened,
// scanned, every label checked at 203 dpi and the label pages judged together
// as they print, its pages' findings read and the converted PDF made. The worker's processor time is read from /proc as it
// runs, and added to this process's own.
//
// Counters: cpu_ms, the conversion's processor time; pdftoppm_ms, the
// command's; times, the one over the other (the aim: 20 at most for the
// sheet, 2.5 for vector pages).
#include "Core/Allocator.h"
#include "PdfWorker/WorkerPDF.h"
#include "Shipping/ShippingJob.h"
#include "Shipping/ShippingSamples.h"
#include "TestSupport/Shipping/LabelPdfs.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace VodudAde;

namespace {

double seconds(const timeval& t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// This process's processor time, every thread's.
double ownSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A running process's processor time, user and system, from /proc.
double processSeconds(pid_t pid)
{
    if (pid <= 0)
        return 0;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The fields after the command's name, which ends at the last ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// pdftoppm drawing the file's pages at 203 dpi to nowhere; its own processor time.
double pdftoppmSeconds(const QString& path)
{
    const std::string file = path.toStdString();
    std::vector<std::string> words{"pdftoppm", "-r", "203", file};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "pdftoppm", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return 0;
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A worker started ahead of need and warm, as the application keeps one.
std::unique_ptr<PdfWorker> warmWorker()
{
    auto worker = std::make_unique<PdfWorker>();
    worker->start();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    (void)looksLikeShippingLabel(*worker, QByteArray());
    return worker;
}

// The conversion of the whole file; how many labels it made.
int convert(WorkerPDF& pdf)
{
    const auto scan = pdf.scan(ShippingPreset::automatic, {});
    if (!scan || !*scan)
        return 0;
    // Each label's check, then the label pages judged together as they print.
    QList<std::optional<ConversionCheck>> checks;
    for (const ShippingItem& item : (*scan)->items) {
        const auto check = pdf.check(item.page, item.crop, item.turn, {288, 432}, 203);
        checks << (check ? std::optional(*check) : std::nullopt);
    }
    benchmark::DoNotOptimize(ShippingJob::checkWarnings(checks));
    const auto job = pdf.jobFindings((*scan)->items, {});
    if (!job)
        return 0;
    const auto converted = pdf.convert(job->kept, {}, std::nullopt);
    return converted && converted->pdf ? converted->labels : 0;
}

void measure(benchmark::State& state, const QByteArray& data)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(data);
    }
    double ours = 0, theirs = 0;
    int labels = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto worker = warmWorker();
        const pid_t pid = worker->processId();
        state.ResumeTiming();
        const double workerBefore = processSeconds(pid), ownBefore = ownSeconds();
        const auto pdf = WorkerPDF::open(data, std::move(worker));
        labels = pdf ? convert(**pdf) : 0;
        const double used = processSeconds(pid) - workerBefore + ownSeconds() - ownBefore;
        state.PauseTiming();
        ours += used;
        if (pdf)
            (*pdf)->release();
        theirs += pdftoppmSeconds(path);
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["cpu_ms"] = 1000 * ours / n;
    state.counters["pdftoppm_ms"] = 1000 * theirs / n;
    state.counters["times"] = theirs > 0 ? ours / theirs : 0;
    state.counters["labels"] = labels;
}

void BM_ConvertScannedSheet(benchmark::State& state)
{
    static const QByteArray data = LabelPdfs::scannedSheet();
    measure(state, data);
}

void BM_ConvertVectorLetterPage(benchmark::State& state)
{
    static const QByteArray data = LabelPdfs::make(LabelPdfs::Case::letterTopHalf);
    measure(state, data);
}

// Ten such pages, each with a label and its order summary: the opening and
// the worker's first steps shared among them. Counters per_page_ms and
// pdftoppm_per_page_ms divide by the pages.
void BM_ConvertTenVectorLetterPages(benchmark::State& state)
{
    static const QByteArray data =
        ShippingSamples::pdf(QList<ShippingSamples::Layout>(10, ShippingSamples::Layout::topHalf)).data;
    measure(state, data);
    state.counters["per_page_ms"] = state.counters["cpu_ms"].value / 10;
    state.counters["pdftoppm_per_page_ms"] = state.counters["pdftoppm_ms"].value / 10;
}

} // namespace

// A fresh worker each, warmed up outside the time.
BENCHMARK(BM_ConvertScannedSheet)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ConvertVectorLetterPage)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ConvertTenVectorLetterPages)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Allocator::tuneForPageStreams();
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
