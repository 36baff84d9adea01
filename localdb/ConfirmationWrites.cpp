// The writes of the host's confirmations that change an order's chain of records, each one
// transaction.

#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"

#include <cstring>
#include <vector>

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

// Hands the order's records of the places in its chain from `first` to `last` (its states:
// history 0 and current 1; its trades: 2) to `use` in key order; false when the engine failed.
template <class Use>
bool ForEachOfOrder(CRDMAppDatabase& db, const DbTaskBlock& b, double orderNumber, int16_t first,
                    int16_t last, Use use) {
    const OrderTradeIndexB from{orderNumber, first, {}, 0, 0};
    OrderTradeRecord rec;
    int32_t r = db.ReadGE(b.dbn, IdvKey::ORDER_TRADE_INDEXB, &from, &rec, b.task);
    for (; !DbFailed(r); r = db.KeyNextRead(b.dbn, IdvKey::ORDER_TRADE_INDEXB, &rec, b.task)) {
        if (rec.dOrderNumber != orderNumber || rec.iLatestStatus > last) return true;
        use(rec);
    }
    return LookupOf(r) != Lookup::Failed;
}

// Whether two states of an order are the same but for their places in its chain.
bool SameState(OrderTradeRecord a, const OrderTradeRecord& b) {
    a.iLatestStatus = b.iLatestStatus;
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether an order's state is final: nothing the host says of the order changes it any more.
bool Ended(const OrderTradeRecord& state) {
    return state.iOrderTradeStatus == OrderKind::kFullyTraded ||
           state.iOrderTradeStatus == OrderKind::kCancelled;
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

int16_t CLocalDB::StoreOrderAnswer(const OrderTradeRecord& state, int16_t slot) {
    bool applied = true;
    const int16_t result = WriteConfirmation(slot, [&](const DbTaskBlock& b) {
        OrderTradeRecord next = state;
        next.iLatestStatus = LatestStatus::kCurrent;
        bool held = false;
        bool open = false;
        if (!ForEachOfOrder(m_db, b, state.dOrderNumber, LatestStatus::kSuperseded,
                            LatestStatus::kCurrent, [&](const OrderTradeRecord& rec) {
                                held = held || SameState(rec, next);
                                if (rec.iLatestStatus == LatestStatus::kCurrent) open = !Ended(rec);
                            }))
            return false;
        applied = open && !held;
        if (!applied) return true;
        OrderTradeRecord current;
        return SupersedeCurrent(m_db, b, state.dOrderNumber, current) == Lookup::Found &&
               Add(m_db, b, next);
    });
    return result == DbResult::kDone && !applied ? kAnswerNotApplied : result;
}

int16_t CLocalDB::StoreOrderEntry(
    const OrderTradeRecord& entered,
    const std::function<bool(const OrderTradeRecord& trade, OrderTradeRecord& state)>& applyFill,
    int16_t slot) {
    bool applied = true;
    const int16_t result = WriteConfirmation(slot, [&](const DbTaskBlock& b) {
        const OrderTradeIndexB key = CurrentOrderKey(entered.dOrderNumber);
        OrderTradeRecord current;
        const Lookup found =
            LookupOf(m_db.KeyFindRead(b.dbn, IdvKey::ORDER_TRADE_INDEXB, &key, &current, b.task));
        if (found == Lookup::Failed) return false;
        applied = found == Lookup::Missing;
        if (!applied) return true;
        std::vector<OrderTradeRecord> trades;
        if (!ForEachOfOrder(m_db, b, entered.dOrderNumber, LatestStatus::kTrade,
                            LatestStatus::kTrade, [&](const OrderTradeRecord& rec) {
                                if (rec.iOrderTradeStatus == OrderKind::kTrade)
                                    trades.push_back(rec);
                            }))
            return false;
        // Each fill supersedes the state before it, as it would have had the order come first.
        OrderTradeRecord state = entered;
        for (const OrderTradeRecord& trade : trades) {
            OrderTradeRecord next = state;
            if (!applyFill(trade, next)) continue;
            state.iLatestStatus = LatestStatus::kSuperseded;
            if (!Add(m_db, b, state)) return false;
            state = next;
        }
        state.iLatestStatus = LatestStatus::kCurrent;
        return Add(m_db, b, state);
    });
    return result == DbResult::kDone && !applied ? kAnswerNotApplied : result;
}
