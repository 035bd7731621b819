/*
 * Keeps the card-list book and its JSON file in step: it folds imported addresses into the list,
 * turns the book into bytes and back, and combines the edits of two copies of the program. Reading
 * runs from read through decode, where one bad part fails the whole document and a missing one
 * keeps its default. Writing runs from save through encoded. saveChange joins the two ends: it
 * reads the file again, lets merged lay the changes made since `base` over what it finds, and
 * saves the outcome.
 */
#include "Envelopes/EnvelopeBook.h"

#include "Addresses/AddressTidy.h"
#include "Core/Files.h"
#include "Core/Json.h"
#include "Core/StoreLock.h"
#include "Envelopes/EnvelopeFiles.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <optional>
#include <utility>

namespace VodudAde {

PostalAddress EnvelopeBook::blankAddress()
{
    PostalAddress address;
    address.id = QUuid::createUuid();
    return address;
}

// Two lookups settle each import, in this order: the contact id, then the match key. An import
// whose contact is listed never reaches the key test, so it still finds its entry after its match
// key has changed. Stored positions stay valid throughout because the list grows at its end alone.
EnvelopeBook::MergeCounts EnvelopeBook::merge(const QList<PostalAddress>& imported)
{
    QSet<QString> keys;
    keys.reserve(addresses.size() + imported.size());
    for (const PostalAddress& address : addresses)
        keys.insert(address.matchKey());
    // Contact id to position, kept current as addresses are appended, so the
    // lookup finds the first listed address with that contact.
    QHash<QString, qsizetype> byContact;
    // Walking backwards lets the lowest position win, as a later insert replaces an earlier one:
    // with the same contact at 5 and 2, 5 goes in first and 2 overwrites it.
    for (qsizetype i = addresses.size() - 1; i >= 0; --i) {
        if (addresses[i].contactID)
            byContact.insert(*addresses[i].contactID, i);
    }
    MergeCounts counts;
    for (PostalAddress address : imported) {
        const QString key = address.matchKey();
        if (address.contactID) {
            if (const auto it = byContact.constFind(*address.contactID); it != byContact.cend()) {
                PostalAddress& listed = addresses[*it];
                // Card marks are stored by address id, so the import must take over the listed id
                // or the replaced address would be cut off from its marks.
                address.id = listed.id;
                if (address != listed) {
                    listed = address;
                    ++counts.updated;
                }
                // Recorded even when nothing changed, so that a later import with the same key but
                // no listed contact is not appended beside this one.
                keys.insert(key);
                continue;
            }
        }
        if (keys.contains(key))
            continue;
        keys.insert(key);
        // The size before the append is the position the address is about to take: with 3 listed,
        // 3. A second import of the same new contact then finds it above and counts as updated if
        // its content differs, not as added.
        if (address.contactID && !byContact.contains(*address.contactID))
            byContact.insert(*address.contactID, addresses.size());
        addresses.append(std::move(address));
        ++counts.added;
    }
    return counts;
}

QStringList EnvelopeBook::returnLines() const
{
    if (returnAddress.street.isEmpty() && returnAddress.name.isEmpty())
        return {};
    return AddressTidy::lines(returnAddress, design.capitals);
}

std::expected<QByteArray, QString> EnvelopeBook::encoded() const
{
    QJsonArray list;
    for (const PostalAddress& address : addresses)
        list.append(address.toJson());
    const auto designObject = design.toJson();
    if (!designObject)
        return std::unexpected(designObject.error());
    const QJsonObject document{
        {"addresses", list},
        {"cards", cards.toJson()},
        {"design", *designObject},
        {"returnAddress", returnAddress.toJson()},
    };
    const auto data = Json::write(document, true, EnvelopeFiles::maxBytes);
    if (!data)
        return std::unexpected(QStringLiteral("The card list holds a number that is not finite."));
    return *data;
}

std::expected<EnvelopeBook, QString> EnvelopeBook::decode(const QByteArray& data)
{
    const auto parsed = Json::parse(data);
    if (!parsed || !parsed->isObject())
        return std::unexpected(EnvelopeFiles::notJson());
    const QJsonObject object = parsed->toObject();
    // Null counts as missing: "addresses": null gives an empty list, while "addresses": 3 is
    // refused.
    auto present = [&object](QStringView key) {
        const QJsonValue v = object.value(key);
        return !v.isUndefined() && !v.isNull();
    };
    EnvelopeBook book;
    if (present(u"addresses")) {
        const QJsonValue list = object.value(u"addresses");
        if (!list.isArray())
            return std::unexpected(QStringLiteral(u"Its \u201Caddresses\u201D are not a list."));
        const QJsonArray array = list.toArray();
        book.addresses.reserve(array.size());
        for (const QJsonValue& item : array) {
            auto address = PostalAddress::fromJson(item);
            if (!address)
                return std::unexpected(address.error());
            book.addresses.append(std::move(*address));
        }
    }
    if (present(u"cards")) {
        auto cards = CardList::fromJson(object.value(u"cards"));
        if (!cards)
            return std::unexpected(cards.error());
        book.cards = std::move(*cards);
    }
    if (present(u"design")) {
        auto design = EnvelopeDesign::fromJson(object.value(u"design"));
        if (!design)
            return std::unexpected(design.error());
        book.design = std::move(*design);
    }
    if (present(u"returnAddress")) {
        auto address = PostalAddress::fromJson(object.value(u"returnAddress"));
        if (!address)
            return std::unexpected(address.error());
        book.returnAddress = std::move(*address);
    }
    return book;
}

StoredRead<EnvelopeBook> EnvelopeBook::read(const QString& path)
{
    return EnvelopeFiles::read<EnvelopeBook>(path, [](const QByteArray& data) { return decode(data); },
                                             [] { return EnvelopeBook{}; });
}

EnvelopeBook EnvelopeBook::load(const QString& path)
{
    return read(path).value;
}

std::expected<void, QString> EnvelopeBook::save(const QString& path) const
{
    const auto data = encoded();
    if (!data)
        return std::unexpected(data.error());
    return Files::writeAtomically(path, *data, EnvelopeFiles::maxBytes);
}

// Starts from `theirs` and touches just what differs between `base` and `mine`, so where both
// copies changed the same entry, this copy's version wins. Removals must come before `present` is
// filled, since that set has to match the ids `out` holds.
EnvelopeBook EnvelopeBook::merged(const EnvelopeBook& base, const EnvelopeBook& mine, const EnvelopeBook& theirs)
{
    EnvelopeBook out = theirs;

    QHash<QUuid, const PostalAddress*> before;
    for (const PostalAddress& address : base.addresses)
        before.insert(address.id, &address);
    QSet<QUuid> kept;
    for (const PostalAddress& address : mine.addresses)
        kept.insert(address.id);
    // Removed here: gone there too.
    out.addresses.removeIf([&](const PostalAddress& address) {
        // Absence from `mine` alone is not enough: an address that `base` lacks too was added by
        // the other copy and stays.
        return before.contains(address.id) && !kept.contains(address.id);
    });
    QSet<QUuid> present;
    for (const PostalAddress& address : out.addresses)
        present.insert(address.id);
    // Searches afresh on each call because an insert shifts the positions behind it. Callers ask
    // for ids in `present`, so they don't get -1 back.
    const auto at = [&out](const QUuid& id) -> qsizetype {
        for (qsizetype i = 0; i < out.addresses.size(); ++i)
            if (out.addresses[i].id == id)
                return i;
        return -1;
    };
    // Added or changed here: this copy's version, after the nearest address
    // that comes before it here (first when none of those is there).
    for (qsizetype i = 0; i < mine.addresses.size(); ++i) {
        const PostalAddress& address = mine.addresses[i];
        const auto was = before.constFind(address.id);
        // Unchanged here, so whatever the other copy did with it stands, its removal included.
        if (was != before.cend() && **was == address)
            continue;
        if (present.contains(address.id)) {
            out.addresses[at(address.id)] = address;
            continue;
        }
        // Also reached by an address changed here but removed there, which comes back. With A, X,
        // Y, B here, X and Y being new, and A, C, B there: X goes in after A, then Y after X,
        // giving A, X, Y, C, B.
        qsizetype after = -1;
        for (qsizetype j = i - 1; j >= 0 && after < 0; --j)
            if (present.contains(mine.addresses[j].id))
                after = at(mine.addresses[j].id);
        out.addresses.insert(after + 1, address);
        present.insert(address.id);
    }

    // Marks by year and address, each as this copy left it when it changed here.
    QSet<std::pair<QString, QString>> keys;
    // Marks found in `theirs` alone need no visit, as `out` already holds them.
    for (const CardList* list : {&base.cards, &mine.cards})
        for (auto year = list->years.cbegin(); year != list->years.cend(); ++year)
            for (auto mark = year->cbegin(); mark != year->cend(); ++mark)
                keys.insert({year.key(), mark.key()});
    for (const auto& [year, id] : std::as_const(keys)) {
        const auto markIn = [&](const CardList& list) -> std::optional<CardMark> {
            const auto y = list.years.constFind(year);
            if (y == list.years.cend())
                return std::nullopt;
            const auto m = y->constFind(id);
            return m == y->cend() ? std::nullopt : std::optional<CardMark>(*m);
        };
        // A missing mark is nullopt, so setting, altering and clearing one here each show as a
        // difference from `base`. The mark is then carried over whole, both flags together.
        const std::optional<CardMark> now = markIn(mine.cards);
        if (now == markIn(base.cards))
            continue;
        if (now) {
            out.cards.years[year].insert(id, *now);
        } else if (auto y = out.cards.years.find(year); y != out.cards.years.end()) {
            // The mark was cleared here. Dropping the year along with its last mark keeps the rule
            // that no stored year is empty.
            y->remove(id);
            if (y->isEmpty())
                out.cards.years.erase(y);
        }
    }

    // The test is against `base`, not `theirs`: if the other copy alone changed the return
    // address, the older one here must not overwrite it. The design follows the same rule.
    if (!(mine.returnAddress == base.returnAddress))
        out.returnAddress = mine.returnAddress;
    if (!(mine.design == base.design))
        out.design = mine.design;
    return out;
}

std::expected<EnvelopeBook, QString> EnvelopeBook::saveChange(const QString& path, const EnvelopeBook& base,
                                                              const EnvelopeBook& mine)
{
    return Files::saveUnderLock(
        path, &EnvelopeBook::read,
        [&](const StoredRead<EnvelopeBook>& there) {
            // Merging needs a book that was really read. Against the default book that stands in
            // for a missing file, 40 addresses unchanged since `base` would all be skipped as
            // unchanged and the result would hold none of them.
            return there.state == StoredState::read ? merged(base, mine, there.value) : mine;
        },
        [&path](const EnvelopeBook& book) { return book.save(path); });
}

} // namespace VodudAde
