#pragma once
// Items of a batch made ahead on a pool of threads and taken in order by one
// consumer: labels laid out and set on every core while a single writer puts
// them on pages. At most `window` items wait at any time, so memory stays flat
// whatever the batch size. Destroying it (the writer is done, or gave up)
// stops the workers: an item being made is finished, no new one is begun.
//
// Each item is a task of its own that never waits: when it is done, the
// next is queued behind whatever else the pool has to do.
//
// `make` runs on several threads at once: it must share nothing mutable. An
// exception it throws on the pool, running out of memory included, is
// thrown again by take() for that item, on the consumer's thread: the pool
// would end the process for it.
#include <QThread>
#include <QThreadPool>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace VodudAde {

template <class T> class Prepared {
public:
    // Where the items are made. `own`: a pool of this batch alone. `global`:
    // QThreadPool::globalInstance(), for items that paint into a QImage.
    // Qt's raster engine hands a large fill from a thread outside that pool
    // to the pool's threads and waits for them, so a picture painted on a
    // thread of its own costs a hand-off per bar; painted on a thread of the
    // pool it is filled where it is drawn. The fills of other threads (the
    // window's, say) come first in the pool's queue, so the batch only
    // delays them by an item.
    enum class Pool { own, global };

    // Items 0 … count − 1, at most `threads` at once (0: one less than the
    // cores, the consumer keeps one); a batch of one item, or one thread, is
    // made in take() without any task.
    Prepared(std::int64_t count, std::function<T(std::int64_t)> make, int threads = 0, int window = 0,
             Pool pool = Pool::own)
        : m_shared(std::make_shared<Shared>(count, std::move(make)))
    {
        if (threads <= 0)
            threads = std::max(1, QThread::idealThreadCount() - 1);
        threads = int(std::min<std::int64_t>(threads, std::max<std::int64_t>(count, 1)));
        if (threads <= 1 || count <= 1)
            return;
        Shared& s = *m_shared;
        s.threads = threads;
        s.window = std::max(window > 0 ? window : 4 * threads, threads);
        s.items.resize(size_t(s.window));
        s.pool = QThreadPool::globalInstance();
        if (pool == Pool::own) {
            m_own = std::make_unique<QThreadPool>();
            m_own->setMaxThreadCount(threads);
            s.pool = m_own.get();
        }
        std::lock_guard lock(s.mutex);
        launch(m_shared);
    }

    ~Prepared()
    {
        Shared& s = *m_shared;
        std::unique_lock lock(s.mutex);
        s.stop = true;
        // `make` may hold the caller's data: wait for the items being made.
        // Tasks still queued hold the shared state and find it stopped.
        s.idle.wait(lock, [&] { return s.making == 0; });
    }

    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

    // Item `index`, waiting for it; indices must be taken 0, 1, 2, … in turn.
    // Throws what making it threw.
    T take(std::int64_t index)
    {
        Shared& s = *m_shared;
        if (s.window == 0)
            return s.make(index);
        std::unique_lock lock(s.mutex);
        Slot& slot = s.items[size_t(index % s.window)];
        s.ready.wait(lock, [&] { return slot.item.has_value() || slot.failure; });
        s.taken = index + 1;
        const std::exception_ptr failure = std::exchange(slot.failure, nullptr);
        std::optional<T> item = std::exchange(slot.item, std::nullopt);
        launch(m_shared);
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*item);
    }

private:
    struct Slot {
        std::optional<T> item;
        std::exception_ptr failure; // what making the item threw
    };

    struct Shared {
        Shared(std::int64_t count, std::function<T(std::int64_t)> make) : count(count), make(std::move(make)) {}

        const std::int64_t count;
        const std::function<T(std::int64_t)> make;
        QThreadPool* pool = nullptr;
        int threads = 0;
        std::int64_t window = 0;
        std::vector<Slot> items;
        std::mutex mutex;
        std::condition_variable ready; // an item is in its slot (the consumer)
        std::condition_variable idle;  // no item is being made
        std::int64_t next = 0;         // the first item not begun
        std::int64_t taken = 0;
        int queued = 0; // tasks started and not finished
        int making = 0; // tasks inside `make`
        bool stop = false;
    };

    // Queues a task for each item that may be begun, while fewer than
    // `threads` are under way. Called with the mutex held.
    static void launch(const std::shared_ptr<Shared>& shared)
    {
        Shared& s = *shared;
        while (!s.stop && s.queued < s.threads && s.next < s.count && s.next < s.taken + s.window) {
            ++s.queued;
            s.pool->start([shared, index = s.next++] { make(shared, index); });
        }
    }

    static void make(const std::shared_ptr<Shared>& shared, std::int64_t index)
    {
        Shared& s = *shared;
        std::unique_lock lock(s.mutex);
        if (s.stop) {
            --s.queued;
            return;
        }
        ++s.making;
        lock.unlock();
        Slot made;
        try {
            made.item.emplace(s.make(index));
        } catch (...) {
            made.failure = std::current_exception();
        }
        lock.lock();
        --s.making;
        --s.queued;
        if (s.stop) {
            s.idle.notify_all();
            return;
        }
        s.items[size_t(index % s.window)] = std::move(made);
        s.ready.notify_one();
        launch(shared);
    }

    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<QThreadPool> m_own;
};

} // namespace VodudAde
