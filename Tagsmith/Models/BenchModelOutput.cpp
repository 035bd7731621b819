// The editor model's road from "Print Labels…", "Save as PDF…" and "Save as
// PNG Pictures…" to paper or files.
#include "Tagsmith/Kit/ExportPanels.h"
#include "Tagsmith/Models/BenchModel.h"
#include "Tagsmith/Models/Printing.h"

#include "Batch/Batch.h"
#include "Core/Background.h"
#include "Core/Files.h"
#include "Format/PriceFormat.h"
#include "Model/PrinterInk.h"
#include "Model/Symbology.h"
#include "Output/LabelExport.h"
#include "Output/SheetLayout.h"
#include "Output/SheetPages.h"
#include "Render/PrintGeometry.h"

#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QSaveFile>
#include <QtConcurrent>

using namespace VodudAde;

namespace Tagsmith {

// MARK: - Requests

void BenchModel::output(Output kind)
{
    if (m_tab == Tab::shipping) {
        m_shipping->start(kind != Output::print);
        return;
    }
    if (m_tab == Tab::envelopes) {
        m_envelopes->request(kind != Output::print);
        return;
    }
    if (m_size.count < 1) {
        post(QStringLiteral("No labels to print"),
             QStringLiteral("Every row’s quantity is 0. Change the quantity column or the numbers in it."));
        return;
    }
    rebuildNow();
    int count = 0;
    for (const BatchIssue& problem : problems())
        if (problem.label < m_size.count)
            ++count;
    if (count > 0) {
        setPendingProblems(ProblemCheck{kind, count});
        return;
    }
    continueOutput(kind);
}

void BenchModel::continueOutput(Output kind)
{
    setPendingProblems(std::nullopt);
    perform(kind);
}

void BenchModel::showProblems()
{
    setPendingProblems(std::nullopt);
    if (makeBatchInput().usesSheet()) {
        setTab(Tab::data);
        return;
    }
    const auto found = problems();
    if (!found.isEmpty()) {
        setSelectedField(found.first().fieldID);
        setTab(Tab::design);
    }
}

LabelJobData BenchModel::makeLabelJobData() const
{
    LabelJobData job;
    job.template_ = m_template;
    job.table = m_table;
    job.quantityColumn = m_quantityColumn;
    job.copies = m_copies;
    job.printDate = m_printDate;
    job.sheetStart = m_sheetStart;
    job.markdown = m_markdown;
    job.markdownRows = m_markdownRows;
    return job;
}

QString BenchModel::exportBaseName() const
{
    QString name = m_template.name;
    if (m_table) {
        const QString source = QFileInfo(m_table->sourceName).completeBaseName();
        if (!source.isEmpty())
            name = source + QStringLiteral(" – ") + m_template.name;
    }
    return LabelExport::safeName(name);
}

void BenchModel::perform(Output kind)
{
    const BatchInput input = makeBatchInput();
    QList<ResolvedLabel> labels = Batch::expand(input, std::nullopt, m_size.rowCounts);
    const LabelJobData job = makeLabelJobData();
    switch (kind) {
    case Output::print:
        printLabels(job, std::move(labels), std::nullopt, true);
        return;
    case Output::pdf:
        savePDF(labels);
        return;
    case Output::png:
        if (!labels.isEmpty())
            savePNG(labels, m_template, exportBaseName());
        return;
    }
}

// Prints resolved labels of a job: on sheets from the job's first free
// position (`fromStart`) or from position 1, else one label a page. A job
// that printed is recorded with the note: the labels on the pages chosen in
// the print panel, each run of pages as a job of its own that prints the
// same labels again.
void BenchModel::printLabels(const LabelJobData& job, QList<ResolvedLabel> labels, const std::optional<QString>& note,
                             bool fromStart)
{
    if (labels.isEmpty())
        return;
    PrintEnvironment& environment = printRoad();
    QPointer<BenchModel> self(this);
    const qint64 count = labels.size();
    const LabelTemplate& tmpl = job.template_;
    // The first and last label (0-based) of each page.
    QList<std::pair<qint64, qint64>> pageLabels;
    std::shared_ptr<PagedPrintView> view;
    QString title = tmpl.name;
    bool progress = count > 20;
    const auto layout = sheetLayout(tmpl);
    if (layout) {
        const int start = fromStart ? int(std::clamp<std::int64_t>(job.sheetStart, 1, INT_MAX)) : 1;
        auto sheets = SheetPages::pages(count, *layout, start);
        if (sheets.isEmpty())
            return;
        for (const auto& sheet : sheets) {
            qint64 first = count, last = -1;
            for (const SheetPages::Slot& slot : sheet) {
                first = std::min<qint64>(first, slot.label);
                last = std::max<qint64>(last, slot.label);
            }
            pageLabels.append({first, last});
        }
        const qint64 pages = sheets.size();
        view = std::make_shared<PagedPrintView>(PaperInfo::size(layout->paper), pages, m_calibrations,
                                                drawSheetJobPage(labels, std::move(sheets), tmpl, *layout));
        title += QStringLiteral(" – Avery ") + layout->id;
        progress = pages > 3;
    } else {
        for (qint64 i = 0; i < count; ++i)
            pageLabels.append({i, i});
        view = std::make_shared<PagedPrintView>(PrintGeometry(tmpl.size, tmpl.print).paper, count, m_calibrations,
                                                drawRollJobPage(labels, tmpl));
    }
    auto completion = [self, job, count, note, view, pageLabels, sheets = bool(layout)](bool ok) {
        if (!ok || !self)
            return;
        for (const auto& [firstPage, lastPage] : view->printed()) {
            const qint64 first = pageLabels.value(firstPage).first;
            const qint64 last = pageLabels.value(lastPage).second;
            if (last < first)
                continue;
            if (first == 0 && last == count - 1) {
                self->recordJob(job, count, note);
                continue;
            }
            LabelJobData part = job;
            part.first = job.first.value_or(0) + first;
            part.limit = last - first + 1;
            // A later sheet starts at its first position.
            if (sheets && firstPage > 0)
                part.sheetStart = 1;
            self->recordJob(part, last - first + 1, note);
        }
    };
    runPrintJob(environment, view, title, progress, false, completion);
}

PrintEnvironment& BenchModel::printRoad()
{
    PrintEnvironment& environment = printEnvironment();
    environment.monitor = m_printers;
    QPointer<BenchModel> self(this);
    environment.report = [self](const QString& title, const QString& detail) {
        if (self)
            self->post(title, detail);
    };
    return environment;
}

// MARK: - Facts about the batch

std::optional<qint64> BenchModel::sheetCount() const
{
    const auto layout = sheetLayout(m_template);
    if (!layout)
        return std::nullopt;
    return SheetPages::pageCount(m_size.count, *layout, m_sheetStart);
}

std::optional<QString> BenchModel::capMessage() const
{
    return m_size.capMessage(QLocale());
}

bool BenchModel::printsBlackOnly() const
{
    if (!m_template.usesColor() || sheetLayout(m_template))
        return false;
    const auto printer = m_printers->currentPrinter();
    if (!printer)
        return false;
    if (const auto answer = m_printers->colorOverride(printer->name))
        return !*answer;
    return PrinterInk::isLabelPrinter(printer->name, printer->model);
}

QString BenchModel::spokenDescription(const ResolvedLabel& label) const
{
    QStringList parts;
    for (const LabelField& field : m_template.fields) {
        const QString value = label.value(field.id);
        if (value.isEmpty())
            continue;
        switch (field.kind) {
        case FieldKind::price:
            if (const auto price = PriceFormat::parts(value, field.currency, field.priceNotation))
                parts << price->plain();
            else
                parts << value;
            break;
        case FieldKind::barcode:
            parts << VodudAde::title(field.symbology) + QStringLiteral(" barcode ") + value;
            break;
        case FieldKind::image:
            parts << QStringLiteral("picture");
            break;
        default:
            parts << value;
        }
    }
    return parts.isEmpty() ? QStringLiteral("Empty label") : parts.join(QStringLiteral(", "));
}

// MARK: - Exports

void BenchModel::runExport(const QString& title, int total,
                           std::function<std::optional<Message>(std::function<bool(int)>)> work)
{
    // One export at a time: a second request while one runs is refused
    // rather than leaving the first running where nothing can cancel it.
    if (m_exportRunning) {
        post(QStringLiteral("Another export is still running"),
             QStringLiteral("Wait for it to finish, or cancel it, then try again."));
        return;
    }
    const ExportProgress progress{QUuid::createUuid(), title, 0, total};
    if (total >= 40)
        setExportProgress(progress);
    m_exportRunning = true;
    auto cancel = std::make_shared<std::atomic_bool>(false);
    m_exportCancel = cancel;
    QPointer<BenchModel> self(this);
    const QUuid id = progress.id;
    m_exportTask = QtConcurrent::run(&Background::pool(), [self, cancel, id, work = std::move(work)] {
        const auto progress = [self, cancel, id](int done) {
            if (cancel->load())
                return false;
            if (done % 10 == 0)
                QMetaObject::invokeMethod(self, [self, id, done] {
                    if (self && self->m_exportProgress && self->m_exportProgress->id == id) {
                        ExportProgress moved = *self->m_exportProgress;
                        moved.done = done;
                        self->setExportProgress(moved);
                    }
                });
            return true;
        };
        const std::optional<Message> result = Background::guarded(
            [&] { return work(progress); },
            [](const QString& why) { return std::optional(Message::make(QStringLiteral("The export stopped"), why)); })();
        QMetaObject::invokeMethod(self, [self, id, result] {
            if (!self)
                return;
            self->m_exportRunning = false;
            self->m_exportCancel.reset();
            if (self->m_exportProgress && self->m_exportProgress->id == id)
                self->setExportProgress(std::nullopt);
            if (result)
                self->setMessage(result);
        });
    });
}

void BenchModel::cancelExport()
{
    if (m_exportCancel)
        m_exportCancel->store(true);
}

void BenchModel::waitForExport()
{
    m_exportTask.waitForFinished();
    QCoreApplication::sendPostedEvents(this);
}

void BenchModel::savePDF(const QList<ResolvedLabel>& labels)
{
    const LabelTemplate tmpl = m_template;
    const auto layout = sheetLayout(tmpl);
    const int start = m_sheetStart;
    const qint64 count = labels.size();
    QString message;
    if (layout) {
        const qint64 sheets = SheetPages::pageCount(count, *layout, start);
        message = QStringLiteral("Save %1 labels on %2 sheet%3 of Avery %4 as a PDF. Print it at 100% (Actual Size).")
                      .arg(QString::number(count), QString::number(sheets), sheets == 1 ? QString() : "s", layout->id);
    } else if (count == 1) {
        message = QStringLiteral("Save the label as a PDF.");
    } else {
        message = QStringLiteral("Save %1 labels as a PDF, one per page.").arg(count);
    }
    const auto path = m_panels.chooseFile(
        {QStringLiteral("Save as PDF"), exportBaseName() + QStringLiteral(".pdf"), message, QStringLiteral("pdf")});
    if (!path)
        return;
    const QString target = *path;
    runExport(QStringLiteral("Saving %1 labels as a PDF…").arg(QLocale().toString(count)), int(count),
              [labels, tmpl, layout, start, target](std::function<bool(int)> progress) -> std::optional<Message> {
                  // Written straight into the atomic file, so a failure or a
                  // cancel leaves whatever was there before.
                  if (const auto allowed = Files::replaceable(target); !allowed)
                      return Message::make(QStringLiteral("The PDF couldn’t be saved"), allowed.error());
                  QSaveFile file(target);
                  if (!file.open(QIODevice::WriteOnly))
                      return Message::make(QStringLiteral("The PDF couldn’t be saved"), file.errorString());
                  const auto pages = [&progress](std::int64_t done) { return progress(int(done)); };
                  const auto written = layout ? LabelExport::writeSheetPDF(file, labels, tmpl, *layout, start, pages)
                                              : LabelExport::writePDF(file, labels, tmpl, pages);
                  if (!written) {
                      file.cancelWriting();
                      if (written.error().kind == PdfPages::Failure::cancelled)
                          return std::nullopt;
                      return Message::make(QStringLiteral("The PDF couldn’t be saved"), written.error().message);
                  }
                  if (const auto committed = Files::commit(file); !committed)
                      return Message::make(QStringLiteral("The PDF couldn’t be saved"), committed.error());
                  return std::nullopt;
              });
}

namespace {

// The resolution of PNG exports: the design's when above 300 dpi, else 300.
int pngDPI(const LabelTemplate& tmpl)
{
    return tmpl.print.dpi > 300 ? int(std::min<qint64>(tmpl.print.dpi, 2400)) : 300;
}

// One picture per label into the folder, never replacing a file: a taken
// name becomes "name 2.png", "name 3.png" … A picture that cannot be made or
// written is counted and the rest still go out; the message at the end
// counts them and keeps the first one's reason, with the advice about the
// folder when the folder is what refused. Cancelling says nothing.
std::optional<BenchModel::Message> writePNGs(const QString& folder, const QList<ResolvedLabel>& labels,
                                             const LabelTemplate& tmpl, int dpi, const QString& baseName,
                                             const std::function<bool(int)>& progress)
{
    LabelExport::Progress done;
    if (progress)
        done = [&progress](std::int64_t n) { return progress(int(n)); };
    const auto result = LabelExport::writePNGs(folder, labels, tmpl, dpi, baseName, done);
    if (result.cancelled || result.failed == 0)
        return std::nullopt;
    QStringList detail;
    if (!result.firstFailure.isEmpty())
        detail << (result.firstFailure.endsWith(u'.') ? result.firstFailure : result.firstFailure + u'.');
    if (result.unwritten > 0)
        detail << QStringLiteral("Check that the folder can be written to.");
    return BenchModel::Message::make(
        QStringLiteral("%1 of %2 files couldn’t be saved").arg(result.failed).arg(labels.size()), detail.join(u' '));
}

} // namespace

void BenchModel::savePNG(const QList<ResolvedLabel>& labels, const LabelTemplate& tmpl, const QString& baseName)
{
    if (labels.isEmpty())
        return;
    const int dpi = pngDPI(tmpl);
    if (labels.size() == 1) {
        const auto path = m_panels.chooseFile(
            {QStringLiteral("Save as PNG"), baseName + QStringLiteral(".png"),
             QStringLiteral("Save the label as a PNG at %1 dpi.").arg(dpi), QStringLiteral("png")});
        if (!path)
            return;
        const auto data = LabelExport::png(labels.first(), tmpl, dpi);
        if (!data) {
            // Said rather than doing nothing: the user asked for a file.
            post(QStringLiteral("The PNG couldn’t be saved"),
                 LabelExport::pictureRefusal(tmpl, dpi)
                     .value_or(QStringLiteral("The label couldn’t be drawn as a picture at %1 dpi.").arg(dpi)));
            return;
        }
        if (const auto written = Files::writeAtomically(*path, *data); !written)
            post(QStringLiteral("The PNG couldn’t be saved"), written.error());
        return;
    }
    const auto folder = m_panels.chooseFolder(
        {QStringLiteral("Save as PNG Pictures"), QStringLiteral("Save Here"),
         QStringLiteral("Choose a folder for %1 PNG files (%2 dpi).").arg(labels.size()).arg(dpi)});
    if (!folder)
        return;
    savePNGs(*folder, labels, tmpl, dpi, baseName);
}

void BenchModel::savePNGs(const QString& folder, const QList<ResolvedLabel>& labels, const LabelTemplate& tmpl,
                          int dpi, const QString& baseName)
{
    const int total = int(labels.size());
    runExport(QStringLiteral("Saving %1 PNG files…").arg(QLocale().toString(total)), total,
              [folder, labels, tmpl, dpi, baseName](std::function<bool(int)> progress) {
                  return writePNGs(folder, labels, tmpl, dpi, baseName, progress);
              });
}

} // namespace Tagsmith
