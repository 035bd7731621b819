#pragma once
// One PDF worker process and the limits it runs under. Requests go over a
// socket pair as frames (PdfProtocol); each has a deadline after which the
// process is killed. A process that dies for any reason (killed at its
// deadline, over its memory or processor cap, crashed in a library) is an
// answer, a Failure, and the next request starts a fresh process.
//
// The process is found beside the running program unless a path is given
// (tests name the one they built). It gets a minimal environment, opens no
// sockets of its own and writes no files: whatever it makes comes back here.
// Qt wants a private runtime folder: each process gets an empty one of its
// own, removed when it ends, rather than the user's (whose sockets it has
// no business with) or a shared fallback in the temporary folder.
#include "PdfWorker/PdfProtocol.h"

#include <QCborMap>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>

namespace VodudAde {

// The limits a worker runs under. Each time is the worker's own processor
// time, so that other work on the machine never decides whether a page is
// read: a page that takes a second of work takes it however long the
// machine makes it wait.
struct PdfWorkerLimits {
    // Opening a document, and each request of one page (its findings,
    // its labels, a drawing, a check).
    std::chrono::milliseconds openDeadline{10'000};
    std::chrono::milliseconds pageDeadline{10'000};
    // The whole saved conversion, which copies every page used.
    std::chrono::milliseconds jobDeadline{20'000};
    // A document's reading as a whole (its scan and the checks of its
    // labels): past it no further page is taken, so a file of many slow
    // pages is answered in about this time, with the pages left unread
    // named, instead of after minutes.
    std::chrono::milliseconds documentBudget{60'000};
    // A worker that doesn't get to run (stopped, or starved by other work)
    // is given up once the clock on the wall has passed this many times a
    // limit.
    int wallClockFactor = 6;
    // The address space of the process; ignored under the sanitizers,
    // whose shadow memory needs far more.
    qint64 memoryBytes = qint64(2) << 30;
    int cpuSeconds = 600;
};

class PdfWorker {
public:
    enum class Failure {
        tooSlow,     // past its deadline or its processor time
        damaged,     // the process crashed or spoke nonsense
        page,        // the request's page failed; the document is still open
        unavailable, // the worker program couldn't be started
        stopped,     // something outside killed the process (the system, short of memory)
        // The request's page failed as `page` does, for a reason to tell:
        tooComplex, // it needed more memory than the worker may have (the
                    // worker may have ended: the next request starts another)
        tooLarge,   // the picture asked for would be too large to make
        notDrawn,   // its drawing was given up
    };
    // Whether the document is still good after this failure: open in the
    // worker, or (a page too complex, that ended it) to be opened again.
    static bool keepsDocument(Failure failure)
    {
        return failure == Failure::page || failure == Failure::tooComplex || failure == Failure::tooLarge ||
               failure == Failure::notDrawn;
    }

    using Limits = PdfWorkerLimits;

    // "tagsmith-pdf-worker" beside the running program.
    static QString defaultProgram();
    // For a command and the application: SIGINT, SIGTERM and SIGHUP (a
    // terminal closed, a `timeout`, a session ended) first remove the
    // private runtime folders of the workers running and the files below,
    // then end the program as they would have. A signal the program ignores
    // or handles is left so.
    static void removeFoldersOnSignals();
    // A file of this process's own that the handler of
    // removeFoldersOnSignals removes too (a print job's spool), until
    // keepOnEndingSignal withdraws it; the slot, or -1 when none is free.
    static int removeOnEndingSignal(const QString& file);
    static void keepOnEndingSignal(int slot);
    // Sets `handler` for SIGINT, SIGTERM and SIGHUP, each reset to the
    // default as it is caught, so that the handler ends by raising it again;
    // a signal ignored (nohup) or handled already is left so.
    static void catchEndingSignals(void (*handler)(int));

    explicit PdfWorker(QString program = defaultProgram(), Limits limits = {});
    ~PdfWorker();
    PdfWorker(const PdfWorker&) = delete;
    PdfWorker& operator=(const PdfWorker&) = delete;

    const Limits& limits() const { return m_limits; }
    // Starts the process ahead of need, warming it up on a made-up label
    // while nothing waits for it; false when it can't be started.
    bool start();
    // The answer of the running (or a fresh) process within `deadline` of
    // its processor time (or that many times the wall-clock factor, for a
    // process that doesn't run); the picture an answer announces goes into
    // `picture`, when given.
    std::expected<QCborMap, Failure> call(const PdfProtocol::Request& request, std::chrono::milliseconds deadline,
                                          QImage* picture = nullptr);
    // Ends the process, if one runs; the next request starts another.
    void end();
    // The process answering now, 0 for none (tests end it to see what follows).
    pid_t processId() const;
    // The processor time the worker's processes have spent on requests so
    // far, every process this object started included.
    std::chrono::milliseconds spent() const { return std::chrono::milliseconds(m_spent.load()); }
    // A running process's processor time, all its threads, user and system;
    // none once it is gone.
    static std::optional<std::chrono::milliseconds> processorTime(pid_t pid);

private:
    bool launch(bool warmUp);
    // Ends the process (killing it if need be) and says how it ended.
    Failure stop(bool killed);
    std::expected<QCborMap, Failure> exchange(const QByteArray& frame, std::chrono::milliseconds deadline,
                                              QImage* picture);

    QString m_program;
    Limits m_limits;
    mutable std::mutex m_lock;
    // Read without the lock by processId(), while a request holds it.
    std::atomic<pid_t> m_pid = 0;
    std::atomic<long long> m_spent = 0; // milliseconds
    int m_socket = -1;
    std::unique_ptr<QTemporaryDir> m_runtime;
    int m_runtimeSlot = -1; // where a signal's handler finds its path
};

} // namespace VodudAde
