// Trade confirmations (2222) of the regular books and of the auction book: the trade record, the
// order's new state, the traded totals and the two lines of the message area.

#include "localdb/LocalDB.h"
#include "localdb/MessageRecords.h"
#include "localdb/OrderChains.h"
#include "localdb/RecordTypes.h"
#include "localdb/SecurityRecords.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "responses/HostTransaction.h"
#include "responses/RecordLines.h"
#include "services/GlobalHandler.h"
#include "services/GlobalHandlerCodes.h"

#include <climits>
#include <cstring>
#include <optional>

namespace {

constexpr int16_t kTradeConfirmationsSlot = 1; // the currency-derivatives database
constexpr int kTradeConfirmationsBuy = 1;
constexpr int16_t kAdministrator = 6;
constexpr int16_t kTradeConfirmationsClient = 1;
constexpr int16_t kPro = 2;
constexpr int16_t kOriginStoredOrder = 1;
constexpr int16_t kOriginElsewhere = 2;
constexpr int kBranchBytes = 7;  // header bytes 30 to 36
constexpr int kBranchByteAt = 8; // of header byte 30 in the header's reserved bytes
constexpr int kTradeConfirmationsMachineByteAt = 15; // of header byte 37
constexpr int kMatchingFlagAt = 2;                   // of record byte 654 in its reserved bytes
constexpr int kAuctionNumberBits = 0xFFFF;
// The kind of a two-leg or three-leg order after a partial fill.
constexpr int16_t kMultiLegPartlyTraded = 5;

namespace Code {
constexpr int16_t kTradeCancelled = 2282;
constexpr int16_t kTradeCxlRejected = 2286;
constexpr int16_t kTradeModified = 2287;
constexpr int16_t kTradeModRejected = 2288;
} // namespace Code

bool IsTradeChange(int16_t code) {
    return code == Code::kTradeCancelled || code == Code::kTradeCxlRejected ||
           code == Code::kTradeModified || code == Code::kTradeModRejected;
}

char DurationOf(uint8_t terms) {
    using namespace OrderTerms;
    return (terms & kDay) ? '0' : (terms & kIoc) ? '1' : (terms & kGtc) ? '2' : '3';
}

bool SameContract(const OrderTradeRecord& trade, const char (&instrument)[7],
                  const char (&symbol)[11], const SpdOrderLeg& leg) {
    return FieldText(trade.cSymbol) == FieldText(symbol) &&
           FieldText(trade.cInstrumentName) == FieldText(instrument) &&
           FieldText(trade.cOptionType) == FieldText(leg.cOptionType) &&
           trade.lStrikePrice == leg.lStrikePrice && trade.lExpiryDate == leg.lExpiryDate;
}

// Whether a trade's fill can be taken from its order: a fill of no units or fewer would leave
// the order as large or make it larger.
bool UsableFill(const OrderTradeRecord& trade) {
    if (trade.lFillQty > 0) return true;
    gHandler.WriteApplicationLog("A fill of " + QByteArray::number(trade.lFillQty) + " of order " +
                                 QByteArray::number(trade.dOrderNumber, 'f', 0) +
                                 " is not applied to the order.");
    return false;
}

// Whether an order's (or a spread leg's) state counts the trade already: the host's quantity
// filled today with this trade is no more than the state holds.
template <class State> bool FillCountedAlready(const OrderTradeRecord& trade, const State& state) {
    return trade.lVolFilledToday > 0 && trade.lVolFilledToday <= state.lVolFilledToday;
}

// Sets one leg from a fill: its traded quantity, its remaining quantity and its last fill.
void TradeConfirmationsFillLeg(const OrderTradeRecord& trade, SpdOrderLeg& leg, SpdLegFill* fill) {
    leg.lVolFilledToday = trade.lVolFilledToday;
    if (fill) fill->lFillQty = trade.lFillQty;
    if (trade.lFillQty == leg.lTotalVolRemaining)
        leg.lTotalVolRemaining = 0;
    else if (trade.lFillQty < leg.lTotalVolRemaining)
        leg.lTotalVolRemaining -= trade.lFillQty;
}

} // namespace

// --- the trade record ---

