// The order path from the dealer's confirm key to the exchange's socket: a buy of the USDINR
// future waits in the order window's confirm step (opened and validated by the keypad Enter, not
// timed); the right-hand Ctrl is pressed, and the time runs until the whole framed, digested
// packet the market's interactive link wrote has reached the socket of the peer that stands for
// the exchange (the kernel's arrival stamp: the reader's own wake-up is not counted, and it
// sleeps rather than polls, so that it takes no processor from the program). The window, the
// request object, the host-transaction object with the program's own session services (the
// request counter in the local database), the network window in its worker thread and its TCP
// link are the program's. Measured:
// - ConfirmKeyToSocket: orders on an open connection, the link invited to send;
// - FirstOrderOfALink: the first order of a link, which opens the connection and waits for the
//   exchange's first invitation (the peer accepts and invites at once, on a thread of its own),
//   each on a new network window; the very first order of the process is reported apart;
// - BareFrameDigestSend: the bare path of the same message bytes in the same run: frame, digest
//   and send on a plain socket, read by the same kind of peer;
// - BareHandOverFrameDigestSend: the same, on a thread of its own that a post wakes, as the
//   program's network thread is woken for each request: what the hand-over between two threads
//   costs on the machine.
// - MultiLegConfirmKeyToSocket/2 and /3: a two-leg order (USDINR bought, EURINR sold) and a
//   three-leg order (GBPINR sold besides) from the multi-leg order window's confirm key to the
//   peer's socket, on an open connection;
// - BareMultiLegFrameDigestSend/2 and /3: the bare frame, digest and send of that order's
//   message bytes.
// - ModifyConfirmKeyToSocket, CancelConfirmKeyToSocket: a modification (the quantity 100 made
//   60) and a cancellation of an order of the member's book, called up in the order window by
//   its number (fetched from the local database, not timed), from the confirm key to the peer's
//   socket, on an open connection; each packet checked for its request, order number and
//   quantity;
// - BarePostedKeyOrder, BarePostedKeyMultiLeg, BarePostedKeyModify, BarePostedKeyCancel: the
//   bare path of the same bytes from a key that arrives as the program's does (see
//   PressRightControl): posted by a thread of its own to the GUI thread asleep in its event
//   loop, handed to a sending thread asleep in its own, framed, digested and sent; the
//   references of the key-to-socket times.
// The confirm key is posted to the window as a real press arrives, from a thread of the
// keyboard's own while the GUI thread sleeps in its event loop (PressRightControl). Orders go at
// least a millisecond apart (see WaitAfter). Each reports the median and the 99th percentile
// beside the mean.

#include "app/SessionServices.h"
#include "bench/BenchDatabases.h"
#include "bench/BenchOnce.h"
#include "bench/BenchSocket.h"
#include "bench/WidgetBenchMain.h"
#include "comm/InteractiveNetworkWnd.h"
#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "localdb/GlobalHandlerDB.h"
#include "localdb/OrderTradeRecords.h"
#include "orders/MultiLegOrderWindow.h"
#include "orders/OrderCommands.h"
#include "orders/OrderSteps.h"
#include "orders/OrderWindow.h"
#include "orders/PresetCodes.h"
#include "orders/PresetText.h"
#include "platform/win/Keys.h"
#include "protocol/FieldText.h"
#include "protocol/PacketFramer.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "responses/HostTransaction.h"
#include "responses/OrderMessages.h"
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
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr char kUser[] = "User7";
constexpr int kOrderLength = 240;
constexpr int kMultiLegLength = 404;
constexpr int kOrders = 10000; // the orders of a run, the bare ones alike
constexpr qint16 kInvitations = 32000;
static_assert(kInvitations > kOrders, "a link's first invitation lets it send a run's orders");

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
    ~Stage() {
        RemoveSessionServices();
        gApp.m_pMainFrame = nullptr;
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
    // The right-hand Ctrl as the window receives it, made before the time runs: a timed span
    // starts with the key's delivery.
    static QKeyEvent RightControlKey(bool press) {
        return QKeyEvent(press ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Control,
                         Qt::ControlModifier, win::X11_KEYCODE_RIGHT_CONTROL, 0, 0);
    }
    void Send(QKeyEvent& key) const { QCoreApplication::sendEvent(window, &key); }
    void RightControl(bool press) const {
        QKeyEvent key = RightControlKey(press);
        Send(key);
    }

    CTraderApp app; // before the databases, whose thread tasks it would otherwise replace
    BenchDatabases databases;
    win::Final<OrdersMain> main;
    COrderWindow* window = nullptr;
};

