// The host's immediate answers to the order windows and the trade window: what the window is
// told (a result, a text for its status or error line) and the records the detail replies fill.

#include "responses/OrderReplies.h"

#include "platform/win/MessageBoxTypes.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "responses/HostTransaction.h"
#include "responses/OrderEntryRecord.h"
#include "responses/OrderMessages.h"
#include "services/GlobalHandler.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

// Values of OrderEntryRecord::operation. The book types below are a separate scale that reuses 3
// and 4, so the constants are not interchangeable.
constexpr int16_t kOrderRepliesModification = 3;
constexpr int16_t kCancellation = 4;
constexpr int16_t kQuickCancellation = 6;
constexpr int16_t kOrderRepliesStopLoss = 3;
constexpr int16_t kNegotiated = 4;
constexpr int16_t kAuction = 7;
constexpr int16_t kOrderRepliesMarketIfTouched = 10;
// The record and the wire number the account kind differently: a client is 2 in the record but 1
// in a message.
constexpr int16_t kOrderRepliesProprietary = 1;
constexpr int16_t kOrderRepliesClient = 2;
constexpr int16_t kOrderRepliesWireClient = 1;
constexpr int16_t kWireUnknownClient = 0;

// A good-till value below this is a number of days, else a host date.
constexpr int32_t kFirstGoodTillDate = 1000;
// Prices that stand for a market order.
constexpr int32_t kMarketPrices[] = {0, 1, 2147483647, -2147483647};
// A trade text is extended with the number only while it is no longer than this.
constexpr qsizetype kTradeTextLimit = 140;
// Error codes of a spread order entry answered at once.
constexpr int16_t kSpreadFreezeError = 16606;
constexpr int16_t kSpreadNotAllowedError = 16607;
constexpr int16_t kSpreadEntryAnswer = 2154;

// Answers read as an OrderMessage, for which ProcessOrderReply returns 1.
constexpr int16_t kOrderAnswers[] = {2001, 2003, 2005, 2007, 2011, 2021, 2023, 2025, 2027,
                                     2029, 2031, 2033, 2035, 2041, 2044, 2071, 2081};
// Answers for which ProcessOrderReply sets a text but returns 0.
constexpr int16_t kSpreadAnswers[] = {2101, 2103, 2105, 2154, 2155, 2156};
constexpr int16_t kTradeAnswers[] = {5439, 5441, 5446, 5561, 5566, 5570};
// Codes accepted with result 1 and no text; the caller's text stays as it was.
constexpr int16_t kTradeNotices[] = {5581, 5583};

