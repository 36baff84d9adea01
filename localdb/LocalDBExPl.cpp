// The exercise and position-liquidation requests of the individual database (EXPL): the writes
// of the confirmations, the finds of the entry windows and the lists of the inquiry, the offline
// slip print and the backup.

#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"

namespace {

using DbResult::kDone;
using DbResult::kLockRefused;
using DbResult::kWriteFailed;

constexpr int16_t kExPlNotFound = 1;     // the finds and lists
constexpr int16_t kNoneTaken = -2;   // the lists of numbers and copies
constexpr int16_t kBackupSlot = 1;   // the backup and the inquiry by number read slot 1
constexpr char kOfflineEntry = 'E';  // the slip print takes exercise requests

// A write in a transaction under lock w: 0, -4 failed, -3 the lock was refused.
template <class Body> int16_t WriteExPl(CRDMAppDatabase& db, const DbTaskBlock* b, Body body) {
    // A slot without a task block answers -4 for a write, the same as a failed write. The callers
    // rely on this test: they pass `b` unchecked and use it only inside the body, which does not
    // run for a null one.
    if (!b) return kWriteFailed;
    return WriteOperation(db, *b, IdvRec::EXPL, "w", kLockRefused, body, kWriteFailed);
}

// Under lock r: the exact find of a key value, then the found record and every one after it in
// the key's order, to the key's end, handed to `take` (with whether it is the first).
template <class Take>
int16_t WalkFromFound(CRDMAppDatabase& db, const DbTaskBlock* b, int32_t key, const void* value,
                      Take take) {
    // For the walks a missing task block answers -3, so it cannot be told from a refused lock.
    if (!b) return kLockRefused;
    return ReadOperation(db, *b, IdvRec::EXPL, [&]() -> int16_t {
        ExPlRecord rec{};
        int32_t r = db.KeyFindRead(b->dbn, key, value, &rec, b->task);
        // The find is exact. Without a record at the key value the answer is 1 and `take` is not
        // called, even if later records exist.
        if (!DbOk(r)) return kExPlNotFound;
        for (bool first = true; DbOk(r); first = false) {
            // Stopping early is no failure: the answer is still 0.
            if (!take(rec, first)) break;
            r = db.KeyNextRead(b->dbn, key, &rec, b->task);
        }
        return kDone;
    });
}

} // namespace

// Stores the record as it was passed, without looking for one with the same number first.
int16_t CLocalDB::AddExPlRec(ExPlWriteArgument argument) {
    const DbTaskBlock* b = Block(argument.slot);
    return WriteExPl(m_db, b, [&]() -> int16_t {
        return DbOk(m_db.FillNew(IdvRec::EXPL, b->dbn, &argument.record, b->task)) ? kDone
                                                                                   : kWriteFailed;
    });
}

// Rewrites the task's current record. No key is passed and nothing is looked up here, so the
// caller must have found the record on the same slot before, and must not have moved to another
// since.
int16_t CLocalDB::RewriteExPlRec(ExPlWriteArgument argument) {
    const DbTaskBlock* b = Block(argument.slot);
    return WriteExPl(m_db, b, [&]() -> int16_t {
        return DbOk(m_db.RecWrite(b->dbn, &argument.record, b->task)) ? kDone : kWriteFailed;
    });
}

int16_t CLocalDB::GetExPLOnExplNo(const ExPlNoKey* key, ExPlRecord* out, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kLockRefused;
    return ReadOperation(m_db, *b, IdvRec::EXPL, [&]() -> int16_t {
        return DbOk(m_db.KeyFindRead(b->dbn, IdvKey::EXPL_NO, key, out, b->task)) ? kDone
                                                                                  : kExPlNotFound;
    });
}

// `answer` is set by the first record only: 1 when the receiver returned non-zero, -1 when it
// returned 0. It stays untouched when nothing is found, so the caller sets it beforehand. A
// non-zero onlyOne ends the walk after that record. With numbers 120, 121 and 130 stored, a call
// for 120 passes one row, or all three when onlyOne is 0.
int16_t CLocalDB::GetExPlRecords(ExPlNoKey key, const ExPlRowReceiver& receiver, int16_t* answer,
                                 int onlyOne) {
    return WalkFromFound(m_db, Block(kBackupSlot), IdvKey::EXPL_NO, &key,
                         [&](const ExPlRecord& rec, bool first) {
                             const int shown = receiver(rec, first);
                             if (first && answer) *answer = shown ? 1 : -1;
                             return !onlyOne;
                         });
}

