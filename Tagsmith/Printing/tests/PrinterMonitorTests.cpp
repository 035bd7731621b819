#include "Tagsmith/Models/PrinterMonitor.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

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

// The monitor reads the queues every few seconds while the window is used:
// a reading that hangs (a print server that stopped answering) holds up
// nothing, and what a late reading found never replaces a newer one.
TEST(PrinterMonitor, AStalledReadingHoldsUpNothingAndALateOneIsNotTaken)
{
    Fixture f;
    std::mutex lock;
    std::condition_variable changed;
    bool stallNext = false, stalled = false, released = false;
    const PrinterMonitor::Source source = [&] {
        std::unique_lock hold(lock);
        const PrinterQueues read = f.queues;
        if (std::exchange(stallNext, false)) {
            stalled = true;
            changed.wait_for(hold, std::chrono::seconds(30), [&] { return released; });
            released = false;
        }
        return read;
    };
    const auto set = [&](PrinterQueues queues) {
        std::lock_guard hold(lock);
        f.queues = std::move(queues);
    };
    const auto release = [&] {
        std::lock_guard hold(lock);
        released = true;
        changed.notify_all();
    };
    const auto stalling = [&] {
        std::lock_guard hold(lock);
        return std::exchange(stalled, false);
    };
    const auto names = [](const PrinterMonitor& monitor) {
        QStringList list;
        for (const auto& printer : monitor.printers())
            list << printer.name;
        return list;
    };

    set({{{"Office", ""}}, QString("Office")});
    PrinterMonitor monitor(source, f.settings);
    ASSERT_EQ(names(monitor), QStringList{"Office"});

    // A server that didn't answer in time tells nothing: what was known stays.
    PrinterQueues silent;
    silent.answered = false;
    set(silent);
    monitor.refresh();
    EXPECT_EQ(names(monitor), QStringList{"Office"});
    EXPECT_EQ(monitor.systemDefault(), std::optional<QString>("Office"));

    // A reading that hangs: the window's thread goes on, and another reading
    // isn't started on top of it.
    set({{{"Office", ""}, {"Label", ""}}, QString("Office")});
    {
        std::lock_guard hold(lock);
        stallNext = true;
    }
    monitor.refreshSoon();
    EXPECT_TRUE(monitor.reading());
    ASSERT_TRUE(QTest::qWaitFor(stalling, 20000));
    monitor.refreshSoon();
    QTest::qWait(200);
    EXPECT_TRUE(monitor.reading());
    EXPECT_EQ(names(monitor), QStringList{"Office"});
    release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !monitor.reading() && monitor.printers().size() == 2; }, 20000));
    EXPECT_EQ(names(monitor), (QStringList{"Office", "Label"}));

    // A reading overtaken by one made later isn't taken when it ends.
    {
        std::lock_guard hold(lock);
        stallNext = true;
    }
    monitor.refreshSoon();
    ASSERT_TRUE(QTest::qWaitFor(stalling, 20000));
    set({{{"Label", ""}}, QString("Label")});
    monitor.refresh();
    EXPECT_EQ(names(monitor), QStringList{"Label"});
    release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !monitor.reading(); }, 20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(names(monitor), QStringList{"Label"});
    EXPECT_EQ(monitor.systemDefault(), std::optional<QString>("Label"));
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

// A queue names itself (a printer on the network advertises its name and
// model): every character that turns or isolates the direction of text,
// and line breaks and bells, in either, leave a list of them reading as
// written, on one line.
TEST(PrinterMonitor, DisplayNamesAreShownAsPlainTextInTheirOrder)
{
    const auto readable = [](const QString& text) {
        for (QChar c : text)
            if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
                return false;
        return true;
    };
    const auto letters = [](const QString& text) {
        QString out;
        for (QChar c : text)
            if (c.isLetter())
                out += c;
        return out;
    };
    QList<char16_t> turns{0x200E, 0x200F, 0x061C};
    for (char16_t c = 0x202A; c <= 0x202E; ++c)
        turns << c;
    for (char16_t c = 0x2066; c <= 0x2069; ++c)
        turns << c;
    for (char16_t turn : turns) {
        const QString mark(QChar{turn});
        for (const auto& [name, model] : {std::pair{"Shop" + mark + "Zebra", QStringLiteral("ZD421")},
                                          std::pair{QStringLiteral("Office"), "HP" + mark + "Laser\n\a"}}) {
            SCOPED_TRACE(QString::number(turn, 16).toStdString());
            const QString shown = PrinterMonitor::Printer{name, model}.displayName();
            EXPECT_TRUE(readable(shown)) << shown.toStdString();
            EXPECT_EQ(letters(shown), letters(name + model));
        }
    }
}
