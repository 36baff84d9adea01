// The Portfolio Monitor's sort by Strike: 2,000 position rows (USDINR options, 20 expiries, 50
// strikes, calls and puts, in a shuffled order) sorted by a click on the "Strike" header: each
// row's sort key taken from what the row holds of its contract (read with the row's contract
// record when the row was made), the rows sorted, moved whole and the list repainted (the check:
// the strikes run one way, and every row shows its own contract's cells). Beside it, the bare
// reference doing the same work: a plain table of the same rows and columns whose strike cells
// hold their contract's key (read by token from a bare SQLite table of the same contracts when
// the table was made), sorted by those keys and repainted with the same cells in view. Both
// check the order they leave.

#include "bench/BareTables.h"
#include "bench/BenchDatabases.h"
#include "bench/WidgetBenchMain.h"
#include "controls/GListCtrl.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "platform/db/DbEngine.h"
#include "platform/win/MsgTarget.h"
#include "positions/PortfolioMonitorDlg.h"
#include "protocol/FieldText.h"
#include "services/ContractParams.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "tests/support/SourceTree.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>
#include <cstring>
#include <map>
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
    std::vector<int32_t> tokens;            // in the rows' order
    std::vector<ContractRecord> records;    // the contracts, as stored
    std::vector<QStringList> texts;         // the list's cells as shown first, by row
    std::map<int32_t, QStringList> byToken; // the same, by the row's contract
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
        // The session of user 7 on the databases' drive: the monitor keeps its files in his
        // folder there.
        SetFieldText(gApp.m_ConfigStores[kMarketCD].m_Profile.LogDrive, "D");
        gApp.m_Sessions[kMarketCD].m_nUserId = 7;
        gApp.InstallPathInputs();
        dialog = std::make_unique<win::Final<CPortfolioMonitorDlg>>();
        for (const PositionRow& row : rows) {
            dialog->ShowPositionRow(row);
            tokens.push_back(row.token);
        }
        dialog->show();
        QCoreApplication::processEvents();
        const CGListCtrl& list = *dialog->PositionList();
        for (int r = 0; r < list.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < list.columnCount(); ++c)
                cells << (list.item(r, c) ? list.item(r, c)->text() : QString());
            texts.push_back(cells);
            byToken[tokens[size_t(r)]] = cells;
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

// Whether every row of the list still shows its own contract's cells: rows moved whole.
bool Whole(const Stage& stage, const CGListCtrl& list) {
    for (int r = 0; r < list.rowCount(); ++r) {
        const auto* tag = reinterpret_cast<const PositionRowTag*>(list.GetItemData(r));
        const auto cells = tag ? stage.byToken.find(tag->token) : stage.byToken.end();
        if (cells == stage.byToken.end()) return false;
        for (int c = 0; c < list.columnCount(); ++c)
            if (list.ItemText(r, c) != cells->second.value(c)) return false;
    }
    return true;
}

void StrikeSort(benchmark::State& state) {
    Stage& stage = SharedFixture<Stage>();
    CGListCtrl* list = stage.dialog->PositionList();
    for (auto _ : state) {
        stage.dialog->OnColumnClick(list, kStrikeColumn);
        list->viewport()->repaint();
        state.PauseTiming();
        if (list->rowCount() != kRows || !Ordered(*list) || !Whole(stage, *list))
            state.SkipWithError("wrong order");
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(StrikeSort)->Unit(benchmark::kMillisecond);

// A bare table's cell that sorts by a key of its own.
class KeyCell : public QTableWidgetItem {
public:
    explicit KeyCell(const QString& text) : QTableWidgetItem(text, UserType + 7) {}
    bool operator<(const QTableWidgetItem& other) const override {
        return key < static_cast<const KeyCell&>(other).key;
    }
    int32_t key = 0;
    int32_t token = 0;
};

// The bare reference: each row's strike read from the bare table by its token into its row's
// key cell when the table is made, and the rows of the plain table of the same cells sorted by
// it (stable, the direction flipping as the clicks do) and repainted.
void BareStrikeSort(benchmark::State& state) {
    Stage& stage = SharedFixture<Stage>();
    zdb::DbSchema schema;
    std::string error;
    if (!schema.Load(SourcePath("resources/db/ComZovaCDDB.dbd").toStdString(), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    BareContracts contracts(schema, stage.records);
    QTableWidget table(int(stage.texts.size()), stage.dialog->PositionList()->columnCount());
    for (int r = 0; r < table.rowCount(); ++r)
        for (int c = 0; c < table.columnCount(); ++c) {
            const QString& text = stage.texts[size_t(r)].value(c);
            if (c == kStrikeColumn) {
                auto* cell = new KeyCell(text);
                cell->token = stage.tokens[size_t(r)];
                table.setItem(r, c, cell);
            } else {
                table.setItem(r, c, new QTableWidgetItem(text));
            }
        }
    // The same cells in view as the program's list: its size, column widths, row height, font.
    const QTableWidget& shown = *stage.dialog->PositionList();
    table.resize(shown.size());
    table.setFont(shown.font());
    for (int c = 0; c < table.columnCount(); ++c)
        table.setColumnWidth(c, shown.columnWidth(c));
    table.verticalHeader()->setDefaultSectionSize(shown.verticalHeader()->defaultSectionSize());
    table.verticalHeader()->setVisible(shown.verticalHeader()->isVisible());
    table.show();
    QCoreApplication::processEvents();
    if (!contracts.Ok() || table.rowCount() != kRows) {
        state.SkipWithError("the bare table could not be made");
        return;
    }
    // Each row's key, read with the row as the program reads it.
    for (int r = 0; r < table.rowCount(); ++r) {
        auto* cell = static_cast<KeyCell*>(table.item(r, kStrikeColumn));
        ContractRecord c{};
        if (!contracts.Read(cell->token, &c)) {
            state.SkipWithError("a contract was not read");
            return;
        }
        cell->key = c.strikePrice;
    }
    bool up = true;
    for (auto _ : state) {
        table.sortItems(kStrikeColumn, up ? Qt::AscendingOrder : Qt::DescendingOrder);
        table.viewport()->repaint();
        up = !up;
        state.PauseTiming();
        if (!Ordered(table)) state.SkipWithError("wrong order");
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BareStrikeSort)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
