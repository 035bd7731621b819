// The Envelopes tab's root: the empty state and the working layout
// following the card list, the empty state's buttons, the sheets and the
// offer to mark printed envelopes as sent, the contacts read from the
// committed vCards through the picker and the reading overlay.
#include "EnvelopeViewTestSupport.h"

#include "Tagsmith/Envelopes/AddressFields.h"
#include "Tagsmith/Envelopes/ContactGroupPicker.h"
#include "Tagsmith/Envelopes/EnvelopeListPane.h"
#include "Tagsmith/Envelopes/EnvelopesEmptyView.h"
#include "Tagsmith/Envelopes/EnvelopesView.h"
#include "Tagsmith/Envelopes/ReturnAddressEditor.h"
#include "Tagsmith/Models/ContactsImport.h"
#include "TestSupportWidgets/ThreadClock.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QUndoStack>

using namespace Tagsmith;
using namespace TagsmithTest;
using namespace VodudAde;

namespace {

// The base constructor has already run start() when the view is built, so model and envelopes are
// there to bind to. As a member of the derived struct the view also goes first, before the base
// waits for writes and drops the model it refers to.
struct TabFixture : EnvelopeViewFixture {
    std::unique_ptr<EnvelopesView> view = std::make_unique<EnvelopesView>(*model, *envelopes);
    // Compares the stack's current page instead of asking for visibility, so it works in the tests
    // that never show the tab.
    bool showsEmpty() const { return view->stack()->currentWidget() == view->emptyView(); }
};

// A contacts file or folder made by a real address book (see data/contacts/README).
QString contacts(const QString& name)
{
    // The macro must be a string literal, since it is joined with the one next to it while
    // compiling.
    return QStringLiteral(TEST_DATA_DIR "/contacts/") + name;
}

QStringList listedNames(const QList<PostalAddress>& addresses)
{
    QStringList names;
    for (const PostalAddress& address : addresses)
        names << address.name;
    return names;
}

} // namespace

TEST_F(TabFixture, EmptyStateExactlyWhileNoAddressIsListed)
{
    EXPECT_TRUE(showsEmpty());
    const auto listed = names({"Ann Lee"});
    // The layout has to follow setBook() at once: no events are run between filling the list and
    // this check.
    EXPECT_FALSE(showsEmpty());
    // Hidden by the filter and the search, the address still counts.
    envelopes->setFilter(CardList::Filter::sent);
    envelopes->setSearch("nobody");
    EXPECT_TRUE(envelopes->visibleAddresses().isEmpty());
    EXPECT_FALSE(showsEmpty());
    // The filter and the search are still on and hide Ann, so the removal has to go by id and not
    // by what the list shows.
    envelopes->remove({listed[0].id});
    EXPECT_TRUE(showsEmpty());
    envelopes->addAddress();
    EXPECT_FALSE(showsEmpty());
}

TEST_F(TabFixture, SpreadsheetButtonOnlyForAnAddressTable)
{
    struct Case {
        std::optional<SpreadsheetTable> table;
        bool offered;
        const char* why;
    };
    // The first two cases must not offer the button and the last two must. A street alone is too
    // little; it takes a city or ZIP as well, and "City State Zip" in one column is enough.
    const Case cases[] = {
        {std::nullopt, false, "no table on the Spreadsheet tab"},
        {SpreadsheetTable({"Name", "Street"}, {{"Ann", "1 Elm St"}}, "a.csv"), false, "a street but no city or ZIP"},
        {SpreadsheetTable({"Name", "Street Address", "Zip/Postal Code"}, {{"Ann", "1 Elm St", "62704"}}, "b.csv"), true,
         "street and ZIP words after reduction"},
        {SpreadsheetTable({"Address", "City State Zip"}, {{"1 Elm St", "Springfield IL 62704"}}, "c.csv"), true,
         "a combined city line"},
    };
    for (const Case& c : cases) {
        model->setTable(c.table);
        // The rule is checked twice, as the static function and as the button that follows the
        // model's table, so the two can't drift apart.
        EXPECT_EQ(EnvelopesEmptyView::offersSpreadsheet(c.table), c.offered) << c.why;
        // isHidden() tells what was set on the button itself. isVisible() would be false in each
        // case here, because the tab is never shown.
        EXPECT_EQ(!view->emptyView()->spreadsheetButton()->isHidden(), c.offered) << c.why;
        EXPECT_FALSE(view->emptyView()->typeButton()->isHidden()) << c.why;
    }
}

