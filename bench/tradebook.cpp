// The trade log with a book of 100,000 trades, on the offscreen platform, each step until the
// list is painted:
// - Open: the book loaded from the local database (every trade read, its row made and kept by
//   fill number and side, the display sorted latest first) and the first page painted;
// - Sort: a click on the "Trade No" header (the display sorted by number, the direction turning
//   with each click);
// - Filter: Filter with an account typed (200 of the trades), then Clear (the whole book again);
// - PageDown: the list one page further (from its first page again at the end);
// - OrderStatus: the order status window of one order of the book (four trades to an order),
//   its number typed and Enter, to its first page of trades painted.
// Beside each, the bare reference doing the same work straight: the same records read from a
// bare SQLite table laid out as the local database lays it out (the list's key kept in memory as
// the program keeps it), the same row texts made and kept by fill number and side, the same
// sorts, a filter over the same rows, and a plain table view over the rows painted as the list
// paints them (its size, font, row height, column widths, grid lines and row selection). Both
// check what they show.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_tradebook

#include "bench/BareTables.h"
#include "bench/BenchDatabases.h"
#include "bench/BenchOnce.h"
#include "bench/WidgetBenchMain.h"
#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "controls/VirtualList.h"
#include "localdb/LocalDB.h"
#include "localdb/OrderTradeRecords.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "orderbook/OrderStatusWin.h"
#include "orderbook/VListWnd.h"
#include "platform/db/DbEngine.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"
#include "tests/support/SourceTree.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QTableWidget>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

const int kTradeBookTrades = BenchOnce() ? 2000 : 100000;
constexpr int kTradeBookAccounts = 500; // the filter's account holds one trade in 500
constexpr int kTradeBookNumberColumn = 6;
constexpr int16_t kTradeBookSlot = 1;
constexpr double kTradeBookFirstOrder = 1100000000000001.0;
constexpr int32_t kTradeBookFirstTime = 1326000000;
constexpr int32_t kTradeBookExpiry = 1454077800;
constexpr int kTradeBookTradesPerOrder = 4;
constexpr int32_t kTradeBookFirstFill = 5000001;

void TradeBookAccount(int i, char (&out)[11]) {
    std::snprintf(out, sizeof out, "C%03d", i % kTradeBookAccounts);
}

OrderTradeRecord TradeBookTrade(int i) {
    OrderTradeRecord r{};
    r.iOrderTradeStatus = OrderKind::kTrade;
    r.iLatestStatus = LatestStatus::kTrade;
    r.dOrderNumber = kTradeBookFirstOrder + i / kTradeBookTradesPerOrder;
    r.lFillNumber = kTradeBookFirstFill + i;
    SetFieldText(r.cInstrumentName, "FUTCUR");
    SetFieldText(r.cSymbol, "USDINR");
    SetFieldText(r.cSeries, "XX");
    r.lExpiryDate = kTradeBookExpiry;
    r.lStrikePrice = -1;
    SetFieldText(r.cOptionType, "XX");
    r.iBuySell = int16_t(1 + i % 2);
    r.iProClient = 1;
    r.iBookType = 1;
    r.lFillQty = 1 + i % 7;
    r.lFillPrice = 745000000 + i % 400 * 25000;
    r.iTradeOrigin = 1;
    // Trade times out of number order, so the sorts have work to do.
    r.lActivityTime = kTradeBookFirstTime + int32_t((int64_t(i) * 7919) % kTradeBookTrades);
    char account[11];
    TradeBookAccount(i, account);
    SetFieldText(r.cAccountNumber, account);
    SetFieldText(r.cBrokerId, "M0001");
    return r;
}

// The order of the trades of the k-th order number, as the order log stores it.
OrderTradeRecord TradeBookOrder(int k) {
    OrderTradeRecord r = TradeBookTrade(k * kTradeBookTradesPerOrder);
    r.iOrderTradeStatus = OrderKind::kFullyTraded;
    r.iLatestStatus = LatestStatus::kCurrent;
    r.lFillNumber = 0;
    r.lFillQty = 0;
    r.lFillPrice = 0;
    r.lActivityTime = 0;
    r.lPrice = 745000000;
    r.lTotalVolRemaining = 0;
    r.lEntryDateTime = kTradeBookFirstTime;
    return r;
}

