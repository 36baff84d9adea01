// The order texts of the message area and the records the order answers leave: confirmations,
// modifications, requests, the negotiated book's counter-party notice, rejections and the
// stop-loss trigger.

#include "localdb/GlobalHandlerDB.h"
#include "localdb/LocalDB.h"
#include "localdb/MessageRecords.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "responses/CodeTexts.h"
#include "responses/HostTransaction.h"
#include "responses/RecordLines.h"
#include "services/GlobalHandler.h"
#include "services/GlobalHandlerCodes.h"

#include <algorithm>
#include <cstring>

namespace {

// The database slot handed to each store call below, and written into the stop-loss notice as its
// market.
constexpr int16_t kOrderTextsSlot = 1; // the currency-derivatives database
constexpr int kOrderTextsBuy = 1;
constexpr int kOrderTextsSell = 2;
constexpr int kOrderTextsClient = 1;
constexpr int kOrderTextsPro = 2;
constexpr int16_t kOrderTextsAllBooks = 8; // a quick cancellation over every book
constexpr int kNoClientFlag = 0;
// The strike of a contract that has none. The texts leave the strike out when they meet it, since
// printing it would show a tiny negative price.
constexpr int32_t kOrderTextsFutureStrike = -1;
// The good-till field carries two kinds of value: up to this it is a number of days, above it a
// host time that is printed as a date.
constexpr int32_t kMostGoodTillDays = 999;
constexpr int kRemarksMoveAfter = 85; // characters of a line before the remarks go on the next
constexpr int kOrderTextsReasonMoveAfter =
    25; // characters of a line before a reason goes on the next

// Host error codes the order texts read.
namespace OrderTextsErr {
constexpr int16_t kSystemCancelled = 16388;
constexpr int16_t kIocCancelled = 16332;
constexpr int16_t kNotActive = 16285;
constexpr int16_t kMarketNotOpen = 16000;
constexpr int16_t kQuantityFreeze = 16307;
constexpr int16_t kPriceFreeze = 16308;
constexpr int16_t kAdminSuspension = 16404;
} // namespace OrderTextsErr

// The transaction codes whose order texts take two lines from the start.
constexpr int16_t kTwoLineCodes[] = {2009, 2041, 2042, 2073, 2074, 2075, 9002};

using StringTable::Load;

// The formatter can fill a date and a time. The null last argument asks for the date alone.
QByteArray OrderTextsDateText(int32_t hostTime) {
    QByteArray date;
    gHandler.FormatHostDateTime(hostTime, &date, nullptr);
    return date;
}

// Judges a fixed-width field by its first character: a blank or a terminator there means the whole
// field counts as not given.
bool IsEmptyText(char first) {
    return first == ' ' || first == '\0';
}

// The market letter of a book type, with what follows it.
QByteArrayView BookLetter(int16_t bookType) {
    // The range test relies on the numeric order of the book types, so RegularLot, Negotiated and
    // whatever lies between them share one letter. A type that matches no test gives an empty
    // view, which appends nothing. The views point at literals, so they stay valid after the
    // return.
    if (bookType >= BookType::RegularLot && bookType <= BookType::Negotiated) return "N";
    if (bookType == BookType::OddLot) return "O";
    if (bookType == BookType::RetailDebt) return "D";
    if (bookType == BookType::Auction) return "A ";
    return {};
}

} // namespace

// --- the shared pieces ---

QByteArray CHostTransaction::ContractName(const WireContract& c) {
    QByteArray name;
    gHandler.FormatInstrumentSymbol(c.instrument, name);
    return name;
}

