#pragma once

// The post-trade windows against the exchange simulator: the link, the message area and the relay
// that formats the answers, as a logon makes them, with the post-trade makers installed.

#include "posttrade/PostTrade.h"
#include "protocol/FieldText.h"
#include "services/GlobalHandler.h"
#include "tests/hostsim/ScenarioFiles.h"
#include "tests/messages/MessageAreaLinkFixture.h"

class PostTradeLinkTest : public MessageAreaLinkTest {
protected:
    void TearDown() override {
        StopLinkAndRelay();
        RemovePostTrade();
        MessageAreaTest::TearDown();
    }

    // Linked to the simulator playing `scenario`, signed on as member TM001 of `memberCategory`.
    void ConnectTo(const char* scenario, int memberCategory) {
        sim.Load(LoadScenario(scenario));
        ASSERT_TRUE(sim.Listen());
        gApp.BuildRoutingTables();
        gApp.InstallNetworkSite();
        InstallPostTrade();
        MakeArea();
        CMarketSession& session = gApp.m_Sessions[kMarket];
        SetFieldText(session.m_szMemberId, "TM001");
        session.m_nMemberCategory = memberCategory;
        gHandler.AddContractDecimals(5001, "USDINR", 4);
        ASSERT_NO_FATAL_FAILURE(StartLinkAndRelay());
    }
};
