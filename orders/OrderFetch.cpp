// Fetching a stored order by its number for a modification or a cancellation: the regular, the
// auction and the spread order books of the local database, the rules that refuse an order
// (its state, another member's order, an auction's initiator), the entry filled from the stored
// order, the spread order handed to the multi-leg window, and the host's order inquiry for an
// order no book holds.

#include "localdb/GlobalHandlerDB.h"
#include "localdb/LocalDB.h"
#include "localdb/OrderTradeRecords.h"
#include "localdb/SpreadOrderRecords.h"
#include "orders/OrderRequest.h"
#include "orders/OrderSession.h"
#include "orders/PresetCodes.h"
#include "platform/win/MessageBox.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "responses/HostTransaction.h"
#include "responses/OrderReplies.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr std::int16_t kCurrent = 1; // the latest state of an order
// Passed to the host as the kind of an order inquiry. It follows the entry's operation, and
// kNoInquiryKind stands in when the entry is neither a modification nor a cancellation.
constexpr int kOrderFetchModificationDetails = 2;
constexpr int kOrderFetchCancellationDetails = 1;
constexpr int kNoInquiryKind = -1;
constexpr int kMemberRestrictionClass = 4;
constexpr short kUserTypeDealer = 0;

// The states of a stored order.
constexpr std::int16_t kFullyTraded = 4;
constexpr std::int16_t kCancelledState = 5;
constexpr std::int16_t kNotInBook = 6;

// The field codes of the fetch's refusals.
namespace Code {
// These go to Fail beside the message id. They are separate from the FetchResult values that the
// steps return, so a refusal is described by both a field code and a result.
constexpr int kNotFound = 68;
constexpr int kFullyTraded = 74;
constexpr int kCancelled = 75;
constexpr int kNotInBook = 76;
constexpr int kAuctionNotModifiable = 77;
constexpr int kCancelOfOtherMember = 78;
constexpr int kInitiator = 79;
constexpr int kModifyOfOtherMember = 80;
} // namespace Code

constexpr char kInitiatorFlag = 'I';
// Compared with cAON of a regular or auction order and with cFillCondition of a spread order.
// kAtTheOpenKind has the same character but is tested against cOrderType, so the two must not be
// merged.
constexpr char kAllOrNoneCondition = '1';
constexpr char kMinimumFillCondition = '0';
constexpr char kAtTheOpenKind = '1';
// lGoodTillDate carries two things: up to 999 it is a count of days, above that a host time. 45 is
// read as 45 days, 1000 already as a date.
constexpr int32_t kLastGoodForDays = 999;
constexpr int kAuctionNumberDigits = 6;

// Prices that stand for a market order.
constexpr int32_t kMarketPrices[] = {0, -1, INT_MAX, -INT_MAX};

// Whether the process's outstanding-orders windows are fetching: then no order is asked of the
// host. Main thread only.
int s_bLocalOnly = 0;

// A null entry is neither a modification nor a cancellation, so both tests answer false for it.
bool IsModification(const OrderEntryRecord* e) {
    return e && e->operation == PresetOp::kOrderModification;
}
bool IsCancellation(const OrderEntryRecord* e) {
    return e && e->operation == PresetOp::kOrderCancellation;
}

// The time part is not asked for, and the blanks are taken out of the date, so a text such as "01
// JAN 2030" would become "01JAN2030".
QByteArray DateText(int32_t hostTime) {
    QByteArray date;
    gHandler.FormatHostDateTime(hostTime, &date, nullptr);
    date.replace(" ", "");
    return date;
}

// A stored price (negative for a buy) as the entry shows it.
QByteArray PriceText(int32_t price, bool buy, int decimals) {
    // The price is widened to 64 bits before its sign is turned, so that the negation cannot
    // overflow. A buy stored as -10050 goes to FormatPrice as 10050; a sell stored as 10050 goes
    // as it is.
    QByteArray out;
    gHandler.FormatPrice(double(buy ? -qint64(price) : qint64(price)), out, decimals, 1);
    return out.trimmed();
}

