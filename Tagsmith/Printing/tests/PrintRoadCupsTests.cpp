// What the print road tells when a job doesn't simply print: a queue that
// refuses with a hostile reason, a paused queue, a queue deleted under the
// job, a print server that isn't there or stops answering, a temporary
// folder that fills. Against the private CUPS server of
// scripts/cups-test-env; skipped when it doesn't run.
#include "TestSupportWidgets/BenchModelTestSupport.h"
#include "TestSupportWidgets/PrintTestSupport.h"
#include "PrintServers.h"

#include "Tagsmith/Models/PrintQueue.h"
#include "Tagsmith/Models/PrinterMonitor.h"

#include "Render/PrintGeometry.h"
#include "TestSupport/DiskFull.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cups/cups.h>
#include <gtest/gtest.h>

using namespace Tagsmith;
using namespace TagsmithTest;
using namespace VodudAde;
using namespace std::chrono_literals;

namespace {

// A one-page PDF to hand to a queue.
QString smallPDF(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("job.pdf"));
    QPdfWriter writer(path);
    QPainter painter(&writer);
    painter.drawRect(100, 100, 400, 400);
    painter.end();
    return path;
}

void cancelJobsTitled(const QString& queue, const QString& title)
{
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    for (int i = 0; i < count; ++i)
        if (QString::fromUtf8(jobs[i].title) == title)
            cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.toUtf8().constData(), jobs[i].id, 1);
    cupsFreeJobs(count, jobs);
}

bool hasControlOrTurn(const QString& text)
{
    for (QChar c : text)
        if (c.category() == QChar::Other_Control || c.unicode() == 0x202E)
            return true;
    return false;
}

std::shared_ptr<PagedPrintView> priceTags(int count)
{
    const LabelTemplate tag = PrintTest::builtIn("Price Tag");
    const auto labels = PrintTest::labels(tag, count);
    return std::make_shared<PagedPrintView>(PrintGeometry(tag.size, tag.print).paper, labels.size(),
                                            PrinterCalibrations{}, drawRollJobPage(labels, tag));
}

const QString notAnsweringWords = QString::fromUtf8(
    "The printing system isn’t answering, so the job wasn’t sent. Check that the print service (CUPS) is running, "
    "then print again.");

} // namespace

TEST(PrintQueueCups, EachAnswerOfTheServerIsToldInItsOwnWords)
{
    if (const auto reason = PrintTest::cupsUnavailable({PrintTest::hostileQueue, PrintTest::pausedQueue}))
        GTEST_SKIP() << reason->toStdString();
    QTemporaryDir dir;
    const QString file = smallPDF(dir);
    PrintServers::Silent silent;
    struct Case {
        const char* why;
        QString queue;
        PrintServer server;
        QueueAnswer::Kind kind;
        QString words;
    };
    const QList<Case> cases{
        {"a reason with markup, a line break, a bell and a turn", PrintTest::hostileQueue, {}, QueueAnswer::Kind::refused,
         QString::fromUtf8("“TagsmithHostile” isn’t accepting jobs: ") + PrintTest::hostileReasonShown
             + QStringLiteral(". Print again once it accepts jobs, or choose another printer.")},
        {"a paused queue keeps the job", PrintTest::pausedQueue, {}, QueueAnswer::Kind::waiting,
         QString::fromUtf8("The job waits in the queue of “TagsmithPaused”, which is paused: ") + PrintTest::pausedReason
             + QString::fromUtf8(". It prints once the queue is resumed in the system’s printer settings, where it "
                                 "can also be cancelled.")},
        {"a queue that is gone", QStringLiteral("TagsmithNeverThere"), {}, QueueAnswer::Kind::refused,
         QString::fromUtf8("The printer “TagsmithNeverThere” no longer exists in the printing system. Choose another "
                           "printer, then print again.")},
        {"no server at all", PrintTest::officeQueue, {dir.filePath(QStringLiteral("none.sock")), 2s},
         QueueAnswer::Kind::refused, notAnsweringWords},
        {"a server that says nothing", PrintTest::officeQueue, {silent.address(), 1500ms}, QueueAnswer::Kind::refused,
         notAnsweringWords},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const QString title = PrintTest::uniqueTitle(QStringLiteral("Tagsmith-answer"));
        QElapsedTimer clock;
        clock.start();
        const QueueAnswer answer = submitToQueue(c.queue, file, title, {}, c.server);
        EXPECT_LT(clock.elapsed(), 15000); // never libcups' minutes
        EXPECT_EQ(answer.kind, c.kind);
        EXPECT_EQ(answer.words, c.words) << answer.words.toStdString();
        EXPECT_FALSE(hasControlOrTurn(answer.words));
        if (answer.kind == QueueAnswer::Kind::waiting)
            cancelJobsTitled(c.queue, title);
    }
}

