// The main road end to end, through the program as main() puts it together and the exchange
// simulator as the README's run command starts it (the scenarios of its list and the logon
// script):
// the dealer logs on, a market-watch row of the USDINR future moves with the exchange's
// broadcast, F1 on that row opens the order window, the keypad Enter validates and the right
// Ctrl sends the order; the exchange's confirmation (2073) and trade (2222) become the order's
// records, lines of the message window and the traded totals of the market watch. A grab of
// the main frame is taken at each step (saved under $ZOVA_GRAB_DIR when it is set).

#include "controls/GLabel.h"
#include "inquiry/SpdOutOrdDetails.h"
#include "inquiry/SpreadInquiryTasks.h"
#include "localdb/AssetRecords.h"
#include "localdb/SpreadOrderRecords.h"
#include "orders/MultiLegOrderWindow.h"
#include "platform/win/DialogItems.h"
#include "positions/NetPosSheet.h"
#include "quotes/SecurityDescriptorWnd.h"
#include "quotes/SnapQuote.h"
#include "tests/app/MainRoadFixture.h"
#include "tests/hostsim/SimClient.h"
#include "tests/platform/WinTestSupport.h"

#include <QListWidget>
#include <QPushButton>
#include <QTimer>

using namespace roadtest;

void roadtest::MainRoadTest::Run(Start start) {
    // The start made the one print view, a hidden child of the main frame.
    ASSERT_NE(CPrintView::GetPrintView(), nullptr);
    EXPECT_EQ(CPrintView::GetPrintView()->parentWidget(), app->MainFrame());
    EXPECT_FALSE(CPrintView::GetPrintView()->isVisible());

    auto* logon = dynamic_cast<CLogon*>(CMDIChildView::InSlot(kWndLogon, 0));
    ASSERT_NE(logon, nullptr);
    if (start == Start::Upload) {
        ASSERT_NO_FATAL_FAILURE(UploadMasterFiles(logon));
    }
    ASSERT_NO_FATAL_FAILURE(LogOn(logon));
    const auto* messages =
        dynamic_cast<const CMessageWindow*>(CMDIChildView::InSlot(kWndMessage, 0));
    ASSERT_NE(messages, nullptr);

    // The future's row in the logon's market watch, moved by the exchange's broadcast.
    auto* watch = dynamic_cast<CMarketWatch*>(CMDIChildView::InSlot(kWndMarketWatch, 0));
    ASSERT_NE(watch, nullptr);
    ASSERT_NE(AddFutureRow(), nullptr);
    CGGrid* grid = watch->GetGrid();
    ASSERT_NO_FATAL_FAILURE(BroadcastPicture(grid));
    // The main frame is the active window again, as the desktop makes it once the logon's
    // progress box has gone; the dealer is in the market watch, on the row.
    app->MainFrame()->activateWindow();
    ASSERT_TRUE(wintest::PumpUntil(
        [this] { return QApplication::activeWindow() == app->MainFrame(); }, 10000));
    grid->SelectRow(0, 1);
    grid->setFocus();
    Grab("2-market-watch.png");

    // F1 on the row: the order window, on top, with the row's contract and best offer.
    Key(grid, Qt::Key_F1);
    auto* order = dynamic_cast<COrderWindow*>(CMDIChildView::InSlot(kWndOrder, 0));
    ASSERT_NE(order, nullptr);
    ASSERT_TRUE(wintest::PumpUntil([&] { return order->isVisible(); }, 10000));
    // Above the market watch: later children of the area stand higher.
    const QObjectList& stacked = order->GetFrame()->parentWidget()->children();
    EXPECT_GT(stacked.indexOf(order->GetFrame()), stacked.indexOf(watch->GetFrame()));
    EXPECT_EQ(order->FieldText(COrderWindow::kSymbol), "USDINR");
    EXPECT_EQ(order->FieldText(COrderWindow::kPriceWhole) + '.' +
                  order->FieldText(COrderWindow::kPriceDecimals),
              kRoadOffer);
    // One lot; the keypad Enter validates, the right-hand Ctrl sends.
    order->Field(COrderWindow::kQuantity)->setText(QStringLiteral("1000"));
    Grab("3-order-window.png");
    Key(order->Field(COrderWindow::kQuantity), Qt::Key_Enter, Qt::KeypadModifier);
    Grab("4-order-awaiting-confirmation.png");
    ASSERT_EQ(order->GetStepState(), AwaitingConfirm);
    Key(order, Qt::Key_Control, Qt::ControlModifier, win::X11_KEYCODE_RIGHT_CONTROL);

    // The exchange confirms the order and fills it whole: the market watch shows the dealer's
    // bought quantity.
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return grid->GetItemText(0, MW::Col::UserBuyQty) == "1000"; }, 20000))
        << sim.Log().join(QLatin1Char('\n')).toStdString();
    int orders = 0;
    for (const SimRequest& r : sim.Requests())
        orders += r.code == 2000 ? 1 : 0;
    EXPECT_EQ(orders, 1);

    // Each record shows two lines, newest first: the trade, then the confirmation (a note the
    // program makes meanwhile, such as the one about slips without a printer, may stand above).
    const CMessageRing& ring = messages->Ring();
    const auto lines = [&ring] {
        QStringList out;
        for (int i = 0; i < ring.Count(); ++i)
            out << QString::fromLatin1(ring.Line(i));
        return out;
    };
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return !lines().filter(QStringLiteral("TRD : BOUGHT")).isEmpty(); }, 10000))
        << lines().join('\n').toStdString();
    const QStringList shown = lines();
    qsizetype trade = 0;
    while (trade < shown.size() && !shown[trade].contains(QStringLiteral("TRD : BOUGHT")))
        ++trade;
    ASSERT_GE(trade, 1) << shown.join('\n').toStdString();
    ASSERT_GE(shown.size(), trade + 3) << shown.join('\n').toStdString();
    EXPECT_TRUE(shown[trade].contains(QStringLiteral("TRD : BOUGHT for Ord 1100000000000001")))
        << shown.join('\n').toStdString();
    EXPECT_TRUE(shown[trade + 1].contains(QStringLiteral("at 82.3525 DAY")))
        << shown[trade + 1].toStdString();
    EXPECT_TRUE(shown[trade + 1].contains(QStringLiteral("CONFIRMED")))
        << shown[trade + 1].toStdString();
    EXPECT_TRUE(shown[trade + 2].contains(QStringLiteral("ORDER 1100000000000001")))
        << shown[trade + 2].toStdString();
    // The trade's price takes the decimals of its contract, which the contract master file
    // gives; a contract known only from the host's stream is shown with the default seven.
    EXPECT_TRUE(shown[trade - 1].contains(start == Start::Upload
                                              ? QStringLiteral("1000 at 82.3525 Amt")
                                              : QStringLiteral("1000 at 82.3525000 Amt")))
        << shown[trade - 1].toStdString();

    // The order's current record is the traded one.
    const OrderTradeIndexB key = CurrentOrderKey(1100000000000001.0);
    OrderTradeRecord current{};
    ASSERT_EQ(gLocalDB->GetOrdTrdByIndexB(&key, &current, kMarketCD), 0);
    EXPECT_EQ(current.iOrderTradeStatus, OrderKind::kFullyTraded);
    EXPECT_EQ(current.lTotalVolRemaining, 0);
    EXPECT_EQ(current.lVolume, 1000);
    // The order and trade logs shown since the logon take the live answers: the filled order
    // leaves the order log and its trade is in the trade log, once, without a refresh.
    const auto* orderLog =
        dynamic_cast<const COutstandingVListWnd*>(CMDIChildView::InSlot(kWndOutstandingVList, 0));
    const auto* tradeLog =
        dynamic_cast<const CPrevTradesVListWnd*>(CMDIChildView::InSlot(kWndPrevTradesVList, 0));
    ASSERT_NE(orderLog, nullptr);
    ASSERT_NE(tradeLog, nullptr);
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            const OrderLogRow* row =
                orderLog->Book() ? orderLog->Book()->Lookup(1100000000000001.0) : nullptr;
            return tradeLog->DisplaySize() == 1 && row && row->Hidden == 1 &&
                   orderLog->DisplaySize() == 0;
        },
        10000))
        << "order log rows " << orderLog->DisplaySize() << ", trade log rows "
        << tradeLog->DisplaySize();
    EXPECT_EQ(orderLog->DisplaySize(), 0);
    EXPECT_EQ(tradeLog->Book().Count(), 1u);
    Grab("5-confirmed-and-traded.png");
    // No box: the instruments are looked for once the logon's reference data is in.
    EXPECT_TRUE(boxes->Boxes().empty()) << boxes->Boxes()[0].text.toStdString();
}