// A linear search, so the code lists need no particular order.
template <std::size_t N> bool Among(const int16_t (&codes)[N], int16_t code) {
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

using StringTable::LoadString;

// A blank-padded wire text without its trailing blanks.
template <std::size_t N> QByteArrayView Trimmed(const char (&wire)[N]) {
    // The result is a view into the message's own array, so it must not outlive the message.
    return TrimmedRight(QByteArrayView(wire, qsizetype(N)));
}

// A price in units of 1e-7 with the symbol's decimals.
QByteArray OrderRepliesPriceText(int32_t price, int decimals) {
    QByteArray out;
    gHandler.FormatPrice(double(price), out, decimals, 1);
    return out;
}

QByteArray DateText(int32_t hostTime) {
    QByteArray date;
    // Only the date is requested; the null argument leaves out the other part. Blanks are then
    // removed to give the compact form the record's date fields hold.
    gHandler.FormatHostDateTime(hostTime, &date, nullptr);
    date.replace(" ", "");
    return date;
}

QByteArray MinSecText(int16_t value) {
    QByteArray out;
    gHandler.FormatMinSec(value, out);
    return out;
}

QString HostErrorText(QByteArrayView message) {
    QString text;
    gHandler.GetReplyErrorText(message.data(), int(message.size()), text, 1, true);
    return text;
}

// The auction book names its contracts by series, without expiry, strike or option type.
void SetAuctionContract(OrderEntryRecord& e) {
    SetFieldText(e.series, "GS");
    SetFieldText(e.expiry, "-1");
    SetFieldText(e.strike, "-1");
    SetFieldText(e.optionType, "XX");
}

// The order-details fill of an entry from an order message.
void FillOrderDetails(const OrderMessage& m, OrderEntryRecord& e) {
    // Fields that don't apply to the order are not cleared here. Whatever the caller's record held
    // in them before the call remains, so the state it is passed in matters.
    const uint8_t terms0 = m.terms[0];
    const uint8_t terms1 = m.terms[1];
    const int16_t bookType = FromWire(m.iBookType);
    const QByteArrayView symbol = Trimmed(m.contract.symbol);
    // A negative answer for the symbol's decimals is raised to 0 before it is used in formatting.
    const int decimals = std::max<int>(gHandler.GetSymbolDecimals(symbol), 0);

    e.orderNumber = FromWire(m.dOrderNumber);
    e.carried[0] = FromWire(m.lEntryDateTime);
    e.carried[1] = FromWire(m.lLastModified);
    e.carried[2] = FromWire(m.lVolFilledToday);
    e.side = FromWire(m.iBuySell) == 2 ? 2 : 1;
    e.token = FromWire(m.lToken);
    SetFieldText(e.instrument, QByteArrayView(m.contract.instrument, 6));
    SetFieldText(e.symbol, symbol);
    SetFieldText(e.expiry, DateText(FromWire(m.contract.expiry)));
    // A negative strike, which a future carries, becomes the text "-1"; zero and above are
    // formatted as prices.
    const int32_t strike = FromWire(m.contract.strike);
    SetFieldText(e.strike,
                 strike >= 0 ? OrderRepliesPriceText(strike, decimals) : QByteArray("-1"));
    SetFieldText(e.optionType, QByteArrayView(m.contract.optionType, 2));
    // The entry's quantity is what is still open, not the original volume: an order for 100 with
    // 40 filled shows 60.
    SetFieldText(e.quantity, QByteArray::number(FromWire(m.lTotalVolRemaining)));

    const int32_t price = FromWire(m.lPrice);
    // A market order can arrive as any of several special price values, so the price itself is
    // compared and not only the flags.
    const bool marketPrice = std::find(std::begin(kMarketPrices), std::end(kMarketPrices), price) !=
                             std::end(kMarketPrices);
    // Tested before the price, so an at-the-open order gets kind 'A' even when its price is also
    // one of the market values.
    if (terms0 & OrderTerms::kAtTheOpen) {
        e.priceKind = 'A';
        SetFieldText(e.price, StringTable::Load(IDS_OT_MARKET));
    } else if (marketPrice) {
        e.priceKind = 'M';
        SetFieldText(e.price, StringTable::Load(IDS_OT_MARKET));
    } else {
        e.priceKind = 'L';
        SetFieldText(e.price, OrderRepliesPriceText(price, decimals));
    }

    const int16_t proClient = FromWire(m.iProClient);
    const QByteArrayView account(m.cAccount, sizeof m.cAccount);
    const bool ownBroker = account.first(5) == QByteArrayView(m.cBrokerId, 5);
    if (proClient == kOrderRepliesWireClient || (proClient == kWireUnknownClient && ownBroker)) {
        e.accountKind = kOrderRepliesClient;
        SetFieldText(e.account, account);
    } else {
        // The account text is not written for a proprietary order, so the record keeps the one it
        // had.
        e.accountKind = kOrderRepliesProprietary;
    }

    const int32_t goodTill = FromWire(m.lGoodTill);
    // The flags are tested in the order day, good-till-cancelled, immediate-or-cancel, and the
    // first one set wins. Only without any of them is the good-till value looked at: 7 gives
    // duration 5 with "7" as the days, while 1000 or more gives duration 4 with a date.
    if (terms0 & OrderTerms::kDay) {
        e.duration = 1;
    } else if (terms0 & OrderTerms::kGtc) {
        e.duration = 3;
    } else if (terms0 & OrderTerms::kIoc) {
        e.duration = 2;
    } else if (goodTill < kFirstGoodTillDate) {
        e.duration = 5;
        SetFieldText(e.goodTillDays, QByteArray::number(goodTill));
    } else {
        e.duration = 4;
        SetFieldText(e.goodTillDate, DateText(goodTill));
    }
    e.yesNoFlag = (terms1 & OrderTerms::kYes) ? 1 : 0;
    // Stop-loss takes precedence over market-if-touched; with neither flag the trigger kind is
    // left alone.
    if (terms0 & OrderTerms::kStopLoss)
        e.triggerKind = 4;
    else if (terms0 & OrderTerms::kMarketIfTouched)
        e.triggerKind = 3;
    // All-or-none wins over minimum fill, and the quantity is filled in only for the latter. A
    // stop-loss order with neither mark gets a fixed text from the string table in the
    // minimum-fill field, and its special terms stay unchanged.
    if (terms0 & OrderTerms::kAllOrNone) {
        e.specialTerms = 1;
    } else if (terms1 & OrderTerms::kMinimumFill) {
        e.specialTerms = 2;
        SetFieldText(e.minimumFill, QByteArray::number(FromWire(m.lMinFillQty)));
    } else if (bookType == kOrderRepliesStopLoss) {
        SetFieldText(e.minimumFill, StringTable::Load(IDS_REPLY_MIN_FILL));
    }
    if (bookType == kNegotiated) SetFieldText(e.counterParty, Trimmed(m.cOpBrokerId));
    // The remaining disclosed volume only decides whether a number is shown; the number itself is
    // the full disclosed volume. With nothing remaining, a fixed text from the string table takes
    // its place.
    SetFieldText(e.disclosedQuantity, FromWire(m.lDisclosedVolRemaining) != 0
                                          ? QByteArray::number(FromWire(m.lDisclosedVol))
                                          : StringTable::Load(IDS_REPLY_DISCLOSED));
    // A zero trigger price means none, and the field then gets a fixed text instead of a formatted
    // 0.
    const int32_t trigger = FromWire(m.lTriggerPrice);
    QByteArray triggerText;
    if (trigger != 0) {
        gHandler.FormatPriceInt(trigger, triggerText, decimals, 1);
        triggerText = triggerText.trimmed();
    }
    SetFieldText(e.triggerPrice,
                 trigger != 0 ? triggerText : StringTable::Load(IDS_REPLY_TRIGGER_PRICE));
    e.openClose = m.cOpenClose;
    e.carriedFlag = 'U';
    // Remarks are blank-padded, so a blank first character is taken as no remarks.
    SetFieldText(e.remarks, m.cRemarks[0] == ' ' ? StringTable::Load(IDS_REPLY_REMARKS)
                                                 : Trimmed(m.cRemarks).toByteArray());
    SetFieldText(e.participant, Trimmed(m.cParticipant));
    // Types 1, 2, 4, 5 and 7 are copied. Wire type 3 covers two books of the record: it becomes 10
    // when the market-if-touched flag is set and stays 3 otherwise. Any other wire value leaves
    // the record's book type as it was.
    if (bookType == 1 || bookType == 2 || bookType == kNegotiated || bookType == 5 ||
        bookType == kAuction)
        e.bookType = bookType;
    else if (bookType == kOrderRepliesStopLoss)
        e.bookType = (terms0 & OrderTerms::kMarketIfTouched) ? kOrderRepliesMarketIfTouched : kOrderRepliesStopLoss;
    e.auctionByte = m.cAuctionByte;
    e.marketWord = FromWire(m.iMarketWord);
    SetFieldText(e.auctionTime1, MinSecText(FromWire(m.iAuctionTime1)));
    SetFieldText(e.auctionTime2, MinSecText(FromWire(m.iAuctionTime2)));
    // The trader and branch of the order are returned in the criteria fields of the record.
    SetFieldText(e.userCriterion, QByteArray::number(FromWire(m.lTraderId)));
    SetFieldText(e.branchCriterion, QByteArray::number(FromWire(m.iBranchId)));
    const bool col = m.cOrderFlags & OrderFlags::kCol;
    const bool boc = m.cOrderFlags & OrderFlags::kBoc;
    // Packs two independent flags into one number: neither gives 0, kCol alone 1, kBoc alone 2 and
    // both 3.
    e.orderType = int16_t(col && boc ? 3 : col ? 1 : boc ? 2 : 0);
    // Must follow the contract fields above, because it overwrites the expiry, strike and option
    // type already taken from the message.
    if (bookType == kAuction) SetAuctionContract(e);
}

// The entry's side must be set before the call, as the auction byte is derived from it.
void FillAuctionDetails(const AuctionDetailsMessage& m, OrderEntryRecord& e) {
    SetFieldText(e.symbol, Trimmed(m.cSymbol));
    SetFieldText(e.series, Trimmed(m.cSeries));
    SetFieldText(e.auctionNumber, QByteArray::number(FromWire(m.iAuctionNumber)));
    e.marketWord = FromWire(m.iMarketWord);
    SetFieldText(e.auctionTime1, MinSecText(FromWire(m.iTime1)));
    SetFieldText(e.auctionTime2, MinSecText(FromWire(m.iTime2)));
    // An entry side other than 1 counts as 2. The byte is 'C' when the auction has the same side
    // as the entry and 'S' when it has the opposite one: entry side 1 with auction side 2 gives
    // 'S'.
    const int16_t side = e.side == 1 ? 1 : 2;
    e.auctionByte = FromWire(m.iSide) == side ? 'C' : 'S';
    SetFieldText(e.price, "MARKET");
}

void FillTradeDetails(const TradeModMessage& m, TradeChangeRecord& t) {
    const QByteArrayView symbol = Trimmed(m.cSymbol);
    const int decimals = std::max<int>(gHandler.GetSymbolDecimals(symbol), 0);
    // The token is copied as raw bytes and so keeps the host's byte order, unlike the numbers
    // below, which are converted. Running it through FromWire here would change what the field
    // holds.
    std::memcpy(&t.hostToken, &m.lToken, sizeof t.hostToken);
    t.tradeNumber = FromWire(m.lTradeNumber);
    // The fetched quantity is kept as two texts and a number, and the price as a number and a
    // text, so the fetched values remain available when the quantity and price texts change.
    const int32_t quantity = FromWire(m.lQuantity);
    SetFieldText(t.quantity, QByteArray::number(quantity));
    SetFieldText(t.fetchedQuantity, QByteArray::number(quantity));
    t.fetchedQuantityValue = quantity;
    t.fetchedPrice = FromWire(m.lPrice);
    SetFieldText(t.price, OrderRepliesPriceText(t.fetchedPrice, decimals));
    SetFieldText(t.buyAccount, Trimmed(m.cBuyAccount));
    SetFieldText(t.sellAccount, Trimmed(m.cSellAccount));
    SetFieldText(t.buyParticipant, Trimmed(m.cBuyParticipant));
    SetFieldText(t.sellParticipant, Trimmed(m.cSellParticipant));
    t.buyOpenClose = m.cBuyOpenClose;
    t.sellOpenClose = m.cSellOpenClose;
    t.buyCover = 'U';
    t.sellCover = 'U';
    SetFieldText(t.buyMember, QByteArrayView(m.cBuyMember, 5));
    SetFieldText(t.sellMember, QByteArrayView(m.cSellMember, 5));
    SetFieldText(t.instrument, Trimmed(m.cInstrument));
    SetFieldText(t.symbol, symbol);
    SetFieldText(t.expiry, DateText(FromWire(m.lExpiry)));
    const int32_t strike = FromWire(m.lStrike);
    SetFieldText(t.strike,
                 strike >= 0 ? OrderRepliesPriceText(strike, decimals) : QByteArray("-1"));
    SetFieldText(t.optionType, QByteArrayView(m.cOptionType, 2));
    // The market type and the sides of the member come as digits, as the window sends them back.
    t.marketType[0] = m.cMarketType;
    // Turns the digit into its number, so '2' becomes 2; any other character leaves ownSides
    // untouched.
    if (m.cSide >= '1' && m.cSide <= '3') t.ownSides = int16_t(m.cSide - '0');
    SetFieldText(t.userId, QByteArray::number(FromWire(m.lUserId)));
}

// One leg of the spread details from the leg's contract, side and quantity.
void FillSpreadLeg(SpreadDetailsLeg& leg, const WireContract& c, int32_t remaining,
                   char openClose) {
    // The remaining quantity must already be in local byte order, while the contract is still in
    // wire order and is converted here. Expiry and strike stay numbers, not texts as in an order
    // entry. The side is not set; FillSpreadDetails does that for the first two legs.
    SetFieldText(leg.instrument, Trimmed(c.instrument));
    SetFieldText(leg.symbol, Trimmed(c.symbol));
    leg.expiry = FromWire(c.expiry);
    leg.strike = FromWire(c.strike);
    SetFieldText(leg.optionType, Trimmed(c.optionType));
    leg.level = FromWire(c.caLevel);
    leg.remaining = remaining;
    leg.openClose = openClose;
    leg.cover = 'U';
}

void FillSpreadDetails(const SpreadOrderMessage& m, SpreadDetailsRecord& r) {
    // The order's own fields, such as account, remarks and order number, are taken from the first
    // leg's block; the other blocks supply contract, quantity and open/close mark. The third leg
    // is filled whatever the message holds there.
    const OrderMessage& first = m.leg1;
    FillSpreadLeg(r.legs[0], first.contract, FromWire(first.lTotalVolRemaining), first.cOpenClose);
    FillSpreadLeg(r.legs[1], m.leg2.contract, FromWire(m.leg2.lTotalVolRemaining),
                  m.leg2.cOpenClose);
    FillSpreadLeg(r.legs[2], m.leg3.contract, FromWire(m.leg3.lTotalVolRemaining),
                  m.leg3.cOpenClose);
    // The second leg's side alone decides the kind and both sides. If it buys, the kind is 0 and
    // the legs are sell (2) and buy (1); otherwise the kind is 1 and the sides are swapped.
    const bool secondBuys = FromWire(m.leg2.iBuySell) == 1;
    r.kind = secondBuys ? 0 : 1;
    r.legs[0].side = secondBuys ? 2 : 1;
    r.legs[1].side = secondBuys ? 1 : 2;
    const QByteArrayView symbol = Trimmed(first.contract.symbol);
    // The one price of a spread is the difference between its legs. It is stored with the first
    // leg and formatted with the decimals of that leg's symbol.
    SetFieldText(r.legs[0].price,
                 OrderRepliesPriceText(FromWire(m.lPriceDifference),
                                       std::max<int>(gHandler.GetSymbolDecimals(symbol), 0))
                     .trimmed());
    r.allOrNone = (first.terms[0] & OrderTerms::kAllOrNone) ? 1 : 0;
    r.proClient = FromWire(first.iProClient);
    SetFieldText(r.account, Trimmed(first.cAccount));
    SetFieldText(r.participant, Trimmed(first.cParticipant));
    SetFieldText(r.remarks, Trimmed(first.cRemarks));
    r.orderNumber = FromWire(first.dOrderNumber);
    r.carried[0] = FromWire(first.lEntryDateTime);
    r.carried[1] = FromWire(first.lLastModified);
    r.carried[2] = FromWire(first.lVolFilledToday);
    r.traderId = FromWire(first.lTraderId);
    r.branchId = FromWire(first.iBranchId);
    r.yesNo = (first.terms[1] & OrderTerms::kYes) ? 1 : 0;
    r.col = (first.cOrderFlags & OrderFlags::kCol) ? 1 : 0;
}

// The answer to an order request: "Order Number" and the number the host gave it.
QString OrderAnswerText(const OrderMessage& m, int16_t errorCode) {
    // With an error code the bare words are returned, without a number.
    QString text = QStringLiteral("Order Number");
    if (errorCode != 0) return text;
    // The number travels as a double and is printed without a fraction or exponent, so
    // 1100000000012345 appears with all its digits.
    const double number = FromWire(m.dOrderNumber);
    if (number == 0) return QStringLiteral("Invalid order number received from host.");
    return text + QString::asprintf("  %.0f ", number);
}

QString SpreadAnswerText(const OrderMessage& m, int16_t code, int16_t errorCode) {
    // These two error codes are given their own wording only in answer 2154; under any other code
    // the text is built from the order number.
    if (code == kSpreadEntryAnswer && errorCode == kSpreadFreezeError)
        return QStringLiteral("Quantity is greater than freeze quantity.");
    if (code == kSpreadEntryAnswer && errorCode == kSpreadNotAllowedError)
        return QStringLiteral("Spread order entry not allowed.");
    return QStringLiteral("Order Number") + QString::asprintf("  %.0f ", FromWire(m.dOrderNumber)) +
           QStringLiteral(" Requested.");
}

// Can open a message box as a side effect. When it does, the string-table text is returned without
// a number.
QString TradeAnswerText(const TradeModMessage& m) {
    QString text = LoadString(IDS_REPLY_TRADE_NUMBER);
    const int32_t number = FromWire(m.lTradeNumber);
    if (number == 0) {
        gHandler.ShowMessage(0, IDS_REPLY_TRADE_NUMBER_ZERO, win::MB_OK | win::MB_ICONWARNING, 0,
                             nullptr);
        return text;
    }
    // The limit is applied to the loaded text before the number and the closing words are added,
    // so the final text can be longer than 140 characters.
    if (text.size() > kTradeTextLimit) {
        gHandler.ShowMessage(0, IDS_REPLY_TRADE_BAD_DETAILS, win::MB_OK | win::MB_ICONWARNING, 0,
                             nullptr);
        return text;
    }
    return text + QString::asprintf("  %ld ", long(number)) + LoadString(IDS_REPLY_TRADE_REQUESTED);
}

QString InvalidCodeText(int16_t code) {
    // The string table entry serves as a printf format, so it must contain exactly one integer
    // conversion.
    return QString::asprintf(StringTable::Load(IDS_INVALID_TRANS_CODE).constData(), int(code));
}

} // namespace

