// Address edits and imports on the envelope model: adding, removing and
// tidying as undo steps, editing in place, and imports from files and the
// Spreadsheet tab ending in one merge with its summary.
#include "EnvelopeSupport.h"

#include "Addresses/AddressImport.h"
#include "Addresses/AddressTidy.h"
#include "Import/SpreadsheetTable.h"
#include "Import/XLSX.h"
#include "Import/tests/ZipBuilder.h"

#include <QFile>
#include <QLocale>
#include <functional>

using namespace EnvelopeTest;
using namespace Tagsmith;
using namespace VodudAde;

namespace {

using Filter = CardList::Filter;

// The tests drive a started envelope model through its own calls and read the outcome from three
// places: the book, the undo stack and the message. A freshly started book holds no addresses, and
// the tests that import without calling setAddresses() first rely on that for their counts.
struct EditFixture : EnvelopeFixture {
    void SetUp() override { start(); }

    // Works on a copy of the whole book, so the return address and the sent marks stay as they
    // were. Tests that count undo steps read stack.count() after this call, so whatever it does to
    // the stack doesn't enter their sums.
    void setAddresses(const QList<PostalAddress>& addresses)
    {
        EnvelopeBook book = envelopes->book();
        book.addresses = addresses;
        envelopes->setBook(book);
    }
    QString writeFile(const QString& name, const QByteArray& data)
    {
        folder.write(name, data);
        return folder.path(name);
    }
    // An import is read in the background, so the message and the book mean nothing until
    // waitForReads() returns. A failed ASSERT here leaves only this helper: the calling test
    // carries on, and checks the message for itself.
    void importAndWait(const QString& path)
    {
        // The shown name travels apart from the path. It is what appears in the message's title
        // and in each address's source.
        envelopes->importFile(path, QFileInfo(path).fileName());
        ASSERT_TRUE(waitForReads());
    }
};

// Twelve guests; Ann, Bob and Cy are on the list already, Dee and Eve have no ZIP.
QByteArray guests()
{
    QByteArray csv = "Name,Address,City,State,ZIP\n"
                     "Ann Lee,12 Oak St,Portland,OR,97201\n"
                     "Bob Stone,4 Elm Rd,Salem,OR,97301\n"
                     "Cy Marsh,9 Pine Ave,Eugene,OR,97401\n"
                     "Dee Park,3 Ash Ct,Bend,OR,\n"
                     "Eve Hall,8 Fir Ln,Medford,OR,\n";
    // Five rows above and seven here make twelve. A single digit keeps the ZIPs at five figures,
    // 97361 to 97367, and every guest gets a street of their own, so none matches another in a
    // merge.
    for (int i = 1; i <= 7; ++i)
        csv += QStringLiteral("Guest %1,%1 Bay Rd,Newport,OR,9736%1\n").arg(i).toUtf8();
    return csv;
}

} // namespace

TEST_F(EditFixture, AddAddressShowsAndSelectsTheNewTypedAddress)
{
    setAddresses({person("Ann Lee")});
    // Either setting alone would hide the new address: it isn't marked sent, and “New Address”
    // doesn't contain “ann”. Adding has to reset both, or the selected row would not be visible.
    envelopes->setFilter(Filter::sent);
    envelopes->setSearch(QStringLiteral("ann"));
    envelopes->addAddress();

    ASSERT_EQ(envelopes->book().addresses.size(), 2);
    const PostalAddress added = envelopes->book().addresses.last();
    EXPECT_EQ(added.name, QStringLiteral("New Address"));
    EXPECT_EQ(added.source, QStringLiteral("Typed"));
    EXPECT_TRUE(added.street.isEmpty() && added.city.isEmpty() && added.zip.isEmpty());
    EXPECT_FALSE(added.contactID);
    EXPECT_EQ(envelopes->filter(), Filter::everyone);
    EXPECT_TRUE(envelopes->search().isEmpty());
    EXPECT_EQ(envelopes->selection(), QSet<QUuid>{added.id});
    EXPECT_EQ(envelopes->currentAddress()->id, added.id);
    EXPECT_EQ(stack.undoText(), QStringLiteral("Add Address"));
}

