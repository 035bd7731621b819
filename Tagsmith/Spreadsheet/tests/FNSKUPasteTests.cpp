// The FNSKU paste sheet: the count and problems of a paste and of typing
// after a pause, long lists and lines, Make Labels handing over the codes of
// the text, pastes with a line no list has, and Cancel leaving the model
// alone.
#include "Tagsmith/Spreadsheet/FNSKUPasteView.h"
#include "TestSupportWidgets/BenchModelTestSupport.h"
#include "TestSupportWidgets/ThreadClock.h"

#include "Model/BuiltIns.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTest>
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
        if (!c.last.isEmpty()) {
            EXPECT_EQ(lines.value(lines.size() - 1), c.last);
        }
    }
    EXPECT_EQ(FNSKUPasteView::errorText({"a", "b", "c"}, 3), "a\nb\nc");
    EXPECT_EQ(FNSKUPasteView::errorText({"a", "b", "c"}, 1200), "a\nb\nc\nAnd 1197 more.");
}

// Typing in a long list reads it once after a pause, not on every key;
// a paste is read at once, and Make Labels reads what was typed last.
TEST(FNSKUPaste, TypingIsReadAfterAPauseAndMakeLabelsReadsTheTextFirst)
{
    ModelFolder folder;
    auto model = folder.make();
    FNSKUPasteView view(*model);
    view.show();
    QString list;
    for (int i = 0; i < 20000; ++i)
        list += QStringLiteral("X%1\tMug\tNew\t1\nnot a code\n").arg(i, 9, 10, QLatin1Char('0'));
    view.editor()->setPlainText(list);
    EXPECT_EQ(view.count()->text(), "20000 FNSKUs");
    EXPECT_EQ(view.problemText()->text().split('\n').last(), "And 19997 more.");
    EXPECT_EQ(view.parsed().problems.size(), 3);

    const int reads = view.parseCount();
    view.editor()->setFocus();
    view.editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(view.editor(), "X001ABCDEF");
    EXPECT_EQ(view.parseCount(), reads);
    EXPECT_EQ(view.count()->text(), "20000 FNSKUs");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.count()->text() == "20001 FNSKUs"; }, 5000));
    EXPECT_EQ(view.parseCount(), reads + 1);

    // Typed and handed over before the pause ends.
    QTest::keyClick(view.editor(), Qt::Key_Return);
    QTest::keyClicks(view.editor(), "X002ABCDEF");
    QTest::mouseClick(view.makeButton(), Qt::LeftButton);
    EXPECT_EQ(view.result(), QDialog::Accepted);
    ASSERT_TRUE(model->table());
    EXPECT_EQ(model->table()->rows.size(), 20002);
    EXPECT_EQ(model->table()->rows.last().value(0), "X002ABCDEF");
}

// A long pasted line stays one line to scroll along, not wrapped (laying
// out a wrapped line of megabytes took minutes), and its problem sentence
// quotes its start.
TEST(FNSKUPaste, ALongLineIsNotWrapped)
{
    ModelFolder folder;
    auto model = folder.make();
    FNSKUPasteView view(*model);
    view.show();
    view.editor()->setPlainText(QString(100000, u'w'));
    const QTextLayout* layout = view.editor()->document()->firstBlock().layout();
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->lineCount(), 1);
    EXPECT_GT(view.editor()->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(view.problemText()->text(),
              QStringLiteral("Line 1: “%1” isn’t an FNSKU (10 letters and digits).").arg(QString(30, u'w')));
}

