/*
 * Drives the configuration sheet without a user and checks what reaches the registry, the message
 * boxes and the shared gApp state. A test prepares a sheet, fills its pages through their value
 * structure or through typed keys, presses OK or calls a page handler, and then reads back what
 * was stored. The fixture clears the gApp flags around the tests, because the sheet and the
 * settings code both work on that one object. Prepare comes before any access to the pages, and
 * startup flags or stored profiles must be in place before the sheet is made.
 */
#include "shell/SysConfiguration.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "shell/AppSettings.h"
#include "shell/GeneralConfig.h"
#include "shell/RegistryKey.h"
#include "shell/ResourceIds.h"
#include "shell/UserConfig.h"
#include "tests/shell/AppSettingsTestSupport.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Types text into a line edit key by key, as the user would.
void SysConfigurationType(QLineEdit* edit, const QString& text) {
    // Each character goes out as its own key press with key code 0, since the edit inserts the
    // event's text. sendEvent delivers at once, so a refused character is dealt with before the
    // next one arrives.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &press);
    }
}

// Flattens the page values into one list, so that a single comparison covers all the listed fields
// and a mismatch prints them. A field added to GeneralConfigValues is compared only once it is
// added here too.
QStringList Fields(const GeneralConfigValues& v) {
    return {v.kdsPort,
            v.kdsIPAddress,
            v.configName,
            v.market,
            v.keyboard,
            v.logDrive,
            v.localAddress,
            v.localIPAddress,
            v.cmProtocol,
            v.cmAddress,
            v.cmCallData,
            v.cdProtocol,
            v.cdAddress,
            v.cdCallData,
            v.interactiveProtocol,
            v.interactiveAddress,
            v.interactiveCallData,
            v.reportDrive,
            v.serverName};
}

class SysConfigurationTest : public SettingsSandbox {
protected:
    void SetUp() override {
        SettingsSandbox::SetUp();
        // gApp outlives a single test, so flags set by an earlier one would otherwise decide how
        // this sheet opens.
        gApp.m_bLoggedOff = gApp.m_bNewConfiguration = gApp.m_bNoConfiguration = 0;
        gApp.m_nSysConfigPage = 0;
    }
    void TearDown() override {
        gApp.m_bFirstConfiguration = gApp.m_bLoggedOff = gApp.m_bNewConfiguration = 0;
        gApp.m_nSysConfigPage = 0;
        // A test may leave a session logged on, which would disable OK and add a page in the
        // sheets of the tests after it.
        for (CMarketSession& s : gApp.m_Sessions)
            s.Reset();
        SettingsSandbox::TearDown();
    }
    // The user id field is an editable combo box. The typing goes to its inner line edit, because
    // that is where the text and the cursor position are kept.
    static QLineEdit* UserIdEdit(CSysConfiguration& sheet) {
        return sheet.User()->findChild<QComboBox*>(win::DialogItemName(kIdcUserId))->lineEdit();
    }
    // A stored configuration "Sim" whose broadcast comes by UDP and whose host is reached by TCP.
    static GeneralConfigValues SimValues(const GeneralConfigValues& page) {
        // Starting from the page's own values keeps the fields not named below, such as the market
        // and the drives, at what the page holds.
        GeneralConfigValues v = page;
        v.configName = QStringLiteral("Sim");
        v.localIPAddress = QStringLiteral("127.0.0.1");
        v.cdProtocol = QStringLiteral("UDP");
        v.cdAddress = QStringLiteral("239.1.1.1");
        v.cdCallData = QStringLiteral("9100");
        v.interactiveProtocol = QStringLiteral("TCP");
        v.interactiveAddress = QStringLiteral("127.0.0.1");
        v.interactiveCallData = QStringLiteral("9000");
        v.kdsIPAddress = QStringLiteral("127.0.0.1");
        v.kdsPort = QStringLiteral("9200");
        return v;
    }
    // As a member it is constructed before SetUp and destroyed after TearDown, so boxes and beeps
    // are collected for the whole test.
    win::CMessageBoxResponder boxes;
};

} // namespace