// Sorts a reply by its transaction code and returns 1 or 0, which is not simply success or
// failure: spread answers return 0 along with a regular text. A message too short for a header
// returns 0 with code and text untouched; otherwise the code is always set. The entry and spread
// pointers may be null, and the branches that need them check.
int CHostTransaction::ProcessOrderReply(QByteArrayView message, OrderEntryRecord* entry,
                                        SpreadDetailsRecord* spread, int* code, QString* text) {
    const auto header = ReadMessage<MessageHeader>(message);
    if (!header) return 0;
    const int16_t transCode = header->transCode;
    const int16_t errorCode = header->errorCode;
    *code = transCode;

    // An auction-book entry hears of any rejection at once, whatever the code.
    if (entry && entry->operation != kOrderRepliesModification && entry->operation != kCancellation &&
        entry->operation != kQuickCancellation && (entry->side == 1 || entry->side == 2) &&
        entry->bookType == kAuction && errorCode != 0) {
        *text = HostErrorText(message);
        return 0;
    }

    using namespace TransCode;
    if (transCode == OrderDetailsReply || transCode == ModificationDetailsReply ||
        transCode == CancellationDetailsReply) {
        // Without a record to fill, the result is 0 and no text is set.
        if (!entry) return 0;
        return ProcessOrderInquiryReply(message, entry, text);
    }
    if (transCode == TradeDetailsReply) {
        if (!entry) return 0;
        // For this reply the entry pointer carries a trade window's record of the same size. The
        // bytes are copied to a real TradeChangeRecord and back, instead of casting the pointer,
        // and the assertion keeps the two types equal in size. A failed reply leaves the record
        // unchanged, so copying it back does no harm.
        TradeChangeRecord trade;
        static_assert(sizeof trade == sizeof *entry);
        std::memcpy(&trade, entry, sizeof trade);
        const int result = ProcessTradeInquiryReply(message, &trade, text);
        std::memcpy(entry, &trade, sizeof trade);
        return result;
    }
    if (transCode == SpreadDetailsReply1723 || transCode == SpreadDetailsReply1725) {
        // The error is tested before the body is read, so a refusal gets the host's text even if
        // its body is not a full spread message.
        if (errorCode != 0) {
            *text = HostErrorText(message);
            return 0;
        }
        const auto m = ReadMessage<SpreadOrderMessage>(message);
        if (!m || !spread) {
            *text = InvalidCodeText(transCode);
            return 0;
        }
        FillSpreadDetails(*m, *spread);
        return 1;
    }
    if (transCode == CancelCountReply) return ProcessCancelCountReply(message, text);
    if (transCode == AuctionDetailsReply) {
        const auto m = ReadMessage<AuctionDetailsMessage>(message);
        if (!m || !entry) {
            *text = InvalidCodeText(transCode);
            return 0;
        }
        FillAuctionDetails(*m, *entry);
        return 1;
    }
    // One layout serves both lists, because a spread message begins with a complete OrderMessage
    // as its first leg.
    if (Among(kOrderAnswers, transCode) || Among(kSpreadAnswers, transCode)) {
        const auto m = ReadMessage<OrderMessage>(message);
        if (!m) {
            *text = InvalidCodeText(transCode);
            return 0;
        }
        if (Among(kSpreadAnswers, transCode)) {
            *text = SpreadAnswerText(*m, transCode, errorCode);
            return 0;
        }
        *text = OrderAnswerText(*m, errorCode);
        return 1;
    }
    if (transCode == QuickCancelRequested) {
        if (errorCode != 0) {
            *text = HostErrorText(message);
            return 0;
        }
        *text = QStringLiteral("Cancel Orders Requested.");
        return 1;
    }
    // The result is 1 even when TradeAnswerText has put up a warning.
    if (Among(kTradeAnswers, transCode)) {
        const auto m = ReadMessage<TradeModMessage>(message);
        if (!m) {
            *text = InvalidCodeText(transCode);
            return 0;
        }
        *text = TradeAnswerText(*m);
        return 1;
    }
    if (Among(kTradeNotices, transCode)) return 1;
    *text = InvalidCodeText(transCode);
    return 0;
}

