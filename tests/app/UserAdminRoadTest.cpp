// A corporate manager administers his users against the program as main() puts it together
// and the exchange the run command plays, each dialog opened from its menu command: he resets the
// password of a user who has not set his own, switches that user's trade cancellation off (which
// the exchange then keeps, his COL still on) and unlocks a locked user, whom the market then lets
// sign on; then he sets a dealer's order and spread order limits, which the market keeps, and, his
// member being of the category whose managers keep collateral limits, a participant's collateral
// limit on the page of the User/Branch/Collateral Limits sheet.

#include "limits/CollateralLimitDlg.h"
#include "limits/LimitsSheet.h"
#include "limits/OrderLimitsPage.h"
#include "limits/ResetPasswordDlg.h"
#include "limits/TrdModStatusDlg.h"
#include "limits/UnlockUserDlg.h"
#include "limits/UsrBrLimitsSheet.h"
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
            static_cast<QDialog*>(dialog)->reject();
        });
        poll.start();
        app->MainFrame()->RouteCommand(command);
        return shown;
    }
    template <class T = QWidget> static T* Item(QWidget& dialog, int id) {
        return dialog.findChild<T*>(win::DialogItemName(id));
    }
    static bool Until(const std::function<bool()>& done) { return wintest::PumpUntil(done, 20000); }
    std::string Log() const { return sim.Log().join(QLatin1Char('\n')).toStdString(); }
};

} // namespace

