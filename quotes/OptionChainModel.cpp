/*
 * Supplies the option chain with contracts, prices and volatilities from the local database and
 * the live broadcast. QueryContracts looks a series up, and CollectStrikes sorts the result into a
 * ladder of strikes with a call map and a put map. GetRowValues gives a row side its first values;
 * after that TakeBroadcast reads relayed messages into update lists and flags which one is new.
 * The underlying's and the future's tokens decide which records are picked out and what is
 * followed. LoadPricingParameters has to run before volatilities are computed, and
 * ReleaseSubscriptions before another series takes over the tokens.
 */
#include "quotes/OptionChainModel.h"

#include "comm/BcastSubscriptionWnd.h"
#include "comm/SubscriptionRecord.h"

#include "localdb/AssetRecords.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/TmpOrdRecords.h"
#include "localdb/VolIrateRecords.h"
#include "platform/win/MessageQueue.h"
#include "protocol/FieldText.h"
#include "protocol/RecordList.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/MbpRecords.h"
#include "services/Messages.h"
#include "services/OptionType.h"
#include "services/PooledMessage.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/WindowKinds.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace {

// The local database's selection takes a strike of 0 as any strike.
constexpr int32_t kAnyStrike = 0;
constexpr int kNormalMarket = 0;
constexpr int16_t kOptionChainModelSuspended = 3;
// Instrument ids above this are options.
constexpr int kLastFutureInstrument = 1000;

// Takes a strike out of the list and both maps together, so that no side is left without its row.
// A strike that is not listed changes nothing.
void DropStrike(StrikeLadder& ladder, int32_t strike) {
    const auto it = std::find(ladder.strikes.begin(), ladder.strikes.end(), strike);
    if (it == ladder.strikes.end()) return;
    ladder.calls.erase(strike);
    ladder.puts.erase(strike);
    ladder.strikes.erase(it);
}

// The relayed messages are record lists. The relay has turned every number the chain reads to
// local order but the best bid and offer of a depth record, which stay as they travel.
using RecordList::kCountAt;
using RecordList::kRecordsAt;
constexpr size_t kDepthRecord = MbpLayout::kOnlyMbpRecordCD;      // 214
constexpr size_t kUnderlyingRecord = MbpLayout::kOnlyMbpRecordCM; // 192
constexpr size_t kWatchRecord = 86;
constexpr size_t kOpenInterestRecord = 26;
// The most records one message carries: the smallest record in the largest block.
constexpr size_t kMostRecords = (CBlockPoolManager::kLargeBlock - kRecordsAt) / kOpenInterestRecord;
constexpr int32_t kRegularKind = 1;
// Depth records with this book code give the chain no last price: the future's price is then left
// alone and an option's update gets -1.
constexpr int32_t kNoTradeBook = 2;

// The records of a message, or none when the count is negative or overstates the length.
std::span<const uint8_t> Records(std::span<const uint8_t> m, size_t record, int& count) {
    count = 0;
    if (m.size() < kRecordsAt) return {};
    // The count is a signed 16-bit number, so a negative one is refused before the cast to size_t.
    // Three depth records need kRecordsAt + 3 * 214 = kRecordsAt + 642 bytes; a shorter message
    // gives no records at all rather than the first two.
    const int n = ReadAt<int16_t>(m.data(), kCountAt);
    if (n < 0 || kRecordsAt + size_t(n) * record > m.size()) return {};
    count = n;
    return m.subspan(kRecordsAt, size_t(n) * record);
}

const SubscriptionEntry* EntryOf(const std::vector<SubscriptionEntry>& entries, int32_t token) {
    for (const SubscriptionEntry& e : entries)
        if (e.token == token && e.marketKind == kRegularKind) return &e;
    return nullptr;
}

// The volatility the relay computed for the entry's contract, -1 when none.
double FirstVolatility(const SubscriptionEntry& e) {
    return e.computed.empty() ? -1 : e.computed.begin()->second[0];
}

// Prices are whole numbers of ten-millionths: 745000000 stands for 74.5.
constexpr double kOptionChainModelPriceUnit = 1e-7;
// Rates are whole numbers of ten-thousandths: 650 stands for 0.065, or 6.5 percent.
constexpr double kRateUnit = 0.0001;
constexpr int32_t kLastIndexToken = 1000;

