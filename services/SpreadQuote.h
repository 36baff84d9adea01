#pragma once

#include <QtGlobal>

// Working record of a two-leg contract: what the quotes need of both legs' market by price and
// of the spread's own book. Prices in units of 1e-7.
struct LegQuotePair {
    qint32 token1 = 0;
    qint32 token2 = 0;
    qint32 lastPrice1 = 0;
    qint32 lastPrice2 = 0;
    qint32 lastQuantity1 = 0;
    qint32 lastQuantity2 = 0;
    qint32 lastPriceDifference = 0; // leg 2's last traded price - leg 1's
    qint32 buyPrice1 = 0;
    qint32 buyQuantity1 = 0;
    qint32 sellPrice1 = 0;
    qint32 sellQuantity1 = 0;
    qint32 buyPrice2 = 0;
    qint32 buyQuantity2 = 0;
    qint32 sellPrice2 = 0;
    qint32 sellQuantity2 = 0;
    qint32 spreadBuyQuantity = 0;
    qint32 spreadBuyPrice = 0;
    qint32 spreadSellQuantity = 0;
    qint32 spreadSellPrice = 0;
};

// Kinds of the two-leg rows a quote is made for.
inline constexpr qint32 kSpreadQuoteKind = 5;
inline constexpr qint32 kCrossQuoteKind = 7;

// The derived quote of a spread row (kind 5) or a cross-currency row (kind 7) of the market
// watch. Fields the row's kind does not compute stay 0.
struct SpreadQuote {
    qint32 token1 = 0;
    qint32 token2 = 0;
    qint32 kind = 0;
    qint32 lastPriceDifference = 0;
    // Spread rows.
    qint32 syntheticBuyPrice = 0;
    qint32 syntheticBuyQuantity = 0;
    qint32 syntheticSellPrice = 0;
    qint32 syntheticSellQuantity = 0;
    qint32 buyEdge = 0; // synthetic buy over the spread book's best sell
    qint32 buyEdgeQuantity = 0;
    qint32 sellEdge = 0; // the spread book's best buy over the synthetic sell
    qint32 sellEdgeQuantity = 0;
    // Cross-currency rows.
    double buyRatio = 0;
    qint32 buyRatioQuantity = 0;
    double sellRatio = 0;
    qint32 sellRatioQuantity = 0;
    double lastPriceRatio = 0;
};