TEST(PrintQueueCups, ServerWordsLoseWhatCouldDisguiseThem)
{
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("Paper\r\n jam\tin\u2028tray 2"), QStringLiteral("Paper jam in tray 2")},
        {QStringLiteral("a\u202Eb\u2066c\u200Fd\u0007e\u0000f"), QString::fromUtf8("abcd␇e␀f")},
        {QStringLiteral("<b>bold</b>"), QStringLiteral("<b>bold</b>")}, // shown as written, never as markup
        {QString(400, u'x'), QString(300, u'x') + QString::fromUtf8("…")},
    };
    for (const auto& [from, shown] : cases)
        EXPECT_EQ(serverWords(from), shown) << from.toStdString();
}

TEST(PrintRoadCups, AServerThatStopsAnsweringLeavesTheWindowAnsweringAndCancelEndsIt)
{
    if (const auto reason = PrintTest::cupsUnavailable({PrintTest::officeQueue}))
        GTEST_SKIP() << reason->toStdString();
    ModelFolder folder;
    PrinterMonitor monitor(PrinterMonitor::Source{}, folder.settings);
    ASSERT_TRUE(PrintTest::answeredReading(monitor));
    monitor.setChosen(PrintTest::officeQueue);
    PrintServers::Silent silent;
    // Other tests print at the same time; the spools counted are this test's
    // alone.
    QTemporaryDir ownTemporary;
    ASSERT_TRUE(ownTemporary.isValid());
    const QByteArray temporaryBefore = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(ownTemporary.path()));
    const auto restore = qScopeGuard([&] {
        if (temporaryBefore.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", temporaryBefore);
    });
    const QString spools = QDir::tempPath();
    ASSERT_EQ(spools, ownTemporary.path());
    const auto spoolCount = [&] {
        return QDir(spools).entryList({QStringLiteral("tagsmith-job-*")}, QDir::Files).size();
    };

    struct Case {
        const char* why;
        bool cancel;
        std::optional<bool> outcome;
        QList<std::pair<QString, QString>> reports;
    };
    const QList<Case> cases{
        {"cancelled in the panel", true, false, {}},
        {"given up after its patience", false, false,
         {{QString::fromUtf8("“Tagsmith-silent” couldn’t be printed"), notAnsweringWords}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PrintTest::Environment env(&monitor);
        env.environment.server = {silent.address(), c.cancel ? 60s : 2s};
        const qsizetype spoolsBefore = spoolCount();
        // The window's thread keeps turning while the job waits; the panel
        // shows with its Cancel.
        int ticks = 0;
        bool cancelled = false;
        std::optional<bool> second;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            ++ticks;
            if (!c.cancel || cancelled)
                return;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* panel = qobject_cast<QDialog*>(widget);
                auto* cancel = panel && panel->isVisible() ? panel->findChild<QPushButton*>() : nullptr;
                if (!cancel)
                    continue;
                cancel->click();
                cancelled = true;
                // Cancel is said, and the panel stays until the exchange
                // has ended: no second job starts meanwhile.
                EXPECT_TRUE(panel->isVisible());
                const auto* words = panel->findChild<QLabel*>();
                ASSERT_TRUE(words);
                EXPECT_EQ(words->text(), QString::fromUtf8("Cancelling…"));
                EXPECT_EQ(words->textFormat(), Qt::PlainText);
                EXPECT_FALSE(cancel->isEnabled());
                runPrintJob(env.environment, priceTags(1), QStringLiteral("Tagsmith-second"), false, false,
                            [&](bool ok) { second = ok; });
                EXPECT_EQ(env.printersAsked.size(), 1) << "a second job was offered the panel";
            }
        });
        ticker.start(100);
        QElapsedTimer clock;
        clock.start();
        std::optional<bool> outcome;
        runPrintJob(env.environment, priceTags(2), QStringLiteral("Tagsmith-silent"), false, false,
                    [&](bool ok) { outcome = ok; });
        ticker.stop();
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(env.reports, c.reports);
        EXPECT_EQ(cancelled, c.cancel);
        EXPECT_EQ(second, c.cancel ? std::optional<bool>(false) : std::nullopt);
        // Turned more than once while the job waited (how often depends on
        // the machine's load).
        EXPECT_GE(ticks, 2);
        EXPECT_LT(clock.elapsed(), 20000);
        // No spool of the labels left: the send lets go of it as its thread
        // finishes, a moment after its answer.
        EXPECT_TRUE(QTest::qWaitFor([&] { return spoolCount() == spoolsBefore; }, 5000));
    }
}

