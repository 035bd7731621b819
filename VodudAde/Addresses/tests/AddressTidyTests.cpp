// The address rules, one table per rule, and the printed block.
#include "Addresses/AddressTidy.h"

#include <gtest/gtest.h>

using namespace VodudAde;
using namespace VodudAde::AddressTidy;

namespace {

// A text and what a rule makes of it, for the rules that turn one text into another. Rules with an
// optional, boolean or paired result declare their own case types.
struct TextCase {
    QString in;
    QString out;
};

// Builds an address with a fresh id, the source "test" and its last field unset. All eight
// arguments are strings, so two in the wrong order still compile; they follow the order of the
// fields in PostalAddress.
PostalAddress make(QString name, QString organization, QString street, QString unit, QString city, QString state,
                   QString zip, QString country)
{
    return PostalAddress{QUuid::createUuid(), name, organization, street, unit, city, state, zip, country,
                         QStringLiteral("test"), std::nullopt};
}

} // namespace

// Runs of any white space, line breaks and Unicode spaces included, become one space, and commas
// and semicolons at the end go. The end is stripped once, not repeatedly: "Main St, ;" loses its
// semicolon and the space before it but keeps the comma.
TEST(AddressTidy, Clean)
{
    const TextCase cases[] = {
        {"Main St,,;", "Main St"},
        {"Main\tSt", "Main St"},
        {"", ""},
        {"  12  Main\nSt ,,", "12 Main St"},
        {"Main St, ;", "Main St,"},
        {"a\u2003\u00A0b\u2028c", "a b c"},
        {",;", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clean(c.in), c.out) << c.in.toStdString();
}

// Only text written in a single case is changed. "McDonald" and "John o'brien" mix cases, so they
// are taken as deliberate and left alone.
TEST(AddressTidy, SmartCase)
{
    // The kind matters for short words: "ne" is a direction in a street ("NE") but an ordinary
    // word in a name ("Ne"). Position matters too: "van" stays small inside a name but not as its
    // first word, and "mc" counts only at the start of a word or after a hyphen, so "amcdonald"
    // becomes "Amcdonald". The last case uses letters outside the basic plane, each two UTF-16
    // units long, so a rule that changed one QChar at a time would fail it.
    const struct {
        QString in;
        TextKind kind;
        QString out;
    } cases[] = {
        {"JOHN O'BRIEN", TextKind::name, "John O'Brien"},
        {"John o'brien", TextKind::name, "John o'brien"},
        {"McDonald", TextKind::name, "McDonald"},
        {"ludwig van beethoven", TextKind::name, "Ludwig van Beethoven"},
        {"van morrison", TextKind::name, "Van Morrison"},
        {"123 ne 5th st", TextKind::street, "123 NE 5th St"},
        {"123 ne 5th st", TextKind::name, "123 Ne 5th St"},
        {"PO BOX 12", TextKind::street, "PO Box 12"},
        {"RR 2", TextKind::street, "RR 2"},
        {"acme llc", TextKind::name, "Acme LLC"},
        {"JOE'S DINER", TextKind::name, "Joe's Diner"},
        {"joe\u2019s", TextKind::name, "Joe\u2019s"},
        {"mcdonald's", TextKind::name, "McDonald's"},
        {"smith-mcdonald", TextKind::name, "Smith-McDonald"},
        {"amcdonald", TextKind::name, "Amcdonald"},
        {"p.o. box", TextKind::street, "P.O. Box"},
        {"henry iii", TextKind::name, "Henry III"},
        {"n. main", TextKind::street, "N. Main"},
        {"1ST AVE", TextKind::street, "1st Ave"},
        {"12b", TextKind::street, "12B"},
        {"5th, main", TextKind::street, "5TH, Main"},
        {"(bob)", TextKind::name, "(Bob)"},
        {"  two   spaces ", TextKind::name, "Two Spaces"},
        {"123 456", TextKind::name, "123 456"},
        {"ÉCOLE DE ZÜRICH", TextKind::name, "École de Zürich"},
        {"\U00010428\U00010429", TextKind::name, "\U00010400\U00010429"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(smartCase(c.in, c.kind), c.out) << c.in.toStdString();
}

// The split is made at the last unit found, so "500 Oak Ave Suite 200 Floor 3" gives up only
// "Floor 3" and keeps the suite in the street. Commas at the cut are dropped. Nothing is split
// when no street would remain ("Apt 4") or when the rest has no house number ("Broadway Apt 4").
TEST(AddressTidy, SplitUnit)
{
    using Split = std::optional<std::pair<QString, QString>>;
    const struct {
        QString in;
        Split out;
    } cases[] = {
        {"12 Main St Apt", std::nullopt},
        {"12 Main St Apt 4", std::pair<QString, QString>{"12 Main St", "Apt 4"}},
        {"Apt 4", std::nullopt},
        {"123 Main St Apt 4B", std::pair<QString, QString>{"123 Main St", "Apt 4B"}},
        {"123 Main St, #4", std::pair<QString, QString>{"123 Main St", "#4"}},
        {"500 Oak Ave Suite 200 Floor 3", std::pair<QString, QString>{"500 Oak Ave Suite 200", "Floor 3"}},
        {"Broadway Apt 4", std::nullopt},
        {"12 Main St #", std::pair<QString, QString>{"12 Main St", "#"}},
        {", , Ste 5", std::nullopt},
        {"Main", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitUnit(c.in), c.out) << c.in.toStdString();
}

// A value without a unit word gets "#", and spaces inside it close up: "# 4 b" becomes "#4B". With
// a unit word the "#" is superfluous and goes, so "Suite #200" becomes "Ste 200". Words such as
// "basement" and "rear" stand alone without a number.
TEST(AddressTidy, NormalizeUnit)
{
    const TextCase cases[] = {
        {"", ""},           {"SUITE 5", "Ste 5"},    {"12", "#12"},       {"basement", "Basement"},
        {"# 4 b", "#4B"},   {"#12a", "#12A"},        {"apt. 4b", "Apt 4B"}, {"Suite #200", "Ste 200"},
        {"apartment # 5", "Apt 5"}, {"4b", "#4B"},   {"rear", "Rear"},    {"PH 2", "Ph 2"},
        {", apt 3,", "Apt 3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalizeUnit(c.in), c.out) << c.in.toStdString();
}

// Codes, full names and older abbreviations are matched in any case and with repeated spaces. Text
// that matches none of them gives nullopt rather than a guess, which lets tidying treat it as a
// region elsewhere.
TEST(AddressTidy, StateCodes)
{
    const struct {
        QString in;
        std::optional<QString> code;
    } cases[] = {
        {"tx", "TX"},          {"Texas", "TX"},      {"Tex.", "TX"},  {"XX", std::nullopt},
        {"N.Y.", std::nullopt}, {"D.C.", std::nullopt}, {"ny", "NY"}, {"New  York", "NY"},
        {"Calif.", "CA"},      {"Wash.", "WA"},      {"gu", "GU"},    {"", std::nullopt},
        {"washington dc", "DC"}, {"armed forces pacific", "AP"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stateCode(c.in), c.code) << c.in.toStdString();
    // These counts pin the size of the tables, so adding or removing an entry means changing the
    // number here as well.
    EXPECT_EQ(stateNames().size(), 71);
    EXPECT_EQ(stateCodes().size(), 59);
    EXPECT_EQ(unitWords().size(), 17);
}

// Four or eight digits are taken for a ZIP that lost its leading zero: "21341234" becomes
// "021341234" and is then split after the fifth digit into "02134-1234". Three or ten digits and
// anything with letters come back as they were.
TEST(AddressTidy, ZIPs)
{
    const TextCase forms[] = {
        {"2134", "02134"},          {"21341234", "02134-1234"}, {"12345 6789", "12345-6789"},
        {"12345-678", "01234-5678"}, {"K1A 0B1", "K1A 0B1"},     {"123", "123"},
        {"", ""},                   {"12345", "12345"},         {"1234567890", "1234567890"},
    };
    for (const auto& c : forms)
        EXPECT_EQ(normalizeZIP(c.in), c.out) << c.in.toStdString();
    // Normalizing does not promise a valid ZIP, so validity is a separate question. Only five
    // digits, or five, a hyphen and four, pass; "1234" fails here although normalizeZIP() would
    // pad it.
    const struct {
        QString zip;
        bool valid;
    } checks[] = {
        {"12345", true},   {"12345-6789", true}, {"12345-", false}, {"-12345", false},
        {"1234", false},   {"12345-678", false}, {"1234a", false},  {"", false},
        {"12345-6789-0", false},
    };
    for (const auto& c : checks)
        EXPECT_EQ(isValidZIP(c.zip), c.valid) << c.zip.toStdString();
}

// The United States is the home country and becomes empty text, so an address without a country is
// handled as a US one.
TEST(AddressTidy, Countries)
{
    const TextCase cases[] = {{"CANADA", "Canada"}, {"uk", "UK"}, {"United States", ""}, {" usa ", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(normalizeCountry(c.in), c.out) << c.in.toStdString();
    // Dots and repeated spaces do not count when the United Kingdom is recognized.
    EXPECT_TRUE(isUnitedKingdom("Great  Britain"));
    EXPECT_TRUE(isUnitedKingdom("U.K."));
    EXPECT_FALSE(isUnitedKingdom("Ireland"));
}

// The unit typed into the street moves to its own field because that field is empty. Id and source
// are untouched, so a tidied address can still be matched to the one it came from.
TEST(AddressTidy, TidyFieldByField)
{
    const PostalAddress us = make("JANE DOE", "", "12 main st apt 4", "", "SPRINGFIELD", "illinois", "627041234",
                                  "United States");
    const PostalAddress t = tidy(us);
    EXPECT_EQ(t.name, "Jane Doe");
    EXPECT_EQ(t.street, "12 Main St");
    EXPECT_EQ(t.unit, "Apt 4");
    EXPECT_EQ(t.city, "Springfield");
    EXPECT_EQ(t.state, "IL");
    EXPECT_EQ(t.zip, "62704-1234");
    EXPECT_EQ(t.country, "");
    EXPECT_EQ(t.id, us.id);
    EXPECT_EQ(t.source, us.source);

    // With no country the address counts as a US one, and a state that has no code is put in
    // capitals as it stands.
    EXPECT_EQ(tidy(make("", "", "", "", "", "Northern Ireland", "", "")).state, "NORTHERN IRELAND");
    // Under a foreign country the US rules stay off: the ZIP "2000" is not padded to "02000", and
    // postcodes are only put in capitals. A short region such as "nsw" is read as an abbreviation
    // and a longer one such as "ontario" as a name.
    const struct {
        QString state, zip, tidiedState, tidiedZip;
    } foreign[] = {{"ON", "m5v 2t6", "ON", "M5V 2T6"}, {"ontario", "", "Ontario", ""}, {"nsw", "2000", "NSW", "2000"}};
    for (const auto& f : foreign) {
        const PostalAddress a = tidy(make("", "", "", "", "", f.state, f.zip, "canada"));
        EXPECT_EQ(a.state, f.tidiedState);
        EXPECT_EQ(a.zip, f.tidiedZip);
        EXPECT_EQ(a.country, "Canada");
    }
}

// Street and unit share a line of up to 40 characters: 31 letters, " St", a space and "Apt 3" make
// exactly 40, and one letter more puts the unit on its own line. UK addresses print the unit
// before the street and the postcode on a line of its own. A foreign country is in capitals even
// when capitals are not asked for, and a US one is left out. Empty fields leave no blank lines.
TEST(AddressTidy, PrintedLines)
{
    const struct {
        const char* why;
        PostalAddress a;
        bool capitals;
        QStringList lines;
    } cases[] = {
        {"US one street line", make("Jane Doe", "", "12 Elm St", "Apt 3", "Springfield", "IL", "62704", "United States"),
         false, {"Jane Doe", "12 Elm St Apt 3", "Springfield, IL 62704"}},
        {"US long street", make("J", "", "1234 Extremely Long Boulevard Name Northwest", "Apt 1234", "Town", "", "", ""),
         false, {"J", "1234 Extremely Long Boulevard Name Northwest", "Apt 1234", "Town"}},
        {"40 characters stay", make("", "", QString(31, u'a') + " St", "Apt 3", "", "", "", ""), false,
         {QString(31, u'a') + " St Apt 3"}},
        {"41 characters split", make("", "", QString(32, u'a') + " St", "Apt 3", "", "", "", ""), false,
         {QString(32, u'a') + " St", "Apt 3"}},
        {"characters, not code units", make("", "", QString(31, u'a') + " Śt", "Apt 3", "", "", "", ""), false,
         {QString(31, u'a') + " Śt Apt 3"}},
        {"organization only", make("", "Acme", "1 A St", "", "T", "", "", ""), false, {"Acme", "1 A St", "T"}},
        {"same name and organization", make("Acme", "Acme", "", "", "", "", "", ""), false, {"Acme"}},
        {"UK", make("", "", "10 Downing St", "Flat 2", "London", "", "sw1a 2aa", "uk"), false,
         {"Flat 2", "10 Downing St", "London", "SW1A 2AA", "UK"}},
        {"UK without city", make("", "", "1 High St", "", "", "Kent", "", "England"), false,
         {"1 High St", "Kent", "ENGLAND"}},
        {"other country", make("Jo", "", "1 King St", "", "Toronto", "ON", "M5V 2T6", "Canada"), false,
         {"Jo", "1 King St", "Toronto ON M5V 2T6", "CANADA"}},
        {"capitals", make("Jane Doe", "", "12 Elm St", "", "Springfield", "IL", "62704", ""), true,
         {"JANE DOE", "12 ELM ST", "SPRINGFIELD, IL 62704"}},
        {"nothing", make("", "", "", "", "", "", "", ""), false, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lines(c.a, c.capitals), c.lines) << c.why;
}

// Tidying twice changes nothing more than tidying once, over the rules' own
// examples combined into addresses.
TEST(AddressTidy, TidyIsIdempotent)
{
    const QStringList names{"JOHN O'BRIEN", "ludwig van beethoven", "mcdonald's", "acme llc", "John o'brien", "",
                            "JOE'S DINER", "henry iii", "(bob)", "smith-mcdonald", "VAN MORRISON", "1ST national"};
    const QStringList streets{"123 ne 5th st", "PO BOX 12", "12 Main St Apt 4", "123 Main St, #4",
                              "500 Oak Ave Suite 200 Floor 3", "Broadway Apt 4", "5th, main", "RR 2", "",
                              "12 main st apt. 4b", "1 rue de la paix", "p.o. box 7"};
    const QStringList units{"", "SUITE 5", "12", "basement", "# 4 b", "apt. 4b", "apartment # 5", "PH 2", "rear"};
    const QStringList states{"tx", "Texas", "Tex.", "XX", "N.Y.", "Northern Ireland", "ontario", "nsw", ""};
    const QStringList zips{"2134", "21341234", "12345 6789", "12345-678", "K1A 0B1", "123", "", "sw1a 2aa"};
    const QStringList countries{"", "USA", "uk", "CANADA", "United States", "france"};
    // Each list is stepped through at its own pace, so the fields meet in changing combinations
    // without trying every one. For i = 26 the name is "mcdonald's" (26 % 12 = 2), the unit "rear"
    // (26 % 9 = 8), the ZIP "12345 6789" (26 / 11 = 2) and the country "uk" (26 / 13 = 2). 400
    // rounds are enough for even the slowest list, the countries, to be used in full.
    for (qsizetype i = 0; i < 400; ++i) {
        const PostalAddress a = make(names[i % names.size()], names[(i / 3) % names.size()],
                                     streets[(i / 2) % streets.size()], units[i % units.size()],
                                     names[(i / 5) % names.size()], states[(i / 7) % states.size()],
                                     zips[(i / 11) % zips.size()], countries[(i / 13) % countries.size()]);
        const PostalAddress once = tidy(a);
        // The comparison covers the id too, so this also fails if tidy() were to make a new one.
        EXPECT_EQ(tidy(once), once) << i;
    }
}
