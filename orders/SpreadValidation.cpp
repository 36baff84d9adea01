// The checks of spread, two-leg and three-leg orders: each leg's contract, the legs against
// each other, the price difference and leg prices, the leg quantities and the trader's
// price-difference limit. Unlike the single-order checks each operation returns its code.

#include "orders/OrderRequest.h"

#include "localdb/LocalDB.h"
#include "localdb/ParticipantRecords.h"
#include "localdb/PriceLimitRecords.h"
#include "localdb/SpreadContractRecords.h"
#include "orders/ContractTerms.h"
#include "orders/OrderSession.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "responses/HostTransaction.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "services/PriceDiffLimits.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <cmath>
#include <cstring>

namespace {

using namespace SpreadKind;

// LegContract refuses tokens up to and including this one: 1000 fails, 1001 passes.
constexpr std::int32_t kLastCashToken = 1000;
constexpr std::int16_t kSpreadValidationStatusSuspended = 3;
constexpr char kSpreadValidationNotEligible = '0';
// Equal to the largest 32-bit signed value, so a price checked against it in 64 bits can be stored
// in a slot's 32-bit price.
constexpr qint64 kMaximumPrice = 2147483647; // 214.7483647 in units of 1e-7
constexpr std::int16_t kClientAccount = 1;
constexpr std::int32_t kSpreadValidationBuy = 1;
constexpr std::int32_t kSpreadValidationSell = 2;
constexpr char kSuspendedParticipant = 'S';
// This text in the account field counts as no account given.
constexpr QByteArrayView kAccountPrompt = "ACCOUNT";


bool UsesThreeLegs(int kind) {
    return kind == kThreeLeg;
}
// A two-leg order is not a spread here: its legs keep their own prices and quantities, while a
// bought or sold spread has one price difference and one quantity, both held in the first leg.
bool IsSpread(int kind) {
    return kind == kBuySpread || kind == kSellSpread;
}
// Any kind other than three-leg counts as two legs.
int LegCount(int kind) {
    return UsesThreeLegs(kind) ? 3 : 2;
}

// The whole text must match, in upper or lower case; "MARKET" followed by a blank does not.
bool IsMarket(QByteArrayView text) {
    return QByteArray(text.data(), text.size()).compare("MARKET", Qt::CaseInsensitive) == 0;
}

// The price text's value in 1e-7; 0 for a text that is no number.
qint64 SpreadValidationPriceValue(QByteArrayView text) {
    qint64 units = 0;
    return COrderRequest::PriceUnits(text, units) ? units : 0;
}

// A price not "MARKET" whose value is 0.
bool IsZeroPrice(QByteArrayView text) {
    // Text that is no number counts as zero as well, because SpreadValidationPriceValue returns 0
    // for it.
    return !IsMarket(text) && SpreadValidationPriceValue(text) == 0;
}

} // namespace

// Lets a check record its message and return its code in one statement. With fieldCode false
// m_nErrorField keeps its earlier value, so the caller has to go by the returned code.
int COrderRequest::LegFail(int messageId, int code, bool fieldCode) {
    m_nErrorMsgId = messageId;
    if (fieldCode) m_nErrorField = code;
    return code;
}

// Replaces just the entered data of a slot. The token, tick, lots and band found earlier stay, so
// a changed contract needs ValidateSpreadLegs, which clears the slots, to run again.
void COrderRequest::CopyLegs(const SpreadDetailsRecord* entry, int first, int count) {
    for (int i = first; i < first + count; ++i)
        m_Legs[i].leg = entry->legs[i];
}