const QString& TradeBookFilterAccount() {
    static const QString account = QStringLiteral("C007");
    return account;
}

struct TradeBookStage {
    BenchDatabases dbs{"User7"};
    std::unique_ptr<win::Final<CPrevTradesVListWnd>> log;

    TradeBookStage() {
        gHandler.AddContractDecimals(1001, "USDINR", 4);
        std::strcpy(gApp.m_Sessions[kMarketCD].m_szMemberId, "M0001");
        gApp.m_Sessions[kMarketCD].m_bDownloadComplete = 1;
        const DbTaskBlock& user = CurrentThreadTasks()->blocks[2 + kTradeBookSlot];
        if (zdb::TrBegin("fill", user.task) != zdb::kOkay) std::abort();
        for (int i = 0; i < kTradeBookTrades; ++i) {
            const OrderTradeRecord r = TradeBookTrade(i);
            if (zdb::FillNew(IdvRec::ORDER_TRADE, &r, user.task, user.dbn) != zdb::kOkay)
                std::abort();
        }
        for (int k = 0; k < kTradeBookTrades / kTradeBookTradesPerOrder; ++k) {
            const OrderTradeRecord r = TradeBookOrder(k);
            if (zdb::FillNew(IdvRec::ORDER_TRADE, &r, user.task, user.dbn) != zdb::kOkay)
                std::abort();
        }
        if (zdb::TrEnd(user.task) != zdb::kOkay) std::abort();
        // The contract of the book, which the order status window shows.
        StageFuturesAsset(744000000);
        ContractRecord contract = BenchFuture(1001, 0);
        contract.expiryDate = kTradeBookExpiry;
        if (gLocalDB->UpdateContractFromHost(contract, 0) != 0) std::abort();
        log = std::make_unique<win::Final<CPrevTradesVListWnd>>();
        log->resize(900, 400);
        log->show();
        log->Load();
        QCoreApplication::processEvents();
    }
    void Paint() { log->List()->viewport()->repaint(); }
    // The order status window, made on first use, for a dealer logged on.
    COrderStatusWin& Status() {
        if (!status) {
            gApp.m_Sessions[kMarketCD].m_bLoggedOn = 1;
            gApp.m_Sessions[kMarketCD].m_nUserType = kUserDealer;
            ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray("10:00:00"); }});
            status = std::make_unique<win::Final<COrderStatusWin>>();
            status->CreateHandle();
            statusSlot = gApp.m_WindowKinds.Register(kWndOrderStatus, status.get());
            status->resize(1024, 180);
            status->show();
            QCoreApplication::processEvents();
        }
        return *status;
    }
    ~TradeBookStage() {
        if (statusSlot >= 0) gApp.m_WindowKinds.Unregister(kWndOrderStatus, statusSlot);
        ExchangeTime::SetClockInputs({});
    }
    std::unique_ptr<win::Final<COrderStatusWin>> status;
    int statusSlot = -1;
};

// The k-th order number looked at: spread over the book.
int TradeBookLookedAt(int n) {
    return int((int64_t(n) * 7919) % (kTradeBookTrades / kTradeBookTradesPerOrder));
}

// Whether a trade number is one of the k-th order's.
bool TradeOfOrder(const QString& number, int k) {
    const int offset = number.toInt() - kTradeBookFirstFill - k * kTradeBookTradesPerOrder;
    return offset >= 0 && offset < kTradeBookTradesPerOrder;
}

// Runs the events until `done`, for at most five seconds; false when it never was.
template <class Done> bool TradeBookRunUntil(Done done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 5000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

// Whether the rows' trade numbers run one way.
template <class Rows> bool ByTradeNumber(const Rows& rows) {
    bool up = true, down = true;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const int a = rows[i - 1]->TradeNo.toInt(), b = rows[i]->TradeNo.toInt();
        up = up && a <= b;
        down = down && a >= b;
    }
    return up || down;
}