Stage& TheStage() {
    return SharedFixture<Stage>();
}

using Clock = std::chrono::system_clock; // the clock of the kernel's arrival stamps

double Micros(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::micro>(end - start).count();
}

// Orders go at least a millisecond apart, as a dealer's do (further still): a thread that sends
// them has gone to sleep in between, and is woken for each. The calling thread stays busy until
// then, as the order window's validation keeps the GUI thread.
void WaitAfter(Clock::time_point previous) {
    while (Clock::now() < previous + std::chrono::milliseconds(1)) {
    }
}

// Runs the GUI thread's events, asleep while none come, until done() holds; false when a second
// passed first.
template <class Done> bool RunEventsUntil(Done done) {
    bool late = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&late] { late = true; });
    guard.start(1000);
    while (!done() && !late)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

// The right-hand Ctrl pressed as a real press arrives: from a thread of the keyboard's own, the
// press is posted to the window's queue at least a millisecond after `previous`, while the GUI
// thread sleeps in its event loop; the GUI thread wakes, handles it and runs its events until
// done() holds. Answers when the press was posted (the time runs from there), and in `handled`
// when done() was seen; no time when done() did not come within a second.
template <class Done>
Clock::time_point PressRightControl(QWidget* window, Clock::time_point previous,
                                    Clock::time_point* handled, Done done) {
    Clock::time_point posted;
    std::thread keyboard([&] {
        // The GUI thread is asleep in its event loop by then.
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        WaitAfter(previous);
        posted = Clock::now();
        QCoreApplication::postEvent(window,
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Control,
                                                  Qt::ControlModifier,
                                                  win::X11_KEYCODE_RIGHT_CONTROL, 0, 0));
    });
    const bool seen = RunEventsUntil(done);
    if (handled) *handled = Clock::now();
    keyboard.join();
    return seen ? posted : Clock::time_point();
}

// The market's interactive network window in a worker thread, with a peer of the benchmark's own
// that stands for the exchange. The first order opens the connection.
struct Link {
    Link() {
        network.Start();
        const InteractiveLinkProfile profile{QStringLiteral("TCP"), QStringLiteral("127.0.0.1"),
                                             QString::number(peer.Port()),
                                             QStringLiteral("127.0.0.1")};
        network.Run([&] {
            window = CreateInteractiveNetworkWnd(kMarketCD, gApp.m_TxRouting.Tables(), profile);
            gApp.m_hInteractiveNetworkWnd[kMarketCD] = window->GetSafeHwnd();
        });
    }
    ~Link() {
        peer.Reset();
        network.Run([&] { window.reset(); });
        network.Stop();
        gApp.m_hInteractiveNetworkWnd[kMarketCD] = 0;
    }

    // The first order: from the confirm key until it reached the peer, which accepts the
    // connection and invites the link to send at once, on a thread of its own; its message
    // bytes in `message`. The time in microseconds, or a negative number when it did not go.
    double FirstOrder(Stage& stage, QByteArray* message) {
        if (!stage.AwaitConfirm()) Fail(stage.Refusal());
        int length = 0;
        Clock::time_point arrived;
        std::thread exchange([&] {
            uint8_t packet[CPacketFramer::kBufferSize];
            if (!peer.Accept() || !peer.Send(SimWire::Invitation(kInvitations))) return;
            length = peer.ReadPacket(packet, &arrived);
            if (length > CPacketFramer::kMessageOffset)
                *message = QByteArray(reinterpret_cast<const char*>(packet) +
                                          CPacketFramer::kMessageOffset,
                                      length - CPacketFramer::kMessageOffset);
        });
        const Clock::time_point start = PressRightControl(
            stage.window, Clock::time_point(), nullptr,
            [&] { return stage.window->GetStepState() == Complete; });
        stage.RightControl(false);
        exchange.join();
        if (start == Clock::time_point()) return -1;
        if (length != CPacketFramer::kFrameSize + kOrderLength ||
            stage.window->GetStepState() != Complete)
            return -1;
        return Micros(start, arrived);
    }

