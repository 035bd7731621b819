/*
 * Drives the bench model through its editing actions and checks what each leaves in the template,
 * the saved templates, the history and the messages. The tests work on a model made from a
 * ModelFolder, and most attach an undo stack and then step back and forth to see that one action
 * is one step. Printers, the print panel and the output file are replaced by answers in code. The
 * stack's order matters throughout: an undo applies to the last action that registered a step.
 */
#include "TestSupportWidgets/BenchModelTestSupport.h"
#include "TestSupportWidgets/PrintTestSupport.h"

#include "Core/Files.h"

#include <QUndoStack>
#include <gtest/gtest.h>

using namespace Tagsmith;
using namespace VodudAde;
using namespace TagsmithTest;

namespace {

// Comparing the whole list checks the order, the count and the names given to new lines in one go.
QStringList names(const LabelTemplate& t)
{
    QStringList list;
    for (const auto& field : t.fields)
        list << field.name;
    return list;
}

// A model with an undo stack and one price tag job of `copies` labels in its history.
struct OneJob {
    // The order of the members matters: the folder is needed to make the model and must outlive
    // it, and the stack, declared after the model, is destroyed before it.
    ModelFolder folder;
    std::unique_ptr<BenchModel> model = folder.make();
    QUndoStack stack;
    LabelJobData data;
    PrintRecord record;

    explicit OneJob(int copies)
    {
        model->setUndoStack(&stack);
        data.template_ = PrintTest::builtIn("Price Tag");
        data.copies = copies;
        data.printDate = QDateTime::currentDateTimeUtc();
        model->recordJob(data, copies, std::nullopt);
        // The tests delete the job and look for its files, so they start only after its history
        // write is done.
        model->waitForHistoryWrites();
        if (!model->history().isEmpty())
            record = model->history().first();
    }
};

} // namespace

// Follows one template through each kind of line edit, then undoes and redoes the same steps.
TEST(BenchActions, LinesAreAddedMovedRemovedAndUndone)
{
    ModelFolder folder;
    auto model = folder.make();
    QUndoStack stack;
    model->setUndoStack(&stack);
    model->chooseTemplate(PrintTest::builtIn("Price Tag"));
    EXPECT_EQ(names(model->template_()), (QStringList{"Name", "Price", "SKU"}));
    EXPECT_EQ(model->selectedField(), model->template_().fields.first().id);

    model->addField(FieldKind::text);
    // The second line of the same kind gets a number, since "Text" is already taken.
    model->addField(FieldKind::text);
    EXPECT_EQ(names(model->template_()), (QStringList{"Name", "Price", "SKU", "Text", "Text 2"}));
    EXPECT_EQ(model->selectedField(), model->template_().fields.last().id);
    EXPECT_EQ(stack.undoText(), "Add Field");

    // The new line is selected at index 4 of five, so one step down has no place to go, while four
    // up reaches index 0.
    EXPECT_FALSE(model->canMoveField(1));
    ASSERT_TRUE(model->canMoveField(-4));
    model->moveField(-4);
    // The two lines change places. Had the line been inserted at the top, "Name" would be second
    // here and not last.
    EXPECT_EQ(names(model->template_()), (QStringList{"Text 2", "Price", "SKU", "Text", "Name"}));
    EXPECT_EQ(model->selectedField(), model->template_().fields.first().id);

    model->selectAdjacentField(-1); // wraps to the last line
    EXPECT_EQ(model->selectedField(), model->template_().fields.last().id);
    model->removeField();
    EXPECT_EQ(names(model->template_()), (QStringList{"Text 2", "Price", "SKU", "Text"}));
    // The removed line was the last, so the selection falls back to the new last one.
    EXPECT_EQ(model->selectedField(), model->template_().fields.last().id);

    stack.undo();
    EXPECT_EQ(names(model->template_()), (QStringList{"Text 2", "Price", "SKU", "Text", "Name"}));
    // These two take back the move and the second added line. Selecting a neighbour registered no
    // step, or the list would still hold "Text 2".
    stack.undo();
    stack.undo();
    EXPECT_EQ(names(model->template_()), (QStringList{"Name", "Price", "SKU", "Text"}));
    stack.redo();
    EXPECT_EQ(names(model->template_()), (QStringList{"Name", "Price", "SKU", "Text", "Text 2"}));
}