void TradeBookPageDown(QWidget* list) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &press);
}

void Open(benchmark::State& state) {
    TradeBookStage& s = SharedFixture<TradeBookStage>();
    for (auto _ : state) {
        s.log->Load();
        s.Paint();
        const auto& shown = s.log->Display();
        if (int(shown.size()) != kTradeBookTrades ||
            shown.front()->TradeTime != kTradeBookFirstTime + kTradeBookTrades - 1)
            state.SkipWithError("wrong load");
    }
    state.SetItemsProcessed(state.iterations() * kTradeBookTrades);
}
BENCHMARK(Open)->Unit(benchmark::kMillisecond);

void Sort(benchmark::State& state) {
    TradeBookStage& s = SharedFixture<TradeBookStage>();
    s.log->Load();
    for (auto _ : state) {
        s.log->List()->onHeaderClick(kTradeBookNumberColumn);
        s.Paint();
        state.PauseTiming();
        const bool sorted =
            int(s.log->Display().size()) == kTradeBookTrades && ByTradeNumber(s.log->Display());
        state.ResumeTiming();
        if (!sorted) {
            state.SkipWithError("wrong sort");
            break;
        }
    }
}
BENCHMARK(Sort)->Unit(benchmark::kMillisecond);

void Filter(benchmark::State& state) {
    TradeBookStage& s = SharedFixture<TradeBookStage>();
    s.log->Load();
    for (auto _ : state) {
        s.log->FieldEdit(CVListWnd::kAccount)->setText(TradeBookFilterAccount());
        s.log->RunCommand(CVListWnd::kFilterCommand);
        s.Paint();
        const std::size_t filtered = s.log->Display().size();
        s.log->RunCommand(CVListWnd::kClearCommand);
        s.Paint();
        if (int(filtered) != kTradeBookTrades / kTradeBookAccounts ||
            int(s.log->Display().size()) != kTradeBookTrades)
            state.SkipWithError("wrong filter");
    }
}
BENCHMARK(Filter)->Unit(benchmark::kMillisecond);

void PageDown(benchmark::State& state) {
    TradeBookStage& s = SharedFixture<TradeBookStage>();
    s.log->Load();
    CVirtualList* list = s.log->List();
    list->setFocus();
    list->SelectItem(0);
    int before = list->currentIndex().row();
    for (auto _ : state) {
        TradeBookPageDown(list);
        s.Paint();
        const int now = list->currentIndex().row();
        if (now == before) {
            if (now != kTradeBookTrades - 1) state.SkipWithError("the page did not move");
            list->SelectItem(0);
        }
        before = list->currentIndex().row();
    }
}
BENCHMARK(PageDown)->Unit(benchmark::kMicrosecond);

// The order status of one order of the book: the window opened, the number typed and Enter;
// the order and its trades read from the local database, the grids written (the first page of
// three trades) and painted.
void OrderStatus(benchmark::State& state) {
    TradeBookStage& s = SharedFixture<TradeBookStage>();
    COrderStatusWin& w = s.Status();
    CGGrid* trades = w.Grid(COrderStatusWin::kTradesGrid);
    int k = 0;
    ShownPaints paints([&] { return TradeOfOrder(trades->GetItemText(0, 3), k); });
    trades->viewport()->installEventFilter(&paints);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        k = TradeBookLookedAt(n++);
        const QString number = QString::number(kTradeBookFirstOrder + k, 'f', 0);
        paints.paints = 0;
        state.ResumeTiming();
        OrderPreset preset{};
        preset.market = kMarketCD;
        w.ShowView(0, &preset);
        w.FieldAt(COrderStatusWin::kOrderNumberField)->setText(number);
        w.Submit();
        const bool painted = TradeBookRunUntil([&paints] { return paints.paints > 0; });
        state.PauseTiming();
        const bool shown = painted && int(w.Trades().size()) == kTradeBookTradesPerOrder &&
                           w.GetDisplayState() == COrderStatusWin::kOrderShown;
        w.CloseView();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("the order was not shown with its trades");
            break;
        }
    }
    trades->viewport()->removeEventFilter(&paints);
}
BENCHMARK(OrderStatus)->Unit(benchmark::kMicrosecond);

