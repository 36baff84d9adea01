#pragma once

// The data side of the options chain: the contracts of one option series from the local
// database, the strike ladder with the call and the put of each strike, and which contracts
// are live.

#include "comm/BcastDelivery.h"
#include "localdb/SecurityRecords.h"
#include "platform/win/Win.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

// The strikes of one series, ascending (units of 1e-7), with the call and the put contract of
// each strike. A strike may have neither: its row stays empty. Built for one build and dropped
// once the rows are filled.
struct StrikeLadder {
    std::vector<int32_t> strikes;
    std::unordered_map<int32_t, ContractRecord> calls;
    std::unordered_map<int32_t, ContractRecord> puts;
};

// What one relayed broadcast changed, for the window to paint. Prices are in units of 1e-7.
struct ChainDepthUpdate {
    int32_t token = 0;
    int32_t tradedQuantity = 0;
    int32_t bidQuantity = 0;
    double bidPrice = 0;
    int32_t offerQuantity = 0;
    double offerPrice = 0;
    double lastPrice = 0;         // -1 for book code 2, which carries no trade
    double impliedVolatility = 0; // percent; -1 when the relay computed none
    int32_t bookCode = 0;
    double change = 0; // last price less the previous close
};
struct ChainWatchUpdate {
    int32_t token = 0;
    int32_t bidQuantity = 0;
    double bidPrice = 0;
    int32_t offerQuantity = 0;
    double offerPrice = 0;
    double lastPrice = 0;
    int32_t openInterest = 0;
    double impliedVolatility = 0;
};
struct ChainOpenInterestUpdate {
    int32_t token = 0;
    int32_t openInterest = 0;
};
struct ChainUnderlyingUpdate {
    int32_t token = 0;
    int32_t price = 0;
    std::vector<std::pair<int32_t, double>> volatilities; // by contract token
};

// A contract's values when its row is filled. Prices in rupees, the volatility in percent;
// -1 for a volatility or an open interest there is none of.
struct ChainRowValues {
    double lastPrice = 0;
    int32_t tradedQuantity = 0;
    int32_t bidQuantity = 0;
    double bidPrice = 0;
    double offerPrice = 0;
    int32_t offerQuantity = 0;
    double impliedVolatility = -1;
    int32_t openInterest = -1;
};

class COptionChainModel {
public:
    enum UpdateKind {
        NoUpdate = -1,
        UnderlyingUpdate = 0,
        DepthUpdate = 1,
        WatchUpdate = 2,
        OpenInterestUpdate = 3
    };

    // The lists keep room for the most records one message carries, so that taking a
    // broadcast allocates nothing.
    COptionChainModel();

    // A broadcast the subscription window relayed (1225): the delivery and the pooled message,
    // both owned by the model from here on and given back before it answers. Fills the update
    // list of the message's kind; a message whose record count overstates its length, or of
    // another code or market, changes nothing.
    void TakeBroadcast(win::WPARAM delivery, win::LPARAM block);

    // The chain's asset and its future, set when the rows are filled, 0 when none.
    void SetChainTokens(int32_t underlying, int32_t futures) {
        m_nUnderlyingToken = underlying;
        m_nFuturesToken = futures;
    }
    int32_t UnderlyingToken() const { return m_nUnderlyingToken; }
    int32_t FuturesToken() const { return m_nFuturesToken; }

    // What the last broadcast taken changed.
    int LastUpdateKind() const { return m_nUpdateKind; }
    bool Updated() const { return m_bUpdated; }
    bool FutureChanged() const { return m_bFutureChanged; }
    double FuturePrice() const { return m_dFuturePrice; }
    const std::vector<ChainDepthUpdate>& DepthUpdates() const { return m_Depth; }
    const std::vector<ChainWatchUpdate>& WatchUpdates() const { return m_Watch; }
    const std::vector<ChainOpenInterestUpdate>& OpenInterestUpdates() const {
        return m_OpenInterest;
    }
    const ChainUnderlyingUpdate& UnderlyingUpdateValues() const { return m_Underlying; }

    // The option instruments of the local database (ids above 1000), by name and id, in the
    // database's order. 0 when the database holds no instrument (the list is left as it was).
    static int LoadInstruments(std::vector<std::pair<QString, int>>& list);

    // Whether the header names a series: an instrument, a symbol that is not the "SYMBOL"
    // placeholder and that the local database holds, and an expiry that is not "DDMMMYYYY".
    static bool IsHeaderUsable(QByteArrayView instrument, QByteArrayView symbol,
                               QByteArrayView expiry);

