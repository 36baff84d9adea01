// The market pictures on the broadcast path, on a common database of 2,000 contracts with a
// picture each:
// - an only-MBP broadcast of 4 records converted from the wire;
// - a burst of four such broadcasts stored as the store window does it: one transaction and
//   one lock for the burst, each record's picture rewritten;
// - one picture read by a market-by-price window (the reply-shaped record).
//
// Beside each, the bare reference doing the same work in the same run: the same fields of each
// record turned to local order by fixed-width byte swaps; the same pictures in a bare SQLite
// table of the common database's layout and key, the log copied back off the writing thread as
// the program's is, each picture found by its key, its prices and depth rewritten, one
// transaction for the burst; the picture read by its key into the reply-shaped record. Each
// checks its result: the converted count and token, the last price stored, the token read.

#include "bench/BareTables.h"
#include "bench/BenchDatabases.h"
#include "localdb/LocalDB.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "services/MbpRecords.h"

#include <benchmark/benchmark.h>

#include <QtEndian>

#include <byteswap.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

constexpr int kContracts = 2000;
constexpr int kFirstToken = 1001;
constexpr int kRecords = 4; // records of one broadcast
constexpr int kBurst = 4;   // broadcasts stored in one transaction

MktInfoRecord Picture(int32_t token, int32_t ltp) {
    MktInfoRecord r{};
    r.token = token;
    r.bookType = 1;
    r.lastTradedPrice = ltp;
    for (int i = 0; i < 10; ++i)
        r.levels[i] = {100 + i, ltp + i, 1, 0};
    return r;
}

struct Database {
    BenchDatabases files{"User7"};
    Database() {
        gLocalDB->BeginTransactions(-1);
        for (int32_t t = kFirstToken; t < kFirstToken + kContracts; ++t) {
            const MktInfoRecord image = Picture(t, 1);
            if (gLocalDB->UpdateMktInfo(t, MktInfoBook::Key(1), &image, 1) != 0) std::abort();
        }
        if (gLocalDB->EndTransactions(-1) != 0) std::abort();
    }
};

Database& Db() {
    static Database database;
    return database;
}

// An only-MBP broadcast of the currency-derivatives market in wire order.
std::vector<uint8_t> Broadcast() {
    std::vector<uint8_t> m(MbpLayout::kOnlyMbpFirst + kRecords * MbpLayout::kOnlyMbpRecordCD);
    const int16_t count = qToBigEndian(int16_t(kRecords));
    std::memcpy(m.data() + 40, &count, sizeof count);
    for (int i = 0; i < kRecords; ++i) {
        const int32_t token = qToBigEndian(int32_t(kFirstToken + i * 37));
        std::memcpy(m.data() + MbpLayout::kOnlyMbpFirst + i * MbpLayout::kOnlyMbpRecordCD, &token,
                    sizeof token);
    }
    return m;
}

// The broadcast converted: its count and each record's token in local order.
bool Converted(const std::vector<uint8_t>& m) {
    int16_t count = 0;
    std::memcpy(&count, m.data() + 40, sizeof count);
    bool sound = count == kRecords;
    for (int i = 0; sound && i < kRecords; ++i) {
        int32_t token = 0;
        std::memcpy(&token, m.data() + MbpLayout::kOnlyMbpFirst + i * MbpLayout::kOnlyMbpRecordCD,
                    sizeof token);
        sound = token == kFirstToken + i * 37;
    }
    return sound;
}

void BM_ConvertOnlyMbp(benchmark::State& state) {
    const std::vector<uint8_t> wire = Broadcast();
    std::vector<uint8_t> m = wire;
    for (auto _ : state) {
        std::memcpy(m.data(), wire.data(), m.size());
        if (!SwapOnlyMbpRecordsCD(m)) state.SkipWithError("refused");
        benchmark::DoNotOptimize(m.data());
    }
    if (!Converted(m)) state.SkipWithError("not converted");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConvertOnlyMbp);

void BM_StoreBurst(benchmark::State& state) {
    Db();
    int32_t ltp = 1;
    int32_t next = 0;
    for (auto _ : state) {
        if (gLocalDB->BeginTransactions(-1) != 0 ||
            gLocalDB->LockRecType(ComRec::MKT_INFO, "w", -1) != 0)
            state.SkipWithError("no lock");
        for (int b = 0; b < kBurst * kRecords; ++b) {
            const int32_t token = kFirstToken + next;
            next = (next + 37) % kContracts;
            const MktInfoRecord image = Picture(token, ++ltp);
            if (gLocalDB->UpdateMktInfo(token, MktInfoBook::Key(1), &image, 0) != 0)
                state.SkipWithError("not stored");
        }
        gLocalDB->EndTransactions(-1);
    }
    state.SetItemsProcessed(state.iterations() * kBurst * kRecords);
    MbpReply last{};
    const int32_t token = kFirstToken + (next + kContracts - 37) % kContracts;
    if (gLocalDB->GetMBPInfoFO(token, MktInfoBook::Key(1), &last) != 0 ||
        last.lastTradedPrice != ltp)
        state.SkipWithError("the last picture was not stored");
}
BENCHMARK(BM_StoreBurst)->UseRealTime();

