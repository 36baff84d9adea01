// The order log with a book of 100,000 open orders, on the offscreen platform, each step until
// the list is painted:
// - Open: the book loaded from the local database (every open order read, its row made and
//   kept by number, the display sorted latest first) and the first page painted;
// - Sort: a click on the "Order No" header (the display sorted by number, the direction turning
//   with each click);
// - Filter: Filter with an account typed (200 of the orders), then Clear (the whole book again);
// - PageDown: the list one page further (from its first page again at the end): the page costs
//   its rows, not the book.
// Beside each, the bare reference doing the same work straight: the same records read from a
// bare SQLite table laid out as the local database lays it out (the list's key kept in memory as
// the program keeps it), the same row texts made and kept by number, the same sorts, a filter
// over the same rows, and a plain table view over the rows painted at the same size. Both check
// what they show.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_orderbook

#include "bench/BareTables.h"
#include "bench/BenchDatabases.h"
#include "bench/BenchOnce.h"
#include "bench/WidgetBenchMain.h"
#include "controls/GEdit.h"
#include "controls/VirtualList.h"
#include "localdb/OrderTradeRecords.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "orderbook/VListWnd.h"
#include "platform/db/DbEngine.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"
#include "tests/support/SourceTree.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QTableView>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Both counts are multiples of kBookAccounts, so the filter's account holds exactly 200 orders in
// the full run and 4 in the short one. Both also share no factor with the 7919 used in BookOrder,
// which keeps the entry times distinct. Another count must keep both properties or the checks
// fail.
const int kBookOrders = BenchOnce() ? 2000 : 100000;
constexpr int kBookAccounts = 500; // the filter's account holds one order in 500
// The position of the order number among the list's columns, the one Sort clicks. BareRowsModel
// gives the order number at the same position.
constexpr int kBookNumberColumn = 6;
constexpr int16_t kBookSlot = 1;
// Sixteen digits, and below 2^53, so a double holds this number and each following one of the book
// exactly. Casting to int64_t and converting to text and back lose nothing.
constexpr double kBookFirstOrder = 1100000000000001.0;
constexpr int32_t kBookFirstEntry = 1326000000;
constexpr int32_t kBookExpiry = 1454077800;

// The array is taken by reference, so sizeof gives its 11 bytes and not a pointer's size. Orders
// 7, 507 and 1007 all get "C007".
void AccountOf(int i, char (&out)[11]) {
    std::snprintf(out, sizeof out, "C%03d", i % kBookAccounts);
}

// The record depends on i alone, so the program's database and the bare table are filled with
// identical orders and their results can be compared.
OrderTradeRecord BookOrder(int i) {
    OrderTradeRecord r{};
    r.iOrderTradeStatus = OrderKind::kEntered;
    r.iLatestStatus = LatestStatus::kCurrent;
    r.dOrderNumber = kBookFirstOrder + i;
    SetFieldText(r.cInstrumentName, "FUTCUR");
    SetFieldText(r.cSymbol, "USDINR");
    SetFieldText(r.cSeries, "XX");
    r.lExpiryDate = kBookExpiry;
    // A strike of -1 and the option type "XX" stand for a future here; RowOf leaves both texts
    // empty for them.
    r.lStrikePrice = -1;
    SetFieldText(r.cOptionType, "XX");
    r.iBuySell = int16_t(1 + i % 2);
    r.iProClient = 1;
    r.iBookType = 1;
    r.lTotalVolRemaining = 1 + i % 7;
    // Prices are in units of 1e-7, and a buy is stored negative. Order 2 is a buy with -(745000000
    // + 2 * 25000) = -745050000, shown as 74.5050; order 3 is a sell with 745025000 + 3 * 25000 =
    // 745100000, shown as 74.5100.
    r.lPrice = r.iBuySell == 1 ? -(745000000 + i % 400 * 25000) : 745025000 + i % 400 * 25000;
    // Entry times out of number order, so the sorts have work to do.
    r.lEntryDateTime = kBookFirstEntry + int32_t((int64_t(i) * 7919) % kBookOrders);
    char account[11];
    AccountOf(i, account);
    SetFieldText(r.cAccountNumber, account);
    return r;
}

// Must be an account that AccountOf makes. The string is static, so the timed loops don't build it
// again.
const QString& FilterAccount() {
    static const QString account = QStringLiteral("C007");
    return account;
}