TEST_F(MainRoadTest, LogonPricesAnOrderItsConfirmationAndItsTrade) {
    Run(Start::Logon);
}

// The same road with both links of the profile over X.25, through the simulator's XOT peer: the
// logon, the order and its answers travel on the interactive circuit, the picture that fills the
// market watch on the broadcast circuit. In a process of its own, as a fresh start of the
// program.
class X25RoadTest : public MainRoadTest {
protected:
    X25RoadTest() { x25Links = true; }
};

TEST_F(X25RoadTest, BothLinksOverXotFillTheMarketWatchAndAnswerTheOrder) {
    ASSERT_NO_FATAL_FAILURE(Run(Start::Logon));
    auto* watch = dynamic_cast<CMarketWatch*>(CMDIChildView::InSlot(kWndMarketWatch, 0));
    ASSERT_NE(watch, nullptr);
    SaveGrab(watch->GetFrame()->grab().toImage(), "x25-market-watch.png");
    // The program called the host's interactive address and the broadcast's from its own, each
    // with the profile's call data; it never reached for the TCP gateway.
    QStringList calls;
    for (const SimX25Call& call : sim.X25Calls())
        calls << QString::fromLatin1(call.called + ' ' + call.calling + ' ' + call.userData);
    const std::string made = calls.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(calls.contains(QStringLiteral("40020001 40010001 ZOVA_CD"))) << made;
    EXPECT_TRUE(calls.contains(QStringLiteral("40030001 40010001 CD"))) << made;
    EXPECT_FALSE(sim.Log().contains(QStringLiteral("connect")));
    EXPECT_TRUE(sim.ProtocolErrors().isEmpty())
        << sim.ProtocolErrors().join(QStringLiteral(", ")).toStdString();
}

// F6 on the future's row asks the exchange at once for the row's market by price (1020), as the
// run command's dealer has "Disable Inquiry" on; its answer (1021) fills a market-by-price window.
// The exchange's broadcasts of the contract's depth (7200, 7208) and status (7305) then move and
// colour its cells.
// In a process of its own, as a fresh start of the program.
class DepthRoadTest : public MainRoadTest {};

