#pragma once

// What a market watch or the options chain hands to the broadcast subscription window for one
// contract (message 1268): made on the heap, owned by the window once posted. The window keeps
// a copy per (token, market kind) and fills the price, open-interest and dependents fields.

#include <cstdint>
#include <vector>

struct SubscriptionRecord {
    int32_t marketKind = 1;      // 1 to 4
    int32_t expiry = 0;          // host time
    int32_t strike = 0;          // units of 1e-7
    char optionType[3] = {};     // "XX" for a future
    int32_t lastTradedPrice = 0; // units of 1e-7; kept by the subscription window
    int32_t openInterest = 0;    // an asset token's last open interest
    int32_t assetToken = 0;
    std::vector<int32_t> dependents; // tokens of the contracts whose asset this entry is
    int32_t marketWatchId = 0;
    int32_t fromMarketWatch = 0;
    char instrument[7] = {};
};
