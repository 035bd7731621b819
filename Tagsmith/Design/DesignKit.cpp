/*
 * Builds the tab's small widgets and exposes painted views to assistive technology. For the
 * latter, itemsFactory() recognises a widget that implements AccessibleItems and wraps it in an
 * ItemsWidget, which hands out one ItemInterface per index. An ItemInterface keeps the widget and
 * its index, no copy of the item, and asks the widget for its list again on each query, so names,
 * rectangles and selection follow the view without any notice from it. installAccessibleItems()
 * must have run before the widget's interface is first asked for, or Qt gives it the ordinary one.
 */
#include "Tagsmith/Design/DesignKit.h"

#include "Tagsmith/Shell/SymbolImage.h"
#include "Tagsmith/Shell/ViewStyle.h"

#include <QAccessibleActionInterface>
#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace Tagsmith::Design {

QColor accent(const QWidget* widget)
{
    return widget->palette().color(QPalette::Highlight);
}

QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

Section::Section(const QString& title, QWidget* parent) : QGroupBox(title, parent)
{
    m_column = new QVBoxLayout(this);
    m_form = new QFormLayout;
    // Fields that may grow fill the row, whatever the platform style's own form policy is.
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_column->addLayout(m_form);
    m_footer = captionLabel({}, this);
    m_footer->hide();
    m_column->addWidget(m_footer);
}

void Section::setFooter(const QString& text)
{
    m_footer->setText(text);
    m_footer->setVisible(!text.isEmpty());
}

Column::Column(QWidget* parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

bool Column::viewportEvent(QEvent* event)
{
    // The viewport also resizes when the vertical scroll bar comes or goes, so the cap follows the
    // width that is left. It is set before the base class handles the event, which then sizes the
    // content within the new limit; widget() is null until content is set.
    if (event->type() == QEvent::Resize && widget())
        widget()->setMaximumWidth(viewport()->width());
    return QScrollArea::viewportEvent(event);
}

QLabel* captionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    ViewStyle::scaleFont(label, 0.85);
    ViewStyle::makeSecondary(label);
    return label;
}

SymbolText::SymbolText(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(16, 16);
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
}

void SymbolText::set(const QString& symbol, const QString& text, const QColor& color)
{
    // Only a new symbol or colour needs a new pixmap; a change of text alone keeps the old one.
    if (symbol != m_symbol || color != m_color)
        m_icon->setPixmap(SymbolImage::pixmap(symbol, 16, color, devicePixelRatioF()));
    m_symbol = symbol;
    m_color = color;
    m_text->setText(text);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, color);
    m_text->setPalette(palette);
}

QString SymbolText::text() const
{
    return m_text->text();
}

QToolButton* symbolButton(const QString& symbol, const QString& accessibleName, const QString& help, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(SymbolImage::icon(symbol, button->palette().color(QPalette::ButtonText)));
    button->setAccessibleName(accessibleName);
    button->setToolTip(help);
    return button;
}

QButtonGroup* segmented(QWidget* parent, QHBoxLayout* row, const QList<std::pair<QString, QString>>& choices,
                        bool icons)
{
    // The group keeps at most one button checked; none is checked here, so the first choice is the
    // caller's to set.
    auto* group = new QButtonGroup(parent);
    group->setExclusive(true);
    row->setSpacing(0);
    for (int i = 0; i < choices.size(); ++i) {
        auto* button = new QToolButton(parent);
        button->setCheckable(true);
        if (icons) {
            button->setIcon(SymbolImage::icon(choices[i].first, parent->palette().color(QPalette::ButtonText)));
            button->setAccessibleName(choices[i].second);
            button->setToolTip(choices[i].second);
        } else {
            button->setText(choices[i].first);
        }
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The explicit id matches the choice's index; without it the group would give out negative
        // ids from -2 down.
        group->addButton(button, i);
        row->addWidget(button);
    }
    return group;
}

// MARK: - Accessible parts of painted views

