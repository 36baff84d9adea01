// The order log and the trade log windows: the load, the live confirmations by code (a short
// block of each code given back unread), the filters, the keys, the sorts and the exports.

#include "controls/ControlNotify.h"
#include "controls/GEdit.h"
#include "controls/VirtualList.h"
#include "inquiry/ComInquiryWnd.h"
#include "orderbook/TradeWindow.h"
#include "orders/PresetCodes.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "responses/HostTransaction.h"
#include "services/LogAnswers.h"
#include "services/OrderPreset.h"
#include "shell/HiddenComboBox.h"
#include "tests/controls/ControlsTestSupport.h"
#include "tests/limits/ClientDialogProbe.h"
#include "tests/orderbook/LogFixture.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/support/SourceTree.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionHeader>

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

namespace {

using namespace logtest;
namespace Code = TransCode;

class LogWindowsTest : public LogFixture {
protected:
    // The texts of a column as the list shows them, hidden rows leaving as they are drawn.
    template <class W> static QStringList Column(W& w, int column) {
        QStringList out;
        for (int i = 0; i < w.DisplaySize(); ++i) {
            const QString text = w.CellText(i, column).trimmed();
            if (i < w.DisplaySize()) out << text;
        }
        return out;
    }
    template <class W, class M> static void Take(W& w, const M& m, std::size_t size = sizeof(M)) {
        w.TakeHostMessage(Bytes(&m, size));
    }
};

TEST_F(LogWindowsTest, TheOrderLogFollowsTheConfirmationsByCode) {
    Store(IdvRec::ORDER_TRADE, StoredOrder(1.0, kEntry), kSlot);
    Store(IdvRec::ORDER_TRADE, StoredOrder(2.0, kEntry + 1), kSlot);
    auto w = Open<COutstandingVListWnd>();
    EXPECT_EQ(w->DisplaySize(), 0); // nothing before the load
    EXPECT_FALSE(w->Book());
    w->Load();
    EXPECT_EQ(Column(*w, 6), QStringList({"2", "1"}));
    EXPECT_EQ(w->List()->GetItemCount(), 2);

    // A new order that fails the filters is kept, and shown once Filter lets it through.
    w->FieldEdit(CVListWnd::kSymbol)->setText(QStringLiteral("EURINR"));
    w->RunCommand(CVListWnd::kFilterCommand);
    EXPECT_EQ(w->DisplaySize(), 0);
    Take(*w, Order(Code::OrderConfirmed, 3.0, 1, kEntry + 2));
    EXPECT_EQ(w->DisplaySize(), 0);
    ASSERT_TRUE(w->Book()->Lookup(3.0));
    w->FieldEdit(CVListWnd::kSymbol)->setText(QStringLiteral("USDINR"));
    w->RunCommand(CVListWnd::kFilterCommand);
    EXPECT_EQ(Column(*w, 6), QStringList({"3", "2", "1"}));

    // Cancelled, then confirmed again: back with the new values.
    Take(*w, Order(Code::OrderCancelled, 3.0));
    EXPECT_EQ(Column(*w, 6), QStringList({"2", "1"}));
    OrderMessage again = Order(Code::OrderConfirmed, 3.0, 2, kEntry + 2);
    Take(*w, again);
    EXPECT_EQ(Column(*w, 7), QStringList({"S", "B", "B"}));

    // Trades on an order: what remains, or gone when nothing does.
    TradeMessage fill = Trade(Code::TradeConfirmed, 2.0, 1);
    fill.lTotalVolRemaining = ToWire(int32_t(25));
    Take(*w, fill);
    EXPECT_EQ(w->CellText(1, 8), "25");
    fill.lTotalVolRemaining = 0;
    Take(*w, fill);
    EXPECT_EQ(Column(*w, 6), QStringList({"3", "1"}));

    // A price change, and a notice whose flag byte closes the order.
    OrderMessage priced = Order(Code::OrderPriceChanged, 1.0);
    priced.lPrice = ToWire(int32_t(-746000000));
    Take(*w, priced);
    EXPECT_EQ(w->CellText(1, 9), "74.6000");
    TradeMessage notice = Trade(Code::StopLossTriggered, 1.0, 0);
    notice.lPrice = ToWire(int32_t(747000000));
    Take(*w, notice);
    EXPECT_EQ(w->CellText(1, 9), "74.7000");
    notice.terms[1] = 0x08;
    Take(*w, notice);
    EXPECT_EQ(Column(*w, 6), QStringList({"3"}));

    // The auction book, and the trades marked '7', change nothing; nor does a modification of an
    // order the log does not hold.
    OrderMessage auction = Order(Code::OrderConfirmed, 9.0);
    auction.iBookType = ToWire(int16_t(7));
    Take(*w, auction);
    TradeMessage auctionFill = Trade(Code::TradeConfirmed, 3.0, 2);
    auctionFill.cBookType = '7';
    Take(*w, auctionFill);
    Take(*w, Order(Code::OrderModified, 8.0));
    EXPECT_FALSE(w->Book()->Lookup(9.0));
    EXPECT_FALSE(w->Book()->Lookup(8.0));
    EXPECT_EQ(Column(*w, 8), QStringList({"100"}));

    // A quick cancellation's result closes the order when the host says it closed it.
    OrderMessage quick = Order(Code::QuickCancelResult, 3.0);
    quick.header.errorCode = 16675; // not completely cancelled
    Take(*w, quick);
    EXPECT_EQ(Column(*w, 6), QStringList({"3"}));
    quick.header.errorCode = 16677;
    Take(*w, quick);
    EXPECT_EQ(Column(*w, 6), QStringList());
}

// The end of the message download asks the logs to load while the answers held during it are
// replayed: one can reach a log before its load, and before the local database holds it. The log
// keeps it and applies it after the load, once, whether the load already had it or not.
TEST_F(LogWindowsTest, AnAnswerThatComesBeforeTheLoadIsAppliedOnceAfterIt) {
    Store(IdvRec::ORDER_TRADE, StoredOrder(1.0, kEntry), kSlot);
    Store(IdvRec::ORDER_TRADE, StoredOrder(2.0, kEntry + 1), kSlot);
    auto orders = Open<COutstandingVListWnd>();
    Take(*orders, Order(Code::OrderConfirmed, 3.0, 1, kEntry + 2)); // not stored yet
    Take(*orders, Order(Code::OrderConfirmed, 1.0));                // stored already
    Take(*orders, Order(Code::OrderCancelled, 2.0));                // stored while open
    orders->Load();
    EXPECT_EQ(Column(*orders, 6), QStringList({"3", "1"}));
    orders->Load(); // a later load is the database's alone: the kept answers went once
    EXPECT_EQ(Column(*orders, 6), QStringList({"2", "1"}));

    Store(IdvRec::ORDER_TRADE, StoredTrade(1.0, 3, 1, kEntry + 1), kSlot);
    Store(IdvRec::ORDER_TRADE, StoredTrade(1.0, 4, 1, kEntry + 2), kSlot);
    Store(IdvRec::ORDER_TRADE, StoredTrade(1.0, 6, 1, kEntry + 3), kSlot);
    auto trades = Open<CPrevTradesVListWnd>();
    Take(*trades, Trade(Code::TradeConfirmed, 1.0, 5, 1)); // not stored yet
    Take(*trades, Trade(Code::TradeConfirmed, 1.0, 3, 1)); // stored already
    Take(*trades, Trade(Code::TradeCancelled, 1.0, 4, 1)); // stored, then cancelled
    TradeMessage modified = Trade(Code::TradeModified, 1.0, 6, 1);
    modified.lNewTradeQty = ToWire(int32_t(1));
    Take(*trades, modified);
    gApp.m_Sessions[kMarketCD].m_bDownloadComplete = 0;
    trades->Load(); // not loaded while the download is still going: nothing applied yet
    EXPECT_EQ(trades->DisplaySize(), 0);
    gApp.m_Sessions[kMarketCD].m_bDownloadComplete = 1;
    trades->Load();
    EXPECT_EQ(Column(*trades, 6), QStringList({"5", "6", "3"}));
    EXPECT_EQ(Column(*trades, 8), QStringList({"2", "1", "2"}));
    EXPECT_EQ(trades->Book().Count(), 4u);
}

// The reply relay hands a log a stored group's answers in one run: the log shows what it would
// have shown taking them one by one, each fill once and the newest on top.
TEST_F(LogWindowsTest, ARunShowsWhatTheAnswersOneByOneWould) {
    Store(IdvRec::ORDER_TRADE, StoredTrade(1.0, 3, 1, kEntry + 1, 1), kSlot);
    TradeMessage modified = Trade(Code::TradeModified, 1.0, 3, 1);
    modified.lNewTradeQty = ToWire(int32_t(1));
    const auto bytes = [](const TradeMessage& m) { return Bytes(&m, sizeof m); };
    const std::vector<QByteArray> run = {
        bytes(Trade(Code::TradeConfirmed, 1.0, 5, 1)),
        bytes(Trade(Code::TradeConfirmed, 1.0, 5, 2)),
        bytes(Trade(Code::TradeConfirmed, 1.0, 7, 1)),
        bytes(Trade(Code::TradeConfirmed, 1.0, 5, 2)), // the same confirmation again
        bytes(Trade(Code::TradeCancelled, 1.0, 5, 1)),
        bytes(modified),
        bytes(Trade(Code::TradeConfirmed, 1.0, 8, 1)),
    };
    std::vector<QStringList> oneByOne;
    {
        auto one = Open<CPrevTradesVListWnd>();
        one->Load();
        for (const QByteArray& m : run)
            one->TakeHostMessage(m);
        for (const int column : {6, 7, 8})
            oneByOne.push_back(Column(*one, column));
    }
    EXPECT_EQ(oneByOne[0], QStringList({"8", "7", "5", "3"}));
    auto together = Open<CPrevTradesVListWnd>();
    together->Load();
    ASSERT_TRUE(PostLogAnswers(together->GetSafeHwnd(), run));
    ASSERT_TRUE(wintest::PumpUntil([&] { return together->Book().Count() == 5; }));
    EXPECT_EQ(together->List()->GetItemCount(), together->DisplaySize());
    for (const int column : {6, 7, 8})
        EXPECT_EQ(Column(*together, column), oneByOne[size_t(column - 6)]) << column;
}

// The paints of every widget while it is installed on the application.
class PaintTally : public QObject {
public:
    PaintTally() { qApp->installEventFilter(this); }
    ~PaintTally() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* receiver, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++m_paints[receiver];
        return false;
    }
    int Of(const QObject* widget) const {
        const auto at = m_paints.find(widget);
        return at == m_paints.end() ? 0 : at->second;
    }
    // The paints of a window and everything in it.
    int Within(const QWidget* window) const {
        int paints = Of(window);
        for (const QWidget* child : window->findChildren<QWidget*>())
            paints += Of(child);
        return paints;
    }

private:
    std::map<const QObject*, int> m_paints;
};

