// The look-ups order entry makes for every order before it is sent, each the full shape of a
// read (lock "r", find, free): the typed account in the client master and among the debarred
// clients, and the price limits of the order's contract. On a common database holding 20,000
// clients of four trading members and 5,000 debarred clients, and an individual database
// holding the limits of 2,000 contracts; the accounts and contracts are taken in a fixed random
// order, a quarter of the accounts unknown. Beside it the bare reference: the same keyed reads of
// the same rows on bare SQLite tables laid out as the local databases lay them out (a common and
// an individual database, each a connection of its own), every answer checked.

#include "bench/BareTables.h"
#include "bench/BenchDatabases.h"
#include "platform/db/DbEngine.h"
#include "protocol/FieldText.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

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

// The accounts and contracts typed, in the same fixed random order for both benchmarks.
class Typed {
public:
    int Account() { return m_account(m_random); }
    int Contract() { return m_contract(m_random); }

private:
    std::mt19937 m_random{5};
    // A quarter of the accounts typed are not registered.
    std::uniform_int_distribution<int> m_account{0, kClients * 4 / 3};
    std::uniform_int_distribution<int> m_contract{0, kContracts - 1};
};

// What ClientExists and FindDebarredClient answer for an account they find, and for one missing.
constexpr int16_t kOrderEntryFound = -5;
constexpr int16_t kOrderEntryMissing = DbResult::kFailed;

bool Registered(int i) {
    return i < kClients;
}
bool Barred(int i) {
    return i < kClients && i % kDebarredEvery == 0;
}
bool LimitsRead(const OrderEntryLimit& l) {
    return l.buyMinimum == 700000000 && l.sellMinimum == 700000000 && l.buyMaximum == 800000000 &&
           l.sellMaximum == 800000000 && l.checkFlag == 1;
}

void OrderEntryChecks(benchmark::State& state) {
    Db();
    Typed typed;
    for (auto _ : state) {
        const int i = typed.Account();
        const ClientKey key = Account(i);
        OrderEntryLimit limits{};
        const int16_t registered = gLocalDB->ClientExists(key);
        const int16_t barred = gLocalDB->FindDebarredClient(key);
        const int16_t limited =
            gLocalDB->GetOrdEntLimValues(Limits(typed.Contract()), &limits, kSlot);
        if (registered != (Registered(i) ? kOrderEntryFound : kOrderEntryMissing) ||
            barred != (Barred(i) ? kOrderEntryFound : kOrderEntryMissing) || limited != 0 ||
            !LimitsRead(limits))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(limits);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(OrderEntryChecks)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BareSqliteChecks(benchmark::State& state) {
    zdb::DbSchema common, individual;
    std::string error;
    if (!common.Load((SourcePath("resources/db/") + DbFiles::kCommonSchema).toStdString(),
                     &error) ||
        !individual.Load((SourcePath("resources/db/") + DbFiles::kIndividualSchema).toStdString(),
                         &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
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
    std::vector<OrderEntryLimit> limits;
    for (int i = 0; i < kContracts; ++i) {
        OrderEntryLimit l = LimitRecordOf(Limits(i));
        l.buyMinimum = l.sellMinimum = 700000000;
        l.buyMaximum = l.sellMaximum = 800000000;
        l.checkFlag = 1;
        limits.push_back(l);
    }
    // The clients and the debarred clients in the common database, the limits in the user's.
    BareLookups commonDb(common), userDb(individual);
    commonDb.Fill(ComRec::CLIENT, clients);
    commonDb.Fill(ComRec::DEBARRED_CLIENT, debarred);
    userDb.Fill(IdvRec::ORDER_ENTRY_LIMIT, limits);
    const int client = commonDb.Lookup(ComRec::CLIENT, ComKey::CLIENT_ACC_MEMBER);
    const int barredClient =
        commonDb.Lookup(ComRec::DEBARRED_CLIENT, ComKey::DEBARRED_CLIENT_ACC_MEMBER);
    const int limit = userDb.Lookup(IdvRec::ORDER_ENTRY_LIMIT, IdvKey::ORDER_ENTRY_LIMIT_CONTRACT);
    if (!commonDb.Ok() || !userDb.Ok() || client < 0 || barredClient < 0 || limit < 0) {
        state.SkipWithError("the bare databases could not be made");
        return;
    }
    Typed typed;
    for (auto _ : state) {
        const int i = typed.Account();
        const ClientKey key = Account(i);
        OrderEntryLimit read{};
        const bool registered = commonDb.Find(client, key);
        const bool barred = commonDb.Find(barredClient, key);
        const bool limited = userDb.Find(limit, Limits(typed.Contract()), &read);
        if (registered != Registered(i) || barred != Barred(i) || !limited || !LimitsRead(read))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BareSqliteChecks)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
