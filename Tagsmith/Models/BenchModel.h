#pragma once
// The editor model: the working state every tab edits (the design, the
// imported table, quantities, copies, the price markdown, the first free
// sheet position), the main window's state, the labels built from the
// working state, and the services the application needs (printers,
// templates, print history, file locations, the two feature models).
//
// Everything here belongs to the GUI thread. Work leaves it only in the
// debounced label rebuild, the working-state writes, spreadsheet reading
// and the start-up picture clean-up; their results come back to the GUI
// thread and a rebuild is applied only while `version` is unchanged.
#include "Batch/BatchInput.h"
#include "Batch/BatchIssue.h"
#include "Batch/BatchSize.h"
#include "Batch/Markdown.h"
#include "Batch/ResolvedLabel.h"
#include "Tagsmith/Models/FeatureModels.h"
#include "Import/CSV.h"
#include "Import/SpreadsheetTable.h"
#include "Model/ColorTheme.h"
#include "Model/FieldKind.h"
#include "Model/LabelTemplate.h"
#include "Model/TemplateLibrary.h"
#include "Output/Calibration.h"
#include "Output/LabelJobData.h"
#include "Output/PrintHistory.h"
#include "Output/PrintJob.h"
#include "Output/PrintRecord.h"
#include "Output/PrinterCalibrations.h"
#include "Tagsmith/Kit/ExportPanels.h"
#include "Tagsmith/Models/PrinterMonitor.h"

#include <QByteArray>
#include <atomic>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QUndoStack>
#include <QUuid>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace VodudAde {
class Canvas;
}

namespace Tagsmith {

class BenchModel;
struct PrintEnvironment;

// Everything the model reads from outside, for tests; the defaults are
// the application's.
struct BenchModelOptions {
    std::optional<QString> supportFolder; // none: the application data folder
    PrinterMonitor::Source printerSource;
    std::shared_ptr<QSettings> settings;
    std::chrono::milliseconds rebuildDelay{150};
    std::chrono::milliseconds saveDelay{1000};
    std::function<std::unique_ptr<ShippingFeature>(BenchModel&, const QString&)> makeShipping;
    std::function<std::unique_ptr<EnvelopeFeature>(BenchModel&, const QString&)> makeEnvelopes;
};


class BenchModel : public QObject {
    Q_OBJECT
public:
    enum class Tab { design, data, preview, shipping, envelopes };
    Q_ENUM(Tab)
    static QList<Tab> allTabs();
    static QString rawValue(Tab tab);
    static std::optional<Tab> tabFromRaw(const QString& raw);

    enum class Output { print, pdf, png };

    // An alert to show; every message is a new one, even with the same words.
    struct Message {
        // A warning tells of something that went wrong or was refused; a
        // note tells of work done (an import's counts).
        enum class Kind { warning, note };
        QUuid id;
        QString title;
        QString detail;
        Kind kind = Kind::warning;
        static Message make(const QString& title, const QString& detail, Kind kind = Kind::warning);
        bool operator==(const Message&) const = default;
    };
    struct ProblemCheck {
        Output output = Output::print;
        int count = 0;
        bool operator==(const ProblemCheck&) const = default;
    };
    struct ExportProgress {
        QUuid id;
        QString title;
        int done = 0;
        int total = 0;
        bool operator==(const ExportProgress&) const = default;
    };

    // The result of reading one spreadsheet file.
    struct ImportedFile {
        VodudAde::SpreadsheetTable table; // a workbook's first sheet
        std::optional<QByteArray> workbook; // the whole workbook; none for text
        QStringList sheets;                 // workbook sheet names; empty for text
        // What the sheet held past the table's rows and columns, in
        // XLSX::LeftOut's sentence; empty when nothing was left out.
        QString leftOut = {};
    };
    // The sentence of a file that is neither a workbook nor text.
    static QString notASpreadsheetMessage();

    // The document state one undo step records.
    struct Snapshot {
        VodudAde::LabelTemplate template_;
        std::optional<VodudAde::SpreadsheetTable> table;
        std::optional<QString> quantityColumn;
        std::optional<QByteArray> workbook;
        QStringList sheetNames;
        int sheetIndex = 0;
        std::optional<QUuid> baseTemplateID;
        std::optional<QUuid> selectedField;
        int previewRow = 0;
        std::optional<VodudAde::Markdown> markdown;
        std::optional<QSet<int>> markdownRows;
        bool operator==(const Snapshot&) const = default;
    };

