#pragma once

// The stage of the benchmarks of the broadcast's whole path: the multicast group on the loopback
// interface that the datagrams travel (a sender, a bare receiver's socket, a port of the
// process's own), and the program's windows of the broadcast path on their threads:
// the broadcast network window and its UDP link (worker thread 1), the broadcast relay and the
// subscription window (thread 5), the inquiry store (thread 4), and a market watch of contract
// rows on a screen of its own (the GUI thread).

#include "app/BcastWindows.h"
#include "bench/BcastRelayStage.h"
#include "comm/BcastNetworkWnd.h"
#include "comm/NetworkSite.h"
#include "controls/GGrid.h"
#include "localdb/BcastDBHandlers.h"
#include "marketwatch/MarketWatch.h"
#include "marketwatch/MarketWatchDefs.h"
#include "marketwatch/MktWatchDBHandler.h"
#include "services/GlobalHandler.h"
#include "shell/RoutingTable.h"
#include "tools/hostsim/HostSimulator.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

// Runs the calling thread's events for the time given.
inline void RunEventsFor(int ms) {
    bool over = false;
    QTimer::singleShot(ms, Qt::PreciseTimer, [&over] { over = true; });
    while (!over)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// A port of the process's own on the group: another program on the machine may listen on the
// group too.
inline QString GroupPortText(int offset) {
    return QString::number(20000 + (QCoreApplication::applicationPid() * 13 + offset) % 40000);
}

// A socket that sends to a multicast group by the loopback interface.
class GroupSender {
public:
    GroupSender(const char* group, const QString& portText) {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        in_addr loopback{};
        loopback.s_addr = htonl(INADDR_LOOPBACK);
        const unsigned char loop = 1;
        m_ok = m_fd >= 0 &&
               ::setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback) == 0 &&
               ::setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) == 0;
        m_to.sin_family = AF_INET;
        m_to.sin_port = htons(SimWire::BroadcastPort(portText));
        ::inet_pton(AF_INET, group, &m_to.sin_addr);
    }
    ~GroupSender() {
        if (m_fd >= 0) ::close(m_fd);
    }
    GroupSender(const GroupSender&) = delete;
    GroupSender& operator=(const GroupSender&) = delete;

    bool Ok() const { return m_ok; }
    bool Send(const QByteArray& datagram) const {
        return m_ok &&
               ::sendto(m_fd, datagram.constData(), size_t(datagram.size()), 0,
                        reinterpret_cast<const sockaddr*>(&m_to), sizeof m_to) == datagram.size();
    }

private:
    int m_fd = -1;
    bool m_ok = false;
    sockaddr_in m_to{};
};

// The market picture of a contract at a last price: 100 bid a tick under it, 200 offered a tick
// over it, a day's range of 0.01 either side, a volume of 1000 and the close before.
inline SimWire::SimPicture PictureAt(int32_t token, int32_t ltp, int32_t tick, int32_t close) {
    SimWire::SimPicture p;
    p.token = token;
    p.volume = 1000;
    p.ltp = ltp;
    p.buyQty = 100;
    p.buyPrice = ltp - tick;
    p.sellQty = 200;
    p.sellPrice = ltp + tick;
    p.close = close;
    p.high = ltp + 100000;
    p.low = ltp - 100000;
    return p;
}

// A socket that takes the group's datagrams, a member of the group on the loopback interface and
// bound to the group's port on every address, as the program's link is; -1 when it cannot be.
inline int JoinGroup(const char* group, const QString& portText) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return -1;
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(SimWire::BroadcastPort(portText));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ip_mreq membership{};
    ::inet_pton(AF_INET, group, &membership.imr_multiaddr);
    membership.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) == 0)
        return fd;
    ::close(fd);
    return -1;
}

// What a broadcast path stands on: its contracts, the market watch's rows and the rows the
// datagrams change, all on the screen.
struct BcastPathShape {
    const char* user;
    const char* group;
    int32_t firstToken;
    int32_t firstPrice;
    int contracts;
    int rows;
    int rowsUsed;
    // The ticker relay and the market-watch store too, for a feed of ticker broadcasts beside
    // the pictures.
    bool tickers;
};

