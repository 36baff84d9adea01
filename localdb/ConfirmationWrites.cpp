// The writes of the host's confirmations that change an order's chain of records, each one
// transaction, and the rules that apply each answer once whatever the order it comes in: the
// chains of the order and trade tables and of the spread order table follow the same rules.

#include "localdb/LocalDB.h"
#include "localdb/OrderChains.h"
#include "localdb/OrderTradeTables.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "protocol/FieldText.h"

#include <cstring>
#include <vector>

namespace {

using Rule = CLocalDB::AnswerRule;

// Where an order's chain of records is kept: its record type and the key by order number and
// place in the chain.
struct ChainTable {
    int32_t record;
    int32_t indexB;
};

ChainTable ChainOf(const OrderTradeTable& t) {
    return {t.record, t.indexB};
}
constexpr ChainTable kSpreadOrders{IdvRec::SPD_ORDER, IdvKey::SPD_ORDER_INDEXB};

// The key value of an order's place in its chain; the first entry of the place.
template <class Record> auto PlaceKey(double number, int16_t place);
template <> auto PlaceKey<OrderTradeRecord>(double number, int16_t place) {
    return OrderTradeIndexB{number, place, {}, 0, 0};
}
template <> auto PlaceKey<SpdOrderRecord>(double number, int16_t place) {
    return SpdOrderIndexB{number, place, {}};
}

// Whether a stored state of an order is `answer` but for its place in the chain and the entry
// times the answer took from the order's stored state: the order's first entry time, always,
// and the time of its latest state where the stored state had none to take (it came before its
// order's confirmation). Requests are told apart by the time of their state (lLastEntryDateTime,
// lStateDateTime), changes back to an earlier state by the host's time (lLastModified).
bool SameState(OrderTradeRecord stored, const OrderTradeRecord& answer) {
    stored.iLatestStatus = answer.iLatestStatus;
    stored.lEntryDateTime = answer.lEntryDateTime;
    if (stored.lLastEntryDateTime == 0) stored.lLastEntryDateTime = answer.lLastEntryDateTime;
    return std::memcmp(&stored, &answer, sizeof stored) == 0;
}
bool SameState(SpdOrderRecord stored, const SpdOrderRecord& answer) {
    stored.iLatestStatus = answer.iLatestStatus;
    stored.lEntryDateTime = answer.lEntryDateTime;
    if (stored.lStateDateTime == 0) stored.lStateDateTime = answer.lStateDateTime;
    return std::memcmp(&stored, &answer, sizeof stored) == 0;
}

bool Ended(const OrderTradeRecord& state) {
    return CLocalDB::OrderEnded(state);
}
bool Ended(const SpdOrderRecord& state) {
    return CLocalDB::SpreadOrderEnded(state);
}

// A state stored before its order's confirmation has no entry time: there was no stored state
// to take the order's from. The confirmation gives it its own.
template <class Record> bool EntryTimeUnknown(const Record& state) {
    return state.lEntryDateTime == 0;
}
template <class Record> void TakeEntryTime(Record& state, const Record& entered) {
    state.lEntryDateTime = entered.lEntryDateTime;
}

template <class Record>
bool ConfirmationWritesAdd(CRDMAppDatabase& db, const DbTaskBlock& b, const ChainTable& t,
                           const Record& record) {
    return DbOk(db.FillNew(t.record, b.dbn, &record, b.task));
}

// Finds the order's current record into `current`, the task standing on it.
template <class Record>
Lookup FindCurrent(CRDMAppDatabase& db, const DbTaskBlock& b, const ChainTable& t, double number,
                   Record& current) {
    const auto key = PlaceKey<Record>(number, LatestStatus::kCurrent);
    return LookupOf(db.KeyFindRead(b.dbn, t.indexB, &key, &current, b.task));
}

// The order's current state, the record the task stands on (read as `was`), gives way to
// `next`: in the order and trade tables as OrderChains keeps them; a spread order's current
// record becomes history where it stands and `next` is added after it.
bool SupersedeCurrent(CRDMAppDatabase& db, const DbTaskBlock& b, const ChainTable& t,
                      const OrderTradeRecord& was, const OrderTradeRecord& next) {
    return OrderChains::Supersede(db, b, t.record, was, next);
}
bool SupersedeCurrent(CRDMAppDatabase& db, const DbTaskBlock& b, const ChainTable& t,
                      SpdOrderRecord was, SpdOrderRecord next) {
    was.iLatestStatus = LatestStatus::kSuperseded;
    next.iLatestStatus = LatestStatus::kCurrent;
    return DbOk(db.RecWrite(b.dbn, &was, b.task)) && ConfirmationWritesAdd(db, b, t, next);
}

// `beside`, a record of an order that does not become its state, joins the order's history;
// the task stands on the order's current record, `current`.
bool AddBesideCurrent(CRDMAppDatabase& db, const DbTaskBlock& b, const ChainTable& t,
                      const OrderTradeRecord& current, const OrderTradeRecord& beside) {
    return OrderChains::AddBeside(db, b, t.record, current, beside);
}
bool AddBesideCurrent(CRDMAppDatabase& db, const DbTaskBlock& b, const ChainTable& t,
                      const SpdOrderRecord&, SpdOrderRecord beside) {
    beside.iLatestStatus = LatestStatus::kSuperseded;
    return ConfirmationWritesAdd(db, b, t, beside);
}

// Hands the order's records of the places in its chain from `first` to `last` (its states:
// history 0 and current 1; its trades: 2) to `use` in key order; a record that `use` changes,
// answering true, is written back. False when the engine failed.
template <class Record, class Use>
bool ForEachOfOrder(CRDMAppDatabase& db, const DbTaskBlock& b, const ChainTable& t,
                    double orderNumber, int16_t first, int16_t last, Use use) {
    const auto from = PlaceKey<Record>(orderNumber, first);
    Record rec;
    int32_t r = db.ReadGE(b.dbn, t.indexB, &from, &rec, b.task);
    for (; !DbFailed(r); r = db.KeyNextRead(b.dbn, t.indexB, &rec, b.task)) {
        if (rec.dOrderNumber != orderNumber || rec.iLatestStatus > last) return true;
        if (use(rec) && !DbOk(db.RecWrite(b.dbn, &rec, b.task))) return false;
    }
    return LookupOf(r) != Lookup::Failed;
}

// Whether the order's states hold `state` already.
template <class Record>
bool Holds(CRDMAppDatabase& db, const DbTaskBlock& b, const ChainTable& t, const Record& state,
           bool& held) {
    held = false;
    return ForEachOfOrder<Record>(db, b, t, state.dOrderNumber, LatestStatus::kSuperseded,
                                  LatestStatus::kCurrent, [&](const Record& rec) {
                                      held = held || SameState(rec, state);
                                      return false;
                                  });
}

// An answer about an order joins its chain by `rule`; `applied` cleared when it is not written.
template <class Record>
bool ApplyAnswer(CRDMAppDatabase& db, const DbTaskBlock& b, const ChainTable& t, Record state,
                 Rule rule, bool& applied) {
    bool held = false;
    if (!Holds(db, b, t, state, held)) return false;
    Record current;
    const Lookup found = FindCurrent(db, b, t, state.dOrderNumber, current);
    if (found == Lookup::Failed) return false;
    const bool stored = found == Lookup::Found;
    // A new state that comes after the order ended (one the host sent before the end but that
    // arrived after it) does not re-open it.
    applied = !held && !(rule == Rule::NewState && stored && Ended(current));
    if (!applied) return true;
    bool becomesCurrent = true;
    switch (rule) {
    case Rule::NewState:
        break;
    case Rule::Beside:
        becomesCurrent = false;
        break;
    case Rule::EndsEntered:
        becomesCurrent = !stored || current.iOrderTradeStatus == OrderKind::kEntered;
        break;
    case Rule::EndsOpen:
        becomesCurrent = !stored || !Ended(current);
        break;
    }
    if (stored) {
        if (!becomesCurrent) return AddBesideCurrent(db, b, t, current, state);
        Record was = current;
        if (rule == Rule::EndsOpen) was.iOrderTradeStatus = state.iOrderTradeStatus;
        return SupersedeCurrent(db, b, t, was, state);
    }
    state.iLatestStatus = becomesCurrent ? LatestStatus::kCurrent : LatestStatus::kSuperseded;
    return ConfirmationWritesAdd(db, b, t, state);
}

// A confirmation joins the order's chain: `addFirstState` writes it where the order has no
// current state; after answers that came first it is history, and they take its entry time.
template <class Record, class AddFirstState>
bool ApplyEntry(CRDMAppDatabase& db, const DbTaskBlock& b, const ChainTable& t,
                const Record& entered, AddFirstState addFirstState, bool& applied) {
    bool held = false;
    if (!Holds(db, b, t, entered, held)) return false;
    Record current;
    const Lookup found = FindCurrent(db, b, t, entered.dOrderNumber, current);
    if (found == Lookup::Failed) return false;
    // A current state with the order's entry time follows this confirmation, seen before and
    // changed since (closed by the host, triggered).
    applied = !held && !(found == Lookup::Found && !EntryTimeUnknown(current));
    if (!applied) return true;
    if (!ForEachOfOrder<Record>(db, b, t, entered.dOrderNumber, LatestStatus::kSuperseded,
                                LatestStatus::kCurrent, [&](Record& rec) {
                                    if (!EntryTimeUnknown(rec)) return false;
                                    TakeEntryTime(rec, entered);
                                    return true;
                                }))
        return false;
    if (found == Lookup::Missing) return addFirstState();
    // The walk above moved the task off the current record.
    if (FindCurrent(db, b, t, entered.dOrderNumber, current) != Lookup::Found) return false;
    return AddBesideCurrent(db, b, t, current, entered);
}

} // namespace