TEST_F(UserAdminRoadTest, APasswordResetATradeFacilitySwitchedOffAnUnlockAndOrderLimits) {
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
            if (!Until(
                    [&] { return Item<QPushButton>(d, CResetPasswordDlg::kIdReset)->isEnabled(); }))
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
            if (!Until([&] {
                    return d.StatusOf(CTrdModStatusDlg::kTradeCxl) == CTrdModStatusDlg::kEnabled;
                }))
                return;
            d.OnChange(CTrdModStatusDlg::kTradeCxl);
            Until([&] { return d.StatusText() == CTrdModStatusDlg::kModifySuccessful; });
            cancellation =
                Item<QLineEdit>(d, CTrdModStatusDlg::kControls[CTrdModStatusDlg::kTradeCxl].status)
                    ->text();
        }));
    EXPECT_EQ(cancellation, "Disable") << Log();

    // Asked again, the exchange has the user's trade cancellation off, his COL still on.
    CTrdModStatusDlg::Status cancellationAgain = CTrdModStatusDlg::kNoStatus;
    CTrdModStatusDlg::Status col = CTrdModStatusDlg::kNoStatus;
    ASSERT_TRUE(RunDialog<CTrdModStatusDlg>(
        Cmd::TradeModStatus, "useradmin-2-trade-facilities-again.png", [&](CTrdModStatusDlg& d) {
            if (!Until([&] { return d.Users()->count() == 9; })) return;
            d.Users()->setCurrentText(QStringLiteral("1002"));
            d.OnCheck(CTrdModStatusDlg::kTradeCxl);
            Until([&] {
                return d.StatusOf(CTrdModStatusDlg::kTradeCxl) != CTrdModStatusDlg::kNoStatus;
            });
            cancellationAgain = d.StatusOf(CTrdModStatusDlg::kTradeCxl);
            d.OnCheck(CTrdModStatusDlg::kCol);
            Until(
                [&] { return d.StatusOf(CTrdModStatusDlg::kCol) != CTrdModStatusDlg::kNoStatus; });
            col = d.StatusOf(CTrdModStatusDlg::kCol);
        }));
    EXPECT_EQ(cancellationAgain, CTrdModStatusDlg::kDisabled) << Log();
    EXPECT_EQ(col, CTrdModStatusDlg::kEnabled) << Log();

    QString unlocked;
    QStringList addresses;
    ASSERT_TRUE(RunDialog<CUnlockUserDlg>(
        Cmd::UnlockUser, "useradmin-3-unlock.png", [&](CUnlockUserDlg& d) {
            // The member's users but the manager himself; 1003 is locked.
            if (!Until([&] { return d.Users()->count() == 8; })) return;
            d.Users()->setCurrentText(QStringLiteral("1003"));
            d.OnUserChange();
            d.OnGetDetails();
            if (!Until([&] { return !d.Addresses().isEmpty(); })) return;
            addresses = d.Addresses();
            Item<QPushButton>(d, CUnlockUserDlg::kIdSendRequest)->click();
            Until([&] { return d.StatusText() == CUnlockUserDlg::kUnlockSent; });
            unlocked = d.StatusText();
        }));
    // He is registered at the station his member's manager signed on from.
    EXPECT_EQ(addresses, QStringList{QStringLiteral("40010001")}) << Log();
    EXPECT_EQ(unlocked, CUnlockUserDlg::kUnlockSent) << Log();
    EXPECT_EQ(sim.Logon()->Users().value(1003).state, QStringLiteral("active"));

    // A dealer's order and spread order limits, unlimited until set; asked again, as set.
    bool unlimited = false;
    QString orderSet, orderQuantity, spreadSet, spreadQuantity;
    ASSERT_TRUE(RunDialog<CLimitsSheet>(
        Cmd::OrderLimits, "useradmin-4-order-and-spread-limits.png", [&](CLimitsSheet& sheet) {
            COrderLimitsPage* page = sheet.OrderLimitsPage();
            sheet.SetActivePage(sheet.GetPageCount() - 2);
            // The page shows the manager's own limits first.
            if (!Until([&] {
                    return page->UserList()->count() == 9 && page->StatusText().trimmed().isEmpty();
                }))
                return;
            page->UserList()->setCurrentText(QStringLiteral("1001"));
            page->OnUserChanged();
            page->OnCheckLimits();
            if (!Until([&] {
                    return page->Unlimited(false)->isChecked() &&
                           page->Unlimited(true)->isChecked() &&
                           page->StatusText().trimmed().isEmpty();
                }))
                return;
            unlimited = true;
            const auto set = [&](bool spread, const char* quantity, const char* value) {
                page->Unlimited(spread)->click();
                page->Quantity(spread)->setText(QLatin1String(quantity));
                page->Value(spread)->setText(QLatin1String(value));
                page->SetButton(spread)->click();
                Until([&] { return page->StatusText().endsWith(COrderLimitsPage::kUpdated); });
                return page->StatusText();
            };
            orderSet = set(false, "100", "3");
            spreadSet = set(true, "250", "5");
            page->Quantity(false)->clear();
            page->Quantity(true)->clear();
            page->OnCheckLimits();
            Until([&] {
                return !page->Quantity(false)->text().isEmpty() &&
                       !page->Quantity(true)->text().isEmpty();
            });
            orderQuantity = page->Quantity(false)->text();
            spreadQuantity = page->Quantity(true)->text();
        }));
    EXPECT_TRUE(unlimited) << Log();
    EXPECT_EQ(orderSet, COrderLimitsPage::kUpdated) << Log();
    EXPECT_EQ(spreadSet, COrderLimitsPage::kUpdated) << Log();
    EXPECT_EQ(orderQuantity, QStringLiteral("100")) << Log();
    EXPECT_EQ(spreadQuantity, QStringLiteral("250")) << Log();
    EXPECT_EQ(Requests(5732), 1);
    EXPECT_EQ(Requests(5771), 1);

    // The collateral limits: the sheet of Ctrl+Shift+L has their page; it lists the member's
    // participants and sets one's limit.
    app->MainFrame()->RouteCommand(Cmd::UserBranchLimits);
    CUsrBrLimitsSheet* limits = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<CUsrBrLimitsSheet*>(w)) limits = found;
    ASSERT_NE(limits, nullptr);
    CCollateralLimitDlg* collateral = limits->CollateralPage();
    ASSERT_NE(collateral, nullptr) << "member category " << session.m_nMemberCategory;
    ASSERT_TRUE(limits->SetActivePage(limits->GetPageCount() - 1));
    ASSERT_TRUE(Until([&] { return collateral->CodeList()->count() == 4; })) << Log();
    collateral->CodeList()->setCurrentText(QStringLiteral("PART02"));
    collateral->OnOk();
    ASSERT_TRUE(Until([&] {
        return collateral->CurrentState() == CCollateralLimitDlg::kLimitsShown;
    })) << collateral->StatusText().toStdString();
    EXPECT_EQ(collateral->Text(CCollateralLimitDlg::kIdSet), "Unlimited");
    collateral->NewLimit()->setText(QStringLiteral("5"));
    collateral->OnModify();
    EXPECT_TRUE(Until([&] { return collateral->StatusText() == "Modify successful."; }))
        << collateral->StatusText().toStdString();
    EXPECT_EQ(collateral->Text(CCollateralLimitDlg::kIdSet), "5.00");
    SaveGrab(limits->grab().toImage(), "useradmin-5-collateral-limit.png");
    limits->PressCancel();

    EXPECT_EQ(Requests(5740), 1);
    EXPECT_EQ(Requests(5738), 1);
    EXPECT_EQ(Requests(5427), 1);
    EXPECT_TRUE(sim.Mismatches().isEmpty()) << sim.Mismatches().join('\n').toStdString();
}
