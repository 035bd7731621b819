/*
 * Supplies the catalogue from the cached download, the shipped copy or an ordered list of HTTPS
 * feeds, and decodes a body before handing it out as a feed. A check starts in refreshIfDue, which
 * stamps the time; fetchFrom then walks the feeds through the injected transport until one decodes
 * or answers 304 to a conditional request. The body and its metadata are two files in the cache
 * folder, and the metadata's validators must describe the body beside them. The loader's methods
 * are const, and the pending callback works on its own copy. networkTransport is the Qt Network
 * transport, which turns oversized or slow transfers into an empty result.
 */
#include "MoreAppsKit/MoreAppsLoader.h"

#include "Core/Files.h"
#include "Core/Json.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

// The kit's resources live in a static library: register them before use.
static void registerKitResources()
{
    // The macro declares an external function, so it has to be expanded outside any namespace;
    // inside MoreAppsKit the name would not link.
    Q_INIT_RESOURCE(MoreAppsKit);
}

namespace MoreAppsKit {

namespace Files = VodudAde::Files;
namespace Json = VodudAde::Json;

namespace {

// The record of the last fetch holds two headers and an address: a server's
// headers past this are not kept, since the record would not be read back.
constexpr qint64 maxMetaBytes = 64 * 1024;

} // namespace

QString rawValue(MoreAppsSource source)
{
    switch (source) {
    case MoreAppsSource::network: return QStringLiteral("network");
    case MoreAppsSource::cache: return QStringLiteral("cache");
    case MoreAppsSource::bundled: return QStringLiteral("bundled");
    case MoreAppsSource::none: return QStringLiteral("none");
    }
    // Reached only by a value outside the enumerators. With no default in the switch, a compiler
    // can warn when a new enumerator is left out.
    return {};
}

// The inverse of rawValue, found by trying the listed sources, so the two cannot disagree on
// spelling. The match is case-sensitive, and a new enumerator must be added to this list as well.
std::optional<MoreAppsSource> sourceFromRaw(const QString& raw)
{
    for (auto s : {MoreAppsSource::network, MoreAppsSource::cache, MoreAppsSource::bundled, MoreAppsSource::none})
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

// HTTP header names ignore case, and the first match wins. A missing header and an empty one look
// the same to the caller.
QByteArray MoreAppsResponse::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// The clock and the transport are called without a test, so both must hold a function. The shipped
// copy's function may be empty, which counts as having no shipped copy.
MoreAppsLoader::MoreAppsLoader(QList<MoreAppsFeedSource> feeds, QString cacheDirectory,
    std::function<std::optional<QByteArray>()> bundled, std::function<QDateTime()> now, MoreAppsTransport transport,
    MoreAppsHosts hosts)
    : m_feeds(std::move(feeds)), m_cacheDirectory(std::move(cacheDirectory)), m_bundled(std::move(bundled)),
      m_now(std::move(now)), m_transport(std::move(transport)), m_hosts(std::move(hosts))
{
}

QUrl MoreAppsLoader::v2FeedURL(const MoreAppsHosts& hosts)
{
    return QUrl(QStringLiteral("https://%1/mac/more-apps-2.json").arg(hosts.maker));
}

QUrl MoreAppsLoader::v1FeedURL(const MoreAppsHosts& hosts)
{
    return QUrl(QStringLiteral("https://%1/mac/more-apps.json").arg(hosts.maker));
}

// The order matters: fetchFrom tries the list from the front and stops at the first usable answer.
// The cap beside an address applies to that feed's download alone.
QList<MoreAppsFeedSource> MoreAppsLoader::defaultFeeds(const MoreAppsHosts& hosts)
{
    return {{v2FeedURL(hosts), MoreAppsValidator::maxAppsV2}, {v1FeedURL(hosts), MoreAppsValidator::maxApps}};
}

std::optional<QByteArray> MoreAppsLoader::bundledData()
{
    // A static's initialiser runs once, so later calls go straight to the read.
    static const bool registered = (registerKitResources(), true);
    Q_UNUSED(registered);
    return Files::readIfAny(QStringLiteral(":/MoreAppsKit/more-apps.json"), MoreAppsValidator::maxBytes + 1);
}

// The id becomes a folder name, so one that isSafeComponent rejects is treated like a missing one.
// With a base of /tmp and no id the result is /tmp/MoreAppsKit/MoreApps.
QString MoreAppsLoader::defaultCacheDirectory(const std::optional<QString>& bundleId)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    const QString folder = bundleId && Files::isSafeComponent(*bundleId) ? *bundleId : QStringLiteral("MoreAppsKit");
    return base + u'/' + folder + QStringLiteral("/MoreApps");
}

// Still gives the newer feed's address when the list is empty, although refreshIfDue then requests
// nothing.
QUrl MoreAppsLoader::feedURL() const
{
    return m_feeds.isEmpty() ? v2FeedURL(m_hosts) : m_feeds.first().url;
}

QString MoreAppsLoader::jsonPath() const
{
    return m_cacheDirectory + QStringLiteral("/more-apps.json");
}

QString MoreAppsLoader::metaPath() const
{
    return m_cacheDirectory + QStringLiteral("/more-apps.meta.json");
}

// Reads and decodes the file anew on each call, so a damaged or outdated file simply counts as no
// cache. The file may hold either feed's body; the V2 cap is used for both.
std::optional<MoreAppsFeed> MoreAppsLoader::cachedFeed() const
{
    const auto data = Files::read(jsonPath(), MoreAppsValidator::maxBytes + 1);
    if (!data)
        return std::nullopt;
    auto feed = MoreAppsValidator::decode(*data, MoreAppsValidator::maxAppsV2, m_hosts);
    return feed ? std::optional(*feed) : std::nullopt;
}

std::optional<MoreAppsFeed> MoreAppsLoader::bundledFeed() const
{
    const auto data = m_bundled ? m_bundled() : std::nullopt;
    if (!data)
        return std::nullopt;
    auto feed = MoreAppsValidator::decode(*data, MoreAppsValidator::maxAppsV2, m_hosts);
    return feed ? std::optional(*feed) : std::nullopt;
}

// A cached file that no longer decodes falls through to the shipped copy. The source is none
// exactly when there is no feed.
QPair<std::optional<MoreAppsFeed>, MoreAppsSource> MoreAppsLoader::current() const
{
    if (auto feed = cachedFeed())
        return {feed, MoreAppsSource::cache};
    if (auto feed = bundledFeed())
        return {feed, MoreAppsSource::bundled};
    return {std::nullopt, MoreAppsSource::none};
}

// All or nothing: values gather in `read`, and a bad one returns the empty `meta` instead. One
// wrong field therefore also discards a good etag, which makes the check due and the next request
// unconditional.
MoreAppsLoader::Meta MoreAppsLoader::readMeta() const
{
    Meta meta;
    const auto data = Files::read(metaPath(), maxMetaBytes);
    const auto root = data ? Json::parse(*data) : std::nullopt;
    if (!root || !root->isObject())
        return meta;
    const QJsonObject o = root->toObject();
    auto text = [&o](const char* key) { return Json::toString(o.value(QLatin1String(key))); };
    // Any value of the wrong type makes the whole record unreadable.
    Meta read;
    const char* keys[] = {"etag", "lastModified", "url"};
    std::optional<QString>* fields[] = {&read.etag, &read.lastModified, &read.url};
    for (int i = 0; i < 3; ++i) {
        // An absent or null field is allowed and stays empty; only a present value that cannot be
        // converted rejects the record.
        const QJsonValue v = o.value(QLatin1String(keys[i]));
        if (v.isUndefined() || v.isNull())
            continue;
        *fields[i] = text(keys[i]);
        if (!*fields[i])
            return meta;
    }
    const QJsonValue checked = o.value(QStringLiteral("checkedAt"));
    if (!checked.isUndefined() && !checked.isNull()) {
        read.checkedAt = Json::toDouble(checked);
        if (!read.checkedAt)
            return meta;
    }
    return read;
}

// Replaces the whole record, leaving out empty fields so that readMeta gives them back as empty. A
// failed write is not reported to the caller.
void MoreAppsLoader::writeMeta(const Meta& meta) const
{
    QJsonObject o;
    if (meta.etag)
        o.insert(QStringLiteral("etag"), *meta.etag);
    if (meta.lastModified)
        o.insert(QStringLiteral("lastModified"), *meta.lastModified);
    if (meta.checkedAt)
        o.insert(QStringLiteral("checkedAt"), *meta.checkedAt);
    if (meta.url)
        o.insert(QStringLiteral("url"), *meta.url);
    // The stamp is written before a body has been stored, so on a first run the folder may not
    // exist yet.
    QDir().mkpath(m_cacheDirectory);
    if (const auto bytes = Json::write(o, false))
        (void)Files::writeAtomically(metaPath(), *bytes, maxMetaBytes);
}

bool MoreAppsLoader::isDue() const
{
    const Meta meta = readMeta();
    if (!meta.checkedAt)
        return true;
    // With a stamp of 1000, the check is due at 87400 (86400 elapsed) but not at 87399; at 900 the
    // result is -100, which is due too.
    const double elapsed = Files::secondsSince2001(m_now()) - *meta.checkedAt;
    // A stamp in the future (the clock was set back) is due at once.
    return elapsed >= maxAge || elapsed < 0;
}

namespace {

// A header value is kept only when short, present and printable ASCII.
std::optional<QString> headerValue(const QByteArray& value)
{
    // A value of 200 bytes is kept and one of 201 is dropped whole, since a shortened validator
    // would match nothing on the server.
    if (value.isEmpty() || value.size() > 200)
        return std::nullopt;
    // The cast makes the bounds work whether or not char is signed. Barring CR, LF and bytes above
    // 0x7E also means that fromLatin1 here and toLatin1 in fetchFrom give back the same bytes.
    for (char c : value)
        if (uchar(c) < 0x20 || uchar(c) > 0x7E)
            return std::nullopt;
    return QString::fromLatin1(value);
}

} // namespace

// `done` may run before this returns, when no check is due or there are no feeds, or later from
// the transport. An empty result does not tell apart not due, unchanged and failed.
void MoreAppsLoader::refreshIfDue(std::function<void(std::optional<MoreAppsFeed>)> done) const
{
    if (!isDue()) {
        done(std::nullopt);
        return;
    }
    Meta meta = readMeta();
    // Stamped before any request, so a check that fails in every way
    // still waits a day before the next.
    meta.checkedAt = Files::secondsSince2001(m_now());
    writeMeta(meta);
    // A 304 is only of use when the stored body still decodes; otherwise the request must ask for
    // the full feed.
    const bool cacheUsable = cachedFeed().has_value();
    if (m_feeds.isEmpty()) {
        done(std::nullopt);
        return;
    }
    fetchFrom(0, meta, cacheUsable, std::move(done));
}

// Tries one feed and, when it fails, calls itself with the next index; running past the end
// reports none. The same record is passed along unchanged, so a failed feed leaves no trace in it.
void MoreAppsLoader::fetchFrom(int index, Meta meta, bool cacheUsable, std::function<void(std::optional<MoreAppsFeed>)> done) const
{
    if (index >= m_feeds.size()) {
        done(std::nullopt);
        return;
    }
    const MoreAppsFeedSource source = m_feeds[index];
    // Validators belong to one address. If the stored body came from the second feed, the first is
    // asked without conditions and only the second gets the saved headers.
    const bool conditional = cacheUsable && meta.url && *meta.url == source.url.toString(QUrl::FullyEncoded);
    MoreAppsRequest request{source.url, {{"Accept", "application/json"}}};
    if (conditional) {
        if (meta.etag)
            request.headers.append({"If-None-Match", meta.etag->toLatin1()});
        if (meta.lastModified)
            request.headers.append({"If-Modified-Since", meta.lastModified->toLatin1()});
    }
    // The loader is a value: the callback carries its own copy.
    const MoreAppsLoader self = *this;
    m_transport(request, [self, index, meta, cacheUsable, done, source, conditional](std::optional<MoreAppsResponse> response) {
        // Captures by reference, so it may only run before the callback returns; keeping it for
        // later would leave dangling references.
        auto next = [&] { self.fetchFrom(index + 1, meta, cacheUsable, done); };
        if (!response) {
            next();
            return;
        }
        // A redirect may change the path, but one that ends outside https or on another host makes
        // this feed fail. A transport that gives no final address skips the test.
        if (response->finalUrl) {
            const QUrl& final = *response->finalUrl;
            if (final.scheme() != u"https" || final.host().toLower() != source.url.host().toLower()) {
                next();
                return;
            }
        }
        // Unchanged ends the check without trying the older feed. A 304 that was not asked for
        // brings no body to show, so it counts as a failure.
        if (response->status == 304) {
            if (conditional)
                done(std::nullopt);
            else
                next();
            return;
        }
        if (response->status != 200) {
            next();
            return;
        }
        auto feed = MoreAppsValidator::decode(response->body, source.maxApps, self.m_hosts);
        if (!feed) {
            next();
            return;
        }
        // Store: a folder that cannot be made, or a body that cannot be
        // written, still shows the feed; the metadata follows the body only.
        if (!QDir().mkpath(self.m_cacheDirectory) || !Files::writeAtomically(self.jsonPath(), response->body, MoreAppsValidator::maxBytes)) {
            // The record on disk keeps the old validators, which still describe the old body.
            // Saving the new ones here would let a later 304 vouch for the wrong content.
            done(*feed);
            return;
        }
        // Keeps this check's stamp but replaces both validators even when the server sent none, so
        // that old ones do not outlive their body.
        Meta stored = meta;
        stored.etag = headerValue(response->header("ETag"));
        stored.lastModified = headerValue(response->header("Last-Modified"));
        // The feed's own address, not the redirected one, in the same encoding that the comparison
        // above uses; otherwise later requests would not be conditional.
        stored.url = source.url.toString(QUrl::FullyEncoded);
        self.writeMeta(stored);
        done(*feed);
    });
}

namespace {

// Gives out no cookies and, by returning false, reports that it stored none.
class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

} // namespace

// The returned function holds the bare manager pointer, so the manager must outlive it and its
// requests. Its cookie jar and cache are replaced for everything else that uses it as well.
MoreAppsTransport MoreAppsLoader::networkTransport(QNetworkAccessManager* manager, std::optional<QSslConfiguration> ssl)
{
    manager->setCookieJar(new NoCookies(manager));
    manager->setCache(nullptr);
    return [manager, ssl](const MoreAppsRequest& request, std::function<void(std::optional<MoreAppsResponse>)> done) {
        QNetworkRequest r(request.url);
        r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        r.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        r.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        r.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        // Follows redirects except from https to http; fetchFrom then checks the host that was
        // reached.
        r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        // This limit restarts whenever bytes move, so a slow trickle can outlast it; the `whole`
        // timer below bounds the full transfer.
        r.setTransferTimeout(timeoutMs);
        for (const auto& [name, value] : request.headers)
            r.setRawHeader(name, value);
        if (ssl)
            r.setSslConfiguration(*ssl);
        QNetworkReply* reply = manager->get(r);
        // The handlers run after this function has returned, so the body and the flag are shared
        // between them.
        auto body = std::make_shared<QByteArray>();
        auto refused = std::make_shared<bool>(false);
        // The flag is set first because abort() emits finished, whose handler reads it.
        auto refuse = [reply, refused] {
            *refused = true;
            reply->abort();
        };
        // Refused as soon as more than the cap is announced or arrives.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refuse] {
            // The announced length may be missing or wrong, so readyRead counts the bytes as well.
            // A body of exactly maxBytes passes both tests.
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > MoreAppsValidator::maxBytes)
                refuse();
        });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, refuse] {
            *body += reply->readAll();
            if (body->size() > MoreAppsValidator::maxBytes)
                refuse();
        });
        // A child of the reply, so it goes away with it and cannot fire afterwards.
        auto* whole = new QTimer(reply);
        whole->setSingleShot(true);
        QObject::connect(whole, &QTimer::timeout, reply, refuse);
        whole->start(totalTimeoutMs);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, body, refused, done] {
            // The reply is still emitting its signal, so it is deleted later, from the event loop.
            reply->deleteLater();
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            const auto error = reply->error();
            // Qt numbers connection and proxy errors below ContentAccessDenied and HTTP content
            // errors from there up. A refused connection gives none, while a 404 passes on as a
            // response with its status.
            if (*refused || !status.isValid() || (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)) {
                done(std::nullopt);
                return;
            }
            MoreAppsResponse response;
            response.status = status.toInt();
            response.body = *body;
            response.finalUrl = reply->url();
            for (const auto& [name, value] : reply->rawHeaderPairs())
                response.headers.append({name, value});
            done(response);
        });
    };
}

} // namespace MoreAppsKit
