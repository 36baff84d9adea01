// Fuzzing of the broadcast through the whole path: UDP datagrams to the broadcast link of the
// currency-derivatives market (stream check, record count, LZO1X records), the broadcast network
// window's routing by transaction code, the broadcast and ticker relays, the broadcast
// subscription window's dispatch with its derived values and pair quotes, the market watch that
// follows the contracts, the ticker, and the store windows that keep the pictures, index values
// and market-watch figures in the common database.
//
// The windows are those the broadcast path's tests make, all on the fuzzing thread; datagrams go
// to the link's port on loopback. An input is a list of chunks (FuzzSupport.h), one datagram
// each:
//   kind even: the bytes are the datagram as it goes on the wire;
//   kind odd:  a datagram of stream 6 built from the bytes, read as records of a flags byte (bit 0:
//              compressed), a length (two bytes, most significant first) and the host message
//              (header in wire order) with its 8-byte prefix added.
// After each input every message block must be back in its pool.

// First: the record fixtures' text helpers are bound before the settings' ones of the same name.
#include "tests/marketwatch/MarketWatchLiveTestSupport.h"

#include "app/BcastWindows.h"
#include "comm/BcastNetworkWnd.h"
#include "comm/BcastRelayWnd.h"
#include "comm/BcastSubscriptionWnd.h"
#include "comm/HostUnpack.h"
#include "comm/NetworkSite.h"
#include "fuzz/FuzzSupport.h"
#include "localdb/BcastDBHandlers.h"
#include "marketwatch/FOTicker.h"
#include "shell/MDIChild.h"
#include "shell/WindowCreator.h"
#include "tools/hostsim/HostSimulator.h"

#include <arpa/inet.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace mwtest;

namespace {

constexpr int kStream = 6;
constexpr int kMaxDatagram = 1100; // past what the link reads, to see it cut
constexpr char kGroup[] = "239.194.8.11";

class BroadcastPath : public MarketWatchLiveTest {
public:
    void TestBody() override {}
    QString SandboxFolder() const { return root(); }

    void SetUpFixture() {
        SetUp();
        if (HasFatalFailure()) return;
        InstallBroadcastWindows();
        gApp.InstallNetworkSite();
        Make(subscription, kWndBcastSubscription);
        Make(relay, kWndBcastRelay);
        Make(tickerRelay, kWndTickerThreadHandler);
        OpenStore();
        for (const int kind : {kWndInqDBHandler, kWndIndexDBHandler}) {
            auto info = std::make_unique<MDIWindowCreateInfo>();
            info->viewClass = CWindowCreator::GetViewClass(kind);
            info->windowKind = kind;
            ASSERT_TRUE(CMDIChild::Create(std::move(info)));
        }
        auto info = std::make_unique<MDIWindowCreateInfo>();
        info->width = 800;
        info->height = 23;
        info->style = ctrl::WS_CHILD | ctrl::WS_VISIBLE;
        info->viewClass = &CFOTicker::kClass;
        info->windowKind = kWndFOTicker;
        ASSERT_TRUE(CMDIChild::Create(std::move(info)));

        // A market watch with both futures, the option, their spread and cross-currency pair.
        CMarketWatch* watch = WatchWith({kFuture, kOption, kFuture2});
        ASSERT_NE(watch, nullptr);
        ASSERT_EQ(watch->AddSpreadRow(3, kFuture, kFuture2, 1), 0);
        ASSERT_EQ(watch->AddCrossCurrencyRow(4, kFuture, kFuture2, 1), 0);
        fuzz::Pump([&] { return subscription->PairEntryCount() > 0; });

        // The link's port, found free; its setting is the port with its bytes exchanged.
        sender = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in free{};
        free.sin_family = AF_INET;
        socklen_t length = sizeof free;
        const int probe = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&free), sizeof free), 0);
        ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&free), &length), 0);
        close(probe);
        const uint16_t port = ntohs(free.sin_port);
        network = CreateBcastNetworkWnd(kMarketCD, gApp.m_TxRouting.Tables(), 'S',
                                        {QStringLiteral("UDP"), QLatin1String(kGroup),
                                         QString::number(uint16_t((port << 8) | (port >> 8))),
                                         QStringLiteral("127.0.0.1")},
                                        QByteArray("\x01\x06", 2));
        ASSERT_TRUE(network);
        ASSERT_EQ(HostUnpack::BroadcastBindPort(QString::number((port << 8 | port >> 8) & 0xFFFF)),
                  port);
        link = fuzz::SocketNamed(free);
        ASSERT_GE(link, 0);
        target.sin_family = AF_INET;
        target.sin_port = free.sin_port;
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        blocksBefore = BlocksOut();
    }

    void Run(const uint8_t* data, size_t size) {
        const std::vector<fuzz::Chunk> chunks = fuzz::Chunks(data, size);
        if (++runs % 512 == 0) {
            m_boxes.reset();
            m_boxes = std::make_unique<win::CMessageBoxResponder>();
        }
        for (const fuzz::Chunk& chunk : chunks) {
            const QByteArray datagram =
                (chunk.kind % 2 == 0 ? chunk.bytes.toByteArray() : Built(chunk.bytes))
                    .left(kMaxDatagram);
            if (datagram.isEmpty()) continue;
            sendto(sender, datagram.constData(), size_t(datagram.size()), 0,
                   reinterpret_cast<const sockaddr*>(&target), sizeof target);
            fuzz::Pump([&] {
                int unread = 0;
                return ioctl(link, FIONREAD, &unread) == 0 && unread == 0;
            });
        }
        fuzz::CheckBlocks(blocksBefore, "broadcast fuzz");
    }

private:
    template <class T> void Make(std::unique_ptr<T>& window, int kind) {
        window = std::make_unique<win::Final<T>>();
        window->CreateHandle();
        gApp.m_WindowKinds.Register(kind, window.get());
    }

    static QByteArray Built(QByteArrayView bytes) {
        SimDatagram datagram;
        datagram.stream = kStream;
        for (const fuzz::Chunk& record :
             fuzz::Chunks(reinterpret_cast<const uint8_t*>(bytes.data()), size_t(bytes.size()))) {
            SimRecord r;
            r.message.bytes = record.bytes.toByteArray();
            r.compressed = (record.kind & 1) != 0;
            datagram.records.append(r);
        }
        return SimWire::Datagram(datagram);
    }

    std::unique_ptr<CBcastSubscriptionWnd> subscription;
    std::unique_ptr<CBcastRelayWnd> relay;
    std::unique_ptr<CTickerRelayWnd> tickerRelay;
    std::unique_ptr<CBcastNetworkWnd> network;
    int sender = -1;
    int link = -1;
    sockaddr_in target{};
    int blocksBefore = 0;
    int runs = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::StartApplication(argc, argv);
    fuzz::SetUpOnce<BroadcastPath>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::SetUpOnce<BroadcastPath>().Run(data, size);
    return 0;
}
