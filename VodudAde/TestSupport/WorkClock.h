#pragma once
// Processor time used since the clock started, in milliseconds, for tests
// that bound how much work something takes or how long a thread is held:
// unlike the wall clock it doesn't grow while other processes keep the
// machine busy. `WorkClock` counts every thread of this process (work that
// spreads over a pool), `ThreadClock` the calling thread alone (the
// window's thread).
#include <QtGlobal>

#include <time.h>

namespace VodudAde::TestSupport {

template <clockid_t Clock> class ProcessorClock {
public:
    ProcessorClock() { restart(); }
    void restart() { m_start = now(); }
    qint64 elapsed() const { return (now() - m_start) / 1'000'000; }

private:
    static qint64 now()
    {
        timespec time{};
        clock_gettime(Clock, &time);
        return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
    }
    qint64 m_start = 0;
};

using WorkClock = ProcessorClock<CLOCK_PROCESS_CPUTIME_ID>;
using ThreadClock = ProcessorClock<CLOCK_THREAD_CPUTIME_ID>;

} // namespace VodudAde::TestSupport
