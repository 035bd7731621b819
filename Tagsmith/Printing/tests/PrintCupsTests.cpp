// Printing through a real CUPS server with PDF queues (scripts/cups-test-env).
// Skipped when no such server runs.
#include "TestSupportWidgets/PrintTestSupport.h"

#include "Output/SheetPages.h"
#include "Render/PrintGeometry.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Tagsmith;
using namespace VodudAde;

namespace {

// Each test gets a new fixture with its own settings file, so a chosen printer or a colour answer
// from one test can't reach the next.
class PrintCups : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP() leaves SetUp() here and the test body doesn't run, so the members still
        // null at this point aren't used.
        if (const auto reason = PrintTest::cupsUnavailable())
            GTEST_SKIP() << reason->toStdString();
        settings = std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
        monitor = std::make_unique<PrinterMonitor>(PrinterMonitor::Source{}, settings);
        // The environment is handed a plain pointer, so the monitor has to exist first. Declared
        // after the monitor, the environment is also destroyed before it.
        env = std::make_unique<PrintTest::Environment>(monitor.get());
    }

    // Prints the view to `queue` and returns the PDF cups-pdf made of it.
    std::unique_ptr<Poppler::Document> print(const QString& queue, std::shared_ptr<PagedPrintView> view,
                                             bool isProtected = false)
    {
        monitor->setChosen(queue);
        // The wait below finds the file by queue and title, so two jobs with the same title
        // couldn't be told apart.
        const QString title = PrintTest::uniqueTitle(QStringLiteral("Tagsmith-test"));
        // The optional keeps "not called" apart from "called with false". It is checked straight
        // after runPrintJob(), so the answer has to be there when that returns.
        std::optional<bool> outcome;
        runPrintJob(env->environment, std::move(view), title, false, isProtected, [&](bool ok) { outcome = ok; });
        EXPECT_EQ(outcome, std::optional<bool>(true));
        // value() gives an empty string for index -1, so a job that asked for no printer fails
        // this check instead of reading outside the list.
        EXPECT_EQ(env->printersAsked.value(env->printersAsked.size() - 1), queue); // preselected
        const auto path = PrintTest::waitForPrintedPDF(queue, title);
        if (!path) {
            // ASSERT macros need a function that returns void, so the failure is added by hand and
            // null returned; callers assert on the pointer before they use it.
            ADD_FAILURE() << "nothing arrived from " << queue.toStdString();
            return nullptr;
        }
        return PrintTest::openPDF(*path);
    }

    QTemporaryDir dir;
    std::shared_ptr<QSettings> settings;
    std::unique_ptr<PrinterMonitor> monitor;
    std::unique_ptr<PrintTest::Environment> env;
};

std::shared_ptr<PagedPrintView> rollView(const LabelTemplate& tmpl, int copies, PrinterCalibrations calibrations = {})
{
    // A roll job has one page for each label, so the number of labels is also the page count, and
    // the paper size comes from the template's own size and print settings.
    const auto labels = PrintTest::labels(tmpl, copies);
    return std::make_shared<PagedPrintView>(PrintGeometry(tmpl.size, tmpl.print).paper, labels.size(),
                                            std::move(calibrations), drawRollJobPage(labels, tmpl));
}

} // namespace

TEST_F(PrintCups, RollAndSheetJobsArriveAtTheirExactPageSize)
{
    const LabelTemplate tag = PrintTest::builtIn("Price Tag");
    auto roll = print(PrintTest::officeQueue, rollView(tag, 3));
    ASSERT_TRUE(roll);
    ASSERT_EQ(roll->numPages(), 3);
    for (int page = 0; page < 3; ++page) {
        // Page sizes are in points, 72 to the inch: 2.25 × 1.25 in gives 162 × 90.
        EXPECT_EQ(PrintTest::pageSize(*roll, page), QSizeF(162, 90)) << page;
        EXPECT_EQ(PrintTest::decodeOne(PrintTest::render(*roll, page, 300)), "MM-1001") << page;
    }

    const LabelTemplate fnsku = PrintTest::builtIn("FNSKU Sheet (30 per sheet)");
    const SheetLayout layout = *sheetLayout(fnsku);
    // At 30 labels a sheet, 35 labels fill one page and put 5 on a second, so both a full and a
    // partly filled sheet are checked.
    const auto labels = PrintTest::labels(fnsku, 35);
    const auto sheets = SheetPages::pages(labels.size(), layout, 1);
    auto sheet = print(PrintTest::officeQueue,
                       std::make_shared<PagedPrintView>(PaperInfo::size(layout.paper), sheets.size(),
                                                        PrinterCalibrations{},
                                                        drawSheetJobPage(labels, sheets, fnsku, layout)));
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->numPages(), 2);
    for (int page = 0; page < 2; ++page) {
        EXPECT_EQ(PrintTest::pageSize(*sheet, page), QSizeF(612, 792));
        // The cells are cut out of this image by their place in the layout, so cellImage() has to
        // be given the same 300 dpi.
        const QImage image = PrintTest::render(*sheet, page, 300);
        // A slot pairs a position on the sheet with the label that belongs there, so a label
        // printed in the wrong cell fails even if all the barcodes can be read.
        for (const auto& slot : sheets[page])
            EXPECT_EQ(PrintTest::decodeOne(PrintTest::cellImage(image, layout, slot.position, 300)),
                      PrintTest::barcodeValue(labels[slot.label], fnsku))
                << page << " " << slot.position;
    }
}

