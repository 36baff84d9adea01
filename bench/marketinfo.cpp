// The market pictures on the broadcast path, on a common database of 2,000 contracts with a
// picture each:
// - an only-MBP broadcast of 4 records converted from the wire;
// - a burst of four such broadcasts stored as the store window does it: one transaction and
//   one lock for the burst, each record's picture rewritten;
// - one picture read by a market-by-price window (the reply-shaped record).

#include "bench/BenchDatabases.h"
#include "localdb/LocalDB.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/RecordTypes.h"
#include "services/MbpRecords.h"

#include <benchmark/benchmark.h>

#include <QtEndian>

#include <cstring>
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

void BM_ConvertOnlyMbp(benchmark::State& state) {
    const std::vector<uint8_t> wire = Broadcast();
    std::vector<uint8_t> m = wire;
    for (auto _ : state) {
        std::memcpy(m.data(), wire.data(), m.size());
        if (!SwapOnlyMbpRecordsCD(m)) state.SkipWithError("refused");
        benchmark::DoNotOptimize(m.data());
    }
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
}
BENCHMARK(BM_StoreBurst)->UseRealTime();

void BM_ReadForWindow(benchmark::State& state) {
    Db();
    MbpReply reply{};
    int32_t next = 0;
    for (auto _ : state) {
        next = (next + 37) % kContracts;
        if (gLocalDB->GetMBPInfoFO(kFirstToken + next, MktInfoBook::Key(1), &reply) != 0)
            state.SkipWithError("not found");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadForWindow)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
