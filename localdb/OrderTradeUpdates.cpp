// Changes of several related order and trade records in one transaction: a triggered stop-loss
// order, the cancellation of open orders at the close, a trade's participants, and the
// at-the-opening orders of a contract whose status changed; and the reads that walk one trade's
// sides or one order's later states. A failed write aborts the whole change.

#include "localdb/LocalDB.h"
#include "localdb/OrderChains.h"
#include "localdb/OrderTradeTables.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "platform/db/DbFollowing.h"
#include "protocol/FieldText.h"
#include "protocol/MessageHeader.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace {

using DbResult::kDone;
using DbResult::kFailed;
using DbResult::kLockRefused;
using IdvRec::ORDER_TRADE;

constexpr int32_t kBuyTradeSortValue = -2147483647; // trades sort with their side
constexpr char kClosedAtClose[] = "OC";
constexpr char kTradeModified[] = "TM";

bool IsBuy(const OrderTradeRecord& r) {
    return r.iBuySell == 1;
}

// The key value on which a trade's sides begin.
OrderTradeFillNo TradeSides(int32_t fillNumber) {
    return {fillNumber, LatestStatus::kTrade, {}, 0};
}

// Steps from the task's position on the fill-number key (forward or back) to the next record of
// the trade of `side` (its fill number and latest status) on the other side; Missing when the
// trade's entries end first.
Lookup StepToOtherSide(CRDMAppDatabase& db, const DbTaskBlock& b, const OrderTradeRecord& side,
                       bool forward, OrderTradeRecord& other,
                       const OrderTradeTable& t = kOrderTrades) {
    for (;;) {
        const Lookup step = LookupOf(forward ? db.KeyNextRead(b.dbn, t.fillNo, &other, b.task)
                                             : db.KeyPrevRead(b.dbn, t.fillNo, &other, b.task));
        if (step != Lookup::Found) return step;
        if (other.lFillNumber != side.lFillNumber) return Lookup::Missing;
        if (other.iLatestStatus == side.iLatestStatus && other.iBuySell != side.iBuySell)
            return Lookup::Found;
    }
}

// The first record at or after the key value, which must be of the trade asked (its fill number
// and latest status): a neighbouring trade is never taken for it.
Lookup FindTradeSide(CRDMAppDatabase& db, const DbTaskBlock& b, const OrderTradeFillNo& key,
                     OrderTradeRecord& side, const OrderTradeTable& t = kOrderTrades) {
    const Lookup found = LookupOf(db.ReadGE(b.dbn, t.fillNo, &key, &side, b.task));
    if (found != Lookup::Found) return found;
    return side.lFillNumber == key.lFillNumber && side.iLatestStatus == key.iLatestStatus
               ? Lookup::Found
               : Lookup::Missing;
}

// The first record of the trade of `side` on the other side, found from the trade's first entry.
Lookup FindOtherSide(CRDMAppDatabase& db, const DbTaskBlock& b, const OrderTradeRecord& side,
                     OrderTradeRecord& other) {
    const OrderTradeFillNo trade{side.lFillNumber, side.iLatestStatus, {}, 0};
    const Lookup first = FindTradeSide(db, b, trade, other);
    if (first != Lookup::Found || other.iBuySell != side.iBuySell) return first;
    return StepToOtherSide(db, b, side, true, other);
}

// The answer of a write's body to a lookup that failed or found nothing.
int16_t Unless(Lookup l, int16_t missing) {
    return l == Lookup::Failed ? DbResult::kFailed : missing;
}

// A record's participant of one side of its trade.
char (&SideParticipant(OrderTradeRecord& r, bool buy))[13] {
    return buy ? r.cBuyParticipant : r.cSellParticipant;
}

// Gives `to` the participant of `from`'s own side.
void CopyOwnParticipant(OrderTradeRecord& to, OrderTradeRecord& from) {
    std::memcpy(SideParticipant(to, IsBuy(from)), SideParticipant(from, IsBuy(from)),
                sizeof from.cBuyParticipant);
}

} // namespace

