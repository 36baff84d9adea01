// The requests that cancel many orders at once (the count of one contract's orders and the quick
// cancellation) and the trade window's requests (the trade inquiry, trade modification and
// cancellation). None carries a request sequence number.

#include "platform/win/MessageQueue.h"
#include "platform/win/MsgTarget.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "responses/HostTransaction.h"
#include "responses/OrderEntryRecord.h"
#include "responses/OrderMessages.h"
#include "responses/OrderReplies.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"

#include <cstring>

namespace {

// Fills fixed-layout request messages from order criteria, trade records and the session, and
// posts them to the host through PostRequest. Each message is cleared before it is filled, so a
// criterion left out reaches the wire as zero or NUL; body numbers then go through ToWire and
// texts are blank-padded. The two cancel requests set the cancel-count switch before they build
// and post. Trade modifications and cancellations, auction or not, run through SendTradeChange,
// which also keeps the changed-field bits that TradeModFlags hands out later.
constexpr int16_t kAuctionBook = 7;
constexpr int16_t kAllBooks = 8;
constexpr int16_t kMarketIfTouchedBook = 10;
constexpr int16_t kStopLossBook = 3;
constexpr int16_t kProprietary = 1;
constexpr int16_t kClient = 2;
constexpr int16_t kColOrder = 1;
// The pro/client word of the wire.
constexpr int16_t kWireClient = 1;
// The wire numbers the two kinds the other way round from the account kinds above: proprietary is
// 1 there and 2 here, client is 2 there and 1 here. The two sets must not be mixed.
constexpr int16_t kWireProprietary = 2;
constexpr int16_t kWireBoth = 3;
// Zero stands for success in this pair, while the other senders here return 1 when the request was
// posted and 0 when not.
constexpr int kTradeInquiryPosted = 0;
constexpr int kTradeInquiryNotPosted = 3;
constexpr uint8_t kColFlag = 0x08;

#pragma pack(push, 1)
// Packed to one byte, so the filler is spelled out: the 40-byte header, 4, 2 and 5 bytes end at
// 51, and zero51 brings iBranchId to the even offset 52.
struct TradeInquiryMessage {
    MessageHeader header;
    int32_t lFillNumber;
    int16_t iUserType;
    char cBrokerId[5];
    uint8_t zero51;
    int16_t iBranchId;
};
static_assert(sizeof(TradeInquiryMessage) == 54);
static_assert(offsetof(TradeInquiryMessage, iBranchId) == 52);
#pragma pack(pop)

// The book type the requests send: the books as they are, market-if-touched as stop loss.
int16_t SentBook(int16_t book) {
    // Books 1 to 8 pass unchanged, 10 becomes 3, and the rest, 9 among them, become 0. Since 10
    // and 3 then look alike, each builder marks market-if-touched in a field of its own.
    if (book >= 1 && book <= kAllBooks) return book;
    return book == kMarketIfTouchedBook ? kStopLossBook : 0;
}

int16_t WireProClient(int16_t accountKind) {
    // A kind that is neither proprietary nor client, such as 0, goes out as 3, for both.
    return accountKind == kProprietary ? kWireProprietary
           : accountKind == kClient    ? kWireClient
                                       : kWireBoth;
}

// The account area holds the account and, after its NUL, a second text: the account a client
// criterion stands for when its field shows a prompt.
QByteArrayView SecondAccountText(const OrderEntryRecord& c) {
    // With the area holding "AB1", a NUL and "XY2", first has 3 characters, at is 4 and the result
    // is "XY2". A first text that fills the area, or leaves room only for its NUL, gives an empty
    // view instead of a read past the end.
    const QByteArrayView first = FieldText(c.accountCriterion);
    const std::size_t at = std::size_t(first.size()) + 1;
    if (at >= sizeof c.accountCriterion) return {};
    return FieldText(c.accountCriterion + at, sizeof c.accountCriterion - at);
}

// The account a criteria record sends: a client's account or, for a prompt, the area's second
// text; blanks when that is all it names.
void PutCriteriaAccount(char (&field)[10], const OrderEntryRecord& c, bool prompt) {
    // With prompt set, both views are the second text, so the comparison holds and the field goes
    // out blank. Without it the first text is sent, unless it equals the second one.
    const QByteArrayView second = SecondAccountText(c);
    QByteArrayView account = FieldText(c.accountCriterion);
    if (prompt) account = second;
    SetPaddedText(field, account == second ? QByteArrayView() : account);
}

// The header carries the symbol's first two characters. A shorter symbol is filled with blanks, so
// "M" gives 'M' and ' ', and an empty one gives two blanks.
void PutHeaderSymbol(MessageHeader& header, QByteArrayView symbol) {
    header.twoChars[0] = symbol.size() > 0 ? symbol[0] : ' ';
    header.twoChars[1] = symbol.size() > 1 ? symbol[1] : ' ';
}

// "-1" is the mark for no strike and must reach the wire as exactly -1, so it is kept away from
// the price conversion in ImpliedUnits.
int32_t StrikeUnits(QByteArrayView strike) {
    return strike == "-1" ? -1 : CHostTransaction::ImpliedUnits(strike);
}

} // namespace

