// The host inquiries a dealer opens now and then, from their keys on the market watch's selected
// future, against the simulated exchange: the Active Security List (Ctrl+S) of what its market
// traded, and from scenarios/periphery-inquiries.txt the market movement (Shift+F10) from two pages, the
// liquidity schedule (Shift+PgDn) with the opening row of a contract in status 1, and the
// auctions (Shift+F11) with a status change.

#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "quotes/ActiveSec.h"
#include "quotes/AucInquiry.h"
#include "quotes/LiquidityScheduleDlg.h"
#include "quotes/MarketMovementDlg.h"
#include "tests/app/MainRoadFixture.h"
#include "tests/hostsim/SimClient.h"

#include <QTimer>
#include <QTreeWidget>

using namespace roadtest;

namespace {

class PeripheryInquiriesRoadTest : public MainRoadTest {};

template <class W> W* ShownWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<W*>(w); found && w->isVisible()) return found;
    return nullptr;
}

} // namespace

TEST_F(PeripheryInquiriesRoadTest, EachWindowFillsFromItsKey) {
    auto* logon = dynamic_cast<CLogon*>(CMDIChildView::InSlot(kWndLogon, 0));
    ASSERT_NE(logon, nullptr);
    ASSERT_NO_FATAL_FAILURE(LogOn(logon));
    CGGrid* grid = SelectFutureRow();
    ASSERT_NE(grid, nullptr);
    const std::string log = "";

    // The dealer buys a lot of the future at its offer from his own station: the market's one
    // trade of the day.
    SimClient station;
    ASSERT_TRUE(station.Connect(sim.InteractivePort()));
    ASSERT_TRUE(station.Receive(1));
    station.Send(OrderRequest(kRoadFuture, 1, sim.Market().Picture(kRoadFuture)->sellPrice));
    ASSERT_TRUE(station.Receive(4)); // requested, confirmed, traded, and an invitation

    // Ctrl+S: the contract that traded, with the market's figures of it.
    Key(grid, Qt::Key_S, Qt::ControlModifier);
    CActiveSec* active = nullptr;
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            active = ShownWindow<CActiveSec>();
            return active && active->Page() && active->Page()->List()->topLevelItemCount() == 1;
        },
        20000))
        << sim.Log().join(QLatin1Char('\n')).toStdString();
    const QTreeWidgetItem* traded = active->Page()->List()->topLevelItem(0);
    EXPECT_EQ(traded->text(1), QStringLiteral("USDINR"));
    EXPECT_EQ(traded->text(2), QStringLiteral("01JAN2027"));
    EXPECT_EQ(traded->text(5).trimmed(), QStringLiteral("82352.50")); // 1000 at 82.3525
    EXPECT_EQ(traded->text(6).trimmed(), QStringLiteral("1000"));
    EXPECT_EQ(traded->text(9), kRoadOffer); // the day's high
    active->resize(1000, 330);
    SaveGrab(active->grab().toImage(), "road-active-security-list.png");
    active->close();

    // Shift+PgDn: the selected future's schedule, eleven rows a side.
    grid->setFocus();
    Key(grid, Qt::Key_PageDown, Qt::ShiftModifier);
    CLiquidityScheduleDlg* schedule = nullptr;
    ASSERT_TRUE(wintest::PumpUntil([&] { return (schedule = ShownWindow<CLiquidityScheduleDlg>()); },
                                   10000));
    schedule->OnRefresh();
    ASSERT_TRUE(wintest::PumpUntil([&] { return schedule->HasData(); }, 20000))
        << schedule->StatusText().toStdString();
    EXPECT_EQ(schedule->List(true)->topLevelItemCount(), 11);
    EXPECT_EQ(schedule->List(true)->topLevelItem(0)->text(0).trimmed(), QStringLiteral("ATO"));
    EXPECT_EQ(schedule->Text(CLiquidityScheduleDlg::kIdTotalSell), QStringLiteral("3120"));
    schedule->resize(760, 430);
    SaveGrab(schedule->grab().toImage(), "road-liquidity-schedule.png");
    schedule->close();

    // Shift+F11: all auctions, then auction 2 changes its status.
    grid->setFocus();
    Key(grid, Qt::Key_F11, Qt::ShiftModifier);
    CAucInquiry* auctions = nullptr;
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            auctions = dynamic_cast<CAucInquiry*>(CMDIChildView::InSlot(kWndAucInquiry, 0));
            return auctions && auctions->isVisible();
        },
        10000));
    auctions->Field(CComInquiryWnd::kSymbolField)->setText(QString());
    ASSERT_EQ(auctions->Submit(), 1);
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return auctions->ResultsShown() && auctions->Grid()->GetItemText(1, 1) == "C"; },
        20000))
        << auctions->Status().toStdString();
    EXPECT_EQ(auctions->RecordsShown(), 3);
    EXPECT_EQ(auctions->Grid()->GetItemText(0, 6), QStringLiteral("ATA"));
    Grab("road-auction-inquiry.png");
    auctions->CloseView();

    // Shift+F10, modal: two pages of the selected future's day.
    bool seen = false;
    QTimer::singleShot(0, [&] {
        CMarketMovementDlg* movement = nullptr;
        if (wintest::PumpUntil([&] { return (movement = ShownWindow<CMarketMovementDlg>()); },
                               10000)) {
            movement->OnSearch();
            seen = wintest::PumpUntil(
                [&] { return !movement->IsPending() && movement->List()->topLevelItemCount() == 8; },
                20000);
            EXPECT_EQ(movement->ValueText(CMarketMovementDlg::kIdTotalTraded), QStringLiteral("620"));
            movement->resize(700, 480);
            SaveGrab(movement->grab().toImage(), "road-market-movement.png");
            movement->accept();
        }
    });
    grid->setFocus();
    Key(grid, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(seen);
    EXPECT_EQ(Requests(1100), 1);
    EXPECT_TRUE(sim.Mismatches().isEmpty());
}
