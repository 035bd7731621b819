#pragma once
// Things other than files put where a file belongs: what a reader must
// refuse without opening them for good.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace VodudAde::TestSupport {

// A named pipe at `path`: opening it to read waits for a writer.
inline bool makePipe(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// A listening socket's name at `path` (about a hundred bytes at most); the
// socket itself is closed, its name stays.
inline bool makeSocket(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    if (native.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, native.constData(), native.size());
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (s < 0)
        return false;
    const bool bound = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(s);
    return bound;
}

} // namespace VodudAde::TestSupport
