// Every tab of the real window under the wheel and the keyboard: a control
// the user hasn't clicked or tabbed into is left alone by the wheel while
// its panel scrolls; Tab and Shift+Tab reach every control once, the tab
// strip and the toolbar included, and the focused one wears the ring; a
// choice made by keyboard keeps the focus; a tab's commands act only while
// that tab shows.
#include "Tagsmith/Kit/KeyboardFocus.h"
#include "Tagsmith/Kit/WheelGuard.h"
#include "Tagsmith/Models/EnvelopeModel.h"
#include "Tagsmith/Models/ShippingModel.h"
#include "Tagsmith/Shell/ContentView.h"
#include "Tagsmith/Shell/MainWindow.h"
#include "Tagsmith/Shell/TagsmithApp.h"
#include "TestSupportWidgets/BenchModelTestSupport.h"
#include "TestSupportWidgets/KeyboardChanges.h"
#include "TestSupportWidgets/Wheel.h"

#include "Addresses/PostalAddress.h"
#include "Envelopes/EnvelopeBook.h"
#include "TestSupport/Shipping/LabelPdfs.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QUndoStack>
#include <gtest/gtest.h>

using namespace Tagsmith;
using namespace TagsmithTest;
using Tab = BenchModel::Tab;

namespace {

struct WindowOfEveryTab : ::testing::Test {
    ModelFolder folder;
    std::unique_ptr<BenchModel> model;
    std::unique_ptr<TagsmithApp> shell;
    MainWindow* window = nullptr;

    void SetUp() override
    {
        folder.settings->setValue("welcomeSeen", true);
        model = folder.make();
        shell = std::make_unique<TagsmithApp>(*model);
        shell->showWindow();
        window = shell->window();
        // The designed size, whatever the test screen leaves: the whole toolbar shows.
        window->resize(1240, 780);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // A spreadsheet, so that its panel and the row stepper show.
        model->applyTable(VodudAde::SpreadsheetTable({"Name", "Price", "SKU"},
                                                     {{"Mug", "4.50", "A-1"}, {"Cup", "3.00", "A-2"}}, "stock.csv"));
        ASSERT_TRUE(waitForLabels(*model));
        // A label PDF on the converter and a card list, so that their side
        // panels show.
        folder.write("label.pdf", VodudAde::LabelPdfs::make(VodudAde::LabelPdfs::Case::letterTopHalf));
        auto& shipping = static_cast<ShippingModel&>(model->shipping());
        shipping.open(folder.path("label.pdf"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return shipping.hasPDF() && !shipping.scanning(); }, 20000));
        auto& envelopes = static_cast<EnvelopeModel&>(model->envelopes());
        VodudAde::EnvelopeBook book = envelopes.book();
        for (const QString name : {"Ann Lee", "Bo Diaz"}) {
            VodudAde::PostalAddress address = VodudAde::EnvelopeBook::blankAddress();
            address.id = QUuid::createUuid();
            address.name = name;
            address.street = "12 Main St";
            address.city = "Springfield";
            address.state = "IL";
            address.zip = "62704";
            book.addresses << address;
        }
        envelopes.setBook(book);
        model->setTab(Tab::design);
    }
    void TearDown() override
    {
        if (window)
            window->close();
        QApplication::processEvents();
        model->waitForWrites();
    }

    void show(Tab tab)
    {
        model->setTab(tab);
        for (int pass = 0; pass < 3; ++pass)
            QApplication::processEvents();
    }

    // What a turn of the wheel must never change: the design, the card
    // list and the converter's options.
    struct State {
        BenchModel::Snapshot bench;
        VodudAde::EnvelopeBook book;
        VodudAde::ShippingOptions shipping;
        bool operator==(const State&) const = default;
    };
    State state() const
    {
        return {model->snapshot(), static_cast<EnvelopeModel&>(model->envelopes()).book(),
                static_cast<ShippingModel&>(model->shipping()).options()};
    }
};

