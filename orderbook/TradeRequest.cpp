// Fetching one trade, checking its edit and sending its modification or cancellation. Every
// database read is of the currency-derivatives market.

#include "orderbook/TradeRequest.h"

#include "localdb/ClientRecords.h"
#include "localdb/GlobalHandlerDB.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/OrderTradeRecords.h"
#include "localdb/ParticipantRecords.h"
#include "orders/OrderSession.h"
#include "protocol/PendingList.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "responses/HostTransaction.h"
#include "responses/OrderEntryRecord.h"
#include "responses/RecordLines.h"
#include "services/GlobalHandler.h"
#include "services/HostSendTarget.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <algorithm>
#include <cstring>

namespace {

namespace Code = TradeErrorCode;
using namespace TradeKind;

// The market of every read, and its slot in the local database.
constexpr int16_t kTradeRequestSlot = kMarketCD;
// SendTradeInquiry's answer when the request was posted.
constexpr int kInquiryPosted = 0;
// The debarred-client table's answer for an account it holds.
constexpr int16_t kDebarredFound = -5;
// The contract key's selector of a derivative contract.
constexpr int16_t kDerivativeSelector = 99;
// Ids below 101 are checked as securities. Ids 201 to 1000 are looked up without a strike or
// option type, and the other ids from 101 up with both.
constexpr int16_t kFirstFutureId = 201;
constexpr int16_t kFirstOptionId = 1001;
constexpr int16_t kFirstDerivativeId = 101;
// Nine digits reach at most 999999999, which fits an int32_t.
constexpr qsizetype kQuantityDigits = 9;
constexpr char kAccountPlaceholder[] = "ACCOUNT";
constexpr char kParticipantPlaceholder[] = "PARTICIPANT";
// Symbols without decimals of their own show prices with seven.
constexpr int kDefaultDecimals = 7;

// Trimmed because the account and participant checks compare it with whole texts.
QByteArray MemberId() {
    return TrimmedRight(OrderSession::MemberId(kMarketCD)).toByteArray();
}

// TakeTrade asks this to decide whether ownership of a side has to be tested.
short MemberCategory() {
    return gApp.m_Sessions[kMarketCD].m_nMemberCategory;
}

bool IsOwnMember(const OrderTradeRecord& trade) {
    return TrimmedFieldText(trade.cBrokerId) == MemberId();
}

// Applied to both the edited and the fetched record, so that padding alone never counts as a
// change.
void CutBlanks(TradeChangeRecord& r) {
    SetFieldText(r.buyAccount, TrimmedFieldText(r.buyAccount));
    SetFieldText(r.sellAccount, TrimmedFieldText(r.sellAccount));
    SetFieldText(r.buyParticipant, TrimmedFieldText(r.buyParticipant));
    SetFieldText(r.sellParticipant, TrimmedFieldText(r.sellParticipant));
}

bool BuyIsOwn(int16_t ownSides) {
    return ownSides == kOwnBuy || ownSides == kOwnBoth;
}
bool SellIsOwn(int16_t ownSides) {
    return ownSides == kOwnSell || ownSides == kOwnBoth;
}

// The view's first() must not be asked for more than it holds, so a shorter text is returned
// whole.
QByteArrayView Head(QByteArrayView text, qsizetype n) {
    return text.first(std::min(n, text.size()));
}

// Only a negative answer falls back to the default; zero is a real count of decimals.
int TradeRequestDecimals(QByteArrayView symbol) {
    const int decimals = gHandler.GetSymbolDecimals(symbol);
    return decimals < 0 ? kDefaultDecimals : decimals;
}

} // namespace

// The text id -1 stands for no error and is then also the return value; otherwise the id of the
// loaded text is returned.
int CTradeRequestBase::GetError(QString& text, int& code) const {
    if (m_nErrorTextId == -1) {
        text.clear();
        code = Code::kNone;
        return -1;
    }
    text = StringTable::LoadString(uint16_t(m_nErrorTextId));
    code = m_nErrorCode;
    return m_nErrorTextId;
}

