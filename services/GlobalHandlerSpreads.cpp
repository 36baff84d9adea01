// Derived quotes of two-leg contracts: spread synthetic prices and cross-currency ratios.
#include "services/GlobalHandler.h"
#include "services/SpreadQuote.h"

#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Positions of the wire-order 32-bit fields of the broadcast quote record that the quotes read.
constexpr std::array<qsizetype, 6> kQuoteRecordWireFields = {4, 40, 44, 48, 52, 72};

// a - b of two prices, in 64 bits so that no input can overflow; the field holds 32 bits.
qint32 Difference(qint32 a, qint32 b) {
    return qint32(qint64(a) - qint64(b));
}

double Ratio(qint32 a, qint32 b) {
    return a == 0 || b == 0 ? 0 : double(a) / double(b);
}

} // namespace

void CGlobalHandler::ComputeSpreadQuote(const LegQuotePair& legs, SpreadQuote& quote) const {
    quote.syntheticBuyPrice = Difference(legs.buyPrice2, legs.sellPrice1);
    quote.syntheticBuyQuantity = std::min(legs.buyQuantity2, legs.sellQuantity1);
    quote.syntheticSellPrice = Difference(legs.sellPrice2, legs.buyPrice1);
    quote.syntheticSellQuantity = std::min(legs.sellQuantity2, legs.buyQuantity1);
    quote.buyEdge = Difference(quote.syntheticBuyPrice, legs.spreadSellPrice);
    quote.buyEdgeQuantity = std::min(quote.syntheticBuyQuantity, legs.spreadSellQuantity);
    quote.sellEdge = Difference(legs.spreadBuyPrice, quote.syntheticSellPrice);
    quote.sellEdgeQuantity = std::min(legs.spreadBuyQuantity, quote.syntheticSellQuantity);
}

void CGlobalHandler::ComputeCrossQuote(const LegQuotePair& legs, SpreadQuote& quote) const {
    quote.buyRatio = Ratio(legs.buyPrice1, legs.sellPrice2);
    quote.buyRatioQuantity = std::min(legs.buyQuantity1, legs.sellQuantity2);
    quote.sellRatio = Ratio(legs.sellPrice1, legs.buyPrice2);
    quote.sellRatioQuantity = std::min(legs.sellQuantity1, legs.buyQuantity2);
    quote.lastPriceRatio = Ratio(legs.lastPrice1, legs.lastPrice2);
}

bool CGlobalHandler::SwapQuoteRecordFields(char* record, qsizetype length) const {
    if (record == nullptr || length < kQuoteRecordWireFields.back() + qsizetype(sizeof(quint32)))
        return false;
    for (const qsizetype at : kQuoteRecordWireFields) {
        const quint32 value = qFromBigEndian<quint32>(record + at);
        std::memcpy(record + at, &value, sizeof value);
    }
    return true;
}
