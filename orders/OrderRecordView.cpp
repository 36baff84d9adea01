/*
 * Holds one order as a stored record and turns its fields into display texts, filling that record
 * from the caller, the local database or the host's order status reply. The base view formats
 * fields and answers the host steps with a plain 1, while the derived view adds the pro/client
 * rule, indicators, stored trades and the host exchange. On the host path the request is built and
 * posted, and the later reply is checked for length before the record is rebuilt from it and its
 * fills are read. Several getters write back into the shared record, so the order and number of
 * calls matter.
 */
#include "orders/OrderRecordView.h"

#include "localdb/LocalDB.h"
#include "localdb/OperationShape.h"
#include "localdb/SecurityRecords.h"
#include "orders/RecordCodes.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "responses/OrderMessages.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// The derived view reads indicators and trades from this market's local book, whatever market
// index the record carries.
constexpr int16_t kCdSlot = kMarketCD;
// A price of one unit (1e-7) is a marker for at-the-opening, not an amount; GetPriceText tests for
// it after the buy sign has been turned.
constexpr int32_t kAtTheOpeningPrice = 1;

QString OrderRecordViewText(uint16_t id) {
    return StringTable::LoadString(id);
}

QString OrderRecordViewLatin(const QByteArray& bytes) {
    return QString::fromLatin1(bytes);
}

// Besides a plain trade, a participant change and both give-up outcomes count as fills.
// CollectFills stops at the first record of another kind.
bool IsTrade(int16_t kind) {
    return kind == OrderKind::kTrade || kind == OrderKind::kParticipantChanged ||
           kind == OrderKind::kGiveUpApproved || kind == OrderKind::kGiveUpRejected;
}

// Nothing here checks the offset against the reply's size, since only the data pointer is passed
// on. Callers must have had FillsFit accept the reply first.
template <class T> T WireAt(QByteArrayView reply, int at) {
    return FromWire(ReadAt<T>(reply.data(), size_t(at)));
}

const CMarketSession& CdSession() {
    return gApp.m_Sessions[kMarketCD];
}

} // namespace

// --- COrderRecordView ---

COrderRecordView::COrderRecordView() {
    // The class gives m_Record no initial value, so without this a getter called before SetRecord
    // would read indeterminate bytes.
    std::memset(&m_Record, 0, sizeof m_Record);
}

COrderRecordView::~COrderRecordView() = default;

void COrderRecordView::SetRecord(const OrderStatusRecord& record) {
    m_Record = record;
}

// Looked up again on each call, so the figure follows the symbol of whatever record is held now;
// m_nDecimals merely keeps the last answer.
int COrderRecordView::Decimals() {
    m_nDecimals = gHandler.GetSymbolDecimals(FieldText(m_Record.order.cSymbol));
    return m_nDecimals;
}

void COrderRecordView::GetStrikeText(QString& out) {
    const int decimals = Decimals();
    // Strikes are stored in units of 1e-7: 725000000 with four decimals reads "72.5000".
    out = QString::asprintf("%3.*f", decimals, m_Record.order.lStrikePrice * 1e-7);
}

void COrderRecordView::GetOrderNumberText(QString& out) {
    // The number is held as a double, so it is printed with no decimals and padded on the left to
    // 16 places, which avoids an exponent form.
    out = QString::asprintf("%16.0f", m_Record.order.dOrderNumber);
}

void COrderRecordView::GetSideText(QString& out) {
    // Only 1 reads as a buy; any other value, including the 0 of an empty record, shows the sell
    // text.
    out = OrderRecordViewText(m_Record.order.iBuySell == 1 ? IDS_STATUS_SIDE_BUY
                                                           : IDS_STATUS_SIDE_SELL);
}

void COrderRecordView::GetOpenCloseText(QString& out) {
    switch (m_Record.order.cOpenClose) {
    case RecordLetter::kOpen:
        out = QStringLiteral("OPEN");
        break;
    case RecordLetter::kClose:
        out = QStringLiteral("CLOSE");
        break;
    default:
        out.clear();
    }
}

