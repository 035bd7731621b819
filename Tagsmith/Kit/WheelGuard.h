#pragma once
// The scroll wheel over a drop-down, a spin box or a slider changes that
// control only once the user has clicked or tabbed into it; until then the
// wheel scrolls the panel around it. Side panels are scrolled past their
// menus all the time, and a menu that took the wheel on its way changed the
// design without a word.
class QAbstractScrollArea;
class QWidget;

namespace Tagsmith::Kit {

// Installs, once for the application, the filter that holds the wheel back
// from controls without focus: controls made before and after alike. The
// main window and every scrolling panel call it, so that a panel built on
// its own (a test) behaves as it does in the window.
void guardWheel();

// Whether `widget` is a control the wheel changes (and so one that takes the
// wheel only with focus): a drop-down, a spin box or a slider, not a scroll bar.
bool takesWheel(const QWidget* widget);

// Makes `area` a panel of controls: it takes no focus of its own (its
// controls do, and it follows them into view, where the area itself would be
// a stop of Tab with nothing to show), and it scrolls under the wheel over a
// control without focus.
void holdControls(QAbstractScrollArea* area);

} // namespace Tagsmith::Kit
