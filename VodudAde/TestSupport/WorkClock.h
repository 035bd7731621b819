#pragma once
// The processor time this process has used since the clock started, every
// thread's, in milliseconds: for tests that bound how much work something
// takes. Unlike the wall clock it doesn't grow while other processes keep
// the machine busy.
#include <QtGlobal>

#include <time.h>

namespace VodudAde::TestSupport {

class WorkClock {
public:
    WorkClock() { restart(); }
    void restart() { m_start = now(); }
    qint64 elapsed() const { return (now() - m_start) / 1'000'000; }

private:
    static qint64 now()
    {
        timespec time{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
        return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
    }
    qint64 m_start = 0;
};

} // namespace VodudAde::TestSupport
