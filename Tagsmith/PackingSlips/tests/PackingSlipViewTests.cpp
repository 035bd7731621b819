// The packing-slip sheet: texts, pager, the stored design, the logo, saving
// and printing (through a local CUPS server when one runs).
#include "Tagsmith/Kit/ExportPanels.h"
#include "Tagsmith/PackingSlips/PackingSlipView.h"
#include "PackingSlipTestSupport.h"
#include "TestSupportWidgets/BenchModelTestSupport.h"
#include "TestSupportWidgets/PrintTestSupport.h"

#include "Core/Files.h"
#include "Images/LabelImages.h"
#include "PackingSlips/PackingSlipRenderer.h"
#include "PackingSlips/PackingSlips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Tagsmith;
using namespace TagsmithTest;
using namespace VodudAde;

namespace {

// The format has no alpha channel and a new QImage holds undefined pixels, so the fill is what
// makes each pixel a known, opaque colour.
QImage picture(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Pixels of the preview close to `color`.
int pixelsLike(const QImage& image, QColor color)
{
    // Each channel may be off by at most 29, which lets slightly blended or rescaled pixels count.
    // For QColor(200, 30, 30) that means red from 171 to 229, and green and blue from 1 to 59.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - color.red()) < 30 && std::abs(p.green() - color.green()) < 30
                && std::abs(p.blue() - color.blue()) < 30)
                ++count;
        }
    return count;
}

// The folder is declared before the model made from it, so it is destroyed after the model. The
// print environment is shared by the whole process, so a copy is taken before a test can replace
// its functions.
struct SheetFixture : ::testing::Test {
    ModelFolder folder;
    std::unique_ptr<BenchModel> model = folder.make();
    QTemporaryDir out;
    PrintEnvironment savedEnvironment = printEnvironment();
    QList<ExportPanels::SavePanel> savePanels;
    std::optional<QString> saveChoice;

    SheetFixture()
    {
        // Stands in for the save panel: each request is recorded for the test to inspect, and the
        // answer is whatever `saveChoice` holds at that moment. While it is empty, the panel
        // counts as cancelled.
        model->panels().chooseFile = [this](const ExportPanels::SavePanel& panel) {
            savePanels.append(panel);
            return saveChoice;
        };
    }
    ~SheetFixture() override
    {
        // Without this, later tests would call stubs that refer to local variables of a finished
        // test.
        printEnvironment() = savedEnvironment;
    }
    // Each call builds a new sheet on the same model, which is how the tests check what is
    // remembered from one opening to the next.
    std::unique_ptr<PackingSlipView> sheet() { return std::make_unique<PackingSlipView>(*model); }
};

} // namespace

TEST(PackingSlipTexts, SummaryAndPager)
{
    // Three orders numbered 1001 to 1003 with 3 + 2 + 2 rows, hence 3 orders and 7 items in the
    // summary.
    const auto three = PackingSlips::make(orders({3, 2, 2}));
    EXPECT_EQ(PackingSlipView::summaryText(three, "orders.csv"),
              "3 orders, 7 items from orders.csv. One slip per order, to put in the box.");
    // With one order of one row, both nouns must be singular.
    const auto one = PackingSlips::make(orders({1}));
    EXPECT_EQ(PackingSlipView::summaryText(one, "orders.csv"),
              "1 order, 1 item from orders.csv. One slip per order, to put in the box.");
    EXPECT_EQ(PackingSlipView::summaryText({}, "orders.csv"),
              QString::fromUtf8("This spreadsheet has no orders. Import an eBay orders report or an Etsy order items "
                                "download (or any sheet with an order number and an item column)."));
    EXPECT_EQ(PackingSlipView::pagerText(three, 0), "Order 1001 (1 of 3)");
    // With the order number column left blank, the five rows still give five slips, and the pager
    // falls back to the slip's position, counted from 1: index 1 reads "Slip 2 of 5".
    const auto numbered = PackingSlips::make(orders({1, 1, 1, 1, 1}, false));
    EXPECT_EQ(PackingSlipView::pagerText(numbered, 1), "Slip 2 of 5");
}

