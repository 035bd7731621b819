// The sheet grid and its header on a real model: widths by a fixed measure,
// captions, marks, the preview row by click and keys, accessibility, and
// the header's file name, counts and workbook sheets.
#include "Tagsmith/Spreadsheet/DataView.h"
#include "SpreadsheetTestSupport.h"

#include "Model/LabelField.h"
#include "TestSupportWidgets/ThreadClock.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace Tagsmith;
using namespace Tagsmith::Spreadsheet;
using namespace SpreadsheetTest;
using namespace VodudAde;

namespace {

// Expected widths below follow from character counts alone: 7 points each in cells, 8 in headers
// and 6 in captions, whatever fonts the machine has.
const TextMeasure measure = fixedMeasure;

QString repeated(int n)
{
    return QString(n, u'x');
}

// The grid is built on a reference to the model. As a member of the derived fixture it is
// destroyed before the base's model, and that order must stay.
struct GridFixture : ModelFixture {
    std::unique_ptr<SheetGrid> grid;
    void makeGrid()
    {
        // Tests call this after importing, so the first table is counted as the first measurement.
        // A second call would replace the grid and start its count afresh.
        grid = std::make_unique<SheetGrid>(*model, measure);
        grid->resize(700, 26 * 10 + 38 + 20);
        grid->show();
    }
    // The centre of a row's cell in column 1, in viewport coordinates, which is why clicks go to
    // the viewport and not to the view. The row must be scrolled into view for the point to hit
    // it.
    static QPoint pointOf(SheetGrid* view, int row) { return view->visualRect(view->rows()->index(row, 1)).center(); }
};

// Records the keys that reach it.
class KeyWitness : public QWidget {
public:
    QList<int> keys;

protected:
    // The base handler is not called, so the key stays accepted here. Qt passes a key on to the
    // parent only when the focused child ignores it, so an entry in the list means the grid
    // declined that key.
    void keyPressEvent(QKeyEvent* event) override { keys << event->key(); }
};

} // namespace

// Widths come in two steps. Measuring takes the widest cell plus 4 and may exceed 260. Showing
// takes the widest of cells, header and caption, then holds it between 70 and 260. A 40-character
// cell measures 40 * 7 + 4 = 284 and is shown at 260.
TEST(SheetGridWidths, MeasuresTheFirst300RowsAndKeepsColumnsBetween70And260)
{
    struct Case {
        const char* why;
        QString header;
        QString caption;
        QList<QString> cells; // one column, rows in order
        int cellWidth;
        int shown;
    };
    // Three hundred two-character cells fill the measured range. The 30-character cell behind them
    // would give 30 * 7 + 4 = 214, so a result of 18 proves it was not read.
    QList<QString> late(300, QStringLiteral("ab"));
    late.append(repeated(30)); // row 301
    // The expected widths keep the arithmetic visible. In the case that stops early, 37 * 7 + 4 =
    // 263 already passes 260, so the 60-character cell behind it, worth 424, must not show up in
    // the result. In the caption case the arrow and its space count too: 22 * 6 + 4 = 136 beats
    // the header's 8 + 4 = 12.
    const QList<Case> cases{
        {"short header and cells", "Qty", "", {"1", "22"}, 2 * 7 + 4, 70},
        {"an empty cell measures 0", "Qty", "", {"", ""}, 0, 70},
        {"a cell wider than 70", "Name", "", {repeated(12)}, 12 * 7 + 4, 88},
        {"one long cell is cut at 260", "Notes", "", {repeated(40)}, 40 * 7 + 4, 260},
        {"a column at 260 is measured no further", "Notes", "", {repeated(37), repeated(60)}, 37 * 7 + 4, 260},
        {"a long cell after row 300 is not measured", "Tag", "", late, 2 * 7 + 4, 70},
        {"a long header widens", repeated(11), "", {"a"}, 7 + 4, 11 * 8 + 4},
        {"a long header stops at 260", repeated(40), "", {"a"}, 7 + 4, 260},
        {"a caption widens a short header", "P", QStringLiteral("→ ") + repeated(20), {"1"}, 7 + 4, 22 * 6 + 4},
    };
    for (const Case& c : cases) {
        QList<QStringList> rows;
        for (const QString& cell : c.cells)
            rows.append({cell});
        const SpreadsheetTable table({c.header}, rows);
        const QList<int> cells = SheetGrid::measureColumnWidths(table, measure);
        EXPECT_EQ(cells, QList<int>{c.cellWidth}) << c.why;
        // The measured cell widths are passed back in, so a changed caption or header can be sized
        // without reading the cells again.
        EXPECT_EQ(SheetGrid::columnWidths(table.headers, {c.caption}, cells, measure), QList<int>{c.shown}) << c.why;
    }
    // Widths are taken up to the next whole point.
    const TextMeasure fractional = [](const QString& text, GridText) { return text.size() * 7.25; };
    // Three characters at 7.25 make 21.75, which goes up to 22 before the 4 is added. Rounding
    // down would leave the column narrower than its text.
    EXPECT_EQ(SheetGrid::measureColumnWidths(SpreadsheetTable({"A"}, {{"abc"}}), fractional), QList<int>{22 + 4});
}

