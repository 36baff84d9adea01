// Adds and rewrites of order and trade records. An operation with a self-locking flag of 0 runs
// inside the lock and transaction its caller holds and, for a rewrite, writes the record the
// caller's previous find left the task on.

#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"

namespace {

using DbResult::kDone;
using DbResult::kFailed;
using DbResult::kLockRefused;
using IdvRec::ORDER_TRADE;

constexpr int16_t kWriteFailed = -4;

// Host error codes that close an order whose quick cancellation the host answered, per market.
constexpr int16_t kClosedOnCapitalMarket = 16535;
constexpr int16_t kClosedOnDerivatives = 16677;

// Transaction codes whose index update leaves the stored record as it is: a rejected order, a
// rejected cancellation.
constexpr int16_t kOrderRejected = 2042;
constexpr int16_t kCancelRejected = 2072;

// Finds the record of a key value and writes `record` over it; `failed` when there is none or
// the write fails.
int16_t FindAndRewrite(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t key, const void* value,
                       const OrderTradeRecord& record, int16_t failed) {
    OrderTradeRecord stored;
    if (!DbOk(db.KeyFindRead(b.dbn, key, value, &stored, b.task))) return failed;
    return DbOk(db.RecWrite(b.dbn, &record, b.task)) ? kDone : failed;
}

} // namespace

int16_t CLocalDB::AddOrdTrdRecord(const OrderTradeRecord* record, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kWriteFailed;
    return WriteOperation(
        m_db, *b, ORDER_TRADE, "w", kWriteFailed,
        [&]() -> int16_t {
            return DbOk(m_db.FillNew(ORDER_TRADE, b->dbn, record, b->task)) ? kDone : kWriteFailed;
        },
        kWriteFailed);
}

int16_t CLocalDB::AddOrdConOutLDB(const OrderTradeRecord* record, int16_t slot, int flag) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return 1;
    if (flag && DbFailed(m_db.RecLock(ORDER_TRADE, b->dbn, "x", b->task))) return kWriteFailed;
    const int16_t added = DbOk(m_db.FillNew(ORDER_TRADE, b->dbn, record, b->task)) ? kDone : 1;
    if (flag) m_db.RecFree(ORDER_TRADE, b->dbn, b->task);
    return added;
}

int16_t CLocalDB::AddOrderInfoLDB(int16_t slot, const OrderTradeRecord* record) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return 1;
    return WriteOperation(
        m_db, *b, ORDER_TRADE, "w", 1,
        [&]() -> int16_t {
            return DbOk(m_db.FillNew(ORDER_TRADE, b->dbn, record, b->task)) ? 0 : 1;
        },
        1);
}

int16_t CLocalDB::RewriteOrdTrdRecord(const OrderTradeIndexB* key, const OrderTradeRecord* record,
                                      int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kWriteFailed;
    return WriteOperation(
        m_db, *b, ORDER_TRADE, "w", kWriteFailed,
        [&] {
            return FindAndRewrite(m_db, *b, IdvKey::ORDER_TRADE_INDEXB, key, *record, kWriteFailed);
        },
        kWriteFailed);
}

int16_t CLocalDB::RewriteOrdTrdLDB(OrderTradeIndexB key, const OrderTradeRecord* record,
                                   int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kWriteFailed;
    return WriteOperation(
        m_db, *b, ORDER_TRADE, "w", 1,
        [&] {
            return FindAndRewrite(m_db, *b, IdvKey::ORDER_TRADE_INDEXB, &key, *record,
                                  kWriteFailed);
        },
        kWriteFailed);
}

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
    if (flag) return RewriteOrdTrdRecord(key, record, slot);
    const DbTaskBlock* b = Block(slot);
    if (!b) return kWriteFailed;
    return DbOk(m_db.RecWrite(b->dbn, record, b->task)) ? kDone : kWriteFailed;
}