void COrderRecordView::GetPriceText(QString& out) {
    OrderTradeRecord& o = m_Record.order;
    const int decimals = Decimals();
    // Buy prices are stored negated, and the sign has to be turned before the marker tests below:
    // a buy stored as -1 becomes 1 and is then recognised as at-the-opening. The result stays in
    // the record, so a second call starts from the changed value.
    if (o.iBuySell == 1) o.lPrice = NegatedPrice(o.lPrice);
    if (o.cOrderType == RecordLetter::kAtTheOpening || o.lPrice == kAtTheOpeningPrice ||
        o.lPrice == INT_MAX) {
        out = OrderRecordViewText(IDS_OT_ATO);
    } else if (o.cOrderType == RecordLetter::kMarket && o.lPrice == 0) {
        // A zero price alone is not enough for the market text; with any other order type it is
        // formatted as a number.
        out = OrderRecordViewText(IDS_OT_MARKET);
    } else {
        QByteArray text;
        gHandler.FormatPriceInt(o.lPrice, text, decimals, m_Record.marketIndex);
        out = OrderRecordViewLatin(text);
    }
}

// The base view has no pro/client rule and leaves the caller's text as it was.
void COrderRecordView::GetProCliText(QString&) {}

void COrderRecordView::GetDisclosedQtyText(QString& out) {
    // For zero the caller's text stays untouched rather than being cleared, unlike in
    // GetMinFillQtyText, so it should be passed in empty.
    if (m_Record.order.lDisclosedVolRemaining == 0) return;
    QByteArray text;
    gHandler.FormatQuantity(m_Record.order.lDisclosedVolRemaining, text);
    out = OrderRecordViewLatin(text);
}

void COrderRecordView::GetOrderTermsText(QString& out) {
    // All-or-none is tested first and hides a minimum fill quantity if the record has both.
    if (m_Record.order.cAON == RecordLetter::kAllOrNone)
        out = OrderRecordViewText(IDS_OT_AON);
    else if (m_Record.order.lMinFillQty != 0)
        out = OrderRecordViewText(IDS_OT_MF);
    else
        out.clear();
}

void COrderRecordView::GetMinFillQtyText(QString& out) {
    out.clear();
    if (m_Record.order.lMinFillQty == 0) return;
    QByteArray text;
    gHandler.FormatQuantity(m_Record.order.lMinFillQty, text);
    out = OrderRecordViewLatin(text);
}

void COrderRecordView::GetTriggerPriceText(QString& out) {
    OrderTradeRecord& o = m_Record.order;
    out.clear();
    if (o.lTriggerPrice == 0) return;
    const int decimals = Decimals();
    // As in GetPriceText, the turned sign is kept in the record, so the trigger price is different
    // for whoever reads it next.
    if (o.iBuySell == 1) o.lTriggerPrice = NegatedPrice(o.lTriggerPrice);
    QByteArray text;
    gHandler.FormatPriceInt(o.lTriggerPrice, text, decimals, m_Record.marketIndex);
    out = OrderRecordViewLatin(text);
}

void COrderRecordView::GetDurationText(QString& out) {
    switch (m_Record.order.cDuration) {
    case RecordLetter::kDay:
        out = OrderRecordViewText(IDS_OT_NT_DAY);
        break;
    case RecordLetter::kImmediateOrCancel:
        out = OrderRecordViewText(IDS_OT_IOC);
        break;
    case RecordLetter::kGoodTillCancelled:
        out = OrderRecordViewText(IDS_OT_GTC);
        break;
    default:
        // Any other letter, including the '\0' that TakeStatusReply stores when no duration flag
        // is set, is shown as good till a date.
        out = OrderRecordViewText(IDS_OT_GTD_DATE);
    }
}

void COrderRecordView::GetGoodTillDateText(QString& out) {
    const char duration = m_Record.order.cDuration;
    // These durations carry no date. The caller's text is left as it was, not cleared.
    if (duration == RecordLetter::kDay || duration == RecordLetter::kImmediateOrCancel ||
        duration == RecordLetter::kGoodTillCancelled)
        return;
    QByteArray date;
    gHandler.FormatHostDateTime(m_Record.order.lGoodTillDate, &date, nullptr);
    out = OrderRecordViewLatin(date);
}

void COrderRecordView::GetStatusIndicators(OrderIndicators&) {}

void COrderRecordView::GetTradedTodayText(QString& out) {
    QByteArray text;
    gHandler.FormatQuantity(m_Record.order.lVolFilledToday, text);
    out = OrderRecordViewLatin(text);
}

void COrderRecordView::GetOutstandingQtyText(QString& out) {
    // A cancelled order has nothing left to trade, whatever remainder was stored. The zero is
    // written to the record, so later readers see it too.
    if (m_Record.order.iOrderTradeStatus == OrderKind::kCancelled)
        m_Record.order.lTotalVolRemaining = 0;
    QByteArray text;
    gHandler.FormatQuantity(m_Record.order.lTotalVolRemaining, text);
    out = OrderRecordViewLatin(text);
}