bool CLocalDB::OrderEnded(const OrderTradeRecord& state) {
    const int16_t kind = state.iOrderTradeStatus;
    return kind == OrderKind::kFullyTraded || kind == OrderKind::kCancelled ||
           kind == OrderKind::kSystemCancelled;
}

bool CLocalDB::SpreadOrderEnded(const SpdOrderRecord& state) {
    const int16_t kind = state.iOrderTradeStatus;
    return kind == OrderKind::kFullyTraded || kind == OrderKind::kSystemCancelled ||
           FieldText(state.cActivity) == "OC";
}

int16_t
CLocalDB::WriteConfirmation(int16_t slot, int32_t recordType,
                            const std::function<bool(const DbTaskBlock&, bool& applied)>& write) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kConfirmationFailed;
    bool applied = true;
    const int16_t result = WriteOperation(
        m_db, *b, recordType, "w", DbResult::kLockRefused,
        [&]() -> int16_t { return write(*b, applied) ? DbResult::kDone : kConfirmationFailed; },
        kConfirmationFailed);
    return result == DbResult::kDone && !applied ? kAnswerNotApplied : result;
}

int16_t CLocalDB::StoreOrderState(const OrderTradeRecord& state, int16_t slot) {
    const OrderTradeTable& t = kOrderTrades;
    return WriteConfirmation(slot, t.record, [&](const DbTaskBlock& b, bool&) {
        OrderTradeRecord current;
        const Lookup found = FindCurrent(m_db, b, ChainOf(t), state.dOrderNumber, current);
        if (found == Lookup::Failed) return false;
        if (found == Lookup::Found) return SupersedeCurrent(m_db, b, ChainOf(t), current, state);
        OrderTradeRecord next = state;
        next.iLatestStatus = LatestStatus::kCurrent;
        return ConfirmationWritesAdd(m_db, b, ChainOf(t), next);
    });
}

