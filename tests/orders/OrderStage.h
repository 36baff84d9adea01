#pragma once

// The stage of an order sent from the order window, for the tests and the benchmarks alike: the
// exchange date 15JAN2026; the currency-derivatives market logged on by member "M1234" (a
// corporate manager of branch 7, user 12345) with its normal market open; and the USDINR
// future the orders are for.

#include "localdb/SecurityRecords.h"
#include "localdb/SpreadContractRecords.h"
#include "orders/PresetText.h"
#include "platform/win/Keys.h"
#include "platform/win/MsgTarget.h"
#include "platform/win/WinMessages.h"
#include "services/ExchangeTime.h"
#include "shell/AppData.h"
#include "shell/MainFrameAccess.h"

#include <QDateTime>
#include <QMdiArea>
#include <QTimeZone>

#include <climits>
#include <vector>

// The main frame as order entry sees it: an MDI area for the frames the window creators make,
// and a record of the commands posted to it.
class OrdersMain : public win::CMsgTarget, public CMainFrameAccess {
public:
    OrdersMain() {
        area.resize(1024, 600);
        OnMessage(win::WM_COMMAND, [this](win::WPARAM w, win::LPARAM) {
            commands.push_back(int(w));
            return 0;
        });
    }
    QWidget* MainWindow() const override { return nullptr; }
    QMdiArea* MdiArea() const override { return const_cast<QMdiArea*>(&area); }
    int ToolbarWindowHeight() const override { return 0; }
    bool IsToolbarVisible() const override { return false; }
    bool IsToolbarDocked() const override { return false; }
    bool HasMenu() const override { return false; }
    void SetMenuShown(bool) override {}
    int MenuBarHeight() const override { return 0; }

    QMdiArea area;
    std::vector<int> commands;
};

namespace OrderStage {

// A tradable USDINR future: token 1500, lots of 1, tick 0.0025, four decimals, freezing at 500.
inline ContractRecord Future() {
    ContractRecord c{};
    c.token = 1500;
    SetFieldText(c.instrumentName, "FUTCUR");
    SetFieldText(c.symbol, "USDINR");
    SetFieldText(c.series, "XX");
    SetFieldText(c.optionType, "XX");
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

// The expiries of the January and February futures: 28JAN2026 and 25FEB2026 at 14:30.
inline constexpr int32_t kJanuary = 1454077800;
inline constexpr int32_t kFebruary = 1456497000;

// The USDINR future above as the contract of one expiry, under its own token.
inline ContractRecord Future(int32_t token, int32_t expiry) {
    ContractRecord c = Future();
    c.token = token;
    c.expiryDate = expiry;
    return c;
}

// The January-February USDINR spread (legs 1500 and 1501), eligible at price differences from
// -1 to 1.
inline SpdContractRecord JanuaryFebruarySpread() {
    SpdContractRecord s{};
    s.leg1Token = 1500;
    s.leg2Token = 1501;
    SetFieldText(s.leg1Instrument, "FUTCUR");
    SetFieldText(s.leg1Symbol, "USDINR");
    s.leg1Expiry = kJanuary;
    SetFieldText(s.leg2Instrument, "FUTCUR");
    SetFieldText(s.leg2Symbol, "USDINR");
    s.leg2Expiry = kFebruary;
    s.priceRangeLow = -10000000;
    s.priceRangeHigh = 10000000;
    s.eligibility = '1';
    return s;
}

// The exchange's clock, the keys and fonts the window reads, and the logged-on session.
inline void Open() {
    const qint64 nowMs =
        QDateTime(QDate(2026, 1, 15), QTime(10, 0), QTimeZone(19800)).toMSecsSinceEpoch();
    ExchangeTime::SetClock([nowMs] { return nowMs; });
    gApp.m_ExchangeClock.SetHostTime(nowMs / 1000 - ExchangeTime::kHostEpochUnix);
    win::InstallKeyStateTracker();
    gApp.CreateFonts();
    CMarketSession& s = gApp.m_Sessions[kMarketCD];
    s.m_bLoggedOn = 1;
    SetFieldText(s.m_szMemberId, "M1234");
    s.m_nDefaultLot = 7;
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
}

} // namespace OrderStage