    BenchPeer peer;
    wintest::Worker network;
    std::unique_ptr<CInteractiveNetworkWnd> window;
};

// The typical and the rare order beside the mean that the benchmark reports: the median and the
// 99th percentile of the iterations' times, in microseconds.
void ReportSpread(benchmark::State& state, std::vector<double>& micros) {
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double share) {
        return micros[std::min(micros.size() - 1, std::size_t(share * double(micros.size())))];
    };
    state.counters["p50_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
}

// The first order of the process, whichever benchmark made it: it finds every cache cold.
double s_processFirstOrder = 0;

double FirstOrder(Link& link, QByteArray* message) {
    const double micros = link.FirstOrder(TheStage(), message);
    if (micros >= 0 && s_processFirstOrder == 0) s_processFirstOrder = micros;
    return micros;
}

void FirstOrderOfALink(benchmark::State& state) {
    std::vector<double> times;
    for (auto _ : state) {
        Link link;
        QByteArray message;
        const double micros = FirstOrder(link, &message);
        if (micros < 0) {
            state.SkipWithError("the first order did not go");
            break;
        }
        times.push_back(micros);
        state.SetIterationTime(micros * 1e-6);
    }
    state.counters["process_first_us"] = s_processFirstOrder;
    ReportSpread(state, times);
}
BENCHMARK(FirstOrderOfALink)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Opens a link with its first order, then times `order` once an iteration: it sends one order on
// the link and answers the time from the confirm key until the order reached the peer, or a
// negative number once it has skipped the run with its reason.
template <class Order> void ConfirmKeyRuns(benchmark::State& state, Order order) {
    Link link;
    QByteArray first;
    if (FirstOrder(link, &first) < 0) {
        state.SkipWithError("the first order did not go");
        return;
    }
    double keyPart = 0;
    std::vector<double> times;
    Clock::time_point arrived = Clock::now();
    for (auto _ : state) {
        const double micros = order(link, &arrived, &keyPart);
        if (micros < 0) break;
        times.push_back(micros);
        state.SetIterationTime(micros * 1e-6);
    }
    state.SetItemsProcessed(state.iterations());
    // The share of the GUI thread: from the key to the end of its handling, which goes on for a
    // while after the request has been handed to the network window.
    state.counters["window_us"] = keyPart / double(std::max<int64_t>(state.iterations(), 1));
    ReportSpread(state, times);
}

void ConfirmKeyToSocket(benchmark::State& state) {
    Stage& stage = TheStage();
    ConfirmKeyRuns(state, [&](Link& link, Clock::time_point* arrived, double* keyPart) {
        if (!stage.AwaitConfirm()) {
            state.SkipWithError(qPrintable(stage.Refusal()));
            return -1.0;
        }
        uint8_t packet[CPacketFramer::kBufferSize];
        Clock::time_point handled;
        const Clock::time_point start =
            PressRightControl(stage.window, *arrived, &handled,
                              [&] { return stage.window->GetStepState() == Complete; });
        *keyPart += Micros(start, handled);
        const int length = link.peer.ReadPacket(packet, arrived);
        stage.RightControl(false);
        if (start == Clock::time_point() || length != CPacketFramer::kFrameSize + kOrderLength ||
            stage.window->GetStepState() != Complete) {
            state.SkipWithError("the order did not go");
            return -1.0;
        }
        return Micros(start, *arrived);
    });
}
BENCHMARK(ConfirmKeyToSocket)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(FixedCount(kOrders));

