// The scroll wheel over a control in a scrolling panel: a control the user
// hasn't clicked or tabbed into is left as it is and the panel scrolls; a
// focused one takes the wheel.
#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/LengthField.h"
#include "Tagsmith/Kit/WheelGuard.h"
#include "TestSupportWidgets/Wheel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

using namespace Tagsmith;
using TagsmithTest::turnWheel;

// Runs each kind of control through the same steps: a turn down and a turn up without focus, then
// a turn down with focus. The test doesn't call guardWheel() itself, so the panel has to bring the
// guard along.
TEST(WheelGuard, AControlWithoutFocusLeavesTheWheelToThePanel)
{
    Kit::Column panel;
    panel.resize(300, 240);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // The gap above each control, 260, is larger than the panel's height of 240, so even the first
    // control has to be scrolled to.
    const auto spaced = [column](QWidget* control) {
        column->addSpacing(260);
        column->addWidget(control);
        return control;
    };
    // The starting values leave room for a turn down: the menu is on the first of three entries,
    // and the numbers, the slider and the date are away from their ends. At an end, a focused
    // control would stay the same and the last check would fail.
    auto* menu = new QComboBox;
    menu->addItems({"A7", "A2", "#10"});
    auto* spin = new QSpinBox;
    spin->setValue(5);
    auto* decimal = new QDoubleSpinBox;
    decimal->setValue(2.5);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setValue(50);
    auto* date = new QDateEdit(QDate(2026, 3, 14));
    auto* length = new Kit::LengthField("Width", 3);
    length->setValue(180, VodudAde::LengthUnit::inches);
    // The value is read through a function that gives a QVariant, so one loop can compare an
    // index, a number, a date or a text.
    struct Case {
        const char* kind;
        QWidget* control;
        std::function<QVariant()> value;
        bool takesWheel; // once focused
    } cases[] = {
        {"drop-down", spaced(menu), [menu] { return QVariant(menu->currentIndex()); }, true},
        {"spin box", spaced(spin), [spin] { return QVariant(spin->value()); }, true},
        {"double spin box", spaced(decimal), [decimal] { return QVariant(decimal->value()); }, true},
        {"slider", spaced(slider), [slider] { return QVariant(slider->value()); }, true},
        {"date", spaced(date), [date] { return QVariant(date->date()); }, true},
        {"length field", spaced(length), [length] { return QVariant(length->edit()->text()); }, false},
    };
    // Leaves room to scroll down past the last control too.
    column->addSpacing(400);
    panel.setWidget(content);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    QScrollBar* bar = panel.verticalScrollBar();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The round before left its control with the focus; this one has to begin with no control
        // focused.
        panel.setFocus();
        panel.ensureWidgetVisible(c.control, 0, 60);
        const int scrolled = bar->value();
        const QVariant before = c.value();
        // With the bar at either end, one of the two turns below couldn't move it, and the
        // scrolling checks would fail for the wrong reason.
        ASSERT_GT(scrolled, 0);
        ASSERT_LT(scrolled, bar->maximum());

        EXPECT_TRUE(turnWheel(c.control));
        EXPECT_EQ(c.value(), before) << "the control was left alone";
        EXPECT_GT(bar->value(), scrolled) << "the panel scrolled down";
        EXPECT_FALSE(c.control->hasFocus()) << "the wheel gave no focus";
        // The turn moved the control, perhaps out of view, so it is brought back before the turn
        // the other way.
        panel.ensureWidgetVisible(c.control, 0, 60);
        const int up = bar->value();
        EXPECT_TRUE(turnWheel(c.control, -1));
        EXPECT_EQ(c.value(), before);
        EXPECT_LT(bar->value(), up) << "and up";

        // Clicked or tabbed into, the control takes the wheel itself.
        panel.ensureWidgetVisible(c.control, 0, 60);
        c.control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.control->hasFocus(); }, 2000));
        // Read after the focus has moved, since a panel may scroll to show the control that gets
        // it.
        const int focused = bar->value();
        turnWheel(c.control);
        if (c.takesWheel) {
            EXPECT_NE(c.value(), before) << "a focused control takes the wheel";
            EXPECT_EQ(bar->value(), focused) << "and the panel stays";
        } else {
            EXPECT_EQ(c.value(), before);
            EXPECT_GT(bar->value(), focused) << "a text field never takes the wheel";
        }
    }
}

// A turn over a control outside any scrolling panel is lost, as over a label.
TEST(WheelGuard, AControlOutsideAPanelIsLeftAlone)
{
    // No scrolling panel here installs the guard, so the test does.
    Kit::guardWheel();
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* menu = new QComboBox;
    menu->addItems({"One", "Two", "Three"});
    // Takes the focus, which the window might otherwise give to the menu as its first control.
    auto* other = new QSpinBox;
    column->addWidget(menu);
    column->addWidget(other);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }, 2000));
    turnWheel(menu);
    EXPECT_EQ(menu->currentIndex(), 0);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(menu->focusPolicy(), Qt::StrongFocus) << "so that the wheel gives it no focus";
    // The only line edit in this window is the one inside the spin box: a part of a control isn't
    // itself taken for one.
    EXPECT_TRUE(Kit::takesWheel(menu));
    EXPECT_FALSE(Kit::takesWheel(window.findChild<QLineEdit*>()));
}