int16_t CLocalDB::UpdateOnStopNotfnLDB(StopNotification notice) {
    if (notice.market != 0 && notice.market != 1) return kDone;
    const int16_t slot = int16_t(notice.market);
    const DbTaskBlock* b = Block(slot);
    if (!b) return 1;
    return WriteOperation(
        m_db, *b, ORDER_TRADE, "w", kLockRefused,
        [&]() -> int16_t {
            OrderTradeRecord rec;
            if (!DbOk(m_db.KeyFindRead(b->dbn, IdvKey::ORDER_TRADE_INDEXB, &notice.key, &rec,
                                       b->task)))
                return 1;
            if (notice.deleteFlag) return DbOk(m_db.Delete(b->dbn, b->task)) ? kDone : 1;
            rec.iBookType = notice.newBookType;
            rec.lLastModified = notice.lastModified;
            rec.lEntryDateTime = notice.entryTime;
            rec.lLastEntryDateTime = notice.entryTime;
            if (slot == 0) rec.lSortPrice = gHandler.SignedPrice(notice.quantity, IsBuy(rec));
            return DbOk(m_db.RecWrite(b->dbn, &rec, b->task)) ? kDone : 1;
        },
        1);
}

void CLocalDB::UpdateOrderLDBForPostClose(const MessageHeader* message) {
    const int32_t closeTime = message->logTime;
    const DbTaskBlock* b = Block(1);
    if (!b) return;
    WriteOperation(m_db, *b, ORDER_TRADE, "w", kLockRefused, [&]() -> int16_t {
        // The open orders' current records, from the first of the value (0, 1, 0) on; each is
        // then cancelled, what it held becoming history, in the order their states came, so
        // that the cancellations come in that order too.
        const OrderTradeFillNo current{0, LatestStatus::kCurrent, {}, 0};
        std::vector<std::pair<int64_t, double>> open; // arrival, order number
        OrderTradeRecord rec;
        Lookup at =
            LookupOf(m_db.KeyFindRead(b->dbn, IdvKey::ORDER_TRADE_FILLNO, &current, &rec, b->task));
        for (; at == Lookup::Found;
             at = LookupOf(m_db.KeyNextRead(b->dbn, IdvKey::ORDER_TRADE_FILLNO, &rec, b->task))) {
            const int16_t kind = rec.iOrderTradeStatus;
            int64_t arrival = 0;
            if (rec.iLatestStatus == LatestStatus::kCurrent && kind >= OrderKind::kEntered &&
                kind <= OrderKind::kPartlyTraded) {
                if (zdb::RecArrival(&arrival, b->task, b->dbn) != zdb::kOkay) return kFailed;
                open.emplace_back(arrival, rec.dOrderNumber);
            }
        }
        if (at == Lookup::Failed) return kFailed;
        std::sort(open.begin(), open.end());
        for (const auto& [arrival, order] : open) {
            const OrderTradeIndexB key = CurrentOrderKey(order);
            if (!DbOk(m_db.KeyFindRead(b->dbn, IdvKey::ORDER_TRADE_INDEXB, &key, &rec, b->task)))
                return kFailed;
            OrderTradeRecord cancelled = rec;
            cancelled.iOrderTradeStatus = OrderKind::kCancelled;
            cancelled.lLastModified = closeTime;
            SetFieldText(cancelled.cActivity, kClosedAtClose);
            if (!OrderChains::Supersede(m_db, *b, ORDER_TRADE, rec, cancelled)) return kFailed;
        }
        return kDone;
    });
}

int16_t CLocalDB::ReadTrdInfoOnPcptMod(int16_t slot, OrderTradeFillNo key,
                                       QByteArrayView buyParticipant,
                                       QByteArrayView sellParticipant) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    auto participant = [](QByteArrayView text) {
        return text.first(std::min<qsizetype>(text.size(), 12));
    };
    // The side the task stands on becomes history.
    auto supersede = [&](OrderTradeRecord side) {
        side.iLatestStatus = LatestStatus::kSuperseded;
        return DbOk(m_db.RecWrite(b->dbn, &side, b->task));
    };
    // A copy of a side, of kind 12 with both new participants, becomes the trade.
    auto addChanged = [&](OrderTradeRecord side) {
        side.iOrderTradeStatus = OrderKind::kParticipantChanged;
        SetFieldText(side.cBuyParticipant, participant(buyParticipant));
        SetFieldText(side.cSellParticipant, participant(sellParticipant));
        SetFieldText(side.cActivity, kTradeModified);
        side.lSortPrice = IsBuy(side) ? kBuyTradeSortValue : 0;
        return DbOk(m_db.FillNew(ORDER_TRADE, b->dbn, &side, b->task));
    };
    return WriteOperation(m_db, *b, ORDER_TRADE, "w", kLockRefused, [&]() -> int16_t {
        OrderTradeRecord first;
        if (FindTradeSide(m_db, *b, key, first) != Lookup::Found || !supersede(first))
            return kFailed;
        OrderTradeRecord other;
        const Lookup otherSide = FindOtherSide(m_db, *b, first, other);
        if (otherSide == Lookup::Failed ||
            (otherSide == Lookup::Found && !(supersede(other) && addChanged(other))))
            return kFailed;
        return addChanged(first) ? kDone : kFailed;
    });
}