// --- the bare reference ---

struct BareTradeRow {
    QString OrderNo, TradeNo, Symbol, Expiry, Side, ProCli, Quantity, Price, Account, TimeText;
    int32_t TradeTime = 0;
    QString TradeType, Instrument, StrikePrice, OptionType;
};

// The widths of the list's columns.
constexpr int kTradeBookColumnWidths[14] = {60, 80, 75, 80, 25, 120, 70, 30, 60, 120, 60, 40, 80, 50};

// The rows' texts as the list's columns show them.
class BareTradeModel : public QAbstractTableModel {
public:
    std::vector<BareTradeRow*>* rows = nullptr;
    int rowCount(const QModelIndex&) const override { return int(rows->size()); }
    int columnCount(const QModelIndex&) const override { return 14; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole) return {};
        const BareTradeRow& r = *(*rows)[std::size_t(index.row())];
        const QString* cells[14] = {&r.Instrument, &r.Symbol,   &r.Expiry,   &r.StrikePrice,
                                    &r.OptionType, &r.OrderNo,  &r.TradeNo,  &r.Side,
                                    &r.Quantity,   &r.Price,    &r.TimeText, &r.ProCli,
                                    &r.Account,    &r.TradeType};
        return *cells[index.column()];
    }
    void Reset() {
        beginResetModel();
        endResetModel();
    }
};

