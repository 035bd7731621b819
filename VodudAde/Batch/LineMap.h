/*
 * Keeps key and value pairs in one QList and finds a key by scanning it from the front, so a
 * lookup costs time in proportion to the number of entries. Reads, inserts, removal and equality
 * share the private indexOf, whose -1 becomes a fallback value, an end iterator, an append or a
 * refusal. New entries are appended only after a failed search, which keeps the keys unique;
 * equality relies on that. Iterators and the references handed out by operator[] point into the
 * list's storage, so a later change to the map can leave them dangling.
 */
#pragma once
// A small map from line id to a value, as a resolved label holds one entry
// per line: one allocation per map instead of a hash table's spans, which
// matters for batches of 20,000 labels. Reads like QHash (value, contains,
// constFind, iteration with key() and value()); equality ignores order.
#include <QList>
#include <QUuid>
#include <initializer_list>
#include <utility>

namespace VodudAde {

template <typename T>
class LineMap {
public:
    struct Entry {
        QUuid key;
        T value;
        bool operator==(const Entry&) const = default;
    };

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        // A default iterator holds a null pointer: it can be compared or assigned to, but not
        // dereferenced or advanced.
        const_iterator() = default;
        explicit const_iterator(const Entry* entry) : m_entry(entry) {}
        const QUuid& key() const { return m_entry->key; }
        const T& value() const { return m_entry->value; }
        // Dereferencing yields the value alone, as in QHash, so a range-based for over the map
        // does not see the keys; use key() or entries() for those.
        const T& operator*() const { return m_entry->value; }
        const T* operator->() const { return &m_entry->value; }
        const_iterator& operator++()
        {
            ++m_entry;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++m_entry;
            return old;
        }
        bool operator==(const const_iterator&) const = default;

    private:
        const Entry* m_entry = nullptr;
    };
    using ConstIterator = const_iterator;
    using key_type = QUuid;
    using mapped_type = T;

    LineMap() = default;
    // Going through insert keeps the keys unique: {a,1}, {b,2}, {a,3} gives a=3 followed by b=2,
    // the repeated key keeping its first place and taking its last value.
    LineMap(std::initializer_list<std::pair<QUuid, T>> entries)
    {
        for (const auto& [key, value] : entries)
            insert(key, value);
    }

    qsizetype size() const { return m_entries.size(); }
    qsizetype count() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    bool empty() const { return m_entries.isEmpty(); }
    void reserve(qsizetype size) { m_entries.reserve(size); }
    void clear() { m_entries.clear(); }

    bool contains(const QUuid& key) const { return indexOf(key) >= 0; }
    T value(const QUuid& key, const T& fallback = T()) const
    {
        const qsizetype index = indexOf(key);
        return index >= 0 ? m_entries.at(index).value : fallback;
    }
    QList<QUuid> keys() const
    {
        QList<QUuid> list;
        list.reserve(m_entries.size());
        for (const Entry& entry : m_entries)
            list.append(entry.key);
        return list;
    }

    // constData does not detach, so reading a map that shares its list with a copy does not
    // duplicate the entries.
    const_iterator constBegin() const { return const_iterator(m_entries.constData()); }
    const_iterator constEnd() const { return const_iterator(m_entries.constData() + m_entries.size()); }
    const_iterator begin() const { return constBegin(); }
    const_iterator end() const { return constEnd(); }
    const_iterator cbegin() const { return constBegin(); }
    const_iterator cend() const { return constEnd(); }
    const_iterator constFind(const QUuid& key) const
    {
        const qsizetype index = indexOf(key);
        return index >= 0 ? const_iterator(m_entries.constData() + index) : constEnd();
    }
    const_iterator find(const QUuid& key) const { return constFind(key); }

    // Adds the entry, or replaces the value of an entry with that key.
    void insert(const QUuid& key, const T& value)
    {
        const qsizetype index = indexOf(key);
        if (index >= 0)
            m_entries[index].value = value;
        else
            m_entries.append(Entry{key, value});
    }
    // A missing key is added with a default value, so even reading through this operator can grow
    // the map. Use value() or constFind() to look without adding.
    T& operator[](const QUuid& key)
    {
        qsizetype index = indexOf(key);
        if (index < 0) {
            m_entries.append(Entry{key, T()});
            index = m_entries.size() - 1;
        }
        return m_entries[index].value;
    }
    bool remove(const QUuid& key)
    {
        const qsizetype index = indexOf(key);
        if (index < 0)
            return false;
        m_entries.removeAt(index);
        return true;
    }

    // The entries in the order they were first inserted.
    const QList<Entry>& entries() const { return m_entries; }

    // Equal when both hold the same keys with equal values, in any order.
    bool operator==(const LineMap& other) const
    {
        // The size check is needed because the loop looks one way only: without it, {a} would
        // equal {a, b}. With unique keys and equal sizes, finding each key of this map in the
        // other leaves no room for an extra one there.
        if (m_entries.size() != other.m_entries.size())
            return false;
        for (const Entry& entry : m_entries) {
            const qsizetype index = other.indexOf(entry.key);
            if (index < 0 || !(other.m_entries.at(index).value == entry.value))
                return false;
        }
        return true;
    }

private:
    qsizetype indexOf(const QUuid& key) const
    {
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            if (m_entries.at(i).key == key)
                return i;
        return -1;
    }

    QList<Entry> m_entries;
};

} // namespace VodudAde
