/*
 * Keeps the list of print jobs in one JSON index, and each job's payload and PDF in files named by
 * its id. A change takes the folder's in-process mutex, then hands Files::saveUnderLock three
 * steps: read the index, derive a new one from it, write that. Payload files are written before
 * the index that lists them and removed only once an index without them is saved, so a step that
 * fails leaves a file unlisted rather than a record whose file was deleted. Plain reads (load,
 * list, readJob, pdf) take no lock here.
 */
#include "Output/PrintHistory.h"

#include "Core/Files.h"
#include "Core/Json.h"
#include "Core/StoreLock.h"
#include "Core/StoredRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QMutex>
#include <algorithm>
#include <memory>

namespace VodudAde {

namespace {

// In bytes: 64 << 20 is 67,108,864. The same limit is passed for reading and for writing, so an
// index or job that could be saved isn't too large to load again; change both uses together.
constexpr qint64 maxIndexBytes = qint64(64) << 20;
constexpr qint64 maxJobBytes = qint64(512) << 20;

// One lock per history folder, shared by every store value in the process.
std::shared_ptr<QMutex> lockFor(const QString& folder)
{
    // Guards only the lookup in the map. The folder itself is guarded by the mutex handed back,
    // which the caller locks after this one is released.
    static QMutex guard;
    static QHash<QString, std::shared_ptr<QMutex>> locks;
    // Absolute and cleaned, so that "a/../b" and "b" lead to the same mutex.
    const QString key = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QMutexLocker lock(&guard);
    auto& entry = locks[key];
    if (!entry)
        entry = std::make_shared<QMutex>();
    // The pointer is copied out before `lock` lets go. `entry` refers into the hash, and an insert
    // from another thread could move it.
    return entry;
}

struct Index {
    QList<PrintRecord> records;
    // Entries that didn't decode (a newer version's, or damaged), as they
    // were: written back with the index, so that their jobs stay listed for
    // whatever can read them and their files aren't left behind unlisted.
    QJsonArray undecoded;
    // Why a file that is there wasn't read at all (too large, not a file,
    // not readable, no list): empty when it was read or is missing.
    QString unread;
    // With one bad entry among ten, this is false, `unread` is empty and nine records are listed.
    // A missing file leaves it true.
    bool complete = true; // every record of an existing file was read

    // Forgets the undecoded entries that name `id`: the job of that id is
    // being replaced or deleted.
    void dropUndecoded(const QUuid& id)
    {
        // Runs backwards so that removing an entry doesn't shift the ones still to be looked at.
        for (qsizetype i = undecoded.size() - 1; i >= 0; --i) {
            // An entry whose id can't be read matches no job and stays.
            const auto named = Json::toUuid(undecoded.at(i).toObject().value(u"id"));
            if (named && *named == id)
                undecoded.removeAt(i);
        }
    }
};

StoredRead<Index> readIndex(const QString& path)
{
    StoredRead<Index> stored;
    Index& index = stored.value;
    QString reason;
    const auto data = Files::readStoredBytes(path, maxIndexBytes, reason);
    if (!data) {
        stored.state = data.error();
        stored.reason = index.unread = reason;
        // A missing index is a history not yet begun, so nothing was lost and the listing still
        // counts as complete.
        index.complete = data.error() == StoredState::missing;
        return stored;
    }
    const auto parsed = Json::parse(*data);
    // JSON that parses but isn't an array is refused as a whole too. The unreadable state set here
    // is what setAsideIndex acts on.
    if (!parsed || !parsed->isArray()) {
        stored.state = StoredState::unreadable;
        stored.reason = index.unread =
            QStringLiteral("“%1” isn’t a list of print jobs.").arg(QFileInfo(path).fileName());
        index.complete = false;
        return stored;
    }
    stored.state = StoredState::read;
    // A bad entry doesn't make the index unreadable: the state stays `read`, the other records are
    // used, and the entry is carried along as raw JSON.
    for (const QJsonValue& value : parsed->toArray()) {
        if (auto record = PrintRecord::fromJson(value)) {
            index.records.append(std::move(*record));
        } else {
            index.undecoded.append(value);
            index.complete = false;
        }
    }
    // Stable, so records of the same date keep their order in the file, where add() puts the later
    // one first.
    std::stable_sort(index.records.begin(), index.records.end(),
                     [](const PrintRecord& a, const PrintRecord& b) { return a.date > b.date; });
    return stored;
}

// Written under the lock by saveUnderLock, which keeps an index that could
// not be read at all beside the new one, never written over: its records
// name jobs whose files are still here.
std::expected<void, QString> writeIndex(const QString& path, const Index& index)
{
    QJsonArray array;
    for (const PrintRecord& record : index.records)
        array.append(record.toJson());
    // These land behind the records wherever they stood before. That costs nothing, since
    // readIndex sorts the records by date and collects these apart.
    for (const QJsonValue& entry : index.undecoded)
        array.append(entry);
    const auto bytes = Json::write(array, false);
    if (!bytes)
        return std::unexpected(QStringLiteral("The print history holds a number that isn’t finite."));
    return Files::writeAtomically(path, *bytes, maxIndexBytes);
}

// The index without the records of `id`.
Index withoutRecord(Index index, const QUuid& id)
{
    // The id has to leave both lists. If an undecoded entry of it stayed, the job would still be
    // listed in the file after being deleted, or listed twice after being replaced.
    index.dropUndecoded(id);
    index.records.removeIf([&id](const PrintRecord& record) { return record.id == id; });
    return index;
}

void removeIfPresent(const QString& path)
{
    if (QFile::exists(path))
        QFile::remove(path);
}

} // namespace

QString PrintHistory::indexPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("index.json"));
}

