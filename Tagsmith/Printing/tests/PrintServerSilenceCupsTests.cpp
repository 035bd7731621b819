// A print server that can't be reached, stops answering, or holds back one
// request: the window's thread waits on none of them, the words say what
// happened, and a job the server didn't take all of never counts as taken.
// The stopped server is the private CUPS server of scripts/cups-test-env
// (those tests are skipped when it doesn't run).
#include "PrintServers.h"
#include "TestSupportWidgets/PrintTestSupport.h"

#include "Tagsmith/Models/PrintQueue.h"
#include "Tagsmith/Models/PrinterMonitor.h"
#include "Tagsmith/Printing/PrinterStatusView.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QScopeGuard>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

using namespace Tagsmith;
using namespace std::chrono_literals;

namespace {

// How long the window's thread may wait on anything the server does.
constexpr qint64 windowWait = 500;

template <typename Work>
qint64 millisecondsOf(Work work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.elapsed();
}

// A one-page PDF; with `noise`, a picture that doesn't compress makes it
// long enough to reach the server in many pieces, so that holding back its
// end leaves the server waiting for the rest.
QString smallPDF(const QTemporaryDir& dir, bool noise = false)
{
    const QString path = dir.filePath(noise ? QStringLiteral("long.pdf") : QStringLiteral("job.pdf"));
    QPdfWriter writer(path);
    QPainter painter(&writer);
    painter.drawRect(100, 100, 400, 400);
    if (noise) {
        QImage picture(400, 400, QImage::Format_RGB32);
        quint32 seed = 12345;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                picture.setPixel(x, y, seed >> 8);
            }
        painter.drawImage(QRect(0, 0, 2000, 2000), picture);
    }
    painter.end();
    return path;
}

// The states of the user's jobs on `queue` titled `title`, finished or not.
QList<ipp_jstate_t> jobStates(const QString& queue, const QString& title)
{
    QList<ipp_jstate_t> found;
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 1, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < count; ++i)
        if (QString::fromUtf8(jobs[i].title) == title)
            found.append(jobs[i].state);
    cupsFreeJobs(count, jobs);
    return found;
}

bool unfinished(const QList<ipp_jstate_t>& states)
{
    return std::ranges::any_of(states, [](ipp_jstate_t state) { return state < IPP_JSTATE_STOPPED; });
}

// The private server's process, to stop and go on; none when it isn't ours.
std::optional<pid_t> privateServer()
{
    QFile file(qEnvironmentVariable("TAGSMITH_CUPS_OUT") + QStringLiteral("/cupsd.pid"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const pid_t pid = file.readAll().trimmed().toInt(&ok);
    return ok && pid > 0 ? std::optional(pid) : std::nullopt;
}

const QString notAnsweringBadge = QStringLiteral("Printing not answering");

} // namespace

// Starting, reading again and quitting each take a moment at most, however
// the server fails; and the badge says it isn't answering, never that no
// printer is set up.
TEST(PrinterMonitorSilence, AServerThatCantBeReachedHoldsUpNothingAndIsSaidSo)
{
    QTemporaryDir dir;
    PrintServers::Silent silent;
    PrintServers::Unreachable unreachable;
    const std::shared_ptr<QSettings> settings =
        std::make_shared<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    struct Case {
        const char* why;
        QString address;
    };
    const QList<Case> cases{
        {"connections never complete", unreachable.address()},
        {"connections are never taken up", silent.address()},
        {"nothing at the address", dir.filePath(QStringLiteral("none.sock"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::unique_ptr<PrinterMonitor> monitor;
        EXPECT_LT(millisecondsOf([&] {
                      monitor = std::make_unique<PrinterMonitor>(PrinterMonitor::Source{}, settings, nullptr,
                                                                 PrintServer{c.address, 1500ms});
                  }),
                  windowWait);
        EXPECT_FALSE(monitor->serverAnswers());
        PrinterBadge badge(*monitor, {});
        EXPECT_EQ(badge.text(), notAnsweringBadge);
        // Once the reading gave up, still the same words.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !monitor->reading(); }, 10000));
        EXPECT_FALSE(monitor->serverAnswers());
        EXPECT_EQ(badge.text(), notAnsweringBadge);
        EXPECT_TRUE(monitor->printers().isEmpty());

        // Reading again, then quitting with that reading stuck.
        EXPECT_LT(millisecondsOf([&] { monitor->refresh(); }), windowWait);
        EXPECT_LT(millisecondsOf([&] { monitor.reset(); }), windowWait);
    }
}

// The private server stopped: the monitor keeps what it knew and says the
// server isn't answering; a print cancelled while it's stopped ends at
// once, and the job it leaves there is cancelled once the server answers.
TEST(PrintServerSilenceCups, AStoppedServerHoldsUpNothingAndKeepsNoJobCancelledMeanwhile)
{
    if (const auto reason = PrintTest::cupsUnavailable({PrintTest::officeQueue}))
        GTEST_SKIP() << reason->toStdString();
    const auto pid = privateServer();
    if (!pid)
        GTEST_SKIP() << "the CUPS server isn't one of scripts/cups-test-env";
    QTemporaryDir dir;
    const QString file = smallPDF(dir, true);
    const std::shared_ptr<QSettings> settings =
        std::make_shared<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    PrinterMonitor monitor(PrinterMonitor::Source{}, settings, nullptr, PrintServer{{}, 1500ms});
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor.serverAnswers() && monitor.printerNamed(PrintTest::officeQueue); },
                                10000));

    ::kill(*pid, SIGSTOP);
    auto goOn = qScopeGuard([&] { ::kill(*pid, SIGCONT); });

    EXPECT_LT(millisecondsOf([&] { monitor.refresh(); }), windowWait);
    // A reading that began before the stop may still bring its answer.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            monitor.refreshSoon();
            return !monitor.serverAnswers();
        },
        10000));
    EXPECT_TRUE(monitor.printerNamed(PrintTest::officeQueue)); // what was known stays

    goOn.dismiss();
    ::kill(*pid, SIGCONT);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            monitor.refreshSoon();
            return monitor.serverAnswers();
        },
        10000));

    // The server stops while the document is sent, and the user cancels:
    // noticed within a second or so, not at the end of the patience. The job
    // the server keeps can't be cancelled while it's stopped; the monitor's
    // first reading once it goes on cancels it.
    const QString server = qEnvironmentVariable("CUPS_SERVER");
    if (!server.startsWith(u'/'))
        return;
    PrintServers::HoldingBack stopping(server, "%%EOF", [&] { ::kill(*pid, SIGSTOP); });
    auto goOnAgain = qScopeGuard([&] { ::kill(*pid, SIGCONT); });
    const PrintServer viaProxy{stopping.address(), 20s};
    const QString title = PrintTest::uniqueTitle(QStringLiteral("Tagsmith-stopped"));
    CancelFlag cancel;
    std::jthread canceller([&] {
        while (!stopping.heldBack())
            std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(300ms);
        cancel.set();
    });
    QueueAnswer answer;
    QElapsedTimer clock;
    clock.start();
    answer = submitToQueue(PrintTest::officeQueue, file, title, {}, viaProxy, &cancel);
    EXPECT_EQ(answer.kind, QueueAnswer::Kind::cancelled);
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_EQ(leftJobs(viaProxy).size(), 1);

    goOnAgain.dismiss();
    ::kill(*pid, SIGCONT);
    PrinterMonitor again(PrinterMonitor::Source{}, settings, nullptr, PrintServer{stopping.address(), 1500ms});
    EXPECT_TRUE(QTest::qWaitFor([&] { return again.serverAnswers() && !again.reading(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !unfinished(jobStates(PrintTest::officeQueue, title)); }, 5000));
    EXPECT_EQ(jobStates(PrintTest::officeQueue, title), QList<ipp_jstate_t>{IPP_JSTATE_CANCELED});
    EXPECT_TRUE(leftJobs(viaProxy).isEmpty());
}

