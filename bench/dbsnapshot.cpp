// The first tick of a snapshot run (every row written) on a common database of 5,000 futures,
// each with a stamped picture:
// - the program: CDbSnapshotRun::TakeSnapshot of all records into the day's CD file;
// - the bare reference: the same records and contracts read through the local database, the
//   same lines formatted with snprintf, each with its checksum, and written with QFile; it
//   checks that its file holds the program's bytes.

#include "bench/BenchDatabases.h"
#include "bench/BenchOnce.h"
#include "depth/DbSnapshotRun.h"
#include "localdb/LocalDB.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/TmpOrdRecords.h"
#include "platform/fs/Drives.h"
#include "services/ExchangeTime.h"
#include "services/FloatFormat.h"
#include "services/GlobalHandler.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The stage fills the database once, and both benchmarks then read the same records from it. One
// times a whole run of the program; the other times BareSnapshot after comparing its bytes with a
// file the program has just written. The clock time, the date in the file name and the row layout
// are written out again here, so a change to any of them must be made on both sides.
constexpr int kContracts = 5000;
constexpr int kFirstToken = 1001;
// 16 Dec 2026 10:15:30 exchange time.
const int64_t kNow =
    ExchangeTime::DaysFromCivil(2026, 12, 16) * 86400 - ExchangeTime::kZoneOffset + 36930;

