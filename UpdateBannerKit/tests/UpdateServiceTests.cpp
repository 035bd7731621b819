/*
 * Runs the updater against an HTTPS server inside the test: it fetches a signed feed, hands an
 * offer to a driver, downloads the package to a cache folder, checks length and signature, and
 * puts the archive in a Downloads folder. The UpdateService fixture starts each test from a sound,
 * signed release newer than the installed version, and the tests then spoil or change part of it.
 * RecordingDriver takes the place of the user interface; its answers are given at once, so they
 * must be set before a check begins. Checks end with the updater's idle signal, after which the
 * recorded calls, the error and the two folders are examined. The tests at the end take the feed
 * parser, the signatures and the address probe by themselves.
 */
#include "Printing.h"
#include "Core/Files.h"
#include "TestSupport/DiskFull.h"
#include "TestSupport/PeakMemory.h"
#include "TestSupportNetwork/TestHttpsServer.h"
#include "UpdateBannerKit/Service/FeedProbe.h"
#include "UpdateBannerKit/Service/Signature.h"
#include "UpdateBannerKit/Service/SoftwareUpdater.h"
#include "UpdateBannerKit/Service/UpdateFeed.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace UpdateBannerKit;
using TestSupportNetwork::TestHttpsServer;
using TestSupportNetwork::TestResponse;

namespace {

// Records every call; answers the offer and the permission as told.
class RecordingDriver : public UpdateUserDriver {
public:
    // In order of arrival. Size, progress and release notes leave no entry, so a whole list can be
    // compared without depending on how many progress reports a download makes.
    QStringList calls;
    std::optional<UpdateItem> found;
    std::optional<UpdateState> state;
    QString error;
    QString saved;
    std::optional<UpdateReply> answer; // replied at once when set
    bool permission = true;
    std::function<void()> checking; // called when the download is checked

    void updateFound(const UpdateItem& item, const UpdateState& s, ReplyFunction reply) override
    {
        calls << "found";
        // Stored before the reply is given, since replying may carry the updater on into the
        // download from inside this call.
        found = item;
        state = s;
        // Without an answer the reply function is dropped and the offer stays unanswered.
        if (answer)
            reply(*answer);
    }
    void bringUpdateToFront() override { calls << "front"; }
    void updateInstallationDismissed() override { calls << "dismissed"; }
    void askPermission(std::function<void(bool)> reply) override
    {
        calls << "permission";
        reply(permission);
    }
    void userCheckStarted(Cancellation) override { calls << "checking"; }
    void releaseNotesLoaded(const QByteArray&) override {}
    void releaseNotesFailed(const QString&) override {}
    void noUpdateFound(const QString&, Acknowledgement) override { calls << "none"; }
    // The acknowledgement is dropped uncalled. The updater still has to become idle after a
    // failure, which the tests wait for.
    void updaterFailed(const QString& e, Acknowledgement) override
    {
        calls << "failed";
        error = e;
    }
    void downloadStarted(Cancellation) override { calls << "download"; }
    void downloadSizeKnown(quint64) override {}
    void downloadProgressed(quint64) override
    {
        if (progressing)
            progressing();
    }
    std::function<void()> progressing; // called as the download goes on
    void extractionStarted() override
    {
        calls << "verify";
        if (checking)
            checking();
    }
    void extractionProgressed(double) override {}
    // The archive is already in place when this comes, so the path can be read from saved once the
    // check has ended. The reply is not used.
    void readyToInstall(const QString& path, ReplyFunction) override
    {
        calls << "ready";
        saved = path;
    }
    void installing(bool, Acknowledgement) override {}
    void updateInstalled(bool, Acknowledgement) override {}
};

// The compact bytes returned here are both served and signed. Building the document a second time
// for the signature would risk bytes that differ.
QByteArray feedDocument(const QJsonArray& releases)
{
    return QJsonDocument(QJsonObject{{"schema", 1}, {"releases", releases}}).toJson(QJsonDocument::Compact);
}

} // namespace

