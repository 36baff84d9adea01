// The market watch on the logon path, with five market watches of 100 stored rows each in the
// store file and 500 contracts in the common database:
// - the store window made at logon when the store must be made anew: the store emptied, the
//   store file read (every row's contract looked up), 500 spare rows and 2,500 list entries
//   added;
// - a market watch of 100 stored rows opened: its grid made and set up, its rows read from the
//   store and filled from their contracts, and its rows handed back to the store.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_marketwatch

#include "marketwatch/MarketWatch.h"
#include "bench/BenchDatabases.h"
#include "bench/WidgetBenchMain.h"
#include "marketwatch/MarketWatchStoreFile.h"
#include "marketwatch/MktWatchDBHandler.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "platform/registry/Registry.h"
#include "services/DataPaths.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kWatches = 5;
constexpr int kRowsEach = 100;
constexpr int kFirstToken = 35001;
constexpr char kUser[] = "User7";

// One database of contracts, a logged-on user on drive D, a registry file of the run's own and
// the store file of the user's market watches.
struct Stage {
    Stage() : databases(kUser) {
        qputenv("ZOVA_REGISTRY", registry.filePath(QStringLiteral("registry.reg")).toLocal8Bit());
        for (CConfigStore& store : gApp.m_ConfigStores)
            SetFieldString(store.m_Profile.LogDrive, QStringLiteral("D"));
        gApp.m_Sessions[kMarketCD].m_nUserId = 7;
        gApp.m_nCurrentMarket = kMarketCD;
        gApp.InstallPathInputs();
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray(); }});
        const auto check = [](int16_t result) {
            if (result != 0) std::abort();
        };
        StageFuturesAsset(0);
        std::vector<MarketWatchStoreFile::Line> lines;
        for (int i = 0; i < kWatches * kRowsEach; ++i) {
            const ContractRecord c = BenchFuture(kFirstToken, i);
            check(gLocalDB->UpdateContractFromHost(c, 0));
            lines.push_back({0, 1 + i / kRowsEach, i % kRowsEach, 1, c.token, 0, 0});
        }
        QDir().mkpath(zfs::NativePath(gHandler.GetPath(kMarketCD, DataPaths::kMarketWatchBackup)));
        zfs::WriteWholeFile(MarketWatchStoreFile::Path(kMarketCD, 7),
                            MarketWatchStoreFile::Format(lines));
        for (int w = 0; w < kWatches; ++w) {
            gHandler.m_MarketWatchRegistry.entries[size_t(w)] = {w + 1, kRowsEach};
            gHandler.m_MarketWatchRegistry.names[w] = QStringLiteral("MW%1").arg(w + 1);
        }
        CAppSettings().WriteUserValue(QStringLiteral("Font"), QStringLiteral("Verdana"), kMarketCD);
        CAppSettings().WritePaneInfo(kMarketCD);
    }
    static void EmptyStore() {
        for (int file : {6, 40, 5, 38, 39})
            gLocalDB->InitializeDbFile(file, 1, kMarketCD, 1, -1);
    }

    // The settings written now, while their folder is there: at the process's end nothing is
    // left to write into it after it has gone.
    ~Stage() { zreg::RegFlushKey(zreg::HKEY_CURRENT_USER); }

    QTemporaryDir registry;
    BenchDatabases databases;
};

Stage& TheStage() {
    static Stage stage;
    return stage;
}

// The store window's rebuild when the store must be made anew from the file.
void BM_StoreRebuiltFromFile(benchmark::State& state) {
    TheStage();
    for (auto _ : state) {
        state.PauseTiming();
        Stage::EmptyStore();
        state.ResumeTiming();
        auto store = std::make_unique<win::Final<CMktWatchDBHandler>>();
        store->CreateHandle();
        benchmark::DoNotOptimize(store.get());
        state.PauseTiming();
        store->DestroyHandle(); // its end writes the store file: not timed
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StoreRebuiltFromFile)->Unit(benchmark::kMillisecond);

// A market watch of 100 stored rows opened at logon.
void BM_MarketWatchOpened(benchmark::State& state) {
    TheStage();
    Stage::EmptyStore();
    auto store = std::make_unique<win::Final<CMktWatchDBHandler>>();
    store->CreateHandle();
    gApp.m_WindowKinds.Register(kWndMktWatchDBHandler, store.get());
    QWidget parent;
    parent.resize(980, 420);
    for (auto _ : state) {
        CMarketWatch::Process() = CMarketWatch::Shared();
        auto watch = std::make_unique<win::Final<CMarketWatch>>();
        watch->setParent(&parent);
        watch->setGeometry(0, 0, 980, 420);
        watch->CreateHandle();
        if (watch->GetRowToken(kRowsEach - 1) != kFirstToken + kRowsEach - 1) {
            state.SkipWithError("the rows did not load");
            break;
        }
        state.PauseTiming();
        watch->DestroyHandle(); // its end saves its rows: not timed
        watch.reset();
        state.ResumeTiming();
    }
    gApp.m_WindowKinds.Unregister(kWndMktWatchDBHandler, 0);
}
BENCHMARK(BM_MarketWatchOpened)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
