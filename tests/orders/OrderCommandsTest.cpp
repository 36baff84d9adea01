#include "platform/win/WinMessages.h"
#include "shell/MainFrameAccess.h"
#include "shell/TraderApp.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"
#include "tests/orders/OrdersFixture.h"

#include <gtest/gtest.h>

namespace {

class OrderCommandsTest : public OrdersFixture {
protected:
    void SetUp() override {
        OrdersFixture::SetUp();
        // These flags live in the global gApp, so they are set here to give each test the same
        // start whatever ran before it.
        gApp.m_bDefaultFromMW = 0;
        gApp.m_bMultiLegEntryOpen = 0;
        gApp.m_bOptionChainActive = 0;
        LogOnCd();
        app = std::make_unique<CTraderApp>();
    }
    void TearDown() override {
        // The application object goes first, while the state set up by the base fixture still
        // stands.
        app.reset();
        OrdersFixture::TearDown();
    }
    // A market watch on screen whose selected row fills the preset with a contract.
    PresetTarget* Watch(int rowKind) {
        PresetTarget* watch = AddTarget(kWndMarketWatch, true, false);
        watch->rowKind = rowKind;
        // The row kind is kept apart from the fill, so a test can change rowKind through the
        // returned pointer and keep the same contract.
        watch->fill = [](OrderPreset& p) {
            SetFieldText(p.instrument, "FUTCUR");
            SetFieldText(p.symbol, "USDINR");
            return 1;
        };
        return watch;
    }

