// The application shell: menu commands, the main window's sheets, alerts
// and drops, the welcome guide, the help and export progress sheets, and
// handing a file to a running instance.
#include "Tagsmith/Shell/BenchCommands.h"
#include "TestSupportWidgets/BenchModelTestSupport.h"
#include "Tagsmith/Shell/ContentView.h"
#include "Tagsmith/Shell/ExportProgressView.h"
#include "Tagsmith/Shell/HelpView.h"
#include "Tagsmith/Shell/MainWindow.h"
#include "Model/BuiltIns.h"
#include "Tagsmith/Shell/TagsmithApp.h"
#include "Tagsmith/Shell/WelcomeView.h"
#include "Tagsmith/Models/EnvelopeModel.h"
#include "Tagsmith/Models/ShippingModel.h"
#include "Shipping/ShippingJob.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QMenu>
#include <QToolButton>
#include <QDesktopServices>
#include <QTextBrowser>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPdfWriter>
#include <QPainter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>

using namespace TagsmithTest;
using Tagsmith::BenchCommands;
using Tagsmith::BenchModel;
using Tagsmith::BenchOperations;
using Tagsmith::MainWindow;
using Tab = BenchModel::Tab;
using Output = BenchModel::Output;
using VodudAde::StarterChoice;

namespace {

// What the fake operations were asked to do, in order.
struct Calls {
    // An entry is the operation's name, followed by a space and its argument where it has one,
    // such as "moveField -1". Tests compare the whole list, so a missing, extra or reordered call
    // fails as surely as a wrong argument.
    QStringList log;
    // Filled by chooseTemplate beside its log entry, for the guide's tests, which need the
    // template itself and not just its name in a line of text.
    QList<VodudAde::LabelTemplate> chosen;
    // These three flags are answers the tests give, not records. The recording operations read
    // them when asked, so a test can change one after the menus are built; the next refresh then
    // picks it up.
    bool canMoveUp = false;
    bool canMoveDown = false;
    bool shippingLabelSelected = false;
};

// Begins with the model's own operations and replaces the ones assigned below, so an operation not
// named here keeps its real behaviour. The closures hold `calls` by reference: it must outlive
// whatever receives the result, which is why the fixtures declare it before their window or
// commands.
BenchOperations recording(Calls& calls, BenchModel& model)
{
    BenchOperations ops = BenchOperations::of(model);
    // Captured by value in the two closures that use it, because they are called long after this
    // function has returned and its locals are gone.
    auto name = [](Output o) { return o == Output::print ? QStringLiteral("print") : o == Output::pdf ? QStringLiteral("pdf") : QStringLiteral("png"); };
    ops.output = [&calls, name](Output o) { calls.log << "output " + name(o); };
    ops.continueOutput = [&calls, name](Output o) { calls.log << "continue " + name(o); };
    ops.showProblems = [&calls] { calls.log << "showProblems"; };
    ops.cancelExport = [&calls] { calls.log << "cancelExport"; };
    ops.beginSaveAsTemplate = [&calls] { calls.log << "beginSaveAsTemplate"; };
    ops.saveAsTemplate = [&calls](const QString& n) { calls.log << "saveAsTemplate " + n; };
    ops.updateBaseTemplate = [&calls] { calls.log << "updateBaseTemplate"; };
    ops.deleteTemplate = [&calls](const VodudAde::LabelTemplate& t) { calls.log << "deleteTemplate " + t.name; };
    ops.chooseTemplate = [&calls](const VodudAde::LabelTemplate& t) {
        calls.log << "chooseTemplate " + t.name;
        calls.chosen << t;
    };
    ops.addField = [&calls](VodudAde::FieldKind k) { calls.log << "addField " + VodudAde::rawValue(k); };
    ops.moveField = [&calls](int by) { calls.log << "moveField " + QString::number(by); };
    // A negative step asks about moving up and anything else about moving down, so -1 answers with
    // canMoveUp and 1 with canMoveDown.
    ops.canMoveField = [&calls](int by) { return by < 0 ? calls.canMoveUp : calls.canMoveDown; };
    ops.removeField = [&calls] { calls.log << "removeField"; };
    ops.selectAdjacentField = [&calls](int by) { calls.log << "selectAdjacentField " + QString::number(by); };
    ops.printAlignmentPage = [&calls] { calls.log << "printAlignmentPage"; };
    ops.chooseShippingFile = [&calls] { calls.log << "chooseShippingFile"; };
    ops.turnShippingLabel = [&calls](int by) { calls.log << "turnShippingLabel " + QString::number(by); };
    ops.canTurnShippingLabel = [&calls] { return calls.shippingLabelSelected; };
    ops.openPrinterSettings = [&calls] { calls.log << "openPrinterSettings"; };
    // Logs nothing and looks just for two exact headers. The default "Name" and "Price" table is
    // refused, while one made with "Order Number" and "Item Title" enables the packing slips
    // command.
    ops.canMakePackingSlips = [](const VodudAde::SpreadsheetTable& t) {
        return t.headers.contains("Order Number") && t.headers.contains("Item Title");
    };
    return ops;
}

// Cells are numbered "row-column" from zero, so the second cell of the third row is "2-1". Zero
// rows give a table that has headers and no data. The source name is fixed, and the subtitle test
// relies on it being "items.csv".
VodudAde::SpreadsheetTable tableOf(int rows, QStringList headers = {"Name", "Price"})
{
    QList<QStringList> data;
    for (int i = 0; i < rows; ++i) {
        QStringList row;
        for (int c = 0; c < headers.size(); ++c)
            row << QString::number(i) + "-" + QString::number(c);
        data << row;
    }
    return VodudAde::SpreadsheetTable(headers, data, "items.csv");
}

// EXPECT_TRUE records a failure but doesn't stop the test, so a wrong name falls back to the first
// built-in template instead of reading an empty optional. The failure message carries the name
// that was not found.
VodudAde::LabelTemplate builtIn(const QString& name)
{
    auto t = VodudAde::BuiltIns::named(name);
    EXPECT_TRUE(t.has_value()) << name.toStdString();
    return t.value_or(VodudAde::BuiltIns::templates().first());
}

// The menus on a bare window, so no sheet is presented while commands run.
struct MenuFixture : ::testing::Test {
    // Members are built in the order written and destroyed in reverse. The model is made from the
    // folder, and the commands take the model, the calls, the window and the stack, so each must
    // stay declared above what uses it.
    ModelFolder folder;
    std::unique_ptr<BenchModel> model = folder.make();
    Calls calls;
    QMainWindow window;
    QUndoStack stack;
    BenchCommands* commands = new BenchCommands(*model, recording(calls, *model), &window, &stack);

    // An unknown id is reported by name here, before the null pointer gets back to the caller. The
    // callers use the result directly, so ids in the tests have to match the ones the commands
    // register.
    QAction* item(const char* id)
    {
        QAction* a = commands->action(QString::fromLatin1(id));
        EXPECT_NE(a, nullptr) << id;
        return a;
    }
    // Refreshes before asking, because the flags in Calls are plain values that tell nobody when
    // they change. Without it the action could still show the state from before the test changed
    // them.
    bool enabled(const char* id)
    {
        commands->refresh();
        return item(id)->isEnabled();
    }
    // Triggering a disabled QAction does nothing and gives no error, so the assertion turns a
    // silent no-op into a failure that names the command. A failed ASSERT leaves this helper but
    // not the test that called it.
    void trigger(const char* id)
    {
        commands->refresh();
        ASSERT_TRUE(item(id)->isEnabled()) << id;
        item(id)->trigger();
    }
};

} // namespace