// A server that goes silent while one request is sent: the document, or the
// question of the queue's state after it. The job counts as taken only when
// the server confirmed all of it, and none is left half-sent in the queue.
TEST(PrintServerSilenceCups, AJobTheServerWentSilentOnIsNotTaken)
{
    if (const auto reason = PrintTest::cupsUnavailable({PrintTest::officeQueue}))
        GTEST_SKIP() << reason->toStdString();
    const QString server = qEnvironmentVariable("CUPS_SERVER");
    if (!server.startsWith(u'/'))
        GTEST_SKIP() << "the CUPS server isn't on a socket of its own";
    QTemporaryDir dir;
    const QString file = smallPDF(dir, true);
    const QString cutShort = QString::fromUtf8(
        "The printing system stopped answering while the job was being sent, so it wasn’t printed. Check that the "
        "print service (CUPS) is running, then print again.");
    struct Case {
        const char* why;
        QByteArray heldBack;
        QueueAnswer::Kind kind;
        QString words;
    };
    const QList<Case> cases{
        {"the document held back", "%%EOF", QueueAnswer::Kind::refused, cutShort},
        {"the job's own request held back", "job-name", QueueAnswer::Kind::refused,
         QString::fromUtf8("The printing system isn’t answering, so the job wasn’t sent. Check that the print "
                           "service (CUPS) is running, then print again.")},
        // Taken, and confirmed: the question after it only asks whether the
        // queue is paused.
        {"the queue's state held back after the job", "printer-state-message", QueueAnswer::Kind::accepted, {}},
        {"nothing held back", "never in any request", QueueAnswer::Kind::accepted, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PrintServers::HoldingBack proxy(server, c.heldBack);
        const QString title = PrintTest::uniqueTitle(QStringLiteral("Tagsmith-held"));
        const QSet<QString> before = PrintTest::printedFiles(PrintTest::officeQueue);
        // Patient enough that a server slowed by a busy machine still
        // answers what isn't held back: only the held-back part goes silent.
        const PrintServer viaProxy{proxy.address(), 4000ms};
        QueueAnswer answer;
        const qint64 took =
            millisecondsOf([&] { answer = submitToQueue(PrintTest::officeQueue, file, title, {}, viaProxy); });
        EXPECT_EQ(answer.kind, c.kind);
        EXPECT_EQ(answer.words.toStdString(), c.words.toStdString());
        EXPECT_EQ(answer.taken(), c.kind == QueueAnswer::Kind::accepted);
        EXPECT_LT(took, 9000);
        if (answer.taken()) {
            EXPECT_TRUE(PrintTest::waitForPrintedPDF(PrintTest::officeQueue, title));
            continue;
        }
        // Nothing of it prints, and nothing waits in the queue.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !unfinished(jobStates(PrintTest::officeQueue, title)); }, 5000));
        EXPECT_TRUE(leftJobs(viaProxy).isEmpty());
        QTest::qWait(500);
        for (const QString& printed : PrintTest::printedFiles(PrintTest::officeQueue))
            EXPECT_TRUE(before.contains(printed) || !printed.contains(title)) << printed.toStdString();
    }
}
