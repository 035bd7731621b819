// The inspector's label and paper sections and the template sidebar, on a
// real model.
#include "Tagsmith/Design/FieldEditor.h"
#include "Tagsmith/Design/InspectorView.h"
#include "Tagsmith/Design/SheetSection.h"
#include "Tagsmith/Design/SidebarView.h"
#include "Tagsmith/Kit/SymbolImage.h"

#include "TestSupportWidgets/BenchModelTestSupport.h"
#include "TestSupportWidgets/ColumnFit.h"

#include "Model/BuiltIns.h"
#include "Model/SizePreset.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>
#include <cmath>

using namespace Tagsmith;
using namespace Tagsmith::Design;
using namespace TagsmithTest;
using namespace VodudAde;

namespace {

// Checks the inspector's label and paper sections, the template sidebar, the symbol picked for a
// template and the whole inspector column against a real BenchModel. A test puts a built-in
// template, often with a changed size, into the model, builds a view on it and drives the widgets,
// then reads the result back from the model; other checks change the model and read the widgets.
// Widget signals are often emitted by hand, because setting a value from code does not count as a
// user's edit. The fixture's undo stack is handed to the model, so a test can tell which changes
// become undo steps.
struct InspectorFixture : ::testing::Test {
    // Declared before the model because the model's initialiser calls folder.make(). Members are
    // destroyed in reverse order, so the model also goes before its folder.
    ModelFolder folder;
    std::unique_ptr<BenchModel> model = folder.make();
    QUndoStack stack;
    // The model works on the fixture's own stack, so tests can read count() and undoText() and
    // call undo() directly.
    void SetUp() override { model->setUndoStack(&stack); }
    // Runs before the fixture's members are destroyed, so pending writes finish while the model
    // and its folder still exist.
    void TearDown() override { model->waitForWrites(); }

    // Returns a copy, so a test can change its size, margin or fields before handing it to
    // setTemplate(). The streamed name tells which lookup failed.
    LabelTemplate builtIn(const QString& name)
    {
        auto tmpl = BuiltIns::named(name);
        EXPECT_TRUE(tmpl) << name.toStdString();
        return *tmpl;
    }
    // Imitates typing a length and leaving the field. The order matters: QLineEdit::setText()
    // clears the modified flag, so it has to be set again before editingFinished tells the field
    // to take the value.
    void commit(Kit::LengthField* field, const QString& text)
    {
        field->edit()->setText(text);
        field->edit()->setModified(true);
        emit field->edit()->editingFinished();
    }
    // Asks the form, not the widget: in most of these tests the section is never shown on screen,
    // so isVisible() would be false even for a row the section wants to show.
    bool rowShown(Kit::Section* section, QWidget* row) { return section->form()->isRowVisible(row); }
};

} // namespace

TEST_F(InspectorFixture, TypedLengthsReachTheTemplateWithoutUndoAndNonNumbersChangeNothing)
{
    model->setTemplate(builtIn("Price Tag"));
    LabelSection section(*model);
    // Read after the section is built, so a rise can come only from the typed width.
    const qint64 version = model->version();
    commit(section.width(), "3");
    // Lengths are typed in the template's unit and stored in points: 3 in × 72 = 216.
    EXPECT_DOUBLE_EQ(model->template_().size.width, 216);
    EXPECT_GT(model->version(), version);
    commit(section.width(), "wide");
    EXPECT_DOUBLE_EQ(model->template_().size.width, 216);
    // The refused word is also taken out of the field, which goes back to the stored 216 pt, shown
    // as 3.
    EXPECT_EQ(section.width()->edit()->text(), "3");
    commit(section.margin(), "-0.5");
    EXPECT_DOUBLE_EQ(model->template_().margin, 0) << "the edge kept is the one drawn";
    // 1e308 is itself a finite double, but times 72 it passes the largest one (about 1.8e308) and
    // becomes infinite, so the height stays 90.
    commit(section.height(), "1e308");
    EXPECT_DOUBLE_EQ(model->template_().size.height, 90) << "not finite: nothing written";
    // Covers the commits above, both those that wrote a value and those that were refused.
    EXPECT_EQ(stack.count(), 0);
    section.name()->setText("Mugs");
    // setText() emits textChanged but not textEdited, the signal QLineEdit keeps for the user's
    // own typing, so it is sent by hand.
    emit section.name()->textEdited("Mugs");
    EXPECT_EQ(model->template_().name, "Mugs");
}