// The receiver's return value is not used, so it cannot end the walk. Rows behind the wanted key
// value reach it too, and it has to tell them apart by the record's fields.
int16_t CLocalDB::GetExPlAllProCli(ExPlProCliKey key, const ExPlRowReceiver& receiver,
                                   int16_t slot) {
    return WalkFromFound(m_db, Block(slot), IdvKey::EXPL_PROCLI, &key,
                         [&](const ExPlRecord& rec, bool first) {
                             receiver(rec, first);
                             return true;
                         });
}

// Differs from GetExPlAllProCli only in the key, which sets both the starting record and the order
// of the rows.
int16_t CLocalDB::GetExPlAllPro(ExPlProKey key, const ExPlRowReceiver& receiver, int16_t slot) {
    return WalkFromFound(m_db, Block(slot), IdvKey::EXPL_PRO, &key,
                         [&](const ExPlRecord& rec, bool first) {
                             receiver(rec, first);
                             return true;
                         });
}

// The walk in account order; the receiver sees later accounts after the wanted one.
int16_t CLocalDB::GetExPlAccNo(ExPlAccountKey key, const ExPlRowReceiver& receiver, int16_t slot) {
    return WalkFromFound(m_db, Block(slot), IdvKey::EXPL_ACCNO, &key,
                         [&](const ExPlRecord& rec, bool first) {
                             receiver(rec, first);
                             return true;
                         });
}

int16_t CLocalDB::GetAllExPlNum(std::vector<double>& numbers, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kNoneTaken;
    // The vector may already hold numbers of an earlier call. Comparing sizes makes the answer
    // depend on this call alone.
    const size_t before = numbers.size();
    ReadOperation(m_db, *b, IdvRec::EXPL, [&]() -> int16_t {
        ForEachInKey<ExPlRecord>(m_db, *b, IdvRec::EXPL, IdvKey::EXPL_NO,
                                 [&](const ExPlRecord& rec) {
                                     // Records of other kinds are passed over without ending the
                                     // walk.
                                     if (rec.kind == 1) numbers.push_back(rec.explNumber);
                                 });
        return kDone;
    });
    // The result of the read is dropped, so a refused lock answers -2 just as an empty table does.
    return numbers.size() > before ? kDone : kNoneTaken;
}

// Collects the requests numbered `from` to `to`, both included. With 100 to 200 and printTypes {1,
// 0, 1}, number 150 is left out when its type is 2 and taken when it is 1 or 3.
int16_t CLocalDB::ReadOfflnPrintExPl(std::vector<ExPlRecord>& out, const int printTypes[3],
                                     int16_t slot, double from, double to) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kNoneTaken;
    const size_t before = out.size();
    ReadOperation(m_db, *b, IdvRec::EXPL, [&]() -> int16_t {
        ExPlRecord rec{};
        // KeyFirst only sets the position; the first record is fetched by RecRead, the later ones
        // by KeyNextRead.
        int32_t r = m_db.KeyFirst(b->dbn, IdvKey::EXPL_NO, b->task);
        if (DbOk(r)) r = m_db.RecRead(IdvRec::EXPL, b->dbn, &rec, b->task);
        for (; DbOk(r); r = m_db.KeyNextRead(b->dbn, IdvKey::EXPL_NO, &rec, b->task)) {
            if (rec.entryMode != kOfflineEntry || rec.explNumber < from) continue;
            // Ending here instead of skipping is right only while the key runs in ascending
            // number. Records of another entry mode are skipped before this test and do not end
            // the walk.
            if (rec.explNumber > to) break;
            const int type = rec.requestType;
            // The array has places for types 1 to 3 only. The range test guards the index, and a
            // request of another type is taken whatever the array says.
            if (type >= 1 && type <= 3 && printTypes[type - 1] == 0) continue;
            out.push_back(rec);
        }
        return kDone;
    });
    return out.size() > before ? kDone : kNoneTaken;
}

// Reads slot 1 whatever slot the other requests use.
int16_t CLocalDB::GetExPlInfo(std::vector<ExPlRecord>& out) {
    return ReadAllRecords(m_db, Block(kBackupSlot), IdvRec::EXPL, out);
}