// Every sheet of the window, with the model's switch that opens it.
const struct {
    MainWindow::Sheet sheet;
    void (BenchModel::*show)(bool);
} sheets[] = {
    {MainWindow::Sheet::printerSetup, &BenchModel::setShowPrinterSetup},
    {MainWindow::Sheet::history, &BenchModel::setShowHistory},
    {MainWindow::Sheet::fnskuPaste, &BenchModel::setShowFNSKUPaste},
    {MainWindow::Sheet::packingSlips, &BenchModel::setShowPackingSlips},
    {MainWindow::Sheet::help, &BenchModel::setShowHelp},
    {MainWindow::Sheet::welcome, &BenchModel::setShowWelcome},
};

QVariant valueOf(QWidget* control)
{
    if (auto* menu = qobject_cast<QComboBox*>(control))
        return menu->currentIndex();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(control))
        return spin->text();
    if (auto* field = qobject_cast<QLineEdit*>(control))
        return field->text();
    if (auto* slider = qobject_cast<QAbstractSlider*>(control))
        return slider->value();
    return {};
}

QString nameOf(const QWidget* widget)
{
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->accessibleName().isEmpty())
        name += " “" + widget->accessibleName() + "”";
    else if (auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty())
        name += " “" + button->text() + "”";
    else if (!widget->objectName().isEmpty())
        name += " #" + widget->objectName();
    return name;
}

} // namespace

TEST_F(WindowOfEveryTab, TheWheelScrollsEveryPanelPastItsControls)
{
    // Short enough that every side panel scrolls.
    window->resize(1240, 560);
    for (const Tab tab : BenchModel::allTabs()) {
        SCOPED_TRACE(BenchModel::rawValue(tab).toStdString());
        show(tab);
        QWidget* view = window->content()->currentTabView();
        int turned = 0;
        for (QWidget* control : view->findChildren<QWidget*>()) {
            if (!Kit::takesWheel(control) || !control->isVisibleTo(window) || !control->isEnabled())
                continue;
            SCOPED_TRACE(nameOf(control).toStdString());
            QScrollArea* panel = nullptr;
            for (QWidget* up = control->parentWidget(); up && !panel; up = up->parentWidget())
                panel = qobject_cast<QScrollArea*>(up);
            if (panel)
                panel->ensureWidgetVisible(control, 0, 80);
            window->setFocus();
            QApplication::processEvents();
            const State before = state();
            const QVariant value = valueOf(control);
            QScrollBar* bar = panel ? panel->verticalScrollBar() : nullptr;
            const int scrolled = bar ? bar->value() : 0;
            // Down the panel, or up where it is at its end.
            const int notches = bar && bar->value() == bar->maximum() ? -1 : 1;
            turnWheel(control, notches);
            ++turned;
            EXPECT_EQ(valueOf(control), value) << "the control was left as it was";
            EXPECT_TRUE(state() == before) << "the design was left as it was";
            EXPECT_FALSE(control->hasFocus()) << "the wheel gave no focus";
            if (bar && bar->maximum() > 0) {
                EXPECT_NE(bar->value(), scrolled) << "the panel scrolled";
            }
        }
        if (tab == Tab::design || tab == Tab::data || tab == Tab::shipping || tab == Tab::envelopes) {
            EXPECT_GT(turned, 0) << "the tab's menus were found";
        }
    }
}

namespace {

// A control a user works with, whatever its focus policy.
bool isControl(const QWidget* widget)
{
    if (qobject_cast<const QScrollBar*>(widget))
        return false;
    if (auto* edit = qobject_cast<const QTextEdit*>(widget))
        return !edit->isReadOnly();
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget)
           || qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QAbstractSlider*>(widget)
           || qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractItemView*>(widget)
           || qobject_cast<const QPlainTextEdit*>(widget);
}

