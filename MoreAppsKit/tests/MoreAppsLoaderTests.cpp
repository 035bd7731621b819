/*
 * Runs the loader and the list against a local HTTPS server, with a temporary folder as the cache
 * and a clock the tests set by hand. A test decides what the server answers, builds a loader from
 * the fixture, waits for its refresh and then looks at the result, the requests received and the
 * files left behind. Loaders are created afresh all the time, so what one leaves for the next
 * passes through the cache folder or through the list's memory of what was last shown. The last
 * test needs neither server nor fixture and checks the filter that picks the visible apps.
 */
#include "MoreAppsKit/MoreAppsList.h"
#include "Printing.h"
#include "TestSupportNetwork/TestHttpsServer.h"

#include "Core/Files.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace MoreAppsKit;
using TestSupportNetwork::TestHttpsServer;
using TestSupportNetwork::TestResponse;

namespace {

// The prefix ends up in the ids, so a test can tell which body arrived: feed(2, "old") starts with
// "old-0". The index keeps the ids distinct, as the validator demands.
QByteArray feed(int count, const QString& prefix = QStringLiteral("app"))
{
    QJsonArray apps;
    for (int i = 0; i < count; ++i)
        apps.append(QJsonObject{{"id", QStringLiteral("%1-%2").arg(prefix).arg(i)}, {"name", "Shelfwise"}, {"detail", "Shelves."},
            {"symbol", "books"}, {"tint", "teal"}, {"url", "https://corvane.example/shelfwise"}});
    return QJsonDocument(QJsonObject{{"schema", 1}, {"apps", apps}}).toJson(QJsonDocument::Compact);
}

// A file that can't be read counts as empty, so a comparison with a real body fails instead of
// crashing.
QByteArray readFile(const QString& path)
{
    return VodudAde::Files::read(path).value_or(QByteArray());
}

} // namespace

class MoreAppsLoading : public ::testing::Test {
protected:
    // The table tests call this again for each case. It leaves the server's answers, the recorded
    // requests and the cache folder alone, so those loops reset what they depend on themselves.
    void SetUp() override
    {
        ASSERT_TRUE(server.isReady());
        hosts = {QStringLiteral("corvane.example"), QStringLiteral("apps.store.example"), QStringLiteral("pay.example")};
        // This memory is static and outlives a test. Left in place, it would decide what the next
        // list starts with.
        MoreAppsList::lastShown().reset();
    }

    // Feeds are asked in the order given, each with its own entry limit: 200 for the newer, 60 for
    // the older. The clock is read through `this` at the time of use, so moving `now` also affects
    // a loader that already exists, and the loader must not outlive the fixture.
    MoreAppsLoader loader(std::optional<QByteArray> shipped = std::nullopt, bool trusted = true)
    {
        // Left empty for an untrusted loader, which then lacks the configuration needed to accept
        // the test server's certificate.
        std::optional<QSslConfiguration> ssl;
        if (trusted)
            ssl = server.clientConfiguration();
        return MoreAppsLoader({{server.url("/mac/more-apps-2.json"), 200}, {server.url("/mac/more-apps.json"), 60}},
            cache(), [shipped] { return shipped; }, [this] { return now; },
            // A manager of its own: Qt reuses open connections, trusted or not.
            MoreAppsLoader::networkTransport(new QNetworkAccessManager(&network), ssl), hosts);
    }
    // The folder isn't created here; the first successful store has to make it.
    QString cache() const { return dir.filePath("cache/tagsmith/MoreApps"); }

    // Turns the callback into a plain return value by running the event loop until it fires. An
    // empty result can mean a failed fetch, a 304 or a check that wasn't due, so tests that must
    // tell these apart look at the server's requests too.
    std::optional<MoreAppsFeed> refresh(const MoreAppsLoader& l)
    {
        bool finished = false;
        std::optional<MoreAppsFeed> result;
        l.refreshIfDue([&](std::optional<MoreAppsFeed> f) {
            result = f;
            finished = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 20000));
        return result;
    }
    // Replaces the answer for a path until the next call. A path without an answer gives 404.
    void serve(const QByteArray& path, TestResponse response) { server.responses[path] = response; }

    TestHttpsServer server;
    QTemporaryDir dir;
    QNetworkAccessManager network;
    MoreAppsHosts hosts;
    // A fixed start makes the time stamps predictable; tests move it by a day to make the next
    // check due.
    QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(9, 0), Qt::UTC);
};

