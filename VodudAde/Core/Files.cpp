#include "Core/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDebug>
#include <QSaveFile>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <sys/stat.h>

namespace VodudAde::Files {

std::expected<void, QString> replaceable(const QString& path)
{
    // Follows a symbolic link: one to a regular file may be replaced.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return std::unexpected(
            QStringLiteral("“%1” isn’t a regular file, so it can’t be replaced.").arg(info.fileName()));
    return {};
}

std::expected<void, QString> writableOutput(const QString& path, const QStringList& inputs)
{
    if (auto allowed = replaceable(path); !allowed)
        return allowed;
    // The same device and inode is the same file, whatever leads to it.
    struct stat output {};
    if (::stat(QFile::encodeName(path).constData(), &output) != 0)
        return {}; // nothing there yet
    for (const QString& input : inputs) {
        struct stat read {};
        if (::stat(QFile::encodeName(input).constData(), &read) == 0 && read.st_dev == output.st_dev
            && read.st_ino == output.st_ino)
            return std::unexpected(
                QStringLiteral("“%1” is also a file being read, so it can’t be written over. Choose another file to "
                               "write.")
                    .arg(QFileInfo(path).fileName()));
    }
    return {};
}

std::expected<void, QString> writeAtomically(const QString& path, const QByteArray& data)
{
    if (auto allowed = replaceable(path); !allowed)
        return allowed;
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return std::unexpected(QStringLiteral("The folder %1 couldn’t be made.").arg(info.absolutePath()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(file.errorString());
    if (file.write(data) != data.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return std::unexpected(why);
    }
    if (!file.commit())
        return std::unexpected(file.errorString());
    return {};
}

std::optional<QByteArray> read(const QString& path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (file.size() > maxBytes)
        return std::nullopt;
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return data;
}

bool moveAside(const QString& path)
{
    if (!QFile::exists(path))
        return true;
    return moveAsideTo(path).has_value();
}

std::optional<QString> moveAsideTo(const QString& path)
{
    // An earlier copy is never replaced: it may be the one worth saving.
    for (int n = 1; n <= maxAsideCopies; ++n) {
        const QString aside = path + QStringLiteral(".bad") + (n == 1 ? QString() : u' ' + QString::number(n));
        if (QFileInfo::exists(aside) || QFileInfo(aside).isSymLink())
            continue;
        if (!QFile::rename(path, aside))
            break;
        qWarning().noquote() << QStringLiteral("The unreadable file “%1” was kept as “%2”.")
                                    .arg(QFileInfo(path).fileName(), QFileInfo(aside).fileName());
        return aside;
    }
    qWarning().noquote() << QStringLiteral("The unreadable file “%1” couldn’t be kept aside.").arg(path);
    return std::nullopt;
}

bool isSafeComponent(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    if (name.contains(u'/') || name.contains(QChar(0)) || name.contains(QStringLiteral("..")))
        return false;
    return true;
}

static QDateTime reference2001()
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
}

double secondsSince2001(const QDateTime& time)
{
    return double(reference2001().msecsTo(time)) / 1000.0;
}

QDateTime dateFromSecondsSince2001(double seconds)
{
    if (!std::isfinite(seconds))
        return reference2001();
    // Keep millisecond precision; clamp to a range QDateTime can hold.
    const double ms = std::clamp(seconds * 1000.0, -1.0e15, 1.0e15);
    return reference2001().addMSecs(static_cast<qint64>(std::llround(ms)));
}

} // namespace VodudAde::Files
