// The vCard reader: line folding, groups, parameters in their forms,
// quoted-printable with character sets, escapes, nesting and the limits.
#include "Addresses/VCard.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

using namespace VodudAde;

namespace {

// Returns the card by value, so it outlives the Read it came from. EXPECT does not stop the test,
// and value(0) yields a default card instead of indexing an empty list.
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
    // Unfolding depends on the version. In 3.0 the break and one blank go, so two blanks after
    // "Ann" leave one; in 2.1 only the break goes, so a single blank gives the same "Ann Lee". The
    // tab row shows that the folding character itself is dropped, giving "AnnLee".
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
    // The pointers lead into card, which has to stay alive while they are used. The second
    // property is written "adr" and is still found.
    const QList<const VCard::Property*> addresses = card.all(u"ADR");
    ASSERT_EQ(addresses.size(), 2);
    EXPECT_EQ(addresses[0]->group, QStringLiteral("item1"));
    // Two TYPE parameters, one of them a comma list, merge into a single list that keeps the
    // written order and case; hasType then ignores case.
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
    // A bare word is sorted by what it says: HOME and PARCEL become types, while QUOTED-PRINTABLE
    // becomes the encoding. That is why "=20" in the street below decodes to a space.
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
    // Bytes are decoded from quoted-printable first and then read in the named set, so =E7 is "ç"
    // in Latin-1 and =92 is "’" in Windows-1252. An "=" without two hex digits after it stays as
    // text. A final "=" is dropped, but an encoded one is not: "x=3D=" gives "x=".
    const QList<Case> cases = {
        {"FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen", "Jürgen", "UTF-8"},
        {"FN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Fran=E7oise", "Françoise", "Latin-1"},
        {"FN;ENCODING=QUOTED-PRINTABLE;CHARSET=windows-1252:d=92Arc =80", "d’Arc €", "Windows-1252, any case"},
        {"FN;ENCODING=QUOTED-PRINTABLE:a=3Db =XY = c", "a=b =XY = c", "stray equals signs stay"},
        {"FN;QUOTED-PRINTABLE:Line=0D=0Atwo", "Line\r\ntwo", "encoded line break"},
        {"FN;ENCODING=QUOTED-PRINTABLE:Ann Lee=", "Ann Lee", "a soft line break that ends the value"},
        {"FN;ENCODING=QUOTED-PRINTABLE:Ann Lee= \t", "Ann Lee", "padding after the last soft line break"},
        {"FN;ENCODING=QUOTED-PRINTABLE:x=3D=", "x=", "an encoded equals sign before it stays"},
        {"FN:Dupr\xE9", "Dupré", "bytes that are not UTF-8 read as Windows-1252"},
        {"FN;CHARSET=UTF-8:Zo\xC3\xAB", "Zoë", "plain UTF-8"},
    };
    for (const Case& c : cases) {
        // The line sits directly before END:VCARD, so the rows that end in "=" also show that a
        // soft line break does not swallow the end of the card.
        const VCard::Card card = one("BEGIN:VCARD\r\nVERSION:2.1\r\n" + c.line + "\r\nEND:VCARD\r\n");
        EXPECT_EQ(card.first(u"FN")->text(), c.text) << c.why;
    }

