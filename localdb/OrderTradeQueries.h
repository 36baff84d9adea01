#pragma once

// What the order and trade list operations call back while they walk the stored records: the
// inquiry, log and status windows that page through the records implement these. Every
// callback runs inside the operation's read lock on the record type; it may use the unlocked
// single reads on its own thread's task, never an operation that takes that lock again.

#include "localdb/OrderTradeRecords.h"

#include <cstddef>
#include <cstdint>

// Which of the two tables of order and trade records a walk reads: the ordinary books' or the
// auction book's.
enum class TradeBook { Ordinary, Auction };

// The previous-trades query: pages through a contract's trades and totals them.
class TradeQueryConsumer {
public:
    // Answers of OnTradeRecord and OnRecordsEnd; any other answer goes on after a record and
    // ends the walk after the end of the records.
    static constexpr int kStop = 1;
    static constexpr int kReposition = 3; // read again from the search key, which has moved
    // A walk reads until the page holds this many rows.
    static constexpr int16_t kPageRows = 4;

    struct SideTotals {
        int32_t count;
        int32_t quantity;
        double value; // price x 1e-7 x quantity, summed
        double averagePrice;
    };

    virtual ~TradeQueryConsumer() = default;

    // Where a walk starts, and starts again after kReposition: the ORDER_TRADE_TRADES value the
    // query keeps with its criteria, one for each book.
    virtual OrderTradeTrades SearchKey(TradeBook book) const = 0;
    // Whether step 5 (the re-fill after a previous page) reads forward.
    virtual bool Forward() const = 0;
    virtual int16_t RowCount() const = 0;
    // A trade read on a step (0 to 5).
    virtual int OnTradeRecord(TradeBook book, const OrderTradeRecord& record, int16_t step) = 0;
    // The step found no further trade; `last` holds the last record read.
    virtual int OnRecordsEnd(TradeBook book, int16_t step, const OrderTradeRecord& last) = 0;
    // Whether a trade read for the totals counts in them.
    virtual bool OnTotalsRecord(TradeBook book, const OrderTradeIndexG& key,
                                const OrderTradeRecord& record) = 0;
    // The totals of side 1 (buy) or 2 (sell), which the totals walk adds to.
    virtual SideTotals& Totals(int16_t side) = 0;
};

// The activity log: a contract's orders and trades, four at a time.
class ActivityConsumer {
public:
    // Answers of MatchRecord; any other answer skips the record.
    static constexpr int kAccept = 1;
    static constexpr int kStop = 2;

    virtual ~ActivityConsumer() = default;
    virtual int MatchRecord(const OrderTradeRecord& record, const OrderTradeActivity& key) = 0;

    int32_t count = 0;    // the records a page read accepted
    int32_t position = 0; // the row the next accepted record fills: +1 forward, -1 backward
};

// The outstanding-orders query: one contract's open orders, one side of the book at a time.
class OutstandingOrdersQuery {
public:
    virtual ~OutstandingOrdersQuery() = default;

    // Whether `record`, read for a page of `side` in `mode`, is a row of it; raises `stop` when
    // the page ends at this record.
    virtual bool MatchOrder(const OrderTradeBook& key, const OrderTradeRecord& record, int16_t side,
                            bool& stop, int16_t mode) = 0;
    // Adds the row of an accepted record to the page of `side`.
    virtual void AddOrderRow(const OrderTradeRecord& record, int16_t side) = 0;
    // Whether an order counts in the totals of the contract of `key`; raises `stop` when the
    // totals end at this record.
    virtual bool MatchTotalsRecord(const OrderTradeBook& key, const OrderTradeRecord& record,
                                   bool& stop) = 0;
    // While moving to another contract: true while the records read still belong to the
    // contract being left (or are none to move to), false for the contract to move to.
    virtual bool MatchNewSecurityRecord(const OrderTradeBook& key,
                                        const OrderTradeRecord& record) = 0;

    // The option type of the contract the inquiry's search for its first contract started
    // from; the search sets it and the contract test compares with it.
    char optionTypeFilter[3] = {};
};

// The spread order status window's view of one spread order: which leg each of its trades
// filled, and the legs' figures.
class SpreadOrderView {
public:
    virtual ~SpreadOrderView() = default;

    // The leg (1 to 3) a trade of the order filled; 0 when it is none of the order's legs.
    virtual int MatchLeg(const OrderTradeRecord& trade) = 0;
    // A trade changed since it was done (not of kind 11): adds to `firstDone` the quantity the
    // trade had when it was done.
    virtual void AddEarlierStateQty(int leg, const OrderTradeRecord& trade, int32_t& firstDone) = 0;
    // A leg's figures after the walk: the quantity its trades stand at, and that of its trades
    // as they were done.
    virtual void SetLegFill(int leg, int32_t quantity, int32_t firstDone) = 0;
};

// The first and the last row of each side's page (index 0 buy, 1 sell) in the order the page
// read them: a next page of a side goes on after its last row, a previous page back from its
// first row.
struct BookPageBounds {
    OrderTradeRecord first[2];
    OrderTradeRecord last[2];
};

// The open quantity of a book's orders that the query accepted, by side.
struct BookTotals {
    double buy;
    double sell;

    BookTotals& operator+=(const BookTotals& other) {
        buy += other.buy;
        sell += other.sell;
        return *this;
    }
};

// Page modes of the book reads: 1 to 3 read forward, 4 and 5 backward.
namespace BookPage {
inline constexpr int16_t kNext = 3;     // on from the side's last row
inline constexpr int16_t kPrevious = 4; // back from the side's first row
inline constexpr int16_t kLast = 5;
// The book selector of the stop-loss book; any other selects the regular book.
inline constexpr int16_t kStopLossBook = 3;
} // namespace BookPage

// Directions of the search for another contract with stored orders.
namespace ContractMove {
inline constexpr int16_t kFirst = 1;
inline constexpr int16_t kPrevious = 2;
inline constexpr int16_t kNext = 3;
} // namespace ContractMove

#pragma pack(push, 1)
// One trade of a spread order as the spread order status window lists it.
struct SpreadTradeRow {
    int32_t lFillNumber;
    char cLeg[8]; // "LEG1", "LEG2" or "LEG3"
    int32_t lFillQty;
    int32_t lFillPrice;
    int32_t lActivityTime;
    char cActivity[3];
    uint8_t zero27[13];
};
static_assert(sizeof(SpreadTradeRow) == 40);
static_assert(offsetof(SpreadTradeRow, lFillQty) == 12);
static_assert(offsetof(SpreadTradeRow, lActivityTime) == 20);
static_assert(offsetof(SpreadTradeRow, cActivity) == 24);
#pragma pack(pop)

// The stop-loss book's value of the contract and bounds of a regular book value.
OrderTradeSLBook FillIndexForStopLossBookFO(const OrderTradeBook& book);