void COrderRecordView::CollectFills(OrderFillList&, QString&) {}

// The key asks for the record marked as current among those stored for the number. Only the order
// part of out is replaced, and only after a successful read, so the caller sets the user type and
// market index itself.
int COrderRecordView::ReadOrder(double orderNumber, int market, OrderStatusRecord* out) {
    if (!gLocalDB || !out) return 0;
    OrderTradeIndexB key{};
    key.dOrderNumber = orderNumber;
    key.iLatestStatus = LatestStatus::kCurrent;
    OrderTradeRecord record{};
    if (gLocalDB->GetOrderInfo(key, &record, int16_t(market)) != DbResult::kDone) return 0;
    out->order = record;
    return 1;
}

// With no host path in the base view, this and the next two methods report success without
// checking, sending or taking anything.
int COrderRecordView::CheckMarketLoggedOn(int, int*) {
    return 1;
}

int COrderRecordView::SendStatusInquiry(double) {
    return 1;
}

int COrderRecordView::TakeStatusReply(QByteArrayView, QString*) {
    return 1;
}

void COrderRecordView::TakeReplyFills(QByteArrayView, OrderFillList&) {}

// Formats the price exactly as given, with the decimals of the held record's symbol; no buy sign
// is turned here.
void COrderRecordView::FormatPriceText(int32_t price, QString& out) {
    const int decimals = Decimals();
    QByteArray text;
    gHandler.FormatPriceInt(price, text, decimals, m_Record.marketIndex);
    out = OrderRecordViewLatin(text);
}

void COrderRecordView::GetOrderTypeText(QString& out) const {
    out = OrderTypeText(m_Record.order.iBocColFlag);
}

QString COrderRecordView::OrderTypeText(int code) {
    if (code == 0) return QStringLiteral(" ");
    QString out;
    gHandler.GetColOrderTypeText(code, out);
    return out;
}

// --- COrdStatusRecordView ---

COrdStatusRecordView::~COrdStatusRecordView() = default;

void COrdStatusRecordView::GetProCliText(QString& out) {
    OrderTradeRecord& o = m_Record.order;
    const QByteArray member = TrimmedFieldText(CdSession().m_szMemberId).toByteArray();
    // The account is copied out before being written back, because the trimmed text comes from the
    // very field that SetFieldText overwrites.
    const QByteArray account = TrimmedFieldText(o.cAccountNumber).toByteArray();
    SetFieldText(o.cAccountNumber, account);
    // A client flag settles it. Otherwise an order of another broker is pro, and one of the
    // session's own member is pro only when the account is the member id itself: member "M1" with
    // account "M1" gives pro, with account "C7" client.
    if (o.iProClient == ProClient::kClient)
        out = OrderRecordViewText(IDS_PROCLI_CLI);
    else if (TrimmedFieldText(o.cBrokerId) != member)
        out = OrderRecordViewText(IDS_PROCLI_PRO);
    else
        out = OrderRecordViewText(account == member ? IDS_PROCLI_PRO : IDS_PROCLI_CLI);
}

void COrdStatusRecordView::GetStatusIndicators(OrderIndicators& out) {
    out = OrderIndicators{};
    const int16_t kind = m_Record.order.iOrderTradeStatus;
    // A modification record names its own state, so the database is not asked and the other
    // indicators stay empty. The traded text is not set in this method; it comes from
    // CollectFills.
    if (kind == OrderKind::kModified) {
        out.modified = OrderRecordViewText(IDS_INDICATOR_MOD);
    } else if (gLocalDB) {
        OrderTradeIndexB key{};
        key.dOrderNumber = m_Record.order.dOrderNumber;
        QByteArray modified, cancelled, rejected;
        gLocalDB->GetOSInd(key, &modified, &cancelled, &rejected, kCdSlot);
        out.modified = OrderRecordViewLatin(modified);
        out.cancelled = OrderRecordViewLatin(cancelled);
        out.rejected = OrderRecordViewLatin(rejected);
    }
    // The record's own state is applied last so that it overrides what the database answered.
    if (kind == OrderKind::kCancelled) out.cancelled = OrderRecordViewText(IDS_INDICATOR_CXL);
    if (kind == OrderKind::kSystemCancelled) out.rejected = OrderRecordViewText(IDS_INDICATOR_REJ);
}

