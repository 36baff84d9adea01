// Adds and rewrites of order and trade records, of the ordinary books and, the same way, of the
// auction book. An operation with a self-locking flag of 0 runs inside the lock and transaction
// its caller holds and, for a rewrite, writes the record the caller's previous find left the
// task on.

#include "localdb/LocalDB.h"
#include "localdb/OrderChains.h"
#include "localdb/OrderTradeTables.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "protocol/TransCodes.h"

namespace {

using DbResult::kDone;
using DbResult::kFailed;
using DbResult::kLockRefused;
using DbResult::kWriteFailed;
using IdvRec::ORDER_TRADE;

// Host error codes that close an order whose quick cancellation the host answered, per market.
constexpr int16_t kClosedOnCapitalMarket = 16535;

// Transaction codes whose index update leaves the stored record as it is: a rejected order, a
// rejected cancellation.
constexpr int16_t kOrderRejected = 2042;
constexpr int16_t kCancelRejected = 2072;

// Finds the record of a key value and writes `record` over it; `failed` when there is none or
// the write fails.
int16_t FindAndRewrite(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t key, const void* value,
                       const OrderTradeRecord& record, int16_t failed) {
    // The read serves only to place the task on the record; what it puts in `stored` is dropped.
    // The write then replaces the whole record, so `record` must be complete: a field the caller
    // left unset overwrites the stored one.
    OrderTradeRecord stored;
    if (!DbOk(db.KeyFindRead(b.dbn, key, value, &stored, b.task))) return failed;
    return DbOk(db.RecWrite(b.dbn, &record, b.task)) ? kDone : failed;
}

// A missing task block, a refused lock and a failed add all come back as -4, so a caller of this
// form cannot tell them apart.
int16_t AddRecord(CRDMAppDatabase& db, const DbTaskBlock* b, const OrderTradeTable& t,
                  const OrderTradeRecord* record) {
    if (!b) return kWriteFailed;
    return WriteOperation(
        db, *b, t.record, "w", kWriteFailed,
        [&]() -> int16_t {
            return DbOk(db.FillNew(t.record, b->dbn, record, b->task)) ? kDone : kWriteFailed;
        },
        kWriteFailed);
}

// Adds without opening a transaction of its own. With the flag it takes and frees the "x" lock
// itself; with 0 the caller must already hold a lock on the table. The results differ by cause: 1
// for no task block or a failed add, -4 for a refused lock, 0 when added.
int16_t AddConfirmation(CRDMAppDatabase& db, const DbTaskBlock* b, const OrderTradeTable& t,
                        const OrderTradeRecord* record, int flag) {
    if (!b) return 1;
    if (flag && DbFailed(db.RecLock(t.record, b->dbn, "x", b->task))) return kWriteFailed;
    const int16_t added = DbOk(db.FillNew(t.record, b->dbn, record, b->task)) ? kDone : 1;
    // Runs after a failed add too, since the result is kept first and returned last; an early
    // return above this line would leave the table locked.
    if (flag) db.RecFree(t.record, b->dbn, b->task);
    return added;
}

// The same locked add as AddRecord, but each failure, a refused lock included, is answered with 1
// instead of -4.
int16_t AddOrderInfo(CRDMAppDatabase& db, const DbTaskBlock* b, const OrderTradeTable& t,
                     const OrderTradeRecord* record) {
    if (!b) return 1;
    return WriteOperation(
        db, *b, t.record, "w", 1,
        [&]() -> int16_t { return DbOk(db.FillNew(t.record, b->dbn, record, b->task)) ? 0 : 1; },
        1);
}

// Rewrites the record of an ORDER_TRADE_INDEXB value: 0, -4 when there is none or the write
// fails, `lockRefused`.
int16_t RewriteByIndexB(CRDMAppDatabase& db, const DbTaskBlock* b, const OrderTradeTable& t,
                        const OrderTradeIndexB* key, const OrderTradeRecord* record,
                        int16_t lockRefused) {
    // Having no task block counts as a failed write, not as a refused lock, so it gives -4 even
    // where `lockRefused` is 1.
    if (!b) return kWriteFailed;
    return WriteOperation(
        db, *b, t.record, "w", lockRefused,
        [&] { return FindAndRewrite(db, *b, t.indexB, key, *record, kWriteFailed); }, kWriteFailed);
}

// With the flag, a rewrite of its own; without, the record the caller's find left the task on.
int16_t RewritePtrIndexB(CRDMAppDatabase& db, const DbTaskBlock* b, const OrderTradeTable& t,
                         const OrderTradeIndexB* key, const OrderTradeRecord* record, int flag) {
    // Here a refused lock is also reported as -4, so both paths of this function have the same
    // single failure value.
    if (flag) return RewriteByIndexB(db, b, t, key, record, kWriteFailed);
    if (!b) return kWriteFailed;
    // `key` is not looked at on this path. The write goes to wherever the task stands, so between
    // the caller's find and this call nothing may read with the same task, or another record would
    // be overwritten.
    return DbOk(db.RecWrite(b->dbn, record, b->task)) ? kDone : kWriteFailed;
}

// Finds by the INDEXL key instead of INDEXB, and answers 1 for each failure: no block, a refused
// lock, no such record or a failed write.
int16_t RewriteOrderInfo(CRDMAppDatabase& db, const DbTaskBlock* b, const OrderTradeTable& t,
                         const OrderTradeIndexL& key, const OrderTradeRecord* record) {
    if (!b) return 1;
    return WriteOperation(
        db, *b, t.record, "w", 1,
        [&] { return FindAndRewrite(db, *b, t.indexL, &key, *record, 1); }, 1);
}

// The order's current record found under `current` becomes history (or, when the host closed
// the order, cancelled by the system) and `record` is added, as OrderChains keeps an order's
// records; one transaction.
int16_t AddSupersede(CRDMAppDatabase& db, const DbTaskBlock* b, const OrderTradeTable& t,
                     const OrderTradeRecord* record, const OrderTradeIndexB& current,
                     int16_t errorCode, int16_t slot) {
    if (!b) return kWriteFailed;
    // The code counts only on its own market: 16535 closes an order on slot 0, but on slot 1 it is
    // an ordinary answer unless it equals that market's own code. On other slots this is false
    // whatever the code.
    const bool closedByHost = (slot == 0 && errorCode == kClosedOnCapitalMarket) ||
                              (slot == 1 && errorCode == HostError::ClosedBySystem);
    return WriteOperation(
        db, *b, t.record, "w", kWriteFailed,
        [&]() -> int16_t {
            OrderTradeRecord stored;
            const Lookup found =
                LookupOf(db.KeyFindRead(b->dbn, t.indexB, &current, &stored, b->task));
            // Only a failed lookup ends the operation. When no record has the key value, nothing
            // has to become history and `record` is simply added at the end.
            if (found == Lookup::Failed) return kWriteFailed;
            if (found == Lookup::Found) {
                const int16_t kind = stored.iOrderTradeStatus;
                bool rewrite = true;
                // The host cancels every open order it closes, whatever its last change.
                if (closedByHost && !CLocalDB::OrderEnded(stored)) {
                    // An order that has already ended does not come here, so its final state is
                    // not overwritten with a system cancellation.
                    stored.iLatestStatus = LatestStatus::kSuperseded;
                    stored.iOrderTradeStatus = OrderKind::kSystemCancelled;
                } else if (!closedByHost && kind == OrderKind::kEntered) {
                    // Without a closing code, only a record still in the entered state is turned
                    // into history; one of another kind, such as a modified order, is left as
                    // stored.
                    stored.iLatestStatus = LatestStatus::kSuperseded;
                } else {
                    rewrite = false;
                }
                // Judged by the key asked for, because `stored` may have been marked superseded
                // just above and no longer shows what it was.
                const bool wasCurrent = current.iLatestStatus == LatestStatus::kCurrent;
                if (rewrite && wasCurrent && record->iLatestStatus == LatestStatus::kCurrent) {
                    // Supersede is handed the old record still marked current, as
                    // UpdateOrderLDBForPostClose does. The copy keeps the other change made above:
                    // for an order the host closed, `was` already has the system-cancelled kind.
                    OrderTradeRecord was = stored;
                    was.iLatestStatus = LatestStatus::kCurrent; // until `record` takes its place
                    return OrderChains::Supersede(db, *b, t.record, was, *record) ? kDone
                                                                                  : kWriteFailed;
                }
                // The stored record stays current and the new one arrives already as history, so
                // it goes in beside the current one rather than in its place. An example is a
                // superseded record added for an order whose current state is a modification.
                if (!rewrite && wasCurrent && record->iLatestStatus == LatestStatus::kSuperseded)
                    return OrderChains::AddBeside(db, *b, t.record, stored, *record) ? kDone
                                                                                     : kWriteFailed;
                // Reached when the key or the new record is not current, so no current record
                // hands over to another. The task still stands on the record found above, which
                // this write needs; a failure returns before anything is added.
                if (rewrite && !DbOk(db.RecWrite(b->dbn, &stored, b->task))) return kWriteFailed;
            }
            return DbOk(db.FillNew(t.record, b->dbn, record, b->task)) ? kDone : kWriteFailed;
        },
        kWriteFailed);
}

} // namespace

