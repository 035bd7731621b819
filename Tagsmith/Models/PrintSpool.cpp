#include "Tagsmith/Models/PrintSpool.h"

#include "PdfWorker/PdfWorker.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tagsmith {

PrintSpool::PrintSpool(const QString& folder)
    : m_file(QDir(folder).filePath(QLatin1String(namePattern)))
{
    if (!m_file.open())
        return;
    // Held for the spool's life through the open handle: the lock goes with
    // the process however it ends, which is how a later start tells a
    // leftover from a spool in use.
    if (::flock(m_file.handle(), LOCK_EX | LOCK_NB) != 0) {
        m_file.remove();
        return;
    }
    m_signalSlot = VodudAde::PdfWorker::removeOnEndingSignal(m_file.fileName());
    m_valid = true;
}

PrintSpool::~PrintSpool()
{
    VodudAde::PdfWorker::keepOnEndingSignal(m_signalSlot);
    // QTemporaryFile removes the file as it goes.
}

int PrintSpool::sweep(const QString& folder, std::chrono::seconds quiet)
{
    const QString stem = QString::fromLatin1(namePattern).remove(QStringLiteral("XXXXXX"));
    const QDir dir(folder);
    const qint64 before = QDateTime::currentSecsSinceEpoch() - qint64(quiet.count());
    int removed = 0;
    for (const QString& name : dir.entryList({stem + u'*'}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        // Opened without following a link, and judged by what was opened:
        // only a regular file of this user's own, quiet for a while.
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {};
        const bool ours = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid()
            && qint64(info.st_mtim.tv_sec) <= before;
        // A copy that is running holds the lock on its spool.
        if (ours && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

} // namespace Tagsmith
