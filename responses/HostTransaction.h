#pragma once

// CHostTransaction: the one process-wide object that speaks the order and trade part of the
// host's protocol. It numbers and posts the order requests to the currency-derivatives
// interactive network window; it turns the host's order and trade confirmations, rejections and
// spread-order answers into records of the local database and lines of the message area; and it
// keeps, per contract token, the quantities bought and sold in the day's trades for the reply
// relay and the market watches.
//
// The text operations run on the thread that formats the message area (one message at a time)
// and write through that thread's database task, on the currency-derivatives database.

#include "localdb/OrderTradeRecords.h"
#include "localdb/SpreadOrderRecords.h"
#include "responses/GiveUpMessages.h"
#include "responses/HostTxCodes.h"
#include "responses/OrderMessages.h"
#include "responses/RecordLines.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

class CodeTexts;

struct MessageRecord;

namespace win {
class CMsgTarget;
}
struct OrderEntryRecord;
struct OrderMessage;
struct SpreadDetailsRecord;
struct TradeChangeRecord;
struct TradeModMessage;
struct CancelCountMessage;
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
    int16_t signOnFlag = 0;     // 1 when the sign-on reply allowed auction initiation
    int16_t memberCategory = 0; // of the sign-on reply: 2, 3 and 4 trading members
};

// The outstanding-orders inquiry as a cancellation sees it: its window, whether it is shown with
// its result list up, and the contract token of its criteria (0 all contracts).
struct OrderListWatch {
    const win::CMsgTarget* window = nullptr;
    bool showingResults = false;
    int32_t token = 0;
};

// The spread outstanding-orders window while it is shown, with the tokens of its two legs.
struct SpreadListWatch {
    const win::CMsgTarget* window = nullptr;
    int32_t legTokens[2] = {};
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
    // The first order window when it is shown: it hears when a quick cancellation was posted.
    std::function<const win::CMsgTarget*()> shownOrderWindow;
    // Asked on the formatter's thread when the host confirms a cancellation.
    std::function<OrderListWatch()> outstandingOrders;
    // Asked on the formatter's thread when the host cancels a spread order or refuses to.
    std::function<SpreadListWatch()> spreadOutstandingOrders;
    // The first open multi-leg order window: it hears of the spread orders the host refused
    // for their quantity or the market's state.
    std::function<const win::CMsgTarget*()> multiLegOrderWindow;
};

// The formatter's two text tables, which the rejection texts look codes up in.
struct ConfirmationTexts {
    const CodeTexts* rejections = nullptr; // by host error code
    const CodeTexts* names = nullptr;      // by reason code
};

// The leg area of the multi-leg order window from which a spread, two-leg or three-leg order
// request is built.
struct SpreadRequestLeg {
    int32_t token = 0;
    QByteArray instrument;
    QByteArray symbol;
    int32_t expiry = 0;
    int32_t strike = -1; // -1 for a future
    QByteArray optionType;
    int16_t side = 0;     // 1 buy, 2 sell
    QByteArray priceText; // "MARKET" for a market leg
    int32_t quantity = 0;
    int32_t price = 0; // units of 1e-7
    int16_t caLevel = 0;
};
struct SpreadRequest {
    SpreadRequestLeg legs[3];
    int16_t legKind = 0;   // 0 or 1 a spread, 2 two-leg, 3 three-leg
    int16_t operation = 0; // 0 new, 1 cancellation, 2 modification
    bool allOrNone = false;
    bool immediate = false;
    char clientFlag = '0'; // '0' proprietary
    QByteArray account;
    QByteArray participant;
    QByteArray remarks;
    double orderNumber = 0;
    int32_t carried[3] = {}; // echoed from the stored order (offsets 152, 160, 136)
    int16_t branchId = 0;
    int32_t userId = 0;
    int16_t yesNo = 0;
    bool col = false;
};

class CHostTransactionBase {
public:
    virtual ~CHostTransactionBase() = default;
    virtual void RebuildTokenMap() = 0;
};

