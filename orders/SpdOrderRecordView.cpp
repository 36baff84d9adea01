/*
 * Reads a stored spread, two-leg or three-leg order and turns it into leg texts, price texts and
 * leg quantities. CollectSpreadFills hands this object to the database's trade query, which calls
 * back MatchLeg, AddEarlierStateQty and SetLegFill; those find the record and the fills through
 * two member pointers set for the length of that query. Leg numbers are 0 to 2 in the text methods
 * but 1 to 3 in the callbacks and ApplyLegFill. ApplyLegFill also rewrites the leg volumes of the
 * record it is given.
 */
#include "orders/SpdOrderRecordView.h"

#include "localdb/LocalDB.h"
#include "localdb/OperationShape.h"
#include "orders/OrderSession.h"
#include "orders/RecordCodes.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"

#include <QtGlobal>

#include <algorithm>
#include <iterator>

namespace {

constexpr int16_t kSpdOrderRecordViewCdSlot = kMarketCD;
constexpr int16_t kSpread = 1; // iNumLegs of a spread: one price difference
constexpr int16_t kSpdOrderRecordViewBuy = 1;
constexpr int32_t kNoValue = -1; // an expiry or a strike the contract has none of

// One leg of the record: its contract texts and values.
struct LegOf {
    // The members are references into the order record, so a LegOf must not outlive the record it
    // was made from.
    const char (&instrument)[7];
    const char (&symbol)[11];
    const SpdOrderLeg& values;
};

// An index other than 0 or 1 yields leg 3, so callers check the range first where a wrong index
// must not show that leg.
LegOf Leg(const SpdOrderRecord& r, int leg) {
    switch (leg) {
    case 0:
        return {r.cLeg1Instrument, r.cLeg1Symbol, r.leg1};
    case 1:
        return {r.cLeg2Instrument, r.cLeg2Symbol, r.leg2};
    default:
        return {r.cLeg3Instrument, r.cLeg3Symbol, r.leg3};
    }
}

SpdOrderLeg& LegValues(SpdOrderRecord& r, int leg) {
    return leg == 0 ? r.leg1 : leg == 1 ? r.leg2 : r.leg3;
}

QString SpdOrderRecordViewPriceText(int32_t price, int decimals) {
    QByteArray text;
    gHandler.FormatPriceInt(price, text, decimals, kMarketCD);
    return QString::fromLatin1(text);
}

// The kinds of a current record whose order was not cancelled: what it did not trade is open.
constexpr int16_t kLiveKinds[] = {OrderKind::kEntered, OrderKind::kModified,
                                  OrderKind::kPartlyTraded, OrderKind::kFullyTraded, 7};

// Both tests are needed: an older state of an order can carry a live kind too, but without the
// current status its remaining quantity says nothing of today.
bool IsLive(const SpdOrderRecord& r) {
    return r.iLatestStatus == LatestStatus::kCurrent &&
           std::find(std::begin(kLiveKinds), std::end(kLiveKinds), r.iOrderTradeStatus) !=
               std::end(kLiveKinds);
}

// Builds the search position of a record, from which GetLTOrder looks for the neighbouring one;
// AddEarlierStateQty makes a new key from each record found to step on.
OrderTradeActivity ActivityKey(const OrderTradeRecord& r) {
    OrderTradeActivity key{};
    OrderContract& c = key.contract;
    CopyFieldText(c.cInstrumentName, r.cInstrumentName);
    CopyFieldText(c.cSymbol, r.cSymbol);
    CopyFieldText(c.cSeries, r.cSeries);
    c.lExpiryDate = r.lExpiryDate;
    c.lStrikePrice = r.lStrikePrice;
    CopyFieldText(c.cOptionType, r.cOptionType);
    c.iCALevel = r.iCALevel;
    key.iMarketType = r.iMarketType;
    key.dOrderNumber = r.dOrderNumber;
    key.lLastModified = r.lLastModified;
    key.iOrderTradeStatus = r.iOrderTradeStatus;
    key.lFillNumber = r.lFillNumber;
    key.lActivityTime = r.lActivityTime;
    return key;
}

// Whether two records are of one order of one contract: the order's range of the activity key.
bool SameOrderAndContract(const OrderTradeRecord& a, const OrderTradeRecord& b) {
    // All legs of an order share its number, so the contract fields are what stops the walk at
    // another leg's records.
    return FieldText(a.cInstrumentName) == FieldText(b.cInstrumentName) &&
           FieldText(a.cSymbol) == FieldText(b.cSymbol) &&
           FieldText(a.cOptionType) == FieldText(b.cOptionType) && a.lExpiryDate == b.lExpiryDate &&
           a.lStrikePrice == b.lStrikePrice && a.iCALevel == b.iCALevel &&
           a.dOrderNumber == b.dOrderNumber;
}

} // namespace

