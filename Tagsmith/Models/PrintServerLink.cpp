/*
 * Puts IPP requests to a CUPS server over short-lived connections that give up on cancel or after
 * a set time of silence. Reading the queues, their default and what one queue offers goes through
 * one template, which opens a connection, sends a request, sorts the outcome into answered,
 * refused, silent or cancelled, and lets a small reader fill in the data. A submit holds a
 * connection itself and shares the same request and state helpers. Jobs to be cancelled later wait
 * in one process-wide list behind a mutex, matched by server address. Outcomes are read from
 * libcups' per-thread last error, so they must be read before the next request on that thread.
 */
#include "Tagsmith/Models/PrintServerLink.h"

#include "Core/Text.h"

#include <QFile>
#include <algorithm>
#include <climits>
#include <mutex>

#include <cups/cups.h>

namespace Tagsmith {

namespace {

using Clock = std::chrono::steady_clock;

// The state messages the server gives a queue told to refuse jobs or to
// pause without a reason: they say nothing the sentence around them doesn't.
bool saysNothing(const QString& message)
{
    // The whole message has to match, in either case: "paused" is dropped, while "Paused - out of
    // paper" is kept as a reason.
    for (const char* plain : {"Rejecting Jobs", "Paused", "Stopped"})
        if (message.compare(QLatin1String(plain), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Whether a failed request failed because the server went silent, closed
// the connection or was never there, rather than because it said no.
bool serverSilent(http_t* http, ipp_status_t status)
{
    // libcups reports a failed connection with this status, so it counts as silence even where the
    // connection object shows no error.
    if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
        return true;
    // libcups also uses the internal error for local failures, so it means silence only together
    // with a socket error or no connection. Other error codes came as an answer.
    if (status != IPP_STATUS_ERROR_INTERNAL)
        return false;
    return !http || httpError(http) != 0;
}

bool succeeded(ipp_t* response)
{
    // IPP has several success codes, such as one for ignored or substituted attributes. Comparing
    // with IPP_STATUS_OK alone would turn those answers into failures.
    return response && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE;
}

QString text(ipp_attribute_t* attribute, int i = 0)
{
    // ippGetString gives null for a value that isn't text or an index out of range, which becomes
    // an empty string here.
    return QString::fromUtf8(ippGetString(attribute, i, nullptr));
}

// Asked for by both the list of all printers and the state of one queue. queuesIn compares against
// these same names, so a new entry needs a branch there, and printer-name must stay because
// entries without a name are dropped.
const char* const listAttributes[] = {"printer-name",  "printer-is-accepting-jobs", "printer-state",
                                      "printer-state-message", "printer-info", "printer-location",
                                      "printer-make-and-model"};

// The printers of a response in its order, with what it says of each.
QList<QueueInfo> queuesIn(ipp_t* response)
{
    // A response is one flat run of attributes, where a nameless separator or another group ends a
    // printer. Values gather in one QueueInfo until such a boundary; for two printers that means
    // one flush at the separator and one after the loop.
    QList<QueueInfo> queues;
    QueueInfo queue;
    const auto flush = [&] {
        // Several boundaries in a row, or the operation group at the start, find no name gathered
        // and add nothing.
        if (!queue.name.isEmpty())
            queues.append(queue);
        queue = {};
    };
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        if (ippGetGroupTag(a) != IPP_TAG_PRINTER || !ippGetName(a)) {
            flush();
            continue;
        }
        const QByteArray attribute = ippGetName(a);
        if (attribute == "printer-name")
            queue.name = text(a);
        else if (attribute == "printer-is-accepting-jobs")
            queue.state.accepting = ippGetBoolean(a, 0) != 0;
        else if (attribute == "printer-state")
            queue.state.paused = ippGetInteger(a, 0) == IPP_PSTATE_STOPPED;
        else if (attribute == "printer-state-message") {
            const QString message = serverWords(text(a));
            queue.state.reason = saysNothing(message) ? QString() : message;
        } else if (attribute == "printer-info")
            queue.description = text(a);
        else if (attribute == "printer-location")
            queue.location = text(a);
        else if (attribute == "printer-make-and-model")
            queue.makeAndModel = text(a);
    }
    // The last printer may have no separator after it, so without this flush it would be lost.
    flush();
    return queues;
}

ipp_t* allPrintersRequest()
{
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(listAttributes)), nullptr, listAttributes);
    return request;
}

// Asks `request` on a connection of its own and hands a response the server
// answered with success to `read`. A server with no queues says "not found":
// with `emptyWhenNotFound`, that is an answer with nothing in it.
template <typename T, typename Read>
ServerAnswer<T> question(const PrintServer& server, const CancelFlag* cancel, ipp_t* request, Read read,
                         bool emptyWhenNotFound = false)
{
    ServerConnection connection(server, cancel);
    ServerAnswer<T> answer;
    // Takes over `request`. On silence, cancel or refusal, the reply and words that ask() stored
    // are handed on, and the data stays at its default.
    const auto response = connection.ask(request, &answer.reply, &answer.words);
    if (!response)
        return answer;
    if (emptyWhenNotFound && ippGetStatusCode(response.get()) == IPP_STATUS_ERROR_NOT_FOUND)
        return {ServerReply::answered, T{}, {}};
    if (!succeeded(response.get()))
        return answer;
    answer.reply = ServerReply::answered;
    answer.words.clear();
    read(connection, response.get(), answer.data);
    // A second request of `read` that went unanswered tells on the whole.
    if (connection.gaveUp()) {
        // The data is dropped as a whole, so that a caller never takes a half-read answer for a
        // complete one.
        answer.reply = connection.cancelled() ? ServerReply::cancelled : ServerReply::notAnswering;
        answer.data = T{};
    }
    return answer;
}

QSizeF mediaSize(const QByteArray& keyword)
{
    // Queues may name paper in the PWG form, by an older short name or by a PPD name, so the
    // lookups go from the standard form to the looser ones. A keyword that none of them knows gets
    // an invalid size.
    pwg_media_t* media = pwgMediaForPWG(keyword.constData());
    if (!media)
        media = pwgMediaForLegacy(keyword.constData());
    if (!media)
        media = pwgMediaForPPD(keyword.constData());
    if (!media || media->width <= 0 || media->length <= 0)
        return {};
    // Hundredths of a millimetre.
    constexpr double pointsPerUnit = 72.0 / 2540.0;
    // A4 is 21000 by 29700 in these units, which gives about 595.3 by 841.9 points.
    return {media->width * pointsPerUnit, media->length * pointsPerUnit};
}

struct LeftJob {
    QString address;
    QByteArray queue;
    int job = 0;
};

// Must be held for every access to leftJobList(), since submits and readings may run on different
// threads.
std::mutex& leftJobsLock()
{
    static std::mutex lock;
    return lock;
}

QList<LeftJob>& leftJobList()
{
    static QList<LeftJob> jobs;
    return jobs;
}

} // namespace

// ---- The connection

// Decides, each time libcups has waited a while in silence, whether to keep
// waiting: not once the user cancelled, nor once the server has said
// nothing for the whole of the patience.
struct ServerConnection::Silence {
    // How often, in seconds, a silent wait is interrupted. It bounds how late a cancel is noticed
    // while libcups waits, and how finely the patience is measured.
    static constexpr double checkSeconds = 0.25;
    std::chrono::milliseconds patience;
    const CancelFlag* cancel = nullptr;
    Clock::time_point since{};
    Clock::time_point lastCheck{};
    // Stays set once set: after one silence the connection counts as lost, and later requests on
    // it are reported as unanswered.
    bool gaveUp = false;