    // The working state as stored in "session.json".
    struct Session {
        // The most the working state is read back from, and so written at.
        static constexpr qint64 maxBytes = qint64(1) << 31;
        VodudAde::LabelTemplate template_;
        std::optional<VodudAde::SpreadsheetTable> table;
        std::optional<QString> quantityColumn;
        std::int64_t copies = 1;
        std::optional<QUuid> baseTemplateID;
        std::optional<std::int64_t> sheetStart;
        std::optional<VodudAde::Markdown> markdown;
        std::optional<QSet<int>> markdownRows;
        // Compact JSON leaving out absent values; none when a number is not finite.
        std::optional<QByteArray> encode() const;
        // None when the data is not JSON, lacks "template" or "copies", or
        // holds a value of the wrong type under any key it knows.
        static std::optional<Session> decode(const QByteArray& data);
    };

    // Every undoable action, under its Edit-menu name.
    enum class UndoAction {
        colourTheme, chooseTemplate, chooseSheet, addField, moveField, removeField, choosePicture,
        makeAddressLabels, deleteTemplate, importSpreadsheet, chooseWorkbookSheet, removeSpreadsheet,
        markDownRow, markDownPrices, removeMarkdown, chooseRows, openJob, pasteFNSKUCodes, deleteJob
    };
    static QList<UndoAction> allUndoActions();
    static QString undoName(UndoAction action);

    using Options = BenchModelOptions;

    // Observed properties; `changed` names the one that changed.
    enum class Property {
        previewAsPrinted, showWelcome, template_, table, quantityColumn, copies, sheetStart, calibrations,
        printDate, markdown, markdownRows, workbook, sheetNames, sheetIndex, baseTemplateID, savedTemplates,
        tab, selectedField, previewRow, showImporter, showHelp, showPrinterSetup, message, pendingProblems,
        askingTemplateName, newTemplateName, templateToDelete, importing, exportProgress, history,
        showHistory, showFNSKUPaste, showPackingSlips, size, labels, issues,
        shipping, envelopes // what the feature models show changed (their open document, their list)
    };
    Q_ENUM(Property)

    explicit BenchModel(Options options = {}, QObject* parent = nullptr);
    ~BenchModel() override;

    // The one model of the application, made on first use.
    static BenchModel& shared();

    // Services and locations.
    PrinterMonitor& printers() { return *m_printers; }
    // The panels that ask where an export goes: the shell hands over the
    // dialogs, a test panels that answer in code; without, exports cancel.
    ExportPanels& panels() { return m_panels; }
    void setPanels(ExportPanels panels) { m_panels = std::move(panels); }
    const VodudAde::TemplateLibrary& library() const { return m_library; }
    const VodudAde::PrintHistory& printHistory() const { return m_printHistory; }
    const QString& supportFolder() const { return m_supportFolder; }
    const QString& sessionPath() const { return m_sessionPath; }
    const QString& calibrationsPath() const { return m_calibrationsPath; }
    ShippingFeature& shipping() { return *m_shipping; }
    // Called by a feature model when what it shows changed, so that views
    // bound to the editor model hear of it (`shipping` or `envelopes`).
    void featureChanged(Property property) { notify(property); }
    EnvelopeFeature& envelopes() { return *m_envelopes; }
    QSettings& settings() { return *m_settings; }

    // Working state.
    const VodudAde::LabelTemplate& template_() const { return m_template; }
    void setTemplate(const VodudAde::LabelTemplate& value);
    // An edit in place: always notifies and runs the change step.
    void editTemplate(const std::function<void(VodudAde::LabelTemplate&)>& edit);
    const std::optional<VodudAde::SpreadsheetTable>& table() const { return m_table; }
    void setTable(const std::optional<VodudAde::SpreadsheetTable>& value);
    const std::optional<QString>& quantityColumn() const { return m_quantityColumn; }
    void setQuantityColumn(const std::optional<QString>& value);
    int copies() const { return m_copies; }
    void setCopies(int value);
    int sheetStart() const { return m_sheetStart; }
    void setSheetStart(int value);
    const QDateTime& printDate() const { return m_printDate; }
    void setPrintDate(const QDateTime& value);
    const std::optional<VodudAde::Markdown>& markdown() const { return m_markdown; }
    void setMarkdown(const std::optional<VodudAde::Markdown>& value);
    void editMarkdown(const std::function<void(VodudAde::Markdown&)>& edit);
    const std::optional<QSet<int>>& markdownRows() const { return m_markdownRows; }
    void setMarkdownRows(const std::optional<QSet<int>>& value);
    const std::optional<QUuid>& baseTemplateID() const { return m_baseTemplateID; }
    void setBaseTemplateID(const std::optional<QUuid>& value);

