// Quotes of two-leg contracts from the books the local database keeps, and the value of an
// asset from its market picture or its contract.
#include "localdb/GlobalHandlerDB.h"

#include "localdb/LocalDB.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/SecurityRecords.h"
#include "services/GlobalHandler.h"
#include "services/MbpRecords.h"
#include "services/SpreadQuote.h"

#include <QtEndian>

namespace {

// Two-leg quotes are built for contracts only; tokens up to 1000 are assets.
constexpr qint32 kGlobalHandlerDBSpreadsLastAssetToken = 1000;
constexpr double kGlobalHandlerDBSpreadsPriceUnit = 1e-7;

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
    // In 64 bits, so that no two prices overflow; the field holds 32 bits.
    legs.lastPriceDifference = qint32(qint64(legs.lastPrice2) - qint64(legs.lastPrice1));
    return legs;
}

void StampQuote(const LegQuotePair& legs, qint32 kind, SpreadQuote& quote) {
    quote.token1 = legs.token1;
    quote.token2 = legs.token2;
    quote.kind = kind;
    quote.lastPriceDifference = legs.lastPriceDifference;
}

} // namespace

int CGlobalHandlerDB::BuildSpreadQuote(qint32 token1, qint32 token2, SpreadQuote* quote) const {
    if (token1 <= kGlobalHandlerDBSpreadsLastAssetToken ||
        token2 <= kGlobalHandlerDBSpreadsLastAssetToken || quote == nullptr)
        return 0;
    LegQuotePair legs = ReadLegs(token1, token2);
    SpreadMbpView book{};
    if (gLocalDB->GetSpdMktInfoRecord(token1, token2, &book) == 0) {
        legs.spreadBuyQuantity = book.buy[0].quantity;
        legs.spreadBuyPrice = book.buy[0].priceDifference;
        legs.spreadSellQuantity = book.sell[0].quantity;
        legs.spreadSellPrice = book.sell[0].priceDifference;
    }
    *quote = SpreadQuote{};
    m_handler.ComputeSpreadQuote(legs, *quote);
    StampQuote(legs, kSpreadQuoteKind, *quote);
    return 1;
}

int CGlobalHandlerDB::BuildCrossQuote(qint32 token1, qint32 token2, SpreadQuote* quote) const {
    if (token1 <= kGlobalHandlerDBSpreadsLastAssetToken ||
        token2 <= kGlobalHandlerDBSpreadsLastAssetToken || quote == nullptr)
        return 0;
    const LegQuotePair legs = ReadLegs(token1, token2);
    *quote = SpreadQuote{};
    m_handler.ComputeCrossQuote(legs, *quote);
    StampQuote(legs, kCrossQuoteKind, *quote);
    return 1;
}

int CGlobalHandlerDB::ComputeAssetValue(qint32 token, double a, double* value, double b,
                                        double c) const {
    double p = 0;
    MktInfoRecord picture{};
    ContractRecord contract{};
    if (gLocalDB->GetMktInfoRecordByAsset(token, &picture) == 0 && picture.lastTradedPrice > 0)
        p = picture.lastTradedPrice * kGlobalHandlerDBSpreadsPriceUnit;
    else if (gLocalDB->GetSecRecordByToken(token, &contract) == 0)
        p = contract.faceValue * kGlobalHandlerDBSpreadsPriceUnit;
    else
        return 0;
    if (value != nullptr) *value = a * b * (p + c * kGlobalHandlerDBSpreadsPriceUnit) + p * a * b;
    return 1;
}