// Each flag is checked before and after its command, which shows that the command itself raised
// it. The flags are not lowered between cases, so the later commands also have to stay enabled
// while earlier ones are still set.
TEST_F(MenuFixture, PresentationCommandsSetTheirFlag)
{
    struct Case {
        const char* id;
        std::function<bool(const BenchModel&)> flag;
    };
    const Case cases[] = {
        {"file.importSpreadsheet", [](const BenchModel& m) { return m.showImporter(); }},
        {"file.pasteFNSKU", [](const BenchModel& m) { return m.showFNSKUPaste(); }},
        {"file.history", [](const BenchModel& m) { return m.showHistory(); }},
        {"label.printerSetup", [](const BenchModel& m) { return m.showPrinterSetup(); }},
        {"help.help", [](const BenchModel& m) { return m.showHelp(); }},
        {"help.welcome", [](const BenchModel& m) { return m.showWelcome(); }},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.flag(*model)) << c.id;
        trigger(c.id);
        EXPECT_TRUE(c.flag(*model)) << c.id;
    }
}

TEST_F(MenuFixture, OperationCommandsReachTheirTarget)
{
    struct Case {
        const char* id;
        const char* call;
    };
    // The line commands need a selected line, and the two move commands take their answer from the
    // flags in Calls. Without this setup trigger() would stop at its enabled check for those
    // cases.
    model->setSelectedField(model->template_().fields.value(0).id);
    calls.canMoveUp = calls.canMoveDown = true;
    const Case cases[] = {
        {"file.saveAsTemplate", "beginSaveAsTemplate"}, {"file.savePDF", "output pdf"},
        {"file.savePNG", "output png"},                 {"file.print", "output print"},
        {"label.add.text", "addField text"},            {"label.add.image", "addField image"},
        {"label.previousLine", "selectAdjacentField -1"}, {"label.nextLine", "selectAdjacentField 1"},
        {"label.moveUp", "moveField -1"},               {"label.moveDown", "moveField 1"},
        {"label.removeLine", "removeField"},            {"label.printerSettings", "openPrinterSettings"},
    };
    for (const Case& c : cases) {
        // Emptied for each case so that the comparison with a one-entry list proves the command
        // made that call and no other recorded one.
        calls.log.clear();
        trigger(c.id);
        EXPECT_EQ(calls.log, QStringList{QString::fromLatin1(c.call)}) << c.id;
    }
}

TEST_F(MenuFixture, TabCommandsAndTheTitlesThatFollowThem)
{
    struct Case {
        const char* id;
        Tab tab;
        const char* print;
        bool png;
        const char* shortcut;
    };
    const Case cases[] = {
        {"tab.design", Tab::design, "Print Labels…", true, "Ctrl+1"},
        {"tab.data", Tab::data, "Print Labels…", true, "Ctrl+2"},
        {"tab.preview", Tab::preview, "Print Labels…", true, "Ctrl+3"},
        {"tab.shipping", Tab::shipping, "Print 4×6 Labels…", false, "Ctrl+4"},
        {"tab.envelopes", Tab::envelopes, "Print Envelopes…", false, "Ctrl+5"},
    };
    for (const Case& c : cases) {
        // trigger() refreshes before it fires the action, not after. The print title below is read
        // with no further refresh, so it has to follow the tab change by itself; the PNG check
        // goes through enabled(), which does refresh.
        trigger(c.id);
        EXPECT_EQ(model->tab(), c.tab) << c.id;
        EXPECT_EQ(item("file.print")->text(), QString::fromUtf8(c.print)) << c.id;
        EXPECT_EQ(enabled("file.savePNG"), c.png) << c.id;
        EXPECT_EQ(item(c.id)->shortcut().toString(), QString::fromLatin1(c.shortcut));
    }
    EXPECT_EQ(item("tab.shipping")->text(), QString::fromUtf8("PDF to 4×6"));
    EXPECT_EQ(item("tab.preview")->text(), "Preview && Print"); // not a mnemonic
}

TEST_F(MenuFixture, TableAndRowCommandsFollowTheSpreadsheet)
{
    // The expected values follow from the row's place in the table: "previous" needs a row above
    // it and "next" a row below it. With three rows, row 0 allows just next, row 1 allows both and
    // row 2 just previous; a single row allows neither.
    struct Case {
        int rows; // -1: no table
        int previewRow;
        bool remove, previous, next;
    };
    const Case cases[] = {
        {-1, 0, false, false, false},
        {1, 0, true, false, false},
        {3, 0, true, false, true},
        {3, 1, true, true, true},
        {3, 2, true, true, false},
    };
    for (const Case& c : cases) {
        model->setTable(c.rows < 0 ? std::nullopt : std::optional(tableOf(c.rows)));
        // Set after the table because the row is an index into it: row 2 has a meaning only once a
        // table of three rows is in place.
        model->setPreviewRow(c.previewRow);
        SCOPED_TRACE(testing::Message() << "rows " << c.rows << " row " << c.previewRow);
        EXPECT_EQ(enabled("file.removeSpreadsheet"), c.remove);
        EXPECT_EQ(enabled("label.previousRow"), c.previous);
        EXPECT_EQ(enabled("label.nextRow"), c.next);
        EXPECT_FALSE(enabled("file.packingSlips")); // no order-number column
    }
    // Walks from row 1 to 2, then back over 1 to 0. trigger() insists that the action is enabled
    // at every step, so this also shows that the commands are available again after each move.
    model->setTable(tableOf(3));
    model->setPreviewRow(1);
    trigger("label.nextRow");
    EXPECT_EQ(model->previewRow(), 2);
    trigger("label.previousRow");
    trigger("label.previousRow");
    EXPECT_EQ(model->previewRow(), 0);

    // These are the two headers that the recording canMakePackingSlips looks for, so the command
    // that stayed disabled for all the tables above is now enabled.
    model->setTable(tableOf(2, {"Order Number", "Item Title"}));
    trigger("file.packingSlips");
    EXPECT_TRUE(model->showPackingSlips());
    trigger("file.removeSpreadsheet");
    EXPECT_FALSE(model->table().has_value());
}

TEST_F(MenuFixture, BaseTemplateItemsShowOnlyForASavedTemplate)
{
    commands->refresh();
    EXPECT_FALSE(item("file.updateTemplate")->isVisible());
    EXPECT_FALSE(item("file.deleteTemplate")->isVisible());

    // A copy of the current design under a fresh id, so it counts as a template of its own. The
    // items appear once the base id names an entry in the saved list, which is why both are set
    // before the refresh.
    VodudAde::LabelTemplate shelf = model->template_();
    shelf.id = QUuid::createUuid();
    shelf.name = "Shelf";
    model->setSavedTemplates({shelf});
    model->setBaseTemplateID(shelf.id);
    commands->refresh();
    EXPECT_TRUE(item("file.updateTemplate")->isVisible());
    EXPECT_EQ(item("file.updateTemplate")->text(), QString::fromUtf8("Update “Shelf”…"));
    EXPECT_EQ(item("file.deleteTemplate")->text(), QString::fromUtf8("Delete “Shelf”…"));
    trigger("file.updateTemplate");
    EXPECT_EQ(calls.log, QStringList{"updateBaseTemplate"});
    // Deleting from the menu just stores the template in templateToDelete for the user to confirm.
    // The step from the confirmation to the delete operation is tested in
    // DeleteConfirmationAndNamePrompt.
    trigger("file.deleteTemplate");
    ASSERT_TRUE(model->templateToDelete().has_value());
    EXPECT_EQ(model->templateToDelete()->name, "Shelf");
}