// A stored group's fills repaint what they change, once: the trade log its rows and the scroll
// bars whose range moved, never the window and the list's frame beneath them; the order log only
// when an order it shows was filled.
TEST_F(LogWindowsTest, ARunRepaintsOnlyWhatItChangedOnce) {
    for (int i = 0; i < 40; ++i) {
        Store(IdvRec::ORDER_TRADE, StoredOrder(1.0 + i, kEntry + i), kSlot);
        Store(IdvRec::ORDER_TRADE, StoredTrade(1.0 + i, 100 + i, 1, kEntry + i, 1), kSlot);
    }
    auto orders = Open<COutstandingVListWnd>();
    auto trades = Open<CPrevTradesVListWnd>();
    for (CVListWnd* log :
         {static_cast<CVListWnd*>(orders.get()), static_cast<CVListWnd*>(trades.get())}) {
        log->resize(512, 190);
        log->show();
    }
    orders->Load();
    trades->Load();
    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    settle();
    CVirtualList* tradeList = trades->List();
    ASSERT_TRUE(tradeList->verticalScrollBar()->isVisible());
    ASSERT_TRUE(tradeList->horizontalScrollBar()->isVisible());
    const int first = orders->List()->rowAt(0);
    const int last = orders->List()->rowAt(orders->List()->viewport()->height() - 1);
    ASSERT_GE(first, 0);
    ASSERT_LT(last + 1, orders->DisplaySize());
    const auto numberAt = [&](int item) {
        return orders->Display()[std::size_t(item)]->OrderNo.toDouble();
    };

    int32_t fill = 1000;
    const struct {
        double order;
        int orderLogPaints;
    } cases[] = {{numberAt(last + 1), 0}, {numberAt(first), 1}};
    for (const auto& c : cases) {
        std::vector<QByteArray> run;
        for (int i = 0; i < 3; ++i) {
            TradeMessage m = Trade(Code::TradeConfirmed, c.order, ++fill);
            m.lTotalVolRemaining = ToWire(int32_t(100 - fill % 100));
            run.push_back(Bytes(&m, sizeof m));
        }
        const std::size_t trades0 = trades->Book().Count();
        PaintTally tally;
        ASSERT_TRUE(PostLogAnswers(orders->GetSafeHwnd(), run));
        ASSERT_TRUE(PostLogAnswers(trades->GetSafeHwnd(), run));
        ASSERT_TRUE(wintest::PumpUntil([&] { return trades->Book().Count() == trades0 + 3; }));
        settle();
        EXPECT_EQ(orders->Book()->Lookup(c.order)->Quantity, QString::number(100 - fill % 100));
        EXPECT_EQ(trades->Display().front()->TradeNo, QString::number(fill));
        EXPECT_EQ(tally.Of(tradeList->viewport()), 1) << c.order;
        EXPECT_LE(tally.Of(tradeList->verticalScrollBar()), 1) << c.order;
        EXPECT_LE(tally.Of(tradeList->horizontalScrollBar()), 1) << c.order;
        EXPECT_EQ(tally.Of(trades.get()) + tally.Of(tradeList), 0) << c.order;
        EXPECT_EQ(tally.Within(orders.get()), c.orderLogPaints) << c.order;
    }
    SaveGrab(orders->grab().toImage(), "order-log-after-runs.png");
    SaveGrab(trades->grab().toImage(), "trade-log-after-runs.png");
}