// A part of a larger control that takes the keys for it (a stepper's
// arrows, a spin box's text, the toolbar's overflow arrow).
bool isPartOfAControl(const QWidget* widget, const QWidget* window)
{
    if (widget->objectName() == "qt_toolbar_ext_button" || qobject_cast<const QHeaderView*>(widget))
        return true;
    for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
        if (up->focusProxy() && up->isAncestorOf(up->focusProxy()))
            return true;
        if (isControl(up) && !qobject_cast<const QAbstractItemView*>(up))
            return true;
        if (!qobject_cast<const QAbstractScrollArea*>(up) && (up->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
            return true;
    }
    return false;
}

// The keys that go on from `widget`: Ctrl with Tab out of a text whose Tab
// types a tab (the FNSKU list's columns).
Qt::KeyboardModifiers movingOn(const QWidget* widget)
{
    const auto* text = qobject_cast<const QPlainTextEdit*>(widget);
    return text && !text->tabChangesFocus() && !text->isReadOnly() ? Qt::ControlModifier : Qt::NoModifier;
}

// Walks `window` with Tab from the control that has focus until it comes
// round again, checking at each stop that the ring shows around the whole
// control, then checks that every control that shows was reached once and
// that Shift+Tab walks the same way back. Returns the walk.
QList<QWidget*> walkWithTab(QWidget* window)
{
    QWidget* first = Kit::focusOwner(QApplication::focusWidget());
    EXPECT_TRUE(first);
    if (!first)
        return {};
    QList<QWidget*> walked{first};
    for (int press = 0; press < 400; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, movingOn(QApplication::focusWidget()));
        QWidget* owner = Kit::focusOwner(QApplication::focusWidget());
        if (!owner || owner == first)
            break;
        walked << owner;
        const std::string name = nameOf(owner).toStdString();
        // Where the focus is shows: the ring around the whole control,
        // above its own parts.
        QWidget* ring = Kit::focusRing();
        EXPECT_TRUE(ring) << name;
        if (!ring)
            continue;
        EXPECT_EQ(ring->parentWidget(), owner) << name;
        EXPECT_EQ(ring->geometry(), owner->rect()) << name;
        EXPECT_EQ(owner->children().last(), ring) << name;
    }
    EXPECT_EQ(Kit::focusOwner(QApplication::focusWidget()), first) << "Tab comes round again";

    for (QWidget* widget : walked)
        EXPECT_EQ(walked.count(widget), 1) << nameOf(widget).toStdString() << " once";
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window) || !widget->isEnabled() || widget->window() != window
            || isPartOfAControl(widget, window))
            continue;
        const bool stop = (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && Kit::focusOwner(widget) == widget;
        // One of a group of choices is a stop of its own; the arrow keys
        // choose among them, as among radio buttons.
        const auto* choice = qobject_cast<const QAbstractButton*>(widget);
        if (choice && choice->group() && choice->group()->exclusive()) {
            const auto members = choice->group()->buttons();
            EXPECT_TRUE(std::ranges::any_of(members, [&](QAbstractButton* b) { return walked.contains(b); }))
                << nameOf(widget).toStdString() << " is reached";
        } else if (stop || isControl(widget)) {
            EXPECT_TRUE(walked.contains(widget)) << nameOf(widget).toStdString() << " is reached";
        }
    }

    // Shift+Tab walks the same way back.
    QList<QWidget*> back{first};
    for (qsizetype press = 1; press < walked.size(); ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab,
                        movingOn(QApplication::focusWidget()) | Qt::ShiftModifier);
        back.prepend(Kit::focusOwner(QApplication::focusWidget()));
    }
    back.prepend(back.takeLast());
    EXPECT_EQ(back, walked);
    return walked;
}

} // namespace

TEST_F(WindowOfEveryTab, TabReachesEveryControlOnceAndShowsWhereItIs)
{
    for (const Tab tab : BenchModel::allTabs()) {
        SCOPED_TRACE(BenchModel::rawValue(tab).toStdString());
        show(tab);
        QWidget* segment = window->tabPicker()->checkedButton();
        segment->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return segment->hasFocus(); }, 2000));
        const QList<QWidget*> walked = walkWithTab(window);
        // The tab strip and the toolbar's buttons among them, before the
        // tab's own controls as they show.
        for (QWidget* button : {static_cast<QWidget*>(window->historyButton()),
                                static_cast<QWidget*>(window->saveButton()),
                                static_cast<QWidget*>(window->printButton())})
            EXPECT_LE(walked.indexOf(button), 3) << nameOf(button).toStdString();
        QWidget* view = window->content()->currentTabView();
        const auto inView = std::ranges::find_if(walked, [view](QWidget* w) { return view->isAncestorOf(w); });
        EXPECT_NE(inView, walked.end()) << "the tab's controls are reached";
        EXPECT_GT(inView - walked.begin(), 4);
    }
}

