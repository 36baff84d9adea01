// The broadcast subscription window's handling of a broadcast: the subscribed contracts it
// concerns, their derived values and the pairs' quotes, handed to the market watches and the
// options chain.
#include "comm/BcastSubscriptionWnd.h"

#include "comm/NetworkSite.h"
#include "localdb/AssetRecords.h"
#include "localdb/GlobalHandlerDB.h"
#include "localdb/LocalDB.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/RecordTypes.h"
#include "localdb/SecurityRecords.h"
#include "localdb/TmpOrdRecords.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Timers.h"
#include "protocol/BlockPool.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "services/MbpRecords.h"
#include "services/Messages.h"
#include "services/OptionType.h"
#include "services/PooledMessage.h"
#include "services/SpreadQuote.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <span>

namespace {

constexpr int kHeader = 40;
constexpr int kBcastSubscriptionDispatchCountAt = 40;
constexpr int kBcastSubscriptionDispatchRecordsAt = 42;
// Prices come as whole numbers of this unit: 835000000 stands for 83.5.
constexpr double kPriceUnit = 1e-7;
// Turns a stored rate into the fraction the pricing functions take: 650 becomes 0.065.
constexpr double kRateUnit = 0.0001;
constexpr int kBcastSubscriptionDispatchMarketCD = 1;

// 7208 record of the currency-derivatives market (offsets within the record).
// A 7208 record: the currency-derivatives form (214 bytes, 32-bit token) with the depth the pair
// quotes read, and the capital-market form (192 bytes, 16-bit token).
struct OnlyMbpLayout {
    // Apart from the size and the token width, the members are byte offsets within a record,
    // marketType included. One loop can so read both forms; a change to a record's form belongs
    // here and in the conversion that runs before it.
    size_t record;
    bool wideToken;
    int marketType;
    int lastPrice;
    int previousClose;
};
constexpr OnlyMbpLayout kOnlyMbpCD{MbpLayout::kOnlyMbpRecordCD, true, 4, 12, 198};
constexpr OnlyMbpLayout kOnlyMbpCM{MbpLayout::kOnlyMbpRecordCM, false, 2, 10, 176};
namespace OnlyMbp {
constexpr int kVolume = 8;
constexpr int kLastPrice = 12;
constexpr int kBuyQuantity = 56;
constexpr int kBuyPrice = 60;
constexpr int kSellQuantity = 116;
constexpr int kSellPrice = 120;
} // namespace OnlyMbp

// 7200 (message offsets): the token is 32-bit in the currency-derivatives market, 16-bit in the
// capital market.
namespace ByOrder {
constexpr int kToken = 40;
constexpr int kMarketType = 44;
constexpr int kLastPrice = 52;
constexpr int kPreviousClose = 394; // capital market
} // namespace ByOrder

// 7201: a count at 40, records from 42 of a token and three 26-byte market blocks with the last
// traded price at 18 of a block; the currency-derivatives record (86 bytes, 32-bit token) ends
// with the open interest.
struct RoundRobinLayout {
    int record;
    bool wideToken;
    int blocksAt;
};
// The sizes follow from the parts: 4 bytes of token, three blocks of 26 and 4 bytes of open
// interest make 86, with the open interest at 4 + 78 = 82. The capital market's 2 + 78 makes 80,
// with no open interest.
constexpr RoundRobinLayout kRoundRobinCD{86, true, 4};
constexpr RoundRobinLayout kRoundRobinCM{80, false, 2};
namespace RoundRobin {
constexpr int kBlock = 26;
constexpr int kBlockLastPrice = 18;
constexpr int kOpenInterest = 82; // currency derivatives
} // namespace RoundRobin

// 7202 ticker records: int32 token, int16, five int32.
constexpr int kTickerRecord = 26;
// 7130 open interest: the count at offset 12, in the header the link has already turned to local
// order, and 8-byte records {token, open interest} from 40.
constexpr int kOpenInterestCountAt = 12;
constexpr int kOpenInterestRecord = 8;
// 7211 spread market by price.
namespace SpreadMsg {
constexpr int kFirst = 40;
constexpr int kSecond = 44;
constexpr int kBuyQuantity = 70;
constexpr int kBuyPrice = 74;
constexpr int kSellQuantity = 120;
constexpr int kSellPrice = 124;
} // namespace SpreadMsg
// 7213 asset value: the numbers converted here; the asset's instrument name at 66 stays text.
namespace AssetValue {
constexpr int kToken = 40;
constexpr int kBuy = 44;
constexpr int kSell = 48;
constexpr int kCurrent = 52;
constexpr int kPreviousClose = 72;
constexpr int kEnd = 76;
} // namespace AssetValue

// Turns wire-order fields into local order in place.
void Local32(uint8_t* m, int at) {
    // Must run once per field: on a little-endian machine a second run would turn the value back
    // into wire order. The memcpy is needed because records start at offset 42 and their 32-bit
    // fields are often not aligned.
    const int32_t v = int32_t(Wire::GetU32(m + at));
    std::memcpy(m + at, &v, sizeof v);
}
void Local16(uint8_t* m, int at) {
    const int16_t v = Wire::GetI16(m + at);
    std::memcpy(m + at, &v, sizeof v);
}

// A previous close of 0 gives 0 rather than a division by zero. The difference is taken in double,
// so it cannot overflow 32 bits. A last price of 820 against a close of 800 gives 2.5.
double PercentChange(int32_t last, int32_t previousClose) {
    return previousClose == 0 ? 0 : (double(last) - previousClose) / previousClose * 100;
}

// Both an empty type and one beginning with XX mean a contract that is not an option.
// ComputeValues picks option pricing or the implied rate by this answer.
bool IsOption(const char* optionType) {
    return optionType[0] != '\0' && std::strncmp(optionType, "XX", 2) != 0;
}

} // namespace

// --- the shell's side ---

CSubscriptionSite::~CSubscriptionSite() = default;
int CSubscriptionSite::MarketWatchId(win::HWND) const {
    return 0;
}
// With the base class's answers nothing counts as visible, so the depth relay and the option chain
// get nothing until a shell overrides this.
bool CSubscriptionSite::IsVisible(win::HWND) const {
    return false;
}
int32_t CSubscriptionSite::ExchangeInterestRate() const {
    return 0;
}
bool CSubscriptionSite::DividendsKept() const {
    return false;
}
bool CSubscriptionSite::ImpliedVolatilityOn() const {
    return false;
}
bool CSubscriptionSite::GreeksOn() const {
    return false;
}
// Without bond data, or without the holiday list below, BondYield answers 0.
std::optional<BondData> CSubscriptionSite::Bond(int32_t) const {
    return std::nullopt;
}
const HolidayList* CSubscriptionSite::Holidays() const {
    return nullptr;
}
bool CSubscriptionSite::DepthContract(win::HWND, int32_t&, int16_t&) const {
    return false;
}
int CSubscriptionSite::AggregateMode(win::HWND) const {
    return 0;
}
int32_t CSubscriptionSite::DepthAssetToken(win::HWND) const {
    return 0;
}
void CSubscriptionSite::HandTickerRecord(win::HWND, std::span<const uint8_t>, int) {}

