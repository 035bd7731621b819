/*
 * Shows the model's print history as a list and lets the chosen job be printed again, opened or
 * deleted. The choice is held as an id and looked up in the model at each use, so a job that has
 * left the history yields no record. A click in the list goes through setSelection, which resets
 * the range and redraws by refreshList; typed numbers go through setRange, which redraws only the
 * action box. Changes of the model's history arrive by its changed signal and also end in
 * refreshList. That method writes the selection back into the list with the list's signals
 * blocked, or the two would call each other.
 */
#include "Tagsmith/Printing/HistoryView.h"

#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/ScreenRoom.h"
#include "Tagsmith/Kit/SymbolImage.h"

#include "Core/Text.h"
#include "Output/PrintHistory.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QUndoStack>
#include <QVBoxLayout>

namespace Tagsmith {

using namespace VodudAde;

namespace {

// Each list item carries its job's id under this role; clicks, the row menu and refreshList all
// find the job by it, not by row number.
constexpr int idRole = Qt::UserRole;

// The kind icon of a row: in the accent colour, and in the selected text
// colour while the row is selected, as its background is then the accent.
void tintKind(QLabel* icon, bool selected)
{
    // The symbol's name is read back from the label's own property, so a row can be tinted again
    // without its record.
    const QColor colour = icon->palette().color(selected ? QPalette::HighlightedText : QPalette::Highlight);
    icon->setPixmap(SymbolImage::pixmap(icon->property("symbol").toString(), 18, colour, icon->devicePixelRatioF()));
}

// One job of the list: kind icon, title, date and detail, label count; one
// element for assistive technology.
QWidget* historyRow(const PrintRecord& record, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 4, 8, 4);
    layout->setSpacing(10);
    auto* icon = Kit::plainLabel(row);
    // refreshList finds the icon by this object name to tint it again when the selection moves.
    icon->setObjectName(QStringLiteral("kind"));
    icon->setFixedWidth(22);
    icon->setProperty("symbol", record.kind == PrintRecord::Kind::shipping ? QStringLiteral("shippingbox")
                                                                           : QStringLiteral("tag"));
    tintKind(icon, false);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* title = Kit::plainLabel(VodudAde::Text::shownPlain(record.title, false), row); // a file's or a design's name
    // QLabel guesses the format by default, so a name that looks like markup would be drawn as
    // rich text.
    title->setTextFormat(Qt::PlainText);
    auto* caption = Kit::plainLabel(HistoryView::caption(record, row->locale()), row);
    caption->setTextFormat(Qt::PlainText);
    Kit::scaleFont(caption, 0.85);
    Kit::makeSecondary(caption);
    lines->addWidget(title);
    lines->addWidget(caption);
    auto* count = Kit::plainLabel(HistoryView::countText(record.count), row);
    count->setObjectName(QStringLiteral("count"));
    Kit::makeSecondary(count);
    layout->addWidget(icon);
    layout->addLayout(lines, 1);
    layout->addWidget(count);
    // Joined as title, caption and count, for example ending in ", 12 labels"; refreshList copies
    // it to the list item as well.
    row->setAccessibleName(title->text() + QStringLiteral(", ") + caption->text() + QStringLiteral(", ")
                           + count->text());
    return row;
}

} // namespace