    // Every contract of the instrument and symbol (both as prefixes) expiring on the day of
    // the "DDMMMYYYY" text, in key order. 1 when the query ran (the list may be empty), 0 when
    // the text is no date or the query failed.
    static int QueryContracts(std::vector<ContractRecord>& list, QByteArrayView instrument,
                              QByteArrayView symbol, const char* expiryText);

    // The ladder of the queried contracts of exactly this symbol whose record reads back and
    // that the normal market admits. A contract flagged "1" drops its strike from both sides,
    // as does each later contract of a dropped strike. Of two contracts of one side and strike
    // the later wins. 0 when there is no contract, else 1.
    static int CollectStrikes(const std::vector<ContractRecord>& contracts, QByteArrayView symbol,
                              StrikeLadder& ladder);

    // A contract is live when the normal market admits it, it is not suspended (status 3) and
    // today is not within its no-trading window (start set, started, end unset or later).
    static bool IsContractActive(const ContractRecord* contract);

    // The rates and the formula of the chain's volatility, read once per build: the user's
    // domestic rate when set, else the exchange's; the formula letter ('B' one rate, anything
    // else two); the user's foreign rate of the asset when set, else the asset's own.
    void LoadPricingParameters(int32_t asset);
    char PricingFormula() const { return m_cFormula; }
    int32_t DomesticRate() const { return m_nDomesticRate; }
    int32_t ForeignRate() const { return m_nForeignRate; }

    // The implied volatility in percent of an option at price P against its asset at S
    // (both 1e-7; 0 reads the stored last price), strike K (1e-7), expiring after the host
    // date (0 or less: the contract's own). False when there is no price, no asset price, no
    // option type or no volatility that gives the price (one under what exercise is worth).
    bool ComputeImpliedVolatility(int32_t token, int32_t asset, int32_t P, int32_t S, int32_t K,
                                  QByteArrayView optionType, int32_t date,
                                  double& volatility) const;

    // A contract's stored picture, open interest and volatility; 0 for no contract.
    int GetRowValues(const ContractRecord* contract, ChainRowValues& out) const;

    // The last price of an asset (1e-7): an index's value, else its stored last price; 0 when
    // there is none.
    static int32_t AssetPrice(int32_t asset);

    // The future of the series: instrument "FUT" and the option instrument's last three
    // letters, the symbol and the expiry's day. 0 when there is none.
    static int32_t FindFuturesToken(QByteArrayView instrument, QByteArrayView symbol,
                                    const char* expiryText);
    // The future's stored last price in rupees; 0 when none is stored.
    static double GetFuturePrice(int32_t token);

    // --- subscriptions with the broadcast subscription window (as subscriber 6) ---
    // A contract's broadcasts; the token is remembered until the next release, whether or not
    // the contract is placed on a row.
    void SubscribeContract(const ContractRecord& contract);
    // The chain's index (an underlying token of 1 to 1000) and its future, when there are any.
    void SubscribeUnderlying();
    void SubscribeFuture();
    // Ends every subscription made since the last release - each contract, the index and the
    // future - and clears the two tokens.
    void ReleaseSubscriptions();
    const std::vector<int32_t>& SubscribedTokens() const { return m_Subscribed; }

    // --- the chain's settings, per user of the current market ---
    // The grid's column layout ("column:width" pairs); empty when none is stored.
    static QString ReadColumnSettings();
    static void WriteColumnSettings(const QString& layout);
    // The grid-lines and highlight flags: off only when stored as "FALSE" exactly.
    static int ReadGridLinesSetting();
    static void WriteGridLinesSetting(int on);
    static int ReadHighlightSetting();
    static void WriteHighlightSetting(int on);
    // The screen width when the chain was last closed; 0 when none is stored.
    static int ReadResolutionSetting();
    static void WriteResolutionSetting();

private:
    void TakeDepth(std::span<const uint8_t> m, const std::vector<SubscriptionEntry>& entries);
    void TakeWatch(std::span<const uint8_t> m, const std::vector<SubscriptionEntry>& entries);
    void TakeOpenInterest(std::span<const uint8_t> m);
    void TakeUnderlying(std::span<const uint8_t> m, const std::vector<SubscriptionEntry>& entries);

    char m_cFormula = 0;
    int32_t m_nDomesticRate = 0;
    int32_t m_nForeignRate = 0;
    int32_t m_nUnderlyingToken = 0;
    int32_t m_nFuturesToken = 0;
    double m_dFuturePrice = 0;
    ChainUnderlyingUpdate m_Underlying;
    std::vector<ChainDepthUpdate> m_Depth;
    std::vector<ChainWatchUpdate> m_Watch;
    std::vector<ChainOpenInterestUpdate> m_OpenInterest;
    std::vector<int32_t> m_Subscribed;
    int m_nUpdateKind = NoUpdate;
    bool m_bUpdated = false;
    bool m_bFutureChanged = false;
};
