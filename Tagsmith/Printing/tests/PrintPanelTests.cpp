// The print panel: what it shows of the print server (plainly), how Tab
// walks it, what it chooses, and that neither it nor the print road holds
// up the window while the server is silent: a socket that listens and
// never accepts, and a CUPS server stopped with SIGSTOP.
#include "Tagsmith/Models/PrintPanel.h"
#include "TestSupportWidgets/BenchModelTestSupport.h"
#include "TestSupportWidgets/PrintTestSupport.h"
#include "PrintServers.h"

#include "Output/PrintHistory.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QThreadPool>
#include <QScopeGuard>
#include <QTimer>
#include <csignal>
#include <ctime>
#include <gtest/gtest.h>

using namespace Tagsmith;
using namespace TagsmithTest;
using namespace VodudAde;
using namespace std::chrono_literals;

namespace {

// How long the window's thread went, at most, without turning its event
// loop while not working either: time it spent waiting on something
// outside. Its own work (drawing a job) is not waiting, so a slow machine
// doesn't read as a waiting window.
class WaitWatch {
public:
    WaitWatch()
    {
        m_last = now();
        // The timer can fire only when its thread turns the event loop, so a blocked thread shows
        // up as one long gap between two ticks. It has to be created on the thread it watches.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const auto [wall, cpu] = now();
            // Wall time less CPU time is the part of the gap spent off the processor. A gap of 600
            // ms with 550 ms of drawing counts as 50 ms; the same gap spent blocked with 5 ms of
            // work counts as 595 ms.
            m_longest = std::max(m_longest, (wall - m_last.first) - (cpu - m_last.second));
            m_last = {wall, cpu};
        });
        m_timer.start(20);
    }
    // A gap is counted by the tick that ends it, so one still open at this call isn't included.
    std::chrono::nanoseconds longest() const { return m_longest; }

private:
    static std::pair<std::chrono::nanoseconds, std::chrono::nanoseconds> now()
    {
        const auto read = [](clockid_t clock) {
            timespec t{};
            clock_gettime(clock, &t);
            return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
        };
        // The second clock counts the CPU time of the calling thread alone, so work on other
        // threads isn't taken for the window's own.
        return {read(CLOCK_MONOTONIC), read(CLOCK_THREAD_CPUTIME_ID)};
    }
    QTimer m_timer;
    std::pair<std::chrono::nanoseconds, std::chrono::nanoseconds> m_last;
    std::chrono::nanoseconds m_longest{0};
};

