// Spread order records: the spread twins of the order reads, adds and rewrites, the open spread
// orders of the order log, the spread outstanding-orders search, the offline print selection and
// the spread activity log.

#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordReads.h"
#include "localdb/RecordTypes.h"
#include "protocol/FieldText.h"

namespace {

using DbResult::kDone;
using DbResult::kFailed;
using DbResult::kLockRefused;
using IdvRec::SPD_ORDER;

// One answer for a missing task block, a key not found and a failed write, so callers cannot tell
// these apart; a refused lock has its own code.
constexpr int16_t kSpreadOrderRecordsWriteFailed = -4;
// A kind code, not a count: a spread has two legs yet carries 1, and 2 would select the two-leg
// orders.
constexpr int16_t kSpreadLegs = 1; // the lists show spread orders only

bool IsOpen(const SpdOrderRecord& r) {
    return r.iOrderTradeStatus != OrderKind::kFullyTraded &&
           r.iOrderTradeStatus != OrderKind::kCancelled &&
           r.iOrderTradeStatus != OrderKind::kSystemCancelled;
}

// The legs' texts (instrument, symbol, option type) of a record against a key value's.
template <class Key> bool SameLegNames(const SpdOrderRecord& r, const Key& k) {
    // The keys nest leg 1 but keep leg 2 in flat members, so one template serves both SpdOrderBook
    // and SpdOrderLegs.
    return FieldText(r.cLeg1Instrument) == FieldText(k.leg1.cInstrumentName) &&
           FieldText(r.cLeg1Symbol) == FieldText(k.leg1.cSymbol) &&
           FieldText(r.leg1.cOptionType) == FieldText(k.leg1.cOptionType) &&
           FieldText(r.cLeg2Instrument) == FieldText(k.cLeg2Instrument) &&
           FieldText(r.cLeg2Symbol) == FieldText(k.cLeg2Symbol) &&
           FieldText(r.leg2.cOptionType) == FieldText(k.cLeg2OptionType);
}

// Kept apart from the names because GetSpdActivityLog stops on other names but passes over other
// dates. The match is exact, so a future's strike must be -1 in the key too.
template <class Key> bool SameLegDates(const SpdOrderRecord& r, const Key& k) {
    return r.leg1.lExpiryDate == k.leg1.lExpiryDate && r.leg1.lStrikePrice == k.leg1.lStrikePrice &&
           r.leg2.lExpiryDate == k.lLeg2Expiry && r.leg2.lStrikePrice == k.lLeg2Strike;
}

// The account filter of the outstanding-orders search: "ALL CLIENT" passes client orders (an
// account other than the order's own code), "ALL" every order, anything else one account.
bool AccountPasses(const SpdOrderRecord& r, const SpdOrderCriteria& c) {
    const QByteArrayView filter = FieldText(c.cAccountFilter);
    if (filter == "ALL CLIENT") return FieldText(r.cAccountNumber) != FieldText(r.cBrokerId);
    // The number compared comes from cAccountNumber, not from the filter text, so a caller asking
    // for one account must fill that field.
    return filter == "ALL" || FieldText(r.cAccountNumber) == FieldText(c.cAccountNumber);
}

} // namespace

// --- reads by order number ---

int16_t CLocalDB::GetSpdOrderRecord(const SpdOrderIndexB* key, SpdOrderRecord* out, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    return RecordReads::Locked(
        m_db, b, SPD_ORDER, out, kFailed, kLockRefused, [&](SpdOrderRecord& rec) {
            return m_db.KeyFindRead(b->dbn, IdvKey::SPD_ORDER_INDEXB, key, &rec, b->task);
        });
}

int16_t CLocalDB::ReadSpdOrderTradeIndexB(const SpdOrderIndexB* key, SpdOrderRecord* out,
                                          int16_t slot, int flag) {
    // With flag 0 the read takes no lock of its own.
    if (flag) return GetSpdOrderRecord(key, out, slot);
    const DbTaskBlock* b = Block(slot);
    return RecordReads::Unlocked(b, out, kFailed, [&](SpdOrderRecord& rec) {
        return m_db.KeyFindRead(b->dbn, IdvKey::SPD_ORDER_INDEXB, key, &rec, b->task);
    });
}

int16_t CLocalDB::GetOrderInfo_SPD(SpdOrderIndexB key, SpdOrderRecord* out, int16_t slot) {
    return GetSpdOrderRecord(&key, out, slot);
}

// --- adds and rewrites ---