namespace {
CSubscriptionSite s_defaultSite;
std::atomic<CSubscriptionSite*> s_site{nullptr}; // set at start-up, read by worker thread 5
} // namespace

// Only the pointer is kept, so the site must outlive its use by the worker thread. A null pointer
// brings the default site back.
void SetSubscriptionSite(CSubscriptionSite* site) {
    s_site.store(site);
}

// Gives a usable site at any time, so callers need no null check. The pointer is loaded once, so
// the test and the use see the same site even if it is replaced in between.
CSubscriptionSite& SubscriptionSite() {
    CSubscriptionSite* site = s_site.load();
    return site ? *site : s_defaultSite;
}

// Takes back the ownership that Post gave away when it turned the delivery into a word parameter,
// so it must run exactly once for each delivery. A block of 0 means there is only the delivery to
// free, as when the outbox drops a message.
void ReleaseDelivery(win::WPARAM delivery, win::LPARAM block) {
    delete reinterpret_cast<BcastDelivery*>(delivery);
    if (block) gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
}

// --- dispatch ---

win::LRESULT CBcastSubscriptionWnd::OnBroadcast(win::WPARAM wParam, win::LPARAM block) {
    if (const std::span<uint8_t> message = PooledMessage(block); !message.empty())
        HandleBroadcast(message, int(wParam & 0xFF));
    // The lists are shared pointers, so letting go of them here ends only this broadcast's hold;
    // deliveries still on their way keep theirs alive. The join records are marked unread because
    // their spans point into the block freed below.
    m_pEntries.reset();
    m_pQuotes.reset();
    m_bJoinRecordsRead = false;
    if (block) gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
    return 0;
}

// Each handler turns its message into local order in place, then asks for delivery by creating the
// entry list or the quote list. Cases that break reach the delivery at the end; cases that return
// have posted what they need themselves or have nothing to deliver. The market is set first, as
// Post and the delivery functions read it from the member.
void CBcastSubscriptionWnd::HandleBroadcast(std::span<uint8_t> message, int market) {
    m_nMarket = market;
    const int16_t code = ReadAt<int16_t>(message.data(), offsetof(MessageHeader, transCode));
    const bool cd = market == kBcastSubscriptionDispatchMarketCD;
    switch (code) {
    case TransCode::MarketWatchQuoteReply:
        // An empty list is enough to have the reply delivered: Deliver then posts it to each
        // market watch.
        m_pEntries = std::make_shared<std::vector<SubscriptionEntry>>();
        break;
    case TransCode::UnderlyingOpenInterest:
        OnOpenInterest(message);
        break;
    case TransCode::MarketByOrderBcast:
        OnMarketByOrder(message, cd);
        break;
    case TransCode::MarketWatchRoundRobin:
        OnRoundRobin(message, cd);
        break;
    case TransCode::TickerTrade:
        if (cd) OnTicker(message);
        break;
    case TransCode::OnlyMbpBcast:
        OnOnlyMbp(message, cd);
        break;
    case TransCode::SpreadMbpBcast:
        OnSpreadMbp(message);
        break;
    case TransCode::AssetValueBcast:
        OnAssetValue(message); // delivers itself
        return;
    case TransCode::AssetMbpBcast:
        if (cd) OnAssetMbp(message);
        return;
    default:
        return;
    }
    // The pointers are tested, not the sizes. A ticker broadcast, for example, has an empty list
    // and is delivered all the same, while a broadcast that matched no subscription has no list
    // and stops here.
    if (m_pEntries || m_pQuotes) {
        Deliver(message, code);
        DeliverToOptionChain(message, code);
    }
}

// Creating the list is itself the sign that the broadcast is to be delivered, so call this only
// when that is wanted, even if the answer is not used.
std::vector<SubscriptionEntry>& CBcastSubscriptionWnd::Entries() {
    if (!m_pEntries) m_pEntries = std::make_shared<std::vector<SubscriptionEntry>>();
    return *m_pEntries;
}

void CBcastSubscriptionWnd::OnOpenInterest(std::span<uint8_t> m) {
    uint8_t* d = m.data();
    const int count = ReadAt<int16_t>(d, kOpenInterestCountAt);
    // The whole length is checked before the first record is touched. Three records, for instance,
    // need 40 + 3 * 8 = 64 bytes; a shorter message is left unconverted and undelivered.
    if (count < 0 || kHeader + qsizetype(count) * kOpenInterestRecord > qsizetype(m.size())) return;
    for (int i = 0; i < count; ++i) {
        const int at = kHeader + i * kOpenInterestRecord;
        // Converted before any of the tests below can skip the record, so that the receivers find
        // every record in local order when the message is delivered.
        Local32(d, at);
        Local32(d, at + 4);
        const int32_t token = ReadAt<int32_t>(d, at);
        const int32_t openInterest = ReadAt<int32_t>(d, at + 4);
        if (token > kLastAssetToken) continue;
        SubscriptionRecord* entry = FirstEntry(token);
        // An unchanged figure is passed over before the database is asked, which spares a lookup
        // for each repeated broadcast.
        if (!entry || entry->openInterest == openInterest) continue;
        TmpOrdValueRecord previous{};
        if (gLocalDB->GetTmpOrdInfo(token, &previous) != 0) continue;
        // The change is measured against the stored figure, not against the entry's last one. With
        // 1000 stored, a new figure of 1200 is delivered as 200; a figure of 900 adds no entry and
        // leaves the subscription's own figure as it was.
        const int32_t change = openInterest - previous.value[0]; // the record's third word
        if (change <= 0) continue;
        SubscriptionEntry element;
        element.token = token;
        element.openInterestChange = change;
        Entries().push_back(std::move(element));
        entry->openInterest = openInterest;
    }
}

