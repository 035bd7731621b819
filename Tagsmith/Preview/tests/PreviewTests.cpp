// The Preview & Print tab on a real model: its texts, which content it
// shows, the thumbnails and sheet pictures, and the way back to the design.
#include "Tagsmith/Parts/LabelImage.h"
#include "Tagsmith/Preview/PreviewGrids.h"
#include "Tagsmith/Preview/PreviewText.h"
#include "Tagsmith/Preview/PreviewView.h"

#include "TestSupportWidgets/BenchModelTestSupport.h"
#include "TestSupportWidgets/ButtonLooks.h"
#include "TestSupportWidgets/PrintTestSupport.h"

#include "Model/BuiltIns.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Tagsmith;
using namespace Tagsmith::Preview;
using namespace TagsmithTest;
using namespace VodudAde;

namespace {

// A roll label with one barcode line reading the "SKU" column.
LabelTemplate skuLabel(Symbology symbology = Symbology::ean13)
{
    LabelTemplate tmpl = BuiltIns::blank();
    // 162 × 90 points at 72 to the inch is 2.25 × 1.25 in, the size name the job line tests
    // expect.
    tmpl.size = {162, 90, LengthUnit::inches};
    LabelField code = LabelField::create(FieldKind::barcode);
    code.name = "SKU";
    // EAN-13 accepts only certain digit strings, which the problem tests need; tests that want
    // labels without problems pass Code 128, which also takes letters.
    code.symbology = symbology;
    code.source = FieldSource::column("SKU");
    tmpl.fields = {code};
    return tmpl;
}

// A table of SKUs whose rows sit on lines 5, 6, … of the source file.
SpreadsheetTable skus(const QStringList& values)
{
    SpreadsheetTable table;
    table.headers = {"SKU", "Qty"};
    for (qsizetype i = 0; i < values.size(); ++i) {
        // The quantity "1" counts only once a test makes "Qty" the quantity column.
        table.rows.append({values[i], "1"});
        table.rowNumbers.append(5 + i);
    }
    table.sourceName = "stock.csv";
    return table;
}

// Each test gets a fresh model in its own folder. The folder is declared first because the model
// is made from it, and because members are destroyed in reverse order, so the model goes before
// its folder.
struct PreviewFixture : ::testing::Test {
    ModelFolder folder;
    std::unique_ptr<BenchModel> model = folder.make();
    // Pending writes must finish while the folder still exists.
    void TearDown() override { model->waitForWrites(); }

    // Applies a template and a number of copies and rebuilds at once, so a test can check the
    // labels on the next line without waiting for the delayed rebuild.
    void use(const LabelTemplate& tmpl, int copies = 1)
    {
        model->setTemplate(tmpl);
        model->setCopies(copies);
        model->rebuildNow();
    }
};

} // namespace

TEST(PreviewText, ThumbnailZoomFitsTheLabelIn230By260Points)
{
    struct Case {
        double width, height, zoom;
    } cases[] = {
        {288, 432, 260.0 / 432}, // 4 × 6 in: height decides, 173.3 × 260 shown
        {162, 90, 230.0 / 162},  // 2.25 × 1.25 in: width decides, 1.42
        {230, 260, 1},
        {0, 90, 0}, // no area: nothing to scale
    };
    // The tolerance allows for rounding only; the width is printed to tell which case failed.
    for (const Case& c : cases)
        EXPECT_NEAR(thumbnailZoom({c.width, c.height, LengthUnit::inches}), c.zoom, 1e-9) << c.width;
    // 288 × 260 / 432 = 173.33, the width shown when the height decides.
    EXPECT_NEAR(288 * thumbnailZoom({288, 432, LengthUnit::inches}), 173.33, 0.01);
    // Letter paper is 612 × 792 points: 792 × 330 / 612 = 427.06.
    EXPECT_NEAR(sheetPictureSize(Paper::letter).height(), 427.06, 0.01);
    // A4 at 595.28 × 841.89 points gives 466.71. With the size rounded to 595 × 842 it would be
    // 466.99 and fail.
    EXPECT_NEAR(sheetPictureSize(Paper::a4).height(), 466.71, 0.01);
}

