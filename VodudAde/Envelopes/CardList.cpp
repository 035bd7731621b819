/*
 * Keeps which addresses were sent a card and which sent one back, as a map from year text to
 * address id text to mark, and turns it into JSON and back. Lookups and changes build their keys
 * with the same two text forms, so what set() writes is what mark() finds. Changes go through
 * set(), which drops a mark with neither flag and then a year left empty; fromJson() drops both on
 * loading too. Keys are loaded as they stand, and marks() and yearsShown() skip those they can't
 * parse.
 */
#include "Envelopes/CardList.h"

#include "Core/Json.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <charconv>

namespace VodudAde {

namespace {

QString yearText(qint64 year)
{
    // QString::number() ignores the locale and adds no grouping, so 2024 is "2024" on every
    // computer and the keys stay comparable.
    return QString::number(year);
}

// A year key as a whole number: an optional sign and decimal digits only.
std::optional<qint64> yearNumber(const QString& text)
{
    QByteArray latin = text.toLatin1();
    // toLatin1() puts '?' in place of a character it can't hold, so such a key is refused here
    // rather than parsed in part.
    if (text.size() != latin.size() || latin.contains('?'))
        return std::nullopt;
    const char* begin = latin.constData();
    const char* end = begin + latin.size();
    // from_chars() takes a minus but no plus, so the plus is stepped over by hand: "+2024" gives
    // 2024. Without the second check "+-5" would pass as -5.
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin != end && *begin == '-')
            return std::nullopt;
    }
    qint64 value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // Refuses a number too large for qint64, and one with anything after its digits, such as
    // "2024a".
    if (ec != std::errc() || ptr != end || begin == end)
        return std::nullopt;
    return value;
}

// The id an address's marks are stored under: the upper-case canonical
// text mark() looks up, and no other spelling. Read in place, as the list
// reads a year's marks on every change.
std::optional<QUuid> storedId(const QString& key)
{
    // The value of each upper-case hexadecimal digit; -1 for anything else.
    static constexpr std::array<signed char, 128> digit = [] {
        std::array<signed char, 128> table{};
        table.fill(-1);
        for (int c = '0'; c <= '9'; ++c)
            table[c] = static_cast<signed char>(c - '0');
        for (int c = 'A'; c <= 'F'; ++c)
            table[c] = static_cast<signed char>(c - 'A' + 10);
        return table;
    }();
    // Where the 32 digits stand between the four hyphens.
    static constexpr std::array<int, 32> place = [] {
        std::array<int, 32> at{};
        for (int i = 0, k = 0; i < 36; ++i)
            if (i != 8 && i != 13 && i != 18 && i != 23)
                at[k++] = i;
        return at;
    }();
    if (key.size() != 36)
        return std::nullopt;
    const QChar* text = key.constData();
    if (text[8] != u'-' || text[13] != u'-' || text[18] != u'-' || text[23] != u'-')
        return std::nullopt;
    uchar bytes[16] = {};
    int invalid = 0;
    for (int k = 0; k < 32; ++k) {
        const char16_t c = text[place[k]].unicode();
        // The range check comes first because the table has only 128 entries.
        const int value = c < 128 ? digit[c] : -1;
        invalid |= value; // negative once any character is no digit
        // Two digits make a byte, the high half first: "4F" leaves 4 after the first digit and
        // 0x4F after the second. The mask keeps a bad digit's -1 within four bits; the result is
        // thrown away below.
        bytes[k / 2] = uchar(bytes[k / 2] << 4 | (value & 0xF));
    }
    if (invalid < 0)
        return std::nullopt;
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char*>(bytes), 16));
}

QString badCards()
{
    return QStringLiteral("The card marks are damaged.");
}

} // namespace

size_t qHash(const CardMark& mark, size_t seed)
{
    return qHashMulti(seed, mark.sent, mark.received);
}

CardMark CardList::mark(const QUuid& id, qint64 year) const
{
    const auto y = years.constFind(yearText(year));
    if (y == years.cend())
        return {};
    // An address without a mark gets a default one, as does a year without any, so callers can't
    // tell "no mark" from "neither flag set".
    return y->value(Json::uuidText(id));
}

QHash<QUuid, CardMark> CardList::marks(qint64 year) const
{
    QHash<QUuid, CardMark> out;
    const auto y = years.constFind(yearText(year));
    if (y == years.cend())
        return out;
    out.reserve(y->size());
    for (auto m = y->cbegin(); m != y->cend(); ++m) {
        // A key in another spelling is left out here, as mark() wouldn't find it either, but it
        // stays in the map and toJson() writes it out again.
        if (const auto id = storedId(m.key()))
            out.insert(*id, *m);
    }
    return out;
}

void CardList::set(const CardMark& mark, const QUuid& id, qint64 year)
{
    // Changed in place: marking a whole list copies the year's marks once,
    // not once per address.
    const QString key = yearText(year);
    if (!mark.isEmpty()) {
        years[key].insert(Json::uuidText(id), mark);
        return;
    }
    const auto y = years.find(key);
    if (y == years.end())
        return;
    // Clearing both flags removes the entry, and the year goes with its last one, so yearsShown()
    // doesn't list a year on account of marks since cleared.
    y->remove(Json::uuidText(id));
    if (y->isEmpty())
        years.erase(y);
}