// A failed check counts as a check: the time is stamped so that an app without a working feed
// doesn't ask again on each start, but no feed address is stored.
TEST_F(MoreAppsLoading, FirstRunWithoutNetworkShowsTheShippedCopyAndStampsTheCheck)
{
    const MoreAppsLoader l = loader(feed(3));
    EXPECT_EQ(l.current().second, MoreAppsSource::bundled);
    EXPECT_EQ(refresh(l), std::nullopt) << "both feeds answer 404";
    EXPECT_EQ(server.requests.size(), 2);
    const auto meta = l.readMeta();
    EXPECT_EQ(meta.checkedAt, VodudAde::Files::secondsSince2001(now));
    EXPECT_FALSE(meta.url);
    // The clock hasn't moved since the stamp, so nothing is sent and the count stays at the two
    // requests from before.
    EXPECT_EQ(refresh(l), std::nullopt);
    EXPECT_EQ(server.requests.size(), 2) << "not due again within a day";
    // Sets the clock back an hour, which puts the stamp 3,600 seconds ahead of it. Waiting for the
    // stamp to age a day would then take 25 hours.
    now = now.addSecs(-3600);
    EXPECT_TRUE(l.isDue()) << "a stamp in the future is due at once";
}

TEST_F(MoreAppsLoading, StoresByteForByteThenAsksConditionally)
{
    // 150 entries fit the newer feed's limit of 200 but not the older one's 60, so this also shows
    // that each address is judged by its own limit.
    const QByteArray body = feed(150);
    serve("/mac/more-apps-2.json", {200, body, {{"ETag", "\"v1\""}, {"Last-Modified", "Tue, 15 Dec 2026 10:00:00 GMT"}}});
    const MoreAppsLoader l = loader();
    const auto fetched = refresh(l);
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->apps.size(), 150);
    EXPECT_EQ(readFile(cache() + "/more-apps.json"), body);
    EXPECT_EQ(server.requests.first().header("Accept"), QByteArray("application/json"));
    // Nothing is stored yet, so the first request must carry no condition.
    EXPECT_TRUE(server.requests.first().header("If-None-Match").isEmpty());

    serve("/mac/more-apps-2.json", {304, {}, {}});
    // Exactly one day after the stamp, which already counts as due.
    now = now.addSecs(86400);
    // A 304 brings no new feed, yet it renews the stamp and leaves the stored bytes and the cache
    // as they were.
    EXPECT_EQ(refresh(l), std::nullopt);
    EXPECT_EQ(server.requests.last().header("If-None-Match"), QByteArray("\"v1\""));
    EXPECT_EQ(server.requests.last().header("If-Modified-Since"), QByteArray("Tue, 15 Dec 2026 10:00:00 GMT"));
    EXPECT_EQ(readFile(cache() + "/more-apps.json"), body);
    EXPECT_EQ(l.readMeta().checkedAt, VodudAde::Files::secondsSince2001(now));
    EXPECT_EQ(l.current().second, MoreAppsSource::cache);
}

// Whatever is wrong with the newer feed's answer, the older address must be asked next and its
// feed used.
TEST_F(MoreAppsLoading, TheOlderFeedIsAskedWhenTheNewerFails)
{
    struct Case { TestResponse newer; const char* why; };
    const QByteArray tooMany = feed(201);
    const Case cases[] = {
        {{500, "oops", {}}, "server error"},
        {{200, tooMany, {}}, "201 entries"},
        {{304, {}, {}}, "a 304 to a request without conditions"},
    };
    for (const auto& c : cases) {
        SetUp();
        // Removes the stamp of the previous case along with its feed; otherwise the check wouldn't
        // be due and no request would go out. It also takes away the stored headers, so the 304
        // really answers a request without conditions.
        QDir(cache()).removeRecursively();
        server.requests.clear();
        serve("/mac/more-apps-2.json", c.newer);
        serve("/mac/more-apps.json", {200, feed(2, "old"), {}});
        const auto fetched = refresh(loader());
        ASSERT_TRUE(fetched) << c.why;
        EXPECT_EQ(fetched->apps.first().id, QStringLiteral("old-0")) << c.why;
        EXPECT_EQ(server.requests.size(), 2) << c.why;
        // Read by a new loader, so the address must have reached the disk. It is that of the feed
        // that delivered, not of the one asked first.
        EXPECT_EQ(loader().readMeta().url, server.url("/mac/more-apps.json").toString()) << c.why;
    }
}

