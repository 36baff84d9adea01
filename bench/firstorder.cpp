// The order path from the dealer's confirm key to the exchange's socket: a buy of the USDINR
// future waits in the order window's confirm step (opened and validated by the keypad Enter, not
// timed); the right-hand Ctrl is pressed, and the time runs until the peer that stands for the
// exchange has read the whole framed, digested packet the market's interactive link wrote. The
// window, the request object, the host-transaction object with the program's own session
// services (the request counter in the local database), the network window in its worker thread
// and its TCP link are the program's. Beside it, in the same run, the bare path of the same
// message bytes: frame, digest and send on a plain socket, read by the same kind of peer.

#include "app/SessionServices.h"
#include "bench/BenchDatabases.h"
#include "bench/BenchSocket.h"
#include "bench/WidgetBenchMain.h"
#include "comm/InteractiveNetworkWnd.h"
#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "localdb/GlobalHandlerDB.h"
#include "orders/OrderCommands.h"
#include "orders/OrderSteps.h"
#include "orders/OrderWindow.h"
#include "orders/PresetCodes.h"
#include "orders/PresetText.h"
#include "platform/win/Keys.h"
#include "protocol/FieldText.h"
#include "protocol/PacketFramer.h"
#include "responses/HostTransaction.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/MDIChild.h"
#include "shell/MainFrameAccess.h"
#include "shell/TraderApp.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"
#include "tests/orders/OrderStage.h"
#include "tests/platform/WinTestSupport.h"
#include "tools/hostsim/HostSimulator.h"

#include <QKeyEvent>
#include <QMdiArea>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr char kUser[] = "User7";
constexpr int kOrderLength = 240;
constexpr qint16 kInvitations = 32000;
constexpr int kReinviteEvery = 16000; // well before the link's invitations run out

[[noreturn]] void Fail(const QString& why) {
    std::fprintf(stderr, "bench_firstorder: %s\n", qPrintable(why));
    std::abort();
}

void Check(int16_t result) {
    if (result != 0) Fail(QStringLiteral("the local database refused the stage (%1)").arg(result));
}

// The order stage with order warnings on, the future in the local database and the handler's
// contract maps, and the order window made by its creator.
struct Stage {
    Stage() : databases(kUser) {
        OrderStage::Open();
        gApp.m_nCurrentMarket = kMarketCD;
        gApp.m_bOrderConfirmation = 1;

        InstrumentRecord instrument{};
        instrument.instrumentId = 201;
        SetFieldText(instrument.instrumentName, "FUTCUR");
        Check(gLocalDB->WriteInstrumentRecord(201, instrument, 0));
        AssetRecord asset{};
        asset.token = 1;
        SetFieldText(asset.name, "USDINR");
        asset.multiplier = 1000;
        asset.precision = 4;
        Check(gLocalDB->InitialiseAssetDB(asset, 0));
        ContractRecord future = OrderStage::Future();
        future.assetToken = asset.token;
        future.expiryDate = 1454077800;
        Check(gLocalDB->UpdateContractFromHost(future, 0));
        gHandlerDB.RegisterContract(future);

        main.CreateHandle();
        gApp.m_pMainFrame = &main;
        main.area.show();
        InstallOrderWindows();
        CMDIChild* frame = CWindowCreator().CreateOrderWindow(1);
        if (!frame) Fail(QStringLiteral("no order window"));
        frame->Placement().displayMode = kDisplayNormal;
        window = dynamic_cast<COrderWindow*>(frame->GetView());
        if (!window) Fail(QStringLiteral("the order window is not an order window"));
        InstallSessionServices();
    }

