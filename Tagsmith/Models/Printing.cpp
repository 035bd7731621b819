/*
 * Turns label jobs into a PDF drawn page by page, then either saves that PDF as a file or hands it
 * to a print queue. runPrintJob has a PrintChoice filled in, by the print panel unless the
 * environment asks in its own way, and printPages draws the chosen pages through
 * PagedPrintView::drawPage. A queue's job goes from the finished spool to a pool thread, while
 * submitWhileAnswering keeps the window alive. Protected jobs take the same drawing path, wrapped
 * as a ProtectedPrint operation. Two statics tie calls together: the list that keeps pending
 * completions alive, and the flag that makes runPrintJob turn down a second job while one is being
 * sent.
 */
#include "Tagsmith/Models/Printing.h"

#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Models/PrintPanel.h"
#include "Tagsmith/Models/PrintQueue.h"
#include "Tagsmith/Models/PrintSpool.h"

#include "Core/Background.h"
#include "Core/Text.h"

#include "Output/LabelPages.h"
#include "Output/PDFFindings.h"
#include "Output/PreparedLabels.h"
#include "Render/PrintGeometry.h"
#include "Shipping/ShippingJob.h"
#include "PdfWorker/WorkerPDF.h"
#include "Shipping/ShippingSource.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QLabel>
#include <QMutexLocker>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <QScopeGuard>
#include <QStringList>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

using namespace VodudAde;

