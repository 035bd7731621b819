#pragma once
// The PDF to 4×6 tab's model: the open label PDF, the labels found on it and
// which one is selected, the converter's settings (kept in the settings as
// "shippingOptions"), each label's barcode check, the remembered crops
// ("layouts.json") and the watched downloads folder with its offer.
//
// The PDF is read and drawn in a PDF worker process, one per open document
// (started ahead of need); a worker that gives up is the document's refusal,
// said once. Scans and checks run off the GUI thread and come back here; a scan's labels are applied only while its number is
// still the newest, a check only while its label's crop, turn, the bytes,
// the label size and the sharpness are still what was checked.
#include "Shipping/ConversionCheck.h"
#include "Shipping/CropMemory.h"
#include "Shipping/ShippingDetector.h"
#include "PdfWorker/WorkerPDF.h"
#include "Shipping/ShippingSource.h"
#include "Tagsmith/Models/FeatureModels.h"
#include "Tagsmith/Models/FolderWatch.h"
#include "Tagsmith/Models/ShippingPanels.h"

#include "Model/LabelTemplate.h"
#include "Output/PDFFindings.h"
#include "Output/ShippingItem.h"
#include "Output/ShippingJobData.h"
#include "Output/ShippingOptions.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QThreadPool>
#include <QUuid>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace Tagsmith {

class BenchModel;

class ShippingModel : public QObject, public ShippingFeature {
    Q_OBJECT
public:
    // Files above this size are refused before they are read.
    static constexpr qint64 maxPDFBytes = qint64(256) << 20;
    static constexpr const char* optionsKey = "shippingOptions";

    // What an output request does.
    enum class Action { print, export_ };
    // An output waiting for the user's answer: barcodes of `lost` of its
    // labels did not read after converting.
    struct Pending {
        QUuid id;
        Action action = Action::print;
        QList<VodudAde::ShippingItem> items;
        int lost = 0;
        bool operator==(const Pending&) const = default;
    };

    // A label PDF as the model keeps it open: parsed once, with what the
    // views and messages need of every page.
    struct Document {
        std::shared_ptr<VodudAde::WorkerPDF> source; // none when the bytes don't open
        QList<QSizeF> pageSizes;                          // one per page; empty for a page that can't be read
        QList<int> redactionPages;                        // 1-based
    };
    // Parses the bytes in `worker` (a new one when none is given); slow for
    // long PDFs, so `open` runs it off the GUI thread.
    static Document readDocument(const QByteArray& pdf, std::unique_ptr<VodudAde::PdfWorker> worker = {});

    ShippingModel(BenchModel& bench, QString supportFolder);
    ~ShippingModel() override;

    BenchModel& bench() const { return *m_bench; }
    // The limits the workers of documents opened from now on run under.
    void setWorkerLimits(const VodudAde::PdfWorkerLimits& limits);
    // The panels and the question shown from here (Qt's dialogs unless set).
    void setPanels(ShippingPanels panels) { m_panels = std::move(panels); }
    const QString& supportFolder() const { return m_supportFolder; }

    // ---- State ----
    bool hasPDF() const override { return !m_pdf.isEmpty(); }
    QString fileName() const override { return m_fileName; }
    QString labelSizeName() const override { return m_options.size.name(); }
    const QByteArray& pdf() const { return m_pdf; }
    QUuid documentID() const { return m_documentID; }
    const QList<VodudAde::ShippingItem>& items() const { return m_items; }
    int pageCount() const { return m_pageCount; }
    const QList<QSizeF>& pageSizes() const { return m_pageSizes; }
    int selected() const { return m_selected; }
    void setSelected(int index);
    std::optional<VodudAde::ShippingItem> selectedItem() const;
    bool hasSelectedLabel() const override { return selectedItem().has_value(); }
    // The recorded size of a page, or US Letter for a page not recorded (or
    // recorded with a side that is 0 or not finite).
    QSizeF pageSize(int page) const;
    bool scanning() const { return m_scanning; }
    bool opening() const { return m_opening; }
    // A save's conversion is under way, off the GUI thread.
    bool converting() const { return m_converting; }
    const QHash<int, VodudAde::ConversionCheck>& checks() const { return m_checks; }
    // The label pages as they print, judged together from the checks done
    // so far (a label not yet checked takes part in nothing).
    QList<VodudAde::PrintedCheck::Finding> printedFindings() const;
    // The checks done so far of these labels, in their order; none for a
    // label not checked yet.
    QList<std::optional<VodudAde::ConversionCheck>> checksFor(const QList<VodudAde::ShippingItem>& items) const;
    const VodudAde::CropMemory& memory() const { return m_memory; }
    std::shared_ptr<VodudAde::WorkerPDF> document() const { return m_document; }

