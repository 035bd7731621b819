#pragma once
// Work handed to another thread (QtConcurrent, a QThreadPool) must not let
// an exception out: Qt ends the whole process for one. `guarded` wraps the
// work so that any exception, running out of memory included, becomes the
// work's own error message instead.
#include <QString>

class QThreadPool;

#include <expected>
#include <type_traits>
#include <utility>

namespace VodudAde::Background {

// Where the application's own work runs when it has no pool of its own;
// never Qt's global pool. Qt's drawing hands pieces of a large picture to
// that pool's threads and waits for them on the drawing thread, so a task
// of ours holding such a thread (all of them, on a computer with one or two
// cores) would hold up the window's painting until it ended.
//
// `pool`: work on this computer (reading and writing files, building);
// quitting waits for it, as it waits for Qt's own.
QThreadPool& pool();
// `outsidePool`: work that waits on something outside the process (a print
// server, a PDF worker) for as long as its own patience; quitting doesn't
// wait for it. Threads that wait cost no processor time, so there are more
// of them than cores.
QThreadPool& outsidePool();

// The sentence for the exception being handled; call it only inside a
// catch block. The exception is also written to the log.
QString currentFailure();

// `work` wrapped: an exception it throws becomes `failed(message)`, which
// gives what `work` gives (or nothing, for work that gives nothing).
template <class Work, class Failed> auto guarded(Work work, Failed failed)
{
    return [work = std::move(work), failed = std::move(failed)]() mutable -> std::invoke_result_t<Work&> {
        try {
            return work();
        } catch (...) {
            return failed(currentFailure());
        }
    };
}

// For work that gives std::expected<T, QString>: the message is its error.
template <class Work> auto guarded(Work work)
{
    using Result = std::invoke_result_t<Work&>;
    return guarded(std::move(work), [](QString message) -> Result { return std::unexpected(std::move(message)); });
}

// For work whose failure has nowhere to go but the log (a clean-up, a
// write that keeps the old file, a picture that stays blank): `fallback`
// is what it gives instead.
template <class Work, class Result = std::invoke_result_t<Work&>> auto guardedOr(Work work, Result fallback = {})
{
    return guarded(std::move(work), [fallback = std::move(fallback)](const QString&) { return fallback; });
}
template <class Work>
    requires std::is_void_v<std::invoke_result_t<Work&>>
auto guardedOr(Work work)
{
    return guarded(std::move(work), [](const QString&) {});
}

} // namespace VodudAde::Background
