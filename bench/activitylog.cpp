// The activity log of a dealer's own orders and trades, read from the local database, with
// 100,000 activities of one contract (25,000 orders, each entered, modified and traded twice),
// on the offscreen platform, each step until the grid is painted:
// - Open: Enter on the criteria (the contract looked up, the first page of four activities read
//   along the activity key, the header and the page written) and the grid painted;
// - PageDown: the next page of four (from the first page again at the end of the log);
// - End: the last page of the log.
// Beside each, the bare reference doing the same work straight: the same records in a bare
// SQLite table laid out as the local database lays it out, the activity key kept in memory as
// the program keeps it, the page's records walked along it and read by row, checked against the
// contract and the criteria, their eighteen texts made and set in a plain table of four rows at
// the size of the window's grid, and painted (a table widget: each text set is its own change,
// so the bare does a little more than the grid). Both check the order numbers they show.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_activitylog

#include "bench/BareTables.h"
#include "bench/BenchDatabases.h"
#include "bench/BenchOnce.h"
#include "bench/WidgetBenchMain.h"
#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "localdb/LocalDB.h"
#include "localdb/OrderTradeRecords.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "orderbook/ActivityLogInq.h"
#include "orders/RecordCodes.h"
#include "platform/db/DbEngine.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"
#include "tests/support/SourceTree.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace {

// A quick run, chosen by BenchOnce(), fills 500 orders, which make 2,000 records, instead of
// 25,000 orders and 100,000 records. The checks for the last page and the wrap count from this
// value, so they hold at both sizes.
const int kActivityLogOrders = BenchOnce() ? 500 : 25000;
// Equal to kActivityLogPageRows, so a page holds exactly one order and paging down raises the
// first shown order number by one. The checks in PageDown and BarePageDown rest on this.
constexpr int kActivityLogPerOrder = 4; // entered, modified, two trades
constexpr int16_t kActivityLogSlot = 1;
// A whole number below 2^53, so a double holds it and the numbers counted up from it exactly, and
// the checks can compare with == and !=.
constexpr double kActivityLogFirstOrder = 1100000000000001.0;
constexpr int32_t kActivityLogFirstTime = 1326000000;
constexpr int32_t kActivityLogFirstFill = 5000001;
constexpr int kActivityLogPageRows = 4;
const char kActivityLogExpiryText[] = "27JAN2022";

// Converted once through gHandler from the same text that is typed into the expiry field, so the
// records, the contract and the criteria carry one expiry.
int32_t ActivityLogExpiry() {
    static const int32_t expiry = int32_t(gHandler.ToExpiryTime(
        gHandler.DateTimeToHostTime(nullptr, kActivityLogExpiryText, nullptr, nullptr)));
    return expiry;
}

