// The interactive path of one request: posted to the market's network window (1224), prepared,
// framed with its digest and sequence number and written to the socket by the TCP link, answered
// by the exchange simulator, and the reply routed back to the window that takes it (1225). Beside
// it, in the same run, the same request over the X.25 link (one X.25 message each way, through
// the simulator's XOT peer), and the bare path of the TCP link's bytes: frame, digest and send on
// a plain socket to the same simulator, and a blocking read of its answer. All report round trips
// per second; the time of one iteration is the latency of one request.

#include "bench/BenchExchange.h"
#include "bench/BenchSocket.h"
#include "comm/InteractiveNetworkWnd.h"
#include "comm/NetworkSite.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/MsgTarget.h"
#include "protocol/PacketFramer.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "tests/platform/WinTestSupport.h"
#include "tools/hostsim/HostSimulator.h"

#include <QCoreApplication>
#include <QThread>
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace {

constexpr int kRequestCode = 1130;
constexpr int kReplyCode = 1131;
constexpr int kRequestLength = 214; // a sign-on request's length
constexpr int kReplyRelay = 27;

// The window the replies are routed to: counts them for the waiting benchmark thread.
class ReplyWindow : public win::CMsgTarget {
public:
    ReplyWindow() {
        OnMessage(Msg::HostMessage, [this](win::WPARAM, win::LPARAM block) {
            gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
            {
                std::lock_guard lock(m_mutex);
                ++m_replies;
            }
            m_cv.notify_one();
            return 0;
        });
    }
    // False when they did not come within ten seconds.
    bool WaitFor(long replies) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return m_replies >= replies; });
    }
    long Replies() {
        std::lock_guard lock(m_mutex);
        return m_replies;
    }

private:
    std::mutex m_mutex; // guards m_replies
    std::condition_variable m_cv;
    long m_replies = 0;
};

class Site : public CNetworkSite {
public:
    int KindWindows(int kind, win::HWND* out) const override {
        if (kind != kReplyRelay || !relay) return 0;
        out[0] = relay;
        return 1;
    }
    win::HWND relay = 0;
};

// The simulator answering every request with one reply and an invitation.
struct Exchange : BenchExchange {
    Exchange()
        : BenchExchange([](CHostSimulator& sim) {
              Scenario scenario;
              scenario.Parse(
                  QStringLiteral("on %1\nreply %2 size 100\n").arg(kRequestCode).arg(kReplyCode),
                  QStringLiteral("bench"), nullptr);
              sim.Load(scenario);
          }) {}
};

QByteArray Request() {
    QByteArray m(kRequestLength, 'r');
    const int16_t code = kRequestCode, length = kRequestLength;
    std::memset(m.data(), 0, 40);
    std::memcpy(m.data() + 10, &code, 2);
    std::memcpy(m.data() + 38, &length, 2);
    return m;
}

// The round trip through the network window and its link: TCP, or X.25 over XOT.
void WindowRoundTrip(benchmark::State& state, bool x25) {
    Exchange exchange;
    quint16 xotPort = 0;
    if (x25)
        QMetaObject::invokeMethod(
            &exchange.sim,
            [&] { xotPort = exchange.sim.ListenXot() ? exchange.sim.XotPort() : 0; },
            Qt::BlockingQueuedConnection);
    const InteractiveLinkProfile profile =
        x25 ? InteractiveLinkProfile{QStringLiteral("X25"), {}, {}, {}, QStringLiteral("1234"),
                                     QStringLiteral("5678"), QStringLiteral("CD"),
                                     QStringLiteral("127.0.0.1:%1").arg(xotPort)}
            : InteractiveLinkProfile{QStringLiteral("TCP"), QStringLiteral("127.0.0.1"),
                                     QString::number(exchange.port), QString()};
    Site site;
    SetNetworkSite(&site);
    const TxRouteEntry entry{kReplyCode, 1u << (kReplyRelay + 1), 1};
    TxRouteTables routes;
    routes.tables[0] = std::span<const TxRouteEntry>(&entry, 1);

    wintest::Worker replies, network;
    replies.Start();
    network.Start();
    std::unique_ptr<win::Final<ReplyWindow>> relay;
    replies.Run([&] {
        relay = std::make_unique<win::Final<ReplyWindow>>();
        relay->CreateHandle();
    });
    site.relay = relay->GetSafeHwnd();
    std::unique_ptr<CInteractiveNetworkWnd> window;
    network.Run([&] {
        window = CreateInteractiveNetworkWnd(1, routes, profile);
    });
    const QByteArray request = Request();
    auto roundTrip = [&] {
        const long before = relay->Replies();
        return gHandler.PostDataMessage(window.get(), Msg::SendRequest, 0, request.constData(),
                                        int(request.size())) &&
               relay->WaitFor(before + 1);
    };
    // The first connects (TCP: and waits for the first invitation; X.25: places the call).
    if (!roundTrip()) state.SkipWithError("no reply to the first request");
    for (auto _ : state) {
        if (!roundTrip()) {
            state.SkipWithError("no reply");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());

    network.Run([&] { window.reset(); });
    replies.Run([&] { relay.reset(); });
    SetNetworkSite(nullptr);
}
void LinkRoundTrip(benchmark::State& state) {
    WindowRoundTrip(state, false);
}
BENCHMARK(LinkRoundTrip)->UseRealTime();

void X25LinkRoundTrip(benchmark::State& state) {
    WindowRoundTrip(state, true);
}
BENCHMARK(X25LinkRoundTrip)->UseRealTime();

// The transaction code of the message in a packet of `length` bytes, or 0 when it has none.
int16_t CodeOf(const uint8_t* packet, int length) {
    return length >= CPacketFramer::kMessageOffset + 12
               ? Wire::GetI16(packet + CPacketFramer::kMessageOffset + 10)
               : 0;
}

void BareRoundTrip(benchmark::State& state) {
    Exchange exchange;
    const int fd = BenchSocket::Connect(exchange.port);
    if (fd < 0) {
        state.SkipWithError("no connection to the simulator");
        return;
    }
    BenchSocket::GiveUpLate(fd);
    // The same bytes as the link sends: the request with its header in wire order.
    QByteArray message = Request();
    std::swap(message[10], message[11]);
    std::swap(message[38], message[39]);
    CPacketFramer framer;
    uint8_t packet[CPacketFramer::kBufferSize];
    const auto read = [&] { return CodeOf(packet, BenchSocket::ReadPacket(fd, packet)); };
    if (read() != TransCode::SendInvitation) { // the invitation sent on connection
        state.SkipWithError("no invitation on connection");
        ::close(fd);
        return;
    }
    for (auto _ : state) {
        const int length = framer.Frame(reinterpret_cast<const uint8_t*>(message.constData()),
                                        int(message.size()), packet);
        if (length <= 0 || !BenchSocket::SendAll(fd, packet, length)) {
            state.SkipWithError("the request was not sent");
            break;
        }
        // The reply, and the invitation behind it.
        if (read() != kReplyCode || read() != TransCode::SendInvitation) {
            state.SkipWithError("no reply and invitation");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    ::close(fd);
}
BENCHMARK(BareRoundTrip)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
