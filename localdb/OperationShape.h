#pragma once

// The shapes every record operation follows, written once:
// - a read: lock the record type "r" (refused: -3 at once), find and read, free the lock;
// - a write: begin a transaction, lock "w" or "x" (refused: abort, the operation's own
//   lock-failure result), find and add, rewrite or delete, end the transaction. A body that
//   answers -2 (the write failed) has its transaction aborted, so a partly done change of
//   several records leaves nothing behind. Called inside a transaction that the caller opened
//   on the task, the write becomes a part of it (see OperationTransaction).
// A body returns the operation's result: 0 done, -2 not found or failed, or a code of its own.

#include "localdb/RDMAppDatabase.h"

#include <cstdint>
#include <vector>

namespace DbResult {
inline constexpr int16_t kDone = 0;
inline constexpr int16_t kFailed = -2; // not found, or the engine failed to read or write
inline constexpr int16_t kLockRefused = -3;
inline constexpr int16_t kWriteFailed = -4; // the writes that answer a failure apart from not found
inline constexpr int16_t kBadSlot = -44;
inline constexpr int16_t kReserved = -1; // ReservedOperation
} // namespace DbResult

// Callers test the low 16 bits of a wrapper's result.
inline bool DbFailed(int32_t result) {
    return (result & 0xFFFF) != 0;
}
inline bool DbOk(int32_t result) {
    return !DbFailed(result);
}

// What a find or a step found, where a write depends on it: a record, none (the engine answered
// "not found" or the end of the key), or nothing because the engine failed (its error status is
// kept in the high bits), which must fail the write rather than pass for "none".
enum class Lookup { Found, Missing, Failed };
inline Lookup LookupOf(int32_t result) {
    if (!DbFailed(result)) return Lookup::Found;
    return result < 0 ? Lookup::Failed : Lookup::Missing;
}

template <class Body>
int16_t ReadOperation(CRDMAppDatabase& db, const DbTaskBlock& block, int32_t recordType,
                      Body body) {
    if (DbFailed(db.RecLock(recordType, block.dbn, "r", block.task))) return DbResult::kLockRefused;
    const int16_t result = body();
    db.RecFree(recordType, block.dbn, block.task);
    return result;
}

// The transaction of one operation: its own, or, when the caller has one open on the task,
// a part of the caller's. Aborting a part undoes only what the operation wrote and leaves the
// caller's transaction open; ending it keeps the writes for the caller to commit or abort.
class OperationTransaction {
public:
    OperationTransaction(CRDMAppDatabase& db, uint32_t task)
        : m_db(db), m_task(task), m_part(db.InTransaction(task)),
          m_begun(!DbFailed(m_part ? db.Savepoint(task) : db.TrBegin(task))) {}
    OperationTransaction(const OperationTransaction&) = delete;
    OperationTransaction& operator=(const OperationTransaction&) = delete;

    // False when the engine refused to begin it.
    bool Begun() const { return m_begun; }
    int32_t End() {
        if (!m_begun) return 1;
        return m_part ? m_db.ReleaseSavepoint(m_task) : m_db.TrEnd(m_task);
    }
    void Abort() {
        if (m_begun) m_part ? m_db.RollbackToSavepoint(m_task) : m_db.TrAbort(m_task);
    }

private:
    CRDMAppDatabase& m_db;
    uint32_t m_task;
    bool m_part;
    bool m_begun;
};

// `failed` is the operation's answer for a write that failed (-2 unless it has one of its own):
// a body that answers it has its transaction aborted, and a transaction that cannot begin or
// end answers it too (nothing is locked before the transaction begins).
template <class Body>
int16_t WriteOperation(CRDMAppDatabase& db, const DbTaskBlock& block, int32_t recordType,
                       const char* mode, int16_t lockRefused, Body body,
                       int16_t failed = DbResult::kFailed) {
    OperationTransaction txn(db, block.task);
    if (!txn.Begun()) return failed;
    if (DbFailed(db.RecLock(recordType, block.dbn, mode, block.task))) {
        txn.Abort();
        return lockRefused;
    }
    const int16_t result = body();
    if (result == failed) {
        txn.Abort();
        return result;
    }
    if (DbFailed(txn.End())) return failed;
    return result;
}

// The body of a keyed write of one record: a record found under the key value is deleted
// (`remove`) or rewritten with `record`; none found, `record` is added, or, when deleting,
// nothing is done and the answer is -2. A find that failed writes nothing (-2): over a key of
// duplicates an add would put a second record beside the one it missed.
inline int16_t AddRewriteOrDelete(CRDMAppDatabase& db, const DbTaskBlock& block, int32_t recordType,
                                  int32_t key, const void* keyValue, const void* record,
                                  bool remove) {
    const Lookup found = LookupOf(db.KeyFind(block.dbn, key, keyValue, block.task));
    if (found == Lookup::Failed || (found == Lookup::Missing && remove)) return DbResult::kFailed;
    const int32_t result = found == Lookup::Missing
                               ? db.FillNew(recordType, block.dbn, record, block.task)
                           : remove ? db.Delete(block.dbn, block.task)
                                    : db.RecWrite(block.dbn, record, block.task);
    return DbFailed(result) ? DbResult::kFailed : DbResult::kDone;
}