TEST(SheetGridCaptions, NameTheFirstLineOfAColumnBeforeTheQuantity)
{
    LabelTemplate tmpl;
    auto line = [](const QString& name, FieldKind kind, const FieldSource& source) {
        LabelField field = LabelField::create(kind);
        field.name = name;
        field.source = source;
        return field;
    };
    // Two lines read Name, so the order of the fields decides: the caption is Title, not Again.
    // Price reads the column that also serves as the quantity, which sets up the clash checked
    // below.
    tmpl.fields = {line("Title", FieldKind::text, FieldSource::column("Name")),
                   line("Again", FieldKind::text, FieldSource::column("Name")),
                   line("Price", FieldKind::price, FieldSource::column("Qty")),
                   line("Typed", FieldKind::text, FieldSource::typed())};
    const auto names = SheetGrid::lineNames(tmpl);
    const std::optional<QString> quantity = QStringLiteral("Qty");
    EXPECT_EQ(SheetGrid::caption("Name", names, quantity), "→ Title");
    EXPECT_EQ(SheetGrid::caption("Qty", names, quantity), "→ Price"); // the line wins over the quantity
    EXPECT_EQ(SheetGrid::caption("Count", names, QStringLiteral("Count")), "→ How many");
    EXPECT_EQ(SheetGrid::caption("name", names, quantity), ""); // headers compare exactly
    EXPECT_EQ(SheetGrid::caption("Notes", names, std::nullopt), "");
}

// The measure count stands for the costly work of reading cells. Changes to captions or mapping
// must leave it alone, while a table that differs from the last one measured raises it by one.
TEST_F(GridFixture, RemeasuresOnlyWhenTheTableChanges)
{
    importStock(3);
    makeGrid();
    EXPECT_EQ(grid->measureCount(), 1);
    EXPECT_EQ(grid->rows()->rowCount(), 3);
    EXPECT_EQ(grid->rows()->captions(), (QStringList{"→ Name", "→ Price", "→ How many"}));
    // Each of the three columns sits at the 70 minimum plus 12, so they take 246 and the content
    // 304 in all. That is well short of the 700-wide grid, so the header has to be stretched to
    // fill the viewport.
    EXPECT_EQ(grid->contentWidth(), 48 + 10 + 3 * (70 + 12));
    // Rows and the header reach the right edge of a wider grid.
    EXPECT_EQ(grid->horizontalHeader()->length(), grid->viewport()->width());

    // A new mapping re-captions and re-sizes the columns without measuring.
    model->editTemplate([](LabelTemplate& t) {
        t.fields[0].name = repeated(30);
    });
    model->setQuantityColumn(std::nullopt);
    // Dropping the quantity column clears the third caption, while Price keeps its own because a
    // template line reads it.
    EXPECT_EQ(grid->rows()->captions(), (QStringList{QStringLiteral("→ ") + repeated(30), "→ Price", ""}));
    // The long caption has 32 characters with its arrow and space: 32 * 6 + 4 = 196. The other two
    // columns stay at the minimum.
    EXPECT_EQ(grid->displayedWidths(), (QList<int>{32 * 6 + 4, 70, 70}));
    // Section 0 holds the row numbers, so the first table column is section 1. The section is 12
    // wider than the displayed width.
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(1), 32 * 6 + 4 + 12);
    EXPECT_EQ(grid->measureCount(), 1);

    // Another table is measured; the same table again is not.
    model->setTable(SpreadsheetTable({"Name", "Price", "Qty"}, {{repeated(20), "1", "2"}}, "stock.csv"));
    EXPECT_EQ(grid->measureCount(), 2);
    EXPECT_EQ(grid->cellWidths(), (QList<int>{20 * 7 + 4, 7 + 4, 7 + 4}));
    // A copy, taken before the model's table is cleared. The count must hold at 2 through both
    // calls, so passing through no table does not discard what was measured.
    const auto same = *model->table();
    model->setTable(std::nullopt);
    model->setTable(same);
    EXPECT_EQ(grid->measureCount(), 2);
    // Undoing the import and redoing it brings the same table back.
    stack.undo();
    EXPECT_FALSE(model->table());
    stack.redo();
    ASSERT_TRUE(model->table());
    // The count alone could stay right while the grid showed nothing, so the rows are also checked
    // against the restored table.
    EXPECT_EQ(grid->rows()->table(), *model->table());
    EXPECT_EQ(grid->measureCount(), 2);
    model->setTable(SpreadsheetTable({"Name"}, {{"Mug"}}, "other.csv"));
    EXPECT_EQ(grid->measureCount(), 3);
    // One table column gives three model columns. The grid adds two of its own, and column 0 is
    // the one with the row numbers.
    EXPECT_EQ(grid->rows()->columnCount(), 3);
}

