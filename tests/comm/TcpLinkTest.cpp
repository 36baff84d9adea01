// The interactive TCP link in its network window on a worker thread, against the exchange
// simulator on loopback: connecting with the first request, pacing by invitations, the
// send-error dialog, sequence numbers, and what becomes of faults of the gateway.

#include "comm/TcpLink.h"
#include "comm/InteractiveNetworkWnd.h"
#include "platform/net/Socket.h"
#include "platform/win/Timers.h"
#include "protocol/PendingList.h"
#include "tests/comm/NetTestSupport.h"
#include "tests/hostsim/ScenarioFiles.h"
#include "tests/support/Sandbox.h"
#include "tools/hostsim/HostSimulator.h"
#include "tools/hostsim/SimLogon.h"

#include <QFile>
#include <QtEndian>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace nettest;

namespace {

constexpr int kTcpLinkMainFrame = 0;
constexpr int kBulkSender = 17;
constexpr int kTcpLinkReplyRelay = 27;

class TcpLinkTest : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        SetNetworkSite(&site);
        SetSendErrorDialogPresenter(&dialogs);
        site.Add(kTcpLinkMainFrame, mainFrame.Hwnd());
        site.Add(kTcpLinkReplyRelay, relay.Hwnd());
        site.Add(kBulkSender, bulk.Hwnd());
        ASSERT_TRUE(sim.Listen());
        ASSERT_TRUE(worker.Start());
    }
    void TearDown() override {
        worker.Run([&] { window.reset(); });
        worker.Stop();
        SetSendErrorDialogPresenter(nullptr);
        SetNetworkSite(nullptr);
        Sandbox::TearDown();
    }
    void Open(quint16 port) {
        worker.Run([&] {
            window =
                CreateInteractiveNetworkWnd(1, routes.Tables(),
                                            {QStringLiteral("TCP"), QStringLiteral("127.0.0.1"),
                                             QString::number(port), QStringLiteral("0.0.0.0")});
        });
    }
    void Open() { Open(sim.InteractivePort()); }
    void Request(int code, uint16_t subCode = 0) {
        const QByteArray m = LocalMessage(code);
        ASSERT_EQ(gHandler.PostDataMessage(window.get(), Msg::SendRequest, subCode, m.constData(),
                                           int(m.size())),
                  1);
    }
    // Runs the test thread until the simulator's log, its entries joined by ", ", reads `want`
    // (the ends of connections left out when `ends` is clear); a failure shows the log.
    void ExpectLog(const std::string& want, bool ends = true) {
        auto log = [&] {
            QStringList entries = sim.Log();
            if (!ends) entries.removeAll(QStringLiteral("disconnect"));
            return entries.join(QStringLiteral(", ")).toStdString();
        };
        wintest::PumpUntil([&] { return log() == want; }, 5000);
        EXPECT_EQ(log(), want);
    }
    CTcpLink* Link() { return static_cast<CTcpLink*>(window->Link()); }
    // Requests 1130 and 1140 wait behind the host's first invitation, of 0; the next invitations
    // carry 5. The dialog stands once for both.
    void TwoWaiting() {
        sim.Load(LoadScenario("invite-zero.txt"));
        sim.SetInvitationCount(5);
        Open();
        Request(1130);
        Request(1140);
        ASSERT_TRUE(wintest::PumpUntil([&] { return dialogs.shown == 1; }, 5000));
    }
    QByteArray AppLog() const {
        QFile f(workFolder() + QStringLiteral("/appln.log"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    const Routes routes{{1131, kTcpLinkReplyRelay},
                        {1141, kTcpLinkReplyRelay},
                        {7305, kTcpLinkReplyRelay},
                        {7308, kTcpLinkReplyRelay},
                        {6501, kTcpLinkReplyRelay},
                        {6502, kTcpLinkReplyRelay}};
    Site site;
    Dialogs dialogs;
    Recorder mainFrame, relay, bulk;
    win::CMessageBoxResponder boxes;
    CHostSimulator sim;
    wintest::Worker worker;
    std::unique_ptr<CInteractiveNetworkWnd> window;
};

} // namespace

TEST_F(TcpLinkTest, RequestsWaitForTheFirstInvitationAndRepliesReachTheirWindows) {
    sim.Load(LoadScenario("late-invitation.txt"));
    Open();
    bool open = true;
    worker.Run([&] { open = window->IsLinkOpen(); });
    EXPECT_FALSE(open); // nothing connects before the first request

    // Both requests are made before the connection is up; both are kept and go out in order,
    // only when the host invites.
    Request(1130);
    Request(1130);
    ExpectLog("connect, invite 5, request 1130 seq 1, reply 1131, invite 10, request 1130 seq 2, "
              "reply 1131, invite 10");
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            return relay.Count(Msg::HostMessage) == 2 && bulk.Count(Msg::InvitationNotice) == 3;
        },
        5000));
    const Received reply = relay.Of(Msg::HostMessage)[0];
    EXPECT_EQ(reply.Word(), 257);
    EXPECT_EQ(reply.Code(), 1131);
    EXPECT_EQ(reply.data.size(), 60);
    EXPECT_EQ(reply.data.mid(40, 4), QByteArray::fromHex("0012d644")); // the body stays as sent
    // The invitations reached the first bulk sender, never the reply windows.
    EXPECT_EQ(bulk.Of(Msg::InvitationNotice).back().lParam, 10);
    EXPECT_EQ(gHandler.GetInvitationCount(1), 10);
    EXPECT_TRUE(sim.ProtocolErrors().isEmpty());
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(dialogs.shown, 0);
}