// The seconds are narrowed to a short, so a value above 32767 would not survive the conversion.
QByteArray MinSecText(int seconds) {
    QByteArray out;
    gHandler.FormatMinSec(short(seconds), out);
    return out;
}

// The field's size is deduced from the array itself, so a plain char pointer does not compile
// here.
template <std::size_t N> void SetNumber(char (&field)[N], qint64 value) {
    SetFieldText(field, QByteArray::number(value));
}

// A number can have several stored states; setting iLatestStatus picks the latest one. The rest of
// the key stays zero, so the lookup depends on these two members alone.
OrderTradeIndexB KeyOf(double number) {
    OrderTradeIndexB key{};
    key.dOrderNumber = number;
    key.iLatestStatus = kCurrent;
    return key;
}

} // namespace

// The value is shared by all requests of the process and is a plain flag, not a count: with two
// users of it, the first to set it to 0 ends the local-only mode for both.
void COrderRequest::SetLocalOnly(int on) {
    s_bLocalOnly = on;
}

int COrderRequest::LocalOnly() {
    return s_bLocalOnly;
}

// --- the rules ---

bool COrderRequest::StateRefuses(std::int16_t status, std::int16_t bookType, bool modification,
                                 bool auctionRule) {
    // One row per state that ends an order, with the message and field code reported for it. A
    // further final state needs a row here and a matching test in the callers that translate
    // m_nErrorMsgId into their result.
    struct Refusal {
        std::int16_t status;
        int messageId;
        int fieldCode;
    };
    static constexpr Refusal kRefusals[] = {
        {kFullyTraded, IDS_FETCH_FULLY_TRADED, Code::kFullyTraded},
        {kCancelledState, IDS_FETCH_CANCELLED, Code::kCancelled},
        {kNotInBook, IDS_FETCH_NOT_IN_BOOK, Code::kNotInBook},
    };
    // True means refused. It is the negation of what Fail returns, so this relies on Fail
    // answering false.
    for (const Refusal& r : kRefusals)
        if (status == r.status) return !Fail(r.messageId, r.fieldCode);
    // Checked after the states, so a cancelled auction order is reported as cancelled, not as an
    // auction order that cannot be modified. Callers that pass auctionRule as false skip this
    // rule.
    if (auctionRule && modification && bookType == EntryCode::kBookAuction)
        return !Fail(IDS_FETCH_AUCTION_NOT_MODIFIABLE, Code::kAuctionNotModifiable);
    return false;
}

bool COrderRequest::MemberRefuses(QByteArrayView orderMember, bool modification) {
    // The membership check applies to restriction class 4 alone; with another class, orders of
    // other members pass.
    if (gApp.GetRestrictionClass() != kMemberRestrictionClass) return false;
    // The whole ids without their trailing blanks: an empty or shorter stored id is another
    // member's too.
    if (TrimmedRight(orderMember) == TrimmedRight(OrderSession::MemberId(kMarketCD))) return false;
    if (modification)
        Fail(IDS_FETCH_MODIFY_OTHER_TM, Code::kModifyOfOtherMember);
    else
        Fail(IDS_FETCH_CANCEL_OTHER_TM, Code::kCancelOfOtherMember);
    win::MessageBeep(0);
    return true;
}

// The party that initiated an auction may not cancel its auction order. The rule needs all three
// conditions: a cancellation, the auction book and the participant type 'I'.
bool COrderRequest::InitiatorRefuses(const OrderTradeRecord& order, bool cancellation) {
    if (!cancellation || order.iBookType != EntryCode::kBookAuction ||
        order.cAuctionParticipantType != kInitiatorFlag)
        return false;
    Fail(IDS_FETCH_INITIATOR_CANCEL, Code::kInitiator);
    return true;
}

