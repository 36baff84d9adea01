// Price and quantity alerts: the file "Alerts.dat", the typing rules and units of the trigger,
// the conditions and their texts, the Configure Alerts dialog keeping its list, and the market
// pictures (7208) raising alerts with a popup and a sound.

#include "messages/Alerts.h"
#include "controls/GEdit.h"
#include "controls/PopupMsgWnd.h"
#include "messages/AlertSound.h"
#include "messages/AlertsDlg.h"
#include "platform/fs/Drives.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "protocol/MessageHeader.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "services/MbpRecords.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/WindowKinds.h"
#include "tests/localdb/HandlerContracts.h"
#include "tests/localdb/ReferenceDbFixture.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/support/SourceTree.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTreeWidget>

#include <cstring>

namespace {

constexpr int32_t kAlertFuture = 35001;
constexpr int32_t kAlertOption = 35002;
constexpr int32_t kAlertSuspended = 35003;
constexpr int32_t kAlertMarketToken = 17; // a record of the market's own, below 1001
constexpr int32_t kAlertUnknown = 39999;

// Builds an alert for the normal market with its sound on. Fields not set stay zero, which means
// severity HIGH and not one-time.
AlertRecord MakeAlert(int32_t token, int16_t type, int32_t trigger, int32_t enabled = 1,
                      double percentage = 0) {
    AlertRecord a{};
    a.marketType = 1;
    a.token = token;
    a.enabled = enabled;
    a.alertType = type;
    a.percentage = percentage;
    a.triggerValue = trigger;
    a.warningSound = 1;
    return a;
}

// One record of a 7208 message in local order.
struct Picture {
    int32_t token;
    int32_t quantity;
    int32_t ltp;
    // The alerts react to book type 1, so the default makes a picture that counts; one test passes
    // 2 to be ignored.
    int16_t bookType = 1;
};

// A 7208 message as the network window posts it: the header local, the body as it travels.
std::vector<uint8_t> OnlyMbp(int market, const std::vector<Picture>& records) {
    // Market 0 has its own record layout with a token of two bytes. Other market numbers get the
    // layout with four, which moves the later fields by 2.
    const bool cm = market == 0;
    const size_t size = cm ? MbpLayout::kOnlyMbpRecordCM : MbpLayout::kOnlyMbpRecordCD;
    // Zero-filled, so bytes that are not set below have a known value.
    std::vector<uint8_t> m(MbpLayout::kOnlyMbpFirst + records.size() * size);
    const int16_t code = 7208;
    std::memcpy(m.data() + offsetof(MessageHeader, transCode), &code, 2);
    // The header stores the length in 16 bits, so a message built here has to stay below 32768
    // bytes.
    const int16_t length = int16_t(m.size());
    std::memcpy(m.data() + offsetof(MessageHeader, length), &length, 2);
    // The record count sits at offset 40. It is written in local order here, and the swap at the
    // end turns it into wire order.
    const int16_t count = int16_t(records.size());
    std::memcpy(m.data() + 40, &count, 2);
    for (size_t i = 0; i < records.size(); ++i) {
        uint8_t* r = m.data() + MbpLayout::kOnlyMbpFirst + i * size;
        if (cm) {
            // The token is narrowed to 16 bits, so a test for this market needs a small one such
            // as 17.
            const int16_t token = int16_t(records[i].token);
            std::memcpy(r, &token, 2);
        } else {
            std::memcpy(r, &records[i].token, 4);
        }
        // Book type, quantity and price lie at 2, 6 and 10 in the short layout and at 4, 8 and 12
        // in the long one. Copying bytes avoids any demand on alignment.
        std::memcpy(r + (cm ? 2 : 4), &records[i].bookType, 2);
        std::memcpy(r + (cm ? 6 : 8), &records[i].quantity, 4);
        std::memcpy(r + (cm ? 10 : 12), &records[i].ltp, 4);
    }
    (cm ? SwapOnlyMbpRecordsCM : SwapOnlyMbpRecordsCD)(m, MbpSwap::ToWire);
    return m;
}

} // namespace

// --- the file ---

