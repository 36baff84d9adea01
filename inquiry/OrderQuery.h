#pragma once

// COrderQuery: the engine behind the outstanding orders inquiry. For one contract (or, with no
// symbol, for each contract of an instrument in turn) it delivers pages of up to four buy and
// four sell outstanding orders with the open quantity of each side and a title, and moves page
// by page on Page Up, Page Down, Home and End. The pages come from the user's own order books in
// the local database, or from the host (request 1040, reply 1041), which keeps the paging
// position itself. The window makes an engine for every submitted inquiry, calls Start, then
// Navigate for each paging key, hands every reply to OnReply while it waits, and after each call
// reads the error: 0 a page is in the result, -1 a request went to the host (or the host refused
// it: then its text is in the error text), any other value the string-table id of the message
// to show. CFOOrderQuery is the engine of the derivatives contracts. It lives on the GUI thread
// and uses that thread's database task.

#include "inquiry/RunningTotals.h"
#include "localdb/OrderTradeQueries.h"
#include "localdb/SecurityRecords.h"
#include "protocol/MessageHeader.h"
#include "services/ContractCriteria.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The criteria of one inquiry, filled by the window.
struct OrderInquiryCriteria {
    ContractCriteria* contract; // all-securities mode moves it to the contract shown
    char memberId[6];
    int16_t branch;
    int32_t userId;
    char account[11];        // "ALL", "ALL CLIENT" or an account number
    char openClose;          // '1' open, '2' close, '0' all
    int16_t orderTypeFilter; // 0 all, 1 "COL", 2 "BOC", 3 "BOC-COL"
};

// One outstanding order as shown.
struct OrderRow {
    int32_t UserId;
    int16_t BookType;
    int16_t MitType;
    char AccountNumber[11];
    int32_t Price;        // positive on both sides
    int32_t TriggerPrice; // stop-loss orders only
    double OrderNumber;
    int32_t TotalVolRemaining;
    int32_t LastModified; // host time
    char BookTypeText[3];
    int16_t ProClient;
    char OrderType; // '1' at the opening, '2' market, else '0'
    char PriceText[13];
    char OpenClose;
    char CoverUncover;
};

// A page for the window; the caller zeroes it before each call, and rows beyond a count stay
// zero.
struct OrderQueryResult {
    char title[100]; // fields separated by tabs
    int16_t buyCount;
    int16_t sellCount;
    OrderRow buy[4];
    OrderRow sell[4];
    double buyTotal; // open quantity of the side's orders
    double sellTotal;
    int32_t valid;
};

#pragma pack(push, 1)

// Request 1040; the header in local order (the link turns it as it sends), the body in wire
// order. Bytes no field names are zero.
struct OrderInquiryRequest {
    MessageHeader header;
    int16_t userType;
    int32_t token;
    char bookType; // '0' ALL to '7' Auction
    char zero47[3];
    char openClose; // '1' open, '2' close, '0' all
    char memberId[5];
    int16_t branch;
    int32_t userId;
    char account[10]; // blank-padded
    char memberId2[5];
    char zero77[7];
    int16_t auctionNumber;
    // The page's boundary orders of each side (index 0 buy, 1 sell); the buy price negated.
    int32_t price[2];
    int16_t proClient[2];
    int32_t lastModified[2];
    double orderNumber[2];
    char action; // ' ' first page, 'H' Home, 'E' End, 'U' Page Up, 'D' Page Down
    char zero123[27];
};
static_assert(sizeof(OrderInquiryRequest) == 150);
static_assert(offsetof(OrderInquiryRequest, bookType) == 46);
static_assert(offsetof(OrderInquiryRequest, openClose) == 50);
static_assert(offsetof(OrderInquiryRequest, branch) == 56);
static_assert(offsetof(OrderInquiryRequest, account) == 62);
static_assert(offsetof(OrderInquiryRequest, memberId2) == 72);
static_assert(offsetof(OrderInquiryRequest, auctionNumber) == 84);
static_assert(offsetof(OrderInquiryRequest, price) == 86);
static_assert(offsetof(OrderInquiryRequest, proClient) == 94);
static_assert(offsetof(OrderInquiryRequest, lastModified) == 98);
static_assert(offsetof(OrderInquiryRequest, orderNumber) == 106);
static_assert(offsetof(OrderInquiryRequest, action) == 122);

// One order of reply 1041, in wire order.
struct OrderInquiryEntry {
    int32_t userId;
    char unread4[2];
    char bookType; // a decimal digit
    char openClose;
    char unread8;
    char account[10];
    char unread19;
    int32_t price; // buy entries negated; a stop-loss order's trigger price
    int16_t proClient;
    int32_t lastModified;
    double orderNumber;
    int32_t quantity;
};
static_assert(sizeof(OrderInquiryEntry) == 42);
static_assert(offsetof(OrderInquiryEntry, account) == 9);
static_assert(offsetof(OrderInquiryEntry, price) == 20);
static_assert(offsetof(OrderInquiryEntry, orderNumber) == 30);

