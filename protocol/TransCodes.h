#pragma once

#include <cstdint>

// Transaction codes of host messages (header offset 10).
namespace TransCode {
inline constexpr int16_t SystemInfoReply = 1601; // system information reply
inline constexpr int16_t SignOnReply = 2301;     // sign-on reply

inline constexpr int16_t SendInvitation = 15000;  // the host's send invitation; count at offset 40
inline constexpr int16_t CompressedPacket = 7777; // several replies in one LZO1X block

// Order and trade messages of the host and the requests they answer.
inline constexpr int16_t RegularLotRequested = 2001;
inline constexpr int16_t AuctionOrderRequested = 2005;
inline constexpr int16_t NegOrderSentToRegularLot = 2008;
inline constexpr int16_t NegOrderByCounterParty = 2009;
inline constexpr int16_t OddLotRequested = 2011;
inline constexpr int16_t SpecialTermsRequested = 2021;
inline constexpr int16_t ModificationRequested = 2041;
inline constexpr int16_t OrderRejected = 2042;
inline constexpr int16_t AuctionCancelRequested = 2044;
inline constexpr int16_t QuickCancelRequested = 2061;
inline constexpr int16_t CancellationRequested = 2071;
inline constexpr int16_t CancelRejected = 2072;
inline constexpr int16_t OrderConfirmed = 2073;
inline constexpr int16_t OrderModified = 2074;
inline constexpr int16_t OrderCancelled = 2075;
inline constexpr int16_t NegOrderRejected = 2076;
inline constexpr int16_t AuctionCancelled = 2077;
inline constexpr int16_t StopLossRequested = 2081;
inline constexpr int16_t Freeze = 2170;
inline constexpr int16_t FreezeApproved = 2171;
inline constexpr int16_t NegOrderApproved = 2172;
inline constexpr int16_t FreezeRejected = 2173;
inline constexpr int16_t StopLossTriggered = 2212;
inline constexpr int16_t TradeConfirmed = 2222;
inline constexpr int16_t QuickCancelResult = 2231;
inline constexpr int16_t TradeCancelled = 2282;
inline constexpr int16_t TradeCxlRejected = 2286;
inline constexpr int16_t TradeModified = 2287;
inline constexpr int16_t TradeModRejected = 2288;
inline constexpr int16_t GiveUpRequest4501 = 4501;
inline constexpr int16_t GiveUpResult4502 = 4502;
inline constexpr int16_t GiveUpRequest4504 = 4504;
inline constexpr int16_t GiveUpResult4505 = 4505;
inline constexpr int16_t GiveUpResult4506 = 4506;
inline constexpr int16_t GiveUpResult4507 = 4507;
inline constexpr int16_t GiveUpTradeNew = 4508;
inline constexpr int16_t GiveUpTradeUpdate4509 = 4509;
inline constexpr int16_t GiveUpTradeUpdate4510 = 4510;
inline constexpr int16_t GiveUpRequestState4511 = 4511;
inline constexpr int16_t GiveUpRequestState4512 = 4512;
inline constexpr int16_t TradeCxlNotice5441 = 5441;
inline constexpr int16_t TradeCxlNotice5442 = 5442;
inline constexpr int16_t TradeModNotice5446 = 5446;
inline constexpr int16_t TradeModNotice5447 = 5447;
inline constexpr int16_t TradeCxlNotice5561 = 5561;
inline constexpr int16_t TradeModNotice5566 = 5566;
inline constexpr int16_t CollateralLimit = 5719;
inline constexpr int16_t SystemCancellation = 9002;
inline constexpr int16_t OrderPriceChanged = 2012;
inline constexpr int16_t SpreadOrderConfirmed = 2124;
inline constexpr int16_t SpreadOrderCancelled = 2130;
inline constexpr int16_t TwoLegOrderCancelled = 2131;
inline constexpr int16_t ThreeLegOrderCancelled = 2132;
inline constexpr int16_t SpreadOrderModified = 2136;
inline constexpr int16_t TwoLegOrderModified = 2137;
inline constexpr int16_t ThreeLegOrderModified = 2138;
inline constexpr int16_t SpreadSystemCancellation = 9004;

// Market watches: the quote request of a row and its reply, and the broadcasts the market-watch
// store window keeps values of.
inline constexpr int16_t MarketWatchQuote = 1130;
inline constexpr int16_t MarketWatchQuoteReply = 1131;
inline constexpr int16_t MarketWatchOpenInterest = 1250; // one ticker record, for its open interest
inline constexpr int16_t UnderlyingOpenInterest = 7130;
inline constexpr int16_t MarketWatchRoundRobin = 7201;
inline constexpr int16_t TickerTrade = 7202;
} // namespace TransCode

