#include "calc/AdvOptionCalcDlg.h"
#include "controls/ContractBarDlg.h"
#include "controls/GEdit.h"
#include "localdb/AssetRecords.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "tests/calc/CalcFixture.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTimeZone>
#include <QTreeWidget>

#include <memory>

// Asset USDINR (token 1: volatility 10 %, foreign rate 2 %), the exchange's domestic rate
// 7 %, and OPTCUR USDINR options of strike 100 expiring 20JAN2027 (5001 CE, 5002 PE); the
// clock stands on 20JAN2026.
class AdvOptionCalcTest : public ReferenceDbFixture {
protected:
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        ExchangeTime::SetClock([] {
            return QDateTime(QDate(2026, 1, 20), QTime(10, 0), QTimeZone(19800))
                .toMSecsSinceEpoch();
        });
        gHandler.AddContractDecimals(5001, "USDINR", 4);
        Store(Instrument(1500, "OPTCUR"));
        const int32_t jan27 = Expiry(2027, 1, 20);
        Store(Contract(5001, "OPTCUR", "USDINR", jan27, 1000000000, "CE"));
        Store(Contract(5002, "OPTCUR", "USDINR", jan27, 1000000000, "PE"));
        SetDomesticRate(DomesticRate());
        AssetRecord usd{};
        usd.token = 1;
        SetFieldText(usd.name, "USDINR");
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
    void TearDown() override {
        m_dialog.reset();
        ExchangeTime::SetClock({});
        ReferenceDbFixture::TearDown();
    }
    virtual int32_t DomesticRate() const { return 700; }
    static void SetDomesticRate(int32_t rate) {
        AssetRecord general{};
        general.token = kDomesticRateToken;
        general.domesticRate = rate;
        Store(ComRec::ASSET, general);
    }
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
        m_dialog->SetContractValue(0, CContractBarDlg::Premium, premium);
        EXPECT_EQ(Result(0, 15), QStringLiteral("Volatility")) << model;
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
    m_dialog->Field(CAdvOptionCalcDlg::IdForeignRate)->setText(QStringLiteral("2"));
    RoundTrip("GK");
    EXPECT_EQ(Result(0, 13), QStringLiteral("2.00"));
    const QString gkVolatility = Result(0, 6);
    // Under Black & Scholes the same premium means another volatility.
    m_dialog->OnModel(false);
    EXPECT_EQ(Result(0, 15), QStringLiteral("Volatility"));
    EXPECT_NE(Result(0, 6), gkVolatility);
}

// The exchange's domestic rate is 0.
class AdvOptionCalcZeroRateTest : public AdvOptionCalcTest {
protected:
    int32_t DomesticRate() const override { return 0; }
};

// Garman Kohlhagen needs every rate above 0: a premium prices to no volatility and no greeks.
TEST_F(AdvOptionCalcZeroRateTest, GarmanKohlhagenWithAZeroRatePricesNothing) {
    m_dialog->OnModel(true);
    m_dialog->Field(CAdvOptionCalcDlg::IdForeignRate)->setText(QStringLiteral("2"));
    m_dialog->SetContractValue(0, CContractBarDlg::Premium, QStringLiteral("8"));
    m_dialog->SetTicked(0, true);
    ASSERT_EQ(m_dialog->Results()->topLevelItemCount(), 1);
    EXPECT_EQ(Result(0, 14), QStringLiteral("0.00"));
    EXPECT_EQ(Result(0, 6), QStringLiteral("0.0000"));
    EXPECT_EQ(Result(0, 7), QStringLiteral("0.0000"));
    EXPECT_EQ(Result(0, 15), QStringLiteral("Volatility"));
}

