#pragma once
// Items of a batch made ahead on a pool of threads and taken in order by one
// consumer: labels laid out and set on every core while a single writer puts
// them on pages. At most `window` items wait at any time, so memory stays flat
// whatever the batch size. Destroying it (the writer is done, or gave up)
// stops the workers: an item being made is finished, no new one is begun.
//
// `make` runs on several threads at once: it must share nothing mutable.
#include <QThread>
#include <QThreadPool>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace VodudAde {

template <class T> class Prepared {
public:
    // Items 0 … count − 1. `threads` 0 chooses one less than the cores (the
    // consumer keeps one); a batch of one item, or one thread, is made in
    // take() without starting any.
    Prepared(std::int64_t count, std::function<T(std::int64_t)> make, int threads = 0, int window = 0)
        : m_count(count), m_make(std::move(make))
    {
        if (threads <= 0)
            threads = std::max(1, QThread::idealThreadCount() - 1);
        threads = int(std::min<std::int64_t>(threads, std::max<std::int64_t>(count, 1)));
        if (threads <= 1 || count <= 1)
            return;
        m_window = window > 0 ? window : 4 * threads;
        m_slots.resize(size_t(m_window));
        m_pool.setMaxThreadCount(threads);
        for (int i = 0; i < threads; ++i)
            m_pool.start([this] { work(); });
    }

    ~Prepared()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_pool.waitForDone();
    }

    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

    // Item `index`, waiting for it; indices must be taken 0, 1, 2, … in turn.
    T take(std::int64_t index)
    {
        if (m_window == 0)
            return m_make(index);
        std::unique_lock lock(m_mutex);
        std::optional<T>& slot = m_slots[size_t(index % m_window)];
        m_changed.wait(lock, [&] { return slot.has_value(); });
        T item = std::move(*slot);
        slot.reset();
        m_taken = index + 1;
        lock.unlock();
        m_changed.notify_all();
        return item;
    }

private:
    void work()
    {
        while (true) {
            std::int64_t index;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || m_next >= m_count || m_next < m_taken + m_window; });
                if (m_stop || m_next >= m_count)
                    return;
                index = m_next++;
            }
            T item = m_make(index);
            {
                std::lock_guard lock(m_mutex);
                if (m_stop)
                    return;
                m_slots[size_t(index % m_window)] = std::move(item);
            }
            m_changed.notify_all();
        }
    }

    const std::int64_t m_count;
    const std::function<T(std::int64_t)> m_make;
    std::int64_t m_window = 0;
    std::vector<std::optional<T>> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::int64_t m_next = 0;
    std::int64_t m_taken = 0;
    bool m_stop = false;
    QThreadPool m_pool;
};

} // namespace VodudAde
