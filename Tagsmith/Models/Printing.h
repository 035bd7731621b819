#pragma once
// The one print road: every page that leaves the application on paper is a
// page of a PagedPrintView handed to runPrintJob.
//
// A view holds pages of one size and a function that draws page i. While a
// job spools to a real print queue each page is corrected by that printer's
// calibration and drawn black-only on a black-only printer; in a preview and
// when the print dialog writes a file, pages are drawn uncorrected and in
// colour.
#include "Tagsmith/Models/PrintQueue.h"
#include "Tagsmith/Models/PrinterMonitor.h"

#include "Batch/ResolvedLabel.h"
#include "Model/InkMode.h"
#include "Model/LabelTemplate.h"
#include "Output/Calibration.h"
#include "Output/PrinterCalibrations.h"
#include "Output/ProtectedPrint.h"
#include "Output/SheetLayout.h"
#include "Output/SheetPages.h"
#include "Output/ShippingItem.h"
#include "Output/ShippingOptions.h"
#include "Render/Canvas.h"

#include <QList>
#include <QByteArray>
#include <QMutex>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QPainter;
class QPageLayout;
class QWidget;

namespace VodudAde {
struct ShippingPage;
class ShippingSource;
class WorkerPDF;
} // namespace VodudAde

namespace Tagsmith {

class BlankPages;

class PagedPrintView {
public:
    // Draws page `index` (from 0) on a canvas of the page size, origin at the
    // bottom-left, y up.
    using DrawPage = std::function<void(qint64 index, VodudAde::Canvas& canvas,
                                        const VodudAde::Calibration& calibration, VodudAde::InkMode ink)>;
    // Draws page `index` knowing where it goes (a print queue, a file, a
    // preview), for pages that follow the printer picked in the dialog
    // themselves; they get no calibration and no ink answer.
    using DrawPageTo = std::function<void(qint64 index, VodudAde::Canvas& canvas,
                                          const VodudAde::ProtectedPrint::Destination& destination)>;

    // `page` must be larger than 0 both ways.
    PagedPrintView(QSizeF page, qint64 count, VodudAde::PrinterCalibrations calibrations, DrawPage drawPage);
    PagedPrintView(QSizeF page, qint64 count, DrawPageTo drawPage);

    QSizeF page() const { return m_page; }
    qint64 count() const { return m_count; }
    const VodudAde::PrinterCalibrations& calibrations() const { return m_calibrations; }
    const PrinterInkTable& inks() const { return m_inks; }
    void setInks(PrinterInkTable inks) { m_inks = std::move(inks); }
    // The 0-based page spans the latest job that printed took (the pages
    // chosen in the panel); none before one printed.
    const QList<std::pair<qint64, qint64>>& printed() const { return m_printed; }
    void setPrinted(QList<std::pair<qint64, qint64>> spans) { m_printed = std::move(spans); }

    // The pages stacked from the top: (0, 0, width, height × count), y down.
    QRectF frame() const;
    // Pages 1 … count.
    std::pair<qint64, qint64> pageRange() const { return {1, m_count}; }
    // Page n (1-based) within the frame.
    QRectF rectForPage(qint64 n) const;
    // The 0-based pages a rectangle of the frame meets; a rectangle ending on
    // a page border also takes in the next page. None when it meets none.
    std::optional<std::pair<qint64, qint64>> pagesIn(const QRectF& rect) const;

    // The correction and ink for pages going to `destination`: the printer's
    // own only while the job goes to a print queue; `model` is the queue's
    // make and model.
    VodudAde::Calibration calibration(const VodudAde::ProtectedPrint::Destination& destination) const;
    VodudAde::InkMode inkMode(const VodudAde::ProtectedPrint::Destination& destination, const QString& model) const;

