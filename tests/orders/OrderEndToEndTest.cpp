// Orders end to end, against the exchange simulator, through the program's order window, its
// interactive link in a worker thread and the routing of the host's answers: F1 opens the
// window, the keypad Enter validates, the right-hand Ctrl sends, and the simulator checks the
// framed 2000 it receives field by field; a modification asks the host for the order (1710) and
// its answer (1711) fills the window; a quick cancellation is counted (1730, 1731) and then
// cancelled (2060, 2061, 2231); the kill switch cancels the user's orders (2060); the close-out
// order dialog's order reaches the exchange as 2000.

#include "comm/InteractiveNetworkWnd.h"
#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "orders/CloseOutOrderDlg.h"
#include "orders/KillSwitchDlg.h"
#include "orders/OrderRequest.h"
#include "orders/OrderWindow.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBoxTypes.h"
#include "responses/OrderReplies.h"
#include "shell/MDIChild.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"
#include "tests/orders/OrderLink.h"
#include "tests/orders/OrderStepsFixture.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/support/SourceTree.h"
#include "tools/hostsim/HostSimulator.h"

#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// What the exchange expects of the order.
constexpr char kScenario[] = R"(expect 2000
field code int16 10 2000
field length int16 38 240
field symbol-start text 8 2 US
field token int32 54 1500
field instrument text 58 6 FUTCUR
field symbol text 64 10 USDINR
field expiry int32 74 1454077800
field strike int32 78 -1
field option-type text 82 2 XX
field order-number int64 98 0
field account text 106 10 M1234
field book-type int16 116 1
field side int16 118 1
field quantity-remaining int32 128 100
field quantity int32 132 100
field price int32 140 800025000
field terms hex 164 0800
field branch int16 166 7
field trader int32 168 12345
field broker text 172 5 M1234
field pro-client int16 214 2
field market-word int16 216 3
field marker text 219 1 P
field sequence int32 220 1

expect 1710
field code int16 10 1710
field user-type int16 40 4
field broker text 42 5 M1234
field branch int16 48 7
field order-number hex 50 430f438dafe90a70

# The order 1100000012345678 as the host keeps it: 100 USDINR futures bought at 80.0025.
on 1710
reply 1711 size 240
int32 54 1500
text 58 6 FUTCUR
text 64 10 USDINR
int32 74 1454077800
int32 78 -1
text 82 2 XX
hex 98 430f438dafe90a70
text 106 10 M1234
int16 116 1
int16 118 1
int32 128 100
int32 140 800025000
hex 164 08
text 172 5 M1234
text 201 1 O
int16 214 2
)";

class OrderEndToEndTest : public OrderStepsFixture {
protected:
    void SetUp() override {
        OrderStepsFixture::SetUp();
        gApp.m_bOrderConfirmation = 1;
        MakeOrderWindow(&CWindowCreator::CreateOrderWindow, kWndOrder);
        if (HasFatalFailure()) return;

        // The logon's message download is over: the network window holds the host's answers
        // to orders and inquiries until then.
        gApp.m_Sessions[kMarketCD].m_bDownloadComplete = 1;

        // The exchange, and the market's interactive link to it in a worker thread.
        Scenario scenario;
        QString error;
        ASSERT_TRUE(
            scenario.Parse(QString::fromLatin1(scenarioText), QStringLiteral("e2e"), &error))
            << error.toStdString();
        sim.Load(scenario);
        StartOrderLink(sim, networkThread, network, counter);
    }
    void TearDown() override {
        StopOrderLink(networkThread, network);
        CWindowCreator::SetViewClass(kWndOrder, nullptr);
        OrderStepsFixture::TearDown();
    }

