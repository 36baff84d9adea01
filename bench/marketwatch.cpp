// The market watch on the logon path, with five market watches of 100 stored rows each in the
// store file and 500 contracts in the common database:
// - the store window made at logon when the store must be made anew: the store emptied, the
//   store file read (every row's contract looked up), 500 spare rows and 2,500 list entries
//   added;
// - a market watch of 100 stored rows opened: its grid made and set up, its rows read from the
//   store and filled from their contracts, and its rows handed back to the store.
//
// Beside each, the bare reference doing the same work straight in the same run: the store's two
// tables and the contracts, instruments and open-interest values in bare SQLite tables of the
// local databases' layouts and keys;
// - the rebuild: the two store tables emptied, the same store file read and its lines parsed
//   (six numbers each), each line's contract read by token, its entry looked up by market watch
//   and row and added, then the 500 spare rows and the 2,000 free entries added (each looked up
//   first, as the store adds an entry), in one transaction;
// - the opening: a table model of the grid's rows and 36 columns and a plain table view of the
//   grid's size, font, header, row height and column widths made; the watch's 100 entries read in
//   key order, each row's stored snapshot, contract, instrument and open interest read and its
//   texts written as the market watch writes them; then, in one transaction, its 100 rows
//   written back, each with its row record built from the texts it shows (the record looked up
//   by its key and rewritten, the entry looked up by market watch and row; a row without its
//   entry takes the first free one), and the entry past the last row looked up to be freed.
// Both check what they stored or show: the rebuild the last row of the last watch, the opening
// the token and symbol of its last row.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_marketwatch

#include "marketwatch/MarketWatch.h"
#include "bench/BareGridView.h"
#include "bench/BareTables.h"
#include "bench/BenchDatabases.h"
#include "bench/WidgetBenchMain.h"
#include "controls/GGrid.h"
#include "localdb/MarketWatchStoreRecords.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "localdb/TmpOrdRecords.h"
#include "marketwatch/MarketWatchDefs.h"
#include "marketwatch/MarketWatchStoreFile.h"
#include "marketwatch/MktWatchDBHandler.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "platform/registry/Registry.h"
#include "services/DataPaths.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>

#include <climits>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

constexpr int kWatches = 5;
constexpr int kRowsEach = 100;
constexpr int kFirstToken = 35001;
constexpr char kUser[] = "User7";

// One database of contracts, a logged-on user on drive D, a registry file of the run's own and
// the store file of the user's market watches.
struct Stage {
    Stage() : databases(kUser) {
        qputenv("ZOVA_REGISTRY", registry.filePath(QStringLiteral("registry.reg")).toLocal8Bit());
        for (CConfigStore& store : gApp.m_ConfigStores)
            SetFieldString(store.m_Profile.LogDrive, QStringLiteral("D"));
        gApp.m_Sessions[kMarketCD].m_nUserId = 7;
        gApp.m_nCurrentMarket = kMarketCD;
        gApp.InstallPathInputs();
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray(); }});
        const auto check = [](int16_t result) {
            if (result != 0) std::abort();
        };
        StageFuturesAsset(0);
        std::vector<MarketWatchStoreFile::Line> lines;
        for (int i = 0; i < kWatches * kRowsEach; ++i) {
            const ContractRecord c = BenchFuture(kFirstToken, i);
            check(gLocalDB->UpdateContractFromHost(c, 0));
            lines.push_back({0, 1 + i / kRowsEach, i % kRowsEach, 1, c.token, 0, 0});
        }
        QDir().mkpath(zfs::NativePath(gHandler.GetPath(kMarketCD, DataPaths::kMarketWatchBackup)));
        zfs::WriteWholeFile(MarketWatchStoreFile::Path(kMarketCD, 7),
                            MarketWatchStoreFile::Format(lines));
        for (int w = 0; w < kWatches; ++w) {
            gHandler.m_MarketWatchRegistry.entries[size_t(w)] = {w + 1, kRowsEach};
            gHandler.m_MarketWatchRegistry.names[w] = QStringLiteral("MW%1").arg(w + 1);
        }
        CAppSettings().WriteUserValue(QStringLiteral("Font"), QStringLiteral("Verdana"), kMarketCD);
        CAppSettings().WritePaneInfo(kMarketCD);
    }
    static void EmptyStore() {
        for (int file : {6, 40, 5, 38, 39})
            gLocalDB->InitializeDbFile(file, 1, kMarketCD, 1, -1);
    }

    // The settings written now, while their folder is there: at the process's end nothing is
    // left to write into it after it has gone.
    ~Stage() { zreg::RegFlushKey(zreg::HKEY_CURRENT_USER); }

    QTemporaryDir registry;
    BenchDatabases databases;
};