int16_t CLocalDB::StoreTrade(const OrderTradeRecord& trade,
                             const std::function<void(OrderTradeRecord& state)>& applyFill,
                             int16_t slot) {
    const OrderTradeTable& t = kOrderTrades;
    return WriteConfirmation(slot, t.record, [&](const DbTaskBlock& b, bool&) {
        OrderTradeRecord state;
        const Lookup current = FindCurrent(m_db, b, ChainOf(t), trade.dOrderNumber, state);
        if (current == Lookup::Failed) return false;
        if (current == Lookup::Found) {
            OrderTradeRecord next = state;
            applyFill(next);
            if (!SupersedeCurrent(m_db, b, ChainOf(t), state, next)) return false;
        }
        OrderTradeRecord side = trade;
        side.iLatestStatus = LatestStatus::kTrade;
        return ConfirmationWritesAdd(m_db, b, ChainOf(t), side);
    });
}

int16_t CLocalDB::StoreOrderAnswer(const OrderTradeRecord& state, AnswerRule rule, int16_t slot) {
    return StoreAnswer(kOrderTrades, state, rule, slot);
}

int16_t CLocalDB::StoreAuctionOrderAnswer(const OrderTradeRecord& state, AnswerRule rule,
                                          int16_t slot) {
    return StoreAnswer(kAuctionOrderTrades, state, rule, slot);
}