TEST_F(DepthRoadTest, F6ShowsTheRowsDepthAndTheBroadcastMovesIt) {
    auto* logon = dynamic_cast<CLogon*>(CMDIChildView::InSlot(kWndLogon, 0));
    ASSERT_NE(logon, nullptr);
    ASSERT_NO_FATAL_FAILURE(LogOn(logon));
    CGGrid* grid = AddFutureRow();
    ASSERT_NE(grid, nullptr);
    app->MainFrame()->activateWindow();
    ASSERT_TRUE(wintest::PumpUntil(
        [this] { return QApplication::activeWindow() == app->MainFrame(); }, 10000));
    grid->SelectRow(0, 1);
    grid->setFocus();
    Key(grid, Qt::Key_F6);

    CMBP* mbp = nullptr;
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            for (int i = 0; i < 2 && !mbp; ++i) {
                auto* view = dynamic_cast<CMBP*>(CMDIChildView::InSlot(kWndMBP, i));
                if (view && view->isVisible() &&
                    view->Grid(CMBP::kGridC)->GetItemText(0, 3) == "82.3500")
                    mbp = view;
            }
            return mbp != nullptr;
        },
        20000))
        << sim.Log().join(QLatin1Char('\n')).toStdString();
    int asked = 0;
    for (const SimRequest& r : sim.Requests())
        asked += r.code == 1020 ? 1 : 0;
    EXPECT_EQ(asked, 1);
    CGGrid* buy = mbp->Grid(CMBP::kBuyGrid);
    CGGrid* sell = mbp->Grid(CMBP::kSellGrid);
    // The exchange's picture of the future: a lot a side, a tick either side of its last price.
    EXPECT_EQ(buy->GetItemText(0, 2), kRoadBid);
    EXPECT_EQ(buy->GetItemText(0, 0), "1");
    EXPECT_EQ(sell->GetItemText(0, 0), kRoadOffer);
    EXPECT_EQ(mbp->Grid(CMBP::kGridD)->GetItemText(0, 0), " "); // no indicator yet
    Grab("6-market-by-price.png");
    SaveGrab(mbp->grab().toImage(), "6-market-by-price-window.png");

    // The broadcasts, sent again now and then: a datagram may be lost.
    Scenario depth;
    QString error;
    ASSERT_TRUE(depth.LoadFile(SourcePath("tools/hostsim/scenarios/depth-broadcasts.txt"), &error))
        << error.toStdString();
    ASSERT_TRUE(sim.StartBroadcast(kGroup, broadcastPort));
    QElapsedTimer sent;
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            if (!sent.isValid() || sent.hasExpired(200)) {
                sim.SendDatagram(depth.datagrams[0]);
                sent.start();
            }
            return mbp->Grid(CMBP::kGridC)->GetItemText(0, 0) == "S" &&
                   buy->GetItemText(0, 2) == kRoadBid;
        },
        20000));
    // Each datagram ends with the 7208's prices against the 7200's before them: the best buy
    // rises (blue), the best sell falls (blue on the sell side). The 7305 after them rewrites
    // the summary, whose values it leaves as they were.
    constexpr win::COLORREF kRise = win::RGB(0, 0, 255);
    EXPECT_EQ(buy->GetItemText(0, 1), "      300");
    EXPECT_EQ(buy->GetItemPairBkColor(0, 2), kRise);
    EXPECT_EQ(sell->GetItemText(0, 0), "82.3550");
    EXPECT_EQ(sell->GetItemPairBkColor(0, 0), kRise);
    EXPECT_EQ(mbp->Grid(CMBP::kGridC)->GetItemText(0, 3), "82.3550");
    Grab("7-market-by-price-moved.png");
    SaveGrab(mbp->grab().toImage(), "7-market-by-price-window-moved.png");
}

// The main frame's Market By Aggregate with the future's row selected opens the window on the
// row's contract, which asks at once for its best five prices (1020, answered by 1021). Each view
// the dealer then steps to with Down and sends with Enter asks the exchange for its figures
// (1680 to 1688, answered by 1681 to 1689), and the two standard views follow the exchange's
// cumulative broadcasts (7215, 7216) through the broadcast relay.
// In a process of its own, as a fresh start of the program.
class AggregateRoadTest : public MainRoadTest {};