// The printer list is read every few seconds while the window is used: a
// server that stops answering is given up within its patience, not waited
// on for the minutes libcups would, and the printers known stay. A print
// started then says why nothing was sent.
TEST(PrintRoadCups, AServerThatStopsAnsweringIsGivenUpSoonForTheListAndAPrint)
{
    const QString server = qEnvironmentVariable("CUPS_SERVER");
    if (!server.startsWith(u'/'))
        GTEST_SKIP() << "the print server isn't on a local socket (scripts/cups-test-env start)";
    // The monitor reads the server through a go-between that can stop
    // passing anything on, as a server that hangs.
    PrintServers::HoldingBack between(server, "never in any request");
    ModelFolder folder;
    PrinterMonitor monitor(PrinterMonitor::Source{}, folder.settings, nullptr, {between.address(), 2s});
    ASSERT_TRUE(PrintTest::answeredReading(monitor));
    ASSERT_TRUE(monitor.serverAnswers());
    between.holdEverything();
    // A reading begun before the hold may still bring news; none after it.
    ASSERT_TRUE(PrintTest::readingDone(monitor));
    const QList<PrinterMonitor::Printer> known = monitor.printers();
    const std::optional<QString> knownDefault = monitor.systemDefault();
    ASSERT_FALSE(known.isEmpty());

    QElapsedTimer clock;
    clock.start();
    monitor.refresh();
    EXPECT_LT(clock.elapsed(), 2000) << "the window's thread waited for the server";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !monitor.serverAnswers(); }, 30000));
    EXPECT_EQ(monitor.printers(), known);
    EXPECT_EQ(monitor.systemDefault(), knownDefault);

    // Asked on the caller's thread, the system's list gives up as well.
    PrintServers::Silent silent;
    cupsSetServer(QFile::encodeName(silent.address()).constData());
    const auto restore = qScopeGuard([] { cupsSetServer(nullptr); });
    clock.restart();
    const PrinterQueues queues = PrinterQueues::fromSystem();
    EXPECT_FALSE(queues.answered);
    EXPECT_TRUE(queues.queues.isEmpty());
    EXPECT_LT(clock.elapsed(), 30000);

    // The panel still opens (a PDF can be saved); a job sent to a queue
    // says why it wasn't sent once the server's patience has run out.
    PrintTest::Environment env(&monitor);
    env.environment.server = {silent.address(), 3s};
    env.choose = [](PrintChoice& choice) {
        choice.printer = PrintTest::officeQueue;
        return true;
    };
    std::optional<bool> outcome;
    runPrintJob(env.environment, priceTags(2), QStringLiteral("Tagsmith-silent"), false, false,
                [&](bool ok) { outcome = ok; });
    EXPECT_EQ(outcome, std::optional<bool>(false));
    EXPECT_EQ(env.reports, (QList<std::pair<QString, QString>>{
                               {QString::fromUtf8("“Tagsmith-silent” couldn’t be printed"), notAnsweringWords}}));
    EXPECT_LT(clock.elapsed(), 30000);
}

