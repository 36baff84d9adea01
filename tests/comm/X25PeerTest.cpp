// Both X.25 links in their network windows on a worker thread, against the simulator's XOT peer
// on loopback: the broadcast circuit's market pictures routed on, orders answered on the
// interactive circuit, and what the windows do when the network clears the circuits.

#include "comm/BcastNetworkWnd.h"
#include "comm/InteractiveNetworkWnd.h"
#include "comm/X25Link.h"
#include "platform/win/Timers.h"
#include "protocol/Wire.h"
#include "tests/comm/NetTestSupport.h"
#include "tests/support/Sandbox.h"
#include "tools/hostsim/HostSimulator.h"

#include <gtest/gtest.h>

using namespace nettest;

namespace {

constexpr int kX25PeerMainFrame = 0;
constexpr int kX25PeerMessageServer = 19;
constexpr int kX25PeerSubscription = 24; // the market watches' feed
constexpr int kX25PeerOrderWindow = 27;
constexpr int kX25PeerMarket = 1;
constexpr uintptr_t kX25PeerRestart = CNetworkWindow::kRestartTimerBase + kX25PeerMarket;
constexpr uintptr_t kX25PeerWatchdog = CNetworkWindow::kWatchdogTimerBase + kX25PeerMarket;
constexpr char kX25PeerBroadcastAddress[] = "9999";

// A market picture of contract 35001 on stream 6, and the order confirmation.
constexpr char kX25PeerScenario[] = R"(datagram 0 6
lzo 7208 size 256
int16 40 1
int32 42 35001
int16 46 1
on 2000
reply 2073 size 240
copy 40 40 200
on 1200 when int16 40 2
reply 1201 size 1001
text 40 6 LONGER
int32 997 1001
on 1200
reply 1201 size 530
text 40 5 INDEX
int32 526 530
)";

class X25PeerTest : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        SetNetworkSite(&site);
        site.Add(kX25PeerMainFrame, mainFrame.Hwnd());
        site.Add(kX25PeerMessageServer, messages.Hwnd());
        site.Add(kX25PeerSubscription, subscription.Hwnd());
        site.Add(kX25PeerOrderWindow, orders.Hwnd());
        site.downloaded[kX25PeerMarket] = true; // order replies go out at once
        Scenario scenario;
        QString error;
        ASSERT_TRUE(scenario.Parse(QLatin1String(kX25PeerScenario), QStringLiteral("x25"), &error))
            << error.toStdString();
        sim.Load(scenario);
        sim.SetX25Broadcast(kX25PeerBroadcastAddress);
        ASSERT_TRUE(sim.ListenXot());
        server = QStringLiteral("127.0.0.1:%1").arg(sim.XotPort());
        ASSERT_TRUE(worker.Start());
    }
    void TearDown() override {
        worker.Run([&] {
            broadcast.reset();
            interactive.reset();
        });
        worker.Stop();
        SetNetworkSite(nullptr);
        Sandbox::TearDown();
    }
    void Order() {
        QByteArray m = LocalMessage(2000, 240);
        m[50] = 'Q';
        ASSERT_EQ(gHandler.PostDataMessage(interactive.get(), Msg::SendRequest, 0, m.constData(),
                                           int(m.size())),
                  1);
    }
    int Calls(const char* called) const {
        int n = 0;
        for (const SimX25Call& call : sim.X25Calls())
            n += call.called == called ? 1 : 0;
        return n;
    }
    win::UINT Period(uintptr_t id) {
        win::UINT period = 0;
        worker.Run([&] { period = win::GetTimerPeriod(broadcast->GetSafeHwnd(), id); });
        return period;
    }

    const Routes routes{
        {7208, kX25PeerSubscription}, {2073, kX25PeerOrderWindow}, {1201, kX25PeerOrderWindow}};
    Site site;
    Recorder mainFrame, messages, subscription, orders;
    win::CMessageBoxResponder boxes;
    CHostSimulator sim;
    QString server;
    wintest::Worker worker;
    std::unique_ptr<CBcastNetworkWnd> broadcast;
    std::unique_ptr<CInteractiveNetworkWnd> interactive;
};

} // namespace

