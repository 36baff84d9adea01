// Opening a market-by-price window, from the dealer's request to the first painted picture:
// the inquiry of a contract whose latest picture the broadcast store holds (the contract and its
// asset looked up, the picture read from the local database), a free market-by-price window of
// the two the program keeps hidden taken and shown, the answer posted to it, the window reading
// the contract, its code and its instrument, writing every cell, and painting. Two contracts
// with pictures of their own take turns, so that each opening changes what the window shows;
// between openings (untimed) the window is hidden and given back, as a closed window is.
//
// Beside it, in the same run, the bare reference doing the same work straight: the same six
// keyed reads (contract by token twice, asset, picture, contract by code, instrument by name) on
// bare SQLite tables of the same records laid out as the local database lays them out, the same
// cells' texts made and set in plain tables of the window's grids, the window shown and the events
// run until its depth table is painted (the program's: until its buy depth grid is).
// Both check the last price and the best buy price they show.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_depthopen

#include "bench/BareTables.h"
#include "bench/BenchDatabases.h"
#include "bench/WidgetBenchMain.h"
#include "controls/GGrid.h"
#include "depth/DepthWindows.h"
#include "depth/MBAWnd.h"
#include "depth/MBO.h"
#include "depth/MBP.h"
#include "inquiry/MboInquiryTask.h"
#include "inquiry/MbpInquiryTask.h"
#include "localdb/ContractFields.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "services/MbpRecords.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/WindowKinds.h"
#include "shell/ZPlusThread.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/support/SourceTree.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kDepthOpenFirstToken = 1001;
constexpr int kDepthOpenContracts = 2;
constexpr int16_t kDepthOpenBook = 1;

// The price of a level of the i-th contract's picture: five buy levels, then five sell levels.
int32_t LevelPrice(int i, int level) {
    return 745000000 + i * 250000 + (level < 5 ? -level : level - 4) * 25000;
}

// The picture the broadcast store holds for the i-th contract.
MktInfoRecord Picture(int i) {
    MktInfoRecord r{};
    r.token = kDepthOpenFirstToken + i;
    r.bookType = kDepthOpenBook;
    r.volumeTradedToday = 120000 + i;
    r.lastTradedPrice = 745000000 + i * 250000;
    r.netChangeIndicator = '+';
    r.averageTradePrice = 744500000;
    r.closingPrice = 740000000;
    r.openingPrice = 741000000;
    r.highPrice = 746000000;
    r.lowPrice = 739000000;
    // The levels as they travel, as the store keeps them.
    for (int level = 0; level < 10; ++level) {
        auto* l = reinterpret_cast<uint8_t*>(&r.levels[level]);
        Wire::PutU32(l, uint32_t(100 * (level + 1) + i));
        Wire::PutU32(l + 4, uint32_t(LevelPrice(i, level)));
        Wire::PutU16(l + 8, uint16_t(1 + level));
    }
    const double totals[2] = {1500.0 + i, 1700.0 + i};
    std::memcpy(r.totals, totals, sizeof totals);
    return r;
}

ContractCriteria Criteria(int i) {
    ContractCriteria c{};
    c.token = kDepthOpenFirstToken + i;
    c.marketType[0] = 'N';
    std::strcpy(c.instrumentName, "FUTCUR");
    std::strcpy(c.symbol, "USDINR");
    std::strcpy(c.series, "XX");
    std::strcpy(c.bookType, "Regular Lot");
    return c;
}

// The texts the window shows for a price and the best buy price of the i-th picture.
QString PriceShown(int32_t price) {
    return QString::asprintf("%.4f", price * 1e-7);
}

// Runs the events until `painted`, for at most five seconds; false when it never was.
template <class Painted> bool RunUntilPainted(Painted painted) {
    QElapsedTimer timer;
    timer.start();
    while (!painted()) {
        if (timer.elapsed() > 5000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
    int paints = 0;
};

struct Stage {
    BenchDatabases files{"User7"};
    std::vector<ContractRecord> contracts;
    std::unique_ptr<CMBP> window;
    int slot = -1;

    Stage() {
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray("10:00:00"); }});
        StageFuturesAsset(744000000);
        for (int i = 0; i < kDepthOpenContracts; ++i) {
            ContractRecord c = BenchFuture(kDepthOpenFirstToken, i);
            SetFieldText(c.symbolCode, "USDINR");
            c.multiplier = 1000;
            contracts.push_back(c);
            const MktInfoRecord picture = Picture(i);
            if (gLocalDB->UpdateContractFromHost(c, 0) != 0 ||
                gLocalDB->UpdateMktInfo(c.token, MktInfoBook::Key(kDepthOpenBook), &picture, 1) !=
                    0)
                std::abort();
            gHandler.AddContractDecimals(c.token, "USDINR", 4);
        }
        CMbpInquiryTask::ResetWindowToggle();
        window = std::make_unique<win::Final<CMBP>>();
        window->resize(640, 208);
        slot = gApp.m_WindowKinds.Register(kWndMBP, window.get());
        if (slot < 0) std::abort();
        gApp.m_WindowKinds.SetFree(kWndMBP, slot, true);
        QCoreApplication::processEvents();
    }
    ~Stage() {
        gApp.m_WindowKinds.Unregister(kWndMBP, slot);
        window.reset();
        ExchangeTime::SetClockInputs({});
    }
    // The window closed: hidden and free for the next opening.
    void Close() {
        window->hide();
        gApp.m_WindowKinds.SetFree(kWndMBP, slot, true);
        CMbpInquiryTask::ResetWindowToggle();
    }
};