TEST_F(EditFixture, RemovingDropsMarksAndSelectionAndUndoBringsThemBack)
{
    const PostalAddress ann = person("Ann Lee"), bob = person("Bob Stone", "4 Elm Rd");
    setAddresses({ann, bob});
    envelopes->setSent(true, {ann.id, bob.id});
    // A mark left over from an earlier removal goes too.
    const QUuid gone = QUuid::createUuid();
    // The id belongs to no address, so this mark can only go if removal clears the marks of
    // everything unlisted, not just of the ids it is given.
    envelopes->setSent(true, {gone});
    envelopes->setSelection({ann.id});

    envelopes->remove({ann.id});
    EXPECT_EQ(stack.undoText(), QStringLiteral("Remove Address"));
    ASSERT_EQ(envelopes->book().addresses.size(), 1);
    EXPECT_EQ(envelopes->book().addresses[0].id, bob.id);
    EXPECT_FALSE(envelopes->book().cards.mark(ann.id, 2025).sent);
    EXPECT_FALSE(envelopes->book().cards.mark(gone, 2025).sent);
    // Bob's mark staying shows that the clearing goes by who is still listed and doesn't empty the
    // whole year.
    EXPECT_TRUE(envelopes->book().cards.mark(bob.id, 2025).sent);
    EXPECT_TRUE(envelopes->selection().isEmpty());

    stack.undo();
    ASSERT_EQ(envelopes->book().addresses.size(), 2);
    // Undo puts Ann back at her old place with every field equal, not at the end of the list.
    EXPECT_EQ(envelopes->book().addresses[0], ann);
    EXPECT_TRUE(envelopes->book().cards.mark(ann.id, 2025).sent);

    // Names: one id (even one no longer listed) or several; none does nothing.
    const int steps = stack.count();
    envelopes->remove({});
    EXPECT_EQ(stack.count(), steps);
    envelopes->remove({QUuid::createUuid()});
    EXPECT_EQ(stack.undoText(), QStringLiteral("Remove Address"));
    envelopes->remove({ann.id, bob.id});
    EXPECT_EQ(stack.undoText(), QStringLiteral("Remove Addresses"));
    EXPECT_TRUE(envelopes->book().addresses.isEmpty());
}

TEST_F(EditFixture, TidyingAnEmptySetTidiesEveryAddressAsOneStep)
{
    // Each field needs a different repair: stray spaces and small letters in the name, a unit
    // written into the street, and a state spelled out.
    PostalAddress a = person("  ann   lee ", "12 oak st apt 4", "portland", "97201");
    a.state = QStringLiteral("oregon");
    PostalAddress b = person("BOB STONE", "4 elm rd", "salem", "97301");
    setAddresses({a, b});
    const int steps = stack.count();

    // Naming one id must leave the other address exactly as typed, untidy as it is.
    envelopes->tidy({b.id});
    EXPECT_EQ(envelopes->book().addresses[0], a);
    EXPECT_EQ(envelopes->book().addresses[1], AddressTidy::tidy(b));

    // An empty set means every address here, while for remove() it means none. Code that passes a
    // selection on must keep the two apart.
    envelopes->tidy({});
    // One step for tidying Bob and one for tidying the whole list, however many addresses the
    // second one touched.
    EXPECT_EQ(stack.count(), steps + 2);
    EXPECT_EQ(stack.undoText(), QStringLiteral("Tidy Addresses"));
    const PostalAddress tidied = envelopes->book().addresses[0];
    EXPECT_EQ(tidied, AddressTidy::tidy(a));
    // The literal values back up the comparison with AddressTidy::tidy(), which would still hold
    // if the tidying itself changed its results.
    EXPECT_EQ(tidied.state, QStringLiteral("OR"));
    EXPECT_EQ(tidied.unit, QStringLiteral("Apt 4"));

    // Tidying what is tidy is a step all the same.
    envelopes->tidy({});
    EXPECT_EQ(stack.count(), steps + 3);
}