TEST_F(X25PeerTest, PicturesAndOrdersTravelOnTheirCircuitsAndAClearedCircuitIsCalledAgain) {
    worker.Run([&] {
        broadcast = CreateBcastNetworkWnd(
            kX25PeerMarket, routes.Tables(), 'S',
            {QStringLiteral("X25"), {}, {}, {}, QLatin1String(kX25PeerBroadcastAddress),
             QStringLiteral("5678"), QStringLiteral("CD"), server},
            QByteArray("\x01\x06", 2));
        interactive = CreateInteractiveNetworkWnd(
            kX25PeerMarket, routes.Tables(),
            {QStringLiteral("X25"), {}, {}, {}, QStringLiteral("1234"), QStringLiteral("5678"),
             QStringLiteral("CD_07"), server});
    });
    ASSERT_TRUE(broadcast && interactive);

    // The broadcast circuit carries the picture to the market watches' feed.
    ASSERT_TRUE(wintest::PumpUntil([&] { return subscription.Count(Msg::HostMessage) >= 1; },
                                   10000));
    EXPECT_EQ(subscription.Of(Msg::HostMessage)[0].Code(), 7208);
    EXPECT_EQ(Period(kX25PeerWatchdog), win::UINT(CX25Link::kWatchdogMs));
    EXPECT_EQ(sim.X25Calls()[0].userData, "CD");

    // The first order places the call; the second, made while the call is under way, waits
    // for it too. Both are answered.
    Order();
    Order();
    ASSERT_TRUE(wintest::PumpUntil([&] { return orders.Count(Msg::HostMessage) == 2; }, 10000))
        << sim.Log().join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(orders.Of(Msg::HostMessage)[0].Code(), 2073);
    EXPECT_EQ(orders.Of(Msg::HostMessage)[1].data.at(50), 'Q'); // the order's own fields
    EXPECT_EQ(Calls("1234"), 1);
    ASSERT_EQ(sim.Requests().size(), 2);
    EXPECT_EQ(sim.Requests()[0].code, 2000);
    EXPECT_TRUE(sim.ProtocolErrors().isEmpty());

    // The network clears both circuits: the interactive window ends the session, the broadcast
    // window calls again after its restart period and tells of the pictures it may have missed.
    sim.ClearCircuits();
    ASSERT_TRUE(
        wintest::PumpUntil([&] { return mainFrame.Count(Msg::SessionEnded) == 1; }, 10000));
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return Period(kX25PeerRestart) == win::UINT(CBcastNetworkWnd::kRestartMs); },
        10000));
    const size_t pictures = subscription.Count(Msg::HostMessage);
    win::SendMessage(broadcast->GetSafeHwnd(), win::WM_TIMER, kX25PeerRestart, 0);
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return subscription.Count(Msg::HostMessage) > pictures; }, 10000));
    EXPECT_EQ(Calls(kX25PeerBroadcastAddress), 2);
    ASSERT_TRUE(wintest::PumpUntil([&] { return messages.Count(Msg::StatusText) >= 1; }, 5000));
    EXPECT_EQ(messages.Of(Msg::StatusText)[0].data,
              "CD  POSSIBLE BROADCAST MESSAGE LOSS - RESTARTING BROADCAST");

    // The next order calls the host again.
    Order();
    ASSERT_TRUE(wintest::PumpUntil([&] { return orders.Count(Msg::HostMessage) == 3; }, 10000));
    EXPECT_EQ(Calls("1234"), 2);
    EXPECT_TRUE(BoxTexts(boxes).isEmpty()) << BoxTexts(boxes).join(QStringLiteral("; ")).toStdString();
}

// Replies longer than a data packet come over the circuit in several packets, joined into one
// message: the index values (530 bytes) and a reply as long as the host frames one.
TEST_F(X25PeerTest, LongRepliesArriveWholeOnTheCircuitThatAskedForThem) {
    worker.Run([&] {
        interactive = CreateInteractiveNetworkWnd(
            kX25PeerMarket, routes.Tables(),
            {QStringLiteral("X25"), {}, {}, {}, QStringLiteral("1234"), QStringLiteral("5678"),
             QStringLiteral("CD_07"), server});
    });
    ASSERT_TRUE(interactive);
    const struct {
        std::int16_t variant;
        int length;
        const char* text;
    } cases[] = {{1, 530, "INDEX"}, {2, 1001, "LONGER"}};
    size_t answered = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        QByteArray request = LocalMessage(1200, 60);
        Wire::PutU16(reinterpret_cast<uint8_t*>(request.data()) + 40, uint16_t(c.variant));
        ASSERT_EQ(gHandler.PostDataMessage(interactive.get(), Msg::SendRequest, 0,
                                           request.constData(), int(request.size())),
                  1);
        ASSERT_TRUE(wintest::PumpUntil(
            [&] { return orders.Count(Msg::HostMessage) == answered + 1; }, 10000))
            << BoxTexts(boxes).join(QStringLiteral("; ")).toStdString();
        const QByteArray reply = orders.Of(Msg::HostMessage)[answered++].data;
        ASSERT_EQ(reply.size(), c.length);
        EXPECT_EQ(reply.mid(40, qsizetype(std::strlen(c.text))), c.text);
        EXPECT_EQ(Wire::GetU32(reinterpret_cast<const uint8_t*>(reply.constData()) + c.length - 4),
                  uint32_t(c.length));
    }
    // One call carried both; nothing was refused.
    EXPECT_EQ(Calls("1234"), 1);
    EXPECT_EQ(mainFrame.Count(Msg::SessionEnded), 0u);
    EXPECT_TRUE(BoxTexts(boxes).isEmpty())
        << BoxTexts(boxes).join(QStringLiteral("; ")).toStdString();
}
