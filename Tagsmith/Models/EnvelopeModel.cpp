/*
 * Runs the Envelopes tab: it holds the card list, what is selected and filtered, and the printers'
 * envelope settings, and it drives importing, saving, undo and printing. A change to the list is
 * made on a copy of the book and handed to setBook(), which announces it and restarts the save
 * timer; when the timer fires, one writer thread puts the book on disk. Imports run on a
 * background pool, come back to the model's thread through whenRead() and end in merge(). Output
 * starts from targets(), the visible selection or else all that is visible, and copies what it
 * draws before a job or panel begins. An undo step has to be registered before the book changes.
 */
#include "Tagsmith/Models/EnvelopeModel.h"

#include "Core/Background.h"
#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/ExportPanels.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Models/BenchModel.h"
#include "Tagsmith/Models/Printing.h"
#include "Tagsmith/Models/SwapStep.h"

#include "Addresses/AddressImport.h"
#include "Addresses/AddressTidy.h"
#include "Core/Files.h"
#include "Core/Text.h"
#include "Envelopes/EnvelopeExport.h"
#include "Envelopes/EnvelopeRenderer.h"
#include "Output/LabelExport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QFutureWatcher>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QUndoCommand>
#include <QUndoStack>
#include <QtConcurrent/QtConcurrent>

using namespace VodudAde;