void CBcastSubscriptionWnd::OnMarketByOrder(std::span<uint8_t> m, bool cd) {
    // The last field read decides the length needed: 52 + 4 = 56 bytes for currency derivatives,
    // and 394 + 4 = 398 for the capital market, whose previous close lies near the end.
    const int end = cd ? ByOrder::kLastPrice + 4 : ByOrder::kPreviousClose + 4;
    if (m.size() < size_t(end)) return;
    uint8_t* d = m.data();
    if (cd) {
        SwapMbpRecord(m);
    } else {
        Local16(d, ByOrder::kToken);
        Local16(d, ByOrder::kMarketType);
        Local32(d, ByOrder::kLastPrice);
        Local32(d, ByOrder::kPreviousClose);
    }
    const int32_t token =
        cd ? ReadAt<int32_t>(d, ByOrder::kToken) : ReadAt<int16_t>(d, ByOrder::kToken);
    const int32_t kind = KindOfMarketType(ReadAt<int16_t>(d, ByOrder::kMarketType));
    SubscriptionRecord* entry = FindEntry(token, kind);
    if (!entry) return;
    const int32_t last = ReadAt<int32_t>(d, ByOrder::kLastPrice);
    // A price of 0 means no trade in this picture, so the last known price is kept for the derived
    // values.
    if (last > 0) entry->lastTradedPrice = last;
    if (cd) {
        Entries(); // an empty list: the broadcast is delivered
        return;
    }
    SubscriptionEntry element = MakeElement(token, *entry);
    element.percentChange = PercentChange(last, ReadAt<int32_t>(d, ByOrder::kPreviousClose));
    if (!entry->dependents.empty()) AddDependentValues(*entry, element);
    Entries().push_back(std::move(element));
}

void CBcastSubscriptionWnd::OnRoundRobin(std::span<uint8_t> m, bool cd) {
    const RoundRobinLayout& layout = cd ? kRoundRobinCD : kRoundRobinCM;
    uint8_t* d = m.data();
    if (m.size() < size_t(kBcastSubscriptionDispatchRecordsAt)) return;
    Local16(d, kBcastSubscriptionDispatchCountAt);
    const int count = ReadAt<int16_t>(d, kBcastSubscriptionDispatchCountAt);
    if (count < 0 || kBcastSubscriptionDispatchRecordsAt + qsizetype(count) * layout.record >
                         qsizetype(m.size()))
        return;
    for (int i = 0; i < count; ++i) {
        uint8_t* r = d + kBcastSubscriptionDispatchRecordsAt + i * layout.record;
        if (layout.wideToken)
            Local32(r, 0);
        else
            Local16(r, 0);
        // Each 26-byte block keeps its first two bytes as they came and has the six 32-bit fields
        // after them converted, from offset 2 to 25. The last price at 18 is the fifth of these.
        for (int k = 0; k < 3; ++k)
            for (int at = 0; at + 4 <= RoundRobin::kBlock - 2; at += 4)
                Local32(r, layout.blocksAt + k * RoundRobin::kBlock + 2 + at);
        if (cd) Local32(r, RoundRobin::kOpenInterest);
        const int32_t token = layout.wideToken ? ReadAt<int32_t>(r, 0) : ReadAt<int16_t>(r, 0);
        const ContractFacts& contract = Contract(token);
        const bool secured = contract.found;
        // Market kinds 1 to 3 belong to the three blocks in order. For kind 2 of a
        // currency-derivatives record the last price is at 4 + 26 + 18 = 48. One record can so
        // give up to three entries, one for each kind subscribed.
        for (int32_t kind = 1; kind <= 3; ++kind) {
            SubscriptionRecord* entry = FindEntry(token, kind);
            if (!entry) continue;
            const int32_t last = ReadAt<int32_t>(
                r, layout.blocksAt + (kind - 1) * RoundRobin::kBlock + RoundRobin::kBlockLastPrice);
            if (last > 0) entry->lastTradedPrice = last;
            // The capital market's entries go only with their security record.
            if (!cd && !secured) continue;
            SubscriptionEntry element = MakeElement(token, *entry);
            if (secured) SetStatusWords(contract.record, kind, Today(), element);
            if (cd) AddOwnValues(token, *entry, element);
            Entries().push_back(std::move(element));
        }
    }
}

void CBcastSubscriptionWnd::OnTicker(std::span<uint8_t> m) {
    uint8_t* d = m.data();
    if (m.size() < size_t(kBcastSubscriptionDispatchRecordsAt)) return;
    Local16(d, kBcastSubscriptionDispatchCountAt);
    const int count = ReadAt<int16_t>(d, kBcastSubscriptionDispatchCountAt);
    if (count < 0 || kBcastSubscriptionDispatchRecordsAt + qsizetype(count) * kTickerRecord >
                         qsizetype(m.size()))
        return;
    for (int i = 0; i < count; ++i) {
        uint8_t* r = d + kBcastSubscriptionDispatchRecordsAt + i * kTickerRecord;
        // Together these turn the whole 26 bytes: 4 of token, 2 of the 16-bit field and five
        // 32-bit fields. Deliver, PostTickers and DeliverToOptionChain read the tokens afterwards
        // and rely on it.
        Local32(r, 0);
        Local16(r, 4);
        for (int at = 6; at < kTickerRecord; at += 4)
            Local32(r, at);
    }
    // No entry is made for a ticker record. The empty list only lets the message through to
    // Deliver, which picks the market watches by the records' own tokens.
    Entries();
}

void CBcastSubscriptionWnd::OnOnlyMbp(std::span<uint8_t> m, bool cd) {
    // A refused conversion ends the handling here, since the loop below takes the count and the
    // record sizes as fitting the message.
    if (!(cd ? SwapOnlyMbpRecordsCD(m) : SwapOnlyMbpRecordsCM(m))) return;
    const OnlyMbpLayout& layout = cd ? kOnlyMbpCD : kOnlyMbpCM;
    const uint8_t* d = m.data();
    const int count = ReadAt<int16_t>(d, kBcastSubscriptionDispatchCountAt);
    for (int i = 0; i < count; ++i) {
        const uint8_t* r = d + kBcastSubscriptionDispatchRecordsAt + size_t(i) * layout.record;
        const int32_t token = layout.wideToken ? ReadAt<int32_t>(r, 0) : ReadAt<int16_t>(r, 0);
        const int32_t last = ReadAt<int32_t>(r, layout.lastPrice);
        // Token 0 is left out, so a record without a token is not taken for the followed
        // underlying when that is 0 as well. The price goes out whether or not the contract has a
        // subscription entry.
        if (cd && token != 0 && token == m_nChainUnderlying)
            PostToOptionChain(Msg::ChainUnderlyingPrice, win::WPARAM(last), token);
        const int32_t kind = KindOfMarketType(ReadAt<int16_t>(r, layout.marketType));
        // Done before the entry is looked up, because a pair needs its legs' pictures even when
        // the leg is not subscribed on its own. Only market kind 1 feeds the pairs.
        if (cd && kind == 1) UpdatePairs(token, r);
        SubscriptionRecord* entry = FindEntry(token, kind);
        if (!entry) continue;
        if (last > 0) entry->lastTradedPrice = last;
        SubscriptionEntry element = MakeElement(token, *entry);
        element.percentChange = PercentChange(last, ReadAt<int32_t>(r, layout.previousClose));
        // A contract above the asset range is valued against its asset. A token within the range
        // is an asset itself, and a new picture of it brings fresh values for the contracts that
        // depend on it.
        if (token > kLastAssetToken)
            AddOwnValues(token, *entry, element);
        else
            AddDependentValues(*entry, element);
        std::vector<SubscriptionEntry>& list = Entries();
        // With five records and the first match at index 2, room is made for three, so adding the
        // rest needs no further allocation.
        if (list.empty()) list.reserve(size_t(count - i)); // room for the records still to come
        list.push_back(std::move(element));
    }
}