// Turns the event loop until `done` or the deadline.
bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = 20s)
{
    QElapsedTimer clock;
    clock.start();
    // done() is asked before each turn, so a condition that already holds turns no events at all.
    // It is called many times and must not change what it looks at.
    while (!done() && clock.elapsed() < deadline.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a condition met in the last turn before the deadline still counts.
    return done();
}

// A CUPS server of this test's own (scripts/cups-test-env in a folder of
// its own), so that stopping it holds up no other test.
class OwnCupsServer {
public:
    OwnCupsServer()
    {
        // A failed start leaves the object without a process id, which running() reports; callers
        // have to ask it before they use the server.
        QProcess start;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TAGSMITH_CUPS_OUT"), m_dir.path());
        start.setProcessEnvironment(environment);
        start.start(QStringLiteral(SOURCE_ROOT "/scripts/cups-test-env"), {QStringLiteral("start")});
        if (!start.waitForFinished(60000) || start.exitCode() != 0)
            return;
        // "export TAGSMITH_CUPS_OUT=… CUPS_SERVER=… TAGSMITH_CUPS_OWNER=…"
        for (const QString& word : QString::fromUtf8(start.readAllStandardOutput()).simplified().split(u' ')) {
            // The key is the part before the first = and the value everything after it, further =
            // signs included. The word "export" has no = and matches neither key, so it is
            // dropped.
            const QString key = word.section(u'=', 0, 0);
            if (key == QStringLiteral("CUPS_SERVER") || key == QStringLiteral("TAGSMITH_CUPS_OWNER"))
                m_variables.insert(key, word.section(u'=', 1));
        }
        // An absent file leaves the id at 0, and so does one that holds no number, since toInt()
        // gives 0 for that.
        QFile pid(m_dir.filePath(QStringLiteral("cupsd.pid")));
        if (pid.open(QIODevice::ReadOnly))
            m_pid = pid.readAll().trimmed().toInt();
    }
    ~OwnCupsServer()
    {
        // A process stopped with SIGSTOP acts on no ordinary request to end until it is continued,
        // so this comes before the script's stop. The check on the id matters: kill() with 0 would
        // signal the test's own process group.
        if (m_pid > 0)
            ::kill(m_pid, SIGCONT);
        QProcess stop;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TAGSMITH_CUPS_OUT"), m_dir.path());
        // The stop command gets the folder and the values that start printed, so it is pointed at
        // this server and not at another one in the environment.
        for (auto it = m_variables.begin(); it != m_variables.end(); ++it)
            environment.insert(it.key(), it.value());
        stop.setProcessEnvironment(environment);
        stop.start(QStringLiteral(SOURCE_ROOT "/scripts/cups-test-env"), {QStringLiteral("stop")});
        stop.waitForFinished(30000);
    }
    // Both are needed: the address to ask the server and the process id to stop it.
    bool running() const { return m_pid > 0 && m_variables.contains(QStringLiteral("CUPS_SERVER")); }
    QString address() const { return m_variables.value(QStringLiteral("CUPS_SERVER")); }
    // Needs running() to be true, for the process group reason given in the destructor. The
    // stopped process keeps its listening socket, so clients can still connect but get no answer.
    void stopAnswering() { ::kill(m_pid, SIGSTOP); }

private:
    // Members go after the destructor's body, so the folder is still there while the stop script
    // works in it.
    QTemporaryDir m_dir;
    QMap<QString, QString> m_variables;
    int m_pid = 0;
};

PrinterMonitor::Source queuesNamed(QList<PrinterQueues::Queue> queues)
{
    // The first queue's name goes along as the second field. An empty list gives none, and the
    // check also keeps queues[0] from being read then.
    return [queues] { return PrinterQueues{queues, queues.isEmpty() ? std::nullopt : std::optional(queues[0].name)}; };
}

// Answers about every queue at once, as a server that offers everything.
PrintPanel::AskQueue answering(QueueDetails details)
{
    // Set whatever the caller passed, so a test fills in just what the printer offers. The queue,
    // the server and the cancel flag are ignored, and each call gets the same copy.
    details.answer = QueueDetails::Answer::answered;
    return [details](const QString&, const PrintServer&, const CancelFlag&) { return details; };
}

QueueDetails everything()
{
    QueueDetails details;
    details.location = QStringLiteral("Back office");
    details.makeAndModel = QStringLiteral("Laser 4000");
    // The choices made in TheChoiceIsWhatTheControlsSay are taken from these lists: short edge, 4
    // and Letter. None of them comes first in its list, so a control left on the first entry would
    // be noticed.
    details.sides = {"one-sided", "two-sided-long-edge", "two-sided-short-edge"};
    details.colorChoice = true;
    details.numberUp = {1, 2, 4};
    details.media = {"iso_a4_210x297mm", "na_letter_8.5x11in"};
    return details;
}

struct PanelFixture {
    QTemporaryDir dir;
    // The path comes from dir, so dir has to be declared above the settings.
    std::shared_ptr<QSettings> settings = std::make_shared<QSettings>(dir.filePath("s.ini"), QSettings::IniFormat);
    std::unique_ptr<PrinterMonitor> monitor;
    PrintPanelOptions options;

    explicit PanelFixture(QList<PrinterQueues::Queue> queues = {{"Office_Laser", "Laser 4000", {}}})
    {
        monitor = std::make_unique<PrinterMonitor>(queuesNamed(std::move(queues)), settings);
        // The tests rest on these 6 pages, down to the message that names pages between 1 and 6.
        options.pageCount = 6;
        options.page = QSizeF(162, 90);
        // The panel gets a plain pointer to the fixture's monitor, so the fixture has to be
        // declared before the panel and outlive it.
        options.monitor = monitor.get();
    }
};

// A Print History entry: its count, and where its labels start in the
// job's (none: the whole job).
struct Recorded {
    qint64 count = 0;
    // Counted from 0: a run that starts at the second label has 1 here. A run from the first label
    // has 0, which is not the same as none.
    std::optional<std::int64_t> first;
    bool operator==(const Recorded& other) const { return count == other.count && first == other.first; }
};

} // namespace

