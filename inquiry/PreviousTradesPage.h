#pragma once

// The texts and host replies of the previous trades list, in plain code: the 1061 and 1141
// replies of the host read into rows, totals and summaries (their record counts checked against
// the block first), and the cells of the summary, trade and totals grids in the three layouts
// (derivatives, series, and the cash market's host layout). The window shows these cells; its
// tests read them here too.

#include "inquiry/TradeQuery.h"
#include "protocol/MessageHeader.h"
#include "services/MarketWatchRegistry.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace PrevTrades {

inline constexpr int kRows = 4;
inline constexpr int kTradeColumns = 12;
inline constexpr int kSummaryColumns = 12;
inline constexpr int kTotalsColumns = 8;
// Trade grid columns the list reads back.
inline constexpr int kTradeNumberColumn = 7;

enum class Layout {
    Derivatives, // a derivatives contract's page
    Series,      // a cash-market contract's page from the engine
    CashHost,    // a cash-market 1061
};

#pragma pack(push, 1)
// The reply 1061 up to its trade records; the header in local order, the rest as the host sent
// it.
struct PrevTradesReply {
    MessageHeader header;
    char unused40[2];
    int16_t tradingStatus;
    int32_t lastTradedQuantity;
    int32_t lastTradeTime;
    int32_t totalTradedQuantity;
    int32_t lastTradedPrice;
    int32_t buyQuantity;
    double buyValue;
    int32_t sellQuantity;
    double sellValue;
    int32_t buyTrades;
    int32_t sellTrades;
    int16_t count;
};
static_assert(sizeof(PrevTradesReply) == 94);
static_assert(offsetof(PrevTradesReply, tradingStatus) == 42);
static_assert(offsetof(PrevTradesReply, lastTradedPrice) == 56);
static_assert(offsetof(PrevTradesReply, buyValue) == 64);
static_assert(offsetof(PrevTradesReply, sellValue) == 76);
static_assert(offsetof(PrevTradesReply, count) == 92);

// One trade of a derivatives 1061.
struct PrevTradeRecordCD {
    double orderNumber;
    char buySell; // '1' buy, '2' sell
    char openClose;
    int32_t tradeNumber;
    int32_t quantity;
    int32_t price; // units of 1e-7
    int32_t tradeTime;
    int32_t pagingKey[2]; // handed back to the host as they came
    char unused34[6];
    char giveUp;
    char unused41;
    char participant[12];
    char account[10];
    int32_t userId;
};
static_assert(sizeof(PrevTradeRecordCD) == 68);
static_assert(offsetof(PrevTradeRecordCD, pagingKey) == 26);
static_assert(offsetof(PrevTradeRecordCD, giveUp) == 40);
static_assert(offsetof(PrevTradeRecordCD, participant) == 42);
static_assert(offsetof(PrevTradeRecordCD, userId) == 64);

// One trade of a cash-market 1061.
struct PrevTradeRecordCM {
    double orderNumber;
    int16_t buySell;   // 1 buy, 2 sell
    int16_t proClient; // 1 client, 2 pro
    int32_t tradeNumber;
    int32_t quantity;
    int32_t price; // units of 0.01
    int32_t tradeTime;
    int32_t pagingKey[2];
    char unused36[6];
};
static_assert(sizeof(PrevTradeRecordCM) == 42);

// The reply 1141 of each market.
struct PrevTradesSummaryReplyCD {
    MessageHeader header;
    int32_t token;
    int16_t marketType;
    int32_t lastTradedPrice; // units of 1e-7
    int32_t lastTradedQuantity;
    int32_t lastTradeTime;
    int32_t totalTradedQuantity;
};
static_assert(sizeof(PrevTradesSummaryReplyCD) == 62);
struct PrevTradesSummaryReplyCM {
    MessageHeader header;
    char unused40[4];
    int32_t lastTradedPrice; // units of 0.01
    int32_t lastTradedQuantity;
    int32_t lastTradeTime;
    int32_t totalTradedQuantity;
};
static_assert(sizeof(PrevTradesSummaryReplyCM) == 60);

