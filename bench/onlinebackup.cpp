// The online backup of a day's orders and trades:
// - OnlineBackupRun: a writer's run over 25,000 orders and 25,000 trades (Order and Trade chosen,
//   every side): the records read, selected, their contracts found, the lines made into the
//   temporary files, the free space asked and both target files written;
// - BareBackupLoop: the same records read through the same local-database call, each contract's
//   name found once, the same lines made by the same line makers and written with QFile to the
//   target files, CR LF ending each. It checks that its files equal the backup's.
#include "bench/BenchDatabases.h"
#include "bench/BenchOnce.h"
#include "localdb/OrderTradeRecords.h"
#include "localdb/RecordTypes.h"
#include "platform/db/DbEngine.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "posttrade/OnlineBackupWriter.h"
#include "services/DataPaths.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <QFile>
#include <QHash>
#include <benchmark/benchmark.h>

#include <climits>
#include <vector>

namespace {

// In the tests' single pass a smaller day does: the stage alone would take most of it.
const int kOrders = BenchOnce() ? 500 : 25000;
constexpr int kContracts = 100;
constexpr int32_t kFirstToken = 1001;
const QString kTargetFolder = QStringLiteral("D:\\backup");
const QString kBareFolder = QStringLiteral("D:\\bare");

// Builds the i-th order, or the trade that goes with it under the same order number. With i = 5
// both get order number 1000005, side 2, volume 15, price -800125000 and 'O'; the trade adds fill
// number 500005.
OrderTradeRecord Record(int i, bool trade, int32_t expiry) {
    OrderTradeRecord r{};
    // BareBackupLoop tells the two kinds apart by this field, taking values up to 8 as orders, so
    // 1 and 11 must stay on their sides of that limit.
    r.iOrderTradeStatus = trade ? 11 : 1;
    r.iLatestStatus = 1;
    r.dOrderNumber = 1000000 + i;
    SetFieldText(r.cInstrumentName, "FUTCUR");
    BenchSymbol(i % kContracts, r.cSymbol);
    SetFieldText(r.cSeries, "XX");
    r.lExpiryDate = expiry;
    r.lStrikePrice = -1;
    SetFieldText(r.cOptionType, "XX");
    r.lVolume = r.lTotalVolRemaining = 10 + i % 7;
    // The price step comes round after 1000 records, so the amount never passes 824975000 and fits
    // 32 bits however many orders are staged.
    r.lPrice = -(800000000 + i % 1000 * 25000);
    SetFieldText(r.cBrokerId, "TM001");
    r.iBuySell = 1 + i % 2;
    r.iProClient = 1;
    SetFieldText(r.cAccountNumber, "ACC1");
    r.iBookType = 1;
    r.iMarketType = 1;
    r.lEntryDateTime = 1453000000 + i;
    // Every third record closes while the side alternates, so any six successive records contain
    // all four pairs of side and open or close, the four that Options selects.
    r.cOpenClose = i % 3 ? 'O' : 'C';
    r.iUsrBranchNo = 3;
    r.iTraderNum = 7;
    if (trade) {
        r.lFillNumber = 500000 + i;
        r.lFillQty = 5;
        r.lFillPrice = 800000000;
        r.lActivityTime = 1453000000 + i;
    }
    return r;
}

// The selection has to let every staged record through, because the bare loop writes all it reads
// and the files are then compared. The start time stays zero from the initialiser and the end is
// INT_MAX, so the staged entry times lie inside.
OnlineBackupCriteria Criteria() {
    OnlineBackupCriteria c{};
    SetFieldText(c.szClientAccount, "All");
    SetFieldText(c.szInstrument, "ALL");
    SetFieldText(c.szOptionType, "ALL");
    c.lEndTime = INT_MAX;
    c.lTradeStartNo = c.lTradeEndNo = -1;
    c.dOrderStartNo = c.dOrderEndNo = c.dSpreadStartNo = c.dSpreadEndNo = -1.0;
    c.dExerciseStartNo = c.dExerciseEndNo = c.dPlStartNo = c.dPlEndNo = -1.0;
    return c;
}

// The day both benchmarks read. Each failed database step returns early and leaves ready false,
// which makes the benchmarks report an error instead of timing a partly filled stage.
struct Stage {
    BenchDatabases dbs{"User7"};
    bool ready = false;

