/*
 * Tests the options calculator from the inside out. OptCalc is first called directly, with figures
 * known from the Black & Scholes formulas, to check the texts of a result row and the search for a
 * volatility. The page is then driven through its fields on a small database: Type names a
 * contract or a series, Calculate fills the rows, and the tests read the rows, the lists and the
 * status line. The last tests cover the saved report and the sheet around the page, whose buttons
 * run these same steps.
 */
#include "calc/FAOCalc.h"
#include "calc/OptCalcPage.h"
#include "controls/ContractSelRules.h"
#include "controls/GEdit.h"
#include "platform/fault/FaultInjection.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "platform/win/DialogItems.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "tests/calc/CalcFixture.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTimeZone>

#include <memory>

namespace {

// Units differ from field to field: the volatility is a fraction (0.2 is shown as "20.00"), the
// rates are percentages, and the strike is a whole number in units of 1e-7. A qint32 therefore
// holds strikes up to about 214.7; the tests use 10 and 100.
OptCalc::RowInputs OptCalcInputs(double S, double strike, double sigma, double T,
                                 const char* type) {
    OptCalc::RowInputs in;
    in.spot = S;
    in.strike = qint32(strike * 1e7);
    in.volatility = sigma;
    in.effectiveRate = 5;
    in.rememberedRate = 5;
    in.years = T;
    in.optionType = type;
    in.decimals = 4;
    return in;
}

// This order is the order of the expected texts in the tests below.
QStringList OptCalcTexts(const CalcRow& r) {
    return {r.strike, r.spot,  r.rate,  r.volatility, r.price,
            r.delta,  r.gamma, r.theta, r.vega,       r.rho};
}

} // namespace