TEST_F(TcpLinkTest, WithoutInvitationsRequestsWaitOnePerInvitationAndKeepTheirSequence) {
    ASSERT_NO_FATAL_FAILURE(TwoWaiting());
    int queued = 0;
    worker.Run([&] { queued = Link()->Session().QueuedCount(); });
    EXPECT_EQ(queued, 2);

    // One invitation sends the older; a request made while invitations last goes at once,
    // ahead of the one still waiting, and the numbers follow the order of sending.
    sim.SendInvitation();
    ExpectLog("connect, invite 0, invite 5, request 1130 seq 1");
    Request(1150);
    ExpectLog("connect, invite 0, invite 5, request 1130 seq 1, request 1150 seq 2");
    EXPECT_EQ(dialogs.Open(), 1);
    sim.SendInvitation();
    ExpectLog("connect, invite 0, invite 5, request 1130 seq 1, request 1150 seq 2, invite 5, "
              "request 1140 seq 3");
    // With nothing waiting the dialog is gone; it was never opened inside itself.
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return dialogs.Open() == 0 && bulk.Count(Msg::InvitationNotice) == 3; }, 5000));
    EXPECT_EQ(dialogs.shown, 1);
    EXPECT_TRUE(sim.ProtocolErrors().isEmpty());
    std::vector<win::LPARAM> counts;
    for (const Received& r : bulk.Of(Msg::InvitationNotice))
        counts.push_back(r.lParam);
    EXPECT_EQ(counts, (std::vector<win::LPARAM>{0, 4, 4}));
}

TEST_F(TcpLinkTest, CancelDropsTheOldestWaitingRequestAndLeavesNoGapInTheSequence) {
    ASSERT_NO_FATAL_FAILURE(TwoWaiting());
    dialogs.Cancel();
    // The other request still waits: the dialog stands again for it.
    ASSERT_TRUE(wintest::PumpUntil([&] { return dialogs.shown == 2; }, 5000));
    sim.SendInvitation();
    ExpectLog("connect, invite 0, invite 5, request 1140 seq 1");
    ASSERT_TRUE(wintest::PumpUntil([&] { return dialogs.Open() == 0; }, 5000));
    EXPECT_TRUE(sim.ProtocolErrors().isEmpty());
}