TEST_F(SheetFixture, NoOrdersShowsThePlaceholderAndDisablesOutput)
{
    // Three ways to have no slips: no table at all, a table without order and item columns, and a
    // table whose one order is cancelled. All must end in the same state, with Cancel still
    // usable.
    for (const std::optional<SpreadsheetTable>& table :
         {std::optional<SpreadsheetTable>(), std::optional(SpreadsheetTable({"Name", "Price"}, {{"Mug", "4"}}, "x.csv")),
          std::optional(SpreadsheetTable({"Order Number", "Item Title", "Status"}, {{"1", "Mug", "Cancelled"}}, "x.csv"))}) {
        model->setTable(table);
        auto view = sheet();
        // Page 1 of the stack is the placeholder and page 0 the preview.
        EXPECT_EQ(view->previewStack()->currentIndex(), 1);
        EXPECT_TRUE(view->summaryLabel()->text().startsWith("This spreadsheet has no orders."));
        EXPECT_FALSE(view->saveButton()->isEnabled());
        EXPECT_FALSE(view->printButton()->isEnabled());
        EXPECT_TRUE(view->cancelButton()->isEnabled());
    }
}

TEST_F(SheetFixture, PagerStepsThroughTheSlips)
{
    model->setTable(orders({1, 1, 1, 1, 1}, false));
    auto view = sheet();
    EXPECT_EQ(view->summaryLabel()->text(), "5 orders, 5 items from orders.csv. One slip per order, to put in the box.");
    EXPECT_FALSE(view->previousButton()->isEnabled());
    EXPECT_TRUE(view->nextButton()->isEnabled());
    view->nextButton()->click();
    EXPECT_EQ(view->shown(), 1);
    EXPECT_EQ(view->pagerLabel()->text(), "Slip 2 of 5");
    // These orders have no number, so the name ends after the space. With numbered orders the
    // number follows, as checked further down.
    EXPECT_EQ(view->preview()->accessibleName(), "Preview of the packing slip for order ");
    for (int i = 0; i < 3; ++i)
        view->nextButton()->click();
    // One click and then three more lead from index 0 to index 4, the last of five slips, where
    // Next must stop.
    EXPECT_EQ(view->shown(), 4);
    EXPECT_FALSE(view->nextButton()->isEnabled());
    EXPECT_TRUE(view->previousButton()->isEnabled());

    // The table shrinks under the sheet: `shown` stays, the placeholder shows.
    model->setTable(orders({1, 1}));
    // Index 4 is now past the end of a two-slip table. The sheet keeps the index and shows the
    // placeholder until showSlip() is given one that exists.
    EXPECT_EQ(view->shown(), 4);
    EXPECT_EQ(view->previewStack()->currentIndex(), 1);
    view->showSlip(1);
    EXPECT_EQ(view->previewStack()->currentIndex(), 0);
    EXPECT_EQ(view->pagerLabel()->text(), "Order 1002 (2 of 2)");
    EXPECT_EQ(view->preview()->accessibleName(), "Preview of the packing slip for order 1002");

    // A single slip is both first and last, so neither pager button may be enabled.
    model->setTable(orders({3}));
    view->showSlip(0);
    EXPECT_FALSE(view->previousButton()->isEnabled());
    EXPECT_FALSE(view->nextButton()->isEnabled());
}

