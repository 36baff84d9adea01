// A corporate manager administers his users against the program as main() puts it together
// and the exchange the run command plays, each dialog opened from its menu command: he resets the
// password of a user who has not set his own, switches that user's trade cancellation off and
// unlocks him.

#include "limits/ResetPasswordDlg.h"
#include "limits/TrdModStatusDlg.h"
#include "limits/UnlockUserDlg.h"
#include "platform/win/DialogItems.h"
#include "tests/app/MainRoadFixture.h"

#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

using namespace roadtest;

namespace {

class UserAdminRoadTest : public MainRoadTest {
protected:
    // Runs a menu command whose dialog is modal: `drive` works the dialog inside its own loop,
    // then the dialog is grabbed and closed. False when the dialog never showed.
    template <class D>
    bool RunDialog(int command, const char* grab, const std::function<void(D&)>& drive) {
        bool shown = false;
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = dynamic_cast<D*>(QApplication::activeModalWidget());
            if (!dialog) return;
            poll.stop();
            shown = true;
            drive(*dialog);
            SaveGrab(dialog->grab().toImage(), grab);
            dialog->reject();
        });
        poll.start();
        app->MainFrame()->RouteCommand(command);
        return shown;
    }
    template <class T = QWidget> static T* Item(QWidget& dialog, int id) {
        return dialog.findChild<T*>(win::DialogItemName(id));
    }
    static bool Until(const std::function<bool()>& done) {
        return wintest::PumpUntil(done, 20000);
    }
    std::string Log() const { return sim.Log().join(QLatin1Char('\n')).toStdString(); }
};

} // namespace

TEST_F(UserAdminRoadTest, APasswordResetATradeFacilitySwitchedOffAndAnUnlock) {
    // The corporate manager made his self-trade-prevention choice at an earlier logon.
    SetValue(kProduct + QStringLiteral("\\User Settings\\CD\\1007"),
             QStringLiteral("STP Default Value"), QStringLiteral("0"));
    auto* logon = dynamic_cast<CLogon*>(CMDIChildView::InSlot(kWndLogon, 0));
    ASSERT_NE(logon, nullptr);
    ASSERT_NO_FATAL_FAILURE(LogOn(logon, "1007", "Corp#Mgr"));
    ASSERT_EQ(session.m_nUserType, kUserCorpMgr);

    QString passwordStatus;
    ASSERT_TRUE(RunDialog<CResetPasswordDlg>(
        Cmd::ResetPassword, "useradmin-1-reset-password.png", [&](CResetPasswordDlg& d) {
            // The member's users but the manager himself; 1002 has his first password to set.
            if (!Until([&] { return d.Users()->count() == 8; })) return;
            d.Users()->setCurrentText(QStringLiteral("1002"));
            Item<QPushButton>(d, CResetPasswordDlg::kIdCheckStatus)->click();
            if (!Until([&] { return Item<QPushButton>(d, CResetPasswordDlg::kIdReset)->isEnabled(); }))
                return;
            Item<QPushButton>(d, CResetPasswordDlg::kIdReset)->click();
            Until([&] { return d.StatusText() == CResetPasswordDlg::kResetDone; });
            passwordStatus = d.StatusText();
        }));
    EXPECT_EQ(passwordStatus, CResetPasswordDlg::kResetDone) << Log();

    QString cancellation;
    ASSERT_TRUE(RunDialog<CTrdModStatusDlg>(
        Cmd::TradeModStatus, "useradmin-2-trade-facilities.png", [&](CTrdModStatusDlg& d) {
            if (!Until([&] { return d.Users()->count() == 9; })) return; // every user of the member
            d.Users()->setCurrentText(QStringLiteral("1002"));
            d.OnCheck(CTrdModStatusDlg::kTradeCxl);
            if (!Until([&] { return d.StatusOf(CTrdModStatusDlg::kTradeCxl) == CTrdModStatusDlg::kEnabled; }))
                return;
            d.OnChange(CTrdModStatusDlg::kTradeCxl);
            Until([&] { return d.StatusText() == CTrdModStatusDlg::kModifySuccessful; });
            cancellation = Item<QLineEdit>(
                               d, CTrdModStatusDlg::kControls[CTrdModStatusDlg::kTradeCxl].status)
                               ->text();
        }));
    EXPECT_EQ(cancellation, "Disable") << Log();

    QString unlocked;
    ASSERT_TRUE(RunDialog<CUnlockUserDlg>(
        Cmd::UnlockUser, "useradmin-3-unlock.png", [&](CUnlockUserDlg& d) {
            if (!Until([&] { return d.Users()->count() == 2; })) return;
            d.Users()->setCurrentText(QStringLiteral("1002"));
            d.OnUserChange();
            d.OnGetDetails();
            if (!Until([&] { return d.Addresses().size() == 2; })) return;
            Item<QPushButton>(d, CUnlockUserDlg::kIdSendRequest)->click();
            Until([&] { return d.StatusText() == CUnlockUserDlg::kUnlockSent; });
            unlocked = d.StatusText();
        }));
    EXPECT_EQ(unlocked, CUnlockUserDlg::kUnlockSent) << Log();

    EXPECT_EQ(Requests(5740), 1);
    EXPECT_EQ(Requests(5738), 1);
    EXPECT_EQ(Requests(5427), 1);
    EXPECT_TRUE(sim.Mismatches().isEmpty()) << sim.Mismatches().join('\n').toStdString();
}
