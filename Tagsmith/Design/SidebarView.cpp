/*
 * Fills a two-level tree with a section for each label kind and a last one for saved designs, and
 * keeps its highlight in step with the bench model. Each template row carries its id, subtitle and
 * symbol name in data roles: the delegate paints from the last two, while selection, the context
 * menu and row lookup go by the id. A user's selection passes through choose to the model; the
 * model's changed signal comes back through refresh, which blocks the tree's signals so that the
 * two don't feed each other. Built-in rows are made once, saved rows again whenever the model's
 * list differs from the copy last shown.
 */
#include "Tagsmith/Design/SidebarView.h"

#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/SymbolImage.h"

#include "Model/BuiltIns.h"
#include "Model/LabelKind.h"
#include "Output/SheetLayout.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace Tagsmith::Design {

using namespace VodudAde;
using Property = BenchModel::Property;

namespace {

// Headers, the hint and the button row leave these three roles unset. An empty subtitle therefore
// means default painting, and an empty id reads back as a null QUuid, which choose ignores.
constexpr int idRole = Qt::UserRole;
constexpr int subtitleRole = Qt::UserRole + 1;
constexpr int symbolRole = Qt::UserRole + 2;

// A template row: the symbol, the name and, under it, the subtitle in the
// caption size and the secondary colour.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The style draws the row first with its text and icon emptied, so background and selection
    // look native; symbol, name and subtitle are then painted on top.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString subtitle = index.data(subtitleRole).toString();
        if (subtitle.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // Taken before the text is cleared, since the name is drawn by hand further down.
        const QString name = opt.text;
        opt.text.clear();
        opt.icon = QIcon();
        const QWidget* widget = option.widget;
        widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        const bool selected = opt.state & QStyle::State_Selected;
        const QPalette& palette = opt.palette;
        const QColor text = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        const QColor secondary = selected ? text : Kit::secondary(palette);
        const QRect r = opt.rect.adjusted(4, 2, -4, -2);
        const QString symbol = index.data(symbolRole).toString();
        // 9 is half the 18-pixel symbol, which centres it on the row. The device ratio goes along
        // so the pixmap fits the screen it is painted on.
        painter->drawPixmap(r.left(), r.center().y() - 9,
                            SymbolImage::pixmap(symbol, 18, selected ? text : palette.color(QPalette::Highlight),
                                                painter->device()->devicePixelRatioF()));
        QFont caption = opt.font;
        caption.setPointSizeF(caption.pointSizeF() * 0.85);
        const QFontMetrics nameMetrics(opt.font), captionMetrics(caption);
        // Centres both lines and the one-pixel gap as a block: heights of 16 and 14 make 31, so
        // the block starts 15 pixels above the centre.
        const int top = r.center().y() - (nameMetrics.height() + 1 + captionMetrics.height()) / 2;
        // 26 is the symbol's 18 pixels plus a gap of 8.
        const QRect textRect(r.left() + 26, top, r.width() - 26, nameMetrics.height());
        painter->setPen(text);
        painter->setFont(opt.font);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                          nameMetrics.elidedText(name, Qt::ElideRight, textRect.width()));
        painter->setPen(secondary);
        painter->setFont(caption);
        // QRect::bottom() is the last row inside the rectangle, so adding 2 leaves exactly the
        // one-pixel gap counted in top.
        painter->drawText(QRect(textRect.left(), textRect.bottom() + 2, textRect.width(), captionMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, subtitle);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (!index.data(subtitleRole).toString().isEmpty()) {
            QFont caption = option.font;
            // Has to stay the same factor as in paint, or the row's height no longer fits the
            // caption drawn.
            caption.setPointSizeF(caption.pointSizeF() * 0.85);
            // Of the 8 pixels, paint uses 4 for its top and bottom margins and 1 between the
            // lines; 3 are spare.
            size.setHeight(QFontMetrics(option.font).height() + QFontMetrics(caption).height() + 8);
        }
        return size;
    }
};

