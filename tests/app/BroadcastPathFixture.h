#pragma once

// The broadcast through the whole path, on the test's thread: UDP datagrams the test sends on
// loopback to the broadcast link of the currency-derivatives market (stream check, record count,
// LZO1X records), the broadcast network window's routing by transaction code, the broadcast and
// ticker relays, the broadcast subscription window's dispatch with its derived values and pair
// quotes, a market watch that follows both futures, the option, their spread and their
// cross-currency pair, the ticker, and the store windows that keep pictures, index values and
// market-watch figures in the common database. The fuzz harness of the broadcast plays its
// inputs here, and the inputs it found faults with are played again by the tests.
//
// An input is a list of chunks (tests/comm/FeedSupport.h), one datagram each:
//   kind even: the bytes are the datagram as it goes on the wire;
//   kind odd:  a datagram of stream 6 built from the bytes, read as chunks of one record each:
//              kind bit 0 set for a compressed record, the bytes the host message (header in
//              wire order) without the record's 8-byte prefix.

// First: the record fixtures' text helpers are bound before the settings' ones of the same name.
#include "tests/comm/FreePort.h"
#include "tests/marketwatch/MarketWatchLiveTestSupport.h"

#include "app/BcastWindows.h"
#include "comm/BcastNetworkWnd.h"
#include "comm/BcastRelayWnd.h"
#include "comm/BcastSubscriptionWnd.h"
#include "comm/HostUnpack.h"
#include "comm/NetworkSite.h"
#include "localdb/BcastDBHandlers.h"
#include "marketwatch/FOTicker.h"
#include "shell/MDIChild.h"
#include "shell/ThreadWnd.h"
#include "shell/WindowCreator.h"
#include "tests/comm/FeedSupport.h"
#include "tools/hostsim/HostSimulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

class BroadcastPathFixture : public mwtest::MarketWatchLiveTest {
protected:
    static constexpr int kStream = 6;
    static constexpr int kMaxDatagram = 1100; // past what the link reads, to see it cut

    void SetUp() override {
        MarketWatchLiveTest::SetUp();
        if (HasFatalFailure()) return;
        InstallBroadcastWindows();
        gApp.InstallNetworkSite();
        Make(m_subscription, kWndBcastSubscription);
        Make(m_relay, kWndBcastRelay);
        Make(m_tickerRelay, kWndTickerThreadHandler);
        OpenStore();
        for (const int kind : {kWndInqDBHandler, kWndIndexDBHandler}) {
            auto info = std::make_unique<MDIWindowCreateInfo>();
            info->viewClass = CWindowCreator::GetViewClass(kind);
            info->windowKind = kind;
            CMDIChild* store = CMDIChild::Create(std::move(info));
            ASSERT_TRUE(store);
            m_stores.push_back(store);
        }
        CMDIChild* ticker =
            CMDIChild::Create(FrameInfo(&CFOTicker::kClass, kWndFOTicker, {0, 0, 800, 23}));
        ASSERT_TRUE(ticker);
        watches.push_back(ticker);

        CMarketWatch* watch = WatchWith({mwtest::kFuture, mwtest::kOption, mwtest::kFuture2});
        ASSERT_NE(watch, nullptr);
        ASSERT_EQ(watch->AddSpreadRow(3, mwtest::kFuture, mwtest::kFuture2, 1), 0);
        ASSERT_EQ(watch->AddCrossCurrencyRow(4, mwtest::kFuture, mwtest::kFuture2, 1), 0);
        ASSERT_TRUE(feed::Pump([&] { return m_subscription->PairEntryCount() > 0; }));

        const nettest::FreePort port = nettest::FreeUdpPort();
        ASSERT_NE(port.port, 0);
        ASSERT_EQ(HostUnpack::BroadcastBindPort(port.setting), port.port);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port.port);
        m_network = CreateBcastNetworkWnd(kMarketCD, gApp.m_TxRouting.Tables(), 'S',
                                          {QStringLiteral("UDP"), QStringLiteral("239.194.8.11"),
                                           port.setting, QStringLiteral("127.0.0.1")},
                                          QByteArray("\x01\x06", 2));
        ASSERT_TRUE(m_network);
        m_link = feed::SocketNamed(address);
        ASSERT_GE(m_link, 0);
        m_sender = socket(AF_INET, SOCK_DGRAM, 0);
        m_target.sin_family = AF_INET;
        m_target.sin_port = address.sin_port;
        m_target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_blocksBefore = BlocksOut();
    }

    void TearDown() override {
        m_network.reset();
        if (m_sender >= 0) close(m_sender);
        for (CMDIChild* store : m_stores)
            delete store;
        m_subscription.reset();
        m_relay.reset();
        m_tickerRelay.reset();
        SetNetworkSite(nullptr);
        SetSubscriptionSite(nullptr);
        BcastStoreShell::SetInputs({});
        for (const int kind : {kWndIndexDBHandler, kWndInqDBHandler})
            CWindowCreator::SetViewClass(kind, nullptr);
        for (const int kind : {kWndBcastSubscription, kWndBcastRelay, kWndTickerThreadHandler})
            SetThreadKindWindowMaker(kind, nullptr);
        MarketWatchLiveTest::TearDown();
    }

    // Sends the datagrams of an input one by one, each once the link has read the one before.
    void Play(QByteArrayView input) {
        for (const feed::Chunk& chunk : feed::Chunks(input)) {
            const QByteArray datagram =
                (chunk.kind % 2 == 0 ? chunk.bytes.toByteArray() : Built(chunk.bytes))
                    .left(kMaxDatagram);
            if (datagram.isEmpty()) continue;
            sendto(m_sender, datagram.constData(), size_t(datagram.size()), 0,
                   reinterpret_cast<const sockaddr*>(&m_target), sizeof m_target);
            feed::Pump([&] {
                int unread = 0;
                return ioctl(m_link, FIONREAD, &unread) == 0 && unread == 0;
            });
        }
    }

    // Whether every message block is back in its pool once the windows have run.
    bool BlocksBack() const { return feed::BlocksBack(m_blocksBefore); }
    int BlocksStillOut() const { return BlocksOut() - m_blocksBefore; }

    // A chunk of an input: one datagram of stream 6 with the messages as records, compressed or
    // raw.
    static QByteArray Datagram(std::initializer_list<std::pair<QByteArray, bool>> records) {
        QByteArray bytes;
        for (const auto& [message, compressed] : records)
            bytes += feed::ChunkBytes(compressed ? 1 : 0, message);
        return feed::ChunkBytes(1, bytes);
    }

    std::unique_ptr<CBcastSubscriptionWnd> m_subscription;

private:
    template <class T> void Make(std::unique_ptr<T>& window, int kind) {
        window = std::make_unique<win::Final<T>>();
        window->CreateHandle();
        gApp.m_WindowKinds.Register(kind, window.get());
    }

    static QByteArray Built(QByteArrayView bytes) {
        SimDatagram datagram;
        datagram.stream = kStream;
        for (const feed::Chunk& record : feed::Chunks(bytes))
            datagram.records.append(
                SimRecord{SimMessage{record.bytes.toByteArray()}, (record.kind & 1) != 0});
        return SimWire::Datagram(datagram);
    }

    std::unique_ptr<CBcastRelayWnd> m_relay;
    std::unique_ptr<CTickerRelayWnd> m_tickerRelay;
    std::unique_ptr<CBcastNetworkWnd> m_network;
    std::vector<CMDIChild*> m_stores;
    int m_link = -1;
    int m_sender = -1;
    sockaddr_in m_target{};
    int m_blocksBefore = 0;
};
