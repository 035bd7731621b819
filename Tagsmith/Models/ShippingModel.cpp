/*
 * Keeps the state of one opened shipping PDF: its bytes, labels, crops, scan and barcode checks.
 * Files are read and scanned on m_scanPool and checks run on m_checkPool, while their results
 * return through QFutureWatcher to the model's own thread, where the members are changed. An
 * opened file goes through load() to rescan() and applyScan(), and a finished scan or a crop edit
 * leads on to checkBarcodes(). Work may finish after the state has moved on, so results carry a
 * generation, a scan number or a copy of the request and are dropped when these no longer match.
 * An edit calls registerUndo() before it changes anything, because the snapshot is taken in that
 * call.
 */
#include "Tagsmith/Models/ShippingModel.h"

#include "Tagsmith/Models/BenchModel.h"

#include "Core/Background.h"
#include "Core/Files.h"
#include "Core/Json.h"
#include "Model/BuiltIns.h"
#include "Shipping/QuarterTurns.h"
#include "Shipping/ShippingJob.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrent>

#include <cmath>
#include <csignal>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Tagsmith {

using namespace VodudAde;

namespace {

// What reading a file off the GUI thread found: the bytes and the parsed
// document, or a message.
struct Opened {
    QByteArray data;
    ShippingModel::Document document;
    // When this is set the document is empty, though data may already hold the bytes of a file
    // that was read but couldn't be opened as a PDF.
    std::optional<ShippingSource::Message> refusal;
};

ShippingModel::Document readOpened(const std::shared_ptr<WorkerPDF>& source)
{
    ShippingModel::Document document;
    document.source = source;
    const int count = source->numberOfPages();
    document.pageSizes.reserve(count);
    for (int number = 1; number <= count; ++number) {
        const auto page = source->page(number);
        // A page that can't be had still takes a place in the list, so entry i stays the size of
        // page i + 1. pageSize() answers for such an empty entry with its default.
        document.pageSizes << (page ? page->uprightSize() : QSizeF());
    }
    document.redactionPages = source->redactionPages();
    return document;
}

// Owns the worker it is given: when the file can't be read the worker is dropped unused, otherwise
// it passes into the WorkerPDF. Messages show the bare file name, not the path.
Opened readPDF(const QString& path, qint64 maxBytes, std::unique_ptr<PdfWorker> worker)
{
    const QString name = QFileInfo(path).fileName();
    Opened opened;
    auto data = Files::read(path, maxBytes);
    if (!data) {
        opened.refusal = ShippingSource::unreadableFileMessage(name, data.error());
        return opened;
    }
    opened.data = std::move(*data);
    const auto source = WorkerPDF::open(opened.data, std::move(worker));
    if (!source) {
        opened.refusal = WorkerPDF::message(source.error(), name);
        return opened;
    }
    opened.document = readOpened(*source);
    return opened;
}

} // namespace

// Call this only from pool threads: an unprivileged thread normally can't raise its priority
// again, so the window's thread would stay slow for good.
void ShippingModel::lowerPriority()
{
    // Linux keeps a nice value per thread: at 10, a scan gets about a
    // tenth of a processor that the window wants too.
    thread_local bool lowered = false;
    // Pool threads are used again for later tasks, so the flag spares them a repeated system call.
    // It is kept per thread, as the nice value is.
    if (lowered)
        return;
    lowered = true;
    // The thread's own id is passed so that just this thread is slowed, not the main one. The
    // result is ignored: if the call fails, the work merely runs at its former priority.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10);
}

// A PDF that can't be opened gives the same empty Document as empty bytes, and the reason is lost;
// open() goes through readPDF() instead, which keeps it for a message.
ShippingModel::Document ShippingModel::readDocument(const QByteArray& pdf, std::unique_ptr<PdfWorker> worker)
{
    if (pdf.isEmpty())
        return {};
    const auto source = WorkerPDF::open(pdf, worker ? std::move(worker) : std::make_unique<PdfWorker>());
    return source ? readOpened(*source) : Document{};
}

std::unique_ptr<PdfWorker> ShippingModel::takeWorker()
{
    // Moving from m_spare leaves it null, and the next lines refill it at once, so the following
    // document finds a worker already started. Without a spare the new worker is returned
    // unstarted.
    auto worker =
        m_spare ? std::move(m_spare) : std::make_unique<PdfWorker>(PdfWorker::defaultProgram(), m_workerLimits);
    m_spare = std::make_unique<PdfWorker>(PdfWorker::defaultProgram(), m_workerLimits);
    m_spare->start();
    return worker;
}