// The databases are declared before the window, so they are opened first and closed last, and the
// window never outlives them.
struct Stage {
    BenchDatabases dbs{"User7"};
    std::unique_ptr<win::Final<COutstandingVListWnd>> log;

    Stage() {
        gHandler.AddContractDecimals(1001, "USDINR", 4);
        std::strcpy(gApp.m_Sessions[kMarketCD].m_szMemberId, "M0001");
        const DbTaskBlock& user = CurrentThreadTasks()->blocks[2 + kBookSlot];
        // The whole fill is one transaction, ended before the window is made, so the first Load
        // finds the complete book. A failure aborts the run, as no figure from a partial book
        // would mean anything.
        if (zdb::TrBegin("fill", user.task) != zdb::kOkay) std::abort();
        for (int i = 0; i < kBookOrders; ++i) {
            const OrderTradeRecord r = BookOrder(i);
            if (zdb::FillNew(IdvRec::ORDER_TRADE, &r, user.task, user.dbn) != zdb::kOkay)
                std::abort();
        }
        if (zdb::TrEnd(user.task) != zdb::kOkay) std::abort();
        log = std::make_unique<win::Final<COutstandingVListWnd>>();
        log->resize(900, 400);
        log->show();
        log->Load();
        // Lets the window's pending show and layout events run here, so that they don't fall into
        // the first timed step.
        QCoreApplication::processEvents();
    }
    // repaint() paints before it returns, where update() would only queue the painting and leave
    // it outside the measured time.
    void Paint() { log->List()->viewport()->repaint(); }
};

// Whether the rows' order numbers run one way.
template <class Rows> bool ByNumber(const Rows& rows) {
    // Each pair of neighbours can only clear a flag: 1, 3, 2 clears down at the first pair and up
    // at the second. Either direction passes because each sort turns it. An empty list passes too,
    // so the callers check the size as well.
    bool up = true, down = true;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const double a = rows[i - 1]->OrderNo.toDouble(), b = rows[i]->OrderNo.toDouble();
        up = up && a <= b;
        down = down && a >= b;
    }
    return up || down;
}

// sendEvent delivers the key before it returns, so the caller can read the new current row at
// once. The event stays owned by this function and may live on the stack.
void PressPageDown(QWidget* list) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &press);
}

void Open(benchmark::State& state) {
    Stage& s = SharedFixture<Stage>();
    for (auto _ : state) {
        s.log->Load();
        s.Paint();
        // The entry times are the first one plus each of 0 to kBookOrders - 1 in mixed order. The
        // latest is therefore the first plus kBookOrders - 1, and it must be at the front;
        // checking this one row keeps the check cheap inside the timed loop.
        const auto& shown = s.log->Display();
        if (int(shown.size()) != kBookOrders ||
            shown.front()->EntryTime != kBookFirstEntry + kBookOrders - 1)
            state.SkipWithError("wrong load");
    }
    state.SetItemsProcessed(state.iterations() * kBookOrders);
}
BENCHMARK(Open)->Unit(benchmark::kMillisecond);

void Sort(benchmark::State& state) {
    Stage& s = SharedFixture<Stage>();
    s.log->Load();
    for (auto _ : state) {
        s.log->List()->onHeaderClick(kBookNumberColumn);
        s.Paint();
        // The check converts two number texts for each pair of neighbours, which would weigh on
        // the sort's time, so the clock stands still for it.
        state.PauseTiming();
        const bool sorted =
            int(s.log->Display().size()) == kBookOrders && ByNumber(s.log->Display());
        state.ResumeTiming();
        if (!sorted) {
            state.SkipWithError("wrong sort");
            break;
        }
    }
}
BENCHMARK(Sort)->Unit(benchmark::kMillisecond);

void Filter(benchmark::State& state) {
    Stage& s = SharedFixture<Stage>();
    s.log->Load();
    for (auto _ : state) {
        s.log->FieldEdit(CVListWnd::kAccount)->setText(FilterAccount());
        s.log->RunCommand(CVListWnd::kFilterCommand);
        s.Paint();
        // The size is taken before Clear brings the whole book back. One iteration thus covers two
        // commands and two paints.
        const std::size_t filtered = s.log->Display().size();
        s.log->RunCommand(CVListWnd::kClearCommand);
        s.Paint();
        if (int(filtered) != kBookOrders / kBookAccounts ||
            int(s.log->Display().size()) != kBookOrders)
            state.SkipWithError("wrong filter");
    }
}
BENCHMARK(Filter)->Unit(benchmark::kMillisecond);

