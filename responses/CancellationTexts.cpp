// The end of an order's life and the holds on it: cancellation requests, rejections and
// confirmations, the system's cancellations, the results of quick cancellations and the freezes,
// with the records they leave.

#include "localdb/GlobalHandlerDB.h"
#include "localdb/LocalDB.h"
#include "localdb/MessageRecords.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "responses/CodeTexts.h"
#include "responses/HostTransaction.h"
#include "services/AnswerBlocks.h"
#include "services/GlobalHandler.h"
#include "services/GlobalHandlerCodes.h"
#include "services/Messages.h"

#include <cstring>

namespace {

// Turns the host's cancellation and freeze messages into the lines of a message record and, for
// cancellations, rejections and quick-cancel results, into stored order records. A formatter reads
// the message, leaves at once when it can't be read, stores the order, and then writes the text
// through a RecordLines over the caller's record, ending a line with a tab. A failed write is
// reported by an extra line on that record. Cancelled orders are also announced to the
// outstanding-orders window, after the store. Freezes and mere requests are only put into words.
constexpr int16_t kCancellationTextsSlot = 1; // the currency-derivatives database
// The limit is exclusive: a line of 25 characters keeps the reason beside it, and one of 26 sends
// it to the next line.
constexpr int kReasonMoveAfter = 25; // characters of a line before a reason goes on the next
constexpr int16_t kPriceFreezeReason = 17;
constexpr int16_t kNoOrdersReason = 16;

namespace CancellationTextsErr {
constexpr int16_t kNotCompletelyCancelled = 16675;
constexpr int16_t kNotAllowed = 16387;
constexpr int16_t kInvalidContract = 16012;
constexpr int16_t kNotFound = 16273;
constexpr int16_t kCancelOfTm = 16616;
constexpr int16_t kIocCancelled = 16332;
constexpr int16_t kOutOfRange = 17070;
constexpr int16_t kSelfTrade = 17071;
} // namespace CancellationTextsErr

namespace Code {
constexpr int16_t kFreeze = 2170;
constexpr int16_t kFreezeApproved = 2171;
} // namespace Code

using StringTable::Load;

// Moves to the next line when the current one is long, counting it.
void MoveOnWhenLong(RecordLines& out) {
    // The line is counted only when NextLine succeeds, so the record's count does not run ahead of
    // the lines it has.
    if (out.Length() > kReasonMoveAfter && out.NextLine()) out.CountLines();
}

} // namespace

// On false the text is left untouched, and the caller puts in the general wording for a system
// cancellation.
bool CHostTransaction::GetSystemCancelReason(int16_t error, QByteArray& text) {
    switch (error) {
    case 16793:
    case 16794:
        text = "Order entered has invalid data";
        return true;
    case 16795:
        text = "Order Cancelled due to Voluntary Closeout.";
        return true;
    case 16796:
        text = "Order Cancelled due to OI violation.";
        return true;
    default:
        return false;
    }
}

// Writes a dash and then what the two code tables say: the reason's name first, the error's text
// after it. A missing table reads as an empty text. With blanksAlways, an empty text still gets
// its trailing blank, which keeps the spacing of rejections; without it, an unknown code adds
// nothing to the line.
void CHostTransaction::AppendCancelReason(const OrderMessage& m, RecordLines& out,
                                          const ConfirmationTexts& texts, bool blanksAlways) const {
    const auto error = [&](int32_t code) {
        return texts.rejections ? texts.rejections->Find(code) : QByteArrayView();
    };
    const auto name = [&](int32_t code) {
        return texts.names ? texts.names->Find(code) : QByteArrayView();
    };
    // The header is already in local order, so the error code is used as it is; the reason code
    // belongs to the body and needs FromWire.
    const int16_t code = m.header.errorCode;
    const int16_t reason = FromWire(m.iReasonCode);
    out << ' ' << "-" << ' ';
    MoveOnWhenLong(out);
    // This error has its own order of words, error text before reason name and the market word at
    // the end, so it leaves before the general rules.
    if (code == CancellationTextsErr::kNotAllowed) {
        out << error(code) << ' ' << name(reason) << ' ' << Load(IDS_OT_MARKET) << ' ';
        return;
    }
    // An invalid contract gets only its error text; the reason's name is held back.
    if (reason != 0 && code != CancellationTextsErr::kInvalidContract &&
        (blanksAlways || !name(reason).isEmpty()))
        out << name(reason) << ' ';
    // Zero has the same bytes in either order, so the order number can be tested without
    // conversion. All three conditions are needed: the same error on a real order number keeps its
    // table text.
    if (m.dOrderNumber == 0 && code == CancellationTextsErr::kNotFound &&
        reason == kNoOrdersReason) {
        // Sets the count outright, as the dash above may or may not have moved to a second line.
        out.Record().lineCount = 2;
        out << "No Orders to cancel for this request." << ' ';
        return;
    }
    if (blanksAlways || !error(code).isEmpty()) out << error(code) << ' ';
}