    // A market watch whose selected row is the USDINR future.
    void WatchTheFuture() {
        PresetTarget* watch = AddTarget(kWndMarketWatch, true, false);
        watch->fill = [](OrderPreset& p) {
            SetFieldText(p.instrument, "FUTCUR");
            SetFieldText(p.symbol, "USDINR");
            SetFieldText(p.expiry, "28JAN2026");
            SetFieldText(p.quantity, "100");
            SetFieldText(p.price, "80.0025");
            p.proClient = 1;
            return 1;
        };
    }
    COrderWindow* OrderWindow() const {
        return dynamic_cast<COrderWindow*>(CMDIChildView::InSlot(kWndOrder, 0));
    }
    // The order window of the market opened for an operation on the buy side, as the other
    // windows open it; null when none opened.
    COrderWindow* OpenOrderWindow(int16_t operation) {
        OrderPreset preset{};
        preset.operation = operation;
        preset.side = PresetSide::kBuy;
        preset.market = kMarketCD;
        GetOrderLauncher()->OpenOrderWindow(preset);
        Deliver();
        return OrderWindow();
    }
    const char* scenarioText = kScenario;
    wintest::Watchdog watchdog{"the order end to end"};
    CHostSimulator sim;
    wintest::Worker networkThread;
    std::unique_ptr<CInteractiveNetworkWnd> network;
    int32_t counter = 0;
};

// The same order priced by Page Up: 5 % above the reference price of 80, good for an immediate
// fill.
constexpr char kProtectedPriceScenario[] = R"(expect 2000
field code int16 10 2000
field token int32 54 1500
field symbol text 64 10 USDINR
field quantity int32 132 100
field price int32 140 840000000
field terms hex 164 0200
field pro-client int16 214 2
)";

class OrderEndToEndPageUpTest : public OrderEndToEndTest {
protected:
    OrderEndToEndPageUpTest() { scenarioText = kProtectedPriceScenario; }
};

// The exchange of the shipped quick-cancellation scenario.
class QuickCancelEndToEndTest : public OrderEndToEndTest {
protected:
    QuickCancelEndToEndTest() {
        QFile file(SourcePath("tools/hostsim/scenarios/quick-cancel.txt"));
        if (file.open(QIODevice::ReadOnly)) shipped = file.readAll();
        scenarioText = shipped.constData();
    }
    // The codes of the requests the exchange has received.
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const SimRequest& r : sim.Requests())
            codes.push_back(r.code);
        return codes;
    }
    QByteArray shipped;
};

// The exchange of the shipped close-out scenario.
class CloseOutEndToEndTest : public OrderEndToEndTest {
protected:
    CloseOutEndToEndTest() {
        QFile file(SourcePath("tools/hostsim/scenarios/close-out.txt"));
        if (file.open(QIODevice::ReadOnly)) shipped = file.readAll();
        scenarioText = shipped.constData();
    }
    QByteArray shipped;
};

} // namespace

