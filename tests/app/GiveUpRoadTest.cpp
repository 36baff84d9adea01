// A trade given up to the member against the program as main() puts it together: the exchange
// reports it (4508) to the corporate manager's station once he has logged on; Ctrl+G, typed
// into the main frame as the window system delivers it, opens the Give up Trades dialog, which
// shows the trade; Approve sends the approval (4500) and the exchange's confirmation (4502)
// leaves the stored trade approved.

#include "localdb/GiveUpRecords.h"
#include "platform/win/DialogItems.h"
#include "posttrade/GiveUpTrdDlg.h"
#include "responses/GiveUpMessages.h"
#include "tests/app/MainRoadFixture.h"

#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <QtTest/qtestkeyboard.h>

using namespace roadtest;

namespace {

class GiveUpRoadTest : public MainRoadTest {};

constexpr double kGiveUpRoadOrder = 1000000000000123.0;
constexpr int32_t kGiveUpRoadTrade = 501;

} // namespace

TEST_F(GiveUpRoadTest, CtrlGShowsTheGivenUpTradeAndApproveSendsItsApproval) {
    Scenario giveUp;
    QString error;
    ASSERT_TRUE(giveUp.LoadFile(SourcePath("tools/hostsim/scenarios/give-up.txt"), &error))
        << error.toStdString();
    // The host reports the trade to the signed-on station: it is sent after the logon.
    ASSERT_TRUE(giveUp.hasConnect);
    const QByteArray givenUp = giveUp.connect.replies.value(0).bytes;
    ASSERT_EQ(SimMessage{givenUp}.code(), 4508);
    giveUp.hasConnect = false;
    sim.Load(giveUp);
    // The corporate manager made his self-trade-prevention choice at an earlier logon.
    SetValue(kProduct + QStringLiteral("\\User Settings\\CD\\1007"),
             QStringLiteral("STP Default Value"), QStringLiteral("0"));
    auto* logon = dynamic_cast<CLogon*>(CMDIChildView::InSlot(kWndLogon, 0));
    ASSERT_NE(logon, nullptr);
    ASSERT_NO_FATAL_FAILURE(LogOn(logon, "1007", "Corp#Mgr"));
    ASSERT_EQ(session.m_nUserType, kUserCorpMgr);
    sim.SendToClients(givenUp);
    GiveUpRecord stored{};
    const auto storedStatus = [&] {
        stored = {};
        return gLocalDB->ReadGiveUpInfo(1, GiveUpKeyOf(kGiveUpRoadOrder, kGiveUpRoadTrade),
                                        &stored) == 0
                   ? stored.status
                   : '\0';
    };
    ASSERT_TRUE(wintest::PumpUntil([&] { return storedStatus() != '\0'; }, 20000))
        << sim.Log().join(QLatin1Char('\n')).toStdString();

    app->MainFrame()->activateWindow();
    ASSERT_TRUE(wintest::PumpUntil(
        [this] { return QApplication::activeWindow() == app->MainFrame(); }, 10000));
    // The dialog is modal: what is done in it is done inside its own loop.
    QString shownTrade;
    int rows = -1;
    bool approved = false;
    // The command opens the dialog after work of its own that may take events: the timer looks
    // for the dialog until it runs modal.
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CGiveUpTrdDlg*>(QApplication::activeModalWidget());
        if (!dialog) return;
        poll.stop();
        wintest::PumpUntil([&] { return dialog->List()->topLevelItemCount() > 0; }, 10000);
        QTreeWidget* list = dialog->List();
        rows = list->topLevelItemCount();
        if (rows > 0) {
            shownTrade = list->topLevelItem(0)->text(0);
            list->setCurrentItem(list->topLevelItem(0));
            dialog->UpdateActionButtons();
            if (auto* approve = dialog->findChild<QAbstractButton*>(
                    win::DialogItemName(CGiveUpTrdDlg::kIdApprove));
                approve && approve->isEnabled())
                approve->click();
            approved = wintest::PumpUntil(
                [&] { return storedStatus() == 'A' && dialog->StatusText().isEmpty(); }, 20000);
        }
        SaveGrab(dialog->grab().toImage(), "giveup-1-approved.png");
        if (auto* exit =
                dialog->findChild<QAbstractButton*>(win::DialogItemName(CGiveUpTrdDlg::kIdExit)))
            exit->click();
        if (dialog->isVisible()) dialog->done(QDialog::Rejected);
    });
    poll.start();
    QTest::keyClick(app->MainFrame()->windowHandle(), Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(
        wintest::PumpUntil([] { return QApplication::activeModalWidget() == nullptr; }, 30000));

    EXPECT_EQ(rows, 1);
    EXPECT_EQ(shownTrade, QString::number(kGiveUpRoadTrade));
    EXPECT_TRUE(approved) << sim.Log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Requests(4500), 1);
    EXPECT_TRUE(sim.Mismatches().isEmpty()) << sim.Mismatches().join('\n').toStdString();
}
