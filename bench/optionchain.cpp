// The options chain built for a series of 200 strikes (a call and a put each, 400 contracts of
// OPTCUR USDINR 29JAN2031 among the future of the series), as Enter in its header builds it:
// - Enter to grid shown: the query, the strike ladder, the 200 rows filled from the stored
//   values, the labels, and the grid shown and painted;
// - beside it, the bare query of the series (CLocalDB::GetMultipleSecBySelection with the same
//   selection), which the chain's build makes first, checking the 400 contracts it finds.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_optionchain

#include "quotes/OptionChain.h"
#include "bench/BenchDatabases.h"
#include "bench/WidgetBenchMain.h"
#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "quotes/OptionChainPaint.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"

#include <QDate>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kStrikes = 200;
constexpr int32_t kFirstToken = 40001;
constexpr int32_t kFirstStrike = 700000000; // 70.0000, then a step of 0.25
constexpr int32_t kStrikeStep = 2500000;
constexpr char kUser[] = "User7";
const QDate kExpiryDay(2031, 1, 29);

int32_t ExpiryTime() {
    return int32_t(QDate(1980, 1, 1).daysTo(kExpiryDay) * 86400 + 52200);
}

// The common database with the series, a user on drive D and a registry file of the run's own.
struct Stage {
    Stage() : databases(kUser) {
        qputenv("ZOVA_REGISTRY", registry.filePath(QStringLiteral("registry.reg")).toLocal8Bit());
        for (CConfigStore& store : gApp.m_ConfigStores)
            SetFieldString(store.m_Profile.LogDrive, QStringLiteral("D"));
        gApp.m_Sessions[kMarketCD].m_nUserId = 7;
        gApp.m_nCurrentMarket = kMarketCD;
        gApp.InstallPathInputs();
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray(); }});
        StageFuturesAsset(0);
        InstrumentRecord option{};
        option.instrumentId = 1001;
        SetFieldText(option.instrumentName, "OPTCUR");
        if (gLocalDB->WriteInstrumentRecord(1001, option, 0) != 0) std::abort();
        ContractRecord future = BenchFuture(kFirstToken - 1, 0);
        future.expiryDate = ExpiryTime();
        if (gLocalDB->UpdateContractFromHost(future, 0) != 0) std::abort();
        for (int i = 0; i < 2 * kStrikes; ++i) {
            ContractRecord c = BenchFuture(kFirstToken, i);
            SetFieldText(c.instrumentName, "OPTCUR");
            c.expiryDate = ExpiryTime();
            c.strikePrice = kFirstStrike + (i / 2) * kStrikeStep;
            SetFieldText(c.optionType, i % 2 ? "PE" : "CE");
            c.lastTradingDate = c.expiryDate - 86400;
            if (gLocalDB->UpdateContractFromHost(c, 0) != 0) std::abort();
        }
        gHandler.AddContractDecimals(kFirstToken, "USDINR", 4);
    }

    QTemporaryDir registry;
    BenchDatabases databases;
};

Stage& TheStage() {
    static Stage stage;
    return stage;
}

// The chain in a window of a dealer's width, opened on an empty chain with the series typed.
struct ChainWindow {
    ChainWindow() {
        TheStage();
        parent.resize(1000, 700);
        chain = std::make_unique<win::Final<COptionChain>>();
        chain->setParent(&parent);
        chain->setGeometry(0, 0, 1000, 700);
        chain->CreateHandle();
        parent.show();
        if (chain->ShowView(0, nullptr) != 1) std::abort();
        chain->HeaderEdit(COptionChain::kSymbolEdit)->setText(QStringLiteral("USDINR"));
        chain->HeaderEdit(COptionChain::kExpiryEdit)->setText(QStringLiteral("29JAN2031"));
    }
    QWidget parent;
    std::unique_ptr<COptionChain> chain;
};

// Enter in the header to the grid shown with the series' 200 rows.
void BM_EnterToGridShown(benchmark::State& state) {
    ChainWindow& w = SharedFixture<ChainWindow>();
    CGGrid* grid = w.chain->Grid();
    for (auto _ : state) {
        if (w.chain->BuildChain(QString(), QString(), 0) != COptionChain::kBuilt ||
            grid->GetRowCount() != uint32_t(kStrikes) ||
            grid->GetItemText(kStrikes - 1, kStrikeColumn) != QLatin1String("119.7500")) {
            state.SkipWithError("the chain was not built");
            break;
        }
        grid->viewport()->repaint();
    }
}
BENCHMARK(BM_EnterToGridShown)->Unit(benchmark::kMillisecond);

// The bare query of the series that the build starts with.
void BM_BareSeriesQuery(benchmark::State& state) {
    TheStage();
    ContractKey criteria{};
    SetFieldText(criteria.instrumentName, "OPTCUR");
    SetFieldText(criteria.symbol, "USDINR");
    SetFieldText(criteria.series, "XX");
    criteria.expiryDate = ExpiryTime();
    criteria.strikePrice = 0;
    SetFieldText(criteria.optionType, "AL");
    std::vector<ContractRecord> list;
    for (auto _ : state) {
        list.clear();
        if (gLocalDB->GetMultipleSecBySelection(criteria, list) != 0 ||
            list.size() != size_t(2 * kStrikes)) {
            state.SkipWithError("the series was not found");
            break;
        }
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_BareSeriesQuery)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
