// The live options chain of 200 strikes (400 options of OPTCUR USDINR 29JAN2031) under broadcast,
// offscreen: a burst of 100 only-MBP messages (7208) of four records each, every option once with
// a new last price, posted to the broadcast relay on the program's broadcast thread; there the
// subscription window takes each record, computes the option's implied volatility and greeks
// and hands the message with its values to the chain on the GUI thread, which writes the
// changed cells; the burst ends when the last option's cells show the burst's price and the grid
// is painted. Reported per burst.
//
// Beside it, in the same run, the bare reference doing the same work straight: a thread of its
// own converting the same messages, computing each option's implied volatility and greeks with
// the same pricing functions from the same contract facts, and handing each message's values to
// the GUI thread, which writes the same cells' texts in a plain table of 200 rows and paints it.
// Both check the last option's price and that its volatility was shown.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_optionchainlive

#include "bench/BcastRelayStage.h"
#include "bench/BenchOnce.h"
#include "bench/WidgetBenchMain.h"
#include "comm/BcastRelayWnd.h"
#include "comm/BcastSubscriptionWnd.h"
#include "comm/NetworkSite.h"
#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "platform/registry/Registry.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "quotes/OptionChain.h"
#include "quotes/OptionChainPaint.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "services/MbpRecords.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/WindowKinds.h"
#include "tests/platform/WinTestSupport.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kLiveStrikes = 200;
constexpr int kLiveOptions = 2 * kLiveStrikes;
constexpr int kLiveRecords = 4; // records of a message
constexpr int kLiveMessages = kLiveOptions / kLiveRecords;
constexpr int32_t kLiveFirstToken = 40001;
constexpr int32_t kLiveFirstStrike = 700000000; // 70.0000, then a step of 0.25
constexpr int32_t kLiveStrikeStep = 2500000;
constexpr int32_t kLiveSpot = 800000000; // the asset's deal price, 80.0000
constexpr char kLiveUser[] = "User7";
const QDate kLiveExpiryDay(2031, 1, 29);

int32_t LiveExpiry() {
    return int32_t(QDate(1980, 1, 1).daysTo(kLiveExpiryDay) * 86400 + 52200);
}

int32_t StrikeOf(int option) {
    return kLiveFirstStrike + (option / 2) * kLiveStrikeStep;
}
bool IsCallOption(int option) {
    return option % 2 == 0;
}

// The option's last price of burst n: its value at expiry and a premium, moving with n.
int32_t LastOf(int option, int n) {
    const int32_t strike = StrikeOf(option);
    const int32_t inside =
        std::max(0, IsCallOption(option) ? kLiveSpot - strike : strike - kLiveSpot);
    return inside + 50000000 + (n % 50) * 25000;
}

// Message m of burst n in wire order: options 4m to 4m+3.
std::vector<uint8_t> LiveMessage(int m, int n) {
    std::vector<uint8_t> bytes(MbpLayout::kOnlyMbpFirst +
                               kLiveRecords * MbpLayout::kOnlyMbpRecordCD);
    MessageHeader h{};
    h.transCode = TransCode::OnlyMbpBcast;
    h.length = int16_t(bytes.size());
    std::memcpy(bytes.data(), &h, sizeof h);
    Wire::PutU16(bytes.data() + 40, kLiveRecords);
    for (int i = 0; i < kLiveRecords; ++i) {
        const int option = m * kLiveRecords + i;
        uint8_t* r =
            bytes.data() + MbpLayout::kOnlyMbpFirst + size_t(i) * MbpLayout::kOnlyMbpRecordCD;
        const int32_t last = LastOf(option, n);
        Wire::PutU32(r, uint32_t(kLiveFirstToken + option));
        Wire::PutU16(r + 4, 1);
        Wire::PutU32(r + 8, uint32_t(1000 + n));
        Wire::PutU32(r + 12, uint32_t(last));
        r[16] = '+';
        for (int level = 0; level < 10; ++level) {
            uint8_t* l = r + 56 + level * 12;
            const int32_t step = (level < 5 ? -(level + 1) : level - 4) * 25000;
            Wire::PutU32(l, uint32_t(100 * (level + 1)));
            Wire::PutU32(l + 4, uint32_t(last + step));
            Wire::PutU16(l + 8, uint16_t(1 + level));
        }
        Wire::PutU32(r + 198, uint32_t(last - 100000));
    }
    return bytes;
}

