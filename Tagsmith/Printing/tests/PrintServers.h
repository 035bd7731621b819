#pragma once
// Print servers that misbehave the ways a real one does, for the tests of
// the exchanges with it: one whose connections never complete, one that
// takes connections and never says a word, one that answers every request
// with a status chosen by the test, and a go-between in front of a real
// server that holds back the request carrying a chosen text.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <functional>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <cups/cups.h>

namespace PrintServers {

inline sockaddr_un unixAddress(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), std::min(size_t(name.size()), sizeof address.sun_path - 1));
    return address;
}

inline int unixListener(const QString& path, int backlog)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = unixAddress(path);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::listen(fd, backlog);
    return fd;
}

// A server on a socket of its own, serving on a thread of its own (when
// it starts one) until it goes. What derives from it stops it first.
class Serving {
public:
    QString address() const { return m_path; }

protected:
    Serving()
        : m_path(m_dir.filePath(QStringLiteral("server.sock")))
        , m_socket(unixListener(m_path, 16))
    {
    }
    ~Serving() { ::close(m_socket); }
    template <typename Serve>
    void start(Serve serve)
    {
        m_thread = std::thread(std::move(serve));
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    QTemporaryDir m_dir;
    QString m_path;
    int m_socket = -1;
    std::atomic_bool m_stop{false};
    std::thread m_thread;
};

// Takes connections into its queue and never accepts one: a server that
// was stopped or hung. A client connects, sends, and hears nothing.
class Silent : public Serving {};

// A server on the loopback network whose connection queue is full, as a
// computer that dropped off the network looks: connections never complete.
class Unreachable {
public:
    Unreachable()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        ::listen(m_socket, 0);
        // Fill the queue: once it's full, the system drops further attempts
        // without a word and the client waits.
        for (int i = 0; i < 4; ++i) {
            const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
            m_fillers.push_back(client);
        }
    }
    ~Unreachable()
    {
        for (int fd : m_fillers)
            ::close(fd);
        ::close(m_socket);
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

private:
    int m_socket = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
};

// Reads one HTTP request (head and a body of Content-Length bytes) from `fd`.
inline bool readRequest(int fd, QByteArray& head, QByteArray& body)
{
    QByteArray data;
    char buffer[4096];
    while (!data.contains("\r\n\r\n")) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        data.append(buffer, n);
    }
    const qsizetype end = data.indexOf("\r\n\r\n") + 4;
    head = data.left(end);
    body = data.mid(end);
    qsizetype length = 0;
    for (const QByteArray& line : head.split('\n'))
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    while (body.size() < length) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        body.append(buffer, n);
    }
    return true;
}

// Answers every IPP request with `status` and `message`, and nothing else.
class Scripted : public Serving {
public:
    Scripted(ipp_status_t status, QByteArray message)
        : m_status(status)
        , m_message(std::move(message))
    {
        start([this] { serve(); });
    }
    ~Scripted() { stop(); }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd waiting{m_socket, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            const int client = ::accept(m_socket, nullptr, nullptr);
            QByteArray head, body;
            while (client >= 0 && readRequest(client, head, body) && body.size() >= 8) {
                ipp_t* response = ippNew();
                ippSetVersion(response, 2, 0);
                ippSetStatusCode(response, m_status);
                ippSetRequestId(response, (uchar(body[4]) << 24) | (uchar(body[5]) << 16) | (uchar(body[6]) << 8)
                                              | uchar(body[7]));
                ippAddString(response, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr, "utf-8");
                ippAddString(response, IPP_TAG_OPERATION, IPP_TAG_LANGUAGE, "attributes-natural-language", nullptr,
                             "en");
                ippAddString(response, IPP_TAG_OPERATION, IPP_TAG_TEXT, "status-message", nullptr,
                             m_message.constData());
                QByteArray bytes(int(ippLength(response)), '\0');
                Writer writer{&bytes, 0};
                ippWriteIO(&writer, &Writer::write, 1, nullptr, response);
                ippDelete(response);
                const QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: "
                    + QByteArray::number(bytes.size()) + "\r\n\r\n" + bytes;
                if (::write(client, reply.constData(), size_t(reply.size())) != reply.size())
                    break;
            }
            if (client >= 0)
                ::close(client);
        }
    }
    struct Writer {
        QByteArray* bytes;
        qsizetype at;
        static ssize_t write(void* data, ipp_uchar_t* buffer, size_t length)
        {
            auto* self = static_cast<Writer*>(data);
            std::memcpy(self->bytes->data() + self->at, buffer, length);
            self->at += qsizetype(length);
            return ssize_t(length);
        }
    };

    ipp_status_t m_status;
    QByteArray m_message;
};

} // namespace PrintServers