bool IsIndex(int32_t token) {
    return token >= 1 && token <= kLastIndexToken;
}

// A depth number the picture keeps in wire order.
int32_t WireValue(const int32_t& field) {
    return int32_t(Wire::GetU32(reinterpret_cast<const uint8_t*>(&field)));
}

// The years to a host date as the pricing counts them; 0 when the date is none.
double YearsTo(int32_t date) {
    QByteArray text;
    if (date <= 0 || !gHandler.FormatHostDate(date, text)) return 0;
    return gHandler.YearsToExpiry(text.constData());
}

// The broadcast subscription window, 0 when it is not a live window.
win::HWND SubscriptionWindow() {
    const win::HWND hwnd = gApp.m_WindowKinds.Slot(kWndBcastSubscription, 0).hWnd;
    return win::IsWindow(hwnd) ? hwnd : 0;
}

const QString kColumnSetting = QStringLiteral("OptionChainColumnSettings");
const QString kGridLinesSetting = QStringLiteral("OptionChainGridVisible");
const QString kHighlightSetting = QStringLiteral("OptionChainGridHighlight");
const QString kResolutionSetting = QStringLiteral("OptionChainResolution");

QString ReadSetting(const QString& name) {
    QString text;
    CAppSettings().ReadCurrentUserValue(name, text);
    return text;
}
int ReadFlag(const QString& name) {
    // Only the exact text FALSE switches a flag off; an empty or unknown text counts as on.
    return ReadSetting(name) == QLatin1String("FALSE") ? 0 : 1;
}
void WriteFlag(const QString& name, int on) {
    CAppSettings().WriteCurrentUserValue(name, on == 1 ? QStringLiteral("TRUE")
                                                       : QStringLiteral("FALSE"));
}

// Today as host time at the day's start, on the exchange's clock.
qint64 Today() {
    QByteArray text;
    gHandler.FormatHostDate(0, text);
    return gHandler.DateTimeToHostTime(nullptr, text.constData(), nullptr, nullptr);
}

} // namespace

// The caller's list is replaced only when the database yields records; otherwise it stays as it
// was and the answer is 0. An answer of 1 can still come with an empty list, when no instrument id
// is above 1000.
int COptionChainModel::LoadInstruments(std::vector<std::pair<QString, int>>& list) {
    std::vector<InstrumentRecord> instruments;
    if (gLocalDB) gLocalDB->GetAllInstruments(instruments);
    if (instruments.empty()) return 0;
    list.clear();
    for (const InstrumentRecord& r : instruments)
        if (r.instrumentId > kLastFutureInstrument)
            list.emplace_back(QString::fromLatin1(FieldText(r.instrumentName)), r.instrumentId);
    return 1;
}

// The database is asked about the symbol only once it is neither empty nor the text SYMBOL. The
// expiry is not parsed here; QueryContracts turns down a text that gives no day.
bool COptionChainModel::IsHeaderUsable(QByteArrayView instrument, QByteArrayView symbol,
                                       QByteArrayView expiry) {
    return !instrument.isEmpty() && !symbol.isEmpty() && symbol != "SYMBOL" &&
           gLocalDB->SymbolExists(symbol) == 1 && !expiry.isEmpty() && expiry != "DDMMMYYYY";
}

int COptionChainModel::QueryContracts(std::vector<ContractRecord>& list, QByteArrayView instrument,
                                      QByteArrayView symbol, const char* expiryText) {
    const qint64 day = gHandler.DateTimeToHostTime(nullptr, expiryText, nullptr, nullptr);
    if (day <= 0) return 0;
    ContractKey criteria{};
    SetFieldText(criteria.instrumentName, instrument);
    SetFieldText(criteria.symbol, symbol);
    SetFieldText(criteria.series, "XX");
    criteria.expiryDate = int32_t(gHandler.ToExpiryTime(day));
    criteria.strikePrice = kAnyStrike;
    SetFieldText(criteria.optionType, "AL");
    const int16_t result = gLocalDB->GetMultipleSecBySelection(criteria, list);
    // -2: nothing at or after the criteria, an empty answer.
    return result == 0 || result == -2 ? 1 : 0;
}