// What became of a trade confirmation.
enum class TradeOutcome {
    Stored,
    Duplicate, // stored before: nothing done
    NotStored, // the database refused it after every attempt: reported, not acknowledged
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
    // restart, which go on after the stored number (the rest of that block is never sent). The
    // next block is reserved as soon as the last number of a block has been posted, so that no
    // request but a session's first waits for the write; a reservation that cannot be stored
    // sends nothing. The number goes to sequenceAt, by default the request's last four bytes.
    int PostOrderRequest(char* request, int length, int sequenceAt = -1);
    // The sequence number of the last order request posted.
    int32_t LastRequestNumber();
    // Whether the last order request stayed because its number could not be stored (the local
    // database failed), not because the link took nothing.
    bool LastRequestNotStored();
    static constexpr int32_t kReservedRequestNumbers = 64;

    // --- a group of trade confirmations in one transaction ---
    // Opens the transaction that the trade confirmations formatted until CommitGroup share, on
    // the calling thread's task; false when the database refused it (each is then applied
    // alone). In a group a store is not retried: a store that fails spoils the group, and the
    // stored trades' quantities wait for the commit.
    bool BeginGroup();
    // Commits the group: true when every store of it went in and the commit held, and then the
    // group's traded quantities are added. Otherwise nothing of the group is kept (the
    // transaction is rolled back) and false: the caller applies each confirmation again alone.
    bool CommitGroup();

    // --- message-area texts and records ---
    // The decimals of the symbol of the message being formatted; prices print with them.
    void SetDecimals(int decimals) { m_nDecimals = decimals; }
    // Runs the text operation of a host message (header in local order, body in wire order) on
    // the formatter's record, whose first line holds the prefix. 0 when the message is to be
    // neither shown nor stored (a duplicate trade), else 1.
    int Format(HostTxOp op, QByteArray& message, MessageRecord& record,
               const ConfirmationTexts& texts);
    // The stores the texts of the calling thread told the dealer were refused, so far.
    static uint64_t RefusedStores();

    // Order texts: each stores first (where it stores), then writes the order text and its
    // final words.
    void FormatOrderConfirmation(QByteArrayView message, MessageRecord& record);
    void FormatOrderRequested(QByteArrayView message, MessageRecord& record);
    void FormatModificationRequested(QByteArrayView message, MessageRecord& record);
    void FormatOrderModification(QByteArrayView message, MessageRecord& record);
    void FormatNegotiatedOrderByCounterParty(QByteArrayView message, MessageRecord& record);
    // The rejection of an order request; for a freeze's rejection the message's second terms
    // byte gains the modification mark.
    void FormatOrderRejection(QByteArray& message, MessageRecord& record,
                              const ConfirmationTexts& texts);
    // Cancellations, quick cancellations and freezes.
    void FormatCancellationRequested(QByteArrayView message, MessageRecord& record);
    void FormatSystemCancellation(QByteArrayView message, MessageRecord& record);
    void FormatOrderCancellation(QByteArrayView message, MessageRecord& record);
    void FormatCancelRejection(QByteArrayView message, MessageRecord& record,
                               const ConfirmationTexts& texts);
    void FormatQuickCancelResult(QByteArrayView message, MessageRecord& record,
                                 const ConfirmationTexts& texts);
    // The exchange's acknowledgement of a quick cancellation (2061): the request's criteria on
    // two lines after the prefix.
    void FormatQuickCancelRequested(QByteArrayView message, MessageRecord& record) const;
    // The outcomes of a negotiated order request: approved (2172), refused (2076) or sent to
    // the regular lot (2008). The order's text on two lines in place of the prefix, then the
    // outcome. The refusal and the move store the order's new state first; for an order the
    // local database does not hold nothing is stored, which a third line and the application
    // log say.
    void FormatNegOrderApproved(QByteArrayView message, MessageRecord& record);
    void FormatNegOrderRejected(QByteArrayView message, MessageRecord& record);
    void FormatNegOrderSentToRegularLot(QByteArrayView message, MessageRecord& record);
    // The negotiated order's two lines with the record's identification; the writer stays at
    // the end of the second.
    RecordLines AppendNegotiatedOrderText(const OrderMessage& m, MessageRecord& record) const;
    // What became of the store of an outcome: written (or held already), the order not held,
    // or the write refused after every attempt.
    enum class NegOrderStore { Stored, NotHeld, Refused };
    // The refused order's current record is superseded by a closed copy (kind 6).
    NegOrderStore StoreNegOrderRejection(const OrderMessage& m);
    // The order's current record is superseded by a copy in the regular lot, with the times of
    // the message.
    NegOrderStore StoreNegOrderToRegularLot(const OrderMessage& m);
    // The collateral limit set for the member or broker (5719): one line in place of the
    // prefix. 0 (nothing shown or stored) for a message with an error code.
    int FormatCollateralLimitMessage(QByteArrayView message, MessageRecord& record) const;
    void AppendCollateralLimitText(const CollateralLimitMessage& m, RecordLines& out) const;
    // A freeze raised (2170), approved (2171) or rejected (2173).
    void FormatFreeze(int16_t code, QByteArrayView message, MessageRecord& record,
                      const ConfirmationTexts& texts);
    // The freeze's order line (line 1) with the record's identification; writing goes on at the
    // start of line 2.
    RecordLines AppendFreezeOrderText(const OrderMessage& m, MessageRecord& record) const;
    // What became of a quick cancellation of the order: "CAN" or "Quick Cancellation", then
    // "request rejected" and the reason.
    void AppendQuickCancelResult(const OrderMessage& m, RecordLines& out,
                                 const ConfirmationTexts& texts) const;
    // The stores of the order answers apply each answer once (one seen before changes nothing)
    // and try a write the database refuses again, as a trade's; false when it still refused it,
    // which the application log tells.
    // Cancelled (2075) or cancelled by the system (9002): the order's new current state.
    bool StoreOrderCancellation(QByteArrayView message, bool bySystem);
    // A rejected cancellation (2072) of a stored order: a history record beside its current one.
    bool StoreCancelRejection(QByteArrayView message);
    // The rejected cancellation's history record: superseded, no activity, the logged-on user as
    // its dealer; the regular and the auction book store it alike.
    void MarkCancelRejected(OrderTradeRecord& r) const;
    bool StoreQuickCancelResult(QByteArrayView message);
    static bool GetSystemCancelReason(int16_t error, QByteArray& text);

