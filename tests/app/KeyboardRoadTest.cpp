// The dealer's keyboard end to end: the program as main() puts it together against the exchange
// simulator of the run command, every key typed into the focus window as the window system
// delivers it (QApplication's shortcut map, focus chain, focus reasons and the focused widget's
// own handling), never handed to a chosen widget. The verdicts are the exchange's capture of the
// requests and the local database. Each suite runs in a process of its own.

#include "charts/ChartsDlg.h"
#include "inquiry/PreviousTradesInq.h"
#include "messages/FullMessageWindow.h"
#include "orderbook/OrderStatusWin.h"
#include "orderbook/VListWnd.h"
#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "quotes/AssetWindow.h"
#include "shell/NetworkProfile.h"
#include "tests/app/MainRoadFixture.h"
#include "tools/hostsim/SimChartHistory.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest/qtestkeyboard.h>
#include <QtTest/qtestmouse.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

using namespace roadtest;

namespace {

class KeyboardRoadTest : public MainRoadTest {
protected:
    // A key pressed and let go in the focus window.
    static void Type(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // A modal window takes the keys, as the window system gives it the focus.
        QWindow* window = QGuiApplication::focusWindow();
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->windowHandle())
            window = modal->windowHandle();
        else if (!window && QApplication::activeWindow())
            window = QApplication::activeWindow()->windowHandle();
        ASSERT_NE(window, nullptr);
        QTest::keyClick(window, key, mods);
        QCoreApplication::sendPostedEvents();
    }
    std::string BoxTexts() const {
        std::string out;
        for (const win::MessageBoxRecord& box : boxes->Boxes())
            out += box.text.toStdString() + '\n';
        return out;
    }
    static std::string Focus() {
        QWidget* w = QApplication::focusWidget();
        if (!w) return "none";
        return std::string(w->metaObject()->className()) + " '" + w->objectName().toStdString() +
               "' of " + (w->parentWidget() ? w->parentWidget()->metaObject()->className() : "-");
    }
    // Text typed into the focus window, one key a character.
    static void TypeText(const char* text) {
        for (const char* c = text; *c; ++c) {
            QWindow* window = QGuiApplication::focusWindow();
            ASSERT_NE(window, nullptr);
            QTest::keyClick(window, *c);
        }
        QCoreApplication::sendPostedEvents();
    }
    // The right-hand Ctrl tapped: the X server's key code 105 reaches the focus widget as a key
    // of its own, through the application's shortcut overrides.
    static void RightCtrl() {
        QWidget* to = QApplication::focusWidget();
        if (!to) to = QApplication::activeWindow();
        ASSERT_NE(to, nullptr);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier,
                        win::X11_KEYCODE_RIGHT_CONTROL, 0xffe4, 0);
        QApplication::sendEvent(to, &press);
        QWidget* again = QApplication::focusWidget() ? QApplication::focusWidget() : to;
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier,
                          win::X11_KEYCODE_RIGHT_CONTROL, 0xffe4, 0);
        QApplication::sendEvent(again, &release);
        QCoreApplication::sendPostedEvents();
    }
    // The requests of `code` the exchange took, in order.
    std::vector<SimRequest> Taken(int code) const {
        std::vector<SimRequest> out;
        for (const SimRequest& r : sim.Requests())
            if (r.code == code) out.push_back(r);
        return out;
    }
    // The dealer logged on (after the upload of the master files, which open the contracts for
    // trading), in the active main frame, on the market watch's first row.
    CGGrid* LoggedOnAtFirstRow(bool upload = false) {
        auto* logon = dynamic_cast<CLogon*>(CMDIChildView::InSlot(kWndLogon, 0));
        if (!logon) return nullptr;
        if (upload) UploadMasterFiles(logon);
        LogOn(logon);
        auto* watch = dynamic_cast<CMarketWatch*>(CMDIChildView::InSlot(kWndMarketWatch, 0));
        if (!watch) return nullptr;
        app->MainFrame()->activateWindow();
        if (!wintest::PumpUntil([this] { return QApplication::activeWindow() == app->MainFrame(); },
                                10000))
            return nullptr;
        CGGrid* grid = watch->GetGrid();
        grid->SelectRow(0, 1);
        grid->setFocus();
        return grid;
    }
};

} // namespace