// The subscription window's view of the program: the chain is visible and the volatility and
// greeks switches are on.
class LiveSite final : public CSubscriptionSite {
public:
    bool IsVisible(win::HWND) const override { return true; }
    int32_t ExchangeInterestRate() const override { return 600; }
    bool ImpliedVolatilityOn() const override { return true; }
    bool GreeksOn() const override { return true; }
};

struct Stage {
    Stage() : databases(kLiveUser) {
        qputenv("ZOVA_REGISTRY", registry.filePath(QStringLiteral("registry.reg")).toLocal8Bit());
        StageBroadcastSession(kLiveSpot);
        SetSubscriptionSite(&site);
        InstrumentRecord option{};
        option.instrumentId = 1001;
        SetFieldText(option.instrumentName, "OPTCUR");
        if (gLocalDB->WriteInstrumentRecord(1001, option, 0) != 0) std::abort();
        ContractRecord future = BenchFuture(kLiveFirstToken - 1, 0);
        future.expiryDate = LiveExpiry();
        if (gLocalDB->UpdateContractFromHost(future, 0) != 0) std::abort();
        for (int i = 0; i < kLiveOptions; ++i) {
            ContractRecord c = BenchFuture(kLiveFirstToken, i);
            SetFieldText(c.instrumentName, "OPTCUR");
            c.expiryDate = LiveExpiry();
            c.strikePrice = StrikeOf(i);
            SetFieldText(c.optionType, IsCallOption(i) ? "CE" : "PE");
            c.lastTradingDate = c.expiryDate - 86400;
            if (gLocalDB->UpdateContractFromHost(c, 0) != 0) std::abort();
            contracts.push_back(c);
        }
        gHandler.AddContractDecimals(kLiveFirstToken, "USDINR", 4);

        if (!relayThread.Start(windows)) std::abort();
        screen.resize(1000, 700);
        chain = std::make_unique<win::Final<COptionChain>>();
        chain->setParent(&screen);
        chain->setGeometry(0, 0, 1000, 700);
        chain->CreateHandle();
        windows.Add(kWndOptionChain, chain.get());
        screen.show();
        if (chain->ShowView(0, nullptr) != 1) std::abort();
        chain->HeaderEdit(COptionChain::kSymbolEdit)->setText(QStringLiteral("USDINR"));
        chain->HeaderEdit(COptionChain::kExpiryEdit)->setText(QStringLiteral("29JAN2031"));
        if (chain->BuildChain(QString(), QString(), 0) != COptionChain::kBuilt) std::abort();
        QCoreApplication::processEvents();
        wintest::PumpUntil([this] { return Subscribed(); }, 20000);
        ready = Subscribed() && chain->Grid()->GetRowCount() == uint32_t(kLiveStrikes);
    }
    ~Stage() {
        windows.Forget();
        if (chain) chain->DestroyHandle();
        chain.reset();
        relayThread.Stop();
        SetNetworkSite(nullptr);
        SetSubscriptionSite(nullptr);
        ExchangeTime::SetClockInputs({});
        // Settings not written yet go to the stage's file now, not at the exit, which would
        // make its folder again.
        zreg::RegFlushKey(zreg::HKEY_CURRENT_USER);
    }
    bool Subscribed() { return relayThread.Subscribed(kLiveFirstToken, kLiveOptions); }

    QTemporaryDir registry;
    BenchDatabases databases;
    LiveSite site;
    std::vector<ContractRecord> contracts;
    WindowsByKind windows;
    BcastRelayThread relayThread{kLiveUser};
    QWidget screen;
    std::unique_ptr<COptionChain> chain;
    bool ready = false;
};

// The price text a cell shows.
QString LivePriceText(int32_t price) {
    return QString::asprintf("%.4f", price * 1e-7);
}

