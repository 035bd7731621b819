// Export against its floor: tagsmith-export and tagsmith-floor (bare
// QPainter on QPdfWriter or QImage, no logic) on the same FNSKU data in one
// run, so that the ratio holds however busy the machine is. Reports for 200,
// 2,000 and 20,000 labels onto 5160 sheets: seconds, peak memory and file
// size of each, and their ratios. For PNG pictures of the "FNSKU Label" at
// 203 dpi: the floor's, ours and our PDF of the same labels, run in turn
// several times, as medians and medians of the ratios; and the time a pixel
// of a colour design at 600 dpi against the grey one. Both commands must sit
// beside this program.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Run {
    double seconds = 0;
    double peakMB = 0;
    bool ok = false;
};

// Runs a command to its end; wall time and the child's peak resident memory.
Run run(const QString& program, const QStringList& arguments)
{
    std::vector<QByteArray> storage{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        storage.push_back(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Run result;
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return result;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.peakMB = usage.ru_maxrss / 1024.0;
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

// Rows of FNSKU, Title, Condition with codes and titles that differ.
QString writeData(const QTemporaryDir& dir, int rows)
{
    const QString path = dir.filePath(QStringLiteral("fnsku%1.csv").arg(rows));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("FNSKU,Title,Condition\n");
    static const char* words[] = {"Stoneware", "Mug", "Sage", "Green", "Handmade", "Ceramic", "Bowl", "Linen",
                                  "Towel", "Soy", "Candle", "Lavender", "Canvas", "Tote", "Oak", "Coaster", "Set"};
    const char* letters = "ABCDEFGHJKLMNPQRSTUVWXYZ0123456789";
    quint32 seed = 12345;
    const auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
    for (int i = 0; i < rows; ++i) {
        QByteArray line = "X00";
        for (int k = 0; k < 7; ++k)
            line += letters[next() % 34];
        line += ',';
        const int count = 3 + int(next() % 5);
        for (int k = 0; k < count; ++k)
            line += QByteArray(k ? " " : "") + words[next() % 17];
        line += " #" + QByteArray::number(i + 1) + ",New\n";
        file.write(line);
    }
    return path;
}

QString beside(const char* name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(name));
}

void sheetAgainstFloor(benchmark::State& state)
{
    const int rows = int(state.range(0));
    QTemporaryDir dir;
    const QString data = writeData(dir, rows);
    const QString ours = dir.filePath("ours.pdf"), floor = dir.filePath("floor.pdf");
    Run a, b;
    for (auto _ : state) {
        b = run(beside("tagsmith-floor"), {"--data", data, "--pdf", floor});
        a = run(beside("tagsmith-export"),
                {"--template", "FNSKU Sheet (30 per sheet)", "--data", data, "--pdf", ours});
        if (!a.ok || !b.ok) {
            state.SkipWithError("a command failed (are tagsmith-export and tagsmith-floor built?)");
            return;
        }
        state.SetIterationTime(a.seconds);
    }
    const double oursMB = QFileInfo(ours).size() / 1048576.0, floorMB = QFileInfo(floor).size() / 1048576.0;
    state.counters["ours_s"] = a.seconds;
    state.counters["floor_s"] = b.seconds;
    state.counters["ratio"] = a.seconds / b.seconds;
    state.counters["ours_peakMB"] = a.peakMB;
    state.counters["floor_peakMB"] = b.peakMB;
    state.counters["ours_fileMB"] = oursMB;
    state.counters["floor_fileMB"] = floorMB;
    state.counters["file_ratio"] = oursMB / floorMB;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

constexpr int rounds = 5;

// The floor's pictures, ours and our PDF of the same labels, in turn.
void pngAgainstFloor(benchmark::State& state)
{
    const int rows = int(state.range(0));
    QTemporaryDir dir;
    const QString data = writeData(dir, rows);
    std::vector<double> floor, ours, pdf, ratio, pdfRatio, peak;
    int round = 0;
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r, ++round) {
            const Run f = run(beside("tagsmith-floor"),
                              {"--data", data, "--png-dir", dir.filePath(QStringLiteral("floor%1").arg(round)), "--dpi",
                               "203"});
            const Run o = run(beside("tagsmith-export"), {"--template", "FNSKU Label", "--data", data, "--png-dir",
                                                          dir.filePath(QStringLiteral("ours%1").arg(round)), "--dpi", "203"});
            const Run p = run(beside("tagsmith-export"), {"--template", "FNSKU Label", "--data", data, "--pdf",
                                                          dir.filePath(QStringLiteral("ours%1.pdf").arg(round))});
            if (!f.ok || !o.ok || !p.ok) {
                state.SkipWithError("a command failed (are tagsmith-export and tagsmith-floor built?)");
                return;
            }
            QDir(dir.filePath(QStringLiteral("floor%1").arg(round))).removeRecursively();
            QDir(dir.filePath(QStringLiteral("ours%1").arg(round))).removeRecursively();
            floor.push_back(f.seconds);
            ours.push_back(o.seconds);
            pdf.push_back(p.seconds);
            ratio.push_back(o.seconds / f.seconds);
            pdfRatio.push_back(o.seconds / p.seconds);
            peak.push_back(o.peakMB);
        }
        state.SetIterationTime(median(ours));
    }
    state.counters["floor_s"] = median(floor);
    state.counters["ours_s"] = median(ours);
    state.counters["pdf_s"] = median(pdf);
    state.counters["ratio"] = median(ratio);
    state.counters["pdf_ratio"] = median(pdfRatio);
    state.counters["ours_peakMB"] = median(peak);
}

// Pixels of the first picture in `folder` (its PNG header), times `count`.
double pixels(const QString& folder, int count)
{
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    QFile file(QDir(folder).filePath(names.value(0)));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = file.read(24);
    if (head.size() < 24)
        return 0;
    const auto word = [&](int at) { return double(quint32(quint8(head[at])) << 24 | quint8(head[at + 1]) << 16 |
                                                  quint8(head[at + 2]) << 8 | quint8(head[at + 3])); };
    return word(16) * word(20) * count;
}

// A colour design and the grey "FNSKU Label" at 600 dpi, in turn: the
// time a pixel of each.
void colourAgainstGrey(benchmark::State& state)
{
    const int rows = int(state.range(0));
    QTemporaryDir dir;
    const QString data = writeData(dir, rows);
    std::vector<double> colour, grey, ratio;
    int round = 0;
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r, ++round) {
            double nsPerPixel[2] = {};
            int k = 0;
            for (const char* design : {"Pantry Jar Label", "FNSKU Label"}) {
                const QString folder = dir.filePath(QStringLiteral("%1-%2").arg(k).arg(round));
                const Run a = run(beside("tagsmith-export"),
                                  {"--template", design, "--data", data, "--png-dir", folder, "--dpi", "600"});
                const double count = pixels(folder, rows);
                if (!a.ok || count <= 0) {
                    state.SkipWithError("tagsmith-export failed");
                    return;
                }
                nsPerPixel[k++] = a.seconds * 1e9 / count;
                QDir(folder).removeRecursively();
            }
            colour.push_back(nsPerPixel[0]);
            grey.push_back(nsPerPixel[1]);
            ratio.push_back(nsPerPixel[0] / nsPerPixel[1]);
        }
        state.SetIterationTime(median(colour) * 1e-9);
    }
    state.counters["colour_ns_a_pixel"] = median(colour);
    state.counters["grey_ns_a_pixel"] = median(grey);
    state.counters["ratio"] = median(ratio);
}

} // namespace

BENCHMARK(sheetAgainstFloor)->Arg(200)->Arg(2000)->Arg(20000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(pngAgainstFloor)->Arg(2000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(colourAgainstGrey)->Arg(20)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