    static int keepWaiting(http_t*, void* data)
    {
        auto* self = static_cast<Silence*>(data);
        if (self->cancel && self->cancel->isSet()) {
            self->gaveUp = true;
            return 0;
        }
        // The first check finds `lastCheck` at the clock's epoch, normally far back, so it also
        // starts a new silence. The start is set a quarter of a second back because that much
        // waiting has already passed.
        const auto now = Clock::now();
        // A check long after the last one means the server spoke in between:
        // this silence has only just begun.
        if (now - self->lastCheck > std::chrono::duration<double>(checkSeconds * 3))
            self->since = now - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(checkSeconds));
        self->lastCheck = now;
        // With a patience of 1000 ms, the first check counts 250 ms, and checks a quarter of a
        // second apart end the wait at about the fourth.
        if (now - self->since >= self->patience) {
            self->gaveUp = true;
            return 0;
        }
        return 1;
    }
};

ServerConnection::ServerConnection(const PrintServer& server, const CancelFlag* cancel)
    : m_silence(std::make_unique<Silence>())
{
    m_silence->patience = server.patience;
    m_silence->cancel = cancel;
    // A cancel that came first saves the connecting; ask() then reports it as cancelled.
    if (cancel && cancel->isSet())
        return;
    QByteArray host = server.address.isEmpty() ? QByteArray(cupsServer()) : QFile::encodeName(server.address);
    // "host:port", as CUPS_SERVER may name one; a socket path or a bare
    // IPv6 address has no port of its own.
    int port = ippPort();
    const qsizetype colon = host.lastIndexOf(':');
    // Only a single colon after a name marks a port: "printhost:8631" gives port 8631, while "::1"
    // has two colons and stays whole. A number outside 1 to 65535 leaves both host and port as
    // they were.
    if (!host.startsWith('/') && colon > 0 && host.indexOf(':') == colon) {
        bool number = false;
        const int given = host.mid(colon + 1).toInt(&number);
        if (number && given > 0 && given < 65536) {
            port = given;
            host.truncate(colon);
        }
    }
    // The user's Cancel ends the connecting too, not only the waiting after it.
    m_http = httpConnect2(host.constData(), port, nullptr, AF_UNSPEC, cupsEncryption(), 1,
                          int(std::clamp<qint64>(server.patience.count(), 1, INT_MAX)),
                          cancel ? cancel->forConnecting() : nullptr);
    if (m_http)
        httpSetTimeout(m_http, Silence::checkSeconds, &Silence::keepWaiting, m_silence.get());
}

