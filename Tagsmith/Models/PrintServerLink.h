#pragma once
// Every exchange with the print server goes through here. Each has its own
// connection with its own patience, looks at the user's Cancel while it
// connects and while it waits, and answers in one of four ways: the server
// answered (with what it said), refused (in its own words), isn't answering
// (the connection never completed, or the server fell silent for the whole
// patience), or the user cancelled. A server that can't be reached is never
// taken for one with no printers.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include <cups/ipp.h>

namespace Tagsmith {

// How long the print server may stay silent while a document is sent.
inline constexpr std::chrono::milliseconds serverPatience{20000};
// How long a question (the queues, a queue's options) may wait for its answer.
inline constexpr std::chrono::milliseconds questionPatience{2000};

// Where jobs are handed and queues asked: a CUPS server's host name or
// socket path; empty for the system's own (CUPS_SERVER, client.conf).
struct PrintServer {
    QString address;
    std::chrono::milliseconds patience = serverPatience;
};

// The user's Cancel, set on the window's thread and read by the exchange on
// another. libcups looks at a plain int while it connects: the flag is one,
// written and read atomically on this side.
class CancelFlag {
public:
    void set() { std::atomic_ref<int>(m_value).store(1); }
    bool isSet() const { return std::atomic_ref<int>(m_value).load() != 0; }
    int* forConnecting() const { return &m_value; }

private:
    alignas(std::atomic_ref<int>::required_alignment) mutable int m_value = 0;
};

enum class ServerReply {
    answered,     // with what it said
    refused,      // said no; `words` holds why, in the server's words made safe
    notAnswering, // the connection didn't complete, or silence outlasted the patience
    cancelled,    // the user cancelled first
};

template <typename T>
struct ServerAnswer {
    ServerReply reply = ServerReply::notAnswering;
    T data{};
    QString words;
    bool answered() const { return reply == ServerReply::answered; }
    explicit operator bool() const { return answered(); }
    const T& operator*() const { return data; }
    const T* operator->() const { return &data; }
};

// How one queue is doing, as the server tells it.
struct QueueState {
    bool accepting = true;
    bool paused = false;
    // Why, as its administrator or the server put it, made safe to show;
    // empty when it gives none beyond the state itself.
    QString reason;
    bool operator==(const QueueState&) const = default;
};

// One queue as the server lists it. Its texts are the server's (a printer
// on the network advertises them itself): shown only as plain text.
struct QueueInfo {
    QString name;
    QString description; // printer-info
    QString location;
    QString makeAndModel;
    QueueState state;
    bool operator==(const QueueInfo&) const = default;
};

struct QueueList {
    QList<QueueInfo> queues; // in the server's order
    std::optional<QString> defaultQueue;
};

// What a queue can print, as it says itself.
struct QueueOffers {
    struct Media {
        QString keyword; // as the queue names it, and as a job asks for it
        QSizeF points;   // its size; empty when the name tells none
        bool operator==(const Media&) const = default;
    };
    QList<Media> media;
    QString mediaDefault;
    QStringList sides; // "one-sided", "two-sided-long-edge", …
    QString sidesDefault;
    QStringList colorModes; // "color", "monochrome", …
    QString colorModeDefault;
    QList<int> pagesPerSheet; // number-up
    int copiesMin = 1;
    int copiesMax = 1;
};

// Every queue's state by queue name, in one request.
ServerAnswer<QHash<QString, QueueState>> queueStates(const PrintServer& server = {{}, questionPatience},
                                                      const CancelFlag* cancel = nullptr);
// The queues with what the server says of each, and its default queue.
ServerAnswer<QueueList> queueList(const PrintServer& server = {{}, questionPatience},
                                  const CancelFlag* cancel = nullptr);
// What `queue` can print ("queue/instance" asks its queue).
ServerAnswer<QueueOffers> queueOffers(const QString& queue, const PrintServer& server = {{}, questionPatience},
                                      const CancelFlag* cancel = nullptr);

// A job the server may keep though it never took all of it: the server
// stopped answering while it was sent, or before it could be cancelled.
// Remembered until the server answers again, then cancelled there.
void rememberLeftJob(const PrintServer& server, const QByteArray& queue, int job);
// Cancels the jobs remembered for `server` that it now answers for; those it
// doesn't answer for are kept for the next time. Blocks up to the patience.
void cancelLeftJobs(const PrintServer& server = {{}, questionPatience});
// The jobs still remembered for `server`, by queue.
QList<std::pair<QByteArray, int>> leftJobs(const PrintServer& server);

// Words from a print server as they may be shown: on one line, as any
// outside text is shown (control characters made visible, the characters
// that turn the direction of text taken out), runs of spaces as one, and
// cut to a few hundred characters.
QString serverWords(const QString& text);

// One connection to a print server with the patience and cancel of one
// exchange. For the exchanges that take more than one request (sending a
// document); the questions above open their own.
class ServerConnection {
public:
    ServerConnection(const PrintServer& server, const CancelFlag* cancel);
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // Null when the connection didn't complete (or was cancelled).
    http_t* http() const { return m_http; }
    bool cancelled() const;
    // Whether a request was given up: cancelled, or silent for the patience.
    bool gaveUp() const;

    // Sends `request` (taken) and reads its answer: the response when the
    // server answered it, whatever its status; none otherwise, and then
    // `reply` (when given) says why.
    std::shared_ptr<ipp_t> ask(ipp_t* request, ServerReply* reply = nullptr, QString* words = nullptr);

    // How the last request ended, read from libcups and this connection:
    // answered for a success, refused with the server's words, or silent.
    ServerReply lastReply(QString* words = nullptr) const;

private:
    struct Silence;
    std::unique_ptr<Silence> m_silence;
    http_t* m_http = nullptr;
};

// The state of one queue, asked on `connection`; none when the server
// doesn't tell it, and then `status` holds the status of the request.
std::optional<QueueState> queueStateOn(ServerConnection& connection, const QByteArray& queue,
                                       ipp_status_t* status = nullptr);

// The URI of a queue on the server, as requests name it.
QByteArray queueUri(const QByteArray& queue);

} // namespace Tagsmith
