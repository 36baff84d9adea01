// The Order Entry Default dialog as a user works it, over the real user database: the Save
// rules and their refusals, what reaches the order launcher and the user's settings, one line
// in the self-trade-prevention log per change of the choice, and the backup file at the exit.

#include "orders/OrderEntryDefaultDlg.h"
#include "localdb/OrderEntryRecords.h"
#include "orders/OrderLauncher.h"
#include "platform/fs/Drives.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "shell/AppSettings.h"
#include "shell/CommandDialogs.h"
#include "tests/controls/ControlsTestSupport.h"
#include "tests/limits/ClientsFixture.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/support/SourceTree.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

namespace {

using D = COrderEntryDefaultDlg;

// Drives a real dialog through its own buttons and fields, then compares what the status label
// says with what was stored. Open builds the dialog, Click and Type work its controls by id, and
// Save returns the status text. The result is then read back from the user database, the user's
// settings, the launcher's copy and the live values in gApp. Those live values and the launcher
// outlast a dialog, so they are reset around each test. The report drive and the market's data
// folder have to be set up before a Save that logs.
class OrderEntryDefaultDlgTest : public ClientsFixture {
protected:
    void SetUp() override {
        ClientsFixture::SetUp();
        for (CConfigStore& store : gApp.m_ConfigStores)
            SetFieldText(store.m_Profile.ReportDrive, "D");
        // The log is read back below from a folder named User7, which matches this id. The last
        // step of the backup test changes m_nUserId instead, a separate field.
        gApp.m_Sessions[kMarketCD].m_nUserIdCopy = 7;
        // The market's data folder, where the self-trade-prevention log goes.
        ASSERT_TRUE(QDir().mkpath(zfs::NativePath(QStringLiteral("D:\\ZovaCDData-PLW\\CD"))));
        ResetValues();
        // As the logon leaves it.
        CAppSettings().WriteUserValue(QStringLiteral("STP Default Value"), QStringLiteral("0"),
                                      kMarketCD);
    }
    void TearDown() override {
        // The dialog goes first, while the launcher and the global values it works with still
        // exist.
        dialog.reset();
        ResetValues();
        // Drops the launcher together with its copy of the defaults, so that the next test does
        // not start with this one's.
        DeleteOrderLauncher();
        for (CConfigStore& store : gApp.m_ConfigStores)
            SetFieldText(store.m_Profile.ReportDrive, "");
        ClientsFixture::TearDown();
    }
    // Runs before and after each test because gApp lives as long as the process. A choice left
    // here would make a later dialog open with it, and a Save would then see a different set of
    // changes.
    static void ResetValues() {
        for (int m : {0, 1}) {
            gApp.m_OrderEntryModes[m] = {};
            gApp.m_ClientDetail[m] = {};
        }
        gApp.m_nStpOption = 0;
        gApp.m_bCrossCurrency = 0;
        gApp.m_strCrossCurrency.clear();
        gApp.m_nCloseOutDefault = 0;
    }

