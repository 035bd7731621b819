/*
 * Keeps the main window, its toolbar and title, and the sheets, alerts and prompts over it in step
 * with one BenchModel. Changes reach modelChanged, which calls a refresh method or a sync method;
 * a sync method compares what the model wants with what is open, then opens or closes the
 * difference. When the user closes a dialog, its finished handler writes the outcome to the model,
 * and a sync that follows finds nothing left to do. Printing, saving, deleting and the like go out
 * through the callbacks in m_ops. While m_showing holds a message, new sheets, offers and dialogs
 * given to present wait until messagesTold lets them through. m_stack keeps dialogs in opening
 * order, so that topmost can find the parent for the next one.
 */
#include "Tagsmith/Shell/MainWindow.h"

#include "Tagsmith/Shell/ContentView.h"
#include "Tagsmith/Shell/ExportProgressView.h"
#include "Tagsmith/Shell/HelpView.h"
#include "MacMenuBaseline/MenuBaseline.h"
#include "Tagsmith/Kit/KeyboardFocus.h"
#include "Tagsmith/Kit/ScreenRoom.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/SymbolImage.h"
#include "Tagsmith/Kit/WheelGuard.h"
#include "Tagsmith/Models/EnvelopeModel.h"
#include "Tagsmith/Models/ShippingModel.h"
#include "Tagsmith/Printing/PrinterStatusView.h"
#include "Tagsmith/Shell/WelcomeView.h"

#include "Core/Text.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>
#include <algorithm>

namespace Tagsmith {

using Tab = BenchModel::Tab;
using Output = BenchModel::Output;
using Property = BenchModel::Property;

namespace {

// The sheets syncSheets goes through, in opening order; welcome is last, so it lands on top if
// several are wanted at once. A new Sheet value has to be added here as well, or its sheet would
// not open after a message or at the first show, when only this list is consulted.
constexpr auto allSheets = {MainWindow::Sheet::help,       MainWindow::Sheet::printerSetup,
                            MainWindow::Sheet::exportProgress, MainWindow::Sheet::history,
                            MainWindow::Sheet::fnskuPaste, MainWindow::Sheet::packingSlips,
                            MainWindow::Sheet::welcome};

// Titles for the fallback in makeSheet only. Help, export progress and welcome have dialogs of
// their own there, so they never ask for a title and fall to the empty string.
QString sheetTitle(MainWindow::Sheet sheet)
{
    switch (sheet) {
    case MainWindow::Sheet::printerSetup: return QStringLiteral("Printer Setup");
    case MainWindow::Sheet::history: return QStringLiteral("Print History");
    case MainWindow::Sheet::fnskuPaste: return QStringLiteral("Paste Amazon FNSKU Codes");
    case MainWindow::Sheet::packingSlips: return QStringLiteral("Packing Slips");
    default: break;
    }
    return QString();
}

// The sheet of a feature this build does not have: says so, with Done.
QDialog* unavailableSheet(const QString& title, QWidget* parent)
{
    // The dialog is returned unopened: syncSheet sets its modality, tracks it and opens it. Done
    // ends in accept, which emits finished, and that is how the model's flag for the sheet gets
    // cleared again.
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(title);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(12);
    auto* heading = Kit::plainLabel(title, dialog);
    Kit::scaleFont(heading, 1.2, true);
    column->addWidget(heading);
    auto* note = Kit::plainLabel(QStringLiteral("This isn’t available in this version of Tagsmith."), dialog);
    note->setWordWrap(true);
    column->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
    // The standard Ok button keeps its accept role and is only relabelled, so the accepted signal
    // connected below still fires for it. Clearing the icon drops the one some styles put on
    // standard buttons.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Done"));
    buttons->button(QDialogButtonBox::Ok)->setIcon(QIcon());
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    column->addWidget(buttons);
    dialog->setMinimumWidth(400);
    return dialog;
}

} // namespace

// Order matters here: the content view and the undo stack exist before the commands that use them,
// and the signals are connected before the closing refreshes. No sheet or alert opens from the
// constructor itself; what the model already wants at this point is picked up by showEvent.
MainWindow::MainWindow(BenchModel& model, BenchOperations operations, QWidget* parent)
    : QMainWindow(parent)
    , m_model(model)
    , m_ops(std::move(operations))
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Tagsmith"));
    // 1240 × 780, or the room a smaller screen leaves.
    resize(Kit::fittedToScreen(Kit::mainWindowSize, parent ? parent : this));
    setAcceptDrops(true);
    setUnifiedTitleAndToolBarOnMac(true);

    // The window's rules for the wheel and the keyboard, for every tab and sheet.
    Kit::guardWheel();
    Kit::followKeyboardFocus();
    Kit::keepFormLabelsPlain();

    // The window owns this stack as its QObject parent. It is also published as a property,
    // wrapped as a plain QObject pointer, so that code holding only the window can look it up by
    // the property's name.
    m_undoStack = new QUndoStack(this);
    setProperty(MacMenuBaseline::undoStackProperty, QVariant::fromValue<QObject*>(m_undoStack));

    // The tabs fit the window on every screen the tabs' own parts fit: they
    // need 1000 × 520 beside the sidebar only where the screen has room for
    // the whole window (ContentView). On a screen smaller still, the content
    // scrolls in the window.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("contentScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // With a resizable widget the content grows to fill the view, and scroll bars come in only
    // when the view is smaller than the content's minimum size.
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    m_content = new ContentView(m_model, scroll);
    scroll->setWidget(m_content);
    setCentralWidget(scroll);
    MacMenuBaseline::windowUndoManager(m_content, [this](QUndoStack* stack) { m_model.setUndoStack(stack); });
    // The model starts on the window's own stack. The callback above can put a different stack
    // there later, and the first showEvent sets this one again.
    m_model.setUndoStack(m_undoStack);