namespace {

// One painted part as seen by a screen reader. The QPointer turns null when the widget is
// destroyed, and from then on each lookup finds nothing and the answers fall back to empty values.
class ItemInterface : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ItemInterface(QAccessibleInterface* parent, QWidget* widget, int index)
        : m_parent(parent), m_widget(widget), m_index(index)
    {
    }
    // An item exists only while its index is in the current list: when a list shrinks from five to
    // three, indexes 3 and 4 turn invalid but keep their interfaces.
    bool isValid() const override { return item().has_value(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_parent->window(); }
    QAccessibleInterface* parent() const override { return m_parent; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        const auto it = item();
        if (!it)
            return {};
        if (t == QAccessible::Name)
            return it->name;
        if (t == QAccessible::Value)
            return it->value;
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const auto it = item();
        if (!it || !m_widget)
            return {};
        return QRect(m_widget->mapToGlobal(it->rect.topLeft()), it->rect.size());
    }
    QAccessible::Role role() const override
    {
        const auto it = item();
        return it ? it->role : QAccessible::NoRole;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const auto it = item();
        if (it && it->selected) {
            s.selectable = true;
            s.selected = true;
        }
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast moves the pointer to the second base class; a plain this would reach the caller
        // as the wrong one.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override
    {
        auto* items = dynamic_cast<AccessibleItems*>(m_widget.data());
        return QStringList{pressAction()} + (items ? items->accessibleActions(m_index) : QStringList());
    }
    void doAction(const QString& name) override
    {
        if (name != pressAction()) {
            if (auto* items = dynamic_cast<AccessibleItems*>(m_widget.data()))
                items->doAccessibleAction(m_index, name);
            return;
        }
        // The item is a copy held through the call, so press may change the view's list while it
        // runs.
        if (const auto it = item(); it && it->press)
            it->press();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    std::optional<AccessibleItem> item() const
    {
        // A null widget passes through dynamic_cast as null, so one test covers both a destroyed
        // widget and one without items.
        auto* items = dynamic_cast<AccessibleItems*>(m_widget.data());
        if (!items)
            return std::nullopt;
        const QList<AccessibleItem> all = items->accessibleItems();
        if (m_index < 0 || m_index >= all.size())
            return std::nullopt;
        return all[m_index];
    }
    QAccessibleInterface* m_parent;
    QPointer<QWidget> m_widget;
    int m_index;
};

// Keeps the child interfaces it has made, so an index gives the same pointer each time while the
// widget's items change.
class ItemsWidget : public QAccessibleWidget {
public:
    explicit ItemsWidget(QWidget* widget) : QAccessibleWidget(widget) {}
    ~ItemsWidget() override
    {
        // QAccessibleInterface has a protected destructor, so the children are deleted by the type
        // child() created.
        for (QAccessibleInterface* child : m_children)
            delete static_cast<ItemInterface*>(child);
    }
    int childCount() const override { return int(items().size()); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Missing children are made in order up to the index, which keeps list position and item
        // index equal: asking for 3 first makes 0, 1, 2 and 3.
        while (m_children.size() <= index)
            m_children.append(new ItemInterface(const_cast<ItemsWidget*>(this), widget(), int(m_children.size())));
        return m_children[index];
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return int(m_children.indexOf(const_cast<QAccessibleInterface*>(child)));
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        const QList<AccessibleItem> all = items();
        // Searched from the back, so where items overlap the later one wins.
        for (int i = int(all.size()) - 1; i >= 0; --i)
            if (all[i].rect.contains(local))
                return child(i);
        return nullptr;
    }

private:
    QList<AccessibleItem> items() const
    {
        auto* provider = dynamic_cast<AccessibleItems*>(widget());
        return provider ? provider->accessibleItems() : QList<AccessibleItem>{};
    }
    mutable QList<QAccessibleInterface*> m_children;
};

QAccessibleInterface* itemsFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && dynamic_cast<AccessibleItems*>(widget))
        return new ItemsWidget(widget);
    // Null leaves the object to the other factories, so ordinary widgets keep their usual
    // interfaces.
    return nullptr;
}

} // namespace

void installAccessibleItems()
{
    static const bool installed = [] {
        QAccessible::installFactory(itemsFactory);
        return true;
    }();
    (void)installed;
}

} // namespace Tagsmith::Design
