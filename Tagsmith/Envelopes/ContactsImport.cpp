/*
 * Stores one source path in the settings, tests whether it can be read, and supplies the entry
 * that stands for all contacts.
 */
#include "Tagsmith/Envelopes/ContactsImport.h"

#include <QFileInfo>
#include <QHashFunctions>
#include <QSettings>

namespace Tagsmith::ContactsImport {

size_t qHash(const Group& group, size_t seed)
{
    // Mixes in both fields because equality compares both; equal groups must have equal hashes.
    return qHashMulti(seed, group.id, group.name);
}

QString everyoneName()
{
    return QStringLiteral("All Contacts");
}

Group everyone()
{
    return {QString(), everyoneName()};
}

std::optional<QString> source(const QSettings& settings)
{
    const QString path = settings.value(QLatin1String(sourceKey)).toString();
    // An unset key and a stored empty path both count as no source.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void setSource(QSettings& settings, const QString& path)
{
    settings.setValue(QLatin1String(sourceKey), path);
}

bool canRead(const QString& source)
{
    const QFileInfo info(source);
    return info.exists() && info.isReadable() && (info.isFile() || info.isDir());
}

void openPrivacySettings(QSettings& settings)
{
    settings.remove(QLatin1String(sourceKey));
}

} // namespace Tagsmith::ContactsImport