void COrdStatusRecordView::CollectFills(OrderFillList& fills, QString& tradedText) {
    tradedText.clear();
    if (!gLocalDB) return;
    OrderTradeIndexB key{};
    key.dOrderNumber = m_Record.order.dOrderNumber;
    key.iLatestStatus = LatestStatus::kTrade;
    OrderTradeRecord work{};
    // The caller's list may already hold entries, so whether this call found a trade is judged by
    // growth, not by emptiness.
    const size_t before = fills.size();
    // Each read asks for the next record after the key. It may belong to another order or be no
    // trade, so both are tested before it is taken.
    while (gLocalDB->GetGTOrder(key, &work, kCdSlot) == DbResult::kDone &&
           IsTrade(work.iOrderTradeStatus) && work.dOrderNumber == m_Record.order.dOrderNumber) {
        fills.push_back({work.lFillNumber, work.lFillQty, work.lFillPrice, work.lActivityTime});
        // Moving the key to the trade just taken is what advances the walk; with an unchanged key
        // the same question would be asked again. The fill number separates trades made at the
        // same time.
        key.lActivityTime = work.lActivityTime;
        key.lFillNumber = work.lFillNumber;
    }
    if (fills.size() == before && work.cTradedOrder != 0)
        tradedText = OrderRecordViewText(IDS_INDICATOR_TRD);
}

int COrdStatusRecordView::CheckMarketLoggedOn(int market, int* textId) {
    // The range test must come first, as the market indexes the session array.
    if (market >= 0 && market < kNumMarkets && gApp.m_Sessions[market].m_bLoggedOn != 0) return 1;
    if (textId) *textId = IDS_INQ_LOG_INTO_CD;
    return 0;
}

OrderStatusRequest COrdStatusRecordView::BuildStatusRequest(double orderNumber) {
    const CMarketSession& session = CdSession();
    OrderStatusRequest r{};
    r.header.twoChars[0] = r.header.twoChars[1] = ' ';
    r.header.transCode = TransCode::OrderStatus;
    // The length covers the whole request with its header, 70 bytes. Fields not set here, such as
    // the continuation words and side, go out as zero from the initialisation.
    r.header.length = int16_t(sizeof r);
    r.userType = ToWire(session.m_nUserType);
    SetPaddedText(r.memberId, FieldText(session.m_szMemberId));
    r.branch = ToWire(session.m_nBranch);
    r.orderNumber = ToWire(orderNumber);
    r.requestLetter = ' ';
    return r;
}

int COrdStatusRecordView::SendStatusInquiry(double orderNumber) {
    const OrderStatusRequest r = BuildStatusRequest(orderNumber);
    const win::CMsgTarget* link = gHandler.GetInteractiveWindow(kMarketCD);
    // 0 tells the caller that nothing was asked because the market has no interactive window.
    return link ? gHandler.PostDataMessage(link, Msg::SendRequest, 0, &r, int(sizeof r)) : 0;
}

bool COrdStatusRecordView::FillsFit(QByteArrayView reply) {
    using namespace StatusReplyAt;
    // The fixed part ends at byte 120, with the fill count in its last two bytes. Passing this
    // test therefore also covers every fixed field TakeStatusReply reads.
    if (reply.size() < kFills) return false;
    const int16_t count = WireAt<int16_t>(reply, kFillCount);
    // Two fills need 120 + 2 * 30 = 180 bytes, so a reply of 179 is refused, as is a negative
    // count.
    return count >= 0 && qsizetype(kFills) + qsizetype(count) * kFillSize <= reply.size();
}