class BareTradeBook : public BareSqliteDb {
public:
    BareTradeBook(const zdb::DbSchema& schema, const QWidget& list) : BareSqliteDb(schema) {
        sqlite3_stmt* insert = nullptr;
        m_ok = m_ok && Exec(BareTableSql(schema, IdvRec::ORDER_TRADE)) &&
               PrepareInsert(IdvRec::ORDER_TRADE, &insert) && Exec("BEGIN");
        for (int i = 0; m_ok && i < kTradeBookTrades; ++i) {
            const OrderTradeRecord r = TradeBookTrade(i);
            m_ok = InsertRecord(insert, IdvRec::ORDER_TRADE, &r);
        }
        m_ok = m_ok && Exec("COMMIT") &&
               Prepare("SELECT rec FROM " + zdb::TableName(IdvRec::ORDER_TRADE) + " WHERE id = ?1",
                       &m_byRow);
        OrderTradeRecord probe{};
        probe.iLatestStatus = LatestStatus::kTrade;
        m_trades = schema.EncodeFromRecord(*schema.Key(IdvKey::ORDER_TRADE_VLIST), &probe);
        model.rows = &display;
        view.setModel(&model);
        // The list's look: its font, whole rows selected one at a time, no row header, rows of
        // one line at the font's height, the columns at their widths, grid lines, its size.
        view.setFont(list.font());
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setSelectionMode(QAbstractItemView::SingleSelection);
        view.setWordWrap(false);
        view.setFrameShape(QFrame::Box);
        view.verticalHeader()->hide();
        view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 3);
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        for (int c = 0; c < 14; ++c)
            view.setColumnWidth(c, kTradeBookColumnWidths[c]);
        view.resize(list.size());
        view.show();
    }

    // The trades read by the list's key, a row made for each and kept by fill number and side,
    // the display latest first.
    bool Load() {
        std::unordered_map<uint64_t, BareTradeRow*> byKey;
        std::vector<std::unique_ptr<BareTradeRow>> rows;
        std::vector<BareTradeRow*> shown;
        const auto& key = MemoryKey(IdvKey::ORDER_TRADE_VLIST);
        for (auto at = key.lower_bound({m_trades, INT64_MIN});
             at != key.end() && at->first == m_trades; ++at) {
            OrderTradeRecord r;
            if (sqlite3_bind_int64(m_byRow, 1, at->second) != SQLITE_OK ||
                sqlite3_step(m_byRow) != SQLITE_ROW ||
                sqlite3_column_bytes(m_byRow, 0) != int(sizeof r)) {
                sqlite3_reset(m_byRow);
                return false;
            }
            std::memcpy(&r, sqlite3_column_blob(m_byRow, 0), sizeof r);
            sqlite3_reset(m_byRow);
            rows.push_back(RowOf(r));
            byKey[uint64_t(uint32_t(r.lFillNumber)) << 1 | (r.iBuySell == 1 ? 1 : 0)] =
                rows.back().get();
            shown.push_back(rows.back().get());
        }
        std::stable_sort(shown.begin(), shown.end(),
                         [](const BareTradeRow* a, const BareTradeRow* b) {
                             return a->TradeTime > b->TradeTime;
                         });
        display = std::move(shown);
        m_byKey = std::move(byKey);
        m_rows = std::move(rows);
        model.Reset();
        return true;
    }
    // The display by trade number, the direction turning with each call.
    void SortByNumber() {
        std::vector<std::pair<int, BareTradeRow*>> keyed;
        keyed.reserve(display.size());
        for (BareTradeRow* r : display)
            keyed.emplace_back(r->TradeNo.toInt(), r);
        const bool up = m_up;
        std::stable_sort(keyed.begin(), keyed.end(), [up](const auto& a, const auto& b) {
            return up ? a.first < b.first : b.first < a.first;
        });
        for (std::size_t i = 0; i < keyed.size(); ++i)
            display[i] = keyed[i].second;
        m_up = !m_up;
        model.Reset();
    }
    // The rows that pass a filter of the list's fields (every row for an empty one; only the
    // account typed here), latest first.
    void Filter(const QString& account) {
        const QString none;
        const auto matches = [](const QString& filter, const QString& text) {
            return filter.isEmpty() || filter == text;
        };
        display.clear();
        for (const auto& [key, row] : m_byKey)
            if (matches(none, row->TradeType) && matches(none, row->Symbol) &&
                matches(none, row->Expiry) && matches(none, row->ProCli) &&
                matches(account, row->Account) && matches(none, row->Instrument) &&
                matches(none, row->StrikePrice) && matches(none, row->OptionType))
                display.push_back(row);
        std::stable_sort(display.begin(), display.end(),
                         [](const BareTradeRow* a, const BareTradeRow* b) {
                             return a->TradeTime > b->TradeTime;
                         });
        model.Reset();
    }
    void Paint() { view.viewport()->repaint(); }

    QTableView view;
    BareTradeModel model;
    std::vector<BareTradeRow*> display;

private:
    static QString Text(QByteArrayView field) { return QString::fromLatin1(field); }
    static std::unique_ptr<BareTradeRow> RowOf(const OrderTradeRecord& r) {
        auto row = std::make_unique<BareTradeRow>();
        row->OrderNo = QString::asprintf("%16.0f", r.dOrderNumber);
        row->TradeNo = QString::number(r.lFillNumber);
        row->Symbol = Text(FieldText(r.cSymbol));
        const QDateTime expiry =
            QDateTime::fromSecsSinceEpoch(int64_t(r.lExpiryDate) + 315532800, Qt::UTC);
        row->Expiry = expiry.toString(QStringLiteral("ddMMMyyyy")).toUpper();
        row->Side = r.iBuySell == 1 ? QStringLiteral("B") : QStringLiteral("S");
        row->ProCli = r.iProClient == 1 ? QStringLiteral("CLI") : QStringLiteral("PRO");
        row->Quantity = QString::number(r.lFillQty);
        row->Price = QString::asprintf("%.4f", double(r.lFillPrice) * 1e-7);
        row->Account = Text(FieldText(r.cAccountNumber));
        row->TimeText = QDateTime::fromSecsSinceEpoch(int64_t(r.lActivityTime) + 315532800, Qt::UTC)
                            .toString(QStringLiteral("hh:mm:ss"));
        row->TradeTime = r.lActivityTime;
        row->TradeType = r.iTradeOrigin == 1 ? QStringLiteral("RL") : QString();
        row->Instrument = Text(FieldText(r.cInstrumentName));
        if (r.lStrikePrice != -1 && r.lStrikePrice != 0)
            row->StrikePrice = QString::asprintf("%.4f", r.lStrikePrice * 1e-7);
        if (FieldText(r.cOptionType) != "XX") row->OptionType = Text(FieldText(r.cOptionType));
        return row;
    }

    sqlite3_stmt* m_byRow = nullptr;
    std::string m_trades;
    std::unordered_map<uint64_t, BareTradeRow*> m_byKey;
    std::vector<std::unique_ptr<BareTradeRow>> m_rows;
    bool m_up = true;
};

