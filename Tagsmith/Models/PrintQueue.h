#pragma once
// Handing a drawn job to a CUPS queue and hearing its answer. Qt's own CUPS
// engine submits the document it drew and drops what the server says, so a
// queue that refuses jobs would look like one that printed: the print road
// has Qt draw the document into a file and submits that file here, with the
// options Qt would have sent.
#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

class QPrinter;

namespace Tagsmith {

using QueueOptions = QList<std::pair<QByteArray, QByteArray>>;

// What the printing system said to a job.
struct QueueAnswer {
    bool accepted = false;
    int jobId = 0;
    // When it was not taken: why, in the printing system's own words, and
    // one step to take; for the detail of a message.
    QString refusal;
};

// The job options a printer set up in the print dialog carries: its paper,
// copies, collation, sides and orientation, and every option the dialog's
// printer properties chose.
QueueOptions queueOptions(const QPrinter& printer);

// Submits the document in `file` to `queue` (an instance "queue/name" goes to
// its queue) under `title`. Blocks until the server has answered.
QueueAnswer submitToQueue(const QString& queue, const QString& file, const QString& title,
                          const QueueOptions& options);

} // namespace Tagsmith
