// Items made ahead on several threads and taken in order: order kept,
// never more than the window waiting, and no new work once it is dropped.
#include "Core/Prepared.h"

#include <QThread>
#include <atomic>
#include <new>
#include <stdexcept>
#include <gtest/gtest.h>

using namespace VodudAde;

TEST(Prepared, TakesInOrderWithABoundedWindow)
{
    struct Case {
        std::int64_t count;
        int threads;
        int window;
    };
    for (const Case c : {Case{0, 4, 8}, Case{1, 4, 8}, Case{500, 4, 8}, Case{500, 1, 0}, Case{37, 7, 3}}) {
        std::atomic<std::int64_t> made{0}, taken{0}, furthest{0};
        Prepared<std::int64_t> prepared(
            c.count,
            [&](std::int64_t i) {
                // Never more than the window past what was taken.
                std::int64_t ahead = made.fetch_add(1) + 1 - taken.load();
                std::int64_t seen = furthest.load();
                while (ahead > seen && !furthest.compare_exchange_weak(seen, ahead)) {
                }
                if (i % 7 == 0)
                    QThread::usleep(200);
                return i * i;
            },
            c.threads, c.window);
        for (std::int64_t i = 0; i < c.count; ++i) {
            ASSERT_EQ(prepared.take(i), i * i) << c.count << " " << c.threads;
            taken.fetch_add(1);
        }
        EXPECT_EQ(made.load(), c.count);
        if (c.threads > 1 && c.count > 1) {
            EXPECT_LE(furthest.load(), c.window + c.threads) << c.count << " " << c.threads;
        }
    }
}

TEST(Prepared, DroppingItStopsTheWork)
{
    std::atomic<std::int64_t> made{0};
    {
        Prepared<int> prepared(
            100000,
            [&](std::int64_t) {
                made.fetch_add(1);
                QThread::usleep(100);
                return 1;
            },
            4, 16);
        for (int i = 0; i < 10; ++i)
            prepared.take(i);
    }
    const std::int64_t after = made.load();
    EXPECT_LE(after, 10 + 16 + 4);
    QThread::msleep(20);
    EXPECT_EQ(made.load(), after);
}

namespace {

// Takes every thread of the global pool until released.
class FullGlobalPool {
public:
    FullGlobalPool()
    {
        QThreadPool& global = *QThreadPool::globalInstance();
        for (int i = 0; i < global.maxThreadCount(); ++i)
            global.start([this] {
                m_running.fetch_add(1);
                while (!m_released.load())
                    QThread::msleep(1);
            });
        while (m_running.load() < global.maxThreadCount())
            QThread::msleep(1);
    }
    ~FullGlobalPool()
    {
        release();
        QThreadPool::globalInstance()->waitForDone();
    }
    void release() { m_released.store(true); }

private:
    std::atomic<bool> m_released{false};
    std::atomic<int> m_running{0};
};

} // namespace

// Items made on the global pool while its threads are all taken by others
// still come, in order, once those finish; and the pool's threads are free
// again after the batch, so work queued behind it runs.
TEST(Prepared, OnTheGlobalPoolItsItemsQueueBehindOtherWork)
{
    FullGlobalPool full;
    std::atomic<int> onPool{0};
    {
        Prepared<std::int64_t> prepared(
            200,
            [&](std::int64_t i) {
                onPool.fetch_add(QThreadPool::globalInstance()->contains(QThread::currentThread()) ? 1 : 0);
                return 3 * i;
            },
            4, 8, Prepared<std::int64_t>::Pool::global);
        QThread::msleep(20);
        EXPECT_EQ(onPool.load(), 0); // nothing ran while the pool was full
        full.release();
        for (std::int64_t i = 0; i < 200; ++i)
            ASSERT_EQ(prepared.take(i), 3 * i);
    }
    EXPECT_EQ(onPool.load(), 200);
    std::atomic<bool> after{false};
    QThreadPool::globalInstance()->start([&] { after.store(true); });
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(after.load());
}

// A batch dropped while its tasks still wait in a full pool: the tasks
// that start afterwards make nothing.
TEST(Prepared, ADroppedBatchLeavesNoWorkInTheQueue)
{
    FullGlobalPool full;
    std::atomic<int> made{0};
    {
        Prepared<int> prepared(
            100, [&](std::int64_t) { return made.fetch_add(1); }, 4, 8, Prepared<int>::Pool::global);
    }
    full.release();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(made.load(), 0);
}

// An item that throws on the pool, out of memory or otherwise, is thrown
// again where it is taken; the items around it still come, on either pool.
TEST(Prepared, AnItemThatThrowsIsThrownWhereItIsTaken)
{
    using Pool = Prepared<std::int64_t>::Pool;
    for (const Pool pool : {Pool::own, Pool::global}) {
        for (const bool memory : {true, false}) {
            Prepared<std::int64_t> prepared(
                40,
                [&](std::int64_t i) -> std::int64_t {
                    if (i == 5 && memory)
                        throw std::bad_alloc();
                    if (i == 5)
                        throw std::runtime_error("drawing failed");
                    return i + 1;
                },
                4, 8, pool);
            for (std::int64_t i = 0; i < 5; ++i)
                ASSERT_EQ(prepared.take(i), i + 1);
            if (memory)
                EXPECT_THROW(prepared.take(5), std::bad_alloc);
            else
                EXPECT_THROW(prepared.take(5), std::runtime_error);
            for (std::int64_t i = 6; i < 40; ++i)
                ASSERT_EQ(prepared.take(i), i + 1) << i;
        }
    }
}
