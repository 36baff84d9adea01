// The broadcast network window with its UDP link on a worker thread, fed by the exchange
// simulator's multicast on loopback: the stream filter, routing, the watchdog and the restart,
// with the window's timers stepped by the test.

#include "comm/UdpLink.h"
#include "comm/BcastNetworkWnd.h"
#include "comm/BcastOutbox.h"
#include "platform/win/Timers.h"
#include "tests/comm/FreePort.h"
#include "tests/comm/NetTestSupport.h"
#include "tests/hostsim/ScenarioFiles.h"
#include "tests/platform/WinTestSupport.h"
#include "tools/hostsim/HostSimulator.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <future>
#include <numeric>
#include <thread>

using namespace nettest;

namespace {

constexpr int kUdpLinkMainFrame = 0;
constexpr int kMessageServer = 19;
constexpr int kSubscription = 24;
constexpr int kTickerRelay = 58;
constexpr int kMarket = 1;
constexpr uintptr_t kWatchdog = CNetworkWindow::kWatchdogTimerBase + kMarket;
constexpr uintptr_t kRestart = CNetworkWindow::kRestartTimerBase + kMarket;

const QHostAddress kGroup(QStringLiteral("239.194.8.9"));

class UdpLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetNetworkSite(&site);
        site.Add(kUdpLinkMainFrame, mainFrame.Hwnd());
        site.Add(kMessageServer, messages.Hwnd());
        site.Add(kSubscription, subscription.Hwnd());
        site.Add(kTickerRelay, ticker.Hwnd());
        ASSERT_TRUE(worker.Start());
        port = nettest::FreeUdpPort().setting;
    }
    void TearDown() override {
        worker.Run([&] { window.reset(); });
        worker.Stop();
        SetNetworkSite(nullptr);
    }
    BroadcastLinkProfile Profile(const char* protocol = "UDP") const {
        return {QLatin1String(protocol), kGroup.toString(), port, QStringLiteral("127.0.0.1")};
    }
    void Make() {
        worker.Run([&] {
            window = CreateBcastNetworkWnd(kMarket, routes.Tables(), 'S', Profile(),
                                           QByteArray("\x03\x06\x04\x00", 4));
        });
        ASSERT_TRUE(window);
    }
    win::UINT Period(uintptr_t id) {
        win::UINT period = 0;
        worker.Run([&] { period = win::GetTimerPeriod(window->GetSafeHwnd(), id); });
        return period;
    }
    void Fire(uintptr_t id) { win::SendMessage(window->GetSafeHwnd(), win::WM_TIMER, id, 0); }
    bool LinkOpen() {
        bool open = false;
        worker.Run([&] { open = window->IsLinkOpen(); });
        return open;
    }
    // One datagram of stream 6 with one compressed 7208 carrying `value`.
    static SimDatagram Tick(int value) {
        SimMessage m{QByteArray(64, '\0')};
        m.bytes[10] = char(7208 >> 8);
        m.bytes[11] = char(7208 & 0xFF);
        m.bytes[39] = 64;
        std::memcpy(m.bytes.data() + 60, &value, sizeof value);
        return SimDatagram{0, 6, {SimRecord{m, true}}};
    }
    static int TickValue(const Received& r) {
        int value = 0;
        std::memcpy(&value, r.data.constData() + 60, sizeof value);
        return value;
    }
    bool Ticks(size_t n) {
        return wintest::PumpUntil([&] { return subscription.Count(Msg::HostMessage) >= n; }, 5000);
    }

    const Routes routes{{7202, kTickerRelay}, {7208, kSubscription}};
    Site site;
    Recorder mainFrame, messages, subscription, ticker;
    CHostSimulator sim;
    wintest::Worker worker;
    std::unique_ptr<CBcastNetworkWnd> window;
    QString port;
};

} // namespace

