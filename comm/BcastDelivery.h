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
#include <mutex>
#include <span>
#include <unordered_map>
#include <utility>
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

// The market pictures (7208) and ticker records (7202) that join a delivery to a market watch
// while it waits in the queue: the latest picture of each contract and market kind, with the
// entry list of the broadcast that brought it and the index of its entry there, the latest
// derived quote of each pair, and the latest ticker record of each contract and market kind. The
// subscription window adds to them until the market watch takes them or the delivery is freed
// unread; from then on the window posts a new delivery. Both sides hold the lock.
class CJoinedPictures {
public:
    // The bytes kept of a record: a currency-derivatives record whole, a capital-market one
    // (192 bytes) with zeros behind it.
    static constexpr size_t kRecordBytes = 214;
    // A ticker record of the currency-derivatives market, its numbers in local order.
    static constexpr size_t kTickerBytes = 26;
    using Ticker = std::array<uint8_t, kTickerBytes>;
    struct Picture {
        std::array<uint8_t, kRecordBytes> record{};
        std::shared_ptr<const std::vector<SubscriptionEntry>> entries;
        size_t entry = 0;
    };
    // A record of a broadcast to join: its contract, market kind, bytes and entry.
    struct Record {
        int32_t token = 0;
        int32_t kind = 0;
        std::span<const uint8_t> bytes;
        size_t entry = 0;
    };
    struct Taken {
        std::vector<Picture> pictures; // in the order their contracts first came
        std::vector<DerivedQuote> quotes;
        std::vector<Ticker> tickers; // in the order their contracts first came
    };

    // Adds the records of a broadcast (with the broadcast's entry list) and its quotes (null
    // for none); false, with nothing added, once the pictures were taken.
    bool Join(std::span<const Record> records,
              const std::shared_ptr<const std::vector<SubscriptionEntry>>& entries,
              const std::vector<DerivedQuote>* quotes);
    // Adds ticker records (kTickerBytes each, local order); false, with nothing added, once the
    // pictures were taken.
    bool JoinTickers(std::span<const uint8_t> records);
    // Takes what joined; later joins are refused. Taking again gives nothing.
    Taken Take();

private:
    std::mutex m_Lock;
    bool m_bTaken = false; // the members below under m_Lock
    Taken m_Joined;
    std::unordered_map<int64_t, size_t> m_PictureAt;         // by token and kind
    std::map<std::pair<int32_t, int32_t>, size_t> m_QuoteAt; // by the pair's tokens
    std::unordered_map<int64_t, size_t> m_TickerAt;          // by token and kind
};

// The lists are shared by the deliveries of one broadcast to several windows, and never
// changed once posted.
struct BcastDelivery {
    BcastDelivery() = default;
    BcastDelivery(const BcastDelivery&) = delete;
    BcastDelivery& operator=(const BcastDelivery&) = delete;
    // However the delivery ends, nothing joins it afterwards.
    ~BcastDelivery() {
        if (joined) joined->Take();
    }
    std::shared_ptr<const std::vector<SubscriptionEntry>> entries; // null: derived quotes only
    std::shared_ptr<const std::vector<DerivedQuote>> quotes;       // null: none
    int16_t market = 0;
    // A 7208 or 7202 to a market watch: the pictures and ticker records of later broadcasts that
    // joined it while it was queued; null for none.
    std::shared_ptr<CJoinedPictures> joined;
};

// The index of the first entry of the contract and market kind in the list, -1 for none.
inline int FindSubscription(int32_t token, int32_t kind,
                            const std::vector<SubscriptionEntry>* list) {
    if (!list) return -1;
    for (size_t i = 0; i < list->size(); ++i)
        if ((*list)[i].token == token && (*list)[i].marketKind == kind) return int(i);
    return -1;
}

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
