// Contract lookup maps, instrument lookups, contract keys and two-leg contract texts: what the
// windows need of the local database's contract and instrument records.

#include "localdb/LocalDB.h"
#include "localdb/SpreadContractRecords.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/ContractDescriptorLayout.h"
#include "services/GlobalHandler.h"
#include "services/GlobalHandlerCodes.h"
#include "services/InstrumentIdMap.h"
#include "services/OrderPreset.h"

#include <QObject>
#include <QVariant>

#include <algorithm>
#include <climits>

namespace {

constexpr qsizetype kSymbolKeyLength = 10;
constexpr qsizetype kInstrumentKeyLength = 7;
constexpr qsizetype kInstrumentNameLength = 6;
constexpr int kStrikeDecimals = 7; // strikes are held in units of 1e-7
constexpr char kNoSeries[] = "XX";
constexpr char kFutureOptionType[] = "XX";
constexpr int32_t kFutureStrike = -1;
constexpr int16_t kAnyLevel = -1;
constexpr int kContractDecimalsKind = 3;
constexpr int32_t kLastAssetToken = 1000;
constexpr short kPriceKind = 1; // a price in units of 1e-7

QByteArrayView Prefix(QByteArrayView text, qsizetype n) {
    return text.first(std::min(text.size(), n));
}

// The key of a symbol in the symbol maps.
QByteArray SymbolKey(QByteArrayView symbol) {
    return TrimmedRight(Prefix(symbol, kSymbolKeyLength)).toByteArray();
}

// Hands every contract record of the local database to fn, in record order.
template <class Fn> void ForEachContract(Fn fn) {
    std::vector<ContractRecord> table;
    const int32_t count = gLocalDB->ReadAllSecRecords(table);
    for (int32_t i = 0; i < count; ++i)
        fn(table[size_t(i)]);
}

// The instrument record named by the first `length` characters of the name.
bool ReadInstrument(QByteArrayView name, qsizetype length, InstrumentRecord& rec) {
    InstrumentName key{};
    SetFieldText(key.name, Prefix(name, length));
    return gLocalDB->GetInstrumentInfo(key, &rec) == 0;
}

// A decimal text as units of 1e-7, digits past the seventh decimal cut off: leading blanks and
// a sign are taken, the number ends at the first other character, and a value beyond the
// int32 range is held to it.
int32_t StrikeUnits(QByteArrayView text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    qint64 units = 0;
    int decimals = -1; // -1 before the point
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (c < '0' || c > '9') break;
        if (decimals >= kStrikeDecimals) continue;
        units = std::min<qint64>(units * 10 + (c - '0'), qint64(INT_MAX) * 10);
        if (decimals >= 0) ++decimals;
    }
    for (int d = std::max(decimals, 0); d < kStrikeDecimals; ++d)
        units = std::min<qint64>(units * 10, qint64(INT_MAX) * 10);
    units = std::min<qint64>(units, INT_MAX);
    return int32_t(negative ? -units : units);
}

// The descriptor key of a contract given by its texts: an option's strike text (in units of
// 1e-7) and option type at corporate-action level 0, or a future at any level. Contracts of the
// derivatives market carry the series "XX", which their key must name.
ContractKey KeyOfTexts(QByteArrayView instrument, QByteArrayView symbol, int32_t expiry,
                       QByteArrayView strikeText, QByteArrayView optionType, bool option) {
    ContractKey key{};
    SetFieldText(key.instrumentName, instrument);
    SetFieldText(key.symbol, symbol);
    SetFieldText(key.series, kNoSeries);
    key.expiryDate = expiry;
    if (option) {
        key.strikePrice = StrikeUnits(strikeText);
        SetFieldText(key.optionType, optionType);
        key.caLevel = 0;
    } else {
        key.strikePrice = kFutureStrike;
        SetFieldText(key.optionType, kFutureOptionType);
        key.caLevel = kAnyLevel;
    }
    return key;
}

// The contract texts of one leg of a preset.
struct LegTexts {
    char (&instrument)[7];
    char (&symbol)[11];
    char (&series)[3];
    char (&expiry)[12];
    char (&strike)[12];
    char (&optionType)[3];
};