// The message bytes of an order as the link writes them, and a peer connected to a plain socket
// of the benchmark's own.
struct BareStage {
    BareStage() {
        Link link;
        if (FirstOrder(link, &message) < 0) return;
        Connect();
    }
    // Another order's message bytes; none, and no connection, when they are empty.
    explicit BareStage(QByteArray bytes) : message(std::move(bytes)) {
        if (!message.isEmpty()) Connect();
    }
    void Connect() {
        fd = BenchSocket::Connect(peer.Port());
        if (fd >= 0 && !peer.Accept()) {
            ::close(fd);
            fd = -1;
        }
    }
    ~BareStage() {
        if (fd >= 0) ::close(fd);
    }
    // The packet that arrived is as long as an order's, and when it arrived; 0 when none did.
    Clock::time_point Arrival() const {
        uint8_t packet[CPacketFramer::kBufferSize];
        Clock::time_point arrived;
        return peer.ReadPacket(packet, &arrived) == CPacketFramer::kFrameSize + message.size()
                   ? arrived
                   : Clock::time_point();
    }
    // Frames and sends the bytes; else shuts the socket, so that the peer reads no packet.
    void FrameAndSend(CPacketFramer& framer, const QByteArray& bytes) const {
        uint8_t packet[CPacketFramer::kBufferSize];
        const int length = framer.Frame(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                        int(bytes.size()), packet);
        if (length <= 0 || !BenchSocket::SendAll(fd, packet, length)) ::shutdown(fd, SHUT_WR);
    }

    QByteArray message;
    BenchPeer peer;
    int fd = -1;
};

// Times `send` from its start until the packet it sends arrives.
template <class Send> void BareOrders(benchmark::State& state, const BareStage& bare, Send send) {
    if (bare.fd < 0) {
        state.SkipWithError("no order to send, or no connection to the peer");
        return;
    }
    std::vector<double> times;
    Clock::time_point arrived = Clock::now();
    for (auto _ : state) {
        WaitAfter(arrived);
        const Clock::time_point start = Clock::now();
        send();
        arrived = bare.Arrival();
        if (arrived == Clock::time_point()) {
            state.SkipWithError("the packet did not arrive");
            break;
        }
        times.push_back(Micros(start, arrived));
        state.SetIterationTime(times.back() * 1e-6);
    }
    state.SetItemsProcessed(state.iterations());
    ReportSpread(state, times);
}

// The same message bytes as the link writes: framed, digested and sent on a plain socket.
void BareFrameDigestSend(benchmark::State& state) {
    const BareStage bare;
    CPacketFramer framer;
    BareOrders(state, bare, [&] { bare.FrameAndSend(framer, bare.message); });
}
BENCHMARK(BareFrameDigestSend)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(FixedCount(kOrders));

// The same, handed over to a thread of its own first, as the program hands a request to its
// network thread: a copy of the bytes posted to the thread's event loop, which frames, digests
// and sends them. What the hand-over alone costs on this machine.
void BareHandOverFrameDigestSend(benchmark::State& state) {
    const BareStage bare;
    QThread thread;
    QObject sender;
    sender.moveToThread(&thread);
    thread.start();
    CPacketFramer framer; // the sending thread's
    BareOrders(state, bare, [&] {
        QMetaObject::invokeMethod(
            &sender, [&, bytes = bare.message] { bare.FrameAndSend(framer, bytes); },
            Qt::QueuedConnection);
    });
    thread.quit();
    thread.wait();
}
BENCHMARK(BareHandOverFrameDigestSend)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(FixedCount(kOrders));

// The bare path of a key that arrives as the program's does: a thread of the keyboard's own
// posts to the GUI thread asleep in its event loop, which hands a copy of the message bytes to a
// sending thread asleep in its own, which frames, digests and sends them. The same two hand-overs
// as the program's key to socket, without its work.
void BarePostedKeyFrameDigestSend(benchmark::State& state, const QByteArray& message) {
    const BareStage bare(message);
    if (bare.fd < 0) {
        state.SkipWithError("no order to send, or no connection to the peer");
        return;
    }
    QThread thread;
    QObject sender;
    sender.moveToThread(&thread);
    thread.start();
    CPacketFramer framer; // the sending thread's
    QObject gui;          // the GUI thread's
    std::vector<double> times;
    Clock::time_point arrived = Clock::now();
    for (auto _ : state) {
        bool handed = false;
        Clock::time_point posted;
        std::thread keyboard([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            WaitAfter(arrived);
            posted = Clock::now();
            QMetaObject::invokeMethod(
                &gui,
                [&] {
                    QMetaObject::invokeMethod(
                        &sender, [&, bytes = bare.message] { bare.FrameAndSend(framer, bytes); },
                        Qt::QueuedConnection);
                    handed = true;
                },
                Qt::QueuedConnection);
        });
        const bool seen = RunEventsUntil([&] { return handed; });
        keyboard.join();
        arrived = seen ? bare.Arrival() : Clock::time_point();
        if (arrived == Clock::time_point()) {
            state.SkipWithError("the packet did not arrive");
            break;
        }
        times.push_back(Micros(posted, arrived));
        state.SetIterationTime(times.back() * 1e-6);
    }
    thread.quit();
    thread.wait();
    state.SetItemsProcessed(state.iterations());
    ReportSpread(state, times);
}

