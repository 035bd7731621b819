// Contacts from vCard files made by khard (3.0 and 4.0), abook and by hand
// (2.1): groups, the address of each card, and the envelope model's
// import from contacts with its prompts, refusals and merge.
#include "EnvelopeSupport.h"

#include "Tagsmith/Models/ContactsImport.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QLocale>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace EnvelopeTest;
using namespace Tagsmith;
using namespace VodudAde;

namespace {

// TEST_DATA_DIR is a string literal macro, joined to the rest at compile time. The name may be a
// file or a folder of cards.
QString contacts(const QString& name)
{
    return QStringLiteral(TEST_DATA_DIR "/contacts/") + name;
}

// Keeps order and duplicates, so comparing with a list checks sorting and count as well as who is
// there.
QStringList names(const QList<PostalAddress>& addresses)
{
    QStringList out;
    for (const PostalAddress& address : addresses)
        out << address.name;
    return out;
}

QStringList groupNames(const QList<ContactsImport::Group>& groups)
{
    QStringList out;
    for (const ContactsImport::Group& group : groups)
        out << group.name;
    return out;
}

// Gives the first match. A missing name is recorded as a failure but an empty address is returned,
// so the test carries on; ASSERT_TRUE can't be used in a function that returns a value.
PostalAddress named(const QList<PostalAddress>& addresses, const QString& name)
{
    for (const PostalAddress& address : addresses)
        if (address.name == name)
            return address;
    ADD_FAILURE() << "no " << name.toStdString();
    return {};
}

} // namespace