// The j-th activity (0 entered, 1 modified, 2 and 3 trades) of the k-th order.
OrderTradeRecord ActivityLogRecord(int k, int j) {
    // Fields not set below stay zero, which Cells relies on to leave the disclosed volume and the
    // trigger price blank.
    OrderTradeRecord r{};
    r.dOrderNumber = kActivityLogFirstOrder + k;
    SetFieldText(r.cInstrumentName, "FUTCUR");
    SetFieldText(r.cSymbol, "USDINR");
    SetFieldText(r.cSeries, "XX");
    r.lExpiryDate = ActivityLogExpiry();
    r.lStrikePrice = -1;
    SetFieldText(r.cOptionType, "XX");
    r.iMarketType = 1;
    r.iBookType = 1;
    r.iBuySell = int16_t(1 + k % 2);
    r.iProClient = ProClient::kClient;
    SetFieldText(r.cAccountNumber, "C007");
    SetFieldText(r.cBrokerId, "M0001");
    r.iTraderNum = 7;
    r.cOpenClose = 'O';
    r.lVolume = 10 + k % 7;
    // Prices cycle through 400 steps: k = 0 gives 745000000, shown as 74.5000, and k = 1 gives
    // 745025000, shown as 74.5025.
    r.lPrice = 745000000 + k % 400 * 25000;
    // A buy order keeps its price negative, while the fill price of its trades stays positive.
    // Price() drops the sign when the text is made.
    if (r.iBuySell == 1) r.lPrice = -r.lPrice;
    r.cDuration = RecordLetter::kDay;
    r.lLastModified = kActivityLogFirstTime + k;
    if (j < 2) {
        r.iOrderTradeStatus = j == 0 ? OrderKind::kEntered : OrderKind::kModified;
        r.iLatestStatus = j == 0 ? LatestStatus::kSuperseded : LatestStatus::kCurrent;
        // The modification is one second after the entry and the trades are two seconds after it,
        // so the activities of one order follow each other in time.
        r.lLastModified += j;
        // Exactly two characters without a terminator. Cells reads them back with an explicit
        // length of 2.
        std::memcpy(r.cActivity, j == 0 ? "  " : "OM", 2);
        return r;
    }
    r.iOrderTradeStatus = OrderKind::kTrade;
    r.iLatestStatus = LatestStatus::kTrade;
    r.lLastModified += 2;
    // Gives each trade its own number, though both trades of an order share the same time: order 0
    // has 5000001 and 5000002, order 1 has 5000003 and 5000004.
    r.lFillNumber = kActivityLogFirstFill + k * 2 + (j - 2);
    r.lActivityTime = r.lLastModified;
    r.lFillQty = 5;
    r.lFillPrice = 745000000 + k % 400 * 25000;
    std::memcpy(r.cActivity, r.iBuySell == 1 ? "B " : "S ", 2);
    return r;
}

// The order number a page's first row shows, read from its text.
double ActivityLogShownOrder(const QString& text) {
    return text.toDouble();
}

// The program state the window benchmarks share. The databases are declared before the window, so
// they are open when the constructor fills them and are closed only after the window has been
// destroyed.
struct ActivityLogStage {
    BenchDatabases dbs{"User7"};
    std::unique_ptr<win::Final<CActivityLogInq>> log;
    int slot = -1;

    // Runs in a fixed order: the dealer's session and the decimals, then the records, the asset
    // and the contract, and only then the window with its criteria. Failed database steps abort,
    // since timings over a partly filled log would mean nothing.
    ActivityLogStage() {
        CMarketSession& s = gApp.m_Sessions[kMarketCD];
        std::strcpy(s.m_szMemberId, "M0001");
        s.m_bLoggedOn = 1;
        s.m_nUserType = kUserDealer;
        s.m_nUserId = 7;
        s.m_nBranch = 3;
        s.m_nLogonKind = 0;
        gHandler.AddContractDecimals(1001, "USDINR", 4);
        const DbTaskBlock& user = CurrentThreadTasks()->blocks[2 + kActivityLogSlot];
        // One transaction encloses the whole fill, so the 100,000 inserts do not each pay for a
        // commit of their own.
        if (zdb::TrBegin("fill", user.task) != zdb::kOkay) std::abort();
        for (int k = 0; k < kActivityLogOrders; ++k)
            for (int j = 0; j < kActivityLogPerOrder; ++j) {
                const OrderTradeRecord r = ActivityLogRecord(k, j);
                if (zdb::FillNew(IdvRec::ORDER_TRADE, &r, user.task, user.dbn) != zdb::kOkay)
                    std::abort();
            }
        if (zdb::TrEnd(user.task) != zdb::kOkay) std::abort();
        StageFuturesAsset(744000000);
        ContractRecord contract = BenchFuture(1001, 0);
        // Replaces the expiry the bench contract came with, so the contract named by the typed
        // symbol and expiry has the expiry stored in the records.
        contract.expiryDate = ActivityLogExpiry();
        if (gLocalDB->UpdateContractFromHost(contract, 0) != 0) std::abort();
        // Fixed clock inputs keep the time from varying between runs. The destructor puts empty
        // inputs back.
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray("10:00:00"); }});
        log = std::make_unique<win::Final<CActivityLogInq>>();
        log->CreateHandle();
        slot = gApp.m_WindowKinds.Register(log->GetWindowKind(), log.get());
        log->resize(1024, 145);
        log->show();
        log->ShowView(CActivityLogInq::kOpenParameter, nullptr);
        log->Field(CActivityLogInq::kSymbolField)->setText(QStringLiteral("USDINR"));
        log->Field(CActivityLogInq::kExpiryField)
            ->setText(QString::fromLatin1(kActivityLogExpiryText));
        // Delivers the events left over from showing the window here, so the first timed iteration
        // does not pay for them.
        QCoreApplication::processEvents();
    }
    ~ActivityLogStage() {
        // Must come before the members are destroyed, because the registration holds a plain
        // pointer to the window. A slot still at -1 means nothing was registered.
        if (slot >= 0) gApp.m_WindowKinds.Unregister(log->GetWindowKind(), slot);
        ExchangeTime::SetClockInputs({});
    }
    // repaint() paints before it returns, where update() would only queue the paint and leave it
    // outside the timed work.
    void Paint() { log->ActivityGrid()->viewport()->repaint(); }
    double FirstShown() const {
        return ActivityLogShownOrder(log->ActivityGrid()->GetItemText(0, 1));
    }
    // sendEvent() calls the window's handler directly and returns when it is done, so the key's
    // work falls inside the iteration whichever widget has the focus.
    void Key(Qt::Key key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(log.get(), &press);
    }
};

