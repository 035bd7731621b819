// The printer monitor against a real CUPS server. Runs when the two test
// queues exist (scripts/cups-test-env start, or
// scripts/cups-test-env run build/<dir>/Tagsmith/TagsmithTests); skipped otherwise.
#include "TestSupportWidgets/BenchModelTestSupport.h"
#include "Tagsmith/Models/PrinterMonitor.h"

#include <QPrinterInfo>
#include <gtest/gtest.h>

using namespace Tagsmith;
using namespace TagsmithTest;
using VodudAde::InkMode;

namespace {
const QString office = "TagsmithPDF";
const QString label = "Tagsmith_Zebra_ZD420";
} // namespace

TEST(PrinterMonitorCups, ReadsTheServersQueuesAndGuessesInk)
{
    if (QPrinterInfo::printerInfo(office).isNull() || QPrinterInfo::printerInfo(label).isNull())
        GTEST_SKIP() << "the CUPS test queues are not set up";

    const PrinterQueues queues = PrinterQueues::fromSystem();
    QStringList names;
    for (const auto& queue : queues.queues)
        names.append(queue.name);
    EXPECT_TRUE(names.contains(office));
    EXPECT_TRUE(names.contains(label));

    // The model's own monitor reads the same server.
    ModelFolder folder;
    BenchModel::Options options = folder.options();
    options.printerSource = {};
    BenchModel model(options);
    PrinterMonitor& monitor = model.printers();
    ASSERT_TRUE(monitor.printerNamed(label));
    ASSERT_TRUE(monitor.printerNamed(office));
    EXPECT_EQ(monitor.inkMode(label), InkMode::blackOnly);
    EXPECT_EQ(monitor.inkMode(office), InkMode::color);

    monitor.setChosen(office);
    ASSERT_TRUE(monitor.currentPrinter());
    EXPECT_EQ(monitor.currentPrinter()->name, office);
    monitor.setChosen(label);
    monitor.tick();
    ASSERT_TRUE(monitor.currentPrinter());
    EXPECT_EQ(monitor.currentPrinter()->name, label);
    // The user's colour answer wins over the guess.
    monitor.setPrintsInColor(true, label);
    EXPECT_EQ(monitor.inkMode(label), InkMode::color);
}