// Finds the leg's contract and copies into the slot what the later checks compare with: tick,
// lots, freeze quantity, price band and all-or-none eligibility. It must therefore succeed before
// any price or quantity check of that leg. Failure codes are a base plus the leg index, so the
// code tells which leg failed.
int COrderRequest::LegContract(int i) {
    SpreadLegSlot& slot = m_Legs[i];
    if (!gLocalDB) return LegFail(IDS_TRD_DATA_NOT_AVAILABLE, SpreadCode::kContractMissing + i);
    ContractRecord c{};
    int16_t found = -1;
    // A token stored by an earlier step is the direct way to the record; the descriptive key is
    // needed just the first time, when the slot is still cleared.
    if (slot.token != 0) {
        found = gLocalDB->GetSecRecordByToken(slot.token, &c);
    } else {
        ContractKey key{};
        CopyFieldText(key.instrumentName, slot.leg.instrument);
        CopyFieldText(key.symbol, slot.leg.symbol);
        SetFieldText(key.series, "XX");
        key.expiryDate = slot.leg.expiry;
        key.strikePrice = slot.leg.strike;
        CopyFieldText(key.optionType, slot.leg.optionType);
        key.caLevel = -1;
        found = gLocalDB->GetSecRecordByDescriptor(key, &c, kMarketCD);
    }
    if (found != 0) return LegFail(IDS_TRD_DATA_NOT_AVAILABLE, SpreadCode::kContractMissing + i);
    // An operation word of 1 marks a cancellation, which has to stay possible while the contract
    // is suspended.
    if (ContractTerms::NormalMarketStatus(c) == kSpreadValidationStatusSuspended && m_nNoCheck != 1)
        return LegFail(IDS_ORDER_CONTRACT_SUSPENDED, SpreadCode::kContractSuspended + i);
    if (c.token <= kLastCashToken)
        return LegFail(IDS_ORDER_CONTRACT_INVALID, SpreadCode::kContractNotDerivative + i);
    // The slot is written after all the refusals above, so a refused contract leaves no new token
    // or terms behind.
    slot.token = c.token;
    slot.allOrNoneEligibility = c.indicatorB;
    slot.tick = c.tickSize;
    slot.regularLot = c.regularLot;
    slot.minimumLot = ContractTerms::MinimumLot(c);
    slot.confirmQuantity = ContractTerms::ConfirmationQuantity(c);
    slot.freezeQuantity = ContractTerms::FreezeQuantity(c);
    slot.bandLow = c.priceRangeLow;
    slot.bandHigh = c.priceRangeHigh;
    slot.level = c.caLevel;
    return SpreadCode::kPassed;
}

// Stops at the first leg that fails. Callers test the code as a condition, so kPassed has to stay
// zero.
int COrderRequest::LegContracts(int count) {
    for (int i = 0; i < count; ++i)
        if (const int code = LegContract(i)) return code;
    return SpreadCode::kPassed;
}

// Compares the legs by the tokens LegContract stored, so it must follow LegContracts.
int COrderRequest::LegConsistency() {
    if (IsSpread(m_nSpreadKind)) {
        // A spread's second leg may not expire before its first.
        if (m_Legs[1].leg.expiry < m_Legs[0].leg.expiry)
            return LegFail(IDS_INQ_LATER_EXPIRY, SpreadCode::kLaterExpiry);
    } else if (m_nSpreadKind == kTwoLeg || m_nSpreadKind == kThreeLeg) {
        if (m_Legs[0].token == m_Legs[1].token)
            return LegFail(IDS_SPREAD_SAME_CONTRACTS, SpreadCode::kSameLegs1And2);
        // For a two-leg order the third slot still has token 0 from the reset in
        // ValidateSpreadLegs. The resolved legs have tokens above 1000, so this test and the next
        // cannot fail for it.
        if (m_Legs[0].token == m_Legs[2].token)
            return LegFail(IDS_SPREAD_SAME_CONTRACTS, SpreadCode::kSameLegs1And3);
        if (m_Legs[1].token == m_Legs[2].token)
            return LegFail(IDS_SPREAD_SAME_CONTRACTS, SpreadCode::kSameLegs2And3);
    }
    return SpreadCode::kPassed;
}

