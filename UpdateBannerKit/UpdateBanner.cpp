/*
 * Keeps the state of the update bar and carries one offer from show() to choose(). show() stores
 * the offer and its handler, sets the launcher count, mounts the bar and announces it; choose()
 * undoes this and then passes the choice to the handler. The handler is used at most once per
 * show(). Ownership of the launcher count is tracked apart from the offer, so that a count set by
 * others can be left alone.
 */
#include "UpdateBannerKit/UpdateBanner.h"

#include "UpdateBannerKit/UpdateBannerHost.h"
#include "UpdateBannerKit/UpdateBannerTexts.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QVariantMap>
#include <QWidget>

namespace UpdateBannerKit {

UnityLauncherBadge::UnityLauncherBadge(QString desktopId) : m_desktopId(std::move(desktopId)) {}

// Text that is a whole number, such as "1", is sent as a visible count; no text, or text that is
// not a number, is sent as 0 and hidden. The text is remembered either way, because current()
// answers from it.
void UnityLauncherBadge::set(const std::optional<QString>& text)
{
    m_text = text;
    bool ok = false;
    const int count = text ? text->toInt(&ok) : 0;
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/canonical/unity/launcherentry/tagsmith"),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("count"), qint64(ok ? count : 0));
    properties.insert(QStringLiteral("count-visible"), ok && text);
    signal << QStringLiteral("application://%1.desktop").arg(m_desktopId) << properties;
    QDBusConnection::sessionBus().send(signal);
}

UpdateBanner::UpdateBanner(std::unique_ptr<LauncherBadge> badge, QObject* parent)
    : QObject(parent), openUrl([](const QUrl& url) { QDesktopServices::openUrl(url); }), m_badge(std::move(badge))
{
}

UpdateBanner::~UpdateBanner() = default;

UpdateBanner& UpdateBanner::shared()
{
    // The application object owns the banner, so the first call has to come after that object
    // exists.
    static UpdateBanner* banner = new UpdateBanner(std::make_unique<UnityLauncherBadge>(QStringLiteral("tagsmith")), qApp);
    return *banner;
}

void UpdateBanner::setOffer(const std::optional<Offer>& offer)
{
    if (m_offer == offer)
        return;
    // Stored before the signal, so a slot that reads offer() gets the new value.
    m_offer = offer;
    emit offerChanged();
}

UpdateBannerHost& UpdateBanner::host()
{
    if (!m_host)
        m_host = std::make_unique<UpdateBannerHost>(*this);
    return *m_host;
}

void UpdateBanner::show(const Offer& offer, Handler newHandler)
{
    setOffer(offer);
    // A handler from an earlier offer is replaced without being called.
    handler = std::move(newHandler);
    setBadge();
    if (attachesToWindows) {
        host().detach();
        host().observe();
        if (QWidget* window = UpdateBannerHost::bestWindow())
            host().attach(window);
    }
    if (usesDockBadge) {
        m_announcement = bannerText(QStringLiteral("%@ %@ is available. The update bar is at the top of the window."),
            {offer.appName, offer.version});
        host().announce(m_announcement);
    }
}

void UpdateBanner::choose(UpdateBannerChoice choice)
{
    // The handler is taken out first and called last, when the bar is gone. It may therefore show
    // a new offer without this function clearing that offer or its handler afterwards.
    Handler taken = std::move(handler);
    handler = nullptr;
    // Taken before the teardown and before the handler runs, as the handler may read lastFrame to
    // place later windows. It is empty if there is no window at all.
    if (QWidget* window = host().window())
        lastFrame = window->frameGeometry();
    else if (QWidget* best = UpdateBannerHost::bestWindow())
        lastFrame = best->frameGeometry();
    else
        lastFrame.reset();
    setOffer(std::nullopt);
    host().tearDown();
    clearBadge();
    if (taken)
        taken(choice);
}

static const QString ourBadge = QStringLiteral("1");

void UpdateBanner::setBadge()
{
    if (!usesDockBadge || !m_badge)
        return;
    if (const auto text = UpdateBannerLogic::badgeToSet(m_badge->current(), ourBadge)) {
        m_badge->set(*text);
        badgeIsOurs = true;
    }
}

void UpdateBanner::clearBadge()
{
    if (!usesDockBadge || !m_badge)
        return;
    if (UpdateBannerLogic::mayClearBadge(m_badge->current(), ourBadge, badgeIsOurs))
        m_badge->set(std::nullopt);
    // Dropped even when the count was left in place: from here on it is not treated as ours.
    badgeIsOurs = false;
}

void UpdateBanner::showcase(const QString& version, const QString& notes)
{
    // The fallback gives the sample a current version when the application has set none.
    const QString current = QCoreApplication::applicationVersion();
    show({bannerAppName(), version, current.isEmpty() ? QStringLiteral("1.0") : current, notes, std::nullopt,
             UpdateBannerStage::notDownloaded},
        [](UpdateBannerChoice) {});
}

} // namespace UpdateBannerKit
