// The contract lookup maps' builds, instrument and contract lookups and two-leg contract texts:
// what the windows need of the local database's contract and instrument records.

#include "localdb/GlobalHandlerDB.h"

#include "localdb/LocalDB.h"
#include "localdb/SpreadContractRecords.h"
#include "protocol/FieldText.h"
#include "services/ContractDescriptorLayout.h"
#include "services/GlobalHandler.h"
#include "services/GlobalHandlerCodes.h"
#include "services/OrderPreset.h"

#include <algorithm>
#include <climits>

namespace {

// Id and class lookups match up to seven characters of the name. InstrumentExists cuts at six, so
// text behind a six-character name does not spoil its match.
constexpr qsizetype kInstrumentKeyLength = 7;
constexpr qsizetype kInstrumentNameLength = 6;
constexpr int kStrikeDecimals = 7; // strikes are held in units of 1e-7
constexpr char kNoSeries[] = "XX";
constexpr char kFutureOptionType[] = "XX";
constexpr int32_t kFutureStrike = -1;
constexpr int16_t kAnyLevel = -1;
constexpr int kContractDecimalsKind = 3;
// Tokens 1 to 1000 belong to assets and higher ones to contracts; GetUnderlyingPriceText checks
// both sides of this border.
constexpr int32_t kLastAssetToken = 1000;
constexpr short kPriceKind = 1; // a price in units of 1e-7

QByteArrayView Prefix(QByteArrayView text, qsizetype n) {
    // The size is the limit for a shorter text, because first() must not be asked for more
    // characters than the view holds.
    return text.first(std::min(text.size(), n));
}

// Hands every contract record of the local database to fn, in record order.
template <class Fn> void ForEachContract(Fn fn) {
    // The whole table is read into memory before fn sees its first record, and a count of 0 or
    // less makes no call. gLocalDB must be set before the map builds run, as it is used here
    // without a test.
    std::vector<ContractRecord> table;
    const int32_t count = gLocalDB->ReadAllSecRecords(table);
    for (int32_t i = 0; i < count; ++i)
        fn(table[size_t(i)]);
}

// The instrument record named by the first `length` characters of the name.
bool ReadInstrument(QByteArrayView name, qsizetype length, InstrumentRecord& rec) {
    // Zeroed first, so that the bytes after a short name are defined when the key is looked up.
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
    // Digits are gathered as one integer and scaled at the end. For "12.5" the loop leaves 125
    // with one decimal, and six more multiplications by 10 give 125000000. A text without digits
    // gives 0.
    qint64 units = 0;
    int decimals = -1; // -1 before the point
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // A second point fails this test and then ends the number at the digit check below.
        if (c == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (c < '0' || c > '9') break;
        // Further decimals are skipped without rounding: "1.23456789" gives 12345678.
        if (decimals >= kStrikeDecimals) continue;
        // The cap of ten times INT_MAX keeps a long row of digits from overflowing the 64-bit
        // value. It still lies above INT_MAX, so the final limit recognises the number as too
        // large.
        units = std::min<qint64>(units * 10 + (c - '0'), qint64(INT_MAX) * 10);
        if (decimals >= 0) ++decimals;
    }
    // A text without a point still has decimals at -1; counting it as 0 gives whole numbers all
    // seven multiplications.
    for (int d = std::max(decimals, 0); d < kStrikeDecimals; ++d)
        units = std::min<qint64>(units * 10, qint64(INT_MAX) * 10);
    // The largest strike that fits is 214.7483647. A text of "300" scales to 3000000000 and is
    // held to 2147483647.
    units = std::min<qint64>(units, INT_MAX);
    return int32_t(negative ? -units : units);
}

// The descriptor key of a contract given by its texts: an option's strike text (in units of
// 1e-7) and option type at corporate-action level 0, or a future at any level. Contracts of the
// derivatives market carry the series "XX", which their key must name.
ContractKey KeyOfTexts(QByteArrayView instrument, QByteArrayView symbol, int32_t expiry,
                       QByteArrayView strikeText, QByteArrayView optionType, bool option) {
    // Fields that are not set below stay zero in the key.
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
        // The strike and option type arguments are ignored for a future, so callers may pass empty
        // texts. The key carries the placeholders -1 and "XX" in their place.
        key.strikePrice = kFutureStrike;
        SetFieldText(key.optionType, kFutureOptionType);
        key.caLevel = kAnyLevel;
    }
    return key;
}