// --- the texts ---

void CHostTransaction::FormatCancellationRequested(QByteArrayView message, MessageRecord& record) {
    const auto m = ReadMessage<OrderMessage>(message);
    if (!m) return;
    // A request changes no order yet, so nothing is stored and no window is told.
    RecordLines out = BeginOrderText(*m, record, FromWire(m->lTotalVolRemaining));
    out << Load(IDS_OT_CAN) << ' ' << Load(IDS_OT_REQUESTED) << '\t';
}

void CHostTransaction::FormatSystemCancellation(QByteArrayView message, MessageRecord& record) {
    const auto m = ReadMessage<OrderMessage>(message);
    if (!m) return;
    // The store comes before the notice, so an outstanding-orders list that reads the database on
    // the notice can find the new state.
    const bool stored = StoreOrderCancellation(message, true);
    TellOutstandingOrders(*m);
    // The order line shows the full volume here, where the trader's cancellation below shows the
    // remaining one.
    RecordLines out = BeginOrderText(*m, record, FromWire(m->lVolume));
    QByteArray reason;
    if (!GetSystemCancelReason(m->header.errorCode, reason))
        reason = Load(IDS_OT_CANCELLED_BY_SYSTEM);
    out << reason << '\t';
    // Comes after the closing tab, so the warning follows the finished text.
    if (!stored) AppendNotStoredLine(record, "Cancellation");
}

void CHostTransaction::FormatOrderCancellation(QByteArrayView message, MessageRecord& record) {
    const auto m = ReadMessage<OrderMessage>(message);
    if (!m) return;
    const bool stored = StoreOrderCancellation(message, false);
    TellOutstandingOrders(*m);
    RecordLines out = BeginOrderText(*m, record, FromWire(m->lTotalVolRemaining));
    const int16_t error = m->header.errorCode;
    const uint8_t terms = m->terms[0];
    // Chooses the wording in three ways. The two execution errors get a reason on a line of their
    // own. An ordinary order, or an IOC one in the stop-loss book, names who cancelled it, unless
    // the error is the IOC cancellation. The remaining cases add only the tab.
    if (error == CancellationTextsErr::kOutOfRange || error == CancellationTextsErr::kSelfTrade) {
        // With a volume of 100 and 40 remaining, an IOC order skips the prefix below; with 100 or
        // 0 remaining it gets it, as does an order without the IOC term.
        const int32_t remaining = FromWire(m->lTotalVolRemaining);
        // The remaining-quantity note of an IOC order stands for the first half.
        if (!((terms & OrderTerms::kIoc) && remaining > 0 && remaining < FromWire(m->lVolume)))
            out << "Order Cancelled by System - ";
        if (out.NextLine()) out.CountLines();
        out << (error == CancellationTextsErr::kOutOfRange
                    ? "The Price is out of the current execution range"
                    : "The Order could have resulted in self trade");
    } else if ((!(terms & OrderTerms::kIoc) || FromWire(m->iBookType) == BookType::StopLoss) &&
               error != CancellationTextsErr::kIocCancelled) {
        // The modifier 'C' marks a cancellation by the exchange; any other value is put down to
        // the trader.
        out << Load(m->cModifier == 'C' ? IDS_OT_CANCELLED_BY_EXCHANGE
                                        : IDS_OT_CANCELLED_BY_TRADER);
    }
    out << '\t';
    if (!stored) AppendNotStoredLine(record, "Cancellation");
}

void CHostTransaction::TellOutstandingOrders(const OrderMessage& m) {
    TellOutstandingOrders(m.header.transCode, FromWire(m.lToken), FromWire(m.dOrderNumber));
}

