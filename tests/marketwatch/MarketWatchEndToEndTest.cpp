// End to end: the simulator's broadcast on loopback reaches the broadcast network window, the
// relays and the broadcast subscription window in a worker thread, and from there a market
// watch's cells and the ticker on the GUI thread.

#include "tests/marketwatch/MarketWatchLiveTestSupport.h"

#include "comm/BcastNetworkWnd.h"
#include "comm/BcastRelayWnd.h"
#include "comm/BcastSubscriptionWnd.h"
#include "comm/NetworkSite.h"
#include "marketwatch/FOTicker.h"
#include "platform/win/Timers.h"
#include "tests/hostsim/ScenarioFiles.h"
#include "tools/hostsim/HostSimulator.h"

#include <map>
#include <mutex>

using namespace mwtest;

namespace {

constexpr int32_t kTickerContract = 35011;

// What the subscription window and the relays ask of the windows: the market watch's id and
// the ticker, as the shell answers them.
class Site : public CSubscriptionSite {
public:
    int MarketWatchId(win::HWND hwnd) const override {
        std::lock_guard lock(mutex);
        const auto it = ids.find(hwnd);
        return it == ids.end() ? 0 : it->second;
    }
    bool IsVisible(win::HWND) const override { return true; }
    void HandTickerRecord(win::HWND ticker, std::span<const uint8_t> record, int market) override {
        if (market == kMarketCD) CFOTicker::HandRecord(ticker, record);
    }
    mutable std::mutex mutex;
    std::map<win::HWND, int> ids; // under mutex
};

class MarketWatchEndToEndTest : public MarketWatchLiveTest {
protected:
    void SetUp() override {
        MarketWatchLiveTest::SetUp();
        ContractRecord traded = Contract(kTickerContract, "FUTCUR", "USDINR", Expiry(2031, 3, 27));
        traded.tickerBits = 4;
        Store(traded);
        gApp.InstallNetworkSite();
        SetSubscriptionSite(&site);
        ASSERT_TRUE(worker.Start());
        // The worker takes the threads' part: its own database tasks, the relays and the
        // subscription window under their kinds.
        worker.Run([&] {
            Open(DbFiles::kCommonDbName, -1);
            Open(kUser, 1);
            subscription.reset(new win::Final<CBcastSubscriptionWnd>);
            relay.reset(new win::Final<CBcastRelayWnd>);
            tickerRelay.reset(new win::Final<CTickerRelayWnd>);
            for (win::CMsgTarget* t :
                 {subscription.get(), static_cast<win::CMsgTarget*>(relay.get()),
                  static_cast<win::CMsgTarget*>(tickerRelay.get())})
                t->CreateHandle();
        });
        kindSlots = {gApp.m_WindowKinds.Register(kWndBcastSubscription, subscription.get()),
                     gApp.m_WindowKinds.Register(kWndBcastRelay, relay.get()),
                     gApp.m_WindowKinds.Register(kWndTickerThreadHandler, tickerRelay.get())};
        static int next = 0;
        port = QString::number(21000 + (QCoreApplication::applicationPid() * 11 + next++) % 40000);
    }
    void TearDown() override {
        worker.Run([&] {
            network.reset();
            subscription.reset();
            relay.reset();
            tickerRelay.reset();
            for (DbTaskBlock& b : CurrentThreadTasks()->blocks)
                if (b.task) gLocalDB->CloseDatabase(0, &b);
        });
        worker.Stop();
        SetSubscriptionSite(nullptr);
        SetNetworkSite(nullptr);
        MarketWatchLiveTest::TearDown();
    }

    Site site;
    wintest::Worker worker;
    std::unique_ptr<win::CMsgTarget> subscription, relay, tickerRelay;
    std::unique_ptr<CBcastNetworkWnd> network;
    std::vector<int> kindSlots;
    CHostSimulator sim;
    QString port;
};

} // namespace

TEST_F(MarketWatchEndToEndTest, ASimulatorBroadcastMovesAMarketWatchCellAndTheTicker) {
    CMarketWatch* watch = WatchWith({kFuture});
    ASSERT_NE(watch, nullptr);
    {
        std::lock_guard lock(site.mutex);
        site.ids[watch->GetSafeHwnd()] = watch->GetMarketWatchId();
    }
    auto info = std::make_unique<MDIWindowCreateInfo>();
    info->width = 800;
    info->height = 23;
    info->style = ctrl::WS_CHILD | ctrl::WS_VISIBLE;
    info->viewClass = &CFOTicker::kClass;
    info->windowKind = kWndFOTicker;
    CMDIChild* frame = CMDIChild::Create(std::move(info));
    ASSERT_NE(frame, nullptr);
    watches.push_back(frame);
    auto* ticker = dynamic_cast<CFOTicker*>(frame->GetView());
    ASSERT_NE(ticker, nullptr);

    // The subscription of the row reaches the worker before the broadcast does.
    worker.Run([] {});
    worker.Run([&] {
        network = CreateBcastNetworkWnd(kMarketCD, gApp.m_TxRouting.Tables(), 'S',
                                        {QStringLiteral("UDP"), QStringLiteral("239.194.8.11"),
                                         port, QStringLiteral("127.0.0.1")},
                                        QByteArray("\x01\x06", 2));
    });
    ASSERT_TRUE(network);
    sim.Load(LoadScenario("market-watch-live.txt"));
    ASSERT_TRUE(sim.StartBroadcast(QHostAddress(QStringLiteral("239.194.8.11")), port));

    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            return watch->GetGrid()->GetItemText(0, MW::Col::BuyPrice) == "82.3450" &&
                   ticker->Count() > 0;
        },
        10000))
        << watch->GetGrid()->GetItemText(0, MW::Col::BuyPrice).toStdString() << " "
        << ticker->Count();
    ExpectCells(watch, 0,
                {{MW::Col::BuyPrice, "82.3450", 0, true},
                 {MW::Col::SellPrice, "82.3550", 1, true},
                 {MW::Col::Ltp, "82.3500", 0, true},
                 {MW::Col::LtpIndicator, "+"},
                 {MW::Col::TradedQuantity, "1200"},
                 {MW::Col::PriceChange, "0.3500"}},
                "from the simulator");
    EXPECT_EQ(ticker->Items().front().text, " FUTCUR USDINR 27MAR2031 N 100 @ 48.5000");
}