// Parses the leg's price text into slot.price, which LegPriceLimit, CheckPriceDiffLimit and the
// request later use. Negative values are accepted, since a price difference may be below zero.
int COrderRequest::LegPriceAndTick(int i) {
    SpreadLegSlot& slot = m_Legs[i];
    const QByteArrayView text = FieldText(slot.leg.price);
    // An empty field, the untouched "000" and the "PRICE DIFF" prompt all mean that no price was
    // entered; a typed "0" gets past this test.
    if (text.isEmpty() || text == "000" || text == "PRICE DIFF")
        return LegFail(IDS_ORDER_PRICE_MISSING, SpreadCode::kPriceMissing + i);
    // A market leg has no price of its own.
    if (IsMarket(text)) {
        slot.price = 0;
        return SpreadCode::kPassed;
    }
    qint64 units = 0;
    // Checked in 64 bits before the cast below, which would otherwise change a value that is too
    // large into a different price.
    if (!PriceUnits(text, units) || units > kMaximumPrice || units < -kMaximumPrice)
        return LegFail(IDS_SPREAD_PRICE_INVALID, SpreadCode::kPriceMissing + i);
    slot.price = std::int32_t(units);
    // The legs after the first of a spread or two-leg order carry no price of their own.
    if (i > 0 && IsSpread(m_nSpreadKind)) return SpreadCode::kPassed;
    // Example: with a tick of 25000, 0.7525 is 7525000 or 301 whole ticks and passes; 0.7530 is
    // 7530000, leaves 5000 and is refused. A tick of 0 turns the test off and avoids a division by
    // zero.
    if (slot.tick != 0 && slot.price % slot.tick != 0)
        return LegFail(IDS_ORDER_PRICE_NOT_TICK, SpreadCode::kPriceNotTick + i);
    return SpreadCode::kPassed;
}

// Needs slot.price and the band, so LegContract and, for a leg with its own price, LegPriceAndTick
// come first.
int COrderRequest::LegPriceLimit(int i) {
    // A spread's legs are priced by their difference alone.
    if (IsSpread(m_nSpreadKind)) return SpreadCode::kPassed;
    const SpreadLegSlot& slot = m_Legs[i];
    if (IsMarket(FieldText(slot.leg.price)) || !gLocalDB) return SpreadCode::kPassed;
    OrderEntryLimitKey key{};
    SetFieldText(key.instrumentName, FieldText(slot.leg.instrument));
    SetFieldText(key.symbol, FieldText(slot.leg.symbol));
    key.expiry = slot.leg.expiry;
    key.strikePrice = slot.leg.strike;
    SetFieldText(key.optionType, FieldText(slot.leg.optionType));
    OrderEntryLimit limit{};
    // A contract without a stored limit is not limited, so a failed read counts as passed.
    if (gLocalDB->GetSpreadPriceLimit(key, &limit, kMarketCD) != 0) return SpreadCode::kPassed;
    // The trader's limit applies only inside the contract's price band.
    if (slot.price < slot.bandLow || slot.price > slot.bandHigh || limit.checkFlag != 1)
        return SpreadCode::kPassed;
    const auto outside = [&](std::int32_t low, std::int32_t high) {
        return slot.price > high || slot.price < low;
    };
    // Buy and sell have separate ranges, and a price equal to either end is inside.
    if ((slot.leg.side == kSpreadValidationBuy && outside(limit.buyMinimum, limit.buyMaximum)) ||
        (slot.leg.side == kSpreadValidationSell && outside(limit.sellMinimum, limit.sellMaximum)))
        return LegFail(IDS_ORDER_PRICE_OUTSIDE_TRADER_LIMIT, SpreadCode::kOutsideTraderLimit + i);
    return SpreadCode::kPassed;
}

// The code still carries index i when a spread's first slot is tested, so the same quantity can be
// reported under leg 2's code.
int COrderRequest::LegQuantity(int i) {
    // A spread or two-leg order trades leg 1's quantity on both legs.
    const SpreadLegSlot& slot = m_Legs[IsSpread(m_nSpreadKind) ? 0 : i];
    const qint64 quantity = slot.leg.remaining;
    if (quantity < slot.minimumLot)
        return LegFail(IDS_ORDER_QUANTITY_BELOW_MIN_LOT, SpreadCode::kBelowMinimumLot + i, false);
    // Lots count from the minimum, not from zero: with a minimum of 5 and a regular lot of 2,
    // quantities 5, 7 and 9 pass and 8 is refused. A regular lot of 0 skips the test.
    if (slot.regularLot != 0 && (quantity - slot.minimumLot) % slot.regularLot != 0)
        return LegFail(IDS_ORDER_QUANTITY_NOT_LOT, SpreadCode::kNotLotMultiple + i, false);
    // The freeze quantity itself is already refused: at 100, 99 passes and 100 does not. Zero
    // means no freeze.
    if (slot.freezeQuantity != 0 && quantity >= slot.freezeQuantity)
        return LegFail(IDS_SPREAD_QUANTITY_AT_FREEZE, SpreadCode::kAtFreeze + i, false);
    return SpreadCode::kPassed;
}

