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

    // This copy's changes, from `base` (the book as it was read or last
    // saved here) to `mine`, applied to `theirs` (the file as another copy
    // of Tagsmith left it): addresses by id (one changed or added here is
    // this copy's version, in its place after the address before it; one
    // removed here goes), card marks by year and address, the return
    // address and the design each whole when changed here. Everything else
    // is theirs, so nothing another copy saved is lost.
    static EnvelopeBook merged(const EnvelopeBook& base, const EnvelopeBook& mine, const EnvelopeBook& theirs);
    // Saves `mine` into the file as it is now, under the lock every copy
    // of Tagsmith takes, merged as above; a missing file, or one that can't
    // be read, takes `mine` whole (after `setAside` kept the latter, or
    // refused: nothing is written over it). Gives the book as written.
    static std::expected<EnvelopeBook, QString> saveChange(const QString& path, const EnvelopeBook& base,
                                                           const EnvelopeBook& mine);

    std::expected<QByteArray, QString> encoded() const;
    static std::expected<EnvelopeBook, QString> decode(const QByteArray& data);

    bool operator==(const EnvelopeBook&) const = default;
};

} // namespace VodudAde
