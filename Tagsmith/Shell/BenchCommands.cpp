/*
 * Builds the main window's menu bar and keeps its items in step with the bench model. Commands
 * that touch the model's work go through a struct of callbacks, which can be wired straight to a
 * model, while simple switches such as showing a panel or changing tab are set on the model
 * directly. Menu items are registered under a string id, and that id links the item, the table of
 * tabs it acts on and the code that enables it. A triggered command changes the model, the model's
 * change signal runs the refresh, and the refresh reads the model back to set titles, visibility
 * and enabled states.
 */
#include "Tagsmith/Shell/BenchCommands.h"

#include "Tagsmith/Shell/ContentView.h"
#include "Tagsmith/Kit/Style.h"
#include "MacMenuBaseline/MenuBaseline.h"
#include "Output/SheetLayout.h"
#include "PackingSlips/PackingSlips.h"
#include "Tagsmith/Printing/PrinterStatusView.h"
#include "Tagsmith/Shell/MoreAppsView.h"
#include "Tagsmith/Shell/Updater.h"
#include "UpdateBannerKit/UpdateBannerTexts.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QUndoStack>

namespace Tagsmith {

using Output = BenchModel::Output;
using Tab = BenchModel::Tab;

namespace {

// The commands that act on what one tab shows, with the tabs that show it.
// On any other tab they are off: their keys reach the focused control there,
// and nothing changes out of sight (nor leaves a step to undo there).
bool actsOn(const QString& id, Tab tab)
{
    // Built once, on the first call. The ids must match those given to add exactly: a misspelled
    // one here would not be found, and its command would then act on every tab.
    static const QHash<QString, QList<Tab>> tabsOf = {
        {QStringLiteral("label.turnLeft"), {Tab::shipping}},
        {QStringLiteral("label.turnRight"), {Tab::shipping}},
        {QStringLiteral("label.previousLine"), {Tab::design}},
        {QStringLiteral("label.nextLine"), {Tab::design}},
        {QStringLiteral("label.moveUp"), {Tab::design}},
        {QStringLiteral("label.moveDown"), {Tab::design}},
        {QStringLiteral("label.removeLine"), {Tab::design}},
        // The row shown is the Design tab's sample and the Spreadsheet tab's marked row.
        {QStringLiteral("label.previousRow"), {Tab::design, Tab::data}},
        {QStringLiteral("label.nextRow"), {Tab::design, Tab::data}},
    };
    // An id that is not listed acts on every tab. For example, "file.print" is not found and gives
    // true, while "label.turnLeft" is found and gives true on the shipping tab but false on the
    // design tab.
    const auto found = tabsOf.constFind(id);
    return found == tabsOf.cend() || found->contains(tab);
}

} // namespace

// Wires each callback to the model, or to a free function where no model is needed. The result
// refers to the model without owning it, so the model must outlive the returned struct and every
// copy of it.
BenchOperations BenchOperations::of(BenchModel& model)
{
    BenchOperations ops;
    // The lambdas capture this pointer by value, so they stay usable after this function has
    // returned.
    BenchModel* m = &model;
    ops.output = [m](Output kind) { m->output(kind); };
    ops.continueOutput = [m](Output kind) { m->continueOutput(kind); };
    ops.showProblems = [m] { m->showProblems(); };
    ops.cancelExport = [m] { m->cancelExport(); };
    ops.beginSaveAsTemplate = [m] { m->beginSaveAsTemplate(); };
    ops.saveAsTemplate = [m](const QString& name) { m->saveAsTemplate(name); };
    ops.updateBaseTemplate = [m] { m->updateBaseTemplate(); };
    ops.baseTemplate = [m] { return m->baseTemplate(); };
    ops.deleteTemplate = [m](const VodudAde::LabelTemplate& tmpl) { m->deleteTemplate(tmpl.id); };
    ops.chooseTemplate = [m](const VodudAde::LabelTemplate& tmpl) { m->chooseTemplate(tmpl); };
    ops.addField = [m](VodudAde::FieldKind kind) { m->addField(kind); };
    ops.moveField = [m](int offset) { m->moveField(offset); };
    ops.canMoveField = [m](int offset) { return m->canMoveField(offset); };
    ops.removeField = [m] { m->removeField(); };
    ops.selectAdjacentField = [m](int offset) { m->selectAdjacentField(offset); };
    ops.printAlignmentPage = [m] { m->printAlignmentPage(); };
    ops.openPrinterSettings = [] { openPrintersAndScanners(); };
    ops.canMakePackingSlips = [](const VodudAde::SpreadsheetTable& table) { return VodudAde::PackingSlips::canMake(table); };
    ops.chooseShippingFile = [m] { m->shipping().chooseFile(); };
    ops.turnShippingLabel = [m](int steps) { m->shipping().turn(steps); };
    ops.canTurnShippingLabel = [m] { return m->shipping().hasSelectedLabel(); };
    return ops;
}

// Creates all menus once, in the order they appear in the bar, and ends with a first refresh. The
// window becomes the parent and so owns this object; it must not be null, because its menu bar is
// used at once. The model is kept by reference and must live as long as the commands do. The undo
// stack may be null, in which case the Edit menu has no Undo or Redo.
BenchCommands::BenchCommands(BenchModel& model, BenchOperations operations, QMainWindow* window, QUndoStack* undoStack)
    : QObject(window)
    , m_model(model)
    , m_ops(std::move(operations))
    , m_window(window)
{
    QMenuBar* bar = window->menuBar();

    // File
    m_fileMenu = bar->addMenu(QStringLiteral("&File"));
    QMenu* file = m_fileMenu;
    add(file, QStringLiteral("file.importSpreadsheet"), QStringLiteral("Import Spreadsheet…"),
        QKeySequence(Qt::CTRL | Qt::Key_O), [this] { m_model.setShowImporter(true); });
    // The tab is switched before the file is asked for, and it is switched even when no callback
    // for choosing a file is set.
    add(file, QStringLiteral("file.openLabelPDF"), QStringLiteral("Open a Label PDF to Make 4×6…"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), [this] {
            m_model.setTab(Tab::shipping);
            if (m_ops.chooseShippingFile)
                m_ops.chooseShippingFile();
        });
    add(file, QStringLiteral("file.pasteFNSKU"), QStringLiteral("Paste Amazon FNSKU Codes…"), {},
        [this] { m_model.setShowFNSKUPaste(true); });
    add(file, QStringLiteral("file.packingSlips"), QStringLiteral("Print Packing Slips…"), {},
        [this] { m_model.setShowPackingSlips(true); });
    add(file, QStringLiteral("file.removeSpreadsheet"), QStringLiteral("Remove Spreadsheet"), {},
        [this] { m_model.removeSpreadsheet(); });
    file->addSeparator();
    // Ctrl+Y is taken by the history here, so Redo below has to keep a different key. When two
    // enabled actions in one window share a shortcut, Qt treats it as ambiguous and triggers
    // neither.
    add(file, QStringLiteral("file.history"), QStringLiteral("Print History…"), QKeySequence(Qt::CTRL | Qt::Key_Y),
        [this] { m_model.setShowHistory(true); });
    QAction* saveGroup = file->addSeparator();
    add(file, QStringLiteral("file.saveAsTemplate"), QStringLiteral("Save as Template…"),
        QKeySequence(Qt::CTRL | Qt::Key_S), [this] {
            if (m_ops.beginSaveAsTemplate)
                m_ops.beginSaveAsTemplate();
        });
    // The title is left empty because it contains the name of the base template. refresh fills it
    // in, and hides the item while there is no base template.
    add(file, QStringLiteral("file.updateTemplate"), QString(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), [this] {
        if (m_ops.updateBaseTemplate)
            m_ops.updateBaseTemplate();
    });
    // The base template is asked for again at the moment of the click, and an empty answer does
    // nothing. The handler itself deletes nothing: it only records in the model which template is
    // meant.
    add(file, QStringLiteral("file.deleteTemplate"), QString(), {}, [this] {
        if (m_ops.baseTemplate)
            if (auto base = m_ops.baseTemplate())
                m_model.setTemplateToDelete(*base);
    });
    file->addSeparator();
    // Saving as PDF, saving as PNG and printing share one output callback and differ only in the
    // kind they pass.
    add(file, QStringLiteral("file.savePDF"), QStringLiteral("Save as PDF…"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), [this] {
            if (m_ops.output)
                m_ops.output(Output::pdf);
        });
    add(file, QStringLiteral("file.savePNG"), QStringLiteral("Save as PNG Pictures…"),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_E), [this] {
            if (m_ops.output)
                m_ops.output(Output::png);
        });
    file->addSeparator();
    add(file, QStringLiteral("file.print"), QStringLiteral("Print Labels…"), QKeySequence(Qt::CTRL | Qt::Key_P),
        [this] {
            if (m_ops.output)
                m_ops.output(Output::print);
        });
    file->addSeparator();
    // This second separator is kept so that it can be handed to the menu baseline below as a
    // position in this menu. Two separators in a row do not show as two lines, since QMenu
    // collapses them by default.
    QAction* quitAnchor = file->addSeparator();
    // Closing the windows lets each one handle its close event, so a window that refuses to close
    // keeps the application running.
    add(file, QStringLiteral("file.quit"), QStringLiteral("Quit Tagsmith"), QKeySequence(Qt::CTRL | Qt::Key_Q),
        [] { QApplication::closeAllWindows(); });
    Q_UNUSED(saveGroup);