// First step for a new entry: clears the slots, takes over kind and operation, resolves the
// contracts and then checks leg 1 fully. ValidateSecondLegPrice and ValidateThirdLeg build on the
// state it leaves.
int COrderRequest::ValidateSpreadLegs(const SpreadDetailsRecord* entry) {
    if (OrderSession::UserType(kMarketCD) == kUserInquiry)
        return LegFail(IDS_SPREAD_INQUIRY_USER, SpreadCode::kInquiryUser);
    // Clearing drops the tokens of the previous entry; otherwise LegContract would look up the old
    // contracts by them.
    for (SpreadLegSlot& slot : m_Legs)
        slot = SpreadLegSlot{};
    m_nSpreadKind = entry->kind;
    m_nNoCheck = entry->noCheck;
    const int legs = LegCount(m_nSpreadKind);
    CopyLegs(entry, 0, legs);
    if (const int code = LegContracts(legs)) return code;

    const QByteArrayView price = FieldText(m_Legs[0].leg.price);
    // A spread may have a difference of 0, but a leg with its own price may not. The returned code
    // alone tells of this failure, as m_nErrorField is not set.
    if (!IsSpread(m_nSpreadKind) && IsZeroPrice(price))
        return LegFail(IDS_SPREAD_PRICE_INVALID, SpreadCode::kPriceMissing, false);
    if (const int code = LegConsistency()) return code;
    if (SpreadValidationPriceValue(price) > kMaximumPrice)
        return LegFail(IDS_ORDER_PRICE_OVER_MAXIMUM, SpreadCode::kPriceDifference);
    // A lone sign or point is no number, so the maximum test above lets it by as 0; here a spread
    // gets the price-difference code for it.
    if (price == "." || price == "-" || price == "-.")
        return LegFail(IDS_SPREAD_PRICE_INVALID, SpreadCode::kPriceDifference);
    if (const int code = LegPriceAndTick(0)) return code;
    if (const int code = LegPriceLimit(0)) return code;
    return LegQuantity(0);
}

// Second step, relying on the kind and the leg 1 slot that ValidateSpreadLegs left. For a spread
// it skips the price checks, since the price is the difference held in leg 1, and LegQuantity
// tests leg 1's quantity again.
int COrderRequest::ValidateSecondLegPrice(const SpreadDetailsRecord* entry) {
    // Leg 3's data is copied too, but its contract is looked up below just for a three-leg order.
    CopyLegs(entry, 1, 2);
    if (const int code = LegContracts(LegCount(m_nSpreadKind))) return code;
    const bool threeLegKind = !IsSpread(m_nSpreadKind);
    if (threeLegKind && IsZeroPrice(FieldText(m_Legs[1].leg.price)))
        return LegFail(IDS_SPREAD_PRICE_INVALID, SpreadCode::kPriceMissing + 1, false);
    if (const int code = LegConsistency()) return code;
    if (threeLegKind)
        if (const int code = LegPriceAndTick(1)) return code;
    if (const int code = LegPriceLimit(1)) return code;
    return LegQuantity(1);
}

// Last step for a three-leg order. All contracts are read again, so a leg that was suspended since
// the earlier steps is still caught, under its own code.
int COrderRequest::ValidateThirdLeg(const SpreadDetailsRecord* entry) {
    CopyLegs(entry, 2, 1);
    if (const int code = LegContracts(LegCount(m_nSpreadKind))) return code;
    if (UsesThreeLegs(m_nSpreadKind) && IsZeroPrice(FieldText(m_Legs[2].leg.price)))
        return LegFail(IDS_SPREAD_PRICE_INVALID, SpreadCode::kPriceMissing + 2, false);
    if (const int code = LegConsistency()) return code;
    if (const int code = LegPriceAndTick(2)) return code;
    if (const int code = LegPriceLimit(2)) return code;
    return LegQuantity(2);
}

