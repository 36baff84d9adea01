// The order requests of the order windows and the close-out order dialog: one 240-byte order
// message built from the entry the window validated, numbered and posted to the currency-
// derivatives interactive network window.

#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "responses/HostTransaction.h"
#include "responses/OrderEntryRecord.h"
#include "responses/OrderMessages.h"
#include "services/GlobalHandler.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace {

// The entry's codes (OrderEntryRecord) the requests read.
constexpr int16_t kOrderRequestsModification = 3;
constexpr int16_t kOrderRequestsCancellation = 4;
constexpr int16_t kRegularLot = 1;
constexpr int16_t kSpecialTerms = 2;
constexpr int16_t kOrderRequestsStopLoss = 3;
constexpr int16_t kOrderRequestsNegotiated = 4;
constexpr int16_t kOrderRequestsAuction = 7;
constexpr int16_t kOrderRequestsMarketIfTouched = 10;
constexpr int16_t kOrderRequestsProprietary = 1;
constexpr int16_t kOrderRequestsClient = 2;
constexpr int16_t kOrderRequestsDay = 1;
constexpr int16_t kOrderRequestsIoc = 2;
constexpr int16_t kOrderRequestsGtc = 3;
constexpr int16_t kGoodTillDate = 4;
constexpr int16_t kGoodForDays = 5;
constexpr int16_t kTriggerMarketIfTouched = 3;
constexpr int16_t kTriggerStopLoss = 4;
constexpr int16_t kOrderRequestsAllOrNone = 1;
constexpr int16_t kOrderRequestsMinimumFill = 2;

// The wire's own codes.
constexpr int16_t kMarketOrderType = 2;
// The wire numbers these two the other way round from the entry: a client is 2 in the entry and 1
// on the wire, proprietary 1 in the entry and 2 on the wire. The entry's code must therefore be
// translated, not copied.
constexpr int16_t kOrderRequestsWireClient = 1;
constexpr int16_t kOrderRequestsWireProprietary = 2;
// BuildOrderRequest leaves the sequence number zero; the senders pass this offset along so that
// the posting step can find the field in a plain run of bytes.
constexpr int kSequenceAt = offsetof(OrderMessage, lSequenceNumber);
constexpr char kRequestMarker = 'P';
constexpr char kAuctionOpenClose = 'O';

// What the order window's empty fields show.
constexpr char kEmptyPrice[] = "000";
// Compared as a prefix of the upper-cased account, so it must stay in capitals.
constexpr char kEmptyAccount[] = "ACCOUNT";
constexpr char kEmptyParticipant[] = "PARTICIPANT";
constexpr char kEmptyStrike[] = "Strike";
constexpr char kClientAccount[] = "CLI";
constexpr char kMarketPriceText[] = "MARKET";

// The code and the book type sent of an entry's book type; code 0 for none.
struct BookRoute {
    int16_t entryBook;
    int16_t code;
    int16_t sentBook;
};
// Entry book 10 is the one row whose sent book differs from the entry's: it travels as a stop-loss
// order of book 3, and the trigger flag set later tells the two apart. A book with no row here,
// such as 6, cannot be sent.
constexpr BookRoute kBookRoutes[] = {
    {kRegularLot, TransCode::RegularLotOrder, kRegularLot},
    {kSpecialTerms, TransCode::SpecialTermsOrder, kSpecialTerms},
    {kOrderRequestsStopLoss, TransCode::StopLossOrder, kOrderRequestsStopLoss},
    {kOrderRequestsNegotiated, TransCode::NegotiatedOrder, kOrderRequestsNegotiated},
    {5, TransCode::OddLotOrder, 5},
    {kOrderRequestsAuction, TransCode::AuctionOrder, kOrderRequestsAuction},
    {kOrderRequestsMarketIfTouched, TransCode::StopLossOrder, kOrderRequestsStopLoss},
};

// The pointer leads into the constant table, so it stays valid; null means that the book has no
// route and the request must be refused.
const BookRoute* RouteOf(int16_t book) {
    for (const BookRoute& r : kBookRoutes)
        if (r.entryBook == book) return &r;
    return nullptr;
}

