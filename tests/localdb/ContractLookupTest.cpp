// The global handler's contract lookup maps, contract reads by text, instrument lookups,
// contract keys and two-leg texts, over a local database of a few thousand contracts.

#include "localdb/AssetRecords.h"
#include "localdb/GlobalHandlerDB.h"
#include "localdb/SpreadContractRecords.h"
#include "services/ContractDescriptorLayout.h"
#include "services/GlobalHandler.h"
#include "services/GlobalHandlerCodes.h"
#include "services/InstrumentIdMap.h"
#include "services/OrderPreset.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <QLineEdit>

#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>
#include <utility>

namespace {

// What sets one symbol's contracts apart from another's in the fill.
struct SymbolSpec {
    const char* symbol;
    int16_t decimals;
    int32_t multiplier;
};
// The order matters: tokens are given out symbol by symbol, and the tests compute tokens from
// JPYINR being the fourth. It also differs from the others in decimals and multiplier, so a wrong
// symbol's values would show.
constexpr SymbolSpec kSymbols[] = {
    {"USDINR", 4, 1000}, {"EURINR", 4, 1000}, {"GBPINR", 4, 1000}, {"JPYINR", 2, 100000}};
// Strikes run from 70.00 in steps of 0.25 up to 77.25. With a call and a put for each, an expiry
// has 1 + 2 * 30 = 61 contracts.
constexpr int kStrikes = 30;

// Fills the database with 4 * 12 * 61 = 2928 contracts and pairs a handler, which holds the
// look-up maps, with the database side that fills them.
class ContractLookupTest : public ReferenceDbFixture {
protected:
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        // These ids are separate from contract tokens: 1001 is the instrument OPTCUR and also the
        // token of the first contract.
        for (const InstrumentRecord& r : {Instrument(200, "CASHID"), Instrument(201, "FUTCUR"),
                                          Instrument(1000, "FUTIRD"), Instrument(1001, "OPTCUR")})
            Store(r);
        // Futures and 30 strikes of calls and puts of four symbols over twelve monthly expiries.
        const DbTaskBlock& b = Block(-1);
        // One transaction around the whole fill, so that the thousands of records are not
        // committed one by one.
        ASSERT_EQ(zdb::TrBegin("fill", b.task), zdb::kOkay);
        // Tokens run without gaps, so a contract's token follows from its place: 1001 + (symbol *
        // 12 + month) * 61 for a future, with symbol and month counted from 0.
        int32_t token = 1001;
        for (const SymbolSpec& s : kSymbols)
            for (int month = 1; month <= 12; ++month) {
                const int32_t expiry = Expiry(2022, month, 24);
                // The future takes the first token of its expiry, and the options follow as call
                // and put of each strike. The second strike's put is therefore the future's token
                // + 4.
                Add(Contract(token++, "FUTCUR", s.symbol, expiry), s);
                for (int k = 0; k < kStrikes; ++k)
                    for (const char* type : {"CE", "PE"})
                        Add(Contract(token++, "OPTCUR", s.symbol, expiry, 700000000 + k * 2500000,
                                     type),
                            s);
            }
        ASSERT_EQ(zdb::TrEnd(b.task), zdb::kOkay);
        // token is one past the last one given, so the difference is the number of contracts.
        m_contracts = token - 1001;
    }

    // Takes the record by value, so the caller's is not altered.
    void Add(ContractRecord c, const SymbolSpec& s) {
        c.priceDecimals = s.decimals;
        c.multiplier = s.multiplier;
        // Makes the lot different for each contract, so a lot found in a map tells which contract
        // it came from.
        c.regularLot = 1000 + c.token;
        c.tickSize = 2500;
        Store(c);
    }

    // The texts a user or a window gives for a record.
    static QByteArray ExpiryText(int32_t expiry) {
        // Formatted by the handler itself, so the text has the form the look-ups expect, such as
        // 24JAN2022.
        QByteArray text;
        CGlobalHandler().FormatHostDateTime(expiry, &text, nullptr);
        return text;
    }