// The starting point is version 2.0 installed and 2.0.1 on offer, with feed and package both
// validly signed. Tests that go through a table call SetUp() again for each row to get back to
// this state.
class UpdateService : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isReady()) << server.error().toStdString();
        // Each call makes a new key, so everything signed with an earlier one is void. The feed
        // and package are therefore served again below, after the key is in place.
        auto made = TestSupportNetwork::makeSigningKey(dir.path());
        ASSERT_TRUE(made);
        key = *made;
        package = QByteArray(100000, 'p') + "end";
        // A repeated SetUp() opens the same file again, so stored values outlive it. A test that
        // needs empty settings has to clear them itself.
        settings = std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
        serveFeed(QJsonArray{release("2.0.1", "2.0.1", package)});
        serve("/app-2.0.1.tar.gz", package);
    }

    // Length and signature are taken from the archive given here, while the body is served
    // separately; a test can make the two disagree by serving something else. The address is the
    // same for every version.
    QJsonObject release(const QString& version, const QString& display, const QByteArray& archive)
    {
        return QJsonObject{{"version", version}, {"displayVersion", display}, {"notes", "<p>Faster</p>"},
            {"package", QJsonObject{{"url", server.url("/app-2.0.1.tar.gz").toString()}, {"length", archive.size()},
                            {"signature", QString::fromLatin1(key.sign(archive))}}}};
    }
    void serve(const QByteArray& path, const QByteArray& body, int status = 200)
    {
        // Replaces the entire response, so a delay or other fault set on this path earlier is gone
        // as well.
        server.responses[path] = TestResponse{status, body, {}, -1, 0, false, false};
    }
    void serveFeed(const QJsonArray& releases)
    {
        const QByteArray document = feedDocument(releases);
        serve("/feed.json", document);
        // The signature lies beside the feed under the same name with .sig added, and covers the
        // exact bytes served.
        serve("/feed.json.sig", key.sign(document));
    }

    // Copies the key and borrows the settings as they are now, so it has to be called after
    // SetUp() and again after each repeat. Its callbacks hold the fixture.
    UpdaterSetup setup()
    {
        UpdaterSetup s;
        s.feed = server.url("/feed.json");
        s.publicKey = key.publicKeyBase64;
        s.currentVersion = QVersionNumber(2, 0);
        s.downloadsFolder = dir.filePath("Downloads");
        s.cacheFolder = dir.filePath("cache");
        s.ssl = server.clientConfiguration();
        s.timeoutMs = 2000;
        // An hour, so that no check starts by itself while a test is running.
        s.firstCheckDelayMs = 3600 * 1000;
        // Reads the field at each call, so a test moves the updater's clock just by changing now.
        s.now = [this] { return now; };
        s.openUrl = [this](const QUrl& url) { opened.append(url); };
        s.settings = settings.get();
        return s;
    }

    // Runs one check the user asked for and waits for it to end.
    void userCheck(SoftwareUpdater& updater)
    {
        // Connected before the check starts, in case idle is signalled within the call itself. For
        // the same reason the count is looked at first: wait() notices only signals that come
        // later.
        QSignalSpy idle(&updater, &SoftwareUpdater::idle);
        updater.checkForUpdates();
        ASSERT_TRUE(idle.count() > 0 || idle.wait(10000));
        // An Install answered at once downloads before the next idle.
        if (updater.busy()) {
            ASSERT_TRUE(idle.wait(10000));
        }
    }

    // Offers an update of `length` bytes, which there is no room for, and
    // checks that it fails for want of space without being asked for.
    void expectRefusedForRoom(const UpdaterSetup& s, qint64 length)
    {
        QJsonObject huge = release("2.0.1", "2.0.1", package);
        // toObject() gives a copy, so the edited package has to be put back into the release
        // before it is served.
        QJsonObject described = huge["package"].toObject();
        // JSON numbers are doubles, which hold whole byte counts exactly up to 2 to the power of
        // 53.
        described["length"] = double(length);
        huge["package"] = described;
        serveFeed({huge});
        // The loop at the end looks through all requests, so those of earlier runs have to go.
        server.requests.clear();
        driver = RecordingDriver();
        driver.answer = UpdateReply::install;
        SoftwareUpdater updater(s, driver);
        ASSERT_TRUE(updater.start());
        userCheck(updater);
        EXPECT_EQ(driver.calls.last(), QStringLiteral("failed"));
        // Only the beginning is compared, as the amount that follows depends on the length asked
        // for.
        EXPECT_TRUE(driver.error.startsWith(QStringLiteral("There isn\u2019t enough free space for the update: it needs ")))
            << driver.error.toStdString();
        for (const auto& request : server.requests)
            EXPECT_NE(request.path, QByteArray("/app-2.0.1.tar.gz"));
    }

    TestHttpsServer server;
    QTemporaryDir dir;
    TestSupportNetwork::SigningKey key;
    QByteArray package;
    std::unique_ptr<QSettings> settings;
    // A fixed time that moves only when a test moves it, which makes the daily interval exact.
    QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(10, 0), Qt::UTC);
    QList<QUrl> opened;
    RecordingDriver driver;
};

TEST_F(UpdateService, FindsSignedOfferAndSavesTheCheckedArchive)
{
    SoftwareUpdater updater(setup(), driver);
    ASSERT_TRUE(updater.start());
    driver.answer = UpdateReply::install;
    userCheck(updater);
    // The archive is checked after the download has ended and before it is reported as ready. The
    // leading "checking" belongs to checks the user asked for; background checks don't have it.
    EXPECT_EQ(driver.calls, (QStringList{"checking", "found", "download", "verify", "ready"}));
    ASSERT_TRUE(driver.found);
    EXPECT_EQ(driver.found->displayVersion, QStringLiteral("2.0.1"));
    EXPECT_TRUE(driver.state->userInitiated);
    EXPECT_EQ(driver.saved, dir.filePath("Downloads/app-2.0.1.tar.gz"));
    QFile saved(driver.saved);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), package);
    // The cache holds the download only while it is under way; nothing stays there after a
    // success.
    EXPECT_TRUE(QDir(dir.filePath("cache")).entryList(QDir::Files).isEmpty());

    // A second install never replaces the first file.
    driver.calls.clear();
    userCheck(updater);
    // The number goes before the whole ".tar.gz", not between ".tar" and ".gz".
    EXPECT_EQ(driver.saved, dir.filePath("Downloads/app-2.0.1 (2).tar.gz"));
    // The last request is the one for the package, and it goes out with no Accept value.
    EXPECT_EQ(server.requests.last().header("Accept"), QByteArray());
}