// Runs one set of expectations over a folder of 3.0 cards and a single 4.0 file, so any difference
// between the versions fails on one of them. SCOPED_TRACE names the source in the failure message.
TEST(ContactsImport, KhardCardsInBothVersionsGiveTheSameAddresses)
{
    for (const QString& source : {contacts("khard-3.0"), contacts("khard-4.0.vcf")}) {
        SCOPED_TRACE(source.toStdString());
        const auto groups = ContactsImport::groups(source);
        ASSERT_TRUE(groups);
        // Everyone comes first, then the groups sorted without regard to case and with numbers by
        // value: "group 2" stands before "Group 10", which plain text order would reverse.
        EXPECT_EQ(groupNames(*groups),
                  (QStringList{"All Contacts", "Abroad", "Alpha", "Family", "group 2", "Group 10", "Work"}));
        EXPECT_TRUE(groups->first().id.isEmpty());
        EXPECT_EQ((*groups)[4].id, QStringLiteral("group 2"));

        const auto all = ContactsImport::addresses(source, ContactsImport::everyone());
        ASSERT_TRUE(all);
        // Family name, then given name; Cy has no postal address.
        EXPECT_EQ(names(*all), (QStringList{"Acme Corp", "Zoë Ångström", "Eve Hall", "Kai Ito", "Ann Lee", "Dee Park",
                                            "Bob Stone"}));
        for (const PostalAddress& address : *all) {
            // The source carries the name of the group that was asked for, not the groups the card
            // belongs to.
            EXPECT_EQ(address.source, QStringLiteral("Contacts › All Contacts"));
            // contactID is optional, so it is tested before its size is read.
            EXPECT_TRUE(address.contactID && address.contactID->size() == 36) << address.name.toStdString();
        }

        const PostalAddress ann = named(*all, "Ann Lee"); // home, not the work address before it
        EXPECT_EQ(ann.organization, QStringLiteral("Lee & Sons"));
        EXPECT_EQ(ann.street, QStringLiteral("12 Oak St"));
        EXPECT_EQ(ann.city, QStringLiteral("Portland"));
        EXPECT_EQ(ann.state, QStringLiteral("OR"));
        EXPECT_EQ(ann.zip, QStringLiteral("97201"));
        EXPECT_TRUE(ann.country.isEmpty()); // "USA"
        EXPECT_EQ(named(*all, "Bob Stone").street, QStringLiteral("4 Elm Rd")); // the only address, a work one
        const PostalAddress dee = named(*all, "Dee Park");
        EXPECT_EQ(dee.street, QStringLiteral("12 Oak St"));
        EXPECT_EQ(dee.unit, QStringLiteral("Building 2 Apt 3"));
        const PostalAddress eve = named(*all, "Eve Hall"); // blank line dropped, padding trimmed, extended part last
        EXPECT_EQ(eve.street, QStringLiteral("12 Oak St"));
        EXPECT_EQ(eve.unit, QStringLiteral("Apt 3 Suite 5"));
        const PostalAddress acme = named(*all, "Acme Corp");
        // When the organisation serves as the name, it isn't repeated in the organization field.
        EXPECT_TRUE(acme.organization.isEmpty());
        EXPECT_EQ(acme.street, QStringLiteral("1 Industrial Way, Unit 4"));
        // Foreign countries are kept, while "USA" and "U.S.A." on the other cards give an empty
        // country.
        EXPECT_EQ(acme.country, QStringLiteral("Canada"));
        const PostalAddress zoe = named(*all, "Zoë Ångström");
        // The semicolon and comma here belong to the street; neither may split it into further
        // parts.
        EXPECT_EQ(zoe.street, QStringLiteral("Calle 5; Núm. 10"));
        EXPECT_EQ(zoe.city, QStringLiteral("Ciudad de México"));
        EXPECT_EQ(zoe.zip, QStringLiteral("06600"));
        EXPECT_EQ(zoe.country, QStringLiteral("Mexico"));
        const PostalAddress kai = named(*all, "Kai Ito"); // labelled "other", in a group
        EXPECT_EQ(kai.street, QStringLiteral("77 Shore Dr"));
        // ZIP codes stay text, or the leading zero of 02134 would be lost.
        EXPECT_EQ(kai.zip, QStringLiteral("02134"));
        EXPECT_TRUE(kai.country.isEmpty()); // "U.S.A."

        // Four of the seven addresses, in the same relative order as in the full list.
        const auto family = ContactsImport::addresses(source, {"Family", "Family"});
        ASSERT_TRUE(family);
        EXPECT_EQ(names(*family), (QStringList{"Zoë Ångström", "Eve Hall", "Ann Lee", "Dee Park"}));
        EXPECT_EQ(family->first().source, QStringLiteral("Contacts › Family"));
        const auto alpha = ContactsImport::addresses(source, {"Alpha", "Alpha"});
        ASSERT_TRUE(alpha);
        // The group exists but none of its members has an address. That is a successful read with
        // an empty list, not an error, and the import test below relies on the difference.
        EXPECT_TRUE(alpha->isEmpty());

        // Read again: the same contact ids, new address ids.
        const auto again = ContactsImport::addresses(source, ContactsImport::everyone());
        ASSERT_TRUE(again);
        // The contact id is what a later import matches on, so it has to survive a second read;
        // the address id is made anew each time.
        for (qsizetype i = 0; i < all->size(); ++i) {
            EXPECT_EQ((*again)[i].contactID, (*all)[i].contactID);
            EXPECT_NE((*again)[i].id, (*all)[i].id);
        }
    }
}

