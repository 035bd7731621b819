// The Printer Setup sheet printing its test page and saving a correction
// through a real CUPS server with PDF queues (scripts/cups-test-env).
// Skipped when no such server runs.
#include "Tagsmith/Printing/PrinterSetupView.h"
#include "TestSupportWidgets/BenchModelTestSupport.h"
#include "TestSupportWidgets/PrintTestSupport.h"

#include "Render/PrintGeometry.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Tagsmith;
using namespace VodudAde;
using namespace TagsmithTest;

namespace {

class PrinterSetupCups : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const auto reason = PrintTest::cupsUnavailable())
            GTEST_SKIP() << reason->toStdString();
        folder.settings->setValue("chosenPrinter", PrintTest::officeQueue);
        auto options = folder.options();
        options.printerSource = &PrinterQueues::fromSystem;
        model = std::make_unique<BenchModel>(options);
        LabelTemplate design = PrintTest::builtIn("Price Tag");
        design.size = LabelSize::inches(4, 6);
        design.margin = 36;
        model->setTemplate(design);
        env = std::make_unique<PrintTest::Environment>(&model->printers());
    }

    // The one page a job titled `title` printed on `queue`.
    std::unique_ptr<Poppler::Document> printed(const QString& queue, const QString& title)
    {
        const auto path = PrintTest::waitForPrintedPDF(queue, title);
        if (!path) {
            ADD_FAILURE() << "nothing arrived from " << queue.toStdString();
            return nullptr;
        }
        return PrintTest::openPDF(*path);
    }

    std::unique_ptr<Poppler::Document> printLabel(const QString& title)
    {
        const LabelTemplate tmpl = model->template_();
        const auto labels = PrintTest::labels(tmpl, 1);
        auto view = std::make_shared<PagedPrintView>(PrintGeometry(tmpl.size, tmpl.print).paper, labels.size(),
                                                     model->calibrations(), drawRollJobPage(labels, tmpl));
        std::optional<bool> outcome;
        runPrintJob(env->environment, view, title, false, false, [&](bool ok) { outcome = ok; });
        EXPECT_EQ(outcome, std::optional<bool>(true));
        return printed(PrintTest::officeQueue, title);
    }

    ModelFolder folder;
    std::unique_ptr<BenchModel> model;
    std::unique_ptr<PrintTest::Environment> env;
};

} // namespace

TEST_F(PrinterSetupCups, TheTestPageArrivesUncorrectedAtThePagesSize)
{
    // A correction stored for the queue must not touch the test page.
    model->savePrinterSetup(PrintTest::officeQueue, Calibration{18, 9, 0.9, 0.95});
    PrinterSetupView view(*model);
    EXPECT_EQ(view.printer(), PrintTest::officeQueue);
    // cups-pdf names its file after the job title, which the sheet fixes:
    // files of earlier runs go first.
    const QString folderPath = PrintTest::outputFolder(PrintTest::officeQueue);
    const auto earlier = [&] { return QDir(folderPath).entryInfoList({"*Printer_Setup_Test*.pdf"}, QDir::Files); };
    for (const QFileInfo& file : earlier())
        QFile::remove(file.filePath());
    view.setPrintEnvironment(env->environment);
    view.testButton()->click();
    ASSERT_EQ(env->printersAsked, QList<QString>{PrintTest::officeQueue});

    std::optional<QString> path;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QFileInfo& file : earlier())
                if (file.size() > 0 && PrintTest::openPDF(file.filePath()))
                    path = file.filePath();
            return path.has_value();
        },
        60000));
    QTest::qWait(500); // let cups-pdf finish the file it has begun
    auto document = PrintTest::openPDF(*path);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->numPages(), 1);
    EXPECT_EQ(PrintTest::pageSize(*document, 0), QSizeF(288, 432));
    const QRect box = PrintTest::inkBox(PrintTest::render(*document, 0, 144));
    EXPECT_NEAR(box.left(), 18, 1);
    EXPECT_NEAR(box.top(), 18, 1);
    EXPECT_NEAR(box.right(), 576 - 18, 1);
    EXPECT_NEAR(box.bottom(), 864 - 18, 1);

    // The PDF queue's converter keeps the glyphs but loses their letters, so
    // the words are read from the same page printed to a file.
    QTemporaryDir dir;
    const QString file = dir.filePath("test-page.pdf");
    env->choose = [&file](PrintChoice& choice) {
        choice.outputFileName = file;
        return true;
    };
    view.testButton()->click();
    auto written = PrintTest::openPDF(file);
    ASSERT_TRUE(written);
    ASSERT_EQ(written->numPages(), 1);
    EXPECT_EQ(PrintTest::pageSize(*written, 0), QSizeF(288, 432));
    std::unique_ptr<Poppler::Page> page(written->page(0));
    const QString text = page->text(QRectF());
    EXPECT_TRUE(text.contains("TOP")) << text.toStdString();
    EXPECT_TRUE(text.contains("Edges to box: 0.125 in")) << text.toStdString();
}

// Another printer picked in the sheet, before it is saved, is the one the
// test page goes to.
TEST_F(PrinterSetupCups, TheTestPageGoesToThePrinterPickedInTheSheet)
{
    PrinterSetupView view(*model);
    ASSERT_EQ(view.printer(), PrintTest::officeQueue);
    view.setPrinter(PrintTest::labelQueue);
    env->choose = [](PrintChoice&) { return false; }; // only the dialog's printer matters
    view.setPrintEnvironment(env->environment);
    view.testButton()->click();
    EXPECT_EQ(env->printersAsked, QList<QString>{PrintTest::labelQueue});
    EXPECT_EQ(model->printers().chosen(), PrintTest::officeQueue) << "nothing saved yet";
}

TEST_F(PrinterSetupCups, ACorrectionSavedThroughTheSheetMovesLaterLabels)
{
    auto plain = printLabel(PrintTest::uniqueTitle("Tagsmith-setup-plain"));

    PrinterSetupView view(*model);
    const QStringList typed{"0.2", "0.1", "3.7", "5.8"};
    for (int i = 0; i < 4; ++i) {
        QLineEdit* field = view.measure(PrinterSetupView::Length(i))->field();
        field->setFocus();
        QTest::keyClicks(field, typed[i]);
    }
    const auto correction = view.measuredCalibration();
    ASSERT_TRUE(correction);
    view.save();
    EXPECT_EQ(model->calibrations().calibration(PrintTest::officeQueue), *correction);

    auto corrected = printLabel(PrintTest::uniqueTitle("Tagsmith-setup-fixed"));
    ASSERT_TRUE(plain && corrected);
    const double dpi = 144, scale = dpi / 72;
    const QRect before = PrintTest::inkBox(PrintTest::render(*plain, 0, dpi));
    const QRect after = PrintTest::inkBox(PrintTest::render(*corrected, 0, dpi));
    ASSERT_FALSE(before.isEmpty());
    // From the top-left: x' = x · scaleX + offsetX, y' = y · scaleY + offsetY.
    EXPECT_NEAR(after.left(), before.left() * correction->scaleX + correction->offsetX * scale, 2);
    EXPECT_NEAR(after.right(), before.right() * correction->scaleX + correction->offsetX * scale, 2);
    EXPECT_NEAR(after.top(), before.top() * correction->scaleY + correction->offsetY * scale, 2);
    EXPECT_NEAR(after.bottom(), before.bottom() * correction->scaleY + correction->offsetY * scale, 2);
}
