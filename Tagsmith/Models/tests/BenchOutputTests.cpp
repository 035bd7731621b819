/*
 * Runs a BenchModel through its print, PDF and PNG output and checks the pages, files, history
 * records and messages that come out. OutputFixture stands in for the user: it answers the print
 * dialog and the export panels from its own fields, so a test sets a field, calls output() or
 * reprint(), and then inspects the result. Labels, exports and history writes finish later than
 * the call that starts them, so the tests wait with waitForLabels, waitForExport or
 * waitForHistoryWrites before they look. The print environment is shared by the whole process; the
 * fixture swaps it in and puts the old one back when it is destroyed.
 */
#include "TestSupportWidgets/BenchModelTestSupport.h"
#include "Tagsmith/Kit/ExportPanels.h"
#include "TestSupportWidgets/PrintTestSupport.h"

#include "Core/Files.h"
#include "Output/LabelExport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QUndoStack>
#include <gtest/gtest.h>

using namespace Tagsmith;
using namespace VodudAde;
using namespace TagsmithTest;

namespace {

// A model on a temporary folder whose print dialog writes a PDF file and
// whose export panels answer with paths of the test's choosing.
struct OutputFixture {
    // Member order matters: model is made from folder, and printed is built from out. Destruction
    // runs in reverse, so the model goes before the folder it works in.
    ModelFolder folder;
    std::unique_ptr<BenchModel> model = folder.make();
    QTemporaryDir out;
    QString printed = out.filePath("printed.pdf");
    bool acceptPrint = true;
    // Unset means the user cancelled the save panel. folderChoice works the same way for the
    // folder panel.
    std::optional<QString> file;
    std::optional<QString> folderChoice;
    // Each panel request is kept in order, cancelled ones included, so a test can check the
    // wording and how often it was asked.
    QList<ExportPanels::SavePanel> savePanels;
    QList<ExportPanels::FolderPanel> folderPanels;
    // Copied while the members are initialised, which is before the constructor body replaces the
    // hooks, so it holds the settings from outside the test.
    PrintEnvironment savedEnvironment = printEnvironment();

    // The hooks capture this, so the fixture has to stay at one address for its whole life. They
    // read the fields when called, which lets a test change acceptPrint, file or folderChoice
    // between outputs.
    OutputFixture()
    {
        printEnvironment().window = [] { return nullptr; };
        printEnvironment().ask = [this](PrintChoice& choice, const PrintPanelOptions&, QWidget*,
                                        std::function<void(bool)> answer) {
            // Clearing the last PDF first means a page count can only come from the latest print,
            // and a cancelled one leaves no old file to be mistaken for output.
            QFile::remove(printed);
            choice.outputFileName = printed;
            // The answer is given within the call, with no event loop in between, so tests can
            // open the PDF straight after output() or reprint() returns.
            answer(acceptPrint);
        };
        model->panels().chooseFile = [this](const ExportPanels::SavePanel& panel) {
            savePanels.append(panel);
            return file;
        };
        model->panels().chooseFolder = [this](const ExportPanels::FolderPanel& panel) {
            folderPanels.append(panel);
            return folderChoice;
        };
        use("Price Tag", 1);
    }
    // The body runs before any member is destroyed, so the shared environment drops its hooks into
    // this fixture while the fixture is still whole.
    ~OutputFixture()
    {
        printEnvironment() = savedEnvironment;
    }
    // Returns only after the wait for labels, so a following output works on the new template and
    // number of copies.
    void use(const QString& name, int copies)
    {
        model->chooseTemplate(PrintTest::builtIn(name));
        model->setCopies(copies);
        waitForLabels(*model);
    }
    // Gives -1 when there is no readable PDF, which can't be confused with a real page count.
    int printedPages() const
    {
        auto document = PrintTest::openPDF(printed);
        return document ? document->numPages() : -1;
    }
};

} // namespace

