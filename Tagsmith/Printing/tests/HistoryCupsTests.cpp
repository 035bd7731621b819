// A job printed through a real CUPS server (scripts/cups-test-env), then
// printed again in part from the Print History sheet. Skipped when no such
// server runs.
#include "Tagsmith/Printing/HistoryView.h"
#include "TestSupportWidgets/BenchModelTestSupport.h"
#include "TestSupportWidgets/PrintTestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <gtest/gtest.h>

using namespace Tagsmith;
using namespace TagsmithTest;
using namespace VodudAde;

namespace {

// Gives one entry per page in page order. A page without a readable code becomes "?", so the list
// keeps its length and a failed comparison shows which page was at fault.
QStringList barcodes(const Poppler::Document& document)
{
    QStringList values;
    for (int page = 0; page < document.numPages(); ++page)
        values << PrintTest::decodeOne(PrintTest::render(document, page, 300)).value_or("?");
    return values;
}

} // namespace

TEST(HistoryCups, APrintedJobIsPrintedAgainFromLabelThreeToSeven)
{
    if (const auto reason = PrintTest::cupsUnavailable())
        GTEST_SKIP() << reason->toStdString();
    const QString queue = PrintTest::officeQueue;
    ModelFolder folder;
    auto options = folder.options();
    options.printerSource = [] { return PrintTest::answeredQueues(); };
    BenchModel model(options);
    model.printers().setChosen(queue);
    const PrintEnvironment saved = printEnvironment();
    printEnvironment().window = [] { return nullptr; };
    QStringList asked;
    // Stands in for the print dialog: it notes which printer was proposed and accepts at once, so
    // both print runs go ahead without a user.
    printEnvironment().ask = [&](PrintChoice& choice, const PrintPanelOptions&, QWidget*,
                                 std::function<void(bool)> answer) {
        asked << choice.printer;
        answer(true);
    };

    // Ten labels, each with its own code, so the pages say which labels came.
    LabelTemplate tmpl = PrintTest::builtIn("Price Tag");
    tmpl.name = PrintTest::uniqueTitle("Tagsmith-history");
    for (LabelField& field : tmpl.fields)
        if (field.kind == FieldKind::barcode)
            field.source = FieldSource::column("SKU");
    model.setTemplate(tmpl);
    SpreadsheetTable table;
    table.headers = {"SKU"};
    QStringList codes;
    for (int i = 1; i <= 10; ++i) {
        // Pads the number to two digits, giving SKU-01 to SKU-10.
        codes << QString("SKU-%1").arg(i, 2, 10, QChar('0'));
        table.rows.append({codes.last()});
    }
    table.sourceName = "skus.csv";
    model.applyTable(table);
    model.rebuildNow();
    ASSERT_EQ(model.size().count, 10);

    // Taken before printing, so that nextPrinted() can tell the new job's file from those already
    // there.
    QSet<QString> before = PrintTest::printedFiles(queue);
    model.output(BenchModel::Output::print);
    auto first = PrintTest::nextPrinted(queue, tmpl.name, before);
    ASSERT_TRUE(first) << "nothing arrived from " << queue.toStdString();
    EXPECT_EQ(barcodes(*first), codes);
    // The record has to be written before the history is counted, and the sheet below is built
    // from that history.
    model.waitForHistoryWrites();
    ASSERT_EQ(model.history().size(), 1);
    EXPECT_EQ(model.history().first().count, 10);

    HistoryView view(model);
    ASSERT_TRUE(view.selected());
    EXPECT_EQ(view.selected()->id, model.history().first().id);
    for (auto [field, text] : {std::pair{view.fromField(), "3"}, std::pair{view.toField(), "7"}}) {
        // Selecting the old number first makes the typed digit replace it instead of being added
        // to it.
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    ASSERT_EQ(view.range(), (std::pair<std::int64_t, std::int64_t>(3, 7)));
    ASSERT_TRUE(view.printTheseButton()->isEnabled());
    // Taken afresh, so that the first job's file now counts as old; both jobs carry the same title
    // and couldn't be told apart by it.
    before = PrintTest::printedFiles(queue);
    view.printTheseButton()->click();
    auto again = PrintTest::nextPrinted(queue, tmpl.name, before);
    printEnvironment() = saved;
    ASSERT_TRUE(again) << "the reprint didn't arrive from " << queue.toStdString();
    // Labels count from 1 and the list from 0, so label 3 is index 2, and 3 to 7 is five labels:
    // SKU-03 to SKU-07.
    EXPECT_EQ(barcodes(*again), codes.mid(2, 5));
    EXPECT_EQ(asked, QStringList({queue, queue})); // the chosen printer both times

    // The reprint is a job of its own, of just those labels.
    model.waitForHistoryWrites();
    ASSERT_EQ(model.history().size(), 2);
    // The newest record comes first, so the reprint is now ahead of the ten-label job.
    const PrintRecord newest = model.history().first();
    EXPECT_EQ(newest.count, 5);
    EXPECT_TRUE(newest.detail.endsWith(QString::fromUtf8("reprint of 3–7"))) << newest.detail.toStdString();
    model.waitForWrites();
}
