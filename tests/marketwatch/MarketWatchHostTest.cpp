// A market watch against the exchange simulator: the quote request of a new row goes out paced,
// and the reply's prices are kept by the store window.

#include "tests/marketwatch/MarketWatchTestSupport.h"

#include "comm/InteractiveNetworkWnd.h"
#include "comm/NetworkSite.h"
#include "tests/hostsim/ScenarioFiles.h"
#include "tools/hostsim/HostSimulator.h"

using namespace mwtest;

namespace {

class MarketWatchHostTest : public MarketWatchTest {
protected:
    void SetUp() override {
        MarketWatchTest::SetUp();
        gApp.InstallNetworkSite();
        sim.Load(LoadScenario("market-watch-quote.txt"));
        ASSERT_TRUE(sim.Listen());
        ASSERT_TRUE(worker.Start());
        const QString port = QString::number(sim.InteractivePort());
        worker.Run([&] {
            window =
                CreateInteractiveNetworkWnd(kMarketCD, gApp.m_TxRouting.Tables(),
                                            {QStringLiteral("TCP"), QStringLiteral("127.0.0.1"),
                                             port, QStringLiteral("0.0.0.0")});
        });
        // As after logon: the host has invited requests.
        gHandler.SetInvitationCount(kMarketCD, 5);
    }
    void TearDown() override {
        worker.Run([&] { window.reset(); });
        worker.Stop();
        SetNetworkSite(nullptr);
        MarketWatchTest::TearDown();
    }
    int QuoteRequests() const {
        int n = 0;
        for (const SimRequest& r : sim.Requests())
            n += r.code == 1130;
        return n;
    }

    CHostSimulator sim;
    wintest::Worker worker;
    std::unique_ptr<CInteractiveNetworkWnd> window;
};

} // namespace

TEST_F(MarketWatchHostTest, AQuoteRequestIsPacedAndItsReplyKeptByTheStoreWindow) {
    OpenStore();
    CMarketWatch* watch = OpenWatch();
    ASSERT_EQ(watch->AddContractRow(KeyOf(kFuture), 0, 0, 1, 0, nullptr), 0);
    ASSERT_EQ(watch->AddContractRow(KeyOf(kOption), 1, 0, 1, 0, nullptr), 0);

    // The row is stored with the row at once; the host's reply brings its prices.
    MwRowRecord row{};
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            return gLocalDB->GetSubSectorRecord({kFuture, 1, {}, 0}, &row, kMarketCD) == 0 &&
                   row.column11 != 0;
        },
        10000));
    EXPECT_EQ(row.column9, 500);
    EXPECT_EQ(row.column11, 823450000);
    EXPECT_EQ(row.column14, 300);
    EXPECT_EQ(row.column12, 823550000);
    EXPECT_EQ(row.column15, 823500000);
    EXPECT_EQ(row.column25, 12000);
    EXPECT_EQ(row.status[0], '#');
    EXPECT_EQ(row.status[1], ' ');
    EXPECT_STREQ(row.symbol, "USDINR"); // the texts come from the contract

    // The second add came within the refresh interval: one request reached the host.
    EXPECT_EQ(QuoteRequests(), 1);
    const QByteArray request = sim.Requests().front().message;
    ASSERT_EQ(request.size(), 46);
    EXPECT_EQ(request.mid(40, 6), QByteArray::fromHex("000088b90001"));
    EXPECT_TRUE(sim.ProtocolErrors().isEmpty());
    EXPECT_TRUE(Boxes().empty());
}
