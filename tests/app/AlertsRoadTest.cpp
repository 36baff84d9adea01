// End to end: a logged-on dealer opens Configure Alerts from the Setup menu, sets a price alert on
// the first future, and the exchange's market picture (tools/hostsim/scenarios/alerts.txt)
// crossing its trigger raises the alert's popup and sound while the dialog is hidden.

#include "tests/app/MainRoadFixture.h"

#include "controls/PopupMsgWnd.h"
#include "messages/AlertSound.h"
#include "messages/AlertsDlg.h"
#include "platform/win/DialogItems.h"
#include "shell/ThreadWnd.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenuBar>

using namespace roadtest;

namespace {

// The fixture swaps the sound player for one that notes each path, so the test can tell which file
// would have been played. The test fills the dialog in through its controls and calls the handlers
// itself, saves the alert and hides the dialog. It then repeats one market datagram until the
// alert has a popup, and checks the popup, the status text and the noted sound. The alert must be
// saved before the broadcast starts, since the wait for the popup depends on it.
class AlertsRoadTest : public MainRoadTest {
protected:
    void SetUp() override {
        MainRoadTest::SetUp();
        AlertSound::SetPlayer([this](const QString& path) { sounds << path; });
    }
    // The player lambda holds this fixture. It stays in place while the base tears down, and is
    // replaced before the list it writes to is destroyed.
    void TearDown() override {
        MainRoadTest::TearDown();
        AlertSound::SetPlayer(nullptr);
    }
    QStringList sounds;
};

} // namespace

TEST_F(AlertsRoadTest, TheSetupMenuOpensTheDialogAndAPictureCrossingTheTriggerRaisesThePopup) {
    auto* logon = dynamic_cast<CLogon*>(CMDIChildView::InSlot(kWndLogon, 0));
    ASSERT_NE(logon, nullptr);
    ASSERT_NO_FATAL_FAILURE(LogOn(logon));

    // Setup > Configure Alerts.
    auto* item =
        app->MainFrame()->menuBar()->findChild<QAction*>(QString::number(Cmd::ConfigureAlerts));
    ASSERT_NE(item, nullptr);
    // A disabled QAction ignores trigger(), so the enabled state is brought up to date and checked
    // before the item is used.
    app->MainFrame()->UpdateCommandUi();
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    auto* dialog = dynamic_cast<CAlertsDlg*>(gApp.m_DialogSlots[kAlertsDialogEntry].pDialog);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(wintest::PumpUntil([&] { return dialog->isVisible(); }, 10000));
    EXPECT_EQ(gApp.m_WindowKinds.FindWindowIndex(kWndAlertsDlg, dialog), 0);
    EXPECT_EQ(dialog->windowTitle(), "Configure Alerts");

    // The dealer's alert: the future's last price at or above 82.40.
    ContractRecord future{};
    ASSERT_EQ(gLocalDB->GetSecRecordByToken(kRoadFuture, &future), 0);
    const auto combo = [&](int id) {
        return qobject_cast<QComboBox*>(win::GetDlgItem(dialog, id));
    };
    combo(ContractCtl::MarketType)->setCurrentIndex(0);
    QComboBox* instrument = combo(ContractCtl::Instrument);
    instrument->setCurrentIndex(instrument->findText(FieldString(future.instrumentName)));
    // Called before the symbol and expiry are typed in, so nothing the handler does to those
    // fields can replace the values set below.
    dialog->OnSelChangeInstrument();
    dialog->SymbolEdit().setText(FieldString(future.symbol));
    QByteArray expiry;
    gHandler.FormatHostDate(future.expiryDate, expiry);
    dialog->ExpiryEdit().setText(QString::fromLatin1(expiry));
    qobject_cast<QCheckBox*>(win::GetDlgItem(dialog, CAlertsDlg::IdEnable))->setChecked(true);
    qobject_cast<QCheckBox*>(win::GetDlgItem(dialog, CAlertsDlg::IdWarningSound))->setChecked(true);
    // setChecked() does not emit clicked(), so the handler is called directly once both boxes are
    // set.
    dialog->OnEnable();
    qobject_cast<QLineEdit*>(win::GetDlgItem(dialog, CAlertsDlg::IdTrigger))
        ->setText(QStringLiteral("82.40"));
    ASSERT_EQ(dialog->SaveAlert(1), 1) << dialog->StatusText().toStdString();
    SaveGrab(dialog->grab().toImage(), "alerts-1-dialog.png");
    dialog->OnCancel();
    EXPECT_FALSE(dialog->isVisible());

    // The exchange's picture crosses the trigger.
    const Scenario picture = LoadScenario("alerts.txt");
    ASSERT_EQ(picture.datagrams.size(), 1u);
    ASSERT_TRUE(sim.StartBroadcast(kGroup, broadcastPort));
    QElapsedTimer sent;
    // The timer is invalid until its first start, so the first poll sends at once. Later polls
    // send again only after more than 200 ms, which makes about a hundred sends at most in the 20
    // seconds.
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            // Sent again now and then: a datagram may be lost.
            if (!sent.isValid() || sent.hasExpired(200)) {
                sim.SendDatagram(picture.datagrams[0]);
                sent.start();
            }
            return dialog->PopupOf(0) != nullptr;
        },
        20000))
        << dialog->StatusText().toStdString();
    CPopupMsgWnd* popup = dialog->PopupOf(0);
    // The popup can exist before it is visible and at its full height, so both are awaited before
    // it is grabbed.
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return popup->isVisible() && popup->CurrentHeight() == 120; }, 10000));
    EXPECT_TRUE(dialog->StatusText().contains(
        QStringLiteral("LTP (82.4100) exceeded Trigger Price (82.4000)")))
        << dialog->StatusText().toStdString();
    // first() needs a list that is not empty, hence the assertion before the path is looked at.
    ASSERT_FALSE(sounds.isEmpty());
    EXPECT_TRUE(sounds.first().endsWith(QStringLiteral("\\Sound\\high.wav")))
        << sounds.first().toStdString();
    SaveGrab(popup->grab().toImage(), "alerts-2-popup.png");
}