TEST_F(SheetFixture, DesignIsStoredAfterEachChangeOnly)
{
    model->setTable(orders({2}));
    {
        // The sheet lives only in this block, so the one opened further down has to get its design
        // from the settings.
        auto view = sheet();
        EXPECT_EQ(view->design(), PackingSlipDesign());
        EXPECT_FALSE(folder.settings->contains("packingSlipDesign")) << "opening stores nothing";
        // 4 × 6 inches at 144 pixels per inch: 4 × 144 = 576 and 6 × 144 = 864.
        EXPECT_EQ(view->preview()->image().size(), QSize(576, 864));

        view->paperPicker()->setCurrentIndex(2);
        EXPECT_EQ(view->design().paper, PackingSlipPaper::a4);
        // A4 is 210 × 297 mm, about 1190.55 × 1683.78 pixels at 144 per inch, and the expected
        // size is that cut down to whole pixels.
        EXPECT_EQ(view->preview()->image().size(), QSize(1190, 1683)) << "redrawn on A4 at once";
        view->shopField()->setText("Maple");
        // QLineEdit::setText() doesn't emit textEdited, which is kept for typing, so the test
        // emits it by hand. QPlainTextEdit::setPlainText() does emit textChanged, so the note
        // needs no such help.
        emit view->shopField()->textEdited("Maple");
        view->noteField()->setPlainText("Thanks!");
        // A click flips the box, so starting from the default design the address goes from shown
        // to hidden, and the prices the other way.
        view->addressToggle()->click();
        view->pricesToggle()->click();
    }
    // Decoded straight from the settings rather than asked of the sheet, so this checks what was
    // really written.
    const auto stored = PackingSlipDesign::decode(folder.settings->value("packingSlipDesign").toByteArray());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->paper, PackingSlipPaper::a4);
    EXPECT_EQ(stored->shopName, "Maple");
    EXPECT_EQ(stored->thankYou, "Thanks!");
    EXPECT_FALSE(stored->showAddress);
    EXPECT_TRUE(stored->showPrices);

    auto again = sheet();
    EXPECT_EQ(again->design(), *stored) << "remembered the next time the sheet opens";
    EXPECT_EQ(again->paperPicker()->currentIndex(), 2);
    EXPECT_EQ(again->shopField()->text(), "Maple");
    EXPECT_FALSE(again->addressToggle()->isChecked());

    folder.settings->setValue("packingSlipDesign", QByteArray(R"({"paper":"legal","shopName":"X"})"));
    // Opening alone reports nothing. The message waits until a change is about to replace the
    // stored value, which the next test covers.
    EXPECT_EQ(sheet()->design(), PackingSlipDesign()) << "an unreadable design gives the default, silently";
    EXPECT_FALSE(model->message().has_value());
}

// A stored design that can't be read (a newer version's, or damaged) is
// kept under a name of its own before the first change is written, and
// said once; with every such name taken, nothing is written over it.
TEST_F(SheetFixture, AnUnreadableDesignIsKeptBeforeItIsWrittenOver)
{
    // The paper name is what the decoder doesn't accept, so the shop name beside it isn't taken
    // over either.
    const QByteArray unread = R"({"paper":"legal","shopName":"X"})";
    for (const bool namesTaken : {false, true}) {
        // The first pass leaves a copy under the first spare name, so each pass starts from empty
        // settings.
        folder.settings->clear();
        folder.settings->setValue("packingSlipDesign", unread);
        // Takes every name a copy could be given: "packingSlipDesign.bad" for n = 1, then
        // "packingSlipDesign.bad 2" and so on up to the limit.
        if (namesTaken)
            for (int n = 1; n <= Files::maxAsideCopies; ++n)
                folder.settings->setValue(QStringLiteral("packingSlipDesign.bad") +
                                              (n == 1 ? QString() : u' ' + QString::number(n)),
                                          "taken");
        // Cleared so that the message checked below must come from this pass's edit.
        model->setMessage(std::nullopt);
        auto view = sheet();
        view->shopField()->setText("Maple");
        emit view->shopField()->textEdited("Maple");
        ASSERT_TRUE(model->message()) << namesTaken;
        if (namesTaken) {
            EXPECT_EQ(model->message()->title, QStringLiteral("The packing-slip design couldn’t be saved"));
            // With no spare name left, the edit isn't stored and the unreadable bytes stay exactly
            // as they were.
            EXPECT_EQ(folder.settings->value("packingSlipDesign").toByteArray(), unread);
            continue;
        }
        EXPECT_EQ(model->message()->title, QStringLiteral("The packing-slip design couldn’t be read"));
        // The order matters: the old bytes are copied to the spare name before the new design
        // takes the main one, so both can be read afterwards.
        EXPECT_EQ(folder.settings->value("packingSlipDesign.bad").toByteArray(), unread);
        EXPECT_EQ(PackingSlipDesign::decode(folder.settings->value("packingSlipDesign").toByteArray())->shopName,
                  "Maple");
        model->setMessage(std::nullopt);
        view->noteField()->setPlainText("Thanks!");
        EXPECT_FALSE(model->message()) << "said once";
        // After the first write the main name holds a readable design, so a second change finds
        // nothing to keep and makes no second copy.
        EXPECT_FALSE(folder.settings->contains("packingSlipDesign.bad 2"));
    }
}

