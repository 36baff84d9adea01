/*
 * Shared steps for the inquiry tasks: claiming and creating result windows, hiding the criteria
 * window, building the request key and posting to the host. A task answers locally or posts a
 * request, and later claims a window to show the answer in. Which windows are free is kept in
 * gApp.m_WindowKinds, shared by the whole application, so a slot taken or freed here changes what
 * the next inquiry finds.
 */
#include "inquiry/InquiryTask.h"

#include "platform/win/MessageBox.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"
#include "shell/UserTypes.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"

#include <cstring>

namespace {
constexpr char kCaption[] = "ZOVA-CDS";
} // namespace

CMDIChildView* CInquiryTask::FreeView(int kind, int limit) {
    // A zero handle means that nothing is free; a handle whose object is not a CMDIChildView also
    // ends as null through the cast.
    const win::HWND hwnd = gApp.GetFreeWindow(kind, limit);
    return hwnd ? dynamic_cast<CMDIChildView*>(win::CMsgTarget::FromHandle(hwnd)) : nullptr;
}

bool CInquiryTask::EnsureWindowOfKind(int kind) {
    if (gApp.m_WindowKinds.OpenCount(kind) > 0) return true;
    CWindowCreator creator;
    switch (kind) {
    case kWndMktInq:
        creator.CreateMarketInquiryWindow(1);
        break;
    case kWndSpdMBPDetails:
        creator.CreateSpreadMBPWindow(1);
        break;
    case kWndSpdOutOrdDetails:
        creator.CreateSpreadOutstandingOrdersWindow(1);
        break;
    case kWndMBO:
        // The slot the new window takes is free for its first result.
        gApp.m_WindowKinds.SetFree(kWndMBO, 0, true);
        creator.CreateMBOWindow(1);
        break;
    default:
        break;
    }
    // Counted again rather than assumed, so a creation that failed and a kind without a creator
    // above both answer false.
    return gApp.m_WindowKinds.OpenCount(kind) > 0;
}

void CInquiryTask::ReleaseCriteriaWindow() {
    CMDIChildView* criteria = CMDIChildView::InSlot(kWndComInquiry, 0);
    if (criteria && criteria->GetFrame()) criteria->GetFrame()->ShowFrame(0);
    gApp.m_WindowKinds.SetFree(kWndComInquiry, 0, true);
}

int CInquiryTask::NoWindow(const char* text) {
    win::MessageBox(0, QString::fromLatin1(text), QString::fromLatin1(kCaption), win::MB_OK);
    return 0;
}

int CInquiryTask::PostToHost(const void* request, int length) {
    const win::CMsgTarget* link = gHandler.GetInteractiveWindow(kMarketCD);
    return link ? gHandler.PostDataMessage(link, Msg::SendRequest, 0, request, length) : 0;
}

bool CInquiryTask::IsLoggedOn() {
    return gApp.m_Sessions[kMarketCD].m_bLoggedOn.load() != 0;
}

void CInquiryTask::SetRequestKey(const ContractCriteria& criteria, MbpRequest* request) {
    // One byte longer than the field and zeroed, so that a text filling the whole field is still
    // terminated.
    char book[sizeof criteria.bookType + 1] = {};
    std::memcpy(book, criteria.bookType, sizeof criteria.bookType);
    request->token = criteria.token;
    request->bookType = InquiryRequests::BookTypeCode(book);
    int value = 0;
    // Reading stops at the first character that is not a digit: "12" followed by a blank gives 1,
    // then 1 * 10 + 2 = 12.
    for (size_t i = 0; i < sizeof criteria.auctionNo && criteria.auctionNo[i] >= '0' &&
                       criteria.auctionNo[i] <= '9';
         ++i)
        value = value * 10 + (criteria.auctionNo[i] - '0');
    request->auctionNumber = int16_t(value); // at most four digits
}