    // The confirmed order; the fills of it stored before it (the host may confirm a fill first)
    // are applied to it.
    bool StoreOrderConfirmation(const OrderMessage& m);
    bool StoreOrderModification(QByteArrayView message);
    // A rejected request (2042) of a stored order: a history record beside its current one.
    bool StoreOrderRejection(QByteArrayView message);
    // The stop-loss trigger notification: the stored order takes its new book type, or goes.
    void StoreStopLossTrigger(QByteArrayView message);

    // The identification fields of the record for an order message.
    void FillOrderMessageHeader(const OrderMessage& m, MessageRecord& record) const;
    // The shared pieces of the order texts.
    void AppendOpenCloseCover(const OrderMessage& m, RecordLines& out) const;
    void AppendQuantityAndContract(RecordLines& out, int32_t quantity, const WireContract& c,
                                   int16_t bookType) const;
    // Continues on the second line.
    void AppendOrderDetails(bool withExtras, const OrderMessage& m, RecordLines& out,
                            int32_t quantity) const;
    // The BOC/COL flags, the trader and broker, all-or-none and, with the extras, minimum fill
    // and disclosed quantity: the end of the order details of every book.
    void AppendOrderFlagsAndTrader(bool withExtras, const OrderMessage& m, RecordLines& out) const;
    void AppendBookTerms(const OrderMessage& m, RecordLines& out, int16_t bookType, int pass) const;
    void AppendClientAndParticipant(const OrderMessage& m, RecordLines& out) const;
    void AppendRemarks(const OrderMessage& m, RecordLines& out) const;
    void AppendSystemCancelNote(const OrderMessage& m, RecordLines& out) const;
    // "ORDER", the number and the order text with quantity; nothing for order number 0.
    void AppendOrderText(const OrderMessage& m, RecordLines& out, int32_t quantity) const;
    // The instrument and symbol of a contract, padded with blanks to 17 characters.
    static QByteArray ContractName(const WireContract& c);

