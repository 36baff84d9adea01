#pragma once

// What the tests of the order window's steps share: the order stage (OrderStage.h) with its
// USDINR future in the local database and the handler's contract maps, and the application that
// allows order entry.

#include "localdb/GlobalHandlerDB.h"
#include "orders/OrderCommands.h"
#include "orders/OrderSteps.h"
#include "platform/win/Keys.h"
#include "responses/HostTransaction.h"
#include "services/ExchangeTime.h"
#include "shell/MDIChild.h"
#include "shell/TraderApp.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"
#include "tests/orders/OrderStage.h"
#include "tests/orders/OrdersFixture.h"
#include "tests/platform/WinTestSupport.h"

class OrderStepsFixture : public OrdersFixture {
protected:
    void SetUp() override {
        OrdersFixture::SetUp();
        OrderStage::Open();
        app = std::make_unique<CTraderApp>();
        db->contracts.push_back(OrderStage::Future());
        handlerContracts.RegisterContract(OrderStage::Future());
    }
    void TearDown() override {
        DeleteHostTransaction();
        app.reset();
        gApp.m_bOrderConfirmation = 0;
        ExchangeTime::SetClock({});
        OrdersFixture::TearDown();
    }

    // The order windows installed and the first window of `kind` made by `create` as the logon's
    // window creators make it, shown and waiting for an order.
    void MakeOrderWindow(CMDIChild* (CWindowCreator::*create)(int), int kind) {
        main->area.show();
        InstallOrderWindows();
        CMDIChild* frame = (CWindowCreator().*create)(1);
        ASSERT_TRUE(frame);
        frame->Placement().displayMode = kDisplayNormal;
        gApp.m_WindowKinds.SetFree(kind, 0, true);
    }

    // A key pressed and let go in a widget, and what it posted delivered.
    static void Key(QWidget* to, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                    quint32 scan = 0) {
        wintest::PressAndRelease(to, key, mods, scan);
        Deliver();
    }

    std::unique_ptr<CTraderApp> app;
};