// The contract texts of one leg of a preset.
struct LegTexts {
    // References to the preset's own arrays: writing through them changes the preset, and each
    // array keeps its size in its type. The preset must outlive this object.
    char (&instrument)[7];
    char (&symbol)[11];
    char (&series)[3];
    char (&expiry)[12];
    char (&strike)[12];
    char (&optionType)[3];
};

// The initialisers follow the member order of LegTexts. Symbol, series and the other texts are all
// char arrays, so a changed order could put a text into the wrong field; SecondLeg must keep the
// same order.
LegTexts FirstLeg(OrderPreset& p) {
    return {p.instrument, p.symbol, p.series, p.expiry, p.strike, p.optionType};
}
LegTexts SecondLeg(OrderPreset& p) {
    return {p.leg2Instrument, p.leg2Symbol, p.leg2Series,
            p.leg2Expiry,     p.leg2Strike, p.leg2OptionType};
}

// One leg of a two-leg contract record.
struct GlobalHandlerDBContractsLeg {
    // The texts are views into the contract record and stay valid only as long as that record
    // does.
    QByteArrayView instrument;
    QByteArrayView symbol;
    const char (*series)[3]; // null: the record has none and the preset's stays
    int32_t expiry;
    int32_t strike;
    QByteArrayView optionType;
};

} // namespace

// --- lookup maps ---

namespace {

void AddContractDecimals(CGlobalHandler& handler, const ContractRecord& rec) {
    handler.AddContractDecimals(rec.token, FieldText(rec.symbol), rec.priceDecimals);
}

ContractParams ParamsOf(const ContractRecord& rec) {
    // The values are matched to the members of ContractParams by position, so their order must
    // follow its declaration.
    return ContractParams{rec.multiplier, rec.priceDecimals, rec.tickSize, rec.regularLot};
}

void AddContractParams(CGlobalHandler& handler, const ContractRecord& rec) {
    handler.AddContractParams(rec.token, FieldText(rec.symbol), ParamsOf(rec));
}

// The builds and RegisterContracts both make their keys here, so a contract added later gets a key
// of the same form as one read from the database.
void AddContractKey(CGlobalHandler& handler, const ContractRecord& rec) {
    QByteArray key;
    handler.MakeContractKey(key, FieldText(rec.instrumentName), FieldText(rec.symbol),
                            rec.expiryDate, rec.strikePrice, FieldText(rec.optionType));
    handler.AddContractKey(key, rec.token);
}

} // namespace

void CGlobalHandlerDB::BuildContractMaps() {
    // One pass serves two maps: the decimals by token and symbol, and the expiry texts of each
    // symbol. The null argument leaves out the time, as only the date text is wanted.
    ForEachContract([this](const ContractRecord& rec) {
        AddContractDecimals(m_handler, rec);
        QByteArray expiry;
        m_handler.FormatHostDateTime(rec.expiryDate, &expiry, nullptr);
        m_handler.AddSymbolExpiryText(FieldText(rec.symbol), expiry);
    });
}

void CGlobalHandlerDB::BuildContractParamMaps() {
    ForEachContract([this](const ContractRecord& rec) { AddContractParams(m_handler, rec); });
}

void CGlobalHandlerDB::RegisterContract(const ContractRecord& rec) {
    // A call with a single record has no earlier one to compare with, so the symbol's entries are
    // always written.
    RegisterContracts(std::span(&rec, 1));
}

void CGlobalHandlerDB::RegisterContracts(std::span<const ContractRecord> records) {
    // Points to the record whose parameters were last written for a symbol. It refers into the
    // caller's span, which stays in place during the loop.
    const ContractRecord* symbolGiven = nullptr;
    for (const ContractRecord& rec : records) {
        const ContractParams params = ParamsOf(rec);
        // Token entries are written for every record, even when the symbol's entries are skipped.
        m_handler.AddTokenEntries(rec.token, params);
        // The comparison is only with the last record written. For symbols A, A, B, A with equal
        // parameters, the second A is skipped, while the last one is written again because B came
        // between. A change of parameters within one symbol is written too.
        if (!symbolGiven || FieldText(symbolGiven->symbol) != FieldText(rec.symbol) ||
            ParamsOf(*symbolGiven) != params) {
            m_handler.AddSymbolEntries(FieldText(rec.symbol), params);
            symbolGiven = &rec;
        }
        // An option's key takes the decimals its symbol holds now.
        AddContractKey(m_handler, rec);
    }
}