void ShippingModel::setWorkerLimits(const PdfWorkerLimits& limits)
{
    m_workerLimits = limits;
    // The old spare was started under the former limits, so it is replaced. Workers already handed
    // out keep the limits they were made with.
    m_spare = std::make_unique<PdfWorker>(PdfWorker::defaultProgram(), m_workerLimits);
    m_spare->start();
}

void ShippingModel::refuse(const std::shared_ptr<WorkerPDF>& document, PdfWorker::Failure failure)
{
    // One broken document can fail many checks in a row, so it is reported once: m_refused stays
    // set until setDocument() takes other bytes. Failures of a document no longer shown are passed
    // over.
    if (!document || document != m_document || m_refused)
        return;
    m_refused = true;
    const auto message = WorkerPDF::message(failure, m_fileName);
    m_bench->post(message.title, message.detail);
}

// The lambda copies m_quickTests while m_watch is being built, so m_quickTests must be declared
// before m_watch in the class.
ShippingModel::ShippingModel(BenchModel& bench, QString supportFolder)
    : m_bench(&bench),
      m_supportFolder(std::move(supportFolder)),
      m_watch([worker = m_quickTests](const QByteArray& bytes) { return looksLikeShippingLabel(*worker, bytes); })
{
    // The first document's worker starts with the tab, not when a file comes.
    m_spare = std::make_unique<PdfWorker>();
    m_spare->start();
    m_checkPool.setMaxThreadCount(1);
    m_memoryPath = QDir(m_supportFolder).filePath(QStringLiteral("layouts.json"));
    const StoredRead<CropMemory> memory = CropMemory::read(m_memoryPath);
    m_memory = memory.value;
    // The base is the state last read or saved, which saveMemory() passes along with the present
    // one. It moves up only after a successful save, so a change that failed to save is still a
    // difference at the next one.
    m_memoryBase = memory.value;
    // An unreadable file is left alone here; it is moved aside only when saveMemory() first has
    // something to write.
    m_memoryToMoveAside = memory.unreadable();
    const QByteArray stored = m_bench->settings().value(QLatin1String(optionsKey)).toByteArray();
    if (!stored.isEmpty()) {
        const QJsonDocument document = QJsonDocument::fromJson(stored);
        if (document.isObject()) {
            // No PDF is loaded yet, so the rescan and the checks that setOptions() may ask for
            // return at once.
            if (auto decoded = ShippingOptions::fromJson(document.object()))
                setOptions(*decoded);
        }
    }
    QPointer<ShippingModel> self(this);
    connect(&m_watch, &FolderWatch::labelFound, this, [self](const QString& path) {
        if (!self)
            return;
        // Set before the signal goes out, so a listener that comes to look already finds the
        // offer.
        self->setOffer(path);
        emit self->attentionWanted();
    });
    // A download the PDF reader gave up on is passed over; the user hears
    // which one, as when opening it.
    connect(&m_watch, &FolderWatch::fileRefused, this, [self](const QString& path, PdfWorker::Failure failure) {
        if (!self)
            return;
        const auto message = WorkerPDF::message(failure, QFileInfo(path).fileName());
        self->m_bench->post(message.title, message.detail);
    });
}

ShippingModel::~ShippingModel()
{
    // A running scan stops at its next page instead of holding up the exit;
    // a save's conversion has no pages to stop at, so its worker is ended,
    // and so is the worker of a label's check under way, which may be
    // another document's and could take a slow page's whole deadline.
    newScanNumber();
    m_checkQueue.clear();
    // The thread pools wait in their destructors for running tasks. Ending the process a task is
    // waiting on lets that task return, so the exit isn't held up.
    const pid_t converting = m_converting && m_convertingDocument ? m_convertingDocument->processId() : 0;
    const pid_t checking = m_checkingDocument ? m_checkingDocument->processId() : 0;
    for (const pid_t process : {converting, checking}) {
        // Zero stands for no process here, and kill() with 0 would signal the application's whole
        // process group.
        if (process > 0)
            ::kill(process, SIGKILL);
    }
}

// MARK: - State