TEST_F(InspectorFixture, RollSizesArePulledIntoTheLimitsOnLaterChangesOnly)
{
    LabelTemplate huge = builtIn("Price Tag");
    // Both sides are outside the roll limits checked below: 700 is above 612 and 20 is below 36.
    huge.size = {700, 20, LengthUnit::inches};
    model->setTemplate(huge);
    LabelSection section(*model);
    EXPECT_DOUBLE_EQ(model->template_().size.width, 700) << "not when first shown";

    // Types nearly the stored width again: 700 / 72 is written as 9.72222. That is enough to pull
    // the width down to 612 and, in the same step, to raise the height from 20 to 36 although
    // nobody touched it.
    commit(section.width(), QString::number(700.0 / 72));
    EXPECT_DOUBLE_EQ(model->template_().size.width, 612);
    EXPECT_DOUBLE_EQ(model->template_().size.height, 36);
    commit(section.width(), "0.5");
    // 14 in × 72 = 1008 and 0.5 in × 72 = 36, so both sides sit exactly on a limit. Neither may be
    // moved, however narrow and tall the label is.
    commit(section.height(), "14");
    EXPECT_DOUBLE_EQ(model->template_().size.width, 36);
    EXPECT_DOUBLE_EQ(model->template_().size.height, 1008) << "36 × 1008 is left alone";

    // On a known sheet the sheet decides.
    model->chooseSheet(QString("5160"));
    // The two rows stand in for each other: with a sheet the size is read-only text, and the width
    // field is hidden.
    EXPECT_TRUE(rowShown(&section, section.sheetSize()));
    EXPECT_FALSE(rowShown(&section, section.width()));
    EXPECT_EQ(section.sheetSize()->text(), "2.625 × 1 in, set by the sheet");
    // 2000 is far above the 612 allowed on a roll, yet it stays, so the section must not clamp
    // while a sheet is set.
    model->editTemplate([](LabelTemplate& t) { t.size.width = 2000; });
    EXPECT_DOUBLE_EQ(model->template_().size.width, 2000);
}

TEST_F(InspectorFixture, SizeMenuShowsTheMatchingPresetAndChoosesWholeSizes)
{
    LabelTemplate tmpl = builtIn("Price Tag");
    // 162 × 90 pt is 2.25 × 1.25 in. The height is off by 0.02 pt, which still counts as the
    // preset; the 0.05 pt used below does not.
    tmpl.size = {162, 90.02, LengthUnit::inches};
    model->setTemplate(tmpl);
    LabelSection section(*model);
    QComboBox* menu = section.sizeMenu();
    EXPECT_EQ(menu->currentData().toString(), SizePreset::matching({162, 90, LengthUnit::inches})->title);
    model->editTemplate([](LabelTemplate& t) { t.size.height = 90.05; });
    EXPECT_EQ(menu->currentData().toString(), "custom");

    model->editTemplate([](LabelTemplate& t) { t.size.height = 90; });
    // Read after the height is back at 90, so that edit does not count against the Custom choice.
    const qint64 version = model->version();
    // QComboBox emits activated only for a user's choice, and setCurrentIndex() would not reach
    // the code behind it. Emitting it leaves the current item alone, so the check after it sees
    // what the section itself shows.
    emit menu->activated(menu->findData("custom"));
    EXPECT_EQ(model->version(), version) << "Custom changes nothing";
    EXPECT_NE(menu->currentData().toString(), "custom");

    // Takes the first preset in millimetres by projecting each one to its unit. The iterator is
    // compared with the end from another all() call and used further down, so all() has to hand
    // out one lasting list.
    const auto metric = std::ranges::find(SizePreset::all(), LengthUnit::millimeters,
                                          [](const SizePreset& p) { return p.size.unit; });
    ASSERT_NE(metric, SizePreset::all().end());
    emit menu->activated(menu->findData(metric->title));
    // The comparison takes in the unit as well, so a preset replaces the whole size. The units
    // menu has to move from inches along with it.
    EXPECT_EQ(model->template_().size, metric->size);
    EXPECT_EQ(section.units()->currentText(), "Millimeters");
    EXPECT_EQ(stack.count(), 0);
}

