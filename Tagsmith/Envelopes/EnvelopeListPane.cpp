/*
 * Builds the list side of the Envelopes tab and keeps it in step with EnvelopeModel. What the user
 * does goes to the model through its methods; the model's changed signal then leads to the refresh
 * methods, which write its state back into the widgets. Selection travels both ways, so
 * m_applyingSelection marks the moments when the pane itself alters the table and takeSelection
 * has to stay quiet. Rows must be rebuilt before the selection is laid over them, because the
 * selection is drawn by row numbers and a rebuild can change those.
 */
#include "Tagsmith/Envelopes/EnvelopeListPane.h"
#include "Tagsmith/Kit/ScreenRoom.h"

#include "Tagsmith/Envelopes/CardListTable.h"
#include "Tagsmith/Envelopes/EnvelopesEmptyView.h"
#include "Tagsmith/Kit/AccessibleItems.h"
#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/SymbolImage.h"
#include "Tagsmith/Models/BenchModel.h"
#include "Tagsmith/Models/EnvelopeModel.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace Tagsmith {

using namespace VodudAde;
using Property = EnvelopeModel::Property;

namespace {

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    // A plain frame line is drawn in its foreground colour, so this role gives it the palette's
    // Mid shade instead of the text colour.
    line->setForegroundRole(QPalette::Mid);
    return line;
}

} // namespace

// A selection of 0 leaves the summary bare, with no "0 selected" before it. refreshControls passes
// the size of the model's selection, so the number also counts selected addresses that the filter
// or the search hides at the moment.
QString EnvelopeListPane::countLine(qsizetype selected, const QString& summary)
{
    if (selected == 0)
        return summary;
    return QString::number(selected) + QStringLiteral(" selected · ") + summary;
}