void ShippingModel::setSelected(int index)
{
    // The index isn't checked against m_items; selectedItem(), turn() and resetCrop() treat one
    // outside the list as no selection. An empty list therefore goes with index 0.
    if (index == m_selected)
        return;
    m_selected = index;
    emit selectedChanged();
    m_bench->featureChanged(BenchModel::Property::shipping);
}

std::optional<ShippingItem> ShippingModel::selectedItem() const
{
    if (m_selected < 0 || m_selected >= m_items.size())
        return std::nullopt;
    return m_items[m_selected];
}

QList<std::optional<ConversionCheck>> ShippingModel::checksFor(const QList<ShippingItem>& items) const
{
    // The result has the length and order of `items`. With labels 3 and 7 and a check stored only
    // for 7, it is an empty entry followed by the check of 7.
    QList<std::optional<ConversionCheck>> checks;
    for (const ShippingItem& item : items) {
        const auto check = m_checks.constFind(item.id);
        checks << (check != m_checks.cend() ? std::optional(*check) : std::nullopt);
    }
    return checks;
}

QList<PrintedCheck::Finding> ShippingModel::printedFindings() const
{
    return ShippingJob::printedFindings(checksFor(m_items));
}

QSizeF ShippingModel::pageSize(int page) const
{
    if (page >= 0 && page < m_pageSizes.size()) {
        const QSizeF size = m_pageSizes[page];
        // NaN already fails the comparisons with 0, and isfinite() rejects infinity. Everything
        // unusable falls through to US Letter in points: 8.5 × 72 = 612 by 11 × 72 = 792.
        if (size.width() > 0 && size.height() > 0 && std::isfinite(size.width()) && std::isfinite(size.height()))
            return size;
    }
    return QSizeF(612, 792);
}

void ShippingModel::setItems(const QList<ShippingItem>& items)
{
    // Callers change a copy of m_items and pass it here. Changing m_items in place would leave
    // nothing to compare, and neither signal would be sent.
    if (items == m_items)
        return;
    m_items = items;
    emit itemsChanged();
    m_bench->featureChanged(BenchModel::Property::shipping);
}

void ShippingModel::setScanning(bool scanning)
{
    if (m_scanning == scanning)
        return;
    m_scanning = scanning;
    emit scanningChanged();
}

void ShippingModel::setOpening(bool opening)
{
    if (m_opening == opening)
        return;
    m_opening = opening;
    emit openingChanged();
}

void ShippingModel::setDocument(const QByteArray& pdf, const QString& fileName, std::shared_ptr<WorkerPDF> source,
                                const QList<int>& redactionPages)
{
    // An empty and a null QByteArray compare equal, hence the second test: load() sets m_pdf to
    // null first, and empty bytes that aren't null must still count as a change.
    const bool bytesChanged = pdf != m_pdf || pdf.isNull() != m_pdf.isNull();
    // With the same bytes, `source` and `redactionPages` are ignored and the present worker goes
    // on, as when undo only takes back a crop.
    if (bytesChanged) {
        m_pdf = pdf;
        m_documentID = QUuid::createUuid();
        // A document kept only for undo gives up its worker until it is back,
        // and its checks still waiting are dropped: none would be kept.
        if (m_document && m_document != source)
            m_document->release();
        m_document = std::move(source);
        // Must follow the assignment: the filter keeps the requests whose document is the new
        // m_document.
        m_checkQueue.removeIf([this](const CheckRequest& request) { return request.document != m_document; });
        m_refused = false;
        m_redactionPages = redactionPages;
    }
    const bool nameChanged = fileName != m_fileName;
    m_fileName = fileName;
    if (bytesChanged || nameChanged) {
        emit documentChanged();
        m_bench->featureChanged(BenchModel::Property::shipping);
    }
}

// MARK: - Settings

void ShippingModel::setOptions(const ShippingOptions& options)
{
    const ShippingOptions previous = m_options;
    // Assigned before anything below runs, since rescan() and checkBarcodes() read m_options
    // rather than the argument.
    m_options = options;
    if (!(options == previous))
        emit optionsChanged();
    if (options.preset != previous.preset)
        rescan();
    // Checks are made for one label size and resolution, so a change to either voids them all.
    // After a change of preset, applyScan() asks for checks again once the new labels are there.
    if (!(options.size == previous.size) || options.print.dpi != previous.print.dpi)
        checkBarcodes();
    storeOptions();
}