struct BareTradeStage {
    zdb::DbSchema schema;
    std::unique_ptr<BareTradeBook> book;
    BareTradeStage() {
        std::string error;
        if (!schema.Load(SourcePath("resources/db/IdvZovaCDDB.dbd").toStdString(), &error)) return;
        book = std::make_unique<BareTradeBook>(schema, *SharedFixture<TradeBookStage>().log->List());
        if (!book->Ok() || !book->Load()) book.reset();
        QCoreApplication::processEvents();
    }
};

BareTradeBook* TheBareTradeBook(benchmark::State& state) {
    SharedFixture<TradeBookStage>(); // the same program state around both
    BareTradeStage& stage = SharedFixture<BareTradeStage>();
    if (!stage.book) state.SkipWithError("the bare book could not be made");
    return stage.book.get();
}

void BareOpen(benchmark::State& state) {
    BareTradeBook* book = TheBareTradeBook(state);
    if (!book) return;
    for (auto _ : state) {
        const bool loaded = book->Load();
        book->Paint();
        if (!loaded || int(book->display.size()) != kTradeBookTrades ||
            book->display.front()->TradeTime != kTradeBookFirstTime + kTradeBookTrades - 1)
            state.SkipWithError("wrong load");
    }
    state.SetItemsProcessed(state.iterations() * kTradeBookTrades);
}
BENCHMARK(BareOpen)->Unit(benchmark::kMillisecond);

void BareSort(benchmark::State& state) {
    BareTradeBook* book = TheBareTradeBook(state);
    if (!book || !book->Load()) return;
    for (auto _ : state) {
        book->SortByNumber();
        book->Paint();
        state.PauseTiming();
        const bool sorted =
            int(book->display.size()) == kTradeBookTrades && ByTradeNumber(book->display);
        state.ResumeTiming();
        if (!sorted) {
            state.SkipWithError("wrong sort");
            break;
        }
    }
}
BENCHMARK(BareSort)->Unit(benchmark::kMillisecond);

void BareFilter(benchmark::State& state) {
    BareTradeBook* book = TheBareTradeBook(state);
    if (!book || !book->Load()) return;
    for (auto _ : state) {
        book->Filter(TradeBookFilterAccount());
        book->Paint();
        const std::size_t filtered = book->display.size();
        book->Filter(QString());
        book->Paint();
        if (int(filtered) != kTradeBookTrades / kTradeBookAccounts ||
            int(book->display.size()) != kTradeBookTrades)
            state.SkipWithError("wrong filter");
    }
}
BENCHMARK(BareFilter)->Unit(benchmark::kMillisecond);

void BarePageDown(benchmark::State& state) {
    BareTradeBook* book = TheBareTradeBook(state);
    if (!book || !book->Load()) return;
    QTableView& view = book->view;
    view.setFocus();
    view.setCurrentIndex(book->model.index(0, 0));
    int before = view.currentIndex().row();
    for (auto _ : state) {
        TradeBookPageDown(&view);
        book->Paint();
        const int now = view.currentIndex().row();
        if (now == before) {
            if (now != kTradeBookTrades - 1) state.SkipWithError("the page did not move");
            view.setCurrentIndex(book->model.index(0, 0));
        }
        before = view.currentIndex().row();
    }
}
BENCHMARK(BarePageDown)->Unit(benchmark::kMicrosecond);

