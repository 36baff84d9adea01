#include "localdb/OrderChains.h"

#include "localdb/OperationShape.h"
#include "localdb/RecordTypes.h"
#include "localdb/ThreadTasks.h"
#include "platform/db/DbFollowing.h"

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

} // namespace

namespace OrderChains {

bool Supersede(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t recordType, OrderTradeRecord was,
               OrderTradeRecord next) {
    next.iLatestStatus = was.iLatestStatus;
    const OrderChainsFollower f = OrderChainsFollowerOf(b, was);
    was.iLatestStatus = LatestStatus::kSuperseded;
    if (f.failed) return false;
    if (f.beside || f.last) {
        // The current record becomes history where it stands, before what came beside it; the
        // new state is added after everything.
        return DbOk(db.RecWrite(b.dbn, &was, b.task)) &&
               DbOk(db.FillNew(recordType, b.dbn, &next, b.task));
    }
    return DbOk(db.RecWrite(b.dbn, &next, b.task)) &&
           DbOk(db.FillNew(recordType, b.dbn, &was, b.task));
}

bool AddBeside(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t recordType,
               const OrderTradeRecord& current, OrderTradeRecord beside) {
    beside.iLatestStatus = LatestStatus::kSuperseded;
    const OrderChainsFollower f = OrderChainsFollowerOf(b, current);
    if (f.failed) return false;
    if (!f.beside && !f.last) {
        // The current record moves to the end of the table, so that what comes beside it
        // follows it directly.
        if (!DbOk(db.Delete(b.dbn, b.task)) ||
            !DbOk(db.FillNew(recordType, b.dbn, &current, b.task)))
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