TEST_F(PreviewFixture, CaptionsNameTheLabelItsSourceRowCopyAndSerial)
{
    model->applyTable(skus({"a", "b", "c"}));
    LabelTemplate tmpl = model->template_();
    // Four digits pad the serial 42 to "0042".
    tmpl.serial.digits = 4;
    model->setTemplate(tmpl);
    // Filled in by hand, so that the parts of the caption can be taken away one at a time.
    ResolvedLabel label;
    label.index = 6;
    label.row = 2;
    label.copy = 2;
    label.serial = 42;
    EXPECT_EQ(caption(*model, label), "7 · row 7 · copy 2 · #0042"); // row 2 is line 7 of stock.csv
    // The first copy and a missing serial must vanish together with their separators.
    label.copy = 1;
    label.serial.reset();
    EXPECT_EQ(caption(*model, label), "7 · row 7");
    label.row.reset();
    EXPECT_EQ(caption(*model, label), "7");

    // Without a table a row reads as its place after the header line.
    model->removeSpreadsheet();
    EXPECT_EQ(sourceRow(*model, 2), 4);
    EXPECT_EQ(sourceRow(*model, std::nullopt), 0);
}

TEST_F(PreviewFixture, TitleAndJobLineFollowCountsCopiesAndTheSheet)
{
    // The view exists before the model changes, so the texts below are right only if the header
    // follows the change signal.
    PreviewView view(*model);
    PreviewHeader& header = *view.header();
    struct Case {
        int copies;
        QString title, detail;
    } cases[] = {
        {1, "1 label", "2.25 × 1.25 in"},
        {2, "2 labels", "2.25 × 1.25 in · 2 copies of each"},
        {3, "3 labels", "2.25 × 1.25 in · 3 copies of each"},
    };
    for (const Case& c : cases) {
        use(skuLabel(Symbology::code128), c.copies);
        EXPECT_EQ(header.title()->text(), c.title) << c.copies;
        EXPECT_EQ(header.detail()->text(), c.detail) << c.copies;
    }
    // Copies 3: the thumbnails of the second and third copies say so.
    ASSERT_EQ(model->labels().size(), 3);
    EXPECT_EQ(caption(*model, model->labels()[1]), "2 · copy 2");
    EXPECT_EQ(caption(*model, model->labels()[2]), "3 · copy 3");

    // Rows from a table; "rows" stays plural.
    model->applyTable(skus({"A1"}));
    model->rebuildNow();
    // The copies set earlier stay in force after the table is applied, so its one row still makes
    // 3 labels.
    EXPECT_EQ(header.detail()->text(), "2.25 × 1.25 in · 1 rows from stock.csv · 3 copies of each");

    // Three labels on a 30-label sheet from position 5.
    model->removeSpreadsheet();
    LabelTemplate sheet = PrintTest::builtIn("Mailing Labels (30 per sheet)");
    // Three labels from position 5 fill positions 5 to 7, so a single sheet is enough.
    model->setSheetStart(5);
    use(sheet, 3);
    // Only the start is compared, since the part about copies follows it.
    EXPECT_TRUE(header.detail()->text().startsWith("Avery 5160 · 1 sheet from label 5")) << header.detail()->text().toStdString();
    ASSERT_EQ(view.content(), PreviewView::Content::sheets);
    const auto& pages = view.sheets()->pages();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(sheetCaption(0, pages[0].size()), "Sheet 1 · 3 labels");
    EXPECT_EQ(sheetAccessibleName(0, pages[0]), "Sheet 1, 3 labels, from position 5");
    EXPECT_EQ(sheetCaption(1, 1), "Sheet 2 · 1 label");
    // A sheet without labels has no first slot to ask, so the position falls back to 1.
    EXPECT_EQ(sheetAccessibleName(0, {}), "Sheet 1, 0 labels, from position 1");
}