// The interactive window is optional: when the callback is not set, a null window is passed on.
// The length must be the full size of the message, header included.
bool CHostTransaction::PostRequest(const void* request, int length) const {
    const win::CMsgTarget* window =
        m_inputs.interactiveWindow ? m_inputs.interactiveWindow() : nullptr;
    return gHandler.PostDataMessage(window, Msg::SendRequest, 0, request, length) != 0;
}

int CHostTransaction::SendTradeInquiry(int32_t fillNumber) {
    const HostSession session = Session();
    TradeInquiryMessage m;
    std::memset(&m, 0, sizeof m);
    m.header.transCode = TransCode::TradeInquiry;
    m.header.length = int16_t(sizeof m);
    // An inquiry names no symbol, so the two header characters that the cancel requests fill from
    // the symbol are blank here.
    m.header.twoChars[0] = ' ';
    m.header.twoChars[1] = ' ';
    m.lFillNumber = ToWire(fillNumber);
    m.iUserType = ToWire(session.userType);
    SetPaddedText(m.cBrokerId, FieldText(session.brokerId));
    m.iBranchId = ToWire(session.branchId);
    return PostRequest(&m, int(sizeof m)) ? kTradeInquiryPosted : kTradeInquiryNotPosted;
}

// --- cancelling many orders ---