TEST_F(AggregateRoadTest, EachViewShowsTheExchangesFiguresAndTheStandardViewsMove) {
    auto* logon = dynamic_cast<CLogon*>(CMDIChildView::InSlot(kWndLogon, 0));
    ASSERT_NE(logon, nullptr);
    ASSERT_NO_FATAL_FAILURE(LogOn(logon));
    CGGrid* grid = AddFutureRow();
    ASSERT_NE(grid, nullptr);
    app->MainFrame()->activateWindow();
    ASSERT_TRUE(wintest::PumpUntil(
        [this] { return QApplication::activeWindow() == app->MainFrame(); }, 10000));
    grid->SelectRow(0, 1);
    grid->setFocus();
    app->MainFrame()->RouteCommand(Cmd::MarketByAggregate);

    auto* mba = dynamic_cast<CMBAWnd*>(CMDIChildView::InSlot(kWndMBA, 0));
    ASSERT_NE(mba, nullptr);
    CGGrid* buy = mba->Grid(CMBAWnd::kBuyGridId);
    CGGrid* sell = mba->Grid(CMBAWnd::kSellGridId);
    const auto shows = [&](CGGrid* g, int row, int column, const char* text) {
        return wintest::PumpUntil(
            [&] { return g->GetItemText(row, column) == QLatin1String(text); }, 20000);
    };
    ASSERT_TRUE(shows(buy, 0, 4, kRoadBid)) << mba->StatusText().toStdString() << "\n"
                                            << sim.Log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(mba->FieldText(CMBAWnd::kSymbolField), QStringLiteral("USDINR"));
    EXPECT_EQ(buy->GetItemText(0, 3), QStringLiteral("1000"));
    EXPECT_EQ(sell->GetItemText(0, 0), kRoadOffer);
    SaveGrab(mba->grab().toImage(), "aggregate-1-best-five.png");

    QWidget* view = mba->GetInput(CMBAWnd::kViewField);
    const auto next = [&] {
        Key(view, Qt::Key_Down);
        Key(view, Qt::Key_Return);
    };
    const auto enter = [&](int field, const char* figure) {
        static_cast<QLineEdit*>(mba->GetInput(field))->setText(QLatin1String(figure));
        Key(mba->GetInput(field), Qt::Key_Return);
    };

    // Std Cum Qty: five levels a side of the exchange's depth, a lot more at each level, then the
    // broadcast's rising best bid, its WAP coloured as risen.
    next();
    EXPECT_EQ(mba->CurrentView(), MbaView::kStdCumQty);
    ASSERT_TRUE(shows(buy, 1, 3, "3000")) << sim.Log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(buy->GetItemText(1, 4), QStringLiteral("82.3450"));
    EXPECT_EQ(buy->GetItemText(1, 2), QStringLiteral("82.3458"));
    EXPECT_EQ(sell->GetItemText(0, 0), kRoadOffer);
    EXPECT_EQ(sell->GetItemText(3, 1), QStringLiteral("10000"));
    EXPECT_EQ(sell->GetItemText(4, 1), QStringLiteral("15000"));
    Scenario moves;
    QString error;
    ASSERT_TRUE(
        moves.LoadFile(SourcePath("tools/hostsim/scenarios/aggregate-broadcasts.txt"), &error))
        << error.toStdString();
    ASSERT_EQ(moves.datagrams.size(), 2);
    ASSERT_TRUE(sim.StartBroadcast(kGroup, broadcastPort));
    const auto broadcastUntil = [&](const SimDatagram& datagram, CGGrid* g, int row, int column,
                                    const char* text) {
        QElapsedTimer sent;
        return wintest::PumpUntil(
            [&] {
                if (!sent.isValid() || sent.hasExpired(200)) {
                    sim.SendDatagram(datagram);
                    sent.start();
                }
                return g->GetItemText(row, column) == QLatin1String(text);
            },
            20000);
    };
    ASSERT_TRUE(broadcastUntil(moves.datagrams[0], buy, 0, 4, "82.3500"));
    EXPECT_EQ(buy->GetItemText(0, 3), QStringLiteral("2000"));
    EXPECT_EQ(buy->GetItemPairBkColor(0, 2), win::RGB(255, 0, 0));
    SaveGrab(mba->grab().toImage(), "aggregate-2-std-cum-qty.png");

    // Std Cum Value: three levels a side, and its broadcast.
    next();
    ASSERT_TRUE(shows(buy, 2, 4, "82.3425"));
    EXPECT_TRUE(buy->GetItemText(3, 4).isEmpty());
    ASSERT_TRUE(broadcastUntil(moves.datagrams[1], buy, 0, 4, "82.3500"));

    // The user-defined views: one level of the side asked for.
    next();
    EXPECT_EQ(mba->CurrentView(), CMBAWnd::kNoView); // no figure yet: nothing sent
    enter(CMBAWnd::kCumQtyField, "3000");
    ASSERT_TRUE(shows(buy, 0, 3, "3000"));
    EXPECT_EQ(buy->GetItemText(0, 4), QStringLiteral("82.3450"));
    EXPECT_EQ(buy->GetItemText(0, 2), QStringLiteral("82.3458"));
    EXPECT_TRUE(buy->GetItemText(1, 3).isEmpty());
    SaveGrab(mba->grab().toImage(), "aggregate-5-user-cum-qty.png");
    Key(view, Qt::Key_Down);
    mba->SelectItem(CMBAWnd::kSideField, 2);
    mba->OnFieldChanged(CMBAWnd::kSideField);
    enter(CMBAWnd::kCumValueField, "247062500");
    ASSERT_TRUE(shows(sell, 0, 1, "3000"));
    EXPECT_EQ(sell->GetItemText(0, 0), QStringLiteral("82.3550"));
    Key(view, Qt::Key_Down);
    mba->SelectItem(CMBAWnd::kSideField, 1);
    mba->OnFieldChanged(CMBAWnd::kSideField);
    enter(CMBAWnd::kWapField, "82.3440");
    ASSERT_TRUE(shows(buy, 0, 3, "10000")) << mba->StatusText().toStdString();
    EXPECT_EQ(buy->GetItemText(0, 4), QStringLiteral("82.3400"));
    int asked = 0;
    for (const SimRequest& r : sim.Requests())
        asked += r.code >= 1680 && r.code <= 1688 ? 1 : 0;
    EXPECT_EQ(asked, 5);
}

// In a process of its own, as a fresh start of the program.
class UploadRoadTest : public MainRoadTest {};