void BM_OpenMarketByPrice(benchmark::State& state) {
    Stage& s = SharedFixture<Stage>();
    CGGrid* last = s.window->Grid(CMBP::kGridC);
    CGGrid* buy = s.window->Grid(CMBP::kBuyGrid);
    int n = 0;
    for (auto _ : state) {
        const int i = n++ % kDepthOpenContracts;
        buy->PaintedCellCount(true);
        CMbpInquiryTask task;
        task.m_nInquiryKind = 0;
        int local = 0;
        if (task.Start(Criteria(i), &local) != 1 || local != 1) {
            state.SkipWithError("the inquiry did not start");
            break;
        }
        // What the window's frame does as the task shows it; then the answer, and the events
        // until the depth is painted.
        s.window->show();
        const bool painted = RunUntilPainted([buy] { return buy->PaintedCellCount(false) > 0; });
        state.PauseTiming();
        const MktInfoRecord picture = Picture(i);
        const bool shown = painted &&
                           last->GetItemText(0, 3) == PriceShown(picture.lastTradedPrice) &&
                           buy->GetItemText(0, 2) == PriceShown(LevelPrice(i, 0));
        s.Close();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("the window did not show the picture");
            break;
        }
    }
}
BENCHMARK(BM_OpenMarketByPrice)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The bare window: plain tables in the places and sizes of the window's grids, without headers
// or scroll bars, as the grids show them.
class BareDepthWindow : public QWidget {
public:
    BareDepthWindow() {
        const int tops[4] = {2, 19, 36, 53};
        for (int i = 0; i < 4; ++i)
            summary[i] = Table(1, 5, QRect(10, tops[i], 620, 16));
        depth = Table(5, 6, QRect(10, 85, 620, 82));
        totals = Table(1, 4, QRect(10, 169, 620, 16));
        resize(640, 208);
    }
    static void Set(QTableWidget* t, int row, int column, const QString& text) {
        t->item(row, column)->setText(text);
    }
    QTableWidget* summary[4]{};
    QTableWidget* depth = nullptr;
    QTableWidget* totals = nullptr;

private:
    QTableWidget* Table(int rows, int columns, const QRect& place) {
        auto* t = new QTableWidget(rows, columns, this);
        t->setGeometry(place);
        t->horizontalHeader()->hide();
        t->verticalHeader()->hide();
        t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        t->verticalHeader()->setDefaultSectionSize(place.height() / rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                t->setItem(r, c, new QTableWidgetItem);
        return t;
    }
};

struct BareStage {
    zdb::DbSchema schema;
    std::unique_ptr<BareLookups> db;
    int byToken = -1, byCode = -1, asset = -1, picture = -1, instrument = -1;

