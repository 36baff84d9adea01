// The request object's way to the host: sending the validated order, asking for an order's or
// an auction's details, and reading the host's immediate answers.

#include "orders/OrderRequest.h"
#include "orders/PresetCodes.h"
#include "protocol/TransCodes.h"
#include "resources/StringIds.h"
#include "responses/HostTransaction.h"
#include "responses/OrderReplies.h"

#include <QString>

namespace {

constexpr std::int16_t kAuctionBook = 7;
// The order inquiry's kinds: the details for a modification, for a cancellation.
constexpr int kModificationDetails = 2;
constexpr int kCancellationDetails = 1;

} // namespace

int COrderRequest::Send() {
    if (m_nErrorMsgId != -1) return 0;
    CHostTransaction* host = GetHostTransaction();
    int result = 0;
    if (m_Entry.bookType == kAuctionBook) {
        m_SavedEntry = m_Entry;
        result = host->SendAuctionOrderRequest(m_Entry, &m_SavedEntry);
    } else {
        result = host->SendOrderRequest(m_Entry, &m_SavedEntry);
    }
    m_Entry = OrderEntryRecord{};
    return result;
}

int COrderRequest::InterpretReplyInto(QByteArrayView message, OrderEntryRecord* record,
                                      SpreadDetailsRecord* orderArea, int* code, QString* text) {
    text->clear();
    const int result =
        GetHostTransaction()->ProcessOrderReply(message, record, orderArea, code, text);
    if (result == 1 && (*code == TransCode::ModificationDetailsReply ||
                        *code == TransCode::CancellationDetailsReply))
        m_SavedEntry = *record;
    return result;
}

int COrderRequest::RequestAuctionInquiry(const QString& symbol, int auctionNumber, int side) {
    return GetHostTransaction()->SendAuctionInquiry(symbol.toLatin1(), auctionNumber, side);
}

int COrderRequest::FetchOrderByNumber(QByteArrayView number, OrderEntryRecord* entry) {
    // Stand-in until the fetch from the local order books is built: every order is asked of
    // the host, as one that none of the books holds.
    entry->orderNumber = number.toByteArray().toDouble();
    const int kind = entry->operation == PresetOp::kOrderModification   ? kModificationDetails
                     : entry->operation == PresetOp::kOrderCancellation ? kCancellationDetails
                                                                        : -1;
    const int answer = GetHostTransaction()->SendOrderInquiry(entry->orderNumber, kind);
    m_nErrorField = answer;
    m_nErrorMsgId =
        answer == FetchResult::kInquiryPosted ? IDS_STEP_RETRIEVING : IDS_COMMUNICATIONS_FAILED;
    return answer;
}

int COrderRequest::CancelAllOrders(OrderEntryRecord, int) {
    // Stand-in until the cancel-all flow is built: nothing is asked of the host.
    return 0;
}