TEST_F(UpdateService, BadFeedsFailForAUserAndStayQuietOtherwise)
{
    // arrange changes what the server sends and adjust what the updater is told. Both run inside
    // the loop after SetUp(), so the signatures made in them use the key of that round.
    struct Case { const char* why; std::function<void()> arrange; std::function<void(UpdaterSetup&)> adjust; };
    // One byte over the limit. This body and the "nonsense" one are signed correctly, so it isn't
    // the signature that stops them.
    const QByteArray big(UpdateFeed::maxBytes + 1, ' ');
    const Case cases[] = {
        {"not JSON", [&] { serve("/feed.json", "nonsense"); serve("/feed.json.sig", key.sign("nonsense")); }, {}},
        {"over 256 KiB", [&] { serve("/feed.json", big); serve("/feed.json.sig", key.sign(big)); }, {}},
        {"endless", [&] { server.responses["/feed.json"].endless = true; }, {}},
        {"too slow", [&] { server.responses["/feed.json"].delayMs = 1500; }, [](UpdaterSetup& s) { s.timeoutMs = 300; }},
        {"signature missing", [&] { server.responses.remove("/feed.json.sig"); }, {}},
        {"signature wrong", [&] { serve("/feed.json.sig", key.sign("something else")); }, {}},
        {"redirected to another host",
            [&] { server.responses["/feed.json"] = {302, {}, {{"Location", server.otherHostUrl("/feed.json").toEncoded()}}}; }, {}},
        {"redirected to http",
            [&] {
                // The same host and path with only the scheme changed, so the step down from https
                // is the only reason for refusal.
                QUrl plain = server.url("/feed.json");
                plain.setScheme("http");
                server.responses["/feed.json"] = {302, {}, {{"Location", plain.toEncoded()}}};
            },
            {}},
        {"untrusted TLS", [] {}, [](UpdaterSetup& s) { s.ssl.reset(); }},
    };
    for (const auto& c : cases) {
        SetUp();
        c.arrange();
        UpdaterSetup s = setup();
        // Most rows leave this empty, and calling an empty std::function throws. The "too slow"
        // row uses it to set 300 ms against a server that waits 1,500 ms.
        if (c.adjust)
            c.adjust(s);
        driver = RecordingDriver();
        SoftwareUpdater updater(s, driver);
        ASSERT_TRUE(updater.start());
        userCheck(updater);
        EXPECT_EQ(driver.calls, (QStringList{"checking", "failed"})) << c.why;
        EXPECT_FALSE(driver.error.isEmpty()) << c.why;

        // Assigning replaces the contents and not the object, so the updater goes on reporting to
        // the same driver.
        driver = RecordingDriver();
        // Removes any stored answer and time of the last check, so the background check is due and
        // asks for permission again.
        settings->clear();
        QSignalSpy idle(&updater, &SoftwareUpdater::idle);
        updater.checkInBackground();
        ASSERT_TRUE(idle.wait(10000)) << c.why;
        // The feed is just as bad as before, but nobody asked for this check, so the permission
        // question is all that is seen.
        EXPECT_EQ(driver.calls, QStringList{"permission"}) << c.why;
    }
}

TEST_F(UpdateService, BadPackagesAreDeleted)
{
    // The package has 100,003 bytes. The first row sends 100,007, the second announces 100,013,
    // the third sends 100,002, and the fourth has the right length with the wrong content.
    struct Case { const char* why; std::function<void()> arrange; };
    const Case cases[] = {
        {"longer than announced", [&] { serve("/app-2.0.1.tar.gz", package + "more"); }},
        {"announced longer than the feed says", [&] { server.responses["/app-2.0.1.tar.gz"].announcedLength = package.size() + 10; }},
        {"shorter", [&] { serve("/app-2.0.1.tar.gz", package.left(package.size() - 1)); }},
        {"same length, other bytes", [&] { serve("/app-2.0.1.tar.gz", QByteArray(package.size(), 'q')); }},
        {"signature wrong", [&] {
             auto r = release("2.0.1", "2.0.1", package);
             auto p = r["package"].toObject();
             // A genuine signature by the right key, but over other bytes. The package itself is
             // sound here, and the feed is signed again around the changed entry.
             p["signature"] = QString::fromLatin1(key.sign("other"));
             r["package"] = p;
             serveFeed({r});
         }},
    };
    for (const auto& c : cases) {
        SetUp();
        c.arrange();
        driver = RecordingDriver();
        driver.answer = UpdateReply::install;
        SoftwareUpdater updater(setup(), driver);
        ASSERT_TRUE(updater.start());
        userCheck(updater);
        EXPECT_EQ(driver.calls.last(), QStringLiteral("failed")) << c.why;
        // All the rows end in the same message, whether the length or the signature gave the
        // package away.
        EXPECT_EQ(driver.error, QStringLiteral("The download didn\u2019t pass its check and was deleted.")) << c.why;
        EXPECT_TRUE(QDir(dir.filePath("cache")).entryList(QDir::Files).isEmpty()) << c.why;
        // Holds as well when the folder was never made, since listing a missing folder gives an
        // empty list.
        EXPECT_TRUE(QDir(dir.filePath("Downloads")).entryList(QDir::Files).isEmpty()) << c.why;
    }
}

