#pragma once

// What the broadcast subscription window hands to the market watches and the options chain with
// a broadcast: the entries of the subscribed contracts it concerns, with the values the
// exchange does not send, and the derived quotes of spread and cross-currency pairs. The
// receiver owns the delivery (wParam of 1225 and 1625) and the pooled message copy (lParam).

#include "platform/win/Win.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// Implied volatility (percent), delta, gamma, theta, vega, rho of an option; the cost of carry
// of a future in the first.
using ComputedValues = std::array<double, 6>;

struct SubscriptionEntry {
    int32_t token = 0;
    int32_t marketKind = 0;
    int32_t openInterestChange = 0;             // code 7130
    double percentChange = 0;                   // from the previous close
    std::map<int32_t, ComputedValues> computed; // by contract token
    int16_t status = 0;                         // security status of the entry's market kind
    int16_t secondStatus = 0;                   // 1 while today is within the security's dates
    double ltpYield = 0; // of an interest-rate future or a government-security asset
};

// Prices in units of 1e-7 but for the cross prices, which are plain ratios.
struct DerivedQuote {
    int32_t firstToken = 0;
    int32_t secondToken = 0;
    int32_t kind = 0; // 5
    int32_t spreadValue = 0;
    int32_t unused = 0;
    // Leg type 2: the synthetic prices of the legs; leg type 3: their edge over the spread book.
    int32_t buyPrice2 = 0;
    int32_t buyQuantity2 = 0;
    int32_t sellPrice2 = 0;
    int32_t sellQuantity2 = 0;
    int32_t buyPrice3 = 0;
    int32_t buyQuantity3 = 0;
    int32_t sellPrice3 = 0;
    int32_t sellQuantity3 = 0;
    int32_t spreadValid = 0;
    double crossBuyPrice = 0;
    int32_t crossBuyQuantity = 0;
    double crossSellPrice = 0;
    int32_t crossSellQuantity = 0;
    double crossLastPrice = 0;
};

struct BcastDelivery {
    std::unique_ptr<std::vector<SubscriptionEntry>> entries; // null: derived quotes only
    std::unique_ptr<std::vector<DerivedQuote>> quotes;       // null: none
    int16_t market = 0;
};

// Gives back what a receiver of 1225 or 1625 owns: the delivery (wParam) and the pooled message
// copy (lParam). Either may be 0.
void ReleaseDelivery(win::WPARAM delivery, win::LPARAM block);