TEST_F(WindowOfEveryTab, TabReachesEveryControlOfEverySheet)
{
    for (const auto& entry : sheets) {
        SCOPED_TRACE(int(entry.sheet));
        (model.get()->*entry.show)(true);
        QDialog* sheet = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (sheet = window->sheet(entry.sheet)) && sheet->isVisible(); }, 5000));
        sheet->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        const QList<QWidget*> stops = Kit::readingOrder(sheet);
        const auto enabled = std::ranges::find_if(stops, [](QWidget* w) { return w->isEnabled(); });
        ASSERT_NE(enabled, stops.end());
        QWidget* first = *enabled;
        first->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() && QApplication::focusWidget()->window() == sheet; }, 2000));
        walkWithTab(sheet);
        (model.get()->*entry.show)(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->sheet(entry.sheet); }, 5000));
    }
}

// Every drop-down and toggle of every tab changed from the keyboard keeps
// the focus, also one whose change builds part of its panel again: the
// next key works the same control, never the printer section's setup.
TEST_F(WindowOfEveryTab, AChoiceMadeByKeyboardKeepsTheFocus)
{
    // Lines that take what is typed: the next choice of value, a serial
    // number, builds the line's editor again.
    model->editTemplate([](VodudAde::LabelTemplate& t) {
        for (VodudAde::LabelField& field : t.fields)
            field.source = VodudAde::FieldSource::typed();
    });
    for (const Tab tab : BenchModel::allTabs()) {
        SCOPED_TRACE(BenchModel::rawValue(tab).toStdString());
        show(tab);
        expectChoicesKeepTheFocus(window->content()->currentTabView());
    }
}

