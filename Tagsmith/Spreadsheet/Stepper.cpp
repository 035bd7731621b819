/*
 * Keeps a whole number and the enabled state of two arrow buttons in step. Clicks and the Up and
 * Down keys both go through stepBy(), which clamps, refreshes the buttons and emits stepped();
 * setValue() neither clamps nor emits, so an owner can write a stored number back without starting
 * a loop.
 */
#include "Tagsmith/Spreadsheet/Stepper.h"

#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace Tagsmith::Spreadsheet {

Stepper::Stepper(int least, int most, QWidget* parent)
    : QWidget(parent), m_least(least), m_most(most), m_value(least)
{
    setFocusPolicy(Qt::TabFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const auto arrow = [this, column](Qt::ArrowType type, int steps, const QString& name) {
        auto* button = new QToolButton(this);
        button->setArrowType(type);
        button->setFixedSize(20, 13);
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAccessibleName(name);
        column->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, steps] { stepBy(steps); });
        return button;
    };
    m_up = arrow(Qt::UpArrow, 1, QStringLiteral("Increment"));
    m_down = arrow(Qt::DownArrow, -1, QStringLiteral("Decrement"));
    sync();
}

void Stepper::setValue(int value)
{
    m_value = value;
    sync();
}

void Stepper::stepBy(int steps)
{
    // The sum is clamped rather than the old value, so with a range of 1 to 999 a stored 1500
    // lands on 999 whichever way the user steps.
    const int next = std::clamp(m_value + steps, m_least, m_most);
    if (next == m_value)
        return;
    m_value = next;
    sync();
    emit stepped(next);
}

void Stepper::sync()
{
    m_up->setEnabled(m_value < m_most);
    m_down->setEnabled(m_value > m_least);
}

void Stepper::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up)
        stepBy(1);
    else if (event->key() == Qt::Key_Down)
        stepBy(-1);
    else
        QWidget::keyPressEvent(event);
}

} // namespace Tagsmith::Spreadsheet