// A paste holding a line longer than any list line (10 MB of one line took
// about 10 s to lay out) is refused at once with a sentence, and the text
// already there stays as it was; a line at the limit is pasted.
TEST(FNSKUPaste, APasteWithAnOverlongLineIsRefusedAtOnce)
{
    ModelFolder folder;
    auto model = folder.make();
    FNSKUPasteView view(*model);
    view.show();
    const QString typed = QStringLiteral("X001ABCDEF\n");
    struct Case {
        QString pasted;
        qsizetype refusedLine; // 0: pasted
    };
    const QList<Case> cases{
        {QString(10 * 1024 * 1024, u'w'), 1},
        {QStringLiteral("X002ABCDEF\r\n") + QString(FNSKU::longestLine + 1, u'w'), 2},
        {QString(FNSKU::longestLine, u'w'), 0},
    };
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's unoptimised build runs many times slower; laying the
    // line out would still take minutes there.
    constexpr qint64 limit = 10000;
#else
    constexpr qint64 limit = 1000;
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusedLine);
        view.editor()->setPlainText(typed);
        view.editor()->moveCursor(QTextCursor::End);
        QApplication::clipboard()->setText(c.pasted);
        ThreadClock timer;
        view.editor()->paste();
        QApplication::processEvents();
        if (c.refusedLine > 0) {
            EXPECT_LT(timer.elapsed(), limit);
            EXPECT_TRUE(view.editor()->toPlainText() == typed) << "the text typed stays as it was";
            EXPECT_EQ(view.problemText()->text(), FNSKUPasteView::refusalText(c.refusedLine));
            EXPECT_TRUE(view.problemText()->isVisibleTo(&view));
            EXPECT_EQ(view.count()->text(), "1 FNSKU");
        } else {
            EXPECT_TRUE(view.editor()->toPlainText() == typed + c.pasted) << "pasted";
            EXPECT_TRUE(view.problemText()->text().startsWith("Line 2: ")) << view.problemText()->text().toStdString();
        }
    }
    EXPECT_EQ(FNSKUPasteView::refusalText(2),
              QStringLiteral("Nothing was pasted: line 2 of the copied text is longer than %1 characters, and an "
                             "FNSKU list has one code a line.")
                  .arg(QLocale().toString(10000)));
}

// Lines typed with a tab between their columns, as the sheet explains:
// Tab puts the tab in the list and the typing goes on there (it used to go
// on to Cancel, whose Space closed the sheet and lost the lines); Ctrl+Tab
// and Ctrl+Shift+Tab go on to the buttons and back, as in any text box.
TEST(FNSKUPaste, TabPartsTypedColumnsAndCtrlTabMovesOn)
{
    ModelFolder folder;
    auto model = folder.make();
    FNSKUPasteView view(*model);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.editor()->setFocus();
    const QStringList lines{"X001ABCDEF\tMug mug\tNew\t2", "x002abcdef\t Cup\t\t3", "X003ABCDEF", "not\ta code"};
    // Each key to whatever has the focus, as the keyboard sends it.
    const auto focused = [&]() -> QWidget* { return QApplication::focusWidget() ? QApplication::focusWidget() : &view; };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(focused(), Qt::Key_Return);
        for (const QChar c : lines[i]) {
            if (c == u'\t')
                QTest::keyClick(focused(), Qt::Key_Tab);
            else
                QTest::keyClicks(focused(), QString(c));
        }
    }
    ASSERT_TRUE(view.isVisible()) << "still open";
    EXPECT_EQ(QApplication::focusWidget(), view.editor());
    EXPECT_EQ(view.editor()->toPlainText(), lines.join(u'\n'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.count()->text() == "3 FNSKUs"; }, 5000));
    const QList<QStringList> rows{
        {"X001ABCDEF", "Mug mug", "New", "2"}, {"X002ABCDEF", "Cup", "New", "3"}, {"X003ABCDEF", "", "New", ""}};
    EXPECT_EQ(view.parsed().table.rows, rows);
    EXPECT_EQ(view.problemText()->text(), "Line 4: “not” isn’t an FNSKU (10 letters and digits).");
    // The typed columns line up, and stand apart from the codes by more
    // than a blank would.
    const auto columnAt = [&](int block) {
        QTextCursor cursor(view.editor()->document()->findBlockByNumber(block));
        cursor.setPosition(cursor.block().position() + 11);
        return view.editor()->cursorRect(cursor).left() - view.editor()->cursorRect(QTextCursor(cursor.block())).left();
    };
    const QFontMetricsF metrics(view.editor()->font());
    EXPECT_EQ(columnAt(0), columnAt(1));
    EXPECT_GE(columnAt(0), metrics.horizontalAdvance("X001ABCDEF  "));

    QTest::keyClick(view.editor(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), view.cancelButton());
    QTest::keyClick(view.cancelButton(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), view.makeButton());
    QTest::keyClick(view.makeButton(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(view.cancelButton(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), view.editor()) << "Shift+Tab comes back";
    QTest::keyClick(view.editor(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), view.editor()) << "Ctrl+Shift+Tab goes back out";
    EXPECT_EQ(view.editor()->toPlainText(), lines.join(u'\n')) << "no tab typed on the way";
    EXPECT_TRUE(view.isVisible());
}
