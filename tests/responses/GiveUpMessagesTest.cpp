// The key of a give-up request state: the trade and order number of the request answered, each
// in eight bytes of the header.

#include "responses/GiveUpMessages.h"
#include "tests/responses/WireMessage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

// Feeds request states with trade numbers on both sides of INT32_MAX through the reader: up to
// that limit a key comes back, and beyond it none does, rather than a truncated trade number.
TEST(GiveUpMessages, TheRequestStateNamesATradeOnlyWhenItsNumberFits) {
    constexpr uint64_t kOrder = 1000000000000123;
    const struct {
        uint64_t trade;
        bool named;
    } cases[] = {{501, true},
                 {uint64_t(INT32_MAX), true},
                 {uint64_t(INT32_MAX) + 1, false},
                 {uint64_t(1) << 63, false},
                 {std::numeric_limits<uint64_t>::max(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trade);
        const QByteArray state = WireMessage(GiveUpCode::kRequestState, kGiveUpStateLength)
                                     .U64(kGiveUpStateTradeAt, c.trade)
                                     .U64(kGiveUpStateOrderAt, kOrder)
                                     .Bytes();
        const std::optional<GiveUpStateKey> key = ReadGiveUpStateKey(state);
        ASSERT_EQ(key.has_value(), c.named);
        // An empty optional has no key to dereference, so the refused cases end here.
        if (!c.named) continue;
        EXPECT_EQ(uint64_t(key->tradeNumber), c.trade);
        // Exact equality holds because 1000000000000123 is below 2^53, so the double keeps every
        // digit.
        EXPECT_EQ(key->orderNumber, double(kOrder));
    }
}