// Fills the columns of the record that are kept beside its text. The contract's numbers are
// converted from wire order here, while the log time is taken from the header as it stands.
void CHostTransaction::FillOrderMessageHeader(const OrderMessage& m, MessageRecord& r) const {
    r.logTime = m.header.logTime;
    SetFieldText(r.category, "ORD");
    SetFieldText(r.symbol, TrimmedFieldText(m.contract.symbol));
    SetFieldText(r.member, TrimmedFieldText(m.cBrokerId));
    SetFieldText(r.instrument, TrimmedFieldText(m.contract.instrument));
    r.expiry = FromWire(m.contract.expiry);
    r.strike = FromWire(m.contract.strike);
    SetFieldText(r.optionType, TrimmedFieldText(m.contract.optionType));
    // The count is only set for the listed codes. For others the record keeps the count it came
    // with, so a caller whose text takes more lines has to raise it itself.
    for (const int16_t code : kTwoLineCodes)
        if (m.header.transCode == code) r.lineCount = 2;
}

// Whatever is not 'O' is written as a close, and the U follows for every order.
void CHostTransaction::AppendOpenCloseCover(const OrderMessage& m, RecordLines& out) const {
    out << (m.cOpenClose == 'O' ? Load(IDS_OT_OPEN) : QByteArray("C")) << ' ' << "U" << ' ';
}

void CHostTransaction::AppendQuantityAndContract(RecordLines& out, int32_t quantity,
                                                 const WireContract& c, int16_t bookType) const {
    QByteArray text;
    // The formatter reads its number through a pointer in wire order, so the host-order quantity
    // is turned back first.
    const int32_t wire = ToWire(quantity);
    gHandler.AppendWireQuantity(&wire, text, false);
    out << text << "  " << ContractName(c) << ' ' << OrderTextsDateText(FromWire(c.expiry)) << "  ";
    if (FromWire(c.strike) != kOrderTextsFutureStrike)
        out << PriceText(FromWire(c.strike), m_nDecimals) << ' ';
    // "XX" in the option type marks a contract that is no option, so the type is left out. The
    // view is limited to two characters because the field is compared and printed by its width,
    // not by a terminator.
    if (QByteArrayView(c.optionType, 2) != "XX") out << QByteArrayView(c.optionType, 2) << ' ';
    out << BookLetter(bookType) << "  ";
}

// Writes the side, quantity and contract on the current line, then the price, validity, flags and
// trader on the next. Moving on does not change the record's line count. If no slot is left, the
// writer stays where it is and the rest goes on the same line.
void CHostTransaction::AppendOrderDetails(bool withExtras, const OrderMessage& m, RecordLines& out,
                                          int32_t quantity) const {
    using namespace OrderTerms;
    const int16_t bookType = FromWire(m.iBookType);
    const uint8_t t = m.terms[0];
    if (bookType == BookType::Negotiated) out << Load(IDS_OT_NT) << ' ';
    // A stop-loss book holds two kinds of order, and the market-if-touched bit decides which of
    // the two words is printed.
    if (bookType == BookType::StopLoss)
        out << Load((t & kMarketIfTouched) ? IDS_OT_MT : IDS_OT_SL) << ' ';
    out << Load(FromWire(m.iBuySell) == kOrderTextsBuy ? IDS_OT_BUY : IDS_OT_SELL) << ' ';
    AppendQuantityAndContract(out, quantity, m.contract, bookType);
    out.NextLine();

    const int32_t price = FromWire(m.lPrice);
    // The order of these tests matters. The at-the-open bit wins over a price unless the order is
    // also a stop-loss; then a non-zero price is shown, so 825000000 with four decimals prints as
    // 82.5000. A zero price normally means market. The exception is a stop-loss without the
    // at-the-open bit while the normal market status is 0, which reads as at the open.
    if ((t & kAtTheOpen) && !(t & kStopLoss))
        out << Load(IDS_OT_ATO);
    else if (price != 0)
        out << Load(IDS_OT_AT) << ' ' << PriceText(price, m_nDecimals);
    else if (!(t & kAtTheOpen) && Session().normalMarketStatus == 0 && (t & kStopLoss))
        out << Load(IDS_OT_ATO);
    else
        out << Load(IDS_OT_MARKET);
    out << ' ';

    const int32_t goodTill = FromWire(m.lGoodTill);
    // The validity bits are tried before the good-till field, which counts only when none of them
    // is set. Then 1 prints with the singular word, 5 with the plural, 999 is still a number of
    // days and 1000 is already taken as a host time.
    if (t & kDay)
        out << Load(IDS_OT_DAY) << ' ';
    else if (t & kGtc)
        out << Load(IDS_OT_GTC) << ' ';
    else if (t & kIoc)
        out << Load(IDS_OT_IOC) << ' ';
    else if (goodTill > kMostGoodTillDays)
        out << Load(IDS_OT_GTD_DATE) << ' ' << ' ' << OrderTextsDateText(goodTill);
    else
        out << Load(IDS_OT_GTD_DAYS) << ' ' << "  " << QByteArray::number(goodTill) << ' '
            << Load(goodTill == 1 ? IDS_OT_DAY : IDS_OT_DAYS);
    out << ' ';

    AppendOrderFlagsAndTrader(withExtras, m, out);
}

