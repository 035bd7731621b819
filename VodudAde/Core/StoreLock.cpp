#include "Core/StoreLock.h"

#include "Core/Files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VodudAde::Files {

namespace {

// A save takes milliseconds, a large print job's copy some seconds: a
// copy waits this long for another's before it gives up.
constexpr int waitMs = 20'000;
// The window's thread waits no longer than this: a window that stops
// answering for longer looks broken. What is still saving then is said.
constexpr int windowWaitMs = 500;
// A lock file older than this is a copy's that ended on another computer
// (on this one the lock's process is asked directly).
constexpr int staleMs = 5 * 60'000;
// Between looks at a lock another copy holds.
constexpr int pollMs = 20;
// How long a copy takes at most between making its lock file and writing
// its name in it, even on a computer busy enough to leave it waiting its
// turn for a while: a file that still names no one this long after it was
// last written was left half made.
constexpr qint64 fillingMs = 250;

// Each refusal that says itself what helps carries one of these.
const QString busyLead = QStringLiteral("Another copy of Tagsmith is saving");
const QString notAFileMark = QStringLiteral("can’t be locked for saving. Move it out of the folder");

bool onWindowThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The lock file's first line names the holder's process: without one it
// names no one (Qt's own lock files always begin so).
bool namesAHolder(const QByteArray& text)
{
    const QByteArray first = text.left(text.indexOf('\n'));
    bool ok = false;
    return !first.isEmpty() && first.toLongLong(&ok) > 0 && ok;
}

QByteArray contents(int descriptor)
{
    QByteArray text(4096, Qt::Uninitialized);
    const ssize_t got = ::pread(descriptor, text.data(), text.size(), 0);
    text.resize(got > 0 ? qsizetype(got) : 0);
    return text;
}

// young: a file naming no one, yet too new to be called left half made.
enum class Found { nothing, held, young, notAFile, forOthers };

// How long ago the file was last written, by this computer's clock.
qint64 writtenMsAgo(const struct stat& file)
{
    const qint64 written = qint64(file.st_mtim.tv_sec) * 1000 + file.st_mtim.tv_nsec / 1'000'000;
    return QDateTime::currentMSecsSinceEpoch() - written;
}

// Looks at the lock file at `lockPath` without ever waiting on it, and
// removes it when it is certain that nobody holds it. A copy holding a
// lock keeps the system's own lock on its file (flock) for as long as it
// runs, and the system lets go of it when the copy ends, however it ends;
// a lock file that names no one (empty or garbled: a copy was stopped
// between making it and writing in it) is then no one's. One that names
// its holder is left to QLockFile, which asks after that process or, for
// another computer's, goes by the file's age.
Found look(const QString& lockPath)
{
    const QByteArray native = QFile::encodeName(lockPath);
    struct stat named {};
    if (::stat(native.constData(), &named) != 0)
        return errno == ENOENT ? Found::nothing : Found::forOthers;
    if (!S_ISREG(named.st_mode))
        return Found::notAFile;
    // Without blocking: a pipe put there since must not hold the caller.
    const int descriptor = ::open(native.constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return errno == ENOENT ? Found::nothing : Found::forOthers;
    struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); } // lets go of the system's lock too
    } closer{descriptor};
    struct stat opened {};
    if (::fstat(descriptor, &opened) != 0)
        return Found::forOthers;
    if (!S_ISREG(opened.st_mode))
        return Found::notAFile;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? Found::held : Found::forOthers;
    if (namesAHolder(contents(descriptor)))
        return Found::forOthers;
    // A copy may be between making the file and locking and writing in it,
    // or may have been made to wait there: until the file is older than
    // that ever takes, it is its maker's. (One dated ahead, by another
    // computer's clock, is left to grow old.)
    if (writtenMsAgo(opened) < fillingMs)
        return Found::young;
    // Whoever removes a lock file holds the system's lock on it while it
    // does, as this does now: the name still leads to this file, and
    // nobody can take it away before it is removed here.
    if (::stat(native.constData(), &named) != 0 || named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
        return Found::nothing;
    if (::unlink(native.constData()) != 0)
        return Found::forOthers;
    qWarning().noquote() << QStringLiteral("The lock file “%1” named no copy of Tagsmith, and was removed.")
                                .arg(QDir::toNativeSeparators(lockPath));
    return Found::nothing;
}

QString lockPathOf(const QString& path)
{
    return QFileInfo(path).absoluteFilePath() + QStringLiteral(".lock");
}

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
    const QString lockPath = lockPathOf(path);
    auto lock = std::make_unique<QLockFile>(lockPath);
    lock->setStaleLockTime(staleMs);
    const QDeadlineTimer patience(onWindowThread() ? windowWaitMs : waitMs);
    int reason = 0;
    for (;;) {
        // QLockFile reads a lock file it finds as a file: anything else
        // there (a pipe would hold it for good) is never handed to it.
        if (look(lockPath) == Found::notAFile)
            return std::unexpected(QStringLiteral("“%1” in the folder “%2” isn’t a file, so “%3” ")
                                       .arg(QFileInfo(lockPath).fileName(), QDir::toNativeSeparators(folder),
                                            file.fileName())
                                   + notAFileMark + QStringLiteral(", then try again."));
        errno = 0;
        if (lock->tryLock(0))
            return StoreLock(std::move(lock));
        reason = errno;
        if (lock->error() != QLockFile::LockFailedError || patience.hasExpired())
            break;
        QThread::msleep(pollMs);
    }
    // QLockFile keeps no reason of its own: the system's, when it left one.
    switch (lock->error()) {
    case QLockFile::LockFailedError:
        return std::unexpected(busyLead
                               + QStringLiteral(" “%1” in the folder “%2” and hasn’t finished. Try again in a moment.")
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

bool StoreLock::clearAbandoned(const QString& path)
{
    // One too new to tell is looked at again once it is old enough: a
    // moment, never a wait on another copy.
    const QString lockPath = lockPathOf(path);
    Found found = look(lockPath);
    if (found == Found::young) {
        QThread::msleep(fillingMs);
        found = look(lockPath);
    }
    return found == Found::nothing;
}

bool StoreLock::isBusy(const QString& reason)
{
    return reason.startsWith(busyLead);
}

bool StoreLock::saysWhatHelps(const QString& reason)
{
    return isBusy(reason) || reason.contains(notAFileMark);
}

} // namespace VodudAde::Files
