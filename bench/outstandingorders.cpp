// The outstanding orders inquiry answered from the local database: Start of an order query (the
// contract looked up, the first four buy and four sell orders read from the order book, the
// open quantity of the contract's 50,000 orders totalled), Page Down through the quiet book, and
// Page Down while confirmations arrive: between two pages one confirmation is stored as a live
// day stores it, in turn a new order of another contract and a modification of one of the
// contract's orders to another open quantity (the page is timed, the write is not); and Page
// Down after bursts of 1 to 10,000 fills of another contract's orders between two pages. The totals
// are kept as the book changes. Beside them, the bare reference doing the same work on a bare
// SQLite table of the same rows by the same key (kept in memory, as the program keeps it): the
// first page's rows (their price texts made) and the book's totals, and a Page Down's rows with
// the totals it keeps itself, by what it writes, through the same writes (the current record
// rewritten in place, the state it held added as history).

#include "bench/BareTables.h"
#include "bench/BenchDatabases.h"
#include "bench/BenchBursts.h"
#include "bench/BenchOnce.h"
#include "inquiry/OrderQuery.h"
#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "platform/db/DbEngine.h"
#include "resources/StringIds.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <QDate>
#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Fewer when the tests run the benchmarks once.
const int kOrders = BenchOnce() ? 2000 : 50000;
// Price steps: fifty buy and fifty sell orders at each price.
const int kSteps = kOrders / 100;
constexpr int16_t kSlot = 1;
constexpr int32_t kToken = 1001;
const int32_t kExpiry = int32_t(QDate(1980, 1, 1).daysTo(QDate(2022, 1, 27)) * 86400 + 52200);

// The i-th order: buys and sells in turn over the price steps, each a time of its own.
OrderTradeRecord Order(int i) {
    OrderTradeRecord r{};
    r.iOrderTradeStatus = OrderKind::kEntered;
    r.iLatestStatus = LatestStatus::kCurrent;
    r.dOrderNumber = 1100000000000001.0 + i;
    SetFieldText(r.cInstrumentName, "FUTCUR");
    SetFieldText(r.cSymbol, "USDINR");
    SetFieldText(r.cSeries, "XX");
    r.lExpiryDate = kExpiry;
    r.lStrikePrice = -1;
    SetFieldText(r.cOptionType, "XX");
    r.iBuySell = int16_t(1 + i % 2);
    r.iBookType = 1;
    r.iMarketType = 1;
    r.lTotalVolRemaining = 1 + i % 7;
    const int32_t price = 745000000 + (i / 2 % kSteps) * 25000;
    r.lPrice = r.iBuySell == 1 ? -price : price;
    r.lLastModified = 1326000000 + i;
    SetFieldText(r.cAccountNumber, "ACC1");
    r.cOpenClose = 'O';
    r.cOrderType = '0';
    return r;
}

// What the book holds as live writes change it: the open quantity of each of the contract's
// orders and of each side, and the writes made.
struct LiveBook {
    std::vector<int32_t> open;
    double total[2]{};
    int writes = 0;

    LiveBook() {
        for (int i = 0; i < kOrders; ++i) {
            open.push_back(Order(i).lTotalVolRemaining);
            total[i % 2] += open.back();
        }
    }
    // The next write: `order` is the contract's order it modifies (its state in `state`), or -1
    // for a new order of another contract.
    struct Write {
        int order;
        OrderTradeRecord state;
    };
    Write Next() {
        const int n = writes++;
        if (n % 2 == 0) {
            OrderTradeRecord other = Order(n);
            other.dOrderNumber = 1200000000000001.0 + n;
            SetFieldText(other.cSymbol, "EURINR");
            return {-1, other};
        }
        const int i = int(int64_t(n) * 7919 % kOrders);
        OrderTradeRecord state = Order(i);
        state.iOrderTradeStatus = OrderKind::kModified;
        state.lTotalVolRemaining = 1 + (open[size_t(i)] + 3) % 50;
        total[i % 2] += state.lTotalVolRemaining - open[size_t(i)];
        open[size_t(i)] = state.lTotalVolRemaining;
        return {i, state};
    }
};