// F4 on a blank row, Tab to the symbol, typed over its placeholder, Tab to the expiry, typed over
// its placeholder, Enter: the row holds the future.
TEST_F(KeyboardRoadTest, ARowTypedWithTabBetweenTheEditors) {
    CGGrid* grid = LoggedOnAtFirstRow();
    ASSERT_NE(grid, nullptr);
    auto* watch = dynamic_cast<CMarketWatch*>(CMDIChildView::InSlot(kWndMarketWatch, 0));
    ContractRecord future{};
    ASSERT_EQ(gLocalDB->GetSecRecordByToken(kRoadFuture, &future), 0);
    QByteArray expiry;
    ASSERT_TRUE(gHandler.FormatHostDate(future.expiryDate, expiry));

    // F4 starts in the instrument editor, which shows the currency future.
    Type(Qt::Key_F4);
    ASSERT_TRUE(grid->IsEditing());
    EXPECT_EQ(QApplication::focusWidget(), grid->GetColumnEdit(MW::Col::Instrument));
    EXPECT_EQ(grid->GetColumnEdit(MW::Col::Instrument)->text(), "FUTCUR");
    Type(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), grid->GetColumnEdit(MW::Col::Symbol));
    TypeText(FieldString(future.symbol).toLatin1().constData());
    EXPECT_EQ(grid->GetColumnEdit(MW::Col::Symbol)->text(), FieldString(future.symbol));
    Type(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), grid->GetColumnEdit(MW::Col::Expiry));
    TypeText(expiry.constData());
    EXPECT_EQ(grid->GetColumnEdit(MW::Col::Expiry)->text(), QString::fromLatin1(expiry));
    Grab("kb-1-row-typed.png");
    Type(Qt::Key_Return);
    EXPECT_FALSE(grid->IsEditing());
    EXPECT_EQ(watch->GetRowToken(0), kRoadFuture);
    // The keys stay on the rows: Insert opens a row for typing.
    EXPECT_EQ(QApplication::focusWidget(), grid) << Focus();
    Type(Qt::Key_Insert);
    ASSERT_TRUE(grid->IsEditing());
    // Left as it opened, the row gives way to a click on the future's.
    int row = 0;
    while (grid->IsValidRow(row) && watch->GetRowToken(row) != kRoadFuture)
        ++row;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid->GetVisibleCellRect(row, MW::Col::Symbol).center());
    EXPECT_FALSE(grid->IsEditing());
    EXPECT_EQ(grid->GetCurRow(), row);
    EXPECT_EQ(QApplication::focusWidget(), grid) << Focus();
}

namespace {

// A request's big-endian 32-bit number at `offset`.
int32_t WireInt(const SimRequest& r, int offset) {
    int32_t value = 0;
    std::memcpy(&value, r.message.constData() + offset, sizeof value);
    return FromWire(value);
}

// The order road: an order of the future typed in the order window, then changed and cancelled
// from the outstanding orders list.
class OrderKeysRoadTest : public KeyboardRoadTest {
protected:
    using W = COutstandingOrdersInq;
    static constexpr int kQtyColumn = 6;
    static constexpr int kPriceColumn = 7;

    COrderWindow* OrderWindow() {
        auto* order = dynamic_cast<COrderWindow*>(CMDIChildView::InSlot(kWndOrder, 0));
        if (!order || !wintest::PumpUntil([&] { return order->isVisible(); }, 10000))
            return nullptr;
        return order;
    }
    // The future's row added to the market watch with a picture, selected, and bought there with
    // the paisa typed (see BuyTyped).
    void BuyOnFutureRow(CGGrid* grid, const char* quantity, const char* paisa) {
        ASSERT_NE(AddFutureRow(), nullptr);
        ASSERT_NO_FATAL_FAILURE(BroadcastPicture(grid));
        grid->SelectRow(0, 1);
        ASSERT_NO_FATAL_FAILURE(BuyTyped(grid, quantity, "", paisa, false));
    }
    // F1 on the future's row: the quantity and the price typed (the rupees only where the focus
    // goes to them first), keypad Enter, right Ctrl. The exchange's 2000.
    void BuyTyped(CGGrid* grid, const char* quantity, const char* rupees, const char* paisa,
                  bool rupeesFirst) {
        grid->setFocus();
        const size_t before = Taken(2000).size();
        Type(Qt::Key_F1);
        COrderWindow* order = OrderWindow();
        ASSERT_NE(order, nullptr);
        ASSERT_EQ(QApplication::focusWidget(), order->Field(COrderWindow::kQuantity));
        TypeText(quantity);
        Type(Qt::Key_Tab);
        if (rupeesFirst) {
            ASSERT_EQ(QApplication::focusWidget(), order->Field(COrderWindow::kPriceWhole));
            TypeText(rupees);
            Type(Qt::Key_Tab);
        }
        ASSERT_EQ(QApplication::focusWidget(), order->Field(COrderWindow::kPriceDecimals));
        TypeText(paisa);
        EXPECT_EQ(order->FieldText(COrderWindow::kQuantity), QLatin1String(quantity));
        EXPECT_EQ(order->FieldText(COrderWindow::kPriceDecimals), QLatin1String(paisa));
        Type(Qt::Key_Enter, Qt::KeypadModifier);
        ASSERT_EQ(order->GetStepState(), AwaitingConfirm) << order->FieldText(0).toStdString();
        RightCtrl();
        ASSERT_TRUE(wintest::PumpUntil([&] { return Taken(2000).size() == before + 1; }, 10000));
    }
    W* PressF3(CGGrid* grid) {
        grid->setFocus();
        Type(Qt::Key_F3);
        auto* window = dynamic_cast<W*>(CMDIChildView::InSlot(kWndOutstandingOrdersInq, 0));
        if (!window || !wintest::PumpUntil([&] { return window->isVisible(); }, 10000))
            return nullptr;
        return window;
    }
};

} // namespace

