#include "app/BcastWindows.h"

#include "comm/BcastRelayWnd.h"
#include "comm/BcastSubscriptionWnd.h"
#include "depth/DepthKit.h"
#include "localdb/BcastDBHandlers.h"
#include "marketwatch/FOTicker.h"
#include "marketwatch/MarketWatch.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/MDIChildView.h"
#include "shell/MDIWindowCreateInfo.h"
#include "shell/ThreadWnd.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"

#include <memory>

namespace {

// What the subscription window reads of the application data, from worker thread 5.
class CAppSubscriptionSite final : public CSubscriptionSite {
public:
    int MarketWatchId(win::HWND hwnd) const override { return CMarketWatch::IdOfWindow(hwnd); }
    int32_t ExchangeInterestRate() const override {
        const int market = gApp.m_nConfiguredMarket >= 0 ? gApp.m_nConfiguredMarket : kMarketCD;
        return gApp.m_Sessions[market].m_nSysInt62;
    }
    bool DividendsKept() const override {
        return gApp.m_Sessions[kMarketCD].m_nSignOnFlags[0] != 0;
    }
    bool ImpliedVolatilityOn() const override { return gApp.m_bImpVolatility != 0; }
    bool GreeksOn() const override { return gApp.m_bOptionGreeks != 0; }
    std::optional<BondData> Bond(int32_t asset) const override {
        return gApp.m_BondDataMap.Find(asset);
    }
    const HolidayList* Holidays() const override { return &gApp.m_HolidayList; }
    // The depth windows publish whether they are shown and what contract they show; the options
    // chain takes its broadcasts only while it is shown.
    bool IsVisible(win::HWND hwnd) const override {
        if (hwnd != 0 && gApp.m_hShownOptionChain.load() == hwnd) return true;
        DepthKit::DepthContract depth;
        return DepthKit::Find(hwnd, &depth) && depth.visible;
    }
    bool DepthContract(win::HWND hwnd, int32_t& token, int16_t& marketType) const override {
        DepthKit::DepthContract depth;
        if (!DepthKit::Find(hwnd, &depth) || depth.token < 0) return false;
        token = depth.token;
        marketType = depth.bookType;
        return true;
    }
    // The asset market-by-price window's asset; -1 for a window that never published one.
    int32_t DepthAssetToken(win::HWND hwnd) const override {
        DepthKit::DepthContract depth;
        return DepthKit::Find(hwnd, &depth) ? depth.token : -1;
    }
    int AggregateMode(win::HWND hwnd) const override {
        DepthKit::DepthContract depth;
        return DepthKit::Find(hwnd, &depth) ? depth.aggregateMode : 0;
    }

    // The ticker broadcast's records go to the currency-derivatives ticker.
    void HandTickerRecord(win::HWND ticker, std::span<const uint8_t> record, int market) override {
        if (market == kMarketCD) CFOTicker::HandRecord(ticker, record);
    }
};

CAppSubscriptionSite s_site;

// A hidden view of the creator table that lives in a worker thread and hands its broadcasts,
// timers, wake-ups, creation and end to a store window of the local database, which batches
// from this view's queue.
template <class Store, int Kind> class CStoreHostView : public CMDIChildView {
public:
    CStoreHostView() {
        m_nWindowKind = Kind;
        for (const win::UINT message :
             {win::UINT(Msg::HostMessage), win::UINT(win::WM_TIMER), win::UINT(win::WM_CREATE),
              win::UINT(win::WM_DESTROY), win::UINT(Msg::PicturesWaiting)})
            OnMessage(message, [this, message](win::WPARAM w, win::LPARAM l) {
                m_Store.SetHostWindow(GetSafeHwnd());
                return m_Store.WindowProc(message, w, l);
            });
    }
    int GetWindowId() override { return MakeWindowId(); }

    static CMDIChildView* Make() { return new win::Final<CStoreHostView>; }

private:
    win::Final<Store> m_Store;
};

const ViewClass kIndexStoreClass{"CIndexDBHandler",
                                 &CStoreHostView<CIndexDBHandler, kWndIndexDBHandler>::Make};
const ViewClass kInquiryStoreClass{"CInqDBHandler",
                                   &CStoreHostView<CInqDBHandler, kWndInqDBHandler>::Make};

template <class Window> void SetThreadMaker(int kind) {
    SetThreadKindWindowMaker(kind, []() -> std::unique_ptr<win::CMsgTarget> {
        return std::make_unique<win::Final<Window>>();
    });
}

} // namespace

void InstallBroadcastWindows() {
    SetSubscriptionSite(&s_site);
    SetThreadMaker<CBcastSubscriptionWnd>(kWndBcastSubscription);
    SetThreadMaker<CBcastRelayWnd>(kWndBcastRelay);
    SetThreadMaker<CTickerRelayWnd>(kWndTickerThreadHandler);
    CWindowCreator::SetViewClass(kWndIndexDBHandler, &kIndexStoreClass);
    CWindowCreator::SetViewClass(kWndInqDBHandler, &kInquiryStoreClass);
    BcastStoreShell::SetInputs({
        [] { return gApp.m_bLocalDbUpdating.load() != 0; },
        [] { gApp.m_bLocalDbUpdating.store(0); },
        [] { gApp.m_bCMOnlyMbp.store(1); },
        [] { return static_cast<int32_t>(gApp.m_ExchangeClock.GetExchangeTime()); },
    });
}