TEST_F(MenuFixture, LineCommandsFollowTabSelectionAndSheet)
{
    model->setSelectedField(model->template_().fields.value(0).id);
    EXPECT_TRUE(enabled("label.removeLine"));
    model->setTab(Tab::data);
    EXPECT_FALSE(enabled("label.removeLine")); // a line is selected, but not on the Design tab
    model->setTab(Tab::design);
    model->setSelectedField(std::nullopt);
    EXPECT_FALSE(enabled("label.removeLine"));

    // Nothing is selected at this point, yet moveDown becomes enabled as soon as the flag allows
    // it. The move commands therefore depend on canMoveField and not on the selection directly,
    // and the flag for one direction must not enable the other.
    EXPECT_FALSE(enabled("label.moveUp"));
    calls.canMoveDown = true;
    EXPECT_FALSE(enabled("label.moveUp"));
    EXPECT_TRUE(enabled("label.moveDown"));

    // The alignment page belongs to labels printed on sheets, so the command follows the
    // template's kind of stock: off for the roll, on for the template with 30 labels per sheet.
    model->setTemplate(builtIn("Price Tag")); // a roll
    EXPECT_FALSE(enabled("label.alignmentPage"));
    model->setTemplate(builtIn("Mailing Labels (30 per sheet)"));
    EXPECT_TRUE(enabled("label.alignmentPage"));

    // shippingLabelSelected is still false here, so the turn commands stay disabled even on the
    // shipping tab. The next test repeats the loop with the flag set.
    for (Tab tab : BenchModel::allTabs()) {
        model->setTab(tab);
        EXPECT_FALSE(enabled("label.turnLeft"));
        EXPECT_FALSE(enabled("label.turnRight"));
    }
}

TEST_F(MenuFixture, TurnCommandsNeedASelectedLabelOnTheConverter)
{
    // Set for the whole loop, so the tab is the one thing that changes between rounds and a
    // difference in the result can come from nothing else.
    calls.shippingLabelSelected = true;
    for (Tab tab : BenchModel::allTabs()) {
        model->setTab(tab);
        EXPECT_EQ(enabled("label.turnLeft"), tab == Tab::shipping);
        EXPECT_EQ(enabled("label.turnRight"), tab == Tab::shipping);
    }
    model->setTab(Tab::shipping);
    trigger("label.turnLeft");
    trigger("label.turnRight");
    EXPECT_EQ(calls.log, (QStringList{"turnShippingLabel -1", "turnShippingLabel 1"}));
    // The tab is still shipping, so the command goes off because of the lost selection alone.
    // Together with the loop above this shows that both conditions are needed.
    calls.shippingLabelSelected = false;
    EXPECT_FALSE(enabled("label.turnLeft"));
}

TEST_F(MenuFixture, RemoveLineKeepsItsTextMeaningInAField)
{
    // Selects a label line on purpose. The command would then have a line to remove, so the empty
    // log at the end proves that the focused text field took precedence and not that there was
    // nothing to do.
    model->setSelectedField(model->template_().fields.value(0).id);
    window.show();
    auto* field = new QLineEdit("hello world", &window);
    window.setCentralWidget(field);
    window.activateWindow();
    // Activation and focus arrive through the event loop. QApplication::focusWidget() gives the
    // field only once its window is active, so both waits are needed before the command can find a
    // text field in focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }, 2000));
    // Position 6 lies just after "hello ", so deleting the word before the cursor removes those
    // six characters and leaves "world".
    field->setCursorPosition(6);
    trigger("label.removeLine");
    EXPECT_EQ(field->text(), "world");
    EXPECT_TRUE(calls.log.isEmpty());
}

TEST_F(MenuFixture, OpenLabelPDFSwitchesToTheConverterFirst)
{
    // The recorder takes the place of the real file chooser, so the trigger returns straight away
    // and the tab can be checked without anyone answering a dialog.
    trigger("file.openLabelPDF");
    EXPECT_EQ(model->tab(), Tab::shipping);
    EXPECT_EQ(calls.log, QStringList{"chooseShippingFile"});
}

// A line added from the menu on any tab is added where it is seen.
TEST_F(MenuFixture, AddToLabelShowsTheDesignTabFirst)
{
    // The Design tab is among these, so the command must also work when there is no tab to change.
    // Unlike the remove command, adding is enabled on each tab, which trigger() checks before it
    // fires.
    for (Tab tab : BenchModel::allTabs()) {
        model->setTab(tab);
        calls.log.clear();
        trigger("label.add.price");
        EXPECT_EQ(model->tab(), Tab::design) << BenchModel::rawValue(tab).toStdString();
        EXPECT_EQ(calls.log, QStringList{"addField price"}) << BenchModel::rawValue(tab).toStdString();
    }
}

TEST_F(MenuFixture, ShortcutsAvoidTheDesktopsOwn)
{
    struct Case {
        const char* id;
        const char* keys;
    };
    const Case cases[] = {
        {"file.importSpreadsheet", "Ctrl+O"}, {"file.openLabelPDF", "Ctrl+Shift+O"}, {"file.history", "Ctrl+Y"},
        {"file.saveAsTemplate", "Ctrl+S"},    {"file.updateTemplate", "Ctrl+Alt+S"}, {"file.savePDF", "Ctrl+Shift+E"},
        {"file.savePNG", "Ctrl+Alt+Shift+E"}, {"file.print", "Ctrl+P"},              {"label.turnLeft", "Ctrl+L"},
        {"label.turnRight", "Ctrl+R"},        {"label.previousLine", "Ctrl+["},      {"label.nextLine", "Ctrl+]"},
        {"label.moveUp", "Alt+Up"},           {"label.moveDown", "Alt+Down"},        {"label.removeLine", "Ctrl+Backspace"},
        {"label.previousRow", "Alt+Left"},    {"label.nextRow", "Alt+Right"},        {"help.help", "F1"},
        {"file.close", "Ctrl+W"},             {"file.quit", "Ctrl+Q"},               {"edit.undo", "Ctrl+Z"},
        {"edit.redo", "Ctrl+Shift+Z"},
    };
    // Catches two commands in the table sharing one key sequence, which Qt would treat as
    // ambiguous and run neither. The tabs' Ctrl+1 to Ctrl+5 are checked in the tab test and are
    // not part of this set.
    QSet<QString> seen;
    for (const Case& c : cases) {
        EXPECT_EQ(item(c.id)->shortcut().toString(), QString::fromLatin1(c.keys)) << c.id;
        EXPECT_FALSE(seen.contains(c.keys)) << c.keys;
        seen.insert(c.keys);
    }
}

// ---- The main window

namespace {

// Puts a real MainWindow over the recording operations, so sheets and alerts truly open while
// printing, exporting and deleting end up in the log. The order of the members matters: the window
// is built from the model and the calls and must come after both.
struct WindowFixture : ::testing::Test {
    ModelFolder folder;
    std::unique_ptr<BenchModel> model = [this] {
        // Written before the window exists. Otherwise the first-run guide would open by itself a
        // moment later and get in the way of the sheets and alerts these tests wait for.
        folder.settings->setValue("welcomeSeen", true);
        return folder.make();
    }();
    Calls calls;
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>(*model, recording(calls, *model));

    void SetUp() override
    {
        window->show();
        // A fatal failure in SetUp makes GoogleTest skip the test's body, so no test runs against
        // a window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // The window holds a reference to the model and has to go first. The wait then lets
        // pending writes finish while the temporary folder is still there, since the folder is
        // destroyed after this function.
        window.reset();
        model->waitForWrites();
    }
    // Runs the event loop for up to two seconds and then returns whatever the window has, whether
    // or not the wait succeeded. The result can be null or an alert that isn't visible, so callers
    // check it themselves.
    QMessageBox* waitForAlert(const QString& name)
    {
        (void)QTest::qWaitFor([&] { return window->alert(name) && window->alert(name)->isVisible(); }, 2000);
        return window->alert(name);
    }
    // Matches the exact text, so a changed label gives null here. The tests that click the result
    // first compare the labels through buttonTexts or depend on the wording being right.
    static QPushButton* button(QMessageBox* box, const QString& text)
    {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == text)
                return qobject_cast<QPushButton*>(b);
        return nullptr;
    }
    // Sorted so that the comparison doesn't depend on the order in which the box lists its
    // buttons. Expected lists in the tests must therefore be alphabetical: "Cancel", "Print
    // Anyway", "Show Problems".
    static QStringList buttonTexts(QMessageBox* box)
    {
        QStringList texts;
        for (QAbstractButton* b : box->buttons())
            texts << b->text();
        texts.sort();
        return texts;
    }
    // Plays a drag entering the window and then the drop, both with the same data. sendEvent
    // delivers at once, so the data and the events can live on the stack; a drag that isn't
    // accepted ends the helper before the drop is sent.
    void drop(const QList<QUrl>& urls)
    {
        QMimeData data;
        data.setUrls(urls);
        // A drop reaches only the widget the drag entered.
        QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &event);
        EXPECT_TRUE(event.isAccepted());
    }
};

} // namespace

