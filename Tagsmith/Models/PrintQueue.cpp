#include "Tagsmith/Models/PrintQueue.h"

#include "Core/Text.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPrintEngine>
#include <QPrinter>
#include <QStringList>

#include <cups/cups.h>

namespace Tagsmith {

namespace {

using Clock = std::chrono::steady_clock;

// Where Qt's print dialog leaves the options chosen in a printer's
// properties (key, value, key, value, …) on its CUPS print engine.
constexpr auto cupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// The state messages the server gives a queue told to refuse jobs or to
// pause without a reason: they say nothing the sentence around them doesn't.
bool saysNothing(const QString& message)
{
    for (const char* plain : {"Rejecting Jobs", "Paused", "Stopped"})
        if (message.compare(QLatin1String(plain), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString sentence(QString text)
{
    text = text.trimmed();
    if (!text.isEmpty() && !text.endsWith(u'.') && !text.endsWith(u'!') && !text.endsWith(u'?'))
        text += u'.';
    return text;
}

QString quoted(const QString& name)
{
    return QString::fromUtf8("“") + name + QString::fromUtf8("”");
}

// ---- One connection to the server, with its own patience

// Decides, each time libcups has waited a while in silence, whether to keep
// waiting: not once the user cancelled, nor once the server has said
// nothing for the whole of the patience.
struct Silence {
    static constexpr double checkSeconds = 0.25;
    std::chrono::milliseconds patience;
    const std::atomic_bool* cancel = nullptr;
    Clock::time_point since{};
    Clock::time_point lastCheck{};
    bool gaveUp = false;

    static int keepWaiting(http_t*, void* data)
    {
        auto* self = static_cast<Silence*>(data);
        if (self->cancel && self->cancel->load()) {
            self->gaveUp = true;
            return 0;
        }
        const auto now = Clock::now();
        // A check long after the last one means the server spoke in between:
        // this silence has only just begun.
        if (now - self->lastCheck > std::chrono::duration<double>(checkSeconds * 3))
            self->since = now - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(checkSeconds));
        self->lastCheck = now;
        if (now - self->since >= self->patience) {
            self->gaveUp = true;
            return 0;
        }
        return 1;
    }
};

class Connection {
public:
    Connection(const PrintServer& server, const std::atomic_bool* cancel)
    {
        m_silence.patience = server.patience;
        m_silence.cancel = cancel;
        const QByteArray host = server.address.isEmpty() ? QByteArray(cupsServer()) : QFile::encodeName(server.address);
        m_http = httpConnect2(host.constData(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              int(std::min<qint64>(server.patience.count(), INT_MAX)), nullptr);
        if (m_http)
            httpSetTimeout(m_http, Silence::checkSeconds, &Silence::keepWaiting, &m_silence);
    }
    ~Connection()
    {
        if (m_http)
            httpClose(m_http);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    http_t* http() const { return m_http; }
    bool gaveUp() const { return m_silence.gaveUp; }
    bool cancelled() const { return m_silence.cancel && m_silence.cancel->load(); }

private:
    Silence m_silence;
    http_t* m_http = nullptr;
};

QString printerUri(const QByteArray& queue)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     queue.constData());
    return QString::fromUtf8(uri);
}

const char* const stateAttributes[] = {"printer-name", "printer-is-accepting-jobs", "printer-state",
                                       "printer-state-message"};

// The state of the printers in a response, by name.
QHash<QString, QueueState> statesIn(ipp_t* response)
{
    QHash<QString, QueueState> states;
    QString name;
    QueueState state;
    const auto flush = [&] {
        if (!name.isEmpty())
            states.insert(name, state);
        name.clear();
        state = {};
    };
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        if (ippGetGroupTag(a) != IPP_TAG_PRINTER || !ippGetName(a)) {
            flush();
            continue;
        }
        const QByteArray attribute = ippGetName(a);
        if (attribute == "printer-name")
            name = QString::fromUtf8(ippGetString(a, 0, nullptr));
        else if (attribute == "printer-is-accepting-jobs")
            state.accepting = ippGetBoolean(a, 0) != 0;
        else if (attribute == "printer-state")
            state.paused = ippGetInteger(a, 0) == IPP_PSTATE_STOPPED;
        else if (attribute == "printer-state-message") {
            const QString message = serverWords(QString::fromUtf8(ippGetString(a, 0, nullptr)));
            state.reason = saysNothing(message) ? QString() : message;
        }
    }
    flush();
    return states;
}

// The state of one queue; none when the server doesn't say, and then
// `status` holds why.
std::optional<QueueState> stateOf(http_t* http, const QByteArray& queue, ipp_status_t* status = nullptr)
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(queue).toUtf8());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(stateAttributes)), nullptr, stateAttributes);
    ipp_t* response = cupsDoRequest(http, request, "/");
    if (status)
        *status = cupsLastError();
    std::optional<QueueState> state;
    if (response && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE) {
        const auto states = statesIn(response);
        if (!states.isEmpty())
            state = states.begin().value();
    }
    ippDelete(response);
    return state;
}

