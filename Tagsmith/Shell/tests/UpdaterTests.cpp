// "Check for Updates…": the HEAD probe before the service's own check,
// the two alerts and their texts, and the Help menu's command.
#include "Tagsmith/Shell/Updater.h"
#include "TestSupportNetwork/TestHttpsServer.h"
#include "UpdateBannerKit/Service/StandardUserDriver.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using Tagsmith::Updater;
using TestSupportNetwork::TestHttpsServer;
using TestSupportNetwork::TestResponse;
using namespace UpdateBannerKit;

namespace {

// Counts the service's own checks without showing windows.
class CountingDriver : public StandardUserDriver {
public:
    using StandardUserDriver::StandardUserDriver;
    int checks = 0;
    // The only thing counted: a checks value of 1 means the probe handed the command over to the
    // service, and 0 means it stopped at an alert.
    void userCheckStarted(Cancellation) override { ++checks; }
    // Neither outcome is recorded or shown, so whatever the service makes of the "{}" body leaves
    // the count alone.
    void updaterFailed(const QString&, Acknowledgement) override {}
    void noUpdateFound(const QString&, Acknowledgement) override {}
};

} // namespace

TEST(Updater, ProbeDecidesBetweenTheServiceAndTheAlerts)
{
    TestHttpsServer server;
    ASSERT_TRUE(server.isReady()) << server.error().toStdString();
    QTemporaryDir dir;
    QSettings settings(dir.filePath("settings.ini"), QSettings::IniFormat);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4"));

    struct Case { int status; int checks; const char* title; };
    // A null title means no alert is expected. 405 and 501 go the way of 200, since a server that
    // won't answer HEAD may still serve the feed to GET. 404 and 410 read as nothing newer, while
    // 500 and 403 read as a failed check.
    const Case cases[] = {
        {200, 1, nullptr}, {405, 1, nullptr}, {501, 1, nullptr},
        {404, 0, "You\u2019re up to date"}, {410, 0, "You\u2019re up to date"},
        {500, 0, "Couldn\u2019t check for updates"}, {403, 0, "Couldn\u2019t check for updates"},
    };
    for (const auto& c : cases) {
        server.responses["/feed.json"] = TestResponse{c.status, "{}", {}, -1, 0, false, false};
        UpdaterSetup setup;
        setup.feed = server.url("/feed.json");
        setup.publicKey = QString::fromLatin1(QByteArray(32, 'k').toBase64());
        setup.currentVersion = QVersionNumber(1, 4);
        setup.ssl = server.clientConfiguration();
        // An hour, far beyond the 10 s waits below, so the automatic first check can't add to the
        // count.
        setup.firstCheckDelayMs = 3600 * 1000;
        setup.settings = &settings;
        auto driver = std::make_unique<CountingDriver>(QStringLiteral("Tagsmith"), QStringLiteral("1.4"));
        // Taken before the move below, which leaves driver null. It is good only while the updater
        // that receives the driver keeps it.
        CountingDriver* counting = driver.get();
        UpdateBanner banner;
        Updater updater(setup, banner, std::move(driver));
        QStringList alerts;
        // Each alert appends two strings, so a size of 2 below means exactly one alert, with its
        // title at index 0.
        updater.alert = [&](const QString& title, const QString& detail) { alerts << title << detail; };
        updater.checkForUpdates();
        // The probe's answer comes through the event loop, so the check is still under way when
        // the call returns.
        EXPECT_TRUE(updater.checking());
        QTRY_VERIFY_WITH_TIMEOUT(!updater.checking(), 10000);
        // Waits for either outcome, as the end of checking alone doesn't show that the service or
        // the alert has been reached.
        QTRY_COMPARE_WITH_TIMEOUT(counting->checks + alerts.size() > 0, true, 10000);
        EXPECT_EQ(counting->checks, c.checks) << c.status;
        if (c.title) {
            ASSERT_EQ(alerts.size(), 2) << c.status;
            EXPECT_EQ(alerts[0], QString::fromUtf8(c.title));
        } else {
            EXPECT_TRUE(alerts.isEmpty()) << c.status;
        }
    }
}

TEST(Updater, AlertTextsNameTheApplication)
{
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4"));
    // Both names are process-wide: the display name is kept to be put back at the end, the
    // application name to compare with the fallback.
    const QString display = QGuiApplication::applicationDisplayName();
    const QString name = QCoreApplication::applicationName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tagsmith"));
    EXPECT_EQ(Updater::upToDateDetail(), QStringLiteral("Tagsmith 1.4 is the newest version. Tagsmith checks for updates on its own "
                                                        "and will let you know when there\u2019s a new one."));
    EXPECT_EQ(Updater::failedDetail(),
        QStringLiteral("Check your internet connection and try again. Tagsmith also checks on its own about once a day."));
    QGuiApplication::setApplicationDisplayName(QString());
    EXPECT_EQ(Updater::appName(), name) << "without a display name, the application name";
    QGuiApplication::setApplicationDisplayName(display);
}

TEST(Updater, WithoutAFeedTheCommandGoesStraightToTheService)
{
    UpdaterSetup setup; // no feed, no key: this build has none
    auto driver = std::make_unique<CountingDriver>(QStringLiteral("Tagsmith"), QStringLiteral("1.4"));
    QString failure;
    // The pointer must be set before a check starts, because updaterFailed writes through it
    // without a null test.
    struct Failing : CountingDriver {
        using CountingDriver::CountingDriver;
        QString* failure = nullptr;
        void updaterFailed(const QString& error, Acknowledgement) override { *failure = error; }
    };
    auto failing = std::make_unique<Failing>(QStringLiteral("Tagsmith"), QStringLiteral("1.4"));
    failing->failure = &failure;
    UpdateBanner banner;
    Updater updater(setup, banner, std::move(failing));
    updater.checkForUpdates();
    // No event loop runs between the call and these lines: with no feed there is no probe to wait
    // for, and the failure has already been reported.
    EXPECT_FALSE(updater.checking());
    EXPECT_EQ(failure, QStringLiteral("No update feed is set in this build."));
}
