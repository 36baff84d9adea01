// Reads of one order or trade record: exactly, positioned before or after a key value, or a
// step from the position the calling thread's task keeps on a key; the duplicate-trade check
// and the list of the day's latest trades. The reads the auction book shares are written once
// for both tables.

#include "localdb/LocalDB.h"
#include "localdb/OrderTradeTables.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordReads.h"
#include "localdb/RecordTypes.h"

namespace {

using DbResult::kDone;
using DbResult::kFailed;
using DbResult::kLockRefused;
using IdvRec::ORDER_TRADE;
using RecordReads::Locked;
using RecordReads::Unlocked;

// A positioned read of the wrapper (KeyFindRead, ReadGT, ReadGE, ReadLT, ReadLE).
using Positioned = int32_t (CRDMAppDatabase::*)(int16_t, int32_t, const void*, void*, uint32_t);

// A locked positioned read of one record on a key of a table.
int16_t OrderTradeReadsReadAt(CRDMAppDatabase& db, const DbTaskBlock* b, int32_t recordType, Positioned how,
               int32_t key, const void* value, OrderTradeRecord* out, int16_t notFound,
               int16_t lockRefused) {
    // The two answer codes go through to Locked, so each public method picks its own: 1 means a
    // refused lock from ReadTrdInfoLE, but a missing record from ReadOrderTradeIndexL. Check the
    // method before testing for a code.
    return Locked(db, b, recordType, out, notFound, lockRefused, [&](OrderTradeRecord& rec) {
        return (db.*how)(b->dbn, key, value, &rec, b->task);
    });
}
// For the regular table only: the record type is fixed here, so the key must be one of
// ORDER_TRADE's. Auction reads use the overload above and take record type and key from the same
// OrderTradeTable.
int16_t OrderTradeReadsReadAt(CRDMAppDatabase& db, const DbTaskBlock* b, Positioned how, int32_t key,
               const void* value, OrderTradeRecord* out, int16_t notFound, int16_t lockRefused) {
    return OrderTradeReadsReadAt(db, b, ORDER_TRADE, how, key, value, out, notFound, lockRefused);
}

// A locked step on a key from the task's position: next or previous.
int16_t StepOn(CRDMAppDatabase& db, const DbTaskBlock* b, int32_t recordType, bool forward,
               int32_t key, OrderTradeRecord* out) {
    // No key value is passed: the step starts where b->task stands, so a positioned read on the
    // same key must come first. The end of the key and a refused lock both answer kFailed.
    return Locked(db, b, recordType, out, kFailed, kFailed, [&](OrderTradeRecord& rec) {
        return forward ? db.KeyNextRead(b->dbn, key, &rec, b->task)
                       : db.KeyPrevRead(b->dbn, key, &rec, b->task);
    });
}

// The whole key must match. The current record of order 1001 is found by (1001, 1, 0, 0); a trade
// of it needs its trade time and fill number as well.
int16_t ByIndexB(CRDMAppDatabase& db, const DbTaskBlock* b, const OrderTradeTable& t,
                 const OrderTradeIndexB* key, OrderTradeRecord* out) {
    return OrderTradeReadsReadAt(db, b, t.record, &CRDMAppDatabase::KeyFindRead, t.indexB, key, out, kFailed,
                  kLockRefused);
}

int16_t ReadIndexB(CRDMAppDatabase& db, const DbTaskBlock* b, const OrderTradeTable& t,
                   const OrderTradeIndexB* key, OrderTradeRecord* out, int flag) {
    // With a non-zero flag the read takes the lock itself; with zero the caller must hold it
    // already, from before this call until its rewrite is done.
    if (flag) return ByIndexB(db, b, t, key, out);
    // Inside the caller's lock: the task stays on the record for a rewrite that follows. A find
    // the engine failed answers -3, not "none": the caller would store the trade as one of an
    // order kept elsewhere and leave its order as it was.
    if (!b) return kFailed;
    // Read into a local record first, so that the destination stays unchanged unless the find
    // succeeds.
    OrderTradeRecord rec;
    const Lookup found = LookupOf(db.KeyFindRead(b->dbn, t.indexB, key, &rec, b->task));
    // kLockRefused is borrowed here for an engine failure; no lock is asked for on this path.
    if (found != Lookup::Found) return found == Lookup::Missing ? kFailed : kLockRefused;
    *out = rec;
    return kDone;
}

// Unlocked is given neither the database nor the record type, so no table lock is taken here.
// kFailed is the one failure code. On the regular table, ReadOrderTradeNxtIndexG goes on from the
// record found.
int16_t ReadIndexG(CRDMAppDatabase& db, const DbTaskBlock* b, const OrderTradeTable& t,
                   const OrderTradeIndexG* key, OrderTradeRecord* out) {
    return Unlocked(b, out, kFailed, [&](OrderTradeRecord& rec) {
        return db.KeyFindRead(b->dbn, t.indexG, key, &rec, b->task);
    });
}

// The record the task stands on, under the table's lock "w".
int16_t ReadCurrent(CRDMAppDatabase& db, const DbTaskBlock* b, const OrderTradeTable& t,
                    OrderTradeRecord* out) {
    if (!b) return kFailed;
    return WriteOperation(db, *b, t.record, "w", kFailed, [&]() -> int16_t {
        OrderTradeRecord rec;
        // RecRead takes no key value: it reads whatever record b->task was left on. Another read
        // by the same task in between would move that position and return a different record.
        if (DbFailed(db.RecRead(t.record, b->dbn, &rec, b->task))) return kFailed;
        *out = rec;
        return kDone;
    });
}

// What identifies the record ReadTradeIndexB looks for.
bool SameTradeSide(const OrderTradeRecord& rec, const OrderTradeIndexB& key) {
    // The order number is compared as an exact double, so the key must carry the very value the
    // record stores. The trade time is left out on purpose, as the key's time may be later than
    // the trade's.
    return rec.lFillNumber == key.lFillNumber && rec.iLatestStatus == key.iLatestStatus &&
           rec.dOrderNumber == key.dOrderNumber;
}
// Neither order number nor status is tested, so the walk may accept a record of another order that
// sorts before the key.
bool SameFill(const OrderTradeRecord& rec, const OrderTradeIndexB& key) {
    return rec.lFillNumber == key.lFillNumber;
}

// From the last entry at or before the key, back to the first record that `wanted` accepts;
// the trade time only positions the search. The destination holds each record read, the last
// one when the walk runs out (1).
int16_t WalkBackTo(CRDMAppDatabase& db, const DbTaskBlock* b, const OrderTradeTable& t,
                   const OrderTradeIndexB& key, OrderTradeRecord* out,
                   bool (*wanted)(const OrderTradeRecord&, const OrderTradeIndexB&)) {
    if (!b) return kFailed;
    // Only the body clears this flag. If it is still set afterwards, the body never ran and the
    // lock was not obtained.
    bool refused = true;
    const int16_t result = ReadOperation(db, *b, t.record, [&]() -> int16_t {
        refused = false;
        OrderTradeRecord rec;
        // The key's time is an upper bound. Looking for fill 7 with time 500, the read may land on
        // fill 6 at 500, and the walk then steps back to fill 7 at 450. A fill 7 at 510 lies after
        // the key and is not reached. If this first read fails, the destination is untouched.
        if (DbFailed(db.ReadLE(b->dbn, t.indexB, &key, &rec, b->task))) return kFailed;
        *out = rec;
        // Nothing stops the walk at the border of the key's order: without a match it runs back to
        // the start of the key, holding the read lock all the while.
        while (!wanted(rec, key)) {
            // A failed step and the start of the key both answer 1. The destination then holds a
            // record that did not match, so callers must test the result before using it.
            if (DbFailed(db.KeyPrevRead(b->dbn, t.indexB, &rec, b->task))) return 1;
            *out = rec;
        }
        return kDone;
    });
    // A refused lock answers 1 too, the same as no match; a missing task block or a failed first
    // read answers kFailed.
    return refused ? 1 : result;
}

} // namespace

