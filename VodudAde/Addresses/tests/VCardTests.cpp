// The vCard reader: line folding, groups, parameters in their forms,
// quoted-printable with character sets, escapes, nesting and the limits.
#include "Addresses/VCard.h"

#include <gtest/gtest.h>

using namespace VodudAde;

namespace {

VCard::Card one(const QByteArray& data)
{
    const VCard::Read read = VCard::read(data);
    EXPECT_EQ(read.cards.size(), 1);
    return read.cards.value(0);
}

} // namespace

TEST(VCard, FoldedLinesJoinAsTheVersionSays)
{
    struct Case {
        QByteArray data;
        QString fullName;
        const char* why;
    };
    const QList<Case> cases = {
        {"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\n  Lee\r\nEND:VCARD\r\n", "Ann Lee", "3.0 drops one blank"},
        {"BEGIN:VCARD\nVERSION:4.0\nFN:Ann\n\tLee\nEND:VCARD\n", "AnnLee", "a tab folds too, LF lines"},
        {"BEGIN:VCARD\rVERSION:4.0\rFN:Ann L\r ee\rEND:VCARD", "Ann Lee", "CR lines, no final break"},
        {"BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Ann\r\n Lee\r\nEND:VCARD\r\n", "Ann Lee", "2.1 keeps the blank"},
        {"\xEF\xBB\xBF" "BEGIN:VCARD\r\nFN:Zoë\r\nEND:VCARD\r\n", "Zoë", "a byte-order mark"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(one(c.data).first(u"FN")->text(), c.fullName) << c.why;
}

TEST(VCard, GroupsAndParametersInEveryForm)
{
    const VCard::Card card = one("BEGIN:VCARD\r\nVERSION:3.0\r\n"
                                 "item1.ADR;type=HOME,pref;TYPE=postal:;;1 Main St;Springfield;IL;62704;\r\n"
                                 "item1.X-ABLabel:_$!<Home>!$_\r\n"
                                 "adr;LABEL=\"1 Main St; Springfield, IL\";TYPE=work:;;2 Side St;;;;\r\n"
                                 "END:VCARD\r\n");
    const QList<const VCard::Property*> addresses = card.all(u"ADR");
    ASSERT_EQ(addresses.size(), 2);
    EXPECT_EQ(addresses[0]->group, QStringLiteral("item1"));
    EXPECT_EQ(addresses[0]->parameter(u"type"), (QStringList{"HOME", "pref", "postal"}));
    EXPECT_TRUE(addresses[0]->hasType(u"home"));
    EXPECT_TRUE(addresses[0]->hasType(u"Postal"));
    EXPECT_FALSE(addresses[1]->hasType(u"home"));
    // A quoted value keeps its ";" and ",", and the name is upper-cased.
    EXPECT_EQ(addresses[1]->parameter(u"LABEL"), QStringList{"1 Main St; Springfield, IL"});
    EXPECT_EQ(card.first(u"X-ABLABEL")->group, QStringLiteral("item1"));

    // 2.1's bare parameters: types, and an encoding.
    const VCard::Card old = one("BEGIN:VCARD\r\nVERSION:2.1\r\n"
                                "ADR;HOME;PARCEL;QUOTED-PRINTABLE:;;1 Main=20St;;;;\r\nEND:VCARD\r\n");
    const VCard::Property* adr = old.first(u"ADR");
    EXPECT_EQ(adr->parameter(u"TYPE"), (QStringList{"HOME", "PARCEL"}));
    EXPECT_EQ(adr->parameter(u"ENCODING"), QStringList{"QUOTED-PRINTABLE"});
    EXPECT_EQ(adr->components(false).value(2), QStringList{"1 Main St"});
    EXPECT_EQ(old.version, QStringLiteral("2.1"));
}

TEST(VCard, QuotedPrintableInItsCharacterSet)
{
    struct Case {
        QByteArray line;
        QString text;
        const char* why;
    };
    const QList<Case> cases = {
        {"FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen", "Jürgen", "UTF-8"},
        {"FN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Fran=E7oise", "Françoise", "Latin-1"},
        {"FN;ENCODING=QUOTED-PRINTABLE;CHARSET=windows-1252:d=92Arc =80", "d’Arc €", "Windows-1252, any case"},
        {"FN;ENCODING=QUOTED-PRINTABLE:a=3Db =XY = c", "a=b =XY = c", "stray equals signs stay"},
        {"FN;QUOTED-PRINTABLE:Line=0D=0Atwo", "Line\r\ntwo", "encoded line break"},
        {"FN:Dupr\xE9", "Dupré", "bytes that are not UTF-8 read as Windows-1252"},
        {"FN;CHARSET=UTF-8:Zo\xC3\xAB", "Zoë", "plain UTF-8"},
    };
    for (const Case& c : cases) {
        const VCard::Card card = one("BEGIN:VCARD\r\nVERSION:2.1\r\n" + c.line + "\r\nEND:VCARD\r\n");
        EXPECT_EQ(card.first(u"FN")->text(), c.text) << c.why;
    }

    // A soft line break joins the next line, which does not start with a blank.
    const VCard::Card soft = one("BEGIN:VCARD\r\nVERSION:2.1\r\n"
                                 "ADR;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;Hauptstra=C3=9Fe 5=0D=0A=\r\n"
                                 "Hinterhaus;M=C3=BCnchen;;80331\r\nNOTE:after\r\nEND:VCARD\r\n");
    const QList<QStringList> parts = soft.first(u"ADR")->components(false);
    EXPECT_EQ(parts.value(2), QStringList{"Hauptstraße 5\r\nHinterhaus"});
    EXPECT_EQ(parts.value(3), QStringList{"München"});
    EXPECT_EQ(soft.first(u"NOTE")->text(), QStringLiteral("after"));
}

TEST(VCard, EscapesAndListsInStructuredValues)
{
    const VCard::Card card = one("BEGIN:VCARD\r\nVERSION:4.0\r\n"
                                 "ADR:;Suite 5;12 Oak St,Building 2\\, East;Portland\\;OR;;;\r\n"
                                 "CATEGORIES:Family,Book Club\\, Tuesdays,\r\n"
                                 "NOTE:One\\nTwo\\NThree \\\\ back\\x\r\nEND:VCARD\r\n");
    const QList<QStringList> parts = card.first(u"ADR")->components(true);
    ASSERT_EQ(parts.size(), 7);
    EXPECT_EQ(parts[1], QStringList{"Suite 5"});
    EXPECT_EQ(parts[2], (QStringList{"12 Oak St", "Building 2, East"}));
    EXPECT_EQ(parts[3], QStringList{"Portland;OR"});
    EXPECT_EQ(card.first(u"CATEGORIES")->values(), (QStringList{"Family", "Book Club, Tuesdays", ""}));
    EXPECT_EQ(card.first(u"NOTE")->text(), QStringLiteral("One\nTwo\nThree \\ back\\x"));
    // Without lists a comma is text.
    EXPECT_EQ(card.first(u"ADR")->components(false)[2], QStringList{"12 Oak St,Building 2, East"});
}

TEST(VCard, CardsNestedStrayAndUnfinished)
{
    const VCard::Read read = VCard::read("FN:outside any card\r\n"
                                         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Hal Gray\r\nAGENT:\r\n"
                                         "BEGIN:VCARD\r\nFN:Assistant\r\nEND:VCARD\r\n"
                                         "no colon here\r\n\r\nEND:VCARD\r\n"
                                         "END:VCARD\r\n" // a stray end
                                         "begin:vcard\r\nfn:Last\r\n");
    ASSERT_EQ(read.cards.size(), 2);
    EXPECT_EQ(read.cards[0].all(u"FN").size(), 1);
    EXPECT_EQ(read.cards[0].first(u"FN")->text(), QStringLiteral("Hal Gray"));
    EXPECT_EQ(read.cards[1].first(u"FN")->text(), QStringLiteral("Last")); // kept without its END
    EXPECT_TRUE(read.cards[0].text.contains("FN:Hal Gray\n"));
    EXPECT_FALSE(read.cards[0].text.contains("Assistant"));
    EXPECT_FALSE(read.cut);
}

TEST(VCard, LimitsOnCardsAndPropertySizes)
{
    QByteArray data;
    for (int i = 0; i < 5; ++i)
        data += "BEGIN:VCARD\r\nFN:Card " + QByteArray::number(i) + "\r\nEND:VCARD\r\n";
    VCard::Limits limits;
    limits.maxCards = 3;
    const VCard::Read read = VCard::read(data, limits);
    EXPECT_EQ(read.cards.size(), 3);
    EXPECT_TRUE(read.cut);
    EXPECT_FALSE(VCard::read(data, VCard::Limits{}).cut);

    // A photo over the limit is skipped, folded or quoted-printable alike;
    // what follows it is read.
    limits = VCard::Limits{};
    limits.maxPropertyBytes = 1000;
    QByteArray photo = "BEGIN:VCARD\r\nVERSION:3.0\r\nPHOTO;ENCODING=b;TYPE=JPEG:";
    for (int i = 0; i < 100; ++i)
        photo += QByteArray(70, 'A') + "\r\n ";
    photo += "AAAA\r\nNOTE;ENCODING=QUOTED-PRINTABLE:";
    for (int i = 0; i < 100; ++i)
        photo += QByteArray(70, 'B') + "=\r\n";
    photo += "B\r\nFN:After\r\nEND:VCARD\r\n";
    const VCard::Card card = VCard::read(photo, limits).cards.value(0);
    EXPECT_FALSE(card.first(u"PHOTO"));
    EXPECT_FALSE(card.first(u"NOTE"));
    ASSERT_TRUE(card.first(u"FN"));
    EXPECT_EQ(card.first(u"FN")->text(), QStringLiteral("After"));
}