// A new user's price focus is the paisa field; Ctrl+Shift+P moves it to the rupees. Each order
// goes with the price typed.
class PriceFocusRoadTest : public OrderKeysRoadTest {};

TEST_F(PriceFocusRoadTest, TheOrderCarriesTheTypedPriceInBothPriceFocusSettings) {
    CGGrid* grid = LoggedOnAtFirstRow();
    ASSERT_NE(grid, nullptr);
    ASSERT_NO_FATAL_FAILURE(BuyOnFutureRow(grid, "1000", "3600"));
    EXPECT_EQ(WireInt(Taken(2000).back(), 140), 823600000);
    EXPECT_EQ(WireInt(Taken(2000).back(), 132), 1000);
    Grab("kb-2-order-paisa.png");
    Type(Qt::Key_Escape);

    grid->setFocus();
    Type(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(gApp.m_bOrderPriceFocus, 0);
    ASSERT_NO_FATAL_FAILURE(BuyTyped(grid, "2000", "81", "9900", true));
    EXPECT_EQ(WireInt(Taken(2000).back(), 140), 819900000);
    EXPECT_EQ(WireInt(Taken(2000).back(), 132), 2000);
    Grab("kb-3-order-rupees.png");
}

// An order that stays in the book, changed from F3 with Shift+F2 and then cancelled from F3 with
// Delete: the cancellation carries the change's stamps, and the list follows both confirmations.
class ModifyCancelRoadTest : public OrderKeysRoadTest {};

TEST_F(ModifyCancelRoadTest, ModifiedFromF3ThenCancelledWithTheModificationsStamps) {
    CGGrid* grid = LoggedOnAtFirstRow();
    ASSERT_NE(grid, nullptr);
    ASSERT_NO_FATAL_FAILURE(BuyOnFutureRow(grid, "2000", "3400"));
    Type(Qt::Key_Escape);
    constexpr double kNumber = 1100000000000001.0;
    const OrderTradeIndexB key = CurrentOrderKey(kNumber);
    OrderTradeRecord current{};
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return gLocalDB->GetOrdTrdByIndexB(&key, &current, kMarketCD) == 0; }, 20000));

    W* window = PressF3(grid);
    ASSERT_NE(window, nullptr);
    CGGrid* buys = window->Grid(W::kBuyGridId);
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return buys->GetItemText(0, W::kOrderNumberColumn).trimmed() == "1100000000000001"; },
        10000))
        << window->StatusLine().toStdString();
    buys->setFocus();
    buys->SelectRow(0, 1);

    // Shift+F2: the order window changes the selected order.
    Type(Qt::Key_F2, Qt::ShiftModifier);
    COrderWindow* order = OrderWindow();
    ASSERT_NE(order, nullptr);
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return order->FieldText(COrderWindow::kQuantity) == "2000"; }, 10000));
    // The dealer tabs to the quantity.
    for (int i = 0; i < 12 && QApplication::focusWidget() != order->Field(COrderWindow::kQuantity);
         ++i)
        Type(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), order->Field(COrderWindow::kQuantity)) << Focus();
    TypeText("2500");
    Type(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), order->Field(COrderWindow::kPriceDecimals));
    TypeText("3300");
    Grab("kb-4-modification.png");
    Type(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(order->GetStepState(), AwaitingConfirm) << order->FieldText(0).toStdString();
    RightCtrl();
    ASSERT_TRUE(wintest::PumpUntil([&] { return Taken(2040).size() == 1; }, 10000));
    const SimRequest change = Taken(2040).front();
    EXPECT_EQ(WireInt(change, 132), 2500);
    EXPECT_EQ(WireInt(change, 140), 823300000);
    // The exchange's confirmation (2074) makes the stored order the change and the list shows it.
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            return gLocalDB->GetOrdTrdByIndexB(&key, &current, kMarketCD) == 0 &&
                   current.iOrderTradeStatus == OrderKind::kModified;
        },
        20000));
    Type(Qt::Key_Escape);
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return buys->GetItemText(0, kQtyColumn).trimmed() == "2500"; }, 10000))
        << buys->GetItemText(0, kQtyColumn).toStdString();
    EXPECT_EQ(buys->GetItemText(0, kPriceColumn).trimmed(), "82.3300");
    Grab("kb-5-f3-modified.png");

    // Delete cancels it: the 2070 carries what the change's confirmation carried.
    buys->setFocus();
    Type(Qt::Key_Delete);
    ASSERT_TRUE(wintest::PumpUntil([&] { return Taken(2070).size() == 1; }, 10000));
    const SimRequest cancel = Taken(2070).front();
    EXPECT_EQ(WireInt(cancel, 152), current.lLastEntryDateTime);
    EXPECT_EQ(WireInt(cancel, 160), current.lLastModified);
    EXPECT_NE(current.lLastEntryDateTime, current.lEntryDateTime);
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            return gLocalDB->GetOrdTrdByIndexB(&key, &current, kMarketCD) == 0 &&
                   current.iOrderTradeStatus == OrderKind::kCancelled;
        },
        20000));
    // The list follows the confirmation (2075) as the order log does: the order is gone, and
    // with it the last one, so the window says so as a new inquiry would.
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            return window->GetDisplayState() == W::kCriteriaShown &&
                   window->StatusLine() == "No Outstanding Orders";
        },
        10000))
        << window->StatusLine().toStdString();
    Grab("kb-6-f3-cancelled.png");
    // F3 again: nothing left.
    Type(Qt::Key_Escape);
    window = PressF3(grid);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(
        wintest::PumpUntil([&] { return window->StatusLine() == "No Outstanding Orders"; }, 10000))
        << window->StatusLine().toStdString();
    EXPECT_TRUE(sim.Mismatches().isEmpty()) << sim.Mismatches().join('\n').toStdString();
}

