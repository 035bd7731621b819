// The envelope model's state: creation and the year, the visible list with
// its filter and search, targets and the current address, marks, the
// debounced save with a damaged card list kept aside, and undo.
#include "EnvelopeSupport.h"

#include "Core/Files.h"
#include "TestSupport/DiskFull.h"

#include <QDir>
#include <QSignalSpy>

using namespace EnvelopeTest;
using namespace Tagsmith;
using namespace VodudAde;

namespace {

using Filter = CardList::Filter;

// Three people whose marks tell the filters apart. For 2025 Ann is sent and received, Bob is
// received, and Cy has nothing, since his sent mark belongs to 2024.
struct ListFixture : EnvelopeFixture {
    PostalAddress ann = person("Ann Lee", "12 Oak St", "Portland", "97201");
    PostalAddress bob = person("Bob Stone", "4 Elm Rd", "Salem", "97301");
    PostalAddress cy = person("Cy Marsh", "9 Pine Ave", "Eugene", "97401");

    // start() comes first because the book is copied from the model. The fields are filled in
    // before the addresses are copied into the book; set later, they would change just the
    // fixture's own copies.
    void SetUp() override
    {
        start();
        // These values serve the search cases: a unit that must not match, an organisation that
        // shares a word with the name, and a country with a letter beyond ASCII.
        ann.unit = QStringLiteral("Apt 7B");
        cy.organization = QStringLiteral("Marsh & Co");
        cy.country = QStringLiteral("Österreich");
        EnvelopeBook book = envelopes->book();
        book.addresses = {ann, bob, cy};
        book.cards.set({true, true}, ann.id, 2025); // sent and received
        book.cards.set({false, true}, bob.id, 2025); // received only
        book.cards.set({true, false}, cy.id, 2024);  // another year
        envelopes->setBook(book);
    }

    // Names in the order the model shows them, so a comparison checks the order along with the
    // filter.
    QStringList visibleNames() const
    {
        QStringList names;
        for (const PostalAddress& address : envelopes->visibleAddresses())
            names << address.name;
        return names;
    }
};

} // namespace

// The year is read from the date when the model is made and then kept, so an evening of ticking
// cards doesn't change year at midnight.
TEST_F(EnvelopeFixture, CreationTakesTheYearOnceAndWritesTheCardListBack)
{
    start();
    EXPECT_EQ(envelopes->year(), 2025);
    EXPECT_EQ(envelopes->bookPath(), folder.path("Envelopes/card-list.json"));
    EXPECT_EQ(envelopes->printersPath(), folder.path("Envelopes/printers.json"));
    // A first start makes the folder and the file after the wait.
    EXPECT_TRUE(envelopes->savePending());
    settle();
    EXPECT_TRUE(QFileInfo::exists(bookPath()));

    // A model made on 31 December keeps its year; the next start takes the new one.
    today = QDate(2026, 1, 1);
    EXPECT_EQ(envelopes->year(), 2025);
    start();
    EXPECT_EQ(envelopes->year(), 2026);
}

TEST_F(EnvelopeFixture, TheStoredCardListAndPrinterSetupsAreRead)
{
    // Both files are written before start(), because the model reads them as it is made.
    EnvelopeBook book;
    book.addresses = {person("Ann Lee")};
    book.design.motif = EnvelopeMotif::holly;
    ASSERT_TRUE(book.save(bookPath()));
    EnvelopePrinters printers;
    // The setup carries a turned feed and offsets of 3 and -2, none of them likely defaults, so
    // values lost on the way would show in the comparison.
    printers.set(QStringLiteral("Office"), {EnvelopeFeed::turnedLeft, 3, -2});
    ASSERT_TRUE(printers.save(folder.path("Envelopes/printers.json")));

    start();
    EXPECT_EQ(envelopes->book(), book);
    EXPECT_EQ(envelopes->printers(), printers);
    EXPECT_EQ(envelopes->design().motif, EnvelopeMotif::holly);
}

