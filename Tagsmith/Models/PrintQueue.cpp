#include "Tagsmith/Models/PrintQueue.h"

#include <QFile>
#include <QPageLayout>
#include <QPrintEngine>
#include <QPrinter>
#include <QStringList>

#include <cups/cups.h>

namespace Tagsmith {

namespace {

// Where Qt's print dialog leaves the options chosen in a printer's
// properties (key, value, key, value, …) on its CUPS print engine.
constexpr auto cupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// The default state message of a queue told to refuse jobs without a
// reason: it says nothing the sentence around it doesn't.
const QString plainRejecting = QStringLiteral("Rejecting Jobs");

QString sentence(QString text)
{
    text = text.trimmed();
    if (!text.isEmpty() && !text.endsWith(u'.') && !text.endsWith(u'!') && !text.endsWith(u'?'))
        text += u'.';
    return text;
}

// Why the queue refuses jobs, as its administrator or the server put it;
// empty when it gives no reason.
QString refusalReason(const QByteArray& queue)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     queue.constData());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-state-message");
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    QString reason;
    if (ipp_attribute_t* message = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
        reason = QString::fromUtf8(ippGetString(message, 0, nullptr)).trimmed();
    ippDelete(response);
    return reason.compare(plainRejecting, Qt::CaseInsensitive) == 0 ? QString() : reason;
}

} // namespace

QueueOptions queueOptions(const QPrinter& printer)
{
    // The same options, in the same order, as Qt's CUPS engine sends with
    // the document it drew: the print dialog offers what it offers because
    // of them.
    QueueOptions options;
    const QPageLayout layout = printer.pageLayout();
    options.emplaceBack("media", layout.pageSize().key().toUtf8());
    const int copies = printer.copyCount();
    if (copies > 1) {
        options.emplaceBack("copies", QByteArray::number(copies));
        if (printer.collateCopies())
            options.emplaceBack("Collate", "True");
    }
    const bool portrait = layout.orientation() == QPageLayout::Portrait;
    switch (printer.duplex()) {
    case QPrinter::DuplexNone: options.emplaceBack("sides", "one-sided"); break;
    case QPrinter::DuplexAuto:
        options.emplaceBack("sides", portrait ? "two-sided-long-edge" : "two-sided-short-edge");
        break;
    case QPrinter::DuplexLongSide: options.emplaceBack("sides", "two-sided-long-edge"); break;
    case QPrinter::DuplexShortSide: options.emplaceBack("sides", "two-sided-short-edge"); break;
    }
    if (!portrait)
        options.emplaceBack("landscape", "");
    if (QPrintEngine* engine = printer.printEngine()) {
        const QStringList chosen = engine->property(cupsOptionsKey).toStringList();
        for (qsizetype i = 0; i + 1 < chosen.size(); i += 2)
            options.emplaceBack(chosen[i].toUtf8(), chosen[i + 1].toUtf8());
    }
    return options;
}

QueueAnswer submitToQueue(const QString& queue, const QString& file, const QString& title,
                          const QueueOptions& options)
{
    // The options of an instance are the print dialog's business; the
    // server knows only the queue.
    const QString name = queue.section(u'/', 0, 0);
    const QByteArray queueName = name.toUtf8();
    QList<cups_option_t> list;
    list.reserve(options.size());
    for (const auto& [key, value] : options)
        list.append(cups_option_t{const_cast<char*>(key.constData()), const_cast<char*>(value.constData())});
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queueName.constData(), QFile::encodeName(file).constData(),
                                   title.toUtf8().constData(), int(list.size()), list.isEmpty() ? nullptr : list.data());
    if (job > 0)
        return {true, job, {}};

    // Read before anything else asks the server: the next request replaces it.
    const ipp_status_t status = cupsLastError();
    QString words = QString::fromUtf8(cupsLastErrorString()).trimmed();
    if (words.isEmpty())
        words = QString::fromUtf8(ippErrorString(status));
    QueueAnswer answer;
    if (status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS) {
        const QString reason = refusalReason(queueName);
        answer.refusal = QString::fromUtf8("“") + name + QString::fromUtf8("” isn’t accepting jobs")
            + (reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + sentence(reason))
            + QStringLiteral(" Print again once it accepts jobs, or choose another printer.");
    } else {
        answer.refusal = QString::fromUtf8("The printing system didn’t take the job: ") + sentence(words)
            + QString::fromUtf8(" Check “") + name + QString::fromUtf8("” in the system settings, then print again.");
    }
    return answer;
}

} // namespace Tagsmith