    m_commands = new BenchCommands(m_model, m_ops, this, m_undoStack);
    buildToolbar();

    connect(&m_model, &BenchModel::changed, this, &MainWindow::modelChanged);
    // The cast succeeds only if the model holds the concrete ShippingModel. With another
    // implementation behind shipping() the window still works, but the title does not follow its
    // changes and no offers are shown.
    if (auto* shipping = dynamic_cast<ShippingModel*>(&m_model.shipping())) {
        connect(shipping, &ShippingModel::documentChanged, this, &MainWindow::refreshTitle);
        connect(shipping, &ShippingModel::optionsChanged, this, &MainWindow::refreshTitle);
        connect(shipping, &ShippingModel::offerChanged, this, &MainWindow::syncOffer);
        // While the user is in another application no window is active: the
        // main window itself asks for attention.
        connect(shipping, &ShippingModel::attentionWanted, this, [this] { QApplication::alert(this); });
    }
    if (auto* envelopes = dynamic_cast<EnvelopeModel*>(&m_model.envelopes())) {
        // Of the envelope model's properties only the book can alter the title, so the others are
        // let pass without a refresh.
        connect(envelopes, &EnvelopeModel::changed, this, [this](EnvelopeModel::Property property) {
            if (property == EnvelopeModel::Property::book)
                refreshTitle();
        });
    }
    // No change signal has come yet, so title, checked tab, tooltips and enabled states are set
    // once by hand from the model's current values.
    refreshTitle();
    refreshToolbar();
}

MainWindow::~MainWindow()
{
    // Deleted here, while the window's members still exist, not later by QObject's child cleanup.
    // A dialog in m_held may not belong to this window yet, because present gives it its parent
    // only when it is shown. A sheet that was already deleted, perhaps along with the sheet it was
    // parented to, reads as null, and deleting null does nothing.
    for (const auto& sheet : std::as_const(m_sheets))
        delete sheet.data();
    for (const auto& held : std::as_const(m_held))
        delete held.data();
}

// MARK: - Toolbar