// Whether a record type holds a record: 0 when it does, -2 when it is empty, -3 when the lock is
// refused or the read failed, so that no caller takes a storage failure for an empty table.
template <class Record>
int16_t HasRecords(CRDMAppDatabase& db, const DbTaskBlock& block, int32_t recordType) {
    return ReadOperation(db, block, recordType, [&]() -> int16_t {
        Record first;
        switch (LookupOf(db.RecFirst(recordType, block.dbn, &first, block.task))) {
        case Lookup::Found:
            return DbResult::kDone;
        case Lookup::Missing:
            return DbResult::kFailed;
        case Lookup::Failed:
            break;
        }
        return DbResult::kLockRefused;
    });
}

// The newest update time on a key of update times: that of the record just before `value` in
// the key's order. 0 when there is none or the lock is refused.
template <class Record>
int32_t LastUpdateTime(CRDMAppDatabase& db, const DbTaskBlock& block, int32_t recordType,
                       int32_t key, const void* value) {
    int32_t time = 0;
    ReadOperation(db, block, recordType, [&]() -> int16_t {
        Record last;
        if (DbFailed(db.ReadLT(block.dbn, key, value, &last, block.task))) return DbResult::kFailed;
        time = last.updateTime;
        return DbResult::kDone;
    });
    return time;
}

// Hands every record of a type to `use` in record order (the order of insertion). How the walk
// ended: Missing at the end of the table, Failed when the engine failed on the way, which a
// write that must see every record tells from the end. The caller holds the lock.
template <class Record, class Use>
Lookup WalkRecords(CRDMAppDatabase& db, const DbTaskBlock& block, int32_t recordType, Use use) {
    Record rec;
    int32_t r = db.RecFirst(recordType, block.dbn, &rec, block.task);
    for (; !DbFailed(r); r = db.RecNext(recordType, block.dbn, &rec, block.task))
        use(rec);
    return LookupOf(r);
}

// Every record of a type in record order into `out`, under lock "r": 0 when it holds records,
// -2 when it is empty, -3 when the slot has no database, the lock is refused or the engine failed
// on the way. A failed read leaves `out` empty, so that no caller takes a failure for an empty
// table or a part of the table for the whole.
template <class Record>
int16_t ReadAllRecords(CRDMAppDatabase& db, const DbTaskBlock* block, int32_t recordType,
                       std::vector<Record>& out) {
    out.clear();
    if (!block) return DbResult::kLockRefused;
    const int16_t result = ReadOperation(db, *block, recordType, [&]() -> int16_t {
        const Lookup end = WalkRecords<Record>(db, *block, recordType,
                                               [&](const Record& rec) { out.push_back(rec); });
        if (end == Lookup::Failed) return DbResult::kLockRefused;
        return out.empty() ? DbResult::kFailed : DbResult::kDone;
    });
    if (result != DbResult::kDone && result != DbResult::kFailed) out.clear();
    return result;
}

// The same in the order of one of the type's keys, from the key's first entry.
template <class Record, class Use>
Lookup WalkKey(CRDMAppDatabase& db, const DbTaskBlock& block, int32_t recordType, int32_t key,
               Use use) {
    Record rec;
    int32_t r = db.KeyFirst(block.dbn, key, block.task);
    if (!DbFailed(r)) r = db.RecRead(recordType, block.dbn, &rec, block.task);
    for (; !DbFailed(r); r = db.KeyNextRead(block.dbn, key, &rec, block.task))
        use(rec);
    return LookupOf(r);
}

// Hands every record of a type to `use` in record order; false when the type holds none (or
// the engine failed before the first: a write walks with WalkRecords). The caller holds the
// lock.
template <class Record, class Use>
bool ForEachRecord(CRDMAppDatabase& db, const DbTaskBlock& block, int32_t recordType, Use use) {
    bool any = false;
    WalkRecords<Record>(db, block, recordType, [&](Record& rec) {
        any = true;
        use(rec);
    });
    return any;
}

// Hands every record of a type to `use` in the order of one of its keys, from the key's first
// entry; false when the type holds none (or the engine failed before the first: a write walks
// with WalkKey). The caller holds the lock.
template <class Record, class Use>
bool ForEachInKey(CRDMAppDatabase& db, const DbTaskBlock& block, int32_t recordType, int32_t key,
                  Use use) {
    bool any = false;
    WalkKey<Record>(db, block, recordType, key, [&](Record& rec) {
        any = true;
        use(rec);
    });
    return any;
}

// Reads the first entry of a key after a value (forward) or the last before it.
inline int32_t ReadBeyond(CRDMAppDatabase& db, const DbTaskBlock& block, int32_t key, bool forward,
                          const void* value, void* record) {
    return forward ? db.ReadGT(block.dbn, key, value, record, block.task)
                   : db.ReadLT(block.dbn, key, value, record, block.task);
}
// Reads the next (forward) or previous entry of a key from the task's position.
inline int32_t ReadStep(CRDMAppDatabase& db, const DbTaskBlock& block, int32_t key, bool forward,
                        void* record) {
    return forward ? db.KeyNextRead(block.dbn, key, record, block.task)
                   : db.KeyPrevRead(block.dbn, key, record, block.task);
}

// Hands records to `take` from a first read (`first` fills the record and answers the engine's
// result) on along a key, forward or backward, until `take` answers false or no entry follows.
// The caller holds the lock.
template <class Record, class First, class Take>
void WalkFrom(CRDMAppDatabase& db, const DbTaskBlock& block, int32_t key, bool forward, First first,
              Take take) {
    Record rec;
    for (int32_t r = first(rec); !DbFailed(r); r = ReadStep(db, block, key, forward, &rec))
        if (!take(rec)) return;
}