void COrderRequest::TakeContractToken(const OrderTradeRecord& order, bool ownSeries,
                                      OrderEntryRecord* entry) const {
    // The token is looked up by the contract's descriptor, built from the stored order. ownSeries
    // selects the order's own series, as the auction book's callers do; the regular book's step
    // asks with the fixed series "XX" instead.
    ContractKey key{};
    SetFieldText(key.instrumentName, FieldText(order.cInstrumentName));
    SetFieldText(key.symbol, FieldText(order.cSymbol));
    SetFieldText(key.series, ownSeries ? FieldText(order.cSeries) : QByteArrayView("XX"));
    key.expiryDate = order.lExpiryDate;
    key.strikePrice = order.lStrikePrice;
    SetFieldText(key.optionType, FieldText(order.cOptionType));
    key.caLevel = order.iCALevel;
    ContractRecord contract{};
    // Without a database or a matching contract the entry keeps the token it came with, and no
    // error is raised.
    if (gLocalDB && gLocalDB->GetSecRecordByDescriptor(key, &contract, kMarketCD) == 0)
        entry->token = contract.token;
}

// --- the fills ---

void COrderRequest::FillFromOrder(const OrderTradeRecord& o, OrderEntryRecord& e) {
    using StringTable::Load;
    // Writes over the caller's entry without clearing it first. Some fields are set in certain
    // branches only, such as account, goodTillDate, counterParty and triggerKind; where the branch
    // is not taken, the caller's value remains.
    const QByteArrayView symbol = FieldText(o.cSymbol);
    // A negative answer for the symbol's decimals is raised to 0 before it is used for formatting.
    const int decimals = std::max<int>(gHandler.GetSymbolDecimals(symbol), 0);
    const bool buy = o.iBuySell != EntryCode::kSell;
    const bool mit = o.iMITtype == 1;

    SetFieldText(e.instrument, FieldText(o.cInstrumentName));
    SetFieldText(e.symbol, symbol);
    SetFieldText(e.series, "");
    SetFieldText(e.expiry, DateText(o.lExpiryDate));
    // A negative strike is written as the literal "-1" and does not pass through FormatPrice, so
    // the symbol's decimals cannot change the text.
    if (o.lStrikePrice < 0) {
        SetFieldText(e.strike, "-1");
    } else {
        QByteArray strike;
        gHandler.FormatPrice(double(o.lStrikePrice), strike, decimals, 1);
        SetFieldText(e.strike, strike.trimmed());
    }
    SetFieldText(e.optionType, FieldText(o.cOptionType));
    e.level = o.iCALevel;
    e.side = buy ? EntryCode::kBuy : EntryCode::kSell;

    // The at-the-open test comes first because such an order may also carry one of the market
    // prices; tested later, it would be shown as an ordinary market order.
    if (o.cOrderType == kAtTheOpenKind) {
        e.priceKind = EntryCode::kAtTheOpen;
        SetFieldText(e.price, Load(IDS_OT_MARKET));
    } else if (std::find(std::begin(kMarketPrices), std::end(kMarketPrices), o.lPrice) !=
               std::end(kMarketPrices)) {
        // The raw stored price is compared, before the buy sign is removed, which is why the list
        // holds both INT_MAX and -INT_MAX.
        e.priceKind = EntryCode::kMarketPrice;
        SetFieldText(e.price, Load(IDS_OT_MARKET));
    } else {
        e.priceKind = EntryCode::kLimitPrice;
        SetFieldText(e.price, PriceText(o.lPrice, buy, decimals));
    }
    // The quantity offered is what is still open. With lVolume 500 and 300 remaining, quantity
    // becomes 300 and secondQuantity 500.
    SetNumber(e.quantity, o.lTotalVolRemaining);
    SetNumber(e.secondQuantity, o.lVolume);

    // An order whose account is the broker's own id is proprietary, and no account is written for
    // it. Any other account makes it a client order.
    if (FieldText(o.cBrokerId) == FieldText(o.cAccountNumber)) {
        e.accountKind = EntryCode::kProprietary;
    } else {
        e.accountKind = EntryCode::kClient;
        SetFieldText(e.account, FieldText(o.cAccountNumber));
    }

    switch (o.cDuration) {
    case '0':
        e.duration = EntryCode::kDay;
        break;
    case '2':
        e.duration = EntryCode::kGoodTillCancelled;
        break;
    case '1':
        e.duration = EntryCode::kIoc;
        break;
    default:
        // The codes '0', '1' and '2' are handled above; for the rest the size of lGoodTillDate
        // tells a date from a number of days.
        if (o.lGoodTillDate > kLastGoodForDays) {
            e.duration = EntryCode::kGoodTillDate;
            SetFieldText(e.goodTillDate, DateText(o.lGoodTillDate));
        } else {
            e.duration = EntryCode::kGoodForDays;
            // Three digits fill the field without a NUL after them.
            const QByteArray days = QByteArray::number(o.lGoodTillDate);
            std::memset(e.goodTillDays, 0, sizeof e.goodTillDays);
            std::memcpy(e.goodTillDays, days.constData(),
                        std::min(std::size_t(days.size()), sizeof e.goodTillDays));
        }
        break;
    }
    // Market-if-touched is tested before the book type, because such an order can sit in the
    // stop-loss book and would otherwise be given a stop-loss trigger. The book type further down
    // follows the same distinction.
    if (mit)
        e.triggerKind = EntryCode::kTriggerMarketIfTouched;
    else if (o.iBookType == EntryCode::kBookStopLoss)
        e.triggerKind = EntryCode::kTriggerStopLoss;
    if (o.iBookType == EntryCode::kBookNegotiated)
        SetFieldText(e.counterParty, TrimmedRight(FieldText(o.cOpBrokerId, 5)));
    if (o.iBookType == EntryCode::kBookSpecialTerms || o.iBookType == EntryCode::kBookStopLoss) {
        if (o.cAON == kAllOrNoneCondition) {
            e.specialTerms = EntryCode::kAllOrNone;
        } else if (o.iBookType == EntryCode::kBookStopLoss && o.lMinFillQty == 0) {
            // This must precede the minimum-fill test: a stop-loss order with condition '0' and no
            // minimum quantity would otherwise become a minimum-fill order of 0. The field gets
            // the resource text in place of a number.
            SetFieldText(e.minimumFill, Load(IDS_REPLY_MIN_FILL));
        } else if (o.cAON == kMinimumFillCondition) {
            e.specialTerms = EntryCode::kMinimumFill;
            SetNumber(e.minimumFill, o.lMinFillQty);
        }
    }
    // A zero disclosed volume is replaced by a resource text, as are a zero trigger price and
    // empty remarks below, so these fields do not always hold a number or the order's own text.
    if (o.lDisclosedVol != 0)
        SetNumber(e.disclosedQuantity, o.lDisclosedVol);
    else
        SetFieldText(e.disclosedQuantity, Load(IDS_REPLY_DISCLOSED));
    SetFieldText(e.triggerPrice, o.lTriggerPrice != 0 ? PriceText(o.lTriggerPrice, buy, decimals)
                                                      : Load(IDS_REPLY_TRIGGER_PRICE));
    e.openClose = o.cOpenClose;
    e.carriedFlag = o.cCoverUncover;
    const QByteArrayView remarks = FieldText(o.cOERemarks);
    // The view may point into a temporary made by Load. That lives until the end of this
    // statement, so the view must not be kept in a variable.
    SetFieldText(e.remarks, remarks.isEmpty() ? QByteArrayView(Load(IDS_REPLY_REMARKS)) : remarks);
    SetFieldText(e.participant, FieldText(o.cParticipant, 12));
    // A market-if-touched order gets its own book type when it is stored under stop-loss. For the
    // retail debt book the entry's book type is left as the caller set it.
    switch (o.iBookType) {
    case EntryCode::kBookStopLoss:
        e.bookType = mit ? EntryCode::kBookMarketIfTouched : EntryCode::kBookStopLoss;
        break;
    case EntryCode::kBookRetailDebt:
        break;
    default:
        e.bookType = o.iBookType;
        break;
    }
    e.marketWord = o.iSettlementPeriod;
    e.auctionByte = o.cAuctionParticipantType;
    // Both auction times come from the session's settings for the market, not from the stored
    // order.
    SetFieldText(e.auctionTime1, MinSecText(OrderSession::AuctionTime(kMarketCD, 0)));
    SetFieldText(e.auctionTime2, MinSecText(OrderSession::AuctionTime(kMarketCD, 1)));
    // The host checks the stamps of the order's latest confirmation: after a modification its
    // entry time is the modification's, not the first entry's the record keeps for the logs.
    e.carried[0] = o.lLastEntryDateTime != 0 ? o.lLastEntryDateTime : o.lEntryDateTime;
    e.carried[1] = o.lLastModified;
    e.carried[2] = o.lVolFilledToday;
    SetNumber(e.userCriterion, o.iTraderNum);
    SetNumber(e.branchCriterion, o.iUsrBranchNo);
    e.yesNoFlag = o.iInitiatedByControl == 'Y' ? 1 : 0;
    e.orderType = o.iBocColFlag;
}