void PageDown(benchmark::State& state) {
    Stage& s = SharedFixture<Stage>();
    s.log->Load();
    CVirtualList* list = s.log->List();
    list->setFocus();
    list->SelectItem(0);
    // A press that leaves the current row where it was means the end of the list, and is an error
    // on a row other than the last. The selection then returns to row 0, and the row is read again
    // after that so the next press is compared with the right one.
    int before = list->currentIndex().row();
    for (auto _ : state) {
        PressPageDown(list);
        s.Paint();
        const int now = list->currentIndex().row();
        if (now == before) {
            if (now != kBookOrders - 1) state.SkipWithError("the page did not move");
            list->SelectItem(0);
        }
        before = list->currentIndex().row();
    }
}
BENCHMARK(PageDown)->Unit(benchmark::kMicrosecond);

// --- the bare reference ---

struct BareRow {
    QString OrderNo, Symbol1, Expiry, Side, ProCli, Account, Quantity, Price;
    int32_t EntryTime = 0;
    QString Kind, Instrument, StrikePrice, OptionType;
};

// The rows' texts as the list's columns show them.
class BareRowsModel : public QAbstractTableModel {
public:
    // Not owned: it points to the book's display and must be set before a view gets the model,
    // since rowCount reads through it.
    std::vector<BareRow*>* rows = nullptr;
    int rowCount(const QModelIndex&) const override { return int(rows->size()); }
    int columnCount(const QModelIndex&) const override { return 12; }
    QVariant data(const QModelIndex& index, int role) const override {
        // For the other roles an empty value makes the view use its own font, colours and
        // alignment.
        if (role != Qt::DisplayRole) return {};
        const BareRow& r = *(*rows)[std::size_t(index.row())];
        switch (index.column()) {
        case 0:
            return r.Instrument;
        case 1:
            return r.Symbol1;
        case 2:
            return QString();
        case 3:
            return r.Expiry;
        case 4:
            return r.StrikePrice;
        case 5:
            return r.OptionType;
        case 6:
            return r.OrderNo;
        case 7:
            return r.Side;
        case 8:
            return r.Quantity;
        case 9:
            return r.Price;
        case 10:
            return r.ProCli;
        default:
            return r.Account;
        }
    }
    // The model can't notice changes in the vector, so Load, SortByNumber and Filter call this
    // after changing it. The view then asks for the row count anew and loses its current index.
    void Reset() {
        beginResetModel();
        endResetModel();
    }
};

// The reference book: BookOrder's records in a bare SQLite table, read by Load into rows that
// m_rows owns. The display and m_byNumber only point to those rows. SortByNumber reorders the
// display, and Filter refills it from m_byNumber.
class BareBook : public BareSqliteDb {
public:
    explicit BareBook(const zdb::DbSchema& schema) : BareSqliteDb(schema) {
        sqlite3_stmt* insert = nullptr;
        // Each step runs only if the ones before it succeeded, and the result stays in m_ok, which
        // BareStage asks for through Ok() before it uses the book.
        m_ok = m_ok && Exec(BareTableSql(schema, IdvRec::ORDER_TRADE)) &&
               PrepareInsert(IdvRec::ORDER_TRADE, &insert) && Exec("BEGIN");
        for (int i = 0; m_ok && i < kBookOrders; ++i) {
            const OrderTradeRecord r = BookOrder(i);
            m_ok = InsertRecord(insert, IdvRec::ORDER_TRADE, &r);
        }
        m_ok = m_ok && Exec("COMMIT") &&
               Prepare("SELECT rec FROM " + zdb::TableName(IdvRec::ORDER_TRADE) + " WHERE id = ?1",
                       &m_byRow);
        // The key value shared by the current orders, encoded once from a record with only that
        // status set. Load walks the entries equal to it.
        OrderTradeRecord probe{};
        probe.iLatestStatus = LatestStatus::kCurrent;
        m_current = schema.EncodeFromRecord(*schema.Key(IdvKey::ORDER_TRADE_VLIST), &probe);
        model.rows = &display;
        view.setModel(&model);
        view.resize(900, 400);
        view.show();
    }