TEST_F(SysConfigurationTest, AFirstConfigurationIsSavedWholeAndTheUserToldToRestart) {
    ASSERT_TRUE(CAppSettings().WriteFirstRunDefaults());
    gApp.m_bFirstConfiguration = 1;
    CSysConfiguration sheet(QLatin1String(CSysConfiguration::kCaption), nullptr, 0);
    sheet.Prepare();
    ASSERT_EQ(sheet.GetPageCount(), 2); // nobody is logged on: no Appearance page
    EXPECT_TRUE(sheet.Button(CPropertySheet::kIdOk)->isEnabled());
    // Kept as a copy, since the profile read back from the registry is compared with it at the
    // end.
    const GeneralConfigValues entered = SimValues(sheet.General()->Values());
    sheet.General()->SetValues(entered);
    sheet.show();
    SaveGrab(sheet.grab().toImage(), "sysconfig-general.png");
    // OK is pressed from the user page, so the general page's values have to survive the page
    // change for both pages to be saved.
    ASSERT_TRUE(sheet.SetActivePage(CSysConfiguration::kUserPage));
    SysConfigurationType(UserIdEdit(sheet), QStringLiteral("1001"));
    SaveGrab(sheet.grab().toImage(), "sysconfig-user.png");
    sheet.PressOk();

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              QStringLiteral("Settings Saved.\nPlease Restart the Application"));
    EXPECT_FALSE(sheet.ShowAgain());
    // The next start finds the configuration, and the profile reads back field by field.
    ASSERT_EQ(CAppSettings().LoadStartupSettings(), 1);
    EXPECT_EQ(gApp.m_strConfigName, QStringLiteral("Sim"));
    // A fresh store has nothing of the sheet in it, so the values compared below can only come
    // from the stored profile.
    CConfigStore store;
    ASSERT_EQ(store.LoadProfile(QStringLiteral("Sim")), 1);
    GeneralConfigValues read;
    store.FillPage(read);
    EXPECT_EQ(Fields(read), Fields(entered));
    // User settings are kept per market and user id, here under CD and then 1001.
    EXPECT_TRUE(CRegistryKey::KeyExists(zreg::HKEY_CURRENT_USER,
                                        kUserSettings + QStringLiteral("\\CD\\1001")));
}

// At the sheet's own size each field of the general page shows its text whole, the run
// command's X.25 server (address and port) among them.
TEST_F(SysConfigurationTest, TheGeneralPageShowsEachFieldsTextWhole) {
    ASSERT_TRUE(CAppSettings().WriteFirstRunDefaults());
    CSysConfiguration sheet(QLatin1String(CSysConfiguration::kCaption), nullptr, 0);
    sheet.Prepare();
    GeneralConfigValues v = SimValues(sheet.General()->Values());
    v.serverName = QStringLiteral("127.0.0.1:17002");
    v.localAddress = QStringLiteral("400100010001234");
    v.cdAddress = QStringLiteral("239.255.100.100");
    sheet.General()->SetValues(v);
    // The size hint is applied before the sheet is shown, so the widths measured below are those
    // of the default layout.
    sheet.resize(sheet.sizeHint());
    sheet.show();
    SaveGrab(sheet.grab().toImage(), "sysconfig-general-default-size.png");
    int shown = 0;
    for (const QLineEdit* edit : sheet.General()->findChildren<QLineEdit*>()) {
        // Hidden edits have no width the user would see, and empty ones have no text to cut off.
        // The sheet must already be shown here, because children of a hidden window report
        // themselves invisible.
        if (!edit->isVisible() || edit->text().isEmpty()) continue;
        ++shown;
        const QMargins m = edit->textMargins();
        // The text width, the edit's own margins and 8 pixels of allowance must fit. With no
        // margins, a text 100 pixels wide needs an edit of at least 108.
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()) + m.left() + m.right() + 8,
                  edit->width())
            << edit->text().toStdString();
    }
    // Keeps the loop from passing on an empty page: at least six edits must really have been
    // measured.
    EXPECT_GE(shown, 6);
}

