#pragma once

// The keys of a database that are kept in memory instead of in the file (schema flag "memory"):
// per key, the entries (encoded value, rowid) in key order, built from the records when the key
// is first read and kept in step by every write from then on. A key nobody has read is not built:
// it costs no memory and no write moves it. SQLite lets one connection write a file at a time, so
// one task changes the entries at a time; it logs every write of a record of a type with memory
// keys (MemoryKeyLog), whether a key of the type is built or not, so that a rollback puts the
// entries back as they were and a key built while the writes go on takes them in. The mutex
// guards the entries against the readers of other threads. A reader of another task may meet an
// entry of a record that the writer's open transaction added: the record cannot be read yet and
// the walk passes over it (a record type's readers who lock it wait for the writer anyway).
//
// A key's values all take the same number of bytes (its encoded size), so its entries are held
// as slots of that many bytes and the rowid after them, side by side in the leaves of a B+ tree:
// an entry costs no allocation of its own and a look-up compares slots in place.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <span>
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

// A change to one key's entries: the entry (value, rowid) joins it or leaves it.
struct MemoryKeyChange {
    std::string value;
    std::int64_t rowid = 0;
    bool join = false;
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
    // Makes the gathered entries, changed by `changes` in turn, those of `key` (an entry given
    // twice is held once): they are sorted and the tree made from them at once, much faster than
    // inserting them one by one. What they were gathered in is freed once the tree is made.
    void Build(int key, MemoryKeyEntries entries, std::span<const MemoryKeyChange> changes = {});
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

// What the writes of a transaction did to the records of the types that have memory keys, one
// write after another: a record's entries joined (Join) or left (Leave) every memory key of its
// type that holds it, or every record of the type went (Clear).
struct KeyedWrite {
    enum Kind : std::uint8_t { Join, Leave, Clear };
    Kind kind = Join;
    int type = 0;
    std::int64_t rowid = 0;
    size_t at = 0; // where the record's bytes begin in the writes' records
};
struct KeyedWrites {
    std::vector<KeyedWrite> writes;
    std::string records;

    void Add(KeyedWrite::Kind kind, int type, std::int64_t rowid, const void* record, size_t size);
    // Keeps the first `count` writes.
    void Truncate(size_t count);
    bool Empty() const { return writes.empty(); }
};

// The log of a database's writes that a memory key built beside them must take in. A key is
// built from the records as a connection reads them: as committed at some moment, which the
// writer's open transaction (SQLite has one per file) and any commit after the build began are
// not part of. The writer logs each write under the mutex and moves the built keys with it; a
// build, under the mutex, takes in the writes of the transactions committed since it began and
// those of the open one before its key joins the built ones. Entries go in and out whole, so a
// write taken in twice (read with the records, then from the log) leaves the same entries: the
// key holds every write, however the build and the writes interleave, and no build waits for a
// writer.
struct MemoryKeyLog {
    std::mutex mutex; // guards all below
    KeyedWrites open; // the open write transaction's writes, undone by a rollback
    // Transactions committed with writes logged, and the writes of those that a build under way
    // began before, by their number.
    std::uint64_t commits = 0;
    std::deque<std::pair<std::uint64_t, KeyedWrites>> committed;
    std::multiset<std::uint64_t> builders; // the commits each build under way began after

    // The open transaction committed: its writes are kept as long as a build began before them.
    void Commit();
    // A build begins after the commits so far: the number it takes in the commits after.
    std::uint64_t BeginBuild();
    // The build that began after `from` ended: the commits no build needs are dropped.
    void EndBuild(std::uint64_t from);
};

} // namespace zdb
