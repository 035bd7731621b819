// Keyboard focus a user can follow: the ring around the focused control,
// clear in light and dark palettes on every kind of control, and Tab in
// reading order whatever order the controls were made in.
#include "Tagsmith/Kit/KeyboardFocus.h"
#include "Tagsmith/Kit/Style.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Tagsmith;

namespace {

// A control that paints itself and draws no focus of its own.
class Painted : public QWidget {
public:
    // Stands for custom-drawn controls, which show no sign of focus themselves, so the pixels that
    // change in the test can only come from the ring.
    Painted()
    {
        // A plain QWidget has no focus policy, and Tab and clicks would pass it by.
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(120, 60);
    }

protected:
    // The fill is the same with and without focus, and Base follows the palette under test, so the
    // ring is measured against a light and a dark ground.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), palette().color(QPalette::Base)); }
};

// setColor() without a colour group sets the role for active, inactive and disabled widgets alike,
// so the colours hold whatever state the window is in.
QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    return dark;
}

// Pixels of the owner's area that a clear mark changed: far from what was
// there without focus.
int markedPixels(const QImage& before, const QImage& after)
{
    // Takes the largest difference of the three channels, so a mark of similar brightness but
    // another hue still counts. The dark palette's Highlight (42, 130, 218) over its Base (30, 30,
    // 30) differs by 12, 100 and 188: 188 reaches 80, and the pixel counts.
    int count = 0;
    // The smaller height and width keep both reads inside their image should the two grabs differ
    // in size.
    for (int y = 0; y < std::min(before.height(), after.height()); ++y)
        for (int x = 0; x < std::min(before.width(), after.width()); ++x) {
            const QColor a = before.pixelColor(x, y), b = after.pixelColor(x, y);
            if (std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())})
                >= 80)
                ++count;
        }
    return count;
}

} // namespace

// For each control the test grabs a picture with the focus elsewhere and one with the focus on it,
// then counts the pixels that changed clearly. The palette belongs to the whole application, so it
// is saved first and put back at the end.
TEST(KeyboardFocus, TheFocusedControlWearsAClearRingInEitherPalette)
{
    Kit::followKeyboardFocus();
    const QPalette light = QApplication::palette();
    for (const bool darkened : {false, true}) {
        SCOPED_TRACE(darkened ? "dark" : "light");
        // The light pass uses the style's standard palette, not the saved one, which may follow
        // the desktop's theme.
        QApplication::setPalette(darkened ? darkPalette() : QApplication::style()->standardPalette());
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* flat = new QToolButton;
        flat->setText("Flat");
        flat->setAutoRaise(true);
        flat->setFocusPolicy(Qt::TabFocus);
        auto* prominent = new QPushButton("Print");
        Kit::makeProminent(prominent);
        auto* field = new QLineEdit("Text");
        auto* menu = new QComboBox;
        menu->addItem("Choice");
        auto* spin = new QSpinBox;
        auto* list = new QListWidget;
        list->setFixedHeight(60);
        auto* painted = new Painted;
        const QList<QWidget*> controls{flat, prominent, field, menu, spin, list, painted};
        for (QWidget* control : controls)
            column->addWidget(control);
        // A place to park the focus. It stays out of the list of controls because it is never
        // measured.
        auto* rest = new QPushButton("Rest");
        column->addWidget(rest);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        // hasFocus() is true only in the active window, so the focus checks below need the
        // activation to have gone through.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        for (QWidget* control : controls) {
            SCOPED_TRACE(control->metaObject()->className());
            // Moves the focus away before the first picture: without it a control focused when the
            // window opened would wear the ring in both pictures, and no pixel would differ.
            rest->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            // grab() draws the widget with its children, so a ring that is a child of the control
            // shows in the second picture.
            const QImage without = control->grab().toImage();
            control->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(QTest::qWaitFor([&] { return control->hasFocus(); }, 2000));
            QWidget* ring = Kit::focusRing();
            ASSERT_TRUE(ring);
            EXPECT_EQ(ring->parentWidget(), control) << "around the control, not a part of it";
            // Geometry is in the parent's coordinates, so a ring that covers the whole control
            // starts at 0, 0: for the painted one that is 120 by 60.
            EXPECT_EQ(ring->geometry(), control->rect());
            // Child widgets are stacked in the order of children(), the last one on top.
            EXPECT_EQ(control->children().last(), ring) << "above the control's own parts";
            // For the painted control the count must reach 120 + 60 = 180 pixels.
            const QImage with = control->grab().toImage();
            // At least most of the way round.
            EXPECT_GE(markedPixels(without, with), control->width() + control->height());
        }
    }
    QApplication::setPalette(light);
}

// An alert's row of buttons hands its focus to the default button: the ring
// goes round that button, not round the whole row (where it looked like an
// empty field beside "OK").
TEST(KeyboardFocus, AnAlertsDefaultButtonWearsTheRing)
{
    Kit::followKeyboardFocus();
    QWidget window;
    window.resize(600, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* box = new QMessageBox(&window);
    // The box deletes itself once closed, so neither it nor its button may be used after the
    // close() at the end.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setText("Not every page was read");
    box->setInformativeText("Reading this PDF took too long.");
    box->setWindowModality(Qt::WindowModal);
    box->setStandardButtons(QMessageBox::Ok);
    // open() returns at once, where exec() would hold the test until someone closed the box.
    box->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    // The button gets the focus while events are handled, some time after the box is exposed, so
    // the test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ok->hasFocus(); }, 2000));
    QWidget* ring = Kit::focusRing();
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->parentWidget(), ok);
    EXPECT_EQ(ring->geometry(), ok->rect());
    box->close();
}

// Checks the order twice: as readingOrder() lists it, and as the Tab key really walks it.
TEST(KeyboardFocus, TabGoesInReadingOrderWhateverTheOrderOfMaking)
{
    Kit::followKeyboardFocus();
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    row->addLayout(left);
    row->addLayout(right);
    // Made right column first, and the left column's middle field last.
    auto* rightTop = new QLineEdit("right top");
    auto* rightBottom = new QPushButton("right bottom");
    right->addWidget(rightTop);
    right->addWidget(rightBottom);
    auto* leftTop = new QSpinBox;
    auto* leftBottom = new QPushButton("left bottom");
    left->addWidget(leftTop);
    left->addWidget(leftBottom);
    auto* leftMiddle = new QComboBox;
    // Index 1 puts the drop-down between the two controls already there. The order of making is
    // thus right top, right bottom, left top, left bottom, left middle, which differs from the
    // reading order at every place.
    left->insertWidget(1, leftMiddle);
    const QList<QWidget*> reading{leftTop, leftMiddle, leftBottom, rightTop, rightBottom};
    // Asked before the window is shown, so the answer can't depend on the window being on the
    // screen.
    EXPECT_EQ(Kit::readingOrder(&window), reading);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    leftTop->setFocus(Qt::TabFocusReason);
    // The walk starts with the control already focused, so five controls need four presses of Tab.
    QList<QWidget*> walked{leftTop};
    for (int i = 1; i < reading.size(); ++i) {
        // Each press goes to the widget focused at that moment, as a real key would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << Kit::focusOwner(QApplication::focusWidget());
    }
    EXPECT_EQ(walked, reading);
    // The walk ended on the right column's button, so one step back lands on the field above it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(Kit::focusOwner(QApplication::focusWidget()), rightTop) << "Shift+Tab goes back";
}