    // A new buy of 100 at 80.0025 for the member's own account, validated by the keypad Enter:
    // the window then waits for the confirm key.
    bool AwaitConfirm() {
        OrderPreset p{};
        p.operation = PresetOp::kOrderEntry;
        p.side = PresetSide::kBuy;
        p.market = kMarketCD;
        SetFieldText(p.bookType, "RL");
        SetFieldText(p.instrument, "FUTCUR");
        SetFieldText(p.symbol, "USDINR");
        SetFieldText(p.expiry, "28JAN2026");
        SetFieldText(p.quantity, "100");
        SetFieldText(p.price, "80.0025");
        p.proClient = 1;
        gHandler.PostDataMessage(window, Msg::OpenOrPreset, 0, &p, int(sizeof p));
        Deliver();
        Key(window->Field(COrderWindow::kQuantity), Qt::Key_Enter, Qt::KeypadModifier, 0, true);
        Key(window->Field(COrderWindow::kQuantity), Qt::Key_Enter, Qt::KeypadModifier, 0, false);
        Deliver();
        return window->GetStepState() == AwaitingConfirm;
    }
    static void Deliver() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::sendPostedEvents();
    }
    // Why the window is not waiting for the confirm key.
    QString Refusal() const {
        return QStringLiteral("operation %1, step %2: %3")
            .arg(window->GetOperation())
            .arg(window->GetStepState())
            .arg(window->GetLabel(COrderWindow::kErrorLine)->text());
    }
    static void Key(QWidget* to, Qt::Key key, Qt::KeyboardModifiers mods, quint32 scan,
                    bool press) {
        QKeyEvent e(press ? QEvent::KeyPress : QEvent::KeyRelease, key, mods, scan, 0, 0);
        QCoreApplication::sendEvent(to, &e);
    }
    void RightControl(bool press) const {
        Key(window, Qt::Key_Control, Qt::ControlModifier, win::X11_KEYCODE_RIGHT_CONTROL, press);
    }

    CTraderApp app; // before the databases, whose thread tasks it would otherwise replace
    BenchDatabases databases;
    win::Final<OrdersMain> main;
    COrderWindow* window = nullptr;
};

// Made once and left to the end of the process: its windows cannot outlive the application
// object, which goes first.
Stage& TheStage() {
    static Stage& stage = *new Stage;
    return stage;
}

// The market's interactive network window in a worker thread and a peer of the benchmark's own
// that stands for the exchange. The first order opens the connection; the peer then invites the
// link to send and reads that order, whose message bytes are kept for the bare path.
struct Link {
    explicit Link(Stage& stage) {
        network.Start();
        const InteractiveLinkProfile profile{QStringLiteral("TCP"), QStringLiteral("127.0.0.1"),
                                             QString::number(peer.Port()),
                                             QStringLiteral("127.0.0.1")};
        network.Run([&] {
            window = CreateInteractiveNetworkWnd(kMarketCD, gApp.m_TxRouting.Tables(), profile);
            gApp.m_hInteractiveNetworkWnd[kMarketCD] = window->GetSafeHwnd();
        });
        if (!stage.AwaitConfirm()) Fail(stage.Refusal());
        stage.RightControl(true);
        stage.RightControl(false);
        if (!peer.Accept() || !peer.Send(SimWire::Invitation(kInvitations)))
            Fail(QStringLiteral("the link did not connect"));
        uint8_t packet[CPacketFramer::kBufferSize];
        const int length = peer.ReadPacket(packet);
        if (length != CPacketFramer::kFrameSize + kOrderLength)
            Fail(QStringLiteral("the first order did not arrive (%1 bytes)").arg(length));
        firstOrder =
            QByteArray(reinterpret_cast<const char*>(packet) + CPacketFramer::kMessageOffset,
                       length - CPacketFramer::kMessageOffset);
    }
    ~Link() {
        network.Run([&] { window.reset(); });
        network.Stop();
        gApp.m_hInteractiveNetworkWnd[kMarketCD] = 0;
    }

    BenchPeer peer;
    wintest::Worker network;
    std::unique_ptr<CInteractiveNetworkWnd> window;
    QByteArray firstOrder;
};

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double>(end - start).count();
}

// A reader on a thread of its own that notes when a whole packet has reached the peer. Armed
// before the timed work starts, it polls the socket without sleeping, so the time it notes is
// when the bytes arrived: not when a sleeping reader was woken, nor when the thread that pressed
// the key was done with its window and came to read.
class ArrivalWatch {
public:
    explicit ArrivalWatch(const BenchPeer& peer) : m_peer(peer), m_thread([this] { Run(); }) {}
    ~ArrivalWatch() {
        m_stop = true;
        Set(kArmed);
        m_thread.join();
    }
    ArrivalWatch(const ArrivalWatch&) = delete;
    ArrivalWatch& operator=(const ArrivalWatch&) = delete;

