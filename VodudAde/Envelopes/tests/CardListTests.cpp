// Yearly card marks: storing and clearing, the years offered, filters,
// the count line and the JSON form.
#include "Core/Json.h"
#include "Envelopes/CardList.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace VodudAde;

namespace {

// No stored mark is empty and no year is empty.
void expectTidy(const CardList& list)
{
    // Explicit iterators, because a range loop gives only the marks and the failure message needs
    // the year's key.
    for (auto y = list.years.cbegin(); y != list.years.cend(); ++y) {
        EXPECT_FALSE(y->isEmpty()) << y.key().toStdString();
        for (const CardMark& mark : *y)
            EXPECT_FALSE(mark.isEmpty()) << y.key().toStdString();
    }
}

} // namespace

TEST(CardList, SetAndClear)
{
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    CardList list;
    EXPECT_EQ(list.mark(a, 2025), CardMark{});

    // An empty mark means "clear", and clearing what was not there must not leave an empty year
    // behind.
    list.set({}, a, 2025);
    EXPECT_TRUE(list.years.isEmpty()) << "an empty mark adds no year";

    list.setSent(true, {a}, 2025);
    EXPECT_EQ(list.mark(a, 2025), (CardMark{true, false}));
    // Marks are stored under text keys, the year in digits and the address id as `Json::uuidText`
    // writes it.
    EXPECT_EQ(list.years.value("2025").keys(), QStringList{Json::uuidText(a)});
    list.setSent(false, {a}, 2025);
    EXPECT_TRUE(list.years.isEmpty()) << "clearing the year's last mark removes the year";

    list.setSent(true, {a, b}, 2024);
    list.setReceived(true, a, 2024);
    EXPECT_EQ(list.mark(a, 2024), (CardMark{true, true}));
    // Sent and received are independent flags: a had both, so clearing sent leaves a mark with
    // received alone, and the entry stays.
    list.setSent(false, {a}, 2024);
    EXPECT_EQ(list.mark(a, 2024), (CardMark{false, true}));
    EXPECT_EQ(list.mark(a, 2023), CardMark{});
    expectTidy(list);

    // `keep` drops the marks of ids not in the given set. Only a loses its mark here, and 2024
    // survives because b still has one.
    list.keep({b});
    EXPECT_EQ(list.mark(a, 2024), CardMark{});
    EXPECT_EQ(list.mark(b, 2024), (CardMark{true, false}));
    // With nobody kept the last mark goes, and its year with it.
    list.keep({});
    EXPECT_TRUE(list.years.isEmpty());
}

TEST(CardList, AYearsMarksByIdAreThoseMarkFinds)
{
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid(), d = QUuid::createUuid();
    CardList list;
    list.set({true, false}, a, 2025);
    list.set({false, true}, b, 2025);
    list.set({true, true}, a, 2024);
    // Keys written by hand: only the upper-case id text names an address.
    list.years["2025"].insert(Json::uuidText(c).toLower(), {true, false});
    // Right letters in upper case, but the braces make it a different text from the one `mark`
    // looks up.
    list.years["2025"].insert(c.toString(QUuid::WithBraces).toUpper(), {true, false});
    list.years["2025"].insert(QStringLiteral("not an id"), {true, false});
    // The null id written in full is a well-formed key, so it counts like an ordinary address.
    list.years["2025"].insert(QStringLiteral("00000000-0000-0000-0000-000000000000"), {true, true});

    const auto marks = list.marks(2025);
    // Six keys are stored for 2025, and three survive: a, b and the null id. The lower-case,
    // braced and "not an id" keys are left out.
    EXPECT_EQ(marks.size(), 3);
    // c has only a key that does not match and d has none, so both lookups must give an empty mark
    // for them.
    for (const QUuid& id : {a, b, c, d, QUuid()})
        EXPECT_EQ(marks.value(id), list.mark(id, 2025)) << id.toString().toStdString();
    EXPECT_EQ(list.marks(2024).value(a), (CardMark{true, true}));
    EXPECT_TRUE(list.marks(2023).isEmpty());
}

TEST(CardList, YearsShown)
{
    // The given year and the one before it are offered even without marks, newest first and
    // without repeats. A sign is accepted ("+2030", "-5"), while text that is no whole number, or
    // one too large for 64 bits, is skipped.
    const struct {
        QStringList years;
        QList<qint64> shown;
    } cases[] = {
        {{}, {2025, 2024}},
        {{"2019", "2025"}, {2025, 2024, 2019}},
        {{"+2030", "-5", "abc", "", "20x5", "+-3", "+", "2024"}, {2030, 2025, 2024, -5}},
        {{"99999999999999999999"}, {2025, 2024}},
    };
    for (const auto& c : cases) {
        CardList list;
        // "X" is no address id; the list of years depends on the year keys alone.
        for (const QString& y : c.years)
            list.years.insert(y, {{"X", CardMark{true, false}}});
        EXPECT_EQ(list.yearsShown(2025), c.shown) << c.years.join(',').toStdString();
    }
}

