// The card-list document: the design's JSON form, the file, the merge of
// imported addresses and the return lines.
#include "Core/Json.h"
#include "Envelopes/EnvelopeBook.h"
#include "Envelopes/EnvelopeFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace VodudAde;

namespace {

// Each call makes a new id, and the city, state and zip are the same for everybody. Two people
// therefore differ for a merge only by name, street and contact.
PostalAddress person(QString name, QString street, std::optional<QString> contact = std::nullopt)
{
    return PostalAddress{QUuid::createUuid(), std::move(name), "", std::move(street), "", "Springfield", "IL",
                         "62704", "", "test", std::move(contact)};
}

// An unreadable file and an empty one both give empty bytes.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The assertion leaves only this helper, not the test that called it; the test runs on with the
// failure recorded.
void writeAll(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// The default book, apart from the fresh id of its blank return address.
void expectDefault(const EnvelopeBook& book, const char* why)
{
    // A default book makes a new id for its return address, so two of them are not equal until the
    // id is copied over.
    EnvelopeBook expected;
    expected.returnAddress.id = book.returnAddress.id;
    EXPECT_EQ(book, expected) << why;
    EXPECT_FALSE(book.returnAddress.id.isNull()) << why;
}

} // namespace

TEST(EnvelopeDesign, DefaultsTitlesAndColours)
{
    const EnvelopeDesign d;
    EXPECT_EQ(d.envelope().id, "A7");
    // The custom size starts with the measures of the A7 envelope, 522 × 378 points.
    EXPECT_EQ(d.customSize, (LabelSize{522, 378, LengthUnit::inches}));
    EXPECT_EQ(d.motifColor, EnvelopeDesign::berry);
    QStringList motifs, placements, colours;
    for (EnvelopeMotif m : allCases<EnvelopeMotif>())
        motifs.append(rawValue(m) + '/' + title(m));
    for (ReturnPlacement p : allCases<ReturnPlacement>())
        placements.append(rawValue(p) + '/' + title(p));
    for (const auto& [name, colour] : EnvelopeDesign::motifColors())
        colours.append(name);
    EXPECT_EQ(motifs, (QStringList{"none/None", "snowflake/Snowflake", "star/Star", "tree/Tree", "ornament/Ornament",
                                   "holly/Holly", "heart/Heart"}));
    EXPECT_EQ(placements, (QStringList{"front/Front, top left", "backFlap/Back flap", QString::fromUtf8("none/Don’t print it")}));
    EXPECT_EQ(colours, (QStringList{"Berry red", "Pine green", "Gold", "Frost blue", "Black"}));

    EnvelopeDesign custom;
    // "mine" is no built-in id, so the custom size is used, and 300 × 500 is laid wide as 500 ×
    // 300.
    custom.sizeID = "mine";
    custom.customSize = {300, 500, LengthUnit::inches};
    EXPECT_EQ(custom.envelope().qSize(), QSizeF(500, 300));
}

TEST(EnvelopeBook, DocumentsThatReadAsDefault)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Envelopes/card-list.json");
    // An unknown or wrongly typed motif or return placement falls back to its default, and null
    // counts as absent; such files still read. Wrong types and missing fields elsewhere make the
    // whole file unreadable. In both outcomes the value handed out is the default book, so only
    // `state` tells a damaged file from an almost empty one.
    const struct {
        const char* why;
        QByteArray text;
        StoredState state;
    } cases[] = {
        {"unknown motif only", R"({"design": {"motif": "dragon"}})", StoredState::read},
        {"motif of the wrong type", R"({"design": {"motif": 4, "returnPlacement": []}})", StoredState::read},
        {"nulls everywhere", R"({"addresses": null, "cards": null, "design": null, "returnAddress": null})",
         StoredState::read},
        {"capitals as a text", R"({"design": {"capitals": "yes"}})", StoredState::unreadable},
        {"colour without blue", R"({"design": {"textColor": {"red": 0, "green": 0}}})", StoredState::unreadable},
        {"custom size without unit", R"({"design": {"customSize": {"width": 1, "height": 2}}})",
         StoredState::unreadable},
        {"mark without received", R"({"cards": {"years": {"2025": {"A": {"sent": true}}}}})", StoredState::unreadable},
        {"address without source", R"({"addresses": [{"id": "00000000-0000-0000-0000-000000000001", "name": "",
         "organization": "", "street": "", "unit": "", "city": "", "state": "", "zip": "", "country": ""}]})",
         StoredState::unreadable},
        {"id that is no UUID", R"({"returnAddress": {"id": "12", "name": "", "organization": "", "street": "",
         "unit": "", "city": "", "state": "", "zip": "", "country": "", "source": ""}})",
         StoredState::unreadable},
        {"empty file", "", StoredState::unreadable},
        {"array", "[]", StoredState::unreadable},
        {"truncated", R"({"addresses": [{"id": ")", StoredState::unreadable},
        {"not UTF-8 JSON", "\xff\xfe{", StoredState::unreadable},
    };
    for (const auto& c : cases) {
        writeAll(path, c.text);
        const auto read = EnvelopeBook::read(path);
        EXPECT_EQ(read.state, c.state) << c.why;
        // A reason is given exactly when the file could not be read.
        EXPECT_EQ(read.reason.isEmpty(), c.state == StoredState::read) << c.why;
        expectDefault(read.value, c.why);
        expectDefault(EnvelopeBook::load(path), c.why);
        // Checked after both `read` and `load`, since neither may repair or replace a damaged file
        // the user might still rescue.
        EXPECT_EQ(readAll(path), c.text) << c.why << ": the file is left as it was";
    }
    QFile::remove(path);
    // No file is a state of its own, apart from a damaged one.
    EXPECT_EQ(EnvelopeBook::read(path).state, StoredState::missing);
    // Two failed loads each make their own blank return address.
    EXPECT_NE(EnvelopeBook::load(path).returnAddress.id, EnvelopeBook::load(path).returnAddress.id);
}

