/*
 * Feeds small JSON documents to the validator and compares the outcome as one short text, then
 * checks the texts and links of a single entry. A table case takes a sound entry, changes one
 * thing in it, wraps it in a document and reads back either "valid" with the number of apps or the
 * error's own description. Because the expected strings are compared whole, the wording of the
 * errors is fixed by these tests too. Rules for one entry, rules for the whole feed, and the
 * behaviour of an entry after decoding are tested separately.
 */
#include "MoreAppsKit/MoreAppsFeed.h"
#include "Printing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <functional>

using namespace MoreAppsKit;
namespace V = MoreAppsKit::MoreAppsValidator;

namespace {

const MoreAppsHosts hosts{"corvane.example", "apps.store.example", "pay.example"};

// A sound entry, so that a case which spoils one field can fail for that field alone. The id is a
// parameter because a feed with a repeated id is refused.
QJsonObject entry(const QString& id)
{
    return {{"id", id}, {"name", "Shelfwise"}, {"detail", "Keeps the shop's shelves in order."}, {"symbol", "books.vertical"},
        {"tint", "teal"}, {"url", "https://corvane.example/shelfwise"}};
}

// The compact form ends in the closing brace with no line break after it, which the size test
// relies on when it chops the last byte.
QByteArray document(const QJsonArray& apps, int schema = 1)
{
    return QJsonDocument(QJsonObject{{"schema", schema}, {"apps", apps}}).toJson(QJsonDocument::Compact);
}

// Folds success and failure into one string, so a table needs a single expected value: "valid 1"
// for one accepted app, "invalid: id Shelf" for a refused id.
QString decoded(const QByteArray& data, int maxApps = V::maxAppsV2)
{
    const auto feed = V::decode(data, maxApps, hosts);
    return feed ? QStringLiteral("valid %1").arg(feed->apps.size()) : feed.error().describe();
}

} // namespace