void CBcastSubscriptionWnd::UpdatePairs(int32_t token, const uint8_t* record) {
    // A pair is found by its first leg under the token and by its second leg under the negated
    // token, so one record can update either side. A contract may be a leg of several pairs, hence
    // the walk over a range. Whoever adds or removes pairs must keep both keys in step.
    for (const auto& [key, leg] : {std::pair{TokenKey(token), 0}, {TokenKey(-token), 1}}) {
        for (auto [at, end] = m_Pairs.equal_range(key); at != end; ++at) {
            SpreadPairRecord& pair = *at->second;
            const size_t i = size_t(leg);
            pair.volume[i] = ReadAt<int32_t>(record, OnlyMbp::kVolume);
            pair.lastPrice[i] = ReadAt<int32_t>(record, OnlyMbp::kLastPrice);
            // The depth of a converted record is still in wire order.
            pair.buyQuantity[i] = int32_t(Wire::GetU32(record + OnlyMbp::kBuyQuantity));
            pair.buyPrice[i] = int32_t(Wire::GetU32(record + OnlyMbp::kBuyPrice));
            pair.sellQuantity[i] = int32_t(Wire::GetU32(record + OnlyMbp::kSellQuantity));
            pair.sellPrice[i] = int32_t(Wire::GetU32(record + OnlyMbp::kSellPrice));
            // In 64 bits, so that no picture overflows it; the field holds 32 bits.
            pair.spreadValue = int32_t(int64_t(pair.lastPrice[1]) - pair.lastPrice[0]);
            // The record brings only one leg; the other leg's figures and the spread's own book
            // are those kept in the pair from earlier messages. The quote is therefore worked out
            // from the whole pair after its leg is updated.
            DerivedQuote quote = QuoteOf(pair, true);
            // The quote is sent even while one leg has no volume, but is marked as not valid,
            // because the spread value then rests on a leg that has not traded.
            quote.spreadValid = pair.volume[0] > 0 && pair.volume[1] > 0 ? 1 : 0;
            Quotes().push_back(quote);
        }
    }
}

// As with Entries, the first call creates the list and so has the broadcast delivered, even when
// it has no entries.
std::vector<DerivedQuote>& CBcastSubscriptionWnd::Quotes() {
    if (!m_pQuotes) m_pQuotes = std::make_shared<std::vector<DerivedQuote>>();
    return *m_pQuotes;
}

// Copies the pair into the calculator's form, where index 0 is leg 1 and index 1 is leg 2. The
// cross quote is added to the same result after the spread quote, and only when a leg has changed;
// a message about the spread's own book asks for none.
DerivedQuote CBcastSubscriptionWnd::QuoteOf(const SpreadPairRecord& pair, bool withCross) {
    LegQuotePair legs;
    legs.token1 = pair.firstToken;
    legs.token2 = pair.secondToken;
    legs.lastPrice1 = pair.lastPrice[0];
    legs.lastPrice2 = pair.lastPrice[1];
    legs.buyPrice1 = pair.buyPrice[0];
    legs.buyQuantity1 = pair.buyQuantity[0];
    legs.sellPrice1 = pair.sellPrice[0];
    legs.sellQuantity1 = pair.sellQuantity[0];
    legs.buyPrice2 = pair.buyPrice[1];
    legs.buyQuantity2 = pair.buyQuantity[1];
    legs.sellPrice2 = pair.sellPrice[1];
    legs.sellQuantity2 = pair.sellQuantity[1];
    legs.spreadBuyPrice = pair.spreadBuyPrice;
    legs.spreadBuyQuantity = pair.spreadBuyQuantity;
    legs.spreadSellPrice = pair.spreadSellPrice;
    legs.spreadSellQuantity = pair.spreadSellQuantity;
    SpreadQuote q;
    gHandler.ComputeSpreadQuote(legs, q);
    if (withCross) gHandler.ComputeCrossQuote(legs, q);
    // The conversion sees only the calculated figures, so the pair's tokens, the kind and the kept
    // spread value are filled in from here.
    DerivedQuote quote = DerivedQuoteOf(q);
    quote.firstToken = pair.firstToken;
    quote.secondToken = pair.secondToken;
    quote.kind = kPairCountMarker;
    quote.spreadValue = pair.spreadValue;
    return quote;
}

void CBcastSubscriptionWnd::OnSpreadMbp(std::span<uint8_t> m) {
    if (!SwapSpreadMbpRecord(m)) return;
    const uint8_t* d = m.data();
    const int32_t first = ReadAt<int32_t>(d, SpreadMsg::kFirst);
    const int32_t second = ReadAt<int32_t>(d, SpreadMsg::kSecond);
    for (auto [at, end] = m_Pairs.equal_range(TokenKey(first)); at != end; ++at) {
        SpreadPairRecord& pair = *at->second;
        // The range holds each pair found under the first token, so the second token has to be
        // compared too. The first is compared again so that a pair listed under this key for its
        // other leg is not taken.
        if (pair.firstToken != first || pair.secondToken != second) continue;
        // Only the spread's own book changes here. The legs' prices and the spread value stay as
        // the last 7208 records left them and go into the quote as they are.
        pair.spreadBuyPrice = ReadAt<int32_t>(d, SpreadMsg::kBuyPrice);
        pair.spreadBuyQuantity = ReadAt<int32_t>(d, SpreadMsg::kBuyQuantity);
        pair.spreadSellPrice = ReadAt<int32_t>(d, SpreadMsg::kSellPrice);
        pair.spreadSellQuantity = ReadAt<int32_t>(d, SpreadMsg::kSellQuantity);
        Quotes().push_back(QuoteOf(pair, false));
    }
}

