// The texts of what the exchange made of a request: a negotiated order approved, refused or sent
// to the regular lot (the last two change the order's stored state), and the collateral limit
// set for the member or broker.

#include "localdb/LocalDB.h"
#include "localdb/MessageRecords.h"
#include "localdb/OperationShape.h"
#include "protocol/FieldText.h"
#include "responses/HostTransaction.h"
#include "responses/RecordLines.h"
#include "services/GlobalHandler.h"
#include "services/GlobalHandlerCodes.h"

#include <climits>
#include <functional>
#include <cstring>

namespace {

constexpr int16_t kRequestOutcomeSlot = 1; // the currency-derivatives database
constexpr int kRequestOutcomeMachineAt = 15; // header byte 37 in the header's reserved bytes
constexpr int16_t kRequestOutcomeBuy = 1;
constexpr int32_t kRequestOutcomeFutureStrike = -1;
// The sort word of a closed buy order: the smallest 32-bit value plus one.
constexpr int32_t kClosedBuySort = INT32_MIN + 1;

QByteArray RequestOutcomeDate(int32_t hostTime) {
    QByteArray date;
    gHandler.FormatHostDateTime(hostTime, &date, nullptr);
    return date;
}

QByteArray RequestOutcomeNumber(double orderNumber) {
    return QByteArray::number(orderNumber, 'f', 0);
}

} // namespace

// Writes the two lines shared by the three negotiated outcomes and returns the writer on the
// second one, where the caller adds what was decided. The columns come from the common header
// method, and the line count is then set to 2 whatever the transaction code was.
RecordLines CHostTransaction::AppendNegotiatedOrderText(const OrderMessage& m,
                                                        MessageRecord& record) const {
    FillOrderMessageHeader(m, record);
    record.lineCount = 2;
    // The text replaces the formatter's prefix.
    std::memset(record.lines[0], 0, sizeof record.lines[0]);
    RecordLines out(record);
    QByteArray time;
    gHandler.FormatHostTime(m.header.logTime, time);
    QByteArray number;
    gHandler.AppendWireDouble(&m.dOrderNumber, number);
    QByteArray quantity;
    // The quantity shown is what remains of the order, not its original volume.
    gHandler.AppendWireQuantity(&m.lTotalVolRemaining, quantity, true);
    out << time << "  " << "Neg Trd :" << ' ' << "ORDER" << ' ' << number << ' '
        << (FromWire(m.iBuySell) == kRequestOutcomeBuy ? "BUY" : "SELL") << ' ' << quantity
        << "  " << TrimmedRight(ContractName(m.contract)) << ' '
        << RequestOutcomeDate(FromWire(m.contract.expiry)) << "  ";
    if (FromWire(m.contract.strike) != kRequestOutcomeFutureStrike)
        out << PriceText(FromWire(m.contract.strike), m_nDecimals) << ' ';
    if (QByteArrayView(m.contract.optionType, 2) != "XX")
        out << QByteArrayView(m.contract.optionType, 2) << ' ';
    // The tab closes the first line; the two broker codes go on the next, the order's own first
    // and the counter-party's after "CP".
    out << PriceText(FromWire(m.lPrice), m_nDecimals) << "  " << "DAY" << ' ' << "by" << '\t';
    out.NextLine();
    out << QByteArrayView(m.cBrokerId, sizeof m.cBrokerId) << ' ' << "CP" << ' '
        << QByteArrayView(m.cOpBrokerId, sizeof m.cOpBrokerId) << ' ';
    return out;
}

void CHostTransaction::FormatNegOrderApproved(QByteArrayView message, MessageRecord& record) {
    const auto m = ReadMessage<OrderMessage>(message);
    if (!m) return;
    // An approval leaves the order's stored state alone, so there is no store step and no extra
    // line here.
    RecordLines out = AppendNegotiatedOrderText(*m, record);
    out << "request approved" << '\t';
}

