// The host inquiries a dealer opens now and then, from their keys on the market watch's selected
// future, against the run command's exchange, each answered from its one market: the Active
// Security List (Ctrl+S) of what it traded, the Market By Order (F5) of an auction it does not
// hold, the liquidity schedule (Shift+PgDn) of the orders of its book and picture with the opening
// row of a contract in status 1, the auctions (Shift+F11) of a market that holds none, and the
// market movement (Shift+F10) of the future's day.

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

// The first window of a kind, once it shows.
template <class W> W* ShownInSlot(int kind) {
    auto* found = dynamic_cast<W*>(CMDIChildView::InSlot(kind, 0));
    return found && found->isVisible() ? found : nullptr;
}

} // namespace

TEST_F(PeripheryInquiriesRoadTest, EachWindowFillsFromItsKey) {
    auto* logon = dynamic_cast<CLogon*>(CMDIChildView::InSlot(kWndLogon, 0));
    ASSERT_NE(logon, nullptr);
    ASSERT_NO_FATAL_FAILURE(LogOn(logon));
    CGGrid* grid = SelectFutureRow();
    ASSERT_NE(grid, nullptr);
    const std::string log = "";

    // From his own station the dealer bids 2000 at 82.3500, between the bid and the offer, and
    // buys a lot of the future at its offer: the market's one trade of the day.
    SimClient station;
    ASSERT_TRUE(station.Connect(sim.InteractivePort()));
    ASSERT_TRUE(station.Receive(1));
    station.Send(OrderRequest(kRoadFuture, 1, 823500000, 2000));
    ASSERT_TRUE(station.Receive(3)); // requested, confirmed, and an invitation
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
    EXPECT_EQ(traded->text(5).trimmed(), QStringLiteral("82352500.00")); // 1000 lots at 82.3525
    EXPECT_EQ(traded->text(6).trimmed(), QStringLiteral("1000"));
    EXPECT_EQ(traded->text(9), kRoadOffer); // the day's high
    active->resize(1000, 330);
    SaveGrab(active->grab().toImage(), "road-active-security-list.png");
    active->close();

    // F5, the future typed: the market by order asks the auction book; the market holds no
    // auctions, and says so.
    grid->setFocus();
    Key(grid, Qt::Key_F5);
    CComInquiryWnd* criteria = nullptr;
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return (criteria = ShownInSlot<CComInquiryWnd>(kWndComInquiry)); }, 10000));
    criteria->Field(CComInquiryWnd::kInstrumentField)->setText(QStringLiteral("FUTCUR"));
    criteria->Field(CComInquiryWnd::kSymbolField)->setText(QStringLiteral("USDINR"));
    criteria->Field(CComInquiryWnd::kExpiryField)->setText(QStringLiteral("01JAN2027"));
    ASSERT_EQ(criteria->Submit(), 1) << criteria->StatusText().toStdString();
    ASSERT_TRUE(
        wintest::PumpUntil([&] { return criteria->StatusText() == "No valid Auction."; }, 20000))
        << criteria->StatusText().toStdString() << '\n'
        << sim.Log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Requests(1010), 1);
    Grab("road-market-by-order.png");
    criteria->CloseView();

    // Shift+PgDn: the selected future's schedule, eleven rows a side: the opening row (no orders
    // wait for the open), then ranges of ten ticks from the best price.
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
    const QTreeWidgetItem* nearest = schedule->List(true)->topLevelItem(1);
    EXPECT_TRUE(nearest->text(0).contains(QStringLiteral("82.3275")))
        << nearest->text(0).toStdString();
    EXPECT_TRUE(nearest->text(0).contains(QStringLiteral("82.3500")))
        << nearest->text(0).toStdString();
    EXPECT_EQ(nearest->text(1), QStringLiteral("16")); // the dealer's and the picture's 15
    EXPECT_EQ(nearest->text(2), QStringLiteral("17000"));
    EXPECT_EQ(schedule->Text(CLiquidityScheduleDlg::kIdTotalBuy), QStringLiteral("17000"));
    EXPECT_EQ(schedule->Text(CLiquidityScheduleDlg::kIdTotalSell), QStringLiteral("15000"));
    schedule->resize(760, 430);
    SaveGrab(schedule->grab().toImage(), "road-liquidity-schedule.png");
    schedule->close();

    // Shift+F11: all auctions; the market holds none.
    grid->setFocus();
    Key(grid, Qt::Key_F11, Qt::ShiftModifier);
    CAucInquiry* auctions = nullptr;
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return (auctions = ShownInSlot<CAucInquiry>(kWndAucInquiry)); }, 10000));
    auctions->Field(CComInquiryWnd::kSymbolField)->setText(QString());
    ASSERT_EQ(auctions->Submit(), 1);
    ASSERT_TRUE(
        wintest::PumpUntil([&] { return auctions->Status() == "No valid Auction."; }, 20000))
        << auctions->Status().toStdString();
    EXPECT_EQ(Requests(1090), 1);
    EXPECT_FALSE(auctions->ResultsShown());
    Grab("road-auction-inquiry.png");
    auctions->CloseView();

    // Shift+F10, modal: the selected future's day, its quarter of an hour with the two orders.
    bool seen = false;
    QTimer::singleShot(0, [&] {
        CMarketMovementDlg* movement = nullptr;
        if (wintest::PumpUntil([&] { return (movement = ShownWindow<CMarketMovementDlg>()); },
                               10000)) {
            movement->OnSearch();
            seen = wintest::PumpUntil(
                [&] {
                    return !movement->IsPending() && movement->List()->topLevelItemCount() == 1;
                },
                20000);
            EXPECT_EQ(movement->ValueText(CMarketMovementDlg::kIdTotalTraded),
                      QStringLiteral("1000"));
            EXPECT_EQ(movement->ValueText(CMarketMovementDlg::kIdTotalBuy), QStringLiteral("3000"));
            EXPECT_EQ(movement->ValueText(CMarketMovementDlg::kIdLast), kRoadOffer);
            EXPECT_EQ(movement->ValueText(CMarketMovementDlg::kIdOpen), QStringLiteral("82.3500"));
            const QTreeWidgetItem* quarter = movement->List()->topLevelItem(0);
            EXPECT_EQ(quarter->text(3), QStringLiteral("1000"));
            EXPECT_EQ(quarter->text(6), kRoadOffer);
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