TEST(ContactsImport, AbookCardsWithoutUIDsOrCategories)
{
    const QString source = contacts("abook.vcf");
    const auto groups = ContactsImport::groups(source);
    ASSERT_TRUE(groups);
    // With no categories in the cards, everyone is the only group.
    EXPECT_EQ(*groups, QList<ContactsImport::Group>{ContactsImport::everyone()});

    const auto all = ContactsImport::addresses(source, ContactsImport::everyone());
    ASSERT_TRUE(all);
    // Asserted and not just expected, because the lines below index the first two entries.
    ASSERT_EQ(names(*all), (QStringList{"Lena Fox", "Omar Said"})); // Pat has no address
    const PostalAddress lena = (*all)[0];
    EXPECT_EQ(lena.street, QStringLiteral("9 Birch Ln"));
    EXPECT_EQ(lena.unit, QStringLiteral("Apt 12"));
    EXPECT_EQ(lena.zip, QStringLiteral("78701"));
    EXPECT_TRUE(lena.country.isEmpty());
    EXPECT_EQ((*all)[1].country, QStringLiteral("France"));
    // Without a UID the id comes from the card's text: stable, and never
    // the card's position.
    const auto again = ContactsImport::addresses(source, ContactsImport::everyone());
    // Guards the dereference on the next line.
    ASSERT_TRUE(lena.contactID);
    EXPECT_EQ(lena.contactID->size(), 64);
    EXPECT_EQ((*again)[0].contactID, lena.contactID);
    EXPECT_NE((*all)[1].contactID, lena.contactID);
}

// The accented names, street and city come out right only if each value is decoded in the
// character set its card declares. Sorting again goes by family name: Dupré, Gray, Müller.
TEST(ContactsImport, Version21CardsInTheirCharacterSets)
{
    const QString source = contacts("v21.vcf");
    const auto groups = ContactsImport::groups(source);
    ASSERT_TRUE(groups);
    EXPECT_EQ(groupNames(*groups), (QStringList{"All Contacts", "Abroad", "Family"}));
    const auto all = ContactsImport::addresses(source, ContactsImport::everyone());
    ASSERT_TRUE(all);
    EXPECT_EQ(names(*all), (QStringList{"Françoise Dupré", "Hal Gray", "Jürgen Müller"}));

    const PostalAddress juergen = named(*all, "Jürgen Müller");
    EXPECT_EQ(juergen.street, QStringLiteral("Hauptstraße 5")); // HOME, after a work address
    EXPECT_EQ(juergen.unit, QStringLiteral("Hinterhaus"));
    EXPECT_EQ(juergen.city, QStringLiteral("München"));
    // A country name is kept in the card's own language, not translated.
    EXPECT_EQ(juergen.country, QStringLiteral("Deutschland"));
    EXPECT_EQ(juergen.contactID, QStringLiteral("v21-juergen"));
    const PostalAddress francoise = named(*all, "Françoise Dupré");
    EXPECT_EQ(francoise.organization, QStringLiteral("Atelier Dupré"));
    EXPECT_EQ(francoise.street, QStringLiteral("12 Rue d’Arc, Bât. C")); // a 2.1 comma is text
    const PostalAddress hal = named(*all, "Hal Gray");
    EXPECT_EQ(hal.street, QStringLiteral("400 Lake Shore Dr")); // folded, the blank kept
    EXPECT_EQ(hal.city, QStringLiteral("Chicago"));
    EXPECT_TRUE(hal.country.isEmpty());
}