ServerConnection::~ServerConnection()
{
    // The connection holds a raw pointer to the Silence object as its callback data, so it's
    // closed here, before the members are destroyed.
    if (m_http)
        httpClose(m_http);
}

bool ServerConnection::cancelled() const
{
    return m_silence->cancel && m_silence->cancel->isSet();
}

bool ServerConnection::gaveUp() const
{
    return m_silence->gaveUp || cancelled();
}

ServerReply ServerConnection::lastReply(QString* words) const
{
    // Looked at first because a cancel also sets `gaveUp`, and would otherwise be told to the user
    // as a server that isn't answering.
    if (cancelled())
        return ServerReply::cancelled;
    const ipp_status_t status = cupsLastError();
    if (!m_http || m_silence->gaveUp || serverSilent(m_http, status))
        return ServerReply::notAnswering;
    if (status <= IPP_STATUS_OK_EVENTS_COMPLETE)
        return ServerReply::answered;
    if (words) {
        *words = serverWords(QString::fromUtf8(cupsLastErrorString()));
        if (words->isEmpty())
            *words = QString::fromUtf8(ippErrorString(status));
    }
    return ServerReply::refused;
}

// Takes ownership of `request` whatever happens. A refusal may still return a response, so callers
// check its status as well as the pointer; null means that nothing usable came back.
std::shared_ptr<ipp_t> ServerConnection::ask(ipp_t* request, ServerReply* reply, QString* words)
{
    const auto answer = [&](ServerReply why) {
        if (reply)
            *reply = why;
        return std::shared_ptr<ipp_t>();
    };
    if (!m_http) {
        // cupsDoRequest frees the request it sends, so it's freed by hand only on this path, where
        // it is never sent.
        ippDelete(request);
        return answer(cancelled() ? ServerReply::cancelled : ServerReply::notAnswering);
    }
    std::shared_ptr<ipp_t> response(cupsDoRequest(m_http, request, "/"), &ippDelete);
    // A response that arrives after giving up is discarded, so a cancel holds even when the server
    // answered at the last moment.
    if (gaveUp())
        return answer(lastReply());
    if (!response) {
        if (reply)
            *reply = lastReply(words);
        return nullptr;
    }
    if (reply)
        *reply = succeeded(response.get()) ? ServerReply::answered : lastReply(words);
    return response;
}