TEST_F(SheetFixture, LogoChosenRemovedAndKeptAcrossLaunches)
{
    model->setTable(orders({1}));
    const QString logoPath = out.filePath("logo.png");
    ASSERT_TRUE(picture({300, 100}, QColor(200, 30, 30)).save(logoPath));
    auto view = sheet();
    view->show();
    // The slip may already hold a few pixels near this red, so later counts are compared with this
    // one and not with zero.
    const int before = pixelsLike(view->preview()->image(), QColor(200, 30, 30));
    EXPECT_EQ(view->chooseLogoButton()->text(), QString::fromUtf8("Choose…"));
    EXPECT_FALSE(view->removeLogoButton()->isVisibleTo(view.get()));

    view->chooseLogoButton()->click();
    // The panel opens without blocking, so click() returns while it is up and the test can find it
    // by its object name.
    auto* panel = view->findChild<QFileDialog*>("logoPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->labelText(QFileDialog::Accept), "Use Logo");
    panel->selectFile(logoPath);
    // accept() is protected in QFileDialog but public in QDialog. The cast makes the call legal,
    // and since the function is virtual, the file dialog's own version still runs.
    static_cast<QDialog*>(panel)->accept(); // QFileDialog checks the file, then says it was chosen
    ASSERT_FALSE(view->design().logoFile.isEmpty());
    EXPECT_EQ(view->chooseLogoButton()->text(), QString::fromUtf8("Change…"));
    EXPECT_TRUE(view->removeLogoButton()->isVisibleTo(view.get()));
    EXPECT_GT(pixelsLike(view->preview()->image(), QColor(200, 30, 30)), before + 1000) << "the preview shows it";
    // The design holds a file name inside the Images folder and not the path that was chosen. It
    // is remembered to show that a failed choice changes nothing.
    const QString stored = view->design().logoFile;

    // Something that is no picture: the old logo stays.
    const QString text = out.filePath("notes.png");
    // The name ends in .png but the content is plain text, so a check of the extension alone would
    // let it through.
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("just text");
    file.close();
    view->useLogo(text);
    ASSERT_TRUE(model->message().has_value());
    EXPECT_EQ(model->message()->title, QString::fromUtf8("That picture couldn’t be used"));
    EXPECT_EQ(model->message()->detail, errorDescription(ImageError::unreadable));
    EXPECT_EQ(view->design().logoFile, stored);

    // The copy survives the clean-up at the next start while the design names it.
    const QString copy = folder.path("Images/" + stored);
    ASSERT_TRUE(QFile::exists(copy));
    QFile old(copy);
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    // Dated an hour back, so that the copy's survival can't be put down to its having just been
    // written.
    old.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    old.close();
    {
        // A second model on the same folder plays the next launch. The clean-up runs in the
        // background and has to be waited for before the file is looked up.
        auto relaunched = folder.make();
        relaunched->pictureCleanup().waitForFinished();
    }
    EXPECT_TRUE(QFile::exists(copy));
    // The image store is one object shared by the process, so its folder is set again once the
    // second model is gone.
    LabelImages::shared().setFolder(folder.path("Images"));

    // Remove only empties the name in the design and redraws the preview. The picture file itself
    // is left in the folder.
    view->removeLogoButton()->click();
    EXPECT_TRUE(view->design().logoFile.isEmpty());
    EXPECT_EQ(view->chooseLogoButton()->text(), QString::fromUtf8("Choose…"));
    EXPECT_LE(pixelsLike(view->preview()->image(), QColor(200, 30, 30)), before) << "the preview loses it";
    EXPECT_TRUE(QFile::exists(copy)) << "Remove leaves the stored copy";
}

TEST_F(SheetFixture, SavePdfWritesOnlyWhenConfirmedAndSaysWhyItFails)
{
    // The order of 30 items is too long for one 4 × 6 page and takes two, so three slips give four
    // pages.
    model->setTable(orders({2, 30, 1}));
    auto view = sheet();
    view->show();

    // Cancelled: nothing written, the sheet open.
    view->saveButton()->click();
    // `saveChoice` is still empty, so this click is answered as a cancel, but the panel's request
    // is recorded all the same.
    ASSERT_EQ(savePanels.size(), 1);
    EXPECT_EQ(savePanels[0].suggestedName, "Packing Slips.pdf");
    EXPECT_EQ(savePanels[0].extension, "pdf");
    EXPECT_EQ(savePanels[0].message,
              QString::fromUtf8("A page per slip at 4 × 6 in label. Print it at 100% (Actual Size)."));
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());

    saveChoice = out.filePath("Packing Slips.pdf");
    view->saveButton()->click();
    QFile saved(*saveChoice);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray data = saved.readAll();
    QProcess check;
    check.start("qpdf", {"--check", *saveChoice});
    // Also false when qpdf can't be started, so the program has to be installed for this test to
    // pass.
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAll().toStdString();
    const auto document = Poppler::Document::loadFromData(data);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->numPages(), 4) << "1 + 2 + 1 pages";
    EXPECT_FALSE(model->message().has_value());

    // A folder that cannot be made: the reason, the sheet open, no file.
    saveChoice = out.filePath("Packing Slips.pdf/inside.pdf");
    view->saveButton()->click();
    ASSERT_TRUE(model->message().has_value());
    EXPECT_EQ(model->message()->title, QString::fromUtf8("The PDF couldn’t be saved"));
    EXPECT_FALSE(model->message()->detail.isEmpty());
    EXPECT_TRUE(view->isVisible());
    model->setMessage(std::nullopt);
}