// A wrong value names the field and the entry, while a missing key or a wrong JSON type makes the
// whole document "notJSON". The entry's id is "s", hence the "of s" in the expected texts.
TEST(MoreAppsValidator, EntryRules)
{
    struct Case { std::function<void(QJsonObject&)> change; QString expected; const char* why; };
    // One character over the limit. The expected message holds 60 letters, so the error shows a
    // shortened id and not the full 61.
    const QString id61 = QString(61, u'a');
    const Case cases[] = {
        {[](auto&) {}, "valid 1", "a sound entry"},
        {[&](auto& e) { e["id"] = id61; }, "invalid: id " + QString(60, u'a'), "id of 61 characters"},
        {[](auto& e) { e["id"] = "-shelf"; }, "invalid: id -shelf", "id starting with -"},
        {[](auto& e) { e["id"] = "Shelf"; }, "invalid: id Shelf", "upper case in id"},
        {[](auto& e) { e["id"] = "shelf_wise"; }, "invalid: id shelf_wise", "underscore in id"},
        {[](auto& e) { e["id"] = "shelf-"; }, "valid 1", "trailing hyphen"},
        {[](auto& e) { e["bundleId"] = "com.example.Shelf-wise"; }, "valid 1", "bundle id"},
        {[](auto& e) { e["bundleId"] = "com example"; }, "invalid: bundleId of s", "bundle id with a space"},
        {[](auto& e) { e["bundleId"] = QJsonValue(); }, "valid 1", "null bundle id is absent"},
        {[](auto& e) { e["name"] = QString(40, u'n'); }, "valid 1", "name of 40"},
        {[](auto& e) { e["name"] = QString(41, u'n'); }, "invalid: name of s", "name of 41"},
        {[](auto& e) { e["name"] = QStringLiteral("e\u0301").repeated(40); }, "valid 1", "40 clusters of two code points"},
        {[](auto& e) { e["name"] = "   "; }, "invalid: name of s", "only spaces"},
        {[](auto& e) { e["name"] = "a\tb"; }, "invalid: name of s", "tab"},
        {[](auto& e) { e["name"] = "a\nb"; }, "invalid: name of s", "line break"},
        {[](auto& e) { e["name"] = QStringLiteral("a\u200Bb"); }, "invalid: name of s", "a format character"},
        {[](auto& e) { e["name"] = QStringLiteral("a\uE000"); }, "invalid: name of s", "private use"},
        {[](auto& e) { e["name"] = QStringLiteral("Caf\u00E9 \U0001F600"); }, "valid 1", "accents and emoji"},
        {[](auto& e) { e["detail"] = QString(121, u'd'); }, "invalid: detail of s", "detail of 121"},
        {[](auto& e) { e["symbol"] = "Books"; }, "invalid: symbol of s", "upper-case symbol"},
        {[](auto& e) { e["symbol"] = "books_vertical"; }, "invalid: symbol of s", "underscore symbol"},
        {[](auto& e) { e["tint"] = "Teal"; }, "invalid: tint of s", "capitalised tint"},
        {[](auto& e) { e["url"] = "http://corvane.example/a"; }, "invalid: url of s", "plain http"},
        {[](auto& e) { e["url"] = "HTTPS://corvane.example/a"; }, "invalid: url of s", "scheme in capitals"},
        {[](auto& e) { e["url"] = "https://corvane.example/a?b"; }, "invalid: url of s", "query"},
        {[](auto& e) { e["url"] = "https://corvane.example/a#b"; }, "invalid: url of s", "fragment"},
        {[](auto& e) { e["url"] = "https://corvane.example:8443/a"; }, "invalid: url of s", "port"},
        {[](auto& e) { e["url"] = "https://me@corvane.example/a"; }, "invalid: url of s", "user name"},
        {[](auto& e) { e["url"] = "https://corvane.example/" + QString(177, u'p'); }, "invalid: url of s", "201 characters"},
        {[](auto& e) { e["url"] = "https://corvane.example/" + QString(176, u'p'); }, "valid 1", "200 characters"},
        {[](auto& e) { e["url"] = "https://corvane.example/a b"; }, "invalid: url of s", "white space"},
        {[](auto& e) { e["url"] = "https://elsewhere.example/a"; }, "invalid: url of s", "foreign host"},
        {[](auto& e) { e["url"] = "https://CORVANE.example/a"; }, "valid 1", "host compared lower-cased"},
        {[](auto& e) { e["url"] = "https://www.corvane.example/a"; }, "valid 1", "www. in front"},
        {[](auto& e) { e["url"] = "https://apps.store.example/app/id1"; }, "valid 1", "store host"},
        {[](auto& e) { e["url"] = "https://shop.pay.example/a"; }, "valid 1", "payment subdomain"},
        {[](auto& e) { e["url"] = "https://.pay.example/a"; }, "invalid: url of s", "only the dot and the domain"},
        {[](auto& e) { e["url"] = "https://evilpay.example/a"; }, "invalid: url of s", "ends with the domain but no dot"},
        {[](auto& e) { e["localized"] = QJsonObject{{"es", QJsonObject{{"name", "Estantes"}}}}; }, "valid 1", "Spanish name"},
        {[](auto& e) { e["localized"] = QJsonObject{{"ES", QJsonObject{}}}; }, "invalid: language of s", "upper-case key"},
        {[](auto& e) { e["localized"] = QJsonObject{{"spa", QJsonObject{}}}; }, "invalid: language of s", "three letters"},
        {[](auto& e) { e["localized"] = QJsonObject{{"es", QJsonObject{{"name", QString(41, u'n')}}}}; }, "invalid: es name of s", "long localized name"},
        {[](auto& e) { e["localized"] = QJsonObject{{"es", QJsonObject{{"detail", "a\tb"}}}}; }, "invalid: es detail of s", "tab in localized detail"},
        {[](auto& e) { e.remove("symbol"); }, "notJSON", "a missing key is not JSON of the feed's shape"},
        {[](auto& e) { e["name"] = 3; }, "notJSON", "wrong type"},
        {[](auto& e) { e["localized"] = QJsonObject{{"es", QJsonObject{{"name", 1}}}}; }, "notJSON", "wrong type inside localized"},
    };
    for (const auto& c : cases) {
        // A new entry for each case, since the change is made in place and would otherwise carry
        // over into the next one.
        QJsonObject e = entry("s");
        c.change(e);
        EXPECT_EQ(decoded(document({e})), c.expected) << c.why;
    }
}

