// The outstanding orders inquiry answered from the local database: Start of an order query (the
// contract looked up, the first four buy and four sell orders read from the order book, the
// open quantity of the contract's 50,000 orders totalled) and Page Down through the book, the
// totals read again with each page. Beside them, the bare reference: the same first four buy
// orders read from a bare SQLite table of the same rows by the same index.

#include "bench/BareTables.h"
#include "bench/BenchDatabases.h"
#include "bench/BenchOnce.h"
#include "inquiry/OrderQuery.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "platform/db/DbEngine.h"
#include "resources/StringIds.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <QDate>
#include <benchmark/benchmark.h>

#include <climits>
#include <cstring>
#include <memory>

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

double OpenQuantity(int16_t side) {
    double total = 0;
    for (int i = side - 1; i < kOrders; i += 2)
        total += 1 + i % 7;
    return total;
}

struct Stage {
    BenchDatabases dbs{"User7"};
    ContractCriteria contract{};
    OrderInquiryCriteria criteria{&contract, "M0001", 3, 7, "ALL", '0', 0};

    Stage() {
        CMarketSession& s = gApp.m_Sessions[kMarketCD];
        s.m_nUserType = kUserDealer;
        s.m_nUserId = 7;
        s.m_nBranch = 3;
        const DbTaskBlock& common = CurrentThreadTasks()->blocks[0];
        const DbTaskBlock& user = CurrentThreadTasks()->blocks[2 + kSlot];
        if (zdb::TrBegin("fill", user.task) != zdb::kOkay) std::abort();
        for (int i = 0; i < kOrders; ++i) {
            const OrderTradeRecord r = Order(i);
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
            result.buyTotal != OpenQuantity(1) || result.sellTotal != OpenQuantity(2))
            state.SkipWithError("wrong first page");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(Start)->Unit(benchmark::kMicrosecond);

void PageDown(benchmark::State& state) {
    Stage& stage = TheStage();
    CFOOrderQuery query;
    OrderQueryResult result{};
    int32_t error = 0;
    query.Start(&stage.criteria, error, result);
    for (auto _ : state) {
        int changed = 0;
        result = OrderQueryResult{};
        query.Navigate(OrderQueryKey::kPageDown, result, changed, error, &stage.criteria);
        if (error == IDS_END_OF_LIST) {
            // The end of the book: the next Page Down goes on from its first page.
            query.Navigate(OrderQueryKey::kHome, result, changed, error, &stage.criteria);
        } else if (error != 0 || result.buyCount + result.sellCount == 0) {
            state.SkipWithError("paging failed");
        }
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(PageDown)->Unit(benchmark::kMicrosecond);

// The bare reference: the same rows in a bare SQLite table, the first four buy orders read by
// the book's index from the same start value.
class BareBook : public BareSqliteDb {
public:
    explicit BareBook(const zdb::DbSchema& schema) : BareSqliteDb(schema) {
        sqlite3_stmt* insert = nullptr;
        m_ok = m_ok && Exec(BareTableSql(schema, IdvRec::ORDER_TRADE)) &&
               PrepareInsert(IdvRec::ORDER_TRADE, &insert) && Exec("BEGIN");
        for (int i = 0; m_ok && i < kOrders; ++i) {
            const OrderTradeRecord r = Order(i);
            bool bound = Blob(insert, 1, &r, sizeof r);
            int n = 2;
            std::vector<std::string> keys;
            for (const int key : schema.Record(IdvRec::ORDER_TRADE)->keys)
                keys.push_back(schema.EncodeFromRecord(*schema.Key(key), &r));
            for (const std::string& k : keys)
                bound = bound && Blob(insert, n++, k.data(), k.size());
            m_ok = bound && Step(insert) == SQLITE_DONE;
        }
        const std::string book = zdb::KeyColumn(IdvKey::ORDER_TRADE_BOOK);
        m_ok = m_ok && Exec("COMMIT") &&
               Prepare("SELECT rec FROM " + zdb::TableName(IdvRec::ORDER_TRADE) + " WHERE " + book +
                           " > ?1 ORDER BY " + book + ", id LIMIT 4",
                       &m_page);
    }
    // The four records after a key value.
    bool FirstFour(const std::string& from, OrderTradeRecord (&rows)[4]) {
        if (!Blob(m_page, 1, from.data(), from.size())) return false;
        int n = 0;
        for (; n < 4 && sqlite3_step(m_page) == SQLITE_ROW; ++n)
            std::memcpy(&rows[n], sqlite3_column_blob(m_page, 0), sizeof rows[n]);
        sqlite3_reset(m_page);
        return n == 4;
    }

private:
    sqlite3_stmt* m_page = nullptr;
};

void BareSqliteFirstFour(benchmark::State& state) {
    zdb::DbSchema schema;
    std::string error;
    if (!schema.Load(SourcePath("resources/db/IdvZovaCDDB.dbd").toStdString(), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    BareBook book(schema);
    if (!book.Ok()) {
        state.SkipWithError("the bare database could not be made");
        return;
    }
    // The start value of the buy side's first page, as the engine gives it.
    OrderTradeBook from{};
    SetFieldText(from.cInstrumentName, "FUTCUR");
    SetFieldText(from.cSymbol, "USDINR");
    SetFieldText(from.cSeries, "XX");
    from.lExpiryDate = kExpiry;
    from.lStrikePrice = -1;
    SetFieldText(from.cOptionType, "XX");
    from.iBuySell = 1;
    from.lPrice = from.lLastModified = INT32_MIN;
    const std::string value = schema.EncodeFromValue(*schema.Key(IdvKey::ORDER_TRADE_BOOK), &from);
    for (auto _ : state) {
        OrderTradeRecord rows[4];
        if (!book.FirstFour(value, rows)) state.SkipWithError("read failed");
        const double numbers[4] = {rows[0].dOrderNumber, rows[1].dOrderNumber, rows[2].dOrderNumber,
                                   rows[3].dOrderNumber};
        if (!FirstBuysRead(numbers)) state.SkipWithError("wrong rows");
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BareSqliteFirstFour)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