    // Draws the pages meeting `rect` of the frame; the painter's coordinates
    // are the frame's, in points. The printer is looked up once per call.
    void drawRect(QPainter& painter, const QRectF& rect, const VodudAde::ProtectedPrint::Destination& destination,
                  const QString& model) const;
    // Draws page `index` on the painter's page, whose top-left corner is the
    // painter's origin; `pixelsPerPoint` is the painter's scale.
    void drawPage(QPainter& painter, qint64 index, const VodudAde::Calibration& calibration, VodudAde::InkMode ink,
                  qreal pixelsPerPoint, const VodudAde::ProtectedPrint::Destination& destination = {}) const;

private:
    QSizeF m_page;
    qint64 m_count;
    VodudAde::PrinterCalibrations m_calibrations;
    PrinterInkTable m_inks;
    QList<std::pair<qint64, qint64>> m_printed;
    DrawPage m_drawPage;
    DrawPageTo m_drawPageTo;
};

// ---- Pages of label jobs ----

// Label i as page i: the printer page PrintGeometry gives the template.
PagedPrintView::DrawPage drawRollJobPage(QList<VodudAde::ResolvedLabel> labels, VodudAde::LabelTemplate tmpl);
// Sheet i as page i, without position outlines.
PagedPrintView::DrawPage drawSheetJobPage(QList<VodudAde::ResolvedLabel> labels,
                                          QList<QList<VodudAde::SheetPages::Slot>> sheets,
                                          VodudAde::LabelTemplate tmpl, VodudAde::SheetLayout layout);

// Output page i of a shipping job (label, packing slip or sticker). A page
// that can't be drawn prints blank, and its number (from 1) goes to `blank`.
PagedPrintView::DrawPage drawShippingJobPage(QList<VodudAde::ShippingPage> pages,
                                             std::shared_ptr<VodudAde::WorkerPDF> source,
                                             QList<VodudAde::ShippingItem> items, VodudAde::ShippingOptions options,
                                             std::optional<VodudAde::LabelTemplate> sticker,
                                             std::shared_ptr<BlankPages> blank);

// The 1-based numbers of pages of one job that could not be drawn, each with
// why, as far as it is known. Pages may be drawn more than once; the list may
// hold repeats.
class BlankPages {
public:
    enum class Why {
        memory,   // the picture was too large or too complex to make here
        tooSlow,  // the page took past its deadline to draw
        unreadable, // the PDF's drawing failed on it
    };
    void append(int page, Why why = Why::memory);
    // Unique and ascending; the stored list is kept.
    QList<int> pages() const;
    QList<int> pages(Why why) const;

private:
    mutable QMutex m_lock;
    QList<std::pair<int, Why>> m_list;
};

// Put in front of a job's own completion: reports the pages that printed
// blank through `report` (title, detail) and passes on true only when the
// job ran and no page failed.
void reportBlankPages(bool success, const BlankPages& blank,
                      const std::function<void(const QString& title, const QString& detail)>& report,
                      const std::function<void(bool)>& completion);

// ---- The print pipeline ----

// What the print panel offers.
struct PrintPanelOptions {
    qint64 pageCount = 1;
    bool copies = true;
    bool pageRange = true;
    bool paperSize = true;
    bool orientation = true;
    bool printToFile = true; // never for a protected job
    // The job's page as drawn, in points: the paper the panel starts on.
    QSizeF page;
    // Where the panel finds its printers and asks about them.
    QPointer<PrinterMonitor> monitor;
    PrintServer server;
};

// What the print panel chose for one job: where it goes and how. Plain
// values, so that choosing never touches the print server.
struct PrintChoice {
    enum class Sides { oneSided, longEdge, shortEdge };

    QString printer;        // the queue; "queue/instance" goes to its queue
    QString outputFileName; // a PDF file instead of a queue, when not empty
    QString title;          // the job's title, as the queue lists it
    int copies = 1;
    bool collate = true;
    // 1-based page spans, in the order chosen; empty: every page.
    QList<std::pair<qint64, qint64>> pages;
    // Chosen in the panel: the page is drawn as it is and the queue is
    // asked to turn it.
    bool landscape = false;
    // The paper the queue is asked for (a media keyword); empty: the
    // job's own page.
    QByteArray paper;
    Sides sides = Sides::oneSided;
    bool reverse = false;   // the last page first
    bool grayscale = false;
    // Further options of the printer chosen in the panel (pages per sheet
    // among them), as the queue takes them; they win over the above.
    QueueOptions printerOptions;
};

// Where jobs look for their printer, their panel and their window. Tests
// replace the ask step to choose a printer without a window.
struct PrintEnvironment {
    // Shows the print panel starting from `choice` and answers whether to
    // print, with `choice` as it was left. With a window the panel is
    // window-modal and the answer may come later; with none it is
    // application-modal and answers before returning.
    using Ask = std::function<void(PrintChoice& choice, const PrintPanelOptions& options, QWidget* window,
                                   std::function<void(bool accepted)> answer)>;