// Checks contracts alone, without prices or quantities. Each slot in use is cleared first, so its
// contract is found by description and not by an old token.
int COrderRequest::ValidateLegContracts(const SpreadDetailsLeg* legs, int lastLeg, int kind) {
    m_nSpreadKind = kind;
    // lastLeg is an index from 0: 1 checks two legs, and anything above 2 is held to the three
    // slots there are.
    const int count = std::min(lastLeg, 2) + 1;
    for (int i = 0; i < count; ++i) {
        m_Legs[i] = SpreadLegSlot{};
        m_Legs[i].leg = legs[i];
    }
    if (const int code = LegContracts(count)) return code;
    // A single leg has nothing to be compared with.
    return count > 1 ? LegConsistency() : SpreadCode::kPassed;
}

// Uses the price LegPriceAndTick stored for leg 1, so the leg checks must have run on this object.
// A breach sets the message but leaves m_nErrorField as it was.
int COrderRequest::CheckPriceDiffLimit() {
    // No file, no limit; a bought spread pays at most its limit, a sold one takes at least its
    // own.
    PriceDiffLimitRecord limits;
    if (!PriceDiffLimits::Read(PriceDiffLimits::UserFile(OrderSession::UserId(kMarketCD)), &limits))
        return 0;
    // The limits are in price units; the leg's price difference in 1e-7. Rounded to the
    // nearest unit: a cut would turn 0.5005 into 0.5004999 and refuse a price at the limit.
    const auto units = [](double limit) { return std::round(limit * 1e7); };
    const double price = m_Legs[0].price;
    bool breach = false;
    // A price equal to the limit passes on either side: for a buy limit of 0.5005, 5005000 passes
    // and 5005001 is a breach.
    if (m_nSpreadKind == kBuySpread && limits.buySpreadOn == 1)
        breach = price > units(limits.buySpreadLimit);
    else if (m_nSpreadKind == kSellSpread && limits.sellSpreadOn == 1)
        breach = price < units(limits.sellSpreadLimit);
    if (!breach) return 0;
    m_nErrorMsgId = IDS_SPREAD_PRICE_DIFF_LIMIT;
    return SpreadCode::kPriceDiffLimit;
}

// Returns the message id rather than a leg code, and 0 when nothing speaks against the leg. A
// contract that cannot be read also gives 0; LegContract is the check that reports it.
int COrderRequest::CheckLegNormalMarket(ContractKey key, int leg) {
    ContractRecord c{};
    if (!gLocalDB || gLocalDB->GetSecRecordByDescriptor(key, &c, kMarketCD) != 0 ||
        c.marketTypes[ContractTerms::kNormalMarketSlot].eligibility != kSpreadValidationNotEligible)
        return 0;
    const int id = leg == 1 ? IDS_SPREAD_LEG1_NOT_NORMAL : IDS_SPREAD_LEG2_NOT_NORMAL;
    m_nErrorMsgId = id;
    // Here leg counts from 1, while the codes are built from an index that starts at 0.
    m_nErrorField = leg == 1 ? SpreadCode::kContractMissing : SpreadCode::kContractMissing + 1;
    return id;
}

// Returns 1 when a modification would change nothing. The argument order matters: kind 2 has to be
// in first and kind 0 in second to count as the same account, and pairings not listed below count
// as changed.
int COrderRequest::IsSpreadUnchanged(SpreadDetailsRecord first, SpreadDetailsRecord second) {
    const auto sameLeg = [&](int i) {
        return first.legs[i].openClose == second.legs[i].openClose &&
               first.legs[i].cover == second.legs[i].cover;
    };
    // Account kind 1 is a client's (account and participant must match); a kind 2 order
    // read back as kind 0 is the same proprietary order.
    const bool sameAccount = (first.proClient == 2 && second.proClient == 0) ||
                             (first.proClient == 1 && second.proClient == 1 &&
                              FieldText(first.account) == FieldText(second.account) &&
                              FieldText(first.participant) == FieldText(second.participant));
    // Prices are compared as texts, so "0.5" and "0.50" count as a change. Quantity is compared on
    // leg 1 alone.
    const bool unchanged = FieldText(first.legs[0].price) == FieldText(second.legs[0].price) &&
                           first.carriedWord == second.carriedWord &&
                           first.allOrNone == second.allOrNone && first.col == second.col &&
                           sameLeg(0) && sameLeg(1) &&
                           first.legs[0].remaining == second.legs[0].remaining && sameAccount &&
                           FieldText(first.remarks) == FieldText(second.remarks);
    if (!unchanged) return 0;
    m_nErrorMsgId = IDS_ORDER_UNCHANGED;
    m_nErrorField = ErrorFieldCode::kUnchanged;
    return 1;
}