    explicit BareStage(const Stage& stage) {
        std::string error;
        if (!schema.Load(SourcePath("resources/db/ComZovaCDDB.dbd").toStdString(), &error)) return;
        db = std::make_unique<BareLookups>(schema);
        AssetRecord a{};
        a.token = 1;
        a.dealPrice = 744000000;
        SetFieldText(a.name, "USDINR");
        InstrumentRecord future{};
        future.instrumentId = 201;
        SetFieldText(future.instrumentName, "FUTCUR");
        std::vector<MktInfoRecord> pictures;
        for (int i = 0; i < kDepthOpenContracts; ++i)
            pictures.push_back(Picture(i));
        db->Fill(ComRec::SECURITY, stage.contracts);
        db->Fill(ComRec::ASSET, std::vector<AssetRecord>{a});
        db->Fill(ComRec::INSTRUMENT, std::vector<InstrumentRecord>{future});
        db->Fill(ComRec::MKT_INFO, pictures);
        byToken = db->Lookup(ComRec::SECURITY, ComKey::SECURITY_TOKEN);
        byCode = db->Lookup(ComRec::SECURITY, ComKey::SECURITY_CODE);
        asset = db->Lookup(ComRec::ASSET, ComKey::ASSET_TOKEN);
        picture = db->Lookup(ComRec::MKT_INFO, ComKey::MKT_INFO_TOKEN_BOOK);
        instrument = db->Lookup(ComRec::INSTRUMENT, ComKey::INSTRUMENT_NAME);
    }
    bool Ok() const {
        return db && db->Ok() && byToken >= 0 && byCode >= 0 && asset >= 0 && picture >= 0 &&
               instrument >= 0;
    }
};

QString Number(double value) {
    return QString::number(value, 'f', 0);
}

void BM_BareOpenMarketByPrice(benchmark::State& state) {
    Stage& stage = SharedFixture<Stage>();
    BareStage bare(stage);
    if (!bare.Ok()) {
        state.SkipWithError("the bare database could not be made");
        return;
    }
    BareDepthWindow window;
    PaintCounter paints;
    window.depth->viewport()->installEventFilter(&paints);
    QCoreApplication::processEvents();
    BareLookups& db = *bare.db;
    int n = 0;
    for (auto _ : state) {
        const int i = n++ % kDepthOpenContracts;
        const int32_t token = kDepthOpenFirstToken + i;
        // The request: the contract, its asset and the stored picture.
        ContractRecord contract{}, again{}, byCode{};
        AssetRecord asset{};
        MktInfoRecord picture{};
        const MktInfoKey key{token, kDepthOpenBook, 0};
        bool read = db.Find(bare.byToken, token, &contract) &&
                    db.Find(bare.asset, contract.assetToken, &asset) &&
                    db.Find(bare.picture, key, &picture);
        // The window: the contract again, by its code, and its instrument.
        char code[sizeof contract.symbolCode] = {};
        SetFieldText(code, FieldText(contract.symbolCode));
        InstrumentName name{};
        SetFieldText(name.name, FieldText(contract.instrumentName));
        InstrumentRecord instrument{};
        read = read && db.Find(bare.byToken, token, &again) &&
               db.Find(bare.byCode, code, &byCode) && db.Find(bare.instrument, name, &instrument);
        if (!read) {
            state.SkipWithError("a record was not read");
            break;
        }
        // The cells.
        QTableWidget** summary = window.summary;
        BareDepthWindow::Set(summary[0], 0, 0, QStringLiteral("MBP as of  10:00:00"));
        BareDepthWindow::Set(summary[0], 0, 1, QStringLiteral("N"));
        BareDepthWindow::Set(summary[0], 0, 2,
                             QString::fromLatin1(FieldText(again.instrumentName)));
        BareDepthWindow::Set(summary[0], 0, 3, QString::fromLatin1(FieldText(again.symbol)));
        BareDepthWindow::Set(summary[0], 0, 4, QStringLiteral("  "));
        BareDepthWindow::Set(summary[1], 0, 1,
                             QDateTime::fromSecsSinceEpoch(again.expiryDate + 315532800, Qt::UTC)
                                 .toString(QStringLiteral("ddMMMyyyy"))
                                 .toUpper());
        BareDepthWindow::Set(summary[1], 0, 2, QStringLiteral("    "));
        BareDepthWindow::Set(summary[1], 0, 3, QStringLiteral("  "));
        BareDepthWindow::Set(summary[1], 0, 4, QStringLiteral("RL"));
        BareDepthWindow::Set(summary[2], 0, 0, QStringLiteral(" "));
        BareDepthWindow::Set(summary[2], 0, 1, PriceShown(picture.highPrice));
        BareDepthWindow::Set(summary[2], 0, 2, PriceShown(picture.lowPrice));
        BareDepthWindow::Set(summary[2], 0, 3, PriceShown(picture.lastTradedPrice));
        BareDepthWindow::Set(summary[2], 0, 4, PriceShown(asset.dealPrice));
        BareDepthWindow::Set(summary[3], 0, 0, QString(QLatin1Char(picture.netChangeIndicator)));
        BareDepthWindow::Set(
            summary[3], 0, 1,
            QString::asprintf("%.2f", double(picture.lastTradedPrice - picture.closingPrice) /
                                          picture.closingPrice * 100));
        BareDepthWindow::Set(summary[3], 0, 2, PriceShown(picture.averageTradePrice));
        BareDepthWindow::Set(summary[3], 0, 3, QString::number(picture.volumeTradedToday));
        BareDepthWindow::Set(
            summary[3], 0, 4,
            QString::asprintf("%.2f", double(picture.volumeTradedToday) * byCode.multiplier *
                                          picture.averageTradePrice * 1e-7));
        for (int level = 0; level < 10; ++level) {
            const auto* l = reinterpret_cast<const uint8_t*>(&picture.levels[level]);
            const int row = level % 5, at = level < 5 ? 0 : 3;
            const int priceColumn = level < 5 ? at + 2 : at, ordersColumn = level < 5 ? at : at + 2;
            BareDepthWindow::Set(window.depth, row, priceColumn,
                                 PriceShown(int32_t(Wire::GetU32(l + 4))));
            BareDepthWindow::Set(window.depth, row, at + 1,
                                 QString::number(int32_t(Wire::GetU32(l))));
            BareDepthWindow::Set(window.depth, row, ordersColumn,
                                 QString::number(Wire::GetI16(l + 8)));
        }
        double totals[2];
        std::memcpy(totals, picture.totals, sizeof totals);
        BareDepthWindow::Set(window.totals, 0, 0, PriceShown(picture.closingPrice));
        BareDepthWindow::Set(window.totals, 0, 1, Number(totals[0]));
        BareDepthWindow::Set(window.totals, 0, 2, Number(totals[1]));
        BareDepthWindow::Set(window.totals, 0, 3, QString::number(instrument.instrumentId));
        paints.paints = 0;
        window.show();
        const bool painted = RunUntilPainted([&paints] { return paints.paints > 0; });
        state.PauseTiming();
        const MktInfoRecord expected = Picture(i);
        const bool shown = painted &&
                           summary[2]->item(0, 3)->text() == PriceShown(expected.lastTradedPrice) &&
                           window.depth->item(0, 2)->text() == PriceShown(LevelPrice(i, 0));
        window.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("the bare window did not show the picture");
            break;
        }
    }
}
BENCHMARK(BM_BareOpenMarketByPrice)->Unit(benchmark::kMicrosecond)->UseRealTime();