int16_t CHostTransaction::DecodeByteNumber(const int16_t* values, int n) {
    if (n <= 0) return 0;
    // Hexadecimal digits, lowest first, each element taking a whole number of bytes: only the
    // lowest four digits reach the result.
    constexpr int kDigits = 4;
    uint32_t sum = 0;
    int power = 0;
    for (int i = n; i >= 1; --i) {
        auto value = uint16_t(values[i]);
        if (value == 0) power += 2;
        for (; value != 0; value >>= 4, ++power)
            if (power < kDigits) sum += uint32_t(value & 0xF) << (4 * power);
        power += power % 2;
    }
    return int16_t(sum);
}

int16_t CHostTransaction::TradeBranch(const TradeMessage& m) const {
    const HostSession s = Session();
    if (s.userType != kAdministrator) return s.branchId;
    int16_t bytes[kBranchBytes];
    for (int i = 0; i < kBranchBytes; ++i)
        bytes[i] = int16_t(uint8_t(m.header.reserved2[kBranchByteAt + i]));
    return DecodeByteNumber(bytes, kBranchBytes - 1);
}

void CHostTransaction::BuildTradeRecord(const TradeMessage& m, OrderTradeRecord& r) const {
    FillTradeRecord(m, r, false);
}

void CHostTransaction::BuildAuctionTradeRecord(const TradeMessage& m, OrderTradeRecord& r) const {
    FillTradeRecord(m, r, true);
}

std::optional<OrderTradeRecord>
CHostTransaction::TradeOwner(const TradeMessage& m, const OrderTradeRecord& r, bool auction) const {
    if (!gLocalDB) return std::nullopt;
    OrderTradeRecord found{};
    if (m.header.transCode == Code::kTradeModified) {
        // A modification belongs to the trade it changes: the one at or before its key.
        const OrderTradeIndexB key{
            r.dOrderNumber, LatestStatus::kTrade, {}, r.lActivityTime, r.lFillNumber};
        const int16_t read =
            auction ? gLocalDB->ReadAuctionTrdInfoLE(key, &found, kTradeConfirmationsSlot)
                    : gLocalDB->ReadTrdInfoLE(key, &found, kTradeConfirmationsSlot);
        if (read == 0) return found;
        return std::nullopt;
    }
    const OrderTradeIndexB key = CurrentOrderKey(r.dOrderNumber);
    if ((auction ? gLocalDB->GetAuctionOrdTrdByIndexB(&key, &found, kTradeConfirmationsSlot)
                 : gLocalDB->GetOrdTrdByIndexB(&key, &found, kTradeConfirmationsSlot)) == 0)
        return found;
    if (auction) return std::nullopt;
    return SpreadTradeOwner(r.dOrderNumber);
}

std::optional<OrderTradeRecord> CHostTransaction::SpreadTradeOwner(double orderNumber) const {
    // A spread, two-leg or three-leg order, read at its own record's places.
    SpreadOrderRecord spread{};
    const SpdOrderIndexB spreadKey{orderNumber, LatestStatus::kCurrent, {}};
    if (gLocalDB->GetSpdOrderRecord(&spreadKey, &spread, kTradeConfirmationsSlot) != 0)
        return std::nullopt;
    OrderTradeRecord found{};
    found.iProClient = spread.iProClient;
    found.lTriggerPrice = spread.leg1.lTriggerPrice;
    found.iSettlementPeriod = spread.iSettlementPeriod;
    SetFieldText(found.cOERemarks, FieldText(spread.cOERemarks));
    found.lLastEntryDateTime = spread.lStateDateTime;
    return found;
}

void CHostTransaction::FillTradeRecord(const TradeMessage& m, OrderTradeRecord& r,
                                       bool auction) const {
    FillTradeFields(m, r, auction);
    const std::optional<OrderTradeRecord> owner = TradeOwner(m, r, auction);
    if (owner) TakeTradeOwnerFields(*owner, r);
    if (IsTradeChange(m.header.transCode)) r.lActivityTime = owner ? owner->lActivityTime : 0;
}