// Reply 1041: the header in local order, the body in wire order. A rejection carries its text
// at 54 instead.
struct OrderInquiryReply {
    MessageHeader header;
    int32_t token;
    int16_t count[2];  // buy, sell; 0 to 4 each
    int16_t status[4]; // normal, odd lot, retail debt, auction market
    OrderInquiryEntry entry[2][4];
    double total[2];
};
static_assert(sizeof(OrderInquiryReply) == 408);
static_assert(offsetof(OrderInquiryReply, status) == 48);
static_assert(offsetof(OrderInquiryReply, entry) == 56);
static_assert(offsetof(OrderInquiryReply, total) == 392);

#pragma pack(pop)

// The paging keys of Navigate (virtual-key codes).
namespace OrderQueryKey {
inline constexpr int kPageUp = 33;
inline constexpr int kPageDown = 34;
inline constexpr int kEnd = 35;
inline constexpr int kHome = 36;
} // namespace OrderQueryKey

// The outcomes the engine reports besides the string-table ids.
namespace OrderQueryError {
inline constexpr int32_t kAwaitingHost = -1; // or the host's refusal, its text given
} // namespace OrderQueryError

// What a page takes of a contract's records besides the contract: its book type, account,
// open/close and order type (and the auction of the cash market's books). A value, so that the
// totals keep a copy of their own to follow the book's changes with on the committing thread.
struct OrderShowing {
    int16_t bookType = 0;
    bool mergeSpecialTerms = false;
    char account[11]{};
    char memberId[6]{};
    char openClose = '0';
    int16_t orderTypeFilter = 0;
    int16_t auctionNumber = -1; // -1: any

    // Whether a record of the contract is a row: its status and the above.
    bool Shows(const OrderTradeRecord& record) const;
};

class COrderQuery {
public:
    virtual ~COrderQuery() = default;
    // 1 when the inquiry started (the error says how), 0 when it cannot (the error says why).
    virtual int Start(OrderInquiryCriteria* criteria, int32_t& error, OrderQueryResult& result) = 0;
    // A message the window received while it waited for the host; errorText takes a refusal's
    // text (128 characters and a NUL).
    virtual void OnReply(QByteArrayView message, int32_t& error, OrderQueryResult& result,
                         char (&errorText)[129]) = 0;
    // A paging key; contractChanged is set when all-securities mode moved to another contract.
    virtual void Navigate(int key, OrderQueryResult& result, int& contractChanged, int32_t& error,
                          OrderInquiryCriteria* criteria) = 0;
    // The contract token the host requests name, which their replies carry back.
    virtual int32_t HostToken() const = 0;
};

class CFOOrderQuery : public COrderQuery, public OutstandingOrdersQuery {
public:
    CFOOrderQuery();

    int Start(OrderInquiryCriteria* criteria, int32_t& error, OrderQueryResult& result) override;
    void OnReply(QByteArrayView message, int32_t& error, OrderQueryResult& result,
                 char (&errorText)[129]) override;
    void Navigate(int key, OrderQueryResult& result, int& contractChanged, int32_t& error,
                  OrderInquiryCriteria* criteria) override;
    int32_t HostToken() const override { return m_token; }

    // --- what the local database calls back for each stored order it visits ---
    bool MatchOrder(const OrderTradeBook& key, const OrderTradeRecord& record, int16_t side,
                    bool& stop, int16_t mode) override;
    void AddOrderRow(const OrderTradeRecord& record, int16_t side) override;
    bool MatchTotalsRecord(const OrderTradeBook& key, const OrderTradeRecord& record,
                           bool& stop) override;
    bool MatchNewSecurityRecord(const OrderTradeBook& key, const OrderTradeRecord& record) override;

protected:
    // --- what the cash-market engine reads otherwise ---
    // The security record of the criteria's contract; false when there is none.
    virtual bool LookupContract(ContractRecord* record) const;
    // The book key of the criteria's contract; side marker, price and time as given.
    virtual OrderTradeBook ContractBook(int16_t marker, int32_t price, int32_t time) const;
    // What the inquiry shows of a contract's records, and whether a record of the contract is a
    // row of it on either side.
    virtual OrderShowing Showing() const;
    bool Shows(const OrderTradeRecord& record) const { return Showing().Shows(record); }
    // Whether the security of the token is one the engine's book holds.
    virtual bool TakesToken(int32_t token) const;
    // The book's reads: a page of one side, the totals, the move to another contract.
    virtual int16_t ReadBookPage(int16_t mode, const OrderTradeBook& key, int16_t side);
    virtual int16_t ReadBookTotals(const OrderTradeBook& key);
    virtual int16_t MoveInBook(int16_t direction, const OrderTradeBook& key,
                               ContractCriteria* found, int32_t* message);
    // The record type of the book, whose version tells when the totals must be added again.
    virtual int32_t BookRecordType() const;
    virtual void BuildResult(OrderQueryResult& result) const;