void BarePostedKeyOrder(benchmark::State& state) {
    QByteArray message;
    {
        Link link;
        if (FirstOrder(link, &message) < 0) message.clear();
    }
    BarePostedKeyFrameDigestSend(state, message);
}
BENCHMARK(BarePostedKeyOrder)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(FixedCount(kOrders));

// --- modifications and cancellations ---

constexpr double kStoredOrder = 1100000012345678.0;

// A confirmed buy of 100 USDINR futures at 80.0025 (all of it open) in the member's regular book,
// as the confirmations left it: the order the dealer modifies and cancels.
void StoreOrder() {
    TheStage();
    OrderTradeRecord o{};
    o.iOrderTradeStatus = 1;
    o.iLatestStatus = 1;
    o.dOrderNumber = kStoredOrder;
    SetFieldText(o.cInstrumentName, "FUTCUR");
    SetFieldText(o.cSymbol, "USDINR");
    SetFieldText(o.cSeries, "XX");
    o.lExpiryDate = 1454077800;
    o.lStrikePrice = -1;
    SetFieldText(o.cOptionType, "XX");
    o.lTotalVolRemaining = 100;
    o.lVolume = 100;
    o.lPrice = -800025000; // a buy's, as the book keeps it
    SetFieldText(o.cBrokerId, "M1234");
    o.iBuySell = 1;
    SetFieldText(o.cAccountNumber, "M1234");
    o.iBookType = 1;
    o.lEntryDateTime = 1450000000;
    o.lLastModified = 1450000100;
    o.cOpenClose = 'O';
    o.cDuration = '0';
    o.cOrderType = '0';
    o.iUsrBranchNo = 7;
    o.iTraderNum = 12345;
    o.iProClient = 2;
    Check(gLocalDB->AddOrdTrdRecord(&o, kMarketCD));
}

struct StoredOrderStage {
    StoredOrderStage() { StoreOrder(); }
};

// The stored order called up in the order window for a change, as the dealer does it: the
// window opened for the operation, the order number typed and the keypad Enter (the order is
// fetched from the book), for a modification the quantity changed to 60 and the keypad Enter
// again: the window then waits for the confirm key. Not timed.
bool AwaitChangeConfirm(Stage& stage, int16_t operation) {
    SharedFixture<StoredOrderStage>();
    COrderWindow* window = stage.window;
    OrderPreset p{};
    p.operation = operation;
    p.side = PresetSide::kBuy;
    p.market = kMarketCD;
    gHandler.PostDataMessage(window, Msg::OpenOrPreset, 0, &p, int(sizeof p));
    Stage::Deliver();
    window->Field(COrderWindow::kOrderNumber)->setText(QStringLiteral("1100000012345678"));
    Stage::Key(window->Field(COrderWindow::kOrderNumber), Qt::Key_Enter, Qt::KeypadModifier, 0,
               true);
    Stage::Key(window->Field(COrderWindow::kOrderNumber), Qt::Key_Enter, Qt::KeypadModifier, 0,
               false);
    Stage::Deliver();
    if (window->GetStepState() == AwaitingConfirm) return true;
    if (operation == PresetOp::kOrderModification)
        window->Field(COrderWindow::kQuantity)->setText(QStringLiteral("60"));
    Stage::Key(window->Field(COrderWindow::kQuantity), Qt::Key_Enter, Qt::KeypadModifier, 0, true);
    Stage::Key(window->Field(COrderWindow::kQuantity), Qt::Key_Enter, Qt::KeypadModifier, 0, false);
    Stage::Deliver();
    return window->GetStepState() == AwaitingConfirm;
}

