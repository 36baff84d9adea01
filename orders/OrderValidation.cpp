// The checks an order passes before it may go to the exchange. They run in a fixed order per
// book type and stop at the first failure, which leaves one message id and one field code.
// Everything is checked against the currency-derivatives market: its session, its contracts
// and the trader's price limits of its individual database.

#include "orders/OrderRequest.h"

#include "localdb/ClientRecords.h"
#include "localdb/GlobalHandlerDB.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/OperationShape.h"
#include "localdb/ParticipantRecords.h"
#include "localdb/PriceLimitRecords.h"
#include "orders/ContractTerms.h"
#include "orders/OrderSession.h"
#include "orders/PresetText.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "responses/HostTransaction.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <climits>
#include <cstring>
#include <span>

namespace {

using namespace EntryCode;
using namespace ContractTerms;
namespace FieldCode = ErrorFieldCode;

// The largest price, 214.7483647, in units of 1e-7.
constexpr qint64 kLargestPrice = INT32_MAX;
// A treasury-bill future is quoted below its face value of 100.
constexpr qint64 kFaceValue = 100LL * 10000000;
// Matched exactly, case included, against the entry's instrument name in CheckPriceText and
// CheckTrigger, where it turns on the face-value ceiling.
constexpr char kTreasuryBillFuture[] = "FUTIRT";
// Text of a counterparty field that nobody has filled in; CheckCounterParty refuses a negotiated
// order that still carries it.
constexpr char kCounterPartyPlaceholder[] = "CPID";
// In a stop-loss or market-if-touched order this text stands for "no limit price" and passes
// CheckPrice just as the market text does. In the other books it goes through the normal price
// checks and fails there, because its value is 0.
constexpr char kPriceZeroPlaceholder[] = "000";
// Written as the series of each contract that CheckContract looks up, and also as the option type
// of a future, which has none.
constexpr char kNoSeries[] = "XX";
// The strike text of a future. CheckGoodForDays compares the day count with the same text.
constexpr char kNoStrike[] = "-1";
// The numeric form of "no strike" and "no expiry" in lookup keys, matching the text "-1" of
// kNoStrike.
constexpr std::int32_t kNone = -1;
// Key value for a lookup that names no level; the level of the record found is then copied into
// the entry.
constexpr std::int16_t kAnyLevel = -1;
// The longest price text, and the longest digit text.
constexpr qsizetype kPriceTextLimit = 11;
// Nine digits give at most 999999999, so a text that passes IsDigitText always fits the 32-bit
// result of Number.
constexpr qsizetype kDigitTextLimit = 9;
// The first token of a derivative contract and of an option instrument.
constexpr std::int32_t kFirstDerivativeToken = 1001;
// The debarred-client table's answer for an account it holds.
constexpr std::int16_t kDebarredFound = -5;
// Contract and market status words.
constexpr std::int16_t kStatusOpen = 2;
// Compared with a contract's own market status, in CheckContract for the normal market and in
// CheckAuctionContract for the auction slot.
constexpr std::int16_t kStatusSuspended = 3;
constexpr std::int16_t kStatusPreOpen = 1;
constexpr std::int16_t kStatusPostclose = 4;
constexpr std::int16_t kAuctionMarketOpen = 1;
// A contract's market-type slots.
constexpr int kAuctionMarketSlot = 3;
// Eligibility is a character, not a number: '0' is refused, and a zero byte would not be equal to
// it.
constexpr char kOrderValidationNotEligible = '0';
// Special-terms eligibility: minimum fill, all or none, both.
constexpr char kMinimumFillEligible = '1';
// The eligibility letters are alternatives, not bits, so "both" has its own letter and must be
// tested as well; IsSpecialTermsEligible does that.
constexpr char kAllOrNoneEligible = '2';
constexpr char kBothEligible = '3';
// Member status letters that may trade; logon kinds of a control user signed on for a dealer.
constexpr char kMemberStatuses[] = "ACV";

// Compares the whole text, not a prefix, so "CP" never matches "CPID".
bool IsIgnoringCase(QByteArrayView text, QByteArrayView other) {
    return text.compare(other, Qt::CaseInsensitive) == 0;
}
// The expected text comes from the string table, so a placeholder or the market word is recognised
// only while the field is filled from the same resource.
bool IsText(QByteArrayView text, std::uint16_t id) {
    return IsIgnoringCase(text, StringTable::Load(id));
}
bool IsMarketText(QByteArrayView text) {
    return IsText(text, IDS_PRICE_MARKET);
}

// 1 to 9 characters, each a digit.
bool IsDigitText(QByteArrayView text) {
    // The length test comes before the digit loop and is what guards Number against overflow. An
    // empty text has to fail here, since the loop alone would accept it.
    if (text.isEmpty() || text.size() > kDigitTextLimit) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The number a text gives as a C conversion to long reads it (0 for the placeholders).
template <std::size_t N> std::int32_t Number(const char (&field)[N]) {
    return FieldNumber(field);
}
// A placeholder reads as 0, so a field the user left alone counts as zero. The "not allowed"
// checks on disclosed quantity and minimum fill rely on this.
template <std::size_t N> bool IsNonZero(const char (&field)[N]) {
    return Number(field) != 0;
}

// A price value: the exact units of a decimal text, 0 for any other text ("MARKET", "000").
qint64 PriceValue(QByteArrayView text) {
    // Because bad text and a true zero both give 0, callers that must tell them apart run
    // IsPriceFormat too, or treat 0 as a missing price.
    qint64 units = 0;
    return COrderRequest::PriceUnits(text, units) ? units : 0;
}

// 1 to 11 characters of digits with at most one point, not the last character, and no more
// decimals than the contract's.
bool IsPriceFormat(QByteArrayView text, int decimals) {
    // The last character is tested here so that "45." and a lone "." are refused; ".5" is
    // accepted. The empty test must come first, because back() needs at least one character.
    if (text.isEmpty() || text.size() > kPriceTextLimit || text.back() == '.') return false;
    const qsizetype point = text.indexOf('.');
    // Only the first point is exempt, so in "1.2.3" the second point is not a digit and the text
    // is refused.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (i != point && (text[i] < '0' || text[i] > '9')) return false;
    // For "45.2525" the size is 7 and the point is at 2, so 7 - 2 - 1 = 4 decimals, accepted when
    // the contract has 4 or more.
    return point < 0 || text.size() - point - 1 <= decimals;
}

// The trading member id of the currency-derivatives market, as the checks compare it.
QByteArray OrderValidationMemberId() {
    return OrderSession::MemberId(kMarketCD);
}
bool IsMemberId(QByteArrayView text) {
    // Padding on the right is cut from the field before the comparison, so a blank-filled member
    // id still matches.
    return IsIgnoringCase(TrimmedRight(text), OrderValidationMemberId());
}

// Today's exchange date at 00:00, host time.
qint64 Today() {
    // The exchange clock counts from the Unix epoch; subtracting the host epoch puts the value on
    // the same scale as the contract dates it is compared with.
    const qint64 host = gApp.m_ExchangeClock.GetExchangeTime() - ExchangeTime::kHostEpochUnix;
    qint64 day = host / ExchangeTime::kSecondsPerDay;
    // C++ division rounds toward zero, so a time before the host epoch needs one day less. For
    // host = -1 the quotient is 0 and the remainder -1, which gives day -1, the day that holds
    // that second.
    if (host % ExchangeTime::kSecondsPerDay < 0) --day;
    return day * ExchangeTime::kSecondsPerDay;
}

// (quantity - minimum lot) is a whole number of regular lots. With no regular lot known at all
// any quantity is one.
bool IsLotMultiple(qint64 quantity, qint64 minimumLot, qint64 regularLot) {
    // With a minimum lot of 50 and a regular lot of 25, a quantity of 125 gives 75 % 25 = 0 and
    // passes, while 130 gives 80 % 25 = 5 and fails. The zero test must stay first, as it prevents
    // a division by zero.
    return regularLot == 0 || (quantity - minimumLot) % regularLot == 0;
}

bool IsSpecialTermsEligible(char eligibility, char single) {
    return eligibility == single || eligibility == kBothEligible;
}

// What a contract record holds under the names the checks use.
double IssuedCapital(const ContractRecord& c) {
    // These small accessors are the only place where the checks tie a meaning to the generic
    // record fields, so a change of record layout is made here and not in each check.
    return c.value96;
}
std::int32_t IssueMaturity(const ContractRecord& c) {
    return c.lastTradingDate;
}
std::int32_t AdmissionDate(const ContractRecord& c) {
    return c.value112;
}
std::int32_t ExpulsionDate(const ContractRecord& c) {
    return c.value116;
}
std::int32_t ReadmissionDate(const ContractRecord& c) {
    return c.value120;
}
char OrderValidationSpecialTermsEligibility(const ContractRecord& c) {
    // Holds the same letters as the member's eligibility, so both go through
    // IsSpecialTermsEligible.
    return c.indicatorB;
}

bool ReadInstrument(QByteArrayView name, InstrumentRecord& rec) {
    // The key starts zeroed, so no stray bytes follow the name in it. Only an answer of 0 counts
    // as found; the caller then reports the contract as invalid.
    InstrumentName key{};
    SetFieldText(key.name, name);
    return gLocalDB->GetInstrumentInfo(key, &rec) == 0;
}

// The member-eligibility word and message of each market kind.
struct MarketKindRule {
    // Matched with m_nMarketKind, which Validate sets to the auction kind for the auction book and
    // to the normal kind for all other books.
    int marketKind;
    int eligibility; // OrderSession::Eligibility
    int messageId;
};
// CheckMember looks for the row of the order's market kind and uses its eligibility word and
// message. A kind with no row here would pass without an eligibility test.
constexpr MarketKindRule kMarketKindRules[] = {
    {1, OrderSession::kNormalMarket, IDS_ORDER_MEMBER_NOT_NORMAL},
    {2, OrderSession::kOddLotMarket, IDS_ORDER_MEMBER_NOT_ODD_LOT},
    {3, OrderSession::kRetailDebtMarket, IDS_ORDER_MEMBER_NOT_RETAIL_DEBT},
    {4, OrderSession::kAuctionMarket, IDS_ORDER_MEMBER_NOT_AUCTION},
};

constexpr int kNormalMarketKind = 1;
constexpr int kAuctionMarketKind = 4;

} // namespace

// Picks the check list by book type. The order inside each list matters: the contract check fills
// m_Contract, from which the later checks take lots, ticks, decimals and limits, and the first
// failure is the one the user sees. The arrays are static, so the returned span stays valid after
// the call.
std::span<const COrderRequest::Check> COrderRequest::ChecksOf(int bookType) {
    using R = COrderRequest;
    // CheckRegularLotTerms comes last and only rules out combinations, so a field with a bad value
    // is reported before a field that is not allowed.
    static constexpr Check kRegularLot[] = {&R::CheckMember,      &R::CheckContract,
                                            &R::CheckQuantity,    &R::CheckPrice,
                                            &R::CheckPostclose,   &R::CheckGoodTillDate,
                                            &R::CheckGoodForDays, &R::CheckDisclosed,
                                            &R::CheckAccount,     &R::CheckEntryParticipant,
                                            &R::CheckDebarred,    &R::CheckRegularLotTerms};
    // CheckDisclosed stands before CheckMinimumFill because the latter compares the fill with the
    // disclosed quantity and reads that field without testing its text again.
    static constexpr Check kSpecialTerms[] = {
        &R::CheckMember,      &R::CheckContract,         &R::CheckQuantity,
        &R::CheckPrice,       &R::CheckPostclose,        &R::CheckGoodTillDate,
        &R::CheckGoodForDays, &R::CheckDisclosed,        &R::CheckMinimumFill,
        &R::CheckAllOrNone,   &R::CheckAccount,          &R::CheckEntryParticipant,
        &R::CheckDebarred,    &R::CheckSpecialTermsTerms};
    // Stop loss and market-if-touched: CheckStopLimit reverses its rule for the latter.
    static constexpr Check kTriggered[] = {
        &R::CheckStopLossPostclose, &R::CheckMember,          &R::CheckContract,
        &R::CheckQuantity,          &R::CheckPrice,           &R::CheckPostclose,
        &R::CheckGoodTillDate,      &R::CheckGoodForDays,     &R::CheckTrigger,
        &R::CheckStopLimit,         &R::CheckStopMinimumFill, &R::CheckAccount,
        &R::CheckEntryParticipant,  &R::CheckDebarred,        &R::CheckStopTerms};
    // CheckNegotiatedMarket needs the status of the contract that CheckContract has just loaded.
    // CheckNegotiatedPrice follows CheckPrice to refuse the market text, which CheckPrice lets
    // through.
    static constexpr Check kNegotiated[] = {
        &R::CheckMember,       &R::CheckContract, &R::CheckNegotiatedMarket,
        &R::CheckQuantity,     &R::CheckPrice,    &R::CheckNegotiatedPrice,
        &R::CheckCounterParty, &R::CheckAccount,  &R::CheckEntryParticipant,
        &R::CheckDebarred};
    // CheckAuctionContract takes the place of CheckContract and must likewise run before the
    // quantity and price checks, which read the record it loads.
    static constexpr Check kAuction[] = {
        &R::CheckMember,        &R::CheckAuctionContract,   &R::CheckQuantity,
        &R::CheckAuctionPrice,  &R::CheckAuctionNumberText, &R::CheckAuctionMarket,
        &R::CheckAuctionAccount};
    switch (bookType) {
    case kBookRegularLot:
        return kRegularLot;
    case kBookSpecialTerms:
        return kSpecialTerms;
    case kBookStopLoss:
    case kBookMarketIfTouched:
        return kTriggered;
    case kBookNegotiated:
        return kNegotiated;
    case kBookAuction:
        return kAuction;
    default:
        // An empty list means an unknown book type. Validate must test for it, because RunChecks
        // would accept an order that has nothing to check.
        return {};
    }
}

std::span<const COrderRequest::Check> COrderRequest::CloseOutChecks() {
    using R = COrderRequest;
    // A shorter list than for an entered order: member, duration, participant and debarment are
    // not looked at here, and the price check is the reduced CheckCloseOutPrice.
    static constexpr Check kCloseOut[] = {&R::CheckContract, &R::CheckQuantity,
                                          &R::CheckCloseOutPrice, &R::CheckClientAccountGiven};
    return kCloseOut;
}

// The counterpart of Fail for the functions that answer 0 or 1; it records the same two values.
int COrderRequest::Refuse(int messageId, int fieldCode) {
    Fail(messageId, fieldCode);
    return 0;
}

// Returning false lets a check record its reason and stop in a single statement. A second call
// replaces the first reason, so a check must return at once after failing.
bool COrderRequest::Fail(int messageId, int fieldCode) {
    m_nErrorMsgId = messageId;
    m_nErrorField = fieldCode;
    return false;
}

// Clears the result of the previous run. Without it an accepted order could still show the error
// or the confirm level of the one before.
void COrderRequest::StartValidation() {
    m_nConfirmLevel = ConfirmLevel::kNone;
    m_nErrorField = FieldCode::kNone;
    m_nErrorMsgId = -1;
}

// The price kind and the confirm level are set only after all checks have passed, because both
// read the contract record and the confirm level needs a quantity known to be valid. After a
// refusal the level is still kNone from StartValidation.
bool COrderRequest::RunChecks(std::span<const Check> checks) {
    for (const Check check : checks)
        if (!(this->*check)()) return false;
    SetPriceKind();
    SetConfirmLevel();
    return true;
}

// Returns 1 when the order may go on and 0 when it is refused, with the reason in the error
// members. The entry is taken by value because it is adjusted before it is compared and stored.
int COrderRequest::Validate(OrderEntryRecord entry) {
    StartValidation();
    // These two operations act on the order in m_SavedEntry, so that record has to be filled
    // before the call.
    if (entry.operation == kModification || entry.operation == kCancellation) {
        // The stored order's account of a proprietary order is the member's own.
        if (entry.accountKind == kProprietary)
            SetFieldText(m_SavedEntry.account, OrderValidationMemberId());
        // The price kind is worked out by SetPriceKind and not typed. Taking over the stored one
        // keeps IsUnchanged from seeing a difference the user did not make; a modification that
        // passes gets a fresh kind afterwards.
        entry.priceKind = m_SavedEntry.priceKind;
    }
    // This stands before the assignment below, so a modification that changes nothing leaves
    // m_Entry as it was.
    if (entry.operation == kModification && IsUnchanged(&entry))
        return Refuse(IDS_ORDER_UNCHANGED, FieldCode::kUnchanged);
    m_Entry = entry;
    // A cancellation changes no terms, so it is accepted without any check and without loading a
    // contract. m_Contract therefore says nothing about the cancelled order.
    if (entry.operation == kCancellation) return 1;

    // Drops the record of the previous order, so that no check can take lots or limits from
    // another contract.
    m_Contract = ContractRecord{};
    m_nMarketKind = kNormalMarketKind;
    // The trigger kind follows from the book type and replaces whatever the entry carried.
    if (m_Entry.bookType == kBookStopLoss) m_Entry.triggerKind = kTriggerStopLoss;
    if (m_Entry.bookType == kBookMarketIfTouched) m_Entry.triggerKind = kTriggerMarketIfTouched;
    if (m_Entry.bookType == kBookAuction) m_nMarketKind = kAuctionMarketKind;
    // The error members are written inside the block as well as in the handler, so even an
    // exception leaves a message and a field for the window to show.
    try {
        const std::span<const Check> checks = ChecksOf(m_Entry.bookType);
        if (checks.empty()) return Refuse(IDS_ORDER_BOOK_INVALID, FieldCode::kMarket);
        return RunChecks(checks) ? 1 : 0;
    } catch (...) {
        // Whatever went wrong inside a check, the order is refused rather than sent.
        return Refuse(IDS_ORDER_UNSPECIFIED_ERROR, FieldCode::kMarket);
    }
}

// Close-out orders exist in the regular lot book only; any other book type is refused before a
// check runs. Results are reported as in Validate, but there is no comparison with a stored order.
int COrderRequest::ValidateCloseOut(OrderEntryRecord entry) {
    m_Entry = entry;
    StartValidation();
    m_Contract = ContractRecord{};
    m_nMarketKind = kNormalMarketKind;
    if (m_Entry.bookType != kBookRegularLot)
        return Refuse(IDS_ORDER_BOOK_INVALID, FieldCode::kMarket);
    try {
        return RunChecks(CloseOutChecks()) ? 1 : 0;
    } catch (...) {
        return Refuse(IDS_ORDER_UNSPECIFIED_ERROR, FieldCode::kMarket);
    }
}

// --- the checks ---

bool COrderRequest::CheckMember() {
    // This must come first, because the member status, eligibility and logon kind read below
    // belong to a logged-on session.
    if (!OrderSession::IsLoggedOn(kMarketCD))
        return Fail(IDS_ORDER_NOT_LOGGED_ON, FieldCode::kMarket);
    // A control user signed on for a dealer trades as that dealer's member.
    const int logonKind = OrderSession::LogonKind(kMarketCD);
    // Both kinds skip the status and the market eligibility tests that follow.
    if (logonKind == 1 || logonKind == 2) return true;
    const char status = OrderSession::MemberStatus(kMarketCD);
    // The zero test is needed because strchr also finds the terminating zero of the string, so an
    // unset status would otherwise count as a letter that may trade.
    if (status == '\0' || !std::strchr(kMemberStatuses, status))
        return Fail(IDS_ORDER_MEMBER_INACTIVE, FieldCode::kMarket);
    // Only the row of the current market kind can refuse; an eligibility word of 0 means the
    // member may not trade there.
    for (const MarketKindRule& rule : kMarketKindRules)
        if (rule.marketKind == m_nMarketKind &&
            OrderSession::MarketEligibility(kMarketCD, rule.eligibility) == 0)
            return Fail(rule.messageId, FieldCode::kMarket);
    return true;
}

bool COrderRequest::CheckContract() {
    // A reference, because this check also completes the entry: series, strike and option type for
    // the lookup, and token and level from the record found.
    OrderEntryRecord& e = m_Entry;
    // Each missing part gets the same message but its own field code, so the window can point at
    // the field to fill.
    if (FieldText(e.instrument).isEmpty())
        return Fail(IDS_ORDER_CONTRACT_INVALID, FieldCode::kInstrument);
    if (FieldText(e.symbol).isEmpty()) return Fail(IDS_ORDER_CONTRACT_INVALID, FieldCode::kSymbol);
    if (FieldText(e.expiry).isEmpty()) return Fail(IDS_ORDER_CONTRACT_INVALID, FieldCode::kExpiry);
    // Ids above the last futures id need a strike. Futures may leave it empty, since the strike is
    // filled in for them below.
    if (gHandlerDB.GetInstrumentId(FieldText(e.instrument)) > InstrumentIds::kLastFutures &&
        FieldText(e.strike).isEmpty())
        return Fail(IDS_ORDER_CONTRACT_INVALID, FieldCode::kStrike);
    // Overwrites any series in the entry, so the lookup and the stored entry agree on the series
    // of a derivative contract.
    SetFieldText(e.series, kNoSeries);
    InstrumentRecord instrument;
    if (!ReadInstrument(FieldText(e.instrument), instrument))
        return Fail(IDS_ORDER_CONTRACT_INVALID, FieldCode::kInstrument);
    // For a future the strike becomes "-1" and the option type "XX", whatever was typed. This
    // keeps values left over from an option out of the key, where they would make the lookup miss.
    if (instrument.instrumentId > InstrumentIds::kLastCash &&
        instrument.instrumentId <= InstrumentIds::kLastFutures) {
        SetFieldText(e.strike, kNoStrike);
        SetFieldText(e.optionType, kNoSeries);
    }

    ContractKey key{};
    SetFieldText(key.instrumentName, FieldText(e.instrument));
    SetFieldText(key.symbol, FieldText(e.symbol));
    SetFieldText(key.series, FieldText(e.series));
    // The copy gives ParseExpiryDate a text that ends in zero; it is a temporary that lives until
    // the end of this statement.
    key.expiryDate =
        std::int32_t(gHandler.ParseExpiryDate(FieldText(e.expiry).toByteArray().constData()));
    // Starts as -1 and stays so for the strike text "-1". Any other text is turned into units of
    // 1e-7: "52.5" becomes 525000000.
    qint64 strike = kNone;
    if (FieldText(e.strike) != kNoStrike) PriceUnits(FieldText(e.strike), strike);
    key.strikePrice = std::int32_t(strike);
    SetFieldText(key.optionType, FieldText(e.optionType));
    key.caLevel = kAnyLevel;
    if (gLocalDB->GetSecRecordByDescriptor(key, &m_Contract, kMarketCD) != 0)
        return Fail(IDS_ORDER_CONTRACT_INVALID, FieldCode::kInstrument);
    // Tokens below 1001 are not derivative contracts; CheckAuctionContract applies the opposite
    // rule.
    if (m_Contract.token < kFirstDerivativeToken)
        return Fail(IDS_ORDER_CONTRACT_NOT_DERIVATIVE, FieldCode::kSymbol);
    // Token and level always come from the database record, never from the input.
    e.token = m_Contract.token;
    e.level = m_Contract.caLevel;

    if (m_Contract.marketTypes[kNormalMarketSlot].eligibility == kOrderValidationNotEligible)
        return Fail(IDS_ORDER_CONTRACT_NOT_NORMAL, FieldCode::kMarket);
    if (NormalMarketStatus(m_Contract) == kStatusSuspended)
        return Fail(IDS_ORDER_CONTRACT_SUSPENDED, FieldCode::kMarket);
    // Today is 00:00 of the exchange date. A maturity equal to it or earlier is refused, while one
    // later on the same day still passes. A maturity of 0 means none is set.
    const qint64 today = Today();
    if (IssueMaturity(m_Contract) != 0 && IssueMaturity(m_Contract) <= today)
        return Fail(IDS_ORDER_CONTRACT_MATURED, FieldCode::kSymbol);
    if (AdmissionDate(m_Contract) > today)
        return Fail(IDS_ORDER_CONTRACT_NOT_ADMITTED, FieldCode::kSymbol);
    // Once a readmission date is set, it alone decides: the contract is refused until that date is
    // reached. Without one, the contract is refused from the expulsion date on. An expulsion date
    // of 0 skips the whole rule.
    const std::int32_t expelled = ExpulsionDate(m_Contract);
    const std::int32_t readmitted = ReadmissionDate(m_Contract);
    if (expelled != 0 &&
        ((readmitted != 0 && readmitted > today) || (readmitted == 0 && expelled <= today)))
        return Fail(IDS_ORDER_CONTRACT_EXPELLED, FieldCode::kSymbol);
    return true;
}

// Looks up the security to be auctioned by the series and option type as they stand in the entry,
// with neither expiry nor strike. Like CheckContract it fills m_Contract and the entry's token and
// level, but it reads the auction slot of the record and tests no dates.
bool COrderRequest::CheckAuctionContract() {
    OrderEntryRecord& e = m_Entry;
    if (FieldText(e.instrument).isEmpty())
        return Fail(IDS_ORDER_CONTRACT_INVALID, FieldCode::kInstrument);
    if (FieldText(e.symbol).isEmpty()) return Fail(IDS_ORDER_CONTRACT_INVALID, FieldCode::kSymbol);
    InstrumentRecord instrument;
    if (!ReadInstrument(FieldText(e.instrument), instrument))
        return Fail(IDS_ORDER_CONTRACT_INVALID, FieldCode::kInstrument);
    ContractKey key{};
    SetFieldText(key.instrumentName, FieldText(e.instrument));
    SetFieldText(key.symbol, FieldText(e.symbol));
    SetFieldText(key.series, FieldText(e.series));
    // Expiry and strike are fixed at -1; CheckAuctionPrice uses the same pair for its limit
    // lookup.
    key.expiryDate = kNone;
    key.strikePrice = kNone;
    SetFieldText(key.optionType, FieldText(e.optionType));
    key.caLevel = kAnyLevel;
    if (gLocalDB->GetSecRecordByDescriptor(key, &m_Contract, kMarketCD) != 0)
        return Fail(IDS_ORDER_CONTRACT_INVALID, FieldCode::kInstrument);
    // Only tokens up to 1000 may be auctioned.
    if (m_Contract.token >= kFirstDerivativeToken)
        return Fail(IDS_ORDER_CONTRACT_NOT_DERIVATIVE, FieldCode::kSymbol);
    e.token = m_Contract.token;
    e.level = m_Contract.caLevel;
    if (m_Contract.marketTypes[kAuctionMarketSlot].eligibility == kOrderValidationNotEligible)
        return Fail(IDS_ORDER_SECURITY_NOT_AUCTION, FieldCode::kMarket);
    if (m_Contract.marketTypes[kAuctionMarketSlot].status == kStatusSuspended)
        return Fail(IDS_ORDER_SECURITY_AUCTION_SUSPENDED, FieldCode::kMarket);
    return true;
}

std::int32_t COrderRequest::RegularLot() const {
    // The contract's own lot wins and 0 means it has none. If the market default is 0 too,
    // IsLotMultiple accepts any quantity.
    return m_Contract.regularLot != 0 ? m_Contract.regularLot : OrderSession::DefaultLot(kMarketCD);
}

std::int32_t COrderRequest::TickSize() const {
    // Falls back like RegularLot. The price checks skip the tick rule when the result is not above
    // 0, which also keeps them from dividing by zero.
    return m_Contract.tickSize != 0 ? m_Contract.tickSize : OrderSession::DefaultTick(kMarketCD);
}

// The text is tested before it is converted, so Number cannot overflow. Zero has its own message,
// ahead of the minimum lot test that would otherwise report it as too small.
bool COrderRequest::CheckQuantity() {
    const QByteArrayView text = FieldText(m_Entry.quantity);
    if (!IsDigitText(text)) return Fail(IDS_ORDER_QUANTITY_INVALID, FieldCode::kQuantity);
    const std::int32_t quantity = Number(m_Entry.quantity);
    if (quantity == 0) return Fail(IDS_ORDER_QUANTITY_MISSING, FieldCode::kQuantity);
    if (quantity < MinimumLot(m_Contract))
        return Fail(IDS_ORDER_QUANTITY_BELOW_MIN_LOT, FieldCode::kQuantity);
    // Counts lots from the minimum lot and not from zero. With a minimum of 100 and a regular lot
    // of 30, 130 and 160 pass while 120 fails.
    if (!IsLotMultiple(quantity, MinimumLot(m_Contract), RegularLot()))
        return Fail(IDS_ORDER_QUANTITY_NOT_LOT, FieldCode::kQuantity);
    // The issued capital is a double, and each 32-bit quantity converts to double exactly, so
    // nothing is lost in the comparison.
    if (double(quantity) > IssuedCapital(m_Contract))
        return Fail(IDS_ORDER_QUANTITY_OVER_CAPITAL, FieldCode::kQuantity);
    return true;
}

bool COrderRequest::IsWithinTraderLimit(qint64 price, std::int32_t expiry,
                                        std::int32_t strike) const {
    // The key names the contract by the entry's texts plus the expiry and strike passed in, since
    // an auction order has neither.
    OrderEntryLimitKey key{};
    SetFieldText(key.instrumentName, FieldText(m_Entry.instrument));
    SetFieldText(key.symbol, FieldText(m_Entry.symbol));
    key.expiry = expiry;
    key.strikePrice = strike;
    SetFieldText(key.optionType, FieldText(m_Entry.optionType));
    OrderEntryLimit limit{};
    // An answer other than 0 means there is no limit to apply, and the price passes.
    if (gLocalDB->GetOrdEntLimValues(key, &limit, kMarketCD) != 0) return true;
    // The trader's limit applies only inside the contract's price band.
    if (price < m_Contract.priceRangeLow || price > m_Contract.priceRangeHigh) return true;
    // A stored limit counts only while its flag is 1.
    if (limit.checkFlag != 1) return true;
    // Buy and sell have their own bounds, and a price equal to a bound is allowed.
    if (m_Entry.side == kBuy) return price <= limit.buyMaximum && price >= limit.buyMinimum;
    return price <= limit.sellMaximum && price >= limit.sellMinimum;
}

// The caller supplies two field codes: formatCode for a price that is malformed, zero, off the
// tick or outside the trader's limit, and rangeCode for one that is too high. The two flags turn
// on the treasury-bill rule and the trader's limit.
bool COrderRequest::CheckPriceText(QByteArrayView text, int formatCode, int rangeCode, bool futirt,
                                   bool traderLimit) {
    if (!IsPriceFormat(text, m_Contract.priceDecimals))
        return Fail(IDS_ORDER_PRICE_MISSING, formatCode);
    const qint64 price = PriceValue(text);
    // Catches texts such as "0" or "0.00", which are well formed but name no price.
    if (price == 0) return Fail(IDS_ORDER_PRICE_MISSING, formatCode);
    // The face value itself is refused: 99.9975 passes and 100 does not. It precedes the general
    // maximum so that such a future gets the more exact message.
    if (futirt && FieldText(m_Entry.instrument) == kTreasuryBillFuture && price >= kFaceValue)
        return Fail(IDS_ORDER_PRICE_OVER_FACE_VALUE, rangeCode);
    // Prices are compared as 64-bit values, so a larger one is seen as such and not wrapped.
    if (price > kLargestPrice) return Fail(IDS_ORDER_PRICE_OVER_MAXIMUM, rangeCode);
    const std::int32_t tick = TickSize();
    // With a tick of 25000 units, which is 0.0025, the price 45.2525 is 452525000 units and
    // divides evenly, while 45.2530 leaves 5000 and is refused.
    if (tick > 0 && price % tick != 0) return Fail(IDS_ORDER_PRICE_NOT_TICK, formatCode);
    if (traderLimit && !IsWithinTraderLimit(price, m_Contract.expiryDate, m_Contract.strikePrice))
        return Fail(IDS_ORDER_PRICE_OUTSIDE_TRADER_LIMIT, formatCode);
    return true;
}

// Sorts out the texts that stand for "no limit price" and leaves real prices to CheckPriceText.
// Which texts are allowed depends on the book type.
bool COrderRequest::CheckPrice() {
    const QByteArrayView text = FieldText(m_Entry.price);
    const bool triggered =
        m_Entry.bookType == kBookStopLoss || m_Entry.bookType == kBookMarketIfTouched;
    // Such an order has no limit price, so CheckStopLimit later finds a price of 0 and has nothing
    // to compare with the trigger.
    if (triggered && (IsMarketText(text) || IsIgnoringCase(text, kPriceZeroPlaceholder)))
        return true;
    if (IsMarketText(text)) {
        // orderType is a set of bits. An order with the kBookOrCancel bit needs a limit price, so
        // the market text is refused in the regular lot book.
        if (m_Entry.bookType == kBookRegularLot && (m_Entry.orderType & kBookOrCancel))
            return Fail(IDS_ORDER_MARKET_NOT_FOR_BOC, FieldCode::kPriceFormat);
        return true;
    }
    return CheckPriceText(text, FieldCode::kPriceFormat, FieldCode::kPriceRange, true, true);
}

bool COrderRequest::CheckCloseOutPrice() {
    const QByteArrayView text = FieldText(m_Entry.price);
    if (IsMarketText(text)) return true;
    // Format and range errors name the same field here, and neither the treasury-bill rule nor the
    // trader's limit is applied.
    return CheckPriceText(text, FieldCode::kPriceRange, FieldCode::kPriceRange, false, false);
}

bool COrderRequest::CheckAuctionPrice() {
    const QByteArrayView text = FieldText(m_Entry.price);
    // An auction order needs a real price: the market text gives 0 here and is refused as missing.
    // The value is tested before the format, so a text that is no number is reported under the
    // range code.
    const qint64 price = PriceValue(text);
    if (price == 0) return Fail(IDS_ORDER_PRICE_MISSING, FieldCode::kPriceRange);
    if (!IsPriceFormat(text, m_Contract.priceDecimals))
        return Fail(IDS_ORDER_PRICE_MISSING, FieldCode::kPriceFormat);
    if (price > kLargestPrice) return Fail(IDS_ORDER_PRICE_OVER_MAXIMUM, FieldCode::kPriceRange);
    const std::int32_t tick = TickSize();
    if (tick > 0 && price % tick != 0)
        return Fail(IDS_ORDER_PRICE_NOT_TICK, FieldCode::kPriceFormat);
    // Uses -1 for expiry and strike, the same values under which CheckAuctionContract looked up
    // the security.
    if (!IsWithinTraderLimit(price, kNone, kNone))
        return Fail(IDS_ORDER_PRICE_OUTSIDE_TRADER_LIMIT, FieldCode::kPriceFormat);
    return true;
}

bool COrderRequest::CheckPostclose() {
    // Only durations that reach beyond the day are refused in the postclose session; others go on.
    const bool goodTill = m_Entry.duration == kGoodTillCancelled ||
                          m_Entry.duration == kGoodTillDate || m_Entry.duration == kGoodForDays;
    if (OrderSession::NormalMarketStatus(kMarketCD) == kStatusPostclose && goodTill)
        return Fail(IDS_ORDER_GT_IN_POSTCLOSE, FieldCode::kMarket);
    return true;
}

bool COrderRequest::CheckStopLossPostclose() {
    // Runs first in its list and refuses triggered orders in postclose whatever their duration,
    // where CheckPostclose looks only at the lasting ones.
    if (OrderSession::NormalMarketStatus(kMarketCD) == kStatusPostclose)
        return Fail(IDS_ORDER_STOP_IN_POSTCLOSE, FieldCode::kMarket);
    return true;
}

// Applies only to orders with an explicit end date. It accepts dates from tomorrow up to the
// market's limit of days.
bool COrderRequest::CheckGoodTillDate() {
    if (m_Entry.duration != kGoodTillDate) return true;
    const QByteArray text = FieldText(m_Entry.goodTillDate).toByteArray();
    if (IsText(text, IDS_DATE_PLACEHOLDER))
        return Fail(IDS_ORDER_GTD_INVALID, FieldCode::kGoodTillDate);
    QByteArray date;
    // The conversion below uses the text written into date by this call, not the one the user
    // typed.
    if (!gHandler.ValidateDateText(text.constData(), date, true))
        return Fail(IDS_ORDER_DATE_INVALID, FieldCode::kGoodTillDate);
    const qint64 goodTill =
        gHandler.DateTimeToHostTime(nullptr, date.constData(), nullptr, nullptr);
    const qint64 today = Today();
    // Today's date is not after today and is refused.
    if (goodTill <= today) return Fail(IDS_ORDER_DATE_NOT_AFTER_TODAY, FieldCode::kGoodTillDate);
    // The difference is cut to whole days, and the limit itself is allowed. With a limit of 7, a
    // date 7 days ahead passes and one 8 days ahead is refused.
    if ((goodTill - today) / ExchangeTime::kSecondsPerDay >
        OrderSession::MaxGoodTillDays(kMarketCD))
        return Fail(IDS_ORDER_MAX_GTD_DAYS, FieldCode::kGoodTillDate);
    return true;
}

bool COrderRequest::CheckGoodForDays() {
    if (m_Entry.duration != kGoodForDays) return true;
    const QByteArrayView text = FieldText(m_Entry.goodTillDays);
    if (text.isEmpty()) return Fail(IDS_ORDER_GTD_DAYS_INVALID, FieldCode::kGoodForDays);
    // "-1" must be caught before the digit test, which would refuse its minus sign with the other
    // message.
    if (text == kNoStrike) return Fail(IDS_ORDER_MAX_GTD_DAYS, FieldCode::kGoodForDays);
    if (!IsDigitText(text)) return Fail(IDS_ORDER_GTD_DAYS_INVALID, FieldCode::kGoodForDays);
    const std::int32_t days = Number(m_Entry.goodTillDays);
    // One day is refused, so the smallest valid count is 2; the largest is the limit that
    // CheckGoodTillDate also uses.
    if (days <= 1) return Fail(IDS_ORDER_GTD_DAYS_INVALID, FieldCode::kGoodForDays);
    if (days > OrderSession::MaxGoodTillDays(kMarketCD))
        return Fail(IDS_ORDER_MAX_GTD_DAYS, FieldCode::kGoodForDays);
    return true;
}

// An untouched placeholder means nothing is disclosed and passes at once. Other texts must be
// digits, then meet the lot rules where these apply, and last the market's least percentage.
bool COrderRequest::CheckDisclosed() {
    const QByteArrayView text = FieldText(m_Entry.disclosedQuantity);
    if (IsText(text, IDS_DISCLOSED_PLACEHOLDER)) return true;
    if (!IsDigitText(text)) return Fail(IDS_ORDER_DQ_INVALID, FieldCode::kDisclosed);
    const qint64 disclosed = Number(m_Entry.disclosedQuantity);
    const qint64 quantity = Number(m_Entry.quantity);
    const bool allOrNone = m_Entry.specialTerms == kAllOrNone;
    // The lot rules are left out for immediate and all-or-none orders. CheckRegularLotTerms and
    // CheckSpecialTermsTerms refuse a disclosed quantity there later, with a message that fits
    // better.
    const bool lotRules =
        (m_Entry.bookType == kBookRegularLot || m_Entry.bookType == kBookSpecialTerms) &&
        m_Entry.duration != kIoc && !allOrNone;
    if (lotRules && disclosed != 0) {
        const std::int32_t minimumLot = MinimumLot(m_Contract);
        if (disclosed < minimumLot) return Fail(IDS_ORDER_DQ_BELOW_MIN_LOT, FieldCode::kDisclosed);
        // Disclosing the full quantity is allowed, more is not.
        if (disclosed > quantity) return Fail(IDS_ORDER_DQ_NOT_LOT, FieldCode::kDisclosed);
        if (!IsLotMultiple(disclosed, minimumLot, RegularLot()))
            return Fail(IDS_ORDER_DQ_NOT_LOT, FieldCode::kDisclosed);
    }
    // Zero means nothing is disclosed, so the percentage below must not be applied to it.
    if (disclosed == 0 || allOrNone) return true;
    // Adding 0.5 before the cut rounds to the nearest unit. At 10 percent, a quantity of 125 gives
    // 12.5 + 0.5 = 13, so 12 is refused and 13 passes.
    const qint64 least =
        qint64(double(quantity) * OrderSession::DisclosedPercent(kMarketCD) / 100 + 0.5);
    if (disclosed < least) return Fail(IDS_ORDER_DQ_PERCENT, FieldCode::kDisclosed);
    return true;
}

// Does nothing unless the order asks for a minimum fill. The fill then has to be a lot multiple
// and may exceed neither the quantity nor a disclosed quantity.
bool COrderRequest::CheckMinimumFill() {
    if (m_Entry.specialTerms != kMinimumFill) return true;
    if (!IsDigitText(FieldText(m_Entry.minimumFill)))
        return Fail(IDS_ORDER_MF_INVALID, FieldCode::kMinimumFill);
    // The member and the contract must both permit it; each may say '1' or '3'.
    if (!IsSpecialTermsEligible(OrderSession::SpecialTermsEligibility(kMarketCD),
                                kMinimumFillEligible) ||
        !IsSpecialTermsEligible(OrderValidationSpecialTermsEligibility(m_Contract),
                                kMinimumFillEligible))
        return Fail(IDS_ORDER_MF_NOT_ALLOWED, FieldCode::kSpecialTerms);
    const qint64 fill = Number(m_Entry.minimumFill);
    if (fill == 0) return Fail(IDS_ORDER_MF_MISSING, FieldCode::kMinimumFill);
    if (!IsLotMultiple(fill, MinimumLot(m_Contract), RegularLot()))
        return Fail(IDS_ORDER_MF_NOT_LOT, FieldCode::kMinimumFill);
    if (fill > Number(m_Entry.quantity))
        return Fail(IDS_ORDER_MF_OVER_QUANTITY, FieldCode::kMinimumFill);
    // A placeholder reads as 0 and skips the comparison. With 50 disclosed, a minimum fill of 60
    // is refused and one of 50 passes.
    const qint64 disclosed = Number(m_Entry.disclosedQuantity);
    if (disclosed != 0 && disclosed < fill)
        return Fail(IDS_ORDER_MF_OVER_DQ, FieldCode::kMinimumFill);
    return true;
}

bool COrderRequest::CheckAllOrNone() {
    if (m_Entry.specialTerms != kAllOrNone) return true;
    // Same double test as for the minimum fill, but here '2' or '3' permits the terms.
    if (!IsSpecialTermsEligible(OrderSession::SpecialTermsEligibility(kMarketCD),
                                kAllOrNoneEligible) ||
        !IsSpecialTermsEligible(OrderValidationSpecialTermsEligibility(m_Contract),
                                kAllOrNoneEligible))
        return Fail(IDS_ORDER_AON_NOT_ALLOWED, FieldCode::kSpecialTerms);
    return true;
}

// Must run before CheckStopLimit, which reads the trigger without testing it. No trader limit is
// applied to the trigger; face value, maximum and tick follow the same rules as the price.
bool COrderRequest::CheckTrigger() {
    const QByteArrayView text = FieldText(m_Entry.triggerPrice);
    const qint64 trigger = PriceValue(text);
    // PriceValue gives 0 for unreadable text, so this test can stand before the format test
    // without misreading anything.
    if (FieldText(m_Entry.instrument) == kTreasuryBillFuture && trigger >= kFaceValue)
        return Fail(IDS_ORDER_PRICE_OVER_FACE_VALUE, FieldCode::kTrigger);
    if (!IsPriceFormat(text, m_Contract.priceDecimals) || trigger == 0)
        return Fail(IDS_ORDER_TRIGGER_MANDATORY, FieldCode::kTriggerFormat);
    if (trigger > kLargestPrice) return Fail(IDS_ORDER_PRICE_OVER_MAXIMUM, FieldCode::kTrigger);
    const std::int32_t tick = TickSize();
    if (tick > 0 && trigger % tick != 0)
        return Fail(IDS_ORDER_PRICE_NOT_TICK, FieldCode::kTriggerFormat);
    return true;
}

bool COrderRequest::CheckStopLimit() {
    const qint64 price = PriceValue(FieldText(m_Entry.price));
    // The order has no limit price, so the trigger has nothing to be compared with.
    if (price == 0) return true;
    const qint64 trigger = PriceValue(FieldText(m_Entry.triggerPrice));
    const bool buy = m_Entry.side == kBuy;
    // A stop-loss buy triggers below its limit and a sell above it; a market-if-touched order
    // the other way round.
    const bool triggerAbove = m_Entry.bookType == kBookStopLoss ? buy : !buy;
    // For a stop-loss buy with a limit of 50, a trigger of 49.90 passes and one of 50.10 is
    // refused. A trigger equal to the limit passes in both branches.
    if (triggerAbove && trigger > price)
        return Fail(IDS_ORDER_LIMIT_ABOVE_TRIGGER, FieldCode::kTrigger);
    // For a stop-loss sell with a limit of 50, a trigger of 50.10 passes and one of 49.90 is
    // refused; a market-if-touched buy behaves the same.
    if (!triggerAbove && trigger < price)
        return Fail(IDS_ORDER_LIMIT_BELOW_TRIGGER, FieldCode::kTrigger);
    return true;
}

bool COrderRequest::CheckStopMinimumFill() {
    // For all-or-none orders CheckStopTerms handles the fill field: it refuses a value other than
    // 0.
    if (m_Entry.specialTerms == kAllOrNone) return true;
    const qint64 fill = Number(m_Entry.minimumFill);
    if (fill > Number(m_Entry.quantity))
        return Fail(IDS_ORDER_MF_OVER_QUANTITY, FieldCode::kMinimumFill);
    if (!IsLotMultiple(fill, MinimumLot(m_Contract), RegularLot()))
        return Fail(IDS_ORDER_MF_NOT_LOT, FieldCode::kMinimumFill);
    return true;
}

bool COrderRequest::CheckClientAccountGiven() {
    // A proprietary close-out order carries the broker's id as its account: it has none typed.
    if (m_Entry.accountKind != kClient) return true;
    const QByteArrayView account = FieldText(m_Entry.account);
    // The empty test must stay first, since front() needs a character. A leading blank counts as
    // no account at all.
    if (account.isEmpty() || account.front() == ' ' || IsText(account, IDS_ACCOUNT_PLACEHOLDER))
        return Fail(IDS_ORDER_ACCOUNT_MISSING, FieldCode::kAccount);
    return true;
}

// A proprietary order must name the member itself as participant. A client order must give an
// account, and that account may not be the member's own id. Other account kinds pass untested.
bool COrderRequest::CheckAccount() {
    if (m_Entry.accountKind == kProprietary) {
        if (!IsMemberId(FieldText(m_Entry.participant)))
            return Fail(IDS_ORDER_PROPRIETARY_FOR_PARTICIPANT, FieldCode::kParticipant);
    } else if (m_Entry.accountKind == kClient) {
        // The failure has already been recorded by the called check, so only the result is handed
        // on.
        if (!CheckClientAccountGiven()) return false;
        if (IsMemberId(FieldText(m_Entry.account)))
            return Fail(IDS_ORDER_ACCOUNT_IS_MEMBER, FieldCode::kAccount);
    }
    return true;
}

// Gives its reason through messageId, written only when the answer is false, and records no error
// itself. The market is a parameter, unlike in the checks that are fixed to kMarketCD.
bool COrderRequest::ParticipantPasses(int market, int& messageId) const {
    const QByteArrayView participant = FieldText(m_Entry.participant);
    // The member's own id needs no lookup, so it passes even if the database cannot be read.
    if (IsIgnoringCase(TrimmedRight(participant), OrderSession::MemberId(market))) return true;
    ParticipantKey key{};
    key.market = market;
    SetFieldText(key.participantId, participant);
    ParticipantRecord rec{};
    // A participant the local database cannot answer for is not taken as valid.
    if (gLocalDB->GetParticpantInfo(key, &rec) != 0) {
        messageId = IDS_ORDER_PARTICIPANT_INVALID;
        return false;
    }
    if (rec.status == 'S') {
        messageId = IDS_ORDER_PARTICIPANT_INACTIVE;
        return false;
    }
    return true;
}

bool COrderRequest::CheckEntryParticipant() {
    // CheckParticipant answers with a number, and only 1 counts as passed; this wrapper gives it
    // the form the check lists need.
    return CheckParticipant(kMarketCD) == 1;
}

bool COrderRequest::IsAccountDebarred(QByteArrayView account) {
    // Without this setting the table is not read and no account counts as debarred.
    if (!OrderSession::DebarredClients()) return false;
    ClientKey key{};
    SetFieldText(key.accountNumber, account);
    SetFieldText(key.memberId, OrderValidationMemberId());
    // Only an account the table is seen not to hold may trade: a busy table refuses it too.
    const std::int16_t found = gLocalDB->FindDebarredClient(key);
    // A refused lock leaves the question open, so it is treated like a hit; other answers let the
    // account trade.
    return found == kDebarredFound || found == DbResult::kLockRefused;
}

bool COrderRequest::CheckDebarred() {
    // The account as the request will carry it: "ab1" goes as "AB1".
    if (m_Entry.accountKind != kClient ||
        !IsAccountDebarred(CHostTransaction::SentClientAccount(FieldText(m_Entry.account))))
        return true;
    return Fail(IDS_ORDER_ACCOUNT_DEBARRED, FieldCode::kDebarred);
}

// The regular lot book takes neither all-or-none nor minimum-fill terms, and an immediate order in
// it may not disclose a part of its quantity.
bool COrderRequest::CheckRegularLotTerms() {
    if (m_Entry.specialTerms == kAllOrNone || m_Entry.specialTerms == kMinimumFill)
        return Fail(IDS_ORDER_TERMS_NOT_FOR_BOOK, FieldCode::kSpecialTerms);
    if (m_Entry.duration == kIoc && IsNonZero(m_Entry.disclosedQuantity))
        return Fail(IDS_ORDER_DQ_NOT_ALLOWED, FieldCode::kDisclosed);
    return true;
}

bool COrderRequest::CheckSpecialTermsTerms() {
    // All or none leaves no room for a partial fill, so a disclosed quantity or a minimum fill
    // beside it is refused. Zero and the placeholders pass.
    const bool allOrNone = m_Entry.specialTerms == kAllOrNone;
    if (allOrNone && IsNonZero(m_Entry.disclosedQuantity))
        return Fail(IDS_ORDER_DQ_NOT_ALLOWED, FieldCode::kDisclosed);
    if (allOrNone && IsNonZero(m_Entry.minimumFill))
        return Fail(IDS_ORDER_MF_NOT_ALLOWED_FOR_BOOK, FieldCode::kMinimumFill);
    if (m_Entry.duration == kIoc && IsNonZero(m_Entry.disclosedQuantity))
        return Fail(IDS_ORDER_DQ_NOT_ALLOWED, FieldCode::kDisclosed);
    return true;
}

bool COrderRequest::CheckStopTerms() {
    // Triggered orders may not disclose a part of their quantity, whatever their terms; that is
    // why their list has no CheckDisclosed.
    if (IsNonZero(m_Entry.disclosedQuantity))
        return Fail(IDS_ORDER_DQ_NOT_ALLOWED, FieldCode::kDisclosed);
    if (m_Entry.specialTerms == kAllOrNone && IsNonZero(m_Entry.minimumFill))
        return Fail(IDS_ORDER_MF_NOT_ALLOWED_FOR_BOOK, FieldCode::kMinimumFill);
    return true;
}

bool COrderRequest::CheckNegotiatedMarket() {
    // Looks at the contract's own status and not the market's; every status but open is refused.
    if (NormalMarketStatus(m_Contract) != kStatusOpen)
        return Fail(IDS_ORDER_NEGOTIATED_NOT_OPEN, FieldCode::kMarket);
    return true;
}

bool COrderRequest::CheckNegotiatedPrice() {
    // Reached with the market text, which CheckPrice accepts and which has the value 0.
    if (PriceValue(FieldText(m_Entry.price)) == 0)
        return Fail(IDS_ORDER_PRICE_MISSING, FieldCode::kPriceRange);
    return true;
}

bool COrderRequest::CheckCounterParty() {
    if (FieldText(m_Entry.counterParty) == kCounterPartyPlaceholder)
        return Fail(IDS_ORDER_CPID_MISSING, FieldCode::kCounterParty);
    return true;
}

bool COrderRequest::CheckAuctionNumberText() {
    const QByteArrayView text = FieldText(m_Entry.auctionNumber);
    // Starts false for an empty text, which the loop would otherwise let through. Unlike
    // IsDigitText this sets no limit on the length.
    bool digits = !text.isEmpty();
    for (const char c : text)
        digits = digits && c >= '0' && c <= '9';
    if (!digits) return Fail(IDS_ORDER_AUCTION_NUMBER_MISSING, FieldCode::kAuctionNumber);
    return true;
}

bool COrderRequest::CheckAuctionMarket() {
    // The auction market has its own status word, separate from the normal market's that
    // CheckPostclose reads.
    if (OrderSession::AuctionMarketStatus(kMarketCD) != kAuctionMarketOpen)
        return Fail(IDS_ORDER_AUCTION_MARKET_CLOSED, FieldCode::kMarket);
    return true;
}

bool COrderRequest::CheckAuctionAccount() {
    // A modification keeps the stored order's account.
    if (m_Entry.operation == kModification) return true;
    // Runs these three in the order of the other lists; && stops at the first failure, so its
    // message is the one that stays.
    return CheckAccount() && CheckEntryParticipant() && CheckDebarred();
}

// --- the final steps ---

void COrderRequest::SetPriceKind() {
    // A typed price makes a limit order. The market text becomes an at-the-open order while the
    // contract is in preopen or postclose, and a market order in any other status.
    const std::int16_t status = NormalMarketStatus(m_Contract);
    const bool market = IsMarketText(FieldText(m_Entry.price));
    if (!market)
        m_Entry.priceKind = kLimitPrice;
    else
        m_Entry.priceKind =
            status == kStatusPreOpen || status == kStatusPostclose ? kAtTheOpen : kMarketPrice;
}

void COrderRequest::SetConfirmLevel() {
    // With a confirmation quantity of 500 and a freeze quantity of 1000, 499 needs no
    // confirmation, 500 to 999 give kConfirm, and 1000 or more gives kFreeze. A freeze quantity of
    // 0 leaves the level at kNone, since no quantity is below 0.
    const std::int32_t quantity = Number(m_Entry.quantity);
    const std::int32_t freeze = FreezeQuantity(m_Contract);
    m_nConfirmLevel = ConfirmLevel::kNone;
    if (quantity >= ConfirmationQuantity(m_Contract) && quantity < freeze)
        m_nConfirmLevel = ConfirmLevel::kConfirm;
    if (freeze != 0 && quantity >= freeze) m_nConfirmLevel = ConfirmLevel::kFreeze;
}

// --- modification ---

int COrderRequest::IsUnchanged(const OrderEntryRecord* entry) {
    // Without an entry there is nothing to compare, and the answer is "changed".
    if (!entry) return 0;
    const OrderEntryRecord& n = *entry;
    const OrderEntryRecord& s = m_SavedEntry;
    // Two prices are the same when both are the same number, or both the same other text.
    const auto samePrice = [](QByteArrayView a, QByteArrayView b) {
        // Comparing units makes "45.5" and "45.50" the same price. A number never equals a text
        // such as the market word.
        qint64 x = 0, y = 0;
        const bool ax = COrderRequest::PriceUnits(a, x), by = COrderRequest::PriceUnits(b, y);
        return ax && by ? x == y : !ax && !by && a == b;
    };
    // The first `length` characters of both texts (strncmp).
    const auto samePrefix = [](QByteArrayView a, QByteArrayView b, qsizetype length) {
        // Each length is cut to the size of its own text first, because first() may not ask for
        // more characters than there are.
        return a.first(std::min(a.size(), length)) == b.first(std::min(b.size(), length));
    };
    // The flags below leave out fields that the new book type does not use, so that leftovers in
    // them do not pass for a change. They follow the new entry, not the stored one.
    const bool allOrNone = n.specialTerms == kAllOrNone;
    const bool lotBook =
        n.bookType == kBookRegularLot || (n.bookType == kBookSpecialTerms && !allOrNone);
    // The minimum fill counts in the special terms book, unless the order is all or none, and in
    // both triggered books.
    const bool fillBook = (n.bookType == kBookSpecialTerms && !allOrNone) ||
                          n.bookType == kBookStopLoss || n.bookType == kBookMarketIfTouched;
    // Remarks still showing the placeholder count as unchanged, whatever the stored order holds.
    const QByteArrayView remarks = FieldText(n.remarks);
    constexpr qsizetype kRemarksCompared = 25;
    const QByteArrayView newAccount = FieldText(n.account), savedAccount = FieldText(s.account);

    // Numbers are compared by value, so "050" and "50" are the same quantity. A new field that a
    // modification may change must be added to this expression, or a change to it alone is refused
    // as unchanged.
    const bool same =
        n.bookType == s.bookType && Number(n.quantity) == Number(s.quantity) &&
        samePrice(FieldText(n.price), FieldText(s.price)) &&
        (!lotBook || Number(n.disclosedQuantity) == Number(s.disclosedQuantity)) &&
        samePrefix(FieldText(n.counterParty), FieldText(s.counterParty),
                   FieldText(s.counterParty).size()) &&
        (!fillBook || Number(n.minimumFill) == Number(s.minimumFill)) &&
        samePrice(FieldText(n.triggerPrice), FieldText(s.triggerPrice)) &&
        samePrefix(FieldText(n.goodTillDate), FieldText(s.goodTillDate),
                   FieldText(n.goodTillDate).size()) &&
        samePrefix(FieldText(n.goodTillDays), FieldText(s.goodTillDays),
                   FieldText(n.goodTillDays).size()) &&
        samePrefix(FieldText(n.participant), FieldText(s.participant),
                   FieldText(n.participant).size()) &&
        n.duration == s.duration &&
        (remarks == StringTable::Load(IDS_REMARKS_PLACEHOLDER) ||
         samePrefix(remarks, FieldText(s.remarks), kRemarksCompared)) &&
        n.openClose == s.openClose && n.accountKind == s.accountKind &&
        samePrefix(newAccount, savedAccount, std::min(newAccount.size(), savedAccount.size())) &&
        n.triggerKind == s.triggerKind && n.specialTerms == s.specialTerms &&
        n.priceKind == s.priceKind && n.carriedFlag == s.carriedFlag && n.orderType == s.orderType;
    return same;
}
