/*
 * Turns the user's vCard file, or a folder of them, into groups to choose from and postal
 * addresses to import. cards() does the reading: it lists the files, bounds their number and size,
 * drops repeated UIDs and notes in LeftOut what it passed over. groups() and addresses() build on
 * its result, each in two forms, one for cards already read and one that reads the source first.
 * address() turns a single card into a PostalAddress, and describe() puts a LeftOut into
 * sentences. The chosen path lives in the settings; the functions keep no state between calls, so
 * each read goes back to the disk.
 */
#include "Tagsmith/Models/ContactsImport.h"

#include "Addresses/AddressTidy.h"
#include "Core/Files.h"
#include "Core/Text.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QHashFunctions>
#include <QLocale>
#include <QSet>
#include <QSettings>
#include <algorithm>

namespace Tagsmith::ContactsImport {

size_t qHash(const Group& group, size_t seed)
{
    // Both fields go in because Group's equality compares both; a field added to one has to be
    // added to the other.
    return qHashMulti(seed, group.id, group.name);
}

QString everyoneName()
{
    return QStringLiteral("All Contacts");
}

Group everyone()
{
    // The empty id is what makes addresses() skip its category test. A category can't take it,
    // since categories() drops blank names.
    return {QString(), everyoneName()};
}

std::optional<QString> source(const QSettings& settings)
{
    // A missing key reads as an empty string, so "never chosen" and "stored empty" both come out
    // as none.
    const QString path = settings.value(QLatin1String(sourceKey)).toString();
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void setSource(QSettings& settings, const QString& path)
{
    settings.setValue(QLatin1String(sourceKey), path);
}

bool canRead(const QString& source)
{
    const QFileInfo info(source);
    // The last test refuses what exists and can be opened but is neither a file nor a folder, such
    // as a pipe or a device.
    return info.exists() && info.isReadable() && (info.isFile() || info.isDir());
}

void openPrivacySettings(QSettings& settings)
{
    // With the key gone source() returns none, which is what makes
    // EnvelopeModel::importFromContacts() ask where the contacts are.
    settings.remove(QLatin1String(sourceKey));
}

namespace {

using VodudAde::PostalAddress;
using VodudAde::VCard::Card;
using VodudAde::VCard::Property;

QString tooLarge(const QString& name)
{
    // The 64 MB is written out here, not taken from maxFileBytes, so the two have to be changed
    // together.
    return QStringLiteral("“%1” is larger than 64 MB, too large for a contacts file.").arg(name);
}

void add(VodudAde::VCard::LeftOut& total, const VodudAde::VCard::LeftOut& more)
{
    total.properties += more.properties;
    total.parameters += more.parameters;
    total.oversized += more.oversized;
    total.unended += more.unended;
    // Names are merged without repeats, so a character set met in ten files is named once by
    // describe().
    for (const QString& name : more.charsets)
        if (!total.charsets.contains(name))
            total.charsets.append(name);
}

// "1 card" or "2 cards", the count as people read numbers.
QString counted(qsizetype count, const QString& one, const QString& many)
{
    // Exactly 1 takes the singular; 0 takes the plural. Callers may pass the verb along with the
    // noun, as in "card has" and "cards have", to keep the two in agreement.
    return QLocale().toString(count) + u' ' + (count == 1 ? one : many);
}

// Sorted as file names are: ignoring case, runs of digits as numbers.
QCollator nameCollator()
{
    // The user's language; the C locale (no language set) would put every
    // accented name after Z, so English rules stand in for it.
    const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Puts "Table 9" before "Table 10", which a comparison letter by letter would turn round.
    collator.setNumericMode(true);
    return collator;
}

QString uid(const Card& card)
{
    // An absent UID and a blank one both give an empty string. cards() then keeps the card without
    // looking for a repeat, and address() falls back on the digest.
    const Property* property = card.first(u"UID");
    return property ? VodudAde::Text::trimWhitespace(property->text()) : QString();
}

// The categories a card is in, as written, without blanks and repeats.
QStringList categories(const Card& card)
{
    QStringList names;
    for (const Property* property : card.all(u"CATEGORIES"))
        for (const QString& value : property->values()) {
            const QString name = VodudAde::Text::trimWhitespace(value);
            // The comparison is exact after trimming, so "Family" and "family" stay two
            // categories. addresses() matches a group's id against these same trimmed names.
            if (!name.isEmpty() && !names.contains(name))
                names.append(name);
        }
    return names;
}

// A structured value's components, each with its values put back together
// (a writer that did not escape a comma meant it as text).
QStringList joinedComponents(const Property& property, bool lists)
{
    QStringList joined;
    // The values "Acme" and " Inc." of one component come out as "Acme, Inc." again.
    for (const QStringList& values : property.components(lists))
        joined.append(values.join(u','));
    return joined;
}

// Lines of a street: split at every kind of line break, each trimmed of
// spaces and tabs, blank ones dropped.
QStringList streetLines(const QStringList& values)
{
    QStringList lines;
    for (const QString& value : values) {
        QString piece;
        const auto flush = [&] {
            const QString line = VodudAde::Text::trimSpacesTabs(piece);
            if (!line.isEmpty())
                lines.append(line);
            // A "\r\n" flushes twice, the second time with an empty piece that is dropped, so it
            // counts as one break: "12 Main St\r\nApt 4" gives two lines.
            piece.clear();
        };
        for (const QChar c : value) {
            const char16_t u = c.unicode();
            if (u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r' || u == 0x85 || u == 0x2028 || u == 0x2029)
                flush();
            else
                piece += c;
        }
        // The last line has no break after it, so it is still waiting in piece when the loop ends.
        flush();
    }
    return lines;
}

struct Names {
    QString family;
    QString given;
};

Names names(const Card& card)
{
    const Property* n = card.first(u"N");
    if (!n)
        return {};
    // A comma in an N value of vCard 2.1 is plain text, while later versions use it to separate
    // several values.
    const QStringList parts = joinedComponents(*n, card.version != u"2.1");
    // N holds the family name first and the given name second. value() gives an empty string where
    // the card wrote fewer components.
    return {VodudAde::Text::trimWhitespace(parts.value(0)), VodudAde::Text::trimWhitespace(parts.value(1))};
}

bool isOrganisation(const Card& card, const QString& fullName, const QString& organization)
{
    // A KIND of another value doesn't settle the matter; the card still goes through the name test
    // below.
    if (const Property* kind = card.first(u"KIND")) {
        const QString value = kind->text().trimmed();
        if (value.compare(u"org", Qt::CaseInsensitive) == 0 || value.compare(u"organization", Qt::CaseInsensitive) == 0)
            return true;
    }
    const Names n = names(card);
    // Catches company cards that carry no KIND: FN "Acme", ORG "Acme" and an N without family or
    // given name. The test for an empty organization keeps a card with no names at all from
    // passing as one.
    return !organization.isEmpty() && fullName == organization && n.family.isEmpty() && n.given.isEmpty();
}

} // namespace

QString describe(const LeftOut& leftOut)
{
    const VodudAde::VCard::LeftOut& cards = leftOut.cards;
    QStringList sentences;
    if (leftOut.files > 0)
        sentences << QStringLiteral("Only the first %1 files of the folder were read; %2 were left.")
                         .arg(QLocale().toString(maxFiles), QLocale().toString(leftOut.files));
    if (leftOut.notFiles > 0)
        sentences << counted(leftOut.notFiles, QStringLiteral("item"), QStringLiteral("items"))
                         + QStringLiteral(" of the folder that aren’t files (a pipe, a device or a broken link) "
                                          "were skipped.");
    if (leftOut.cut)
        sentences << QStringLiteral("Only the first %1 cards were read.").arg(QLocale().toString(maxCards));
    if (cards.unended > 0)
        sentences << counted(cards.unended, QStringLiteral("card has"), QStringLiteral("cards have"))
                         + QStringLiteral(" no END line; each was read up to the next card.");
    if (cards.oversized > 0)
        sentences << counted(cards.oversized, QStringLiteral("value"), QStringLiteral("values"))
                         + QStringLiteral(" over 1 MB were left out.");
    // The number shown is the reader's default limit. That holds as long as cards() leaves
    // maxPropertiesPerCard alone in the Limits it passes, and the same goes for the parameters
    // below.
    if (cards.properties > 0)
        sentences << counted(cards.properties, QStringLiteral("line"), QStringLiteral("lines"))
                         + QStringLiteral(" past the first %1 of a card were left out.")
                               .arg(QLocale().toString(VodudAde::VCard::Limits{}.maxPropertiesPerCard));
    if (cards.parameters > 0)
        sentences << counted(cards.parameters, QStringLiteral("parameter"), QStringLiteral("parameters"))
                         + QStringLiteral(" past the first %1 of a line were left out.")
                               .arg(QLocale().toString(VodudAde::VCard::Limits{}.maxParametersPerProperty));
    if (!cards.charsets.isEmpty())
        sentences << QStringLiteral("This computer can’t decode the character set %1, so those values were read "
                                    "as UTF-8 and may look wrong.")
                         .arg(QStringLiteral("“") + cards.charsets.join(QStringLiteral("”, “")) + QStringLiteral("”"));
    return sentences.join(u' ');
}

std::expected<QList<Card>, QString> cards(const QString& source, LeftOut* leftOut)
{
    LeftOut ignored;
    LeftOut& left = leftOut ? *leftOut : ignored;
    const QFileInfo info(source);
    const bool folder = info.isDir();
    QStringList files;
    if (folder) {
        QDir dir(source);
        // The order matters twice: it decides which files fall within maxFiles, and which of two
        // cards sharing a UID is met first and stands.
        const QStringList names = dir.entryList({QStringLiteral("*.vcf"), QStringLiteral("*.vcard")},
                                                QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
        // 1,200 matching files give 200 left out; 1,000 or fewer give 0. The min() below is needed
        // because first() may not be asked for more than the list holds.
        left.files = std::max<qsizetype>(0, names.size() - maxFiles);
        for (const QString& name : names.first(std::min<qsizetype>(names.size(), maxFiles)))
            files.append(dir.filePath(name));
    } else {
        files.append(source);
    }

    VodudAde::VCard::Limits limits;
    // A property that code in this namespace begins to look up has to be named here as well, or
    // first() and all() won't find it on the cards read.
    limits.names = {QStringLiteral("ADR"), QStringLiteral("CATEGORIES"), QStringLiteral("FN"), QStringLiteral("KIND"),
                    QStringLiteral("N"),   QStringLiteral("ORG"),        QStringLiteral("UID")};
    QList<Card> all;
    QSet<QString> seen;
    for (const QString& path : std::as_const(files)) {
        const QString name = QFileInfo(path).fileName();
        const auto data = VodudAde::Files::read(path, maxFileBytes);
        if (!data) {
            using Kind = VodudAde::Files::ReadFailure::Kind;
            // In a folder, what is not a file is no contact: the rest are read.
            if (folder && (data.error().kind == Kind::notRegular || data.error().missing())) {
                // For a single chosen file the same failure ends the read with its message
                // instead.
                ++left.notFiles;
                continue;
            }
            // Any other failure stops the whole read, in a folder too: the cards already gathered
            // from earlier files are not returned.
            if (data.error().kind == Kind::tooLarge)
                return std::unexpected(tooLarge(name));
            return std::unexpected(data.error().message);
        }
        // What is left of the allowance: after 99,990 kept cards the next file may give 10. It
        // stays above zero because the loop ends once maxCards is reached.
        limits.maxCards = maxCards - all.size();
        VodudAde::VCard::Read read = VodudAde::VCard::read(*data, limits);
        // Added before repeats are dropped, so the counts include what was left out of cards that
        // don't make it into the result.
        add(left.cards, read.leftOut);
        for (Card& card : read.cards) {
            // One contact per UID: the first card read stands.
            const QString id = uid(card);
            // Cards without a UID can't be told to be the same contact, so they are all kept.
            if (!id.isEmpty()) {
                if (seen.contains(id))
                    continue;
                seen.insert(id);
            }
            all.append(std::move(card));
        }
        if (read.cut || all.size() >= maxCards) {
            // Reaching the limit exactly at the end of the last file leaves nothing out, so cut
            // stays false. The comparison of addresses works because path refers to the element
            // inside files; a loop over copies would break it.
            left.cut = read.cut || &path != &files.constLast();
            break;
        }
    }
    return all;
}

QList<Group> groups(const QList<Card>& cards)
{
    QStringList names;
    QSet<QString> seen;
    for (const Card& card : cards)
        for (const QString& name : categories(card))
            if (!seen.contains(name)) {
                seen.insert(name);
                names.append(name);
            }
    const QCollator collator = nameCollator();
    // Names the collator takes as equal, such as two that differ in case, remain separate groups
    // and keep the order in which the cards named them.
    std::stable_sort(names.begin(), names.end(),
                     [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    QList<Group> result{everyone()};
    // The category's text serves as the id too; addresses() looks for it among a card's
    // categories.
    for (const QString& name : std::as_const(names))
        result.append({name, name});
    return result;
}

std::expected<QList<Group>, QString> groups(const QString& source)
{
    // No LeftOut is asked for here: importing a group reads the source again and reports it then.
    auto read = cards(source);
    if (!read)
        return std::unexpected(read.error());
    return groups(*read);
}

QList<PostalAddress> addresses(const QList<Card>& cards, const Group& group)
{
    // The sort needs family and given name apart, while the address holds them as one name, so
    // they travel beside it until the order is settled.
    struct Entry {
        Names names;
        PostalAddress address;
    };
    const QString sourceText = QStringLiteral("Contacts › ") + group.name;
    QList<Entry> entries;
    for (const Card& card : cards) {
        if (!group.id.isEmpty() && !categories(card).contains(group.id))
            continue;
        if (auto made = address(card, sourceText)) {
            Names n = names(card);
            if (n.family.isEmpty() && n.given.isEmpty())
                n.family = made->name; // an organisation sorts by its name
            // made->name has to be read before this line, since the address is moved out of made
            // here.
            entries.append({n, std::move(*made)});
        }
    }
    const QCollator collator = nameCollator();
    std::stable_sort(entries.begin(), entries.end(), [&collator](const Entry& a, const Entry& b) {
        // Given names decide when the family names compare equal; a full tie keeps the order in
        // which the cards were read.
        if (const int family = collator.compare(a.names.family, b.names.family); family != 0)
            return family < 0;
        return collator.compare(a.names.given, b.names.given) < 0;
    });
    QList<PostalAddress> result;
    result.reserve(entries.size());
    for (Entry& entry : entries)
        result.append(std::move(entry.address));
    return result;
}

std::expected<QList<PostalAddress>, QString> addresses(const QString& source, const Group& group, LeftOut* leftOut)
{
    auto read = cards(source, leftOut);
    if (!read)
        return std::unexpected(read.error());
    return addresses(*read, group);
}

std::optional<PostalAddress> address(const Card& card, const QString& sourceText)
{
    const QList<const Property*> postal = card.all(u"ADR");
    if (postal.isEmpty())
        return std::nullopt;
    const Property* chosen = postal.first();
    // Stops at the first home address: of work, home, home the second is taken. With no home among
    // them, chosen stays the first of the list.
    for (const Property* property : postal)
        if (property->hasType(u"home")) {
            chosen = property;
            break;
        }
    const bool lists = card.version != u"2.1";

    PostalAddress address;
    // A new id for each call, so importing a card twice gives two ids. What stays the same for a
    // contact is contactID, set at the end.
    address.id = QUuid::createUuid();
    QString fullName;
    if (const Property* fn = card.first(u"FN"))
        fullName = VodudAde::Text::trimWhitespace(fn->text());
    // A missing or blank FN is made up from N as given name, then family name.
    if (fullName.isEmpty()) {
        const Names n = names(card);
        fullName = VodudAde::Text::joinNonEmpty({n.given, n.family}, u" ");
    }
    QString organization;
    // ORG lists the company first and its units after it: "Acme;Sales" gives "Acme".
    if (const Property* org = card.first(u"ORG"))
        organization = VodudAde::Text::trimWhitespace(joinedComponents(*org, lists).value(0));
    if (isOrganisation(card, fullName, organization)) {
        // KIND alone can make a card an organisation, so ORG may be empty here and the full name
        // has to serve.
        address.name = organization.isEmpty() ? fullName : organization;
    } else {
        address.name = fullName;
        address.organization = organization;
    }

    // ADR's components have fixed places: 1 extended, 2 street, 3 city, 4 region, 5 postal code, 6
    // country. A component the card left off reads as empty.
    const QList<QStringList> parts = chosen->components(lists);
    QStringList lines = streetLines(parts.value(2));
    lines += streetLines(parts.value(1)); // the extended part, as a further line
    // "12 Main St" with the extended part "Apt 4" gives that street and that unit. Without a
    // street the extended part moves up and becomes the street.
    address.street = lines.value(0);
    address.unit = lines.mid(1).join(u' ');
    address.city = parts.value(3).join(u',');
    address.state = parts.value(4).join(u',');
    address.zip = parts.value(5).join(u',');
    const QString country = parts.value(6).join(u',');
    // An address in the United States is held with an empty country.
    address.country = VodudAde::AddressTidy::isUnitedStates(country) ? QString() : country;
    address.source = sourceText;
    const QString id = uid(card);
    // Without a UID the card's digest, written as hex, stands for the contact.
    address.contactID = id.isEmpty()
                            ? QString::fromLatin1(card.digest.toHex())
                            : id;
    return address;
}

} // namespace Tagsmith::ContactsImport