// First a table whose quantities are all 0 gives no labels and stops with a message. Then a bad
// barcode holds the print back as pending problems until continueOutput is called. In both cases
// no PDF may exist yet.
TEST(BenchOutput, NothingToPrintAndBarcodeProblemsComeFirst)
{
    OutputFixture f;
    SpreadsheetTable stock;
    stock.headers = {"Name", "Qty"};
    stock.rows = {{"Mug", "0"}, {"Bowl", "0"}};
    stock.rowNumbers = {2, 3};
    stock.sourceName = "stock.csv";
    f.model->applyTable(stock);
    f.model->setQuantityColumn(QString("Qty"));
    waitForLabels(*f.model);
    f.model->output(BenchModel::Output::print);
    ASSERT_TRUE(f.model->message());
    EXPECT_EQ(f.model->message()->title, "No labels to print");
    EXPECT_FALSE(QFileInfo::exists(f.printed));

    f.model->setQuantityColumn(std::nullopt);
    f.model->removeSpreadsheet();
    // Two copies tell the two ways of counting apart: one bad barcode line gives 1 problem, while
    // a count per label would give 2.
    f.model->setCopies(2);
    f.model->editTemplate([](LabelTemplate& t) {
        for (LabelField& field : t.fields)
            if (field.kind == FieldKind::barcode) {
                field.symbology = Symbology::ean13;
                field.text = "not digits";
            }
    });
    f.model->output(BenchModel::Output::print); // stale labels are rebuilt first
    ASSERT_TRUE(f.model->pendingProblems());
    EXPECT_EQ(f.model->pendingProblems()->output, BenchModel::Output::print);
    EXPECT_EQ(f.model->pendingProblems()->count, 1); // one per line, not per label
    EXPECT_FALSE(QFileInfo::exists(f.printed));
    // Continuing prints in spite of the problem and clears the pending state; both copies come
    // out, hence two pages.
    f.model->continueOutput(BenchModel::Output::print);
    EXPECT_FALSE(f.model->pendingProblems());
    EXPECT_EQ(f.printedPages(), 2);
}

TEST(BenchOutput, APrintIsRecordedAndARangePrintsAgain)
{
    OutputFixture f;
    f.use("Price Tag", 10);
    f.acceptPrint = false;
    f.model->output(BenchModel::Output::print);
    // Without this wait the empty history would prove little, as a record could still be on its
    // way.
    f.model->waitForHistoryWrites();
    EXPECT_TRUE(f.model->history().isEmpty()); // cancelled: nothing recorded

    f.acceptPrint = true;
    f.model->output(BenchModel::Output::print);
    EXPECT_EQ(f.printedPages(), 10);
    f.model->waitForHistoryWrites();
    ASSERT_EQ(f.model->history().size(), 1);
    // A copy, because the newest record goes to the front of the history and each reprint below
    // moves this one further back.
    const PrintRecord first = f.model->history().first();
    EXPECT_EQ(first.title, "Price Tag");
    EXPECT_EQ(first.count, 10);
    EXPECT_EQ(first.detail, QString::fromUtf8("2.25 × 1.25 in"));

    f.model->setShowHistory(true);
    // The range is counted from 1 and includes both ends, so 3 to 7 is 7 - 3 + 1 = 5 pages. The
    // last argument is true for the whole job, and the range is then passed as 0, 0.
    f.model->reprint(first, 3, 7, false);
    EXPECT_FALSE(f.model->showHistory());
    EXPECT_EQ(f.printedPages(), 5);
    f.model->waitForHistoryWrites();
    ASSERT_EQ(f.model->history().size(), 2);
    EXPECT_EQ(f.model->history().first().count, 5);
    EXPECT_TRUE(f.model->history().first().detail.endsWith(QString::fromUtf8("reprint of 3–7")));

    f.model->reprint(first, 0, 0, true);
    EXPECT_EQ(f.printedPages(), 10);
    f.model->waitForHistoryWrites();
    EXPECT_EQ(f.model->history().first().detail, QString::fromUtf8("2.25 × 1.25 in · reprint"));

    // A job file that is there but can't be read stays, with its record.
    const QString jobPath = f.model->printHistory().jobPath(first.id);
    const QByteArray stored = *Files::read(jobPath);
    // Three kinds of damage: valid JSON of the wrong shape, an empty file, and a file cut off
    // halfway.
    for (const QByteArray& damaged : {QByteArray("{\"record\":7}"), QByteArray(), stored.left(stored.size() / 2)}) {
        ASSERT_TRUE(Files::writeAtomically(jobPath, damaged));
        f.model->reprint(first, 0, 0, true);
        ASSERT_TRUE(f.model->message());
        EXPECT_EQ(f.model->message()->title, QString::fromUtf8("That job can’t be printed again"));
        EXPECT_TRUE(f.model->message()->detail.startsWith(QString::fromUtf8("Its saved copy couldn’t be read.")))
            << f.model->message()->detail.toStdString();
        EXPECT_FALSE(f.model->message()->detail.contains("removed"));
        EXPECT_EQ(Files::read(jobPath), damaged);
        // The original, the range and the full reprint make three records; a failed reprint adds
        // none and removes none.
        EXPECT_EQ(f.model->printHistory().load().size(), 3);
        // Cleared so that the next round's check can't pass on this round's message.
        f.model->setMessage(std::nullopt);
    }

    // The job file is gone: the record leaves the list and the store, as
    // the message says, and the other jobs stay; a PDF copy still there (a
    // 4×6 job's) is kept.
    const QString pdfPath = f.model->printHistory().pdfPath(first.id);
    ASSERT_TRUE(Files::writeAtomically(pdfPath, "%PDF-1.4 still usable"));
    QFile::remove(jobPath);
    f.model->reprint(first, 0, 0, true);
    EXPECT_EQ(Files::read(pdfPath), QByteArray("%PDF-1.4 still usable"));
    ASSERT_TRUE(f.model->message());
    EXPECT_EQ(f.model->message()->title, QString::fromUtf8("That job can’t be printed again"));
    EXPECT_EQ(f.model->message()->detail, QString::fromUtf8("Its saved copy is missing. It’s removed from the list."));
    // One of the three records is gone, both from the list in memory and from what the store loads
    // again.
    EXPECT_EQ(f.model->history().size(), 2);
    EXPECT_EQ(f.model->printHistory().load().size(), 2);
    EXPECT_EQ(f.model->history(), f.model->printHistory().load());
}