void CHostTransaction::TellOutstandingOrders(int16_t code, int32_t token, double orderNumber) {
    // An outstanding-orders list that shows results of all contracts or of this order's shows
    // the order as it now is (or marks it cancelled on a page of the host's).
    if (!m_inputs.outstandingOrders) return;
    const OrderListWatch list = m_inputs.outstandingOrders();
    if (!list.window || !list.showingResults || (list.token != 0 && list.token != token)) return;
    // The number goes back to wire order because the notice carries it in that form; the overload
    // above had converted it, and callers of this one must pass local order.
    const double wire = ToWire(orderNumber);
    PostAnswer(list.window->GetSafeHwnd(), Msg::OrderCancelledNotice, std::uint16_t(code), &wire,
               int(sizeof wire));
}

// The notice depends on the store here: a result that could not be written adds the warning line
// and tells no window. A stored one is announced only when the host's code says that the order was
// closed.
void CHostTransaction::TellQuickCancelResult(const OrderMessage& m, bool stored,
                                             MessageRecord& record) {
    if (!stored) {
        AppendNotStoredLine(record, "Quick cancellation result");
        return;
    }
    if (m.header.errorCode == HostError::ClosedBySystem) TellOutstandingOrders(m);
}

void CHostTransaction::FormatCancelRejection(QByteArrayView message, MessageRecord& record,
                                             const ConfirmationTexts& texts) {
    const auto m = ReadMessage<OrderMessage>(message);
    if (!m) return;
    // A rejected cancellation leaves the order open, so the rejection is stored and shown but the
    // outstanding-orders window is not told.
    const bool stored = StoreCancelRejection(message);
    RecordLines out = BeginOrderText(*m, record, FromWire(m->lTotalVolRemaining));
    AppendCancelRejection(*m, out, texts);
    if (!stored) AppendNotStoredLine(record, "Rejection");
}

void CHostTransaction::AppendCancelRejection(const OrderMessage& m, RecordLines& out,
                                             const ConfirmationTexts& texts) const {
    out << Load(IDS_OT_REJECTED);
    if (m.header.errorCode == CancellationTextsErr::kCancelOfTm) {
        out << ' ' << "-";
        MoveOnWhenLong(out);
        if (texts.rejections) out << texts.rejections->Find(CancellationTextsErr::kCancelOfTm);
    }
    // Passes true for blanksAlways, so a code without a text still leaves its blank.
    AppendCancelReason(m, out, texts, true);
    out << '\t';
}

void CHostTransaction::FormatQuickCancelResult(QByteArrayView message, MessageRecord& record,
                                               const ConfirmationTexts& texts) {
    const auto m = ReadMessage<OrderMessage>(message);
    if (!m) return;
    const bool stored = StoreQuickCancelResult(message);
    RecordLines out = BeginOrderText(*m, record, FromWire(m->lVolume));
    AppendQuickCancelResult(*m, out, texts);
    // The tab is written here because AppendQuickCancelResult leaves its last line open, while
    // AppendCancelRejection closes its own.
    out << '\t';
    TellQuickCancelResult(*m, stored, record);
}

void CHostTransaction::AppendQuickCancelResult(const OrderMessage& m, RecordLines& out,
                                               const ConfirmationTexts& texts) const {
    // A result for one order finishes its line with the cancellation word. Without an order number
    // the result concerns the whole request, so it is named as a quick cancellation and counted as
    // one line, to which the cases below may add.
    if (m.dOrderNumber != 0) {
        out << Load(IDS_OT_CAN) << '\t';
    } else {
        out.Record().lineCount = 1;
        out << "Quick Cancellation" << ' ';
    }
    out << Load(IDS_OT_REJECTED);
    const int16_t error = m.header.errorCode;
    // The two known outcomes are full sentences and start on a new line. With 250 remaining, the
    // first reads "Order Quantity 250 cancelled by the system." Other errors go through the code
    // tables, without blanks for empty texts.
    if (error == HostError::ClosedBySystem) {
        if (out.NextLine()) out.CountLines();
        out << "Order Quantity " << QByteArray::number(FromWire(m.lTotalVolRemaining))
            << " cancelled by the system." << ' ';
    } else if (error == CancellationTextsErr::kNotCompletelyCancelled) {
        if (out.NextLine()) out.CountLines();
        out << "System Error.Orders not completely cancelled by the system.Please request Quick "
               "CXL again"
            << ' ';
    } else {
        AppendCancelReason(m, out, texts, false);
    }
}