TEST_F(UploadRoadTest, AfterTheUploadOfTheMasterFilesTheTradeShowsItsContractsDecimals) {
    Run(Start::Upload);
}

// The market watch's own road, in a process of its own: F4 on an empty row, the future typed in
// and Enter; the exchange's broadcast fills the row; a double click, with no order window that
// takes rows open, shows the contract's descriptor under the row; Escape hides it and F1 opens
// the order window preset from the row.
class MarketWatchRoadTest : public MainRoadTest {};

TEST_F(MarketWatchRoadTest, ATypedContractFillsFromTheBroadcastAndShowsItsDescriptor) {
    auto* logon = dynamic_cast<CLogon*>(CMDIChildView::InSlot(kWndLogon, 0));
    ASSERT_NE(logon, nullptr);
    const std::pair<int, const char*> typed[] = {{CLogonForm::kUserIdField, "1001"},
                                                 {CLogonForm::kMemberIdField, "ZOVA1"},
                                                 {CLogonForm::kPasswordField, "Dealer#1"}};
    for (const auto& [field, text] : typed)
        static_cast<QLineEdit*>(logon->GetInput(field))->setText(QLatin1String(text));
    static_cast<QAbstractButton*>(logon->GetInput(CLogon::kConfirmButton))->click();
    ASSERT_TRUE(wintest::PumpUntil(
        [this] { return session.m_bLoggedOn == 1 && session.m_bDownloadComplete == 1; }, 240000))
        << logon->StatusText().toStdString();
    auto* watch = dynamic_cast<CMarketWatch*>(CMDIChildView::InSlot(kWndMarketWatch, 0));
    ASSERT_NE(watch, nullptr);
    CGGrid* grid = watch->GetGrid();
    app->MainFrame()->activateWindow();
    ASSERT_TRUE(wintest::PumpUntil(
        [this] { return QApplication::activeWindow() == app->MainFrame(); }, 10000));
    grid->SelectRow(0, 1);
    grid->setFocus();

    // F4: the row's editors, the currency future preset; the dealer types symbol and expiry.
    ContractRecord future{};
    ASSERT_EQ(gLocalDB->GetSecRecordByToken(kRoadFuture, &future), 0);
    QByteArray expiry;
    ASSERT_TRUE(gHandler.FormatHostDate(future.expiryDate, expiry));
    Key(grid, Qt::Key_F4);
    ASSERT_TRUE(grid->IsEditing());
    EXPECT_EQ(grid->GetColumnEdit(MW::Col::Instrument)->text(), "FUTCUR");
    grid->GetColumnEdit(MW::Col::Symbol)->setText(FieldString(future.symbol));
    grid->GetColumnEdit(MW::Col::Expiry)->setText(QString::fromLatin1(expiry));
    Grab("mw-1-typing.png");
    Key(grid->GetColumnEdit(MW::Col::Expiry), Qt::Key_Return);
    ASSERT_FALSE(grid->IsEditing());
    EXPECT_EQ(watch->GetRowToken(0), kRoadFuture);

    // The exchange's picture of the future fills the row; with the asset's price known the
    // picture's carry is worked out as well.
    AssetRecord asset{};
    ASSERT_EQ(gLocalDB->ReadAssetInfo(future.assetToken, &asset), 0);
    asset.dealPrice = 823000000;
    ASSERT_EQ(gLocalDB->WriteDealPriceFromAssetBcast(asset), 0);
    ASSERT_NO_FATAL_FAILURE(BroadcastPicture(grid));
    EXPECT_EQ(grid->GetItemText(0, MW::Col::BuyPrice), kRoadBid);
    Grab("mw-2-filled.png");
    // The carry finds what it reads: the application log tells of no failed lookup.
    QFile log(workFolder() + QStringLiteral("/appln.log"));
    EXPECT_FALSE(log.open(QIODevice::ReadOnly) && log.readAll().contains("KeyFind"));

    // A double click on the row: no window takes the row, so its descriptor shows under it.
    const QPoint at = grid->GetCellRect(0, MW::Col::Symbol).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, grid->viewport()->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, grid->viewport()->mapToGlobal(at),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &release);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, grid->viewport()->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &twice);
    wintest::DeliverPosted();
    const CMDIChildView* noOrder = CMDIChildView::InSlot(kWndOrder, 0);
    EXPECT_TRUE(!noOrder || !noOrder->isVisible());
    QWidget* descriptor = watch->GetSecurityDescriptor();
    ASSERT_NE(descriptor, nullptr);
    EXPECT_TRUE(descriptor->isVisible());
    EXPECT_EQ(descriptor->geometry().top(), grid->GetRowRect(0).bottom() + 1);
    Grab("mw-3-descriptor.png");
    Key(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(descriptor->isVisible());

    // F1 on the row: the order window with the row's contract and best offer.
    grid->setFocus();
    Key(grid, Qt::Key_F1);
    auto* order = dynamic_cast<COrderWindow*>(CMDIChildView::InSlot(kWndOrder, 0));
    ASSERT_NE(order, nullptr);
    ASSERT_TRUE(wintest::PumpUntil([&] { return order->isVisible(); }, 10000));
    EXPECT_EQ(order->FieldText(COrderWindow::kSymbol), "USDINR");
    EXPECT_EQ(order->FieldText(COrderWindow::kPriceWhole) + '.' +
                  order->FieldText(COrderWindow::kPriceDecimals),
              kRoadOffer);
    Grab("mw-4-order-window.png");
    EXPECT_TRUE(boxes->Boxes().empty()) << boxes->Boxes()[0].text.toStdString();
}