// ---- What the user is told

QString noLongerExists(const QString& queue)
{
    return QString::fromUtf8("The printer ") + quoted(queue)
        + QString::fromUtf8(" no longer exists in the printing system. Choose another printer, then print again.");
}

QString refusing(const QString& queue, const QString& reason)
{
    return quoted(queue) + QString::fromUtf8(" isn’t accepting jobs")
        + (reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + sentence(reason))
        + QStringLiteral(" Print again once it accepts jobs, or choose another printer.");
}

QString waitingIn(const QString& queue, const QString& reason)
{
    return QString::fromUtf8("The job waits in the queue of ") + quoted(queue) + QString::fromUtf8(", which is paused")
        + (reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + sentence(reason))
        + QString::fromUtf8(" It prints once the queue is resumed in the system’s printer settings, where it can "
                            "also be cancelled.");
}

QString otherFailure(const QString& queue, const QString& words)
{
    return QString::fromUtf8("The printing system didn’t take the job: ") + sentence(words)
        + QString::fromUtf8(" Check ") + quoted(queue) + QString::fromUtf8(" in the system settings, then print again.");
}

// Whether a failed request failed because the server went silent, closed
// the connection or was never there, rather than because it said no.
bool serverSilent(http_t* http, ipp_status_t status)
{
    if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
        return true;
    if (status != IPP_STATUS_ERROR_INTERNAL)
        return false;
    return !http || httpError(http) != 0;
}

void cancelJob(const PrintServer& server, const QByteArray& queue, int job)
{
    // A fresh connection: the job's own may be the one that failed.
    Connection connection({server.address, std::chrono::milliseconds(3000)}, nullptr);
    if (connection.http())
        cupsCancelJob2(connection.http(), queue.constData(), job, 0);
}

} // namespace

QString notAnswering()
{
    return QString::fromUtf8("The printing system isn’t answering, so the job wasn’t sent. Check that the print "
                             "service (CUPS) is running, then print again.");
}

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

