#pragma once
// The message area behind a real link to the exchange simulator, as a logon makes it: the
// interactive network window on a thread of its own and the reply relay on another, with the
// relay thread's database open. The test loads its scenario, lets `sim` listen and makes the
// area before StartLinkAndRelay; StopLinkAndRelay gives all of it back.

#include "comm/InteractiveNetworkWnd.h"
#include "comm/NetworkSite.h"
#include "messages/ReplyRelayWnd.h"
#include "tests/messages/MessageAreaFixture.h"
#include "tests/platform/WinTestSupport.h"
#include "tools/hostsim/HostSimulator.h"

#include <memory>

class MessageAreaLinkTest : public MessageAreaTest {
protected:
    static constexpr int kRelayThread = 3;

    void StartLinkAndRelay() {
        ASSERT_TRUE(networkThread.Start());
        ASSERT_TRUE(relayThread.Start());
        const InteractiveLinkProfile profile{QStringLiteral("TCP"), QStringLiteral("127.0.0.1"),
                                             QString::number(sim.InteractivePort()),
                                             QStringLiteral("127.0.0.1")};
        networkThread.Run([&] {
            network = CreateInteractiveNetworkWnd(kMarket, gApp.m_TxRouting.Tables(), profile);
            gApp.m_hInteractiveNetworkWnd[kMarket] = network->GetSafeHwnd();
        });
        CMessageFormatter* formatter = Formatter();
        relayThread.Run([&] {
            gApp.SetThreadSlot(kRelayThread, win::GetCurrentThreadId());
            Open(kUser, kMarket);
            gApp.m_bIndividualDbOpen[kRelayThread][kMarket] = 1;
            relay = std::make_unique<win::Final<CReplyRelayWnd>>(formatter);
            relay->CreateHandle();
            relaySlot = gApp.m_WindowKinds.Register(kWndReplyRelay, relay.get());
        });
    }

    void StopLinkAndRelay() {
        relayThread.Run([&] {
            if (relay) gApp.m_WindowKinds.Unregister(kWndReplyRelay, relaySlot);
            relay.reset();
            gLocalDB->CloseDatabase(kMarket, nullptr);
            gApp.m_bIndividualDbOpen[kRelayThread][kMarket] = 0;
        });
        networkThread.Run([&] { network.reset(); });
        relayThread.Stop();
        networkThread.Stop();
        SetNetworkSite(nullptr);
    }

    CHostSimulator sim;
    wintest::Worker networkThread;
    wintest::Worker relayThread;
    std::unique_ptr<CInteractiveNetworkWnd> network;
    std::unique_ptr<win::CMsgTarget> relay;
    int relaySlot = -1;
};