    // Edit
    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    if (undoStack) {
        // The undo stack itself enables these two actions and adds the name of the next step to
        // their text. They are therefore registered by hand instead of through add, and refresh
        // leaves them alone.
        QAction* undo = undoStack->createUndoAction(edit, QStringLiteral("Undo"));
        undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
        QAction* redo = undoStack->createRedoAction(edit, QStringLiteral("Redo"));
        redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
        edit->addAction(undo);
        edit->addAction(redo);
        m_actions.insert(QStringLiteral("edit.undo"), undo);
        m_actions.insert(QStringLiteral("edit.redo"), redo);
        edit->addSeparator();
    }
    // No key of its own: the Delete key goes to the widget with the focus
    // (a text field, the card list, the template list), which handles it.
    add(edit, QStringLiteral("edit.delete"), QStringLiteral("Delete"), {}, [this] { deleteSelection(); });

    // View
    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    // Tabs get Ctrl+1, Ctrl+2 and so on in the order of allTabs, because the key codes of the
    // digits follow one another: Key_0 + 1 is Key_1. This holds for nine tabs at most; Key_0 + 10
    // would already be the code of the colon.
    int position = 1;
    for (Tab tab : BenchModel::allTabs()) {
        add(view, QStringLiteral("tab.") + BenchModel::rawValue(tab), ContentView::tabTitle(tab),
            QKeySequence(Qt::CTRL | (Qt::Key_0 + position)), [this, tab] { m_model.setTab(tab); });
        ++position;
    }
    view->addSeparator();

