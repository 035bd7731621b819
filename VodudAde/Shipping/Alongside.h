#pragma once
// Work done beside the caller while it goes on with something else, such as
// drawing a picture (which waits for the document) while another is read
// (which doesn't). The work runs on a few threads kept for it, so what it
// allocates reuses memory already touched instead of a fresh thread's; the
// work must share nothing mutable, and wait for nothing the caller gives
// only after waiting for the work (or after letting go of it).
//
// The work belongs to its caller: one no thread has taken when its result is
// wanted runs on the caller's thread (a pool whose threads are all busy, or
// whose thread couldn't be started for want of memory, never holds it up),
// and letting go of the result waits for work under way and drops work not
// begun, so that nothing the work uses outlives the caller's scope.
#include <QThreadPool>

#include <atomic>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

namespace VodudAde {

QThreadPool& alongsidePool();

template <class T> class Alongside {
public:
    Alongside() = default;
    template <class Work> explicit Alongside(Work work) : m_state(std::make_shared<State>(std::move(work)))
    {
        m_state->result = m_state->task.get_future();
        alongsidePool().start([state = m_state] { state->runUnlessTaken(); });
    }
    Alongside(Alongside&&) noexcept = default;
    Alongside& operator=(Alongside&& other) noexcept
    {
        if (this != &other) {
            letGo();
            m_state = std::move(other.m_state);
        }
        return *this;
    }
    Alongside(const Alongside&) = delete;
    Alongside& operator=(const Alongside&) = delete;
    ~Alongside() { letGo(); }

    bool valid() const { return bool(m_state); }
    // The result, made here when no thread has begun it; what the work threw
    // is thrown here.
    T get()
    {
        const std::shared_ptr<State> state = std::exchange(m_state, nullptr);
        state->runUnlessTaken();
        return state->result.get();
    }

private:
    struct State {
        template <class Work> explicit State(Work work) : task(std::move(work)) {}
        // Runs the work unless another thread took it first.
        void runUnlessTaken()
        {
            if (!taken.exchange(true))
                task();
        }
        std::atomic<bool> taken = false;
        std::packaged_task<T()> task;
        std::future<T> result;
    };

    void letGo() noexcept
    {
        if (!m_state)
            return;
        // Not begun: it never will be. Under way: it ends before its caller.
        if (m_state->taken.exchange(true))
            m_state->result.wait();
        m_state.reset();
    }

    std::shared_ptr<State> m_state;
};

// Starts `work`; get() gives its result.
template <class Work> Alongside<std::invoke_result_t<Work>> alongside(Work work)
{
    return Alongside<std::invoke_result_t<Work>>(std::move(work));
}

} // namespace VodudAde