TEST_F(WindowFixture, TitleSubtitleAndToolbarHelpFollowTheModel)
{
    // With no table the subtitle gives the label's size, and once a table is set it gives the
    // table's source name. The checks run right after each setter, with no wait, so the window has
    // to update within the call.
    EXPECT_EQ(window->titleText(), model->template_().name);
    EXPECT_EQ(window->subtitleText(), model->template_().size.name());
    model->setTable(tableOf(2));
    EXPECT_EQ(window->subtitleText(), "items.csv");
    model->setTab(Tab::shipping);
    EXPECT_EQ(window->titleText(), QString::fromUtf8("PDF to 4×6"));
    EXPECT_EQ(window->printButton()->toolTip(), QString::fromUtf8("Print the 4×6 labels (Ctrl+P)"));
    // Button ids in the picker follow the order of the tabs from zero: 3 is shipping here, and
    // clicking 1 further down must lead to the data tab.
    EXPECT_TRUE(window->tabPicker()->button(3)->isChecked());
    model->setTab(Tab::envelopes);
    EXPECT_EQ(window->titleText(), "Envelopes");
    EXPECT_EQ(window->printButton()->toolTip(), "Print the envelopes (Ctrl+P)");
    // The second entry of the save menu is hidden on the Envelopes tab and comes back on Design,
    // in line with the menu test, where saving as PNG is disabled for envelopes.
    EXPECT_FALSE(window->saveButton()->menu()->actions().value(1)->isVisible());
    model->setTab(Tab::design);
    EXPECT_TRUE(window->saveButton()->menu()->actions().value(1)->isVisible());
    window->tabPicker()->button(1)->click();
    EXPECT_EQ(model->tab(), Tab::data);

    // The print help counts the labels.
    model->setTable(std::nullopt);
    // The count isn't ready as soon as the table changes, so the test waits before reading it. The
    // expected text is built from the model's own count, which keeps the test right if the default
    // quantity changes.
    ASSERT_TRUE(waitForLabels(*model));
    const qint64 count = model->size().count;
    EXPECT_EQ(window->printButton()->toolTip(),
              count == 1 ? QString("Print the label (Ctrl+P)") : QString("Print %1 labels (Ctrl+P)").arg(count));
    model->setTable(tableOf(2));
    model->setQuantityColumn(std::nullopt);
    ASSERT_TRUE(waitForLabels(*model));
    EXPECT_EQ(window->printButton()->toolTip(), QString("Print %1 labels (Ctrl+P)").arg(model->size().count));

    // Clicking the save button itself, and not an entry of its menu, must save a PDF. The log
    // holds both clicks in order.
    window->printButton()->click();
    window->saveButton()->click();
    EXPECT_EQ(calls.log, (QStringList{"output print", "output pdf"}));
}

// With no PDF open the converter's subtitle names its label size; the
// Envelopes tab's names the card list's envelope size. Both follow changes.
TEST_F(WindowFixture, FeatureTabSubtitlesNameTheirSizes)
{
    // A cast to a reference throws if the model supplies another type, so the test fails here and
    // not later through a null pointer.
    auto& shipping = dynamic_cast<Tagsmith::ShippingModel&>(model->shipping());
    auto& envelopes = dynamic_cast<Tagsmith::EnvelopeModel&>(model->envelopes());
    model->setTab(Tab::shipping);
    const QList<VodudAde::LabelSize> sizes = VodudAde::ShippingSizes::all();
    const char* shippingNames[] = {"4 × 6 in", "100 × 150 mm", "4 × 4 in"};
    ASSERT_EQ(sizes.size(), 3);
    // Begins at index 1 and returns to 0 at the end, so each step differs from the one before it
    // and the first size is also reached through a change. The ASSERT above guards these indexes.
    for (int i : {1, 2, 0}) {
        VodudAde::ShippingOptions options = shipping.options();
        options.size = sizes[i];
        shipping.setOptions(options);
        EXPECT_EQ(window->subtitleText(), QString::fromUtf8(shippingNames[i]));
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8("PDF to 4×6 — ") + QString::fromUtf8(shippingNames[i]));
    }

    model->setTab(Tab::envelopes);
    const struct { const char* id; const char* title; } envelopeSizes[] = {
        {"A7", "A7 (7.25 × 5.25 in)"}, {"10", "#10 (9.5 × 4.125 in)"}, {"DL", "DL (220 × 110 mm)"},
    };
    for (const auto& size : envelopeSizes) {
        // Takes a copy of the design, changes its size and hands it back, so the rest of the
        // design stays as it was. The window must react to setDesign without a wait.
        VodudAde::EnvelopeDesign design = envelopes.design();
        design.sizeID = QString::fromUtf8(size.id);
        envelopes.setDesign(design);
        EXPECT_EQ(window->subtitleText(), QString::fromUtf8(size.title)) << size.id;
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Envelopes — ") + QString::fromUtf8(size.title)) << size.id;
    }
}

// A file's name is outside text: in the title it reads as written, on one
// line, with nothing that turns the direction of what follows it.
TEST_F(WindowFixture, TheTitleShowsAFilesNameAsItReads)
{
    const struct { const char* name; const char* shown; } cases[] = {
        {"prices\u202Evsc.xlsx", "pricesvsc.xlsx"},
        {"two\nlines\t.csv", "two lines .csv"},
        {"bell\x07.csv", "bell␇.csv"},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        model->setTable(VodudAde::SpreadsheetTable({"Name"}, {{"a"}}, name));
        EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" — ") + QString::fromUtf8(c.shown)))
            << window->windowTitle().toStdString();
    }
}

TEST_F(WindowFixture, BarcodeProblemAlertOffersItsThreeAnswers)
{
    // No table is set, so the alert speaks of "the barcode" even though the count is 3. The titles
    // that count rows need a table, as the next test shows.
    model->setPendingProblems(BenchModel::ProblemCheck{Output::print, 3});
    QMessageBox* box = waitForAlert("problems");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QString::fromUtf8("The barcode can’t be made"));
    EXPECT_EQ(buttonTexts(box), (QStringList{"Cancel", "Print Anyway", "Show Problems"}));

    // The click clears the pending problem at once, but the output itself is started later. The
    // log must therefore be empty directly after the click and fill only while the event loop
    // runs.
    button(box, "Print Anyway")->click();
    EXPECT_FALSE(model->pendingProblems().has_value()); // closes at once
    EXPECT_TRUE(calls.log.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.log.isEmpty(); }, 2000));
    EXPECT_EQ(calls.log, QStringList{"continue print"}); // about 0.3 s later

    calls.log.clear();
    // The middle button's label follows the output that was asked for: "Print Anyway" for printing
    // and "Export Anyway" for a PDF.
    model->setPendingProblems(BenchModel::ProblemCheck{Output::pdf, 3});
    box = waitForAlert("problems");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(buttonTexts(box), (QStringList{"Cancel", "Export Anyway", "Show Problems"}));
    // Unlike continuing, showing the problems happens within the click, so the log is checked
    // without a wait.
    button(box, "Show Problems")->click();
    EXPECT_EQ(calls.log, QStringList{"showProblems"});
    EXPECT_FALSE(model->pendingProblems().has_value());

    calls.log.clear();
    model->setPendingProblems(BenchModel::ProblemCheck{Output::png, 3});
    box = waitForAlert("problems");
    ASSERT_NE(box, nullptr);
    button(box, "Cancel")->click();
    EXPECT_FALSE(model->pendingProblems().has_value());
    // Longer than the delay of about 0.3 s before an output continues. Checking straight after the
    // click would pass even if Cancel had wrongly scheduled the output.
    QTest::qWait(400);
    EXPECT_TRUE(calls.log.isEmpty());
}

