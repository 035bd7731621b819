#pragma once
// The processor time the calling thread has used, for tests that bound how
// long the window's thread is held: unlike the wall clock it doesn't grow
// while other processes keep the machine busy.
#include <QtGlobal>

#include <time.h>

namespace TagsmithTest {

class ThreadClock {
public:
    ThreadClock() { restart(); }
    void restart() { m_start = now(); }
    qint64 elapsed() const { return (now() - m_start) / 1'000'000; } // milliseconds

private:
    static qint64 now()
    {
        timespec time{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
    }
    qint64 m_start = 0;
};

} // namespace TagsmithTest
