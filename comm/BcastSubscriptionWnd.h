#pragma once

// The broadcast subscription window (window kind 24, hidden, in worker thread 5): keeps what
// the market watches (subscribers 1 to 5) and the options chain (subscriber 6) follow - single
// contracts with their assets, spread and cross-currency pairs, assets, the chain's two tokens -
// and the rate settings its option and futures computations use. Only its own thread touches
// the tables: subscribers post their requests, broadcasts arrive in the same queue.
//
// What it hands the market watches and the options chain goes through an outbox per window, so
// that a window behind a burst has a bounded number of broadcasts in its queue: the pictures and
// ticker records for a market watch join the delivery still waiting for it, the latest of each
// contract, and the chain's asset and underlying values go at most once per kChainValueMs each.

#include "comm/BcastDelivery.h"
#include "comm/BcastOutbox.h"
#include "comm/SubscriptionRecord.h"
#include "localdb/SecurityRecords.h"
#include "platform/win/MsgTarget.h"
#include "services/BondDataMap.h"

#include <QByteArray>

#include <chrono>
#include <optional>
#include <span>
#include <string>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

// The running quote of a spread or cross-currency pair; prices in units of 1e-7.
struct SpreadPairRecord {
    int32_t firstToken = 0;
    int32_t secondToken = 0;
    std::array<int32_t, 2> lastPrice{};
    std::array<int32_t, 2> volume{};
    int32_t spreadValue = 0;
    int32_t creator = 0; // subscriber index that made it
    int32_t references = 0;
    std::array<int32_t, 2> buyPrice{};
    std::array<int32_t, 2> buyQuantity{};
    std::array<int32_t, 2> sellPrice{};
    std::array<int32_t, 2> sellQuantity{};
    // The spread contract's own best buy and sell.
    int32_t spreadBuyPrice = 0;
    int32_t spreadBuyQuantity = 0;
    int32_t spreadSellPrice = 0;
    int32_t spreadSellQuantity = 0;
};

class HolidayList;

// What the window needs of the application data, which lives in the shell above this library.
// The shell installs its implementation at start-up; until then (and in tests that install
// none) the defaults answer: no market watch ids, nothing visible, rate 0, switches off, no
// bonds. Called on worker thread 5: an implementation is safe to call from any thread.
class CSubscriptionSite {
public:
    virtual ~CSubscriptionSite();
    // The id (1 to 5) of a market-watch window, 0 for none.
    virtual int MarketWatchId(win::HWND hwnd) const;
    virtual bool IsVisible(win::HWND hwnd) const;
    // The exchange's interest rate of the current market's session (units of 0.0001).
    virtual int32_t ExchangeInterestRate() const;
    // Whether the currency-derivatives session keeps dividends (its first word is set).
    virtual bool DividendsKept() const;
    // The "Enable Implied Volatility" and "Enable Option Greeks" switches.
    virtual bool ImpliedVolatilityOn() const;
    virtual bool GreeksOn() const;
    // The government-security coupon data of an asset.
    virtual std::optional<BondData> Bond(int32_t asset) const;
    // The exchange's holidays, null until they are loaded.
    virtual const HolidayList* Holidays() const;

    // What the relays read of the depth windows and hand the tickers: a market-by-price or
    // treasury-bill window's contract (false when the window has none), the market-by-aggregate
    // window's display mode (1 to 3), the asset market-by-price window's asset token, and one
    // ticker record for the ticker window of its market.
    virtual bool DepthContract(win::HWND hwnd, int32_t& token, int16_t& marketType) const;
    virtual int AggregateMode(win::HWND hwnd) const;
    virtual int32_t DepthAssetToken(win::HWND hwnd) const;
    virtual void HandTickerRecord(win::HWND ticker, std::span<const uint8_t> record, int market);
};

// Installs the site (not owned; it outlives the window). Null restores the defaults.
void SetSubscriptionSite(CSubscriptionSite* site);
CSubscriptionSite& SubscriptionSite();

class CBcastSubscriptionWnd : public win::CMsgTarget {
public:
    static constexpr int kControlId = 24;
    static constexpr int kFirstMarketWatch = 1;
    static constexpr int kLastMarketWatch = 5;
    static constexpr int kOptionChain = 6; // the options chain's subscriber index
    static constexpr int32_t kLastAssetToken = 1000;
    static constexpr int32_t kPairCountMarker = 5; // first word of a pair's counts
    static constexpr char kOneRateModel = 'B';
    // Window kinds of the receivers: the market watches and the options chain.
    static constexpr int kMarketWatchKind = 7;
    static constexpr int kOptionChainKind = 77;
    static constexpr uintptr_t kChainTimerId = 301;
    static constexpr unsigned kChainValueMs = 10;

