#include "calc/VolIntRateDlg.h"
#include "localdb/AssetRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/VolIrateRecords.h"
#include "platform/win/MessageBox.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/WindowKinds.h"
#include "tests/calc/CalcFixture.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include <memory>

namespace {

// Stands in for the broadcast subscription window: counts the reloads it is sent.
class ReloadCounter : public win::CMsgTarget {
public:
    ReloadCounter() {
        OnMessage(Msg::ReloadRateSettings, [this](win::WPARAM, win::LPARAM) {
            ++reloads;
            return win::LRESULT(0);
        });
    }
    int reloads = 0;
};

} // namespace

TEST(VolIntRateFilterTest, RateAndVolatilityKeystrokes) {
    struct Case {
        const char* typed;
        int caret;
        const char* kept;
    };
    const Case rates[] = {{"12", 2, "12"},     {"123", 3, "12"},    {"6.25", 4, "6.25"},
                          {"6.253", 5, "6.25"}, {"6.2a", 4, "6.2"},  {"6.2.", 4, "6.2"},
                          {"12.5", 4, "12.5"}};
    for (const Case& c : rates) {
        QString text = QLatin1String(c.typed);
        int caret = c.caret;
        VolIntRate::FilterRateText(text, caret);
        EXPECT_EQ(text, QLatin1String(c.kept)) << c.typed;
    }
    const Case volatilities[] = {{"12.5", 4, "12.5"},     {"1234", 4, "123"},
                                 {"1.123456", 8, "1.1234"}, {"1.2.34", 6, "1.234"},
                                 {"12a", 3, "12"}};
    for (const Case& c : volatilities) {
        QString text = QLatin1String(c.typed);
        int caret = c.caret;
        VolIntRate::FilterVolatilityText(text, caret);
        EXPECT_EQ(text, QLatin1String(c.kept)) << c.typed;
    }
}

// The settings records of every kind exist, as the sign-on makes them; asset USDINR (token 1)
// has the exchange's volatility 10 % and foreign rate 2 %, and the exchange's domestic rate is
// 7.50 %.
class VolIntRateDlgTest : public ReferenceDbFixture {
protected:
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        AssetRecord usd{};
        usd.token = 1;
        SetFieldText(usd.name, "USDINR");
        usd.volatility = 100000;
        usd.foreignRate = 200;
        StoreAsset(usd);
        AssetRecord general{};
        general.token = kDomesticRateToken;
        SetFieldText(general.name, "");
        general.domesticRate = 750;
        StoreAsset(general);
        using namespace VolIrateSetting;
        for (char kind : {kModel, kVolatility, kDomesticRate, kForeignRates})
            gLocalDB->InitAssetVolIntRateDB(0, 0, 750, kind, 0);
        gLocalDB->InitAssetVolIntRateDB(100000, 200, 0, kAssetValues, 1);
        m_counter.reset(new win::Final<ReloadCounter>());
        m_counter->CreateHandle();
        m_slot = gApp.m_WindowKinds.Register(kWndBcastSubscription, m_counter.get());
    }
    void TearDown() override {
        gApp.m_WindowKinds.Unregister(kWndBcastSubscription, m_slot);
        m_counter.reset();
        ReferenceDbFixture::TearDown();
    }
    void StoreAsset(const AssetRecord& r) { Store(ComRec::ASSET, r); }
    static AssetVolIrateRecord Setting(char kind, int32_t token = 0) {
        AssetVolIrateRecord rec{};
        gLocalDB->GetAssetVolIntRateFromDB(kind, token, &rec);
        return rec;
    }

    std::unique_ptr<ReloadCounter> m_counter;
    int m_slot = -1;
};

