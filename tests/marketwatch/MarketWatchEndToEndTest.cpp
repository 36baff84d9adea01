// End to end: the simulator's broadcast on loopback reaches the broadcast network window, the
// relays and the broadcast subscription window in a worker thread, and from there a market
// watch's cells and the ticker on the GUI thread.

#include "tests/marketwatch/BcastEndToEndTest.h"

#include "marketwatch/FOTicker.h"
#include "platform/win/Timers.h"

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

class MarketWatchEndToEndTest : public BcastEndToEndTest {
protected:
    void SetUp() override {
        MarketWatchLiveTest::SetUp();
        ContractRecord traded = Contract(kTickerContract, "FUTCUR", "USDINR", Expiry(2031, 3, 27));
        traded.tickerBits = 4;
        Store(traded);
        gApp.InstallNetworkSite();
        SetSubscriptionSite(&site);
        // The worker takes the threads' part.
        ASSERT_TRUE(StartWorker(21000, 11));
    }
    void TearDown() override {
        StopWorker();
        MarketWatchLiveTest::TearDown();
    }

    Site site;
};

} // namespace

TEST_F(MarketWatchEndToEndTest, ASimulatorBroadcastMovesAMarketWatchCellAndTheTicker) {
    CMarketWatch* watch = WatchWith({kFuture});
    ASSERT_NE(watch, nullptr);
    {
        std::lock_guard lock(site.mutex);
        site.ids[watch->GetSafeHwnd()] = watch->GetMarketWatchId();
    }
    CMDIChild* frame =
        CMDIChild::Create(FrameInfo(&CFOTicker::kClass, kWndFOTicker, {0, 0, 800, 23}));
    ASSERT_NE(frame, nullptr);
    watches.push_back(frame);
    auto* ticker = dynamic_cast<CFOTicker*>(frame->GetView());
    ASSERT_NE(ticker, nullptr);

    // The subscription of the row reaches the worker before the broadcast does.
    OpenNetwork();
    ASSERT_TRUE(network);
    ASSERT_TRUE(Broadcast("market-watch-live.txt"));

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