CSpdOrderRecordView::~CSpdOrderRecordView() = default;

int CSpdOrderRecordView::CheckMarketLoggedOn(int market, int* textId) {
    if (OrderSession::IsLoggedOn(market)) return 1;
    if (textId) *textId = IDS_INQ_LOG_INTO_CD;
    return 0;
}

int CSpdOrderRecordView::ReadSpreadOrder(double orderNumber, int market,
                                         SpdOrderStatusRecord* out) {
    if (!gLocalDB || !out) return 0;
    // Read into a local first, so that a failed query leaves the caller's record as it was.
    SpdOrderRecord record{};
    if (gLocalDB->GetOrderInfo_SPD({orderNumber, LatestStatus::kCurrent, {}}, &record,
                                   int16_t(market)) != DbResult::kDone)
        return 0;
    out->order = record;
    return 1;
}

int CSpdOrderRecordView::LegDecimals(const SpdOrderStatusRecord& record) {
    // Leg 1's symbol sets the decimals for the whole order. The member is written as well, so
    // GetLegText and GetLegPriceText change it as a side effect.
    m_nDecimals = gHandler.GetSymbolDecimals(FieldText(record.order.cLeg1Symbol));
    return m_nDecimals;
}

void CSpdOrderRecordView::CollectSpreadFills(std::vector<SpreadTradeRow>& trades, LegFills& fills,
                                             SpdOrderStatusRecord& record) {
    if (!gLocalDB) return;
    // The callbacks do nothing useful without these pointers, so they are set before the query and
    // cleared after it; left set, they would point at the caller's objects after those may be
    // gone.
    m_pRecord = &record;
    m_pFills = &fills;
    OrderTradeIndexB key{};
    key.dOrderNumber = record.order.dOrderNumber;
    key.iLatestStatus = LatestStatus::kTrade;
    gLocalDB->GetSpdTradeData(trades, *this, key, kSpdOrderRecordViewCdSlot);
    m_pRecord = nullptr;
    m_pFills = nullptr;
}

void CSpdOrderRecordView::GetLegText(int leg, const SpdOrderStatusRecord& record, LegTexts& out) {
    if (leg < 0 || leg >= kLegs) return;
    const LegOf l = Leg(record.order, leg);
    const SpdOrderLeg& v = l.values;
    out.side = v.iBuySell == kSpdOrderRecordViewBuy ? QStringLiteral("B") : QStringLiteral("S");
    out.openClose = v.cOpenClose == RecordLetter::kOpen ? QStringLiteral("O") : QStringLiteral("C");
    out.coverUncover = v.cCoverUncover == 'U' ? QStringLiteral("U") : QStringLiteral("V");
    out.instrument = QString::fromLatin1(FieldText(l.instrument));
    out.symbol = QString::fromLatin1(FieldText(l.symbol));
    out.expiry.clear();
    if (v.lExpiryDate != kNoValue) {
        QByteArray date;
        gHandler.FormatHostDateTime(v.lExpiryDate, &date, nullptr);
        out.expiry = QString::fromLatin1(date);
    }
    out.strike.clear();
    // With four decimals a stored 825000000 shows as "82.5000"; -1 leaves the text empty.
    if (v.lStrikePrice != kNoValue)
        out.strike = QString::asprintf("%.*f", LegDecimals(record), v.lStrikePrice * 1e-7);
    const QByteArrayView option = FieldText(v.cOptionType);
    out.optionType = option == "XX" ? QString() : QString::fromLatin1(option);
}

void CSpdOrderRecordView::GetLegPriceText(int16_t legs, int leg, const SpdOrderStatusRecord& record,
                                          QString& out) {
    const int decimals = LegDecimals(record);
    // A spread has one price, the difference, so the leg index is not looked at here.
    if (legs == kSpread) {
        out = SpdOrderRecordViewPriceText(ConfirmedPriceDifference(record.order), decimals);
        return;
    }
    // An index outside 0 to 2 is treated as price 0 and so shows the market text instead of
    // reading a wrong leg.
    const int32_t price = leg >= 0 && leg < kLegs ? Leg(record.order, leg).values.lPrice : 0;
    if (price == 0) {
        out = StringTable::LoadString(IDS_PRICE_MARKET);
        return;
    }
    // The sign is dropped. Widening to 64 bits first matters for -2147483648, whose absolute value
    // does not fit 32 bits; it is capped to 2147483647.
    out = SpdOrderRecordViewPriceText(int32_t(qMin<int64_t>(qAbs(int64_t(price)), INT32_MAX)),
                                      decimals);
}