void CHostTransaction::TakeTradeOwnerFields(const OrderTradeRecord& owner,
                                            OrderTradeRecord& r) const {
    r.lTriggerPrice = owner.lTriggerPrice;
    CopyFieldText(r.cOERemarks, owner.cOERemarks);
    r.iSettlementPeriod = owner.iSettlementPeriod;
    r.iProClient = owner.iProClient;
    if (Session().userType != kAdministrator) r.lLastEntryDateTime = owner.lLastEntryDateTime;
    r.cAuctionParticipantType = owner.cAuctionParticipantType;
}

void CHostTransaction::FillTradeFields(const TradeMessage& m, OrderTradeRecord& r,
                                       bool auction) const {
    r = {};
    const uint8_t terms = m.terms[0];
    r.dOrderNumber = FromWire(m.dOrderNumber);
    SetFieldText(r.cInstrumentName, TrimmedFieldText(m.contract.instrument));
    SetFieldText(r.cSymbol, TrimmedFieldText(m.contract.symbol));
    SetFieldText(r.cSeries, auction ? "GS" : "XX");
    r.lExpiryDate = auction ? -1 : FromWire(m.contract.expiry);
    r.lStrikePrice = FromWire(m.contract.strike);
    SetFieldText(r.cOptionType, TrimmedFieldText(m.contract.optionType));
    r.iCALevel = FromWire(m.contract.caLevel);
    r.lDisclosedVol = FromWire(m.lDisclosedVol);
    r.lDisclosedVolRemaining = FromWire(m.lDisclosedVolRemaining);
    r.lTotalVolRemaining = FromWire(m.lTotalVolRemaining);
    r.lVolume = FromWire(m.lVolume);
    r.lPrice = FromWire(m.lPrice);
    if (auction)
        r.iAuctionNumber = int16_t(FromWire(m.lGoodTill) & kAuctionNumberBits);
    else
        r.lGoodTillDate = FromWire(m.lGoodTill);
    SetFieldText(r.cBrokerId, FieldText(m.cBrokerId));
    r.iMITtype = (terms & OrderTerms::kMarketIfTouched) ? 1 : 0;
    r.iBuySell = FromWire(m.iBuySell);
    SetFieldText(r.cAccountNumber, TrimmedFieldText(m.cAccount));
    r.iBookType = int16_t(m.cBookType - '0');
    r.iMarketType = int16_t(gHandler.MarketTypeOfBookType(r.iBookType));
    r.lLastModified = FromWire(m.lTradeTime);
    r.lFillNumber = FromWire(m.lFillNumber);
    r.lFillQty = FromWire(m.lFillQty);
    r.lFillPrice = FromWire(m.lFillPrice);
    r.lActivityTime = FromWire(m.lTradeTime);
    r.dOpOrderNumber = FromWire(m.dOpOrderNumber);
    r.lVolFilledToday = FromWire(m.lVolFilledToday);
    r.cAON = (terms & OrderTerms::kAllOrNone) ? '1' : 0;
    r.cDuration = DurationOf(terms);
    r.cOpenClose = m.cOpenClose;
    r.cCoverUncover = 'U';
    r.cGiveupflag = m.cFlag;
    const int16_t code = m.header.transCode;
    r.iTraderNum = FromWire(m.lTraderId);
    SetFieldText(r.cParticipant, TrimmedFieldText(m.cParticipant));
    SetFieldText(r.cOpBrokerId, TrimmedFieldText(m.cOpBrokerId));
    if (code == Code::kTradeCancelled)
        SetFieldText(r.cActivity, "TC");
    else if (code == Code::kTradeModified)
        SetFieldText(r.cActivity, "TM");
    else
        SetFieldText(r.cActivity, QByteArrayView(m.cActivity, 2));
    r.iUsrBranchNo = TradeBranch(m);
}

// --- the order's new state ---

