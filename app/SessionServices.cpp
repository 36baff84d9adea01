#include "app/SessionServices.h"

#include "inquiry/OutstandingOrdersInq.h"
#include "localdb/LocalDB.h"
#include "platform/win/MsgTarget.h"
#include "responses/HostTransaction.h"
#include "services/InquiryResultViews.h"
#include "shell/AppData.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"
#include "shell/WindowKinds.h"

#include <cstring>

void InstallSessionServices() {
    HostTransactionInputs in;
    // What the order requests carry of the currency-derivatives session.
    in.session = [] {
        const CMarketSession& cd = gApp.m_Sessions[kMarketCD];
        HostSession s;
        s.userId = cd.m_nUserIdCopy;
        s.branchId = cd.m_nBranch;
        s.userType = cd.m_nUserType;
        s.restrictionClass = int16_t(gApp.GetRestrictionClass());
        s.normalMarketStatus = cd.m_nMarketStatus[0];
        // The member's code is its broker id too.
        std::memcpy(s.tradingMember, cd.m_szMemberId, 5);
        std::memcpy(s.brokerId, cd.m_szMemberId, 5);
        s.marketWord = cd.m_nTradingParams[0];
        s.logonKind = cd.m_nLogonKind;
        s.memberCategory = cd.m_nMemberCategory;
        s.signOnFlag = cd.m_nSignOnFlags[3]; // bit 0x10 of the sign-on reply's flags
        // The user's "STP Default Value": its bit 0 marks every order for self-trade prevention.
        s.selfTradePrevention = uint8_t(gApp.m_nStpOption);
        // Orders built while the offline sheet sends carry the offline mark.
        s.batchSending = gApp.m_bOfflineSheetSending.load();
        return s;
    };
    in.interactiveWindow = []() -> const win::CMsgTarget* {
        return win::CMsgTarget::FromHandle(gApp.m_hInteractiveNetworkWnd[kMarketCD].load());
    };
    in.marketWatches = [] {
        std::vector<uint32_t> watches;
        const WindowKindTable::Snapshot live = gApp.m_WindowKinds.Windows(kWndMarketWatch);
        for (int i = 0; i < live.count; ++i)
            if (win::IsWindow(live.handles[std::size_t(i)]))
                watches.push_back(live.handles[std::size_t(i)]);
        return watches;
    };
    // The request numbers go on from the user's unique sequence number in the local database,
    // which the posting of requests keeps at or ahead of every number sent: the counter has
    // nothing more to write.
    in.requestCounter = [] {
        int32_t number = 0;
        if (gLocalDB) gLocalDB->GetUniqueSeqNo(&number, kMarketCD);
        return number;
    };
    in.setRequestCounter = [](int32_t) {};
    in.shownOrderWindow = []() -> const win::CMsgTarget* {
        const CMDIChildView* view = CMDIChildView::InSlot(kWndOrder, 0);
        return view && view->GetFrame() && !view->GetFrame()->isHidden() ? view : nullptr;
    };
    in.outstandingOrders = &COutstandingOrdersInq::CancelWatch;
    in.spreadOutstandingOrders = [] {
        SpreadListWatch watch;
        const CMDIChildView* view = CMDIChildView::InSlot(kWndSpdOutOrdDetails, 0);
        const auto* list = dynamic_cast<const CSpdOrdersResultView*>(view);
        if (list && list->GetLegTokens(watch.legTokens)) watch.window = view;
        return watch;
    };
    in.multiLegOrderWindow = []() -> const win::CMsgTarget* {
        return CMDIChildView::InSlot(kWndMultiLegOrder, 0);
    };
    GetHostTransaction()->SetInputs(std::move(in));
}

void RemoveSessionServices() {
    DeleteHostTransaction();
}