bool anyField(const LabelTemplate& tmpl, auto predicate)
{
    return std::ranges::any_of(tmpl.fields, predicate);
}

} // namespace

// Rules run from general to specific: a QR code decides first whatever the kind, then the kind,
// then the name within it. Names are compared with case, so a renamed template can fall to its
// kind's default.
QString templateSymbol(const LabelTemplate& t)
{
    const QString& name = t.name;
    auto is = [&](const char* s) { return name == QLatin1String(s); };
    auto begins = [&](const char* s) { return name.startsWith(QLatin1String(s)); };
    auto has = [&](const char* s) { return name.contains(QLatin1String(s)); };
    if (anyField(t, [](const LabelField& f) { return f.kind == FieldKind::barcode && f.symbology == Symbology::qr; }))
        return QStringLiteral("qrcode");
    switch (t.kind) {
    case LabelKind::priceTag: return QStringLiteral("tag");
    case LabelKind::inventory: return QStringLiteral("barcode");
    case LabelKind::address:
        // A sheet decides before the shape. Without one, a label 4 wide and 6 high gets the box,
        // and a square one the envelope.
        if (t.sheet)
            return QStringLiteral("mail.stack");
        return t.size.height > t.size.width ? QStringLiteral("shippingbox") : QStringLiteral("envelope");
    case LabelKind::seller:
        if (begins("FNSKU")) return QStringLiteral("barcode.viewfinder");
        // Stands between the name tests on purpose of order: a name beginning with "FNSKU" wins
        // over a picture, but a picture wins over "Live", "Bin" and "Order".
        if (anyField(t, [](const LabelField& f) { return f.kind == FieldKind::image; }))
            return QStringLiteral("photo.on.rectangle");
        if (begins("Live")) return QStringLiteral("dot.radiowaves.left.and.right");
        if (has("Bin")) return QStringLiteral("archivebox");
        if (has("Order")) return QStringLiteral("list.clipboard");
        return QStringLiteral("bag");
    case LabelKind::sticker:
        if (is("Fragile")) return QStringLiteral("exclamationmark.triangle");
        if (is("Do Not Bend")) return QStringLiteral("rectangle.portrait");
        if (is("Thank You")) return QStringLiteral("heart");
        if (is("Return Address")) return QStringLiteral("envelope");
        return QStringLiteral("books.vertical");
    case LabelKind::nameTag:
        return begins("Hello") ? QStringLiteral("hand.wave") : QStringLiteral("person.text.rectangle");
    case LabelKind::home:
        if (is("File Folder Label")) return QStringLiteral("folder");
        if (is("Pantry Jar Label")) return QStringLiteral("fork.knife");
        if (is("Freezer Label")) return QStringLiteral("snowflake");
        if (is("Moving Box Label")) return QStringLiteral("shippingbox");
        if (is("Storage Box Label")) return QStringLiteral("archivebox");
        if (is("Cable Label")) return QStringLiteral("cable.connector");
        return QStringLiteral("square.dashed");
    case LabelKind::food:
        return begins("Day") ? QStringLiteral("calendar") : QStringLiteral("fork.knife.circle");
    case LabelKind::kids:
        return begins("Book") ? QStringLiteral("book.closed") : QStringLiteral("backpack");
    case LabelKind::library:
        return begins("Genre") ? QStringLiteral("books.vertical") : QStringLiteral("book");
    case LabelKind::event:
        if (is("Gift Tag")) return QStringLiteral("gift");
        if (is("Table Number")) return QStringLiteral("number");
        return QStringLiteral("person.crop.rectangle");
    }
    // Reached for a kind that none of the cases handles.
    return QStringLiteral("square.dashed");
}

