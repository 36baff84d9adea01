#pragma once

// CTradeQuery: the engine behind the previous trades inquiry. It checks the criteria, decides
// whether the local database can answer or the host must be asked (1060), and reads a page of
// at most four trades with the buy and sell totals and the contract's last-trade summary (or
// asks the host for it, 1140). The window makes a new engine for every submitted inquiry,
// calls Start and then the paging operations, and after every call reads ErrorId: 0 the page is
// ready, -1 a request went to the host, any other value the string-table id of the message to
// show. CFOTradeQuery reads the derivatives trades, CCMTradeQuery the cash market's auction
// trades. The engine lives on the GUI thread and uses that thread's database task.

#include "inquiry/RunningTotals.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/OrderTradeQueries.h"
#include "localdb/SecurityRecords.h"
#include "protocol/MessageHeader.h"
#include "resources/StringIds.h"
#include "services/ContractCriteria.h"
#include "services/MarketWatchRegistry.h"
#include "shell/UserTypes.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// The criteria of one inquiry, filled by the window.
struct TradeQueryCriteria {
    ContractCriteria* contract; // the window's leg 1; the engine rewrites some of its texts
    char tradingMemberId[6];
    char branchId[5];
    char userId[6];
    char account[10];  // "PRO", "ALL", "ALL CLIENT" (no terminator) or an account number
    char position;     // 'O' open, 'C' close, 'A' all
    char cover;        // 'V' cover, 'U' uncover, 'A' all
    int32_t startTime; // host time, 0 none
    int32_t endTime;   // host time, 0 none
    int16_t trailing;  // kept and passed on when the engine restarts itself
};

// One trade of a page.
struct TradeRow {
    double orderNumber;
    int16_t side; // 1 buy, 2 sell
    char openClose;
    char coverUncover;
    int16_t proClient;
    char participant[13];
    char giveUp;
    char account[10];
    int32_t tradeNumber;
    int32_t quantity;
    int32_t price; // units of 1e-7
    int32_t tradeTime;
    int32_t pagingKey[2]; // set by the host reply's decoder, sent back unchanged
    char tradingMemberId[6];
    int32_t userId;
    int16_t branchId;
    int32_t inUse;
    int32_t userId2;
};

// One trade of a capital-market 1061 reply.
struct CMTradeRow {
    double orderNumber;
    int16_t buySell;
    int16_t proClient;
    int32_t tradeNumber;
    int32_t quantity;
    int32_t price; // units of 0.01
    int32_t tradeTime;
    int32_t pagingKey[2];
    int32_t inUse;
};

struct TradeTotals {
    TradeQueryConsumer::SideTotals buy;
    TradeQueryConsumer::SideTotals sell;
};

// Laid out as the 1141 reply, so that a reply can stand in its place.
struct TradeSummary {
    MessageHeader header;
    int32_t token;
    int16_t marketType;
    int32_t lastTradedPrice;
    int32_t lastTradedQuantity;
    int32_t lastTradeTime;
    int32_t totalTradedQuantity;
    int16_t zero;
};
static_assert(sizeof(TradeSummary) == 64);

// Request 1060; the body in wire order, the header in local order.
struct PrevTradesRequest {
    MessageHeader header;
    int32_t token;
    int16_t marketType;
    char tradingMemberId[5]; // blank-padded
    char zero51;
    int16_t branchId;
    int32_t userId;
    char account[10]; // blank-padded
    int16_t auctionNumber;
    int32_t endTime;
    int32_t startTime;
    char pagingKey[8]; // blanks in a first request
    char side;
    char position;
    char direction; // ' ' first request, 'U' previous, 'D' next, 'H' first, 'E' last page
    char cover;
};
static_assert(sizeof(PrevTradesRequest) == 90);
static_assert(offsetof(PrevTradesRequest, tradingMemberId) == 46);
static_assert(offsetof(PrevTradesRequest, branchId) == 52);
static_assert(offsetof(PrevTradesRequest, account) == 58);
static_assert(offsetof(PrevTradesRequest, endTime) == 70);
static_assert(offsetof(PrevTradesRequest, pagingKey) == 78);
static_assert(offsetof(PrevTradesRequest, side) == 86);