TEST(EnvelopeBook, SaveAndLoadRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Support/Envelopes/card-list.json");
    EnvelopeBook book;
    // One address without a contact and one with, so both the absent and the present form go
    // through the file.
    book.addresses = {person("Jane Doe", "12 Main St"), person("Ann Lee", "1 Elm St", "ABCD-1234:ABPerson")};
    book.addresses[1].unit = "Apt 2";
    book.cards.setSent(true, {book.addresses[0].id}, 2025);
    book.cards.setReceived(true, book.addresses[1].id, 2019);
    book.returnAddress = person("Me", "3 Oak St");
    book.design.sizeID = "custom";
    // The unit differs from the default inches, which shows that it is stored along with the
    // measures.
    book.design.customSize = {612, 396, LengthUnit::millimeters};
    book.design.fontFamily = "DejaVu Serif";
    book.design.boldName = true;
    book.design.textColor = {0.1, 0.2, 0.3};
    book.design.motif = EnvelopeMotif::holly;
    book.design.motifColor = EnvelopeDesign::pine;
    book.design.returnPlacement = ReturnPlacement::backFlap;
    book.design.capitals = true;

    ASSERT_TRUE(book.save(path).has_value());
    const auto read = EnvelopeBook::read(path);
    ASSERT_EQ(read.state, StoredState::read) << read.reason.toStdString();
    EXPECT_EQ(read.value, book);

    // Indented, keys sorted, every design key and upper-case ids.
    const QByteArray text = readAll(path);
    // Four spaces of indentation; a list this small is written in the readable form.
    EXPECT_TRUE(text.contains("\n    \"addresses\""));
    EXPECT_TRUE(text.contains(Json::uuidText(book.addresses[0].id).toUtf8()));
    const QJsonObject design = QJsonDocument::fromJson(text).object().value("design").toObject();
    EXPECT_EQ(design.keys(), (QStringList{"boldName", "capitals", "customSize", "fontFamily", "motif", "motifColor",
                                          "returnPlacement", "sizeID", "textColor"}));
    // An absent contact leaves its key out instead of writing null.
    EXPECT_FALSE(QJsonDocument::fromJson(text).object().value("addresses").toArray()[0].toObject().contains("contactID"));

    EnvelopeBook broken = book;
    // JSON has no way to write NaN, so the save fails, and it must do so before the old file is
    // touched.
    broken.design.textColor = LabelColor::unclamped(NAN, 0, 0);
    EXPECT_FALSE(broken.save(path).has_value());
    EXPECT_EQ(readAll(path), text) << "a failed save leaves the old file";
}