TEST_F(UpdateService, AutomaticChecksAskOnceRunDailyAndLeaveOutTheSkippedVersion)
{
    SoftwareUpdater updater(setup(), driver);
    ASSERT_TRUE(updater.start());
    driver.answer = UpdateReply::skip;
    QSignalSpy idle(&updater, &SoftwareUpdater::idle);
    updater.checkInBackground();
    ASSERT_TRUE(idle.wait(10000));
    // Permission comes first and the offer follows in the same run, without a "checking" entry.
    EXPECT_EQ(driver.calls, (QStringList{"permission", "found"}));
    EXPECT_FALSE(driver.state->userInitiated);
    EXPECT_EQ(settings->value("updateSkippedVersion").toString(), QStringLiteral("2.0.1"));

    // Not due again within a day; due when a day has passed or the stamp lies ahead.
    driver.calls.clear();
    // It is now 11:00, an hour after the check at 10:00, so the call below must end without
    // becoming busy.
    now = now.addSecs(3600);
    updater.checkInBackground();
    EXPECT_FALSE(updater.busy());
    EXPECT_TRUE(driver.calls.isEmpty());
    // Back to 09:00, which puts the stored 10:00 in the future. A clock that was set back must not
    // hold up checks until it has caught up.
    now = now.addSecs(-2 * 3600);
    EXPECT_TRUE(updater.isDue());
    // 09:00 plus 25 hours is 10:00 on the next day, exactly 86,400 seconds after the first check,
    // so a full day already counts as due.
    now = now.addSecs(86400 + 3600);
    updater.checkInBackground();
    ASSERT_TRUE(idle.wait(10000));
    // Empty also means that permission isn't asked a second time: the first answer was kept.
    EXPECT_TRUE(driver.calls.isEmpty()) << "the skipped version is left out";

    // A user who asks still sees it.
    userCheck(updater);
    EXPECT_EQ(driver.calls, (QStringList{"checking", "found"}));

    // Someone who said no is never checked for automatically.
    settings->setValue("updateAutomaticChecks", false);
    // With no stored time the check would be due, so only the stored refusal can be what holds it
    // back.
    settings->remove("updateLastCheck");
    driver.calls.clear();
    updater.checkInBackground();
    EXPECT_TRUE(driver.calls.isEmpty());
}

TEST_F(UpdateService, DowngradesAndMissingSettings)
{
    // Zeros at the end make no newer version.
    serveFeed(QJsonArray{release("1.9", "1.9", package), release("2.0", "2.0", package),
                         release("2.0.0.0.0.0.0", "2.0.0.0.0.0.0", package)});
    SoftwareUpdater updater(setup(), driver);
    ASSERT_TRUE(updater.start());
    userCheck(updater);
    // Against the installed 2.0, 1.9 is older and 2.0 is equal. QVersionNumber by itself ranks
    // 2.0.0.0.0.0.0 above 2.0 because it has more segments, so the zeros at the end must be left
    // out of the comparison.
    EXPECT_EQ(driver.calls, (QStringList{"checking", "none"}));

    // A driver of its own, so its calls don't mix with those of the updater above.
    RecordingDriver unset;
    UpdaterSetup empty = setup();
    empty.feed = QUrl();
    SoftwareUpdater without(empty, unset);
    EXPECT_EQ(without.start().error(), QStringLiteral("No update feed is set in this build."));
    // start() has failed, yet a user who asks still gets an answer. It comes within the call, so
    // there is nothing to wait for.
    without.checkForUpdates();
    EXPECT_EQ(unset.calls, QStringList{"failed"});
    EXPECT_EQ(unset.error, QStringLiteral("No update feed is set in this build."));

    // A feed or key that is there but wrong is named as such.
    QUrl plain = setup().feed;
    plain.setScheme("http");
    // The rows are an http address, an https address without a host, a key that isn't base64, and
    // a key that decodes well but has 31 bytes instead of 32.
    const struct {
        QUrl feed;
        QString key;
        QString error;
    } wrong[] = {
        {plain, key.publicKeyBase64,
         QStringLiteral("The update feed \u201C%1\u201D isn\u2019t an https address, so it isn\u2019t used.")
             .arg(plain.toDisplayString())},
        {QUrl("https:///feed.json"), key.publicKeyBase64,
         QStringLiteral("The update feed \u201Chttps:///feed.json\u201D isn\u2019t an https address, so it isn\u2019t "
                        "used.")},
        {setup().feed, QStringLiteral("not a key"),
         QStringLiteral("The update key in this build isn\u2019t a valid public key (32 bytes in base64), so no update "
                        "can be checked.")},
        {setup().feed, QString::fromLatin1(QByteArray(31, 'k').toBase64()),
         QStringLiteral("The update key in this build isn\u2019t a valid public key (32 bytes in base64), so no update "
                        "can be checked.")},
    };
    for (const auto& c : wrong) {
        RecordingDriver told;
        UpdaterSetup s = setup();
        s.feed = c.feed;
        s.publicKey = c.key;
        SoftwareUpdater refused(s, told);
        EXPECT_EQ(refused.start().error(), c.error);
        // The user is told the same text that start() returned.
        refused.checkForUpdates();
        EXPECT_EQ(told.error, c.error);
    }
}