TEST(BenchOutput, ARangeReprintIsRecordedAsThatRange)
{
    // A numbered line gives every label its own value, so a slice of the job
    // shows where it was cut.
    OutputFixture f;
    f.use("Price Tag", 10);
    f.model->addField(FieldKind::serial);
    waitForLabels(*f.model);
    f.model->output(BenchModel::Output::print);
    f.model->waitForHistoryWrites();
    ASSERT_EQ(f.model->history().size(), 1);
    const PrintRecord whole = f.model->history().first();
    const auto wholeJob = f.model->printHistory().job(whole.id);
    ASSERT_TRUE(wholeJob && wholeJob->labelJob());
    // A job printed in full has no first label set.
    EXPECT_FALSE(wholeJob->labels->first);
    const QList<ResolvedLabel> all = wholeJob->labels->labels();
    ASSERT_EQ(all.size(), 10);

    // A missing or non-label job gives an empty list, so the comparison fails in the test instead
    // of reading through an empty value.
    auto storedLabels = [&](const PrintRecord& record) {
        const auto job = f.model->printHistory().job(record.id);
        return job && job->labelJob() ? job->labels->labels() : QList<ResolvedLabel>{};
    };

    f.model->reprint(whole, 3, 7, false);
    EXPECT_EQ(f.printedPages(), 5);
    f.model->waitForHistoryWrites();
    const PrintRecord range = f.model->history().first();
    EXPECT_EQ(range.count, 5);
    // mid() counts from 0, so label 3 is index 2, and five labels reach label 7.
    EXPECT_EQ(storedLabels(range), all.mid(2, 5));

    // Printed again in full, the range record prints labels 3 to 7 only.
    f.model->reprint(range, 0, 0, true);
    EXPECT_EQ(f.printedPages(), 5);
    f.model->waitForHistoryWrites();
    EXPECT_EQ(f.model->history().first().count, 5);
    EXPECT_EQ(storedLabels(f.model->history().first()), all.mid(2, 5));

    // A range of the range counts within it: its labels 2 and 3 are the
    // job's labels 4 and 5.
    f.model->reprint(range, 2, 3, false);
    EXPECT_EQ(f.printedPages(), 2);
    f.model->waitForHistoryWrites();
    // Label 2 of a range that begins at 3 is label 4 of the job, which is index 3; two labels are
    // taken from there.
    EXPECT_EQ(storedLabels(f.model->history().first()), all.mid(3, 2));

    // The whole job still prints every label.
    f.model->reprint(whole, 0, 0, true);
    EXPECT_EQ(f.printedPages(), 10);
    f.model->waitForHistoryWrites();
    EXPECT_EQ(storedLabels(f.model->history().first()), all);
}