bool CHostTransaction::ApplyFillToOrder(const OrderTradeRecord& trade, OrderTradeRecord& order) {
    const int32_t fill = trade.lFillQty;
    // A trade reported after the order ended is kept beside it: the state that ended the
    // order holds what was traded before it.
    if (CLocalDB::OrderEnded(order) || !UsableFill(trade)) return false;
    // More than the order has left is not the exchange's order as stored here: its state
    // stays as it is (and current) while the trade is kept.
    if (fill > order.lTotalVolRemaining) return false;
    // A trade the order's state counts already (the host traded it before the change that
    // state comes from, and its confirmation came after) is kept without being applied again.
    if (FillCountedAlready(trade, order)) return false;
    order.lLastModified = trade.lActivityTime;
    if (order.lVolFilledToday > INT32_MAX - fill) {
        gHandler.WriteApplicationLog(
            "The quantity of order " + QByteArray::number(order.dOrderNumber, 'f', 0) +
            " filled today is kept at " + QByteArray::number(INT32_MAX) + ".");
        order.lVolFilledToday = INT32_MAX;
    } else {
        order.lVolFilledToday += fill;
    }
    order.lTotalVolRemaining -= fill;
    if (order.lDisclosedVol == 0) {
        if (order.lTotalVolRemaining != 0 && order.lMinFillQty > order.lTotalVolRemaining)
            order.lMinFillQty = order.lTotalVolRemaining;
    } else {
        // The disclosed part is refilled when the fill takes all of it (compared in 64 bits: a
        // stored part at the end of its range takes no fill without leaving it).
        if (int64_t(order.lDisclosedVolRemaining) - fill > 0)
            order.lDisclosedVolRemaining -= fill;
        else if (order.lTotalVolRemaining >= order.lDisclosedVol)
            order.lDisclosedVolRemaining = order.lDisclosedVol;
        else
            order.lDisclosedVol = order.lDisclosedVolRemaining = order.lTotalVolRemaining;
        if (order.lMinFillQty > 0 && order.cAON == '0') {
            if (order.lMinFillQty > order.lTotalVolRemaining) {
                order.lMinFillQty = order.lTotalVolRemaining;
                if (order.lDisclosedVol != 0)
                    order.lDisclosedVol = order.lDisclosedVolRemaining = order.lTotalVolRemaining;
            } else if (order.lMinFillQty > order.lDisclosedVolRemaining &&
                       order.lDisclosedVol != 0) {
                if (order.lTotalVolRemaining >= order.lDisclosedVol)
                    order.lDisclosedVolRemaining = order.lDisclosedVol;
                else
                    order.lDisclosedVol = order.lDisclosedVolRemaining = order.lTotalVolRemaining;
            }
        }
    }
    order.iOrderTradeStatus =
        order.lTotalVolRemaining != 0 ? OrderKind::kPartlyTraded : OrderKind::kFullyTraded;
    order.iLatestStatus = LatestStatus::kCurrent;
    order.cTradedOrder = '1';
    return true;
}

bool CHostTransaction::ApplyFillToSpreadLegs(const OrderTradeRecord& trade,
                                             SpreadOrderRecord& order) {
    // A later leg of the trade's contract wins.
    int leg = 0;
    if (SameContract(trade, order.cLeg1Instrument, order.cLeg1Symbol, order.leg1)) leg = 1;
    if (SameContract(trade, order.cLeg2Instrument, order.cLeg2Symbol, order.leg2)) leg = 2;
    if (SameContract(trade, order.cLeg3Instrument, order.cLeg3Symbol, order.leg3)) leg = 3;
    if (leg == 0 || CLocalDB::SpreadOrderEnded(order) || !UsableFill(trade)) return false;
    SpdOrderLeg& matched = leg == 1 ? order.leg1 : leg == 2 ? order.leg2 : order.leg3;
    // A trade the leg's state counts already (the host traded it before the modification that
    // state comes from, and its confirmation came after) is kept without being applied again.
    if (FillCountedAlready(trade, matched)) return false;
    order.lLastModified = trade.lActivityTime;
    order.iLatestStatus = LatestStatus::kCurrent;
    order.iOrderTradeStatus =
        order.iNumLegs == 1 ? OrderKind::kPartlyTraded : kMultiLegPartlyTraded;
    const bool emptied = trade.lFillQty == matched.lTotalVolRemaining;
    TradeConfirmationsFillLeg(trade, matched,
                              leg == 1   ? &order.fill1
                              : leg == 2 ? &order.fill2
                                         : nullptr);
    if (emptied && order.leg1.lTotalVolRemaining == 0 && order.leg2.lTotalVolRemaining == 0 &&
        order.leg3.lTotalVolRemaining == 0)
        order.iOrderTradeStatus = OrderKind::kFullyTraded;
    order.fill1.lFillNumber = order.fill2.lFillNumber = -1;
    if (leg == 1) order.fill1.lFillNumber = trade.lFillNumber;
    if (leg == 2) order.fill2.lFillNumber = trade.lFillNumber;
    return true;
}