namespace {

// The first side of a trade and, when there is one, the other.
int16_t ReadBothSides(CRDMAppDatabase& db, const DbTaskBlock* b, const OrderTradeTable& t,
                      int32_t fillNumber, OrderTradeRecord* first, OrderTradeRecord* other,
                      int32_t* found) {
    if (!b) return kFailed;
    *found = 0;
    return ReadOperation(db, *b, t.record, [&]() -> int16_t {
        OrderTradeRecord side;
        if (FindTradeSide(db, *b, TradeSides(fillNumber), side, t) != Lookup::Found) return kFailed;
        *first = side;
        OrderTradeRecord opposite;
        if (StepToOtherSide(db, *b, side, true, opposite, t) == Lookup::Found) {
            *other = opposite;
            *found = 1;
        }
        return kDone;
    });
}

} // namespace

int16_t CLocalDB::ReadTrdIdxFillNo(int16_t slot, int32_t fillNumber, OrderTradeRecord* first,
                                   OrderTradeRecord* other, int32_t* found) {
    return ReadBothSides(m_db, Block(slot), kOrderTrades, fillNumber, first, other, found);
}
int16_t CLocalDB::ReadTrdIdxFillNoAuction(int16_t slot, int32_t fillNumber, OrderTradeRecord* first,
                                          OrderTradeRecord* other, int32_t* found) {
    return ReadBothSides(m_db, Block(slot), kAuctionOrderTrades, fillNumber, first, other, found);
}

int16_t CLocalDB::UpdateTrdIdxFillNoLastTrdStatus(int32_t fillNumber, int16_t* state,
                                                  OrderTradeRecord* out, int16_t slot) {
    // Each side of a trade between two of the user's own orders gets the other side's
    // participant, so that both carry both; in one transaction.
    *state = 0;
    const DbTaskBlock* b = Block(slot);
    if (!b) return 1;
    return WriteOperation(m_db, *b, ORDER_TRADE, "w", kLockRefused, [&]() -> int16_t {
        OrderTradeRecord first;
        const Lookup found = FindTradeSide(m_db, *b, TradeSides(fillNumber), first);
        if (found != Lookup::Found) return Unless(found, 1);
        *out = first;
        OrderTradeRecord second;
        const Lookup secondSide = StepToOtherSide(m_db, *b, first, true, second);
        if (secondSide != Lookup::Found) return Unless(secondSide, kDone);
        CopyOwnParticipant(second, first);
        if (!DbOk(m_db.RecWrite(b->dbn, &second, b->task))) return kFailed;
        *state = 3;
        OrderTradeRecord third;
        const Lookup thirdSide = StepToOtherSide(m_db, *b, second, false, third);
        if (thirdSide != Lookup::Found) return Unless(thirdSide, kDone);
        CopyOwnParticipant(third, second);
        if (!DbOk(m_db.RecWrite(b->dbn, &third, b->task))) return kFailed;
        *out = third;
        return kDone;
    });
}

int16_t CLocalDB::UpdateTrdFillLastStatus(int32_t fillNumber, int16_t* state, OrderTradeRecord* out,
                                          int16_t slot) {
    return UpdateTrdIdxFillNoLastTrdStatus(fillNumber, state, out, slot);
}

int16_t CLocalDB::GetOSInd(OrderTradeIndexB key, QByteArray* modified, QByteArray* cancelled,
                           QByteArray* rejected, int16_t slot) {
    // The first later state of the order that was a modification, a cancellation or a
    // rejection names it.
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    const int16_t result = ReadOperation(m_db, *b, ORDER_TRADE, [&]() -> int16_t {
        OrderTradeRecord before;
        if (!DbOk(m_db.KeyFindRead(b->dbn, IdvKey::ORDER_TRADE_INDEXB, &key, &before, b->task)))
            return kFailed;
        for (;;) {
            OrderTradeRecord rec;
            if (!DbOk(m_db.KeyNextRead(b->dbn, IdvKey::ORDER_TRADE_INDEXB, &rec, b->task)))
                return kFailed;
            if (rec.dOrderNumber != before.dOrderNumber || rec.lActivityTime < before.lActivityTime)
                return kDone;
            switch (rec.iOrderTradeStatus) {
            case OrderKind::kModified:
                *modified = StringTable::Load(IDS_INDICATOR_MOD);
                return kDone;
            case OrderKind::kCancelled:
                *cancelled = StringTable::Load(IDS_INDICATOR_CXL);
                return kDone;
            case OrderKind::kSystemCancelled:
                *rejected = StringTable::Load(IDS_INDICATOR_REJ);
                return kDone;
            default:
                before = rec;
            }
        }
    });
    return result == kLockRefused ? kFailed : result;
}