void CBcastSubscriptionWnd::OnAssetValue(std::span<uint8_t> m) {
    if (m.size() < size_t(AssetValue::kEnd)) return;
    uint8_t* d = m.data();
    // These five fields are converted one by one because the instrument name lies between them,
    // and swapping bytes in it would spoil the text.
    for (const int at : {AssetValue::kToken, AssetValue::kBuy, AssetValue::kSell,
                         AssetValue::kCurrent, AssetValue::kPreviousClose})
        Local32(d, at);
    const int32_t token = ReadAt<int32_t>(d, AssetValue::kToken);
    const int32_t current = ReadAt<int32_t>(d, AssetValue::kCurrent);
    if (const AssetCounts* counts = AssetSubscription(token)) {
        SubscriptionEntry element;
        element.token = token;
        element.marketKind = 1;
        // The element carries the asset's token, and the values computed into it are those of the
        // contracts that depend on the asset, each under its own token.
        if (SubscriptionRecord* asset = FindEntry(token, 1)) AddDependentValues(*asset, element);
        // The empty expiry asks BondYield for the asset's own yield, up to the bond's maturity.
        // The price is scaled first, so a current value of 1000000000 goes in as 100.
        if ((*counts)[kLastMarketWatch] == 1 && current > 0)
            element.ltpYield = BondYield(token, current * kPriceUnit, QByteArray());
        Entries().push_back(std::move(element));
        win::HWND watches[CNetworkSite::kMaxKindWindows] = {};
        const int n = NetworkSite().KindWindows(kMarketWatchKind, watches);
        for (int i = 0; i < n; ++i) {
            // Counts by asset are indexed by the market watch's id less one, while the counts by
            // contract that Deliver reads are indexed by the id itself. The range test comes first
            // because it keeps the index within the array.
            const int id = SubscriptionSite().MarketWatchId(watches[i]);
            if (id < kFirstMarketWatch || id > kLastMarketWatch || (*counts)[size_t(id - 1)] <= 0)
                continue;
            if (!Post(watches[i], Msg::AssetValueBroadcast, m, true, false)) break;
        }
        m_pEntries.reset();
    }
    // Stands outside the subscription test, so the option chain gets the value of the asset it
    // follows even when no market watch has subscribed to it.
    if (token != 0 && token == m_nChainAsset)
        PostToOptionChain(Msg::ChainAssetValue, win::WPARAM(current), token);
}

void CBcastSubscriptionWnd::OnAssetMbp(std::span<uint8_t> m) {
    if (m.size() < size_t(AssetValue::kToken + 4)) return;
    // Only the token is converted; the rest of the picture goes to the market watches in wire
    // order.
    Local32(m.data(), AssetValue::kToken);
    const AssetCounts* counts = AssetSubscription(ReadAt<int32_t>(m.data(), AssetValue::kToken));
    if (!counts) return;
    win::HWND watches[CNetworkSite::kMaxKindWindows] = {};
    const int n = NetworkSite().KindWindows(kMarketWatchKind, watches);
    for (int i = 0; i < n; ++i) {
        const int id = SubscriptionSite().MarketWatchId(watches[i]);
        if (id < kFirstMarketWatch || id > kLastMarketWatch || (*counts)[size_t(id - 1)] <= 0)
            continue;
        m_Joining.erase(watches[i]); // pictures after it come in a delivery of their own
        m_outboxes.Put(watches[i], Msg::AssetDepthBroadcast, m, 0);
    }
}

// --- entries and derived values ---

SubscriptionEntry CBcastSubscriptionWnd::MakeElement(int32_t token,
                                                     const SubscriptionRecord& entry) const {
    SubscriptionEntry element;
    element.token = token;
    element.marketKind = entry.marketKind;
    return element;
}

int64_t CBcastSubscriptionWnd::Today() {
    // The date of the exchange clock's second: worked out again only when that moved on.
    const qint64 now = ExchangeTime::NowUnix() + ExchangeTime::CurrentMarketClockOffset();
    // A date of 0 counts as not yet worked out, so it is asked for again even within the same
    // second.
    if (now != m_nTodayAt || m_nToday == 0) {
        qint64 today = 0;
        gHandler.GetTodayHostDate(today);
        m_nToday = today;
        m_nTodayAt = now;
    }
    return m_nToday;
}

void CBcastSubscriptionWnd::SetStatusWords(const ContractRecord& security, int32_t kind,
                                           int64_t today, SubscriptionEntry& element) {
    // The market types are stored from index 0, so the kind must be 1 to 3, as in OnRoundRobin's
    // loop.
    element.status = security.marketTypes[kind - 1].status;
    // Whether today lies within the security's date window.
    const int32_t from = security.value116;
    const int32_t to = security.value120;
    // The first day counts and the end day does not: with a window from 100 to 200, day 199 gives
    // 1 and day 200 gives 0. An end of 0 leaves the window open, and a start of 0 means there is
    // no window.
    element.secondStatus = from != 0 && today >= from && (to == 0 || today < to) ? 1 : 0;
}

void CBcastSubscriptionWnd::AddOwnValues(int32_t token, SubscriptionRecord& entry,
                                         SubscriptionEntry& element) {
    // The asset has to be subscribed in the same market kind, because its record holds the price
    // that the valuation works with. Without it the element simply carries no computed values for
    // the token.
    SubscriptionRecord* asset = FindEntry(entry.assetToken, entry.marketKind);
    ComputedValues values{};
    if (asset && ComputeValues(token, entry, entry.assetToken, *asset, values))
        element.computed[token] = values;
    // Yields are worked out only for instruments that begin with FUTIRC. The contract's expiry
    // text makes BondYield take the bond up to its delivery date rather than its maturity.
    if (std::strncmp(entry.instrument, "FUTIRC", 6) == 0 && entry.lastTradedPrice > 0)
        element.ltpYield = BondYield(entry.assetToken, entry.lastTradedPrice * kPriceUnit,
                                     Contract(token).expiryText);
}

void CBcastSubscriptionWnd::AddDependentValues(SubscriptionRecord& asset,
                                               SubscriptionEntry& element) {
    // The asset's own token: the element's.
    const int32_t assetToken = element.token;
    // A copy is walked, so that the lookups and valuations in the loop cannot change the list
    // while it is read.
    const std::vector<int32_t> dependents = asset.dependents;
    for (const int32_t token : dependents) {
        SubscriptionRecord* entry = FindEntry(token, asset.marketKind);
        ComputedValues values{};
        // A dependent that has no entry in this market kind, or cannot be valued, is left out of
        // the map, so receivers must not expect each dependent there.
        if (entry && ComputeValues(token, *entry, assetToken, asset, values))
            element.computed[token] = values;
    }
}