int CHostTransaction::ApplyFillToSpreadOrder(const OrderTradeRecord& trade) {
    if (gLocalDB->LockRecType(IdvRec::SPD_ORDER, "w", kTradeConfirmationsSlot) != 0) return -1;
    const SpdOrderIndexB key{trade.dOrderNumber, LatestStatus::kCurrent, {}};
    SpreadOrderRecord order{};
    const int16_t read =
        gLocalDB->ReadSpdOrderTradeIndexB(&key, &order, kTradeConfirmationsSlot, 0);
    if (read == DbResult::kFailed) return 0;
    if (read != 0) return -1;
    SpreadOrderRecord next = order;
    // A fill on none of the order's legs leaves the order as it was, current; so does a fill
    // reported after the order ended, which is still a trade of the order.
    if (!ApplyFillToSpreadLegs(trade, next))
        return CLocalDB::SpreadOrderEnded(order) ? order.iNumLegs : 0;
    order.iLatestStatus = LatestStatus::kSuperseded;
    if (gLocalDB->RewriteSpdOrdTrdLDB(&key, &order, kTradeConfirmationsSlot, 0) != 0 ||
        gLocalDB->AddSpdOrdTrdLDB(&next, kTradeConfirmationsSlot, 0) != 0)
        return -1;
    return next.iNumLegs;
}

int CHostTransaction::IsDuplicateTrade(const OrderTradeRecord& trade, bool auction) const {
    if (!gLocalDB) return -1;
    const OrderTradeIndexL key{trade.lFillNumber, LatestStatus::kTrade, trade.iBuySell};
    if (auction) {
        OrderTradeRecord stored;
        // 1 when the auction book holds no such trade.
        const int16_t read =
            gLocalDB->ReadAuctionOrderTradeIndexL(&key, &stored, kTradeConfirmationsSlot);
        return read == 0 ? 1 : read == 1 ? 0 : -1;
    }
    const int16_t found = gLocalDB->CheckForDuplicateTrade(key, kTradeConfirmationsSlot);
    // A refused lock says nothing about the trade: it is not taken for a new one.
    return found == 1 ? 1 : found == 0 ? 0 : -1;
}

// --- storing ---

bool CHostTransaction::StoreTradeRecords(OrderTradeRecord& trade, bool auction) {
    const int32_t type = auction ? IdvRec::AUCTION_ORDER_TRADE : IdvRec::ORDER_TRADE;
    if (gLocalDB->LockRecType(type, "w", kTradeConfirmationsSlot) != 0) return false;
    const OrderTradeIndexB key = CurrentOrderKey(trade.dOrderNumber);
    OrderTradeRecord order{};
    const int16_t read =
        auction ? gLocalDB->ReadAuctionOrderTradeIndexB(&key, &order, kTradeConfirmationsSlot, 0)
                : gLocalDB->ReadOrderTradeIndexB(&key, &order, kTradeConfirmationsSlot, 0);
    if (read != 0 && read != DbResult::kFailed) return false;
    const auto add = [&](const OrderTradeRecord& r) {
        return (auction ? gLocalDB->AddAuctionOrdConOutLDB(&r, kTradeConfirmationsSlot, 0)
                        : gLocalDB->AddOrdConOutLDB(&r, kTradeConfirmationsSlot, 0)) == 0;
    };
    if (read == 0) {
        TakeTradeOwnerFields(order, trade);
        OrderTradeRecord next = order;
        if (ApplyFillToOrder(trade, next)) {
            // The read left the task on the order's current record.
            if (OrderChains::SupersedeRead(kTradeConfirmationsSlot, auction, order, next) != 0)
                return false;
        }
        CopyFieldText(trade.cOpBrokerId, order.cOpBrokerId);
        trade.iTradeOrigin = kOriginStoredOrder;
    } else if (auction) {
        return true; // an auction trade of an order not stored here is not kept
    } else {
        if (const std::optional<OrderTradeRecord> owner = SpreadTradeOwner(trade.dOrderNumber))
            TakeTradeOwnerFields(*owner, trade);
        const int legs = ApplyFillToSpreadOrder(trade);
        if (legs < 0) return false;
        trade.iProClient = FieldText(trade.cAccountNumber) == FieldText(trade.cBrokerId)
                               ? kPro
                               : kTradeConfirmationsClient;
        trade.iTradeOrigin = (legs == 2 || legs == 3) ? kOriginStoredOrder : kOriginElsewhere;
    }
    trade.iOrderTradeStatus = OrderKind::kTrade;
    trade.iLatestStatus = LatestStatus::kTrade;
    return add(trade);
}