// Remembers the reason for GetError and returns false, which the int methods pass on as 0. That
// lets one return statement both record and report a failure.
bool CTradeRequest::Fail(int textId, int code) {
    m_nErrorTextId = textId;
    m_nErrorCode = code;
    return false;
}

// Tries the ordinary trades, then the auction trades, then the host. It returns 1 only when the
// record has been filled; 0 leaves the reason in GetError, and that includes a host inquiry still
// under way.
int CTradeRequest::FetchTrade(int32_t tradeNumber, TradeChangeRecord& record) {
    record.tradeNumber = tradeNumber;
    if (tradeNumber == 0) return Fail(IDS_REPLY_TRADE_NUMBER_ZERO, Code::kTradeNumberZero);
    OrderTradeRecord first{}, second{};
    int32_t found = 0;
    if (gLocalDB->ReadTrdIdxFillNo(kTradeRequestSlot, tradeNumber, &first, &second, &found) == 0) {
        const int taken = TakeTrade(tradeNumber, record, first, found ? &second : nullptr, false);
        // A refusal (0) ends the search as surely as a success (1). Only -1, undecided, goes on to
        // the auction trades and the host.
        if (taken >= 0) return taken;
    }
    // A refusal in here is not final: whatever error it leaves is replaced by one of the returns
    // below.
    if (FetchAuctionTrade(tradeNumber, record) == 1) return 1;
    // A dealer's search ends at the local database; the host is asked for other user types only.
    if (OrderSession::UserType(kMarketCD) == kUserDealer)
        return Fail(IDS_TRADE_NUMBER_INVALID, Code::kTradeNotFound);
    if (GetHostTransaction()->SendTradeInquiry(tradeNumber) != kInquiryPosted)
        return Fail(IDS_COMMUNICATIONS_FAILED, Code::kNotPosted);
    // Posting the inquiry is also reported as 0, with a progress text, because the trade is not
    // here yet. TakeReply makes a details reply the fetched trade.
    return Fail(IDS_STEP_RETRIEVING, Code::kRetrieving);
}

// Folds refused and undecided into 0. Passing true for anyUser lets managers take a one-sided
// auction trade as well.
int CTradeRequest::FetchAuctionTrade(int32_t tradeNumber, TradeChangeRecord& record) {
    OrderTradeRecord first{}, second{};
    int32_t found = 0;
    if (gLocalDB->ReadTrdIdxFillNoAuction(kTradeRequestSlot, tradeNumber, &first, &second,
                                          &found) != 0)
        return 0;
    return TakeTrade(tradeNumber, record, first, found ? &second : nullptr, true) == 1 ? 1 : 0;
}

// Returns 1 when the trade is taken, 0 when it is refused with an error set, and -1 when this
// source does not settle the matter. The record may already be partly filled in the last two
// cases.
int CTradeRequest::TakeTrade(int32_t tradeNumber, TradeChangeRecord& record,
                             const OrderTradeRecord& first, const OrderTradeRecord* second,
                             bool anyUser) {
    // Defaults for a side that no record describes; they must be set before TakeSide overwrites
    // those it knows.
    record.buyOpenClose = record.sellOpenClose = 'O';
    record.buyCover = record.sellCover = 'U';
    // Ownership is tested only for members of this category; for others both sides count as their
    // own.
    const bool byMember = MemberCategory() == kMemberCategory4;
    TakeSide(record, first);
    const bool firstOwn = !byMember || IsOwnMember(first);
    bool secondOwn = false;
    // The stored side is used directly as an ownSides value, so 1 must equal kOwnBuy and 2
    // kOwnSell. It stays so when the second record is absent or belongs to another member.
    record.ownSides = first.iBuySell;
    if (second) {
        TakeSide(record, *second);
        secondOwn = !byMember || IsOwnMember(*second);
        if (firstOwn && secondOwn)
            record.ownSides = kOwnBoth;
        else if (secondOwn)
            record.ownSides = second->iBuySell; // only the member's own side may be edited
    }
    if (!firstOwn && !secondOwn) {
        Fail(record.requestKind == kModification ? IDS_FETCH_MODIFY_OTHER_TM
                                                 : IDS_FETCH_CANCEL_OTHER_TM,
             Code::kOtherMember);
        return 0;
    }
    const short userType = OrderSession::UserType(kMarketCD);
    const bool manager = userType == kUserCorpMgr || userType == kUserBrMgr;
    // A manager with only one side of an ordinary trade falls through to -1, which sends
    // FetchTrade on to the auction trades and the host.
    if ((record.ownSides == kOwnBoth || !manager || anyUser) && first.lFillNumber == tradeNumber) {
        if (first.iOrderTradeStatus == OrderKind::kTradeCancelled) {
            Fail(IDS_TRADE_ALREADY_CANCELLED, Code::kCancelled);
            return 0;
        }
        // Only the first record is built in full; the second one's account, participant and flags
        // are already in place from TakeSide.
        BuildFromTrade(first, record);
        // The copy is the baseline: Validate measures the edit against it, and a modification is
        // sent together with it.
        m_Fetched = record;
        return 1;
    }
    return -1;
}