TEST(PrintPanel, PageSpansAreReadAsTypedWithinTheJob)
{
    using Spans = QList<std::pair<qint64, qint64>>;
    // Pages run from 1 to 6, and one bad span refuses the whole text: 2-9 isn't cut down to 2-6.
    // Spans keep the order typed, so 6,1 stays 6 then 1; spaces are ignored and an en dash works
    // like a hyphen. The number of twenty nines doesn't fit in 64 bits and has to be refused, not
    // wrapped.
    const struct {
        const char* text;
        std::optional<Spans> spans;
    } cases[] = {
        {"1", Spans{{1, 1}}},
        {"2-3, 5", Spans{{2, 3}, {5, 5}}},
        {" 1 – 6 ", Spans{{1, 6}}},
        {"6,1", Spans{{6, 6}, {1, 1}}},
        {"0", std::nullopt},
        {"7", std::nullopt},
        {"3-1", std::nullopt},
        {"2-9", std::nullopt},
        {"", std::nullopt},
        {"1,,2", std::nullopt},
        {"-2", std::nullopt},
        {"a", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsePageSpans(QString::fromUtf8(c.text), 6), c.spans) << c.text;
}

TEST(PrintPanel, ShowsEveryTextOfTheServerPlainly)
{
    // What a printer on the network may advertise about itself.
    const QStringList hostile{
        QStringLiteral("<img src=\"file:///dev/zero\">"),
        QStringLiteral("<a href=\"http://example.invalid\">here</a>"),
        QStringLiteral("<b>bold</b>"),
        QStringLiteral("Front\u202Eecnalab"),
        QStringLiteral("two\nlines\a"),
        QString(500, u'<'),
    };
    for (const QString& text : hostile) {
        SCOPED_TRACE(text.toStdString());
        // The text comes in by two roads: the monitor's queue list here, and the details answered
        // about the queue below.
        PanelFixture fixture({{QStringLiteral("Office_Laser"), text, {true, true, text}}});
        QueueDetails details = everything();
        details.location = text;
        details.makeAndModel = text;
        details.media = {text.toUtf8()};
        PrintPanel panel({}, fixture.options, nullptr, answering(details));
        // Made before the event loop turns, so an answer that arrives through the loop can't slip
        // past the spy.
        QSignalSpy answered(&panel, &PrintPanel::detailsChanged);
        ASSERT_TRUE(answered.wait(5000));
        panel.show();
        QCoreApplication::processEvents();

        bool shown = false;
        for (const QLabel* label : panel.findChildren<QLabel*>()) {
            // U+202E makes the letters after it run backwards, so the fourth text would look like
            // "Frontbalance" while holding something else.
            if (label->text().contains(u'\u202E'))
                ADD_FAILURE() << "a direction override is shown";
            // A label set to plain text shows markup as typed. In any other format Qt may guess,
            // so there a text it would take for rich text is a failure.
            if (label->text().isEmpty() || label->textFormat() == Qt::PlainText)
                shown = shown || label->text() == serverWords(text);
            else if (Qt::mightBeRichText(label->text()))
                ADD_FAILURE() << "shown as rich text: " << label->text().toStdString();
        }
        // A panel that dropped the server's words altogether would pass the checks above, so one
        // label has to show them in the form serverWords() gives.
        EXPECT_TRUE(shown) << "the server's words aren't shown as written";
        // The entries of combo boxes aren't labels, so the loop above doesn't see them.
        for (const QComboBox* box : panel.findChildren<QComboBox*>())
            for (int i = 0; i < box->count(); ++i)
                EXPECT_FALSE(box->itemText(i).contains(u'\u202E')) << box->itemText(i).toStdString();
    }
}

TEST(PrintPanel, TabReachesEveryControl)
{
    for (const bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "saving a PDF" : "to a printer");
        PanelFixture fixture;
        PrintPanel panel({}, fixture.options, nullptr, answering(everything()));
        QSignalSpy answered(&panel, &PrintPanel::detailsChanged);
        ASSERT_TRUE(answered.wait(5000));
        // The entry that saves a PDF is the last one in the box and is picked by position, here
        // and in the next test.
        if (toFile)
            panel.printerBox()->setCurrentIndex(panel.printerBox()->count() - 1);
        // The page range field is expected among the Tab stops below, and this button is the one
        // it belongs to.
        panel.somePagesButton()->setChecked(true);
        panel.show();
        QApplication::setActiveWindow(&panel);
        // Without an active window focusWidget() is null, and the key clicks below would have no
        // widget to go to.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
        panel.printerBox()->setFocus(Qt::TabFocusReason);

        QSet<QWidget*> reached;
        // The bound has to exceed the number of Tab stops in the panel; a control further round
        // than 60 would be reported as not reached.
        for (int i = 0; i < 60; ++i) {
            reached.insert(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        for (QWidget* widget : panel.findChildren<QWidget*>()) {
            // Leaves out widgets that Tab isn't meant to stop at: hidden, disabled, without Tab
            // focus, or with a proxy that takes the focus for them, as the line edit inside a spin
            // box has.
            if (!widget->isVisibleTo(&panel) || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus)
                || widget->focusProxy())
                continue;
            // Radio buttons of one group take one Tab stop between them.
            if (qobject_cast<QRadioButton*>(widget) && !reached.contains(widget))
                continue;
            const auto* button = qobject_cast<QAbstractButton*>(widget);
            EXPECT_TRUE(reached.contains(widget)) << widget->metaObject()->className() << " "
                                                  << (button ? button->text().toStdString() : std::string());
        }
        EXPECT_TRUE(reached.contains(panel.pageRangeEdit()));
        // The file field has to be a stop when saving a PDF and must not be one when printing, so
        // the two passes expect opposite answers.
        EXPECT_EQ(reached.contains(panel.fileEdit()), toFile);
        EXPECT_TRUE(reached.contains(panel.printButton()));
    }
}

TEST(PrintPanel, TheChoiceIsWhatTheControlsSay)
{
    PanelFixture fixture({{"Office_Laser", "Laser 4000", {}}, {"Label_Roll", "Roll 2", {}}});
    PrintChoice start;
    start.title = QStringLiteral("Price Tag");
    // The second queue in the list, so finding it selected shows that the given choice was
    // followed and not the first queue taken.
    start.printer = QStringLiteral("Label_Roll");
    start.printerOptions = {{"job-hold-until", "indefinite"}};
    PrintPanel panel(start, fixture.options, nullptr, answering(everything()));
    QSignalSpy answered(&panel, &PrintPanel::detailsChanged);
    ASSERT_TRUE(answered.wait(5000));
    EXPECT_EQ(panel.printerBox()->currentData().toString(), QStringLiteral("Label_Roll"));

    // Takes the first spin box found, which has to be the one for copies; another placed before it
    // would be set instead.
    panel.findChild<QSpinBox*>()->setValue(3);
    panel.somePagesButton()->setChecked(true);
    panel.pageRangeEdit()->setText(QStringLiteral("2-3, 5"));
    // Boxes are found by what they offer. findText() and findData() give -1 when an entry is
    // absent, so each box takes only values it has and the others stay as they are.
    for (QComboBox* box : panel.findChildren<QComboBox*>()) {
        if (const int i = box->findText(QStringLiteral("Landscape")); i >= 0)
            box->setCurrentIndex(i);
        if (const int i = box->findText(QStringLiteral("Two-sided, flip on short edge")); i >= 0)
            box->setCurrentIndex(i);
        if (const int i = box->findText(QStringLiteral("Black and white")); i >= 0)
            box->setCurrentIndex(i);
        // Another box could hold data equal to 4, so the entry has to read 4 as well.
        if (const int i = box->findData(4); i >= 0 && box->itemText(i) == QStringLiteral("4"))
            box->setCurrentIndex(i);
        if (const int i = box->findData(QByteArray("na_letter_8.5x11in")); i >= 0)
            box->setCurrentIndex(i);
    }
    const PrintChoice choice = panel.choice();
    EXPECT_EQ(choice.printer, QStringLiteral("Label_Roll"));
    // A choice names a queue or a file: the file is empty here, and the printer is empty once a
    // PDF is saved at the end.
    EXPECT_TRUE(choice.outputFileName.isEmpty());
    EXPECT_EQ(choice.title, QStringLiteral("Price Tag"));
    EXPECT_EQ(choice.copies, 3);
    EXPECT_EQ(choice.pages, (QList<std::pair<qint64, qint64>>{{2, 3}, {5, 5}}));
    EXPECT_TRUE(choice.landscape);
    EXPECT_EQ(choice.sides, PrintChoice::Sides::shortEdge);
    EXPECT_TRUE(choice.grayscale);
    EXPECT_EQ(choice.paper, QByteArray("na_letter_8.5x11in"));
    EXPECT_EQ(choice.printerOptions,
              (QueueOptions{{"job-hold-until", "indefinite"}, {"number-up", "4"}})); // the caller's stay

    // What the panel can't print is said, and the panel stays.
    const struct {
        const char* why;
        std::function<void()> set;
        QString said;
    } refused[] = {
        {"pages beyond the job", [&] { panel.pageRangeEdit()->setText(QStringLiteral("5-8")); },
         QStringLiteral("Enter pages between 1 and 6, such as 1-3, 5.")},
        {"a PDF without a place",
         [&] {
             // Puts a valid page back after the case before, so the absent file name is the one
             // reason left to refuse.
             panel.pageRangeEdit()->setText(QStringLiteral("1"));
             panel.printerBox()->setCurrentIndex(panel.printerBox()->count() - 1);
             panel.fileEdit()->clear();
         },
         QStringLiteral("Choose where to save the PDF.")},
    };
    // The messages are looked for with isVisible(), which needs the panel on screen.
    panel.show();
    for (const auto& c : refused) {
        SCOPED_TRACE(c.why);
        c.set();
        panel.printButton()->click();
        EXPECT_TRUE(panel.isVisible());
        EXPECT_NE(panel.result(), QDialog::Accepted);
        bool said = false;
        for (const QLabel* label : panel.findChildren<QLabel*>())
            said = said || (label->isVisible() && label->text() == c.said);
        EXPECT_TRUE(said);
    }
    // The page is valid since the last case, so the file name completes the choice and the same
    // button now accepts.
    panel.fileEdit()->setText(fixture.dir.filePath("tags.pdf"));
    panel.printButton()->click();
    EXPECT_EQ(panel.result(), QDialog::Accepted);
    EXPECT_EQ(panel.choice().outputFileName, fixture.dir.filePath("tags.pdf"));
    EXPECT_TRUE(panel.choice().printer.isEmpty());
}

// A server that never answers: a socket that listens and never accepts,
// one whose connections never complete, and a real CUPS server stopped
// with SIGSTOP. The panel opens, asks, and
// says so; Print sends, waits out the patience off the window's thread and
// says why nothing was sent. The window's thread never waits meanwhile, on
// a computer with one core too: there Qt's own pool has one thread, which
// the window's drawing hands work to and waits for.
TEST(PrintPanel, ASilentServerNeverHoldsUpTheWindow)
{
    QThreadPool& qtPool = *QThreadPool::globalInstance();
    const int qtThreads = qtPool.maxThreadCount();
    qtPool.setMaxThreadCount(1);
    // The pool belongs to the whole process, so its size is put back on every way out, the early
    // return of a failed ASSERT included.
    const auto restorePool = qScopeGuard([&] { qtPool.setMaxThreadCount(qtThreads); });
    PrintServers::Silent socket;
    std::unique_ptr<OwnCupsServer> stopped;
    // cupsUnavailable() gives a reason or nothing. With a reason, the stopped CUPS server is left
    // out and the other two cases still run.
    if (!PrintTest::cupsUnavailable()) {
        stopped = std::make_unique<OwnCupsServer>();
        ASSERT_TRUE(stopped->running()) << "a CUPS server of the test's own didn't start";
        stopped->stopAnswering();
    }
    PrintServers::Unreachable unreachable;
    QList<std::pair<const char*, QString>> servers{{"a socket that never accepts", socket.address()},
                                                   {"connections that never complete", unreachable.address()}};
    if (stopped)
        servers.append({"a CUPS server stopped with SIGSTOP", stopped->address()});
    for (const auto& [why, address] : servers) {
        SCOPED_TRACE(why);
        PanelFixture fixture;
        fixture.options.server = {address, 2s};
        // Made anew for each server and kept through both the panel and the print job, so a wait
        // in either one counts.
        WaitWatch watch;
        {
            // No answering function is passed, so the panel really asks the server. The braces end
            // it before the print job starts, so the timer below can't find this panel and press
            // it.
            PrintPanel panel({}, fixture.options);
            panel.show();
            EXPECT_TRUE(spinUntil([&] { return !panel.asking(); }));
            EXPECT_TRUE(panel.statusLabel()->text().startsWith(QString::fromUtf8("The printing system isn’t answering")))
                << panel.statusLabel()->text().toStdString();
            // The silence doesn't turn Print off; it is the sending that fails and says why.
            EXPECT_TRUE(panel.printButton()->isEnabled());
        }

        QWidget window;
        window.show();
        PrintEnvironment environment;
        environment.monitor = fixture.monitor.get();
        environment.server = {address, 2s};
        environment.window = [&window] { return &window; };
        QList<std::pair<QString, QString>> reports;
        environment.report = [&](const QString& title, const QString& detail) { reports.append({title, detail}); };
        int pressed = 0;
        QTimer presser;
        // runPrintJob() opens a panel the test has no pointer to, so the timer looks for a visible
        // one every 100 ms and presses Print. A panel still open at the next tick would be pressed
        // again and break the count of 1.
        QObject::connect(&presser, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* panel = qobject_cast<PrintPanel*>(widget); panel && panel->isVisible()) {
                    ++pressed;
                    panel->printButton()->click();
                }
        });
        presser.start(100);
        auto view = std::make_shared<PagedPrintView>(QSizeF(162, 90), 2, PrinterCalibrations{},
                                                     [](qint64, Canvas& canvas, const Calibration&, InkMode) {
                                                         canvas.fillRect(QRectF(10, 10, 50, 50));
                                                     });
        std::optional<bool> outcome;
        runPrintJob(environment, view, QStringLiteral("Tagsmith-silent"), false, false,
                    [&](bool ok) { outcome = ok; });
        // The sending ends only after the patience of 2 s, so the outcome is waited for by turning
        // the event loop, with 30 s as the limit.
        EXPECT_TRUE(spinUntil([&] { return outcome.has_value(); }, 30s));
        presser.stop();
        EXPECT_EQ(pressed, 1);
        // The callback has to come with false; an outcome that stayed unset would mean that the
        // job was left hanging.
        EXPECT_EQ(outcome, std::optional<bool>(false));
        // Comparing the whole list also requires exactly one report.
        EXPECT_EQ(reports, (QList<std::pair<QString, QString>>{
                               {QString::fromUtf8("“Tagsmith-silent” couldn’t be printed"), notAnswering()}}));
        // The limit is a quarter of the 2 s patience, so a single full wait for the server on this
        // thread would exceed it.
        EXPECT_LT(watch.longest(), 500ms) << std::chrono::duration_cast<std::chrono::milliseconds>(watch.longest());
    }
}