TEST(BenchActions, ChoosingASheetSetsItsLabelAndCanBeUndone)
{
    ModelFolder folder;
    auto model = folder.make();
    QUndoStack stack;
    model->setUndoStack(&stack);
    model->chooseTemplate(PrintTest::builtIn("Price Tag"));
    // The rotation and a start at label 7 are set so that choosing a sheet has something to reset;
    // otherwise the checks for no rotation and a start of 1 would pass on untouched values.
    model->editTemplate([](LabelTemplate& t) { t.print.rotate = true; });
    model->setSheetStart(7);
    const LabelTemplate roll = model->template_();

    model->chooseSheet(QString("5160"));
    EXPECT_EQ(model->template_().sheet, QString("5160"));
    EXPECT_EQ(model->template_().size, SheetLayout::layout("5160")->label);
    EXPECT_FALSE(model->template_().print.rotate);
    EXPECT_EQ(model->template_().print.dpi, 600);
    EXPECT_EQ(model->sheetStart(), 1);
    EXPECT_EQ(stack.undoText(), "Choose Sheet");
    const auto target = model->setupTarget();
    // US Letter in points: 8.5 × 72 is 612 and 11 × 72 is 792. The print target is the whole
    // sheet, not the single label.
    EXPECT_EQ(target.size, QSizeF(612, 792));

    const int steps = stack.count();
    model->chooseSheet(QString("5160")); // the same sheet: nothing
    EXPECT_EQ(stack.count(), steps);

    stack.undo();
    // The whole template is compared, so one undo has to bring back the roll's size and rotation
    // as well as drop the sheet.
    EXPECT_EQ(model->template_(), roll);
    // The 2.25 × 1.25 in tag is 162 × 90 points, and the restored rotation swaps the sides.
    EXPECT_EQ(model->setupTarget().size, QSizeF(90, 162)); // turned roll label
}

TEST(BenchActions, SavedTemplatesAreWrittenDeletedAndBroughtBack)
{
    ModelFolder folder;
    auto model = folder.make();
    QUndoStack stack;
    model->setUndoStack(&stack);
    model->chooseTemplate(PrintTest::builtIn("Price Tag"));
    model->beginSaveAsTemplate();
    EXPECT_TRUE(model->askingTemplateName());
    EXPECT_EQ(model->newTemplateName(), QString::fromUtf8("Price Tag (2.25 × 1.25 in)"));
    // A name of nothing but spaces and tabs falls back to the template's own name, without the
    // size that was suggested for the new one.
    model->saveAsTemplate(" \t ");
    ASSERT_EQ(model->savedTemplates().size(), 1);
    const LabelTemplate saved = model->savedTemplates().first();
    EXPECT_EQ(saved.name, "Price Tag");
    EXPECT_EQ(model->baseTemplateID(), saved.id);
    // The saved copy gets an id of its own. The template in the editor is tied to it only through
    // baseTemplateID(), so the two ids differ.
    EXPECT_NE(model->template_().id, saved.id);
    EXPECT_TRUE(model->isBasedOnSavedTemplate());

    model->deleteTemplate(saved.id);
    EXPECT_TRUE(model->savedTemplates().isEmpty());
    // Deleting also cuts the editor's tie to the saved template, and the undo below has to restore
    // both the template and that tie.
    EXPECT_FALSE(model->baseTemplateID());
    EXPECT_EQ(stack.undoText(), "Delete Template");
    stack.undo();
    ASSERT_EQ(model->savedTemplates().size(), 1);
    EXPECT_EQ(model->baseTemplateID(), saved.id);
    stack.redo();
    EXPECT_TRUE(model->savedTemplates().isEmpty());
    stack.undo();
    EXPECT_EQ(model->savedTemplates().size(), 1);
}

TEST(BenchActions, DeletedJobsComeBackWithUndoAndGoAgainWithRedo)
{
    OneJob job(4);
    auto& model = job.model;
    QUndoStack& stack = job.stack;
    const LabelJobData& data = job.data;
    ASSERT_EQ(model->history().size(), 1);
    const PrintRecord record = job.record;

    // The history view hands over the model's own entry, which the delete
    // replaces while the undo step still needs it.
    model->deleteJob(model->history().first());
    EXPECT_TRUE(model->history().isEmpty());
    EXPECT_EQ(stack.undoText(), "Delete Job");
    stack.undo();
    ASSERT_EQ(model->history().size(), 1);
    EXPECT_EQ(model->history().first(), record);
    stack.redo();
    EXPECT_TRUE(model->history().isEmpty());
    // Leaves the job in the history, as it is opened next.
    stack.undo();

    // Opening the job puts it back in the editor as one undo step.
    model->chooseTemplate(PrintTest::builtIn("Hello Name Tag"));
    // Another template and nine copies, so the job's four copies and its price tag can only come
    // from opening it.
    model->setCopies(9);
    model->openJob(record);
    EXPECT_EQ(model->copies(), 4);
    EXPECT_EQ(model->template_(), data.template_);
    EXPECT_EQ(model->tab(), BenchModel::Tab::preview);
    EXPECT_EQ(stack.undoText(), "Open Job");
    // A single undo is enough to return to the name tag, so opening the job didn't register its
    // parts as separate steps.
    stack.undo();
    EXPECT_EQ(model->template_().name, "Hello Name Tag");
}

