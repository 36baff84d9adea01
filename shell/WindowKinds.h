#pragma once

// Window kinds: every long-lived window belongs to one kind; a window's id is its kind x 1000
// plus its instance index. The kinds named here are the ones the shell's tables refer to.
enum WindowKind : int {
    kWndMain = 0,
    kWndLogon = 1,
    kWndCMTicker = 2,
    kWndFOTicker = 3,
    kWndMessage = 4,
    kWndMBP = 5,
    kWndIndex = 6, // the index window and the asset window both register as this kind
    kWndMarketWatch = 7,
    kWndSpdMBPDetails = 8,
    kWndComInquiry = 9,
    kWndFullMessage = 10,
    kWndMktInq = 11,
    kWndMBO = 12,
    kWndIndexGraph = 13,
    kWndMktWatchDBHandler = 14,
    kWndIndexDBHandler = 15,
    kWndInqDBHandler = 16,
    kWndSecurityDescriptor = 18,
    kWndMessageServer = 19,
    kWndOrder = 20,
    kWndMultiLegOrder = 21,
    kWndTrade = 22,
    kWndBcastSubscription = 24,
    kWndOfflineOrder = 26,
    kWndReplyRelay = 27,
    kWndOutstandingOrdersInq = 28,
    kWndOutstandingOrderDisplay = 29,
    kWndSnapQuote = 30,
    kWndSpdOutOrdDetails = 31,
    kWndSecurityListSheet = 36,
    kWndPreviousTradesInq = 33,
    kWndPrevTrades = 34,
    kWndActivityLogInq = 37,
    kWndActivityLogDetails = 38,
    kWndSpdActivityLog = 39,
    kWndOrderStatus = 40,
    kWndSpdOrderStatus = 41,
    kWndReport = 42,
    kWndWorkerHidden = 43,
    kWndAucInquiry = 47,
    kWndSecAucInquiry = 48,
    kWndTickerThreadHandler = 58,
    kWndAlertsDlg = 59, // the Configure Alerts dialog, which watches the market pictures (7208)
    kWndZeroCouponYield = 60, // the zero-coupon yield-curve dialog, made hidden at logon
    kWndBcastRelay = 61,
    kWndMktBroadCastHelper = 62,
    kWndPrevTradesVList = 64,
    kWndOutstandingVList = 65,
    kWndChartsDlg = 67, // the Charts dialog; its one slot is marked free when the table is built
    kWndCCILMBP = 68,
    kWndMBA = 73,
    kWnd91TBillMBP = 74,
    kWndOptionChain = 77,
    // Dialogs the menu commands record as the window of a kind while they are open.
    kWndNetPosition = 17,
    kWndGiveUpTrades = 23,
    kWndActiveSecurityList = 32, // the Active Security List sheet registers itself
    kWndMarketMovement = 35,
    kWndLiquiditySchedule = 45,
    kWndCollateralLimit = 46,
    kWndBuyBackTrades = 49, // made hidden at logon while the capital market is logged on
    kWndOrderLimits = 52,
    kWndBranchLimits = 53,
    kWndUserLimits = 54,
    kWndExPlInquiry = 55, // the exercise and position-liquidation sheet's inquiry page
    kWndExPlEntry = 56,   // and its entry page, each while it exists
    kWndOfflineExPl = 57,
    kWndResetUserId = 63,
    kWndCollateralView = 66,
    kWndCloseOutOrder = 69,
    kWndMultiTradeCxlMod = 70,
    kWndResetPassword = 71,
    kWndTradeModStatus = 72,
    kWndPortfolioMonitor = 75,
    kWndUnlockUser = 76,
};

constexpr int kNumWindowKinds = 78;

// Kinds that allow more than one window; every other kind allows one.
struct WindowKindLimit {
    int kind;
    int maxInstances;
};
inline constexpr WindowKindLimit kWindowKindLimits[] = {
    {kWndMessage, 2},
    {kWndMBP, 2},
    {kWndMarketWatch, 5},
};

constexpr int MaxWindowInstances(int kind) {
    if (kind < 0 || kind >= kNumWindowKinds) return 0;
    for (const WindowKindLimit& limit : kWindowKindLimits) {
        if (limit.kind == kind) return limit.maxInstances;
    }
    return 1;
}
