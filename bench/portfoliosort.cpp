// The Portfolio Monitor's sort by Strike: 2,000 position rows (USDINR options, 20 expiries, 50
// strikes, calls and puts, in a shuffled order) sorted by a click on the "Strike" header: each
// row's contract record read from the common database for its sort key, the rows sorted and
// their cells moved. Beside it, the bare reference doing the same work: each row's record read
// by token from a bare SQLite table of the same contracts, the keys sorted, and the cells of a
// plain table of the same rows and columns moved. Both check the order they leave.

#include "bench/BareTables.h"
#include "bench/BenchDatabases.h"
#include "bench/WidgetBenchMain.h"
#include "controls/GListCtrl.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "platform/db/DbEngine.h"
#include "platform/win/MsgTarget.h"
#include "positions/PortfolioMonitorDlg.h"
#include "services/ContractParams.h"
#include "services/GlobalHandler.h"
#include "tests/support/SourceTree.h"

#include <QTableWidget>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kExpiries = 20;
constexpr int kStrikes = 50;
constexpr int kRows = kExpiries * kStrikes * 2;
constexpr int kStrikeColumn = 4;
constexpr int32_t kFirstToken = 5001;

struct Stage {
    BenchDatabases dbs{"User7"};
    std::vector<int32_t> tokens;         // in the rows' order
    std::vector<ContractRecord> records; // the contracts, as stored
    std::unique_ptr<win::Final<CPortfolioMonitorDlg>> dialog;

    Stage() {
        StageFuturesAsset(0);
        gHandler.AddContractDecimals(kFirstToken, "USDINR", 4);
        std::vector<PositionRow> rows;
        const DbTaskBlock& common = CurrentThreadTasks()->blocks[0];
        if (zdb::TrBegin("fill", common.task) != zdb::kOkay) std::abort();
        int32_t token = kFirstToken;
        for (int e = 0; e < kExpiries; ++e)
            for (int s = 0; s < kStrikes; ++s)
                for (const char* type : {"CE", "PE"}) {
                    ContractRecord c{};
                    c.token = token;
                    c.assetToken = 1;
                    SetFieldText(c.instrumentName, "OPTCUR");
                    SetFieldText(c.symbol, "USDINR");
                    SetFieldText(c.series, "XX");
                    c.expiryDate = 1454077800 + e * 7 * 86400;
                    c.strikePrice = 750000000 + s * 2500000;
                    SetFieldText(c.optionType, type);
                    if (zdb::FillNew(ComRec::SECURITY, &c, common.task, common.dbn) != zdb::kOkay)
                        std::abort();
                    records.push_back(c);
                    PositionRow row;
                    row.instrument = "OPTCUR";
                    row.symbol = "USDINR";
                    row.strike = QByteArray::number(c.strikePrice);
                    row.optionType = type;
                    row.token = token++;
                    rows.push_back(row);
                }
        if (zdb::TrEnd(common.task) != zdb::kOkay) std::abort();
        std::shuffle(rows.begin(), rows.end(), std::mt19937(7));
        dialog = std::make_unique<win::Final<CPortfolioMonitorDlg>>();
        for (const PositionRow& row : rows) {
            dialog->ShowPositionRow(row);
            tokens.push_back(row.token);
        }
    }
};

// Whether the list's strikes run one way, as the sort of a click leaves them.
bool Ordered(const QTableWidget& list) {
    bool up = true, down = true;
    const auto strike = [&list](int r) {
        const QTableWidgetItem* item = list.item(r, kStrikeColumn);
        return item ? item->text().toDouble() : 0.0;
    };
    for (int r = 1; r < list.rowCount(); ++r) {
        const double a = strike(r - 1);
        const double b = strike(r);
        up = up && a <= b;
        down = down && a >= b;
    }
    return up || down;
}

