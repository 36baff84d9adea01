// The broadcast path of the currency-derivatives market, from the datagram to the market watch
// and the database, against bare decompression of the same datagrams:
// - BroadcastPath: datagrams of four compressed 7208s (one record each, a subscribed future)
//   unpacked by the broadcast network window and routed to the inquiry store and the broadcast
//   relay; the relay hands them to the broadcast subscription window, which takes the records'
//   prices and change, computes their cost of carry and posts each to the market watch that
//   shows it; the inquiry store writes them to the common database, four to a transaction. The
//   queues are run dry every iteration.
// - DispatchPath: the same without the inquiry store (in the program it runs in a thread of its
//   own), so that the dispatch is measured apart from the database writes.
// - BareDecompress: lzo1x_decompress_safe and a copy of every record of the same datagrams.
// Records per second are the items of all three. The market watch here only counts what it is
// handed; bench_bcastcell follows a datagram to the real market watch's painted cell.

#include "bench/BenchDatabases.h"
#include "comm/BcastDelivery.h"
#include "comm/BcastNetworkWnd.h"
#include "comm/BcastRelayWnd.h"
#include "comm/BcastSubscriptionWnd.h"
#include "comm/HostUnpack.h"
#include "comm/NetworkSite.h"
#include "localdb/AssetRecords.h"
#include "localdb/BcastDBHandlers.h"
#include "localdb/SecurityRecords.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "services/MbpRecords.h"
#include "services/Messages.h"
#include "shell/RoutingTable.h"
#include "tools/hostsim/HostSimulator.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace {

constexpr int kRecords = 4; // 7208s in one datagram
constexpr int kContracts = 64;
constexpr int32_t kFirstToken = 35001;
constexpr int32_t kAsset = 1;
constexpr int kStream = 6;

// The market watch: counts what it is handed (a broadcast and the pictures of later ones that
// joined it while it was queued) and gives it back.
class Watch : public win::CMsgTarget {
public:
    Watch() {
        OnMessage(Msg::HostMessage, [this](win::WPARAM w, win::LPARAM l) {
            ++taken;
            if (const auto* delivery = reinterpret_cast<const BcastDelivery*>(w);
                delivery && delivery->joined)
                taken += int64_t(delivery->joined->Take().pictures.size());
            ReleaseDelivery(w, l);
            return win::LRESULT(0);
        });
    }
    int64_t taken = 0;
};

class Sites : public CNetworkSite, public CSubscriptionSite {
public:
    int KindWindows(int kind, win::HWND* out) const override {
        const auto it = windows.find(kind);
        if (it == windows.end()) return 0;
        out[0] = it->second;
        return 1;
    }
    int MarketWatchId(win::HWND hwnd) const override { return hwnd == watch ? 1 : 0; }
    std::map<int, win::HWND> windows;
    win::HWND watch = 0;
};

// One datagram of kRecords compressed 7208s for the contracts from `first` on.
QByteArray MakeDatagram(int first) {
    SimDatagram d;
    d.stream = kStream;
    for (int i = 0; i < kRecords; ++i) {
        QByteArray m(42 + int(MbpLayout::kOnlyMbpRecordCD), '\0');
        auto* b = reinterpret_cast<uint8_t*>(m.data());
        b[10] = uint8_t(TransCode::OnlyMbpBcast >> 8);
        b[11] = uint8_t(TransCode::OnlyMbpBcast & 0xFF);
        b[38] = uint8_t(m.size() >> 8);
        b[39] = uint8_t(m.size() & 0xFF);
        Wire::PutU16(b + 40, 1);
        uint8_t* r = b + 42;
        Wire::PutU32(r, uint32_t(kFirstToken + (first + i) % kContracts));
        Wire::PutU16(r + 4, 1);
        Wire::PutU32(r + 8, 1000);
        Wire::PutU32(r + 12, 835000000 + uint32_t(first + i));
        for (int level = 0; level < 10; ++level) {
            Wire::PutU32(r + 56 + level * 12, 10);
            Wire::PutU32(r + 60 + level * 12, 834000000 + uint32_t(level));
        }
        Wire::PutU32(r + 198, 830000000);
        d.records.append(SimRecord{SimMessage{m}, true});
    }
    return SimWire::Datagram(d);
}