TEST_F(OrderEndToEndPageUpTest, PageUpPricesTheOrderThatReachesTheExchange) {
    gApp.m_Sessions[kMarketCD].m_dMarketPriceProtection = 5;
    db->contracts.back().faceValue = 800000000;
    WatchTheFuture();
    app->OnOrderCommand(OrderCommand::kBuy);
    Deliver();
    COrderWindow* window = OrderWindow();
    ASSERT_TRUE(window);
    window->Field(COrderWindow::kQuantity)->setText(QStringLiteral("100"));
    CGEdit* whole = window->Field(COrderWindow::kPriceWhole);
    whole->setFocus();
    Key(whole, Qt::Key_PageUp, Qt::NoModifier);
    EXPECT_EQ(window->FieldText(COrderWindow::kDuration), "IOC");
    Key(window->Field(COrderWindow::kPriceDecimals), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(window->GetStepState(), AwaitingConfirm);
    Key(window, Qt::Key_Control, Qt::ControlModifier, win::X11_KEYCODE_RIGHT_CONTROL);
    ASSERT_TRUE(wintest::PumpUntil([&] { return sim.CheckedRequests() == 1; }, 20000))
        << sim.Log().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(sim.Mismatches().isEmpty())
        << sim.Mismatches().join(QLatin1Char('\n')).toStdString();
    gApp.m_Sessions[kMarketCD].m_dMarketPriceProtection = 0;
}

TEST_F(OrderEndToEndTest, F1KeypadEnterAndTheRightCtrlPutTheOrderOnTheExchangesSocket) {
    // F1 on a market-watch row of the future.
    WatchTheFuture();
    app->OnOrderCommand(OrderCommand::kBuy);
    Deliver();
    COrderWindow* window = OrderWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->isVisible());

    // The dealer types the quantity and presses the keypad Enter.
    window->Field(COrderWindow::kQuantity)->setText(QStringLiteral("100"));
    Key(window->Field(COrderWindow::kQuantity), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(window->GetStepState(), AwaitingConfirm);
    Key(window, Qt::Key_Control, Qt::ControlModifier, win::X11_KEYCODE_RIGHT_CONTROL);
    EXPECT_EQ(window->GetStepState(), Complete);
    ASSERT_TRUE(wintest::PumpUntil([&] { return sim.CheckedRequests() == 1; }, 20000))
        << sim.Log().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(sim.Mismatches().isEmpty())
        << sim.Mismatches().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(sim.ProtocolErrors().isEmpty());
    EXPECT_EQ(counter, 1);
}

TEST_F(OrderEndToEndTest, AModificationAsksTheHostForTheOrderAndItsAnswerFillsTheWindow) {
    // The order window opened for a modification, as the outstanding-order windows open it.
    COrderWindow* window = OpenOrderWindow(PresetOp::kOrderModification);
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->isVisible());
    ASSERT_EQ(window->GetOperation(), PresetOp::kOrderModification);

    // The dealer types the order's number and presses the keypad Enter: the inquiry goes to the
    // exchange, whose answer comes back through the link and the routing to the window.
    window->Field(COrderWindow::kOrderNumber)->setText(QStringLiteral("1100000012345678"));
    Key(window->Field(COrderWindow::kOrderNumber), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(wintest::PumpUntil([&] { return window->GetDetailsShown() == 1; }, 20000))
        << "step " << window->GetStepState() << "; "
        << sim.Log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(sim.CheckedRequests(), 1);
    EXPECT_TRUE(sim.Mismatches().isEmpty())
        << sim.Mismatches().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(window->FieldText(COrderWindow::kSymbol), "USDINR");
    EXPECT_EQ(window->FieldText(COrderWindow::kQuantity), "100");
    EXPECT_EQ(window->GetRequest()->SavedEntry().orderNumber, 1100000012345678.0);
}

TEST_F(QuickCancelEndToEndTest, OneContractIsCountedThenCancelledAndTheKillSwitchCancelsAll) {
    ASSERT_FALSE(shipped.isEmpty());
    COrderWindow* window = OpenOrderWindow(PresetOp::kQuickCancellation);
    ASSERT_TRUE(window);
    ASSERT_EQ(window->GetOperation(), PresetOp::kQuickCancellation);

    // The corporate manager names the contract, the branch and the user.
    const std::pair<int, const char*> typed[] = {{COrderWindow::kInstrument, "FUTCUR"},
                                                 {COrderWindow::kSymbol, "USDINR"},
                                                 {COrderWindow::kExpiry, "28JAN2026"},
                                                 {COrderWindow::kBranchId, "7"},
                                                 {COrderWindow::kUserId, "12345"}};
    for (const auto& [field, text] : typed)
        window->Field(field)->setText(QLatin1String(text));
    Key(window->Field(COrderWindow::kSymbol), Qt::Key_Enter, Qt::KeypadModifier);
    // The count comes back on the prompt line; the confirm key sends the cancellation.
    ASSERT_TRUE(
        wintest::PumpUntil([&] { return window->GetStepState() == AwaitingConfirm; }, 20000))
        << sim.Log().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(window->GetLabel(COrderWindow::kPromptLine)->text().startsWith("2 "))
        << window->GetLabel(COrderWindow::kPromptLine)->text().toStdString();
    Key(window, Qt::Key_Control, Qt::ControlModifier, win::X11_KEYCODE_RIGHT_CONTROL);
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            return window->GetLabel(COrderWindow::kPromptLine)->text() ==
                   "Cancel Orders Requested.";
        },
        20000))
        << sim.Log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(window->GetStepState(), Sending);
    EXPECT_EQ(Codes(), (std::vector<int>{1730, 2060}));

    // Ctrl+K: the user's own orders, by branch and user id.
    gApp.m_Sessions[kMarketCD].m_nUserId = 12345;
    win::Final<CKillSwitchDlg> killSwitch;
    static_cast<QPushButton*>(win::GetDlgItem(&killSwitch, win::IDOK))->click();
    ASSERT_TRUE(wintest::PumpUntil([&] { return sim.CheckedRequests() == 3; }, 20000))
        << sim.Log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Codes(), (std::vector<int>{1730, 2060, 2060}));
    EXPECT_TRUE(sim.Mismatches().isEmpty())
        << sim.Mismatches().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(sim.ProtocolErrors().isEmpty());
}

