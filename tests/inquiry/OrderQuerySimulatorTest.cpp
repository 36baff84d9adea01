// The outstanding-order engine and its inquiry window against the exchange simulator: the
// requests reach the host as built, and the host's pages come back through the program's routing
// to the inquiry window.

#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "inquiry/OrderQuery.h"
#include "inquiry/OutstandingOrdersInq.h"
#include "protocol/Wire.h"
#include "shell/WindowKinds.h"
#include "tests/inquiry/InquiryTestSupport.h"
#include "tests/shell/SimulatorLink.h"

namespace {

using namespace inqtest;

class OrderQuerySimulatorTest : public InquiryFixture {
protected:
    void SetUp() override {
        InquiryFixture::SetUp();
        CMarketSession& s = gApp.m_Sessions[kMarketCD];
        // A branch manager of the simulator's member asks about a dealer of his branch.
        s.m_nUserType = kUserBrMgr;
        s.m_nBranch = 1;
        std::strcpy(s.m_szMemberId, "ZOVA1");
        Store(Contract(1001, "FUTCUR", "USDINR", Expiry(2024, 1, 29)));
    }
    void TearDown() override {
        m_host.Close();
        CMarketSession& s = gApp.m_Sessions[kMarketCD];
        s.m_nUserType = 0;
        s.m_nBranch = 0;
        std::memset(s.m_szMemberId, 0, sizeof s.m_szMemberId);
        InquiryFixture::TearDown();
    }

    SimulatorLink m_host;
};

} // namespace

TEST_F(OrderQuerySimulatorTest, TwoHostPagesComeBackToTheInquiryWindow) {
    m_host.Connect("outstanding-orders.txt");
    auto window = OpenWindow<RecordingView>(true, kWndOutstandingOrdersInq);

    ContractCriteria contract = Criteria(1001, "FUTCUR", "USDINR", "29JAN2024", "-1", "XX");
    OrderInquiryCriteria criteria{&contract, "ZOVA1", 1, 1001, "ALL", '0', 0};
    CFOOrderQuery query;
    OrderQueryResult result{};
    int32_t error = 0;
    char errorText[129]{};
    // The window hands each reply it received to the engine.
    auto page = [&](size_t answers) {
        EXPECT_TRUE(wintest::PumpUntil([&] { return window->answers.size() == answers; }, 10000));
        result = OrderQueryResult{};
        query.OnReply(window->answers.back().data, error, result, errorText);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(result.buyCount, 1);
        return result.buy[0].OrderNumber;
    };
    ASSERT_EQ(query.Start(&criteria, error, result), 1);
    ASSERT_EQ(error, -1);
    EXPECT_EQ(page(1), 5001);
    EXPECT_EQ(result.buy[0].Price, 745000000);
    EXPECT_STREQ(result.buy[0].AccountNumber, "ACC1");
    EXPECT_EQ(result.buyTotal, 10);
    int changed = 0;
    query.Navigate(OrderQueryKey::kPageDown, result, changed, error, &criteria);
    ASSERT_EQ(error, -1);
    EXPECT_EQ(page(2), 5002);

    // The host saw a first page, then a Page Down from the first page's buy order.
    const QList<SimRequest>& got = m_host.sim.Requests();
    ASSERT_EQ(got.size(), 2);
    EXPECT_TRUE(m_host.sim.Mismatches().isEmpty())
        << m_host.sim.Mismatches().join('\n').toStdString();
    EXPECT_EQ(got[0].message[122], ' ');
    EXPECT_EQ(got[1].message[122], 'D');
    EXPECT_EQ(got[1].message.size(), 150);
    double boundary = 0;
    std::memcpy(&boundary, got[1].message.constData() + 106, sizeof boundary);
    EXPECT_EQ(FromWire(boundary), 5001);
}

// The inquiry window itself against the simulator: a branch manager's inquiry about another
// dealer goes to the host, its first page fills the list, and Page Down shows the next page.
TEST_F(OrderQuerySimulatorTest, TheInquiryWindowPagesThroughTheHostsPages) {
    Store(Instrument(201, "FUTCUR"));
    m_host.Connect("outstanding-orders.txt");
    auto window = OpenWindow<COutstandingOrdersInq>(true);

    window->ShowView(CComInquiryWnd::kOutstandingOrders, nullptr);
    window->Field(COutstandingOrdersInq::kInstrumentField)->setText(QStringLiteral("FUTCUR"));
    window->Field(COutstandingOrdersInq::kSymbolField)->setText(QStringLiteral("USDINR"));
    window->Field(COutstandingOrdersInq::kExpiryField)->setText(QStringLiteral("29JAN2024"));
    // The manager names the dealer whose orders are wanted.
    window->Field(COutstandingOrdersInq::kDealerField)->setText(QStringLiteral("1001"));
    window->Submit();
    CGGrid* buys = window->Grid(COutstandingOrdersInq::kBuyGridId);
    auto firstBuy = [&] { return buys->GetItemText(0, 5).trimmed(); };
    ASSERT_TRUE(wintest::PumpUntil([&] { return firstBuy() == "5001"; }, 10000));
    EXPECT_EQ(window->GetDisplayState(), COutstandingOrdersInq::kListShown);
    EXPECT_EQ(window->Grid(COutstandingOrdersInq::kBuyTotalGridId)->GetItemText(0, 1), "10");
    window->OnPageKey(OrderQueryKey::kPageDown);
    ASSERT_TRUE(wintest::PumpUntil([&] { return firstBuy() == "5002"; }, 10000));
    EXPECT_EQ(m_host.sim.Requests().size(), 2);
    EXPECT_TRUE(m_host.sim.Mismatches().isEmpty())
        << m_host.sim.Mismatches().join('\n').toStdString();
}
