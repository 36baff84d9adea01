// Cancelling many orders with one host request, for the order window's quick cancellation and
// the two outstanding-orders windows: the criteria are checked; all instruments are confirmed
// by the user and cancelled at once; one contract is first counted by the host, and cancelled
// when the window calls again after the count came back (the cancel-count switch).

#include "localdb/GlobalHandlerDB.h"
#include "localdb/LocalDB.h"
#include "orders/OrderRequest.h"
#include "orders/OrderSession.h"
#include "platform/win/MessageBox.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "responses/HostTransaction.h"
#include "services/GlobalHandler.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"

namespace {

using StringTable::Load;

// These are user-type codes. A corporate manager must name both a branch and a user before
// cancelling, a branch manager only the user; the other types skip both checks.
constexpr short kCorporateManager = 4;
constexpr short kBranchManager = 5;
// A book type used beside the EntryCode ones. Its contract check is that of the normal market, and
// its question names normal, spread and auction orders together.
constexpr std::int16_t kOrderCancelAllAllBooks = 8;
constexpr std::int16_t kMarketOpen = 1;
constexpr std::int16_t kHighestLevel = 99;
constexpr int kDeclinedMessage = 161; // no text: the user said No
constexpr int kDeclinedField = 3;
constexpr int kOrderCancelAllNormalMarketSlot = 0;
constexpr int kOddLotSlot = 1;
// Eligibility is held as a character, so the comparison is with the digit '0' and not with the
// number zero.
constexpr char kNotEligible = '0';
// Instrument ids whose contracts have no strike or option type.
constexpr std::int16_t kLastCash = 100;
// Together with kLastCash this leaves two id ranges without options: up to 100, and 201 to 1000.
// An id such as 150 or 1001 keeps the strike and option type the user gave.
constexpr std::int16_t kFirstFutures = 201;
constexpr std::int16_t kLastFutures = 1000;

// The result is a view and owns no text, so the record it was taken from has to outlive it.
template <std::size_t N> QByteArrayView OrderCancelAllText(const char (&field)[N]) {
    return FieldText(field);
}

// The match with a prompt is exact, including case, unlike the case-insensitive test
// CancelAllOrders makes for the branch and user.
bool IsPromptOrEmpty(QByteArrayView text, std::initializer_list<std::uint16_t> prompts) {
    if (text.isEmpty()) return true;
    for (const std::uint16_t id : prompts)
        if (text == Load(id)) return true;
    return false;
}

// A contract's market status words: open, and suspended (which order entry refuses).
constexpr std::int16_t kOrderCancelAllOpen = 2;
constexpr std::int16_t kOrderCancelAllSuspended = 3;

// A contract's normal or odd-lot market admits a quick cancellation while it is open or
// suspended: orders resting in a suspended contract may still be cancelled.
bool MarketOpenFor(const ContractRecord& c, int slot) {
    return c.marketTypes[slot].status == kOrderCancelAllOpen ||
           c.marketTypes[slot].status == kOrderCancelAllSuspended;
}

// "All the following ... orders" of the outstanding-orders inquiry for an account kind.
QString AccountLine(const OrderEntryRecord& c, const char* pro) {
    const QByteArrayView account = FieldText(c.accountCriterion);
    // The named client has to be tested first, because the next condition holds for any client
    // criterion and would hide the account number. An account still at its placeholder falls
    // through to the general client wording.
    if (c.accountKind == EntryCode::kClient && account != Load(IDS_ACCOUNT_PLACEHOLDER))
        return QStringLiteral("All the following orders of client ") + ' ' +
               QString::fromLatin1(account) + ' ' + QStringLiteral("will be cancelled");
    if (c.accountKind == EntryCode::kClient)
        return QStringLiteral("All the following client orders will be cancelled");
    if (c.accountKind == EntryCode::kProprietary)
        return QStringLiteral("All the following %1 orders will be cancelled")
            .arg(QLatin1String(pro));
    return QStringLiteral("All the following orders will be cancelled");
}

} // namespace