TEST_F(InspectorFixture, FnskuWarningFollowsTheAllowedSizes)
{
    LabelTemplate fnsku = builtIn("FNSKU Label");
    // Sizes in points with the expected verdict. 144 × 72 (2 × 1 in) and 162 × 90 (2.25 × 1.25 in)
    // are accepted; 72 × 217.44 (1 × 3.02 in) and 72 × 72 warn. Good and bad sizes alternate, so
    // the row has to both appear and go away again.
    struct Case {
        double w, h;
        bool warns;
    } cases[] = {{144, 72, false}, {72, 217.44, true}, {162, 90, false}, {72, 72, true}};
    // Built once, before the first case, so the warning has to follow setTemplate() and not just
    // the state at construction.
    LabelSection section(*model);
    for (const Case& c : cases) {
        fnsku.size = {c.w, c.h, LengthUnit::inches};
        model->setTemplate(fnsku);
        EXPECT_EQ(rowShown(&section, section.fnskuWarning()), c.warns) << c.w << " × " << c.h;
    }
    LabelTemplate plain = builtIn("Price Tag");
    // The same 72 × 72 that warned above, now on a template that is no FNSKU label, so the size
    // alone must not bring up the warning.
    plain.size = {72, 72, LengthUnit::inches};
    model->setTemplate(plain);
    EXPECT_FALSE(model->isFNSKULabel());
    EXPECT_FALSE(rowShown(&section, section.fnskuWarning()));
}

TEST_F(InspectorFixture, PaperSectionChoosesSheetsAndStartPositions)
{
    model->setTemplate(builtIn("Price Tag"));
    SheetSection section(*model);
    // With no sheet chosen there are no positions to start from, so the row is hidden and the
    // footer asks for a sheet.
    EXPECT_FALSE(rowShown(&section, section.firstEmpty()));
    EXPECT_TRUE(section.footer()->text().startsWith("Choose an Avery sheet"));

    QComboBox* printOn = section.printOn();
    // The menu keeps the sheet's code as item data, so the lookup depends neither on the visible
    // text nor on the order.
    emit printOn->activated(printOn->findData("5160"));
    EXPECT_EQ(model->template_().sheet, QString("5160"));
    // Unlike a typed size, which leaves the stack empty, the choice of a sheet can be undone.
    EXPECT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.undoText(), "Choose Sheet");
    emit printOn->activated(printOn->findData("5160"));
    EXPECT_EQ(stack.count(), 1) << "the same sheet again makes no step";
    EXPECT_EQ(printOn->itemText(printOn->findData("5160")), "Avery 5160, 30 per sheet");
    EXPECT_TRUE(section.footer()->text().startsWith("Avery 5160, "));

    // Taken before the copies change. The later check for version + 1 shows that setting the start
    // position does not move the counter.
    const qint64 version = model->version();
    model->setCopies(5);
    ASSERT_TRUE(waitForLabels(*model));
    QAccessibleInterface* picker = QAccessible::queryAccessibleInterface(section.picker());
    ASSERT_EQ(picker->childCount(), 30);
    // Accessible children count from 0 but positions from 1, so child 27 is label 28.
    EXPECT_EQ(picker->child(27)->text(QAccessible::Name), "Label 28");
    // Goes through the accessible press action, the way a screen reader would, and not through the
    // mouse.
    picker->child(27)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(model->sheetStart(), 28);
    EXPECT_TRUE(picker->child(27)->state().selected);
    EXPECT_EQ(section.firstEmpty()->text(), "28 of 30");
    // Starting at 28, the first sheet has room for three labels (28, 29 and 30). The other two of
    // the five need a second sheet.
    EXPECT_EQ(section.sheetCount()->text(), "2 sheets");
    EXPECT_EQ(model->version(), version + 1) << "only the copies moved the counter";

    // A click on a position sets it too.
    const QRectF first = section.picker()->cellRect(1);
    // cellRect() counts from 1 like the model's start position: the centre of cell 1 has to give
    // sheetStart() 1, not 0 or 2.
    QTest::mouseClick(section.picker(), Qt::LeftButton, {}, first.center().toPoint());
    EXPECT_EQ(model->sheetStart(), 1);
    // From position 1, thirty labels fill the thirty places exactly. One position later they would
    // need two sheets.
    model->setCopies(30);
    ASSERT_TRUE(waitForLabels(*model));
    EXPECT_EQ(section.sheetCount()->text(), "1 sheet");

    // Item 0 stands for no sheet, which clears the template's optional and does not store an empty
    // code.
    emit printOn->activated(0);
    EXPECT_EQ(model->template_().sheet, std::nullopt);
    EXPECT_FALSE(rowShown(&section, section.firstEmpty()));
    // The picker sits inside a wrapper widget, and the wrapper is what the form knows as the row,
    // so the parent is asked about.
    EXPECT_FALSE(rowShown(&section, section.picker()->parentWidget()));
}

