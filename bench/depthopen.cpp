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
#include "depth/MBP.h"
#include "inquiry/MbpInquiryTask.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "protocol/Wire.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/WindowKinds.h"
#include "tests/support/SourceTree.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableWidget>

#include <cstring>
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

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