TEST_F(SheetFixture, PrintRequestsTitlesAndProgress)
{
    PackingSlipDesign design;
    // For each list of items, the pages and title the print request must have, and whether it
    // shows progress. The title counts slips, not pages.
    struct Case {
        QList<int> items;
        qint64 pages;
        QString title;
        bool progress;
    };
    // Ten slips of one page each show no progress. When the last slip has 30 items it takes two
    // pages, and the resulting 11 pages do, although the title still says 10.
    const Case cases[] = {
        {{1}, 1, "Packing Slip", false},
        {{1, 1}, 2, "2 Packing Slips", false},
        {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 10, "10 Packing Slips", false},
        {{1, 1, 1, 1, 1, 1, 1, 1, 1, 30}, 11, "10 Packing Slips", true},
    };
    for (const Case& c : cases) {
        const auto request = PackingSlipView::printRequest(PackingSlips::make(orders(c.items)), design, QImage());
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->view->count(), c.pages);
        // In points, 72 to the inch: 4 × 72 = 288 and 6 × 72 = 432.
        EXPECT_EQ(request->view->page(), QSizeF(288, 432));
        EXPECT_EQ(request->title, c.title);
        EXPECT_EQ(request->showProgress, c.progress) << c.pages << " pages";
        EXPECT_TRUE(request->view->calibrations().byPrinter.isEmpty());
    }
    // Without slips there is no request at all, rather than one with no pages.
    EXPECT_FALSE(PackingSlipView::printRequest({}, design, QImage()).has_value());

    // The sheet is closed when the print dialog comes up.
    model->setTable(orders({1, 1}));
    auto view = sheet();
    view->open();
    // Starts out empty, so a dialog that never came up is told apart from one that came up with
    // the sheet closed.
    std::optional<bool> sheetOpenAtDialog;
    printEnvironment().window = [] { return nullptr; };
    // Notes whether the sheet is visible at the moment of asking, then answers no, so nothing is
    // printed.
    printEnvironment().ask = [&](PrintChoice&, const PrintPanelOptions&, QWidget*, std::function<void(bool)> answer) {
        sheetOpenAtDialog = view->isVisible();
        answer(false);
    };
    view->printButton()->click();
    EXPECT_EQ(sheetOpenAtDialog, std::optional<bool>(false));
}

