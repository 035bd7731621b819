// The structural edits of the design (templates, sheets, lines, printer
// setup) and the print-history actions of the editor model.
#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Models/BenchModel.h"
#include "Tagsmith/Models/Printing.h"

#include "Batch/FieldMapping.h"
#include "Core/Files.h"
#include "Core/Text.h"
#include "Images/LabelImages.h"
#include "Model/BuiltIns.h"
#include "Output/LabelPages.h"
#include "Output/SheetLayout.h"
#include "Render/PrintGeometry.h"

#include <QApplication>
#include <algorithm>
#include <QFileDialog>
#include <QPainter>
#include <QtConcurrent>
#include <algorithm>

using namespace VodudAde;

namespace Tagsmith {

namespace {

std::optional<LabelTemplate> withID(const QList<LabelTemplate>& templates, const QUuid& id)
{
    for (const LabelTemplate& tmpl : templates)
        if (tmpl.id == id)
            return tmpl;
    return std::nullopt;
}

} // namespace

// MARK: - Templates

void BenchModel::applyColorTheme(const ColorTheme& theme)
{
    registerUndo(UndoAction::colourTheme);
    setTemplate(theme.apply(m_template));
}

void BenchModel::chooseTemplate(const LabelTemplate& tmpl)
{
    registerUndo(UndoAction::chooseTemplate);
    setTemplate(m_table ? FieldMapping::autoMap(tmpl, m_table->headers) : tmpl);
    setBaseTemplateID(tmpl.id);
    setSelectedField(m_template.fields.isEmpty() ? std::nullopt : std::optional<QUuid>(m_template.fields.first().id));
}

bool BenchModel::isBasedOnSavedTemplate() const
{
    return baseTemplate().has_value();
}

std::optional<LabelTemplate> BenchModel::baseTemplate() const
{
    if (!m_baseTemplateID)
        return std::nullopt;
    return withID(m_savedTemplates, *m_baseTemplateID);
}

void BenchModel::beginSaveAsTemplate()
{
    setNewTemplateName(isBasedOnSavedTemplate()
                           ? m_template.name
                           : m_template.name + QStringLiteral(" (") + m_template.size.name() + u')');
    setAskingTemplateName(true);
}

void BenchModel::saveAsTemplate(const QString& name)
{
    LabelTemplate copy = m_template;
    copy.id = QUuid::createUuid();
    if (!name.trimmed().isEmpty() && !QString(name).remove(u' ').remove(u'\t').isEmpty())
        copy.name = name;
    saveTemplate(copy);
}

void BenchModel::updateBaseTemplate()
{
    if (!m_baseTemplateID || !isBasedOnSavedTemplate()) {
        beginSaveAsTemplate();
        return;
    }
    LabelTemplate copy = m_template;
    copy.id = *m_baseTemplateID;
    saveTemplate(copy);
}

void BenchModel::saveTemplate(const LabelTemplate& tmpl)
{
    if (const auto saved = m_library.save(tmpl); !saved) {
        // Room on the disk is no help to a template too large to read back.
        post(QStringLiteral("The template couldn’t be saved"),
             saved.error().tooLarge
                 ? saved.error().message
                 : Text::sentences(saved.error().message,
                                   QStringLiteral("Check this computer has free space, then try Save as Template "
                                                  "again.")));
        return;
    }
    setSavedTemplates(m_library.load());
    editTemplate([&](LabelTemplate& design) { design.name = tmpl.name; });
    setBaseTemplateID(tmpl.id);
}

void BenchModel::deleteTemplate(const QUuid& id)
{
    const std::optional<LabelTemplate> found = withID(m_savedTemplates, id);
    if (!found)
        return;
    if (const auto removed = m_library.remove(id); !removed) {
        // Nothing was removed; the list is read again all the same, so it
        // shows what the folder holds.
        setSavedTemplates(m_library.load());
        post(QStringLiteral("The template couldn’t be deleted"),
             Text::sentences(removed.error().message, QStringLiteral("Quit and reopen the app, then try again.")));
        return;
    }
    setSavedTemplates(m_library.load());
    const bool wasBase = m_baseTemplateID == id;
    if (wasBase)
        setBaseTemplateID(std::nullopt);
    const LabelTemplate deleted = *found;
    QPointer<BenchModel> self(this);
    registerStep(
        undoName(UndoAction::deleteTemplate),
        [self, deleted, wasBase] {
            if (self)
                self->restoreDeletedTemplate(deleted, wasBase);
        },
        [self, id, wasBase] {
            // Redo deletes again; the step itself stays on the stack.
            if (!self)
                return;
            if (const auto removed = self->m_library.remove(id); !removed) {
                self->post(QStringLiteral("The template couldn’t be deleted"),
                           Text::sentences(removed.error().message,
                                           QStringLiteral("Quit and reopen the app, then try again.")));
                return;
            }
            self->setSavedTemplates(self->m_library.load());
            if (wasBase && self->m_baseTemplateID == id)
                self->setBaseTemplateID(std::nullopt);
        });
}

void BenchModel::restoreDeletedTemplate(const LabelTemplate& tmpl, bool wasBase)
{
    if (const auto saved = m_library.save(tmpl); !saved) {
        post(QStringLiteral("The template couldn’t be brought back"),
             saved.error().tooLarge
                 ? saved.error().message
                 : Text::sentences(saved.error().message,
                                   QStringLiteral("Check this computer has free space, then try Edit > Undo again.")));
        return;
    }
    setSavedTemplates(m_library.load());
    if (wasBase)
        setBaseTemplateID(tmpl.id);
}

// MARK: - Sheets and printer setup

void BenchModel::chooseSheet(const std::optional<QString>& sheet)
{
    if (sheet == m_template.sheet)
        return;
    registerUndo(UndoAction::chooseSheet);
    editTemplate([&](LabelTemplate& design) {
        design.sheet = sheet;
        if (const auto layout = sheet ? SheetLayout::layout(*sheet) : std::nullopt) {
            design.size = layout->label;
            design.print.rotate = false;
            if (design.print.dpi == 203)
                design.print.dpi = 600;
        }
    });
    if (m_sheetStart == 1)
        scheduleSave();
    else
        setSheetStart(1);
}

void BenchModel::printAlignmentPage()
{
    const auto layout = sheetLayout(m_template);
    if (!layout)
        return;
    const PrinterCalibrations calibrations = m_calibrations;
    const QPointF nudge(m_template.print.offsetX, m_template.print.offsetY);
    const SheetLayout sheet = *layout;
    printUncalibratedPageTo(printRoad(), QStringLiteral("Alignment Test – Avery ") + sheet.id,
                            PaperInfo::size(sheet.paper),
                            [calibrations, nudge, sheet](Canvas& canvas, const ProtectedPrint::Destination& to) {
                                // The page carries the nudge and the correction of the
                                // printer it is going to, so it shows where labels will land.
                                LabelRenderer::drawAlignmentPage(sheet, canvas,
                                                                 calibrations.calibration(to.printerName), nudge);
                            });
}

CalibrationPage BenchModel::setupTarget() const
{
    if (const auto layout = sheetLayout(m_template))
        return CalibrationPage(PaperInfo::size(layout->paper), m_template.size.unit, true);
    PrintSettings print;
    print.rotate = m_template.print.rotate;
    return CalibrationPage(PrintGeometry(m_template.size, print).paper, m_template.size.unit, false);
}

void BenchModel::drawSetupPage(Canvas& canvas, const CalibrationPage& page) const
{
    LabelRenderer::drawCalibrationPage(page, canvas);
}

void BenchModel::savePrinterSetup(const QString& printer, const Calibration& calibration)
{
    PrinterCalibrations calibrations = m_calibrations;
    calibrations.setCalibration(printer, calibration);
    // Saved into the file as another copy of Tagsmith may have left it: its
    // printers come along, and this one's change is kept for this run
    // even when the save fails.
    const auto saved = PrinterCalibrations::saveChange(m_calibrationsPath, printer, calibration, calibrations);
    setCalibrations(saved ? *saved : calibrations);
    if (!saved)
        post(QStringLiteral("The printer setup couldn’t be saved"),
             Files::saysWhatHelps(saved.error())
                 ? saved.error()
                 : Text::sentences(saved.error(),
                                   QStringLiteral("Check this computer has free space, then save it again.")));
}

// MARK: - Lines

QString BenchModel::uniqueFieldName(const QString& base) const
{
    const auto taken = [this](const QString& name) {
        return std::any_of(m_template.fields.begin(), m_template.fields.end(),
                           [&](const LabelField& field) { return field.name == name; });
    };
    if (!taken(base))
        return base;
    for (int n = 2;; ++n) {
        const QString name = base + u' ' + QString::number(n);
        if (!taken(name))
            return name;
    }
}

void BenchModel::addField(FieldKind kind)
{
    registerUndo(UndoAction::addField);
    LabelField field = LabelField::create(kind);
    if (kind == FieldKind::text)
        field.name = uniqueFieldName(QStringLiteral("Text"));
    else if (kind == FieldKind::image)
        field.name = uniqueFieldName(QStringLiteral("Logo"));
    editTemplate([&](LabelTemplate& design) { design.fields.append(field); });
    setSelectedField(field.id);
    if (kind == FieldKind::image)
        choosePicture(field.id);
}

namespace {
qsizetype indexOf(const LabelTemplate& tmpl, const std::optional<QUuid>& id)
{
    if (!id)
        return -1;
    for (qsizetype i = 0; i < tmpl.fields.size(); ++i)
        if (tmpl.fields[i].id == *id)
            return i;
    return -1;
}
} // namespace

bool BenchModel::canMoveField(int offset) const
{
    const qsizetype i = indexOf(m_template, m_selectedField);
    return i >= 0 && i + offset >= 0 && i + offset < m_template.fields.size();
}

void BenchModel::moveField(int offset)
{
    if (!canMoveField(offset))
        return;
    const qsizetype i = indexOf(m_template, m_selectedField);
    registerUndo(UndoAction::moveField);
    editTemplate([&](LabelTemplate& design) {
        design.fields.swapItemsAt(i, i + offset);
        design.fields.first().sameRow = false;
    });
}

void BenchModel::removeField()
{
    const qsizetype i = indexOf(m_template, m_selectedField);
    if (i < 0)
        return;
    registerUndo(UndoAction::removeField);
    editTemplate([&](LabelTemplate& design) {
        design.fields.removeAt(i);
        if (!design.fields.isEmpty())
            design.fields.first().sameRow = false;
    });
    const auto& fields = m_template.fields;
    setSelectedField(fields.isEmpty() ? std::nullopt
                                      : std::optional<QUuid>(fields[std::min(i, fields.size() - 1)].id));
}

void BenchModel::selectAdjacentField(int offset)
{
    const qsizetype count = m_template.fields.size();
    if (count == 0)
        return;
    const qsizetype i = indexOf(m_template, m_selectedField);
    const qsizetype next = i < 0 ? 0 : ((i + offset) % count + count) % count;
    setSelectedField(m_template.fields[next].id);
}

// MARK: - Pictures and address labels

void BenchModel::choosePicture(const QUuid& field)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QWidget* window = Kit::frontWindow();
    auto* dialog = new QFileDialog(
        window, QStringLiteral("Choose a logo or picture. A copy is kept with Tagsmith, so the original can move."),
        QString(),
        QStringLiteral("Pictures and PDF (*.png *.jpg *.jpeg *.gif *.bmp *.tif *.tiff *.webp *.pdf);;All files (*)"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Use Picture"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    QPointer<BenchModel> self(this);
    connect(dialog, &QFileDialog::fileSelected, this, [self, field](const QString& path) {
        if (self && !path.isEmpty())
            self->usePicture(field, path);
    });
    dialog->open();
}

void BenchModel::usePicture(const QUuid& field, const QString& path)
{
    const auto stored = LabelImages::shared().add(path);
    if (!stored) {
        post(QStringLiteral("That picture couldn’t be used"),
              Text::sentences(errorDescription(stored.error()),
                             QStringLiteral("Choose another picture, or save this one as PNG or JPEG first.")));
        return;
    }
    const qsizetype i = indexOf(m_template, field);
    if (i < 0)
        return; // the line has gone; the copy stays in the store
    registerUndo(UndoAction::choosePicture);
    editTemplate([&](LabelTemplate& design) { design.fields[i].imageFile = *stored; });
}

void BenchModel::makeAddressLabels(const SpreadsheetTable& table, const QString& builtInName)
{
    const std::optional<LabelTemplate> found = BuiltIns::named(builtInName);
    if (!found)
        return;
    registerUndo(UndoAction::makeAddressLabels);
    setWorkbook(std::nullopt);
    setSheetNames({});
    if (m_sheetIndex != 0)
        setSheetIndex(0);
    setTemplate(*found);
    setBaseTemplateID(found->id);
    applyTable(table);
    setSelectedField(m_template.fields.isEmpty() ? std::nullopt : std::optional<QUuid>(m_template.fields.first().id));
    setTab(Tab::preview);
}

// MARK: - Print history

void BenchModel::recordJob(const LabelJobData& job, qint64 count, const std::optional<QString>& note)
{
    QStringList parts;
    if (job.table)
        parts << job.table->sourceName;
    if (const auto layout = sheetLayout(job.template_))
        parts << QStringLiteral("Avery ") + layout->id;
    else
        parts << job.template_.size.name();
    if (job.markdown) {
        QString currency = QStringLiteral("$");
        for (const LabelField& field : job.template_.fields)
            if (field.kind == FieldKind::price) {
                currency = field.currency;
                break;
            }
        parts << job.markdown->title(currency);
    }
    if (note)
        parts << *note;
    parts.removeAll(QString());

    PrintJob stored;
    stored.record.id = QUuid::createUuid();
    stored.record.date = QDateTime::currentDateTimeUtc();
    stored.record.kind = PrintRecord::Kind::labels;
    stored.record.title = job.template_.name;
    stored.record.detail = parts.join(QStringLiteral(" · "));
    stored.record.count = count;
    stored.labels = job;
    recordShippingJob(stored, std::nullopt);
}

void BenchModel::recordShippingJob(const PrintJob& job, const std::optional<QByteArray>& pdf)
{
    // Writes go one after the other on one low-priority thread, so two jobs
    // finishing together never race for the index.
    m_historyWorker.setMaxThreadCount(1);
    const PrintHistory store = m_printHistory;
    QPointer<BenchModel> self(this);
    m_historyWorker.start(
        [self, store, job, pdf] {
            const auto added = store.add(job, pdf, PrintHistory::limit);
            const QList<PrintRecord> records = added ? store.load() : QList<PrintRecord>{};
            const QString error = added ? QString() : added.error();
            QMetaObject::invokeMethod(self, [self, records, error] {
                if (!self)
                    return;
                if (error.isEmpty())
                    self->setHistory(records);
                else
                    self->post(QStringLiteral("The print history couldn’t be saved"), error);
            });
        },
        QThread::LowPriority);
}

void BenchModel::waitForHistoryWrites()
{
    m_historyWorker.waitForDone();
    QCoreApplication::sendPostedEvents(this);
}

void BenchModel::reprint(const PrintRecord& record, qint64 first, qint64 last, bool all)
{
    const auto job = m_printHistory.readJob(record.id);
    if (!job && !job.error().missing) {
        // A file that is there but can't be read is kept, with its record.
        post(QStringLiteral("That job can’t be printed again"), job.error().message);
        return;
    }
    if (!job) {
        // The record is taken out of the store too, so that the message's
        // "removed" stays true after the next reload of the list; a PDF
        // copy that is still there is kept.
        if (const auto removed = m_printHistory.unlist(record.id); removed) {
            post(QStringLiteral("That job can’t be printed again"),
                 QStringLiteral("Its saved copy is missing. It’s removed from the list."));
            setHistory(m_printHistory.load());
        } else {
            post(QStringLiteral("That job can’t be printed again"), QStringLiteral("Its saved copy is missing."));
        }
        return;
    }
    const QString note = all ? QStringLiteral("reprint")
                             : QStringLiteral("reprint of ") + QString::number(first) + QChar(0x2013)
                                 + QString::number(last);
    if (const ShippingJobData* shipping = job->shippingJob()) {
        // The converter prints shipping jobs again from their PDF copy; a
        // missing copy is reported and the record stays listed.
        const auto pdf = m_printHistory.pdf(record.id);
        if (!pdf) {
            post(QStringLiteral("That job can’t be printed again"), QStringLiteral("Its copy of the PDF is missing."));
            return;
        }
        std::optional<std::pair<qint64, qint64>> range;
        if (!all) {
            const auto clamped = PrintHistory::range(first, last, shipping->items.size());
            if (!clamped)
                return;
            range = std::pair<qint64, qint64>(clamped->first, clamped->second);
        }
        setShowHistory(false);
        m_shipping->printAgain(*pdf, *shipping, range);
        return;
    }
    const LabelJobData* data = job->labelJob();
    if (!data)
        return;
    LabelJobData printed = *data;
    QList<ResolvedLabel> labels = data->labels();
    if (!all) {
        if (const auto range = PrintHistory::range(first, last, labels.size())) {
            const qint64 length = range->second - range->first + 1;
            labels = labels.mid(range->first - 1, length);
            // The new record holds just this range, placed from a fresh
            // sheet, so printing it again gives these labels and no others.
            printed.first = std::max<std::int64_t>(data->first.value_or(0), 0) + range->first - 1;
            printed.limit = length;
            printed.sheetStart = 1;
        }
    }
    if (labels.isEmpty())
        return;
    setShowHistory(false);
    printLabels(printed, std::move(labels), note, all);
}

void BenchModel::openJob(const PrintRecord& record)
{
    const auto job = m_printHistory.job(record.id);
    if (!job)
        return;
    if (const ShippingJobData* shipping = job->shippingJob()) {
        // A job whose PDF copy is gone can't be opened: said, and the sheet stays.
        const auto pdf = m_printHistory.pdf(record.id);
        if (!pdf) {
            post(QStringLiteral("That job can’t be opened"), QStringLiteral("Its copy of the PDF is missing."));
            return;
        }
        setShowHistory(false);
        m_shipping->openJob(*pdf, *shipping);
        return;
    }
    const LabelJobData* data = job->labelJob();
    if (!data) {
        setShowHistory(false);
        return;
    }
    setShowHistory(false);
    registerUndo(UndoAction::openJob);
    setTable(data->table);
    setTemplate(data->template_);
    setQuantityColumn(data->quantityColumn);
    setCopies(data->copies < 1 ? 1 : int(std::min<std::int64_t>(data->copies, INT_MAX)));
    setMarkdown(data->markdown);
    setMarkdownRows(data->markdownRows);
    setSheetStart(int(std::clamp<std::int64_t>(data->sheetStart, 1, INT_MAX)));
    setBaseTemplateID(std::nullopt);
    setSelectedField(data->template_.fields.isEmpty() ? std::nullopt
                                                      : std::optional<QUuid>(data->template_.fields.first().id));
    setPreviewRow(0);
    setTab(Tab::preview);
}

void BenchModel::deleteJob(PrintRecord record)
{
    const auto removed = m_printHistory.delete_(record.id);
    if (!removed) {
        post(QStringLiteral("The job couldn’t be deleted"), removed.error());
        return;
    }
    setHistory(m_printHistory.load());
    if (!*removed)
        return;
    const PrintHistory::Removed gone = **removed;
    QPointer<BenchModel> self(this);
    registerStep(
        undoName(UndoAction::deleteJob),
        [self, gone] {
            if (self)
                self->restoreJob(gone.job, gone.pdf);
        },
        [self, record] {
            // Redo deletes again; the step itself stays on the stack.
            if (!self)
                return;
            if (const auto removed = self->m_printHistory.delete_(record.id); !removed) {
                self->post(QStringLiteral("The job couldn’t be deleted"), removed.error());
                return;
            }
            self->setHistory(self->m_printHistory.load());
        });
}

void BenchModel::restoreJob(const PrintJob& job, const std::optional<QByteArray>& pdf)
{
    const auto added = m_printHistory.add(job, pdf, PrintHistory::limit);
    if (!added) {
        post(QStringLiteral("The job couldn’t be restored"), added.error());
        return;
    }
    setHistory(m_printHistory.load());
    // A full history of newer jobs trims the restored one at once: the undo
    // did nothing, and says so.
    const QUuid id = job.record.id;
    if (std::ranges::any_of(*added, [&](const PrintRecord& trimmed) { return trimmed.id == id; }))
        post(QStringLiteral("The job couldn’t be restored"),
             QStringLiteral("The history keeps the %1 newest jobs, and they are all newer than this one.")
                 .arg(PrintHistory::limit));
}

} // namespace Tagsmith
