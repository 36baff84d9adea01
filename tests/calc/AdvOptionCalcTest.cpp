/*
 * Drives the option calculator dialog against a small reference database and a fixed clock, and
 * checks the text that a user would read. The fixture stores the records, opens the dialog and
 * runs a search, so that a test starts with the call in contract row 0 and the put in row 1. A
 * test then gives a row a premium or a volatility and ticks it, and Result reads the computed
 * cells back from the results tree. The clock and the selected contract are global state, which
 * TearDown clears for the next test.
 */
#include "calc/AdvOptionCalcDlg.h"
#include "controls/ContractBarDlg.h"
#include "controls/ContractSelRules.h"
#include "controls/GEdit.h"
#include "localdb/AssetRecords.h"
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
#include <QHeaderView>
#include <QLineEdit>
#include <QTimeZone>
#include <QTreeWidget>

#include <cstring>
#include <memory>

// Asset USDINR (token 1: volatility 10 %, foreign rate 2 %), the exchange's domestic rate
// 7 %, and OPTCUR USDINR options of strike 100 expiring 20JAN2027 (5001 CE, 5002 PE); the
// clock stands on 20JAN2026.
class AdvOptionCalcTest : public ReferenceDbFixture {
protected:
    // The records and the clock must be in place before the dialog is created and searched, as its
    // rates, contracts and dates come from them.
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        // 19800 seconds are the offset UTC+5:30. From this day to the expiry on 20JAN2027 are 365
        // days, so the options run for exactly one year.
        ExchangeTime::SetClock([] {
            return QDateTime(QDate(2026, 1, 20), QTime(10, 0), QTimeZone(19800))
                .toMSecsSinceEpoch();
        });
        gHandler.AddContractDecimals(5001, "USDINR", 4);
        Store(Instrument(1500, "OPTCUR"));
        // Strikes are whole numbers in units of 1e-7: 1000000000 is the strike 100, shown as
        // "100.0000".
        const int32_t jan27 = Expiry(2027, 1, 20);
        Store(Contract(5001, "OPTCUR", "USDINR", jan27, 1000000000, "CE"));
        Store(Contract(5002, "OPTCUR", "USDINR", jan27, 1000000000, "PE"));
        SetDomesticRate(DomesticRate());
        AssetRecord usd{};
        usd.token = 1;
        SetFieldText(usd.name, "USDINR");
        // Each field has its own scale: the volatility 100000 is shown as 10.0000 (four decimals),
        // the foreign rate 200 is 2.00 (two decimals), and the price 1000000000 is 100 (seven
        // decimals, like the strikes).
        usd.volatility = 100000;
        usd.foreignRate = 200;
        usd.dealPrice = 1000000000;
        Store(ComRec::ASSET, usd);
        m_dialog.reset(new win::Final<CAdvOptionCalcDlg>());
        m_dialog->CreateHandle();
        m_dialog->show();
        m_dialog->SymbolEdit().setText(QStringLiteral("USDINR"));
        m_dialog->OnSearch();
    }
    // The dialog goes first, while the database it was opened on still stands. The selected
    // contract and the clock outlive the fixture and would otherwise reach the next test.
    void TearDown() override {
        m_dialog.reset();
        gHandler.m_SelectedContract = {};
        ExchangeTime::SetClock({});
        ReferenceDbFixture::TearDown();
    }
    // SetUp asks for the rate through this virtual method, in units of 0.01 %, so that a derived
    // fixture can change it before the dialog opens: 700 is 7.00 %.
    virtual int32_t DomesticRate() const { return 700; }
    // The exchange's rate is kept in an asset record of its own, under a reserved token, and not
    // with the asset it is applied to.
    static void SetDomesticRate(int32_t rate) {
        AssetRecord general{};
        general.token = kDomesticRateToken;
        general.domesticRate = rate;
        Store(ComRec::ASSET, general);
    }
    // Columns follow the titles of the saved file: 0 to 3 name the contract, 4 is the spot, 5 the
    // premium, 6 the implied volatility, 7 to 11 the greeks, 12 the valuation date, 13 and 14 the
    // foreign and domestic rates, 15 what was calculated. A row that does not exist is a null
    // item, so check the row count first.
    QString Result(int row, int column) const {
        return m_dialog->Results()->topLevelItem(row)->text(column);
    }
    // Ticks the call with a volatility, then gives its computed premium back.
    void RoundTrip(const char* model) {
        m_dialog->SetContractValue(0, CContractBarDlg::Volatility, QStringLiteral("20"));
        m_dialog->SetTicked(0, true);
        ASSERT_EQ(m_dialog->Results()->topLevelItemCount(), 1) << model;
        EXPECT_EQ(Result(0, 15), QStringLiteral("Premium")) << model;
        const QString premium = Result(0, 5);
        EXPECT_GT(premium.toDouble(), 0) << model << " " << Result(0, 12).toStdString();
        // The row is still ticked, so a new value recalculates it at once, in the other direction,
        // without a second tick.
        m_dialog->SetContractValue(0, CContractBarDlg::Premium, premium);
        EXPECT_EQ(Result(0, 15), QStringLiteral("Volatility")) << model;
        // The premium went back as text of four decimals, so the volatility can't return exactly.
        // With a vega near 37, one point of volatility moves the premium by about 0.37; a rounding
        // of 0.00005 therefore shifts it by about 0.00014 points, well inside 0.001.
        EXPECT_NEAR(Result(0, 6).toDouble(), 20, 0.001) << model;
        // Recalculating asks again for what the row asked for.
        m_dialog->OnRecalculate();
        EXPECT_EQ(Result(0, 5), premium) << model;
    }

    std::unique_ptr<CAdvOptionCalcDlg> m_dialog;
};