TEST_F(TcpLinkTest, AWaitingRequestLongerThanHalfABlockGoesOutWhole) {
    sim.Load(LoadScenario("invite-zero.txt"));
    Open();
    const QByteArray longest = LocalMessage(1150, 1001);
    ASSERT_EQ(gHandler.PostDataMessage(window.get(), Msg::SendRequest, 0, longest.constData(),
                                       int(longest.size())),
              1);
    ASSERT_TRUE(wintest::PumpUntil([&] { return dialogs.shown == 1; }, 5000));
    sim.SendInvitation();
    ExpectLog("connect, invite 0, invite 10, request 1150 seq 1");
    ASSERT_EQ(sim.Requests().size(), 1);
    EXPECT_EQ(sim.Requests()[0].message.size(), 1001);
    EXPECT_EQ(sim.Requests()[0].message.mid(40), longest.mid(40)); // the body as it was made
    EXPECT_TRUE(sim.ProtocolErrors().isEmpty());
}

TEST_F(TcpLinkTest, AGatewayThatClosesMidFrameLosesTheLinkAndTheNextRequestStartsAfresh) {
    sim.Load(LoadScenario("close-mid-frame.txt"));
    Open();
    Request(1130);
    ASSERT_TRUE(wintest::PumpUntil([&] { return mainFrame.Count(Msg::SessionEnded) == 1; }, 5000));
    EXPECT_EQ(relay.Count(Msg::HostMessage), 0u);

    // The next request connects again, and its packet is the first of a new sequence.
    Request(1140);
    ExpectLog("connect, invite 10, request 1130 seq 1, cut 1131 50, close, disconnect, connect, "
              "invite 10, request 1140 seq 1, invite 10");
    EXPECT_TRUE(sim.ProtocolErrors().isEmpty());
    EXPECT_EQ(mainFrame.Count(Msg::SessionEnded), 1u);
}

TEST_F(TcpLinkTest, APacketThatComesInTwoPartsIsReadWhenItsRestArrives) {
    sim.Load(LoadScenario("split-packet.txt"));
    Open();
    // Cut after the first byte of its length, then inside its message.
    Request(1130);
    ASSERT_TRUE(wintest::PumpUntil([&] { return relay.Count(Msg::HostMessage) == 1; }, 5000));
    Request(1140);
    ASSERT_TRUE(wintest::PumpUntil([&] { return relay.Count(Msg::HostMessage) == 2; }, 5000));
    ExpectLog("connect, invite 10, request 1130 seq 1, cut 1131 1, rest 121, invite 10, "
              "request 1140 seq 2, cut 1141 30, rest 92, invite 10");
    for (const Received& reply : relay.Of(Msg::HostMessage)) {
        EXPECT_EQ(reply.data.size(), 100);
        EXPECT_EQ(reply.data.mid(40, 4), QByteArray::fromHex("0012d644"));
    }
    EXPECT_EQ(mainFrame.Count(Msg::SessionEnded), 0u);
    bool timing = true;
    worker.Run(
        [&] { timing = win::GetTimerPeriod(window->GetSafeHwnd(), CTcpLink::kReadTimerId); });
    EXPECT_FALSE(timing); // the read limit ends with the packet
}

TEST_F(TcpLinkTest, AGatewayThatStopsMidFrameLosesTheLinkWhenTheReadLimitPasses) {
    sim.Load(LoadScenario("stall-mid-frame.txt"));
    Open();
    Request(1130);
    // The partial packet is read and the limit set; the test steps the clock past it.
    const win::HWND hwnd = window->GetSafeHwnd();
    win::UINT period = 0;
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            worker.Run([&] { period = win::GetTimerPeriod(hwnd, CTcpLink::kReadTimerId); });
            return period != 0;
        },
        5000));
    EXPECT_EQ(period, win::UINT(CTcpSession::kReadLimitMs));
    win::PostMessage(hwnd, win::WM_TIMER, CTcpLink::kReadTimerId, 0);
    ASSERT_TRUE(wintest::PumpUntil([&] { return mainFrame.Count(Msg::SessionEnded) == 1; }, 5000));
    EXPECT_TRUE(AppLog().endsWith(" 10060 Receive Block3-1 Failed\n")) << AppLog().constData();
    bool open = true;
    worker.Run([&] { open = window->IsLinkOpen(); });
    EXPECT_FALSE(open);
}