void ShippingModel::storeOptions()
{
    const auto bytes = m_options.encode();
    if (!bytes)
        return;
    m_bench->settings().setValue(QLatin1String(optionsKey), *bytes);
}

QList<LabelTemplate> ShippingModel::stickerTemplates() const
{
    QList<LabelTemplate> result;
    // Built-in templates come first, so stickerTemplate(), which takes the first match, prefers a
    // built-in one should a saved template have the same id.
    for (const QList<LabelTemplate>* list : {&BuiltIns::templates(), &m_bench->savedTemplates()}) {
        for (const LabelTemplate& tmpl : *list) {
            if (tmpl.kind == LabelKind::sticker)
                result << tmpl;
        }
    }
    return result;
}

std::optional<LabelTemplate> ShippingModel::stickerTemplate() const
{
    if (!m_options.sticker)
        return std::nullopt;
    for (const LabelTemplate& tmpl : stickerTemplates()) {
        if (tmpl.id == *m_options.sticker)
            return tmpl;
    }
    return std::nullopt;
}

// MARK: - Undo

ShippingModel::Snapshot ShippingModel::snapshot() const
{
    // Values are matched to the members by position. Of the options only the preset is kept, so
    // undo leaves size and resolution alone. Holding m_document keeps the document's object alive
    // for as long as the step exists.
    return {m_pdf, m_fileName, m_items, m_pageCount, m_pageSizes, m_selected, m_options.preset, m_memory,
            m_document, m_redactionPages};
}

void ShippingModel::registerUndo(const QString& name)
{
    // The state before the edit is restored by undo; the state undo leaves
    // is taken at that moment and restored by redo.
    auto before = std::make_shared<Snapshot>(snapshot());
    // Stays empty until undo runs, which is soon enough since redo can only follow it. Taken that
    // late, it also holds what arrived after the edit, such as the labels a scan found once the
    // file was open.
    auto after = std::make_shared<Snapshot>();
    QPointer<ShippingModel> self(this);
    m_bench->registerStep(
        name,
        [self, before, after] {
            if (!self)
                return;
            *after = self->snapshot();
            self->restore(*before);
        },
        [self, after] {
            if (self)
                self->restore(*after);
        });
}

void ShippingModel::restore(const Snapshot& state)
{
    newScanNumber();
    setScanning(false);
    setDocument(state.pdf, state.fileName, state.document, state.redactionPages);
    // Page sizes are put back before setItems() sends its signals, so a listener that calls
    // pageSize() for a restored label gets the right page.
    m_pageCount = state.pageCount;
    m_pageSizes = state.pageSizes;
    setItems(state.items);
    if (m_selected != state.selected)
        setSelected(state.selected);
    if (state.preset != m_options.preset) {
        ShippingOptions options = m_options;
        options.preset = state.preset;
        setOptions(options);
        // The restored labels stand: the scan the new preset started is void.
        newScanNumber();
        setScanning(false);
    }
    // Corrections remembered or forgotten by the undone edit go back too, both here and in the
    // file; otherwise the next scan would start from them again.
    m_memory = state.memory;
    saveMemory();
    if (m_bench->tab() != BenchModel::Tab::shipping)
        m_bench->setTab(BenchModel::Tab::shipping);
    // Checks aren't part of a snapshot, so they are made afresh for all restored labels.
    checkBarcodes();
}

// MARK: - Opening and scanning

quint64 ShippingModel::newScanNumber()
{
    // m_scanVersion is the model's own counter, and the shared atomic is the copy that running
    // scans read. If scan 4 is running and 5 is stored, its test 5 != 4 tells it to stop, and
    // applyScan() drops whatever it still delivers.
    m_latestScan->store(++m_scanVersion);
    return m_scanVersion;
}

void ShippingModel::chooseFile()
{
    if (!m_panels.open)
        return;
    // The panel may run for a long time, and the model may be gone when it returns.
    QPointer<ShippingModel> self(this);
    const auto path = m_panels.open({QStringLiteral("Choose a shipping label PDF (8.5 × 11 or A4, or already 4 × 6)."),
                                     QStringLiteral("Open"), QString(), false});
    if (path && self)
        self->open(*path);
}