// Keeps what the database said of a contract, a failed lookup included, until the version of the
// security records changes. A version of 0 tells nothing about changes, so the cache is then
// emptied on each call. The reference returned lasts only until a later call empties the map.
const CBcastSubscriptionWnd::ContractFacts& CBcastSubscriptionWnd::Contract(int32_t token) {
    if (const uint64_t version = gLocalDB->RecordVersion(ComRec::SECURITY, -1);
        version != m_nContractVersion || version == 0) {
        m_Contracts.clear();
        m_nContractVersion = version;
    }
    const auto [at, added] = m_Contracts.try_emplace(token);
    ContractFacts& facts = at->second;
    if (added) {
        facts.found = gLocalDB->GetSecRecordByToken(token, &facts.record) == 0;
        if (facts.found) gHandler.FormatHostDate(facts.record.expiryDate, facts.expiryText);
        facts.expiryDay =
            gHandler.DateTimeToHostTime(nullptr, facts.expiryText.constData(), nullptr, nullptr);
    }
    return facts;
}

std::optional<int32_t> CBcastSubscriptionWnd::AssetDealPrice(int32_t token) {
    if (const uint64_t version = gLocalDB->RecordVersion(ComRec::ASSET, -1);
        version != m_nAssetVersion || version == 0) {
        m_AssetPrices.clear();
        m_nAssetVersion = version;
    }
    const auto [at, added] = m_AssetPrices.try_emplace(token);
    if (added) {
        AssetRecord asset{};
        // A failed read leaves the price empty in the cache, so a missing asset is not looked up
        // again until the asset records change.
        if (gLocalDB->ReadAssetInfo(token, &asset) == 0) at->second = asset.dealPrice;
    }
    return at->second;
}

// Fills values by the kind of contract: an option gets its implied volatility in percent at 0 and
// delta, gamma, theta, vega and rho at 1 to 5; another contract gets the implied rate at 0. It
// answers false when a price or the time needed is missing. It also writes to both records it is
// given, so later calls start from the prices found here.
bool CBcastSubscriptionWnd::ComputeValues(int32_t token, SubscriptionRecord& entry,
                                          int32_t assetToken, SubscriptionRecord& asset,
                                          ComputedValues& values) {
    const double years = gHandler.YearsBetween(Today(), Contract(token).expiryDay);
    // The deal price in the asset record takes precedence over the price last seen in a broadcast
    // and replaces it in the subscription. The broadcast's price serves only when the asset cannot
    // be read.
    if (const std::optional<int32_t> price = AssetDealPrice(assetToken))
        asset.lastTradedPrice = *price;
    if (asset.lastTradedPrice <= 0) return false;
    // A contract that has not traded since it was subscribed starts from the stored price. Once
    // filled in, it is not asked for again.
    if (entry.lastTradedPrice == 0) entry.lastTradedPrice = gHandlerDB.StoredLastPrice(token);
    const CSubscriptionSite& site = SubscriptionSite();
    if (IsOption(entry.optionType)) {
        // A rate of -100 % or below prices nothing.
        if (int32_t(site.ExchangeInterestRate() * 0.01) < 0 || entry.lastTradedPrice <= 0)
            return false;
        const double S = asset.lastTradedPrice * kPriceUnit;
        const double K = entry.strike * kPriceUnit;
        const double P = entry.lastTradedPrice * kPriceUnit;
        const double rd = m_nDomesticRate * kRateUnit;
        const double rf = ForeignRate(assetToken) * kRateUnit;
        const bool call = OptionType::IsCall(FieldText(entry.optionType));
        // The one-rate model takes the difference of the domestic and foreign rates as its single
        // rate, while the other model gets both. The same choice decides the volatility and the
        // greeks below, so that the greeks fit the volatility they start from.
        const bool oneRate = m_cModel == kOneRateModel;
        // An option expiring today is valued over one day, its volatility and its greeks alike.
        const double T = gHandler.OptionPricingYears(years);
        // The greeks need the volatility as input, so it is worked out when either figure is
        // switched on. It is kept in percent, 0.12 as 12, and turned back by the factor 0.01 where
        // the greeks take it.
        if (site.ImpliedVolatilityOn() || site.GreeksOn()) {
            const double sigma =
                oneRate ? (call ? gHandler.ImpliedVolatilityCall(S, K, rd - rf, T, P)
                                : gHandler.ImpliedVolatilityPut(S, K, rd - rf, T, P))
                        : (call ? gHandler.ImpliedVolatilityCallTwoRate(S, K, rd, rf, T, P)
                                : gHandler.ImpliedVolatilityPutTwoRate(S, K, rd, rf, T, P));
            values[0] = sigma * 100;
        }
        if (site.GreeksOn()) {
            CGlobalHandler::GreekValues g;
            if (oneRate)
                gHandler.OptionGreeks(values[0] * 0.01, rd - rf, S, entry.strike, T,
                                      call ? "CE" : "PE", g);
            else if (call)
                gHandler.TwoRateCallPriceAndGreeks(S, K, rd, rf, T, values[0] * 0.01, g);
            else
                gHandler.TwoRatePutPriceAndGreeks(S, K, rd, rf, T, values[0] * 0.01, g);
            values[1] = g.delta;
            values[2] = g.gamma;
            values[3] = g.theta;
            values[4] = g.vega;
            values[5] = g.rho;
        }
        // The volatility may have been worked out for the greeks alone; it is cleared only now,
        // after they have used it, so that a figure switched off is not shown.
        if (!site.ImpliedVolatilityOn()) values[0] = 0;
        return true;
    }
    int32_t dividend = 0;
    if (site.DividendsKept()) {
        DivIrateRecord record{};
        // The dividends are the currency-derivatives user's own data, in that market's database.
        if (gLocalDB->GetDivIrate(token, &record, kBcastSubscriptionDispatchMarketCD) == 0)
            dividend = record.dividendYield;
    }
    // These cases are refused before the rate is asked for: a dividend as large as the asset's
    // price, no time left to expiry, or no price of the contract.
    if (dividend == asset.lastTradedPrice || years == 0 || entry.lastTradedPrice == 0) return false;
    values[0] =
        gHandler.ContinuousRate(dividend, asset.lastTradedPrice, entry.lastTradedPrice, years);
    return true;
}