// Shift+F3 on the future's row: the count (1730) and its answer (1731), confirmed with the
// right-hand Ctrl alone (2060).
class QuickCancelRoadTest : public OrderKeysRoadTest {};

TEST_F(QuickCancelRoadTest, ConfirmedWithTheRightCtrlAlone) {
    CGGrid* grid = LoggedOnAtFirstRow(true);
    ASSERT_NE(grid, nullptr);
    ASSERT_NO_FATAL_FAILURE(BuyOnFutureRow(grid, "2000", "3400"));
    Type(Qt::Key_Escape);
    ASSERT_NO_FATAL_FAILURE(BuyTyped(grid, "2000", "", "3300", false));
    COrderWindow* order = OrderWindow();
    ASSERT_NE(order, nullptr);
    Type(Qt::Key_Escape);
    // The band opens in the order window's place once the order window has closed.
    ASSERT_TRUE(wintest::PumpUntil([&] { return !order->isVisible(); }, 10000));

    grid->setFocus();
    Type(Qt::Key_F3, Qt::ShiftModifier);
    COrderWindow* band = OrderWindow();
    ASSERT_NE(band, nullptr);
    ASSERT_TRUE(
        wintest::PumpUntil([&] { return band->isVisible() && band->IsQuickCancel(); }, 10000));
    // The band opens on the row's contract; Enter asks for the count.
    Type(Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(wintest::PumpUntil([&] { return Taken(1730).size() == 1; }, 10000));
    ASSERT_TRUE(wintest::PumpUntil([&] { return band->GetStepState() == AwaitingConfirm; }, 10000));
    Grab("kb-7-quick-cancel-count.png");
    RightCtrl();
    ASSERT_TRUE(wintest::PumpUntil([&] { return Taken(2060).size() == 1; }, 10000)) << Focus();
}

// Ctrl+F10 shows the day's messages, stored at logon.
class FullMessagesRoadTest : public OrderKeysRoadTest {};

TEST_F(FullMessagesRoadTest, CtrlF10ShowsTheDaysMessages) {
    CGGrid* grid = LoggedOnAtFirstRow();
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(AddFutureRow(), nullptr);
    grid->SelectRow(0, 1);
    grid->setFocus();
    Type(Qt::Key_F10, Qt::ControlModifier);
    auto* full = dynamic_cast<CFullMessageWindow*>(CMDIChildView::InSlot(kWndFullMessage, 0));
    ASSERT_NE(full, nullptr);
    // Each kept message with its text, as the exchange of the run command wrote it (the window
    // fills its lines as the store reads them).
    const char* const texts[] = {"THE EXCHANGE OPENS FOR TRADING AT 09:00 HOURS",
                                 "CURRENCY DERIVATIVES NORMAL MARKET IS NOW OPEN"};
    QString shown;
    const auto allShown = [&] {
        shown.clear();
        CGGrid* lines = full->Grid();
        for (uint32_t row = 0; row < lines->GetRowCount(); ++row)
            for (uint32_t col = 0; col < lines->GetColumnCount(); ++col)
                shown += lines->GetItemText(int(row), int(col)) + QLatin1Char('|');
        for (const char* text : texts)
            if (!shown.contains(QLatin1String(text))) return false;
        return full->isVisible();
    };
    EXPECT_TRUE(wintest::PumpUntil(allShown, 10000)) << shown.toStdString();
    Grab("kb-9-full-messages.png");
}

// F8 on the future's row: the previous trades list of the row's contract comes up in front of the
// market watch and takes the keys, so that Escape in the list hides it; the dealer's own trades
// come from the local database, the contract's last-trade summary from the exchange (1140).
class PreviousTradesRoadTest : public OrderKeysRoadTest {
protected:
    // Logged on, the future's row added and selected (and, with `bought`, the dealer's trade of
    // it done), F8: the list shown.
    CPreviousTradesInq* ListShown(bool bought = false) {
        grid = LoggedOnAtFirstRow();
        if (!grid) return nullptr;
        if (bought) {
            BuyOnFutureRow(grid, "1000", "3600");
            if (HasFatalFailure()) return nullptr;
            Type(Qt::Key_Escape);
            // The order's confirmation and fill are stored before the dealer asks for his trades.
            wintest::PumpUntil([] { return false; }, 1500);
        } else if (!AddFutureRow()) {
            return nullptr;
        }
        grid->SelectRow(0, 1);
        grid->setFocus();
        Type(Qt::Key_F8);
        auto* trades =
            dynamic_cast<CPreviousTradesInq*>(CMDIChildView::InSlot(kWndPreviousTradesInq, 0));
        if (!trades || !wintest::PumpUntil(
                           [&] {
                               return trades->isVisible() &&
                                      trades->GetDisplayState() == CPreviousTradesInq::kListShown;
                           },
                           10000))
            return nullptr;
        return trades;
    }
    // Whether `upper`'s frame stands in front of `lower`'s.
    static bool InFront(const CMDIChildView* upper, const CMDIChildView* lower) {
        const QList<QMdiSubWindow*> stack =
            upper->GetFrame()->mdiArea()->subWindowList(QMdiArea::StackingOrder);
        return stack.indexOf(upper->GetFrame()) > stack.indexOf(lower->GetFrame());
    }
    static bool HasKeys(const QWidget* view) {
        const QWidget* focus = QApplication::focusWidget();
        return focus && view->isAncestorOf(focus);
    }

    CGGrid* grid = nullptr; // the market watch's
};

TEST_F(PreviousTradesRoadTest, F8ShowsTheListInFrontWithTheKeysAndEscapeHidesIt) {
    CPreviousTradesInq* trades = ListShown();
    ASSERT_NE(trades, nullptr) << BoxTexts();
    ASSERT_TRUE(wintest::PumpUntil([&] { return Taken(1140).size() == 1; }, 10000));
    auto* watch = dynamic_cast<CMarketWatch*>(CMDIChildView::InSlot(kWndMarketWatch, 0));
    EXPECT_TRUE(InFront(trades, watch));
    EXPECT_TRUE(HasKeys(trades)) << Focus();
    Grab("kb-10-previous-trades.png");
    Type(Qt::Key_Escape);
    EXPECT_FALSE(trades->isVisible());
    EXPECT_TRUE(HasKeys(watch)) << Focus();
}

// A click on one of the dealer's trades opens the trade window on it; Escape closes the trade
// window and gives the keys back to the list, and a second Escape hides the list.
TEST_F(PreviousTradesRoadTest, EscapeAfterAClickOnATradeClosesTheTradeWindowThenTheList) {
    CPreviousTradesInq* trades = ListShown(true);
    ASSERT_NE(trades, nullptr) << BoxTexts();
    CGGrid* list = trades->Grid(CPreviousTradesInq::kTradeGridId);
    ASSERT_TRUE(
        wintest::PumpUntil([&] { return !list->GetItemText(0, 0).trimmed().isEmpty(); }, 10000));
    const QPoint row = list->GetVisibleCellRect(0, 1).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row);
    CMDIChildView* trade = nullptr;
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            trade = CMDIChildView::InSlot(kWndTrade, 0);
            return trade && trade->isVisible();
        },
        10000))
        << BoxTexts();
    wintest::PumpUntil([] { return false; }, 300);
    Grab("kb-10-trade-from-previous-trades.png");
    Type(Qt::Key_Escape);
    EXPECT_TRUE(wintest::PumpUntil([&] { return !trade->isVisible(); }, 3000)) << Focus();
    EXPECT_TRUE(trades->isVisible());
    EXPECT_TRUE(HasKeys(trades)) << Focus();
    Type(Qt::Key_Escape);
    EXPECT_FALSE(trades->isVisible()) << Focus();
}