    // Workbook and library state.
    const std::optional<QByteArray>& workbook() const { return m_workbook; }
    void setWorkbook(const std::optional<QByteArray>& value);
    const QStringList& sheetNames() const { return m_sheetNames; }
    void setSheetNames(const QStringList& value);
    int sheetIndex() const { return m_sheetIndex; }
    void setSheetIndex(int value);
    const VodudAde::PrinterCalibrations& calibrations() const { return m_calibrations; }
    void setCalibrations(const VodudAde::PrinterCalibrations& value);
    const QList<VodudAde::LabelTemplate>& savedTemplates() const { return m_savedTemplates; }
    void setSavedTemplates(const QList<VodudAde::LabelTemplate>& value);
    const QList<VodudAde::PrintRecord>& history() const { return m_history; }
    void setHistory(const QList<VodudAde::PrintRecord>& value);

    // Window state.
    bool previewAsPrinted() const { return m_previewAsPrinted; }
    void setPreviewAsPrinted(bool value);
    bool showWelcome() const { return m_showWelcome; }
    void setShowWelcome(bool value);
    Tab tab() const { return m_tab; }
    void setTab(Tab value);
    const std::optional<QUuid>& selectedField() const { return m_selectedField; }
    void setSelectedField(const std::optional<QUuid>& value);
    int previewRow() const { return m_previewRow; }
    void setPreviewRow(int value);
    bool showImporter() const { return m_showImporter; }
    void setShowImporter(bool value);
    bool showHelp() const { return m_showHelp; }
    void setShowHelp(bool value);
    bool showPrinterSetup() const { return m_showPrinterSetup; }
    void setShowPrinterSetup(bool value);
    const std::optional<Message>& message() const { return m_message; }
    void setMessage(const std::optional<Message>& value);
    void post(const QString& title, const QString& detail) { setMessage(Message::make(title, detail)); }
    // The detail of a save that failed: its reason, then the advice to make
    // room, unless the store refused to grow past what it reads back.
    static QString freeSpaceDetail(const QString& reason);
    // A message about work done, shown with the information icon.
    void postNote(const QString& title, const QString& detail)
    {
        setMessage(Message::make(title, detail, Message::Kind::note));
    }
    const std::optional<ProblemCheck>& pendingProblems() const { return m_pendingProblems; }
    void setPendingProblems(const std::optional<ProblemCheck>& value);
    bool askingTemplateName() const { return m_askingTemplateName; }
    void setAskingTemplateName(bool value);
    const QString& newTemplateName() const { return m_newTemplateName; }
    void setNewTemplateName(const QString& value);
    const std::optional<VodudAde::LabelTemplate>& templateToDelete() const { return m_templateToDelete; }
    void setTemplateToDelete(const std::optional<VodudAde::LabelTemplate>& value);
    bool importing() const { return m_importing; }
    const std::optional<ExportProgress>& exportProgress() const { return m_exportProgress; }
    void setExportProgress(const std::optional<ExportProgress>& value);
    bool showHistory() const { return m_showHistory; }
    void setShowHistory(bool value);
    bool showFNSKUPaste() const { return m_showFNSKUPaste; }
    void setShowFNSKUPaste(bool value);
    bool showPackingSlips() const { return m_showPackingSlips; }
    void setShowPackingSlips(bool value);

    // Derived state.
    const VodudAde::BatchSize& size() const { return m_size; }
    const QList<VodudAde::ResolvedLabel>& labels() const { return m_labels; }
    const QList<VodudAde::BatchIssue>& issues() const { return m_issues; }
    QList<VodudAde::BatchIssue> problems() const;
    QList<VodudAde::BatchIssue> notices() const;
    qint64 version() const { return m_version; }
    qint64 builtVersion() const { return m_builtVersion; }

