#pragma once

// The broadcast thread of the benchmarks that take broadcasts through the program's windows: the
// session those windows read, a worker thread with the local databases open on it, the windows
// known by their kinds, and the broadcast thread (thread 5) with its subscription window and
// broadcast relay.

#include "bench/BenchDatabases.h"
#include "comm/BcastRelayWnd.h"
#include "comm/BcastSubscriptionWnd.h"
#include "services/ExchangeTime.h"
#include "shell/AppData.h"
#include "shell/WindowKinds.h"
#include "tests/platform/WinTestSupport.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The session the broadcast path reads: user 7 logged on to the currency-derivatives market, its
// logs on drive D, the paths and the network site installed, the exchange's clock at its start,
// and the futures' asset at its deal price.
inline void StageBroadcastSession(int32_t assetPrice) {
    gApp.m_Sessions[kMarketCD].m_nUserId = 7;
    gApp.m_nCurrentMarket = kMarketCD;
    for (CConfigStore& store : gApp.m_ConfigStores)
        SetFieldText(store.m_Profile.LogDrive, "D");
    gApp.InstallPathInputs();
    gApp.InstallNetworkSite();
    ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray(); }});
    StageFuturesAsset(assetPrice);
}

// A worker thread of the program's, with the user's local databases open on it.
class BenchDbWorker : public wintest::Worker {
public:
    explicit BenchDbWorker(const char* user) : m_user(user) {}

protected:
    bool InitInstance() override {
        return gLocalDB->OpenDatabase("", "", 0, DbFiles::kCommonDbName, "s", "worker", "", -1,
                                      nullptr) == 0 &&
               gLocalDB->OpenDatabase("", "", 0, m_user, "s", "workerU", "", 1, nullptr) == 0;
    }

private:
    const char* m_user;
};

// The windows of a stage known by their kinds: each made known as it is made, all forgotten
// before any of them goes.
class WindowsByKind {
public:
    // Made on the calling thread and known by its kind.
    template <class Window> std::unique_ptr<Window> Make(int kind) {
        std::unique_ptr<Window> window = std::make_unique<win::Final<Window>>();
        window->CreateHandle();
        Add(kind, window.get());
        return window;
    }
    void Add(int kind, win::CMsgTarget* window) {
        m_slots.emplace_back(kind, gApp.m_WindowKinds.Register(kind, window));
    }
    void Forget() {
        for (const auto& [kind, slot] : m_slots)
            gApp.m_WindowKinds.Unregister(kind, slot);
        m_slots.clear();
    }

private:
    std::vector<std::pair<int, int>> m_slots; // the kinds and slots; made on one thread at a time
};

// The broadcast thread (thread 5) with the subscription window and the broadcast relay.
struct BcastRelayThread {
    explicit BcastRelayThread(const char* user) : thread(user) {}

    bool Start(WindowsByKind& windows) {
        if (!thread.Start()) return false;
        thread.Run([&] {
            subscription = windows.Make<CBcastSubscriptionWnd>(kWndBcastSubscription);
            relay = windows.Make<CBcastRelayWnd>(kWndBcastRelay);
        });
        return true;
    }
    // Whether the subscription window has an entry of each of `count` contracts from `first`.
    bool Subscribed(int32_t first, int count) {
        bool all = true;
        thread.Run([&] {
            for (int i = 0; i < count; ++i)
                all = all && subscription && subscription->FindEntry(first + i, 1);
        });
        return all;
    }
    // Once the windows are forgotten: they go on their thread (`before` runs there first), then
    // the thread ends.
    void Stop(const std::function<void()>& before = {}) {
        thread.Run([&] {
            if (before) before();
            relay.reset();
            subscription.reset();
        });
        thread.Stop();
    }

    BenchDbWorker thread;
    std::unique_ptr<CBcastSubscriptionWnd> subscription;
    std::unique_ptr<CBcastRelayWnd> relay;
};
