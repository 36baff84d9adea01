// Throughput of the window-message layer: posts handled per second on the posting thread and
// on another thread, and the round trip of a send to another thread.

#include "platform/win/MessageQueue.h"
#include "platform/win/MsgTarget.h"
#include "platform/win/UIThread.h"
#include "platform/win/WinMessages.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <atomic>
#include <benchmark/benchmark.h>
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
        benchmark::DoNotOptimize(SendMessage(hwnd, MSG_COUNT, 0, 0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendRoundTrip)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