    std::unique_ptr<CTraderApp> app;
};

TEST_F(OrderCommandsTest, BuyAndSellTakeTheMarketWatchRow) {
    Watch(1);
    PresetTarget* order = AddTarget(kWndOrder, false, true);
    app->OnOrderCommand(OrderCommand::kBuy);
    Deliver();
    ASSERT_EQ(order->presets.size(), 1u);
    EXPECT_EQ(order->presets[0].side, PresetSide::kBuy);
    EXPECT_EQ(order->presets[0].operation, PresetOp::kOrderEntry);
    EXPECT_EQ(FieldText(order->presets[0].symbol).toByteArray(), "USDINR");
    EXPECT_EQ(gApp.m_bPresetFromMarketWatch, 1);
}

TEST_F(OrderCommandsTest, CrossCurrencyAndSpreadRowsBecomeSpreadOrders) {
    PresetTarget* watch = Watch(WatchRowKind::kCrossCurrency);
    PresetTarget* multiLeg = AddTarget(kWndMultiLegOrder, false, true);
    const struct {
        // The preset carries the direction twice: side holds the plain buy or sell, and origin
        // holds the matching spread side.
        int command;
        int16_t side;
        int32_t spreadSide;
    } cases[] = {{OrderCommand::kBuy, PresetSide::kBuy, PresetSide::kSpreadBuy},
                 {OrderCommand::kSell, PresetSide::kSell, PresetSide::kSpreadSell}};
    for (const auto& c : cases) {
        app->OnOrderCommand(c.command);
        Deliver();
        ASSERT_FALSE(multiLeg->presets.empty()) << c.command;
        const OrderPreset& p = multiLeg->presets.back();
        EXPECT_EQ(p.operation, PresetOp::kSpreadOrder);
        EXPECT_EQ(p.side, c.side);
        EXPECT_EQ(p.origin, c.spreadSide);
        EXPECT_EQ(app->m_nPendingSpreadSide, CTraderApp::kNoSpreadSide);
        // Marks slot 0 free again so that the sell pass can use the same window as the buy pass.
        gApp.m_WindowKinds.SetFree(kWndMultiLegOrder, 0, true);
    }

    // A spread row posts the spread command, which runs with the pending side.
    watch->rowKind = WatchRowKind::kSpread;
    app->OnOrderCommand(OrderCommand::kBuy);
    Deliver();
    // The comparison covers the whole list, so it also shows that the two cross-currency passes
    // posted no command to the main window.
    EXPECT_EQ(main->commands, std::vector<int>{OrderCommand::kSpreadOrder});
    EXPECT_EQ(app->m_nPendingSpreadSide, PresetSide::kSpreadBuy);
    // With an ordinary row selected, the spread side checked below can come only from the pending
    // value, not from the row.
    watch->rowKind = 1;
    app->OnOrderCommand(OrderCommand::kSpreadOrder);
    Deliver();
    // The last preset from the loop was a spread sell, so finding a spread buy here proves that a
    // new preset arrived.
    EXPECT_EQ(multiLeg->presets.back().origin, PresetSide::kSpreadBuy);
    EXPECT_EQ(app->m_nPendingSpreadSide, CTraderApp::kNoSpreadSide);
}

TEST_F(OrderCommandsTest, AnAssetRowOrNoMarketWatchGivesNothing) {
    PresetTarget* order = AddTarget(kWndOrder, false, true);
    app->OnOrderCommand(OrderCommand::kBuy); // no market watch on screen
    Watch(WatchRowKind::kAsset);
    app->OnOrderCommand(OrderCommand::kSell);
    Deliver();
    EXPECT_TRUE(order->presets.empty());
}

TEST_F(OrderCommandsTest, WindowsThatCarryOutTheOperationGetTheCommand) {
    // The operation is normally a PresetOp value, but the auction inquiry row expects the side,
    // kSell, in that place.
    const struct {
        int window;
        int command;
        int message;
        int operation;
    } cases[] = {
        {kWndOutstandingOrdersInq, OrderCommand::kModify, Msg::InquiryOrderCommand,
         PresetOp::kOrderModification},
        {kWndSpdOutOrdDetails, OrderCommand::kCancel, Msg::SpreadOutstandingCommand,
         PresetOp::kOrderCancellation},
        {kWndOutstandingVList, OrderCommand::kModify, Msg::OutstandingListCommand,
         PresetOp::kOrderModification},
        {kWndPreviousTradesInq, OrderCommand::kTradeCancel, Msg::InquiryOrderCommand,
         PresetOp::kTradeCancellation},
        {kWndPrevTradesVList, OrderCommand::kTradeModify, Msg::PrevTradesListCommand,
         PresetOp::kTradeModification},
        {kWndAucInquiry, OrderCommand::kSell, Msg::InquiryOrderCommand, PresetSide::kSell},
    };
    for (const auto& c : cases) {
        PresetTarget* target = AddTarget(c.window, true, false);
        app->OnOrderCommand(c.command);
        EXPECT_EQ(target->commands, (std::vector<std::pair<int, int>>{{c.message, c.operation}}))
            << c.window;
        // Hidden so that the next command finds only its own window on screen; two of the rows use
        // the same kModify command.
        target->hide();
    }
}

TEST_F(OrderCommandsTest, StatusWindowOpensWhenNothingOffersDefaults) {
    // No status window yet: the command makes it through its creator.
    app->OnOrderCommand(OrderCommand::kSpreadOrderStatus);
    EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kWndSpdOrderStatus), 1);
    EXPECT_NE(CMDIChildView::InSlot(kWndSpdOrderStatus, 0), nullptr);

    // No window offers defaults: the status window gets the command's own operation.
    PresetTarget* status = AddTarget(kWndOrderStatus, false, true);
    app->OnOrderCommand(OrderCommand::kOrderStatus);
    Deliver();
    ASSERT_EQ(status->presets.size(), 1u);
    EXPECT_EQ(status->presets[0].operation, PresetOp::kOrderStatus);
    EXPECT_EQ(status->presets[0].side, PresetSide::kNone);
}

TEST_F(OrderCommandsTest, RestrictedUsersGetNoOrderWindow) {
    // Apart from the user type, the setup matches the plain buy test, so the empty preset list
    // comes from the restriction.
    gApp.m_Sessions[kMarketCD].m_nUserType = kUserInquiry;
    Watch(1);
    PresetTarget* order = AddTarget(kWndOrder, false, true);
    app->OnOrderCommand(OrderCommand::kBuy);
    Deliver();
    EXPECT_TRUE(order->presets.empty());
}

} // namespace
