/*
 * Lets assistive technology see the parts a widget paints itself as accessible children, each with
 * a name, value, role, place and actions. The factory gives any widget that implements
 * AccessibleItems an ItemsWidget, which hands out one ItemInterface per index. Both ask the widget
 * for its current list whenever they are called, so what they report follows the widget without
 * any notice from it. Actions take the same way back, to the item's own press function or to the
 * widget with the item's index.
 */
#include "Tagsmith/Kit/AccessibleItems.h"

#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

namespace Tagsmith::Kit {

namespace {

// Stands for a position in the widget's list, not for a particular item: when the list changes,
// the same interface describes whatever is now at that index. Past the end of a shorter list it
// turns invalid and its answers become empty.
class ItemInterface : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ItemInterface(QAccessibleInterface* parent, QWidget* widget, int index)
        : m_parent(parent), m_widget(widget), m_index(index)
    {
    }
    bool isValid() const override { return item().has_value(); }
    // An item has no QObject behind it, so it can be reached only through its parent's child
    // functions.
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
        // Items give their place in the widget's coordinates, while accessibility asks for screen
        // coordinates. Only the corner needs mapping; the size stays.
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
        // The cast matters: with two base classes the action part lies at another address than the
        // object's start, and a void pointer can't be adjusted later.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override
    {
        auto* items = dynamic_cast<AccessibleItems*>(m_widget.data());
        return QStringList{pressAction()} + (items ? items->accessibleActions(m_index) : QStringList());
    }
    void doAction(const QString& name) override
    {
        // Names other than the press action are the widget's own and go back to it with the index.
        if (name != pressAction()) {
            if (auto* items = dynamic_cast<AccessibleItems*>(m_widget.data()))
                items->doAccessibleAction(m_index, name);
            return;
        }
        // The item is a copy held until the call is over, so press may change the widget's list
        // while it runs.
        if (const auto it = item(); it && it->press)
            it->press();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    std::optional<AccessibleItem> item() const
    {
        auto* items = dynamic_cast<AccessibleItems*>(m_widget.data());
        if (!items)
            return std::nullopt;
        const QList<AccessibleItem> all = items->accessibleItems();
        // The index was in range when the interface was made, but the list may have shrunk since.
        if (m_index < 0 || m_index >= all.size())
            return std::nullopt;
        return all[m_index];
    }
    QAccessibleInterface* m_parent;
    // Becomes null when the widget is destroyed, and the casts above then give null too, so the
    // item reads as gone.
    QPointer<QWidget> m_widget;
    int m_index;
};

class ItemsWidget : public QAccessibleWidget {
public:
    explicit ItemsWidget(QWidget* widget) : QAccessibleWidget(widget) {}
    ~ItemsWidget() override
    {
        // The children belong to this object. The cast is needed because the destructor of
        // QAccessibleInterface is protected; it holds because child() puts nothing but
        // ItemInterface objects in the list.
        for (QAccessibleInterface* child : m_children)
            delete static_cast<ItemInterface*>(child);
    }
    int childCount() const override { return int(items().size()); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Fills the list up to the index asked for, so position and index always agree: asking for
        // 2 first makes 0, 1 and 2. Later calls return the same pointers, and none is removed when
        // the widget's list shrinks.
        while (m_children.size() <= index)
            m_children.append(new ItemInterface(const_cast<ItemsWidget*>(this), widget(), int(m_children.size())));
        return m_children[index];
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Finds only interfaces child() has already made; any other pointer gives -1.
        return int(m_children.indexOf(const_cast<QAccessibleInterface*>(child)));
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        const QList<AccessibleItem> all = items();
        // Goes from last to first, so where two items overlap the later one is found.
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

// Qt asks this for objects of many kinds. Returning null leaves those without AccessibleItems to
// the other factories.
QAccessibleInterface* itemsFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && dynamic_cast<AccessibleItems*>(widget))
        return new ItemsWidget(widget);
    return nullptr;
}

} // namespace

void installAccessibleItems()
{
    // A local static is initialised once, even with several threads, so repeated calls don't
    // install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(itemsFactory);
        return true;
    }();
    (void)installed;
}

} // namespace Tagsmith::Kit