int COptionChainModel::CollectStrikes(const std::vector<ContractRecord>& contracts,
                                      QByteArrayView symbol, StrikeLadder& ladder) {
    // The ladder is emptied first, so an empty query leaves no strikes of an earlier series. An
    // answer of 1 only means there were contracts to look at; the filters below may still leave no
    // strikes.
    ladder = {};
    if (contracts.empty()) return 0;
    ladder.strikes.reserve(contracts.size());
    int32_t lastDropped = 0;
    for (const ContractRecord& queried : contracts) {
        ContractRecord c;
        // The queried record serves only as a key: the filters and the ladder use the record read
        // afresh, and one that cannot be read is skipped.
        if (gLocalDB->GetSecRecordByDescriptor(ContractKeyOf(queried), &c, -1) != 0) continue;
        if (c.marketTypes[kNormalMarket].eligibility == '0') continue;
        if (FieldText(c.symbol) != symbol) continue;
        // A flagged contract takes its whole strike out, both sides. If the call at 745000000 is
        // already in and the put there is flagged, the call is dropped too; if the call is the
        // flagged one, lastDropped makes the following put go the same way. Only the latest
        // dropped strike is remembered, so this relies on records of one strike standing next to
        // each other.
        if (FieldText(c.flagText) == "1" || c.strikePrice == lastDropped) {
            DropStrike(ladder, c.strikePrice);
            lastDropped = c.strikePrice;
            continue;
        }
        const QByteArrayView type = FieldText(c.optionType);
        if (OptionType::IsCall(type))
            ladder.calls[c.strikePrice] = c;
        else if (OptionType::IsPut(type))
            ladder.puts[c.strikePrice] = c;
        if (std::find(ladder.strikes.begin(), ladder.strikes.end(), c.strikePrice) ==
            ladder.strikes.end())
            ladder.strikes.push_back(c.strikePrice);
    }
    std::sort(ladder.strikes.begin(), ladder.strikes.end());
    return 1;
}

bool COptionChainModel::IsContractActive(const ContractRecord* contract) {
    if (!contract) return false;
    const MarketTypeEntry& normal = contract->marketTypes[kNormalMarket];
    if (normal.eligibility == '0' || normal.status == kOptionChainModelSuspended) return false;
    const qint64 today = Today();
    const int32_t start = contract->value116;
    const int32_t end = contract->value120;
    // The contract is out of use from value116 up to, but not including, value120. With 100 and
    // 200, day 99 is active, 100 to 199 are not, and 200 is active again. An end of 0 leaves the
    // period open, and a start of 0 means there is none.
    return !(start != 0 && start <= today && (end == 0 || end > today));
}

COptionChainModel::COptionChainModel() {
    m_Depth.reserve(kMostRecords);
    m_Watch.reserve(kMostRecords);
    m_OpenInterest.reserve(kMostRecords);
    m_Underlying.volatilities.reserve(kMostRecords);
}

void COptionChainModel::TakeBroadcast(win::WPARAM wParam, win::LPARAM block) {
    // The flags of the previous message are withdrawn first, so a message that is ignored or
    // malformed reports no update. The lists keep their old content until a message of their kind
    // arrives, so read one only when m_nUpdateKind names it.
    m_nUpdateKind = NoUpdate;
    m_bUpdated = false;
    m_bFutureChanged = false;
    const auto* delivery = reinterpret_cast<const BcastDelivery*>(wParam);
    const std::span<const uint8_t> m = PooledMessage(block);
    if (delivery && !m.empty()) {
        static const std::vector<SubscriptionEntry> kNone;
        const std::vector<SubscriptionEntry>& entries =
            delivery->entries ? *delivery->entries : kNone;
        const int16_t code = ReadAt<int16_t>(m.data(), offsetof(MessageHeader, transCode));
        // The market is part of the choice: the same OnlyMbpBcast code brings the underlying's
        // price on kMarketCM and the options' depth on kMarketCD.
        if (code == TransCode::MarketWatchRoundRobin && delivery->market == kMarketCD)
            TakeWatch(m, entries);
        else if (code == TransCode::TickerTrade && delivery->market == kMarketCD)
            TakeOpenInterest(m);
        else if (code == TransCode::OnlyMbpBcast && delivery->market == kMarketCM)
            TakeUnderlying(m, entries);
        else if (code == TransCode::OnlyMbpBcast && delivery->market == kMarketCD)
            TakeDepth(m, entries);
    }
    // The delivery is handed back also when it was not used, and only after the needed values have
    // been copied out of its records and entries.
    ReleaseDelivery(wParam, block);
}