void ShippingModel::open(const QString& path)
{
    // If a second file is opened while the first is being read, the first finishes with generation
    // 1 against 2 and is dropped. The opening state then stays on for the second.
    const quint64 generation = ++m_openGeneration;
    const QString name = QFileInfo(path).fileName();
    setOpening(true);
    // A lambda holding the unique_ptr itself couldn't be copied; the shared_ptr around it keeps
    // `read` copyable. The worker is moved out when `read` runs, so it can serve one run only.
    auto worker = std::make_shared<std::unique_ptr<PdfWorker>>(takeWorker());
    auto* watcher = new QFutureWatcher<Opened>(this);
    // Connected before setFuture(), so that even a read that ends at once is noticed.
    connect(watcher, &QFutureWatcher<Opened>::finished, this, [this, watcher, generation, name] {
        watcher->deleteLater();
        if (generation != m_openGeneration || watcher->future().resultCount() == 0)
            return; // a newer open replaces this one
        setOpening(false);
        const Opened opened = watcher->future().result();
        if (opened.refusal) {
            m_bench->post(opened.refusal->title, opened.refusal->detail);
            return;
        }
        const Document& document = opened.document;
        // Refused before load(), so the current document and the undo history stay as they are.
        // With 3 of 3 pages redacted the file is turned down; with 2 of 3 it loads, and
        // reportRedactions() names the two.
        if (!document.redactionPages.isEmpty() && document.redactionPages.size() >= document.pageSizes.size()) {
            m_bench->post(QChar(0x201C) + name + QStringLiteral("” can’t be converted"),
                          ShippingJob::redactionNote(document.redactionPages));
            return;
        }
        load(opened.data, name, document, std::nullopt);
    });
    const auto read = [path, worker] {
        lowerPriority();
        return readPDF(path, maxPDFBytes, std::move(*worker));
    };
    const auto failed = [name](const QString& why) {
        Opened refused;
        refused.refusal = ShippingSource::unreadableFileMessage(name, {Files::ReadFailure::Kind::unreadable, why});
        return refused;
    };
    watcher->setFuture(QtConcurrent::run(&m_scanPool, Background::guarded(read, failed)));
}

void ShippingModel::load(const QByteArray& pdf, const QString& fileName,
                         const std::optional<QList<ShippingItem>>& items)
{
    // Unlike open(), this reads the PDF on the calling thread, which waits until all page sizes
    // are known.
    load(pdf, fileName, readDocument(pdf, takeWorker()), items);
}

// `pdf` is taken by value because m_pdf is cleared before it is used: a reference to m_pdf itself
// would be emptied with it.
void ShippingModel::load(QByteArray pdf, const QString& fileName, const Document& document,
                         const std::optional<QList<ShippingItem>>& items)
{
    registerUndo(QStringLiteral("Open Shipping Label"));
    // Even identical bytes are another document: the pictures of the
    // previous one must not be reused.
    m_pdf = QByteArray();
    setDocument(pdf, fileName, document.source, document.redactionPages);
    // A scan of the previous document still running must not land here.
    newScanNumber();
    setScanning(false);
    // The old labels go before the new page sizes come, so no signal finds a label of one document
    // beside the sizes of another.
    setItems({});
    if (!m_checks.isEmpty()) {
        // Checks are found by label id alone, so one left behind would pass for the check of a new
        // label with the same id.
        m_checks.clear();
        emit checksChanged();
    }
    setSelected(0);
    m_pageSizes = document.pageSizes;
    m_pageCount = int(m_pageSizes.size());
    if (m_bench->tab() != BenchModel::Tab::shipping)
        m_bench->setTab(BenchModel::Tab::shipping);
    // Given labels need no scan. Since applyScan() won't run for them, the redaction note and the
    // checks are asked for here.
    if (items) {
        setItems(*items);
        reportRedactions();
        checkBarcodes();
    } else {
        rescan();
    }
}

void ShippingModel::reportRedactions()
{
    if (m_redactionPages.isEmpty())
        return;
    m_bench->post(QStringLiteral("Some pages can’t be converted"), ShippingJob::redactionNote(m_redactionPages));
}

