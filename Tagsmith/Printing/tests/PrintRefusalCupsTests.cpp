// Jobs sent through a real CUPS server (scripts/cups-test-env) to a queue
// that refuses jobs, and to one that takes them with the print dialog's
// options. Skipped when no such server runs.
#include "Tagsmith/Printing/PrinterSetupView.h"
#include "TestSupportWidgets/BenchModelTestSupport.h"
#include "TestSupportWidgets/PrintTestSupport.h"

#include "Output/SheetLayout.h"
#include "Render/PrintGeometry.h"

#include <QPushButton>
#include <cups/cups.h>
#include <gtest/gtest.h>

using namespace Tagsmith;
using namespace TagsmithTest;
using namespace VodudAde;

namespace {

// A model printing to the system's queues, its print dialog answered in code.
struct RefusalFixture : ::testing::Test {
    ModelFolder folder;
    std::unique_ptr<BenchModel> model;
    PrintEnvironment saved = printEnvironment();
    QStringList asked; // the queue each dialog opened on

    void SetUp() override
    {
        if (const auto reason = PrintTest::cupsUnavailable({PrintTest::officeQueue, PrintTest::closedQueue}))
            GTEST_SKIP() << reason->toStdString();
        auto options = folder.options();
        options.printerSource = &PrinterQueues::fromSystem;
        model = std::make_unique<BenchModel>(options);
        printEnvironment().window = [] { return nullptr; };
        printEnvironment().ask = [this](PrintChoice& choice, const PrintPanelOptions&, QWidget*,
                                        std::function<void(bool)> answer) {
            asked << choice.printer;
            answer(true);
        };
    }
    void TearDown() override
    {
        if (model) {
            model->waitForHistoryWrites();
            model->waitForWrites();
        }
        printEnvironment() = saved;
    }

    // Makes `name` the design, under a title of this run's own.
    LabelTemplate use(const char* name)
    {
        LabelTemplate tmpl = PrintTest::builtIn(name);
        tmpl.name = PrintTest::uniqueTitle(QStringLiteral("Tagsmith-refused"));
        model->setTemplate(tmpl);
        model->rebuildNow();
        return tmpl;
    }
};

// One job of the queue, by the server's record.
struct QueueJob {
    int id = 0;
    QMap<QString, QString> attributes; // name → first value as text
};

// The queue's jobs not yet done whose title is `title`, with the attributes
// the print dialog's choices become.
std::optional<QueueJob> pendingJob(const QString& queue, const QString& title)
{
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    int id = 0;
    for (int i = 0; i < count; ++i)
        if (QString::fromUtf8(jobs[i].title) == title)
            id = jobs[i].id;
    cupsFreeJobs(count, jobs);
    if (id == 0)
        return std::nullopt;
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d", id);
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    QueueJob job{id, {}};
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        if (!ippGetName(a))
            continue;
        char value[1024];
        ippAttributeString(a, value, sizeof value);
        job.attributes.insert(QString::fromUtf8(ippGetName(a)), QString::fromUtf8(value));
    }
    ippDelete(response);
    return job;
}

} // namespace