void CHostTransaction::BuildQuickCancelRequest(const OrderEntryRecord& c, OrderMessage& m) const {
    using StringTable::Load;
    const HostSession session = Session();
    // Clearing comes first because several fields below are written only under a condition; the
    // others must go out as zero, not as what the stack held.
    std::memset(&m, 0, sizeof m);
    m.header.transCode = TransCode::QuickCancelRequest;
    m.header.length = int16_t(sizeof m);
    PutHeaderSymbol(m.header, FieldText(c.symbol));
    m.cAuctionByte = ' ';
    m.cModifier = ' ';
    // A criterion is sent only when its text is not the field's empty-field text. The order
    // window's expiry prompt names no expiry either.
    const auto given = [](QByteArrayView text, std::initializer_list<QByteArray> prompts) {
        // A prefix is enough for a match, so a field that holds the prompt followed by other
        // characters still counts as not given.
        for (const QByteArray& prompt : prompts)
            if (text.startsWith(prompt)) return false;
        return true;
    };
    const QByteArrayView instrument = FieldText(c.instrument);
    const QByteArrayView symbol = FieldText(c.symbol);
    const QByteArrayView expiry = FieldText(c.expiry);
    const QByteArrayView strike = FieldText(c.strike);
    const QByteArrayView optionType = FieldText(c.optionType);
    m.lToken = ToWire(c.token);
    SetPaddedText(m.contract.instrument,
                  given(instrument, {Load(IDS_QC_INSTRUMENT_EMPTY)}) ? instrument : "");
    SetPaddedText(m.contract.symbol, given(symbol, {Load(IDS_QC_SYMBOL_EMPTY)}) ? symbol : "");
    // Three results are possible: 0 when no expiry is given, -1 for the auction book whatever date
    // was given, and the parsed date otherwise.
    if (given(expiry, {Load(IDS_QC_EXPIRY_EMPTY), Load(IDS_DATE_PLACEHOLDER)}))
        m.contract.expiry =
            ToWire(c.bookType == kAuctionBook
                       ? int32_t(-1)
                       : int32_t(gHandler.ParseExpiryDate(expiry.toByteArray().constData())));
    // A strike not given stays 0, which differs from the -1 that a given "-1" sends.
    if (given(strike, {Load(IDS_QC_STRIKE_EMPTY)})) m.contract.strike = ToWire(StrikeUnits(strike));
    SetPaddedText(m.contract.optionType,
                  given(optionType, {Load(IDS_QC_OPTION_EMPTY)}) ? optionType : "");
    SetPaddedText(m.cOpBrokerId, "");
    // Proprietary orders go under the member's own code, so the broker id takes the account's
    // place. For a client, the placeholder and the bare word "CLI" both count as a prompt. A
    // request for both kinds passes prompt as true and so names no account.
    if (c.accountKind == kProprietary) {
        SetPaddedText(m.cAccount, FieldText(session.brokerId));
    } else if (c.accountKind == kClient) {
        const QByteArrayView account = FieldText(c.accountCriterion);
        PutCriteriaAccount(m.cAccount, c,
                           account == Load(IDS_ACCOUNT_PLACEHOLDER) || account == "CLI");
    } else {
        PutCriteriaAccount(m.cAccount, c, true);
    }
    m.iBookType = ToWire(SentBook(c.bookType));
    m.iBuySell = ToWire(c.side);
    // The book number sent for market-if-touched is the stop-loss one; this term bit is what tells
    // the two apart in the message.
    if (c.bookType == kMarketIfTouchedBook) m.terms[0] = OrderTerms::kMarketIfTouched;
    m.iBranchId = ToWire(int16_t(FieldNumber(c.branchCriterion)));
    m.lTraderId = ToWire(FieldNumber(c.userCriterion));
    SetPaddedText(m.cBrokerId, FieldText(session.brokerId));
    SetPaddedText(m.cRemarks, "");
    // The window's digits become letters here: '0' gives 'A', '1' gives 'O' and '2' gives 'C'.
    // Another value leaves the byte NUL.
    switch (c.openClose) {
    case '0':
        m.cOpenClose = 'A';
        break;
    case '1':
        m.cOpenClose = 'O';
        break;
    case '2':
        m.cOpenClose = 'C';
        break;
    default:
        break;
    }
    SetPaddedText(m.cParticipant, "");
    m.iProClient = ToWire(WireProClient(c.accountKind));
    if (c.orderType == kColOrder) m.cOrderFlags = kColFlag;
}

// The window is told with a sent message, not a posted one, so it has handled the notice before
// the request goes out, whatever the post then returns. With no order window shown, only the
// request goes.
int CHostTransaction::SendQuickCancelRequest(OrderEntryRecord criteria) {
    SetCancelCountSwitch(0);
    OrderMessage m;
    BuildQuickCancelRequest(criteria, m);
    if (const win::CMsgTarget* window =
            m_inputs.shownOrderWindow ? m_inputs.shownOrderWindow() : nullptr)
        win::SendMessage(window->GetSafeHwnd(), Msg::QuickCancelSent, 0, 0);
    return PostRequest(&m, int(sizeof m)) ? 1 : 0;
}