TEST(AlertsFile, KeepsFiftyAlertsTenEnabledAndRefusesWhatIsNoRecord) {
    // The types run through 0 to 5 and ten alerts are enabled, so this list is exactly at both
    // limits and must load unchanged.
    std::vector<AlertRecord> fifty;
    for (int i = 0; i < 50; ++i)
        fifty.push_back(MakeAlert(35000 + i, int16_t(i % 6), 1000 + i, i < 10 ? 1 : 0, i * 0.5));
    const QByteArray bytes = Alerts::WriteAlerts(fifty);
    // A stored record takes 48 bytes; 50 of them make 2400.
    ASSERT_EQ(bytes.size(), 50 * 48);
    Alerts::LoadResult back = Alerts::ReadAlerts(bytes);
    EXPECT_EQ(Alerts::WriteAlerts(back.alerts), bytes) << "a round trip keeps every byte";
    EXPECT_EQ(back.enabled, 10);
    EXPECT_FALSE(back.enabledCut);
    EXPECT_EQ(back.damaged, 0);

    // These are all disabled, so that the limit of 50 is the one that acts; the ten beyond it are
    // left out.
    std::vector<AlertRecord> sixty(60, MakeAlert(kAlertFuture, 0, 1, 0));
    EXPECT_EQ(Alerts::ReadAlerts(Alerts::WriteAlerts(sixty)).alerts.size(), 50u);

    // Twelve enabled: the first ten stay so, the last two come disabled.
    std::vector<AlertRecord> twelve(12, MakeAlert(kAlertFuture, 0, 1, 1));
    const Alerts::LoadResult cut = Alerts::ReadAlerts(Alerts::WriteAlerts(twelve));
    ASSERT_EQ(cut.alerts.size(), 12u);
    EXPECT_TRUE(cut.enabledCut);
    EXPECT_EQ(cut.enabled, 10);
    // Index 9 is the tenth alert and the last to stay enabled; index 10 is the first to be
    // switched off.
    EXPECT_EQ(cut.alerts[9].enabled, 1);
    EXPECT_EQ(cut.alerts[10].enabled, 0);
    EXPECT_EQ(Alerts::EnabledCount(cut.alerts), 10);

    // A short tail and a record of no alert type are refused and counted; the rest stay in order.
    std::vector<AlertRecord> mixed{MakeAlert(kAlertFuture, 0, 1), MakeAlert(kAlertFuture, 9, 2),
                                   MakeAlert(kAlertOption, 4, 3)};
    // Type 9 lies outside 0 to 5 and counts as one damaged record. The 20 extra bytes are less
    // than the 48 of a record and count as the second.
    const Alerts::LoadResult damaged =
        Alerts::ReadAlerts(Alerts::WriteAlerts(mixed) + QByteArray(20, '\x7f'));
    ASSERT_EQ(damaged.alerts.size(), 2u);
    EXPECT_EQ(damaged.alerts[1].token, kAlertOption);
    EXPECT_EQ(damaged.damaged, 2);
}

// --- typing and units ---

TEST(AlertsTyping, PercentageAndTriggerTakeWhatTheirRulesAllow) {
    // A row holds the text as it stands just after a key was pressed, and what the rule leaves of
    // it.
    struct Case {
        const char* typed; // the text after the last character typed, at its end
        bool percent;
        bool quantity;
        int decimals;
        const char* left;
    };
    // Percentages keep two decimals and one point, quantities take digits alone, and prices get as
    // many decimals as the contract has. "82." keeps its point, since decimals may still follow.
    const Case cases[] = {
        {"12.345", true, false, 0, "12.34"},
        {"12.34", true, false, 0, "12.34"},
        {"1.2.", true, false, 0, "1.2"},
        {"12a", true, false, 0, "12"},
        {"150.", false, true, 4, "150"},
        {"1505", false, true, 4, "1505"},
        {"82.12345", false, false, 4, "82.1234"},
        {"82.1234", false, false, 4, "82.1234"},
        {"82.355", false, false, 2, "82.35"},
        {"82.", false, false, 2, "82."},
        {"8-", false, false, 4, "8"},
    };
    for (const Case& c : cases) {
        QString text = QLatin1String(c.typed);
        // The check changes text and caret in place. The caret starts at the end and must still be
        // there afterwards, or the next character would land in the wrong spot.
        int caret = int(text.size());
        if (c.percent)
            Alerts::CheckPercentText(text, caret);
        else
            Alerts::CheckTriggerText(text, caret, c.quantity, c.decimals);
        EXPECT_EQ(text, QLatin1String(c.left)) << c.typed;
        EXPECT_EQ(caret, text.size()) << c.typed;
    }
}

