// The column mapping panel on a real model: a picker per line that takes a
// column, the recognition note and the packing-slip button, quantity and
// copies, and the sections that come and go with the design.
#include "Tagsmith/Spreadsheet/MappingPanel.h"
#include "Tagsmith/Parts/SourcePicker.h"
#include "Tagsmith/Spreadsheet/JobSummary.h"
#include "Tagsmith/Spreadsheet/Stepper.h"
#include "SpreadsheetTestSupport.h"

#include "Model/LabelField.h"
#include "PackingSlips/PackingSlips.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Tagsmith;
using namespace Tagsmith::Spreadsheet;
using namespace SpreadsheetTest;
using namespace VodudAde;

namespace {

struct PanelFixture : ModelFixture {
    std::unique_ptr<MappingPanel> panel;
    void makePanel()
    {
        // Uses the real packing-slip test, so whether the button shows depends on both the table's
        // headers and the panel's own conditions.
        panel = std::make_unique<MappingPanel>(*model, [](const SpreadsheetTable& t) { return PackingSlips::canMake(t); });
        panel->resize(340, 900);
        panel->show();
    }
    bool shown(QWidget* widget) { return widget->isVisibleTo(panel.get()); }
    // Builds a line without touching the model; setLines() puts it there. The source is typed text
    // unless a test names another.
    LabelField line(FieldKind kind, const QString& name, const FieldSource& source = FieldSource::typed())
    {
        LabelField field = LabelField::create(kind);
        field.name = name;
        field.source = source;
        return field;
    }
    // Swaps in a whole new template, so the lines given are the only ones in the design.
    void setLines(const QList<LabelField>& fields)
    {
        LabelTemplate tmpl;
        tmpl.fields = fields;
        model->setTemplate(tmpl);
    }
};

// One row with "1" in each column: enough for a table whose headers are what the test is about.
SpreadsheetTable withHeaders(const QStringList& headers)
{
    return SpreadsheetTable(headers, {QStringList(headers.size(), QStringLiteral("1"))}, "report.csv");
}

} // namespace

TEST_F(PanelFixture, OffersAPickerForEveryLineButSerialAndPictureLines)
{
    import(SpreadsheetTable({"Name", "Price"}, {{"Mug", "4.50"}}, "stock.csv"));
    makePanel();
    // A design of only serial and picture lines leaves no picker, yet the section still shows,
    // with its footer.
    setLines({line(FieldKind::serial, "Number"), line(FieldKind::image, "Logo")});
    EXPECT_EQ(panel->fieldsSection()->title(), "Fields");
    EXPECT_TRUE(panel->pickers().isEmpty());
    EXPECT_TRUE(shown(panel->fieldsSection()->footer()));

    setLines({line(FieldKind::text, "Title"), line(FieldKind::serial, "Number"), line(FieldKind::price, "Cost"),
              line(FieldKind::image, "Logo")});
    ASSERT_EQ(panel->pickers().size(), 2);
    EXPECT_EQ(panel->pickers()[0]->title()->text(), "Title");
    EXPECT_EQ(panel->pickers()[1]->title()->text(), "Cost");
    // Choosing a column writes the line inside the design.
    QComboBox* menu = panel->pickers()[1]->menu();
    // findText() gives -1 when no entry matches, so the assertion ends the test before that index
    // is used.
    const int price = menu->findText(QStringLiteral("Column “Price”"));
    ASSERT_GE(price, 0);
    // Setting the index alone isn't taken as the user's choice, as setCurrentIndex() doesn't emit
    // activated(); the signal is sent by hand.
    menu->setCurrentIndex(price);
    emit menu->activated(price);
    EXPECT_EQ(model->template_().fields[2].source, FieldSource::column("Price"));
    EXPECT_EQ(panel->pickers().size(), 2);
}

TEST_F(PanelFixture, PickersAreBuiltOnlyWhileThePanelShows)
{
    // A design of ten thousand lines built as many menus with the window,
    // while the tab stayed out of sight.
    import(SpreadsheetTable({"Name", "Price"}, {{"Mug", "4.50"}}, "stock.csv"));
    // makePanel() shows the panel, so it has to be hidden again before the lines change.
    makePanel();
    panel->hide();
    setLines({line(FieldKind::text, "Title"), line(FieldKind::price, "Cost")});
    EXPECT_TRUE(panel->pickers().isEmpty()) << "hidden";
    panel->show();
    ASSERT_EQ(panel->pickers().size(), 2);
    EXPECT_EQ(panel->pickers()[1]->title()->text(), "Cost");
    panel->hide();
    // Pickers for the two old lines exist at this point. A change while hidden drops them without
    // building new ones, and the next show() builds the one for the present design.
    setLines({line(FieldKind::text, "Only")});
    EXPECT_TRUE(panel->pickers().isEmpty()) << "a hidden panel lets go of the old lines' menus";
    panel->show();
    ASSERT_EQ(panel->pickers().size(), 1);
    EXPECT_EQ(panel->pickers()[0]->title()->text(), "Only");
}

