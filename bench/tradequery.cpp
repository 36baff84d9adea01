// The previous trades inquiry answered from the local database: Start of a trade query (the
// contract looked up, the first page of four trades walked, the buy and sell totals of the
// contract's 500 trades, the last-trade summary), Page Down through a contract's trades, on an
// individual database of 100,000 trades in 200 contracts, and Page Down while trades are stored:
// between two pages one trade is stored, in turn of another contract and of the contract asked
// (the page is timed, the write is not), and after bursts of 1 to 5,000 such trades. The totals are kept as the trades change. Beside them,
// the bare reference doing the same work by the engine's own calls: the page's four trades along
// the trade key (lock, one positioned read, steps, free), the last-trade summary read by its
// key, and the contract's totals added up along the trade key at Start and then kept by the
// trades it stores itself.

#include "inquiry/TradeQuery.h"
#include "bench/BenchDatabases.h"
#include "bench/BenchBursts.h"
#include "bench/BenchOnce.h"
#include "localdb/LocalDB.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/OperationShape.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "platform/db/DbEngine.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <QDate>
#include <benchmark/benchmark.h>

#include <chrono>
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

// The time of one call, for the benchmarks that time only the page of an iteration.
template <class Call> double Seconds(Call call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Stage {
    BenchDatabases dbs{"User7"};
    ContractCriteria contract{};
    // The trades of the contract asked, and the trades stored since the day's were.
    int asked = kTradesPerContract;
    int stored = 0;

    // The next trade stored between two pages: in turn of another contract and of the one
    // asked, each after the day's trades of its contract.
    OrderTradeRecord NextTrade() {
        const int n = stored++;
        const bool ofAsked = n % 2 == 1;
        asked += ofAsked;
        return Trade(ofAsked ? kAsked : kAsked + 1, kTradesPerContract + n);
    }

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
            query.m_Totals.buy.count + query.m_Totals.sell.count != stage.asked)
            state.SkipWithError("wrong first page");
        benchmark::DoNotOptimize(query.m_Rows);
    }
}

// A Page Down (the first page after the last); false when it failed or its totals are not the
// contract's.
bool PageDownOnce(const Stage& stage, CFOTradeQuery& query) {
    query.NextPage();
    if (query.ErrorId != 0) {
        // The end of the contract's trades: the next Page Down comes round to the first.
        if (query.ErrorId != IDS_END_OF_LIST) return false;
        query.ErrorId = 0;
        return true;
    }
    return query.m_Rows[0].inUse &&
           query.m_Totals.buy.count + query.m_Totals.sell.count == stage.asked;
}

void PageDown(benchmark::State& state) {
    Stage& stage = TheStage();
    CFOTradeQuery query;
    query.Start(stage.Criteria(), 1);
    for (auto _ : state)
        if (!PageDownOnce(stage, query)) state.SkipWithError("paging failed");
}

// One Page Down timed by hand; a page that fails ends the run with an error.
void TimedPageDown(benchmark::State& state, Stage& stage, CFOTradeQuery& query) {
    bool paged = false;
    state.SetIterationTime(Seconds([&] { paged = PageDownOnce(stage, query); }));
    if (!paged) state.SkipWithError("paging failed");
}

void PageDownWhileTrading(benchmark::State& state) {
    Stage& stage = TheStage();
    CFOTradeQuery query;
    query.Start(stage.Criteria(), 1);
    for (auto _ : state) {
        TimedPageDown(state, stage, query);
        if (gLocalDB->StoreTrade(
                stage.NextTrade(), [](OrderTradeRecord&) {}, kSlot) != 0)
            state.SkipWithError("a trade not stored");
    }
}

// The bare reference: the asked contract's trades along the trade key, buys then sells, four a
// page, from the first again after the last; its summary; its totals added up at the start and
// then kept by the trades it stores.
class BareTrades {
public:
    BareTrades()
        : m_user(CurrentThreadTasks()->blocks[2 + kSlot]),
          m_common(CurrentThreadTasks()->blocks[0]) {}