// Waits on the GUI thread until `done`, for at most ten seconds.
template <class Done> bool RunUntil(Done done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

void BM_ChainBurstToPaint(benchmark::State& state) {
    Stage& s = SharedFixture<Stage>();
    if (!s.ready) {
        state.SkipWithError("the chain was not subscribed");
        return;
    }
    CGGrid* grid = s.chain->Grid();
    const int lastOption = kLiveOptions - 1;
    const int lastRow = lastOption / 2;
    const ChainSideColumns& lastSide = IsCallOption(lastOption) ? kCallColumns : kPutColumns;
    const win::HWND relay = s.relayThread.relay->GetSafeHwnd();
    int n = 0;
    for (auto _ : state) {
        ++n;
        std::vector<std::vector<uint8_t>> burst;
        state.PauseTiming();
        for (int m = 0; m < kLiveMessages; ++m)
            burst.push_back(LiveMessage(m, n));
        const QString expected = LivePriceText(LastOf(lastOption, n));
        state.ResumeTiming();
        for (const std::vector<uint8_t>& m : burst) {
            BlockDescriptor* block = gHandler.CopyToMessageBuffer(m.data(), int(m.size()));
            const win::WPARAM wParam = (win::WPARAM(uint16_t(m.size())) << 16) | kMarketCD;
            win::PostMessage(relay, Msg::HostMessage, wParam, reinterpret_cast<win::LPARAM>(block));
        }
        const bool shown =
            RunUntil([&] { return grid->GetItemText(lastRow, lastSide.lastPrice) == expected; });
        grid->viewport()->repaint();
        if (!shown || grid->GetItemText(lastRow, lastSide.volatility).isEmpty()) {
            state.SkipWithError("the chain did not show the burst");
            break;
        }
    }
    state.counters["options"] = kLiveOptions;
}
BENCHMARK(BM_ChainBurstToPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- the bare reference ---

// An option's figures of one record, as the bare thread hands them to the table.
struct LiveFigures {
    int row = 0;
    bool call = true;
    int32_t last = 0, change = 0, traded = 0, bidQuantity = 0, bid = 0, offerQuantity = 0,
            offer = 0;
    double volatility = 0;
    CGlobalHandler::GreekValues greeks{};
};

// What the bare thread knows of an option, read once from the contract records.
struct LiveFacts {
    int row = 0;
    bool call = true;
    double strike = 0;
    int32_t strikeUnits = 0; // in units of 1e-7
    double years = 0;
};

// The bare thread: takes messages, converts them, prices their options and hands the figures
// of each message to the GUI thread.
class BareChainThread {
public:
    BareChainThread(QObject* gui, std::function<void(std::vector<LiveFigures>)> show,
                    const std::vector<ContractRecord>& contracts)
        : m_gui(gui), m_show(std::move(show)) {
        const double today = double(QDate(1980, 1, 1).daysTo(QDate::currentDate()));
        for (std::size_t i = 0; i < contracts.size(); ++i) {
            const ContractRecord& c = contracts[i];
            LiveFacts f;
            f.row = int(i / 2);
            f.call = FieldText(c.optionType) == "CE";
            f.strike = c.strikePrice * 1e-7;
            f.strikeUnits = c.strikePrice;
            f.years = std::max(1.0 / 365, (c.expiryDate / 86400 - today) / 365);
            m_facts[c.token] = f;
        }
        m_thread = std::thread([this] { Run(); });
    }
    ~BareChainThread() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    void Post(std::vector<uint8_t> message) {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(message));
        }
        m_wake.notify_one();
    }

private:
    void Run() {
        for (;;) {
            std::vector<uint8_t> m;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
                if (m_stop) return;
                m = std::move(m_queue.front());
                m_queue.pop_front();
            }
            if (!SwapOnlyMbpRecordsCD(m)) continue;
            std::vector<LiveFigures> figures;
            const int count = ReadAt<int16_t>(m.data() + 40);
            for (int i = 0; i < count; ++i) {
                const uint8_t* r =
                    m.data() + MbpLayout::kOnlyMbpFirst + size_t(i) * MbpLayout::kOnlyMbpRecordCD;
                const auto facts = m_facts.find(ReadAt<int32_t>(r));
                if (facts == m_facts.end() || ReadAt<int16_t>(r + 4) != 1) continue;
                const LiveFacts& f = facts->second;
                LiveFigures& out = figures.emplace_back();
                out.row = f.row;
                out.call = f.call;
                out.traded = ReadAt<int32_t>(r + 8);
                out.last = ReadAt<int32_t>(r + 12);
                out.change = out.last - ReadAt<int32_t>(r + 198);
                // The depth's levels stay as they travel.
                out.bidQuantity = int32_t(Wire::GetU32(r + 56));
                out.bid = int32_t(Wire::GetU32(r + 60));
                out.offerQuantity = int32_t(Wire::GetU32(r + 116));
                out.offer = int32_t(Wire::GetU32(r + 120));
                const double S = kLiveSpot * 1e-7, P = out.last * 1e-7, rate = 0.06;
                const double sigma =
                    f.call ? gHandler.ImpliedVolatilityCall(S, f.strike, rate, f.years, P)
                           : gHandler.ImpliedVolatilityPut(S, f.strike, rate, f.years, P);
                out.volatility = sigma * 100;
                gHandler.OptionGreeks(sigma, rate, S, f.strikeUnits, f.years, f.call ? "CE" : "PE",
                                      out.greeks);
            }
            QMetaObject::invokeMethod(
                m_gui,
                [this, figures = std::move(figures)]() mutable { m_show(std::move(figures)); },
                Qt::QueuedConnection);
        }
    }

    QObject* m_gui;
    std::function<void(std::vector<LiveFigures>)> m_show;
    std::unordered_map<int32_t, LiveFacts> m_facts;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::vector<uint8_t>> m_queue;
    bool m_stop = false;
    std::thread m_thread;
};

