// Spread, two-leg and three-leg orders: the request to the host, and the record of each state the
// host reports.

#include "localdb/LocalDB.h"
#include "protocol/FieldText.h"
#include "responses/HostTransaction.h"
#include "services/GlobalHandler.h"
#include "services/GlobalHandlerCodes.h"

#include <algorithm>
#include <cstring>

namespace {

// Carries spread, two-leg and three-leg orders in both directions. SendSpreadOrderRequest turns
// the caller's request and the current session into one wire message and posts it. On the way
// back, StoreSpreadOrder reads an answer, has BuildSpreadOrderRecord turn it into a record, and
// uses the transaction code to choose the status and the rule by which the record joins the states
// already stored. The current record in the local database is the shared state: later states take
// their entry time from it. StoreSpreadOrder may also edit the message bytes, so a caller that
// goes on to use them must read them again.
constexpr int16_t kSpreadOrdersSlot = 1; // the currency-derivatives database
constexpr int kSpreadOrdersBuy = 1;

namespace Code {
constexpr int16_t kNewSpread = 2100;
constexpr int16_t kNewTwoLeg = 2102;
constexpr int16_t kNewThreeLeg = 2104;
constexpr int16_t kCancel = 2106;
// Cancelling and modifying have one code for the three kinds of order, while a new order has a
// code per kind.
constexpr int16_t kModify = 2118;
// The host's answers.
constexpr int16_t kConfirmedFirst = 2124;
constexpr int16_t kConfirmedLast = 2126;
constexpr int16_t kCancelledFirst = 2130;
constexpr int16_t kCancelledLast = 2132;
// Stands between the cancelled range and the modified code and is matched alone, so 2134 and 2135
// get no stored state here.
constexpr int16_t kModRejected = 2133;
constexpr int16_t kModified = 2136;
constexpr int16_t kRejectedFirst = 2154;
constexpr int16_t kRejectedLast = 2156;
constexpr int16_t kSystemCancelled = 9004;
} // namespace Code

namespace Op {
// The operation is compared with cancel and modify alone, so any other value builds a new order.
constexpr int16_t kNew = 0;
constexpr int16_t kCancel = 1;
constexpr int16_t kModify = 2;
} // namespace Op

// Both ends belong to the range: In(2126, 2124, 2126) is true.
bool In(int16_t code, int16_t first, int16_t last) {
    return code >= first && code <= last;
}

// The number of legs a code's record carries: codes run in threes (spread, two-leg, three-leg)
// from 2124 to 2138 and from 2154 to 2156.
int16_t LegsOf(int16_t code) {
    // Code 2131 gives (2131 - 2124) % 3 + 1 = 7 % 3 + 1 = 2 legs; 2136 gives 12 % 3 + 1 = 1.
    if (In(code, 2124, 2138)) return int16_t((code - 2124) % 3 + 1);
    if (In(code, Code::kRejectedFirst, Code::kRejectedLast))
        return int16_t(code - Code::kRejectedFirst + 1);
    // Codes outside both runs, such as 9004, give 0; StoreSpreadOrder then sets the leg count of a
    // system cancellation itself.
    return 0;
}

// The market mark is tested first, so an order marked both market and at the open is recorded as
// '2'.
char PriceKind(uint8_t terms) {
    return (terms & OrderTerms::kMarket) ? '2' : (terms & OrderTerms::kAtTheOpen) ? '1' : '0';
}

// A leg's contract, quantities, price and marks from its place in the message.
template <class Block>
void FillLeg(const Block& b, char (&instrument)[7], char (&symbol)[11], SpdOrderLeg& leg,
             bool allOrNone) {
    // Text is trimmed of its padding and numbers are brought out of wire order here, so the record
    // holds host values throughout.
    SetFieldText(instrument, TrimmedFieldText(b.contract.instrument));
    SetFieldText(symbol, TrimmedFieldText(b.contract.symbol));
    leg.lExpiryDate = FromWire(b.contract.expiry);
    leg.lStrikePrice = FromWire(b.contract.strike);
    SetFieldText(leg.cOptionType, TrimmedFieldText(b.contract.optionType));
    leg.iCALevel = FromWire(b.contract.caLevel);
    leg.lDisclosedVol = FromWire(b.lDisclosedVol);
    leg.lDisclosedVolRemaining = FromWire(b.lDisclosedVolRemaining);
    leg.lTotalVolRemaining = FromWire(b.lTotalVolRemaining);
    leg.lVolume = FromWire(b.lVolume);
    leg.lVolFilledToday = FromWire(b.lVolFilledToday);
    leg.iBuySell = FromWire(b.iBuySell);
    // The sign depends on the side, so iBuySell must be filled on the line before this one.
    leg.lPrice = gHandler.SignedPrice(FromWire(b.lPrice), leg.iBuySell == kSpreadOrdersBuy);
    // An all-or-none order leaves the minimum fill at the zero the cleared record starts with,
    // whatever the message says.
    if (!allOrNone) leg.lMinFillQty = FromWire(b.lMinFillQty);
    leg.cOpenClose = b.cOpenClose;
    leg.cCoverUncover = 'U';
    leg.cFlag = b.cMarker;
    leg.cPriceKind = PriceKind(b.terms[0]);
}

// Blank-padded text into a message field.
template <std::size_t N> void PutText(char (&field)[N], QByteArrayView text) {
    // The whole field is blanked first, so short text ends in blanks. Text longer than N is cut,
    // and text that fills the field leaves no room for a terminating zero: these fields are read
    // by length.
    std::memset(field, ' ', N);
    // An empty view may have a null data pointer, which must not reach memcpy.
    if (!text.isEmpty())
        std::memcpy(field, text.data(), std::min<std::size_t>(N, std::size_t(text.size())));
}

void PutContract(WireContract& c, const SpreadRequestLeg& leg) {
    PutText(c.instrument, leg.instrument);
    PutText(c.symbol, leg.symbol);
    c.expiry = ToWire(leg.expiry);
    c.strike = ToWire(leg.strike);
    // A strike of -1 marks a contract without a strike, and its option type is sent as XX whatever
    // the request holds. The message texts leave out both values when they meet them.
    PutText(c.optionType, leg.strike == -1 ? QByteArrayView("XX") : QByteArrayView(leg.optionType));
    c.caLevel = ToWire(leg.caLevel);
}

} // namespace