    // --- orders of the auction book ---
    // The auction family's text operations (its order codes in messages of book type 7), each
    // storing first where it stores, like its regular counterpart.
    void FormatAuctionOrder(HostTxOp op, QByteArrayView message, MessageRecord& record,
                            const ConfirmationTexts& texts);
    void FormatAuctionOrderRequested(QByteArrayView message, MessageRecord& record);
    // The two cancellation texts only auctions have (2044, 2077).
    void FormatAuctionCancelRequested(QByteArrayView message, MessageRecord& record);
    void FormatAuctionCancelled(QByteArrayView message, MessageRecord& record);
    void FormatAuctionQuickCancelResult(QByteArrayView message, MessageRecord& record,
                                        const ConfirmationTexts& texts);
    void FormatAuctionOrderConfirmation(QByteArrayView message, MessageRecord& record);
    void FormatAuctionSystemCancellation(QByteArrayView message, MessageRecord& record);
    void FormatAuctionOrderCancellation(QByteArrayView message, MessageRecord& record);
    void FormatAuctionCancelRejection(QByteArrayView message, MessageRecord& record,
                                      const ConfirmationTexts& texts);
    void FormatAuctionCancellationRequested(QByteArrayView message, MessageRecord& record);
    // The stores of the auction book's table, as the regular ones but that the logged-on user
    // stands as the dealer of a confirmed, cancelled or quick-cancelled order.
    bool StoreAuctionOrderConfirmation(QByteArrayView message);
    bool StoreAuctionOrderCancellation(QByteArrayView message, bool bySystem);
    bool StoreAuctionCancelRejection(QByteArrayView message);
    bool StoreAuctionQuickCancelResult(QByteArrayView message);
    // An auction cancellation (2077) of one of the dealer's own orders: the order's new current
    // record, with the flag word of a buy order.
    bool StoreAuctionCancelled(QByteArrayView message);
    // The shared pieces of the auction texts: series "GS" and expiry -1 in the record, the
    // series where the expiry is, "ATA" for an order without a price, the auction number.
    void FillAuctionMessageHeader(const OrderMessage& m, MessageRecord& record) const;
    void AppendAuctionQuantityAndContract(RecordLines& out, int32_t quantity,
                                          const WireContract& c) const;
    void AppendAuctionOrderDetails(bool withExtras, const OrderMessage& m, RecordLines& out,
                                   int32_t quantity) const;
    void AppendAuctionBookTerms(const OrderMessage& m, RecordLines& out) const;
    // The order text; the cancellation texts show no open/close letters.
    void AppendAuctionOrderText(const OrderMessage& m, RecordLines& out, int32_t quantity,
                                bool openClose) const;
    RecordLines BeginAuctionOrderText(const OrderMessage& m, MessageRecord& record,
                                      int32_t quantity, bool openClose) const;
    // The freeze's order line of an auction order: no expiry, strike or option type.
    RecordLines AppendAuctionFreezeOrderText(const OrderMessage& m, MessageRecord& record) const;

    // --- trades ---
    // 1 when the lines were written, 0 for a duplicate (nothing to show or store).
    int FormatTradeConfirmation(QByteArrayView message, MessageRecord& record);
    void FormatAuctionTradeConfirmation(QByteArrayView message, MessageRecord& record);
    void FillTradeMessageHeader(const TradeMessage& m, MessageRecord& record) const;
    void FillAuctionTradeMessageHeader(const TradeMessage& m, MessageRecord& record) const;
    TradeOutcome StoreTrade(const TradeMessage& m);
    TradeOutcome StoreAuctionTrade(const TradeMessage& m);
    // The trade record of a trade message, with what it takes from the record it belongs to.
    void BuildTradeRecord(const TradeMessage& m, OrderTradeRecord& trade) const;
    void BuildAuctionTradeRecord(const TradeMessage& m, OrderTradeRecord& trade) const;
    // Turns a copy of the order's current record into its new state after the fill; false,
    // the copy unchanged, for a fill larger than what remains of an order without disclosed
    // quantity, and for an order that has ended.
    static bool ApplyFillToOrder(const OrderTradeRecord& trade, OrderTradeRecord& order);
    // The new state of a stored spread order after the fill, inside the caller's transaction:
    // its number of legs, 0 when no spread order is stored or none of its legs is the trade's
    // contract (then it is left as it was); an order that has ended is left as it was too, its
    // number of legs answered; -1 when the database failed.
    int ApplyFillToSpreadOrder(const OrderTradeRecord& trade);
    // Sets a spread order's leg from a fill; false when no leg has the trade's contract or the
    // order has ended.
    static bool ApplyFillToSpreadLegs(const OrderTradeRecord& trade, SpreadOrderRecord& order);
    // 1 a trade of the fill number and side is stored, 0 not, -1 the database could not say.
    int IsDuplicateTrade(const OrderTradeRecord& trade, bool auction = false) const;
    static int16_t DecodeByteNumber(const int16_t* values, int n);

