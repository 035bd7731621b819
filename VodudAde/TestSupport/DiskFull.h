#pragma once
// A disk that fills during a write, for root too: the process's file size
// limit cuts every write short past a number of bytes, as a full disk does.
// Writes past it fail (EFBIG) instead of ending the process. Report nothing
// while one is in place: the test's own output is cut short too.
#include <csignal>
#include <sys/resource.h>

namespace VodudAde::TestSupport {

class DiskFullAt {
public:
    explicit DiskFullAt(rlim_t bytes)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_before);
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~DiskFullAt()
    {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    DiskFullAt(const DiskFullAt&) = delete;
    DiskFullAt& operator=(const DiskFullAt&) = delete;

    bool set() const { return m_set; }

private:
    rlimit m_before{};
    void (*m_signal)(int) = SIG_DFL;
    bool m_set = false;
};

} // namespace VodudAde::TestSupport