TEST_F(WindowFixture, BarcodeProblemTitleCountsRows)
{
    model->setTable(tableOf(3));
    // The values sit at the edges of the wording: 1 is singular, 199 is still given exactly, and
    // 200 reads "200+ rows".
    const std::pair<int, const char*> cases[] = {{1, "1 row"}, {57, "57 rows"}, {199, "199 rows"}, {200, "200+ rows"}};
    for (const auto& [count, rows] : cases) {
        model->setPendingProblems(BenchModel::ProblemCheck{Output::print, count});
        EXPECT_EQ(window->problemTitle(), QString::fromUtf8("Barcodes can’t be made for ") + rows);
        // Cleared so that the next count arrives as a new problem and not as a change to one whose
        // alert is already pending.
        model->setPendingProblems(std::nullopt);
    }
}

TEST_F(WindowFixture, AnAlertGoesAboveTheOpenSheet)
{
    model->setShowHelp(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->sheet(MainWindow::Sheet::help) != nullptr; }, 2000));
    QDialog* help = window->sheet(MainWindow::Sheet::help);
    EXPECT_EQ(help->windowModality(), Qt::WindowModal);
    model->post("The template couldn’t be saved", "Check there is free space.");
    QMessageBox* box = waitForAlert("message");
    ASSERT_NE(box, nullptr);
    // The sheet is window modal and blocks the main window beneath it. With the sheet as its
    // parent, the alert stacks above the sheet and can be answered while the sheet is open.
    EXPECT_EQ(box->parentWidget(), help);
    EXPECT_EQ(box->text(), QString::fromUtf8("The template couldn’t be saved"));
    EXPECT_EQ(box->informativeText(), "Check there is free space.");
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    box->button(QMessageBox::Ok)->click();
    EXPECT_FALSE(model->message().has_value());
    EXPECT_TRUE(model->showHelp()); // the sheet below stays
    // Closing the sheet from its own side has to lower the flag in the model too. Otherwise the
    // model would still hold help as open, and setting the flag again would change nothing.
    help->reject();
    EXPECT_FALSE(model->showHelp());
}

// What a print server says (a queue's refusal reason) reaches the alert as
// words: the link in it is no link, the picture is never read, and the
// characters that hide or turn words around show for what they are.
TEST_F(WindowFixture, AnAlertShowsWhatAPrintServerSaysAsPlainWords)
{
    // Whatever would be opened lands here instead of in a browser.
    QTextBrowser opened;
    // Qt calls the named slot on the given object for any URL of that scheme opened through
    // QDesktopServices. The browser's source() thus records an attempt, and it stays empty if
    // nothing was opened.
    QDesktopServices::setUrlHandler("http", &opened, "setSource");
    QDesktopServices::setUrlHandler("file", &opened, "setSource");
    const QString link = "<a href=\"http://example.invalid/x\">Click here to clear the paper jam in tray 2</a>";
    const QString picture = "<img src=\"file:///nonexistent/jam.png\" width=\"600\" height=\"600\">";
    // Adds an escape character and two direction controls to the markup. In the expected text the
    // escape becomes its visible symbol U+241B, both direction controls are gone, and the tags
    // stay as literal characters.
    const QString reason = link + picture + QStringLiteral(u"\x1b[2J\u202Egnp.exe\u2066");
    model->post("“<b>Office</b>” refused the job", reason);
    QMessageBox* box = waitForAlert("message");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "“<b>Office</b>” refused the job");
    // This is the name Qt itself gives to the informative text's label inside a message box. There
    // is no public accessor for it, so the test stops here if the name isn't found.
    auto* detail = box->findChild<QLabel*>("qt_msgbox_informativelabel");
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->text(), link + picture + QStringLiteral(u"\u241b[2Jgnp.exe")) << "shown as it reads";
    // Goes over all labels in the box, so the main text is held to the same rule as the details.
    // Left to guess the format, QLabel would treat text with such tags as rich text.
    for (QLabel* label : box->findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        EXPECT_FALSE(label->openExternalLinks()) << label->objectName().toStdString();
    }
    // No room is made for a picture of 600 points, and a click where the
    // link would be opens nothing.
    EXPECT_LT(detail->sizeHint().height(), 300);
    // Aims at the middle of the first line, a little in from the left edge. Had the text been
    // drawn as rich text, the link's words would begin there.
    QTest::mouseClick(detail, Qt::LeftButton, {}, QPoint(20, detail->fontMetrics().height() / 2));
    QApplication::processEvents();
    EXPECT_TRUE(opened.source().isEmpty()) << opened.source().toString().toStdString();
    // The handlers point at the local browser, so they are removed before it goes out of scope;
    // later tests would otherwise inherit them.
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("file");
    box->button(QMessageBox::Ok)->click();
}

// Messages posted while one shows wait their turn (two stores found damaged
// at start, one told after the other's wait): none is taken away before the
// user closes it, and the same words again are not stacked.
TEST_F(WindowFixture, MessagesWaitTheirTurnAndRepeatsAreToldOnce)
{
    const QString first = "The printer calibrations couldn’t be read";
    const QString second = "The card list couldn’t be read";
    model->post(first, "They were kept as “printers.json.bad”.");
    QMessageBox* box = waitForAlert("message");
    ASSERT_NE(box, nullptr);
    model->post(second, "It was kept as “card-list.json.bad”.");
    // Ten more posts of the same two messages, while the first is on screen and the second is
    // waiting. None may add to the queue, so exactly two messages are told in the end.
    for (int i = 0; i < 5; ++i) {
        model->post(first, "They were kept as “printers.json.bad”.");
        model->post(second, "It was kept as “card-list.json.bad”.");
    }
    // Gives the event loop time to replace the first alert, if it were going to. Comparing the
    // pointer afterwards shows that it is the same box and not a new one with equal text.
    QTest::qWait(800);
    ASSERT_EQ(window->alert("message"), box) << "the first alert was taken away";
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), first);

    QStringList told{box->text()};
    box->button(QMessageBox::Ok)->click();
    // One more alert is expected, but the loop allows four, so that repeats would be collected and
    // show up in the comparison. It normally ends when waitForAlert runs out of time.
    for (int shown = 0; shown < 4; ++shown) {
        QMessageBox* next = waitForAlert("message");
        // After a timeout waitForAlert may still return a box that is no longer visible, so a null
        // check alone could count a closed alert a second time.
        if (!next || !next->isVisible())
            break;
        told << next->text();
        next->button(QMessageBox::Ok)->click();
    }
    EXPECT_EQ(told, (QStringList{first, second}));
    EXPECT_FALSE(model->message().has_value()) << "all told";
}

// A message about work done (an import's counts) carries the information
// icon, not the warning one.
TEST_F(WindowFixture, ANoteShowsTheInformationIcon)
{
    // postNote and post share the alert named "message"; the icon is what tells them apart. The
    // test for post expects the warning icon.
    model->postNote("Imported from “guests.csv”", "9 added.");
    QMessageBox* box = waitForAlert("message");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->icon(), QMessageBox::Information);
    box->button(QMessageBox::Ok)->click();
    EXPECT_FALSE(model->message().has_value());
}