// --- by order number (ORDER_TRADE_INDEXB) ---

int16_t CLocalDB::GetOrdTrdByIndexB(const OrderTradeIndexB* key, OrderTradeRecord* out,
                                    int16_t slot) {
    return ByIndexB(m_db, Block(slot), kOrderTrades, key, out);
}
int16_t CLocalDB::GetAuctionOrdTrdByIndexB(const OrderTradeIndexB* key, OrderTradeRecord* out,
                                           int16_t slot) {
    return ByIndexB(m_db, Block(slot), kAuctionOrderTrades, key, out);
}
// Makes the same call as GetAuctionOrdTrdByIndexB, with the same answers.
int16_t CLocalDB::GetAuctionOrdTrdByIndexB2(const OrderTradeIndexB* key, OrderTradeRecord* out,
                                            int16_t slot) {
    return ByIndexB(m_db, Block(slot), kAuctionOrderTrades, key, out);
}

int16_t CLocalDB::ReadOrderTradeIndexB(const OrderTradeIndexB* key, OrderTradeRecord* out,
                                       int16_t slot, int flag) {
    return ReadIndexB(m_db, Block(slot), kOrderTrades, key, out, flag);
}
int16_t CLocalDB::ReadAuctionOrderTradeIndexB(const OrderTradeIndexB* key, OrderTradeRecord* out,
                                              int16_t slot, int flag) {
    return ReadIndexB(m_db, Block(slot), kAuctionOrderTrades, key, out, flag);
}

