// The broadcast path end to end: the simulator's multicast market pictures reach the broadcast
// network window, the routing, the broadcast relay, the broadcast subscription window and the
// inquiry store as the program installs them, and from there a market watch that subscribed
// the contracts, and the common database. Every message block goes back to its pool.

// First: the record fixtures' text helpers are bound before the settings' ones of the same name.
#include "tests/marketwatch/MarketWatchTestSupport.h"

#include "app/BcastWindows.h"
#include "comm/BcastDelivery.h"
#include "comm/BcastNetworkWnd.h"
#include "comm/BcastRelayWnd.h"
#include "comm/BcastSubscriptionWnd.h"
#include "comm/NetworkSite.h"
#include "controls/GGrid.h"
#include "depth/CCILMBP.h"
#include "depth/DbSnapshotRun.h"
#include "localdb/BcastDBHandlers.h"
#include "localdb/MarketInfoRecords.h"
#include "quotes/AssetWindow.h"
#include "shell/CommandTargets.h"
#include "shell/ThreadWnd.h"
#include "shell/WindowCreator.h"
#include "tests/hostsim/ScenarioFiles.h"
#include "tests/protocol/BlockPoolSupport.h"
#include "tools/hostsim/HostSimulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>

#include <cstring>
#include <functional>
#include <utility>

using namespace mwtest;

namespace {

// The fixture keeps the receiving windows on the test thread and makes the network window on a
// worker, so a datagram is read on one thread and shown on another. The tests that play a scenario
// first set up the windows that should receive it, then call Listen() and start the simulator, and
// pump messages until the result appears. They also wait until as many message blocks are out as
// SetUp counted. The remaining test sends nothing and looks up window handles from the worker.
const QHostAddress kBcastPathGroup(QStringLiteral("239.194.8.11"));

// A market watch that notes what the subscription window delivers before giving it back.
class SpyWatch : public CMarketWatch {
public:
    // A copy of one delivery, which stays readable after the delivery itself has been released.
    struct Got {
        win::UINT message;
        int16_t code;
        std::vector<SubscriptionEntry> entries;
        std::vector<DerivedQuote> quotes;
    };
    // Static because the view is made by a factory that hands nothing back to the test. SetUp
    // empties it, so one test does not see the deliveries of another.
    static inline std::vector<Got> got;