// A row is visible when it passes both the filter for the model's year and the search. The search
// is trimmed of spaces and tabs, ignores case and looks for a part of a field.
TEST_F(ListFixture, FilterAndSearchChooseTheVisibleRows)
{
    struct Case {
        Filter filter;
        QString search;
        QStringList expected;
        const char* why;
    };
    // For example, "NE" finds Bob through "Stone" and Cy through "Pine", while "marsh &" can match
    // Cy's organisation but not his name. "7b" occurs only in Ann's unit and so finds nobody.
    const QList<Case> cases = {
        {Filter::everyone, "", {"Ann Lee", "Bob Stone", "Cy Marsh"}, "everyone, in list order"},
        {Filter::everyone, " \t ", {"Ann Lee", "Bob Stone", "Cy Marsh"}, "spaces and tabs only match all"},
        {Filter::notSent, "", {"Bob Stone", "Cy Marsh"}, "a mark of another year does not count"},
        {Filter::sent, "", {"Ann Lee"}, "sent this year"},
        {Filter::receivedNotSent, "", {"Bob Stone"}, "sent and received is hidden"},
        {Filter::everyone, "7b", {}, "the unit is not searched"},
        {Filter::everyone, "OAK", {"Ann Lee"}, "the street is, ignoring case"},
        {Filter::everyone, "  marsh &", {"Cy Marsh"}, "name or organisation, trimmed"},
        {Filter::everyone, "9730", {"Bob Stone"}, "ZIP"},
        {Filter::everyone, "typed", {}, "the source is not searched"},
        {Filter::everyone, "ÖSTER", {"Cy Marsh"}, "letters beyond ASCII are lower-cased too"},
        {Filter::everyone, "REICH", {"Cy Marsh"}, "an ASCII search in a field that is not ASCII"},
        {Filter::everyone, "NE", {"Bob Stone", "Cy Marsh"}, "every match, in list order"},
        {Filter::everyone, "\nann", {}, "line breaks are not trimmed"},
        {Filter::sent, "bob", {}, "filter and search together"},
    };
    // Filter and search are both set for each case, so nothing carries over from the one before.
    for (const Case& c : cases) {
        envelopes->setFilter(c.filter);
        envelopes->setSearch(c.search);
        EXPECT_EQ(visibleNames(), c.expected) << c.why;
    }
}

// Targets are the selected addresses that are visible or, when there are none, the whole visible
// list. The current address is the first target.
TEST_F(ListFixture, TargetsAndCurrentAddressFollowTheVisibleSelection)
{
    // Nothing selected: every visible address; the first is current.
    EXPECT_EQ(envelopes->targets().size(), 3);
    EXPECT_EQ(envelopes->currentAddress()->id, ann.id);

    // The selection is a set and has no order of its own; Bob comes before Cy because the list has
    // them so.
    envelopes->setSelection({cy.id, bob.id});
    QList<PostalAddress> targets = envelopes->targets();
    ASSERT_EQ(targets.size(), 2);
    EXPECT_EQ(targets[0].id, bob.id); // visible order, not selection order
    EXPECT_EQ(envelopes->currentAddress()->id, bob.id);

    // Only hidden addresses selected: the whole visible list.
    envelopes->setSelection({ann.id});
    // Ann is sent in 2025, so this filter hides the one selected address. The targets fall back to
    // Bob and Cy instead of becoming empty.
    envelopes->setFilter(Filter::notSent);
    EXPECT_EQ(envelopes->targets().size(), 2);
    EXPECT_EQ(envelopes->currentAddress()->id, bob.id);

    // Three selected, one hidden: the two visible.
    envelopes->setSelection({ann.id, bob.id, cy.id});
    EXPECT_EQ(envelopes->targets().size(), 2);

    // Three addresses are still selected, but none is visible. The fallback is then empty too, and
    // so is the current address.
    envelopes->setSearch(QStringLiteral("nobody"));
    EXPECT_TRUE(envelopes->targets().isEmpty());
    EXPECT_FALSE(envelopes->currentAddress());
}

