// The broadcast subscription window's tables and the messages that fill and empty them.
#include "comm/BcastSubscriptionWnd.h"

#include "localdb/AssetRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/VolIrateRecords.h"
#include "platform/win/WinMessages.h"
#include "protocol/BlockPool.h"
#include "services/GlobalHandler.h"
#include "services/MbpRecords.h"
#include "services/Messages.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

// SubscribeContract copies as many bytes from here as the record's optionType field holds, so this
// array, three bytes with its terminator, must never be shorter than that field.
constexpr char kAssetOptionType[] = "XX";

bool IsMarketWatch(int id) {
    return id >= CBcastSubscriptionWnd::kFirstMarketWatch &&
           id <= CBcastSubscriptionWnd::kLastMarketWatch;
}

bool IsAsset(int32_t token) {
    return token >= 1 && token <= CBcastSubscriptionWnd::kLastAssetToken;
}

// The accepted ids double as indexes into a Counts array. Index 0 is refused because that slot
// holds a market kind or a marker, not a count.
bool IsSubscriber(int index) {
    return index >= 1 && index <= CBcastSubscriptionWnd::kOptionChain;
}

// What a subscription block carries (its 32-bit words, or a contract's request), read within
// the block; false when the block holds less.
template <class T> bool ReadBlock(win::LPARAM block, T& out) {
    static_assert(std::is_trivially_copyable_v<T>);
    uint8_t* data = nullptr;
    // Locking only gives access to the bytes. The block still belongs to the caller, which frees
    // it whether or not this read succeeds.
    if (!block || !gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock))
        return false;
    // A larger block is accepted and its tail ignored; a shorter one is refused before anything is
    // copied, so out keeps the values it came with.
    if (BlockOf(block)->blockSize < int(sizeof out)) return false;
    std::memcpy(&out, data, sizeof out);
    return true;
}

// Reads a leg's market picture into a pair record; a leg without one stays at zeros. The
// picture keeps its depth in wire order.
void ReadLeg(int32_t token, int leg, SpreadPairRecord& pair) {
    MktInfoRecord picture{};
    if (gLocalDB->GetMarketInfo(token, &picture) != 0) return;
    const size_t i = size_t(leg);
    pair.lastPrice[i] = picture.lastTradedPrice;
    pair.volume[i] = picture.volumeTradedToday;
    // The best buy is level 0 and the best sell level 5. These four fields need the swap from
    // big-endian, while the last price and volume above are taken as they are.
    pair.buyPrice[i] = qFromBigEndian(picture.levels[0].price);
    pair.buyQuantity[i] = qFromBigEndian(picture.levels[0].quantity);
    pair.sellPrice[i] = qFromBigEndian(picture.levels[5].price);
    pair.sellQuantity[i] = qFromBigEndian(picture.levels[5].quantity);
}

} // namespace