    // --- give-up trades (GiveUpTexts.cpp) ---
    // A give-up trade (4508; 4509, 4510): its record added or rewritten, then its two lines in
    // place of the prefix. A message too short for its layout leaves the record as it is.
    void FormatGiveUpTradeNew(QByteArrayView message, MessageRecord& record);
    void FormatGiveUpTradeUpdate(QByteArrayView message, MessageRecord& record);
    // The result of an approval or rejection (4502, 4505, 4506, 4507), of the regular or the
    // auction book: stored, then its two lines.
    void FormatGiveUpResult(QByteArrayView message, MessageRecord& record);
    void FormatAuctionGiveUpResult(QByteArrayView message, MessageRecord& record);
    // The stores of a result, also called by the sign-on handler: 4502 and 4505 rewrite the
    // give-up record, 4506 and 4507 supersede the trade record with a give-up record of it.
    // False when nothing was written (no such record, or the result applied before).
    bool StoreGiveUpResult(QByteArrayView message);
    bool StoreAuctionGiveUpResult(QByteArrayView message);
    // The request state (4511, 4512): the request mark of the record it names is cleared.
    void UpdateGiveUpRequestState(QByteArrayView message);
    void ClearGiveUpRequestPending(QByteArrayView message);
    // The acknowledgement of an approve or reject request (4501, 4504): one line.
    void FormatGiveUpRequest(QByteArrayView message, MessageRecord& record);
    // The stores of a trade message, also called by the sign-on handler: a new trade is added
    // unless stored already; a change rewrites the record (adds it when the change came first)
    // and never re-opens a cancelled trade. False when nothing was written.
    bool AddGiveUpRecord(QByteArrayView message);
    bool RewriteGiveUpRecord(QByteArrayView message);
    static void BuildGiveUpRecord(const GiveUpTradeMessage& m, GiveUpRecord& record);
    static void BuildGiveUpRecordFromResult(const GiveUpResultMessage& m, GiveUpRecord& record);

    // --- spread, two-leg and three-leg orders ---
    // The record of a spread-order answer; a later state keeps the order's first entry time.
    static void BuildSpreadOrderRecord(const SpreadOrderMessage& m, int16_t code,
                                       SpreadOrderRecord& record);
    // The store of a spread-order answer by its code, before its text is written; the message's
    // DAY mark is cleared for an IOC order, as the record reads it.
    void StoreSpreadOrder(int16_t code, QByteArray& message);
    // 1 posted, 0 not; only a posted request advances the request counter.
    int SendSpreadOrderRequest(const SpreadRequest& request);
    static int16_t SpreadRequestCode(int16_t legKind, int16_t operation);

    // The text operation of a spread, two-leg or three-leg answer (SpreadTexts.cpp): stores the
    // order's new state where the code changes it, then writes the lines after the prefix. A
    // message too short for its layout leaves the record as it is. 0 for a code without one.
    int FormatSpreadOrder(int16_t code, QByteArray& message, MessageRecord& record,
                          const ConfirmationTexts& texts);
    // The identification fields of the record for a spread-order message.
    static void FillSpreadMessageHeader(const SpreadOrderMessage& m, MessageRecord& record);