// A mark holds sent and received separately for each year. Setting one half must leave the other
// alone, and no mark may add a step to the undo stack.
TEST_F(ListFixture, MarksChangeTheListYearAndAreNoUndoSteps)
{
    const int steps = stack.count();
    // Bob already has received for 2025 and ends with both. Cy's earlier mark is of 2024, so his
    // 2025 mark has sent alone.
    envelopes->setSent(true, {bob.id, cy.id});
    EXPECT_EQ(envelopes->book().cards.mark(bob.id, 2025), (CardMark{true, true}));
    EXPECT_EQ(envelopes->book().cards.mark(cy.id, 2025), (CardMark{true, false}));
    envelopes->setSent(false, {ann.id});
    EXPECT_EQ(envelopes->book().cards.mark(ann.id, 2025), (CardMark{false, true}));
    envelopes->setReceived(false, ann.id);
    // Once both halves are cleared, the mark equals that of an address never marked.
    EXPECT_EQ(envelopes->book().cards.mark(ann.id, 2025), CardMark{});
    EXPECT_TRUE(envelopes->savePending());

    // Marks go to the year shown.
    envelopes->setYear(2024);
    envelopes->setReceived(true, bob.id);
    EXPECT_EQ(envelopes->book().cards.mark(bob.id, 2024), (CardMark{false, true}));
    EXPECT_EQ(stack.count(), steps);
}

// The selection is made from the whole list, not from the visible rows: "zzz" matches nobody, yet
// Bob and Cy are selected. Cy counts as not sent because his mark is of 2024.
TEST_F(ListFixture, SelectNotSentShowsEveryoneAndKeepsTheSearch)
{
    envelopes->setFilter(Filter::sent);
    envelopes->setSearch(QStringLiteral("zzz"));
    envelopes->selectNotSent();
    EXPECT_EQ(envelopes->filter(), Filter::everyone);
    EXPECT_EQ(envelopes->search(), QStringLiteral("zzz"));
    EXPECT_EQ(envelopes->selection(), (QSet<QUuid>{bob.id, cy.id}));
}

TEST_F(ListFixture, ChangesAreSignalledOncePerNewValue)
{
    QSignalSpy spy(envelopes, &EnvelopeModel::changed);
    QSignalSpy bench(model.get(), &BenchModel::changed);
    // Six setter calls follow and five signals are expected, because the second setFilter brings
    // no new value.
    envelopes->setFilter(Filter::sent);
    envelopes->setFilter(Filter::sent);
    envelopes->setSearch(QStringLiteral("a"));
    envelopes->setPreviewFlap(true);
    envelopes->setShowReturnEditor(true);
    envelopes->setJustPrinted(QList<QUuid>{ann.id});
    ASSERT_EQ(spy.size(), 5);
    EXPECT_EQ(spy[0][0].value<EnvelopeModel::Property>(), EnvelopeModel::Property::filter);

    // A book change also tells the editor model's views.
    spy.clear();
    EnvelopeDesign design = envelopes->design();
    design.capitals = true;
    envelopes->setDesign(design);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][0].value<EnvelopeModel::Property>(), EnvelopeModel::Property::book);
    EXPECT_TRUE(envelopes->book().design.capitals);
    // The editor model may signal other properties too, so the test looks for one with the
    // envelopes property and doesn't count them.
    bool told = false;
    for (const auto& call : bench)
        told = told || call[0].value<BenchModel::Property>() == BenchModel::Property::envelopes;
    EXPECT_TRUE(told);
}

TEST_F(ListFixture, ManyChangesWriteTheLastStateOnceTheWaitIsOver)
{
    // The list from SetUp has to be on disk first, since the start() below reads it again, this
    // time with the longer delay.
    settle();
    saveDelay = 300ms;
    start();
    // The value alternates and the last pass, i = 9, sets sent to true. The stored mark still has
    // Bob unsent, so the check after 100 ms of the 300 ms wait can tell the two apart.
    for (int i = 0; i < 10; ++i)
        envelopes->setSent(i % 2 == 1, {bob.id});
    const EnvelopeBook last = envelopes->book();
    QTest::qWait(100);
    EXPECT_NE(stored().cards.mark(bob.id, 2025), last.cards.mark(bob.id, 2025)); // not yet written
    settle();
    EXPECT_EQ(stored(), last);

    // An equal assignment schedules a save too.
    envelopes->setBook(envelopes->book());
    EXPECT_TRUE(envelopes->savePending());
}