LegTexts FirstLeg(OrderPreset& p) {
    return {p.instrument, p.symbol, p.series, p.expiry, p.strike, p.optionType};
}
LegTexts SecondLeg(OrderPreset& p) {
    return {p.leg2Instrument, p.leg2Symbol, p.leg2Series,
            p.leg2Expiry,     p.leg2Strike, p.leg2OptionType};
}

// One leg of a two-leg contract record.
struct Leg {
    QByteArrayView instrument;
    QByteArrayView symbol;
    const char (*series)[3]; // null: the record has none and the preset's stays
    int32_t expiry;
    int32_t strike;
    QByteArrayView optionType;
};

} // namespace

// --- lookup maps ---

void CGlobalHandler::AddContractDecimals(const ContractRecord& rec) {
    m_tokenDecimals.insert(rec.token, rec.priceDecimals);
    m_symbolDecimals.insert(SymbolKey(FieldText(rec.symbol)), rec.priceDecimals);
}

void CGlobalHandler::AddContractParams(const ContractRecord& rec) {
    const ContractParams params{rec.multiplier, rec.priceDecimals, rec.tickSize, rec.regularLot};
    m_tokenParams.insert(rec.token, params);
    m_symbolParams.insert(SymbolKey(FieldText(rec.symbol)), params);
}

void CGlobalHandler::AddContractKey(const ContractRecord& rec) {
    QByteArray key;
    MakeContractKey(key, FieldText(rec.instrumentName), FieldText(rec.symbol), rec.expiryDate,
                    rec.strikePrice, FieldText(rec.optionType));
    if (!key.isEmpty()) m_contractKeyMap.insert(key, rec.token);
}

void CGlobalHandler::BuildContractMaps() {
    ForEachContract([this](const ContractRecord& rec) {
        AddContractDecimals(rec);
        QByteArray expiry;
        FormatHostDateTime(rec.expiryDate, &expiry, nullptr);
        m_symbolExpiryTexts.insert(SymbolKey(FieldText(rec.symbol)), expiry);
    });
}

void CGlobalHandler::BuildContractParamMaps() {
    ForEachContract([this](const ContractRecord& rec) { AddContractParams(rec); });
}

void CGlobalHandler::RegisterContract(const ContractRecord& rec) {
    AddContractDecimals(rec);
    AddContractParams(rec);
    AddContractKey(rec);
}

std::int16_t CGlobalHandler::GetTokenDecimals(std::int32_t token) const {
    if (token <= 0) return kDefaultPriceDecimals;
    return m_tokenDecimals.value(token, kDefaultPriceDecimals);
}

std::int16_t CGlobalHandler::GetSymbolDecimals(QByteArrayView symbol) const {
    return m_symbolDecimals.value(SymbolKey(symbol), kDefaultPriceDecimals);
}

void CGlobalHandler::GetSymbolContractParams(QByteArrayView symbol, ContractParams& out) const {
    out.multiplier = kDefaultMultiplier;
    out.decimals = kDefaultPriceDecimals;
    const auto it = m_symbolParams.constFind(SymbolKey(symbol));
    if (it != m_symbolParams.constEnd()) out = *it;
}

QByteArray CGlobalHandler::GetSymbolExpiryText(QByteArrayView symbol) const {
    const QByteArray key = SymbolKey(symbol);
    return key.isEmpty() ? QByteArray() : m_symbolExpiryTexts.value(key);
}

QByteArray CGlobalHandler::GetDecimalZeros(QByteArrayView symbol) const {
    ContractParams params;
    GetSymbolContractParams(symbol, params);
    return QByteArray(std::max(params.decimals, 0), '0');
}

int CGlobalHandler::FillExpiryFromSymbolEdit(QObject* symbolEdit, QObject* expiryEdit) const {
    const auto isEdit = [](const QObject* o) { return o && o->inherits("QLineEdit"); };
    if (!isEdit(symbolEdit) || !isEdit(expiryEdit)) return -1;
    const QByteArray expiry =
        GetSymbolExpiryText(symbolEdit->property("text").toString().toLatin1());
    if (!expiry.isEmpty()) {
        expiryEdit->setProperty("text", QString::fromLatin1(expiry));
        return 0;
    }
    expiryEdit->setProperty("text", StringTable::LoadString(IDS_DATE_PLACEHOLDER));
    return -1;
}

