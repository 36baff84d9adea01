/*
 * Answers a market-by-order inquiry from the local database or, failing that, from the host. Start
 * builds the request key and tries the local picture first; that path fills m_Reply in the shape
 * of a host reply and shows it at once. On the host path SendRequest only marks the result as
 * pending, and TakeReply must store the reply before ShowResult is called. Both paths meet in
 * ShowResult, which prepares the single result window and posts m_Reply to it.
 */
#include "inquiry/MboInquiryTask.h"

#include "localdb/LocalDB.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"

#include <bit>
#include <cstring>
#include <optional>

namespace {

constexpr int kShowWindow = 5;

// Turns the stored status letter into the number a host reply carries; a letter not listed, a
// blank included, becomes 0.
int16_t AuctionStatusCode(char letter) {
    switch (letter) {
    case 'A':
        return 1;
    case 'C':
        return 3;
    case 'F':
        return 6;
    case 'M':
        return 5;
    case 'P':
        return 2;
    case 'S':
        return 4;
    case 'X':
        return 7;
    default:
        return 0;
    }
}

// A total the broadcast store keeps as the two 32-bit halves of the host's double, high first.
double TotalOf(const uint8_t* halves) {
    // The halves are joined as bits, not converted as numbers: high 0x40590000 and low 0 form
    // 0x4059000000000000, which is the double 100.0.
    const auto high = uint64_t(ReadAt<uint32_t>(halves)),
               low = uint64_t(ReadAt<uint32_t>(halves, 4));
    return std::bit_cast<double>((high << 32) | low);
}

} // namespace

int CMboInquiryTask::Start(ContractCriteria criteria, int* answeredLocally) {
    m_Criteria = criteria;
    CInquiryTask::SetRequestKey(m_Criteria, &m_RequestKey);
    *answeredLocally = 1;
    // The local path has already shown its result when it returns true, so nothing is sent to the
    // host then.
    if (AnswerFromLocalDatabase()) return 1;
    *answeredLocally = 0;
    return SendRequest();
}

bool CMboInquiryTask::AnswerFromLocalDatabase() {
    // Outside the auction book the stored orders may be stale once only-by-price broadcasts
    // arrive.
    if (m_RequestKey.bookType != MktInfoBook::kAuction && gApp.m_bCMOnlyMbp.load() != 0)
        return false;
    MktInfoRecord info{};
    if (gLocalDB->GetMBOInfo(m_RequestKey.token,
                             MktInfoBook::Key(m_RequestKey.bookType, m_RequestKey.auctionNumber),
                             &info) != 0)
        return false;
    MboRecord& r = m_Reply;
    // Cleared first, so nothing from an earlier answer remains in fields that the copy below does
    // not set.
    r = MboRecord{};
    r.header.transCode = TransCode::MarketByOrderReply;
    r.header.errorCode = 0;
    r.header.length = int16_t(sizeof r);
    r.token = info.token;
    r.bookType = info.bookType;
    r.tradingStatus = info.tradingStatus;
    r.totalTradedQuantity = info.volumeTradedToday;
    r.lastTradedPrice = info.lastTradedPrice;
    r.netChangeIndicator = info.netChangeIndicator;
    r.changeValue = info.netPriceChange;
    r.value62 = info.lastTradeQuantity;
    r.value66 = info.lastTradeTime;
    r.averageTradePrice = info.averageTradePrice;
    r.auctionNumber = info.auctionNumber;
    r.auctionStatus = AuctionStatusCode(info.auctionStatus);
    r.initiatorSide = info.initiatorSide == 'B' ? 1 : 2;
    r.initiatorPrice = info.initiatorPrice;
    r.initiatorQuantity = info.initiatorQuantity;
    r.auctionPrice = info.auctionPrice;
    r.auctionQuantity = info.auctionQuantity;
    // The store keeps each order as the host sent it, read as four 32-bit words and a 16-bit
    // one; written back in wire order they are the host's 18 bytes again.
    for (int i = 0; i < 10; ++i) {
        uint8_t entry[sizeof(MboOrderEntry)];
        // The four words fill bytes 0 to 15 and the 16-bit value bytes 16 and 17. They are
        // assembled in a byte buffer because the entry must hold wire order, whatever the order of
        // the local machine.
        for (int k = 0; k < 4; ++k)
            Wire::PutU32(entry + 4 * k, uint32_t(info.orders[i].values[k]));
        Wire::PutU16(entry + 16, uint16_t(info.orders[i].value16));
        std::memcpy(&r.orders[i], entry, sizeof entry);
    }
    r.totalBuyQuantity = TotalOf(info.totals);
    r.totalSellQuantity = TotalOf(info.totals + 8);
    r.highPrice = info.highPrice;
    r.lowPrice = info.lowPrice;
    // Set before ShowResult, which passes it to the window so that it knows how the numbers in the
    // record are ordered.
    m_bHostOrder = 0;
    // ShowResult does nothing unless this is set, so it has to come before the call.
    m_bPending = 1;
    ShowResult();
    return true;
}

int CMboInquiryTask::SendRequest() {
    if (!IsLoggedOn()) return 0;
    m_Request = InquiryRequests::MarketByOrder(m_RequestKey, m_Criteria);
    if (!PostToHost(&m_Request, sizeof m_Request)) return 0;
    // Set only once the request is posted; after a failed post there is no answer to wait for.
    m_bPending = 1;
    return 1;
}

bool CMboInquiryTask::TakeReply(QByteArrayView reply) {
    const std::optional<MboRecord> record = ReadMessage<MboRecord>(reply);
    // A reply too short for the record leaves the earlier m_Reply untouched.
    if (record) m_Reply = *record;
    return record.has_value();
}

int CMboInquiryTask::ShowResult() {
    if (!m_bPending) return 0;
    // Must come before FreeView, which can only find a window that exists; a newly created one was
    // marked free by EnsureWindowOfKind.
    if (!EnsureWindowOfKind(kWndMBO)) return 0;
    CMDIChildView* view = FreeView(kWndMBO, 1);
    auto* window = dynamic_cast<CMboResultView*>(view);
    // Reached when the one market-by-order window is still taken. m_bPending stays set, so the
    // result can still be shown by a later call.
    if (!window) return NoWindow("Can not display more tasks");
    if (CMDIChildView* criteria = CMDIChildView::InSlot(kWndComInquiry, 0);
        criteria && criteria->GetFrame())
        criteria->GetFrame()->ShowFrame(0);
    if (CMDIChild* frame = view->GetFrame()) frame->ShowFrame(kShowWindow);
    gApp.m_bAssetWindowMarker = 0;

    // The window gets its contract, byte order and price decimals before the record is posted,
    // since it needs them to read and format the numbers.
    window->SetToken(m_RequestKey.token);
    window->InitBookType(m_RequestKey.bookType);
    window->InitAuctionNumber(m_RequestKey.auctionNumber);
    window->SetContract(m_Criteria, m_bHostOrder);
    window->ShowCaptionTime();
    window->SetPriceDecimals(gHandler.GetTokenDecimals(m_RequestKey.token));
    if (CMDIChild* frame = view->GetFrame())
        frame->setWindowTitle(QStringLiteral("Market By Order"));

    gApp.m_WindowKinds.SetFree(kWndComInquiry, 0, true);
    // Cleared so that another call shows nothing until a new answer is pending.
    m_bPending = 0;
    return gHandler.PostDataMessage(view, Msg::HostMessage, 0, &m_Reply, int(sizeof m_Reply));
}