TEST_F(AdvOptionCalcTest, SearchListsTheSymbolsOptions) {
    ASSERT_EQ(m_dialog->Contracts()->topLevelItemCount(), 2);
    const QTreeWidgetItem* call = m_dialog->Contracts()->topLevelItem(0);
    EXPECT_EQ(call->text(3), QStringLiteral("20JAN2027"));
    EXPECT_EQ(call->text(4), QStringLiteral("100.0000"));
    EXPECT_EQ(call->text(5), QStringLiteral("CE"));
    // This is the asset's stored volatility, offered as the contract's starting value.
    EXPECT_EQ(call->text(7), QStringLiteral("10.0000"));
    EXPECT_EQ(m_dialog->Field(CAdvOptionCalcDlg::IdDomesticRate)->text(), QStringLiteral("7.00"));
}

TEST_F(AdvOptionCalcTest, BlackScholesPremiumAndVolatilityBothWays) {
    RoundTrip("BS");
    // One rate: domestic less foreign; the foreign column reads 0.0.
    EXPECT_EQ(Result(0, 13), QStringLiteral("0.0"));
    EXPECT_EQ(Result(0, 14), QStringLiteral("7.00"));
    GrabWindow(*m_dialog, "advanced-option-calculator");
}

TEST_F(AdvOptionCalcTest, GarmanKohlhagenBothWaysAndAZeroRate) {
    m_dialog->OnModel(true);
    // The asset's own foreign rate is 2 % as well, so both models work from the same pair of
    // rates, 7 and 2.
    m_dialog->Field(CAdvOptionCalcDlg::IdForeignRate)->setText(QStringLiteral("2"));
    RoundTrip("GK");
    EXPECT_EQ(Result(0, 13), QStringLiteral("2.00"));
    const QString gkVolatility = Result(0, 6);
    // Under Black & Scholes the same premium means another volatility.
    m_dialog->OnModel(false);
    EXPECT_EQ(Result(0, 15), QStringLiteral("Volatility"));
    EXPECT_NE(Result(0, 6), gkVolatility);
}

// A contract without a last trading date is priced to its expiry, a year from the clock's day:
// the premium of a volatility of 20 % is the year's, not a day's.
TEST_F(AdvOptionCalcTest, WithoutALastTradingDateTheYearsRunToTheExpiry) {
    ContractRecord call = Contract(5003, "OPTCUR", "USDINR", Expiry(2027, 1, 20), 900000000, "CE");
    // Zero stands for a missing last trading date. Taken as a real date it would lie long before
    // the clock's day.
    call.lastTradingDate = 0;
    Store(call);
    m_dialog->OnSearch();
    // The new contract is found by its strike, so the test does not depend on where the list sorts
    // it. If it is missing, row stays -1 and the assertion below stops the test before the row is
    // used.
    int row = -1;
    for (int i = 0; i < m_dialog->Contracts()->topLevelItemCount(); ++i)
        if (m_dialog->Contracts()->topLevelItem(i)->text(4) == QLatin1String("90.0000")) row = i;
    ASSERT_GE(row, 0);
    m_dialog->SetContractValue(row, CContractBarDlg::Volatility, QStringLiteral("20"));
    m_dialog->SetTicked(row, true);
    ASSERT_EQ(m_dialog->Results()->topLevelItemCount(), 1);
    // One rate, domestic less foreign: 5 %.
    EXPECT_NEAR(Result(0, 5).toDouble(), gHandler.BlackScholesCall(100, 90, 0.05, 0.20, 1.0), 1e-3);
}