// --- the record ---

void CHostTransaction::BuildSpreadOrderRecord(const SpreadOrderMessage& m, int16_t code,
                                              SpreadOrderRecord& r) {
    // What belongs to the order as a whole, such as account, book type, terms and times, is read
    // from the first leg's block; the other two blocks supply their own leg and nothing more.
    const OrderMessage& o = m.leg1;
    const uint8_t terms = o.terms[0];
    const bool allOrNone = terms & OrderTerms::kAllOrNone;
    const int16_t bookType = FromWire(o.iBookType);
    // Clearing comes before any field is set, because several fields below are filled under a
    // condition and otherwise keep their initial value.
    r = {};
    r.iNumLegs = LegsOf(code);
    r.dOrderNumber = FromWire(o.dOrderNumber);
    FillLeg(o, r.cLeg1Instrument, r.cLeg1Symbol, r.leg1, allOrNone);
    FillLeg(m.leg2, r.cLeg2Instrument, r.cLeg2Symbol, r.leg2, allOrNone);
    FillLeg(m.leg3, r.cLeg3Instrument, r.cLeg3Symbol, r.leg3, allOrNone);
    if (bookType == BookType::StopLoss)
        r.leg1.lTriggerPrice =
            gHandler.SignedPrice(FromWire(o.lTriggerPrice), r.leg1.iBuySell == kSpreadOrdersBuy);
    // The difference takes its sign from the second leg's side, not the first's, so both legs must
    // be filled before this line. The message text names a spread as bought or sold by the same
    // leg.
    r.lPriceDifference =
        gHandler.SignedPrice(FromWire(m.lPriceDifference), r.leg2.iBuySell == kSpreadOrdersBuy);
    SetFieldText(r.cBrokerId, TrimmedFieldText(o.cBrokerId));
    r.iBranchId = FromWire(o.iBranchId);
    r.iProClient = FromWire(o.iProClient);
    SetFieldText(r.cAccountNumber, TrimmedFieldText(o.cAccount));
    SetFieldText(r.cParticipant, TrimmedFieldText(o.cParticipant));
    r.cInitiatedByControl = (o.terms[1] & OrderTerms::kYes) ? 'Y' : 'N';
    r.iBookType = bookType;
    r.iMarketType = int16_t(gHandler.MarketTypeOfBookType(bookType));
    r.lLastModified = FromWire(o.lLastModified);
    SetFieldText(r.cOERemarks, TrimmedFieldText(o.cRemarks));
    r.iSettlementPeriod = FromWire(o.iMarketWord);
    // The order of these two tests matters: a minimum-fill mark overwrites the '1' of all-or-none
    // with '0'. A stop-loss order that is all-or-none, without that mark, keeps '1'.
    if (allOrNone) r.cFillCondition = '1';
    if ((o.terms[1] & OrderTerms::kMinimumFill) || (bookType == BookType::StopLoss && !allOrNone))
        r.cFillCondition = '0';
    // IOC wins over DAY: with both marks set, DAY is removed here and the duration becomes '1'
    // rather than '0'. An order with none of the three marks gets '3'.
    const uint8_t duration = (terms & OrderTerms::kIoc) ? terms & ~OrderTerms::kDay : terms;
    r.cDuration = (duration & OrderTerms::kDay)   ? '0'
                  : (duration & OrderTerms::kIoc) ? '1'
                  : (duration & OrderTerms::kGtc) ? '2'
                                                  : '3';
    r.iColFlag = (o.cOrderFlags & OrderFlags::kCol) ? 1 : 0;

    // Times: an entry carries its own; a later state keeps the order's first entry time.
    const int32_t entered = FromWire(o.lEntryDateTime);
    // For a confirmation or an order error the message's entry time serves as both times, and the
    // database isn't asked.
    if (In(code, Code::kConfirmedFirst, Code::kConfirmedLast) ||
        In(code, Code::kRejectedFirst, Code::kRejectedLast)) {
        r.lEntryDateTime = r.lStateDateTime = entered;
        return;
    }
    SpreadOrderRecord current{};
    const SpdOrderIndexB key{r.dOrderNumber, LatestStatus::kCurrent, {}};
    // With no database or no current record, both times stay at their initial values and the
    // record is still returned to the caller.
    if (!gLocalDB || gLocalDB->GetSpdOrderRecord(&key, &current, kSpreadOrdersSlot) != 0) return;
    r.lEntryDateTime = current.lEntryDateTime;
    const bool cancelled =
        In(code, Code::kCancelledFirst, Code::kCancelledLast) || code == Code::kSystemCancelled;
    // A cancellation keeps the state time of the record it follows. For the other later states the
    // time in the message's entry field is the time of the new state.
    r.lStateDateTime = cancelled ? current.lStateDateTime : entered;
}

