// The FNSKU paste sheet: the live count and problems, Make Labels handing
// over the codes it shows, and Cancel leaving the model alone.
#include "Tagsmith/Spreadsheet/FNSKUPasteView.h"
#include "TestSupportWidgets/BenchModelTestSupport.h"

#include "Model/BuiltIns.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUndoStack>
#include <gtest/gtest.h>

using namespace Tagsmith;
using namespace TagsmithTest;
using namespace VodudAde;

TEST(FNSKUPaste, CountsCodesAndListsTheLinesItCannotUse)
{
    ModelFolder folder;
    auto model = folder.make();
    FNSKUPasteView view(*model);
    view.show();
    struct Case {
        QString text;
        QString count;
        int problems; // lines of the problem label; 0: hidden
        QString last;
    };
    const QList<Case> cases{
        {"", "No FNSKUs yet.", 0, ""},
        {"X001ABCDEF", "1 FNSKU", 0, ""},
        {"X001ABCDEF\nX002ABCDEF", "2 FNSKUs", 0, ""},
        {"X001ABCDEF\nnot a code", "1 FNSKU", 1, ""},
        {"one\ntwo\nthree", "No FNSKUs yet.", 3, ""},
        {"one\ntwo\nthree\nfour", "No FNSKUs yet.", 4, "And 1 more."},
        {"X001ABCDEF\none\ntwo\nthree\nfour\nfive", "1 FNSKU", 4, "And 2 more."},
    };
    for (const Case& c : cases) {
        view.editor()->setPlainText(c.text);
        EXPECT_EQ(view.count()->text(), c.count) << c.text.toStdString();
        EXPECT_EQ(view.makeButton()->isEnabled(), c.count != "No FNSKUs yet.") << c.text.toStdString();
        EXPECT_EQ(view.problemText()->isVisibleTo(&view), c.problems > 0) << c.text.toStdString();
        const QStringList lines = view.problemText()->text().split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(lines.size(), c.problems) << c.text.toStdString();
        if (!c.last.isEmpty())
            EXPECT_EQ(lines.value(lines.size() - 1), c.last);
    }
    EXPECT_EQ(FNSKUPasteView::errorText({"a", "b", "c"}), "a\nb\nc");
    EXPECT_EQ(FNSKUPasteView::errorText({"a", "b", "c", "d", "e"}), "a\nb\nc\nAnd 2 more.");
}

TEST(FNSKUPaste, MakeLabelsHandsOverTheCodesShownAndCancelChangesNothing)
{
    ModelFolder folder;
    auto model = folder.make();
    QUndoStack stack;
    model->setUndoStack(&stack);
    model->chooseTemplate(*BuiltIns::named("Price Tag"));
    const auto before = model->snapshot();

    {
        FNSKUPasteView view(*model);
        view.show();
        view.editor()->setPlainText("X001ABCDEF\tBlue mug\tNew\t3");
        QTest::keyClick(&view, Qt::Key_Escape);
        EXPECT_EQ(view.result(), QDialog::Rejected);
        EXPECT_EQ(model->snapshot(), before);
    }

    FNSKUPasteView view(*model);
    view.show();
    EXPECT_TRUE(view.editor()->toPlainText().isEmpty());
    view.editor()->setPlainText("X001ABCDEF\tBlue mug\tNew\t3\nnot a code\nX002ABCDEF, Red mug, Used, 2");
    EXPECT_FALSE(view.isHidden());
    view.makeButton()->setFocus();
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(view.result(), QDialog::Accepted);
    EXPECT_EQ(model->template_().name, "FNSKU Label");
    ASSERT_TRUE(model->table());
    EXPECT_EQ(model->table()->rows.size(), 2);
    EXPECT_EQ(model->table()->rows[1].value(0), "X002ABCDEF");
    EXPECT_EQ(model->quantityColumn(), std::optional<QString>("Qty"));
    EXPECT_EQ(model->tab(), BenchModel::Tab::data);
    EXPECT_EQ(stack.undoText(), "Import Spreadsheet");
}