TEST(EnvelopeBook, SaveFailuresLeaveTheOldFile)
{
    QTemporaryDir dir;
    const EnvelopeBook book;
    // The folder cannot be made where a file stands.
    writeAll(dir.filePath("plain"), "x");
    // "plain" is a file, so it cannot serve as the parent folder.
    EXPECT_FALSE(book.save(dir.filePath("plain/card-list.json")).has_value());

    const QString folder = dir.filePath("locked");
    const QString path = folder + "/card-list.json";
    // Saved once while the folder is still writable, which also creates the folder.
    ASSERT_TRUE(book.save(path).has_value());
    const QByteArray before = readAll(path);
    // Without write permission on the folder no new file can be made in it, though the old one can
    // still be read.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    // Some users, such as root, are not bound by these permissions. The probe finds that out by
    // trying to create a file.
    const bool enforced = !QFile(folder + "/probe").open(QIODevice::WriteOnly);
    EnvelopeBook changed = book;
    changed.addresses.append(person("New", "1 St"));
    const auto saved = changed.save(path);
    // Restored before the skip and the checks, which may leave the test early; the temporary
    // folder could not be emptied otherwise.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!enforced)
        GTEST_SKIP() << "this user writes into read-only folders";
    // Uses the result taken while the folder was locked.
    EXPECT_FALSE(saved.has_value());
    EXPECT_EQ(readAll(path), before);
}

TEST(EnvelopeBook, AListAtItsReadLimitIsSavedSoThatItReadsBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("card-list.json");
    // Addresses of long lines, as many as come within 64 KB of the limit
    // written compactly: indented, they pass it.
    const auto address = [](int i) {
        // The number is padded to six digits, so the written length does not depend on i and one
        // measured address stands for all of them.
        PostalAddress a = person(QStringLiteral("Person %1 ").arg(i, 6, 10, QLatin1Char('0')) + QString(880, u'n'),
                                 QString(900, u's'));
        a.unit = a.city = a.state = a.zip = a.country = QString(900, u'x');
        return a;
    };
    // The array adds two brackets to the address. Taking one off leaves the address plus one byte,
    // which pays for the comma between neighbours.
    const qsizetype each = Json::write(QJsonArray{address(0).toJson()}, false)->size() - 1;
    EnvelopeBook book;
    // The 64 KB held back leave room for the rest of the document: cards, return address, design
    // and the keys around them.
    for (qsizetype i = 0; i < (EnvelopeFiles::maxBytes - (64 << 10)) / each; ++i)
        book.addresses.append(address(int(i)));
    const auto first = book.encoded();
    ASSERT_TRUE(first);
    // Measured by rewriting the encoded text compactly, so the number holds whichever form
    // `encoded` chose.
    const qsizetype compact = Json::write(QJsonDocument::fromJson(*first).object(), false)->size();
    // The filling below needs a positive slack to work with.
    ASSERT_LT(compact, EnvelopeFiles::maxBytes);
    // Grown to the last byte the reader takes.
    qsizetype slack = EnvelopeFiles::maxBytes - compact;
    for (PostalAddress& a : book.addresses) {
        // The organization was empty and "o" takes one byte, so every character added is one byte
        // of slack used. The remainder is spread over several addresses because a single field may
        // not exceed `maxFieldLength`.
        const qsizetype more = std::min<qsizetype>(slack, PostalAddress::maxFieldLength);
        a.organization = QString(more, u'o');
        if ((slack -= more) == 0)
            break;
    }
    ASSERT_TRUE(book.save(path).has_value());
    // Exactly at the limit, which only the compact form can reach, since indentation would add
    // bytes. The limit itself is still allowed.
    EXPECT_EQ(QFileInfo(path).size(), EnvelopeFiles::maxBytes);
    const auto read = EnvelopeBook::read(path);
    ASSERT_EQ(read.state, StoredState::read) << read.reason.toStdString();
    // A plain truth check, so that a failure does not try to print two huge lists.
    EXPECT_TRUE(read.value == book);

    // One byte more is refused before the save, and the list saved before stays.
    EnvelopeBook grown = book;
    // Grows the document by a single byte, the smallest step over the limit.
    grown.addresses.last().organization += u'o';
    const auto refused = grown.save(path);
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(refused.error().contains(QStringLiteral("more than the 64 MB"))) << refused.error().toStdString();
    // The refused save left the full-size file in place.
    EXPECT_EQ(QFileInfo(path).size(), EnvelopeFiles::maxBytes);
}

