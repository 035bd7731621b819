#pragma once
// The card-list document: the addresses in the user's order, the yearly
// card marks, the user's return address and the envelope design, kept as
// "card-list.json" in the "Envelopes" folder.
#include "Addresses/PostalAddress.h"
#include "Envelopes/CardList.h"
#include "Envelopes/EnvelopeDesign.h"
#include "Core/StoredRead.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <expected>

namespace VodudAde {

struct EnvelopeBook {
    QList<PostalAddress> addresses;
    CardList cards;
    // A blank address with a fresh id until the user fills it in.
    PostalAddress returnAddress = blankAddress();
    EnvelopeDesign design;

    static PostalAddress blankAddress();

    struct MergeCounts {
        qsizetype added = 0;
        qsizetype updated = 0;
        bool operator==(const MergeCounts&) const = default;
    };
    // Imported addresses into the list: one with a listed contact id
    // replaces that address in place (keeping its id); any other is
    // appended unless its match key is already listed or imported.
    MergeCounts merge(const QList<PostalAddress>& imported);

    // The printed lines of the return address; none when both its name and
    // street are empty.
    QStringList returnLines() const;

    // Never fails: anything unreadable gives the default book.
    static EnvelopeBook load(const QString& path);
    // As load, telling whether the file was missing, read or unreadable.
    static StoredRead<EnvelopeBook> read(const QString& path);
    // Pretty-printed with sorted keys (compact when that form would pass
    // what `read` takes), written atomically; the folder is made. A list
    // too large for `read` even so is refused and the file there kept.
    std::expected<void, QString> save(const QString& path) const;

    std::expected<QByteArray, QString> encoded() const;
    static std::expected<EnvelopeBook, QString> decode(const QByteArray& data);

    bool operator==(const EnvelopeBook&) const = default;
};

} // namespace VodudAde
