// The outstanding orders inquiry answered from the local database: Start of an order query (the
// contract looked up, the first four buy and four sell orders read from the order book, the
// open quantity of the contract's 50,000 orders totalled) and Page Down through the book, the
// totals kept while the book stays as it was. Beside them, the bare reference doing the same
// work on a bare SQLite table of the same rows by the same index: the first page's rows and the
// book's totals, and a Page Down's rows with the totals kept while SQLite's data version stays.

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
        } else if (error != 0 || result.buyCount + result.sellCount == 0 ||
                   result.buyTotal != OpenQuantity(1) || result.sellTotal != OpenQuantity(2)) {
            state.SkipWithError("paging failed");
        }
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(PageDown)->Unit(benchmark::kMicrosecond);

// The bare reference: the same rows in a bare SQLite table with the book's key column, read by
// that key as the program's book is.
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
        const std::string table = zdb::TableName(IdvRec::ORDER_TRADE);
        m_ok = m_ok && Exec("COMMIT") &&
               Prepare("SELECT id, rec, " + book + " FROM " + table + " WHERE (" + book +
                           ", id) > (?1, ?2) ORDER BY " + book + ", id LIMIT 4",
                       &m_page) &&
               Prepare("SELECT rec FROM " + table + " WHERE " + book + " > ?1 ORDER BY " + book +
                           ", id",
                       &m_walk) &&
               Prepare("PRAGMA data_version", &m_version);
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
    bool ReadRows() {
        for (int16_t side : {int16_t(1), int16_t(2)}) {
            Side& s = m_sides[side - 1];
            if (s.atEnd) continue;
            if (!Blob(m_page, 1, s.key.empty() ? m_start[side - 1].data() : s.key.data(),
                      s.key.empty() ? m_start[side - 1].size() : s.key.size()) ||
                sqlite3_bind_int64(m_page, 2, s.id) != SQLITE_OK)
                return false;
            s.count = 0;
            while (s.count < 4 && sqlite3_step(m_page) == SQLITE_ROW) {
                OrderTradeRecord& r = s.rows[s.count];
                std::memcpy(&r, sqlite3_column_blob(m_page, 1), sizeof r);
                if (r.iBuySell != side || !OfTheContract(r)) break;
                s.id = sqlite3_column_int64(m_page, 0);
                s.key.assign(static_cast<const char*>(sqlite3_column_blob(m_page, 2)),
                             size_t(sqlite3_column_bytes(m_page, 2)));
                ++s.count;
            }
            sqlite3_reset(m_page);
            s.atEnd = s.count < 4;
        }
        return true;
    }
    struct Side {
        OrderTradeRecord rows[4]{};
        int count = 0;
        bool atEnd = false;
        std::string key; // of the last row read
        int64_t id = 0;
    };
    static bool OfTheContract(const OrderTradeRecord& r) {
        return FieldText(r.cSymbol) == "USDINR" && FieldText(r.cInstrumentName) == "FUTCUR" &&
               r.lExpiryDate == kExpiry && r.lStrikePrice == -1 &&
               FieldText(r.cOptionType) == "XX";
    }
    bool ReadTotals() {
        if (sqlite3_step(m_version) != SQLITE_ROW) return false;
        const int64_t version = sqlite3_column_int64(m_version, 0);
        sqlite3_reset(m_version);
        if (version == m_totalsVersion) return true;
        m_totals[0] = m_totals[1] = 0;
        if (!Blob(m_walk, 1, m_start[0].data(), m_start[0].size())) return false;
        while (sqlite3_step(m_walk) == SQLITE_ROW) {
            OrderTradeRecord r;
            std::memcpy(&r, sqlite3_column_blob(m_walk, 0), sizeof r);
            if (!OfTheContract(r)) break;
            if ((r.iOrderTradeStatus == OrderKind::kEntered ||
                 r.iOrderTradeStatus == OrderKind::kModified ||
                 r.iOrderTradeStatus == OrderKind::kPartlyTraded) &&
                r.iLatestStatus != LatestStatus::kSuperseded && (r.iBuySell == 1 || r.iBuySell == 2))
                m_totals[r.iBuySell - 1] += r.lTotalVolRemaining;
        }
        sqlite3_reset(m_walk);
        m_totalsVersion = version;
        return true;
    }

    sqlite3_stmt* m_page = nullptr;
    sqlite3_stmt* m_walk = nullptr;
    sqlite3_stmt* m_version = nullptr;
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
