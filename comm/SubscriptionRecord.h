#pragma once

// What a market watch or the options chain hands to the broadcast subscription window for one
// contract (message 1268). The request's fixed fields travel in a message block, copied by the
// sender (CBcastSubscriptionWnd::PostContract): a post the window never takes, because it went
// first, gives its block back like any other. The window keeps a record per (token, market kind)
// and fills the price, open-interest and dependents fields.

#include <cstdint>
#include <type_traits>
#include <vector>

struct SubscriptionRequest {
    int32_t marketKind = 1;  // 1 to 4
    int32_t expiry = 0;      // host time
    int32_t strike = 0;      // units of 1e-7
    char optionType[3] = {}; // "XX" for a future
    int32_t assetToken = 0;
    int32_t marketWatchId = 0;
    int32_t fromMarketWatch = 0;
    char instrument[7] = {};
};
static_assert(std::is_trivially_copyable_v<SubscriptionRequest>);

struct SubscriptionRecord : SubscriptionRequest {
    int32_t lastTradedPrice = 0;     // units of 1e-7; kept by the subscription window
    int32_t openInterest = 0;        // an asset token's last open interest
    std::vector<int32_t> dependents; // tokens of the contracts whose asset this entry is
};