int16_t CLocalDB::StoreAnswer(const OrderTradeTable& t, const OrderTradeRecord& state,
                              AnswerRule rule, int16_t slot) {
    return WriteConfirmation(slot, t.record, [&](const DbTaskBlock& b, bool& applied) {
        return ApplyAnswer(m_db, b, ChainOf(t), state, rule, applied);
    });
}

int16_t CLocalDB::StoreSpreadOrderAnswer(const SpdOrderRecord& state, AnswerRule rule,
                                         int16_t slot) {
    return WriteConfirmation(slot, kSpreadOrders.record, [&](const DbTaskBlock& b, bool& applied) {
        return ApplyAnswer(m_db, b, kSpreadOrders, state, rule, applied);
    });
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
    const ChainTable chain = ChainOf(t);
    return WriteConfirmation(slot, t.record, [&](const DbTaskBlock& b, bool& applied) {
        const auto addFirstState = [&] {
            std::vector<OrderTradeRecord> trades;
            if (!ForEachOfOrder<OrderTradeRecord>(
                    m_db, b, chain, entered.dOrderNumber, LatestStatus::kTrade,
                    LatestStatus::kTrade, [&](const OrderTradeRecord& rec) {
                        if (rec.iOrderTradeStatus == OrderKind::kTrade) trades.push_back(rec);
                        return false;
                    }))
                return false;
            // Each fill supersedes the state before it, as it would have had the order come
            // first: its history in the order it was superseded, then the current state.
            OrderTradeRecord state = entered;
            for (const OrderTradeRecord& trade : trades) {
                OrderTradeRecord next = state;
                if (!applyFill(trade, next)) continue;
                state.iLatestStatus = LatestStatus::kSuperseded;
                if (!ConfirmationWritesAdd(m_db, b, chain, state)) return false;
                state = next;
            }
            state.iLatestStatus = LatestStatus::kCurrent;
            return ConfirmationWritesAdd(m_db, b, chain, state);
        };
        return ApplyEntry(m_db, b, chain, entered, addFirstState, applied);
    });
}

int16_t CLocalDB::StoreSpreadOrderEntry(const SpdOrderRecord& entered, int16_t slot) {
    return WriteConfirmation(slot, kSpreadOrders.record, [&](const DbTaskBlock& b, bool& applied) {
        const auto addFirstState = [&] {
            SpdOrderRecord state = entered;
            state.iLatestStatus = LatestStatus::kCurrent;
            return ConfirmationWritesAdd(m_db, b, kSpreadOrders, state);
        };
        return ApplyEntry(m_db, b, kSpreadOrders, entered, addFirstState, applied);
    });
}

