// Throughput of the window-message layer: posts handled per second on the posting thread and
// on another thread, and the round trip of a send to another thread. Beside each the bare
// reference: Qt's own posted events doing the same (an event a message, carrying its number, to
// an object of the same thread or of a thread running an event loop; a blocking queued call for
// the send), every message counted and every send's answer checked.

#include "platform/win/MessageQueue.h"
#include "platform/win/MsgTarget.h"
#include "platform/win/UIThread.h"
#include "platform/win/WinMessages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <atomic>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <thread>

namespace {

using namespace win;

constexpr UINT MSG_COUNT = WM_USER + 1;
constexpr UINT MSG_RUN = WM_USER + 2; // lParam: const std::function<void()>*
constexpr int kBatch = 1000;

class CounterBase : public CMsgTarget {
public:
    CounterBase() {
        OnMessage(MSG_COUNT, [this](WPARAM, LPARAM) {
            count.fetch_add(1, std::memory_order_release);
            return 1;
        });
    }
    std::atomic<long> count{0};
};
using Counter = Final<CounterBase>;

class Worker : public CUIThread {
public:
    ~Worker() override { Stop(); }
    void Run(const std::function<void()>& work) {
        SendMessage(ThreadWindow(), MSG_RUN, 0, reinterpret_cast<LPARAM>(&work));
    }

protected:
    std::unique_ptr<CMsgTarget> CreateThreadWindow() override {
        class Window : public CMsgTarget {
        public:
            Window() {
                OnMessage(MSG_RUN, [](WPARAM, LPARAM work) {
                    (*reinterpret_cast<const std::function<void()>*>(work))();
                    return 1;
                });
            }
        };
        return std::make_unique<Final<Window>>();
    }
};

// Posts a batch to a target of the same thread, then runs the loop until all are handled.
void BM_PostSameThread(benchmark::State& state) {
    Counter target;
    const HWND hwnd = target.CreateHandle();
    long expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            PostMessage(hwnd, MSG_COUNT, WPARAM(i), 0);
        expected += kBatch;
        while (target.count.load(std::memory_order_acquire) < expected)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PostSameThread);

// A counting target owned by a running worker thread; destroyed on that thread.
struct WorkerTarget {
    WorkerTarget() {
        worker.Start();
        worker.Run([&] {
            target = std::make_unique<Counter>();
            target->CreateHandle();
        });
    }
    ~WorkerTarget() {
        worker.Run([&] { target.reset(); });
    }
    HWND Hwnd() const { return target->GetSafeHwnd(); }

    Worker worker;
    std::unique_ptr<Counter> target;
};

// Posts a batch to a target of a worker thread and waits until the worker has handled it.
void BM_PostCrossThread(benchmark::State& state) {
    WorkerTarget remote;
    const HWND hwnd = remote.Hwnd();
    long expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            PostMessage(hwnd, MSG_COUNT, WPARAM(i), 0);
        expected += kBatch;
        while (remote.target->count.load(std::memory_order_acquire) < expected)
            std::this_thread::yield();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PostCrossThread)->UseRealTime();

// One send to a worker's target and its answer.
void BM_SendRoundTrip(benchmark::State& state) {
    WorkerTarget remote;
    const HWND hwnd = remote.Hwnd();
    for (auto _ : state)
        if (SendMessage(hwnd, MSG_COUNT, 0, 0) != 1) state.SkipWithError("wrong answer");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendRoundTrip)->UseRealTime();

// The bare reference's message: a posted event carrying its number.
class BareMessage : public QEvent {
public:
    static QEvent::Type Kind() {
        static const auto kind = QEvent::Type(QEvent::registerEventType());
        return kind;
    }
    explicit BareMessage(WPARAM number) : QEvent(Kind()), wParam(number) {}
    WPARAM wParam;
};

// The bare reference's target: counts the messages it is given.
class BareCounter : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() != BareMessage::Kind()) return QObject::event(e);
        benchmark::DoNotOptimize(static_cast<BareMessage*>(e)->wParam);
        count.fetch_add(1, std::memory_order_release);
        return true;
    }
    LRESULT Count() {
        count.fetch_add(1, std::memory_order_release);
        return 1;
    }
    std::atomic<long> count{0};
};

void BM_BarePostSameThread(benchmark::State& state) {
    BareCounter target;
    long expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            QCoreApplication::postEvent(&target, new BareMessage(WPARAM(i)));
        expected += kBatch;
        while (target.count.load(std::memory_order_acquire) < expected)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_BarePostSameThread);

// A counting target living on a thread that runs Qt's event loop.
struct BareWorkerTarget {
    BareWorkerTarget() {
        target.moveToThread(&thread);
        thread.start();
    }
    ~BareWorkerTarget() {
        thread.quit();
        thread.wait();
    }
    BareCounter target;
    QThread thread;
};

void BM_BarePostCrossThread(benchmark::State& state) {
    BareWorkerTarget remote;
    long expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            QCoreApplication::postEvent(&remote.target, new BareMessage(WPARAM(i)));
        expected += kBatch;
        while (remote.target.count.load(std::memory_order_acquire) < expected)
            std::this_thread::yield();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_BarePostCrossThread)->UseRealTime();

void BM_BareSendRoundTrip(benchmark::State& state) {
    BareWorkerTarget remote;
    BareCounter* target = &remote.target;
    for (auto _ : state) {
        LRESULT answer = 0;
        QMetaObject::invokeMethod(
            target, [target] { return target->Count(); }, Qt::BlockingQueuedConnection, &answer);
        if (answer != 1) state.SkipWithError("wrong answer");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareSendRoundTrip)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
