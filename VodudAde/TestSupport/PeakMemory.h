#pragma once
// How far the process's resident memory rose during a piece of work, from
// Linux's figures: writing 5 to clear_refs starts the peak (VmHWM) again
// from what is resident now (VmRSS).
#include <QByteArray>
#include <QFile>
#include <optional>

namespace VodudAde::TestSupport {

// A figure of /proc/self/status, in KiB; -1 when there's none.
inline qint64 statusKiB(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

class PeakMemory {
public:
    // Starts measuring; false where the peak can't be reset (then skip).
    bool start()
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
            return false;
        clear.close();
        m_before = statusKiB("VmRSS:");
        return m_before >= 0;
    }
    // KiB the peak rose above what was resident at the start.
    qint64 grownKiB() const { return statusKiB("VmHWM:") - m_before; }

private:
    qint64 m_before = -1;
};

} // namespace VodudAde::TestSupport