// The contract summary of a cash-market reply.
struct CMTradeSummary {
    char unused[40];
    int16_t token;
    int16_t marketType;
    int32_t lastTradedPrice; // units of 0.01
    int32_t lastTradedQuantity;
    int32_t lastTradeTime;
    int32_t totalTradedQuantity;
};
#pragma pack(pop)

// Where a refused request's text lies, by market, and its width.
inline constexpr int kRejectionTextCM = 52;
inline constexpr int kRejectionTextCD = 54;
inline constexpr int kRejectionTextWidth = 128;

// A contract's price decimals and lot multiplier from its security record; 7 and 1000 when the
// local database does not know the symbol.
struct ContractFacts {
    int32_t token = 0;
    int decimals = 7;
    int32_t multiplier = 1000;
};
ContractFacts FactsOf(QByteArrayView symbol);

// What the window keeps of the last host reply.
struct HostReply {
    TradeRow rows[kRows];
    CMTradeRow cmRows[kRows];
    TradeTotals totals;
    TradeSummary summary;
    CMTradeSummary cmSummary;
    int16_t securityStatus;
    int16_t count; // the records taken, at most four
};

enum class Decoded {
    Page,      // records taken
    EndOfList, // no records: the summary alone
    Refused,   // shorter than it says: nothing taken
};
// A 1061 of the derivatives market: the rows get the inquired member `memberId`; the averages
// use the contract's multiplier.
Decoded DecodeTradesReplyCD(QByteArrayView message, QByteArrayView memberId, int32_t multiplier,
                            HostReply& out);
// A 1061 of the cash market; the summary takes the criteria's market-type code.
Decoded DecodeTradesReplyCM(QByteArrayView message, int16_t marketType, HostReply& out);
// A 1141; false when the block is too short (nothing is written then).
bool DecodeSummaryCD(QByteArrayView message, TradeSummary& out);
bool DecodeSummaryCM(QByteArrayView message, CMTradeSummary& out);
// A refusal's text, up to and including its first '.' (a text without one whole).
QString RejectionText(QByteArrayView message, int market);

// A page as the grids show it.
struct Page {
    const ContractDescriptor* header;
    const TradeTotals* totals;
    const TradeSummary* summary;
    const TradeRow* rows; // four
    int16_t securityStatus;
    QByteArrayView memberId; // the criteria's member: its own trades show no participant
    bool hostValues;         // the totals' values are money already
};

// "HH:MM" of a host time in the exchange's zone; empty for a time below 1.
QString FormatTradeTime(int32_t hostTime);
// A money value with two decimals, rounded half up.
QString Money(double value);
QString PriceText(int32_t price, int decimals);

QStringList SummaryCells(Layout layout, const ContractDescriptor& header,
                         const TradeSummary& summary, int16_t securityStatus, int decimals);
QStringList CashHostSummaryCells(const ContractDescriptor& header, const CMTradeSummary& summary);
QStringList TradeCells(const TradeRow& row, QByteArrayView memberId, int decimals);
QStringList CashHostTradeCells(const CMTradeRow& row);
QStringList TotalsCells(const TradeTotals& totals, bool hostValues, int32_t multiplier,
                        int decimals);
QStringList CashHostTotalsCells(const TradeTotals& totals);

// The trade grid's titles, header tips and widths (before the layout factor) of the standard
// layout; the cash market's host layout's titles and widths (-1: unchanged).
const char* TradeTitle(int column);
const char* TradeTip(int column); // empty: none
int TradeWidth(int column);
const char* CashHostTitle(int column); // nullptr: unchanged
int CashHostWidth(int column);
int TotalsWidth(int column);
// The tool tips of the summary cells (nullptr: none) and of the totals cells.
const char* SummaryTip(Layout layout, int column);
const char* TotalsTip(int column);

} // namespace PrevTrades