// Whatever the locale groups, counts are plain digits as elsewhere in the
// application; the actions the tab leads to are filled with the accent.
TEST_F(PreviewFixture, CountsArePlainDigitsAndTheActionsProminent)
{
    // The default locale belongs to the whole process, so it is kept to be put back.
    const QLocale before;
    // This locale groups digits: a count formatted through it would read "1,000".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    PreviewView view(*model);
    view.resize(1010, 700);
    view.show();
    use(skuLabel(Symbology::code128), 1000);
    EXPECT_EQ(view.header()->title()->text(), "1000 labels");
    EXPECT_EQ(view.header()->detail()->text(), "2.25 × 1.25 in · 1000 copies of each");
    EXPECT_EQ(sheetCaption(0, 1200), "Sheet 1 · 1200 labels");
    // Put back before the ASSERT below, which would leave the test early and pass the changed
    // locale on to later tests.
    QLocale::setDefault(before);

    EXPECT_TRUE(drawnProminent(view.header()->print()));
    EXPECT_FALSE(drawnProminent(view.header()->savePDF()));
    SpreadsheetTable none = skus({"A1"});
    // The only row has quantity 0, so the batch is empty and the panel with the button comes to
    // the front.
    none.rows = {{"A1", "0"}};
    model->applyTable(none);
    model->setQuantityColumn(QString("Qty"));
    model->rebuildNow();
    ASSERT_EQ(view.content(), PreviewView::Content::empty);
    EXPECT_TRUE(drawnProminent(view.goToSpreadsheet()));
}

TEST_F(PreviewFixture, ProblemsAreCountedByRowAndListedEightAtMost)
{
    PreviewView view(*model);
    QToolButton* button = view.header()->problems();
    use(skuLabel());
    // A valid EAN-13 code: weighted 1 and 3 in turn, the first twelve digits add up to 89, and the
    // check digit 1 brings that to 90.
    model->applyTable(skus({"4006381333931"}));
    model->rebuildNow();
    // The view is not shown in this test, so isVisible() would be false either way; isHidden()
    // tells whether the button itself was hidden.
    EXPECT_TRUE(button->isHidden()); // a good code: no button

    struct Case {
        int bad;
        QString text;
        int lines;
    } cases[] = {
        {1, "1 row with barcode problems", 1},
        {3, "3 rows with barcode problems", 3},
        {12, "12 rows with barcode problems", 8},
    };
    for (const Case& c : cases) {
        // One good row comes first, so the number of problems differs from the number of rows.
        QStringList values{"4006381333931"};
        for (int i = 0; i < c.bad; ++i)
            values << QString("bad%1").arg(i);
        model->applyTable(skus(values));
        model->rebuildNow();
        ASSERT_FALSE(button->isHidden()) << c.bad;
        EXPECT_EQ(button->text(), c.text);
        // The tooltip has one line per problem, so 12 problems give 8 lines while the button's
        // text still counts all 12.
        const QStringList tip = button->toolTip().split('\n');
        EXPECT_EQ(tip.size(), c.lines) << c.bad;
        // The first bad value is on the table's second row: line 6 of the file.
        EXPECT_TRUE(tip.first().startsWith("Row 6: ")) << tip.first().toStdString();
        // Longer than the bare prefix, so a message does follow it.
        EXPECT_GT(tip.first().size(), QString("Row 6: ").size());
    }
    // 200 problems are all the model keeps: "200+".
    EXPECT_EQ(problemText(*model, 200), "200+ rows with barcode problems");
    // The count is handed in directly, which tests both sides of the limit without a table of that
    // size. The table applied last is still needed, as it selects the wording with rows.
    EXPECT_EQ(problemText(*model, 199), "199 rows with barcode problems");

    // Clicking takes the user to the table.
    model->setTab(BenchModel::Tab::preview);
    // The tab was set to the preview just before, so a change of tab can come only from the click.
    button->click();
    EXPECT_EQ(model->tab(), BenchModel::Tab::data);

    // A typed value without a table: one "Barcode problem" on row 0.
    model->removeSpreadsheet();
    LabelTemplate typed = skuLabel();
    typed.fields[0].source = FieldSource::typed();
    typed.fields[0].text = "not digits";
    use(typed);
    ASSERT_FALSE(button->isHidden());
    EXPECT_EQ(button->text(), "Barcode problem");
    // Without a table row the conversion gives 0, not a line of a file.
    EXPECT_TRUE(button->toolTip().startsWith("Row 0: ")) << button->toolTip().toStdString();
    model->setTab(BenchModel::Tab::preview);
    button->click();
    EXPECT_EQ(model->tab(), BenchModel::Tab::design);
    // With no table to go to, the click leads to the designer and selects the field that has the
    // problem.
    EXPECT_EQ(model->selectedField(), typed.fields[0].id);
}

