#pragma once
// Handing a drawn job to a CUPS queue and hearing its answer, and reading
// how the queues are doing. The print road draws the document into a file
// and submits that file here, with the options the print panel chose, so
// that a queue that refuses jobs is told from one that printed.
//
// Every exchange with the server goes through PrintServerLink: a server
// that stops answering costs the patience, not the minutes of libcups'
// defaults, and a submit can be cancelled.
#include "Tagsmith/Models/PrintServerLink.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

namespace Tagsmith {

using QueueOptions = QList<std::pair<QByteArray, QByteArray>>;

// What the printing system said to a job.
struct QueueAnswer {
    enum class Kind {
        accepted,  // queued, and the queue is printing
        waiting,   // queued in a paused queue: it prints once the queue is resumed
        refused,   // not taken
        cancelled, // given up by the user before the server answered
    };
    Kind kind = Kind::refused;
    int jobId = 0;
    // Refused: why, in this system's words with the server's own reason,
    // and one step to take. Waiting: why the job waits and what to do.
    QString words;
    bool taken() const { return kind == Kind::accepted || kind == Kind::waiting; }
};

// Submits the document in `file` to `queue` (an instance "queue/name" goes to
// its queue) under `title`. Blocks until the server has answered, has been
// silent for its patience, or `cancel` is set. The job counts as taken only
// when the server confirmed all of it; a job the server may keep though it
// wasn't (cancelled, or cut short by silence) is cancelled there, or, when
// the server can't be reached, remembered to be cancelled once it answers.
QueueAnswer submitToQueue(const QString& queue, const QString& file, const QString& title,
                          const QueueOptions& options, const PrintServer& server = {},
                          const CancelFlag* cancel = nullptr);

// What a job's owner is told when the print server didn't answer in time.
QString notAnswering();

} // namespace Tagsmith
