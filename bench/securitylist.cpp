// The Security List page over 50,000 contracts, until the list has painted its first page:
// - Search: "ALL" and no name, every contract read in contract-key order, a row of nine texts
//   each; the rows checked.
// - StrikeSort: a click on the Strike heading, each row's contract read afresh by token and the
//   rows ordered by strike; the order checked.
// Beside them, in the same run:
// - BareSelectionRead: the floor of the search, the local database's GetMultipleSecBySelection
//   read of the same contracts (a selection that every contract passes), nothing shown; the
//   records checked.
#include "bench/BenchDatabases.h"
#include "bench/BenchOnce.h"
#include "bench/WidgetBenchMain.h"
#include "localdb/RecordTypes.h"
#include "platform/db/DbEngine.h"
#include "quotes/SecListSheet.h"
#include "quotes/SecurityListPage.h"
#include "shell/AppData.h"

#include <QDate>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

const int kContracts = BenchOnce() ? 500 : 50000;
constexpr int kMarket = 1;
constexpr char kUserDb[] = "User1001";
constexpr int kStrikes = 40;

// Per symbol and expiry a future and the calls and puts of 40 strikes, each named and eligible.
std::vector<ContractRecord> MakeContracts() {
    std::vector<ContractRecord> out;
    int32_t token = 1001;
    for (int s = 0; int(out.size()) < kContracts; ++s)
        for (int e = 0; e < 12 && int(out.size()) < kContracts; ++e)
            for (int k = -1; k < kStrikes && int(out.size()) < kContracts; ++k)
                for (const char* type : {"CE", "PE"}) {
                    ContractRecord c{};
                    c.token = token++;
                    SetFieldText(c.instrumentName, k < 0 ? "FUTCUR" : "OPTCUR");
                    const QByteArray symbol =
                        "S" + QByteArray::number(s).rightJustified(3, '0') + "INR";
                    SetFieldText(c.symbol, symbol);
                    SetFieldText(c.series, "XX");
                    c.expiryDate =
                        int32_t(QDate(1980, 1, 1).daysTo(QDate(2030, 1 + e, 24)) * 86400 + 52200);
                    c.strikePrice = k < 0 ? -1 : 700000000 + k * 2500000;
                    SetFieldText(c.optionType, k < 0 ? "XX" : type);
                    SetFieldText(c.securityName, symbol + ' ' + QByteArray::number(c.token));
                    c.marketTypes[0].eligibility = '1';
                    c.priceDecimals = 4;
                    out.push_back(c);
                    if (k < 0 || int(out.size()) == kContracts) break;
                }
    return out;
}

// The sheet on the market's databases, the security list page shown.
struct Sheet {
    BenchDatabases databases{kUserDb};
    std::vector<ContractRecord> contracts = MakeContracts();
    QPointer<CSecListSheet> sheet;

    Sheet() {
        const DbTaskBlock& common = CurrentThreadTasks()->blocks[0];
        zdb::TrBegin("fill", common.task);
        for (const ContractRecord& c : contracts)
            if (zdb::FillNew(ComRec::SECURITY, &c, common.task, common.dbn) != zdb::kOkay)
                std::abort();
        zdb::TrEnd(common.task);
        gApp.m_Sessions[kMarket].m_bLoggedOn = 1;
        gApp.m_nCurrentMarket = kMarket;
        sheet = new win::Final<CSecListSheet>(QStringLiteral("Security List"), nullptr, 0);
        sheet->show();
    }
    ~Sheet() { delete sheet.data(); }
    CSecurityListPage* Page() const { return sheet->SecurityListPage(); }
};

void Show(QTreeWidget* list) {
    QCoreApplication::processEvents();
    list->viewport()->repaint();
}

// Every contract one row: the rows' names are the contracts' names.
bool SearchRight(QTreeWidget* list, const std::vector<ContractRecord>& contracts) {
    if (list->topLevelItemCount() != int(contracts.size())) return false;
    QStringList shown;
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        shown << list->topLevelItem(i)->text(7);
    for (const ContractRecord& c : contracts)
        names << FieldString(c.securityName);
    shown.sort();
    names.sort();
    return shown == names;
}

// Strikes ascending, no strike (-1) as 0.
bool SortedByStrike(QTreeWidget* list) {
    double last = -1;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QString text = list->topLevelItem(i)->text(CSecurityListPage::kStrike);
        const double strike = text.isEmpty() ? 0 : text.toDouble();
        if (strike < last) return false;
        last = strike;
    }
    return true;
}

void Search(benchmark::State& state) {
    Sheet& s = SharedFixture<Sheet>();
    QTreeWidget* list = s.Page()->SecurityList();
    for (auto _ : state) {
        s.Page()->OnSearch();
        Show(list);
        state.PauseTiming();
        if (!SearchRight(list, s.contracts)) {
            state.SkipWithError("the list is not the contracts");
            break;
        }
        list->clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kContracts);
}
BENCHMARK(Search)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(FixedCount(5));

void StrikeSort(benchmark::State& state) {
    Sheet& s = SharedFixture<Sheet>();
    QTreeWidget* list = s.Page()->SecurityList();
    for (auto _ : state) {
        state.PauseTiming();
        s.Page()->OnSearch(); // contract-key order: strikes out of order
        Show(list);
        state.ResumeTiming();
        s.Page()->SortList(list, CSecurityListPage::kStrike);
        Show(list);
        state.PauseTiming();
        if (list->topLevelItemCount() != kContracts || !SortedByStrike(list)) {
            state.SkipWithError("the rows are not in strike order");
            break;
        }
        state.ResumeTiming();
    }
    list->clear();
    state.SetItemsProcessed(state.iterations() * kContracts);
}
BENCHMARK(StrikeSort)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(FixedCount(5));

void BareSelectionRead(benchmark::State& state) {
    Sheet& s = SharedFixture<Sheet>();
    for (auto _ : state) {
        std::vector<ContractRecord> records;
        ContractKey all{};
        const int16_t read = gLocalDB->GetMultipleSecBySelection(all, records);
        state.PauseTiming();
        if (read != 0 || records.size() != s.contracts.size()) {
            state.SkipWithError("the read is not the contracts");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kContracts);
}
BENCHMARK(BareSelectionRead)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(FixedCount(5));

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
