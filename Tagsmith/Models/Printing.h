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
class QPrinter;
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

// What the print dialog offers.
struct PrintPanelOptions {
    qint64 pageCount = 1;
    bool copies = true;
    bool pageRange = true;
    bool paperSize = true;
    bool orientation = true;
    bool printToFile = true; // never for a protected job
};

// Where jobs look for their printer, their dialog and their window. Tests
// replace the ask step to choose a printer without a window.
struct PrintEnvironment {
    // Shows the print dialog for `printer` and answers whether to print. With
    // a window the dialog is window-modal and the answer may come later; with
    // none it is application-modal and answers before returning.
    using Ask = std::function<void(QPrinter& printer, const PrintPanelOptions& options, QWidget* window,
                                   std::function<void(bool accepted)> answer)>;

    QPointer<PrinterMonitor> monitor;          // preselected printer and ink answers
    std::function<void(const QString& title, const QString& detail)> report; // failures the user must see
    Ask ask;                                   // empty: QPrintDialog
    std::function<QWidget*()> window;          // empty: the active window, else the main window
    // Where jobs are handed (empty: the system's print server), and how
    // long it may stay silent meanwhile.
    PrintServer server;

    // The dialog step used when `ask` is empty.
    static void askWithDialog(QPrinter& printer, const PrintPanelOptions& options, QWidget* window,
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

// The settings every job gets on its printer: the page size exactly as drawn
// (never turned by a landscape orientation), zero margins, full page.
void applyPageSetup(QPrinter& printer, QSizeF page);
// Where a printer's pages go; `spooling` is false for a preview.
VodudAde::ProtectedPrint::Destination destinationOf(const QPrinter& printer, bool spooling);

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

// What a job carries besides the printer's own settings.
struct PrintJobChoices {
    // Landscape was chosen in the dialog: the page is drawn as it is and
    // the queue is asked to turn it.
    bool landscape = false;
    // Where the job is handed, and how long it may stay silent meanwhile.
    PrintServer server;
};

// Draws the view's pages (the dialog's page ranges, if any) on the printer,
// with the correction and ink of its destination. A job for a print queue is
// drawn into a spool file and handed to the queue off the window's thread,
// the window answering meanwhile and a panel with Cancel showing when it
// takes a moment; the queue's answer decides: printed only when it took it.
PrintOutcome printPages(QPrinter& printer, const PagedPrintView& view, bool showProgress,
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

} // namespace Tagsmith