// A modification updates its own row where it stands: the dealer's column sort stays, and only
// a row the filters now refuse (or now let through) leaves (or joins) the list.
TEST_F(LogWindowsTest, AModificationUpdatesItsRowWhereItStands) {
    for (int i = 0; i < 3; ++i)
        Store(IdvRec::ORDER_TRADE, StoredOrder(double(1 + i), kEntry + i), kSlot);
    LogLists::OrderSortFlag(6) = 1;
    auto w = Open<COutstandingVListWnd>();
    w->Load();
    w->List()->onHeaderClick(6); // Order No, smallest first
    ASSERT_EQ(Column(*w, 6), QStringList({"1", "2", "3"}));

    OrderMessage modified = Order(Code::OrderModified, 2.0, 1, kEntry + 1);
    modified.lTotalVolRemaining = ToWire(int32_t(40));
    Take(*w, modified);
    EXPECT_EQ(Column(*w, 6), QStringList({"1", "2", "3"}));
    EXPECT_EQ(Column(*w, 8), QStringList({"100", "40", "100"}));

    // Filtered on the buy side, a modification that turns an order into a sale takes it off the
    // list, and one that turns it back puts it in among the latest entries.
    w->FieldEdit(CVListWnd::kSideOrType)->setText(QStringLiteral("B"));
    w->RunCommand(CVListWnd::kFilterCommand);
    ASSERT_EQ(Column(*w, 6), QStringList({"3", "2", "1"}));
    Take(*w, Order(Code::OrderModified, 2.0, 2, kEntry + 1));
    EXPECT_EQ(Column(*w, 6), QStringList({"3", "1"}));
    Take(*w, Order(Code::OrderModified, 2.0, 1, kEntry + 1));
    EXPECT_EQ(Column(*w, 6), QStringList({"3", "2", "1"}));
    EXPECT_EQ(w->List()->GetItemCount(), 3);
    LogLists::OrderSortFlag(6) = 0;
}