// Loads the rates, then registers one handler per message. Most handlers unpack their arguments
// and pass them to a method below, which changes the tables. A handler given a pool block has to
// free it on every path, including when the block is too short to read, so the free stands outside
// the ReadBlock test.
CBcastSubscriptionWnd::CBcastSubscriptionWnd() {
    LoadRateSettings();
    OnMessage(Msg::SubscribeContract, [this](win::WPARAM token, win::LPARAM block) {
        SubscriptionRecord record;
        // Only the request part of the record is filled from the block; the fields that
        // SubscriptionRecord adds, such as dependents, keep their defaults.
        if (ReadBlock(block, static_cast<SubscriptionRequest&>(record)))
            SubscribeContract(int32_t(token), record);
        if (block) gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
        return win::LRESULT(0);
    });
    OnMessage(Msg::UnsubscribeContract, [this](win::WPARAM token, win::LPARAM subscriber) {
        UnsubscribeContract(int32_t(token), int(subscriber));
        return win::LRESULT(0);
    });
    // Pair and asset blocks: taken apart, then given back whatever they held.
    const auto pairHandler = [this](bool subscribe, bool counted) {
        // The inner lambda outlives this constructor, so it captures both flags by value. Spread
        // messages pass counted as true and cross-currency ones as false, yet both kinds share the
        // records in m_Pairs.
        return [this, subscribe, counted](win::WPARAM wParam, win::LPARAM block) {
            std::array<int32_t, 2> tokens{};
            if (ReadBlock(block, tokens)) {
                // The subscriber is in the low 16 bits of wParam; anything above them is dropped.
                const int subscriber = int(wParam & 0xFFFF);
                if (subscribe)
                    SubscribePair(subscriber, tokens[0], tokens[1], counted);
                else
                    UnsubscribePair(subscriber, tokens[0], tokens[1], counted);
            }
            if (block) gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
            return win::LRESULT(0);
        };
    };
    OnMessage(Msg::SubscribeSpread, pairHandler(true, true));
    OnMessage(Msg::UnsubscribeSpread, pairHandler(false, true));
    OnMessage(Msg::SubscribeCrossCurrency, pairHandler(true, false));
    OnMessage(Msg::UnsubscribeCrossCurrency, pairHandler(false, false));
    OnMessage(Msg::SubscribeAsset, [this](win::WPARAM, win::LPARAM block) {
        std::array<int32_t, 3> words{};
        // The words arrive as market watch, flag, asset token.
        if (ReadBlock(block, words)) SubscribeAsset(words[0], words[1], words[2]);
        if (block) gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
        return win::LRESULT(0);
    });
    OnMessage(Msg::UnsubscribeAsset, [this](win::WPARAM marketWatch, win::LPARAM asset) {
        UnsubscribeAsset(int(marketWatch), int32_t(asset));
        return win::LRESULT(0);
    });
    OnMessage(Msg::UnsubscribeAllAssets, [this](win::WPARAM marketWatch, win::LPARAM) {
        DropAssets(int(marketWatch));
        return win::LRESULT(0);
    });
    OnMessage(Msg::ReloadRateSettings, [this](win::WPARAM, win::LPARAM) {
        LoadRateSettings();
        return win::LRESULT(0);
    });
    OnMessage(Msg::ChainFollowAsset, [this](win::WPARAM asset, win::LPARAM) {
        FollowChainAsset(int32_t(asset));
        return win::LRESULT(0);
    });
    OnMessage(Msg::ChainStopAsset, [this](win::WPARAM asset, win::LPARAM) {
        // The sender gets 1 back if its token was the one being followed, otherwise 0.
        return win::LRESULT(StopChainAsset(int32_t(asset)));
    });
    OnMessage(Msg::ChainFollowUnderlying, [this](win::WPARAM token, win::LPARAM) {
        FollowChainUnderlying(int32_t(token));
        return win::LRESULT(0);
    });
    OnMessage(Msg::HostMessage,
              [this](win::WPARAM wParam, win::LPARAM block) { return OnBroadcast(wParam, block); });
    OnMessage(Msg::ChainStopUnderlying, [this](win::WPARAM token, win::LPARAM) {
        return win::LRESULT(StopChainUnderlying(int32_t(token)));
    });
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        if (id == CBcastOutboxes::kFlushTimerId) m_outboxes.OnTimer();
        if (id == kChainTimerId) PostWaitingChainValues();
        return win::LRESULT(0);
    });
}

CBcastSubscriptionWnd::~CBcastSubscriptionWnd() {
    // Every pair record is filed under its first token's key exactly once.
    for (auto& [key, pair] : m_Pairs)
        if (!key.empty() && key.front() != '-') delete pair;
}

// --- contracts ---

bool CBcastSubscriptionWnd::PostContract(win::HWND window, int32_t token,
                                         const SubscriptionRequest& request) {
    BlockDescriptor* block = gHandler.CopyToMessageBuffer(&request, int(sizeof request));
    // The token goes through uint32_t so that a negative one is not sign-extended into a 64-bit
    // WPARAM. The handler's cast to int32_t restores it.
    return block && gHandler.PostMessageBuffer(window, Msg::SubscribeContract,
                                               win::WPARAM(uint32_t(token)), block) == 1;
}

// A token can have several entries, one per market kind. The pointer leads into a vector, so it
// must not be kept across an insertion or removal for the same token.
SubscriptionRecord* CBcastSubscriptionWnd::FindEntry(int32_t token, int32_t kind) {
    const auto found = m_Entries.find(token);
    if (found == m_Entries.end()) return nullptr;
    for (SubscriptionRecord& entry : found->second)
        if (entry.marketKind == kind) return &entry;
    return nullptr;
}

SubscriptionRecord* CBcastSubscriptionWnd::FirstEntry(int32_t token) {
    const auto found = m_Entries.find(token);
    return found == m_Entries.end() || found->second.empty() ? nullptr : &found->second.front();
}