void COptionChainModel::TakeDepth(std::span<const uint8_t> m,
                                  const std::vector<SubscriptionEntry>& entries) {
    m_Depth.clear();
    int count = 0;
    const std::span<const uint8_t> records = Records(m, kDepthRecord, count);
    for (int i = 0; i < count; ++i) {
        const uint8_t* r = records.data() + size_t(i) * kDepthRecord;
        const int32_t token = ReadAt<int32_t>(r, 0);
        const int16_t book = ReadAt<int16_t>(r, 4);
        const int32_t last = ReadAt<int32_t>(r, 12);
        // The future's record never becomes a row update; it only sets the price and
        // m_bFutureChanged. A message with nothing else therefore leaves m_bUpdated false, and
        // both flags have to be checked. The price stays in the message's whole units, while
        // GetFuturePrice answers a scaled one.
        if (token == m_nFuturesToken) {
            if (book != kNoTradeBook) {
                m_dFuturePrice = last;
                m_bFutureChanged = true;
            }
            continue;
        }
        if (KindOfMarketType(book) != kRegularKind) continue;
        const SubscriptionEntry* entry = EntryOf(entries, token);
        if (!entry) continue;
        ChainDepthUpdate& u = m_Depth.emplace_back();
        u.token = token;
        u.tradedQuantity = ReadAt<int32_t>(r, 8);
        // These four numbers are still in wire order, so they go through GetU32 while the fields
        // around them are read directly.
        u.bidQuantity = int32_t(Wire::GetU32(r + 56));
        u.bidPrice = int32_t(Wire::GetU32(r + 60));
        u.offerQuantity = int32_t(Wire::GetU32(r + 116));
        u.offerPrice = int32_t(Wire::GetU32(r + 120));
        u.bookCode = book;
        if (book == kNoTradeBook) {
            u.lastPrice = -1;
        } else {
            u.lastPrice = last;
            // The last price is made a double first, so the difference of two 32-bit prices cannot
            // overflow. A last price of 745000000 against 740000000 at offset 198 gives 5000000.
            u.change = double(last) - ReadAt<int32_t>(r, 198);
        }
        u.impliedVolatility = FirstVolatility(*entry);
    }
    if (!m_Depth.empty()) {
        m_nUpdateKind = DepthUpdate;
        m_bUpdated = true;
    }
}

void COptionChainModel::TakeWatch(std::span<const uint8_t> m,
                                  const std::vector<SubscriptionEntry>& entries) {
    m_Watch.clear();
    int count = 0;
    const std::span<const uint8_t> records = Records(m, kWatchRecord, count);
    for (int i = 0; i < count; ++i) {
        const uint8_t* r = records.data() + size_t(i) * kWatchRecord;
        const int32_t token = ReadAt<int32_t>(r, 0);
        const int32_t last = ReadAt<int32_t>(r, 22);
        if (token == m_nFuturesToken) {
            m_dFuturePrice = last;
            m_bFutureChanged = true;
            continue;
        }
        const SubscriptionEntry* entry = EntryOf(entries, token);
        if (!entry) continue;
        ChainWatchUpdate& u = m_Watch.emplace_back();
        u.token = token;
        // Unlike in a depth record, bid and offer are already in local order here.
        u.bidQuantity = ReadAt<int32_t>(r, 6);
        u.bidPrice = ReadAt<int32_t>(r, 10);
        u.offerQuantity = ReadAt<int32_t>(r, 14);
        u.offerPrice = ReadAt<int32_t>(r, 18);
        u.lastPrice = last;
        u.openInterest = ReadAt<int32_t>(r, 82);
        u.impliedVolatility = FirstVolatility(*entry);
    }
    if (!m_Watch.empty()) {
        m_nUpdateKind = WatchUpdate;
        m_bUpdated = true;
    }
}

void COptionChainModel::TakeOpenInterest(std::span<const uint8_t> m) {
    m_OpenInterest.clear();
    int count = 0;
    const std::span<const uint8_t> records = Records(m, kOpenInterestRecord, count);
    for (int i = 0; i < count; ++i) {
        const uint8_t* r = records.data() + size_t(i) * kOpenInterestRecord;
        // The subscription entries are not consulted, so the list can hold tokens outside the
        // chain; the receiver has to match them to its rows.
        if (ReadAt<int16_t>(r, 4) != kRegularKind) continue;
        m_OpenInterest.push_back({ReadAt<int32_t>(r, 0), ReadAt<int32_t>(r, 14)});
    }
    if (!m_OpenInterest.empty()) {
        m_nUpdateKind = OpenInterestUpdate;
        m_bUpdated = true;
    }
}