    // Label
    QMenu* label = bar->addMenu(QStringLiteral("&Label"));
    QMenu* addTo = label->addMenu(QStringLiteral("Add to Label"));
    // One item for each field kind, with an id made from the kind's raw value. refresh builds the
    // same ids to enable the items, so the prefix has to stay the same in both places.
    for (VodudAde::FieldKind kind : VodudAde::EnumCases<VodudAde::FieldKind>::cases) {
        const QString title = kind == VodudAde::FieldKind::serial ? QStringLiteral("Serial Number")
                              : kind == VodudAde::FieldKind::image ? QStringLiteral("Logo or Picture")
                                                                   : VodudAde::title(kind);
        // The line is added where it is seen: on the Design tab.
        add(addTo, QStringLiteral("label.add.") + VodudAde::rawValue(kind), title, {}, [this, kind] {
            if (m_model.tab() != Tab::design)
                m_model.setTab(Tab::design);
            if (m_ops.addField)
                m_ops.addField(kind);
        });
    }
    label->addSeparator();
    add(label, QStringLiteral("label.turnLeft"), QStringLiteral("Turn 4×6 Label Left"),
        QKeySequence(Qt::CTRL | Qt::Key_L), [this] {
            if (m_ops.turnShippingLabel)
                m_ops.turnShippingLabel(-1);
        });
    add(label, QStringLiteral("label.turnRight"), QStringLiteral("Turn 4×6 Label Right"),
        QKeySequence(Qt::CTRL | Qt::Key_R), [this] {
            if (m_ops.turnShippingLabel)
                m_ops.turnShippingLabel(+1);
        });
    label->addSeparator();
    add(label, QStringLiteral("label.printerSetup"), QStringLiteral("Printer Setup…"), {},
        [this] { m_model.setShowPrinterSetup(true); });
    add(label, QStringLiteral("label.printerSettings"), QStringLiteral("Open Printer Settings…"), {}, [this] {
        if (m_ops.openPrinterSettings)
            m_ops.openPrinterSettings();
    });
    add(label, QStringLiteral("label.alignmentPage"), QStringLiteral("Print Alignment Page…"), {}, [this] {
        if (m_ops.printAlignmentPage)
            m_ops.printAlignmentPage();
    });
    label->addSeparator();
    add(label, QStringLiteral("label.previousLine"), QStringLiteral("Previous Line"),
        QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), [this] {
            if (m_ops.selectAdjacentField)
                m_ops.selectAdjacentField(-1);
        });
    add(label, QStringLiteral("label.nextLine"), QStringLiteral("Next Line"),
        QKeySequence(Qt::CTRL | Qt::Key_BracketRight), [this] {
            if (m_ops.selectAdjacentField)
                m_ops.selectAdjacentField(1);
        });
    add(label, QStringLiteral("label.moveUp"), QStringLiteral("Move Line Up"), QKeySequence(Qt::ALT | Qt::Key_Up),
        [this] {
            if (m_ops.moveField)
                m_ops.moveField(-1);
        });
    add(label, QStringLiteral("label.moveDown"), QStringLiteral("Move Line Down"),
        QKeySequence(Qt::ALT | Qt::Key_Down), [this] {
            if (m_ops.moveField)
                m_ops.moveField(1);
        });
    add(label, QStringLiteral("label.removeLine"), QStringLiteral("Remove Line"),
        QKeySequence(Qt::CTRL | Qt::Key_Backspace), [this] { removeLine(); });
    label->addSeparator();
    add(label, QStringLiteral("label.previousRow"), QStringLiteral("Previous Row"), QKeySequence(Qt::ALT | Qt::Key_Left),
        [this] {
            // Clamped at the first row: from row 0, qMax(-1, 0) is 0 again, so the model is not
            // touched and sends no needless change.
            const int row = qMax(m_model.previewRow() - 1, 0);
            if (row != m_model.previewRow())
                m_model.setPreviewRow(row);
        });
    add(label, QStringLiteral("label.nextRow"), QStringLiteral("Next Row"), QKeySequence(Qt::ALT | Qt::Key_Right),
        [this] {
            // With three rows the last index is 2, so row 1 moves to 2, and row 2 stays since
            // qMin(3, 2) is 2. Without a table, or with an empty one, last is -1 and the check for
            // row >= 0 stops the step.
            const int last = m_model.table() ? int(m_model.table()->rows.size()) - 1 : -1;
            const int row = qMin(m_model.previewRow() + 1, last);
            if (row != m_model.previewRow() && row >= 0)
                m_model.setPreviewRow(row);
        });

    // Help, with Close Window in the File menu.
    auto* welcome = new QAction(QStringLiteral("Welcome Guide…"), this);
    connect(welcome, &QAction::triggered, this, [this] { m_model.setShowWelcome(true); });
    m_actions.insert(QStringLiteral("help.welcome"), welcome);
    auto* about = new QAction(QStringLiteral("About Tagsmith"), this);
    connect(about, &QAction::triggered, this, [this] {
        // The box lives on the stack and exec blocks until it is dismissed, so nothing has to be
        // freed afterwards.
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("About Tagsmith"),
                        QStringLiteral("Tagsmith ") + QCoreApplication::applicationVersion(), QMessageBox::Ok,
                        m_window);
        box.setIconPixmap(QApplication::windowIcon().pixmap(64));
        box.setInformativeText(
            QStringLiteral("Designs and prints labels: price tags, barcodes, addresses, name tags, sheets and rolls."));
        Kit::keepPlain(&box);
        box.exec();
    });
    MacMenuBaseline::MenuBaseline baseline{
        MacMenuBaseline::CloseWindowAction::performClose(),
        MacMenuBaseline::MenuHelp::make(QStringLiteral("Tagsmith"), QKeySequence(Qt::Key_F1),
                                        [this] { m_model.setShowHelp(true); }),
        {welcome}};
    // The File menu must already hold its items and the anchor at this point. The returned menu
    // can be null, so everything added to Help below depends on the check that follows.
    QMenu* help = baseline.install(bar, file, quitAnchor);
    if (help) {
        // Read before any entry is appended below, so this is the first entry that install itself
        // put in the menu. With an empty menu, value(0) gives null instead of failing, and lookups
        // by id elsewhere test for null.
        m_actions.insert(QStringLiteral("help.help"), help->actions().value(0));
        help->addSeparator();
        auto* updates = new QAction(UpdateBannerKit::bannerText(QStringLiteral("Check for Updates\u2026")), this);
        connect(updates, &QAction::triggered, this, [] { Updater::shared().checkForUpdates(); });
        help->addAction(updates);
        m_actions.insert(QStringLiteral("help.checkForUpdates"), updates);
        // Only a build that names the maker's site lists the maker's other apps.
        if (MoreAppsView::available()) {
            auto* moreApps = new QAction(MoreAppsKit::MoreAppsTexts::menuTitle(), this);
            connect(moreApps, &QAction::triggered, this, [] { openMoreAppsWindow(); });
            help->addAction(moreApps);
            m_actions.insert(QStringLiteral("help.moreApps"), moreApps);
        }
        help->addAction(about);
        m_actions.insert(QStringLiteral("help.about"), about);
    }
    // The Close Window item was not created by add, so it is found by its shortcut and then
    // registered like the others. This has to come after install; if no item has Ctrl+W, no
    // "file.close" entry is made.
    for (QAction* item : file->actions())
        if (item->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_W))
            m_actions.insert(QStringLiteral("file.close"), item);

    // Some states depend on things outside the model, such as whether the focused text field has a
    // selection. Such a change need not come with a model change, so the states are worked out
    // again each time one of these menus is about to open.
    for (QMenu* menu : {file, edit, view, label, addTo})
        connect(menu, &QMenu::aboutToShow, this, &BenchCommands::refresh);
    connect(&m_model, &BenchModel::changed, this, &BenchCommands::refresh);
    // Needed once before any signal arrives: it gives the two base template items their titles or
    // hides them, and sets the first enabled states.
    refresh();
}