    // The first page, the summary and the totals added up.
    bool Start() {
        m_at = {};
        return Page(true);
    }
    // The next page (the first after the last), the summary, the totals as they are kept.
    bool PageDown() {
        if (m_count < 4) m_at = {};
        return Page(false);
    }
    // A trade stored in a transaction of its own; the totals take it when it is of the contract.
    bool Store(const OrderTradeRecord& t) {
        if (zdb::TrBegin("trade", m_user.task) != zdb::kOkay) return false;
        if (zdb::FillNew(IdvRec::ORDER_TRADE, &t, m_user.task, m_user.dbn) != zdb::kOkay) {
            zdb::TrAbort(m_user.task);
            return false;
        }
        if (zdb::TrEnd(m_user.task) != zdb::kOkay) return false;
        if (OfTheContract(t)) Count(t);
        return true;
    }
    const OrderTradeRecord* Rows(int* count) const {
        *count = m_count;
        return m_rows;
    }
    int32_t Count() const { return m_trades; }
    int32_t LastPrice() const { return m_summary.lastTradedPrice; }

private:
    struct Position {
        int16_t side = 1;
        int32_t time = 0;
        int32_t number = 0;
    };
    static OrderTradeTrades KeyAt(const Position& at) {
        OrderTradeTrades key{};
        SetFieldText(key.contract.cInstrumentName, "FUTCUR");
        BenchSymbol(kAsked, key.contract.cSymbol);
        SetFieldText(key.contract.cSeries, "XX");
        key.contract.lExpiryDate = kExpiry;
        key.contract.lStrikePrice = -1;
        SetFieldText(key.contract.cOptionType, "XX");
        key.iMarketType = 1;
        key.iBuySell = at.side;
        key.iLatestStatus = LatestStatus::kTrade;
        key.lActivityTime = at.time;
        key.lFillNumber = at.number;
        return key;
    }
    static bool OfTheContract(const OrderTradeRecord& r) {
        char symbol[11];
        BenchSymbol(kAsked, symbol);
        return FieldText(r.cSymbol) == FieldText(symbol) && r.lExpiryDate == kExpiry &&
               r.iLatestStatus == LatestStatus::kTrade;
    }
    // Reads up to `limit` of the contract's trades after `from` along the trade key; false when
    // the engine failed.
    template <class Take> bool Walk(const Position& from, int limit, Take take) {
        const OrderTradeTrades key = KeyAt(from);
        // Found or not, the key is then at `from`, and the trades after it follow.
        int status = zdb::KeyFind(IdvKey::ORDER_TRADE_TRADES, &key, m_user.task, m_user.dbn);
        if (status != zdb::kOkay && status != zdb::kNotFound) return false;
        OrderTradeRecord r;
        for (int n = 0; n < limit; ++n) {
            status = zdb::KeyNext(IdvKey::ORDER_TRADE_TRADES, m_user.task, m_user.dbn);
            if (status != zdb::kOkay) return true; // the key's end
            if (zdb::RecRead(&r, m_user.task, m_user.dbn) != zdb::kOkay) return false;
            if (!OfTheContract(r)) return true;
            take(r);
        }
        return true;
    }
    void Count(const OrderTradeRecord& r) {
        const int side = r.iBuySell == 1 ? 0 : 1;
        ++m_trades;
        m_quantity[side] += r.lFillQty;
        m_value[side] += int64_t{r.lFillPrice} * r.lFillQty;
    }
    bool Page(bool addUp) {
        if (zdb::RecLock(IdvRec::ORDER_TRADE, "r", m_user.task, m_user.dbn) != zdb::kOkay)
            return false;
        m_count = 0;
        bool read = Walk(m_at, 4, [this](const OrderTradeRecord& r) { m_rows[m_count++] = r; });
        if (m_count > 0) {
            const OrderTradeRecord& last = m_rows[m_count - 1];
            m_at = {last.iBuySell, last.lActivityTime, last.lFillNumber};
        }
        if (read && addUp) {
            m_trades = 0;
            m_quantity[0] = m_quantity[1] = 0;
            m_value[0] = m_value[1] = 0;
            read = Walk({}, INT32_MAX, [this](const OrderTradeRecord& r) { Count(r); });
        }
        zdb::RecFree(IdvRec::ORDER_TRADE, m_user.task, m_user.dbn);
        const MktInfoKey summary{kFirstToken + kAsked, 1, 0};
        return read &&
               zdb::RecLock(ComRec::MKT_INFO, "r", m_common.task, m_common.dbn) == zdb::kOkay &&
               zdb::KeyFind(ComKey::MKT_INFO_TOKEN_BOOK, &summary, m_common.task, m_common.dbn) ==
                   zdb::kOkay &&
               zdb::RecRead(&m_summary, m_common.task, m_common.dbn) == zdb::kOkay &&
               zdb::RecFree(ComRec::MKT_INFO, m_common.task, m_common.dbn) == zdb::kOkay;
    }

