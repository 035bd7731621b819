#pragma once
// One bounded HTTPS request: https only, redirects only to https on the
// same host, no cache and no cookies, a size cap enforced as the bytes
// arrive (and against an announced length), a time-out without progress
// and one for the whole transfer. The body goes to memory or to a file,
// as it arrives: at most readBufferBytes of it wait to be taken.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace UpdateBannerKit {

// The most bytes of a reply held in memory before they are taken: the
// network is read no faster than they are written out.
inline constexpr qint64 readBufferBytes = 256 * 1024;

struct FetchOptions {
    QByteArray method = "GET";
    QList<QPair<QByteArray, QByteArray>> headers;
    qint64 maxBytes = 256 * 1024;
    int stallTimeoutMs = 15000;
    int totalTimeoutMs = 15000;
    // Trust for the TLS connection; the system's when absent.
    std::optional<QSslConfiguration> ssl;
    // When set, the body is written there instead of kept in memory.
    QString saveTo;
    // Told of the bytes received so far.
    std::function<void(qint64)> progress;
};

struct FetchResult {
    enum class Failure { none, transport, tooLarge, timedOut, redirect, cancelled, file };
    Failure failure = Failure::none;
    int status = 0;          // the HTTP status, 0 when there was no answer
    QByteArray body;         // empty when saved to a file
    qint64 received = 0;
    qint64 announced = -1;   // Content-Length, -1 when not given
    QUrl finalUrl;
    QList<QPair<QByteArray, QByteArray>> headers;

    bool ok() const { return failure == Failure::none; }
    QByteArray header(const QByteArray& name) const;
};

// Sends the request; `done` is called once, on the thread of `manager`.
// The returned reply may be aborted to cancel (`done` then reports it).
QNetworkReply* secureFetch(QNetworkAccessManager& manager, const QUrl& url, const FetchOptions& options,
    std::function<void(const FetchResult&)> done);

// A manager without cache or cookies.
QNetworkAccessManager* makeNetworkManager(QObject* parent);

} // namespace UpdateBannerKit