// Thirty labels starting at position 5 fill positions 5 to 30 with 26 labels and leave 4 for a
// second sheet. Started at position 1, the same thirty fit on one sheet.
TEST(BenchOutput, SheetJobsPrintFromTheFirstFreePositionAndRangesFromAFreshSheet)
{
    OutputFixture f;
    f.use("FNSKU Sheet (30 per sheet)", 30);
    f.model->setSheetStart(5);
    waitForLabels(*f.model);
    EXPECT_EQ(f.model->sheetCount(), 2);
    f.model->output(BenchModel::Output::print);
    EXPECT_EQ(f.printedPages(), 2);
    f.model->waitForHistoryWrites();
    ASSERT_EQ(f.model->history().size(), 1);
    EXPECT_EQ(f.model->history().first().detail, "Avery 5160");
    // The range covers every label of the job, so only the starting position can account for the
    // change from two sheets to one.
    f.model->reprint(f.model->history().first(), 1, 30, false);
    EXPECT_EQ(f.printedPages(), 1); // a range starts at position 1
    // The range's record keeps it on the fresh sheet it was printed on.
    f.model->waitForHistoryWrites();
    ASSERT_EQ(f.model->history().size(), 2);
    f.model->reprint(f.model->history().first(), 0, 0, true);
    EXPECT_EQ(f.printedPages(), 1);
}

TEST(BenchOutput, PDFExportWritesEveryLabelAndAFailureIsSaid)
{
    OutputFixture f;
    f.use("Price Tag", 45);
    f.model->output(BenchModel::Output::pdf);
    // file is still unset here, so the panel is shown once and the export stops there.
    ASSERT_EQ(f.savePanels.size(), 1); // cancelled: nothing else happens
    EXPECT_EQ(f.savePanels[0].suggestedName, "Price Tag.pdf");
    EXPECT_EQ(f.savePanels[0].message, "Save 45 labels as a PDF, one per page.");
    EXPECT_FALSE(f.model->exportRunning());

    f.file = f.out.filePath("tags.pdf");
    f.model->output(BenchModel::Output::pdf);
    // Progress must be there as soon as output() returns, before the wait, as the export itself
    // goes on in the background.
    ASSERT_TRUE(f.model->exportProgress()); // 40 labels or more show progress
    f.model->waitForExport();
    EXPECT_FALSE(f.model->exportProgress());
    EXPECT_FALSE(f.model->message());
    auto document = PrintTest::openPDF(*f.file);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->numPages(), 45);
    EXPECT_TRUE(f.model->history().isEmpty()); // exports are not history

    // The parent folders don't exist, so the write fails after the panel has been answered.
    f.file = f.out.filePath("no/such/folder/tags.pdf");
    f.model->output(BenchModel::Output::pdf);
    f.model->waitForExport();
    ASSERT_TRUE(f.model->message());
    EXPECT_EQ(f.model->message()->title, QString::fromUtf8("The PDF couldn’t be saved"));
}

namespace {

// The panel's message stands whole above the file or folder list, not as
// the folder bar's title nor the window's.
void expectMessageAboveTheList(QFileDialog& dialog, const QString& message, const QString& folder)
{
    dialog.setDirectory(folder);
    dialog.show();
    // Lets the dialog be shown and laid out; the visibility and positions read below depend on it.
    QApplication::processEvents();
    QLabel* shown = nullptr;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text() == message && label->isVisible())
            shown = label;
    // A failed ASSERT leaves only this helper, and the calling test carries on with its own
    // checks.
    ASSERT_NE(shown, nullptr);
    // These are the object names of the two file views in Qt's own widget dialog, so the check
    // needs that dialog and not the platform's native one.
    const QList<QAbstractItemView*> lists = dialog.findChildren<QAbstractItemView*>("listView")
                                            + dialog.findChildren<QAbstractItemView*>("treeView");
    ASSERT_FALSE(lists.isEmpty());
    // Both edges are mapped to the dialog's coordinates, since the widgets may have different
    // parents. The + 1 lets them touch: a message ending at 30 passes with a list starting at 30
    // and fails with one starting at 29.
    for (QAbstractItemView* list : lists)
        EXPECT_LT(shown->mapTo(&dialog, QPoint(0, shown->height())).y(),
                  list->mapTo(&dialog, QPoint(0, 0)).y() + 1);
    EXPECT_NE(dialog.labelText(QFileDialog::LookIn), message);
    EXPECT_NE(dialog.windowTitle(), message);
    dialog.hide();
}

} // namespace