void COptionChainModel::TakeUnderlying(std::span<const uint8_t> m,
                                       const std::vector<SubscriptionEntry>& entries) {
    // A token still 0 afterwards means the message held no usable record of the underlying.
    m_Underlying.token = 0;
    m_Underlying.price = 0;
    m_Underlying.volatilities.clear();
    int count = 0;
    const std::span<const uint8_t> records = Records(m, kUnderlyingRecord, count);
    for (int i = 0; i < count; ++i) {
        const uint8_t* r = records.data() + size_t(i) * kUnderlyingRecord;
        const int32_t token = ReadAt<int16_t>(r, 0);
        if (token != m_nUnderlyingToken || KindOfMarketType(ReadAt<int16_t>(r, 2)) != kRegularKind)
            continue;
        const SubscriptionEntry* entry = EntryOf(entries, token);
        if (!entry) continue;
        m_Underlying.token = token;
        m_Underlying.price = ReadAt<int32_t>(r, 10);
        for (const auto& computed : entry->computed) {
            const auto& key = computed.first;
            const auto& values = computed.second;
            auto& list = m_Underlying.volatilities;
            // If a later record brings the same key again, its value replaces the earlier one, so
            // a key appears once in the list.
            const auto at = std::find_if(list.begin(), list.end(),
                                         [&key](const auto& kv) { return kv.first == key; });
            if (at != list.end())
                at->second = values[0];
            else
                list.emplace_back(key, values[0]);
        }
        m_nUpdateKind = UnderlyingUpdate;
        m_bUpdated = true;
    }
}

// Reads the rates and the model that ComputeImpliedVolatility uses; they stay those of the last
// asset loaded until this is called again.
void COptionChainModel::LoadPricingParameters(int32_t asset) {
    // A record that cannot be read counts as all zero: no flag, rate 0.
    const auto setting = [](char type, int32_t token) {
        AssetVolIrateRecord r{};
        if (gLocalDB->GetAssetVolIntRateFromDB(type, token, &r) != 0) r = {};
        return r;
    };
    const auto assetRecord = [](int32_t token) {
        AssetRecord r{};
        if (gLocalDB->GetAssetInfoFromDB(token, &r) != 0) r = {};
        return r;
    };
    const AssetVolIrateRecord domestic = setting(VolIrateSetting::kDomesticRate, 0);
    m_nDomesticRate = domestic.source == VolIrateSource::kCustom
                          ? domestic.domesticRate
                          : assetRecord(kDomesticRateToken).domesticRate;
    m_cFormula = setting(VolIrateSetting::kModel, 0).source;
    // Two settings are involved: the one under token 0 says whether foreign rates are custom, and
    // the asset's own then holds the value. Otherwise the rate comes from the asset record.
    m_nForeignRate = setting(VolIrateSetting::kForeignRates, 0).source == VolIrateSource::kCustom
                         ? setting(VolIrateSetting::kAssetValues, asset).foreignRate
                         : assetRecord(asset).foreignRate;
}

// Takes an index's price from its stored value and another asset's from its last trade; 0 means no
// price is known, and ComputeImpliedVolatility then gives up.
int32_t COptionChainModel::AssetPrice(int32_t asset) {
    if (IsIndex(asset)) {
        int32_t value = 0;
        return gLocalDB->GetAssetValueByKey(asset, &value) == 0 ? value : 0;
    }
    MktInfoRecord picture{};
    return gLocalDB->GetMktInfoRecordByAsset(asset, &picture) == 0 ? picture.lastTradedPrice : 0;
}