// Starts from an empty record, so nothing of an earlier hand-over survives. The third leg receives
// just its open/close and cover flags, and the remaining quantity is set on the first leg alone.
void COrderRequest::FillHandOver(const SpdOrderRecord& o, SpreadDetailsRecord& r) {
    r = SpreadDetailsRecord{};
    // The instrument and symbol of a leg are stored in the order itself, outside the leg
    // structure, so they are passed separately. The 7 and 11 bound the reading of those two
    // fields.
    const auto leg = [](SpreadDetailsLeg& to, const char* instrument, const char* symbol,
                        const SpdOrderLeg& from) {
        SetFieldText(to.instrument, FieldText(instrument, 7));
        SetFieldText(to.symbol, FieldText(symbol, 11));
        SetFieldText(to.optionType, FieldText(from.cOptionType));
        to.expiry = from.lExpiryDate;
        to.strike = from.lStrikePrice;
        to.level = from.iCALevel;
        to.openClose = from.cOpenClose;
        to.cover = from.cCoverUncover;
    };
    leg(r.legs[0], o.cLeg1Instrument, o.cLeg1Symbol, o.leg1);
    leg(r.legs[1], o.cLeg2Instrument, o.cLeg2Symbol, o.leg2);
    r.legs[2].openClose = o.leg3.cOpenClose;
    r.legs[2].cover = o.leg3.cCoverUncover;
    r.legs[0].remaining = o.leg1.lTotalVolRemaining;
    r.orderNumber = o.dOrderNumber;
    // With a value of 2 the account stays empty, so the multi-leg window is not given an account
    // number for such an order.
    if (o.iProClient != 2) SetFieldText(r.account, FieldText(o.cAccountNumber));
    SetFieldText(r.participant, FieldText(o.cParticipant));
    SetFieldText(r.remarks, FieldText(o.cOERemarks));
    r.carried[0] = o.lEntryDateTime;
    r.carried[1] = o.lLastModified;
    r.carried[2] = o.leg1.lVolFilledToday;
    r.proClient = o.iProClient;
    r.allOrNone = o.cFillCondition == kAllOrNoneCondition ? 1 : 0;
    r.col = o.iColFlag;
    r.yesNo = o.cInitiatedByControl == 'Y' ? 1 : 0;
    int32_t difference = o.lPriceDifference;
    // The second leg's side decides the direction, and both sides are set from it. When that leg
    // is a buy the difference changes sign: a stored -150 is handed over as 150 with kind 0.
    // Otherwise 150 stays 150 with kind 1.
    if (o.leg2.iBuySell == EntryCode::kBuy) {
        r.kind = 0;
        r.legs[0].side = EntryCode::kSell;
        r.legs[1].side = EntryCode::kBuy;
        difference = -difference;
    } else {
        r.kind = 1;
        r.legs[0].side = EntryCode::kBuy;
        r.legs[1].side = EntryCode::kSell;
    }
    // The first leg's symbol supplies the decimals for the price difference, which is shown on
    // that leg.
    const int decimals = std::max<int>(gHandler.GetSymbolDecimals(FieldText(o.cLeg1Symbol, 11)), 0);
    QByteArray price;
    gHandler.FormatPrice(double(difference), price, decimals, 1);
    SetFieldText(r.legs[0].price, price.trimmed());
}