struct Stage {
    // Declared first, so the databases are set up before the constructor body writes to them.
    BenchDatabases databases{"User7"};
    QString folder;
    Stage() {
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray(); }});
        StageFuturesAsset(830000000);
        // One transaction bracket holds all 5,000 contracts and pictures; a failed write or commit
        // aborts, so no benchmark runs on a partly filled database.
        gLocalDB->BeginTransactions(-1);
        for (int i = 0; i < kContracts; ++i) {
            const ContractRecord c = BenchFuture(kFirstToken, i);
            gHandler.AddContractDecimals(c.token, "USDINR", 4);
            MktInfoRecord picture{};
            picture.token = c.token;
            picture.bookType = 1;
            picture.volumeTradedToday = 1000 + i;
            // Steps of 0.00025 make every odd contract an exact half at four decimals: for i = 1,
            // 830002500 is 83.00025. The comparison therefore tests rounding too.
            picture.lastTradedPrice = 830000000 + i * 2500;
            for (int l = 0; l < 10; ++l) {
                // Levels are kept in big-endian order, unlike the other fields, and BareSnapshot
                // turns them back.
                picture.levels[l].quantity = qToBigEndian(int32_t(100 + l));
                picture.levels[l].price = qToBigEndian(int32_t(829000000 + l * 250000));
            }
            picture.exchangeTime = 1 + i;
            if (gLocalDB->UpdateContractFromHost(c, 0) != 0 ||
                gLocalDB->UpdateMktInfo(c.token, MktInfoBook::Key(1), &picture, 0) != 0)
                std::abort();
        }
        if (gLocalDB->EndTransactions(-1) != 0) std::abort();
        folder = zfs::NativePath(QStringLiteral("D:\\snap"));
        QDir().mkpath(folder);
    }
    // A file that cannot be opened gives an empty array, which the comparison reports as a
    // difference from the header line.
    QByteArray ProgramFile() const {
        QFile f(folder + QStringLiteral("/CD_MBPData_16Dec2026.csv"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

Stage& TheStage() {
    // Built at the first call, which both benchmarks make before their timed loop.
    static Stage stage;
    return stage;
}

CDbSnapshotRun::Settings Settings() {
    CDbSnapshotRun::Settings s;
    s.cmFolder = s.cdFolder = QStringLiteral("D:\\snap\\");
    // An hour past kNow, so the snapshot falls before the end of the run.
    s.end = kNow + 3600;
    return s;
}

void BM_SnapshotProgram(benchmark::State& state) {
    Stage& stage = TheStage();
    CDbSnapshotRun run;
    for (auto _ : state) {
        // Beginning anew in each pass makes every snapshot a first tick; the time measured
        // includes Begin and Stop.
        run.Begin(Settings());
        if (run.TakeSnapshot(kNow) != CDbSnapshotRun::Done) state.SkipWithError("stopped");
        run.Stop();
    }
    state.SetItemsProcessed(state.iterations() * kContracts);
    benchmark::DoNotOptimize(stage.folder);
}
BENCHMARK(BM_SnapshotProgram)->Unit(benchmark::kMillisecond)->Iterations(FixedCount(20));

// The same reads, the same lines (the asset's row included), written with QFile.
QByteArray BareSnapshot(const QString& path) {
    std::vector<MktInfoRecord> pictures;
    std::vector<AssetRecord> assets;
    gLocalDB->ReadMktInfoRecords(pictures, {}, 0);
    gLocalDB->GetAssetsByToken(assets, {}, 0);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    // The file is opened without text translation, so the line ends must be put in by hand.
    QByteArray out = QByteArray(DbSnapshot::kCDHeader).replace("\n", "\r\n");
    char line[1024];
    static quint32 crc[256];
    gHandler.BuildCrcTable(crc);
    for (const MktInfoRecord& r : pictures) {
        ContractRecord c{};
        gLocalDB->GetSecRecordByToken(r.token, &c);
        QByteArray expiry;
        gHandler.FormatHostDateTime(c.expiryDate, &expiry, nullptr);
        const int d = gHandler.GetTokenDecimals(r.token);
        // The literal time is kNow's, 10:15:30. From here n is both the length so far and the next
        // write position, and price moves it on.
        int n = std::snprintf(line, sizeof line, "10:15:30,%s,%s,%s,XX,XX,%d,%d,%d,%d",
                              c.instrumentName, c.symbol, expiry.constData(), c.caLevel,
                              r.bookType, r.volumeTradedToday, r.lastTradeQuantity);
        // Prices as the program's texts round them: an exact half away from zero.
        const auto price = [&](int32_t v) {
            line[n++] = ',';
            // A negative result means the quick formatter gave no text, and the slower one below
            // supplies it.
            const int fast = FixedChars(v * 1e-7, d, line + n, int(sizeof line) - n);
            if (fast >= 0) {
                n += fast;
                return;
            }
            const QByteArray text = FixedText(v * 1e-7, d).toLatin1();
            std::memcpy(line + n, text.constData(), size_t(text.size()));
            n += int(text.size());
        };
        for (const int32_t v : {r.highPrice, r.lowPrice, r.lastTradedPrice, r.closingPrice,
                                r.openingPrice})
            price(v);
        // Price comes before quantity, the reverse of the stored order: the first level gives
        // ",82.9000,100".
        for (const MbpEntry& l : r.levels) {
            price(qFromBigEndian(l.price));
            n += std::snprintf(line + n, sizeof line - size_t(n), ",%d", qFromBigEndian(l.quantity));
        }
        TmpOrdValueRecord oi{};
        const int32_t interest = gLocalDB->GetTmpOrdInfo(r.token, &oi) == 0 ? oi.value[2] : 0;
        // The checksum that tells a changed row, as the program keeps one per row.
        benchmark::DoNotOptimize(gHandler.UpdateCrc(n, DbSnapshot::kCrcStart, line, crc));
        // Added after the checksum is taken, so the checksum does not cover this column.
        n += std::snprintf(line + n, sizeof line - size_t(n), ",,%d\r\n", interest);
        out.append(line, n);
    }
    for (const AssetRecord& a : assets) {
        // Each price takes its number of decimals from the asset's own precision.
        const int n = std::snprintf(
            line, sizeof line,
            "10:15:30,ASSET,%s,XX,XX,XX,XX,XX,XX,XX,XX,XX,%.*f,%.*f,XX,%.*f,XX,XX,XX,XX,XX,XX,XX,"
            "XX,XX,%.*f,XX,XX,XX,XX,XX,XX,XX,XX,XX,XX,XX\r\n",
            a.name, a.precision, a.dealPrice * 1e-7, a.precision, a.closePrice * 1e-7,
            a.precision, a.bidPrice * 1e-7, a.precision, a.askPrice * 1e-7);
        out.append(line, n);
    }
    file.write(out);
    // Returning the written bytes lets the caller compare them without reading the file back.
    return out;
}

void BM_SnapshotBare(benchmark::State& state) {
    Stage& stage = TheStage();
    const QString path = stage.folder + QStringLiteral("/bare.csv");
    // The reference checks itself against the program's file once.
    CDbSnapshotRun run;
    // A run of its own, so the check does not depend on the other benchmark having gone first.
    run.Begin(Settings());
    run.TakeSnapshot(kNow);
    run.Stop();
    const QList<QByteArray> bare = BareSnapshot(path).split('\n');
    const QList<QByteArray> program = stage.ProgramFile().split('\n');
    // Going to the longer list also catches missing or extra rows, since value() gives an empty
    // array past the end.
    for (qsizetype i = 0; i < std::max(bare.size(), program.size()); ++i)
        if (bare.value(i) != program.value(i)) {
            std::fprintf(stderr, "line %lld differs:\n  bare    %s\n  program %s\n",
                         static_cast<long long>(i), bare.value(i).constData(),
                         program.value(i).constData());
            // Called before the timed loop, this keeps the loop from running, so a mismatch yields
            // an error and no timing.
            state.SkipWithError("not the program's file");
            break;
        }
    for (auto _ : state)
        benchmark::DoNotOptimize(BareSnapshot(path));
    state.SetItemsProcessed(state.iterations() * kContracts);
}
BENCHMARK(BM_SnapshotBare)->Unit(benchmark::kMillisecond)->Iterations(FixedCount(20));

} // namespace
BENCHMARK_MAIN();