// P is the option's price, S the underlying's and K the strike, all in units of 1e-7. volatility
// is written only when the answer is true, so the caller's value survives a failure.
bool COptionChainModel::ComputeImpliedVolatility(int32_t token, int32_t asset, int32_t P, int32_t S,
                                                 int32_t K, QByteArrayView optionType, int32_t date,
                                                 double& volatility) const {
    double T = 0;
    if (date > 0) {
        T = YearsTo(date);
    } else {
        ContractRecord contract{};
        if (gLocalDB->GetSecInfoFields(token, &contract) == 0) T = YearsTo(PricingDate(contract));
    }
    // On the expiry day itself the option still has a day to run.
    T = gHandler.OptionPricingYears(T);
    if (S <= 0) S = AssetPrice(asset);
    if (S <= 0) return false;
    // A price of exactly 0 asks the database for the last trade, whereas a negative one, such as
    // the -1 of a depth record without a last price, is refused below.
    if (P == 0) P = AssetPrice(token);
    if (optionType.isEmpty() || optionType == "XX" || P <= 0) return false;
    const bool call = OptionType::IsCall(optionType);
    const double s = S * kOptionChainModelPriceUnit, k = K * kOptionChainModelPriceUnit,
                 p = P * kOptionChainModelPriceUnit;
    double sigma;
    // This model works with one net rate, the other with both. Rates of 650 and 400 give r = 250 *
    // 0.0001 = 0.025 here, and rd = 0.065 with rf = 0.04 in the other branch.
    if (m_cFormula == VolIrateSource::kBlackScholes) {
        const double r = (m_nDomesticRate - m_nForeignRate) * kRateUnit;
        sigma = call ? gHandler.ImpliedVolatilityCall(s, k, r, T, p)
                     : gHandler.ImpliedVolatilityPut(s, k, r, T, p);
    } else {
        const double rd = m_nDomesticRate * kRateUnit, rf = m_nForeignRate * kRateUnit;
        sigma = call ? gHandler.ImpliedVolatilityCallTwoRate(s, k, rd, rf, T, p)
                     : gHandler.ImpliedVolatilityPutTwoRate(s, k, rd, rf, T, p);
    }
    // A price the model cannot reach (under what exercise is worth) has no volatility at all,
    // which is not a volatility of 0.
    if (!(sigma > 0)) return false;
    // A sigma that is not a number fails the test above as well. The result is in percent: 0.125
    // becomes 12.5.
    volatility = sigma * 100;
    return true;
}

// Fills in what can be found and keeps the defaults for the rest; 0 is answered only without a
// contract, so 1 does not prove that prices were read.
int COptionChainModel::GetRowValues(const ContractRecord* contract, ChainRowValues& out) const {
    out = {};
    if (!contract) return 0;
    const int32_t S = AssetPrice(contract->assetToken);
    MktInfoRecord picture{};
    if (gLocalDB->GetMktInfoRecordByAsset(contract->token, &picture) == 0) {
        out.lastPrice = picture.lastTradedPrice * kOptionChainModelPriceUnit;
        out.tradedQuantity = picture.volumeTradedToday;
        // Level 0 holds the best bid and level 5 the best offer; both are still in wire order.
        out.bidQuantity = WireValue(picture.levels[0].quantity);
        out.bidPrice = WireValue(picture.levels[0].price) * kOptionChainModelPriceUnit;
        out.offerQuantity = WireValue(picture.levels[5].quantity);
        out.offerPrice = WireValue(picture.levels[5].price) * kOptionChainModelPriceUnit;
        double volatility = 0;
        if (ComputeImpliedVolatility(contract->token, contract->assetToken, picture.lastTradedPrice,
                                     S, contract->strikePrice, FieldText(contract->optionType),
                                     PricingDate(*contract), volatility))
            out.impliedVolatility = volatility;
    }
    TmpOrdValueRecord openInterest{};
    if (gLocalDB->GetTmpOrdValue(contract->token, &openInterest) == 0)
        out.openInterest = openInterest.value[2];
    return 1;
}

int32_t COptionChainModel::FindFuturesToken(QByteArrayView instrument, QByteArrayView symbol,
                                            const char* expiryText) {
    // The name of the future is built from the last three letters, so OPTCUR becomes FUTCUR; a
    // shorter name has no such ending to take.
    if (instrument.size() < 3) return 0;
    ContractKey key{};
    const QByteArray name = QByteArray("FUT").append(instrument.last(3));
    SetFieldText(key.instrumentName, name);
    SetFieldText(key.symbol, symbol);
    SetFieldText(key.series, "XX");
    const qint64 day = expiryText && *expiryText
                           ? gHandler.DateTimeToHostTime(nullptr, expiryText, nullptr, nullptr)
                           : -1;
    // A missing or unreadable expiry searches with -1, and the future found must then carry -1 as
    // well.
    key.expiryDate = day > 0 ? int32_t(gHandler.ToExpiryTime(day)) : -1;
    key.strikePrice = -1;
    SetFieldText(key.optionType, "XX");
    // The read may land on a neighbouring contract: only the future itself counts.
    ContractRecord future{};
    const bool found = gLocalDB->GetSecurityStatus(&key, &future) == 0 &&
                       FieldText(future.instrumentName) == FieldText(key.instrumentName) &&
                       FieldText(future.symbol) == FieldText(key.symbol) &&
                       future.expiryDate == key.expiryDate && future.strikePrice == -1;
    return found ? future.token : 0;
}