QByteArray queueUri(const QByteArray& queue)
{
    // The URI names the queue, not the machine: the open connection decides which server is asked,
    // so "localhost" serves for remote ones too. The coding escapes a space in a queue name as
    // %20.
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     queue.constData());
    return QByteArray(uri);
}

std::optional<QueueState> queueStateOn(ServerConnection& connection, const QByteArray& queue, ipp_status_t* status)
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, queueUri(queue).constData());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(listAttributes)), nullptr, listAttributes);
    const auto response = connection.ask(request);
    // Stored for failures too, so that submitToQueue can tell a queue that is gone from another
    // refusal when no state comes back.
    if (status)
        *status = cupsLastError();
    if (!succeeded(response.get()))
        return std::nullopt;
    const auto queues = queuesIn(response.get());
    if (queues.isEmpty())
        return std::nullopt;
    return queues.first().state;
}

// ---- The questions

ServerAnswer<QHash<QString, QueueState>> queueStates(const PrintServer& server, const CancelFlag* cancel)
{
    return question<QHash<QString, QueueState>>(
        server, cancel, allPrintersRequest(),
        [](ServerConnection&, ipp_t* response, QHash<QString, QueueState>& states) {
            for (const QueueInfo& queue : queuesIn(response))
                states.insert(queue.name, queue.state);
        },
        true);
}

ServerAnswer<QueueList> queueList(const PrintServer& server, const CancelFlag* cancel)
{
    return question<QueueList>(
        server, cancel, allPrintersRequest(),
        [](ServerConnection& connection, ipp_t* response, QueueList& list) {
            // Kept even if the second request is refused, which leaves just the default empty. If
            // that request runs out of patience or is cancelled, question() clears the list as
            // well.
            list.queues = queuesIn(response);
            ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
            ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                         "printer-name");
            // A server with no default says "not found": no default, then.
            const auto byDefault = connection.ask(request);
            if (succeeded(byDefault.get()))
                if (ipp_attribute_t* name = ippFindAttribute(byDefault.get(), "printer-name", IPP_TAG_NAME))
                    list.defaultQueue = text(name);
        },
        true);
}

ServerAnswer<QueueOffers> queueOffers(const QString& queue, const PrintServer& server, const CancelFlag* cancel)
{
    static const char* const wanted[] = {"media-supported",      "media-default",
                                         "sides-supported",      "sides-default",
                                         "print-color-mode-supported", "print-color-mode-default",
                                         "number-up-supported",  "copies-supported"};
    // The instance part is cut off, so "office/draft" asks about "office". A missing queue is
    // reported as a refusal here, unlike in the lists, where "not found" means empty.
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 queueUri(queue.section(u'/', 0, 0).toUtf8()).constData());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)),
                  nullptr, wanted);
    return question<QueueOffers>(server, cancel, request, [](ServerConnection&, ipp_t* response, QueueOffers& offers) {
        const auto strings = [response](const char* name) {
            QStringList values;
            // IPP_TAG_ZERO matches a value of any type, which matters because paper may be listed
            // as keywords or as names.
            if (ipp_attribute_t* a = ippFindAttribute(response, name, IPP_TAG_ZERO))
                for (int i = 0; i < ippGetCount(a); ++i)
                    values.append(text(a, i));
            return values;
        };
        const auto first = [&strings](const char* name) { return strings(name).value(0); };
        for (const QString& keyword : strings("media-supported"))
            offers.media.append({keyword, mediaSize(keyword.toUtf8())});
        offers.mediaDefault = first("media-default");
        offers.sides = strings("sides-supported");
        offers.sidesDefault = first("sides-default");
        offers.colorModes = strings("print-color-mode-supported");
        offers.colorModeDefault = first("print-color-mode-default");
        if (ipp_attribute_t* a = ippFindAttribute(response, "number-up-supported", IPP_TAG_ZERO)) {
            for (int i = 0; i < ippGetCount(a); ++i) {
                if (ippGetValueTag(a) == IPP_TAG_RANGE) {
                    int upper = 0;
                    const int lower = ippGetRange(a, i, &upper);
                    // A range is written out as single numbers, so 1-4 gives 1, 2, 3 and 4. The
                    // bounds keep zero out and stop a huge range from filling the list.
                    for (int n = std::max(lower, 1); n <= std::min(upper, 64); ++n)
                        offers.pagesPerSheet.append(n);
                } else if (ippGetValueTag(a) == IPP_TAG_INTEGER) {
                    offers.pagesPerSheet.append(ippGetInteger(a, i));
                }
            }
        }
        if (ipp_attribute_t* a = ippFindAttribute(response, "copies-supported", IPP_TAG_RANGE)) {
            int upper = 1;
            // The call also writes `upper`, so the minimum has to be set first. A range of 0-99
            // becomes 1 to 99, and the maximum is never below the minimum.
            offers.copiesMin = std::max(1, ippGetRange(a, 0, &upper));
            offers.copiesMax = std::max(offers.copiesMin, upper);
        }
    });
}