// The logon exchange: requests, their replies and the reference data the host streams while a
// session is opened.
namespace TransCode {
inline constexpr int16_t LogonDone = 1110;
inline constexpr int16_t EntryList = 1111;
inline constexpr int16_t SystemInfo = 1600;
inline constexpr int16_t ReportSignOn = 1870;
inline constexpr int16_t SignOn = 2300;
inline constexpr int16_t DealerSignOn = 2310;
inline constexpr int16_t DealerSignOnReply = 2311;
inline constexpr int16_t UserInfo = 5133;
inline constexpr int16_t UserInfoReply = 5134;
inline constexpr int16_t IdList = 5326;
inline constexpr int16_t IdListReply = 5327;
inline constexpr int16_t NothingToDo = 6503;
inline constexpr int16_t EntryValueUpdate = 7203;
inline constexpr int16_t SystemInfoBcast = 7206;
inline constexpr int16_t DbUpdate = 7300;
inline constexpr int16_t WrappedMessage = 7304;
inline constexpr int16_t SecurityUpdate = 7305;
inline constexpr int16_t ParticipantUpdate = 7306;
inline constexpr int16_t DbUpdateStart = 7307;
inline constexpr int16_t DbUpdateEnd = 7308;
inline constexpr int16_t SpreadUpdate = 7309;
inline constexpr int16_t SecurityStatusUpdate = 7320;
inline constexpr int16_t MarketStatusReply = 7321;
inline constexpr int16_t InstrumentUpdate = 7324;
inline constexpr int16_t AssetUpdate = 7325;
inline constexpr int16_t BcastMapUpdate = 7326;
} // namespace TransCode

// The inquiries of the common inquiry window and their replies.
namespace TransCode {
inline constexpr int16_t MarketInquiry = 1000;
inline constexpr int16_t MarketInquiryReply = 1001;
inline constexpr int16_t SnapQuote = 1120;
inline constexpr int16_t SnapQuoteReply = 1121;
inline constexpr int16_t MarketByOrder = 1010;
inline constexpr int16_t MarketByOrderReply = 1011;
inline constexpr int16_t MarketByPrice = 1020;
inline constexpr int16_t MarketByPriceReply = 1021;
inline constexpr int16_t SpreadMarketByPrice = 1022;
inline constexpr int16_t SpreadMarketByPriceReply = 1023;
} // namespace TransCode

// The market-by-aggregate inquiries: standard cumulative quantity and value, and the user-defined
// cumulative value, quantity and weighted average price of one side.
namespace TransCode {
inline constexpr int16_t AggregateStdCumQty = 1680;
inline constexpr int16_t AggregateStdCumQtyReply = 1681;
inline constexpr int16_t AggregateStdCumValue = 1682;
inline constexpr int16_t AggregateStdCumValueReply = 1683;
inline constexpr int16_t AggregateUserCumQty = 1684;
inline constexpr int16_t AggregateUserCumQtyReply = 1685;
inline constexpr int16_t AggregateUserCumValue = 1686;
inline constexpr int16_t AggregateUserCumValueReply = 1687;
inline constexpr int16_t AggregateUserWap = 1688;
inline constexpr int16_t AggregateUserWapReply = 1689;
} // namespace TransCode

// The activity log of a contract's orders and trades.
namespace TransCode {
inline constexpr int16_t ActivityLog = 1050;
inline constexpr int16_t ActivityLogReply = 1051;
} // namespace TransCode

// The previous trades inquiry and its contract's last-trade summary.
namespace TransCode {
inline constexpr int16_t PrevTrades = 1060;
inline constexpr int16_t PrevTradesReply = 1061;
inline constexpr int16_t PrevTradesSummary = 1140;
inline constexpr int16_t PrevTradesSummaryReply = 1141;
} // namespace TransCode

// The order status inquiry of one order.
namespace TransCode {
inline constexpr int16_t OrderStatus = 1030;
inline constexpr int16_t OrderStatusReply = 1031;
} // namespace TransCode

// The outstanding orders inquiry.
namespace TransCode {
inline constexpr int16_t OutstandingOrders = 1040;
inline constexpr int16_t OutstandingOrdersReply = 1041;
} // namespace TransCode