TEST_F(LogWindowsTest, AShortBlockOfEachCodeIsGivenBackUnread) {
    auto w = Open<COutstandingVListWnd>();
    w->Load();
    Take(*w, Order(Code::OrderConfirmed, 1.0));
    struct Case {
        int16_t code;
        int length;
    };
    const SpreadOrderMessage spread = Spread(Code::SpreadOrderConfirmed, 2.0);
    for (const Case c : {Case{Code::OrderConfirmed, 216},
                         {Code::OrderModified, 216},
                         {Code::SpreadOrderConfirmed, 268},
                         {Code::SpreadOrderModified, 268},
                         {Code::OrderCancelled, 118},
                         {Code::SystemCancellation, 118},
                         {Code::QuickCancelResult, 118},
                         {Code::SpreadOrderCancelled, 106},
                         {Code::SpreadSystemCancellation, 106},
                         {Code::OrderPriceChanged, 148},
                         {Code::StopLossTriggered, 152},
                         {Code::TradeConfirmed, 167}}) {
        SCOPED_TRACE(c.code);
        SpreadOrderMessage m = spread;
        m.leg1.header.transCode = c.code;
        m.leg1.dOrderNumber = ToWire(c.code == Code::OrderModified ? 1.0 : 7.0);
        std::memcpy(reinterpret_cast<char*>(&m) + 40, "\x3f\xf0\0\0\0\0\0\0", 8); // order 1.0
        Take(*w, m, std::size_t(c.length - 1));
        ASSERT_TRUE(w->Book()->Lookup(1.0));
        EXPECT_EQ(w->Book()->Lookup(1.0)->Hidden, 0);
        EXPECT_EQ(w->Book()->Lookup(1.0)->Price, "74.5000");
        EXPECT_EQ(w->Book()->Count(), 1u);
        EXPECT_TRUE(Log().contains("took no message " + QByteArray::number(c.code)));
    }
    auto trades = Open<CPrevTradesVListWnd>();
    for (const Case c : {Case{Code::TradeConfirmed, 167},
                         {Code::TradeCancelled, 167},
                         {Code::TradeModified, 172}}) {
        SCOPED_TRACE(c.code);
        Take(*trades, Trade(c.code, 1.0, 4), std::size_t(c.length - 1));
        EXPECT_EQ(trades->Book().Count(), 0u);
    }
}

TEST_F(LogWindowsTest, OrdersTwoToTheThirtyTwoApartStayApartLive) {
    auto w = Open<COutstandingVListWnd>();
    w->Load();
    const double first = 1100000000000001.0, second = first + 4294967296.0;
    Take(*w, Order(Code::OrderConfirmed, first));
    Take(*w, Order(Code::OrderConfirmed, second, 2, kEntry + 1));
    EXPECT_EQ(w->DisplaySize(), 2);
    Take(*w, Order(Code::OrderCancelled, second));
    EXPECT_EQ(Column(*w, 6), QStringList({"1100000000000001"}));
    EXPECT_EQ(w->GetOrderKind(first), "N");
    EXPECT_EQ(w->GetOrderKind(second), "N");
    EXPECT_EQ(w->GetOrderKind(first + 1), "E");
}

TEST_F(LogWindowsTest, AStoredSpreadReloadsWithTheSignItWasConfirmedWith) {
    auto w = Open<COutstandingVListWnd>();
    w->Load();
    const SpreadOrderMessage live = Spread(Code::SpreadOrderConfirmed, 5.0);
    Take(*w, live);
    ASSERT_EQ(w->DisplaySize(), 1);
    const QString shown = w->CellText(0, 9);
    EXPECT_EQ(shown, "0.0250");
    EXPECT_EQ(w->CellText(0, 7), "BSP");
    SpreadOrderRecord stored{};
    CHostTransaction::BuildSpreadOrderRecord(live, Code::SpreadOrderConfirmed, stored);
    stored.iOrderTradeStatus = OrderKind::kEntered;
    stored.iLatestStatus = LatestStatus::kCurrent;
    Store(IdvRec::SPD_ORDER, stored, kSlot);
    w->Load();
    ASSERT_EQ(w->DisplaySize(), 1);
    EXPECT_EQ(w->CellText(0, 9), shown);
    EXPECT_EQ(w->CellText(0, 7), "BSP");
    EXPECT_EQ(w->GetOrderKind(5.0), "S");
}

