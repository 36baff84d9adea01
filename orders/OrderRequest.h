#pragma once

// The order request object: every window that enters, modifies or cancels orders owns one. The
// window copies its fields into an OrderEntryRecord and hands it over; the object checks it
// against the currency-derivatives session and the local database, keeps the first error as a
// string-table id and an ErrorFieldCode (which field the window focuses), completes the record
// (series, futures strike and option type, contract token and level, trigger kind, price kind)
// and decides whether the user must confirm. All operations run on the main thread.

#include "localdb/SecurityRecords.h"
#include "responses/OrderEntryRecord.h"

#include "responses/OrderReplies.h"

struct OrderTradeRecord;
struct SpdContractRecord;
struct SpdOrderRecord;
struct SpreadRequest;

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <span>

// Which field or step an error belongs to; the order window focuses the field of the code.
namespace ErrorFieldCode {
inline constexpr int kNone = 0;
inline constexpr int kMarket = 1; // market state, book type, member, log-on
inline constexpr int kInstrument = 2;
inline constexpr int kSymbol = 3;
inline constexpr int kExpiry = 5;
inline constexpr int kStrike = 6;
inline constexpr int kQuantity = 8;
inline constexpr int kPriceFormat = 9; // format, tick, trader's price limit
inline constexpr int kPriceRange = 10; // range, market order
inline constexpr int kAccount = 12;
inline constexpr int kGoodTillDate = 15;
inline constexpr int kGoodForDays = 16;
inline constexpr int kDisclosed = 18;
inline constexpr int kParticipant = 19;
inline constexpr int kMinimumFill = 21;
inline constexpr int kTriggerFormat = 22;
inline constexpr int kTrigger = 23; // the trigger against the limit price
inline constexpr int kCounterParty = 24;
inline constexpr int kAuctionNumber = 25;
inline constexpr int kSpecialTerms = 26; // all-or-none or minimum-fill eligibility
inline constexpr int kDebarred = 62;
inline constexpr int kUnchanged = 72;
inline constexpr int kBranchCriterion = 104;
inline constexpr int kUserCriterion = 105;
} // namespace ErrorFieldCode

// Whether the user must press Confirm before the order goes: not at all, because of the
// contract's confirmation quantity, or because the quantity will cause a freeze.
namespace ConfirmLevel {
inline constexpr int kNone = 0;
inline constexpr int kConfirm = 1;
inline constexpr int kFreeze = 2;
} // namespace ConfirmLevel

// The codes of an OrderEntryRecord.
namespace EntryCode {
inline constexpr int16_t kModification = 3;
inline constexpr int16_t kCancellation = 4;

inline constexpr int16_t kBookRegularLot = 1;
inline constexpr int16_t kBookSpecialTerms = 2;
inline constexpr int16_t kBookStopLoss = 3;
inline constexpr int16_t kBookNegotiated = 4;
inline constexpr int16_t kBookOddLot = 5;
inline constexpr int16_t kBookRetailDebt = 6;
inline constexpr int16_t kBookAuction = 7;
inline constexpr int16_t kBookMarketIfTouched = 10;

inline constexpr int16_t kBuy = 1;
inline constexpr int16_t kSell = 2;
inline constexpr int16_t kProprietary = 1;
inline constexpr int16_t kClient = 2;

inline constexpr int16_t kDay = 1;
inline constexpr int16_t kIoc = 2;
inline constexpr int16_t kGoodTillCancelled = 3;
inline constexpr int16_t kGoodTillDate = 4;
inline constexpr int16_t kGoodForDays = 5;

inline constexpr int16_t kTriggerMarketIfTouched = 3;
inline constexpr int16_t kTriggerStopLoss = 4;

inline constexpr int16_t kAllOrNone = 1;
inline constexpr int16_t kMinimumFill = 2;

// The order-type code: 1 a close-out (COL) order, plus 2 for book-or-cancel.
inline constexpr int16_t kColOrder = 1;
inline constexpr int16_t kBookOrCancel = 2;

inline constexpr char kLimitPrice = 'L';
inline constexpr char kMarketPrice = 'M';
inline constexpr char kAtTheOpen = 'A';
} // namespace EntryCode

