#pragma once

// The committed changes of a record type marked "changes" in its schema, handed to readers that
// keep running figures over its records (an open quantity, a count of trades): such a reader
// adds the records up once and then follows each change as it is committed, so that its figures
// stay right across any burst of writes without adding up again.
//
// A change is the record as it was (none when it was added) and as it is (none when it was
// deleted), numbered on in the order of the commits. A write of many records at once (emptying
// the type, copying files in) and the closing of the database leave the followers behind, so
// that they add up again. A connection gathers its open transaction's changes (PendingChanges)
// and hands them over when it commits; a rollback of the transaction or of a part of it drops
// what it undid. Any thread may read; the journal locks itself.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zdb {

// Running figures kept over a record type's records by each change committed after the follower
// was added (ChangeJournal::Follow).
class ChangeFollower {
public:
    virtual ~ChangeFollower() = default;
    // Runs `read` while no commit hands the follower a change, so that it reads the figures
    // whole; false, nothing run, once the follower was left behind (many records changed at
    // once, or the database was closed): its figures are to be added up again.
    bool Hold(const std::function<void()>& read);

protected:
    // A change: the record before and after it, null for none. It runs on the committing thread
    // with the journal locked: it touches only the follower's own figures, never the engine.
    virtual void Changed(const void* before, const void* after) = 0;

private:
    friend class ChangeJournal;
    std::mutex m_mutex; // held while a change is handed over and while Hold reads
    bool m_behind = false;
};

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
    ChangeJournal(int type, size_t recordSize);
    ~ChangeJournal();
    ChangeJournal(const ChangeJournal&) = delete;
    ChangeJournal& operator=(const ChangeJournal&) = delete;

    // The number of the latest change committed; 0 while a commit of changes is under way.
    // A reader whose read of the records is framed by the same non-zero number read them as
    // of that change.
    uint64_t Position() const;
    // A commit that changes the type begins; its end hands the transaction's changes to the
    // followers (none when the commit failed: nothing changed).
    void BeginCommit();
    void EndCommit(const PendingChanges* committed);
    // Hands `follower` every change committed from now on, for as long as it lives; answers the
    // position it follows from (as Position answers it).
    uint64_t Follow(const std::shared_ptr<ChangeFollower>& follower);

private:
    void LeaveFollowersBehind();

    const int m_type;
    const size_t m_size;
    mutable std::mutex m_mutex;
    std::vector<std::weak_ptr<ChangeFollower>> m_followers;
    // Each journal numbers on from a base of its own, so that a position read from another
    // (a database opened again) is never taken for one of its own.
    uint64_t m_last;
    int m_committing = 0;
};

} // namespace zdb