    const DbTaskBlock& m_user;
    const DbTaskBlock& m_common;
    Position m_at;
    OrderTradeRecord m_rows[4]{};
    int m_count = 0;
    int32_t m_trades = 0;
    int64_t m_quantity[2]{};
    int64_t m_value[2]{}; // price units times quantity
    MktInfoRecord m_summary{};
};

void BareStart(benchmark::State& state) {
    TheStage();
    BareTrades bare;
    for (auto _ : state) {
        int count = 0;
        const bool read = bare.Start();
        const OrderTradeRecord* rows = bare.Rows(&count);
        bool first = read && count == 4;
        for (int i = 0; first && i < 4; ++i)
            first = rows[i].lFillNumber == kAsked * 1000 + 2 * i + 1;
        if (!first || bare.Count() != TheStage().asked || bare.LastPrice() != 745000000)
            state.SkipWithError("wrong first page");
        benchmark::DoNotOptimize(rows);
    }
}

void BarePageDown(benchmark::State& state) {
    const Stage& stage = TheStage();
    BareTrades bare;
    if (!bare.Start()) state.SkipWithError("read failed");
    for (auto _ : state) {
        int count = 0;
        if (!bare.PageDown() || bare.Count() != stage.asked) {
            state.SkipWithError("paging failed");
            break;
        }
        benchmark::DoNotOptimize(bare.Rows(&count));
    }
}

// One Page Down of the reference timed by hand, its rows read; false (the run ended with an
// error) when the page fails or counts other than the program's.
bool TimedBarePageDown(benchmark::State& state, const Stage& stage, BareTrades& bare) {
    bool paged = false;
    state.SetIterationTime(Seconds([&] { paged = bare.PageDown(); }));
    if (!paged || bare.Count() != stage.asked) {
        state.SkipWithError("paging failed");
        return false;
    }
    int count = 0;
    benchmark::DoNotOptimize(bare.Rows(&count));
    return true;
}

void BarePageDownWhileTrading(benchmark::State& state) {
    Stage& stage = TheStage();
    BareTrades bare;
    if (!bare.Start()) state.SkipWithError("read failed");
    for (auto _ : state) {
        if (!TimedBarePageDown(state, stage, bare)) break;
        if (!bare.Store(stage.NextTrade())) state.SkipWithError("a trade not stored");
    }
}

// Page Down after a burst of trades between two pages, in turn of another contract and of the
// one asked: the page is timed, the writes are not.
void PageDownAfterTrades(benchmark::State& state) {
    Stage& stage = TheStage();
    CFOTradeQuery query;
    query.Start(stage.Criteria(), 1);
    for (auto _ : state) {
        for (int64_t i = 0; i < BurstWrites(state); ++i)
            if (gLocalDB->StoreTrade(
                    stage.NextTrade(), [](OrderTradeRecord&) {}, kSlot) != 0)
                state.SkipWithError("a trade not stored");
        TimedPageDown(state, stage, query);
    }
}

void BarePageDownAfterTrades(benchmark::State& state) {
    Stage& stage = TheStage();
    BareTrades bare;
    if (!bare.Start()) state.SkipWithError("read failed");
    for (auto _ : state) {
        for (int64_t i = 0; i < BurstWrites(state); ++i)
            if (!bare.Store(stage.NextTrade())) state.SkipWithError("a trade not stored");
        if (!TimedBarePageDown(state, stage, bare)) break;
    }
}

// Each program figure beside its reference; the writes between pages of a fixed number, so that
// the program and the reference page through books of the same size.
BENCHMARK(Start)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareStart)->Unit(benchmark::kMicrosecond);
BENCHMARK(PageDown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BarePageDown)->Unit(benchmark::kMicrosecond);
BENCHMARK(PageDownWhileTrading)
    ->Iterations(FixedCount(2000))
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BarePageDownWhileTrading)
    ->Iterations(FixedCount(2000))
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Bursts of 1, 300, 1,300 and 5,000 trades between pages, fewer pages the longer the burst;
// each program figure beside its reference.
const bool kAfterTrades = RegisterBursts("PageDownAfterTrades", &PageDownAfterTrades,
                                "BarePageDownAfterTrades", &BarePageDownAfterTrades,
                                {{1, 200}, {300, 40}, {1300, 20}, {5000, 5}});

} // namespace

BENCHMARK_MAIN();