double CBcastSubscriptionWnd::BondYield(int32_t asset, double price, const QByteArray& expiry) {
    // Answers 0 for a price that is not positive and when bond data or holidays are missing, so 0
    // here means no yield could be worked out.
    if (price <= 0) return 0;
    const CSubscriptionSite& site = SubscriptionSite();
    const std::optional<BondData> bond = site.Bond(asset);
    const HolidayList* holidays = site.Holidays();
    if (!bond || !holidays) return 0;
    QByteArray today;
    gHandler.FormatHostDate(0, today);
    // A future's bond is delivered the working day after the future expires; an asset's own
    // yield runs to the bond's maturity and settles afresh each time.
    QByteArray maturity = bond->maturity;
    if (expiry.isEmpty())
        m_Settlement.clear();
    else
        maturity = gHandler.GetNextWorkingDay(expiry, *holidays);
    if (m_Settlement.isEmpty()) m_Settlement = gHandler.GetNextWorkingDay(today, *holidays);
    const QByteArray lastCoupon = gHandler.GetLastCouponDate(bond->maturity.left(5), m_Settlement);
    // The coupon dates run to the date chosen above: the bond's own maturity for an asset, the
    // working day after expiry for a future.
    const QList<qint64> coupons = gHandler.FillCouponDates(lastCoupon, maturity);
    // The map keeps the coupon in hundredths of a percent; the yield takes it in percent.
    return gHandler.BondYieldFromPrice(bond->coupon * 0.01, price, m_Settlement, lastCoupon,
                                       coupons);
}

// --- delivery ---

bool CBcastSubscriptionWnd::Post(win::HWND target, uint32_t msg, std::span<const uint8_t> m,
                                 bool withEntries, bool withQuotes,
                                 std::shared_ptr<CJoinedPictures> joined) {
    // Whatever goes to a market watch after pictures waiting for it comes after them, and the
    // pictures after it in a delivery of their own.
    m_Joining.erase(target);
    // Held by a unique pointer until the outbox takes it, so that it is freed if anything fails
    // while it is being filled.
    auto delivery = std::make_unique<BcastDelivery>();
    // The lists are shared with the other deliveries of the same broadcast, not copied. They must
    // be complete before the first Post, since receivers on other threads may be reading them from
    // then on.
    if (withEntries) delivery->entries = m_pEntries;
    if (withQuotes) delivery->quotes = m_pQuotes;
    delivery->market = int16_t(m_nMarket);
    delivery->joined = std::move(joined);
    // The outbox's now: dropped, or the window gone, the delivery comes back.
    m_outboxes.PutWord(target, msg, m, reinterpret_cast<win::WPARAM>(delivery.release()),
                       [](win::WPARAM w) { ReleaseDelivery(w, 0); });
    return true;
}

std::span<const CJoinedPictures::Record>
CBcastSubscriptionWnd::JoinRecords(std::span<const uint8_t> m) {
    // Several market watches can ask for the same broadcast's records, so they are picked out once
    // and reused. OnBroadcast clears the flag before the block goes, because the records hold
    // spans into it.
    if (m_bJoinRecordsRead) return m_JoinRecords;
    m_bJoinRecordsRead = true;
    m_JoinRecords.clear();
    // What a market watch takes of a 7208: the records of a market kind whose contract has an
    // entry in the broadcast's list, with the first such entry.
    const OnlyMbpLayout& layout =
        m_nMarket == kBcastSubscriptionDispatchMarketCD ? kOnlyMbpCD : kOnlyMbpCM;
    // Relies on OnOnlyMbp having converted the message and accepted its count; nothing is checked
    // again here.
    const int count = ReadAt<int16_t>(m.data(), kBcastSubscriptionDispatchCountAt);
    for (int i = 0; i < count; ++i) {
        const uint8_t* r =
            m.data() + kBcastSubscriptionDispatchRecordsAt + size_t(i) * layout.record;
        const int32_t token = layout.wideToken ? ReadAt<int32_t>(r, 0) : ReadAt<int16_t>(r, 0);
        const int32_t kind = KindOfMarketType(ReadAt<int16_t>(r, layout.marketType));
        // Gives the place of the entry in the broadcast's list, so that a joined record can be
        // matched with its derived values. Records of kind 0 or without an entry are left out.
        const int found = FindSubscription(token, kind, m_pEntries.get());
        if (kind != 0 && found >= 0)
            m_JoinRecords.push_back({token, kind, {r, layout.record}, size_t(found)});
    }
    return m_JoinRecords;
}

bool CBcastSubscriptionWnd::PostPictures(win::HWND watch, std::span<const uint8_t> m,
                                         bool withEntries) {
    // While the last delivery of pictures to the market watch waits in its queue, these join it.
    if (const auto open = m_Joining.find(watch);
        open != m_Joining.end() && open->second.market == m_nMarket &&
        open->second.pictures->Join(withEntries ? JoinRecords(m)
                                                : std::span<const CJoinedPictures::Record>(),
                                    withEntries ? m_pEntries : nullptr, m_pQuotes.get()))
        return true;
    // Reached when no delivery is open for the window, when the open one is of the other market,
    // or when it takes no more. The new one is shared between the delivery and the map, which is
    // how later pictures can be added to it.
    auto joined = std::make_shared<CJoinedPictures>();
    if (!Post(watch, Msg::HostMessage, m, withEntries, true, joined)) return false;
    // Must come after Post, which erases the window's open pictures; entered earlier, the new
    // delivery would be forgotten at once and nothing could join it.
    m_Joining[watch] = {std::move(joined), m_nMarket};
    return true;
}

bool CBcastSubscriptionWnd::PostTickers(win::HWND watch, std::span<const uint8_t> m) {
    // The records of a converted 7202, whole, join the delivery waiting for the market watch.
    const int count = ReadAt<int16_t>(m.data(), kBcastSubscriptionDispatchCountAt);
    // Three records, for example, cover 3 * 26 = 78 bytes, from offset 42 up to 120. OnTicker has
    // already checked that the count fits the message.
    const auto records =
        m.subspan(kBcastSubscriptionDispatchRecordsAt, size_t(count) * kTickerRecord);
    if (const auto open = m_Joining.find(watch); open != m_Joining.end() &&
                                                 open->second.market == m_nMarket &&
                                                 open->second.pictures->JoinTickers(records))
        return true;
    auto joined = std::make_shared<CJoinedPictures>();
    if (!Post(watch, Msg::HostMessage, m, true, true, joined)) return false;
    m_Joining[watch] = {std::move(joined), m_nMarket};
    return true;
}