TEST_F(RefusalFixture, EveryRoadToAQueueThatRefusesSaysSoAndRecordsNothing)
{
    // A job printed while the queue still took it, to print again.
    model->printers().setChosen(PrintTest::officeQueue);
    const LabelTemplate earlier = use("Price Tag");
    const QSet<QString> before = PrintTest::printedFiles(PrintTest::officeQueue);
    model->output(BenchModel::Output::print);
    ASSERT_TRUE(PrintTest::nextPrinted(PrintTest::officeQueue, earlier.name, before)) << "nothing arrived";
    model->waitForHistoryWrites();
    ASSERT_EQ(model->history().size(), 1);
    EXPECT_FALSE(model->message()) << model->message()->detail.toStdString();
    const PrintRecord printed = model->history().first();

    model->printers().setChosen(PrintTest::closedQueue);
    struct Road {
        const char* name;
        // Sends one job down the road and gives its title.
        std::function<QString()> print;
    };
    const QList<Road> roads = {
        {"labels on a roll",
         [&] {
             const LabelTemplate tmpl = use("Price Tag");
             model->output(BenchModel::Output::print);
             return tmpl.name;
         }},
        {"labels on sheets",
         [&] {
             const LabelTemplate tmpl = use("FNSKU Sheet (30 per sheet)");
             model->output(BenchModel::Output::print);
             return tmpl.name + QStringLiteral(" – Avery ") + sheetLayout(tmpl)->id;
         }},
        {"a job printed again from the history",
         [&] {
             model->reprint(printed, 1, 1, true);
             return earlier.name;
         }},
        {"the sheet alignment page",
         [&] {
             const LabelTemplate tmpl = use("FNSKU Sheet (30 per sheet)");
             model->printAlignmentPage();
             return QStringLiteral("Alignment Test – Avery ") + sheetLayout(tmpl)->id;
         }},
        {"the printer test page",
         [&] {
             use("Price Tag");
             PrinterSetupView view(*model);
             view.testButton()->click();
             return QStringLiteral("Printer Setup Test");
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        model->setMessage(std::nullopt);
        asked.clear();
        const QString title = road.print();
        EXPECT_EQ(asked, QStringList{PrintTest::closedQueue}); // the dialog came up on it
        const auto told = model->message();
        EXPECT_TRUE(told) << "the refusal went unsaid";
        if (told) {
            EXPECT_EQ(told->title, PrintTest::refusedTitle(title));
            EXPECT_EQ(told->detail, PrintTest::refusedDetail());
        }
        model->waitForHistoryWrites();
        EXPECT_EQ(model->history().size(), 1);
    }
}

TEST(PrintRefusalCups, AJobTheQueueTakesKeepsTheDialogsChoices)
{
    if (const auto reason = PrintTest::cupsUnavailable())
        GTEST_SKIP() << reason->toStdString();
    ModelFolder folder;
    PrinterMonitor monitor(PrinterMonitor::Source{}, folder.settings);
    ASSERT_TRUE(PrintTest::answeredReading(monitor));
    monitor.setChosen(PrintTest::officeQueue);
    const LabelTemplate tag = PrintTest::builtIn("Price Tag");
    const auto labels = PrintTest::labels(tag, 4);
    const auto cupsOptions = [](PrintChoice& choice, QueueOptions options) {
        // As the printer's options in the panel leave them; the hold keeps
        // the job in the queue to be read.
        options.emplaceBack("job-hold-until", "indefinite");
        choice.printerOptions = options;
    };

    struct Case {
        const char* why;
        std::function<void(PrintChoice&)> choose;
        QMap<QString, QString> recorded; // the job's attributes as the server keeps them
        QList<qint64> drawn;             // the pages drawn into the job, from 0
    };
    const QList<Case> cases{
        {"copies, collated",
         [](PrintChoice& p) {
             p.copies = 2;
             p.collate = true;
         },
         {{"copies", "2"}, {"Collate", "true"}, {"sides", "one-sided"}, {"outputorder", "normal"},
          {"media", "Custom.162x90"}}, // the label's own page, in points
         {0, 1, 2, 3}},
        {"reverse order", [](PrintChoice& p) { p.reverse = true; },
         {{"outputorder", "reverse"}}, {0, 1, 2, 3}},
        {"two pages chosen apart, in grey",
         [](PrintChoice& p) {
             p.pages = {{1, 1}, {3, 4}};
             p.grayscale = true;
         },
         {{"print-color-mode", "monochrome"}}, {0, 2, 3}},
        {"landscape chosen in the panel", [](PrintChoice& p) { p.landscape = true; },
         {{"landscape", "true"}, {"media", "Custom.162x90"}}, {0, 1, 2, 3}},
        {"two-sided on another paper",
         [](PrintChoice& p) {
             p.sides = PrintChoice::Sides::shortEdge;
             p.paper = "na_letter_8.5x11in";
         },
         {{"sides", "two-sided-short-edge"}, {"media", "na_letter_8.5x11in"}}, {0, 1, 2, 3}},
        {"pages per sheet from the printer's properties",
         [&](PrintChoice& p) {
             cupsOptions(p, {{"number-up", "2"}, {"number-up-layout", "btlr"}});
         },
         {{"number-up", "2"}, {"number-up-layout", "btlr"}}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PrintTest::Environment env(&monitor);
        env.choose = [&](PrintChoice& choice) {
            cupsOptions(choice, {});
            c.choose(choice);
            return true;
        };
        QList<qint64> drawn;
        auto view = std::make_shared<PagedPrintView>(
            PrintGeometry(tag.size, tag.print).paper, labels.size(), PrinterCalibrations{},
            [&, draw = drawRollJobPage(labels, tag)](qint64 i, Canvas& canvas, const Calibration& calibration,
                                                     InkMode ink) {
                drawn << i;
                draw(i, canvas, calibration, ink);
            });
        const QString title = PrintTest::uniqueTitle(QStringLiteral("Tagsmith-held"));
        std::optional<bool> outcome;
        runPrintJob(env.environment, view, title, false, false, [&](bool ok) { outcome = ok; });
        EXPECT_EQ(outcome, std::optional<bool>(true));
        EXPECT_TRUE(env.reports.isEmpty());
        EXPECT_EQ(drawn, c.drawn);

        const auto job = pendingJob(PrintTest::officeQueue, title);
        ASSERT_TRUE(job) << "the job isn't in the queue";
        cupsCancelJob2(CUPS_HTTP_DEFAULT, PrintTest::officeQueue.toUtf8().constData(), job->id, 1);
        EXPECT_EQ(job->attributes.value("job-name"), title);
        EXPECT_EQ(job->attributes.value("job-hold-until"), "indefinite");
        for (auto it = c.recorded.begin(); it != c.recorded.end(); ++it)
            EXPECT_EQ(job->attributes.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
    }
}