    // Replaces any dialog opened earlier, so a reference or control pointer taken from the
    // previous one is dead after this call. The new dialog is owned by the fixture before
    // OnInitDialog runs, and it is shown active because the focus checks need an active window.
    D& Open() {
        dialog.reset();
        auto* made = new win::Final<D>();
        made->CreateHandle();
        dialog.reset(made);
        made->OnInitDialog();
        ShowActive(*made);
        return *made;
    }
    // Finds the control by the object name made from its dialog id. The result is null when there
    // is no such child or it is not a T, and most callers use it unchecked, so the type asked for
    // has to match.
    template <class T = QWidget> T* Ctl(int id) const {
        return dialog->findChild<T*>(win::DialogItemName(id));
    }
    // Qt ignores click() on a disabled button, so a click there changes nothing. Posted messages
    // are delivered before returning, which lets the caller check their effects at once.
    void Click(int id) {
        if (auto* b = Ctl<QAbstractButton>(id)) b->click();
        wintest::DeliverPosted();
    }
    std::string Save() {
        Click(D::kIdSave);
        return Ctl<QLabel>(D::kIdStatus)->text().toStdString();
    }
    void Type(int id, const char* text) { Ctl<QLineEdit>(id)->setText(QLatin1String(text)); }
    // Entry 1 of the list is the client choice. Setting the index from code does not emit
    // activated, which Qt keeps for a user's choice, so the signal is emitted by hand. The account
    // box is editable, so setCurrentText can also put in an account that is not in its list.
    void ChooseClient(const char* account) {
        auto* proCli = Ctl<QComboBox>(D::kIdProCli);
        proCli->setCurrentIndex(1);
        emit proCli->activated(1);
        Ctl<QComboBox>(D::kIdAccount)->setCurrentText(QLatin1String(account));
    }
    static std::string Value(const char* name) {
        CAppSettings settings;
        QString text;
        settings.ReadUserValue(QLatin1String(name), text, kMarketCD);
        return text.toStdString();
    }
    // The entries of the self-trade-prevention log, without their time lines.
    static QStringList StpLog() {
        // A log that was never written reads as "<missing>" and becomes an empty list, so a size
        // of 0 means that nothing was logged.
        const QByteArray text = ReadFile(QStringLiteral("D:\\ZovaCDData-PLW\\CD\\User7\\stp.log"));
        if (text == "<missing>") return {};
        return QString::fromLatin1(text)
            .split(QStringLiteral("\r\n"))
            .filter(QStringLiteral("Self Trade Prevention Option"));
    }
    void Grab(const char* name) const { SaveGrab(dialog->grab().toImage(), name); }
    static const OrderEntryDefaultsRecord& LauncherCopy() {
        return GetOrderLauncher()->m_Defaults[kMarketCD];
    }
    static OrderEntryDefaults Stored() {
        OrderEntryDefaults d{};
        // EXPECT is needed here, since the ASSERT macros return without a value and do not compile
        // in a function that returns one.
        EXPECT_EQ(gLocalDB->GetOrderEntryDefaults(&d, kMarketCD), 0);
        return d;
    }

    std::unique_ptr<D> dialog;
};

} // namespace

TEST_F(OrderEntryDefaultDlgTest, SaveChecksTheQuantityThenStoresAndTellsTheLauncher) {
    Open();
    // With no stored record the dialog opens disabled, with the market type greyed and the market
    // hidden.
    EXPECT_TRUE(Ctl<QRadioButton>(D::kIdDisable)->isChecked());
    EXPECT_FALSE(Ctl(D::kIdMarketType)->isEnabled());
    EXPECT_TRUE(Ctl(D::kIdMarket)->isHidden());
    Click(D::kIdEnable);
    Click(D::kIdDefaultQty);
    EXPECT_TRUE(Ctl(D::kIdQuantity)->isEnabled());
    // An empty field has its own message, while zero, a negative number and mixed text share
    // another. The "000" row shows that the value is tested and not just the text "0".
    const struct {
        const char* typed;
        const char* status;
    } refusals[] = {{"", D::kEnterQty},
                    {"0", D::kInvalidQty},
                    {"-5", D::kInvalidQty},
                    {"12a", D::kInvalidQty},
                    {"000", D::kInvalidQty}};
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.typed);
        Type(D::kIdQuantity, r.typed);
        EXPECT_EQ(Save(), r.status);
        EXPECT_EQ(QApplication::focusWidget(), Ctl(D::kIdQuantity));
        // A refusal has to leave both the setting and the live mode as they were, so a half-done
        // Save would show up here.
        EXPECT_EQ(Value("Order Entry Default"), "") << "nothing stored";
        EXPECT_EQ(gApp.m_OrderEntryModes[kMarketCD].a, 0);
    }
    Type(D::kIdQuantity, "25");
    Click(D::kIdAccountCheckWarning);
    EXPECT_EQ(Save(), D::kStored);
    EXPECT_STREQ(Stored().defaultQuantity, "25");
    EXPECT_EQ(Stored().quantityChoice, DefaultQuantity::kTyped);
    EXPECT_STREQ(LauncherCopy().defaultQuantity, "25");
    EXPECT_EQ(gApp.m_OrderEntryModes[kMarketCD].a, 1);
    EXPECT_EQ(gApp.m_OrderEntryModes[kMarketCD].b, 1) << "the account check's warning";
    // The two numbers are the modes a and b checked above. Disabling the defaults further down
    // clears the first and keeps the warning, which gives "0;1".
    EXPECT_EQ(Value("Order Entry Default"), "1;1");
    EXPECT_EQ(Value("Client Detail"), "0;;0;0;");
    EXPECT_EQ(Value("Cross Currency Value"), "0:");
    EXPECT_EQ(Value("COL Default Value"), "0");
    // Nothing was touched since the last Save, so this one reports no changes instead of storing
    // again.
    EXPECT_EQ(Save(), D::kNoChanges);

    // Opened again: the stored choices, the quantity kept editable.
    Open();
    EXPECT_TRUE(Ctl<QRadioButton>(D::kIdEnable)->isChecked());
    EXPECT_TRUE(Ctl<QRadioButton>(D::kIdDefaultQty)->isChecked());
    EXPECT_EQ(Ctl<QLineEdit>(D::kIdQuantity)->text(), "25");
    EXPECT_TRUE(Ctl(D::kIdQuantity)->isEnabled());
    EXPECT_TRUE(Ctl<QCheckBox>(D::kIdAccountCheckWarning)->isChecked());
    EXPECT_EQ(Save(), D::kNoChanges);

    // Disabled: the launcher has no defaults any more.
    Click(D::kIdDisable);
    EXPECT_FALSE(Ctl(D::kIdQuantity)->isEnabled());
    EXPECT_EQ(Save(), D::kStored);
    // The launcher's copy is blanked as a whole: the choice goes back to 0 and the typed 25
    // disappears.
    EXPECT_EQ(LauncherCopy().quantityChoice, 0);
    EXPECT_STREQ(LauncherCopy().defaultQuantity, "");
    EXPECT_EQ(Value("Order Entry Default"), "0;1");
    EXPECT_EQ(Save(), D::kNoChanges);
}