// The pane keeps only a reference to the model, which has to outlive it. The widgets are created
// and connected first and filled by the closing refresh, so every pointer the refresh methods use
// is set by then.
EnvelopeListPane::EnvelopeListPane(EnvelopeModel& envelopes, QWidget* parent)
    : QWidget(parent), m_envelopes(envelopes)
{
    setObjectName(QStringLiteral("envelopeListPane"));
    // Narrower only where the screen has no room for it beside the side
    // panel: the table then scrolls across.
    setMinimumWidth(Kit::leastSize({520, 0}, {0, 0}, parent).width());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Top bar: year, filter, search.
    auto* top = new QHBoxLayout;
    top->setContentsMargins(12, 9, 12, 9);
    top->setSpacing(10);
    auto* yearLabel = Kit::plainLabel(QStringLiteral("Year"), this);
    m_year = new QComboBox(this);
    m_year->setObjectName(QStringLiteral("yearMenu"));
    m_year->setAccessibleName(QStringLiteral("Year"));
    m_year->setToolTip(QStringLiteral("The year the Sent and Received ticks are for"));
    m_year->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    yearLabel->setBuddy(m_year);
    top->addWidget(yearLabel);
    top->addWidget(m_year);
    auto* showLabel = Kit::plainLabel(QStringLiteral("Show"), this);
    m_filter = new QComboBox(this);
    m_filter->setObjectName(QStringLiteral("filterMenu"));
    m_filter->setAccessibleName(QStringLiteral("Show"));
    m_filter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Each item carries its enum value as a number. The activated handler casts that number back
    // and refreshFilter looks it up, so neither depends on the items' order or titles.
    for (CardList::Filter filter : EnumCases<CardList::Filter>::cases)
        m_filter->addItem(title(filter), int(filter));
    showLabel->setBuddy(m_filter);
    top->addWidget(showLabel);
    top->addWidget(m_filter);
    top->addSpacing(8);
    top->addStretch(1);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setPlaceholderText(QStringLiteral("Search names and places"));
    m_search->setAccessibleName(QStringLiteral("Search the card list"));
    m_search->setClearButtonEnabled(true);
    m_search->setMaximumWidth(220);
    // Spare width is shared 10 to 1 between the field and the stretch before it, until the field
    // reaches its maximum of 220.
    top->addWidget(m_search, 10);
    column->addLayout(top);
    column->addWidget(divider(this));

    // activated reports only a choice made by the user, not a setCurrentIndex from code, so
    // refilling the menus in the refresh methods never writes a year or a filter back to the
    // model.
    connect(m_year, &QComboBox::activated, this,
            [this](int index) { m_envelopes.setYear(m_year->itemData(index).toLongLong()); });
    connect(m_filter, &QComboBox::activated, this,
            [this](int index) { m_envelopes.setFilter(CardList::Filter(m_filter->itemData(index).toInt())); });
    // Every keystroke and the clear button reach the model at once; no Return key is needed.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { m_envelopes.setSearch(text); });

    // The table.
    m_rows = new CardListTable(m_envelopes, this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("cardListTable"));
    // setModel gives the view a new selection model and the header its sections. The column
    // settings and the selectionChanged connection below rely on both, so they have to come after
    // it.
    m_table->setModel(m_rows);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setSortingEnabled(false);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list for the next control; the arrows move in it.
    m_table->setTabKeyNavigation(false);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(24);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* header = m_table->horizontalHeader();
    // Headers take no clicks and show no sort arrow: sorting is off, and the rows stand in the
    // order m_rows gives them.
    header->setSectionsClickable(false);
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(40);
    header->setSectionResizeMode(CardListTable::name, QHeaderView::Interactive);
    // The address column takes whatever width the others leave. In a viewport 600 wide, with the
    // name still at 190, that is 600 - 190 - 40 - 62 = 308; widening the name column takes from
    // it.
    header->setSectionResizeMode(CardListTable::address, QHeaderView::Stretch);
    header->setSectionResizeMode(CardListTable::sent, QHeaderView::Fixed);
    header->setSectionResizeMode(CardListTable::received, QHeaderView::Fixed);
    header->resizeSection(CardListTable::name, 190);
    header->resizeSection(CardListTable::sent, 40);
    header->resizeSection(CardListTable::received, 62);
    column->addWidget(m_table, 1);
    column->addWidget(divider(this));

    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { takeSelection(); });
    connect(m_table, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // For a scroll area the requested position is in viewport coordinates. That suits indexAt
        // as it is, and it is also why the menu's place on the screen is mapped from the viewport
        // and not from the table.
        const QModelIndex index = m_table->indexAt(pos);
        QMenu* menu = contextMenu(menuIDs(index.isValid() ? index.row() : -1));
        // popup returns at once, before the user has chosen, so the menu can't be deleted here and
        // is told to delete itself on closing. Without this, each right-click would leave a menu
        // behind until the pane goes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_table->viewport()->mapToGlobal(pos));
    });
    auto* remove = new QAction(QStringLiteral("Remove"), m_table);
    remove->setShortcut(QKeySequence::Delete);
    // The shortcut works only while the table itself has the focus, so Delete pressed in the
    // search field edits the text there and removes no address.
    remove->setShortcutContext(Qt::WidgetShortcut);
    m_table->addAction(remove);
    connect(remove, &QAction::triggered, this, [this] { m_envelopes.remove(m_envelopes.selection()); });

    // Bottom bar.
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(12, 8, 12, 8);
    bottom->setSpacing(8);
    m_add = Kit::symbolButton(QStringLiteral("plus"), QStringLiteral("Add an address"),
                                 QStringLiteral("Type a new address"), this);
    m_remove = Kit::symbolButton(QStringLiteral("minus"), QStringLiteral("Remove the selected addresses"),
                                    QStringLiteral("Remove the selected addresses (Edit › Undo brings them back)"), this);
    connect(m_add, &QToolButton::clicked, this, [this] { m_envelopes.addAddress(); });
    connect(m_remove, &QToolButton::clicked, this, [this] { m_envelopes.remove(m_envelopes.selection()); });
    bottom->addWidget(m_add);
    bottom->addWidget(m_remove);

    m_import = new QToolButton(this);
    m_import->setObjectName(QStringLiteral("importButton"));
    m_import->setText(QStringLiteral("Import"));
    m_import->setIcon(SymbolImage::icon(QStringLiteral("square.and.arrow.down.on.square"),
                                        palette().color(QPalette::ButtonText)));
    m_import->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_import->setPopupMode(QToolButton::InstantPopup);
    m_import->setToolTip(QStringLiteral(
        "Add addresses from Contacts, a file or the Spreadsheet tab; ones already on the list are skipped"));
    auto* importMenu = new QMenu(m_import);
    QAction* fromContacts = importMenu->addAction(QStringLiteral("From a Contacts Group…"));
    QAction* fromFile = importMenu->addAction(QStringLiteral("From a CSV or Excel File…"));
    m_fromSpreadsheet = importMenu->addAction(QStringLiteral("From the Spreadsheet Tab"));
    m_import->setMenu(importMenu);
    // The timer's context object is the model, and the inner lambda captures the model's pointer
    // instead of this. The call therefore still runs when the pane is gone, and is dropped if the
    // model is destroyed first.
    connect(fromContacts, &QAction::triggered, this, [this] {
        // The menu closes first; the read goes on without the pane.
        QTimer::singleShot(0, &m_envelopes, [envelopes = &m_envelopes] { envelopes->importFromContacts(); });
    });
    connect(fromFile, &QAction::triggered, this, [this] { m_envelopes.chooseImportFile(); });
    connect(m_fromSpreadsheet, &QAction::triggered, this, [this] { m_envelopes.importSpreadsheetTab(); });
    // The entry is checked again each time the menu opens, in addition to the bench's table signal
    // handled further down.
    connect(importMenu, &QMenu::aboutToShow, this,
            [this] { m_fromSpreadsheet->setEnabled(EnvelopesEmptyView::offersSpreadsheet(m_envelopes.bench().table())); });
    bottom->addWidget(m_import);

    m_selectNotSent = new QPushButton(QStringLiteral("Select Not Sent"), this);
    connect(m_selectNotSent, &QPushButton::clicked, this, [this] { m_envelopes.selectNotSent(); });
    bottom->addWidget(m_selectNotSent);
    m_tidyAll = new QPushButton(QStringLiteral("Tidy All"), this);
    m_tidyAll->setToolTip(QStringLiteral("Consistent capitals, apartment and suite lines, state codes and ZIPs on "
                                         "every address (Edit › Undo takes it back)"));
    // The empty set is passed here for the whole list; the current selection plays no part.
    connect(m_tidyAll, &QPushButton::clicked, this, [this] { m_envelopes.tidy({}); });
    bottom->addWidget(m_tidyAll);
    bottom->addStretch(1);
    m_count = Kit::secondaryLabel(QString(), this, 0.92);
    m_count->setObjectName(QStringLiteral("countLine"));
    // On a narrow screen the count takes two lines rather than pushing the
    // side panel out of the window.
    m_count->setWordWrap(true);
    bottom->addWidget(m_count);
    column->addLayout(bottom);

    // A property refreshes only what it can alter. A new year changes the ticks, the count and the
    // tooltip of Select Not Sent, while a new selection leaves the rows standing and touches the
    // highlight, the remove button and the count. The rest, such as the side the preview shows,
    // fall to the default and cost nothing here.
    connect(&m_envelopes, &EnvelopeModel::changed, this, [this](Property property) {
        switch (property) {
        case Property::book:
        case Property::year:
            refreshRows();
            refreshSelection();
            refreshControls();
            break;
        case Property::filter:
        case Property::search:
            // The year menu and the count line do not depend on what is shown.
            refreshRows();
            refreshSelection();
            refreshFilter();
            break;
        case Property::selection:
            refreshSelection();
            refreshControls();
            break;
        default: break;
        }
    });
    connect(&m_envelopes.bench(), &BenchModel::changed, this, [this](BenchModel::Property property) {
        if (property == BenchModel::Property::table)
            m_fromSpreadsheet->setEnabled(EnvelopesEmptyView::offersSpreadsheet(m_envelopes.bench().table()));
    });
    refresh();
}

