#pragma once

// What the broadcast subscription window hands to the market watches and the options chain with
// a broadcast: the entries of the subscribed contracts it concerns, with the values the
// exchange does not send, and the derived quotes of spread and cross-currency pairs. The
// receiver owns the delivery (wParam of 1225 and 1625) and the pooled message copy (lParam).

#include "platform/win/Win.h"
#include "services/SpreadQuote.h"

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

// The lists are shared by the deliveries of one broadcast to several windows, and never
// changed once posted.
struct BcastDelivery {
    std::shared_ptr<const std::vector<SubscriptionEntry>> entries; // null: derived quotes only
    std::shared_ptr<const std::vector<DerivedQuote>> quotes;       // null: none
    int16_t market = 0;
};

// Gives back what a receiver of 1225 or 1625 owns: the delivery (wParam) and the pooled message
// copy (lParam). Either may be 0.
void ReleaseDelivery(win::WPARAM delivery, win::LPARAM block);

// The market kind a market type of a market-picture record serves: 1 and 2 regular, 5 odd lot,
// 6 spot, 7 auction; 0 for none.
inline int32_t KindOfMarketType(int32_t type) {
    switch (type) {
    case 1:
    case 2:
        return 1;
    case 5:
        return 2;
    case 6:
        return 3;
    case 7:
        return 4;
    default:
        return 0;
    }
}

// The derived quote of a spread or cross-currency pair from its computed quote; the tokens,
// kind and spread value are the quote's own.
inline DerivedQuote DerivedQuoteOf(const SpreadQuote& q) {
    DerivedQuote d;
    d.firstToken = q.token1;
    d.secondToken = q.token2;
    d.kind = kSpreadQuoteKind;
    d.spreadValue = q.lastPriceDifference;
    d.buyPrice2 = q.syntheticBuyPrice;
    d.buyQuantity2 = q.syntheticBuyQuantity;
    d.sellPrice2 = q.syntheticSellPrice;
    d.sellQuantity2 = q.syntheticSellQuantity;
    d.buyPrice3 = q.buyEdge;
    d.buyQuantity3 = q.buyEdgeQuantity;
    d.sellPrice3 = q.sellEdge;
    d.sellQuantity3 = q.sellEdgeQuantity;
    d.crossBuyPrice = q.buyRatio;
    d.crossBuyQuantity = q.buyRatioQuantity;
    d.crossSellPrice = q.sellRatio;
    d.crossSellQuantity = q.sellRatioQuantity;
    d.crossLastPrice = q.lastPriceRatio;
    return d;
}