// Print History holds what was printed: the labels on the pages chosen in
// the panel, each run of pages a job that prints those labels again.
TEST(PrintPanel, PrintHistoryRecordsThePagesChosen)
{
    using Spans = QList<std::pair<qint64, qint64>>;
    // On a roll, pages a to b hold b - a + 1 labels from index a - 1: pages 5 to 6 give 2 labels
    // from 4. The sheet here holds 21 labels, so of 30 the second page has 9, from index 21. No
    // pages chosen stands for the whole job, recorded without a start.
    const struct {
        const char* why;
        std::optional<QString> sheet;
        int labels;
        Spans pages;
        QList<Recorded> recorded; // oldest first
    } cases[] = {
        {"every page of a roll", std::nullopt, 6, {}, {{6, std::nullopt}}},
        {"one label of six", std::nullopt, 6, {{1, 1}}, {{1, 0}}},
        {"the middle of a roll", std::nullopt, 6, {{2, 4}}, {{3, 1}}},
        {"two runs of a roll", std::nullopt, 6, {{1, 1}, {5, 6}}, {{1, 0}, {2, 4}}},
        {"the last page of a roll", std::nullopt, 6, {{6, 6}}, {{1, 5}}},
        {"the second of two sheets", QStringLiteral("L7160"), 30, {{2, 2}}, {{9, 21}}},
        {"the first of two sheets", QStringLiteral("L7160"), 30, {{1, 1}}, {{21, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ModelFolder folder;
        BenchModel model(folder.options());
        model.chooseTemplate(PrintTest::builtIn("Price Tag"));
        if (c.sheet)
            model.chooseSheet(c.sheet);
        model.setCopies(c.labels);
        // Brings the model up to date with the template, sheet and copies just set, so the count
        // below is that of the job to be printed.
        model.rebuildNow();
        ASSERT_EQ(model.size().count, c.labels);
        // The environment is shared by the whole process and changed in place, so a copy is kept
        // and put back after the output. The functions set below refer to this pass's folder and
        // case and mustn't outlive them.
        const PrintEnvironment saved = printEnvironment();
        printEnvironment().window = [] { return nullptr; };
        printEnvironment().ask = [&](PrintChoice& choice, const PrintPanelOptions&, QWidget*,
                                     std::function<void(bool)> answer) {
            // A file name sends the job to a PDF, so no printer is needed. The answer is given
            // within this call, before the environment is put back.
            choice.outputFileName = folder.path("printed.pdf");
            choice.pages = c.pages;
            answer(true);
        };
        model.output(BenchModel::Output::print);
        printEnvironment() = saved;
        // The entries are read back from the history below, so its writes have to be done first.
        model.waitForHistoryWrites();
        QList<Recorded> recorded;
        for (const PrintRecord& record : model.history()) {
            const auto job = model.printHistory().job(record.id);
            ASSERT_TRUE(job && job->labels);
            // The history lists the newest first and the cases the oldest first, so each entry
            // goes to the front.
            recorded.prepend({record.count, job->labels->first});
            // Printed again, the job gives just as many labels.
            if (job->labels->first) {
                // An entry without a start stands for the whole job and isn't checked here.
                EXPECT_EQ(job->labels->labels().size(), record.count);
            }
        }
        EXPECT_EQ(recorded, c.recorded);
        // The folder goes at the end of each pass, so pending writes have to finish before that.
        model.waitForWrites();
    }
}
