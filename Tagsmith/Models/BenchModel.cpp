/*
 * Holds the label designer's state and keeps the built labels, the session file and the undo stack
 * in step with it. Setters store a value and notify; those that affect the labels also raise
 * m_version and restart the rebuild and save timers. Timed rebuilds, spreadsheet reads, picture
 * clean-up and session writes run on worker threads with copies of the state. Build and read
 * results return to the model's thread, where a version or generation number weeds out stale ones.
 * The constructor restores the stored state in a fixed order, and flushPendingSave() finishes the
 * writes before the model goes.
 */
#include "Tagsmith/Models/BenchModel.h"
#include "Tagsmith/Models/SwapStep.h"

#include "Batch/AddressColumns.h"
#include "Batch/Batch.h"
#include "Batch/FieldMapping.h"
#include "Core/Background.h"
#include "Core/Files.h"
#include "Core/Json.h"
#include "Core/SettingsFile.h"
#include "Core/StoredRead.h"
#include "Core/Text.h"
#include "Addresses/AddressImport.h"
#include "Tagsmith/Models/EnvelopeModel.h"
#include "Images/LabelImages.h"
#include "Import/CSV.h"
#include "Import/XLSX.h"
#include "Model/BuiltIns.h"
#include "Model/TemplateJson.h"
#include "Render/LabelRenderer.h"
#include "Tagsmith/Models/ShippingModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QLocale>
#include <QStandardPaths>
#include <QTimeZone>
#include <QUndoStack>
#include <QtConcurrent/QtConcurrent>
#include <algorithm>
#include <limits>

namespace Tagsmith {

using namespace VodudAde;

namespace {

// Thread-pool priorities: a label rebuild and a spreadsheet read answer the
// user and go first; clean-up waits behind them.
constexpr int userInitiated = 2;
constexpr int background = -2;

QString defaultSupportFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// A folder given in the options wins, so a model can run without touching the user's own files.
// The settings aren't covered by it: they are given separately in the options.
QString supportFolderOf(const BenchModel::Options& options)
{
    return options.supportFolder.value_or(defaultSupportFolder());
}

using SnapshotStep = SwapStep<BenchModel, BenchModel::Snapshot, &BenchModel::snapshot, &BenchModel::apply>;

// An undo step made of two functions, for a change the caller has already carried out.
// QUndoStack::push() calls redo() at once, so the first call is swallowed.
class FunctionStep : public QUndoCommand {
public:
    FunctionStep(const QString& name, std::function<void()> undo, std::function<void()> redo)
        : QUndoCommand(name), m_undo(std::move(undo)), m_redo(std::move(redo))
    {
    }
    void undo() override
    {
        // Either function may be empty, and calling an empty std::function throws.
        if (m_undo)
            m_undo();
    }
    void redo() override
    {
        // exchange() gives the old value: true for the call made by push(), which returns here,
        // and false for each real Redo after it.
        if (std::exchange(m_first, false))
            return;
        if (m_redo)
            m_redo();
    }

private:
    std::function<void()> m_undo;
    std::function<void()> m_redo;
    bool m_first = true;
};

// Picture names inside a stored setting whose form belongs to another part
// of the application: every text ending in ".png" anywhere in its JSON.
void collectPictureNames(const QJsonValue& value, QSet<QString>& names, int depth = 0)
{
    // Bounds the recursion for deeply nested JSON. The outermost value has depth 0, so names below
    // depth 32 aren't found.
    if (depth > 32)
        return;
    if (value.isString()) {
        const QString text = value.toString();
        // Case doesn't matter, so "Logo.PNG" counts. Text that can't serve as a single file name
        // is passed over.
        if (text.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive) && Files::isSafeComponent(text))
            names.insert(text);
    } else if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            collectPictureNames(item, names, depth + 1);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        // Only values are searched; a key that looks like a picture name is ignored.
        for (auto it = object.begin(); it != object.end(); ++it)
            collectPictureNames(it.value(), names, depth + 1);
    }
}

// The setting may be stored as bytes or as text. If it doesn't parse as JSON, the whole text is
// tried as one picture name.
void collectSettingPictures(const QVariant& stored, QSet<QString>& names)
{
    // A setting never written comes back as an invalid variant and names no picture.
    if (!stored.isValid())
        return;
    const QByteArray data = stored.typeId() == QMetaType::QByteArray ? stored.toByteArray()
                                                                     : stored.toString().toUtf8();
    if (auto json = Json::parse(data))
        collectPictureNames(*json, names);
    else
        collectPictureNames(QJsonValue(stored.toString()), names);
}

} // namespace

// MARK: - Nested types

QList<BenchModel::Tab> BenchModel::allTabs()
{
    // tabFromRaw() searches this list, so a tab missing here couldn't be found by its raw name.
    return {Tab::design, Tab::data, Tab::preview, Tab::shipping, Tab::envelopes};
}

QString BenchModel::rawValue(Tab tab)
{
    switch (tab) {
    case Tab::design: return QStringLiteral("design");
    case Tab::data: return QStringLiteral("data");
    case Tab::preview: return QStringLiteral("preview");
    case Tab::shipping: return QStringLiteral("shipping");
    case Tab::envelopes: return QStringLiteral("envelopes");
    }
    return {};
}

// The match is exact, including case; an unknown name gives nothing, and the caller picks the tab
// to use instead.
std::optional<BenchModel::Tab> BenchModel::tabFromRaw(const QString& raw)
{
    for (Tab tab : allTabs())
        if (rawValue(tab) == raw)
            return tab;
    return std::nullopt;
}

BenchModel::Message BenchModel::Message::make(const QString& title, const QString& detail, Kind kind)
{
    // A new id each time keeps two messages with the same words apart.
    return {QUuid::createUuid(), title, detail, kind};
}

QString BenchModel::notASpreadsheetMessage()
{
    return QStringLiteral("It doesn’t look like a spreadsheet. Choose a CSV file or an Excel workbook (.xlsx) with "
                          "a header row. From Numbers or Google Sheets, export it as CSV or Excel first.");
}

QList<BenchModel::UndoAction> BenchModel::allUndoActions()
{
    QList<UndoAction> all;
    // Walks the enumerators by number, so it relies on colourTheme being the first, deleteJob the
    // last, and no gaps between them. An action added after deleteJob would be left out.
    for (int i = int(UndoAction::colourTheme); i <= int(UndoAction::deleteJob); ++i)
        all.append(UndoAction(i));
    return all;
}