// Windows opened by their keys while the previous trades list is up come in front of it with the
// keys, and Escape closes each of them, the list last.
TEST_F(PreviousTradesRoadTest, WindowsOpenedAfterTheListComeInFrontAndCloseWithEscape) {
    CPreviousTradesInq* trades = ListShown();
    ASSERT_NE(trades, nullptr) << BoxTexts();
    // The market inquiry asks for the future's row; the options chain opens on a blank row.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int kind;
        int row;
    } opened[] = {{Qt::Key_F11, Qt::NoModifier, kWndMktInq, 0},
                  {Qt::Key_F7, Qt::ControlModifier | Qt::ShiftModifier, kWndOptionChain, 1}};
    for (const auto& o : opened) {
        SCOPED_TRACE(o.kind);
        grid->SelectRow(o.row, 1);
        Type(o.key, o.mods);
        CMDIChildView* view = nullptr;
        ASSERT_TRUE(wintest::PumpUntil(
            [&] {
                view = CMDIChildView::InSlot(o.kind, 0);
                return view && view->isVisible();
            },
            10000))
            << BoxTexts();
        wintest::PumpUntil([] { return false; }, 300);
        EXPECT_TRUE(InFront(view, trades));
        EXPECT_TRUE(HasKeys(view)) << Focus();
        Grab(o.kind == kWndMktInq ? "kb-10-market-inquiry-over-trades.png"
                                  : "kb-10-option-chain-over-trades.png");
        Type(Qt::Key_Escape);
        EXPECT_TRUE(wintest::PumpUntil([&] { return !view->isVisible(); }, 3000)) << Focus();
        ASSERT_TRUE(trades->isVisible());
    }
    // The keys went back to the list, or to the market watch that it gives them to, whose
    // Escape reaches it.
    Type(Qt::Key_Escape);
    EXPECT_TRUE(wintest::PumpUntil([&] { return !trades->isVisible(); }, 3000)) << Focus();
}

