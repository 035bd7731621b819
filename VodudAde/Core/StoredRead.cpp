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
    const QFileInfo file(path);
    const QString name = file.fileName();
    const QString folder = QDir::toNativeSeparators(file.absolutePath());
    const QString lead = QStringLiteral("“%1” couldn’t be read").arg(name);
    // Every name it could be kept under is taken: the user has to make room.
    const auto taken = [&path](int n) {
        const QFileInfo aside(path + QStringLiteral(".bad") + (n == 1 ? QString() : u' ' + QString::number(n)));
        return aside.exists() || aside.isSymLink();
    };
    bool allTaken = true;
    for (int n = 1; n <= maxAsideCopies && allTaken; ++n)
        allTaken = taken(n);
    if (allTaken)
        return lead
               + QStringLiteral(", and there’s no free name to keep it under in the folder “%1”: “%2.bad” to "
                                "“%2.bad %3” are all taken. Nothing was written over it. Move it, or those copies, "
                                "elsewhere to keep them.")
                     .arg(folder, name)
                     .arg(maxAsideCopies);
    if (const int refused = folderRefusal(path); refused != 0)
        return lead + QStringLiteral(", and it couldn’t be moved aside to keep it, so nothing was written over it. ")
               + folderRefused(path, refused);
    return lead + QStringLiteral(", and it couldn’t be moved aside to keep it, so nothing was written over it.");
}

QString keptAs(const QString& lead, const QString& aside)
{
    const QFileInfo kept(aside);
    return lead
           + QStringLiteral(" kept as “%1” in the folder “%2”")
                 .arg(kept.fileName(), QDir::toNativeSeparators(kept.path()));
}

} // namespace VodudAde::Files
