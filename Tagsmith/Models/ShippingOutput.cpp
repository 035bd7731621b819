// Print and save requests of the converter: the question about barcodes
// lost in converting, the source's pre-flight, the save panel, the print
// road, and the history record of a printed job and printing it again.
#include "Tagsmith/Models/ShippingModel.h"

#include "Tagsmith/Models/BenchModel.h"
#include "Tagsmith/Models/Printing.h"

#include "Core/Background.h"
#include "Core/Files.h"
#include "Output/LabelExport.h"
#include "Output/PrintHistory.h"
#include "Output/PrintJob.h"
#include "Render/PrintGeometry.h"
#include "Shipping/ShippingJob.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrent>
#include <QFileInfo>

#include <algorithm>

namespace Tagsmith {

using namespace VodudAde;

namespace {

// Jobs of more pages than this show the progress panel.
constexpr qsizetype quietPages = 10;

// Title shared by every message of a save that failed, whether the labels weren't drawn or the
// file wasn't written.
const QString cantBeSaved = QStringLiteral("The PDF couldn’t be saved");

} // namespace

// The order of the tests decides what the user is told: a save under way swallows the request
// silently, a missing PDF brings up the file panel, and only then is an empty label list worth a
// message. What passes goes on with all the labels of m_items.
void ShippingModel::start(Action action)
{
    // The save under way shows its progress on the page; a second request
    // would only wait behind it.
    if (m_converting)
        return;
    if (m_pdf.isEmpty()) {
        // The request isn't kept: once a PDF is open the user asks again.
        chooseFile();
        return;
    }
    if (m_items.isEmpty()) {
        m_bench->post(QStringLiteral("No label to print"),
                      m_scanning ? QStringLiteral("Still looking for the label. Try again in a moment.")
                                 : QStringLiteral("No label was found in this PDF."));
        return;
    }
    confirmOutput(action, m_items);
}

// Emits only on a real change. output() clears the question on each call, mostly when none is
// open, and the guard keeps those calls from telling the view about nothing.
void ShippingModel::setPendingLost(const std::optional<Pending>& pending)
{
    if (pending == m_pendingLost)
        return;
    m_pendingLost = pending;
    emit pendingLostChanged();
}

// A request whose labels have failed checks stops here: it is parked in m_pendingLost and nothing
// is converted or printed until output() is called for it. Without failed checks it goes straight
// to output().
void ShippingModel::confirmOutput(Action action, const QList<ShippingItem>& items)
{
    // A label not checked yet counts as read.
    const auto lost = std::count_if(items.cbegin(), items.cend(), [this](const ShippingItem& item) {
        // A missing entry is skipped, not counted. Of five labels with three checked and one of
        // those not OK, lost is 1, and the two unchecked ones don't hold up the request.
        const auto check = m_checks.constFind(item.id);
        return check != m_checks.cend() && !check->isOK();
    });
    if (lost > 0) {
        // The labels travel with the question, so the answer applies to what was asked about even
        // if m_items has changed since.
        setPendingLost(Pending{QUuid::createUuid(), action, items, int(lost)});
        return;
    }
    output(action, items);
}

// The one way to both roads. Export converts on a worker thread and asks its questions when that
// ends; print runs its pre-flight here and asks before any page is drawn. A request without a PDF,
// document or labels ends silently.
void ShippingModel::output(Action action, const QList<ShippingItem>& items, bool lostAsked)
{
    // This empties m_pendingLost before `items` is read, so a caller must not pass a reference
    // into the pending request itself; it needs its own copy of the list.
    setPendingLost(std::nullopt);
    if (m_pdf.isEmpty() || !m_document || items.isEmpty())
        return;
    std::optional<LabelTemplate> sticker;
    if (const auto base = stickerTemplate())
        sticker = ShippingJob::sticker(*base, m_options);
    // The request keeps its own copies: edits made while a panel is open
    // don't change it.
    const ShippingOptions options = m_options;
    const QString fileName = m_fileName;
    const std::shared_ptr<WorkerPDF> document = m_document;
    const QByteArray pdf = m_pdf;
    const QList<std::optional<ConversionCheck>> checks = checksFor(items);

    // Only the export road turns a print-only document away. Such a document can still be printed,
    // and printPages() hands its state on to the print job.
    if (action == Action::export_) {
        if (document->isPrintOnly()) {
            const auto message = ShippingSource::printOnlyMessage(fileName);
            m_bench->post(message.title, message.detail);
            return;
        }
        convertAndSave(document, items, options, sticker, fileName, checks, lostAsked);
        return;
    }

    // The pre-flight may leave labels out, so what follows uses its result and not `items`. With
    // five labels and one on a slow page, four are printed and four go into the history record.
    const auto printable = preflight(*document, items, options, action, checks, lostAsked);
    if (!printable)
        return;
    // The print may finish after the model is gone. The callback therefore holds a QPointer
    // instead of `this`, and recordPrint() tests it before touching the model.
    QPointer<ShippingModel> self(this);
    printPages(document, *printable, options, sticker, fileName,
               [self, items = *printable, pdf, fileName, options, sticker](bool ok) {
                   recordPrint(ok, self, items, pdf, fileName, options, sticker);
               });
}

// start() refuses requests while this flag is set, so each way a conversion can end has to clear
// it again.
void ShippingModel::setConverting(bool converting)
{
    if (m_converting == converting)
        return;
    m_converting = converting;
    emit convertingChanged();
}

namespace {

// The checks of the labels kept, a subsequence of `items` in its order.
QList<std::optional<ConversionCheck>> checksOf(const QList<ShippingItem>& kept, const QList<ShippingItem>& items,
                                               const QList<std::optional<ConversionCheck>>& checks)
{
    // Walks both lists once. For items A B C D and kept A C, index 0 matches and takes A's check,
    // B is passed over, index 2 takes C's check and the loop ends with k at 2. A kept label out of
    // order would never match, and the result would come out short.
    QList<std::optional<ConversionCheck>> out;
    qsizetype k = 0;
    for (qsizetype i = 0; i < items.size() && k < kept.size(); ++i) {
        if (items[i] == kept[k]) {
            // `checks` may be shorter than `items` or empty; value() then gives an empty optional,
            // meaning not checked, where operator[] would read past the end.
            out << checks.value(i);
            ++k;
        }
    }
    return out;
}

} // namespace

// Works in three stages: slow labels are split off here, the conversion and the findings run on
// m_scanPool, and the finished handler, back on the model's thread, reports failures, asks the
// questions and opens the save panel.
void ShippingModel::convertAndSave(const std::shared_ptr<WorkerPDF>& document, const QList<ShippingItem>& asked,
                                   const ShippingOptions& options, const std::optional<LabelTemplate>& sticker,
                                   const QString& fileName, const QList<std::optional<ConversionCheck>>& askedChecks,
                                   bool lostAsked)
{
    // Two levels of failure: an empty optional means the step gave no answer at all, while an
    // unexpected value inside it carries the PDF worker's own failure. The handler tests them in
    // that order.
    struct Read {
        std::optional<std::expected<WorkerPDF::Converted, PdfWorker::Failure>> converted; // none: the work failed
        std::optional<std::expected<PDFFindings, PdfWorker::Failure>> findings;
    };
    // A label on a page that already took too long to read (scanned,
    // checked or shown) is left out, not the job, and named with those the
    // time leaves out.
    const WorkerPDF::Split split = document->leavingOutSlow(asked, options);
    if (split.kept.isEmpty()) {
        const auto message = document->lateLabelsMessage(split.slow, true);
        m_bench->post(message.title, message.detail);
        return;
    }
    const QList<ShippingItem> items = split.kept;
    const QList<ShippingItem> slow = split.slow;
    // The checks came in matched to `asked`. They are matched again to the labels kept, because
    // the handler later cuts both lists at the same index.
    const QList<std::optional<ConversionCheck>> checks = checksOf(items, asked, askedChecks);
    setConverting(true);
    m_convertingDocument = document;
    // The document's whole time starts with the request: a conversion past
    // it keeps the labels made by then instead of failing after minutes.
    // The source's findings are read after it, for the labels it kept.
    const WorkerPDF::Budget end = document->budgetEnd();
    // The watcher is a child of the model, so if the model is destroyed first the connection goes
    // too and the handler, which uses `this`, doesn't run.
    auto* watcher = new QFutureWatcher<Read>(this);
    connect(watcher, &QFutureWatcher<Read>::finished, this,
            [this, watcher, document, items, slow, options, fileName, checks, lostAsked] {
                watcher->deleteLater();
                // Cleared before the first return below, so no outcome leaves the model refusing
                // further requests.
                setConverting(false);
                m_convertingDocument.reset();
                // A future can finish without holding a result. An empty Read then stands in and
                // takes the path of work that failed, as asking such a future for its result isn't
                // valid.
                const Read read = watcher->future().resultCount() > 0 ? watcher->future().result() : Read{};
                if (!read.converted) {
                    m_bench->post(cantBeSaved, QStringLiteral("The labels couldn’t be drawn."));
                    return;
                }
                if (!*read.converted) {
                    refuse(document, read.converted->error());
                    return;
                }
                const WorkerPDF::Converted& converted = **read.converted;
                // Labels are made in order, so those past converted.labels are the ones time ran
                // out for. With one slow label, six items and four made, `late` names three: the
                // slow one and the last two. If all were made, mid() gives nothing and only the
                // slow ones stay.
                const QList<ShippingItem> late = slow + items.mid(converted.labels);
                // Must come before the findings are tested. The worker skips reading them when no
                // label was made in time, and the test below would report that as labels that
                // couldn't be drawn.
                if (converted.late && converted.labels == 0) {
                    const auto message = document->lateLabelsMessage(late, true);
                    m_bench->post(message.title, message.detail);
                    return;
                }
                if (!read.findings) {
                    m_bench->post(cantBeSaved, QStringLiteral("The labels couldn’t be drawn."));
                    return;
                }
                if (!*read.findings) {
                    const auto message = WorkerPDF::message(read.findings->error(), fileName);
                    m_bench->post(message.title, message.detail);
                    return;
                }
                const PDFFindings& findings = **read.findings;
                if (!converted.pdf) {
                    // Refused by what the pages hold (said here), or not drawn.
                    if (preflight(findings, Action::export_, false, {}))
                        m_bench->post(cantBeSaved, QStringLiteral("The labels couldn’t be drawn."));
                    return;
                }
                const QList<ShippingItem> kept = items.mid(0, converted.labels);
                // Cut to the labels that are really in the PDF, so no warning is given about a
                // label that isn't there.
                QStringList warnings = ShippingJob::checkWarnings(checks.mid(0, converted.labels), lostAsked);
                if (!late.isEmpty())
                    warnings.prepend(document->lateLabelsMessage(late, false).detail);
                // Text that can't be searched matters only in a PDF kept as a file.
                if (!preflight(findings, Action::export_, !converted.textLost.isEmpty(), warnings))
                    return;
                const QString sizeName = options.size.name();
                ExportPanels::SavePanel panel;
                panel.title = QStringLiteral("Save as PDF");
                // completeBaseName() drops only the last suffix: "orders.may.pdf" gives
                // "orders.may", and then the dash, the size's name and ".pdf" are added.
                panel.suggestedName = LabelExport::safeName(QFileInfo(fileName).completeBaseName())
                                      + QStringLiteral(" – ") + sizeName + QStringLiteral(".pdf");
                panel.message = kept.size() == 1
                                    ? QStringLiteral("Save the label as a ") + sizeName + QStringLiteral(" PDF.")
                                    : QStringLiteral("Save ") + QString::number(kept.size())
                                          + QStringLiteral(" labels as a PDF, one per page.");
                panel.extension = QStringLiteral("pdf");
                // Calling an empty std::function would throw, so a model without a save panel
                // stops here.
                if (!m_panels.save)
                    return;
                // The save panel can run its own event loop, during which the model may be
                // destroyed. After it returns only locals are used until `self` has been tested.
                QPointer<ShippingModel> self(this);
                const std::optional<QString> path = m_panels.save(panel);
                if (self)
                    self->writePDF(path, converted.pdf);
            });
    // Started after the connection is made, so a quick finish isn't missed. The work captures its
    // own copies and no `this`, since the model goes on being used on its own thread meanwhile.
    watcher->setFuture(QtConcurrent::run(
        &m_scanPool, Background::guardedOr([document, items, options, sticker, end] {
            lowerPriority();
            Read read;
            read.converted = document->convert(items, options, sticker, end);
            // There is nothing to read findings for when the conversion failed or made no label;
            // the handler returns on both before it looks at them.
            if (!*read.converted || (read.converted->value().late && read.converted->value().labels == 0))
                return read;
            // A refused or undrawn job is asked about whole.
            const auto& converted = read.converted->value();
            const QList<ShippingItem> kept = converted.pdf ? items.mid(0, converted.labels) : items;
            // The findings cover the same labels as the saved PDF. With four of six made, only the
            // pages of those four are asked about, so the warnings don't speak of pages left out.
            read.findings = document->findings(ShippingJob::findingPages(kept, options, document->numberOfPages()));
            return read;
        })));
}

// The pre-flight of the print road, used by output() and printAgain(). It gives the labels that
// may be printed, or nothing when a message was posted or the user declined. The caller must go on
// with the returned list, as it can be shorter than the one passed in.
std::optional<QList<ShippingItem>> ShippingModel::preflight(WorkerPDF& source, const QList<ShippingItem>& items,
                                                            const ShippingOptions& options, Action action,
                                                            const QList<std::optional<ConversionCheck>>& checks,
                                                            bool lostAsked)
{
    const auto job = source.jobFindings(items, options);
    if (!job) {
        const auto message = WorkerPDF::message(job.error(), m_fileName);
        m_bench->post(message.title, message.detail);
        return std::nullopt;
    }
    // Labels on pages that take too long to read are left out and named, as
    // those a conversion's time leaves out.
    if (job->kept.isEmpty()) {
        const auto message = source.lateLabelsMessage(job->slow, true);
        m_bench->post(message.title, message.detail);
        return std::nullopt;
    }
    // The slow labels are gone from job->kept, so the checks have to be matched to it again before
    // they are turned into warnings.
    QStringList warnings = ShippingJob::checkWarnings(checksOf(job->kept, items, checks), lostAsked);
    if (!job->slow.isEmpty())
        warnings.prepend(source.lateLabelsMessage(job->slow, false).detail);
    if (!preflight(job->findings, action, false, warnings))
        return std::nullopt;
    return job->kept;
}

// Decides on findings already read, for both roads. A refusal ends the matter with a message;
// everything milder is gathered into one question, so the user answers once however many warnings
// there are. Without warnings nothing is asked.
bool ShippingModel::preflight(const PDFFindings& findings, Action action, bool textLost,
                              const QStringList& checkWarnings)
{
    if (const auto refusal = ShippingJob::refusal(findings)) {
        m_bench->post(QStringLiteral("This label can’t be converted"), *refusal);
        return false;
    }
    const QStringList warnings = ShippingJob::warnings(findings, textLost) + checkWarnings;
    if (warnings.isEmpty())
        return true;
    // Warnings that can't be shown count as declined: nothing is printed or saved without the user
    // having seen them.
    if (!m_panels.ask)
        return false;
    const bool printing = action == Action::print;
    const QString verb = printing ? QStringLiteral("Print") : QStringLiteral("Save");
    ShippingPanels::Question question;
    question.text = warnings.join(QStringLiteral("\n\n"));
    if (!findings.hiddenPages.isEmpty()) {
        // Layers that are off may show: going on is the second choice.
        question.title = QStringLiteral("Hidden content may show");
        question.first = QStringLiteral("Cancel");
        question.second = verb + QStringLiteral(" Anyway");
        question.firstCancels = true;
        // ask() is true for the first button, which is Cancel in this question, so the answer is
        // turned round: "Print Anyway" gives false there and true here.
        return !m_panels.ask(question);
    }
    question.title = printing ? QStringLiteral("Before you print") : QStringLiteral("Before you save");
    question.first = verb;
    question.second = QStringLiteral("Cancel");
    return m_panels.ask(question);
}

// A cancelled panel is tested first and ends silently, so the message about undrawn labels appears
// only to a user who did choose a place.
void ShippingModel::writePDF(const std::optional<QString>& path, const std::optional<QByteArray>& converted)
{
    if (!path || path->isEmpty())
        return;
    if (!converted) {
        m_bench->post(cantBeSaved, QStringLiteral("The labels couldn’t be drawn."));
        return;
    }
    if (const auto written = Files::writeAtomically(*path, *converted); !written)
        m_bench->post(cantBeSaved, written.error());
}

// `done` gets the outcome of a print that was started. If there are no pages or no usable paper
// size, the method returns without calling it, and so nothing is recorded.
void ShippingModel::printPages(std::shared_ptr<WorkerPDF> source, const QList<ShippingItem>& items,
                               const ShippingOptions& options, const std::optional<LabelTemplate>& sticker,
                               const QString& title, std::function<void(bool)> done)
{
    const QList<ShippingPage> pages = ShippingJob::pages(items, options, sticker.has_value());
    if (pages.isEmpty())
        return;
    const QSizeF page = PrintGeometry(options.size, options.print).paper;
    // Written as a negated "greater than" so that a NaN width or height is turned away too, along
    // with zero and negative sizes.
    if (!(page.width() > 0 && page.height() > 0))
        return;
    // Read now because `source` is moved into the drawing function below and is empty after that.
    const bool isProtected = source->isPrintOnly();
    // Shared by the function that draws the pages and the callback at the end, which reports from
    // it once the job is over.
    auto blank = std::make_shared<BlankPages>();
    auto view = std::make_shared<PagedPrintView>(
        page, pages.size(), m_bench->calibrations(),
        drawShippingJobPage(pages, std::move(source), items, options, sticker, blank));

    PrintEnvironment& environment = m_bench->printRoad();
    // Copied out of the environment, so the callback uses the reporter that was set when the job
    // started.
    const auto report = environment.report;
    // The limit counts pages, not labels, and is exclusive: ten pages print without the progress
    // panel, eleven show it.
    runPrintJob(environment, view, title, pages.size() > quietPages, isProtected,
                [blank, report, done = std::move(done)](bool ok) { reportBlankPages(ok, *blank, report, done); });
}

// Runs as the end of a print. A failed or cancelled print, or a model already gone, leaves no
// record.
void ShippingModel::recordPrint(bool success, const QPointer<ShippingModel>& model, const QList<ShippingItem>& items,
                                const QByteArray& pdf, const QString& fileName, const ShippingOptions& options,
                                const std::optional<LabelTemplate>& sticker)
{
    if (!success || !model)
        return;
    // The parts become one line such as the size's name, "packing slips" and "Returns sticker",
    // with dots between. Slips are named only when the option is on and at least one printed label
    // has one.
    QStringList parts{options.size.name()};
    if (options.packingSlips
        && std::any_of(items.cbegin(), items.cend(), [](const ShippingItem& item) { return item.slip.has_value(); }))
        parts << QStringLiteral("packing slips");
    if (sticker)
        parts << sticker->name + QStringLiteral(" sticker");

    PrintJob job;
    job.record.id = QUuid::createUuid();
    job.record.date = QDateTime::currentDateTimeUtc();
    job.record.kind = PrintRecord::Kind::shipping;
    job.record.title = fileName;
    job.record.detail = parts.join(QStringLiteral(" · "));
    // Counts labels, which need not equal the pages printed. `items` holds only what passed the
    // pre-flight, so the count and the data for printing again both leave out skipped labels.
    job.record.count = items.size();
    job.shipping = ShippingJobData{fileName, items, options, sticker};
    model->m_bench->recordShippingJob(job, pdf);
}

// MARK: - Jobs from the history

void ShippingModel::openJob(const QByteArray& pdf, const ShippingJobData& job)
{
    // Only the label size and the packing slips come from the job; the other options stay as the
    // user has them now.
    ShippingOptions options = m_options;
    options.packingSlips = job.options.packingSlips;
    options.size = job.options.size;
    setOptions(options);
    // The stored copy is parsed off the GUI thread, as a file opened is; of
    // overlapping opens only the newest loads.
    const quint64 generation = ++m_openGeneration;
    setOpening(true);
    auto* watcher = new QFutureWatcher<Document>(this);
    connect(watcher, &QFutureWatcher<Document>::finished, this, [this, watcher, generation, pdf, job] {
        watcher->deleteLater();
        // If two opens get generations 4 and 5, the handler of 4 finds 5 here and leaves. It must
        // do so before setOpening(false), or it would end the opening state while the newer file
        // is still being read.
        if (generation != m_openGeneration || watcher->future().resultCount() == 0)
            return;
        setOpening(false);
        load(pdf, job.fileName, watcher->future().result(), job.items);
    });
    // The worker can only be moved, while the lambda below holds its captures as const. The shared
    // pointer lets the lambda be copied and still hand the worker on; it does so once, so the
    // function must not run twice.
    auto worker = std::make_shared<std::unique_ptr<PdfWorker>>(takeWorker());
    watcher->setFuture(QtConcurrent::run(&m_scanPool, Background::guardedOr([pdf, worker] {
        lowerPriority();
        return readDocument(pdf, std::move(*worker));
    })));
}

// Prints from the stored copy with the job's own options and sticker, leaving the model's current
// ones alone. A successful print becomes a new history record holding only the labels printed this
// time.
void ShippingModel::printAgain(const QByteArray& pdf, const ShippingJobData& job,
                               const std::optional<std::pair<qint64, qint64>>& range)
{
    const auto source = WorkerPDF::open(pdf, takeWorker());
    if (!source) {
        if (source.error().refusal) {
            m_bench->post(QStringLiteral("That job can’t be printed again"),
                          QStringLiteral("Its copy of the PDF is missing."));
        } else {
            const auto message = WorkerPDF::message(source.error(), job.fileName);
            m_bench->post(message.title, message.detail);
        }
        return;
    }
    QList<ShippingItem> items = job.items;
    // The range counts from 1 and includes both ends. With eight labels, 3 to 20 is cut to 3 to 8
    // and becomes mid(2, 6); 9 to 12 is cut to 9 to 8 and prints nothing.
    if (range) {
        const qint64 first = std::max<qint64>(range->first, 1);
        const qint64 last = std::min<qint64>(range->second, items.size());
        // The reversed case needs its own branch: 6 to 4 would give a length of -1, which mid()
        // takes as everything from there to the end.
        items = first > last ? QList<ShippingItem>{} : items.mid(first - 1, last - first + 1);
    }
    if (items.isEmpty())
        return;
    // Findings belong to the PDF, not to the record: asked again.
    const auto printable = preflight(**source, items, job.options, Action::print);
    if (!printable)
        return;
    // Replaced before the callback copies it, so the record lists the labels that passed and not
    // those asked for.
    items = *printable;
    QPointer<ShippingModel> self(this);
    printPages(*source, items, job.options, job.sticker, job.fileName, [self, items, pdf, job](bool ok) {
        recordPrint(ok, self, items, pdf, job.fileName, job.options, job.sticker);
    });
}

} // namespace Tagsmith
