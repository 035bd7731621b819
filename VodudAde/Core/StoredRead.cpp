#include "Core/StoredRead.h"

#include "Core/Files.h"

#include <QDir>
#include <QFileInfo>

namespace VodudAde::Files {

std::expected<QByteArray, StoredState> readStoredBytes(const QString& path, qint64 maxBytes, QString& reason)
{
    auto data = read(path, maxBytes);
    if (data)
        return std::move(*data);
    if (data.error().missing())
        return std::unexpected(StoredState::missing);
    reason = data.error().message;
    return std::unexpected(StoredState::unreadable);
}

std::expected<std::optional<QString>, QString> setAside(const QString& path)
{
    // A link that leads nowhere is a name taken all the same: it goes too.
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    if (auto aside = moveAsideTo(path))
        return aside;
    return std::unexpected(notSetAside(path));
}

QString notSetAside(const QString& path)
{
    return QStringLiteral("“%1” couldn’t be read, and it couldn’t be moved aside to keep it, so nothing was written "
                          "over it.")
        .arg(QFileInfo(path).fileName());
}

QString keptAs(const QString& lead, const QString& aside)
{
    const QFileInfo kept(aside);
    return lead
           + QStringLiteral(" kept as “%1” in the folder “%2”")
                 .arg(kept.fileName(), QDir::toNativeSeparators(kept.path()));
}

} // namespace VodudAde::Files
