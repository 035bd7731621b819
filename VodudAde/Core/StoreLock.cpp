#include "Core/StoreLock.h"

#include "Core/Files.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>

namespace VodudAde::Files {

namespace {

// A save takes milliseconds, a large print job's copy some seconds: a
// copy waits this long for another's before it gives up.
constexpr int waitMs = 20'000;
// A lock file older than this is a copy's that ended on another computer
// (on this one the lock's process is asked directly).
constexpr int staleMs = 5 * 60'000;

} // namespace

std::expected<StoreLock, QString> StoreLock::take(const QString& path)
{
    const QFileInfo file(path);
    const QString folder = file.absolutePath();
    if (!QDir().mkpath(folder)) {
        const int refused = folderRefusal(path);
        return std::unexpected(refused != 0 ? folderRefused(path, refused)
                                            : QStringLiteral("The folder %1 couldn’t be made.")
                                                  .arg(QDir::toNativeSeparators(folder)));
    }
    auto lock = std::make_unique<QLockFile>(file.absoluteFilePath() + QStringLiteral(".lock"));
    lock->setStaleLockTime(staleMs);
    errno = 0;
    if (lock->tryLock(waitMs))
        return StoreLock(std::move(lock));
    // QLockFile keeps no reason of its own: the system's, when it left one.
    const int reason = errno;
    switch (lock->error()) {
    case QLockFile::LockFailedError:
        return std::unexpected(QStringLiteral("Another copy of Tagsmith is saving “%1” in the folder “%2” and hasn’t "
                                              "finished. Try again in a moment.")
                                   .arg(file.fileName(), QDir::toNativeSeparators(folder)));
    case QLockFile::PermissionError:
        if (const int refused = folderRefusal(path); refused != 0)
            return std::unexpected(folderRefused(path, refused));
        return std::unexpected(folderRefused(path, EACCES));
    default:
        if (reason != 0)
            return std::unexpected(cannotWrite(path, reason));
        return std::unexpected(QStringLiteral("“%1” in the folder “%2” couldn’t be locked for saving.")
                                   .arg(file.fileName(), QDir::toNativeSeparators(folder)));
    }
}

} // namespace VodudAde::Files