// Brings the whole pane level with the model, along with the spreadsheet entry, which depends on
// the bench's table and is not covered by the other three calls.
void EnvelopeListPane::refresh()
{
    refreshRows();
    refreshSelection();
    refreshControls();
    m_fromSpreadsheet->setEnabled(EnvelopesEmptyView::offersSpreadsheet(m_envelopes.bench().table()));
}

// A rebuild can disturb the table's selection. Without the flag, takeSelection would store that as
// the user's choice and overwrite the selection in the model. The highlight may be out of date
// afterwards, so callers follow this with refreshSelection.
void EnvelopeListPane::refreshRows()
{
    m_applyingSelection = true;
    m_rows->rebuild();
    m_applyingSelection = false;
}

void EnvelopeListPane::refreshSelection()
{
    // The table shows the model's selection; rows it hides stay selected
    // in the model until the user picks again.
    const QSet<QUuid>& selected = m_envelopes.selection();
    QItemSelection wanted;
    const int rows = m_rows->rowCount();
    // Ranges run to the last column because selectedRows, which takeSelection reads, counts a row
    // only when its full width is selected.
    const int last = CardListTable::columnCount_ - 1;
    for (int row = 0; row < rows; ++row) {
        if (!selected.contains(m_rows->idAt(row)))
            continue;
        // Neighbouring selected rows are joined into one range. With rows 2, 3, 4 and 7 selected,
        // row 2 carries end to 4 and adds the range 2 to 4; the loop goes on at 5, and row 7
        // becomes a range of its own.
        int end = row;
        while (end + 1 < rows && selected.contains(m_rows->idAt(end + 1)))
            ++end;
        wanted.select(m_rows->index(row, 0), m_rows->index(end, last));
        row = end;
    }
    QItemSelectionModel* model = m_table->selectionModel();
    // This compares the lists of ranges, not the sets of rows. The same rows held in other pieces
    // or another order count as different and are simply selected again, which does no more than
    // repeat the highlight.
    if (model->selection() == wanted)
        return;
    // select emits selectionChanged before it returns, so the flag has to be up around the call.
    // Otherwise takeSelection would replace the model's selection with the visible part of it, and
    // hidden rows would lose theirs.
    m_applyingSelection = true;
    model->select(wanted, QItemSelectionModel::ClearAndSelect);
    m_applyingSelection = false;
}