TEST_F(GridFixture, ArrowsMoveThePreviewRowWithinTheTableAndScrollTheLeast)
{
    importStock(40);
    makeGrid();
    grid->setFocus();
    // Whole rows that fit, at 26 points each. A partly visible row at the bottom is not counted,
    // because stepping onto it has to scroll.
    const int visibleRows = grid->viewport()->height() / 26;
    ASSERT_GT(visibleRows, 3);

    QTest::keyClick(grid.get(), Qt::Key_Up);
    EXPECT_EQ(model->previewRow(), 0);
    // One press fewer than the rows that fit ends on the last fully visible row, so the scroll bar
    // must still be at 0.
    for (int i = 0; i < visibleRows - 1; ++i)
        QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(model->previewRow(), visibleRows - 1);
    EXPECT_EQ(grid->verticalScrollBar()->value(), 0) << "the row was already in view";
    QTest::keyClick(grid.get(), Qt::Key_Down);
    // Just enough to show the whole new row at the bottom.
    EXPECT_EQ(grid->verticalScrollBar()->value(), visibleRows * 26 + 26 - grid->viewport()->height());
    // Left and Right must change neither the preview row nor the horizontal position.
    QTest::keyClick(grid.get(), Qt::Key_Left);
    QTest::keyClick(grid.get(), Qt::Key_Right);
    EXPECT_EQ(model->previewRow(), visibleRows);
    EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);

    // Row 39 is the last of 40, so Down has to stay there and not wrap or run past the table. The
    // mirror case at row 0 follows.
    model->setPreviewRow(39);
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(model->previewRow(), 39);
    EXPECT_EQ(grid->verticalScrollBar()->value(), grid->verticalScrollBar()->maximum());
    model->setPreviewRow(0);
    QTest::keyClick(grid.get(), Qt::Key_Up);
    EXPECT_EQ(grid->verticalScrollBar()->value(), 0);

    // The view's own current index stands for nothing.
    grid->setCurrentIndex(grid->rows()->index(7, 2));
    QTest::keyClick(grid.get(), Qt::Key_PageDown);
    QTest::keyClick(grid.get(), Qt::Key_End);
    EXPECT_EQ(model->previewRow(), 0);
}

