// The day's net position of a dealer computed from the local database (CNetPosEngineFO's
// ComputeNetPosition: every trade read, the user's grouped by contract, each contract's opening
// positions looked up, the rows sorted and formatted with the grand totals), on an individual
// database of 20,000 trades in 200 contracts taken in turn, as a day's trades come. Beside it,
// the bare reference: the same records walked under the same lock, the user's trades summed per
// contract in a map, with the same buy and sell quantities and values checked.

#include "bench/BenchDatabases.h"
#include "bench/BenchOnce.h"
#include "localdb/OrderTradeRecords.h"
#include "localdb/RecordTypes.h"
#include "platform/db/DbEngine.h"
#include "positions/NetPosEngine.h"
#include "positions/PositionContracts.h"
#include "services/ContractParams.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>

namespace {

// The row check multiplies this count by four and the bare loop expects as many map entries, so
// both follow a change here. The contracts get consecutive tokens from kFirstToken, 1001 to 1200.
constexpr int kContracts = 200;
// Fewer when the tests run the benchmarks once.
const int kTradesPerContract = BenchOnce() ? 10 : 100;
// The user's tasks lie two blocks after the slot number: slot 1 is blocks[3], while blocks[0] is
// used for the common records.
constexpr int16_t kSlot = 1;
constexpr int32_t kFirstToken = 1001;
constexpr int32_t kExpiry = 1454077800; // 28JAN2026 14:30
constexpr double kMultiplier = 1000;

// Builds the j-th trade of a contract from the two numbers alone, so the expected sums can be
// taken while filling. Contract 2 with j = 8 gives a buy (side 1), fill number 2009, quantity 2
// and price 745200000. Fields not set here stay zero.
OrderTradeRecord Trade(int contract, int j) {
    OrderTradeRecord r{};
    r.iOrderTradeStatus = OrderKind::kTrade;
    r.iLatestStatus = LatestStatus::kTrade;
    SetFieldText(r.cInstrumentName, "FUTCUR");
    char symbol[11];
    BenchSymbol(contract, symbol);
    SetFieldText(r.cSymbol, symbol);
    SetFieldText(r.cSeries, "XX");
    r.lExpiryDate = kExpiry;
    r.lStrikePrice = -1;
    SetFieldText(r.cOptionType, "XX");
    r.iBuySell = int16_t(1 + j % 2);
    SetFieldText(r.cBrokerId, "M0001");
    SetFieldText(r.cAccountNumber, "ACC1");
    r.iProClient = 1;
    r.cGiveupflag = 'P';
    r.iTraderNum = 7;
    r.iUsrBranchNo = 3;
    // Unique only while a contract has at most 1000 trades; beyond that the numbers would run into
    // the next contract's.
    r.lFillNumber = contract * 1000 + j + 1;
    r.lFillQty = 1 + j % 7;
    r.lFillPrice = 745000000 + j * 25000;
    return r;
}

struct Totals {
    double buyQty = 0, sellQty = 0, buyValue = 0, sellValue = 0;
};

// The staged day shared by both benchmarks, with the totals it must produce. The databases are a
// member, so they are open before the constructor body fills them; a failed write aborts, because
// the expected totals would no longer match the records.
struct Stage {
    BenchDatabases dbs{"User7"};
    Totals expected;

