// An exercise entry against the exchange simulator, through the program's link and its message
// area: the host records the request (4001) and confirms it (4002); the message window shows
// both answers' lines and the confirmed request is stored once.

#include "posttrade/ExPlMsgFormatter.h"
#include "tests/posttrade/PostTradeLinkFixture.h"
#include "tests/platform/WinTestSupport.h"

namespace {

class ExPlEndToEndTest : public PostTradeLinkTest {
protected:
    void Connect() { ConnectTo("expl-replies.txt", 1); }

    wintest::Watchdog watchdog{"the exercise entry"};
};

} // namespace

TEST_F(ExPlEndToEndTest, TheHostsAnswersReachTheMessageWindowAndTheRequestIsStoredOnce) {
    Connect();
    if (HasFatalFailure()) return;

    ExPlCriteria criteria{};
    SetFieldText(criteria.instrument, "OPTCUR");
    SetFieldText(criteria.symbol, "USDINR");
    SetFieldText(criteria.expiry, "28JAN2026");
    SetFieldText(criteria.strike, "2.0014");
    SetFieldText(criteria.optionType, "CE");
    SetFieldText(criteria.account, "ACC1");
    SetFieldText(criteria.tradingMember, "TM001");
    SetFieldText(criteria.participant, "TM001");
    SetFieldText(criteria.userId, "7");
    SetFieldText(criteria.branch, "3");
    criteria.explKind = 1;
    criteria.quantity = 50;
    criteria.proCli = ExPlPro::kClient;
    criteria.exerciseChoice = 1;
    CExPlMsgFormatter offline; // the offline entry's way: an explicit contract token
    ASSERT_TRUE(
        wintest::PumpUntil([&] { return offline.SendExPlRequest(criteria, 4000, 5001); }, 20000));

    const CMessageRing& ring = Window(0)->Ring();
    ASSERT_TRUE(wintest::PumpUntil([&] { return ring.Count() >= 4; }, 20000))
        << sim.Log().join(QLatin1Char('\n')).toStdString();
    Settle();
    const QByteArray request = "Exercise E7001   50 OPTCUR USDINR 28JAN2026 2.0014 CE N market For "
                               "TM001 ";
    // Newest first: the confirmation's two lines, then the 4001's.
    EXPECT_TRUE(ring.Line(0).endsWith("\t\tUsr 7   Br 3  For CLI ACC1 CONFIRMED"))
        << ring.Line(0).toStdString();
    EXPECT_TRUE(ring.Line(1).endsWith(request)) << ring.Line(1).toStdString();
    EXPECT_EQ(ring.Line(1).indexOf("M/C :"), 10);
    EXPECT_TRUE(ring.Line(2).endsWith("\t\tUsr 7   Br 3  For CLI ACC1 REQUESTED"))
        << ring.Line(2).toStdString();
    EXPECT_TRUE(ring.Line(3).endsWith(request)) << ring.Line(3).toStdString();

    std::vector<ExPlRecord> stored;
    ASSERT_TRUE(wintest::PumpUntil([&] { return gLocalDB->GetExPlInfo(stored) == 0; }, 20000));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].explNumber, 7001);
    EXPECT_EQ(stored[0].kind, 1);
    EXPECT_EQ(stored[0].requestType, 1);
    EXPECT_EQ(stored[0].token, 5001);
    EXPECT_EQ(stored[0].quantity, 50);
    EXPECT_EQ(sim.Requests().size(), 1);
    EXPECT_TRUE(sim.Mismatches().isEmpty()) << sim.Mismatches().join('\n').toStdString();
}
