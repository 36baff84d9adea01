// The asset window's asset price broadcast (7213) on the GUI thread, offscreen: the message
// posted to the window as the routing posts it; the window converts its numbers, updates the
// row, writes the asset record in the local database, hands the message on to the open
// market-by-price windows (none here) and writes the changed cells. Reported per message.
//
// Beside it, in the same run, the bare reference: the same record written with WriteAssetInfo
// alone. Both check what they end with.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_assetwindow

#include "quotes/AssetWindow.h"
#include "bench/BenchDatabases.h"
#include "bench/BenchOnce.h"
#include "bench/WidgetBenchMain.h"
#include "controls/GGrid.h"
#include "platform/win/MessageQueue.h"
#include "protocol/MessageHeader.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"

#include <QCoreApplication>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kMessages = 200;
constexpr int32_t kAsset = 1;

// Message n: the asset's spot moving with n, header in local order, body as sent.
std::vector<uint8_t> Message(int n) {
    std::vector<uint8_t> m(CAssetRows::kValueLength);
    MessageHeader h{};
    h.transCode = TransCode::AssetValueBcast;
    h.length = int16_t(m.size());
    std::memcpy(m.data(), &h, sizeof h);
    Wire::PutU32(m.data() + 40, kAsset);
    Wire::PutU32(m.data() + 44, uint32_t(744000 + n));
    Wire::PutU32(m.data() + 48, uint32_t(746000 + n));
    Wire::PutU32(m.data() + 52, uint32_t(745000 + n));
    std::memcpy(m.data() + 66, "UNDCUR", 6);
    Wire::PutU32(m.data() + 72, 740000);
    return m;
}

struct Stage {
    BenchDatabases files{"User7"};
    std::unique_ptr<CAssetWindow> window;
    std::vector<std::vector<uint8_t>> messages;

    Stage() {
        StageFuturesAsset(744000000);
        window = std::make_unique<win::Final<CAssetWindow>>();
        window->resize(540, 20);
        window->show();
        for (int n = 0; n < kMessages; ++n)
            messages.push_back(Message(n));
        QCoreApplication::processEvents();
    }
};

void PerMessage(benchmark::State& state, int count) {
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["per_message"] =
        benchmark::Counter(double(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_AssetWindowBroadcast(benchmark::State& state) {
    Stage& s = SharedFixture<Stage>();
    const int count = int(FixedCount(kMessages));
    for (auto _ : state) {
        for (int n = 0; n < count; ++n) {
            const std::vector<uint8_t>& m = s.messages[size_t(n)];
            BlockDescriptor* block = gHandler.CopyToMessageBuffer(m.data(), int(m.size()));
            win::SendMessage(s.window->GetSafeHwnd(), Msg::HostMessage,
                             win::WPARAM(uint16_t(m.size())) << 16,
                             reinterpret_cast<win::LPARAM>(block));
            QCoreApplication::sendPostedEvents();
        }
        AssetRecord stored{};
        const int row = s.window->Rows().RowOf(kAsset);
        if (gLocalDB->ReadAssetInfo(kAsset, &stored) != 0 ||
            stored.dealPrice != 745000 + count - 1 || row < 0 ||
            s.window->Grid()->GetItemText(row, CAssetWindow::kSpot).isEmpty())
            state.SkipWithError("the window did not take the last message");
    }
    PerMessage(state, count);
}
BENCHMARK(BM_AssetWindowBroadcast)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bare reference: the record of each message written as it stands.
void BM_BareWriteAssetInfo(benchmark::State& state) {
    SharedFixture<Stage>();
    const int count = int(FixedCount(kMessages));
    for (auto _ : state) {
        for (int n = 0; n < count; ++n) {
            AssetRecord a{};
            a.token = kAsset;
            a.updateTime = n;
            a.dealPrice = 745000 + n;
            a.bidPrice = 744000 + n;
            a.askPrice = 746000 + n;
            a.closePrice = 740000;
            gLocalDB->WriteAssetInfo(a);
        }
        AssetRecord stored{};
        if (gLocalDB->ReadAssetInfo(kAsset, &stored) != 0 || stored.dealPrice != 745000 + count - 1)
            state.SkipWithError("the bare write did not take the last record");
    }
    PerMessage(state, count);
}
BENCHMARK(BM_BareWriteAssetInfo)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