TEST_F(UdpLinkTest, AcceptedStreamsAreUnpackedAndRoutedWithTheirMarket) {
    Make();
    ASSERT_TRUE(wintest::PumpUntil([&] { return mainFrame.Count(Msg::StartupReady) == 1; }, 5000));
    EXPECT_EQ(mainFrame.Of(Msg::StartupReady)[0].wParam, win::WPARAM(kMarket));

    sim.Load(LoadScenario("broadcast-streams.txt"));
    ASSERT_TRUE(sim.StartBroadcast(kGroup, port));
    ASSERT_TRUE(Ticks(3));
    ASSERT_TRUE(wintest::PumpUntil([&] { return ticker.Count(Msg::HostMessage) == 1; }, 5000));
    ASSERT_TRUE(wintest::DeliverPosted());

    // Stream 5 is not listed. Stream 6 is the market's own (1), 4 market 0's, and stream 0
    // goes with the window's market; the high byte is the window's market + 2.
    const auto got = subscription.Of(Msg::HostMessage);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].Word(), 0x0301);
    EXPECT_EQ(got[1].Word(), 0x0300);
    EXPECT_EQ(got[2].Word(), 0x0301);
    EXPECT_EQ(got[0].data.mid(40, 10), QByteArray("CONTRACT A"));
    EXPECT_EQ(got[0].data.size(), 200);
    EXPECT_EQ(got[2].Code(), 7208);
    // Every broadcast carries the window's market where its time stamp began.
    int32_t stamp = -1;
    std::memcpy(&stamp, got[1].data.constData() + 14, sizeof stamp);
    EXPECT_EQ(stamp, kMarket);
    const Received tick = ticker.Of(Msg::HostMessage)[0];
    EXPECT_EQ(tick.Code(), 7202);
    EXPECT_EQ(tick.data.size(), 44);

    // While the broadcast is suspended its messages are dropped (the link has read it).
    site.suspended = true;
    worker.Run([&] { window->Link()->ClearDataSeen(); });
    ASSERT_TRUE(sim.SendDatagram(Tick(1)));
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            bool seen = false;
            worker.Run([&] { seen = window->Link()->DataSeen(); });
            return seen;
        },
        5000));
    site.suspended = false;
    ASSERT_TRUE(sim.SendDatagram(Tick(2)));
    ASSERT_TRUE(Ticks(4));
    ASSERT_TRUE(wintest::DeliverPosted());
    EXPECT_EQ(subscription.Count(Msg::HostMessage), 4u);
    EXPECT_EQ(TickValue(subscription.Of(Msg::HostMessage).back()), 2);
}

TEST_F(UdpLinkTest, ABurstIsDrainedInOrder) {
    Make();
    ASSERT_TRUE(sim.StartBroadcast(kGroup, port));
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(sim.SendDatagram(Tick(i)));
    ASSERT_TRUE(Ticks(25));
    std::vector<int> values;
    for (const Received& r : subscription.Of(Msg::HostMessage))
        values.push_back(TickValue(r));
    std::vector<int> want(25);
    std::iota(want.begin(), want.end(), 0);
    EXPECT_EQ(values, want);
}

// A window thread that does not read while a burst comes: the datagrams the kernel drops at the
// socket are counted, as the kernel tells with the next datagram read.
TEST_F(UdpLinkTest, DatagramsTheKernelDropsAtTheSocketAreCounted) {
    Make();
    ASSERT_TRUE(sim.StartBroadcast(kGroup, port));
    const uint64_t lostBefore = BcastLoad::Lost();
    constexpr int kBurst = 300; // far more than the socket's buffer holds
    std::promise<void> holding, sent;
    std::thread hold([&] {
        worker.Run([&] {
            holding.set_value();
            sent.get_future().wait();
        });
    });
    holding.get_future().wait();
    int burst = 0;
    while (burst < kBurst && sim.SendDatagram(Tick(burst)))
        ++burst;
    sent.set_value();
    hold.join();
    ASSERT_EQ(burst, kBurst);
    // Once the link has read what the socket kept, one more datagram tells the drops.
    ASSERT_TRUE(wintest::PumpUntil([&] { return subscription.Count(Msg::HostMessage) > 0; }, 5000));
    for (size_t seen = 0; seen != subscription.Count(Msg::HostMessage);) {
        seen = subscription.Count(Msg::HostMessage);
        wintest::PumpUntil([] { return false; }, 100);
    }
    ASSERT_TRUE(sim.SendDatagram(Tick(kBurst)));
    const auto lost = [&] { return BcastLoad::Lost() - lostBefore; };
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return subscription.Count(Msg::HostMessage) + lost() >= size_t(kBurst + 1); }, 5000));
    ASSERT_TRUE(wintest::DeliverPosted());
    EXPECT_GT(lost(), 0u);
    EXPECT_EQ(subscription.Count(Msg::HostMessage) + lost(), size_t(kBurst + 1));
    EXPECT_EQ(TickValue(subscription.Of(Msg::HostMessage).back()), kBurst);
}

