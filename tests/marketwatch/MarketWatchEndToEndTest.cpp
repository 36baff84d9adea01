// End to end: the simulator's broadcast on loopback reaches the broadcast network window, the
// relays and the broadcast subscription window in a worker thread, and from there a market
// watch's cells and the ticker on the GUI thread.

#include "tests/marketwatch/BcastEndToEndTest.h"

#include "marketwatch/FOTicker.h"
#include "platform/win/ThreadState.h"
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
        ASSERT_TRUE(StartWorker());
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

namespace {

// A 7208 as the relay hands it on (header local, count and records as they travel): per record
// a future's token and its buy and last price.
QByteArray MarketWatchEndToEndPictures(std::initializer_list<std::pair<int32_t, int32_t>> records) {
    Message m(TransCode::OnlyMbpBcast, 42 + 214 * int(records.size()));
    m.W16(40, int16_t(records.size()));
    int at = 42;
    for (const auto& [token, price] : records) {
        m.W32(at, token);
        m.W16(at + 4, 1);
        m.W32(at + 8, 100);
        m.W32(at + 12, price);
        m.W32(at + 56, 10);
        m.W32(at + 60, price);
        at += 214;
    }
    return m.bytes;
}

} // namespace

TEST_F(MarketWatchEndToEndTest, ABurstWhileTheWindowsThreadIsBusyWaitsAsOneMessageAndShowsTheLast) {
    gApp.m_Sessions[kMarketCD].m_bLoggedOn = 0; // no quote requests: the rows subscribe at once
    CMarketWatch* watch = WatchWith({kFuture, kFuture2});
    ASSERT_NE(watch, nullptr);
    {
        std::lock_guard lock(site.mutex);
        site.ids[watch->GetSafeHwnd()] = watch->GetMarketWatchId();
    }
    worker.Run([] { wintest::DeliverPosted(); }); // the subscriptions the rows posted
    const win::HWND window = subscription->GetSafeHwnd();
    // Hands on a burst while the GUI thread takes nothing; the messages it left queued.
    win::detail::ThreadState* gui = win::detail::ThreadState::Gui();
    const auto burst = [&](int count, int32_t from) {
        const size_t before = gui->PostedCount();
        worker.Run([&] {
            for (int i = 0; i < count; ++i) {
                const QByteArray m = MarketWatchEndToEndPictures(
                    {{kFuture, from + i * 1000}, {kFuture2, from + i * 2000}});
                BlockDescriptor* block = gHandler.CopyToMessageBuffer(m.constData(), int(m.size()));
                ASSERT_NE(block, nullptr);
                win::SendMessage(window, Msg::HostMessage, win::WPARAM(kMarketCD),
                                 reinterpret_cast<win::LPARAM>(block));
            }
        });
        return gui->PostedCount() - before;
    };
    // One message waits for the market watch, whatever the number of broadcasts.
    EXPECT_EQ(burst(500, 450000000), 1u);
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            return watch->GetGrid()->GetItemText(0, MW::Col::Ltp) == "45.0499" &&
                   watch->GetGrid()->GetItemText(1, MW::Col::Ltp) == "45.0998";
        },
        5000))
        << watch->GetGrid()->GetItemText(0, MW::Col::Ltp).toStdString() << " "
        << watch->GetGrid()->GetItemText(1, MW::Col::Ltp).toStdString();
    EXPECT_EQ(watch->GetGrid()->GetItemText(1, MW::Col::BuyPrice), "45.0998");

    // Closed with a delivery and what joined it still queued: both are given back.
    EXPECT_EQ(burst(20, 460000000), 1u);
    CloseWatch(watch);
    burst(1, 470000000);
    wintest::PumpUntil([] { return false; }, 50);
}
