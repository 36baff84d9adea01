#pragma once

// The inputs a pricing window prices an option of an asset with: the pricing model, and the
// volatility and interest rates, each the exchange's (from the asset records) or the user's own
// (from the user's settings), as the user's settings choose.

#include <cstdint>

class CLocalDBInterface;

struct PricingInputs {
    char model = 'B'; // 'B' Black and Scholes, 'G' Garman Kohlhagen
    // Each value with whether it is the user's own, which is kept in other units than the
    // exchange's: volatility in 1e-4, rates in hundredths of a percent.
    int32_t volatility = 0;
    bool customVolatility = false;
    int32_t foreignRate = 0;
    bool customForeignRate = false;
    int32_t domesticRate = 0;
    bool customDomesticRate = false;
};

// A value whose record is missing counts as 0 from the exchange; a custom choice whose asset has
// no values of the user's own falls back to the exchange's.
PricingInputs ChoosePricingInputs(CLocalDBInterface& db, int32_t assetToken);
