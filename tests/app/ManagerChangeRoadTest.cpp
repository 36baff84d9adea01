// A manager's change of a signed-on dealer's trade, against the program as main() puts it
// together and the exchange the run command plays: the corporate manager cancels the dealer's
// trade from a station of his own, and the dealer's Trade Log drops it at once, his message area
// telling it, with no new logon.

#include "tests/app/MainRoadFixture.h"
#include "tests/hostsim/SimClient.h"

using namespace roadtest;

namespace {

class ManagerChangeRoadTest : public MainRoadTest {
protected:
    const CPrevTradesVListWnd* TradeLog() const {
        return dynamic_cast<const CPrevTradesVListWnd*>(
            CMDIChildView::InSlot(kWndPrevTradesVList, 0));
    }
    // The Trade Log's shown row of the dealer's trade (none before it came or once it went).
    const TradeLogRow* ShownTrade() const {
        const CPrevTradesVListWnd* log = TradeLog();
        return log && !log->Display().empty() ? log->Display().front() : nullptr;
    }
    QString MessageText() const {
        const auto* messages =
            dynamic_cast<const CMessageWindow*>(CMDIChildView::InSlot(kWndMessage, 0));
        QString text;
        for (int i = 0; messages && i < messages->Ring().Count(); ++i)
            text += QString::fromLatin1(messages->Ring().Line(i));
        return text;
    }
};

// The replies of the exchange to a station's request, up to the invitation after them.
QList<int> Ask(SimClient& station, const QByteArray& request) {
    station.messages.clear();
    station.Send(request);
    while (station.messages.isEmpty() || Get16(station.messages.last(), 10) != 15000)
        if (!station.Receive(1)) break;
    QList<int> codes;
    for (const QByteArray& m : station.messages)
        codes << Get16(m, 10);
    return codes;
}

} // namespace

TEST_F(ManagerChangeRoadTest, TheDealersTradeCancelledByHisManagerLeavesHisTradeLogAtOnce) {
    auto* logon = dynamic_cast<CLogon*>(CMDIChildView::InSlot(kWndLogon, 0));
    ASSERT_NE(logon, nullptr);
    ASSERT_NO_FATAL_FAILURE(UploadMasterFiles(logon));
    ASSERT_NO_FATAL_FAILURE(LogOn(logon));
    CGGrid* grid = SelectFutureRow();
    ASSERT_NE(grid, nullptr);
    ASSERT_NO_FATAL_FAILURE(BroadcastPicture(grid));
    grid->setFocus();

    // A lot bought at the offer trades at once into the Trade Log.
    Key(grid, Qt::Key_F1);
    auto* order = dynamic_cast<COrderWindow*>(CMDIChildView::InSlot(kWndOrder, 0));
    ASSERT_NE(order, nullptr);
    ASSERT_TRUE(wintest::PumpUntil([&] { return order->isVisible(); }, 10000));
    order->Field(COrderWindow::kQuantity)->setText(QStringLiteral("1000"));
    order->Field(COrderWindow::kPriceDecimals)->setText(QStringLiteral("3525"));
    Key(order->Field(COrderWindow::kQuantity), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(order->GetStepState(), AwaitingConfirm)
        << order->GetLabel(COrderWindow::kErrorLine)->text().toStdString();
    Key(order, Qt::Key_Control, Qt::ControlModifier, win::X11_KEYCODE_RIGHT_CONTROL);
    ASSERT_TRUE(wintest::PumpUntil([&] { return ShownTrade() != nullptr; }, 20000));
    Key(order, Qt::Key_Escape);
    const int trade = ShownTrade()->TradeNo.trimmed().toInt();
    ASSERT_EQ(trade, 1);
    Grab("manager-1-dealers-trade.png");

    // The corporate manager signs on from his station and cancels it.
    SimClient manager;
    ASSERT_TRUE(manager.Connect(sim.InteractivePort()));
    ASSERT_TRUE(manager.Receive(1));
    QByteArray signOn = BlankRequest(2300, 214);
    PutWire(signOn, 40, 1007, 4);
    signOn.replace(44, 8, "Corp#Mgr");
    signOn.replace(90, 5, "ZOVA1");
    ASSERT_EQ(Ask(manager, signOn), (QList<int>{2301, 15000}));
    QByteArray cancel = BlankRequest(5440, 154);
    PutWire(cancel, 72, quint64(trade), 4);
    PutWire(cancel, 86, 1000, 4);
    cancel[104] = '1';
    ASSERT_EQ(Ask(manager, cancel), (QList<int>{5441, 2282, 15000}));

    EXPECT_TRUE(wintest::PumpUntil([&] { return ShownTrade() == nullptr; }, 20000))
        << "the cancelled trade is still shown";
    EXPECT_TRUE(MessageText().contains(QStringLiteral("Trade Cancelled")))
        << MessageText().toStdString();
    Grab("manager-2-trade-cancelled.png");
}
