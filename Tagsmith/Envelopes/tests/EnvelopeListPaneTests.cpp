// The card list pane: rows, names, one-line addresses and problem marks,
// the ticks, selection both ways, the context menu, the Delete key, the
// bottom bar and the count line.
#include "EnvelopeViewTestSupport.h"

#include "Tagsmith/Envelopes/CardListTable.h"
#include "Tagsmith/Envelopes/EnvelopeListPane.h"

#include "Addresses/AddressTidy.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

using namespace Tagsmith;
using namespace TagsmithTest;
using namespace VodudAde;

namespace {

// The pane's initialiser dereferences envelopes while the fixture is still being constructed, so
// the base has to have made the model by then; making it later, in SetUp, would be too late. As a
// member of the derived struct, the pane is also destroyed before the base's own members.
struct PaneFixture : EnvelopeViewFixture {
    std::unique_ptr<EnvelopeListPane> pane = std::make_unique<EnvelopeListPane>(*envelopes);
    CardListTable& rows() const { return *pane->tableModel(); }
    // The row counts what the table shows at the moment, so under a filter or search it differs
    // from the address's place in the book.
    QVariant cell(int row, int column, int role = Qt::DisplayRole) const
    {
        return rows().data(rows().index(row, column), role);
    }
    // The selection model promises no top-to-bottom order, so the rows are sorted before a test
    // compares them with a fixed list.
    QList<int> selectedRows() const
    {
        QList<int> list;
        for (const QModelIndex& index : pane->table()->selectionModel()->selectedRows())
            list << index.row();
        std::ranges::sort(list);
        return list;
    }
    // Takes over the menu and deletes it, so the caller must not use the pointer afterwards. A
    // title that matches no action triggers nothing and reports nothing; the calling test has to
    // check the effect.
    void trigger(QMenu* menu, const QString& title)
    {
        for (QAction* action : menu->actions())
            if (action->text() == title)
                action->trigger();
        delete menu;
    }
};

} // namespace

// The name falls back from the person to the organisation to "No name". The summary is the printed
// address joined with commas, less the lines that the name column already stands for.
TEST(CardListTexts, NamesAndSummaries)
{
    struct Case {
        PostalAddress address;
        QString name;
        QString summary;
        const char* why;
    };
    PostalAddress company = address("", "500 Oak Ave", "Austin", "TX", "78701");
    company.organization = "Acme Co";
    // With both a name and an organisation, two lines have to go from the summary, and the unit
    // stays on the street's line: "1 Elm St Apt 4".
    PostalAddress both = address("Ann Lee", "1 Elm St", "Boston", "MA", "02134");
    both.organization = "Acme Co";
    both.unit = "Apt 4";
    PostalAddress abroad = address("Jo Brown", "3 High St", "Leeds", "", "LS1 4DT");
    abroad.country = "United Kingdom";
    const PostalAddress nameless = address("", "9 Pine Rd", "Salem", "OR", "97301");
    // For the foreign and the nameless address the expected text is built from AddressTidy::lines,
    // so the summary is held to the same layout. mid(1) drops the name line of the first; the
    // second has no such line, and cutting one there would lose the street.
    const Case cases[] = {
        {address("Ann Lee"), "Ann Lee", "12 Main St, Springfield, IL 62704", "the name line is dropped"},
        {company, "Acme Co", "500 Oak Ave, Austin, TX 78701", "an organisation stands for the name"},
        {both, "Ann Lee", "1 Elm St Apt 4, Boston, MA 02134", "the organisation line is dropped too"},
        {abroad, "Jo Brown", AddressTidy::lines(abroad, false).mid(1).join(", "), "the country stays"},
        {nameless, "No name", AddressTidy::lines(nameless, false).join(", "), "nothing dropped without a name"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CardListTable::displayName(c.address), c.name) << c.why;
        EXPECT_EQ(CardListTable::summary(c.address), c.summary) << c.why;
    }
    // The expected summary above comes from the same formatter, so this check fixes the result
    // independently: "United Kingdom" as entered ends the line in capitals.
    EXPECT_TRUE(CardListTable::summary(abroad).endsWith("UNITED KINGDOM")) << "the country as printed";
}