int16_t CLocalDB::AddSpdOrdTrdLDB(const SpdOrderRecord* record, int16_t slot, int flag) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kSpreadOrderRecordsWriteFailed;
    if (flag && DbFailed(m_db.RecLock(SPD_ORDER, b->dbn, "w", b->task))) return kLockRefused;
    const int16_t added = DbOk(m_db.FillNew(SPD_ORDER, b->dbn, record, b->task))
                              ? kDone
                              : kSpreadOrderRecordsWriteFailed;
    // The result is held in added so that the lock is freed after a failed add as well.
    if (flag) m_db.RecFree(SPD_ORDER, b->dbn, b->task);
    return added;
}

int16_t CLocalDB::AddSpdOrderRecord(const SpdOrderRecord* record, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kSpreadOrderRecordsWriteFailed;
    return WriteOperation(
        m_db, *b, SPD_ORDER, "w", kLockRefused,
        [&]() -> int16_t {
            return DbOk(m_db.FillNew(SPD_ORDER, b->dbn, record, b->task))
                       ? kDone
                       : kSpreadOrderRecordsWriteFailed;
        },
        kSpreadOrderRecordsWriteFailed);
}

int16_t CLocalDB::RewriteSpdOrderRecord(const SpdOrderIndexB* key, const SpdOrderRecord* record,
                                        int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kSpreadOrderRecordsWriteFailed;
    return WriteOperation(
        m_db, *b, SPD_ORDER, "w", kLockRefused,
        [&]() -> int16_t {
            SpdOrderRecord stored;
            // RecWrite takes no key: it writes over the record this task last found, so the read
            // is there to set the position. The contents read into stored are dropped, not merged,
            // so record must be complete, and nothing compares it with the key.
            if (!DbOk(m_db.KeyFindRead(b->dbn, IdvKey::SPD_ORDER_INDEXB, key, &stored, b->task)))
                return kSpreadOrderRecordsWriteFailed;
            return DbOk(m_db.RecWrite(b->dbn, record, b->task)) ? kDone
                                                                : kSpreadOrderRecordsWriteFailed;
        },
        kSpreadOrderRecordsWriteFailed);
}

int16_t CLocalDB::RewriteSpdOrdTrdLDB(const SpdOrderIndexB* key, const SpdOrderRecord* record,
                                      int16_t slot, int flag) {
    if (flag) return RewriteSpdOrderRecord(key, record, slot);
    const DbTaskBlock* b = Block(slot);
    if (!b) return kSpreadOrderRecordsWriteFailed;
    // The key is not used here: the write goes to the record the task is positioned on. The caller
    // must have read that record just before on the same slot, for example through
    // ReadSpdOrderTradeIndexB with flag 0; a read of another record in between would move the
    // target.
    return DbOk(m_db.RecWrite(b->dbn, record, b->task)) ? kDone : kSpreadOrderRecordsWriteFailed;
}

// --- lists ---

void CLocalDB::GetSpdDisplayRecordsForOutOrdVList(std::vector<SpdOrderRecord>& out) {
    const DbTaskBlock* b = Block(1);
    if (!b) return;
    ReadOperation(m_db, *b, SPD_ORDER, [&]() -> int16_t {
        // -1.0 sorts below order numbers from zero up, so the walk starts at the front of the
        // index.
        const SpdOrderIndexB from{-1.0, LatestStatus::kCurrent, {}};
        WalkFrom<SpdOrderRecord>(
            m_db, *b, IdvKey::SPD_ORDER_INDEXB, true,
            [&](SpdOrderRecord& rec) {
                return m_db.ReadGE(b->dbn, IdvKey::SPD_ORDER_INDEXB, &from, &rec, b->task);
            },
            [&](const SpdOrderRecord& rec) {
                // An order can have superseded states beside its current one; without the status
                // test it could be listed more than once.
                if (rec.iLatestStatus == LatestStatus::kCurrent && rec.iNumLegs == kSpreadLegs &&
                    IsOpen(rec))
                    out.push_back(rec);
                return true;
            });
        return kDone;
    });
}

int16_t CLocalDB::GetSpreadInfo(std::vector<SpdOrderRecord>& out) {
    return ReadAllRecords(m_db, Block(1), SPD_ORDER, out);
}