    // The one place where the state becomes a batch input.
    VodudAde::BatchInput makeBatchInput() const;
    void scheduleRebuild();
    // Brings the labels up to date at once when they are stale.
    void rebuildNow();
    bool rebuildPending() const;
    // Milliseconds from the debounce firing to the labels being applied, for
    // the last debounced rebuild that applied.
    qint64 lastRebuildMilliseconds() const { return m_lastRebuildMs; }

    // Working-state file.
    void scheduleSave();
    bool savePending() const { return m_saveTimer.isActive(); }
    // Writes a pending save now and waits for every write under way, the
    // print history's too (those at most historyWaitMs); called when the
    // application quits or the window closes.
    void flushPendingSave();
    // Waits for the writes already queued (tests).
    void waitForWrites();

    // A line of the design as the inspector edits it. Reading gives the
    // design's line (a new text line when it has gone); writing replaces it
    // in place and does nothing when the line has gone.
    class FieldBinding {
    public:
        VodudAde::LabelField get() const;
        void set(const VodudAde::LabelField& field) const;
    private:
        friend class BenchModel;
        FieldBinding(BenchModel* model, QUuid id) : m_model(model), m_id(id) {}
        QPointer<BenchModel> m_model;
        QUuid m_id;
    };
    std::optional<FieldBinding> fieldBinding(const QUuid& id);

    // Undo. The window's undo stack is held weakly.
    QUndoStack* undoStack() const { return m_undoStack.data(); }
    void setUndoStack(QUndoStack* stack);
    Snapshot snapshot() const;
    // Applies a snapshot through the ordinary assignments.
    void apply(const Snapshot& snapshot);
    // The registration step of an undoable action: records the document
    // state as one named step before the action changes it. Without an undo
    // stack it does nothing.
    void registerUndo(UndoAction action);
    // A step of its own (file-level steps, the feature models' snapshots):
    // `undo` and `redo` run on the GUI thread; the action has already been
    // done when it is registered.
    void registerStep(const QString& name, std::function<void()> undo, std::function<void()> redo);

    // Opening and importing files.
    void open(const QString& path);
    // Reads a spreadsheet file; safe off the GUI thread. Fails with the
    // sentence to show.
    static std::expected<ImportedFile, QString> readSpreadsheet(const QString& path);
    // As readSpreadsheet, for an address list: a text file's records go to
    // `stream` as they are read, and no table is held (nor bounded as a
    // table is; the file's table is then empty); a workbook's table is read
    // whole, and its refusal for too much text speaks of addresses.
    static std::expected<ImportedFile, QString> readAddressList(const QString& path,
                                                               const VodudAde::CSV::RecordStream& stream);
    void applyImport(const ImportedFile& file);
    void applyTable(const VodudAde::SpreadsheetTable& table);
    void chooseWorkbookSheet(int index);
    void removeSpreadsheet();
    // The content types the spreadsheet importer offers.
    static QStringList importTypes();
    // Files above this size are refused before they are read.
    static constexpr qint64 maxImportBytes = qint64(512) << 20;

    // The start-up picture clean-up (tests wait on it).
    QFuture<void> pictureCleanup() const { return m_pictureCleanup; }

    // ---- Output requests (BenchModelOutput.cpp) ----
    // Print, save as PDF or save as PNG for the current tab.
    void output(Output kind);
    // Goes on after the barcode-problem question (or at once without one).
    void continueOutput(Output kind);
    // Takes the user to where the barcode problems can be fixed.
    void showProblems();
    VodudAde::LabelJobData makeLabelJobData() const;
    // The base of every suggested file name.
    QString exportBaseName() const;
    // Runs one export off the GUI thread with progress; `work` gets a
    // callback (items done; false: stop) and gives a message to show. A
    // second export is refused while one runs.
    void runExport(const QString& title, int total,
                   std::function<std::optional<Message>(std::function<bool(int)> progress)> work);
    void cancelExport();
    bool exportRunning() const { return m_exportRunning; }
    // Waits for a running export and its result (tests).
    void waitForExport();
    std::optional<qint64> sheetCount() const;
    std::optional<QString> capMessage() const;
    bool printsBlackOnly() const;
    QString spokenDescription(const VodudAde::ResolvedLabel& label) const;
    void savePNG(const QList<VodudAde::ResolvedLabel>& labels, const VodudAde::LabelTemplate& tmpl,
                 const QString& baseName);
    void savePNGs(const QString& folder, const QList<VodudAde::ResolvedLabel>& labels,
                  const VodudAde::LabelTemplate& tmpl, int dpi, const QString& baseName);

