/*
 * Checks how pages are stacked, corrected and printed, from the view's own arithmetic to the
 * finished PDF. The view tests question a PagedPrintView directly. The pipeline tests pass one to
 * runPrintJob with an Environment whose choose function answers in place of the print dialog, then
 * open the file written and measure or decode its pages. A job's result arrives through its
 * callback and its messages through env.reports, so the tests read both after the call. The last
 * test gives lists of blank pages straight to reportBlankPages, without printing.
 */
#include "TestSupportWidgets/PrintTestSupport.h"

#include "Output/SheetPages.h"
#include "Render/PrintGeometry.h"

#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Tagsmith;
using namespace VodudAde;
using PrintTest::Environment;

namespace {

// The destination of a real job: spooling, in the printer's own path, with no file name, to the
// named queue. The tables below change one or more of these fields to describe previews and files.
ProtectedPrint::Destination toQueue(const QString& name)
{
    return {true, true, QString(), name};
}

// A page with one black square 20 points from the left and 10 from the bottom.
PagedPrintView::DrawPage squarePage()
{
    // The transform gets the page height because the square is measured from the bottom edge while
    // the canvas counts from the top. It also carries the calibration, so a correction that was
    // applied would move or scale the square.
    return [](qint64, Canvas& canvas, const Calibration& calibration, InkMode) {
        canvas.save();
        canvas.concat(calibration.transform(canvas.pageSize().height()));
        canvas.setFill(Qt::black);
        canvas.fillRect(QRectF(20, 10, 30, 30));
        canvas.restore();
    };
}

} // namespace

TEST(PagedPrintView, StacksPagesAndDrawsOnlyThoseARectangleMeets)
{
    QList<qint64> drawn;
    PagedPrintView view(QSizeF(288, 432), 3, {},
                        [&](qint64 i, Canvas&, const Calibration&, InkMode) { drawn.append(i); });
    // Three pages of 432 points stacked without gaps make 1296.
    EXPECT_EQ(view.frame(), QRectF(0, 0, 288, 1296));
    EXPECT_EQ(view.pageRange(), (std::pair<qint64, qint64>{1, 3}));
    // Page numbers start at 1 here, as in pageRange, while the draw function gets an index from 0.
    // Page 2 is therefore index 1 and begins at 432.
    EXPECT_EQ(view.rectForPage(2), QRectF(0, 432, 288, 432));

    // Rectangles may reach past the view, and the pages are held to those that exist. In the last
    // row 1000 / 432 is 2.3, so drawing starts at index 2, and the end at 6000 is cut back to that
    // same last page. The row starting at 1400 lies below 1296 and draws nothing.
    const struct {
        QRectF rect;
        QList<qint64> pages;
    } cases[] = {
        {QRectF(0, 432, 288, 432), {1, 2}}, // ending on a border takes in the next page
        {QRectF(0, 0, 288, 1296), {0, 1, 2}},
        {QRectF(0, 10, 288, 20), {0, 1}},
        {QRectF(0, -500, 288, 100), {0}}, // never a page outside the view
        {QRectF(0, -500, 288, 50), {}},
        {QRectF(0, -500, 288, 600), {0, 1}},
        {QRectF(0, 1400, 288, 100), {}},
        {QRectF(0, 1000, 288, 5000), {2}},
    };
    // Only gives the painter something to paint on. The draw function records indexes and leaves
    // the pixels alone.
    QImage image(288, 1296, QImage::Format_RGB32);
    for (const auto& c : cases) {
        drawn.clear();
        QPainter painter(&image);
        view.drawRect(painter, c.rect, {}, {});
        EXPECT_EQ(std::vector<qint64>(drawn.begin(), drawn.end()), std::vector<qint64>(c.pages.begin(), c.pages.end()))
            << c.rect.y() << " " << c.rect.height();
    }
    // A view without pages gives no range at all, even for a rectangle that starts at its origin.
    PagedPrintView empty(QSizeF(100, 100), 0, {}, {});
    EXPECT_FALSE(empty.pagesIn(QRectF(0, 0, 100, 100)));
}