// Unlike the quick cancellation, this request does no prompt filtering of the contract texts:
// instrument, symbol, strike and option type are sent as the criteria hold them. The account is
// filled for a client only and is blank for the other kinds.
void CHostTransaction::BuildCancelCountRequest(const OrderEntryRecord& c,
                                               CancelCountMessage& m) const {
    const HostSession session = Session();
    std::memset(&m, 0, sizeof m);
    m.header.transCode = TransCode::CancelCountRequest;
    m.header.length = int16_t(sizeof m);
    PutHeaderSymbol(m.header, FieldText(c.symbol));
    m.iUserType = ToWire(session.userType);
    m.lToken = ToWire(c.token);
    SetPaddedText(m.contract.instrument, FieldText(c.instrument));
    SetPaddedText(m.contract.symbol, FieldText(c.symbol));
    m.contract.expiry = ToWire(
        c.bookType == kAuctionBook
            ? int32_t(-1)
            : int32_t(gHandler.ParseExpiryDate(FieldText(c.expiry).toByteArray().constData())));
    m.contract.strike = ToWire(StrikeUnits(FieldText(c.strike)));
    SetPaddedText(m.contract.optionType, FieldText(c.optionType));
    m.contract.caLevel = ToWire(c.level);
    // Side and open/close travel as digit characters here, so side 2 becomes '2' and open/close
    // '1' stays '1', not the letter the quick cancellation uses. A value out of range leaves the
    // byte NUL.
    if (c.side >= 1 && c.side <= 3) m.cSide = char('0' + c.side);
    if (c.openClose >= '0' && c.openClose <= '2') m.cOpenClose = c.openClose;
    m.iBookType = ToWire(SentBook(c.bookType));
    // Does the work that the term bit does in the quick cancellation: SentBook sends 3 for both
    // books, and 1 here means market-if-touched.
    m.iTriggerFlag = ToWire(int16_t(c.bookType == kMarketIfTouchedBook ? 1 : 0));
    SetPaddedText(m.cBrokerId, FieldText(session.brokerId));
    m.iBranchId = ToWire(int16_t(FieldNumber(c.branchCriterion)));
    m.lTraderId = ToWire(FieldNumber(c.userCriterion));
    if (c.accountKind == kClient)
        PutCriteriaAccount(m.cAccount, c,
                           FieldText(c.accountCriterion) ==
                               StringTable::Load(IDS_ACCOUNT_PLACEHOLDER));
    else
        SetPaddedText(m.cAccount, "");
    m.iProClient = ToWire(WireProClient(c.accountKind));
}

// The switch is set to 1 before posting, so it already stands when an answer arrives; the quick
// cancellation sets it to 0 at the same point.
int CHostTransaction::SendCancelCountRequest(OrderEntryRecord criteria) {
    SetCancelCountSwitch(1);
    CancelCountMessage m;
    BuildCancelCountRequest(criteria, m);
    return PostRequest(&m, int(sizeof m)) ? 1 : 0;
}

// --- the trade window's requests ---

void CHostTransaction::BuildTradeModMessage(const TradeChangeRecord& t, bool modification,
                                            bool auction, TradeModMessage& m) {
    std::memset(&m, 0, sizeof m);
    m.header.transCode =
        modification ? TransCode::TradeModificationRequest : TransCode::TradeCancellationRequest;
    m.header.length = int16_t(sizeof m);
    SetPaddedText(m.cInstrument, FieldText(t.instrument));
    SetPaddedText(m.cSymbol, FieldText(t.symbol));
    // Auction trades carry no expiry, strike or option type. The marks for that are -1, -1 and
    // "XX", and the record's own texts are ignored.
    if (auction) {
        m.lExpiry = ToWire(int32_t(-1));
        m.lStrike = ToWire(int32_t(-1));
        SetPaddedText(m.cOptionType, "XX");
    } else {
        m.lExpiry = ToWire(
            int32_t(gHandler.ParseExpiryDate(FieldText(t.expiry).toByteArray().constData())));
        m.lStrike = ToWire(StrikeUnits(FieldText(t.strike)));
        SetPaddedText(m.cOptionType, FieldText(t.optionType));
    }
    m.lTradeNumber = ToWire(t.tradeNumber);
    // Quantity and price are the fetched values, which describe the trade as it stood; an edited
    // quantity travels only in lNewQuantity.
    m.lQuantity = ToWire(t.fetchedQuantityValue);
    m.lPrice = ToWire(t.fetchedPrice);
    m.cMarketType = t.marketType[0];
    m.cBuyOpenClose = t.buyOpenClose;
    // A cancellation sends 0, and a modification sends the number typed in the quantity text.
    m.lNewQuantity = ToWire(modification ? FieldNumber(t.quantity) : int32_t(0));
    SetPaddedText(m.cBuyMember, FieldText(t.buyMember));
    SetPaddedText(m.cSellMember, FieldText(t.sellMember));
    m.lUserId = ToWire(FieldNumber(t.userId));
    m.cSide = char('0' + t.ownSides);
    m.cSellOpenClose = t.sellOpenClose;
    SetPaddedText(m.cBuyAccount, FieldText(t.buyAccount));
    SetPaddedText(m.cSellAccount, FieldText(t.sellAccount));
    SetPaddedText(m.cBuyParticipant, FieldText(t.buyParticipant));
    SetPaddedText(m.cSellParticipant, FieldText(t.sellParticipant));
    m.cBuyCover = t.buyCover;
    m.cSellCover = t.sellCover;
}

