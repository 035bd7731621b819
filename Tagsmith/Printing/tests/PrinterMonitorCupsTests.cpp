// The printer monitor against a real CUPS server. Runs when the two test
// queues exist (scripts/cups-test-env start, or
// scripts/cups-test-env run build/<dir>/Tagsmith/TagsmithTests); skipped otherwise.
#include "TestSupportWidgets/BenchModelTestSupport.h"
#include "TestSupportWidgets/PrintTestSupport.h"
#include "Tagsmith/Models/PrinterMonitor.h"
#include "Tagsmith/Printing/PrinterStatusView.h"

#include <QLabel>
#include <QPrinterInfo>
#include <gtest/gtest.h>

using namespace Tagsmith;
using namespace TagsmithTest;
using VodudAde::InkMode;

namespace {
const QString office = "TagsmithPDF";
const QString label = "Tagsmith_Zebra_ZD420";

// True when the text holds a control character or U+202E, the right-to-left override. The override
// is a format character, not a control one, so the category test alone would let it through.
bool hasControlOrTurn(const QString& text)
{
    for (QChar c : text)
        if (c.category() == QChar::Other_Control || c.unicode() == 0x202E)
            return true;
    return false;
}

} // namespace

TEST(PrinterMonitorCups, ReadsTheServersQueuesAndGuessesInk)
{
    // A null QPrinterInfo means the system doesn't list that queue. GTEST_SKIP() returns from the
    // test, so the code below can count on both queues.
    if (QPrinterInfo::printerInfo(office).isNull() || QPrinterInfo::printerInfo(label).isNull())
        GTEST_SKIP() << "the CUPS test queues are not set up";

    const PrinterQueues queues = PrintTest::answeredQueues();
    QStringList names;
    for (const auto& queue : queues.queues)
        names.append(queue.name);
    EXPECT_TRUE(names.contains(office));
    EXPECT_TRUE(names.contains(label));

    // The model's own monitor reads the same server.
    ModelFolder folder;
    BenchModel::Options options = folder.options();
    // Clears whatever source options() set, so the names looked up below have to come from the
    // system.
    options.printerSource = {};
    BenchModel model(options);
    PrinterMonitor& monitor = model.printers();
    ASSERT_TRUE(PrintTest::answeredReading(monitor));
    ASSERT_TRUE(monitor.printerNamed(label));
    ASSERT_TRUE(monitor.printerNamed(office));
    // No colour answer has been given yet, so both modes are guesses: black only for the label
    // queue, colour for the other.
    EXPECT_EQ(monitor.inkMode(label), InkMode::blackOnly);
    EXPECT_EQ(monitor.inkMode(office), InkMode::color);

    monitor.setChosen(office);
    ASSERT_TRUE(monitor.currentPrinter());
    EXPECT_EQ(monitor.currentPrinter()->name, office);
    monitor.setChosen(label);
    // The choice has to hold across a tick as well as right after setChosen().
    monitor.tick();
    ASSERT_TRUE(monitor.currentPrinter());
    EXPECT_EQ(monitor.currentPrinter()->name, label);
    // The user's colour answer wins over the guess.
    monitor.setPrintsInColor(true, label);
    EXPECT_EQ(monitor.inkMode(label), InkMode::color);
}

TEST(PrinterMonitorCupsStates, ARefusingOrPausedQueueIsShownWithItsReasonAsPlainText)
{
    if (const auto reason = PrintTest::cupsUnavailable(
            {PrintTest::officeQueue, PrintTest::closedQueue, PrintTest::pausedQueue, PrintTest::hostileQueue}))
        GTEST_SKIP() << reason->toStdString();
    ModelFolder folder;
    PrinterMonitor monitor(PrinterMonitor::Source{}, folder.settings);
    ASSERT_TRUE(PrintTest::answeredReading(monitor));
    // One queue with what the monitor, the badge and the view should say of it. first is compared
    // as a beginning, because more text may follow the queue's name; an empty second or help means
    // that exact text isn't checked.
    struct Case {
        QString queue;
        QueueState state;
        QString first, second, help;
        bool attention;
    };
    // A closed queue turns jobs away, so its first state flag is false. A paused one still takes
    // them: its first flag stays true and the second is set.
    const QList<Case> cases{
        {PrintTest::officeQueue, {true, false, {}}, QStringLiteral("Connected: TagsmithPDF"), {}, {}, false},
        {PrintTest::closedQueue, {false, false, PrintTest::closedReason},
         QString::fromUtf8("“TagsmithClosed” isn’t accepting jobs"),
         QString::fromUtf8("Paper jam in tray 2. Jobs sent to it are turned away until it accepts them again. Fix it "
                           "in the system’s printer settings, or choose another printer."),
         QString::fromUtf8("“TagsmithClosed” isn’t accepting jobs: Paper jam in tray 2. Click for Printer Setup."),
         true},
        {PrintTest::pausedQueue, {true, true, PrintTest::pausedReason}, QString::fromUtf8("“TagsmithPaused” is paused"),
         QString::fromUtf8("Out of labels: load a new roll. Jobs sent to it wait until it’s resumed in the system’s "
                           "printer settings."),
         QString::fromUtf8("“TagsmithPaused” is paused: Out of labels: load a new roll. Click for Printer Setup."),
         true},
        {PrintTest::hostileQueue, {false, false, PrintTest::hostileReasonShown},
         QString::fromUtf8("“TagsmithHostile” isn’t accepting jobs"), {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.queue.toStdString());
        monitor.setChosen(c.queue);
        const auto current = monitor.currentPrinter();
        // A failed ASSERT ends the whole test, not just this case, because the state is read
        // through current next.
        ASSERT_TRUE(current);
        EXPECT_EQ(current->state, c.state);
        // Built after setChosen(), so both start from this case's queue.
        PrinterBadge badge(monitor, {});
        PrinterStatusView view(monitor);
        EXPECT_EQ(badge.needsAttention(), c.attention);
        EXPECT_TRUE(view.firstLine()->text().startsWith(c.first)) << view.firstLine()->text().toStdString();
        // QLabel's default format, AutoText, would render a reason that looks like HTML, so the
        // format is checked apart from the text.
        EXPECT_EQ(view.secondLine()->textFormat(), Qt::PlainText);
        if (!c.second.isEmpty()) {
            EXPECT_EQ(view.secondLine()->text(), c.second);
        }
        if (!c.help.isEmpty()) {
            EXPECT_EQ(badge.accessibleName(), c.help);
        }
        // Hover help is read as markup whenever it looks like some: the
        // server's words are escaped there.
        EXPECT_FALSE(badge.toolTip().contains(QStringLiteral("<a href")));
        // This also covers the hostile queue, whose exact second line isn't compared above.
        EXPECT_FALSE(hasControlOrTurn(view.secondLine()->text()));
    }
}
