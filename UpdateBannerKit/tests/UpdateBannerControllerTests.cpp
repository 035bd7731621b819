/*
 * Runs real update checks against a local HTTPS server and reads the results from the bar, the
 * badge, the settings and the standard windows. Each test publishes a signed release 2.1, builds a
 * controller for version 2.0, starts a check and waits for the updater to report idle before
 * looking. The controller is made anew for each case, but the banner, badge, settings and main
 * window belong to the fixture, so whatever one case stores there has to be cleared before the
 * next.
 */
#include "Printing.h"
#include "TestSupportNetwork/TestHttpsServer.h"
#include "UpdateBannerKit/Service/StandardUserDriver.h"
#include "UpdateBannerKit/UpdateBannerController.h"
#include "UpdateBannerKit/UpdateBannerHost.h"
#include "UpdateBannerKit/UpdateBannerView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace UpdateBannerKit;
using TestSupportNetwork::TestHttpsServer;
using TestSupportNetwork::TestResponse;

namespace {

// Keeps the badge in memory, so a test can read what was set or plant a value of its own. An empty
// optional means no badge.
class NoBadge : public LauncherBadge {
public:
    std::optional<QString> text;
    std::optional<QString> current() const override { return text; }
    void set(const std::optional<QString>& t) override { text = t; }
};

// Matches the whole label exactly and returns null when no button has it.
QPushButton* buttonNamed(QWidget* window, const QString& text)
{
    for (auto* b : window->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

// The whole road: the signed feed on a loopback server, the service, the
// driver, the bar in a real main window and the service's own windows.
class UpdateEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isReady());
        auto made = TestSupportNetwork::makeSigningKey(dir.path());
        ASSERT_TRUE(made);
        key = *made;
        settings = std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
        settings->setValue("updateAutomaticChecks", true);
        // Comes after the key and the server, because it signs with the one and takes its
        // addresses from the other.
        publish(false);
        window.addToolBar(QStringLiteral("Main"))->addAction(QStringLiteral("Print"));
        window.setCentralWidget(new QLabel(QStringLiteral("labels")));
        window.setGeometry(100, 100, 900, 600);
        window.show();
        QApplication::setActiveWindow(&window);
        // The bar mounts in a window that is on screen, so no test starts before this one is.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Closes update windows that a test left open, so that they don't reach the next test. The
    // fixture's own main window isn't one of them and is left alone.
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (UpdateBannerHost::isUpdaterWindow(w))
                w->close();
    }

    // Replaces all three responses at once, so the feed, its signature and the archive match each
    // other. Calling it again during a test changes what the next check finds.
    void publish(bool critical)
    {
        const QJsonObject release{{"version", "2.1"}, {"displayVersion", "2.1"}, {"critical", critical},
            {"notes", "<ul><li>Sharper barcodes</li></ul>"}, {"notesFormat", "html"},
            {"package", QJsonObject{{"url", server.url("/tagsmith-2.1.tar.gz").toString()}, {"length", archive.size()},
                            {"signature", QString::fromLatin1(key.sign(archive))}}}};
        // Serialised once and kept: the signature covers these exact bytes, and the server must
        // send the same ones.
        const QByteArray feed = QJsonDocument(QJsonObject{{"schema", 1}, {"releases", QJsonArray{release}}}).toJson();
        server.responses["/feed.json"] = TestResponse{200, feed, {}, -1, 0, false, false};
        server.responses["/feed.json.sig"] = TestResponse{200, key.sign(feed), {}, -1, 0, false, false};
        server.responses["/tagsmith-2.1.tar.gz"] = TestResponse{200, archive, {}, -1, 0, false, false};
    }