TEST_F(EditFixture, UpdateReplacesInPlaceWithoutAnUndoStep)
{
    const PostalAddress ann = person("Ann Lee");
    setAddresses({ann, person("Bob Stone", "4 Elm Rd")});
    // Setting the addresses can leave a save waiting. It has to be finished first, or the
    // savePending() checks below could not tell whether update() asked for one.
    settle();
    const int steps = stack.count();

    envelopes->update(ann); // equal: nothing, not even a save
    EXPECT_FALSE(envelopes->savePending());
    PostalAddress stranger = person("Nobody");
    envelopes->update(stranger); // not listed
    EXPECT_FALSE(envelopes->savePending());

    PostalAddress changed = ann;
    changed.city = QStringLiteral("Shelbyville");
    envelopes->update(changed);
    // The address is found by its id, so the edit lands in the same row and the id survives it.
    EXPECT_EQ(envelopes->address(ann.id)->city, QStringLiteral("Shelbyville"));
    EXPECT_EQ(envelopes->book().addresses[0].id, ann.id);
    EXPECT_TRUE(envelopes->savePending());
    EXPECT_EQ(stack.count(), steps);
    // Asking for an id that isn't listed gives an empty result, so callers must check before they
    // read from it.
    EXPECT_FALSE(envelopes->address(QUuid::createUuid()));

    // A pasted document keeps what an import would, here and in the return address.
    changed.street = QStringLiteral("Maple Rd ").repeated(4000);
    // Nine characters repeated 4,000 times make 36,000, far over the limit. The text is plain
    // ASCII, so left(), which counts UTF-16 units, cuts at the same place as a count of
    // characters.
    envelopes->update(changed);
    EXPECT_EQ(envelopes->address(ann.id)->street, changed.street.left(EnvelopeModel::maxFieldLength));
    envelopes->setReturnAddress(changed);
    EXPECT_EQ(envelopes->book().returnAddress.street, changed.street.left(EnvelopeModel::maxFieldLength));
}

TEST_F(EditFixture, AFileImportedTwiceSaysWhatHappenedEachTime)
{
    // These three agree with the first three rows of guests() in name, street, city and ZIP, which
    // makes them the “already on the list” part of the summary.
    setAddresses({person("Ann Lee", "12 Oak St", "Portland", "97201"), person("Bob Stone", "4 Elm Rd", "Salem", "97301"),
                  person("Cy Marsh", "9 Pine Ave", "Eugene", "97401")});
    envelopes->setFilter(Filter::sent);
    const QString path = writeFile("guests.csv", guests());
    const int steps = stack.count();

    importAndWait(path);
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("Imported from “guests.csv”"));
    EXPECT_EQ(model->message()->kind, BenchModel::Message::Kind::note) << "work done, no warning";
    // Twelve rows less the three listed leave nine added: Dee, Eve and the seven numbered guests.
    // The two that need a look are Dee and Eve, whose ZIP is empty.
    EXPECT_EQ(model->message()->detail,
              QStringLiteral("9 added, 3 already on the list. 2 need a look (an orange mark in the list): a missing "
                             "ZIP, street or city."));
    EXPECT_EQ(envelopes->book().addresses.size(), 12);
    EXPECT_EQ(envelopes->book().addresses.last().source, QStringLiteral("guests.csv"));
    EXPECT_EQ(envelopes->filter(), Filter::everyone);
    EXPECT_EQ(stack.count(), steps + 1);
    EXPECT_EQ(stack.undoText(), QStringLiteral("Import Addresses"));

    importAndWait(path);
    // All twelve rows now match. The two without a ZIP are still reported although nothing was
    // added, so that count isn't limited to new addresses.
    EXPECT_EQ(model->message()->detail,
              QStringLiteral("0 added, 12 already on the list. 2 need a look (an orange mark in the list): a missing "
                             "ZIP, street or city."));
    EXPECT_EQ(stack.count(), steps + 2); // a step all the same
    EXPECT_EQ(envelopes->book().addresses.size(), 12);

    // The first undo takes back the import that added nothing, the second the nine addresses,
    // which leaves the three set at the start.
    stack.undo();
    stack.undo();
    EXPECT_EQ(envelopes->book().addresses.size(), 3);
}