TEST(PackingSlipPrinting, PrintsOnePagePerSlipPageThroughCups)
{
    if (const auto reason = PrintTest::cupsUnavailable())
        GTEST_SKIP() << reason->toStdString();
    ModelFolder folder;
    // Declared before the environment that is given a pointer to it, so the monitor is destroyed
    // last.
    auto monitor = std::make_unique<PrinterMonitor>(PrinterMonitor::Source{}, folder.settings);
    PrintTest::Environment env(monitor.get());
    monitor->setChosen(PrintTest::officeQueue);
    for (PackingSlipPaper paper : {PackingSlipPaper::fourBySix, PackingSlipPaper::letter}) {
        PackingSlipDesign design;
        design.paper = paper;
        const auto slips = PackingSlips::make(orders({40, 1}));
        const auto request = PackingSlipView::printRequest(slips, design, QImage());
        ASSERT_TRUE(request.has_value());
        // The finished PDF is looked up by queue and title, so a title used before could find an
        // earlier job's file.
        const QString title = PrintTest::uniqueTitle(QStringLiteral("Tagsmith-slips"));
        std::optional<bool> outcome;
        runPrintJob(env.environment, request->view, title, false, false, [&](bool ok) { outcome = ok; });
        EXPECT_EQ(outcome, std::optional<bool>(true));
        const auto path = PrintTest::waitForPrintedPDF(PrintTest::officeQueue, title);
        ASSERT_TRUE(path.has_value());
        const auto document = PrintTest::openPDF(*path);
        ASSERT_TRUE(document);
        // Counted by the renderer instead of written as a number, since how many pages 40 items
        // need depends on the paper.
        const int pages = int(PackingSlipRenderer::pageList(slips, design).size());
        ASSERT_EQ(document->numPages(), pages);
        for (int p = 0; p < pages; ++p)
            EXPECT_EQ(PrintTest::pageSize(*document, p), size(paper)) << p;
        // The printer's copy keeps no readable text: compare where the ink
        // lies with the page drawn here.
        for (int p : {0, 1, pages - 1}) {
            const auto ref = request->view;
            // Two pixels per point is 144 per inch, the resolution the printed page is rendered at
            // below, so the two ink boxes can be compared directly.
            QImage own(int(size(paper).width() * 2), int(size(paper).height() * 2), QImage::Format_RGB32);
            own.fill(Qt::white);
            QPainter painter(&own);
            ref->drawPage(painter, p, Calibration(), InkMode::color, 2.0);
            painter.end();
            const QRect expected = PrintTest::inkBox(own);
            const QRect printed = PrintTest::inkBox(PrintTest::render(*document, p, 144));
            // A blank printed page would have an empty box, so this is checked apart from the
            // positions.
            EXPECT_FALSE(printed.isEmpty()) << p;
            // The horizontal and vertical offsets together may come to 6 pixels, which is 3 points
            // at this resolution.
            EXPECT_LE((printed.topLeft() - expected.topLeft()).manhattanLength(), 6) << p;
            EXPECT_LE((printed.bottomRight() - expected.bottomRight()).manhattanLength(), 6) << p;
        }
    }
}

TEST(PackingSlipPrinting, AQueueThatRefusesJobsIsToldOnTheWindow)
{
    if (const auto reason = PrintTest::cupsUnavailable({PrintTest::closedQueue}))
        GTEST_SKIP() << reason->toStdString();
    ModelFolder folder;
    auto options = folder.options();
    // The model takes its printers from the system, so the closed queue chosen below is a real one
    // that CUPS turns down.
    options.printerSource = &PrinterQueues::fromSystem;
    BenchModel model(options);
    model.printers().setChosen(PrintTest::closedQueue);
    model.setTable(orders({1, 1}));
    // This test has no fixture to restore the environment, so it keeps its own copy.
    const PrintEnvironment saved = printEnvironment();
    QStringList asked;
    printEnvironment().window = [] { return nullptr; };
    printEnvironment().ask = [&](PrintChoice& choice, const PrintPanelOptions&, QWidget*,
                                 std::function<void(bool)> answer) {
        // Records the printer offered and answers yes, so the job really is sent to that queue.
        asked << choice.printer;
        answer(true);
    };
    PackingSlipView view(model);
    view.printButton()->click();
    // Put back before the checks, because a failed ASSERT leaves the function at once and would
    // leave a stub behind that refers to `asked`.
    printEnvironment() = saved;
    EXPECT_EQ(asked, QStringList{PrintTest::closedQueue});
    ASSERT_TRUE(model.message()) << "the refusal went unsaid";
    EXPECT_EQ(model.message()->title, PrintTest::refusedTitle(QStringLiteral("2 Packing Slips")));
    EXPECT_EQ(model.message()->detail, PrintTest::refusedDetail());
    // Lets the model finish its writes before it and its folder go out of scope.
    model.waitForWrites();
}