TEST(OptCalcRowTest, RowsAgainstReferenceBlackScholes) {
    struct Case {
        const char* name;
        OptCalc::RowInputs in;
        QStringList texts;
    };
    // The first two cases check each other by put-call parity: 10.4506 - 100 + 100 × e^-0.05
    // (95.1229) = 5.5735. The deep call is worth 100 - 10 × 0.951229 = 90.4877. Theta is per year,
    // and vega and rho are for a change of 1.0, not of one percentage point. Without a volatility
    // the price is 0 and both the volatility and the greeks read "***".
    const Case cases[] = {
        {"at the money call",
         OptCalcInputs(100, 100, 0.2, 1, "CE"),
         {"100.0000", "100.0000", "5.00", "20.00", "10.4506", "0.6368", "0.0188", "-6.4140",
          "37.5240", "53.2325"}},
        {"at the money put",
         OptCalcInputs(100, 100, 0.2, 1, "PE"),
         {"100.0000", "100.0000", "5.00", "20.00", "5.5735", "-0.3632", "0.0188", "-1.6579",
          "37.5240", "-41.8905"}},
        // d1 and d2 both above 6: the discounted intrinsic value, not 0.
        {"deep in-the-money call",
         OptCalcInputs(100, 10, 0.2, 1, "CE"),
         {"10.0000", "100.0000", "5.00", "20.00", "90.4877", "1.0000", "0.0000", "-0.4756",
          "0.0000", "9.5123"}},
        // On its expiry day nothing is priced: the premium stands, the greeks are "***".
        {"expiry day",
         OptCalcInputs(100, 100, 0.2, 0, "CE"),
         {"100.0000", "100.0000", "5.00", "20.00", "0.0000", "***", "***", "***", "***", "***"}},
        {"no volatility",
         OptCalcInputs(100, 100, 0, 1, "CE"),
         {"100.0000", "100.0000", "5.00", "***", "0.0000", "***", "***", "***", "***", "***"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OptCalcTexts(OptCalc::MakeRow(c.in, "OPTCUR", "USDINR", "20JAN2027")), c.texts)
            << c.name;
}

TEST(OptCalcRowTest, ImpliedVolatilityRoundTrips) {
    // The volatility goes in as 0, because the search works from the premium alone. The premiums
    // are those of the two at-the-money rows above, so 0.2 must come back, as a fraction.
    OptCalc::RowInputs in = OptCalcInputs(100, 100, 0, 1, "CE");
    in.premium = 10.4506;
    EXPECT_NEAR(OptCalc::ImpliedVolatility(in), 0.2, 1e-4);
    in.optionType = "PE";
    in.premium = 5.5735;
    EXPECT_NEAR(OptCalc::ImpliedVolatility(in), 0.2, 1e-4);
    // On the expiry day the search still runs, over one day.
    in.years = 0;
    in.premium = 0.5;
    EXPECT_GT(OptCalc::ImpliedVolatility(in), 0);
    // Past its expiry no volatility can be found.
    in.years = -0.1;
    EXPECT_EQ(OptCalc::ImpliedVolatility(in), 0);
}

// The database holds OPTCUR USDINR calls and puts of two expiries (tokens 5001-5006, strike
// 100 and 90), a contract of token 1000 and the clock stands on 20JAN2026.
class OptCalcPageTest : public ReferenceDbFixture {
protected:
    // The database and the clock come before the sheet, as its page looks up contracts and dates
    // in them.
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        ExchangeTime::SetClock([] {
            return QDateTime(QDate(2026, 1, 20), QTime(10, 0), QTimeZone(19800))
                .toMSecsSinceEpoch();
        });
        gHandler.AddContractDecimals(5001, "USDINR", 4);
        Store(Instrument(300, "FUTCUR"));
        Store(Instrument(1500, "OPTCUR"));
        const int32_t jan27 = Expiry(2027, 1, 20);
        const int32_t feb26 = Expiry(2026, 2, 26);
        Store(Option(5001, jan27, 1000000000, "CE"));
        Store(Option(5002, jan27, 1000000000, "PE"));
        Store(Option(5003, feb26, 900000000, "CE"));
        Store(Option(5004, feb26, 900000000, "PE"));
        // Expires on the clock's own day, so it is listed but can't be priced.
        Store(Option(5005, Expiry(2026, 1, 20), 1000000000, "CE"));
        // A future on the same symbol and expiry, which a series of options must leave out.
        Store(Contract(5006, "FUTCUR", "USDINR", jan27));
        // This token is below the option tokens. The contract appears in a series but is refused
        // when asked for by itself.
        Store(Option(1000, Expiry(2026, 3, 26), 1000000000, "CE"));
        m_sheet.reset(new win::Final<CFAOCalc>());
        m_sheet->CreateHandle();
        // The sheet owns the page; this pointer is borrowed and ends with m_sheet.
        m_page = m_sheet->Page();
    }
    // The sheet goes while the database still stands, and the clock is handed back because it is
    // shared by all tests.
    void TearDown() override {
        m_sheet.reset();
        ExchangeTime::SetClock({});
        ReferenceDbFixture::TearDown();
    }
    // An option whose last day is its expiry day.
    static ContractRecord Option(int32_t token, int32_t expiry, int32_t strike, const char* type) {
        ContractRecord c = Contract(token, "OPTCUR", "USDINR", expiry, strike, type);
        c.lastTradingDate = expiry - 52200;
        return c;
    }
    // Fills in the contract only; spot, premium, volatility and rate keep what was typed before.
    // The symbol is set to USDINR each time, so a test for another symbol must overwrite it after
    // this call. An empty expiry and strike ask for a whole series.
    void Type(const char* expiry, const char* strike, const char* type) {
        m_page->SymbolEdit().setText(QStringLiteral("USDINR"));
        m_page->ExpiryEdit().setText(QLatin1String(expiry));
        m_page->Field(ContractCtl::Strike)->setText(QLatin1String(strike));
        auto* types = qobject_cast<QComboBox*>(win::GetDlgItem(m_page, ContractCtl::OptionType));
        types->setCurrentIndex(types->findText(QLatin1String(type)));
    }
    // Gives each row as "expiry strike type", so that a whole series can be compared in one step,
    // order included.
    QStringList Contracts() const {
        QStringList out;
        for (const CalcRow& r : m_page->Rows())
            out << r.expiry + QLatin1Char(' ') + r.strike + QLatin1Char(' ') + r.optionType;
        return out;
    }

    std::unique_ptr<CFAOCalc> m_sheet;
    COptCalcPage* m_page = nullptr;
};

TEST_F(OptCalcPageTest, OneContractWithTypedVolatility) {
    Type("20JAN2027", "100", "CE");
    m_page->Field(COptCalcPage::IdSpot)->setText(QStringLiteral("100"));
    m_page->Field(COptCalcPage::IdVolatility)->setText(QStringLiteral("20"));
    m_page->Field(COptCalcPage::IdRate)->setText(QStringLiteral("5"));
    m_page->Calculate();
    ASSERT_EQ(m_page->Rows().size(), 1u);
    // A reference into the page's rows, to be used before the next calculation replaces them.
    const CalcRow& r = m_page->Rows()[0];
    // The same figures as the at-the-money call computed directly: the typed 20 became 0.2, and
    // 20JAN2026 to 20JAN2027 became exactly one year.
    EXPECT_EQ(OptCalcTexts(r), (QStringList{"100.0000", "100.0000", "5.00", "20.00", "10.4506",
                                            "0.6368", "0.0188", "-6.4140", "37.5240", "53.2325"}));
    EXPECT_EQ(m_page->StatusText(),
              QStringLiteral("Selected Contract:  OPTCUR  USDINR  20JAN2027  100.0000  CE  "
                             "(1 of 1 Contracts )"));
    // The results list has its own column order, in which the price is column 3.
    EXPECT_EQ(m_page->ResultsList()->model()->index(0, 3).data().toString(),
              QStringLiteral("10.4506"));
    // The typed rate is remembered in percent, as typed.
    EXPECT_EQ(m_page->RememberedRate(), 5);
}

TEST_F(OptCalcPageTest, PremiumGivesTheImpliedVolatility) {
    Type("20JAN2027", "100", "PE");
    m_page->Field(COptCalcPage::IdSpot)->setText(QStringLiteral("100"));
    m_page->Field(COptCalcPage::IdPremium)->setText(QStringLiteral("5.5735"));
    m_page->Field(COptCalcPage::IdRate)->setText(QStringLiteral("5"));
    m_page->Calculate();
    ASSERT_EQ(m_page->Rows().size(), 1u);
    EXPECT_EQ(m_page->Rows()[0].volatility, QStringLiteral("20.00"));
    // The premium was given, so it is shown unchanged and is not priced again from the rounded
    // volatility.
    EXPECT_EQ(m_page->Rows()[0].price, QStringLiteral("5.5735"));
}

// The premium of a 01FEB2027 81.50 call gives its volatility over the days to its last trading
// date, or to its expiry where the contract carries no last trading date: never over one day.
TEST_F(OptCalcPageTest, TheYearsRunToTheLastTradingDateOrElseTheExpiry) {
    // Replaces the clock from SetUp while the page is already open; the page must read it when
    // calculating.
    ExchangeTime::SetClock([] {
        return QDateTime(QDate(2026, 12, 18), QTime(10, 0), QTimeZone(19800)).toMSecsSinceEpoch();
    });
    const int32_t feb27 = Expiry(2027, 2, 1);
    struct Case {
        int32_t token;
        const char* symbol;
        int32_t lastTradingDate;
        const char* volatility;
    };
    // One day less raises the volatility for two reasons. Interest on the strike at 6.50 % is
    // about 0.65 over 45 days and 0.64 over 44, which leaves more of the same 1.7175 for the
    // volatility to explain, and there is less time to explain it in. The two symbols keep the
    // contracts apart, as strike, expiry and type are the same.
    const Case cases[] = {
        {5009, "USDINR", 0, "5.99"},                           // 45 days to the expiry
        {5010, "EURINR", Expiry(2027, 1, 31) - 52200, "6.21"}, // 44 days to the last day
    };
    for (const Case& c : cases) {
        ContractRecord call = Contract(c.token, "OPTCUR", c.symbol, feb27, 815000000, "CE");
        call.lastTradingDate = c.lastTradingDate;
        Store(call);
        Type("01FEB2027", "81.50", "CE");
        // Must follow Type, which has just written USDINR.
        m_page->SymbolEdit().setText(QLatin1String(c.symbol));
        m_page->Field(COptCalcPage::IdSpot)->setText(QStringLiteral("82.3950"));
        m_page->Field(COptCalcPage::IdPremium)->setText(QStringLiteral("1.7175"));
        m_page->Field(COptCalcPage::IdRate)->setText(QStringLiteral("6.50"));
        m_page->Calculate();
        ASSERT_EQ(m_page->Rows().size(), 1u) << c.volatility;
        EXPECT_EQ(m_page->Rows()[0].volatility, QLatin1String(c.volatility));
        // "***" would mean that the contract was taken for one on its expiry day.
        EXPECT_NE(m_page->Rows()[0].delta, QStringLiteral("***")) << c.volatility;
    }
}

TEST_F(OptCalcPageTest, SeriesByOptionType) {
    struct Case {
        const char* type;
        QStringList contracts;
    };
    // Rows are in order of expiry, and at the same expiry and strike the call comes before the
    // put. ALL is the four calls and the two puts together, and the future is in none of the
    // lists.
    const Case cases[] = {
        {"CE",
         {"20JAN2026 100.0000 CE", "26FEB2026 90.0000 CE", "26MAR2026 100.0000 CE",
          "20JAN2027 100.0000 CE"}},
        {"PE", {"26FEB2026 90.0000 PE", "20JAN2027 100.0000 PE"}},
        {"ALL",
         {"20JAN2026 100.0000 CE", "26FEB2026 90.0000 CE", "26FEB2026 90.0000 PE",
          "26MAR2026 100.0000 CE", "20JAN2027 100.0000 CE", "20JAN2027 100.0000 PE"}},
    };
    for (const Case& c : cases) {
        Type("", "", c.type);
        m_page->Field(COptCalcPage::IdSpot)->setText(QStringLiteral("100"));
        m_page->Field(COptCalcPage::IdVolatility)->setText(QStringLiteral("20"));
        m_page->Calculate();
        EXPECT_EQ(Contracts(), c.contracts) << c.type;
        // The first contract of a series is the selected one, and the total counts the unpriced
        // contract too.
        EXPECT_TRUE(m_page->StatusText().endsWith(
            QStringLiteral("(1 of %1 Contracts )").arg(c.contracts.size())))
            << c.type;
    }
    // The expiry-day contract is not priced; the details list shows the first seven rows.
    EXPECT_EQ(m_page->Rows()[0].delta, QStringLiteral("***"));
    EXPECT_EQ(m_page->DetailsList()->count(), 6);
    EXPECT_EQ(m_page->DetailsList()->item(0)->text(),
              QStringLiteral("  20JAN2026    100.0000  CE "));
}

// Typed strikes name their contracts decimal for decimal, one contract or a series.
TEST_F(OptCalcPageTest, TypedStrikesFindTheirContracts) {
    const int32_t jan27 = Expiry(2027, 1, 20);
    Store(Option(5007, jan27, 700700000, "CE"));
    Store(Option(5008, jan27, 20100000, "PE"));
    struct Case {
        const char* strike;
        const char* type;
        const char* contract; // or the refusal
    };
    // A named option type looks up a single contract, and ALL looks up a series, so the same
    // unusable strike "." is refused with a different message for each.
    const Case cases[] = {
        {"70.0700", "CE", "20JAN2027 70.0700 CE"},
        {"70.07", "ALL", "20JAN2027 70.0700 CE"},
        {"2.01", "PE", "20JAN2027 2.0100 PE"},
        {"2.0100", "ALL", "20JAN2027 2.0100 PE"},
        {".", "CE", "Not a valid contract"},
        {".", "ALL", "No contracts found for the given symbol"},
    };
    for (const Case& c : cases) {
        Type("20JAN2027", c.strike, c.type);
        m_page->Field(COptCalcPage::IdSpot)->setText(QStringLiteral("70"));
        m_page->Field(COptCalcPage::IdVolatility)->setText(QStringLiteral("20"));
        m_page->Calculate();
        // A contract text starts with its expiry, 20JAN2027, and the refusals start with "N", so
        // the first character tells which is expected.
        if (c.contract[0] == '2')
            EXPECT_EQ(Contracts(), QStringList{QLatin1String(c.contract)}) << c.strike << c.type;
        else
            EXPECT_EQ(m_page->StatusText(), QLatin1String(c.contract)) << c.strike << c.type;
    }
}

TEST_F(OptCalcPageTest, RefusedCalculations) {
    struct Case {
        const char* symbol;
        const char* expiry;
        const char* strike;
        const char* type;
        const char* premium;
        const char* volatility;
        const char* status;
    };
    // Apart from the first, these cases fail while the contracts are looked up: no symbol, a
    // strike of 101 that is not stored, a symbol without contracts, and the contract of token
    // 1000.
    const Case cases[] = {
        {"USDINR", "20JAN2027", "100", "CE", "5", "20",
         "Both Premium and Volatility should not be entered"},
        {"", "", "", "ALL", "", "20", "Symbol input is required"},
        {"USDINR", "20JAN2027", "101", "CE", "", "20", "Not a valid contract"},
        {"EURINR", "", "", "ALL", "", "20", "No contracts found for the given symbol"},
        // A contract below the option tokens is refused, not priced as the contract before it.
        {"USDINR", "26MAR2026", "100", "CE", "", "20", "Not a valid contract"},
    };
    // A contract priced before each case.
    for (const Case& c : cases) {
        Type("20JAN2027", "100", "CE");
        // The first case leaves a premium behind. Together with the volatility typed next it would
        // have this calculation refused as well.
        m_page->Field(COptCalcPage::IdPremium)->clear();
        m_page->Field(COptCalcPage::IdVolatility)->setText(QStringLiteral("20"));
        m_page->Calculate();
        ASSERT_EQ(m_page->Rows().size(), 1u);
        Type(c.expiry, c.strike, c.type);
        m_page->SymbolEdit().setText(QLatin1String(c.symbol));
        m_page->Field(COptCalcPage::IdPremium)->setText(QLatin1String(c.premium));
        m_page->Field(COptCalcPage::IdVolatility)->setText(QLatin1String(c.volatility));
        m_page->Calculate();
        EXPECT_EQ(m_page->StatusText(), QLatin1String(c.status)) << c.status;
        // Only the first refusal keeps the earlier rows.
        EXPECT_EQ(m_page->Rows().size(), c.premium[0] ? 1u : 0u) << c.status;
    }
}

TEST_F(OptCalcPageTest, SaveAsWritesTheReport) {
    Type("20JAN2027", "100", "CE");
    m_page->Field(COptCalcPage::IdSpot)->setText(QStringLiteral("100"));
    m_page->Field(COptCalcPage::IdVolatility)->setText(QStringLiteral("20"));
    m_page->Field(COptCalcPage::IdRate)->setText(QStringLiteral("5"));
    m_page->Calculate();
    zfs::CreateFolder(QStringLiteral("D:\\calc"));
    ASSERT_TRUE(m_page->SaveTo(QStringLiteral("D:\\calc\\Calculations_opt.txt")));
    QFile f(zfs::NativePath(QStringLiteral("D:\\calc\\Calculations_opt.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(f.readAll());
    // The expected line under the title is 59 dashes long, and the one that closes the report 43.
    const QString rule = QString(59, QLatin1Char('-'));
    // The comparison stops right after "Time: ", so the test does not depend on how the time
    // itself is written.
    EXPECT_TRUE(text.startsWith(QStringLiteral("\t\t\tOPTIONS DATA\r\n") + rule +
                                QStringLiteral("\r\n\t Data As Of\t Date: 20JAN2026\tTime: ")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("\tOption Price\t: 10.4506\r\n\tDelta\t\t: 0.6368\r\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\t\t\t\tEnd of Report\r\n\t\t\t") +
                              QString(43, QLatin1Char('-'))));
    // A save that fails part way keeps the file as it was and says so.
    ASSERT_NE(m_page->StatusText(), QStringLiteral("Error opening file"));
    for (const char* point : {"file.write", "file.rename"}) {
        // Ends with each pass, so the next point is armed alone and the save after the loop runs
        // without a fault.
        fault::ScopedReset disarm;
        fault::FailOnCall(point, 1);
        EXPECT_FALSE(m_page->SaveTo(QStringLiteral("D:\\calc\\Calculations_opt.txt"))) << point;
        EXPECT_EQ(m_page->StatusText(), QStringLiteral("Error opening file")) << point;
        QFile kept(zfs::NativePath(QStringLiteral("D:\\calc\\Calculations_opt.txt")));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromLatin1(kept.readAll()), text) << point;
    }
    // This folder was never created, so the save fails without any fault being armed.
    EXPECT_FALSE(m_page->SaveTo(QStringLiteral("D:\\missing\\x.txt")));
    EXPECT_EQ(m_page->StatusText(), QStringLiteral("Error opening file"));
}

TEST_F(OptCalcPageTest, TheSheetsButtonsAndExit) {
    m_sheet->show();
    // The sheet uses its standard buttons under other captions: OK calculates, Apply saves and
    // Cancel exits. Code that looks for a button must go by these ids.
    QPushButton* calculate = m_sheet->Button(CPropertySheet::kIdOk);
    QPushButton* save = m_sheet->Button(CPropertySheet::kIdApply);
    QPushButton* exit = m_sheet->Button(CPropertySheet::kIdCancel);
    EXPECT_EQ(calculate->text(), QStringLiteral("&Calculate"));
    EXPECT_EQ(save->text(), QStringLiteral("&Save As"));
    EXPECT_EQ(exit->text(), QStringLiteral("E&xit"));
    EXPECT_TRUE(save->isEnabled());
    // Positions from left to right: Calculate, Save As, Exit.
    EXPECT_LT(calculate->x(), save->x());
    EXPECT_LT(save->x(), exit->x());
    Type("20JAN2027", "100", "CE");
    m_page->Field(COptCalcPage::IdSpot)->setText(QStringLiteral("100"));
    m_page->Field(COptCalcPage::IdVolatility)->setText(QStringLiteral("20"));
    calculate->click();
    EXPECT_EQ(m_page->Rows().size(), 1u);
    // Unlike an ordinary OK button, Calculate leaves the sheet open.
    EXPECT_TRUE(m_sheet->isVisible());
    GrabWindow(*m_sheet, "options-calculator");
    exit->click();
    EXPECT_FALSE(m_sheet->isVisible());
    // Exit hides the sheet but keeps its rows; they are cleared when it is opened again.
    EXPECT_EQ(m_page->Rows().size(), 1u);
    // No selection resets the page when it opens again.
    m_sheet->Refresh();
    EXPECT_TRUE(m_sheet->isVisible());
    EXPECT_TRUE(m_page->Rows().empty());
}
