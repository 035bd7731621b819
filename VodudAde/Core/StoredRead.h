#pragma once
// A store's file as its reader found it: missing, read, or there but not
// read (with the reason), so that the store keeps a file it could not read
// instead of saving over it; and the one way such a file is set aside
// before anything is written in its place.
#include <QByteArray>
#include <QString>
#include <expected>
#include <optional>

namespace VodudAde {

enum class StoredState { missing, read, unreadable };

template <typename T>
struct StoredRead {
    StoredState state = StoredState::missing;
    // What the forgiving load gives in each case.
    T value;
    // Why the file wasn't read: a sentence that can be shown as it stands.
    QString reason;

    bool unreadable() const { return state == StoredState::unreadable; }
};

namespace Files {

// Reads a store's file of at most `maxBytes`: missing, or refused for any
// reason (past the cap, not a file, not readable), the reason given.
std::expected<QByteArray, StoredState> readStoredBytes(const QString& path, qint64 maxBytes, QString& reason);

// Reads and decodes a store's file. `decode` takes the bytes and gives the
// value or why it isn't one; `makeDefault` gives what a missing or unread
// file stands for. Never touches the file.
template <typename T, typename Decode, typename Default>
StoredRead<T> readStored(const QString& path, qint64 maxBytes, Decode decode, Default makeDefault)
{
    StoredRead<T> out{StoredState::missing, makeDefault(), {}};
    QString reason;
    const auto data = readStoredBytes(path, maxBytes, reason);
    if (!data) {
        out.state = data.error();
        out.reason = reason;
        return out;
    }
    auto decoded = decode(*data);
    if (!decoded) {
        out.state = StoredState::unreadable;
        out.reason = decoded.error();
        return out;
    }
    out.state = StoredState::read;
    out.value = std::move(*decoded);
    return out;
}

// Before a store writes where a file is that it could not read: moves that
// file aside ("name.json.bad", see moveAsideTo). Gives the name it is kept
// under, none when nothing is there any more, or why nothing may be
// written there: the file stays, and so must the store's hands.
std::expected<std::optional<QString>, QString> setAside(const QString& path);
// The refusal setAside gives: the file couldn't be moved, so nothing was
// written over it.
QString notSetAside(const QString& path);
// "It was kept as “name.json.bad” in the folder “/the/folder”" for the
// name setAside gave, `lead` ("It was", "They were") before it.
QString keptAs(const QString& lead, const QString& aside);

} // namespace Files

} // namespace VodudAde