TEST_F(GridFixture, CtrlClickAndSpaceMarkRowsOnlyWithAMarkdown)
{
    importStock(6);
    // The view is a child of this widget and is deleted with it, so the fixture's own grid stays
    // unused here. Being a local, the parent goes before the model.
    KeyWitness parent;
    auto* view = new SheetGrid(*model, measure, &parent);
    parent.resize(700, 400);
    view->resize(700, 400);
    parent.show();

    // Without a markdown: Ctrl-click selects, Space goes on to the enclosing view.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, pointOf(view, 2));
    EXPECT_EQ(model->previewRow(), 2);
    // The click must also give the view focus, or the Space that follows would not be a fair test
    // of where the key goes.
    EXPECT_EQ(parent.focusWidget(), view);
    EXPECT_FALSE(model->markdown());
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(parent.keys, QList<int>{Qt::Key_Space});
    EXPECT_FALSE(model->markdown());
    // Taken after the first click and the ignored Space, as the base for counting the undo steps
    // added below.
    const int steps = stack.count();

    // A markdown on every row: every row is tagged; a Ctrl-click makes its row the only one.
    model->setMarkdownOn(true);
    for (int row = 0; row < 6; ++row)
        EXPECT_TRUE(view->rows()->marksDown(row)) << row;
    // With all rows marked, the Ctrl-click does not take row 4 out of the set but narrows the set
    // to it. Later marks add to that set: Down moves to row 5 and Space makes it 4 and 5.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, pointOf(view, 4));
    EXPECT_EQ(model->previewRow(), 4);
    EXPECT_EQ(model->markdownRows(), QSet<int>{4});
    EXPECT_FALSE(view->rows()->marksDown(2));
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(model->markdownRows(), (QSet<int>{4, 5}));
    EXPECT_EQ(parent.keys, QList<int>{Qt::Key_Space}) << "Space was taken";
    // A plain click only selects.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, pointOf(view, 1));
    EXPECT_EQ(model->previewRow(), 1);
    EXPECT_EQ(model->markdownRows(), (QSet<int>{4, 5}));
    // Turning the markdown on, the Ctrl-click and the Space are the three steps. Moving the
    // preview row by click or arrow adds none.
    EXPECT_EQ(stack.count(), steps + 3);
    EXPECT_EQ(stack.undoText(), BenchModel::undoName(BenchModel::UndoAction::markDownRow));
}

TEST_F(GridFixture, RowsReadAsOneElementWithTheirMarkdownAction)
{
    model->chooseTemplate(builtIn(QStringLiteral("Price Tag")));
    import(SpreadsheetTable({"Name", "Notes", "Price"}, {{"Mug", "", "4.50"}, {"Bowl", "Blue", "7.00"}}, "a.csv",
                            QList<std::int64_t>{7, 9}));
    makeGrid();
    // The spoken number is the row number given with the table, 7, not the index 0. The visible
    // number column follows the same rule, so index 1 shows 9.
    EXPECT_EQ(grid->rows()->rowDescription(0), "Row 7: Mug, 4.50");
    EXPECT_EQ(grid->rows()->index(1, 0).data().toString(), "9");

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(grid.get());
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->text(QAccessible::Name), "Spreadsheet rows");
    QStringList names;
    QAccessibleInterface* second = nullptr;
    // The children are the column headers followed by one element per row, with no element for a
    // single cell. A header's name joins its caption when it has one.
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        names << child->text(QAccessible::Name);
        if (child->text(QAccessible::Name).startsWith("Row 9"))
            second = child;
    }
    EXPECT_EQ(names, (QStringList{"Row", "Name, → Name", "Notes", "Price, → Price", "Row 7: Mug, 4.50",
                                  "Row 9: Bowl, Blue, 7.00"}));
    ASSERT_TRUE(second);
    auto* actions = second->actionInterface();
    ASSERT_TRUE(actions);
    EXPECT_TRUE(actions->actionNames().contains("Mark Down"));
    // The named action works without a markdown: 25 % off on that row.
    actions->doAction("Mark Down");
    ASSERT_TRUE(model->markdown());
    EXPECT_EQ(model->markdown()->value, 25);
    EXPECT_EQ(model->markdownRows(), QSet<int>{1});
    // The interface fetched before the action reports the new state, so a name or action list must
    // be read from the model when asked and not stored.
    EXPECT_EQ(second->text(QAccessible::Name), "Row 9: Bowl, Blue, 7.00, marked down");
    EXPECT_TRUE(actions->actionNames().contains("Remove Markdown"));
    // Marking a row down leaves the preview row where it was. Pressing is the action that selects.
    EXPECT_FALSE(second->state().selected);
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(model->previewRow(), 1);
    EXPECT_TRUE(second->state().selected);
}

