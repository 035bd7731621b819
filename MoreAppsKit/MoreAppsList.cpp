/*
 * Holds the list of other apps to show, filters it for the running app, and supplies its texts in
 * English or Spanish. A list starts from the feed remembered in this process, if asked to and
 * there is one, or else from what the loader has; refresh may then replace it. Both paths go
 * through show. The remembered feed is shared between lists and kept unfiltered, so each list
 * applies its own config.
 */
#include "MoreAppsKit/MoreAppsList.h"

#include "MacMenuBaseline/MenuBaseline.h"

#include <QHash>
#include <QPointer>

namespace MoreAppsKit {

using namespace Qt::StringLiterals;

MoreAppsConfig MoreAppsConfig::make(const QString& thisApp, const std::optional<QString>& utmSource, bool isDirect,
    const std::optional<QString>& bundleID, bool allowsNetwork)
{
    return {thisApp, utmSource.value_or(thisApp), isDirect, bundleID, allowsNetwork};
}

bool MoreAppsNetwork::allowed(bool sandboxed, bool networkClient)
{
    return !sandboxed || networkClient;
}

bool MoreAppsNetwork::allowedByEntitlements()
{
    // Passes "not sandboxed", so the answer is true whatever the second argument says.
    return allowed(false, false);
}

MoreAppsList::MoreAppsList(MoreAppsConfig config, MoreAppsLoader loader, bool useMemory, QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_loader(std::move(loader))
{
    if (useMemory && lastShown()) {
        show(lastShown()->first, lastShown()->second);
        return;
    }
    const auto [feed, source] = m_loader.current();
    if (!feed)
        return;
    show(*feed, source);
    if (useMemory)
        lastShown() = QPair<MoreAppsFeed, MoreAppsSource>(*feed, source);
}

std::optional<QPair<MoreAppsFeed, MoreAppsSource>>& MoreAppsList::lastShown()
{
    static std::optional<QPair<MoreAppsFeed, MoreAppsSource>> shown;
    return shown;
}

void MoreAppsList::show(const MoreAppsFeed& feed, MoreAppsSource source)
{
    const auto apps = visible(feed.apps, m_config, m_loader.hosts());
    // Signals go out only on a real change. appsChanged is sent before m_source is set, so a
    // directly connected slot still finds the old source.
    if (apps != m_apps) {
        m_apps = apps;
        emit appsChanged();
    }
    if (source != m_source) {
        m_source = source;
        emit sourceChanged();
    }
}

void MoreAppsList::refresh(std::function<void()> done)
{
    if (!m_config.allowsNetwork) {
        if (done)
            done();
        return;
    }
    // The answer may come after the list is deleted; the QPointer is then null, a received feed is
    // still remembered for later lists, and done still runs. Without a feed the shown apps stay as
    // they are.
    m_loader.refreshIfDue([list = QPointer<MoreAppsList>(this), done](std::optional<MoreAppsFeed> feed) {
        if (feed) {
            // The loader has just stored it: later lists report it as cached.
            lastShown() = QPair<MoreAppsFeed, MoreAppsSource>(*feed, MoreAppsSource::cache);
            if (list)
                list->show(*feed, MoreAppsSource::network);
        }
        if (done)
            done();
    });
}

QList<MoreAppsEntry> MoreAppsList::visible(const QList<MoreAppsEntry>& apps, const MoreAppsConfig& config, const MoreAppsHosts& hosts)
{
    QList<MoreAppsEntry> kept;
    for (const MoreAppsEntry& e : apps) {
        if (e.id == config.thisApp)
            continue;
        // Compared only when both sides have a bundle id, so two missing ones do not count as a
        // match.
        if (config.bundleID && e.bundleId && *config.bundleID == *e.bundleId)
            continue;
        if (config.isDirect || e.isAppStore(hosts))
            kept.append(e);
    }
    return kept;
}

QString moreAppsLanguage()
{
    return MacMenuBaseline::language();
}

QString moreAppsText(const QString& english, const QStringList& values, const QString& language)
{
    // Keys must match the English text passed in character for character; otherwise the English is
    // shown.
    static const QHash<QString, QString> spanish = {
        {u"More Apps"_s, u"Más apps"_s},
        {u"More Apps\u2026"_s, u"Más apps\u2026"_s},
        {u"%@ is made by Corvane, who also make other small apps."_s,
            u"%@ es obra de Corvane, que también hace otras apps pequeñas."_s},
        {u"App Store apps open in the App Store; the others open on %@."_s,
            u"Las apps de la App Store se abren en la App Store; las demás, en %@."_s},
        {u"Each one opens in the App Store."_s, u"Cada una se abre en la App Store."_s},
        {u"Opens %@ in the App Store"_s, u"Abre %@ en la App Store"_s},
        {u"Opens %@ on %@"_s, u"Abre %@ en %@"_s},
        {u"Opens %@ in your browser"_s, u"Abre %@ en tu navegador"_s},
        {u"See all apps on %@"_s, u"Ver todas las apps en %@"_s},
    };
    QString text = language == u"es" ? spanish.value(english, english) : english;
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] == u'@') {
            // Values fill the %@ marks in order: "Opens %@ on %@" with A and B gives "Opens A on
            // B". Inserted text goes to out and is not scanned again, so a %@ inside a value
            // stays; a mark with no value left becomes empty.
            out += values.value(next++);
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

} // namespace MoreAppsKit