// The tooltip form joins the problems with full stops and the accessible form with commas after
// "Needs a look: "; neither ends in a full stop. Both keep the order of the issue list.
TEST(CardListTexts, ProblemTextsAndCountLine)
{
    const QList<AddressIssue> three{AddressIssue::missingStreet, AddressIssue::missingCity, AddressIssue::missingZIP};
    EXPECT_EQ(CardListTable::issueHelp(three), "No street address. No city. No ZIP code");
    EXPECT_EQ(CardListTable::issueAccessibleText(three), "Needs a look: No street address, No city, No ZIP code");
    // With nothing selected the marks text passes through unchanged, with no "0 selected" in
    // front.
    EXPECT_EQ(EnvelopeListPane::countLine(0, QString::fromUtf8("1 of 40 sent · 0 received")),
              QString::fromUtf8("1 of 40 sent · 0 received"));
    EXPECT_EQ(EnvelopeListPane::countLine(2, QString::fromUtf8("1 of 40 sent · 0 received")),
              QString::fromUtf8("2 selected · 1 of 40 sent · 0 received"));
}

TEST_F(PaneFixture, RowsShowNamesMarksAndAccessibleTexts)
{
    // Name, street and city are empty and the ZIP code has three digits, which gives four problems
    // in that order. The state is filled in and adds none.
    PostalAddress broken = address("", "", "", "IL", "123");
    const auto listed = list({address("Ann Lee"), broken});
    // The marks are crossed on purpose, sent for the first row and received for the second, so a
    // mix-up of the two columns or rows would show.
    envelopes->setSent(true, {listed[0].id});
    envelopes->setReceived(true, listed[1].id);
    ASSERT_EQ(rows().rowCount(), 2);
    EXPECT_EQ(cell(0, CardListTable::name).toString(), "Ann Lee");
    // An address without problems gives invalid variants for the icon and the tooltip, not empty
    // ones.
    EXPECT_FALSE(cell(0, CardListTable::name, Qt::DecorationRole).isValid());
    EXPECT_FALSE(cell(0, CardListTable::name, Qt::ToolTipRole).isValid());
    EXPECT_EQ(cell(0, CardListTable::sent, Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(cell(0, CardListTable::received, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(cell(0, CardListTable::sent, Qt::AccessibleTextRole).toString(), "Sent a card to Ann Lee in 2025");

    EXPECT_EQ(cell(1, CardListTable::name).toString(), "No name");
    EXPECT_TRUE(cell(1, CardListTable::name, Qt::DecorationRole).isValid());
    // The same four problems appear twice: as sentences for the tooltip, and below as a comma list
    // for the accessible description.
    EXPECT_EQ(cell(1, CardListTable::name, Qt::ToolTipRole).toString(),
              "No name. No street address. No city. The ZIP code isn’t 5 or 9 digits");
    EXPECT_EQ(cell(1, CardListTable::name, Qt::AccessibleDescriptionRole).toString(),
              "Needs a look: No name, No street address, No city, The ZIP code isn’t 5 or 9 digits");
    EXPECT_EQ(cell(1, CardListTable::received, Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(cell(1, CardListTable::received, Qt::AccessibleTextRole).toString(), "Got a card from No name in 2025");

    // Another year shows its own marks; the marks of 2025 stay.
    envelopes->setYear(2024);
    EXPECT_EQ(cell(0, CardListTable::sent, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // The accessible text names the column, person and year but not the state: it reads "Sent a
    // card" here although the box is unticked. The state itself comes from the check state role.
    EXPECT_EQ(cell(0, CardListTable::sent, Qt::AccessibleTextRole).toString(), "Sent a card to Ann Lee in 2024");
    EXPECT_TRUE(envelopes->book().cards.mark(listed[0].id, 2025).sent);
    // The count follows the chosen year as well: Ann's sent mark and the nameless row's received
    // mark are both of 2025, so 2024 counts none.
    EXPECT_EQ(pane->countLabel()->text(), QString::fromUtf8("0 of 2 sent · 0 received"));
}

// A tick made through the table goes to the model, whose filter then no longer matches the row.
// The table must have dropped it by the time setData returns, since no events are processed in
// between.
TEST_F(PaneFixture, TickingSentUnderNotSentTakesTheRowOutAtOnce)
{
    const auto listed = names({"Ann", "Bea", "Cy"});
    envelopes->setFilter(CardList::Filter::notSent);
    ASSERT_EQ(rows().rowCount(), 3);
    EXPECT_TRUE(rows().setData(rows().index(1, CardListTable::sent), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(envelopes->book().cards.mark(listed[1].id, year).sent);
    ASSERT_EQ(rows().rowCount(), 2);
    // With Bea gone the rows are Ann and Cy, so row 1 now stands for Cy. Row numbers taken before
    // a tick can't be reused after it.
    EXPECT_EQ(rows().idAt(1), listed[2].id);
    EXPECT_EQ(pane->countLabel()->text(), QString::fromUtf8("1 of 3 sent · 0 received"));
    EXPECT_EQ(stack.count(), 0) << "marks are no undo steps";
}

// The sent and received counts ignore the search: two rows are shown, yet the line still says 40.
TEST_F(PaneFixture, TheCountLineCountsTheWholeList)
{
    QStringList many;
    for (int i = 0; i < 40; ++i)
        many << QStringLiteral("Guest %1").arg(i);
    many[3] = "Zed One";
    many[30] = "Zed Two";
    const auto listed = names(many);
    envelopes->setSearch("zed");
    EXPECT_EQ(rows().rowCount(), 2);
    EXPECT_EQ(pane->countLabel()->text(), QString::fromUtf8("0 of 40 sent · 0 received"));
    // "Zed One" matches the search and "Guest 5" doesn't, so one of the two selected addresses is
    // hidden. The line counts both.
    envelopes->setSelection({listed[3].id, listed[5].id});
    EXPECT_EQ(pane->countLabel()->text(), QString::fromUtf8("2 selected · 0 of 40 sent · 0 received"));
}

// The model owns the selection and the table shows the visible part of it. Rows that vanish under
// a search must not be reported back as deselected, while a pick in the table replaces the model's
// set.
TEST_F(PaneFixture, SelectionFollowsBothWaysAndHiddenRowsStaySelected)
{
    const auto listed = names({"Ann", "Bea", "Cy", "Dee"});
    envelopes->setSelection({listed[1].id, listed[2].id});
    EXPECT_EQ(selectedRows(), (QList<int>{1, 2}));
    EXPECT_TRUE(pane->removeButton()->isEnabled());

    // A search hides Bea: the table shows Cy selected, the model keeps both.
    envelopes->setSearch("cy");
    // Cy is the one match and so moves from row 2 to row 0; the selection has to be found again by
    // id, not by row.
    EXPECT_EQ(selectedRows(), (QList<int>{0}));
    EXPECT_EQ(envelopes->selection(), (QSet<QUuid>{listed[1].id, listed[2].id}));

    // Picking in the table sets the model's selection to what is picked.
    envelopes->setSearch("");
    // Clearing the search brings back four rows, which makes row 3 Dee. ClearAndSelect drops Bea
    // and Cy, and the Rows flag takes in every column, as selectedRows() needs.
    pane->table()->selectionModel()->select(rows().index(3, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(envelopes->selection(), QSet<QUuid>{listed[3].id});
    pane->table()->clearSelection();
    EXPECT_TRUE(envelopes->selection().isEmpty());
    EXPECT_FALSE(pane->removeButton()->isEnabled());
}

TEST_F(PaneFixture, ContextMenuActsOnTheClickedRowOrTheSelection)
{
    const auto listed = names({"Ann", "Bea", "Cy"});
    envelopes->setSelection({listed[0].id, listed[2].id});
    // Ann and Cy are selected, so a click on row 1 gives Bea alone and leaves the selection as it
    // is, while a click on row 2 gives both selected ids.
    EXPECT_EQ(pane->menuIDs(1), QList<QUuid>{listed[1].id}) << "an unselected row alone";
    EXPECT_EQ(pane->menuIDs(2), (QList<QUuid>{listed[0].id, listed[2].id})) << "a selected row: the selection";
    EXPECT_TRUE(pane->menuIDs(-1).isEmpty()) << "off the rows: nothing";

    // The titles are read before trigger() deletes the menu.
    QMenu* menu = pane->contextMenu(pane->menuIDs(2));
    QStringList titles;
    for (QAction* action : menu->actions())
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(titles, (QStringList{"Mark as Sent", "Mark as Not Sent", "-", "Tidy Address", "Remove"}));
    trigger(menu, "Mark as Sent");
    const CardList& cards = envelopes->book().cards;
    EXPECT_TRUE(cards.mark(listed[0].id, year).sent);
    EXPECT_FALSE(cards.mark(listed[1].id, year).sent);
    EXPECT_TRUE(cards.mark(listed[2].id, year).sent);

    // Bea isn't in the selection, so Remove must go by the ids the menu was built with: Ann and
    // Cy, still selected, remain.
    trigger(pane->contextMenu(pane->menuIDs(1)), "Remove");
    EXPECT_EQ(envelopes->book().addresses.size(), 2);
    EXPECT_FALSE(envelopes->address(listed[1].id));
}

// Row -1 gives an empty id list, which means different things to the actions: Tidy Address takes
// it as the whole list, marking and removing as nothing.
TEST_F(PaneFixture, ContextMenuOffTheRowsTidiesEverythingAndMarksNothing)
{
    PostalAddress messy = address("ann lee", "12 main st apt 4", "springfield", "illinois", "62704");
    const auto listed = list({messy, address("bea ray")});
    trigger(pane->contextMenu(pane->menuIDs(-1)), "Mark as Sent");
    // Not even an empty entry for the year may be left behind.
    EXPECT_TRUE(envelopes->book().cards.years.isEmpty());
    trigger(pane->contextMenu(pane->menuIDs(-1)), "Remove");
    EXPECT_EQ(envelopes->book().addresses.size(), 2);
    trigger(pane->contextMenu(pane->menuIDs(-1)), "Tidy Address");
    // Whole addresses are compared, so a tidy that changed some other field would show here too.
    EXPECT_EQ(envelopes->book().addresses[0], AddressTidy::tidy(messy));
    EXPECT_EQ(envelopes->book().addresses[1].name, "Bea Ray");
}

// The key acts on the model's selection, not on the visible rows: the search shows just Bea, but
// Ann is selected as well and goes with her, leaving Cy.
TEST_F(PaneFixture, DeleteRemovesTheWholeSelectionHiddenRowsToo)
{
    const auto listed = names({"Ann", "Bea", "Cy"});
    envelopes->setSelection({listed[0].id, listed[1].id});
    envelopes->setSearch("bea");
    pane->show();
    // Key handling depends on focus, which needs a shown and active window, so these steps come
    // before the key press.
    QApplication::setActiveWindow(pane.get());
    pane->table()->setFocus();
    QTest::keySequence(pane->table(), QKeySequence::Delete);
    ASSERT_EQ(envelopes->book().addresses.size(), 1);
    EXPECT_EQ(envelopes->book().addresses[0].id, listed[2].id);
}

TEST_F(PaneFixture, TopBarFollowsTheModel)
{
    names({"Ann"});
    // This is the real clock's year, while the model's comes from the fixture, so the two may
    // differ.
    const qint64 today = QDate::currentDate().year();
    QStringList years;
    for (int i = 0; i < pane->yearMenu()->count(); ++i)
        years << pane->yearMenu()->itemText(i);
    // Offered from today's year, not the model's, with the model's year shown.
    const QList<qint64> offered = envelopes->book().cards.yearsShown(today);
    ASSERT_EQ(years.size(), offered.size());
    EXPECT_EQ(years.first(), QString::number(today));
    EXPECT_EQ(pane->yearMenu()->currentText(), QString::number(year));
    EXPECT_EQ(pane->yearMenu()->toolTip(), "The year the Sent and Received ticks are for");

    QStringList filters;
    for (int i = 0; i < pane->filterMenu()->count(); ++i)
        filters << pane->filterMenu()->itemText(i);
    EXPECT_EQ(filters, (QStringList{"Everyone", "Not sent yet", "Sent", "Sent us one, not sent yet"}));
    // setCurrentIndex doesn't emit activated, which Qt keeps for a choice by the user, so the test
    // emits it to stand for a pick. Index 2 is "Sent" in the list above.
    pane->filterMenu()->setCurrentIndex(2);
    emit pane->filterMenu()->activated(2);
    EXPECT_EQ(envelopes->filter(), CardList::Filter::sent);

    QTest::keyClicks(pane->searchField(), "an");
    EXPECT_EQ(envelopes->search(), "an");
    // The other direction: a search set on the model replaces the typed "an" in the field.
    envelopes->setSearch("bo");
    EXPECT_EQ(pane->searchField()->text(), "bo");
    EXPECT_EQ(pane->searchField()->accessibleName(), "Search the card list");
    EXPECT_EQ(pane->selectNotSentButton()->toolTip(),
              QString::fromUtf8("Select everyone who hasn’t been sent a card in 2025, to print who’s missing"));
}

TEST_F(PaneFixture, FromTheSpreadsheetTabOnlyForAnAddressTable)
{
    EXPECT_FALSE(pane->spreadsheetAction()->isEnabled());
    // A name column alone isn't enough: the action stays disabled for a table of names and prices
    // and is enabled once there are address columns.
    model->setTable(SpreadsheetTable({"Name", "Price"}, {{"Mug", "4"}}, "x.csv"));
    EXPECT_FALSE(pane->spreadsheetAction()->isEnabled());
    model->setTable(SpreadsheetTable({"Name", "Address", "City"}, {{"Ann", "1 Elm St", "Salem"}}, "guests.csv"));
    EXPECT_TRUE(pane->spreadsheetAction()->isEnabled());
    pane->spreadsheetAction()->trigger();
    ASSERT_EQ(envelopes->book().addresses.size(), 1);
    EXPECT_EQ(envelopes->book().addresses[0].name, "Ann");
}

TEST_F(PaneFixture, BottomBarAddsRemovesAndSelectsNotSent)
{
    const auto listed = names({"Ann", "Bea"});
    envelopes->setSent(true, {listed[0].id});
    envelopes->setFilter(CardList::Filter::sent);
    // Bea is hidden by the Sent filter at this point. The button has to switch to everyone as
    // well, or the address it selects would not be visible.
    pane->selectNotSentButton()->click();
    EXPECT_EQ(envelopes->filter(), CardList::Filter::everyone);
    EXPECT_EQ(envelopes->selection(), QSet<QUuid>{listed[1].id});
    EXPECT_EQ(selectedRows(), QList<int>{1});

    // Remove takes the selected Bea and leaves Ann, so the new address brings the list back to
    // two.
    pane->removeButton()->click();
    EXPECT_EQ(envelopes->book().addresses.size(), 1);
    pane->addButton()->click();
    EXPECT_EQ(envelopes->book().addresses.size(), 2);
    EXPECT_EQ(pane->addButton()->accessibleName(), "Add an address");
    EXPECT_EQ(pane->removeButton()->toolTip(), "Remove the selected addresses (Edit › Undo brings them back)");
}