void BM_ReadForWindow(benchmark::State& state) {
    Db();
    MbpReply reply{};
    int32_t next = 0;
    for (auto _ : state) {
        next = (next + 37) % kContracts;
        if (gLocalDB->GetMBPInfoFO(kFirstToken + next, MktInfoBook::Key(1), &reply) != 0 ||
            reply.token != kFirstToken + next)
            state.SkipWithError("not found");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadForWindow)->UseRealTime();


// --- the bare reference ---

// A field of `width` bytes at `at` turned around in place.
template <class Word> void BareSwap(uint8_t* at, Word (*swap)(Word)) {
    Word v;
    std::memcpy(&v, at, sizeof v);
    v = swap(v);
    std::memcpy(at, &v, sizeof v);
}
uint16_t BareSwap16(uint16_t v) {
    return bswap_16(v);
}
uint32_t BareSwap32(uint32_t v) {
    return bswap_32(v);
}
uint64_t BareSwap64(uint64_t v) {
    return bswap_64(v);
}

// The 7208 of the currency-derivatives market turned to local order: the count, then the same
// fields of each record.
bool BareConvert(std::vector<uint8_t>& m) {
    BareSwap(m.data() + 40, BareSwap16);
    int16_t count = 0;
    std::memcpy(&count, m.data() + 40, sizeof count);
    if (count < 0 ||
        MbpLayout::kOnlyMbpFirst + size_t(count) * MbpLayout::kOnlyMbpRecordCD > m.size())
        return false;
    for (int i = 0; i < count; ++i) {
        uint8_t* r = m.data() + MbpLayout::kOnlyMbpFirst + size_t(i) * MbpLayout::kOnlyMbpRecordCD;
        for (int at : {0, 8, 12, 18, 22, 26, 30, 198, 202, 206, 210})
            BareSwap(r + at, BareSwap32);
        for (int at : {4, 6, 176, 178})
            BareSwap(r + at, BareSwap16);
        for (int at : {180, 188})
            BareSwap(r + at, BareSwap64);
    }
    return true;
}

void BM_BareConvertOnlyMbp(benchmark::State& state) {
    const std::vector<uint8_t> wire = Broadcast();
    std::vector<uint8_t> m = wire;
    for (auto _ : state) {
        std::memcpy(m.data(), wire.data(), m.size());
        if (!BareConvert(m)) state.SkipWithError("refused");
        benchmark::DoNotOptimize(m.data());
    }
    state.SetItemsProcessed(state.iterations());
    if (!Converted(m)) state.SkipWithError("not converted");
}
BENCHMARK(BM_BareConvertOnlyMbp);

// The pictures in a bare table of the common database's layout.
class BarePictures : public BareSqliteDb {
public:
    explicit BarePictures(const zdb::DbSchema& schema) : BareSqliteDb(schema) {
        sqlite3_stmt* insert = nullptr;
        m_ok = m_ok && Exec(BareTableSql(schema, ComRec::MKT_INFO)) &&
               PrepareInsert(ComRec::MKT_INFO, &insert) &&
               PrepareFind("id, rec", ComRec::MKT_INFO, ComKey::MKT_INFO_TOKEN_BOOK, &m_find) &&
               Prepare("UPDATE " + zdb::TableName(ComRec::MKT_INFO) + " SET rec = ?1 WHERE id = ?2",
                       &m_rewrite) &&
               Exec("BEGIN");
        for (int32_t t = kFirstToken; m_ok && t < kFirstToken + kContracts; ++t) {
            const MktInfoRecord image = Picture(t, 1);
            m_ok = InsertRecord(insert, ComRec::MKT_INFO, &image);
        }
        m_ok = m_ok && Exec("COMMIT");
        CheckpointOffThread();
    }
    // The stored picture of the token found and rewritten with the image's prices and depth.
    bool Store(const MktInfoRecord& image) {
        MktInfoRecord rec;
        sqlite3_int64 id = 0;
        if (!Read(image.token, &rec, &id)) return false;
        rec.statusChar = ' ';
        rec.volumeTradedToday = image.volumeTradedToday;
        rec.lastTradedPrice = image.lastTradedPrice;
        rec.tradingStatus = image.tradingStatus;
        rec.netChangeIndicator = image.netChangeIndicator;
        rec.netPriceChange = image.netPriceChange;
        rec.lastTradeQuantity = image.lastTradeQuantity;
        rec.lastTradeTime = image.lastTradeTime;
        rec.averageTradePrice = image.averageTradePrice;
        rec.closingPrice = image.closingPrice;
        rec.openingPrice = image.openingPrice;
        rec.highPrice = image.highPrice;
        rec.lowPrice = image.lowPrice;
        std::copy(std::begin(image.levels), std::end(image.levels), rec.levels);
        rec.totalBuyFlag = image.totalBuyFlag;
        rec.totalSellFlag = image.totalSellFlag;
        std::memcpy(rec.totals, image.totals, sizeof rec.totals);
        return Blob(m_rewrite, 1, &rec, sizeof rec) &&
               sqlite3_bind_int64(m_rewrite, 2, id) == SQLITE_OK && Step(m_rewrite) == SQLITE_DONE;
    }
    // The picture of the token read into the reply-shaped record.
    bool ReadReply(int32_t token, MbpReply* out) {
        MktInfoRecord rec;
        if (!Read(token, &rec, nullptr)) return false;
        out->token = rec.token;
        out->bookType = rec.bookType;
        out->tradingStatus = rec.tradingStatus;
        out->volumeTradedToday = rec.volumeTradedToday;
        out->lastTradedPrice = rec.lastTradedPrice;
        out->netChangeIndicator = rec.netChangeIndicator;
        out->netPriceChange = rec.netPriceChange;
        out->lastTradeQuantity = rec.lastTradeQuantity;
        out->lastTradeTime = rec.lastTradeTime;
        out->averageTradePrice = rec.averageTradePrice;
        out->highPrice = rec.highPrice;
        out->lowPrice = rec.lowPrice;
        std::memcpy(&out->totalBuyQuantity, rec.totals, sizeof rec.totals);
        for (int i = 0; i < 10; ++i)
            out->levels[i] = {rec.levels[i].quantity, rec.levels[i].price, rec.levels[i].orders};
        return true;
    }

private:
    bool Read(int32_t token, MktInfoRecord* out, sqlite3_int64* id) {
        const MktInfoKey key{token, 1, 0};
        const std::string k =
            m_schema.EncodeFromValue(*m_schema.Key(ComKey::MKT_INFO_TOKEN_BOOK), &key);
        const bool found = Blob(m_find, 1, k.data(), k.size()) &&
                           sqlite3_step(m_find) == SQLITE_ROW &&
                           sqlite3_column_bytes(m_find, 1) == int(sizeof *out);
        if (found) {
            if (id) *id = sqlite3_column_int64(m_find, 0);
            std::memcpy(out, sqlite3_column_blob(m_find, 1), sizeof *out);
        }
        sqlite3_reset(m_find);
        return found;
    }
    sqlite3_stmt* m_find = nullptr;
    sqlite3_stmt* m_rewrite = nullptr;
};

BarePictures* TheBarePictures(benchmark::State& state) {
    static zdb::DbSchema schema;
    static std::unique_ptr<BarePictures> pictures = [] {
        std::string error;
        std::unique_ptr<BarePictures> made;
        if (schema.Load(SourcePath("resources/db/ComZovaCDDB.dbd").toStdString(), &error))
            made = std::make_unique<BarePictures>(schema);
        if (made && !made->Ok()) made.reset();
        return made;
    }();
    if (!pictures) state.SkipWithError("the bare pictures could not be made");
    return pictures.get();
}

void BM_BareStoreBurst(benchmark::State& state) {
    BarePictures* pictures = TheBarePictures(state);
    if (!pictures) return;
    int32_t ltp = 1;
    int32_t next = 0;
    for (auto _ : state) {
        bool ok = pictures->Exec("BEGIN IMMEDIATE");
        for (int b = 0; b < kBurst * kRecords; ++b) {
            const int32_t token = kFirstToken + next;
            next = (next + 37) % kContracts;
            ok = ok && pictures->Store(Picture(token, ++ltp));
        }
        if (!pictures->Exec("COMMIT") || !ok) state.SkipWithError("not stored");
    }
    state.SetItemsProcessed(state.iterations() * kBurst * kRecords);
    MbpReply last{};
    if (!pictures->ReadReply(kFirstToken + (next + kContracts - 37) % kContracts, &last) ||
        last.lastTradedPrice != ltp)
        state.SkipWithError("the last picture was not stored");
}
BENCHMARK(BM_BareStoreBurst)->UseRealTime();

void BM_BareReadForWindow(benchmark::State& state) {
    BarePictures* pictures = TheBarePictures(state);
    if (!pictures) return;
    MbpReply reply{};
    int32_t next = 0;
    for (auto _ : state) {
        next = (next + 37) % kContracts;
        if (!pictures->ReadReply(kFirstToken + next, &reply) || reply.token != kFirstToken + next)
            state.SkipWithError("not found");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareReadForWindow)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
