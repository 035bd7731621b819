#pragma once
// The lock a store's read-change-write holds, so that two copies of
// Tagsmith on one home folder never undo each other's saves: a lock file
// beside the store's file ("name.json.lock"), seen by every process, also
// on another computer that shares the folder. Under it a store reads its
// file again and applies its own change to what is there (saveUnderLock).
#include "Core/Files.h"
#include "Core/StoredRead.h"

#include <QLockFile>
#include <QMap>
#include <QSet>
#include <QString>
#include <expected>
#include <memory>
#include <type_traits>
#include <utility>

namespace VodudAde::Files {

class StoreLock {
public:
    // Takes the lock of the store's file at `path`, making its folder
    // first; waits while another copy saves, on the window's thread only
    // a moment. A lock whose copy isn't running is taken over at once:
    // one that names no copy (empty or garbled, as a copy stopped while
    // making it leaves it; once older than a copy ever takes to write its
    // name, a quarter second) or one on this computer whose copy ended; on
    // another computer, once it is older than any save takes. Fails,
    // saying why, when the folder can't be written, something other than
    // a file is where the lock goes, or the other copy is still saving.
    static std::expected<StoreLock, QString> take(const QString& path);

    // Removes the lock file of the store's file at `path` when no running
    // copy holds it and it names none, as take does; for a lock taken by
    // others than take (QSettings'). Never waits on another copy; a file
    // too new to tell is looked at again a quarter second later. True when
    // none is there.
    static bool clearAbandoned(const QString& path);

    // The reason is take's: another copy is saving (it never needs free space).
    static bool isBusy(const QString& reason);
    // The reason is one of take's that says itself what helps.
    static bool saysWhatHelps(const QString& reason);

    StoreLock(StoreLock&&) = default;
    StoreLock& operator=(StoreLock&&) = default;
    ~StoreLock() = default; // lets go

private:
    explicit StoreLock(std::unique_ptr<QLockFile> lock) : m_lock(std::move(lock)) {}
    std::unique_ptr<QLockFile> m_lock;
};

// A store kept as a map, saved by one copy into the file as another copy
// left it: each key this copy changed since `base` (set, changed or
// removed) as it is in `mine`, every other key as it is in `theirs`.
template <typename Key, typename Value>
QMap<Key, Value> mergedByKey(const QMap<Key, Value>& base, const QMap<Key, Value>& mine,
                             const QMap<Key, Value>& theirs)
{
    QMap<Key, Value> out = theirs;
    QSet<Key> keys;
    for (auto it = base.cbegin(); it != base.cend(); ++it)
        keys.insert(it.key());
    for (auto it = mine.cbegin(); it != mine.cend(); ++it)
        keys.insert(it.key());
    for (const Key& key : std::as_const(keys)) {
        const auto now = mine.constFind(key);
        const auto was = base.constFind(key);
        const bool inMine = now != mine.cend();
        const bool inBase = was != base.cend();
        if (inMine == inBase && (!inMine || *now == *was))
            continue;
        if (inMine)
            out.insert(key, *now);
        else
            out.remove(key);
    }
    return out;
}

namespace Detail {

// What a store's change makes: the value to be saved, or that or why not.
template <typename Made>
struct Change {
    using Value = Made;
    static constexpr bool mayFail = false;
};
template <typename Made>
struct Change<std::expected<Made, QString>> {
    using Value = Made;
    static constexpr bool mayFail = true;
};

} // namespace Detail

// A store's save as every copy makes it, under the lock of its file at
// `path`: the file is read again (`read(path)` gives its StoredRead); one
// that is there but can't be read is set aside, never written over
// (anything but a file there is left for the write to refuse); `change`
// makes what is to be saved from what was read (or says why nothing is);
// `write` saves that. Gives what was saved, or why nothing was.
template <typename Read, typename Change, typename Write>
auto saveUnderLock(const QString& path, Read&& read, Change&& change, Write&& write)
{
    using There = std::remove_cvref_t<std::invoke_result_t<Read&, const QString&>>;
    using Made = Detail::Change<std::remove_cvref_t<std::invoke_result_t<Change&, const There&>>>;
    using Saved = std::expected<typename Made::Value, QString>;
    const auto lock = StoreLock::take(path);
    if (!lock)
        return Saved(std::unexpect, lock.error());
    const There there = read(path);
    if (there.unreadable() && replaceable(path))
        if (auto aside = setAside(path); !aside)
            return Saved(std::unexpect, aside.error());
    auto made = change(there);
    const auto saved = [&](typename Made::Value&& value) {
        if (auto written = write(std::as_const(value)); !written)
            return Saved(std::unexpect, written.error());
        return Saved(std::move(value));
    };
    if constexpr (Made::mayFail) {
        if (!made)
            return Saved(std::unexpect, made.error());
        return saved(std::move(*made));
    } else {
        return saved(std::move(made));
    }
}

} // namespace VodudAde::Files
