// The online backup end to end: after the main road's order is confirmed (2073) and filled
// (2222), the dealer opens the Online Backup dialog with its command (7017), chooses orders and
// trades and runs two timed backups: the backup files hold the order's and the trade's lines,
// each once, the second run adding nothing the first wrote.

#include "platform/fs/FileOps.h"
#include "platform/win/DialogItems.h"
#include "posttrade/OnlineBackupDlg.h"
#include "services/ExchangeTime.h"
#include "tests/app/MainRoadFixture.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>

using namespace roadtest;

namespace {

// Drives the dialog through its own controls, then reads the results back from disk. The fixture's
// run supplies the order and trade, and the routed command opens the window. List selection, check
// boxes, folder and times must all be set before the start button is clicked. Each pass of the
// loop then calls the timer handler directly, so no pass waits out the one-minute interval.
class OnlineBackupRoadTest : public MainRoadTest {};

// Returns null while no such dialog exists, which lets the caller poll it until the command has
// taken effect.
COnlineBackupDlg* OpenBackupDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<COnlineBackupDlg*>(w)) return dialog;
    return nullptr;
}

} // namespace

TEST_F(OnlineBackupRoadTest, TwoTimedRunsWriteTheDaysOrderAndTradeOnce) {
    ASSERT_NO_FATAL_FAILURE(Run(Start::Logon));
    app->MainFrame()->RouteCommand(Cmd::OnlineBackup);
    COnlineBackupDlg* dialog = nullptr;
    ASSERT_TRUE(
        wintest::PumpUntil([&] { return (dialog = OpenBackupDialog()) != nullptr; }, 10000));
    ASSERT_TRUE(dialog->isVisible());
    // findChild gives null for an unknown id, and the casts below do not check for it.
    const auto item = [dialog](int id) {
        return dialog->findChild<QWidget*>(win::DialogItemName(id));
    };
    auto* categories = static_cast<QListWidget*>(item(COnlineBackupDlg::IdCategories));
    // Both categories share the same five check boxes, so the list selection must come before the
    // clicks. A click toggles, so the result depends on each box's state at that moment.
    for (const char* name : {"Order", "Trade"}) {
        categories->setCurrentItem(
            categories->findItems(QLatin1String(name), Qt::MatchExactly).front());
        static_cast<QCheckBox*>(item(COnlineBackupDlg::IdCategoryCheck))->click();
        for (int id : {COnlineBackupDlg::IdOpenBuy, COnlineBackupDlg::IdCloseBuy,
                       COnlineBackupDlg::IdOpenSell, COnlineBackupDlg::IdCloseSell})
            static_cast<QCheckBox*>(item(id))->click();
    }
    ASSERT_EQ(zfs::CreateFolder(QStringLiteral("D:\\backup")), 0);
    static_cast<QLineEdit*>(item(COnlineBackupDlg::IdDirectory))
        ->setText(QStringLiteral("D:\\backup"));
    static_cast<QLineEdit*>(item(COnlineBackupDlg::IdStartTime))->setText(QStringLiteral("00:00"));
    static_cast<QCheckBox*>(item(COnlineBackupDlg::IdTimedBackup))->click();
    static_cast<QTimeEdit*>(item(COnlineBackupDlg::IdInterval))->setTime(QTime(0, 1));
    static_cast<QPushButton*>(item(COnlineBackupDlg::IdStartStop))->click();
    ASSERT_TRUE(dialog->TimerRunning()) << dialog->StatusText().toStdString();

    // A file that cannot be opened reads as empty, so the counts below fail with 0.
    const auto file = [](const char* name) {
        QFile f(zfs::NativePath(QStringLiteral("D:\\backup\\") + QLatin1String(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    for (int run = 0; run < 2; ++run) {
        // Ticks are a minute apart: each takes the seconds before its own.
        const qint64 second = ExchangeTime::NowUnix();
        // An order stamped in second 100 is missed by a tick at 100, which stops at 99; a tick at
        // 101 takes it.
        ASSERT_TRUE(wintest::PumpUntil([&] { return ExchangeTime::NowUnix() > second; }, 5000));
        dialog->OnTimer();
        // Only the second run may leave the status empty.
        EXPECT_TRUE(dialog->StatusText().startsWith(QStringLiteral("Last Backup taken at")) ||
                    (run == 1 && dialog->StatusText().isEmpty()))
            << run << ' ' << dialog->StatusText().toStdString();
        const QByteArray orders = file("ORDERCD.TXT");
        const QByteArray trades = file("TRADECD.TXT");
        EXPECT_EQ(orders.count("1100000000000001,"), 1) << run << orders.constData();
        // One line ending means one line: a repeated append would give 2, an emptied file 0.
        EXPECT_EQ(orders.count("\r\n"), 1) << run << orders.constData();
        EXPECT_EQ(trades.count("\r\n"), 1) << run << trades.constData();
        EXPECT_TRUE(trades.contains(",1100000000000001,")) << run << trades.constData();
    }
    static_cast<QPushButton*>(item(COnlineBackupDlg::IdStartStop))->click();
    EXPECT_FALSE(dialog->TimerRunning());
}
