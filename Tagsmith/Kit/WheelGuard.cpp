#include "Tagsmith/Kit/WheelGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace Tagsmith::Kit {

namespace {

// A control without focus passes the wheel to the scroll areas around it,
// innermost first, until one of them scrolls; none scrolling, the turn is
// lost, as it is over a label.
bool scrollAround(QWidget* control, const QWheelEvent& wheel)
{
    for (QWidget* outer = control->parentWidget(); outer; outer = outer->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(outer)) {
            QWidget* viewport = area->viewport();
            QWheelEvent passed(viewport->mapFromGlobal(wheel.globalPosition()), wheel.globalPosition(),
                               wheel.pixelDelta(), wheel.angleDelta(), wheel.buttons(), wheel.modifiers(),
                               wheel.phase(), wheel.inverted(), wheel.source(), wheel.pointingDevice());
            passed.setTimestamp(wheel.timestamp());
            passed.setAccepted(false);
            QCoreApplication::sendEvent(viewport, &passed);
            if (passed.isAccepted())
                return true;
        }
        if (outer->isWindow())
            break;
    }
    return false;
}

class WheelGuard : public QObject {
public:
    using QObject::QObject;

    // A control whose focus policy lets the wheel give it focus would be
    // focused by the very turn this guard holds back.
    static void holdBack(QWidget* widget)
    {
        if (takesWheel(widget) && (widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish) {
            if (watched->isWidgetType())
                holdBack(static_cast<QWidget*>(watched));
            return false;
        }
        if (event->type() != QEvent::Wheel || !watched->isWidgetType())
            return false;
        auto* control = static_cast<QWidget*>(watched);
        if (!takesWheel(control) || control->hasFocus())
            return false;
        scrollAround(control, *static_cast<QWheelEvent*>(event));
        // Taken either way: the control never sees the turn.
        event->accept();
        return true;
    }
};

} // namespace

bool takesWheel(const QWidget* widget)
{
    if (qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    return qobject_cast<const QAbstractSlider*>(widget) && !qobject_cast<const QScrollBar*>(widget);
}

void holdControls(QAbstractScrollArea* area)
{
    area->setFocusPolicy(Qt::NoFocus);
    guardWheel();
}

void guardWheel()
{
    static QPointer<WheelGuard> guard;
    if (guard || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    guard = new WheelGuard(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(guard);
    for (QWidget* widget : QApplication::allWidgets())
        WheelGuard::holdBack(widget);
}

} // namespace Tagsmith::Kit