TEST(CardList, FiltersAndSummary)
{
    using F = CardList::Filter;
    const QUuid none = QUuid::createUuid(), sent = QUuid::createUuid(), received = QUuid::createUuid(),
                both = QUuid::createUuid();
    CardList list;
    list.set({true, false}, sent, 2025);
    list.set({false, true}, received, 2025);
    list.set({true, true}, both, 2025);
    const struct {
        QUuid id;
        QList<bool> passes; // everyone, notSent, sent, receivedNotSent
    } cases[] = {
        {none, {true, true, false, false}},
        {sent, {true, false, true, false}},
        {received, {true, true, false, true}},
        {both, {true, false, true, false}},
    };
    for (const auto& c : cases) {
        QList<bool> got;
        for (F filter : allCases<F>())
            got.append(list.matches(c.id, filter, 2025));
        EXPECT_EQ(got, c.passes);
    }
    EXPECT_EQ(list.summary({}, 2025), QString::fromUtf8("0 of 0 sent · 0 received"));
    // `both` is passed twice and counted twice: sent, both, both make 3 sent, and received, both,
    // both make 3 received, out of 5.
    EXPECT_EQ(list.summary({none, sent, received, both, both}, 2025), QString::fromUtf8("3 of 5 sent · 3 received"));
    // The marks of 2025 do not count for 2024.
    EXPECT_EQ(list.summary({both}, 2024), QString::fromUtf8("0 of 1 sent · 0 received"));

    QStringList raws, titles;
    // The raw values are pinned as text and must lead back to the same filter.
    for (F filter : allCases<F>()) {
        raws.append(rawValue(filter));
        titles.append(title(filter));
        EXPECT_EQ(fromRawValue<F>(rawValue(filter)), filter);
    }
    EXPECT_EQ(raws, (QStringList{"everyone", "notSent", "sent", "receivedNotSent"}));
    EXPECT_EQ(titles, (QStringList{"Everyone", "Not sent yet", "Sent", "Sent us one, not sent yet"}));
}

TEST(CardList, Json)
{
    const QUuid id = QUuid::createUuid();
    const QString lower = Json::uuidText(id).toLower();
    const QByteArray text = QStringLiteral(R"({"years": {"2025": {"%1": {"sent": true, "received": false},
        "%2": {"sent": false, "received": true}}, "next": {"X": {"sent": true, "received": true}},
        "2020": {"Y": {"sent": false, "received": false}}, "2021": {}}})")
                                .arg(Json::uuidText(id), lower)
                                .toUtf8();
    const auto read = CardList::fromJson(QJsonDocument::fromJson(text).object());
    // An assertion, since the lines below dereference `read`. The error text is only evaluated
    // when the check fails.
    ASSERT_TRUE(read.has_value()) << read.error().toStdString();
    EXPECT_EQ(read->mark(id, 2025), (CardMark{true, false})) << "the lower-case key never matches";
    EXPECT_TRUE(read->years.value("2025").contains(lower)) << "but it is kept";
    EXPECT_TRUE(read->years.contains("next"));
    EXPECT_FALSE(read->years.contains("2020")) << "empty marks are not kept";
    EXPECT_FALSE(read->years.contains("2021"));
    expectTidy(*read);
    // Holds because reading has already dropped the empty marks and years, so writing and reading
    // again changes nothing more.
    EXPECT_EQ(CardList::fromJson(read->toJson()), *read);

    // Reading tolerates the lower-case key, but `keep` compares with the upper-case text and so
    // removes it.
    CardList kept = *read;
    kept.keep({id});
    EXPECT_EQ(kept.years.value("2025").keys(), QStringList{Json::uuidText(id)});

    // Unlike odd keys, a wrong shape fails the whole read: no years, years or a year of the wrong
    // type, a mark that is no object, a missing flag, or a number in place of a flag.
    const char* damaged[] = {
        R"({})",
        R"({"years": []})",
        R"({"years": {"2025": {"A": {"sent": true}}}})",
        R"({"years": {"2025": {"A": {"sent": 1, "received": false}}}})",
        R"({"years": {"2025": {"A": true}}})",
        R"({"years": {"2025": 3}})",
    };
    for (const char* d : damaged)
        EXPECT_FALSE(CardList::fromJson(QJsonDocument::fromJson(d).object()).has_value()) << d;
}