// The exchange's domestic rate is 0.
class AdvOptionCalcZeroRateTest : public AdvOptionCalcTest {
protected:
    // SetUp runs on the finished object and so reaches this override; the zero is stored before
    // the dialog reads its rates.
    int32_t DomesticRate() const override { return 0; }
};

// Garman Kohlhagen needs every rate above 0: a premium prices to no volatility and no greeks.
TEST_F(AdvOptionCalcZeroRateTest, GarmanKohlhagenWithAZeroRatePricesNothing) {
    m_dialog->OnModel(true);
    m_dialog->Field(CAdvOptionCalcDlg::IdForeignRate)->setText(QStringLiteral("2"));
    m_dialog->SetContractValue(0, CContractBarDlg::Premium, QStringLiteral("8"));
    m_dialog->SetTicked(0, true);
    // The contract still gets its result row. What can't be priced shows as zeros there, and the
    // last column still names what was asked for.
    ASSERT_EQ(m_dialog->Results()->topLevelItemCount(), 1);
    EXPECT_EQ(Result(0, 14), QStringLiteral("0.00"));
    EXPECT_EQ(Result(0, 6), QStringLiteral("0.0000"));
    EXPECT_EQ(Result(0, 7), QStringLiteral("0.0000"));
    EXPECT_EQ(Result(0, 15), QStringLiteral("Volatility"));
}