// The result codes of the spread, two-leg and three-leg checks (0 passed); a code per leg
// adds the leg's index (0 to 2) to the first leg's.
namespace SpreadCode {
inline constexpr int kPassed = 0;
inline constexpr int kPriceDifference = 10;
inline constexpr int kInquiryUser = 28;
inline constexpr int kLaterExpiry = 29;
inline constexpr int kContractMissing = 30;
inline constexpr int kContractSuspended = 33;
inline constexpr int kContractNotDerivative = 36;
inline constexpr int kSameLegs1And2 = 39;
inline constexpr int kSameLegs2And3 = 40;
inline constexpr int kSameLegs1And3 = 41;
inline constexpr int kPriceMissing = 42;
inline constexpr int kPriceNotTick = 45;
inline constexpr int kOutsideTraderLimit = 48;
inline constexpr int kPriceDiffLimit = 51;
inline constexpr int kBelowMinimumLot = 52;
inline constexpr int kNotLotMultiple = 55;
inline constexpr int kAtFreeze = 58;
inline constexpr int kAccountMissing = 61;
inline constexpr int kAccountIsMember = 62;
inline constexpr int kParticipantInvalid = 63;
inline constexpr int kParticipantSuspended = 64;
inline constexpr int kAllOrNoneNotAllowed = 65;
inline constexpr int kNotSent = 68; // the request could not be posted to the host
} // namespace SpreadCode

// The operation word of a multi-leg entry.
namespace SpreadOperation {
inline constexpr int kNew = 0;
inline constexpr int kCancellation = 1;
inline constexpr int kModification = 2;
} // namespace SpreadOperation

// The kinds of a multi-leg entry, the same in the window's record, the checks and the request:
// a spread of two legs at a price difference, bought (its second leg buys) or sold; a two-leg
// and a three-leg combination, each leg at its own price.
namespace SpreadKind {
inline constexpr int kBuySpread = 0;
inline constexpr int kSellSpread = 1;
inline constexpr int kTwoLeg = 2;
inline constexpr int kThreeLeg = 3;
} // namespace SpreadKind

// One leg as the spread checks hold it: the window's leg and what its contract gives.
struct SpreadLegSlot {
    SpreadDetailsLeg leg{};
    std::int32_t token = 0;
    std::int32_t price = 0; // units of 1e-7, from the leg's price text
    std::int16_t level = 0;
    std::int32_t tick = 0;
    std::int32_t regularLot = 0;
    std::int32_t minimumLot = 0;
    std::int32_t confirmQuantity = 0;
    std::int32_t freezeQuantity = 0;
    std::int32_t bandLow = 0;
    std::int32_t bandHigh = 0;
    char allOrNoneEligibility = 0;
};

// What fetching an order by its number answers: filled from a local book, refused, or asked
// of the host (the details come as the host's reply).
namespace FetchResult {
inline constexpr int kFilled = 0;
inline constexpr int kNotFound = 68;
inline constexpr int kMultiLeg = 70; // a spread, two-leg or three-leg order
inline constexpr int kInquiryPosted = 71;
inline constexpr int kRefused = 102;
inline constexpr int kInquiryNotPosted = 103;
inline constexpr int kFullyTraded = 61706;
inline constexpr int kCancelled = 61707;
inline constexpr int kNotInBook = 61709;
inline constexpr int kAuctionNotModifiable = 61710;
inline constexpr int kLocalOnly = -1; // not in a local book while only they are searched
// Whether the answer refuses the order for a modification or a cancellation.
inline bool Refuses(int result, bool modification) {
    return result == kNotFound || result == kRefused || result == kInquiryNotPosted ||
           result == kFullyTraded || result == kCancelled || result == kNotInBook ||
           (modification && result == kAuctionNotModifiable);
}
} // namespace FetchResult

// The interface the windows hold their request object by.
class COrderRequestBase {
public:
    COrderRequestBase() = default;
    virtual ~COrderRequestBase() = default;
    COrderRequestBase(const COrderRequestBase&) = delete;
    COrderRequestBase& operator=(const COrderRequestBase&) = delete;