TEST_F(WindowFixture, DeleteConfirmationAndNamePrompt)
{
    VodudAde::LabelTemplate shelf = model->template_();
    shelf.name = "Shelf";
    // Sets the state that the menu's delete command leaves behind, so the confirmation is tested
    // without the menu. The delete operation is recorded, so no template is really removed.
    model->setTemplateToDelete(shelf);
    QMessageBox* box = waitForAlert("delete");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QString::fromUtf8("Delete “Shelf”?"));
    button(box, "Delete")->click();
    EXPECT_EQ(calls.log, QStringList{"deleteTemplate Shelf"});
    EXPECT_FALSE(model->templateToDelete().has_value());

    calls.log.clear();
    model->setNewTemplateName("My Tag");
    model->setAskingTemplateName(true);
    QDialog* prompt = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        prompt = window->findChild<QDialog*>("templateName");
        return prompt && prompt->isVisible();
    }, 2000));
    auto* field = prompt->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholderText(), "Name");
    // The field may already hold the suggested name. Selecting it first makes the typed text
    // replace that name instead of being added to it.
    field->selectAll();
    QTest::keyClicks(field, "Shelf 2");
    // Accepting must pass on the text as edited in the field, not the name the model suggested,
    // and must also lower the flag that opened the prompt.
    prompt->accept();
    EXPECT_EQ(calls.log, QStringList{"saveAsTemplate Shelf 2"});
    EXPECT_FALSE(model->askingTemplateName());
}

TEST_F(WindowFixture, DroppedCSVImportsAndDroppedPDFGoesToTheConverter)
{
    const QString csv = folder.path("stock.csv");
    folder.write("stock.csv", "Name,Price\nTea,3.50\nCoffee,7.25\n");
    const QString other = folder.path("other.csv");
    folder.write("other.csv", "A\n1\n");
    drop({QUrl::fromLocalFile(csv), QUrl::fromLocalFile(other)}); // only the first counts
    // Ends on an error message as well as on a table, so a failed import is reported at once with
    // its text instead of after ten seconds. The streamed text below is evaluated only on failure,
    // when a message does exist.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->table().has_value() || model->message(); }, 10000));
    ASSERT_FALSE(model->message().has_value()) << model->message()->title.toStdString() << ": "
                                               << model->message()->detail.toStdString();
    ASSERT_TRUE(waitForImport(*model));
    EXPECT_EQ(model->table()->sourceName, "stock.csv");
    EXPECT_EQ(model->table()->rows.size(), 2);
    EXPECT_EQ(window->subtitleText(), "stock.csv");

    const QString pdf = folder.path("label.pdf");
    {
        // The inner block ends the painter and then the writer, in that order, which completes the
        // PDF on disk. Dropping it earlier could hand over an unfinished file.
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        QPainter painter(&writer);
        painter.drawText(100, 100, "USPS TRACKING # 9400 1000 0000 0000 0000 00");
    }
    // Starts on a tab other than shipping, so arriving there can be put down to the drop.
    model->setTab(Tab::envelopes);
    drop({QUrl::fromLocalFile(pdf)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->tab() == Tab::shipping; }, 10000));
    EXPECT_EQ(window->titleText(), QString::fromUtf8("PDF to 4×6"));
    EXPECT_EQ(window->subtitleText(), "label.pdf");
}

TEST_F(WindowFixture, ExportProgressSheetCancelsAndStaysUntilTheExportEnds)
{
    model->setExportProgress(BenchModel::ExportProgress{QUuid::createUuid(), "Saving 12,345 PNG files…", 1230, 12345});
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->sheet(MainWindow::Sheet::exportProgress) != nullptr; }, 2000));
    auto* view = qobject_cast<Tagsmith::ExportProgressView*>(window->sheet(MainWindow::Sheet::exportProgress));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->titleLabel()->text(), QString::fromUtf8("Saving 12,345 PNG files…"));
    EXPECT_EQ(view->bar()->maximum(), 12345);
    EXPECT_EQ(view->bar()->value(), 1230);
    // Escape must ask for the export to be cancelled and leave the sheet open. The sheet follows
    // the model's progress, and here the recorded cancel doesn't end it.
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(calls.log, QStringList{"cancelExport"});
    QTest::qWait(50);
    EXPECT_NE(window->sheet(MainWindow::Sheet::exportProgress), nullptr);
    // The new progress has another id and a smaller count, yet the view obtained before must show
    // it. The sheet is updated in place, and the bar may go back from 1230 to 20.
    model->setExportProgress(BenchModel::ExportProgress{QUuid::createUuid(), "Saving…", 20, 12345});
    EXPECT_EQ(view->bar()->value(), 20);
    // Clearing the progress is what closes the sheet, whether the export finished or was
    // cancelled.
    model->setExportProgress(std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->sheet(MainWindow::Sheet::exportProgress) == nullptr; }, 2000));
}

TEST(ExportProgressView, CountsInTheLocalesDigits)
{
    using View = Tagsmith::ExportProgressView;
    // A fixed locale keeps the grouping commas in "1,230 of 12,345" the same on every machine,
    // whatever its own settings.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(View::countText(std::nullopt, english), "0 of 0");
    EXPECT_EQ(View::countText(BenchModel::ExportProgress{{}, "x", 1230, 12345}, english), "1,230 of 12,345");
    ModelFolder folder;
    auto model = folder.make();
    // A QProgressBar whose minimum and maximum are both 0 shows a moving busy indicator. The view
    // therefore turns a total of 0 into a maximum of 1 and leaves the value at 0.
    model->setExportProgress(BenchModel::ExportProgress{{}, "Saving", 0, 0});
    View view(*model, {});
    EXPECT_EQ(view.bar()->maximum(), 1); // an empty export draws an empty bar
    EXPECT_EQ(view.bar()->value(), 0);
    model->waitForWrites();
}

TEST_F(WindowFixture, HelpSheetListsItsTopicsAndReopensTheGuide)
{
    const auto& topics = Tagsmith::helpTopics();
    ASSERT_EQ(topics.size(), 22);
    EXPECT_EQ(topics.first().title, "Connect your printer");
    EXPECT_EQ(topics.last().title, "Undo");
    EXPECT_EQ(topics[7].body, QString::fromUtf8("Under Label, pick the size that matches your labels. If the print "
                                                 "dialog lists your printer’s own label sizes, choose the same one under "
                                                 "Paper Size."));

    model->setShowHelp(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->sheet(MainWindow::Sheet::help) != nullptr; }, 2000));
    auto* help = qobject_cast<Tagsmith::HelpView*>(window->sheet(MainWindow::Sheet::help));
    ASSERT_NE(help, nullptr);
    // Counts the widgets built for the topics, so a topic present in the list but left out of the
    // sheet is noticed.
    EXPECT_EQ(help->findChildren<QWidget*>("helpTopic").size(), 22);
    QTest::keyClick(help, Qt::Key_Return);
    EXPECT_FALSE(model->showHelp());

    model->setShowHelp(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->sheet(MainWindow::Sheet::help) != nullptr; }, 2000));
    // Looked up again because the earlier sheet was closed with Return; the old pointer must not
    // be used for the reopened one.
    help = qobject_cast<Tagsmith::HelpView*>(window->sheet(MainWindow::Sheet::help));
    help->welcomeButton()->click();
    // The help flag falls within the click, while the guide's flag rises later. The two sheets are
    // thus never asked for at the same moment, and the test has to wait for the second.
    EXPECT_FALSE(model->showHelp());
    EXPECT_FALSE(model->showWelcome()); // not at once
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->showWelcome(); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->sheet(MainWindow::Sheet::welcome) != nullptr; }, 2000));
}