void CHostTransaction::AppendOrderFlagsAndTrader(bool withExtras, const OrderMessage& m,
                                                 RecordLines& out) const {
    using namespace OrderTerms;
    const uint8_t t = m.terms[0];
    // Other flag bits are masked off first, because the comparisons below test for equality and a
    // stray bit would make them all miss.
    const uint8_t flags = m.cOrderFlags & (OrderFlags::kBoc | OrderFlags::kCol);
    if (flags == (OrderFlags::kBoc | OrderFlags::kCol))
        out << "BOC-COL" << ' ';
    else if (flags == OrderFlags::kCol)
        out << "COL" << ' ';
    else if (flags == OrderFlags::kBoc)
        out << "BOC" << ' ';

    QByteArray trader;
    // The trader number goes to the formatter by address, still in wire order, and so do the
    // quantities below.
    gHandler.AppendWireLong(&m.lTraderId, trader);
    out << Load(IDS_OT_FOR) << ' ' << trader << ' ' << FieldText(m.cBrokerId) << ' ';
    if (t & kAllOrNone) out << Load(IDS_OT_AON) << ' ';
    // Minimum fill and disclosed quantity are the extras. A caller that passes false gets the text
    // up to the all-or-none word.
    if (!withExtras) return;
    if (m.terms[1] & kMinimumFill) {
        QByteArray fill;
        gHandler.AppendWireQuantity(&m.lMinFillQty, fill, false);
        out << Load(IDS_OT_MF) << ' ' << fill << ' ';
    }
    // Tested without conversion, since zero has the same bytes in either order.
    if (m.lDisclosedVol != 0) {
        QByteArray disclosed;
        gHandler.AppendWireQuantity(&m.lDisclosedVol, disclosed, false);
        out << Load(IDS_OT_DQ) << ' ' << disclosed << ' ';
    }
}

// Called twice for one order, because the two terms stand at different places: pass 1 puts the
// trigger price of a stop-loss before the client, pass 2 puts the counter-party of a negotiated
// order after the remarks. For another book both passes write nothing.
void CHostTransaction::AppendBookTerms(const OrderMessage& m, RecordLines& out, int16_t bookType,
                                       int pass) const {
    if (pass == 1 && bookType == BookType::StopLoss)
        out << Load(IDS_OT_TP) << ' ' << PriceText(FromWire(m.lTriggerPrice), m_nDecimals) << ' ';
    if (pass == 2 && bookType == BookType::Negotiated)
        out << Load(IDS_OT_CP) << ' ' << FieldText(m.cOpBrokerId) << ' ';
}