    // A soft line break joins the next line, which does not start with a blank.
    const VCard::Card soft = one("BEGIN:VCARD\r\nVERSION:2.1\r\n"
                                 "ADR;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;Hauptstra=C3=9Fe 5=0D=0A=\r\n"
                                 "Hinterhaus;M=C3=BCnchen;;80331\r\nNOTE:after\r\nEND:VCARD\r\n");
    // The encoded =0D=0A is part of the text and survives, while the bare "=" after it only joins
    // the lines. Splitting at ";" covers the joined value, so the city comes from the second
    // physical line.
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
    // Passing true also splits each component at commas. Six unescaped semicolons make seven
    // components, empty ones included; the escaped ones in "Portland\;OR" and "2\, East" split
    // nothing.
    const QList<QStringList> parts = card.first(u"ADR")->components(true);
    ASSERT_EQ(parts.size(), 7);
    EXPECT_EQ(parts[1], QStringList{"Suite 5"});
    EXPECT_EQ(parts[2], (QStringList{"12 Oak St", "Building 2, East"}));
    EXPECT_EQ(parts[3], QStringList{"Portland;OR"});
    // The comma at the end produces a last, empty value rather than being ignored.
    EXPECT_EQ(card.first(u"CATEGORIES")->values(), (QStringList{"Family", "Book Club, Tuesdays", ""}));
    // Both \n and \N become a line break and a doubled backslash becomes one, but an unknown
    // escape such as \x keeps its backslash.
    EXPECT_EQ(card.first(u"NOTE")->text(), QStringLiteral("One\nTwo\nThree \\ back\\x"));
    // Without lists a comma is text.
    EXPECT_EQ(card.first(u"ADR")->components(false)[2], QStringList{"12 Oak St,Building 2, East"});
}

TEST(VCard, CardsNestedStrayAndUnfinished)
{
    // The card after AGENT is nested: its lines are skipped and its END closes only itself, so Hal
    // Gray's card goes on. The line without a colon, the empty line and the stray END are passed
    // over without harm to the cards around them.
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
    // The card's own lines, not the agent's, make its digest.
    EXPECT_EQ(read.cards[0].digest,
              QCryptographicHash::hash("VERSION:2.1\nFN:Hal Gray\nAGENT:\n", QCryptographicHash::Sha256));
    EXPECT_FALSE(read.cut);
    // Counts the last card, which is kept although the data stops before its END. That does not
    // count as a cut, which stands for the card limit.
    EXPECT_EQ(read.leftOut.unended, 1);

    // Without AGENT a BEGIN ends a card that has no END: the cards after
    // it stay cards of their own.
    const VCard::Read unended = VCard::read("BEGIN:VCARD\r\nFN:No End\r\nADR:;;1 Main St;;;;\r\n"
                                            "BEGIN:VCARD\r\nFN:Next\r\nEND:VCARD\r\n"
                                            "BEGIN:VCARD\r\nFN:Third\r\nEND:VCARD\r\n");
    ASSERT_EQ(unended.cards.size(), 3);
    EXPECT_EQ(unended.cards[0].all(u"FN").size(), 1);
    // The properties read before the second BEGIN stay with the first card.
    EXPECT_TRUE(unended.cards[0].first(u"ADR"));
    EXPECT_EQ(unended.cards[1].first(u"FN")->text(), QStringLiteral("Next"));
    EXPECT_EQ(unended.leftOut.unended, 1);
}