    // ---- Settings ----
    const VodudAde::ShippingOptions& options() const { return m_options; }
    // Stores the options; a new preset rescans, a new label size or
    // sharpness rechecks every label.
    void setOptions(const VodudAde::ShippingOptions& options);
    // Built-in, then saved templates of the sticker kind.
    QList<VodudAde::LabelTemplate> stickerTemplates() const;
    std::optional<VodudAde::LabelTemplate> stickerTemplate() const;

    // ---- Opening and scanning ----
    // Asks for one label PDF and opens it; a cancel changes nothing.
    void chooseFile() override;
    // Reads and checks the file off the GUI thread; of overlapping opens
    // only the newest loads.
    void open(const QString& path) override;
    // Makes the bytes the open document as one undo step "Open Shipping
    // Label"; with labels given (a job printed before) they are used as they
    // are, else the PDF is scanned.
    void load(const QByteArray& pdf, const QString& fileName,
              const std::optional<QList<VodudAde::ShippingItem>>& items = std::nullopt);
    void rescan();
    // The pool scans and file reads run on; checks have their own, of one
    // thread. Neither is the global pool, which Qt's painting borrows.
    QThreadPool& workPool() { return m_scanPool; }
    // Called first by work on those pools: the calling thread gives way to
    // the GUI thread when the processors are busy.
    static void lowerPriority();

    // ---- Editing ----
    // Turns the selected label a quarter: −1 left, +1 right.
    void turn(int steps) override;
    void adjustCrop(int index, const QRectF& crop);
    void resetCrop();
    void chooseLayout(VodudAde::ShippingPreset preset);

    // ---- Checks ----
    // Checks the labels with these ids, or all; runs one label at a time.
    void checkBarcodes(const std::optional<QList<int>>& ids = std::nullopt);

    // ---- The watched folder ----
    FolderWatch& watch() { return m_watch; }
    const std::optional<QString>& watchedFolder() const { return m_watchedFolder; }
    const std::optional<QString>& offer() const { return m_offer; }
    void setOffer(const std::optional<QString>& path);
    void setWatching(bool on) override;
    // Asks for the folder to watch (the Downloads folder first), stores it
    // and watches it.
    void chooseWatchFolder();
    // Starts watching `folder`; says so when it can't be watched.
    void watchFolder(const QString& folder);

    // ---- Output ----
    // The print or save request: opens the file panel when no PDF is open,
    // says when no label is there yet, else asks about lost barcodes.
    void start(Action action);
    void start(bool save) override { start(save ? Action::export_ : Action::print); }
    const std::optional<Pending>& pendingLost() const { return m_pendingLost; }
    // The answer to the lost-barcode question clears it ("Cancel"); the
    // confirming answer calls `output` with the pending request.
    void setPendingLost(const std::optional<Pending>& pending);
    // Prints or saves these labels, after the source's pre-flight.
    // `lostAsked`: the lost-barcode question was answered first, so what it
    // said isn't asked again.
    void output(Action action, const QList<VodudAde::ShippingItem>& items, bool lostAsked = false);
    // The labels of these that may be printed, none when the print stops:
    // a label on a page that takes too long to read is left out, not the
    // job, and named in the question; nothing in the source refuses the
    // rest, and the user confirmed any warning. `checks` are the labels'
    // barcode checks in the same order (none: not checked); what they leave
    // in doubt is asked about with the source's warnings.
    std::optional<QList<VodudAde::ShippingItem>>
    preflight(VodudAde::WorkerPDF& source, const QList<VodudAde::ShippingItem>& items,
              const VodudAde::ShippingOptions& options, Action action,
              const QList<std::optional<VodudAde::ConversionCheck>>& checks = {}, bool lostAsked = false);
    // The same with the source's findings already read.
    bool preflight(const VodudAde::PDFFindings& findings, Action action, bool textLost,
                   const QStringList& checkWarnings);