TEST(BenchOutput, TheSavePanelShowsItsMessageAboveTheFiles)
{
    QTemporaryDir home;
    const ExportPanels::SavePanel panel{"Export PDF", "Price Tag.pdf", "Print it at 100% (Actual Size).", "pdf"};
    const auto dialog = ExportPanels::saveDialog(panel);
    expectMessageAboveTheList(*dialog, panel.message, home.path());
    EXPECT_EQ(dialog->windowTitle(), panel.title);
}

// The PNG folder panel is titled in a few words; its sentence is the
// message above the folders.
TEST(BenchOutput, TheFolderPanelHasAShortTitleAndItsSentenceAboveTheFolders)
{
    OutputFixture f;
    f.use("Price Tag", 3);
    f.model->output(BenchModel::Output::png); // cancelled
    ASSERT_EQ(f.folderPanels.size(), 1);
    const ExportPanels::FolderPanel panel = f.folderPanels[0];
    EXPECT_EQ(panel.title, "Save as PNG Pictures");
    EXPECT_EQ(panel.prompt, "Save Here");
    EXPECT_EQ(panel.message, "Choose a folder for 3 PNG files (300 dpi).");
    const auto dialog = ExportPanels::folderChooser(panel);
    expectMessageAboveTheList(*dialog, panel.message, f.out.path());
    EXPECT_EQ(dialog->windowTitle(), panel.title);
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), panel.prompt);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
}

TEST(BenchOutput, PNGExportsNumberFilesAndNeverReplaceAny)
{
    OutputFixture f;
    f.use("Price Tag", 3);
    f.folderChoice = f.out.filePath("pngs");
    QDir().mkpath(*f.folderChoice);
    // The second round meets the first round's files and must add a number to its own names
    // instead of overwriting them.
    for (int round = 0; round < 2; ++round) {
        f.model->output(BenchModel::Output::png);
        f.model->waitForExport();
    }
    ASSERT_EQ(f.folderPanels.size(), 2);
    EXPECT_EQ(f.folderPanels[0].message, "Choose a folder for 3 PNG files (300 dpi).");
    // The names come back sorted, and a space sorts before a full stop, so "001 2.png" stands
    // ahead of "001.png".
    EXPECT_EQ(QDir(*f.folderChoice).entryList(QDir::Files),
              (QStringList{"Price Tag 001 2.png", "Price Tag 001.png", "Price Tag 002 2.png", "Price Tag 002.png",
                           "Price Tag 003 2.png", "Price Tag 003.png"}));
    EXPECT_FALSE(f.model->message());

    // A "folder" that is a file cannot be written into (permissions do not
    // stop the root user the tests may run as): every picture is counted,
    // and the reason comes before the advice.
    f.folderChoice = f.out.filePath("not-a-folder");
    Files::writeAtomically(*f.folderChoice, "x");
    f.model->output(BenchModel::Output::png);
    f.model->waitForExport();
    ASSERT_TRUE(f.model->message());
    EXPECT_EQ(f.model->message()->title, QString::fromUtf8("3 of 3 files couldn’t be saved"));
    EXPECT_EQ(f.model->message()->detail,
              QString::fromUtf8("The folder %1 couldn’t be made. Check that the folder can be written to.")
                  .arg(*f.folderChoice));
    f.model->setMessage(std::nullopt);

    // One label: a save panel, the file replaced when confirmed.
    f.use("Price Tag", 1);
    f.file = f.out.filePath("one.png");
    Files::writeAtomically(*f.file, "old");
    // A single picture is written before output() returns, so it is read back with no wait. The
    // old content was not an image, so a readable width shows that the file was replaced.
    f.model->output(BenchModel::Output::png);
    EXPECT_EQ(f.savePanels.last().message, "Save the label as a PNG at 300 dpi.");
    const QImage picture(*f.file);
    EXPECT_EQ(picture.width(), 675); // 2.25 in at 300 dpi

    // A picture that cannot be made is said, not silently skipped.
    f.model->editTemplate([](LabelTemplate& t) {
        // A large label at 2400 dpi makes a picture that LabelExport refuses, so the failure comes
        // from the picture and not from the place it is saved to.
        t.size = LabelSize(612, 1008, t.size.unit);
        t.print.dpi = 2400;
    });
    waitForLabels(*f.model);
    f.model->setMessage(std::nullopt);
    f.model->output(BenchModel::Output::png);
    ASSERT_TRUE(f.model->message());
    EXPECT_EQ(f.model->message()->title, QString::fromUtf8("The PNG couldn’t be saved"));

    // No picture of several can be made: counted, with the reason, and no
    // advice about a folder that is not at fault.
    f.model->setCopies(2);
    waitForLabels(*f.model);
    f.folderChoice = f.out.filePath("pngs");
    f.model->setMessage(std::nullopt);
    f.model->output(BenchModel::Output::png);
    f.model->waitForExport();
    ASSERT_TRUE(f.model->message());
    EXPECT_EQ(f.model->message()->title, QString::fromUtf8("2 of 2 files couldn’t be saved"));
    // The message must be exactly the refusal's own text, which also rules out any added advice
    // about the folder.
    EXPECT_EQ(f.model->message()->detail, *LabelExport::pictureRefusal(f.model->template_(), 2400));
}