TEST(ContactsImport, OneCardAtATime)
{
    // One row holds the lines of a card without its BEGIN and END, then the expected fields in
    // order, then the reason, which is printed on failure. In an ADR value the third part is the
    // street and the seventh the country, so "ADR:;;1 Main St;;;;Mexico" fills just those two.
    struct Case {
        QByteArray card;
        QString name, organization, street, unit, country;
        const char* why;
    };
    // In the fourth row "\\n" reaches the parser as a vCard escape. The street splits into "12 Oak
    // St", a blank and "  Apt 3  "; the first line stays the street, the blank goes, and the
    // trimmed rest becomes the unit. The last row does the same with U+2028 and U+0085 in UTF-8.
    // Its literal is broken before "Floor" because the F would otherwise be read as part of the
    // hex escape.
    const QList<Case> cases = {
        {"VERSION:4.0\r\nKIND:org\r\nFN:Lee Bakery\r\nN:Lee;Sam;;;\r\nORG:Lee Bakery Inc;Sales\r\n"
         "ADR:;;1 Main St;;;;\r\n",
         "Lee Bakery Inc", "", "1 Main St", "", "", "KIND org: its organisation is the name"},
        {"VERSION:3.0\r\nN:Lee;Sam;;;\r\nORG:Lee Bakery\r\nADR:;;1 Main St;;;;Mexico\r\n", "Sam Lee", "Lee Bakery",
         "1 Main St", "", "Mexico", "no FN: given and family"},
        {"VERSION:3.0\r\nFN:Sam Lee\r\nADR:;;   ;;;;\r\n", "Sam Lee", "", "", "", "", "a street of spaces"},
        {"VERSION:3.0\r\nFN:Sam Lee\r\nADR;TYPE=WORK:;;9 Work Rd;;;;\r\nADR;TYPE=Home:;;12 Oak St\\n\\n  Apt 3  ;;;;\r\n",
         "Sam Lee", "", "12 Oak St", "Apt 3", "", "home in any case; blank line dropped"},
        {"VERSION:3.0\r\nFN:Sam Lee\r\nADR:;;12 Oak St\xE2\x80\xA8" "Floor 2\xC2\x85Room 4;;;;United States of America\r\n",
         "Sam Lee", "", "12 Oak St", "Floor 2 Room 4", "", "line and next-line separators"},
    };
    for (const Case& c : cases) {
        const VCard::Read read = VCard::read("BEGIN:VCARD\r\n" + c.card + "END:VCARD\r\n");
        ASSERT_EQ(read.cards.size(), 1) << c.why;
        const auto address = ContactsImport::address(read.cards[0], QStringLiteral("Contacts › X"));
        // Holds for the street of spaces too: an ADR line with nothing in it still gives an
        // address, only with empty fields.
        ASSERT_TRUE(address) << c.why;
        EXPECT_EQ(address->name, c.name) << c.why;
        EXPECT_EQ(address->organization, c.organization) << c.why;
        EXPECT_EQ(address->street, c.street) << c.why;
        EXPECT_EQ(address->unit, c.unit) << c.why;
        EXPECT_EQ(address->country, c.country) << c.why;
    }
    // Without any ADR line there is no address at all.
    const VCard::Read none = VCard::read("BEGIN:VCARD\r\nFN:Nobody\r\nEND:VCARD\r\n");
    EXPECT_FALSE(ContactsImport::address(none.cards[0], QString()));
}