// The bare order status: the order read by its number, its trades walked in the order's chain
// key from the first trade on, the texts of the contract, the order, the first three trades and
// the totals set in plain tables at the window's size, and painted.
class BareOrderStatus : public BareSqliteDb {
public:
    explicit BareOrderStatus(const zdb::DbSchema& schema) : BareSqliteDb(schema) {
        sqlite3_stmt* insert = nullptr;
        m_ok = m_ok && Exec(BareTableSql(schema, IdvRec::ORDER_TRADE)) &&
               PrepareInsert(IdvRec::ORDER_TRADE, &insert) && Exec("BEGIN");
        for (int i = 0; m_ok && i < kTradeBookTrades; ++i) {
            const OrderTradeRecord r = TradeBookTrade(i);
            m_ok = InsertRecord(insert, IdvRec::ORDER_TRADE, &r);
        }
        for (int k = 0; m_ok && k < kTradeBookTrades / kTradeBookTradesPerOrder; ++k) {
            const OrderTradeRecord r = TradeBookOrder(k);
            m_ok = InsertRecord(insert, IdvRec::ORDER_TRADE, &r);
        }
        const std::string column = zdb::KeyColumn(IdvKey::ORDER_TRADE_INDEXB);
        m_ok = m_ok && Exec("COMMIT") &&
               Prepare("SELECT rec FROM " + zdb::TableName(IdvRec::ORDER_TRADE) + " WHERE " +
                           column + " >= ?1 ORDER BY " + column + ", id",
                       &m_chain);
        window.resize(1024, 180);
        const auto table = [this](int rows, int columns, const QRect& place) {
            auto* t = new QTableWidget(rows, columns, &window);
            t->setGeometry(place);
            t->verticalHeader()->hide();
            t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c)
                    t->setItem(r, c, new QTableWidgetItem);
            return t;
        };
        header = table(1, 8, QRect(5, 5, 1014, 36));
        details = table(2, 10, QRect(5, 45, 1014, 56));
        trades = table(3, 4, QRect(5, 105, 600, 70));
        totals = table(1, 3, QRect(610, 105, 409, 36));
        trades->viewport()->installEventFilter(&paints);
        window.show();
    }
    // Reads the k-th order and its trades, shows them and paints; false when a read failed.
    bool Show(int k) {
        const double number = kTradeBookFirstOrder + k;
        OrderTradeRecord order{};
        if (!Chain(number, LatestStatus::kCurrent,
                   [&](const OrderTradeRecord& r) {
                       if (r.dOrderNumber == number && r.iLatestStatus == LatestStatus::kCurrent)
                           order = r;
                       return false;
                   }) ||
            order.dOrderNumber != number)
            return false;
        std::vector<OrderTradeRecord> fills;
        if (!Chain(number, LatestStatus::kTrade, [&](const OrderTradeRecord& r) {
                if (r.dOrderNumber != number || r.iLatestStatus != LatestStatus::kTrade)
                    return false;
                fills.push_back(r);
                return true;
            }))
            return false;
        const auto set = [](QTableWidget* t, int row, int column, const QString& text) {
            t->item(row, column)->setText(text);
        };
        set(header, 0, 0, QStringLiteral("RL"));
        set(header, 0, 2, QString::fromLatin1(FieldText(order.cInstrumentName)));
        set(header, 0, 3, QString::fromLatin1(FieldText(order.cSymbol)));
        set(header, 0, 5,
            QDateTime::fromSecsSinceEpoch(int64_t(order.lExpiryDate) + 315532800, Qt::UTC)
                .toString(QStringLiteral("ddMMMyyyy"))
                .toUpper());
        set(details, 0, 0, QString::asprintf("%16.0f", order.dOrderNumber));
        set(details, 0, 1, order.iBuySell == 1 ? QStringLiteral("Buy") : QStringLiteral("Sell"));
        set(details, 0, 2, QString::asprintf("%.4f", order.lPrice * 1e-7));
        set(details, 0, 3, QString::fromLatin1(FieldText(order.cAccountNumber)));
        set(details, 1, 0, QString::number(order.lTotalVolRemaining));
        int64_t quantity = 0;
        double value = 0;
        for (const OrderTradeRecord& f : fills) {
            quantity += f.lFillQty;
            value += double(f.lFillQty) * f.lFillPrice;
        }
        set(details, 1, 1, QString::number(quantity));
        for (int row = 0; row < 3; ++row)
            for (int c = 0; c < 4; ++c)
                set(trades, row, c, QString());
        for (int row = 0; row < 3 && row < int(fills.size()); ++row) {
            const OrderTradeRecord& f = fills[std::size_t(row)];
            set(trades, row, 0, QString::number(f.lFillQty));
            set(trades, row, 1, QString::asprintf("%.4f", f.lFillPrice * 1e-7));
            set(trades, row, 2,
                QDateTime::fromSecsSinceEpoch(int64_t(f.lActivityTime) + 315532800, Qt::UTC)
                    .toString(QStringLiteral("hh:mm:ss")));
            set(trades, row, 3, QString::asprintf("%d", f.lFillNumber));
        }
        set(totals, 0, 0, QString::number(quantity));
        set(totals, 0, 1,
            quantity ? QString::asprintf("%.4f", value / double(quantity) * 1e-7) : QString());
        shownTrades = int(fills.size());
        paints.paints = 0;
        trades->viewport()->update();
        return TradeBookRunUntil([this] { return paints.paints > 0; });
    }

    QWidget window;
    QTableWidget* header = nullptr;
    QTableWidget* details = nullptr;
    QTableWidget* trades = nullptr;
    QTableWidget* totals = nullptr;
    ShownPaints paints{[] { return true; }};
    int shownTrades = 0;

