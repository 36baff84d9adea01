// The request object's way to the host: sending the validated order, asking for an order's or
// an auction's details, and reading the host's immediate answers.

#include "orders/OrderRequest.h"
#include "protocol/TransCodes.h"
#include "responses/HostTransaction.h"
#include "responses/OrderReplies.h"

#include <QString>

namespace {

constexpr std::int16_t kAuctionBook = 7;

} // namespace

// Returns 0 without calling the host while m_nErrorMsgId is anything but -1, and m_Entry then
// keeps its contents. Otherwise the host call's result is passed on unchanged.
int COrderRequest::Send() {
    if (m_nErrorMsgId != -1) return 0;
    CHostTransaction* host = GetHostTransaction();
    int result = 0;
    if (m_Entry.bookType == kAuctionBook) {
        // The auction branch copies the entry into m_SavedEntry before the call, while the other
        // branch only hands the host call a pointer to it.
        m_SavedEntry = m_Entry;
        result = host->SendAuctionOrderRequest(m_Entry, &m_SavedEntry);
    } else {
        result = host->SendOrderRequest(m_Entry, &m_SavedEntry);
    }
    // The entry is cleared whatever the result was, so nothing after this point can read the sent
    // order from m_Entry.
    m_Entry = OrderEntryRecord{};
    return result;
}

int COrderRequest::SendCloseOut(const QString& broker) {
    if (m_nErrorMsgId != -1) return 0;
    const int result = GetHostTransaction()->SendCloseOutOrder(m_Entry, broker.toLatin1());
    m_Entry = OrderEntryRecord{};
    return result;
}

int COrderRequest::InterpretReplyInto(QByteArrayView message, OrderEntryRecord* record,
                                      SpreadDetailsRecord* orderArea, int* code, QString* text) {
    text->clear();
    const int result =
        GetHostTransaction()->ProcessOrderReply(message, record, orderArea, code, text);
    // Only a result of 1 together with one of the two details codes copies the record into
    // m_SavedEntry; other replies are not copied.
    if (result == 1 && (*code == TransCode::ModificationDetailsReply ||
                        *code == TransCode::CancellationDetailsReply))
        m_SavedEntry = *record;
    return result;
}

int COrderRequest::RequestAuctionInquiry(const QString& symbol, int auctionNumber, int side) {
    return GetHostTransaction()->SendAuctionInquiry(symbol.toLatin1(), auctionNumber, side);
}