// Shift+F12, the number of an order the exchange filled, Enter: the order status window grows to
// show the order and stays in front of the market watch, which takes the keys back.
class OrderStatusRoadTest : public OrderKeysRoadTest {};

TEST_F(OrderStatusRoadTest, EnterShowsTheOrderInFrontOfTheMarketWatch) {
    CGGrid* grid = LoggedOnAtFirstRow();
    ASSERT_NE(grid, nullptr);
    ASSERT_NO_FATAL_FAILURE(BuyOnFutureRow(grid, "1000", "3600"));
    Type(Qt::Key_Escape);
    // The order's confirmation and fill are stored before the dealer asks for it.
    wintest::PumpUntil([] { return false; }, 1500);
    grid->setFocus();
    Type(Qt::Key_F12, Qt::ShiftModifier);
    auto* status = dynamic_cast<COrderStatusWin*>(CMDIChildView::InSlot(kWndOrderStatus, 0));
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(wintest::PumpUntil([&] { return status->isVisible(); }, 10000));
    ASSERT_EQ(QApplication::focusWidget(), status->FieldAt(COrderStatusWin::kOrderNumberField))
        << Focus();
    TypeText("1100000000000001");
    Type(Qt::Key_Return);
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return status->GetDisplayState() == COrderStatusWin::kOrderShown; }, 10000))
        << status->StatusText().toStdString() << BoxTexts();
    EXPECT_TRUE(status->GetFrame()->isVisible());
    auto* watch = dynamic_cast<CMarketWatch*>(CMDIChildView::InSlot(kWndMarketWatch, 0));
    const QList<QMdiSubWindow*> stack =
        status->GetFrame()->mdiArea()->subWindowList(QMdiArea::StackingOrder);
    EXPECT_GT(stack.indexOf(status->GetFrame()), stack.indexOf(watch->GetFrame()));
    Grab("kb-11-order-status.png");
}