SidebarView::SidebarView(BenchModel& model, QWidget* parent) : QTreeWidget(parent), m_model(model)
{
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(0);
    setItemDelegate(new RowDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setAccessibleName(QStringLiteral("Templates"));
    setMinimumWidth(200);
    setMaximumWidth(320);
    auto section = [this](const QString& title) {
        auto* item = new QTreeWidgetItem(this, {title});
        // Enabled but not selectable, so a header can't become the chosen row.
        item->setFlags(Qt::ItemIsEnabled);
        QFont font = item->font(0);
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 0.9);
        item->setFont(0, font);
        item->setForeground(0, Kit::secondary(palette()));
        item->setExpanded(true);
        return item;
    };
    // Sections follow the order of the kinds, rows the order of the built-in list. A kind without
    // templates still gets its header.
    for (LabelKind kind : allCases<LabelKind>()) {
        QTreeWidgetItem* header = section(title(kind));
        for (const LabelTemplate& tmpl : BuiltIns::templates())
            if (tmpl.kind == kind)
                addRow(header, tmpl);
    }
    m_saved = section(QStringLiteral("My Templates"));
    // The hint must come directly after the saved rows, with the button row last: rebuildSaved
    // takes everything before the hint for a saved template.
    m_hint = new QTreeWidgetItem(m_saved, {QStringLiteral("Save a design here to use it again.")});
    m_hint->setFlags(Qt::ItemIsEnabled);
    m_hint->setForeground(0, Kit::secondary(palette()));
    QFont caption = m_hint->font(0);
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_hint->setFont(0, caption);
    m_buttonRow = new QTreeWidgetItem(m_saved);
    m_buttonRow->setFlags(Qt::ItemIsEnabled);
    m_save = new QPushButton(SymbolImage::icon(QStringLiteral("plus.circle"), palette().color(QPalette::ButtonText)),
                             QStringLiteral("Save Current Design…"));
    m_save->setFlat(true);
    m_save->setStyleSheet(QStringLiteral("text-align: left"));
    m_save->setToolTip(QStringLiteral("Save this design as a template (Ctrl+S)"));
    setItemWidget(m_buttonRow, 0, m_save);
    connect(m_save, &QPushButton::clicked, this, [this] { m_model.beginSaveAsTemplate(); });
    expandAll();

    // Runs when the selection changes, so clicking the row already selected doesn't load its
    // template again.
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        // The newest selection is the current row; others are cleared.
        QTreeWidgetItem* row = currentItem();
        if (!row || !row->isSelected())
            return;
        choose(QUuid(row->data(0, idRole).toString()));
    });
    // Other properties, such as edits to the label, leave the sidebar as it is.
    connect(&model, &BenchModel::changed, this, [this](Property p) {
        if (p == Property::savedTemplates || p == Property::baseTemplateID)
            refresh();
    });
    // The signal reports later changes; this call shows the saved templates and the base the model
    // already has.
    refresh();
}

QTreeWidgetItem* SidebarView::addRow(QTreeWidgetItem* section, const LabelTemplate& tmpl)
{
    auto* item = new QTreeWidgetItem({tmpl.name});
    // A sheet id without a layout gives nothing here, and the subtitle falls back to the size, as
    // it does for a roll label.
    const auto layout = tmpl.sheet ? SheetLayout::layout(*tmpl.sheet) : std::nullopt;
    item->setData(0, idRole, tmpl.id.toString());
    item->setData(0, subtitleRole, layout ? QStringLiteral("Avery ") + layout->id : tmpl.size.name());
    item->setData(0, symbolRole, templateSymbol(tmpl));
    item->setData(0, Qt::AccessibleTextRole, tmpl.name + QStringLiteral(", ") + tmpl.size.name());
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // Appends at the end of the section; rebuildSaved moves the row afterwards.
    section->addChild(item);
    return item;
}