    // ---- Template, sheet and line actions (BenchModelActions.cpp) ----
    void applyColorTheme(const VodudAde::ColorTheme& theme);
    void chooseTemplate(const VodudAde::LabelTemplate& tmpl);
    void beginSaveAsTemplate();
    void saveAsTemplate(const QString& name);
    void updateBaseTemplate();
    void saveTemplate(const VodudAde::LabelTemplate& tmpl);
    bool isBasedOnSavedTemplate() const;
    std::optional<VodudAde::LabelTemplate> baseTemplate() const;
    void deleteTemplate(const QUuid& id);
    void restoreDeletedTemplate(const VodudAde::LabelTemplate& tmpl, bool wasBase);
    void chooseSheet(const std::optional<QString>& sheet);
    void printAlignmentPage();
    VodudAde::CalibrationPage setupTarget() const;
    // Draws the printer test page in page points.
    void drawSetupPage(VodudAde::Canvas& canvas, const VodudAde::CalibrationPage& page) const;
    void savePrinterSetup(const QString& printer, const VodudAde::Calibration& calibration);
    void addField(VodudAde::FieldKind kind);
    bool canMoveField(int offset) const;
    void moveField(int offset);
    void removeField();
    void selectAdjacentField(int offset);
    QString uniqueFieldName(const QString& base) const;
    // Asks for a picture for the line and uses it (the panel answers later).
    void choosePicture(const QUuid& field);
    // Copies the picture file into the picture store and puts it on the line.
    void usePicture(const QUuid& field, const QString& path);
    // Turns a table of addresses into labels of the built-in template so named.
    void makeAddressLabels(const VodudAde::SpreadsheetTable& table, const QString& builtInName);

    // ---- Print history and jobs (BenchModelActions.cpp) ----
    // Records a printed label job in the history off the GUI thread.
    void recordJob(const VodudAde::LabelJobData& job, qint64 count, const std::optional<QString>& note);
    void recordShippingJob(const VodudAde::PrintJob& job, const std::optional<QByteArray>& pdf);
    // Waits for the history writes under way (tests).
    void waitForHistoryWrites();
    // The print road readied for a job of this model: the printer monitor's
    // queue preselected, and failures (a queue refusing the job) posted here.
    PrintEnvironment& printRoad();
    // Prints a history job again: labels first … last (1-based) unless `all`.
    void reprint(const VodudAde::PrintRecord& record, qint64 first, qint64 last, bool all);
    void openJob(const VodudAde::PrintRecord& record);
    // Takes its own copy: the record may be one of the history list this replaces.
    void deleteJob(VodudAde::PrintRecord record);
    void restoreJob(const VodudAde::PrintJob& job, const std::optional<QByteArray>& pdf);

    // ---- Markdowns and pasted codes (BenchModelMarkdown.cpp) ----
    // Whether the design has a barcode line named FNSKU.
    bool isFNSKULabel() const;
    // Whether the design has a price line (the markdown controls need one).
    bool hasPriceLine() const;
    // Marks or unmarks one table row for the markdown (25 % off when none).
    void toggleMarkdownRow(int row);
    // Switches the markdown on (25 % off, every row) or off.
    void setMarkdownOn(bool on);
    // The markdown applies to the chosen rows (starting with the previewed
    // one) or to every row.
    void setMarkdownChosenRows(bool chosen);
    // Makes labels from a table of pasted FNSKU codes, on the built-in FNSKU
    // design unless the design already is one.
    void pasteFNSKUCodes(const VodudAde::SpreadsheetTable& table);

signals:
    void changed(Tagsmith::BenchModel::Property property);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <typename T>
    bool assign(T& member, const T& value, Property property);
    void checkSettingsSaved();
    // A working state the disk refused: said once, with its reason.
    void sessionNotSaved(const QString& why);
    void notify(Property property) { emit changed(property); }
    void setImporting(bool value);
    void setSize(const VodudAde::BatchSize& value);
    void documentChanged();
    void inputsChanged();
    // Restores the working state; what to tell of a file there that
    // couldn't be read, set aside at once.
    std::optional<Message> restoreSession();
    // Sets a settings file that can't be read aside; what to tell of it.
    std::optional<Message> setAsideUnreadSettings();
    // A store's file found at start and not read, for `reason`: what the
    // start's message says of it once it was set aside (or couldn't be).
    static std::optional<Message> setAsideNote(const QString& title, const QString& reason,
                                               const std::expected<std::optional<QString>, QString>& aside,
                                               const QString& lead, const QString& after);
    void startPictureCleanup(bool everythingRead);
    void rebuildFired();
    void saveFired();
    void queueWrite(const Session& session);
    Session currentSession() const;
    void startRead(std::function<std::expected<ImportedFile, QString>()> read,
                   std::function<void(std::expected<ImportedFile, QString>)> done);