TEST_F(ListFixture, APendingSaveIsWrittenWhenTheWindowClosesOrTheAppQuits)
{
    settle();
    // A wait of a minute is far longer than the test runs, so the write found on disk must come
    // from the flush and not from the timer.
    saveDelay = 60s;
    start();
    envelopes->setSent(true, {bob.id});
    EXPECT_TRUE(envelopes->savePending());
    model->flushPendingSave(); // what closing the window and quitting call
    EXPECT_FALSE(envelopes->savePending());
    EXPECT_TRUE(stored().cards.mark(bob.id, 2025).sent);
}

TEST_F(EnvelopeFixture, ADamagedCardListIsKeptAsideOnceAndTheUserIsTold)
{
    // This is valid JSON, but the address has nothing beyond a name. The decoder refuses the whole
    // list instead of loading part of it.
    const QByteArray damaged = R"({"addresses": [{"name": "Ann"}]})";
    folder.write("Envelopes/card-list.json", damaged);
    // The first aside name is taken, so the damaged file must go to "card-list.json.bad 2" and
    // leave the earlier copy untouched.
    folder.write("Envelopes/card-list.json.bad", "an earlier copy");
    start();
    EXPECT_TRUE(envelopes->book().addresses.isEmpty());
    EXPECT_EQ(folder.read("Envelopes/card-list.json"), damaged); // nothing written yet
    // The move happens with the first save, not while reading. Up to here the damaged file is
    // still in its place.
    settle();

    EXPECT_EQ(folder.read("Envelopes/card-list.json.bad"), "an earlier copy");
    EXPECT_EQ(folder.read("Envelopes/card-list.json.bad 2"), damaged);
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("The card list couldn’t be read"));
    EXPECT_TRUE(model->message()->detail.startsWith(QStringLiteral("It was kept as “card-list.json.bad 2” in the folder “")))
        << model->message()->detail.toStdString();
    // The path now holds a new list that can be read, so the next start finds nothing damaged.
    EXPECT_TRUE(EnvelopeBook::decode(folder.read("Envelopes/card-list.json")).has_value());

    // Later saves write in place and say nothing.
    model->setMessage(std::nullopt);
    envelopes->addAddress();
    settle();
    EXPECT_FALSE(model->message());
    EXPECT_FALSE(QFileInfo::exists(folder.path("Envelopes/card-list.json.bad 3")));
    EXPECT_EQ(stored().addresses.size(), 1);
}

TEST_F(EnvelopeFixture, ADamagedCardListThatCannotBeMovedIsNeverWrittenOver)
{
    const QByteArray damaged = "{not json";
    folder.write("Envelopes/card-list.json", damaged);
    // Every name beside it is taken.
    for (int n = 1; n <= Files::maxAsideCopies; ++n)
        folder.write(QStringLiteral("Envelopes/card-list.json.bad") + (n == 1 ? QString() : u' ' + QString::number(n)),
                     "x");
    start();
    settle();
    // Without a name to move it to, the save has to give up before writing; the user's damaged
    // list would otherwise be lost.
    EXPECT_EQ(folder.read("Envelopes/card-list.json"), damaged);
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("The card list couldn’t be saved"));
    // Where it is and what to do, with no word of free space, which is no help.
    EXPECT_EQ(model->message()->detail,
              QStringLiteral("“card-list.json” couldn’t be read, and there’s no free name to keep it under in the "
                             "folder “%1”: “card-list.json.bad” to “card-list.json.bad 100” are all taken. Nothing was "
                             "written over it. Move it, or those copies, elsewhere to keep them.")
                  .arg(QDir::toNativeSeparators(folder.path("Envelopes"))));

    // Each later save tries again; once a name is free the file moves.
    QFile::remove(folder.path("Envelopes/card-list.json.bad 7"));
    envelopes->addAddress();
    settle();
    EXPECT_EQ(folder.read("Envelopes/card-list.json.bad 7"), damaged);
    EXPECT_EQ(stored().addresses.size(), 1);
}

