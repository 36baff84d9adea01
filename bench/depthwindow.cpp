// The market-by-price window's broadcast on the GUI thread, offscreen: 1,000 only-MBP messages
// (7208) of four records each, one of them the window's contract with new best prices, handed to
// the broadcast relay as the broadcast network window hands them; the relay converts a copy,
// finds the shown window that shows the contract and posts it the message; the window converts
// it, fills its cells under a locked update and the changed cells are painted. Reported per
// message (seconds per message, shown with its SI prefix).
//
// Beside it, in the same run, the bare reference: the same bytes copied and converted, the
// window's record found and its ten levels and totals copied out. Both check what they end with.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_depthwindow

#include "bench/BenchDatabases.h"
#include "bench/BenchOnce.h"
#include "bench/WidgetBenchMain.h"
#include "comm/BcastRelayWnd.h"
#include "comm/BcastSubscriptionWnd.h"
#include "comm/NetworkSite.h"
#include "controls/GGrid.h"
#include "depth/DepthKit.h"
#include "depth/MBP.h"
#include "platform/win/MessageQueue.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "services/MbpRecords.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/WindowKinds.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kMessages = 1000;
constexpr int kRecords = 4;
constexpr int32_t kFirstToken = 1001;
constexpr int32_t kShown = kFirstToken + 1; // the window's contract: the second record
constexpr int kMarketCD = 1;

// The relay finds the market-by-price window by its kind.
class Site final : public CNetworkSite {
public:
    int KindWindows(int kind, win::HWND* out) const override {
        if (kind != kWndMBP || !window) return 0;
        out[0] = window;
        return 1;
    }
    win::HWND window = 0;
};

// What the depth windows publish, as the program's subscription site answers it.
class DepthSite final : public CSubscriptionSite {
public:
    bool IsVisible(win::HWND hwnd) const override {
        DepthKit::DepthContract c;
        return DepthKit::Find(hwnd, &c) && c.visible;
    }
    bool DepthContract(win::HWND hwnd, int32_t& token, int16_t& type) const override {
        DepthKit::DepthContract c;
        if (!DepthKit::Find(hwnd, &c) || c.token < 0) return false;
        token = c.token;
        type = c.bookType;
        return true;
    }
};

// Message n in wire order: four records, the shown contract's best prices moving with n.
std::vector<uint8_t> Message(int n) {
    std::vector<uint8_t> m(MbpLayout::kOnlyMbpFirst + kRecords * MbpLayout::kOnlyMbpRecordCD);
    MessageHeader h{};
    h.transCode = TransCode::OnlyMbpBcast;
    h.length = int16_t(m.size());
    std::memcpy(m.data(), &h, sizeof h);
    Wire::PutU16(m.data() + 40, kRecords);
    for (int i = 0; i < kRecords; ++i) {
        uint8_t* r = m.data() + MbpLayout::kOnlyMbpFirst + size_t(i) * MbpLayout::kOnlyMbpRecordCD;
        Wire::PutU32(r, uint32_t(kFirstToken + i));
        Wire::PutU16(r + 4, 1);
        Wire::PutU32(r + 8, uint32_t(1000 + n));
        Wire::PutU32(r + 12, uint32_t(745000000 + n * 25000));
        r[16] = '+';
        Wire::PutU32(r + 18, 740000000);
        Wire::PutU32(r + 30, 744000000);
        for (int level = 0; level < 10; ++level) {
            uint8_t* l = r + 56 + level * 12;
            const int32_t step = (level < 5 ? -level : level - 4) * 25000;
            Wire::PutU32(l, uint32_t(100 * (level + 1) + n % 7));
            Wire::PutU32(l + 4, uint32_t(745000000 + step + (n % 2) * 25000));
            Wire::PutU16(l + 8, uint16_t(1 + level));
        }
        double total = 1500 + n;
        std::memcpy(r + 180, &total, sizeof total);
        std::reverse(r + 180, r + 188);
        std::memcpy(r + 188, &total, sizeof total);
        std::reverse(r + 188, r + 196);
    }
    return m;
}

struct Stage {
    BenchDatabases files{"User7"};
    Site site;
    DepthSite depthSite;
    std::unique_ptr<CBcastRelayWnd> relay;
    std::unique_ptr<CMBP> window;
    std::vector<std::vector<uint8_t>> messages;

