// The answers about orders of the auction book: the order texts in their auction flavour (the
// series "GS" where a regular order shows its expiry, the auction number, "ATA" for an order
// without a price, no good-till value), the two cancellation texts only auctions have, the
// freeze's order line, and the records the answers leave in the auction book's table.

#include "localdb/GlobalHandlerDB.h"
#include "localdb/LocalDB.h"
#include "localdb/MessageRecords.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "responses/HostTransaction.h"
#include "responses/RecordLines.h"
#include "services/GlobalHandler.h"

namespace {

constexpr int16_t kSlot = 1; // the currency-derivatives database
constexpr int kBuy = 1;
// The strike of a contract that has none; the contract's text then leaves the price out.
constexpr int32_t kFutureStrike = -1;
constexpr int32_t kNoExpiry = -1;

// The flag word an auction cancellation leaves in the record (lSortPrice): set for a buy order.
constexpr int32_t kBuyOrderCancelled = int32_t(0x80000001u);

namespace Err {
constexpr int16_t kIocCancelled = 16332;
// The host's cancellations that close the stored order outright: it keeps no quantity.
constexpr int16_t kOrderClosed1 = 16480;
constexpr int16_t kOrderClosed2 = 16481;
} // namespace Err

using StringTable::Load;

// The auction number, which travels in the low 16 bits of the good-till field.
int16_t AuctionNumber(const OrderMessage& m) {
    // Converts to host order before masking, since the low half of the wire value need not be the
    // low half of the number. A converted field of 0x0001002A gives 0x002A, auction number 42; the
    // upper half is dropped.
    return int16_t(FromWire(m.lGoodTill) & 0xFFFF);
}

} // namespace

// --- the pieces of the texts ---

void CHostTransaction::FillAuctionMessageHeader(const OrderMessage& m, MessageRecord& r) const {
    FillOrderMessageHeader(m, r);
    // These values are set after the general header fill so that they have the last word over
    // whatever it took from the message.
    SetFieldText(r.series, "GS");
    r.expiry = kNoExpiry;
    // An order request is given a count of two lines; for other codes the count left by
    // FillOrderMessageHeader stands.
    if (m.header.transCode == TransCode::AuctionOrderRequested) r.lineCount = 2;
}

// The texts of this family serve the auction book alone (the message area chooses them by the
// book type), so they take its words without asking the book type again.

void CHostTransaction::AppendAuctionQuantityAndContract(RecordLines& out, int32_t quantity,
                                                        const WireContract& c) const {
    QByteArray text;
    // The callers have already converted the quantity to host order, but AppendWireQuantity reads
    // a wire value through a pointer, so it is turned back first.
    const int32_t wire = ToWire(quantity);
    gHandler.AppendWireQuantity(&wire, text, false);
    out << text << "  " << ContractName(c) << ' ' << "GS"
        << "  ";
    // A strike of -1 and an option type of "XX" each drop out together with their space. A
    // contract with both reads as quantity, contract name and "GS", followed directly by the
    // auction book's word.
    if (FromWire(c.strike) != kFutureStrike)
        out << PriceText(FromWire(c.strike), m_nDecimals) << ' ';
    if (QByteArrayView(c.optionType, 2) != "XX") out << QByteArrayView(c.optionType, 2) << ' ';
    out << Load(IDS_OT_BOOK_A) << ' ' << "  ";
}

void CHostTransaction::AppendAuctionOrderDetails(bool withExtras, const OrderMessage& m,
                                                 RecordLines& out, int32_t quantity) const {
    using namespace OrderTerms;
    // The durations are tested in the order day, GTC, IOC and the first match wins: with both the
    // day and the IOC bit set, only the day word is shown.
    const uint8_t t = m.terms[0];
    // Only the value 1 reads as a buy; every other value is worded as a sell.
    out << Load(FromWire(m.iBuySell) == kBuy ? IDS_OT_BUY : IDS_OT_SELL) << ' ';
    AppendAuctionQuantityAndContract(out, quantity, m.contract);
    out.NextLine();

    const int32_t price = FromWire(m.lPrice);
    // Zero stands for an order without a price, not for a price of zero, so it gets the "ATA" word
    // and no number.
    if (price != 0)
        out << Load(IDS_OT_AT) << ' ' << PriceText(price, m_nDecimals) << ' ';
    else
        out << Load(IDS_OT_ATA) << "  ";
    // An auction order carries its auction number where others carry a good-till value: an
    // order with none of the three durations shows none.
    if (t & kDay)
        out << Load(IDS_OT_DAY) << ' ';
    else if (t & kGtc)
        out << Load(IDS_OT_GTC) << ' ';
    else if (t & kIoc)
        out << Load(IDS_OT_IOC) << ' ';

    AppendOrderFlagsAndTrader(withExtras, m, out);
}