// --- the steps over the books ---

int COrderRequest::RegularBookStep(OrderEntryRecord* entry) {
    const OrderTradeIndexB key = KeyOf(entry->orderNumber);
    OrderTradeRecord order{};
    // An auction order found here counts as not found, which sends FetchOrderByNumber on to the
    // auction book.
    if (!gLocalDB || gLocalDB->GetOrdTrdByIndexB(&key, &order, kMarketCD) != 0 ||
        order.iBookType == EntryCode::kBookAuction) {
        Fail(IDS_FETCH_NOT_IN_BOOK, Code::kNotFound);
        return FetchResult::kNotFound;
    }
    const bool modification = IsModification(entry);
    // A refusal by state still answers kFilled: the order was found and the search must end. The
    // caller has to read m_nErrorMsgId to learn of the refusal, and the entry has not been filled
    // from the order.
    if (StateRefuses(order.iOrderTradeStatus, order.iBookType, modification, true))
        return FetchResult::kFilled;
    // The state is checked before the member, so another member's traded order is reported as
    // traded.
    if (MemberRefuses(FieldText(order.cBrokerId), modification)) return FetchResult::kRefused;
    if (InitiatorRefuses(order, IsCancellation(entry))) return FetchResult::kRefused;
    if (IsCancellation(entry)) TakeContractToken(order, false, entry);
    FillFromOrder(order, *entry);
    m_Entry = *entry;
    // -1 marks success. Without this reset a message left by an earlier step or fetch would be
    // taken for a refusal of this order by the callers that inspect m_nErrorMsgId.
    m_nErrorMsgId = -1;
    m_nErrorField = -1;
    return FetchResult::kFilled;
}

