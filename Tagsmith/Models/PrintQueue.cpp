#include "Tagsmith/Models/PrintQueue.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cups/cups.h>

namespace Tagsmith {

namespace {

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

// Cancels a job the server may keep though it never took all of it; true
// when it's gone. One the server doesn't answer for now is remembered, and
// cancelled once it answers again.
bool cancelJob(const PrintServer& server, const QByteArray& queue, int job)
{
    rememberLeftJob(server, queue, job);
    // A fresh connection: the job's own may be the one that failed. A short
    // patience: the user waits for it, and a later reading tries again.
    cancelLeftJobs({server.address, std::chrono::milliseconds(1000)});
    return !leftJobs(server).contains(std::pair(queue, job));
}

QString cutShort(const QString& queue, bool jobLeft)
{
    return QString::fromUtf8("The printing system stopped answering while the job was being sent, so it wasn’t "
                             "printed.")
        + (jobLeft ? QString::fromUtf8(" An unfinished job may be left in the queue of ") + quoted(queue)
                   + QString::fromUtf8(": it’s cancelled once the printing system answers again.")
                   : QString())
        + QString::fromUtf8(" Check that the print service (CUPS) is running, then print again.");
}

} // namespace

QString notAnswering()
{
    return QString::fromUtf8("The printing system isn’t answering, so the job wasn’t sent. Check that the print "
                             "service (CUPS) is running, then print again.");
}

QueueAnswer submitToQueue(const QString& queue, const QString& file, const QString& title,
                          const QueueOptions& options, const PrintServer& server, const CancelFlag* cancel)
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

    ServerConnection connection(server, cancel);
    if (!connection.http())
        return connection.cancelled() ? cancelled() : failed(notAnswering());
    http_t* http = connection.http();

    // The job is asked for here rather than with cupsCreateJob, which first
    // looks the queue up on connections of its own that wait without a
    // patience, and turns a missing queue into "No such file or directory".
    cups_option_t* list = nullptr;
    int count = 0;
    for (const auto& [key, value] : options)
        count = cupsAddOption(key.constData(), value.constData(), count, &list);
    ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, queueUri(queueName).constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.toUtf8().constData());
    for (const ipp_tag_t group : {IPP_TAG_OPERATION, IPP_TAG_JOB, IPP_TAG_SUBSCRIPTION})
        cupsEncodeOptions2(request, count, list, group);
    cupsFreeOptions(count, list);
    const auto created = connection.ask(request);
    int job = 0;
    if (created && ippGetStatusCode(created.get()) <= IPP_STATUS_OK_EVENTS_COMPLETE)
        if (ipp_attribute_t* id = ippFindAttribute(created.get(), "job-id", IPP_TAG_INTEGER))
            job = ippGetInteger(id, 0);

    // Read before anything else asks the server: the next request replaces it.
    ipp_status_t status = cupsLastError();
    QString words = serverWords(QString::fromUtf8(cupsLastErrorString()));
    if (job > 0) {
        bool sent = cupsStartDocument(http, queueName.constData(), job, title.toUtf8().constData(), CUPS_FORMAT_AUTO,
                                      1) == HTTP_STATUS_CONTINUE;
        QByteArray chunk(1 << 16, Qt::Uninitialized);
        while (sent && !connection.gaveUp()) {
            const qint64 n = document.read(chunk.data(), chunk.size());
            if (n <= 0) {
                sent = n == 0;
                break;
            }
            sent = cupsWriteRequestData(http, chunk.constData(), size_t(n)) == HTTP_STATUS_CONTINUE;
        }
        status = cupsFinishDocument(http, queueName.constData());
        words = serverWords(QString::fromUtf8(cupsLastErrorString()));
        // Taken only when the server confirmed all of it: an exchange given
        // up in silence can leave a success status from an earlier request.
        const bool confirmed = sent && !connection.gaveUp() && status <= IPP_STATUS_OK_EVENTS_COMPLETE
            && cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE && httpGetStatus(http) == HTTP_STATUS_OK;
        if (confirmed && !connection.cancelled()) {
            // A paused queue takes the job and keeps it.
            const auto state = queueStateOn(connection, queueName);
            if (state && state->paused)
                return {QueueAnswer::Kind::waiting, job, waitingIn(name, state->reason)};
            return {QueueAnswer::Kind::accepted, job, {}};
        }
        // Cancelled as the queue took it: the user's word stands. Half a job
        // would wait in the queue for ever. Whether the server fell silent
        // (or never said no) is read before the cancel asks it anything.
        const bool silent = connection.gaveUp() || status <= IPP_STATUS_OK_EVENTS_COMPLETE
            || connection.lastReply() == ServerReply::notAnswering;
        const bool gone = cancelJob(server, queueName, job);
        if (connection.cancelled())
            return cancelled();
        if (silent)
            return failed(cutShort(name, !gone));
        // The queue took the job and refused its document.
        return failed(otherFailure(name, words.isEmpty() ? QString::fromUtf8(ippErrorString(status)) : words));
    }

    if (connection.cancelled())
        return cancelled();
    if (connection.gaveUp() || connection.lastReply() == ServerReply::notAnswering)
        return failed(notAnswering());
    // A refusal that doesn't say the queue is gone may be for want of it:
    // ask the server.
    if (status != IPP_STATUS_ERROR_NOT_FOUND && status != IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS) {
        ipp_status_t known = IPP_STATUS_OK;
        if (!queueStateOn(connection, queueName, &known) && known == IPP_STATUS_ERROR_NOT_FOUND)
            status = known;
        else if (connection.gaveUp() || connection.lastReply() == ServerReply::notAnswering)
            return connection.cancelled() ? cancelled() : failed(notAnswering());
    }
    if (status == IPP_STATUS_ERROR_NOT_FOUND)
        return failed(noLongerExists(name));
    if (status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS) {
        const auto state = queueStateOn(connection, queueName);
        return failed(refusing(name, state ? state->reason : QString()));
    }
    if (words.isEmpty())
        words = QString::fromUtf8(ippErrorString(status));
    return failed(otherFailure(name, words));
}

} // namespace Tagsmith