// The public operations pass Block(slot) on unchecked, as the helpers test it for null and answer
// with their own failure value.
int16_t CLocalDB::AddOrdTrdRecord(const OrderTradeRecord* record, int16_t slot) {
    return AddRecord(m_db, Block(slot), kOrderTrades, record);
}
int16_t CLocalDB::AddAuctionOrdTrdRecord(const OrderTradeRecord* record, int16_t slot) {
    return AddRecord(m_db, Block(slot), kAuctionOrderTrades, record);
}

int16_t CLocalDB::AddOrdConOutLDB(const OrderTradeRecord* record, int16_t slot, int flag) {
    return AddConfirmation(m_db, Block(slot), kOrderTrades, record, flag);
}
int16_t CLocalDB::AddAuctionOrdConOutLDB(const OrderTradeRecord* record, int16_t slot, int flag) {
    return AddConfirmation(m_db, Block(slot), kAuctionOrderTrades, record, flag);
}

int16_t CLocalDB::AddOrderInfoLDB(int16_t slot, const OrderTradeRecord* record) {
    return AddOrderInfo(m_db, Block(slot), kOrderTrades, record);
}
int16_t CLocalDB::AddAuctionOrderInfoLDB(int16_t slot, const OrderTradeRecord* record) {
    return AddOrderInfo(m_db, Block(slot), kAuctionOrderTrades, record);
}