TEST(PrintRoadCups, AQueueDeletedUnderTheJobIsSaidToBeGone)
{
    if (const auto reason = PrintTest::cupsUnavailable({PrintTest::doomedQueue}))
        GTEST_SKIP() << reason->toStdString();
    ModelFolder folder;
    PrinterMonitor monitor(PrinterMonitor::Source{}, folder.settings);
    ASSERT_TRUE(PrintTest::answeredReading(monitor));
    monitor.setChosen(PrintTest::doomedQueue);
    PrintTest::Environment env(&monitor);
    env.choose = [](PrintChoice&) {
        // Removed by its administrator while the dialog was open.
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                         "/printers/%s", "TagsmithDoomed");
        ipp_t* request = ippNewRequest(IPP_OP_CUPS_DELETE_PRINTER);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/admin/"));
        return true;
    };
    std::optional<bool> outcome;
    runPrintJob(env.environment, priceTags(1), QStringLiteral("Tagsmith-doomed"), false, false,
                [&](bool ok) { outcome = ok; });
    EXPECT_EQ(outcome, std::optional<bool>(false));
    ASSERT_EQ(env.reports.size(), 1);
    EXPECT_EQ(env.reports.first().second,
              QString::fromUtf8("The printer “TagsmithDoomed” no longer exists in the printing system. Choose "
                                "another printer, then print again."));
}

TEST(PrintRoadCups, AFullTemporaryFolderIsNotBlamedOnThePrinter)
{
    if (const auto reason = PrintTest::cupsUnavailable({PrintTest::officeQueue}))
        GTEST_SKIP() << reason->toStdString();
    ModelFolder folder;
    PrinterMonitor monitor(PrinterMonitor::Source{}, folder.settings);
    ASSERT_TRUE(PrintTest::answeredReading(monitor));
    monitor.setChosen(PrintTest::officeQueue);
    PrintTest::Environment env(&monitor);
    std::unique_ptr<TestSupport::DiskFullAt> full;
    env.choose = [&](PrintChoice&) {
        full = std::make_unique<TestSupport::DiskFullAt>(4096);
        return full->set();
    };
    std::optional<bool> outcome;
    runPrintJob(env.environment, priceTags(8), QStringLiteral("Tagsmith-full"), false, false, [&](bool ok) {
        full.reset();
        outcome = ok;
    });
    full.reset();
    EXPECT_EQ(outcome, std::optional<bool>(false));
    ASSERT_EQ(env.reports.size(), 1);
    EXPECT_EQ(env.reports.first().second,
              QString::fromUtf8("The job couldn’t be prepared: the disk that holds this computer’s temporary folder (")
                  + QDir::toNativeSeparators(QDir::tempPath())
                  + QString::fromUtf8(") is full. Free some space on it, then print again."));
}

TEST(PrintRoadCups, AJobInAPausedQueueIsSaidToWaitAndIsRecorded)
{
    if (const auto reason = PrintTest::cupsUnavailable({PrintTest::pausedQueue}))
        GTEST_SKIP() << reason->toStdString();
    ModelFolder folder;
    auto options = folder.options();
    options.printerSource = &PrinterQueues::fromSystem;
    BenchModel model(options);
    const PrintEnvironment saved = printEnvironment();
    printEnvironment().window = [] { return nullptr; };
    printEnvironment().ask = [](PrintChoice&, const PrintPanelOptions&, QWidget*, std::function<void(bool)> answer) {
        answer(true);
    };
    model.printers().setChosen(PrintTest::pausedQueue);
    LabelTemplate tmpl = PrintTest::builtIn("Price Tag");
    tmpl.name = PrintTest::uniqueTitle(QStringLiteral("Tagsmith-paused"));
    model.setTemplate(tmpl);
    model.rebuildNow();
    model.output(BenchModel::Output::print);
    model.waitForHistoryWrites();
    printEnvironment() = saved;
    cancelJobsTitled(PrintTest::pausedQueue, tmpl.name);

    const auto told = model.message();
    ASSERT_TRUE(told) << "the wait went unsaid";
    EXPECT_EQ(told->title, QString::fromUtf8("“") + tmpl.name + QString::fromUtf8("” is waiting to print"));
    EXPECT_TRUE(told->detail.contains(PrintTest::pausedReason)) << told->detail.toStdString();
    // It was taken, and prints once the queue is resumed: printing it again
    // from the history would print it twice.
    EXPECT_EQ(model.history().size(), 1);
    model.waitForWrites();
}