    SpyWatch() {
        for (const win::UINT message : {Msg::HostMessage, Msg::AssetValueBroadcast})
            OnMessage(message, [message](win::WPARAM w, win::LPARAM l) {
                // The first parameter carries a pointer to the delivery, the second the handle of
                // its pool block. Either list pointer may be null, which is noted as an empty
                // list.
                const auto* delivery = reinterpret_cast<const BcastDelivery*>(w);
                uint8_t* data = nullptr;
                gHandler.LockMessageBuffer(l, &data, CGlobalHandler::PoolBlock);
                int16_t code = 0;
                // The transaction code is two bytes at offset 10 of the block. Copying them avoids
                // any demand on the alignment or type of the buffer.
                std::memcpy(&code, data + 10, sizeof code);
                got.push_back(
                    {message, code,
                     delivery->entries ? *delivery->entries : std::vector<SubscriptionEntry>{},
                     delivery->quotes ? *delivery->quotes : std::vector<DerivedQuote>{}});
                // Must come after the copies above. Without it the block would stay out and the
                // tests' final count would not return to its start.
                ReleaseDelivery(w, l);
                return win::LRESULT(0);
            });
    }
    // Gives the oldest match, or null. The pointer leads into a vector that grows with each
    // delivery, so it must not be used after messages are pumped again.
    static const Got* Find(win::UINT message, int16_t code) {
        for (const Got& g : got)
            if (g.message == message && g.code == code) return &g;
        return nullptr;
    }
    // Runs once the market watch has handled its WM_DESTROY, while its handle still names it.
    static inline std::function<void()> closing;
    win::LRESULT WindowProc(win::UINT message, win::WPARAM w, win::LPARAM l) override {
        const win::LRESULT result = CMarketWatch::WindowProc(message, w, l);
        // The callback is emptied before it runs, so it runs once, even if it causes another
        // window to be destroyed.
        if (message == win::WM_DESTROY && closing) std::exchange(closing, nullptr)();
        return result;
    }
};
const ViewClass kSpyClass{"SpyWatch",
                          [] { return static_cast<CMDIChildView*>(new win::Final<SpyWatch>); }};

class BcastPathTest : public MarketWatchTest {
protected:
    void SetUp() override {
        MarketWatchTest::SetUp();
        SpyWatch::got.clear();
        InstallBroadcastWindows();
        gApp.InstallNetworkSite();
        // Counted before the windows are made and anything is sent, so an equal count later means
        // that no block taken since is still out.
        blocksBefore = BlocksOut();
        // The windows of worker threads 3 to 5, here on the test thread.
        Make(subscription, kWndBcastSubscription);
        Make(relay, kWndBcastRelay);
        OpenStore();
        auto info = std::make_unique<MDIWindowCreateInfo>();
        info->viewClass = CWindowCreator::GetViewClass(kWndInqDBHandler);
        info->windowKind = kWndInqDBHandler;
        inquiryStore = CMDIChild::Create(std::move(info));
        ASSERT_TRUE(inquiryStore);
        static int next = 0;
        // Ports run from 20000 to 59999. With process id 5000 the first test gets 20000 + 55000 %
        // 40000 = 35000 and the next 35001. Process ids that follow each other start 11 ports
        // apart, which keeps test programs running side by side from sharing a port.
        port = QString::number(20000 + (QCoreApplication::applicationPid() * 11 + next++) % 40000);
        ASSERT_TRUE(worker.Start());
    }
    void TearDown() override {
        // The network window is destroyed on the thread that made it, so this comes before the
        // worker stops. It also goes before the windows its messages lead to.
        worker.Run([&] { network.reset(); });
        worker.Stop();
        delete inquiryStore;
        subscription.reset();
        relay.reset();
        // The sites, store inputs, view classes and window makers outlive the fixture, so they are
        // cleared here lest a later test reach windows that are gone.
        SetNetworkSite(nullptr);
        SetSubscriptionSite(nullptr);
        BcastStoreShell::SetInputs({});
        for (const int kind : {kWndIndexDBHandler, kWndInqDBHandler})
            CWindowCreator::SetViewClass(kind, nullptr);
        for (const int kind : {kWndBcastSubscription, kWndBcastRelay, kWndTickerThreadHandler})
            SetThreadKindWindowMaker(kind, nullptr);
        MarketWatchTest::TearDown();
    }
    template <class T> void Make(std::unique_ptr<T>& window, int kind) {
        window = std::make_unique<T>();
        // The handle is created before the window is registered, so whoever finds it in its slot
        // can already post to it.
        window->CreateHandle();
        gApp.m_WindowKinds.Register(kind, window.get());
    }
    // Gives null when the frame could not be made or its view is of another class, so callers
    // assert the result.
    SpyWatch* OpenSpy() {
        CMDIChild* frame =
            CMDIChild::Create(FrameInfo(&kSpyClass, kWndMarketWatch, {0, 0, 900, 400},
                                        ctrl::WS_CHILD | ctrl::WS_VISIBLE | ctrl::WS_THICKFRAME));
        watches.push_back(frame);
        return frame ? dynamic_cast<SpyWatch*>(frame->GetView()) : nullptr;
    }
    void Listen() {
        worker.Run([&] {
            network = CreateBcastNetworkWnd(kMarketCD, gApp.m_TxRouting.Tables(), 'S',
                                            {QStringLiteral("UDP"), kBcastPathGroup.toString(),
                                             port, QStringLiteral("127.0.0.1")},
                                            QByteArray("\x01\x06", 2));
        });
        ASSERT_TRUE(network);
    }

    std::unique_ptr<win::Final<CBcastSubscriptionWnd>> subscription;
    std::unique_ptr<win::Final<CBcastRelayWnd>> relay;
    // Owned by the fixture through a plain pointer and deleted in TearDown. It stays null if SetUp
    // stops before making it, and deleting null does nothing.
    CMDIChild* inquiryStore = nullptr;
    int blocksBefore = 0;
    QString port;
    CHostSimulator sim;
    wintest::Worker worker;
    std::unique_ptr<CBcastNetworkWnd> network;
};

} // namespace

