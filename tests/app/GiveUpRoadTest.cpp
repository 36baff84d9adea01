// Trades given up to the member against the program as main() puts it together: the market's
// give-up trades of the day come in the day's messages, and the exchange reports one more (4508)
// to the corporate manager's station once he has logged on; Ctrl+G, typed into the main frame as
// the window system delivers it, opens the Give up Trades dialog, which shows them; Approve sends
// the approval (4500) of the market's first and the market's confirmation (4502) leaves the stored
// trade approved; the Offline Print dialog then prints the stored give-up on the default printer's
// queue, here a file sink.

#include "localdb/GiveUpRecords.h"
#include "platform/win/DialogItems.h"
#include "posttrade/GiveUpTrdDlg.h"
#include "reports/OfflinePrintDlg.h"
#include "responses/GiveUpMessages.h"
#include "services/GlobalHandler.h"
#include "tests/app/MainRoadFixture.h"
#include "tests/app/SlipFileSink.h"

#include <QAbstractButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <QtTest/qtestkeyboard.h>

using namespace roadtest;

namespace {

class GiveUpRoadTest : public MainRoadTest {
protected:
    void TearDown() override {
        CPrinterDC::SetSpoolerMaker({});
        MainRoadTest::TearDown();
    }
};

} // namespace

TEST_F(GiveUpRoadTest, CtrlGShowsTheGivenUpTradeAndApproveSendsItsApproval) {
    const QString sink = root() + QStringLiteral("/printer");
    ASSERT_TRUE(QDir().mkpath(sink));
    CPrinterDC::SetSpoolerMaker(
        [sink]() -> std::unique_ptr<CRawSpooler> { return std::make_unique<SlipFileSink>(sink); });
    Scenario giveUp;
    QString error;
    ASSERT_TRUE(giveUp.LoadFile(SourcePath("tools/hostsim/scenarios/give-up.txt"), &error))
        << error.toStdString();
    // The host reports the trade to the signed-on station: it is sent after the logon.
    ASSERT_TRUE(giveUp.hasConnect);
    const QByteArray givenUp = giveUp.connect.replies.value(0).bytes;
    ASSERT_EQ(SimMessage{givenUp}.code(), 4508);
    giveUp.hasConnect = false;
    // The approval sent is of the market's trade, not of the reported one.
    giveUp.expected.remove(4500);
    sim.Load(giveUp);
    // The market's first give-up trade of the day: a buy of a lot of its first moving option.
    const QByteArray first = sim.Market().DayMessages(0).value(0).message.bytes;
    ASSERT_EQ(first.size(), 210);
    const double giveUpOrder = SimWire::GetDouble(first, 40);
    const int32_t giveUpTrade = SimWire::Get32(first, 96);
    // The corporate manager made his self-trade-prevention choice at an earlier logon.
    SetValue(kProduct + QStringLiteral("\\User Settings\\CD\\1007"),
             QStringLiteral("STP Default Value"), QStringLiteral("0"));
    auto* logon = dynamic_cast<CLogon*>(CMDIChildView::InSlot(kWndLogon, 0));
    ASSERT_NE(logon, nullptr);
    ASSERT_NO_FATAL_FAILURE(LogOn(logon, "1007", "Corp#Mgr"));
    ASSERT_EQ(session.m_nUserType, kUserCorpMgr);
    sim.SendToClients(givenUp);
    const auto statusOf = [&](double order, int32_t trade) {
        GiveUpRecord stored{};
        return gLocalDB->ReadGiveUpInfo(1, GiveUpKeyOf(order, trade), &stored) == 0 ? stored.status
                                                                                    : '\0';
    };
    const auto storedStatus = [&] { return statusOf(giveUpOrder, giveUpTrade); };
    const double reportedOrder = SimWire::GetDouble(givenUp, 40);
    const int32_t reportedTrade = SimWire::Get32(givenUp, 96);
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return storedStatus() != '\0' && statusOf(reportedOrder, reportedTrade) != '\0'; },
        20000))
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
        // The day's two of the download, beside the trade reported after the logon.
        const QList<QTreeWidgetItem*> found =
            list->findItems(QString::number(giveUpTrade), Qt::MatchExactly, 0);
        if (!found.isEmpty()) {
            shownTrade = found.first()->text(0);
            list->setCurrentItem(found.first());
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

    EXPECT_EQ(rows, 3);
    EXPECT_EQ(shownTrade, QString::number(giveUpTrade));
    EXPECT_TRUE(approved) << sim.Log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Requests(4500), 1);
    EXPECT_TRUE(sim.Mismatches().isEmpty()) << sim.Mismatches().join('\n').toStdString();

    // The approved give-up, printed again from the store.
    app->MainFrame()->RouteCommand(Cmd::OfflinePrint);
    COfflinePrintDlg* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<COfflinePrintDlg*>(w)) dialog = found;
    ASSERT_TRUE(dialog);
    const auto item = [dialog](int id) {
        return dialog->findChild<QAbstractButton*>(win::DialogItemName(id));
    };
    item(COfflinePrintDlg::kIdGiveUp)->click();
    item(COfflinePrintDlg::kIdOneLine)->click();
    item(COfflinePrintDlg::kIdStart)->click();
    ASSERT_TRUE(wintest::PumpUntil([&] { return !SlipSinkJobs(sink).isEmpty(); }, 10000));
    const QList<QByteArray> jobs = SlipSinkJobs(sink);
    ASSERT_EQ(jobs.size(), 1);
    QByteArray today;
    gHandler.FormatHostDate(0, today);
    static const QRegularExpression time(QStringLiteral("\\d\\d:\\d\\d:\\d\\d"));
    const QString slip = QString::fromLatin1(jobs[0])
                             .replace(QString::fromLatin1(today), QStringLiteral("DDMMMYYYY"))
                             .replace(time, QStringLiteral("HH:MM:SS"));
    // The option's premium as the market priced it when it opened.
    const double premium = SimWire::Get32(first, 104) * 1e-7;
    EXPECT_EQ(
        slip.toStdString(),
        QStringLiteral("\n\rGIVEUP TRADE APPROVAL CONFIRMATION SLIP Trade No: %1 OPEN UNCOVERED "
                       "Bought\n\r"
                       "\rQty: 1000 in OPTCUR USDINR 01JAN2027 81.5000000 CE @ Price: %2 "
                       "Amt:%3 for \n\r"
                       "\rCLI Participant:P0001 at:HH:MM:SS on DDMMMYYYY\n\r"
                       "\rOrder Number:%4 Remarks:\n\r")
            .arg(giveUpTrade)
            .arg(premium, 0, 'f', 7)
            .arg(premium * 1000 * 1000, 0, 'f', 2)
            .arg(giveUpOrder, 0, 'f', 0)
            .toStdString());
    dialog->close();
}