TEST_F(PrintCups, ACalibrationSavedForTheQueueMovesAndScalesThePage)
{
    LabelTemplate tag = PrintTest::builtIn("Price Tag");
    tag.size = LabelSize(288, 216, tag.size.unit); // room to move without cutting anything off
    tag.margin = 36;
    tag.border = LabelBorder::thin; // the border marks the label's edges
    // The offsets are points and the other two are factors. Both pairs differ between across and
    // down, so mixing up the axes would show.
    const Calibration correction{18, 9, 0.9, 0.95};
    PrinterCalibrations calibrations;
    calibrations.setCalibration(PrintTest::officeQueue, correction);

    auto plain = print(PrintTest::officeQueue, rollView(tag, 1));
    // Both jobs go to the same queue with the same label, so the calibrations are the one
    // difference between the two pages.
    auto corrected = print(PrintTest::officeQueue, rollView(tag, 1, calibrations));
    ASSERT_TRUE(plain && corrected);
    // The correction moves the drawing, not the paper, so the page keeps its size.
    EXPECT_EQ(PrintTest::pageSize(*corrected, 0), QSizeF(288, 216));
    // At 144 dpi a point is 2 pixels, so the offset of 18 points is 36 pixels: ink starting at
    // pixel 40 across should start at 40 · 0.9 + 36 = 72.
    const double dpi = 144, scale = dpi / 72;
    const QRect before = PrintTest::inkBox(PrintTest::render(*plain, 0, dpi));
    const QRect after = PrintTest::inkBox(PrintTest::render(*corrected, 0, dpi));
    // A blank page has no ink box, and the comparisons below would say nothing.
    ASSERT_FALSE(before.isEmpty());
    // From the top-left: x' = x · scaleX + offsetX, y' = y · scaleY + offsetY.
    EXPECT_NEAR(after.left(), before.left() * correction.scaleX + correction.offsetX * scale, 3);
    EXPECT_NEAR(after.right(), before.right() * correction.scaleX + correction.offsetX * scale, 3);
    EXPECT_NEAR(after.top(), before.top() * correction.scaleY + correction.offsetY * scale, 3);
    EXPECT_NEAR(after.bottom(), before.bottom() * correction.scaleY + correction.offsetY * scale, 3);
    EXPECT_EQ(PrintTest::decodeOne(PrintTest::render(*corrected, 0, 300)), "MM-1001");
}

TEST_F(PrintCups, AQueueNamedLikeALabelPrinterGetsBlackOnlyPages)
{
    const LabelTemplate hello = PrintTest::builtIn("Hello Name Tag"); // red band and border
    auto office = print(PrintTest::officeQueue, rollView(hello, 1));
    auto label = print(PrintTest::labelQueue, rollView(hello, 1));
    ASSERT_TRUE(office && label);
    // Shows that the template does print in colour, so the 0 for the label queue comes from the
    // queue and not from the design.
    EXPECT_GT(PrintTest::colouredPixels(PrintTest::render(*office, 0, 72)), 500);
    const QImage thermal = PrintTest::render(*label, 0, 72);
    EXPECT_EQ(PrintTest::colouredPixels(thermal), 0);
    // A blank page has no coloured pixels either, so the black-only page has to have ink as well.
    EXPECT_FALSE(PrintTest::inkBox(thermal).isEmpty());

    // The user says this printer prints colour after all.
    monitor->setPrintsInColor(true, PrintTest::labelQueue);
    // The same label and queue as before, so the colour can only come from the answer just given.
    auto answered = print(PrintTest::labelQueue, rollView(hello, 1));
    ASSERT_TRUE(answered);
    EXPECT_GT(PrintTest::colouredPixels(PrintTest::render(*answered, 0, 72)), 500);
}

TEST_F(PrintCups, TestPagesAndProtectedJobsReachTheQueueUnchanged)
{
    // A test page is never corrected or turned black-only, even on a label printer.
    monitor->setChosen(PrintTest::labelQueue);
    const QString title = PrintTest::uniqueTitle(QStringLiteral("Tagsmith-setup"));
    // No queue is passed here; the job goes to the one chosen on the monitor above.
    printUncalibratedPage(env->environment, title, QSizeF(288, 144), [](Canvas& canvas) {
        canvas.setFill(QColor(220, 30, 30));
        canvas.fillRect(QRectF(36, 36, 72, 72));
    });
    const auto path = PrintTest::waitForPrintedPDF(PrintTest::labelQueue, title);
    ASSERT_TRUE(path);
    auto page = PrintTest::openPDF(*path);
    ASSERT_TRUE(page);
    const QImage image = PrintTest::render(*page, 0, 72);
    // At 72 dpi a pixel is a point, so the red square covers about 72 × 72 = 5184 pixels. The
    // limit of 2000 leaves room at the edges but fails for a black square.
    EXPECT_GT(PrintTest::colouredPixels(image), 2000);
    const QRect box = PrintTest::inkBox(image);
    EXPECT_NEAR(box.left(), 36, 1);
    // The canvas counts up from the bottom and the image down from the top: the square's upper
    // edge at 108 on a page 144 high is 36 pixels from the top.
    EXPECT_NEAR(box.top(), 144 - 108, 1);

    // A protected job goes to a print queue.
    auto printed = print(PrintTest::officeQueue, rollView(PrintTest::builtIn("Price Tag"), 1), true);
    ASSERT_TRUE(printed);
    EXPECT_EQ(printed->numPages(), 1);
    // A problem with the job would be told through the reports, so the list has to be empty
    // besides the file having arrived.
    EXPECT_TRUE(env->reports.isEmpty());
}