TEST(PagedPrintView, CorrectsAndInksOnlyWhileSpoolingToAQueue)
{
    PrinterCalibrations calibrations;
    // Four different numbers, so a mix-up between the fields would fail the comparison.
    const Calibration office{9, 4.5, 0.9, 0.95};
    calibrations.setCalibration("Office_Laser", office);
    PagedPrintView view(QSizeF(288, 432), 1, calibrations, {});
    PrinterInkTable inks;
    // Keyed by queue name, with true meaning colour. This name would otherwise count as a label
    // printer, so its row shows that the override wins.
    inks.overrides.insert("Zebra_Colour_Test", true);
    view.setInks(inks);

    // Correction and black-only ink both need a job spooling to a queue. The native format row has
    // the same two flags as a queue job and even names one, so only its file path tells them
    // apart. The second row finds the calibration of Office_Laser under another case, with spaces
    // for underscores and a suffix after the name.
    const struct {
        const char* what;
        ProtectedPrint::Destination destination;
        QString model;
        Calibration calibration;
        InkMode ink;
    } cases[] = {
        {"office queue", toQueue("Office_Laser"), "HP LaserJet", office, InkMode::color},
        {"same queue, other spelling", toQueue("office laser @ shop"), "", office, InkMode::color},
        {"preview", {false, true, QString(), "Office_Laser"}, "", Calibration::none(), InkMode::color},
        {"print to a file", {true, false, "/tmp/x.pdf", QString()}, "", Calibration::none(), InkMode::color},
        {"native format to a file", {true, true, "/tmp/x.prn", "Office_Laser"}, "", Calibration::none(),
         InkMode::color},
        {"label printer by name", toQueue("Zebra_ZD420"), "", Calibration::none(), InkMode::blackOnly},
        {"label printer by model", toQueue("Shipping"), "Rollo Wireless", Calibration::none(), InkMode::blackOnly},
        {"label printer in preview", {false, true, QString(), "Zebra_ZD420"}, "", Calibration::none(),
         InkMode::color},
        {"override says colour", toQueue("Zebra_Colour_Test"), "", Calibration::none(), InkMode::color},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(view.calibration(c.destination), c.calibration) << c.what;
        EXPECT_EQ(view.inkMode(c.destination, c.model), c.ink) << c.what;
    }
}

TEST(PrintPipeline, PageSetupKeepsTheExactPageUnturned)
{
    QTemporaryDir dir;
    Environment env;
    const QString path = dir.filePath("setup.pdf");
    // Runs where the dialog would open. It edits the choice in place, and returning true goes on
    // with the job while false cancels it.
    env.choose = [&](PrintChoice& choice) {
        choice.outputFileName = path;
        choice.landscape = true; // chosen in the panel: never turns the page drawn
        return true;
    };
    const QSizeF cases[] = {{432, 288}, {288, 432}, {288, 288}, {612, 792}, {162, 90}};
    for (const QSizeF& page : cases) {
        const QPageLayout layout = pageLayoutOf(page);
        // Holds for 432 by 288 as well, which is wider than it is tall. In Landscape, QPageLayout
        // would swap the sides and report 288 by 432.
        EXPECT_EQ(layout.orientation(), QPageLayout::Portrait) << page.width();
        EXPECT_EQ(layout.fullRectPoints().size(), page.toSize()) << page.width();
        EXPECT_EQ(layout.margins(QPageLayout::Point), QMarginsF()) << page.width();
        auto view = std::make_shared<PagedPrintView>(page, 1, PrinterCalibrations{}, squarePage());
        // Starts empty, so a callback that never ran can be told from one that reported failure.
        std::optional<bool> outcome;
        runPrintJob(env.environment, view, "Setup", false, false, [&](bool ok) { outcome = ok; });
        EXPECT_EQ(outcome, std::optional<bool>(true)) << page.width();
        auto document = PrintTest::openPDF(path);
        ASSERT_TRUE(document);
        // Measured in the written file, so the landscape choice made above must have had no effect
        // on it.
        EXPECT_EQ(PrintTest::pageSize(*document, 0), page) << page.width();
    }
}