// Two actions share the text "Choose Sheet", so the name alone doesn't tell which action a step
// came from.
QString BenchModel::undoName(UndoAction action)
{
    switch (action) {
    case UndoAction::colourTheme: return QStringLiteral("Colour Theme");
    case UndoAction::chooseTemplate: return QStringLiteral("Choose Template");
    case UndoAction::chooseSheet: return QStringLiteral("Choose Sheet");
    case UndoAction::addField: return QStringLiteral("Add Field");
    case UndoAction::moveField: return QStringLiteral("Move Field");
    case UndoAction::removeField: return QStringLiteral("Remove Field");
    case UndoAction::choosePicture: return QStringLiteral("Choose Picture");
    case UndoAction::makeAddressLabels: return QStringLiteral("Make Address Labels");
    case UndoAction::deleteTemplate: return QStringLiteral("Delete Template");
    case UndoAction::importSpreadsheet: return QStringLiteral("Import Spreadsheet");
    case UndoAction::chooseWorkbookSheet: return QStringLiteral("Choose Sheet");
    case UndoAction::removeSpreadsheet: return QStringLiteral("Remove Spreadsheet");
    case UndoAction::markDownRow: return QStringLiteral("Mark Down Row");
    case UndoAction::markDownPrices: return QStringLiteral("Mark Down Prices");
    case UndoAction::removeMarkdown: return QStringLiteral("Remove Markdown");
    case UndoAction::chooseRows: return QStringLiteral("Choose Rows");
    case UndoAction::openJob: return QStringLiteral("Open Job");
    case UndoAction::pasteFNSKUCodes: return QStringLiteral("Paste FNSKU Codes");
    case UndoAction::deleteJob: return QStringLiteral("Delete Job");
    }
    return {};
}

// PDF is in the list because open() passes such files on to the shipping model.
QStringList BenchModel::importTypes()
{
    return {QStringLiteral("text/csv"), QStringLiteral("text/tab-separated-values"), QStringLiteral("text/plain"),
            QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"),
            QStringLiteral("application/pdf")};
}

// MARK: - Start-up