TEST_F(LogWindowsTest, TheTradeLogKeysFillsBySideAndFollowsTheirChanges) {
    Store(IdvRec::ORDER_TRADE, StoredTrade(1.0, 3, 1, kEntry + 1, 1), kSlot);
    auto orders = Open<COutstandingVListWnd>();
    orders->Load();
    Take(*orders, Order(Code::OrderConfirmed, 1.0));
    auto w = Open<CPrevTradesVListWnd>();
    w->Load();
    EXPECT_EQ(Column(*w, 6), QStringList({"3"}));
    Take(*w, Trade(Code::TradeConfirmed, 1.0, 5, 1));
    Take(*w, Trade(Code::TradeConfirmed, 1.0, 5, 2));
    Take(*w, Trade(Code::TradeConfirmed, 1.0, 100000005, 1));
    Take(*w, Trade(Code::TradeConfirmed, 1.0, 5, 2)); // the same confirmation again
    EXPECT_EQ(Column(*w, 6), QStringList({"100000005", "5", "5", "3"}));
    EXPECT_EQ(Column(*w, 7), QStringList({"B", "S", "B", "B"}));
    EXPECT_EQ(Column(*w, 13), QStringList({"RL", "RL", "RL", "RL"}));

    // Another member's trade, and one marked '7', change nothing.
    TradeMessage other = Trade(Code::TradeConfirmed, 1.0, 6);
    Put(other.cBrokerId, "M0002");
    Take(*w, other);
    TradeMessage auction = Trade(Code::TradeConfirmed, 1.0, 7);
    auction.cBookType = '7';
    Take(*w, auction);
    EXPECT_EQ(w->Book().Count(), 4u);

    // A cancellation hides its side only; a modification takes the new quantity and keeps the
    // type; one of a trade the book does not hold adds nothing.
    Take(*w, Trade(Code::TradeCancelled, 1.0, 5, 2));
    EXPECT_EQ(Column(*w, 7), QStringList({"B", "B", "B"}));
    TradeMessage modified = Trade(Code::TradeModified, 1.0, 3, 1);
    modified.lNewTradeQty = ToWire(int32_t(1));
    Take(*w, modified);
    EXPECT_EQ(w->CellText(2, 8), "1");
    EXPECT_EQ(w->CellText(2, 13), "RL");
    Take(*w, Trade(Code::TradeModified, 1.0, 99, 1));
    EXPECT_EQ(w->Book().Count(), 4u);
    EXPECT_EQ(w->List()->GetItemCount() >= w->DisplaySize(), true);
}

TEST_F(LogWindowsTest, ATradeOfAStoredSpreadOrderTheLogDoesNotHoldIsASpreadTrade) {
    SpreadOrderRecord spread{};
    CHostTransaction::BuildSpreadOrderRecord(Spread(Code::SpreadOrderConfirmed, 21.0),
                                             Code::SpreadOrderConfirmed, spread);
    spread.iOrderTradeStatus = OrderKind::kFullyTraded;
    spread.iLatestStatus = LatestStatus::kCurrent;
    Store(IdvRec::SPD_ORDER, spread, kSlot);
    auto orders = Open<COutstandingVListWnd>();
    orders->Load();
    EXPECT_EQ(orders->GetOrderKind(21.0), "E"); // filled: not in the log
    auto w = Open<CPrevTradesVListWnd>();
    w->Load();
    Take(*w, Trade(Code::TradeConfirmed, 21.0, 1));
    Take(*w, Trade(Code::TradeConfirmed, 22.0, 2));
    EXPECT_EQ(Column(*w, 13), QStringList({"RL", "SPD"}));
}

TEST_F(LogWindowsTest, SortsShareTheirFlagsAcrossWindowsAndCompareAsTheirColumns) {
    for (int i = 0; i < 3; ++i) {
        OrderTradeRecord r = StoredOrder(double(10 + i), kEntry + i);
        SetFieldText(r.cAccountNumber, i == 0 ? "9" : i == 1 ? "10" : "C1");
        Store(IdvRec::ORDER_TRADE, r, kSlot);
        OrderTradeRecord t = StoredTrade(double(10 + i), i + 1, 1, kEntry + i);
        SetFieldText(t.cAccountNumber, i == 0 ? "9" : i == 1 ? "10" : "C1");
        Store(IdvRec::ORDER_TRADE, t, kSlot);
    }
    LogLists::OrderSortFlag(6) = 0;
    LogLists::OrderSortFlag(11) = 0;
    LogLists::OrderSortFlag(0) = 0;
    LogLists::TradeSortFlag(12) = 0;
    {
        auto w = Open<COutstandingVListWnd>();
        w->Load();
        w->List()->onHeaderClick(6); // Order No: largest first
        EXPECT_EQ(Column(*w, 6), QStringList({"12", "11", "10"}));
    }
    // The flag outlives the window: the next one sorts the other way.
    auto w = Open<COutstandingVListWnd>();
    w->Load();
    w->List()->onHeaderClick(6);
    EXPECT_EQ(Column(*w, 6), QStringList({"10", "11", "12"}));
    w->List()->onHeaderClick(11); // Account by value, largest first: "C1" counts 0
    EXPECT_EQ(Column(*w, 11), QStringList({"10", "9", "C1"}));
    // Strike Price and Instrument share a flag.
    w->List()->onHeaderClick(4);
    EXPECT_EQ(LogLists::OrderSortFlag(0), 1);

    auto trades = Open<CPrevTradesVListWnd>();
    trades->Load();
    trades->List()->onHeaderClick(12); // Account as text
    EXPECT_EQ(Column(*trades, 12), QStringList({"10", "9", "C1"}));
    trades->List()->onHeaderClick(12);
    EXPECT_EQ(Column(*trades, 12), QStringList({"C1", "9", "10"}));
    trades->List()->onHeaderClick(10); // Time: latest first
    EXPECT_EQ(Column(*trades, 6), QStringList({"3", "2", "1"}));
}