// Keeps entries unique by token and market kind, and returns true only when one was added. A
// repeat changes nothing in the stored entry except that fromMarketWatch can be raised to 1; it is
// never lowered here, and that mark later protects the entry from removal.
bool CBcastSubscriptionWnd::InsertEntry(int32_t token, const SubscriptionRecord& record) {
    if (SubscriptionRecord* entry = FindEntry(token, record.marketKind)) {
        if (record.fromMarketWatch == 1) entry->fromMarketWatch = 1;
        return false;
    }
    m_Entries[token].push_back(record);
    ++m_nEntryCount;
    return true;
}

void CBcastSubscriptionWnd::SubscribeContract(int32_t token, const SubscriptionRecord& record) {
    const bool made = InsertEntry(token, record);
    // A contract with an asset also gets an entry for that asset under the same market kind, so
    // that the asset can list the contracts depending on it.
    if (record.assetToken != 0) {
        SubscriptionRecord asset;
        asset.marketKind = record.marketKind;
        asset.expiry = -1;
        asset.strike = -1;
        std::memcpy(asset.optionType, kAssetOptionType, sizeof asset.optionType);
        asset.fromMarketWatch = record.fromMarketWatch;
        InsertEntry(record.assetToken, asset);
        // The made test stops a repeated subscription from listing the token again while its entry
        // stands. FindEntry cannot return null here, because the InsertEntry just above either
        // added this entry or found it.
        if (made) FindEntry(record.assetToken, record.marketKind)->dependents.push_back(token);
    }
    const auto found = m_Subscribers.find(token);
    // Slot 0 holds the market kind of the latest subscription and the slots from 1 up count by
    // subscriber id. A first request from id 1 with kind 1 gives slot 0 = 1 and slot 1 = 1; the
    // same request again makes slot 1 = 2.
    Counts counts = found != m_Subscribers.end() ? found->second : Counts{-1};
    counts[0] = record.marketKind;
    if (IsSubscriber(record.marketWatchId)) ++counts[size_t(record.marketWatchId)];
    m_Subscribers[token] = counts;
}

// Lowers the subscriber's count, and for the options chain may also remove the token's entry of
// market kind 1. That happens only if no market watch still counts the token and the entry was
// never marked as coming from one. The counts themselves stay in m_Subscribers.
void CBcastSubscriptionWnd::UnsubscribeContract(int32_t token, int subscriber) {
    const auto found = m_Subscribers.find(token);
    if (token == 0 || found == m_Subscribers.end() || !IsSubscriber(subscriber)) return;
    Counts& counts = found->second;
    --counts[size_t(subscriber)];
    if (subscriber != kOptionChain) return; // market watches' entries stay
    // The range covers the market watch slots alone: it skips slot 0, whose market kind would pass
    // for a count, and stops before the options chain's slot.
    if (std::any_of(counts.begin() + 1, counts.begin() + 1 + kLastMarketWatch,
                    [](int32_t n) { return n > 0; }))
        return;
    const auto listed = m_Entries.find(token);
    if (listed == m_Entries.end()) return;
    std::vector<SubscriptionRecord>& entries = listed->second;
    for (auto at = entries.begin(); at != entries.end(); ++at)
        if (at->marketKind == 1) {
            if (at->fromMarketWatch != 1) {
                // Erasing invalidates the loop's iterator, and dropping the emptied vector
                // invalidates entries as well, so the break below must follow without another
                // pass.
                entries.erase(at);
                --m_nEntryCount;
                if (entries.empty()) m_Entries.erase(listed);
            }
            break;
        }
}

const CBcastSubscriptionWnd::Counts* CBcastSubscriptionWnd::SubscriberCounts(int32_t token) const {
    const auto found = m_Subscribers.find(token);
    return found == m_Subscribers.end() ? nullptr : &found->second;
}

// --- spread and cross-currency pairs ---

std::string CBcastSubscriptionWnd::TokenKey(int32_t token) {
    // A negated token gets a leading minus, which keeps second-leg keys apart from first-leg keys
    // in the same map. The pair 100 and 200 is filed under "100" and "-200".
    return std::to_string(token);
}

std::string CBcastSubscriptionWnd::PairKey(int32_t first, int32_t second) {
    QString key;
    gHandler.MakeNumberPairKey(first, second, key);
    return key.toStdString();
}

