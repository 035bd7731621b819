#pragma once
// Accessible children for views that paint their own parts (the canvas
// frames, the sheet positions, the colour swatches, the crop box): each part
// a rectangle with a name, a role and an action.
#include <QAccessible>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

namespace Tagsmith::Kit {

// The parts a painted view shows to assistive technology: each a rectangle
// in the view's coordinates with a name, a role and an action.
struct AccessibleItem {
    QString name;
    QString value;
    QRect rect;
    QAccessible::Role role = QAccessible::Button;
    bool selected = false;
    std::function<void()> press;
};

// Implemented by a painted view that has accessible parts.
class AccessibleItems {
public:
    virtual ~AccessibleItems() = default;
    virtual QList<AccessibleItem> accessibleItems() const = 0;
    // Further actions of the item at `index`, offered by name after the press.
    virtual QStringList accessibleActions(int) const { return {}; }
    virtual void doAccessibleAction(int, const QString&) {}
};

// Installs, once, the accessibility factory that gives every widget that
// implements AccessibleItems one child per item.
void installAccessibleItems();

} // namespace Tagsmith::Kit
