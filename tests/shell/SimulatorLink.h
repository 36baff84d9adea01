#pragma once

// The currency-derivatives interactive link against the exchange simulator: the simulator plays
// one of the shipped scenario files on loopback and the program's link, made on a worker thread
// with the routing tables and network site start-up installs, connects to it.

#include "comm/InteractiveNetworkWnd.h"
#include "comm/NetworkSite.h"
#include "shell/AppData.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/support/SourceTree.h"
#include "tools/hostsim/HostSimulator.h"

#include <gtest/gtest.h>

#include <memory>

class SimulatorLink {
public:
    ~SimulatorLink() { Close(); }

    // A scenario that does not load, or a simulator or worker that does not start, fails the
    // test.
    void Connect(const char* scenarioFile) {
        Scenario scenario;
        QString error;
        ASSERT_TRUE(scenario.LoadFile(
            SourcePath("tools/hostsim/scenarios/") + QLatin1String(scenarioFile), &error))
            << error.toStdString();
        sim.Load(scenario);
        ASSERT_TRUE(sim.Listen());
        gApp.BuildRoutingTables();
        gApp.InstallNetworkSite();
        ASSERT_TRUE(m_worker.Start());
        const InteractiveLinkProfile profile{QStringLiteral("TCP"), QStringLiteral("127.0.0.1"),
                                             QString::number(sim.InteractivePort()),
                                             QStringLiteral("0.0.0.0")};
        m_worker.Run(
            [&] { m_link = CreateInteractiveNetworkWnd(1, gApp.m_TxRouting.Tables(), profile); });
    }
    // Ends the link on its thread, stops the thread and takes the network site back.
    void Close() {
        if (m_link) m_worker.Run([&] { m_link.reset(); });
        m_worker.Stop();
        SetNetworkSite(nullptr);
    }

    CHostSimulator sim; // outlives the link

private:
    wintest::Worker m_worker;
    std::unique_ptr<CInteractiveNetworkWnd> m_link;
};