void CBcastSubscriptionWnd::SubscribePair(int subscriber, int32_t first, int32_t second,
                                          bool counted) {
    // Zero has no negative form: a second token of 0 would be filed under "0" without the minus by
    // which the destructor tells the two filings apart.
    if (first == 0 || second == 0) return;
    if (counted && IsSubscriber(subscriber)) {
        const auto found = m_PairCounts.find(PairKey(first, second));
        Counts counts = found != m_PairCounts.end() ? found->second : Counts{};
        counts[0] = kPairCountMarker;
        ++counts[size_t(subscriber)];
        m_PairCounts[PairKey(first, second)] = counts;
    }
    // Several pairs can share a first token, so the second one decides. A known pair only gains a
    // reference; its creator and prices stay as they were first set.
    for (auto [at, end] = m_Pairs.equal_range(TokenKey(first)); at != end; ++at)
        if (at->second->firstToken == first && at->second->secondToken == second) {
            ++at->second->references;
            return;
        }
    auto pair = std::make_unique<SpreadPairRecord>();
    pair->firstToken = first;
    pair->secondToken = second;
    pair->creator = subscriber;
    pair->references = 1;
    ReadLeg(first, 0, *pair);
    ReadLeg(second, 1, *pair);
    SpreadMbpView spread{};
    // Without a spread record the four spread fields keep their initial values and the pair is
    // still created.
    if (gLocalDB->GetSpdMktInfoRecord(first, second, &spread) == 0) {
        pair->spreadBuyQuantity = spread.buy[0].quantity;
        pair->spreadBuyPrice = spread.buy[0].priceDifference;
        pair->spreadSellQuantity = spread.sell[0].quantity;
        pair->spreadSellPrice = spread.sell[0].priceDifference;
    }
    // Both filings point to the same record, so that a lookup by either leg finds it. From here on
    // the map owns it through raw pointers, and ReleasePair or the destructor deletes it once.
    m_Pairs.emplace(TokenKey(first), pair.get());
    m_Pairs.emplace(TokenKey(-second), pair.release());
}

void CBcastSubscriptionWnd::UnsubscribePair(int subscriber, int32_t first, int32_t second,
                                            bool counted) {
    if (first == 0 || second == 0) return;
    if (counted && IsSubscriber(subscriber)) {
        const auto found = m_PairCounts.find(PairKey(first, second));
        if (found != m_PairCounts.end()) --found->second[size_t(subscriber)];
    }
    // The reference goes whether or not the request was counted, mirroring SubscribePair, which
    // adds one in both cases.
    ReleasePair(first, second);
}

void CBcastSubscriptionWnd::ReleasePair(int32_t first, int32_t second) {
    const auto same = [&](const SpreadPairRecord* pair) {
        return pair->firstToken == first && pair->secondToken == second;
    };
    for (auto [at, end] = m_Pairs.equal_range(TokenKey(first)); at != end; ++at) {
        if (!same(at->second)) continue;
        SpreadPairRecord* pair = at->second;
        // With two references the first release leaves 1 and returns; the second reaches 0 and
        // goes on to remove the pair.
        if (--pair->references > 0) return;
        m_Pairs.erase(at);
        // The second filing must go before the delete, since same() reads the record and a pointer
        // left under this key would dangle. Other pairs may share the key, so only the matching
        // one is erased.
        for (auto [it, last] = m_Pairs.equal_range(TokenKey(-second)); it != last; ++it)
            if (same(it->second)) {
                m_Pairs.erase(it);
                break;
            }
        delete pair;
        return;
    }
}

const CBcastSubscriptionWnd::Counts* CBcastSubscriptionWnd::PairCounts(int32_t first,
                                                                       int32_t second) const {
    const auto found = m_PairCounts.find(PairKey(first, second));
    return found == m_PairCounts.end() ? nullptr : &found->second;
}

// A plain token key yields the pairs with that first leg, a key with a minus those with that
// second leg. The records stay owned by m_Pairs, so the pointers last only until the pair is
// released.
std::vector<SpreadPairRecord*> CBcastSubscriptionWnd::PairsUnder(const std::string& key) const {
    std::vector<SpreadPairRecord*> pairs;
    for (auto [at, end] = m_Pairs.equal_range(key); at != end; ++at)
        pairs.push_back(at->second);
    return pairs;
}

// --- assets ---

void CBcastSubscriptionWnd::SubscribeAsset(int marketWatch, int flag, int32_t asset) {
    if (!IsMarketWatch(marketWatch) || !IsAsset(asset)) return;
    const auto found = m_Assets.find(asset);
    if (found != m_Assets.end()) {
        // Asset counts start at slot 0, so market watch 1 uses slot 0, unlike the contract counts,
        // which are indexed by the id itself. The flag of a repeat subscription is ignored.
        ++found->second[size_t(marketWatch - 1)];
        return;
    }
    AssetCounts counts{};
    counts[size_t(marketWatch - 1)] = 1;
    // The slot after the last market watch holds the flag, which is why the none_of checks below
    // stop short of it.
    counts[kLastMarketWatch] = flag;
    m_Assets.emplace(asset, counts);
}

