// The writes of the host's confirmations that change an order's chain of records, each one
// transaction.

#include "localdb/LocalDB.h"
#include "localdb/OrderTradeTables.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"

#include <cstring>
#include <vector>

namespace {

// Makes the order's current record history, leaving it as it was in `current`; Missing when the
// order has none.
Lookup SupersedeCurrent(CRDMAppDatabase& db, const DbTaskBlock& b, const OrderTradeTable& t,
                        double orderNumber, OrderTradeRecord& current) {
    const OrderTradeIndexB key = CurrentOrderKey(orderNumber);
    const Lookup found = LookupOf(db.KeyFindRead(b.dbn, t.indexB, &key, &current, b.task));
    if (found != Lookup::Found) return found;
    OrderTradeRecord history = current;
    history.iLatestStatus = LatestStatus::kSuperseded;
    return DbOk(db.RecWrite(b.dbn, &history, b.task)) ? Lookup::Found : Lookup::Failed;
}

bool Add(CRDMAppDatabase& db, const DbTaskBlock& b, const OrderTradeTable& t,
         const OrderTradeRecord& record) {
    return DbOk(db.FillNew(t.record, b.dbn, &record, b.task));
}

// Hands the order's records of the places in its chain from `first` to `last` (its states:
// history 0 and current 1; its trades: 2) to `use` in key order; false when the engine failed.
template <class Use>
bool ForEachOfOrder(CRDMAppDatabase& db, const DbTaskBlock& b, const OrderTradeTable& t,
                    double orderNumber, int16_t first, int16_t last, Use use) {
    const OrderTradeIndexB from{orderNumber, first, {}, 0, 0};
    OrderTradeRecord rec;
    int32_t r = db.ReadGE(b.dbn, t.indexB, &from, &rec, b.task);
    for (; !DbFailed(r); r = db.KeyNextRead(b.dbn, t.indexB, &rec, b.task)) {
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

int16_t CLocalDB::WriteConfirmation(int16_t slot, const OrderTradeTable& t,
                                    const std::function<bool(const DbTaskBlock&)>& write) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kConfirmationFailed;
    return WriteOperation(
        m_db, *b, t.record, "w", DbResult::kLockRefused,
        [&]() -> int16_t { return write(*b) ? DbResult::kDone : kConfirmationFailed; },
        kConfirmationFailed);
}

int16_t CLocalDB::StoreOrderState(const OrderTradeRecord& state, int16_t slot) {
    const OrderTradeTable& t = kOrderTrades;
    return WriteConfirmation(slot, t, [&](const DbTaskBlock& b) {
        OrderTradeRecord current;
        if (SupersedeCurrent(m_db, b, t, state.dOrderNumber, current) == Lookup::Failed)
            return false;
        OrderTradeRecord next = state;
        next.iLatestStatus = LatestStatus::kCurrent;
        return Add(m_db, b, t, next);
    });
}

int16_t CLocalDB::StoreTrade(const OrderTradeRecord& trade,
                             const std::function<void(OrderTradeRecord& state)>& applyFill,
                             int16_t slot) {
    const OrderTradeTable& t = kOrderTrades;
    return WriteConfirmation(slot, t, [&](const DbTaskBlock& b) {
        OrderTradeRecord state;
        const Lookup current = SupersedeCurrent(m_db, b, t, trade.dOrderNumber, state);
        if (current == Lookup::Failed) return false;
        if (current == Lookup::Found) {
            applyFill(state);
            state.iLatestStatus = LatestStatus::kCurrent;
            if (!Add(m_db, b, t, state)) return false;
        }
        OrderTradeRecord side = trade;
        side.iLatestStatus = LatestStatus::kTrade;
        return Add(m_db, b, t, side);
    });
}

int16_t CLocalDB::StoreOrderAnswer(const OrderTradeRecord& state, int16_t slot) {
    return StoreAnswer(kOrderTrades, state, slot);
}

int16_t CLocalDB::StoreAuctionOrderAnswer(const OrderTradeRecord& state, int16_t slot) {
    return StoreAnswer(kAuctionOrderTrades, state, slot);
}

int16_t CLocalDB::StoreAnswer(const OrderTradeTable& t, const OrderTradeRecord& state,
                              int16_t slot) {
    const bool history = state.iLatestStatus == LatestStatus::kSuperseded;
    bool applied = true;
    const int16_t result = WriteConfirmation(slot, t, [&](const DbTaskBlock& b) {
        bool held = false;
        bool stored = false;
        bool open = false;
        if (!ForEachOfOrder(m_db, b, t, state.dOrderNumber, LatestStatus::kSuperseded,
                            LatestStatus::kCurrent, [&](const OrderTradeRecord& rec) {
                                held = held || SameState(rec, state);
                                if (rec.iLatestStatus != LatestStatus::kCurrent) return;
                                stored = true;
                                open = !Ended(rec);
                            }))
            return false;
        applied = !held && (history ? stored : open);
        if (!applied) return true;
        if (history) return Add(m_db, b, t, state);
        OrderTradeRecord current;
        return SupersedeCurrent(m_db, b, t, state.dOrderNumber, current) == Lookup::Found &&
               Add(m_db, b, t, state);
    });
    return result == DbResult::kDone && !applied ? kAnswerNotApplied : result;
}

int16_t CLocalDB::StoreOrderEntry(const OrderTradeRecord& entered, const FillApplier& applyFill,
                                  int16_t slot) {
    return StoreEntry(kOrderTrades, entered, applyFill, slot);
}

int16_t CLocalDB::StoreAuctionOrderEntry(const OrderTradeRecord& entered,
                                         const FillApplier& applyFill, int16_t slot) {
    return StoreEntry(kAuctionOrderTrades, entered, applyFill, slot);
}

int16_t CLocalDB::StoreEntry(const OrderTradeTable& t, const OrderTradeRecord& entered,
                             const FillApplier& applyFill, int16_t slot) {
    bool applied = true;
    const int16_t result = WriteConfirmation(slot, t, [&](const DbTaskBlock& b) {
        const OrderTradeIndexB key = CurrentOrderKey(entered.dOrderNumber);
        OrderTradeRecord current;
        const Lookup found = LookupOf(m_db.KeyFindRead(b.dbn, t.indexB, &key, &current, b.task));
        if (found == Lookup::Failed) return false;
        applied = found == Lookup::Missing;
        if (!applied) return true;
        std::vector<OrderTradeRecord> trades;
        if (!ForEachOfOrder(m_db, b, t, entered.dOrderNumber, LatestStatus::kTrade,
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
            if (!Add(m_db, b, t, state)) return false;
            state = next;
        }
        state.iLatestStatus = LatestStatus::kCurrent;
        return Add(m_db, b, t, state);
    });
    return result == DbResult::kDone && !applied ? kAnswerNotApplied : result;
}

int16_t CLocalDB::AddAuctionCxlRecord(const OrderTradeRecord* record, const OrderTradeRecord* close,
                                      OrderTradeIndexB key, int closeFlag, int16_t slot) {
    const OrderTradeTable& t = kAuctionOrderTrades;
    bool applied = true;
    const int16_t result = WriteConfirmation(slot, t, [&](const DbTaskBlock& b) {
        bool held = false;
        if (!ForEachOfOrder(
                m_db, b, t, record->dOrderNumber, LatestStatus::kSuperseded, LatestStatus::kCurrent,
                [&](const OrderTradeRecord& rec) { held = held || SameState(rec, *record); }))
            return false;
        applied = !held;
        if (!applied) return true;
        OrderTradeRecord stored;
        const Lookup found = LookupOf(m_db.KeyFindRead(b.dbn, t.indexB, &key, &stored, b.task));
        if (found == Lookup::Failed) return false;
        if (found == Lookup::Found) {
            stored.iLatestStatus = close->iLatestStatus;
            if (closeFlag) {
                stored.iOrderTradeStatus = close->iOrderTradeStatus;
                stored.lVolume = close->lVolume;
                stored.lSortPrice = close->lSortPrice;
            }
            if (!DbOk(m_db.RecWrite(b.dbn, &stored, b.task))) return false;
        }
        return Add(m_db, b, t, *record);
    });
    return result == DbResult::kDone && !applied ? kAnswerNotApplied : result;
}
