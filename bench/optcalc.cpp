// The options calculator over a whole series: 2,000 option contracts of OPTCUR USDINR 29JAN2031
// (1,000 strikes, a call and a put each), with spot 100, volatility 20 % and rate 5 % typed and
// the option type "ALL":
// - Calculate to filled list: the series query, each contract's data read, priced and its row
//   made, and the results list shown and painted;
// - beside it, the bare loop of OptionPriceAndGreeks over the same 2,000 inputs: a floor (no
//   database, no texts, no list), which checks the last call's price against the page's row.
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_optcalc

#include "bench/BenchDatabases.h"
#include "bench/WidgetBenchMain.h"
#include "calc/FAOCalc.h"
#include "calc/OptCalcPage.h"
#include "controls/ContractSelRules.h"
#include "controls/GEdit.h"
#include "platform/win/DialogItems.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kStrikes = 1000;
constexpr int kContracts = 2 * kStrikes;
constexpr int32_t kFirstToken = 60001;
constexpr int32_t kFirstStrike = 500000000; // 50.0000, then a step of 0.1
constexpr int32_t kStrikeStep = 1000000;
constexpr char kUser[] = "User7";
const QDate kExpiryDay(2031, 1, 29);

int32_t ExpiryTime() {
    return int32_t(QDate(1980, 1, 1).daysTo(kExpiryDay) * 86400 + 52200);
}

struct Stage {
    Stage() : databases(kUser) {
        qputenv("ZOVA_REGISTRY", registry.filePath(QStringLiteral("registry.reg")).toLocal8Bit());
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray(); }});
        StageFuturesAsset(0);
        InstrumentRecord option{};
        option.instrumentId = 1001;
        SetFieldText(option.instrumentName, "OPTCUR");
        if (gLocalDB->WriteInstrumentRecord(1001, option, 0) != 0) std::abort();
        for (int i = 0; i < kContracts; ++i) {
            ContractRecord c = BenchFuture(kFirstToken, i);
            SetFieldText(c.instrumentName, "OPTCUR");
            c.expiryDate = ExpiryTime();
            c.strikePrice = kFirstStrike + (i / 2) * kStrikeStep;
            SetFieldText(c.optionType, i % 2 ? "PE" : "CE");
            c.lastTradingDate = c.expiryDate - 52200;
            if (gLocalDB->UpdateContractFromHost(c, 0) != 0) std::abort();
        }
        gHandler.AddContractDecimals(kFirstToken, "USDINR", 4);
    }
    QTemporaryDir registry;
    BenchDatabases databases;
};

Stage& TheStage() {
    static Stage stage;
    return stage;
}

// The calculator sheet with the series typed.
struct Calculator {
    Calculator() {
        TheStage();
        sheet = std::make_unique<win::Final<CFAOCalc>>();
        sheet->CreateHandle();
        sheet->show();
        COptCalcPage* page = sheet->Page();
        page->SymbolEdit().setText(QStringLiteral("USDINR"));
        auto* types = qobject_cast<QComboBox*>(win::GetDlgItem(page, ContractCtl::OptionType));
        types->setCurrentIndex(types->findText(QStringLiteral("ALL")));
        page->Field(COptCalcPage::IdSpot)->setText(QStringLiteral("100"));
        page->Field(COptCalcPage::IdVolatility)->setText(QStringLiteral("20"));
        page->Field(COptCalcPage::IdRate)->setText(QStringLiteral("5"));
    }
    std::unique_ptr<CFAOCalc> sheet;
};

// The years the page prices with: from today to the contracts' last day.
double SeriesYears() {
    QByteArray date;
    gHandler.FormatHostDate(ExpiryTime() - 52200, date);
    return gHandler.YearsToExpiry(date.constData());
}

void BM_CalculateToFilledList(benchmark::State& state) {
    Calculator& c = SharedFixture<Calculator>();
    COptCalcPage* page = c.sheet->Page();
    for (auto _ : state) {
        page->Calculate();
        if (page->Rows().size() != size_t(kContracts) ||
            page->ResultsList()->model()->rowCount() != kContracts) {
            state.SkipWithError("the series was not priced");
            break;
        }
        page->ResultsList()->viewport()->repaint();
    }
}
BENCHMARK(BM_CalculateToFilledList)->Unit(benchmark::kMillisecond);

void BM_BarePricingLoop(benchmark::State& state) {
    Calculator& c = SharedFixture<Calculator>();
    const double years = SeriesYears();
    CGlobalHandler::GreekValues last;
    for (auto _ : state) {
        for (int i = 0; i < kContracts; ++i) {
            CGlobalHandler::GreekValues g;
            gHandler.OptionPriceAndGreeks(0.2, 0.05, 100, kFirstStrike + (i / 2) * kStrikeStep,
                                          years, i % 2 ? "PE" : "CE", g);
            if (i == kContracts - 2) last = g;
        }
        benchmark::DoNotOptimize(last);
    }
    // The last call as the page shows it.
    COptCalcPage* page = c.sheet->Page();
    if (page->Rows().size() != size_t(kContracts)) page->Calculate();
    const QString shown = page->Rows()[kContracts - 2].price;
    if (shown != QString::asprintf("%3.4f", last.price)) state.SkipWithError("the prices differ");
}
BENCHMARK(BM_BarePricingLoop)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