// The outstanding orders window's road, each test in a process of its own. The run command's
// user has "Disable Inquiry" on, so F3 on the future's row asks at once for the user's own
// orders of the future.
class OutstandingOrdersRoadTest : public MainRoadTest {
protected:
    using W = COutstandingOrdersInq;

    // F3 on the row; the window once it is shown.
    W* PressF3(CGGrid* grid) {
        Key(grid, Qt::Key_F3);
        auto* window = dynamic_cast<W*>(CMDIChildView::InSlot(kWndOutstandingOrdersInq, 0));
        if (!window || !wintest::PumpUntil([&] { return window->isVisible(); }, 10000))
            return nullptr;
        return window;
    }
};

// The dealer's order of 2000 units under the offer, which the exchange confirms and leaves in its
// book, is listed from the local database; Delete cancels it at the exchange (2070), whose
// confirmation (2075) closes it in the local database and takes it out of the list, read again as
// the order log reads it: with no other order left the window says so.
TEST_F(OutstandingOrdersRoadTest, TheDealersOwnOrderIsCancelledFromTheListAndLeavesIt) {
    auto* logon = dynamic_cast<CLogon*>(CMDIChildView::InSlot(kWndLogon, 0));
    ASSERT_NE(logon, nullptr);
    ASSERT_NO_FATAL_FAILURE(LogOn(logon));
    CGGrid* grid = SelectFutureRow();
    ASSERT_NE(grid, nullptr);
    ASSERT_NO_FATAL_FAILURE(BroadcastPicture(grid));
    Key(grid, Qt::Key_F1);
    auto* order = dynamic_cast<COrderWindow*>(CMDIChildView::InSlot(kWndOrder, 0));
    ASSERT_NE(order, nullptr);
    ASSERT_TRUE(wintest::PumpUntil([&] { return order->isVisible(); }, 10000));
    // Under the offer: the order stays in the exchange's book.
    order->Field(COrderWindow::kQuantity)->setText(QStringLiteral("2000"));
    order->Field(COrderWindow::kPriceDecimals)->setText(QStringLiteral("2925"));
    Key(order->Field(COrderWindow::kQuantity), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(order->GetStepState(), AwaitingConfirm);
    Key(order, Qt::Key_Control, Qt::ControlModifier, win::X11_KEYCODE_RIGHT_CONTROL);
    constexpr double kNumber = 1100000000000001.0;
    const OrderTradeIndexB key = CurrentOrderKey(kNumber);
    OrderTradeRecord current{};
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return gLocalDB->GetOrdTrdByIndexB(&key, &current, kMarketCD) == 0; }, 20000))
        << sim.Log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(current.lTotalVolRemaining, 2000);

    grid->setFocus();
    W* window = PressF3(grid);
    ASSERT_NE(window, nullptr);
    CGGrid* buys = window->Grid(W::kBuyGridId);
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return buys->GetItemText(0, W::kOrderNumberColumn).trimmed() == "1100000000000001"; },
        10000))
        << window->StatusLine().toStdString();
    EXPECT_EQ(window->GetDisplayState(), W::kListShown);
    EXPECT_EQ(Requests(1040), 0); // the dealer's own orders are the local database's
    Grab("oo-1-dealers-orders.png");
    // A new buy order of the list's contract takes the market watch row's offer.
    OrderPreset preset{};
    preset.side = 1;
    preset.operation = 5;
    EXPECT_EQ(window->GetOrderDefaults(&preset), 1);
    EXPECT_STREQ(preset.price, kRoadOffer);
    EXPECT_STREQ(preset.quantity, "1000");

    buys->setFocus();
    Key(buys, Qt::Key_Delete);
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            return window->GetDisplayState() == W::kCriteriaShown &&
                   window->StatusLine() == "No Outstanding Orders";
        },
        20000))
        << window->StatusLine().toStdString() << '\n'
        << sim.Log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Requests(2070), 1);
    ASSERT_EQ(gLocalDB->GetOrdTrdByIndexB(&key, &current, kMarketCD), 0);
    EXPECT_EQ(current.iOrderTradeStatus, OrderKind::kCancelled);
    Grab("oo-2-cancelled.png");
    SaveGrab(window->grab().toImage(), "oo-2-cancelled-window.png");
}

// A branch manager's F3 finds no orders of his own; named in "Dealer", the branch's dealer's
// orders are asked of the exchange (1040), whose pages (1041) of the orders its book holds for
// him the list shows and Page Down turns.
// In a process of its own, as a fresh start of the program.
class ManagerOrdersRoadTest : public OutstandingOrdersRoadTest {};