TEST(StartPositionPickerSize, FollowsThePaper)
{
    // Letter is 612 × 792 pt, and 170 / 612 equals 220 / 792, so it fills both measures. A4 is
    // narrower for its height: 220 / 841.89 is about 0.2613, which makes it 155.56 wide, hence the
    // looser tolerance on that check.
    EXPECT_NEAR(612 * StartPositionPicker::scale(Paper::letter), 170, 1e-9);
    EXPECT_NEAR(792 * StartPositionPicker::scale(Paper::letter), 220, 1e-9);
    EXPECT_NEAR(595.276 * StartPositionPicker::scale(Paper::a4), 155.6, 0.05);
    EXPECT_NEAR(841.89 * StartPositionPicker::scale(Paper::a4), 220, 1e-9);
}

TEST_F(InspectorFixture, SidebarChoosesFollowsUndoAndDeletesSavedTemplates)
{
    SidebarView sidebar(*model);
    // The hint stands in for saved templates as long as there are none; it goes once one is saved
    // below.
    EXPECT_FALSE(sidebar.hintRow()->isHidden());
    const LabelTemplate qr = builtIn("QR Label");
    QTreeWidgetItem* row = sidebar.rowOf(qr.id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->data(0, Qt::AccessibleTextRole).toString(), "QR Label, " + qr.size.name());
    // Making a row current is enough to choose its template, and that choice is an undo step.
    sidebar.setCurrentItem(row);
    EXPECT_EQ(model->baseTemplateID(), qr.id);
    EXPECT_EQ(model->template_().name, "QR Label");
    EXPECT_EQ(stack.undoText(), "Choose Template");

    stack.undo();
    EXPECT_NE(model->baseTemplateID(), qr.id);
    // Undo makes the sidebar change its selection. If that counted as a new choice, a command
    // would be pushed and QUndoStack would drop what can be redone.
    EXPECT_TRUE(stack.canRedo()) << "following the undo chose nothing";
    EXPECT_FALSE(row->isSelected());

    // The delete command does nothing for a built-in.
    sidebar.deleteBase();
    EXPECT_EQ(model->templateToDelete(), std::nullopt);

    model->saveAsTemplate("Mine");
    ASSERT_EQ(model->savedTemplates().size(), 1);
    EXPECT_TRUE(sidebar.hintRow()->isHidden());
    QTreeWidgetItem* mine = sidebar.rowOf(model->savedTemplates()[0].id);
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->parent(), sidebar.savedSection());
    // Saving also makes the new template the current one, so its row is selected without a click.
    EXPECT_TRUE(mine->isSelected());
    // The menu is returned without being opened, and the test deletes it at the end.
    QMenu* menu = sidebar.contextMenuFor(mine);
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Delete “Mine”…");
    // The action only asks: it sets templateToDelete() and leaves the template in place, which is
    // why the Delete key can ask for the same one again below.
    menu->actions()[0]->trigger();
    EXPECT_EQ(model->templateToDelete()->name, "Mine");
    // Cleared first, so the check after the key press cannot pass on what the menu left behind.
    model->setTemplateToDelete(std::nullopt);
    QTest::keyClick(&sidebar, Qt::Key_Delete);
    EXPECT_EQ(model->templateToDelete()->name, "Mine");
    delete menu;
}