TEST_F(UpdateService, APackageHasADeadlineAndRoomOnDiskOrIsNotFetched)
{
    // A byte every 40 ms never stalls, but takes 4 s for 100 bytes: at a
    // floor of 1,000 bytes a second it is cut off after 2.1 s.
    package = QByteArray(100, 'p');
    // Length and signature depend on the package, so the feed has to be made anew once the package
    // has changed.
    serveFeed(QJsonArray{release("2.0.1", "2.0.1", package)});
    serve("/app-2.0.1.tar.gz", package);
    server.responses["/app-2.0.1.tar.gz"].dripMs = 40;
    UpdaterSetup s = setup();
    // The 2.1 s are the 2 s of timeoutMs plus 0.1 s for 100 bytes at this rate.
    s.minimumBytesPerSecond = 1000;
    driver.answer = UpdateReply::install;
    {
        SoftwareUpdater updater(s, driver);
        ASSERT_TRUE(updater.start());
        QElapsedTimer clock;
        clock.start();
        userCheck(updater);
        // Lies between the cut-off at 2.1 s and the 4 s a full transfer would take, so a download
        // allowed to finish would fail here.
        EXPECT_LT(clock.elapsed(), 3500);
        EXPECT_EQ(driver.calls.last(), QStringLiteral("failed"));
        EXPECT_EQ(driver.error, QStringLiteral("The update couldn\u2019t be downloaded."));
        EXPECT_TRUE(QDir(dir.filePath("cache")).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(QDir(dir.filePath("Downloads")).entryList(QDir::Files).isEmpty());
    }

    // A package larger than the free space is not asked for at all.
    QDir().mkpath(dir.filePath("cache"));
    // The folder is made first, because the free space can only be read for a path that exists.
    const qint64 free = QStorageInfo(dir.filePath("cache")).bytesAvailable();
    ASSERT_GT(free, 0);
    // 10 GiB more than is free, so space released in the meantime can't make the package fit.
    expectRefusedForRoom(setup(), free + (qint64(10) << 30));
    EXPECT_TRUE(QDir(dir.filePath("cache")).entryList(QDir::Files).isEmpty());
}

TEST_F(UpdateService, APackageSentFastThenStalledIsWrittenOutNotHeld)
{
    // A package announced at 1 GiB whose first 384 MiB come as fast as a
    // server on another thread can send them, and then nothing, to a window
    // a little slower to show its progress: the download fails when it
    // stalls, and what came before went to its file as it arrived instead
    // of waiting in memory (it held 2.2 GB once).
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "The sanitizer's allocator keeps freed blocks resident.";
#endif
    // The server gets its own thread so that it keeps sending while the test's thread sleeps in
    // the progress callback.
    QThread serving;
    serving.start();
    // Has no other purpose than to live in the serving thread: work invoked on it runs there.
    QObject there;
    there.moveToThread(&serving);
    std::unique_ptr<TestHttpsServer> fast;
    const auto onServingThread = [&](const std::function<void()>& work) {
        // Blocks until the work is done, which keeps the references captured by the callers valid.
        // Called from the serving thread itself it would wait for ever.
        QMetaObject::invokeMethod(&there, work, Qt::BlockingQueuedConnection);
    };
    onServingThread([&] { fast = std::make_unique<TestHttpsServer>(); });
    // Runs on every way out, including failed assertions and skips. The server is destroyed in the
    // thread that made it, then the thread is stopped and waited for, since destroying a running
    // QThread ends the program.
    const auto stop = qScopeGuard([&] {
        onServingThread([&] { fast.reset(); });
        serving.quit();
        serving.wait();
    });
    ASSERT_TRUE(fast->isReady()) << fast->error().toStdString();

    const qint64 length = qint64(1) << 30;
    QJsonObject offer = release("2.0.1", "2.0.1", package);
    QJsonObject described = offer["package"].toObject();
    described["length"] = double(length);
    described["url"] = fast->url("/app-2.0.1.tar.gz").toString();
    offer["package"] = described;
    serveFeed({offer});
    TestResponse burst;
    // The same length as in the feed, so the download isn't refused for a mismatch and the stall
    // is what ends it.
    burst.announcedLength = length;
    burst.burstBytes = qint64(384) << 20;
    // Set from the serving thread, because that is where the server reads its responses.
    onServingThread([&] { fast->responses["/app-2.0.1.tar.gz"] = burst; });

    UpdaterSetup s = setup();
    s.timeoutMs = 1500;
    QSslConfiguration ssl = server.clientConfiguration();
    // The feed comes from one server and the package from the other, each with its own
    // certificate, so the updater has to accept both.
    ssl.setCaCertificates(ssl.caCertificates() + fast->clientConfiguration().caCertificates());
    s.ssl = ssl;
    driver.answer = UpdateReply::install;
    // Sleeps 300 microseconds for each progress report, which makes the receiver slower than the
    // sender. Without that, data would have little reason to pile up.
    driver.progressing = [] { QThread::usleep(300); };
    SoftwareUpdater updater(s, driver);
    ASSERT_TRUE(updater.start());
    // Started just before the check, so that memory used by the preparations doesn't count as
    // growth.
    VodudAde::TestSupport::PeakMemory peak;
    if (!peak.start())
        GTEST_SKIP() << "the peak of resident memory can't be reset here";
    QSignalSpy idle(&updater, &SoftwareUpdater::idle);
    updater.checkForUpdates();
    qint64 received = 0;
    QElapsedTimer clock;
    clock.start();
    while (idle.isEmpty() && clock.elapsed() < 120000) {
        QTest::qWait(20);
        // The largest size seen is kept, because the file is deleted when the download fails and a
        // missing file has size 0.
        received = std::max(received, QFileInfo(dir.filePath("cache/download.part")).size());
    }
    ASSERT_FALSE(idle.isEmpty()) << "the download never ended";
    EXPECT_EQ(driver.calls.last(), QStringLiteral("failed"));
    EXPECT_EQ(driver.error, QStringLiteral("The update couldn\u2019t be downloaded."));
    // Most of the burst reached the file before the stall ended it.
    EXPECT_GT(received, qint64(256) << 20);
    // A quarter of the 384 MiB sent. Holding the burst in memory would go far beyond that, while
    // ordinary buffers stay below it.
    EXPECT_LT(peak.grownKiB(), 96 * 1024) << "of " << (burst.burstBytes >> 10) << " KiB sent";
    EXPECT_TRUE(QDir(dir.filePath("cache")).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(dir.filePath("Downloads")).entryList(QDir::Files).isEmpty());
}

TEST_F(UpdateService, ADownloadTheDiskCutsShortFailsAsADownload)
{
    // A package small enough to stay in the file's buffer until the
    // transfer ends; the disk fills halfway through it.
    package = QByteArray(4000, 'p');
    serveFeed(QJsonArray{release("2.0.1", "2.0.1", package)});
    serve("/app-2.0.1.tar.gz", package);
    driver.answer = UpdateReply::install;
    SoftwareUpdater updater(setup(), driver);
    ASSERT_TRUE(updater.start());
    {
        // Half of 4,000, so writing stops at 2,000 bytes. The block ends the limit before the
        // results are looked at.
        const VodudAde::TestSupport::DiskFullAt full(rlim_t(package.size() / 2));
        ASSERT_TRUE(full.set());
        userCheck(updater);
    }
    EXPECT_EQ(driver.calls.last(), QStringLiteral("failed"));
    // The write fails only when the buffer is emptied at the end. It has to be noticed there, or
    // the short file would be reported as one that didn't pass its check.
    EXPECT_EQ(driver.error, QStringLiteral("The update couldn\u2019t be downloaded."));
    EXPECT_TRUE(QDir(dir.filePath("cache")).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(dir.filePath("Downloads")).entryList(QDir::Files).isEmpty());
}

TEST_F(UpdateService, ASaveOnAnotherDiskIsCheckedWhereItGoes)
{
    // The Downloads folder on another disk than the cache, as a home
    // folder's often is.
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/tagsmith-update-XXXXXX"));
    // The cache folder has to exist for its disk to be identified in the comparison below.
    QDir().mkpath(dir.filePath("cache"));
    if (!elsewhere.isValid()
        || QStorageInfo(elsewhere.path()).device() == QStorageInfo(dir.filePath("cache")).device())
        GTEST_SKIP() << "no second disk to save to";
    UpdaterSetup s = setup();
    s.downloadsFolder = elsewhere.filePath("Downloads");
    // Hidden files are listed too, so a partial copy under a name with a leading dot would be
    // noticed.
    const auto leftIn = [](const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); };

    // The copy there is cut short by a disk that fills after the download
    // was checked: it fails, and nothing is left of it on either disk.
    std::optional<VodudAde::TestSupport::DiskFullAt> full;
    driver.answer = UpdateReply::install;
    // Called once the download is complete, so the limit strikes only the copy: half of 100,003
    // bytes, rounded down to 50,001.
    driver.checking = [&] { full.emplace(rlim_t(package.size() / 2)); };
    {
        SoftwareUpdater updater(s, driver);
        ASSERT_TRUE(updater.start());
        userCheck(updater);
    }
    // Lifts the limit, which would otherwise cut the second run short as well.
    full.reset();
    EXPECT_EQ(driver.calls.last(), QStringLiteral("failed"));
    // Names the folder and not the download, since the download itself was sound.
    EXPECT_EQ(driver.error, QStringLiteral("The update couldn\u2019t be put in your Downloads folder."));
    EXPECT_EQ(leftIn(s.downloadsFolder), QStringList());
    EXPECT_EQ(leftIn(s.cacheFolder), QStringList());

    // With room, the copy is the update, whole.
    driver = RecordingDriver();
    driver.answer = UpdateReply::install;
    {
        SoftwareUpdater updater(s, driver);
        ASSERT_TRUE(updater.start());
        userCheck(updater);
    }
    ASSERT_EQ(driver.calls.last(), QStringLiteral("ready")) << driver.error.toStdString();
    EXPECT_EQ(VodudAde::Files::read(driver.saved), package);
    EXPECT_EQ(leftIn(s.cacheFolder), QStringList());

    // A package the cache's disk has room for and the Downloads folder's
    // hasn't is not asked for.
    const qint64 roomThere = QStorageInfo(elsewhere.path()).bytesAvailable();
    const qint64 roomHere = QStorageInfo(dir.filePath("cache")).bytesAvailable();
    // The length used below is 1 GiB more than the Downloads disk has free. Asking for 2 GiB more
    // in the cache leaves 1 GiB to spare there, so only the Downloads disk can be the reason for
    // refusal.
    if (roomHere < roomThere + (qint64(2) << 30))
        return;
    expectRefusedForRoom(s, roomThere + (qint64(1) << 30));
}