    // Subscriber counts of a token: the market kind of the last subscription, then one count
    // per subscriber index 1 to 6.
    using Counts = std::array<int32_t, 7>;
    // Asset subscriptions: one count per market-watch id 1 to 5, then the subscription flag.
    using AssetCounts = std::array<int32_t, 6>;

    // Reads the rate settings.
    CBcastSubscriptionWnd();
    ~CBcastSubscriptionWnd() override;

    // Posts 1268 for a contract to the window: the request is copied into a message block,
    // which comes back to its pool however the message ends. False when not posted.
    static bool PostContract(win::HWND window, int32_t token, const SubscriptionRequest& request);

    // The subscription messages, as their handlers take them apart.
    void SubscribeContract(int32_t token, const SubscriptionRecord& record);
    void UnsubscribeContract(int32_t token, int subscriber);
    // counted: a spread pair (subscriber counts kept); a cross-currency pair keeps none.
    void SubscribePair(int subscriber, int32_t first, int32_t second, bool counted);
    void UnsubscribePair(int subscriber, int32_t first, int32_t second, bool counted);
    void SubscribeAsset(int marketWatch, int flag, int32_t asset);
    void UnsubscribeAsset(int marketWatch, int32_t asset);
    void DropAssets(int marketWatch);
    // Empties and reloads the foreign rates, the model letter and the domestic rate.
    void LoadRateSettings();
    // The options chain's followed asset and underlying: set, and clear when the token is the
    // stored one (1 cleared, 0 kept).
    void FollowChainAsset(int32_t asset) { m_nChainAsset = asset; }
    int StopChainAsset(int32_t asset);
    void FollowChainUnderlying(int32_t token) { m_nChainUnderlying = token; }
    int StopChainUnderlying(int32_t token);

    // --- the tables, read by the broadcast handling and the tests ---
    // The entry of (token, market kind), or null.
    SubscriptionRecord* FindEntry(int32_t token, int32_t kind);
    // The first entry of a token, or null.
    SubscriptionRecord* FirstEntry(int32_t token);
    size_t EntryCount() const { return m_nEntryCount; }
    const Counts* SubscriberCounts(int32_t token) const;
    const Counts* PairCounts(int32_t first, int32_t second) const;
    const AssetCounts* AssetSubscription(int32_t asset) const;
    // Pair records filed under a key ("%ld" of a first token or of a negated second token).
    std::vector<SpreadPairRecord*> PairsUnder(const std::string& key) const;
    size_t PairEntryCount() const { return m_Pairs.size(); }
    int32_t ChainAsset() const { return m_nChainAsset; }
    int32_t ChainUnderlying() const { return m_nChainUnderlying; }
    char ModelLetter() const { return m_cModel; }
    int32_t DomesticRate() const { return m_nDomesticRate; }
    // The foreign rate of an asset, 0 when none is known.
    int32_t ForeignRate(int32_t asset) const;