// Orders of another contract that fills come to in bursts between pages, each fill stored as a
// confirmation stores it: the order's current record takes its new state, the state it held is
// added as history and the trade is added. They are stored after the contract's orders.
constexpr int kOthers = 100;

OrderTradeRecord Other(int k) {
    OrderTradeRecord r = Order(k);
    r.dOrderNumber = 1300000000000001.0 + k;
    SetFieldText(r.cSymbol, "GBPINR");
    r.lTotalVolRemaining = 1000000;
    return r;
}

struct OtherFills {
    std::vector<int32_t> open = std::vector<int32_t>(kOthers, 1000000);
    int count = 0;

    // The next fill: the order's index among the others, its state after the fill and the trade.
    struct Fill {
        int order;
        OrderTradeRecord state, trade;
    };
    Fill Next() {
        const int n = count++;
        const int k = n % kOthers;
        Fill f{k, Other(k), Other(k)};
        f.state.iOrderTradeStatus = OrderKind::kPartlyTraded;
        f.state.lTotalVolRemaining = --open[size_t(k)];
        f.trade.iOrderTradeStatus = OrderKind::kTrade;
        f.trade.iLatestStatus = LatestStatus::kTrade;
        f.trade.lFillNumber = n + 1;
        f.trade.lActivityTime = 1326100000 + n;
        f.trade.lFillQty = 1;
        return f;
    }
};

