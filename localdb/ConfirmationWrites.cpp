// The writes of the host's confirmations that change an order's chain of records, each one
// transaction.

#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"

namespace {

using IdvRec::ORDER_TRADE;

// Makes the order's current record history, leaving it as it was in `current`; Missing when the
// order has none.
Lookup SupersedeCurrent(CRDMAppDatabase& db, const DbTaskBlock& b, double orderNumber,
                        OrderTradeRecord& current) {
    const OrderTradeIndexB key = CurrentOrderKey(orderNumber);
    const Lookup found =
        LookupOf(db.KeyFindRead(b.dbn, IdvKey::ORDER_TRADE_INDEXB, &key, &current, b.task));
    if (found != Lookup::Found) return found;
    OrderTradeRecord history = current;
    history.iLatestStatus = LatestStatus::kSuperseded;
    return DbOk(db.RecWrite(b.dbn, &history, b.task)) ? Lookup::Found : Lookup::Failed;
}

bool Add(CRDMAppDatabase& db, const DbTaskBlock& b, const OrderTradeRecord& record) {
    return DbOk(db.FillNew(ORDER_TRADE, b.dbn, &record, b.task));
}

} // namespace

int16_t CLocalDB::WriteConfirmation(int16_t slot,
                                    const std::function<bool(const DbTaskBlock&)>& write) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kConfirmationFailed;
    return WriteOperation(
        m_db, *b, ORDER_TRADE, "w", DbResult::kLockRefused,
        [&]() -> int16_t { return write(*b) ? DbResult::kDone : kConfirmationFailed; },
        kConfirmationFailed);
}

int16_t CLocalDB::StoreOrderState(const OrderTradeRecord& state, int16_t slot) {
    return WriteConfirmation(slot, [&](const DbTaskBlock& b) {
        OrderTradeRecord current;
        if (SupersedeCurrent(m_db, b, state.dOrderNumber, current) == Lookup::Failed) return false;
        OrderTradeRecord next = state;
        next.iLatestStatus = LatestStatus::kCurrent;
        return Add(m_db, b, next);
    });
}

int16_t CLocalDB::StoreTrade(const OrderTradeRecord& trade,
                             const std::function<void(OrderTradeRecord& state)>& applyFill,
                             int16_t slot) {
    return WriteConfirmation(slot, [&](const DbTaskBlock& b) {
        OrderTradeRecord state;
        const Lookup current = SupersedeCurrent(m_db, b, trade.dOrderNumber, state);
        if (current == Lookup::Failed) return false;
        if (current == Lookup::Found) {
            applyFill(state);
            state.iLatestStatus = LatestStatus::kCurrent;
            if (!Add(m_db, b, state)) return false;
        }
        OrderTradeRecord side = trade;
        side.iLatestStatus = LatestStatus::kTrade;
        return Add(m_db, b, side);
    });
}