namespace Tagsmith {

namespace {

// Pool priorities: reads the user waits for, and writes.
constexpr int userInitiated = 2;

QString quoted(const QString& text)
{
    return QStringLiteral("“") + text + QStringLiteral("”");
}

using BookStep = SwapStep<EnvelopeModel, EnvelopeBook, &EnvelopeModel::book, &EnvelopeModel::restore>;

// Stands in for Options::choose when the creator of the model gave none.
std::optional<QString> fileDialog(const EnvelopeModelOptions::OpenPanel& panel)
{
    return ExportPanels::openDialog({.title = panel.title,
                                     .message = panel.message,
                                     .prompt = panel.prompt,
                                     .directory = {},
                                     .filters = panel.filters,
                                     .folder = panel.folder});
}

EnvelopeModelOptions::ContactsChoice askContactsDialog()
{
    using Choice = EnvelopeModelOptions::ContactsChoice;
    // A message box needs a QApplication; in a program without one the question counts as
    // cancelled.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return Choice::cancel;
    QMessageBox box(Kit::frontWindow());
    box.setIcon(QMessageBox::Question);
    box.setText(QStringLiteral("Where are your contacts?"));
    box.setInformativeText(QStringLiteral("Choose the vCard file (.vcf) your address book saved, or a folder of "
                                          "vCard files. Tagsmith reads it each time you import a group."));
    Kit::keepPlain(&box);
    QPushButton* file = box.addButton(QStringLiteral("Choose a File…"), QMessageBox::AcceptRole);
    QPushButton* folder = box.addButton(QStringLiteral("Choose a Folder…"), QMessageBox::ActionRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(file);
    // With a window in front the box blocks that window; without one there is nothing to attach
    // to, so it blocks the application.
    box.setWindowModality(box.parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();
    if (box.clickedButton() == file)
        return Choice::file;
    if (box.clickedButton() == folder)
        return Choice::folder;
    // Reached by Cancel and also when the box was closed in a way that clicked neither of the two
    // buttons.
    return Choice::cancel;
}

// Hands a background read's result to `done` on the model's thread, always
// through the event loop: a watcher posts its signal even for a task that
// ended before it was watched, so a quick read is never answered inside the
// call that started it (the importing flag would flicker unseen).
template <typename T, typename Done>
void whenRead(QObject* model, QFuture<T> future, Done done)
{
    // The model owns the watcher and is also the connection's context. If the model goes first,
    // both go with it and done is not called on a dead object.
    auto* watcher = new QFutureWatcher<T>(model);
    QObject::connect(watcher, &QFutureWatcherBase::finished, model, [watcher, done = std::move(done)]() mutable {
        // Deleted later because this runs inside the watcher's own signal, and its result is still
        // read on the next line.
        watcher->deleteLater();
        done(watcher->result());
    });
    // Set after the connection is made, so that finished can't be sent before anyone listens.
    watcher->setFuture(std::move(future));
}

} // namespace

// MARK: - Creation

EnvelopeModel::EnvelopeModel(BenchModel& bench, QString supportFolder, Options options)
    : m_bench(&bench), m_supportFolder(std::move(supportFolder)), m_options(std::move(options))
{
    // Later code calls both functions without testing them, so empty ones are filled in here.
    if (!m_options.choose)
        m_options.choose = &fileDialog;
    if (!m_options.askContactsSource)
        m_options.askContactsSource = &askContactsDialog;
    const QDir folder(QDir(m_supportFolder).filePath(QStringLiteral("Envelopes")));
    m_bookPath = folder.filePath(QStringLiteral("card-list.json"));
    m_printersPath = folder.filePath(QStringLiteral("printers.json"));
    // The year is taken once: a model still running after New Year stays on
    // the year it started with until the user picks another.
    m_year = (m_options.today ? m_options.today() : QDate::currentDate()).year();

    // One shot, restarted by each change: a burst of typing ends in one write, saveDelay after the
    // last change.
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(m_options.saveDelay);
    connect(&m_saveTimer, &QTimer::timeout, this, &EnvelopeModel::saveFired);
    // One thread keeps the writes in order, and queueWrite() relies on it: the base book is shared
    // with the tasks without a lock.
    m_writer.setMaxThreadCount(1);
    m_writer.setExpiryTimeout(-1);
    // Comes last because it reads from the two paths and, through setBook(), starts the timer set
    // up above.
    loadFiles();
}

EnvelopeModel::~EnvelopeModel()
{
    // The tasks' answers use this model, so the writer has to be finished before its members go.
    flushPendingSave();
}

void EnvelopeModel::loadFiles()
{
    StoredRead<EnvelopeBook> book = EnvelopeBook::read(m_bookPath);
    // A damaged card list is the user's work: it is kept aside before the
    // first write takes its place, never written over.
    m_bookToMoveAside->store(book.state == StoredState::unreadable);
    // What this copy's changes are counted from when it saves: only they go
    // into the file, over what another copy of Tagsmith may have saved.
    *m_bookBase = book.value;
    setBook(book.value); // the card list is written back once, after the wait
    // Unlike the card list, the printers' settings aren't written back after loading; they wait
    // for setPrinterSetup().
    StoredRead<EnvelopePrinters> printers = EnvelopePrinters::read(m_printersPath);
    // A plain flag is enough, as writePrinters() runs on the caller's thread and not on the
    // writer. The card list's flag is shared with the writer and therefore atomic.
    m_printersToMoveAside = printers.state == StoredState::unreadable;
    m_printersBase = printers.value;
    if (!(printers.value == m_printers)) {
        m_printers = printers.value;
        notify(Property::printers);
    }
}

// MARK: - State

void EnvelopeModel::notify(Property property)
{
    // The model's own listeners hear of the change first, then the bench, which is told of changes
    // to the book alone.
    emit changed(property);
    if (property == Property::book)
        m_bench->featureChanged(BenchModel::Property::envelopes);
}

void EnvelopeModel::setBook(const EnvelopeBook& book)
{
    // The save below is scheduled even when nothing differs. loadFiles() depends on that to have
    // the list written back after a start.
    if (!(book == m_book)) {
        m_book = book;
        notify(Property::book);
    }
    scheduleSave();
}

// This setter and those down to setShowReturnEditor() share a pattern: an equal value returns
// early, so listeners hear of real changes and a listener that sets the same value again starts no
// loop. What they hold isn't part of the book, so no save is scheduled.
void EnvelopeModel::setSelection(const QSet<QUuid>& ids)
{
    if (ids == m_selection)
        return;
    m_selection = ids;
    notify(Property::selection);
}

void EnvelopeModel::setYear(qint64 year)
{
    if (year == m_year)
        return;
    m_year = year;
    notify(Property::year);
}

void EnvelopeModel::setFilter(CardList::Filter filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    notify(Property::filter);
}

void EnvelopeModel::setSearch(const QString& text)
{
    if (text == m_search)
        return;
    m_search = text;
    notify(Property::search);
}

void EnvelopeModel::setPreviewFlap(bool flap)
{
    if (flap == m_previewFlap)
        return;
    m_previewFlap = flap;
    notify(Property::previewFlap);
}

void EnvelopeModel::setJustPrinted(const std::optional<QList<QUuid>>& ids)
{
    if (ids == m_justPrinted)
        return;
    m_justPrinted = ids;
    notify(Property::justPrinted);
}

void EnvelopeModel::setGroups(const std::optional<QList<ContactsImport::Group>>& groups)
{
    if (groups == m_groups)
        return;
    m_groups = groups;
    notify(Property::groups);
}

void EnvelopeModel::setImportingContacts(bool importing)
{
    if (importing == m_importingContacts)
        return;
    m_importingContacts = importing;
    notify(Property::importingContacts);
}

void EnvelopeModel::setShowReturnEditor(bool show)
{
    if (show == m_showReturnEditor)
        return;
    m_showReturnEditor = show;
    notify(Property::showReturnEditor);
}

void EnvelopeModel::setDesign(const EnvelopeDesign& design)
{
    // Works on a copy, as the other edits of the book do. Changed in place, m_book would equal the
    // new value and setBook() would announce nothing.
    EnvelopeBook book = m_book;
    book.design = design;
    setBook(book);
}

void EnvelopeModel::setReturnAddress(const PostalAddress& address)
{
    EnvelopeBook book = m_book;
    // Cut to the same bounds as an imported address before it enters the book.
    book.returnAddress = address.capped();
    setBook(book);
}

// MARK: - The list

QString EnvelopeModel::query(const QString& search)
{
    // holdsQuery() expects the text in this form, trimmed and lower-cased; with a capital left in
    // it the query would match nothing.
    return Text::trimSpacesTabs(search).toLower();
}

bool EnvelopeModel::matches(const PostalAddress& address, const QString& query) const
{
    // The same two tests as eachVisible(), for a single address. query has to come from query().
    return m_book.cards.matches(address.id, m_filter, m_year) && holdsQuery(address, query, isAscii(query));
}

bool EnvelopeModel::isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool EnvelopeModel::holdsQuery(const PostalAddress& address, const QString& query, bool asciiQuery)
{
    if (query.isEmpty())
        return true;
    // Whether the field, lower-cased, holds the query. A field of plain
    // ASCII (nearly every one) is compared in place, letter by letter,
    // instead of being lower-cased into a new string on every read.
    const auto holds = [&](const QString& field) {
        const QChar* text = field.constData();
        const qsizetype length = field.size();
        // One character outside ASCII sends the whole field to Qt's lower-casing, since the
        // shortcut below knows A to Z and nothing more.
        for (qsizetype i = 0; i < length; ++i)
            if (text[i].unicode() >= 0x80)
                return field.toLower().contains(query);
        // By now the field is known to be plain ASCII, so a query with any other letter can't be
        // in it.
        if (!asciiQuery)
            return false;
        const QChar* wanted = query.constData();
        const qsizetype size = query.size();
        const auto lower = [](QChar c) {
            const char16_t u = c.unicode();
            return u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
        };
        // "main" is found in "12 Main St" at start 3. A query longer than the field never enters
        // the loop and gives false.
        for (qsizetype start = 0; start + size <= length; ++start) {
            qsizetype i = 0;
            while (i < size && lower(text[start + i]) == wanted[i].unicode())
                ++i;
            if (i == size)
                return true;
        }
        return false;
    };
    // The query has to sit within one field: a name and a city typed together match neither.
    return holds(address.name) || holds(address.organization) || holds(address.street) || holds(address.city)
           || holds(address.state) || holds(address.zip) || holds(address.country);
}

// Walks the list in book order and hands take each address that passes both filter and search.
// take returns false to end the walk early.
void EnvelopeModel::eachVisible(const std::function<bool(const PostalAddress&)>& take) const
{
    const QString q = query(m_search);
    const bool asciiQuery = isAscii(q);
    // The year's marks are looked up once for the whole list, not by the
    // id's text address by address.
    const QHash<QUuid, CardMark> marks =
        m_filter == CardList::Filter::everyone ? QHash<QUuid, CardMark>() : m_book.cards.marks(m_year);
    for (const PostalAddress& address : m_book.addresses) {
        // An address without a mark for the year gets a default CardMark. With the everyone filter
        // that goes for the whole list, as the marks aren't looked up at all.
        if (!CardList::matches(marks.value(address.id), m_filter) || !holdsQuery(address, q, asciiQuery))
            continue;
        if (!take(address))
            return;
    }
}

QList<PostalAddress> EnvelopeModel::visibleAddresses() const
{
    QList<PostalAddress> visible;
    eachVisible([&](const PostalAddress& address) {
        visible.append(address);
        return true;
    });
    return visible;
}

QList<PostalAddress> EnvelopeModel::targets() const
{
    QList<PostalAddress> visible;
    QList<PostalAddress> selected;
    // A selected address that the filter or the search hides doesn't count. With 200 visible and 3
    // of them selected the result is those 3; if the selected ones are all hidden, it is the 200.
    eachVisible([&](const PostalAddress& address) {
        visible.append(address);
        if (m_selection.contains(address.id))
            selected.append(address);
        return true;
    });
    return selected.isEmpty() ? visible : selected;
}

std::optional<PostalAddress> EnvelopeModel::currentAddress() const
{
    std::optional<PostalAddress> first;
    std::optional<PostalAddress> current;
    eachVisible([&](const PostalAddress& address) {
        if (m_selection.contains(address.id)) {
            current = address;
            // The first selected address in list order is the answer, so the walk ends here.
            return false;
        }
        if (!first)
            first = address;
        // Goes on only while a selected address may still turn up. With no selection the first
        // visible address is enough.
        return !m_selection.isEmpty();
    });
    return current ? current : first;
}

// MARK: - Marks

void EnvelopeModel::setSent(bool sent, const QList<QUuid>& ids)
{
    EnvelopeBook book = m_book;
    // The mark belongs to the year shown, so the same address can be marked in one year and not in
    // another. No undo step is pushed here, unlike in remove() or tidy().
    book.cards.setSent(sent, ids, m_year);
    setBook(book);
}

void EnvelopeModel::setReceived(bool received, const QUuid& id)
{
    EnvelopeBook book = m_book;
    book.cards.setReceived(received, id, m_year);
    setBook(book);
}

void EnvelopeModel::selectNotSent()
{
    // targets() passes over what the filter hides, so the filter is opened before the selection is
    // made.
    setFilter(CardList::Filter::everyone);
    QSet<QUuid> ids;
    for (const PostalAddress& address : std::as_const(m_book.addresses))
        if (!m_book.cards.mark(address.id, m_year).sent)
            ids.insert(address.id);
    setSelection(ids);
}

// MARK: - Saving

void EnvelopeModel::scheduleSave()
{
    m_saveTimer.start(); // restarts a pending wait; a write under way goes on
}

void EnvelopeModel::saveFired()
{
    // Takes the book as it is now, with all the changes made while the timer was running.
    queueWrite(m_book);
}

void EnvelopeModel::queueWrite(const EnvelopeBook& book)
{
    // The task gets copies and shared pointers rather than members, so it reads nothing that the
    // model's thread may be changing.
    const QString path = m_bookPath;
    const std::shared_ptr<std::atomic_bool> moveAside = m_bookToMoveAside;
    const std::shared_ptr<EnvelopeBook> base = m_bookBase;
    // One writer thread: each copy is written after the one queued before
    // it, and only the writer reads and clears the flag, so a move that
    // failed is tried again by the next write and a file written after a
    // successful move is never taken for the damaged one.
    const auto answer = [this](const QString& error, const QString& keptAs) {
        // The model outlives its writer (it waits for it when it goes), so
        // the answer can be queued to it.
        QMetaObject::invokeMethod(
            this, [this, error, keptAs] { writeFinished(error, keptAs); }, Qt::QueuedConnection);
    };
    m_writer.start(Background::guarded([book, path, moveAside, base, answer] {
        QString error;
        QString keptAs;
        if (moveAside->load()) {
            if (const auto aside = Files::setAside(path)) {
                // A successful move may name no file, and keptAs then stays empty, so
                // writeFinished() has nothing to tell.
                keptAs = aside->value_or(QString());
                moveAside->store(false);
            } else {
                // The error keeps the write below from running, so the damaged file stays where it
                // is until a later write manages to move it.
                error = aside.error();
            }
        }
        // Only the writer touches the base. The book shown here stays this
        // copy's own: what another copy saved comes in at the next start.
        if (error.isEmpty()) {
            // The base moves forward only after a write that worked. After a failure the next
            // write counts its changes from the last saved state, so those of the failed write are
            // included again.
            if (const auto saved = EnvelopeBook::saveChange(path, *base, book))
                *base = book;
            else
                error = saved.error();
        }
        answer(error, keptAs);
    }, [answer](const QString& error) { answer(error, QString()); }));
}

void EnvelopeModel::writeFinished(const QString& error, const QString& keptAs)
{
    // A plain success arrives with both texts empty and shows the user nothing.
    if (!keptAs.isEmpty())
        m_bench->post(QStringLiteral("The card list couldn’t be read"),
                      Files::keptAs(QStringLiteral("It was"), keptAs)
                          + QStringLiteral(", and a new card list is saved in its place."));
    if (!error.isEmpty())
        m_bench->post(QStringLiteral("The card list couldn’t be saved"), BenchModel::freeSpaceDetail(error));
}

void EnvelopeModel::flushPendingSave()
{
    // A running timer means there are changes that no write has been queued for yet; they are
    // queued at once instead of after the wait.
    if (m_saveTimer.isActive()) {
        m_saveTimer.stop();
        saveFired();
    }
    // Waits also for writes queued earlier, whether or not the timer was running.
    m_writer.waitForDone();
}

void EnvelopeModel::waitForWrites()
{
    m_writer.waitForDone();
    // The answers are queued to this model, and waiting for the threads doesn't deliver them.
    // Sending them here means writeFinished() has run by the time this returns. A save still
    // waiting on the timer is not started.
    QCoreApplication::sendPostedEvents(this);
}

// MARK: - Undo

void EnvelopeModel::registerUndo(const QString& name)
{
    QUndoStack* stack = m_bench->undoStack();
    if (!stack)
        return;
    // The step takes m_book as it stands, so callers register before they call setBook();
    // afterwards it would hold the changed list.
    stack->push(new BookStep(this, m_book, name));
}

void EnvelopeModel::restore(const EnvelopeBook& book)
{
    // Undo steps come back through here. Going through setBook() has the restored list announced
    // and saved like any other change.
    setBook(book);
    // An undo may be called from another tab, so the one whose content changes is brought up.
    if (m_bench->tab() != BenchModel::Tab::envelopes)
        m_bench->setTab(BenchModel::Tab::envelopes);
}

// MARK: - Address edits

std::optional<PostalAddress> EnvelopeModel::address(const QUuid& id) const
{
    for (const PostalAddress& address : m_book.addresses)
        if (address.id == id)
            return address;
    return std::nullopt;
}

void EnvelopeModel::update(const PostalAddress& typed)
{
    // A paste of a whole document into a field keeps what an import would.
    const PostalAddress address = typed.capped();
    // An id that is no longer on the list falls through the loop and changes nothing.
    for (qsizetype i = 0; i < m_book.addresses.size(); ++i) {
        if (m_book.addresses[i].id != address.id)
            continue;
        // Leaving here, before setBook(), keeps an edit that changed nothing from restarting the
        // save timer.
        if (m_book.addresses[i] == address)
            return;
        EnvelopeBook book = m_book;
        book.addresses[i] = address;
        setBook(book);
        return;
    }
}

void EnvelopeModel::addAddress()
{
    registerUndo(QStringLiteral("Add Address"));
    PostalAddress address = EnvelopeBook::blankAddress();
    address.name = QStringLiteral("New Address");
    address.source = QStringLiteral("Typed");
    EnvelopeBook book = m_book;
    book.addresses.append(address);
    setBook(book);
    // The new address may not fit the current filter or search, so both are opened before it is
    // selected. Otherwise it would be selected but out of sight, and targets() would pass over it.
    setFilter(CardList::Filter::everyone);
    setSearch(QString());
    setSelection({address.id});
}

void EnvelopeModel::remove(const QSet<QUuid>& ids)
{
    if (ids.isEmpty())
        return;
    registerUndo(ids.size() == 1 ? QStringLiteral("Remove Address") : QStringLiteral("Remove Addresses"));
    EnvelopeBook book = m_book;
    book.addresses.removeIf([&ids](const PostalAddress& address) { return ids.contains(address.id); });
    QSet<QUuid> remaining;
    // Collected after the removal, so keep() drops the marks of the addresses that went and holds
    // on to the rest.
    for (const PostalAddress& address : std::as_const(book.addresses))
        remaining.insert(address.id);
    book.cards.keep(remaining);
    setBook(book);
    // The removed ids leave the selection as well; other selected addresses stay selected.
    setSelection(m_selection - ids);
}

void EnvelopeModel::tidy(const QSet<QUuid>& ids)
{
    // An empty set means the whole list here, while for remove() it means nothing to do.
    registerUndo(QStringLiteral("Tidy Addresses"));
    EnvelopeBook book = m_book;
    for (PostalAddress& address : book.addresses)
        if (ids.isEmpty() || ids.contains(address.id))
            address = AddressTidy::tidy(address);
    setBook(book);
}

// MARK: - Imports

QList<PostalAddress> EnvelopeModel::capped(QList<PostalAddress> imported, bool* cut)
{
    // The surplus goes first, so the per-address work is spent on those kept. cut may be null when
    // the caller doesn't need to know.
    const bool tooMany = imported.size() > maxImported;
    if (tooMany)
        imported.resize(maxImported);
    for (PostalAddress& address : imported)
        address = address.capped();
    if (cut)
        *cut = tooMany;
    return imported;
}

// The common end of the imports from a file, the Spreadsheet tab and Contacts. source appears in
// messages as given, so callers add the quotes they want.
void EnvelopeModel::merge(const QList<PostalAddress>& imported, const QString& source, bool cut,
                          const ImportNotes& notes)
{
    // Follows the message in both outcomes, as something left out may be the reason that nothing
    // was found.
    const auto withLeftOut = [&notes](QString text) {
        return notes.leftOut.isEmpty() ? text : text + u' ' + notes.leftOut;
    };
    if (imported.isEmpty()) {
        m_bench->post(QStringLiteral("No addresses found in ") + source,
                      withLeftOut(notes.noneFound.isEmpty()
                                      ? QStringLiteral("Rows need a name or a street. Check the file has a header "
                                                       "row (Name, Address, City, State, ZIP) and try again.")
                                      : notes.noneFound));
        // Returns before the undo step is registered, so an import that found nothing leaves no
        // empty step behind.
        return;
    }
    registerUndo(QStringLiteral("Import Addresses"));
    EnvelopeBook book = m_book;
    const EnvelopeBook::MergeCounts counts = book.merge(imported);
    setBook(book);
    // Under a filter such as sent cards the new addresses might not show.
    setFilter(CardList::Filter::everyone);

    // What merge() neither added nor updated: 50 imported with 30 added and 5 updated leaves 15
    // already on the list.
    const qsizetype skipped = imported.size() - counts.added - counts.updated;
    qsizetype needLook = 0;
    // Goes over everything imported, so an address that was already on the list counts here as
    // well.
    for (const PostalAddress& address : imported)
        if (!AddressTidy::issues(address).isEmpty())
            ++needLook;
    QString summary = QString::number(counts.added) + QStringLiteral(" added");
    if (counts.updated > 0)
        summary += QStringLiteral(", ") + QString::number(counts.updated) + QStringLiteral(" updated");
    if (skipped > 0)
        summary += QStringLiteral(", ") + QString::number(skipped) + QStringLiteral(" already on the list");
    if (needLook > 0)
        summary += QStringLiteral(". ") + QString::number(needLook)
                   + QStringLiteral(" need a look (an orange mark in the list): a missing ZIP, street or city.");
    else
        summary += u'.';
    if (cut)
        summary += QStringLiteral(" Only the first %1 were read.").arg(maxImported);
    m_bench->postNote(QStringLiteral("Imported from ") + source, withLeftOut(summary));
}

void EnvelopeModel::chooseImportFile()
{
    Options::OpenPanel panel;
    panel.title = QStringLiteral("Import Addresses");
    panel.message = QStringLiteral("Choose a CSV or Excel file with a header row: Name (or First and Last Name), "
                                   "Address, City, State, ZIP and Country.");
    panel.prompt = QStringLiteral("Import");
    panel.filters = {QStringLiteral("Address lists (*.csv *.tsv *.tab *.txt *.xlsx)"), QStringLiteral("Any file (*)")};
    const std::optional<QString> path = m_options.choose(panel);
    // No path and an empty path both count as a cancelled dialog.
    if (!path || path->isEmpty())
        return;
    importFile(*path, QFileInfo(*path).fileName());
}

void EnvelopeModel::importFile(const QString& path, const QString& name)
{
    struct Read {
        QList<PostalAddress> addresses;
        bool cut = false;
        QString leftOut;
    };
    // Counts the reads under way. The matching decrement comes first in the result handler, so a
    // failed read is taken off too.
    ++m_reads;
    auto task = QtConcurrent::task(Background::guarded([path]() -> std::expected<Read, QString> {
        // A text file's rows become addresses as they are read: only the
        // addresses kept are held, and no bound of a label table applies.
        Read read;
        AddressImport::Rows rows(QFileInfo(path).fileName());
        qsizetype found = 0;
        // The first function starts over and has to reset everything the second builds up: the
        // rows' state, the addresses and the count. Anything left out would be counted twice if
        // the file is read again from its beginning.
        const CSV::RecordStream stream{[&] {
                                           rows.restart();
                                           read.addresses.clear();
                                           found = 0;
                                       },
                                       [&](const QStringList& record) {
                                           // Rows that give no address aren't counted. Counting
                                           // goes on past maxImported while storing stops, so one
                                           // address too many is enough for read.cut to be set
                                           // below.
                                           if (auto address = rows.take(record); address && ++found <= maxImported)
                                               read.addresses.append(address->capped());
                                       }};
        auto file = BenchModel::readAddressList(path, stream);
        if (!file)
            return std::unexpected(file.error());
        // A workbook arrives as a whole table instead of through the stream, so its addresses are
        // made and cut to the limit here.
        if (file->workbook)
            read.addresses = capped(AddressImport::addresses(file->table), &read.cut);
        else
            read.cut = found > maxImported;
        read.leftOut = file->leftOut;
        return read;
    }))
        .onThreadPool(Background::pool())
        .withPriority(userInitiated)
        .spawn();
    // Back on the model's thread, where the book and the bench may be touched; the task itself
    // worked from the path alone.
    whenRead(this, std::move(task), [this, name](const std::expected<Read, QString>& result) {
        --m_reads;
        if (!result) {
            m_bench->post(quoted(name) + QStringLiteral(" couldn’t be imported"), result.error());
            return;
        }
        merge(result->addresses, quoted(name), result->cut, {QString(), result->leftOut});
    });
}

void EnvelopeModel::importSpreadsheetTab()
{
    const auto& table = m_bench->table();
    if (!table)
        return;
    bool cut = false;
    // The table is already in memory, so this runs directly, without a background read.
    const QList<PostalAddress> addresses = capped(AddressImport::addresses(*table), &cut);
    merge(addresses, quoted(table->sourceName.isEmpty() ? QStringLiteral("the Spreadsheet tab") : table->sourceName),
          cut);
}

// Asks two questions, file or folder and then which one. Cancelling the first returns none without
// opening a second dialog.
std::optional<QString> EnvelopeModel::chooseContactsSource()
{
    const Options::ContactsChoice choice = m_options.askContactsSource();
    if (choice == Options::ContactsChoice::cancel)
        return std::nullopt;
    Options::OpenPanel panel;
    panel.title = QStringLiteral("Choose Your Contacts");
    panel.prompt = QStringLiteral("Choose");
    panel.folder = choice == Options::ContactsChoice::folder;
    panel.message = panel.folder ? QStringLiteral("Choose the folder that holds your vCard files (.vcf).")
                                 : QStringLiteral("Choose the vCard file (.vcf) your address book saved.");
    // Filters apply to choosing a file; for a folder the list stays empty.
    if (!panel.folder)
        panel.filters = {QStringLiteral("vCard files (*.vcf *.vcard)"), QStringLiteral("Any file (*)")};
    return m_options.choose(panel);
}

void EnvelopeModel::importFromContacts()
{
    QSettings& settings = m_bench->settings();
    std::optional<QString> source = ContactsImport::source(settings);
    if (!source) {
        source = chooseContactsSource();
        if (!source || source->isEmpty())
            return; // cancelled: nothing to say
        // Kept before it is known to be readable; a path that fails the test below is forgotten
        // again.
        ContactsImport::setSource(settings, *source);
    }
    if (!ContactsImport::canRead(*source)) {
        m_bench->post(QStringLiteral("Tagsmith can’t see your contacts"),
                      QStringLiteral("“%1” can’t be read. Choose your contacts again, or import a CSV file instead.")
                          .arg(QFileInfo(*source).fileName()));
        // Without this the next import would run into the same unreadable path instead of asking
        // for another.
        ContactsImport::openPrivacySettings(settings);
        return;
    }
    ++m_reads;
    const QString path = *source;
    auto task = QtConcurrent::task(Background::guarded([path] { return ContactsImport::groups(path); }))
        .onThreadPool(Background::pool())
        .withPriority(userInitiated)
        .spawn();
    whenRead(this, std::move(task), [this](const std::expected<QList<ContactsImport::Group>, QString>& result) {
        --m_reads;
        if (!result) {
            m_bench->post(QStringLiteral("Your contact groups couldn’t be read"), result.error());
            return;
        }
        // Ends the first half of the import. Once the user picks one of these groups,
        // importGroup() does the second.
        setGroups(*result);
    });
}

void EnvelopeModel::importGroup(const ContactsImport::Group& group)
{
    struct Read {
        QList<PostalAddress> addresses;
        bool cut = false;
        QString leftOut;
    };
    // Takes back the choice of groups now that one has been picked.
    setGroups(std::nullopt);
    // Counted because a second group may be started before the first is done. When the first of
    // two ends, one is left and the importing flag stays on.
    ++m_groupReads;
    setImportingContacts(true);
    ++m_reads;
    // The settings are read here on the model's thread, and the task gets its own copy of the
    // path. It can be none, which the task turns into a message.
    const std::optional<QString> source = ContactsImport::source(m_bench->settings());
    auto task = QtConcurrent::task(Background::guarded([source, group]() -> std::expected<Read, QString> {
        if (!source)
            return std::unexpected(QStringLiteral("No contacts are chosen. Import from Contacts again to choose them."));
        ContactsImport::LeftOut leftOut;
        // Reads the source afresh, since the cards read for the list of groups weren't kept.
        auto addresses = ContactsImport::addresses(*source, group, &leftOut);
        if (!addresses)
            return std::unexpected(addresses.error());
        Read read;
        read.addresses = capped(std::move(*addresses), &read.cut);
        read.leftOut = ContactsImport::describe(leftOut);
        return read;
    }))
        .onThreadPool(Background::pool())
        .withPriority(userInitiated)
        .spawn();
    whenRead(this, std::move(task), [this, group](const std::expected<Read, QString>& result) {
        --m_reads;
        // Done before the result is looked at, so that a failed read switches the flag off too.
        setImportingContacts(--m_groupReads > 0);
        if (!result) {
            m_bench->post(QStringLiteral("That group couldn’t be read"), result.error());
            return;
        }
        merge(result->addresses, QStringLiteral("Contacts › ") + group.name, result->cut,
              {QStringLiteral("None of these contacts has a postal address."), result->leftOut});
    });
}

// MARK: - Output

void EnvelopeModel::request(Action action)
{
    const QList<PostalAddress> chosen = targets();
    if (chosen.isEmpty()) {
        // An empty result has two causes with different remedies: an empty list needs an import, a
        // full one needs a wider filter.
        m_bench->post(QStringLiteral("No envelopes to print"),
                      m_book.addresses.isEmpty()
                          ? QStringLiteral("Import your card list first: from Contacts, a CSV or Excel file, or "
                                           "the Spreadsheet tab.")
                          : QStringLiteral("Nothing matches the filter. Choose Everyone above the list."));
        return;
    }
    QList<QUuid> ids;
    ids.reserve(chosen.size());
    for (const PostalAddress& address : chosen)
        ids.append(address.id);
    perform(action, ids);
}

void EnvelopeModel::perform(Action action, const QList<QUuid>& ids)
{
    QList<PostalAddress> chosen;
    // Addresses are looked up afresh in the order of ids, and an id no longer on the list is
    // skipped. If none is left, nothing is printed and nothing is said.
    for (const QUuid& id : ids)
        if (auto listed = address(id))
            chosen.append(*listed);
    if (chosen.isEmpty())
        return;
    QList<QStringList> blocks;
    QList<QUuid> printed;
    blocks.reserve(chosen.size());
    for (const PostalAddress& address : std::as_const(chosen)) {
        blocks.append(block(address));
        printed.append(address.id);
    }
    const EnvelopeSize size = envelopeSize();
    if (action == Action::pdf) {
        savePDF(blocks, false, QStringLiteral("Envelopes – ") + size.name);
        // A saved PDF ends here and doesn't reach setJustPrinted(), which belongs to printing.
        return;
    }
    const QString title = chosen.size() == 1 ? QStringLiteral("Envelope – ") + chosen.first().name
                                             : QString::number(chosen.size()) + QStringLiteral(" Envelopes");
    const QStringList returnLines = m_book.returnLines();
    const EnvelopeDesign design = m_book.design;
    // The job may finish after the model is gone; the pointer turns null then and the completion
    // does nothing.
    QPointer<EnvelopeModel> self(this);
    printPages(
        title, blocks.size(), blocks.size() > progressAbove,
        [blocks, returnLines, design, size](qint64 index, Canvas& canvas, const EnvelopePrinterSetup&) {
            EnvelopeRenderer::drawFront(blocks.value(index), returnLines, design, size.qSize(), canvas);
        },
        [self, printed](bool success) {
            // Notes which envelopes came out of a successful job. It doesn't mark the cards as
            // sent; that takes a call to setSent().
            if (success && self)
                self->setJustPrinted(printed);
        });
}

void EnvelopeModel::printPages(const QString& title, qint64 count, bool progress, DrawEnvelopePage draw,
                               std::function<void(bool)> completion)
{
    // Everything a page needs is copied now: later edits leave a running job alone.
    const QSizeF envelope = envelopeSize().qSize();
    const EnvelopePrinterSetup setup = currentSetup();
    const EnvelopePrinters printers = m_printers;
    auto view = std::make_shared<PagedPrintView>(
        EnvelopeGeometry::paper(envelope, setup.feed), count,
        [envelope, setup, printers, draw = std::move(draw)](qint64 index, Canvas& canvas,
                                                            const ProtectedPrint::Destination& destination) {
            // The feed stays the one the job was made for; only the nudge
            // follows the printer picked in the dialog.
            const auto [offsetX, offsetY] = printOffset(printers, destination, setup.offsetX, setup.offsetY);
            const EnvelopePrinterSetup page{setup.feed, offsetX, offsetY};
            // drawPage() hands back the canvas to draw the envelope on, and the caller's draw gets
            // it together with the setup in force for this page.
            EnvelopeRenderer::drawPage(envelope, page, canvas, [&](Canvas& turned) { draw(index, turned, page); });
        });
    runPrintJob(m_bench->printRoad(), std::move(view), title, progress, false, std::move(completion));
}

void EnvelopeModel::savePDF(const QList<QStringList>& blocks, bool flaps, const QString& baseName)
{
    const EnvelopeSize size = envelopeSize();
    // What prints is taken when the panel opens.
    const QStringList returnLines = m_book.returnLines();
    const EnvelopeDesign design = m_book.design;
    QPointer<EnvelopeModel> self(this);
    const auto path = m_bench->panels().chooseFile(
        {QStringLiteral("Save as PDF"), LabelExport::safeName(baseName) + QStringLiteral(".pdf"),
         QStringLiteral("A page per envelope at ") + size.title()
             + QStringLiteral(", for a print shop or to print later. Print it at 100% (Actual Size)."),
         QStringLiteral("pdf")});
    // The model may have gone while the panel was open, so this test has to come before any member
    // is used again.
    if (!path || !self)
        return;
    const QString failed = QStringLiteral("The PDF couldn’t be saved");
    const auto data = EnvelopeExport::pdf(blocks, returnLines, design, flaps);
    if (!data) {
        m_bench->post(failed, data.error());
        return;
    }
    if (const auto written = Files::writeAtomically(*path, *data); !written)
        m_bench->post(failed, written.error());
}

void EnvelopeModel::printBackFlaps()
{
    const QStringList returnLines = m_book.returnLines();
    // A flap shows nothing but the return address, so without one the editor is opened and
    // printing waits for another call.
    if (returnLines.isEmpty()) {
        setShowReturnEditor(true);
        return;
    }
    // One flap for each envelope request() would print, so fronts and flaps come out in equal
    // number. The flaps are alike, which is why the drawing function ignores its index.
    const qsizetype count = targets().size();
    if (count == 0)
        return;
    const EnvelopeSize size = envelopeSize();
    const EnvelopeDesign design = m_book.design;
    printPages(QString::number(count) + QStringLiteral(" Back Flaps"), count, count > progressAbove,
               [returnLines, design, size](qint64, Canvas& canvas, const EnvelopePrinterSetup&) {
                   EnvelopeRenderer::drawFlap(returnLines, design, size.qSize(), canvas);
               },
               {});
}

void EnvelopeModel::saveBackFlapsPDF()
{
    if (m_book.returnLines().isEmpty()) {
        setShowReturnEditor(true);
        return;
    }
    // An empty list still gives one flap.
    const qsizetype count = std::max<qsizetype>(targets().size(), 1);
    // The blocks are empty: their number says how many flaps to make, and the return address is
    // the same on each.
    savePDF(QList<QStringList>(count), true, QStringLiteral("Back Flaps – ") + envelopeSize().name);
}

void EnvelopeModel::printAlignmentSheet()
{
    const EnvelopeSize size = envelopeSize();
    const QString caption = QStringLiteral("Alignment sheet: ") + size.title();
    const LengthUnit unit = size.size.unit;
    printPages(QStringLiteral("Envelope Alignment Sheet"), 1, false,
               [size, unit, caption](qint64, Canvas& canvas, const EnvelopePrinterSetup& setup) {
                   // The setup comes from printPages() at drawing time, so the sheet carries the
                   // nudge of the printer it is sent to.
                   EnvelopeRenderer::drawAlignmentSheet(size.qSize(), setup, unit, caption, canvas);
               },
               {});
}

void EnvelopeModel::setPrinterSetup(EnvelopeFeed feed, double offsetX, double offsetY)
{
    EnvelopePrinters printers = m_printers;
    // Settings are kept by printer name. With no current printer they go under the empty name,
    // which is also where currentSetup() looks then.
    printers.set(currentPrinterName(), {feed, offsetX, offsetY});
    if (!(printers == m_printers)) {
        m_printers = printers;
        notify(Property::printers);
    }
    // Written at once, without the timer, and even when nothing differs, so setting the same
    // values again retries a write that failed.
    writePrinters();
}

bool EnvelopeModel::writePrinters()
{
    const QString failed = QStringLiteral("The envelope settings couldn’t be saved");
    if (m_printersToMoveAside) {
        const auto aside = Files::setAside(m_printersPath);
        if (!aside) {
            m_bench->post(failed, BenchModel::freeSpaceDetail(aside.error()));
            // Leaves the flag set, so the unreadable file isn't written over and the next call
            // tries to move it again.
            return false;
        }
        // An empty value means there was no file to keep, so there is nothing to tell the user.
        if (*aside)
            m_bench->post(QStringLiteral("The envelope printer settings couldn’t be read"),
                          Files::keptAs(QStringLiteral("They were"), **aside)
                              + QStringLiteral(", and the new settings are saved in their place."));
        m_printersToMoveAside = false;
    }
    // Printer by printer into what another copy of Tagsmith may have saved.
    const auto saved = m_printers.saveChange(m_printersPath, m_printersBase);
    if (!saved) {
        m_bench->post(failed, BenchModel::freeSpaceDetail(saved.error()));
        return false;
    }
    // Moves forward after a successful save alone, as the card list's base does in queueWrite().
    m_printersBase = m_printers;
    return true;
}

EnvelopeSize EnvelopeModel::envelopeSize() const
{
    return m_book.design.envelope();
}

QStringList EnvelopeModel::block(const PostalAddress& address) const
{
    return AddressTidy::lines(address, m_book.design.capitals);
}

QString EnvelopeModel::currentPrinterName() const
{
    const auto printer = m_bench->printers().currentPrinter();
    return printer ? printer->name : QString();
}

EnvelopePrinterSetup EnvelopeModel::currentSetup() const
{
    return m_printers.setup(currentPrinterName());
}

std::pair<double, double> EnvelopeModel::printOffset(const EnvelopePrinters& printers,
                                                     const ProtectedPrint::Destination& destination, double offsetX,
                                                     double offsetY)
{
    // A preview or a file keeps the job's nudge; only a page spooled to a
    // queue takes the nudge of the printer the user picked in the dialog.
    if (!ProtectedPrint::goesToPrinter(destination))
        return {offsetX, offsetY};
    const EnvelopePrinterSetup setup = printers.setup(destination.printerName);
    // Say the job was made with a nudge of (1, 0) and the printer picked in the dialog has (0, 2):
    // a page sent to it moves by (0, 2), while a preview stays at (1, 0).
    return {setup.offsetX, setup.offsetY};
}

} // namespace Tagsmith
