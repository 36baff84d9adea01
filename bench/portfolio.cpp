// The portfolio's valuation of 2,000 option positions (CPortfolioEngine::ValueRow with Black &
// Scholes on the spot: each row's contract found by its texts, its last traded price read, the
// spot and the asset's rates read, the implied volatility searched from the price and the greeks
// computed), on a common database of 2,000 USDINR options (20 expiries, 50 strikes, calls and
// puts) each with a market picture priced at 10 % volatility. Beside it, the bare pricing calls
// on the same inputs: the implied volatility and the greeks of each option, nothing read. Both
// check that every option gives its 10 % back.

#include "bench/BenchDatabases.h"
#include "bench/BenchOnce.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/RecordTypes.h"
#include "platform/db/DbEngine.h"
#include "positions/PortfolioEngine.h"
#include "services/ContractParams.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "services/InstrumentIdMap.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kExpiries = 20;
constexpr int kStrikes = 50;
constexpr int kOptions = kExpiries * kStrikes * 2;
constexpr int32_t kFirstToken = 5001;
constexpr double kSpot = 82.5;
constexpr double kVolatility = 0.10;
constexpr int kDomesticRate = 725; // hundredths of a percent
constexpr double kRate = 0.0725;

// One option as the bare calls take it.
struct Inputs {
    double K = 0;
    int32_t strike = 0;
    double T = 0;
    double price = 0;
    bool call = true;
};

struct Stage {
    BenchDatabases dbs{"User7"};
    std::vector<PositionRow> rows;
    std::vector<Inputs> inputs;

    Stage() {
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray(); }});
        StageFuturesAsset(0);
        AssetRecord spot{};
        spot.token = 1;
        spot.dealPrice = int32_t(kSpot * 1e7);
        if (gLocalDB->WriteAssetInfo(spot) != 0) std::abort();
        InstrumentRecord options{};
        options.instrumentId = 1001;
        SetFieldText(options.instrumentName, "OPTCUR");
        if (gLocalDB->WriteInstrumentRecord(1001, options, 0) != 0) std::abort();
        gInstrumentIdMap().Set("OPTCUR", 1001);
        gHandler.AddContractParams(kFirstToken, "USDINR", ContractParams{1000, 4, 0, 0});
        gHandler.AddContractDecimals(kFirstToken, "USDINR", 4);

        QByteArray today;
        gHandler.FormatHostDate(0, today);
        const qint64 todayExpiry = gHandler.ToExpiryTime(
            gHandler.DateTimeToHostTime(nullptr, today.constData(), nullptr, nullptr));
        const DbTaskBlock& common = CurrentThreadTasks()->blocks[0];
        if (zdb::TrBegin("fill", common.task) != zdb::kOkay) std::abort();
        int32_t token = kFirstToken;
        for (int e = 0; e < kExpiries; ++e) {
            const int32_t expiry = int32_t(todayExpiry + qint64(7 * (e + 1)) * 86400);
            QByteArray expiryText;
            gHandler.FormatHostDate(expiry, expiryText);
            const double T = gHandler.YearsBetweenDates(today, expiryText);
            for (int s = 0; s < kStrikes; ++s)
                for (const char* type : {"CE", "PE"}) {
                    Inputs in;
                    in.strike = 750000000 + s * 2500000; // 75.00 to 87.25
                    in.K = in.strike * 1e-7;
                    in.T = T;
                    in.call = type[0] == 'C';
                    const double price =
                        in.call ? gHandler.BlackScholesCall(kSpot, in.K, kRate, kVolatility, T)
                                : gHandler.BlackScholesPut(kSpot, in.K, kRate, kVolatility, T);
                    const int32_t ltp = int32_t(std::llround(price * 1e7));
                    in.price = ltp * 1e-7;

                    ContractRecord c{};
                    c.token = token;
                    c.assetToken = 1;
                    SetFieldText(c.instrumentName, "OPTCUR");
                    SetFieldText(c.symbol, "USDINR");
                    SetFieldText(c.series, "XX");
                    c.expiryDate = expiry;
                    c.strikePrice = in.strike;
                    SetFieldText(c.optionType, type);
                    c.priceDecimals = 4;
                    if (zdb::FillNew(ComRec::SECURITY, &c, common.task, common.dbn) != zdb::kOkay)
                        std::abort();
                    MktInfoRecord picture{};
                    picture.token = token;
                    picture.bookType = 1;
                    picture.lastTradedPrice = ltp;
                    if (gLocalDB->UpdateMktInfo(token, MktInfoBook::Key(1), &picture, 1) != 0)
                        std::abort();

                    PositionRow row;
                    row.instrument = "OPTCUR";
                    row.symbol = "USDINR";
                    row.expiry = expiryText;
                    row.strike = QByteArray::number(in.strike);
                    row.optionType = type;
                    row.buyQty = 1 + s % 5;
                    row.buyValue = row.buyQty * 1000 * in.price;
                    rows.push_back(row);
                    inputs.push_back(in);
                    ++token;
                }
        }
        if (zdb::TrEnd(common.task) != zdb::kOkay) std::abort();
    }
};

Stage& TheStage() {
    static Stage stage;
    return stage;
}

// Deep in or out of the money a price in units of 1e-7 carries too little time value to give
// the volatility back closely; the checks take the options near the money.
bool NearTheMoney(const Inputs& in) {
    return std::abs(in.K - kSpot) < 1;
}

void ValueOptionRows(benchmark::State& state) {
    Stage& stage = TheStage();
    CPortfolioEngine engine;
    std::vector<PositionRow> rows = stage.rows;
    for (auto _ : state) {
        for (PositionRow& row : rows)
            engine.ValueRow(row, kModelBlackScholes, kDomesticRate, 0, "SPOT");
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].token == 0 ||
                (NearTheMoney(stage.inputs[i]) &&
                 std::abs(rows[i].impliedVolatility - kVolatility * 100) > 0.05))
                state.SkipWithError("wrong valuation");
    }
    state.counters["options"] = kOptions;
    state.SetItemsProcessed(state.iterations() * kOptions);
}
BENCHMARK(ValueOptionRows)->Unit(benchmark::kMillisecond);

// The bare reference: the pricing calls alone on the same inputs.
void BarePricingCalls(benchmark::State& state) {
    Stage& stage = TheStage();
    std::vector<double> volatility(stage.inputs.size());
    CGlobalHandler::GreekValues g;
    for (auto _ : state) {
        for (size_t i = 0; i < stage.inputs.size(); ++i) {
            const Inputs& in = stage.inputs[i];
            volatility[i] = in.call
                                ? gHandler.ImpliedVolatilityCall(kSpot, in.K, kRate, in.T, in.price)
                                : gHandler.ImpliedVolatilityPut(kSpot, in.K, kRate, in.T, in.price);
            gHandler.OptionPriceAndGreeks(volatility[i], kRate, kSpot, in.strike, in.T,
                                          in.call ? "CE" : "PE", g);
            benchmark::DoNotOptimize(g);
        }
        for (size_t i = 0; i < stage.inputs.size(); ++i)
            if (NearTheMoney(stage.inputs[i]) && std::abs(volatility[i] - kVolatility) > 0.0005)
                state.SkipWithError("wrong volatility");
    }
    state.counters["options"] = kOptions;
    state.SetItemsProcessed(state.iterations() * kOptions);
}
BENCHMARK(BarePricingCalls)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