// Numbers of the body travel most-significant byte first. They are assigned, never bound to a
// reference: a packed message's fields lie at any address.
int16_t Wire16(int16_t value) {
    return ToWire(value);
}
int32_t Wire32(int32_t value) {
    return ToWire(value);
}

// A field's text with a NUL after it, for the operations that read C texts.
template <std::size_t N> QByteArray Terminated(const char (&field)[N]) {
    // The result owns its bytes. Where constData() is taken from the temporary, the pointer holds
    // until the end of that full expression, so it may be passed to a call but not kept.
    return FieldText(field).toByteArray();
}

bool SameText(QByteArrayView a, const char* b) {
    return a.compare(QByteArrayView(b), Qt::CaseInsensitive) == 0;
}

} // namespace

// The conversion works on a copy, so that when it refuses the text, the original can still be read
// as a plain number. Converted digits are read in 64 bits and clamped: 3000000000 becomes
// 2147483647 instead of wrapping to a negative price. Digits that cannot be read give 0.
int32_t CHostTransaction::ImpliedUnits(QByteArrayView text) {
    QByteArray digits = text.toByteArray();
    if (!gHandler.ToImpliedDecimalText(digits)) return TextNumber(text);
    bool ok = false;
    const qint64 units = digits.toLongLong(&ok);
    return ok ? int32_t(std::clamp<qint64>(units, INT32_MIN, INT32_MAX)) : 0;
}

// An untouched field, or any text starting with "account" in any case, is sent as "CLI"; other
// accounts go in capitals. An empty text stays empty.
QByteArray CHostTransaction::SentClientAccount(QByteArrayView account) {
    const QByteArray upper = account.toByteArray().toUpper();
    return upper.startsWith(kEmptyAccount) ? QByteArray(kClientAccount) : upper;
}

