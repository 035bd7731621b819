#pragma once
// Handing a drawn job to a CUPS queue and hearing its answer, and reading
// how the queues are doing. Qt's own CUPS engine submits the document it
// drew and drops what the server says, so a queue that refuses jobs would
// look like one that printed: the print road has Qt draw the document into
// a file and submits that file here, with the options the print dialog chose.
//
// Every exchange with the server here has its own connection and gives up
// after a stretch of silence, so a server that stops answering costs that
// stretch, not the minutes of libcups' defaults; a submit can be cancelled.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <atomic>
#include <chrono>
#include <optional>
#include <utility>

class QPrinter;

namespace Tagsmith {

using QueueOptions = QList<std::pair<QByteArray, QByteArray>>;

// How long the print server may stay silent before a request is given up.
inline constexpr std::chrono::milliseconds serverPatience{20000};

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

// How one queue is doing, as the server tells it.
struct QueueState {
    bool accepting = true;
    bool paused = false;
    // Why, as its administrator or the server put it, made safe to show;
    // empty when it gives none beyond the state itself.
    QString reason;
    bool operator==(const QueueState&) const = default;
};

// The job options a printer set up in the print dialog carries: its paper,
// copies, collation, sides, orientation, page order, colour mode, and every
// option the dialog's printer properties chose (pages per sheet among them).
// `landscape` is the orientation chosen in the dialog: the page itself is
// always drawn as it is.
QueueOptions queueOptions(const QPrinter& printer, bool landscape = false);

// Where jobs are handed and queues asked: a CUPS server's host name or
// socket path; empty for the system's own (CUPS_SERVER, client.conf).
struct PrintServer {
    QString address;
    std::chrono::milliseconds patience = serverPatience;
};

// Submits the document in `file` to `queue` (an instance "queue/name" goes to
// its queue) under `title`. Blocks until the server has answered, has been
// silent for its patience, or `cancel` turns true; a job the queue took
// after all when `cancel` turned true is cancelled there.
QueueAnswer submitToQueue(const QString& queue, const QString& file, const QString& title,
                          const QueueOptions& options, const PrintServer& server = {},
                          const std::atomic_bool* cancel = nullptr);

// Every queue's state by queue name, in one request; none when the server
// doesn't answer within its patience (a server that isn't there answers at
// once: with no queues). The printer monitor asks every few seconds: a
// local server answers at once, and one that doesn't is given up soon.
std::optional<QHash<QString, QueueState>> queueStates(const PrintServer& server = {{}, std::chrono::milliseconds(2000)});

// What a job's owner is told when the print server didn't answer in time.
QString notAnswering();

// Words from a print server as they may be shown: on one line, as any
// outside text is shown (control characters made visible, the characters
// that turn the direction of text taken out), runs of spaces as one, and
// cut to a few hundred characters.
QString serverWords(const QString& text);

} // namespace Tagsmith