void ShippingModel::rescan()
{
    if (m_pdf.isEmpty())
        return;
    const quint64 number = newScanNumber();
    // The task works on copies taken here on the model's thread, so later edits can't change them
    // under it. The captured pointer also keeps the document alive until the scan has reported.
    const std::shared_ptr<WorkerPDF> document = m_document;
    const ShippingPreset preset = m_options.preset;
    const CropMemory memory = m_memory;
    setScanning(true);
    // The scan asks between pages whether it is still the newest, so a
    // superseded scan stops instead of finishing up to 200 pages for nothing.
    const auto latest = m_latestScan;
    auto* watcher = new QFutureWatcher<ScanResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, number, document] {
        watcher->deleteLater();
        if (watcher->future().resultCount() > 0)
            applyScan(watcher->future().result(), number, document);
    });
    watcher->setFuture(QtConcurrent::run(&m_scanPool, Background::guardedOr([document, preset, memory, number, latest]() -> ScanResult {
        lowerPriority();
        if (!document)
            return std::nullopt;
        return document->scan(preset, memory, [latest, number] { return latest->load() != number; });
    })));
}

void ShippingModel::applyScan(const ScanResult& result, quint64 number, const std::shared_ptr<WorkerPDF>& document)
{
    // Returns before the scanning state is cleared, since that now belongs to a newer scan. Code
    // that voids a scan with newScanNumber() without starting another must therefore call
    // setScanning(false) itself, as load() and restore() do.
    if (number != m_scanVersion)
        return;
    setScanning(false);
    // An error means the worker failed, and refuse() says so. A result without a scan is no
    // failure: it counts as no labels found.
    if (!result) {
        setItems({});
        refuse(document, result.error());
        return;
    }
    const auto& scan = *result;
    setItems(scan ? scan->items : QList<ShippingItem>());
    setSelected(0);
    if (!m_checks.isEmpty()) {
        m_checks.clear();
        emit checksChanged();
    }
    const ShippingDetector::ShippingScan found = scan.value_or(ShippingDetector::ShippingScan{});
    // Pages left unread for time are named instead: they may hold the label.
    if (m_items.isEmpty() && m_redactionPages.isEmpty() && !(scan && !scan->slowPages.isEmpty()))
        m_bench->post(ShippingJob::noLabelTitle(m_fileName), ShippingJob::noLabelNote(found));
    // One scan may post several messages. With no label, a redacted page and a slow page, the "no
    // label" message is left out and the other two are posted.
    reportRedactions();
    if (!m_items.isEmpty())
        if (const auto missed = ShippingJob::missedNote(found))
            m_bench->post(ShippingJob::missedTitle, *missed);
    if (scan && !scan->slowPages.isEmpty()) {
        const auto slow = document->slowPagesMessage(scan->slowPages);
        m_bench->post(slow.title, slow.detail);
    }
    checkBarcodes();
}

// MARK: - Editing

void ShippingModel::turn(int steps)
{
    if (m_selected < 0 || m_selected >= m_items.size())
        return;
    registerUndo(steps < 0 ? QStringLiteral("Turn Left") : QStringLiteral("Turn Right"));
    QList<ShippingItem> items = m_items;
    items[m_selected].turn = QuarterTurns::adding(items[m_selected].turn, steps);
    setItems(items);
    // rememberCrop() reads the label from m_items, so the turned list has to be stored first.
    rememberCrop(m_selected);
}

void ShippingModel::adjustCrop(int index, const QRectF& crop)
{
    if (index < 0 || index >= m_items.size())
        return;
    const QSizeF page = pageSize(m_items[index].page);
    // normalized() turns a rectangle dragged leftwards or upwards the right way round before it is
    // cut to the page. On a page 612 wide, a crop from x = 600 with width 100 keeps 12 points,
    // less than the 18 required, and is ignored.
    const QRectF clipped = crop.normalized() & QRectF(QPointF(0, 0), page);
    if (clipped.isEmpty() || clipped.width() < 18 || clipped.height() < 18)
        return;
    const QRectF rounded(std::round(clipped.x()), std::round(clipped.y()), std::round(clipped.width()),
                         std::round(clipped.height()));
    // Compared after rounding, so a drag from x = 100 to 100.3 comes back to 100 and adds no undo
    // step.
    if (sameRect(rounded, m_items[index].crop))
        return;
    registerUndo(QStringLiteral("Adjust Crop"));
    QList<ShippingItem> items = m_items;
    items[index].crop = rounded;
    setItems(items);
    rememberCrop(index);
}