TEST(ContactsImport, FoldersKeepTheFirstCardOfAUIDAndHaveLimits)
{
    QTemporaryDir dir;
    // QByteArray has no arg(), so %1 is only a marker that each write replaces by hand.
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:same\r\nFN:%1\r\nADR:;;1 Main St;;;;\r\nEND:VCARD\r\n";
    // An ASSERT in this lambda leaves the lambda, not the test.
    const auto write = [&](const QString& name, const QByteArray& data) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    };
    // The later name is written first, so the result can't come from the order of creation. Both
    // cards share a UID and only the one in a.VCF is kept, which also shows that the extension
    // matches in any case. The text file is passed over although it holds a valid card.
    write("b.vcf", QByteArray(card).replace("%1", "Second"));
    write("a.VCF", QByteArray(card).replace("%1", "First"));
    write("notes.txt", QByteArray(card).replace("%1", "Not a vCard file"));
    auto read = ContactsImport::addresses(dir.path(), ContactsImport::everyone());
    ASSERT_TRUE(read);
    EXPECT_EQ(names(*read), QStringList{"First"});

    // Files beyond the first thousand are left.
    QTemporaryDir many;
    // Five digits with leading zeros make name order equal number order. The cards have no UID and
    // differ in name, so none is dropped as a duplicate and the count depends on the limit alone:
    // five files too many, five reported.
    for (int i = 0; i < ContactsImport::maxFiles + 5; ++i) {
        QFile file(many.filePath(QStringLiteral("%1.vcf").arg(i, 5, 10, QChar(u'0'))));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("BEGIN:VCARD\r\nFN:P" + QByteArray::number(i) + "\r\nADR:;;1 Main St;;;;\r\nEND:VCARD\r\n");
    }
    ContactsImport::LeftOut leftOut;
    read = ContactsImport::addresses(many.path(), ContactsImport::everyone(), &leftOut);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), ContactsImport::maxFiles);
    EXPECT_EQ(leftOut.files, 5);
    // The limit is written in the current locale's number format, so the expected text has to be
    // built the same way.
    EXPECT_EQ(ContactsImport::describe(leftOut),
              QStringLiteral("Only the first %1 files of the folder were read; 5 were left.")
                  .arg(QLocale().toString(ContactsImport::maxFiles)));

    // What isn't a file is skipped at once, not read for ever or 64 MB
    // deep: a pipe never ends, a device never stops giving.
    const QString pipe = dir.filePath("pipe");
    // Nobody writes to this pipe, so simply opening it for reading would hang the test. It is
    // reached through a link, which means the check has to look at the link's target.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(pipe, dir.filePath("c.vcf")));
    ASSERT_TRUE(QFile::link("/dev/urandom", dir.filePath("d.vcf")));
    // Emptied so that the five files counted by the previous read can't appear in this summary.
    leftOut = {};
    read = ContactsImport::addresses(dir.path(), ContactsImport::everyone(), &leftOut);
    ASSERT_TRUE(read);
    EXPECT_EQ(names(*read), QStringList{"First"});
    // The two are c.vcf and d.vcf. The pipe itself has no vCard extension and isn't counted.
    EXPECT_EQ(ContactsImport::describe(leftOut), QStringLiteral("2 items of the folder that aren’t files (a pipe, a "
                                                                "device or a broken link) were skipped."));
    // Chosen directly as a source, the pipe is an error and not a skipped item, and the message
    // gives the name that was chosen, not the link's target.
    const auto refusedPipe = ContactsImport::groups(dir.filePath("c.vcf"));
    ASSERT_FALSE(refusedPipe);
    EXPECT_EQ(refusedPipe.error(), QStringLiteral("“c.vcf” is a pipe, not a file, so it wasn’t read."));

    // A file too large is refused with its name; a missing source too.
    QFile big(dir.filePath("huge.vcf"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte over the limit, made by resizing so that no 64 MB have to be written.
    ASSERT_TRUE(big.resize(ContactsImport::maxFileBytes + 1));
    big.close();
    const auto refused = ContactsImport::groups(big.fileName());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), QStringLiteral("“huge.vcf” is larger than 64 MB, too large for a contacts file."));
    EXPECT_FALSE(ContactsImport::groups(dir.filePath("missing.vcf")));
    EXPECT_FALSE(ContactsImport::canRead(dir.filePath("missing.vcf")));
    // A folder counts as readable, not only a file.
    EXPECT_TRUE(ContactsImport::canRead(dir.path()));
}

namespace {

// Starts the model before each test. keep() stores a source straight in the settings, which lets a
// test go past the question of where the contacts are.
struct ContactsFixture : EnvelopeFixture {
    void SetUp() override { start(); }
    QSettings& settings() { return model->settings(); }
    void keep(const QString& source) { ContactsImport::setSource(settings(), source); }
};

} // namespace