    // Must be declared before m_handlerDB, which is built from it: members are constructed in the
    // order of declaration.
    CGlobalHandler m_handler;
    CGlobalHandlerDB m_handlerDB{m_handler};
    int m_contracts = 0;
};

} // namespace

TEST_F(ContractLookupTest, FindContractReadsEveryContractByItsTexts) {
    // Without this check, an empty database would let the loop below pass without testing a
    // contract.
    ASSERT_GT(m_contracts, 2900);
    std::vector<ContractRecord> table;
    const int32_t count = Db().ReadAllSecRecords(table);
    ASSERT_EQ(count, m_contracts);
    for (int32_t i = 0; i < count; ++i) {
        const ContractRecord& c = table[size_t(i)];
        // A strike of -1 marks a future.
        const bool option = c.strikePrice != -1;
        char strike[32];
        // Strikes are stored times ten million: 702500000 becomes "70.2500".
        std::snprintf(strike, sizeof strike, "%.4f", c.strikePrice / 1e7);
        ContractRecord out{};
        // A future's strike and option-type texts play no part.
        ASSERT_EQ(m_handlerDB.FindContract(
                      c.instrumentName, c.symbol, ExpiryText(c.expiryDate).constData(),
                      option ? strike : "12.5", option ? c.optionType : "PE", out),
                  1)
            << c.token;
        ASSERT_EQ(out.token, c.token);
    }

    // Kept in a named variable because the cases hold pointers into it.
    const QByteArray jan = ExpiryText(Expiry(2022, 1, 24));
    ContractRecord out{};
    struct Case {
        const char* what;
        const char* instrument;
        const char* expiry;
        const char* strike;
        const char* optionType;
        int found;
    };
    // All are looked up for USDINR. "70.25000009" has eight decimals; cut to seven it is 70.25, a
    // stored strike. 70.26 lies between 70.25 and 70.50, and it is not rounded to either.
    // 25JAN2022 is one day after the stored expiry.
    const Case cases[] = {
        {"digits past the seventh decimal are cut", "OPTCUR", jan.constData(), "70.25000009", "CE",
         1},
        {"a strike with blanks before it", "OPTCUR", jan.constData(), "  70.2500", "PE", 1},
        {"a strike between two", "OPTCUR", jan.constData(), "70.26", "CE", 0},
        {"an option type the strike does not have", "OPTCUR", jan.constData(), "70.25", "PA", 0},
        {"an expiry without contracts", "FUTCUR", "25JAN2022", "", "", 0},
        {"an instrument the database does not know", "FUTXXX", jan.constData(), "", "", 0},
        {"a text that is no date", "FUTCUR", "JAN2022", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(
            m_handlerDB.FindContract(c.instrument, "USDINR", c.expiry, c.strike, c.optionType, out),
            c.found);
    }

    int kind = 0, decimals = 0;
    m_handlerDB.GetContractDecimals("JPYINR", "FUTCUR", jan.constData(), kind, decimals);
    // JPYINR has 2 decimals in its contracts; CHFINR has none stored, so the decimals asked for
    // next fall back to 7.
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(decimals, 2);
    m_handlerDB.GetContractDecimals("CHFINR", "FUTCUR", jan.constData(), kind, decimals);
    EXPECT_EQ(decimals, 7);
}

TEST_F(ContractLookupTest, UnderlyingPriceOfTheContractADescriptorNames) {
    // The process-wide instrument map as the local database fills it, emptied again afterwards
    // for the suite's other cases.
    struct InstrumentMapEntries {
        // Filling in the constructor and emptying in the destructor cleans up even when a failed
        // ASSERT leaves the test early.
        InstrumentMapEntries() { Fill(true); }
        ~InstrumentMapEntries() { Fill(false); }
        static void Fill(bool set) {
            // An id of -1 is what the map answers for an unknown name, so writing it has the
            // effect of removing the entry. InstrumentLookupsAndClasses expects to find the map in
            // that state.
            for (const auto& [name, id] :
                 {std::pair{"CASHID", 200}, {"FUTCUR", 201}, {"FUTIRD", 1000}, {"OPTCUR", 1001}})
                gInstrumentIdMap().Set(name, set ? int16_t(id) : int16_t{-1});
        }
    } instrumentMap;
    // The fixture's contracts follow asset 1; a CHFINR future follows asset 2, a suspended
    // CHFINR option asset 1, a TRYINR future asset 1001, which is no asset token.
    for (const auto& [token, precision, price] :
         {std::tuple{1, int16_t(4), 830250000}, {2, int16_t(2), 1234567}}) {
        AssetRecord asset{};
        asset.token = token;
        // Precision sets the decimals of the text. The price is held times ten million, so
        // 830250000 with 4 decimals reads "83.0250" and 1234567 with 2 reads "0.12".
        asset.precision = precision;
        asset.dealPrice = price;
        Store(ComRec::ASSET, asset);
    }
    ContractRecord chf = Contract(9001, "FUTCUR", "CHFINR", Expiry(2022, 3, 25));
    // Points away from asset 1, so this future's text shows that the price comes through the
    // contract's own asset token.
    chf.assetToken = 2;
    Store(chf);
    ContractRecord suspended =
        Contract(9002, "OPTCUR", "CHFINR", Expiry(2022, 3, 25), 900000000, "CE");
    // With this status the option still has a valid asset and price, but its text must not be
    // given.
    suspended.marketTypes[0].status = 3;
    Store(suspended);
    ContractRecord noAsset = Contract(9003, "FUTCUR", "TRYINR", Expiry(2022, 3, 25));
    noAsset.assetToken = 1001;
    Store(noAsset);

    struct Case {
        const char* what;
        const char* instrument;
        const char* symbol;
        const char* expiry;
        const char* strike;
        const char* optionType;
        const char* text;
    };
    // "kept" is the text put in before the call: where no price can be found, the caller's text
    // must stay untouched.
    const Case cases[] = {
        {"an option", "OPTCUR", "USDINR", "24JAN2022", "70.0000", "CE", "83.0250"},
        {"a future", "FUTCUR", "USDINR", "24JAN2022", "", "", "83.0250"},
        {"a future, with its asset's decimals", "FUTCUR", "CHFINR", "25MAR2022", "", "", "0.12"},
        {"an option not traded", "OPTCUR", "CHFINR", "25MAR2022", "90.0000", "CE", "kept"},
        {"a strike between two", "OPTCUR", "USDINR", "24JAN2022", "70.0100", "CE", "kept"},
        {"an expiry without futures", "FUTCUR", "USDINR", "25JAN2022", "", "", "kept"},
        {"an asset token out of range", "FUTCUR", "TRYINR", "25MAR2022", "", "", "kept"},
        {"a capital-market instrument", "CASHID", "USDINR", "24JAN2022", "", "", "kept"},
        {"an unknown instrument", "FUTXXX", "USDINR", "24JAN2022", "", "", "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All zeros to begin with, as put() copies a text without its terminator and relies on the
        // zeros after it to end the field.
        ContractDescriptor d{};
        const auto put = [&d](Descriptor::Field f, const char* text) {
            std::memcpy(d.bytes + f.offset, text, std::strlen(text));
        };
        put(Descriptor::kKind, "N");
        put(Descriptor::kInstrument, c.instrument);
        put(Descriptor::kSymbol, c.symbol);
        put(Descriptor::kExpiry, c.expiry);
        put(Descriptor::kStrike, c.strike);
        put(Descriptor::kOptionType, c.optionType);
        QByteArray text = "kept";
        m_handlerDB.GetUnderlyingPriceText(d, text);
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(ContractLookupTest, MapsAnswerDecimalsParametersAndExpiriesWithTheirDefaults) {
    ContractParams params{};
    // JPYINR is in the database with 2 decimals and multiplier 100000, yet the answers are 7 and
    // 1000: these look-ups read the maps, not the database.
    const auto defaults = [&] {
        EXPECT_EQ(m_handler.GetTokenDecimals(1001), 7);
        EXPECT_EQ(m_handler.GetSymbolDecimals("JPYINR"), 7);
        m_handler.GetSymbolContractParams("JPYINR", params);
        EXPECT_EQ(params.multiplier, 1000);
        EXPECT_EQ(params.decimals, 7);
        EXPECT_EQ(m_handler.GetSymbolExpiryText("JPYINR"), "");
        // One zero for each decimal.
        EXPECT_EQ(m_handler.GetDecimalZeros("JPYINR"), "0000000");
    };
    defaults(); // before the first build

    // One more USDINR contract, read last, with other decimals.
    ContractRecord last = Contract(9001, "FUTCUR", "USDINR", Expiry(2023, 1, 24));
    // Differs from the 4 of the other USDINR contracts, so the symbol's decimals show which
    // contract decided them.
    last.priceDecimals = 3;
    Store(last);
    // Both builds must follow the last Store, as contract 9001 is expected in their answers.
    m_handlerDB.BuildContractMaps();
    m_handlerDB.BuildContractParamMaps();

    // The first JPYINR future: three symbols of 12 * 61 contracts come before it, so 1001 + 2196 =
    // 3197.
    const int32_t jpyFuture = 1001 + 3 * 12 * (1 + 2 * kStrikes);
    EXPECT_EQ(m_handler.GetTokenDecimals(jpyFuture), 2);
    EXPECT_EQ(m_handler.GetTokenDecimals(1001), 4);
    EXPECT_EQ(m_handler.GetTokenDecimals(9001), 3);
    // Zero, negative and unknown tokens get the default instead of an error.
    for (int32_t none : {0, -5, 99999})
        EXPECT_EQ(m_handler.GetTokenDecimals(none), 7) << none;
    EXPECT_EQ(m_handler.GetSymbolDecimals("USDINR"), 3); // the contract read last
    EXPECT_EQ(m_handler.GetSymbolDecimals("JPYINR"), 2);
    EXPECT_EQ(m_handler.GetSymbolDecimals("JPYINR    "), 2);
    // JPYINR and four blanks fill the ten characters, so the X is the eleventh and is not looked
    // at.
    EXPECT_EQ(m_handler.GetSymbolDecimals("JPYINR    X"), 2); // the first ten characters
    EXPECT_EQ(m_handler.GetSymbolDecimals("CHFINR"), 7);

    m_handler.GetSymbolContractParams("JPYINR  ", params);
    EXPECT_EQ(params.multiplier, 100000);
    EXPECT_EQ(params.decimals, 2);
    EXPECT_EQ(params.value92, 2500);                      // tick size
    // The last contract of the fill has token 1000 + 2928 = 3928 and so a lot of 4928.
    EXPECT_EQ(params.value88, 1000 + 1000 + m_contracts); // the lot of the last JPYINR one
    // params still holds the JPYINR values; an unknown symbol must overwrite them with the
    // defaults.
    m_handler.GetSymbolContractParams("CHFINR", params);
    EXPECT_EQ(params.multiplier, 1000);
    EXPECT_EQ(params.decimals, 7);
    EXPECT_EQ(m_handler.GetDecimalZeros("JPYINR"), "00");
    EXPECT_EQ(m_handler.GetDecimalZeros("CHFINR"), "0000000");

    EXPECT_EQ(m_handler.GetSymbolExpiryText("JPYINR"), "24DEC2022");
    // The date of contract 9001, not the 24DEC2022 of the fill.
    EXPECT_EQ(m_handler.GetSymbolExpiryText("USDINR "), "24JAN2023");
    EXPECT_EQ(m_handler.GetSymbolExpiryText(""), "");

    // The expiry of a symbol typed into an edit field.
    QLineEdit symbol, expiry;
    symbol.setText(QStringLiteral("JPYINR"));
    EXPECT_EQ(m_handler.FillExpiryFromSymbolEdit(&symbol, &expiry), 0);
    EXPECT_EQ(expiry.text(), QStringLiteral("24DEC2022"));
    symbol.clear();
    // An empty symbol answers -1 but still writes the placeholder, so an old expiry does not stay
    // in the field.
    EXPECT_EQ(m_handler.FillExpiryFromSymbolEdit(&symbol, &expiry), -1);
    EXPECT_EQ(expiry.text(), QStringLiteral("DDMMMYYYY"));
    QObject notAnEdit;
    expiry.setText(QStringLiteral("kept"));
    // With something other than a line edit as the source, the expiry is left alone; the
    // placeholder is not written here.
    EXPECT_EQ(m_handler.FillExpiryFromSymbolEdit(&notAnEdit, &expiry), -1);
    EXPECT_EQ(m_handler.FillExpiryFromSymbolEdit(&symbol, nullptr), -1);
    EXPECT_EQ(expiry.text(), QStringLiteral("kept"));
}

TEST_F(ContractLookupTest, InstrumentLookupsAndClasses) {
    struct Case {
        const char* name;
        int16_t id;
        int market;
        int instrumentClass;
        int exists;
    };
    // Market 0 is the answer for CASHID and for unknown names alike, so the market alone does not
    // show that an instrument exists. FUTCURX passes the existence check but has no id and no
    // class.
    const Case cases[] = {
        {"CASHID", 200, 0, InstrumentClass::Cash, 1},
        {"FUTCUR", 201, 1, InstrumentClass::Futures, 1},
        {"FUTIRD", 1000, 1, InstrumentClass::Futures, 1},
        {"OPTCUR", 1001, 1, InstrumentClass::Options, 1},
        {"FUTCURX", -1, 0, InstrumentClass::Unknown, 1}, // exists by its first six characters
        {"NOSUCH", -1, 0, InstrumentClass::Unknown, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Answers from the database: the handler's map is still empty here, as the check after the
        // loop shows.
        EXPECT_EQ(m_handlerDB.GetInstrumentId(c.name), c.id);
        EXPECT_EQ(m_handlerDB.GetInstrumentMarket(c.name), c.market);
        EXPECT_EQ(m_handlerDB.GetInstrumentClass(c.name), c.instrumentClass);
        EXPECT_EQ(m_handlerDB.InstrumentExists(c.name), c.exists);
    }

    // The map is what the local database has filled into it.
    EXPECT_EQ(m_handler.LookupInstrumentId("OPTCUR"), -1);
    Db().FillAllInstrumentMap();
    EXPECT_EQ(m_handler.LookupInstrumentId("OPTCUR"), 1001);
    // With 1 as the last argument the write takes OPTCUR out, from the map as well as from the
    // database look-up, with no new fill needed.
    ASSERT_EQ(Db().WriteInstrumentRecord(1001, Instrument(1001, "OPTCUR"), 1), 0);
    EXPECT_EQ(m_handler.LookupInstrumentId("OPTCUR"), -1);
    EXPECT_EQ(m_handlerDB.GetInstrumentId("OPTCUR"), -1);

    // The instrument of a capital-market security by symbol and series.
    ContractRecord asset = Contract(900, "FUTIRT", "GS2030", Expiry(2030, 1, 1));
    // The symbol alone is not enough: with the series "XX" the look-up below finds nothing and
    // gives an empty text.
    SetFieldText(asset.series, "GS");
    Store(asset);
    EXPECT_EQ(m_handlerDB.GetCMSecurityText("GS2030", "GS"), "FUTIRT");
    EXPECT_EQ(m_handlerDB.GetCMSecurityText("GS2030", "XX"), "");
}

TEST_F(ContractLookupTest, ContractKeysNameEveryContractByMonth) {
    const int32_t jan = Expiry(2022, 1, 27);
    QByteArray key;
    // Only month and year of the expiry enter the key. A strike of -1 and the option type "XX"
    // mark a future and leave nothing in it.
    m_handler.MakeContractKey(key, "FUTCUR", "USDINR", jan, -1, "XX");
    EXPECT_EQ(key, "FUTCURUSDINRJAN2022");
    // The strike takes the decimals of its symbol, 7 while the maps are empty.
    m_handler.MakeContractKey(key, "OPTCUR", "USDINR", jan, 742500000, "CE");
    EXPECT_EQ(key, "OPTCURUSDINRJAN202274.2500000CE");
    // From here USDINR has its 4 decimals, so 742500000 is written 74.2500 instead of 74.2500000.
    // A key made before this build does not match one made after it.
    m_handlerDB.BuildContractMaps();
    m_handler.MakeContractKey(key, "OPTCUR", "USDINR", jan, 742500000, "CE");
    EXPECT_EQ(key, "OPTCURUSDINRJAN202274.2500CE");

    // Two futures of one month: the one read last keeps the key.
    Store(Contract(9001, "FUTCUR", "CHFINR", Expiry(2022, 3, 10)));
    Store(Contract(9002, "FUTCUR", "CHFINR", Expiry(2022, 3, 25)));
    // Must come after BuildContractMaps, since option keys are written with the decimals of the
    // symbol.
    m_handlerDB.FillContractKeyMap();
    const QHash<QByteArray, int32_t>& map = m_handler.GetContractKeyMap();
    EXPECT_EQ(map.value("FUTCURCHFINRMAR2022"), 9002);
    // Past three symbols and eleven expiries: 1001 + 2196 + 671 = 3868.
    EXPECT_EQ(map.value("FUTCURJPYINRDEC2022"), 1001 + 3 * 12 * 61 + 11 * 61);
    // The put of the second strike (70.25) after the December future.
    EXPECT_EQ(map.value("OPTCURJPYINRDEC202270.25PE"), 1001 + 3 * 12 * 61 + 11 * 61 + 1 + 2 + 1);
    // The two CHFINR futures share one key, so they add one entry to those of the fill.
    EXPECT_EQ(map.size(), m_contracts + 1);

    // Every contract's key leads back to it.
    std::vector<ContractRecord> table;
    const int32_t count = Db().ReadAllSecRecords(table);
    for (int32_t i = 0; i < count; ++i) {
        const ContractRecord& c = table[size_t(i)];
        // Leaves out the two CHFINR futures, as the key of 9001 leads to 9002.
        if (c.token >= 9001) continue;
        m_handler.MakeContractKey(key, c.instrumentName, c.symbol, c.expiryDate, c.strikePrice,
                                  c.optionType);
        // A missing key would give 0, which is not the token of any contract here.
        ASSERT_EQ(map.value(key), c.token) << key.constData();
    }

    QByteArray seven;
    // A writable array, because the call cuts the blanks off the caller's own text before it takes
    // the last seven characters.
    char text[] = "27JAN2022   ";
    m_handler.LastSevenChars(seven, text);
    EXPECT_EQ(seven, "JAN2022");
    EXPECT_STREQ(text, "27JAN2022");
    char shortText[] = "AB ";
    m_handler.LastSevenChars(seven, shortText);
    // A text shorter than seven characters is given whole, without its blanks.
    EXPECT_EQ(seven, "AB");
}

// Needs no fixture: the legs are formatted from the records passed in, with no contract stored.
TEST(TwoLegTexts, LegsOfSpreadAndCrossCurrencyContractsFillThePreset) {
    CGlobalHandler handler;
    CGlobalHandlerDB handlerDB(handler);
    // Expiries are seconds since 1 January 1980; 52200 is 14:30 on that day.
    const int32_t jan = int32_t(QDate(1980, 1, 1).daysTo(QDate(2022, 1, 27)) * 86400 + 52200);
    const int32_t feb = int32_t(QDate(1980, 1, 1).daysTo(QDate(2022, 2, 24)) * 86400 + 52200);

    SpdContractRecord spread{};
    SetFieldText(spread.leg1Instrument, "FUTCUR");
    SetFieldText(spread.leg1Symbol, "USDINR");
    // "XX" and a strike of -1 say that the leg has no option type, series or strike. They become
    // empty texts in the preset.
    SetFieldText(spread.leg1OptionType, "XX");
    SetFieldText(spread.leg1Code, "XX");
    spread.leg1Expiry = jan;
    spread.leg1Strike = -1;
    SetFieldText(spread.leg2Instrument, "FUTCUR");
    SetFieldText(spread.leg2Symbol, "USDINR");
    SetFieldText(spread.leg2OptionType, "XX");
    SetFieldText(spread.leg2Code, "XX");
    spread.leg2Expiry = feb;
    spread.leg2Strike = -1;

    OrderPreset preset{};
    handlerDB.FormatSpreadContractLegs(spread, preset);
    EXPECT_STREQ(preset.instrument, "FUTCUR");
    EXPECT_STREQ(preset.symbol, "USDINR");
    EXPECT_STREQ(preset.series, "");
    EXPECT_STREQ(preset.expiry, "27JAN2022");
    EXPECT_STREQ(preset.strike, "");
    EXPECT_STREQ(preset.optionType, "");
    EXPECT_STREQ(preset.bookType, "N");
    EXPECT_STREQ(preset.leg2Expiry, "24FEB2022");
    EXPECT_STREQ(preset.leg2Strike, "");
    EXPECT_STREQ(preset.leg2OptionType, "");

    // An option leg: its option type, and its strike unscaled; a series other than "XX" kept.
    SetFieldText(spread.leg2OptionType, "CE");
    SetFieldText(spread.leg2Code, "AB");
    spread.leg2Strike = 742500000;
    // The same preset is used again, so the new texts must replace the empty ones of the first
    // call.
    handlerDB.FormatSpreadContractLegs(spread, preset);
    EXPECT_STREQ(preset.leg2OptionType, "CE");
    // The stored number as it is, where MakeContractKey would write 74.25.
    EXPECT_STREQ(preset.leg2Strike, "742500000");
    EXPECT_STREQ(preset.leg2Series, "AB");

    // A cross-currency record has no series: the preset's stay as they were.
    CrossCurrContractRecord cross{};
    SetFieldText(cross.instrument, "FUTCUR");
    SetFieldText(cross.leg1Symbol, "EURUSD");
    SetFieldText(cross.leg1OptionType, "XX");
    cross.leg1Expiry = jan;
    cross.leg1Strike = -1;
    SetFieldText(cross.leg2Instrument, "FUTCUR");
    SetFieldText(cross.leg2Symbol, "USDINR");
    SetFieldText(cross.leg2OptionType, "XX");
    cross.leg2Expiry = feb;
    cross.leg2Strike = -1;
    OrderPreset crossPreset{};
    // Marked beforehand to show that the call does not touch them; the spread formatting above
    // would have written both.
    SetFieldText(crossPreset.series, "Q1");
    SetFieldText(crossPreset.leg2Series, "Q2");
    handlerDB.FormatTwoLegContractTexts(cross, crossPreset);
    EXPECT_STREQ(crossPreset.symbol, "EURUSD");
    EXPECT_STREQ(crossPreset.leg2Symbol, "USDINR");
    EXPECT_STREQ(crossPreset.series, "Q1");
    EXPECT_STREQ(crossPreset.leg2Series, "Q2");
    EXPECT_STREQ(crossPreset.strike, "");
    EXPECT_STREQ(crossPreset.bookType, "N");
}