TEST(VCard, UTF16FilesAndNamedCharacterSets)
{
    const QString card = QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zoë Ångström\r\nEND:VCARD\r\n");
    QByteArray little("\xFF\xFE", 2);
    QByteArray big("\xFE\xFF", 2);
    QByteArray bare;
    // Writes each UTF-16 unit low byte first for little and bare, high byte first for big. "Å",
    // U+00C5, becomes C5 00 or 00 C5. Bare has no mark, so the reader has to tell the encoding
    // from the bytes themselves.
    for (const QChar c : card) {
        little += char(c.unicode() & 0xFF);
        little += char(c.unicode() >> 8);
        big += char(c.unicode() >> 8);
        big += char(c.unicode() & 0xFF);
        bare += char(c.unicode() & 0xFF);
        bare += char(c.unicode() >> 8);
    }
    struct Case {
        QByteArray data;
        QString fullName;
        const char* why;
    };
    const QList<Case> cases = {
        {little, "Zoë Ångström", "UTF-16, little-endian, with its mark"},
        {big, "Zoë Ångström", "UTF-16, big-endian, with its mark"},
        {bare, "Zoë Ångström", "UTF-16 without a mark"},
        {"BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=KOI8-R;ENCODING=QUOTED-PRINTABLE:=E9=D7=C1=CE\r\nEND:VCARD\r\n",
         "Иван", "KOI8-R, quoted-printable"},
        {"BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=Shift_JIS:\x8E\x52\x93\x63\r\nEND:VCARD\r\n", "山田",
         "Shift_JIS as it stands"},
        {"BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=windows-1251;ENCODING=QUOTED-PRINTABLE:=CF=E5=F2=F0\r\n"
         "END:VCARD\r\n",
         "Петр", "Windows-1251"},
    };
    for (const Case& c : cases) {
        const VCard::Read read = VCard::read(c.data);
        ASSERT_EQ(read.cards.size(), 1) << c.why;
        EXPECT_EQ(read.cards[0].first(u"FN")->text(), c.fullName) << c.why;
        // Sets that can be decoded must not be reported as left out.
        EXPECT_TRUE(read.leftOut.charsets.isEmpty()) << c.why;
    }

    // A set the system cannot decode is named, and read as UTF-8.
    const VCard::Read unknown = VCard::read("BEGIN:VCARD\r\nFN;CHARSET=X-NO-SUCH-SET:Ann\r\n"
                                            "N;CHARSET=X-NO-SUCH-SET:Lee;Ann\r\nEND:VCARD\r\n");
    EXPECT_EQ(unknown.cards.value(0).first(u"FN")->text(), QStringLiteral("Ann"));
    // Two properties ask for the unknown set, but it is listed once.
    EXPECT_EQ(unknown.leftOut.charsets, QStringList{"X-NO-SUCH-SET"});
}

TEST(VCard, AQuotedPrintableValueEndingInEqualsLeavesTheNextPropertyAlone)
{
    // After a value ending in "=", the next line decides. "item1.ADR;HOME:" and "X-CUSTOM:" read
    // as properties, so the value stops there; "Sales: north=" does not, so it is joined on
    // without a space and its own final "=" is dropped before END.
    const VCard::Card card = one("BEGIN:VCARD\r\nVERSION:2.1\r\n"
                                 "NOTE;ENCODING=QUOTED-PRINTABLE:Call after 5=\r\n"
                                 "item1.ADR;HOME:;;1 Main St;Town;;;\r\n"
                                 "LABEL;ENCODING=QUOTED-PRINTABLE:Ring twice=\r\n"
                                 "X-CUSTOM:kept\r\n"
                                 "TITLE;ENCODING=QUOTED-PRINTABLE:Head of=\r\n"
                                 "Sales: north=\r\n"
                                 "END:VCARD\r\n");
    // The "=" that ends a value is a soft line break with nothing after it.
    EXPECT_EQ(card.first(u"NOTE")->text(), QStringLiteral("Call after 5"));
    ASSERT_TRUE(card.first(u"ADR"));
    EXPECT_EQ(card.first(u"ADR")->components(false).value(2), QStringList{"1 Main St"});
    EXPECT_EQ(card.first(u"X-CUSTOM")->text(), QStringLiteral("kept"));
    // A line that only looks like one ("Sales:" is no property) continues.
    EXPECT_EQ(card.first(u"TITLE")->text(), QStringLiteral("Head ofSales: north"));
    EXPECT_FALSE(card.first(u"SALES"));
}