int COrderRequest::AuctionBookStep(OrderEntryRecord* entry) {
    const OrderTradeIndexB key = KeyOf(entry->orderNumber);
    OrderTradeRecord order{};
    if (!gLocalDB || gLocalDB->GetAuctionOrdTrdByIndexB(&key, &order, kMarketCD) != 0) {
        Fail(IDS_FETCH_NOT_IN_BOOK, Code::kNotFound);
        return FetchResult::kNotFound;
    }
    const bool modification = IsModification(entry);
    // The auction rule is switched off here and applied after the member and initiator checks, so
    // that modifying another member's auction order is refused for the member and not for the
    // book.
    if (StateRefuses(order.iOrderTradeStatus, order.iBookType, modification, false))
        return FetchResult::kFilled;
    if (MemberRefuses(FieldText(order.cBrokerId), modification)) return FetchResult::kRefused;
    if (InitiatorRefuses(order, IsCancellation(entry))) return FetchResult::kRefused;
    if (modification && order.iBookType == EntryCode::kBookAuction) {
        Fail(IDS_FETCH_AUCTION_NOT_MODIFIABLE, Code::kAuctionNotModifiable);
        return FetchResult::kFilled;
    }
    if (IsCancellation(entry)) TakeContractToken(order, true, entry);
    FillFromOrder(order, *entry);
    const QByteArray number = QByteArray::number(order.iAuctionNumber);
    // A longer number is left out rather than cut: 123456 is written, while 1234567 leaves the
    // field as it was.
    if (number.size() <= kAuctionNumberDigits) SetFieldText(entry->auctionNumber, number);
    m_Entry = *entry;
    m_nErrorMsgId = -1;
    m_nErrorField = -1;
    return FetchResult::kFilled;
}

