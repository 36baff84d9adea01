#pragma once

#include <cstdint>

// Window messages of the program, by number.
namespace Msg {
inline constexpr uint32_t SendRequest = 1224; // to an interactive network window: a host request
inline constexpr uint32_t HostMessage = 1225; // a host message for this window (pooled block)
inline constexpr uint32_t StatusText = 1229;  // to the message server: a status line
inline constexpr uint32_t ReRoute = 1232;     // a network window replays held replies
// The report download: to the report window, start a download (a pooled ReportDownloadRequest)
// and the report connection finished; to the Reports Download Status dialog, one report
// finished (report number 1-5, 1 when it brought no records); to the logon window, a status
// line (pooled text; sub-code 0 from the report window, 1 from the status dialog) and the
// report connection's reply (pooled, sub-code the market).
inline constexpr uint32_t StartReportDownload = 1273;
inline constexpr uint32_t ReportFinished = 1275;
inline constexpr uint32_t ReportStatusLine = 1276;
inline constexpr uint32_t ReportConnectReply = 1277;
inline constexpr uint32_t X25Event = 1242;    // completions of an X.25 link's circuit
inline constexpr uint32_t LinkLost = 1243;    // a link lost its connection
inline constexpr uint32_t UdpEvent = 1244;    // socket events of a UDP link
// To the inquiry store from a broadcast network window: a run of market pictures waits in the
// store's CLatestPictures (0, 0).
inline constexpr uint32_t PicturesWaiting = 1460;
// To the visible common inquiry window: a market watch selected a contract for a spread inquiry.
inline constexpr uint32_t ContractForInquiry = 1272;
// Between the inquiry windows: another one is opening, close the criteria strip (0, 0); 1 when
// this one closed.
inline constexpr uint32_t InquiryOpening = 1230;
// To a worker thread's window: destroy the window of a window-kind entry (kind, entry index).
inline constexpr uint32_t DestroyKindWindow = 1261;
// To a worker thread's window: make the view of a child frame (0, the creation record).
inline constexpr uint32_t CreateFrameView = 1262;
// To a window whose colour block the colour scheme has just written: repaint from it (0, 0).
inline constexpr uint32_t ColoursChanged = 1280;
// To the window an opacity dialog serves: the chosen opacity (alpha 180 to 255, 0).
inline constexpr uint32_t SetOpacity = 1289;
inline constexpr uint32_t TcpEvent = 1291; // socket events of a TCP link
// To the security list: the rows of a new portfolio (0, a std::vector of PortfolioEntry).
inline constexpr uint32_t PortfolioRows = 1292;
// To the market watches: a contract's traded quantities changed (TradedQtyUpdate).
inline constexpr uint32_t TradedQtyUpdate = 1315;
// To the option chain: refresh.
inline constexpr uint32_t RefreshOptionChain = 1379;
// To the option chain or a market watch: hand the selected contract on (wParam 1 from the
// market watch: as a spread), to the window that waits for one; to the option chain also: take
// or give its colour block (0, a block of 12 colours).
inline constexpr uint32_t RouteSelectedContract = 1256;
inline constexpr uint32_t SetChainColours = 1380;
inline constexpr uint32_t GetChainColours = 1381;
inline constexpr uint32_t InvitationNotice = 1629; // new send invitations: wParam market
// A limit upload page to itself: check and send the next line of its file.
inline constexpr uint32_t UploadNextLine = 1630;
// From the reply relay to the order log and the trade log: stored answers, in their order (a
// LogAnswerRun on the heap, the receiver's; an empty pooled block). See services/LogAnswers.h.
inline constexpr uint32_t LogAnswers = 1631;
// From the reply relay to the message server: the records of stored messages to show, in their
// order (a MessageRecordRun on the heap, the receiver's; an empty pooled block).
inline constexpr uint32_t MessageRecords = 1632;
// To the window that opened the client picker: the chosen client's account and participant (a
// pooled 76-byte ClientRecord), or wParam 1 and no block when the picker was cancelled.
inline constexpr uint32_t ClientChosen = 1627;
// To the activity log inquiry: wParam 0 closes it, another code shows the text at lParam (a
// NUL-terminated text that stays the sender's).
inline constexpr uint32_t ActivityLogStatus = 1279;
// Keys forwarded to the order window by the window that opened it for one of its rows, which
// keeps the focus: wParam the key (a character or a virtual-key code). The three order-number
// senders pass the address of the selected order's number (a double) or 0; the auction inquiry
// the selected auction number or 0; the two depth windows nothing.
inline constexpr uint32_t OrderListKey = 1286; // the outstanding orders inquiry
// Keys forwarded to the trade window, with the selected trade number (an int32) in lParam.
inline constexpr uint32_t PrevTradesKey = 1284;  // a previous trades inquiry
inline constexpr uint32_t OrderLogKey = 1297;    // the order log
inline constexpr uint32_t SpreadOrderKey = 1299; // the spread outstanding order details
inline constexpr uint32_t AuctionKey = 1287;     // the auction inquiry
inline constexpr uint32_t DepthKey = 1288;       // the market by price
inline constexpr uint32_t AggregateKey = 1314;   // the market by aggregate
// To the order window: its quick cancellation has been posted (0, 0).
inline constexpr uint32_t QuickCancelSent = 1290;
// To the outstanding-orders inquiry: the host cancelled an order its list may show (0, pooled
// block with the order number's 8 bytes as the host sent them).
inline constexpr uint32_t OrderCancelledNotice = 1307;
// The send-error dialog of a TCP link ended with Cancel: wParam the dialog's ticket. A number
// of the program's own range, apart from the numbered messages above.
inline constexpr uint32_t SendErrorCancelled = 0x8001;

// --- the main frame and the worker threads' windows ---
inline constexpr uint32_t LogonComplete = 1226;     // to the main frame: a market logged on
inline constexpr uint32_t SessionReset = 1231;      // to the main frame: reset a market
inline constexpr uint32_t StartupReady = 1233;      // to the main frame: a broadcast window is up
inline constexpr uint32_t LogonProgress = 1245;     // to the main frame: logon progress
inline constexpr uint32_t LogonProgressDone = 1246; // to the main frame: logon progress done
inline constexpr uint32_t SessionEnded = 1285;      // to the main frame: an interactive link ended
// To a worker thread (a thread message) and then to its window: make the broadcast network
// window, or the two interactive network windows.
inline constexpr uint32_t CreateBcastNetworkWnd = 1258;
inline constexpr uint32_t CreateInteractiveNetworkWnds = 1259;
// To a thread window: make the window of a kind in this thread (kind, 0).
inline constexpr uint32_t CreateThreadWindow = 1260;
// To a thread window: open the common database (market whose profile names the drive), open
// the individual database of a market, close the common database, close the individual
// database of a market (market, 0). 1266 also reaches the main frame.
inline constexpr uint32_t OpenCommonDatabase = 1263;
inline constexpr uint32_t OpenIndividualDatabase = 1264;
inline constexpr uint32_t CloseCommonDatabase = 1265;
inline constexpr uint32_t CloseIndividualDatabase = 1266;
// To a thread window: destroy yourself and end the thread.
inline constexpr uint32_t StopThread = 1267;
// To a thread window: destroy the dialog of a dialog-table entry (entry, 0).
inline constexpr uint32_t DestroyDialogSlot = 1282;

// Grids and contract drag and drop.
// To a grid's owner in linked mode, after a header divider double click: lay the columns out
// again (0, 0).
inline constexpr uint32_t GridColumnsFitted = 1174;
// To the window whose grid took a drop of contracts: add the dragged contracts (0, 0).
inline constexpr uint32_t ContractsDropped = 1247;

// Order entry (OpenOrPreset, 1250, opens or presets an order, trade or status window).
// Order commands passed on to the window that carries them out itself (operation, 0): the
// outstanding orders, previous trades and auction inquiries; the previous trades list; the
// outstanding orders list; the spread outstanding orders.
inline constexpr uint32_t InquiryOrderCommand = 1283;
inline constexpr uint32_t PrevTradesListCommand = 1294;
inline constexpr uint32_t OutstandingListCommand = 1296;
inline constexpr uint32_t SpreadOutstandingCommand = 1298;

// --- the application's menu commands ---
// To a window a command opens or presets: open in a mode (mode, 0).
inline constexpr uint32_t OpenWindow = 1250;
// To the advanced option calculator when its command is given again (0, 0).
inline constexpr uint32_t AdvancedCalcAgain = 1313;

// --- the message area ---
// To the order and trade log windows once the message-area download has ended: refresh (0, 0).
// (OpenWindow, 1250 (0, 0), starts the message-area download at the message server.)
inline constexpr uint32_t RefreshLists = 1293;
// To the interactive reply relay, sent: the day's traded quantities of a token (token, two
// doubles to fill), and rebuild them from the stored trades (0, 0).
inline constexpr uint32_t TokenQuantities = 1316;
inline constexpr uint32_t RebuildTokenMap = 1317;

// To the print relay. A slip to print at once (2024: wParam low word the sub-code, high word
// the copy's length; lParam a pooled copy of the source record); the queue printed (2025: 0,
// 0); a slip queued (2026-2033: wParam low word print-now, high word the copy's length; lParam
// a pooled copy of the host message): a capital-market order's 212 bytes, a derivatives
// order's 240, a capital-market trade's 150, a derivatives trade's 210, a spread order's 404,
// a trade notice's 134, a give-up trade's 122, an exercise's 160.
inline constexpr uint32_t PrintStoredSlip = 2024;
inline constexpr uint32_t PrintQueuedSlips = 2025;
inline constexpr uint32_t CmOrderSlip = 2026;
inline constexpr uint32_t OrderSlip = 2027;
inline constexpr uint32_t CmTradeSlip = 2028;
inline constexpr uint32_t DerivTradeSlip = 2029;
inline constexpr uint32_t SpreadOrderSlip = 2030;
inline constexpr uint32_t TradeNoticeSlip = 2031;
inline constexpr uint32_t GiveUpSlip = 2032;
inline constexpr uint32_t ExerciseSlip = 2033;
} // namespace Msg

