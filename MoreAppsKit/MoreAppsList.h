#pragma once
// The model of the catalogue window: the host application's settings, the
// entries to show (already filtered) and where they came from. A list fills
// itself at once from the feed last shown in this run, else the cache,
// else the shipped copy; it asks the network only when its configuration
// allows it and the loader says a check is due.
#include "MoreAppsKit/MoreAppsLoader.h"

#include <QObject>
#include <QStringList>

namespace MoreAppsKit {

struct MoreAppsConfig {
    QString thisApp;
    QString utmSource;
    bool isDirect = true;
    std::optional<QString> bundleID;
    bool allowsNetwork = false;

    // A missing campaign source is the app's own id.
    static MoreAppsConfig make(const QString& thisApp, const std::optional<QString>& utmSource, bool isDirect,
        const std::optional<QString>& bundleID, bool allowsNetwork);
};

// Whether the process may open outgoing connections. This desktop has no
// sandbox entitlements: every process may.
namespace MoreAppsNetwork {
bool allowed(bool sandboxed, bool networkClient);
bool allowedByEntitlements();
} // namespace MoreAppsNetwork

class MoreAppsList : public QObject {
    Q_OBJECT
public:
    MoreAppsList(MoreAppsConfig config, MoreAppsLoader loader, bool useMemory, QObject* parent = nullptr);

    const QList<MoreAppsEntry>& apps() const { return m_apps; }
    MoreAppsSource source() const { return m_source; }
    const MoreAppsConfig& config() const { return m_config; }
    const MoreAppsLoader& loader() const { return m_loader; }

    // Returns at once when the network is not allowed; otherwise runs the
    // loader's daily check and shows what it brings. `done` is told when
    // the check is over.
    void refresh(std::function<void()> done = {});

    static QList<MoreAppsEntry> visible(const QList<MoreAppsEntry>& apps, const MoreAppsConfig& config, const MoreAppsHosts& hosts);

    // The feed last shown in this run, whole, and where it came from.
    static std::optional<QPair<MoreAppsFeed, MoreAppsSource>>& lastShown();

signals:
    void appsChanged();
    void sourceChanged();

private:
    void show(const MoreAppsFeed& feed, MoreAppsSource source);

    QList<MoreAppsEntry> m_apps;
    MoreAppsSource m_source = MoreAppsSource::none;
    MoreAppsConfig m_config;
    MoreAppsLoader m_loader;
};

// The kit's language ("en" or "es"), the one the standard-menu kit chose.
QString moreAppsLanguage();
// A kit text by its English wording, in `language`, with `values` in its
// "%@" placeholders.
QString moreAppsText(const QString& english, const QStringList& values = {}, const QString& language = moreAppsLanguage());

} // namespace MoreAppsKit