// --- the at-the-opening orders of a contract whose status changed ---

int16_t CLocalDB::UpdateSecOrdFlags(int32_t token, int16_t marketType, int16_t latestStatus,
                                    int32_t price, int16_t slot) {
    return UpdateSecurityAndOrders(
        [&](ContractRecord& sec) {
            const DbTaskBlock& c = Task(-1);
            return LookupOf(m_db.KeyFindRead(c.dbn, ComKey::SECURITY_TOKEN, &token, &sec, c.task));
        },
        [&](const ContractRecord& sec) {
            OrderTradeIndexG key{};
            CopyFieldText(key.contract.cInstrumentName, sec.instrumentName);
            CopyFieldText(key.contract.cSymbol, sec.symbol);
            CopyFieldText(key.contract.cSeries, sec.series);
            key.contract.lExpiryDate = sec.expiryDate;
            key.contract.lStrikePrice = sec.strikePrice;
            CopyFieldText(key.contract.cOptionType, sec.optionType);
            key.contract.iCALevel = sec.caLevel;
            key.iMarketType = marketType;
            key.iLatestStatus = latestStatus;
            return key;
        },
        price, slot);
}

int16_t CLocalDB::UpdateSecOrdFlagsByKey(ContractKey security, OrderTradeIndexG contract,
                                         int32_t price, int16_t slot) {
    return UpdateSecurityAndOrders(
        [&](ContractRecord& sec) {
            const DbTaskBlock& c = Task(-1);
            return LookupOf(
                m_db.KeyFindRead(c.dbn, ComKey::SECURITY_CONTRACT, &security, &sec, c.task));
        },
        [&](const ContractRecord&) { return contract; }, price, slot);
}

int16_t CLocalDB::UpdateSecurityAndOrders(
    const std::function<Lookup(ContractRecord&)>& findSecurity,
    const std::function<OrderTradeIndexG(const ContractRecord&)>& contractKey, int32_t price,
    int16_t slot) {
    // The security record and the orders change together: one transaction on each database,
    // both ended or both aborted.
    DbTaskBlock* common = Block(-1);
    DbTaskBlock* b = Block(slot);
    if (!common || !b) return 1;
    OperationTransaction commonTxn(m_db, common->task);
    OperationTransaction orderTxn(m_db, b->task);
    auto abort = [&](int16_t result) {
        orderTxn.Abort();
        commonTxn.Abort();
        return result;
    };
    if (!commonTxn.Begun() || !orderTxn.Begun()) return abort(kFailed);
    if (DbFailed(m_db.RecLock(ComRec::SECURITY, common->dbn, "w", common->task)) ||
        DbFailed(m_db.RecLock(ORDER_TRADE, b->dbn, "w", b->task)))
        return abort(kLockRefused);
    ContractRecord sec;
    const Lookup security = findSecurity(sec);
    if (security == Lookup::Failed) return abort(kFailed);
    int16_t result = 1;
    if (security == Lookup::Found) {
        // The normal market's status word.
        sec.marketTypes[0].status = 2;
        if (!DbOk(m_db.RecWrite(common->dbn, &sec, common->task))) return abort(kFailed);
        // The contract's orders from its first current one: the key's buy/sell component
        // follows the status, so the walk starts at the first entry at or after the value.
        const OrderTradeIndexG key = contractKey(sec);
        OrderTradeRecord rec;
        for (int32_t r = m_db.ReadGE(b->dbn, IdvKey::ORDER_TRADE_INDEXG, &key, &rec, b->task);;
             r = m_db.KeyNextRead(b->dbn, IdvKey::ORDER_TRADE_INDEXG, &rec, b->task)) {
            const Lookup order = LookupOf(r);
            if (order == Lookup::Failed) return abort(kFailed);
            if (order == Lookup::Missing || !SameContract(rec, key.contract) ||
                rec.iLatestStatus >= LatestStatus::kTrade || rec.iMarketType > 1)
                break;
            result = kDone;
            if (rec.cOrderType != '1') continue;
            rec.cOrderType = '0';
            rec.lPrice = gHandler.SignedPrice(price, IsBuy(rec));
            if (!DbOk(m_db.RecWrite(b->dbn, &rec, b->task))) return abort(kFailed);
        }
    }
    if (DbFailed(orderTxn.End())) return abort(kFailed);
    if (DbFailed(commonTxn.End())) return kFailed;
    return result;
}
