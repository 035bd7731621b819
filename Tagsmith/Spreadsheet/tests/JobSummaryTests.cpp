// The job summary and the markdown section on a real model whose labels are
// rebuilt: counts, sheets, problems and their overflow, notices, the footer;
// the markdown switch, its in-place edits, chosen rows and the example.
#include "Tagsmith/Spreadsheet/JobSummary.h"
#include "SpreadsheetTestSupport.h"

#include "Model/LabelField.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Tagsmith;
using namespace Tagsmith::Spreadsheet;
using namespace SpreadsheetTest;
using namespace TagsmithTest;
using namespace VodudAde;

namespace {

struct SummaryFixture : ModelFixture {
    // A design whose one line is an EAN-13 barcode fed by the "Code" column.
    void importCodes(const QStringList& codes)
    {
        // Replaces the whole template and then the table, so each call starts from the same design
        // and no line of an earlier one stays behind.
        LabelTemplate tmpl;
        // A label with room for its line: one of no size would also be a
        // problem of its own, a blank label.
        tmpl.size = LabelSize::inches(2, 1);
        LabelField code = LabelField::create(FieldKind::barcode);
        code.name = "Code";
        code.symbology = Symbology::ean13;
        tmpl.fields = {code};
        model->setTemplate(tmpl);
        QList<QStringList> rows;
        for (const QString& value : codes)
            rows.append({value});
        import(SpreadsheetTable({"Code"}, rows, "codes.csv"));
        // The labels are rebuilt apart from this call, and the summary's counts and problems come
        // from them, so checks made earlier could read old results. A failure here leaves only
        // this helper; the calling test goes on.
        ASSERT_TRUE(waitForLabels(*model));
    }
    bool shown(Kit::Section& section, QWidget* widget) { return widget->isVisibleTo(&section); }
    // Counts the problem rows that show, not the widgets in the list, so a row that is kept but
    // hidden adds nothing.
    int problemRowsShown(JobSummary& summary)
    {
        int count = 0;
        for (auto* row : summary.problemRows())
            count += shown(summary, row);
        return count;
    }
};

} // namespace

TEST(JobSummaryTexts, OverflowIssueLinesAndFooter)
{
    // Five rows are listed, so the text counts what is left: 6 gives 1 and 199 gives 194. From 200
    // on the number stops at 195 with a plus sign, and no more than five problems need no text at
    // all.
    EXPECT_EQ(JobSummary::overflowText(5), std::nullopt);
    EXPECT_EQ(JobSummary::overflowText(6), "And 1 more rows with barcode problems.");
    EXPECT_EQ(JobSummary::overflowText(199), "And 194 more rows with barcode problems.");
    EXPECT_EQ(JobSummary::overflowText(200), "And 195+ more rows with barcode problems.");

    BatchIssue issue{BatchIssue::Kind::problem, 0, 1, QUuid::createUuid(), "UPC", "No barcode value."};
    // The table carries its own row numbers, 4 and 9, so the issue at index 1 is named Row 9.
    // Without a table the name is the index plus 2, here Row 3, which counts from 1 and leaves the
    // first line to the headers.
    const SpreadsheetTable table({"A"}, {{"1"}, {"2"}}, "a.csv", QList<std::int64_t>{4, 9});
    EXPECT_EQ(JobSummary::issueLine(issue, table), "Row 9, UPC: No barcode value.");
    EXPECT_EQ(JobSummary::issueLine(issue, std::nullopt), "Row 3, UPC: No barcode value.");
    // An issue without a row is named Row 0, even when a table with row numbers is given.
    issue.row = std::nullopt;
    EXPECT_EQ(JobSummary::issueLine(issue, table), "Row 0, UPC: No barcode value.");

    EXPECT_EQ(JobSummary::footerText(1, 1), "1 rows make 1 label. Blank quantities count as 1; 0 skips the row.");
    EXPECT_EQ(JobSummary::footerText(3, 0), "3 rows make 0 labels. Blank quantities count as 1; 0 skips the row.");
    EXPECT_EQ(JobSummary::footerText(3, 7), "3 rows make 7 labels. Blank quantities count as 1; 0 skips the row.");
}