    // The pending error's string-table id with its text and field code; -1, an empty text and
    // field code -1 when none is pending.
    virtual int GetErrorText(QString* text, int* fieldCode) = 0;
    // Checks the entry and keeps it: 1 valid, 0 an error is pending.
    virtual int Validate(OrderEntryRecord entry) = 0;
    // 1 when a modification changes nothing of the stored order.
    virtual int IsUnchanged(const OrderEntryRecord* entry) = 0;
    // 1 when the text is a whole number other than 0; else an error is pending and 0.
    virtual int CheckAuctionNumber(const QString& number) = 0;
};

class COrderRequest : public COrderRequestBase {
public:
    COrderRequest();

    int GetErrorText(QString* text, int* fieldCode) override;
    int Validate(OrderEntryRecord entry) override;
    int IsUnchanged(const OrderEntryRecord* entry) override;
    int CheckAuctionNumber(const QString& number) override;

    // The close-out order dialog's check: a regular-lot order with the contract, quantity,
    // price and client account checks.
    int ValidateCloseOut(OrderEntryRecord entry);

    // The prompt of the confirm level (empty for none); answers the level.
    int GetConfirmPrompt(QString* prompt) const;
    int GetConfirmLevel() const { return m_nConfirmLevel; }
    // Copies the source's participant into the entry; the bytes copied with the terminator.
    int CopyParticipant(const OrderEntryRecord* source);
    // The participant check alone, on the entry, for a market: 1 passed.
    int CheckParticipant(int market);
    // The market-price-protected price of a base price (units of 1e-7) for a side text ("BUY",
    // anything else sells): the base moved by the session's protection percentage, cut to
    // whole units and raised to the next multiple of the tick; 0 when the moved figure is
    // beyond any price (32 bits).
    static double ComputeProtectedPrice(int basePrice, int tick, const QString& side);

    // --- the way to the host ---
    // Sends the entry against the stored order (the saved entry) and clears it: the request
    // builder's result, or 0 without sending while an error is pending.
    int Send();
    // Sends the validated close-out entry for the broker (the member whose position is closed
    // out) and clears it: 1 posted, 0 not, or 0 without sending while an error is pending.
    int SendCloseOut(const QString& broker);
    // Reads a host reply for the window into its record and the order area; the details of an
    // order to change become the stored order. The reading's result.
    int InterpretReplyInto(QByteArrayView message, OrderEntryRecord* record,
                           SpreadDetailsRecord* orderArea, int* code, QString* text);
    // Asks the host for an auction's details: 1 asked, 0 not.
    int RequestAuctionInquiry(const QString& symbol, int auctionNumber, int side);
    // --- fetching a stored order by its number (OrderFetch.cpp) ---
    // The regular, the auction and the spread book in turn, for the entry's operation: a
    // FetchResult; kFilled with the entry (and the saved entry) filled from the stored order,
    // kMultiLeg with a spread order's hand-over record filled; an order no book holds is asked
    // of the host. A refusal leaves its error pending.
    int FetchOrderByNumber(QByteArrayView number, OrderEntryRecord* entry,
                           SpreadDetailsRecord* handOver = nullptr);
    // The regular book only: 1 filled, else a refusing state's id, kNotFound or kRefused.
    int CheckOrderNumber(QByteArrayView number, OrderEntryRecord* entry);
    // The auction book only: 1 filled and usable, 0 otherwise.
    int PrepareCancelByNumber(QByteArrayView number, OrderEntryRecord* entry);
    // The auction book, else the host: 3 filled, 0 a refusing state, kNotFound, kRefused, 2 the
    // order inquiry posted, 1 not posted.
    int FetchOrderForChange(QByteArrayView number, OrderEntryRecord* entry);
    // 1 when the number is a spread order's and it was handed over, else 0.
    int LookupOrderNumber(QByteArrayView number, SpreadDetailsRecord* handOver);
    // On while the outstanding-orders windows fetch: nothing is asked of the host. Main thread.
    static void SetLocalOnly(int on);
    static int LocalOnly();
    // The entry of a stored order (the caller zeroed it and set its operation), and the
    // multi-leg window's record of a stored spread order.
    static void FillFromOrder(const OrderTradeRecord& order, OrderEntryRecord& entry);
    static void FillHandOver(const SpdOrderRecord& order, SpreadDetailsRecord& handOver);
    // Cancels the orders the criteria match, for a window of the kind (the order window, the
    // outstanding-orders inquiry or the spread outstanding orders): 1 asked (61723 pending), 0
    // not (its reason pending, or told in a box). OrderCancelAll.cpp.
    int CancelAllOrders(OrderEntryRecord criteria, int windowKind);
    // The question that confirms cancelling across all instruments; empty for none.
    static QString CancelAllQuestion(const OrderEntryRecord& criteria, int windowKind);