TEST_F(VolIntRateDlgTest, ExitWithYesStoresEachChoiceAndTellsTheSubscriptionWindow) {
    using namespace VolIrateSetting;
    struct Case {
        int model, volatility, foreign, domestic;
        const char* rate;
        const char* sources; // kinds 1, 2, 5, 3
        int32_t customDomestic;
    };
    using D = CVolIntRateDlg;
    const Case cases[] = {
        {D::IdModelGK, D::IdVolCustom, D::IdForeignCustom, D::IdDomesticCustom, "6.5", "GUUU", 650},
        {D::IdModelBS, D::IdVolExchange, D::IdForeignExchange, D::IdDomesticExchange, "", "BEEE",
         650},
        {D::IdModelBS, D::IdVolCustom, D::IdForeignExchange, D::IdDomesticCustom, "", "BUEU", 650},
    };
    int reloads = 0;
    for (const Case& c : cases) {
        std::unique_ptr<CVolIntRateDlg> dialog(new win::Final<CVolIntRateDlg>());
        dialog->CreateHandle();
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        for (int id : {c.model, c.volatility, c.foreign, c.domestic})
            dialog->Radio(id)->click();
        if (c.rate[0]) dialog->DomesticRate()->setText(QLatin1String(c.rate));
        m_boxes->QueueAnswer(win::IDYES);
        dialog->OnExit();
        EXPECT_EQ(m_counter->reloads, ++reloads);
        const char got[] = {Setting(kModel).source, Setting(kVolatility).source,
                            Setting(kForeignRates).source, Setting(kDomesticRate).source};
        EXPECT_EQ(std::string(got, 4), std::string(c.sources, 4));
        EXPECT_EQ(Setting(kDomesticRate).domesticRate, c.customDomestic);
        EXPECT_FALSE(dialog->isVisible());
    }
    // No keeps everything as stored and tells nobody.
    std::unique_ptr<CVolIntRateDlg> dialog(new win::Final<CVolIntRateDlg>());
    dialog->CreateHandle();
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(dialog->Radio(D::IdDomesticCustom)->isChecked());
    EXPECT_EQ(dialog->DomesticRate()->text(), QStringLiteral("6.50"));
    dialog->Radio(D::IdDomesticExchange)->click();
    EXPECT_EQ(dialog->DomesticRate()->text(), QStringLiteral("7.50"));
    EXPECT_FALSE(dialog->DomesticRate()->isEnabled());
    m_boxes->QueueAnswer(win::IDNO);
    dialog->OnExit();
    EXPECT_EQ(m_counter->reloads, reloads);
    EXPECT_EQ(Setting(kDomesticRate).source, VolIrateSource::kCustom);
}

TEST_F(VolIntRateDlgTest, ModifyStoresTheAssetsOwnValues) {
    std::unique_ptr<CVolIntRateDlg> dialog(new win::Final<CVolIntRateDlg>());
    dialog->CreateHandle();
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    QTreeWidget* list = dialog->Assets();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("10.0000"));
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("2.00"));
    list->topLevelItem(0)->setSelected(true);
    QStringList messages;
    dialog->m_fnRunEdit = [&](CVolIntRateEditDlg& edit) {
        messages << edit.OnSave();
        edit.Field(CVolIntRateEditDlg::IdVolatility)->setText(QStringLiteral("0"));
        messages << edit.OnSave();
        edit.Field(CVolIntRateEditDlg::IdVolatility)->setText(QStringLiteral("12.5"));
        edit.Field(CVolIntRateEditDlg::IdRate)->setText(QStringLiteral(""));
        messages << edit.OnSave();
        edit.Field(CVolIntRateEditDlg::IdRate)->setText(QStringLiteral("6.25"));
        messages << edit.OnSave();
        return edit.result() == QDialog::Accepted;
    };
    dialog->OnModify();
    EXPECT_EQ(messages, (QStringList{"Values have not changed.", "Volatility cannot be zero",
                                     "Enter Foreign Interest Rate", ""}));
    const AssetVolIrateRecord own = Setting(VolIrateSetting::kAssetValues, 1);
    EXPECT_EQ(own.volatility, 125000);
    EXPECT_EQ(own.foreignRate, 625);
    EXPECT_EQ(list->topLevelItem(0)->text(3), QStringLiteral("12.5000"));
    EXPECT_EQ(list->topLevelItem(0)->text(4), QStringLiteral("6.25"));
    EXPECT_EQ(m_counter->reloads, 1);
    GrabWindow(*dialog, "volatility-and-rates");
    // Nothing to modify without a selection.
    list->clearSelection();
    dialog->OnModify();
    ASSERT_FALSE(m_boxes->Boxes().empty());
    EXPECT_EQ(m_boxes->Boxes().back().text, QStringLiteral("Please Select an item to modify"));
}
