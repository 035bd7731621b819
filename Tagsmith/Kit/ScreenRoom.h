#pragma once
// Windows on screens smaller than their designed size: the room a screen
// leaves a window, and sheets whose content scrolls inside that room. Where
// the screen has room, a window keeps its designed size, pixel for pixel.
#include <QSize>

class QDialog;
class QWidget;

namespace Tagsmith::Kit {

// What a window's frame takes around its content: the title bar above, a
// border on the other sides.
inline constexpr QSize windowFrame{8, 40};

// The content size a window shown on the screen of `near` (or the primary
// screen) can have: the screen's available area less the window's frame.
QSize screenRoom(const QWidget* near);
// `designed`, made no wider and no taller than the room of `near`.
QSize fittedToScreen(QSize designed, const QWidget* near);

// The main window's designed size.
inline constexpr QSize mainWindowSize{1240, 780};
// The least size of a part of the main window: `designed` where the screen
// of `near` has room for the window at its designed size; else `small`, so
// that the window fits the screen and the part's own lists and panels
// scroll instead.
QSize leastSize(QSize designed, QSize small, const QWidget* near);

// Fixes `sheet` at `designed` size, or at the room its screen leaves where
// that is smaller, and returns the widget to lay the sheet's content on: a
// scroll area without a frame holds it, and shows scroll bars only where
// the content does not fit.
QWidget* scrollingBody(QDialog* sheet, QSize designed);

} // namespace Tagsmith::Kit