    // ---- The print history ----
    // Opens a printed job: its size and packing slips, then its PDF copy
    // with its labels as printed.
    void openJob(const QByteArray& pdf, const VodudAde::ShippingJobData& job) override;
    // Prints a printed job again from its PDF copy: labels first … last
    // (1-based, already clamped) or all; a job that prints is recorded anew.
    void printAgain(const QByteArray& pdf, const VodudAde::ShippingJobData& job,
                    const std::optional<std::pair<qint64, qint64>>& range) override;

signals:
    void documentChanged();
    void itemsChanged();
    void selectedChanged();
    void scanningChanged();
    void openingChanged();
    void convertingChanged();
    void optionsChanged();
    void checksChanged();
    void offerChanged();
    void watchedFolderChanged();
    void pendingLostChanged();
    // A label arrived in the watched folder while the user may be elsewhere:
    // the window that shows the offer asks for attention.
    void attentionWanted();

private:
    struct Snapshot {
        QByteArray pdf;
        QString fileName;
        QList<VodudAde::ShippingItem> items;
        int pageCount = 0;
        QList<QSizeF> pageSizes;
        int selected = 0;
        VodudAde::ShippingPreset preset = VodudAde::ShippingPreset::automatic;
        VodudAde::CropMemory memory;
        // The parsed bytes, kept so undo and redo don't parse them again.
        std::shared_ptr<VodudAde::WorkerPDF> document;
        QList<int> redactionPages;
    };
    Snapshot snapshot() const;
    void registerUndo(const QString& name);
    void restore(const Snapshot& state);
    void setDocument(const QByteArray& pdf, const QString& fileName, std::shared_ptr<VodudAde::WorkerPDF> source,
                     const QList<int>& redactionPages);
    // Says once, for the document open now, that its worker gave up.
    void refuse(const std::shared_ptr<VodudAde::WorkerPDF>& document, VodudAde::PdfWorker::Failure failure);
    // A started worker for the next document; another starts for the one after.
    std::unique_ptr<VodudAde::PdfWorker> takeWorker();
    // Takes its own copy of the bytes: they may be the model's own.
    void load(QByteArray pdf, const QString& fileName, const Document& document,
              const std::optional<QList<VodudAde::ShippingItem>>& items);
    void setItems(const QList<VodudAde::ShippingItem>& items);
    void setScanning(bool scanning);
    void setOpening(bool opening);
    void setConverting(bool converting);
    // Save PDF: the source's findings and the conversion are read off the
    // GUI thread within the document's time; the question and the save
    // panel follow here. Labels on pages known to take too long to read are
    // left out before, and named with those the time leaves out.
    void convertAndSave(const std::shared_ptr<VodudAde::WorkerPDF>& document,
                        const QList<VodudAde::ShippingItem>& items, const VodudAde::ShippingOptions& options,
                        const std::optional<VodudAde::LabelTemplate>& sticker, const QString& fileName,
                        const QList<std::optional<VodudAde::ConversionCheck>>& checks, bool lostAsked);
    void storeOptions();
    using ScanResult =
        std::expected<std::optional<VodudAde::ShippingDetector::ShippingScan>, VodudAde::PdfWorker::Failure>;
    void applyScan(const ScanResult& scan, quint64 number,
                   const std::shared_ptr<VodudAde::WorkerPDF>& document);
    void reportRedactions();
    void rememberCrop(int index);
    quint64 newScanNumber();
    void saveMemory();
    void runChecks();
    void saveWatchFolder(const QString& folder);
    void confirmOutput(Action action, const QList<VodudAde::ShippingItem>& items);
    void writePDF(const std::optional<QString>& path, const std::optional<QByteArray>& converted);
    // Sends the job's output pages down the print road; `done` hears whether
    // it printed with no blank page.
    void printPages(std::shared_ptr<VodudAde::WorkerPDF> source, const QList<VodudAde::ShippingItem>& items,
                    const VodudAde::ShippingOptions& options, const std::optional<VodudAde::LabelTemplate>& sticker,
                    const QString& title, std::function<void(bool)> done);
    static void recordPrint(bool success, const QPointer<ShippingModel>& model,
                            const QList<VodudAde::ShippingItem>& items, const QByteArray& pdf,
                            const QString& fileName, const VodudAde::ShippingOptions& options,
                            const std::optional<VodudAde::LabelTemplate>& sticker);