TEST_F(EnvelopeFixture, AFailedWriteIsReportedAndTheNextChangeTriesAgain)
{
    start();
    settle();
    // A folder where the file should be: the write fails, the book stays.
    QFile::remove(bookPath());
    ASSERT_TRUE(QDir().mkpath(bookPath()));
    envelopes->addAddress();
    settle();
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("The card list couldn’t be saved"));
    EXPECT_TRUE(model->message()->detail.endsWith(QStringLiteral(" Check this computer has free space.")));
    EXPECT_EQ(envelopes->book().addresses.size(), 1);

    ASSERT_TRUE(QDir(bookPath()).removeRecursively());
    // The address added during the failure is still in memory, so this save writes two.
    envelopes->addAddress();
    settle();
    EXPECT_EQ(stored().addresses.size(), 2);
}

TEST_F(EnvelopeFixture, AFullDiskIsToldInSentences)
{
    start();
    settle();
    // The change is made before the disk fills, so the save is pending when settle() runs under
    // the limit.
    envelopes->addAddress();
    {
        // The system's reason has no full stop of its own.
        const TestSupport::DiskFullAt full(8);
        ASSERT_TRUE(full.set());
        settle();
    }
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("The card list couldn’t be saved"));
    // The disk may fill before the save's lock is taken, or after.
    const QString detail = model->message()->detail;
    // The system's reason is followed by a full stop and a space, so it doesn't run into the
    // advice after it.
    EXPECT_TRUE(detail.contains(Files::systemReason(EFBIG) + QStringLiteral(". "))) << detail.toStdString();
    EXPECT_TRUE(detail.endsWith(QStringLiteral(" Check this computer has free space."))) << detail.toStdString();
}

// Adding an address is one undo step that covers the whole book. Marks and design changes make no
// steps of their own, so they go and come back with it.
TEST_F(ListFixture, UndoBringsBackTheWholeCardListAndTheTab)
{
    envelopes->addAddress();
    ASSERT_EQ(envelopes->book().addresses.size(), 4);
    const QUuid added = envelopes->book().addresses.last().id;
    envelopes->setSent(true, {added});
    EnvelopeDesign design = envelopes->design();
    design.motif = EnvelopeMotif::star;
    envelopes->setDesign(design);
    // The mark and the star motif came after the address, yet the top step is still the adding.
    ASSERT_EQ(stack.undoText(), QStringLiteral("Add Address"));

    // Leaves the tab so that the undo has to bring the envelopes back into view.
    model->setTab(BenchModel::Tab::design);
    stack.undo();
    EXPECT_EQ(envelopes->book().addresses.size(), 3);
    EXPECT_FALSE(envelopes->book().cards.mark(added, 2025).sent); // the mark goes too
    EXPECT_EQ(envelopes->design().motif, EnvelopeMotif::none);   // and the design change
    EXPECT_EQ(model->tab(), BenchModel::Tab::envelopes);
    EXPECT_TRUE(envelopes->savePending());

    // Redo brings back the book as it was just before the undo, not as it was right after the
    // address was added; otherwise the mark and the star would be lost.
    stack.redo();
    EXPECT_EQ(envelopes->book().addresses.size(), 4);
    EXPECT_TRUE(envelopes->book().cards.mark(added, 2025).sent);
    EXPECT_EQ(envelopes->design().motif, EnvelopeMotif::star);
    // Selection, filter and search are not undone.
    EXPECT_EQ(envelopes->selection(), QSet<QUuid>{added});
}

// With no stack to push to, the change must be made directly. Removing an empty set of ids takes
// nothing away, so the one address stays.
TEST_F(EnvelopeFixture, WithoutAnUndoStackEditsStillHappen)
{
    start(false);
    envelopes->addAddress();
    envelopes->remove({});
    EXPECT_EQ(envelopes->book().addresses.size(), 1);
    EXPECT_EQ(stack.count(), 0);
}