    // --- spread, two-leg and three-leg checks (SpreadValidation.cpp) ---
    // Each returns 0 when passed, else a SpreadCode with its message pending.
    // The first leg: the user, the legs' contracts and consistency, leg 1's price difference,
    // tick and quantity. Clears the leg area first.
    int ValidateSpreadLegs(const SpreadDetailsRecord* entry);
    // The second leg: contracts, consistency, its price (three-leg kinds) and quantity.
    int ValidateSecondLegPrice(const SpreadDetailsRecord* entry);
    // The third leg: contracts, consistency, its price and quantity.
    int ValidateThirdLeg(const SpreadDetailsRecord* entry);
    // The contracts of legs 1 to lastLeg (and their consistency for more than one), for a
    // window being preset with the kind.
    int ValidateLegContracts(const SpreadDetailsLeg* legs, int lastLeg, int kind);
    // The trader's price-difference limit file of the logged-on user against leg 1's price:
    // 0, or SpreadCode::kPriceDiffLimit with 61690 pending.
    int CheckPriceDiffLimit();
    // The order's account, participant and all-or-none legs and the price-difference limit;
    // then the request to the host: 0 posted, else a SpreadCode with its message pending. The
    // legs are those the leg checks took.
    int ValidateAndSendSpreadOrder(const SpreadDetailsRecord* entry);
    // The spread contracts of the legs (the first one counts) against the price difference in
    // price units: 0, or the message id pending (65354 not eligible, 65355 outside the day's
    // range). Nothing is checked with skip set, or without contracts.
    int CheckSpreadCombination(std::span<const SpdContractRecord> contracts, double priceDifference,
                               int skip);
    // Which legs name the spread contracts: leg 1 alone (its instrument, symbol and expiry) or
    // leg 2's symbol and expiry too.
    enum class SpreadLegs { kFirst, kBoth };
    // The spread contracts of the entry's legs read from the local database and checked as
    // above against leg 1's price text (the price difference) and the entry's immediate-or-cancel
    // word; 0 too when none are read.
    int CheckSpreadCombinationOf(const SpreadDetailsRecord& entry, SpreadLegs legs);
    // 1 when a spread modification changes nothing the host would take (61744 pending, field
    // code kUnchanged), else 0.
    int IsSpreadUnchanged(SpreadDetailsRecord first, SpreadDetailsRecord second);
    // The account is one of the member's debarred clients (or the table is busy) while debarred
    // clients may exist.
    static bool IsAccountDebarred(QByteArrayView account);
    // The leg's contract (leg 1 or 2) not eligible for the normal market: its message id
    // (65317 or 65318, pending), else 0.
    int CheckLegNormalMarket(ContractKey key, int leg);
    const SpreadLegSlot& LegSlot(int index) const { return m_Legs[index]; }

    const OrderEntryRecord& Entry() const { return m_Entry; }
    const OrderEntryRecord& SavedEntry() const { return m_SavedEntry; }
    // The stored order as fetched: the reference of a modification.
    void SetSavedEntry(const OrderEntryRecord& saved) { m_SavedEntry = saved; }
    const ContractRecord& Contract() const { return m_Contract; }
    int GetMarketKind() const { return m_nMarketKind; }

    // A price text as units of 1e-7, converted exactly from its decimal digits; false when the
    // text is no decimal number.
    static bool PriceUnits(QByteArrayView text, qint64& units);

private:
    using Check = bool (COrderRequest::*)();
    // The checks of a book type in their order (none for a book no check takes), and those of
    // a close-out order.
    static std::span<const Check> ChecksOf(int bookType);
    static std::span<const Check> CloseOutChecks();

