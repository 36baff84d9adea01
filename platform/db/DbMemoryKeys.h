#pragma once

// The keys of a database that are kept in memory instead of in the file (schema flag "memory"):
// per key, the entries (encoded value, rowid) in key order, built from the records when the key
// is first read and kept in step by every write from then on. A key nobody has read is not built:
// it costs no memory and no write moves it. Writes go through the writer gate, so one
// thread changes the entries at a time; the task that writes keeps what it changed (an undo log
// of the connection, see DbEngine.cpp) so that a rollback puts the entries back as they were.
// The mutex guards the entries against the readers of other threads. A reader of another task
// may meet an entry of a record that the writer's open transaction added: the record cannot be
// read yet and the walk passes over it (a record type's readers who lock it wait for the writer
// anyway).
//
// A key's values all take the same number of bytes (its encoded size), so its entries are held
// as slots of that many bytes and the rowid after them, side by side in the leaves of a B+ tree:
// an entry costs no allocation of its own and a look-up compares slots in place.

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zdb {

// An entry of a key: its encoded value, then the rowid, so equal values keep insertion order.
using MemoryEntry = std::pair<std::string, std::int64_t>;

// The entries of one key gathered in any order, to be put in at once (MemoryKeys::Build).
class MemoryKeyEntries {
public:
    // Every value added takes `valueSize` bytes.
    explicit MemoryKeyEntries(size_t valueSize) : m_valueSize(valueSize) {}
    void Add(std::string_view value, std::int64_t rowid);

private:
    friend class MemoryKeys;
    size_t m_valueSize;
    std::string m_slots; // the entries one after another, each as a leaf holds it
};

class MemoryKeys {
public:
    MemoryKeys();
    ~MemoryKeys();
    MemoryKeys(const MemoryKeys&) = delete;
    MemoryKeys& operator=(const MemoryKeys&) = delete;

    // Empties `key`, whose values take `valueSize` bytes; every value given for it has that
    // size.
    void Reset(int key, size_t valueSize);
    // Whether `key` is built; a key not built takes no entries (Insert and Erase pass it by).
    bool Built(int key) const;
    // `key` is no longer built: its entries are given back.
    void Drop(int key);
    // Makes the gathered entries those of `key` (an entry given twice is held once): they are
    // sorted and the tree made from them at once, much faster than inserting them one by one.
    // What they were gathered in is freed once the tree is made.
    void Build(int key, MemoryKeyEntries entries);
    void Insert(int key, std::string_view value, std::int64_t rowid);
    void Erase(int key, std::string_view value, std::int64_t rowid);

    // The first entry at or after (value, rowid) (forward), or the last one before it; false
    // when none.
    bool Seek(int key, std::string_view value, std::int64_t rowid, bool forward,
              MemoryEntry* out) const;
    // The entry after (forward) or before (value, rowid); false when none.
    bool Step(int key, std::string_view value, std::int64_t rowid, bool forward,
              MemoryEntry* out) const;
    // The first or last entry; false when the key has none.
    bool End(int key, bool first, MemoryEntry* out) const;
    // Up to `most` entries after (value, rowid) in key order, or from the key's first entry
    // when `fromFirst`, appended to *out: one look-up for all of them.
    void Following(int key, std::string_view value, std::int64_t rowid, bool fromFirst, size_t most,
                   std::vector<MemoryEntry>* out) const;

private:
    class Entries;                     // one key's entries
    mutable std::shared_mutex m_mutex; // guards m_keys
    std::unordered_map<int, std::unique_ptr<Entries>> m_keys;
};

} // namespace zdb