// Typed prices become whole numbers: hundredths in market 0 and units of 1e-7 in market 1. Types 4
// and 5 take a whole quantity in either case.
TEST(AlertsTyping, TriggerPricesConvertExactlyInTheMarketsUnits) {
    struct Case {
        const char* typed;
        int type;
        int market;
        // An empty optional means the text is refused. That differs from 0, which is what an empty
        // field gives.
        std::optional<int32_t> value;
    };
    // "215" would be 2150000000 in units of 1e-7, above the 2147483647 that 32 bits can hold. The
    // same "0.29" gives 29 in one market and 2900000 in the other.
    const Case cases[] = {
        {"0.29", 0, 0, 29}, // hundredths: not 28 from 28.999999999999996 truncated
        {"82.35", 2, 0, 8235},
        {"16.0250", 0, 1, 160250000},
        {"0.29", 1, 1, 2900000},
        {"", 0, 1, 0},
        {"1500", 4, 1, 1500},
        {"1500.5", 5, 1, std::nullopt},
        {"12.345", 0, 0, std::nullopt}, // finer than a hundredth
        {"215", 0, 1, std::nullopt},    // past the price field's range
        {"abc", 0, 1, std::nullopt},
        {"99999999999", 4, 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Alerts::TriggerFromText(QLatin1String(c.typed), c.type, c.market), c.value)
            << c.typed << " type " << c.type << " market " << c.market;
}

// --- conditions and texts ---

TEST(AlertsCheck, EachTypeRaisesWithItsTextWhenItsConditionHolds) {
    // Type, percentage and trigger belong to the alert; price, quantity and market come from the
    // picture.
    struct Case {
        int16_t type;
        double percentage;
        int32_t trigger;
        int32_t ltp;
        int32_t quantity;
        int market;
        const char* text; // null: not raised
    };
    // The comparisons include equality. At 50 percent of 823500000 the limit is 411750000, so that
    // very price raises type 1, while type 3 stays quiet at 411760000 and raises at 411740000. For
    // quantities, 12.5 percent of 1000 is 125: 125 raises and 124 does not.
    const Case cases[] = {
        // Currency derivatives: 1e-7, four decimals.
        {0, 0, 823500000, 823550000, 0, 1, "\n\nLTP (82.3550) exceeded Trigger Price (82.3500)"},
        {0, 0, 823500000, 823500000, 0, 1, "\n\nLTP (82.3500) exceeded Trigger Price (82.3500)"},
        {2, 0, 823500000, 823500000, 0, 1, "\n\nLTP (82.3500) fell below Trigger Price (82.3500)"},
        {0, 0, 823500000, 823450000, 0, 1, nullptr},
        {2, 0, 823500000, 823550000, 0, 1, nullptr},
        {1, 50, 823500000, 411750000, 0, 1,
         "\n\nLTP (41.1750) exceeded 50.00% of Trigger Price (82.3500)"},
        {1, 0, 823500000, 1, 0, 1, "\n\nLTP (0.0000) exceeded 0.00% of Trigger Price (82.3500)"},
        {3, 50, 823500000, 411760000, 0, 1, nullptr},
        {3, 50, 823500000, 411740000, 0, 1,
         "\n\nLTP (41.1740) fell below 50.00% of Trigger Price (82.3500)"},
        {4, 0, 1500, 0, 1500, 1, "\n\nTraded Quantity (1500) exceeded Trigger Quantity (1500)"},
        {4, 0, 1500, 0, 1499, 1, nullptr},
        {5, 12.5, 1000, 0, 125, 1,
         "\n\nTraded Quantity (125) exceeded 12.50% of Trigger Quantity (1000)"},
        {5, 12.5, 1000, 0, 124, 1, nullptr},
        // The capital market: hundredths.
        {0, 0, 8235, 8240, 0, 0, "\n\nLTP (82.40) exceeded Trigger Price (82.35)"},
        {9, 0, 8235, 8240, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        const AlertRecord alert = MakeAlert(kAlertFuture, c.type, c.trigger, 1, c.percentage);
        // Four decimals are passed in all cases, yet capital market prices still print with two.
        const std::optional<QString> text =
            Alerts::ConditionText(alert, c.ltp, c.quantity, c.market, 4);
        if (c.text) {
            ASSERT_TRUE(text) << c.text;
            EXPECT_EQ(*text, QLatin1String(c.text));
        } else {
            EXPECT_FALSE(text) << "type " << c.type << " ltp " << c.ltp;
        }
    }
    // Severity 1 prints as MEDIUM, on a line of its own below the text.
    EXPECT_EQ(Alerts::PopupText(QStringLiteral("X"), 1), "X\n\nSeverity: MEDIUM");
}

// --- the dialog ---

namespace {

// Fixture for the dialog. It sets up a logged-on user, a folder for the alert file and a few
// contracts, and it collects the paths of sounds instead of playing them.
class AlertsDlgTest : public ReferenceDbFixture {
protected:
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        // Sessions open on the currency-derivatives market alone: only its profile names a drive.
        SetFieldString(gApp.m_ConfigStores[kMarketCM].m_Profile.LogDrive, QString());
        SetFieldString(gApp.m_ConfigStores[kMarketCD].m_Profile.LogDrive, QStringLiteral("D"));
        // Sessions belong to the global application object and outlast a test, so all are cleared
        // before one is filled in.
        for (CMarketSession& session : gApp.m_Sessions)
            session.Reset();
        CMarketSession& cd = gApp.m_Sessions[kMarketCD];
        cd.m_nUserId = cd.m_nUserIdCopy = 7;
        cd.m_bLoggedOn = 1;
        gApp.m_nCurrentUserId = 7;
        gApp.m_nCurrentMarket = kMarketCD;
        // The path inputs must be in place before GetPath is asked for the user's folder in the
        // next step.
        gApp.InstallPathInputs();
        // Opening a file for writing does not create its folder, so the folder has to exist before
        // a test stores alerts.
        ASSERT_TRUE(QDir().mkpath(
            zfs::NativePath(gHandler.GetPath(kMarketCD, DataPaths::kUserDataFolder))));
        Store(Instrument(1, "EQ"));
        Store(Instrument(201, "FUTCUR"));
        Store(Instrument(1001, "OPTCUR"));
        Store(Contract(kAlertFuture, "FUTCUR", "USDINR", Expiry(2031, 1, 29)));
        Store(Contract(kAlertOption, "OPTCUR", "USDINR", Expiry(2031, 1, 29), 625000000, "CE"));
        ContractRecord suspended =
            Contract(kAlertSuspended, "FUTCUR", "EURINR", Expiry(2031, 1, 29));
        // Status 3 in the first market type makes the contract count as suspended; saving an alert
        // on it is refused.
        suspended.marketTypes[0].status = 3;
        Store(suspended);
        // This record has a series and no expiry, so the alert texts name it by "EQ" where the
        // futures show a date.
        ContractRecord own = Contract(kAlertMarketToken, "EQ", "JPYINR", -1);
        SetFieldText(own.series, "EQ");
        Store(own);
        contracts.AddContractDecimals(kAlertFuture, "USDINR", 4);
        contracts.AddContractDecimals(kAlertMarketToken, "JPYINR", 4);
        // The player refers to this fixture, so TearDown has to take it out again before the
        // object goes.
        AlertSound::SetPlayer([this](const QString& path) { sounds << path; });
    }
    // The dialog is destroyed first, while the sound player, sessions and paths it was opened with
    // still exist. The base fixture closes last.
    void TearDown() override {
        dialog.reset();
        AlertSound::SetPlayer(nullptr);
        for (CMarketSession& session : gApp.m_Sessions)
            session.Reset();
        DataPaths::SetInputs({});
        ReferenceDbFixture::TearDown();
    }

    static QString FilePath() { return zfs::NativePath(CAlertsDlg::AlertsFilePath()); }
    // Replaces the whole file. It is closed when the function ends, so a dialog opened afterwards
    // reads all the bytes.
    static void WriteFile(const QByteArray& bytes) {
        QFile file(FilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // A missing file and an empty one both give an empty result.
    static QByteArray ReadFile() {
        QFile file(FilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void Open() {
        // The new dialog is constructed before the old one is destroyed, so a second Open in the
        // same test has both alive for a moment. A test that wants the old one gone first resets
        // the pointer itself.
        dialog.reset(new win::Final<CAlertsDlg>);
        dialog->show();
        QCoreApplication::processEvents();
    }
    template <class T> T* Item(int id) {
        return qobject_cast<T*>(win::GetDlgItem(dialog.get(), id));
    }
    QTreeWidget* List() { return Item<QTreeWidget>(CAlertsDlg::IdList); }
    // The text reads "enabled / total", for instance "10 / 50".
    QString Counts() { return Item<QLabel>(CAlertsDlg::IdCounts)->text(); }
    // The fields of an alert on the USDINR future, as the dealer fills them.
    void FillFuture(int type, const char* trigger, bool enable = true) {
        auto* market = Item<QComboBox>(ContractCtl::MarketType);
        market->setCurrentIndex(0);
        auto* instrument = Item<QComboBox>(ContractCtl::Instrument);
        instrument->setCurrentIndex(instrument->findText(QStringLiteral("FUTCUR")));
        // The handler is called by hand after the instrument is set and before symbol and expiry
        // are filled in, in the order a dealer would go.
        dialog->OnSelChangeInstrument();
        dialog->SymbolEdit().setText(QStringLiteral("USDINR"));
        dialog->ExpiryEdit().setText(QStringLiteral("29JAN2031"));
        Item<QCheckBox>(CAlertsDlg::IdEnable)->setChecked(enable);
        // The handler brings the other fields in line with the box: for a disabled alert the type
        // and trigger fields are greyed.
        dialog->OnEnable();
        auto* types = Item<QComboBox>(CAlertsDlg::IdAlertType);
        // The type is found by its stored number, not by its place in the box.
        types->setCurrentIndex(types->findData(type));
        Item<QLineEdit>(CAlertsDlg::IdTrigger)->setText(QLatin1String(trigger));
    }
    // Posts a picture message and delivers it, so the dialog has dealt with it when this returns.
    // The market number travels beside the message, and the same number picks the record layout.
    void Broadcast(int market, const std::vector<Picture>& records) {
        std::vector<uint8_t> m = OnlyMbp(market, records);
        ASSERT_EQ(gHandler.PostDataMessage(dialog->GetSafeHwnd(), Msg::HostMessage,
                                           uint16_t(market), m.data(), int(m.size())),
                  1);
        ASSERT_TRUE(wintest::DeliverPosted());
    }

    HandlerContracts contracts;
    QStringList sounds;
    std::unique_ptr<CAlertsDlg> dialog;
};

} // namespace

// Takes alerts through their whole life: add, insert, refuse, reload, step through and delete,
// with the file compared along the way.
TEST_F(AlertsDlgTest, AlertsAreAddedSavedAndDeletedInTheFileAndTheList) {
    Open();
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    EXPECT_EQ(Counts(), "0 / 0");
    EXPECT_EQ(dialog->StatusText(), "") << "a missing file is no error";
    EXPECT_EQ(dialog->CurrentAlert(), -1);
    EXPECT_EQ(gApp.m_WindowKinds.FindWindowIndex(kWndAlertsDlg, dialog.get()), 0);

    // Save with no current alert appends.
    FillFuture(Alerts::kLtpAbove, "82.3550");
    // SaveAlert(0) stores the fields into the current alert, or appends when there is none.
    // SaveAlert(1) makes a new alert in front of the current one.
    ASSERT_EQ(dialog->SaveAlert(0), 1) << dialog->StatusText().toStdString();
    ASSERT_EQ(dialog->AlertArray().size(), 1u);
    EXPECT_EQ(dialog->AlertArray()[0].token, kAlertFuture);
    EXPECT_EQ(dialog->AlertArray()[0].marketType, 1);
    // 82.3550 in units of 1e-7.
    EXPECT_EQ(dialog->AlertArray()[0].triggerValue, 823550000);
    // The file is written as part of the save and holds the same records in the same order.
    EXPECT_EQ(ReadFile(), Alerts::WriteAlerts(dialog->AlertArray()));
    EXPECT_EQ(Counts(), "1 / 1");
    QTreeWidgetItem* row = List()->topLevelItem(0);
    // One text for each column, in order. The loop runs to kColumns, so a new column needs an
    // entry here, or the loop reads past the end.
    const char* const texts[] = {
        "N", "FUTCUR",  "USDINR", "",  "29JAN2031", "", "", "Y", "LTP >= Trigger Price",
        "",  "82.3550", "HIGH",   "N", "N",         ""};
    for (int c = 0; c < CAlertsDlg::kColumns; ++c)
        EXPECT_EQ(row->text(c), QLatin1String(texts[c])) << "column " << c;

    // Add inserts before the current alert; an alert with no market type never matches.
    FillFuture(Alerts::kQuantityAbove, "1500", false);
    // With nothing chosen in the box, the market type is stored as -1.
    Item<QComboBox>(ContractCtl::MarketType)->setCurrentIndex(-1);
    ASSERT_EQ(dialog->SaveAlert(1), 1) << dialog->StatusText().toStdString();
    ASSERT_EQ(dialog->AlertArray().size(), 2u);
    EXPECT_EQ(dialog->AlertArray()[0].alertType, Alerts::kQuantityAbove);
    EXPECT_EQ(dialog->AlertArray()[0].marketType, -1);
    EXPECT_EQ(List()->topLevelItem(0)->text(10), "1500");
    EXPECT_EQ(Counts(), "1 / 2");

    // Errors change nothing.
    Item<QLineEdit>(ContractCtl::Symbol)->setText(QStringLiteral("NOSUCH"));
    EXPECT_EQ(dialog->SaveAlert(1), 0);
    EXPECT_EQ(dialog->StatusText(), "Error: Invalid Security!");
    // The fields are filled properly again first, so that the next refusal comes from the one
    // field changed after it.
    FillFuture(Alerts::kLtpAbove, "82");
    dialog->SymbolEdit().setText(QStringLiteral("EURINR"));
    EXPECT_EQ(dialog->SaveAlert(1), 0);
    EXPECT_EQ(dialog->StatusText(), "Error: Suspended Contract!");
    // 250 would be 2500000000 in units of 1e-7, more than the 32-bit trigger can hold.
    FillFuture(Alerts::kLtpAbove, "250");
    EXPECT_EQ(dialog->SaveAlert(1), 0);
    EXPECT_EQ(dialog->StatusText(), "Error: Invalid Trigger Value!");
    EXPECT_EQ(dialog->AlertArray().size(), 2u);

    // A new dialog reads the file back.
    dialog.reset();
    Open();
    ASSERT_EQ(List()->topLevelItemCount(), 2);
    // Loading selects the first alert and fills the fields from it, here the disabled quantity
    // alert.
    EXPECT_EQ(dialog->CurrentAlert(), 0);
    EXPECT_EQ(Item<QLineEdit>(CAlertsDlg::IdTrigger)->text(), "1500");
    EXPECT_FALSE(Item<QLineEdit>(CAlertsDlg::IdTrigger)->isEnabled()) << "a disabled alert";
    dialog->OnNext();
    EXPECT_EQ(dialog->CurrentAlert(), 1);
    EXPECT_EQ(Item<QLineEdit>(CAlertsDlg::IdTrigger)->text(), "82.3550");
    // This type uses no percentage, so the field stays empty rather than showing 0.00.
    EXPECT_EQ(Item<QLineEdit>(CAlertsDlg::IdPercent)->text(), "");
    SaveGrab(dialog->grab().toImage(), "alerts-dialog.png");

    // Delete the current, then the only one left.
    dialog->OnDelete();
    // The alert behind the deleted one moves up and becomes the current one, at index 0.
    ASSERT_EQ(dialog->AlertArray().size(), 1u);
    EXPECT_EQ(dialog->CurrentAlert(), 0);
    dialog->OnDelete();
    EXPECT_TRUE(dialog->AlertArray().empty());
    // With the list empty there is no current alert, and the file holds no records.
    EXPECT_EQ(dialog->CurrentAlert(), -1);
    EXPECT_EQ(ReadFile().size(), 0);
    EXPECT_EQ(Counts(), "0 / 0");
    // Deleting with nothing selected gives a message and changes nothing.
    dialog->OnDelete();
    EXPECT_EQ(dialog->StatusText(), "Please select the alert to delete!");
}

// Two limits apply, 50 alerts in all and 10 of them enabled, and each refusal has its own message.
TEST_F(AlertsDlgTest, TheLimitsHoldAndAnEnabledAlertKeepsItsPlace) {
    std::vector<AlertRecord> alerts;
    for (int i = 0; i < 50; ++i)
        alerts.push_back(MakeAlert(kAlertFuture, 0, 823500000 + i, i < 10 ? 1 : 0));
    WriteFile(Alerts::WriteAlerts(alerts));
    Open();
    EXPECT_EQ(Counts(), "10 / 50");
    // The new alert is disabled, so the total of 50 is the limit that refuses it.
    FillFuture(Alerts::kLtpAbove, "82.40", false);
    EXPECT_EQ(dialog->SaveAlert(1), 0);
    EXPECT_EQ(dialog->StatusText(), "Error: Maximum Alerts Limit Exceeded. Aborting.");

    // Saving one of the ten enabled alerts, still enabled, keeps it enabled.
    dialog->SelectAlert(3);
    Item<QLineEdit>(CAlertsDlg::IdTrigger)->setText(QStringLiteral("82.40"));
    // The alert being saved is one of the ten itself. Counting it a second time would make eleven
    // and refuse a harmless change.
    ASSERT_EQ(dialog->SaveAlert(0), 1) << dialog->StatusText().toStdString();
    EXPECT_EQ(dialog->AlertArray()[3].triggerValue, 824000000);
    EXPECT_EQ(dialog->AlertArray()[3].enabled, 1);
    // Enabling an eleventh is refused and the box unticked.
    dialog->SelectAlert(20);
    Item<QCheckBox>(CAlertsDlg::IdEnable)->setChecked(true);
    dialog->OnEnable();
    EXPECT_EQ(dialog->SaveAlert(0), 0);
    EXPECT_EQ(dialog->StatusText(), "Error: Can enable maximum 10 alerts. Aborting.");
    // The refusal also sets the form back: the box is unticked and the type field is greyed again.
    EXPECT_FALSE(Item<QCheckBox>(CAlertsDlg::IdEnable)->isChecked());
    EXPECT_FALSE(Item<QComboBox>(CAlertsDlg::IdAlertType)->isEnabled());
    // Alert 20 is a disabled one. Without it there are 49 alerts and still ten enabled, so the
    // next refusal can come from the enabled limit alone.
    dialog->OnDelete();
    FillFuture(Alerts::kLtpAbove, "82.40", true);
    EXPECT_EQ(dialog->SaveAlert(1), 0);
    EXPECT_EQ(dialog->StatusText(), "Error: Can add maximum 10 enabled alerts. Aborting.");
    EXPECT_EQ(dialog->AlertArray().size(), 49u);
}

// Loads files that break the rules and checks that the usable alerts appear along with a message.
TEST_F(AlertsDlgTest, AFileWithTooManyEnabledOrAShortTailLoadsWhatItCanAndSaysSo) {
    std::vector<AlertRecord> twelve(12, MakeAlert(kAlertFuture, 0, 823500000, 1));
    const QByteArray stored = Alerts::WriteAlerts(twelve);
    // The file must be there before Open, as the dialog reads it while opening.
    WriteFile(stored);
    Open();
    EXPECT_EQ(Counts(), "10 / 12");
    EXPECT_EQ(dialog->StatusText(),
              "Maximum enabled alerts reached. Other alerts will load as disabled.");
    EXPECT_EQ(List()->topLevelItem(11)->text(7), "N");
    EXPECT_EQ(ReadFile(), stored) << "the file keeps its flags until the next store";

    // A short tail, and an alert whose contract is gone: each row still shows its own alert.
    std::vector<AlertRecord> two{MakeAlert(kAlertFuture, 4, 700), MakeAlert(kAlertUnknown, 0, 5)};
    // 30 bytes are less than one record of 48, so they count as a single damaged one.
    WriteFile(Alerts::WriteAlerts(two) + QByteArray(30, '\0'));
    Open();
    ASSERT_EQ(List()->topLevelItemCount(), 2);
    EXPECT_EQ(dialog->StatusText(), "Error: Damaged alert records skipped: 1");
    EXPECT_EQ(List()->topLevelItem(0)->text(2), "USDINR");
    EXPECT_EQ(List()->topLevelItem(0)->text(10), "700");
    // The contract is unknown, so its names stay blank, but the row is kept. Leaving it out would
    // shift the rows against the alerts they stand for.
    EXPECT_EQ(List()->topLevelItem(1)->text(2), "");
    EXPECT_EQ(List()->topLevelItem(1)->text(8), "LTP >= Trigger Price");
}

TEST_F(AlertsDlgTest, PricesTakeTheContractsDecimalsAndTypingFollowsTheRules) {
    contracts.AddContractDecimals(kAlertOption, "USDINR", 4);
    // Type 1 compares the price with a percentage of the trigger, so both number fields are filled
    // from this alert.
    std::vector<AlertRecord> one{MakeAlert(kAlertOption, 1, 823500000, 1, 12.5)};
    WriteFile(Alerts::WriteAlerts(one));
    Open();
    // The strike 625000000 in units of 1e-7, shown with the four decimals registered above.
    EXPECT_EQ(Item<QLineEdit>(ContractCtl::Strike)->text(), "62.5000");
    EXPECT_EQ(Item<QComboBox>(ContractCtl::OptionType)->currentText(), "CE");
    EXPECT_EQ(Item<QLineEdit>(CAlertsDlg::IdTrigger)->text(), "82.3500");
    EXPECT_EQ(Item<QLineEdit>(CAlertsDlg::IdPercent)->text(), "12.50");
    EXPECT_EQ(List()->topLevelItem(0)->text(5), "62.5000");

    // Typed in the fields, a character at a time.
    const auto type = [](QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->clear();
        for (const QChar c : text) {
            // Each character is sent as a key press with its text, because setting the whole text
            // at once would not test the rules as they act during typing.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &press);
        }
    };
    type(Item<QLineEdit>(CAlertsDlg::IdPercent), QStringLiteral("12.345"));
    EXPECT_EQ(Item<QLineEdit>(CAlertsDlg::IdPercent)->text(), "12.34");
    type(Item<QLineEdit>(CAlertsDlg::IdTrigger), QStringLiteral("82.12345"));
    EXPECT_EQ(Item<QLineEdit>(CAlertsDlg::IdTrigger)->text(), "82.1234");
    auto* types = Item<QComboBox>(CAlertsDlg::IdAlertType);
    // Choosing a quantity type changes the rule for the trigger field: the point in "15.0" is
    // dropped and the digits run together to 150.
    types->setCurrentIndex(types->findData(int(Alerts::kQuantityAbove)));
    type(Item<QLineEdit>(CAlertsDlg::IdTrigger), QStringLiteral("15.0"));
    EXPECT_EQ(Item<QLineEdit>(CAlertsDlg::IdTrigger)->text(), "150");
}

// Four alerts watch three tokens. An alert's index in the file is also the number by which PopupOf
// finds its popup.
TEST_F(AlertsDlgTest, APictureCrossingATriggerRaisesItsPopupAndSoundOnce) {
    std::vector<AlertRecord> alerts{MakeAlert(kAlertFuture, Alerts::kLtpAbove, 823500000),
                                    MakeAlert(kAlertFuture, Alerts::kQuantityAbove, 1000, 1),
                                    MakeAlert(kAlertMarketToken, Alerts::kLtpBelow, 823500000),
                                    MakeAlert(kAlertUnknown, Alerts::kLtpAbove, 1)};
    // The second alert is one-time and of severity 2, which uses the low sound; the others have
    // severity 0 and the high one.
    alerts[1].oneTime = 1;
    alerts[1].severity = 2;
    WriteFile(Alerts::WriteAlerts(alerts));
    Open();
    dialog->hide(); // watched while hidden too

    // Below the trigger: nothing.
    Broadcast(1, {{kAlertFuture, 10, 823450000}});
    // 823450000 is below the trigger of 823500000 and the quantity 10 is below 1000, so neither
    // alert on this contract is raised.
    EXPECT_EQ(dialog->PopupOf(0), nullptr);
    EXPECT_TRUE(sounds.isEmpty());

    // The future crosses 82.35 twice in one message; its quantity alert fires once.
    Broadcast(1, {{kAlertFuture, 1200, 823550000}, {kAlertFuture, 1300, 823600000}});
    CPopupMsgWnd* popup = dialog->PopupOf(0);
    ASSERT_NE(popup, nullptr);
    // The first record raises both alerts on the future, price first and quantity second. By the
    // second record the quantity alert is already disabled, and the price popup is still open.
    EXPECT_EQ(sounds, QStringList({QStringLiteral("D:\\ZovaCDData-PLW\\Sound\\high.wav"),
                                   QStringLiteral("D:\\ZovaCDData-PLW\\Sound\\low.wav")}))
        << "the second record refreshes the shown popup silently";
    // The status shows the latest raise, hence 82.3600 from the second record. The two line breaks
    // of the popup text appear as two spaces.
    EXPECT_EQ(dialog->StatusText(),
              "Alert: N FUTCUR USDINR 29JAN2031  LTP (82.3600) exceeded Trigger Price (82.3500)");
    EXPECT_EQ(dialog->AlertArray()[1].enabled, 0) << "a one-time alert is disabled";
    EXPECT_EQ(List()->topLevelItem(1)->text(7), "N");
    // The change reaches the file at once, so the alert stays disabled after a restart.
    EXPECT_EQ(Alerts::ReadAlerts(ReadFile()).alerts[1].enabled, 0);
    // The popup grows in steps while events are handled, so the test waits for its full height of
    // 120, for up to ten seconds.
    ASSERT_TRUE(wintest::PumpUntil([&] { return popup->CurrentHeight() == 120; }, 10000));
    EXPECT_EQ(popup->geometry().width(), 180);
    SaveGrab(popup->grab().toImage(), "alert-popup.png");

    // Closed by the dealer: the next raise shows it again with the sound.
    sounds.clear();
    // A press of the right button closes the popup.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(20, 60),
                      popup->mapToGlobal(QPointF(20, 60)), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(popup, &right);
    EXPECT_FALSE(popup->IsShowing());
    Broadcast(1, {{kAlertFuture, 1400, 823700000}});
    // One sound, although the quantity 1400 is above 1000 as well: the one-time alert stays
    // disabled.
    EXPECT_EQ(sounds.size(), 1);
    EXPECT_TRUE(popup->IsShowing());

    // A token of the market's own below 1001 is priced in 1e-7 as well; its series names it.
    Broadcast(1, {{kAlertMarketToken, 5, 823400000}});
    ASSERT_NE(dialog->PopupOf(2), nullptr);
    EXPECT_EQ(dialog->StatusText(),
              "Alert: N EQ JPYINR EQ  LTP (82.3400) fell below Trigger Price (82.3500)");

    // A contract the database does not know.
    Broadcast(1, {{kAlertUnknown, 5, 823400000}});
    // The price 823400000 is above the trigger of 1, but the contract cannot be looked up, so
    // there is an error in the status and no popup.
    EXPECT_EQ(dialog->StatusText(), "Error: Invalid Token found in packet!");
    EXPECT_EQ(dialog->PopupOf(3), nullptr);
}

TEST_F(AlertsDlgTest, PicturesThatAreNotTheAlertsChangeNothing) {
    // With a trigger of 0 any price from 0 up would raise this alert, so silence means that the
    // picture itself was ignored.
    std::vector<AlertRecord> alerts{MakeAlert(kAlertFuture, Alerts::kLtpAbove, 0)};
    AlertRecord none = MakeAlert(kAlertFuture, Alerts::kLtpAbove, 0);
    // Market type -1 matches no picture, so this alert has to stay quiet whatever arrives.
    none.marketType = -1;
    alerts.push_back(none);
    WriteFile(Alerts::WriteAlerts(alerts));
    Open();
    // Another book type, another market index, no records, a count past the message's end.
    Broadcast(1, {{kAlertFuture, 10, 5, 2}});
    Broadcast(2, {{kAlertFuture, 10, 5}});
    Broadcast(1, {});
    // Built and posted by hand, because Broadcast makes its own message and offers no chance to
    // change the bytes.
    std::vector<uint8_t> m = OnlyMbp(1, {{kAlertFuture, 10, 5}});
    // The count is in wire order, high byte first, so 0 and 2 mean two records. The one record
    // present would raise the alert by itself, but nothing may come from a message whose count
    // does not fit.
    m[40] = 0;
    m[41] = 2; // two records said, one there
    ASSERT_EQ(gHandler.PostDataMessage(dialog->GetSafeHwnd(), Msg::HostMessage, 1, m.data(),
                                       int(m.size())),
              1);
    ASSERT_TRUE(wintest::DeliverPosted());
    EXPECT_EQ(dialog->PopupOf(0), nullptr);
    EXPECT_EQ(dialog->PopupOf(1), nullptr);
    EXPECT_EQ(dialog->StatusText(), "");
    EXPECT_TRUE(sounds.isEmpty());
}

// The token that was priced in units of 1e-7 in the derivatives market is read here in hundredths,
// because the message comes from market 0.
TEST_F(AlertsDlgTest, ACapitalMarketPictureIsReadInHundredths) {
    std::vector<AlertRecord> alerts{MakeAlert(kAlertMarketToken, Alerts::kLtpAbove, 8235)};
    WriteFile(Alerts::WriteAlerts(alerts));
    Open();
    // 8240 is 82.40 and passes the trigger of 82.35. Read in units of 1e-7 it would print as
    // 0.0008, so the text shows which unit was used.
    Broadcast(0, {{kAlertMarketToken, 10, 8240}});
    EXPECT_EQ(dialog->StatusText(),
              "Alert: N EQ JPYINR EQ  LTP (82.40) exceeded Trigger Price (82.35)");
}