    // How often a refused write is tried again, and the pause before the first retry; the
    // pause doubles each time.
    static constexpr int kStoreAttempts = 5;
    static constexpr int kFirstRetryMs = 20;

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
    // The account a client order's request carries for the account text of its entry: upper
    // case, "CLI" for the field's empty-field text. Checks of the account read this form.
    static QByteArray SentClientAccount(QByteArrayView account);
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
    // The trade inquiry (1700) of the trade window: 0 posted, 3 not.
    int SendTradeInquiry(int32_t fillNumber);

    // --- cancelling many orders at once ---
    // The quick cancellation (2060) of the orders the criteria match. A contract text left at
    // its empty-field text names no contract field.
    void BuildQuickCancelRequest(const OrderEntryRecord& criteria, OrderMessage& out) const;
    // Turns the cancel-count switch off, tells the shown order window and posts: 1 posted, 0 not.
    int SendQuickCancelRequest(OrderEntryRecord criteria);
    // The count (1730) of the orders of one contract a quick cancellation would cancel.
    void BuildCancelCountRequest(const OrderEntryRecord& criteria, CancelCountMessage& out) const;
    // Turns the cancel-count switch on and posts: 1 posted, 0 not.
    int SendCancelCountRequest(OrderEntryRecord criteria);

    // --- the trade window's requests ---
    // The trade modification (5445) or cancellation (5440) of a trade; an auction trade names
    // no expiry, strike or option type.
    static void BuildTradeModMessage(const TradeChangeRecord& trade, bool modification,
                                     bool auction, TradeModMessage& out);
    // The changed-field bits of a modification: which side's account, participant, open/close
    // and cover characters differ from the trade as fetched, for the sides the trade names.
    static uint8_t ChangedTradeFields(const TradeChangeRecord& modified,
                                      const TradeChangeRecord& saved);
    // Each records the changed fields of a modification under its trade number, then posts:
    // 1 posted, 0 not.
    int SendTradeModification(TradeChangeRecord modified, TradeChangeRecord saved);
    int SendAuctionTradeModification(TradeChangeRecord modified, TradeChangeRecord saved);
    int SendTradeCancellation(TradeChangeRecord trade);
    int SendAuctionTradeCancellation(TradeChangeRecord trade);
    // The changed-field bits of the last modification sent for the trade, when there was one.
    std::optional<uint8_t> TradeModFlags(int32_t tradeNumber) const;

