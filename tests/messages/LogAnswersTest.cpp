// The order log's and the trade log's answers through the whole interactive path: a log takes an
// order confirmation, a fill or the host's closing of the order only once the local database holds
// it, and never one whose store the database refused.

#include "tests/messages/ReplyPathFixture.h"

#include "localdb/RecordKeys.h"
#include "platform/fault/FaultInjection.h"
#include "tests/messages/ConfirmationMessages.h"
#include "tests/messages/LogStandIn.h"

namespace {

using LogAnswersTest = ReplyPathFixture;

TEST_F(LogAnswersTest, ALogTakesAnAnswerOnlyOnceItIsStored) {
    fault::ScopedReset reset;
    win::Final<LogStandIn> trades(CReplyDispatcher::kPrevTradesListKind);
    win::Final<LogStandIn> orders(CReplyDispatcher::kOutstandingListKind);
    // The network window finds the logs of the application too.
    SetSiteWindow(CReplyDispatcher::kPrevTradesListKind, trades.GetSafeHwnd());
    SetSiteWindow(CReplyDispatcher::kOutstandingListKind, orders.GetSafeHwnd());
    const auto confirmed = [](double number, int32_t time) {
        OrderMessage m = msgtest::DayBuy(2073, 1, time);
        m.dOrderNumber = ToWire(number);
        m.lToken = ToWire(kToken);
        return m;
    };
    const struct {
        const char* what;
        bool refused; // every commit of the local database fails
        double order;
        int32_t fill;
    } cases[] = {
        {"stored", false, 11, 501},
        {"refused by the local database", true, 12, 502},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t tradesBefore = trades.taken.size(), ordersBefore = orders.taken.size();
        if (c.refused) fault::FailOnCall("db.commit", 1, 1000000);
        OrderMessage closed = confirmed(c.order, 86400 + 62);
        closed.header.transCode = 2231;
        closed.header.errorCode = 16677;
        ASSERT_TRUE(Play(Framed(OnWire(confirmed(c.order, 86400 + 60))) +
                         Framed(OnWire(msgtest::Bought(c.order, c.fill, 86400 + 61))) +
                         Framed(OnWire(closed))));
        // The relay has applied the closing once the message area shows it (told not stored
        // when it was refused); what it passed on to the logs came before.
        const QByteArray closing =
            c.refused ? "Quick cancellation result not stored" : "cancelled by the system.";
        ASSERT_TRUE(wintest::PumpUntil([&] {
            const CMessageRing& ring = Window(0)->Ring();
            for (int back = 0; back < ring.Count(); ++back)
                if (ring.Line(back).contains(closing)) return true;
            return false;
        }));
        fault::Reset();
        Settle();
        const std::vector<LogStandIn::Taken> tradeLog(trades.taken.begin() + long(tradesBefore),
                                                      trades.taken.end());
        const std::vector<LogStandIn::Taken> orderLog(orders.taken.begin() + long(ordersBefore),
                                                      orders.taken.end());
        if (c.refused) {
            EXPECT_TRUE(tradeLog.empty());
            EXPECT_TRUE(orderLog.empty());
            continue;
        }
        // The order log takes the order, its fill and its closing, the trade log the fill: each
        // held by the database as the log takes it.
        ASSERT_EQ(orderLog.size(), 3u);
        EXPECT_EQ(orderLog[0].code, 2073);
        EXPECT_EQ(orderLog[1].code, 2222);
        EXPECT_EQ(orderLog[2].code, 2231);
        ASSERT_EQ(tradeLog.size(), 1u);
        EXPECT_EQ(tradeLog[0].code, 2222);
        for (const LogStandIn::Taken& t : orderLog)
            EXPECT_TRUE(t.stored) << t.code;
        EXPECT_TRUE(tradeLog[0].stored);
    }
}

} // namespace