namespace {

// The words that follow the order's text, and what a line says when the store did not hold.
void EndNegOrderText(RecordLines& out, const char* words, CHostTransaction::NegOrderStore store,
                     double orderNumber, const char* answer) {
    out << words << '\t';
    using Store = CHostTransaction::NegOrderStore;
    // With the store done, or with nothing to store, the words above are the whole ending.
    if (store == Store::Stored) return;
    if (store == Store::Refused) {
        // The store said it in the application log.
        out.NextLine();
        // Goes on a line of its own in slot 2, and counting the lines then raises the record from
        // 2 to 3. Otherwise the line would be written but not counted.
        out << answer << " not stored: the local database refused it." << '\t';
        out.CountLines();
        return;
    }
    out.NextLine();
    out << "Order " << RequestOutcomeNumber(orderNumber)
        << " is not held in the local database: nothing stored." << '\t';
    out.CountLines();
}

} // namespace

void CHostTransaction::FormatNegOrderRejected(QByteArrayView message, MessageRecord& record) {
    const auto m = ReadMessage<OrderMessage>(message);
    if (!m) return;
    // The store runs before the text because its outcome decides how the text ends. The text is
    // written in every case, so a refused store does not hide the exchange's answer.
    const NegOrderStore store = StoreNegOrderRejection(*m);
    RecordLines out = AppendNegotiatedOrderText(*m, record);
    EndNegOrderText(out, "request rejected", store, FromWire(m->dOrderNumber), "Rejection");
}

void CHostTransaction::FormatNegOrderSentToRegularLot(QByteArrayView message,
                                                      MessageRecord& record) {
    const auto m = ReadMessage<OrderMessage>(message);
    if (!m) return;
    const NegOrderStore store = StoreNegOrderToRegularLot(*m);
    RecordLines out = AppendNegotiatedOrderText(*m, record);
    EndNegOrderText(out, "order sent to regular lot", store, FromWire(m->dOrderNumber),
                    "Move to the regular lot");
}

namespace {

// The order's current record changed by `change` becomes its new current state; the old one
// history. An answer applied before changes nothing.
CHostTransaction::NegOrderStore
StoreNegOrderState(double orderNumber, const char* answer,
                   const std::function<void(OrderTradeRecord&)>& change,
                   const std::function<bool(const std::function<int16_t()>&)>& retry) {
    using Store = CHostTransaction::NegOrderStore;
    // Without a local database there is nothing that could fail, so this counts as stored and the
    // text gets no extra line.
    if (!gLocalDB) return Store::Stored;
    // The order number and the current status select the record; the remaining parts of the key
    // stay empty.
    OrderTradeIndexB key{orderNumber, LatestStatus::kCurrent, {}, 0, 0};
    OrderTradeRecord current{};
    // Kept outside the retry, which reports only true or false. The real result is needed
    // afterwards to tell an order that is not held from one that was read.
    int16_t found = DbResult::kLockRefused;
    const bool read = retry([&] {
        found = gLocalDB->GetOrdTrdByIndexB(&key, &current, kRequestOutcomeSlot);
        // Only a refused lock is tried again; "none" is an answer.
        return found == DbResult::kLockRefused ? found : DbResult::kDone;
    });
    // The lock was refused to the end. The retry has already logged it, so no second log entry is
    // made here.
    if (!read) return Store::Refused;
    if (found != DbResult::kDone) {
        // A state copied from no record would be made up: nothing is stored.
        gHandler.WriteApplicationLog(QByteArray("The ") + answer + " of negotiated order " +
                                     RequestOutcomeNumber(orderNumber) +
                                     " was not stored: the local database does not hold the "
                                     "order.");
        return Store::NotHeld;
    }
    // Works on a copy, so fields that the change does not touch carry over from the current
    // record.
    OrderTradeRecord next = current;
    change(next);
    // Set after the change, so that the new state is the current one whatever the change did.
    next.iLatestStatus = LatestStatus::kCurrent;
    const bool stored = retry([&] {
        // Uses the same retry as the read, but here the database's own result is passed on, so an
        // answer that does not apply ends as success and is reported as stored.
        return gLocalDB->StoreOrderAnswer(next, CLocalDB::AnswerRule::NewState,
                                          kRequestOutcomeSlot);
    });
    return stored ? Store::Stored : Store::Refused;
}

} // namespace

