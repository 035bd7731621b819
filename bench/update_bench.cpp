// Release notes to plain text, and verifying a large release archive.
#include "UpdateBannerKit/Service/Signature.h"
#include "UpdateBannerKit/UpdateBannerLogic.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace UpdateBannerKit;

// Times the conversion of release notes to plain text, on ordinary markup and on a hostile run of
// unclosed tags, and the check of an Ed25519 signature over a large file. Each benchmark builds
// its input before the loop over state, so only the call under test is measured.
static void NotesText8KiBHtml(benchmark::State& state)
{
    QString notes;
    while (notes.size() < 8 * 1024)
        notes += QStringLiteral("<h2>Fixes</h2><ul><li>Faster&nbsp;printing of <b>long</b> sheets</li>"
                                "<li>Fixed &lt;b&gt; tags &amp; &#8217;quotes&#x2019;</li></ul><p>More<br/>lines</p>");
    for (auto _ : state)
        benchmark::DoNotOptimize(UpdateBannerLogic::notesText(notes, std::nullopt));
}
BENCHMARK(NotesText8KiBHtml)->Unit(benchmark::kMillisecond);

// The 7-character fragment is added until the text reaches 65,536 characters: 9,363 copies, 65,541
// in all. None is ever closed, so a converter that searched to the end from each one would show
// quadratic time here.
static void NotesText64KiBUnclosedScripts(benchmark::State& state)
{
    QString notes;
    while (notes.size() < 64 * 1024)
        notes += QStringLiteral("<script");
    for (auto _ : state)
        benchmark::DoNotOptimize(UpdateBannerLogic::notesText(notes, std::nullopt));
}
BENCHMARK(NotesText64KiBUnclosedScripts)->Unit(benchmark::kMillisecond);

// A 100 MiB archive signed by openssl, verified through a memory map.
static void Verify100MiBArchive(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString key = dir.filePath("key.pem");
    const QString archive = dir.filePath("archive");
    QFile file(archive);
    if (!file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the archive");
        return;
    }
    const QByteArray block(1 << 20, 'z');
    for (int i = 0; i < 100; ++i)
        file.write(block);
    // Closing flushes what QFile still buffers, before openssl reads the file from its own
    // process.
    file.close();
    auto run = [](const QStringList& args) {
        QProcess p;
        p.start("openssl", args);
        p.waitForFinished(120000);
        return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray();
    };
    run({"genpkey", "-algorithm", "ed25519", "-out", key});
    const QByteArray der = run({"pkey", "-in", key, "-pubout", "-outform", "DER"});
    const QByteArray signature = run({"pkeyutl", "-sign", "-inkey", key, "-rawin", "-in", archive});
    // A failed command yields empty output and is caught here. The raw public key is the last 32
    // bytes of its DER form, hence der.right(32) below, and an Ed25519 signature is 64 bytes.
    if (der.size() < 32 || signature.size() != 64) {
        state.SkipWithError("openssl could not sign");
        return;
    }
    for (auto _ : state)
        if (!Signature::verifyFile(der.right(32), archive, signature))
            state.SkipWithError("the signature did not verify");
}
BENCHMARK(Verify100MiBArchive)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