TEST(BenchActions, UndoingADeleteIntoAFullHistoryOfNewerJobsSaysTheJobCouldNotBeRestored)
{
    OneJob job(1);
    auto& model = job.model;
    QUndoStack& stack = job.stack;
    ASSERT_EQ(model->history().size(), 1);
    const PrintRecord old = job.record;
    // This puts the delete on the undo stack. The jobs added below go straight into the print
    // history and register no step, so the delete stays on top.
    model->deleteJob(old);

    // Meanwhile the history fills up with newer jobs.
    for (int i = 0; i < PrintHistory::limit; ++i) {
        PrintJob newer;
        newer.record.id = QUuid::createUuid();
        // Each job is dated at least a minute after the deleted one, which makes that one the
        // oldest of all and the first to fall outside the limit.
        newer.record.date = old.date.addSecs(60 + i);
        newer.record.kind = PrintRecord::Kind::labels;
        newer.record.title = "Newer";
        newer.record.count = 1;
        newer.labels = job.data;
        ASSERT_TRUE(model->printHistory().add(newer, std::nullopt, PrintHistory::limit));
    }
    // The history already holds its full 200, so the old job would be number 201 and the oldest.
    // It is dropped again, and the user has to be told.
    stack.undo();
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QString::fromUtf8("The job couldn’t be restored"));
    EXPECT_EQ(model->message()->detail,
              QString::fromUtf8("The history keeps the 200 newest jobs, and they are all newer than this one."));
    EXPECT_EQ(model->history().size(), PrintHistory::limit);
    EXPECT_FALSE(model->history().contains(old));
    EXPECT_FALSE(QFileInfo::exists(model->printHistory().jobPath(old.id))); // nothing left behind

    // With room in the history the same undo is silent.
    model->setMessage(std::nullopt);
    stack.redo();
    const PrintRecord newest = model->history().first();
    // Deleting the newest takes the history from 200 to 199, so its undo fits and ends at 200
    // without a message.
    model->deleteJob(newest);
    stack.undo();
    EXPECT_FALSE(model->message());
    EXPECT_EQ(model->history().size(), PrintHistory::limit);
}

TEST(BenchActions, PrinterSetupIsKeptWhenItCannotBeWrittenAndInkFollowsThePrinter)
{
    ModelFolder folder;
    auto options = folder.options();
    // A fixed pair of queues, so the result doesn't depend on the printers of the machine running
    // the test.
    options.printerSource = [] { return PrinterQueues{{{"Zebra_ZD420", ""}, {"Office", "HP"}}, QString("Zebra_ZD420")}; };
    BenchModel model(options);
    model.chooseTemplate(PrintTest::builtIn("Hello Name Tag")); // uses colour
    EXPECT_TRUE(model.printsBlackOnly());
    // The colour setting is kept per printer: turning it on lifts black-only for this queue, and
    // turning it off further down brings the rule back before the sheet is chosen.
    model.printers().setPrintsInColor(true, "Zebra_ZD420");
    EXPECT_FALSE(model.printsBlackOnly());
    model.printers().setChosen(QString("Office"));
    EXPECT_FALSE(model.printsBlackOnly());
    model.printers().setChosen(QString("Zebra_ZD420"));
    model.printers().setPrintsInColor(false, "Zebra_ZD420");
    // With the label printer chosen and its colour off again, only the sheet can account for the
    // result being false.
    model.chooseSheet(QString("5160")); // sheets are never black-only
    EXPECT_FALSE(model.printsBlackOnly());

    const Calibration correction{4.5, -2, 1.02, 0.98};
    model.savePrinterSetup("Office", correction);
    EXPECT_FALSE(model.message());
    // Read back from the file and not from the model, so the check covers what was really written.
    EXPECT_EQ(PrinterCalibrations::load(model.calibrationsPath()).calibration("Office"), correction);

    // The file's place is taken by a folder: the new value stays in memory.
    QFile::remove(model.calibrationsPath());
    // A folder in the file's place makes the write fail whatever rights the test runs with.
    QDir().mkpath(model.calibrationsPath());
    model.savePrinterSetup("Zebra_ZD420", correction);
    ASSERT_TRUE(model.message());
    EXPECT_EQ(model.message()->title, QString::fromUtf8("The printer setup couldn’t be saved"));
    EXPECT_EQ(model.calibrations().calibration("Zebra_ZD420"), correction);
}