// One change of the stored order on the link: the time from the confirm key until it reached the
// peer, its message bytes in `message`; a negative number when it did not go.
double ChangeOrder(Link& link, int16_t operation, QByteArray* message, Clock::time_point* arrived,
                   double* keyPart) {
    Stage& stage = TheStage();
    if (!AwaitChangeConfirm(stage, operation)) Fail(stage.Refusal());
    uint8_t packet[CPacketFramer::kBufferSize];
    Clock::time_point handled;
    const Clock::time_point start =
        PressRightControl(stage.window, *arrived, &handled,
                          [&] { return stage.window->GetStepState() == Complete; });
    if (keyPart) *keyPart += Micros(start, handled);
    const int length = link.peer.ReadPacket(packet, arrived);
    stage.RightControl(false);
    if (start == Clock::time_point() || length != CPacketFramer::kFrameSize + kOrderLength ||
        stage.window->GetStepState() != Complete)
        return -1;
    const QByteArray bytes(reinterpret_cast<const char*>(packet) + CPacketFramer::kMessageOffset,
                           length - CPacketFramer::kMessageOffset);
    // The request of the operation, against the stored order, a modification with its new
    // quantity.
    const uint8_t* m = packet + CPacketFramer::kMessageOffset;
    const bool modification = operation == PresetOp::kOrderModification;
    const int16_t code = Wire::GetI16(m + 10);
    const double number = FromWire(ReadAt<double>(m, 98));
    const int32_t quantity = FromWire(ReadAt<int32_t>(m, 132));
    if (code != (modification ? TransCode::OrderModification : TransCode::OrderCancellation) ||
        number != kStoredOrder || quantity != (modification ? 60 : 100))
        Fail(QStringLiteral("the change went as %1 of order %2 for %3")
                 .arg(code)
                 .arg(number, 0, 'f', 0)
                 .arg(quantity));
    if (message) *message = bytes;
    return Micros(start, *arrived);
}

void ModifyConfirmKeyToSocket(benchmark::State& state) {
    ConfirmKeyRuns(state, [&](Link& link, Clock::time_point* arrived, double* keyPart) {
        const double micros =
            ChangeOrder(link, PresetOp::kOrderModification, nullptr, arrived, keyPart);
        if (micros < 0) state.SkipWithError("the modification did not go");
        return micros;
    });
}
BENCHMARK(ModifyConfirmKeyToSocket)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(FixedCount(kOrders));

void CancelConfirmKeyToSocket(benchmark::State& state) {
    ConfirmKeyRuns(state, [&](Link& link, Clock::time_point* arrived, double* keyPart) {
        const double micros =
            ChangeOrder(link, PresetOp::kOrderCancellation, nullptr, arrived, keyPart);
        if (micros < 0) state.SkipWithError("the cancellation did not go");
        return micros;
    });
}
BENCHMARK(CancelConfirmKeyToSocket)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(FixedCount(kOrders));

// A change's message bytes as the link writes them, by the bare path of a posted key
// (BarePostedKeyFrameDigestSend).
void BarePostedKeyChange(benchmark::State& state, int16_t operation) {
    QByteArray message;
    {
        Link link;
        QByteArray first;
        Clock::time_point arrived = Clock::now();
        if (FirstOrder(link, &first) < 0 ||
            ChangeOrder(link, operation, &message, &arrived, nullptr) < 0)
            message.clear();
    }
    BarePostedKeyFrameDigestSend(state, message);
}

void BarePostedKeyModify(benchmark::State& state) {
    BarePostedKeyChange(state, PresetOp::kOrderModification);
}
BENCHMARK(BarePostedKeyModify)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(FixedCount(kOrders));

void BarePostedKeyCancel(benchmark::State& state) {
    BarePostedKeyChange(state, PresetOp::kOrderCancellation);
}
BENCHMARK(BarePostedKeyCancel)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(FixedCount(kOrders));

