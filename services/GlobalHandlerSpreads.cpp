// Derived quotes of two-leg contracts: spread synthetic prices and cross-currency ratios.
#include "localdb/LocalDB.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/SecurityRecords.h"
#include "services/GlobalHandler.h"
#include "services/MbpRecords.h"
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

// Two-leg quotes are built for contracts only; tokens up to 1000 are assets.
constexpr qint32 kLastAssetToken = 1000;
constexpr double kPriceUnit = 1e-7;

// Both legs' last trades and best prices from their regular-lot books in the local database
// (the books keep their depth in wire order); a leg without a book stays at zeros.
LegQuotePair ReadLegs(qint32 token1, qint32 token2) {
    LegQuotePair legs;
    legs.token1 = token1;
    legs.token2 = token2;
    const auto readLeg = [](qint32 token, qint32& lastPrice, qint32& lastQuantity, qint32& buyPrice,
                            qint32& buyQuantity, qint32& sellPrice, qint32& sellQuantity) {
        MbpReply book{};
        if (gLocalDB->GetMBPInfoFO(token, MktInfoBook::Key(1), &book) != 0) return;
        lastQuantity = book.volumeTradedToday;
        lastPrice = book.lastTradedPrice;
        buyQuantity = qFromBigEndian(book.levels[0].quantity);
        buyPrice = qFromBigEndian(book.levels[0].price);
        sellQuantity = qFromBigEndian(book.levels[5].quantity);
        sellPrice = qFromBigEndian(book.levels[5].price);
    };
    readLeg(token1, legs.lastPrice1, legs.lastQuantity1, legs.buyPrice1, legs.buyQuantity1,
            legs.sellPrice1, legs.sellQuantity1);
    readLeg(token2, legs.lastPrice2, legs.lastQuantity2, legs.buyPrice2, legs.buyQuantity2,
            legs.sellPrice2, legs.sellQuantity2);
    legs.lastPriceDifference = Difference(legs.lastPrice2, legs.lastPrice1);
    return legs;
}

void StampQuote(const LegQuotePair& legs, qint32 kind, SpreadQuote& quote) {
    quote.token1 = legs.token1;
    quote.token2 = legs.token2;
    quote.kind = kind;
    quote.lastPriceDifference = legs.lastPriceDifference;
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

int CGlobalHandler::BuildSpreadQuote(qint32 token1, qint32 token2, SpreadQuote* quote) const {
    if (token1 <= kLastAssetToken || token2 <= kLastAssetToken || quote == nullptr) return 0;
    LegQuotePair legs = ReadLegs(token1, token2);
    SpreadMbpView book{};
    if (gLocalDB->GetSpdMktInfoRecord(token1, token2, &book) == 0) {
        legs.spreadBuyQuantity = book.buy[0].quantity;
        legs.spreadBuyPrice = book.buy[0].priceDifference;
        legs.spreadSellQuantity = book.sell[0].quantity;
        legs.spreadSellPrice = book.sell[0].priceDifference;
    }
    *quote = SpreadQuote{};
    ComputeSpreadQuote(legs, *quote);
    StampQuote(legs, kSpreadQuoteKind, *quote);
    return 1;
}

int CGlobalHandler::BuildCrossQuote(qint32 token1, qint32 token2, SpreadQuote* quote) const {
    if (token1 <= kLastAssetToken || token2 <= kLastAssetToken || quote == nullptr) return 0;
    const LegQuotePair legs = ReadLegs(token1, token2);
    *quote = SpreadQuote{};
    ComputeCrossQuote(legs, *quote);
    StampQuote(legs, kCrossQuoteKind, *quote);
    return 1;
}

int CGlobalHandler::ComputeAssetValue(qint32 token, double a, double* value, double b,
                                      double c) const {
    double p = 0;
    MktInfoRecord picture{};
    ContractRecord contract{};
    if (gLocalDB->GetMktInfoRecordByAsset(token, &picture) == 0 && picture.lastTradedPrice > 0)
        p = picture.lastTradedPrice * kPriceUnit;
    else if (gLocalDB->GetSecRecordByToken(token, &contract) == 0)
        p = contract.faceValue * kPriceUnit;
    else
        return 0;
    if (value != nullptr) *value = a * b * (p + c * kPriceUnit) + p * a * b;
    return 1;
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
