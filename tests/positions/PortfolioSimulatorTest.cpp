// The portfolio's participant query against the exchange simulator: the 1771 requests go out
// through the program's link, the simulator answers each by its last token, and the 1772
// replies come back through the routing to the monitor's window kind, whose engine turns them
// into rows until the host's list ends.

#include "platform/win/MsgTarget.h"
#include "services/Messages.h"
#include "shell/WindowKinds.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/positions/PortfolioFixture.h"
#include "tests/shell/SimulatorLink.h"

namespace {

// What the monitor does with its window's 1225 messages.
class MonitorWindow : public win::CMsgTarget {
public:
    MonitorWindow() {
        OnMessage(Msg::HostMessage, [this](win::WPARAM w, win::LPARAM l) {
            const auto block = static_cast<intptr_t>(l);
            uint8_t* data = nullptr;
            if (gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) && data) {
                const int length = int(win::HIWORD(static_cast<std::uint32_t>(w)));
                result = engine.OnNetPositionReply(
                    QByteArrayView(reinterpret_cast<const char*>(data), length), text, rows);
            }
            gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
            return 1;
        });
    }
    CPortfolioEngine engine;
    PositionRowArray rows;
    QString text;
    int result = -2; // no page yet
};

TEST_F(PortfolioFixture, AParticipantsPositionsComeFromTheHost) {
    SimulatorLink link;
    link.Connect("portfolio-participant.txt");
    if (HasFatalFailure()) return;
    Session().m_nHostInquiry = 1;

    win::Final<MonitorWindow> monitor;
    monitor.CreateHandle();
    const int index = gApp.m_WindowKinds.Register(kWndPortfolioMonitor, &monitor);
    gApp.m_WindowKinds.SetFree(kWndPortfolioMonitor, index, false);

    PositionCriteria criteria;
    criteria.kind = kPositionsParticipant;
    criteria.branchId = 3;
    criteria.userId = 7;
    criteria.participant = "P0001";
    PositionMap map;
    EXPECT_EQ(monitor.engine.CollectTodayPositions(criteria, map), 1);
    ASSERT_TRUE(wintest::PumpUntil([&] { return monitor.result == 1; }, 10000))
        << monitor.text.toStdString();

    ASSERT_EQ(monitor.rows.size(), 2u);
    EXPECT_EQ(monitor.rows[0].expiry, "28JAN2026");
    EXPECT_EQ(monitor.rows[0].netQty, 5);
    EXPECT_DOUBLE_EQ(monitor.rows[0].netValue, 2.0);
    EXPECT_EQ(monitor.rows[1].expiry, "25FEB2026");
    EXPECT_DOUBLE_EQ(monitor.rows[1].netValue, 12500);
    pdb->lastPrices[1004] = 830000000;
    monitor.engine.ValueHostRow(monitor.rows[1], kModelBlackScholes, 725, 0, "SPOT");
    EXPECT_NEAR(monitor.rows[1].profitLoss, 12500 + 2 * 83.0 * 1000, 1e-6);

    const QList<SimRequest>& got = link.sim.Requests();
    ASSERT_EQ(got.size(), 3);
    EXPECT_TRUE(link.sim.Mismatches().isEmpty()) << link.sim.Mismatches().join('\n').toStdString();
    gApp.m_WindowKinds.SetFree(kWndPortfolioMonitor, index, true);
    gApp.m_WindowKinds.Unregister(kWndPortfolioMonitor, index);
    link.Close();
}

} // namespace