    // The open orders read by the list's key, a row made for each and kept by number, the
    // display latest first.
    bool Load() {
        // Everything is gathered in locals first, so a failed read returns with the shown rows
        // untouched.
        std::unordered_map<int64_t, BareRow*> byNumber;
        std::vector<std::unique_ptr<BareRow>> rows;
        std::vector<BareRow*> shown;
        const auto& key = MemoryKey(IdvKey::ORDER_TRADE_VLIST);
        // INT64_MIN is the lowest possible row id, so the walk starts at the first entry with this
        // key value, and it stops where the value changes.
        for (auto at = key.lower_bound({m_current, INT64_MIN});
             at != key.end() && at->first == m_current; ++at) {
            OrderTradeRecord r;
            // The stored size must match the record exactly, or the copy below would run past the
            // blob or leave fields unset.
            if (sqlite3_bind_int64(m_byRow, 1, at->second) != SQLITE_OK ||
                sqlite3_step(m_byRow) != SQLITE_ROW ||
                sqlite3_column_bytes(m_byRow, 0) != int(sizeof r)) {
                sqlite3_reset(m_byRow);
                return false;
            }
            // The blob belongs to the statement and is valid only until the reset, so it is copied
            // out first.
            std::memcpy(&r, sqlite3_column_blob(m_byRow, 0), sizeof r);
            sqlite3_reset(m_byRow);
            if (r.iOrderTradeStatus == OrderKind::kFullyTraded ||
                r.iOrderTradeStatus == OrderKind::kCancelled ||
                r.iOrderTradeStatus == OrderKind::kSystemCancelled)
                continue;
            rows.push_back(RowOf(r));
            // The rows live on the heap, so these pointers stay good while the vector of owners
            // grows.
            byNumber[int64_t(r.dOrderNumber)] = rows.back().get();
            shown.push_back(rows.back().get());
        }
        std::stable_sort(shown.begin(), shown.end(), [](const BareRow* a, const BareRow* b) {
            return a->EntryTime > b->EntryTime;
        });
        // The old rows are freed last, by the assignment to m_rows, when neither the display nor
        // the map points to them any more.
        display = std::move(shown);
        m_byNumber = std::move(byNumber);
        m_rows = std::move(rows);
        model.Reset();
        return true;
    }
    // The display by order number, the direction turning with each call.
    void SortByNumber() {
        // Each number text is converted once here, rather than twice in each of the sort's many
        // comparisons.
        std::vector<std::pair<double, BareRow*>> keyed;
        keyed.reserve(display.size());
        for (BareRow* r : display)
            keyed.emplace_back(r->OrderNo.toDouble(), r);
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
        // The search covers the whole book and not the current display, so an empty account brings
        // back every row after a filter. The map has no useful order, hence the sort that follows.
        for (const auto& [number, row] : m_byNumber)
            if (matches(none, row->Side) && matches(none, row->Symbol1) &&
                matches(none, row->Expiry) && matches(none, row->ProCli) &&
                matches(account, row->Account) && matches(none, row->Instrument) &&
                matches(none, row->StrikePrice) && matches(none, row->OptionType))
                display.push_back(row);
        std::stable_sort(display.begin(), display.end(), [](const BareRow* a, const BareRow* b) {
            return a->EntryTime > b->EntryTime;
        });
        model.Reset();
    }
    void Paint() { view.viewport()->repaint(); }

    QTableView view;
    BareRowsModel model;
    std::vector<BareRow*> display;

private:
    static QString Text(QByteArrayView field) { return QString::fromLatin1(field); }
    static std::unique_ptr<BareRow> RowOf(const OrderTradeRecord& r) {
        auto row = std::make_unique<BareRow>();
        row->OrderNo = QString::asprintf("%16.0f", r.dOrderNumber);
        row->Symbol1 = Text(FieldText(r.cSymbol));
        // Expiries count seconds from the start of 1980; 315532800 is the number of seconds from
        // the start of 1970 to that point.
        row->Expiry = QDateTime::fromSecsSinceEpoch(int64_t(r.lExpiryDate) + 315532800, Qt::UTC)
                          .toString(QStringLiteral("ddMMMyyyy"))
                          .toUpper();
        row->Side = r.iBuySell == 1 ? QStringLiteral("B") : QStringLiteral("S");
        row->ProCli = r.iProClient == 1 ? QStringLiteral("CLI") : QStringLiteral("PRO");
        row->Account = Text(FieldText(r.cAccountNumber));
        row->Quantity = QString::number(r.lTotalVolRemaining);
        // The sign only marks a buy, so it is dropped before scaling: -745050000 gives 74.5050.
        row->Price = QString::asprintf("%.4f", std::fabs(double(r.lPrice)) * 1e-7);
        if (r.lStrikePrice != -1 && r.lStrikePrice != 0)
            row->StrikePrice = QString::asprintf("%.4f", r.lStrikePrice * 1e-7);
        if (FieldText(r.cOptionType) != "XX") row->OptionType = Text(FieldText(r.cOptionType));
        row->Instrument = Text(FieldText(r.cInstrumentName));
        row->EntryTime = r.lEntryDateTime;
        row->Kind = QStringLiteral("N");
        return row;
    }