// --- instrument and contract lookups in the database ---

std::int16_t CGlobalHandler::GetInstrumentId(QByteArrayView name) const {
    InstrumentRecord rec;
    return ReadInstrument(name, kInstrumentKeyLength, rec) ? rec.instrumentId : int16_t{-1};
}

int CGlobalHandler::GetInstrumentMarket(QByteArrayView name) const {
    return GetInstrumentId(name) > InstrumentIds::kLastCash ? 1 : 0;
}

int CGlobalHandler::FindContract(QByteArrayView instrument, QByteArrayView symbol,
                                 const char* expiryText, QByteArrayView strikeText,
                                 QByteArrayView optionType, ContractRecord& out) const {
    const ContractKey key =
        KeyOfTexts(instrument, symbol, int32_t(ParseExpiryDate(expiryText)), strikeText, optionType,
                   GetInstrumentId(instrument) > InstrumentIds::kLastFutures);
    ContractRecord rec;
    if (gLocalDB->GetSecRecordByDescriptor(key, &rec, 1) != 0) return 0;
    out = rec;
    return 1;
}

void CGlobalHandler::GetContractDecimals(QByteArrayView symbol, QByteArrayView instrument,
                                         const char* expiryText, int& kind, int& decimals) const {
    kind = kContractDecimalsKind;
    const ContractKey key =
        KeyOfTexts(instrument, symbol, int32_t(ParseExpiryDate(expiryText)), {}, {}, false);
    ContractRecord rec;
    decimals = gLocalDB->GetSecRecordByDescriptor(key, &rec, 1) == 0 ? rec.priceDecimals
                                                                     : kDefaultPriceDecimals;
}

void CGlobalHandler::GetUnderlyingPriceText(const ContractDescriptor& descriptor,
                                            QByteArray& out) const {
    const QByteArrayView instrument = DescriptorField(descriptor, Descriptor::kInstrument);
    const QByteArrayView symbol = DescriptorField(descriptor, Descriptor::kSymbol);
    const QByteArray expiryText = DescriptorField(descriptor, Descriptor::kExpiry).toByteArray();
    const int32_t expiry = int32_t(ParseExpiryDate(expiryText.constData()));
    const int16_t id = LookupInstrumentId(instrument);
    int32_t token = 0;
    if (id > InstrumentIds::kLastFutures) {
        // An option of a contract that is still traded.
        const ContractKey key =
            KeyOfTexts(instrument, symbol, expiry, DescriptorField(descriptor, Descriptor::kStrike),
                       DescriptorField(descriptor, Descriptor::kOptionType), true);
        ContractRecord option;
        if (gLocalDB->GetSecRecordByDescriptor(key, &option, 1) != 0 ||
            option.token <= kLastAssetToken || IsMarketStatusThree(&option, 1))
            return;
        token = option.token;
    } else if (id > InstrumentIds::kLastCash) {
        // The first future of the instrument, symbol and expiry.
        ContractKey criteria{};
        SetFieldText(criteria.instrumentName, instrument);
        SetFieldText(criteria.symbol, symbol);
        criteria.expiryDate = expiry;
        std::vector<ContractRecord> futures;
        gLocalDB->GetMultipleSecBySelection(criteria, futures);
        if (futures.empty()) return;
        token = futures.front().token;
    }
    ContractRecord fields{};
    if (token == 0 || gLocalDB->GetSecInfoFields(token, &fields) != 0) return;
    AssetRecord asset;
    if (fields.assetToken < 1 || fields.assetToken > kLastAssetToken ||
        gLocalDB->ReadAssetInfo(fields.assetToken, &asset) != 0)
        return;
    FormatPriceInt(asset.dealPrice, out, asset.precision, kPriceKind);
}

std::int16_t CGlobalHandler::LookupInstrumentId(QByteArrayView name) const {
    return gInstrumentIdMap().Lookup(name);
}

int CGlobalHandler::GetInstrumentClass(QByteArrayView name) const {
    InstrumentRecord rec;
    if (!ReadInstrument(name, kInstrumentKeyLength, rec)) return InstrumentClass::Unknown;
    if (rec.instrumentId <= InstrumentIds::kLastCash) return InstrumentClass::Cash;
    if (rec.instrumentId <= InstrumentIds::kLastFutures) return InstrumentClass::Futures;
    return InstrumentClass::Options;
}