TEST_F(GridFixture, OpensALargeTableWithoutMeasuringEveryRow)
{
    model->chooseTemplate(builtIn(QStringLiteral("Price Tag")));
    QList<QStringList> rows;
    rows.reserve(100000);
    // Row 50000 has a 50-character price, worth 50 * 7 + 4 = 354. The price column coming out at
    // 32, the width of 1.00, shows that this row was skipped.
    for (int i = 0; i < 100000; ++i)
        rows.append({QString::number(i), QStringLiteral("Item"), i == 50000 ? repeated(50) : QStringLiteral("1.00")});
    import(SpreadsheetTable({"Number", "Name", "Price"}, rows, "big.csv"));
    int measured = 0;
    grid = std::make_unique<SheetGrid>(*model, [&measured](const QString& text, GridText style) {
        // The comparison adds 1 for cell text and 0 for headers and captions, so the total counts
        // cells alone: 300 rows of 3 columns give 900.
        measured += style == GridText::body;
        return fixedMeasure(text, style);
    });
    grid->resize(700, 400);
    grid->show();
    EXPECT_EQ(grid->rows()->rowCount(), 100000);
    EXPECT_EQ(measured, 300 * 3);
    EXPECT_EQ(grid->cellWidths()[2], 4 * 7 + 4);
    model->setPreviewRow(99999);
    grid->setFocus();
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(model->previewRow(), 99999);
    // The bottom pixel of the viewport belongs to the last row, so scrolling reaches the true end
    // of a table this long.
    EXPECT_EQ(grid->rowAt(grid->viewport()->height() - 1), 99999);
}

// A cell of megabytes (a CSV with one stray quote makes one) is painted,
// stepped past and measured as fast as a short one, and shows what the
// whole text would: its start, elided at the column's edge.
TEST_F(GridFixture, ACellOfMegabytesPaintsAsFastAndAsItsStart)
{
    struct Case {
        const char* why;
        QString cell;
    };
    const QList<Case> cases{
        {"one line", QString(5 * 1024 * 1024, u'n')},
        {"line breaks shown as spaces", QStringLiteral("ab\r\n").repeated(1024 * 1024)},
        // One character of 262,001 units, all of which a layout took
        // seconds to place: shown cut inside, as its start.
        {"one letter under a quarter of a million accents", u'a' + QString(262000, QChar(0x0301))},
    };
    model->chooseTemplate(builtIn(QStringLiteral("Price Tag")));
    for (const Case& c : cases) {
        // Both tables differ in this one cell, so a difference between the pictures can come from
        // nothing else.
        const auto table = [&](const QString& cell) {
            return SpreadsheetTable({"Name", "Notes"}, {{"Mug", cell}, {"Bowl", "Small"}}, "stray quote.csv");
        };
        qsizetype longest = 0;
        const QList<int> widths = SheetGrid::measureColumnWidths(table(c.cell), [&](const QString& text, GridText style) {
            longest = std::max(longest, text.size());
            return fixedMeasure(text, style);
        });
        // The cell has to be cut before the measure sees it. Cutting afterwards would give the
        // same width but still lay out megabytes of text.
        EXPECT_LT(longest, 10000) << c.why;
        EXPECT_GE(widths.value(1), GridMetrics::mostWidth) << c.why;

        import(table(c.cell));
        // Built without the fixed measure, so this grid uses its own default and the timing covers
        // real text.
        grid = std::make_unique<SheetGrid>(*model);
        grid->resize(700, 200);
        grid->show();
        grid->setFocus();
        const TagsmithTest::ThreadClock timer;
        // Grabbing renders the grid at once. The clock therefore covers two full paints, the two
        // key steps and the forced repaint between them.
        const QImage whole = grid->grab().toImage();
        QTest::keyClick(grid.get(), Qt::Key_Down);
        grid->viewport()->repaint();
        QTest::keyClick(grid.get(), Qt::Key_Up);
        const QImage again = grid->grab().toImage();
        EXPECT_LT(timer.elapsed(), 1000) << c.why;
        EXPECT_EQ(model->previewRow(), 0) << c.why;
        // Down and Up return the preview to row 0, so the picture must match the first one
        // exactly.
        EXPECT_EQ(again, whole) << c.why;

        // The first 4000 units alone must paint the same picture, which shows that the cut lies
        // beyond what the column can display.
        model->setTable(table(c.cell.left(4000)));
        EXPECT_EQ(grid->grab().toImage(), whole) << c.why;
    }
}