TEST(PrintPipeline, AFileFromTheDialogIsUncorrectedAndTheCallerLearnsTheOutcome)
{
    QTemporaryDir dir;
    PrinterMonitor::Source queues = [] {
        return PrinterQueues{{{"Office_Laser", "HP"}}, QString("Office_Laser")};
    };
    auto settings = std::make_shared<QSettings>(dir.filePath("s.ini"), QSettings::IniFormat);
    PrinterMonitor monitor(queues, settings);
    // Stored in the monitor only. The view is not told, and the job itself has to bring the
    // override over before printing, as the comparison with view->inks() checks.
    monitor.setPrintsInColor(false, "Office_Laser");
    Environment env(&monitor);
    const QString path = dir.filePath("job.pdf");
    env.choose = [&](PrintChoice& choice) {
        choice.outputFileName = path;
        return true;
    };

    PrinterCalibrations calibrations;
    // Large enough to show if it were applied: at a scale of 1.2 the 30 point square would be 36
    // wide, well outside the tolerance of 1.
    calibrations.setCalibration("Office_Laser", {30, 30, 1.2, 1.2});
    auto view = std::make_shared<PagedPrintView>(QSizeF(216, 144), 2, calibrations, squarePage());
    std::optional<bool> outcome;
    runPrintJob(env.environment, view, "Test Job", false, false, [&](bool ok) { outcome = ok; });
    // No window: the job ran before runPrintJob returned.
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(*outcome);
    // A finished job must not stay counted as running, whether it succeeded or, as below, was
    // cancelled.
    EXPECT_EQ(PrintCompletion::running(), 0);
    EXPECT_EQ(view->inks().overrides, monitor.colorOverrides());
    EXPECT_TRUE(env.reports.isEmpty());

    auto document = PrintTest::openPDF(path);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->numPages(), 2);
    EXPECT_EQ(PrintTest::pageSize(*document, 0), QSizeF(216, 144));
    // At 72 dpi one pixel is one point: the square is where it was drawn.
    const QRect box = PrintTest::inkBox(PrintTest::render(*document, 1, 72));
    EXPECT_NEAR(box.left(), 20, 1);
    // The square ends 10 points above the bottom, at 134 from the top. QRect::bottom() is the last
    // row inside the box, hence one less: 133.
    EXPECT_NEAR(box.bottom(), 144 - 10 - 1, 1);
    EXPECT_NEAR(box.width(), 30, 1);

    // Cancelled in the dialog.
    env.choose = [](PrintChoice&) { return false; };
    // Clears the earlier true, so a callback that failed to run would be noticed.
    outcome.reset();
    runPrintJob(env.environment, view, "Test Job", false, false, [&](bool ok) { outcome = ok; });
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(*outcome);
    EXPECT_EQ(PrintCompletion::running(), 0);
    // Cancelling is the user's own decision: the caller learns that nothing was printed, but no
    // message appears.
    EXPECT_TRUE(env.reports.isEmpty());

    // A folder that cannot be written to.
    env.choose = [&](PrintChoice& choice) {
        // The parent folders do not exist, so the file cannot be opened for writing.
        choice.outputFileName = dir.filePath("missing/folder/job.pdf");
        return true;
    };
    outcome.reset();
    runPrintJob(env.environment, view, "Test Job", false, false, [&](bool ok) { outcome = ok; });
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(*outcome);
    ASSERT_EQ(env.reports.size(), 1); // said once, unlike a cancel
    EXPECT_EQ(env.reports[0].first, QString::fromUtf8("“Test Job” couldn’t be printed"));
}