void CGlobalHandlerDB::FillContractKeyMap() {
    // An option's key depends on the decimals held for its symbol, so those have to be in the
    // handler before this runs.
    ForEachContract([this](const ContractRecord& rec) { AddContractKey(m_handler, rec); });
}

// --- instrument and contract lookups in the database ---

std::int16_t CGlobalHandlerDB::GetInstrumentId(QByteArrayView name) const {
    InstrumentRecord rec;
    return ReadInstrument(name, kInstrumentKeyLength, rec) ? rec.instrumentId : int16_t{-1};
}

int CGlobalHandlerDB::GetInstrumentMarket(QByteArrayView name) const {
    // An unknown name has the id -1 and therefore counts as market 0.
    return GetInstrumentId(name) > InstrumentIds::kLastCash ? 1 : 0;
}

int CGlobalHandlerDB::FindContract(QByteArrayView instrument, QByteArrayView symbol,
                                   const char* expiryText, QByteArrayView strikeText,
                                   QByteArrayView optionType, ContractRecord& out) const {
    // The instrument's id decides which kind of key is built: above kLastFutures the strike and
    // option type count, otherwise they are ignored. An unknown instrument has the id -1 and is
    // searched as a future.
    const ContractKey key =
        KeyOfTexts(instrument, symbol, int32_t(m_handler.ParseExpiryDate(expiryText)), strikeText,
                   optionType, GetInstrumentId(instrument) > InstrumentIds::kLastFutures);
    // The record is read into a local one first, so a failed search leaves the caller's out
    // unchanged.
    ContractRecord rec;
    if (gLocalDB->GetSecRecordByDescriptor(key, &rec, 1) != 0) return 0;
    out = rec;
    return 1;
}

void CGlobalHandlerDB::GetContractDecimals(QByteArrayView symbol, QByteArrayView instrument,
                                           const char* expiryText, int& kind, int& decimals) const {
    kind = kContractDecimalsKind;
    // The last argument asks for a future's key, for which the two empty texts are never read.
    const ContractKey key = KeyOfTexts(
        instrument, symbol, int32_t(m_handler.ParseExpiryDate(expiryText)), {}, {}, false);
    ContractRecord rec;
    decimals = gLocalDB->GetSecRecordByDescriptor(key, &rec, 1) == 0 ? rec.priceDecimals
                                                                     : kDefaultPriceDecimals;
}

void CGlobalHandlerDB::GetUnderlyingPriceText(const ContractDescriptor& descriptor,
                                              QByteArray& out) const {
    const QByteArrayView instrument = DescriptorField(descriptor, Descriptor::kInstrument);
    const QByteArrayView symbol = DescriptorField(descriptor, Descriptor::kSymbol);
    // Copied because ParseExpiryDate takes a zero-terminated text, which a view into the
    // descriptor does not promise.
    const QByteArray expiryText = DescriptorField(descriptor, Descriptor::kExpiry).toByteArray();
    const int32_t expiry = int32_t(m_handler.ParseExpiryDate(expiryText.constData()));
    const int16_t id = m_handler.LookupInstrumentId(instrument);
    // Stays 0 for a cash or unknown instrument; the test after the branches then returns with out
    // unchanged.
    int32_t token = 0;
    if (id > InstrumentIds::kLastFutures) {
        // An option of a contract that is still traded.
        const ContractKey key =
            KeyOfTexts(instrument, symbol, expiry, DescriptorField(descriptor, Descriptor::kStrike),
                       DescriptorField(descriptor, Descriptor::kOptionType), true);
        ContractRecord option;
        // The order of the tests matters: the record's fields may be read only once the lookup has
        // succeeded. An option is refused when its token lies in the asset range or its first
        // market entry has status 3.
        if (gLocalDB->GetSecRecordByDescriptor(key, &option, 1) != 0 ||
            option.token <= kLastAssetToken || IsMarketStatusThree(&option, 1))
            return;
        token = option.token;
    } else if (id > InstrumentIds::kLastCash) {
        // The first future of the instrument, symbol and expiry.
        ContractKey criteria{};
        // Series, strike and option type stay zero in these criteria, unlike in the keys from
        // KeyOfTexts, which always name a series and an option type.
        SetFieldText(criteria.instrumentName, instrument);
        SetFieldText(criteria.symbol, symbol);
        criteria.expiryDate = expiry;
        std::vector<ContractRecord> futures;
        gLocalDB->GetMultipleSecBySelection(criteria, futures);
        if (futures.empty()) return;
        token = futures.front().token;
    }
    // From here both branches share one path: the contract's token gives its asset token, and that
    // gives the asset record with the price.
    ContractRecord fields{};
    if (token == 0 || gLocalDB->GetSecInfoFields(token, &fields) != 0) return;
    AssetRecord asset;
    // The range is checked before the read, so a reference outside 1 to 1000 never reaches the
    // asset table.
    if (fields.assetToken < 1 || fields.assetToken > kLastAssetToken ||
        gLocalDB->ReadAssetInfo(fields.assetToken, &asset) != 0)
        return;
    // The only line that writes out; each return above it therefore keeps the caller's text.
    m_handler.FormatPriceInt(asset.dealPrice, out, asset.precision, kPriceKind);
}