// The spread outstanding orders of two legs.
namespace TransCode {
inline constexpr int16_t SpreadOutstandingOrders = 1240;
inline constexpr int16_t SpreadOutstandingOrdersReply = 1241;
inline constexpr int16_t SpreadCancelRejected = 2127;
} // namespace TransCode

// Order requests of the order windows, the inquiries they make, and the host's immediate
// answers to them.
namespace TransCode {
inline constexpr int16_t RegularLotOrder = 2000;
inline constexpr int16_t AuctionOrder = 2004;
inline constexpr int16_t NegotiatedOrder = 2006;
inline constexpr int16_t OddLotOrder = 2010;
inline constexpr int16_t SpecialTermsOrder = 2020;
inline constexpr int16_t OrderModification = 2040;
inline constexpr int16_t OrderCancellation = 2070;
inline constexpr int16_t StopLossOrder = 2080;
inline constexpr int16_t ModificationDetailsInquiry = 1710;
inline constexpr int16_t CancellationDetailsInquiry = 1720;
inline constexpr int16_t AuctionInquiry = 1740;
inline constexpr int16_t TradeInquiry = 1700;
inline constexpr int16_t CancelCountRequest = 1730;
inline constexpr int16_t QuickCancelRequest = 2060;
inline constexpr int16_t TradeModificationRequest = 5445;
inline constexpr int16_t TradeCancellationRequest = 5440;

inline constexpr int16_t OrderDetailsReply = 1151;
inline constexpr int16_t TradeDetailsReply = 1701;
inline constexpr int16_t ModificationDetailsReply = 1711;
inline constexpr int16_t CancellationDetailsReply = 1721;
inline constexpr int16_t SpreadDetailsReply1723 = 1723;
inline constexpr int16_t SpreadDetailsReply1725 = 1725;
inline constexpr int16_t CancelCountReply = 1731;
inline constexpr int16_t AuctionDetailsReply = 1741;

// The capital market's buy-back securities: the request for the whole list and its packets.
inline constexpr int16_t BuyBackRequest = 1300;
inline constexpr int16_t BuyBackReply = 1301;
// The exchange's portfolios changed since a time, and the download that answers.
inline constexpr int16_t PortfolioDownloadRequest = 1775;
inline constexpr int16_t PortfolioDownload = 1776;
} // namespace TransCode

// The market-picture broadcasts and the index messages the broadcast subscription window, the
// relays and the broadcast store windows handle.
namespace TransCode {
inline constexpr int16_t IndexValuesReply = 1201;
inline constexpr int16_t AuctionStatusChange = 6581;
inline constexpr int16_t MarketByOrderBcast = 7200;
inline constexpr int16_t OnlyMbpBcast = 7208;
inline constexpr int16_t SpreadMbpBcast = 7211;
// The same code on the capital market: a change of its buy-back securities.
inline constexpr int16_t BuyBackBcast = 7211;
inline constexpr int16_t AssetValueBcast = 7213;
inline constexpr int16_t AssetMbpBcast = 7214;
inline constexpr int16_t AggregateBuyBcast = 7215;
inline constexpr int16_t AggregateSellBcast = 7216;
inline constexpr int16_t BcastMapBcast = 7326;
} // namespace TransCode

// Net positions of a member, asked page by page.
namespace TransCode {
inline constexpr int16_t NetPosition = 1771;
inline constexpr int16_t NetPositionReply = 1772;
} // namespace TransCode

// Exercise and position-liquidation requests, the host's answers and the two inquiries.
namespace TransCode {
inline constexpr int16_t ExPlEntry = 4000;
inline constexpr int16_t ExPlEntryRequested = 4001;
inline constexpr int16_t ExPlConfirmed = 4002;
inline constexpr int16_t ExPlModification = 4005;
inline constexpr int16_t ExPlModifyRequested = 4006;
inline constexpr int16_t ExPlModified = 4007;
inline constexpr int16_t ExPlCancellation = 4008;
inline constexpr int16_t ExPlCancelRequested = 4009;
inline constexpr int16_t ExPlCancelled = 4010;
inline constexpr int16_t ExPlActivityLogInquiry = 1782;
inline constexpr int16_t ExPlActivityLogReply = 1783;
inline constexpr int16_t ExPlOutstandingReqInquiry = 1784;
inline constexpr int16_t ExPlOutstandingReqReply = 1785;
} // namespace TransCode

// Host error codes (header offset 12) whose meaning reaches beyond one answer's text.
namespace HostError {
// With a quick cancellation's result (2231) on the currency-derivatives market: the host closed
// the order.
inline constexpr int16_t ClosedBySystem = 16677;
} // namespace HostError