int CGlobalHandler::InstrumentExists(QByteArrayView name) const {
    InstrumentRecord rec;
    return ReadInstrument(name, kInstrumentNameLength, rec) ? 1 : 0;
}

QByteArray CGlobalHandler::GetCMSecurityText(QByteArrayView symbol, QByteArrayView series) const {
    SymbolSeriesKey key{};
    SetFieldText(key.symbol, symbol);
    SetFieldText(key.series, series);
    ContractRecord rec;
    if (gLocalDB->GetCMSecurityInfo(key, &rec) != 0) return {};
    return FieldText(rec.instrumentName).toByteArray();
}

// --- contract keys ---

void CGlobalHandler::MakeContractKey(QByteArray& out, QByteArrayView instrument,
                                     QByteArrayView symbol, qint64 expiry, std::int32_t strike,
                                     QByteArrayView optionType) const {
    QByteArray date, monthYear;
    FormatHostDateTime(expiry, &date, nullptr);
    LastSevenChars(monthYear, date.data());
    out = instrument.toByteArray() + symbol.toByteArray() + monthYear;
    if (strike != kFutureStrike) {
        const int decimals = std::max<int>(GetSymbolDecimals(symbol), 0);
        out += QByteArray::number(strike / 1e7, 'f', decimals) + optionType.toByteArray();
    }
}

void CGlobalHandler::FillContractKeyMap() {
    ForEachContract([this](const ContractRecord& rec) { AddContractKey(rec); });
}

void CGlobalHandler::LastSevenChars(QByteArray& out, char* text) const {
    StripTrailingBlanks(text);
    const QByteArrayView t(text);
    out = t.last(std::min<qsizetype>(t.size(), 7)).toByteArray();
}

// --- two-leg contract texts ---

namespace {

void WriteLeg(const CGlobalHandler& handler, const Leg& leg, LegTexts to) {
    SetFieldText(to.instrument, leg.instrument);
    SetFieldText(to.symbol, leg.symbol);
    if (leg.series) {
        const QByteArrayView series = FieldText(*leg.series);
        SetFieldText(to.series, series == kNoSeries ? QByteArrayView() : series);
    }
    QByteArray expiry;
    handler.FormatHostDateTime(leg.expiry, &expiry, nullptr);
    SetFieldText(to.expiry, expiry);
    // A future shows neither option type nor strike.
    const bool future = leg.optionType == kFutureOptionType;
    SetFieldText(to.optionType, future ? QByteArrayView() : leg.optionType);
    SetFieldText(to.strike, future ? QByteArray() : QByteArray::number(leg.strike));
}

void SetLegOneMarketType(const CGlobalHandler& handler, OrderPreset& preset) {
    SetFieldText(preset.bookType, handler.MarketTypeToText(MarketType::Normal).toLatin1());
}

} // namespace

void CGlobalHandler::FormatSpreadContractLegs(const SpdContractRecord& c,
                                              OrderPreset& preset) const {
    WriteLeg(*this,
             {FieldText(c.leg1Instrument), FieldText(c.leg1Symbol), &c.leg1Code, c.leg1Expiry,
              c.leg1Strike, FieldText(c.leg1OptionType)},
             FirstLeg(preset));
    WriteLeg(*this,
             {FieldText(c.leg2Instrument), FieldText(c.leg2Symbol), &c.leg2Code, c.leg2Expiry,
              c.leg2Strike, FieldText(c.leg2OptionType)},
             SecondLeg(preset));
    SetLegOneMarketType(*this, preset);
}

void CGlobalHandler::FormatTwoLegContractTexts(const CrossCurrContractRecord& c,
                                               OrderPreset& preset) const {
    WriteLeg(*this,
             {FieldText(c.instrument), FieldText(c.leg1Symbol), nullptr, c.leg1Expiry, c.leg1Strike,
              FieldText(c.leg1OptionType)},
             FirstLeg(preset));
    WriteLeg(*this,
             {FieldText(c.leg2Instrument), FieldText(c.leg2Symbol), nullptr, c.leg2Expiry,
              c.leg2Strike, FieldText(c.leg2OptionType)},
             SecondLeg(preset));
    SetLegOneMarketType(*this, preset);
}
