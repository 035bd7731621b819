#pragma once
// One postal address of the card list (every recipient and the return
// address), its JSON form, its duplicate key, and the problems an address
// can have before it is mailed.
#include "Model/Enumeration.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <array>
#include <expected>
#include <optional>

namespace VodudAde {

struct PostalAddress {
    QUuid id;
    QString name;
    QString organization;
    QString street;
    QString unit;
    QString city;
    QString state;
    QString zip;
    QString country;
    QString source;
    std::optional<QString> contactID;

    // A United States address: the cleaned, lower-cased country is one of
    // the nine US names (the empty text among them).
    bool isDomestic() const;
    // "name|street|unit|city|zip5": each part lower-cased and reduced to its
    // letters and numbers, the ZIP cut to its first five characters before
    // that. Always four "|".
    QString matchKey() const;

    // Every text key written (empty ones too), "id" in upper-case UUID text,
    // "contactID" only when present.
    QJsonObject toJson() const;
    // "id" and the nine text keys are required and must have their types;
    // "contactID" may be absent or null. Other keys are ignored. Texts are
    // cut as `capped` cuts them.
    static std::expected<PostalAddress, QString> fromJson(const QJsonValue& value);

    // The longest text a field keeps, in characters: far more than an
    // envelope shows, and a bound on what one address costs to draw.
    static constexpr qsizetype maxFieldLength = 1'000;
    // The address with every text (the contact's id too) cut to
    // maxFieldLength characters. Whatever reads addresses from outside or
    // takes them as typed keeps them capped.
    PostalAddress capped() const;

    bool operator==(const PostalAddress&) const = default;
};

size_t qHash(const PostalAddress& address, size_t seed = 0);

enum class AddressIssue { missingName, missingStreet, missingCity, missingZIP, badZIP, unknownState };

template <>
struct EnumCases<AddressIssue> {
    static constexpr std::array cases{AddressIssue::missingName, AddressIssue::missingStreet,
                                      AddressIssue::missingCity,  AddressIssue::missingZIP,
                                      AddressIssue::badZIP,       AddressIssue::unknownState};
};

QString rawValue(AddressIssue issue);
// The text shown beside the address ("No city").
QString title(AddressIssue issue);
// The envelope cannot be delivered until this is fixed.
bool blocksMail(AddressIssue issue);

} // namespace VodudAde