// Writes only the fields of the trade's own side, so two calls with opposite sides fill one record
// without disturbing each other. A side other than 1 or 2 changes nothing.
void CTradeRequest::TakeSide(TradeChangeRecord& record, const OrderTradeRecord& trade) {
    if (trade.iBuySell == 1) {
        record.buyOpenClose = trade.cOpenClose;
        record.buyCover = trade.cCoverUncover;
        CopyFieldText(record.buyAccount, trade.cAccountNumber);
        CopyFieldText(record.buyParticipant, trade.cParticipant);
    } else if (trade.iBuySell == 2) {
        record.sellOpenClose = trade.cOpenClose;
        record.sellCover = trade.cCoverUncover;
        CopyFieldText(record.sellAccount, trade.cAccountNumber);
        CopyFieldText(record.sellParticipant, trade.cParticipant);
    }
}

// Fills the fields common to both sides and those of this trade's side. Of the other side it sets
// only the member, so what TakeSide stored there survives.
void CTradeRequest::BuildFromTrade(const OrderTradeRecord& trade, TradeChangeRecord& record) {
    const QByteArray quantity = QByteArray::number(trade.lFillQty);
    SetFieldText(record.quantity, quantity);
    // The quantity is kept twice: one copy to be edited, the other to stay as fetched.
    SetFieldText(record.fetchedQuantity, quantity);
    record.fetchedQuantityValue = trade.lFillQty;
    record.fetchedPrice = trade.lFillPrice;
    record.tradeNumber = trade.lFillNumber;
    const QByteArrayView symbol = FieldText(trade.cSymbol);
    const int decimals = TradeRequestDecimals(symbol);
    SetFieldText(record.price, PriceText(trade.lFillPrice, decimals));
    // The trade's own broker becomes the member of its side, and the opposite broker that of the
    // other side.
    if (trade.iBuySell == 2) {
        CopyFieldText(record.sellMember, trade.cBrokerId);
        CopyFieldText(record.buyMember, trade.cOpBrokerId);
        CopyFieldText(record.sellAccount, trade.cAccountNumber);
        CopyFieldText(record.sellParticipant, trade.cParticipant);
        record.sellOpenClose = trade.cOpenClose;
        record.sellCover = trade.cCoverUncover;
    } else {
        CopyFieldText(record.buyMember, trade.cBrokerId);
        CopyFieldText(record.sellMember, trade.cOpBrokerId);
        CopyFieldText(record.buyAccount, trade.cAccountNumber);
        CopyFieldText(record.buyParticipant, trade.cParticipant);
        record.buyOpenClose = trade.cOpenClose;
        record.buyCover = trade.cCoverUncover;
    }
    SetFieldText(record.instrument, Head(FieldText(trade.cInstrumentName), 6));
    SetFieldText(record.symbol, Head(symbol, 10));
    QByteArray expiry;
    gHandler.FormatHostDateTime(trade.lExpiryDate, &expiry, nullptr);
    SetFieldText(record.expiry, expiry.replace(" ", ""));
    // A negative strike becomes the plain marker -1 instead of being scaled like a price.
    SetFieldText(record.strike, trade.lStrikePrice < 0 ? QByteArray("-1")
                                                       : PriceText(trade.lStrikePrice, decimals));
    SetFieldText(record.optionType, Head(FieldText(trade.cOptionType), 2));
    // Keeps the last decimal digit only: 12 becomes 2.
    SetFieldText(record.marketType, QByteArray::number(trade.iMarketType % 10));
    SetFieldText(record.userId, QByteArray::number(OrderSession::UserId(kMarketCD)));
}