// Nothing is stored beforehand, so the fields that OK checks start out empty. The two sheets
// differ only in the last constructor argument, 0 and then 1, and each refusal adds one box.
TEST_F(SysConfigurationTest, AnEmptyConfigurationNameOrUserIdIsInvalidAndTheSheetComesBack) {
    gApp.m_bFirstConfiguration = 1;
    {
        CSysConfiguration sheet(QLatin1String(CSysConfiguration::kCaption), nullptr, 0);
        sheet.Prepare();
        sheet.PressOk();
        EXPECT_TRUE(sheet.ShowAgain());
        // A refused OK leaves the first configuration pending, so the flag must not be cleared.
        EXPECT_EQ(gApp.m_bFirstConfiguration, 1);
    }
    {
        CSysConfiguration sheet(QLatin1String(CSysConfiguration::kCaption), nullptr, 1);
        sheet.Prepare();
        sheet.PressOk();
        EXPECT_TRUE(sheet.ShowAgain());
    }
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    for (const win::MessageBoxRecord& box : boxes.Boxes())
        EXPECT_EQ(box.text, QStringLiteral("Invalid Data"));
    EXPECT_FALSE(CRegistryKey::KeyExists(zreg::HKEY_CURRENT_USER, kAppSettings));
}

TEST_F(SysConfigurationTest, TheUserIdTakesFiveLettersOrDigitsAndBeepsAtAnythingElse) {
    CSysConfiguration sheet(QLatin1String(CSysConfiguration::kCaption), nullptr, 1);
    sheet.Prepare();
    QLineEdit* edit = UserIdEdit(sheet);
    // The hyphen is dropped with one beep and typing goes on after it: 1, 0, 0, 1 with the cursor
    // at 4. Of the next two digits the 2 fills the fifth place, and the 3 is refused by length,
    // which adds no beep.
    SysConfigurationType(edit, QStringLiteral("10-01"));
    EXPECT_EQ(edit->text(), QStringLiteral("1001"));
    EXPECT_EQ(edit->cursorPosition(), 4);
    EXPECT_EQ(boxes.BeepCount(), 1);
    SysConfigurationType(edit, QStringLiteral("23"));
    EXPECT_EQ(edit->text(), QStringLiteral("10012")); // a sixth character is refused
    EXPECT_EQ(boxes.BeepCount(), 1);
}

TEST_F(SysConfigurationTest, WhileLoggedOnOkIsDisabledAndTheUserPageSavesNothing) {
    // The session must be logged on before the sheet is made, as this decides the third page and
    // the disabled OK button.
    gApp.m_Sessions[kMarketCD].m_bLoggedOn = 1;
    gApp.m_Sessions[kMarketCD].m_nUserId = 1001;
    CSysConfiguration sheet(QLatin1String(CSysConfiguration::kCaption), nullptr, 1);
    sheet.Prepare();
    EXPECT_EQ(sheet.GetPageCount(), 3);
    EXPECT_FALSE(sheet.Button(CPropertySheet::kIdOk)->isEnabled());
    QLineEdit* edit = UserIdEdit(sheet);
    edit->clear();
    SysConfigurationType(edit, QStringLiteral("2002"));
    // With the button disabled, the page handlers are called directly. They have to refuse on
    // their own, without a box and without writing a key.
    sheet.User()->OnOK();
    sheet.General()->OnOK();
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_FALSE(CRegistryKey::KeyExists(zreg::HKEY_CURRENT_USER,
                                         kUserSettings + QStringLiteral("\\CD\\2002")));
    EXPECT_FALSE(CRegistryKey::KeyExists(zreg::HKEY_CURRENT_USER, kAppSettings));
}