TEST_F(TcpLinkTest, AStreamLongerThanOneReadEventTakesIsDeliveredWholeWhenTheHostFallsSilent) {
    constexpr int kContracts = 600;
    auto logon = std::make_unique<SimLogon>();
    ASSERT_TRUE(logon->Parse(QStringLiteral("user 1001 ZOVA1 Dealer#1 0 active\ncontracts %1\n"
                                            "asset 1 USDINR 4 1000\n")
                                 .arg(kContracts),
                             QStringLiteral("test"), nullptr));
    sim.SetLogon(std::move(logon));
    Open();
    // The update request of a work station that holds nothing yet.
    QByteArray request = LocalMessage(7300, 82);
    request.replace(40, 42, QByteArray(42, '\0'));
    ASSERT_EQ(gHandler.PostDataMessage(window.get(), Msg::SendRequest, 0, request.constData(),
                                       int(request.size())),
              1);
    // The stream's end and the invitation after it come in the last reads; nothing follows.
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return relay.Count(Msg::HostMessage) == size_t(kContracts) + 1; }, 10000))
        << relay.Count(Msg::HostMessage);
    const std::vector<Received> replies = relay.Of(Msg::HostMessage);
    // Every contract once, in the order sent (the body stays in wire order).
    for (int i = 0; i < kContracts; ++i)
        ASSERT_EQ(qFromBigEndian<qint32>(replies[size_t(i)].data.constData() + 40), 1001 + i) << i;
    EXPECT_EQ(replies.back().Code(), 7308);
    EXPECT_EQ(mainFrame.Count(Msg::SessionEnded), 0u);
}

TEST_F(TcpLinkTest, PacketLengthsUpTo1023AreReadAnd1024LosesTheLink) {
    sim.Load(LoadScenario("length-bounds.txt"));
    Open();
    Request(1130);
    ASSERT_TRUE(wintest::PumpUntil([&] { return relay.Count(Msg::HostMessage) == 1; }, 5000));
    const Received longest = relay.Of(Msg::HostMessage)[0];
    EXPECT_EQ(longest.data.size(), 1001);
    EXPECT_EQ(longest.data.mid(990), QByteArray("LAST FIELDS"));

    Request(1140);
    ASSERT_TRUE(wintest::PumpUntil([&] { return mainFrame.Count(Msg::SessionEnded) == 1; }, 5000));
    EXPECT_TRUE(AppLog().endsWith(" 0 Receive Block5 Failed\n")) << AppLog().constData();
    EXPECT_EQ(relay.Count(Msg::HostMessage), 1u);
}

TEST_F(TcpLinkTest, APacketWithABadDigestIsRefusedAndLosesTheLink) {
    sim.Load(LoadScenario("bad-digest.txt"));
    Open();
    Request(1130);
    ASSERT_TRUE(wintest::PumpUntil([&] { return mainFrame.Count(Msg::SessionEnded) == 1; }, 5000));
    EXPECT_EQ(BoxTexts(boxes), QStringList{QStringLiteral("Error in  Validating CheckSum")});
    EXPECT_EQ(relay.Count(Msg::HostMessage), 0u);
}

TEST_F(TcpLinkTest, ARefusedConnectionAsksForTheGatewayOnce) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    Open(port);
    Request(1130);
    ASSERT_TRUE(wintest::PumpUntil([&] { return mainFrame.Count(Msg::SessionEnded) == 1; }, 5000));
    worker.Run([] {});
    EXPECT_EQ(BoxTexts(boxes), QStringList{QStringLiteral("GWY not Running Please Start GWY")});
}

