#pragma once
// The file a job for a print queue is drawn into before it goes to the
// queue: "tagsmith-job-XXXXXX" in the temporary folder, readable by its
// owner alone. It holds the user's labels, so it never outlives its job: it
// is removed when the job is done with it, when a signal that can be caught
// ends the application, and, after one that can't (SIGKILL, a crash), by
// the next start, which knows the leftovers by the lock no living copy holds.
#include <QDir>
#include <QString>
#include <QTemporaryFile>
#include <chrono>

namespace Tagsmith {

class PrintSpool {
public:
    // Made in `folder`, the temporary folder unless a test says otherwise.
    explicit PrintSpool(const QString& folder = QDir::tempPath());
    ~PrintSpool();
    PrintSpool(const PrintSpool&) = delete;
    PrintSpool& operator=(const PrintSpool&) = delete;

    // False when the file couldn't be made; errorString() says why.
    bool isValid() const { return m_valid; }
    QString errorString() const { return m_file.errorString(); }
    QString fileName() const { return m_file.fileName(); }

    // Removes this user's spools in `folder` that no running copy holds and
    // that nothing has written for `quiet` (a spool is locked just after it
    // is made). Returns how many went.
    static int sweep(const QString& folder = QDir::tempPath(),
                     std::chrono::seconds quiet = std::chrono::seconds(60));

    static constexpr const char* namePattern = "tagsmith-job-XXXXXX";

private:
    QTemporaryFile m_file;
    bool m_valid = false;
    int m_signalSlot = -1;
};

} // namespace Tagsmith