    Stage() {
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray("10:00:00"); }});
        StageFuturesAsset(744000000);
        for (int i = 0; i < kRecords; ++i)
            if (gLocalDB->UpdateContractFromHost(BenchFuture(kFirstToken, i), 0) != 0) std::abort();
        SetNetworkSite(&site);
        SetSubscriptionSite(&depthSite);
        relay = std::make_unique<win::Final<CBcastRelayWnd>>();
        relay->CreateHandle();
        window = std::make_unique<win::Final<CMBP>>();
        window->resize(640, 208);
        window->show();
        window->SetToken(kShown);
        window->InitBookType(1);
        ContractCriteria c{};
        c.token = kShown;
        std::strcpy(c.instrumentName, "FUTCUR");
        std::strcpy(c.symbol, "USDINR");
        window->SetContract(c, 1);
        window->SetPriceDecimals(4);
        site.window = window->GetSafeHwnd();
        for (int n = 0; n < kMessages; ++n)
            messages.push_back(Message(n));
        QCoreApplication::processEvents();
    }
    ~Stage() {
        SetSubscriptionSite(nullptr);
        SetNetworkSite(nullptr);
        ExchangeTime::SetClockInputs({});
    }
};

// Seconds per message over the run, from the real time the iterations took.
void PerMessage(benchmark::State& state, int count) {
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["per_message"] =
        benchmark::Counter(double(state.iterations()) * count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The shown contract's last price of message n, as the window writes it.
QString LastText(int n) {
    return QString::asprintf("%.4f", (745000000 + n * 25000) * 1e-7);
}

void BM_RelayWindowPaint(benchmark::State& state) {
    Stage& s = SharedFixture<Stage>();
    const int count = int(FixedCount(kMessages));
    CGGrid* last = s.window->Grid(CMBP::kGridC);
    CGGrid* buy = s.window->Grid(CMBP::kBuyGrid);
    int64_t painted = 0;
    for (auto _ : state) {
        buy->PaintedCellCount(true);
        for (int n = 0; n < count; ++n) {
            const std::vector<uint8_t>& m = s.messages[size_t(n)];
            BlockDescriptor* block = gHandler.CopyToMessageBuffer(m.data(), int(m.size()));
            const win::WPARAM wParam = (win::WPARAM(uint16_t(m.size())) << 16) | kMarketCD;
            win::SendMessage(s.relay->GetSafeHwnd(), Msg::HostMessage, wParam,
                             reinterpret_cast<win::LPARAM>(block));
            // The window's message, then the paint of its changed cells.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents();
        }
        painted += buy->PaintedCellCount(true);
        if (last->GetItemText(0, 3) != LastText(count - 1) || painted == 0)
            state.SkipWithError("the window did not show the last message");
    }
    PerMessage(state, count);
}
BENCHMARK(BM_RelayWindowPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bare reference: the same bytes copied, converted and the shown record's figures copied.
void BM_BareConvertAndCopy(benchmark::State& state) {
    Stage& s = SharedFixture<Stage>();
    const int count = int(FixedCount(kMessages));
    struct Figures {
        int32_t last;
        uint8_t levels[120];
        double totals[2];
    } shown{};
    for (auto _ : state) {
        for (int n = 0; n < count; ++n) {
            std::vector<uint8_t> m = s.messages[size_t(n)];
            if (!SwapOnlyMbpRecordsCD(m)) state.SkipWithError("refused");
            for (int i = 0; i < kRecords; ++i) {
                const uint8_t* r =
                    m.data() + MbpLayout::kOnlyMbpFirst + size_t(i) * MbpLayout::kOnlyMbpRecordCD;
                if (ReadAt<int32_t>(r) != kShown || ReadAt<int16_t>(r + 4) != 1) continue;
                shown.last = ReadAt<int32_t>(r + 12);
                std::memcpy(shown.levels, r + 56, sizeof shown.levels);
                std::memcpy(shown.totals, r + 180, sizeof shown.totals);
            }
            benchmark::DoNotOptimize(shown);
        }
        if (shown.last != 745000000 + (count - 1) * 25000)
            state.SkipWithError("the bare path did not take the last message");
    }
    PerMessage(state, count);
}
BENCHMARK(BM_BareConvertAndCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