void ShippingModel::resetCrop()
{
    if (m_selected < 0 || m_selected >= m_items.size())
        return;
    registerUndo(QStringLiteral("Reset Crop"));
    QList<ShippingItem> items = m_items;
    ShippingItem& item = items[m_selected];
    item.crop = item.detectedCrop;
    item.turn = item.detectedTurn;
    item.remembered = false;
    // Without this the next scan would be given the remembered crop again. The snapshot taken
    // above still holds it, so undo brings it back.
    m_memory.forget(item.layoutKey);
    const int id = item.id;
    setItems(items);
    saveMemory();
    checkBarcodes(QList<int>{id});
}

void ShippingModel::chooseLayout(ShippingPreset preset)
{
    if (preset == m_options.preset)
        return;
    // The scan that setOptions() starts will replace the labels, corrected ones included; this
    // step is what keeps them for undo.
    registerUndo(QStringLiteral("Choose Layout"));
    ShippingOptions options = m_options;
    options.preset = preset;
    setOptions(options);
}

void ShippingModel::rememberCrop(int index)
{
    // The index isn't checked here: turn() and adjustCrop() have done so. Both have registered
    // their undo step too, so the change to m_memory is undone with the edit.
    QList<ShippingItem> items = m_items;
    ShippingItem& item = items[index];
    // Back where the scan put it (turned left then right, say): the label is
    // automatic again, and nothing needs remembering for its layout.
    if (sameRect(item.crop, item.detectedCrop) && item.turn == item.detectedTurn) {
        m_memory.forget(item.layoutKey);
        item.remembered = false;
    } else {
        m_memory.remember(item.layoutKey, item.crop, item.turn,
                          Files::secondsSince2001(QDateTime::currentDateTimeUtc()));
        item.remembered = true;
    }
    const int id = item.id;
    setItems(items);
    saveMemory();
    checkBarcodes(QList<int>{id});
}

void ShippingModel::saveMemory()
{
    if (m_memoryToMoveAside) {
        // If the unreadable file can't be moved, nothing is written over it and the flag stays
        // set, so the next save tries again.
        const auto aside = Files::setAside(m_memoryPath);
        if (!aside) {
            m_bench->post(QStringLiteral("The crop couldn’t be remembered"), aside.error());
            return;
        }
        if (*aside)
            m_bench->post(QStringLiteral("The remembered crops couldn’t be read"),
                          Files::keptAs(QStringLiteral("They were"), **aside)
                              + QStringLiteral(", and the crops you correct are remembered in their place."));
        m_memoryToMoveAside = false;
    }
    // Layout by layout into what another copy of Tagsmith may have saved;
    // the crops shown here stay this copy's own.
    if (auto saved = m_memory.saveChange(m_memoryPath, m_memoryBase))
        m_memoryBase = m_memory;
    else
        m_bench->post(QStringLiteral("The crop couldn’t be remembered"), saved.error());
}

// MARK: - Checks

void ShippingModel::checkBarcodes(const std::optional<QList<int>>& ids)
{
    if (m_pdf.isEmpty())
        return;
    // A label asked again goes to the back of the line in its new state.
    m_checkQueue.removeIf([&](const CheckRequest& request) { return !ids || ids->contains(request.item.id); });
    bool removed = false;
    // Without `ids` all labels are queued; with {7} only label 7 is. A check already running isn't
    // stopped: runChecks() compares its request with the label when it ends.
    for (const ShippingItem& item : m_items) {
        if (ids && !ids->contains(item.id))
            continue;
        // remove() has to stand on the left of ||. The other way round, the first removal would
        // make `removed` true and the remaining old checks would never be removed.
        removed = m_checks.remove(item.id) > 0 || removed;
        // The request carries all that the check depends on, so the pool thread reads no members
        // and the result can later be compared with the state of that time.
        m_checkQueue << CheckRequest{m_pdf, m_document, item, QSizeF(m_options.size.width, m_options.size.height),
                                     m_options.print.dpi};
    }
    if (removed)
        emit checksChanged();
    runChecks();
}

