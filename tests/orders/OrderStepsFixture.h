#pragma once

// What the tests of the order window's steps share: the exchange date 15JAN2026, the
// currency-derivatives market logged on by member "M1234" (a corporate manager of branch 7,
// user 12345) with its normal market open, a tradable USDINR future in the local database and
// the handler's contract maps, and the application that allows order entry.

#include "orders/OrderSteps.h"
#include "platform/win/Keys.h"
#include "responses/HostTransaction.h"
#include "services/ExchangeTime.h"
#include "shell/TraderApp.h"
#include "tests/orders/OrdersFixture.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QTimeZone>

class OrderStepsFixture : public OrdersFixture {
protected:
    void SetUp() override {
        OrdersFixture::SetUp();
        const qint64 nowMs =
            QDateTime(QDate(2026, 1, 15), QTime(10, 0), QTimeZone(19800)).toMSecsSinceEpoch();
        ExchangeTime::SetClock([nowMs] { return nowMs; });
        gApp.m_ExchangeClock.SetHostTime(nowMs / 1000 - ExchangeTime::kHostEpochUnix);
        win::InstallKeyStateTracker();
        gApp.CreateFonts();
        app = std::make_unique<CTraderApp>();
        LogOnCd();
        CMarketSession& s = gApp.m_Sessions[kMarketCD];
        s.m_cSignOnByte = 'A';
        for (short& word : s.m_nSignOnFlags)
            word = 1;
        s.m_nTradingStatus[0] = 2; // the normal market is open
        s.m_nDefaultTick = 25000;
        s.m_cSpecialTermsEligibility = '3';
        s.m_nMaxGoodTillDays = 10;
        s.m_nDisclosedPercent = 25;
        s.m_nUserType = 4;
        s.m_nBranch = 7;
        s.m_nUserIdCopy = 12345;
        s.m_nTradingParams[0] = 3; // the market word of every order
        db->contracts.push_back(Future());
        gHandler.RegisterContract(Future());
    }
    void TearDown() override {
        DeleteHostTransaction();
        app.reset();
        gApp.m_bOrderConfirmation = 0;
        ExchangeTime::SetClock({});
        OrdersFixture::TearDown();
    }

    // A tradable USDINR future: token 1500, lots of 1, tick 0.0025, four decimals, freezing at
    // 500.
    static ContractRecord Future() {
        ContractRecord c{};
        c.token = 1500;
        SetFixedText(c.instrumentName, "FUTCUR");
        SetFixedText(c.symbol, "USDINR");
        SetFixedText(c.series, "XX");
        SetFixedText(c.optionType, "XX");
        c.strikePrice = -1;
        c.marketTypes[0] = {'1', 0, 2};
        c.contractValue = 1;
        c.regularLot = 1;
        c.tickSize = 25000;
        c.value96 = 1e9;
        c.value104 = 500; // freeze quantity
        c.priceRangeHigh = INT32_MAX;
        c.indicatorB = '3';
        c.priceDecimals = 4;
        return c;
    }
    // A key pressed and let go in a widget (the right-hand Ctrl: scan code 105).
    static void Key(QWidget* to, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                    quint32 scan = 0) {
        QKeyEvent press(QEvent::KeyPress, key, mods, scan, 0, 0);
        QCoreApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods, scan, 0, 0);
        QCoreApplication::sendEvent(to, &release);
        Deliver();
    }

    std::unique_ptr<CTraderApp> app;
};
