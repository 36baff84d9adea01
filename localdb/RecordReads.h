#pragma once

// Reads of one record that the order, trade and spread order operations share: a keyed read
// under lock "r" that copies the record to the caller only when one was found, and the same
// read inside a lock the caller holds.

#include "localdb/OperationShape.h"

namespace RecordReads {

// `read` fills a scratch record; found: copied to `out`, 0. Otherwise `notFound`; a refused lock
// `lockRefused`; a slot without a database `notFound`. `out` is untouched unless found.
template <class Record, class ReadFn>
int16_t Locked(CRDMAppDatabase& db, const DbTaskBlock* block, int32_t recordType, Record* out,
               int16_t notFound, int16_t lockRefused, ReadFn read) {
    if (!block) return notFound;
    bool refused = true;
    const int16_t result = ReadOperation(db, *block, recordType, [&]() -> int16_t {
        refused = false;
        Record rec;
        if (DbFailed(read(rec))) return notFound;
        *out = rec;
        return DbResult::kDone;
    });
    return refused ? lockRefused : result;
}

// The same read without a lock of its own: inside the caller's lock, or where a momentary
// inconsistent read is acceptable.
template <class Record, class ReadFn>
int16_t Unlocked(const DbTaskBlock* block, Record* out, int16_t notFound, ReadFn read) {
    if (!block) return notFound;
    Record rec;
    if (DbFailed(read(rec))) return notFound;
    *out = rec;
    return DbResult::kDone;
}

} // namespace RecordReads