int16_t CLocalDB::GetOrderInfo(OrderTradeIndexB key, OrderTradeRecord* out, int16_t slot) {
    return GetOrdTrdByIndexB(&key, out, slot);
}

// Strictly after the key: (1001, 1, 0, 0) passes over the current record of order 1001 itself. The
// next entry may belong to another order, so compare dOrderNumber before using the result.
int16_t CLocalDB::GetGTOrder(OrderTradeIndexB key, OrderTradeRecord* out, int16_t slot) {
    return OrderTradeReadsReadAt(m_db, Block(slot), &CRDMAppDatabase::ReadGT, IdvKey::ORDER_TRADE_INDEXB, &key,
                  out, kFailed, kLockRefused);
}

// Unlike GetGTOrder, a record that equals the key is returned; without one, the next entry is,
// possibly of another order.
int16_t CLocalDB::GetGEOrder(OrderTradeIndexB key, OrderTradeRecord* out, int16_t slot) {
    return OrderTradeReadsReadAt(m_db, Block(slot), &CRDMAppDatabase::ReadGE, IdvKey::ORDER_TRADE_INDEXB, &key,
                  out, kFailed, kLockRefused);
}

// The same find as GetOrdTrdByIndexB, but a missing record answers -1 instead of kFailed.
int16_t CLocalDB::GetLDBOrderStatusInfo(const OrderTradeIndexB* key, OrderTradeRecord* out,
                                        int16_t slot) {
    return OrderTradeReadsReadAt(m_db, Block(slot), &CRDMAppDatabase::KeyFindRead, IdvKey::ORDER_TRADE_INDEXB, key,
                  out, -1, kLockRefused);
}

// Not an exact find like GetLDBOrderStatusInfo: it returns the first record after the key, and -1
// when there is none.
int16_t CLocalDB::GetLDBOrderStatusData(const OrderTradeIndexB* key, OrderTradeRecord* out,
                                        int16_t slot) {
    return OrderTradeReadsReadAt(m_db, Block(slot), &CRDMAppDatabase::ReadGT, IdvKey::ORDER_TRADE_INDEXB, key, out,
                  -1, kLockRefused);
}

// Returns the last entry at or before the key without checking its order or status.
// ReadTradeIndexB starts from the same position but walks on to a matching record.
int16_t CLocalDB::ReadTrdInfoLE(OrderTradeIndexB key, OrderTradeRecord* out, int16_t slot) {
    return OrderTradeReadsReadAt(m_db, Block(slot), &CRDMAppDatabase::ReadLE, IdvKey::ORDER_TRADE_INDEXB, &key,
                  out, kFailed, 1);
}
int16_t CLocalDB::ReadAuctionTrdInfoLE(OrderTradeIndexB key, OrderTradeRecord* out, int16_t slot) {
    return OrderTradeReadsReadAt(m_db, Block(slot), kAuctionOrderTrades.record, &CRDMAppDatabase::ReadLE,
                  kAuctionOrderTrades.indexB, &key, out, kFailed, 1);
}

int16_t CLocalDB::ReadTradeIndexB(int16_t slot, OrderTradeIndexB key, OrderTradeRecord* out) {
    // The record of the key's order, status and fill number.
    return WalkBackTo(m_db, Block(slot), kOrderTrades, key, out, SameTradeSide);
}
int16_t CLocalDB::ReadAuctionTradeIndexB(int16_t slot, OrderTradeIndexB key,
                                         OrderTradeRecord* out) {
    // The auction book's trades are found by fill number alone.
    return WalkBackTo(m_db, Block(slot), kAuctionOrderTrades, key, out, SameFill);
}

// --- trade sides and fill numbers ---

