// The Print History sheet on a real model and store: the empty state, the
// selection and its range, deleting with the selection moving on, Undo
// inside the sheet, and opening a job.
#include "Tagsmith/Kit/SymbolImage.h"
#include "Tagsmith/Printing/HistoryView.h"
#include "TestSupportWidgets/BenchModelTestSupport.h"
#include "TestSupportWidgets/PrintTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QGroupBox>
#include <QUndoStack>
#include <gtest/gtest.h>

using namespace Tagsmith;
using namespace TagsmithTest;
using namespace VodudAde;

namespace {

struct Jobs {
    ModelFolder folder;
    // Members are built in the order they are declared, and this initializer calls folder.make(),
    // so the folder has to stay above the model.
    std::unique_ptr<BenchModel> model = folder.make();
    QUndoStack stack;

    // With the stack attached, deleting and opening jobs become undo steps that the tests read
    // back through undoText().
    Jobs() { model->setUndoStack(&stack); }
    // Records a job of `count` labels; the newest comes first in the list.
    void record(std::int64_t count, const std::optional<QString>& note = std::nullopt)
    {
        LabelJobData data;
        data.template_ = PrintTest::builtIn("Price Tag");
        // The job data keeps at least one copy while recordJob() gets the raw count, so record(0)
        // gives an entry that lists "0 labels".
        data.copies = std::max<std::int64_t>(count, 1);
        data.printDate = QDateTime::currentDateTimeUtc();
        model->recordJob(data, count, note);
        // Waits out the history writes, so a test goes on only when the entry is settled.
        model->waitForHistoryWrites();
    }
    // Goes by position in the current history, newest first, and needs an index below its size.
    // After a delete the same index can name another job.
    QUuid id(int index) const { return model->history().at(index).id; }
};

} // namespace

TEST(HistoryView, AnEmptyHistoryShowsOnlyTheEmptyStateAndDone)
{
    Jobs j;
    HistoryView view(*j.model);
    // A child of a window that isn't shown reports isVisible() as false, so without this the
    // checks for true would fail and the checks for false would prove nothing.
    view.show();
    EXPECT_TRUE(view.emptyState()->isVisible());
    EXPECT_TRUE(view.emptyState()->text().contains("(the last 200 jobs)"));
    EXPECT_FALSE(view.list()->isVisible());
    EXPECT_FALSE(view.actionBox()->isVisible());
    EXPECT_FALSE(view.deleteButton()->isVisible());
    EXPECT_TRUE(view.doneButton()->isVisible());
    // The key goes to the sheet itself, not to the Done button, so Return has to close it without
    // a click or a focused button.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(view.result(), QDialog::Accepted);
}

TEST(HistoryView, OpensOnTheNewestJobWithItsWholeRange)
{
    Jobs j;
    j.record(0);
    j.record(1, QString("reprint"));
    // Recorded as 0, 1 and 10, the rows read 10, 1 and 0, which covers the plural, the singular
    // and a job without labels.
    j.record(10);
    HistoryView view(*j.model);
    view.show();
    ASSERT_EQ(view.list()->count(), 3);
    EXPECT_EQ(view.selection(), j.id(0));
    EXPECT_EQ(view.printAllButton()->text(), "Print All 10");
    EXPECT_EQ(view.fromField()->text(), "1");
    EXPECT_EQ(view.toField()->text(), "10");
    EXPECT_TRUE(view.deleteButton()->isVisible());
    EXPECT_EQ(view.openButton()->toolTip(), "Open the design and its data");

    // The texts live in widgets set on the rows, not in the items, so each is looked up by its
    // object name. A renamed label would give a null pointer here instead of a failed check.
    const QStringList counts = [&] {
        QStringList texts;
        for (int i = 0; i < view.list()->count(); ++i)
            texts << view.list()->itemWidget(view.list()->item(i))->findChild<QLabel*>("count")->text();
        return texts;
    }();
    EXPECT_EQ(counts, (QStringList{"10 labels", "1 label", "0 labels"}));
    // The middle entry is the one recorded with a note, so its caption has to end with the note
    // after the size.
    const PrintRecord second = j.model->history().at(1);
    const QString caption = HistoryView::caption(second, QLocale::c());
    EXPECT_TRUE(caption.endsWith(" · 2.25 × 1.25 in · reprint")) << caption.toStdString();
    // record() stores the time in UTC and the caption shows local time, so the expected text is
    // converted first.
    const QString time = QLocale::c().toString(second.date.toLocalTime().time(), "HH:mm");
    EXPECT_TRUE(caption.contains(" " + time + " · ")) << caption.toStdString(); // no seconds
    // The date as the locale writes it short.
    const QDate day = second.date.toLocalTime().date();
    // Order, separators and leading zeros differ between the two: the fifth of March starts with
    // 3/5/ in the first and 05.03. in the second.
    const QList<std::pair<QLocale, QString>> dates{
        {QLocale(QLocale::English, QLocale::UnitedStates), day.toString("M/d/yy")},
        {QLocale(QLocale::German, QLocale::Germany), day.toString("dd.MM.yy")},
    };
    for (const auto& [locale, date] : dates) {
        const QString text = HistoryView::caption(second, locale);
        EXPECT_TRUE(text.startsWith(date + " ")) << text.toStdString();
    }

    // The selected row stands on the accent: its kind icon turns to the
    // selected text colour, the others keep the accent.
    const auto icon = [&](int row) {
        // Reads the row's pixmap at each call, so the same row can be compared before and after
        // the selection moves.
        return view.list()->itemWidget(view.list()->item(row))->findChild<QLabel*>("kind")->pixmap().toImage();
    };
    const auto tag = [&](QPalette::ColorRole role) {
        // Drawn with the name, size and pixel ratio of the icon in the row, so only the colour can
        // make the images differ. If the view draws its icon at another size, the 18 has to
        // follow.
        return SymbolImage::pixmap("tag", 18, view.palette().color(role), view.devicePixelRatioF()).toImage();
    };
    EXPECT_EQ(icon(0), tag(QPalette::HighlightedText));
    EXPECT_EQ(icon(1), tag(QPalette::Highlight));

    // Another job: the range starts again at its whole.
    view.setRange(3, 4);
    // The range was just narrowed to 3 to 4, so the 0 checked below shows that the new row
    // replaced it. Row 2 is the job of 0 labels.
    view.list()->setCurrentRow(2);
    EXPECT_EQ(view.selection(), j.id(2));
    EXPECT_EQ(view.printAllButton()->text(), "Print All 0");
    EXPECT_EQ(view.toField()->text(), "0");
    // A job of 0 labels leaves no range to print, so the button has to be off.
    EXPECT_FALSE(view.printTheseButton()->isEnabled());
    EXPECT_EQ(icon(2), tag(QPalette::HighlightedText));
    EXPECT_EQ(icon(0), tag(QPalette::Highlight));
}