void CHostTransaction::AppendClientAndParticipant(const OrderMessage& m, RecordLines& out) const {
    const int16_t proClient = FromWire(m.iProClient);
    const QByteArrayView account = FieldText(m.cAccount);
    const QByteArrayView broker(m.cBrokerId, sizeof m.cBrokerId);
    // Writes the client words and then the account. With onlyGiven an empty account ends the text
    // after the words. An account that itself starts with "CLI" is not added, as it would repeat
    // the word just written.
    const auto client = [&](bool onlyGiven) {
        out << Load(IDS_OT_FOR) << ' ' << Load(IDS_OT_CLI) << ' ';
        if (onlyGiven && IsEmptyText(m.cAccount[0])) return;
        if (account.startsWith("CLI")) return;
        out << account;
        // The account is a fixed-width field that may bring its own padding, so the line is
        // brought back to one closing blank.
        out.SetTrailingBlanks(1);
    };
    // An order flagged as client names its account if there is one. An order with no flag is
    // treated as a client's only when the account differs from the broker's own code. Other flag
    // values, pro among them, write no client.
    if (proClient == kOrderTextsClient)
        client(true);
    else if (proClient == kNoClientFlag && QByteArrayView(m.cAccount, 5) != broker)
        client(false);
    // The participant is shown only when it is not the order's own broker. The blanks are trimmed
    // first because the client part above may or may not have left some.
    if (broker != QByteArrayView(m.cParticipant, 5)) {
        out.SetTrailingBlanks(1);
        out << Load(IDS_OT_PC) << ' ' << FieldText(m.cParticipant);
        out.SetTrailingBlanks(1);
    }
}

// Empty remarks write nothing, not even their label. On a line already longer than 85 characters
// they move to the next slot, and the record's count grows by one only if there was such a slot.
// Without one they stay on the line and are cut at its limit.
void CHostTransaction::AppendRemarks(const OrderMessage& m, RecordLines& out) const {
    if (IsEmptyText(m.cRemarks[0])) return;
    if (out.Length() > kRemarksMoveAfter && out.NextLine()) ++out.Record().lineCount;
    out << Load(IDS_OT_REMARKS) << FieldText(m.cRemarks);
    out.SetTrailingBlanks(1);
}

// Applies to immediate-or-cancel orders and to answers carrying that cancellation's error code. A
// partly filled order names its rest: volume 100 with 40 remaining gives "Remaining Quantity 40
// Cancelled by System." With all 100 or none remaining, the whole-order sentence appears only if
// the error code says it was cancelled.
void CHostTransaction::AppendSystemCancelNote(const OrderMessage& m, RecordLines& out) const {
    const int16_t error = m.header.errorCode;
    if (!(m.terms[0] & OrderTerms::kIoc) && error != OrderTextsErr::kIocCancelled) return;
    const int32_t remaining = FromWire(m.lTotalVolRemaining);
    if (remaining > 0 && remaining < FromWire(m.lVolume))
        out << "Remaining Quantity " << QByteArray::number(remaining) << " Cancelled by System."
            << '\t';
    else if (error == OrderTextsErr::kSystemCancelled || error == OrderTextsErr::kIocCancelled)
        out << "Order Cancelled by System." << '\t';
}

// Fixes the sequence of the order's text for the callers. An order number of zero writes nothing
// at all, so the record then holds only what the caller adds, such as the closing words.
void CHostTransaction::AppendOrderText(const OrderMessage& m, RecordLines& out,
                                       int32_t quantity) const {
    if (m.dOrderNumber == 0) return; // zero reads the same in either byte order
    QByteArray number;
    gHandler.AppendWireDouble(&m.dOrderNumber, number);
    out << Load(IDS_OT_ORDER) << ' ' << number << ' ';
    AppendOpenCloseCover(m, out);
    out << ' ';
    AppendOrderDetails(true, m, out, quantity);
    const int16_t bookType = FromWire(m.iBookType);
    AppendBookTerms(m, out, bookType, 1);
    AppendClientAndParticipant(m, out);
    AppendRemarks(m, out);
    AppendBookTerms(m, out, bookType, 2);
    AppendSystemCancelNote(m, out);
}

// The closing words are appended one after another with no blank put between them, so any spacing
// has to be in the loaded texts. The tab ends the text.
void CHostTransaction::FormatOrderText(const OrderMessage& m, MessageRecord& record,
                                       std::initializer_list<QByteArrayView> finalWords) const {
    RecordLines out = BeginOrderText(m, record, FromWire(m.lVolume));
    for (const QByteArrayView word : finalWords)
        out << word;
    out << '\t';
}