    BenchModel* m_bench;
    QString m_supportFolder;
    QString m_memoryPath;

    QByteArray m_pdf;
    QUuid m_documentID = QUuid::createUuid();
    QString m_fileName;
    std::shared_ptr<VodudAde::WorkerPDF> m_document;
    bool m_refused = false; // the open document's refusal was said
    QList<int> m_redactionPages;
    QList<VodudAde::ShippingItem> m_items;
    int m_pageCount = 0;
    QList<QSizeF> m_pageSizes;
    int m_selected = 0;
    bool m_scanning = false;
    bool m_opening = false;
    bool m_converting = false;
    // The document a save's conversion runs in: its worker, asked when the
    // model goes (a slow page may have had it started again).
    std::shared_ptr<VodudAde::WorkerPDF> m_convertingDocument;
    VodudAde::ShippingOptions m_options;
    QHash<int, VodudAde::ConversionCheck> m_checks;
    VodudAde::CropMemory m_memory;
    // "layouts.json" was there but couldn't be read: it goes aside before
    // the first write.
    bool m_memoryToMoveAside = false;
    // The remembered crops as read or last saved: this copy's changes count from here.
    VodudAde::CropMemory m_memoryBase;
    std::optional<QString> m_offer;
    std::optional<QString> m_watchedFolder;
    std::optional<Pending> m_pendingLost;
    ShippingPanels m_panels = ShippingPanels::dialogs();

    quint64 m_scanVersion = 0;
    // Read by running scans between pages: a newer number stops them.
    std::shared_ptr<std::atomic<quint64>> m_latestScan = std::make_shared<std::atomic<quint64>>(0);
    quint64 m_openGeneration = 0;
    // Check runs wait in line: one label at a time, in the order asked.
    struct CheckRequest {
        QByteArray pdf;
        std::shared_ptr<VodudAde::WorkerPDF> document;
        VodudAde::ShippingItem item;
        QSizeF size;
        std::int64_t dpi = 203;
    };
    QList<CheckRequest> m_checkQueue;
    bool m_checking = false;
    std::shared_ptr<VodudAde::WorkerPDF> m_checkingDocument; // the document of the check under way
    VodudAde::PdfWorkerLimits m_workerLimits;
    std::unique_ptr<VodudAde::PdfWorker> m_spare;
    // The watched folder's quick tests share one worker of their own.
    std::shared_ptr<VodudAde::PdfWorker> m_quickTests = std::make_shared<VodudAde::PdfWorker>();
    FolderWatch m_watch;
    // Last, so they are waited for first: their tasks hold no pointer to
    // the model.
    QThreadPool m_scanPool;
    QThreadPool m_checkPool;
};

} // namespace Tagsmith