TEST_F(LogWindowsTest, ExportsWriteWhatIsShownAsCommaSeparatedLines) {
    OrderTradeRecord option = StoredOrder(1100000000000001.0);
    SetFieldText(option.cInstrumentName, "OPTCUR");
    option.lStrikePrice = 745000000;
    SetFieldText(option.cOptionType, "CE");
    Store(IdvRec::ORDER_TRADE, option, kSlot);
    Store(IdvRec::ORDER_TRADE, StoredOrder(1100000000000002.0, kEntry + 1), kSlot);
    Store(IdvRec::ORDER_TRADE, StoredTrade(1100000000000001.0, 3, 2, kEntry + 5, 2), kSlot);
    const QString folder = QDir::currentPath();
    QString path = folder + QStringLiteral("/orders.csv");
    QString suggested;
    CVListWnd::s_fnChooseExportFile = [&](QWidget*, const QString& name) {
        suggested = name;
        return path;
    };
    auto w = Open<COutstandingVListWnd>();
    w->Load();
    Take(*w, Order(Code::OrderCancelled, 1100000000000002.0)); // hidden, not yet drawn
    w->RunCommand(CVListWnd::kExportCommand);
    EXPECT_EQ(suggested, "OrderLogExport");
    QFile orders(path);
    ASSERT_TRUE(orders.open(QIODevice::ReadOnly));
    EXPECT_EQ(orders.readAll(),
              "Instrument,Symbol1,Symbol2,Expiry,Strike Price,Option Type,Order No,B/S,Quantity,"
              "Price,Pro/Cli,Account\r\n"
              "OPTCUR,USDINR,,28JAN2026,74.5000,CE,1100000000000001,B,100,74.5000,CLI,C001\r\n");

    path = folder + QStringLiteral("/trades.csv");
    auto trades = Open<CPrevTradesVListWnd>();
    trades->Load();
    trades->RunCommand(CVListWnd::kExportCommand);
    EXPECT_EQ(suggested, "TradeLogExport");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "Instrument,Symbol,Expiry,Strike Price,Option Type,Order No,Trade "
                              "No,Pro/Cli,Account,B/S,Quantity,Price,Time,Trade Type\r\n"
                              "FUTCUR,USDINR,28JAN2026,,,1100000000000001,3,CLI,C001,S,2,74.5000,"
                              "13:46:45,SPD\r\n");

    // An empty list writes nothing.
    path = folder + QStringLiteral("/empty.csv");
    trades->FieldEdit(CVListWnd::kSymbol)->setText(QStringLiteral("EURINR"));
    trades->RunCommand(CVListWnd::kFilterCommand);
    trades->RunCommand(CVListWnd::kExportCommand);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(BoxTexts().back(), "No data to export");
}

TEST_F(LogWindowsTest, ClearEmptiesTheFiltersButTheSideAndTheTradeTypeFieldKeepsShowing) {
    Store(IdvRec::ORDER_TRADE, StoredTrade(1.0, 1, 1, kEntry, 1), kSlot);
    Store(IdvRec::ORDER_TRADE, StoredTrade(2.0, 2, 1, kEntry + 1, 2), kSlot);
    auto w = Open<CPrevTradesVListWnd>();
    w->Load();
    w->FieldEdit(CVListWnd::kSideOrType)->setText(QStringLiteral("SPD"));
    w->RunCommand(CVListWnd::kFilterCommand);
    EXPECT_EQ(Column(*w, 6), QStringList({"2"}));
    w->RunCommand(CVListWnd::kClearCommand);
    EXPECT_EQ(Column(*w, 6), QStringList({"2", "1"}));
    EXPECT_EQ(w->FieldText(CVListWnd::kSideOrType), "SPD");
    EXPECT_FALSE(w->FieldEdit(CVListWnd::kAccount)->isEnabled());
}

} // namespace

namespace {

// The headings a list's header draws, each with whether it fits the room its column gives it.
class HeadingSpy : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (const auto* h = qstyleoption_cast<const QStyleOptionHeader*>(option);
            h && element == CE_HeaderLabel)
            fits[h->text] = h->fontMetrics.horizontalAdvance(h->text) <= h->rect.width();
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    mutable std::map<QString, bool> fits;
};

