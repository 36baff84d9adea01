// The outstanding orders inquiry answered from the local database: Start of an order query (the
// contract looked up, the first four buy and four sell orders read from the order book, the
// open quantity of the contract's 50,000 orders totalled) and Page Down through the book, the
// totals kept while the book stays as it was. Beside them, the bare reference doing the same
// work on a bare SQLite table of the same rows by the same key (kept in memory, as the program
// keeps it): the first page's rows (their price texts made) and the book's totals, and a Page
// Down's rows with the totals kept while SQLite's data version stays.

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
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>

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
        } else if (error != 0 || result.buyCount + result.sellCount == 0 ||
                   result.buyTotal != OpenQuantity(1) || result.sellTotal != OpenQuantity(2)) {
            state.SkipWithError("paging failed");
        }
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(PageDown)->Unit(benchmark::kMicrosecond);

// The bare reference: the same rows in a bare SQLite table laid out as the local database lays
// it out, the book's key kept in memory as an ordered set of (value, row) as the program keeps it;
// the rows read by that key, each record by its row.
class BareBook : public BareSqliteDb {
public:
    explicit BareBook(const zdb::DbSchema& schema) : BareSqliteDb(schema) {
        sqlite3_stmt* insert = nullptr;
        m_ok = m_ok && Exec(BareTableSql(schema, IdvRec::ORDER_TRADE)) &&
               PrepareInsert(IdvRec::ORDER_TRADE, &insert) && Exec("BEGIN");
        for (int i = 0; m_ok && i < kOrders; ++i) {
            const OrderTradeRecord r = Order(i);
            m_ok = InsertRecord(insert, IdvRec::ORDER_TRADE, &r);
        }
        m_ok = m_ok && Exec("COMMIT") &&
               Prepare("SELECT rec FROM " + zdb::TableName(IdvRec::ORDER_TRADE) + " WHERE id = ?1",
                       &m_byRow) &&
               Prepare("PRAGMA data_version", &m_version);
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

    // The first page of both sides, and the totals added up again.
    bool Start() {
        for (Side& s : m_sides)
            s = Side{};
        m_totalsVersion = -1;
        return PageDown();
    }
    // The next four orders of each side that has more (both from their first when neither
    // has), and the totals, added up again only when the database changed.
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
        return ReadTotals();
    }
    const OrderTradeRecord* Rows(int16_t side, int* count) const {
        *count = m_sides[side - 1].count;
        return m_sides[side - 1].rows;
    }
    double Total(int16_t side) const { return m_totals[side - 1]; }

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
    bool ReadTotals() {
        if (sqlite3_step(m_version) != SQLITE_ROW) return false;
        const int64_t version = sqlite3_column_int64(m_version, 0);
        sqlite3_reset(m_version);
        if (version == m_totalsVersion) return true;
        m_totals[0] = m_totals[1] = 0;
        for (auto at = m_book->lower_bound(Entry(m_start[0], INT64_MIN)); at != m_book->end();
             ++at) {
            OrderTradeRecord r;
            if (!ReadRow(at->second, &r)) return false;
            if (!OfTheContract(r)) break;
            if ((r.iOrderTradeStatus == OrderKind::kEntered ||
                 r.iOrderTradeStatus == OrderKind::kModified ||
                 r.iOrderTradeStatus == OrderKind::kPartlyTraded) &&
                r.iLatestStatus != LatestStatus::kSuperseded &&
                (r.iBuySell == 1 || r.iBuySell == 2))
                m_totals[r.iBuySell - 1] += r.lTotalVolRemaining;
        }
        m_totalsVersion = version;
        return true;
    }

    sqlite3_stmt* m_byRow = nullptr;
    sqlite3_stmt* m_version = nullptr;
    const std::set<Entry>* m_book = nullptr;
    std::string m_start[2];
    Side m_sides[2];
    double m_totals[2]{};
    int64_t m_totalsVersion = -1;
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
        if (!read || buys != 4 || sells != 4 || !FirstBuysRead(numbers) ||
            book->Total(1) != OpenQuantity(1) || book->Total(2) != OpenQuantity(2))
            state.SkipWithError("wrong first page");
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BareStart)->Unit(benchmark::kMicrosecond);

void BarePageDown(benchmark::State& state) {
    BareBook* book = TheBareBook(state);
    if (!book || !book->Start()) return;
    for (auto _ : state) {
        int buys = 0, sells = 0;
        const bool read = book->PageDown();
        book->Rows(1, &buys);
        book->Rows(2, &sells);
        if (!read || buys + sells == 0 || book->Total(1) != OpenQuantity(1))
            state.SkipWithError("paging failed");
        benchmark::DoNotOptimize(book);
    }
}
BENCHMARK(BarePageDown)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