// Differs from RewriteOrdTrdLDB in one result: a refused lock gives -4 here and 1 there, so only
// callers of the other can tell a busy table from a missing record.
int16_t CLocalDB::RewriteOrdTrdRecord(const OrderTradeIndexB* key, const OrderTradeRecord* record,
                                      int16_t slot) {
    return RewriteByIndexB(m_db, Block(slot), kOrderTrades, key, record, kWriteFailed);
}

int16_t CLocalDB::RewriteOrdTrdLDB(OrderTradeIndexB key, const OrderTradeRecord* record,
                                   int16_t slot) {
    return RewriteByIndexB(m_db, Block(slot), kOrderTrades, &key, record, 1);
}
int16_t CLocalDB::RewriteAuctionOrdTrdLDB(const OrderTradeIndexB* key,
                                          const OrderTradeRecord* record, int16_t slot) {
    return RewriteByIndexB(m_db, Block(slot), kAuctionOrderTrades, key, record, 1);
}

// With the flag a refused lock gives 1, unlike the -4 of RewriteOrdTrdLDB_Ptr_sIndexB. Without it
// `key` is ignored and the record under the task is overwritten.
int16_t CLocalDB::RewriteOrdTrdLDBEx(OrderTradeIndexB key, const OrderTradeRecord* record,
                                     int16_t slot, int flag) {
    if (flag) return RewriteOrdTrdLDB(key, record, slot);
    const DbTaskBlock* b = Block(slot);
    if (!b) return kWriteFailed;
    return DbOk(m_db.RecWrite(b->dbn, record, b->task)) ? kDone : kWriteFailed;
}

int16_t CLocalDB::RewriteOrdTrdLDB_Ptr_sIndexB(const OrderTradeIndexB* key,
                                               const OrderTradeRecord* record, int16_t slot,
                                               int flag) {
    return RewritePtrIndexB(m_db, Block(slot), kOrderTrades, key, record, flag);
}
int16_t CLocalDB::RewriteAuctionOrdTrdLDB_Ptr_sIndexB(const OrderTradeIndexB* key,
                                                      const OrderTradeRecord* record, int16_t slot,
                                                      int flag) {
    return RewritePtrIndexB(m_db, Block(slot), kAuctionOrderTrades, key, record, flag);
}

int16_t CLocalDB::RewriteOrderInfoLDB(int16_t slot, OrderTradeIndexL key,
                                      const OrderTradeRecord* record) {
    return RewriteOrderInfo(m_db, Block(slot), kOrderTrades, key, record);
}
int16_t CLocalDB::RewriteAuctionOrderInfoLDB(int16_t slot, OrderTradeIndexL key,
                                             const OrderTradeRecord* record) {
    return RewriteOrderInfo(m_db, Block(slot), kAuctionOrderTrades, key, record);
}

// Changes only the price fields of the stored record and keeps the rest, where the rewrites above
// replace the record whole. A refused lock has its own result, apart from a missing record or a
// failed write.
int16_t CLocalDB::UpdateLDBIndexBRec(const OrderTradeIndexB* key, int16_t transCode, int32_t value,
                                     int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    return WriteOperation(m_db, *b, ORDER_TRADE, "w", kLockRefused, [&]() -> int16_t {
        OrderTradeRecord rec;
        if (!DbOk(m_db.KeyFindRead(b->dbn, IdvKey::ORDER_TRADE_INDEXB, key, &rec, b->task)))
            return kFailed;
        // With code 2042 or 2072 the record is still found and written back unchanged, so a
        // missing record is a failure for these too. With another code and a value of 10050, slot
        // 0 gets 10050 in both price fields, slot 1 in lPrice alone.
        if (transCode != kOrderRejected && transCode != kCancelRejected) {
            rec.lPrice = value;
            // The capital-market book sorts on the sort price.
            if (slot == 0) rec.lSortPrice = value;
        }
        return DbOk(m_db.RecWrite(b->dbn, &rec, b->task)) ? kDone : kFailed;
    });
}

// `slot` is passed on besides its block because the helper also needs it to choose which market's
// closing code applies.
int16_t CLocalDB::AddOrdTrdSupersede(const OrderTradeRecord* record, OrderTradeIndexB current,
                                     int16_t errorCode, int16_t slot) {
    return AddSupersede(m_db, Block(slot), kOrderTrades, record, current, errorCode, slot);
}
int16_t CLocalDB::AddAuctionOrdTrdSupersede(const OrderTradeRecord* record,
                                            OrderTradeIndexB current, int16_t errorCode,
                                            int16_t slot) {
    return AddSupersede(m_db, Block(slot), kAuctionOrderTrades, record, current, errorCode, slot);
}