// Chooses the market watches by the kind of broadcast. Pictures go to those that follow one of the
// contracts, and their quotes to the others as well; tickers go to those that show a contract of
// the records; other broadcasts with a list go to each market watch.
void CBcastSubscriptionWnd::Deliver(std::span<const uint8_t> m, int16_t code) {
    win::HWND watches[CNetworkSite::kMaxKindWindows] = {};
    const int n = NetworkSite().KindWindows(kMarketWatchKind, watches);
    // The pictures of market watches closed meanwhile are forgotten.
    if (m_Joining.size() > size_t(n))
        std::erase_if(m_Joining, [&](const auto& open) {
            return std::find(watches, watches + n, open.first) == watches + n;
        });
    // Marks the windows that have this broadcast already. A message with several contracts of one
    // market watch would otherwise reach it once for each of them.
    std::array<bool, CNetworkSite::kMaxKindWindows> served{};
    if (m_pEntries && code == TransCode::OnlyMbpBcast) {
        for (const SubscriptionEntry& element : *m_pEntries) {
            const Counts* counts = SubscriberCounts(element.token);
            // A contract that no window counts has no counts at all, and the loop is then skipped.
            for (int i = 0; counts && i < n; ++i) {
                const int id = SubscriptionSite().MarketWatchId(watches[i]);
                if (served[size_t(i)] || id < kFirstMarketWatch || id > kLastMarketWatch ||
                    (*counts)[size_t(id)] == 0)
                    continue;
                if (!PostPictures(watches[i], m, true)) return;
                served[size_t(i)] = true;
            }
        }
    } else if (code == TransCode::TickerTrade) {
        // The market watches that show a contract of the records.
        const int count = ReadAt<int16_t>(m.data(), kBcastSubscriptionDispatchCountAt);
        for (int i = 0; i < n; ++i) {
            const int id = SubscriptionSite().MarketWatchId(watches[i]);
            if (id < kFirstMarketWatch || id > kLastMarketWatch) continue;
            // The first contract the window shows settles it: the message is passed on whole, and
            // the break keeps a second match from sending it again.
            for (int r = 0; r < count; ++r) {
                const Counts* counts = SubscriberCounts(ReadAt<int32_t>(
                    m.data(), kBcastSubscriptionDispatchRecordsAt + r * kTickerRecord));
                if (!counts || (*counts)[size_t(id)] == 0) continue;
                if (!PostTickers(watches[i], m)) return;
                break;
            }
        }
        return;
    } else if (m_pEntries) {
        // Every market watch; the derived quotes, when there are any, go with the entries.
        for (int i = 0; i < n; ++i)
            if (!Post(watches[i], Msg::HostMessage, m, true, true)) return;
        return;
    }
    // Only pictures and broadcasts with quotes but no entries get this far. Market watches not
    // served above still get the derived quotes, without the entries, because quotes are not
    // chosen by subscription.
    if (!m_pQuotes) return;
    for (int i = 0; i < n; ++i)
        if (!served[size_t(i)] &&
            !(code == TransCode::OnlyMbpBcast ? PostPictures(watches[i], m, false)
                                              : Post(watches[i], Msg::HostMessage, m, false, true)))
            return;
}

// Looks at the first option chain window only, and answers 0 when there is none or it is hidden.
// Callers must test for 0 before they post.
win::HWND CBcastSubscriptionWnd::VisibleOptionChain() const {
    win::HWND chain[CNetworkSite::kMaxKindWindows] = {};
    if (NetworkSite().KindWindows(kOptionChainKind, chain) < 1) return 0;
    return SubscriptionSite().IsVisible(chain[0]) ? chain[0] : 0;
}

void CBcastSubscriptionWnd::PostToOptionChain(uint32_t msg, win::WPARAM wParam, int32_t token) {
    // At most one of each kind per kChainValueMs: a later value waits for the timer, replacing
    // the one that waited.
    ChainValue& value = m_ChainValues[msg];
    value.value = wParam;
    value.token = token;
    const auto now = std::chrono::steady_clock::now();
    if (now - value.posted >= std::chrono::milliseconds(kChainValueMs)) {
        // A value that waited is older than the one posted now, so it is cancelled; otherwise the
        // timer would bring the old value after the new one. The time is noted even when no chain
        // is visible.
        value.waiting = false;
        value.posted = now;
        if (const win::HWND chain = VisibleOptionChain())
            win::PostMessage(chain, msg, wParam, win::LPARAM(token));
        return;
    }
    value.waiting = true;
    // One timer serves each kind of value. It is not set again while it runs, because setting a
    // running timer starts its interval anew, and a steady stream of values could then put it off
    // without end.
    if (!m_bChainTimer) {
        m_bChainTimer = true;
        win::SetTimer(GetSafeHwnd(), kChainTimerId, kChainValueMs);
    }
}

void CBcastSubscriptionWnd::PostWaitingChainValues() {
    // A window timer repeats until it is stopped, so it is ended here and set again by the next
    // value that has to wait.
    win::KillTimer(GetSafeHwnd(), kChainTimerId);
    m_bChainTimer = false;
    const win::HWND chain = VisibleOptionChain();
    for (auto& [msg, value] : m_ChainValues) {
        if (!value.waiting) continue;
        // Cleared even when the chain is hidden: the value is then dropped, not kept for when the
        // window shows again.
        value.waiting = false;
        value.posted = std::chrono::steady_clock::now();
        if (chain) win::PostMessage(chain, msg, value.value, win::LPARAM(value.token));
    }
}

void CBcastSubscriptionWnd::DeliverToOptionChain(std::span<const uint8_t> m, int16_t code) {
    const bool cd = m_nMarket == kBcastSubscriptionDispatchMarketCD;
    // Pictures pass in both markets, round-robin and ticker broadcasts only in the
    // currency-derivatives market. Whatever else reached the market watches ends here.
    if (!(code == TransCode::OnlyMbpBcast ||
          (cd && (code == TransCode::MarketWatchRoundRobin || code == TransCode::TickerTrade))))
        return;
    const win::HWND chain = VisibleOptionChain();
    if (!chain) return;
    const auto followed = [this](int32_t token) {
        const Counts* counts = SubscriberCounts(token);
        return counts && (*counts)[kOptionChain] > 0;
    };
    bool concerns = false;
    // A ticker's entry list is empty, so the tokens have to be read from its converted records;
    // for the other broadcasts the entries name the contracts.
    if (code == TransCode::TickerTrade) {
        const int count = ReadAt<int16_t>(m.data(), kBcastSubscriptionDispatchCountAt);
        for (int i = 0; i < count && !concerns; ++i)
            concerns = followed(
                ReadAt<int32_t>(m.data(), kBcastSubscriptionDispatchRecordsAt + i * kTickerRecord));
    } else if (m_pEntries) {
        for (const SubscriptionEntry& element : *m_pEntries)
            concerns = concerns || followed(element.token);
    }
    // Posted once however many of its contracts the chain follows, and always as a delivery of its
    // own, since joining pictures is done only for the market watches. A broadcast that brought
    // quotes but no entries does not reach the chain.
    if (concerns) Post(chain, Msg::HostMessage, m, true, true);
}