    Stage() {
        CMarketSession& s = gApp.m_Sessions[kMarketCD];
        s.m_bLoggedOn = 1;
        // The session's user 7, branch 3 and member M0001 are the ones Trade puts into the
        // records. Changing one side alone would leave the trades belonging to someone else.
        s.m_nUserType = kUserDealer;
        s.m_nMemberCategory = 1;
        s.m_nUserId = 7;
        s.m_nBranch = 3;
        SetFieldText(s.m_szMemberId, "M0001");
        const DbTaskBlock& common = CurrentThreadTasks()->blocks[0];
        const DbTaskBlock& user = CurrentThreadTasks()->blocks[2 + kSlot];
        // All the trades go in under one transaction, closed by TrEnd before the contracts are
        // written.
        if (zdb::TrBegin("fill", user.task) != zdb::kOkay) std::abort();
        // The trade number is the outer loop, so neighbouring records belong to different
        // contracts. Swapping the loops would store each contract's trades in one run and give the
        // grouping an easier input.
        for (int j = 0; j < kTradesPerContract; ++j)
            for (int c = 0; c < kContracts; ++c) {
                const OrderTradeRecord t = Trade(c, j);
                if (zdb::FillNew(IdvRec::ORDER_TRADE, &t, user.task, user.dbn) != zdb::kOkay)
                    std::abort();
                // The price is scaled by 1e-7: one lot at 745000000 is 1 * 1000 * 74.5 = 74500.
                // The double multiplier comes second, so the whole product is computed in floating
                // point and cannot overflow an integer.
                const double value = t.lFillQty * kMultiplier * t.lFillPrice * 1e-7;
                (t.iBuySell == 1 ? expected.buyQty : expected.sellQty) += t.lFillQty;
                (t.iBuySell == 1 ? expected.buyValue : expected.sellValue) += value;
            }
        if (zdb::TrEnd(user.task) != zdb::kOkay) std::abort();
        InstrumentRecord future{};
        future.instrumentId = 201;
        SetFieldText(future.instrumentName, "FUTCUR");
        if (gLocalDB->WriteInstrumentRecord(201, future, 0) != 0) std::abort();
        for (int c = 0; c < kContracts; ++c) {
            const ContractRecord r = BenchSymbolFuture(kFirstToken + c, c, kExpiry);
            if (zdb::FillNew(ComRec::SECURITY, &r, common.task, common.dbn) != zdb::kOkay)
                std::abort();
            // The same kMultiplier goes into the contract's parameters and into the expected
            // values above, which keeps the two in step when the constant changes.
            gHandler.AddContractParams(r.token, FieldText(r.symbol),
                                       ContractParams{int32_t(kMultiplier), 4, 0, 0});
            gHandler.AddContractDecimals(r.token, FieldText(r.symbol), 4);
        }
    }
};

// The stage is built at the first call, which both benchmarks make before their timed loop, and
// then stays until the program ends.
Stage& TheStage() {
    static Stage stage;
    return stage;
}

// The grand totals the engine shows, in lakhs: what the expected sums round to.
bool TotalsShown(CNetPosEngineFO& engine, const Totals& t) {
    CNetPosPageModel& page = engine.Page();
    // Each total cell holds two lines, buy above sell; the sizes are tested before either is
    // indexed. Quantities are whole numbers and compare exactly, while the values are compared in
    // lakhs with a small tolerance for the decimal text.
    const QStringList qty = page[NetPosCtl::kTotalQty].text.split(QLatin1Char('\n'));
    const QStringList value = page[NetPosCtl::kTotalValue].text.split(QLatin1Char('\n'));
    return qty.size() == 2 && value.size() == 2 && qty[0].trimmed().toDouble() == t.buyQty &&
           qty[1].trimmed().toDouble() == t.sellQty &&
           std::abs(value[0].trimmed().toDouble() - PositionContracts::Lakhs(t.buyValue)) < 1e-6 &&
           std::abs(value[1].trimmed().toDouble() - PositionContracts::Lakhs(t.sellValue)) < 1e-6 &&
           engine.Page().lines.size() == 4 * kContracts;
}

void DaysNetPosition(benchmark::State& state) {
    Stage& stage = TheStage();
    CNetPosEngineFO engine{NetPosHost{}};
    engine.InitPage();
    for (auto _ : state) {
        // The same engine computes again in every pass, so totals carried over from the pass
        // before would fail the check. The check itself is inside the timed loop.
        engine.ComputeNetPosition();
        if (!TotalsShown(engine, stage.expected)) state.SkipWithError("wrong net position");
    }
    state.counters["trades"] = kContracts * kTradesPerContract;
}
BENCHMARK(DaysNetPosition)->Unit(benchmark::kMillisecond);

// The bare reference: the same records under the same lock, the user's summed per contract.
void BareSumPerContract(benchmark::State& state) {
    Stage& stage = TheStage();
    const DbTaskBlock& user = CurrentThreadTasks()->blocks[2 + kSlot];
    for (auto _ : state) {
        // A new map for each pass, so the sums start from zero.
        std::map<std::string, Totals> contracts;
        if (zdb::RecLock(IdvRec::ORDER_TRADE, "r", user.task, user.dbn) != zdb::kOkay)
            state.SkipWithError("lock refused");
        OrderTradeRecord r;
        // RecFirst and RecNext move the position and RecRead copies the record there into r. A
        // record skipped with continue still goes through RecNext, and a status other than kOkay
        // ends the walk.
        for (int s = zdb::RecFirst(IdvRec::ORDER_TRADE, user.task, user.dbn); s == zdb::kOkay;
             s = zdb::RecNext(IdvRec::ORDER_TRADE, user.task, user.dbn)) {
            if (zdb::RecRead(&r, user.task, user.dbn) != zdb::kOkay) break;
            // The literals 7 and 3 are the trader and branch that Trade writes, so all staged
            // records pass; they must change together with it.
            if (r.iLatestStatus != LatestStatus::kTrade || r.iTraderNum != 7 || r.iUsrBranchNo != 3)
                continue;
            // Symbol and expiry are enough of a key here: the staged trades share instrument,
            // series, strike and option type.
            Totals& t = contracts[std::string(r.cSymbol) + std::to_string(r.lExpiryDate)];
            const double value = r.lFillQty * kMultiplier * r.lFillPrice * 1e-7;
            (r.iBuySell == 1 ? t.buyQty : t.sellQty) += r.lFillQty;
            (r.iBuySell == 1 ? t.buyValue : t.sellValue) += value;
        }
        // The lock covers only the walk; the totals are added up from the map after it is
        // released.
        zdb::RecFree(IdvRec::ORDER_TRADE, user.task, user.dbn);
        Totals all;
        for (const auto& [key, t] : contracts) {
            all.buyQty += t.buyQty;
            all.sellQty += t.sellQty;
            all.buyValue += t.buyValue;
            all.sellValue += t.sellValue;
        }
        // Values are added here per contract first and in the stage trade by trade, so rounding
        // may differ slightly and a tolerance is allowed. The quantities are whole numbers and
        // must be equal.
        if (contracts.size() != size_t(kContracts) || all.buyQty != stage.expected.buyQty ||
            all.sellQty != stage.expected.sellQty ||
            std::abs(all.buyValue - stage.expected.buyValue) > 1e-3)
            state.SkipWithError("wrong sums");
        benchmark::DoNotOptimize(contracts);
    }
    state.counters["trades"] = kContracts * kTradesPerContract;
}
BENCHMARK(BareSumPerContract)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