// Fills the columns, writes the text and hands back the writer. The caller must go on with this
// writer, because it knows which slot the text ended on; a new one would start again at slot 0.
RecordLines CHostTransaction::BeginOrderText(const OrderMessage& m, MessageRecord& record,
                                             int32_t quantity) const {
    FillOrderMessageHeader(m, record);
    RecordLines out(record);
    AppendOrderText(m, out, quantity);
    return out;
}

// --- the operations ---

void CHostTransaction::FormatOrderConfirmation(QByteArrayView message, MessageRecord& record) {
    const auto m = ReadMessage<OrderMessage>(message);
    if (!m) return;
    // The store is tried first and its result kept, but the line about a failure is added last, so
    // that it follows the order's text.
    const bool stored = StoreOrderConfirmation(*m);
    FormatOrderText(*m, record, {Load(IDS_OT_CONFIRMED)});
    if (!stored) AppendNotStoredLine(record, "Order");
}

void CHostTransaction::FormatOrderRequested(QByteArrayView message, MessageRecord& record) {
    // A request is not an answer yet: only the text is written and the local database is left
    // alone. The same holds for the modification request below.
    if (const auto m = ReadMessage<OrderMessage>(message))
        FormatOrderText(*m, record, {Load(IDS_OT_REQUESTED)});
}

void CHostTransaction::FormatModificationRequested(QByteArrayView message, MessageRecord& record) {
    if (const auto m = ReadMessage<OrderMessage>(message))
        FormatOrderText(*m, record, {Load(IDS_OT_CFO), Load(IDS_OT_REQUESTED)});
}

void CHostTransaction::FormatOrderModification(QByteArrayView message, MessageRecord& record) {
    const auto m = ReadMessage<OrderMessage>(message);
    if (!m) return;
    const bool stored = StoreOrderModification(message);
    // Runs whether or not the modification could be stored.
    TellOutstandingOrders(*m);
    // Modifier 'C' names the exchange; every other value is put down to the trader.
    FormatOrderText(
        *m, record,
        {Load(m->cModifier == 'C' ? IDS_OT_MODIFIED_BY_EXCHANGE : IDS_OT_MODIFIED_BY_TRADER)});
    if (!stored) AppendNotStoredLine(record, "Modification");
}

// Builds its own two lines instead of using the common order text, because it describes the order
// from the counter-party's side. The quantity is the volume remaining, not the order's full
// volume, and nothing is stored.
void CHostTransaction::FormatNegotiatedOrderByCounterParty(QByteArrayView message,
                                                           MessageRecord& record) {
    const auto m = ReadMessage<OrderMessage>(message);
    if (!m) return;
    FillOrderMessageHeader(*m, record);
    RecordLines out(record);
    QByteArray number;
    gHandler.AppendWireDouble(&m->dOrderNumber, number);
    out << Load(IDS_OT_ORDER) << ' ' << number << ' ' << Load(IDS_OT_IN_NT_BOOK) << ' '
        << Load(FromWire(m->iBuySell) == kOrderTextsBuy ? IDS_OT_NT_BUY : IDS_OT_NT_SELL) << ' '
        << QByteArray::number(FromWire(m->lTotalVolRemaining)) << "  "
        << TrimmedRight(ContractName(m->contract)) << ' '
        << OrderTextsDateText(FromWire(m->contract.expiry)) << "  ";
    if (FromWire(m->contract.strike) != kOrderTextsFutureStrike)
        out << PriceText(FromWire(m->contract.strike), m_nDecimals) << ' ';
    if (QByteArrayView(m->contract.optionType, 2) != "XX")
        out << QByteArrayView(m->contract.optionType, 2) << ' ';
    out << '\t';
    out.NextLine();
    // Modifier 'T' means the counter-party cancelled the order; otherwise it was entered. The
    // broker code after it says whose order it is.
    out << Load(IDS_OT_AT) << ' ' << PriceText(FromWire(m->lPrice), m_nDecimals) << "  "
        << Load(IDS_OT_NT_DAY) << ' '
        << Load(m->cModifier == 'T' ? IDS_OT_CP_CANCELLED : IDS_OT_CP_ENTERED) << ' '
        << FieldText(m->cBrokerId) << '\t';
}

