#pragma once

// What the broadcast end-to-end tests share: a worker thread taking the threads' part (its own
// database tasks, the relays and the broadcast subscription window under their kinds), the
// broadcast network window it opens on a loopback port of the test's own, and the simulator
// broadcasting a scenario to it.

#include "tests/marketwatch/MarketWatchLiveTestSupport.h"

#include "comm/BcastNetworkWnd.h"
#include "comm/BcastRelayWnd.h"
#include "comm/BcastSubscriptionWnd.h"
#include "comm/NetworkSite.h"
#include "tests/comm/FreePort.h"
#include "tests/hostsim/ScenarioFiles.h"
#include "tools/hostsim/HostSimulator.h"

#include <memory>

namespace mwtest {

class BcastEndToEndTest : public MarketWatchLiveTest {
protected:
    // Starts the worker with its databases, relays and subscription window, and takes a port
    // of the run's own.
    bool StartWorker() {
        if (!worker.Start()) return false;
        worker.Run([&] {
            Open(DbFiles::kCommonDbName, -1);
            Open(kUser, 1);
            subscription.reset(new win::Final<CBcastSubscriptionWnd>);
            relay.reset(new win::Final<CBcastRelayWnd>);
            tickerRelay.reset(new win::Final<CTickerRelayWnd>);
            for (win::CMsgTarget* t :
                 {subscription.get(), static_cast<win::CMsgTarget*>(relay.get()),
                  static_cast<win::CMsgTarget*>(tickerRelay.get())})
                t->CreateHandle();
        });
        gApp.m_WindowKinds.Register(kWndBcastSubscription, subscription.get());
        gApp.m_WindowKinds.Register(kWndBcastRelay, relay.get());
        gApp.m_WindowKinds.Register(kWndTickerThreadHandler, tickerRelay.get());
        port = nettest::FreeUdpPort().setting;
        return true;
    }
    // Closes the worker's windows and databases, stops it and takes the sites back.
    void StopWorker() {
        worker.Run([&] {
            network.reset();
            subscription.reset();
            relay.reset();
            tickerRelay.reset();
            for (DbTaskBlock& b : CurrentThreadTasks()->blocks)
                if (b.task) gLocalDB->CloseDatabase(0, &b);
        });
        worker.Stop();
        SetSubscriptionSite(nullptr);
        SetNetworkSite(nullptr);
    }
    // Opens the broadcast network window on the worker once what the GUI thread posted to the
    // worker has reached it (the subscriptions come before the broadcast). A message sent to the
    // worker is handled before the ones posted to it, so the worker first runs its posted ones.
    void OpenNetwork() {
        worker.Run([] { wintest::DeliverPosted(); });
        worker.Run([&] {
            network = CreateBcastNetworkWnd(kMarketCD, gApp.m_TxRouting.Tables(), 'S',
                                            {QStringLiteral("UDP"), QStringLiteral("239.194.8.11"),
                                             port, QStringLiteral("127.0.0.1")},
                                            QByteArray("\x01\x06", 2));
        });
    }
    // The simulator broadcasts a scenario to the network window's group and port.
    bool Broadcast(const char* scenario) {
        sim.Load(LoadScenario(scenario));
        return sim.StartBroadcast(QHostAddress(QStringLiteral("239.194.8.11")), port);
    }

    wintest::Worker worker;
    std::unique_ptr<win::CMsgTarget> subscription, relay, tickerRelay;
    std::unique_ptr<CBcastNetworkWnd> network;
    CHostSimulator sim;
    QString port;
};

} // namespace mwtest
