// The Portfolio Monitor's sort by Strike: 2,000 position rows (USDINR options, 20 expiries, 50
// strikes, calls and puts, in a shuffled order) sorted by a click on the "Strike" header, where
// every comparison reads the two rows' contract records from the common database. Beside it, a
// bare sort of the same strike keys held in memory. Both check the order they leave.

#include "bench/BenchDatabases.h"
#include "bench/WidgetBenchMain.h"
#include "controls/GListCtrl.h"
#include "localdb/RecordTypes.h"
#include "platform/db/DbEngine.h"
#include "platform/win/MsgTarget.h"
#include "positions/PortfolioMonitorDlg.h"
#include "services/ContractParams.h"
#include "services/GlobalHandler.h"

#include <algorithm>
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
    std::vector<int32_t> strikes; // in the rows' order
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
            strikes.push_back(row.strike.toInt());
        }
    }
};

// Whether the list's strikes run one way, as the sort of a click leaves them.
bool Ordered(const CGListCtrl& list) {
    bool up = true, down = true;
    for (int r = 1; r < list.rowCount(); ++r) {
        const double a = list.ItemText(r - 1, kStrikeColumn).toDouble();
        const double b = list.ItemText(r, kStrikeColumn).toDouble();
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

// The bare reference: the same keys sorted in memory, the direction flipping as the clicks do.
void BareStrikeSort(benchmark::State& state) {
    Stage& stage = SharedFixture<Stage>();
    std::vector<int32_t> keys = stage.strikes;
    bool up = true;
    for (auto _ : state) {
        if (up)
            std::stable_sort(keys.begin(), keys.end());
        else
            std::stable_sort(keys.begin(), keys.end(), std::greater<>());
        up = !up;
        if (!std::is_sorted(keys.begin(), keys.end()) &&
            !std::is_sorted(keys.begin(), keys.end(), std::greater<>()))
            state.SkipWithError("wrong order");
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BareStrikeSort)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
