#pragma once
// A panel's choices worked from the keyboard, as a user who doesn't reach
// for the mouse works them: each drop-down and toggle given the focus and
// changed with a key, and then the name of the control that has the focus.
#include "Tagsmith/Kit/KeyboardFocus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace TagsmithTest {

// What a user knows a control by: its spoken name, else its own text, else
// the title of its row.
inline QString shownName(const QWidget* control)
{
    QString name = control->accessibleName();
    if (auto* button = qobject_cast<const QAbstractButton*>(control); button && name.isEmpty())
        name = button->text();
    if (name.isEmpty())
        for (const QLabel* label : control->window()->findChildren<QLabel*>())
            if (label->buddy() == control) {
                name = label->text();
                break;
            }
    return QString::fromLatin1(control->metaObject()->className()) + QStringLiteral(" “") + name
        + QStringLiteral("”");
}

// The drop-downs and toggles under `panel` a user can work now.
inline QList<QWidget*> choiceControls(QWidget* panel)
{
    QList<QWidget*> controls;
    for (QWidget* widget : panel->findChildren<QWidget*>()) {
        if (!widget->isVisible() || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus))
            continue;
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if (qobject_cast<QComboBox*>(widget) || (button && button->isCheckable()))
            controls << widget;
    }
    return controls;
}

// The first control under `panel` a user knows by `name` and can work now.
inline QWidget* choiceNamed(QWidget* panel, const QString& name)
{
    for (QWidget* control : choiceControls(panel))
        if (shownName(control) == name)
            return control;
    return nullptr;
}

// Gives `control` the focus and changes it with a key: a drop-down to its
// next choice (its previous one from the last), a toggle with Space.
inline void changeByKeyboard(QWidget* control)
{
    control->setFocus(Qt::TabFocusReason);
    if (auto* menu = qobject_cast<QComboBox*>(control)) {
        bool later = false;
        for (int i = menu->currentIndex() + 1; i < menu->count() && !later; ++i)
            later = menu->model()->flags(menu->model()->index(i, 0)).testFlag(Qt::ItemIsEnabled);
        QTest::keyClick(menu, later ? Qt::Key_Down : Qt::Key_Up);
    } else {
        QTest::keyClick(control, Qt::Key_Space);
    }
    QApplication::processEvents();
}

// Works every drop-down and toggle under `panel` from the keyboard with
// `change`, `rounds` times over, and checks after each that the focus
// stayed on it, or on the control of that name that took its place when
// part of the panel was built again. Returns the names of the controls.
inline QStringList expectChoicesKeepTheFocus(QWidget* panel, int rounds = 1,
                                             const std::function<void(QWidget*)>& change = changeByKeyboard)
{
    QStringList names;
    for (QWidget* control : choiceControls(panel))
        names << shownName(control);
    names.removeDuplicates();
    for (int round = 0; round < rounds; ++round)
        for (const QString& name : std::as_const(names)) {
            QWidget* control = choiceNamed(panel, name);
            if (!control)
                continue; // gone with an earlier change
            change(control);
            QWidget* focused = QApplication::focusWidget();
            EXPECT_TRUE(focused) << name.toStdString() << " left the focus nowhere";
            if (!focused)
                continue;
            QWidget* owner = Tagsmith::Kit::focusOwner(focused);
            EXPECT_TRUE(panel->isAncestorOf(owner) && owner->isVisible()) << name.toStdString();
            EXPECT_EQ(shownName(owner).toStdString(), name.toStdString());
        }
    return names;
}

} // namespace TagsmithTest