TradeOutcome CHostTransaction::TryStoreTrade(const TradeMessage& m, OrderTradeRecord trade,
                                             bool auction) {
    if (!gLocalDB) return TradeOutcome::NotStored;
    if (m_group) return StoreTradeInGroup(m, trade, auction);
    const StoreStep step = RetryRefused([&] {
        const int duplicate = IsDuplicateTrade(trade, auction);
        if (duplicate == 1) return StoreStep::NothingToDo;
        if (duplicate < 0 || gLocalDB->BeginTransactions(kTradeConfirmationsSlot) != 0)
            return StoreStep::Refused;
        OrderTradeRecord stored = trade;
        if (!StoreTradeRecords(stored, auction)) {
            gLocalDB->AbortTransactions(kTradeConfirmationsSlot);
            return StoreStep::Refused;
        }
        return gLocalDB->EndTransactions(kTradeConfirmationsSlot) == 0 ? StoreStep::Done
                                                                       : StoreStep::Refused;
    });
    if (step == StoreStep::NothingToDo) return TradeOutcome::Duplicate;
    if (step == StoreStep::Refused) {
        gHandler.WriteApplicationLog("Trade " + QByteArray::number(trade.lFillNumber) +
                                     " of order " + QByteArray::number(trade.dOrderNumber, 'f', 0) +
                                     " could not be stored in the local database.");
        return TradeOutcome::NotStored;
    }
    if (!auction) TellTraded(TradedBy(m, trade));
    return TradeOutcome::Stored;
}

CHostTransaction::TradedQuantity CHostTransaction::TradedBy(const TradeMessage& m,
                                                            const OrderTradeRecord& trade) {
    const double fill = trade.lFillQty;
    const auto token = uint32_t(FromWire(m.lToken));
    return trade.iBuySell == kTradeConfirmationsBuy
               ? TradedQuantity{token, fill, 0, trade.dOrderNumber}
               : TradedQuantity{token, 0, fill, trade.dOrderNumber};
}

void CHostTransaction::TellTraded(const TradedQuantity& q) {
    AddTradedQuantity(q.token, q.bought, q.sold);
    const auto token = int32_t(q.token);
    TellOutstandingOrders(TransCode::TradeConfirmed, token, q.orderNumber);
    // A spread order trades leg by leg.
    TellSpreadOrders(TransCode::TradeConfirmed, q.orderNumber, [token](const SpreadListWatch& l) {
        return l.legTokens[0] == token || l.legTokens[1] == token;
    });
}

TradeOutcome CHostTransaction::StoreTradeInGroup(const TradeMessage& m,
                                                 const OrderTradeRecord& trade, bool auction) {
    const int duplicate = IsDuplicateTrade(trade, auction);
    if (duplicate == 1) return TradeOutcome::Duplicate;
    OrderTradeRecord stored = trade;
    if (duplicate < 0 || !StoreTradeRecords(stored, auction)) {
        m_group->spoilt = true;
        return TradeOutcome::NotStored;
    }
    if (!auction) m_group->traded.push_back(TradedBy(m, trade));
    return TradeOutcome::Stored;
}

bool CHostTransaction::BeginGroup() {
    // A batch's transaction: the stores of the group make no savepoints of their own, and one
    // that fails spoils the group, which is then applied again one by one.
    if (!gLocalDB || m_group || gLocalDB->BeginBatchTransactions(kTradeConfirmationsSlot) != 0)
        return false;
    m_group.emplace(Group{});
    return true;
}

