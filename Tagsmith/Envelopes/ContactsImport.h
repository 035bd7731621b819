#pragma once
// The contacts the Envelopes tab imports from: vCard files the user chose
// once (one .vcf of one or many cards, or a folder of them), kept in the
// settings as "contactsSource". Lists the groups (the cards' categories)
// and turns the cards of one group, or of everyone, into postal addresses
// as the contacts hold them, not tidied.
//
// Reading may take a while: call the reading functions off the GUI thread.
#include "Addresses/PostalAddress.h"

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

} // namespace Tagsmith::ContactsImport