TEST_F(ContactsFixture, TheFirstImportAsksWhereTheContactsAre)
{
    // Cancel stops silently.
    envelopes->importFromContacts();
    EXPECT_EQ(panels->contactQuestions, 1);
    EXPECT_TRUE(panels->asked.isEmpty());
    EXPECT_FALSE(envelopes->groups());
    EXPECT_FALSE(model->message());

    // A folder, then its groups for the picker; the choice is kept.
    panels->choices = {EnvelopeModelOptions::ContactsChoice::folder};
    panels->files = {contacts("khard-3.0")};
    envelopes->importFromContacts();
    ASSERT_EQ(panels->asked.size(), 1);
    EXPECT_TRUE(panels->asked[0].folder);
    // The groups arrive after importFromContacts() has returned, so they can be checked only once
    // the reads are done.
    ASSERT_TRUE(waitForReads());
    ASSERT_TRUE(envelopes->groups());
    // Everyone and the six named groups.
    EXPECT_EQ(envelopes->groups()->size(), 7);
    EXPECT_EQ(ContactsImport::source(settings()), contacts("khard-3.0"));

    // The next import asks nothing.
    envelopes->setGroups(std::nullopt);
    envelopes->importFromContacts();
    ASSERT_TRUE(waitForReads());
    // Still two, one cancelled and one answered; the import just made added none.
    EXPECT_EQ(panels->contactQuestions, 2);
    EXPECT_TRUE(envelopes->groups());

    // A file panel that is cancelled keeps nothing.
    ContactsImport::openPrivacySettings(settings());
    panels->choices = {EnvelopeModelOptions::ContactsChoice::file};
    envelopes->importFromContacts();
    EXPECT_FALSE(panels->asked.last().folder);
    EXPECT_FALSE(ContactsImport::source(settings()));
}

TEST_F(ContactsFixture, AnUnreadableSourceIsRefusedAndForgotten)
{
    // Nothing exists at this path, so the import is refused at once. The message is there without
    // waiting for a read.
    keep(folder.path("gone.vcf"));
    envelopes->importFromContacts();
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("Tagsmith can’t see your contacts"));
    EXPECT_EQ(model->message()->detail, QStringLiteral("“gone.vcf” can’t be read. Choose your contacts again, or "
                                                       "import a CSV file instead."));
    EXPECT_FALSE(ContactsImport::source(settings()));
    // The refusal takes the place of the question. Since the source is forgotten, the next import
    // is the one that asks.
    EXPECT_EQ(panels->contactQuestions, 0);
    envelopes->importFromContacts();
    EXPECT_EQ(panels->contactQuestions, 1); // asks again

    // A source that is there but cannot be read as contacts.
    QFile big(folder.path("huge.vcf"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(ContactsImport::maxFileBytes + 1));
    big.close();
    keep(big.fileName());
    envelopes->importFromContacts();
    ASSERT_TRUE(waitForReads());
    EXPECT_EQ(model->message()->title, QStringLiteral("Your contact groups couldn’t be read"));
    EXPECT_FALSE(envelopes->groups());
}

TEST_F(ContactsFixture, AGroupIsReadAndMergedUnderItsName)
{
    keep(contacts("khard-4.0.vcf"));
    // Stands in for an open picker without going through importFromContacts().
    envelopes->setGroups(QList<ContactsImport::Group>{ContactsImport::everyone()});
    // Any filter but everyone would do; the import is expected to reset it, so that the new
    // addresses aren't hidden.
    envelopes->setFilter(CardList::Filter::sent);
    // Records each report of the busy flag. The comparison below wants exactly one switch on and
    // one off, so a repeated or missing signal fails.
    QList<bool> busy;
    QObject::connect(envelopes, &EnvelopeModel::changed, [&](EnvelopeModel::Property property) {
        if (property == EnvelopeModel::Property::importingContacts)
            busy << envelopes->importingContacts();
    });
    envelopes->importGroup({"Family", "Family"});
    EXPECT_FALSE(envelopes->groups()); // the picker closes
    EXPECT_TRUE(envelopes->importingContacts());
    ASSERT_TRUE(waitForReads());
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("Imported from Contacts › Family"));
    EXPECT_EQ(model->message()->detail, QStringLiteral("4 added."));
    EXPECT_EQ(envelopes->book().addresses.size(), 4);
    EXPECT_EQ(envelopes->filter(), CardList::Filter::everyone);
    // The whole import is undone as a single step.
    EXPECT_EQ(stack.undoText(), QStringLiteral("Import Addresses"));

    // Again with everyone: the family is found by contact id, and their
    // source now names the other group.
    envelopes->importGroup(ContactsImport::everyone());
    ASSERT_TRUE(waitForReads());
    EXPECT_EQ(model->message()->title, QStringLiteral("Imported from Contacts › All Contacts"));
    // The list grows from 4 to 7. The four family members count as updated because their source
    // changes from Family to All Contacts.
    EXPECT_EQ(model->message()->detail, QStringLiteral("3 added, 4 updated."));
    EXPECT_EQ(envelopes->book().addresses.size(), 7);
    // The same group a third time changes nothing, so all seven are reported as already on the
    // list, not as updated.
    envelopes->importGroup(ContactsImport::everyone());
    ASSERT_TRUE(waitForReads());
    EXPECT_EQ(model->message()->detail, QStringLiteral("0 added, 7 already on the list."));

    // A group without postal addresses gets the no-addresses message.
    const int steps = stack.count();
    envelopes->importGroup({"Alpha", "Alpha"});
    ASSERT_TRUE(waitForReads());
    EXPECT_EQ(model->message()->title, QStringLiteral("No addresses found in Contacts › Alpha"));
    EXPECT_EQ(model->message()->detail, QStringLiteral("None of these contacts has a postal address."));
    EXPECT_EQ(stack.count(), steps);

    // A source gone meanwhile: the group cannot be read.
    keep(folder.path("gone.vcf"));
    envelopes->importGroup({"Family", "Family"});
    ASSERT_TRUE(waitForReads());
    EXPECT_EQ(model->message()->title, QStringLiteral("That group couldn’t be read"));
    EXPECT_FALSE(envelopes->importingContacts());
}

