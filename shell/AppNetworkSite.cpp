// The network windows' view of the application data, and how the worker threads make them.
#include "comm/BcastNetworkWnd.h"
#include "comm/InteractiveNetworkWnd.h"
#include "comm/NetworkSite.h"
#include "platform/win/MessageQueue.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/ThreadWnd.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"

#include <algorithm>

namespace {

bool AppNetworkSiteValidMarket(int market) {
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
    InteractiveLinkProfile ReportLinkProfile(int market) const override {
        if (!AppNetworkSiteValidMarket(market)) return {};
        return InteractiveLinkProfileOf(gApp.m_ConfigStores[market].m_ReportProfile);
    }
    bool IsLoggedOn(int market) const override {
        return AppNetworkSiteValidMarket(market) && gApp.m_Sessions[market].m_bLoggedOn != 0;
    }
    int LoggedOnCount() const override { return gApp.GetLoggedOnMarketCount(); }
    // The message area reloads its lines from the database when it takes the download's end:
    // a reply let go before then would be stored in time for that reload and shown again after
    // it, so the download counts as complete only once the message area has taken its end.
    bool IsDownloadComplete(int market) const override {
        return AppNetworkSiteValidMarket(market) &&
               gApp.m_Sessions[market].m_bDownloadComplete != 0 && !gApp.m_bMsgDownload;
    }
    bool IsBroadcastSuspended() const override { return gApp.m_bBcastSuspended != 0; }
    void SetNetworkError(bool on) override { gApp.m_bNetworkError = on ? 1 : 0; }
    int BroadcastDown() const override { return gApp.m_nBcastDown; }
    void SetBroadcastDown(int value) override { gApp.m_nBcastDown = value; }
    void ClearLoggedOn(int market) override {
        if (AppNetworkSiteValidMarket(market)) gApp.m_Sessions[market].m_bLoggedOn = 0;
    }
    // The logoff after a lost connection: the network window's thread waits while the GUI
    // thread, which owns the settings and the windows, does each step.
    void SaveUserSettings(int market) override {
        if (!AppNetworkSiteValidMarket(market)) return;
        win::RunOnGuiThread([market] {
            gHandlerShell.SaveUserSettings(market, gHandlerShell.AskSaveSettings(market));
        });
    }
    void MarketLoggedOff(int market) override {
        if (AppNetworkSiteValidMarket(market))
            win::RunOnGuiThread([market] { gHandlerShell.OnMarketLoggedOff(market); });
    }
    void RefreshSecurityList() override {
        win::RunOnGuiThread([] { gApp.LoadSecurityDescriptorCombo(); });
    }
    void ClearSessionEntries() override {
        win::RunOnGuiThread([] { gHandlerShell.ClearFrameStackingList(); });
    }
};

} // namespace

void CAppData::InstallNetworkSite() {
    static CAppNetworkSite site;
    SetNetworkSite(&site);
}

void CAppData::InstallNetworkWindowMakers() {
    ThreadWindowMakers makers = GetThreadWindowMakers();
    // The broadcast window serves the currency-derivatives market from the current profile.
    makers.bcastNetworkWnd = [](const BcastStreamList& list) -> std::unique_ptr<win::CMsgTarget> {
        const int store = gApp.m_nConfiguredMarket >= 0 ? gApp.m_nConfiguredMarket : kMarketCD;
        return CreateBcastNetworkWnd(
            kMarketCD, gApp.m_TxRouting.Tables(), gApp.m_cChannelRole[kMarketCD],
            BroadcastLinkProfileOf(gApp.m_ConfigStores[store].m_Profile), list.Bytes());
    };
    makers.interactiveNetworkWnd = [](int market) -> std::unique_ptr<win::CMsgTarget> {
        return CreateInteractiveNetworkWnd(
            market, gApp.m_TxRouting.Tables(),
            InteractiveLinkProfileOf(gApp.m_ConfigStores[market].m_Profile));
    };
    SetThreadWindowMakers(std::move(makers));
}