// --- two-leg and three-leg orders ---

// The multi-leg order window made by its creator, and the EURINR and GBPINR futures beside the
// USDINR one.
struct MultiLegStage {
    MultiLegStage() {
        TheStage(); // the order stage and its USDINR future first
        ContractRecord euro = OrderStage::Future();
        euro.token = 1501;
        euro.assetToken = 1;
        euro.expiryDate = 1454077800;
        SetFieldText(euro.symbol, "EURINR");
        Check(gLocalDB->UpdateContractFromHost(euro, 0));
        gHandlerDB.RegisterContract(euro);
        ContractRecord pound = euro;
        pound.token = 1502;
        SetFieldText(pound.symbol, "GBPINR");
        Check(gLocalDB->UpdateContractFromHost(pound, 0));
        gHandlerDB.RegisterContract(pound);
        CMDIChild* frame = CWindowCreator().CreateMultiLegOrderWindow(1);
        if (!frame) Fail(QStringLiteral("no multi-leg order window"));
        frame->Placement().displayMode = kDisplayNormal;
        window = dynamic_cast<CMultiLegOrderWindow*>(frame->GetView());
        if (!window) Fail(QStringLiteral("the multi-leg window is not a multi-leg window"));
    }

    // A new two-leg order, 10 USDINR bought at 80.0025 and 10 EURINR sold at 90.1000, with three
    // legs 10 GBPINR sold at 101.2500 besides, validated by the keypad Enter: the window then
    // waits for the confirm key.
    bool AwaitConfirm(int legs) {
        window->CloseView();
        OrderPreset p{};
        p.operation = PresetOp::kSpreadOrder;
        p.side = PresetSide::kBuy;
        p.source = 1;
        p.origin = PresetSide::kSpreadNone; // the spread command without a side: 2L and 3L offered
        SetFieldText(p.instrument, "FUTCUR");
        SetFieldText(p.symbol, "USDINR");
        SetFieldText(p.expiry, "28JAN2026");
        gHandler.PostDataMessage(window, Msg::OpenOrPreset, 0, &p, int(sizeof p));
        Stage::Deliver();
        window->SelectEditItem(CMultiLegOrderWindow::kOrderTypeList,
                               legs == 3 ? QStringLiteral("3L") : QStringLiteral("2L"), 0, 1);
        window->OnFieldChanged(CMultiLegOrderWindow::kOrderTypeList);
        const std::pair<int, const char*> typed[] = {
            {COrderWindow::kQuantity, "10"},
            {COrderWindow::kPriceWhole, "80.0025"},
            {CMultiLegOrderWindow::kLeg2Symbol, "EURINR"},
            {CMultiLegOrderWindow::kLeg2Expiry, "28JAN2026"},
            {CMultiLegOrderWindow::kLeg2Quantity, "10"},
            {CMultiLegOrderWindow::kLeg2Price, "90.1000"}};
        const std::pair<int, const char*> third[] = {
            {CMultiLegOrderWindow::kLeg3Symbol, "GBPINR"},
            {CMultiLegOrderWindow::kLeg3Expiry, "28JAN2026"},
            {CMultiLegOrderWindow::kLeg3Quantity, "10"},
            {CMultiLegOrderWindow::kLeg3Price, "101.2500"}};
        for (const auto& [input, text] : typed)
            window->Field(input)->setText(QLatin1String(text));
        if (legs == 3)
            for (const auto& [input, text] : third)
                window->Field(input)->setText(QLatin1String(text));
        QWidget* price = window->Field(legs == 3 ? CMultiLegOrderWindow::kLeg3Price
                                                 : CMultiLegOrderWindow::kLeg2Price);
        Stage::Key(price, Qt::Key_Enter, Qt::KeypadModifier, 0, true);
        Stage::Key(price, Qt::Key_Enter, Qt::KeypadModifier, 0, false);
        Stage::Deliver();
        return window->GetEntryState() == 4;
    }
    QString Refusal() const {
        return QStringLiteral("state %1: %2")
            .arg(window->GetEntryState())
            .arg(window->GetLabel(COrderWindow::kErrorLine)->text());
    }
    void Send(QKeyEvent& key) const { QCoreApplication::sendEvent(window, &key); }
    void RightControl(bool press) const {
        QKeyEvent key = Stage::RightControlKey(press);
        Send(key);
    }

