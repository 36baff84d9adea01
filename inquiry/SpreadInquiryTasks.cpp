/*
 * Starts the spread inquiries on a pair of contract legs. Each StartSpread first makes sure a
 * result window of its kind exists, then takes a free one or else the first, and ends in NoWindow
 * when neither is of the expected class. The market-by-price task fills its window from the local
 * database or asks the host; the other two hand the legs to their window. The answer is 1 once a
 * window is in use, while result carries the finer outcome.
 */
#include "inquiry/SpreadInquiryTasks.h"

#include "inquiry/InquiryRequests.h"
#include "localdb/LocalDB.h"
#include "platform/win/MessageQueue.h"
#include "services/InquiryResultViews.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/MDIChildView.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"

#include <algorithm>

namespace {

constexpr char kNoSpreadMbp[] = "No spread MBP found for this combination";

// The window of a kind for a task: a free one, else the first; null when there is none of the
// kind or it is not a T.
template <class T> T* TakeWindow(int kind, CMDIChildView* freeView, CMDIChildView** view) {
    *view = freeView ? freeView : CMDIChildView::InSlot(kind, 0);
    return dynamic_cast<T*>(*view);
}

// The message is posted, not sent, so the window handles it after StartSpread has returned; legs,
// status and picture are therefore set before this call.
int PostOpen(CMDIChildView* view) {
    return win::PostMessage(view->GetSafeHwnd(), Msg::OpenOrPreset, 0, 0) ? 1 : 0;
}

} // namespace

int CSpdMbpTask::StartSpread(const ContractCriteria legs[2], int, int16_t* result) {
    *result = kShown;
    EnsureWindowOfKind(kWndSpdMBPDetails);
    CMDIChildView* view = nullptr;
    auto* window =
        TakeWindow<CSpdMbpResultView>(kWndSpdMBPDetails, FreeView(kWndSpdMBPDetails, 1), &view);
    if (!window) return NoWindow("No more spread MBP tasks can be started.");

    std::copy(legs, legs + 2, m_Legs);
    window->SetLegs(m_Legs);
    // A reused window may still show another pair, and the branch without a local record sets no
    // new picture.
    window->ClearSpreadMbp();
    if (gLocalDB->GetSpdMktInfoRecord(m_Legs[0].token, m_Legs[1].token, &m_View) == 0) {
        window->SetStatusMessage(nullptr, 0);
        window->SetSpreadMbp(m_View);
        PostOpen(view);
        return 1;
    }
    // The message stands until a reply comes. The window opens with it even when the request
    // cannot be sent, in which case only result changes, to kNotRequested.
    window->SetStatusMessage(kNoSpreadMbp, 1);
    PostOpen(view);
    *result = kRequested;
    SpreadMbpRequest request{};
    if (!InquiryRequests::SpreadMarketByPrice(m_Legs, gApp.m_Sessions[kMarketCD].m_nUserId,
                                              &request) ||
        !PostToHost(&request, sizeof request))
        *result = kNotRequested;
    return 1;
}

int CSpdOrdersTask::StartSpread(const ContractCriteria legs[2], int, int16_t* result) {
    *result = 1;
    EnsureWindowOfKind(kWndSpdOutOrdDetails);
    CMDIChildView* view = nullptr;
    auto* window = TakeWindow<CSpdOrdersResultView>(kWndSpdOutOrdDetails,
                                                    FreeView(kWndSpdOutOrdDetails, 1), &view);
    if (!window) return NoWindow("No more spread outstanding order tasks can be started.");
    std::copy(legs, legs + 2, m_Legs);
    window->SetLegs(m_Legs);
    window->SetStatusMessage(nullptr, 0);
    PostOpen(view);
    return 1;
}

int CSpdActivityTask::StartSpread(const ContractCriteria legs[2], int, int16_t* result) {
    *result = 1;
    EnsureWindowOfKind(kWndSpdActivityLog);
    // The one log window is reused: a new inquiry replaces what it shows.
    CMDIChildView* view = FreeView(kWndSpdActivityLog, 1);
    if (!view) view = CMDIChildView::InSlot(kWndSpdActivityLog, 0);
    auto* log = dynamic_cast<CSpdActivityResultView*>(view);
    if (!log) return NoWindow("Cannot display more tasks.");
    log->ShowActivities(legs);
    return 1;
}
