#pragma once
// The store of recent print jobs: "index.json" (the list, newest first), one
// JSON file per job in "Jobs" and the source PDFs in "PDFs", each named by
// the job's id.
//
// Every add and delete runs under one lock per folder inside the process and
// a lock file beside the index that every process takes, re-reading the
// index under them: an add from a background task, a delete from the main
// thread and another copy of Tagsmith on the same home folder never lose
// each other's change to the index.
#include "Output/PrintJob.h"
#include "Output/PrintRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>

namespace VodudAde {

class PrintHistory {
public:
    static constexpr int limit = 200;

    explicit PrintHistory(QString folder) : m_folder(std::move(folder)) {}
    const QString& folder() const { return m_folder; }

    // The listed jobs, newest first; never fails. A record that cannot be
    // read is left out alone, and kept as it is in the file whenever the
    // index is written again; an unreadable index reads as empty, and is
    // set aside before a new one is written in its place (never written
    // over: when it can't be set aside, the write fails, as it does over a
    // folder, which setAsideIndex moves).
    QList<PrintRecord> load() const;
    // As load(), and whether the whole index was read: false when the file
    // exists but could not be read, or a record in it could not.
    struct Listing {
        QList<PrintRecord> records;
        bool complete = true;
        // Why an index that is there wasn't read at all (too large, not a
        // file, not readable, no list); empty when it was read or is missing.
        QString unread;
    };
    Listing list() const;
    // Sets an index that can't be read aside ("index.json.bad"), so that
    // the history starts again beside it: the name it is kept under, none
    // when the index reads (or is missing) now, or why it stays where it is.
    std::expected<std::optional<QString>, QString> setAsideIndex() const;
    // The ids of every job file in "Jobs", listed or not (a job of an index
    // set aside, or one left by a failed add).
    QList<QUuid> storedJobs() const;

    // Stores the job (and its source PDF), lists it by date and trims the
    // list to `limit` (negative as 0). Returns the trimmed records, whose
    // files are deleted after the new index is written.
    std::expected<QList<PrintRecord>, QString> add(const PrintJob& job, const std::optional<QByteArray>& pdf,
                                                   int limit) const;

    std::optional<PrintJob> job(const QUuid& id) const;
    // The job, or why it can't be given: its file is missing (`missing`), or
    // it exists and can't be read or decoded (the message says which).
    struct JobError {
        bool missing = false;
        QString message;
    };
    std::expected<PrintJob, JobError> readJob(const QUuid& id) const;
    std::optional<QByteArray> pdf(const QUuid& id) const;

    struct Removed {
        PrintJob job;
        std::optional<QByteArray> pdf;
        bool operator==(const Removed&) const = default;
    };
    // Removes the job from the index and deletes its files. Gives the
    // removed job and PDF, or none when the job file could not be read.
    std::expected<std::optional<Removed>, QString> delete_(const QUuid& id) const;
    // Takes the job's record out of the index and leaves its files as they
    // are: for a record whose job file is gone while its PDF copy may not be.
    std::expected<void, QString> unlist(const QUuid& id) const;

    // A 1-based label range clamped to a count of labels; none when empty.
    static std::optional<std::pair<std::int64_t, std::int64_t>> range(std::int64_t from, std::int64_t to,
                                                                       std::int64_t count);

    QString indexPath() const;
    QString jobPath(const QUuid& id) const;
    QString pdfPath(const QUuid& id) const;

private:
    QString m_folder;
};

} // namespace VodudAde