void Open(benchmark::State& state) {
    ActivityLogStage& s = SharedFixture<ActivityLogStage>();
    for (auto _ : state) {
        s.log->Submit();
        s.Paint();
        // Leaving criteria mode shows that the submit was accepted, and the order number shows
        // that the page was written. A failure of either ends the run with an error instead of a
        // timing.
        if (s.log->InCriteriaMode() || s.FirstShown() != kActivityLogFirstOrder) {
            state.SkipWithError("the first page was not shown");
            break;
        }
    }
}
BENCHMARK(Open)->Unit(benchmark::kMicrosecond);

void PageDown(benchmark::State& state) {
    ActivityLogStage& s = SharedFixture<ActivityLogStage>();
    s.log->Submit();
    int page = 0;
    for (auto _ : state) {
        s.Key(Qt::Key_PageDown);
        s.Paint();
        ++page;
        const double expected = kActivityLogFirstOrder + page;
        // With 25,000 orders, press 24,999 shows the last one. Press 25,000 has no further page to
        // show, so its row is not checked; Home goes back to the first page and the count starts
        // again.
        if (page == kActivityLogOrders) {
            s.Key(Qt::Key_Home);
            page = 0;
        } else if (s.FirstShown() != expected) {
            state.SkipWithError("the page did not move on by one order");
            break;
        }
    }
}
BENCHMARK(PageDown)->Unit(benchmark::kMicrosecond);

void End(benchmark::State& state) {
    ActivityLogStage& s = SharedFixture<ActivityLogStage>();
    s.log->Submit();
    for (auto _ : state) {
        s.Key(Qt::Key_End);
        s.Paint();
        // The last page holds the four activities of the last order, whose number is the first
        // plus the count less one: 1100000000025000 in a full run.
        if (s.FirstShown() != kActivityLogFirstOrder + kActivityLogOrders - 1) {
            state.SkipWithError("the last page was not shown");
            break;
        }
    }
}
BENCHMARK(End)->Unit(benchmark::kMicrosecond);

// --- the bare reference ---