TEST_F(TabFixture, TypeAnAddressBringsTheWorkingLayout)
{
    view->emptyView()->typeButton()->click();
    ASSERT_EQ(envelopes->book().addresses.size(), 1);
    // An address made by the button carries the source "Typed", the same text the fixture's
    // person() helper writes.
    EXPECT_EQ(envelopes->book().addresses[0].source, "Typed");
    EXPECT_FALSE(showsEmpty());
}

TEST(EnvelopeTabTexts, MarkAsSentTitles)
{
    EXPECT_EQ(EnvelopesView::markTitle(1, 2025), "Mark this envelope as sent for 2025?");
    EXPECT_EQ(EnvelopesView::markTitle(3, 2025), "Mark these 3 envelopes as sent for 2025?");
    // Neither number may get a thousands separator: 1,200 or 12,025 would fail here.
    EXPECT_EQ(EnvelopesView::markTitle(1200, 12025), "Mark these 1200 envelopes as sent for 12025?");
    EXPECT_EQ(EnvelopesView::markText(2024),
              QString::fromUtf8("The card list remembers who got a card in 2024, so next time you can print only "
                                "who’s missing."));
}

TEST_F(TabFixture, MarkAsSentMarksThePrintedEnvelopesForTheListsYear)
{
    const auto listed = names({"Ann", "Bea", "Cy", "Dee"});
    // The fixture's date lies in 2025, so 2023 in the title and in the marks can only come from
    // the list's own year.
    envelopes->setYear(2023);
    // Bea, at index 1, is left out, so the loop below also proves that an address not printed
    // stays unmarked.
    const QList<QUuid> printed{listed[0].id, listed[2].id, listed[3].id};
    envelopes->setJustPrinted(printed);
    // The offer must exist as soon as setJustPrinted() returns, as no events are run in between.
    QMessageBox* offer = view->markOffer();
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->text(), "Mark these 3 envelopes as sent for 2023?");
    // What the list shows when the button is pressed does not matter.
    envelopes->setSearch("Bea");
    QAbstractButton* mark = nullptr;
    for (QAbstractButton* button : offer->buttons())
        if (button->text() == "Mark as Sent")
            mark = button;
    // Stays null when no button has that text; stopping here keeps click() from going through a
    // null pointer.
    ASSERT_TRUE(mark);
    mark->click();
    EXPECT_FALSE(envelopes->justPrinted());
    const CardList& cards = envelopes->book().cards;
    // Expects sent for Ann, Cy and Dee and not for Bea, although the search now matches Bea alone.
    for (const auto& a : listed)
        EXPECT_EQ(cards.mark(a.id, 2023).sent, printed.contains(a.id)) << a.name.toStdString();
    // A mark belongs to one year: Ann is sent for 2023 and still unsent for 2025.
    EXPECT_FALSE(cards.mark(listed[0].id, year).sent);
    // The sheet may go a little after the click, so queued events run before the view is asked for
    // it again.
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->markOffer());
}

