// The reference-data part of a logon with full master data: the local-database update request
// goes out through the interactive network window and its TCP link to the exchange simulator,
// which streams 50,000 contracts (with the instruments, assets and broadcast map around them);
// each reply is routed back to the window on the main thread, where the sign-on handler writes
// it into the local database, until 1111 completes the logon. Beside it, in the same run, the
// bare database insert rate: the same contract records written straight through the local
// database object.

#include "bench/BenchDatabases.h"
#include "bench/BenchExchange.h"
#include "bench/WidgetBenchMain.h"
#include "comm/InteractiveNetworkWnd.h"
#include "comm/NetworkSite.h"
#include "localdb/ShellInputs.h"
#include "platform/win/MsgTarget.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/SignOnHandler.h"
#include "tests/platform/WinTestSupport.h"
#include "tools/hostsim/HostSimulator.h"

#include <QThread>
#include <QtEndian>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kContracts = 50000;
constexpr int kLogonKind = 1;
constexpr char kUserDb[] = "User1001";

// The handler of the benchmark: its requests go to the network window of the benchmark, and
// the completion is noted instead of told to a main frame.
class BenchHandler : public CSignOnHandler {
public:
    win::CMsgTarget* network = nullptr;
    bool completed = false;

protected:
    int PostRequest(const QByteArray& request, uint16_t subCode) override {
        return gHandler.PostDataMessage(network, Msg::SendRequest, subCode, request.constData(),
                                        int(request.size()));
    }
    void SendToMainFrame(win::UINT message, win::WPARAM) override {
        completed = completed || message == Msg::LogonComplete;
    }
    void PostToMainFrame(win::UINT, win::WPARAM) override {}
    void PostToBroadcastWindows(win::UINT, win::WPARAM) override {}
};

// The logon window's part: every routed reply goes to the handler.
class ReplyWindow : public win::CMsgTarget {
public:
    explicit ReplyWindow(CSignOnHandler& handler) {
        OnMessage(Msg::HostMessage, [&handler](win::WPARAM w, win::LPARAM block) {
            uint8_t* data = nullptr;
            if (gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) && data)
                handler.OnReply(QByteArrayView(data, win::HIWORD(w)));
            gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
            return 0;
        });
    }
};

class Site : public CNetworkSite {
public:
    int KindWindows(int kind, win::HWND* out) const override {
        if (kind != kLogonKind || !logon) return 0;
        out[0] = logon;
        return 1;
    }
    win::HWND logon = 0;
};

// The simulator with a logon script of full master data.
struct Exchange : BenchExchange {
    Exchange()
        : BenchExchange([](CHostSimulator& sim) {
              auto script = std::make_unique<SimLogon>();
              script->Parse(QStringLiteral("user 1001 ZOVA1 Dealer#1 0 active\n"
                                           "contracts %1\n"
                                           "instrument 201 FUTCUR \"Currency futures\"\n"
                                           "asset 1 USDINR 4 1000\n"
                                           "bcastmap \"US DOLLAR\" USDINR 1\n")
                                .arg(kContracts),
                            QStringLiteral("bench"), nullptr);
              sim.SetLogon(std::move(script));
          }) {}
};

// The databases of one run; the user's individual database is the one the handler writes.
struct Databases {
    Databases() : databases(kUserDb) {
        LocalDbShell::Inputs in;
        in.openIndividualDatabase = [](int) { return 1; };
        LocalDbShell::SetInputs(std::move(in));
    }
    ~Databases() {
        LocalDbShell::SetInputs({});
        gLocalDB->CloseDatabase(1, nullptr);
        gLocalDB->CloseDatabase(-1, nullptr);
        gLocalDB->TermTransactionFileService();
        delete gLocalDB;
        gLocalDB = nullptr;
    }
    BenchDatabases databases;
};

void LogonWithFullMasterData(benchmark::State& state) {
    const TxRouteEntry entries[] = {
        {1111, 1u << (kLogonKind + 1), 1}, {7305, 1u << (kLogonKind + 1), 1},
        {7307, 1u << (kLogonKind + 1), 1}, {7308, 1u << (kLogonKind + 1), 1},
        {7324, 1u << (kLogonKind + 1), 1}, {7325, 1u << (kLogonKind + 1), 1},
        {7326, 1u << (kLogonKind + 1), 1}};
    TxRouteTables routes;
    routes.tables[0] = std::span<const TxRouteEntry>(entries);
    for (auto _ : state) {
        state.PauseTiming();
        auto exchange = std::make_unique<Exchange>();
        auto databases = std::make_unique<Databases>();
        BenchHandler handler;
        win::Final<ReplyWindow> logon(handler);
        logon.CreateHandle();
        Site site;
        site.logon = logon.GetSafeHwnd();
        SetNetworkSite(&site);
        wintest::Worker network;
        network.Start();
        std::unique_ptr<CInteractiveNetworkWnd> window;
        network.Run([&] {
            window =
                CreateInteractiveNetworkWnd(1, routes,
                                            {QStringLiteral("TCP"), QStringLiteral("127.0.0.1"),
                                             QString::number(exchange->port), QString()});
        });
        handler.network = window.get();
        state.ResumeTiming();

        handler.SendDbUpdateRequest();
        wintest::PumpUntil([&] { return handler.completed; }, 120000);

        state.PauseTiming();
        ContractRecord last{};
        if (!handler.completed || gLocalDB->GetSecRecordByToken(1000 + kContracts, &last) != 0)
            state.SkipWithError("the logon did not store every contract");
        network.Run([&] { window.reset(); });
        SetNetworkSite(nullptr);
        databases.reset();
        exchange.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kContracts);
}
BENCHMARK(LogonWithFullMasterData)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The same contract records written straight into the common database: each in a transaction
// of its own (argument 0), or all in one (argument 1).
void BareContractInserts(benchmark::State& state) {
    const bool oneTransaction = state.range(0) != 0;
    std::vector<ContractRecord> records;
    for (int i = 0; i < kContracts; ++i) {
        const QByteArray m = SimLogon::ContractUpdate(i, 1400000000);
        ContractRecord c{};
        c.token = 1001 + i;
        c.assetToken = 1;
        std::memcpy(c.instrumentName, "FUTCUR", 7);
        std::memcpy(c.symbol, "USDINR", 7);
        std::memcpy(c.series, "XX", 3);
        c.expiryDate = qFromBigEndian<int32_t>(m.constData() + 62);
        c.strikePrice = -1;
        std::memcpy(c.optionType, "XX", 3);
        c.regularLot = 1;
        c.tickSize = 25000;
        records.push_back(c);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto databases = std::make_unique<Databases>();
        AssetRecord asset{};
        asset.token = 1;
        std::memcpy(asset.name, "USDINR", 7);
        gLocalDB->InitialiseAssetDB(asset, 0);
        state.ResumeTiming();
        if (oneTransaction) gLocalDB->BeginTransactions(-1);
        for (const ContractRecord& c : records)
            gLocalDB->UpdateContractFromHost(c, 0);
        if (oneTransaction && gLocalDB->EndTransactions(-1) != 0)
            state.SkipWithError("the transaction was not committed");
        state.PauseTiming();
        databases.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kContracts);
}
BENCHMARK(BareContractInserts)
    ->ArgName("oneTransaction")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