HistoryView::HistoryView(BenchModel& model, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("history"));
    setWindowTitle(QStringLiteral("Print History"));
    // 620 × 520, or the room a smaller screen leaves, the content scrolling.
    auto* column = new QVBoxLayout(Kit::scrollingBody(this, {620, 520}));
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    auto* title = Kit::plainLabel(QStringLiteral("Print History"), this);
    Kit::scaleFont(title, 1.35, true);
    column->addWidget(title);

    // The page order matters: refreshList shows index 0 for an empty history and index 1 for the
    // jobs, so the empty page must be added first.
    m_body = new QStackedWidget(this);
    auto* empty = new QWidget(m_body);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    auto* emptyIcon = Kit::plainLabel(empty);
    emptyIcon->setPixmap(SymbolImage::pixmap(QStringLiteral("clock.arrow.circlepath"), 40,
                                             Kit::secondary(palette()), devicePixelRatioF()));
    emptyIcon->setAlignment(Qt::AlignCenter);
    auto* emptyTitle = Kit::plainLabel(QStringLiteral("Nothing Printed Yet"), empty);
    emptyTitle->setAlignment(Qt::AlignCenter);
    Kit::scaleFont(emptyTitle, 1.2, true);
    m_emptyText = Kit::plainLabel(QStringLiteral("Labels you print are kept here (the last %1 jobs), so you can print them "
                                            "again after a jam or a misprint. Print something, and it shows up here.")
                                 .arg(PrintHistory::limit),
                             empty);
    m_emptyText->setWordWrap(true);
    m_emptyText->setAlignment(Qt::AlignCenter);
    Kit::makeSecondary(m_emptyText);
    emptyColumn->addWidget(emptyIcon);
    emptyColumn->addWidget(emptyTitle);
    emptyColumn->addWidget(m_emptyText);
    emptyColumn->addStretch(1);

    auto* jobs = new QWidget(m_body);
    auto* jobsColumn = new QVBoxLayout(jobs);
    jobsColumn->setContentsMargins(0, 0, 0, 0);
    jobsColumn->setSpacing(14);
    m_list = new QListWidget(jobs);
    m_list->setAccessibleName(QStringLiteral("Printed jobs"));
    m_list->setMinimumHeight(280);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Runs for selection changes made outside refreshList, which blocks this signal while it
    // rebuilds. An emptied selection is passed on as no id, which hides the actions.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        const auto items = m_list->selectedItems();
        setSelection(items.isEmpty() ? std::nullopt : std::optional<QUuid>(items.first()->data(idRole).toUuid()));
    });
    // A right click on the bare area has no item, and a job no longer in the history gives no
    // menu. popup returns at once, so the menu outlives this call and deletes itself on closing.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QListWidgetItem* item = m_list->itemAt(at))
            if (QMenu* menu = rowMenu(item->data(idRole).toUuid()))
                menu->popup(m_list->viewport()->mapToGlobal(at));
    });
    // The list would handle key presses itself before the dialog saw them, so they are caught on
    // their way in.
    m_list->installEventFilter(this);

    m_actions = new QGroupBox(jobs);
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(4, 4, 4, 4);
    actions->setSpacing(10);
    // Created without text; refreshActions writes the label, as it contains the chosen job's
    // count.
    m_printAll = new QPushButton(m_actions);
    connect(m_printAll, &QPushButton::clicked, this, [this] {
        if (const auto r = selected())
            printAll(*r);
    });
    auto* separator = new QFrame(m_actions);
    separator->setFrameShape(QFrame::VLine);
    separator->setFixedHeight(18);
    const auto numberField = [this](const QString& placeholder, const QString& name) {
        auto* field = new QLineEdit(m_actions);
        field->setPlaceholderText(placeholder);
        field->setAccessibleName(name);
        field->setFixedWidth(52);
        return field;
    };
    m_fromField = numberField(QStringLiteral("From"), QStringLiteral("First label"));
    m_toField = numberField(QStringLiteral("To"), QStringLiteral("Last label"));
    // Only a whole number reaches the range; other text waits to be mended.
    connect(m_fromField, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        // Parsed with the same locale that refreshActions writes with, so a grouped "1,200" in US
        // English reads back as 1200. Text that does not parse leaves m_from at its last accepted
        // number. textEdited fires for typing only, so the setText calls in refreshActions do not
        // come back here.
        const qlonglong value = locale().toLongLong(text.trimmed(), &ok);
        if (ok)
            setRange(value, m_to);
    });
    connect(m_toField, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const qlonglong value = locale().toLongLong(text.trimmed(), &ok);
        if (ok)
            setRange(m_from, value);
    });
    m_printThese = new QPushButton(QStringLiteral("Print These"), m_actions);
    connect(m_printThese, &QPushButton::clicked, this, &HistoryView::printThese);
    m_open = new QPushButton(QStringLiteral("Open"), m_actions);
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (const auto r = selected())
            open(*r);
    });
    actions->addWidget(m_printAll);
    actions->addWidget(separator);
    actions->addWidget(Kit::plainLabel(QStringLiteral("Labels"), m_actions));
    actions->addWidget(m_fromField);
    actions->addWidget(Kit::plainLabel(QStringLiteral("to"), m_actions));
    actions->addWidget(m_toField);
    actions->addWidget(m_printThese);
    actions->addStretch(1);
    actions->addWidget(m_open);
    jobsColumn->addWidget(m_list, 1);
    jobsColumn->addWidget(m_actions);

    m_body->addWidget(empty);
    m_body->addWidget(jobs);
    column->addWidget(m_body, 1);

    auto* footer = new QHBoxLayout;
    m_delete = new QPushButton(QStringLiteral("Delete"), this);
    m_delete->setToolTip(QStringLiteral("Remove the job from the history (Edit > Undo brings it back)"));
    m_done = new QPushButton(QStringLiteral("Done"), this);
    // Push buttons in a dialog are auto-default, and one with focus would take the Enter key. With
    // that off, Enter goes to Done wherever the focus is among these buttons.
    for (QPushButton* button : {m_printAll, m_printThese, m_open, m_delete, m_done})
        button->setAutoDefault(false);
    m_done->setDefault(true);
    connect(m_delete, &QPushButton::clicked, this, &HistoryView::deleteSelected);
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(m_delete);
    footer->addStretch(1);
    footer->addWidget(m_done);
    column->addLayout(footer);

    // Covers changes made elsewhere too, such as an undo that brings a job back; other properties
    // do not affect the sheet.
    connect(&m_model, &BenchModel::changed, this, [this](BenchModel::Property property) {
        if (property == BenchModel::Property::history)
            refreshList();
    });
    // Needed for an empty history: the setSelection call below then gets no id, equal to the
    // initial state, and returns without drawing anything.
    refreshList();
    // The sheet opens on the newest job, its whole range.
    const auto& history = m_model.history();
    setSelection(history.isEmpty() ? std::nullopt : std::optional<QUuid>(history.first().id));
}