// A focused control's own keys win over the window's shortcuts (Alt+Up and
// Alt+Down move the design's selected line): a drop-down opens its list, a
// spin box steps, a list moves along its rows; where the control has no use
// for the key (a text field and Alt+Down), the window's command still runs.
TEST_F(WindowOfEveryTab, AFocusedControlsOwnKeysWinOverTheWindowsShortcuts)
{
    ASSERT_GE(model->template_().fields.size(), 3);
    // The middle line a serial number, whose editor has spin boxes.
    model->editTemplate([](VodudAde::LabelTemplate& t) { t.fields[1] = VodudAde::LabelField::create(VodudAde::FieldKind::serial); });
    const auto lineOrder = [&] {
        QList<QUuid> ids;
        for (const VodudAde::LabelField& field : model->template_().fields)
            ids << field.id;
        return ids;
    };
    const auto shown = [&](auto* sample) -> std::remove_pointer_t<decltype(sample)>* {
        using Control = std::remove_pointer_t<decltype(sample)>;
        for (Control* control : window->content()->currentTabView()->findChildren<Control*>())
            if (control->isVisible() && control->isEnabled() && control->focusPolicy() != Qt::NoFocus
                && !qobject_cast<QAbstractSpinBox*>(control->parentWidget())
                && !qobject_cast<QComboBox*>(control->parentWidget()))
                return control;
        return nullptr;
    };
    enum class Control { dropDown, spinBox, textField, list };
    struct Case {
        Tab tab;
        Control control;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool controlTakesIt; // else the window's command runs
    };
    const Case cases[] = {
        {Tab::design, Control::dropDown, Qt::Key_Down, Qt::AltModifier, true},
        {Tab::design, Control::dropDown, Qt::Key_Up, Qt::AltModifier, true},
        {Tab::design, Control::spinBox, Qt::Key_Up, Qt::AltModifier, true},
        {Tab::design, Control::spinBox, Qt::Key_Down, Qt::AltModifier, true},
        {Tab::design, Control::textField, Qt::Key_Down, Qt::AltModifier, false},
        {Tab::envelopes, Control::list, Qt::Key_Down, Qt::AltModifier, true},
        {Tab::envelopes, Control::list, Qt::Key_Up, Qt::AltModifier, true},
    };
    for (const Case& c : cases) {
        const std::string why = BenchModel::rawValue(c.tab).toStdString() + ", control " + std::to_string(int(c.control))
            + ", " + QKeySequence(c.key | c.modifiers).toString().toStdString();
        // The middle line, which can move either way.
        model->setSelectedField(model->template_().fields[1].id);
        show(c.tab);
        QWidget* control = nullptr;
        switch (c.control) {
        case Control::dropDown: control = shown(static_cast<QComboBox*>(nullptr)); break;
        case Control::spinBox: control = shown(static_cast<QAbstractSpinBox*>(nullptr)); break;
        case Control::textField: control = shown(static_cast<QLineEdit*>(nullptr)); break;
        case Control::list: control = shown(static_cast<QAbstractItemView*>(nullptr)); break;
        }
        ASSERT_NE(control, nullptr) << why;
        control->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(Kit::focusOwner(QApplication::focusWidget()), control) << why;
        auto* list = qobject_cast<QAbstractItemView*>(control);
        if (list)
            list->setCurrentIndex(list->model()->index(c.key == Qt::Key_Down ? 0 : list->model()->rowCount() - 1, 0));
        const QList<QUuid> before = lineOrder();
        auto* menu = qobject_cast<QComboBox*>(control);
        if (menu)
            menu->setCurrentIndex(menu->count() / 2);
        const QVariant value = list ? QVariant() : valueOf(control);
        const QModelIndex current = list ? list->currentIndex() : QModelIndex();

        QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
        QApplication::processEvents();

        EXPECT_EQ(lineOrder() == before, c.controlTakesIt) << why << ": the design's line moved, or didn't";
        if (menu) {
            // Alt+Down opens the list; Alt+Up chooses the choice above.
            EXPECT_TRUE(menu->view()->isVisible() || valueOf(menu) != value) << why << ": the drop-down did nothing";
            menu->hidePopup();
        } else if (qobject_cast<QAbstractSpinBox*>(control)) {
            EXPECT_NE(valueOf(control), value) << why << ": the spin box didn't step";
        } else if (list) {
            EXPECT_NE(list->currentIndex(), current) << why << ": the list didn't move";
        }
        QApplication::processEvents();
    }
}

