// A two-leg order end to end, against the exchange simulator: two market-watch rows handed to
// the multi-leg order window by the spread-order command, the keypad Enter validates, the
// right-hand Ctrl sends, and the simulator checks both legs of the 2102 it receives field by
// field and confirms it (2125).

#include "comm/InteractiveNetworkWnd.h"
#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "orders/MultiLegOrderWindow.h"
#include "orders/OrderCommands.h"
#include "shell/MDIChild.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"
#include "tests/hostsim/ScenarioFiles.h"
#include "tests/orders/OrderLink.h"
#include "tests/orders/OrderStepsFixture.h"
#include "tests/platform/WinTestSupport.h"
#include "tools/hostsim/HostSimulator.h"

#include <gtest/gtest.h>

namespace {

using W = CMultiLegOrderWindow;

class MultiLegEndToEndTest : public OrderStepsFixture {
protected:
    void SetUp() override {
        OrderStepsFixture::SetUp();
        gApp.m_bOrderConfirmation = 1;
        main->area.show();
        InstallOrderWindows();
        // The window as the logon's window creators make it, waiting for an order.
        CMDIChild* frame = CWindowCreator().CreateMultiLegOrderWindow(1);
        ASSERT_TRUE(frame);
        frame->Placement().displayMode = kDisplayNormal;
        gApp.m_WindowKinds.SetFree(kWndMultiLegOrder, 0, true);
        ContractRecord euro = OrderStage::Future();
        euro.token = 1501;
        SetFieldText(euro.symbol, "EURINR");
        db->contracts.push_back(euro);
        gHandlerDB.RegisterContract(euro);
        gApp.m_Sessions[kMarketCD].m_bDownloadComplete = 1;
        sim.Load(LoadScenario("two-leg-order.txt"));
        StartOrderLink(sim, networkThread, network, counter);
    }
    void TearDown() override {
        StopOrderLink(networkThread, network);
        CWindowCreator::SetViewClass(kWndOrder, nullptr);
        CWindowCreator::SetViewClass(kWndMultiLegOrder, nullptr);
        OrderStepsFixture::TearDown();
    }
    W* Window() const { return dynamic_cast<W*>(CMDIChildView::InSlot(kWndMultiLegOrder, 0)); }

    wintest::Watchdog watchdog{"the two-leg order end to end"};
    CHostSimulator sim;
    wintest::Worker networkThread;
    std::unique_ptr<CInteractiveNetworkWnd> network;
    int32_t counter = 0;
};

TEST_F(MultiLegEndToEndTest, TwoMarketWatchRowsEnterAndTheRightCtrlPutBothLegsOnTheSocket) {
    // A market watch of two futures rows; the dealer selects one after the other. A buy takes
    // a row's offer, the other side its bid.
    struct Row {
        const char *symbol, *offerQuantity, *offer, *bidQuantity, *bid;
    };
    const Row rows[] = {{"USDINR", "10", "83.2500", "12", "83.2475"},
                        {"EURINR", "25", "90.1025", "20", "90.1000"}};
    const Row* selected = &rows[0];
    PresetTarget* watch = AddTarget(kWndMarketWatch, true, false);
    watch->fill = [&selected](OrderPreset& p) {
        SetFieldText(p.instrument, "FUTCUR");
        SetFieldText(p.symbol, selected->symbol);
        SetFieldText(p.expiry, "28JAN2026");
        SetFieldText(p.quantity, selected->offerQuantity);
        SetFieldText(p.price, selected->offer);
        SetFieldText(p.secondQuantity, selected->bidQuantity);
        SetFieldText(p.multiLegText, selected->bid);
        p.source = 1;
        p.multiLegValue = 4; // the row offers two- and three-leg orders
        return 1;
    };

    // The first row opens the window on leg 1; the dealer makes it a two-leg order.
    app->OnOrderCommand(OrderCommand::kSpreadOrder);
    Deliver();
    W* window = Window();
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->isVisible());
    window->SelectEditItem(W::kOrderTypeList, QStringLiteral("2L"), 0, 1);
    window->OnFieldChanged(W::kOrderTypeList);
    window->Field(COrderWindow::kQuantity)->setText(QStringLiteral("10"));
    window->Field(COrderWindow::kPriceWhole)->setText(QStringLiteral("83.2500"));

    // The second row fills leg 2, which sells: at the row's bid.
    selected = &rows[1];
    app->OnOrderCommand(OrderCommand::kSpreadOrder);
    Deliver();
    ASSERT_EQ(window->FieldText(W::kLeg2Symbol), "EURINR");
    ASSERT_EQ(window->FieldText(W::kLeg2Side), "SELL");
    ASSERT_EQ(window->FieldText(W::kLeg2Price), "90.1000");
    ASSERT_EQ(window->FieldText(COrderWindow::kSymbol), "USDINR");
    window->Field(W::kLeg2Quantity)->setText(QStringLiteral("20"));

    // The keypad Enter validates, the right Ctrl sends.
    Key(window->Field(W::kLeg2Price), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(window->GetEntryState(), 4)
        << window->GetLabel(COrderWindow::kErrorLine)->text().toStdString();
    Key(window, Qt::Key_Control, Qt::ControlModifier, win::X11_KEYCODE_RIGHT_CONTROL);
    EXPECT_EQ(window->GetEntryState(), 6);
    ASSERT_TRUE(wintest::PumpUntil([&] { return sim.CheckedRequests() == 1; }, 20000))
        << sim.Log().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(sim.Mismatches().isEmpty())
        << sim.Mismatches().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(sim.ProtocolErrors().isEmpty());
    EXPECT_EQ(counter, 1);
    // The exchange's confirmation went out on the link.
    EXPECT_TRUE(wintest::PumpUntil(
        [&] { return sim.Log().join(QLatin1Char('\n')).contains(QLatin1String("2125")); }, 20000))
        << sim.Log().join(QLatin1Char('\n')).toStdString();
}

} // namespace
