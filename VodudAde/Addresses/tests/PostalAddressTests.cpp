// The address record: JSON form, equality, the duplicate key, the domestic
// test and the problems found before mailing.
#include "Addresses/AddressTidy.h"
#include "Addresses/PostalAddress.h"
#include "Core/Json.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace VodudAde;

namespace {

// Gives each address a fresh random id, so two results of this helper never compare equal; tests
// that need equal records copy one instead. Fields without an argument, such as organization and
// contactID, keep their defaults.
PostalAddress address(QString name, QString street, QString city, QString state, QString zip,
                      QString country = {})
{
    PostalAddress a;
    a.id = QUuid::createUuid();
    a.name = std::move(name);
    a.street = std::move(street);
    a.city = std::move(city);
    a.state = std::move(state);
    a.zip = std::move(zip);
    a.country = std::move(country);
    return a;
}

// Holds the ten required keys and no contactID, so a case can break exactly one thing and any read
// that succeeds must come back without a contact.
QJsonObject fullObject()
{
    return QJsonDocument::fromJson(R"({"id":"0F8E2B4C-1D2E-4A5B-8C9D-0E1F2A3B4C5D","name":"Jane","organization":"",
        "street":"12 Main St","unit":"","city":"Springfield","state":"IL","zip":"62704","country":"",
        "source":"Typed"})")
        .object();
}

} // namespace

TEST(PostalAddress, JsonRoundTripWithAndWithoutContact)
{
    PostalAddress a = address("Jane Doe", "12 Main St", "Springfield", "IL", "62704");
    a.organization = "";
    // The first pass has no contact and the second has one. The same record is reused, so
    // contactID is the only difference between the two objects.
    for (const std::optional<QString>& contact : {std::optional<QString>{}, std::optional<QString>{"ABC:ABPerson"}}) {
        a.contactID = contact;
        const QJsonObject object = a.toJson();
        EXPECT_EQ(object.contains("contactID"), contact.has_value());
        EXPECT_EQ(object.value("id").toString(), Json::uuidText(a.id));
        EXPECT_EQ(object.value("organization"), QJsonValue(""));
        // Ten keys are written even when their text is empty; contactID adds an eleventh only when
        // it is set, rather than being written as null.
        EXPECT_EQ(object.size(), contact ? 11 : 10);
        const auto back = PostalAddress::fromJson(object);
        // ASSERT ends the test here, because the next line dereferences the result.
        ASSERT_TRUE(back.has_value()) << back.error().toStdString();
        EXPECT_EQ(*back, a);
    }
}

TEST(PostalAddress, JsonReadingRules)
{
    struct Case {
        const char* why;
        QString key;
        QJsonValue value; // Undefined removes the key.
        bool reads;
    };
    // Each row changes one key of a complete object. Unknown keys are ignored, but a missing key,
    // a null or a number in place of text makes the whole read fail. Only contactID may be null,
    // which means the same as leaving it out.
    const Case cases[] = {
        {"every key", "extra", QJsonValue(1), true},
        {"no source", "source", QJsonValue(QJsonValue::Undefined), false},
        {"no country", "country", QJsonValue(QJsonValue::Undefined), false},
        {"null name", "name", QJsonValue(QJsonValue::Null), false},
        {"number street", "street", QJsonValue(12), false},
        {"no id", "id", QJsonValue(QJsonValue::Undefined), false},
        {"id not a UUID", "id", QJsonValue("not-a-uuid"), false},
        {"null contact", "contactID", QJsonValue(QJsonValue::Null), true},
        {"number contact", "contactID", QJsonValue(3), false},
    };
    for (const Case& c : cases) {
        QJsonObject object = fullObject();
        if (c.value.isUndefined())
            object.remove(c.key);
        else
            object.insert(c.key, c.value);
        const auto read = PostalAddress::fromJson(object);
        EXPECT_EQ(read.has_value(), c.reads) << c.why;
        if (read) {
            // Only the "extra" and null contact rows get this far, and neither supplies a contact
            // id.
            EXPECT_FALSE(read->contactID.has_value()) << c.why;
        }
    }
    EXPECT_FALSE(PostalAddress::fromJson(QJsonValue("text")).has_value());
}

// Every text is cut to maxFieldLength characters where addresses are read
// (a card list's, an import's) or taken as typed; a cut never splits a
// character made of several code points.
TEST(PostalAddress, LongFieldsAreCutAsRead)
{
    const QString flag = QStringLiteral(u"\U0001F1EE\U0001F1F3"); // one character, four code units
    PostalAddress a;
    a.id = QUuid::createUuid();
    a.name = QStringLiteral("A").repeated(10 << 20);
    // Tells characters from code units: the 3000 flags take 12000 units, and the expected cut
    // keeps maxFieldLength whole flags, four times that many units. Counting units or code points
    // would keep fewer flags.
    a.street = flag.repeated(3000);
    a.city = QStringLiteral("Springfield");
    a.contactID = QStringLiteral("c").repeated(5000);
    const auto read = PostalAddress::fromJson(a.toJson());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, a.capped());
    EXPECT_EQ(read->name, QStringLiteral("A").repeated(PostalAddress::maxFieldLength));
    EXPECT_EQ(read->street, flag.repeated(PostalAddress::maxFieldLength));
    EXPECT_EQ(read->city, QStringLiteral("Springfield"));
    // size() counts UTF-16 units, which equals the number of characters here because each "c" is
    // one unit.
    EXPECT_EQ(read->contactID->size(), PostalAddress::maxFieldLength);
}

