#pragma once
// The contacts the Envelopes tab imports from: vCard files the user chose
// once (one .vcf of one or many cards, or a folder of them), kept in the
// settings as "contactsSource". Lists the groups (the cards' categories)
// and turns the cards of one group, or of everyone, into postal addresses
// as the contacts hold them, not tidied.
//
// Reading may take a while: call the reading functions off the GUI thread.
#include "Addresses/PostalAddress.h"
#include "Addresses/VCard.h"

#include <QList>
#include <QString>
#include <expected>
#include <optional>

class QSettings;

namespace Tagsmith::ContactsImport {

// One group to choose; the empty id stands for every contact.
struct Group {
    QString id;
    QString name;
    bool operator==(const Group&) const = default;
};
size_t qHash(const Group& group, size_t seed = 0);

inline constexpr const char* sourceKey = "contactsSource";
// "All Contacts", the entry with the empty id.
QString everyoneName();
Group everyone();

// The kept source (a file or a folder); none when none was chosen.
std::optional<QString> source(const QSettings& settings);
void setSource(QSettings& settings, const QString& path);
// Access is granted while the kept source can be read.
bool canRead(const QString& source);
// Forgets the kept source, so that the next import asks for one again.
void openPrivacySettings(QSettings& settings);

// Limits on what one read takes in: files of a folder (the first by name)
// and cards over all of them. Larger files are refused.
inline constexpr int maxFiles = 1000;
inline constexpr qsizetype maxCards = 100'000;
inline constexpr qint64 maxFileBytes = qint64(64) << 20;

// What a read left out, or read otherwise than written, over all files.
struct LeftOut {
    VodudAde::VCard::LeftOut cards;
    // Files of a folder past maxFiles.
    qsizetype files = 0;
    // Entries of a folder that are not files (a pipe, a device, a link
    // that leads nowhere): skipped.
    qsizetype notFiles = 0;
    // Cards past maxCards.
    bool cut = false;
};
// Sentences for the import summary, each ending in a full stop and joined
// by a space; empty when nothing was left out.
QString describe(const LeftOut& leftOut);

// Every card of the source, in file-name order then file order; cards
// sharing a UID are one contact, the first read. Only the properties an
// address needs are kept. Fails with the sentence to show when the source
// cannot be read.
std::expected<QList<VodudAde::VCard::Card>, QString> cards(const QString& source, LeftOut* leftOut = nullptr);

// "All Contacts" first, then every category of the cards, sorted as file
// names are (case-insensitive, digits as numbers).
QList<Group> groups(const QList<VodudAde::VCard::Card>& cards);
std::expected<QList<Group>, QString> groups(const QString& source);

// The addresses of the group's cards that have a postal address, sorted
// by family name then given name; source "Contacts › " + the group's name.
QList<VodudAde::PostalAddress> addresses(const QList<VodudAde::VCard::Card>& cards, const Group& group);
std::expected<QList<VodudAde::PostalAddress>, QString> addresses(const QString& source, const Group& group,
                                                                LeftOut* leftOut = nullptr);

// One card's address: the first home address, else the first; none without.
std::optional<VodudAde::PostalAddress> address(const VodudAde::VCard::Card& card, const QString& sourceText);

} // namespace Tagsmith::ContactsImport