// Request 1140.
struct PrevTradesSummaryRequest {
    MessageHeader header;
    int32_t token;
    int16_t marketType;
    int16_t auctionNumber;
};
static_assert(sizeof(PrevTradesSummaryRequest) == 48);

#pragma pack(pop)

// The outcomes the engine reports besides the string-table ids.
namespace TradeQueryError {
inline constexpr int32_t kAwaitingHost = -1;
} // namespace TradeQueryError

class CTradeQuery : public TradeQueryConsumer {
public:
    // Direction flags.
    static constexpr uint32_t kNextPage = 0x01;
    static constexpr uint32_t kFirstPage = 0x02;
    static constexpr uint32_t kForward = 0x04;
    static constexpr uint32_t kPrevPage = 0x08;
    static constexpr uint32_t kEnd = 0x10;
    static constexpr uint32_t kFirstPageReached = 0x20;
    // Directions of FindContractWithTrades.
    static constexpr int kSearchFirst = 1;
    static constexpr int kSearchPrevious = 2;
    static constexpr int kSearchNext = 3;

    // A place among a side's trades: (trade time, trade number).
    struct Position {
        int32_t time = 0;
        int32_t number = 0;
        bool operator==(const Position&) const = default;
    };

    ~CTradeQuery() override = default;

    // 1 when the page was read or a request went out, 0 when a check stopped it or the
    // contract search took over.
    int Start(TradeQueryCriteria criteria, int flag);
    int FirstPage(); // Home
    int LastPage();  // End
    int PrevPage();  // Page Up
    int NextPage();  // Page Down

    void SetError(int32_t id);
    void ClearPage();
    void BuildHeader();
    static int16_t BookTypeCode(int16_t marketType);
    // 0 when the security record is the key's contract (the CA level is not compared).
    static int ContractMatches(const ContractKey& key, const ContractRecord& record);
    bool NeedsHost(short userType) const;
    void PrepareTradeInquiry();
    void SendPrevTradesRequest();
    void SetPagingDirection(char direction);
    void LoadSummary();
    void SendSummaryRequest();
    void LoadTotals();
    void AddTradeRow(const OrderTradeRecord& trade);
    // 0 found (the engine restarted on that contract), non-zero not found.
    int FindContractWithTrades(int direction);

    // --- what the database walk asks ---
    OrderTradeTrades SearchKey(TradeBook book) const override;
    bool Forward() const override { return (m_nFlags & kForward) != 0; }
    int16_t RowCount() const override { return m_nRows; }
    int OnTradeRecord(TradeBook book, const OrderTradeRecord& record, int16_t step) override;
    int OnRecordsEnd(TradeBook book, int16_t step, const OrderTradeRecord& last) override;
    bool OnTotalsRecord(TradeBook book, const OrderTradeIndexG& key,
                        const OrderTradeRecord& record) override;
    SideTotals& Totals(int16_t side) override { return side == 1 ? m_Totals.buy : m_Totals.sell; }

    // --- the engine's data, read by the window ---
    uint32_t m_nFlags = 0;
    int m_bFirstLookup = 0;
    int16_t m_nRows = 0;
    int16_t m_nSells = 0;
    int16_t m_nBuys = 0;
    int16_t m_nRowIndex = 0;
    Position m_FirstBuy, m_LastBuy, m_FirstSell, m_LastSell;
    CMTradeRow m_CMRows[4]{};
    TradeRow m_Rows[4]{};
    TradeTotals m_Totals{};
    ContractDescriptor m_Header{};
    int16_t m_nSecurityStatus = 0;
    int m_bAllContracts = 0;
    int m_bFirstSymbol = 0;
    int AwaitingReply = 0;
    int32_t ErrorId = 0;
    OrderTradeTrades m_Key{};
    MktInfoKey m_SummaryKey{};
    PrevTradesSummaryRequest m_SummaryRequest{};
    TradeSummary m_Summary{};
    TradeQueryCriteria m_Criteria{};
    PrevTradesRequest m_Request{};
    TradeRow m_FirstRow{};

protected:
    // The record table the engine reads.
    virtual TradeBook Book() const = 0;
    bool Cash() const { return Book() == TradeBook::Auction; }

private:
    // The criteria's request fields in local order, for the record filter.
    struct Filter {
        int32_t userId = 0;
        int16_t branchId = 0;
        QByteArray memberId; // trailing blanks cut
        QByteArray account;  // the selection as text
        char position = 'A';
        char cover = 'A';
        int16_t auctionNumber = 0;
    };