TEST_F(BcastPathTest, MulticastPicturesReachTheSubscribedMarketWatchAndTheDatabase) {
    SpyWatch* watch = OpenSpy();
    ASSERT_TRUE(watch);
    ASSERT_EQ(watch->AddContractRow(KeyOf(kFuture), 0, 0, 1, 0, nullptr), 0);
    ASSERT_EQ(watch->AddSpreadRow(1, kFuture, kFuture2, 1), 0);
    // The subscriptions arrive through messages, so the test waits for them before any picture is
    // sent. The single spread row is expected to give two pair entries.
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return subscription->FindEntry(kFuture, 1) && subscription->PairEntryCount() == 2; },
        5000));
    const CBcastSubscriptionWnd::Counts* counts = subscription->SubscriberCounts(kFuture);
    ASSERT_TRUE(counts);
    // Counts are indexed by market watch id. The future counts once for this watch, although the
    // spread row names it as a leg too.
    EXPECT_EQ((*counts)[size_t(watch->GetMarketWatchId())], 1);

    Listen();
    sim.Load(LoadScenario("broadcast-to-market-watch.txt"));
    ASSERT_TRUE(sim.StartBroadcast(kBcastPathGroup, port));
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            return SpyWatch::Find(Msg::HostMessage, 7208) &&
                   SpyWatch::Find(Msg::HostMessage, 7200) &&
                   SpyWatch::Find(Msg::HostMessage, 7211) &&
                   SpyWatch::Find(Msg::AssetValueBroadcast, 7213);
        },
        10000));

    // The by-price picture: the entry with its change from the previous close; the pair quote
    // takes the contract as its first leg.
    const SpyWatch::Got& byPrice = *SpyWatch::Find(Msg::HostMessage, 7208);
    ASSERT_EQ(byPrice.entries.size(), 1u);
    EXPECT_EQ(byPrice.entries[0].token, kFuture);
    // A last price of 82.35 against a previous close of 82.00 is a change of 0.35 / 82 * 100,
    // about 0.4268 percent.
    EXPECT_NEAR(byPrice.entries[0].percentChange, (82.35 - 82.0) / 82.0 * 100, 1e-9);
    ASSERT_EQ(byPrice.quotes.size(), 1u);
    EXPECT_EQ(byPrice.quotes[0].firstToken, kFuture);
    EXPECT_EQ(byPrice.quotes[0].secondToken, kFuture2);
    // The spread's own book.
    const SpyWatch::Got& spread = *SpyWatch::Find(Msg::HostMessage, 7211);
    EXPECT_TRUE(spread.entries.empty());
    ASSERT_EQ(spread.quotes.size(), 1u);
    EXPECT_EQ(spread.quotes[0].kind, 5);
    // The asset value goes to the market watch that follows the contract's asset.
    const SpyWatch::Got& asset = *SpyWatch::Find(Msg::AssetValueBroadcast, 7213);
    ASSERT_EQ(asset.entries.size(), 1u);
    EXPECT_EQ(asset.entries[0].token, 1);

    // The inquiry store kept the contract's picture in the common database: the by-price one,
    // then the by-order one that came after it.
    MktInfoRecord stored{};
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            // Stored prices are whole numbers, scaled by 10,000,000, so 823600000 is 82.36. The
            // by-price picture had 82.35, so this wait passes over it and ends with the later one.
            return gLocalDB->GetMarketInfo(kFuture, &stored) == 0 &&
                   stored.lastTradedPrice == 823600000;
        },
        5000))
        << stored.lastTradedPrice;

    // Every copy made on the way was given back.
    ASSERT_TRUE(wintest::PumpUntil([&] { return BlocksOut() == blocksBefore; }, 5000))
        << BlocksOut() - blocksBefore << " blocks out";
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(BcastPathTest, AssetValueBroadcastReachesTheAssetWindowAndItsRecord) {
    AssetRecord dollar{};
    dollar.token = 1; // the scenario's asset
    dollar.precision = 4;
    SetFieldString(dollar.name, QStringLiteral("USD"));
    // Stored before the window is constructed, because the window is expected to have a row for
    // token 1 straight away.
    Store(ComRec::ASSET, dollar);
    win::Final<CAssetWindow> assets;
    const int slot = gApp.m_WindowKinds.Register(kWndIndex, &assets);
    const int rowOfAsset = assets.Rows().RowOf(1);
    ASSERT_GE(rowOfAsset, 0);
    Listen();
    sim.Load(LoadScenario("broadcast-to-market-watch.txt"));
    ASSERT_TRUE(sim.StartBroadcast(kBcastPathGroup, port));
    const AssetRow& row = assets.Rows().Row(rowOfAsset);
    // The spot is zero until the broadcast arrives, so a nonzero value marks its arrival. The
    // reference reads the live row on each poll.
    ASSERT_TRUE(wintest::PumpUntil([&] { return row.spot != 0; }, 10000));
    EXPECT_DOUBLE_EQ(row.spot, 82.15);
    EXPECT_DOUBLE_EQ(row.bid, 82.10);
    AssetRecord stored{};
    ASSERT_EQ(gLocalDB->ReadAssetInfo(1, &stored), 0);
    // The 82.15 shown in the row, as the record's scaled integer.
    EXPECT_EQ(stored.dealPrice, 821500000);
    // The window is a local object, so its slot is given up before the function ends and destroys
    // it.
    gApp.m_WindowKinds.Unregister(kWndIndex, slot);
    ASSERT_TRUE(wintest::PumpUntil([&] { return BlocksOut() == blocksBefore; }, 5000));
}