TEST_F(SysConfigurationTest, TheGeneralPageLabelsAndFillsEachChannelByItsProtocol) {
    // A stored configuration with both pairs of the broadcast and interactive channels.
    CConfigStore stored;
    NetworkProfile& p = stored.m_Profile;
    SetFieldString(p.Market, QStringLiteral("CD"));
    SetFieldString(p.SecondaryMarketProtocol, QStringLiteral("X25"));
    SetFieldString(p.SecondaryMarketAddressX25, QStringLiteral("4711"));
    SetFieldString(p.SecondaryMarketCallDataX25, QStringLiteral("C1"));
    SetFieldString(p.InteractiveProtocol, QStringLiteral("X25"));
    SetFieldString(p.InteractiveAddress, QStringLiteral("4712"));
    SetFieldString(p.InteractiveCallData, QStringLiteral("C2"));
    // The first save stores the X25 pairs. The second, under the same name, adds the UDP and TCP
    // pairs beside them and leaves those protocols as the stored choice.
    ASSERT_EQ(stored.SaveProfile(QStringLiteral("Both")), 1);
    // The UDP and TCP pairs are written only with their protocol: a second save adds them.
    SetFieldString(p.SecondaryMarketProtocol, QStringLiteral("UDP"));
    SetFieldString(p.SecondaryMarketAddressUDP, QStringLiteral("239.1.1.1"));
    SetFieldString(p.SecondaryMarketCallDataUDP, QStringLiteral("9100"));
    SetFieldString(p.InteractiveProtocol, QStringLiteral("TCP"));
    SetFieldString(p.InteractiveIPAddress, QStringLiteral("10.0.0.1"));
    SetFieldString(p.InteractiveTCPPort, QStringLiteral("9000"));
    ASSERT_EQ(stored.SaveProfile(QStringLiteral("Both")), 1);
    // The sheet loads the configuration named here while it is prepared, so the name is set first.
    gApp.m_strConfigName = QStringLiteral("Both");

    CSysConfiguration sheet(QLatin1String(CSysConfiguration::kCaption), nullptr, 0);
    sheet.Prepare();
    CGeneralConfig* page = sheet.General();
    struct {
        ConfigChannel channel;
        int protocolBox;
        const char *protocol, *addressLabel, *callDataLabel, *address, *callData;
    } cases[] = {
        {ConfigChannel::Secondary, kIdcCDProtocol, "UDP", "Multicast", "Port ID", "239.1.1.1",
         "9100"},
        {ConfigChannel::Secondary, kIdcCDProtocol, "X25", "Address", "Call Data", "4711", "C1"},
        {ConfigChannel::Interactive, kIdcInteractiveProtocol, "TCP", "IP Address", "Port ID",
         "10.0.0.1", "9000"},
        {ConfigChannel::Interactive, kIdcInteractiveProtocol, "X25", "Address", "Call Data", "4712",
         "C2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.protocol);
        auto* box = page->findChild<QComboBox*>(win::DialogItemName(c.protocolBox));
        box->setCurrentIndex(box->findText(QLatin1String(c.protocol)));
        // The handler is called directly, so the check doesn't depend on whether a selection made
        // by code triggers it.
        page->OnProtocolChange(c.channel);
        EXPECT_EQ(page->AddressLabel(c.channel), QLatin1String(c.addressLabel));
        EXPECT_EQ(page->CallDataLabel(c.channel), QLatin1String(c.callDataLabel));
        const GeneralConfigValues v = page->Values();
        // Both channels share one case table, and this picks which pair of page fields the case is
        // about.
        const bool cd = c.channel == ConfigChannel::Secondary;
        EXPECT_EQ(cd ? v.cdAddress : v.interactiveAddress, QLatin1String(c.address));
        EXPECT_EQ(cd ? v.cdCallData : v.interactiveCallData, QLatin1String(c.callData));
    }

    // A new name empties the fields; the stored name loads its configuration again.
    QLineEdit* name = page->findChild<QComboBox*>(win::DialogItemName(kIdcConfigName))->lineEdit();
    name->setText(QStringLiteral("Fresh"));
    // Setting the text moves no focus, so the handler for leaving the field is called by hand.
    page->OnConfigNameKillFocus();
    EXPECT_TRUE(page->Values().interactiveAddress.isEmpty());
    // The last case left the box on X25, so TCP here shows that a new name also resets the
    // protocol.
    EXPECT_EQ(page->Values().interactiveProtocol, QStringLiteral("TCP"));
    EXPECT_EQ(gApp.m_bNewConfiguration, 1);
    name->setText(QStringLiteral("Both"));
    page->OnConfigNameKillFocus();
    EXPECT_EQ(page->Values().interactiveAddress, QStringLiteral("10.0.0.1"));
}