int16_t CLocalDB::CheckForDuplicateTrade(OrderTradeIndexL key, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    // A missing task block answers kLockRefused here, not kFailed as in most reads of these
    // tables.
    if (!b) return kLockRefused;
    // A look-up that the engine failed answers -2: the trade side is not taken for a new one.
    const int16_t result = ReadOperation(m_db, *b, ORDER_TRADE, [&]() -> int16_t {
        // KeyFind only tests for the entry and reads no record. The side is part of the key, so
        // the two sides of fill 77, (77, 2, 1) and (77, 2, 2), are separate entries and the second
        // is no duplicate of the first.
        switch (LookupOf(m_db.KeyFind(b->dbn, IdvKey::ORDER_TRADE_INDEXL, &key, b->task))) {
        case Lookup::Found:
            return 1;
        case Lookup::Missing:
            return kDone;
        case Lookup::Failed:
            break;
        }
        return kFailed;
    });
    // Logged after the operation has ended, so the log write does not lengthen the time the table
    // is locked.
    if (result == 1) CRDMAppDatabase::WriteDbErrorLog("Error# 2222");
    return result;
}

// Here 1 means that no such trade side exists, the reverse of CheckForDuplicateTrade, where 1
// means that it does.
int16_t CLocalDB::ReadOrderTradeIndexL(const OrderTradeIndexL* key, OrderTradeRecord* out,
                                       int16_t slot) {
    return OrderTradeReadsReadAt(m_db, Block(slot), &CRDMAppDatabase::KeyFindRead, IdvKey::ORDER_TRADE_INDEXL, key,
                  out, 1, kLockRefused);
}
int16_t CLocalDB::ReadAuctionOrderTradeIndexL(const OrderTradeIndexL* key, OrderTradeRecord* out,
                                              int16_t slot) {
    return OrderTradeReadsReadAt(m_db, Block(slot), kAuctionOrderTrades.record, &CRDMAppDatabase::KeyFindRead,
                  kAuctionOrderTrades.indexL, key, out, 1, kLockRefused);
}

int16_t CLocalDB::GetTrdByIndexFillNo(const OrderTradeFillNo* key, OrderTradeRecord* out,
                                      int16_t slot) {
    return OrderTradeReadsReadAt(m_db, Block(slot), &CRDMAppDatabase::KeyFindRead, IdvKey::ORDER_TRADE_FILLNO, key,
                  out, 1, kLockRefused);
}

// --- by contract (ORDER_TRADE_INDEXG, ORDER_TRADE_ACTIVITY) ---

int16_t CLocalDB::GetOrderInfoIndexG(OrderTradeIndexG key, OrderTradeRecord* out, int16_t slot) {
    // ReadLE returns the nearest entry at or before the key, which can be of another contract; the
    // caller has to compare contracts before using it.
    return OrderTradeReadsReadAt(m_db, Block(slot), &CRDMAppDatabase::ReadLE, IdvKey::ORDER_TRADE_INDEXG, &key,
                  out, kFailed, kLockRefused);
}

// Reads strictly before the key and without a table lock. The entry found may belong to another
// contract.
int16_t CLocalDB::GetLTOrder(OrderTradeActivity key, OrderTradeRecord* out, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    return Unlocked(b, out, kFailed, [&](OrderTradeRecord& rec) {
        return m_db.ReadLT(b->dbn, IdvKey::ORDER_TRADE_ACTIVITY, &key, &rec, b->task);
    });
}

int16_t CLocalDB::ReadOrderTradeIndexG(const OrderTradeIndexG* key, OrderTradeRecord* out,
                                       int16_t slot) {
    return ReadIndexG(m_db, Block(slot), kOrderTrades, key, out);
}
int16_t CLocalDB::ReadAuctionOrderTradeIndexG(const OrderTradeIndexG* key, OrderTradeRecord* out,
                                              int16_t slot) {
    return ReadIndexG(m_db, Block(slot), kAuctionOrderTrades, key, out);
}

// Continues from the position the last read on this key left for the task, usually
// ReadOrderTradeIndexG. It does not stop at the end of a contract or status; the caller checks
// each record.
int16_t CLocalDB::ReadOrderTradeNxtIndexG(OrderTradeRecord* out, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    return Unlocked(b, out, kFailed, [&](OrderTradeRecord& rec) {
        return m_db.KeyNextRead(b->dbn, IdvKey::ORDER_TRADE_INDEXG, &rec, b->task);
    });
}

// --- the previous-trades key (ORDER_TRADE_TRADES) ---