TEST(VCard, ACardKeepsWhatItNeedsAndCountsTheRest)
{
    // The limits are set far below the input, so kept and left-out counts can both be worked out
    // exactly.
    VCard::Limits limits;
    limits.maxPropertiesPerCard = 100;
    limits.maxParametersPerProperty = 10;
    // VERSION is not in this list, yet it is still read and takes one of the 100 places.
    limits.names = {QStringLiteral("ADR"), QStringLiteral("FN")};
    QByteArray data = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\n";
    for (int i = 0; i < 5000; ++i)
        data += "X-A:1\r\n"; // not wanted: looked at, never kept
    QByteArray types;
    for (int i = 0; i < 1000; ++i)
        types += ";TYPE=t" + QByteArray::number(i);
    // CHARSET comes after 1000 types, far beyond the ten that are kept. The byte E9 is "И" in
    // KOI8-R, and the "=" stays because nothing declares quoted-printable.
    data += "ADR" + types + ";CHARSET=KOI8-R:;;=\xE9\r\n";
    data += "ADR;TYPE=a,b,c,d,e,f,g,h,i,j,k,l:;;2 Side St;;;;\r\n";
    for (int i = 0; i < 300; ++i)
        data += "ADR:;;" + QByteArray::number(i) + " Oak St;;;;\r\n";
    data += "END:VCARD\r\n";
    const VCard::Read read = VCard::read(data, limits);
    ASSERT_EQ(read.cards.size(), 1);
    const VCard::Card& card = read.cards[0];
    EXPECT_EQ(card.version, QStringLiteral("3.0"));
    EXPECT_EQ(card.properties.size(), 100);
    EXPECT_FALSE(card.first(u"X-A"));
    // There are 1 + 1 + 300 = 302 ADR lines, and 98 places remain after VERSION and FN, so 204 are
    // left out. The 5000 X-A lines are not counted, since they were never wanted.
    EXPECT_EQ(read.leftOut.properties, 302 - 98); // VERSION and FN are kept first
    // Past the cap, the character set still counts.
    const VCard::Property* first = card.first(u"ADR");
    EXPECT_EQ(first->parameters.size(), 10);
    EXPECT_EQ(first->components(false).value(2), QStringList{"=И"});
    EXPECT_EQ(card.all(u"ADR")[1]->parameter(u"TYPE").size(), 10);
    // Each value in a comma list counts separately. The first ADR has 1000 types and a CHARSET, so
    // 1001 - 10 = 991 are dropped; the second has 12 types, so 2 are.
    EXPECT_EQ(read.leftOut.parameters, 991 + 2);
    // Every line of the card's own makes its digest, kept or not.
    QByteArray lines = data.sliced(13, data.size() - 13 - 11);
    lines.replace("\r\n", "\n");
    EXPECT_EQ(card.digest, QCryptographicHash::hash(lines, QCryptographicHash::Sha256));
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
    // Three of the five cards are kept and cut reports that more were there; with default limits
    // the same data is not cut.
    EXPECT_TRUE(read.cut);
    EXPECT_FALSE(VCard::read(data, VCard::Limits{}).cut);

    // A photo over the limit is skipped, folded or quoted-printable alike;
    // what follows it is read.
    limits = VCard::Limits{};
    limits.maxPropertyBytes = 1000;
    QByteArray photo = "BEGIN:VCARD\r\nVERSION:3.0\r\nPHOTO;ENCODING=b;TYPE=JPEG:";
    // The value is 7000 bytes over many folded lines, each well below the limit, so the limit has
    // to apply to the joined property. The blank at the end of each round begins the next folded
    // line.
    for (int i = 0; i < 100; ++i)
        photo += QByteArray(70, 'A') + "\r\n ";
    photo += "AAAA\r\nNOTE;ENCODING=QUOTED-PRINTABLE:";
    // The same size again through soft line breaks. The reader still has to follow the "=" to the
    // real end of the value, or FN below would be missed.
    for (int i = 0; i < 100; ++i)
        photo += QByteArray(70, 'B') + "=\r\n";
    photo += "B\r\nFN:After\r\nEND:VCARD\r\n";
    const VCard::Card card = VCard::read(photo, limits).cards.value(0);
    EXPECT_FALSE(card.first(u"PHOTO"));
    EXPECT_FALSE(card.first(u"NOTE"));
    ASSERT_TRUE(card.first(u"FN"));
    EXPECT_EQ(card.first(u"FN")->text(), QStringLiteral("After"));
}