bool CHostTransaction::CommitGroup() {
    if (!m_group) return false;
    const Group group = std::move(*m_group);
    m_group.reset();
    if (group.spoilt) {
        gLocalDB->AbortTransactions(kTradeConfirmationsSlot);
        return false;
    }
    // A commit that fails rolls the transaction back.
    if (gLocalDB->EndTransactions(kTradeConfirmationsSlot) != 0) return false;
    for (const TradedQuantity& q : group.traded)
        TellTraded(q);
    return true;
}

// The record the trade belongs to is read once, where the trade is stored (StoreTradeRecords).
TradeOutcome CHostTransaction::StoreTrade(const TradeMessage& m) {
    OrderTradeRecord trade;
    FillTradeFields(m, trade, false);
    return TryStoreTrade(m, trade, false);
}

TradeOutcome CHostTransaction::StoreAuctionTrade(const TradeMessage& m) {
    OrderTradeRecord trade;
    FillTradeFields(m, trade, true);
    return TryStoreTrade(m, trade, true);
}

// --- the lines ---

void CHostTransaction::FillTradeMessageHeader(const TradeMessage& m, MessageRecord& r) const {
    SetFieldText(r.symbol, TrimmedFieldText(m.contract.symbol));
    SetFieldText(r.instrument, TrimmedFieldText(m.contract.instrument));
    r.expiry = FromWire(m.contract.expiry);
    r.strike = FromWire(m.contract.strike);
    SetFieldText(r.optionType, TrimmedFieldText(m.contract.optionType));
    SetFieldText(r.member, TrimmedFieldText(m.cBrokerId));
    SetFieldText(r.category, "TRD");
    r.logTime = m.header.logTime;
    r.reserved652[kMatchingFlagAt] =
        m.header.reserved2[kTradeConfirmationsMachineByteAt] != 0 ? '1' : 0;
    if (m.header.transCode == TransCode::TradeConfirmed) r.lineCount = 2;
}

void CHostTransaction::FillAuctionTradeMessageHeader(const TradeMessage& m,
                                                     MessageRecord& r) const {
    FillTradeMessageHeader(m, r);
    SetFieldText(r.series, "GS");
    r.expiry = -1;
}

CHostTransaction::LineContract CHostTransaction::TradeLineContract(QByteArrayView symbol) {
    if (const uint64_t version = gLocalDB->RecordVersion(ComRec::SECURITY, -1);
        version != m_lineContractsVersion || version == 0) {
        m_lineContracts.clear();
        m_lineContractsVersion = version;
    }
    if (const auto at = m_lineContracts.find(QByteArray::fromRawData(symbol.data(), symbol.size()));
        at != m_lineContracts.end())
        return at->second;
    ContractRecord security{};
    gLocalDB->GetSecRecordByCode(symbol, &security); // the defaults when it reads none
    const LineContract contract{security.priceDecimals, security.multiplier};
    // Only a record read is kept: a look-up that found none, or failed, is made again.
    if (security.symbolCode[0] != '\0') m_lineContracts.emplace(symbol.toByteArray(), contract);
    return contract;
}