void ShippingModel::runChecks()
{
    // One check runs at a time. Each finished one calls this again, which works through the queue
    // until it is empty.
    if (m_checking || m_checkQueue.isEmpty())
        return;
    m_checking = true;
    const CheckRequest request = m_checkQueue.takeFirst();
    // Kept so that the destructor can find the process of the check under way.
    m_checkingDocument = request.document;
    auto* watcher = new QFutureWatcher<std::optional<ConversionCheck>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, request] {
        watcher->deleteLater();
        // Cleared before runChecks() is called below, which would otherwise return at once and
        // leave the queue standing.
        m_checking = false;
        m_checkingDocument.reset();
        const auto result = watcher->future().resultCount() > 0 ? watcher->future().result() : std::nullopt;
        // Stored only while it still describes the label as it is now.
        const auto current = std::find_if(m_items.cbegin(), m_items.cend(),
                                          [&](const ShippingItem& item) { return item.id == request.item.id; });
        // If label 3 is turned during its check, the turn no longer matches and the result is
        // dropped; the turn has already queued a new check.
        const bool stillSo = current != m_items.cend() && sameRect(current->crop, request.item.crop) &&
                             current->turn == request.item.turn && request.pdf == m_pdf &&
                             request.size == QSizeF(m_options.size.width, m_options.size.height) &&
                             request.dpi == m_options.print.dpi;
        if (result && stillSo) {
            m_checks.insert(request.item.id, *result);
            emit checksChanged();
        }
        // Asked even when the result is out of date, since the worker may have failed all the
        // same. refuse() sorts out other documents and repeats.
        if (request.document) {
            if (const auto failure = request.document->failure())
                refuse(request.document, *failure);
        }
        runChecks();
    });
    watcher->setFuture(QtConcurrent::run(&m_checkPool, Background::guardedOr([request]() -> std::optional<ConversionCheck> {
        lowerPriority();
        // Labels count pages from 0 and page() from 1, so a label with page 0 asks for page(1).
        // check() takes the label's own number.
        if (!request.document || !request.document->page(request.item.page + 1))
            return std::nullopt;
        const auto check = request.document->check(request.item.page, request.item.crop, request.item.turn,
                                                   request.size, request.dpi);
        return check ? std::optional(*check) : std::nullopt;
    })));
}

// MARK: - The watched folder

void ShippingModel::setOffer(const std::optional<QString>& path)
{
    if (path == m_offer)
        return;
    m_offer = path;
    emit offerChanged();
}

void ShippingModel::chooseWatchFolder()
{
    if (!m_panels.open)
        return;
    QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // A download folder that doesn't exist isn't suggested; the panel then gets an empty starting
    // folder.
    if (!QFileInfo(downloads).isDir())
        downloads.clear();
    QPointer<ShippingModel> self(this);
    const auto folder = m_panels.open({QStringLiteral("Choose the folder your browser saves downloads to. New shipping "
                                                      "label PDFs there are offered for printing. Nothing in it is "
                                                      "moved or deleted."),
                                       QStringLiteral("Watch"), downloads, true});
    if (folder && self)
        self->saveWatchFolder(*folder);
}

void ShippingModel::saveWatchFolder(const QString& folder)
{
    // The folder is kept by its absolute path; one that can't be listed
    // now would be passed over at every start.
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable()) {
        m_bench->post(QStringLiteral("That folder can’t be watched"),
                      QChar(0x201C) + info.fileName() + QStringLiteral("” can’t be read. Choose another folder."));
        return;
    }
    // Saved before watching is tried: if the start fails, setWatching(true) can still find the
    // folder and try again.
    m_bench->settings().setValue(QLatin1String(FolderWatch::settingsKey), info.absoluteFilePath());
    watchFolder(info.absoluteFilePath());
}

void ShippingModel::watchFolder(const QString& folder)
{
    // Stays empty when the start fails, so a folder watched until now is no longer shown as
    // watched.
    std::optional<QString> watched;
    if (m_watch.start(folder)) {
        watched = m_watch.folder();
    } else {
        m_bench->post(QChar(0x201C) + QFileInfo(folder).fileName() + QStringLiteral("” can’t be watched"),
                      QStringLiteral("Choose the folder again."));
    }
    if (watched != m_watchedFolder) {
        m_watchedFolder = watched;
        emit watchedFolderChanged();
    }
}

void ShippingModel::setWatching(bool on)
{
    if (on) {
        // Already watching, or no folder saved: nothing happens and nothing is posted. Switching
        // off leaves the saved folder in the settings, so switching on again picks it up.
        if (!m_watchedFolder) {
            if (const auto saved = FolderWatch::savedFolder(m_bench->settings()))
                watchFolder(*saved);
        }
    } else if (m_watchedFolder) {
        m_watch.stop();
        m_watchedFolder.reset();
        emit watchedFolderChanged();
    }
}

} // namespace Tagsmith
