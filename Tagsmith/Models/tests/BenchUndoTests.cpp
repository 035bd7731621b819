// Undo snapshots: every named action undoes and redoes through the
// window's undo stack, which the model holds weakly.
#include "TestSupportWidgets/BenchModelTestSupport.h"

#include "Model/BuiltIns.h"

#include <QUndoStack>
#include <gtest/gtest.h>

using namespace Tagsmith;
using namespace TagsmithTest;
using namespace VodudAde;

namespace {

SpreadsheetTable rowsTable(int rows, const QString& source)
{
    QList<QStringList> cells;
    for (int i = 0; i < rows; ++i)
        cells.append({QStringLiteral("Item %1").arg(i), QStringLiteral("%1.00").arg(i + 1)});
    return SpreadsheetTable({"Name", "Price"}, cells, source);
}

// The state before an action: a table of 6 rows on the fifth row, a
// workbook on its second sheet, a markdown on two rows.
void setUpBefore(BenchModel& model)
{
    model.setTable(rowsTable(6, "before.xlsx"));
    model.setWorkbook(QByteArray("PK\x03\x04 before", 11));
    model.setSheetNames({"One", "Two"});
    model.setSheetIndex(1);
    model.setPreviewRow(4);
    model.setMarkdown(Markdown{Markdown::Kind::percent, 20, Markdown::Rounding::whole});
    model.setMarkdownRows(QSet<int>{0, 4});
    model.setQuantityColumn(QString("Price"));
}

// What an action changes: everything in the snapshot, and copies and the
// sheet position, which undo leaves alone.
void act(BenchModel& model)
{
    model.setTemplate(BuiltIns::templates().at(5));
    model.setBaseTemplateID(BuiltIns::templates().at(5).id);
    model.setTable(rowsTable(2, "after.csv"));
    model.setQuantityColumn(std::nullopt);
    model.setWorkbook(std::nullopt);
    model.setSheetNames({});
    model.setSheetIndex(0);
    model.setSelectedField(BuiltIns::templates().at(5).fields.first().id);
    model.setPreviewRow(1);
    model.setMarkdown(std::nullopt);
    model.setMarkdownRows(std::nullopt);
    model.setCopies(7);
    model.setSheetStart(5);
}

} // namespace

TEST(BenchUndo, EveryNamedActionUndoesAndRedoes)
{
    QStringList names;
    for (BenchModel::UndoAction action : BenchModel::allUndoActions())
        names.append(BenchModel::undoName(action));
    EXPECT_EQ(names.size(), 19);
    EXPECT_EQ(names.count("Choose Sheet"), 2);

    for (BenchModel::UndoAction action : BenchModel::allUndoActions()) {
        const QString name = BenchModel::undoName(action);
        if (action == BenchModel::UndoAction::deleteTemplate || action == BenchModel::UndoAction::deleteJob)
            continue; // file-level steps, below
        ModelFolder folder;
        auto model = folder.make();
        QUndoStack stack;
        model->setUndoStack(&stack);
        setUpBefore(*model);
        const BenchModel::Snapshot before = model->snapshot();

        model->registerUndo(action);
        act(*model);
        const BenchModel::Snapshot after = model->snapshot();
        ASSERT_NE(before, after);
        EXPECT_EQ(stack.undoText(), name);

        for (int round = 0; round < 2; ++round) {
            stack.undo();
            EXPECT_EQ(model->snapshot(), before) << name.toStdString();
            // The recorded row comes back although the clamp ran first.
            EXPECT_EQ(model->previewRow(), 4) << name.toStdString();
            EXPECT_EQ(model->copies(), 7) << name.toStdString();
            EXPECT_EQ(model->sheetStart(), 5) << name.toStdString();
            EXPECT_EQ(stack.redoText(), name);
            stack.redo();
            EXPECT_EQ(model->snapshot(), after) << name.toStdString();
            EXPECT_EQ(stack.undoText(), name);
        }
        // Undo rebuilds the labels of the restored state.
        stack.undo();
        ASSERT_TRUE(waitForLabels(*model));
        EXPECT_EQ(model->table(), rowsTable(6, "before.xlsx"));
        EXPECT_EQ(model->labels().size(), model->size().count);
        EXPECT_GE(model->labels().size(), 6 * 7);
    }
}

TEST(BenchUndo, FileLevelStepsRunTheirOwnUndoAndRedo)
{
    ModelFolder folder;
    auto model = folder.make();
    QUndoStack stack;
    model->setUndoStack(&stack);
    for (auto action : {BenchModel::UndoAction::deleteTemplate, BenchModel::UndoAction::deleteJob}) {
        int undos = 0, redos = 0;
        // The deletion has happened when the step is registered.
        model->registerStep(BenchModel::undoName(action), [&] { ++undos; }, [&] { ++redos; });
        EXPECT_EQ(redos, 0);
        EXPECT_EQ(stack.undoText(), BenchModel::undoName(action));
        stack.undo();
        stack.redo();
        stack.undo();
        EXPECT_EQ(undos, 2);
        EXPECT_EQ(redos, 1);
        stack.clear();
    }
}

TEST(BenchUndo, WithoutAStackActionsStillRunAndTheStackIsNotKeptAlive)
{
    ModelFolder folder;
    auto model = folder.make();
    model->registerUndo(BenchModel::UndoAction::chooseTemplate);
    model->setTemplate(BuiltIns::templates().at(3));
    EXPECT_EQ(model->template_(), BuiltIns::templates().at(3));

    auto stack = std::make_unique<QUndoStack>();
    model->setUndoStack(stack.get());
    model->registerUndo(BenchModel::UndoAction::chooseTemplate);
    model->setTemplate(BuiltIns::templates().at(4));
    EXPECT_EQ(stack->count(), 1);
    stack.reset();
    EXPECT_EQ(model->undoStack(), nullptr);
    model->registerUndo(BenchModel::UndoAction::chooseTemplate); // no stack: nothing recorded, no crash
    model->setTemplate(BuiltIns::templates().at(6));
    EXPECT_EQ(model->template_(), BuiltIns::templates().at(6));
}

TEST(BenchUndo, StepsOutliveTheModelHarmlessly)
{
    ModelFolder folder;
    QUndoStack stack;
    qsizetype lines = 0;
    {
        auto model = folder.make();
        model->setUndoStack(&stack);
        model->registerUndo(BenchModel::UndoAction::addField);
        model->editTemplate([](LabelTemplate& design) { design.fields.append(LabelField::create(FieldKind::price)); });
        lines = model->template_().fields.size();
    }
    const QByteArray saved = folder.read("session.json");
    ASSERT_FALSE(saved.isEmpty());
    // The model is gone: the steps still move through the stack but change
    // nothing, and the saved working state keeps the added line.
    stack.undo();
    EXPECT_EQ(stack.index(), 0);
    stack.redo();
    EXPECT_EQ(stack.index(), 1);
    EXPECT_EQ(folder.read("session.json"), saved);
    auto reopened = folder.make();
    EXPECT_EQ(reopened->template_().fields.size(), lines);
}