class BareActivityLog : public BareSqliteDb {
public:
    // Fills a table with the same records the window's log gets, then prepares the read by row and
    // the grid. Each step runs only while m_ok holds, so one failure stops the rest and is left
    // for Ok() to report.
    BareActivityLog(const zdb::DbSchema& schema, QSize gridSize) : BareSqliteDb(schema) {
        sqlite3_stmt* insert = nullptr;
        m_ok = m_ok && Exec(BareTableSql(schema, IdvRec::ORDER_TRADE)) &&
               PrepareInsert(IdvRec::ORDER_TRADE, &insert) && Exec("BEGIN");
        for (int k = 0; m_ok && k < kActivityLogOrders; ++k)
            for (int j = 0; m_ok && j < kActivityLogPerOrder; ++j) {
                const OrderTradeRecord r = ActivityLogRecord(k, j);
                m_ok = InsertRecord(insert, IdvRec::ORDER_TRADE, &r);
            }
        m_ok = m_ok && Exec("COMMIT") &&
               Prepare("SELECT rec FROM " + zdb::TableName(IdvRec::ORDER_TRADE) + " WHERE id = ?1",
                       &m_byRow);
        // Any record would do, as they share one contract. It is the pattern for SameContract and
        // supplies the contract part of the probes in First and Last.
        m_contract = ActivityLogRecord(0, 0);
        grid.setRowCount(kActivityLogPageRows);
        grid.setColumnCount(18);
        grid.verticalHeader()->hide();
        // The items are made once and belong to the grid. Show only changes their text, so no page
        // pays for allocating them.
        for (int r = 0; r < kActivityLogPageRows; ++r)
            for (int c = 0; c < 18; ++c)
                grid.setItem(r, c, new QTableWidgetItem);
        grid.resize(gridSize);
        grid.show();
    }

    // The first page, the next or the last, written and painted; false when a read failed.
    bool First() {
        // The contract with the lowest values in the remaining fields sorts before its real
        // records, so lower_bound lands on the first of them. INT64_MIN does the same for the row
        // number.
        OrderTradeRecord probe = m_contract;
        probe.dOrderNumber = 0;
        probe.lLastModified = INT_MIN;
        probe.iOrderTradeStatus = INT16_MIN;
        probe.lFillNumber = INT_MIN;
        probe.lActivityTime = INT_MIN;
        const auto& key = MemoryKey(IdvKey::ORDER_TRADE_ACTIVITY);
        return Show(key.lower_bound({Encode(probe), INT64_MIN}), true);
    }
    bool Next() {
        const auto& key = MemoryKey(IdvKey::ORDER_TRADE_ACTIVITY);
        // m_last is the entry in the bottom row, so the first entry strictly above it starts the
        // next page. At the end of the key nothing is changed and the old page stays.
        auto at = key.upper_bound(m_last);
        if (at == key.end()) return false;
        return Show(at, true);
    }
    bool Last() {
        OrderTradeRecord probe = m_contract;
        // Above the order numbers used here, which are near 1.1e15, so the probe sorts after the
        // contract's records. upper_bound then gives the position just past them, and Show steps
        // back before it reads.
        probe.dOrderNumber = 1e16;
        probe.lLastModified = INT_MAX;
        probe.iOrderTradeStatus = INT16_MAX;
        probe.lFillNumber = INT_MAX;
        probe.lActivityTime = INT_MAX;
        const auto& key = MemoryKey(IdvKey::ORDER_TRADE_ACTIVITY);
        return Show(key.upper_bound({Encode(probe), INT64_MAX}), false);
    }
    double FirstShown() const { return ActivityLogShownOrder(grid.item(0, 1)->text()); }

    QTableWidget grid;

private:
    using Entry = std::pair<std::string, int64_t>;
    using Position = std::set<Entry>::const_iterator;

