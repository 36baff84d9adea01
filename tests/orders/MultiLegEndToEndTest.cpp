// A two-leg order end to end, against the exchange simulator: two market-watch rows handed to
// the multi-leg order window by the spread-order command, the keypad Enter validates, the
// right-hand Ctrl sends, and the simulator checks both legs of the 2102 it receives field by
// field and confirms it (2125).

#include "comm/InteractiveNetworkWnd.h"
#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "orders/MultiLegOrderWindow.h"
#include "responses/OrderMessages.h"
#include "services/AwaitedReply.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "platform/win/VirtualKeys.h"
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

using MultiLegEndToEndW = CMultiLegOrderWindow;

// The multi-leg window as the logon's window creators make it, waiting for an order, and the
// application's order commands.
class MultiLegWindowFixture : public OrderStepsFixture {
protected:
    void SetUp() override {
        OrderStepsFixture::SetUp();
        MakeOrderWindow(&CWindowCreator::CreateMultiLegOrderWindow, kWndMultiLegOrder);
    }
    void TearDown() override {
        CWindowCreator::SetViewClass(kWndOrder, nullptr);
        CWindowCreator::SetViewClass(kWndMultiLegOrder, nullptr);
        OrderStepsFixture::TearDown();
    }
    MultiLegEndToEndW* Window() const { return dynamic_cast<MultiLegEndToEndW*>(CMDIChildView::InSlot(kWndMultiLegOrder, 0)); }
};

class MultiLegEndToEndTest : public MultiLegWindowFixture {
protected:
    void SetUp() override {
        MultiLegWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        gApp.m_bOrderConfirmation = 1;
        ContractRecord euro = OrderStage::Future();
        euro.token = 1501;
        SetFieldText(euro.symbol, "EURINR");
        db->contracts.push_back(euro);
        handlerContracts.RegisterContract(euro);
        gApp.m_Sessions[kMarketCD].m_bDownloadComplete = 1;
        sim.Load(LoadScenario("two-leg-order.txt"));
        StartOrderLink(sim, networkThread, network, counter);
    }
    void TearDown() override {
        StopOrderLink(networkThread, network);
        MultiLegWindowFixture::TearDown();
    }

    // Two market-watch rows, selected one after the other, made a two-leg order in the window: a
    // buy takes a row's offer, the other side its bid.
    struct Row {
        const char *symbol, *offerQuantity, *offer, *bidQuantity, *bid;
    };
    static constexpr Row kRows[] = {{"USDINR", "10", "83.2500", "12", "83.2475"},
                                    {"EURINR", "25", "90.1025", "20", "90.1000"}};
    const Row* selected = &kRows[0];
    MultiLegEndToEndW* EnterTwoLegs() {
        PresetTarget* watch = AddTarget(kWndMarketWatch, true, false);
        watch->fill = [this](OrderPreset& p) {
            SetFieldText(p.instrument, "FUTCUR");
            SetFieldText(p.symbol, selected->symbol);
            SetFieldText(p.expiry, "28JAN2026");
            SetFieldText(p.quantity, selected->offerQuantity);
            SetFieldText(p.price, selected->offer);
            SetFieldText(p.secondQuantity, selected->bidQuantity);
            SetFieldText(p.multiLegText, selected->bid);
            p.source = 1;
            return 1;
        };

        // The first row opens the window on leg 1; the dealer makes it a two-leg order.
        selected = &kRows[0];
        app->OnOrderCommand(OrderCommand::kSpreadOrder);
        Deliver();
        MultiLegEndToEndW* window = Window();
        EXPECT_TRUE(window && window->isVisible());
        if (!window) return nullptr;
        window->SelectEditItem(MultiLegEndToEndW::kOrderTypeList, QStringLiteral("2L"), 0, 1);
        window->OnFieldChanged(MultiLegEndToEndW::kOrderTypeList);
        window->Field(COrderWindow::kQuantity)->setText(QStringLiteral("10"));
        window->Field(COrderWindow::kPriceWhole)->setText(QStringLiteral("83.2500"));

        // The second row fills leg 2, which sells: at the row's bid.
        selected = &kRows[1];
        app->OnOrderCommand(OrderCommand::kSpreadOrder);
        Deliver();
        EXPECT_EQ(window->FieldText(MultiLegEndToEndW::kLeg2Symbol), "EURINR");
        EXPECT_EQ(window->FieldText(MultiLegEndToEndW::kLeg2Side), "SELL");
        EXPECT_EQ(window->FieldText(MultiLegEndToEndW::kLeg2Price), "90.1000");
        EXPECT_EQ(window->FieldText(COrderWindow::kSymbol), "USDINR");
        window->Field(MultiLegEndToEndW::kLeg2Quantity)->setText(QStringLiteral("20"));
        return window;
    }

    wintest::Watchdog watchdog{"the two-leg order end to end"};
    CHostSimulator sim;
    wintest::Worker networkThread;
    std::unique_ptr<CInteractiveNetworkWnd> network;
    int32_t counter = 0;
};