TEST_F(EditFixture, ImportFailuresAndEmptyImportsChangeNothing)
{
    struct Case {
        QString name;
        QByteArray data;
        QString title;
        QString detail; // empty: any
    };
    // Two kinds of failure are told apart by title: files that can be read but hold no address,
    // through blank rows or unknown columns, and files that can't be read as a table at all. The
    // photo's length is given as 16 because its zero bytes would otherwise end the string early.
    const QList<Case> cases = {
        {"empty.csv", "Name,Address,City\n,,\n", "No addresses found in “empty.csv”",
         "Rows need a name or a street. Check the file has a header row (Name, Address, City, State, ZIP) and try "
         "again."},
        {"notes.csv", "Colour,Size\nred,4\n", "No addresses found in “notes.csv”", ""},
        {"photo.csv", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "“photo.csv” couldn’t be imported",
         BenchModel::notASpreadsheetMessage()},
        {"book.xlsx", "PK\x03\x04 not really a workbook", "“book.xlsx” couldn’t be imported", ""},
        // More text than a table may hold: told in words about addresses.
        {"crowded.xlsx", Testing::crowdedWorkbook("Address"), "“crowded.xlsx” couldn’t be imported",
         AddressImport::workbookRefusal(XLSX::Failure{SpreadsheetTable::textRefusal(), true})},
    };
    const int steps = stack.count();
    for (const Case& c : cases) {
        // Without this, the message of the case before could pass for this one's.
        model->setMessage(std::nullopt);
        importAndWait(writeFile(c.name, c.data));
        ASSERT_TRUE(model->message()) << c.name.toStdString();
        EXPECT_EQ(model->message()->title, c.title);
        EXPECT_EQ(model->message()->kind, BenchModel::Message::Kind::warning);
        if (!c.detail.isEmpty()) {
            EXPECT_EQ(model->message()->detail, c.detail);
        }
        EXPECT_FALSE(model->message()->detail.isEmpty());
        EXPECT_FALSE(model->message()->detail.contains(QStringLiteral("labels"))) << c.name.toStdString();
    }
    model->setMessage(std::nullopt);
    // Nothing was written under this name, so opening it fails. The title is the one used for
    // unreadable contents.
    importAndWait(folder.path("missing.csv"));
    EXPECT_EQ(model->message()->title, QStringLiteral("“missing.csv” couldn’t be imported"));
    EXPECT_TRUE(envelopes->book().addresses.isEmpty());
    // A failed import leaves no undo step, unlike one whose addresses are all on the list already,
    // which does.
    EXPECT_EQ(stack.count(), steps);
}

TEST_F(EditFixture, AWideTextIsReadARowAtATimeWithoutPadding)
{
    // 3,000 rows that one 4,000-cell record would widen to 12,000,000 cells
    // in a table: read a row at a time, none is padded, and nothing refuses.
    QByteArray csv = "Name,Address,City\n";
    // 3,999 commas separate 4,000 cells. The row has a name, which is enough for an address, so it
    // counts as one beside the 3,000 below: 3,001 in all.
    csv += "Zed" + QByteArray(3999, ',') + "x\n";
    for (int i = 0; i < 3000; ++i)
        csv += "Ann " + QByteArray::number(i) + ",1 Main St,Springfield\n";
    importAndWait(writeFile("wide.csv", csv));
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("Imported from “wide.csv”"));
    EXPECT_EQ(envelopes->book().addresses.size(), 3001);
}