TEST_F(SummaryFixture, ListsFiveProblemsAndCountsTheRest)
{
    JobSummary summary(*model);
    summary.show();
    struct Case {
        int bad;
        int listed;
        QString overflow;
    };
    // The code 123 is too short for an EAN-13, so each row is a problem. At 250 rows the count
    // still reads 250 in full, while the overflow line stays at 195+.
    const QList<Case> cases{{5, 5, ""}, {6, 5, "And 1 more rows with barcode problems."},
                            {250, 5, "And 195+ more rows with barcode problems."}};
    for (const Case& c : cases) {
        importCodes(QStringList(c.bad, QStringLiteral("123")));
        EXPECT_EQ(summary.count()->text(), QString::number(c.bad));
        EXPECT_EQ(problemRowsShown(summary), c.listed) << c.bad;
        EXPECT_EQ(shown(summary, summary.overflow()), !c.overflow.isEmpty()) << c.bad;
        if (!c.overflow.isEmpty()) {
            EXPECT_EQ(summary.overflow()->text(), c.overflow);
        }
    }
    // These checks read what the last case left, 250 rows. The first of them is Row 2, as the
    // header line counts as Row 1.
    EXPECT_TRUE(summary.problemRows()[0]->text().startsWith("Row 2, Code: ")) << summary.problemRows()[0]->text().toStdString();
    EXPECT_FALSE(shown(summary, summary.notice()));
    EXPECT_EQ(summary.footer()->text(), "250 rows make 250 labels. Blank quantities count as 1; 0 skips the row.");
}

TEST_F(SummaryFixture, OneNoticeStandsForThoseLikeIt)
{
    JobSummary summary(*model);
    summary.show();
    // Codes Excel shortened by their leading zeros are read back with them.
    importCodes({"12345678905"});
    ASSERT_TRUE(shown(summary, summary.notice()));
    const QString first = summary.notice()->text();
    // The code has 11 digits, so two zeros in front bring it to the 13 of an EAN-13. It is a
    // notice and not a problem, since the barcode can still be made.
    EXPECT_TRUE(first.startsWith("Row 2, Code: 12345678905 read as 0012345678905")) << first.toStdString();
    EXPECT_FALSE(first.contains("more like it"));
    // All three codes are 11 digits long and get the same kind of notice, so the first is shown
    // and the other two are only counted. None of them takes up a problem row.
    importCodes({"12345678905", "49000000016", "36000291452"});
    EXPECT_EQ(summary.notice()->text(), first + " And 2 more like it.");
    EXPECT_EQ(problemRowsShown(summary), 0);
}

TEST_F(SummaryFixture, SheetsRowOnlyForAKnownSheet)
{
    // The table is imported and its labels are ready before the summary exists, so the summary has
    // to read the model's present state when it is built and not just wait for changes.
    importStock(3);
    ASSERT_TRUE(waitForLabels(*model));
    JobSummary summary(*model);
    summary.show();
    EXPECT_FALSE(shown(summary, summary.sheets()));
    model->editTemplate([](LabelTemplate& t) { t.sheet = QStringLiteral("5160"); });
    ASSERT_TRUE(shown(summary, summary.sheets()));
    EXPECT_EQ(summary.sheetsTitle()->text(), "Sheets of Avery 5160");
    model->setSheetStart(4);
    EXPECT_EQ(summary.sheets()->text(), "1, from label 4");
    // The template still names a sheet here, but one that can't be found; the row hides just as it
    // does with no sheet name.
    model->editTemplate([](LabelTemplate& t) { t.sheet = QStringLiteral("NO-SUCH-SHEET"); });
    EXPECT_FALSE(shown(summary, summary.sheets()));

    summary.previewAll()->click();
    EXPECT_EQ(model->tab(), BenchModel::Tab::preview);
    // Print… asks the model to print: with no labels it says why not.
    model->setCopies(1);
    // The only row has quantity 0 and is skipped, so there is nothing to print and the model
    // answers with a message.
    model->setTable(SpreadsheetTable({"Name", "Qty"}, {{"Mug", "0"}}, "zero.csv"));
    model->setQuantityColumn(QStringLiteral("Qty"));
    summary.print()->click();
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, "No labels to print");
    EXPECT_EQ(summary.footer()->text(), "1 rows make 0 labels. Blank quantities count as 1; 0 skips the row.");
}

TEST(MarkdownValue, ReadsFiniteNumbersAndStoresNoNegative)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    struct Case {
        QString text;
        QLocale locale;
        // Negative numbers are stored as 0, but text that is no finite number gives no value at
        // all. So -inf is refused rather than raised to 0, and 1e400, beyond the range of a
        // double, is refused rather than read as infinity.
        std::optional<double> value;
    } cases[] = {
        {"30", us, 30},      {"12.5", us, 12.5}, {"12,5", de, 12.5}, {" 7 ", us, 7},
        {"-5", us, 0},       {"-0", us, 0},      {"abc", us, {}},    {"", us, {}},
        {"nan", us, {}},     {"inf", us, {}},    {"-inf", us, {}},   {"1e400", us, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarkdownSection::parseValue(c.text, c.locale), c.value) << c.text.toStdString();
    // At most two decimals are written and no trailing zeros, with the decimal sign of the locale.
    EXPECT_EQ(MarkdownSection::formatValue(25, us), "25");
    EXPECT_EQ(MarkdownSection::formatValue(12.5, de), "12,5");
    EXPECT_EQ(MarkdownSection::formatValue(3.14159, us), "3.14");
}