TEST(EnvelopeBook, Merge)
{
    const PostalAddress listed = person("Jane Doe", "12 Main St", "C1");
    struct Case {
        const char* why;
        QList<PostalAddress> before;
        QList<PostalAddress> imported;
        EnvelopeBook::MergeCounts counts;
        QStringList streets;
    };
    // The new id shows that merging finds the listed address by its contact, not by its id.
    PostalAddress same = listed;
    same.id = QUuid::createUuid();
    PostalAddress moved = same;
    moved.street = "9 New Rd";
    // The counts are addresses added, then addresses updated. A contact is matched first, then the
    // key made from the fields, in which "A", "1 St" and "a", "1 st." are the same. An import that
    // matches by key alone changes nothing. Imports also match those taken in just before them:
    // the second C9 updates the first, giving one added and one updated.
    const Case cases[] = {
        {"same contact, same fields", {listed}, {same}, {0, 0}, {"12 Main St"}},
        {"same contact, new street", {listed}, {moved}, {0, 1}, {"9 New Rd"}},
        {"two sharing a key among themselves", {}, {person("A", "1 St"), person("a", "1 st.")}, {1, 0}, {"1 St"}},
        {"distinct keys in order", {}, {person("A", "1 St"), person("B", "2 St"), person("C", "3 St")}, {3, 0},
         {"1 St", "2 St", "3 St"}},
        {"same new contact twice", {}, {person("A", "1 St", "C9"), person("A", "2 St", "C9")}, {1, 1}, {"2 St"}},
        {"unknown contact, listed key", {person("Jane Doe", "12 Main St")}, {person("Jane Doe", "12 Main St", "C5")},
         {0, 0}, {"12 Main St"}},
        {"listed without contact never matches a contact", {person("X", "5 St")}, {person("Y", "6 St", "C7")},
         {1, 0}, {"5 St", "6 St"}},
    };
    for (const Case& c : cases) {
        EnvelopeBook book;
        book.addresses = c.before;
        // In some cases this id is not in the list at all; merging must leave the marks alone even
        // then.
        book.cards.setSent(true, {listed.id}, 2025);
        const CardList cards = book.cards;
        EXPECT_EQ(book.merge(c.imported), c.counts) << c.why;
        QStringList streets;
        for (const PostalAddress& a : book.addresses)
            streets.append(a.street);
        EXPECT_EQ(streets, c.streets) << c.why;
        EXPECT_EQ(book.cards, cards) << c.why;
    }

    // The import carried a different id. Keeping the listed one matters because the card marks are
    // stored under it.
    EnvelopeBook book;
    book.addresses = {listed};
    book.merge({moved});
    EXPECT_EQ(book.addresses[0].id, listed.id) << "an updated address keeps its id";

    EnvelopeBook twice;
    const PostalAddress first = person("A", "1 St", "C9");
    // The same rule within one import: the address keeps the first id although the second one
    // supplies the street.
    twice.merge({first, person("A", "2 St", "C9")});
    EXPECT_EQ(twice.addresses[0].id, first.id);
}