TEST_F(PreviewFixture, TheContentIsTheFirstCaseThatApplies)
{
    // The delay must be set before a model is built, so this test makes its own model in a second
    // folder instead of using the fixture's.
    ModelFolder slowFolder;
    auto options = slowFolder.options();
    options.rebuildDelay = std::chrono::hours(1); // labels come only from rebuildNow
    BenchModel slow(options);
    PreviewView view(slow);
    slow.setTemplate(skuLabel(Symbology::code128));
    slow.rebuildNow();
    EXPECT_EQ(view.content(), PreviewView::Content::thumbnails);
    EXPECT_EQ(view.shown(), view.thumbnails());

    // Every quantity 0: the empty state, whose button goes to the table.
    SpreadsheetTable none = skus({"A1", "A2"});
    // Both rows need quantity 0, since a single label would already be something to show.
    none.rows = {{"A1", "0"}, {"A2", "0"}};
    slow.applyTable(none);
    slow.setQuantityColumn(QString("Qty"));
    slow.rebuildNow();
    EXPECT_EQ(view.content(), PreviewView::Content::empty);
    EXPECT_EQ(view.shown(), view.emptyPanel());
    EXPECT_EQ(view.header()->title()->text(), "0 labels");
    EXPECT_EQ(view.goToSpreadsheet()->text(), "Go to the Spreadsheet Tab");
    view.goToSpreadsheet()->click();
    EXPECT_EQ(slow.tab(), BenchModel::Tab::data);

    // Quantities back: labels are counted before they are made.
    slow.setQuantityColumn(std::nullopt);
    EXPECT_EQ(slow.size().count, 2);
    EXPECT_EQ(view.content(), PreviewView::Content::preparing);
    EXPECT_EQ(view.shown(), view.preparing());
    slow.rebuildNow();
    EXPECT_EQ(view.shown(), view.thumbnails());
    EXPECT_EQ(view.thumbnails()->model()->rowCount(), 2);

    // A sheet name that names no layout is previewed as a roll.
    LabelTemplate unknown = skuLabel(Symbology::code128);
    // The template names a sheet, yet no layout is found for it, so content() falls through to the
    // thumbnails.
    unknown.sheet = QString("NOPE-1");
    slow.setTemplate(unknown);
    slow.rebuildNow();
    EXPECT_EQ(view.shown(), view.thumbnails());
    unknown.sheet = QString("5160");
    slow.setTemplate(unknown);
    slow.rebuildNow();
    EXPECT_EQ(view.shown(), view.sheets());
    // TearDown waits for the fixture's model only, so this one has to finish its writes here,
    // before its folder goes.
    slow.waitForWrites();
}

TEST_F(PreviewFixture, FortySheetsAreShownAndTheRestCounted)
{
    PreviewView view(*model);
    const LabelTemplate sheet = PrintTest::builtIn("Mailing Labels (30 per sheet)");
    use(sheet);
    struct Case {
        int labels; // two rows share them (a row makes at most 1,000)
        int items;
        QString note;
    } cases[] = {
        {40 * 30, 40, ""},
        {40 * 30 + 1, 40, "Showing the first 40 sheets of 41."},
        {31, 2, ""},
    };
    for (const Case& c : cases) {
        SpreadsheetTable table = skus({"A1", "A2"});
        // 1201 labels split into 600 and 601, and 31 into 15 and 16; giving the second row the
        // remainder keeps odd totals exact.
        table.rows[0][1] = QString::number(c.labels / 2);
        table.rows[1][1] = QString::number(c.labels - c.labels / 2);
        model->applyTable(table);
        model->setQuantityColumn(QString("Qty"));
        model->rebuildNow();
        // Makes sure the batch was not capped, as the sheet numbers below depend on the full
        // count.
        ASSERT_EQ(model->labels().size(), c.labels);
        ASSERT_EQ(view.shown(), view.sheets()) << c.labels;
        // 1201 labels need 41 sheets of 30, yet the grid must stop at 40 items.
        EXPECT_EQ(view.sheets()->grid()->model()->rowCount(), c.items) << c.labels;
        EXPECT_EQ(view.sheets()->note()->isHidden(), c.note.isEmpty()) << c.labels;
        EXPECT_EQ(view.sheets()->note()->text(), c.note) << c.labels;
    }
    // The last case is still loaded: 31 labels leave one for the second sheet, which starts at
    // position 1 again.
    EXPECT_EQ(view.sheets()->grid()->model()->index(1, 0).data(Qt::AccessibleTextRole).toString(),
              "Sheet 2, 1 labels, from position 1");
}