void SidebarView::rebuildSaved()
{
    // Deleting the selected row changes the selection, which would otherwise reach choose in the
    // middle of the rebuild.
    const QSignalBlocker block(this);
    while (m_saved->childCount() > 0 && m_saved->child(0) != m_hint)
        delete m_saved->takeChild(0);
    for (int i = 0; i < m_model.savedTemplates().size(); ++i) {
        QTreeWidgetItem* item = addRow(m_saved, m_model.savedTemplates()[i]);
        // addRow has put the row after the button row. removeChild hands it back without deleting
        // it, and it goes in at i: with two templates the order becomes 0 and 1, then the hint at
        // 2 and the button at 3.
        m_saved->removeChild(item);
        m_saved->insertChild(i, item);
    }
    // The copy refresh compares with, so a mere change of base template doesn't rebuild the rows.
    m_shownSaved = m_model.savedTemplates();
}

void SidebarView::refresh()
{
    if (m_shownSaved != m_model.savedTemplates())
        rebuildSaved();
    m_hint->setHidden(!m_model.savedTemplates().isEmpty());
    // Following the model never chooses a template (an undo keeps its redo).
    const QSignalBlocker block(this);
    // With no base, or a base that has no row, the tree ends up without a selection.
    QTreeWidgetItem* row = m_model.baseTemplateID() ? rowOf(*m_model.baseTemplateID()) : nullptr;
    clearSelection();
    if (row) {
        row->setSelected(true);
        // NoUpdate moves the keyboard's current row without touching the selection just made.
        setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
    }
    viewport()->update();
}

QTreeWidgetItem* SidebarView::rowOf(const QUuid& id) const
{
    // The hint and button rows hold an empty id, which can't match because a QUuid's string is
    // never empty.
    const QString key = id.toString();
    for (int s = 0; s < topLevelItemCount(); ++s) {
        QTreeWidgetItem* section = topLevelItem(s);
        for (int r = 0; r < section->childCount(); ++r)
            if (section->child(r)->data(0, idRole).toString() == key)
                return section->child(r);
    }
    return nullptr;
}

// Built-ins are searched before saved templates, and an id found in neither changes nothing.
void SidebarView::choose(const std::optional<QUuid>& id)
{
    if (!id || id->isNull())
        return;
    for (const LabelTemplate& tmpl : BuiltIns::templates())
        if (tmpl.id == *id) {
            m_model.chooseTemplate(tmpl);
            return;
        }
    for (const LabelTemplate& tmpl : m_model.savedTemplates())
        if (tmpl.id == *id) {
            m_model.chooseTemplate(tmpl);
            return;
        }
}

// Works on the design's base template, not the current row, and removes nothing itself: the model
// just receives the proposal.
void SidebarView::deleteBase()
{
    if (const auto base = m_model.baseTemplate())
        m_model.setTemplateToDelete(*base);
}

// Gives nullptr for empty space, headers and built-in rows. The hint and button rows pass the
// parent test but fail the id lookup. The returned menu deletes itself when closed, so the caller
// shows it and doesn't keep it.
QMenu* SidebarView::contextMenuFor(QTreeWidgetItem* item)
{
    if (!item || item->parent() != m_saved)
        return nullptr;
    const QUuid id(item->data(0, idRole).toString());
    const auto& saved = m_model.savedTemplates();
    const auto it = std::ranges::find(saved, id, &LabelTemplate::id);
    if (it == saved.end())
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The action holds its own copy, as the saved list may change while the menu is open.
    const LabelTemplate tmpl = *it;
    menu->addAction(QStringLiteral("Delete “") + tmpl.name + QStringLiteral("”…"), this,
                    [this, tmpl] { m_model.setTemplateToDelete(tmpl); });
    return menu;
}

void SidebarView::keyPressEvent(QKeyEvent* event)
{
    // Both keys stop here even when there is no base template to propose.
    if (event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Backspace) {
        deleteBase();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void SidebarView::contextMenuEvent(QContextMenuEvent* event)
{
    // popup returns at once, which is why the menu has to live on the heap.
    if (QMenu* menu = contextMenuFor(itemAt(event->pos())))
        menu->popup(event->globalPos());
}

} // namespace Tagsmith::Design