// --- market by order ---
// The inquiry of a contract whose latest orders the broadcast store holds: the picture read from
// the local database, the one market-by-order window taken and shown, the answer posted to it,
// the window reading the contract and writing its summary, its ten orders and its totals, and
// painting. The window's relay is made on worker thread 3 as the window's creator asks for it.

constexpr int32_t kMboOpenFirstToken = 2001;

// The trader, quantity and price of the i-th contract's order of a rank: five buy orders, then
// five sell orders.
int32_t MboOrderPrice(int i, int rank) {
    return 745000000 + i * 250000 + (rank < 5 ? -rank : rank - 4) * 25000;
}

MktInfoRecord MboPicture(int i) {
    MktInfoRecord r{};
    r.token = kMboOpenFirstToken + i;
    r.bookType = kDepthOpenBook;
    r.volumeTradedToday = 90000 + i;
    r.lastTradedPrice = 745000000 + i * 250000;
    r.netChangeIndicator = '+';
    r.netPriceChange = 125;
    r.averageTradePrice = 744500000;
    r.highPrice = 746000000;
    r.lowPrice = 739000000;
    // Each order as the host sent it, kept as four 32-bit words and a 16-bit one.
    for (int rank = 0; rank < 10; ++rank) {
        MboEntry& o = r.orders[rank];
        o.values[0] = 100 + rank;
        o.values[1] = 50 * (rank + 1) + i;
        o.values[2] = MboOrderPrice(i, rank);
    }
    // The totals as the two 32-bit halves of the host's double, high first.
    const double totals[2] = {1500.0 + i, 1700.0 + i};
    for (int side = 0; side < 2; ++side) {
        const auto bits = std::bit_cast<uint64_t>(totals[side]);
        const uint32_t halves[2] = {uint32_t(bits >> 32), uint32_t(bits)};
        std::memcpy(r.totals + 8 * side, halves, sizeof halves);
    }
    return r;
}

struct MboStage {
    std::vector<ContractRecord> contracts;
    std::unique_ptr<CMBO> window;
    std::unique_ptr<CZPlusThread> companion;
    int slot = -1;

    MboStage() {
        SharedFixture<Stage>(); // the databases and the clock
        for (int i = 0; i < kDepthOpenContracts; ++i) {
            // Expiries of their own: a contract is one descriptor.
            ContractRecord c = BenchFuture(kMboOpenFirstToken, i);
            c.expiryDate += kDepthOpenContracts * 86400;
            contracts.push_back(c);
            const MktInfoRecord picture = MboPicture(i);
            if (gLocalDB->UpdateContractFromHost(c, 0) != 0 ||
                gLocalDB->UpdateMktInfoOnMBOUpdt(c.token, MktInfoBook::Key(kDepthOpenBook),
                                                 &picture) != 0)
                std::abort();
            gHandler.AddContractDecimals(c.token, "USDINR", 4);
        }
        // Worker thread 3 and the relay the window's creator asks it for.
        InstallDepthWindows();
        gApp.SetThreadSlot(0, win::GetCurrentThreadId());
        companion = std::make_unique<CZPlusThread>(kMboCompanionThread);
        if (!companion->Start() || !gApp.SetThreadSlot(kMboCompanionThread, companion->ThreadId()))
            std::abort();
        win::SendMessage(gApp.GetThreadWindow(kMboCompanionThread), Msg::CreateThreadWindow,
                         win::WPARAM(kWndWorkerHidden), 0);
        if (gApp.m_WindowKinds.OpenCount(kWndWorkerHidden) < 1) std::abort();
        window = std::make_unique<win::Final<CMBO>>();
        window->resize(800, 208);
        slot = gApp.m_WindowKinds.Register(kWndMBO, window.get());
        if (slot < 0) std::abort();
        gApp.m_WindowKinds.SetFree(kWndMBO, slot, true);
        QCoreApplication::processEvents();
    }
    ~MboStage() {
        gApp.m_WindowKinds.Unregister(kWndMBO, slot);
        window.reset();
        win::SendMessage(companion->ThreadWindow(), Msg::StopThread, 0, 0);
        companion.reset();
    }
    // The window closed (its key and cells cleared), hidden and free for the next opening.
    void Close() {
        window->CloseView();
        window->hide();
        gApp.m_WindowKinds.SetFree(kWndMBO, slot, true);
    }
    static constexpr int kMboCompanionThread = 3;
};