// The screen after the logon: the asset window stands above the market watch and covers none of
// its column headers; the order log and the trade log stand below it, their own headers clear of
// it.
class ScreenLayoutRoadTest : public OrderKeysRoadTest {
protected:
    // The shown frame whose view is a T.
    template <class T> static CMDIChild* Shown(CMarketWatch* watch) {
        for (QMdiSubWindow* frame : watch->GetFrame()->mdiArea()->subWindowList())
            if (auto* child = dynamic_cast<CMDIChild*>(frame);
                child && child->isVisible() && dynamic_cast<T*>(child->GetView()))
                return child;
        return nullptr;
    }
};

TEST_F(ScreenLayoutRoadTest, TheAssetWindowLeavesTheMarketWatchHeadersClear) {
    CGGrid* grid = LoggedOnAtFirstRow();
    ASSERT_NE(grid, nullptr);
    auto* watch = dynamic_cast<CMarketWatch*>(CMDIChildView::InSlot(kWndMarketWatch, 0));
    CMDIChild* asset = Shown<CAssetWindow>(watch);
    ASSERT_NE(asset, nullptr);
    EXPECT_LT(asset->geometry().bottom(), watch->GetFrame()->geometry().top())
        << "asset " << asset->geometry().top() << ".." << asset->geometry().bottom()
        << ", market watch from " << watch->GetFrame()->geometry().top();
    EXPECT_GE(asset->geometry().top(), 0);
    Grab("kb-11-screen.png");
}

TEST_F(ScreenLayoutRoadTest, TheLogsHeadersStandClearBelowTheMarketWatch) {
    CGGrid* grid = LoggedOnAtFirstRow();
    ASSERT_NE(grid, nullptr);
    auto* watch = dynamic_cast<CMarketWatch*>(CMDIChildView::InSlot(kWndMarketWatch, 0));
    const QRect market = watch->GetFrame()->geometry();
    for (const auto& [name, log] : {std::pair{"order log", Shown<COutstandingVListWnd>(watch)},
                                    std::pair{"trade log", Shown<CPrevTradesVListWnd>(watch)}}) {
        SCOPED_TRACE(name);
        ASSERT_NE(log, nullptr);
        EXPECT_GT(log->geometry().top(), market.bottom())
            << log->geometry().top() << ".." << log->geometry().bottom() << ", market watch to "
            << market.bottom();
    }
    Grab("kb-12-logs.png");
}

// The logs end above the docked message window, inside the window area, after the logon has
// shown the menu bar, so that their last rows are neither below the screen's edge nor under the
// message window.
TEST_F(ScreenLayoutRoadTest, TheLogsEndInsideTheWindowArea) {
    CGGrid* grid = LoggedOnAtFirstRow();
    ASSERT_NE(grid, nullptr);
    auto* watch = dynamic_cast<CMarketWatch*>(CMDIChildView::InSlot(kWndMarketWatch, 0));
    int bottom = watch->GetFrame()->mdiArea()->viewport()->rect().bottom();
    const CMDIChildView* messages = CMDIChildView::InSlot(kWndMessage, gApp.m_nCurrentMsgWindow);
    ASSERT_NE(messages, nullptr);
    ASSERT_TRUE(messages->GetFrame()->isVisible());
    bottom = std::min(bottom, messages->GetFrame()->geometry().top() - 1);
    for (const auto& [name, log] : {std::pair{"order log", Shown<COutstandingVListWnd>(watch)},
                                    std::pair{"trade log", Shown<CPrevTradesVListWnd>(watch)}}) {
        SCOPED_TRACE(name);
        ASSERT_NE(log, nullptr);
        EXPECT_LE(log->geometry().bottom(), bottom)
            << log->geometry().top() << ".." << log->geometry().bottom() << ", room to " << bottom;
    }
    Grab("kb-13-logs-end.png");
}