// Stores the state an answer reports and returns nothing: an unreadable message, a closed database
// or a code without a branch below ends it quietly. The caller can't tell whether a record was
// written.
void CHostTransaction::StoreSpreadOrder(int16_t code, QByteArray& message) {
    auto m = ReadMessage<SpreadOrderMessage>(message);
    if (!m || !gLocalDB) return;
    // An IOC order is not also a DAY order: the text written afterwards sees the same.
    if (m->leg1.terms[0] & OrderTerms::kIoc) {
        // The mark is cleared twice: in the decoded copy, from which the record is built, and in
        // the raw bytes, which the caller reads again for its text. The raw offset is right
        // because the first leg's block opens the message.
        m->leg1.terms[0] &= uint8_t(~OrderTerms::kDay);
        message[offsetof(OrderMessage, terms)] = char(m->leg1.terms[0]);
    }
    SpreadOrderRecord next;
    BuildSpreadOrderRecord(*m, code, next);

    // How the answer joins the order's chain of states.
    using Rule = CLocalDB::AnswerRule;
    bool entry = false;
    Rule rule = Rule::NewState;
    if (In(code, Code::kConfirmedFirst, Code::kConfirmedLast)) {
        next.iOrderTradeStatus = OrderKind::kEntered;
        SetFieldText(next.cActivity, "  ");
        entry = true;
    } else if (In(code, Code::kRejectedFirst, Code::kRejectedLast)) {
        // An order error supersedes only a confirmed entry; after any other state it is
        // history, so that the order keeps one current record.
        next.iOrderTradeStatus = OrderKind::kSystemCancelled;
        // This rule also skips the check for another dealer's order further down, as an entry
        // does.
        rule = Rule::EndsEntered;
    } else if (code == Code::kModRejected) {
        next.iOrderTradeStatus = OrderKind::kSystemCancelled;
        // A refused change has a rule of its own, since NewState is the rule for answers that did
        // change the order.
        rule = Rule::Beside;
    } else if (code == Code::kModified) {
        next.iOrderTradeStatus = OrderKind::kModified;
    } else if (In(code, Code::kCancelledFirst, Code::kCancelledLast) ||
               code == Code::kSystemCancelled) {
        next.iOrderTradeStatus = OrderKind::kCancelled;
        SetFieldText(next.cActivity, "OC");
        // LegsOf knows no leg count for 9004 and gave 0.
        if (code == Code::kSystemCancelled) next.iNumLegs = 1;
    } else {
        return;
    }

    // A later state of an order not stored here is kept, to wait for the order's confirmation,
    // only when the order is one whose answers this terminal keeps; another dealer's order is
    // not made up from it.
    if (!entry && rule != Rule::EndsEntered && !StoresOrderOf(FromWire(m->leg1.lTraderId))) {
        SpreadOrderRecord current{};
        const SpdOrderIndexB key{next.dOrderNumber, LatestStatus::kCurrent, {}};
        if (gLocalDB->GetSpdOrderRecord(&key, &current, kSpreadOrdersSlot) != 0) return;
    }

    // Each attempt one transaction: the superseded record and the new one are kept together or
    // not at all.
    const StoreStep step = RetryRefused([&] {
        const int16_t result =
            entry ? gLocalDB->StoreSpreadOrderEntry(next, kSpreadOrdersSlot)
                  : gLocalDB->StoreSpreadOrderAnswer(next, rule, kSpreadOrdersSlot);
        if (result == DbResult::kDone) return StoreStep::Done;
        return result == CLocalDB::kAnswerNotApplied ? StoreStep::NothingToDo : StoreStep::Refused;
    });
    // A failed store ends in the log; the message text is still written by the caller.
    if (step == StoreStep::Refused)
        gHandler.WriteApplicationLog(
            "Spread order " + QByteArray::number(next.dOrderNumber, 'f', 0) + " state " +
            QByteArray::number(code) + " could not be stored in the local database.");
}

