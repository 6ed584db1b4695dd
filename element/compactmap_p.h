#pragma once

#include <QHash>
#include <QList>
#include <QVarLengthArray>

#include <type_traits>
#include <utility>

// A map for the many small ones of a deep hierarchy: a list scanned while it
// holds a few entries, an index added only once it grows. An empty QHash
// costs nothing, but one entry already allocates over a kilobyte, and there
// is a map of each kind in every nested element. Entries keep no order.
// With Inline above 0, that many entries live inside the map itself, for a
// map on the stack that is made for every element built.
template<typename Key, typename Value, qsizetype Inline = 0>
class CompactMap
{
public:
    bool isEmpty() const { return m_entries.isEmpty(); }
    qsizetype size() const { return m_entries.size(); }
    bool contains(const Key &key) const { return find(key) >= 0; }

    Value value(const Key &key, const Value &fallback = Value()) const
    {
        const qsizetype i = find(key);
        return i < 0 ? fallback : m_entries.at(i).second;
    }

    // Null when the key has no entry.
    const Value *lookup(const Key &key) const
    {
        const qsizetype i = find(key);
        return i < 0 ? nullptr : &m_entries.at(i).second;
    }

    void insert(const Key &key, const Value &value)
    {
        const qsizetype i = find(key);
        if (i >= 0) {
            m_entries[i].second = value;
            return;
        }
        m_entries.append({key, value});
        if (!m_index.isEmpty())
            m_index.insert(key, m_entries.size() - 1);
        else if (m_entries.size() > Scanned)
            reindex();
    }

    // The last entry takes the place of the one removed.
    bool remove(const Key &key)
    {
        const qsizetype i = find(key);
        if (i < 0)
            return false;
        const qsizetype last = m_entries.size() - 1;
        if (!m_index.isEmpty()) {
            m_index.remove(key);
            if (i != last)
                m_index.insert(m_entries.at(last).first, i);
        }
        if (i != last)
            m_entries[i] = std::move(m_entries[last]);
        m_entries.removeLast();
        return true;
    }

    // Frees the room kept for entries to come. Entries held inside the map
    // stay there (Qt would move them onto themselves).
    void squeeze()
    {
        if constexpr (Inline == 0)
            m_entries.squeeze();
        else if (m_entries.size() > Inline)
            m_entries.squeeze();
    }

    void clear()
    {
        m_entries.clear();
        m_index.clear();
    }

    QList<Key> keys() const
    {
        QList<Key> keys;
        keys.reserve(m_entries.size());
        for (const auto &entry : m_entries)
            keys.append(entry.first);
        return keys;
    }

private:
    static constexpr qsizetype Scanned = Inline > 16 ? Inline : 16;

    qsizetype find(const Key &key) const
    {
        if (!m_index.isEmpty())
            return m_index.value(key, -1);
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            if (m_entries.at(i).first == key)
                return i;
        }
        return -1;
    }

    void reindex()
    {
        m_index.clear();
        m_index.reserve(m_entries.size());
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            m_index.insert(m_entries.at(i).first, i);
    }

    using Entries = std::conditional_t<Inline == 0, QList<std::pair<Key, Value>>,
                                       QVarLengthArray<std::pair<Key, Value>, Inline>>;
    Entries m_entries;
    QHash<Key, qsizetype> m_index;
};