// Applies to client orders. The account must be filled in and differ from the member's own id; the
// participant must be the member itself or one that the local database knows and does not hold as
// suspended.
int COrderRequest::SpreadAccountCheck(const SpreadDetailsRecord& entry) {
    const QByteArrayView account = FieldText(entry.account);
    if (account.isEmpty() || account == kAccountPrompt)
        return LegFail(IDS_TRADE_ACCOUNT_MISSING, SpreadCode::kAccountMissing);
    // Kept in a named local because memberId is a view and needs these bytes until the last
    // comparison.
    const QByteArray member = OrderSession::MemberId(kMarketCD);
    const QByteArrayView memberId = TrimmedRight(member);
    const QByteArrayView participant = TrimmedRight(FieldText(entry.participant));
    if (TrimmedRight(account) == memberId)
        return LegFail(IDS_ORDER_ACCOUNT_IS_MEMBER, SpreadCode::kAccountIsMember);
    // The member's own id needs no lookup, so it passes even when the local database is not open.
    if (participant == memberId) return SpreadCode::kPassed;
    ParticipantKey key{};
    key.market = kMarketCD;
    SetFieldText(key.participantId, participant);
    ParticipantRecord found{};
    if (!gLocalDB || gLocalDB->GetParticpantInfo(key, &found) != 0)
        return LegFail(IDS_ORDER_PARTICIPANT_INVALID, SpreadCode::kParticipantInvalid);
    if (found.status == kSuspendedParticipant)
        return LegFail(IDS_ORDER_PARTICIPANT_INACTIVE, SpreadCode::kParticipantSuspended);
    return SpreadCode::kPassed;
}

// Joins the entry with the contract data in the slots. Tokens, prices and levels come from the
// slots, so the validation steps must have filled them for this same entry.
void COrderRequest::BuildSpreadRequest(const SpreadDetailsRecord& entry, SpreadRequest& q) const {
    const bool spread = IsSpread(entry.kind);
    for (int i = 0; i < LegCount(entry.kind); ++i) {
        const SpreadLegSlot& slot = m_Legs[i];
        SpreadRequestLeg& leg = q.legs[i];
        leg.token = slot.token;
        leg.instrument = FieldText(slot.leg.instrument).toByteArray();
        leg.symbol = FieldText(slot.leg.symbol).toByteArray();
        leg.expiry = slot.leg.expiry;
        leg.strike = slot.leg.strike;
        leg.optionType = FieldText(slot.leg.optionType).toByteArray();
        leg.side = slot.leg.side;
        leg.priceText = FieldText(slot.leg.price).toByteArray();
        // A spread trades the first leg's quantity on both legs.
        leg.quantity = spread ? m_Legs[0].leg.remaining : slot.leg.remaining;
        leg.price = slot.price;
        leg.caLevel = slot.level;
    }
    q.legKind = int16_t(entry.kind);
    // The entry's operation word (0 new, 1 cancellation, 2 modification) is the one that also
    // spares a cancellation the checks; the word after the all-or-none flag is the
    // immediate-or-cancel flag.
    q.operation = int16_t(entry.noCheck);
    q.immediate = entry.carriedWord != 0;
    q.allOrNone = entry.allOrNone != 0;
    // Kinds 2 and 0 both go out as '0', which is why IsSpreadUnchanged accepts that pair as the
    // same account.
    q.clientFlag = entry.proClient == kClientAccount ? '1' : '0';
    q.account = FieldText(entry.account).toByteArray();
    q.participant = FieldText(entry.participant).toByteArray();
    q.remarks = FieldText(entry.remarks).toByteArray();
    q.orderNumber = entry.orderNumber;
    // std::copy does not check the target's size, so q.carried must stay at least as long as
    // entry.carried.
    std::copy(std::begin(entry.carried), std::end(entry.carried), q.carried);
    q.userId = entry.traderId;
    q.branchId = entry.branchId;
    q.yesNo = entry.yesNo;
    q.col = entry.col != 0;
}