TEST_F(BcastPathTest, AssetDepthBroadcastReachesTheShownAssetWindowThroughTheRelay) {
    AssetRecord dollar{};
    dollar.token = 1;
    dollar.precision = 4;
    SetFieldString(dollar.name, QStringLiteral("USD"));
    Store(ComRec::ASSET, dollar);
    win::Final<CAssetWindow> assets;
    const int slot = gApp.m_WindowKinds.Register(kWndIndex, &assets);
    assets.show();
    const int rowOfAsset = assets.Rows().RowOf(1);
    ASSERT_GE(rowOfAsset, 0);
    Listen();
    sim.Load(LoadScenario("asset-depth.txt"));
    ASSERT_TRUE(sim.StartBroadcast(kBcastPathGroup, port));
    const AssetRow& row = assets.Rows().Row(rowOfAsset);
    // The bid and ask are expected from the same message, so waiting for the bid is enough before
    // both are checked.
    ASSERT_TRUE(wintest::PumpUntil([&] { return row.bid != 0; }, 10000));
    EXPECT_DOUBLE_EQ(row.bid, 82.11);
    EXPECT_DOUBLE_EQ(row.ask, 82.19);
    gApp.m_WindowKinds.Unregister(kWndIndex, slot);
    ASSERT_TRUE(wintest::PumpUntil([&] { return BlocksOut() == blocksBefore; }, 5000));
}

// A shown market watch whose selected row is an asset.
class AssetRowWatch : public CMDIChildView, public CSelectedRowSource {
public:
    AssetRowWatch() {
        // The kind is set before the handle is created, so that anything run by the creation
        // already finds it.
        m_nWindowKind = kWndMarketWatch;
        CreateHandle();
    }
    // The descriptor is left untouched, as an asset row has no contract. The token comes from
    // GetSelRowToken(), whose 1 matches the asset record the test stores.
    int GetSelRowContract(ContractDescriptor&) const override { return kRowAsset; }
    void GetSelRowToken(int32_t& out) const override { out = 1; }
};

