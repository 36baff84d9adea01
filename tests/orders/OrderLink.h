#pragma once

// The exchange simulator's interactive link for end-to-end order tests: the market's network
// window in a worker thread, connected to the simulator, and the host-transaction object wired
// to it as the program installs it at start-up.

#include "comm/InteractiveNetworkWnd.h"
#include "comm/NetworkSite.h"
#include "responses/HostTransaction.h"
#include "shell/AppData.h"
#include "tests/platform/WinTestSupport.h"
#include "tools/hostsim/HostSimulator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

// Listens, starts the link to the simulator and installs the host transaction's inputs; the
// request counter is `counter`.
inline void StartOrderLink(CHostSimulator& sim, wintest::Worker& networkThread,
                           std::unique_ptr<CInteractiveNetworkWnd>& network, int32_t& counter) {
    ASSERT_TRUE(sim.Listen());
    gApp.BuildRoutingTables();
    gApp.InstallNetworkSite();
    ASSERT_TRUE(networkThread.Start());
    const InteractiveLinkProfile profile{QStringLiteral("TCP"), QStringLiteral("127.0.0.1"),
                                         QString::number(sim.InteractivePort()),
                                         QStringLiteral("127.0.0.1")};
    networkThread.Run([&] {
        network = CreateInteractiveNetworkWnd(kMarketCD, gApp.m_TxRouting.Tables(), profile);
        gApp.m_hInteractiveNetworkWnd[kMarketCD] = network->GetSafeHwnd();
    });
    HostTransactionInputs inputs;
    inputs.session = [] {
        const CMarketSession& cd = gApp.m_Sessions[kMarketCD];
        HostSession session;
        session.userId = cd.m_nUserIdCopy;
        session.branchId = cd.m_nBranch;
        session.userType = cd.m_nUserType;
        std::memcpy(session.brokerId, cd.m_szMemberId, 5);
        session.marketWord = cd.m_nTradingParams[0];
        session.batchSending = gApp.m_bOfflineSheetSending.load();
        return session;
    };
    inputs.interactiveWindow = []() -> const win::CMsgTarget* {
        return win::CMsgTarget::FromHandle(gApp.m_hInteractiveNetworkWnd[kMarketCD].load());
    };
    inputs.requestCounter = [&counter] { return counter; };
    inputs.setRequestCounter = [&counter](int32_t n) { counter = n; };
    GetHostTransaction()->SetInputs(std::move(inputs));
}

inline void StopOrderLink(wintest::Worker& networkThread,
                          std::unique_ptr<CInteractiveNetworkWnd>& network) {
    networkThread.Run([&] { network.reset(); });
    networkThread.Stop();
    gApp.m_hInteractiveNetworkWnd[kMarketCD] = 0;
    SetNetworkSite(nullptr);
}