    // Returns once the watcher polls the socket.
    void Arm() {
        Set(kArmed);
        m_state.wait(kArmed);
    }
    // Waits for the packet; when it arrived, and its length.
    Clock::time_point Wait(int* length) {
        m_state.wait(kWatching);
        *length = m_length;
        m_state = kIdle;
        return m_arrived;
    }

private:
    enum : int { kIdle, kArmed, kWatching, kArrived };
    void Set(int state) {
        m_state = state;
        m_state.notify_all();
    }
    void Run() {
        uint8_t packet[CPacketFramer::kBufferSize];
        for (;;) {
            for (int now = m_state; now != kArmed; now = m_state)
                m_state.wait(now);
            if (m_stop) return;
            Set(kWatching);
            m_length = m_peer.ReadPacket(packet, true);
            m_arrived = Clock::now();
            Set(kArrived);
        }
    }

    const BenchPeer& m_peer;
    std::atomic<int> m_state{kIdle};
    std::atomic<bool> m_stop{false};
    int m_length = 0;            // written before kArrived, read after it
    Clock::time_point m_arrived; // likewise
    std::thread m_thread;
};

// The typical and the rare order beside the mean that the benchmark reports: the median and the
// 99th percentile of the iterations' times, in microseconds.
void ReportSpread(benchmark::State& state, std::vector<double>& seconds) {
    if (seconds.empty()) return;
    std::sort(seconds.begin(), seconds.end());
    const auto at = [&](double share) {
        return seconds[std::min(seconds.size() - 1, std::size_t(share * double(seconds.size())))] *
               1e6;
    };
    state.counters["p50_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
}

void ConfirmKeyToSocket(benchmark::State& state) {
    Stage& stage = TheStage();
    Link link(stage);
    ArrivalWatch arrival(link.peer);
    long orders = 0;
    double keyPart = 0;
    std::vector<double> times;
    for (auto _ : state) {
        if (!stage.AwaitConfirm()) {
            state.SkipWithError(qPrintable(stage.Refusal()));
            break;
        }
        arrival.Arm();
        const Clock::time_point start = Clock::now();
        stage.RightControl(true);
        const Clock::time_point keyDone = Clock::now();
        int length = 0;
        times.push_back(Seconds(start, arrival.Wait(&length)));
        state.SetIterationTime(times.back());
        keyPart += Seconds(start, keyDone);
        stage.RightControl(false);
        if (length != CPacketFramer::kFrameSize + kOrderLength ||
            stage.window->GetStepState() != Complete) {
            state.SkipWithError("the order did not go");
            break;
        }
        if (++orders % kReinviteEvery == 0) link.peer.Send(SimWire::Invitation(kInvitations));
    }
    state.SetItemsProcessed(state.iterations());
    // The share of the GUI thread: from the key to the end of its handling, which goes on for a
    // while after the request has been handed to the network window.
    state.counters["window_us"] = keyPart * 1e6 / double(state.iterations());
    ReportSpread(state, times);
}
BENCHMARK(ConfirmKeyToSocket)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same message bytes as the link writes: framed, digested and sent on a plain socket.
void BareFrameDigestSend(benchmark::State& state) {
    QByteArray message;
    {
        Link link(TheStage());
        message = link.firstOrder;
    }
    BenchPeer peer;
    const int fd = BenchSocket::Connect(peer.Port());
    if (fd < 0 || !peer.Accept()) {
        state.SkipWithError("no connection to the peer");
        return;
    }
    CPacketFramer framer;
    uint8_t packet[CPacketFramer::kBufferSize];
    ArrivalWatch arrival(peer);
    std::vector<double> times;
    for (auto _ : state) {
        arrival.Arm();
        const Clock::time_point start = Clock::now();
        const int length = framer.Frame(reinterpret_cast<const uint8_t*>(message.constData()),
                                        int(message.size()), packet);
        BenchSocket::SendAll(fd, packet, length);
        int received = 0;
        times.push_back(Seconds(start, arrival.Wait(&received)));
        state.SetIterationTime(times.back());
    }
    state.SetItemsProcessed(state.iterations());
    ReportSpread(state, times);
    ::close(fd);
}
BENCHMARK(BareFrameDigestSend)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
