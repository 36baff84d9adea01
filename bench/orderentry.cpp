// The look-ups order entry makes for every order before it is sent, each the full shape of a
// read (lock "r", find, free): the typed account in the client master and among the debarred
// clients, and the price limits of the order's contract. On a common database holding 20,000
// clients of four trading members and 5,000 debarred clients, and an individual database
// holding the limits of 2,000 contracts; the accounts and contracts are taken in a fixed random
// order, a quarter of the accounts unknown.

#include "bench/BenchDatabases.h"
#include "platform/db/DbEngine.h"
#include "protocol/FieldText.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

constexpr int kClients = 20000;
constexpr int kDebarredEvery = 4;
constexpr int kContracts = 2000;
constexpr int16_t kSlot = 1;
constexpr const char* kMembers[] = {"M0001", "M0002", "M0003", "M0004"};

ClientKey Account(int i) {
    ClientKey key{};
    char account[11];
    std::snprintf(account, sizeof account, "AC%d", i);
    SetFieldText(key.accountNumber, account);
    SetFieldText(key.memberId, kMembers[i % 4]);
    return key;
}

OrderEntryLimitKey Limits(int i) {
    OrderEntryLimitKey key{};
    SetFieldText(key.instrumentName, i % 3 ? "FUTCUR" : "OPTCUR");
    char symbol[11];
    std::snprintf(symbol, sizeof symbol, "SYM%d", i % 40);
    SetFieldText(key.symbol, symbol);
    key.expiry = 1327674600 + (i / 40) * 2592000;
    key.strikePrice = i % 3 ? -1 : 700000000 + i * 25000;
    SetFieldText(key.optionType, i % 3 ? "XX" : "CE");
    return key;
}

// The two databases, filled once for all benchmarks.
struct Database {
    BenchDatabases databases{"User7"};

    Database() {
        std::vector<ClientRecord> clients, debarred;
        for (int i = 0; i < kClients; ++i) {
            const ClientKey key = Account(i);
            ClientRecord c{};
            CopyFieldText(c.accountNumber, key.accountNumber);
            SetFieldText(c.clientName, "A CLIENT");
            SetFieldText(c.participantId, "PART1");
            CopyFieldText(c.memberId, key.memberId);
            SetFieldText(c.pan, "ABCDE1234F");
            clients.push_back(c);
            if (i % kDebarredEvery == 0) debarred.push_back(c);
        }
        if (gLocalDB->RestoreClients(clients) != 0 || gLocalDB->RestoreDebClients(debarred) != 0)
            std::abort();
        const DbTaskBlock& b = CurrentThreadTasks()->blocks[2 + kSlot];
        if (zdb::TrBegin("fill", b.task) != zdb::kOkay) std::abort();
        for (int i = 0; i < kContracts; ++i) {
            OrderEntryLimit l = LimitRecordOf(Limits(i));
            l.buyMinimum = l.sellMinimum = 700000000;
            l.buyMaximum = l.sellMaximum = 800000000;
            l.checkFlag = 1;
            if (zdb::FillNew(IdvRec::ORDER_ENTRY_LIMIT, &l, b.task, b.dbn) != zdb::kOkay)
                std::abort();
        }
        if (zdb::TrEnd(b.task) != zdb::kOkay) std::abort();
    }
};

Database& Db() {
    static Database db;
    return db;
}

void OrderEntryChecks(benchmark::State& state) {
    Db();
    std::mt19937 random(5);
    // A quarter of the accounts typed are not registered.
    std::uniform_int_distribution<int> account(0, kClients * 4 / 3);
    std::uniform_int_distribution<int> contract(0, kContracts - 1);
    for (auto _ : state) {
        const ClientKey key = Account(account(random));
        OrderEntryLimit limits{};
        const int16_t registered = gLocalDB->ClientExists(key);
        const int16_t barred = gLocalDB->FindDebarredClient(key);
        const int16_t limited =
            gLocalDB->GetOrdEntLimValues(Limits(contract(random)), &limits, kSlot);
        if (registered == 0 || barred == -3 || limited != 0) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(limits);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(OrderEntryChecks)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