// Describes a cancellation that covers many orders. The columns are filled here and not by the
// common header method, so instrument, expiry, strike and option type are not set. The text always
// takes two lines: what is covered, then the side.
void CHostTransaction::FormatQuickCancelRequested(QByteArrayView message,
                                                  MessageRecord& record) const {
    const auto m = ReadMessage<OrderMessage>(message);
    if (!m) return;
    record.logTime = m->header.logTime;
    SetFieldText(record.category, "ORD");
    SetFieldText(record.symbol, TrimmedFieldText(m->contract.symbol));
    SetFieldText(record.member, TrimmedFieldText(m->cBrokerId));
    record.lineCount = 2;
    RecordLines out(record);
    out << "Quick Order Cancel for ";
    const int16_t branch = FromWire(m->iBranchId);
    // Zero stands for all here, for the branch as well as for the user below.
    if (branch == 0)
        out << "ALL Branches ";
    else
        out << "Branch " << QByteArray::number(branch);
    const int32_t user = FromWire(m->lTraderId);
    if (user == 0)
        out << "ALL Users ";
    else
        out << "User " << QByteArray::number(user);
    const int16_t bookType = FromWire(m->iBookType);
    // The books with a short name are told apart first; any other is printed by its number. A
    // stop-loss book again needs the market-if-touched bit to choose its name.
    if (bookType == kOrderTextsAllBooks)
        out << "ALL Books ";
    else if (bookType == BookType::StopLoss)
        out << ((m->terms[0] & OrderTerms::kMarketIfTouched) ? "MT" : "SL");
    else if (bookType == BookType::RegularLot)
        out << "RL";
    else
        out << "Book " << QByteArray::number(bookType) << ' ';
    // A blank first character in the symbol means that no contract was chosen, so the contract's
    // name, expiry and strike are skipped.
    if (m->contract.symbol[0] == ' ') {
        out << " ALL Securities ";
    } else {
        out << ContractName(m->contract) << OrderTextsDateText(FromWire(m->contract.expiry))
            << "  ";
        if (FromWire(m->contract.strike) != kOrderTextsFutureStrike)
            out << PriceText(FromWire(m->contract.strike), m_nDecimals);
        if (QByteArrayView(m->contract.optionType, 2) != "XX")
            out << QByteArrayView(m->contract.optionType, 2) << ' ';
    }
    const int16_t proClient = FromWire(m->iProClient);
    const bool blankAccount = m->cAccount[0] == ' ';
    if (proClient == kOrderTextsPro) {
        out << "PRO";
    } else if (proClient == kOrderTextsClient) {
        // A client cancellation without an account covers all clients. With an account, the
        // account itself follows further down.
        if (blankAccount) out << "ALL ";
        out << "CLI";
    } else {
        out << "ALL Pro/Cli";
    }
    out << ' ';
    // The account is added only for a client cancellation that names one, and not if it starts
    // with "CLI", which has just been written.
    if (proClient == kOrderTextsClient && !blankAccount &&
        !QByteArrayView(m->cAccount, 3).startsWith("CLI"))
        out << QByteArrayView(m->cAccount, sizeof m->cAccount);
    out.NextLine();
    const int16_t side = FromWire(m->iBuySell);
    // A side that is neither buy nor sell covers both.
    out << (side == kOrderTextsBuy    ? QByteArrayView("BUY")
            : side == kOrderTextsSell ? QByteArrayView("SELL")
                                      : QByteArrayView("ALL Buy/Sell"))
        << ' ' << "Orders Requested.";
}