TEST_F(MultiLegEndToEndTest, TwoMarketWatchRowsEnterAndTheRightCtrlPutBothLegsOnTheSocket) {
    MultiLegEndToEndW* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(window = EnterTwoLegs());
    ASSERT_NE(window, nullptr);
    // The keypad Enter validates, the right Ctrl sends.
    Key(window->Field(MultiLegEndToEndW::kLeg2Price), Qt::Key_Enter, Qt::KeypadModifier);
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

// The window waits for the host's answer to the order it sent. None comes in time: the window
// says so, instead of leaving the order "Complete", and the dealer may send it again; the answer
// to that one, handed on by the host's messages, ends the wait, and a notice about another
// request does not.
TEST_F(MultiLegEndToEndTest, AnOrderWithoutAnAnswerIsToldAfterTheTimeLimit) {
    MultiLegEndToEndW* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(window = EnterTwoLegs());
    ASSERT_NE(window, nullptr);
    const auto send = [&] {
        Key(window->Field(MultiLegEndToEndW::kLeg2Price), Qt::Key_Enter, Qt::KeypadModifier);
        ASSERT_EQ(window->GetEntryState(), 4)
            << window->GetLabel(COrderWindow::kErrorLine)->text().toStdString();
        Key(window, Qt::Key_Control, Qt::ControlModifier, win::X11_KEYCODE_RIGHT_CONTROL);
        ASSERT_EQ(window->GetEntryState(), 6);
    };
    ASSERT_NO_FATAL_FAILURE(send());
    win::SendMessage(window->GetSafeHwnd(), win::WM_TIMER, MultiLegEndToEndW::kHostWaitTimer, 0);
    EXPECT_EQ(window->GetEntryState(), 2);
    EXPECT_EQ(window->GetLabel(COrderWindow::kErrorLine)->text(),
              QLatin1String(CAwaitedReply::kNoReplyText));

    // Edited again and sent again; the host's messages hand the window its answer.
    window->OnWindowKey(win::VK_TAB, false);
    ASSERT_NO_FATAL_FAILURE(send());
    const auto answer = [&](int16_t code) {
        SpreadOrderMessage m{};
        m.leg1.header.transCode = code; // the link turned the header to local order
        m.leg1.header.length = int16_t(sizeof m);
        m.leg1.dOrderNumber = ToWire(1200000000000001.0 + code);
        gHandler.PostDataMessage(window, Msg::HostMessage, code, &m, int(sizeof m));
        Deliver();
    };
    answer(2130); // another order's cancellation
    answer(2125);
    win::SendMessage(window->GetSafeHwnd(), win::WM_TIMER, MultiLegEndToEndW::kHostWaitTimer, 0);
    EXPECT_EQ(window->GetEntryState(), 6);
    EXPECT_EQ(window->GetLabel(COrderWindow::kStatusLine)->text(), "MULTILEG Order Complete...");
}

using SpreadCommandTest = MultiLegWindowFixture;

// The spread-order command on a market watch's spread row: the side it starts with (none from the
// command itself, buy or sell from the buy and sell commands on the row) decides whether two- and
// three-leg orders are offered or the spread's order type is fixed; the row's leg type only
// decides immediate-or-cancel.
TEST_F(SpreadCommandTest, ThePendingSideSetsTheOrderTypesAndTheRowsLegTypeTheImmediateCheck) {
    int legType = 1;
    PresetTarget* watch = AddTarget(kWndMarketWatch, true, false);
    watch->rowKind = WatchRowKind::kSpread;
    watch->fill = [&legType](OrderPreset& p) {
        SetFieldText(p.instrument, "FUTCUR");
        SetFieldText(p.symbol, "USDINR");
        SetFieldText(p.expiry, "28JAN2026");
        SetFieldText(p.quantity, "ORD QTY");
        p.source = 1;
        p.multiLegValue = legType;
        return 1;
    };
    const struct {
        const char* what;
        int command; // the command the dealer gives on the row
        int legType;
        const char* type;
        bool legsOffered, typeEnabled, immediate;
    } cases[] = {
        {"the spread command", OrderCommand::kSpreadOrder, 1, "BSP", true, true, false},
        {"the spread command, leg type 2", OrderCommand::kSpreadOrder, 2, "BSP", true, true, true},
        {"buy", OrderCommand::kBuy, 1, "BSP", false, false, false},
        {"sell, leg type 3", OrderCommand::kSell, 3, "SSP", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        legType = c.legType;
        main->commands.clear();
        app->OnOrderCommand(c.command);
        Deliver();
        if (c.command != OrderCommand::kSpreadOrder) {
            // Buy or sell on a spread row leaves its side pending and posts the spread command.
            ASSERT_EQ(main->commands, std::vector<int>{OrderCommand::kSpreadOrder});
            app->OnOrderCommand(OrderCommand::kSpreadOrder);
            Deliver();
        }
        MultiLegEndToEndW* window = Window();
        ASSERT_TRUE(window && window->isVisible());
        EXPECT_EQ(window->FieldText(MultiLegEndToEndW::kOrderTypeList), c.type);
        EXPECT_EQ(window->GetInput(MultiLegEndToEndW::kOrderTypeList)->isEnabled(), c.typeEnabled);
        EXPECT_EQ(window->ButtonChecked(MultiLegEndToEndW::kImmediateButton), c.immediate);
        CGEdit* types = window->Field(MultiLegEndToEndW::kOrderTypeList);
        EXPECT_EQ(types->SelectListItem(QStringLiteral("2L"), 0, 0) == 1, c.legsOffered);
        EXPECT_EQ(types->SelectListItem(QStringLiteral("3L"), 0, 0) == 1, c.legsOffered);
        window->CloseView();
        window->hide();
        Deliver();
    }
}

} // namespace