void BM_OpenMarketByOrder(benchmark::State& state) {
    MboStage& s = SharedFixture<MboStage>();
    CGGrid* summary = s.window->Grid(CMBO::kSummaryGrid);
    CGGrid* buy = s.window->Grid(CMBO::kBuyGrid);
    int n = 0;
    for (auto _ : state) {
        const int i = n++ % kDepthOpenContracts;
        buy->PaintedCellCount(true);
        CMboInquiryTask task;
        task.m_nInquiryKind = 0;
        ContractCriteria criteria = Criteria(i);
        criteria.token = kMboOpenFirstToken + i;
        int local = 0;
        if (task.Start(criteria, &local) != 1 || local != 1) {
            state.SkipWithError("the inquiry was not answered from the store");
            break;
        }
        s.window->show();
        const bool painted = RunUntilPainted([buy] { return buy->PaintedCellCount(false) > 0; });
        state.PauseTiming();
        const bool shown =
            painted && summary->GetItemText(0, 8) == PriceShown(MboPicture(i).lastTradedPrice) &&
            buy->GetItemText(0, 4) == PriceShown(MboOrderPrice(i, 0)) &&
            s.window->Key().token == kMboOpenFirstToken + i;
        s.Close();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("the window did not show the orders");
            break;
        }
    }
}
BENCHMARK(BM_OpenMarketByOrder)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The bare window of the orders: plain tables in the places of the window's grids.
class BareOrdersWindow : public QWidget {
public:
    BareOrdersWindow() {
        summary = Table(1, 12, QRect(10, 20, 780, 16));
        buy = Table(5, 5, QRect(10, 60, 385, 100));
        sell = Table(5, 5, QRect(405, 60, 385, 100));
        totals = Table(1, 4, QRect(10, 170, 780, 16));
        resize(800, 208);
    }
    QTableWidget* summary = nullptr;
    QTableWidget* buy = nullptr;
    QTableWidget* sell = nullptr;
    QTableWidget* totals = nullptr;

private:
    QTableWidget* Table(int rows, int columns, const QRect& place) {
        auto* t = new QTableWidget(rows, columns, this);
        t->setGeometry(place);
        t->horizontalHeader()->hide();
        t->verticalHeader()->hide();
        t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        t->verticalHeader()->setDefaultSectionSize(place.height() / rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                t->setItem(r, c, new QTableWidgetItem);
        return t;
    }
};

void BM_BareOpenMarketByOrder(benchmark::State& state) {
    MboStage& stage = SharedFixture<MboStage>();
    zdb::DbSchema schema;
    std::string error;
    if (!schema.Load(SourcePath("resources/db/ComZovaCDDB.dbd").toStdString(), &error)) {
        state.SkipWithError("no schema");
        return;
    }
    BareLookups db(schema);
    std::vector<MktInfoRecord> pictures;
    for (int i = 0; i < kDepthOpenContracts; ++i)
        pictures.push_back(MboPicture(i));
    db.Fill(ComRec::SECURITY, stage.contracts);
    db.Fill(ComRec::MKT_INFO, pictures);
    const int byToken = db.Lookup(ComRec::SECURITY, ComKey::SECURITY_TOKEN);
    const int byBook = db.Lookup(ComRec::MKT_INFO, ComKey::MKT_INFO_TOKEN_BOOK);
    if (!db.Ok() || byToken < 0 || byBook < 0) {
        state.SkipWithError("the bare database could not be made");
        return;
    }
    BareOrdersWindow window;
    PaintCounter paints;
    window.buy->viewport()->installEventFilter(&paints);
    QCoreApplication::processEvents();
    const auto set = [](QTableWidget* t, int row, int column, const QString& text) {
        t->item(row, column)->setText(text);
    };
    int n = 0;
    for (auto _ : state) {
        const int i = n++ % kDepthOpenContracts;
        const int32_t token = kMboOpenFirstToken + i;
        MktInfoRecord picture{};
        ContractRecord contract{};
        const MktInfoKey key{token, kDepthOpenBook, 0};
        if (!db.Find(byBook, key, &picture) || !db.Find(byToken, token, &contract)) {
            state.SkipWithError("a record was not read");
            break;
        }
        set(window.summary, 0, 0, QStringLiteral("RL"));
        set(window.summary, 0, 1, QString::fromLatin1(FieldText(contract.instrumentName)));
        set(window.summary, 0, 2, QString::fromLatin1(FieldText(contract.symbol)));
        set(window.summary, 0, 3, QStringLiteral("  "));
        set(window.summary, 0, 4, QStringLiteral(" "));
        set(window.summary, 0, 5, QString::number(picture.volumeTradedToday));
        set(window.summary, 0, 6, PriceShown(picture.highPrice));
        set(window.summary, 0, 7, PriceShown(picture.lowPrice));
        set(window.summary, 0, 8, PriceShown(picture.lastTradedPrice));
        set(window.summary, 0, 9, PriceShown(picture.averageTradePrice));
        set(window.summary, 0, 10, QString(QLatin1Char(picture.netChangeIndicator)));
        set(window.summary, 0, 11, QString::asprintf("%.2f", picture.netPriceChange * 0.01));
        for (int rank = 0; rank < 10; ++rank) {
            const MboEntry& o = picture.orders[rank];
            QTableWidget* side = rank < 5 ? window.buy : window.sell;
            const int row = rank % 5;
            const bool buying = rank < 5;
            set(side, row, buying ? 4 : 0, PriceShown(o.values[2]));
            set(side, row, buying ? 3 : 1, QString());
            set(side, row, 2, QString::asprintf("%9d", o.values[1]));
            set(side, row, buying ? 1 : 3, QString());
            if (row == 0) set(side, 0, buying ? 0 : 4, QStringLiteral("     "));
        }
        double totals[2];
        for (int side = 0; side < 2; ++side) {
            uint32_t halves[2];
            std::memcpy(halves, picture.totals + 8 * side, sizeof halves);
            totals[side] = std::bit_cast<double>(uint64_t(halves[0]) << 32 | halves[1]);
        }
        set(window.totals, 0, 0, QString::asprintf("%12.0f", totals[0]));
        set(window.totals, 0, 1, QStringLiteral("Total Buy"));
        set(window.totals, 0, 2, QStringLiteral("Total Sell"));
        set(window.totals, 0, 3, QString::asprintf("%12.0f", totals[1]));
        paints.paints = 0;
        window.show();
        const bool painted = RunUntilPainted([&paints] { return paints.paints > 0; });
        state.PauseTiming();
        const bool shown =
            painted &&
            window.summary->item(0, 8)->text() == PriceShown(MboPicture(i).lastTradedPrice) &&
            window.buy->item(0, 4)->text() == PriceShown(MboOrderPrice(i, 0));
        window.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("the bare window did not show the orders");
            break;
        }
    }
}
BENCHMARK(BM_BareOpenMarketByOrder)->Unit(benchmark::kMicrosecond)->UseRealTime();

