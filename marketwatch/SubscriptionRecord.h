#pragma once

// Stand-in until the broadcast subscription is built: the record a market watch hands to the
// broadcast subscription window with message 1268, one per contract row. It is made on the heap
// and belongs to the subscription window once posted; that window declares it when it is built.

#include <cstdint>
#include <vector>

struct SubscriptionRecord {
    int32_t marketKind = 1;
    int32_t expiry = 0; // host time
    int32_t strike = 0; // units of 1e-7
    char optionType[3] = {};
    int32_t lastTradedPrice = 0; // kept by the subscription window
    int32_t openInterest = 0;    // kept by the subscription window for an asset token
    int32_t assetToken = 0;
    std::vector<int32_t> dependents; // filled by the subscription window
    int32_t marketWatchId = 0;
    int32_t fromMarketWatch = 0;
    char instrument[7] = {};
};