    // A broadcast (1225): market index in the low byte, the pooled message, given back here.
    win::LRESULT OnBroadcast(win::WPARAM wParam, win::LPARAM block);

private:
    void HandleBroadcast(std::span<uint8_t> message, int market);
    void OnOpenInterest(std::span<uint8_t> message);
    void OnMarketByOrder(std::span<uint8_t> message, bool cd);
    void OnRoundRobin(std::span<uint8_t> message, bool cd);
    void OnTicker(std::span<uint8_t> message);
    void OnOnlyMbp(std::span<uint8_t> message, bool cd);
    void OnSpreadMbp(std::span<uint8_t> message);
    void OnAssetValue(std::span<uint8_t> message);
    void OnAssetMbp(std::span<uint8_t> message);
    void UpdatePairs(int32_t token, const uint8_t* record);
    static DerivedQuote QuoteOf(const SpreadPairRecord& pair, bool withCross);
    std::vector<SubscriptionEntry>& Entries();
    std::vector<DerivedQuote>& Quotes();
    SubscriptionEntry MakeElement(int32_t token, const SubscriptionRecord& entry) const;
    // The security status of the entry's market kind and whether today lies within the
    // security's date window.
    static void SetStatusWords(const ContractRecord& security, int32_t kind, int64_t today,
                               SubscriptionEntry& element);
    // Host time of today's midnight at the exchange.
    int64_t Today();
    // The derived values of an entry with its asset, or of every dependent of an asset entry.
    void AddOwnValues(int32_t token, SubscriptionRecord& entry, SubscriptionEntry& element);
    void AddDependentValues(SubscriptionRecord& asset, SubscriptionEntry& element);
    bool ComputeValues(int32_t token, SubscriptionRecord& entry, int32_t assetToken,
                       SubscriptionRecord& asset, ComputedValues& values);
    // What the broadcasts read of a contract's security record and of an asset record, read
    // once and kept while the records' versions stay where they were.
    struct ContractFacts {
        bool found = false;
        ContractRecord record{};
        QByteArray expiryText; // empty without a record
        int64_t expiryDay = 0; // host time of the expiry date's midnight
    };
    const ContractFacts& Contract(int32_t token);
    // The asset's deal price, none without an asset record.
    std::optional<int32_t> AssetDealPrice(int32_t token);
    // Yield of a government security at a price per 100: of a future on it expiring on the
    // given date, or, with no expiry, of the asset itself.
    double BondYield(int32_t asset, double price, const QByteArray& expiry);
    // Posts a pooled copy of the message with a delivery (and the pictures that may join it);
    // false when no block could be had.
    bool Post(win::HWND target, uint32_t msg, std::span<const uint8_t> message, bool withEntries,
              bool withQuotes, std::shared_ptr<CJoinedPictures> joined = nullptr);
    // A 7208 to a market watch: joins the pictures waiting for it, else posted with pictures
    // that may join it. False when no block could be had.
    bool PostPictures(win::HWND watch, std::span<const uint8_t> message, bool withEntries);
    // A converted 7202 to a market watch: its records join the delivery waiting for it, else it
    // is posted with pictures that may join it.
    bool PostTickers(win::HWND watch, std::span<const uint8_t> message);
    // The records of the 7208 being handled that a market watch takes, read once.
    std::span<const CJoinedPictures::Record> JoinRecords(std::span<const uint8_t> message);
    void Deliver(std::span<const uint8_t> message, int16_t code);
    void DeliverToOptionChain(std::span<const uint8_t> message, int16_t code);
    win::HWND VisibleOptionChain() const;
    void PostToOptionChain(uint32_t msg, win::WPARAM wParam, int32_t token);
    void PostWaitingChainValues();

    // Inserts a copy under (token, record's kind) unless one exists; true when it made one.
    bool InsertEntry(int32_t token, const SubscriptionRecord& record);
    static std::string TokenKey(int32_t token);
    static std::string PairKey(int32_t first, int32_t second);
    void ReleasePair(int32_t first, int32_t second);

    // All tables: worker thread 5 only.
    int32_t m_nChainAsset = 0;
    int32_t m_nChainUnderlying = 0;
    char m_cModel = kOneRateModel;
    int32_t m_nDomesticRate = 0; // units of 0.0001
    std::unordered_map<int32_t, int32_t> m_ForeignRates;
    // By token, the entries of its market kinds in the order they came.
    std::unordered_map<int32_t, std::vector<SubscriptionRecord>> m_Entries;
    size_t m_nEntryCount = 0;
    std::unordered_map<int32_t, Counts> m_Subscribers;
    std::unordered_map<std::string, Counts> m_PairCounts;
    std::multimap<std::string, SpreadPairRecord*> m_Pairs; // each record filed twice
    std::unordered_map<int32_t, AssetCounts> m_Assets;
    // The broadcast being handled; its lists are shared with the deliveries posted.
    int m_nMarket = 0;
    std::shared_ptr<std::vector<SubscriptionEntry>> m_pEntries;
    std::shared_ptr<std::vector<DerivedQuote>> m_pQuotes;
    std::vector<CJoinedPictures::Record> m_JoinRecords;
    bool m_bJoinRecordsRead = false;
    // By market watch, the pictures posted to it that later ones join while they wait.
    struct OpenPictures {
        std::shared_ptr<CJoinedPictures> pictures;
        int market = 0;
    };
    std::unordered_map<win::HWND, OpenPictures> m_Joining;
    QByteArray m_Settlement; // next working day after today, once computed
    int64_t m_nToday = 0;    // today's midnight, as of the exchange clock's second below
    int64_t m_nTodayAt = 0;
    std::unordered_map<int32_t, ContractFacts> m_Contracts;
    std::unordered_map<int32_t, std::optional<int32_t>> m_AssetPrices;
    uint64_t m_nContractVersion = 0;
    uint64_t m_nAssetVersion = 0;
    CBcastOutboxes m_outboxes{*this};
    // The last value of each kind posted to the options chain, and whether a later one waits.
    struct ChainValue {
        win::WPARAM value = 0;
        int32_t token = 0;
        bool waiting = false;
        std::chrono::steady_clock::time_point posted;
    };
    std::map<uint32_t, ChainValue> m_ChainValues;
    bool m_bChainTimer = false;
};