int COrdStatusRecordView::TakeStatusReply(QByteArrayView reply, QString* failure) {
    using namespace StatusReplyAt;
    // The header is judged before the length, so that a short refusal still yields its error text.
    const std::optional<MessageHeader> header = ReadMessage<MessageHeader>(reply);
    if (!header) return 0;
    if (header->errorCode != 0) {
        if (failure) {
            QByteArray text;
            gHandler.GetReplyErrorTextBuf(reply.data(), int(reply.size()), text, 1, false);
            // Only the first sentence is shown, without its full stop: "Order not found. Try
            // again" gives "Order not found".
            const qsizetype stop = text.indexOf('.');
            *failure = OrderRecordViewLatin(stop < 0 ? text.trimmed() : text.left(stop));
        }
        return 0;
    }
    if (!FillsFit(reply)) {
        if (failure)
            *failure = QStringLiteral("Order Status reply refused: it names more trades than it "
                                      "holds.");
        gHandler.WriteApplicationLog("Order status reply of " + QByteArray::number(reply.size()) +
                                     " bytes names more trades than it holds; refused.");
        return 0;
    }
    // Cleared only after every refusal has returned, so a bad reply leaves the shown order intact.
    // Fields the reply does not carry, such as the order's state and broker, remain zero.
    std::memset(&m_Record, 0, sizeof m_Record);
    m_Record.userType = CdSession().m_nUserType;
    m_Record.marketIndex = kMarketCD;
    OrderTradeRecord& o = m_Record.order;
    const auto text = [&](int at, int width) { return QByteArrayView(reply.data() + at, width); };
    SetFieldText(o.cAccountNumber, TrimmedRight(text(kAccount, 10)));
    const uint8_t terms = uint8_t(reply[kTerms]);
    if (terms & OrderTerms::kAllOrNone) o.cAON = RecordLetter::kAllOrNone;
    o.cCoverUncover = ' ';
    // The flags are tested in this order, so immediate-or-cancel wins over day and day over
    // good-till-cancelled if several are set.
    o.cDuration = (terms & OrderTerms::kIoc)   ? RecordLetter::kImmediateOrCancel
                  : (terms & OrderTerms::kDay) ? RecordLetter::kDay
                  : (terms & OrderTerms::kGtc) ? RecordLetter::kGoodTillCancelled
                                               : '\0';
    // The reply names the contract only by token. Without a database or a matching contract, the
    // symbol, expiry and strike stay empty while the rest of the order is still taken.
    ContractRecord contract{};
    if (gLocalDB &&
        gLocalDB->GetSecInfo(WireAt<int32_t>(reply, kToken), &contract) == DbResult::kDone) {
        CopyFieldText(o.cInstrumentName, contract.instrumentName);
        CopyFieldText(o.cSymbol, contract.symbol);
        CopyFieldText(o.cSeries, contract.series);
        o.lExpiryDate = contract.expiryDate;
        o.lStrikePrice = contract.strikePrice;
        CopyFieldText(o.cOptionType, contract.optionType);
    }
    o.dOrderNumber = WireAt<double>(reply, kOrderNumber);
    o.cOpenClose = reply[kOpenClose];
    o.iBookType = WireAt<int16_t>(reply, kBookType);
    // The side arrives as a digit character: '1' becomes 1, the value the getters test for a buy.
    o.iBuySell = int16_t(reply[kSide] - '0');
    if (terms & OrderTerms::kMarketIfTouched) o.iMITtype = 1;
    o.iProClient = WireAt<int16_t>(reply, kProClient);
    o.lDisclosedVol = WireAt<int32_t>(reply, kDisclosedQty);
    o.lGoodTillDate = WireAt<int32_t>(reply, kGoodTillDate);
    o.lMinFillQty = WireAt<int32_t>(reply, kMinFillQty);
    o.lPrice = WireAt<int32_t>(reply, kPrice);
    o.lTotalVolRemaining = WireAt<int32_t>(reply, kRemainingQty);
    o.lTriggerPrice = WireAt<int32_t>(reply, kTriggerPrice);
    o.lVolFilledToday = WireAt<int32_t>(reply, kFilledToday);
    o.lDisclosedVolRemaining = WireAt<int32_t>(reply, kDisclosedRemaining);
    SetFieldText(o.cParticipant, TrimmedRight(text(kParticipant, 12)));
    return 1;
}

void COrdStatusRecordView::TakeReplyFills(QByteArrayView reply, OrderFillList& fills) {
    using namespace StatusReplyAt;
    // Checked again here because this method can be called without TakeStatusReply; a reply that
    // does not fit adds no fills.
    if (!FillsFit(reply)) return;
    const int count = WireAt<int16_t>(reply, kFillCount);
    for (int i = 0; i < count; ++i) {
        // The second entry (i = 1) starts at 120 + 30 = 150, so its price is at 158 and its time
        // at 170. Entries are appended to what the list already holds.
        const int at = kFills + i * kFillSize;
        fills.push_back(
            {WireAt<int32_t>(reply, at + kFillNumber), WireAt<int32_t>(reply, at + kFillQty),
             WireAt<int32_t>(reply, at + kFillPrice), WireAt<int32_t>(reply, at + kFillTime)});
    }
}