TEST_F(ContactsFixture, TheSummarySaysWhatTheContactsLeftOut)
{
    // A phone's UTF-16 export, a card whose END never came, and a value in a
    // character set no system decodes.
    const QString card = QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\n"
                                        "ADR;TYPE=home:;;1 Main St;Salem;OR;97301;\r\n"
                                        "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Bob Stone\r\n"
                                        "NOTE;CHARSET=X-NO-SUCH-SET:hello\r\n"
                                        "ADR;HOME:;;2 Side St;Salem;OR;97301;\r\nEND:VCARD\r\n");
    // The byte order mark of little-endian UTF-16, with its length given explicitly.
    QByteArray utf16("\xFF\xFE", 2);
    for (const QChar c : card)
        utf16 += QByteArray::fromRawData(reinterpret_cast<const char*>(&c), 2);
    // Each character's two bytes were appended as they lie in memory, which agrees with the mark
    // on a little-endian machine.
    QFile file(folder.path("phone.vcf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(utf16);
    file.close();
    keep(file.fileName());
    envelopes->importGroup(ContactsImport::everyone());
    ASSERT_TRUE(waitForReads());
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("Imported from Contacts › All Contacts"));
    // Only the missing END is reported. The NOTE that couldn't be decoded has no effect on an
    // address, so it goes unmentioned.
    EXPECT_EQ(model->message()->detail,
              QStringLiteral("2 added. 1 card has no END line; each was read up to the next card."));
    EXPECT_EQ(envelopes->book().addresses.size(), 2);

    // This local hides the helper function named() for the rest of the test.
    QFile named(folder.path("named.vcf"));
    ASSERT_TRUE(named.open(QIODevice::WriteOnly));
    // Here the unknown character set is on the name, which an address does use, so it is reported
    // even though the card has no address to import.
    named.write("BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=X-NO-SUCH-SET:Cy\r\nEND:VCARD\r\n");
    named.close();
    keep(named.fileName());
    envelopes->importGroup(ContactsImport::everyone());
    ASSERT_TRUE(waitForReads());
    EXPECT_EQ(model->message()->title, QStringLiteral("No addresses found in Contacts › All Contacts"));
    // Both sentences appear together: the reason nothing was added, then the note on decoding.
    EXPECT_EQ(model->message()->detail,
              QStringLiteral("None of these contacts has a postal address. This computer can’t decode the character "
                             "set “X-NO-SUCH-SET”, so those values were read as UTF-8 and may look wrong."));
}