TEST_F(TabFixture, NotNowAndEscapeLeaveTheMarks)
{
    const auto listed = names({"Ann"});
    // Both ways out run on the same view and the same address, so the second round also proves
    // that an offer turned down once can be made again.
    for (bool escape : {false, true}) {
        envelopes->setJustPrinted(QList<QUuid>{listed[0].id});
        QMessageBox* offer = view->markOffer();
        ASSERT_TRUE(offer);
        EXPECT_EQ(offer->text(), "Mark this envelope as sent for 2025?");
        if (escape)
            QTest::keyClick(offer, Qt::Key_Escape);
        else
            for (QAbstractButton* button : offer->buttons())
                if (button->text() == "Not Now")
                    button->click();
        EXPECT_FALSE(envelopes->justPrinted()) << escape;
        // Turning the offer down clears justPrinted but must leave the mark for 2025 unset.
        EXPECT_FALSE(envelopes->book().cards.mark(listed[0].id, year).sent) << escape;
        // Lets the first offer go before the next round asks for a new one.
        QCoreApplication::processEvents();
    }
}

TEST_F(TabFixture, GroupPickerFollowsGroupsAndClearsThemWhenClosed)
{
    using Group = ContactsImport::Group;
    const QList<Group> groups{{"", "All Contacts"}, {"family", "Family"}, {"work", "Work"}};
    envelopes->setGroups(groups);
    ContactGroupPicker* picker = view->groupPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->list()->model()->rowCount(), 3);
    // The id of the second row: the empty id in front stands for all contacts and is not the
    // preferred pick when there are real groups.
    EXPECT_EQ(picker->picked(), "family");
    QTest::keyClick(picker, Qt::Key_Escape);
    // Closing the sheet by hand must reset the model too. Otherwise the model would still hold
    // groups with no picker open for them.
    EXPECT_FALSE(envelopes->groups());
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->groupPicker());

    // The model clearing the list closes the sheet.
    envelopes->setGroups(groups);
    // The very same list has to open a picker a second time, which works only if the first closing
    // left nothing behind.
    ASSERT_TRUE(view->groupPicker());
    envelopes->setGroups(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->groupPicker());
}

TEST(ContactGroupPickerTests, PreselectsTheSecondRowElseTheOnlyOne)
{
    using Group = ContactsImport::Group;
    struct Case {
        QList<Group> groups;
        std::optional<QString> picked;
    };
    // An empty id and no pick are different results: the lone "All Contacts" row gives QString(),
    // an empty list gives nullopt.
    const Case cases[] = {
        {{}, std::nullopt},
        {{{"", "All Contacts"}}, QString()},
        {{{"", "All Contacts"}, {"f", "Family"}}, QString("f")},
        {{{"", "All Contacts"}, {"f", "Family"}, {"w", "Work"}}, QString("f")},
    };
    for (const Case& c : cases) {
        std::optional<Group> chosen;
        int cancelled = 0;
        ContactGroupPicker picker(c.groups, [&](const Group& g) { chosen = g; }, [&] { ++cancelled; });
        EXPECT_EQ(picker.picked(), c.picked) << c.groups.size();
        // With no rows there is nothing to import, so the button is disabled, though it stays the
        // default one.
        EXPECT_EQ(picker.importButton()->isEnabled(), c.picked.has_value());
        EXPECT_TRUE(picker.importButton()->isDefault());
        // Return imports what is selected.
        picker.show();
        QTest::keyClick(picker.list(), Qt::Key_Return);
        if (c.picked) {
            ASSERT_TRUE(chosen);
            EXPECT_EQ(chosen->id, *c.picked);
            EXPECT_EQ(cancelled, 0);
        } else {
            // Return on an empty list must not call the import callback with a group that doesn't
            // exist.
            EXPECT_FALSE(chosen);
        }
    }
}

