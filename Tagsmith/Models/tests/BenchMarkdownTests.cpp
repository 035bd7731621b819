// The markdown actions and the FNSKU paste: what each changes, when each
// does nothing, and the one named undo step each leaves.
#include "TestSupportWidgets/BenchModelTestSupport.h"

#include "Batch/FNSKU.h"
#include "Model/BuiltIns.h"

#include <QUndoStack>
#include <gtest/gtest.h>

using namespace Tagsmith;
using namespace TagsmithTest;
using namespace VodudAde;

namespace {

// What a new markdown is expected to be: 25 percent, rounded exactly. The tests compare the whole
// value, so a different kind, value or rounding as the starting point fails them.
const Markdown quarterOff{Markdown::Kind::percent, 25, Markdown::Rounding::exact};

// Members are initialised in the order they are declared, so folder must stand above model, whose
// initialiser calls folder.make().
struct Bench {
    ModelFolder folder;
    std::unique_ptr<BenchModel> model = folder.make();
    QUndoStack stack;

    Bench()
    {
        model->setUndoStack(&stack);
        model->chooseTemplate(*BuiltIns::named("Price Tag"));
        // Drops whatever choosing the design left behind, so that each test counts its undo steps
        // from 0.
        stack.clear();
    }
    // Sets the table directly, which leaves no undo step: the tests still expect a count of 0
    // after it. With 0 rows the table has its headers and nothing else.
    void setRows(int rows)
    {
        QList<QStringList> cells;
        for (int i = 0; i < rows; ++i)
            cells.append({QStringLiteral("Mug %1").arg(i), QStringLiteral("4.50")});
        model->setTable(SpreadsheetTable({"Name", "Price"}, cells, "stock.csv"));
    }
};

} // namespace

TEST(BenchMarkdown, PriceAndFNSKULinesAreFoundByKindAndName)
{
    Bench b;
    EXPECT_TRUE(b.model->hasPriceLine());
    EXPECT_FALSE(b.model->isFNSKULabel());
    b.model->editTemplate([](LabelTemplate& t) {
        t.fields.removeIf([](const LabelField& f) { return f.kind == FieldKind::price; });
    });
    EXPECT_FALSE(b.model->hasPriceLine());

    struct Case {
        FieldKind kind;
        QString name;
        bool fnsku;
    };
    // The line must be a barcode and its whole name must match; case and the hyphen don't matter.
    // So "FN-SKU" and "fnsku" count, while "FNSKU code" does not.
    for (const Case& c : QList<Case>{{FieldKind::barcode, "FN-SKU", true},
                                     {FieldKind::barcode, "fnsku", true},
                                     {FieldKind::text, "FNSKU", false},
                                     {FieldKind::barcode, "FNSKU code", false}}) {
        // A fresh copy for each case. Lines piling up in one design would leave the "FN-SKU"
        // barcode in place and turn the last two cases true.
        LabelTemplate design = *BuiltIns::named("Price Tag");
        LabelField line = LabelField::create(c.kind);
        line.name = c.name;
        design.fields.append(line);
        b.model->setTemplate(design);
        EXPECT_EQ(b.model->isFNSKULabel(), c.fnsku) << c.name.toStdString();
    }
}

TEST(BenchMarkdown, MarkingRowsStartsAQuarterOffOnThoseRowsOnly)
{
    Bench b;
    b.model->toggleMarkdownRow(0); // no table
    b.setRows(0);                  // headers, no rows
    b.model->toggleMarkdownRow(0);
    EXPECT_EQ(b.model->markdown(), std::nullopt);
    EXPECT_EQ(b.stack.count(), 0);

    b.setRows(6);
    // The first mark does two things in one step: it starts the markdown and limits it to row 4.
    b.model->toggleMarkdownRow(4);
    EXPECT_EQ(b.model->markdown(), quarterOff);
    EXPECT_EQ(b.model->markdownRows(), QSet<int>{4});
    EXPECT_EQ(b.stack.undoText(), "Mark Down Row");
    b.model->toggleMarkdownRow(2);
    EXPECT_EQ(b.model->markdownRows(), (QSet<int>{2, 4}));
    b.model->toggleMarkdownRow(2);
    b.model->toggleMarkdownRow(4);
    // The last row unmarked: still on, for no row at all.
    EXPECT_EQ(b.model->markdown(), quarterOff);
    // An empty set and no set differ: the empty set marks down no row, while nullopt means every
    // row.
    EXPECT_EQ(b.model->markdownRows(), QSet<int>{});

    while (b.stack.canUndo())
        b.stack.undo();
    EXPECT_EQ(b.model->markdown(), std::nullopt);
    EXPECT_EQ(b.model->markdownRows(), std::nullopt);
}