// Each bad answer must end in an empty result within the time limit and leave the good copy in the
// cache byte for byte.
TEST_F(MoreAppsLoading, HostileServersCostLittleAndLeaveTheCache)
{
    const QByteArray good = feed(2, "kept");
    // Differs from the feed's address in the scheme alone, so the redirect is refused for leaving
    // HTTPS.
    QUrl plain = server.url("/mac/more-apps.json");
    plain.setScheme("http");
    struct Case { TestResponse response; bool trusted; const char* why; };
    // The announced 300,000 bytes exceed the validator's limit of 262,144, so that answer can be
    // refused on its announced length.
    const Case cases[] = {
        {{200, "not json", {}}, true, "not JSON"},
        {{200, {}, {}, -1, 0, false, true}, true, "endless"},
        {{200, {}, {}, 300000, 0, false, false}, true, "announces too much"},
        {{200, feed(1), {}, -1, 0, true, false}, true, "silent (the older feed too: ten seconds each)"},
        {{302, {}, {{"Location", server.otherHostUrl("/mac/more-apps.json").toEncoded()}}}, true, "redirect to another host"},
        {{302, {}, {{"Location", plain.toEncoded()}}}, true, "redirect to http"},
        {{200, feed(1), {}}, false, "untrusted TLS"},
    };
    for (const auto& c : cases) {
        SetUp();
        QDir(cache()).removeRecursively();
        // Written without a stamp beside it, so the check is still due and the bad answer is
        // actually fetched.
        ASSERT_TRUE(VodudAde::Files::writeAtomically(cache() + "/more-apps.json", good));
        serve("/mac/more-apps-2.json", c.response);
        // The silent answer goes to the newer path alone, so one timeout is waited out. The older
        // path keeps the answer of the case before, which makes the order of the cases matter.
        if (!c.response.silent)
            serve("/mac/more-apps.json", c.response);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(refresh(loader(std::nullopt, c.trusted)), std::nullopt) << c.why;
        // Ten seconds for the silent feed, plus room for a loaded machine.
        EXPECT_LT(timer.elapsed(), 10000 + 6000) << c.why;
        EXPECT_EQ(readFile(cache() + "/more-apps.json"), good) << c.why;
    }
}

TEST_F(MoreAppsLoading, HeadersAreKeptOnlyWhenPrintableAndShort)
{
    // Each header is judged by itself: the ETag of 201 bytes is dropped while the short date
    // beside it is kept.
    serve("/mac/more-apps-2.json", {200, feed(1), {{"ETag", QByteArray(201, 'e')}, {"Last-Modified", "Tue, 15 Dec 2026"}}});
    refresh(loader());
    EXPECT_FALSE(loader().readMeta().etag);
    EXPECT_EQ(loader().readMeta().lastModified, QStringLiteral("Tue, 15 Dec 2026"));
    // Without the extra day the second refresh would send nothing and the old headers would stay.
    now = now.addSecs(86400);
    // The last letter is two bytes outside ASCII, so this ETag is dropped although it is short.
    serve("/mac/more-apps-2.json", {200, feed(1), {{"ETag", "caf\xc3\xa9"}}});
    refresh(loader());
    EXPECT_FALSE(loader().readMeta().etag);
    EXPECT_FALSE(loader().readMeta().lastModified) << "an absent header replaces the stored one";
}

TEST_F(MoreAppsLoading, AFolderThatCannotBeMadeStillShowsTheFeed)
{
    // A file where the folder should be (root can write anywhere else).
    ASSERT_TRUE(QDir().mkpath(dir.filePath("cache/tagsmith")));
    // With a plain file at this path the loader can neither create its folder nor store anything
    // in it.
    QFile blocker(cache());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    serve("/mac/more-apps-2.json", {200, feed(4), {}});
    // Storing fails, but the fetched feed still reaches the caller. A new loader afterwards finds
    // neither a cache nor a shipped copy, hence the source `none`.
    const auto fetched = refresh(loader());
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->apps.size(), 4);
    EXPECT_EQ(loader().current().second, MoreAppsSource::none);

    // With no feeds given, the address falls back to the newer feed. For the default folder just
    // the last two parts are compared, because what precedes them depends on the machine.
    MoreAppsLoader empty({}, cache(), [] { return std::nullopt; }, [this] { return now; }, MoreAppsLoader::networkTransport(&network), hosts);
    EXPECT_EQ(empty.feedURL(), MoreAppsLoader::v2FeedURL(hosts));
    EXPECT_EQ(MoreAppsLoader::defaultCacheDirectory(std::nullopt).section(u'/', -2), QStringLiteral("MoreAppsKit/MoreApps"));
    EXPECT_EQ(MoreAppsLoader::defaultCacheDirectory(QStringLiteral("tagsmith")).section(u'/', -2), QStringLiteral("tagsmith/MoreApps"));
}