TEST_F(TcpLinkTest, AConnectThatFailsOtherwiseIsNoConnection) {
    Open();
    bool connected = true;
    worker.Run([&] {
        CTcpLink* link = Link();
        link->Init();
        const int socket = link->Open();
        // The attempt ends in a time-out before the real answer is looked at.
        link->OnEvent(uintptr_t(socket), win::MAKELONG(net::FD_CONNECT, net::kTimedOut));
        connected = link->IsLinkConnected() || link->IsOpen();
    });
    EXPECT_FALSE(connected);
    ASSERT_TRUE(wintest::PumpUntil([&] { return mainFrame.Count(Msg::SessionEnded) == 1; }, 5000));
    EXPECT_EQ(BoxTexts(boxes), QStringList{QStringLiteral("Cannot connect to socket")});
}

TEST_F(TcpLinkTest, BackFromAReportSubCodeTheLinkReconnects) {
    Open();
    Request(1130, 1274);
    ExpectLog("connect, invite 10, request 1130 seq 1, invite 10");
    Request(1130, 0);
    // The old connection's end and the new one's start come in either order.
    ExpectLog("connect, invite 10, request 1130 seq 1, invite 10, connect, invite 10, "
              "request 1130 seq 1, invite 10",
              false);
    EXPECT_EQ(sim.ClientCount(), 1);
}

TEST_F(TcpLinkTest, ACompressedPacketDeliversEachOfItsReplies) {
    sim.Load(LoadScenario("packed-replies.txt"));
    Open();
    Request(7000);
    ASSERT_TRUE(wintest::PumpUntil([&] { return relay.Count(Msg::HostMessage) == 3; }, 5000));
    std::vector<int> codes, lengths;
    for (const Received& r : relay.Of(Msg::HostMessage)) {
        codes.push_back(r.Code());
        lengths.push_back(int(r.data.size()));
    }
    EXPECT_EQ(codes, (std::vector<int>{6501, 6501, 6502}));
    EXPECT_EQ(lengths, (std::vector<int>{100, 300, 42}));
}

TEST_F(TcpLinkTest, ABulkSenderPacedByInvitationsNeverOutrunsTheHost) {
    sim.Load(LoadScenario("one-at-a-time.txt"));
    Open();
    Request(1130); // the logon's first request connects the link
    // Its reply and the invitation behind it have come.
    ASSERT_TRUE(wintest::PumpUntil([&] { return bulk.Count(Msg::InvitationNotice) == 2; }, 5000));

    // Six requests of a bulk window: sent while invitations last, the rest kept in its list and
    // sent as each invitation notice (1629) comes.
    CPendingList pending;
    const QByteArray request = LocalMessage(1140);
    int sentAtOnce = 0;
    for (int i = 0; i < 6; ++i) {
        if (gHandler.CanSendElseQueue(request.constData(), &pending, int(request.size()), 1,
                                      true)) {
            gHandler.PostDataMessage(window.get(), Msg::SendRequest, 0, request.constData(),
                                     int(request.size()));
            ++sentAtOnce;
        }
    }
    EXPECT_EQ(sentAtOnce, 1);
    EXPECT_EQ(pending.GetCount(), 5);
    size_t notices = bulk.Count(Msg::InvitationNotice);
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            if (bulk.Count(Msg::InvitationNotice) > notices) {
                notices = bulk.Count(Msg::InvitationNotice);
                EXPECT_EQ(gHandler.SendPendingMessages(&pending, 1), 1);
            }
            return relay.Count(Msg::HostMessage) == 7;
        },
        5000));
    EXPECT_EQ(pending.GetCount(), 0);
    EXPECT_EQ(dialogs.shown, 0); // nothing ever waited in the link
    EXPECT_TRUE(sim.ProtocolErrors().isEmpty());
}
