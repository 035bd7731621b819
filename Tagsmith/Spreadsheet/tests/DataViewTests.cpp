// The Spreadsheet tab's two states and its empty state on a real model:
// the switch with import, Remove and Undo; copies of the label as typed;
// the FNSKU button and the markdown form following the design.
#include "Tagsmith/Spreadsheet/DataView.h"
#include "Tagsmith/Spreadsheet/JobSummary.h"
#include "Tagsmith/Spreadsheet/Stepper.h"
#include "SpreadsheetTestSupport.h"

#include "Model/LabelField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace Tagsmith;
using namespace Tagsmith::Spreadsheet;
using namespace SpreadsheetTest;
using namespace VodudAde;

namespace {

// Each test calls makeView() itself, and so decides what the model already holds when the view is
// first built on it.
struct DataViewFixture : ModelFixture {
    std::unique_ptr<DataView> view;
    void makeView()
    {
        view = std::make_unique<DataView>(*model, [](const SpreadsheetTable&) { return false; }, fixedMeasure);
        view->resize(1100, 700);
        view->show();
    }
    // isVisibleTo() asks whether the widget would show along with the view, so the answer rests on
    // what was hidden below the view and not on the window being on screen.
    bool shown(QWidget* widget) { return widget->isVisibleTo(view.get()); }
};

} // namespace

TEST_F(DataViewFixture, ShowsTheGridWithATableAndTheEmptyStateWithout)
{
    model->chooseTemplate(builtIn(QStringLiteral("Price Tag")));
    makeView();
    EXPECT_FALSE(view->showsTable());
    EXPECT_EQ(view->currentWidget(), view->noSheet());

    importStock(3);
    EXPECT_TRUE(view->showsTable());
    EXPECT_EQ(view->panel()->width(), 340);
    EXPECT_EQ(view->grid()->rows()->rowCount(), 3);
    // A copy, since Remove takes the table out of the model and the later checks compare with what
    // was imported.
    const SpreadsheetTable imported = *model->table();

    // Remove and the import are two undo steps. The first undo brings the removed table back, in
    // the model and in the grid alike; the second takes back the import and returns to the empty
    // state.
    view->header()->removeButton()->click();
    EXPECT_FALSE(view->showsTable());
    stack.undo();
    EXPECT_TRUE(view->showsTable());
    EXPECT_EQ(*model->table(), imported);
    EXPECT_EQ(view->grid()->rows()->table(), imported);
    stack.undo();
    EXPECT_FALSE(view->showsTable());
}

TEST_F(DataViewFixture, EmptyStateSendsTheUserOnWithoutChangingAnythingElse)
{
    model->chooseTemplate(builtIn(QStringLiteral("Price Tag")));
    makeView();
    NoSheetView* empty = view->noSheet();
    // The snapshot stays equal although the tab changes, so the tab is no part of it; switching
    // adds no undo step either.
    const auto before = model->snapshot();
    empty->previewButton()->click();
    EXPECT_EQ(model->tab(), BenchModel::Tab::preview);
    EXPECT_EQ(model->snapshot(), before);
    EXPECT_EQ(stack.count(), 1); // the template choice only
    empty->chooseButton()->click();
    EXPECT_TRUE(model->showImporter());
}

TEST_F(DataViewFixture, CopiesStayWithin1To999AndTheSentenceCountsThem)
{
    makeView();
    NoSheetView* empty = view->noSheet();
    Stepper* copies = empty->copies();
    EXPECT_EQ(empty->copiesLabel()->text(), "No spreadsheet? Print 1 copy of the label as typed");
    EXPECT_FALSE(copies->down()->isEnabled());
    // A disabled button ignores click(), so the number holds at 1.
    copies->down()->click();
    EXPECT_EQ(model->copies(), 1);
    copies->up()->click();
    EXPECT_EQ(model->copies(), 2);
    EXPECT_EQ(empty->copiesLabel()->text(), "No spreadsheet? Print 2 copies of the label as typed");
    model->setCopies(12);
    EXPECT_EQ(empty->copiesLabel()->text(), "No spreadsheet? Print 12 copies of the label as typed");
    model->setCopies(999);
    EXPECT_FALSE(copies->up()->isEnabled());
    // Called directly because the Up button is disabled at 999. The sum of 1000 is clamped to 999,
    // which equals the value held, so stepped() isn't emitted.
    copies->stepBy(1);
    EXPECT_EQ(model->copies(), 999);
    // A stored number beyond the stepper shows as stored until stepped.
    model->setCopies(1500);
    EXPECT_EQ(empty->copiesLabel()->text(), "No spreadsheet? Print 1500 copies of the label as typed");
    EXPECT_EQ(model->copies(), 1500);
    // Down is enabled at 1500, which is above the least; 1499 is clamped to 999, so this one step
    // moves the number by 501.
    copies->down()->click();
    EXPECT_EQ(model->copies(), 999);
}

TEST_F(DataViewFixture, FNSKUButtonAndMarkdownFormFollowTheDesign)
{
    makeView();
    NoSheetView* empty = view->noSheet();
    struct Case {
        QString name;
        FieldKind kind;
        bool paste;
    };
    // The button needs a barcode line whose name reads FNSKU once case, a hyphen or a blank is
    // disregarded. The last two cases each miss one condition: the first has the wrong kind, the
    // second the wrong name.
    const QList<Case> cases{{"FNSKU", FieldKind::barcode, true},   {"fnsku", FieldKind::barcode, true},
                            {"FN-SKU", FieldKind::barcode, true},  {"Fn Sku", FieldKind::barcode, true},
                            {"FNSKU", FieldKind::text, false},     {"SKU", FieldKind::barcode, false}};
    for (const Case& c : cases) {
        LabelTemplate tmpl;
        LabelField line = LabelField::create(c.kind);
        line.name = c.name;
        tmpl.fields = {line};
        model->setTemplate(tmpl);
        EXPECT_EQ(shown(empty->pasteButton()), c.paste) << c.name.toStdString();
        EXPECT_FALSE(shown(empty->markdownForm()));
    }
    // The SKU case ran last and left the button hidden, so it is shown by hand before the click.
    empty->pasteButton()->setVisible(true);
    empty->pasteButton()->click();
    EXPECT_TRUE(model->showFNSKUPaste());

    // Adding a price line brings the markdown form; without a table it has no "On" picker.
    model->editTemplate([](LabelTemplate& t) { t.fields.append(LabelField::create(FieldKind::price)); });
    EXPECT_TRUE(shown(empty->markdownForm()));
    empty->markdown()->toggle()->click();
    ASSERT_TRUE(model->markdown());
    EXPECT_FALSE(empty->markdown()->rows()->isVisibleTo(empty->markdown()));
    EXPECT_FALSE(empty->markdown()->footer()->text().contains("Ctrl-click"));
    model->editTemplate([](LabelTemplate& t) { t.fields.removeLast(); });
    EXPECT_FALSE(shown(empty->markdownForm()));
}
