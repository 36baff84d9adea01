// Sockets: readiness reaches the watching window as messages (event in the low word of lParam,
// error in the high word), read events wait for the reader, and addresses read as the links
// give them.

#include "platform/fault/FaultInjection.h"
#include "platform/net/Socket.h"
#include "tests/platform/WinTestSupport.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Lies in the range from WM_USER up, which Windows leaves to an application's own messages.
constexpr win::UINT kEvent = win::WM_USER + 77;

struct Event {
    win::WPARAM socket;
    win::WORD event;
    win::WORD error;
};

class NetSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler is in place before the window exists, so no notification can reach the
        // window unrecorded.
        target.OnMessage(kEvent, [this](win::WPARAM s, win::LPARAM l) {
            events.push_back({s, win::LOWORD(uintptr_t(l)), win::HIWORD(uintptr_t(l))});
            return 0;
        });
        target.CreateHandle();
    }
    // Counts from the start of the test, not from the last call, and is content with more than n.
    // Where a surplus event would be a fault, the tests call Settle() and compare the exact size.
    bool EventCount(size_t n) {
        return wintest::PumpUntil([&] { return events.size() >= n; }, 5000);
    }
    // Lets the event loop run a while, so that events that should not come would.
    static void Settle() {
        QDeadlineTimer t(100);
        while (!t.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Uses EXPECT because an ASSERT cannot return from a function that yields a value. The mask
    // matters to the tests' indexes into events: a further event kind in it could shift them.
    net::SOCKET Watched() {
        const net::SOCKET s = net::Socket(net::Kind::Stream);
        EXPECT_NE(s, net::INVALID_SOCKET);
        EXPECT_EQ(net::AsyncSelect(s, target.GetSafeHwnd(), kEvent,
                                   net::FD_READ | net::FD_CONNECT | net::FD_CLOSE),
                  0);
        return s;
    }

    wintest::Target target;
    std::vector<Event> events;
};

} // namespace

TEST_F(NetSocketTest, AStreamReportsItsConnectEachReadOnceAndThePeersClose) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const net::SOCKET s = Watched();
    const int started = net::Connect(s, QStringLiteral("127.0.0.1"), server.serverPort());
    // The connect may be complete at once or still under way; in both cases its outcome comes as
    // FD_CONNECT.
    EXPECT_TRUE(started == 0 || net::LastError() == net::kWouldBlock);
    ASSERT_TRUE(EventCount(1));
    EXPECT_EQ(events[0].socket, win::WPARAM(s));
    EXPECT_EQ(events[0].event, net::FD_CONNECT);
    EXPECT_EQ(events[0].error, 0);

    ASSERT_TRUE(wintest::PumpUntil([&] { return server.hasPendingConnections(); }, 5000));
    QTcpSocket* peer = server.nextPendingConnection();
    peer->write("abc");
    peer->flush();
    ASSERT_TRUE(EventCount(2));
    Settle();
    ASSERT_EQ(events.size(), 2u); // one read event until the reader reads
    EXPECT_EQ(events[1].event, net::FD_READ);

    char buffer[8] = {};
    // Takes 1 of the 3 bytes. The 2 that are left cause a new read event; the next call takes
    // them, and with nothing left a further call would block.
    EXPECT_EQ(net::Recv(s, buffer, 1), 1);
    ASSERT_TRUE(EventCount(3)); // the rest is announced again
    EXPECT_EQ(events[2].event, net::FD_READ);
    EXPECT_EQ(net::Recv(s, buffer, sizeof buffer), 2);
    EXPECT_EQ(net::Recv(s, buffer, sizeof buffer), net::SOCKET_ERROR);
    EXPECT_EQ(net::LastError(), net::kWouldBlock);

    peer->close();
    ASSERT_TRUE(EventCount(4));
    // The read that found nothing raised no event, so the close is the fourth.
    EXPECT_EQ(events[3].event, net::FD_CLOSE);
    EXPECT_EQ(events[3].error, 0);
    Settle();
    EXPECT_EQ(events.size(), 4u);
    EXPECT_EQ(net::CloseSocket(s), 0);
}

TEST_F(NetSocketTest, ARefusedConnectIsReportedAsItsEnd) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();
    // Closing the listener leaves a port number on which nothing listens, so the connect is
    // refused.
    server.close();
    const net::SOCKET s = Watched();
    const int started = net::Connect(s, QStringLiteral("127.0.0.1"), port);
    EXPECT_TRUE(started == 0 || net::LastError() == net::kWouldBlock);
    ASSERT_TRUE(EventCount(1));
    Settle();
    // The failed connect is the whole story: no FD_CLOSE follows it.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, net::FD_CONNECT);
    EXPECT_EQ(events[0].error, net::kConnRefused);
    net::CloseSocket(s);
}

TEST_F(NetSocketTest, AddressesReadAsTheProfilesWriteThem) {
    struct {
        const char* text;
        bool valid;
        const char* address;
    } cases[] = {{"", true, "0.0.0.0"},
                 {"0.0.0.0", true, "0.0.0.0"},
                 {"0", true, "0.0.0.0"},
                 {" 127.0.0.1 ", true, "127.0.0.1"},
                 {"239.194.8.8", true, "239.194.8.8"},
                 {"gateway", false, ""}};
    for (const auto& c : cases) {
        std::uint32_t address = 1;
        EXPECT_EQ(net::ParseAddress(QLatin1String(c.text), &address), c.valid) << c.text;
        if (!c.valid) continue;
        char text[INET_ADDRSTRLEN];
        ::inet_ntop(AF_INET, &address, text, sizeof text);
        EXPECT_STREQ(text, c.address) << c.text;
    }
}

TEST_F(NetSocketTest, ArmedFaultPointsFailTheirCallsAsAReset) {
    fault::ScopedReset reset;
    const net::SOCKET s = net::Socket(net::Kind::Stream);
    fault::FailOnCall("net.connect", 1);
    // Nothing needs to listen on this port: the armed point decides the result, which is a reset
    // and not a refusal. The send below likewise reports a reset on a socket that was never
    // connected.
    EXPECT_EQ(net::Connect(s, QStringLiteral("127.0.0.1"), 1), net::SOCKET_ERROR);
    EXPECT_EQ(net::LastError(), net::kConnReset);
    fault::FailOnCall("net.send", 1);
    EXPECT_EQ(net::Send(s, "x", 1), net::SOCKET_ERROR);
    EXPECT_EQ(net::LastError(), net::kConnReset);
    net::CloseSocket(s);
}