CHostTransaction::NegOrderStore CHostTransaction::StoreNegOrderRejection(const OrderMessage& m) {
    const double number = FromWire(m.dOrderNumber);
    return StoreNegOrderState(
        number, "rejection",
        [](OrderTradeRecord& r) {
            r.iOrderTradeStatus = OrderKind::kSystemCancelled;
            // A closed order also gets a new sort word: -2147483647 for a buy, 0 for a sell. The
            // side is read from the stored record, not from the message.
            r.lSortPrice = r.iBuySell == kRequestOutcomeBuy ? kClosedBuySort : 0;
        },
        [&](const std::function<int16_t()>& write) {
            // The store step is a free function and cannot call this member itself, so it is
            // handed in, together with the words that the log entry will use.
            return RetryAnswerWrite("rejection", number, write);
        });
}

// Moves the order to the regular-lot book and takes its times from the message. The order's status
// is not touched, since the order lives on.
CHostTransaction::NegOrderStore
CHostTransaction::StoreNegOrderToRegularLot(const OrderMessage& m) {
    const double number = FromWire(m.dOrderNumber);
    const int32_t entered = FromWire(m.lEntryDateTime);
    const int32_t modified = FromWire(m.lLastModified);
    return StoreNegOrderState(
        number, "move to the regular lot",
        [&](OrderTradeRecord& r) {
            r.iBookType = BookType::RegularLot;
            // Both entry times take the message's entry time, so the order counts as last entered
            // at that moment too.
            r.lEntryDateTime = entered;
            r.lLastEntryDateTime = entered;
            r.lLastModified = modified;
        },
        [&](const std::function<int16_t()>& write) {
            return RetryAnswerWrite("move to the regular lot", number, write);
        });
}

int CHostTransaction::FormatCollateralLimitMessage(QByteArrayView message,
                                                   MessageRecord& record) const {
    const auto m = ReadMessage<CollateralLimitMessage>(message);
    if (!m) return 1; // too short for its layout: the record stays as it is
    // An answer with an error code returns 0 and leaves the record untouched. The 1 above also
    // leaves it untouched, so the return value alone does not tell whether a text was written.
    if (m->header.errorCode != 0) return 0;
    SetFieldText(record.category, "SPD");
    record.lineCount = 1;
    record.logTime = m->header.logTime;
    // Clears the prefix that the writer would otherwise continue after; the text brings its own
    // time.
    std::memset(record.lines[0], 0, sizeof record.lines[0]);
    RecordLines out(record);
    AppendCollateralLimitText(*m, out);
    return 1;
}

void CHostTransaction::AppendCollateralLimitText(const CollateralLimitMessage& m,
                                                 RecordLines& out) const {
    QByteArray time;
    gHandler.FormatHostTime(m.header.logTime, time);
    // Only the last digit of the byte is shown: 37 prints as 7. The cast keeps bytes above 127
    // positive, so 200 gives 0 and not a negative digit.
    const int machine = uint8_t(m.header.reserved2[kRequestOutcomeMachineAt]) % 10;
    const int16_t category = Session().memberCategory;
    // The category changes only the wording, member or broker; the limit is handled the same way
    // for both.
    const bool member = category == 2 || category == 3 || category == 4;
    out << time << "  " << "M/C :" << QByteArray::number(machine) << "  "
        << (member ? "Today's Collateral Limit for Member" : "Today's Collateral Limit for Broker")
        << "  " << QByteArrayView(m.memberId, sizeof m.memberId) << "  " << "has been set to"
        << ' ';
    const double limit = FromWire(m.limit);
    // A negative limit means there is none. Otherwise the value is scaled by 1e-7 and padded to
    // ten characters: 12500000000 prints as 1250.00 with three blanks before it. Zero is a real
    // limit and prints as 0.00.
    if (limit >= 0)
        out << "Rs." << "  " << Printed("%10.2f", limit * 1e-7) << ' ' << "lakhs." << ' ';
    else
        out << "Unlimited." << ' ';
    out << '\t';
}