void CHostTransaction::AppendAuctionBookTerms(const OrderMessage& m, RecordLines& out) const {
    out << Load(IDS_OT_AUC_NO) << ' ' << QByteArray::number(AuctionNumber(m)) << ' ';
}

// Puts the order text together in reading order: number, optional open/close part, details,
// auction number, client and participant, remarks, system-cancel note. An order number of zero
// adds nothing at all, but the caller still appends its outcome word.
void CHostTransaction::AppendAuctionOrderText(const OrderMessage& m, RecordLines& out,
                                              int32_t quantity, bool openClose) const {
    if (m.dOrderNumber == 0) return; // zero reads the same in either byte order
    QByteArray number;
    // The number is handed over by address in wire order; AppendWireDouble does the conversion, so
    // it must not be converted here as well.
    gHandler.AppendWireDouble(&m.dOrderNumber, number);
    out << Load(IDS_OT_ORDER) << ' ' << number;
    // False for a cancellation request and for the plain cancelled answer, whose texts leave the
    // open/close part out; two spaces then take its place.
    if (openClose) {
        out << ' ';
        AppendOpenCloseCover(m, out);
        out << ' ';
    } else {
        out << "  ";
    }
    AppendAuctionOrderDetails(true, m, out, quantity);
    AppendAuctionBookTerms(m, out);
    AppendClientAndParticipant(m, out);
    AppendRemarks(m, out);
    AppendSystemCancelNote(m, out);
}

// The shared start of the auction order texts: fills the record's header, opens its lines and
// writes the order. The caller goes on with the returned lines and adds the outcome, so `record`
// has to outlive them.
RecordLines CHostTransaction::BeginAuctionOrderText(const OrderMessage& m, MessageRecord& record,
                                                    int32_t quantity, bool openClose) const {
    FillAuctionMessageHeader(m, record);
    RecordLines out(record);
    AppendAuctionOrderText(m, out, quantity, openClose);
    return out;
}

RecordLines CHostTransaction::AppendAuctionFreezeOrderText(const OrderMessage& m,
                                                           MessageRecord& record) const {
    // No expiry, strike or option type, in the record or on the line.
    FillFreezeMessageHeader(m, record);
    RecordLines out(record);
    AppendFreezeOrderStart(m, out);
    out << ' ';
    AppendFreezeOrderEnd(m, out);
    return out;
}

// --- the operations ---

void CHostTransaction::FormatAuctionOrder(HostTxOp op, QByteArrayView message,
                                          MessageRecord& record, const ConfirmationTexts& texts) {
    using O = HostTxOp;
    // Only the quick-cancel result and the cancel rejection need `texts`. An operation outside
    // this family falls through to the default and leaves the record as it was.
    switch (op) {
    case O::FormatAuctionOrderRequested:
        return FormatAuctionOrderRequested(message, record);
    case O::FormatAuctionCancelRequested:
        return FormatAuctionCancelRequested(message, record);
    case O::FormatAuctionCancelled:
        return FormatAuctionCancelled(message, record);
    case O::FormatAuctionQuickCancelResult:
        return FormatAuctionQuickCancelResult(message, record, texts);
    case O::FormatAuctionOrderConfirmation:
        return FormatAuctionOrderConfirmation(message, record);
    case O::FormatAuctionSystemCancellation:
        return FormatAuctionSystemCancellation(message, record);
    case O::FormatAuctionOrderCancellation:
        return FormatAuctionOrderCancellation(message, record);
    case O::FormatAuctionCancelRejection:
        return FormatAuctionCancelRejection(message, record, texts);
    case O::FormatAuctionCancellationRequested:
        return FormatAuctionCancellationRequested(message, record);
    default:
        return;
    }
}

void CHostTransaction::FormatAuctionOrderRequested(QByteArrayView message, MessageRecord& record) {
    const auto m = ReadMessage<OrderMessage>(message);
    // An answer that cannot be read as an OrderMessage leaves the record untouched. The other
    // operations below do the same, and those that store also stop before storing.
    if (!m) return;
    RecordLines out = BeginAuctionOrderText(*m, record, FromWire(m->lVolume), true);
    out << Load(IDS_OT_REQUESTED) << '\t';
}

void CHostTransaction::FormatAuctionCancelRequested(QByteArrayView message, MessageRecord& record) {
    const auto m = ReadMessage<OrderMessage>(message);
    if (!m) return;
    RecordLines out = BeginAuctionOrderText(*m, record, FromWire(m->lVolume), false);
    out << Load(IDS_OT_AUCTION_CANCEL) << ' ' << Load(IDS_OT_REQUESTED) << '\t';
}