// Returns 1 with the message complete except for its sequence number, or 0 when the entry cannot
// be sent. After a 0 the message may be untouched or half filled, so the callers must not post it.
int CHostTransaction::BuildOrderRequest(OrderRequestKind kind, const OrderEntryRecord& e,
                                        const OrderEntryRecord* stored,
                                        QByteArrayView closeOutBroker, OrderMessage& m) const {
    const bool auction = kind == OrderRequestKind::Auction;
    const bool closeOut = kind == OrderRequestKind::CloseOut;
    // True for auction changes as well, although their transaction code stays that of the auction
    // book. It selects the stored order as the source of the order's identity further down.
    const bool change =
        !closeOut && stored &&
        (e.operation == kOrderRequestsModification || e.operation == kOrderRequestsCancellation);
    const HostSession session = Session();

    const BookRoute* route = RouteOf(auction ? kOrderRequestsAuction : e.bookType);
    // A close-out is accepted for the regular lot alone; this and the missing route are refused
    // before the message is touched.
    if (!route || (closeOut && e.bookType != kRegularLot)) return 0;
    if (auction && route->entryBook != kOrderRequestsAuction) return 0;

    // The callers pass an uninitialised message. Clearing it first makes zero the value of
    // whatever is skipped below, such as the order number of a new order, so nothing may be
    // written before this.
    std::memset(&m, 0, sizeof m);
    // A modification or cancellation replaces the book's own code, so the book is then told by
    // iBookType alone. Auction orders keep theirs for each operation.
    int16_t code = route->code;
    if (!auction && !closeOut && e.operation == kOrderRequestsModification)
        code = TransCode::OrderModification;
    if (!auction && !closeOut && e.operation == kOrderRequestsCancellation)
        code = TransCode::OrderCancellation;
    // The header stays in local byte order, which is why these assignments do not go through
    // Wire16 as the body's do.
    m.header.transCode = code;
    m.header.errorCode = 0;
    m.header.length = int16_t(sizeof m);
    const QByteArrayView symbol = FieldText(e.symbol);
    // A symbol shorter than two characters is filled with blanks, so the index never passes the
    // end of the view.
    m.header.twoChars[0] = symbol.size() > 0 ? symbol[0] : ' ';
    m.header.twoChars[1] = symbol.size() > 1 ? symbol[1] : ' ';
    // The close-out carries the user's id here, in local order, while its trader id in the body
    // goes as zero.
    if (closeOut) std::memcpy(&m.header.reserved1, &session.userId, sizeof session.userId);

    // Contract.
    m.lToken = Wire32(e.token);
    SetPaddedText(m.contract.instrument, FieldText(e.instrument));
    SetPaddedText(m.contract.symbol, symbol);
    const QByteArrayView strikeText = FieldText(e.strike);
    // Any of the three forms means a future: "-1", an empty field, or the window's untouched
    // "Strike". The option type then goes as "XX" and the strike as -1.
    const bool future =
        strikeText == "-1" || strikeText.isEmpty() || strikeText == QByteArrayView(kEmptyStrike);
    SetPaddedText(m.contract.optionType, future ? QByteArrayView("XX") : FieldText(e.optionType));
    if (auction) {
        // The auction book names no expiry, and its strike is the text's whole number.
        m.contract.expiry = Wire32(int32_t(-1));
        m.contract.strike = Wire32(future ? int32_t(-1) : FieldNumber(e.strike));
    } else {
        m.contract.expiry =
            Wire32(int32_t(gHandler.ParseExpiryDate(Terminated(e.expiry).constData())));
        // The -1 of a future is sent as it is, not through ImpliedUnits, which is meant for prices
        // with implied decimals.
        m.contract.strike = Wire32(future ? int32_t(-1) : ImpliedUnits(FieldText(e.strike)));
    }
    m.contract.caLevel = Wire16(e.level);
    SetPaddedText(m.cOpBrokerId, e.bookType == kOrderRequestsNegotiated && !auction
                                     ? FieldText(e.counterParty)
                                     : QByteArrayView());
    const QByteArrayView priceText = FieldText(e.price);
    // Decided by the price text, in any case of letters, and not by priceKind, which governs the
    // price and the flag bytes.
    m.iOrderType = Wire16(SameText(priceText, kMarketPriceText) ? kMarketOrderType : int16_t(0));
    if (session.batchSending) m.iReasonCode = Wire16(1);

    // Account, book and side.
    if (e.accountKind == kOrderRequestsClient) {
        SetPaddedText(m.cAccount, SentClientAccount(FieldText(e.account)));
    } else if (e.accountKind == kOrderRequestsProprietary) {
        // A proprietary order has the member's own id in place of an account; a close-out gives
        // the participant instead.
        SetPaddedText(m.cAccount,
                      closeOut ? FieldText(e.participant) : FieldText(session.brokerId));
    } else {
        SetPaddedText(m.cAccount, {});
    }
    m.iBookType = Wire16(route->sentBook);
    // A side other than 1 or 2 goes as 0.
    m.iBuySell = Wire16(e.side == 1 || e.side == 2 ? e.side : int16_t(0));

    // Quantities.
    const int32_t quantity = FieldNumber(e.quantity);
    // Other books, and special terms with all or none, send a disclosed quantity of 0 whatever the
    // entry holds.
    const bool disclosedSent =
        !auction && (e.bookType == kRegularLot ||
                     (e.bookType == kSpecialTerms && e.specialTerms != kOrderRequestsAllOrNone));
    const int32_t disclosed = disclosedSent ? FieldNumber(e.disclosedQuantity) : 0;
    m.lDisclosedVol = Wire32(disclosed);
    m.lDisclosedVolRemaining = Wire32(disclosed);
    m.lTotalVolRemaining = Wire32(quantity);
    const bool secondQuantity =
        e.operation == kOrderRequestsCancellation && !FieldText(e.secondQuantity).isEmpty();
    // A cancellation may carry two quantities: with quantity 40 and second quantity 100, the
    // remaining volume goes as 40 and the volume as 100. Otherwise both are the entry's quantity.
    m.lVolume = Wire32(secondQuantity && !closeOut ? FieldNumber(e.secondQuantity) : quantity);

    // Prices.
    const bool emptyPrice = priceText == QByteArrayView(kEmptyPrice);
    // The order of the tests matters. A market or at-the-open price goes as 0 unless the field
    // still shows exactly "000". A stop-loss or market-if-touched order with "000" takes its
    // trigger as its price, so a trigger of 45.5 is sent in both fields. The rest send the price
    // as typed.
    int32_t price = 0;
    if (auction) {
        price = ImpliedUnits(FieldText(e.price));
    } else if ((e.priceKind == 'M' || e.priceKind == 'A') && !emptyPrice) {
        price = 0;
    } else if ((e.bookType == kOrderRequestsStopLoss ||
                e.bookType == kOrderRequestsMarketIfTouched) &&
               emptyPrice) {
        price = ImpliedUnits(FieldText(e.triggerPrice));
    } else {
        price = ImpliedUnits(FieldText(e.price));
    }
    m.lPrice = Wire32(price);
    m.lTriggerPrice = Wire32(ImpliedUnits(FieldText(e.triggerPrice)));

    // Good-till value: the auction number of an auction order, the date or the days of the
    // durations that carry one.
    if (auction) {
        m.lGoodTill = Wire32(FieldNumber(e.auctionNumber));
    } else if (!closeOut && e.duration == kGoodTillDate) {
        QByteArray date;
        // A date that does not validate refuses the whole order; the validated text, not the
        // entry's, is what gets converted.
        if (!gHandler.ValidateDateText(Terminated(e.goodTillDate).constData(), date, true))
            return 0;
        m.lGoodTill = Wire32(
            int32_t(gHandler.DateTimeToHostTime(nullptr, date.constData(), nullptr, nullptr)));
    } else if (!closeOut && e.duration == kGoodForDays) {
        m.lGoodTill = Wire32(FieldNumber(e.goodTillDays));
    }
    // All or none is expressed as a minimum fill of the full quantity: an order for 500 sends 500.
    if (!closeOut && e.specialTerms == kOrderRequestsMinimumFill)
        m.lMinFillQty = Wire32(FieldNumber(e.minimumFill));
    else if (!closeOut && e.specialTerms == kOrderRequestsAllOrNone)
        m.lMinFillQty = Wire32(quantity);

    // The two flag bytes (not byte-swapped).
    uint8_t terms0 = 0;
    uint8_t terms1 = 0;
    if (e.priceKind == 'A') terms0 |= OrderTerms::kAtTheOpen;
    // Uses the same "000" test as the price above, so the market flag and a price forced to 0 go
    // together.
    if (e.priceKind == 'M' && !emptyPrice) terms0 |= OrderTerms::kMarket;
    // Good-till-date and good-for-days set no duration bit; lGoodTill carries them. Day and
    // immediate-or-cancel are the durations a close-out can express.
    if (e.duration == kOrderRequestsDay) terms0 |= OrderTerms::kDay;
    if (e.duration == kOrderRequestsIoc) terms0 |= OrderTerms::kIoc;
    if (!closeOut) {
        if (e.duration == kOrderRequestsGtc) terms0 |= OrderTerms::kGtc;
        if (e.triggerKind == kTriggerStopLoss) terms0 |= OrderTerms::kStopLoss;
        if (e.triggerKind == kTriggerMarketIfTouched) terms0 |= OrderTerms::kMarketIfTouched;
        if (e.specialTerms == kOrderRequestsAllOrNone) terms0 |= OrderTerms::kAllOrNone;
        // Special terms always raise the bit, while the two trigger books raise it for a nonzero
        // minimum only.
        if (e.specialTerms == kOrderRequestsMinimumFill &&
            (e.bookType == kSpecialTerms || ((e.bookType == kOrderRequestsStopLoss ||
                                              e.bookType == kOrderRequestsMarketIfTouched) &&
                                             FieldNumber(e.minimumFill) != 0)))
            terms1 |= OrderTerms::kMinimumFill;
        // Set for auction modifications too, where the transaction code does not show the
        // operation.
        if (e.operation == kOrderRequestsModification) terms1 |= OrderTerms::kModification;
    }
    // A change repeats the flag of the order as stored, so the entry's value has no effect on it.
    const int16_t yesNo = change ? stored->yesNoFlag : e.yesNoFlag;
    if (yesNo == 1) terms1 |= OrderTerms::kYes;
    m.terms[0] = terms0;
    m.terms[1] = terms1;

    // Who sends it.
    const QByteArrayView broker = FieldText(session.brokerId);
    if (closeOut) {
        m.iBranchId = Wire16(int16_t(0));
        m.lTraderId = Wire32(int32_t(0));
        // The length is capped by the view's own size, because first() must not be asked for more
        // than there is.
        SetPaddedText(m.cBrokerId,
                      closeOutBroker.first(std::min<qsizetype>(5, closeOutBroker.size())));
    } else {
        // The host's values are returned from the stored order, and the branch and trader are
        // those of the order being changed, which need not be the session's.
        if (change) {
            m.dOrderNumber = ToWire(stored->orderNumber);
            m.lEntryDateTime = Wire32(stored->carried[0]);
            m.lLastModified = Wire32(stored->carried[1]);
            m.lVolFilledToday = Wire32(stored->carried[2]);
            m.iBranchId = Wire16(int16_t(FieldNumber(stored->branchCriterion)));
            m.lTraderId = Wire32(FieldNumber(stored->userCriterion));
        } else {
            m.iBranchId = Wire16(session.branchId);
            m.lTraderId = Wire32(session.userId);
        }
        SetPaddedText(m.cBrokerId, broker);
        // Must follow the assignments above, since it overrides them for new orders and changes
        // alike: branch 0 and a blank broker, with the trader id kept.
        if (session.logonKind != 0) {
            m.iBranchId = Wire16(int16_t(0));
            SetPaddedText(m.cBrokerId, {});
        }
    }

    // Auction values carried from the stored order and the session.
    if (auction) {
        m.cAuctionByte = e.auctionByte;
        m.iAuctionTime1 =
            Wire16(int16_t(gHandler.TimeTextToMinutes(Terminated(e.auctionTime1).constData())));
        m.iAuctionTime2 =
            Wire16(int16_t(gHandler.TimeTextToMinutes(Terminated(e.auctionTime2).constData())));
        m.cSignOnFlag = char(session.signOnFlag & 0xFF);
    }
    m.cOpenClose = auction ? kAuctionOpenClose : e.openClose;
    const QByteArrayView participant = FieldText(e.participant);
    // Here the whole text must equal the placeholder, unlike the account, where a prefix is
    // enough.
    SetPaddedText(m.cParticipant,
                  SameText(participant, kEmptyParticipant) ? QByteArrayView() : participant);
    // Any kind other than client goes as proprietary, including one for which the account was left
    // blank.
    m.iProClient = Wire16(e.accountKind == kOrderRequestsClient ? kOrderRequestsWireClient
                                                                : kOrderRequestsWireProprietary);
    m.iMarketWord = Wire16(auction ? e.marketWord : session.marketWord);
    if (!closeOut) {
        uint8_t flags = 0;
        // Order type 3 raises both bits, 1 the first and 2 the second; another value raises
        // neither.
        if (e.orderType == 1 || e.orderType == 3) flags |= OrderFlags::kCol;
        if (e.orderType == 2 || e.orderType == 3) flags |= OrderFlags::kBoc;
        if (session.selfTradePrevention & 0x01) flags |= OrderFlags::kSelfTradePrevention;
        m.cOrderFlags = flags;
    }
    m.cMarker = kRequestMarker;
    return 1;
}