TEST(ContactGroupPickerTests, AHundredThousandGroupsOpenAndCloseWithoutAStall)
{
    // Closing the sheet over 100,000 groups held the window for seconds
    // while it let go of one item a group.
    using Group = ContactsImport::Group;
    // With this row in front the list has 100,001 rows, and "Group 0" becomes the second one,
    // which is preselected.
    QList<Group> groups{{"", "All Contacts"}};
    for (int i = 0; i < 100'000; ++i)
        groups.append({QStringLiteral("Group %1").arg(i), QStringLiteral("Group %1").arg(i)});
#if defined(__SANITIZE_ADDRESS__)
    // Code built with the address sanitizer runs much slower, so it gets five times the limit.
    constexpr qint64 limit = 5000;
#else
    constexpr qint64 limit = 1000;
#endif
    // Started before the picker is built, so filling the list counts towards opening along with
    // showing the window.
    ThreadClock clock;
    auto picker = std::make_unique<ContactGroupPicker>(groups, [](const Group&) {}, [] {});
    picker->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.get()));
    EXPECT_LT(clock.elapsed(), limit) << "opening";
    EXPECT_EQ(picker->list()->model()->rowCount(), 100'001);
    EXPECT_EQ(picker->picked(), "Group 0");
    // Restarted so that closing is measured alone and can't hide behind a quick opening.
    clock.restart();
    picker.reset();
    EXPECT_LT(clock.elapsed(), limit) << "closing";
}

TEST(ContactGroupPickerTests, CancelCallsCancelOnly)
{
    int chosen = 0, cancelled = 0;
    ContactGroupPicker picker({{"", "All Contacts"}}, [&](const auto&) { ++chosen; }, [&] { ++cancelled; });
    picker.show();
    picker.cancelButton()->click();
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(cancelled, 1);
}

TEST_F(TabFixture, ReturnEditorWritesTheReturnAddressAndClosesOnReturn)
{
    names({"Ann"});
    envelopes->setShowReturnEditor(true);
    // The editor is opened through the model's flag, and the view has to have made it by the time
    // the setter returns.
    ReturnAddressEditor* editor = view->returnEditor();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->doneButton()->isDefault());
    editor->show();
    QLineEdit* name = editor->fields()->field("Name");
    ASSERT_TRUE(name);
    QTest::keyClicks(name, "Mia Park");
    // Typing writes straight to the book; the Done button has not been pressed yet.
    EXPECT_EQ(envelopes->book().returnAddress.name, "Mia Park");
    EXPECT_TRUE(stack.count() == 0) << "return-address edits are no undo steps";

    // Where it prints changes only the placement; the address stays.
    editor->placements()->button(int(ReturnPlacement::none))->click();
    // The buttons carry the enum's values as their ids, which is how the test reaches the right
    // one. Choosing none keeps the typed name, so the address is there again if another place is
    // picked later.
    EXPECT_EQ(envelopes->book().design.returnPlacement, ReturnPlacement::none);
    EXPECT_EQ(envelopes->book().returnAddress.name, "Mia Park");

    QTest::keyClick(name, Qt::Key_Return);
    // Return in a field has to reset the model's flag, not just hide the sheet, or model and view
    // would disagree about the editor being open.
    EXPECT_FALSE(envelopes->showReturnEditor());
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->returnEditor());
}