// --- the trades' legs ---

bool CSpdOrderRecordView::MatchesLeg(const OrderTradeRecord& trade, int leg) const {
    // The side is compared along with the contract, so two legs that differ in side alone are told
    // apart.
    const LegOf l = Leg(m_pRecord->order, leg);
    const SpdOrderLeg& v = l.values;
    if (FieldText(trade.cInstrumentName) != FieldText(l.instrument) ||
        FieldText(trade.cSymbol) != FieldText(l.symbol) || trade.lExpiryDate != v.lExpiryDate ||
        trade.iBuySell != v.iBuySell)
        return false;
    // Futures legs have no strike, option type or level to compare.
    if (m_pRecord->order.leg1.lStrikePrice == kNoValue) return true;
    return FieldText(trade.cOptionType) == FieldText(v.cOptionType) &&
           trade.lStrikePrice == v.lStrikePrice && trade.iCALevel == v.iCALevel;
}

// Returns 0 outside CollectSpreadFills. Leg 3 is never compared: it is the answer for a trade that
// fits neither of the first two.
int CSpdOrderRecordView::MatchLeg(const OrderTradeRecord& trade) {
    if (!m_pRecord) return 0;
    if (MatchesLeg(trade, 0)) return 1;
    return MatchesLeg(trade, 1) ? 2 : 3;
}

void CSpdOrderRecordView::AddEarlierStateQty(int, const OrderTradeRecord& trade,
                                             int32_t& firstDone) {
    // Back through the order's records of the trade's contract to the trade as it was done.
    OrderTradeRecord earlier{};
    // The walk starts at the trade's own position. Moving the key to each record found is what
    // makes it progress; it ends at the first record of another order or contract, and firstDone
    // is then left unchanged.
    OrderTradeActivity key = ActivityKey(trade);
    while (gLocalDB &&
           gLocalDB->GetLTOrder(key, &earlier, kSpdOrderRecordViewCdSlot) == DbResult::kDone &&
           SameOrderAndContract(earlier, trade)) {
        // The fill number must match too, since one order can have several trades in the same
        // contract.
        if (earlier.iOrderTradeStatus == OrderKind::kTrade &&
            earlier.lFillNumber == trade.lFillNumber) {
            firstDone += earlier.lFillQty;
            return;
        }
        key = ActivityKey(earlier);
    }
}

void CSpdOrderRecordView::SetLegFill(int leg, int32_t quantity, int32_t firstDone) {
    if (!m_pRecord || !m_pFills || leg < 1 || leg > kLegs) return;
    // The callback's leg 1 to 3 becomes index 0 to 2 of the fills array.
    ApplyLegFill(m_pRecord->order, leg, quantity, firstDone, (*m_pFills)[size_t(leg - 1)]);
}

void CSpdOrderRecordView::ApplyLegFill(SpdOrderRecord& r, int leg, int32_t quantity,
                                       int32_t firstDone, SpdLegFill& fill) {
    // An order without a third leg gets cleared figures for it. This comes before the
    // negative-quantity return, so that old figures go even then.
    if (leg == 3 && FieldText(r.cLeg3Instrument).isEmpty()) fill = {};
    if (quantity < 0) return;
    SpdOrderLeg& values = LegValues(r, leg - 1);
    fill.traded = quantity;
    if (r.iNumLegs == kSpread && leg < 3) {
        // Both legs of a spread trade the first leg's quantity.
        const int32_t remaining = r.leg1.lTotalVolRemaining;
        const int32_t undone = firstDone - quantity; // the trades cancelled since
        // Example: 70 done at first, 60 still standing, 40 remaining. The total is 110; 10 were
        // cancelled while the order is live, and 50 once it is not, as the remaining 40 then count
        // too.
        values.lVolume = firstDone + remaining;
        fill.total = values.lVolume;
        fill.cancelled = IsLive(r) ? undone : undone + remaining;
        return;
    }
    // What the order did not trade is cancelled: two-leg and three-leg orders do not wait.
    fill.total = values.lVolume;
    // Example: a volume of 100 with 60 traded gives total 100 and cancelled 40, and the record now
    // holds 40. A second call on the same record would subtract again, so read the order afresh
    // before collecting anew.
    values.lVolume -= quantity;
    fill.cancelled = values.lVolume;
}