// Prints to a PDF through a replaced print panel and measures the page that comes out.
TEST(BenchActions, TheAlignmentPagePrintsOnTheSheetsPaperUncorrected)
{
    ModelFolder folder;
    auto model = folder.make();
    QTemporaryDir out;
    const QString path = out.filePath("align.pdf");
    // The environment is shared by the whole process, and the replaced `ask` refers to locals of
    // this test. It is put back before the first ASSERT, which could leave the test early.
    const PrintEnvironment saved = printEnvironment();
    printEnvironment().window = [] { return nullptr; };
    printEnvironment().ask = [&](PrintChoice& choice, const PrintPanelOptions&, QWidget*, std::function<void(bool)> answer) {
        // Naming an output file sends the job to a PDF, and answering at once stands for the user
        // pressing Print.
        choice.outputFileName = path;
        answer(true);
    };
    model->chooseTemplate(PrintTest::builtIn("Price Tag"));
    model->printAlignmentPage(); // a roll: nothing
    EXPECT_FALSE(QFileInfo::exists(path));
    model->chooseSheet(QString("L7160"));
    model->printAlignmentPage();
    printEnvironment() = saved;
    auto document = PrintTest::openPDF(path);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->numPages(), 1);
    const QSizeF a4 = PrintTest::pageSize(*document, 0);
    // A4 in points: 210 / 25.4 × 72 is 595.276, and 297 / 25.4 × 72 is 841.89. The page is the
    // sheet's paper, not one label.
    EXPECT_NEAR(a4.width(), 595.276, 1);
    EXPECT_NEAR(a4.height(), 841.89, 1);
}

TEST(BenchActions, PicturesAndAddressLabels)
{
    ModelFolder folder;
    auto model = folder.make();
    QUndoStack stack;
    model->setUndoStack(&stack);
    model->chooseTemplate(PrintTest::builtIn("Price Tag"));
    const QUuid line = model->template_().fields.first().id;

    QTemporaryDir files;
    const QString broken = files.filePath("broken.png");
    // The name says PNG and the content is plain text, so the picture can be refused only for what
    // the file holds.
    Files::writeAtomically(broken, "not a picture");
    const LabelTemplate before = model->template_();
    model->usePicture(line, broken);
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QString::fromUtf8("That picture couldn’t be used"));
    EXPECT_TRUE(model->message()->detail.endsWith(" Choose another picture, or save this one as PNG or JPEG first."));
    // A refused picture must leave the template exactly as it was, not with an empty or half-set
    // image.
    EXPECT_EQ(model->template_(), before);

    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    const QString good = files.filePath("logo.png");
    ASSERT_TRUE(logo.save(good));
    model->usePicture(line, good);
    EXPECT_FALSE(model->template_().fields.first().imageFile.isEmpty());
    EXPECT_EQ(stack.undoText(), "Choose Picture");
    stack.undo();
    EXPECT_EQ(model->template_(), before);

    SpreadsheetTable addresses;
    addresses.headers = {"Name", "Street", "City", "State", "ZIP"};
    addresses.rows = {{"Jamie Rivera", "48 Willow Lane", "Springfield", "IL", "62704"}};
    addresses.rowNumbers = {2};
    addresses.sourceName = "Envelope List";
    // A template name that doesn't exist changes nothing; the same table is then used with a known
    // name to show the difference.
    model->makeAddressLabels(addresses, "No Such Template");
    EXPECT_EQ(model->template_(), before);
    model->makeAddressLabels(addresses, "Mailing Labels (30 per sheet)");
    EXPECT_EQ(model->template_().name, "Mailing Labels (30 per sheet)");
    // Here the template in the editor has the same id as its base, unlike after saving a template,
    // where the two differ.
    EXPECT_EQ(model->baseTemplateID(), model->template_().id);
    ASSERT_TRUE(model->table());
    EXPECT_EQ(model->table()->rows.size(), 1);
    EXPECT_EQ(model->tab(), BenchModel::Tab::preview);
    EXPECT_EQ(stack.undoText(), "Make Address Labels");
    // The template and the table were set by one action, so one undo has to take both back.
    stack.undo();
    EXPECT_EQ(model->template_(), before);
    EXPECT_FALSE(model->table());
}