void CardList::setSent(bool sent, const QList<QUuid>& ids, qint64 year)
{
    for (const QUuid& id : ids)
        set({sent, mark(id, year).received}, id, year);
}

void CardList::setReceived(bool received, const QUuid& id, qint64 year)
{
    set({mark(id, year).sent, received}, id, year);
}

void CardList::keep(const QSet<QUuid>& ids)
{
    // The ids are turned into key text once, so each stored key needs only a set lookup. A key in
    // another spelling matches none and is removed. An empty set clears everything.
    QSet<QString> texts;
    for (const QUuid& id : ids)
        texts.insert(Json::uuidText(id));
    for (auto y = years.begin(); y != years.end();) {
        for (auto m = y->begin(); m != y->end();) {
            if (texts.contains(m.key()))
                ++m;
            else
                m = y->erase(m);
        }
        if (y->isEmpty())
            y = years.erase(y);
        else
            ++y;
    }
}

QList<qint64> CardList::yearsShown(qint64 current) const
{
    QList<qint64> out{current, current - 1};
    for (const QString& key : years.keys()) {
        if (const auto year = yearNumber(key))
            out.append(*year);
    }
    // unique() drops only neighbours, so the sort must come first. With 2024 current and marks in
    // 2022 and 2024, the list 2024, 2023, 2024, 2022 becomes 2024, 2023, 2022.
    std::sort(out.begin(), out.end(), std::greater<>());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool CardList::matches(const QUuid& id, Filter filter, qint64 year) const
{
    // Everyone passes without a look at the marks (the list filters on every keystroke).
    if (filter == Filter::everyone)
        return true;
    return matches(mark(id, year), filter);
}

bool CardList::matches(const CardMark& m, Filter filter)
{
    switch (filter) {
    case Filter::everyone: return true;
    // Includes those who sent one to us; receivedNotSent is the narrower choice.
    case Filter::notSent: return !m.sent;
    case Filter::sent: return m.sent;
    case Filter::receivedNotSent: return m.received && !m.sent;
    }
    return false;
}

QString CardList::summary(const QList<QUuid>& ids, qint64 year) const
{
    qsizetype sent = 0;
    qsizetype received = 0;
    for (const QUuid& id : ids) {
        const CardMark m = mark(id, year);
        // Each flag adds 0 or 1. An id listed twice counts twice, in the total as well.
        sent += m.sent;
        received += m.received;
    }
    return QStringLiteral(u"%1 of %2 sent \u00B7 %3 received")
        .arg(QString::number(sent), QString::number(ids.size()), QString::number(received));
}

QJsonObject CardList::toJson() const
{
    QJsonObject yearsObject;
    for (auto y = years.cbegin(); y != years.cend(); ++y) {
        QJsonObject marks;
        for (auto m = y->cbegin(); m != y->cend(); ++m)
            marks.insert(m.key(), QJsonObject{{"sent", m->sent}, {"received", m->received}});
        yearsObject.insert(y.key(), marks);
    }
    return QJsonObject{{"years", yearsObject}};
}

std::expected<CardList, QString> CardList::fromJson(const QJsonValue& value)
{
    // toObject() gives an empty object for any other kind of value, so the lookup can come before
    // the check. A missing "years" fails that check too.
    const QJsonValue yearsValue = value.toObject().value(u"years");
    if (!value.isObject() || !yearsValue.isObject())
        return std::unexpected(badCards());
    CardList list;
    const QJsonObject yearsObject = yearsValue.toObject();
    for (auto y = yearsObject.begin(); y != yearsObject.end(); ++y) {
        if (!y.value().isObject())
            return std::unexpected(badCards());
        QMap<QString, CardMark> marks;
        const QJsonObject marksObject = y.value().toObject();
        for (auto m = marksObject.begin(); m != marksObject.end(); ++m) {
            const QJsonObject object = m.value().toObject();
            const QJsonValue sent = object.value(u"sent");
            const QJsonValue received = object.value(u"received");
            // One malformed mark refuses the whole list rather than loading it without that mark.
            // Both flags must be there as true or false; a 1 or a missing flag is refused.
            if (!m.value().isObject() || !sent.isBool() || !received.isBool())
                return std::unexpected(badCards());
            const CardMark mark{sent.toBool(), received.toBool()};
            // An empty mark stands for no mark and is not kept.
            if (!mark.isEmpty())
                marks.insert(m.key(), mark);
        }
        if (!marks.isEmpty())
            list.years.insert(y.key(), marks);
    }
    return list;
}

QString rawValue(CardList::Filter filter)
{
    switch (filter) {
    case CardList::Filter::everyone: return QStringLiteral("everyone");
    case CardList::Filter::notSent: return QStringLiteral("notSent");
    case CardList::Filter::sent: return QStringLiteral("sent");
    case CardList::Filter::receivedNotSent: return QStringLiteral("receivedNotSent");
    }
    return {};
}

QString title(CardList::Filter filter)
{
    switch (filter) {
    case CardList::Filter::everyone: return QStringLiteral("Everyone");
    case CardList::Filter::notSent: return QStringLiteral("Not sent yet");
    case CardList::Filter::sent: return QStringLiteral("Sent");
    case CardList::Filter::receivedNotSent: return QStringLiteral("Sent us one, not sent yet");
    }
    return {};
}

} // namespace VodudAde