namespace Tagsmith {

// ---- PagedPrintView ----

PagedPrintView::PagedPrintView(QSizeF page, qint64 count, PrinterCalibrations calibrations, DrawPage drawPage)
    : m_page(page)
    , m_count(std::max<qint64>(count, 0))
    , m_calibrations(std::move(calibrations))
    , m_drawPage(std::move(drawPage))
{
    // Q_ASSERT is compiled out of release builds, so a page without a height can still reach the
    // methods below; pagesIn tests the height itself before dividing by it.
    Q_ASSERT(page.width() > 0 && page.height() > 0);
}

// For drawings that need to know where the page goes. The delegated constructor leaves m_drawPage
// empty and m_drawPageTo is set afterwards; drawPage looks at m_drawPageTo first, and such a
// function is given neither a calibration nor an ink mode.
PagedPrintView::PagedPrintView(QSizeF page, qint64 count, DrawPageTo drawPage)
    : PagedPrintView(page, count, PrinterCalibrations{}, DrawPage{})
{
    m_drawPageTo = std::move(drawPage);
}

QRectF PagedPrintView::frame() const
{
    // The pages lie below one another without gaps, so three pages of 100 × 50 points make a frame
    // of 100 × 150. With no pages the height is 0.
    return QRectF(0, 0, m_page.width(), m_page.height() * double(m_count));
}

// Counts from 1, unlike drawPage and pagesIn, which count from 0. With pages 50 high, n = 3 starts
// at y = 100. The number isn't checked against the page count.
QRectF PagedPrintView::rectForPage(qint64 n) const
{
    return QRectF(0, double(n - 1) * m_page.height(), m_page.width(), m_page.height());
}

// Gives the first and last page a rectangle reaches, 0-based and both inclusive. With three pages
// 50 high, a rectangle from y = 60 to 90 gives floor(1.2) = 1 and ceil(1.8) = 2, so {1, 2}:
// rounding the lower edge up can add the page after the last one touched.
std::optional<std::pair<qint64, qint64>> PagedPrintView::pagesIn(const QRectF& rect) const
{
    const double height = m_page.height();
    if (m_count < 1 || !(height > 0))
        return std::nullopt;
    const double top = std::floor(rect.y() / height);
    const double bottom = std::ceil((rect.y() + rect.height()) / height);
    // An infinite or NaN edge has to stop here: NaN fails each comparison below and would reach
    // the cast to qint64, which is undefined for it.
    if (!std::isfinite(top) || !std::isfinite(bottom))
        return std::nullopt;
    // Both ends are limited while still doubles, because casting a double outside qint64's range
    // is undefined. A rectangle starting below the last page gets first = m_count, which is
    // greater than last, and so yields no pages; a bottom of -1 or less does the same from above.
    const qint64 first = top < 0 ? 0 : top > double(m_count) ? m_count : qint64(top);
    const qint64 last = bottom > double(m_count - 1) ? m_count - 1 : bottom < -1 ? -1 : qint64(bottom);
    if (last < first)
        return std::nullopt;
    return std::pair{first, last};
}

Calibration PagedPrintView::calibration(const ProtectedPrint::Destination& destination) const
{
    // Calibration belongs to a physical printer. A file gets none, so its pages keep their exact
    // positions whatever corrections the user saved.
    if (!ProtectedPrint::goesToPrinter(destination))
        return Calibration::none();
    return m_calibrations.calibration(destination.printerName);
}

InkMode PagedPrintView::inkMode(const ProtectedPrint::Destination& destination, const QString& model) const
{
    // A file is drawn in colour. For a printer, the answer comes from the ink table that
    // runPrintJob puts into the view before asking for a choice, together with the model known for
    // the queue.
    if (!ProtectedPrint::goesToPrinter(destination))
        return InkMode::color;
    return m_inks.mode(destination.printerName, model);
}

// Draws the pages a rectangle reaches, in the stacked coordinates of frame(). Calibration and ink
// are settled once before the loop, since the destination is the same for the whole call.
void PagedPrintView::drawRect(QPainter& painter, const QRectF& rect, const ProtectedPrint::Destination& destination,
                              const QString& model) const
{
    if (!painter.isActive())
        return;
    const auto pages = pagesIn(rect);
    if (!pages)
        return;
    const Calibration correction = calibration(destination);
    const InkMode ink = inkMode(destination, model);
    for (qint64 i = pages->first; i <= pages->second; ++i) {
        painter.save();
        // Moves the origin to the top of this page, so drawing functions work from their own 0,0.
        // The save and restore around it keep the shifts from adding up: with pages 50 high, page
        // index 2 is moved by 100, not by 0 + 50 + 100.
        painter.translate(0, double(i) * m_page.height());
        // The scale is 1.0 because the painter's units are taken as points here; printPages passes
        // the writer's resolution divided by 72 instead.
        drawPage(painter, i, correction, ink, 1.0, destination);
        painter.restore();
    }
}

void PagedPrintView::drawPage(QPainter& painter, qint64 index, const Calibration& calibration, InkMode ink,
                              qreal pixelsPerPoint, const ProtectedPrint::Destination& destination) const
{
    // An index outside the job or a view without a drawing function draws nothing and reports
    // nothing. printPages still counts such a page as drawn, so callers must pass indexes from
    // pageSpans or pagesIn.
    if ((!m_drawPage && !m_drawPageTo) || index < 0 || index >= m_count)
        return;
    Canvas canvas(painter, m_page, pixelsPerPoint);
    if (m_drawPageTo)
        m_drawPageTo(index, canvas, destination);
    else
        m_drawPage(index, canvas, calibration, ink);
}

// ---- Pages of label jobs ----

PagedPrintView::DrawPage drawRollJobPage(QList<ResolvedLabel> labels, LabelTemplate tmpl)
{
    // Labels are prepared ahead on a pool while the pages are printed in turn.
    auto prepared = std::make_shared<PreparedLabels>(std::move(labels), tmpl);
    // The prepared labels are held by a shared pointer, so copies of the returned function draw
    // from the same set. The template is moved into the capture after PreparedLabels has been
    // built from it; the other way round, the preparation would get an emptied template.
    return [prepared, tmpl = std::move(tmpl)](qint64 index, Canvas& canvas, const Calibration& calibration,
                                              InkMode ink) {
        if (index < 0 || index >= prepared->size())
            return;
        // The renderer gets the template and calibration and calls back with the canvas to draw
        // on. The label has to go onto that `turned` canvas, not onto the outer one, or what the
        // renderer set up for it would be lost.
        LabelRenderer::drawPage(tmpl, canvas, calibration,
                                [&](Canvas& turned) { prepared->draw(index, turned, ink); });
    };
}

PagedPrintView::DrawPage drawSheetJobPage(QList<ResolvedLabel> labels, QList<QList<SheetPages::Slot>> sheets,
                                          LabelTemplate tmpl, SheetLayout layout)
{
    auto prepared = std::make_shared<PreparedLabels>(std::move(labels), tmpl);
    return [prepared, sheets = std::move(sheets), tmpl = std::move(tmpl),
            layout = std::move(layout)](qint64 index, Canvas& canvas, const Calibration& calibration, InkMode ink) {
        // The index counts sheets here, not labels: a sheet can hold several slots, so the limit
        // is the number of sheets and not the size of the prepared set.
        if (index < 0 || index >= sheets.size())
            return;
        LabelRenderer::drawSheet(sheets[index], tmpl, layout, canvas, calibration, false,
                                 [&](qsizetype, const SheetPages::Slot& slot, Canvas& cell) {
                                     // slot.label picks the label out of the prepared set, so the
                                     // layout of slots decides which label lands in which cell.
                                     // The cell's position on the sheet plays no part in the
                                     // choice.
                                     prepared->draw(slot.label, cell, ink);
                                 });
    };
}

namespace {

BlankPages::Why whyBlank(WorkerPDF::Failure failure)
{
    using Failure = WorkerPDF::Failure;
    // Sorts the worker's failures into the three reasons the user is told about. There is no
    // default case, so a compiler that warns about switches points out a new failure kind; until
    // it gets a case of its own, it falls through to `unreadable`.
    switch (failure) {
    case Failure::tooSlow: return BlankPages::Why::tooSlow;
    case Failure::tooComplex:
    case Failure::tooLarge:
    case Failure::stopped: return BlankPages::Why::memory;
    case Failure::damaged:
    case Failure::page:
    case Failure::unavailable:
    case Failure::notDrawn: break;
    }
    return BlankPages::Why::unreadable;
}

} // namespace

PagedPrintView::DrawPage drawShippingJobPage(QList<ShippingPage> pages, std::shared_ptr<WorkerPDF> source,
                                             QList<ShippingItem> items, ShippingOptions options,
                                             std::optional<LabelTemplate> sticker, std::shared_ptr<BlankPages> blank)
{
    return [pages = std::move(pages), source = std::move(source), items = std::move(items),
            options = std::move(options), sticker = std::move(sticker),
            blank = std::move(blank)](qint64 index, Canvas& canvas, const Calibration& calibration, InkMode ink) {
        if (index < 0 || index >= pages.size() || !source)
            return;
        // A sticker is drawn from the options and its template, not from the source PDF, so it
        // skips the picture step and can't end up in the list of blank pages.
        if (pages[index].kind == ShippingPage::Kind::sticker) {
            ShippingJob::drawSticker(options, sticker, canvas, calibration, ink);
            return;
        }
        // area->page counts from 0, while the source's page() is asked with a number one higher;
        // the picture request below takes the 0-based number as it is. Keep the two apart when
        // changing either call.
        const auto area = ShippingJob::sourceArea(pages[index], items);
        if (!area || !source->page(area->page + 1))
            return;
        // Labels go out as the picture their barcode check read: drawn at the
        // printer's resolution without antialiasing.
        const auto picture = source->picture({PdfProtocol::Picture::Kind::label, area->page, area->crop, area->turn,
                                              QSizeF(options.size.width, options.size.height),
                                              double(ShippingRenderer::printResolution(options.print.dpi)), false});
        // The picture can be missing in two ways: an error from the worker, or a result that holds
        // no picture. value_or turns the error into "no picture", so placing fails for both, and
        // then the reason is chosen: an error is translated by whyBlank, while a result that
        // couldn't be placed counts as memory. Pages are noted from 1, as the user reads them.
        if (!ShippingRenderer::placePrinterPicture(picture.value_or(std::nullopt), options.size, options.print, canvas,
                                                   calibration)
            && blank)
            blank->append(int(index) + 1, picture ? BlankPages::Why::memory : whyBlank(picture.error()));
    };
}

// ---- Blank pages ----

void BlankPages::append(int page, Why why)
{
    // The same lock guards both readers below, so a page can be noted while another thread asks
    // for the list.
    QMutexLocker locker(&m_lock);
    m_list.append({page, why});
}

QList<int> BlankPages::pages() const
{
    QList<int> pages;
    {
        QMutexLocker locker(&m_lock);
        for (const auto& [page, why] : m_list)
            pages.append(page);
    }
    // Sorting and removing repeats work on the local copy, after the lock is released. std::unique
    // drops neighbours only, so the sort must come first: 3, 1, 3 becomes 1, 3, 3 and then 1, 3.
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

// A page noted under two reasons appears in the list of each, so these lists can overlap.
// reportBlankPages sorts that out with its `told` list.
QList<int> BlankPages::pages(Why why) const
{
    QList<int> pages;
    {
        QMutexLocker locker(&m_lock);
        for (const auto& [page, pageWhy] : m_list)
            if (pageWhy == why)
                pages.append(page);
    }
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

void reportBlankPages(bool success, const BlankPages& blank,
                      const std::function<void(const QString&, const QString&)>& report,
                      const std::function<void(bool)>& completion)
{
    const QList<int> pages = blank.pages();
    if (!pages.isEmpty() && report) {
        // Each page is told once, under the first reason it failed for.
        QList<int> told;
        QStringList sentences;
        // Makes one sentence per reason from the pages not told yet, so the order of the calls
        // below sets which reason wins. With pages 2 and 5 too slow and 5 and 7 short of memory,
        // the first sentence names 2 and 5, and the last names page 7 alone.
        const auto say = [&](BlankPages::Why why, const QString& because) {
            QList<int> these;
            for (int page : blank.pages(why))
                if (!told.contains(page))
                    these.append(page);
            if (these.isEmpty())
                return;
            told += these;
            sentences << (these.size() == 1 ? QStringLiteral("Page ") : QStringLiteral("Pages "))
                    + PDFFindings::list(these) + QString::fromUtf8(" couldn’t be drawn: ") + because;
        };
        say(BlankPages::Why::tooSlow,
            QString::fromUtf8("its label takes too long to draw. Print again: a label that takes too long is then "
                              "left out and named."));
        say(BlankPages::Why::unreadable,
            QString::fromUtf8("the PDF’s drawing failed there. Download the label again and print the new file."));
        say(BlankPages::Why::memory,
            QString::fromUtf8("this computer ran short of memory for the low-quality pictures the label’s owner "
                              "allows. Print those labels again, a few at a time."));
        report(QStringLiteral("Some labels printed blank"), sentences.join(u' '));
    }
    // A job with a blank page counts as not printed even when the queue took it, so the caller
    // doesn't treat those labels as done. This is told also when there is no report function.
    if (completion)
        completion(success && pages.isEmpty());
}

// ---- Environment ----

PrintEnvironment& printEnvironment()
{
    // Built on first use and shared by the whole process. The reference is to the one object, so a
    // change made through it applies to later jobs started without an environment of their own.
    static PrintEnvironment environment;
    return environment;
}

void PrintEnvironment::askWithPanel(PrintChoice& choice, const PrintPanelOptions& options, QWidget* window,
                                    std::function<void(bool)> answer)
{
    // Widgets need a QApplication; under a plain QCoreApplication, or with no application object,
    // a panel can't be built. The answer is then an immediate refusal, so the caller isn't left
    // waiting.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        answer(false);
        return;
    }
    auto* panel = new PrintPanel(choice, options, window);
    // The two branches differ in when the answer comes. With a window, open() returns at once and
    // the answer follows from the finished signal, so `choice` must still exist then. Without one,
    // exec() blocks and the answer is given before this function returns, which the protected path
    // depends on.
    if (window) {
        // The choice outlives the panel: the road keeps it for the job.
        QObject::connect(panel, &QDialog::finished, panel, [panel, &choice, answer = std::move(answer)](int result) {
            // The panel is still sending its finished signal here, so it may only be deleted once
            // control is back in the event loop. The choice is copied out of it just below, and
            // only on acceptance: a cancelled panel leaves the caller's choice as it was.
            panel->deleteLater();
            if (result == QDialog::Accepted)
                choice = panel->choice();
            answer(result == QDialog::Accepted);
        });
        panel->open();
    } else {
        const int result = panel->exec();
        if (result == QDialog::Accepted)
            choice = panel->choice();
        delete panel;
        answer(result == QDialog::Accepted);
    }
}

// ---- Completions ----

namespace {

// Owns the completions of jobs whose answer is still to come. runPrintJob's callback carries a
// bare pointer, so an entry has to stay here until didRun takes it out.
QList<std::shared_ptr<PrintCompletion>>& runningCompletions()
{
    static QList<std::shared_ptr<PrintCompletion>> running;
    return running;
}

} // namespace

// Takes this object out of the running list before calling back, so running() no longer counts it
// and the callback may start another job. An object that isn't in the list still calls its
// function, but then its owner must keep it alive.
void PrintCompletion::didRun(bool success)
{
    // Keep this object alive until the end of the call.
    std::shared_ptr<PrintCompletion> self;
    auto& running = runningCompletions();
    for (qsizetype i = 0; i < running.size(); ++i) {
        if (running[i].get() == this) {
            self = running.takeAt(i);
            break;
        }
    }
    // Moved out and then cleared, because a moved-from std::function isn't guaranteed to be empty.
    // A second didRun, even one made from inside the callback, therefore calls nothing.
    Done call = std::move(done);
    done = {};
    if (call)
        call(success);
}

qsizetype PrintCompletion::running()
{
    return runningCompletions().size();
}

// ---- The pipeline ----

QPageLayout pageLayoutOf(QSizeF page)
{
    // The paper is the page exactly as drawn, also when it is wider than
    // high: a print queue told "landscape" turns such a page onto paper of
    // the turned size, and a roll printer would get its label sideways.
    // Templates that must print turned say so themselves (PrintSettings.rotate).
    return QPageLayout(QPageSize(page, QPageSize::Point, QString(), QPageSize::ExactMatch), QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Point, QMarginsF(0, 0, 0, 0));
}

// A file name decides over a printer: with printer "Roll" and file "a.pdf" both set, the
// destination has nativeFormat false and an empty printer name, so the job can't reach the queue.
ProtectedPrint::Destination destinationOf(const PrintChoice& choice, bool spooling)
{
    ProtectedPrint::Destination destination;
    destination.spool = spooling;
    destination.nativeFormat = choice.outputFileName.isEmpty();
    destination.outputFileName = choice.outputFileName;
    destination.printerName = destination.nativeFormat ? choice.printer : QString();
    return destination;
}

QueueOptions queueOptions(const PrintChoice& choice, QSizeF page)
{
    QueueOptions options;
    // Replaces an option whose key matches without regard to case, else adds it, so a key isn't
    // sent twice. A "Sides" among the printer's own options takes the place of the "sides" set
    // earlier, with its position in the list kept.
    const auto set = [&options](const QByteArray& key, const QByteArray& value) {
        for (auto& option : options)
            if (qstricmp(option.first.constData(), key.constData()) == 0) {
                option = {key, value};
                return;
            }
        options.emplaceBack(key, value);
    };
    set("media", choice.paper.isEmpty() ? pageLayoutOf(page).pageSize().key().toUtf8() : choice.paper);
    if (choice.copies > 1) {
        set("copies", QByteArray::number(choice.copies));
        set("Collate", choice.collate ? "True" : "False");
    }
    switch (choice.sides) {
    case PrintChoice::Sides::oneSided: set("sides", "one-sided"); break;
    case PrintChoice::Sides::longEdge: set("sides", "two-sided-long-edge"); break;
    case PrintChoice::Sides::shortEdge: set("sides", "two-sided-short-edge"); break;
    }
    // The page is drawn as it is; the queue turns it when the panel asked.
    if (choice.landscape)
        set("landscape", "true");
    // Nothing else sends the page order: "Reverse" would print 1 2 3.
    set("outputorder", choice.reverse ? "reverse" : "normal");
    if (choice.grayscale)
        set("print-color-mode", "monochrome");
    // These come last on purpose: through `set` they override the values worked out above,
    // including the paper and the page order.
    for (const auto& [key, value] : choice.printerOptions)
        set(key, value);
    return options;
}

namespace {

QString printerDidNotTake()
{
    return QString::fromUtf8("The printer didn’t take the job. Check that it’s still connected and turned on, then "
                             "print again.");
}

QString fileNotWritten()
{
    return QString::fromUtf8("The file couldn’t be written. Check that the folder exists and can be written to, then "
                             "print again.");
}

// The job is drawn into the temporary folder before it goes to the queue:
// when that can't be written, the printer is not to blame.
QString spoolNotWritten(const QString& why)
{
    const QString folder = QDir::toNativeSeparators(QDir::tempPath());
    return Text::sentences(QString::fromUtf8("The job couldn’t be prepared in this computer’s temporary folder (")
                               + folder + QStringLiteral("): ") + why,
                           QString::fromUtf8("Check that the folder exists and can be written to, then print again."));
}

// A spool Qt couldn't finish: the disk filled under it.
QString spoolCutShort()
{
    return QString::fromUtf8("The job couldn’t be prepared: the disk that holds this computer’s temporary folder (")
        + QDir::toNativeSeparators(QDir::tempPath()) + QString::fromUtf8(") is full. Free some space on it, then "
                                                                         "print again.");
}

QString notPrintedTitle(const QString& title)
{
    return QString::fromUtf8("“") + title + QString::fromUtf8("” couldn’t be printed");
}

QString waitingTitle(const QString& title)
{
    return QString::fromUtf8("“") + title + QString::fromUtf8("” is waiting to print");
}

// The 0-based pages to draw, in order: the spans the panel chose, else
// every page.
QList<std::pair<qint64, qint64>> pageSpans(const PrintChoice& choice, qint64 count)
{
    QList<std::pair<qint64, qint64>> spans;
    if (!choice.pages.isEmpty()) {
        for (const auto& [from, to] : choice.pages) {
            // The panel's spans count from 1 and include both ends. With five pages, 2 to 9
            // becomes {1, 4}, 0 to 3 becomes {0, 2}, and 7 to 8 is dropped as it lies past the
            // end. A reversed span such as 4 to 2 is read as page 4 alone. Overlapping spans are
            // kept, so a page in two of them is drawn twice.
            const qint64 first = std::max<qint64>(from, 1) - 1;
            const qint64 last = std::min<qint64>(std::max(to, from), count) - 1;
            if (first <= last)
                spans.append({first, last});
        }
        // Returns even when no span was left. Falling through to the whole job instead would print
        // every label when the user asked for pages that don't exist; printPages treats the empty
        // list as a failure.
        return spans;
    }
    if (count > 0)
        spans.append({0, count - 1});
    return spans;
}

// Whether Qt finished the document it drew into the spool: a write cut
// short by a full disk leaves it without its end, and Qt says nothing.
bool spoolComplete(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 16)
        return false;
    // A finished PDF ends with the marker %%EOF, so the last 64 bytes are enough to look at,
    // however large the job. A file shorter than that is read from its start.
    file.seek(file.size() - std::min<qint64>(file.size(), 64));
    return file.readAll().contains("%%EOF");
}

bool& sendingNow()
{
    // A plain bool without a lock: submitWhileAnswering sets and clears it on the thread that runs
    // the job, and sendingToQueue must be asked on that same thread.
    static bool sending = false;
    return sending;
}

// The panel shown while a job goes to its queue. Cancel asks the exchange
// to stop and says so; the panel stays, and the window waits, until the
// exchange has ended: the queue may still take the job, and a second job
// must not start meanwhile. Escape and the title bar's close button are
// Cancel too.
class SendingPanel final : public QDialog {
public:
    SendingPanel(const QString& title, QWidget* window, std::function<void()> cancel)
        : QDialog(window)
        , m_cancel(std::move(cancel))
    {
        setWindowTitle(QStringLiteral("Printing"));
        // With a window, only that window is blocked; without one, the whole application is, as
        // there is no parent to hold back.
        setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
        setMinimumWidth(340);
        auto* layout = new QVBoxLayout(this);
        m_label = new QLabel(QString::fromUtf8("Sending “") + title + QString::fromUtf8("” to the printer…"));
        m_label->setTextFormat(Qt::PlainText); // a design's name, never markup
        m_label->setWordWrap(true);
        layout->addWidget(m_label);
        auto* busy = new QProgressBar;
        // A range of 0 to 0 makes the bar show activity without a percentage, since the exchange
        // with the queue reports no progress.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        layout->addWidget(busy);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
        m_button = buttons->button(QDialogButtonBox::Cancel);
        // The Return that pressed Print may still be on its way: only a
        // deliberate press cancels.
        m_button->setAutoDefault(false);
        m_button->setDefault(false);
        connect(m_button, &QPushButton::clicked, this, &SendingPanel::cancel);
        layout->addWidget(buttons);
    }
    // QDialog sends Escape and the close button of a visible dialog here. The base version, which
    // would hide the dialog, isn't called; the panel goes away through finish().
    void reject() override { cancel(); }
    // Closes the panel once the exchange has ended.
    void finish() { QDialog::done(QDialog::Accepted); }

private:
    void cancel()
    {
        // The disabled button doubles as the mark that cancelling has begun, so pressing Escape
        // again neither runs m_cancel a second time nor changes the text.
        if (!m_button->isEnabled())
            return;
        m_button->setEnabled(false);
        m_label->setText(QString::fromUtf8("Cancelling…"));
        if (m_cancel)
            m_cancel();
    }

    std::function<void()> m_cancel;
    QLabel* m_label = nullptr;
    QPushButton* m_button = nullptr;
};

// Hands the spool to the queue on a pool thread while this thread goes on
// answering the window. For the first moment the window takes no input (a
// local queue answers at once); then the sending panel shows until the
// exchange has ended. The application's end ends the wait at once: the
// exchange is told to stop, and the job counts as cancelled.
QueueAnswer submitWhileAnswering(const QString& queue, std::shared_ptr<PrintSpool> spool, const QString& title,
                                 QueueOptions options, PrintServer server, QWidget* window)
{
    // Shared with the pool task, which copies this pointer and the spool's. When the application
    // ends, this function returns while the task may still be running, and both objects must
    // outlive the return.
    auto cancel = std::make_shared<CancelFlag>();
    QFuture<QueueAnswer> future = QtConcurrent::run(&Background::outsidePool(), [=, options = std::move(options)] {
        // An exception leaving the task would come out of future.result() on the waiting thread.
        // It is turned into a refused answer instead, which printPages reports like a refusal by
        // the queue.
        try {
            return submitToQueue(queue, spool->fileName(), title, options, server, cancel.get());
        } catch (const std::exception&) {
            return QueueAnswer{QueueAnswer::Kind::refused, 0,
                               QString::fromUtf8("This computer ran short of memory while sending the job. Close "
                                                 "other programs, then print again.")};
        }
    });
    // Without an application object there are no events to deliver, so the loop below would have
    // nothing to end it; the thread simply waits.
    if (!QCoreApplication::instance()) {
        future.waitForFinished();
        return future.result();
    }
    sendingNow() = true;
    // Clears the flag on each way out, the early return for an ending application included. If it
    // stayed set, runPrintJob would turn down later jobs.
    const auto sent = qScopeGuard([] { sendingNow() = false; });
    QFutureWatcher<QueueAnswer> watcher;
    QEventLoop loop;
    // Connected before setFuture, so the finished signal of a very quick task isn't missed.
    QObject::connect(&watcher, &QFutureWatcher<QueueAnswer>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished()) {
        // Ends the first wait after 400 ms even when the queue hasn't answered. Input held back by
        // ExcludeUserInputEvents isn't lost: Qt delivers it once events are processed without that
        // flag.
        QTimer::singleShot(400, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!future.isFinished()) {
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            SendingPanel panel(title, window, [cancel] { cancel->set(); });
            panel.show();
            // Ends when the watcher reports the task finished. A task that ends between the check
            // above and this call is still noticed, because the watcher's signal is delivered
            // through this thread's event loop.
            loop.exec();
            panel.finish();
        } else {
            loop.exec();
        }
    }
    if (!future.isFinished()) {
        // The application is ending: it never waits on the server.
        cancel->set();
        return {QueueAnswer::Kind::cancelled, 0, {}};
    }
    return future.result();
}

} // namespace

bool sendingToQueue()
{
    return sendingNow();
}

PrintOutcome printPages(const PrintChoice& choice, const PagedPrintView& view, bool showProgress,
                        const PrintJobChoices& choices)
{
    const ProtectedPrint::Destination destination = destinationOf(choice, true);
    const bool toQueue = ProtectedPrint::goesToPrinter(destination);
    // Prepared once for the several exits below that have no better explanation. The text depends
    // on the destination: a file name blames the file, anything else the printer.
    const PrintOutcome failed{PrintOutcome::Kind::failed,
                              destination.outputFileName.isEmpty() ? printerDidNotTake() : fileNotWritten(), {}};
    if (view.count() < 1 || (!toQueue && destination.outputFileName.isEmpty()))
        return failed;
    const Calibration correction = view.calibration(destination);
    const InkMode ink = view.inkMode(destination, choices.model);

    const auto spans = pageSpans(choice, view.count());
    if (spans.isEmpty())
        return failed;
    // Used for the progress range only. Spans {0, 2} and {4, 4} make 3 + 1 = 4 pages, which can
    // differ from the view's count.
    qint64 pageCount = 0;
    for (const auto& [first, last] : spans)
        pageCount += last - first + 1;

    // Drawn into a PDF of our own, never through Qt's printer, which asks
    // the print server on this thread without a limit: a job for a queue
    // into a spool that goes to the queue below, with the queue's answer
    // heard; a file written whole or not at all.
    std::shared_ptr<PrintSpool> spool;
    std::unique_ptr<QSaveFile> file;
    std::unique_ptr<QPdfWriter> writer;
    if (toQueue) {
        spool = std::make_shared<PrintSpool>();
        if (!spool->isValid())
            return {PrintOutcome::Kind::failed, spoolNotWritten(spool->errorString()), {}};
        writer = std::make_unique<QPdfWriter>(spool->fileName());
    } else {
        // QSaveFile writes to a temporary file and puts it in place on commit(), so an existing
        // file of this name keeps its content when the job fails or is cancelled.
        file = std::make_unique<QSaveFile>(destination.outputFileName);
        if (!file->open(QIODevice::WriteOnly))
            return failed;
        writer = std::make_unique<QPdfWriter>(file.get());
    }
    writer->setResolution(1200);
    writer->setCreator(QStringLiteral("Tagsmith"));
    writer->setTitle(choice.title);
    // Set before the painter begins, because a QPdfWriter applies the layout to pages started
    // after it is set; set later, the first page would have the default paper size.
    writer->setPageLayout(pageLayoutOf(view.page()));

    QPainter painter;
    if (!painter.begin(writer.get()))
        return spool ? PrintOutcome{PrintOutcome::Kind::failed,
                                    spoolNotWritten(QStringLiteral("the file couldn’t be opened")), {}}
                     : failed;

    std::unique_ptr<QProgressDialog> progress;
    if (showProgress && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        progress = std::make_unique<QProgressDialog>(QObject::tr("Printing…"), QObject::tr("Cancel"), 0,
                                                     int(std::min<qint64>(pageCount, INT_MAX)));
        // The loop below processes events while drawing, so without this the user could reach the
        // other windows and change or start things in the middle of a job.
        progress->setWindowModality(Qt::ApplicationModal);
        progress->setMinimumDuration(500);
    }

    // At 1200 dots per inch, a point is 1200 / 72 ≈ 16.67 pixels. Read back from the writer, so it
    // follows the resolution set above.
    const qreal pixelsPerPoint = writer->resolution() / 72.0;
    bool ok = true;
    bool cancelled = false;
    qint64 drawn = 0;
    for (const auto& [first, last] : spans) {
        for (qint64 i = first; ok && i <= last; ++i) {
            // The writer already has its first page when painting begins, so a new one is started
            // only from the second drawn page on. The test uses `drawn` and not `i`, since the
            // first span may begin at a later page.
            if (drawn > 0 && !writer->newPage()) {
                ok = false;
                break;
            }
            view.drawPage(painter, i, correction, ink, pixelsPerPoint, destination);
            ++drawn;
            if (progress) {
                progress->setValue(int(std::min<qint64>(drawn, INT_MAX)));
                // Lets a press on Cancel arrive while this thread is busy drawing. It is noticed
                // between pages: the current page is finished, and then `ok` turns false and stops
                // both loops.
                QCoreApplication::processEvents();
                if (progress->wasCanceled())
                    cancelled = true;
            }
            ok = ok && !cancelled;
        }
        if (!ok)
            break;
    }
    // Ending the painter writes the end of the document, so this must come before spoolComplete
    // looks for it and before the file is committed.
    const bool ended = painter.end();
    progress.reset();
    // Tested before the failures, because a cancel has also set `ok` to false and would otherwise
    // be reported as a job that went wrong.
    if (cancelled) {
        if (file)
            file->cancelWriting();
        return {PrintOutcome::Kind::cancelled, {}, {}};
    }
    if (spool && (!ended || !spoolComplete(spool->fileName())))
        return {PrintOutcome::Kind::failed, spoolCutShort(), {}};
    if (!ok || !ended) {
        if (file)
            file->cancelWriting();
        return failed;
    }
    if (file)
        return file->commit() ? PrintOutcome{PrintOutcome::Kind::printed, {}, {}} : failed;
    // Destroying the writer closes its file on the spool before the pool thread reads it by name.
    // The spool itself stays alive through the shared pointer.
    writer.reset();
    const QueueAnswer answer = submitWhileAnswering(destination.printerName, spool, choice.title,
                                                    queueOptions(choice, view.page()), choices.server, choices.window);
    // A job waiting in the queue returns as printed, with the queue's words in `waiting` for the
    // caller to show. A refusal carries its words in `failure`, and a cancel carries none.
    switch (answer.kind) {
    case QueueAnswer::Kind::accepted: break;
    case QueueAnswer::Kind::waiting: return {PrintOutcome::Kind::printed, {}, answer.words};
    case QueueAnswer::Kind::cancelled: return {PrintOutcome::Kind::cancelled, {}, {}};
    case QueueAnswer::Kind::refused: return {PrintOutcome::Kind::failed, answer.words, {}};
    }
    return {PrintOutcome::Kind::printed, {}, {}};
}

namespace {

// The job settings of the protected path over one choice.
class ChoiceJobSettings final : public ProtectedPrint::JobSettings {
public:
    explicit ChoiceJobSettings(const PrintChoice& choice)
        : m_choice(choice)
    {
    }
    void setSpool() override { m_spool = true; }
    // Worked out from the choice at each call and not stored, because the panel changes the choice
    // after this object is made; a stored copy would still name the printer chosen before.
    ProtectedPrint::Destination destination() const override { return destinationOf(m_choice, m_spool); }

private:
    const PrintChoice& m_choice;
    bool m_spool = false;
};

// Lets the protected path run printPages as its operation. It holds references to the choice, the
// view, the job choices and the outcome, so these must outlive it; runPrintJob keeps them for the
// length of its ProtectedPrint::run call.
class ChoiceOperation final : public ProtectedPrint::Operation {
public:
    ChoiceOperation(PrintChoice& choice, const PagedPrintView& view, const PrintJobChoices& choices,
                    std::optional<PrintOutcome>& outcome)
        : m_choice(choice)
        , m_settings(choice)
        , m_view(view)
        , m_choices(choices)
        , m_outcome(outcome)
    {
        m_settings.setSpool();
    }
    ProtectedPrint::JobSettings& settings() override { return m_settings; }
    void setJobTitle(const QString& title) override { m_choice.title = title; }
    // Nothing to switch here: the panel has its own step in runPrintJob, and printPages doesn't
    // show one.
    void setShowsPrintPanel(bool) override {}
    void setShowsProgressPanel(bool shows) override { m_progress = shows; }
    bool run() override
    {
        // The caller of run() hears only a bool. The full outcome goes to runPrintJob's `ran`,
        // which supplies the failure text and the waiting words for its reports.
        m_outcome = printPages(m_choice, m_view, m_progress, m_choices);
        return m_outcome->printed();
    }

private:
    PrintChoice& m_choice;
    ChoiceJobSettings m_settings;
    const PagedPrintView& m_view;
    const PrintJobChoices& m_choices;
    std::optional<PrintOutcome>& m_outcome;
    bool m_progress = false;
};

// The make and model the monitor knows for a queue (an instance is its
// queue's printer).
QString modelOf(const PrinterMonitor* monitor, const QString& queue)
{
    if (!monitor || queue.isEmpty())
        return {};
    if (const auto printer = monitor->printerNamed(queue))
        return printer->model;
    // The exact name is tried first. An instance such as "Roll_A/draft" then falls back to the
    // part before the slash, "Roll_A". If neither is known, the model stays empty.
    if (const auto printer = monitor->printerNamed(queue.section(u'/', 0, 0)))
        return printer->model;
    return {};
}

} // namespace

void runPrintJob(std::shared_ptr<PagedPrintView> view, const QString& title, bool showProgress, bool isProtected,
                 PrintCompletion::Done completion)
{
    runPrintJob(printEnvironment(), std::move(view), title, showProgress, isProtected, std::move(completion));
}

void runPrintJob(const PrintEnvironment& environment, std::shared_ptr<PagedPrintView> view, const QString& title,
                 bool showProgress, bool isProtected, PrintCompletion::Done completion)
{
    // One job goes to a queue at a time, and the window waits for it: a
    // job started meanwhile (from another window) doesn't run.
    if (!view || sendingToQueue()) {
        // The caller hears about a job that didn't run just as it does about a failed one, so
        // nothing waits for a completion that won't come.
        if (completion)
            completion(false);
        return;
    }
    // Nothing here asks the print server: the panel fills itself from the
    // monitor and asks about a queue off this thread, and the job is handed
    // over off it.
    auto choice = std::make_shared<PrintChoice>();
    // Held by a shared pointer because a panel opened on a window answers after this function has
    // returned; the callback below keeps the choice alive until then.
    choice->title = title;
    if (environment.monitor)
        if (const auto current = environment.monitor->currentPrinter())
            choice->printer = current->name;
    // The table holds a copy of the overrides as they are now, so an answer changed while the
    // panel is open doesn't alter this job.
    view->setInks(environment.monitor ? environment.monitor->inkTable() : PrinterInkTable{});

    const PrintEnvironment::Ask ask =
        environment.ask ? environment.ask : PrintEnvironment::Ask(&PrintEnvironment::askWithPanel);
    PrintPanelOptions options;
    options.pageCount = view->count();
    options.page = view->page();
    options.monitor = environment.monitor;
    options.server = environment.server;
    // The monitor may be destroyed while the panel is open. The pointer then turns null, and
    // modelOf answers with an empty model.
    const QPointer<PrinterMonitor> monitor = environment.monitor;

    if (isProtected) {
        options.printToFile = false;
        ChoiceJobSettings settings(*choice);
        std::optional<PrintOutcome> ran;
        PrintJobChoices choices;
        choices.server = environment.server;
        const ProtectedPrint::Outcome outcome = ProtectedPrint::run(
            settings, title,
            [&](ProtectedPrint::JobSettings&) {
                // Asked application-modally: an answer that does not come
                // before the panel returns counts as a cancel.
                std::optional<bool> answered;
                // Passing no window is what makes askWithPanel use exec() and answer before it
                // returns; with a window, `answered` would still be empty at the return below.
                ask(*choice, options, nullptr, [&answered](bool accepted) { answered = accepted; });
                // Looked up after the panel, since the user may have picked another printer there.
                // `choices` is captured by reference, so the operation made in the next step sees
                // this model.
                choices.model = modelOf(monitor, choice->printer);
                return answered.value_or(false);
            },
            [&](ProtectedPrint::JobSettings&) -> std::unique_ptr<ProtectedPrint::Operation> {
                return std::make_unique<ChoiceOperation>(*choice, *view, choices, ran);
            });
        if (outcome == ProtectedPrint::Outcome::notAPrinter && environment.report)
            environment.report(QStringLiteral("No PDF can be saved"),
                               QString::fromUtf8("“") + title
                                   + QString::fromUtf8("” can only go to a printer, because its owner’s protection "
                                                       "doesn’t allow saving a new PDF of it."));
        // A job that reached the queue and was turned away is said, as on
        // every other road.
        if (outcome == ProtectedPrint::Outcome::failed && ran && ran->kind == PrintOutcome::Kind::failed
            && environment.report)
            environment.report(notPrintedTitle(title), ran->failure);
        if (ran && ran->printed() && !ran->waiting.isEmpty() && environment.report)
            environment.report(waitingTitle(title), ran->waiting);
        // Recorded from the choice as the panel left it, with the same function printPages used,
        // so the view learns exactly the spans that were drawn.
        if (outcome == ProtectedPrint::Outcome::printed)
            view->setPrinted(pageSpans(*choice, view->count()));
        // Called directly, without a PrintCompletion: this road has run to its end here, so there
        // is nothing to keep alive for later.
        if (completion)
            completion(outcome == ProtectedPrint::Outcome::printed);
        return;
    }

    QWidget* window = environment.window ? environment.window() : Kit::frontWindow();
    auto done = std::make_shared<PrintCompletion>(std::move(completion));
    // Has to happen before asking: a custom `ask`, or a panel that can't be shown, may answer at
    // once, and the callback reaches the completion through the bare pointer alone.
    runningCompletions().append(done);
    PrintCompletion* raw = done.get();
    const auto report = environment.report;
    const auto server = environment.server;
    ask(*choice, options, window,
        [choice, view, showProgress, raw, report, title, server, monitor, window = QPointer<QWidget>(window)](
            bool accepted) {
            // Starts as cancelled, so a declined panel skips the reports and ends in a completion
            // with false.
            PrintOutcome outcome{PrintOutcome::Kind::cancelled, {}, {}};
            if (accepted) {
                PrintJobChoices choices;
                choices.model = modelOf(monitor, choice->printer);
                choices.server = server;
                // The callback holds the window as a QPointer, so a window closed while the panel
                // was open arrives here as null, and the sending panel then becomes
                // application-modal.
                choices.window = window;
                outcome = printPages(*choice, *view, showProgress, choices);
                // A job the queue or the file did not take is said, not
                // dropped silently (a cancel says nothing); so is one that
                // waits in a paused queue, which counts as printed: it
                // prints once the queue is resumed, and printing it again
                // would print it twice.
                if (outcome.kind == PrintOutcome::Kind::failed && report)
                    report(notPrintedTitle(title), outcome.failure);
                if (outcome.printed() && !outcome.waiting.isEmpty() && report)
                    report(waitingTitle(title), outcome.waiting);
                if (outcome.printed())
                    view->setPrinted(pageSpans(*choice, view->count()));
            }
            // Comes last, after the reports and setPrinted, so the completion finds the view up to
            // date. It also takes the completion out of the running list, so `raw` must not be
            // used after it.
            raw->didRun(outcome.printed());
        });
}

void printUncalibratedPage(const QString& title, QSizeF page, std::function<void(Canvas&)> draw)
{
    printUncalibratedPage(printEnvironment(), title, page, std::move(draw));
}

void printUncalibratedPage(const PrintEnvironment& environment, const QString& title, QSizeF page,
                           std::function<void(Canvas&)> draw)
{
    // Adapts a drawing that doesn't care about its destination. An empty function is accepted and
    // gives a blank page.
    printUncalibratedPageTo(environment, title, page,
                            [draw = std::move(draw)](Canvas& canvas, const ProtectedPrint::Destination&) {
                                if (draw)
                                    draw(canvas);
                            });
}

void printUncalibratedPageTo(const PrintEnvironment& environment, const QString& title, QSizeF page,
                             std::function<void(Canvas&, const ProtectedPrint::Destination&)> draw)
{
    // Drawn knowing where the page goes, which a view of this kind is told
    // without a calibration or an ink answer.
    auto view = std::make_shared<PagedPrintView>(
        page, 1, [draw = std::move(draw)](qint64, Canvas& canvas, const ProtectedPrint::Destination& destination) {
            if (draw)
                draw(canvas, destination);
        });
    // A single page: not protected, without progress and without a completion, so the caller
    // learns nothing of the result. A failure is still shown through the environment's report, if
    // it has one.
    runPrintJob(environment, std::move(view), title, false, false, {});
}

} // namespace Tagsmith