namespace {

// No record and a refused lock both answer kFailed, so callers of the trade reads cannot tell them
// apart.
int16_t TradeAt(CRDMAppDatabase& db, const DbTaskBlock* b, const OrderTradeTable& t, Positioned how,
                const OrderTradeTrades* key, OrderTradeRecord* out) {
    return OrderTradeReadsReadAt(db, b, t.record, how, t.trades, key, out, kFailed, kFailed);
}

} // namespace

// The entry equal to the key is left out, so a page that starts from the last trade it showed does
// not repeat it. GetTradeNext then carries on from here.
int16_t CLocalDB::GetTradeGT(const OrderTradeTrades* key, OrderTradeRecord* out, int16_t slot) {
    return TradeAt(m_db, Block(slot), kOrderTrades, &CRDMAppDatabase::ReadGT, key, out);
}
int16_t CLocalDB::GetAuctionTradeGT(const OrderTradeTrades* key, OrderTradeRecord* out,
                                    int16_t slot) {
    return TradeAt(m_db, Block(slot), kAuctionOrderTrades, &CRDMAppDatabase::ReadGT, key, out);
}

int16_t CLocalDB::GetTradeLT(const OrderTradeTrades* key, OrderTradeRecord* out, int16_t slot) {
    return TradeAt(m_db, Block(slot), kOrderTrades, &CRDMAppDatabase::ReadLT, key, out);
}
int16_t CLocalDB::GetAuctionTradeLT(const OrderTradeTrades* key, OrderTradeRecord* out,
                                    int16_t slot) {
    return TradeAt(m_db, Block(slot), kAuctionOrderTrades, &CRDMAppDatabase::ReadLT, key, out);
}

// Needs an earlier GetTradeGT or GetTradeLT by the same task, which sets the position it steps
// from.
int16_t CLocalDB::GetTradeNext(OrderTradeRecord* out, int16_t slot) {
    return StepOn(m_db, Block(slot), kOrderTrades.record, true, kOrderTrades.trades, out);
}
int16_t CLocalDB::GetAuctionTradeNext(OrderTradeRecord* out, int16_t slot) {
    return StepOn(m_db, Block(slot), kAuctionOrderTrades.record, true, kAuctionOrderTrades.trades,
                  out);
}

int16_t CLocalDB::GetTradePrev(OrderTradeRecord* out, int16_t slot) {
    return StepOn(m_db, Block(slot), kOrderTrades.record, false, kOrderTrades.trades, out);
}
int16_t CLocalDB::GetAuctionTradePrev(OrderTradeRecord* out, int16_t slot) {
    return StepOn(m_db, Block(slot), kAuctionOrderTrades.record, false, kAuctionOrderTrades.trades,
                  out);
}

// --- the record the task stands on ---

int16_t CLocalDB::ReadOrderTrade(OrderTradeRecord* out, int16_t slot) {
    return ReadCurrent(m_db, Block(slot), kOrderTrades, out);
}
int16_t CLocalDB::ReadAuctionOrderTrade(OrderTradeRecord* out, int16_t slot) {
    return ReadCurrent(m_db, Block(slot), kAuctionOrderTrades, out);
}

// --- lists ---

int16_t CLocalDB::GetAllLatestTrdes(OrderTradeStatusKind key, std::vector<OrderTradeRecord>& out,
                                    int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    // Records are appended and the vector is not cleared, so success is judged by growth, not by
    // the vector being non-empty.
    const size_t before = out.size();
    // The operation's result is not used: a refused lock adds nothing and so ends in the same
    // kFailed as an empty list.
    ReadOperation(m_db, *b, ORDER_TRADE, [&]() -> int16_t {
        OrderTradeRecord rec;
        // The key only sets the start; the loop then runs to the end of the key, or to a read that
        // fails, with the filter below choosing the records.
        for (int32_t r = m_db.ReadGE(b->dbn, IdvKey::ORDER_TRADE_STATUS_KIND, &key, &rec, b->task);
             !DbFailed(r);
             r = m_db.KeyNextRead(b->dbn, IdvKey::ORDER_TRADE_STATUS_KIND, &rec, b->task)) {
            // Trades, less the cancelled ones and the results of trade changes.
            const bool changed = rec.iOrderTradeStatus >= OrderKind::kTradeCancelled &&
                                 rec.iOrderTradeStatus <= OrderKind::kTradeLastActivity;
            // The dropped range is 13 to 16. Status 11 and 12 pass, and so do the give-up results
            // 17 and 18, which lie above it.
            if (rec.iLatestStatus == LatestStatus::kTrade && !changed) out.push_back(rec);
        }
        return kDone;
    });
    return out.size() > before ? kDone : kFailed;
}