// Compares the modified trade with the saved one and sets a bit for each differing field of the
// user's own sides. Odd bit positions belong to the seller and even ones to the buyer: with
// ownSides 1, a changed buy account and buy cover give 0x01 and 0x40, together 0x41. A changed
// sell account is ignored there. Quantity is not compared.
uint8_t CHostTransaction::ChangedTradeFields(const TradeChangeRecord& a,
                                             const TradeChangeRecord& b) {
    // The sides are taken from the first record alone; 3 means that both are the user's own, and a
    // value outside 1 to 3 gives no bits.
    const bool buySide = a.ownSides == 1 || a.ownSides == 3;
    const bool sellSide = a.ownSides == 2 || a.ownSides == 3;
    uint8_t flags = 0;
    const auto mark = [&](bool side, bool differs, uint8_t bit) {
        if (side && differs) flags |= bit;
    };
    mark(buySide, FieldText(a.buyAccount) != FieldText(b.buyAccount), 0x01);
    mark(sellSide, FieldText(a.sellAccount) != FieldText(b.sellAccount), 0x02);
    mark(buySide, FieldText(a.buyParticipant) != FieldText(b.buyParticipant), 0x04);
    mark(sellSide, FieldText(a.sellParticipant) != FieldText(b.sellParticipant), 0x08);
    mark(buySide, a.buyOpenClose != b.buyOpenClose, 0x10);
    mark(sellSide, a.sellOpenClose != b.sellOpenClose, 0x20);
    mark(buySide, a.buyCover != b.buyCover, 0x40);
    mark(sellSide, a.sellCover != b.sellCover, 0x80);
    return flags;
}

// A saved record makes this a modification, and a null one makes it a cancellation.
int CHostTransaction::SendTradeChange(const TradeChangeRecord& trade,
                                      const TradeChangeRecord* saved, bool auction) {
    TradeModMessage m;
    BuildTradeModMessage(trade, saved != nullptr, auction, m);
    // Kept by trade number before the post, so the bits are there when an answer comes, and they
    // stay even when the post fails. A later modification of the same trade replaces them; a
    // cancellation leaves them alone.
    if (saved) m_TradeModFlagMap[trade.tradeNumber] = ChangedTradeFields(trade, *saved);
    return PostRequest(&m, int(sizeof m)) ? 1 : 0;
}

int CHostTransaction::SendTradeModification(TradeChangeRecord modified, TradeChangeRecord saved) {
    return SendTradeChange(modified, &saved, false);
}

int CHostTransaction::SendAuctionTradeModification(TradeChangeRecord modified,
                                                   TradeChangeRecord saved) {
    return SendTradeChange(modified, &saved, true);
}

int CHostTransaction::SendTradeCancellation(TradeChangeRecord trade) {
    return SendTradeChange(trade, nullptr, false);
}

int CHostTransaction::SendAuctionTradeCancellation(TradeChangeRecord trade) {
    return SendTradeChange(trade, nullptr, true);
}

// An empty result means that no modification was recorded for this trade, while 0 means that one
// was recorded with no marked field changed. Using find also keeps the lookup from adding an
// entry.
std::optional<uint8_t> CHostTransaction::TradeModFlags(int32_t tradeNumber) const {
    const auto it = m_TradeModFlagMap.find(tradeNumber);
    if (it == m_TradeModFlagMap.end()) return std::nullopt;
    return it->second;
}