// Final step: checks that concern the whole order, then the send. It does not look up contracts or
// parse prices itself but uses the slots, so the leg validations must have passed for this entry
// just before.
int COrderRequest::ValidateAndSendSpreadOrder(const SpreadDetailsRecord* entry) {
    m_nSpreadKind = entry->kind;
    m_nNoCheck = entry->noCheck;
    if (entry->proClient == kClientAccount)
        if (const int code = SpreadAccountCheck(*entry)) return code;
    // Every leg has to allow all-or-none; the first that does not is named by the code.
    if (entry->allOrNone != 0)
        for (int i = 0; i < LegCount(m_nSpreadKind); ++i)
            if (const char e = m_Legs[i].allOrNoneEligibility; e != '2' && e != '3')
                return LegFail(IDS_ORDER_AON_NOT_ALLOWED, SpreadCode::kAllOrNoneNotAllowed + i);
    // A cancellation is never held back by the trader's limit.
    if (m_nNoCheck != SpreadOperation::kCancellation && IsSpread(m_nSpreadKind))
        if (const int code = CheckPriceDiffLimit()) return code;
    SpreadRequest request;
    BuildSpreadRequest(*entry, request);
    // A failed send returns kNotSent without setting m_nErrorField, as no input field is to blame.
    if (!GetHostTransaction()->SendSpreadOrderRequest(request))
        return LegFail(IDS_SPREAD_NOT_SENT, SpreadCode::kNotSent, false);
    return SpreadCode::kPassed;
}

// Looks up the exchange's spread contract for the legs and checks the entry against it. Returns 0
// when it passes or when no contracts can be read, otherwise a message id.
int COrderRequest::CheckSpreadCombinationOf(const SpreadDetailsRecord& entry, SpreadLegs legs) {
    if (!gLocalDB) return 0;
    SpdContractCriteria criteria{};
    CopyFieldText(criteria.instrument, entry.legs[0].instrument);
    CopyFieldText(criteria.leg1Symbol, entry.legs[0].symbol);
    criteria.leg1Expiry = entry.legs[0].expiry;
    // For other values of legs the second leg's criteria stay zeroed and the search goes by the
    // first leg alone.
    if (legs == SpreadLegs::kBoth) {
        CopyFieldText(criteria.leg2Symbol, entry.legs[1].symbol);
        criteria.leg2Expiry = entry.legs[1].expiry;
    }
    std::vector<SpdContractRecord> contracts;
    if (gLocalDB->ReadSpdContractsBySymbol(criteria, contracts) != 0) return 0;
    // The exact difference in price units, scaled as the range is so that a difference at an
    // end of the range compares equal to it (its whole part alone would let 0.75 through a
    // range that ends at 0.5).
    qint64 units = 0;
    PriceUnits(FieldText(entry.legs[0].price), units);
    return CheckSpreadCombination(contracts, double(units) * 1e-7, entry.carriedWord);
}

int COrderRequest::CheckSpreadCombination(std::span<const SpdContractRecord> contracts,
                                          double priceDifference, int skip) {
    // skip is the immediate-or-cancel word of the entry, so such an order is spared both checks,
    // as is one for which no contract was found.
    if (contracts.empty() || skip) return 0;
    // Judged by the first contract found; further matches are not looked at.
    const SpdContractRecord& c = contracts.front();
    if (c.eligibility == kSpreadValidationNotEligible) {
        m_nErrorMsgId = IDS_SPREAD_COMBINATION_NOT_ELIGIBLE;
        m_nErrorField = ErrorFieldCode::kInstrument;
        return m_nErrorMsgId;
    }
    // Both ends belong to the range: one that ends at 5000000 accepts 0.5 and refuses 0.5000001.
    if (priceDifference < c.priceRangeLow * 1e-7 || priceDifference > c.priceRangeHigh * 1e-7) {
        m_nErrorMsgId = IDS_SPREAD_BEYOND_DAYS_RANGE;
        m_nErrorField = ErrorFieldCode::kPriceRange;
        return m_nErrorMsgId;
    }
    return 0;
}