namespace PrintServers {

// Stands between the client and a real server on a socket of its own and
// passes everything on, but holds back (for as long as it lives) whatever
// the client sends from the first piece carrying `marker` on: the server
// never hears that request, and the client hears nothing back. `onHold`
// runs as it begins to hold back (to stop the server there, say). Once told
// to `holdEverything`, it passes nothing more on: the server as a client
// sees it has stopped answering.
class HoldingBack : public Serving {
public:
    HoldingBack(QString server, QByteArray marker, std::function<void()> onHold = {})
        : m_server(std::move(server))
        , m_marker(std::move(marker))
        , m_onHold(std::move(onHold))
    {
        start([this] { serve(); });
    }
    ~HoldingBack() { stop(); }
    bool heldBack() const { return m_held; }
    void holdEverything() { m_everything = true; }

private:
    struct Pair {
        int client;
        int server;
        bool holding = false;
        QByteArray seen;
    };
    void serve()
    {
        std::vector<Pair> pairs;
        while (!m_stop) {
            std::vector<pollfd> waiting{{m_socket, POLLIN, 0}};
            for (const Pair& pair : pairs) {
                waiting.push_back({pair.client, POLLIN, 0});
                waiting.push_back({pair.server, POLLIN, 0});
            }
            if (::poll(waiting.data(), waiting.size(), 50) <= 0)
                continue;
            if (waiting[0].revents & POLLIN) {
                const int client = ::accept(m_socket, nullptr, nullptr);
                const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const sockaddr_un address = unixAddress(m_server);
                ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address);
                pairs.push_back({client, server, false, {}});
            }
            // Only the pairs this poll looked at: one accepted just now waits
            // for the next round.
            const size_t polled = (waiting.size() - 1) / 2;
            std::vector<size_t> closed;
            for (size_t i = 0; i < polled; ++i) {
                Pair& pair = pairs[i];
                char buffer[65536];
                if (waiting[1 + 2 * i].revents & (POLLIN | POLLHUP)) {
                    const ssize_t n = ::read(pair.client, buffer, sizeof buffer);
                    if (n <= 0) {
                        closed.push_back(i);
                        continue;
                    }
                    pair.seen.append(buffer, n);
                    if (!pair.holding && (m_everything || pair.seen.contains(m_marker))) {
                        pair.holding = true;
                        if (m_onHold)
                            m_onHold();
                        m_held = true;
                    }
                    if (!pair.holding && ::write(pair.server, buffer, size_t(n)) != n) {
                        closed.push_back(i);
                        continue;
                    }
                    if (pair.seen.size() > (1 << 20))
                        pair.seen = pair.seen.right(m_marker.size());
                }
                if (waiting[2 + 2 * i].revents & (POLLIN | POLLHUP)) {
                    // Read either way, so that the poll waits; passed on
                    // unless everything is held.
                    const ssize_t n = ::read(pair.server, buffer, sizeof buffer);
                    if (n <= 0 || (!m_everything && ::write(pair.client, buffer, size_t(n)) != n))
                        closed.push_back(i);
                }
            }
            for (auto i = closed.rbegin(); i != closed.rend(); ++i) {
                ::close(pairs[*i].client);
                ::close(pairs[*i].server);
                pairs.erase(pairs.begin() + std::ptrdiff_t(*i));
            }
        }
        for (const Pair& pair : pairs) {
            ::close(pair.client);
            ::close(pair.server);
        }
    }

    QString m_server;
    QByteArray m_marker;
    std::function<void()> m_onHold;
    std::atomic_bool m_held{false};
    std::atomic_bool m_everything{false};
};

} // namespace PrintServers