double COptionChainModel::GetFuturePrice(int32_t token) {
    MktInfoRecord picture{};
    return gLocalDB->GetMarketInfo(token, &picture) == 0
               ? picture.lastTradedPrice * kOptionChainModelPriceUnit
               : 0;
}

void COptionChainModel::SubscribeContract(const ContractRecord& contract) {
    SubscriptionRequest subscription;
    subscription.marketKind = kRegularKind;
    subscription.expiry = contract.expiryDate;
    subscription.strike = contract.strikePrice;
    std::memcpy(subscription.optionType, contract.optionType, sizeof subscription.optionType);
    subscription.assetToken = contract.assetToken;
    subscription.marketWatchId = CBcastSubscriptionWnd::kOptionChain;
    // A token is noted only when its request was posted, so ReleaseSubscriptions takes back just
    // these, under the same kOptionChain id.
    if (CBcastSubscriptionWnd::PostContract(SubscriptionWindow(), contract.token, subscription))
        m_Subscribed.push_back(contract.token);
}

void COptionChainModel::SubscribeUnderlying() {
    const win::HWND window = SubscriptionWindow();
    // Only an index is followed this way; for another underlying nothing is posted.
    if (IsIndex(m_nUnderlyingToken) && window)
        win::PostMessage(window, Msg::ChainFollowAsset, win::WPARAM(m_nUnderlyingToken), 0);
}

void COptionChainModel::SubscribeFuture() {
    const win::HWND window = SubscriptionWindow();
    if (m_nFuturesToken > 0 && window)
        win::PostMessage(window, Msg::ChainFollowUnderlying, win::WPARAM(m_nFuturesToken), 0);
}

// The tokens are used for the stop messages and then cleared, so a second call posts nothing. It
// has to run before new tokens are stored, or the stop messages would name the new series instead
// of the old one.
void COptionChainModel::ReleaseSubscriptions() {
    const win::HWND window = SubscriptionWindow();
    for (const int32_t token : m_Subscribed)
        win::PostMessage(window, Msg::UnsubscribeContract, win::WPARAM(token),
                         CBcastSubscriptionWnd::kOptionChain);
    m_Subscribed.clear();
    if (IsIndex(m_nUnderlyingToken))
        win::PostMessage(window, Msg::ChainStopAsset, win::WPARAM(m_nUnderlyingToken), 0);
    if (m_nFuturesToken > 0 && window)
        win::PostMessage(window, Msg::ChainStopUnderlying, win::WPARAM(m_nFuturesToken), 0);
    m_nUnderlyingToken = 0;
    m_nFuturesToken = 0;
}

QString COptionChainModel::ReadColumnSettings() {
    return ReadSetting(kColumnSetting);
}
void COptionChainModel::WriteColumnSettings(const QString& layout) {
    CAppSettings().WriteCurrentUserValue(kColumnSetting, layout);
}
int COptionChainModel::ReadGridLinesSetting() {
    return ReadFlag(kGridLinesSetting);
}
void COptionChainModel::WriteGridLinesSetting(int on) {
    WriteFlag(kGridLinesSetting, on);
}
int COptionChainModel::ReadHighlightSetting() {
    return ReadFlag(kHighlightSetting);
}
void COptionChainModel::WriteHighlightSetting(int on) {
    WriteFlag(kHighlightSetting, on);
}
int COptionChainModel::ReadResolutionSetting() {
    // An empty or non-numeric text gives 0, so 0 means that no usable width was stored.
    return ReadSetting(kResolutionSetting).toInt();
}
void COptionChainModel::WriteResolutionSetting() {
    CAppSettings().WriteCurrentUserValue(kResolutionSetting,
                                         QString::number(gApp.ScreenSize().width()));
}