TEST(HistoryView, TheRangeIsClampedToTheJob)
{
    Jobs j;
    j.record(10);
    HistoryView view(*j.model);
    using Range = std::optional<std::pair<std::int64_t, std::int64_t>>;
    // The job has 10 labels. A start below 1 is raised to 1 and an end above 10 is lowered to 10:
    // 8 to 25 becomes 8 to 10, and 12 to 20, wholly beyond the job, becomes 10 to 10. An end typed
    // below its start gives no range, as with 7 to 3 and 5 to 0.
    const QList<std::tuple<int, int, Range>> cases{
        {3, 7, Range({3, 7})}, {0, 4, Range({1, 4})},   {8, 25, Range({8, 10})},
        {12, 20, Range({10, 10})}, {7, 3, std::nullopt}, {5, 0, std::nullopt},
    };
    for (const auto& [from, to, expected] : cases) {
        view.fromField()->setFocus();
        // Selecting the old text lets the typed digits replace it; otherwise they would join what
        // the last case left in the field.
        view.fromField()->selectAll();
        QTest::keyClicks(view.fromField(), QString::number(from));
        view.toField()->setFocus();
        view.toField()->selectAll();
        QTest::keyClicks(view.toField(), QString::number(to));
        EXPECT_EQ(view.range(), expected) << from << "…" << to;
        EXPECT_EQ(view.printTheseButton()->isEnabled(), expected.has_value()) << from << "…" << to;
    }
}

TEST(HistoryView, DeletingMovesTheSelectionOnAndUndoInTheSheetBringsItBack)
{
    Jobs j;
    for (int count : {1, 2, 3, 4})
        j.record(count); // listed 4, 3, 2, 1
    HistoryView view(*j.model);
    view.show();
    // Kept before the first delete, because j.id() goes by position and the positions shift.
    const QUuid newest = j.id(0), second = j.id(1), oldest = j.id(3);

    view.deleteSelected(); // the newest: the next one is selected
    EXPECT_EQ(view.selection(), second);
    EXPECT_EQ(view.list()->count(), 3);

    view.setSelection(oldest);
    view.list()->setFocus();
    QTest::keyClick(view.list(), Qt::Key_Delete); // the oldest: the new oldest
    // With 3, 2 and 1 listed, the last row goes and no row follows it, so the selection falls back
    // to the job of 2 labels, now last at index 1.
    EXPECT_EQ(view.selection(), j.id(1));
    EXPECT_EQ(view.list()->count(), 2);

    // A row's own menu deletes that row, whatever is selected.
    view.setSelection(j.id(1));
    // Jobs of 3 and 2 labels are left; the second is selected while the menu is asked for the
    // first.
    QMenu* menu = view.rowMenu(j.id(0));
    ASSERT_TRUE(menu);
    QStringList entries;
    for (QAction* action : menu->actions())
        entries << action->text();
    // Delete has to stay the last entry, since the next line triggers whatever action comes last.
    EXPECT_EQ(entries, (QStringList{"Print Again", "Open", "", "Delete"}));
    menu->actions().last()->trigger();
    ASSERT_EQ(j.model->history().size(), 1);
    EXPECT_EQ(view.selection(), j.id(0));

    view.deleteSelected();
    EXPECT_TRUE(j.model->history().isEmpty());
    EXPECT_TRUE(view.emptyState()->isVisible());
    EXPECT_EQ(j.stack.undoText(), "Delete Job");

    // The sheet blocks the menu bar, so Ctrl+Z works in it.
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    // One undo brings back one job, so each delete is a step of its own, and redo takes that job
    // away again.
    EXPECT_EQ(j.model->history().size(), 1);
    EXPECT_TRUE(view.list()->isVisible());
    QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(j.model->history().isEmpty());
    // Four deletes were made, so four undos restore all 4 jobs. The newest was deleted first and
    // comes back last, yet has to stand at the front again.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(j.model->history().size(), 4);
    EXPECT_EQ(j.model->history().first().id, newest);
}

TEST(HistoryView, OpenPutsTheJobBackInTheEditorAndClosesTheSheet)
{
    Jobs j;
    j.record(3);
    j.model->showHistory();
    // Turned on first, so that the false checked below shows that opening the job turned it off.
    j.model->setShowHistory(true);
    HistoryView view(*j.model);
    view.show();
    view.openButton()->click();
    EXPECT_FALSE(j.model->showHistory());
    EXPECT_EQ(j.model->tab(), BenchModel::Tab::preview);
    // Opening a job is an undo step too, so it can be taken back like a deletion.
    EXPECT_EQ(j.stack.undoText(), "Open Job");
}