// The steps build on each other: the shipped list fills the run's memory, which the next list then
// prefers to the cache written in between. Reordering them changes the expected sources.
TEST_F(MoreAppsLoading, ListsFillFromMemoryCacheOrShippedCopyAndRefreshOnlyWithNetwork)
{
    // The id matches the first entry of feed(), so one app is hidden in the lists below: 3 entries
    // show 2, and 7 show 6. With no campaign source given, the id serves as one.
    const MoreAppsConfig offline = MoreAppsConfig::make("app-0", std::nullopt, true, QStringLiteral("com.example.one"), false);
    EXPECT_EQ(offline.utmSource, QStringLiteral("app-0"));
    {
        MoreAppsList none(offline, loader(), true);
        EXPECT_EQ(none.source(), MoreAppsSource::none);
        EXPECT_TRUE(none.apps().isEmpty());
    }
    MoreAppsList shipped(offline, loader(feed(3)), true);
    EXPECT_EQ(shipped.source(), MoreAppsSource::bundled);
    EXPECT_EQ(shipped.apps().size(), 2) << "its own entry is left out";

    ASSERT_TRUE(VodudAde::Files::writeAtomically(cache() + "/more-apps.json", feed(5)));
    MoreAppsList remembered(offline, loader(feed(3)), true);
    EXPECT_EQ(remembered.source(), MoreAppsSource::bundled) << "the run's memory wins over a cache that appeared since";
    // The last argument says whether a list may start from the run's memory. Without it the cache
    // comes next, ahead of the shipped copy.
    MoreAppsList fresh(offline, loader(feed(3)), false);
    EXPECT_EQ(fresh.source(), MoreAppsSource::cache);

    server.requests.clear();
    bool done = false;
    // The flag is checked without running the event loop, so the callback must fire inside the
    // call.
    fresh.refresh([&] { done = true; });
    EXPECT_TRUE(done) << "returns at once without the network";
    EXPECT_TRUE(server.requests.isEmpty());

    MoreAppsConfig online = offline;
    online.allowsNetwork = true;
    serve("/mac/more-apps-2.json", {200, feed(7), {}});
    MoreAppsList refreshed(online, loader(), false);
    done = false;
    refreshed.refresh([&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    EXPECT_EQ(refreshed.source(), MoreAppsSource::network);
    EXPECT_EQ(refreshed.apps().size(), 6);
    // What came from the network is reported as cache to a later list. Its 6 apps belong to the
    // new feed of seven; the five stored earlier would show 4.
    MoreAppsList later(offline, loader(), true);
    EXPECT_EQ(later.source(), MoreAppsSource::cache);
    EXPECT_EQ(later.apps().size(), 6);
}

TEST(MoreAppsList, VisibleFilter)
{
    const MoreAppsHosts hosts{"corvane.example", "apps.store.example", "pay.example"};
    auto entry = [](QString id, QString url, std::optional<QString> bundle = std::nullopt) {
        return MoreAppsEntry{id, "N", "D", "s", "red", url, bundle, std::nullopt};
    };
    // One entry for each way to be judged: the app itself by id, the app itself by bundle id, the
    // store's host in capitals, a subdomain of the store, and an ordinary web address.
    const QList<MoreAppsEntry> apps = {
        entry("tagsmith", "https://corvane.example/t"),
        entry("other", "https://corvane.example/o", QStringLiteral("tagsmith")),
        entry("store", "https://APPS.store.example/app/1"),
        entry("deep", "https://x.apps.store.example/app/2"),
        entry("web", "https://corvane.example/w"),
    };
    auto ids = [](const QList<MoreAppsEntry>& list) {
        QStringList out;
        for (const auto& e : list)
            out << e.id;
        return out;
    };
    // Own entries are left out by id and by bundle id. Without a bundle id "other" stays, and when
    // the app is sold through the store just the exact store host remains, so the subdomain entry
    // goes too.
    EXPECT_EQ(ids(MoreAppsList::visible(apps, MoreAppsConfig::make("tagsmith", "tagsmith", true, QStringLiteral("tagsmith"), false), hosts)),
        (QStringList{"store", "deep", "web"}));
    EXPECT_EQ(ids(MoreAppsList::visible(apps, MoreAppsConfig::make("tagsmith", "tagsmith", true, std::nullopt, false), hosts)),
        (QStringList{"other", "store", "deep", "web"}));
    EXPECT_EQ(ids(MoreAppsList::visible(apps, MoreAppsConfig::make("tagsmith", "tagsmith", false, std::nullopt, false), hosts)),
        QStringList{"store"});
    // With the first flag set, the second decides.
    EXPECT_TRUE(MoreAppsNetwork::allowed(false, false));
    EXPECT_FALSE(MoreAppsNetwork::allowed(true, false));
    EXPECT_TRUE(MoreAppsNetwork::allowed(true, true));
    EXPECT_EQ(sourceFromRaw("cache"), MoreAppsSource::cache);
    EXPECT_EQ(sourceFromRaw("Cache"), std::nullopt);
}