TEST(TemplateSymbols, FollowTheRulesInOrder)
{
    // Builds a template from just what the rules look at. The default 162 × 90 pt keeps the size
    // from deciding, except in the 288 × 432 row (4 × 6 in).
    auto make = [](LabelKind kind, const QString& name, QList<LabelField> fields = {}, std::optional<QString> sheet = {},
                   double w = 162, double h = 90) {
        LabelTemplate t;
        t.kind = kind;
        t.name = name;
        t.fields = fields;
        t.sheet = sheet;
        t.size = {w, h, LengthUnit::inches};
        return t;
    };
    LabelField qr = LabelField::create(FieldKind::barcode);
    qr.symbology = Symbology::qr;
    const LabelField picture = LabelField::create(FieldKind::image);
    // The rows pin down which rule wins. A QR code beats the name, so an FNSKU Label that has one
    // gets "qrcode". For an address label any sheet counts, even the unknown code "nope", and
    // comes before the size. Names match by case: "Fragile" gives the triangle, while "fragile"
    // falls through to the sticker default.
    struct Case {
        LabelTemplate tmpl;
        const char* symbol;
    } cases[] = {
        {make(LabelKind::seller, "FNSKU Label", {qr}), "qrcode"},
        {make(LabelKind::priceTag, "Any"), "tag"},
        {make(LabelKind::inventory, "Any"), "barcode"},
        {make(LabelKind::address, "A", {}, QString("5160")), "mail.stack"},
        {make(LabelKind::address, "A", {}, QString("nope")), "mail.stack"},
        {make(LabelKind::address, "A", {}, {}, 288, 432), "shippingbox"},
        {make(LabelKind::address, "A"), "envelope"},
        {make(LabelKind::seller, "FNSKU Sheet"), "barcode.viewfinder"},
        {make(LabelKind::seller, "Tag", {picture}), "photo.on.rectangle"},
        {make(LabelKind::seller, "Live Sale"), "dot.radiowaves.left.and.right"},
        {make(LabelKind::seller, "A Bin Label"), "archivebox"},
        {make(LabelKind::seller, "Order Pick"), "list.clipboard"},
        {make(LabelKind::seller, "eBay"), "bag"},
        {make(LabelKind::sticker, "Fragile"), "exclamationmark.triangle"},
        {make(LabelKind::sticker, "Do Not Bend"), "rectangle.portrait"},
        {make(LabelKind::sticker, "Thank You"), "heart"},
        {make(LabelKind::sticker, "Return Address"), "envelope"},
        {make(LabelKind::sticker, "fragile"), "books.vertical"},
        {make(LabelKind::nameTag, "Hello my name"), "hand.wave"},
        {make(LabelKind::nameTag, "Badge"), "person.text.rectangle"},
        {make(LabelKind::home, "File Folder Label"), "folder"},
        {make(LabelKind::home, "Pantry Jar Label"), "fork.knife"},
        {make(LabelKind::home, "Freezer Label"), "snowflake"},
        {make(LabelKind::home, "Moving Box Label"), "shippingbox"},
        {make(LabelKind::home, "Storage Box Label"), "archivebox"},
        {make(LabelKind::home, "Cable Label"), "cable.connector"},
        {make(LabelKind::home, "Blank Label"), "square.dashed"},
        {make(LabelKind::food, "Day Dot"), "calendar"},
        {make(LabelKind::food, "Allergen"), "fork.knife.circle"},
        {make(LabelKind::kids, "Book Plate"), "book.closed"},
        {make(LabelKind::kids, "book plate"), "backpack"},
        {make(LabelKind::library, "Genre Spine"), "books.vertical"},
        {make(LabelKind::library, "Spine"), "book"},
        {make(LabelKind::event, "Gift Tag"), "gift"},
        {make(LabelKind::event, "Table Number"), "number"},
        {make(LabelKind::event, "Place Card"), "person.crop.rectangle"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(templateSymbol(c.tmpl), c.symbol) << c.tmpl.name.toStdString();
        // Equal text does not prove the symbol can be drawn: a spelling mistake made both here and
        // in the rules would pass the first check but not this one.
        EXPECT_TRUE(SymbolImage::known(c.symbol)) << c.symbol;
    }
    // Names added to the built-ins later are covered here without a new row in the table.
    for (const LabelTemplate& t : BuiltIns::templates())
        EXPECT_TRUE(SymbolImage::known(templateSymbol(t))) << t.name.toStdString();
}

TEST_F(InspectorFixture, InspectorStacksItsSectionsInOrder)
{
    InspectorView inspector(*model);
    // Reads the order from the layout itself. Items without a widget, such as spacers, and widgets
    // that are no group box are skipped, because qobject_cast gives null for both.
    QLayout* column = inspector.widget()->layout();
    QStringList titles;
    for (int i = 0; i < column->count(); ++i)
        if (auto* box = qobject_cast<QGroupBox*>(column->itemAt(i)->widget()))
            titles << box->title();
    // The selected line's editor sits between the line list and the printer.
    EXPECT_EQ(titles, QStringList({"Label", "Colours", "Paper", "What’s on the label", model->template_().fields[0].name,
                                   "Printer"}));
}

// With its scroll bar showing, the column must still show every section
// and every text whole: nothing may reach past the viewport's right edge,
// be cut or be squashed, whatever printer the status box names.
TEST_F(InspectorFixture, InspectorFitsItsColumnWithTheScrollBarShowing)
{
    // The second model gets a folder of its own, so the two do not share files.
    ModelFolder printerFolder;
    auto options = printerFolder.options();
    // Replaces the printer source with one fixed queue, so the result does not depend on the
    // printers of the machine. The queue's name is long and has no space to wrap at, the hardest
    // case for the column's width.
    options.printerSource = [] {
        PrinterQueues queues;
        queues.queues.append(PrinterQueues::Queue{"Brother_QL-820NWB_Label_Printer_in_the_Back_Office", "Brother QL-820NWB CUPS"});
        queues.defaultQueue = queues.queues[0].name;
        return queues;
    };
    BenchModel printing(options);
    struct Case {
        const char* design;
        const char* line; // the selected line, empty for none
        bool bordered;
    } cases[] = {
        {"Day Dot Label", "Day", true}, // text colour and band colour rows
        {"Price Tag", "SKU", false},
        {"Price Tag", "Price", true},
        {"Mailing Labels (30 per sheet)", "", true},
    };
    for (BenchModel* bench : {model.get(), &printing})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.design + std::string(" / ") + c.line);
            LabelTemplate tmpl = builtIn(c.design);
            // A border brings its own colour row into the Colours section, which makes the column
            // fuller.
            if (c.bordered)
                tmpl.border = LabelBorder::thick;
            bench->chooseTemplate(tmpl);
            for (const LabelField& field : bench->template_().fields)
                if (field.name == c.line)
                    bench->setSelectedField(field.id);
            // Built after the line is selected, so the line's editor is part of the column that
            // gets measured.
            InspectorView inspector(*bench);
            inspector.resize(340, 480);
            inspector.show();
            QApplication::processEvents();
            // At 480 high the content must overflow. Without the bar the viewport would be wider,
            // and the check below would measure the wrong case.
            ASSERT_TRUE(inspector.verticalScrollBar()->isVisible());
            expectColumnShowsEveryText(inspector);
        }
    // TearDown() waits for the fixture's model only, and this one is destroyed when the test
    // returns, so its writes are waited for here.
    printing.waitForWrites();
}