TEST_F(PreviewFixture, OnlyVisibleThumbnailsAreRenderedAndKeptUntilTheLabelsChange)
{
    LabelTemplate tmpl = skuLabel(Symbology::code128);
    // A typed text makes the barcode the same on each label, so the test needs no valid data in
    // the rows.
    tmpl.fields[0].source = FieldSource::typed();
    tmpl.fields[0].text = "MM-1001";
    use(tmpl, 1000);
    QStringList values;
    for (int i = 0; i < 20; ++i)
        values << QString("A%1").arg(i);
    model->applyTable(skus(values)); // 20 rows of 1,000 copies
    model->rebuildNow();
    PreviewView view(*model);
    view.resize(900, 700);
    view.show();
    // The items have their places only once the window is on screen and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ThumbnailGrid* grid = view.thumbnails();
    ASSERT_EQ(grid->model()->rowCount(), 20000);
    // Grabbing paints the grid, which makes the delegate render the pictures in view.
    QImage first = grid->grab().toImage();
    const int drawn = grid->renders();
    // Two or three rows of three 230-point columns fit in 900 × 700.
    EXPECT_EQ(grid->columns(), 3);
    // The bounds are loose because the number of rows in view varies with the style and the fonts;
    // 12 is still far from 20,000.
    EXPECT_GE(drawn, 3);
    EXPECT_LE(drawn, 12);
    grid->grab();
    EXPECT_EQ(grid->renders(), drawn); // kept
    grid->scrollToBottom();
    grid->grab();
    // Jumping to the end may add one more screenful, but must not render the items passed over.
    EXPECT_LE(grid->renders(), 2 * drawn);
    EXPECT_EQ(grid->model()->index(19999, 0).data(Qt::AccessibleTextRole).toString(), "Label 20000");
    const auto inView = grid->accessibleItems(); // a screenful, not 20,000
    ASSERT_FALSE(inView.isEmpty());
    EXPECT_LE(inView.size(), 12);
    // The grid is scrolled to the end, so the last element in view is the last label.
    EXPECT_EQ(inView.last().name, "Label 20000");
    EXPECT_EQ(grid->model()->index(0, 0).data(Qt::AccessibleDescriptionRole).toString(),
              model->spokenDescription(model->labels()[0]));
    EXPECT_FALSE(first.isNull());

    model->setCopies(2);
    model->rebuildNow();
    // The rebuild resets the grid and nothing has painted it since, so the count is back at 0.
    EXPECT_EQ(grid->renders(), 0);
    // 20 rows of 2 copies each.
    EXPECT_EQ(grid->model()->rowCount(), 40);
}

TEST_F(PreviewFixture, DoubleClickShowsTheLabelsRowInTheDesigner)
{
    use(skuLabel(Symbology::code128));
    model->applyTable(skus({"A1", "A2", "A3"}));
    model->rebuildNow();
    model->setTab(BenchModel::Tab::preview);
    PreviewView view(*model);
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ThumbnailGrid* grid = view.thumbnails();
    // The item has a rectangle only after the window was laid out, hence the wait above.
    const QRect third = grid->visualRect(grid->model()->index(2, 0));
    ASSERT_FALSE(third.isEmpty());
    // The list view takes a double click only on the item pressed just before; without this press
    // it would treat the double click as a plain press.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, third.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(model->previewRow(), 2);
    EXPECT_EQ(model->tab(), BenchModel::Tab::design);

    // Assistive technology gets each thumbnail in view as one element whose
    // action does the same.
    model->setTab(BenchModel::Tab::preview);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(grid);
    ASSERT_TRUE(list);
    // One element for each of the three labels, as all of them fit in the window.
    ASSERT_EQ(list->childCount(), 3);
    QAccessibleInterface* second = list->child(1);
    EXPECT_EQ(second->text(QAccessible::Name), "Label 2");
    EXPECT_EQ(second->text(QAccessible::Value), model->spokenDescription(model->labels()[1]));
    ASSERT_TRUE(second->actionInterface());
    EXPECT_TRUE(second->actionInterface()->actionNames().contains("Show in Design"));
    second->actionInterface()->doAction("Show in Design");
    // The double click left the previewed row at 2, so a 1 here shows that the action used its own
    // item.
    EXPECT_EQ(model->previewRow(), 1);
    EXPECT_EQ(model->tab(), BenchModel::Tab::design);

    // A label without a row only switches the tab.
    ResolvedLabel loose;
    model->setTab(BenchModel::Tab::preview);
    showInDesign(*model, loose);
    // The row chosen by the previous step must survive.
    EXPECT_EQ(model->previewRow(), 1);
    EXPECT_EQ(model->tab(), BenchModel::Tab::design);
}

