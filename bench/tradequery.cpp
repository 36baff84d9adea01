// The previous trades inquiry answered from the local database: Start of a trade query (the
// contract looked up, the first page of four trades walked, the buy and sell totals of the
// contract's 500 trades, the last-trade summary) and Page Down through a contract's trades, on
// an individual database of 100,000 trades in 200 contracts. Beside them, the bare key read of
// the same first four trades: lock, one positioned read and three steps along the trade key,
// free.

#include "inquiry/TradeQuery.h"
#include "bench/BenchDatabases.h"
#include "bench/BenchOnce.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/OperationShape.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "platform/db/DbEngine.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <QDate>
#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr int kContracts = 200;
// Fewer when the tests run the benchmarks once.
const int kTradesPerContract = BenchOnce() ? 20 : 500;
constexpr int16_t kSlot = 1;
// The host time of 27JAN2022 at 14:30, as the criteria's expiry text reads.
const int32_t kExpiry = int32_t(QDate(1980, 1, 1).daysTo(QDate(2022, 1, 27)) * 86400 + 52200);
constexpr int32_t kFirstToken = 1001;
// The contract the inquiries ask about: in the middle of the table.
constexpr int kAsked = kContracts / 2;

OrderTradeRecord Trade(int contract, int j) {
    OrderTradeRecord r{};
    r.iOrderTradeStatus = OrderKind::kTrade;
    r.iLatestStatus = LatestStatus::kTrade;
    r.dOrderNumber = 1100000000000001.0 + contract * 1000 + j / 2;
    SetFieldText(r.cInstrumentName, "FUTCUR");
    char symbol[11];
    BenchSymbol(contract, symbol);
    SetFieldText(r.cSymbol, symbol);
    SetFieldText(r.cSeries, "XX");
    r.lExpiryDate = kExpiry;
    r.lStrikePrice = -1;
    SetFieldText(r.cOptionType, "XX");
    r.iBuySell = int16_t(1 + j % 2);
    r.iMarketType = 1;
    r.iBookType = 1;
    SetFieldText(r.cBrokerId, "M0001");
    SetFieldText(r.cAccountNumber, "ACC1");
    r.iTraderNum = 7;
    r.iUsrBranchNo = 3;
    r.cOpenClose = 'O';
    r.cCoverUncover = 'V';
    r.lFillNumber = contract * 1000 + j + 1;
    r.lActivityTime = 1326000000 + j;
    r.lFillQty = 1 + j % 7;
    r.lFillPrice = 745000000 + j * 25000;
    return r;
}

struct Stage {
    BenchDatabases dbs{"User7"};
    ContractCriteria contract{};

    Stage() {
        CMarketSession& s = gApp.m_Sessions[kMarketCD];
        s.m_nUserType = kUserDealer;
        s.m_nUserId = 7;
        s.m_nBranch = 3;
        const DbTaskBlock& common = CurrentThreadTasks()->blocks[0];
        const DbTaskBlock& user = CurrentThreadTasks()->blocks[2 + kSlot];
        if (zdb::TrBegin("fill", user.task) != zdb::kOkay) std::abort();
        // Contract by contract in turn, as a day's trades come.
        for (int j = 0; j < kTradesPerContract; ++j)
            for (int c = 0; c < kContracts; ++c) {
                const OrderTradeRecord t = Trade(c, j);
                if (zdb::FillNew(IdvRec::ORDER_TRADE, &t, user.task, user.dbn) != zdb::kOkay)
                    std::abort();
            }
        if (zdb::TrEnd(user.task) != zdb::kOkay) std::abort();
        for (int c = 0; c < kContracts; ++c) {
            const ContractRecord r = BenchSymbolFuture(kFirstToken + c, c, kExpiry);
            if (zdb::FillNew(ComRec::SECURITY, &r, common.task, common.dbn) != zdb::kOkay)
                std::abort();
            MktInfoRecord status{};
            status.token = r.token;
            status.bookType = 1;
            status.lastTradedPrice = 745000000;
            if (gLocalDB->UpdateMktInfo(r.token, MktInfoBook::Key(1), &status, 1) != 0)
                std::abort();
        }
        contract.marketType[0] = 'N';
        SetFieldText(contract.instrumentName, "FUTCUR");
        BenchSymbol(kAsked, contract.symbol);
        SetFieldText(contract.series, "XX");
        SetFieldText(contract.expiry, "27JAN2022");
        SetFieldText(contract.strike, "-1");
        SetFieldText(contract.optionType, "XX");
    }