int16_t CLocalDB::StoreTradeChange(const OrderTradeRecord& change, const OrderTradeRecord& live,
                                   int16_t slot) {
    return StoreTradeChange(kOrderTrades, change, live, slot);
}

int16_t CLocalDB::StoreAuctionTradeChange(const OrderTradeRecord& change,
                                          const OrderTradeRecord& live, int16_t slot) {
    return StoreTradeChange(kAuctionOrderTrades, change, live, slot);
}

int16_t CLocalDB::StoreTradeChange(const OrderTradeTable& t, const OrderTradeRecord& change,
                                   const OrderTradeRecord& live, int16_t slot) {
    const ChainTable chain = ChainOf(t);
    return WriteConfirmation(slot, t.record, [&](const DbTaskBlock& b, bool& applied) {
        bool held = false;
        if (!ForEachOfOrder<OrderTradeRecord>(
                m_db, b, chain, change.dOrderNumber, LatestStatus::kSuperseded,
                LatestStatus::kTrade, [&](const OrderTradeRecord& rec) {
                    held =
                        held || (rec.lFillNumber == change.lFillNumber && SameState(rec, change));
                    return false;
                }))
            return false;
        // A rejected request is history beside the trade, added once: its record tells
        // nothing of which request it was, so a rejection the chain holds is one seen before.
        // It is appended where it comes: the trade keeps its place among the day's trades, as
        // the lists of every trade in record order (the positions) read them.
        if (change.iLatestStatus != LatestStatus::kTrade) {
            applied = !held;
            return held || ConfirmationWritesAdd(m_db, b, chain, change);
        }
        const OrderTradeIndexB own{
            live.dOrderNumber, live.iLatestStatus, {}, live.lActivityTime, live.lFillNumber};
        OrderTradeRecord stored;
        const Lookup found = LookupOf(m_db.KeyFindRead(b.dbn, t.indexB, &own, &stored, b.task));
        if (found == Lookup::Failed) return false;
        applied = !held && found == Lookup::Found &&
                  stored.iOrderTradeStatus != OrderKind::kTradeCancelled;
        if (!applied) return true;
        return SupersedeCurrent(m_db, b, chain, stored, change);
    });
}

int16_t CLocalDB::AddAuctionCxlRecord(const OrderTradeRecord* record, const OrderTradeRecord* close,
                                      OrderTradeIndexB key, int closeFlag, int16_t slot) {
    const OrderTradeTable& t = kAuctionOrderTrades;
    return WriteConfirmation(slot, t.record, [&](const DbTaskBlock& b, bool& applied) {
        bool held = false;
        if (!Holds(m_db, b, ChainOf(t), *record, held)) return false;
        applied = !held;
        if (!applied) return true;
        OrderTradeRecord stored;
        const Lookup found = LookupOf(m_db.KeyFindRead(b.dbn, t.indexB, &key, &stored, b.task));
        if (found == Lookup::Failed) return false;
        if (found == Lookup::Missing) return ConfirmationWritesAdd(m_db, b, ChainOf(t), *record);
        OrderTradeRecord closed = stored;
        closed.iLatestStatus = close->iLatestStatus;
        if (closeFlag) {
            closed.iOrderTradeStatus = close->iOrderTradeStatus;
            closed.lVolume = close->lVolume;
            closed.lSortPrice = close->lSortPrice;
        }
        // A current state the cancellation supersedes.
        if (stored.iLatestStatus == LatestStatus::kCurrent &&
            closed.iLatestStatus == LatestStatus::kSuperseded &&
            record->iLatestStatus == LatestStatus::kCurrent) {
            closed.iLatestStatus = LatestStatus::kCurrent; // taken over by `record`
            return OrderChains::Supersede(m_db, b, t.record, closed, *record);
        }
        return DbOk(m_db.RecWrite(b.dbn, &closed, b.task)) &&
               ConfirmationWritesAdd(m_db, b, ChainOf(t), *record);
    });
}
