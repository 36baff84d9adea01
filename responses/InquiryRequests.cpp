// The small inquiries of the order window: the details of an order that is to be modified or
// cancelled, and the details of an auction. Neither carries a request sequence number.

#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "responses/HostTransaction.h"
#include "responses/OrderMessages.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"

#include <algorithm>
#include <cstring>

namespace {

// The kind argument that asks for modification details; any other kind asks for cancellation
// details.
constexpr int kModificationDetails = 2;
// SendOrderInquiry returns these two values instead of 1 and 0, so its result can't be tested as a
// truth value: both are non-zero.
constexpr int kInquiryPosted = 71;
constexpr int kInquiryNotPosted = 103;

#pragma pack(push, 1)
// Packing is essential: 40 header bytes, 2 for the user type, 5 for the broker and 1 filler put
// the branch at 48 and the order number at 50, where a double would otherwise be moved for
// alignment.
struct OrderInquiryMessage {
    MessageHeader header;
    int16_t iUserType;
    char cBrokerId[5];
    uint8_t zero47;
    int16_t iBranchId;
    double dOrderNumber;
};
static_assert(sizeof(OrderInquiryMessage) == 58);
static_assert(offsetof(OrderInquiryMessage, iBranchId) == 48);
static_assert(offsetof(OrderInquiryMessage, dOrderNumber) == 50);

struct AuctionInquiryMessage {
    MessageHeader header;
    int16_t iAuctionNumber;
    int16_t iSide;
};
static_assert(sizeof(AuctionInquiryMessage) == 44);
#pragma pack(pop)

// Clears the message first, so filler bytes and unset fields go out as zero. The code and length
// stay in local byte order, unlike the body fields, which pass through ToWire.
template <class Message> void StartMessage(Message& m, int16_t code) {
    std::memset(&m, 0, sizeof m);
    m.header.transCode = code;
    m.header.length = int16_t(sizeof m);
    m.header.twoChars[0] = ' ';
    m.header.twoChars[1] = ' ';
}

} // namespace

int CHostTransaction::SendOrderInquiry(double orderNumber, int kind) {
    const HostSession session = Session();
    OrderInquiryMessage m;
    StartMessage(m, kind == kModificationDetails ? TransCode::ModificationDetailsInquiry
                                                 : TransCode::CancellationDetailsInquiry);
    m.iUserType = ToWire(session.userType);
    const QByteArrayView broker = FieldText(session.brokerId);
    // The text is blank-padded without a NUL, so a broker "AB" travels as "AB" and three blanks,
    // and a longer one is cut to 5 characters.
    std::memset(m.cBrokerId, ' ', sizeof m.cBrokerId);
    if (!broker.isEmpty())
        std::memcpy(m.cBrokerId, broker.data(),
                    std::min<std::size_t>(5, std::size_t(broker.size())));
    m.iBranchId = ToWire(session.branchId);
    m.dOrderNumber = ToWire(orderNumber);
    // The callback may be unset; the request is then posted with a null window.
    const win::CMsgTarget* window =
        m_inputs.interactiveWindow ? m_inputs.interactiveWindow() : nullptr;
    return gHandler.PostDataMessage(window, Msg::SendRequest, 0, &m, int(sizeof m))
               ? kInquiryPosted
               : kInquiryNotPosted;
}

// Only the first two characters of the symbol are sent, in the header; StartMessage has already
// put blanks there for a shorter one. Unlike SendOrderInquiry, the result is a plain 1 or 0.
int CHostTransaction::SendAuctionInquiry(QByteArrayView symbol, int auctionNumber, int side) {
    AuctionInquiryMessage m;
    StartMessage(m, TransCode::AuctionInquiry);
    if (symbol.size() > 0) m.header.twoChars[0] = symbol[0];
    if (symbol.size() > 1) m.header.twoChars[1] = symbol[1];
    // Keeps the low 16 bits, so 65537 would be sent as 1.
    m.iAuctionNumber = ToWire(int16_t(auctionNumber & 0xFFFF));
    // Any side but 1 or 2 is sent as 0.
    m.iSide = ToWire(int16_t(side == 1 || side == 2 ? side : 0));
    const win::CMsgTarget* window =
        m_inputs.interactiveWindow ? m_inputs.interactiveWindow() : nullptr;
    return gHandler.PostDataMessage(window, Msg::SendRequest, 0, &m, int(sizeof m)) ? 1 : 0;
}
