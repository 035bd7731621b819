/*
 * Converts addresses to and from JSON, builds the key that marks duplicates, bounds the length of
 * the texts and words an address's problems. textKeys and textFields pair up by position and drive
 * both JSON directions, while textFields alone drives the length cap, so a new text field needs
 * the same place in both. fromJson fills a fresh address, stops at the first key it can't use and
 * passes the result through capped. qHash and matchKey name their fields by hand and don't follow
 * textFields.
 */
#include "Addresses/PostalAddress.h"

#include "Addresses/AddressTidy.h"
#include "Core/Json.h"
#include "Core/Text.h"

#include <QHash>

namespace VodudAde {

namespace {

// The nine text keys, in declaration order.
constexpr std::array<QStringView, 9> textKeys{u"name", u"organization", u"street", u"unit", u"city",
                                              u"state", u"zip", u"country", u"source"};

// The nine text fields of an address, const or not, in the order of textKeys.
template <typename A>
auto textFields(A& a)
{
    // Holds pointers into the address, which has to outlive the array. A const address gives const
    // pointers, so toJson can read through the same function that fromJson writes through.
    return std::array{&a.name, &a.organization, &a.street, &a.unit, &a.city, &a.state, &a.zip, &a.country, &a.source};
}

// Lower-cased letters and numbers of any script, in order.
QString keyPart(const QString& text)
{
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size());
    // Whole code points are tested because a letter outside the basic plane takes two UTF-16
    // units, and neither half counts as a letter. "12-B Main St." becomes "12bmainst".
    for (const char32_t c : Text::codePoints(lower)) {
        if (QChar::isLetterOrNumber(c))
            out.append(QStringView(QChar::fromUcs4(c)));
    }
    return out;
}

QString missingKey(QStringView key)
{
    return QStringLiteral(u"An address has no \u201C%1\u201D.").arg(key);
}

QString wrongType(QStringView key)
{
    return QStringLiteral(u"An address\u2019s \u201C%1\u201D is not a text.").arg(key);
}

} // namespace

bool PostalAddress::isDomestic() const
{
    return AddressTidy::isUnitedStates(country);
}

QString PostalAddress::matchKey() const
{
    // "12345-6789" and "12345" both give "12345". Cutting after keyPart would turn "1234-5678"
    // into "12345" instead of "1234".
    const QString zip5 = Text::graphemePrefix(zip, 5);
    // keyPart drops any "|" inside a field, so the separators stay unambiguous. Organization,
    // state and country are left out: addresses that differ only there share a key.
    return QStringList{keyPart(name), keyPart(street), keyPart(unit), keyPart(city), keyPart(zip5)}.join(u'|');
}

QJsonObject PostalAddress::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), Json::uuidText(id));
    const auto fields = textFields(*this);
    for (size_t i = 0; i < textKeys.size(); ++i)
        object.insert(textKeys[i].toString(), *fields[i]);
    // A present but empty contactID is still written, which keeps it distinct from an absent one
    // when read back.
    if (contactID)
        object.insert(QStringLiteral("contactID"), *contactID);
    return object;
}

std::expected<PostalAddress, QString> PostalAddress::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::unexpected(QStringLiteral("An address is not a JSON object."));
    const QJsonObject object = value.toObject();
    PostalAddress address;
    // Absent and null are tested before the conversion, so a missing id and a malformed one get
    // different messages.
    const QJsonValue id = object.value(QStringLiteral("id"));
    if (id.isUndefined() || id.isNull())
        return std::unexpected(missingKey(u"id"));
    const auto uuid = Json::toUuid(id);
    if (!uuid)
        return std::unexpected(QStringLiteral(u"An address\u2019s \u201Cid\u201D is not an identifier."));
    address.id = *uuid;
    const auto fields = textFields(address);
    // Keys are checked in textKeys order and the first failure returns, so no partly filled
    // address gets out.
    for (size_t i = 0; i < textKeys.size(); ++i) {
        const QJsonValue v = object.value(textKeys[i]);
        if (v.isUndefined() || v.isNull())
            return std::unexpected(missingKey(textKeys[i]));
        if (!v.isString())
            return std::unexpected(wrongType(textKeys[i]));
        *fields[i] = v.toString();
    }
    const QJsonValue contact = object.value(QStringLiteral("contactID"));
    if (!contact.isUndefined() && !contact.isNull()) {
        if (!contact.isString())
            return std::unexpected(wrongType(u"contactID"));
        address.contactID = contact.toString();
    }
    return address.capped();
}

PostalAddress PostalAddress::capped() const
{
    PostalAddress out = *this;
    // size() counts UTF-16 units and a character takes at least one, so a text of 1,000 units or
    // fewer can't exceed the cap.
    auto cut = [](QString& text) {
        // Counting characters costs a pass; most fields are far below the cut.
        if (text.size() > maxFieldLength)
            text = Text::graphemePrefix(text, maxFieldLength);
    };
    for (QString* field : textFields(out))
        cut(*field);
    if (out.contactID)
        cut(*out.contactID);
    return out;
}

size_t qHash(const PostalAddress& a, size_t seed)
{
    // Equality compares the same fields. One added to the hash but not to equality could give
    // equal addresses different hashes.
    seed = qHashMulti(seed, a.id, a.name, a.organization, a.street, a.unit, a.city, a.state, a.zip, a.country,
                      a.source);
    // has_value is hashed too because an absent contactID and an empty one compare unequal, yet
    // value_or gives the same text for both.
    return qHashMulti(seed, a.contactID.has_value(), a.contactID.value_or(QString()));
}

QString rawValue(AddressIssue issue)
{
    // Without a default case the compiler can warn when a new issue has no text. The empty return
    // below is reached only by a value outside the enumeration.
    switch (issue) {
    case AddressIssue::missingName: return QStringLiteral("missingName");
    case AddressIssue::missingStreet: return QStringLiteral("missingStreet");
    case AddressIssue::missingCity: return QStringLiteral("missingCity");
    case AddressIssue::missingZIP: return QStringLiteral("missingZIP");
    case AddressIssue::badZIP: return QStringLiteral("badZIP");
    case AddressIssue::unknownState: return QStringLiteral("unknownState");
    }
    return {};
}

QString title(AddressIssue issue)
{
    switch (issue) {
    case AddressIssue::missingName: return QStringLiteral("No name");
    case AddressIssue::missingStreet: return QStringLiteral("No street address");
    case AddressIssue::missingCity: return QStringLiteral("No city");
    case AddressIssue::missingZIP: return QStringLiteral("No ZIP code");
    case AddressIssue::badZIP: return QStringLiteral(u"The ZIP code isn\u2019t 5 or 9 digits");
    case AddressIssue::unknownState: return QStringLiteral("Not a US state code");
    }
    return {};
}

bool blocksMail(AddressIssue issue)
{
    // A missing name, a malformed ZIP and an unknown state are problems that don't block.
    return issue == AddressIssue::missingStreet || issue == AddressIssue::missingCity
        || issue == AddressIssue::missingZIP;
}

} // namespace VodudAde