    ContractCriteria& Contract() const { return *m_Criteria.contract; }
    int16_t MarketTypeCode() const;
    int16_t AuctionNumber() const;
    bool AllContractsAsked() const;
    ContractKey LookupKey() const;
    // The security record of the criteria's contract; false when none matches.
    bool LookupContract(ContractRecord* record) const;
    // The page's search key of the criteria's contract.
    OrderTradeTrades ContractKeyOf() const;
    // Whether a trade passes the criteria, its contract apart: the inquiry's, or those given
    // (the totals' own copy, which they follow the trades' changes with on the committing
    // thread).
    bool TradeMatches(const OrderTradeRecord& trade) const;
    static bool Matches(const Filter& filter, int16_t marketType, int32_t startTime,
                        int32_t endTime, bool cash, const OrderTradeRecord& trade);
    // Whether a trade read for the totals of the key's side counts in them.
    bool TotalsMatch(TradeBook book, const OrderTradeIndexG& key,
                     const OrderTradeRecord& trade) const;
    bool OfKeyContract(const OrderTradeRecord& trade) const;
    static bool OfContract(const OrderContract& contract, bool cash, const OrderTradeRecord& trade);
    // Whether a trade lies in the key's contract, market type and side.
    bool InKeyRange(const OrderTradeRecord& trade) const;
    void TakeTradeContract(const OrderTradeRecord& trade, bool header);
    // Runs a walk step; false when the lock was refused (the error is set).
    bool Walk(int16_t step);
    void SetPositions();
    // The page a walk has read: its positions, and its header (when asked), totals and summary.
    // Answers 1.
    int ShowPage(bool header);
    // The page shown, kept while a walk reads another, and put back when the walk fails.
    struct KeptPage {
        TradeRow rows[4];
        int16_t count, buys, sells;
    };
    KeptPage KeepPage() const;
    // Puts the kept page back after a refused lock and says so. Answers 0.
    int RestorePage(const KeptPage& page);
    void LocalStart();
    void StartOnFirstContract(bool last);
    void HostPaging(char direction);
    // Whether the user's paging goes to the host (1), stays local (0) or only beeps (-1).
    int PagingRoute() const;
    bool PostRequest(const void* data, int length);

    // The totals counted to the unit (the value in price units times quantity), from which
    // the shown ones are made: kept as trades change, taking a trade out gives back exactly
    // what putting it in added.
    struct ExactTradeTotals {
        struct Side {
            int64_t count = 0;
            int64_t quantity = 0;
            __int128 value = 0;
        };
        Side buy, sell;
        void Add(const OrderTradeRecord& trade, int sign);
        ExactTradeTotals& operator+=(const ExactTradeTotals& other);
        TradeTotals Totals() const;
    };

    Filter m_Filter;
    int16_t m_nMarketType = 0; // of the criteria's market-type letter
    ExactTradeTotals m_Counted;
    // Kept as trades change, for the contract and filter they were added up for.
    RunningTotals<ExactTradeTotals> m_Running{kMarketCD};
};

// Instrument ids above 100: the derivatives trades.
class CFOTradeQuery : public CTradeQuery {
protected:
    TradeBook Book() const override { return TradeBook::Ordinary; }
};

// Instrument ids of 100 or less: the cash market's auction trades.
class CCMTradeQuery : public CTradeQuery {
protected:
    TradeBook Book() const override { return TradeBook::Auction; }
};