    Stage() {
        // The drive and the clock are given fixed inputs before any path or expiry is asked for,
        // so the stage does not depend on the machine it runs on.
        DataPaths::Inputs inputs;
        inputs.dataDrive = [](int) { return QStringLiteral("D"); };
        DataPaths::SetInputs(inputs);
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray(); }});
        gApp.m_Sessions[kMarketCD].m_bLoggedOn = 1;
        gApp.m_Sessions[kMarketCD].m_nUserId = 7;
        gApp.m_Sessions[kMarketCD].m_nBranch = 3;
        // The folders are made here because QFile creates a file but not a missing folder, and the
        // bare loop opens its files directly in kBareFolder.
        for (const QString& folder :
             {gHandler.GetPath(kMarketCD, DataPaths::kDataFolder), kTargetFolder, kBareFolder})
            zfs::CreateFolder(folder);
        // One expiry value serves the contracts and the records. The lookup by descriptor uses the
        // record's expiry, so the two must be identical.
        const int32_t expiry = int32_t(gHandler.ToExpiryTime(
            gHandler.DateTimeToHostTime(nullptr, "28JAN2026", nullptr, nullptr)));
        const DbTaskBlock& common = CurrentThreadTasks()->blocks[0];
        for (int c = 0; c < kContracts; ++c) {
            ContractRecord r = BenchSymbolFuture(kFirstToken + c, c, expiry);
            // The name contains the symbol and so differs from contract to contract; a line made
            // with another contract's name would show up in the file comparison.
            SetFieldText(r.securityName, QByteArray("FUTURE ") + r.symbol);
            if (zdb::FillNew(ComRec::SECURITY, &r, common.task, common.dbn) != zdb::kOkay) return;
        }
        const DbTaskBlock& user = CurrentThreadTasks()->blocks[3]; // slot 1
        if (zdb::TrBegin("stage", user.task) != zdb::kOkay) return;
        // An order and its trade are stored next to each other, giving 2 * kOrders records, hence
        // the factor two in the item counts.
        for (int i = 0; i < kOrders; ++i)
            for (bool trade : {false, true}) {
                const OrderTradeRecord r = Record(i, trade, expiry);
                if (zdb::FillNew(IdvRec::ORDER_TRADE, &r, user.task, user.dbn) != zdb::kOkay)
                    return;
            }
        if (zdb::TrEnd(user.task) != zdb::kOkay) return;
        ready = true;
    }
};

Stage& TheStage() {
    static Stage stage;
    return stage;
}

// The set is one static object, but its fields are filled again at every call, so a change made to
// them during a run does not reach the next use.
BackupOptionSet& Options() {
    static BackupOptionSet options;
    for (int c : {int(BackupCategory::Order), int(BackupCategory::Trade)}) {
        BackupCategoryOptions& o = options[c];
        o.bSelected = o.bOpenBuy = o.bCloseBuy = o.bOpenSell = o.bCloseSell = 1;
        o.strFileName = COnlineBackupWriter::DefaultFileName(c);
    }
    return options;
}