void CHostTransaction::FormatFreeze(int16_t code, QByteArrayView message, MessageRecord& record,
                                    const ConfirmationTexts& texts) {
    const auto m = ReadMessage<OrderMessage>(message);
    if (!m) return;
    const bool priceFreeze = FromWire(m->iReasonCode) == kPriceFreezeReason;
    RecordLines out = FromWire(m->iBookType) == BookType::Auction
                          ? AppendAuctionFreezeOrderText(*m, record)
                          : AppendFreezeOrderText(*m, record);

    // Line 2: what became of the freeze.
    QByteArray word = Load(IDS_OT_QUANTITY_FREEZE);
    // A price freeze takes its wording from the name table; without that table the word is empty
    // and the rest of the line is still written.
    if (priceFreeze)
        word = texts.names ? texts.names->Find(kPriceFreezeReason).toByteArray() : QByteArray();
    if (code == Code::kFreeze)
        out << Load(IDS_OT_HAS_CAUSED) << ' ' << word << ' ' << Load(IDS_OT_AWAITING_EXCHANGE);
    else if (code == Code::kFreezeApproved)
        out << word << ' ' << Load(IDS_OT_APPROVED_BY_EXCHANGE);
    else
        out << word << ' ' << Load(IDS_OT_REJECTED_BY_EXCHANGE);
    out << ' ' << '\t';
}

RecordLines CHostTransaction::AppendFreezeOrderText(const OrderMessage& m,
                                                    MessageRecord& record) const {
    FillFreezeMessageHeader(m, record);
    record.expiry = FromWire(m.contract.expiry);
    // A strike of -1 and an option type of "XX" mean that the contract has none. Both are then
    // left out of the record's fields and, by the same tests below, out of the line.
    if (FromWire(m.contract.strike) != -1) record.strike = FromWire(m.contract.strike);
    if (QByteArrayView(m.contract.optionType, 2) != "XX")
        SetFieldText(record.optionType, QByteArrayView(m.contract.optionType, 2));

    // Line 1: the order as the freeze holds it.
    RecordLines out(record);
    QByteArray date;
    gHandler.FormatHostDateTime(record.expiry, &date, nullptr);
    AppendFreezeOrderStart(m, out);
    out << ' ' << date << "  ";
    if (FromWire(m.contract.strike) != -1)
        out << PriceText(FromWire(m.contract.strike), m_nDecimals) << ' ';
    if (QByteArrayView(m.contract.optionType, 2) != "XX")
        out << QByteArrayView(m.contract.optionType, 2) << ' ';
    AppendFreezeOrderEnd(m, out);
    return out;
}

// Instrument, symbol and member are blank-padded fields without a NUL, so each is read by its full
// width and then trimmed. Reason 17 files the message under "PFZ", other reasons under "VFZ". The
// count is fixed at 2: the order, then the outcome.
void CHostTransaction::FillFreezeMessageHeader(const OrderMessage& m, MessageRecord& record) {
    SetFieldText(record.instrument, TrimmedRight(QByteArrayView(m.contract.instrument, 6)));
    SetFieldText(record.symbol, TrimmedRight(QByteArrayView(m.contract.symbol, 10)));
    SetFieldText(record.member, TrimmedRight(QByteArrayView(m.cBrokerId, 5)));
    SetFieldText(record.category, FromWire(m.iReasonCode) == kPriceFreezeReason ? "PFZ" : "VFZ");
    record.lineCount = 2;
}

void CHostTransaction::AppendFreezeOrderStart(const OrderMessage& m, RecordLines& out) {
    QByteArray number;
    // Takes the address of the number as it came; converting it first would turn its bytes twice.
    gHandler.AppendWireDouble(&m.dOrderNumber, number);
    out << Load(IDS_OT_ORDER) << ' ' << number << "  "
        << Load(FromWire(m.iBuySell) == 1 ? IDS_OT_BUY : IDS_OT_SELL) << ' '
        << QByteArray::number(FromWire(m.lTotalVolRemaining)) << ' '
        << TrimmedRight(ContractName(m.contract));
}