// The semaphore holds the first export at step 20, so it is certainly still running when the
// second is asked for and when the cancel arrives. This relies on runExport doing its work on
// another thread; run in place, acquire() would block the test for good.
TEST(BenchOutput, OneExportAtATimeAndCancelStopsIt)
{
    OutputFixture f;
    QSemaphore go;
    // Atomic because the export's thread writes it while the test's thread reads it.
    std::atomic_int reached = 0;
    f.model->runExport("first", 100, [&](std::function<bool(int)> progress) -> std::optional<BenchModel::Message> {
        for (int i = 1; i <= 100; ++i) {
            if (i == 20)
                go.acquire();
            // progress returns false once the export is cancelled, and the work has to stop by
            // itself. With the cancel made during the hold, step 20 is refused and reached stays
            // at 19.
            if (!progress(i))
                return std::nullopt;
            reached = i;
        }
        return BenchModel::Message::make("finished", "");
    });
    EXPECT_TRUE(f.model->exportRunning());
    bool secondRan = false;
    f.model->runExport("second", 5, [&](std::function<bool(int)>) -> std::optional<BenchModel::Message> {
        secondRan = true;
        return std::nullopt;
    });
    ASSERT_TRUE(f.model->message());
    EXPECT_EQ(f.model->message()->title, "Another export is still running");
    f.model->setMessage(std::nullopt);
    // Cancel comes before release; the other way round, the work could run through to 100 before
    // the cancel was seen.
    f.model->cancelExport();
    go.release();
    // The work refers to go and reached on this stack frame, so it must have ended before the test
    // returns.
    f.model->waitForExport();
    EXPECT_FALSE(secondRan);
    EXPECT_LT(reached.load(), 100);
    EXPECT_FALSE(f.model->message()); // cancelled: no message
    EXPECT_FALSE(f.model->exportRunning());
    EXPECT_FALSE(f.model->exportProgress());
}

TEST(BenchOutput, FactsAboutTheBatch)
{
    OutputFixture f;
    EXPECT_EQ(f.model->exportBaseName(), "Price Tag");
    EXPECT_FALSE(f.model->capMessage());
    EXPECT_FALSE(f.model->sheetCount());
    const auto& labels = f.model->labels();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(f.model->spokenDescription(labels.first()),
              QString::fromUtf8("Stoneware Mug, $18.00, Code 128 barcode MM-1001"));

    SpreadsheetTable stock;
    stock.headers = {"Name", "Qty"};
    // One row asking for 1,500 goes over the limit of 1,000 a row but stays well under the job
    // limit, so the message reports 1,000 of 1,500.
    stock.rows = {{"Mug", "1500"}};
    stock.rowNumbers = {2};
    stock.sourceName = "Stock List.csv";
    f.model->applyTable(stock);
    f.model->setQuantityColumn(QString("Qty"));
    waitForLabels(*f.model);
    EXPECT_EQ(f.model->exportBaseName(), QString::fromUtf8("Stock List – Price Tag"));
    ASSERT_TRUE(f.model->capMessage());
    EXPECT_TRUE(f.model->capMessage()->startsWith("Capped at 1,000 a row and 20,000 a job: 1,000 of 1,500 labels."));

    // A slash would split a file name into folders, so it becomes a hyphen. With the spreadsheet
    // removed, its name no longer leads the base name.
    f.model->editTemplate([](LabelTemplate& t) { t.name = "A/B"; });
    f.model->removeSpreadsheet();
    EXPECT_EQ(f.model->exportBaseName(), "A-B");
}
