#include "localdb/OrderChains.h"

#include "localdb/OperationShape.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "localdb/ThreadTasks.h"
#include "platform/db/DbFollowing.h"

#include <cstring>

namespace {

// What follows the order's current record (the task stands on it) in row order.
struct OrderChainsFollower {
    bool failed = false;
    bool beside = false; // the next row holds a record that came beside the current state
    bool last = false;   // nothing follows: the current record is the last of the table
};

OrderChainsFollower OrderChainsFollowerOf(const DbTaskBlock& b, const OrderTradeRecord& current) {
    OrderTradeRecord next;
    bool adjacent = false;
    bool last = false;
    if (zdb::RecFollowing(&next, &adjacent, &last, b.task, b.dbn) != zdb::kOkay) return {true};
    // History appended in place of a state never lands directly after the current record (it
    // is appended only while something else follows it), so an order's history state there
    // came beside the current state.
    const bool beside = adjacent && next.dOrderNumber == current.dOrderNumber &&
                        next.iLatestStatus == LatestStatus::kSuperseded &&
                        next.lFillNumber == current.lFillNumber &&
                        next.lActivityTime == current.lActivityTime;
    return {false, beside, last};
}

// Whether a record of the order already stands at the value `next` takes along the contract's
// activity key, whose equal entries keep row order: the new state must then come after it in
// row order. Only the ordinary books' table is looked at. The task stays on the record it stands
// on, the order's current one.
Lookup OrderChainsActivityTaken(const DbTaskBlock& b, int32_t recordType,
                                const OrderTradeRecord& next) {
    if (recordType != IdvRec::ORDER_TRADE) return Lookup::Missing;
    OrderTradeActivity k{};
    std::memcpy(k.contract.cInstrumentName, next.cInstrumentName,
                sizeof k.contract.cInstrumentName);
    std::memcpy(k.contract.cSymbol, next.cSymbol, sizeof k.contract.cSymbol);
    std::memcpy(k.contract.cSeries, next.cSeries, sizeof k.contract.cSeries);
    k.contract.lExpiryDate = next.lExpiryDate;
    k.contract.lStrikePrice = next.lStrikePrice;
    std::memcpy(k.contract.cOptionType, next.cOptionType, sizeof k.contract.cOptionType);
    k.contract.iCALevel = next.iCALevel;
    k.iMarketType = next.iMarketType;
    k.dOrderNumber = next.dOrderNumber;
    k.lLastModified = next.lLastModified;
    k.iOrderTradeStatus = next.iOrderTradeStatus;
    k.lFillNumber = next.lFillNumber;
    k.lActivityTime = next.lActivityTime;
    const int found = zdb::KeyHolds(IdvKey::ORDER_TRADE_ACTIVITY, &k, b.task, b.dbn);
    if (found == zdb::kNotFound) return Lookup::Missing;
    return found == zdb::kOkay ? Lookup::Found : Lookup::Failed;
}

} // namespace

namespace OrderChains {

bool Supersede(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t recordType, OrderTradeRecord was,
               OrderTradeRecord next) {
    next.iLatestStatus = was.iLatestStatus;
    OrderChainsFollower f = OrderChainsFollowerOf(b, was);
    // A trade's answers are appended where they come (it keeps its place among the day's
    // trades), so what follows a trade is never taken as having come beside it.
    if (was.iLatestStatus == LatestStatus::kTrade) f.beside = false;
    was.iLatestStatus = LatestStatus::kSuperseded;
    if (f.failed) return false;
    const Lookup taken =
        f.beside || f.last ? Lookup::Missing : OrderChainsActivityTaken(b, recordType, next);
    if (taken == Lookup::Failed) return false;
    // In the order of arrival (the whole-table walks) the state superseded keeps its place and
    // the new state comes last, as though the one were left where it stands and the other added.
    if (f.beside || f.last) {
        // The current record becomes history where it stands, before what came beside it; the
        // new state is added after everything.
        return DbOk(db.RecWrite(b.dbn, &was, b.task)) &&
               DbOk(db.FillNew(recordType, b.dbn, &next, b.task));
    }
    if (taken == Lookup::Found) {
        // The new state has to follow the records it shares the activity key with: the current
        // record gives way to the state before, appended as history, and the new state after it.
        int64_t arrival = 0;
        return zdb::RecArrival(&arrival, b.task, b.dbn) == zdb::kOkay &&
               DbOk(db.Delete(b.dbn, b.task)) &&
               zdb::FillNewArriving(recordType, &was, arrival, b.task, b.dbn) == zdb::kOkay &&
               DbOk(db.FillNew(recordType, b.dbn, &next, b.task));
    }
    int64_t arrival = 0;
    return zdb::RecWriteRenewing(&next, &arrival, b.task, b.dbn) == zdb::kOkay &&
           zdb::FillNewArriving(recordType, &was, arrival, b.task, b.dbn) == zdb::kOkay;
}

bool AddBeside(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t recordType,
               const OrderTradeRecord& current, OrderTradeRecord beside) {
    beside.iLatestStatus = LatestStatus::kSuperseded;
    const OrderChainsFollower f = OrderChainsFollowerOf(b, current);
    if (f.failed) return false;
    if (!f.beside && !f.last) {
        // The current record moves to the end of the table, so that what comes beside it
        // follows it directly; it keeps its place in the order of arrival.
        int64_t arrival = 0;
        if (zdb::RecArrival(&arrival, b.task, b.dbn) != zdb::kOkay ||
            !DbOk(db.Delete(b.dbn, b.task)) ||
            zdb::FillNewArriving(recordType, &current, arrival, b.task, b.dbn) != zdb::kOkay)
            return false;
    }
    return DbOk(db.FillNew(recordType, b.dbn, &beside, b.task));
}

int16_t SupersedeRead(int16_t slot, bool auction, const OrderTradeRecord& was,
                      const OrderTradeRecord& next) {
    const DbTaskBlock* b = CurrentThreadBlock(slot);
    CRDMAppDatabase db;
    const int32_t type = auction ? IdvRec::AUCTION_ORDER_TRADE : IdvRec::ORDER_TRADE;
    return b && Supersede(db, *b, type, was, next) ? DbResult::kDone : kSupersedeFailed;
}

} // namespace OrderChains