void CHostTransaction::AppendFreezeOrderEnd(const OrderMessage& m, RecordLines& out) const {
    const int16_t bookType = FromWire(m.iBookType);
    // Books outside the listed ones give no letter, only the blank, so the price part still stands
    // apart.
    out << (bookType >= BookType::RegularLot && bookType <= BookType::Negotiated ? "N"
            : bookType == BookType::OddLot                                       ? "O"
            : bookType == BookType::RetailDebt                                   ? "D"
            : bookType == BookType::Auction                                      ? "A"
                                                                                 : "")
        << ' ';
    const uint8_t terms = m.terms[0];
    // At-the-open is tested before market, so an order with both bits is shown as at the open.
    // Only an order with neither shows its price.
    if (terms & OrderTerms::kAtTheOpen)
        out << Load(IDS_OT_ATO);
    else if (terms & OrderTerms::kMarket)
        out << Load(IDS_OT_MARKET);
    else
        out << Load(IDS_OT_AT) << ' ' << PriceText(FromWire(m.lPrice), m_nDecimals);
    out << ' ' << '\t';
    out.NextLine(); // line 2, which the caller writes
}

// --- the stores ---

bool CHostTransaction::StoreOrderCancellation(QByteArrayView message, bool bySystem) {
    OrderTradeRecord r{};
    if (!gLocalDB || !gHandlerDB.UnpackOrderMessage(message, r)) return true;
    // The check on the order's trader is skipped for system cancellations, which are stored
    // whoever entered the order.
    if (!bySystem && !StoresOrderOf(r.iTraderNum)) return true;
    r.iOrderTradeStatus = OrderKind::kCancelled;
    SetFieldText(r.cActivity, "OC");
    r.iUsrBranchNo = Session().branchId;
    return RetryAnswerWrite(bySystem ? "system cancellation" : "cancellation", r.dOrderNumber, [&] {
        return gLocalDB->StoreOrderAnswer(r, CLocalDB::AnswerRule::NewState,
                                          kCancellationTextsSlot);
    });
}

// Makes the record a piece of history: the superseded status keeps it from standing as the order's
// current state, as the order itself lives on. The trader number becomes the session's user.
void CHostTransaction::MarkCancelRejected(OrderTradeRecord& r) const {
    r.iOrderTradeStatus = OrderKind::kSystemCancelled;
    r.iLatestStatus = LatestStatus::kSuperseded;
    std::memset(r.cActivity, 0, sizeof r.cActivity);
    r.iTraderNum = Session().userId;
}

bool CHostTransaction::StoreCancelRejection(QByteArrayView message) {
    OrderTradeRecord r{};
    if (!gLocalDB || !gHandlerDB.UnpackOrderMessage(message, r)) return true;
    // Must come before MarkCancelRejected, which overwrites the trader number that this check
    // reads.
    if (!StoresOrderOf(r.iTraderNum)) return true;
    MarkCancelRejected(r);
    return RetryAnswerWrite("cancellation rejection", r.dOrderNumber, [&] {
        // Stored beside the order's own record, where a real cancellation uses the rule for a new
        // state.
        return gLocalDB->StoreOrderAnswer(r, CLocalDB::AnswerRule::Beside, kCancellationTextsSlot);
    });
}

// Unlike the other two stores, this one does not check whose order it is before writing.
bool CHostTransaction::StoreQuickCancelResult(QByteArrayView message) {
    OrderTradeRecord r{};
    if (!gLocalDB || !gHandlerDB.UnpackOrderMessage(message, r)) return true;
    return StoreCancelResult(message, r, false);
}

bool CHostTransaction::StoreCancelResult(QByteArrayView message, OrderTradeRecord& r,
                                         bool auction) {
    // The message must hold at least a full header, as the bytes are read in place. The error code
    // is taken from here because it decides the storing rule.
    const int16_t error = reinterpret_cast<const MessageHeader*>(message.data())->errorCode;
    r.iOrderTradeStatus = OrderKind::kSystemCancelled;
    std::memset(r.cActivity, 0, sizeof r.cActivity);
    // The result is the order's current state when it closes the order (or the order has no
    // state here); an order that stays open keeps its own current record and the result is
    // history, so that the order has one current record. The host's closing code closes every
    // open order, any other code only an order still as it was entered.
    const auto rule = error == HostError::ClosedBySystem ? CLocalDB::AnswerRule::EndsOpen
                                                         : CLocalDB::AnswerRule::EndsEntered;
    // Auction orders have a store call of their own; the rule and the database slot are the same
    // for both.
    return RetryAnswerWrite("quick cancellation result", r.dOrderNumber, [&] {
        return auction ? gLocalDB->StoreAuctionOrderAnswer(r, rule, kCancellationTextsSlot)
                       : gLocalDB->StoreOrderAnswer(r, rule, kCancellationTextsSlot);
    });
}