int16_t CLocalDB::RewriteOrderInfoLDB(int16_t slot, OrderTradeIndexL key,
                                      const OrderTradeRecord* record) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return 1;
    return WriteOperation(
        m_db, *b, ORDER_TRADE, "w", 1,
        [&] { return FindAndRewrite(m_db, *b, IdvKey::ORDER_TRADE_INDEXL, &key, *record, 1); }, 1);
}

int16_t CLocalDB::UpdateLDBIndexBRec(const OrderTradeIndexB* key, int16_t transCode, int32_t value,
                                     int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    return WriteOperation(m_db, *b, ORDER_TRADE, "w", kLockRefused, [&]() -> int16_t {
        OrderTradeRecord rec;
        if (!DbOk(m_db.KeyFindRead(b->dbn, IdvKey::ORDER_TRADE_INDEXB, key, &rec, b->task)))
            return kFailed;
        if (transCode != kOrderRejected && transCode != kCancelRejected) {
            rec.lPrice = value;
            // The capital-market book sorts on the sort price.
            if (slot == 0) rec.lSortPrice = value;
        }
        return DbOk(m_db.RecWrite(b->dbn, &rec, b->task)) ? kDone : kFailed;
    });
}

int16_t CLocalDB::AddOrdTrdSupersede(const OrderTradeRecord* record, OrderTradeIndexB current,
                                     int16_t errorCode, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kWriteFailed;
    const bool closedByHost = (slot == 0 && errorCode == kClosedOnCapitalMarket) ||
                              (slot == 1 && errorCode == kClosedOnDerivatives);
    return WriteOperation(
        m_db, *b, ORDER_TRADE, "w", kWriteFailed,
        [&]() -> int16_t {
            OrderTradeRecord stored;
            const Lookup found = LookupOf(
                m_db.KeyFindRead(b->dbn, IdvKey::ORDER_TRADE_INDEXB, &current, &stored, b->task));
            if (found == Lookup::Failed) return kWriteFailed;
            if (found == Lookup::Found) {
                const int16_t kind = stored.iOrderTradeStatus;
                bool rewrite = true;
                if (closedByHost &&
                    (kind == OrderKind::kEntered || kind == OrderKind::kPartlyTraded)) {
                    stored.iLatestStatus = LatestStatus::kSuperseded;
                    stored.iOrderTradeStatus = OrderKind::kSystemCancelled;
                } else if (!closedByHost && kind == OrderKind::kEntered) {
                    stored.iLatestStatus = LatestStatus::kSuperseded;
                } else {
                    rewrite = false;
                }
                if (rewrite && !DbOk(m_db.RecWrite(b->dbn, &stored, b->task))) return kWriteFailed;
            }
            return DbOk(m_db.FillNew(ORDER_TRADE, b->dbn, record, b->task)) ? kDone : kWriteFailed;
        },
        kWriteFailed);
}

// --- the request sequence number (UNIQUE_SEQ_NO, one record) ---

int16_t CLocalDB::GetUniqueSeqNo(int32_t* number, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    return ReadOperation(m_db, *b, IdvRec::UNIQUE_SEQ_NO, [&]() -> int16_t {
        int32_t stored = 0;
        if (!DbOk(m_db.RecFirst(IdvRec::UNIQUE_SEQ_NO, b->dbn, &stored, b->task))) return kFailed;
        *number = stored;
        return kDone;
    });
}

int16_t CLocalDB::StoreUniqueSeqNo(int32_t number, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    return WriteOperation(m_db, *b, IdvRec::UNIQUE_SEQ_NO, "w", kLockRefused, [&]() -> int16_t {
        int32_t stored = 0;
        const bool found = DbOk(m_db.RecFirst(IdvRec::UNIQUE_SEQ_NO, b->dbn, &stored, b->task));
        const int32_t written = found
                                    ? m_db.RecWrite(b->dbn, &number, b->task)
                                    : m_db.FillNew(IdvRec::UNIQUE_SEQ_NO, b->dbn, &number, b->task);
        return DbOk(written) ? kDone : kFailed;
    });
}