int CHostTransaction::ProcessOrderInquiryReply(QByteArrayView message, OrderEntryRecord* entry,
                                               QString* text) {
    // The error code is checked before the length, so a refusal shorter than an OrderMessage still
    // gives the host's error text and not the invalid-code one.
    const auto header = ReadMessage<MessageHeader>(message);
    if (header && header->errorCode != 0) {
        *text = HostErrorText(message);
        return 0;
    }
    const auto m = ReadMessage<OrderMessage>(message);
    if (!m) {
        *text = InvalidCodeText(header ? header->transCode : 0);
        return 0;
    }
    // The operation is read after the fill, which doesn't write it, so it is still the caller's: 3
    // selects the modification text, anything else the cancellation text.
    FillOrderDetails(*m, *entry);
    *text = LoadString(entry->operation == kOrderRepliesModification ? IDS_REPLY_ORD_MOD : IDS_REPLY_CXL_ORDER);
    return 1;
}

// On success the text is not touched; only the failing paths set it.
int CHostTransaction::ProcessTradeInquiryReply(QByteArrayView message, TradeChangeRecord* trade,
                                               QString* text) {
    const auto header = ReadMessage<MessageHeader>(message);
    if (header && header->errorCode != 0) {
        *text = HostErrorText(message);
        return 0;
    }
    const auto m = ReadMessage<TradeModMessage>(message);
    if (!m) {
        *text = InvalidCodeText(header ? header->transCode : 0);
        return 0;
    }
    FillTradeDetails(*m, *trade);
    return 1;
}