void CHostTransaction::FormatAuctionCancelled(QByteArrayView message, MessageRecord& record) {
    const auto m = ReadMessage<OrderMessage>(message);
    if (!m) return;
    // The store runs before the text is written, and its result is kept so that a failure can be
    // told after the order's own lines.
    const bool stored = StoreAuctionCancelled(message);
    RecordLines out = BeginAuctionOrderText(*m, record, FromWire(m->lVolume), false);
    out << Load(IDS_OT_AUCTION_CANCELLED) << '\t';
    // The store also returns true when it had nothing to write, for example for another dealer's
    // order, so this line appears only when a write was tried and failed.
    if (!stored) AppendNotStoredLine(record, "Cancellation");
}

void CHostTransaction::FormatAuctionQuickCancelResult(QByteArrayView message, MessageRecord& record,
                                                      const ConfirmationTexts& texts) {
    const auto m = ReadMessage<OrderMessage>(message);
    if (!m) return;
    const bool stored = StoreAuctionQuickCancelResult(message);
    RecordLines out = BeginAuctionOrderText(*m, record, FromWire(m->lVolume), true);
    AppendQuickCancelResult(*m, out, texts);
    out << '\t';
    // The outcome of the store goes to TellQuickCancelResult here instead of becoming a not-stored
    // line directly.
    TellQuickCancelResult(*m, stored, record);
}

void CHostTransaction::FormatAuctionOrderConfirmation(QByteArrayView message,
                                                      MessageRecord& record) {
    const auto m = ReadMessage<OrderMessage>(message);
    if (!m) return;
    const bool stored = StoreAuctionOrderConfirmation(message);
    RecordLines out = BeginAuctionOrderText(*m, record, FromWire(m->lVolume), true);
    out << Load(IDS_OT_CONFIRMED) << '\t';
    if (!stored) AppendNotStoredLine(record, "Order");
}

void CHostTransaction::FormatAuctionSystemCancellation(QByteArrayView message,
                                                       MessageRecord& record) {
    const auto m = ReadMessage<OrderMessage>(message);
    if (!m) return;
    const bool stored = StoreAuctionOrderCancellation(message, true);
    // Comes after the store and runs whether or not the store succeeded.
    TellOutstandingOrders(*m);
    RecordLines out = BeginAuctionOrderText(*m, record, FromWire(m->lVolume), true);
    out << Load(IDS_OT_CANCELLED_BY_SYSTEM) << '\t';
    if (!stored) AppendNotStoredLine(record, "Cancellation");
}

void CHostTransaction::FormatAuctionOrderCancellation(QByteArrayView message,
                                                      MessageRecord& record) {
    const auto m = ReadMessage<OrderMessage>(message);
    if (!m) return;
    const bool stored = StoreAuctionOrderCancellation(message, false);
    TellOutstandingOrders(*m);
    // Shows the remaining volume, where the system cancellation shows lVolume. With an lVolume of
    // 100 and 40 remaining, this text says 40 and the other says 100.
    RecordLines out = BeginAuctionOrderText(*m, record, FromWire(m->lTotalVolRemaining), true);
    // An IOC order, or error 16332, gets no word on who cancelled it. Otherwise a modifier of 'C'
    // names the exchange and any other value the trader. The closing tab is written in every case.
    if (!(m->terms[0] & OrderTerms::kIoc) && m->header.errorCode != Err::kIocCancelled)
        out << Load(m->cModifier == 'C' ? IDS_OT_CANCELLED_BY_EXCHANGE
                                        : IDS_OT_CANCELLED_BY_TRADER);
    out << '\t';
    if (!stored) AppendNotStoredLine(record, "Cancellation");
}

void CHostTransaction::FormatAuctionCancelRejection(QByteArrayView message, MessageRecord& record,
                                                    const ConfirmationTexts& texts) {
    const auto m = ReadMessage<OrderMessage>(message);
    if (!m) return;
    const bool stored = StoreAuctionCancelRejection(message);
    // A rejected cancellation and the cancellation request below also show the remaining volume,
    // not lVolume.
    RecordLines out = BeginAuctionOrderText(*m, record, FromWire(m->lTotalVolRemaining), true);
    AppendCancelRejection(*m, out, texts);
    if (!stored) AppendNotStoredLine(record, "Rejection");
}

void CHostTransaction::FormatAuctionCancellationRequested(QByteArrayView message,
                                                          MessageRecord& record) {
    const auto m = ReadMessage<OrderMessage>(message);
    if (!m) return;
    RecordLines out = BeginAuctionOrderText(*m, record, FromWire(m->lTotalVolRemaining), true);
    out << Load(IDS_OT_CAN) << ' ' << Load(IDS_OT_REQUESTED) << '\t';
}

// --- the stores ---