// The databases with the contracts and their asset, and the windows of the path.
struct Stage {
    Stage() : databases("User7") {
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray(); }});
        AssetRecord asset{};
        asset.token = kAsset;
        asset.dealPrice = 830000000;
        asset.multiplier = 1000;
        if (gLocalDB->InitialiseAssetDB(asset, 0) != 0) std::abort();
        for (int i = 0; i < kContracts; ++i) {
            ContractRecord c{};
            c.token = kFirstToken + i;
            c.assetToken = kAsset;
            std::memcpy(c.instrumentName, "FUTCUR", 6);
            std::memcpy(c.symbol, "USDINR", 6);
            std::memcpy(c.optionType, "XX", 2);
            c.expiryDate = 2000000000 + i * 86400; // contracts differ by their key, not only token
            c.strikePrice = -1;
            if (gLocalDB->UpdateContractFromHost(c, 0) != 0) std::abort();
        }
        routes.Build();
        SetNetworkSite(&sites);
        SetSubscriptionSite(&sites);
        for (win::CMsgTarget* w :
             {static_cast<win::CMsgTarget*>(&watch), static_cast<win::CMsgTarget*>(&subscription),
              static_cast<win::CMsgTarget*>(&relay), static_cast<win::CMsgTarget*>(&store)})
            w->CreateHandle();
        sites.watch = watch.GetSafeHwnd();
        sites.windows = {{kMarketWatchKind, watch.GetSafeHwnd()},
                         {CBcastRelayWnd::kSubscriptionKind, subscription.GetSafeHwnd()},
                         {CBcastRelayWnd::kControlId, relay.GetSafeHwnd()},
                         {kInquiryStoreKind, store.GetSafeHwnd()}};
        for (int i = 0; i < kContracts; ++i) {
            SubscriptionRecord row;
            std::memcpy(row.optionType, "XX", 2);
            row.strike = -1;
            row.assetToken = kAsset;
            row.marketWatchId = 1;
            row.fromMarketWatch = 1;
            std::memcpy(row.instrument, "FUTCUR", 6);
            subscription.SubscribeContract(kFirstToken + i, row);
        }
        network = std::make_unique<win::Final<CBcastNetworkWnd>>(
            kMarketCD, routes.Tables(), 'S',
            BroadcastLinkProfile{QStringLiteral("UDP"), QStringLiteral("239.194.8.12"),
                                 QStringLiteral("20999"), QStringLiteral("127.0.0.1")},
            QByteArray("\x01\x06", 2));
        network->CreateHandle();
    }
    static constexpr int kMarketWatchKind = 7;
    static constexpr int kInquiryStoreKind = 16;
    static constexpr int kMarketCD = 1;

    BenchDatabases databases;
    TxRoutingTable routes;
    Sites sites;
    win::Final<Watch> watch;
    win::Final<CBcastSubscriptionWnd> subscription;
    win::Final<CBcastRelayWnd> relay;
    win::Final<CInqDBHandler> store;
    std::unique_ptr<win::Final<CBcastNetworkWnd>> network;
};

void RunPath(benchmark::State& state, bool withStore) {
    // Made once and kept until the program ends.
    static Stage& stage = *new Stage;
    const win::HWND store = stage.store.GetSafeHwnd();
    if (!withStore) stage.sites.windows.erase(Stage::kInquiryStoreKind);
    std::vector<QByteArray> datagrams;
    for (int i = 0; i < kContracts; i += kRecords)
        datagrams.push_back(MakeDatagram(i));
    size_t next = 0;
    for (auto _ : state) {
        const QByteArray& d = datagrams[next++ % datagrams.size()];
        const int64_t expected = stage.watch.taken + kRecords;
        HostUnpack::UnpackBroadcast(reinterpret_cast<const uint8_t*>(d.constData()), int(d.size()),
                                    kStream, *stage.network);
        while (stage.watch.taken < expected)
            QCoreApplication::processEvents();
    }
    // The store's batches are run out of the queue as well: none may be left behind.
    QCoreApplication::processEvents();
    state.SetItemsProcessed(state.iterations() * kRecords);
    if (withStore) state.counters["store batches"] = double(stage.store.BatchCount());
    stage.sites.windows[Stage::kInquiryStoreKind] = store;
}

void BroadcastPath(benchmark::State& state) {
    RunPath(state, true);
}
BENCHMARK(BroadcastPath);

void DispatchPath(benchmark::State& state) {
    RunPath(state, false);
}
BENCHMARK(DispatchPath);

void BareDecompress(benchmark::State& state) {
    std::vector<QByteArray> datagrams;
    for (int i = 0; i < kContracts; i += kRecords)
        datagrams.push_back(MakeDatagram(i));
    if (lzo_init() != LZO_E_OK) state.SkipWithError("lzo_init");
    uint8_t out[HostUnpack::kEntryMax];
    uint8_t copy[HostUnpack::kEntryMax];
    size_t next = 0;
    for (auto _ : state) {
        const QByteArray& d = datagrams[next++ % datagrams.size()];
        const auto* bytes = reinterpret_cast<const uint8_t*>(d.constData());
        int offset = 4;
        for (int i = 0; i < kRecords; ++i) {
            const int c = (bytes[offset] << 8) | bytes[offset + 1];
            lzo_uint length = sizeof out;
            if (lzo1x_decompress_safe(bytes + offset + 2, lzo_uint(c), out, &length, nullptr) !=
                    LZO_E_OK ||
                length != 8 + 42 + MbpLayout::kOnlyMbpRecordCD) {
                state.SkipWithError("a record did not unpack");
                return;
            }
            std::memcpy(copy, out, length);
            benchmark::DoNotOptimize(copy);
            offset += 2 + c;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BareDecompress);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
