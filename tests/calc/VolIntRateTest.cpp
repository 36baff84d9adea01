/*
 * Drives the volatility and interest rate settings dialog from typed text to stored record. The
 * first test calls the two keystroke filters alone; the others seed a database, work the dialog's
 * radios and fields, and read the records back through Setting. Message boxes are answered from a
 * queue that must be filled before the call that opens the box. A counter registered as the
 * broadcast subscription window shows whether a save was announced. Stored volatilities are in
 * ten-thousandths of a percent and rates in hundredths, so 12.5 % is 125000 and 6.25 % is 625.
 */
#include "calc/VolIntRateDlg.h"
#include "localdb/AssetRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/VolIrateRecords.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/WindowKinds.h"
#include "tests/calc/CalcFixture.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <utility>

namespace {

// Stands in for the broadcast subscription window: counts the reloads it is sent.
class ReloadCounter : public win::CMsgTarget {
public:
    // The handler captures this, so the object has to stay at one address while it can receive
    // messages; the fixture keeps it on the heap.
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
    // Rates keep at most two whole digits and two decimals: the third digit of "123" goes, as does
    // the third decimal of "6.253". Letters and a second point are dropped while the rest stays.
    // In each row the caret stands at the end of the text, as after typing the last character.
    const Case rates[] = {{"12", 2, "12"},      {"123", 3, "12"},   {"6.25", 4, "6.25"},
                          {"6.253", 5, "6.25"}, {"6.2a", 4, "6.2"}, {"6.2.", 4, "6.2"},
                          {"12.5", 4, "12.5"}};
    for (const Case& c : rates) {
        // The filter edits the text in place, so every row works on its own copy.
        QString text = QLatin1String(c.typed);
        int caret = c.caret;
        VolIntRate::FilterRateText(text, caret);
        EXPECT_EQ(text, QLatin1String(c.kept)) << c.typed;
    }
    // Volatilities allow three whole digits and four decimals, one whole digit and two decimals
    // more than rates. In "1.2.34" only the second point is removed and the digits after it close
    // up to "1.234".
    const Case volatilities[] = {{"12.5", 4, "12.5"},
                                 {"1234", 4, "123"},
                                 {"1.123456", 8, "1.1234"},
                                 {"1.2.34", 6, "1.234"},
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
    // The base set-up runs first because everything below writes to the database.
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        AssetRecord usd{};
        usd.token = 1;
        SetFieldText(usd.name, "USDINR");
        usd.volatility = 100000;
        usd.foreignRate = 200;
        StoreAsset(usd);
        AssetRecord general{};
        // The exchange's domestic rate is kept in an asset record of its own under this token, not
        // with USDINR. Its 750 is what the dialog shows as 7.50.
        general.token = kDomesticRateToken;
        SetFieldText(general.name, "");
        general.domesticRate = 750;
        StoreAsset(general);
        using namespace VolIrateSetting;
        // These four kinds are general settings filed under token 0; only kAssetValues is filed
        // per asset.
        for (char kind : {kModel, kVolatility, kDomesticRate, kForeignRates})
            gLocalDB->InitAssetVolIntRateDB(0, 0, 750, kind, 0);
        // The asset's own values start equal to the exchange's 10 % and 2 %.
        gLocalDB->InitAssetVolIntRateDB(100000, 200, 0, kAssetValues, 1);
        m_counter.reset(new win::Final<ReloadCounter>());
        // The window is created before it is registered. The slot returned below is needed again
        // to unregister it.
        m_counter->CreateHandle();
        m_slot = gApp.m_WindowKinds.Register(kWndBcastSubscription, m_counter.get());
    }
    void TearDown() override {
        // Unregister comes before the reset, since gApp outlives the test and would otherwise keep
        // a pointer to a destroyed window.
        gApp.m_WindowKinds.Unregister(kWndBcastSubscription, m_slot);
        m_counter.reset();
        ReferenceDbFixture::TearDown();
    }
    void StoreAsset(const AssetRecord& r) { Store(ComRec::ASSET, r); }
    // Starts from a zeroed record and ignores the result of the read. A test that must tell a
    // missing record from one holding zeros calls GetAssetVolIntRateFromDB itself, as the EURINR
    // test does.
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
    // The rows share one database and depend on their order. Row one stores 6.5 as 650. Row two
    // switches to the exchange's domestic rate, yet the 650 stays in the record. Row three picks
    // custom again and types nothing, so its 650 can only be the value kept from row one.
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
        // The unique_ptr owns the dialog and the test still queries it after it closes. If closing
        // deleted it, those calls would touch freed memory and the pointer would delete it a
        // second time.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        for (int id : {c.model, c.volatility, c.foreign, c.domestic})
            dialog->Radio(id)->click();
        if (c.rate[0]) dialog->DomesticRate()->setText(QLatin1String(c.rate));
        // Queued before OnExit, which asks its question and acts on the answer within the call.
        m_boxes->QueueAnswer(win::IDYES);
        dialog->OnExit();
        EXPECT_EQ(m_counter->reloads, ++reloads);
        // Read in the order of the sources strings: model, volatility, foreign, domestic. Row
        // three's "BUEU" is therefore Black-Scholes, custom volatility, exchange foreign rate,
        // custom domestic rate.
        const char got[] = {Setting(kModel).source, Setting(kVolatility).source,
                            Setting(kForeignRates).source, Setting(kDomesticRate).source};
        // Neither side is compared as a C string: got has no terminating zero, so both lengths are
        // given as 4.
        EXPECT_EQ(std::string(got, 4), std::string(c.sources, 4));
        EXPECT_EQ(Setting(kDomesticRate).domesticRate, c.customDomestic);
        EXPECT_FALSE(dialog->isVisible());
    }
    // No keeps everything as stored and tells nobody.
    std::unique_ptr<CVolIntRateDlg> dialog(new win::Final<CVolIntRateDlg>());
    // This dialog loads what row three left behind: custom domestic rate, 650, shown with two
    // decimals as 6.50.
    dialog->CreateHandle();
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(dialog->Radio(D::IdDomesticCustom)->isChecked());
    EXPECT_EQ(dialog->DomesticRate()->text(), QStringLiteral("6.50"));
    dialog->Radio(D::IdDomesticExchange)->click();
    // Choosing the exchange's rate replaces the custom figure on screen and locks the field, but
    // only on screen: after No the stored source is still custom.
    EXPECT_EQ(dialog->DomesticRate()->text(), QStringLiteral("7.50"));
    EXPECT_FALSE(dialog->DomesticRate()->isEnabled());
    m_boxes->QueueAnswer(win::IDNO);
    dialog->OnExit();
    EXPECT_EQ(m_counter->reloads, reloads);
    EXPECT_EQ(Setting(kDomesticRate).source, VolIrateSource::kCustom);
}