void CHostTransaction::WriteTradeLines(const TradeMessage& m, MessageRecord& record, bool auction) {
    const HostSession s = Session();
    const QByteArrayView own(s.tradingMember, 5);
    const QByteArrayView broker(m.cBrokerId, 5);
    const QByteArrayView account(m.cAccount, sizeof m.cAccount);
    const int16_t side = FromWire(m.iBuySell);
    const int32_t fill = FromWire(m.lFillQty);
    const QByteArrayView symbol = TrimmedFieldText(m.contract.symbol);

    RecordLines out(record);
    QByteArray time;
    gHandler.FormatHostTime(FromWire(m.lTradeTime), time);
    out << time << "  "
        << "M/C :";
    out.Number(int(int8_t(m.header.reserved2[kTradeConfirmationsMachineByteAt])) % 10);
    out << "  "
        << "TRD" << ' ' << ':' << ' ' << (side == kTradeConfirmationsBuy ? "BOUGHT" : "SOLD") << ' '
        << "for Ord" << ' ';
    out.Fixed(FromWire(m.dOrderNumber), 0);
    out << "  " << ' '
        << (m.cOpenClose == 'O'   ? "O"
            : m.cOpenClose == 'C' ? "C"
                                  : "****")
        << ' ' << "U" << ' ' << ContractName(m.contract);
    out.SetTrailingBlanks(0);
    out << ' ';
    if (auction) {
        out << "GS" << ' ';
    } else {
        QByteArray date;
        gHandler.FormatHostDateTime(FromWire(m.contract.expiry), &date, nullptr);
        out << date << ' ';
    }
    const int32_t strike = FromWire(m.contract.strike);
    if (strike != -1) {
        out << PriceText(strike, gHandler.GetSymbolDecimals(symbol)) << ' ';
    }
    if (QByteArrayView(m.contract.optionType, 2) != "XX")
        out << QByteArrayView(m.contract.optionType, 2) << ' ';
    const int bookType = m.cBookType - '0';
    if (bookType >= BookType::RegularLot && bookType <= BookType::Negotiated)
        out << "N";
    else if (bookType == BookType::OddLot)
        out << "O";
    else if (bookType == BookType::RetailDebt)
        out << "D";
    else if (bookType == BookType::Auction)
        out << "A";
    QByteArray quantity;
    gHandler.AppendWireQuantity(&m.lFillQty, quantity, false);
    out << ' ' << quantity << ' ' << "OF";

    // The second line: the order's quantity before the fill, the price and value, the parties.
    out.NextLine();
    // A contract without a security record takes the default decimals and lot multiplier.
    const LineContract security = gLocalDB
                                      ? TradeLineContract(symbol)
                                      : LineContract{kDefaultPriceDecimals, kDefaultMultiplier};
    const auto price = uint32_t(FromWire(m.lFillPrice));
    out.Number(int64_t(FromWire(m.lTotalVolRemaining)) + fill) << ' ' << "at" << ' ';
    if (price > uint32_t(INT_MAX))
        out << "***";
    else
        out << PriceText(int32_t(price), security.priceDecimals);
    const double value =
        gHandler.ComputeTradeValue(double(fill) * security.multiplier, int32_t(price),
                                   TrimmedFieldText(m.contract.instrument));
    out << ' ' << "Amt" << ' ';
    out.Fixed(value, 2) << ' ';

    bool clientShown;
    if (auction)
        clientShown = account.first(5) != own;
    else if (broker == own)
        clientShown = account.first(5) != own;
    else
        clientShown = !(account[5] == ' ' && account.first(5) == broker);
    if (clientShown) {
        out << "CLI" << ' ';
        if (!account.startsWith("CLI")) {
            out << FieldText(m.cAccount);
            out.SetTrailingBlanks(1);
        }
    }
    out << "Trd" << ' ';
    out.Number(FromWire(m.lFillNumber)) << "  " << ' ';
    const QByteArrayView participant = TrimmedFieldText(m.cParticipant);
    if ((auction || broker == own) && !participant.isEmpty() &&
        QByteArrayView(m.cParticipant, 5) != own) {
        out << "Pcpt" << ' ' << FieldText(m.cParticipant);
        out.SetTrailingBlanks(1);
    }
    out << "Usr" << ' ';
    out.Number(FromWire(m.lTraderId)) << "  " << ' ' << "Br" << ' ';
    out.Number(TradeBranch(m)) << "  " << '\t';
}

int CHostTransaction::FormatTradeConfirmation(QByteArrayView message, MessageRecord& record) {
    const auto m = ReadMessage<TradeMessage>(message);
    if (!m) return 0;
    FillTradeMessageHeader(*m, record);
    const TradeOutcome outcome = StoreTrade(*m);
    if (outcome == TradeOutcome::Duplicate) return 0;
    WriteTradeLines(*m, record, false);
    if (outcome == TradeOutcome::NotStored) AppendNotStoredLine(record, "Trade");
    return 1;
}

void CHostTransaction::FormatAuctionTradeConfirmation(QByteArrayView message,
                                                      MessageRecord& record) {
    const auto m = ReadMessage<TradeMessage>(message);
    if (!m) return;
    FillAuctionTradeMessageHeader(*m, record);
    StoreAuctionTrade(*m);
    WriteTradeLines(*m, record, true);
}