private:
    // Walks the order's chain key from (number, latest status) on while `more` answers true;
    // false when the walk failed.
    template <class More> bool Chain(double number, int16_t latest, More more) {
        OrderTradeRecord probe{};
        probe.dOrderNumber = number;
        probe.iLatestStatus = latest;
        const std::string key =
            m_schema.EncodeFromRecord(*m_schema.Key(IdvKey::ORDER_TRADE_INDEXB), &probe);
        if (!Blob(m_chain, 1, key.data(), key.size())) return false;
        int result;
        while ((result = sqlite3_step(m_chain)) == SQLITE_ROW) {
            OrderTradeRecord r;
            if (sqlite3_column_bytes(m_chain, 0) != int(sizeof r)) break;
            std::memcpy(&r, sqlite3_column_blob(m_chain, 0), sizeof r);
            if (!more(r)) {
                result = SQLITE_DONE;
                break;
            }
        }
        sqlite3_reset(m_chain);
        return result == SQLITE_DONE;
    }

    sqlite3_stmt* m_chain = nullptr;
};

void BareOrderStatusOpen(benchmark::State& state) {
    SharedFixture<TradeBookStage>(); // the same program state around both
    zdb::DbSchema schema;
    std::string error;
    if (!schema.Load(SourcePath("resources/db/IdvZovaCDDB.dbd").toStdString(), &error)) {
        state.SkipWithError("no schema");
        return;
    }
    BareOrderStatus bare(schema);
    if (!bare.Ok()) {
        state.SkipWithError("the bare book could not be made");
        return;
    }
    QCoreApplication::processEvents();
    int n = 0;
    for (auto _ : state) {
        const int k = TradeBookLookedAt(n++);
        const bool shown = bare.Show(k);
        if (!shown || bare.shownTrades != kTradeBookTradesPerOrder ||
            !TradeOfOrder(bare.trades->item(0, 3)->text(), k)) {
            state.SkipWithError("the bare status did not show the order with its trades");
            break;
        }
    }
}
BENCHMARK(BareOrderStatusOpen)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
