#pragma once

// Command ids of the main menu, the accelerator tables and the main toolbar that the
// application's handlers and the main frame's enable rules name.
namespace Cmd {

// Market depth and inquiry windows.
constexpr int MarketByOrder = 7001;
constexpr int MarketByPrice = 7002;
constexpr int MarketMovement = 7003;
constexpr int MarketInquiry = 7004;
constexpr int AuctionInquiry = 7005;
constexpr int SnapQuote = 7006;
constexpr int MarketWatch = 7007;
constexpr int SpreadMbp = 32789;
constexpr int MarketByAggregate = 32874;
constexpr int TBillMbp = 32876;
constexpr int OptionsChain = 32879;
constexpr int ChartingTool = 32860;

// Order entry (the order-entry commands handle these).
constexpr int BuyOrder = 7008;
constexpr int SellOrder = 7009;
constexpr int SpreadOrder = 7024;

// Order books, logs and trade inquiries.
constexpr int OutstandingOrders = 7012;
constexpr int ActivityLog = 7014;
constexpr int PreviousTrades = 7015;
constexpr int SpreadOutstandingOrders = 32818;
constexpr int SpreadActivityLog = 32821;
constexpr int SpreadOrderStatus = 32823;
constexpr int FocusSwitch = 32841; // Ctrl+Tab

// Dialogs, sheets and single-instance windows.
constexpr int NetPosition = 7016;
constexpr int OnlineBackup = 7017;
constexpr int SecurityList = 7019;
constexpr int SpreadCombinationList = 32851;
constexpr int AssetList = 208;
constexpr int OptionsCalculator = 7025;
constexpr int AdvancedOptionCalculator = 32870;
constexpr int VolatilityAndRates = 32871;
constexpr int YieldCalculator = 32875;
constexpr int FuturePriceYieldCalculator = 32884;
// Shows the zero-coupon yield curve, which the logon made hidden.
constexpr int ZeroCouponYieldCurve = 32885;
// Opens the Index Graph on a stored index the user picks.
constexpr int IndexGraph = 32895;
// Shows the capital market's buy-back trades, which the logon made hidden.
constexpr int BuyBackTrades = 32886;
constexpr int TickerSelection = 32786;
// Opens the Configure Alerts dialog, made in a worker thread's request the first time.
constexpr int ConfigureAlerts = 32839;
constexpr int ClientMaster = 32808;
constexpr int DebarredClientMaster = 32859;
constexpr int ShortDescriptor = 32788;
constexpr int DbSnapshot = 32807;
constexpr int OrderEntryDefault = 32809;
constexpr int LiquiditySchedule = 32814;
constexpr int OfflinePrint = 32815;
constexpr int OnlinePrint = 32816;
constexpr int ReportReprint = 32820;
constexpr int OfflineOrderEntry = 32817;
constexpr int AutoLockInterval = 32828;
constexpr int GiveUpTrades = 32829;
constexpr int OrderLimits = 32834;
constexpr int UserBranchLimits = 32835;
constexpr int ResetUserId = 32848;
constexpr int CloseoutOrderEntry = 32868;
constexpr int MultipleTradeCxlMod = 32869;
constexpr int ResetPassword = 32872;
constexpr int TradeModStatus = 222;
constexpr int PortfolioMonitor = 32877;
constexpr int UnlockUser = 32878;
constexpr int KillSwitch = 32881;
constexpr int TradingMemberKillSwitch = 32882;
constexpr int ActiveSecurityList = 32819;
constexpr int SysConfig = 32771;
constexpr int Help = 7026;

// Message area, tickers and layout.
constexpr int FullMessageWindow = 32787;
constexpr int MessageWindow = 32791;
constexpr int OnlineFilter = 32790;
constexpr int OfflineFilter = 32836;
constexpr int MenuBar = 32780;
constexpr int CDTicker = 32782;
constexpr int AssetWindow = 32827;
constexpr int ContractDescriptor = 32805;
constexpr int SortMarketWatch = 32806;
// The main frame's own command that runs the System Configuration sheet on its second page.
constexpr int FrameSysConfig = 32804;
// The full message window's own command that opens its offline filter.
constexpr int FullMessageOfflineFilter = 7;

// Toggles of the option flags.
constexpr int DisableInquiry = 32850;
constexpr int WarningCheck = 32856;
constexpr int LimitPriceFocus = 32858;
constexpr int ImpliedVolatility = 32864;
constexpr int OptionGreeks = 32865;
constexpr int DefaultFromMarketWatch = 32852;

// Keys that only refuse, or do nothing.
constexpr int NotAvailable = 32843;
constexpr int RestrictedKey = 32838;
constexpr int IndexInquiry = 7020;
constexpr int MultipleIndexData = 7021;
constexpr int BasketTrading = 7022;
constexpr int ExercisePostLiquidation = 7023;
constexpr int KeyShiftL = 32778;
constexpr int KeyCtrlW = 32781;
constexpr int Unused32784 = 32784;
constexpr int Automatic = 32785;
constexpr int KeyAltPgUp = 32792;
constexpr int Unused32793 = 32793;
constexpr int Unused32830 = 32830;
constexpr int KeyCtrlShiftAltT = 32831;
constexpr int ExPlOfflineOrderEntry = 32837;

// The print commands every printing window sends the print view, and the close of the print
// preview. The main frame prints what the print view holds on FilePrint.
constexpr int FilePrint = 57607;        // with the Print dialog
constexpr int FilePrintDirect = 57608;  // at once on the default printer
constexpr int FilePrintPreview = 57609; // the print preview in the main frame
constexpr int PreviewClose = 58112;

// The main frame's own commands that the enable rules name.
constexpr int LogonOtherMarket = 32783;
constexpr int Logout = 32803;
constexpr int KeyAltQ = 32833;
constexpr int Command214 = 214;

} // namespace Cmd
