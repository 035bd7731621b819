#include "Tagsmith/Models/PrinterMonitor.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Tagsmith;
using VodudAde::InkMode;
using VodudAde::PrinterStatus;

namespace {

struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<QSettings> settings = std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    PrinterQueues queues;
    PrinterMonitor::Source source() { return [this] { return queues; }; }
};

} // namespace

TEST(PrinterMonitor, StatusFollowsChoiceDefaultAndList)
{
    Fixture f;
    PrinterMonitor empty(f.source(), f.settings);
    EXPECT_EQ(empty.status(), PrinterStatus::noPrinters());
    EXPECT_FALSE(empty.currentPrinter());
    EXPECT_FALSE(empty.printerNamed("Office"));

    f.queues = {{{"Office", "HP LaserJet"}, {"Label_Printer", "Brother QL-800"}}, QString("Label_Printer")};
    PrinterMonitor monitor(f.source(), f.settings);
    ASSERT_TRUE(monitor.currentPrinter());
    EXPECT_EQ(monitor.currentPrinter()->name, "Label_Printer"); // the default, with no choice

    monitor.setChosen(QString("Office"));
    EXPECT_EQ(monitor.currentPrinter()->name, "Office");

    // The chosen queue disappears: reported missing, the default is not used instead.
    f.queues.queues.removeFirst();
    monitor.refresh();
    EXPECT_EQ(monitor.status(), PrinterStatus::notFound("Office"));
    EXPECT_FALSE(monitor.currentPrinter());
    // It comes back under the system's spelling with a host suffix.
    f.queues.queues.append(PrinterQueues::Queue{"office @ shop-mac", ""});
    monitor.refresh();
    ASSERT_TRUE(monitor.currentPrinter());
    EXPECT_EQ(monitor.currentPrinter()->name, "office @ shop-mac");

    // The choice survives a restart.
    PrinterMonitor again(f.source(), f.settings);
    EXPECT_EQ(again.chosen(), std::optional<QString>("Office"));
    again.setChosen(std::nullopt);
    EXPECT_FALSE(f.settings->contains("chosenPrinter"));
}

TEST(PrinterMonitor, RefreshNotifiesOnlyOnChange)
{
    Fixture f;
    f.queues = {{{"Office", ""}}, std::nullopt};
    PrinterMonitor monitor(f.source(), f.settings);
    QSignalSpy printers(&monitor, &PrinterMonitor::printersChanged);
    QSignalSpy defaults(&monitor, &PrinterMonitor::systemDefaultChanged);
    QSignalSpy chosen(&monitor, &PrinterMonitor::chosenChanged);
    monitor.refresh();
    EXPECT_EQ(printers.count(), 0);
    f.queues.defaultQueue = "Office";
    monitor.refresh();
    EXPECT_EQ(printers.count(), 0);
    EXPECT_EQ(defaults.count(), 1);
    monitor.setChosen(QString("Office"));
    monitor.setChosen(QString("Office")); // same value: written again, no notification
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(f.settings->value("chosenPrinter").toString(), "Office");
}

TEST(PrinterMonitor, ColourAnswersKeepOnlyDisagreementsWithTheGuess)
{
    Fixture f;
    f.queues = {{{"Office", "HP LaserJet"}, {"Shipping", "Zebra ZD420"}}, std::nullopt};
    PrinterMonitor monitor(f.source(), f.settings);
    EXPECT_EQ(monitor.inkMode("Shipping"), InkMode::blackOnly); // guessed from the model
    EXPECT_EQ(monitor.inkMode("Office"), InkMode::color);

    monitor.setPrintsInColor(false, "Shipping"); // agrees with the guess: nothing stored
    EXPECT_TRUE(monitor.colorOverrides().isEmpty());
    EXPECT_TRUE(f.settings->contains("colorPrinters"));

    monitor.setPrintsInColor(true, "Shipping");
    EXPECT_EQ(monitor.colorOverrides(), (QMap<QString, bool>{{"Shipping", true}}));
    EXPECT_EQ(monitor.inkMode("shipping"), InkMode::color);

    // A differently written name replaces the old key.
    monitor.setPrintsInColor(true, "SHIPPING");
    EXPECT_EQ(monitor.colorOverrides(), (QMap<QString, bool>{{"SHIPPING", true}}));
    EXPECT_EQ(monitor.inkTable().mode("Shipping", "Zebra ZD420"), InkMode::color);
    EXPECT_EQ(PrinterInkTable{}.mode("Shipping", "Zebra ZD420"), InkMode::blackOnly);

    PrinterMonitor again(f.source(), f.settings);
    EXPECT_EQ(again.colorOverrides(), monitor.colorOverrides());
}

TEST(PrinterMonitor, OneNonBooleanAnswerDiscardsTheStoredMap)
{
    Fixture f;
    f.settings->setValue("colorPrinters", QVariantMap{{"Office", true}, {"Shipping", QString("yes")}});
    PrinterMonitor monitor(f.source(), f.settings);
    EXPECT_TRUE(monitor.colorOverrides().isEmpty());
}

TEST(PrinterMonitor, DisplayNames)
{
    struct Case { const char* name; const char* model; const char* shown; };
    const Case cases[] = {
        {"Office", "", "Office"},
        {"Office", "QL-800", "Office (QL-800)"},
        {"Brother_QL-800", "QL-800", "Brother_QL-800"},
    };
    for (const auto& c : cases)
        EXPECT_EQ((PrinterMonitor::Printer{c.name, c.model}.displayName()), QString(c.shown)) << c.name;
}