TEST_F(ModelFixture, HeaderNamesTheFileAndOffersItsActions)
{
    SheetHeader header(*model);
    struct Case {
        QString source;
        QString symbol;
        QString name;
    };
    // The symbol follows the extension without regard to case, while the name keeps the spelling
    // it was given.
    const QList<Case> cases{{"Stock.XLSX", "tablecells.fill", "Stock.XLSX"},
                            {"stock.csv", "doc.text", "stock.csv"},
                            {"", "doc.text", "Spreadsheet"}};
    for (const Case& c : cases) {
        // The header is never told directly: it has to follow the model when the table is
        // replaced.
        model->setTable(SpreadsheetTable({"A", "B"}, {{"1", "2"}, {"3", "4"}, {"5", "6"}}, c.source));
        EXPECT_EQ(header.shownSymbol(), c.symbol) << c.source.toStdString();
        EXPECT_EQ(header.name()->text(), c.name);
        EXPECT_EQ(header.counts()->text(), "3 rows · 2 columns");
    }
    // The header is never shown, so plain visibility would be false throughout. Asking relative to
    // the header tells whether the control would appear with it.
    EXPECT_FALSE(header.sheetChoice()->isVisibleTo(&header));

    // The FNSKU button follows the design; the others set the model's flags.
    EXPECT_FALSE(header.pasteButton()->isVisibleTo(&header));
    model->chooseTemplate(builtIn(QStringLiteral("FNSKU Label")));
    EXPECT_TRUE(header.pasteButton()->isVisibleTo(&header));
    header.pasteButton()->click();
    EXPECT_TRUE(model->showFNSKUPaste());
    header.chooseButton()->click();
    EXPECT_TRUE(model->showImporter());
    header.removeButton()->click();
    EXPECT_FALSE(model->table());
    EXPECT_EQ(stack.undoText(), BenchModel::undoName(BenchModel::UndoAction::removeSpreadsheet));
}

TEST_F(GridFixture, AWorkbookOfTwoSheetsOffersTheOtherSheet)
{
    QFile file(QStringLiteral(SOURCE_ROOT "/Tagsmith/Models/tests/data/books.xlsx"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    folder.write("books.xlsx", file.readAll());
    // The workbook is read asynchronously, so the table can be relied on only after the wait. The
    // header and grid are created after that.
    model->open(folder.path("books.xlsx"));
    ASSERT_TRUE(TagsmithTest::waitForImport(*model));
    ASSERT_TRUE(model->table());
    SheetHeader header(*model);
    makeGrid();
    EXPECT_TRUE(header.sheetChoice()->isVisibleTo(&header));
    EXPECT_EQ(header.sheetPicker()->count(), 2);
    EXPECT_EQ(header.sheetPicker()->currentText(), "Prices");
    EXPECT_EQ(header.shownSymbol(), "tablecells.fill");
    // Copied before the switch, because the model's table is replaced. Different headers
    // afterwards prove that the second sheet was really loaded.
    const auto before = model->table()->headers;
    header.sheetPicker()->setCurrentIndex(1);
    // Qt emits this signal for a user's choice and not when the index is set from code, so the
    // test sends it by hand.
    emit header.sheetPicker()->activated(1);
    ASSERT_TRUE(TagsmithTest::waitForImport(*model));
    EXPECT_EQ(model->sheetIndex(), 1);
    EXPECT_EQ(header.sheetPicker()->currentText(), "Stock");
    EXPECT_NE(model->table()->headers, before);
    EXPECT_EQ(grid->rows()->table(), *model->table());
    // One measurement for each sheet.
    EXPECT_EQ(grid->measureCount(), 2);
}