TEST_F(ManagerOrdersRoadTest, ABranchManagerPagesThroughADealersOrdersAtTheExchange) {
    auto* logon = dynamic_cast<CLogon*>(CMDIChildView::InSlot(kWndLogon, 0));
    ASSERT_NE(logon, nullptr);
    // The manager, too, made his self-trade-prevention choice at an earlier logon.
    SetValue(kProduct + QStringLiteral("\\User Settings\\CD\\1009"),
             QStringLiteral("STP Default Value"), QStringLiteral("0"));
    ASSERT_NO_FATAL_FAILURE(LogOn(logon, "1009", "Branch#1"));
    ASSERT_EQ(session.m_nUserType, kUserBrMgr);
    CGGrid* grid = SelectFutureRow();
    ASSERT_NE(grid, nullptr);
    W* window = PressF3(grid);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(
        wintest::PumpUntil([&] { return window->StatusLine() == "No Outstanding Orders"; }, 10000))
        << window->StatusLine().toStdString();
    EXPECT_EQ(window->GetDisplayState(), W::kCriteriaShown);
    EXPECT_EQ(Requests(1040), 0);

    // The dealer's six buy orders under the offer, entered at his own station, the best first
    // from 82.3000.
    SimClient dealer;
    ASSERT_TRUE(dealer.Connect(sim.InteractivePort()));
    ASSERT_TRUE(dealer.Receive(1));
    for (int i = 0; i < 6; ++i) {
        dealer.Send(OrderRequest(kRoadFuture, 1, 823000000 - 25000 * i, 1000 * (i + 1)));
        ASSERT_TRUE(dealer.Receive(3)); // requested, confirmed, and an invitation
    }

    window->Field(W::kDealerField)->setText(QStringLiteral("1001"));
    Grab("oo-3-manager-criteria.png");
    Key(window->Field(W::kDealerField), Qt::Key_Return);
    CGGrid* buys = window->Grid(W::kBuyGridId);
    const auto firstBuy = [&] { return buys->GetItemText(0, W::kOrderNumberColumn).trimmed(); };
    ASSERT_TRUE(wintest::PumpUntil([&] { return firstBuy() == "1100000000000001"; }, 20000))
        << window->StatusLine().toStdString() << '\n'
        << sim.Log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(buys->GetItemText(3, W::kOrderNumberColumn).trimmed(), "1100000000000004");
    Grab("oo-4-manager-first-page.png");
    Key(buys, Qt::Key_PageDown);
    ASSERT_TRUE(wintest::PumpUntil([&] { return firstBuy() == "1100000000000005"; }, 20000));
    EXPECT_EQ(Requests(1040), 2);
    EXPECT_TRUE(sim.Mismatches().isEmpty()) << sim.Mismatches().join('\n').toStdString();
    Grab("oo-5-manager-second-page.png");
    window->CloseView();

    // The dealer buys a lot at the offer; Alt+F6, dealer 1001 of branch 1 named: his net position
    // is asked of the exchange (1771), which answers from its trades.
    dealer.Send(OrderRequest(kRoadFuture, 1, sim.Market().Picture(kRoadFuture)->sellPrice));
    ASSERT_TRUE(dealer.Receive(4)); // requested, confirmed, traded, and an invitation
    QString line;
    QTimer::singleShot(0, [&] {
        CNetPosSheet* sheet = nullptr;
        if (!wintest::PumpUntil(
                [&] {
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (auto* found = dynamic_cast<CNetPosSheet*>(w); found && w->isVisible())
                            sheet = found;
                    return sheet && sheet->Page();
                },
                10000))
            return;
        sheet->Page()->Run([](CNetPosEngineFO& e) {
            e.Page()[NetPosCtl::kBranch].text = QStringLiteral("1");
            e.Page()[NetPosCtl::kUser].text = QStringLiteral("1001");
        });
        sheet->findChild<QPushButton*>(win::DialogItemName(NetPosCtl::kRefresh))->click();
        auto* list = sheet->findChild<QListWidget*>(win::DialogItemName(NetPosCtl::kList));
        if (wintest::PumpUntil([&] { return list->count() >= 2; }, 20000))
            line = list->item(1)->text().trimmed();
        SaveGrab(sheet->grab().toImage(), "oo-6-manager-net-position.png");
        sheet->findChild<QPushButton*>(win::DialogItemName(NetPosCtl::kExit))->click();
    });
    grid->setFocus();
    Key(grid, Qt::Key_F6, Qt::AltModifier);
    EXPECT_EQ(line, QStringLiteral("1000     -823.53")) << sim.Log().join('\n').toStdString();
    EXPECT_EQ(Requests(1771), 2); // the dealer's one contract, then the end of the list
}

// The windows of the run command answered from its one market, in a process of their own, from
// the Upload of the master files (they hold the spread's combination). F9 and Enter on the
// future's row, whose picture the program has not seen, asks the exchange for a snap quote
// (1120): its answer is the market's picture of the future, with the contract's value date.
// Shift+F8 shows the contract's last trading day as the contract file carries it. A spread order
// entered with Ctrl+F3 on the row, leg 2 the February future, goes to the exchange (2100), which
// confirms it (2124) and keeps it in its book: the multi-leg window has its answer, and Spread
// Outstanding Orders of the two legs lists the order.
class MarketRoadTest : public MainRoadTest {};

