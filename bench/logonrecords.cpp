// Writes of the reference records on the logon and broadcast paths, on a common database of
// 5,000 contracts with about 1,000 spreads, 20 indexes and 50 assets, and a user database:
// - an index broadcast of 6 entries stored (one transaction, every index record walked);
// - a host contract update that changes a leg value, so that the contract's spreads follow;
// - a host contract update that changes only the contract;
// - the check of a typed password against the stored digest (made slow on purpose);
// - a ticker's open interest stored per token (the market-watch store window, per record);
// - the whole contract table read at the end of a logon, and the symbols and expiries of all
//   contracts collected (a lock per step).

#include "bench/BenchDatabases.h"
#include "localdb/LocalDB.h"
#include "protocol/FieldText.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kContracts = 5000;
constexpr int kFirstToken = 1001;
constexpr int kIndexes = 20;
constexpr int kEntries = 6;
constexpr int kAssets = 50;
constexpr char kUser[] = "User7";

ContractRecord MakeContract(int32_t token) {
    ContractRecord c{};
    c.token = token;
    c.assetToken = 1 + token % kAssets;
    SetFieldText(c.instrumentName, "FUTCUR");
    char symbol[11];
    std::snprintf(symbol, sizeof symbol, "SYM%02dINR", token % kAssets);
    SetFieldText(c.symbol, symbol);
    SetFieldText(c.optionType, "XX");
    c.expiryDate = 1400000000 + token * 86400; // one contract per expiry
    c.strikePrice = -1;
    c.regularLot = 1;
    c.multiplier = 1000;
    c.priceDecimals = 4;
    c.marketTypes[0].eligibility = '1';
    return c;
}

QByteArray IndexBroadcast(int32_t logTime) {
    QByteArray m(40, '\0');
    std::memcpy(m.data() + 4, &logTime, sizeof logTime);
    const int16_t n = kEntries;
    m.append(reinterpret_cast<const char*>(&n), sizeof n);
    for (int i = 0; i < kEntries; ++i) {
        IndexBroadcastEntry e{};
        std::snprintf(e.name, sizeof e.name, "INDEX %02d", i * 3);
        for (int v = 0; v < 12; ++v)
            e.values[v] = logTime + v;
        m.append(reinterpret_cast<const char*>(&e), sizeof e);
    }
    return m;
}

struct Database {
    BenchDatabases databases{kUser};

    Database() {
        Fill();
        if (gLocalDB->AddStoredPassword("Secret12", 1) != 0) std::abort();
    }

    // Through the operations, in one transaction.
    static void Fill() {
        const auto check = [](int16_t result) {
            if (result != 0) std::abort();
        };
        check(gLocalDB->BeginTransactions(-1));
        for (int32_t token = 1; token <= kAssets; ++token) {
            AssetRecord a{};
            a.token = token;
            std::snprintf(a.name, sizeof a.name, "SYM%02dINR", token);
            a.multiplier = 1000;
            a.precision = 4;
            check(gLocalDB->InitialiseAssetDB(a, 0));
        }
        for (int32_t token = kFirstToken; token < kFirstToken + kContracts; ++token)
            check(gLocalDB->UpdateContractFromHost(MakeContract(token), 0));
        // Every fifth contract is the first leg of a spread with the next one.
        for (int32_t token = kFirstToken + 4; token + 1 < kFirstToken + kContracts; token += 5) {
            SpdContractRecord s{};
            s.leg1Token = token;
            s.leg2Token = token + 1;
            SetFieldText(s.leg1Instrument, "FUTCUR");
            check(gLocalDB->UpdateSpdContractFromHost(s, 0));
        }
        for (int i = 0; i < kIndexes; ++i) {
            IndexInfoRecord r{};
            std::snprintf(r.name, sizeof r.name, "INDEX %02d", i);
            r.indexNumber = i + 1;
            check(gLocalDB->InitialiseIndexDB(r));
        }
        check(gLocalDB->EndTransactions(-1));
    }
};

Database& Db() {
    static Database database;
    return database;
}

void BM_IndexBroadcast(benchmark::State& state) {
    Db();
    int32_t logTime = 1;
    for (auto _ : state)
        if (gLocalDB->UpdtIndexOnBcast(IndexBroadcast(logTime++)) != 0)
            state.SkipWithError("not stored");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IndexBroadcast)->UseRealTime();

// Host updates of the contracts that lead a spread, in turn.
template <class Change> void HostUpdates(benchmark::State& state, Change change) {
    Db();
    int32_t token = kFirstToken + 4;
    int32_t round = 0;
    for (auto _ : state) {
        ContractRecord c = MakeContract(token);
        change(c, ++round);
        if (gLocalDB->UpdateContractFromHost(c, 0) != 0) state.SkipWithError("not stored");
        token = token + 5 < kFirstToken + kContracts ? token + 5 : kFirstToken + 4;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_HostUpdateWithSpreads(benchmark::State& state) {
    HostUpdates(state, [](ContractRecord& c, int32_t round) { c.regularLot = 1 + round % 7; });
}
BENCHMARK(BM_HostUpdateWithSpreads)->UseRealTime();

void BM_HostUpdateAlone(benchmark::State& state) {
    HostUpdates(state, [](ContractRecord& c, int32_t round) { c.updateTime = round; });
}
BENCHMARK(BM_HostUpdateAlone)->UseRealTime();

void BM_PasswordCheck(benchmark::State& state) {
    Db();
    PasswordVerifier stored{};
    if (gLocalDB->GetStoredPassword(&stored, 1) != 0) std::abort();
    for (auto _ : state)
        if (!PasswordMatches(stored, "Secret12")) state.SkipWithError("no match");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PasswordCheck)->UseRealTime()->Unit(benchmark::kMillisecond);

// The open interest of one ticker record, the tokens in turn (the record exists after the
// first round).
void BM_TickerOpenInterest(benchmark::State& state) {
    Db();
    int32_t token = kFirstToken;
    TmpOrdValueRecord values{};
    for (auto _ : state) {
        values.value[2] = token;
        if (gLocalDB->UpdateTmpOrdValue(token, &values, 1) != 0) state.SkipWithError("not stored");
        token = token + 1 < kFirstToken + kContracts ? token + 1 : kFirstToken;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TickerOpenInterest)->UseRealTime();

void BM_WholeContractTable(benchmark::State& state) {
    Db();
    for (auto _ : state) {
        std::vector<ContractRecord> table;
        if (gLocalDB->ReadAllSecRecords(table) != kContracts) state.SkipWithError("not read");
    }
    state.SetItemsProcessed(state.iterations() * kContracts);
}
BENCHMARK(BM_WholeContractTable)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ContractSymbols(benchmark::State& state) {
    Db();
    for (auto _ : state) {
        QHash<QByteArray, QByteArray> securities, contracts;
        if (gLocalDB->CollectContractSymbols(&securities, &contracts, kFirstToken) != 0)
            state.SkipWithError("not read");
    }
    state.SetItemsProcessed(state.iterations() * kContracts);
}
BENCHMARK(BM_ContractSymbols)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
