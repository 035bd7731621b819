// Work handed to another thread never holds up whoever waits for it, and
// never outlives whoever started it: a task no thread has taken runs on the
// thread that wants its result, and one under way is waited for.
#include "Shipping/Alongside.h"
#include "Shipping/ConversionCheck.h"
#include "Shipping/ShippingDetector.h"
#include "Shipping/ShippingSource.h"
#include "TestSupport/Shipping/LabelPdfs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <utility>

using namespace VodudAde;
using namespace std::chrono_literals;

namespace {

// Keeps every thread of a pool busy until it is let go.
class BusyPool {
public:
    explicit BusyPool(QThreadPool& pool) : m_pool(pool)
    {
        for (int i = 0; i < pool.maxThreadCount(); ++i)
            pool.start([gate = m_gate] { gate.wait(); });
    }
    ~BusyPool() { release(); }
    void release()
    {
        if (!std::exchange(m_released, true))
            m_release.set_value();
        m_pool.waitForDone();
    }

private:
    QThreadPool& m_pool;
    bool m_released = false;
    std::promise<void> m_release;
    std::shared_future<void> m_gate = m_release.get_future().share();
};

// Far longer than any of these waits needs; a wait that would never end
// fails at it instead of hanging the suite.
constexpr auto never = 60s;

} // namespace

TEST(Alongside, ATaskNoThreadTakesRunsOnTheThreadThatWaitsForIt)
{
    BusyPool busy(alongsidePool());
    auto waited = std::async(std::launch::async, [] { return alongside([] { return 42; }).get(); });
    const auto status = waited.wait_for(never);
    busy.release();
    ASSERT_EQ(status, std::future_status::ready);
    EXPECT_EQ(waited.get(), 42);
}

TEST(Alongside, ATaskUnderWayIsWaitedForWhenItsResultIsDropped)
{
    std::atomic<bool> finished = false;
    std::promise<void> started;
    {
        auto task = alongside([&, begun = &started] {
            begun->set_value();
            std::this_thread::sleep_for(200ms);
            finished = true;
            return 0;
        });
        ASSERT_EQ(started.get_future().wait_for(never), std::future_status::ready);
    }
    EXPECT_TRUE(finished);

    // One no thread took by then never runs: nothing it holds outlives the scope.
    std::atomic<bool> ran = false;
    {
        const BusyPool busy(alongsidePool());
        auto task = alongside([&] {
            ran = true;
            return 0;
        });
    }
    EXPECT_FALSE(ran);
}

// A read made ahead that no thread takes (the pool is busy, or its thread
// couldn't be started) doesn't hold up the label's check: the check reads
// the crop itself and answers as it would alone.
TEST(ConversionCheck, AReadAheadNoThreadTakesLeavesTheCheckItsOwnRead)
{
    const QByteArray data = LabelPdfs::make(LabelPdfs::Case::letterTopHalf);
    const auto alone = ShippingSource::open(data), ahead = ShippingSource::open(data);
    ASSERT_TRUE(alone && ahead);
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    (*ahead)->readAheadOn(&pool);
    BusyPool busy(pool);
    const auto page = (*ahead)->page(1);
    const ShippingDetector::PageResult result = ShippingDetector::analyze(*page, ShippingPreset::automatic);
    ASSERT_FALSE(result.labels.isEmpty());
    const ShippingDetector::Found& label = result.labels.first();
    ASSERT_TRUE((*ahead)->ahead(page->index, label.crop));
    auto checked = std::async(std::launch::async, [&] {
        return ConversionCheck::run(*page, label.crop, label.turn, {288, 432}, 203);
    });
    const auto status = checked.wait_for(never);
    busy.release();
    ASSERT_EQ(status, std::future_status::ready);
    EXPECT_EQ(checked.get(), ConversionCheck::run(*(*alone)->page(1), label.crop, label.turn, {288, 432}, 203));
    (*ahead)->stopReadingAhead();
}
