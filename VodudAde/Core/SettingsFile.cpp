#include "Core/SettingsFile.h"

#include "Core/Files.h"
#include "Core/StoreLock.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QIODevice>
#include <QMutex>
#include <utility>

#include <sys/stat.h>

namespace VodudAde::SettingsFile {

namespace {

// "TSST" and the layout's version, ahead of the keys and values.
constexpr quint32 magic = 0x54535354;
constexpr quint16 version = 1;
// Far above what the application keeps there (a packing-slip design, a few
// names and numbers).
constexpr qint64 maxBytes = qint64(64) << 20;

bool readSettings(QIODevice& device, QSettings::SettingsMap& map)
{
    QDataStream in(&device);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 mark = 0;
    quint16 layout = 0;
    in >> mark >> layout;
    if (in.status() != QDataStream::Ok || mark != magic || layout != version)
        return false;
    QSettings::SettingsMap read;
    in >> read;
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return false;
    map = std::move(read);
    return true;
}

bool writeSettings(QIODevice& device, const QSettings::SettingsMap& map)
{
    // QSettings writes what it has over a file it failed to read: refused,
    // so the file stays for the start-up to set aside (or the user to move).
    if (auto* target = qobject_cast<QFileDevice*>(&device); target && read(target->fileName()).unreadable())
        return false;
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << magic << version << map;
        if (out.status() != QDataStream::Ok)
            return false;
    }
    if (device.write(bytes) != bytes.size())
        return false;
    // What the file still buffers goes out here, where a failure can still
    // keep the old file.
    auto* file = qobject_cast<QFileDevice*>(&device);
    return !file || file->flush();
}

// The settings file QSettings() opens once install() has run. QSettings
// tells a file's name only once made, and made, it reads the file: the
// name is asked of a file beside it that nobody keeps.
QString installedPath()
{
    const QString probe = QStringLiteral(".where");
    const QSettings beside(format(), QSettings::UserScope, QCoreApplication::organizationName(),
                           QCoreApplication::applicationName() + probe);
    const QString name = beside.fileName();
    const QString suffix = probe + QStringLiteral(".settings");
    return name.endsWith(suffix) ? name.chopped(suffix.size()) + QStringLiteral(".settings") : QString();
}

QMutex installedGuard;
QString installedAsidePath;
std::optional<SetAside> installedAside;

} // namespace

StoredRead<QSettings::SettingsMap> read(const QString& path)
{
    return Files::readStored<QSettings::SettingsMap>(
        path, maxBytes,
        [&path](const QByteArray& data) -> std::expected<QSettings::SettingsMap, QString> {
            QSettings::SettingsMap map;
            // An empty file is no settings, as QSettings itself takes it.
            if (data.isEmpty())
                return map;
            QBuffer buffer;
            buffer.setData(data);
            buffer.open(QIODevice::ReadOnly);
            if (!readSettings(buffer, map))
                return std::unexpected(QStringLiteral("“%1” isn’t a settings file Tagsmith can read.")
                                           .arg(QFileInfo(path).fileName()));
            return map;
        },
        [] { return QSettings::SettingsMap(); });
}

QSettings::Format format()
{
    static const QSettings::Format registered =
        QSettings::registerFormat(QStringLiteral("settings"), readSettings, writeSettings);
    return registered;
}

void install()
{
    QSettings::setDefaultFormat(format());
    if (const QString path = installedPath(); !path.isEmpty()) {
        // Followed, as QSettings follows it: a link to a file is fine, and
        // one that leads nowhere opens nothing.
        struct stat status {};
        if (::stat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode)) {
            // Its own reader says what it is without opening it.
            SetAside kept{read(path).reason, Files::setAside(path)};
            const QMutexLocker locker(&installedGuard);
            installedAsidePath = path;
            installedAside = std::move(kept);
        }
        Files::StoreLock::clearAbandoned(path);
    }
    QSettings ours;
    if (QFile::exists(ours.fileName()))
        return;
    const QSettings older(QSettings::NativeFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                          QCoreApplication::applicationName());
    const QStringList keys = older.allKeys();
    if (keys.isEmpty())
        return;
    for (const QString& key : keys)
        ours.setValue(key, older.value(key));
    // Should this fail, nothing is lost: the older file is read again next time.
    ours.sync();
}

std::optional<SetAside> setAsideAtInstall(const QString& path)
{
    const QMutexLocker locker(&installedGuard);
    if (!installedAside || QFileInfo(path).absoluteFilePath() != QFileInfo(installedAsidePath).absoluteFilePath())
        return std::nullopt;
    return std::exchange(installedAside, std::nullopt);
}

} // namespace VodudAde::SettingsFile