    std::string Encode(const OrderTradeRecord& r) const {
        // Uses the schema's own encoding of the activity key, so probes compare with the entries
        // of the key held in memory.
        return m_schema.EncodeFromRecord(*m_schema.Key(IdvKey::ORDER_TRADE_ACTIVITY), &r);
    }
    bool SameContract(const OrderTradeRecord& r) const {
        return std::memcmp(r.cInstrumentName, m_contract.cInstrumentName,
                           sizeof r.cInstrumentName) == 0 &&
               std::memcmp(r.cSymbol, m_contract.cSymbol, sizeof r.cSymbol) == 0 &&
               r.lExpiryDate == m_contract.lExpiryDate &&
               r.lStrikePrice == m_contract.lStrikePrice && r.iMarketType == 1;
    }
    // Walks from `at` (forward, or back from before it) to four records of the contract that
    // the criteria take, reads each by row and shows them.
    bool Show(Position at, bool forward) {
        // Gathers the whole page before touching the grid or m_last, so a failed or short read
        // leaves both as they were.
        const auto& key = MemoryKey(IdvKey::ORDER_TRADE_ACTIVITY);
        OrderTradeRecord page[kActivityLogPageRows];
        Entry entries[kActivityLogPageRows];
        int n = 0;
        while (n < kActivityLogPageRows) {
            // Backward, the step comes before the read, because `at` starts one past the wanted
            // entry; forward, it comes at the end of the loop. Both limits are tested first, since
            // begin() cannot be stepped back and end() cannot be read.
            if (!forward) {
                if (at == key.begin()) break;
                --at;
            } else if (at == key.end()) {
                break;
            }
            OrderTradeRecord r;
            if (sqlite3_bind_int64(m_byRow, 1, at->second) != SQLITE_OK ||
                sqlite3_step(m_byRow) != SQLITE_ROW ||
                sqlite3_column_bytes(m_byRow, 0) != int(sizeof r)) {
                sqlite3_reset(m_byRow);
                return false;
            }
            // The copy must come before the reset, which ends the life of the blob's memory. The
            // reset in turn must come before the next bind, which SQLite refuses on a statement
            // still in the middle of a step.
            std::memcpy(&r, sqlite3_column_blob(m_byRow, 0), sizeof r);
            sqlite3_reset(m_byRow);
            // The key keeps a contract's records together, so the first foreign one ends the walk.
            // A record that only fails the criteria below is passed over instead.
            if (!SameContract(r)) break;
            const bool taken = r.iMarketType == 1 && r.iProClient == ProClient::kClient;
            if (taken) {
                // Backward, the page fills from the bottom: n = 0 goes to row 3 and n = 3 to row
                // 0, so the rows read in key order either way.
                const int row = forward ? n : kActivityLogPageRows - 1 - n;
                page[row] = r;
                entries[row] = *at;
                ++n;
            }
            if (forward) ++at;
        }
        if (n < kActivityLogPageRows) return false;
        // The bottom row's entry in both directions, which is where Next carries on.
        m_last = entries[kActivityLogPageRows - 1];
        for (int row = 0; row < kActivityLogPageRows; ++row) {
            const QStringList cells = Cells(page[row]);
            for (int c = 0; c < 18; ++c)
                grid.item(row, c)->setText(cells[c]);
        }
        grid.viewport()->repaint();
        return true;
    }
    static QString Price(int32_t price) {
        // Stored prices are in units of 1e-7: both 745000000 and -745000000 give 74.5000.
        return QString::asprintf("%.4f", double(price < 0 ? -price : price) * 1e-7);
    }
    static QStringList Cells(const OrderTradeRecord& r) {
        // Cells not set below stay empty strings, and setting them clears what the page before
        // left there.
        QStringList cells(18);
        const bool trade = r.iOrderTradeStatus == OrderKind::kTrade;
        cells[0] = QString::number(r.iTraderNum);
        cells[1] = QString::asprintf("%.0f", r.dOrderNumber);
        cells[2] = r.iProClient == ProClient::kClient ? QStringLiteral("C") : QStringLiteral("P");
        cells[3] = r.iBuySell == 1 ? QStringLiteral("B") : QStringLiteral("S");
        cells[4] = QString(QChar::fromLatin1(r.cOpenClose));
        cells[5] = QString();
        cells[6] = QString::fromLatin1(FieldText(r.cParticipant));
        // A trade shows what was filled and at what price, an order what was asked for. Column 9
        // differs likewise: the fill number for a trade, the duration for an order.
        cells[7] = QString::number(trade ? r.lFillQty : r.lVolume);
        cells[8] = Price(trade ? r.lFillPrice : r.lPrice);
        if (!trade) {
            cells[9] = QStringLiteral("DAY");
            if (r.lDisclosedVol != 0) cells[11] = QString::number(r.lDisclosedVol);
            if (r.lTriggerPrice != 0) cells[14] = Price(r.lTriggerPrice);
        } else {
            cells[9] = QString::number(r.lFillNumber);
        }
        cells[15] = QString::fromLatin1(r.cActivity, 2);
        // Shifts the stored seconds to the Unix epoch: 1326000000 becomes 1641532800, shown as
        // 05:20:00 in UTC. The sum is made in 64 bits, so a large stored time cannot overflow it.
        cells[16] = QDateTime::fromSecsSinceEpoch(int64_t(r.lLastModified) + 315532800, Qt::UTC)
                        .toString(QStringLiteral("hh:mm:ss"));
        cells[17] = QStringLiteral(" ");
        return cells;
    }

