#pragma once

// The keys of a database that are kept in memory instead of in the file (schema flag "memory"):
// per key, the entries (encoded value, rowid) in key order, built from the records when the
// database is opened and kept in step by every write. Writes go through the writer gate, so one
// thread changes the entries at a time; the task that writes keeps what it changed (an undo log
// of the connection, see DbEngine.cpp) so that a rollback puts the entries back as they were.
// The mutex guards the entries against the readers of other threads. A reader of another task
// may meet an entry of a record that the writer's open transaction added: the record cannot be
// read yet and the walk passes over it (a record type's readers who lock it wait for the writer
// anyway).

#include <cstdint>
#include <set>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace zdb {

// An entry of a key: its encoded value, then the rowid, so equal values keep insertion order.
using MemoryEntry = std::pair<std::string, std::int64_t>;

class MemoryKeys {
public:
    void Insert(int key, MemoryEntry&& entry);
    void Erase(int key, const MemoryEntry& entry);
    void Clear(int key);

    // The first entry at or after `from` (forward), or the last one before it; false when none.
    bool Seek(int key, const MemoryEntry& from, bool forward, MemoryEntry* out) const;
    // The entry after (forward) or before `at`; false when none.
    bool Step(int key, const MemoryEntry& at, bool forward, MemoryEntry* out) const;
    // The first or last entry; false when the key has none.
    bool End(int key, bool first, MemoryEntry* out) const;

private:
    // The order of entries: by value, then rowid; each value compared once.
    struct EntryOrder {
        bool operator()(const MemoryEntry& a, const MemoryEntry& b) const {
            const int byValue = a.first.compare(b.first);
            return byValue != 0 ? byValue < 0 : a.second < b.second;
        }
    };
    mutable std::shared_mutex m_mutex; // guards m_keys
    std::unordered_map<int, std::set<MemoryEntry, EntryOrder>> m_keys;
};

} // namespace zdb