TEST_F(UpdateService, ASavedPackageNameHasNoControlCharacters)
{
    QJsonObject odd = release("2.0.1", "2.0.1", package);
    QJsonObject described = odd["package"].toObject();
    // %0A is a line feed. Full encoding keeps it escaped in the feed, so the line feed would
    // appear only when the name is decoded for the file.
    described["url"] = server.url("/a%0Ab.sh").toString(QUrl::FullyEncoded);
    odd["package"] = described;
    serveFeed({odd});
    serve("/a%0Ab.sh", package);
    driver.answer = UpdateReply::install;
    SoftwareUpdater updater(setup(), driver);
    ASSERT_TRUE(updater.start());
    userCheck(updater);
    ASSERT_EQ(driver.calls.last(), QStringLiteral("ready")) << driver.error.toStdString();
    // The name from the address is given up entirely, its ending included, and one made of the
    // program's name and the version takes its place.
    EXPECT_EQ(driver.saved, dir.filePath("Downloads/Tagsmith-2.0.1"));
    EXPECT_EQ(QDir(dir.filePath("Downloads")).entryList(QDir::Files), QStringList{"Tagsmith-2.0.1"});
}

TEST(UpdateFeed, ReadsStrictly)
{
    // Has the length of a signature but signs nothing: parsing looks only at the form, and
    // verification is a separate step.
    const QString sig = QString::fromLatin1(QByteArray(64, 's').toBase64());
    auto doc = [&](const QString& releaseJson) { return QStringLiteral("{\"schema\":1,\"releases\":[%1]}").arg(releaseJson).toUtf8(); };
    const QString pkg = QStringLiteral("\"package\":{\"url\":\"https://example.com/a.tar.gz\",\"length\":10,\"signature\":\"%1\"}").arg(sig);
    struct Case { QByteArray document; bool ok; const char* why; };
    // The faulty releases each depart from a sound one in a single point, so a row that fails
    // shows which rule was lost.
    const Case cases[] = {
        {doc("{\"version\":\"1.2.3\",\"displayVersion\":\"1.2.3\"," + pkg + "}"), true, "a sound release"},
        {doc("{\"version\":\"1.2\",\"displayVersion\":\"1.2\",\"informationOnly\":true}"), true, "information only needs no package"},
        {doc("{\"version\":\"1.2\",\"displayVersion\":\"1.2\"}"), false, "package missing"},
        {doc("{\"version\":\"1.2b\",\"displayVersion\":\"1.2\"," + pkg + "}"), false, "version not dotted numbers"},
        {doc("{\"version\":1.2,\"displayVersion\":\"1.2\"," + pkg + "}"), false, "version not text"},
        {doc("{\"version\":\"1.2\",\"displayVersion\":\"1.2\",\"critical\":\"yes\"," + pkg + "}"), false, "critical not a Boolean"},
        {doc("{\"version\":\"1.2\",\"displayVersion\":\"1.2\",\"package\":{\"url\":\"http://example.com/a\",\"length\":10,\"signature\":\"" + sig + "\"}}"), false, "package over http"},
        {doc("{\"version\":\"1.2\",\"displayVersion\":\"1.2\",\"package\":{\"url\":\"https://example.com/a\",\"length\":0,\"signature\":\"" + sig + "\"}}"), false, "empty package"},
        {doc("{\"version\":\"1.2\",\"displayVersion\":\"1.2\",\"package\":{\"url\":\"https://example.com/a\",\"length\":10,\"signature\":\"c2hvcnQ=\"}}"), false, "short signature"},
        {"{\"schema\":2,\"releases\":[]}", false, "schema 2"},
        {"[1]", false, "not an object"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateFeed::parse(c.document).has_value(), c.ok) << c.why;

    // A bad notes address doesn't cost the release: the feed is accepted and only that address is
    // dropped.
    const auto notes = UpdateFeed::parse(doc("{\"version\":\"1.2\",\"displayVersion\":\"1.2\",\"notesURL\":\"javascript:alert(1)\","
                                             "\"fullNotesURL\":\"https://example.com/notes\"," + pkg + "}"));
    ASSERT_TRUE(notes);
    EXPECT_FALSE(notes->first().notesURL) << "only https notes addresses are kept";
    EXPECT_EQ(notes->first().fullNotesURL, QUrl("https://example.com/notes"));

    UpdateItem a, b;
    a.version = QVersionNumber(1, 10);
    b.version = QVersionNumber(1, 9);
    // Compared by number, 1.10 is above 1.9, though as text it would be below. The newest wins
    // although it is last in the list.
    EXPECT_EQ(UpdateFeed::offer({b, a}, QVersionNumber(1, 2))->version, QVersionNumber(1, 10));
    // Skipping 1.10 leaves nothing to offer. 1.9 isn't put in its place, even though it is newer
    // than the installed 1.2.
    EXPECT_FALSE(UpdateFeed::offer({b, a}, QVersionNumber(1, 2), QVersionNumber(1, 10)));
    EXPECT_FALSE(UpdateFeed::offer({b, a}, QVersionNumber(1, 10)));
}

TEST(UpdateSignature, VerifiesFilesAndRefusesBadKeys)
{
    QTemporaryDir dir;
    const auto key = TestSupportNetwork::makeSigningKey(dir.path());
    ASSERT_TRUE(key);
    const QByteArray data = "release archive";
    // sign() gives base64, while verify() and verifyFile() take the raw bytes.
    const QByteArray signature = QByteArray::fromBase64(key->sign(data));
    const auto publicKey = Signature::publicKey(key->publicKeyBase64);
    ASSERT_TRUE(publicKey);
    EXPECT_TRUE(Signature::verify(*publicKey, data, signature));
    EXPECT_FALSE(Signature::verify(*publicKey, data + "!", signature));
    QFile file(dir.filePath("archive"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    // Closing writes out what is still buffered, so the check that opens the file by name reads
    // all of it.
    file.close();
    EXPECT_TRUE(Signature::verifyFile(*publicKey, file.fileName(), signature));
    EXPECT_FALSE(Signature::publicKey(QStringLiteral("c2hvcnQ=")));
    EXPECT_FALSE(Signature::publicKey(QStringLiteral("not base64!")));
}

TEST(FeedProbe, StatusTableAndOneProbeAtATime)
{
    struct Case { int status; ProbeOutcome outcome; };
    // 405 and 501 turn down the HEAD request, yet something still answers at the address, so they
    // count like a success. 404 and 410 say that the feed is gone; the remaining statuses settle
    // neither and count as a failed check.
    const Case cases[] = {{200, ProbeOutcome::feedAnswers}, {204, ProbeOutcome::feedAnswers}, {405, ProbeOutcome::feedAnswers},
        {501, ProbeOutcome::feedAnswers}, {404, ProbeOutcome::feedGone}, {410, ProbeOutcome::feedGone},
        {403, ProbeOutcome::checkFailed}, {500, ProbeOutcome::checkFailed}, {302, ProbeOutcome::checkFailed}};
    TestHttpsServer server;
    ASSERT_TRUE(server.isReady());
    for (const auto& c : cases) {
        // The table is tried twice, once on the bare status and once through a real request, so
        // the two can't drift apart.
        EXPECT_EQ(probeOutcome(c.status), c.outcome) << c.status;
        server.responses["/feed.json"] = TestResponse{c.status, "x", {}, -1, 0, false, false};
        FeedProbe probe;
        probe.ssl = server.clientConfiguration();
        std::optional<ProbeOutcome> got;
        probe.probe(server.url("/feed.json"), [&](ProbeOutcome o) { got = o; });
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 10000);
        EXPECT_EQ(*got, c.outcome) << c.status;
        EXPECT_EQ(server.requests.last().method, QByteArray("HEAD"));
    }

    // A silent server: the time-out ends the check as failed.
    server.responses["/feed.json"].silent = true;
    server.requests.clear();
    ManualUpdateCheck check;
    check.probe.ssl = server.clientConfiguration();
    check.probe.timeoutMs = 300;
    int checks = 0;
    QList<ManualUpdateCheck::Alert> alerts;
    check.run(server.url("/feed.json"), [&] { ++checks; }, [&](auto a) { alerts.append(a); });
    // Comes while the first probe is still waiting, so it has to be dropped: no second request and
    // no second alert.
    check.run(server.url("/feed.json"), [&] { ++checks; }, [&](auto a) { alerts.append(a); });
    QTRY_VERIFY_WITH_TIMEOUT(!alerts.isEmpty(), 10000);
    EXPECT_EQ(alerts, QList<ManualUpdateCheck::Alert>{ManualUpdateCheck::Alert::failed});
    EXPECT_EQ(server.requests.size(), 1) << "two commands send one HEAD";
    EXPECT_FALSE(check.checking());

    // No feed address: straight to the updater's check.
    check.run(QUrl(), [&] { ++checks; }, [&](auto a) { alerts.append(a); });
    // The first call of all: the probe that timed out raised an alert and did not go on to the
    // updater. Without an address the call comes at once, so nothing is waited for.
    EXPECT_EQ(checks, 1);
}