    // A price or strike text as units of 1e-7 (seven implied decimals); a text that is no
    // decimal number reads as a text-to-integer conversion reads it.
    static int32_t ImpliedUnits(QByteArrayView text);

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
    // Posts a request without a sequence number to the interactive network window.
    bool PostRequest(const void* request, int length) const;
    int SendTradeChange(const TradeChangeRecord& trade, const TradeChangeRecord* saved,
                        bool auction);
    bool IsRestrictedUser() const;
    HostSession Session() const;
    // Whether another dealer's order answer is stored for this user.
    bool StoresOrderOf(int32_t traderId) const;
    // The branch of a trade: an administrator's from the header, else the session's.
    int16_t TradeBranch(const TradeMessage& m) const;
    void FormatOrderText(const OrderMessage& m, MessageRecord& record,
                         std::initializer_list<QByteArrayView> finalWords) const;
    // The record's identification and the order text with a quantity; writing goes on where the
    // order text stopped.
    RecordLines BeginOrderText(const OrderMessage& m, MessageRecord& record,
                               int32_t quantity) const;
    // An outstanding-orders list that shows the order's contract hears that it changed: the
    // notice's sub-code is the transaction code of the stored answer (a modification, a
    // cancellation or closing, a fill).
    void TellOutstandingOrders(const OrderMessage& m);
    void TellOutstandingOrders(int16_t code, int32_t token, double orderNumber);
    // A quick cancellation's result: the lists hear of the order the host closed once it is
    // stored; a result the local database refused says so.
    void TellQuickCancelResult(const OrderMessage& m, bool stored, MessageRecord& record);
    // "request rejected" and the reason of a rejected cancellation.
    void AppendCancelRejection(const OrderMessage& m, RecordLines& out,
                               const ConfirmationTexts& texts) const;
    // The freeze line's identification fields, its first words (the order, side, quantity and
    // contract name) and its last (market letter, price word).
    static void FillFreezeMessageHeader(const OrderMessage& m, MessageRecord& record);
    static void AppendFreezeOrderStart(const OrderMessage& m, RecordLines& out);
    void AppendFreezeOrderEnd(const OrderMessage& m, RecordLines& out) const;
    // The record of a quick cancellation's result and its place in the order's chain.
    bool StoreCancelResult(QByteArrayView message, OrderTradeRecord& r, bool auction);
    // The reason of a rejected cancellation or quick cancellation, after " - ".
    void AppendCancelReason(const OrderMessage& m, RecordLines& out, const ConfirmationTexts& texts,
                            bool blanksAlways) const;
    void WriteTradeLines(const TradeMessage& m, MessageRecord& record, bool auction);
    // The spread texts' start: the record's identification and line count, the order's store
    // for the codes that change it; the message as the text reads it, nullopt when too short.
    std::optional<SpreadOrderMessage> BeginSpreadText(QByteArray& message, MessageRecord& record,
                                                      int16_t lines, bool store);
    // Message 1307 to the spread outstanding-orders window that shows the order's two legs.
    void NotifySpreadOrderList(const SpreadOrderMessage& m) const;
    // Message 1307 (sub-code `code`, the order number in local order) to the spread
    // outstanding-orders window when it is shown and `shows` says its legs are the order's.
    void TellSpreadOrders(int16_t code, double orderNumber,
                          const std::function<bool(const SpreadListWatch&)>& shows) const;
    // The whole message to the multi-leg order window, which waits for the answers to its
    // requests and shows some refusals itself.
    void NotifyMultiLegWindow(QByteArrayView message) const;
    // The host's notices of a trade cancelled or modified, or of such a request rejected (2282,
    // 2286, 2287, 2288): the trade's new record in the local database and the lines.
    void FormatTradeNotice(QByteArrayView message, MessageRecord& record,
                           const ConfirmationTexts& texts, bool auction);
    void FillTradeNoticeHeader(const TradeMessage& m, MessageRecord& record, bool auction) const;
    void AppendTradeNoticeDetails(const TradeMessage& m, RecordLines& out, bool auction) const;
    static void AppendTradeNoticeError(const TradeMessage& m, RecordLines& out,
                                       const ConfirmationTexts& texts);
    // The stored trade a notice changes; nullopt when it is not stored.
    std::optional<OrderTradeRecord> StoredTrade(const TradeMessage& m,
                                                const OrderTradeRecord& built, bool auction) const;
    // The notice's record `change` stored: the trade `stored` superseded by it for a
    // cancellation or a modification, beside it for a rejection. False when nothing was
    // written: a notice seen before, a change of a trade cancelled already, a database that
    // refused it.
    bool SupersedeStoredTrade(const OrderTradeRecord& change, const OrderTradeRecord& stored,
                              bool auction);
    void StoreTradeChange(const TradeMessage& m, bool auction);
    // The host's notices of the member's trade cancellation and modification requests (5441,
    // 5442, 5561, 5446, 5447, 5566): lines only; a modification notice ends the trade's entry
    // in TradeModFlagMap.
    void FormatTradeModNotice(QByteArrayView message, MessageRecord& record, bool auction);
    static void FillTradeModMessageHeader(const TradeModMessage& m, MessageRecord& record,
                                          bool auction);
    static void AppendTradeModDetails(const TradeModMessage& m, RecordLines& out, bool auction);
    void EndTradeModFlags(int32_t tradeNumber);
    void FillTradeRecord(const TradeMessage& m, OrderTradeRecord& trade, bool auction) const;
    // The trade record's fields that the message gives.
    void FillTradeFields(const TradeMessage& m, OrderTradeRecord& trade, bool auction) const;
    // The record a trade belongs to (its order, or the earlier trade a modification changes).
    std::optional<OrderTradeRecord> TradeOwner(const TradeMessage& m, const OrderTradeRecord& r,
                                               bool auction) const;
    // What a trade takes from the current state of its spread, two-leg or three-leg order.
    std::optional<OrderTradeRecord> SpreadTradeOwner(double orderNumber) const;
    // The trade record's fields that it takes from the record it belongs to.
    void TakeTradeOwnerFields(const OrderTradeRecord& owner, OrderTradeRecord& trade) const;
    TradeOutcome TryStoreTrade(const TradeMessage& m, OrderTradeRecord trade, bool auction);
    // A trade's store as a part of the open group: once, without retries.
    TradeOutcome StoreTradeInGroup(const TradeMessage& m, const OrderTradeRecord& trade,
                                   bool auction);
    // What one attempt of a store came to.
    enum class StoreStep { Done, NothingToDo, Refused };
    // Runs the attempts of a store until one is not refused: kStoreAttempts in all, the pause
    // before each retry doubling from kFirstRetryMs. Refused when every attempt was.
    static StoreStep RetryRefused(const std::function<StoreStep()>& attempt);
    // Stores the last number of the next block of request numbers and takes the block; false
    // when it could not be stored. Under m_sequenceLock.
    bool ReserveRequestNumbers();
    // Runs the write of an order answer (one of the local database's answer writes, by its
    // result) until the database takes it; false, told in the application log, when it refused
    // it every time.
    bool RetryAnswerWrite(QByteArrayView answer, double orderNumber,
                          const std::function<int16_t()>& write) const;
    // The line after the text that tells the dealer what the database could not keep; it counts
    // the refusal.
    static void AppendNotStoredLine(MessageRecord& record, QByteArrayView what);
    bool StoreTradeRecords(OrderTradeRecord& trade, bool auction);
    // The pieces of the give-up texts.
    static void FillGiveUpTradeHeader(const GiveUpTradeMessage& m, MessageRecord& record);
    void AppendGiveUpTradeText(const GiveUpTradeMessage& m, MessageRecord& record) const;
    static void FillGiveUpResultHeader(const GiveUpResultMessage& m, MessageRecord& record,
                                       bool auction);
    void AppendGiveUpResultText(const GiveUpResultMessage& m, MessageRecord& record,
                                bool auction) const;
    void AppendGiveUpRequestText(QByteArrayView message, MessageRecord& record) const;
    bool StoreGiveUpResultIn(QByteArrayView message, bool auction);

