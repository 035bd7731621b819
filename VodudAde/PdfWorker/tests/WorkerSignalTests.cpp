// A signal sent to the process group of a program that started a worker:
// what the program ignores, its worker ignores too, so a job started in the
// background of a script (whose shell ignores SIGINT there) reads its file
// to the end; what ends the program ends its worker with it.
#include "PdfWorker/WorkerPDF.h"
#include "TestSupport/Shipping/LabelPdfs.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace VodudAde;
using namespace std::chrono_literals;

namespace {

// Neither gone nor a zombie waiting for whoever adopted it.
bool alive(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype state = text.lastIndexOf(')') + 2;
    return state > 1 && state < text.size() && text[state] != 'Z' && text[state] != 'X';
}

// What the starter tells on its pipe: its worker's process, then, once told
// to go on, how the reading after the signal ended.
enum Outcome : int { scanned = 1, failedAfterSignal = 2, noWorker = 3 };

} // namespace

TEST(PdfWorker, AWorkerIgnoresWhatItsStarterIgnores)
{
    // A starter already ended takes the byte that would tell it to go on.
    ::signal(SIGPIPE, SIG_IGN);
    const QByteArray label = LabelPdfs::make(LabelPdfs::Case::fourBySix);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        for (const bool ignored : {true, false}) {
            SCOPED_TRACE(std::string(::strsignal(signal)) + (ignored ? ", ignored" : ", not ignored"));
            int told[2], go[2];
            ASSERT_EQ(::pipe(told), 0);
            ASSERT_EQ(::pipe(go), 0);
            const pid_t starter = ::fork();
            ASSERT_GE(starter, 0);
            if (starter == 0) {
                // A group of its own, as a background job has, so the signal
                // reaches the starter and its worker and nothing else.
                ::setpgid(0, 0);
                const rlimit noCore{0, 0};
                ::setrlimit(RLIMIT_CORE, &noCore);
                ::signal(signal, ignored ? SIG_IGN : SIG_DFL);
                PdfWorker::removeFoldersOnSignals();
                ::close(told[0]);
                ::close(go[1]);
                const auto pdf = WorkerPDF::open(label, std::make_unique<PdfWorker>(QStringLiteral(PDF_WORKER)));
                pid_t worker = pdf ? (*pdf)->processId() : 0;
                if (::write(told[1], &worker, sizeof worker) != sizeof worker || worker == 0)
                    ::_exit(noWorker);
                char byte = 0;
                if (::read(go[0], &byte, 1) != 1)
                    ::_exit(noWorker);
                const auto scan = (*pdf)->scan(ShippingPreset::automatic, {});
                const Outcome outcome = scan && *scan && (*scan)->items.size() == 1 ? scanned : failedAfterSignal;
                ::_exit(outcome);
            }
            ::close(told[1]);
            ::close(go[0]);
            pid_t worker = 0;
            const bool heard = ::read(told[0], &worker, sizeof worker) == sizeof worker && worker > 0;
            ::close(told[0]);
            if (heard)
                ::kill(-starter, signal);
            // The signal has done what it does before the reading goes on.
            std::this_thread::sleep_for(300ms);
            const char byte = 1;
            (void)!::write(go[1], &byte, 1);
            ::close(go[1]);
            int status = 0;
            ASSERT_EQ(::waitpid(starter, &status, 0), starter);
            ASSERT_TRUE(heard);
            if (ignored) {
                ASSERT_TRUE(WIFEXITED(status)) << "ended by " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
                EXPECT_EQ(WEXITSTATUS(status), scanned);
            } else {
                ASSERT_TRUE(WIFSIGNALED(status));
                EXPECT_EQ(WTERMSIG(status), signal);
                // Its worker goes with it.
                for (int i = 0; i < 100 && alive(worker); ++i)
                    std::this_thread::sleep_for(20ms);
                EXPECT_FALSE(alive(worker));
            }
            if (alive(worker))
                ::kill(worker, SIGKILL);
        }
    }
}

// A worker ended from outside by a signal that ends programs is stopped, not
// a sign of a damaged file.
TEST(PdfWorker, AWorkerEndedBySignalIsStoppedNotDamaged)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGKILL}) {
        SCOPED_TRACE(::strsignal(signal));
        const auto pdf = WorkerPDF::open(LabelPdfs::make(LabelPdfs::Case::fourBySix),
                                         std::make_unique<PdfWorker>(QStringLiteral(PDF_WORKER)));
        ASSERT_TRUE(pdf.has_value());
        const pid_t worker = (*pdf)->processId();
        ASSERT_GT(worker, 0);
        ::kill(worker, signal);
        for (int i = 0; i < 100 && alive(worker); ++i)
            std::this_thread::sleep_for(20ms);
        const auto scan = (*pdf)->analyze(0, ShippingPreset::automatic);
        ASSERT_FALSE(scan.has_value());
        EXPECT_EQ(scan.error(), PdfWorker::Failure::stopped);
    }
}