void CBcastSubscriptionWnd::UnsubscribeAsset(int marketWatch, int32_t asset) {
    if (!IsMarketWatch(marketWatch) || !IsAsset(asset)) return;
    const auto found = m_Assets.find(asset);
    if (found == m_Assets.end()) return;
    AssetCounts& counts = found->second;
    --counts[size_t(marketWatch - 1)];
    if (std::none_of(counts.begin(), counts.begin() + kLastMarketWatch,
                     [](int32_t n) { return n > 0; }))
        m_Assets.erase(found);
}

void CBcastSubscriptionWnd::DropAssets(int marketWatch) {
    if (!IsMarketWatch(marketWatch)) return;
    for (auto at = m_Assets.begin(); at != m_Assets.end();) {
        AssetCounts& counts = at->second;
        // All of this market watch's subscriptions to the asset end at once, however many it had.
        counts[size_t(marketWatch - 1)] = 0;
        if (std::none_of(counts.begin(), counts.begin() + kLastMarketWatch,
                         [](int32_t n) { return n > 0; }))
            at = m_Assets.erase(at);
        else
            ++at;
    }
}

const CBcastSubscriptionWnd::AssetCounts*
CBcastSubscriptionWnd::AssetSubscription(int32_t asset) const {
    const auto found = m_Assets.find(asset);
    return found == m_Assets.end() ? nullptr : &found->second;
}

// --- the options chain's tokens ---

int CBcastSubscriptionWnd::StopChainAsset(int32_t asset) {
    // A stop for a token that is no longer followed must not end the current one: while asset 7 is
    // followed, a stop for 5 returns 0 and changes nothing.
    if (asset != m_nChainAsset) return 0;
    m_nChainAsset = 0;
    return 1;
}

int CBcastSubscriptionWnd::StopChainUnderlying(int32_t token) {
    if (token != m_nChainUnderlying) return 0;
    m_nChainUnderlying = 0;
    return 1;
}

// --- rate settings ---

void CBcastSubscriptionWnd::LoadRateSettings() {
    m_ForeignRates.clear();
    AssetVolIrateRecord setting{};
    if (gLocalDB->GetAssetVolIntRateFromDB(VolIrateSetting::kModel, 0, &setting) == 0)
        m_cModel = setting.source;
    // Cleared between reads so that no field from the previous setting can be taken for part of
    // the next.
    setting = {};
    // The asset records supply the rates only when the setting is read and names the exchange; a
    // failed read falls to the stored volatility and rate records instead.
    if (gLocalDB->GetAssetVolIntRateFromDB(VolIrateSetting::kForeignRates, 0, &setting) == 0 &&
        setting.source == VolIrateSource::kExchange) {
        std::vector<AssetRecord> assets;
        gLocalDB->GetAllAssetRecords(assets);
        for (const AssetRecord& asset : assets)
            m_ForeignRates[asset.token] = asset.foreignRate;
    } else {
        std::vector<AssetVolIrateRecord> rates;
        gLocalDB->GetAllAssetVolIntRates(rates);
        for (const AssetVolIrateRecord& rate : rates)
            m_ForeignRates[rate.assetToken] = rate.foreignRate;
    }
    setting = {};
    // A custom domestic rate needs a successful read as well. Otherwise the rate comes from the
    // record of kDomesticRateToken, or is 0 if that is not found either.
    if (gLocalDB->GetAssetVolIntRateFromDB(VolIrateSetting::kDomesticRate, 0, &setting) == 0 &&
        setting.source == VolIrateSource::kCustom) {
        m_nDomesticRate = setting.domesticRate;
    } else {
        AssetRecord exchange{};
        m_nDomesticRate = gLocalDB->GetAssetInfoFromDB(kDomesticRateToken, &exchange) == 0
                              ? exchange.domesticRate
                              : 0;
    }
}

// An unknown asset gives 0, which a caller cannot tell from a stored rate of 0.
int32_t CBcastSubscriptionWnd::ForeignRate(int32_t asset) const {
    const auto found = m_ForeignRates.find(asset);
    return found == m_ForeignRates.end() ? 0 : found->second;
}
