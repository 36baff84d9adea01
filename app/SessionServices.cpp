#include "app/SessionServices.h"

#include "localdb/LocalDB.h"
#include "responses/HostTransaction.h"
#include "shell/AppData.h"
#include "shell/WindowKinds.h"

#include <cstring>

void InstallSessionServices() {
    HostTransactionInputs in;
    in.session = [] {
        const CMarketSession& cd = gApp.m_Sessions[kMarketCD];
        HostSession s;
        s.userId = cd.m_nUserId;
        s.branchId = cd.m_nBranch;
        s.userType = cd.m_nUserType;
        s.restrictionClass = int16_t(gApp.GetRestrictionClass());
        s.normalMarketStatus = cd.m_nMarketStatus[0];
        std::memcpy(s.tradingMember, cd.m_szMemberId, 5);
        std::memcpy(s.brokerId, cd.m_szMemberId, 5);
        s.marketWord = cd.m_nTradingParams[0];
        return s;
    };
    in.interactiveWindow = []() -> const win::CMsgTarget* {
        return win::CMsgTarget::FromHandle(gApp.m_hInteractiveNetworkWnd[kMarketCD].load());
    };
    in.marketWatches = [] {
        std::vector<uint32_t> watches;
        const WindowKindTable::Snapshot live = gApp.m_WindowKinds.Windows(kWndMarketWatch);
        for (int i = 0; i < live.count; ++i)
            if (win::IsWindow(live.handles[size_t(i)])) watches.push_back(live.handles[size_t(i)]);
        return watches;
    };
    // The last request number is the user's unique sequence number in the local database.
    in.requestCounter = [] {
        int32_t number = 0;
        if (gLocalDB) gLocalDB->GetUniqueSeqNo(&number, kMarketCD);
        return number;
    };
    in.setRequestCounter = [](int32_t number) {
        if (gLocalDB) gLocalDB->StoreUniqueSeqNo(number, kMarketCD);
    };
    GetHostTransaction()->SetInputs(std::move(in));
}

void RemoveSessionServices() {
    DeleteHostTransaction();
}