// Rules that concern the document as a whole: schema, number of entries, repeated ids, which
// failure is reported, and size in bytes.
TEST(MoreAppsValidator, FeedRules)
{
    // The ids differ from one another, so the count is the one thing that can be wrong with these
    // arrays.
    QJsonArray sixtyOne;
    for (int i = 0; i < 61; ++i)
        sixtyOne.append(entry(QStringLiteral("app-%1").arg(i)));
    // Copying a QJsonArray leaves the source as it was, so each array can be built from another:
    // 61 entries plus ids 61 to 200 give 201, and dropping the last gives 200. The array of 60
    // comes from the 61 in the same way.
    QJsonArray twoHundredOne = sixtyOne;
    for (int i = 61; i < 201; ++i)
        twoHundredOne.append(entry(QStringLiteral("app-%1").arg(i)));
    QJsonArray twoHundred = twoHundredOne;
    twoHundred.removeLast();
    QJsonArray sixty = sixtyOne;
    sixty.removeLast();

    // Two different faults, placed third and fifth in one feed below. The expected error names c,
    // so decoding must report the earlier one.
    QJsonObject badTint = entry("c");
    badTint["tint"] = "Red";
    QJsonObject badHost = entry("e");
    badHost["url"] = "https://elsewhere.example/";

    struct Case { QByteArray data; int maxApps; QString expected; const char* why; };
    // The limit is an argument, so 61 entries fail against maxApps. Limits of 0 and -5 both act as
    // 1: two entries give "count 2" and a single one passes.
    const Case cases[] = {
        {document({entry("a")}, 2), V::maxAppsV2, "schema 2", "schema 2"},
        {document({}), V::maxAppsV2, "count 0", "no entries"},
        {document(sixtyOne), V::maxApps, "count 61", "61 against 60"},
        {document(sixty), V::maxApps, "valid 60", "60 against 60"},
        {document(twoHundred), V::maxAppsV2, "valid 200", "200 against 200"},
        {document(twoHundredOne), V::maxAppsV2, "count 201", "201 against 200"},
        {document({entry("a"), entry("b")}), 0, "count 2", "a limit below 1 is 1"},
        {document({entry("a")}), -5, "valid 1", "a limit below 1 is 1"},
        {document({entry("a"), entry("a")}), V::maxAppsV2, "invalid: duplicate id a", "duplicate id"},
        {document({entry("a"), entry("b"), badTint, entry("d"), badHost}), V::maxAppsV2, "invalid: tint of c", "first failure in entry order"},
        {"not json", V::maxAppsV2, "notJSON", "not JSON"},
        {"[1,2]", V::maxAppsV2, "notJSON", "not an object"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decoded(c.data, c.maxApps), c.expected) << c.why;

    // Exactly 262,144 bytes parse; one more does not, valid JSON or not.
    QByteArray padded = document({entry("a")});
    // Takes off the closing brace, fills up with spaces and puts the brace back. White space there
    // is legal JSON, so the document stays valid at whatever size is wanted.
    padded.chop(1);
    padded += QByteArray(V::maxBytes - padded.size() - 1, ' ') + "}";
    // Stops the test here if the padding is off by a byte, as the two checks below mean something
    // only at the exact limit.
    ASSERT_EQ(padded.size(), V::maxBytes);
    EXPECT_EQ(decoded(padded), QStringLiteral("valid 1"));
    // The extra space goes in front of the brace, so the text is still valid JSON and its size is
    // the sole reason to refuse it.
    padded.insert(padded.size() - 1, ' ');
    EXPECT_EQ(decoded(padded), QStringLiteral("tooLarge"));
}

TEST(MoreAppsEntry, TextsAndLinks)
{
    // Built directly instead of decoded, which lets the test hold an address the validator would
    // refuse. The Spanish texts override the name and leave the detail empty.
    MoreAppsEntry e{"shelfwise", "Shelfwise", "Shelves.", "books", "teal", "https://corvane.example/shelfwise", std::nullopt,
        QMap<QString, MoreAppsEntry::Localized>{{"es", {QStringLiteral("Estantes"), std::nullopt}}}};
    EXPECT_EQ(e.nameIn("es"), QStringLiteral("Estantes"));
    EXPECT_EQ(e.detailIn("es"), QStringLiteral("Shelves.")) << "no override: the entry's own";
    EXPECT_EQ(e.nameIn("ES"), QStringLiteral("Shelfwise")) << "language used exactly";
    EXPECT_EQ(e.nameIn("fr"), QStringLiteral("Shelfwise"));

    EXPECT_TRUE(e.isMakerSite(hosts));
    EXPECT_FALSE(e.isAppStore(hosts));
    // Campaign values are added to links to the maker's site. A source that is no slug, such as
    // "-tagsmith", leaves the address bare, unlike seeAllURL, which puts "mac-app" in its place.
    EXPECT_EQ(e.link("tagsmith", hosts), QUrl("https://corvane.example/shelfwise?utm_source=tagsmith&utm_medium=mac-app&utm_campaign=more-apps"));
    EXPECT_EQ(e.link("-tagsmith", hosts), QUrl("https://corvane.example/shelfwise"));
    MoreAppsEntry store = e;
    // A store link comes back unchanged even with a sound source.
    store.url = "https://apps.store.example/app/id1";
    EXPECT_TRUE(store.isAppStore(hosts));
    EXPECT_EQ(store.link("tagsmith", hosts), QUrl("https://apps.store.example/app/id1"));
    MoreAppsEntry broken = e;
    // A space in the host makes the address unparsable, so link() gives nothing and the host check
    // answers no.
    broken.url = "https://exa mple.com/%zz";
    EXPECT_FALSE(broken.link("tagsmith", hosts));
    EXPECT_FALSE(broken.isMakerSite(hosts));
}