    CMultiLegOrderWindow* window = nullptr;
};

MultiLegStage& TheMultiLegStage() {
    return SharedFixture<MultiLegStage>();
}

// One order of `legs` legs on the link: the time from the confirm key until it reached the
// peer, its message bytes in `message`; a negative number when it did not go.
double MultiLegOrder(Link& link, int legs, QByteArray* message, Clock::time_point* arrived,
                     double* keyPart) {
    MultiLegStage& stage = TheMultiLegStage();
    if (!stage.AwaitConfirm(legs)) Fail(stage.Refusal());
    uint8_t packet[CPacketFramer::kBufferSize];
    Clock::time_point handled;
    const Clock::time_point start = PressRightControl(
        stage.window, *arrived, &handled, [&] { return stage.window->GetEntryState() == 6; });
    if (keyPart) *keyPart += Micros(start, handled);
    const int length = link.peer.ReadPacket(packet, arrived);
    stage.RightControl(false);
    if (start == Clock::time_point() || length != CPacketFramer::kFrameSize + kMultiLegLength ||
        stage.window->GetEntryState() != 6)
        return -1;
    // The legs' contracts: the third leg's only in a three-leg order.
    const uint8_t* m = packet + CPacketFramer::kMessageOffset;
    const uint32_t second = Wire::GetU32(m + offsetof(SpreadOrderMessage, leg2));
    const uint32_t third = Wire::GetU32(m + offsetof(SpreadOrderMessage, leg3));
    if (second != 1501 || third != (legs == 3 ? 1502u : 0u))
        Fail(QStringLiteral("the legs went as tokens %1 and %2").arg(second).arg(third));
    if (message)
        *message = QByteArray(reinterpret_cast<const char*>(packet) + CPacketFramer::kMessageOffset,
                              length - CPacketFramer::kMessageOffset);
    return Micros(start, *arrived);
}

void MultiLegConfirmKeyToSocket(benchmark::State& state) {
    TheMultiLegStage();
    ConfirmKeyRuns(state, [&](Link& link, Clock::time_point* arrived, double* keyPart) {
        const double micros = MultiLegOrder(link, int(state.range(0)), nullptr, arrived, keyPart);
        if (micros < 0) state.SkipWithError("the multi-leg order did not go");
        return micros;
    });
}
BENCHMARK(MultiLegConfirmKeyToSocket)
    ->Arg(2)
    ->Arg(3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(FixedCount(kOrders));

// The message bytes of a multi-leg order of `legs` legs as the link writes them (empty if it did
// not go).
QByteArray MultiLegMessage(int legs) {
    QByteArray message;
    Link link;
    QByteArray first;
    Clock::time_point arrived = Clock::now();
    if (FirstOrder(link, &first) < 0 || MultiLegOrder(link, legs, &message, &arrived, nullptr) < 0)
        message.clear();
    return message;
}

// The message bytes of the multi-leg order as the link writes them, framed, digested and sent on a
// plain socket.
void BareMultiLegFrameDigestSend(benchmark::State& state) {
    TheMultiLegStage();
    const QByteArray message = MultiLegMessage(int(state.range(0)));
    const BareStage bare(message);
    CPacketFramer framer;
    BareOrders(state, bare, [&] { bare.FrameAndSend(framer, bare.message); });
}
BENCHMARK(BareMultiLegFrameDigestSend)
    ->Arg(2)
    ->Arg(3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(FixedCount(kOrders));

// The multi-leg order's bytes by the bare path of a posted key (BarePostedKeyFrameDigestSend).
void BarePostedKeyMultiLeg(benchmark::State& state) {
    TheMultiLegStage();
    const QByteArray message = MultiLegMessage(int(state.range(0)));
    BarePostedKeyFrameDigestSend(state, message);
}
BENCHMARK(BarePostedKeyMultiLeg)
    ->Arg(2)
    ->Arg(3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(FixedCount(kOrders));

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