TEST_F(SummaryFixture, MarkdownSwitchEditsAndExample)
{
    importStock(3); // Mug 4.50, Teapot 5.50, Bowl 6.50
    MarkdownSection section(*model);
    section.show();
    EXPECT_FALSE(shown(section, section.rounding()));
    EXPECT_FALSE(shown(section, section.footer()));

    section.toggle()->click();
    ASSERT_TRUE(model->markdown());
    EXPECT_EQ(stack.undoText(), BenchModel::undoName(BenchModel::UndoAction::markDownPrices));
    EXPECT_TRUE(section.kind()->button(0)->isChecked());
    EXPECT_EQ(section.valueTitle()->text(), "Percent off");
    EXPECT_EQ(section.value()->text(), "25");
    EXPECT_EQ(section.rounding()->currentText(), "To the cent");
    EXPECT_EQ(section.rows()->currentText(), "Every row");
    // A quarter off 4.50 is 3.375, shown as 3.38 to the cent. Preview row 2 is the third row,
    // counted from 0: 6.50 becomes 4.875 and shows as 4.88.
    EXPECT_EQ(section.exampleLine()->text(), "$4.50 → $3.38");
    model->setPreviewRow(2);
    EXPECT_EQ(section.exampleLine()->text(), "$6.50 → $4.88");

    // Amount keeps the number; an amount above the price changes nothing to show.
    section.kind()->button(1)->click();
    EXPECT_EQ(model->markdown()->kind, Markdown::Kind::amount);
    EXPECT_EQ(model->markdown()->value, 25);
    EXPECT_EQ(section.valueTitle()->text(), "Amount off");
    EXPECT_TRUE(shown(section, section.currency()));
    EXPECT_EQ(section.currency()->text(), "$");
    // Stands in for typing: setText() clears the field's modified flag and doesn't emit
    // editingFinished(), so both are supplied by hand.
    const auto commit = [&](const QString& text) {
        section.value()->setText(text);
        section.value()->setModified(true);
        emit section.value()->editingFinished();
    };
    commit("1");
    EXPECT_EQ(model->markdown()->value, 1);
    EXPECT_EQ(section.exampleLine()->text(), "$6.50 → $5.50");
    // A negative entry is stored as 0. With nothing off, the old and new price would be the same,
    // so the example line hides.
    commit("-3");
    EXPECT_EQ(model->markdown()->value, 0);
    EXPECT_FALSE(shown(section, section.exampleLine())) << "nothing taken off";
    commit("2");
    // Text that can't be read leaves the model at 2, and the field goes back to showing that 2.
    commit("nan");
    EXPECT_EQ(model->markdown()->value, 2);
    EXPECT_EQ(section.value()->text(), "2");
    // setCurrentIndex() doesn't emit activated(), which stands for a choice by the user, so the
    // test emits it. Whole rounding goes down: 6.50 less 2 is 4.50, which becomes 4.00.
    section.rounding()->setCurrentIndex(2);
    emit section.rounding()->activated(2);
    EXPECT_EQ(model->markdown()->rounding, Markdown::Rounding::whole);
    EXPECT_EQ(section.exampleLine()->text(), "$6.50 → $4.00");
    EXPECT_EQ(stack.undoText(), BenchModel::undoName(BenchModel::UndoAction::markDownPrices)) << "edits are no steps";

    // Chosen rows start with the previewed row; Undo goes back to every row.
    section.rows()->setCurrentIndex(1);
    emit section.rows()->activated(1);
    EXPECT_EQ(model->markdownRows(), QSet<int>{2});
    EXPECT_EQ(section.rows()->currentText(), "Chosen rows (1)");
    EXPECT_TRUE(section.footer()->text().startsWith("Ctrl-click rows (or press Space) to add or remove them. "));
    // Choosing rows was a step of its own, so this undo takes back only that choice and the
    // markdown stays on. The toggle click at the end of the test therefore switches it off.
    stack.undo();
    EXPECT_EQ(section.rows()->currentText(), "Every row");
    EXPECT_EQ(section.footer()->text(),
              "The old price prints struck through. Rounding goes down, so the tag never takes off less than it says.");

    // A previewed row without a price shows no example.
    model->setTable(SpreadsheetTable({"Name", "Price", "Qty"}, {{"Mug", "", "1"}}, "stock.csv"));
    EXPECT_FALSE(shown(section, section.exampleLine()));
    section.toggle()->click();
    EXPECT_FALSE(model->markdown());
    EXPECT_FALSE(shown(section, section.rounding()));
}