TEST(PrintPipeline, AProtectedJobNeverBecomesAFile)
{
    QTemporaryDir dir;
    Environment env;
    auto view = std::make_shared<PagedPrintView>(QSizeF(288, 432), 1, PrinterCalibrations{}, squarePage());
    env.choose = [&](PrintChoice& choice) {
        choice.outputFileName = dir.filePath("copy.pdf");
        return true;
    };
    std::optional<bool> outcome;
    // The last flag marks the job as protected. The dialog still answers with a file name, and the
    // job has to be refused after that.
    runPrintJob(env.environment, view, "Label.pdf", false, true, [&](bool ok) { outcome = ok; });
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(*outcome);
    ASSERT_EQ(env.reports.size(), 1);
    EXPECT_EQ(env.reports[0].first, "No PDF can be saved");
    EXPECT_EQ(env.reports[0].second, QString::fromUtf8("“Label.pdf” can only go to a printer, because its owner’s "
                                                       "protection doesn’t allow saving a new PDF of it."));
    // The refusal must come before anything is written, so not even an empty file may remain.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("copy.pdf")));

    env.reports.clear();
    // Cancelling a protected job stays silent too, since no file was asked for.
    env.choose = [](PrintChoice&) { return false; };
    outcome.reset();
    runPrintJob(env.environment, view, "Label.pdf", false, true, [&](bool ok) { outcome = ok; });
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(*outcome);
    EXPECT_TRUE(env.reports.isEmpty());
}

TEST(PrintPipeline, RollAndSheetJobsPrintEveryLabelThatReadsBack)
{
    QTemporaryDir dir;
    Environment env;
    const QString path = dir.filePath("labels.pdf");
    // Captured by reference, so setting it later changes what the same choose function answers.
    // While it is empty, all pages are printed.
    std::optional<std::pair<int, int>> range;
    env.choose = [&](PrintChoice& choice) {
        choice.outputFileName = path;
        if (range) {
            choice.pages = {{range->first, range->second}};
        }
        return true;
    };

    // A roll: one label a page at the label's size.
    const LabelTemplate tag = PrintTest::builtIn("Price Tag");
    const auto tags = PrintTest::labels(tag, 3);
    // The page takes its size from the print geometry of the template, and the file's pages are
    // compared with this same value.
    const QSizeF tagPage = PrintGeometry(tag.size, tag.print).paper;
    auto roll = std::make_shared<PagedPrintView>(tagPage, tags.size(), PrinterCalibrations{},
                                                 drawRollJobPage(tags, tag));
    bool ok = false;
    runPrintJob(env.environment, roll, "Price Tag", false, false, [&](bool done) { ok = done; });
    ASSERT_TRUE(ok);
    {
        auto document = PrintTest::openPDF(path);
        ASSERT_TRUE(document);
        ASSERT_EQ(document->numPages(), 3);
        for (int page = 0; page < 3; ++page) {
            EXPECT_EQ(PrintTest::pageSize(*document, page), tagPage);
            // All three labels carry the same code, so this proves that each page can be read, not
            // the order of the pages.
            EXPECT_EQ(PrintTest::decodeOne(PrintTest::render(*document, page, 300)), "MM-1001");
        }
    }

    // Sheets: 35 labels from the second position are two sheets of 5160.
    const LabelTemplate fnsku = PrintTest::builtIn("FNSKU Sheet (30 per sheet)");
    // Dereferenced without a check, so the template has to be one that has a sheet layout.
    const SheetLayout layout = *sheetLayout(fnsku);
    const auto stickers = PrintTest::labels(fnsku, 35);
    // Starting at position 2 leaves 29 places on the first sheet of 30, so the remaining 6 labels
    // go to a second one.
    const auto sheets = SheetPages::pages(stickers.size(), layout, 2);
    ASSERT_EQ(sheets.size(), 2);
    auto sheet = std::make_shared<PagedPrintView>(PaperInfo::size(layout.paper), sheets.size(), PrinterCalibrations{},
                                                  drawSheetJobPage(stickers, sheets, fnsku, layout));
    ok = false;
    runPrintJob(env.environment, sheet, "FNSKU", true, false, [&](bool done) { ok = done; });
    ASSERT_TRUE(ok);
    {
        auto document = PrintTest::openPDF(path);
        ASSERT_TRUE(document);
        ASSERT_EQ(document->numPages(), 2);
        for (int page = 0; page < 2; ++page) {
            EXPECT_EQ(PrintTest::pageSize(*document, page), QSizeF(612, 792));
            const QImage image = PrintTest::render(*document, page, 300);
            for (const auto& slot : sheets[page]) {
                // Cuts out a single cell, so the decoder meets one barcode and the value can be
                // tied to the label meant for that position.
                const QImage cell = PrintTest::cellImage(image, layout, slot.position, 300);
                EXPECT_EQ(PrintTest::decodeOne(cell), PrintTest::barcodeValue(stickers[slot.label], fnsku))
                    << page << " " << slot.position;
            }
        }
    }

    // The page range chosen in the dialog.
    range = std::pair{2, 3};
    runPrintJob(env.environment, roll, "Price Tag", false, false, [&](bool done) { ok = done; });
    ASSERT_TRUE(ok);
    auto document = PrintTest::openPDF(path);
    ASSERT_TRUE(document);
    // Pages 2 to 3 of the three page roll make two pages. The job writes to the path used before,
    // so the count also shows that the earlier file was replaced.
    EXPECT_EQ(document->numPages(), 2);
}