// --- the request ---

int16_t CHostTransaction::SpreadRequestCode(int16_t legKind, int16_t operation) {
    // The operation is tested before the kind of order, so cancelling a three-leg order yields
    // 2106. A new order of any kind other than 2 or 3 counts as a spread.
    if (operation == Op::kCancel) return Code::kCancel;
    if (operation == Op::kModify) return Code::kModify;
    return legKind == 2 ? Code::kNewTwoLeg : legKind == 3 ? Code::kNewThreeLeg : Code::kNewSpread;
}

// Fills a zeroed message from the request and the session, first leg first, and returns what
// PostOrderRequest returns. Fields not set here go out as zero.
int CHostTransaction::SendSpreadOrderRequest(const SpreadRequest& q) {
    const HostSession s = Session();
    const bool spread = q.legKind == 0 || q.legKind == 1;
    const bool client = q.clientFlag != '0';
    const bool changes = q.operation == Op::kCancel || q.operation == Op::kModify;
    SpreadOrderMessage m{};
    OrderMessage& o = m.leg1;

    // The terms every leg carries; a market leg adds its own mark.
    uint8_t terms[2] = {OrderTerms::kDay, 0};
    if (q.yesNo == 1) terms[1] |= OrderTerms::kYes;
    // This assigns where the other lines add, so it must come before the all-or-none mark or it
    // would wipe it. A two-leg all-or-none order goes from DAY to IOC and then to IOC with
    // all-or-none.
    if (!spread || q.immediate) terms[0] = OrderTerms::kIoc;
    if (q.operation == Op::kModify) terms[1] |= OrderTerms::kModification;
    if (q.allOrNone) terms[0] |= OrderTerms::kAllOrNone;
    const auto legTerms = [&](const SpreadRequestLeg& leg, uint8_t(&out)[2]) {
        out[0] = terms[0] | (leg.priceText == "MARKET" ? OrderTerms::kMarket : 0);
        out[1] = terms[1];
    };
    const uint8_t legFlags = spread && q.col ? OrderFlags::kCol : 0;
    // Tests the same text as legTerms, so a leg's order type and its market mark agree. Both must
    // change together.
    const auto orderType = [](const SpreadRequestLeg& leg) {
        return ToWire(int16_t(leg.priceText == "MARKET" ? 2 : 0));
    };

    const SpreadRequestLeg& first = q.legs[0];
    // A symbol shorter than two characters is filled out with blanks, so no character past its end
    // is read.
    o.header.twoChars[0] = first.symbol.size() > 0 ? first.symbol[0] : ' ';
    o.header.twoChars[1] = first.symbol.size() > 1 ? first.symbol[1] : ' ';
    o.header.transCode = SpreadRequestCode(q.legKind, q.operation);
    o.header.length = int16_t(sizeof m);
    o.iReasonCode = ToWire(int16_t(s.batchSending ? 1 : 0));
    o.lToken = ToWire(first.token);
    PutContract(o.contract, first);
    PutText(o.cOpBrokerId, "");
    o.iOrderType = orderType(first);
    o.dOrderNumber = ToWire(changes ? q.orderNumber : 0.0);
    // When the client flag is '0', the broker's id stands in for the account here and for the
    // participant below.
    PutText(o.cAccount, client ? QByteArrayView(q.account) : QByteArrayView(s.brokerId, 5));
    o.iBookType = ToWire(int16_t(BookType::RegularLot));
    o.iBuySell = ToWire(first.side);
    o.lTotalVolRemaining = ToWire(first.quantity);
    o.lVolume = ToWire(first.quantity);
    // carried holds what the caller kept from the order's last state: entry time at 0, last
    // modification at 1, quantity filled today at 2. A new order sends zeros in their place.
    o.lVolFilledToday = ToWire(changes ? q.carried[2] : 0);
    // A spread sends the first leg's price as the price difference and zero as the leg prices; a
    // combination sends its leg prices and a zero difference. A spread entered at 150 thus has
    // lPrice 0 and lPriceDifference 150.
    o.lPrice = ToWire(spread ? 0 : first.price);
    o.lEntryDateTime = ToWire(changes ? q.carried[0] : 0);
    // All-or-none is expressed a second time as a minimum fill equal to the whole quantity.
    o.lMinFillQty = ToWire(q.allOrNone ? first.quantity : 0);
    o.lLastModified = ToWire(changes ? q.carried[1] : 0);
    legTerms(first, o.terms);
    // Branch and trader are switched by the same test, so the two come from the same source: the
    // request when it names a user, otherwise the session.
    o.iBranchId = ToWire(q.userId != 0 ? q.branchId : s.branchId);
    o.lTraderId = ToWire(q.userId != 0 ? q.userId : s.userId);
    PutText(o.cBrokerId, QByteArrayView(s.brokerId, 5));
    // The word REMARKS, in any case, is treated as an unfilled entry field and sent as blanks.
    PutText(o.cRemarks, q.remarks.compare("REMARKS", Qt::CaseInsensitive) == 0
                            ? QByteArrayView()
                            : QByteArrayView(q.remarks));
    o.cOpenClose = 'O';
    PutText(o.cParticipant, client ? QByteArrayView(q.participant) : QByteArrayView(s.brokerId, 5));
    o.iProClient = ToWire(int16_t(client ? 1 : 2));
    o.iMarketWord = ToWire(s.marketWord);
    o.cOrderFlags = legFlags;
    // The self-trade mark goes on the first leg alone; the legs below get legFlags without it.
    if (s.selfTradePrevention & 1) o.cOrderFlags |= OrderFlags::kSelfTradePrevention;
    o.cMarker = 'P';
    m.lPriceDifference = ToWire(spread ? first.price : 0);

    // Both blocks are filled whatever the kind of order, so q.legs must have three entries even
    // for a spread.
    SpreadLegBlock* blocks[2] = {&m.leg2, &m.leg3};
    for (int i = 0; i < 2; ++i) {
        const SpreadRequestLeg& leg = q.legs[i + 1];
        SpreadLegBlock& b = *blocks[i];
        b.lToken = ToWire(leg.token);
        PutContract(b.contract, leg);
        PutText(b.cOpBrokerId, "");
        b.iOrderType = orderType(leg);
        b.iBuySell = ToWire(leg.side);
        // A cancellation names the first leg's quantity on the second leg, nothing on the third.
        const int32_t quantity = q.operation != Op::kCancel ? leg.quantity
                                 : i == 0                   ? first.quantity
                                                            : 0;
        // Cancelling an order whose first leg has quantity 100 sends lVolume 100 and remaining 0
        // on the second leg, and 0 for both on the third.
        b.lTotalVolRemaining = ToWire(q.operation != Op::kCancel ? leg.quantity : 0);
        b.lVolume = ToWire(quantity);
        b.lPrice = ToWire(spread ? 0 : leg.price);
        b.lMinFillQty = ToWire(q.allOrNone ? quantity : 0);
        legTerms(leg, b.terms);
        b.cOpenClose = 'O';
        b.cOrderFlags = legFlags;
        b.cMarker = 'P';
    }
    // The offset is measured within the first leg's block, so it fits the whole message only while
    // that block stands at its start.
    return PostOrderRequest(reinterpret_cast<char*>(&m), int(sizeof m),
                            int(offsetof(OrderMessage, lSequenceNumber)));
}