// The program's windows of the broadcast path on their threads, and a market watch of the
// shape's rows on a screen of its own, made in two steps: the constructor makes them but the
// network window; Open() shows the screen, waits until the rows used are subscribed, and opens
// the network window on the group, which makes the path ready.
struct BcastPathStage {
    explicit BcastPathStage(const BcastPathShape& shape)
        : shape(shape), databases(shape.user), relayThread(shape.user), storeThread(shape.user) {
        StageBroadcastSession(shape.firstPrice);
        InstallBroadcastWindows();
        for (int i = 0; i < shape.contracts; ++i)
            if (gLocalDB->UpdateContractFromHost(BenchFuture(shape.firstToken, i), 0) != 0) return;
        gHandler.m_MarketWatchRegistry.entries[0] = {1, shape.rows};
        gHandler.m_MarketWatchRegistry.names[0] = QStringLiteral("MW1");
        routes.Build();

        if (!relayThread.Start(windows) || !storeThread.Start() || !networkThread.Start()) return;
        if (shape.tickers) {
            relayThread.thread.Run(
                [this] { ticker = windows.Make<CTickerRelayWnd>(kWndTickerThreadHandler); });
            // The market-watch store is a hidden view: made on the GUI thread, its messages on
            // the store's.
            watchStore = std::make_unique<win::Final<CMktWatchDBHandler>>();
        }
        storeThread.Run([this] {
            store = windows.Make<CInqDBHandler>(kWndInqDBHandler);
            if (watchStore) {
                watchStore->CreateHandle();
                windows.Add(kWndMktWatchDBHandler, watchStore.get());
            }
        });

        CMarketWatch::Process() = CMarketWatch::Shared();
        screen.resize(1900, 500);
        watch = std::make_unique<win::Final<CMarketWatch>>();
        watch->setParent(&screen);
        watch->setGeometry(0, 0, 1900, 500);
        watch->CreateHandle();
        for (int row = 0; row < shape.rows; ++row) {
            ContractRecord c{};
            if (gLocalDB->GetSecRecordByToken(shape.firstToken + row, &c) != 0 ||
                watch->AddContractRow(ContractKeyOf(c), row, 1, 0, 1, nullptr) != 0)
                return;
        }
        windows.Add(kWndMarketWatch, watch.get());
        staged = true;
    }
    ~BcastPathStage() {
        networkThread.Run([this] { network.reset(); });
        networkThread.Stop();
        windows.Forget();
        if (watch) watch->DestroyHandle();
        watch.reset();
        storeThread.Run([this] {
            store.reset();
            if (watchStore) watchStore->DestroyHandle();
        });
        storeThread.Stop();
        watchStore.reset();
        relayThread.Stop([this] { ticker.reset(); });
        SetNetworkSite(nullptr);
        SetSubscriptionSite(nullptr);
    }

    // Whether the path is ready.
    bool Open() {
        if (!staged) return false;
        screen.show();
        QCoreApplication::processEvents();
        // The subscriptions reach the subscription window before the first datagram (a loaded
        // machine can take seconds to carry them).
        wintest::PumpUntil([this] { return Subscribed(); }, 20000);

        networkThread.Run([this] {
            network =
                CreateBcastNetworkWnd(kMarketCD, routes.Tables(), 'S',
                                      {QStringLiteral("UDP"), QString::fromLatin1(shape.group),
                                       portText, QStringLiteral("127.0.0.1")},
                                      QByteArray("\x01\x06", 2));
        });
        return network && Subscribed() &&
               !watch->GetGrid()->GetVisibleCellRect(shape.rowsUsed - 1, MW::Col::Ltp).isEmpty();
    }
    bool Subscribed() { return relayThread.Subscribed(shape.firstToken, shape.rowsUsed); }

    const BcastPathShape shape;
    BenchDatabases databases;
    TxRoutingTable routes;
    const QString portText = GroupPortText(0);
    WindowsByKind windows;
    BcastRelayThread relayThread;
    BenchDbWorker storeThread;
    wintest::Worker networkThread;
    std::unique_ptr<CTickerRelayWnd> ticker;
    std::unique_ptr<CInqDBHandler> store;
    std::unique_ptr<CMktWatchDBHandler> watchStore;
    std::unique_ptr<CBcastNetworkWnd> network;
    QWidget screen;
    std::unique_ptr<CMarketWatch> watch;
    bool staged = false;
};
