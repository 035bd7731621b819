#include "Tagsmith/Kit/ScreenRoom.h"

#include "Tagsmith/Kit/WheelGuard.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace Tagsmith::Kit {

QSize screenRoom(const QWidget* near)
{
    const QScreen* screen = near ? near->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    // A screen too small for any window still gets a usable one, scrolling.
    return (screen->availableGeometry().size() - windowFrame).expandedTo(QSize(320, 240));
}

QSize fittedToScreen(QSize designed, const QWidget* near)
{
    return designed.boundedTo(screenRoom(near));
}

QSize leastSize(QSize designed, QSize small, const QWidget* near)
{
    const QSize room = screenRoom(near);
    return room.width() >= mainWindowSize.width() && room.height() >= mainWindowSize.height() ? designed : small;
}

QWidget* scrollingBody(QDialog* sheet, QSize designed)
{
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(sheet);
    scroll->setObjectName(QStringLiteral("sheetScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The sheet's first field, not the scroll area, takes the focus.
    holdControls(scroll);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("sheetBody"));
    scroll->setWidget(body);
    layout->addWidget(scroll);
    // The parent is the window the sheet opens over, on the screen it opens on.
    sheet->setFixedSize(fittedToScreen(designed, sheet->parentWidget() ? sheet->parentWidget() : sheet));
    return body;
}

} // namespace Tagsmith::Kit