// storedJobs checks file names by building this path again, so a change to the spelling here would
// hide the jobs already saved.
QString PrintHistory::jobPath(const QUuid& id) const
{
    return QDir(m_folder).filePath(QStringLiteral("Jobs/") + Json::uuidText(id) + QStringLiteral(".json"));
}

QString PrintHistory::pdfPath(const QUuid& id) const
{
    return QDir(m_folder).filePath(QStringLiteral("PDFs/") + Json::uuidText(id) + QStringLiteral(".pdf"));
}

QList<PrintRecord> PrintHistory::load() const
{
    return readIndex(indexPath()).value.records;
}

PrintHistory::Listing PrintHistory::list() const
{
    Index index = std::move(readIndex(indexPath()).value);
    return Listing{std::move(index.records), index.complete, index.unread};
}

std::expected<std::optional<QString>, QString> PrintHistory::setAsideIndex() const
{
    // Declared before the locker so that the mutex outlives it: locals are destroyed in reverse
    // order. The in-process mutex comes first and the lock file second, the order the other
    // changes follow too.
    const auto lock = lockFor(m_folder);
    QMutexLocker locker(lock.get());
    const auto shared = Files::StoreLock::take(indexPath());
    if (!shared)
        return std::unexpected(shared.error());
    // Judged again under both locks, because a readable index may have been written since the
    // caller last looked, and that one must stay in place.
    if (!readIndex(indexPath()).unreadable())
        return std::nullopt;
    return Files::setAside(indexPath());
}

QList<QUuid> PrintHistory::storedJobs() const
{
    QList<QUuid> ids;
    const QDir jobs(QDir(m_folder).filePath(QStringLiteral("Jobs")));
    for (const QString& name : jobs.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Hidden, QDir::Name)) {
        // Drops the five characters of ".json".
        const QString stem = name.chopped(5);
        const auto id = Json::toUuid(QJsonValue(stem));
        // Only a name spelled exactly as jobPath spells it counts. A file whose stem parses as an
        // id but is written differently, in lower case for example, isn't the one readJob would
        // open for that id.
        if (id && jobPath(*id) == jobs.filePath(name))
            ids.append(*id);
    }
    return ids;
}

std::expected<QList<PrintRecord>, QString> PrintHistory::add(const PrintJob& job, const std::optional<QByteArray>& pdf,
                                                             int limit) const
{
    // Encoded before any lock is taken: a job that can't be encoded leaves the folder untouched,
    // and others don't wait while it is done.
    const auto encoded = job.encode();
    if (!encoded)
        return std::unexpected(encoded.error());
    const auto lock = lockFor(m_folder);
    QMutexLocker locker(lock.get());
    // Another copy of Tagsmith on this home adds and deletes too: the index
    // is read again under the lock they all take, and merged by job id.
    QList<PrintRecord> trimmed;
    const auto saved = Files::saveUnderLock(
        indexPath(), readIndex,
        [&](const StoredRead<Index>& there) -> std::expected<Index, QString> {
            const QUuid id = job.record.id;
            if (!QDir().mkpath(QDir(m_folder).filePath(QStringLiteral("Jobs"))))
                return std::unexpected(QStringLiteral("The folder for saved jobs couldn’t be made."));
            // The payload goes down before the index. If a later step fails, the file is left
            // unlisted, and storedJobs can still find it.
            if (auto written = Files::writeAtomically(jobPath(id), *encoded, maxJobBytes); !written)
                return std::unexpected(written.error());
            if (pdf) {
                if (!QDir().mkpath(QDir(m_folder).filePath(QStringLiteral("PDFs"))))
                    return std::unexpected(QStringLiteral("The folder for saved PDFs couldn’t be made."));
                if (auto written = Files::writeAtomically(pdfPath(id), *pdf, maxJobBytes); !written)
                    return std::unexpected(written.error());
            }
            // Adding an id that is already listed replaces its record. Prepending and then sorting
            // stably puts the new record ahead of others with the same date.
            Index index = withoutRecord(there.value, id);
            index.records.prepend(job.record);
            std::stable_sort(index.records.begin(), index.records.end(),
                             [](const PrintRecord& a, const PrintRecord& b) { return a.date > b.date; });
            // With a limit of 200 and 201 records, 200 are kept and the oldest goes to `trimmed`.
            // A limit of 0 or below trims them all, the new job included. Undecoded entries aren't
            // counted.
            const qsizetype keep = std::min<qsizetype>(std::max(limit, 0), index.records.size());
            trimmed = index.records.mid(keep);
            index.records.resize(keep);
            return index;
        },
        [this](const Index& index) { return writeIndex(indexPath(), index); });
    if (!saved)
        return std::unexpected(saved.error());
    // Reached only when the shorter index was saved; deleting earlier would leave listed records
    // without files if that write failed.
    for (const PrintRecord& record : trimmed) {
        removeIfPresent(jobPath(record.id));
        removeIfPresent(pdfPath(record.id));
    }
    return trimmed;
}