// --- market by aggregate ---
// The window opened on the contract the market watch selected last: its criteria filled from
// the contract, the contract found by its descriptor, request 1020 posted to the interactive
// network window; there a stand-in host answers at once with the contract's picture (1021, body
// in wire order), posted back to the window as the routing tables post it; the window adds up
// the five levels of each side (cumulative quantity, average price, value, impact cost against
// the mid price) and paints them.

constexpr int32_t kMbaOpenFirstToken = 3001;
constexpr int32_t kMbaOpenMultiplier = 1000;
const char* const kMbaOpenExpiries[kDepthOpenContracts] = {"29JAN2031", "26FEB2031"};

// The quantity and price of a level of the i-th contract's picture: five buy, then five sell.
int32_t MbaLevelQuantity(int i, int level) {
    return 100 * (level % 5 + 1) + i;
}
int32_t MbaLevelPrice(int i, int level) {
    return 745000000 + i * 250000 + (level < 5 ? -level - 1 : level - 4) * 25000;
}

// The host's answer to 1020 for a token: 1021 with the header in local order and the body in
// wire order, as the interactive network window hands it on.
std::vector<uint8_t> MbaOpenReply(int32_t token) {
    const int i = token - kMbaOpenFirstToken;
    MbpReply r{};
    r.header.transCode = TransCode::MarketByPriceReply;
    r.header.length = int16_t(sizeof r);
    r.token = token;
    r.bookType = kDepthOpenBook;
    r.volumeTradedToday = 5000;
    r.lastTradedPrice = 745000000;
    r.netChangeIndicator = '+';
    r.averageTradePrice = 744500000;
    r.totalBuyQuantity = 1500;
    r.totalSellQuantity = 1700;
    std::vector<uint8_t> m(sizeof r);
    std::memcpy(m.data(), &r, sizeof r);
    for (int level = 0; level < 10; ++level) {
        uint8_t* l = m.data() + offsetof(MbpReply, levels) + size_t(level) * sizeof(MbpLevel);
        Wire::PutU32(l, uint32_t(MbaLevelQuantity(i, level)));
        Wire::PutU32(l + 4, uint32_t(MbaLevelPrice(i, level)));
        Wire::PutU16(l + 8, uint16_t(level + 1));
    }
    if (!SwapMbpRecord(m)) std::abort();
    return m;
}

// The buy side's figures of a picture as the window shows them, best level first: cumulative
// quantity, average price, value and impact cost against the mid price.
struct MbaOpenFigures {
    int32_t cumulative[5];
    int32_t wap[5];
    double value[5];
    int32_t impact[5];
    int32_t mid;
};