// A number typed outside what the label can use shows, once the field is
// left, the value the label is made with: the roll limits for its size, a
// quarter of its shorter side for the empty edge, the serial number's range,
// the steppers' ranges.
TEST_F(InspectorFixture, ATypedNumberShowsTheValueUsedOnceLeft)
{
    LabelTemplate tmpl = builtIn("Price Tag");
    tmpl.size = {162, 90, LengthUnit::inches}; // 2.25 × 1.25 in
    // 9 pt is also what the very last check expects, by another road. The cases store 18 pt (0.25
    // in) and then lower the label to 36 pt, a quarter of which is 9, so the field must have
    // followed the height.
    tmpl.margin = 9;
    LabelField serial = LabelField::create(FieldKind::serial);
    tmpl.fields = {LabelField::create(FieldKind::text), serial};
    model->setTemplate(tmpl);
    model->setSelectedField(tmpl.fields[0].id);
    InspectorView inspector(*model);
    inspector.show();
    inspector.activateWindow();
    // Typing and moving on with Tab need real keyboard focus, which a widget gets only in an
    // active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&inspector));
    LabelSection* label = inspector.labelSection();
    // Asked for again at each use, because selecting another line can put a different editor in
    // place.
    const auto editor = [&] { return inspector.fieldEditor(); };
    struct Case {
        const char* what;
        std::optional<QUuid> line; // the line to select first
        // A function and not a pointer: the control may not exist until the case's line is
        // selected, and it is looked up again after Tab.
        std::function<QWidget*()> field;
        QString typed, shown;
        std::function<double()> stored;
        double used;
    };
    // The cases run in order on one label, and each starts from what the last one left. Worked
    // values: a quarter of 90 is 22.5 pt, or 0.3125 in, shown as 0.31; 100 in is cut to 612 pt, or
    // 8.5 in; 0.1 in is 7.2 pt and is raised to 36, or 0.5 in. A serial start stays between 0 and
    // 999999999999.
    const QList<Case> cases{
        {"an edge wider than a quarter", {}, [&] { return label->margin()->edit(); }, "2", "0.31",
         [&] { return model->template_().margin; }, 22.5},
        {"an edge below none", {}, [&] { return label->margin()->edit(); }, "-1", "0",
         [&] { return model->template_().margin; }, 0},
        {"an edge within", {}, [&] { return label->margin()->edit(); }, "0.25", "0.25",
         [&] { return model->template_().margin; }, 18},
        {"wider than a roll", {}, [&] { return label->width()->edit(); }, "100", "8.5",
         [&] { return model->template_().size.width; }, 612},
        {"lower than a roll", {}, [&] { return label->height()->edit(); }, "0.1", "0.5",
         [&] { return model->template_().size.height; }, 36},
        {"more lines than offered", {}, [&] { return editor()->lines(); }, "9", "1",
         [&] { return double(model->template_().fields[0].maxLines); }, 1},
        {"a serial start below 0", serial.id, [&] { return editor()->serial()->start(); }, "-5", "0",
         [&] { return double(model->template_().serial.start); }, 0},
        {"a serial start past the last", serial.id, [&] { return editor()->serial()->start(); }, "12345678901234",
         "999999999999", [&] { return double(model->template_().serial.start); }, 999999999999.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.line)
            model->setSelectedField(*c.line);
        QWidget* field = c.field();
        field->setFocus(Qt::TabFocusReason);
        // Selecting the old text makes the typed keys replace it. Line edits and spin boxes share
        // no base class with selectAll(), hence the two branches.
        if (auto* edit = qobject_cast<QLineEdit*>(field))
            edit->selectAll();
        else
            static_cast<QAbstractSpinBox*>(field)->selectAll();
        QTest::keyClicks(field, c.typed);
        // Leaving the field is what makes it settle on a value, so the checks come after Tab and
        // its events.
        QTest::keyClick(field, Qt::Key_Tab);
        QApplication::processEvents();
        ASSERT_FALSE(field->hasFocus());
        QWidget* now = c.field();
        const QString text = qobject_cast<QLineEdit*>(now) ? static_cast<QLineEdit*>(now)->text()
                                                          : static_cast<QAbstractSpinBox*>(now)->text();
        EXPECT_EQ(text.toStdString(), c.shown.toStdString());
        // The text is rounded for display but the stored value is not: 0.31 is shown while 22.5 pt
        // is kept.
        EXPECT_DOUBLE_EQ(c.stored(), c.used);
    }
    // The label made lower since, the edge it keeps is narrower: the field
    // shows that one.
    EXPECT_EQ(label->margin()->edit()->text(), Kit::LengthField::format(9, LengthUnit::inches, 2));
}
