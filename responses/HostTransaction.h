#pragma once

// CHostTransaction: the one process-wide object that speaks the order and trade part of the
// host's protocol. It numbers and posts the order requests to the currency-derivatives
// interactive network window, and keeps, per contract token, the quantities bought and sold in
// the day's trades for the reply relay and the market watches.

#include <QByteArrayView>

#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace win {
class CMsgTarget;
}
struct OrderEntryRecord;
struct OrderMessage;
struct SpreadDetailsRecord;
struct TradeChangeRecord;
class QString;

#pragma pack(push, 1)
// The day's traded quantities of one contract.
struct TokenTradeTotals {
    double bought;
    double sold;
};
static_assert(sizeof(TokenTradeTotals) == 16);

// A token's new totals, posted to the market watches (message 1315).
struct TradedQtyUpdate {
    uint32_t token;
    uint8_t zero4[4];
    double bought;
    double sold;
};
static_assert(sizeof(TradedQtyUpdate) == 24);
#pragma pack(pop)

// What the object reads of the currency-derivatives session.
struct HostSession {
    int32_t userId = 0; // the logged-on user
    int16_t branchId = 0;
    int16_t userType = 0; // 6 an administrator
    // 3 a restricted user, whose traded totals are not kept; 3 and 4 also store other
    // dealers' order answers.
    int16_t restrictionClass = 0;
    int16_t normalMarketStatus = 0; // 0 until a status is known
    char tradingMember[6] = {};     // 5 characters: the member's own code
    char brokerId[6] = {};
    int16_t marketWord = 0;   // of the system-information reply, sent with every order
    int32_t batchSending = 0; // 1 while the offline order sheet sends
    uint8_t selfTradePrevention = 0;
    // Not 0 for a member exempt from the member checks; its orders carry no branch or broker.
    int16_t logonKind = 0;
    int16_t signOnFlag = 0; // 1 when the sign-on reply allowed auction initiation
};

// What the object reads and keeps of the application data and the windows, which live in the
// shell above this library; the shell installs them before the worker threads start. Unset,
// the session is empty (no user restricted), there is no network window and no market watch,
// and order requests are not posted (there is no counter to number them).
struct HostTransactionInputs {
    std::function<HostSession()> session;
    std::function<const win::CMsgTarget*()> interactiveWindow; // currency derivatives
    std::function<std::vector<uint32_t>()> marketWatches;      // handles of the live ones
    // The request counter: the last request sequence number used.
    std::function<int32_t()> requestCounter;
    std::function<void(int32_t)> setRequestCounter;
};

class CHostTransactionBase {
public:
    virtual ~CHostTransactionBase() = default;
    virtual void RebuildTokenMap() = 0;
};

class CHostTransaction : public CHostTransactionBase {
public:
    // The restriction class of a user whose traded totals are not kept.
    static constexpr int kRestrictedClass = 3;

    CHostTransaction() = default;
    explicit CHostTransaction(HostTransactionInputs inputs) : m_inputs(std::move(inputs)) {}
    CHostTransaction(const CHostTransaction&) = delete;
    CHostTransaction& operator=(const CHostTransaction&) = delete;

    // New inputs start the request numbers again from their counter.
    void SetInputs(HostTransactionInputs inputs);

    // Refills the totals from the day's trades in the local database (the calling thread's
    // task); a trade whose contract is not stored is left out. Nothing for a restricted user.
    void RebuildTokenMap() override;
    // 1 and the token's totals when it has some, else 0; always 0 for a restricted user.
    int16_t LookupTokenTotals(uint32_t token, TokenTradeTotals* out) const;
    // Adds a stored trade's quantities to its token's totals and posts the new totals to every
    // market watch. Nothing for a restricted user.
    void AddTradedQuantity(uint32_t token, double bought, double sold);