QueueOptions queueOptions(const QPrinter& printer, bool landscape)
{
    // The options Qt's CUPS engine sends with the document it drew, and those
    // of the dialog's choices it would leave to the engine's drawing.
    QueueOptions options;
    const auto set = [&options](const QByteArray& key, const QByteArray& value) {
        for (auto& option : options)
            if (qstricmp(option.first.constData(), key.constData()) == 0) {
                option = {key, value};
                return;
            }
        options.emplaceBack(key, value);
    };
    const QPageLayout layout = printer.pageLayout();
    set("media", layout.pageSize().key().toUtf8());
    const int copies = printer.copyCount();
    if (copies > 1) {
        set("copies", QByteArray::number(copies));
        set("Collate", printer.collateCopies() ? "True" : "False");
    }
    switch (printer.duplex()) {
    case QPrinter::DuplexNone: set("sides", "one-sided"); break;
    case QPrinter::DuplexAuto: set("sides", landscape ? "two-sided-short-edge" : "two-sided-long-edge"); break;
    case QPrinter::DuplexLongSide: set("sides", "two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: set("sides", "two-sided-short-edge"); break;
    }
    // The page is drawn as it is; the queue turns it when the dialog asked.
    if (landscape)
        set("landscape", "true");
    // Through libcups nothing else sends the page order: "Reverse" in the
    // dialog would print 1 2 3.
    set("outputorder", printer.pageOrder() == QPrinter::LastPageFirst ? "reverse" : "normal");
    if (printer.colorMode() == QPrinter::GrayScale)
        set("print-color-mode", "monochrome");
    if (QPrintEngine* engine = printer.printEngine()) {
        const QStringList chosen = engine->property(cupsOptionsKey).toStringList();
        for (qsizetype i = 0; i + 1 < chosen.size(); i += 2)
            set(chosen[i].toUtf8(), chosen[i + 1].toUtf8());
    }
    return options;
}

QueueAnswer submitToQueue(const QString& queue, const QString& file, const QString& title,
                          const QueueOptions& options, const PrintServer& server, const std::atomic_bool* cancel)
{
    // The options of an instance are the print dialog's business; the
    // server knows only the queue.
    const QString name = queue.section(u'/', 0, 0);
    const QByteArray queueName = name.toUtf8();
    const auto failed = [](QString words) { return QueueAnswer{QueueAnswer::Kind::refused, 0, std::move(words)}; };
    const auto cancelled = [] { return QueueAnswer{QueueAnswer::Kind::cancelled, 0, {}}; };

    QFile document(file);
    if (!document.open(QIODevice::ReadOnly))
        return failed(otherFailure(name, document.errorString()));

    Connection connection(server, cancel);
    if (!connection.http())
        return connection.cancelled() ? cancelled() : failed(notAnswering());
    http_t* http = connection.http();

    cups_option_t* list = nullptr;
    int count = 0;
    for (const auto& [key, value] : options)
        count = cupsAddOption(key.constData(), value.constData(), count, &list);
    const int job = cupsCreateJob(http, queueName.constData(), title.toUtf8().constData(), count, list);
    cupsFreeOptions(count, list);

    // Read before anything else asks the server: the next request replaces it.
    ipp_status_t status = cupsLastError();
    QString words = serverWords(QString::fromUtf8(cupsLastErrorString()));
    if (job > 0) {
        bool sent = cupsStartDocument(http, queueName.constData(), job, title.toUtf8().constData(), CUPS_FORMAT_AUTO,
                                      1) == HTTP_STATUS_CONTINUE;
        QByteArray chunk(1 << 16, Qt::Uninitialized);
        while (sent) {
            const qint64 n = document.read(chunk.data(), chunk.size());
            if (n <= 0) {
                sent = n == 0;
                break;
            }
            sent = cupsWriteRequestData(http, chunk.constData(), size_t(n)) == HTTP_STATUS_CONTINUE;
        }
        status = cupsFinishDocument(http, queueName.constData());
        words = serverWords(QString::fromUtf8(cupsLastErrorString()));
        if (sent && status <= IPP_STATUS_OK_EVENTS_COMPLETE && connection.cancelled()) {
            // Cancelled as the queue took it: the user's word stands.
            cancelJob(server, queueName, job);
            return cancelled();
        }
        if (sent && status <= IPP_STATUS_OK_EVENTS_COMPLETE) {
            // A paused queue takes the job and keeps it.
            const auto state = stateOf(http, queueName);
            if (state && state->paused)
                return {QueueAnswer::Kind::waiting, job, waitingIn(name, state->reason)};
            return {QueueAnswer::Kind::accepted, job, {}};
        }
        // Half a job would wait in the queue for ever.
        cancelJob(server, queueName, job);
        if (status <= IPP_STATUS_OK_EVENTS_COMPLETE)
            status = IPP_STATUS_ERROR_INTERNAL;
    }

    if (connection.cancelled())
        return cancelled();
    if (connection.gaveUp() || serverSilent(http, status))
        return failed(notAnswering());
    // libcups looks the queue up before it asks for a job, and says only
    // "No such file or directory" when it isn't there: ask the server.
    if (status != IPP_STATUS_ERROR_NOT_FOUND && status != IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS) {
        ipp_status_t known = IPP_STATUS_OK;
        if (!stateOf(http, queueName, &known) && known == IPP_STATUS_ERROR_NOT_FOUND)
            status = known;
        else if (connection.gaveUp() || serverSilent(http, known))
            return connection.cancelled() ? cancelled() : failed(notAnswering());
    }
    if (status == IPP_STATUS_ERROR_NOT_FOUND)
        return failed(noLongerExists(name));
    if (status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS) {
        const auto state = stateOf(http, queueName);
        return failed(refusing(name, state ? state->reason : QString()));
    }
    if (words.isEmpty())
        words = QString::fromUtf8(ippErrorString(status));
    return failed(otherFailure(name, words));
}

std::optional<QHash<QString, QueueState>> queueStates(const PrintServer& server)
{
    Connection connection(server, nullptr);
    if (!connection.http())
        return QHash<QString, QueueState>();
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(stateAttributes)), nullptr, stateAttributes);
    ipp_t* response = cupsDoRequest(connection.http(), request, "/");
    QHash<QString, QueueState> states;
    if (response && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE)
        states = statesIn(response);
    ippDelete(response);
    if (connection.gaveUp())
        return std::nullopt;
    return states;
}

} // namespace Tagsmith