// Escape asks to save only when a choice or the domestic rate differs from what was loaded; a
// choice made and made back is no change.
TEST_F(VolIntRateDlgTest, EscapeAsksToSaveOnlyWhatChanged) {
    using D = CVolIntRateDlg;
    struct Case {
        const char* name;
        std::function<void(D&)> change;
        bool asks;
    };
    // "model and back" relies on Black-Scholes being the stored model that SetUp leaves. With
    // another default the second click would itself be a change.
    const Case cases[] = {
        {"nothing", [](D&) {}, false},
        {"model", [](D& d) { d.Radio(D::IdModelGK)->click(); }, true},
        {"model and back",
         [](D& d) {
             d.Radio(D::IdModelGK)->click();
             d.Radio(D::IdModelBS)->click();
         },
         false},
        {"domestic rate", [](D& d) { d.DomesticRate()->setText(QStringLiteral("6.75")); }, true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<D> dialog(new win::Final<D>());
        dialog->CreateHandle();
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        // Shown first, so that the later check for an invisible dialog proves that Escape closed
        // it.
        dialog->show();
        c.change(*dialog);
        // The list of boxes grows across the rows, so each row compares with the count before its
        // own key press.
        const size_t boxes = m_boxes->Boxes().size();
        // Answering No leaves the database as it was, so each row starts from the same settings
        // and the reload count stays at 0.
        if (c.asks) m_boxes->QueueAnswer(win::IDNO);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent delivers the key before it returns, so the box count and visibility can be
        // checked at once.
        QApplication::sendEvent(dialog.get(), &escape);
        EXPECT_EQ(m_boxes->Boxes().size(), boxes + (c.asks ? 1 : 0)) << c.name;
        EXPECT_FALSE(dialog->isVisible()) << c.name;
    }
    EXPECT_EQ(m_counter->reloads, 0);
}

TEST_F(VolIntRateDlgTest, ModifyStoresTheAssetsOwnValues) {
    std::unique_ptr<CVolIntRateDlg> dialog(new win::Final<CVolIntRateDlg>());
    dialog->CreateHandle();
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    QTreeWidget* list = dialog->Assets();
    // The record under kDomesticRateToken is also stored as an asset, but it gets no row; only
    // USDINR is listed.
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("10.0000"));
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("2.00"));
    list->topLevelItem(0)->setSelected(true);
    QStringList messages;
    // Takes the place of running the edit dialog. Its return value tells OnModify whether the edit
    // was accepted. OnSave returns the message for refused input, or an empty string on success,
    // and one edit survives several refusals.
    dialog->m_fnRunEdit = [&](CVolIntRateEditDlg& edit) {
        // The fields are untouched here, so they still hold the stored 10 % and 2 % and there is
        // nothing to save.
        messages << edit.OnSave();
        edit.Field(CVolIntRateEditDlg::IdVolatility)->setText(QStringLiteral("0"));
        messages << edit.OnSave();
        edit.Field(CVolIntRateEditDlg::IdVolatility)->setText(QStringLiteral("12.5"));
        // The volatility is now valid, so the message that follows is about the rate alone.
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
    // Columns 3 and 4 show the asset's own values and are refreshed by OnModify without refilling
    // the list by hand.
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

// Typed figures are stored and shown decimal for decimal: a double holds "8.20" as 8.1999...,
// which a cut would store as 819.
TEST_F(VolIntRateDlgTest, TypedRatesAndVolatilitiesAreStoredAsTyped) {
    std::unique_ptr<CVolIntRateDlg> dialog(new win::Final<CVolIntRateDlg>());
    dialog->CreateHandle();
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    QTreeWidget* list = dialog->Assets();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    list->topLevelItem(0)->setSelected(true);
    struct Case {
        const char* volatility;
        const char* rate;
        int32_t storedVolatility, storedRate;
        const char* shownVolatility;
        const char* shownRate;
    };
    // Each row must differ from the one before, because an edit that changes nothing is refused.
    // The last row is the largest pair the filters let through: 999.9999 becomes 9999999 and 99.99
    // becomes 9999.
    const Case cases[] = {
        {"5.02", "8.20", 50200, 820, "5.0200", "8.20"},
        {"4.1", "4.10", 41000, 410, "4.1000", "4.10"},
        {"70.07", "9.95", 700700, 995, "70.0700", "9.95"},
        {"999.9999", "99.99", 9999999, 9999, "999.9999", "99.99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volatility);
        dialog->m_fnRunEdit = [&](CVolIntRateEditDlg& edit) {
            edit.Field(CVolIntRateEditDlg::IdVolatility)->setText(QLatin1String(c.volatility));
            edit.Field(CVolIntRateEditDlg::IdRate)->setText(QLatin1String(c.rate));
            EXPECT_EQ(edit.OnSave(), QString());
            return edit.result() == QDialog::Accepted;
        };
        dialog->OnModify();
        const AssetVolIrateRecord own = Setting(VolIrateSetting::kAssetValues, 1);
        EXPECT_EQ(own.volatility, c.storedVolatility);
        EXPECT_EQ(own.foreignRate, c.storedRate);
        EXPECT_EQ(list->topLevelItem(0)->text(3), QLatin1String(c.shownVolatility));
        EXPECT_EQ(list->topLevelItem(0)->text(4), QLatin1String(c.shownRate));
    }
    // The custom domestic rate stored at Exit.
    for (const auto& [typed, stored] :
         {std::pair{"8.20", 820}, {"4.10", 410}, {"6.0", 600}, {"0.07", 7}}) {
        // A saved Exit closes the dialog, so each figure gets a new one. Absent decimals count as
        // zero ("6.0" gives 600), and "0.07" gives 7.
        std::unique_ptr<CVolIntRateDlg> exiting(new win::Final<CVolIntRateDlg>());
        exiting->CreateHandle();
        exiting->setAttribute(Qt::WA_DeleteOnClose, false);
        exiting->Radio(CVolIntRateDlg::IdDomesticCustom)->click();
        exiting->DomesticRate()->setText(QLatin1String(typed));
        m_boxes->QueueAnswer(win::IDYES);
        exiting->OnExit();
        EXPECT_EQ(Setting(VolIrateSetting::kDomesticRate).domesticRate, stored) << typed;
    }
}

// An asset whose own settings record was never made (it came after the last logon): Modify
// keeps what is stored, says so, and tells the pricing windows nothing.
TEST_F(VolIntRateDlgTest, ModifyOfAnAssetWithoutItsRecordStoresNothingAndSaysSo) {
    AssetRecord eur{};
    // No InitAssetVolIntRateDB call is made for token 2, which is what leaves this asset without a
    // settings record.
    eur.token = 2;
    SetFieldText(eur.name, "EURINR");
    eur.volatility = 80000;
    eur.foreignRate = 300;
    StoreAsset(eur);
    std::unique_ptr<CVolIntRateDlg> dialog(new win::Final<CVolIntRateDlg>());
    dialog->CreateHandle();
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    qobject_cast<QLineEdit*>(win::GetDlgItem(dialog.get(), CVolIntRateDlg::IdAssetName))
        ->setText(QStringLiteral("EURINR"));
    // The name typed above narrows the list: two assets are stored, but only EURINR is listed, so
    // row 0 is certain to be it.
    dialog->FillAssetList();
    QTreeWidget* list = dialog->Assets();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    list->topLevelItem(0)->setSelected(true);
    dialog->m_fnRunEdit = [](CVolIntRateEditDlg& edit) {
        edit.Field(CVolIntRateEditDlg::IdVolatility)->setText(QStringLiteral("12.5"));
        edit.Field(CVolIntRateEditDlg::IdRate)->setText(QStringLiteral("6.25"));
        // The input itself is valid and the edit is accepted. The failure comes afterwards, when
        // OnModify tries to store the values.
        return edit.OnSave().isEmpty();
    };
    dialog->OnModify();
    ASSERT_FALSE(m_boxes->Boxes().empty());
    EXPECT_EQ(m_boxes->Boxes().back().text,
              QStringLiteral("The values of EURINR could not be saved."));
    // The row keeps showing zeros, not the 12.5 and 6.25 that were typed, so the list never claims
    // values the database does not hold.
    EXPECT_EQ(list->topLevelItem(0)->text(3), QStringLiteral("0.0000"));
    EXPECT_EQ(list->topLevelItem(0)->text(4), QStringLiteral("0.00"));
    EXPECT_EQ(m_counter->reloads, 0);
    AssetVolIrateRecord none{};
    // A nonzero result means there is no such record: the failed Modify must not create one.
    EXPECT_NE(gLocalDB->GetAssetVolIntRateFromDB(VolIrateSetting::kAssetValues, 2, &none), 0);
    GrabWindow(*dialog, "volatility-and-rates-not-saved");
}

// Exit with Yes that cannot store the choices says so and stays, the choices still shown; a
// custom domestic rate that is no number is asked for, not stored as 0.
TEST_F(VolIntRateDlgTest, ExitThatCannotStoreTellsAndStays) {
    using namespace VolIrateSetting;
    std::unique_ptr<CVolIntRateDlg> dialog(new win::Final<CVolIntRateDlg>());
    dialog->CreateHandle();
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->show();
    dialog->Radio(CVolIntRateDlg::IdModelGK)->click();
    dialog->Radio(CVolIntRateDlg::IdDomesticCustom)->click();
    // A lone point is not blank, yet it holds no number, so a test for empty text would not catch
    // it.
    dialog->DomesticRate()->setText(QStringLiteral("."));
    m_boxes->QueueAnswer(win::IDYES);
    dialog->OnExit();
    ASSERT_FALSE(m_boxes->Boxes().empty());
    EXPECT_EQ(m_boxes->Boxes().back().text, QStringLiteral("Enter Domestic Interest Rate"));
    EXPECT_TRUE(dialog->isVisible());
    // The model was valid and changed, but it is not stored either: the rate is checked before any
    // of the choices is written.
    EXPECT_EQ(Setting(kModel).source, VolIrateSource::kBlackScholes);

    dialog->DomesticRate()->setText(QStringLiteral("8.20"));
    {
        // Holds the settings records locked for writing only within this block, so the Exit inside
        // it fails and the one after it can succeed.
        LockHeldElsewhere busy(IdvRec::ASSET_VOL_IRATE, LockHeldElsewhere::Writing, 1);
        m_boxes->QueueAnswer(win::IDYES);
        dialog->OnExit();
    }
    EXPECT_EQ(m_boxes->Boxes().back().text, QStringLiteral("The settings could not be saved."));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->Radio(CVolIntRateDlg::IdModelGK)->isChecked());
    EXPECT_EQ(m_counter->reloads, 0);
    EXPECT_EQ(Setting(kModel).source, VolIrateSource::kBlackScholes);
    // Still the 750 from SetUp; the failed save left neither the new model nor the new rate
    // behind.
    EXPECT_EQ(Setting(kDomesticRate).domesticRate, 750);

    // Saved once the database takes it.
    m_boxes->QueueAnswer(win::IDYES);
    // Nothing is chosen or typed again, so this save also proves that the dialog kept the choices
    // through both failures.
    dialog->OnExit();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(m_counter->reloads, 1);
    EXPECT_EQ(Setting(kModel).source, VolIrateSource::kGarmanKohlhagen);
    EXPECT_EQ(Setting(kDomesticRate).domesticRate, 820);
}
