// What the order answers leave in the records when the host's messages do not come once and in
// order: an answer seen before (the message area's download replays the answers after the last
// message it kept) changes nothing, a database that refuses an answer is tried again and one it
// still refuses is told, and fills confirmed before their order stay with it.

#include "platform/fault/FaultInjection.h"
#include "tests/responses/ConfirmationFixture.h"

#include <functional>

namespace {

// One host message and the operation the message area runs for it.
struct Answer {
    HostTxOp op;
    QByteArray bytes;
};

class OrderAnswerStoresTest : public ConfirmationFixture {
protected:
    // The record the message area is left with after the answer.
    MessageRecord Apply(const Answer& a) {
        MessageRecord r{};
        r.lineCount = 2;
        QByteArray bytes = a.bytes;
        m_host.Format(a.op, bytes, r, {});
        return r;
    }

    static Answer Confirmed(double number) {
        return {HostTxOp::FormatOrderConfirmation, Bytes(OrderMsg(2073, number))};
    }
    // The order now for `quantity`, changed at host time `time`.
    static Answer Modified(double number, int32_t quantity, int32_t time) {
        OrderMessage m = OrderMsg(2074, number);
        m.lVolume = m.lTotalVolRemaining = ToWire(quantity);
        m.lLastModified = ToWire(time);
        return {HostTxOp::FormatOrderModification, Bytes(m)};
    }
    static Answer Cancelled(double number) {
        return {HostTxOp::FormatOrderCancellation, Bytes(OrderMsg(2075, number))};
    }
    static Answer CancelledBySystem(double number) {
        return {HostTxOp::FormatSystemCancellation, Bytes(OrderMsg(9002, number))};
    }
    static Answer Filled(double number, int32_t fillNumber, int32_t quantity, int32_t left) {
        return {HostTxOp::FormatTradeConfirmation, Bytes(Fill(number, fillNumber, quantity, left))};
    }
};

} // namespace

TEST_F(OrderAnswerStoresTest, AnAnswerSeenBeforeChangesNothing) {
    using Answers = std::function<std::vector<Answer>(double)>;
    const struct {
        const char* name;
        Answers answers; // of one order, as they came
        size_t replayed; // the one that comes again
    } cases[] = {
        {"a modification after its order filled",
         [](double n) -> std::vector<Answer> {
             return {Confirmed(n), Modified(n, 60, 5100), Filled(n, int32_t(n) * 10, 60, 0)};
         },
         1},
        {"a modification after a part of its order filled",
         [](double n) -> std::vector<Answer> {
             return {Confirmed(n), Modified(n, 60, 5100), Filled(n, int32_t(n) * 10, 20, 40)};
         },
         1},
        {"a modification after a later one",
         [](double n) -> std::vector<Answer> {
             return {Confirmed(n), Modified(n, 60, 5100), Modified(n, 80, 5200)};
         },
         1},
        {"the order's last modification",
         [](double n) -> std::vector<Answer> {
             return {Confirmed(n), Modified(n, 60, 5100)};
         },
         1},
        {"a cancellation",
         [](double n) -> std::vector<Answer> {
             return {Confirmed(n), Cancelled(n)};
         },
         1},
        {"a cancellation by the system after a part fill",
         [](double n) -> std::vector<Answer> {
             return {Confirmed(n), Filled(n, int32_t(n) * 10, 30, 70), CancelledBySystem(n)};
         },
         2},
        {"a cancellation by the system after the dealer's",
         [](double n) -> std::vector<Answer> {
             return {Confirmed(n), Cancelled(n), CancelledBySystem(n)};
         },
         2},
    };
    double number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Answer> answers = c.answers(++number);
        for (const Answer& a : answers)
            Apply(a);
        const QByteArray before = Image();
        const MessageRecord r = Apply(answers[c.replayed]);
        EXPECT_EQ(Image(), before);
        EXPECT_EQ(r.lineCount, 2);
        EXPECT_NE(r.lines[1][0], '\0'); // the answer is still shown
    }
    for (const auto& [order, count] : CurrentCounts())
        EXPECT_EQ(count, 1) << order;

    // A genuine change back to an earlier quantity is a new state.
    Apply(Modified(3, 60, 5300));
    EXPECT_EQ(Current(3).lVolume, 60);
}