std::optional<PrintJob> PrintHistory::job(const QUuid& id) const
{
    auto stored = readJob(id);
    if (!stored)
        return std::nullopt;
    return std::move(*stored);
}

std::expected<PrintJob, PrintHistory::JobError> PrintHistory::readJob(const QUuid& id) const
{
    const QString path = jobPath(id);
    const auto data = Files::read(path, maxJobBytes);
    if (!data) {
        // Asked only after the read failed, to tell a job whose file is gone from one that is
        // there but can't be read.
        if (!QFileInfo::exists(path))
            return std::unexpected(JobError{true, QStringLiteral("Its saved copy is missing.")});
        return std::unexpected(JobError{false, QStringLiteral("Its saved copy couldn’t be read.")});
    }
    auto decoded = PrintJob::decode(*data);
    if (!decoded)
        return std::unexpected(JobError{false, QStringLiteral("Its saved copy couldn’t be read. ") + decoded.error()});
    return std::move(*decoded);
}

std::optional<QByteArray> PrintHistory::pdf(const QUuid& id) const
{
    return Files::readIfAny(pdfPath(id), maxJobBytes);
}

std::expected<std::optional<PrintHistory::Removed>, QString> PrintHistory::delete_(const QUuid& id) const
{
    const auto lock = lockFor(m_folder);
    QMutexLocker locker(lock.get());
    std::optional<Removed> removed;
    const auto saved = Files::saveUnderLock(
        indexPath(), readIndex,
        [&](const StoredRead<Index>& there) {
            // Read before the files are deleted below, since this is the last chance to return
            // them. A job that can't be read leaves `removed` empty and the deletion goes on.
            // job() and pdf() must stay free of locking: this thread already holds the folder's
            // mutex, which isn't recursive.
            if (auto stored = job(id))
                removed = Removed{std::move(*stored), pdf(id)};
            return withoutRecord(there.value, id);
        },
        [this](const Index& index) { return writeIndex(indexPath(), index); });
    if (!saved)
        return std::unexpected(saved.error());
    // Only after the index is saved; when that fails, the job stays listed with its files intact.
    removeIfPresent(jobPath(id));
    removeIfPresent(pdfPath(id));
    return removed;
}

std::expected<void, QString> PrintHistory::unlist(const QUuid& id) const
{
    const auto lock = lockFor(m_folder);
    QMutexLocker locker(lock.get());
    const auto saved = Files::saveUnderLock(
        indexPath(), readIndex, [&id](const StoredRead<Index>& there) { return withoutRecord(there.value, id); },
        [this](const Index& index) { return writeIndex(indexPath(), index); });
    if (!saved)
        return std::unexpected(saved.error());
    return {};
}

std::optional<std::pair<std::int64_t, std::int64_t>> PrintHistory::range(std::int64_t from, std::int64_t to,
                                                                          std::int64_t count)
{
    if (count <= 0)
        return std::nullopt;
    // Both ends are raised to 1 and lowered to the count. With 20 labels, 5 to 500 gives 5 to 20,
    // 0 to 0 gives 1 to 1, and 8 to 3 gives none because the end lies before the start.
    const std::int64_t lower = std::min(std::max<std::int64_t>(from, 1), count);
    const std::int64_t top = std::max<std::int64_t>(to, 1);
    if (top < lower)
        return std::nullopt;
    return std::pair{lower, std::min(top, count)};
}

} // namespace VodudAde