int COrderRequest::SpreadStep(double number, int kind, SpreadDetailsRecord* handOver,
                              bool inquiry) {
    SpdOrderIndexB key{};
    key.dOrderNumber = number;
    key.iLatestStatus = kCurrent;
    SpdOrderRecord order{};
    // A spread record of the auction book is treated like one that is not held, and the search
    // goes on below.
    if (gLocalDB && gLocalDB->GetSpdOrderRecord(&key, &order, kMarketCD) == 0 &&
        order.iBookType != EntryCode::kBookAuction) {
        // Unlike the other two steps, a refusal by state answers kRefused here, and the hand-over
        // record is left untouched.
        if (StateRefuses(order.iOrderTradeStatus, order.iBookType, false, false))
            return FetchResult::kRefused;
        if (handOver) FillHandOver(order, *handOver);
        return FetchResult::kFilled;
    }
    // Tested before the user type, so in local-only mode a dealer too gets kLocalOnly. No message
    // is set on this path.
    if (s_bLocalOnly) return FetchResult::kLocalOnly;
    // A dealer's fetch ends here without an inquiry. The message set by the preceding book step
    // stays in place.
    if (inquiry && OrderSession::UserType(kMarketCD) == kUserTypeDealer)
        return FetchResult::kNotFound;
    // The order itself is not available on return. A posted inquiry sets the retrieving message,
    // any other answer the communications failure, and the answer is kept in m_nErrorField as
    // well.
    const int answer = GetHostTransaction()->SendOrderInquiry(number, kind);
    m_nErrorField = answer;
    m_nErrorMsgId =
        answer == FetchResult::kInquiryPosted ? IDS_STEP_RETRIEVING : IDS_COMMUNICATIONS_FAILED;
    return answer;
}

// --- the operations ---

int COrderRequest::FetchOrderByNumber(QByteArrayView number, OrderEntryRecord* entry,
                                      SpreadDetailsRecord* handOver) {
    // The book steps build their keys from entry->orderNumber, so it must be set first. Text that
    // is not a number converts to 0 and is then looked up as order 0.
    entry->orderNumber = number.toByteArray().toDouble();
    // Turns a book step's kFilled into the final answer. The message id is compared directly with
    // FetchResult values, so those must stay equal to the ids that StateRefuses reports.
    const auto refusal = [this](bool auctionRule) {
        const int id = m_nErrorMsgId;
        const bool refused = id == FetchResult::kFullyTraded || id == FetchResult::kCancelled ||
                             id == FetchResult::kNotInBook ||
                             (auctionRule && id == FetchResult::kAuctionNotModifiable);
        return refused ? id : FetchResult::kFilled;
    };
    int answer = RegularBookStep(entry);
    if (answer == FetchResult::kFilled) {
        m_SavedEntry = *entry;
        // The auction rule is not needed here, since the regular step has already answered
        // kNotFound for an auction order.
        return refusal(false);
    }
    // Another member's order stays refused; only an order the book does not hold is looked
    // for further.
    if (answer != FetchResult::kNotFound) return answer;
    answer = AuctionBookStep(entry);
    if (answer == FetchResult::kFilled) return refusal(true);
    if (answer != FetchResult::kNotFound) return answer;
    // An entry that is neither a modification nor a cancellation still leads to an inquiry, with
    // -1 as its kind.
    const int kind = IsModification(entry)   ? kOrderFetchModificationDetails
                     : IsCancellation(entry) ? kOrderFetchCancellationDetails
                                             : kNoInquiryKind;
    answer = SpreadStep(entry->orderNumber, kind, handOver, true);
    // A spread order found locally is announced as kMultiLeg, because its details are in handOver
    // and not in the entry. Other answers pass through unchanged.
    return answer == FetchResult::kFilled ? FetchResult::kMultiLeg : answer;
}