// A tab's commands act only while that tab shows. Pressed on any other tab,
// with the focus on one of its buttons, their keys change nothing out of
// sight (the design's lines, the row shown, a 4×6 label's turn) and leave
// no step to undo; the menu offers them only where they act.
TEST_F(WindowOfEveryTab, ATabsCommandsActOnlyWhileItShows)
{
    auto& shipping = static_cast<ShippingModel&>(model->shipping());
    ASSERT_GE(model->template_().fields.size(), 3);
    ASSERT_FALSE(shipping.items().isEmpty());
    ASSERT_EQ(model->table()->rows.size(), 2);
    struct Command {
        const char* id;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QList<Tab> shownOn;
        int previewRow = 0; // a row the command can move from
    };
    const QList<Tab> design{Tab::design}, rows{Tab::design, Tab::data}, converter{Tab::shipping};
    const Command commands[] = {
        {"label.previousLine", Qt::Key_BracketLeft, Qt::ControlModifier, design},
        {"label.nextLine", Qt::Key_BracketRight, Qt::ControlModifier, design},
        {"label.moveUp", Qt::Key_Up, Qt::AltModifier, design},
        {"label.moveDown", Qt::Key_Down, Qt::AltModifier, design},
        {"label.removeLine", Qt::Key_Backspace, Qt::ControlModifier, design},
        {"label.previousRow", Qt::Key_Left, Qt::AltModifier, rows, 1},
        {"label.nextRow", Qt::Key_Right, Qt::AltModifier, rows, 0},
        {"label.turnLeft", Qt::Key_L, Qt::ControlModifier, converter},
        {"label.turnRight", Qt::Key_R, Qt::ControlModifier, converter},
    };
    // A button of the tab shown: it takes none of these keys for itself.
    const auto aButton = [&]() -> QPushButton* {
        for (QPushButton* button : window->content()->currentTabView()->findChildren<QPushButton*>())
            if (button->isVisible() && button->isEnabled() && (button->focusPolicy() & Qt::TabFocus))
                return button;
        return nullptr;
    };
    QUndoStack* undo = window->undoStack();
    for (const Command& c : commands) {
        for (const Tab tab : BenchModel::allTabs()) {
            const std::string why = std::string(c.id) + " on " + BenchModel::rawValue(tab).toStdString();
            const bool home = c.shownOn.contains(tab);
            // Everything the command needs: the middle line, a row it can
            // leave, a label on the converter.
            model->setSelectedField(model->template_().fields[1].id);
            model->setPreviewRow(c.previewRow);
            shipping.setSelected(0);
            show(tab);
            QPushButton* button = aButton();
            ASSERT_NE(button, nullptr) << why;
            button->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            ASSERT_EQ(QApplication::focusWidget(), button) << why;
            window->commands()->refresh();
            EXPECT_EQ(window->commands()->action(c.id)->isEnabled(), home) << why;

            const State before = state();
            const QList<VodudAde::ShippingItem> labels = shipping.items();
            const int steps = undo->index();
            QTest::keyClick(button, c.key, c.modifiers);
            QApplication::processEvents();

            const bool acted = state() != before || shipping.items() != labels || undo->index() != steps;
            EXPECT_EQ(acted, home) << why << (home ? ": did nothing on its own tab" : ": acted out of sight")
                                   << ", undo offers “" << undo->undoText().toStdString() << "”";
            while (undo->index() > steps)
                undo->undo();
        }
    }
}

// Every label and alert the window makes, on every tab, in every sheet and
// alert, shows its text as plain words: whatever a file, a cell, a printer
// or a feed put in it, no markup comes alive.
TEST_F(WindowOfEveryTab, EveryLabelAndAlertShowsPlainText)
{
    QStringList rich;
    const auto audit = [&rich](QWidget* root, const QString& where) {
        for (const QLabel* label : root->findChildren<QLabel*>())
            if (label->textFormat() != Qt::PlainText || label->openExternalLinks())
                rich << where + ": " + nameOf(label) + " “" + label->text().left(40) + "”";
    };
    for (const Tab tab : BenchModel::allTabs()) {
        show(tab);
        audit(window, BenchModel::rawValue(tab));
    }

    for (const auto& entry : sheets) {
        (model.get()->*entry.show)(true);
        QDialog* sheet = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (sheet = window->sheet(entry.sheet)) && sheet->isVisible(); }, 5000));
        audit(sheet, "sheet " + QString::number(int(entry.sheet)));
        (model.get()->*entry.show)(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->sheet(entry.sheet); }, 5000));
    }

    // The alerts: a message, the barcode problems, the delete confirmation.
    model->post("“<b>Office</b>” refused the job", "<a href=\"http://example.invalid/x\">Paper jam</a>");
    model->setPendingProblems(BenchModel::ProblemCheck{BenchModel::Output::print, 2});
    model->setTemplateToDelete(model->template_());
    for (const QString name : {"message", "problems", "delete"}) {
        QMessageBox* box = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (box = window->alert(name)) && box->isVisible(); }, 2000)) << name.toStdString();
        EXPECT_EQ(box->textFormat(), Qt::PlainText) << name.toStdString();
        audit(box, "alert " + name);
    }
    model->setTemplateToDelete(std::nullopt);
    model->setPendingProblems(std::nullopt);
    model->setMessage(std::nullopt);
    EXPECT_TRUE(rich.isEmpty()) << rich.join("\n").toStdString();
}