TEST_F(TabFixture, ThePickerOffersTheGroupsOfTheCommittedVCardsAndImportsOne)
{
    struct Case {
        const char* source;
        QStringList rows;
        QStringList imported; // the preselected group's people, as listed
        const char* why;
    };
    // The expected rows also fix the order: case is ignored and numbers count as numbers, so
    // "group 2" comes before "Group 10".
    const Case cases[] = {
        {"khard-4.0.vcf",
         {"All Contacts", "Abroad", "Alpha", "Family", "group 2", "Group 10", "Work"},
         {"Zoë Ångström"},
         "one file of 4.0 cards: the second row, the first group, is picked"},
        {"khard-3.0",
         {"All Contacts", "Abroad", "Alpha", "Family", "group 2", "Group 10", "Work"},
         {"Zoë Ångström"},
         "a folder of 3.0 cards, one file each"},
        {"v21.vcf", {"All Contacts", "Abroad", "Family"}, {"Françoise Dupré", "Jürgen Müller"}, "2.1 cards"},
        {"abook.vcf", {"All Contacts"}, {"Lena Fox", "Omar Said"}, "no categories: everyone, the only row"},
    };
    for (const Case& c : cases) {
        // Drops the people of the case before, so the names compared below come from this source
        // alone.
        list({});
        // With the source in the settings no question is needed. The fixture's panels have no
        // answers queued, so a question asked here would be cancelled.
        ContactsImport::setSource(model->settings(), contacts(c.source));
        envelopes->importFromContacts();
        // The first of two reads: this one only finds the groups for the picker. The people are
        // read after a group has been chosen.
        ASSERT_TRUE(waitForReads()) << c.why;
        ContactGroupPicker* picker = view->groupPicker();
        ASSERT_TRUE(picker) << c.why;
        QStringList rows;
        for (int i = 0; i < picker->list()->model()->rowCount(); ++i)
            rows << picker->list()->model()->index(i, 0).data().toString();
        EXPECT_EQ(rows, c.rows) << c.why;

        // Return imports the preselected group: the picker goes, the overlay
        // shows while the cards are read, and the people land in the list.
        picker->show();
        QTest::keyClick(picker->list(), Qt::Key_Return);
        EXPECT_FALSE(envelopes->groups()) << c.why;
        EXPECT_TRUE(envelopes->importingContacts()) << c.why;
        ASSERT_TRUE(waitForReads()) << c.why;
        QCoreApplication::processEvents();
        EXPECT_FALSE(view->groupPicker()) << c.why;
        QStringList imported = listedNames(envelopes->book().addresses);
        // The expected names are written in sorted order, so the test doesn't depend on the order
        // in which the cards were read.
        imported.sort();
        EXPECT_EQ(imported, c.imported) << c.why;
        EXPECT_FALSE(showsEmpty()) << c.why;
    }
}

TEST_F(TabFixture, TheReadingOverlayShowsOverEitherLayoutAndTakesNothingAway)
{
    view->resize(1100, 700);
    view->show();
    // Geometry, isVisible() and childAt() below mean something only once the window is really up.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QWidget* overlay = view->readingOverlay();
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(overlay->isHidden());
    QStringList texts;
    for (const QLabel* label : overlay->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_EQ(texts, QStringList{"Reading your contacts…"});

    ContactsImport::setSource(model->settings(), contacts("khard-4.0.vcf"));
    // The first round starts on the empty state and its import fills the list, which brings the
    // working layout for the second round. The order of the two values therefore matters.
    for (const bool empty : {true, false}) {
        ASSERT_EQ(showsEmpty(), empty);
        QWidget* layout = view->stack()->currentWidget();
        // Goes straight to the import, without the picker, so that no sheet is involved.
        envelopes->importGroup({"Family", "Family"});
        ASSERT_TRUE(envelopes->importingContacts());
        EXPECT_TRUE(overlay->isVisible()) << empty;
        // Above the layout, inside the tab, centred.
        EXPECT_EQ(view->children().last(), overlay) << empty;
        EXPECT_TRUE(view->rect().contains(overlay->geometry())) << empty;
        // QRect::center() rounds to whole pixels, 549 for a width of 1100, so a difference of one
        // is allowed.
        EXPECT_LE(std::abs(overlay->geometry().center().x() - view->rect().center().x()), 1) << empty;
        EXPECT_LE(std::abs(overlay->geometry().center().y() - view->rect().center().y()), 1) << empty;
        // Clicks go through it and nothing under it is disabled.
        const QPoint middle = overlay->geometry().center();
        // childAt() passes over widgets that are transparent for the mouse, so it returns what a
        // click in the middle of the overlay would hit.
        QWidget* under = view->childAt(middle);
        ASSERT_TRUE(under) << empty;
        EXPECT_TRUE(layout == under || layout->isAncestorOf(under)) << empty;
        EXPECT_TRUE(layout->isEnabled()) << empty;
        EXPECT_TRUE(under->isEnabled()) << empty;

        ASSERT_TRUE(waitForReads());
        EXPECT_FALSE(overlay->isVisible()) << empty;
    }
    EXPECT_EQ(envelopes->book().addresses.size(), 4); // the second read found the same family
}