    Options m_options;
    std::shared_ptr<QSettings> m_settings;
    bool m_settingsFailureSaid = false;
    bool m_sessionFailureSaid = false;
    PrinterMonitor* m_printers = nullptr;
    ExportPanels m_panels;

    bool m_previewAsPrinted = false;
    bool m_showWelcome = false;
    VodudAde::LabelTemplate m_template;
    std::optional<VodudAde::SpreadsheetTable> m_table;
    std::optional<QString> m_quantityColumn;
    int m_copies = 1;
    int m_sheetStart = 1;
    VodudAde::PrinterCalibrations m_calibrations;
    QDateTime m_printDate;
    std::optional<VodudAde::Markdown> m_markdown;
    std::optional<QSet<int>> m_markdownRows;
    std::optional<QByteArray> m_workbook;
    QStringList m_sheetNames;
    int m_sheetIndex = 0;
    std::optional<QUuid> m_baseTemplateID;
    QList<VodudAde::LabelTemplate> m_savedTemplates;
    Tab m_tab = Tab::design;
    std::optional<QUuid> m_selectedField;
    int m_previewRow = 0;
    bool m_showImporter = false;
    bool m_showHelp = false;
    bool m_showPrinterSetup = false;
    std::optional<Message> m_message;
    std::optional<ProblemCheck> m_pendingProblems;
    bool m_askingTemplateName = false;
    QString m_newTemplateName;
    std::optional<VodudAde::LabelTemplate> m_templateToDelete;
    bool m_importing = false;
    std::optional<ExportProgress> m_exportProgress;
    QList<VodudAde::PrintRecord> m_history;
    bool m_showHistory = false;
    bool m_showFNSKUPaste = false;
    bool m_showPackingSlips = false;
    VodudAde::BatchSize m_size{{1}, 1, 1};
    QList<VodudAde::ResolvedLabel> m_labels;
    QList<VodudAde::BatchIssue> m_issues;
    qint64 m_version = 0;
    qint64 m_builtVersion = -1;

    QString m_supportFolder;
    QString m_sessionPath;
    QString m_calibrationsPath;
    VodudAde::TemplateLibrary m_library;
    VodudAde::PrintHistory m_printHistory;
    std::unique_ptr<ShippingFeature> m_shipping;
    std::unique_ptr<EnvelopeFeature> m_envelopes;
    QPointer<QUndoStack> m_undoStack;

    QTimer m_rebuildTimer;
    qint64 m_rebuildsRunning = 0;
    qint64 m_lastRebuildMs = -1;
    QTimer m_saveTimer;
    QThreadPool m_saveWorker;          // one thread: writes run in order
    // An unreadable file waits to be moved aside: set here, cleared by the writer.
    std::shared_ptr<std::atomic_bool> m_sessionToMoveAside = std::make_shared<std::atomic_bool>(false);
    bool m_sessionUnread = false;      // one was there at start, and may name pictures
    quint64 m_readGeneration = 0;
    QFuture<void> m_pictureCleanup;

    // Output and history (BenchModelOutput.cpp, BenchModelActions.cpp).
    void perform(Output kind);
    void printLabels(const VodudAde::LabelJobData& job, QList<VodudAde::ResolvedLabel> labels,
                     const std::optional<QString>& note, bool fromStart);
    void savePDF(const QList<VodudAde::ResolvedLabel>& labels);
    bool m_exportRunning = false;
    std::shared_ptr<std::atomic_bool> m_exportCancel;
    QFuture<void> m_exportTask;
    QThreadPool m_historyWorker; // one thread: history writes run in order
    static constexpr int historyWaitMs = 10000; // the longest quitting waits for them
};

} // namespace Tagsmith