TEST_F(MarketRoadTest, TheSnapQuoteDescriptorAndSpreadOrdersAreTheMarkets) {
    auto* logon = dynamic_cast<CLogon*>(CMDIChildView::InSlot(kWndLogon, 0));
    ASSERT_NE(logon, nullptr);
    ASSERT_NO_FATAL_FAILURE(UploadMasterFiles(logon));
    ASSERT_NO_FATAL_FAILURE(LogOn(logon));
    CGGrid* grid = SelectFutureRow();
    ASSERT_NE(grid, nullptr);

    Key(grid, Qt::Key_F9);
    auto* quote = dynamic_cast<CSnapQuote*>(CMDIChildView::InSlot(kWndSnapQuote, 0));
    ASSERT_NE(quote, nullptr);
    ASSERT_TRUE(wintest::PumpUntil([&] { return quote->isVisible(); }, 10000));
    ASSERT_EQ(quote->Submit(), 1);
    ASSERT_TRUE(wintest::PumpUntil([&] { return quote->QuoteShown(); }, 20000))
        << sim.Log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Requests(1120), 1);
    const CGGrid* row = quote->Grid();
    EXPECT_EQ(row->GetItemText(0, 5), "05JAN2027"); // the value date
    EXPECT_EQ(row->GetItemText(0, 7), "1000");
    EXPECT_EQ(row->GetItemText(0, 8), kRoadBid);
    EXPECT_EQ(row->GetItemText(0, 9), kRoadOffer);
    EXPECT_EQ(row->GetItemText(0, 11), "82.3500");
    Grab("market-1-snap-quote.png");
    quote->CloseView();

    grid->setFocus();
    Key(grid, Qt::Key_F8, Qt::ShiftModifier);
    auto* watch = dynamic_cast<CMarketWatch*>(CMDIChildView::InSlot(kWndMarketWatch, 0));
    ASSERT_NE(watch, nullptr);
    auto* descriptor = dynamic_cast<CSecurityDescriptorWnd*>(watch->GetSecurityDescriptor());
    ASSERT_NE(descriptor, nullptr);
    ASSERT_TRUE(wintest::PumpUntil([&] { return descriptor->isVisible(); }, 10000));
    EXPECT_EQ(descriptor->CellText(1, 8), "Last Trd Date");
    EXPECT_EQ(descriptor->CellText(1, 9), "01JAN2027");
    Grab("market-2-descriptor.png");
    Key(QApplication::focusWidget(), Qt::Key_Escape);

    ASSERT_NO_FATAL_FAILURE(BroadcastPicture(grid));
    grid->setFocus();
    Key(grid, Qt::Key_F3, Qt::ControlModifier);
    auto* window = dynamic_cast<CMultiLegOrderWindow*>(CMDIChildView::InSlot(kWndMultiLegOrder, 0));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(wintest::PumpUntil([&] { return window->isVisible(); }, 10000));
    window->Field(CMultiLegOrderWindow::kLeg2Symbol)->setText(QStringLiteral("USDINR"));
    window->Field(CMultiLegOrderWindow::kLeg2Expiry)->setText(QStringLiteral("01FEB2027"));
    window->Field(COrderWindow::kQuantity)->setText(QStringLiteral("1000"));
    // A difference under the legs' of the market, so the spread waits in the book.
    window->Field(COrderWindow::kPriceWhole)->setText(QStringLiteral("0.0025"));
    Key(window->Field(COrderWindow::kPriceWhole), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(window->GetEntryState(), 4)
        << window->GetLabel(COrderWindow::kErrorLine)->text().toStdString();
    Key(window, Qt::Key_Control, Qt::ControlModifier, win::X11_KEYCODE_RIGHT_CONTROL);
    std::vector<SpdOrderRecord> stored;
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return gLocalDB->GetSpreadInfo(stored) == 0 && !stored.empty(); }, 20000))
        << sim.Log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Requests(2100), 1);
    EXPECT_EQ(sim.Market().BookSize(), 1);
    // The answer is stored before it reaches the window.
    ASSERT_TRUE(wintest::PumpUntil([&] { return !window->AwaitsAnswer(); }, 10000));
    // The answer came: the time limit finds nothing to wait for.
    win::SendMessage(window->GetSafeHwnd(), win::WM_TIMER, CMultiLegOrderWindow::kHostWaitTimer, 0);
    EXPECT_EQ(window->GetLabel(COrderWindow::kStatusLine)->text(), "MULTILEG Order Complete...");
    Grab("spread-1-confirmed.png");
    window->CloseView();

    ContractCriteria legs[2]{};
    const char* expiries[] = {"01JAN2027", "01FEB2027"};
    for (int i = 0; i < 2; ++i) {
        legs[i].token = kRoadFuture + i;
        legs[i].marketType[0] = 'N';
        std::strcpy(legs[i].instrumentName, "FUTCUR");
        std::strcpy(legs[i].symbol, "USDINR");
        std::strcpy(legs[i].expiry, expiries[i]);
        std::strcpy(legs[i].strike, "-1");
        std::strcpy(legs[i].optionType, "XX");
        std::strcpy(legs[i].bookType, "Regular Lot");
    }
    CSpdOrdersTask task;
    int16_t result = 0;
    ASSERT_EQ(task.StartSpread(legs, 2, &result), 1);
    auto* list = dynamic_cast<CSpdOutOrdDetails*>(CMDIChildView::InSlot(kWndSpdOutOrdDetails, 0));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            return list->RowCount(CSpdOutOrdDetails::kBuyGridId) +
                       list->RowCount(CSpdOutOrdDetails::kSellGridId) ==
                   1;
        },
        10000));
    const int side = list->RowCount(CSpdOutOrdDetails::kBuyGridId) ? CSpdOutOrdDetails::kBuyGridId
                                                                   : CSpdOutOrdDetails::kSellGridId;
    EXPECT_EQ(list->Grid(side)->GetItemText(0, CSpdOutOrdDetails::kOrderNumberColumn).trimmed(),
              "1100000000000001");
    Grab("spread-2-outstanding.png");
}