TEST(BenchMarkdown, TheSwitchAndTheRowChoiceEachMakeOneStepOrNone)
{
    Bench b;
    b.setRows(6);
    // Choosing rows starts from the row in the preview, hence the set {3} expected further down.
    b.model->setPreviewRow(3);
    b.model->setMarkdownChosenRows(true); // no markdown yet
    b.model->setMarkdownOn(false);
    EXPECT_EQ(b.stack.count(), 0);

    b.model->setMarkdownOn(true);
    EXPECT_EQ(b.stack.undoText(), "Mark Down Prices");
    EXPECT_EQ(b.model->markdown(), quarterOff);
    EXPECT_EQ(b.model->markdownRows(), std::nullopt);
    // Both calls ask for what already holds, a markdown on every row, so the count stays at 1.
    b.model->setMarkdownOn(true);
    b.model->setMarkdownChosenRows(false);
    EXPECT_EQ(b.stack.count(), 1);

    b.model->setMarkdownChosenRows(true);
    EXPECT_EQ(b.stack.undoText(), "Choose Rows");
    EXPECT_EQ(b.model->markdownRows(), QSet<int>{3});
    b.model->setMarkdownChosenRows(true);
    EXPECT_EQ(b.stack.count(), 2);

    // Off and on again starts over at 25 % for every row.
    b.model->editMarkdown([](Markdown& m) { m.value = 10; });
    b.model->setMarkdownOn(false);
    EXPECT_EQ(b.stack.undoText(), "Remove Markdown");
    EXPECT_EQ(b.model->markdown(), std::nullopt);
    EXPECT_EQ(b.model->markdownRows(), std::nullopt);
    b.model->setMarkdownOn(true);
    EXPECT_EQ(b.model->markdown(), quarterOff);
    EXPECT_EQ(b.model->markdownRows(), std::nullopt);

    // The first undo takes back switching on again, the second takes back the removal. That one
    // step must bring back both the edited 10 percent and the chosen row 3.
    b.stack.undo();
    b.stack.undo();
    EXPECT_EQ(b.model->markdown()->value, 10);
    EXPECT_EQ(b.model->markdownRows(), QSet<int>{3});
}

TEST(BenchMarkdown, PastedCodesBecomeTheTableOfAnFNSKUDesignInOneStep)
{
    // The first line is split by tabs and the second by commas; both must become rows.
    const auto pasted = FNSKU::table("X001ABCDEF\tBlue mug\tNew\t3\nX002ABCDEF, Red mug, Used, 2\n");
    ASSERT_EQ(pasted.table.rows.size(), 2);

    struct Case {
        const char* design;
        const char* after;
    };
    // Price Tag takes no FNSKU codes, so the paste swaps it for FNSKU Label. The sheet design
    // already takes them and stays.
    for (const Case& c : QList<Case>{{"Price Tag", "FNSKU Label"},
                                     {"FNSKU Sheet (30 per sheet)", "FNSKU Sheet (30 per sheet)"}}) {
        Bench b;
        b.model->chooseTemplate(*BuiltIns::named(c.design));
        // Gives the paste a markdown to clear. The stack is emptied afterwards so that the paste's
        // own step is the only one counted.
        b.model->setMarkdownOn(true);
        b.stack.clear();
        const auto before = b.model->snapshot();

        // Headers without rows are nothing to paste: design, table and undo stack stay as they
        // are.
        b.model->pasteFNSKUCodes(SpreadsheetTable(FNSKU::headers(), {}, "Pasted FNSKUs"));
        EXPECT_EQ(b.stack.count(), 0) << c.design;

        b.model->pasteFNSKUCodes(pasted.table);
        EXPECT_EQ(b.model->template_().name, c.after);
        EXPECT_EQ(b.model->table()->rows.size(), 2) << c.design;
        EXPECT_EQ(b.model->quantityColumn(), std::optional<QString>("Qty")) << c.design;
        EXPECT_EQ(b.model->markdown(), std::nullopt) << c.design;
        EXPECT_EQ(b.model->tab(), BenchModel::Tab::data) << c.design;
        if (QString(c.design) != c.after) {
            EXPECT_EQ(b.model->baseTemplateID(), BuiltIns::named(c.after)->id);
        }
        EXPECT_EQ(b.stack.count(), 1) << c.design;
        EXPECT_EQ(b.stack.undoText(), "Import Spreadsheet") << c.design;

        b.stack.undo();
        // The whole state is compared, so the single undo must bring back design, table, quantity
        // column, markdown and tab together, as far as the snapshot holds them.
        EXPECT_EQ(b.model->snapshot(), before) << c.design;
        b.stack.redo();
        EXPECT_EQ(b.model->template_().name, c.after);
        EXPECT_EQ(b.model->quantityColumn(), std::optional<QString>("Qty")) << c.design;
    }
}
