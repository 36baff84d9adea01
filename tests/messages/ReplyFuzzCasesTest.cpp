// Host replies of the kinds the fuzzing of the whole interactive path found faults with, played
// again through the same path: each is handled without undefined behaviour, and every message
// block comes back to its pool.

#include "tests/messages/ReplyPathFixture.h"

#include "protocol/TransCodes.h"
#include "tests/messages/ConfirmationMessages.h"
#include "tests/responses/TradeStorm.h"

namespace {

using ReplyFuzzCasesTest = ReplyPathFixture;

constexpr uint8_t kFramed = 0, kPacked = 1, kUnframed = 2;

} // namespace

TEST_F(ReplyFuzzCasesTest, HostileRepliesAreHandledAndGiveEveryBlockBack) {
    OrderMessage order = msgtest::DayBuy(2073, 1, 86400 + 3600);
    order.dOrderNumber = ToWire(1.0);
    order.lToken = ToWire(kToken);
    const QByteArray confirmed = feed::ChunkBytes(kFramed, OnWire(order));
    // Fills at the ends of the numbers' range: the remaining quantity plus the fill, and a fill
    // below zero.
    TradeMessage overflowing = TradeStorm::Fill(1, 101, 1);
    overflowing.lTotalVolRemaining = ToWire(INT32_MAX);
    overflowing.lFillQty = ToWire(INT32_MAX);
    TradeMessage negative = TradeStorm::Fill(1, 102, 2);
    negative.lFillQty = ToWire(INT32_MIN);
    // An order priced at the most negative number, whose buy price has no negation.
    OrderMessage lowest = msgtest::DayBuy(2074, 1, 86400 + 3700);
    lowest.dOrderNumber = ToWire(1.0);
    lowest.lToken = ToWire(kToken);
    lowest.lPrice = ToWire(INT32_MIN);
    const struct {
        const char* what;
        QByteArray input;
    } cases[] = {
        {"a fill whose remaining quantity overflows",
         confirmed + feed::ChunkBytes(kFramed, OnWire(overflowing))},
        {"a fill below zero", confirmed + feed::ChunkBytes(kFramed, OnWire(negative))},
        {"a modification at the lowest price",
         confirmed + feed::ChunkBytes(kFramed, OnWire(lowest))},
        {"a packet that claims more messages than it holds",
         feed::ChunkBytes(kPacked, QByteArray(1, char(200)) + OnWire(order))},
        {"bytes without a frame", feed::ChunkBytes(kUnframed, QByteArray(64, char(0x7F)))},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Play(c.input)) << c.what;
        EXPECT_TRUE(BlocksBack()) << c.what << ": " << BlocksStillOut() << " blocks out";
    }
}

// The answers printed as slips of every kind (a give-up result, an accepted exercise) give their
// blocks back once the print relay has taken them.
TEST_F(ReplyFuzzCasesTest, AnswersPrintedAsSlipsGiveTheirBlocksBack) {
    const auto message = [](int16_t code, int length) {
        QByteArray m(length, '\0');
        Wire::PutU16(reinterpret_cast<uint8_t*>(m.data()) + offsetof(MessageHeader, transCode),
                     uint16_t(code));
        Wire::PutU16(reinterpret_cast<uint8_t*>(m.data()) + offsetof(MessageHeader, length),
                     uint16_t(length));
        return m;
    };
    const struct {
        const char* what;
        QByteArray input;
    } cases[] = {
        {"a give-up result", Framed(message(TransCode::GiveUpResult4502, 122))},
        {"an accepted exercise", Framed(message(TransCode::ExPlConfirmed, 160))},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Play(c.input)) << c.what;
        EXPECT_TRUE(BlocksBack()) << c.what << ": " << BlocksStillOut() << " blocks out";
    }
}