// Stores the rejection, writes the order with the reason where one is shown, and for a freeze also
// changes the message itself, which is why the message is not const here.
void CHostTransaction::FormatOrderRejection(QByteArray& message, MessageRecord& record,
                                            const ConfirmationTexts& texts) {
    auto m = ReadMessage<OrderMessage>(message);
    if (!m) return;
    // Has to come before the freeze step at the end, which sets a bit in the message. The stored
    // record is unpacked from the message as it arrived.
    const bool stored = StoreOrderRejection(message);
    RecordLines out = BeginOrderText(*m, record, FromWire(m->lVolume));
    out << Load(IDS_OT_CFO) << Load(IDS_OT_REJECTED);

    const int16_t error = m->header.errorCode;
    const int16_t reason = FromWire(m->iReasonCode);
    // Either table pointer may be null. An empty text is then appended, so the line simply lacks
    // the reason.
    const auto errorText = [&](int32_t code) {
        return texts.rejections ? texts.rejections->Find(code) : QByteArrayView();
    };
    const auto nameText = [&](int32_t code) {
        return texts.names ? texts.names->Find(code) : QByteArrayView();
    };
    const bool freeze = error == OrderTextsErr::kQuantityFreeze || error == OrderTextsErr::kPriceFreeze ||
                        error == OrderTextsErr::kAdminSuspension;
    // Errors whose text is shown after the rejection. A code that is neither here nor handled by
    // name below ends the line without a reason.
    static constexpr int16_t kReasonShown[] = {16346, 16615, 16611, 16586, 16636, 16637, 16638,
                                               16639, 16640, 16641, 16642, 16643, 16443, 17045,
                                               16284, 16445, 16446, 16807, 17039, 17067, 16418};
    const bool shown = std::find(std::begin(kReasonShown), std::end(kReasonShown), error) !=
                       std::end(kReasonShown);
    if (shown || freeze || error == OrderTextsErr::kNotActive || error == OrderTextsErr::kMarketNotOpen) {
        out << ' ' << "-";
        // The order's details are normally on the second line by now, so moving on from slot 1 to
        // slot 2 raises the count to at least 3. Without a free slot the reason continues on the
        // same line.
        if (out.Length() > kOrderTextsReasonMoveAfter && out.NextLine()) out.CountLines();
        if (error == OrderTextsErr::kQuantityFreeze)
            out << "Qty Freeze Rejected . Original Order will be Cancelled By The System.";
        else if (error == OrderTextsErr::kPriceFreeze)
            out << "Price Freeze Rejected . Original Order will be Cancelled By The System.";
        else if (error == OrderTextsErr::kAdminSuspension)
            out << "Freeze has been cancelled due to admin suspension of Contract.";
        else if (error == OrderTextsErr::kNotActive)
            out << nameText(reason) << ' ' << errorText(error);
        else if (error == OrderTextsErr::kMarketNotOpen) {
            // Reason 0 names nothing, so only the error's text is written.
            if (reason != 0) out << nameText(reason) << ' ';
            out << errorText(error);
        } else
            out << errorText(error);
        // The order slip of the rejected freeze shows the order as a modification.
        if (freeze) message[offsetof(OrderMessage, terms) + 1] |= char(OrderTerms::kModification);
    }
    out << '\t';
    if (!stored) AppendNotStoredLine(record, "Rejection");
}

// --- the stores ---

bool CHostTransaction::StoresOrderOf(int32_t traderId) const {
    // The user's own orders are stored, and those of other traders only in a session of
    // restriction class 3 or 4.
    const HostSession s = Session();
    return traderId == s.userId || s.restrictionClass == 3 || s.restrictionClass == 4;
}

// Turns the database's result into a step for the retry loop. A finished write and an answer that
// did not apply both end it and count as success. Any other result is a refusal; if that is still
// the outcome at the end, it is logged and false tells the caller to add the not-stored line.
bool CHostTransaction::RetryAnswerWrite(QByteArrayView answer, double orderNumber,
                                        const std::function<int16_t()>& write) const {
    const StoreStep step = RetryRefused([&] {
        const int16_t result = write();
        if (result == DbResult::kDone) return StoreStep::Done;
        return result == CLocalDB::kAnswerNotApplied ? StoreStep::NothingToDo : StoreStep::Refused;
    });
    if (step != StoreStep::Refused) return true;
    // Format 'f' with no decimals prints the order number as plain digits; the default format
    // could turn a long one into an exponent.
    gHandler.WriteApplicationLog("The " + answer.toByteArray() + " of order " +
                                 QByteArray::number(orderNumber, 'f', 0) +
                                 " could not be stored in the local database.");
    return false;
}

