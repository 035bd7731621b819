#pragma once
// Keyboard focus a user can follow: Tab and Shift+Tab go through a window's
// controls in reading order (the order its layouts show them, top to bottom
// and left to right, a panel at a time), whatever order they were made in,
// and the control that has focus wears a ring in the accent colour, also
// the ones the style marks faintly or not at all (flat buttons, lists, the
// canvases and grids).
#include <QList>
#include <QString>
#include <optional>

class QWidget;

namespace Tagsmith::Kit {

// Installs, once for the application, the ring, the reading order of Tab
// and the rule that a focused control's own keys (a drop-down's Alt+Down, a
// spin box's arrows) win over the window's shortcuts. The main window calls
// it.
void followKeyboardFocus();

// The controls under `root` that Tab stops at, in reading order; hidden
// panels and other windows left out. A compound control (a spin box) stands
// for its parts.
QList<QWidget*> readingOrder(QWidget* root);
// Chains the controls of `window` in reading order.
void putInReadingOrder(QWidget* window);

// The widget the focus ring is drawn around for the focused widget: the
// compound control the focused part belongs to (a spin box for its text).
QWidget* focusOwner(QWidget* focused);
// The ring's widget while it shows, else none (tests look at it).
QWidget* focusRing();

// The place of the focused control in a panel that is about to be built
// again (a line's editor for another kind of value, or for the next line):
// hidden while it has the focus, the old panel would hand the focus on to
// whatever control follows it, and the next key would work that one.
class FocusPlace {
public:
    // Where the focus is under `panel`; none when it is elsewhere.
    static std::optional<FocusPlace> of(QWidget* panel);
    // Gives the focus to the control of the shown `panel` in this place:
    // the one of the same kind and name, else the one as far along the
    // reading order, else the panel's last. False when it has no control.
    bool give(QWidget* panel) const;

private:
    QString m_name;       // the control's kind and name
    qsizetype m_same = 0; // how many controls of that name come before it
    qsizetype m_index = 0; // where it stands in the reading order
};

} // namespace Tagsmith::Kit