struct MbaStage {
    std::vector<ContractRecord> contracts;
    std::unique_ptr<CMBAWnd> window;
    wintest::Target host;
    int slot = -1;

    MbaStage() {
        SharedFixture<Stage>(); // the databases, the clock and the future's instrument
        for (int i = 0; i < kDepthOpenContracts; ++i) {
            ContractRecord c = BenchFuture(kMbaOpenFirstToken, i);
            c.expiryDate = int32_t(gHandler.ToExpiryTime(
                gHandler.DateTimeToHostTime(nullptr, kMbaOpenExpiries[i], nullptr, nullptr)));
            c.multiplier = kMbaOpenMultiplier;
            contracts.push_back(c);
            if (gLocalDB->UpdateContractFromHost(c, 0) != 0) std::abort();
            gHandler.AddContractDecimals(c.token, "USDINR", 4);
        }
        // The stand-in host behind the interactive network window.
        host.OnMessage(Msg::SendRequest, [this](win::WPARAM, win::LPARAM block) {
            uint8_t* data = nullptr;
            int32_t token = 0;
            if (gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) && data)
                token = int32_t(Wire::GetU32(data + 40));
            gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
            const std::vector<uint8_t> reply = MbaOpenReply(token);
            gHandler.PostDataMessage(window.get(), Msg::HostMessage, kMarketCD, reply.data(),
                                     int(reply.size()));
            return win::LRESULT(1);
        });
        host.CreateHandle();
        gHandler.SetInteractiveWindow(kMarketCD, &host);
        window = std::make_unique<win::Final<CMBAWnd>>();
        window->resize(800, 260);
        slot = gApp.m_WindowKinds.Register(kWndMBA, window.get());
        if (slot < 0) std::abort();
        gApp.m_WindowKinds.SetFree(kWndMBA, slot, true);
        QCoreApplication::processEvents();
    }
    ~MbaStage() {
        gHandler.SetInteractiveWindow(kMarketCD, nullptr);
        gApp.m_WindowKinds.Unregister(kWndMBA, slot);
        window.reset();
        gHandler.m_SelectedContract = {};
    }
    // The market watch's selection: the i-th contract.
    static void Select(int i) {
        ContractDescriptor& d = gHandler.m_SelectedContract;
        d = {};
        for (const auto& [offset, text] :
             {std::pair{0, "N"}, {2, "FUTCUR"}, {9, "USDINR"}, {34, kMbaOpenExpiries[i]}})
            std::strcpy(d.bytes + offset, text);
    }
    void Close() {
        window->CloseView();
        window->hide();
        gApp.m_WindowKinds.SetFree(kWndMBA, slot, true);
    }
};