// Returning true consumes the key, so the list does not also act on it. A press with any modifier
// is passed on unchanged.
bool HistoryView::eventFilter(QObject* watched, QEvent* event)
{
    // The list's delete command: the Delete key (or Backspace) while it has focus.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) && key->modifiers() == Qt::NoModifier) {
            deleteSelected();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Gets only the keys that the focused child did not use, so a number field with focus keeps Undo
// for its own text. Without a stack, both shortcuts fall through to QDialog.
void HistoryView::keyPressEvent(QKeyEvent* event)
{
    // The sheet blocks the menu bar, so it answers Undo and Redo itself, on
    // the window's stack (where "Delete Job" goes).
    QUndoStack* stack = m_model.undoStack();
    if (stack && event->matches(QKeySequence::Undo)) {
        stack->undo();
        return;
    }
    // Ctrl+Shift+Z is accepted whether or not the platform's own Redo binding includes it.
    if (stack && (event->matches(QKeySequence::Redo)
                  || (event->key() == Qt::Key_Z && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)))) {
        stack->redo();
        return;
    }
    QDialog::keyPressEvent(event);
}


// Only exactly 1 is singular, so 0 gives "0 labels".
QString HistoryView::countText(std::int64_t count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" label") : QStringLiteral(" labels"));
}

QString HistoryView::caption(const PrintRecord& record, const QLocale& locale)
{
    // Hours and minutes only, whatever the locale's short format adds.
    QString time = locale.timeFormat(QLocale::ShortFormat);
    // "h:mm:ss AP" becomes "h:mm AP"; a format without seconds, such as "HH:mm", is left as it is.
    time.remove(QStringLiteral(":ss"));
    // Converted before date and time are taken apart, so both belong to the same local day: 23:30
    // UTC shows as 01:30 on the next day at UTC+2.
    const QDateTime date = record.date.toLocalTime();
    QString text =
        locale.toString(date.date(), QLocale::ShortFormat) + u' ' + locale.toString(date.time(), time);
    if (!record.detail.isEmpty())
        text += QStringLiteral(" · ") + record.detail;
    return text;
}

// Returns a copy, which stays valid when the model's list changes, as it does during a deletion.
std::optional<PrintRecord> HistoryView::record(const QUuid& id) const
{
    for (const PrintRecord& r : m_model.history())
        if (r.id == id)
            return r;
    return std::nullopt;
}

// Empty in two cases: nothing is chosen, or the chosen id is no longer in the history. Callers
// need to test only this.
std::optional<PrintRecord> HistoryView::selected() const
{
    return m_selection ? record(*m_selection) : std::nullopt;
}

void HistoryView::setSelection(const std::optional<QUuid>& id)
{
    // Choosing the same job again must not reset a range the user has typed.
    if (id == m_selection)
        return;
    m_selection = id;
    const auto r = selected();
    // The range goes back to the whole job, 1 to 12 for a count of 12. This comes before
    // refreshList, which ends by writing both numbers into the fields.
    m_from = 1;
    m_to = r ? r->count : 1;
    refreshList();
}

// Stores the numbers as given, even 0 or a reversed pair; they are judged later, in range(),
// against the job's count.
void HistoryView::setRange(std::int64_t from, std::int64_t to)
{
    m_from = from;
    m_to = to;
    refreshActions();
}

std::optional<std::pair<std::int64_t, std::int64_t>> HistoryView::range() const
{
    const auto r = selected();
    if (!r)
        return std::nullopt;
    return PrintHistory::range(m_from, m_to, r->count);
}

// Works on the record passed in, not on the selection, so the row menu can print a row that is not
// selected. The typed range plays no part.
void HistoryView::printAll(const PrintRecord& record)
{
    m_model.reprint(record, 0, 0, true);
}

void HistoryView::printThese()
{
    // Checked here as well as by the button's enabled state, so a direct call without a job or a
    // valid range does nothing.
    const auto r = selected();
    const auto labels = range();
    if (r && labels)
        m_model.reprint(*r, labels->first, labels->second, false);
}