void StrikeSortReadingContracts(benchmark::State& state) {
    Stage& stage = SharedFixture<Stage>();
    CGListCtrl* list = stage.dialog->PositionList();
    for (auto _ : state) {
        stage.dialog->OnColumnClick(list, kStrikeColumn);
        if (list->rowCount() != kRows || !Ordered(*list)) state.SkipWithError("wrong order");
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(StrikeSortReadingContracts)->Unit(benchmark::kMillisecond);

// The bare contracts: the same records in a bare SQLite table, read by token.
class BareContracts : public BareSqliteDb {
public:
    BareContracts(const zdb::DbSchema& schema, const std::vector<ContractRecord>& records)
        : BareSqliteDb(schema) {
        sqlite3_stmt* insert = nullptr;
        m_ok = m_ok && Exec(BareTableSql(schema, ComRec::SECURITY)) &&
               PrepareInsert(ComRec::SECURITY, &insert) && Exec("BEGIN");
        for (const ContractRecord& c : records) {
            if (!m_ok) break;
            bool bound = Blob(insert, 1, &c, sizeof c);
            std::vector<std::string> keys;
            for (const int key : schema.Record(ComRec::SECURITY)->keys)
                keys.push_back(schema.EncodeFromRecord(*schema.Key(key), &c));
            int n = 2;
            for (const std::string& k : keys)
                bound = bound && Blob(insert, n++, k.data(), k.size());
            m_ok = bound && Step(insert) == SQLITE_DONE;
        }
        m_ok = m_ok && Exec("COMMIT") &&
               PrepareFind("rec", ComRec::SECURITY, ComKey::SECURITY_TOKEN, &m_find);
    }
    bool Read(int32_t token, ContractRecord* record) {
        const std::string key =
            m_schema.EncodeFromValue(*m_schema.Key(ComKey::SECURITY_TOKEN), &token);
        bool found = Blob(m_find, 1, key.data(), key.size()) && sqlite3_step(m_find) == SQLITE_ROW;
        if (found) std::memcpy(record, sqlite3_column_blob(m_find, 0), sizeof *record);
        sqlite3_reset(m_find);
        return found;
    }

private:
    sqlite3_stmt* m_find = nullptr;
};

// The bare reference: each row's strike read from the bare table by its token, the rows sorted
// by it (stable, the direction flipping as the clicks do) and the cells of a plain table moved.
void BareStrikeSort(benchmark::State& state) {
    Stage& stage = SharedFixture<Stage>();
    zdb::DbSchema schema;
    std::string error;
    if (!schema.Load(SourcePath("resources/db/ComZovaCDDB.dbd").toStdString(), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    BareContracts contracts(schema, stage.records);
    const CGListCtrl& shown = *stage.dialog->PositionList();
    QTableWidget table(shown.rowCount(), shown.columnCount());
    for (int r = 0; r < shown.rowCount(); ++r)
        for (int c = 0; c < shown.columnCount(); ++c)
            if (const QTableWidgetItem* item = shown.item(r, c))
                table.setItem(r, c, new QTableWidgetItem(item->text()));
    std::vector<int32_t> tokens = stage.tokens; // of the table's rows, in their order
    if (!contracts.Ok() || table.rowCount() != kRows) {
        state.SkipWithError("the bare table could not be made");
        return;
    }
    bool up = true;
    for (auto _ : state) {
        struct Row {
            int32_t key;
            int32_t token;
            QList<QTableWidgetItem*> cells;
        };
        std::vector<Row> rows(tokens.size());
        for (size_t r = 0; r < rows.size(); ++r) {
            ContractRecord c{};
            if (!contracts.Read(tokens[r], &c)) state.SkipWithError("a contract was not read");
            rows[r].key = c.strikePrice;
            rows[r].token = tokens[r];
            for (int col = 0; col < table.columnCount(); ++col)
                rows[r].cells.push_back(table.takeItem(int(r), col));
        }
        std::stable_sort(rows.begin(), rows.end(), [up](const Row& a, const Row& b) {
            return up ? a.key < b.key : a.key > b.key;
        });
        for (size_t r = 0; r < rows.size(); ++r) {
            tokens[r] = rows[r].token;
            for (int col = 0; col < table.columnCount(); ++col)
                table.setItem(int(r), col, rows[r].cells[col]);
        }
        up = !up;
        if (!Ordered(table)) state.SkipWithError("wrong order");
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BareStrikeSort)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