// ---- Jobs left behind

void rememberLeftJob(const PrintServer& server, const QByteArray& queue, int job)
{
    if (job <= 0)
        return;
    std::lock_guard hold(leftJobsLock());
    // The address alone ties a job to its server; the patience isn't kept, so a later call with a
    // different patience still finds it.
    leftJobList().append({server.address, queue, job});
}

QList<std::pair<QByteArray, int>> leftJobs(const PrintServer& server)
{
    std::lock_guard hold(leftJobsLock());
    QList<std::pair<QByteArray, int>> jobs;
    for (const LeftJob& left : leftJobList())
        if (left.address == server.address)
            jobs.append({left.queue, left.job});
    return jobs;
}

void cancelLeftJobs(const PrintServer& server)
{
    // The jobs are moved out under the lock and the server is asked without it, so a slow server
    // doesn't block other threads and two callers don't cancel the same job.
    QList<LeftJob> mine;
    {
        std::lock_guard hold(leftJobsLock());
        QList<LeftJob>& all = leftJobList();
        // Walking backwards keeps the remaining indexes valid as entries are taken out, and
        // prepending restores the original order.
        for (qsizetype i = all.size() - 1; i >= 0; --i)
            if (all[i].address == server.address)
                mine.prepend(all.takeAt(i));
    }
    if (mine.isEmpty())
        return;
    // No cancel flag is passed: after a cancelled submit it would already be set and would stop
    // this clean-up from connecting.
    ServerConnection connection(server, nullptr);
    QList<LeftJob> kept;
    for (const LeftJob& left : mine) {
        // After the first silence the remaining jobs are kept without asking, so three jobs on a
        // dead server cost one patience rather than three.
        if (connection.http() && !connection.gaveUp()) {
            cupsCancelJob2(connection.http(), left.queue.constData(), left.job, 0);
            // Done, or gone already (printed, cancelled, its queue deleted):
            // either way nothing of it is left to cancel.
            if (connection.lastReply() != ServerReply::notAnswering)
                continue;
        }
        kept.append(left);
    }
    std::lock_guard hold(leftJobsLock());
    // Appended rather than assigned, because other jobs may have been remembered while the server
    // was being asked.
    leftJobList().append(kept);
}

// Can return an empty string, which callers rely on: lastReply and submitToQueue then fall back to
// the standard text for the status.
QString serverWords(const QString& text)
{
    // Shown as the rest of the window shows outside words, on one line.
    QString out = VodudAde::Text::shownPlain(text, false).simplified();
    // A state message is a line; a longer one is no reason anyone can read.
    constexpr qsizetype longest = 300;
    if (VodudAde::Text::graphemeCount(out) > longest)
        out = VodudAde::Text::graphemePrefix(out, longest) + QString::fromUtf8("…");
    return out;
}

} // namespace Tagsmith