    // Posts an order request (header and body, the body ending in its 4-byte sequence number)
    // to the interactive network window with the request counter plus 1 as its number; only a
    // posted request advances the counter. 1 posted, 0 not. One request at a time takes its
    // number. Numbers are reserved in blocks: before the first number of a block leaves, the
    // block's last number is stored in the local database, so that one committed write serves
    // a block of requests and no number is sent twice, from two threads or after a crash or a
    // restart, which go on after the stored number (the rest of that block is never sent). A
    // reservation that cannot be stored sends nothing. The number goes to sequenceAt, by
    // default the request's last four bytes.
    int PostOrderRequest(char* request, int length, int sequenceAt = -1);
    static constexpr int32_t kReservedRequestNumbers = 64;

    // --- order requests ---
    // What an order request is built for: an order of any book but the auction book (new,
    // modification or cancellation), an auction-book order, or a close-out order.
    enum class OrderRequestKind { Regular, Auction, CloseOut };
    // Builds the 240-byte order request of an entry; stored is the order as fetched (for a
    // modification or cancellation, else null) and closeOutBroker the broker id of a close-out
    // order. 1 built; 0 when nothing may be sent: a book type without a request code (a
    // close-out order of any book but the regular lot), or a good-till date that is no date.
    int BuildOrderRequest(OrderRequestKind kind, const OrderEntryRecord& entry,
                          const OrderEntryRecord* stored, QByteArrayView closeOutBroker,
                          OrderMessage& out) const;
    // Build and post: 1 posted (the request counter advanced), 0 not.
    int SendOrderRequest(OrderEntryRecord entry, const OrderEntryRecord* stored);
    int SendAuctionOrderRequest(OrderEntryRecord entry, const OrderEntryRecord* stored);
    int SendCloseOutOrder(OrderEntryRecord entry, QByteArrayView broker);

    // --- inquiries of the order window ---
    // The order inquiry (1710 for kind 2, the details for a modification; 1720 for kind 1, for
    // a cancellation): 71 posted, 103 not.
    int SendOrderInquiry(double orderNumber, int kind);
    // The auction inquiry (1740) for an auction number and a side (1 buy, 2 sell): 1 posted,
    // 0 not.
    int SendAuctionInquiry(QByteArrayView symbol, int auctionNumber, int side);

    // --- immediate replies to the order and trade windows ---
    // Reads a host message (header in local order, body in wire order) that answers a window's
    // request: code gets its transaction code, text what the window shows, and the detail
    // replies fill a record: order and auction details the entry, trade details the entry as
    // the trade window's TradeChangeRecord, spread details spread. 1 accepted, 0 rejected or
    // not understood.
    int ProcessOrderReply(QByteArrayView message, OrderEntryRecord* entry,
                          SpreadDetailsRecord* spread, int* code, QString* text);
    int ProcessOrderInquiryReply(QByteArrayView message, OrderEntryRecord* entry, QString* text);
    int ProcessTradeInquiryReply(QByteArrayView message, TradeChangeRecord* trade, QString* text);
    // On while a quick cancellation of one contract waits for the host's count of its orders:
    // the next call of the cancel-all flow then sends the cancellation itself.
    void SetCancelCountSwitch(int on) { m_bCancelCountSwitch = on; }
    int CancelCountSwitch() const { return m_bCancelCountSwitch; }

private:
    int ProcessCancelCountReply(QByteArrayView message, QString* text);
    bool IsRestrictedUser() const;
    HostSession Session() const;

    HostTransactionInputs m_inputs;
    // Written by the reply relay's thread (rebuild) and the main thread (traded quantities),
    // read by the relay's thread: locked.
    mutable std::mutex m_tokenLock;
    std::unordered_map<uint32_t, TokenTradeTotals> m_mapTokenTotals;
    // Held while an order request takes, sends and keeps its sequence number.
    std::mutex m_sequenceLock;
    // The last request number sent and the last one reserved in the local database.
    int32_t m_nLastRequestNumber = 0;
    int32_t m_nReservedRequestNumber = 0;
    // Main thread only.
    int m_bCancelCountSwitch = 0;
};

// The one object, made on first use by whichever thread asks first.
CHostTransaction* GetHostTransaction();
// Destroys it at exit; a later GetHostTransaction makes a new one.
void DeleteHostTransaction();
