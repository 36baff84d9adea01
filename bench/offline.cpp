// The offline order file load:
// - LoadOfflineOrderFile: 5,000 order lines on 100 contracts read through the engine, each line
//   laid into its columns, its contract found in the local database and its display row made;
// - BareTextFileRead: the floor, the same file read line by line through the same text file
//   class, each line's length and kind checked. Both run in the same process on the same file.
#include "bench/BenchDatabases.h"
#include "bench/BenchOnce.h"
#include "localdb/RecordTypes.h"
#include "localdb/SecurityRecords.h"
#include "offline/OfflineOrderFile.h"
#include "platform/db/DbEngine.h"
#include "platform/fs/Drives.h"
#include "platform/fs/TextFile.h"
#include "services/GlobalHandler.h"

#include <QFile>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kLines = 5000;
constexpr int kContracts = 100;
constexpr int32_t kFirstToken = 1001;
constexpr char kFile[] = "D:\\basket.txt";

// A line of an order file as a person writes it: a buy of the contract-th symbol.
QByteArray Line(int i) {
    char symbol[11];
    BenchSymbol(i % kContracts, symbol);
    const std::pair<QByteArray, int> columns[] = {
        {"1", 13},       {"O", 1},       {"U", 1},
        {"1", 2},        {"0", 1},       {"1", 2},
        {"FUTCUR", 6},   {symbol, 10},   {"28JAN2026", 10},
        {"", 12},        {"", 2},        {"1", 2},
        {"", 11},        {"", 2},        {"", 9},
        {"80.0025", 13}, {"", 13},       {QByteArray::number(1 + i % 50), 9},
        {"", 9},         {"", 12},       {"2", 2},
        {"C001", 10},    {"REMARK", 24}, {"0", 2},
        {"", 16}};
    QByteArray out;
    for (const auto& [text, width] : columns)
        out += text.leftJustified(width, ' ', true) + ',';
    return out + QByteArray(12, ' ') + "\r\n";
}

struct Stage {
    BenchDatabases dbs{"User7"};
    bool ready = false;

    Stage() {
        QByteArray file;
        for (int i = 0; i < kLines; ++i)
            file += Line(i);
        QFile out(zfs::NativePath(QLatin1String(kFile)));
        if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) return;
        out.close();
        const int32_t expiry = int32_t(gHandler.ToExpiryTime(
            gHandler.DateTimeToHostTime(nullptr, "28JAN2026", nullptr, nullptr)));
        const DbTaskBlock& common = CurrentThreadTasks()->blocks[0];
        for (int c = 0; c < kContracts; ++c) {
            const ContractRecord r = BenchSymbolFuture(kFirstToken + c, c, expiry);
            if (zdb::FillNew(ComRec::SECURITY, &r, common.task, common.dbn) != zdb::kOkay) return;
        }
        ready = true;
    }
};

Stage& TheStage() {
    static Stage stage;
    return stage;
}

void LoadOfflineOrderFile(benchmark::State& state) {
    if (!TheStage().ready) {
        state.SkipWithError("the stage could not be made");
        return;
    }
    for (auto _ : state) {
        COfflnOrderFile engine;
        std::vector<OfflineOrderRow> rows;
        if (engine.LoadFile(QLatin1String(kFile), rows) != 0 || engine.Count() != kLines ||
            int(rows.size()) != kLines) {
            state.SkipWithError("the file was not loaded");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(LoadOfflineOrderFile)->UseRealTime()->Unit(benchmark::kMillisecond);

void BareTextFileRead(benchmark::State& state) {
    if (!TheStage().ready) {
        state.SkipWithError("the stage could not be made");
        return;
    }
    for (auto _ : state) {
        zfs::TextFile file;
        int lines = 0;
        QByteArray line;
        if (file.open(QLatin1String(kFile), zfs::TextFile::Mode::Read) == 0)
            while (file.readLine(&line))
                lines += line.size() >= offline::kLineChars && line[0] == '1';
        if (lines != kLines) {
            state.SkipWithError("the file was not read");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BareTextFileRead)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