int CGlobalHandlerDB::GetInstrumentClass(QByteArrayView name) const {
    InstrumentRecord rec;
    if (!ReadInstrument(name, kInstrumentKeyLength, rec)) return InstrumentClass::Unknown;
    // The limits are tested in rising order: a cash id also lies below kLastFutures and would be
    // taken for a future if that test came first.
    if (rec.instrumentId <= InstrumentIds::kLastCash) return InstrumentClass::Cash;
    if (rec.instrumentId <= InstrumentIds::kLastFutures) return InstrumentClass::Futures;
    return InstrumentClass::Options;
}

int CGlobalHandlerDB::InstrumentExists(QByteArrayView name) const {
    InstrumentRecord rec;
    return ReadInstrument(name, kInstrumentNameLength, rec) ? 1 : 0;
}

QByteArray CGlobalHandlerDB::GetCMSecurityText(QByteArrayView symbol, QByteArrayView series) const {
    SymbolSeriesKey key{};
    SetFieldText(key.symbol, symbol);
    SetFieldText(key.series, series);
    ContractRecord rec;
    if (gLocalDB->GetCMSecurityInfo(key, &rec) != 0) return {};
    return FieldText(rec.instrumentName).toByteArray();
}

// --- two-leg contract texts ---

namespace {

void WriteLeg(const CGlobalHandler& handler, const GlobalHandlerDBContractsLeg& leg, LegTexts to) {
    SetFieldText(to.instrument, leg.instrument);
    SetFieldText(to.symbol, leg.symbol);
    // Without a series in the record the preset's is not touched, while a series of "XX" clears
    // it. The two cases must stay apart.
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
    // The strike is written as the plain integer of the record, without a decimal point. Even the
    // longest int32, at 11 characters, fits the 12-byte field with its terminator.
    SetFieldText(to.strike, future ? QByteArray() : QByteArray::number(leg.strike));
}

void SetLegOneMarketType(const CGlobalHandler& handler, OrderPreset& preset) {
    SetFieldText(preset.bookType, handler.MarketTypeToText(MarketType::Normal).toLatin1());
}

} // namespace

void CGlobalHandlerDB::FormatSpreadContractLegs(const SpdContractRecord& c,
                                                OrderPreset& preset) const {
    // The leg is filled by position: leg1Code and leg2Code stand in the place of the series and
    // are shown as such.
    WriteLeg(m_handler,
             {FieldText(c.leg1Instrument), FieldText(c.leg1Symbol), &c.leg1Code, c.leg1Expiry,
              c.leg1Strike, FieldText(c.leg1OptionType)},
             FirstLeg(preset));
    WriteLeg(m_handler,
             {FieldText(c.leg2Instrument), FieldText(c.leg2Symbol), &c.leg2Code, c.leg2Expiry,
              c.leg2Strike, FieldText(c.leg2OptionType)},
             SecondLeg(preset));
    SetLegOneMarketType(m_handler, preset);
}

void CGlobalHandlerDB::FormatTwoLegContractTexts(const CrossCurrContractRecord& c,
                                                 OrderPreset& preset) const {
    // The null pointer marks a leg without a series, so what the preset already holds there
    // remains.
    WriteLeg(m_handler,
             {FieldText(c.instrument), FieldText(c.leg1Symbol), nullptr, c.leg1Expiry, c.leg1Strike,
              FieldText(c.leg1OptionType)},
             FirstLeg(preset));
    WriteLeg(m_handler,
             {FieldText(c.leg2Instrument), FieldText(c.leg2Symbol), nullptr, c.leg2Expiry,
              c.leg2Strike, FieldText(c.leg2OptionType)},
             SecondLeg(preset));
    SetLegOneMarketType(m_handler, preset);
}