// Every way a file's addresses reach the card list says what was left out,
// in the words the commands use, around each bound: a workbook's 100,000
// rows (the sheet's rows past them), the 10,000 addresses an import takes,
// and a text holding more than a label table may, which is read a row at a
// time and never refused in a label table's words.
TEST_F(EditFixture, AnImportSaysWhatWasLeftOutAroundEachBound)
{
    // A workbook of `sheetRows` rows, the header's included; each address
    // is named by its row, so none is already on the list.
    const auto workbook = [](qsizetype sheetRows) {
        // A cell that points into the shared strings by index: 0 to 4 are the headings, 5 to 8 the
        // street, city, state and ZIP that all rows have in common.
        const auto shared = [](int index) {
            return "<c t=\"s\"><v>" + QByteArray::number(index) + "</v></c>";
        };
        QByteArray rows = "<row>" + shared(0) + shared(1) + shared(2) + shared(3) + shared(4) + "</row>";
        rows.reserve(sheetRows * 96);
        // Starts at 2 because the header is row 1, so 100,000 sheet rows hold 99,999 addresses.
        for (qsizetype r = 2; r <= sheetRows; ++r)
            rows += "<row><c><v>" + QByteArray::number(r) + "</v></c>" + shared(5) + shared(6) + shared(7) + shared(8)
                  + "</row>";
        return Testing::buildZip({
            Testing::ZipMember("xl/workbook.xml", R"(<workbook><sheets><sheet name="Guests"/></sheets></workbook>)"),
            Testing::ZipMember("xl/sharedStrings.xml",
                               "<sst><si><t>Name</t></si><si><t>Address</t></si><si><t>City</t></si><si><t>State</t>"
                               "</si><si><t>ZIP</t></si><si><t>1 Main St</t></si><si><t>Portland</t></si><si><t>OR"
                               "</t></si><si><t>97201</t></si></sst>"),
            Testing::ZipMember("xl/worksheets/sheet1.xml",
                               "<worksheet><sheetData>" + rows + "</sheetData></worksheet>", 0),
        });
    };
    // A text of `rows` addresses, each with a note of `note` characters.
    const auto text = [](qsizetype rows, qsizetype noteSize = 100) {
        const QByteArray note(noteSize, 'w');
        QByteArray csv = "Name,Address,City,State,ZIP,Note\n";
        // The 40 covers the rest of a row: 29 fixed characters, the line break and up to ten
        // digits.
        csv.reserve(rows * (note.size() + 40));
        for (qsizetype r = 2; r <= rows + 1; ++r)
            csv += QByteArray::number(r) + ",1 Main St,Portland,OR,97201," + note + "\n";
        return csv;
    };
    // The expected words come from the workbook reader's own message, with a space in front
    // because they follow another sentence. The result is dereferenced unchecked, so pass only
    // counts that give a message, as 1 and 50,000 do here.
    const auto rowsLeftOut = [](std::int64_t rows) {
        return u' ' + *XLSX::LeftOut{rows, 0}.message(QLocale());
    };
    const QString tenThousand = QStringLiteral("10000 added. Only the first 10000 were read.");
    struct Case {
        const char* name;
        // A function rather than the bytes, so that each large file is built only when its turn
        // comes.
        std::function<QByteArray()> make;
        QString detail;
        qsizetype kept = 10'000;
    };
    // Every workbook here holds more than 10,000 addresses, so the address limit is always
    // reported; rows left out are added only past 100,000, as 150,000 − 100,000 = 50,000. Among
    // the texts, exactly 10,000 fits without a remark and 10,001 doesn't. The last text's row
    // count is the character limit divided by 10,000, rounded down, plus one, so its notes alone,
    // at 10,000 characters each, always exceed that limit.
    const Case cases[] = {
        {"under.xlsx", [&] { return workbook(99'999); }, tenThousand},
        {"at.xlsx", [&] { return workbook(100'000); }, tenThousand},
        {"over.xlsx", [&] { return workbook(100'001); }, tenThousand + rowsLeftOut(1)},
        {"far.xlsx", [&] { return workbook(150'000); }, tenThousand + rowsLeftOut(50'000)},
        {"under.csv", [&] { return text(9'999); }, QStringLiteral("9999 added."), 9'999},
        {"at.csv", [&] { return text(10'000); }, QStringLiteral("10000 added.")},
        {"over.csv", [&] { return text(10'001); }, tenThousand},
        // More text than a label table may hold, and more rows than a workbook's.
        {"far.csv", [&] { return text(SpreadsheetTable::maxCharacters / 10'000 + 1, 10'000); }, tenThousand},
    };
    for (const Case& c : cases) {
        // The files number their names from 2 and share one street, so addresses left from the
        // case before would count as already on the list and change the summary.
        setAddresses({});
        importAndWait(writeFile(QString::fromLatin1(c.name), c.make()));
        ASSERT_TRUE(model->message()) << c.name;
        EXPECT_EQ(model->message()->title, QStringLiteral("Imported from “%1”").arg(QLatin1String(c.name))) << c.name;
        EXPECT_EQ(model->message()->detail, c.detail) << c.name;
        EXPECT_FALSE(model->message()->detail.contains(QStringLiteral("labels"))) << c.name;
        EXPECT_EQ(envelopes->book().addresses.size(), c.kept) << c.name;
        // Keeps no more than one of these large files on disk at a time.
        QFile::remove(folder.path(QString::fromLatin1(c.name)));
    }
}

TEST_F(EditFixture, AnImportTakesAtMostTenThousandAddressesWithFieldsCut)
{
    QByteArray csv = "Name,Address,City,State,ZIP\n";
    // The name has 1,504 characters. The row is still taken, with the field shortened, and it uses
    // up one of the 10,000 places.
    csv += "Ann " + QByteArray(1500, 'x') + ",1 Main St,Springfield,IL,62704\n";
    for (int i = 0; i < 10'000; ++i)
        csv += "Guest " + QByteArray::number(i) + "," + QByteArray::number(i) + " Bay Rd,Newport,OR,97365\n";
    importAndWait(writeFile("many.csv", csv));
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->detail, QStringLiteral("10000 added. Only the first 10000 were read."));
    ASSERT_EQ(envelopes->book().addresses.size(), 10'000);
    EXPECT_EQ(envelopes->book().addresses[0].name.size(), EnvelopeModel::maxFieldLength);
    // Ann and guests 0 to 9998 fill the 10,000 places, so Guest 9999 is the one dropped.
    EXPECT_EQ(envelopes->book().addresses.last().name, QStringLiteral("Guest 9998"));

    // Characters, not UTF-16 units: a flag is one character of four units.
    QList<PostalAddress> flags{person(QString(1200, u'a'))};
    // 1,200 flags are 4,800 units. Cut by characters, 1,000 flags remain; cut at 1,000 units, only
    // 250 would.
    flags[0].city = QString::fromUtf8("🇨🇦").repeated(1200);
    // Starts as true so that the check below proves capped() wrote to it. The flag tells of
    // addresses dropped from the list; shortened fields, as here, don't set it.
    bool cut = true;
    const QList<PostalAddress> capped = EnvelopeModel::capped(flags, &cut);
    EXPECT_FALSE(cut);
    EXPECT_EQ(capped[0].name.size(), 1000);
    EXPECT_EQ(capped[0].city, QString::fromUtf8("🇨🇦").repeated(1000));
}

TEST_F(EditFixture, TheSpreadsheetTabIsMergedUnderItsSourceName)
{
    const int steps = stack.count();
    envelopes->importSpreadsheetTab(); // no table: nothing at all
    EXPECT_FALSE(model->message());
    EXPECT_EQ(stack.count(), steps);

    // “Street” serves as a heading just as “Address” does in the files above. The table's source
    // name stands in the title where a file's name would.
    model->setTable(SpreadsheetTable({"Name", "Street", "City", "ZIP"},
                                     {{"Ann Lee", "12 Oak St", "Portland", "97201"}}, QStringLiteral("orders.csv")));
    envelopes->importSpreadsheetTab();
    EXPECT_EQ(model->message()->title, QStringLiteral("Imported from “orders.csv”"));
    EXPECT_EQ(model->message()->detail, QStringLiteral("1 added."));
    EXPECT_EQ(envelopes->book().addresses.size(), 1);

    // A table with no source name is called “the Spreadsheet tab” in the title. Bob lacks street,
    // city and ZIP, yet counts once among those that need a look.
    model->setTable(SpreadsheetTable({"Name", "Street", "City"}, {{"Bob", "", ""}}, QString()));
    envelopes->importSpreadsheetTab();
    EXPECT_EQ(model->message()->title, QStringLiteral("Imported from “the Spreadsheet tab”"));
    EXPECT_EQ(model->message()->detail,
              QStringLiteral("1 added. 1 need a look (an orange mark in the list): a missing ZIP, street or city."));
}

TEST_F(EditFixture, MergeCountsContactUpdatesAndSkips)
{
    // The contact ID is what ties the two versions of Ann together: the incoming one has a new id
    // and another street, and without the shared card it would be a different address.
    PostalAddress listed = person("Ann Lee");
    listed.contactID = QStringLiteral("card-1");
    setAddresses({listed});
    PostalAddress moved = listed;
    moved.id = QUuid::createUuid();
    moved.street = QStringLiteral("99 New St");
    PostalAddress same = person("Bob Stone", "4 Elm Rd");
    // The same address given twice is added once. The second copy meets the first, which this very
    // merge has just put on the list. The source is used in the title as passed, while the file
    // and tab imports put theirs in quotation marks.
    envelopes->merge({moved, same, same}, QStringLiteral("Contacts › Family"));
    EXPECT_EQ(model->message()->title, QStringLiteral("Imported from Contacts › Family"));
    EXPECT_EQ(model->message()->detail, QStringLiteral("1 added, 1 updated, 1 already on the list."));
    // The listed id is kept and only the contents change, so sent marks, which are looked up by
    // id, still belong to Ann after the update.
    EXPECT_EQ(envelopes->book().addresses[0].id, listed.id);
    EXPECT_EQ(envelopes->book().addresses[0].street, QStringLiteral("99 New St"));
}

TEST_F(EditFixture, TheOpenPanelLeadsToTheImport)
{
    envelopes->chooseImportFile(); // cancelled
    ASSERT_EQ(panels->asked.size(), 1);
    EXPECT_EQ(panels->asked[0].prompt, QStringLiteral("Import"));
    EXPECT_EQ(panels->asked[0].message,
              QStringLiteral("Choose a CSV or Excel file with a header row: Name (or First and Last Name), Address, "
                             "City, State, ZIP and Country."));
    EXPECT_FALSE(envelopes->reading());

    // From here the panel answers with this file. The list is empty, so all twelve guests are
    // added.
    panels->files = {writeFile("guests.csv", guests())};
    envelopes->chooseImportFile();
    ASSERT_TRUE(waitForReads());
    EXPECT_EQ(model->message()->title, QStringLiteral("Imported from “guests.csv”"));
    EXPECT_EQ(envelopes->book().addresses.size(), 12);
}