// A file that cannot be opened gives an empty array, the same result as an empty file.
QByteArray Bytes(const QString& path) {
    QFile f(zfs::NativePath(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void OnlineBackupRun(benchmark::State& state) {
    if (!TheStage().ready) {
        state.SkipWithError("the stage could not be made");
        return;
    }
    const OnlineBackupCriteria criteria = Criteria();
    for (auto _ : state) {
        // A new writer for each pass, so no lines or state carry over. Both target files are
        // checked before RunBackup, each with its own copy of the folder, since the call is handed
        // a variable and not the constant.
        COnlineBackupWriter writer;
        for (int c : {int(BackupCategory::Order), int(BackupCategory::Trade)}) {
            QString path = kTargetFolder;
            writer.CheckTargetFile(c, path, Options());
        }
        if (writer.RunBackup(0, 0, Options(), &criteria, 'N') != BackupResult::kDone) {
            state.SkipWithError("the backup failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kOrders * 2);
}
// Registered before BareBackupLoop because that one compares its output with the files this leaves
// behind, and benchmarks run by default in the order of registration.
BENCHMARK(OnlineBackupRun)->UseRealTime()->Unit(benchmark::kMillisecond);

void BareBackupLoop(benchmark::State& state) {
    if (!TheStage().ready) {
        state.SkipWithError("the stage could not be made");
        return;
    }
    for (auto _ : state) {
        std::vector<OrderTradeRecord> records;
        if (gLocalDB->GetOrderTradeInfo(records, 1) != 0) {
            state.SkipWithError("the records were not read");
            break;
        }
        // Used only as a line maker: the format calls collect lines inside it, and OrderLines and
        // TradeLines hand them back. It is made anew in each pass, otherwise the lists would grow
        // from pass to pass.
        COnlineBackupWriter lines;
        // Contract names already found, by symbol. The symbol alone is enough because the staged
        // contracts share everything else in the key, so 50,000 records need only 100 lookups.
        QHash<QByteArray, QByteArray> names;
        for (const OrderTradeRecord& r : records) {
            const QByteArray symbol(r.cSymbol);
            auto name = names.find(symbol);
            if (name == names.end()) {
                ContractKey key{};
                // Whole fields are copied at the size of the key's field, so the record's field
                // must be at least as long.
                std::memcpy(key.instrumentName, r.cInstrumentName, sizeof key.instrumentName);
                std::memcpy(key.symbol, r.cSymbol, sizeof key.symbol);
                SetFieldText(key.series, "XX");
                key.expiryDate = r.lExpiryDate;
                key.strikePrice = -1;
                SetFieldText(key.optionType, "XX");
                key.caLevel = 99;
                ContractRecord contract{};
                gLocalDB->GetSecRecordByDescriptor(key, &contract, 1);
                name = names.insert(symbol, QByteArray(contract.securityName));
            }
            if (r.iOrderTradeStatus <= 8)
                lines.FormatOrderLine(r, *name, false);
            else
                lines.FormatTradeLine(r, *name, false);
        }
        // Pairs each file name with a pointer to the writer's own list, so the lists are not
        // copied; the writer must outlive this loop.
        for (const auto& [file, list] :
             {std::pair{QStringLiteral("\\ORDERCD.TXT"), &lines.OrderLines()},
              std::pair{QStringLiteral("\\TRADECD.TXT"), &lines.TradeLines()}}) {
            QFile out(zfs::NativePath(kBareFolder + file));
            if (!out.open(QIODevice::WriteOnly)) break;
            // Taken by value because the line is changed. The makers end a line with LF, and
            // inserting at size - 1 puts the CR before it: "abc\n" has size 4, gets the CR at 3
            // and becomes "abc\r\n".
            for (QByteArray line : *list) {
                line.insert(line.size() - 1, '\r');
                out.write(line);
            }
        }
    }
    // Compared once after the timed loop. Each QFile was closed at the end of its scope, so
    // everything written is on disk by now.
    if (Bytes(kBareFolder + "\\ORDERCD.TXT") != Bytes(kTargetFolder + "\\ORDERCD.TXT") ||
        Bytes(kBareFolder + "\\TRADECD.TXT") != Bytes(kTargetFolder + "\\TRADECD.TXT"))
        state.SkipWithError("the bare files differ from the backup's (run OnlineBackupRun first)");
    state.SetItemsProcessed(state.iterations() * kOrders * 2);
}
BENCHMARK(BareBackupLoop)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