// An empty result means that there is no question for this window kind or book. CancelAllOrders
// takes that as a No, so a new window kind or book must get its text here before its orders can be
// cancelled across all instruments.
QString COrderRequest::CancelAllQuestion(const OrderEntryRecord& c, int windowKind) {
    // The side stays empty when it is neither buy nor sell, and that emptiness selects the account
    // and book wording further down.
    const QString side = c.side == EntryCode::kBuy    ? QStringLiteral("Buy")
                         : c.side == EntryCode::kSell ? QStringLiteral("Sell")
                                                      : QString();
    switch (windowKind) {
    case kWndOrder:
        return StringTable::LoadString(c.side == EntryCode::kBuy    ? IDS_QC_ALL_BUY
                                       : c.side == EntryCode::kSell ? IDS_QC_ALL_SELL
                                                                    : IDS_QC_ALL);
    case kWndOutstandingOrdersInq: {
        if (!side.isEmpty())
            return c.bookType == kOrderCancelAllAllBooks
                       ? QStringLiteral("All RL/SL/MIT & Spread %1 orders across all "
                                        "instruments will be cancelled")
                             .arg(side)
                       : QStringLiteral("All %1 orders across all instruments will be cancelled")
                             .arg(side);
        const char* books = nullptr;
        // Reached when no side was chosen. The book decides which order kinds are listed, and the
        // account line is put in front of them.
        switch (c.bookType) {
        case kOrderCancelAllAllBooks:
            books = "\n Normal orders. \n Spread orders. \n Auction Orders. \nDo you want to "
                    "continue?";
            break;
        case EntryCode::kBookStopLoss:
            books = "\n Stop loss orders. \nDo you want to continue?";
            break;
        case EntryCode::kBookRegularLot:
            books = "\n Regular Lot orders. \nDo you want to continue?";
            break;
        case EntryCode::kBookAuction:
            books = "\n Auction orders. \nDo you want to continue?";
            break;
        default:
            return QString();
        }
        return AccountLine(c, "pro") + ' ' + QLatin1String(books);
    }
    case kWndSpdOutOrdDetails:
        if (!side.isEmpty())
            return QStringLiteral("All Spread & Normal %1 orders across all instruments will be "
                                  "cancelled")
                .arg(side);
        return AccountLine(c, "PRO") +
               QStringLiteral(" \n Normal orders. \n Spread orders. \nDo you want to continue?");
    default:
        return QString();
    }
}

// The record is taken by value, so the token, level, strike and option type written on the way
// stay out of the caller's criteria. Returns 1 once a request has been posted; the window then
// learns the outcome from the host's reply.
int COrderRequest::CancelAllOrders(OrderEntryRecord c, int windowKind) {
    CHostTransaction* host = GetHostTransaction();
    const auto sameText = [](QByteArrayView text, std::uint16_t id) {
        return text.compare(Load(id), Qt::CaseInsensitive) == 0;
    };
    const short userType = OrderSession::UserType(kMarketCD);
    const QByteArrayView branch = OrderCancelAllText(c.branchCriterion);
    const QByteArrayView user = OrderCancelAllText(c.userCriterion);
    // The placeholder counts as no input, whatever its case, so a manager cannot pass by leaving
    // the prompt in the field.
    if (userType == kCorporateManager &&
        (branch.isEmpty() || sameText(branch, IDS_QC_BRANCH_EMPTY)))
        return Refuse(IDS_QC_BRANCH_REQUIRED, ErrorFieldCode::kBranchCriterion);
    if ((userType == kCorporateManager || userType == kBranchManager) &&
        (user.isEmpty() || sameText(user, IDS_QC_USER_EMPTY)))
        return Refuse(IDS_QC_USER_REQUIRED, ErrorFieldCode::kUserCriterion);

    // All instruments leave every contract field at its prompt; one contract names at least
    // its instrument, symbol and (but in the auction book) expiry. Either expiry prompt names
    // no expiry.
    const bool auction = c.bookType == EntryCode::kBookAuction;
    const std::initializer_list<std::uint16_t> expiryPrompts = {IDS_DATE_PLACEHOLDER,
                                                                IDS_QC_EXPIRY_EMPTY};
    const QByteArrayView instrument = OrderCancelAllText(c.instrument);
    const QByteArrayView symbol = OrderCancelAllText(c.symbol);
    const QByteArrayView expiry = OrderCancelAllText(c.expiry);
    bool allInstruments = false;
    // With the instrument at its prompt, each other contract field looked at must be at its prompt
    // too. A symbol typed without an instrument is therefore refused instead of being widened to
    // all instruments.
    if (instrument == Load(IDS_QC_INSTRUMENT_EMPTY)) {
        allInstruments = symbol == Load(IDS_QC_SYMBOL_EMPTY) &&
                         (auction || IsPromptOrEmpty(expiry, expiryPrompts)) &&
                         OrderCancelAllText(c.strike) == Load(IDS_QC_STRIKE_EMPTY) &&
                         OrderCancelAllText(c.optionType) == Load(IDS_QC_OPTION_EMPTY);
        if (!allInstruments) return Refuse(IDS_ORDER_CONTRACT_INVALID, ErrorFieldCode::kInstrument);
    } else if (instrument.isEmpty() || IsPromptOrEmpty(symbol, {IDS_QC_SYMBOL_EMPTY}) ||
               (!auction && IsPromptOrEmpty(expiry, expiryPrompts))) {
        return Refuse(IDS_ORDER_CONTRACT_INVALID, ErrorFieldCode::kInstrument);
    }
    // This is the odd-lot status of the whole market. For a single contract, TakeCriteriaContract
    // goes on to check the contract's own odd-lot slot.
    if (c.bookType == EntryCode::kBookOddLot &&
        OrderSession::OddLotMarketStatus(kMarketCD) != kMarketOpen)
        return Refuse(IDS_QC_NOT_OPEN, ErrorFieldCode::kMarket);

    int posted = 0;
    if (allInstruments) {
        // No contract is looked up on this path, so -1 goes out in place of a contract's token.
        c.token = -1;
        const QString question = CancelAllQuestion(c, windowKind);
        // The empty question is tested first, so no blank message box appears and the request is
        // refused just as after a No.
        const bool yes = !question.isEmpty() &&
                         win::MessageBox(0, question, QStringLiteral("ZOVA-CDS"),
                                         win::MB_YESNO | win::MB_ICONQUESTION) == win::IDYES;
        if (!yes) return Refuse(kDeclinedMessage, kDeclinedField);
        posted = host->SendQuickCancelRequest(c);
    } else {
        // The contract is looked up on the counting call and again on the cancelling call, so its
        // market status is tested anew before the cancellation goes out. On false the reason has
        // already been set through Fail.
        if (!TakeCriteriaContract(c)) return 0;
        // With the switch off the host is asked for a count; with it on, the same criteria go out
        // as the cancellation itself.
        posted = host->CancelCountSwitch() ? host->SendQuickCancelRequest(c)
                                           : host->SendCancelCountRequest(c);
    }
    if (!posted) {
        win::MessageBox(0, StringTable::LoadString(IDS_COMMUNICATIONS_FAILED),
                        QStringLiteral("ZOVA-CDS"), win::MB_OK);
        return 0;
    }
    // Fail serves here to leave the "sending" text for the window, not to report an error. Its
    // result is dropped and the method still returns 1.
    Fail(IDS_QC_SENDING, ErrorFieldCode::kInstrument);
    return 1;
}