bool CHostTransaction::StoreAuctionOrderConfirmation(QByteArrayView message) {
    OrderTradeRecord r{};
    // True means that no write failed, not that a record was written. Without a database, or with
    // a message that does not unpack, there is nothing to store and the caller must not report a
    // failure. The other stores follow the same rule.
    if (!gLocalDB || !gHandlerDB.UnpackOrderConfirmation(message, r)) return true;
    const HostSession s = Session();
    SetFieldText(r.cActivity, "  ");
    r.iUsrBranchNo = s.branchId;
    // The record is entered under the logged-on user, whatever trader number the message carried;
    // no StoresOrderOf test is made here.
    r.iTraderNum = s.userId;
    r.iOrderTradeStatus = OrderKind::kEntered;
    return RetryAnswerWrite("confirmation", r.dOrderNumber, [&] {
        return gLocalDB->StoreAuctionOrderEntry(r, &CHostTransaction::ApplyFillToOrder, kSlot);
    });
}

bool CHostTransaction::StoreAuctionOrderCancellation(QByteArrayView message, bool bySystem) {
    OrderTradeRecord r{};
    if (!gLocalDB || !gHandlerDB.UnpackOrderConfirmation(message, r)) return true;
    const HostSession s = Session();
    // A cancellation by the system skips the ownership test and keeps the trader number from the
    // message. For the others the test has to come before the assignment, because it needs the
    // message's trader number, which the session's user then replaces.
    if (!bySystem) {
        if (!StoresOrderOf(r.iTraderNum)) return true;
        r.iTraderNum = s.userId;
    }
    r.iOrderTradeStatus = OrderKind::kCancelled;
    SetFieldText(r.cActivity, "OC");
    r.iUsrBranchNo = s.branchId;
    return RetryAnswerWrite(bySystem ? "system cancellation" : "cancellation", r.dOrderNumber, [&] {
        return gLocalDB->StoreAuctionOrderAnswer(r, CLocalDB::AnswerRule::NewState, kSlot);
    });
}

bool CHostTransaction::StoreAuctionCancelRejection(QByteArrayView message) {
    OrderTradeRecord r{};
    if (!gLocalDB || !gHandlerDB.UnpackOrderConfirmation(message, r)) return true;
    // The trader number is only tested here; unlike in the cancellation store, it is not replaced
    // by the session's user.
    if (!StoresOrderOf(r.iTraderNum)) return true;
    MarkCancelRejected(r);
    return RetryAnswerWrite("cancellation rejection", r.dOrderNumber, [&] {
        return gLocalDB->StoreAuctionOrderAnswer(r, CLocalDB::AnswerRule::Beside, kSlot);
    });
}

bool CHostTransaction::StoreAuctionQuickCancelResult(QByteArrayView message) {
    OrderTradeRecord r{};
    if (!gLocalDB || !gHandlerDB.UnpackOrderConfirmation(message, r)) return true;
    r.iTraderNum = Session().userId;
    // StoreCancelResult gets the message as well as the unpacked record, whose trader number has
    // already been set to the session's user.
    return StoreCancelResult(message, r, true);
}

bool CHostTransaction::StoreAuctionCancelled(QByteArrayView message) {
    OrderTradeRecord r{};
    if (!gLocalDB || !gHandlerDB.UnpackOrderConfirmation(message, r)) return true;
    // Only the dealer's own auction orders, whatever the user's class.
    if (r.iTraderNum != Session().userId) return true;
    // The cast relies on the message being at least a header long; the caller has already read a
    // whole OrderMessage from it.
    const int16_t error = reinterpret_cast<const MessageHeader*>(message.data())->errorCode;
    r.iOrderTradeStatus = OrderKind::kCancelled;
    r.iLatestStatus = LatestStatus::kCurrent;
    // The flag word depends on the side alone: 0x80000001 for a buy, zero for anything else.
    r.lSortPrice = r.iBuySell == kBuy ? kBuyOrderCancelled : 0;
    // What becomes of the stored order: history; closed as well, without quantity, when the host
    // says the cancellation closed it. The new record stays the order's one current record.
    OrderTradeRecord close{};
    // Starts zeroed and carries only the changes meant for the stored order, apart from the new
    // record `r`.
    close.iLatestStatus = LatestStatus::kSuperseded;
    const bool closed = error == Err::kOrderClosed1 || error == Err::kOrderClosed2;
    // Error 16480 or 16481 marks the stored order cancelled as well as superseded and passes 1
    // below. Any other code, such as 0, only supersedes it and passes 0.
    if (closed) close.iOrderTradeStatus = OrderKind::kCancelled;
    return RetryAnswerWrite("cancellation", r.dOrderNumber, [&] {
        // Both records go into one call, inside the retried step, so a retry repeats the new
        // record and the change to the old one together. The key is built from the order number to
        // find the order's current record.
        return gLocalDB->AddAuctionCxlRecord(&r, &close, CurrentOrderKey(r.dOrderNumber),
                                             closed ? 1 : 0, kSlot);
    });
}