    ContractCriteria& Contract() const { return *m_criteria->contract; }
    OrderInquiryCriteria* Criteria() const { return m_criteria; }
    int16_t BookTypeCode() const { return m_bookType; }
    int16_t CaLevel() const { return m_caLevel; }
    int16_t BookSelector() const;
    const QByteArray& StatusLetter(int market) const { return m_statusLetter[market - 1]; }
    // The rows and totals of the page shown into the result.
    void CopyRows(OrderQueryResult& result) const;
    BookPageBounds& Bounds() { return m_bounds; }
    BookTotals& Totals() { return m_totals; }

private:
    using Rows = std::vector<OrderRow>;
    static constexpr int16_t kBuy = 1;
    static constexpr int16_t kSell = 2;
    static constexpr int kPageRows = 4; // orders of a side in a page, local or from the host
    static constexpr int16_t kStopLossBookType = 3;
    static constexpr int16_t kBookSlot = 1; // the individual database of the book

    // One side's state: index 0 buy (side 1), 1 sell (side 2).
    struct Side {
        OrderRow rows[4]{};
        int16_t count = 0;
        bool atStart = true;
        bool atEnd = false;
        // The host's pages: the first and last row of the latest reply in which the side had
        // one to three rows.
        OrderRow rememberedFirst{};
        OrderRow rememberedLast{};
    };

    bool SpecialTermsMerge() const;
    bool OfContract(const OrderTradeBook& key, const OrderTradeRecord& record) const;
    // Whether a record is of the contract whose totals are read from `key` (a stop-loss
    // record of any strike among them).
    static bool OfTotalsContract(const OrderTradeBook& key, const OrderTradeRecord& record);

    // --- the local pages ---
    void StartLocal();
    Rows ReadRows(int16_t mode, int16_t side);
    Rows ReadFirstRows(int16_t side);
    Rows ReadNextRows(int16_t side);
    Rows ReadPreviousRows(int16_t side);
    Rows ReadLastRows(int16_t side);
    void SwapPageBounds(int16_t side);
    void SetRows(int16_t side, const Rows& rows);
    void ReadMarketStatuses();
    void ReadTotals();
    // Whether a record counts in the totals read from `key` of the book `selector`.
    static bool InTotals(const OrderTradeBook& key, int16_t selector, const OrderShowing& showing,
                         const OrderTradeRecord& record);
    // The local moves: 0 with the new page in the engine, or a string-table id and the page
    // kept.
    int32_t PageDown(int& contractChanged);
    int32_t PageUp(int& contractChanged);
    int32_t FirstPage();
    int32_t LastPage();
    // Moves the criteria to the first (1), previous (2) or next (3) contract with a matching
    // order: 0, or the string-table id saying there is none.
    int32_t MoveToNewContract(int16_t direction);

    // --- the host's pages ---
    int StartHost(int32_t& error);
    void SendInquiry(char action, int32_t& error);
    // A page of a 1041 as read.
    struct HostPage {
        OrderRow rows[2][4]{};
        int16_t count[2]{};
        int16_t status[4]{};
        double total[2]{};
        int decimals = 0;
    };
    // Reads a 1041 within its length; none (and a log entry) when it is short or counts more
    // entries than it holds.
    std::optional<HostPage> ReadReply(QByteArrayView message) const;
    OrderRow ReplyRow(const OrderInquiryEntry& entry, int16_t side, int decimals) const;
    void TakeHostPage(const HostPage& page);
    // The price text of a row of its book type and order-type letter, from its price and
    // trigger price as shown.
    static void SetPriceText(OrderRow& row, int16_t side, int64_t price, int64_t trigger,
                             int decimals);

    OrderInquiryCriteria* m_criteria = nullptr;
    bool m_allSecurities = false;
    bool m_useHost = false;
    bool m_readsNothing = false; // a user type that sees no orders
    int16_t m_bookType = 0;
    int16_t m_caLevel = 0;
    int32_t m_token = 0;
    int m_priceDecimals = 0;
    // Of the currency-derivatives session when the engine was made.
    int32_t m_userId = 0;
    int16_t m_branch = 0;
    int16_t m_userType = 0;
    int m_altLogon = 0;
    Side m_side[2];
    BookPageBounds m_bounds{};
    // Rows a page read collects, by side.
    Rows* m_reading = nullptr;
    int16_t m_status[4]{};
    QByteArray m_statusLetter[4];
    BookTotals m_totals{};
    // Kept as the book changes, for the contract and filter they were added up for.
    RunningTotals<BookTotals> m_running{kBookSlot};
    char m_action = ' ';
    bool m_hostAtStart = false;
    bool m_hostAtEnd = false;
};