TEST_F(OrderEndToEndTest, ASpreadOrderToModifyIsHandedToTheMultiLegWindow) {
    PresetTarget* multiLeg = AddTarget(kWndMultiLegOrder, false, true);
    SpdOrderRecord spread{};
    spread.iOrderTradeStatus = 1;
    spread.iLatestStatus = 1;
    spread.dOrderNumber = 1100000000000555.0;
    spread.iBookType = 1;
    SetFieldText(spread.cLeg1Symbol, "USDINR");
    db->spreadOrders[spread.dOrderNumber] = spread;

    COrderWindow* window = OpenOrderWindow(PresetOp::kOrderModification);
    ASSERT_TRUE(window);
    window->Field(COrderWindow::kOrderNumber)->setText(QStringLiteral("1100000000000555"));
    Key(window->Field(COrderWindow::kOrderNumber), Qt::Key_Enter, Qt::KeypadModifier);
    Deliver();
    ASSERT_EQ(multiLeg->subCodes, std::vector<int>{3});
    ASSERT_EQ(multiLeg->blocks[0].size(), int(sizeof(SpreadDetailsRecord)));
    SpreadDetailsRecord handOver;
    std::memcpy(&handOver, multiLeg->blocks[0].constData(), sizeof handOver);
    EXPECT_EQ(handOver.orderNumber, 1100000000000555.0);
    EXPECT_EQ(FieldText(handOver.legs[0].symbol), "USDINR");
    EXPECT_TRUE(window->GetFrame()->isHidden()) << "the order window closed";
    EXPECT_EQ(sim.Requests().size(), 0u) << "nothing asked of the host";
}

TEST_F(CloseOutEndToEndTest, TheCloseOutOrderReachesTheExchangeAsTheMembersOrder) {
    ASSERT_FALSE(shipped.isEmpty());
    win::Final<CCloseOutOrderDlg> dialog;
    dialog.CreateHandle();
    dialog.OnInitDialog();
    const auto type = [&](int id, const char* text) {
        static_cast<QLineEdit*>(win::GetDlgItem(&dialog, id))->setText(QLatin1String(text));
    };
    auto* side = static_cast<QComboBox*>(win::GetDlgItem(&dialog, CCloseOutOrderDlg::kIdSide));
    side->setCurrentIndex(side->findText(QStringLiteral("SELL")));
    type(CCloseOutOrderDlg::kIdSymbol, "USDINR");
    type(CCloseOutOrderDlg::kIdExpiry, "28JAN2026");
    type(CCloseOutOrderDlg::kIdQuantity, "5");
    type(CCloseOutOrderDlg::kIdPrice, "MKT");
    type(CCloseOutOrderDlg::kIdBrokerId, "M0007");
    auto* price = qobject_cast<QWidget*>(win::GetDlgItem(&dialog, CCloseOutOrderDlg::kIdPrice));
    Key(price, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(dialog.GetState(), CCloseOutOrderDlg::kValidated) << dialog.StatusText().toStdString();
    Key(price, Qt::Key_Control, Qt::ControlModifier, win::X11_KEYCODE_RIGHT_CONTROL);
    EXPECT_EQ(dialog.StatusText(), "Order Complete...");
    ASSERT_TRUE(wintest::PumpUntil([&] { return sim.CheckedRequests() == 1; }, 20000))
        << sim.Log().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(sim.Mismatches().isEmpty())
        << sim.Mismatches().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(sim.ProtocolErrors().isEmpty());
}
