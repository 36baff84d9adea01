// The activity log against the exchange simulator: a branch manager asks for another user's
// activities; the 1050 reaches the host as built, the 1051 comes back through the program's
// routing to the window, and Page Down brings the host's second page.

#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "orderbook/ActivityLogInq.h"
#include "platform/win/VirtualKeys.h"
#include "shell/WindowKinds.h"
#include "tests/inquiry/InquiryTestSupport.h"
#include "tests/shell/SimulatorLink.h"

#include <cstring>
#include <memory>

namespace {

using namespace inqtest;
using ActivityLogSimulatorW = CActivityLogInq;

class ActivityLogSimulatorTest : public InquiryFixture {
protected:
    void SetUp() override {
        InquiryFixture::SetUp();
        CMarketSession& s = gApp.m_Sessions[kMarketCD];
        s.m_nUserType = kUserBrMgr;
        s.m_nBranch = 3;
        std::strcpy(s.m_szMemberId, "M0001");
        Store(Instrument(201, "FUTCUR"));
        Store(Contract(5001, "FUTCUR", "USDINR", Expiry(2022, 1, 27)));
    }
    void TearDown() override {
        SetNetworkSite(nullptr);
        CMarketSession& s = gApp.m_Sessions[kMarketCD];
        s.m_nUserType = 0;
        s.m_nBranch = 0;
        std::memset(s.m_szMemberId, 0, sizeof s.m_szMemberId);
        InquiryFixture::TearDown();
    }
    // The log of USDINR 27JAN2022 asked for about another user of the branch.
    std::unique_ptr<ActivityLogSimulatorW> AskAbout(const char* dealer) {
        auto w = OpenWindow<ActivityLogSimulatorW>(false);
        w->resize(1024, 145);
        w->ShowView(ActivityLogSimulatorW::kOpenParameter, nullptr);
        w->Field(ActivityLogSimulatorW::kSymbolField)->setText(QStringLiteral("USDINR"));
        w->Field(ActivityLogSimulatorW::kExpiryField)->setText(QStringLiteral("27JAN2022"));
        w->Field(ActivityLogSimulatorW::kDealerField)->setText(QString::fromLatin1(dealer));
        w->Submit();
        return w;
    }
};

TEST_F(ActivityLogSimulatorTest, AManagerPagesAnotherUsersActivitiesFromTheHost) {
    SimulatorLink host;
    host.Connect("activity-log.txt");
    if (HasFatalFailure()) return;

    auto w = AskAbout("8");
    EXPECT_TRUE(w->AwaitingFirstReply());
    auto cell = [&](int row, int column) { return w->ActivityGrid()->GetItemText(row, column); };
    ASSERT_TRUE(wintest::PumpUntil([&] { return !w->InCriteriaMode(); }, 10000));
    EXPECT_EQ(cell(0, 1), "2001");
    EXPECT_EQ(cell(0, 9), "DAY");
    EXPECT_EQ(cell(1, 1), "3000");
    EXPECT_EQ(cell(1, 3), "B");
    EXPECT_EQ(cell(1, 9), "9001");
    EXPECT_TRUE(cell(1, 8).startsWith("74.5")) << cell(1, 8).toStdString();

    w->OnPageKey(win::VK_NEXT);
    ASSERT_TRUE(wintest::PumpUntil([&] { return cell(0, 1) == "2002"; }, 10000));

    const QList<SimRequest>& got = host.sim.Requests();
    ASSERT_EQ(got.size(), 2);
    EXPECT_TRUE(host.sim.Mismatches().isEmpty()) << host.sim.Mismatches().join('\n').toStdString();
    EXPECT_EQ(got[0].message[86], 'H');
    EXPECT_EQ(got[1].message[86], 'D');
    // 'D' goes on from the last row: order 3000 and its key.
    EXPECT_EQ(got[1].message.mid(70, 16).toHex(), "40a77000000000004b45593030303032");

    host.Close();
}

// The run command's exchange answers another user's log with the day of its dealer: his order's
// entry and its trade; the page after it is empty.
TEST_F(ActivityLogSimulatorTest, TheRunCommandsExchangeShowsTheDayOfItsDealer) {
    SimulatorLink host;
    host.Connect("activity-of-the-day.txt");
    if (HasFatalFailure()) return;

    auto w = AskAbout("1001");
    auto cell = [&](int row, int column) { return w->ActivityGrid()->GetItemText(row, column); };
    ASSERT_TRUE(wintest::PumpUntil([&] { return !w->InCriteriaMode(); }, 10000));
    EXPECT_EQ(cell(0, 0), "1001");
    EXPECT_EQ(cell(0, 1), "1100000000000001");
    EXPECT_EQ(cell(0, 3), "B");
    EXPECT_EQ(cell(0, 7), "1000");
    EXPECT_TRUE(cell(0, 8).startsWith("83.25")) << cell(0, 8).toStdString();
    EXPECT_EQ(cell(0, 9), "DAY");
    EXPECT_EQ(cell(1, 9), "1");
    EXPECT_TRUE(cell(1, 8).startsWith("83.25")) << cell(1, 8).toStdString();

    w->OnPageKey(win::VK_NEXT);
    ASSERT_TRUE(wintest::PumpUntil([&] { return w->StatusLine() == "End of list"; }, 10000));
    EXPECT_EQ(cell(0, 1), "1100000000000001");
    host.Close();
}

} // namespace