BenchModel::BenchModel(Options options, QObject* parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_settings(m_options.settings ? m_options.settings
                                    : std::make_shared<QSettings>(SettingsFile::format(), QSettings::UserScope,
                                                                  QStringLiteral("Corvane"), QStringLiteral("Tagsmith"))),
      m_supportFolder(supportFolderOf(m_options)),
      m_sessionPath(QDir(m_supportFolder).filePath(QStringLiteral("session.json"))),
      m_calibrationsPath(QDir(m_supportFolder).filePath(QStringLiteral("printers.json"))),
      m_library(QDir(m_supportFolder).filePath(QStringLiteral("Templates"))),
      m_printHistory(QDir(m_supportFolder).filePath(QStringLiteral("History")))
{
    // Files of the stores that are there but can't be read: each is set
    // aside at once, so that no save takes its place, and all are told in
    // one message once the model is made. The settings file goes first,
    // before anything reads a setting or writes one.
    QList<Message> unread;
    // Takes an optional note, so each step below can hand over its result directly; an empty one
    // adds nothing.
    const auto add = [&unread](std::optional<Message> note) {
        if (note)
            unread.append(std::move(*note));
    };
    add(setAsideUnreadSettings());

    // 1. The printer monitor comes first.
    m_printers = new PrinterMonitor(m_options.printerSource, m_settings, this);
    // Installed only after an unreadable file has been dealt with. From here on, eventFilter()
    // follows each write of the settings with a check.
    m_settings->installEventFilter(this);

    // 2. Initial values; the timers and the writer.
    m_printDate = QDateTime::currentDateTime();
    // Starting a running single-shot timer begins its wait again, so a burst of edits leads to one
    // rebuild after the last of them.
    m_rebuildTimer.setSingleShot(true);
    m_rebuildTimer.setInterval(m_options.rebuildDelay);
    connect(&m_rebuildTimer, &QTimer::timeout, this, &BenchModel::rebuildFired);
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(m_options.saveDelay);
    connect(&m_saveTimer, &QTimer::timeout, this, &BenchModel::saveFired);
    // One thread, kept alive without a time limit. With two, an older state could reach the disk
    // after a newer one.
    m_saveWorker.setMaxThreadCount(1);
    m_saveWorker.setExpiryTimeout(-1);
    // The destructor flushes as well, but the model from shared() is never destroyed, so its last
    // changes depend on this signal.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &BenchModel::flushPendingSave);

    // 3. Locations are computed above; no folder is made.
    // 4. The first built-in design, without the change step.
    m_template = BuiltIns::templates().first();
    // restoreSession() replaces both the design and this id when there is a session to restore.
    m_baseTemplateID = m_template.id;

    // 5. The picture store on "Images".
    LabelImages::shared().setFolder(QDir(m_supportFolder).filePath(QStringLiteral("Images")));

    // 6-8. Saved templates, the working state, the calibrations.
    TemplateLibrary::Loaded library = m_library.loadAll();
    m_savedTemplates = std::move(library.templates);
    // Unlike the session, the calibrations and the history index, these files aren't moved: the
    // rest of the library stays usable beside them.
    if (!library.unread.isEmpty()) {
        const bool one = library.unread.size() == 1;
        const QString folder = QDir::toNativeSeparators(m_library.folder());
        add(Message::make(one ? QStringLiteral("A saved template couldn’t be read")
                              : QStringLiteral("%1 saved templates couldn’t be read").arg(library.unread.size()),
                          library.unread.join(u' ')
                              + (one ? QStringLiteral(" It isn’t in the list of templates, and stays as it is in the "
                                                      "folder “%1”.")
                                     : QStringLiteral(" They aren’t in the list of templates, and stay as they are "
                                                      "in the folder “%1”."))
                                    .arg(folder)));
    }
    // Has to come before the clean-up below, which needs the restored design's pictures and must
    // know whether the session was unreadable.
    add(restoreSession());
    const StoredRead<PrinterCalibrations> calibrations = PrinterCalibrations::read(m_calibrationsPath);
    m_calibrations = calibrations.value;
    if (calibrations.unreadable())
        add(setAsideNote(QStringLiteral("The printer calibrations couldn’t be read"), calibrations.reason,
                         Files::setAside(m_calibrationsPath), QStringLiteral("They were"),
                         QStringLiteral(", and labels print uncorrected until a printer is set up again.")));

    // 9. Pictures no design uses any more go, in the background; not while
    // a history index that couldn't be read may stand for jobs of its own.
    const PrintHistory::Listing listed = m_printHistory.list();
    startPictureCleanup(library.complete && listed.unread.isEmpty());

    // 10-12.
    m_selectedField = m_template.fields.isEmpty() ? std::nullopt : std::optional<QUuid>(m_template.fields.first().id);
    // Set directly, because with no session to restore no setter has worked out the size yet, and
    // rebuildNow() below needs its row counts.
    m_size = Batch::size(makeBatchInput());
    m_history = listed.records;
    if (!listed.unread.isEmpty())
        add(setAsideNote(QStringLiteral("The print history couldn’t be read"), listed.unread,
                         m_printHistory.setAsideIndex(), QStringLiteral("It was"),
                         QStringLiteral(", and the jobs you print from now on are listed in a new history.")));

    // 13. The feature models, each with its back reference.
    m_shipping = m_options.makeShipping ? m_options.makeShipping(*this, m_supportFolder)
                                        : std::make_unique<ShippingModel>(*this, m_supportFolder);
    // Both feature models get a reference to this one while its constructor still runs, so
    // whatever they read from it right away has to be set up above.
    m_envelopes = m_options.makeEnvelopes ? m_options.makeEnvelopes(*this, m_supportFolder)
                                          : std::make_unique<EnvelopeModel>(*this, m_supportFolder);

    // 14. The labels of the start-up state, before any window shows.
    rebuildNow();

    // The model holds one message at a time, so posting several would leave just the last. A
    // single note is shown as it is; more are joined under a common title, each note's own title
    // becoming part of its paragraph.
    if (unread.size() == 1) {
        setMessage(unread.first());
    } else if (unread.size() > 1) {
        QStringList details;
        for (const Message& note : std::as_const(unread))
            details.append(Text::sentences(note.title, note.detail));
        post(QStringLiteral("Some of your saved work couldn’t be read"), details.join(QStringLiteral("\n\n")));
    }
}

// Gives the note for the user, or nothing when the file reads well or the settings passed in the
// options use another format.
std::optional<BenchModel::Message> BenchModel::setAsideUnreadSettings()
{
    // Read by the file's own reader: QSettings shares what it read between
    // its objects, and one made before this (the start-up's own) leaves the
    // model's saying the file read fine when it didn't.
    if (m_settings->format() != SettingsFile::format())
        return std::nullopt;
    const QString file = m_settings->fileName();
    // Anything but a file there was set aside before the first QSettings
    // opened it (a pipe would have held it for good): told here.
    auto early = SettingsFile::setAsideAtInstall(file);
    // With an early result the file isn't read again; its reason is carried over, so both cases go
    // through the same steps below.
    const StoredRead<QSettings::SettingsMap> stored =
        early ? StoredRead<QSettings::SettingsMap>{StoredState::unreadable, {}, early->reason} : SettingsFile::read(file);
    if (!stored.unreadable())
        return std::nullopt;
    const QString title = QStringLiteral("Your settings couldn’t be read");
    const QString& reason = stored.reason;
    auto aside = early ? std::move(early->aside) : Files::setAside(file);
    if (!aside) {
        // The format writes nothing in its place: settings changed now last
        // until Tagsmith quits, or until the file is moved, as said here
        // once instead of again at the first change.
        m_settingsFailureSaid = true;
        return Message::make(title, Text::sentences(Text::sentences(reason, aside.error()),
                                                    QStringLiteral("Settings you change now last only until Tagsmith "
                                                                   "quits.")));
    }
    return setAsideNote(title, reason, aside, QStringLiteral("It was"),
                        QStringLiteral(", and your settings start afresh beside it."));
}

// Turns the result of setting a file aside into a note. A failed move gives the reason together
// with why the file couldn't be moved; a move that found nothing to do gives no note; a success
// tells where the file is kept.
std::optional<BenchModel::Message> BenchModel::setAsideNote(const QString& title, const QString& reason,
                                                            const std::expected<std::optional<QString>, QString>& aside,
                                                            const QString& lead, const QString& after)
{
    if (!aside)
        return Message::make(title, Text::sentences(reason, aside.error()));
    if (!*aside)
        return std::nullopt; // read after all, or gone meanwhile: nothing was set aside
    // The first star opens the expected, the second the optional inside it. `after` continues the
    // sentence that keptAs() builds, which is why the callers begin it with a comma.
    return Message::make(title, Text::sentences(reason, Files::keptAs(lead, **aside) + after));
}

// A filter sees the event before QSettings does, so the check is queued rather than called, and
// the event is passed on for the write to happen.
bool BenchModel::eventFilter(QObject* watched, QEvent* event)
{
    // QSettings writes what changed when it handles this event (or sooner,
    // when someone syncs it): whether that worked is known just after.
    if (watched == m_settings.get() && event->type() == QEvent::UpdateRequest)
        QMetaObject::invokeMethod(this, &BenchModel::checkSettingsSaved, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

// Only a failed access counts here; a file that can't be understood is dealt with at start-up.
// That step also sets m_settingsFailureSaid when it couldn't move the file, so the user isn't told
// twice.
void BenchModel::checkSettingsSaved()
{
    // QSettings keeps the first failure for good and tries again at every
    // change: said once, not at every change after it.
    if (m_settingsFailureSaid || m_settings->status() != QSettings::AccessError)
        return;
    m_settingsFailureSaid = true;
    const QFileInfo file(m_settings->fileName());
    const QString lasting = QStringLiteral("Settings changed now last only until Tagsmith quits.");
    // QSettings keeps no reason: a folder that refuses is asked again.
    if (const int refused = Files::folderRefusal(file.filePath()); refused != 0) {
        post(QStringLiteral("Your settings couldn’t be saved"),
             Text::sentences(Files::folderRefused(file.filePath(), refused), lasting));
        return;
    }
    // The folder itself refused nothing, so the message names the file and adds the hint about
    // free space.
    post(QStringLiteral("Your settings couldn’t be saved"),
         freeSpaceDetail(QStringLiteral("“%1” in the folder “%2” couldn’t be written, so settings changed now last "
                                        "only until Tagsmith quits")
                             .arg(file.fileName(), QDir::toNativeSeparators(file.path()))));
}

// Adds the hint only when the reason doesn't already say what helps, so the user never reads two
// pieces of advice.
QString BenchModel::freeSpaceDetail(const QString& reason)
{
    if (Files::saysWhatHelps(reason))
        return reason;
    return Text::sentences(reason, QStringLiteral("Check this computer has free space."));
}

BenchModel::~BenchModel()
{
    // Comes first: the writer's task uses this model to report a failure, and the flush still
    // needs m_envelopes.
    flushPendingSave();
    // The clean-up works on copies and doesn't touch the model, but it is left to finish instead
    // of removing files after the model is gone.
    m_pictureCleanup.waitForFinished();
    // The feature models hold a reference to this one, so they go while its members still exist.
    m_shipping.reset();
    m_envelopes.reset();
}

// Made at the first call and never deleted, so it doesn't take part in the order in which statics
// are destroyed at exit.
BenchModel& BenchModel::shared()
{
    static BenchModel* model = new BenchModel();
    return *model;
}

// Gathers the names in use in two parts: the open design, the saved templates and the settings
// here, on the model's thread, then the print history on a worker, which does the removing.
void BenchModel::startPictureCleanup(bool everythingRead)
{
    // A design that could not be read may still name pictures: without all
    // of them, no picture can be called unused this time.
    if (!everythingRead || m_sessionUnread)
        return;
    // Taken before any name is gathered, so a picture added from here on is newer than this time.
    const QDateTime started = QDateTime::currentDateTimeUtc();
    QSet<QString> keep;
    for (const QString& name : m_template.imageFiles())
        keep.insert(name);
    for (const LabelTemplate& saved : std::as_const(m_savedTemplates))
        for (const QString& name : saved.imageFiles())
            keep.insert(name);
    // The packing-slip logo and the converter's settings live in settings
    // whose form belongs to those features: keep every picture they name.
    collectSettingPictures(m_settings->value(QStringLiteral("packingSlipDesign")), keep);
    collectSettingPictures(m_settings->value(QStringLiteral("shippingOptions")), keep);

    // Jobs in the print history carry their own designs and stickers; they
    // are read in the background with the rest of the clean-up.
    const PrintHistory history = m_printHistory;
    // The task owns its copies of the history and the names, so it can add to the names while the
    // model goes on changing its own state.
    m_pictureCleanup = QtConcurrent::task(Background::guardedOr([history, keep, started]() mutable {
                           // Every job file, listed or not: the jobs of an index set
                           // aside, or of a failed add, are still the user's.
                           for (const QUuid& id : history.storedJobs()) {
                               const auto job = history.readJob(id);
                               // A job deleted since the listing names no picture any more and is
                               // skipped. Any other failure ends the clean-up before anything is
                               // removed, because that job may use pictures nobody else names.
                               if (!job && !job.error().missing)
                                   return;
                               if (!job)
                                   continue;
                               if (job->labels)
                                   for (const QString& name : job->labels->template_.imageFiles())
                                       keep.insert(name);
                               if (job->shipping && job->shipping->sticker)
                                   for (const QString& name : job->shipping->sticker->imageFiles())
                                       keep.insert(name);
                           }
                           LabelImages::shared().removeUnused(keep, started);
                       }))
                           .onThreadPool(Background::pool())
                           .withPriority(background)
                           .spawn();
}

// MARK: - Assignment

template <typename T>
bool BenchModel::assign(T& member, const T& value, Property property)
{
    // Setting the value already there notifies nobody, so a view that writes back what it was just
    // told doesn't start a loop.
    if (member == value)
        return false;
    member = value;
    notify(property);
    return true;
}

// The common end of changes that affect the labels. The higher version makes the result of a
// rebuild already under way stale, and both timers start their wait again.
void BenchModel::documentChanged()
{
    ++m_version;
    scheduleRebuild();
    scheduleSave();
}

// For changes that can alter how many labels there are. The size is worked out at once, while the
// labels wait for the timer, so the row counts are ready when the rebuild reads them.
void BenchModel::inputsChanged()
{
    const BatchInput input = makeBatchInput();
    setSize(Batch::size(input));
    const int rows = input.usesSheet() ? int(m_table->rows.size()) : 0;
    // Keeps the preview on a row that exists: row 7 with a table of five rows becomes min(7, 4) =
    // 4, and without rows it becomes 0.
    const int clamped = rows > 0 ? std::min(m_previewRow, rows - 1) : 0;
    if (clamped != m_previewRow)
        setPreviewRow(clamped);
    documentChanged();
}

void BenchModel::setTemplate(const LabelTemplate& value)
{
    assign(m_template, value, Property::template_);
    documentChanged();
}

// Changes the design in place and has no old value to compare with, so it notifies even when the
// edit changed nothing.
void BenchModel::editTemplate(const std::function<void(LabelTemplate&)>& edit)
{
    edit(m_template);
    notify(Property::template_);
    documentChanged();
}

void BenchModel::setTable(const std::optional<SpreadsheetTable>& value)
{
    assign(m_table, value, Property::table);
    inputsChanged();
}

void BenchModel::setQuantityColumn(const std::optional<QString>& value)
{
    assign(m_quantityColumn, value, Property::quantityColumn);
    inputsChanged();
}

void BenchModel::setCopies(int value)
{
    assign(m_copies, value, Property::copies);
    inputsChanged();
}

void BenchModel::setSheetStart(int value)
{
    assign(m_sheetStart, value, Property::sheetStart);
    // Where printing starts on the sheet isn't part of makeBatchInput(), so the labels stay valid
    // and only the session has to be saved.
    scheduleSave();
}

// The date appears in the labels, so they are rebuilt. The session doesn't hold it: each start
// begins with the current time.
void BenchModel::setPrintDate(const QDateTime& value)
{
    assign(m_printDate, value, Property::printDate);
    documentChanged();
}

void BenchModel::setMarkdown(const std::optional<Markdown>& value)
{
    assign(m_markdown, value, Property::markdown);
    documentChanged();
}

// Without a markdown the edit isn't called and nothing is notified; setMarkdown() has to make one
// first.
void BenchModel::editMarkdown(const std::function<void(Markdown&)>& edit)
{
    if (!m_markdown)
        return;
    edit(*m_markdown);
    notify(Property::markdown);
    documentChanged();
}

void BenchModel::setMarkdownRows(const std::optional<QSet<int>>& value)
{
    assign(m_markdownRows, value, Property::markdownRows);
    documentChanged();
}

// The setters from here to setSize() notify and do nothing more. The base template's id is also
// part of the session, and reaches the disk with the next save that another change starts.
void BenchModel::setBaseTemplateID(const std::optional<QUuid>& value) { assign(m_baseTemplateID, value, Property::baseTemplateID); }
void BenchModel::setWorkbook(const std::optional<QByteArray>& value) { assign(m_workbook, value, Property::workbook); }
void BenchModel::setSheetNames(const QStringList& value) { assign(m_sheetNames, value, Property::sheetNames); }
void BenchModel::setSheetIndex(int value) { assign(m_sheetIndex, value, Property::sheetIndex); }
void BenchModel::setCalibrations(const PrinterCalibrations& value) { assign(m_calibrations, value, Property::calibrations); }
void BenchModel::setSavedTemplates(const QList<LabelTemplate>& value) { assign(m_savedTemplates, value, Property::savedTemplates); }
void BenchModel::setHistory(const QList<PrintRecord>& value) { assign(m_history, value, Property::history); }
void BenchModel::setPreviewAsPrinted(bool value) { assign(m_previewAsPrinted, value, Property::previewAsPrinted); }
void BenchModel::setShowWelcome(bool value) { assign(m_showWelcome, value, Property::showWelcome); }
void BenchModel::setTab(Tab value) { assign(m_tab, value, Property::tab); }
void BenchModel::setSelectedField(const std::optional<QUuid>& value) { assign(m_selectedField, value, Property::selectedField); }
void BenchModel::setPreviewRow(int value) { assign(m_previewRow, value, Property::previewRow); }
void BenchModel::setShowImporter(bool value) { assign(m_showImporter, value, Property::showImporter); }
void BenchModel::setShowHelp(bool value) { assign(m_showHelp, value, Property::showHelp); }
void BenchModel::setShowPrinterSetup(bool value) { assign(m_showPrinterSetup, value, Property::showPrinterSetup); }
void BenchModel::setAskingTemplateName(bool value) { assign(m_askingTemplateName, value, Property::askingTemplateName); }
void BenchModel::setNewTemplateName(const QString& value) { assign(m_newTemplateName, value, Property::newTemplateName); }
void BenchModel::setTemplateToDelete(const std::optional<LabelTemplate>& value) { assign(m_templateToDelete, value, Property::templateToDelete); }
void BenchModel::setImporting(bool value) { assign(m_importing, value, Property::importing); }
void BenchModel::setShowHistory(bool value) { assign(m_showHistory, value, Property::showHistory); }
void BenchModel::setShowFNSKUPaste(bool value) { assign(m_showFNSKUPaste, value, Property::showFNSKUPaste); }
void BenchModel::setShowPackingSlips(bool value) { assign(m_showPackingSlips, value, Property::showPackingSlips); }
void BenchModel::setSize(const BatchSize& value) { assign(m_size, value, Property::size); }

// These three have no value equality worth keeping: every assignment notifies.
void BenchModel::setMessage(const std::optional<Message>& value)
{
    m_message = value;
    notify(Property::message);
}

void BenchModel::setPendingProblems(const std::optional<ProblemCheck>& value)
{
    m_pendingProblems = value;
    notify(Property::pendingProblems);
}

void BenchModel::setExportProgress(const std::optional<ExportProgress>& value)
{
    m_exportProgress = value;
    notify(Property::exportProgress);
}

// Filtered anew at each call and in the order of m_issues, so labels that would print blank stay
// first.
QList<BatchIssue> BenchModel::problems() const
{
    QList<BatchIssue> out;
    for (const BatchIssue& issue : m_issues)
        if (issue.kind == BatchIssue::Kind::problem)
            out.append(issue);
    return out;
}

QList<BatchIssue> BenchModel::notices() const
{
    QList<BatchIssue> out;
    for (const BatchIssue& issue : m_issues)
        if (issue.kind == BatchIssue::Kind::notice)
            out.append(issue);
    return out;
}

// MARK: - Lines

LabelField BenchModel::FieldBinding::get() const
{
    // A binding can outlive its line, for example when the line is removed while an editor still
    // shows it. It then gives a new text line, so the caller needs no special case.
    if (m_model)
        if (const LabelField* field = m_model->m_template.field(m_id))
            return *field;
    return LabelField::create(FieldKind::text);
}

void BenchModel::FieldBinding::set(const LabelField& field) const
{
    // Checked before the edit, because editTemplate() notifies and starts a rebuild even when its
    // function finds no line to change.
    if (!m_model || !m_model->m_template.field(m_id))
        return;
    const QUuid id = m_id;
    m_model->editTemplate([&](LabelTemplate& design) {
        if (LabelField* line = design.field(id))
            *line = field;
    });
}

// The binding holds the line's id and looks it up at each use. A pointer into the design would
// dangle once lines are added, removed or restored by Undo.
std::optional<BenchModel::FieldBinding> BenchModel::fieldBinding(const QUuid& id)
{
    if (!m_template.field(id))
        return std::nullopt;
    return FieldBinding(this, id);
}

// MARK: - Rebuild

BatchInput BenchModel::makeBatchInput() const
{
    // A complete copy of what a build depends on, so a worker can use it while the user goes on
    // editing.
    BatchInput input;
    input.template_ = m_template;
    input.table = m_table;
    input.quantityColumn = m_quantityColumn;
    input.copies = m_copies;
    input.date = m_printDate;
    input.markdown = m_markdown;
    // The chosen rows are positions in the table, so without rows there is nothing for them to
    // point to and the input keeps its default.
    if (m_table && !m_table->rows.isEmpty())
        input.markdownRows = m_markdownRows;
    // Read at each build, on the model's thread, so the whole build uses one locale and one time
    // zone.
    input.locale = QLocale();
    input.timeZone = QTimeZone::systemTimeZone();
    return input;
}

void BenchModel::scheduleRebuild()
{
    m_rebuildTimer.start(); // restarts a pending wait
}

bool BenchModel::rebuildPending() const
{
    // Covers the wait as well as the build, including a build whose result will be dropped as
    // stale.
    return m_rebuildTimer.isActive() || m_rebuildsRunning > 0;
}

namespace {
struct Built {
    QList<ResolvedLabel> labels;
    QList<BatchIssue> issues;
};
// Uses nothing but its arguments, so rebuildFired() can run it on a worker and rebuildNow() on the
// calling thread. The issue limit is given to each of the two searches, not to their sum.
Built build(const BatchInput& input, const QList<int>& counts)
{
    Built built;
    built.labels = Batch::expand(input, std::nullopt, counts);
    // Labels that would print blank come first among the problems.
    built.issues = LabelRenderer::blankLabels(built.labels, input.template_, Batch::issueLimit)
                   + Batch::issues(built.labels, input.template_, Batch::issueLimit);
    return built;
}
} // namespace

void BenchModel::rebuildFired()
{
    const BatchInput input = makeBatchInput();
    const QList<int> counts = m_size.rowCounts;
    // Remembered so that the result can be compared with the model's version when it arrives. If
    // version 12 is being built and an edit makes it 13, the result for 12 is dropped.
    const qint64 version = m_version;
    QElapsedTimer clock;
    clock.start();
    // A count and not a flag, since the timer can fire again while an earlier build is still
    // running.
    ++m_rebuildsRunning;
    auto* watcher = new QFutureWatcher<Built>(this);
    // Connected before the future is set, so that even a task that ends at once is noticed.
    connect(watcher, &QFutureWatcher<Built>::finished, this, [this, watcher, version, clock] {
        // Comes before the early return below; otherwise a dropped result would leave
        // rebuildPending() true for good.
        --m_rebuildsRunning;
        watcher->deleteLater();
        // A result for an older state is dropped; the newer one is on its way.
        if (version != m_version || watcher->future().resultCount() == 0)
            return;
        Built built = watcher->future().result();
        assign(m_labels, built.labels, Property::labels);
        assign(m_issues, built.issues, Property::issues);
        m_builtVersion = version;
        m_lastRebuildMs = clock.elapsed();
    });
    watcher->setFuture(QtConcurrent::task(Background::guardedOr([input, counts] { return build(input, counts); }))
                           .onThreadPool(Background::pool())
                           .withPriority(userInitiated)
                           .spawn());
}

// Builds on the calling thread, for callers that need the labels before they go on. It does
// nothing when the labels already match the current version.
void BenchModel::rebuildNow()
{
    if (m_builtVersion == m_version)
        return;
    // This build covers the waiting one. A build of the same version already on a worker isn't
    // stopped; it comes from the same state, and assign() stays silent when its labels are equal.
    m_rebuildTimer.stop();
    const qint64 version = m_version;
    const Built built = build(makeBatchInput(), m_size.rowCounts);
    assign(m_labels, built.labels, Property::labels);
    assign(m_issues, built.issues, Property::issues);
    m_builtVersion = version;
}

// MARK: - Working-state file

std::optional<QByteArray> BenchModel::Session::encode() const
{
    // A design that can't be written gives no data at all, and queueWrite() then leaves the file
    // on disk as it is.
    auto design = TemplateJson::toJson(template_);
    if (!design)
        return std::nullopt;
    // Values that aren't set are left out instead of written as null. The template and the copies
    // are always written, because decode() refuses a session without them.
    QJsonObject object;
    object.insert(QStringLiteral("template"), *design);
    if (table)
        object.insert(QStringLiteral("table"), table->toJson());
    if (quantityColumn)
        object.insert(QStringLiteral("quantityColumn"), *quantityColumn);
    object.insert(QStringLiteral("copies"), qint64(copies));
    if (baseTemplateID)
        object.insert(QStringLiteral("baseTemplateID"), Json::uuidText(*baseTemplateID));
    if (sheetStart)
        object.insert(QStringLiteral("sheetStart"), qint64(*sheetStart));
    if (markdown)
        object.insert(QStringLiteral("markdown"), markdown->toJson());
    if (markdownRows)
        object.insert(QStringLiteral("markdownRows"), Markdown::rowsToJson(*markdownRows));
    return Json::write(object, false);
}

// All or nothing: a key that is there but can't be understood fails the whole session. If it were
// skipped, the next save would write over the file and lose that part; this way restoreSession()
// can keep the file.
std::optional<BenchModel::Session> BenchModel::Session::decode(const QByteArray& data)
{
    const std::optional<QJsonValue> parsed = Json::parse(data);
    if (!parsed || !parsed->isObject())
        return std::nullopt;
    const QJsonObject object = parsed->toObject();
    // A null counts as a missing key, so {"sheetStart": null} reads like a session without a sheet
    // start.
    auto present = [&](const char* key) {
        const auto it = object.constFind(QLatin1String(key));
        return it != object.constEnd() && !it->isNull();
    };
    auto value = [&](const char* key) { return object.value(QLatin1String(key)); };

    Session session;
    if (!present("template") || !present("copies"))
        return std::nullopt;
    auto design = TemplateJson::fromJson(value("template"));
    auto copies = Json::toInt64(value("copies"));
    if (!design || !copies)
        return std::nullopt;
    session.template_ = *design;
    session.copies = *copies;
    // Read before the chosen rows further down, which need the number of rows in the table.
    if (present("table")) {
        auto table = SpreadsheetTable::fromJson(value("table"));
        if (!table)
            return std::nullopt;
        session.table = *table;
    }
    if (present("quantityColumn")) {
        auto column = Json::toString(value("quantityColumn"));
        if (!column)
            return std::nullopt;
        session.quantityColumn = *column;
    }
    if (present("baseTemplateID")) {
        auto id = Json::toUuid(value("baseTemplateID"));
        if (!id)
            return std::nullopt;
        session.baseTemplateID = *id;
    }
    if (present("sheetStart")) {
        auto start = Json::toInt64(value("sheetStart"));
        if (!start)
            return std::nullopt;
        session.sheetStart = *start;
    }
    if (present("markdown")) {
        auto markdown = Markdown::fromJson(value("markdown"));
        if (!markdown)
            return std::nullopt;
        session.markdown = *markdown;
    }
    if (present("markdownRows")) {
        // The row count goes along with the positions; without a table it is 0.
        session.markdownRows = Markdown::rowsFromJson(value("markdownRows"),
                                                       session.table ? session.table->rows.size() : 0);
        if (!session.markdownRows)
            return std::nullopt;
    }
    return session;
}

// Returns a note only when a session file is there but can't be used. The caller has to run it
// before the picture clean-up, which reads m_sessionUnread.
std::optional<BenchModel::Message> BenchModel::restoreSession()
{
    const auto data = Files::read(m_sessionPath, Session::maxBytes);
    // No file is the normal case of a first start, and the built-in design stays.
    if (!data && data.error().missing())
        return std::nullopt;
    // A file that can't be opened and one that can't be understood both end up empty here and are
    // treated the same; only the reason told to the user differs.
    const std::optional<Session> session = data ? Session::decode(*data) : std::nullopt;
    if (!session) {
        // Keep the user's file: it is moved aside before anything is saved,
        // and may name pictures that must outlive this start.
        m_sessionUnread = true;
        const auto aside = Files::setAside(m_sessionPath);
        // True only when the move failed. The writer then tries the move again before each save.
        m_sessionToMoveAside->store(!aside);
        return setAsideNote(QStringLiteral("The label you were working on couldn’t be restored"),
                            data ? QStringLiteral("“%1” isn’t a working state Tagsmith can read.")
                                       .arg(QFileInfo(m_sessionPath).fileName())
                                 : data.error().message,
                            aside, QStringLiteral("It was"),
                            QStringLiteral(", and the label open now is kept in its place."));
    }
    constexpr std::int64_t intMax = std::numeric_limits<int>::max();
    // Goes through the setters so that the size and the preview row follow. Each one restarts the
    // timers, so all of these calls lead to a single build and a single save.
    setTemplate(session->template_);
    setTable(session->table);
    setQuantityColumn(session->quantityColumn);
    // The file holds 64-bit numbers and the model an int. A plain cast could wrap 5000000000 to
    // 705032704; clamped, it becomes 2147483647, and zero or a negative number becomes 1.
    setCopies(int(std::clamp<std::int64_t>(session->copies, 1, intMax)));
    setBaseTemplateID(session->baseTemplateID);
    setSheetStart(int(std::clamp<std::int64_t>(session->sheetStart.value_or(1), 1, intMax)));
    setMarkdown(session->markdown);
    setMarkdownRows(session->markdownRows);
    return std::nullopt;
}

void BenchModel::scheduleSave()
{
    m_saveTimer.start(); // restarts a pending wait; a write under way is never stopped
}

// The workbook's bytes and its sheet names aren't part of the session. After a restart the table
// is back, but another sheet can be chosen only once the file has been imported again.
BenchModel::Session BenchModel::currentSession() const
{
    Session session;
    session.template_ = m_template;
    session.table = m_table;
    session.quantityColumn = m_quantityColumn;
    session.copies = m_copies;
    session.baseTemplateID = m_baseTemplateID;
    session.sheetStart = m_sheetStart;
    session.markdown = m_markdown;
    session.markdownRows = m_markdownRows;
    return session;
}

void BenchModel::saveFired()
{
    queueWrite(currentSession());
}

// The session is copied into the task, and turning it into JSON happens on the worker too, so a
// large table doesn't hold up the window.
void BenchModel::queueWrite(const Session& session)
{
    const QString path = m_sessionPath;
    // Model and writer share this flag through the pointer, and it is atomic because they use it
    // from different threads.
    const std::shared_ptr<std::atomic_bool> moveAside = m_sessionToMoveAside;
    // One worker thread: each write runs after the one queued before it. The
    // model waits for the worker before it goes, so the answer has somewhere
    // to go.
    m_saveWorker.start(Background::guardedOr([this, session, path, moveAside] {
        const std::optional<QByteArray> data = session.encode();
        if (!data)
            return;
        // A file that couldn't be read is never written over: until it is
        // moved aside nothing is written, and each write tries again. Only
        // the writer clears the flag, so a file written after the move is
        // never taken for the unread one.
        std::expected<void, QString> written;
        if (moveAside->load()) {
            if (const auto aside = Files::setAside(path); aside)
                moveAside->store(false);
            else
                written = std::unexpected(aside.error());
        }
        // A default std::expected<void, QString> holds success, so the write runs unless the move
        // just above failed.
        if (written)
            written = Files::writeAtomically(path, *data, Session::maxBytes);
        // A failed write keeps the old file; the user hears of it once.
        if (!written)
            QMetaObject::invokeMethod(this, [this, why = written.error()] { sessionNotSaved(why); },
                                      Qt::QueuedConnection);
    }));
}

void BenchModel::sessionNotSaved(const QString& why)
{
    // exchange() gives false the first time and true afterwards, so later failures return here,
    // although each save still tries to write.
    if (std::exchange(m_sessionFailureSaid, true))
        return;
    const QFileInfo file(m_sessionPath);
    post(QStringLiteral("Your work couldn’t be kept for next time"),
         freeSpaceDetail(QStringLiteral("“%1” in the folder “%2” couldn’t be written, so the label open now may not "
                                        "be there when Tagsmith starts again. ")
                             .arg(file.fileName(), QDir::toNativeSeparators(file.path()))
                         + why));
}

// Turns a waiting save into a write at once, then blocks until the workers are done. It may run
// twice, at quitting and in the destructor; the second time there is usually nothing left to
// write.
void BenchModel::flushPendingSave()
{
    if (m_saveTimer.isActive()) {
        // Stopped first, or the timer could fire later and queue the same state again.
        m_saveTimer.stop();
        saveFired();
    }
    if (m_envelopes)
        m_envelopes->flushPendingSave();
    // Waits without a limit, unlike the history below, because the queued task still refers to
    // this model.
    m_saveWorker.waitForDone();
    // A job printed just before quitting keeps its record: the history
    // writes finish too, unless the disk hangs.
    m_historyWorker.waitForDone(historyWaitMs);
}

// Waits only for writes already queued; a save still waiting on its timer isn't included.
void BenchModel::waitForWrites()
{
    m_saveWorker.waitForDone();
}

// MARK: - Undo

void BenchModel::setUndoStack(QUndoStack* stack)
{
    // May be null: registerUndo() and registerStep() then do nothing, and changes are made without
    // a step.
    m_undoStack = stack;
}

// What an undo step puts back. Copies, sheet start and print date aren't in it, so Undo leaves
// them alone. The values are matched to the fields of Snapshot by position, so their order must
// stay the same.
BenchModel::Snapshot BenchModel::snapshot() const
{
    return {m_template,      m_table,         m_quantityColumn, m_workbook,
            m_sheetNames,    m_sheetIndex,    m_baseTemplateID, m_selectedField,
            m_previewRow,    m_markdown,      m_markdownRows};
}

// Uses the setters, so views, size, labels and session follow an Undo as they follow an edit. The
// preview row comes after the table and the quantity column, whose setters may clamp it, and so
// ends up as it was stored.
void BenchModel::apply(const Snapshot& s)
{
    setTemplate(s.template_);
    setTable(s.table);
    setQuantityColumn(s.quantityColumn);
    setWorkbook(s.workbook);
    setSheetNames(s.sheetNames);
    setSheetIndex(s.sheetIndex);
    setBaseTemplateID(s.baseTemplateID);
    setSelectedField(s.selectedField);
    setPreviewRow(s.previewRow);
    setMarkdown(s.markdown);
    setMarkdownRows(s.markdownRows);
}

// Call it before the change: the snapshot taken here is the state that Undo returns to.
void BenchModel::registerUndo(UndoAction action)
{
    if (!m_undoStack)
        return;
    m_undoStack->push(new SnapshotStep(this, snapshot(), undoName(action)));
}

// For changes a snapshot doesn't cover. The caller makes the change itself, because the step
// ignores the redo() that comes with push().
void BenchModel::registerStep(const QString& name, std::function<void()> undo, std::function<void()> redo)
{
    if (!m_undoStack)
        return;
    m_undoStack->push(new FunctionStep(name, std::move(undo), std::move(redo)));
}

// MARK: - Opening and importing

namespace {
QString quotedName(const QString& name)
{
    return QStringLiteral("“") + name + QStringLiteral("”");
}

QString couldNotImport(const QString& name)
{
    return QStringLiteral("“") + name + QStringLiteral("” couldn’t be imported");
}
} // namespace

void BenchModel::open(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    // Only the part after the last dot counts, in lower case: "orders.v2.CSV" gives "csv". An
    // extension that isn't handled below goes to the spreadsheet reader, which looks at the
    // content as well.
    const QString extension = info.suffix().toLower();
    if (extension == u"pdf") {
        m_shipping->open(path);
        return;
    }
    // These formats are refused before anything is read, with a hint on how to convert the file.
    if (extension == u"xls" || extension == u"numbers") {
        post(couldNotImport(name), QStringLiteral("Save it as an Excel workbook (.xlsx) or CSV first: in Numbers or "
                                                  "Excel, choose File > Export To (or Save As)."));
        return;
    }
    startRead([path] { return readSpreadsheet(path); },
              [this, name](std::expected<ImportedFile, QString> result) {
                  if (!result)
                      post(couldNotImport(name), result.error());
                  else
                      applyImport(*result);
              });
}

namespace {

// Reads a spreadsheet file; with `stream`, for an address list, as
// readAddressList says.
std::expected<BenchModel::ImportedFile, QString> readFile(const QString& path, const CSV::RecordStream* stream)
{
    using ImportedFile = BenchModel::ImportedFile;
    // Runs on a worker, so it uses only its arguments and hands everything back in the result,
    // errors included as text ready for the user.
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString tooLarge = QStringLiteral("The file is larger than 512 MB. Import a smaller spreadsheet.");
    QFile file;
    if (auto opened = Files::open(file, path); !opened)
        return std::unexpected(opened.error().message);
    // Refuses a large file before any of it is read. The limit is given to readAll() again,
    // because a file can grow after this check.
    if (file.size() > BenchModel::maxImportBytes)
        return std::unexpected(tooLarge);
    // An .xlsx file is a ZIP archive, and these four bytes begin one, so a workbook with the wrong
    // extension is still recognised. peek() leaves the position at the start, and the CSV reader
    // below still gets the first bytes.
    static const QByteArray signature("PK\x03\x04", 4);
    if (info.suffix().toLower() == u"xlsx" || file.peek(4) == signature) {
        auto read = Files::readAll(file, path, BenchModel::maxImportBytes);
        if (!read)
            return std::unexpected(read.error().kind == Files::ReadFailure::Kind::tooLarge ? tooLarge
                                                                                           : read.error().message);
        const QByteArray data = std::move(*read);
        file.close();
        XLSX::LeftOut leftOut;
        // The first sheet is read for a start. A workbook's rows come back in the table even when
        // a stream was given; the stream only changes the wording of a refusal.
        auto table = XLSX::table(data, 0, name, leftOut);
        if (!table)
            return std::unexpected(stream ? AddressImport::workbookRefusal(table.error())
                                          : XLSX::message(table.error()));
        auto sheets = XLSX::sheetNames(data);
        if (!sheets)
            return std::unexpected(XLSX::message(sheets.error()));
        // The raw bytes go along so that chooseWorkbookSheet() can read another sheet without the
        // file.
        return ImportedFile{*table, data, *sheets, leftOut.message(QLocale()).value_or(QString())};
    }
    // Text is read a piece at a time, never held whole beside its cells.
    if (stream) {
        // The rows go to the stream as they are read.
        if (auto read = CSV::read(file, name, *stream); !read) {
            if (read.error().kind == CSV::Refusal::Kind::notText)
                return std::unexpected(BenchModel::notASpreadsheetMessage());
            return std::unexpected(read.error().message);
        }
        // The stream has had the rows already, so this table carries only the source name.
        return ImportedFile{SpreadsheetTable({}, {}, name), std::nullopt, {}};
    }
    auto table = CSV::read(file, name);
    if (!table) {
        if (table.error().kind == CSV::Refusal::Kind::notText)
            return std::unexpected(BenchModel::notASpreadsheetMessage());
        return std::unexpected(table.error().message);
    }
    return ImportedFile{std::move(*table), std::nullopt, {}};
}

} // namespace

std::expected<BenchModel::ImportedFile, QString> BenchModel::readSpreadsheet(const QString& path)
{
    return readFile(path, nullptr);
}

std::expected<BenchModel::ImportedFile, QString> BenchModel::readAddressList(const QString& path,
                                                                           const CSV::RecordStream& stream)
{
    return readFile(path, &stream);
}

// Runs `read` on a worker and then `done` on the model's thread, so `done` may call setters while
// `read` must keep to its own copies.
void BenchModel::startRead(std::function<std::expected<ImportedFile, QString>()> read,
                           std::function<void(std::expected<ImportedFile, QString>)> done)
{
    // Reads may overlap; only the newest one applies, and the model stays
    // busy until it ends.
    const quint64 generation = ++m_readGeneration;
    setImporting(true);
    using Result = std::expected<ImportedFile, QString>;
    auto* watcher = new QFutureWatcher<Result>(this);
    connect(watcher, &QFutureWatcher<Result>::finished, this, [this, watcher, generation, done] {
        watcher->deleteLater();
        // With reads 1 and 2 under way, the end of 1 finds the generation at 2 and returns without
        // clearing the busy state; the end of 2 clears it.
        if (generation != m_readGeneration)
            return;
        setImporting(false);
        // A task that left no result ends the busy state but doesn't reach `done`, so the model's
        // data stays as it was.
        if (watcher->future().resultCount() == 0)
            return;
        done(watcher->future().result());
    });
    watcher->setFuture(QtConcurrent::task(Background::guarded(std::move(read)))
                           .onThreadPool(Background::pool())
                           .withPriority(userInitiated)
                           .spawn());
}

void BenchModel::applyImport(const ImportedFile& file)
{
    // Checked before the undo step, so an empty sheet changes nothing and leaves nothing to undo.
    if (file.table.headers.isEmpty()) {
        post(QStringLiteral("That sheet is empty"),
             QStringLiteral("Labels come from a sheet with a header row (Name, Price…) and a row for each item. Add "
                            "those in Excel or Numbers, save, and import it again."));
        return;
    }
    // Comes before the first setter, so the step holds the old table and design together with the
    // old workbook.
    registerUndo(UndoAction::importSpreadsheet);
    // A text file has no workbook, and setting that empties the one from an earlier import, whose
    // sheets no longer belong to the table.
    setWorkbook(file.workbook);
    setSheetNames(file.sheets);
    setSheetIndex(0);
    applyTable(file.table);
    setTab(Tab::data);
    // A sheet cut to the table's rows and columns says so, as every import does.
    if (!file.leftOut.isEmpty())
        postNote(QStringLiteral("Imported from ") + quotedName(file.table.sourceName), file.leftOut);
}

void BenchModel::applyTable(const SpreadsheetTable& imported)
{
    // The markdown and its rows were chosen for the old table. The row numbers would point at
    // other items in the new one.
    setMarkdown(std::nullopt);
    setMarkdownRows(std::nullopt);
    // The address columns are added before the mapping, so the design's lines and the quantity
    // column are matched against the complete headers.
    const SpreadsheetTable table = AddressColumns::adding(imported);
    setTable(table);
    setTemplate(FieldMapping::autoMap(m_template, table.headers));
    setQuantityColumn(FieldMapping::quantityColumn(table.headers));
    setPreviewRow(0);
}

// Does nothing without a workbook, for a position outside the list, or for the sheet already
// shown, so none of these starts a read or adds an undo step.
void BenchModel::chooseWorkbookSheet(int index)
{
    if (!m_workbook || index < 0 || index >= m_sheetNames.size() || index == m_sheetIndex)
        return;
    // The sheet is read from bytes that carry no file name, so the name is taken from the current
    // table.
    const QString source = m_table ? m_table->sourceName : QString();
    const QByteArray workbook = *m_workbook;
    startRead(
        [workbook, index, source]() -> std::expected<ImportedFile, QString> {
            XLSX::LeftOut leftOut;
            auto table = XLSX::table(workbook, index, source, leftOut);
            if (!table)
                return std::unexpected(XLSX::message(table.error()));
            // The workbook and the sheet names stay empty here because the model keeps the ones it
            // has; only the table and the note about what was left out are used.
            return ImportedFile{*table, std::nullopt, {}, leftOut.message(QLocale()).value_or(QString())};
        },
        [this, index](std::expected<ImportedFile, QString> result) {
            if (!result) {
                post(QStringLiteral("That sheet couldn’t be read"), result.error());
                return;
            }
            // Registered only after the read worked, so a failure leaves no undo step. The
            // snapshot still holds the old sheet's position, which is set further down.
            registerUndo(UndoAction::chooseWorkbookSheet);
            applyTable(result->table);
            setSheetIndex(index);
            if (!result->leftOut.isEmpty())
                postNote(QStringLiteral("Imported from ") + quotedName(result->table.sourceName), result->leftOut);
        });
}

// The undo step keeps the workbook and its sheet names as well, so after Undo another sheet can
// still be chosen. The markdown is left in place; makeBatchInput() leaves out its rows while there
// is no table.
void BenchModel::removeSpreadsheet()
{
    registerUndo(UndoAction::removeSpreadsheet);
    setTable(std::nullopt);
    setWorkbook(std::nullopt);
    setSheetNames({});
    setQuantityColumn(std::nullopt);
    setPreviewRow(0);
}

} // namespace Tagsmith
