/*
 * Runs one HTTPS request through Qt's network classes and hands the outcome to a callback as a
 * FetchResult. The lambdas wired to the reply share one heap-held state: each piece of the body is
 * counted and then stored, the first failure is recorded and aborts the reply, and the finished
 * signal works out the status and reports. A request refused before it is sent gives a null reply,
 * and its callback comes later from the event loop. An HTTP error such as 404 is no failure here,
 * so callers check the status as well.
 */
#include "UpdateBannerKit/Service/SecureFetch.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>

namespace UpdateBannerKit {

// The first match wins, whatever its case: "content-type" finds "Content-Type". An absent header
// and one with an empty value both give an empty array.
QByteArray FetchResult::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

namespace {

// Refuses every cookie, so none is kept or sent.
class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

} // namespace

QNetworkAccessManager* makeNetworkManager(QObject* parent)
{
    auto* manager = new QNetworkAccessManager(parent);
    // The manager takes ownership of the jar, so nobody else deletes it.
    manager->setCookieJar(new NoCookies(manager));
    manager->setCache(nullptr);
    return manager;
}

QNetworkReply* secureFetch(QNetworkAccessManager& manager, const QUrl& url, const FetchOptions& options,
    std::function<void(const FetchResult&)> done)
{
    // Held by shared_ptr because the lambdas below outlive this call: the state lasts as long as
    // the reply's connections do.
    struct State {
        FetchResult result;
        std::unique_ptr<QFile> file;
        bool finished = false;
    };
    auto state = std::make_shared<State>();
    // The one way out for a request that was sent. The file is closed before `done` runs, so the
    // receiver can open, check or delete it, and the reply is released only afterwards, through
    // the event loop, because this runs inside one of its own signals.
    auto finish = [state, done](QNetworkReply* reply) {
        if (state->finished)
            return;
        state->finished = true;
        if (state->file) {
            // The last buffered bytes go out here: a full disk fails the
            // download, not only a write refused on the way.
            if (!state->file->flush() && state->result.failure == FetchResult::Failure::none)
                state->result.failure = FetchResult::Failure::file;
            state->file->close();
        }
        state->result.finalUrl = reply->url();
        for (const auto& [key, value] : reply->rawHeaderPairs())
            state->result.headers.append({key, value});
        done(state->result);
        reply->deleteLater();
    };

    if (url.scheme() != u"https" || url.host().isEmpty()) {
        // Nothing is sent over anything but TLS.
        state->result.failure = FetchResult::Failure::redirect;
        // Put off to the event loop so that `done` doesn't run before the caller has the return
        // value. With the manager as context, the call is dropped if the manager is destroyed
        // first.
        QTimer::singleShot(0, &manager, [done, state] { done(state->result); });
        return nullptr;
    }
    if (!options.saveTo.isEmpty()) {
        state->file = std::make_unique<QFile>(options.saveTo);
        // Opened before the request goes out, so a path that can't be written costs no traffic.
        // Truncating drops what an earlier attempt left. After a failed transfer the partial file
        // stays, and the caller removes it.
        if (!state->file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            state->result.failure = FetchResult::Failure::file;
            QTimer::singleShot(0, &manager, [done, state] { done(state->result); });
            return nullptr;
        }
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // With this policy Qt stops at each redirect and waits for redirectAllowed(), which the
    // handler below emits or withholds.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(options.stallTimeoutMs);
    for (const auto& [name, value] : options.headers)
        request.setRawHeader(name, value);
    if (options.ssl)
        request.setSslConfiguration(*options.ssl);

    // A HEAD sent as a custom verb would wait for the announced body.
    QNetworkReply* reply = options.method == "HEAD" ? manager.head(request)
        : options.method == "GET"                   ? manager.get(request)
                                                    : manager.sendCustomRequest(request, options.method);
    // The failure is stored before abort(), which can emit finished from inside this call: the
    // finished handler then keeps the reason instead of reporting a cancellation. A later failure
    // doesn't replace the first.
    auto fail = [state, reply](FetchResult::Failure failure) {
        if (state->result.failure == FetchResult::Failure::none)
            state->result.failure = failure;
        reply->abort();
    };

    // Each hop is held against the host first asked for, not against the hop before it.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, url, fail](const QUrl& target) {
        if (target.scheme() == u"https" && target.host().compare(url.host(), Qt::CaseInsensitive) == 0)
            emit reply->redirectAllowed();
        else
            fail(FetchResult::Failure::redirect);
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, state, options, fail] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) {
            state->result.announced = length.toLongLong();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // Refuses a large body before it is read: with a cap of 262144, an announced 300000
            // ends here. A redirect's own body isn't the one wanted, and a HEAD reply announces a
            // length that it never sends, so neither counts.
            if (state->result.announced > options.maxBytes && status / 100 != 3 && options.method != "HEAD")
                fail(FetchResult::Failure::tooLarge);
        }
    });
    // Without a bound the network thread reads the socket as fast as it is
    // sent and queues every piece for this thread: a package sent fast and
    // then stalled sat in memory, gigabytes of it, until the time-out. With
    // one, no more is read than this until the bytes held are taken, and
    // each piece goes to its file as it arrives.
    reply->setReadBufferSize(readBufferBytes);
    const auto take = [reply, state, options, fail] {
        if (state->result.failure != FetchResult::Failure::none)
            return;
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty())
            return;
        // Counted before it is stored, so a piece that crosses the cap is dropped whole. With a
        // cap of 1024 and 1000 bytes held, 100 more make 1100 and fail, while 24 more still pass.
        state->result.received += chunk.size();
        if (state->result.received > options.maxBytes) {
            fail(FetchResult::Failure::tooLarge);
            return;
        }
        if (state->file) {
            if (state->file->write(chunk) != chunk.size())
                fail(FetchResult::Failure::file);
        } else {
            state->result.body += chunk;
        }
        if (options.progress)
            options.progress(state->result.received);
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, state, finish, take] {
        take(); // whatever arrived since the last readyRead
        if (state->result.failure == FetchResult::Failure::none) {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // No status means that no HTTP answer came, so the reason is read from the reply's
            // error alone.
            if (!status.isValid()) {
                state->result.failure = reply->error() == QNetworkReply::OperationCanceledError
                    ? FetchResult::Failure::cancelled
                    : (reply->error() == QNetworkReply::TimeoutError ? FetchResult::Failure::timedOut
                                                                      : FetchResult::Failure::transport);
            } else {
                state->result.status = status.toInt();
                // A broken transfer after the status line is still a failure.
                const auto error = reply->error();
                // Qt numbers connection and proxy errors below ContentAccessDenied, and errors
                // that stand for an HTTP answer from there up. A 404 therefore passes with its
                // status, while a connection closed halfway through a 200 becomes a transport
                // failure.
                if (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
                    state->result.failure = error == QNetworkReply::OperationCanceledError
                        ? FetchResult::Failure::cancelled
                        : (error == QNetworkReply::TimeoutError ? FetchResult::Failure::timedOut
                                                                : FetchResult::Failure::transport);
            }
        }
        finish(reply);
    });
    // A child of the reply, so it goes away with it.
    auto* total = new QTimer(reply);
    total->setSingleShot(true);
    QObject::connect(total, &QTimer::timeout, reply, [fail] { fail(FetchResult::Failure::timedOut); });
    total->start(options.totalTimeoutMs);
    return reply;
}

} // namespace UpdateBannerKit