TEST(PrintPipeline, BlankShippingPagesAreReportedOnceInOrderWithWhy)
{
    using Why = BlankPages::Why;
    const QString memory = QString::fromUtf8(
        "this computer ran short of memory for the low-quality pictures the label’s owner allows. Print those labels "
        "again, a few at a time.");
    const QString slow = QString::fromUtf8(
        "its label takes too long to draw. Print again: a label that takes too long is then left out and named.");
    const QString unreadable =
        QString::fromUtf8("the PDF’s drawing failed there. Download the label again and print the new file.");
    // Failures are listed in the order they were noticed, possibly with repeats. The text sorts
    // and merges them: 4, 2, 4 becomes "2, 4", and 1, 2, 3, 7 becomes "1–3, 7". In the mixed row
    // page 5 is both too slow and short of memory and is named only under the former. The reasons
    // follow a fixed order there, with slow pages first, then unreadable ones, then memory.
    const struct {
        QList<std::pair<int, Why>> failed;
        bool success;
        std::optional<QString> detail;
        bool passed;
    } cases[] = {
        {{{4, Why::memory}, {2, Why::memory}, {4, Why::memory}},
         true,
         QString::fromUtf8("Pages 2, 4 couldn’t be drawn: ") + memory,
         false},
        {{{3, Why::memory}}, true, QString::fromUtf8("Page 3 couldn’t be drawn: ") + memory, false},
        {{{1, Why::memory}, {2, Why::memory}, {3, Why::memory}, {7, Why::memory}},
         true,
         QString::fromUtf8("Pages 1–3, 7 couldn’t be drawn: ") + memory,
         false},
        // A page past its deadline is not blamed on memory, and each page is
        // told once, under the first reason that fits.
        {{{5, Why::tooSlow}}, true, QString::fromUtf8("Page 5 couldn’t be drawn: ") + slow, false},
        {{{2, Why::memory}, {5, Why::tooSlow}, {6, Why::unreadable}, {5, Why::memory}},
         true,
         QString::fromUtf8("Page 5 couldn’t be drawn: ") + slow + QString::fromUtf8(" Page 6 couldn’t be drawn: ")
             + unreadable + QString::fromUtf8(" Page 2 couldn’t be drawn: ") + memory,
         false},
        {{}, true, std::nullopt, true},
        {{}, false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        // A new list for each row, because reporting leaves its entries in place and they would
        // carry over.
        BlankPages blank;
        for (const auto& [page, why] : c.failed)
            blank.append(page, why);
        QList<std::pair<QString, QString>> reports;
        std::optional<bool> passed;
        reportBlankPages(
            c.success, blank, [&](const QString& t, const QString& d) { reports.append({t, d}); },
            [&](bool ok) { passed = ok; });
        // A job passes only if it succeeded and left no page blank. The last row failed without
        // blank pages: the failure is handed on, with no message about blanks.
        EXPECT_EQ(passed, c.passed);
        if (c.detail) {
            // Several reasons are joined into one message, so the user is interrupted once for
            // each job.
            ASSERT_EQ(reports.size(), 1);
            EXPECT_EQ(reports[0].first, "Some labels printed blank");
            EXPECT_EQ(reports[0].second, *c.detail);
        } else {
            EXPECT_TRUE(reports.isEmpty());
        }
        // Reading does not clear the list.
        EXPECT_EQ(blank.pages().isEmpty(), c.failed.isEmpty());
    }
}