    // Stores the error and answers false, so a check can end with `return Fail(...)`; Refuse
    // answers 0 for the operations that return a result.
    bool Fail(int messageId, int fieldCode);
    int Refuse(int messageId, int fieldCode);
    void StartValidation();
    // Runs the checks in turn until one fails, then the two final steps.
    bool RunChecks(std::span<const Check> checks);

    // --- the checks; true when passed ---
    bool CheckMember();
    bool CheckContract();
    bool CheckAuctionContract();
    bool CheckQuantity();
    bool CheckPrice();
    bool CheckCloseOutPrice();
    bool CheckAuctionPrice();
    bool CheckPostclose();
    bool CheckStopLossPostclose();
    bool CheckGoodTillDate();
    bool CheckGoodForDays();
    bool CheckDisclosed();
    bool CheckMinimumFill();
    bool CheckAllOrNone();
    bool CheckTrigger();
    bool CheckStopLimit();
    bool CheckStopMinimumFill();
    bool CheckAccount();
    bool CheckClientAccountGiven();
    bool CheckEntryParticipant();
    bool CheckDebarred();
    bool CheckRegularLotTerms();
    bool CheckSpecialTermsTerms();
    bool CheckStopTerms();
    bool CheckNegotiatedMarket();
    bool CheckNegotiatedPrice();
    bool CheckCounterParty();
    bool CheckAuctionNumberText();
    bool CheckAuctionMarket();
    bool CheckAuctionAccount();

    // The price checks' shared steps: the format against the contract's decimals, the value
    // limits and the tick, each failing with the given field codes.
    bool CheckPriceText(QByteArrayView text, int formatCode, int rangeCode, bool futirt,
                        bool traderLimit);
    bool IsWithinTraderLimit(qint64 price, std::int32_t expiry, std::int32_t strike) const;
    bool ParticipantPasses(int market, int& messageId) const;
    void SetPriceKind();
    void SetConfirmLevel();

    // One contract's criteria: its token and level from the contract the fields name, and the
    // contract's market open for the book. False with the reason pending.
    bool TakeCriteriaContract(OrderEntryRecord& criteria);
    // The fetch's steps and rules; a rule that refuses leaves its error pending.
    int RegularBookStep(OrderEntryRecord* entry);
    int AuctionBookStep(OrderEntryRecord* entry);
    int SpreadStep(double number, int kind, SpreadDetailsRecord* handOver, bool inquiry);
    bool StateRefuses(std::int16_t status, std::int16_t bookType, bool modification,
                      bool auctionRule);
    bool MemberRefuses(QByteArrayView orderMember, bool modification);
    bool InitiatorRefuses(const OrderTradeRecord& order, bool cancellation);
    void TakeContractToken(const OrderTradeRecord& order, bool ownSeries,
                           OrderEntryRecord* entry) const;

    // The spread checks' steps on leg slot i; each 0 or its code with the message pending.
    int LegContract(int i);
    int LegContracts(int count);
    int LegConsistency();
    int LegPriceAndTick(int i);
    int LegPriceLimit(int i);
    int LegQuantity(int i);
    int LegFail(int messageId, int code, bool fieldCode = true);
    void CopyLegs(const SpreadDetailsRecord* entry, int first, int count);
    int SpreadAccountCheck(const SpreadDetailsRecord& entry);
    // The request the host transaction object builds from the legs and the entry's header.
    void BuildSpreadRequest(const SpreadDetailsRecord& entry, SpreadRequest& request) const;

    std::int32_t RegularLot() const;
    std::int32_t TickSize() const;

    OrderEntryRecord m_Entry{};
    OrderEntryRecord m_SavedEntry{};
    std::int32_t m_nMarketKind = -1; // 1 normal market, 4 auction market
    ContractRecord m_Contract{};
    std::int32_t m_nErrorField = -1;
    std::int32_t m_nErrorMsgId = -1;
    std::int32_t m_nConfirmLevel = -1;
    SpreadLegSlot m_Legs[3]{};
    std::int32_t m_nSpreadKind = 0;
    std::int32_t m_nNoCheck = 0;
};