int16_t CLocalDB::LDBReadSpdOrd(SpdOrderCriteria criteria) {
    const DbTaskBlock* b = Block(criteria.slot);
    if (!b) return kLockRefused;
    const int16_t result = ReadOperation(m_db, *b, SPD_ORDER, [&]() -> int16_t {
        WalkFrom<SpdOrderRecord>(
            m_db, *b, IdvKey::SPD_ORDER_BOOK, true,
            [&](SpdOrderRecord& rec) {
                // ReadGT skips records equal to the start value, and the key leads with kind and
                // latest status. To reach current orders of kind 1 the book must sort below (1, 1,
                // legs), as (1, 0, legs) does; a start at kind 2 would pass over kind 1
                // altogether.
                return m_db.ReadGT(b->dbn, IdvKey::SPD_ORDER_BOOK, &criteria.book, &rec, b->task);
            },
            [&](const SpdOrderRecord& rec) {
                const int16_t kind = rec.iOrderTradeStatus;
                // The range test leans on the numeric order of the OrderKind values. The selector
                // is matched with the second leg's side, 1 buy or 2 sell, so its default of 0
                // matches neither. With found null the walk still runs but collects nothing.
                if (SameLegNames(rec, criteria.book) && SameLegDates(rec, criteria.book) &&
                    AccountPasses(rec, criteria) && kind >= OrderKind::kEntered &&
                    kind <= OrderKind::kPartlyTraded &&
                    rec.iLatestStatus != LatestStatus::kSuperseded && rec.iNumLegs == kSpreadLegs &&
                    rec.leg2.iBuySell == criteria.selector && criteria.found)
                    criteria.found->push_back(rec);
                // The same legs can come up again under another kind or status, so a mismatch does
                // not end the walk.
                return true;
            });
        return 1;
    });
    return result;
}

int16_t CLocalDB::ReadOfflnPrintSpdOrder(std::vector<SpdOrderRecord>& out, int entered,
                                         int modified, int cancelled, int systemCancelled,
                                         int16_t slot, double lowest, double highest) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    // The caller's list may already hold records, so success is judged by growth: with 3 before
    // and 3 after, the answer is kFailed.
    const size_t before = out.size();
    ReadOperation(m_db, *b, SPD_ORDER, [&]() -> int16_t {
        WalkFrom<SpdOrderRecord>(
            m_db, *b, IdvKey::SPD_ORDER_INDEXB, true,
            [&](SpdOrderRecord& rec) {
                const int32_t r = m_db.KeyFirst(b->dbn, IdvKey::SPD_ORDER_INDEXB, b->task);
                return DbOk(r) ? m_db.RecRead(SPD_ORDER, b->dbn, &rec, b->task) : r;
            },
            [&](const SpdOrderRecord& rec) {
                // The index runs in ascending order number. For 100 to 200, 99 is passed over, 100
                // and 200 are both tested, and 201 ends the walk.
                if (rec.dOrderNumber > highest) return false;
                if (rec.dOrderNumber < lowest) return true;
                const int16_t kind = rec.iOrderTradeStatus;
                const bool selected = (kind == OrderKind::kEntered && entered) ||
                                      (kind == OrderKind::kModified && modified) ||
                                      (kind == OrderKind::kCancelled && cancelled) ||
                                      (kind == OrderKind::kSystemCancelled && systemCancelled);
                if (selected) out.push_back(rec);
                return true;
            });
        return kDone;
    });
    // The result of ReadOperation is dropped, so a refused lock and an empty selection both answer
    // kFailed.
    return out.size() > before ? kDone : kFailed;
}

int16_t CLocalDB::GetSpdActivityLog(SpdOrderLegs legs, std::vector<SpdOrderRecord>& out) {
    out.clear();
    const DbTaskBlock* b = Block(1);
    if (!b) return kFailed;
    ReadOperation(m_db, *b, SPD_ORDER, [&]() -> int16_t {
        WalkFrom<SpdOrderRecord>(
            m_db, *b, IdvKey::SPD_ORDER_LEGS, true,
            [&](SpdOrderRecord& rec) {
                return m_db.ReadGE(b->dbn, IdvKey::SPD_ORDER_LEGS, &legs, &rec, b->task);
            },
            [&](const SpdOrderRecord& rec) {
                // ReadGE starts at the wanted legs and their orders sit together in the index, so
                // the first record with other names ends the walk without missing one.
                if (!SameLegNames(rec, legs)) return false;
                // Other expiries and strikes of the same legs are passed over.
                if (SameLegDates(rec, legs) && rec.iNumLegs == kSpreadLegs &&
                    rec.iOrderTradeStatus >= OrderKind::kEntered &&
                    rec.iOrderTradeStatus <= OrderKind::kCancelled)
                    out.push_back(rec);
                return true;
            });
        return kDone;
    });
    return out.empty() ? kFailed : kDone;
}