// Works on its own copy, so trimming and the series set by the contract checks never reach the
// caller. The contract comes first because the quantity check reads its lots from m_Contract. On
// failure the error stays set, and Send then refuses.
int CTradeRequest::Validate(TradeChangeRecord record) {
    m_nErrorTextId = -1;
    m_nErrorCode = Code::kNone;
    CutBlanks(record);
    CutBlanks(m_Fetched);
    // A cancellation changes no values and is accepted unchecked. Any other kind also returns 1
    // but leaves m_Edited alone.
    if (record.requestKind != kModification) {
        if (record.requestKind == kCancellation) m_Edited = record;
        return 1;
    }
    const bool security =
        OrderSession::InstrumentId(FieldText(record.instrument)) < kFirstDerivativeId;
    if (!(security ? CheckSecurityContract(record) : CheckDerivativeContract(record))) return 0;
    if (IsUnchanged(record)) return Fail(IDS_TRADE_UNCHANGED, Code::kUnchanged);
    // Must precede CheckQuantity, which reads the quantity from m_Edited and not from the local
    // record.
    m_Edited = record;
    if (!CheckQuantity()) return 0;
    return CheckSides(record) ? 1 : 0;
}

// Checks accounts and participants alone; m_Edited and m_Fetched are not changed, so this does not
// prepare a Send.
int CTradeRequest::ValidateAccounts(TradeChangeRecord record) {
    m_nErrorTextId = -1;
    m_nErrorCode = Code::kNone;
    CutBlanks(record);
    return CheckSides(record) ? 1 : 0;
}

// Only the sides named by ownSides are checked, the buy side first. The first failure ends the
// check, so GetError reports that one.
bool CTradeRequest::CheckSides(const TradeChangeRecord& record) {
    if (BuyIsOwn(record.ownSides) &&
        (!CheckAccount(kOwnBuy, FieldText(record.buyParticipant), FieldText(record.buyAccount)) ||
         !CheckParticipant(kOwnBuy, FieldText(record.buyParticipant))))
        return false;
    if (SellIsOwn(record.ownSides) &&
        (!CheckAccount(kOwnSell, FieldText(record.sellParticipant),
                       FieldText(record.sellAccount)) ||
         !CheckParticipant(kOwnSell, FieldText(record.sellParticipant))))
        return false;
    return true;
}

// Leaves the contract in m_Contract for the lot and quantity checks. A record that is found but
// has a token below 1 is refused with an error of its own.
bool CTradeRequest::FindContract(ContractKey key) {
    if (gLocalDB->GetSecRecordByDescriptor(key, &m_Contract, kTradeRequestSlot) != 0)
        return Fail(IDS_TRADE_INVALID_SECURITY, Code::kContract);
    if (m_Contract.token < 1) return Fail(IDS_TRADE_CONTRACT_NOT_IN_MARKET, Code::kContractMarket);
    return true;
}

// The instrument name is validated by itself first, so a bad name and a contract that does not
// exist give different texts.
bool CTradeRequest::CheckDerivativeContract(TradeChangeRecord& record) {
    InstrumentName name{};
    SetFieldText(name.name, FieldText(record.instrument));
    InstrumentRecord instrument{};
    if (gLocalDB->ValidateInstrument(name, &instrument) != 0)
        return Fail(IDS_ORDER_CONTRACT_INVALID, Code::kContract);
    ContractKey key{};
    CopyFieldText(key.instrumentName, record.instrument);
    CopyFieldText(key.symbol, record.symbol);
    SetFieldText(record.series, "XX");
    SetFieldText(key.series, "XX");
    key.expiryDate = int32_t(gHandler.ParseExpiryDate(record.expiry));
    const int16_t id = OrderSession::InstrumentId(FieldText(record.instrument));
    // A contract in this range is keyed with strike -1 and option type XX, whatever the record
    // holds in those fields.
    if (id >= kFirstFutureId && id < kFirstOptionId) {
        key.strikePrice = -1;
        SetFieldText(key.optionType, "XX");
    } else {
        QByteArray strike = FieldText(record.strike).toByteArray();
        // The conversion rewrites the text in place as the whole number that the key needs. Text
        // it rejects gives strike 0, and the contract lookup then decides.
        key.strikePrice = gHandler.ToImpliedDecimalText(strike) ? strike.toInt() : 0;
        SetFieldText(key.optionType, FieldText(record.optionType));
    }
    key.caLevel = kDerivativeSelector;
    return FindContract(key);
}