TEST_F(UdpLinkTest, TheWatchdogReportsSilenceAndALostLinkIsReopened) {
    Make();
    ASSERT_TRUE(sim.StartBroadcast(kGroup, port));
    EXPECT_EQ(Period(kWatchdog), win::UINT(CUdpLink::kWatchdogMs));
    const QByteArray idle = "CD  BROADCAST CONFERENCE IDLE .";

    // A period without a record: one status line for the message server.
    Fire(kWatchdog);
    ASSERT_TRUE(wintest::PumpUntil([&] { return messages.Count(Msg::StatusText) == 1; }, 5000));
    EXPECT_EQ(messages.Of(Msg::StatusText)[0].data, idle);
    EXPECT_EQ(messages.Of(Msg::StatusText)[0].Word(), 256 + kMarket);

    // A single record in the period suppresses it.
    ASSERT_TRUE(sim.SendDatagram(Tick(1)));
    ASSERT_TRUE(Ticks(1));
    Fire(kWatchdog);
    Fire(kWatchdog);
    ASSERT_TRUE(wintest::PumpUntil([&] { return messages.Count(Msg::StatusText) == 2; }, 5000));
    ASSERT_TRUE(wintest::DeliverPosted());
    EXPECT_EQ(messages.Count(Msg::StatusText), 2u);

    // A lost link is closed, the watchdog stopped, and 10 seconds later it is opened again.
    win::SendMessage(window->GetSafeHwnd(), Msg::LinkLost, 0, 0);
    EXPECT_FALSE(LinkOpen());
    EXPECT_EQ(Period(kWatchdog), 0u);
    EXPECT_EQ(Period(kRestart), win::UINT(CBcastNetworkWnd::kRestartMs));
    Fire(kRestart);
    EXPECT_TRUE(LinkOpen());
    EXPECT_EQ(Period(kRestart), 0u);
    EXPECT_EQ(Period(kWatchdog), win::UINT(CUdpLink::kWatchdogMs));
    ASSERT_TRUE(sim.SendDatagram(Tick(2)));
    ASSERT_TRUE(Ticks(2));
    EXPECT_EQ(mainFrame.Count(Msg::SessionEnded), 0u); // the broadcast's loss is its own affair
}

TEST_F(UdpLinkTest, ASessionResetReopensTheBroadcastForTheNextLogon) {
    Make();
    win::SendMessage(window->GetSafeHwnd(), Msg::SessionReset, 0, 0);
    EXPECT_FALSE(LinkOpen());
    EXPECT_EQ(Period(kRestart), win::UINT(CBcastNetworkWnd::kRestartMs));
    Fire(kRestart);
    EXPECT_TRUE(LinkOpen());
    ASSERT_TRUE(sim.StartBroadcast(kGroup, port));
    ASSERT_TRUE(sim.SendDatagram(Tick(7)));
    ASSERT_TRUE(Ticks(1));
}

TEST_F(UdpLinkTest, ALinkThatCannotOpenAtTheStartIsReportedIdleAndTriedAgain) {
    BroadcastLinkProfile profile = Profile();
    profile.group = QStringLiteral("239.194.8.300"); // no address: the group cannot be joined
    worker.Run([&] {
        window = CreateBcastNetworkWnd(kMarket, routes.Tables(), 'S', profile,
                                       QByteArray("\x01\x06", 2));
    });
    ASSERT_TRUE(window);
    EXPECT_FALSE(LinkOpen());
    EXPECT_EQ(Period(kWatchdog), win::UINT(CUdpLink::kWatchdogMs));
    EXPECT_EQ(Period(kRestart), win::UINT(CBcastNetworkWnd::kRestartMs));
    Fire(kWatchdog);
    ASSERT_TRUE(wintest::PumpUntil([&] { return messages.Count(Msg::StatusText) == 1; }, 5000));
    EXPECT_EQ(messages.Of(Msg::StatusText)[0].data, QByteArray("CD  BROADCAST CONFERENCE IDLE ."));
    Fire(kRestart); // still failing: tried again next period
    EXPECT_FALSE(LinkOpen());
    EXPECT_EQ(Period(kRestart), win::UINT(CBcastNetworkWnd::kRestartMs));
}

TEST_F(UdpLinkTest, NoWindowIsMadeForAChannelWithoutALink) {
    struct Case {
        char channel;
        const char* protocol;
        bool made;
    } cases[] = {{'S', "UDP", true}, {'P', "UDP", false}, {'S', "X25", true}, {'S', "", false}};
    for (const Case& c : cases) {
        bool made = false;
        worker.Run([&] {
            made = CreateBcastNetworkWnd(kMarket, routes.Tables(), c.channel, Profile(c.protocol),
                                         QByteArray("\x01\x06", 2)) != nullptr;
        });
        EXPECT_EQ(made, c.made) << c.channel << c.protocol;
    }
}