TEST_F(OrderEntryDefaultDlgTest, OneLogLinePerChangeOfTheSelfTradePreventionChoice) {
    Open();
    // Cancel Passive is choice 0, the value SetUp wrote, so the first Save below has no change of
    // this choice to log.
    EXPECT_TRUE(Ctl<QRadioButton>(D::kIdCancelPassive)->isChecked());
    Click(D::kIdEnable);
    EXPECT_EQ(Save(), D::kStored);
    EXPECT_EQ(StpLog().size(), 0) << "the choice the logon wrote stands";
    // A refused Save takes nothing: the new choice still counts as a change afterwards.
    Click(D::kIdCancelActive);
    Click(D::kIdDefaultQty);
    // The bad quantity makes the whole Save fail, including the valid new choice made just before
    // it.
    Type(D::kIdQuantity, "12a");
    EXPECT_EQ(Save(), D::kInvalidQty);
    EXPECT_EQ(gApp.m_nStpOption, 0);
    // The regular lot needs no typed quantity, so the same pending choice now goes through and is
    // stored as 1.
    Click(D::kIdRegLot);
    EXPECT_EQ(Save(), D::kStored);
    EXPECT_EQ(Value("STP Default Value"), "1");
    EXPECT_EQ(gApp.m_nStpOption, 1);
    ASSERT_EQ(StpLog().size(), 1);
    EXPECT_TRUE(StpLog()[0].contains(
        QLatin1String("Self Trade Prevention Option has been set to  'Cancel Active Order'.")))
        << StpLog()[0].toStdString();
    EXPECT_EQ(Save(), D::kNoChanges);
    // Another change saves the settings again; the unchanged choice logs nothing.
    Click(D::kIdColOrder);
    EXPECT_EQ(Save(), D::kStored);
    EXPECT_EQ(Value("COL Default Value"), "1");
    EXPECT_EQ(StpLog().size(), 1);
    // Going back from 1 to 0 is a change like any other and adds the second line.
    Click(D::kIdCancelPassive);
    EXPECT_EQ(Save(), D::kStored);
    ASSERT_EQ(StpLog().size(), 2);
    EXPECT_TRUE(StpLog()[1].contains(QLatin1String("'Cancel Passive Order'.")));
}