    sqlite3_stmt* m_byRow = nullptr;
    std::string m_current;
    std::unordered_map<int64_t, BareRow*> m_byNumber;
    std::vector<std::unique_ptr<BareRow>> m_rows;
    bool m_up = true;
};

// An empty book tells that the schema, the table or the first load failed. The schema is declared
// first because the book is built from it.
struct BareStage {
    zdb::DbSchema schema;
    std::unique_ptr<BareBook> book;
    BareStage() {
        std::string error;
        if (!schema.Load(SourcePath("resources/db/IdvZovaCDDB.dbd").toStdString(), &error)) return;
        book = std::make_unique<BareBook>(schema);
        if (!book->Ok() || !book->Load()) book.reset();
        QCoreApplication::processEvents();
    }
};

// Returns null after marking the benchmark as skipped, so callers must test the result before they
// use it.
BareBook* TheBareBook(benchmark::State& state) {
    SharedFixture<Stage>(); // the same program state around both
    BareStage& stage = SharedFixture<BareStage>();
    if (!stage.book) state.SkipWithError("the bare book could not be made");
    return stage.book.get();
}

void BareOpen(benchmark::State& state) {
    BareBook* book = TheBareBook(state);
    if (!book) return;
    for (auto _ : state) {
        const bool loaded = book->Load();
        book->Paint();
        if (!loaded || int(book->display.size()) != kBookOrders ||
            book->display.front()->EntryTime != kBookFirstEntry + kBookOrders - 1)
            state.SkipWithError("wrong load");
    }
    state.SetItemsProcessed(state.iterations() * kBookOrders);
}
BENCHMARK(BareOpen)->Unit(benchmark::kMillisecond);

void BareSort(benchmark::State& state) {
    BareBook* book = TheBareBook(state);
    // Loading again puts the display back to latest first, whatever an earlier benchmark left in
    // the shared book.
    if (!book || !book->Load()) return;
    for (auto _ : state) {
        book->SortByNumber();
        book->Paint();
        state.PauseTiming();
        const bool sorted = int(book->display.size()) == kBookOrders && ByNumber(book->display);
        state.ResumeTiming();
        if (!sorted) {
            state.SkipWithError("wrong sort");
            break;
        }
    }
}
BENCHMARK(BareSort)->Unit(benchmark::kMillisecond);

void BareFilter(benchmark::State& state) {
    BareBook* book = TheBareBook(state);
    if (!book || !book->Load()) return;
    for (auto _ : state) {
        book->Filter(FilterAccount());
        book->Paint();
        const std::size_t filtered = book->display.size();
        // An empty account stands for Clear, so an iteration does the same two passes and two
        // paints as the program's Filter.
        book->Filter(QString());
        book->Paint();
        if (int(filtered) != kBookOrders / kBookAccounts ||
            int(book->display.size()) != kBookOrders)
            state.SkipWithError("wrong filter");
    }
}
BENCHMARK(BareFilter)->Unit(benchmark::kMillisecond);

void BarePageDown(benchmark::State& state) {
    BareBook* book = TheBareBook(state);
    if (!book || !book->Load()) return;
    QTableView& view = book->view;
    view.setFocus();
    // Set after Load, whose model reset drops the current index. The loop then wraps at the last
    // row just as PageDown does.
    view.setCurrentIndex(book->model.index(0, 0));
    int before = view.currentIndex().row();
    for (auto _ : state) {
        PressPageDown(&view);
        book->Paint();
        const int now = view.currentIndex().row();
        if (now == before) {
            if (now != kBookOrders - 1) state.SkipWithError("the page did not move");
            view.setCurrentIndex(book->model.index(0, 0));
        }
        before = view.currentIndex().row();
    }
}
BENCHMARK(BarePageDown)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