// Uses the fixed series GS; expiry and strike stay zero in the key, unlike the -1 strike of a
// future.
bool CTradeRequest::CheckSecurityContract(TradeChangeRecord& record) {
    ContractKey key{};
    CopyFieldText(key.instrumentName, record.instrument);
    CopyFieldText(key.symbol, record.symbol);
    SetFieldText(record.series, "GS");
    SetFieldText(key.series, "GS");
    SetFieldText(key.optionType, "XX");
    return FindContract(key);
}

// Looks at the quantity and at the sides the member owns. A difference on the other side does not
// count, since it cannot be edited.
bool CTradeRequest::IsUnchanged(const TradeChangeRecord& r) const {
    const TradeChangeRecord& f = m_Fetched;
    // Compared as numbers, so a different spelling of the same quantity is no change.
    if (TextNumber(FieldText(r.quantity)) != TextNumber(FieldText(f.quantity))) return false;
    const auto sameBuy = [&] {
        return r.buyOpenClose == f.buyOpenClose && r.buyCover == f.buyCover &&
               FieldText(r.buyAccount) == FieldText(f.buyAccount) &&
               FieldText(r.buyParticipant) == FieldText(f.buyParticipant);
    };
    const auto sameSell = [&] {
        return r.sellOpenClose == f.sellOpenClose && r.sellCover == f.sellCover &&
               FieldText(r.sellAccount) == FieldText(f.sellAccount) &&
               FieldText(r.sellParticipant) == FieldText(f.sellParticipant);
    };
    if (r.ownSides == kOwnBuy) return sameBuy();
    if (r.ownSides == kOwnSell) return sameSell();
    return sameBuy() && sameSell();
}