// The options chain takes the window area below the asset window, which stays above every
// window: none of the chain's header (its Future Price among it) lies under the asset window.
TEST_F(ScreenLayoutRoadTest, TheAssetWindowLeavesTheOptionChainsHeaderClear) {
    CGGrid* grid = LoggedOnAtFirstRow();
    ASSERT_NE(grid, nullptr);
    auto* watch = dynamic_cast<CMarketWatch*>(CMDIChildView::InSlot(kWndMarketWatch, 0));
    CMDIChild* asset = Shown<CAssetWindow>(watch);
    ASSERT_NE(asset, nullptr);
    Type(Qt::Key_F7, Qt::ControlModifier | Qt::ShiftModifier);
    CMDIChildView* chain = nullptr;
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            chain = CMDIChildView::InSlot(kWndOptionChain, 0);
            return chain && chain->isVisible();
        },
        10000))
        << BoxTexts();
    wintest::PumpUntil([] { return false; }, 300);
    QWidget* area = asset->parentWidget();
    int shown = 0;
    for (const QWidget* w : chain->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible() || w->geometry().isEmpty()) continue;
        ++shown;
        const QRect at(w->mapTo(area, QPoint()), w->size());
        EXPECT_FALSE(at.intersects(asset->geometry()))
            << w->objectName().toStdString() << " at " << at.x() << "," << at.y() << " under "
            << asset->geometry().x() << "," << asset->geometry().y();
    }
    EXPECT_GT(shown, 10);
    Grab("kb-14-option-chain-and-asset-window.png");
}

// Ctrl+Shift+S on the future's row: the Charts dialog opens with the row's contract in its fields
// and asks the chart-history server (the simulator's, at the profile's address and port, following
// its market) for the contract's day at once; the chart shows it, a tick for each minute the
// market traded it, from its start at 14:00 to the moment asked. (The day of the row's future
// alone: another contract of its month, or one whose prices stand still, has none.)
class ChartsRoadTest : public OrderKeysRoadTest {};

TEST_F(ChartsRoadTest, CtrlShiftSChartsTheSelectedContract) {
    CGGrid* grid = LoggedOnAtFirstRow();
    ASSERT_NE(grid, nullptr);
    // The market moves every 30 seconds from 14:00 to 14:31 and is asked at 14:31:10.
    const int64_t today = CSimChartHistory::HostToday();
    for (int64_t at = today + 14 * 3600; at <= today + 14 * 3600 + 31 * 60; at += 30) {
        sim.Logon()->SetHostTime(qint32(at));
        sim.MoveMarket(0); // the futures
    }
    CSimChartHistory kds(&sim.Market());
    const int64_t asked = today + 14 * 3600 + 31 * 60 + 10;
    kds.SetHostTime(asked);
    ASSERT_TRUE(kds.Listen());
    NetworkProfile& profile = gApp.m_ConfigStores[kMarketCD].m_Profile;
    SetFieldText(profile.KDSIPAddress, "127.0.0.1");
    SetFieldText(profile.KDSPort, QByteArray::number(kds.Port()));
    ASSERT_NE(AddFutureRow(), nullptr);
    grid->SelectRow(0, 1);
    grid->setFocus();
    ContractRecord future{};
    ASSERT_EQ(gLocalDB->GetSecRecordByToken(kRoadFuture, &future), 0);
    QByteArray expiry;
    ASSERT_TRUE(gHandler.FormatHostDate(future.expiryDate, expiry));

    Type(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    CChartsDlg* charts = nullptr;
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            charts = dynamic_cast<CChartsDlg*>(gApp.m_DialogSlots[27].pDialog);
            return charts && charts->isVisible();
        },
        10000));
    EXPECT_EQ(charts->m_cboInstrument->currentText(), QStringLiteral("FUTCUR"));
    EXPECT_EQ(charts->m_editSymbol->text(), FieldString(future.symbol));
    EXPECT_EQ(charts->m_editExpiry->text(), QString::fromLatin1(expiry.right(7)));
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return kds.Requests() == 1 && charts->m_btnRequest->isEnabled(); }, 20000))
        << charts->StatusText().toStdString();
    EXPECT_EQ(charts->StatusText(), QString());
    constexpr int kTicks = 32; // 14:00 to 14:31, a tick a minute
    EXPECT_EQ(charts->RecordCount(), kTicks);
    EXPECT_EQ(charts->PointCount(), kTicks);
    SaveGrab(charts->grab().toImage(), "charts-ctrl-shift-s.png");
    charts->OnExit();
}