Stage& TheStage() {
    static Stage stage;
    return stage;
}

// The store window's rebuild when the store must be made anew from the file.
void BM_StoreRebuiltFromFile(benchmark::State& state) {
    TheStage();
    for (auto _ : state) {
        state.PauseTiming();
        Stage::EmptyStore();
        state.ResumeTiming();
        auto store = std::make_unique<win::Final<CMktWatchDBHandler>>();
        store->CreateHandle();
        state.PauseTiming();
        MwListRecord last{};
        if (gLocalDB->GetMwListRecord({kWatches, kRowsEach - 1}, &last, kMarketCD) != 0 ||
            last.token != kFirstToken + kWatches * kRowsEach - 1) {
            state.SkipWithError("the store was not rebuilt");
            break;
        }
        store->DestroyHandle(); // its end writes the store file: not timed
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StoreRebuiltFromFile)->Unit(benchmark::kMillisecond);

// A market watch of 100 stored rows opened at logon.
void BM_MarketWatchOpened(benchmark::State& state) {
    TheStage();
    Stage::EmptyStore();
    auto store = std::make_unique<win::Final<CMktWatchDBHandler>>();
    store->CreateHandle();
    gApp.m_WindowKinds.Register(kWndMktWatchDBHandler, store.get());
    QWidget parent;
    parent.resize(980, 420);
    for (auto _ : state) {
        CMarketWatch::Process() = CMarketWatch::Shared();
        auto watch = std::make_unique<win::Final<CMarketWatch>>();
        watch->setParent(&parent);
        watch->setGeometry(0, 0, 980, 420);
        watch->CreateHandle();
        if (watch->GetRowToken(kRowsEach - 1) != kFirstToken + kRowsEach - 1 ||
            watch->GetGrid()->GetItemText(kRowsEach - 1, MW::Col::Symbol) !=
                QLatin1String("USDINR")) {
            state.SkipWithError("the rows did not load");
            break;
        }
        state.PauseTiming();
        watch->DestroyHandle(); // its end saves its rows: not timed
        watch.reset();
        state.ResumeTiming();
    }
    gApp.m_WindowKinds.Unregister(kWndMktWatchDBHandler, 0);
}
BENCHMARK(BM_MarketWatchOpened)->Unit(benchmark::kMillisecond);

// --- the bare reference ---

// What the grid of an opened market watch looks like, and its parent's size: the bare view
// copies it.
struct GridLook {
    QSize size;
    QFont font;
    int rows = 0;
    int rowHeight = 0;
    int headerHeight = 0;
    std::vector<int> widths; // -1: a hidden column
    QStringList titles;
};

const GridLook& TheGridLook() {
    static const GridLook look = [] {
        TheStage();
        Stage::EmptyStore();
        auto store = std::make_unique<win::Final<CMktWatchDBHandler>>();
        store->CreateHandle();
        gApp.m_WindowKinds.Register(kWndMktWatchDBHandler, store.get());
        QWidget parent;
        parent.resize(980, 420);
        CMarketWatch::Process() = CMarketWatch::Shared();
        auto watch = std::make_unique<win::Final<CMarketWatch>>();
        watch->setParent(&parent);
        watch->setGeometry(0, 0, 980, 420);
        watch->CreateHandle();
        const CGGrid& grid = *watch->GetGrid();
        GridLook l;
        l.size = grid.size();
        l.font = grid.GetFont();
        l.rows = int(grid.GetRowCount());
        l.rowHeight = grid.GetRowHeight(0);
        l.headerHeight = grid.GetHeaderHeight();
        for (int c = 0; c < int(grid.GetColumnCount()); ++c) {
            l.widths.push_back(grid.GetColumnWidth(c));
            l.titles << grid.GetColumnTitle(c);
        }
        watch->DestroyHandle();
        gApp.m_WindowKinds.Unregister(kWndMktWatchDBHandler, 0);
        store->DestroyHandle();
        return l;
    }();
    return look;
}

// The texts of a market watch's rows and 36 columns.
class BareRowsModel : public QAbstractTableModel {
public:
    BareRowsModel(const QStringList& titles, int rows)
        : m_titles(titles), m_rows(rows), m_cells(size_t(rows) * size_t(titles.size())) {}
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(m_titles.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        return role == Qt::DisplayRole ? Text(index.row(), index.column()) : QVariant();
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        return o == Qt::Horizontal && role == Qt::DisplayRole ? m_titles.value(section)
                                                              : QVariant();
    }
    const QString& Text(int row, int column) const {
        return m_cells[size_t(row) * size_t(m_titles.size()) + size_t(column)];
    }
    void Set(int row, int column, const QString& text) {
        m_cells[size_t(row) * size_t(m_titles.size()) + size_t(column)] = text;
    }

private:
    QStringList m_titles;
    int m_rows;
    std::vector<QString> m_cells;
};

// A bare opened market watch: its model and view at the grid's look, and the rows' tokens.
struct BareWatch {
    explicit BareWatch(const GridLook& look, QWidget* parent) : model(look.titles, look.rows) {
        view.setParent(parent);
        view.setModel(&model);
        ShapeLikeGrid(view, look.size, look.font, look.rowHeight, look.headerHeight, look.widths);
        tokens.assign(size_t(look.rows), 0);
    }
    BareRowsModel model;
    QTableView view;
    std::vector<int32_t> tokens;
};

// The store's tables (the individual database's layout), and the contracts, instruments and
// open interest values (the common database's), in bare SQLite.
class BareStore : public BareSqliteDb {
public:
    BareStore(const zdb::DbSchema& individual, const zdb::DbSchema& common)
        : BareSqliteDb(individual), m_common(common) {
        m_ok = m_ok && Exec(BareTableSql(individual, IdvRec::MW_LIST)) &&
               Exec(BareTableSql(individual, IdvRec::MW_ROW)) &&
               PrepareInsert(IdvRec::MW_LIST, &m_addEntry) &&
               PrepareInsert(IdvRec::MW_ROW, &m_addRow) &&
               PrepareFind("id", IdvRec::MW_LIST, IdvKey::MW_LIST_KEY, &m_findEntry) &&
               PrepareFind("rec", IdvRec::MW_ROW, IdvKey::MW_ROW_KEY, &m_findRow) &&
               PrepareFind("id, rec", IdvRec::MW_ROW, IdvKey::MW_ROW_KEY, &m_findRowId) &&
               PrepareUpdate(IdvRec::MW_ROW, &m_rewriteRow) &&
               Prepare("SELECT rec, id FROM " + zdb::TableName(IdvRec::MW_LIST) + " WHERE " +
                           zdb::KeyColumn(IdvKey::MW_LIST_KEY) + " >= ?1 ORDER BY " +
                           zdb::KeyColumn(IdvKey::MW_LIST_KEY) + ", id LIMIT ?2",
                       &m_readEntries) &&
               PrepareRewrite(IdvRec::MW_LIST, &m_rewriteEntry);
        std::vector<ContractRecord> contracts;
        for (int i = 0; i < kWatches * kRowsEach; ++i)
            contracts.push_back(BenchFuture(kFirstToken, i));
        InstrumentRecord future{};
        future.instrumentId = 201;
        SetFieldText(future.instrumentName, "FUTCUR");
        m_ok = m_ok && m_common.Fill(ComRec::SECURITY, contracts) &&
               m_common.Fill(ComRec::INSTRUMENT, std::vector{future}) &&
               m_common.Fill(ComRec::TMP_ORD_VALUE, std::vector<TmpOrdValueRecord>{});
        m_contractByToken = m_common.Lookup(ComRec::SECURITY, ComKey::SECURITY_TOKEN);
        m_instrumentByName = m_common.Lookup(ComRec::INSTRUMENT, ComKey::INSTRUMENT_NAME);
        m_valueByToken = m_common.Lookup(ComRec::TMP_ORD_VALUE, ComKey::TMP_ORD_VALUE_TOKEN);
        m_ok = m_ok && m_contractByToken >= 0 && m_instrumentByName >= 0 && m_valueByToken >= 0;
        CheckpointOffThread();
    }

    // The snapshots of the first watch's rows, as its last closing left them.
    bool StoreSnapshots() {
        bool ok = Exec("BEGIN");
        for (int i = 0; ok && i < kRowsEach; ++i) {
            MwRowRecord row{};
            row.token = kFirstToken + i;
            row.marketType = 1;
            SetFieldText(row.instrument, "FUTCUR");
            SetFieldText(row.symbol, "USDINR");
            std::memset(row.status, ' ', sizeof row.status);
            ok = InsertRecord(m_addRow, IdvRec::MW_ROW, &row);
        }
        return Exec("COMMIT") && ok;
    }

    // The store made anew from the file's text; false when a step failed.
    bool Rebuild(const QString& path) {
        if (!Exec("DELETE FROM " + zdb::TableName(IdvRec::MW_LIST) + ";DELETE FROM " +
                  zdb::TableName(IdvRec::MW_ROW)))
            return false;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return false;
        const QByteArray text = file.readAll();
        bool ok = Exec("BEGIN");
        const QList<QByteArray> lines = text.split('\n');
        for (qsizetype i = 1; ok && i < lines.size(); ++i) {
            const QList<QByteArray> n = lines[i].simplified().split(' ');
            if (n.size() != 6) continue;
            const MwListRecord entry{int16_t(n[0].toInt()),
                                     int16_t(n[1].toInt()),
                                     n[3].toInt(),
                                     int16_t(n[2].toInt()),
                                     {},
                                     n[4].toInt(),
                                     n[5].toInt()};
            ContractRecord contract;
            if (!m_common.Find(m_contractByToken, entry.token, &contract)) continue;
            ok = AddEntry(entry, false);
        }
        MwRowRecord spare{};
        spare.marketType = -1;
        SetFieldText(spare.instrument, "******");
        SetFieldText(spare.symbol, "**********");
        SetFieldText(spare.series, "**");
        SetFieldText(spare.optionType, "**");
        std::memset(spare.status, ' ', sizeof spare.status);
        for (int i = 0; ok && i < MW::kMaxRows; ++i)
            ok = InsertRecord(m_addRow, IdvRec::MW_ROW, &spare);
        for (int w = 1; ok && w <= kWatches; ++w) {
            for (int r = 0; ok && r < kRowsEach; ++r)
                ok = AddEntry({int16_t(w), int16_t(r), -1, 0, {}, 0, 0}, false);
            for (int r = kRowsEach; ok && r < MW::kMaxRows; ++r)
                ok = AddEntry({-1, 0, -1, 0, {}, 0, 0}, true);
        }
        return Exec("COMMIT") && ok;
    }
    // The token of a watch's row in the store; 0 when it has none.
    int32_t StoredToken(int watch, int row) {
        std::vector<MwListRecord> entries;
        return ReadEntries(watch, row, 1, entries) && !entries.empty() &&
                       entries[0].mwNumber == watch && entries[0].rowIndex == row
                   ? entries[0].token
                   : 0;
    }

    // The market watch opened: its view made and its rows filled from the store, then handed
    // back to the store.
    std::unique_ptr<BareWatch> Open(const GridLook& look, QWidget* parent, int id) {
        auto watch = std::make_unique<BareWatch>(look, parent);
        std::vector<MwListRecord> entries;
        if (!ReadEntries(id, 0, kRowsEach, entries)) return nullptr;
        for (const MwListRecord& e : entries) {
            if (e.mwNumber != id || e.rowIndex < 0 || e.rowIndex >= look.rows) continue;
            MwRowRecord probe{};
            probe.token = e.token;
            probe.marketType = 1;
            MwRowRecord snapshot{};
            ContractRecord contract{};
            if (!FindRow(probe, &snapshot) || !m_common.Find(m_contractByToken, e.token, &contract))
                continue;
            Fill(*watch, e.rowIndex, contract, snapshot);
        }
        bool ok = Exec("BEGIN");
        for (int r = 0; ok && r < kRowsEach; ++r)
            ok = RewriteRow(Image(*watch, r)) &&
                 RewriteEntry({int16_t(id), int16_t(r)},
                              {int16_t(id), int16_t(r), watch->tokens[size_t(r)], 1, {}, 0, 0},
                              true);
        ok = ok && RewriteEntry({int16_t(id), int16_t(kRowsEach)},
                                {-1, int16_t(kRowsEach), 0, -1, {}, 0, 0}, false);
        m_settings[QStringLiteral("PaneInfo")] =
            QStringLiteral("%1,%2,MW%1").arg(id).arg(kRowsEach);
        return Exec("COMMIT") && ok ? std::move(watch) : nullptr;
    }

private:
    struct EntryKey {
        int16_t watch;
        int16_t row;
    };
    std::string EntryKeyText(EntryKey k) const {
        MwListRecord probe{};
        probe.mwNumber = k.watch;
        probe.rowIndex = k.row;
        return m_schema.EncodeFromRecord(*m_schema.Key(IdvKey::MW_LIST_KEY), &probe);
    }
    bool PrepareRewrite(int type, sqlite3_stmt** s) {
        std::string set = "rec = ?1";
        int n = 1;
        for (const int key : m_schema.Record(type)->keys)
            set += ", " + zdb::KeyColumn(key) + " = ?" + std::to_string(++n);
        return Prepare("UPDATE " + zdb::TableName(type) + " SET " + set + " WHERE id = ?" +
                           std::to_string(n + 1),
                       s);
    }
    // The entry looked up by its watch and row, and added unless found (or always).
    bool AddEntry(const MwListRecord& e, bool always) {
        const int found = Find(m_findEntry, EntryKeyText({e.mwNumber, e.rowIndex}));
        if (found != SQLITE_ROW && found != SQLITE_DONE) return false;
        if (found == SQLITE_ROW && !always) return true;
        return InsertRecord(m_addEntry, IdvRec::MW_LIST, &e);
    }
    // The entry of a watch's row rewritten; a missing one is left (`overwrite` false) or takes
    // the first free entry, or is added when there is none.
    bool RewriteEntry(EntryKey key, const MwListRecord& e, bool overwrite) {
        const std::string text = EntryKeyText(key);
        if (!Blob(m_findEntry, 1, text.data(), text.size())) return false;
        const int found = sqlite3_step(m_findEntry);
        const int64_t id = found == SQLITE_ROW ? sqlite3_column_int64(m_findEntry, 0) : 0;
        sqlite3_reset(m_findEntry);
        if (found == SQLITE_ROW) return Rewrite(id, e);
        if (found != SQLITE_DONE) return false;
        if (!overwrite) return true;
        std::vector<MwListRecord> free;
        std::vector<int64_t> rows;
        if (!ReadEntries(-1, SHRT_MIN, 1, free, &rows)) return false;
        if (!free.empty() && free[0].mwNumber == -1) return Rewrite(rows[0], e);
        return InsertRecord(m_addEntry, IdvRec::MW_LIST, &e);
    }
    bool Rewrite(int64_t id, const MwListRecord& e) {
        std::vector<std::string> keys;
        for (const int k : m_schema.Record(IdvRec::MW_LIST)->keys)
            keys.push_back(m_schema.EncodeFromRecord(*m_schema.Key(k), &e));
        bool ok = Blob(m_rewriteEntry, 1, &e, sizeof e);
        int n = 1;
        for (const std::string& k : keys)
            ok = ok && Blob(m_rewriteEntry, ++n, k.data(), k.size());
        return ok && sqlite3_bind_int64(m_rewriteEntry, n + 1, id) == SQLITE_OK &&
               Step(m_rewriteEntry) == SQLITE_DONE;
    }
    bool ReadEntries(int watch, int row, int count, std::vector<MwListRecord>& out,
                     std::vector<int64_t>* rows = nullptr) {
        const std::string from = EntryKeyText({int16_t(watch), int16_t(row)});
        if (!Blob(m_readEntries, 1, from.data(), from.size()) ||
            sqlite3_bind_int(m_readEntries, 2, count) != SQLITE_OK)
            return false;
        int rc;
        while ((rc = sqlite3_step(m_readEntries)) == SQLITE_ROW) {
            MwListRecord e;
            std::memcpy(&e, sqlite3_column_blob(m_readEntries, 0), sizeof e);
            out.push_back(e);
            if (rows) rows->push_back(sqlite3_column_int64(m_readEntries, 1));
        }
        sqlite3_reset(m_readEntries);
        return rc == SQLITE_DONE;
    }
    // A row record rewritten under its key, or added when there is none.
    bool RewriteRow(const MwRowRecord& row) {
        const std::string key = m_schema.EncodeFromRecord(*m_schema.Key(IdvKey::MW_ROW_KEY), &row);
        if (!Blob(m_findRowId, 1, key.data(), key.size())) return false;
        const int found = sqlite3_step(m_findRowId);
        MwRowRecord before{};
        const bool held =
            found == SQLITE_ROW && sqlite3_column_bytes(m_findRowId, 1) == int(sizeof before);
        const int64_t id = held ? sqlite3_column_int64(m_findRowId, 0) : 0;
        if (held) std::memcpy(&before, sqlite3_column_blob(m_findRowId, 1), sizeof before);
        sqlite3_reset(m_findRowId);
        if (held) return UpdateRecord(m_rewriteRow, IdvRec::MW_ROW, id, &before, &row);
        return found == SQLITE_DONE && InsertRecord(m_addRow, IdvRec::MW_ROW, &row);
    }
    // The row record of a contract row as the store builds it from the texts the row shows.
    static MwRowRecord Image(const BareWatch& watch, int row) {
        using namespace MW::Col;
        const BareRowsModel& m = watch.model;
        const auto number = [&](int column) { return m.Text(row, column).toInt(); };
        const auto units = [&](int column, int decimals) {
            const QString& text = m.Text(row, column);
            const qsizetype dot = text.indexOf(QLatin1Char('.'));
            const QString digits = dot < 0 ? text + QString(decimals, QLatin1Char('0'))
                                           : text.left(dot) + text.mid(dot + 1).leftJustified(
                                                                  decimals, QLatin1Char('0'), true);
            return digits.toInt();
        };
        MwRowRecord r{};
        r.token = watch.tokens[size_t(row)];
        r.marketType = 1;
        SetFieldText(r.instrument, m.Text(row, Instrument).toLatin1());
        SetFieldText(r.symbol, m.Text(row, Symbol).toLatin1());
        SetFieldText(r.optionType, m.Text(row, OptionType).toLatin1());
        std::memset(r.status, ' ', sizeof r.status);
        const QString trend = m.Text(row, LtpIndicator);
        if (!trend.isEmpty()) r.status[2] = trend.at(0).toLatin1();
        r.column9 = number(BuyVolume);
        r.column11 = units(BuyPrice, 7);
        r.column14 = number(SellVolume);
        r.column12 = units(SellPrice, 7);
        r.column15 = units(Ltp, 7);
        r.column21 = number(TradedQuantity);
        r.column27 = units(HighPrice, 7);
        r.column28 = units(LowPrice, 7);
        r.strikePrice = units(Strike, 7);
        r.column25 = number(ContractOi);
        r.column23a = r.column23b = int16_t(units(PercentChange, 2));
        r.column23c = units(PercentChange, 2);
        const QString money = m.Text(row, MoneyIndicator);
        r.moneyness = money.isEmpty()                 ? MwMoneyness::kNone
                      : money == QLatin1String("ITM") ? MwMoneyness::kInTheMoney
                      : money == QLatin1String("OTM") ? MwMoneyness::kOutOfTheMoney
                                                      : MwMoneyness::kAtTheMoney;
        r.column29 = m.Text(row, CostOfCarry).toDouble();
        r.column24 = units(PriceChange, 7);
        return r;
    }
    bool FindRow(const MwRowRecord& probe, MwRowRecord* out) {
        const std::string key =
            m_schema.EncodeFromRecord(*m_schema.Key(IdvKey::MW_ROW_KEY), &probe);
        const bool found = Blob(m_findRow, 1, key.data(), key.size()) &&
                           sqlite3_step(m_findRow) == SQLITE_ROW &&
                           sqlite3_column_bytes(m_findRow, 0) == int(sizeof *out);
        if (found) std::memcpy(out, sqlite3_column_blob(m_findRow, 0), sizeof *out);
        sqlite3_reset(m_findRow);
        return found;
    }
    // A row's texts from its contract and its stored snapshot, as the market watch writes them.
    void Fill(BareWatch& watch, int row, const ContractRecord& c, const MwRowRecord& s) {
        using namespace MW::Col;
        BareRowsModel& m = watch.model;
        watch.tokens[size_t(row)] = c.token;
        InstrumentName name{};
        std::memcpy(name.name, c.instrumentName, sizeof name.name);
        InstrumentRecord instrument{};
        m_common.Find(m_instrumentByName, name, &instrument);
        const auto price = [](double v) { return QString::number(v * 1e-7, 'f', 4); };
        const auto date = [](int32_t t) {
            return QDateTime::fromSecsSinceEpoch(int64_t(t) + 315532800, Qt::UTC)
                .toString(QStringLiteral("ddMMMyyyy"))
                .toUpper();
        };
        m.Set(row, Instrument, QString::fromLatin1(FieldText(c.instrumentName)));
        m.Set(row, Symbol, QString::fromLatin1(FieldText(c.symbol)));
        m.Set(row, Expiry, date(c.expiryDate));
        m.Set(row, ValueDate, date(c.interestPaymentDate));
        m.Set(row, CaLevel, QString::number(c.caLevel));
        m.Set(row, Strike, QString());
        m.Set(row, OptionType, QString());
        for (int col : {PriceChange, HighPrice, LowPrice, BuyPrice, SellPrice, Ltp, Spread})
            m.Set(row, col, price(0));
        for (int col : {BuyVolume, SellVolume, ContractOi, TradedQuantity, UnderlyingOi})
            m.Set(row, col, QStringLiteral("0"));
        m.Set(row, PercentChange, QString::number(0.0, 'f', 2));
        m.Set(row, Iv, QString::number(0.0, 'f', 2));
        m.Set(row, CostOfCarry, QString::number(0.0, 'f', 2));
        m.Set(row, UserBuyQty, QStringLiteral("0"));
        m.Set(row, UserSellQty, QStringLiteral("0"));
        TmpOrdValueRecord values{};
        if (m_common.Find(m_valueByToken, c.token, &values))
            m.Set(row, ContractOi, QString::number(values.value[2]));
        m.Set(row, MatchType, QString());
        m.Set(row, BuyVolume, QString::number(s.column9));
        m.Set(row, SellVolume, QString::number(s.column14));
        m.Set(row, BuyPrice, price(s.column11));
        m.Set(row, SellPrice, price(s.column12));
        m.Set(row, Ltp, price(s.column15));
        m.Set(row, LtpIndicator,
              s.status[2] == '+' || s.status[2] == '-' ? QString(QChar::fromLatin1(s.status[2]))
                                                       : QString());
        m.Set(row, UpdateIndicator, QStringLiteral("?"));
        m.Set(row, TradedQuantity, QString::number(s.column21));
        m.Set(row, PercentChange, QString::number(s.column23a / 100.0, 'f', 2));
        m.Set(row, HighPrice, price(s.column27));
        m.Set(row, LowPrice, price(s.column28));
        m.Set(row, PriceChange, price(s.column24));
        m.Set(row, ContractOi, QString::number(s.column25));
        m.Set(row, CostOfCarry, QString::number(s.column29, 'f', 2));
    }

    BareLookups m_common;
    sqlite3_stmt* m_addEntry = nullptr;
    sqlite3_stmt* m_addRow = nullptr;
    sqlite3_stmt* m_findEntry = nullptr;
    sqlite3_stmt* m_findRow = nullptr;
    sqlite3_stmt* m_findRowId = nullptr;
    sqlite3_stmt* m_rewriteRow = nullptr;
    sqlite3_stmt* m_readEntries = nullptr;
    sqlite3_stmt* m_rewriteEntry = nullptr;
    int m_contractByToken = -1;
    int m_instrumentByName = -1;
    int m_valueByToken = -1;
    std::map<QString, QString> m_settings; // the settings value the opening writes
};

struct BareStage {
    zdb::DbSchema individual;
    zdb::DbSchema common;
    std::unique_ptr<BareStore> store;
    BareStage() {
        std::string error;
        if (!individual.Load(SourcePath("resources/db/IdvZovaCDDB.dbd").toStdString(), &error) ||
            !common.Load(SourcePath("resources/db/ComZovaCDDB.dbd").toStdString(), &error))
            return;
        store = std::make_unique<BareStore>(individual, common);
        if (!store->Ok()) store.reset();
    }
};

BareStore* TheBareStore(benchmark::State& state) {
    TheStage();
    static BareStage stage;
    if (!stage.store) state.SkipWithError("the bare store could not be made");
    return stage.store.get();
}

void BM_BareStoreRebuiltFromFile(benchmark::State& state) {
    BareStore* store = TheBareStore(state);
    if (!store) return;
    const QString path = zfs::NativePath(MarketWatchStoreFile::Path(kMarketCD, 7));
    for (auto _ : state) {
        if (!store->Rebuild(path)) {
            state.SkipWithError("the bare store was not rebuilt");
            break;
        }
        state.PauseTiming();
        const bool rebuilt =
            store->StoredToken(kWatches, kRowsEach - 1) == kFirstToken + kWatches * kRowsEach - 1;
        state.ResumeTiming();
        if (!rebuilt) {
            state.SkipWithError("the bare store was not rebuilt");
            break;
        }
    }
}
BENCHMARK(BM_BareStoreRebuiltFromFile)->Unit(benchmark::kMillisecond);

void BM_BareMarketWatchOpened(benchmark::State& state) {
    BareStore* store = TheBareStore(state);
    if (!store) return;
    const GridLook& look = TheGridLook();
    const QString path = zfs::NativePath(MarketWatchStoreFile::Path(kMarketCD, 7));
    if (!store->Rebuild(path) || !store->StoreSnapshots()) {
        state.SkipWithError("the bare store was not rebuilt");
        return;
    }
    QWidget parent;
    parent.resize(980, 420);
    for (auto _ : state) {
        std::unique_ptr<BareWatch> watch = store->Open(look, &parent, 1);
        if (!watch || watch->tokens[kRowsEach - 1] != kFirstToken + kRowsEach - 1 ||
            watch->model.Text(kRowsEach - 1, MW::Col::Symbol) != QLatin1String("USDINR")) {
            state.SkipWithError("the rows did not load");
            break;
        }
        state.PauseTiming();
        watch.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareMarketWatchOpened)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
