/*
 * Turns the HTTP status of one HEAD request into an outcome, and that outcome into exactly one of
 * two callbacks: the real check or an alert. The answer arrives through nested callbacks, with
 * m_checking held from the request until its outcome.
 */
#include "UpdateBannerKit/Service/FeedProbe.h"

#include "UpdateBannerKit/Service/SecureFetch.h"

#include <QNetworkAccessManager>

namespace UpdateBannerKit {

ProbeOutcome probeOutcome(std::optional<int> status)
{
    if (!status)
        return ProbeOutcome::checkFailed;
    // 405 and 501 reject the HEAD method, not the address, so the server did answer.
    if ((*status >= 200 && *status <= 299) || *status == 405 || *status == 501)
        return ProbeOutcome::feedAnswers;
    if (*status == 404 || *status == 410)
        return ProbeOutcome::feedGone;
    // No redirect counts as an answer here: 301 ends as checkFailed, as does 503.
    return ProbeOutcome::checkFailed;
}

FeedProbe::FeedProbe(QObject* parent) : QObject(parent), m_network(makeNetworkManager(this)) {}

void FeedProbe::probe(const QUrl& feed, std::function<void(ProbeOutcome)> done)
{
    FetchOptions options;
    options.method = "HEAD";
    options.maxBytes = 0;
    options.stallTimeoutMs = options.totalTimeoutMs = timeoutMs;
    options.ssl = ssl;
    secureFetch(*m_network, feed, options, [done](const FetchResult& result) {
        // Status 0 is treated as no status, so it becomes checkFailed.
        done(probeOutcome(result.ok() && result.status != 0 ? std::optional<int>(result.status) : std::nullopt));
    });
}

ManualUpdateCheck::ManualUpdateCheck(QObject* parent) : QObject(parent) {}

void ManualUpdateCheck::run(const QUrl& feed, std::function<void()> check, std::function<void(Alert)> alert)
{
    if (m_checking)
        return;
    if (feed.isEmpty()) {
        check();
        return;
    }
    m_checking = true;
    probe.probe(feed, [this, check, alert](ProbeOutcome outcome) {
        // Cleared before the callbacks, so either may call run() again.
        m_checking = false;
        switch (outcome) {
        case ProbeOutcome::feedAnswers: check(); break;
        case ProbeOutcome::feedGone: alert(Alert::upToDate); break;
        case ProbeOutcome::checkFailed: alert(Alert::failed); break;
        }
    });
}

} // namespace UpdateBannerKit