// Inquiries.
namespace Msg {
// To a window: open it for a purpose or preset it (wParam the purpose, lParam a record or 0).
inline constexpr uint32_t OpenOrPreset = 1250;

// Market watches, their store window and their broadcast subscriptions.
// To the market-watch store window: store one row (pooled block with an MWRowNotice).
inline constexpr uint32_t MarketWatchRowNotice = 1250;
// To the market-watch store window, sent: save, clear or reload a market watch (the address of
// an MWStoreRequest, the market watch's grid or 0).
inline constexpr uint32_t MarketWatchStore = 1251;
// To the market watches and their store window: the user's settings are being saved (market,
// save reason).
inline constexpr uint32_t SaveUserSettings = 1278;
// To the broadcast subscription window: a contract row (token, a heap SubscriptionRecord that
// the receiver owns) and its end (token, market-watch id).
inline constexpr uint32_t SubscribeContract = 1268;
inline constexpr uint32_t UnsubscribeContract = 1269;
// To the broadcast subscription window: a spread or combination row (pooled block of the two
// leg tokens, sub-code the market-watch id), and its end.
inline constexpr uint32_t SubscribeSpread = 1300;
inline constexpr uint32_t UnsubscribeSpread = 1301;
// To the broadcast subscription window: an asset token (pooled block {market-watch id, flag,
// token}), its end (market-watch id, token) and the end of every asset of a market watch
// (market-watch id, 0).
inline constexpr uint32_t SubscribeAsset = 1303;
inline constexpr uint32_t UnsubscribeAsset = 1304;
inline constexpr uint32_t UnsubscribeAllAssets = 1305;
// To the broadcast subscription window: the end and the start of a cross-currency row (pooled
// block of the two leg tokens, sub-code the market-watch id).
inline constexpr uint32_t UnsubscribeCrossCurrency = 1309;
inline constexpr uint32_t SubscribeCrossCurrency = 1310;
// --- the broadcast subscription window ---
// The volatility and interest-rate settings changed: reload them (0, 0).
inline constexpr uint32_t ReloadRateSettings = 1312;
// The options chain follows an asset / stops (asset token, 0; the stop answers 1 when it was
// the followed one), and the same for its underlying contract.
inline constexpr uint32_t ChainFollowAsset = 1376;
inline constexpr uint32_t ChainStopAsset = 1377;
inline constexpr uint32_t ChainFollowUnderlying = 1382;
inline constexpr uint32_t ChainStopUnderlying = 1383;
// To the market watches: an asset's market by price (sub-code 0 and length, pooled copy), and
// an asset value with its derived values (delivery descriptor, pooled copy).
inline constexpr uint32_t AssetDepthBroadcast = 1306;
inline constexpr uint32_t AssetValueBroadcast = 1625;
// To the options chain: the followed asset's current value (value, asset token) and the
// followed underlying's last traded price (price, token).
inline constexpr uint32_t ChainAssetValue = 1378;
inline constexpr uint32_t ChainUnderlyingPrice = 1384;
// --- end of the broadcast subscription window ---
} // namespace Msg

// The market watch's own messages.
namespace Msg {
// Logon complete: load the stored rows when one market is logged on (0, 0).
inline constexpr uint32_t MarketWatchLoggedOn = 1245;
// Load the stored rows unless loaded (0, 0); answers the rows-loaded flag.
inline constexpr uint32_t MarketWatchLoadRows = 1248;
// Select the row of a contract (0, pooled block with a 64-byte ContractDescriptor).
inline constexpr uint32_t MarketWatchSelectContract = 1249;
// Add every contract of the security list page's portfolio list (0, 0).
inline constexpr uint32_t AddPortfolioContracts = 1252;
// Add spread rows, asset rows, cross-currency rows (0, a heap MarketWatchAddList that the
// market watch owns once posted).
inline constexpr uint32_t AddSpreadRows = 1293;
inline constexpr uint32_t AddAssetRows = 1302;
inline constexpr uint32_t AddCrossCurrencyRows = 1308;
// The bit of a status line's word parameter (StatusText) that the message server shows in the
// current market's message area, after the time; the low byte names the market otherwise.
inline constexpr uint16_t kCurrentMarketText = 0x100;
} // namespace Msg