// Creates an item, connects it and records it under its id. The menu owns the item. The id must be
// unique, since refresh and the other lookups reach the item only through it, and an empty
// shortcut leaves the item without a key.
QAction* BenchCommands::add(QMenu* menu, const QString& id, const QString& title, const QKeySequence& shortcut,
                            std::function<void()> run)
{
    // "&" marks a mnemonic in a menu title; a title's own ampersand is doubled.
    auto* item = new QAction(QString(title).replace(u'&', QStringLiteral("&&")), menu);
    item->setObjectName(id);
    if (!shortcut.isEmpty())
        item->setShortcut(shortcut);
    // The tab is checked again when the item is triggered, because the enabled state is only as
    // recent as the last refresh. The callback is moved into the lambda, which keeps it for as
    // long as the connection lasts.
    connect(item, &QAction::triggered, this, [this, id, run = std::move(run)] {
        if (actsOn(id, m_model.tab()))
            run();
    });
    menu->addAction(item);
    m_actions.insert(id, item);
    m_order << id;
    return item;
}

// Builds a batch input from the model on each call, so the answer follows the model's present
// state. refresh uses it to decide whether stepping through rows makes sense.
bool BenchCommands::usesSheet() const
{
    return m_model.makeBatchInput().usesSheet();
}

// Tries the three kinds of text widget first and removes the selected label field only when none
// of them has the focus. QTextEdit and QPlainTextEdit share no text editing base class, so each
// needs its own branch.
void BenchCommands::removeLine()
{
    // While a text field is being edited the shortcut keeps its text meaning:
    // the text before the insertion point on that line goes, the line stays.
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        line->cursorBackward(true, line->cursorPosition());
        line->del();
        return;
    }
    if (auto* text = qobject_cast<QTextEdit*>(focus)) {
        // textCursor returns a copy, but an edit made through it changes the document itself, so
        // the cursor need not be set back. StartOfLine means the line as laid out: in a wrapped
        // paragraph only the text on that visual row goes.
        QTextCursor cursor = text->textCursor();
        cursor.movePosition(QTextCursor::StartOfLine, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        return;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        QTextCursor cursor = plain->textCursor();
        cursor.movePosition(QTextCursor::StartOfLine, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        return;
    }
    if (m_ops.removeField)
        m_ops.removeField();
}

// The text field with the keyboard focus in this window, when it has
// text selected.
static QWidget* fieldWithSelection(QWidget* window)
{
    QWidget* focus = QApplication::focusWidget();
    // The focus widget is looked up for the whole application, so a field in another window, such
    // as a dialog, has to be ruled out before its text can be considered.
    if (!focus || focus->window() != window)
        return nullptr;
    // A read-only field can have selected text too, but it counts as having nothing to delete.
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        return line->hasSelectedText() && !line->isReadOnly() ? focus : nullptr;
    if (auto* text = qobject_cast<QTextEdit*>(focus))
        return text->textCursor().hasSelection() && !text->isReadOnly() ? focus : nullptr;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        return plain->textCursor().hasSelection() && !plain->isReadOnly() ? focus : nullptr;
    return nullptr;
}

// Each tab has one deletion, and setting another for the same tab replaces it. The menu item is
// updated at once, so it is right even if the tab concerned is already showing.
void BenchCommands::setDeletion(Tab tab, Deletion deletion)
{
    m_deletions.insert(tab, std::move(deletion));
    refreshDelete();
}

void BenchCommands::deleteSelection()
{
    // Text selected in the focused field is what Delete means there.
    if (QWidget* field = fieldWithSelection(m_window)) {
        // fieldWithSelection has already made sure that the field is editable and has a selection,
        // so del removes the selected text here and not the character after the cursor.
        if (auto* line = qobject_cast<QLineEdit*>(field))
            line->del();
        else if (auto* text = qobject_cast<QTextEdit*>(field))
            text->textCursor().removeSelectedText();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
            plain->textCursor().removeSelectedText();
        return;
    }
    // Without selected text, the current tab's own deletion applies. Its availability is asked
    // again here, since the selection may have changed after the item was last enabled; a tab with
    // no deletion, or with an incomplete one, does nothing.
    const auto deletion = m_deletions.constFind(m_model.tab());
    if (deletion != m_deletions.cend() && deletion->available && deletion->available() && deletion->run)
        deletion->run();
}

// Enables Delete when either of the two sources used by deleteSelection has something to remove.
// The two methods must keep the same conditions, or the item would be enabled and do nothing, or
// be off while there is something to delete.
void BenchCommands::refreshDelete()
{
    const auto deletion = m_deletions.constFind(m_model.tab());
    const bool tabHasSelection =
        deletion != m_deletions.cend() && deletion->available && deletion->run && deletion->available();
    if (QAction* item = m_actions.value(QStringLiteral("edit.delete")))
        item->setEnabled(tabHasSelection || fieldWithSelection(m_window));
}

// Works out every state anew from the model and the callbacks, and keeps nothing from the previous
// run, so it can be called at any time once the constructor has added the items.
void BenchCommands::refresh()
{
    const Tab tab = m_model.tab();
    const bool featureTab = tab == Tab::shipping || tab == Tab::envelopes;
    const auto& table = m_model.table();
    // Combines the caller's condition with the tab table, so the conditions below need not repeat
    // the tab. An id with no item is skipped silently, which means that a misspelled id shows up
    // only as an item that never changes state.
    auto set = [this, tab](const QString& id, bool enabled) {
        if (QAction* item = m_actions.value(id))
            item->setEnabled(enabled && actsOn(id, tab));
    };

    set(QStringLiteral("file.packingSlips"), table && m_ops.canMakePackingSlips && m_ops.canMakePackingSlips(*table));
    set(QStringLiteral("file.removeSpreadsheet"), table.has_value());
    set(QStringLiteral("file.saveAsTemplate"), bool(m_ops.beginSaveAsTemplate));

    const auto base = m_ops.baseTemplate ? m_ops.baseTemplate() : std::nullopt;
    // These two pointers, and the one for printing below, are used without a null check. They rely
    // on the constructor having added the items before the first refresh.
    QAction* update = m_actions.value(QStringLiteral("file.updateTemplate"));
    QAction* remove = m_actions.value(QStringLiteral("file.deleteTemplate"));
    update->setVisible(base.has_value());
    remove->setVisible(base.has_value());
    if (base) {
        // setText bypasses add, so the ampersand has to be doubled again here: a template called
        // "Salt & Pepper" becomes "Salt && Pepper" and is shown with a single ampersand.
        const QString name = QString(base->name).replace(u'&', QStringLiteral("&&"));
        update->setText(QStringLiteral("Update “%1”…").arg(name));
        remove->setText(QStringLiteral("Delete “%1”…").arg(name));
    }
    update->setEnabled(bool(m_ops.updateBaseTemplate));

    set(QStringLiteral("file.savePDF"), bool(m_ops.output));
    set(QStringLiteral("file.savePNG"), bool(m_ops.output) && !featureTab);
    // One item serves all tabs, so only its title changes with the tab; what is printed is left to
    // the output callback.
    QAction* print = m_actions.value(QStringLiteral("file.print"));
    print->setText(tab == Tab::shipping    ? QStringLiteral("Print 4×6 Labels…")
                   : tab == Tab::envelopes ? QStringLiteral("Print Envelopes…")
                                           : QStringLiteral("Print Labels…"));
    print->setEnabled(bool(m_ops.output));

    for (VodudAde::FieldKind kind : VodudAde::EnumCases<VodudAde::FieldKind>::cases)
        set(QStringLiteral("label.add.") + VodudAde::rawValue(kind), bool(m_ops.addField));
    // Turning needs the callback that turns, the one that tells whether it is possible, and a yes
    // from the latter. set then adds the limit to the shipping tab.
    const bool canTurn = m_ops.turnShippingLabel && m_ops.canTurnShippingLabel && m_ops.canTurnShippingLabel();
    set(QStringLiteral("label.turnLeft"), canTurn);
    set(QStringLiteral("label.turnRight"), canTurn);
    // An alignment page needs a template with a sheet, and a sheet for which a layout can be
    // worked out. The sheet is tested first because the layout call dereferences it.
    const auto& sheet = m_model.template_().sheet;
    set(QStringLiteral("label.alignmentPage"),
        bool(m_ops.printAlignmentPage) && sheet && VodudAde::SheetLayout::layout(*sheet).has_value());
    set(QStringLiteral("label.previousLine"), bool(m_ops.selectAdjacentField));
    set(QStringLiteral("label.nextLine"), bool(m_ops.selectAdjacentField));
    set(QStringLiteral("label.moveUp"), m_ops.moveField && m_ops.canMoveField && m_ops.canMoveField(-1));
    set(QStringLiteral("label.moveDown"), m_ops.moveField && m_ops.canMoveField && m_ops.canMoveField(1));
    set(QStringLiteral("label.removeLine"), bool(m_ops.removeField) && m_model.selectedField().has_value());

    const bool rows = usesSheet();
    // Without a table, or with an empty one, last is -1, so Next Row is off from row 0 onward.
    // With three rows last is 2, so it is on for rows 0 and 1 and off on row 2.
    const int last = table ? int(table->rows.size()) - 1 : -1;
    set(QStringLiteral("label.previousRow"), rows && m_model.previewRow() != 0);
    set(QStringLiteral("label.nextRow"), rows && m_model.previewRow() < last);
    refreshDelete();
}

} // namespace Tagsmith
