#pragma once

// The committed changes of a record type marked "changes" in its schema, kept in memory for
// readers that keep running figures over its records (an open quantity, a count of trades):
// such a reader adds the records up once and then takes only what changed since.
//
// Each change is the record as it was (none when it was added) and as it is (none when it was
// deleted), numbered on in the order of the commits. The latest kKept changes are kept;
// a write of many records at once (emptying the type, copying files in) keeps none, so that a
// reader from before it adds up again. A connection gathers its open transaction's changes
// (PendingChanges) and hands them over when it commits; a rollback of the transaction or of a
// part of it drops what it undid. Any thread may read; the journal locks itself.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zdb {

// A change handed to a reader: the record before and after it, null for none.
using ChangeVisitor = std::function<void(const void* before, const void* after)>;

// What a connection's open transaction changed in the record types that keep their changes.
class PendingChanges {
public:
    void Add(int type, const void* before, const void* after, size_t size);
    // Many records of the type changed at once: readers add its records up again.
    void Reset(int type);
    // Where a part of the transaction begins, and its end: undone (its changes dropped) or kept.
    void Mark() { m_marks.push_back(m_changes.size()); }
    void EndMark(bool undo);
    void Clear();
    bool Empty() const { return m_changes.empty(); }
    // The types with changes, each once.
    std::vector<int> Types() const;

private:
    friend class ChangeJournal;
    struct Change {
        int type = 0;
        bool reset = false;
        bool before = false, after = false;
        size_t at = 0; // the bytes of the records that are there, one after the other
    };
    std::vector<Change> m_changes;
    std::string m_bytes;
    std::vector<size_t> m_marks;
};

class ChangeJournal {
public:
    // About 2.5 MB of records of the order table's size: a day's confirmations (two changes
    // each, some tens a second) leave a reader minutes between pages; after a burst that
    // outruns them it adds up once again.
    static constexpr size_t kKept = 4096;

    ChangeJournal(int type, size_t recordSize);
    ChangeJournal(const ChangeJournal&) = delete;
    ChangeJournal& operator=(const ChangeJournal&) = delete;

    // The number of the latest change committed; 0 while a commit of changes is under way.
    // A reader whose read of the records is framed by the same non-zero number read them as
    // of that change.
    uint64_t Position() const;
    // A commit that changes the type begins; its end hands over the transaction's changes
    // (null when the commit failed: nothing changed).
    void BeginCommit();
    void EndCommit(const PendingChanges* committed);
    // Hands `visit` every change after *position, oldest first, and moves *position to the
    // latest; false (nothing visited) when they are no longer all kept. `visit` runs under the
    // journal's lock: it must not call the engine.
    bool Read(uint64_t* position, const ChangeVisitor& visit) const;

private:
    struct Entry {
        bool before = false, after = false;
        std::string bytes; // the records there are
    };
    const int m_type;
    const size_t m_size;
    mutable std::mutex m_mutex;
    std::deque<Entry> m_entries; // the changes numbered m_floor + 1 to m_last
    // Each journal numbers on from a base of its own, so that a position read from another
    // (a database opened again) is never taken for one of its own.
    uint64_t m_floor;
    uint64_t m_last;
    int m_committing = 0;
};

} // namespace zdb