void BM_BareChainBurstToPaint(benchmark::State& state) {
    Stage& s = SharedFixture<Stage>();
    QTableWidget table(kLiveStrikes, 19);
    for (int r = 0; r < kLiveStrikes; ++r)
        for (int c = 0; c < 19; ++c)
            table.setItem(r, c, new QTableWidgetItem);
    table.resize(1000, 700);
    table.show();
    QCoreApplication::processEvents();
    const auto set = [&table](int row, int column, const QString& text) {
        QTableWidgetItem* item = table.item(row, column);
        if (item->text() != text) item->setText(text);
    };
    BareChainThread bare(
        &table,
        [&](std::vector<LiveFigures> figures) {
            for (const LiveFigures& f : figures) {
                const ChainSideColumns& c = f.call ? kCallColumns : kPutColumns;
                set(f.row, c.lastPrice, LivePriceText(f.last));
                set(f.row, c.change, LivePriceText(f.change));
                set(f.row, c.tradedQuantity, QString::number(f.traded));
                set(f.row, c.bidQuantity, QString::number(f.bidQuantity));
                set(f.row, c.bidPrice, LivePriceText(f.bid));
                set(f.row, c.offerPrice, LivePriceText(f.offer));
                set(f.row, c.offerQuantity, QString::number(f.offerQuantity));
                if (f.volatility > 0)
                    set(f.row, c.volatility, QString::asprintf("%.2f", f.volatility));
            }
        },
        s.contracts);
    const int lastOption = kLiveOptions - 1;
    const ChainSideColumns& lastSide = IsCallOption(lastOption) ? kCallColumns : kPutColumns;
    QTableWidgetItem* lastCell = table.item(lastOption / 2, lastSide.lastPrice);
    int n = 0;
    for (auto _ : state) {
        ++n;
        std::vector<std::vector<uint8_t>> burst;
        state.PauseTiming();
        for (int m = 0; m < kLiveMessages; ++m)
            burst.push_back(LiveMessage(m, n));
        const QString expected = LivePriceText(LastOf(lastOption, n));
        state.ResumeTiming();
        for (std::vector<uint8_t>& m : burst)
            bare.Post(std::move(m));
        const bool shown = RunUntil([&] { return lastCell->text() == expected; });
        table.viewport()->repaint();
        if (!shown || table.item(lastOption / 2, lastSide.volatility)->text().isEmpty()) {
            state.SkipWithError("the bare table did not show the burst");
            break;
        }
    }
    state.counters["options"] = kLiveOptions;
}
BENCHMARK(BM_BareChainBurstToPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
