// The Net Position sheet against the exchange simulator: the 1771 requests go out through the
// program's link, the simulator answers each by its last token, and the 1772 replies come back
// through the routing to the sheet, which lists them once the host's list ends.

#include "platform/win/DialogItems.h"
#include "positions/NetPosSheet.h"
#include "shell/WindowKinds.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/positions/NetPosFixture.h"
#include "tests/shell/SimulatorLink.h"

#include <QListWidget>
#include <QPushButton>

TEST_F(NetPosFixture, TheHostsPagesReachTheSheetThroughTheLink) {
    SimulatorLink link;
    link.Connect("net-position.txt");
    if (HasFatalFailure()) return;
    Session().m_nMemberCategory = 3;

    win::Final<CNetPosSheet> sheet(QStringLiteral("Net Position"), nullptr, 0);
    sheet.CreateHandle();
    const int index = gApp.m_WindowKinds.Register(kWndNetPosition, &sheet);
    gApp.m_WindowKinds.SetFree(kWndNetPosition, index, false);
    sheet.Prepare();
    ASSERT_NE(sheet.Page(), nullptr);
    sheet.Page()->Run([](CNetPosEngineFO& e) {
        e.Page()[NetPosCtl::kTradingMember].text = QStringLiteral("M1234");
    });
    sheet.findChild<QPushButton*>(win::DialogItemName(NetPosCtl::kRefresh))->click();

    auto* list = sheet.findChild<QListWidget*>(win::DialogItemName(NetPosCtl::kList));
    ASSERT_TRUE(wintest::PumpUntil([&] { return list->count() == 9; }, 10000))
        << sheet.Page()->Engine().Page()[NetPosCtl::kStatus].text.toStdString();
    EXPECT_EQ(list->item(1)->text().trimmed(), QStringLiteral("5        0.00"));
    EXPECT_EQ(list->item(4)->text().trimmed(), QStringLiteral("-3       -0.25"));
    EXPECT_EQ(list->item(6)->text().trimmed(), QStringLiteral("FUTCUR USDINR     25FEB2026"));
    EXPECT_EQ(list->item(7)->text().trimmed(), QStringLiteral("2        0.13"));

    const QList<SimRequest>& got = link.sim.Requests();
    ASSERT_EQ(got.size(), 3);
    EXPECT_TRUE(link.sim.Mismatches().isEmpty()) << link.sim.Mismatches().join('\n').toStdString();
    gApp.m_WindowKinds.SetFree(kWndNetPosition, index, true);
    gApp.m_WindowKinds.Unregister(kWndNetPosition, index);
    link.Close();
}