// The time of one call, for the benchmarks that time only the page of an iteration.
template <class Call> double Seconds(Call call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Stage {
    BenchDatabases dbs{"User7"};
    ContractCriteria contract{};
    LiveBook book;
    OtherFills fills;
    OrderInquiryCriteria criteria{&contract, "M0001", 3, 7, "ALL", '0', 0};

    bool StoreFill() {
        const OtherFills::Fill f = fills.Next();
        return gLocalDB->StoreTrade(
                   f.trade, [&f](OrderTradeRecord& order) { order = f.state; }, kSlot) == 0;
    }

    Stage() {
        CMarketSession& s = gApp.m_Sessions[kMarketCD];
        s.m_nUserType = kUserDealer;
        s.m_nUserId = 7;
        s.m_nBranch = 3;
        const DbTaskBlock& common = CurrentThreadTasks()->blocks[0];
        const DbTaskBlock& user = CurrentThreadTasks()->blocks[2 + kSlot];
        if (zdb::TrBegin("fill", user.task) != zdb::kOkay) std::abort();
        for (int i = 0; i < kOrders + kOthers; ++i) {
            const OrderTradeRecord r = i < kOrders ? Order(i) : Other(i - kOrders);
            if (zdb::FillNew(IdvRec::ORDER_TRADE, &r, user.task, user.dbn) != zdb::kOkay)
                std::abort();
        }
        if (zdb::TrEnd(user.task) != zdb::kOkay) std::abort();
        ContractRecord c{};
        c.token = kToken;
        SetFieldText(c.instrumentName, "FUTCUR");
        SetFieldText(c.symbol, "USDINR");
        SetFieldText(c.series, "XX");
        c.expiryDate = kExpiry;
        c.strikePrice = -1;
        SetFieldText(c.optionType, "XX");
        if (zdb::FillNew(ComRec::SECURITY, &c, common.task, common.dbn) != zdb::kOkay) std::abort();
        SetFieldText(contract.instrumentName, "FUTCUR");
        SetFieldText(contract.symbol, "USDINR");
        SetFieldText(contract.series, "XX");
        SetFieldText(contract.expiry, "27JAN2022");
        SetFieldText(contract.strike, "-1");
        SetFieldText(contract.optionType, "XX");
        SetFieldText(contract.bookType, "ALL");
    }
};

Stage& TheStage() {
    static Stage stage;
    return stage;
}

// The book's best buy orders: the highest price, the earliest first.
bool FirstBuysRead(const double (&numbers)[4]) {
    for (int i = 0; i < 4; ++i)
        if (numbers[i] != Order(2 * (kSteps - 1 + kSteps * i)).dOrderNumber) return false;
    return true;
}

void Start(benchmark::State& state) {
    Stage& stage = TheStage();
    for (auto _ : state) {
        CFOOrderQuery query;
        OrderQueryResult result{};
        int32_t error = 0;
        query.Start(&stage.criteria, error, result);
        const double numbers[4] = {result.buy[0].OrderNumber, result.buy[1].OrderNumber,
                                   result.buy[2].OrderNumber, result.buy[3].OrderNumber};
        if (error != 0 || result.sellCount != 4 || !FirstBuysRead(numbers) ||
            result.buyTotal != stage.book.total[0] || result.sellTotal != stage.book.total[1])
            state.SkipWithError("wrong first page");
        benchmark::DoNotOptimize(result);
    }
}

// A Page Down (Home after the end of the book); false when it failed or its totals are not the
// book's.
bool PageDownOnce(Stage& stage, CFOOrderQuery& query, OrderQueryResult& result) {
    int changed = 0;
    int32_t error = 0;
    result = OrderQueryResult{};
    query.Navigate(OrderQueryKey::kPageDown, result, changed, error, &stage.criteria);
    // The end of the book: the next Page Down goes on from its first page.
    if (error == IDS_END_OF_LIST)
        query.Navigate(OrderQueryKey::kHome, result, changed, error, &stage.criteria);
    return error == 0 && result.buyCount + result.sellCount != 0 &&
           result.buyTotal == stage.book.total[0] && result.sellTotal == stage.book.total[1];
}

// One Page Down timed by hand; a page that fails ends the run with an error.
void TimedPageDown(benchmark::State& state, Stage& stage, CFOOrderQuery& query,
                   OrderQueryResult& result) {
    bool paged = false;
    state.SetIterationTime(Seconds([&] { paged = PageDownOnce(stage, query, result); }));
    if (!paged) state.SkipWithError("paging failed");
}

void PageDown(benchmark::State& state) {
    Stage& stage = TheStage();
    CFOOrderQuery query;
    OrderQueryResult result{};
    int32_t error = 0;
    query.Start(&stage.criteria, error, result);
    for (auto _ : state) {
        if (!PageDownOnce(stage, query, result)) state.SkipWithError("paging failed");
        benchmark::DoNotOptimize(result);
    }
}

void PageDownWhileConfirming(benchmark::State& state) {
    Stage& stage = TheStage();
    CFOOrderQuery query;
    OrderQueryResult result{};
    int32_t error = 0;
    query.Start(&stage.criteria, error, result);
    for (auto _ : state) {
        TimedPageDown(state, stage, query, result);
        benchmark::DoNotOptimize(result);
        if (gLocalDB->StoreOrderState(stage.book.Next().state, kSlot) != 0)
            state.SkipWithError("a confirmation not stored");
    }
}

// Page Down after a burst of fills of another contract's orders and one write of the contract's
// book (the totals change), as between two key presses of a busy day: the page is timed, the
// writes are not.
void PageDownAfterFills(benchmark::State& state) {
    Stage& stage = TheStage();
    CFOOrderQuery query;
    OrderQueryResult result{};
    int32_t error = 0;
    query.Start(&stage.criteria, error, result);
    for (auto _ : state) {
        for (int64_t i = 0; i < BurstWrites(state); ++i)
            if (!stage.StoreFill()) state.SkipWithError("a fill not stored");
        if (gLocalDB->StoreOrderState(stage.book.Next().state, kSlot) != 0)
            state.SkipWithError("a confirmation not stored");
        TimedPageDown(state, stage, query, result);
        benchmark::DoNotOptimize(result);
    }
}

// The bare reference: the same rows in a bare SQLite table laid out as the local database lays
// it out, the book's key kept in memory as an ordered set of (value, row) as the program keeps it;
// the rows read by that key, each record by its row; the totals added up at the start and then
// kept by what it writes.
class BareBook : public BareSqliteDb {
public:
    explicit BareBook(const zdb::DbSchema& schema) : BareSqliteDb(schema) {
        sqlite3_stmt* insert = nullptr;
        m_ok = m_ok && Exec(BareTableSql(schema, IdvRec::ORDER_TRADE)) &&
               PrepareInsert(IdvRec::ORDER_TRADE, &insert) && Exec("BEGIN");
        for (int i = 0; m_ok && i < kOrders + kOthers; ++i) {
            const OrderTradeRecord r = i < kOrders ? Order(i) : Other(i - kOrders);
            m_ok = InsertRecord(insert, IdvRec::ORDER_TRADE, &r);
        }
        m_ok = m_ok && Exec("COMMIT") &&
               Prepare("SELECT rec FROM " + zdb::TableName(IdvRec::ORDER_TRADE) + " WHERE id = ?1",
                       &m_byRow) &&
               PrepareInsert(IdvRec::ORDER_TRADE, &m_insert) &&
               PrepareUpdate(IdvRec::ORDER_TRADE, &m_update);
        m_book = &MemoryKey(IdvKey::ORDER_TRADE_BOOK);
        for (const int16_t side : {int16_t(1), int16_t(2)}) {
            OrderTradeBook from{};
            SetFieldText(from.cInstrumentName, "FUTCUR");
            SetFieldText(from.cSymbol, "USDINR");
            SetFieldText(from.cSeries, "XX");
            from.lExpiryDate = kExpiry;
            from.lStrikePrice = -1;
            SetFieldText(from.cOptionType, "XX");
            from.iBuySell = side;
            from.lPrice = from.lLastModified = INT32_MIN;
            m_start[side - 1] =
                schema.EncodeFromValue(*schema.Key(IdvKey::ORDER_TRADE_BOOK), &from);
        }
    }

    // The first page of both sides, and the totals added up.
    bool Start() {
        for (Side& s : m_sides)
            s = Side{};
        return PageDown() && AddTotals();
    }
    // The next four orders of each side that has more (both from their first when neither
    // has), with the totals as they are kept.
    bool PageDown() {
        if (m_sides[0].atEnd && m_sides[1].atEnd)
            for (Side& s : m_sides)
                s = Side{};
        if (!ReadRows()) return false;
        // Nothing followed on either side: the book from its first page again.
        if (m_sides[0].count == 0 && m_sides[1].count == 0) {
            for (Side& s : m_sides)
                s = Side{};
            if (!ReadRows()) return false;
        }
        return true;
    }
    // A write as the confirmation stores it: an order's current record takes its new state in
    // place and the state it held is added as history; a new order's state is added. The totals
    // follow what was written.
    bool Store(const LiveBook::Write& w) {
        if (w.order < 0) {
            Count(w.state, 1);
            return InsertRecord(m_insert, IdvRec::ORDER_TRADE, &w.state);
        }
        // The contract's orders were stored first, one row each in order.
        const int64_t id = w.order + 1;
        OrderTradeRecord was, next = w.state;
        next.iLatestStatus = LatestStatus::kCurrent;
        if (!ReadRow(id, &was) || !UpdateRecord(m_update, IdvRec::ORDER_TRADE, id, &was, &next))
            return false;
        Count(was, -1);
        Count(next, 1);
        was.iLatestStatus = LatestStatus::kSuperseded;
        Count(was, 1);
        return InsertRecord(m_insert, IdvRec::ORDER_TRADE, &was);
    }
    // A fill of another contract's order, written as the program's confirmation writes it.
    bool StoreFill() {
        const OtherFills::Fill f = fills.Next();
        return Store({kOrders + f.order, f.state}) &&
               InsertRecord(m_insert, IdvRec::ORDER_TRADE, &f.trade);
    }
    const OrderTradeRecord* Rows(int16_t side, int* count) const {
        *count = m_sides[side - 1].count;
        return m_sides[side - 1].rows;
    }
    double Total(int16_t side) const { return m_totals[side - 1]; }
    // Whether the totals are those of the book the writes made.
    bool TotalsRight() const {
        return m_totals[0] == live.total[0] && m_totals[1] == live.total[1];
    }

    LiveBook live;
    OtherFills fills;

private:
    using Entry = std::pair<std::string, int64_t>;
    // The record of a row.
    bool ReadRow(int64_t id, OrderTradeRecord* out) {
        const bool read = sqlite3_bind_int64(m_byRow, 1, id) == SQLITE_OK &&
                          sqlite3_step(m_byRow) == SQLITE_ROW &&
                          sqlite3_column_bytes(m_byRow, 0) == int(sizeof *out);
        if (read) std::memcpy(out, sqlite3_column_blob(m_byRow, 0), sizeof *out);
        sqlite3_reset(m_byRow);
        return read;
    }
    bool ReadRows() {
        for (int16_t side : {int16_t(1), int16_t(2)}) {
            Side& s = m_sides[side - 1];
            if (s.atEnd) continue;
            auto at = s.key.empty() ? m_book->lower_bound(Entry(m_start[side - 1], INT64_MIN))
                                    : m_book->upper_bound(Entry(s.key, s.id));
            s.count = 0;
            for (; s.count < 4 && at != m_book->end(); ++at) {
                OrderTradeRecord& r = s.rows[s.count];
                if (!ReadRow(at->second, &r)) return false;
                if (r.iBuySell != side || !OfTheContract(r)) break;
                s.id = at->second;
                s.key = at->first;
                if (!Counts(r)) continue;
                // The row's price text and book letters, as the inquiry's rows hold them.
                std::snprintf(s.priceTexts[s.count], sizeof s.priceTexts[s.count], "%.4f",
                              std::fabs(double(r.lPrice)) * 1e-7);
                std::snprintf(s.bookTexts[s.count], sizeof s.bookTexts[s.count], "%s",
                              r.iBookType == 1 ? "RL" : "ST");
                ++s.count;
            }
            s.atEnd = s.count < 4;
        }
        return true;
    }
    struct Side {
        OrderTradeRecord rows[4]{};
        char priceTexts[4][16]{};
        char bookTexts[4][4]{};
        int count = 0;
        bool atEnd = false;
        std::string key; // of the last row read
        int64_t id = 0;
    };
    static bool OfTheContract(const OrderTradeRecord& r) {
        return FieldText(r.cSymbol) == "USDINR" && FieldText(r.cInstrumentName) == "FUTCUR" &&
               r.lExpiryDate == kExpiry && r.lStrikePrice == -1 && FieldText(r.cOptionType) == "XX";
    }
    // Whether an order is open: a row of the page and a part of its side's total.
    static bool Counts(const OrderTradeRecord& r) {
        return (r.iOrderTradeStatus == OrderKind::kEntered ||
                r.iOrderTradeStatus == OrderKind::kModified ||
                r.iOrderTradeStatus == OrderKind::kPartlyTraded) &&
               r.iLatestStatus != LatestStatus::kSuperseded && (r.iBuySell == 1 || r.iBuySell == 2);
    }
    void Count(const OrderTradeRecord& r, int sign) {
        if (OfTheContract(r) && Counts(r)) m_totals[r.iBuySell - 1] += sign * r.lTotalVolRemaining;
    }
    bool AddTotals() {
        m_totals[0] = m_totals[1] = 0;
        for (auto at = m_book->lower_bound(Entry(m_start[0], INT64_MIN)); at != m_book->end();
             ++at) {
            OrderTradeRecord r;
            if (!ReadRow(at->second, &r)) return false;
            if (!OfTheContract(r)) break;
            Count(r, 1);
        }
        return true;
    }

    sqlite3_stmt* m_byRow = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_update = nullptr;
    const std::set<Entry>* m_book = nullptr;
    std::string m_start[2];
    Side m_sides[2];
    double m_totals[2]{};
};

// The bare book of the run, or null when it could not be made.
BareBook* TheBareBook(benchmark::State& state) {
    static zdb::DbSchema schema;
    static std::unique_ptr<BareBook> book;
    if (!book) {
        std::string error;
        if (!schema.Load(SourcePath("resources/db/IdvZovaCDDB.dbd").toStdString(), &error)) {
            state.SkipWithError(error.c_str());
            return nullptr;
        }
        book = std::make_unique<BareBook>(schema);
    }
    if (!book->Ok()) {
        state.SkipWithError("the bare database could not be made");
        return nullptr;
    }
    return book.get();
}

// The rows of both sides of the page the bare book stands on, read as a window shows them: false
// when there are none or the totals are wrong.
bool PageRead(BareBook& book) {
    int buys = 0, sells = 0;
    book.Rows(1, &buys);
    book.Rows(2, &sells);
    return buys + sells > 0 && book.TotalsRight();
}

void BareStart(benchmark::State& state) {
    BareBook* book = TheBareBook(state);
    if (!book) return;
    for (auto _ : state) {
        int buys = 0, sells = 0;
        const bool read = book->Start();
        const OrderTradeRecord* rows = book->Rows(1, &buys);
        book->Rows(2, &sells);
        const double numbers[4] = {rows[0].dOrderNumber, rows[1].dOrderNumber, rows[2].dOrderNumber,
                                   rows[3].dOrderNumber};
        if (!read || buys != 4 || sells != 4 || !FirstBuysRead(numbers) || !book->TotalsRight())
            state.SkipWithError("wrong first page");
        benchmark::DoNotOptimize(rows);
    }
}

void BarePageDown(benchmark::State& state) {
    BareBook* book = TheBareBook(state);
    if (!book || !book->Start()) return;
    for (auto _ : state) {
        const bool read = book->PageDown();
        if (!read || !PageRead(*book)) state.SkipWithError("paging failed");
        benchmark::DoNotOptimize(book);
    }
}

void BarePageDownWhileConfirming(benchmark::State& state) {
    BareBook* book = TheBareBook(state);
    if (!book || !book->Start()) return;
    for (auto _ : state) {
        bool read = false;
        state.SetIterationTime(Seconds([&] { read = book->PageDown(); }));
        if (!read || !PageRead(*book)) state.SkipWithError("paging failed");
        benchmark::DoNotOptimize(book);
        if (!book->Store(book->live.Next())) state.SkipWithError("a write failed");
    }
}

void BarePageDownAfterFills(benchmark::State& state) {
    BareBook* book = TheBareBook(state);
    if (!book || !book->Start()) return;
    for (auto _ : state) {
        for (int64_t i = 0; i < BurstWrites(state); ++i)
            if (!book->StoreFill()) state.SkipWithError("a fill not stored");
        if (!book->Store(book->live.Next())) state.SkipWithError("a write failed");
        bool read = false;
        state.SetIterationTime(Seconds([&] { read = book->PageDown(); }));
        if (!read || !PageRead(*book)) state.SkipWithError("paging failed");
        benchmark::DoNotOptimize(book);
    }
}

// Each program figure beside its reference; the writes between pages of a fixed number, so that
// the program and the reference page through books of the same size.
BENCHMARK(Start)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareStart)->Unit(benchmark::kMicrosecond);
BENCHMARK(PageDown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BarePageDown)->Unit(benchmark::kMicrosecond);
BENCHMARK(PageDownWhileConfirming)
    ->Iterations(FixedCount(2000))
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BarePageDownWhileConfirming)
    ->Iterations(FixedCount(2000))
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
// Bursts of 1, 300, 1,300 and 10,000 fills between pages, fewer pages the longer the burst;
// each program figure beside its reference.
const bool kAfterFills = RegisterBursts("PageDownAfterFills", &PageDownAfterFills,
                                "BarePageDownAfterFills", &BarePageDownAfterFills,
                                {{1, 200}, {300, 40}, {1300, 20}, {10000, 5}});

} // namespace

BENCHMARK_MAIN();