TEST(MainWindowFirstRun, OpensTheGuideUnlessSeen)
{
    for (bool seen : {false, true}) {
        ModelFolder folder;
        if (seen)
            folder.settings->setValue("welcomeSeen", true);
        auto model = folder.make();
        Calls calls;
        {
            MainWindow window(*model, recording(calls, *model));
            window.show();
            // The guide has to hold back for these first 300 ms in both cases. After that it must
            // come within 1.5 s if it was not seen; if it was, the wait has to run out, so that
            // round takes the full time.
            QTest::qWait(300);
            EXPECT_FALSE(model->showWelcome());
            EXPECT_EQ(QTest::qWaitFor([&] { return model->showWelcome(); }, 1500), !seen);
        }
        model->waitForWrites();
    }
}

// A message the start holds (the settings couldn't be read) is seen: the
// guide a first run opens comes once it is closed, and a message posted
// while the guide shows goes above the guide.
TEST(MainWindowFirstRun, TheGuideNeverCoversAMessage)
{
    for (bool messageFirst : {true, false}) {
        SCOPED_TRACE(messageFirst ? "message before the guide" : "message while the guide shows");
        ModelFolder folder;
        auto model = folder.make();
        Calls calls;
        {
            const auto post = [&] {
                model->post("Your settings couldn’t be read", "They were kept as “Tagsmith.settings.bad”.");
            };
            // Posted before the window exists, so the window has to find the waiting message when
            // it starts. In the other round the message arrives through a change while the window
            // is already running.
            if (messageFirst)
                post();
            MainWindow window(*model, recording(calls, *model));
            window.show();
            // The flag rises even while a message is open; it is the sheet that waits. Checking
            // the flag first makes sure the guide is really due before the test looks at what lies
            // on top.
            ASSERT_TRUE(QTest::qWaitFor([&] { return model->showWelcome(); }, 3000));
            const auto guide = [&] { return window.sheet(MainWindow::Sheet::welcome); };
            if (!messageFirst) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return guide() && guide()->isVisible(); }, 2000));
                post();
            }
            QMessageBox* box = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] { return (box = window.alert("message")) && box->isVisible(); }, 2000));
            // Leaves time for a guide that wrongly opens late to cover the message before the
            // topmost window is checked.
            QTest::qWait(100);
            EXPECT_EQ(window.topmost(), box) << "the message is under something";
            box->button(QMessageBox::Ok)->click();
            // The guide is expected without any further request, both when it was held back by the
            // message and when it was already open below it.
            ASSERT_TRUE(QTest::qWaitFor([&] { return guide() && guide()->isVisible(); }, 2000));
            EXPECT_EQ(window.topmost(), guide());
        }
        model->waitForWrites();
    }
}

// ---- The welcome guide

namespace {

// Shows the guide by itself, without a main window, and takes just chooseTemplate from the
// recording operations. The rest of what the guide does, such as changing the tab or the settings,
// acts on the real model and folder.
struct WelcomeFixture : ::testing::Test {
    ModelFolder folder;
    std::unique_ptr<BenchModel> model = folder.make();
    Calls calls;
    std::unique_ptr<Tagsmith::WelcomeView> guide =
        std::make_unique<Tagsmith::WelcomeView>(*model, recording(calls, *model).chooseTemplate);

    void SetUp() override
    {
        guide->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(guide.get()));
    }
    void TearDown() override
    {
        guide.reset();
        model->waitForWrites();
    }
    // Reads the stored setting and not the guide's state, since the setting is what decides
    // whether the guide opens at the next start. A missing value counts as not seen.
    bool seen() const { return folder.settings->value("welcomeSeen", false).toBool(); }
    // Sends the key to the list of choices, where the arrows are handled. The tests send Return
    // and Escape to the guide itself.
    void key(Qt::Key k) { QTest::keyClick(guide->choices(), k); }
};

} // namespace

TEST_F(WelcomeFixture, StepsCounterAndButtons)
{
    EXPECT_EQ(guide->counter()->text(), "Step 1 of 3");
    EXPECT_FALSE(guide->backButton()->isVisible());
    EXPECT_TRUE(guide->printerPicker()->parentWidget()->isHidden()); // no printers: no picker
    QTest::keyClick(guide.get(), Qt::Key_Return);
    EXPECT_EQ(guide->counter()->text(), "Step 2 of 3");
    EXPECT_TRUE(guide->backButton()->isVisible());
    EXPECT_EQ(guide->mainButton()->text(), "Next");
    guide->mainButton()->click();
    EXPECT_EQ(guide->counter()->text(), "Step 3 of 3");
    EXPECT_EQ(guide->mainButton()->text(), "Start");
    guide->backButton()->click();
    // step() counts from zero and the text from one, so going back from "Step 3 of 3" gives 1.
    EXPECT_EQ(guide->step(), 1);
}

TEST_F(WelcomeFixture, ArrowKeysMoveAlongTheChoices)
{
    // The choices are on the second step, and the arrows depend on them having the focus, which
    // may arrive a moment after the step changes.
    guide->next();
    ASSERT_TRUE(QTest::qWaitFor([&] { return guide->choices()->hasFocus(); }, 2000));
    struct Case {
        StarterChoice from;
        Qt::Key key;
        StarterChoice to;
    };
    // Left and Up go one choice back, Right and Down one forward, along a single order that
    // ignores how the choices are laid out. From fbaLabels, Down gives returnAddress, and so does
    // Up from mailing. The ends don't wrap round.
    const Case cases[] = {
        {StarterChoice::priceTags, Qt::Key_Right, StarterChoice::barcodes},
        {StarterChoice::barcodes, Qt::Key_Left, StarterChoice::priceTags},
        {StarterChoice::priceTags, Qt::Key_Up, StarterChoice::priceTags},        // clamped at the first
        {StarterChoice::priceTags, Qt::Key_Left, StarterChoice::priceTags},
        {StarterChoice::fbaLabels, Qt::Key_Down, StarterChoice::returnAddress},  // order, not the grid
        {StarterChoice::mailing, Qt::Key_Up, StarterChoice::returnAddress},
        {StarterChoice::browse, Qt::Key_Right, StarterChoice::browse},           // clamped at the last
        {StarterChoice::blank, Qt::Key_Down, StarterChoice::browse},
    };
    for (const Case& c : cases) {
        // Sets the starting choice afresh, so a case that fails doesn't shift the ones after it.
        guide->setMaking(c.from);
        key(c.key);
        EXPECT_EQ(guide->making(), c.to) << VodudAde::rawValue(c.from).toStdString() << " key " << c.key;
    }
}

TEST_F(WelcomeFixture, EscapeSkipsWithoutChangingTheDesign)
{
    guide->next();
    const Tab before = model->tab();
    QTest::keyClick(guide.get(), Qt::Key_Escape);
    // Skipping counts as having seen the guide, so it won't open by itself again, while the tab
    // and the design stay untouched.
    EXPECT_TRUE(seen());
    EXPECT_FALSE(guide->isVisible());
    EXPECT_EQ(model->tab(), before);
    EXPECT_TRUE(calls.chosen.isEmpty());
}

