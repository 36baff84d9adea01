// The network windows' view of the application data.
#include "comm/NetworkSite.h"
#include "shell/AppData.h"

#include <algorithm>

namespace {

bool ValidMarket(int market) {
    return market >= 0 && market < kNumMarkets;
}

class CAppNetworkSite : public CNetworkSite {
public:
    int KindWindows(int kind, win::HWND* out) const override {
        const WindowKindTable::Snapshot open = gApp.m_WindowKinds.Windows(kind);
        const int count = std::min(open.count, kMaxKindWindows);
        std::copy_n(open.handles.begin(), count, out);
        return count;
    }
    bool IsLoggedOn(int market) const override {
        return ValidMarket(market) && gApp.m_Sessions[market].m_bLoggedOn != 0;
    }
    int LoggedOnCount() const override { return gApp.GetLoggedOnMarketCount(); }
    bool IsDownloadComplete(int market) const override {
        return ValidMarket(market) && gApp.m_Sessions[market].m_bDownloadComplete != 0;
    }
    bool IsBroadcastSuspended() const override { return gApp.m_bBcastSuspended != 0; }
    void SetNetworkError(bool on) override { gApp.m_bNetworkError = on ? 1 : 0; }
    int BroadcastDown() const override { return gApp.m_nBcastDown; }
    void SetBroadcastDown(int value) override { gApp.m_nBcastDown = value; }
    void ClearLoggedOn(int market) override {
        if (ValidMarket(market)) gApp.m_Sessions[market].m_bLoggedOn = 0;
    }
    // Stand-in until the logoff services exist: saving the user's settings, telling the
    // global handler that the market is gone, refreshing the security list and emptying the
    // session's entries do nothing yet.
};

} // namespace

void CAppData::InstallNetworkSite() {
    static CAppNetworkSite site;
    SetNetworkSite(&site);
}