TEST_F(BcastPathTest, AssetDepthBroadcastFillsTheAssetMarketByPriceWindowAndItsSnapshot) {
    AssetRecord dollar{};
    dollar.token = 1;
    dollar.precision = 4;
    dollar.updateTime = 5;
    SetFieldString(dollar.name, QStringLiteral("USD"));
    Store(ComRec::ASSET, dollar);
    win::Final<AssetRowWatch> watch;
    const int watchSlot = gApp.m_WindowKinds.Register(kWndMarketWatch, &watch);
    watch.show();
    // The market-by-price command on the asset row: the window's slot made free and message
    // 1250 posted to it.
    win::Final<CCCILMBP> depth;
    const int depthSlot = gApp.m_WindowKinds.Register(kWndCCILMBP, &depth);
    depth.resize(600, 160);
    depth.show();
    gApp.m_WindowKinds.SetFree(kWndCCILMBP, depthSlot, true);
    ASSERT_TRUE(win::PostMessage(depth.GetSafeHwnd(), Msg::OpenWindow, 0, 0));
    // The posted message is handled only when messages are pumped. Waiting for the token makes
    // sure the window follows the asset before the broadcast starts, or it could miss the picture.
    ASSERT_TRUE(wintest::PumpUntil([&] { return depth.AssetToken() == 1; }, 5000));

    Listen();
    sim.Load(LoadScenario("asset-depth.txt"));
    ASSERT_TRUE(sim.StartBroadcast(kBcastPathGroup, port));
    CGGrid* buy = depth.Grid(CCCILMBP::kBuyGrid);
    CGGrid* sell = depth.Grid(CCCILMBP::kSellGrid);
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            // The grids order their columns differently: the best buy price is in column 2 of its
            // grid, the best sell price in column 1 of the other.
            return buy->GetItemText(0, 2).trimmed() == QLatin1String("82.1100") &&
                   sell->GetItemText(0, 1).trimmed() == QLatin1String("82.1900");
        },
        10000));
    EXPECT_EQ(buy->GetItemText(0, 0), "3");
    EXPECT_EQ(sell->GetItemText(0, 3), "2");

    // A snapshot of the asset holds its best prices as the store kept them.
    AssetRecord stored{};
    // The store window writes the record by its own path, so filled grids do not prove that it has
    // been written. A snapshot taken too early would hold zero prices.
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return gLocalDB->ReadAssetInfo(1, &stored) == 0 && stored.askPrice != 0; }, 5000));
    ASSERT_TRUE(QDir().mkpath(drivesRoot() + QStringLiteral("/C/snap")));
    CDbSnapshotRun::Settings settings;
    settings.cmFolder = settings.cdFolder = QStringLiteral("C:\\snap\\");
    settings.selectedOnly = true;
    settings.assets = {1};
    // One time serves the end of the run, the snapshot and the file name, so the expected name
    // still matches if midnight passes during the test. The end lies an hour ahead, which keeps
    // the snapshot within the run.
    const int64_t now = ExchangeTime::NowUnix();
    settings.end = now + 3600;
    CDbSnapshotRun run;
    run.Begin(settings);
    ASSERT_EQ(run.TakeSnapshot(now), CDbSnapshotRun::Done);
    run.Stop();
    QFile file(zfs::NativePath(QStringLiteral("C:\\snap\\CD_MBPData_") +
                               QString::fromLatin1(DbSnapshot::DateText(now)) +
                               QStringLiteral(".csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray rows = file.readAll();
    EXPECT_TRUE(rows.contains(",ASSET,USD,")) << rows.constData();
    // The best buy price is followed by nine columns filled with XX, then the best sell price.
    EXPECT_TRUE(rows.contains(",82.1100,XX,XX,XX,XX,XX,XX,XX,XX,XX,82.1900,")) << rows.constData();

    gApp.m_WindowKinds.Unregister(kWndCCILMBP, depthSlot);
    gApp.m_WindowKinds.Unregister(kWndMarketWatch, watchSlot);
    ASSERT_TRUE(wintest::PumpUntil([&] { return BlocksOut() == blocksBefore; }, 5000));
}

TEST_F(BcastPathTest, ThreadFiveKnowsAMarketWatchByItsHandleUntilItBeginsToClose) {
    SpyWatch* watch = OpenSpy();
    ASSERT_TRUE(watch);
    // Zero is the answer for a handle that is no market watch, so the id must be above zero for
    // the checks below to tell the two apart.
    ASSERT_GT(watch->GetMarketWatchId(), 0);
    const win::HWND hwnd = watch->GetSafeHwnd();
    const auto seenByWorker = [&] {
        // Starts at -1, which is neither an id nor the zero answer, so a look-up that never ran
        // would show.
        int id = -1;
        worker.Run([&] { id = SubscriptionSite().MarketWatchId(hwnd); });
        return id;
    };
    EXPECT_EQ(seenByWorker(), watch->GetMarketWatchId());
    EXPECT_EQ(SubscriptionSite().MarketWatchId(subscription->GetSafeHwnd()), 0);

    // Closing, its handle still names the window, yet the look-up answers from what the market
    // watch left behind, not from the window going away: it is no longer a market watch.
    int whileClosing = -1;
    // Set before the close, and run inside it while these locals are still alive. If the assertion
    // in it fails, only the lambda returns, and whileClosing stays -1 for the check below to
    // catch.
    SpyWatch::closing = [&] {
        ASSERT_TRUE(win::IsWindow(hwnd));
        whileClosing = seenByWorker();
    };
    CloseWatch(watch);
    EXPECT_EQ(whileClosing, 0);
    EXPECT_EQ(seenByWorker(), 0);
}