// Completes the criteria with the token and level of the one contract they name. The instrument
// comes first because its id decides whether strike and option type count. When a later check
// fails the record may already be changed, so it must not be sent after a false.
bool COrderRequest::TakeCriteriaContract(OrderEntryRecord& c) {
    const bool auction = c.bookType == EntryCode::kBookAuction;
    InstrumentName name{};
    SetFieldText(name.name, OrderCancelAllText(c.instrument));
    InstrumentRecord instrument{};
    if (!gLocalDB || gLocalDB->GetInstrumentInfo(name, &instrument) != 0)
        return Fail(IDS_ORDER_CONTRACT_INVALID, ErrorFieldCode::kInstrument);
    const std::int16_t id = instrument.instrumentId;
    const bool noOptions = id <= kLastCash || (id >= kFirstFutures && id <= kLastFutures);
    if (noOptions) {
        // These go into the record itself, not just the key, so the request carries them as well.
        // They must be set before the key is filled, since the key copies its option type from the
        // record.
        SetFieldText(c.strike, "-1");
        SetFieldText(c.optionType, "XX");
    }
    ContractKey key{};
    SetFieldText(key.instrumentName, OrderCancelAllText(c.instrument));
    SetFieldText(key.symbol, OrderCancelAllText(c.symbol));
    // The series identifies a contract only in the auction book, where expiry and strike are both
    // -1. In the other books "XX" stands in and the expiry is parsed from its text.
    SetFieldText(key.series, auction ? OrderCancelAllText(c.series) : QByteArrayView("XX"));
    // The view need not end in a null character, so it is copied into a byte array before being
    // passed on as a C string.
    key.expiryDate = auction ? -1
                             : std::int32_t(gHandler.ParseExpiryDate(
                                   OrderCancelAllText(c.expiry).toByteArray().constData()));
    key.strikePrice =
        auction || noOptions ? -1 : CHostTransaction::ImpliedUnits(OrderCancelAllText(c.strike));
    SetFieldText(key.optionType, OrderCancelAllText(c.optionType));
    // The search is made with level 99; the level kept in the criteria is that of the contract
    // found.
    key.caLevel = kHighestLevel;
    ContractRecord contract{};
    if (gLocalDB->GetSecRecordByDescriptor(key, &contract, kMarketCD) != 0)
        return Fail(IDS_ORDER_CONTRACT_INVALID, ErrorFieldCode::kMarket);
    c.token = contract.token;
    c.level = contract.caLevel;
    switch (c.bookType) {
    // These books all trade in the normal market slot: the contract must be eligible there first,
    // and then open or suspended.
    case EntryCode::kBookRegularLot:
    case EntryCode::kBookSpecialTerms:
    case EntryCode::kBookStopLoss:
    case EntryCode::kBookNegotiated:
    case kOrderCancelAllAllBooks:
    case EntryCode::kBookMarketIfTouched:
        if (contract.marketTypes[kOrderCancelAllNormalMarketSlot].eligibility == kNotEligible)
            return Fail(IDS_ORDER_CONTRACT_NOT_NORMAL, ErrorFieldCode::kInstrument);
        if (!MarketOpenFor(contract, kOrderCancelAllNormalMarketSlot))
            return Fail(IDS_QC_NOT_OPEN, ErrorFieldCode::kInstrument);
        break;
    case EntryCode::kBookOddLot:
        if (contract.marketTypes[kOddLotSlot].eligibility == kNotEligible)
            return Fail(IDS_QC_NOT_ODD_LOT, ErrorFieldCode::kInstrument);
        if (!MarketOpenFor(contract, kOddLotSlot))
            return Fail(IDS_QC_NOT_OPEN, ErrorFieldCode::kInstrument);
        break;
    // Other books, the auction book among them, need no more than an existing contract.
    default:
        break;
    }
    return true;
}