void MainWindow::buildToolbar()
{
    // Builds the bar from left to right and connects it, leaving the checked tab, the tooltips and
    // the enabled states to refreshToolbar. The buttons do not change the window themselves: they
    // set a model property or call m_ops.output, and the model's signal brings the result back.
    auto* bar = addToolBar(QStringLiteral("Toolbar"));
    bar->setObjectName(QStringLiteral("toolbar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->toggleViewAction()->setVisible(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(16, 16));

    bar->addWidget(new PrinterBadge(m_model.printers(), [this] { m_model.setShowPrinterSetup(true); }, bar));

    // This spacer and the trailing one both expand and share the free width, which keeps the tab
    // picker between the groups at either end.
    auto* leading = new QWidget(bar);
    leading->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(leading);

    auto* picker = new QWidget(bar);
    picker->setObjectName(QStringLiteral("tabPicker"));
    picker->setToolTip(QStringLiteral(
        "Design the label (Ctrl+1), fill it from a spreadsheet (Ctrl+2), see every label and print (Ctrl+3), turn a "
        "shipping label PDF into a 4×6 label (Ctrl+4), or print envelopes (Ctrl+5)"));
    picker->setAccessibleName(QStringLiteral("View"));
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    m_tabPicker = new QButtonGroup(this);
    m_tabPicker->setExclusive(true);
    const QList<Tab> tabs = BenchModel::allTabs();
    for (int i = 0; i < tabs.size(); ++i) {
        auto* segment = new QToolButton(picker);
        segment->setObjectName(QStringLiteral("segment-") + BenchModel::rawValue(tabs[i]));
        // A single & in button text marks a shortcut letter and is not drawn, so it is doubled: a
        // title “A & B” is set as “A && B” and reads “A & B”.
        segment->setText(ContentView::tabTitle(tabs[i]).replace(u'&', QStringLiteral("&&")));
        segment->setToolTip(ContentView::tabHelp(tabs[i]));
        segment->setCheckable(true);
        segment->setAutoRaise(false);
        segment->setFocusPolicy(Qt::TabFocus);
        // Only the outer ends of the row are rounded: the first segment on its left, the last on
        // its right, those between not at all. Segments after the first also drop their left
        // border, so neighbours share a single line instead of showing a double one.
        const QString radius = i == 0 ? QStringLiteral("border-top-left-radius:6px;border-bottom-left-radius:6px;")
                               : i == tabs.size() - 1
                                   ? QStringLiteral("border-top-right-radius:6px;border-bottom-right-radius:6px;")
                                   : QString();
        segment->setStyleSheet(
            QStringLiteral("QToolButton{padding:4px 12px;border:1px solid palette(mid);%1%2background:palette(button);}"
                           "QToolButton:checked{background:palette(highlight);color:palette(highlighted-text);"
                           "border-color:palette(highlight);}")
                .arg(radius, i == 0 ? QString() : QStringLiteral("border-left:none;")));
        // The button's id is its index in allTabs(). The click handler turns the id back into a
        // tab and refreshToolbar finds the button by the same index, so both depend on the order
        // of that list.
        m_tabPicker->addButton(segment, i);
        segments->addWidget(segment);
    }
    // idClicked is emitted for a user's click but not for setChecked, so refreshToolbar can check
    // a segment without sending the tab back to the model.
    connect(m_tabPicker, &QButtonGroup::idClicked, this, [this, tabs](int id) { m_model.setTab(tabs.value(id)); });
    bar->addWidget(picker);

    auto* trailing = new QWidget(bar);
    trailing->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(trailing);

    const QColor text = palette().color(QPalette::ButtonText);
    m_history = new QToolButton(bar);
    m_history->setObjectName(QStringLiteral("historyButton"));
    m_history->setText(QStringLiteral("Print History"));
    m_history->setIcon(SymbolImage::icon(QStringLiteral("clock.arrow.circlepath"), text));
    m_history->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_history->setToolTip(QStringLiteral("Labels you printed before: print them again (Ctrl+Y)"));
    connect(m_history, &QToolButton::clicked, this, [this] { m_model.setShowHistory(true); });
    bar->addWidget(m_history);

    m_save = new QToolButton(bar);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setText(QStringLiteral("Save PDF"));
    m_save->setIcon(SymbolImage::icon(QStringLiteral("square.and.arrow.down"), text));
    m_save->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // This mode splits the button: the main part emits clicked and saves a PDF straight away,
    // while the arrow opens the menu with both formats.
    m_save->setPopupMode(QToolButton::MenuButtonPopup);
    auto* saveMenu = new QMenu(m_save);
    QAction* savePDF = saveMenu->addAction(QStringLiteral("Save as PDF…"));
    m_savePNG = saveMenu->addAction(QStringLiteral("Save as PNG Pictures…"));
    m_save->setMenu(saveMenu);
    // Shared by the save button, its two menu entries and Print. It looks at m_ops.output at the
    // time of the click, because calling an empty std::function would throw.
    auto output = [this](Output kind) {
        if (m_ops.output)
            m_ops.output(kind);
    };
    connect(m_save, &QToolButton::clicked, this, [output] { output(Output::pdf); });
    connect(savePDF, &QAction::triggered, this, [output] { output(Output::pdf); });
    connect(m_savePNG, &QAction::triggered, this, [output] { output(Output::png); });
    bar->addWidget(m_save);

    m_print = new QPushButton(QStringLiteral("Print"), bar);
    m_print->setObjectName(QStringLiteral("printButton"));
    m_print->setIcon(SymbolImage::icon(QStringLiteral("printer.fill"), palette().color(QPalette::HighlightedText)));
    m_print->setStyleSheet(QStringLiteral(
        "QPushButton{background:palette(highlight);color:palette(highlighted-text);border:none;border-radius:6px;"
        "padding:5px 14px;font-weight:600;} QPushButton:pressed{background:palette(dark);}"
        "QPushButton:disabled{background:palette(mid);}"));
    connect(m_print, &QPushButton::clicked, this, [output] { output(Output::print); });
    auto* printHolder = new QWidget(bar);
    auto* printLayout = new QHBoxLayout(printHolder);
    printLayout->setContentsMargins(6, 0, 6, 0);
    printLayout->addWidget(m_print);
    bar->addWidget(printHolder);
}

QString MainWindow::printHelp() const
{
    switch (m_model.tab()) {
    case Tab::shipping: return QStringLiteral("Print the 4×6 labels (Ctrl+P)");
    case Tab::envelopes: return QStringLiteral("Print the envelopes (Ctrl+P)");
    default: break;
    }
    // The other tabs count labels. A count of 1 gives “Print the label (Ctrl+P)”, a count of 24
    // gives “Print 24 labels (Ctrl+P)”. As the number is part of the tooltip, modelChanged
    // refreshes the toolbar when the size property changes.
    const qint64 count = m_model.size().count;
    if (count == 1)
        return QStringLiteral("Print the label (Ctrl+P)");
    return QStringLiteral("Print ") + QString::number(count) + QStringLiteral(" labels (Ctrl+P)");
}

QString MainWindow::saveHelp() const
{
    switch (m_model.tab()) {
    case Tab::shipping: return QStringLiteral("Save the 4×6 labels as a PDF (Ctrl+Shift+E)");
    case Tab::envelopes: return QStringLiteral("Save the envelopes as a PDF, a page each (Ctrl+Shift+E)");
    default: break;
    }
    return QStringLiteral("Save the labels as a PDF (Ctrl+Shift+E); the arrow has PNG pictures too");
}

void MainWindow::refreshToolbar()
{
    const QList<Tab> tabs = BenchModel::allTabs();
    // The group is exclusive, so checking one segment unchecks the one before. If the tab were not
    // in the list, indexOf would give -1, the group would have no such button, and the checked
    // segment would stay as it is.
    if (QAbstractButton* segment = m_tabPicker->button(int(tabs.indexOf(m_model.tab()))))
        segment->setChecked(true);
    const bool featureTab = m_model.tab() == Tab::shipping || m_model.tab() == Tab::envelopes;
    // PNG pictures are offered only for the label tabs. On the shipping and envelope tabs the
    // entry is hidden and the arrow menu holds the PDF entry alone.
    m_savePNG->setVisible(!featureTab);
    m_save->setToolTip(saveHelp());
    m_print->setToolTip(printHelp());
    m_save->setEnabled(bool(m_ops.output));
    m_print->setEnabled(bool(m_ops.output));
}

// MARK: - Title

QString MainWindow::titleText() const
{
    switch (m_model.tab()) {
    case Tab::shipping: return QStringLiteral("PDF to 4×6");
    case Tab::envelopes: return QStringLiteral("Envelopes");
    default: break;
    }
    // The label tabs share one title, the template's name, so moving between them leaves this part
    // of the title unchanged.
    return m_model.template_().name;
}

QString MainWindow::subtitleText() const
{
    switch (m_model.tab()) {
    case Tab::shipping:
        return m_model.shipping().hasPDF() ? m_model.shipping().fileName() : m_model.shipping().labelSizeName();
    case Tab::envelopes:
        return m_model.envelopes().sizeTitle();
    default: break;
    }
    // Imported data takes precedence over the label's size: with a table loaded the subtitle is
    // the name of its source, otherwise the name of the template's size. modelChanged therefore
    // refreshes the title for the table property as well as for the template.
    if (m_model.table())
        return m_model.table()->sourceName;
    return m_model.template_().size.name();
}

void MainWindow::refreshTitle()
{
    // A file's name comes from outside: shown as it reads, on one line.
    const QString subtitle = subtitleText();
    setWindowTitle(VodudAde::Text::shownPlain(
        subtitle.isEmpty() ? titleText() : titleText() + QStringLiteral(" — ") + subtitle, false));
}

QString MainWindow::problemTitle() const
{
    // Returns an empty string when no problems are pending; syncProblems asks only after checking
    // that there are some. Without a sheet there are no rows to count, so the title speaks of the
    // one barcode.
    const auto& pending = m_model.pendingProblems();
    if (!pending)
        return QString();
    if (!m_model.makeBatchInput().usesSheet())
        return QStringLiteral("The barcode can’t be made");
    // From 200 up the number is worded as a lower bound: 1 gives “1 row”, 57 gives “57 rows”, and
    // 200 gives “200+ rows”.
    const int count = pending->count;
    QString rows;
    if (count == 1)
        rows = QStringLiteral("1 row");
    else if (count < 200)
        rows = QString::number(count) + QStringLiteral(" rows");
    else
        rows = QString::number(count) + QStringLiteral("+ rows");
    return QStringLiteral("Barcodes can’t be made for ") + rows;
}

// MARK: - Model changes

void MainWindow::modelChanged(Property property)
{
    // The handlers read the current value from the model instead of getting it passed in, so a
    // repeated or late signal does no harm: the sync methods act only if the screen differs from
    // the model.
    switch (property) {
    case Property::tab:
        refreshTitle();
        refreshToolbar();
        break;
    case Property::template_:
    case Property::table:
        refreshTitle();
        break;
    case Property::size:
        refreshToolbar();
        break;
    case Property::showHelp: syncSheet(Sheet::help); break;
    case Property::showPrinterSetup: syncSheet(Sheet::printerSetup); break;
    case Property::exportProgress: syncSheet(Sheet::exportProgress); break;
    case Property::showHistory: syncSheet(Sheet::history); break;
    case Property::showFNSKUPaste: syncSheet(Sheet::fnskuPaste); break;
    case Property::showPackingSlips: syncSheet(Sheet::packingSlips); break;
    case Property::showWelcome: syncSheet(Sheet::welcome); break;
    case Property::message: syncMessage(); break;
    case Property::pendingProblems: syncProblems(); break;
    case Property::templateToDelete: syncDelete(); break;
    case Property::askingTemplateName: syncTemplateName(); break;
    case Property::showImporter: syncImporter(); break;
    default: break;
    }
}

// MARK: - Sheets

void MainWindow::setSheetFactory(Sheet sheet, SheetFactory factory)
{
    // Replaces an earlier factory for the same sheet and takes effect the next time the sheet is
    // made; one already open stays. A factory comes before the built-in dialogs in makeSheet, and
    // an empty one falls back to them.
    m_factories.insert(sheet, std::move(factory));
}

// The model's answer to whether a sheet should be open. Export progress has no flag of its own:
// its sheet is wanted for as long as the model holds a progress value.
bool MainWindow::sheetWanted(Sheet sheet) const
{
    switch (sheet) {
    case Sheet::help: return m_model.showHelp();
    case Sheet::printerSetup: return m_model.showPrinterSetup();
    case Sheet::exportProgress: return m_model.exportProgress().has_value();
    case Sheet::history: return m_model.showHistory();
    case Sheet::fnskuPaste: return m_model.showFNSKUPaste();
    case Sheet::packingSlips: return m_model.showPackingSlips();
    case Sheet::welcome: return m_model.showWelcome();
    }
    return false;
}

QWidget* MainWindow::topmost() const
{
    // Searched from the newest entry back. Closed dialogs are not taken out of m_stack, so null
    // and hidden entries are passed over. With the help sheet open and an alert above it, the
    // alert is returned; once the alert has closed, the help sheet is, and with nothing open the
    // window itself.
    for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it)
        if (*it && (*it)->isVisible())
            return *it;
    // The const_cast is needed because the method is const while callers want a parent they can
    // attach a new dialog to.
    return const_cast<MainWindow*>(this);
}

// Opens a dialog that was built elsewhere. While a message is showing it is only put in m_held,
// and messagesTold calls this again for it later.
void MainWindow::present(QDialog* dialog)
{
    if (m_showing) {
        m_held << dialog;
        return;
    }
    // The parent is chosen at this moment, since the topmost dialog may have changed while this
    // one waited. The flags are passed along because setParent with a parent alone would drop the
    // window type and embed the dialog as a plain child widget.
    dialog->setParent(topmost(), dialog->windowFlags() | Qt::Dialog);
    dialog->setWindowModality(Qt::WindowModal);
    m_stack << dialog;
    dialog->open();
}

QDialog* MainWindow::makeSheet(Sheet sheet)
{
    QWidget* parent = topmost();
    // The parent given to the factory is the dialog on top right now, so a sheet asked for from
    // another sheet opens over that one and not behind it.
    if (auto factory = m_factories.value(sheet))
        return factory(parent);
    switch (sheet) {
    case Sheet::help: {
        auto* view = new HelpView(helpTopics(), parent);
        connect(view, &HelpView::welcomeGuideRequested, this, [this] {
            // The help sheet is closed; the guide follows a moment later.
            QTimer::singleShot(400, &m_model, [model = &m_model] { model->setShowWelcome(true); });
        });
        return view;
    }
    case Sheet::exportProgress:
        return new ExportProgressView(m_model, m_ops.cancelExport, parent);
    case Sheet::welcome:
        return new WelcomeView(m_model, m_ops.chooseTemplate, parent);
    default: break;
    }
    return unavailableSheet(sheetTitle(sheet), parent);
}

void MainWindow::syncSheets()
{
    for (Sheet sheet : allSheets)
        syncSheet(sheet);
}

// Brings one sheet in line with the model and can be called at any time: wanted and open, or
// unwanted and closed, changes nothing. It opens at most one dialog per sheet, the one recorded in
// m_sheets.
void MainWindow::syncSheet(Sheet sheet)
{
    QPointer<QDialog> open = m_sheets.value(sheet);
    const bool wanted = sheetWanted(sheet);
    if (wanted && !open) {
        // Nothing needs to be remembered: the model keeps its flag, and messagesTold goes through
        // every sheet again. A flag that is set and cleared while the message is up opens nothing.
        if (m_showing)
            return; // opens once the messages are told
        QDialog* dialog = makeSheet(sheet);
        dialog->setObjectName(dialog->objectName().isEmpty() ? QStringLiteral("sheet") : dialog->objectName());
        dialog->setWindowModality(Qt::WindowModal);
        m_sheets.insert(sheet, dialog);
        m_stack << dialog;
        // Runs when the user closes the sheet. The entry is removed before sheetClosed clears the
        // model's flag, so the sync set off by that change finds neither a wish nor an open sheet.
        // If the entry no longer matches, the model closed the sheet itself and there is nothing
        // to report.
        connect(dialog, &QDialog::finished, this, [this, sheet, dialog] {
            if (m_sheets.value(sheet) == dialog) {
                m_sheets.remove(sheet);
                dialog->deleteLater();
                sheetClosed(sheet);
            }
        });
        dialog->open();
    } else if (!wanted && open) {
        // The entry goes first, so a finished signal from this dialog would be ignored and
        // sheetClosed would not run. For export progress this matters: an export that ends by
        // itself closes its sheet here without calling cancelExport.
        m_sheets.remove(sheet);
        open->hide();
        // Deleted later and not on the spot, because the change that led here may have come from a
        // button inside this very dialog, whose code is still running.
        open->deleteLater();
    }
}

// Reports a close made by the user to the model. It is reached only through the finished handler
// in syncSheet, not when the model takes a sheet down.
void MainWindow::sheetClosed(Sheet sheet)
{
    switch (sheet) {
    case Sheet::help: m_model.setShowHelp(false); break;
    case Sheet::printerSetup: m_model.setShowPrinterSetup(false); break;
    case Sheet::exportProgress:
        // Closing the progress cancels the export; it goes when the export ends.
        if (m_ops.cancelExport)
            m_ops.cancelExport();
        // Cancelling need not end the export at once. While progress is still there the sheet is
        // wanted but no longer open, so the sync makes a new one, and the model clearing its
        // progress takes that down. The zero timer lets the closing dialog finish its signal
        // first.
        if (m_model.exportProgress())
            QTimer::singleShot(0, this, [this] { syncSheet(Sheet::exportProgress); });
        break;
    case Sheet::history: m_model.setShowHistory(false); break;
    case Sheet::fnskuPaste: m_model.setShowFNSKUPaste(false); break;
    case Sheet::packingSlips: m_model.setShowPackingSlips(false); break;
    case Sheet::welcome: m_model.setShowWelcome(false); break;
    }
}

// MARK: - Alerts

QMessageBox* MainWindow::alert(const QString& name) const
{
    return m_alerts.value(name);
}

// Builds and registers an alert but does not open it: the caller adds icon, buttons and the
// finished handler, then calls open(). The name is the key in m_alerts, so callers make sure
// beforehand that no alert of that name is open.
QMessageBox* MainWindow::presentAlert(const QString& name, const QString& title, const QString& text)
{
    // What the words carry from outside (a print server's reason, a file's
    // name) is shown as it reads, never as rich text with live links.
    const QString heading = VodudAde::Text::shownPlain(title, false);
    auto* box = new QMessageBox(topmost());
    box->setObjectName(name);
    box->setWindowTitle(heading);
    box->setText(heading);
    box->setInformativeText(VodudAde::Text::shownPlain(text));
    Kit::keepPlain(box);
    // Qt gives the main text label of a message box this object name. If it isn't found, the
    // heading just keeps its normal weight.
    if (auto* heading = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        Kit::scaleFont(heading, 1.0, true);
    box->setWindowModality(Qt::WindowModal);
    // A closed box deletes itself, so the finished handlers take it out of m_alerts and read the
    // clicked button while it still exists.
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_alerts.insert(name, box);
    m_stack << box;
    return box;
}

void MainWindow::syncMessage()
{
    const auto& message = m_model.message();
    if (!message) {
        // Taken back by the model: the alert and those waiting go.
        m_waiting.clear();
        // Whether a message was up has to be noted before m_showing is reset, as only then can
        // something be waiting for messagesTold. When showMessage's own handler clears the model's
        // message, m_showing is already empty, so this branch does not release the waiting dialogs
        // a second time.
        const bool told = m_showing.has_value();
        m_showing.reset();
        if (QPointer<QMessageBox> open = m_alerts.take(QStringLiteral("message"))) {
            // Cutting the connection first keeps close() from running the finished handler, which
            // would treat the alert as dismissed by the user. The other sync methods close their
            // dialogs in the same way.
            open->disconnect(this);
            open->close();
        }
        if (told)
            messagesTold();
        return;
    }
    // Messages wait their turn: one posted while another shows comes after
    // it, never in its place. The same words again are told once.
    const auto sameWords = [&message](const BenchModel::Message& other) {
        return other.title == message->title && other.detail == message->detail && other.kind == message->kind;
    };
    // For example, A is showing and B is posted: B goes into m_waiting. A second B, or A again,
    // matches in title, detail and kind and is dropped. Once both have been dismissed, the same
    // words can be shown again.
    if ((m_showing && sameWords(*m_showing)) || std::ranges::any_of(m_waiting, sameWords))
        return;
    if (m_showing) {
        m_waiting.append(*message);
        return;
    }
    showMessage(*message);
}

void MainWindow::showMessage(const BenchModel::Message& message)
{
    // Set before the alert is opened, so that a sheet or message asked for from here on already
    // finds the gate closed.
    m_showing = message;
    QMessageBox* box = presentAlert(QStringLiteral("message"), message.title, message.detail);
    box->setProperty("messageId", message.id);
    box->setIcon(message.kind == BenchModel::Message::Kind::note ? QMessageBox::Information : QMessageBox::Warning);
    box->setStandardButtons(QMessageBox::Ok);
    // Each dismissal either shows the next waiting message or, after the last one, clears the
    // model's and opens the gate. The model holds only the latest message, so it must not be
    // cleared earlier: syncMessage would take that as a withdrawal and empty the queue.
    connect(box, &QMessageBox::finished, this, [this, box] {
        if (m_alerts.value(QStringLiteral("message")) != box)
            return;
        m_alerts.remove(QStringLiteral("message"));
        m_showing.reset();
        if (!m_waiting.isEmpty()) {
            showMessage(m_waiting.takeFirst());
            return;
        }
        // The last one told: whatever the model holds has been shown.
        if (m_model.message())
            m_model.setMessage(std::nullopt);
        messagesTold();
    });
    box->open();
}

void MainWindow::messagesTold()
{
    // Clearing the model's message can lead to a new one being posted and shown before this is
    // reached. Then everything stays waiting, and that message's dismissal calls here again.
    if (m_showing)
        return;
    syncSheets();
    syncOffer();
    // The list is emptied before the loop, because present can put a dialog back in m_held if a
    // message comes up in the meantime; going through m_held itself would change the list under
    // the loop.
    const QList<QPointer<QDialog>> held = std::exchange(m_held, {});
    // A dialog that was never shown counts as hidden too, so isHidden alone can't tell it from one
    // that was closed while waiting. The attribute is set only after an explicit show or hide, and
    // the two together pick out the closed ones, which are left unopened.
    for (const QPointer<QDialog>& dialog : held)
        // One its tab closed while it waited was hidden before it ever showed.
        if (dialog && !(dialog->isHidden() && dialog->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            present(dialog);
}

void MainWindow::syncProblems()
{
    QPointer<QMessageBox> open = m_alerts.value(QStringLiteral("problems"));
    const auto pending = m_model.pendingProblems();
    if (!pending) {
        if (open) {
            m_alerts.remove(QStringLiteral("problems"));
            open->disconnect(this);
            open->close();
        }
        return;
    }
    // An alert that is already up is kept as it is, with the title and output it was made for,
    // even if the pending problems change meanwhile.
    if (open)
        return;
    QMessageBox* box = presentAlert(
        QStringLiteral("problems"), problemTitle(),
        QStringLiteral("Those labels would print a dashed box with the reason where the barcode goes, which wastes "
                       "labels. Click Show Problems to see which rows and fix their codes, or print anyway."));
    box->setIcon(QMessageBox::Warning);
    // Copied for the handler, which clears the pending problems before the output goes on. It also
    // picks the wording of the button: Print Anyway for printing, Export Anyway for the others.
    const Output output = pending->output;
    QPushButton* anyway = box->addButton(
        output == Output::print ? QStringLiteral("Print Anyway") : QStringLiteral("Export Anyway"),
        QMessageBox::AcceptRole);
    anyway->setObjectName(QStringLiteral("anyway"));
    QPushButton* show = box->addButton(QStringLiteral("Show Problems"), QMessageBox::ActionRole);
    show->setObjectName(QStringLiteral("showProblems"));
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Return leads to Show Problems, the choice that prints nothing, and Escape to Cancel.
    // Printing anyway takes a deliberate click.
    box->setDefaultButton(show);
    box->setEscapeButton(cancel);
    connect(box, &QMessageBox::finished, this, [this, box, anyway, show, output] {
        if (m_alerts.value(QStringLiteral("problems")) == box)
            m_alerts.remove(QStringLiteral("problems"));
        QAbstractButton* clicked = box->clickedButton();
        if (clicked == show) {
            // showProblems runs while the pending problems are still in the model, so it can read
            // them. They are cleared afterwards only if it has not done so itself.
            if (m_ops.showProblems)
                m_ops.showProblems();
            if (m_model.pendingProblems())
                m_model.setPendingProblems(std::nullopt);
            return;
        }
        m_model.setPendingProblems(std::nullopt);
        // Output continues 300 ms later, after this handler has returned and the alert has gone.
        // The lambda takes its own copy of the callbacks and has the model as context, so it does
        // not depend on the window still being there.
        if (clicked == anyway)
            QTimer::singleShot(300, &m_model, [ops = m_ops, output] {
                if (ops.continueOutput)
                    ops.continueOutput(output);
            });
    });
    box->open();
}

QString MainWindow::offerText(const QString& path)
{
    const QFileInfo file(path);
    return QStringLiteral("“") + file.fileName() + QStringLiteral("” just arrived in ") + file.dir().dirName() +
           QStringLiteral(". Open it on the PDF to 4×6 tab to print it as a 4×6 label.");
}

// Called when the offer changes, after messages have been told and at the first show. An offer
// that can't be presented yet stays in the model and is tried again on the next of these calls.
void MainWindow::syncOffer()
{
    auto* shipping = dynamic_cast<ShippingModel*>(&m_model.shipping());
    if (!shipping)
        return;
    const QString name = QStringLiteral("offer");
    QPointer<QMessageBox> open = m_alerts.value(name);
    const auto offer = shipping->offer();
    // A newer file replaces the alert of the one before.
    if (open && (!offer || open->property("offer").toString() != *offer)) {
        m_alerts.remove(name);
        open->disconnect(this);
        open->close();
    }
    // The second look at m_alerts comes after the removal above: it is empty if the old alert was
    // just replaced, and still set if the same file's alert is open. Before the window has been
    // shown, or while a message is up, the offer waits.
    if (!offer || m_alerts.value(name) || !m_shown || m_showing)
        return;
    QMessageBox* box = presentAlert(name, QStringLiteral("A new shipping label arrived"), offerText(*offer));
    box->setProperty("offer", *offer);
    QPushButton* openButton = box->addButton(QStringLiteral("Open"), QMessageBox::AcceptRole);
    openButton->setObjectName(QStringLiteral("open"));
    QPushButton* notNow = box->addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
    notNow->setObjectName(QStringLiteral("notNow"));
    box->setDefaultButton(openButton);
    box->setEscapeButton(notNow);
    // The path is copied because the handler clears the offer before opening the file. In that
    // order, the alert's own offer is gone by the time open() starts, and a new one set during it
    // is not wiped out.
    const QString path = *offer;
    connect(box, &QMessageBox::finished, this, [this, shipping, box, openButton, path] {
        if (m_alerts.value(QStringLiteral("offer")) == box)
            m_alerts.remove(QStringLiteral("offer"));
        const bool opening = box->clickedButton() == openButton;
        shipping->setOffer(std::nullopt);
        if (opening)
            shipping->open(path);
    });
    box->open();
}

void MainWindow::syncDelete()
{
    QPointer<QMessageBox> open = m_alerts.value(QStringLiteral("delete"));
    const auto victim = m_model.templateToDelete();
    if (!victim) {
        if (open) {
            m_alerts.remove(QStringLiteral("delete"));
            open->disconnect(this);
            open->close();
        }
        return;
    }
    if (open)
        return;
    QMessageBox* box = presentAlert(QStringLiteral("delete"), QStringLiteral("Delete “%1”?").arg(victim->name),
                                    QStringLiteral("It’s removed from My Templates. Edit > Undo brings it back."));
    QPushButton* remove = box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The template is copied when the alert is made, so Delete removes the one named in the
    // question even if templateToDelete has changed by then.
    const VodudAde::LabelTemplate presented = *victim;
    connect(box, &QMessageBox::finished, this, [this, box, remove, presented] {
        if (m_alerts.value(QStringLiteral("delete")) == box)
            m_alerts.remove(QStringLiteral("delete"));
        // The button is compared, not the result code, so Escape and Cancel both just clear the
        // request. The template is deleted before the request is cleared.
        if (box->clickedButton() == remove && m_ops.deleteTemplate)
            m_ops.deleteTemplate(presented);
        m_model.setTemplateToDelete(std::nullopt);
    });
    box->open();
}

void MainWindow::syncTemplateName()
{
    if (!m_model.askingTemplateName()) {
        // The member is cleared before the prompt is closed, and the prompt is disconnected, so a
        // withdrawal by the model does not pass for the user's answer and saves nothing.
        if (m_namePrompt) {
            QDialog* prompt = m_namePrompt;
            m_namePrompt = nullptr;
            prompt->disconnect(this);
            prompt->close();
        }
        return;
    }
    if (m_namePrompt)
        return;
    auto* prompt = new QDialog(topmost());
    prompt->setObjectName(QStringLiteral("templateName"));
    prompt->setWindowTitle(QStringLiteral("Save as Template"));
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    prompt->setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(prompt);
    column->setContentsMargins(20, 20, 20, 16);
    auto* title = Kit::plainLabel(QStringLiteral("Save as Template"), prompt);
    Kit::scaleFont(title, 1.0, true);
    column->addWidget(title);
    auto* text = Kit::plainLabel(
        QStringLiteral("It goes under My Templates in the sidebar, with its size, fields, columns and printer settings."),
        prompt);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* field = new QLineEdit(m_model.newTemplateName(), prompt);
    field->setPlaceholderText(QStringLiteral("Name"));
    column->addWidget(field);
    // textEdited fires for typing but not for setText, and each edit goes straight to the model.
    // Save then reads the name from there and not from the field, so an untouched field saves the
    // name the model suggested.
    connect(field, &QLineEdit::textEdited, this, [this](const QString& name) { m_model.setNewTemplateName(name); });
    auto* buttons = new QDialogButtonBox(prompt);
    QPushButton* save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    save->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, prompt, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, prompt, &QDialog::reject);
    column->addWidget(buttons);
    prompt->setMinimumWidth(380);
    // On Save the template is stored while the request still stands, and only then is the flag
    // lowered. Cancel and Escape skip the callback but lower the flag too; otherwise the model
    // would go on asking and a later request would not count as a change.
    connect(prompt, &QDialog::finished, this, [this, prompt](int result) {
        if (m_namePrompt == prompt)
            m_namePrompt = nullptr;
        if (result == QDialog::Accepted && m_ops.saveAsTemplate)
            m_ops.saveAsTemplate(m_model.newTemplateName());
        m_model.setAskingTemplateName(false);
    });
    m_namePrompt = prompt;
    m_stack << prompt;
    prompt->open();
    field->selectAll();
    field->setFocus();
}

// MARK: - Files

void MainWindow::syncImporter()
{
    if (!m_model.showImporter()) {
        if (m_importer) {
            QDialog* importer = m_importer;
            m_importer = nullptr;
            importer->disconnect(this);
            importer->close();
        }
        return;
    }
    if (m_importer)
        return;
    auto* dialog = new QFileDialog(topmost(), QStringLiteral("Import Spreadsheet"));
    dialog->setObjectName(QStringLiteral("importer"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    // The MIME types are turned into name filters first, then read back and set again with a
    // combined entry in front. That way one filter shows all the supported kinds together, and the
    // single types stay available after it.
    dialog->setMimeTypeFilters(BenchModel::importTypes());
    QStringList filters = dialog->nameFilters();
    filters.prepend(QStringLiteral("Spreadsheets and PDFs (*.csv *.tsv *.tab *.txt *.xlsx *.pdf)"));
    dialog->setNameFilters(filters);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) { m_model.open(path); });
    // Runs for a chosen file and for a cancelled dialog alike. Without lowering the flag after a
    // cancel, the model would still want an importer that is no longer open.
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        if (m_importer == dialog)
            m_importer = nullptr;
        m_model.setShowImporter(false);
    });
    m_importer = dialog;
    m_stack << dialog;
    dialog->open();
}

void MainWindow::openDropped(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return;
    // Only the first item of a drop is opened, so three files dropped together open one. A web
    // link has no local path: it ends as an empty string and gets the message below instead of an
    // open.
    const QUrl& url = urls.first();
    // Only local files are opened.
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    if (path.isEmpty()) {
        m_model.post(QStringLiteral("That file couldn’t be opened"),
                     QStringLiteral("Only files on this computer can be opened. Save it to a folder first."));
        return;
    }
    m_model.open(path);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Whatever carries URLs is accepted at this stage, web links included. The check for a local
    // file waits until the drop, where openDropped can explain a refusal in words.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    // The URLs are copied out of the event because its MIME data is not available once the handler
    // has returned, and the files are opened after that.
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Accept at once; the file is read afterwards.
    QTimer::singleShot(0, this, [this, urls] { openDropped(urls); });
}

// MARK: - Life

void MainWindow::scheduleWelcome()
{
    // Only reads the setting; an absent key counts as not yet seen. The guide is asked for through
    // the model 600 ms later, so it goes through syncSheet and waits behind a message like other
    // sheets. The timer is tied to the window and lapses with it.
    if (m_model.settings().value(QString::fromLatin1(WelcomeView::seenKey), false).toBool())
        return;
    QTimer::singleShot(600, this, [this] { m_model.setShowWelcome(true); });
}

void MainWindow::showEvent(QShowEvent* event)
{
    // The steps after the guard run for the first show only; hiding and showing the window again
    // neither restarts the watching nor schedules the guide anew. m_shown is set before the timer
    // below, as syncOffer refuses to show anything without it.
    QMainWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    m_model.setUndoStack(m_undoStack);
    m_model.shipping().setWatching(true);
    scheduleWelcome();
    // Sheets asked for before the window showed appear now.
    QTimer::singleShot(0, this, [this] {
        // Sheets come before the message on purpose: once a message is showing, syncSheet would
        // hold them back. The offer is last, so it waits if a message has just come up. The zero
        // timer lets the window appear before modal dialogs are attached to it.
        syncSheets();
        syncMessage();
        syncProblems();
        syncDelete();
        syncTemplateName();
        syncImporter();
        syncOffer();
    });
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Saving comes before the base class handles the close, so changes still waiting to be written
    // are stored while the window and its model are intact.
    m_model.flushPendingSave();
    QMainWindow::closeEvent(event);
}

} // namespace Tagsmith