TEST_F(PreviewFixture, ABlackOnlyPrinterShowsTheNoticeAndGreyThumbnailsOnRequest)
{
    ModelFolder printerFolder;
    auto options = printerFolder.options();
    // Replaces the computer's own printers with one queue, which is also the default, so the
    // result does not depend on where the test runs.
    options.printerSource = [] {
        PrinterQueues queues;
        queues.queues.append(PrinterQueues::Queue{"Zebra_ZD420", "Zebra ZD420"});
        queues.defaultQueue = "Zebra_ZD420";
        return queues;
    };
    BenchModel printing(options);
    LabelTemplate tmpl = skuLabel(Symbology::code128);
    tmpl.fields[0].source = FieldSource::typed();
    tmpl.fields[0].text = "MM-1001";
    // A clear red, about 199, 41, 41 in 8-bit values: red leads by 158, well over the 60 that the
    // count below asks for.
    tmpl.fields[0].color = LabelColor(0.78, 0.16, 0.16);
    printing.setTemplate(tmpl);
    printing.rebuildNow();
    // The rest of the test means nothing unless the model takes this printer for a black-only one.
    ASSERT_TRUE(printing.printsBlackOnly());
    PreviewView view(printing);
    view.resize(700, 500);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_FALSE(view.notice()->isHidden());

    const auto colouredPixels = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The comparison adds 1 for a pixel whose red exceeds the lower of green and blue
                // by more than 60. Greys have equal channels and add nothing, including the soft
                // edges of text.
                count += c.red() - std::min(c.green(), c.blue()) > 60;
            }
        return count;
    };
    EXPECT_GT(colouredPixels(view.thumbnails()->grab().toImage()), 100);
    view.notice()->previewAsPrinted()->click();
    // The labels have not changed, so coloured pixels would mean that the old pictures were kept
    // after the click.
    EXPECT_EQ(colouredPixels(view.thumbnails()->grab().toImage()), 0);

    // Sheets always print in colour: no notice.
    printing.chooseSheet(QString("5160"));
    // The same printer and the same request stay in force; only the template now names a sheet.
    printing.rebuildNow();
    EXPECT_TRUE(view.notice()->isHidden());
    EXPECT_EQ(view.shown(), view.sheets());
    QCoreApplication::processEvents(); // the list lays its items out
    // The bar is lower than for the thumbnails because a single label on a sheet drawn at 330 /
    // 612, about 0.54, covers few pixels.
    EXPECT_GT(colouredPixels(view.sheets()->grid()->grab().toImage()), 10);
    printing.waitForWrites();
}

TEST_F(PreviewFixture, CappedBatchesSayWhy)
{
    PreviewView view(*model);
    // Five copies stay below the limits, so the badge starts out hidden.
    use(skuLabel(Symbology::code128), 5);
    EXPECT_TRUE(view.header()->capped()->isHidden());
    SpreadsheetTable many = skus({"A1"});
    // One row makes at most 1,000 labels, so asking for 5000 is certain to be capped.
    many.rows = {{"A1", "5000"}};
    model->applyTable(many);
    model->setQuantityColumn(QString("Qty"));
    model->rebuildNow();
    // An ASSERT, because the lines below dereference the message.
    ASSERT_TRUE(model->capMessage());
    EXPECT_FALSE(view.header()->capped()->isHidden());
    EXPECT_EQ(view.header()->capped()->toolTip(), *model->capMessage());
    EXPECT_EQ(view.header()->capped()->accessibleName(), *model->capMessage());
}