// Two copies of Tagsmith saving one card list: this copy's changes since it
// read the file go onto what the other left there, item by item, and
// nothing the other saved is lost.
TEST(EnvelopeBook, SavingMergesThisCopysChangesIntoTheFile)
{
    const PostalAddress ann = person("Ann", "1 St");
    const PostalAddress bob = person("Bob", "2 St");
    const PostalAddress cy = person("Cy", "3 St");
    EnvelopeBook base;
    base.addresses = {ann, bob, cy};
    base.cards.setSent(true, {ann.id, bob.id}, 2025);

    // Name and street in list order, so the comparisons check the order as well as the content.
    const auto streets = [](const EnvelopeBook& book) {
        QStringList out;
        for (const PostalAddress& a : book.addresses)
            out.append(a.name + u' ' + a.street);
        return out;
    };
    // Works on a copy that keeps its id, so the merge sees a changed address rather than one
    // removed and another added.
    const auto renamed = [](PostalAddress a, const char* street) {
        a.street = QString::fromUtf8(street);
        return a;
    };
    const PostalAddress dee = person("Dee", "4 St");
    const PostalAddress eve = person("Eve", "5 St");
    struct Case {
        const char* why;
        std::function<void(EnvelopeBook&)> mine;
        std::function<void(EnvelopeBook&)> theirs;
        QStringList expected;
    };
    // A change made here wins over whatever happened to the same address there, be it another
    // change or a removal; a removal here wins too. What this copy left alone follows the file,
    // its order included.
    const Case cases[] = {
        {"each adds one: both, mine after the address before it here",
         [&](EnvelopeBook& b) { b.addresses.insert(1, dee); }, [&](EnvelopeBook& b) { b.addresses.append(eve); },
         {"Ann 1 St", "Dee 4 St", "Bob 2 St", "Cy 3 St", "Eve 5 St"}},
        {"removed here, changed there: removed", [&](EnvelopeBook& b) { b.addresses.removeAt(1); },
         [&](EnvelopeBook& b) { b.addresses[1] = renamed(bob, "22 St"); }, {"Ann 1 St", "Cy 3 St"}},
        {"changed here, removed there: mine comes back", [&](EnvelopeBook& b) { b.addresses[1] = renamed(bob, "22 St"); },
         [&](EnvelopeBook& b) { b.addresses.removeAt(1); }, {"Ann 1 St", "Bob 22 St", "Cy 3 St"}},
        {"both change one: mine", [&](EnvelopeBook& b) { b.addresses[2] = renamed(cy, "33 St"); },
         [&](EnvelopeBook& b) { b.addresses[2] = renamed(cy, "300 St"); }, {"Ann 1 St", "Bob 2 St", "Cy 33 St"}},
        {"unchanged here: theirs as they left it", [](EnvelopeBook&) {},
         [&](EnvelopeBook& b) {
             // After the move the order is Cy, Ann, Bob, so index 1 is now Ann.
             b.addresses.move(2, 0);
             b.addresses[1] = renamed(ann, "11 St");
         },
         {"Cy 3 St", "Ann 11 St", "Bob 2 St"}},
    };
    for (const Case& c : cases) {
        // Both sides start as copies of `base`. Whatever differs from it is that side's change,
        // and this is how a removal is told from an address the other side added.
        EnvelopeBook mine = base;
        EnvelopeBook theirs = base;
        c.mine(mine);
        c.theirs(theirs);
        EXPECT_EQ(streets(EnvelopeBook::merged(base, mine, theirs)), c.expected) << c.why;
    }

    // Marks by year and address; the return address and the design whole,
    // when changed here.
    EnvelopeBook mine = base;
    // The two sides touch different items, so every change has to survive. Comparing whole years
    // would lose one, as both sides edit 2025.
    EnvelopeBook theirs = base;
    mine.cards.setSent(false, {ann.id}, 2025);
    mine.cards.setReceived(true, cy.id, 2024);
    // Built from the base's return address to keep its id, so that only the street counts as
    // changed.
    mine.returnAddress = renamed(base.returnAddress, "My St");
    theirs.cards.setSent(false, {bob.id}, 2025);
    theirs.cards.setSent(true, {cy.id}, 2025);
    theirs.design.capitals = !base.design.capitals;
    const EnvelopeBook merged = EnvelopeBook::merged(base, mine, theirs);
    EXPECT_FALSE(merged.cards.mark(ann.id, 2025).sent) << "cleared here";
    EXPECT_FALSE(merged.cards.mark(bob.id, 2025).sent) << "cleared there";
    EXPECT_TRUE(merged.cards.mark(cy.id, 2025).sent) << "set there";
    EXPECT_TRUE(merged.cards.mark(cy.id, 2024).received) << "set here";
    EXPECT_EQ(merged.returnAddress.street, QStringLiteral("My St"));
    EXPECT_EQ(merged.design.capitals, !base.design.capitals);

    // Saved into a file another copy wrote; a missing file takes mine whole.
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("Envelopes/card-list.json");
    EnvelopeBook added = base;
    added.addresses.append(dee);
    ASSERT_TRUE(EnvelopeBook::saveChange(path, base, added));
    EXPECT_EQ(EnvelopeBook::load(path), added);
    // Starts from `base` again, not from the file, so this copy knows nothing of Dee. Its save
    // must read the file anew and add Eve without dropping Dee.
    EnvelopeBook other = base;
    other.addresses.append(eve);
    ASSERT_TRUE(EnvelopeBook::saveChange(path, base, other));
    // Eve after Cy, the address before her in that copy.
    EXPECT_EQ(streets(EnvelopeBook::load(path)),
              QStringList({"Ann 1 St", "Bob 2 St", "Cy 3 St", "Eve 5 St", "Dee 4 St"}));
    EXPECT_FALSE(QFileInfo::exists(path + ".lock")) << "the lock goes when the save is done";
}

TEST(EnvelopeBook, ReturnLines)
{
    EnvelopeBook book;
    // The blank return address of a new book gives no lines.
    EXPECT_TRUE(book.returnLines().isEmpty());
    book.returnAddress.city = "Springfield";
    EXPECT_TRUE(book.returnLines().isEmpty()) << "a city alone prints nothing";
    // A single space is enough to let the address print, yet it makes no line of its own; only the
    // city appears.
    book.returnAddress.street = " ";
    EXPECT_EQ(book.returnLines(), QStringList{"Springfield"}) << "a blank street counts as text";
    book.returnAddress.street.clear();
    // The city is still set from above, so the name brings it along as the second line.
    book.returnAddress.name = "jane doe";
    // The setting belongs to the design but already applies when the lines are made, before any
    // drawing.
    book.design.capitals = true;
    EXPECT_EQ(book.returnLines(), (QStringList{"JANE DOE", "SPRINGFIELD"}));
}