TEST_F(WelcomeFixture, StartAppliesTheChoice)
{
    struct Case {
        StarterChoice choice;
        const char* templateName; // nullptr: the design stays
        Tab tab;
    };
    const Case cases[] = {
        {StarterChoice::mailing, "Mailing Labels (30 per sheet)", Tab::data},
        {StarterChoice::shippingPDF, nullptr, Tab::shipping},
        {StarterChoice::browse, nullptr, Tab::design},
        {StarterChoice::priceTags, "Price Tag", Tab::design},
        {StarterChoice::returnAddress, "Return Address", Tab::design},
    };
    for (const Case& c : cases) {
        Calls local;
        // Preview is the result of none of the cases, so the tab found at the end must have been
        // set by the guide. This matters most for browse, which goes to Design without choosing a
        // template.
        model->setTab(Tab::preview);
        // An earlier case has already stored the setting. Without removing it, seen() would be
        // true before this view had done anything.
        folder.settings->remove("welcomeSeen");
        Tagsmith::WelcomeView view(*model, recording(local, *model).chooseTemplate);
        view.show();
        view.setMaking(c.choice);
        // Two steps forward reach the third and last one, where Return means Start. The choice
        // made on the first step has to survive both.
        view.next();
        view.next();
        QTest::keyClick(&view, Qt::Key_Return); // Start on the last step
        EXPECT_TRUE(seen());
        EXPECT_FALSE(view.isVisible());
        EXPECT_EQ(model->tab(), c.tab) << VodudAde::rawValue(c.choice).toStdString();
        if (c.templateName) {
            // Guards the call to first() on the next line, which must not be made on an empty
            // list.
            ASSERT_EQ(local.chosen.size(), 1);
            EXPECT_EQ(local.chosen.first().name, QString::fromUtf8(c.templateName));
        } else {
            EXPECT_TRUE(local.chosen.isEmpty());
        }
    }
}

// ---- One instance

TEST(TagsmithApp, ASecondLaunchHandsItsFileToTheFirst)
{
    // A fresh random name keeps the test from reaching a copy of the application that is already
    // running, or another test run. It is set before any call that listens or hands off.
    qputenv("TAGSMITH_INSTANCE", QUuid::createUuid().toString(QUuid::Id128).toUtf8());
    ModelFolder folder;
    auto model = folder.make();
    EXPECT_FALSE(Tagsmith::TagsmithApp::handOff("", 200)); // nobody listens yet
    Tagsmith::TagsmithApp first(*model);
    ASSERT_TRUE(first.listen());
    folder.write("handed.csv", "Name\nTea\n");
    // A true result means the first instance took the path, not that the file has been read. The
    // import runs afterwards in the event loop, hence the wait for the table.
    EXPECT_TRUE(Tagsmith::TagsmithApp::handOff(folder.path("handed.csv"), 300));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->table().has_value(); }, 10000));
    EXPECT_EQ(model->table()->sourceName, "handed.csv");
    Tagsmith::TagsmithApp second(*model);
    EXPECT_FALSE(second.listen()); // the first still listens
    ASSERT_TRUE(waitForImport(*model));
    model->waitForWrites();
    // The variable belongs to the whole process, so it is removed to keep later tests from using
    // this name.
    qunsetenv("TAGSMITH_INSTANCE");
}

// A file handed over while a modal panel is open (the print panel, the
// "Sending…" panel) waits until the panel closes; the panel stays shown and
// active, never covered by the window it blocks.
TEST(TagsmithApp, AFileHandedOverWaitsForAnOpenPanel)
{
    qputenv("TAGSMITH_INSTANCE", QUuid::createUuid().toString(QUuid::Id128).toUtf8());
    ModelFolder folder;
    folder.settings->setValue("welcomeSeen", true);
    auto model = folder.make();
    {
        Tagsmith::TagsmithApp first(*model);
        ASSERT_TRUE(first.listen());
        first.showWindow();
        MainWindow* window = first.window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        folder.write("handed.csv", "Name\nTea\n");
        // The two cases differ in how they block: one panel has no parent and blocks the whole
        // application, the other is a child of the window and blocks just that window. Waiting has
        // to work for both.
        struct Case {
            const char* why;
            std::function<QDialog*(QWidget* window)> open;
        };
        const Case cases[] = {
            {"a panel of its own that blocks every window",
             [](QWidget*) {
                 auto* panel = new QProgressDialog(QStringLiteral("Sending “Tea” to the printer…"), "Cancel", 0, 0);
                 panel->setWindowModality(Qt::ApplicationModal);
                 panel->show();
                 return panel;
             }},
            {"a panel of the window",
             [](QWidget* window) {
                 auto* panel = new QDialog(window);
                 panel->setWindowModality(Qt::WindowModal);
                 panel->open();
                 return panel;
             }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.why);
            // Removes the table left by the previous round. Otherwise the final wait would succeed
            // at once on the old import, and the check for an early opening would fail.
            model->setTable(std::nullopt);
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            // Takes ownership of either panel. Deleting a child widget also removes it from its
            // parent, so the window won't delete the second panel again.
            std::unique_ptr<QDialog> panel(c.open(window));
            panel->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));

            // The handover succeeds although the opening is put off, so the second launch can
            // finish without waiting for the user to close the panel.
            EXPECT_TRUE(Tagsmith::TagsmithApp::handOff(folder.path("handed.csv"), 300));
            // Gives the event loop enough time to open the file or raise the window too early;
            // checked at once, the three expectations below would prove nothing.
            QTest::qWait(600);
            EXPECT_TRUE(panel->isVisible());
            EXPECT_EQ(QApplication::activeWindow(), panel.get()) << "the window went above the panel";
            EXPECT_FALSE(model->table().has_value()) << "opened under the panel";

            // Nothing is handed over a second time. The path received earlier must have been kept
            // and must open by itself once the panel is gone.
            panel->close();
            panel.reset();
            ASSERT_TRUE(QTest::qWaitFor([&] { return model->table().has_value(); }, 10000)) << "never opened";
            EXPECT_EQ(model->table()->sourceName, "handed.csv");
            ASSERT_TRUE(waitForImport(*model));
        }
        window->close();
    }
    model->waitForWrites();
    qunsetenv("TAGSMITH_INSTANCE");
}

TEST(TagsmithApp, LaunchFocusTaskLeavesNoTextFieldFocused)
{
    QMainWindow window;
    auto* field = new QLineEdit(&window);
    window.setCentralWidget(field);
    window.show();
    window.activateWindow();
    // A widget has the focus only while its window is active, so without this wait the ASSERT on
    // hasFocus() could fail before clearTextFocus is even called.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    Tagsmith::TagsmithApp::clearTextFocus();
    EXPECT_FALSE(field->hasFocus());
}

TEST(WelcomeView, PrinterPickerOnlyWithTwoOrMoreQueues)
{
    // Covers both sides of the limit: with none or one there is nothing to choose between, and two
    // is the smallest number that shows the picker.
    for (int queues : {0, 1, 2}) {
        ModelFolder folder;
        auto options = folder.options();
        options.printerSource = [queues] {
            Tagsmith::PrinterQueues result;
            for (int i = 0; i < queues; ++i)
                result.queues << Tagsmith::PrinterQueues::Queue{QStringLiteral("Queue_%1").arg(i), QString()};
            if (queues > 0)
                result.defaultQueue = QStringLiteral("Queue_0");
            return result;
        };
        BenchModel model(options);
        Tagsmith::WelcomeView view(model, {});
        view.show();
        // isVisibleTo asks whether the picker would be shown along with the view, and it takes
        // hidden parents in between into account. The picker can thus be checked without waiting
        // for the window to appear.
        EXPECT_EQ(view.printerPicker()->isVisibleTo(&view), queues >= 2) << queues;
        if (queues >= 2) {
            EXPECT_EQ(view.printerPicker()->currentData().toString(), "Queue_0"); // the ready one
            view.printerPicker()->setCurrentIndex(1);
            // QComboBox emits activated when the user picks an entry, not when setCurrentIndex is
            // called. The test emits it by hand, since this is the signal that should store the
            // chosen queue in the model.
            emit view.printerPicker()->activated(1);
            EXPECT_EQ(model.printers().chosen(), std::optional<QString>("Queue_1"));
            EXPECT_EQ(view.printerPicker()->currentData().toString(), "Queue_1");
        }
        model.waitForWrites();
    }
}
