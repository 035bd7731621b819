#pragma once
// The manual check's first step: one HEAD request to the update feed,
// asking the network (never a cache), 15 seconds at most.
#include <QObject>
#include <QSslConfiguration>
#include <QUrl>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace UpdateBannerKit {

enum class ProbeOutcome { feedAnswers, feedGone, checkFailed };

// 2xx, 405 and 501 answer; 404 and 410 are gone; anything else failed.
ProbeOutcome probeOutcome(std::optional<int> status);

class FeedProbe : public QObject {
    Q_OBJECT
public:
    explicit FeedProbe(QObject* parent = nullptr);

    std::optional<QSslConfiguration> ssl;
    int timeoutMs = 15000;

    void probe(const QUrl& feed, std::function<void(ProbeOutcome)> done);

private:
    QNetworkAccessManager* m_network;
};

// "Check for Updates…": probes the feed, then either lets the updater run
// a check the user asked for or tells the user the feed is gone or could
// not be reached. A command while a probe runs is ignored.
class ManualUpdateCheck : public QObject {
    Q_OBJECT
public:
    enum class Alert { upToDate, failed };

    explicit ManualUpdateCheck(QObject* parent = nullptr);

    FeedProbe probe;
    bool checking() const { return m_checking; }

    // `feed` empty: straight to `check`, no probe.
    void run(const QUrl& feed, std::function<void()> check, std::function<void(Alert)> alert);

private:
    bool m_checking = false;
};

} // namespace UpdateBannerKit