    QPointer<PrinterMonitor> monitor;          // preselected printer and ink answers
    std::function<void(const QString& title, const QString& detail)> report; // failures the user must see
    Ask ask;                                   // empty: the application's print panel
    std::function<QWidget*()> window;          // empty: the active window, else the main window
    // Where jobs are handed (empty: the system's print server), and how
    // long it may stay silent meanwhile.
    PrintServer server;

    // The panel step used when `ask` is empty.
    static void askWithPanel(PrintChoice& choice, const PrintPanelOptions& options, QWidget* window,
                             std::function<void(bool)> answer);
};

// The process-wide environment (set up by the application model).
PrintEnvironment& printEnvironment();

// Tells a job's caller whether it really ran. Alive exactly while its job
// runs: from before the dialog opens until its callback has run.
class PrintCompletion {
public:
    using Done = std::function<void(bool)>;
    explicit PrintCompletion(Done done)
        : done(std::move(done))
    {
    }
    // Called once with the job's outcome; removes the completion from the running set.
    void didRun(bool success);
    Done done;

    // The completions of jobs now running.
    static qsizetype running();
};

// The page every job is drawn on: the page exactly as drawn (never turned
// by a landscape orientation), zero margins.
QPageLayout pageLayoutOf(QSizeF page);
// Where a choice's pages go; `spooling` is false for a preview.
VodudAde::ProtectedPrint::Destination destinationOf(const PrintChoice& choice, bool spooling);
// The options a queue gets with a job drawn on `page`: its paper, copies,
// collation, sides, orientation, page order, colour mode, and the
// printer's own options chosen in the panel.
QueueOptions queueOptions(const PrintChoice& choice, QSizeF page);

// How a job on a printer ended.
struct PrintOutcome {
    enum class Kind { printed, cancelled, failed };
    Kind kind = Kind::failed;
    // Why a failed job failed and what to do, for the detail of a message.
    QString failure;
    // A job the queue took but keeps (a paused queue): why it waits and what
    // to do. It was accepted, and prints once the queue is resumed.
    QString waiting;
    bool printed() const { return kind == Kind::printed; }
};

// What a job carries besides the panel's choice.
struct PrintJobChoices {
    // The queue's make and model, as the printer monitor knows it: it
    // decides a black-only printer's ink.
    QString model;
    // Where the job is handed, and how long it may stay silent meanwhile.
    PrintServer server;
    // The window that waits while the job goes to its queue; none: every window.
    QPointer<QWidget> window;
};

// Whether a job is being handed to a queue now: the window waits for it,
// and no other job starts meanwhile.
bool sendingToQueue();

// Draws the view's pages (the chosen page spans, if any) into a PDF, with
// the correction and ink of its destination. A job for a print queue is
// drawn into a spool file and handed to the queue off the window's thread,
// the window answering meanwhile and a panel with Cancel showing when it
// takes a moment; the queue's answer decides: printed only when it took it.
// On the window's thread nothing here waits on the print server.
PrintOutcome printPages(const PrintChoice& choice, const PagedPrintView& view, bool showProgress,
                        const PrintJobChoices& choices = {});

// Runs one job: preselects the monitor's printer, hands the monitor's ink
// answers to the view, shows the print dialog and prints. `completion`
// receives true only when the job ran (a protected job: only when it went to
// a print queue). With a window the call returns at once.
void runPrintJob(std::shared_ptr<PagedPrintView> view, const QString& title, bool showProgress, bool isProtected,
                 PrintCompletion::Done completion = {});
void runPrintJob(const PrintEnvironment& environment, std::shared_ptr<PagedPrintView> view, const QString& title,
                 bool showProgress, bool isProtected, PrintCompletion::Done completion = {});

// A test or alignment page: one page, never corrected and never black-only.
void printUncalibratedPage(const QString& title, QSizeF page, std::function<void(VodudAde::Canvas&)> draw);
void printUncalibratedPage(const PrintEnvironment& environment, const QString& title, QSizeF page,
                           std::function<void(VodudAde::Canvas&)> draw);
// The same, for a page that shows where it goes (the alignment page carries
// the nudge and correction of the printer it is going to).
void printUncalibratedPageTo(const PrintEnvironment& environment, const QString& title, QSizeF page,
                             std::function<void(VodudAde::Canvas&, const VodudAde::ProtectedPrint::Destination&)> draw);

} // namespace Tagsmith