TEST(PostalAddress, EqualityAndHashCoverEveryField)
{
    const PostalAddress a = address("Jane", "12 Main St", "Springfield", "IL", "62704");
    PostalAddress b = a;
    EXPECT_EQ(a, b);
    // Equal records must hash alike. Unequal ones are not checked for different hashes, since
    // collisions are allowed.
    EXPECT_EQ(qHash(a), qHash(b));
    // Puts a null string inside the optional, so the optional has a value, unlike the empty
    // optional in a.
    b.contactID = QString();
    EXPECT_NE(a, b) << "an empty contact id differs from none";
    b = a;
    b.id = QUuid::createUuid();
    EXPECT_NE(a, b);
    b = a;
    b.source = "x";
    EXPECT_NE(a, b);
}

TEST(PostalAddress, Domestic)
{
    // Blank or punctuation-only text counts as no country and so as domestic. Full stops are not
    // simply stripped: "u.s.a." is domestic while "U.S.A", without the last stop, is foreign.
    const struct {
        QString country;
        bool domestic;
    } cases[] = {
        {"", true},         {"USA", true},        {"  ", true},      {",;", true},
        {"u.s.a.", true},   {"United  States", true}, {"America", true}, {"UnitedStates", true},
        {"Canada", false},  {"U.S", false},       {"U.S.A", false},  {"US of A", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(address("", "", "", "", "", c.country).isDomestic(), c.domestic) << c.country.toStdString();
}

TEST(PostalAddress, MatchKey)
{
    // The key has five parts between four bars, and the state is in none of them. The ZIP is cut
    // to its first five characters before blanks go, so "  62704" becomes "  627" and then "627".
    // Characters are counted as code points: the surrogate pair in the last row uses one of the
    // five places, leaving room for "1234".
    const struct {
        PostalAddress a;
        QString key;
    } cases[] = {
        {address("Jane  O'Neil", "12 Main St.", "Springfield", "IL", "62704-1234"),
         "janeoneil|12mainst||springfield|62704"},
        {address("Jane", "12 Main St", "Springfield", "", "  62704"), "jane|12mainst||springfield|627"},
        {address("", "", "", "", ""), "||||"},
        {address("Zoë Ōno", "Straße 5", "Zürich", "", "8001"), "zoëōno|straße5||zürich|8001"},
        {address("José\u0301", "", "", "", ""), "josé||||"},
        {address("\U0001D400", "", "", "", "\U0001D7CE12345"), "\U0001D400||||\U0001D7CE1234"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.a.matchKey(), c.key) << c.key.toStdString();
    // Compares keys rather than records, whose random ids would differ anyway.
    EXPECT_EQ(address("", "12 MAIN ST.", "", "", "").matchKey(), address("", "12 main st", "", "", "").matchKey());
}

TEST(AddressIssues, InOrderAndDomesticOnly)
{
    using enum AddressIssue;
    PostalAddress organizationOnly = address("", "1 A St", "B", "", "12345");
    organizationOnly.organization = "Acme";
    // List equality includes order, so name, street, city, ZIP, state is part of what is promised.
    // "12" with "XY" gives badZIP and then unknownState. An empty state is no problem even at
    // home, and for a foreign address neither ZIP nor state is judged.
    const struct {
        const char* why;
        PostalAddress a;
        QList<AddressIssue> issues;
    } cases[] = {
        {"complete", address("Jane", "1 A St", "Town", "IL", "62704"), {}},
        {"organization is an addressee", organizationOnly, {}},
        {"domestic lacks everything", address(" ", "", "", "", ""), {missingName, missingStreet, missingCity, missingZIP}},
        {"foreign without ZIP or state", address("Jane", "1 Rue", "Paris", "", "", "France"), {}},
        {"foreign stops after city", address("", "", "", "XY", "1", "France"), {missingName, missingStreet, missingCity}},
        {"four digits are a ZIP", address("J", "1 A St", "T", "", "1234"), {}},
        {"six digits", address("J", "1 A St", "T", "", "123456"), {badZIP}},
        {"nine digits", address("J", "1 A St", "T", "", "123456789"), {}},
        {"letters", address("J", "1 A St", "T", "", "K1A 0B1"), {badZIP}},
        {"known short state", address("J", "1 A St", "T", "Calif.", "12345"), {}},
        {"unknown state", address("J", "1 A St", "T", "XY", "12345"), {unknownState}},
        {"bad zip and state", address("J", "1 A St", "T", "XY", "12"), {badZIP, unknownState}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressTidy::issues(c.a), c.issues) << c.why;
}

TEST(AddressIssues, RawValuesTitlesAndBlocking)
{
    QStringList raws;
    QList<bool> blocking;
    // Both lists are filled in allCases order, so adding or moving an issue means updating the two
    // expected lists below together.
    for (AddressIssue issue : allCases<AddressIssue>()) {
        raws.append(rawValue(issue));
        blocking.append(blocksMail(issue));
        EXPECT_EQ(fromRawValue<AddressIssue>(rawValue(issue)), issue);
        EXPECT_FALSE(title(issue).isEmpty());
    }
    EXPECT_EQ(raws, (QStringList{"missingName", "missingStreet", "missingCity", "missingZIP", "badZIP", "unknownState"}));
    // Only a missing street, city or ZIP stops the mail; a missing name, a malformed ZIP or an
    // unknown state is reported without blocking.
    EXPECT_EQ(blocking, (QList<bool>{false, true, true, true, false, false}));
    EXPECT_EQ(title(AddressIssue::badZIP), QString::fromUtf8("The ZIP code isn’t 5 or 9 digits"));
    // Raw values are matched by exact case: "missingZIP" is known, "missingzip" is not.
    EXPECT_FALSE(fromRawValue<AddressIssue>(u"missingzip").has_value());
}