    TradeQueryCriteria Criteria() {
        TradeQueryCriteria c{};
        c.contract = &contract;
        SetFieldText(c.tradingMemberId, "M0001");
        SetFieldText(c.branchId, "3");
        SetFieldText(c.userId, "7");
        std::memcpy(c.account, "ALL", 3);
        c.position = 'A';
        c.cover = 'A';
        return c;
    }
};

Stage& TheStage() {
    static Stage stage;
    return stage;
}

// The first page: the asked contract's first four buys.
bool FirstPageRead(const TradeRow (&rows)[4]) {
    for (int i = 0; i < 4; ++i)
        if (!rows[i].inUse || rows[i].tradeNumber != kAsked * 1000 + 2 * i + 1) return false;
    return true;
}

void Start(benchmark::State& state) {
    Stage& stage = TheStage();
    for (auto _ : state) {
        CFOTradeQuery query;
        query.Start(stage.Criteria(), 1);
        if (query.ErrorId != 0 || !FirstPageRead(query.m_Rows) ||
            query.m_Totals.buy.count + query.m_Totals.sell.count != kTradesPerContract)
            state.SkipWithError("wrong first page");
        benchmark::DoNotOptimize(query.m_Rows);
    }
}
BENCHMARK(Start)->Unit(benchmark::kMicrosecond);

void PageDown(benchmark::State& state) {
    Stage& stage = TheStage();
    CFOTradeQuery query;
    query.Start(stage.Criteria(), 1);
    for (auto _ : state) {
        query.NextPage();
        if (query.ErrorId != 0) {
            // The end of the contract's trades: the next Page Down comes round to the first.
            if (query.ErrorId != IDS_END_OF_LIST) state.SkipWithError("paging failed");
            query.ErrorId = 0;
        } else if (!query.m_Rows[0].inUse) {
            state.SkipWithError("empty page");
        }
    }
}
BENCHMARK(PageDown)->Unit(benchmark::kMicrosecond);

// The bare reference: the same four trades by the trade key alone.
void BareKeyRead(benchmark::State& state) {
    TheStage();
    const DbTaskBlock& user = CurrentThreadTasks()->blocks[2 + kSlot];
    OrderTradeTrades key{};
    SetFieldText(key.contract.cInstrumentName, "FUTCUR");
    BenchSymbol(kAsked, key.contract.cSymbol);
    SetFieldText(key.contract.cSeries, "XX");
    key.contract.lExpiryDate = kExpiry;
    key.contract.lStrikePrice = -1;
    SetFieldText(key.contract.cOptionType, "XX");
    key.iMarketType = 1;
    key.iBuySell = 1;
    for (auto _ : state) {
        OrderTradeRecord rows[4];
        if (zdb::RecLock(IdvRec::ORDER_TRADE, "r", user.task, user.dbn) != zdb::kOkay)
            state.SkipWithError("lock refused");
        int status = zdb::KeyFind(IdvKey::ORDER_TRADE_TRADES, &key, user.task, user.dbn);
        for (int i = 0; i < 4; ++i) {
            if (i > 0 || status == zdb::kNotFound)
                status = zdb::KeyNext(IdvKey::ORDER_TRADE_TRADES, user.task, user.dbn);
            if (status != zdb::kOkay || zdb::RecRead(&rows[i], user.task, user.dbn) != zdb::kOkay)
                state.SkipWithError("read failed");
        }
        zdb::RecFree(IdvRec::ORDER_TRADE, user.task, user.dbn);
        for (int i = 0; i < 4; ++i)
            if (rows[i].lFillNumber != kAsked * 1000 + 2 * i + 1)
                state.SkipWithError("wrong trade");
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BareKeyRead)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