int CHostTransaction::ProcessCancelCountReply(QByteArrayView message, QString* text) {
    // Byte offset of two adjacent 16-bit counts, so a usable reply has at least 76 bytes.
    constexpr qsizetype kCountsAt = 72;
    const auto header = ReadMessage<MessageHeader>(message);
    // Relies on the message holding a whole header, which ProcessOrderReply has established before
    // calling.
    if (header->errorCode != 0) {
        *text = HostErrorText(message);
        // Each path that returns 0 also sets the switch to 0, and a new failing path must do the
        // same; the successful path leaves it alone.
        SetCancelCountSwitch(0);
        return 0;
    }
    if (message.size() < kCountsAt + 4) {
        *text = InvalidCodeText(header->transCode);
        SetCancelCountSwitch(0);
        return 0;
    }
    int16_t counts[2];
    // Copied out because the counts lie in a byte buffer with no guaranteed alignment; they are
    // still in wire order until the next step.
    std::memcpy(counts, message.data() + kCountsAt, sizeof counts);
    // The sum is formed as int, so two counts of 20000 give 40000 and do not overflow 16 bits.
    const int total = FromWire(counts[0]) + FromWire(counts[1]);
    if (total == 0) {
        *text = LoadString(IDS_REPLY_NO_ORDERS_TO_CANCEL);
        SetCancelCountSwitch(0);
        return 0;
    }
    if (total > 0) *text = QString::asprintf("%d ", total) + LoadString(IDS_REPLY_ORDERS_TO_CANCEL);
    return 1;
}