TEST_F(OrderAnswerStoresTest, ARefusedAnswerIsTriedAgainAndOneStillRefusedIsTold) {
    const struct {
        const char* name;
        Answer answer;
        std::vector<State> chain; // of order 1234 once the answer is stored
        const char* said;         // in the line
        const char* logged;       // in the application log
    } cases[] = {
        {"a confirmation", Confirmed(1234), {{1, 1}}, "Order", "The confirmation"},
        {"a modification",
         Modified(1234, 60, 5100),
         {{1, 0}, {2, 1}},
         "Modification",
         "The modification"},
        {"a cancellation", Cancelled(1234), {{1, 0}, {5, 1}}, "Cancellation", "The cancellation"},
        {"a cancellation by the system",
         CancelledBySystem(1234),
         {{1, 0}, {5, 1}},
         "Cancellation",
         "The system cancellation"},
    };
    fault::ScopedReset reset;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fresh = [&] {
            ASSERT_EQ(zdb::Initialize(Block(kSlot).task, Block(kSlot).dbn), zdb::kOkay);
            if (c.answer.op != HostTxOp::FormatOrderConfirmation)
                Store(Order(1234, OrderKind::kEntered, LatestStatus::kCurrent));
        };

        // The first commit fails: the answer is stored on the next attempt.
        fresh();
        fault::FailOnCall("db.commit", 1);
        MessageRecord r = Apply(c.answer);
        EXPECT_EQ(Chain(1234), c.chain);
        EXPECT_EQ(r.lineCount, 2);

        // Refused on every attempt: nothing half-written, and the line and the log say so.
        fresh();
        const QByteArray before = Image();
        {
            LockHeldElsewhere refused(IdvRec::ORDER_TRADE, LockHeldElsewhere::Writing, kSlot);
            r = Apply(c.answer);
        }
        EXPECT_EQ(Image(), before);
        EXPECT_EQ(r.lineCount, 3);
        EXPECT_EQ(Line(r, 2),
                  "\t\t" + std::string(c.said) + " not stored: the local database refused it.\t");
        EXPECT_TRUE(Log().contains(QByteArray(c.logged) +
                                   " of order 1234 could not be stored in the local database."));
        // The host's answer when it comes again is stored.
        Apply(c.answer);
        EXPECT_EQ(Chain(1234), c.chain);
    }
}

TEST_F(OrderAnswerStoresTest, AFillConfirmedBeforeItsOrderStaysWithIt) {
    // 30 and then 20 of the order of 100 traded before the host confirms the order.
    Apply(Filled(1234, 501, 30, 70));
    Apply(Filled(1234, 502, 20, 50));
    Apply(Confirmed(1234));
    EXPECT_EQ(Chain(1234), (std::vector<State>{{11, 2}, {11, 2}, {1, 0}, {3, 0}, {3, 1}}));
    const OrderTradeRecord now = Current(1234);
    EXPECT_EQ(now.lVolume, 100);
    EXPECT_EQ(now.lTotalVolRemaining, 50);
    EXPECT_EQ(now.lVolFilledToday, 50);
    EXPECT_EQ(now.cTradedOrder, '1');

    // Seen again, the confirmation changes nothing; later fills go on from there.
    const QByteArray before = Image();
    Apply(Confirmed(1234));
    EXPECT_EQ(Image(), before);
    Apply(Filled(1234, 503, 50, 0));
    EXPECT_EQ(Current(1234).iOrderTradeStatus, OrderKind::kFullyTraded);
}