TEST_F(LogWindowsTest, GrabsOfBothLogs) {
    HeadingSpy spy;
    OrderTradeRecord option = StoredOrder(1100000000000001.0);
    SetFieldText(option.cInstrumentName, "OPTCUR");
    option.lStrikePrice = 745000000;
    SetFieldText(option.cOptionType, "CE");
    Store(IdvRec::ORDER_TRADE, option, kSlot);
    Store(IdvRec::ORDER_TRADE, StoredOrder(1100000000000002.0, kEntry + 1), kSlot);
    Store(IdvRec::ORDER_TRADE, StoredTrade(1100000000000001.0, 3, 2, kEntry + 5, 1), kSlot);
    Store(IdvRec::ORDER_TRADE, StoredTrade(1100000000000003.0, 4, 1, kEntry + 6, 2), kSlot);
    auto orders = Open<COutstandingVListWnd>();
    orders->Load();
    Take(*orders, Spread(TransCode::SpreadOrderConfirmed, 1100000000000004.0));
    orders->resize(512, 190);
    orders->show();
    auto trades = Open<CPrevTradesVListWnd>();
    trades->Load();
    trades->resize(512, 190);
    trades->show();
    Deliver();
    for (QWidget* log : {static_cast<QWidget*>(orders.get()), static_cast<QWidget*>(trades.get())})
        log->findChild<CVirtualList*>()->horizontalHeader()->setStyle(&spy);
    SaveGrab(orders->grab().toImage(), "order-log.png");
    SaveGrab(trades->grab().toImage(), "trade-log.png");
    EXPECT_EQ(orders->DisplaySize(), 3);
    EXPECT_EQ(trades->DisplaySize(), 2);
    // A heading wider than its column ends in an ellipsis ("Option Type" in its 25 pixels), not
    // cut at the column's edge.
    ASSERT_FALSE(spy.fits.empty());
    for (const auto& [heading, fits] : spy.fits)
        EXPECT_TRUE(fits) << heading.toStdString();
    EXPECT_EQ(spy.fits.count(QStringLiteral("Option Type")), 0u);
    EXPECT_TRUE(std::any_of(spy.fits.begin(), spy.fits.end(), [](const auto& drawn) {
        return drawn.first.startsWith(QLatin1Char('O')) && drawn.first.endsWith(QChar(0x2026));
    }));
}

} // namespace

namespace {

// A window of a kind the launcher opens, keeping the presets posted to it.
class PresetView : public CMDIChildView {
public:
    explicit PresetView(int kind) {
        m_nWindowKind = kind;
        OnMessage(Msg::OpenOrPreset, [this](win::WPARAM, win::LPARAM l) {
            uint8_t* data = nullptr;
            gHandler.LockMessageBuffer(l, &data, CGlobalHandler::PoolBlock);
            OrderPreset p{};
            std::memcpy(&p, data, sizeof p);
            presets.push_back(p);
            gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
            return 0;
        });
    }
    std::vector<OrderPreset> presets;
};

TEST_F(LogWindowsTest, CommandsHandTheSelectedOrderOrTradeToTheLauncher) {
    auto status = inqtest::OpenWindow<PresetView>(true, kWndOrderStatus);
    auto spreadStatus = inqtest::OpenWindow<PresetView>(true, kWndSpdOrderStatus);
    auto trade = inqtest::OpenWindow<PresetView>(true, kWndTrade);
    Store(IdvRec::ORDER_TRADE, StoredOrder(4.0), kSlot);
    auto w = Open<COutstandingVListWnd>();
    w->Load();
    Take(*w, Spread(TransCode::SpreadOrderConfirmed, 5.0)); // on top, selected by the command
    const auto last = [](PresetView& v) { return v.presets.back(); };

    w->OnOrderCommand(PresetOp::kOrderStatus); // a spread: no order number
    Deliver();
    ASSERT_EQ(status->presets.size(), 1u);
    EXPECT_EQ(last(*status).orderNumber, 0.0);
    EXPECT_EQ(last(*status).source, PresetSource::kCommand);
    EXPECT_EQ(last(*status).market, kMarketCD);
    EXPECT_EQ(w->List()->GetSelectedItem(), 0);
    w->OnOrderCommand(PresetOp::kSpreadOrderStatus);
    Deliver();
    ASSERT_EQ(spreadStatus->presets.size(), 1u);
    EXPECT_EQ(last(*spreadStatus).orderNumber, 5.0);

    // The context menu's Order Status of the regular order below.
    w->List()->SelectItem(1);
    int offered = 0;
    CVListWnd::s_fnTrackMenu = [&](QWidget*, const std::vector<std::pair<int, QString>>& items,
                                   QPoint) {
        offered = int(items.size());
        return int(CVListWnd::kMenuFirst + 2);
    };
    w->List()->onRightClick(1, QPoint());
    Deliver();
    EXPECT_EQ(offered, 7);
    ASSERT_EQ(status->presets.size(), 2u);
    EXPECT_EQ(last(*status).orderNumber, 4.0);
    EXPECT_EQ(last(*status).operation, PresetOp::kOrderStatus);
    EXPECT_EQ(last(*status).source, PresetSource::kOrderLog);
    offered = 0;
    w->List()->onRightClick(-1, QPoint()); // below the rows: no menu
    EXPECT_EQ(offered, 0);

    // The trade log's commands with an empty list: the trade window without a trade number.
    auto trades = Open<CPrevTradesVListWnd>();
    trades->Load();
    trades->OnTradeCommand(PresetOp::kTradeModification);
    Deliver();
    ASSERT_EQ(trade->presets.size(), 1u);
    EXPECT_EQ(last(*trade).tradeNumber, 0);
    EXPECT_EQ(last(*trade).operation, PresetOp::kTradeModification);
}

TEST_F(LogWindowsTest, FilterFieldsPutTheirPromptsBackAndPickAClient) {
    auto w = Open<COutstandingVListWnd>();
    CClientDialogProbe probe;
    const auto notify = [&](int field, uint32_t code) {
        ctrl::NMGEDIT nm{};
        nm.idFrom = field;
        nm.code = code;
        win::SendMessage(w->GetSafeHwnd(), win::WM_NOTIFY, win::WPARAM(field),
                         reinterpret_cast<win::LPARAM>(&nm));
    };
    w->FieldEdit(CVListWnd::kSymbol)->clear();
    notify(CVListWnd::kSymbol, 9);
    EXPECT_EQ(w->FieldText(CVListWnd::kSymbol), "SYMBOL");
    w->FieldEdit(CVListWnd::kProCli)->setText(QStringLiteral("CLI"));
    notify(CVListWnd::kProCli, 40);
    EXPECT_TRUE(w->FieldEdit(CVListWnd::kAccount)->isEnabled());
    notify(CVListWnd::kAccount, 40);
    ASSERT_EQ(probe.pickers.size(), 1u);
    EXPECT_EQ(probe.pickers[0].market * 100 + probe.pickers[0].replyKind,
              100 + kWndOutstandingVList);
    const char chosen[76] = "C777";
    gHandler.PostDataMessage(w.get(), Msg::ClientChosen, 0, chosen, int(sizeof chosen));
    Deliver();
    EXPECT_EQ(w->FieldText(CVListWnd::kAccount), "C777");
    w->FieldEdit(CVListWnd::kProCli)->setText(QStringLiteral("PRO"));
    notify(CVListWnd::kProCli, 40);
    EXPECT_EQ(w->FieldText(CVListWnd::kAccount), "ACCOUNT");
    EXPECT_FALSE(w->FieldEdit(CVListWnd::kAccount)->isEnabled());
}

TEST_F(LogWindowsTest, TheOrderLogsExpiryCompletesFromTheSharedExpiryList) {
    win::Final<CHiddenComboBox> expiries(nullptr, false);
    for (const char* item : {"JAN-FEB", "15JAN2027", "15FEB2027", "22FEB2027"})
        expiries.AddString(QString::fromLatin1(item));
    gApp.m_pExpiryList = &expiries;
    auto order = Open<COutstandingVListWnd>();
    auto trade = Open<CPrevTradesVListWnd>();
    gApp.m_pExpiryList = nullptr;

    CGEdit* expiry = order->FieldEdit(CVListWnd::kExpiry);
    expiry->clear();
    Type(expiry, "15");
    EXPECT_EQ(expiry->text(), "15JAN2027");
    Type(expiry, "{DOWN}");
    EXPECT_EQ(expiry->text(), "15FEB2027");
    Type(expiry, "{UP}");
    EXPECT_EQ(expiry->text(), "15JAN2027");
    expiry->clear();
    Type(expiry, "j");
    EXPECT_EQ(expiry->text(), "JAN-FEB");
    // The trade log's expiry is a date field of its own, with nothing to complete from.
    EXPECT_EQ(trade->FieldEdit(CVListWnd::kExpiry)->GetInputType(), CGEdit::KindDate);
}

} // namespace