bool CHostTransaction::StoreOrderConfirmation(const OrderMessage& m) {
    OrderTradeRecord r{};
    // Without a database, or with a message that cannot be unpacked, the result is true: no write
    // was refused, so the record gets no not-stored line.
    if (!gLocalDB || !gHandlerDB.UnpackOrderMessage(
                         QByteArrayView(reinterpret_cast<const char*>(&m), sizeof m), r))
        return true;
    SetFieldText(r.cActivity, "  ");
    r.iUsrBranchNo = Session().branchId;
    r.iOrderTradeStatus = OrderKind::kEntered;
    // Unlike a modification or rejection, a confirmation is stored whoever the trader is, and the
    // trader number stays as unpacked.
    return RetryAnswerWrite("confirmation", r.dOrderNumber, [&] {
        return gLocalDB->StoreOrderEntry(r, &CHostTransaction::ApplyFillToOrder, kOrderTextsSlot);
    });
}

bool CHostTransaction::StoreOrderModification(QByteArrayView message) {
    OrderTradeRecord r{};
    if (!gLocalDB || !gHandlerDB.UnpackOrderMessage(message, r)) return true;
    const HostSession s = Session();
    // Must stand before the trader number is replaced by the session's user below; after that the
    // test would always find the user's own order.
    if (!StoresOrderOf(r.iTraderNum)) return true;
    SetFieldText(r.cActivity, "OM");
    r.iUsrBranchNo = s.branchId;
    r.iTraderNum = s.userId;
    r.iOrderTradeStatus = OrderKind::kModified;
    return RetryAnswerWrite("modification", r.dOrderNumber, [&] {
        return gLocalDB->StoreOrderAnswer(r, CLocalDB::AnswerRule::NewState, kOrderTextsSlot);
    });
}

// Follows the modification's steps, but clears the activity field to zero bytes, marks the order
// as cancelled by the system and stores it under the Beside rule instead of as a new state.
bool CHostTransaction::StoreOrderRejection(QByteArrayView message) {
    OrderTradeRecord r{};
    if (!gLocalDB || !gHandlerDB.UnpackOrderMessage(message, r)) return true;
    const HostSession s = Session();
    if (!StoresOrderOf(r.iTraderNum)) return true;
    r.iUsrBranchNo = s.branchId;
    std::memset(r.cActivity, 0, sizeof r.cActivity);
    r.iOrderTradeStatus = OrderKind::kSystemCancelled;
    r.iTraderNum = s.userId;
    return RetryAnswerWrite("rejection", r.dOrderNumber, [&] {
        return gLocalDB->StoreOrderAnswer(r, CLocalDB::AnswerRule::Beside, kOrderTextsSlot);
    });
}

void CHostTransaction::StoreStopLossTrigger(QByteArrayView message) {
    // Bit of the second terms byte that becomes the notice's delete flag.
    constexpr uint8_t kOrderGone = 0x08;
    const auto m = ReadMessage<TradeMessage>(message);
    if (!m || !gLocalDB) return;
    StopNotification notice{};
    notice.key = CurrentOrderKey(FromWire(m->dOrderNumber));
    notice.market = kOrderTextsSlot;
    notice.deleteFlag = (m->terms[1] & kOrderGone) ? 1 : 0;
    // The trade message holds the book type as a digit character, so '3' becomes 3.
    notice.newBookType = int16_t(m->cBookType - '0');
    notice.lastModified = FromWire(m->lTradeTime);
    notice.entryTime = m->header.logTime;
    gLocalDB->UpdateOnStopNotfnLDB(notice);
}