// The text is checked before anything converts it: one to nine digits, with no sign or blank.
// Lots, the fetched quantity, zero and the contract's upper limit follow in that order, and the
// first failure is the one reported.
bool CTradeRequest::CheckQuantity() {
    const QByteArrayView text = FieldText(m_Edited.quantity);
    if (text.isEmpty() || text.size() > kQuantityDigits ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return Fail(IDS_ORDER_QUANTITY_INVALID, Code::kQuantityText);
    if (!CheckLot(m_Contract.regularLot)) return false;
    const int32_t quantity = TextNumber(text);
    // An equal quantity passes, so an edit may change only an account, a participant or a flag.
    if (quantity > TextNumber(FieldText(m_Fetched.quantity)))
        return Fail(IDS_TRADE_QUANTITY_RAISED, Code::kQuantityRaised);
    // Reached with zero only if the minimum lot is not positive; otherwise CheckLot has already
    // refused it.
    if (quantity == 0) return Fail(IDS_ORDER_QUANTITY_MISSING, Code::kQuantityText);
    if (double(quantity) > m_Contract.value96)
        return Fail(IDS_ORDER_QUANTITY_OVER_CAPITAL, Code::kIssuedCapital);
    return true;
}

// Multiples are counted from the minimum lot, not from zero. With a minimum of 100 and a regular
// lot of 50, 250 passes because 150 divides evenly, while 220 leaves 20 and is refused.
int CTradeRequest::CheckLot(int32_t regularLot) {
    const int32_t quantity = TextNumber(FieldText(m_Edited.quantity));
    const int32_t minimumLot = m_Contract.contractValue;
    if (quantity < minimumLot) return Fail(IDS_ORDER_QUANTITY_BELOW_MIN_LOT, Code::kMinimumLot);
    // A contract without a regular lot imposes no multiple.
    if (regularLot > 0 && (quantity - minimumLot) % regularLot != 0)
        return Fail(IDS_ORDER_QUANTITY_NOT_LOT, Code::kLotMultiple);
    return 1;
}

// The side chooses only which error code is reported, so the window can tell the buy field from
// the sell field.
bool CTradeRequest::CheckAccount(int side, QByteArrayView participant, QByteArrayView account) {
    const QByteArray member = MemberId();
    const bool buy = side == kOwnBuy;
    // The member's own account goes only with the member as participant.
    if (account == member && participant != member)
        return Fail(IDS_ORDER_PROPRIETARY_FOR_PARTICIPANT,
                    buy ? Code::kBuyParticipant : Code::kSellParticipant);
    if (account.compare(kAccountPlaceholder, Qt::CaseInsensitive) == 0)
        return Fail(IDS_TRADE_ACCOUNT_MISSING, buy ? Code::kBuyAccount : Code::kSellAccount);
    // The table is searched only when the session says there are debarred clients.
    if (OrderSession::DebarredClients() && !CheckNotDebarred(account))
        return Fail(IDS_ORDER_ACCOUNT_DEBARRED, buy ? Code::kBuyAccount : Code::kSellAccount);
    return true;
}

// The key joins account and member. Only the found answer blocks the account; any other answer
// lets it pass.
bool CTradeRequest::CheckNotDebarred(QByteArrayView account) const {
    ClientKey key{};
    SetFieldText(key.accountNumber, account);
    SetFieldText(key.memberId, MemberId());
    return gLocalDB->FindDebarredClient(key) != kDebarredFound;
}

bool CTradeRequest::CheckParticipant(int side, QByteArrayView participant) {
    // The member itself needs no entry in the participant table.
    if (participant == MemberId()) return true;
    const bool buy = side == kOwnBuy;
    ParticipantKey key{};
    key.market = kMarketCD;
    SetFieldText(key.participantId, participant);
    ParticipantRecord rec{};
    if (gLocalDB->GetParticpantInfo(key, &rec) != 0)
        return Fail(IDS_ORDER_PARTICIPANT_INVALID,
                    buy ? Code::kBuyParticipant : Code::kSellParticipant);
    // A participant that exists but has status S gets a different text and code from an unknown
    // one.
    if (rec.status == 'S')
        return Fail(IDS_ORDER_PARTICIPANT_INACTIVE,
                    buy ? Code::kBuyParticipantInactive : Code::kSellParticipantInactive);
    return true;
}

// Sends what the last Validate accepted. A remembered error stops it, including the progress state
// FetchTrade leaves, so Validate must have cleared that first. A modification also takes the
// fetched trade along; a cancellation needs only the edited one.
int CTradeRequest::Send(bool auction) {
    if (m_nErrorTextId != -1) return 0;
    CHostTransaction* host = GetHostTransaction();
    if (m_Edited.requestKind == kCancellation)
        return auction ? host->SendAuctionTradeCancellation(m_Edited)
                       : host->SendTradeCancellation(m_Edited);
    if (m_Edited.requestKind == kModification)
        return auction ? host->SendAuctionTradeModification(m_Edited, m_Fetched)
                       : host->SendTradeModification(m_Edited, m_Fetched);
    return 0;
}

int CTradeRequest::SendForDerivative() {
    return Send(false);
}

// Securities go out through the auction requests, derivatives through the ordinary ones.
int CTradeRequest::SendForSecurity() {
    return Send(true);
}

// Checks an account that has no side yet, so errors carry the buy side's codes. Unlike
// CheckAccount, it refuses an empty account and the member's own in every case.
int CTradeRequest::CheckNewAccount(QByteArrayView account) {
    m_nErrorTextId = -1;
    m_nErrorCode = Code::kNone;
    if (account.isEmpty() || account == kAccountPlaceholder)
        return Fail(IDS_TRADE_ACCOUNT_MISSING, Code::kBuyAccount);
    if (account == MemberId()) return Fail(IDS_ORDER_ACCOUNT_IS_MEMBER, Code::kBuyAccount);
    if (OrderSession::DebarredClients() && !CheckNotDebarred(account))
        return Fail(IDS_ORDER_ACCOUNT_DEBARRED, Code::kBuyAccount);
    return 1;
}

// As with the account, no side is known and the buy side's codes are used. Empty and placeholder
// text are refused before the table is read.
int CTradeRequest::CheckNewParticipant(QByteArrayView participant) {
    m_nErrorTextId = -1;
    m_nErrorCode = Code::kNone;
    if (participant.isEmpty() || participant == kParticipantPlaceholder)
        return Fail(IDS_ORDER_PARTICIPANT_INVALID, Code::kBuyParticipant);
    return CheckParticipant(kOwnBuy, participant) ? 1 : 0;
}

// The request names the user logged on now, whoever the record carried, and the change is made in
// a copy so the caller's trade stays as it was.
void CTradeRequest::BuildChangeRequest(const TradeChangeRecord& trade, bool modification,
                                       TradeModMessage& out) {
    TradeChangeRecord sent = trade;
    SetFieldText(sent.userId, QByteArray::number(OrderSession::UserId(kMarketCD)));
    CHostTransaction::BuildTradeModMessage(sent, modification, false, out);
    const QByteArrayView instrument = Head(FieldText(trade.instrument), sizeof out.cInstrument);
    // Replaces what the builder put in the instrument field: the text is cut to the field's size
    // and the rest is filled with zero bytes.
    std::memset(out.cInstrument, 0, sizeof out.cInstrument);
    std::memcpy(out.cInstrument, instrument.data(), size_t(instrument.size()));
}

// Over a TCP link the request must first get leave to go, and may be queued instead; without such
// a link it is posted to the window directly.
CTradeRequest::Sent CTradeRequest::SendChangeRequest(const TradeChangeRecord& trade,
                                                     bool modification, CPendingList& pending) {
    TradeModMessage request;
    BuildChangeRequest(trade, modification, request);
    const int length = int(sizeof request);
    win::CMsgTarget* window = gHandler.GetInteractiveWindow(kMarketCD);
    const auto* link = dynamic_cast<const CHostSendTarget*>(window);
    // The cast gives null when there is no window or it is of another kind, and the queue is then
    // skipped.
    if (link && link->HasTcpLink()) {
        const int before = pending.GetCount();
        // Growth of the pending list tells a queued request from a failed one: from 2 entries to 3
        // is Queued, still 2 is Failed.
        if (gHandler.CanSendElseQueue(&request, &pending, length, kMarketCD, true) != 1)
            return pending.GetCount() > before ? Sent::Queued : Sent::Failed;
    }
    return gHandler.PostDataMessage(window, Msg::SendRequest, 0, &request, length) ? Sent::Posted
                                                                                   : Sent::Failed;
}

// The record is copied in before the call and back after it, so fields the interpreter leaves
// alone keep their values.
int CTradeRequest::InterpretReply(QByteArrayView reply, TradeChangeRecord& record,
                                  SpreadDetailsRecord& order, int& code, QString& text) {
    text.clear();
    // The interpreter reads a trade's details into its entry area, which has the trade
    // record's size.
    OrderEntryRecord entry;
    // Both copies move whole objects; with unequal sizes one of them would run past its end.
    static_assert(sizeof entry == sizeof record);
    std::memcpy(&entry, &record, sizeof entry);
    const int result = GetHostTransaction()->ProcessOrderReply(reply, &entry, &order, &code, &text);
    std::memcpy(&record, &entry, sizeof record);
    return result;
}

// Only a trade details reply becomes the new baseline for Validate and Send. After other replies
// m_Fetched still holds the trade fetched before.
int CTradeRequest::TakeReply(QByteArrayView reply, TradeChangeRecord& record,
                             SpreadDetailsRecord& order, int& code, QString& text) {
    const int result = InterpretReply(reply, record, order, code, text);
    if (code == TransCode::TradeDetailsReply) m_Fetched = record;
    return result;
}