    // Set by the formatter before each text operation; its thread only.
    int m_nDecimals = 7;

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
    bool m_bLastRequestNotStored = false;
    // Main thread only.
    int m_bCancelCountSwitch = 0;
    // TradeModFlagMap: trade number -> changed-field bits of its last modification sent. Main
    // thread only.
    std::unordered_map<int32_t, uint8_t> m_TradeModFlagMap;
    // The open group of confirmations: whether a store of it failed, and what its stored trades
    // tell once it is committed (TellTraded). The relay's thread only.
    struct TradedQuantity {
        uint32_t token;
        double bought;
        double sold;
        double orderNumber;
    };
    struct Group {
        bool spoilt = false;
        std::vector<TradedQuantity> traded;
    };
    std::optional<Group> m_group;
    // What a trade's second line takes from its contract's security record (the default decimals
    // and lot multiplier without one), by symbol: kept while the security records stay as they
    // are (their version). The relay's thread only.
    struct LineContract {
        int16_t priceDecimals;
        int32_t multiplier;
    };
    LineContract TradeLineContract(QByteArrayView symbol);
    std::unordered_map<QByteArray, LineContract> m_lineContracts;
    uint64_t m_lineContractsVersion = 0;
    // What a stored trade of the regular book adds to its token's totals.
    static TradedQuantity TradedBy(const TradeMessage& m, const OrderTradeRecord& trade);
    // A stored trade of the regular book: its token's totals move and the outstanding-orders
    // lists (regular and spread) that show its contract hear of the fill.
    void TellTraded(const TradedQuantity& q);
};

// The one object, made on first use by whichever thread asks first.
CHostTransaction* GetHostTransaction();
// Destroys it at exit; a later GetHostTransaction makes a new one.
void DeleteHostTransaction();