    // Builds a controller on the fixture's banner and settings. What an earlier controller stored
    // is therefore visible to the next one, as it would be after a restart.
    std::unique_ptr<UpdateBannerController> controller()
    {
        UpdaterSetup s;
        s.feed = server.url("/feed.json");
        s.publicKey = key.publicKeyBase64;
        // Lower than the published 2.1, so a check has something to offer.
        s.currentVersion = QVersionNumber(2, 0);
        s.downloadsFolder = dir.filePath("Downloads");
        s.cacheFolder = dir.filePath("cache");
        s.ssl = server.clientConfiguration();
        s.timeoutMs = 5000;
        // 3,600,000 ms, an hour: the controller's own first check stays out of the way, and the
        // tests decide when one starts.
        s.firstCheckDelayMs = 3600 * 1000;
        // Records addresses instead of opening them, so a test can compare them afterwards.
        s.openUrl = [this](const QUrl& url) { opened.append(url); };
        s.settings = settings.get();
        banner.usesDockBadge = true;
        return std::make_unique<UpdateBannerController>(true, banner, s);
    }

    // The spy exists before `start` runs, because idle may be reported during that call. `wait`
    // sees only later signals, hence the look at the count first. A failed assertion here leaves
    // this helper only, and the test body goes on to its own checks.
    void waitIdle(UpdateBannerController& c, std::function<void()> start)
    {
        QSignalSpy idle(&c.updater(), &SoftwareUpdater::idle);
        start();
        ASSERT_TRUE(idle.count() > 0 || idle.wait(10000));
    }

    // The cast is unchecked and relies on the controller having made its driver with a
    // `StandardUserDriver` inside.
    StandardUserDriver& standard(UpdateBannerController& c) { return static_cast<StandardUserDriver&>(c.userDriver().standard()); }

    TestHttpsServer server;
    QTemporaryDir dir;
    TestSupportNetwork::SigningKey key;
    // The content is arbitrary; what matters is that its length and signature go into the feed and
    // that the saved file equals it.
    QByteArray archive = QByteArray(50000, 'a');
    std::unique_ptr<QSettings> settings;
    // The banner below takes ownership; this pointer only lets tests look inside. Members are
    // initialised in the order they are declared, so it must stay above `banner`, whose
    // initialiser reads it.
    NoBadge* badge = new NoBadge;
    UpdateBanner banner{std::unique_ptr<LauncherBadge>(badge)};
    QMainWindow window;
    QList<QUrl> opened;
};

// Takes one automatic offer through each of the two answers that end it without an install.
TEST_F(UpdateEndToEnd, AnAutomaticCheckMountsTheBarAndItsChoicesReply)
{
    struct Case { UpdateBannerAction action; const char* why; };
    for (const Case c : {Case{UpdateBannerAction::later, "later dismisses"}, Case{UpdateBannerAction::skip, "skip stores the version"}}) {
        // Removes what the previous pass stored, so that neither the time of the last check nor a
        // skipped version affects this one.
        settings->remove("updateLastCheck");
        settings->remove("updateSkippedVersion");
        auto ctl = controller();
        waitIdle(*ctl, [&] { ctl->updater().checkInBackground(); });
        ASSERT_EQ(banner.host().window(), &window) << c.why;
        EXPECT_EQ(badge->text, QStringLiteral("1"));
        EXPECT_EQ(banner.offer()->notes, QStringLiteral("\u2022 Sharper barcodes"));
        EXPECT_EQ(standard(*ctl).window(), nullptr) << "no standard window for an automatic offer";
        banner.host().view()->button(c.action)->click();
        // Checked with no wait in between: the click has withdrawn the offer and its badge by the
        // time it returns.
        EXPECT_FALSE(banner.offer());
        EXPECT_EQ(badge->text, std::nullopt);
        // Only skipping leaves a trace in the settings; after "later" the key is absent and reads
        // as an empty string.
        EXPECT_EQ(settings->value("updateSkippedVersion").toString(), c.action == UpdateBannerAction::skip ? QStringLiteral("2.1") : QString()) << c.why;
        // Widgets released with `deleteLater` exist until this event is delivered. No event loop
        // runs at this point, so without it `findChild` could still see the old row.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window.findChild<QToolBar*>(QStringLiteral("UpdateBannerRow")), nullptr);
    }
}