TEST_F(AdvOptionCalcTest, SaveWritesTheSixteenTitlesFirst) {
    m_dialog->SetContractValue(0, CContractBarDlg::Volatility, QStringLiteral("20"));
    m_dialog->SetTicked(0, true);
    m_dialog->Results()->header()->moveSection(0, 5); // the user's order does not count
    zfs::CreateFolder(QStringLiteral("D:\\calc"));
    ASSERT_TRUE(m_dialog->WriteResultsCsv(QStringLiteral("D:\\calc\\IVGreekValues_BS.csv")));
    QFile f(zfs::NativePath(QStringLiteral("D:\\calc\\IVGreekValues_BS.csv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    EXPECT_EQ(lines[0], QByteArray("Symbol,Expiry,Strike Price,Option Type,Spot Price,Premium,"
                                   "Implied Volatility,Delta,Gamma,Theta,Vega,Rho,Valuation Date,"
                                   "Foreign Int Rate,Domestic Int Rate,Calculated\r"));
    EXPECT_TRUE(lines[1].startsWith("USDINR,20JAN2027,100.0000,CE,100.0000,"));
    EXPECT_TRUE(lines[1].endsWith(",20JAN2026,0.0,7.00,Premium\r"));
}

TEST_F(AdvOptionCalcTest, ReopeningRecomputesAndEmptiesTheContracts) {
    m_dialog->SetContractValue(0, CContractBarDlg::Volatility, QStringLiteral("20"));
    m_dialog->SetTicked(0, true);
    const QString premium = Result(0, 5);
    m_dialog->Field(CAdvOptionCalcDlg::IdDomesticRate)->setText(QStringLiteral("8"));
    m_dialog->OnReopen();
    EXPECT_EQ(m_dialog->Contracts()->topLevelItemCount(), 0);
    ASSERT_EQ(m_dialog->Results()->topLevelItemCount(), 1);
    EXPECT_EQ(Result(0, 14), QStringLiteral("8.00"));
    EXPECT_NE(Result(0, 5), premium);
    // An incomplete valuation date takes the tick back.
    m_dialog->SymbolEdit().setText(QStringLiteral("USDINR"));
    m_dialog->OnSearch();
    m_dialog->Field(CAdvOptionCalcDlg::IdValuationDate)->setText(QStringLiteral("20JAN"));
    m_dialog->SetTicked(1, true);
    EXPECT_EQ(m_dialog->Contracts()->topLevelItem(1)->checkState(0), Qt::Unchecked);
    ASSERT_FALSE(m_boxes->Boxes().empty());
    EXPECT_EQ(m_boxes->Boxes().back().text,
              QStringLiteral("Enter Complete Valuation Date in DDMMMYYYY format"));
}

TEST_F(AdvOptionCalcTest, TheValueBarsDecimals) {
    gHandler.AddContractDecimals(7001, "JPYINR", 2);
    CContractBarDlg bar(QStringLiteral("OPTCUR"), QStringLiteral("JPYINR"),
                        QStringLiteral("20JAN2027"), QStringLiteral("1.25"), QStringLiteral("CE"),
                        QRect(10, 10, 500, 200), CContractBarDlg::Premium, QStringLiteral("0.75"));
    EXPECT_EQ(bar.ValueDecimals(), 2);
    EXPECT_EQ(bar.ValueField()->text(), QStringLiteral("0.75"));
    // Over the list's bottom edge, across its width.
    EXPECT_EQ(bar.geometry(), QRect(10, 10 + 200 - 25, 500, 25));
    bar.KindList()->setCurrentIndex(CContractBarDlg::Volatility);
    EXPECT_EQ(bar.ValueDecimals(), 4);
    bar.ValueField()->clear();
    bar.OnEnter();
    EXPECT_EQ(bar.KindResult(), -1);
    bar.ValueField()->setText(QStringLiteral("12.5"));
    bar.OnEnter();
    EXPECT_EQ(bar.KindResult(), CContractBarDlg::Volatility);
    EXPECT_EQ(bar.ValueText(), QStringLiteral("12.5"));
    // Without a strike the captions stay and the value is empty.
    CContractBarDlg bare(QStringLiteral("OPTCUR"), QStringLiteral("JPYINR"), QStringLiteral("20JAN2027"),
                         QString(), QStringLiteral("CE"), QRect(), 0, QStringLiteral("0.75"));
    EXPECT_EQ(bare.ValueField()->text(), QString());
}