// Returns 0 without posting when the entry is refused, otherwise the result of the posting. The
// stored order may be null for a new order, but a change needs it for its order number.
int CHostTransaction::SendOrderRequest(OrderEntryRecord entry, const OrderEntryRecord* stored) {
    OrderMessage m;
    if (!BuildOrderRequest(OrderRequestKind::Regular, entry, stored, {}, m)) return 0;
    return PostOrderRequest(reinterpret_cast<char*>(&m), int(sizeof m), kSequenceAt);
}

// The entry's own book type is disregarded here: the auction book is used for the route and the
// message.
int CHostTransaction::SendAuctionOrderRequest(OrderEntryRecord entry,
                                              const OrderEntryRecord* stored) {
    OrderMessage m;
    if (!BuildOrderRequest(OrderRequestKind::Auction, entry, stored, {}, m)) return 0;
    return PostOrderRequest(reinterpret_cast<char*>(&m), int(sizeof m), kSequenceAt);
}

// No stored order is passed, as a close-out is always built as a new order, under the given broker
// and not the session's.
int CHostTransaction::SendCloseOutOrder(OrderEntryRecord entry, QByteArrayView broker) {
    OrderMessage m;
    if (!BuildOrderRequest(OrderRequestKind::CloseOut, entry, nullptr, broker, m)) return 0;
    return PostOrderRequest(reinterpret_cast<char*>(&m), int(sizeof m), kSequenceAt);
}