// Looks in the regular book alone and never asks the host. The result is 1 for a usable order, the
// message id for one refused by its state, and the step's own answer otherwise.
int COrderRequest::CheckOrderNumber(QByteArrayView number, OrderEntryRecord* entry) {
    entry->orderNumber = number.toByteArray().toDouble();
    const int answer = RegularBookStep(entry);
    if (answer != FetchResult::kFilled) return answer;
    m_SavedEntry = *entry;
    const int id = m_nErrorMsgId;
    return id == FetchResult::kFullyTraded || id == FetchResult::kCancelled ||
                   id == FetchResult::kNotInBook
               ? id
               : 1;
}

int COrderRequest::PrepareCancelByNumber(QByteArrayView number, OrderEntryRecord* entry) {
    entry->orderNumber = number.toByteArray().toDouble();
    // Searches the auction book alone. An order not found there, or refused for its member or
    // initiator, gives 0 here; the test below deals with refusals that arrive as kFilled.
    if (AuctionBookStep(entry) != FetchResult::kFilled) return 0;
    m_SavedEntry = *entry;
    const int id = m_nErrorMsgId;
    // This is a numeric range over string ids, so renumbering those resources changes which
    // refusals give 0. A successful step has left -1.
    return id >= IDS_FETCH_INITIATOR_CANCEL && id <= IDS_FETCH_AUCTION_NOT_MODIFIABLE &&
                   id != IDS_FETCH_CANCEL_OTHER_TM
               ? 0
               : 1;
}

int COrderRequest::FetchOrderForChange(QByteArrayView number, OrderEntryRecord* entry) {
    // The local result codes of this operation. The function also returns FetchResult values for
    // an order not found or refused, so callers meet both sets.
    constexpr int kRefusedByState = 0, kNotPosted = 1, kPosted = 2, kFetched = 3;
    entry->orderNumber = number.toByteArray().toDouble();
    const OrderTradeIndexB key = KeyOf(entry->orderNumber);
    OrderTradeRecord order{};
    if (!gLocalDB || gLocalDB->GetAuctionOrdTrdByIndexB(&key, &order, kMarketCD) != 0) {
        // The inquiry is for users other than dealers; a dealer gets the not-found refusal at
        // once.
        if (OrderSession::UserType(kMarketCD) == kUserTypeDealer) {
            Fail(IDS_FETCH_NOT_IN_BOOK, Code::kNotFound);
            return FetchResult::kNotFound;
        }
        // The kind is the cancellation one whatever the entry's operation. When the inquiry is
        // posted the entry holds just the number from this call, and 2 is returned instead of 3.
        const int answer =
            GetHostTransaction()->SendOrderInquiry(entry->orderNumber, kOrderFetchCancellationDetails);
        m_nErrorField = answer;
        const bool posted = answer == FetchResult::kInquiryPosted;
        m_nErrorMsgId = posted ? IDS_STEP_RETRIEVING : IDS_COMMUNICATIONS_FAILED;
        return posted ? kPosted : kNotPosted;
    }
    const bool modification = IsModification(entry);
    // With the auction rule off and no later check as in AuctionBookStep, modifying an auction
    // order is not refused for its book here.
    if (StateRefuses(order.iOrderTradeStatus, order.iBookType, modification, false))
        return kRefusedByState;
    if (MemberRefuses(FieldText(order.cBrokerId), modification)) return FetchResult::kRefused;
    if (InitiatorRefuses(order, IsCancellation(entry))) return FetchResult::kRefused;
    if (IsCancellation(entry)) TakeContractToken(order, true, entry);
    FillFromOrder(order, *entry);
    m_Entry = *entry;
    m_nErrorMsgId = -1;
    m_nErrorField = -1;
    return kFetched;
}

int COrderRequest::LookupOrderNumber(QByteArrayView number, SpreadDetailsRecord* handOver) {
    // 1 means that the spread order was in the local database and passed the state check. A posted
    // inquiry also gives 0, so the caller must look at m_nErrorMsgId to tell it from a refusal.
    return SpreadStep(number.toByteArray().toDouble(), kOrderFetchCancellationDetails, handOver, true) ==
                   FetchResult::kFilled
               ? 1
               : 0;
}