namespace {

// The order or trade window while it is shown: what the logs send it.
class KeyView : public CMDIChildView {
public:
    explicit KeyView(int kind) {
        m_nWindowKind = kind;
        for (const uint32_t message : {Msg::OrderLogKey, Msg::TradeLogKey})
            OnMessage(message, [this, message](win::WPARAM w, win::LPARAM l) {
                const double value = message == Msg::OrderLogKey
                                         ? (l ? *reinterpret_cast<const double*>(l) : 0.0)
                                         : double(l);
                keys.emplace_back(int(w), value);
                return 0;
            });
    }
    std::vector<std::pair<int, double>> keys;
};

TEST_F(LogWindowsTest, KeysAndSelectionsGoOnToTheShownOrderAndTradeWindows) {
    Store(IdvRec::ORDER_TRADE, StoredOrder(4.0), kSlot);
    Store(IdvRec::ORDER_TRADE, StoredOrder(6.0, kEntry + 1), kSlot);
    Store(IdvRec::ORDER_TRADE, StoredTrade(4.0, 8, 1, kEntry), kSlot);
    auto order = inqtest::OpenWindow<KeyView>(false, kWndOrder);
    auto trade = inqtest::OpenWindow<KeyView>(false, kWndTrade);
    auto w = Open<COutstandingVListWnd>();
    w->Load();
    auto trades = Open<CPrevTradesVListWnd>();
    trades->Load();
    w->List()->onKeyDown(13);
    w->List()->SelectItem(0);
    EXPECT_TRUE(order->keys.empty()); // the order window is not shown
    order->show();
    trade->show();
    w->List()->onKeyDown(13);
    w->List()->onKeyDown(65);
    w->List()->SelectItem(1);
    trades->List()->onKeyDown(27);
    trades->List()->SelectItem(0);
    EXPECT_EQ(order->keys, (std::vector<std::pair<int, double>>{{13, 0.0}, {40, 4.0}}));
    EXPECT_EQ(trade->keys, (std::vector<std::pair<int, double>>{{27, 0.0}, {40, 8.0}}));
}

} // namespace

namespace {

class EmptyInstrumentsTest : public inqtest::InquiryFixture {};

TEST_F(EmptyInstrumentsTest, TheTradeLogTellsWhenThereAreNoInstruments) {
    auto trades = inqtest::OpenWindow<CPrevTradesVListWnd>(false);
    EXPECT_EQ(BoxTexts(), std::vector<QString>{QStringLiteral("No Instrument Found")});
    auto orders = inqtest::OpenWindow<COutstandingVListWnd>(false);
    EXPECT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(orders->FieldText(CVListWnd::kInstrument), "ALL");
}

} // namespace
