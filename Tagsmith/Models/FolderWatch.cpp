/*
 * Turns folder events into offers of single files. An event restarts a timer; when it runs out,
 * the scan queues the PDFs whose keys are not yet known, and each queued file must then keep its
 * size and pass the content test before a signal goes out. m_busy lets one file through at a time,
 * and the queue moves on when that file is done or put off. stop() moves m_generation on, so
 * timers and tests begun under an earlier watch find their number out of date and change nothing.
 */
#include "Tagsmith/Models/FolderWatch.h"

#include "Core/Background.h"
#include "Core/Files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent>

namespace Tagsmith {

FolderWatch::FolderWatch(LabelTest test, QObject* parent) : QObject(parent), m_test(std::move(test))
{
    m_debounce.setSingleShot(true);
    connect(&m_debounce, &QTimer::timeout, this, &FolderWatch::scan);
    m_regrow.setSingleShot(true);
    connect(&m_regrow, &QTimer::timeout, this, &FolderWatch::scan);
}

FolderWatch::~FolderWatch() = default;

QString FolderWatch::key(const QString& path, qint64 size)
{
    // A file saved again under the same name counts as new once its size differs: "label.pdf|4000"
    // and "label.pdf|5200" are two keys.
    return QFileInfo(path).fileName() + u'|' + QString::number(size);
}

QStringList FolderWatch::listPDFs(const QString& folder)
{
    QStringList paths;
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.suffix().toLower() == u"pdf" && !entry.fileName().startsWith(u"._"))
            paths << entry.absoluteFilePath();
    }
    return paths;
}

qint64 FolderWatch::fileSize(const QString& path)
{
    const QFileInfo info(path);
    // A file that has vanished reads as 0 bytes, which checkStable() treats like an empty one.
    return info.exists() ? info.size() : 0;
}

FolderWatch::Verdict FolderWatch::inspect(const QString& path, const LabelTest& test)
{
    if (!test)
        return false;
    const auto bytes = VodudAde::Files::read(path, maxBytes);
    if (!bytes)
        return false;
    return test(*bytes);
}

std::optional<QString> FolderWatch::savedFolder(const QSettings& settings)
{
    const QString path = settings.value(QLatin1String(settingsKey)).toString();
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return std::nullopt;
    return path;
}

bool FolderWatch::start(const QString& folder)
{
    // The old watch ends before the new folder is tried, so a failed start leaves nothing watched.
    stop();
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable())
        return false;
    auto* watcher = new QFileSystemWatcher(this);
    if (!watcher->addPath(info.absoluteFilePath())) {
        delete watcher;
        return false;
    }
    m_watcher = watcher;
    m_folder = info.absoluteFilePath();
    m_known.clear();
    // PDFs already in the folder are marked as known, so only later arrivals are offered.
    for (const QString& path : listPDFs(*m_folder))
        m_known.insert(key(path, fileSize(path)));
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &FolderWatch::schedule);
    return true;
}

void FolderWatch::stop()
{
    ++m_generation;
    m_debounce.stop();
    m_regrow.stop();
    m_regrowSince.clear();
    m_queue.clear();
    m_busy = false;
    delete m_watcher;
    m_watcher = nullptr;
    m_folder.reset();
}

void FolderWatch::schedule()
{
    // A burst of events leads to one scan, a while after the last one.
    m_debounce.start(m_timing.debounceMs);
}

void FolderWatch::scan()
{
    if (!m_folder)
        return;
    for (const QString& path : listPDFs(*m_folder)) {
        if (!m_known.contains(key(path, fileSize(path))) && !m_queue.contains(path))
            m_queue << path;
    }
    next();
}

void FolderWatch::next()
{
    if (m_busy || !m_folder)
        return;
    if (m_queue.isEmpty())
        return;
    m_busy = true;
    const QString path = m_queue.takeFirst();
    const qint64 first = fileSize(path);
    // The key goes in before the wait, so a scan during that time doesn't queue the file a second
    // time.
    m_known.insert(key(path, first));
    const quint64 generation = m_generation;
    QTimer::singleShot(m_timing.stableMs, this, [this, path, first, generation] {
        if (generation == m_generation)
            checkStable(path, first);
    });
}

void FolderWatch::checkStable(const QString& path, qint64 first)
{
    const qint64 second = fileSize(path);
    if (first <= 0 || first != second) {
        // Empty or still arriving: look again later under its new size.
        m_known.remove(key(path, second));
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // The time of first sight is kept across looks, so the limit counts from there. After it
        // the timer isn't restarted, but a later folder event can still bring the file back, as
        // its newest key was removed.
        const qint64 since = m_regrowSince.contains(path) ? m_regrowSince.value(path) : now;
        m_regrowSince.insert(path, since);
        if (now - since < m_timing.regrowLimitMs)
            m_regrow.start(m_timing.regrowMs);
        // The flag must drop first, since next() returns at once while it is set.
        m_busy = false;
        next();
        return;
    }
    const quint64 generation = m_generation;
    auto* watcher = new QFutureWatcher<Verdict>(this);
    connect(watcher, &QFutureWatcher<Verdict>::finished, this, [this, watcher, path, generation] {
        watcher->deleteLater();
        // stop() has already cleared m_busy, so a late result must not clear it for a newer watch.
        if (generation == m_generation)
            finish(path, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(&VodudAde::Background::outsidePool(),
                                         VodudAde::Background::guardedOr([path, test = m_test] { return inspect(path, test); })));
}

void FolderWatch::finish(const QString& path, const Verdict& verdict)
{
    m_busy = false;
    m_regrowSince.remove(path);
    if (m_folder && !verdict)
        emit fileRefused(path, verdict.error());
    else if (m_folder && *verdict)
        emit labelFound(path);
    // If a slot stopped the watch during the signal, next() finds no folder and does nothing.
    next();
}

} // namespace Tagsmith