void BM_OpenMarketByAggregate(benchmark::State& state) {
    MbaStage& s = SharedFixture<MbaStage>();
    CGGrid* buy = s.window->Grid(CMBAWnd::kBuyGridId);
    QString expected;
    ShownPaints paints([&] { return buy->GetItemText(0, 4) == expected; });
    buy->viewport()->installEventFilter(&paints);
    int n = 0;
    for (auto _ : state) {
        const int i = n++ % kDepthOpenContracts;
        state.PauseTiming();
        MbaStage::Select(i);
        expected = PriceShown(MbaLevelPrice(i, 0));
        paints.paints = 0;
        state.ResumeTiming();
        // What the window's frame does as the command opens it; then the events until the
        // answer is painted.
        s.window->show();
        if (s.window->ShowView(0, nullptr) != 1) {
            state.SkipWithError("the window did not open");
            break;
        }
        const bool painted = RunUntilPainted([&paints] { return paints.paints > 0; });
        state.PauseTiming();
        const bool shown =
            painted && s.window->Inquiry().GetToken() == kMbaOpenFirstToken + i &&
            buy->GetItemText(0, 3).trimmed() == QString::number(MbaLevelQuantity(i, 0));
        s.Close();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("the window did not show the levels");
            break;
        }
    }
    buy->viewport()->removeEventFilter(&paints);
}
BENCHMARK(BM_OpenMarketByAggregate)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BareOpenMarketByAggregate(benchmark::State& state) {
    MbaStage& stage = SharedFixture<MbaStage>();
    zdb::DbSchema schema;
    std::string error;
    if (!schema.Load(SourcePath("resources/db/ComZovaCDDB.dbd").toStdString(), &error)) {
        state.SkipWithError("no schema");
        return;
    }
    BareLookups db(schema);
    InstrumentRecord future{};
    future.instrumentId = 201;
    SetFieldText(future.instrumentName, "FUTCUR");
    db.Fill(ComRec::SECURITY, stage.contracts);
    db.Fill(ComRec::INSTRUMENT, std::vector<InstrumentRecord>{future});
    const int byDescriptor = db.Lookup(ComRec::SECURITY, ComKey::SECURITY_CONTRACT);
    const int instrumentByName = db.Lookup(ComRec::INSTRUMENT, ComKey::INSTRUMENT_NAME);
    if (!db.Ok() || byDescriptor < 0 || instrumentByName < 0) {
        state.SkipWithError("the bare database could not be made");
        return;
    }
    // Plain tables in the places of the window's level grids, and the mid price's label.
    QWidget window;
    window.resize(800, 260);
    const auto table = [&window](const QRect& place) {
        auto* t = new QTableWidget(5, 5, &window);
        t->setGeometry(place);
        t->verticalHeader()->hide();
        t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c)
                t->setItem(r, c, new QTableWidgetItem);
        return t;
    };
    QTableWidget* buy = table(QRect(10, 90, 385, 130));
    QTableWidget* sell = table(QRect(405, 90, 385, 130));
    QLabel mid(&window);
    mid.setGeometry(10, 230, 200, 20);
    PaintCounter paints;
    buy->viewport()->installEventFilter(&paints);
    QCoreApplication::processEvents();
    int n = 0;
    for (auto _ : state) {
        const int i = n++ % kDepthOpenContracts;
        // The contract of the selection, by its descriptor, and its instrument.
        InstrumentName name{};
        SetFieldText(name.name, "FUTCUR");
        InstrumentRecord instrument{};
        ContractKey key{};
        SetFieldText(key.instrumentName, "FUTCUR");
        SetFieldText(key.symbol, "USDINR");
        SetFieldText(key.series, "XX");
        key.expiryDate = int32_t(gHandler.ToExpiryTime(
            gHandler.DateTimeToHostTime(nullptr, kMbaOpenExpiries[i], nullptr, nullptr)));
        key.strikePrice = -1;
        SetFieldText(key.optionType, "XX");
        ContractRecord contract{};
        if (!db.Find(instrumentByName, name, &instrument) ||
            !db.Find(byDescriptor, ContractKeyValue(key, 0), &contract)) {
            state.SkipWithError("a record was not read");
            break;
        }
        // The request and the host's answer, its body read from wire order.
        uint8_t request[48] = {};
        MessageHeader header{};
        header.transCode = TransCode::MarketByPrice;
        header.length = int16_t(sizeof request);
        std::memcpy(request, &header, sizeof header);
        Wire::PutU32(request + 40, uint32_t(contract.token));
        Wire::PutU16(request + 44, uint16_t(kDepthOpenBook));
        const std::vector<uint8_t> reply = MbaOpenReply(int32_t(Wire::GetU32(request + 40)));
        // The five levels of each side added up, and the impact costs against the mid price.
        double wap[2][5] = {}, value[2][5] = {};
        int64_t cumulative[2][5] = {};
        int32_t price[2][5] = {};
        for (int side = 0; side < 2; ++side) {
            double weighted = 0, sum = 0;
            int64_t total = 0;
            for (int level = 0; level < 5; ++level) {
                const uint8_t* l = reply.data() + offsetof(MbpReply, levels) +
                                   size_t(side * 5 + level) * sizeof(MbpLevel);
                const auto quantity = int32_t(Wire::GetU32(l));
                price[side][level] = int32_t(Wire::GetU32(l + 4));
                total += quantity;
                weighted += price[side][level] * 1e-7 * quantity;
                sum += price[side][level] * 1e-7 * double(int64_t(contract.multiplier) * quantity);
                cumulative[side][level] = total;
                wap[side][level] = std::round(weighted / double(total) * 1e4) * 1e-4;
                value[side][level] = std::round(sum);
            }
        }
        const double midPrice = (price[0][0] + price[1][0]) * 0.5e-7;
        for (int side = 0; side < 2; ++side) {
            QTableWidget* t = side == 0 ? buy : sell;
            for (int level = 0; level < 5; ++level) {
                const int at = side == 0 ? 0 : 4, step = side == 0 ? 1 : -1;
                const double impact = std::fabs(wap[side][level] - midPrice) / midPrice * 100;
                t->item(level, at)->setText(QString::asprintf("%.4f", impact));
                t->item(level, at + step)->setText(QString::number(qint64(value[side][level])));
                t->item(level, at + 2 * step)->setText(QString::asprintf("%.4f", wap[side][level]));
                t->item(level, at + 3 * step)->setText(QString::number(cumulative[side][level]));
                t->item(level, at + 4 * step)->setText(PriceShown(price[side][level]));
            }
        }
        mid.setText(QString::asprintf("%.4f", midPrice));
        paints.paints = 0;
        window.show();
        const bool painted = RunUntilPainted([&paints] { return paints.paints > 0; });
        state.PauseTiming();
        const bool shown = painted && buy->item(0, 4)->text() == PriceShown(MbaLevelPrice(i, 0)) &&
                           buy->item(0, 3)->text() == QString::number(MbaLevelQuantity(i, 0));
        window.hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("the bare window did not show the levels");
            break;
        }
    }
}
BENCHMARK(BM_BareOpenMarketByAggregate)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