    sqlite3_stmt* m_byRow = nullptr;
    OrderTradeRecord m_contract{};
    Entry m_last;
};

// Keeps the bare log and its schema, which is declared first and so outlives the log. A null log
// means that the schema, the table or the first page failed.
struct BareActivityStage {
    zdb::DbSchema schema;
    std::unique_ptr<BareActivityLog> log;
    BareActivityStage() {
        std::string error;
        if (!schema.Load(SourcePath("resources/db/IdvZovaCDDB.dbd").toStdString(), &error)) return;
        // Taking the grid's size from the window's fixture also makes that fixture first, so at
        // the end it is destroyed after this one.
        log = std::make_unique<BareActivityLog>(
            schema, SharedFixture<ActivityLogStage>().log->ActivityGrid()->size());
        if (!log->Ok() || !log->First()) log.reset();
        QCoreApplication::processEvents();
    }
};

// Returns null after marking the run as skipped, so callers must return before their loop.
BareActivityLog* TheBareActivityLog(benchmark::State& state) {
    SharedFixture<ActivityLogStage>(); // the same program state around both
    BareActivityStage& stage = SharedFixture<BareActivityStage>();
    if (!stage.log) state.SkipWithError("the bare log could not be made");
    return stage.log.get();
}

void BareOpen(benchmark::State& state) {
    BareActivityLog* log = TheBareActivityLog(state);
    if (!log) return;
    for (auto _ : state)
        if (!log->First() || log->FirstShown() != kActivityLogFirstOrder) {
            state.SkipWithError("the first page was not shown");
            break;
        }
}
BENCHMARK(BareOpen)->Unit(benchmark::kMicrosecond);

void BarePageDown(benchmark::State& state) {
    BareActivityLog* log = TheBareActivityLog(state);
    if (!log || !log->First()) return;
    int page = 0;
    for (auto _ : state) {
        // The result is judged only after the wrap test: on step 25,000 Next returns false because
        // the log has ended, and that is expected. First then restarts the count, as Home does for
        // the window.
        const bool read = log->Next();
        ++page;
        if (page == kActivityLogOrders) {
            log->First();
            page = 0;
        } else if (!read || log->FirstShown() != kActivityLogFirstOrder + page) {
            state.SkipWithError("the page did not move on by one order");
            break;
        }
    }
}
BENCHMARK(BarePageDown)->Unit(benchmark::kMicrosecond);

void BareEnd(benchmark::State& state) {
    BareActivityLog* log = TheBareActivityLog(state);
    if (!log) return;
    for (auto _ : state)
        if (!log->Last() || log->FirstShown() != kActivityLogFirstOrder + kActivityLogOrders - 1) {
            state.SkipWithError("the last page was not shown");
            break;
        }
}
BENCHMARK(BareEnd)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
