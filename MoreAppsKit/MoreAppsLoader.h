#pragma once
// Where the catalogue comes from: at once and without the network, the
// last good download in the cache folder or else the copy shipped with the
// kit; at most once a day, and only for a configuration that allows it, a
// conditional HTTPS GET of the newer feed and then the older one, stored
// byte for byte with a small metadata file. File, clock, shipped copy and
// transport are injected.
#include "MoreAppsKit/MoreAppsFeed.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace MoreAppsKit {

enum class MoreAppsSource { network, cache, bundled, none };
QString rawValue(MoreAppsSource source);
std::optional<MoreAppsSource> sourceFromRaw(const QString& raw);

struct MoreAppsFeedSource {
    QUrl url;
    int maxApps = MoreAppsValidator::maxAppsV2;
    bool operator==(const MoreAppsFeedSource&) const = default;
};

struct MoreAppsRequest {
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
};

struct MoreAppsResponse {
    int status = 0;
    QByteArray body;
    std::optional<QUrl> finalUrl;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray header(const QByteArray& name) const;
};

// Sends a request and calls back once: the response, or none when the
// transfer failed (no connection, time-out, refused, too large).
using MoreAppsTransport = std::function<void(const MoreAppsRequest&, std::function<void(std::optional<MoreAppsResponse>)>)>;

class MoreAppsLoader {
public:
    struct Meta {
        std::optional<QString> etag;
        std::optional<QString> lastModified;
        std::optional<double> checkedAt;
        std::optional<QString> url;
        bool operator==(const Meta&) const = default;
    };

    static constexpr int timeoutMs = 5000;
    static constexpr int totalTimeoutMs = 10000;
    static constexpr double maxAge = 86400;

    MoreAppsLoader(QList<MoreAppsFeedSource> feeds, QString cacheDirectory, std::function<std::optional<QByteArray>()> bundled,
        std::function<QDateTime()> now, MoreAppsTransport transport, MoreAppsHosts hosts = MoreAppsHosts::build());

    static QUrl v2FeedURL(const MoreAppsHosts& hosts);
    static QUrl v1FeedURL(const MoreAppsHosts& hosts);
    static QList<MoreAppsFeedSource> defaultFeeds(const MoreAppsHosts& hosts);
    // The shipped copy, from the kit's resources.
    static std::optional<QByteArray> bundledData();
    // The user's cache folder, then the app's id ("MoreAppsKit" without
    // one), then "MoreApps". Not created here.
    static QString defaultCacheDirectory(const std::optional<QString>& bundleId);
    // Qt Network without cache or cookies; `ssl` sets the trust.
    static MoreAppsTransport networkTransport(QNetworkAccessManager* manager, std::optional<QSslConfiguration> ssl = std::nullopt);

    QUrl feedURL() const;
    const QString& cacheDirectory() const { return m_cacheDirectory; }
    const std::function<std::optional<QByteArray>()>& bundled() const { return m_bundled; }
    const MoreAppsHosts& hosts() const { return m_hosts; }

    std::optional<MoreAppsFeed> cachedFeed() const;
    std::optional<MoreAppsFeed> bundledFeed() const;
    QPair<std::optional<MoreAppsFeed>, MoreAppsSource> current() const;
    bool isDue() const;
    // The daily check; `done` gets a newly fetched, valid feed or none.
    void refreshIfDue(std::function<void(std::optional<MoreAppsFeed>)> done) const;

    Meta readMeta() const;

private:
    void writeMeta(const Meta& meta) const;
    void fetchFrom(int index, Meta meta, bool cacheUsable, std::function<void(std::optional<MoreAppsFeed>)> done) const;
    QString jsonPath() const;
    QString metaPath() const;

    QList<MoreAppsFeedSource> m_feeds;
    QString m_cacheDirectory;
    std::function<std::optional<QByteArray>()> m_bundled;
    std::function<QDateTime()> m_now;
    MoreAppsTransport m_transport;
    MoreAppsHosts m_hosts;
};

} // namespace MoreAppsKit