void HistoryView::open(const PrintRecord& record)
{
    m_model.openJob(record);
}

// Afterwards the selection moves to the job that takes the deleted one's place, even if another
// row was selected before. The id may refer to m_selection itself, as deleteSelected passes it, so
// it must not be read after setSelection.
void HistoryView::deleteJob(const QUuid& id)
{
    // The position has to be found before the deletion, as the id cannot be located afterwards.
    const auto& before = m_model.history();
    qsizetype position = -1;
    for (qsizetype i = 0; i < before.size() && position < 0; ++i)
        if (before[i].id == id)
            position = i;
    const auto r = record(id);
    if (!r)
        return;
    m_model.deleteJob(*r);
    const auto& after = m_model.history();
    // Deleting index 1 of 5 selects the job now at index 1, the one that followed; deleting index
    // 4 gives min(4, 3) = 3, the new last job. With nothing left, min would yield -1, hence the
    // test for empty; m_selection then keeps the old id, which selected() no longer finds.
    if (position >= 0 && !after.isEmpty())
        setSelection(after[std::min(position, after.size() - 1)].id);
}

void HistoryView::deleteSelected()
{
    if (m_selection)
        deleteJob(*m_selection);
}

// The menu is shown without blocking and deletes itself on closing, so a caller must not keep the
// pointer. An unknown id gives null.
QMenu* HistoryView::rowMenu(const QUuid& id)
{
    const auto r = record(id);
    if (!r)
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Print Again and Open hold their own copy of the record, as this function has returned by the
    // time they run. Delete holds just the id and looks it up again, doing nothing if the job has
    // gone.
    const PrintRecord job = *r;
    menu->addAction(QStringLiteral("Print Again"), this, [this, job] { printAll(job); });
    menu->addAction(QStringLiteral("Open"), this, [this, job] { open(job); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete"), this, [this, id] { deleteJob(id); });
    return menu;
}

void HistoryView::refreshList()
{
    const auto& history = m_model.history();
    m_body->setCurrentIndex(history.isEmpty() ? 0 : 1);
    // clear, clearSelection and setSelected below would otherwise emit itemSelectionChanged, and
    // its handler would drop m_selection and enter this method again.
    const QSignalBlocker block(m_list);
    // Rows are rebuilt only when the ids or their order differ. A mere change of selection keeps
    // the row widgets, and the loop below only tints them again.
    bool same = m_list->count() == history.size();
    for (int i = 0; same && i < history.size(); ++i)
        same = m_list->item(i)->data(idRole).toUuid() == history[i].id;
    if (!same) {
        m_list->clear();
        for (const PrintRecord& r : history) {
            auto* item = new QListWidgetItem(m_list);
            item->setData(idRole, r.id);
            QWidget* row = historyRow(r, m_list);
            // A list does not size an item by the widget set on it, so the row's own hint is
            // handed over.
            item->setSizeHint(row->sizeHint());
            item->setData(Qt::AccessibleTextRole, row->accessibleName());
            m_list->setItemWidget(item, row);
        }
    }
    // Cleared first, so that no row stays selected when m_selection is empty or names a job not in
    // the list.
    m_list->clearSelection();
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        const bool chosen = m_selection && item->data(idRole).toUuid() == *m_selection;
        if (chosen) {
            m_list->setCurrentRow(i);
            item->setSelected(true);
        }
        if (auto* icon = m_list->itemWidget(item)->findChild<QLabel*>(QStringLiteral("kind")))
            tintKind(icon, chosen);
    }
    refreshActions();
}

// With no job, the box and Delete are hidden and the rest is skipped, as the texts below need a
// record.
void HistoryView::refreshActions()
{
    const auto r = selected();
    m_actions->setVisible(r.has_value());
    m_delete->setVisible(r.has_value());
    if (!r)
        return;
    m_printAll->setText(QStringLiteral("Print All ") + QString::number(r->count));
    // A field with focus is left alone: rewriting it after each key would turn a typed "1200" into
    // "1,200" and move the cursor.
    if (!m_fromField->hasFocus())
        m_fromField->setText(locale().toString(qlonglong(m_from)));
    if (!m_toField->hasFocus())
        m_toField->setText(locale().toString(qlonglong(m_to)));
    // Every setRange call ends here, so the button follows the numbers as they are typed.
    m_printThese->setEnabled(range().has_value());
    m_open->setToolTip(r->kind == PrintRecord::Kind::shipping
                           ? QStringLiteral("Open the PDF on the PDF to 4×6 tab, with its crops")
                           : QStringLiteral("Open the design and its data"));
}

} // namespace Tagsmith