TEST_F(UpdateEndToEnd, InstallSavesTheCheckedArchiveAndCentresTheReadyWindow)
{
    auto ctl = controller();
    waitIdle(*ctl, [&] { ctl->updater().checkInBackground(); });
    ASSERT_TRUE(banner.offer());
    // Created after the check has finished, so it counts only the idle that follows the download.
    QSignalSpy idle(&ctl->updater(), &SoftwareUpdater::idle);
    banner.host().view()->button(UpdateBannerAction::install)->click();
    ASSERT_TRUE(idle.wait(10000));
    // The driver keeps the frame of the window that held the bar; the centring checks below
    // compare against the same frame.
    EXPECT_EQ(ctl->userDriver().installFrame(), window.frameGeometry());

    QFile saved(dir.filePath("Downloads/tagsmith-2.1.tar.gz"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), archive);

    QDialog* ready = standard(*ctl).window();
    ASSERT_NE(ready, nullptr);
    EXPECT_TRUE(UpdateBannerHost::isUpdaterWindow(ready));
    EXPECT_EQ(ready->findChild<QLabel*>("title")->text(), QStringLiteral("The update is in your Downloads folder"));
    const QPoint centre = ready->frameGeometry().center();
    // Centres are whole pixels, so odd and even sizes can differ by one: a frame from 100 to 999
    // has its centre at 549, not 549.5.
    EXPECT_LE(std::abs(centre.x() - window.frameGeometry().center().x()), 1);
    EXPECT_LE(std::abs(centre.y() - window.frameGeometry().center().y()), 1);
    buttonNamed(ready, QStringLiteral("Show in Folder"))->click();
    // The folder is what gets opened, not the archive in it.
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(dir.filePath("Downloads"))});
}

TEST_F(UpdateEndToEnd, UserChecksAndCriticalUpdatesGetTheStandardWindow)
{
    // A null `badge` means that no badge is expected.
    struct Case { bool critical; bool user; const char* badge; const char* why; };
    const Case cases[] = {
        {false, true, nullptr, "a user's check shows the standard window and sets no badge"},
        {true, false, "1", "a critical update goes to the standard window with the badge"},
    };
    for (const auto& c : cases) {
        publish(c.critical);
        settings->remove("updateLastCheck");
        // The badge object is shared, so the value left by one case would otherwise answer for the
        // next.
        badge->text.reset();
        auto ctl = controller();
        waitIdle(*ctl, [&] {
            // The two entry points differ only in who asked, which is what the first case is
            // about.
            if (c.user)
                ctl->checkForUpdates();
            else
                ctl->updater().checkInBackground();
        });
        EXPECT_FALSE(banner.offer()) << c.why;
        QDialog* offered = standard(*ctl).window();
        ASSERT_NE(offered, nullptr) << c.why;
        EXPECT_EQ(offered->findChild<QLabel*>("title")->text(), QStringLiteral("A new version of TagsmithTests is available!")) << c.why;
        EXPECT_EQ(badge->text, c.badge ? std::optional<QString>(QString::fromLatin1(c.badge)) : std::nullopt) << c.why;
        // Answers the offer, so it isn't left open when this controller goes away.
        buttonNamed(offered, QStringLiteral("Remind Me Later"))->click();
    }
}

TEST_F(UpdateEndToEnd, BringToFrontAndDismissalCloseTheBar)
{
    auto ctl = controller();
    waitIdle(*ctl, [&] { ctl->updater().checkInBackground(); });
    ASSERT_TRUE(banner.offer());
    // Hands the offer over to the standard window: the bar empties although the user hasn't chosen
    // anything.
    ctl->userDriver().bringUpdateToFront();
    EXPECT_FALSE(banner.offer());
    ASSERT_NE(standard(*ctl).window(), nullptr) << "the same update now in the standard window";

    // The next check ends the unanswered offer.
    settings->remove("updateLastCheck");
    waitIdle(*ctl, [&] { ctl->updater().checkInBackground(); });
    ASSERT_TRUE(banner.offer());
    // Stands for another part of the program writing the badge after the offer set its "1".
    // Dismissal may take back only its own value, so the 7 has to survive.
    badge->text = QStringLiteral("7");
    ctl->userDriver().updateInstallationDismissed();
    EXPECT_FALSE(banner.offer());
    EXPECT_FALSE(ctl->userDriver().holdsOffer());
    EXPECT_EQ(badge->text, QStringLiteral("7")) << "a badge someone else set stays";
}