TEST_F(PanelFixture, RecognisesMarketplaceReportsAndOffersPackingSlipsForOrders)
{
    makePanel();
    struct Case {
        QStringList headers;
        QString note;
        bool slips;
    };
    const QString guessed = ". Its columns were matched by their usual names; check them and change any here.";
    // The note has three forms: a report whose columns are known, a report matched by the usual
    // column names, which asks the user to check them, and a table that is no known report.
    const QList<Case> cases{
        {{"Order Number", "Item Title", "Custom Label", "Ship To Name"},
         "Recognized: eBay orders report. Its columns were matched for you; change any here.",
         true},
        {{"Product Name", "Sold Price"}, "Recognized: Whatnot sales report" + guessed, false},
        // An order table no report kind matches gets no button, though slips could be made.
        {{"Order Number", "Item Title", "Qty"}, "Matching columns were chosen for you; change any here.", false},
        {{"Name", "Price"}, "Matching columns were chosen for you; change any here.", false},
    };
    for (const Case& c : cases) {
        model->setTable(withHeaders(c.headers));
        EXPECT_EQ(panel->fieldsSection()->footer()->text(), c.note) << c.headers.join(",").toStdString();
        EXPECT_EQ(shown(panel->packingSlips()), c.slips) << c.headers.join(",").toStdString();
    }
    // The same headers as the third case. Slips could be made from them, so the missing button
    // there comes from the report not being recognized and not from the table.
    EXPECT_TRUE(PackingSlips::canMake(withHeaders({"Order Number", "Item Title", "Qty"})));
    // The last case left the button hidden, so the orders table is set again before the click.
    model->setTable(withHeaders(cases[0].headers));
    panel->packingSlips()->click();
    EXPECT_TRUE(model->showPackingSlips());
}

TEST_F(PanelFixture, QuantityColumnAndCopies)
{
    importStock(2);
    makePanel();
    QComboBox* quantity = panel->quantity();
    EXPECT_EQ(quantity->itemText(0), "None (one of each)");
    EXPECT_EQ(quantity->currentText(), "Qty");
    // The entry for no column comes first, so the table's columns start at index 1 and three of
    // them make four entries.
    ASSERT_EQ(quantity->count(), 4);
    // The entry at index 0 clears the model's quantity column instead of storing its text as a
    // column name.
    quantity->setCurrentIndex(0);
    emit quantity->activated(0);
    EXPECT_FALSE(model->quantityColumn());
    // A column a line already takes is offered too, under its exact text.
    quantity->setCurrentIndex(1);
    emit quantity->activated(1);
    EXPECT_EQ(model->quantityColumn(), QString("Name"));

    Stepper* copies = panel->copies();
    EXPECT_EQ(panel->copiesLabel()->text(), "Copies of each: 1");
    copies->down()->click();
    EXPECT_EQ(model->copies(), 1);
    // The panel's stepper ends at 100, where the one in the empty state goes on to 999, so a click
    // on Up changes nothing here.
    model->setCopies(100);
    copies->up()->click();
    EXPECT_EQ(model->copies(), 100);
    // Copies set in the empty state (up to 999) show as stored until stepped.
    model->setCopies(250);
    EXPECT_EQ(panel->copiesLabel()->text(), "Copies of each: 250");
    EXPECT_EQ(model->copies(), 250);
    // 250 lies above the range, so Up is disabled and Down is not. One step down gives 249, which
    // is clamped to 100.
    EXPECT_FALSE(copies->up()->isEnabled());
    copies->down()->click();
    EXPECT_EQ(model->copies(), 100);
    EXPECT_EQ(panel->copiesLabel()->text(), "Copies of each: 100");
}

TEST_F(PanelFixture, SectionsFollowTheDesignInTheirOrder)
{
    import(SpreadsheetTable({"Name", "When"}, {{"Mug", "2026-01-02"}}, "stock.csv"));
    makePanel();
    setLines({line(FieldKind::text, "Title")});
    EXPECT_FALSE(shown(panel->serialSection()));
    EXPECT_FALSE(shown(panel->markdown()));
    EXPECT_FALSE(shown(panel->dateSection()));
    EXPECT_TRUE(shown(panel->summary()));

    // A text line fed by the serial number brings the serial section just as a line of the serial
    // kind does, which the end of this test checks. The price line brings the markdown, the date
    // line the print date.
    setLines({line(FieldKind::text, "Title", FieldSource::serial()), line(FieldKind::price, "Price"),
              line(FieldKind::date, "Packed")});
    EXPECT_TRUE(shown(panel->serialSection()));
    EXPECT_TRUE(shown(panel->markdown()));
    EXPECT_TRUE(shown(panel->dateSection()));
    auto* column = static_cast<QVBoxLayout*>(panel->widget()->layout());
    // indexOf() gives each section's place in the panel's layout, so a sorted list means they
    // stand from top to bottom in the order written here.
    QList<int> order;
    for (QWidget* section : {static_cast<QWidget*>(panel->fieldsSection()), static_cast<QWidget*>(panel->quantitySection()),
                             static_cast<QWidget*>(panel->serialSection()), static_cast<QWidget*>(panel->markdown()),
                             static_cast<QWidget*>(panel->dateSection()), static_cast<QWidget*>(panel->summary())})
        order << column->indexOf(section);
    EXPECT_TRUE(std::ranges::is_sorted(order)) << "sections out of order";

    // A new day keeps the print date's time.
    const QDateTime was(QDate(2026, 3, 14), QTime(15, 30));
    model->setPrintDate(was);
    EXPECT_EQ(panel->printDate()->date(), QDate(2026, 3, 14));
    // The field holds a day only, so the time of 15:30 has to be taken from the model's old print
    // date. No signal is sent by hand, as setDate() reports a change itself.
    panel->printDate()->setDate(QDate(2026, 4, 1));
    EXPECT_EQ(model->printDate(), QDateTime(QDate(2026, 4, 1), QTime(15, 30)));

    // The date line switched to a column takes the section away at once.
    model->editTemplate([](LabelTemplate& t) { t.fields[2].source = FieldSource::column("When"); });
    EXPECT_FALSE(shown(panel->dateSection()));
    setLines({line(FieldKind::serial, "Number")});
    EXPECT_TRUE(shown(panel->serialSection()));
    EXPECT_FALSE(shown(panel->markdown()));
}