TEST_F(OrderEntryDefaultDlgTest, AClientAccountMustBeInTheClientMaster) {
    // C200 belongs to another member. It is therefore left out of the list and refused when typed,
    // just like C999, which does not exist at all.
    AddClients({Client("C100"), Client("C200", "NAME", "", "", kOtherMember)});
    Open();
    Click(D::kIdEnable);
    EXPECT_TRUE(Ctl(D::kIdAccount)->isHidden());
    ChooseClient("C100");
    EXPECT_FALSE(Ctl(D::kIdAccount)->isHidden());
    auto* accounts = Ctl<QComboBox>(D::kIdAccount);
    ASSERT_EQ(accounts->count(), 2) << "the placeholder and the member's own clients";
    EXPECT_EQ(accounts->itemText(1), "C100");
    for (const char* unknown : {"C999", "C200"}) {
        ChooseClient(unknown);
        EXPECT_EQ(Save(), D::kNotInClientMaster) << unknown;
    }
    ChooseClient("ACCOUNT");
    EXPECT_EQ(Save(), D::kStored) << "the placeholder needs no look-up";
    ChooseClient("C100");
    EXPECT_EQ(Save(), D::kStored);
    EXPECT_STREQ(Stored().accountNumber, "C100");
    EXPECT_EQ(Stored().proClient, DefaultProClient::kClient);
    EXPECT_STREQ(LauncherCopy().accountNumber, "C100");

    // Typing keeps letters and digits only.
    QLineEdit* edit = accounts->lineEdit();
    edit->clear();
    Press(edit, Qt::Key_A, QStringLiteral("A"));
    Press(edit, Qt::Key_Minus, QStringLiteral("-"));
    Press(edit, Qt::Key_1, QStringLiteral("1"));
    EXPECT_EQ(edit->text(), "A1");
    EXPECT_EQ(m_boxes->BeepCount(), 1);
    Grab("order-entry-default.png");
}

TEST_F(OrderEntryDefaultDlgTest, ExitLeavesTheStoredRecordInTheBackupFile) {
    const QString backup = D::BackupFileName(kMarketCD);
    EXPECT_TRUE(backup.endsWith(QLatin1String("\\defaultord7.dat"))) << backup.toStdString();
    // The folder has to exist beforehand. The last step, with user 8, shows that an exit without
    // one ends in a message box.
    ASSERT_TRUE(
        QDir().mkpath(zfs::NativePath(gHandler.GetPath(kMarketCD, DataPaths::kUserDatabase))));
    Open();
    Click(D::kIdExit);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(ReadFile(backup), "") << "no record yet: an empty file";

    OrderEntryDefaults d{};
    SetFieldText(d.defaultQuantity, "REG LOT");
    d.quantityChoice = DefaultQuantity::kFromMarketWatch;
    d.marketType = 1;
    d.proClient = DefaultProClient::kClient;
    SetFieldText(d.accountNumber, "C100");
    // Written straight to the database, so the reopened dialog can only have these values by
    // reading them there.
    ASSERT_EQ(gLocalDB->StoreOrderEntryDefaults(d, kMarketCD), 0);
    Open();
    EXPECT_TRUE(Ctl<QRadioButton>(D::kIdMktWatch)->isChecked());
    EXPECT_EQ(Ctl<QComboBox>(D::kIdAccount)->currentText(), "C100");
    // Escape has to write the backup just as the Exit button does.
    dialog->reject(); // Escape
    const QByteArray bytes = ReadFile(backup);
    // The size is checked before the copy below, which takes sizeof rec bytes from the buffer.
    ASSERT_EQ(bytes.size(), 54);
    OrderEntryDefaultsRecord rec{};
    std::memcpy(&rec, bytes.constData(), sizeof rec);
    EXPECT_STREQ(rec.defaultQuantity, "REG LOT");
    EXPECT_EQ(rec.quantityChoice, DefaultQuantity::kFromMarketWatch);
    EXPECT_EQ(rec.proClient, DefaultProClient::kClient);
    EXPECT_STREQ(rec.accountNumber, "C100");

    // A folder that is not there: the box says so.
    gApp.m_Sessions[kMarketCD].m_nUserId = 8;
    Open();
    Click(D::kIdExit);
    // The list holds every box so far, so a count of 1 also shows that the two earlier exits
    // raised none.
    ASSERT_EQ(m_boxes->Boxes().size(), 1u);
    EXPECT_EQ(m_boxes->Boxes()[0].text, D::kNoBackup);
    EXPECT_EQ(m_boxes->Boxes()[0].caption, D::kBackupCaption);
}

TEST_F(OrderEntryDefaultDlgTest, TheCommandsDialogIsThisOne) {
    InstallOrderEntryDefaultDlg();
    std::unique_ptr<QDialog> made(
        CommandDialogs::Make(CommandDialogs::Dialog::OrderEntryDefault, nullptr, {}, 0));
    // The maker is registered globally. Putting back an empty one keeps it from reaching other
    // tests, and the dialog already made is owned by the pointer above.
    CommandDialogs::SetMaker(CommandDialogs::Dialog::OrderEntryDefault, {});
    EXPECT_TRUE(dynamic_cast<D*>(made.get()));
}
