#include "app/SessionServices.h"

#include "localdb/LocalDB.h"
#include "responses/HostTransaction.h"
#include "shell/AppData.h"
#include "shell/WindowKinds.h"

void InstallSessionServices() {
    HostTransactionInputs in;
    in.restrictionClass = [] { return gApp.GetRestrictionClass(); };
    in.interactiveWindow = []() -> const win::CMsgTarget* {
        return win::CMsgTarget::FromHandle(gApp.m_hInteractiveNetworkWnd[kMarketCD].load());
    };
    in.marketWatches = [] {
        std::vector<const win::CMsgTarget*> watches;
        const WindowKindTable::Snapshot live = gApp.m_WindowKinds.Windows(kWndMarketWatch);
        for (int i = 0; i < live.count; ++i)
            if (const win::CMsgTarget* watch = win::CMsgTarget::FromHandle(live.handles[i]))
                watches.push_back(watch);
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
