#pragma once

// The shapes every record operation follows, written once:
// - a read: lock the record type "r" (refused: -3 at once), find and read, free the lock;
// - a write: begin a transaction, lock "w" or "x" (refused: abort, the operation's own
//   lock-failure result), find and add, rewrite or delete, end the transaction. A body that
//   answers -2 (the write failed) has its transaction aborted, so a partly done change of
//   several records leaves nothing behind.
// A body returns the operation's result: 0 done, -2 not found or failed, or a code of its own.

#include "localdb/RDMAppDatabase.h"

#include <cstdint>

namespace DbResult {
inline constexpr int16_t kDone = 0;
inline constexpr int16_t kFailed = -2; // not found, or the engine failed to read or write
inline constexpr int16_t kLockRefused = -3;
inline constexpr int16_t kBadSlot = -44;
inline constexpr int16_t kReserved = -1; // ReservedOperation
} // namespace DbResult

// Callers test the low 16 bits of a wrapper's result.
inline bool DbFailed(int32_t result) {
    return (result & 0xFFFF) != 0;
}

template <class Body>
int16_t ReadOperation(CRDMAppDatabase& db, const DbTaskBlock& block, int32_t recordType,
                      Body body) {
    if (DbFailed(db.RecLock(recordType, block.dbn, "r", block.task))) return DbResult::kLockRefused;
    const int16_t result = body();
    db.RecFree(recordType, block.dbn, block.task);
    return result;
}

template <class Body>
int16_t WriteOperation(CRDMAppDatabase& db, const DbTaskBlock& block, int32_t recordType,
                       const char* mode, int16_t lockRefused, Body body) {
    db.TrBegin(block.task);
    if (DbFailed(db.RecLock(recordType, block.dbn, mode, block.task))) {
        db.TrAbort(block.task);
        return lockRefused;
    }
    const int16_t result = body();
    if (result == DbResult::kFailed) {
        db.TrAbort(block.task);
        return result;
    }
    if (DbFailed(db.TrEnd(block.task))) return DbResult::kFailed;
    return result;
}