// Runs on every selection change in the table and returns early for those the pane made itself.
// For the user's own, the set is built anew from the selected rows instead of being patched with
// the difference, so ids that have no row at the moment drop out of the model's selection.
void EnvelopeListPane::takeSelection()
{
    if (m_applyingSelection)
        return;
    QSet<QUuid> ids;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        ids.insert(m_rows->idAt(index.row()));
    m_envelopes.setSelection(ids);
}

void EnvelopeListPane::refreshControls()
{
    const qint64 year = m_envelopes.year();
    {
        // The menu is refilled from nothing, since the years offered depend on the cards and on
        // today's date. The blocker keeps the passing states, empty and then with the first year
        // current, from being signalled.
        const QSignalBlocker block(m_year);
        m_year->clear();
        for (qint64 shown : m_envelopes.book().cards.yearsShown(QDate::currentDate().year()))
            m_year->addItem(QString::number(shown), shown);
        // findData would give -1 for a year not in the list, and the menu would then show no
        // entry.
        m_year->setCurrentIndex(m_year->findData(year));
    }
    refreshFilter();
    m_remove->setEnabled(!m_envelopes.selection().isEmpty());
    m_selectNotSent->setToolTip(QStringLiteral("Select everyone who hasn’t been sent a card in ")
                                + QString::number(year) + QStringLiteral(", to print who’s missing"));
    // The summary covers every address in the book, whatever the filter and the search show, so
    // the count line does not change while the user types a search.
    QList<QUuid> all;
    const auto& addresses = m_envelopes.book().addresses;
    all.reserve(addresses.size());
    for (const PostalAddress& address : addresses)
        all << address.id;
    m_count->setText(countLine(m_envelopes.selection().size(), m_envelopes.book().cards.summary(all, year)));
}

// Puts the model's filter and search text into their widgets. The lookup relies on the constructor
// having added an item for each filter case; a value without one would leave the menu blank.
void EnvelopeListPane::refreshFilter()
{
    {
        const QSignalBlocker block(m_filter);
        m_filter->setCurrentIndex(m_filter->findData(int(m_envelopes.filter())));
    }
    Kit::setText(m_search, m_envelopes.search());
}

// Walks the book and not the selection, because a QSet has no order of its own. An id in the
// selection that no address carries is left out.
QList<QUuid> EnvelopeListPane::selectedIDs() const
{
    const QSet<QUuid>& selected = m_envelopes.selection();
    QList<QUuid> ids;
    for (const PostalAddress& address : m_envelopes.book().addresses)
        if (selected.contains(address.id))
            ids << address.id;
    return ids;
}

// The check is made against the model's selection and not the table's. With A and C selected and C
// hidden by a search, a menu opened on A acts on both, while one opened on an unselected B acts on
// B alone.
QList<QUuid> EnvelopeListPane::menuIDs(int row) const
{
    if (row < 0 || row >= m_rows->rowCount())
        return {};
    const QUuid id = m_rows->idAt(row);
    if (m_envelopes.selection().contains(id))
        return selectedIDs();
    return {id};
}

// The actions hold their own copies of the ids, so the menu acts on the addresses it was opened
// for even if the selection changes while it is up. setSent takes the list, while tidy and remove
// take a set, hence the conversion in the middle.
QMenu* EnvelopeListPane::contextMenu(const QList<QUuid>& ids)
{
    auto* menu = new QMenu(this);
    connect(menu->addAction(QStringLiteral("Mark as Sent")), &QAction::triggered, this,
            [this, ids] { m_envelopes.setSent(true, ids); });
    connect(menu->addAction(QStringLiteral("Mark as Not Sent")), &QAction::triggered, this,
            [this, ids] { m_envelopes.setSent(false, ids); });
    menu->addSeparator();
    const QSet<QUuid> set(ids.begin(), ids.end());
    connect(menu->addAction(QStringLiteral("Tidy Address")), &QAction::triggered, this,
            [this, set] { m_envelopes.tidy(set); });
    connect(menu->addAction(QStringLiteral("Remove")), &QAction::triggered, this,
            [this, set] { m_envelopes.remove(set); });
    return menu;
}

} // namespace Tagsmith