TEST_F(AdvOptionCalcTest, SaveWritesTheSixteenTitlesFirst) {
    m_dialog->SetContractValue(0, CContractBarDlg::Volatility, QStringLiteral("20"));
    m_dialog->SetTicked(0, true);
    // This moves Symbol from the first to the sixth place on screen. The cells keep their logical
    // column numbers, and the titles below must follow those.
    m_dialog->Results()->header()->moveSection(0, 5); // the user's order does not count
    zfs::CreateFolder(QStringLiteral("D:\\calc"));
    ASSERT_TRUE(m_dialog->WriteResultsCsv(QStringLiteral("D:\\calc\\IVGreekValues_BS.csv")));
    QFile f(zfs::NativePath(QStringLiteral("D:\\calc\\IVGreekValues_BS.csv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Lines end in CR LF and are split at the LF, so the CR stays at the end of each expected
    // line.
    EXPECT_EQ(lines[0], QByteArray("Symbol,Expiry,Strike Price,Option Type,Spot Price,Premium,"
                                   "Implied Volatility,Delta,Gamma,Theta,Vega,Rho,Valuation Date,"
                                   "Foreign Int Rate,Domestic Int Rate,Calculated\r"));
    EXPECT_TRUE(lines[1].startsWith("USDINR,20JAN2027,100.0000,CE,100.0000,"));
    EXPECT_TRUE(lines[1].endsWith(",20JAN2026,0.0,7.00,Premium\r"));

    // An export that fails part way keeps the file as it was and says so.
    f.close();
    // QFile refuses to open while it is already open, so f is closed after each reading. Opening
    // it again also starts at the first byte.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    f.close();
    // The export is broken once while writing and once at the rename. In both cases the earlier
    // file must survive byte for byte.
    for (const char* point : {"file.write", "file.rename"}) {
        const size_t boxes = m_boxes->Boxes().size();
        {
            // The guard is declared before the fault is armed and ends with this block, so the
            // fault is gone before the file is read back and before the next export.
            fault::ScopedReset disarm;
            fault::FailOnCall(point, 1);
            EXPECT_FALSE(
                m_dialog->WriteResultsCsv(QStringLiteral("D:\\calc\\IVGreekValues_BS.csv")))
                << point;
        }
        // Exactly one new box: a failure is reported, and reported once.
        ASSERT_EQ(m_boxes->Boxes().size(), boxes + 1) << point;
        EXPECT_EQ(m_boxes->Boxes().back().text, QStringLiteral("Error opening file"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), saved) << point;
        f.close();
    }

    // A symbol holding a comma or a quote stays in its column.
    m_dialog->Results()->topLevelItem(0)->setText(0, QStringLiteral("US,\"D\""));
    ASSERT_TRUE(m_dialog->WriteResultsCsv(QStringLiteral("D:\\calc\\IVGreekValues_BS.csv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The cell holds US,"D". Its quotes are doubled and the whole is put in quotes, giving
    // "US,""D""", and the expiry then still follows as the second column.
    EXPECT_TRUE(f.readAll().split('\n')[1].startsWith("\"US,\"\"D\"\"\",20JAN2027,100.0000,CE,"));
}

TEST_F(AdvOptionCalcTest, ReopeningRecomputesAndEmptiesTheContracts) {
    m_dialog->SetContractValue(0, CContractBarDlg::Volatility, QStringLiteral("20"));
    m_dialog->SetTicked(0, true);
    const QString premium = Result(0, 5);
    m_dialog->Field(CAdvOptionCalcDlg::IdDomesticRate)->setText(QStringLiteral("8"));
    // No contract is selected in the global handler, so the contract list comes back empty. The
    // result row stays and is priced again with the new rate: under Black & Scholes 8 less 2, so 6
    // % in place of 5 %.
    m_dialog->OnReopen();
    EXPECT_EQ(m_dialog->Contracts()->topLevelItemCount(), 0);
    ASSERT_EQ(m_dialog->Results()->topLevelItemCount(), 1);
    EXPECT_EQ(Result(0, 14), QStringLiteral("8.00"));
    EXPECT_NE(Result(0, 5), premium);
    // An incomplete valuation date takes the tick back.
    m_dialog->SymbolEdit().setText(QStringLiteral("USDINR"));
    m_dialog->OnSearch();
    m_dialog->Field(CAdvOptionCalcDlg::IdValuationDate)->setText(QStringLiteral("20JAN"));
    // The dialog accepts the tick, finds the date too short while calculating, and then clears the
    // check mark itself.
    m_dialog->SetTicked(1, true);
    EXPECT_EQ(m_dialog->Contracts()->topLevelItem(1)->checkState(0), Qt::Unchecked);
    ASSERT_FALSE(m_boxes->Boxes().empty());
    EXPECT_EQ(m_boxes->Boxes().back().text,
              QStringLiteral("Enter Complete Valuation Date in DDMMMYYYY format"));
}

// The bar is built directly, without the dialog. Its rectangle is the list's geometry, which it
// uses to place itself; the last two arguments are the kind and the value to start with.
TEST_F(AdvOptionCalcTest, TheValueBarsDecimals) {
    gHandler.AddContractDecimals(7001, "JPYINR", 2);
    CContractBarDlg bar(QStringLiteral("OPTCUR"), QStringLiteral("JPYINR"),
                        QStringLiteral("20JAN2027"), QStringLiteral("1.25"), QStringLiteral("CE"),
                        QRect(10, 10, 500, 200), CContractBarDlg::Premium, QStringLiteral("0.75"));
    // A premium takes the decimals registered for the symbol, here 2. The same contract's
    // volatility has 4, so a change of kind must change the number of decimals.
    EXPECT_EQ(bar.ValueDecimals(), 2);
    EXPECT_EQ(bar.ValueField()->text(), QStringLiteral("0.75"));
    // Over the list's bottom edge, across its width.
    EXPECT_EQ(bar.geometry(), QRect(10, 10 + 200 - 25, 500, 25));
    bar.KindList()->setCurrentIndex(CContractBarDlg::Volatility);
    EXPECT_EQ(bar.ValueDecimals(), 4);
    bar.ValueField()->clear();
    bar.OnEnter();
    // Enter on an empty field accepts nothing: the result stays at -1, which is no valid kind.
    EXPECT_EQ(bar.KindResult(), -1);
    bar.ValueField()->setText(QStringLiteral("12.5"));
    bar.OnEnter();
    EXPECT_EQ(bar.KindResult(), CContractBarDlg::Volatility);
    // The accepted text is what was typed, not padded to four decimals.
    EXPECT_EQ(bar.ValueText(), QStringLiteral("12.5"));
    // Without a strike the captions stay and the value is empty.
    CContractBarDlg bare(QStringLiteral("OPTCUR"), QStringLiteral("JPYINR"),
                         QStringLiteral("20JAN2027"), QString(), QStringLiteral("CE"), QRect(), 0,
                         QStringLiteral("0.75"));
    EXPECT_EQ(bare.ValueField()->text(), QString());
}

// Typed rates and volatilities price as typed: a double holds "8.20" as 8.1999..., which a cut
// makes 8.19.
TEST_F(AdvOptionCalcTest, TypedRatesAndVolatilitiesPriceAsTyped) {
    m_dialog->OnModel(true);
    struct Case {
        const char* domestic;
        const char* foreign;
        const char* volatility;
        const char* shownVolatility;
    };
    // None of these decimals has an exact binary form, so a conversion that cuts instead of
    // rounding can lose the last digit.
    const Case cases[] = {
        {"8.20", "4.10", "5.02", "5.0200"},
        {"7.05", "2.01", "70.07", "70.0700"},
        {"9.95", "0.07", "12.3456", "12.3456"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.domestic);
        m_dialog->Field(CAdvOptionCalcDlg::IdDomesticRate)->setText(QLatin1String(c.domestic));
        m_dialog->Field(CAdvOptionCalcDlg::IdForeignRate)->setText(QLatin1String(c.foreign));
        // From the second case on the row is already ticked, and setting its value recalculates it
        // with the rates typed just before. That is why the rates come first and why there is
        // still one result row.
        m_dialog->SetContractValue(0, CContractBarDlg::Volatility, QLatin1String(c.volatility));
        m_dialog->SetTicked(0, true);
        ASSERT_EQ(m_dialog->Results()->topLevelItemCount(), 1);
        EXPECT_EQ(Result(0, 14), QLatin1String(c.domestic));
        EXPECT_EQ(Result(0, 13), QLatin1String(c.foreign));
        EXPECT_EQ(Result(0, 6), QLatin1String(c.shownVolatility));
        EXPECT_EQ(Result(0, 15), QStringLiteral("Premium"));
    }
}

// Typed strikes name their contracts, in the list and in the contract preset from the selection.
TEST_F(AdvOptionCalcTest, TypedStrikesFindTheirContracts) {
    const int32_t jan27 = Expiry(2027, 1, 20);
    Store(Contract(5003, "OPTCUR", "USDINR", jan27, 700700000, "CE"));
    Store(Contract(5004, "OPTCUR", "USDINR", jan27, 20100000, "PE"));
    // Trailing zeros must not matter: "70.07" and "70.0700" both mean the stored 700700000.
    const std::pair<const char*, int32_t> cases[] = {
        {"70.0700", 5003}, {"70.07", 5003}, {"2.01", 5004}, {"2.0100", 5004}};
    for (const auto& [strike, token] : cases) {
        m_dialog->Field(ContractCtl::Strike)->setText(QLatin1String(strike));
        m_dialog->OnSearch();
        ASSERT_EQ(m_dialog->Contracts()->topLevelItemCount(), 1) << strike;
        // Each list item carries its contract's token as user data in column 0, so the contract is
        // identified without relying on the shown text.
        EXPECT_EQ(m_dialog->Contracts()->topLevelItem(0)->data(0, Qt::UserRole).toInt(), token)
            << strike;
    }
    // A strike that is no number lists nothing.
    m_dialog->Field(ContractCtl::Strike)->setText(QStringLiteral("."));
    m_dialog->OnSearch();
    EXPECT_EQ(m_dialog->Contracts()->topLevelItemCount(), 0);

    // The selection is a plain block of bytes with texts at fixed offsets, each ended by a zero.
    // "OPTCUR" and its zero fill bytes 2 to 8, right up to the symbol at 9. It is cleared first,
    // so that no earlier text remains between the fields.
    ContractDescriptor& d = gHandler.m_SelectedContract;
    d = {};
    for (const auto& [offset, text] : {std::pair{0, "D"},
                                       {2, "OPTCUR"},
                                       {9, "USDINR"},
                                       {34, "20JAN2027"},
                                       {46, "70.0700"},
                                       {58, "CE"}})
        std::strcpy(d.bytes + offset, text);
    // With a contract selected, reopening fills the contract fields and lists that contract, where
    // an empty selection leaves the list empty.
    m_dialog->OnReopen();
    ASSERT_EQ(m_dialog->Contracts()->topLevelItemCount(), 1);
    EXPECT_EQ(m_dialog->Contracts()->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 5003);
}

// An American call ("CA") is a call under both models: priced as the European call of the same
// terms, never through the put's formulas.
TEST_F(AdvOptionCalcTest, AnAmericanCallIsPricedAsACall) {
    Store(Contract(5003, "OPTCUR", "USDINR", Expiry(2027, 1, 20), 1000000000, "CA"));
    m_dialog->OnSearch();
    ASSERT_EQ(m_dialog->Contracts()->topLevelItemCount(), 3);
    const auto rowOf = [this](const char* type) {
        for (int i = 0; i < m_dialog->Contracts()->topLevelItemCount(); ++i)
            if (m_dialog->Contracts()->topLevelItem(i)->text(5) == QLatin1String(type)) return i;
        return -1;
    };
    // Collects columns 4 to 11, from the spot to rho. One matching row gives 8 texts; no row or
    // two rows would give another count, which the size check below catches.
    const auto resultOf = [this](const char* type) {
        QStringList figures;
        for (int i = 0; i < m_dialog->Results()->topLevelItemCount(); ++i)
            if (Result(i, 3) == QLatin1String(type))
                for (int c = 4; c <= 11; ++c)
                    figures << Result(i, c);
        return figures;
    };
    const int european = rowOf("CE");
    const int american = rowOf("CA");
    ASSERT_GE(european, 0);
    ASSERT_GE(american, 0);
    struct Case {
        bool garmanKohlhagen;
        int kind;
        const char* value;
    };
    // Both directions under both models. The premium 8 lies above the least value of the call,
    // about 4.78 under Garman Kohlhagen and 4.88 under Black & Scholes, so a volatility exists for
    // it.
    const Case cases[] = {{true, CContractBarDlg::Premium, "8"},
                          {true, CContractBarDlg::Volatility, "20"},
                          {false, CContractBarDlg::Premium, "8"},
                          {false, CContractBarDlg::Volatility, "20"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.garmanKohlhagen << " " << c.value);
        m_dialog->OnModel(c.garmanKohlhagen);
        if (c.garmanKohlhagen)
            m_dialog->Field(CAdvOptionCalcDlg::IdForeignRate)->setText(QStringLiteral("2"));
        for (int row : {european, american}) {
            m_dialog->SetContractValue(row, c.kind, QLatin1String(c.value));
            m_dialog->SetTicked(row, true);
        }
        const QStringList call = resultOf("CE");
        ASSERT_EQ(call.size(), 8);
        // Equal figures alone would also result if both were priced as puts. A put's delta is
        // negative, so the sign settles it.
        EXPECT_GT(call[3].toDouble(), 0) << "a call's delta";
        EXPECT_EQ(resultOf("CA"), call);
    }
    GrabWindow(*m_dialog, "advanced-option-calculator-american-call");
}

// Another instrument offers the calculator's option types again, European calls and puts.
TEST_F(AdvOptionCalcTest, AChangeOfInstrumentOffersCallsAndPuts) {
    auto* instrument =
        qobject_cast<QComboBox*>(win::GetDlgItem(m_dialog.get(), ContractCtl::Instrument));
    auto* types =
        qobject_cast<QComboBox*>(win::GetDlgItem(m_dialog.get(), ContractCtl::OptionType));
    ASSERT_TRUE(instrument && types);
    // Start from a choice other than ALL, so that the return to ALL can be seen.
    types->setCurrentIndex(types->findText(QStringLiteral("PE")));
    // A combo box emits activated only for a choice by the user, not for setCurrentIndex, so the
    // test emits it itself.
    emit instrument->activated(instrument->currentIndex());
    QStringList items;
    for (int i = 0; i < types->count(); ++i)
        items << types->itemText(i);
    EXPECT_EQ(items, (QStringList{"ALL", "CE", "PE"}));
    EXPECT_EQ(types->currentText(), QStringLiteral("ALL"));
    EXPECT_EQ(m_dialog->SymbolEdit().text(), QStringLiteral("USDINR"));
    GrabWindow(*m_dialog, "advanced-option-calculator-instrument");
}
