// What only the auction book's order and trade records have: the whole table in book order, and
// the replacement of an order's stored state by a new one.

#include "localdb/LocalDB.h"
#include "localdb/OrderChains.h"
#include "localdb/OrderTradeTables.h"

namespace {

using DbResult::kDone;

// The host-response interpreter writes the auction book into the currency-derivatives
// market's database.
constexpr int16_t kAuctionSlot = 1;
constexpr int16_t kReplaceFailed = -4;

} // namespace

void CLocalDB::GetAllAuctionData(std::vector<OrderTradeRecord>& out) {
    const DbTaskBlock& b = Task(kAuctionSlot);
    ReadOperation(m_db, b, kAuctionOrderTrades.record, [&]() -> int16_t {
        ForEachInKey<OrderTradeRecord>(m_db, b, kAuctionOrderTrades.record,
                                       IdvKey::AUCTION_ORDER_TRADE_CMBOOK,
                                       [&](const OrderTradeRecord& rec) { out.push_back(rec); });
        return kDone;
    });
}

int16_t CLocalDB::ReplaceAuctionOrdTrd(const OrderTradeRecord* record, const OrderTradeRecord* held,
                                       OrderTradeIndexB key, int flag, int16_t slot) {
    // The stored record takes the held record's status and becomes its old state, and the new
    // record is added; both or neither are written, so the order never has two current states.
    const DbTaskBlock* b = Block(slot);
    if (!b) return kReplaceFailed;
    return WriteOperation(
        m_db, *b, kAuctionOrderTrades.record, "w", kReplaceFailed,
        [&]() -> int16_t {
            OrderTradeRecord stored;
            if (DbFailed(
                    m_db.KeyFindRead(b->dbn, kAuctionOrderTrades.indexB, &key, &stored, b->task)))
                return kReplaceFailed;
            const bool supersedes = stored.iLatestStatus == LatestStatus::kCurrent &&
                                    held->iLatestStatus == LatestStatus::kSuperseded &&
                                    record->iLatestStatus == LatestStatus::kCurrent;
            if (!supersedes) stored.iLatestStatus = held->iLatestStatus;
            if (flag) {
                stored.iOrderTradeStatus = held->iOrderTradeStatus;
                stored.lVolume = held->lVolume; // the filled quantity at 68
                stored.lSortPrice = held->lSortPrice;
            }
            // A current state superseded: its history kept as OrderChains keeps an order's.
            if (supersedes)
                return OrderChains::Supersede(m_db, *b, kAuctionOrderTrades.record, stored, *record)
                           ? kDone
                           : kReplaceFailed;
            if (DbFailed(m_db.RecWrite(b->dbn, &stored, b->task)) ||
                DbFailed(m_db.FillNew(kAuctionOrderTrades.record, b->dbn, record, b->task)))
                return kReplaceFailed;
            return kDone;
        },
        kReplaceFailed);
}

int16_t CLocalDB::ReplaceAuctionOrdTrd2(const OrderTradeRecord* record,
                                        const OrderTradeRecord* held, OrderTradeIndexB key,
                                        int flag, int16_t slot) {
    return ReplaceAuctionOrdTrd(record, held, key, flag, slot);
}
