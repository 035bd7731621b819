#pragma once
// The scroll wheel as the window system hands it over: to the widget under
// the pointer, passed on to its parents while nobody takes it, and giving
// focus to a widget whose focus policy takes it from the wheel.
#include <QApplication>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWidget>

namespace TagsmithTest {

// Turns the wheel `notches` towards the user (down the page; negative: up)
// with the pointer at `point` of `over`. True when somebody took the turn.
inline bool turnWheel(QWidget* over, QPoint point, int notches = 1)
{
    QWidget* window = over->window();
    const QPoint inWindow = over->mapTo(window, point);
    QWidget* target = window->childAt(inWindow);
    if (!target)
        target = window;
    const QPoint local = target->mapFrom(window, inWindow);
    QWheelEvent wheel(QPointF(local), QPointF(target->mapToGlobal(local)), QPoint(), QPoint(0, -120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    return QApplication::instance()->notify(target, &wheel) && wheel.isAccepted();
}

// The same over the middle of `over`.
inline bool turnWheel(QWidget* over, int notches = 1)
{
    return turnWheel(over, over->rect().center(), notches);
}

} // namespace TagsmithTest
