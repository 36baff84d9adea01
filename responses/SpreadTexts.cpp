// The message-area texts of the host's answers about spread, two-leg and three-leg orders:
// requested, confirmed, modified, cancelled or rejected, with the legs, the order's terms and the
// reason. The codes that change the order store its new state first.

#include "localdb/MessageRecords.h"
#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "responses/CodeTexts.h"
#include "responses/HostTransaction.h"
#include "responses/RecordLines.h"
#include "services/AnswerBlocks.h"
#include "services/GlobalHandler.h"
#include "services/GlobalHandlerCodes.h"
#include "services/Messages.h"

#include <algorithm>
#include <iterator>

namespace {

// Turns an answer's code and message into the text lines of a message record. FormatSpreadOrder
// looks the code up in a table whose row says whether to store the order first, which body and
// ending to write, and whom to notify. BeginSpreadText fills the record's header fields, runs the
// store where asked and hands back the message as the store left it. A SpreadText then appends the
// pieces in sequence to the one record, so the order of its calls is the order of the words. The
// multi-leg window and the spread list are told along the way.
constexpr int kSpreadTextsBuy = 1;
constexpr int kSpreadTextsClient = 1;
constexpr int kSpreadTextsNoClientFlag = 0;
// A contract with this strike shows no strike price in its text.
constexpr int32_t kSpreadTextsFutureStrike = -1;
// Up to this value lGoodTill is read as a number of days, above it as a date.
constexpr int32_t kSpreadTextsMostGoodTillDays = 999;
constexpr int kFreeAfterRemarks = 25; // fewer free characters move the text to the next line
constexpr int16_t kNoReason = 12;     // the reason a rejection without one is read as

namespace Code {
constexpr int16_t kSpreadConfirmed = 2124;
constexpr int16_t kSpreadCancelled = 2130;
constexpr int16_t kTwoLegCancelled = 2131;
constexpr int16_t kThreeLegCancelled = 2132;
constexpr int16_t kSystemCancellation = 9004;
} // namespace Code

namespace SpreadTextsErr {
constexpr int16_t kInvalidContract = 16012;
constexpr int16_t kIocCancelled = 16332;
constexpr int16_t kNotAllowedIn = 16387;
constexpr int16_t kSystemCancelled = 16388;
constexpr int16_t kRateExceeded = 16418;
constexpr int16_t kPriceRange = 17070;
constexpr int16_t kSelfTrade = 17071;
} // namespace SpreadTextsErr

// The argument is still in wire order. Any value other than 1 reads as Sell.
QByteArrayView Side(int16_t wireSide) {
    return FromWire(wireSide) == kSpreadTextsBuy ? "Buy" : "Sell";
}

// Prices are printed with the decimals of the contract's own symbol, so each leg asks for its own.
int Decimals(const WireContract& c) {
    return gHandler.GetSymbolDecimals(TrimmedFieldText(c.symbol));
}

// A quantity still in wire order.
QByteArray Quantity(int32_t wireQuantity) {
    QByteArray text;
    gHandler.AppendWireQuantity(&wireQuantity, text, false);
    return text;
}

// Only the first character is looked at: a blank or a zero byte there makes the whole field count
// as empty.
bool SpreadTextsIsEmptyText(char first) {
    return first == ' ' || first == '\0';
}

// The writer of one spread text: the pieces in the order an operation appends them, each going
// on where the last one stopped. A move to the next line stays within the record's four lines
// (on the last one it is a blank) and the line count covers every line written.
class SpreadText {
public:
    // Keeps references to the message and its first leg, so the message must outlive the writer.
    // Book type, code and market status are taken once, at the start.
    SpreadText(const SpreadOrderMessage& m, MessageRecord& record, int16_t normalMarketStatus)
        : m_m(m), o(m.leg1), m_out(record), m_marketStatus(normalMarketStatus),
          m_bookType(FromWire(m.leg1.iBookType)), m_code(m.leg1.header.transCode) {}

    RecordLines& Out() { return m_out; }

    void NextLine() {
        // When there is no further line to move to, a blank keeps the next piece apart from the
        // last one.
        if (!m_out.NextLine()) m_out << ' ';
        m_out.CountLines();
    }

    // Ends the text with one tab.
    void Finish() {
        const MessageRecord& r = m_out.Record();
        const char* line = r.lines[m_out.Slot()];
        const int length = m_out.Length();
        // Some cancellation reasons already end in a tab, and this test keeps them from getting a
        // second one. The test for zero length comes first, because an empty line has no last
        // character to look at.
        if (length == 0 || line[length - 1] != '\t') m_out << '\t';
        m_out.CountLines();
    }

    // The second leg asks for the line break, which then falls between the contract's name and its
    // expiry.
    void LegContract(char openClose, const WireContract& c, bool nextLine) {
        m_out << (openClose == 'O' ? "O" : "C") << ' ' << "U" << ' '
              << CHostTransaction::ContractName(c) << "  ";
        if (nextLine) NextLine();
        QByteArray date;
        // Only the date part is asked for; the null argument leaves the other part out.
        gHandler.FormatHostDateTime(FromWire(c.expiry), &date, nullptr);
        m_out << date << "  ";
        if (FromWire(c.strike) != kSpreadTextsFutureStrike)
            m_out << PriceText(FromWire(c.strike), Decimals(c)) << ' ';
        // XX is the option type the request sends for a contract without a strike, so it isn't
        // shown.
        if (QByteArrayView(c.optionType, 2) != "XX")
            m_out << QByteArrayView(c.optionType, 2) << ' ';
    }

    void BookTypeLetter(bool blankAfterA) {
        // The first test is a range over the numeric values of the book types, so it depends on
        // their numbering. A book type that matches no branch writes nothing.
        if (m_bookType >= BookType::RegularLot && m_bookType <= BookType::Negotiated)
            m_out << "N";
        else if (m_bookType == BookType::OddLot)
            m_out << "O";
        else if (m_bookType == BookType::RetailDebt)
            m_out << "D";
        else if (m_bookType == BookType::Auction)
            m_out << (blankAfterA ? "A " : "A");
    }

    // The price of a leg as its terms read: at the open, at a price, or at market (at the
    // auction's price in the auction book). A spread's difference of 0 is a price unless the
    // second leg is a market leg.
    void PriceWord(uint8_t f, int32_t price, int decimals, bool spreadDifference) {
        using namespace OrderTerms;
        // The order of the tests decides the word. With neither mark set, a leg price of 0 reads
        // Market, while a spread difference of 0 reads as "at" and the price. A price other than 0
        // is printed even when the market mark is set, unless the first test has already chosen
        // ATO.
        if ((f & kAtTheOpen) && !(f & kStopLoss))
            m_out << "ATO";
        else if (!(f & kAtTheOpen) && m_marketStatus == 0 && price == 0 && (f & kStopLoss))
            m_out << "ATO";
        else if (price != 0 || (spreadDifference && !(f & kMarket)))
            m_out << "at" << ' ' << PriceText(price, decimals);
        else
            m_out << (m_bookType == BookType::Auction ? "ATA" : "Market");
    }

    // Gives no quantity or price: a spread has one of each for both legs, and SpreadSecondLeg
    // writes them.
    void SpreadFirstLeg() {
        m_out << Side(o.iBuySell) << ' ';
        LegContract(o.cOpenClose, o.contract, false);
        BookTypeLetter(true);
        m_out << "  ";
        // The joining word appears in the confirmation alone; the other spread texts go straight
        // on to the second leg.
        if (m_code == Code::kSpreadConfirmed) m_out << " AND ";
    }

    // The quantity is read from the first leg. A cancellation shows what was left of the order, so
    // an order of 100 with 40 still open reads 40, where the other codes show the full 100.
    void SpreadSecondLeg() {
        m_out << "  " << Side(m_m.leg2.iBuySell) << "  ";
        LegContract(m_m.leg2.cOpenClose, m_m.leg2.contract, true);
        BookTypeLetter(false);
        m_out << " Qty "
              << Quantity(m_code == Code::kSpreadCancelled ? o.lTotalVolRemaining : o.lVolume)
              << ' ' << " PD ";
        PriceWord(m_m.leg2.terms[0], FromWire(m_m.lPriceDifference), Decimals(m_m.leg2.contract),
                  true);
    }

    // Unlike a spread's first leg, this one carries its own quantity and price, as the legs of a
    // combination are priced separately.
    void CombinationFirstLeg() {
        m_out << Side(o.iBuySell) << ' ';
        LegContract(o.cOpenClose, o.contract, false);
        BookTypeLetter(true);
        m_out << "  "
              << " Qty " << Quantity(o.lVolume) << "  ";
        PriceWord(o.terms[0], FromWire(o.lPrice), Decimals(o.contract), false);
    }

    void CombinationSecondLeg() {
        const SpreadLegBlock& leg = m_m.leg2;
        m_out << "  " << Side(leg.iBuySell) << "  ";
        LegContract(leg.cOpenClose, leg.contract, true);
        BookTypeLetter(false);
        m_out << " Qty " << Quantity(leg.lVolume) << "   ";
        PriceWord(leg.terms[0], FromWire(leg.lPrice), Decimals(leg.contract), false);
    }

    // Breaks the line after the contract, before the quantity, where the second leg breaks inside
    // the contract.
    void CombinationThirdLeg() {
        const SpreadLegBlock& leg = m_m.leg3;
        m_out << " AND " << ' ' << Side(leg.iBuySell) << ' ';
        LegContract(leg.cOpenClose, leg.contract, false);
        BookTypeLetter(false);
        m_out << "  ";
        NextLine();
        m_out << " Qty " << Quantity(leg.lVolume) << "  ";
        PriceWord(leg.terms[0], FromWire(leg.lPrice), Decimals(leg.contract), false);
    }

    void Details() {
        using namespace OrderTerms;
        // DAY is tested before IOC, so an order with both marks would read DAY. For the codes that
        // store first, StoreSpreadOrder has by then cleared DAY from an IOC order, and the text
        // says IOC.
        const uint8_t t = o.terms[0];
        const int32_t goodTill = FromWire(o.lGoodTill);
        const bool goodTillDate = !(t & (kDay | kGtc | kIoc));
        m_out << ' '
              << ((t & kDay)   ? "DAY"
                  : (t & kGtc) ? "GTC"
                  : (t & kIoc) ? "IOC"
                               : "GTD")
              << ' ';
        // With none of the three marks set, a lGoodTill of 30 is written as 30 DAYS and 1 as 1
        // DAY, while 1000 or more is formatted as a date.
        if (goodTillDate && goodTill > kSpreadTextsMostGoodTillDays) {
            QByteArray date;
            gHandler.FormatHostDateTime(goodTill, &date, nullptr);
            m_out << ' ' << date;
        } else if (goodTillDate) {
            m_out << "  " << Printed("%ld", long(goodTill)) << ' '
                  << (goodTill == 1 ? "DAY" : "DAYS");
        }
        m_out << ' ';
        if (o.cOrderFlags & OrderFlags::kCol) m_out << "COL" << ' ';
        QByteArray trader;
        gHandler.AppendWireLong(&o.lTraderId, trader);
        const QByteArrayView broker(o.cBrokerId, sizeof o.cBrokerId);
        m_out << "For" << ' ' << trader << ' ' << broker << ' ';
        if (t & kAllOrNone) m_out << "AON" << ' ';
        if (o.terms[1] & kMinimumFill) m_out << "MF" << ' ' << Quantity(o.lMinFillQty) << ' ';
        // The comparison needs no conversion, since zero is the same in either byte order.
        if (o.lDisclosedVol != 0) m_out << "DQ" << ' ' << Quantity(o.lDisclosedVol) << ' ';
        if (m_bookType == BookType::Auction)
            m_out << "Auc No."
                  << "  ";
        if (m_bookType == BookType::StopLoss)
            m_out << "TP" << ' ' << PriceText(FromWire(o.lTriggerPrice), Decimals(o.contract))
                  << ' ';
        ClientAndParticipant(broker);
        // The remarks start on a fresh line, however short the terms before them were.
        NextLine();
        if (!SpreadTextsIsEmptyText(o.cRemarks[0])) {
            m_out << "Re:" << FieldText(o.cRemarks);
            m_out.SetTrailingBlanks(1);
            // With 24 characters free after the remarks the text moves on; with 25 it stays on the
            // line. Without remarks there is no such check.
            if (MessageRecord::kLineChars - m_out.Length() < kFreeAfterRemarks) NextLine();
        }
        if (m_bookType == BookType::Negotiated)
            m_out << "CP" << ' ' << QByteArrayView(o.cOpBrokerId, sizeof o.cOpBrokerId) << ' ';
    }

    void SpreadNumber() {
        // The spread is named after its second leg: buying that leg makes it a BuySpread, whatever
        // the first leg does.
        m_out << (FromWire(m_m.leg2.iBuySell) == kSpreadTextsBuy ? "BuySpread" : "SellSpread")
              << " ORDER " << Number() << ' ';
    }
    void TwoLegNumber() {
        m_out << "COMBINATION 2L "
              << " ORDER " << Number() << "  ";
    }
    void ThreeLegNumber() {
        m_out << "COMBINATION 3L "
              << " ORDER " << Number() << "  ";
    }

    // The whole order part of a text: the legs, the terms and the order's number.
    void SpreadOrder() {
        // The number comes last, after the terms, so that the ending chosen by the table follows
        // it directly.
        SpreadFirstLeg();
        SpreadSecondLeg();
        Details();
        SpreadNumber();
    }
    void TwoLegOrder() {
        CombinationFirstLeg();
        CombinationSecondLeg();
        Details();
        TwoLegNumber();
    }
    void ThreeLegOrder() {
        CombinationFirstLeg();
        CombinationSecondLeg();
        CombinationThirdLeg();
        Details();
        ThreeLegNumber();
    }

    // The reason of a refused request after its word ("CAN " or "CFO "); the entry's reason
    // reads a rate refusal as the error alone.
    void RejectionReason(QByteArrayView word, bool entry, const ConfirmationTexts& texts) {
        // The general case writes the name of the reason and then the text of the error. The two
        // errors tested first have a wording of their own.
        m_out << word << "request rejected" << ' ' << '-' << ' ';
        const int16_t error = o.header.errorCode;
        int16_t reason = FromWire(o.iReasonCode);
        // A missing table or an unknown code adds nothing, so a rejection may end after the dash.
        const auto append = [&](const CodeTexts* map, int32_t code) {
            if (map && map->Contains(code)) m_out << map->Find(code) << ' ';
        };
        // For 16387 the text runs: error, name of the reason, then the word Market. A rate refusal
        // of an entry stops after the error text; the same error on a cancel or change request
        // takes the general path below.
        if (error == SpreadTextsErr::kNotAllowedIn ||
            (entry && error == SpreadTextsErr::kRateExceeded)) {
            append(texts.rejections, error);
            if (error == SpreadTextsErr::kRateExceeded) return;
            // A reason of 0 is replaced by 12 before the lookup, so the sentence still gets a name
            // if the table has one for 12.
            if (reason == 0) reason = kNoReason;
            append(texts.names, reason);
            m_out << "Market" << ' ';
            return;
        }
        // For an invalid contract the reason is left out and the error text stands alone.
        if (reason != 0 && error != SpreadTextsErr::kInvalidContract) append(texts.names, reason);
        append(texts.rejections, error);
    }

    void CancellationReason() {
        const int16_t error = o.header.errorCode;
        const int32_t remaining = FromWire(o.lTotalVolRemaining);
        const bool ioc = o.terms[0] & OrderTerms::kIoc;
        // Something was filled and something is left: with a volume of 100, a remaining quantity
        // of 40 is partly filled, while 100 or 0 is not.
        const bool partly = remaining != 0 && remaining < FromWire(o.lVolume);
        // An order counts as IOC here by its mark or by the error code alone. If neither message
        // below fits, it falls through to the later tests.
        if (ioc || error == SpreadTextsErr::kIocCancelled) {
            if (partly) {
                m_out << "Remaining Quantity " << QByteArray::number(remaining)
                      << " Cancelled by System." << '\t';
                return;
            }
            if (error == SpreadTextsErr::kSystemCancelled ||
                error == SpreadTextsErr::kIocCancelled) {
                m_out << "Order Cancelled by System." << '\t';
                return;
            }
        }
        // The price-range error has its own text for two-leg and three-leg orders. A spread with
        // that error gets the general sentence at the end, whereas self trade is explained for all
        // three kinds.
        const bool combination =
            m_code == Code::kTwoLegCancelled || m_code == Code::kThreeLegCancelled;
        if ((error == SpreadTextsErr::kPriceRange && combination) ||
            error == SpreadTextsErr::kSelfTrade) {
            if (!(ioc && partly)) m_out << "Order Cancelled by System - ";
            // The explanation is long, so it gets a line of its own.
            NextLine();
            m_out << (error == SpreadTextsErr::kPriceRange
                          ? "The Price is out of the current execution range"
                          : "The Order could have resulted in self trade")
                  << '\t';
            return;
        }
        // The modifier C names the exchange; any other value, a blank included, is put down to the
        // trader.
        m_out << (o.cModifier == 'C' ? "Order Cancelled by Exchange."
                                     : "Order Cancelled By Trader.");
    }

    void ModifiedBy() {
        m_out << (o.cModifier == 'C' ? "Order Modified By Exchange" : "Order Modified by Trader.");
    }

private:
    QByteArray Number() const {
        QByteArray number;
        gHandler.AppendWireDouble(&o.dOrderNumber, number);
        return number;
    }

    void ClientAndParticipant(QByteArrayView broker) {
        const int16_t proClient = FromWire(o.iProClient);
        const QByteArrayView account = FieldText(o.cAccount);
        // The label is written before the account is tested, so it stands alone when the account
        // is left out. An account that already begins with CLI isn't repeated after it.
        const auto client = [&](bool onlyGiven) {
            m_out << "For" << ' ' << "CLI" << ' ';
            if ((onlyGiven && SpreadTextsIsEmptyText(o.cAccount[0])) || account.startsWith("CLI"))
                return;
            m_out << account;
            m_out.SetTrailingBlanks(1);
        };
        // Client flag 1 writes the client part, without an empty account. Flag 0 writes it only if
        // the account differs from the broker's id, and other flags write nothing.
        if (proClient == kSpreadTextsClient)
            client(true);
        else if (proClient == kSpreadTextsNoClientFlag && QByteArrayView(o.cAccount, 5) != broker)
            client(false);
        // The participant is shown only when it differs from the broker, so a proprietary order
        // sent with the broker's id in both places shows none.
        if (broker != QByteArrayView(o.cParticipant, 5)) {
            m_out.SetTrailingBlanks(1);
            m_out << "PC" << ' ' << FieldText(o.cParticipant);
            m_out.SetTrailingBlanks(1);
        }
    }

    const SpreadOrderMessage& m_m;
    const OrderMessage& o;
    RecordLines m_out;
    int16_t m_marketStatus;
    int16_t m_bookType;
    int16_t m_code;
};

// What the text of a spread, two-leg or three-leg answer is made of, by its code.
enum class Body {
    SpreadOrder,         // the spread order's lines
    TwoLegOrder,         // the two-leg order's lines
    ThreeLegOrder,       // the three-leg order's lines
    TwoLegNumber,        // the two-leg order's number alone
    ThreeLegNumber,      // the three-leg order's number alone
    TwoLegSecondLeg,     // the spread's second leg, the details and the two-leg number
    ThreeLegSecondLeg,   // the spread's second leg, the details and the three-leg number
    TwoLegCombination,   // the combination's second leg, the details and the two-leg number
    ThreeLegCombination, // the combination's second leg, the details and the three-leg number
};
enum class Tail {
    None,
    Text,               // `prefix` (when there is one), then `text`
    ModifiedBy,         // who modified the order
    CancellationReason, // why the order was cancelled
    SystemReason,       // why the system cancelled the order
    Rejection,          // why the `prefix` action was rejected
};
// What else the answer is: the refusal of an entry (its rejection reads as an entry's); a notice
// for the spread list that shows the order.
enum Notify { kNoNotice = 0, kEntryRefusal = 1, kSpreadList = 2 };

// One row describes the whole answer to one code. A new code needs a row here, and if it is to be
// stored, a branch in StoreSpreadOrder too.
struct SpreadTextEntry {
    int16_t code;
    // The record's line count before any text is written; the writer's own counting comes after
    // it.
    int16_t lines;
    bool store; // the order's new state is stored before the text reads it
    Body body;
    Tail tail;
    const char* prefix;
    const char* text;
    // Notify values combined as bits and tested with &, so a row may ask for more than one.
    int notify;
};

using B = Body;
using T = Tail;
constexpr bool kStore = true, kRead = false;
// Rows are found by code, so their order doesn't matter as long as no code appears twice. A
// Rejection row must have a prefix, because it is written without a test for null, and a Text row
// must have its text.
constexpr SpreadTextEntry kSpreadTexts[] = {
    {2101, 3, kRead, B::SpreadOrder, T::Text, nullptr, "REQUESTED", kNoNotice},
    {2119, 3, kRead, B::SpreadOrder, T::Text, "CFO ", "REQUESTED", kNoNotice},
    {2124, 3, kStore, B::SpreadOrder, T::Text, nullptr, "CONFIRMED", kNoNotice},
    {2125, 3, kStore, B::TwoLegOrder, T::Text, nullptr, "CONFIRMED", kNoNotice},
    {2126, 4, kStore, B::ThreeLegOrder, T::Text, nullptr, "CONFIRMED", kNoNotice},
    {2127, 3, kRead, B::SpreadOrder, T::Rejection, "CAN ", nullptr, kSpreadList},
    {2128, 3, kRead, B::TwoLegNumber, T::None, nullptr, nullptr, kNoNotice},
    {2129, 3, kRead, B::ThreeLegNumber, T::None, nullptr, nullptr, kNoNotice},
    {2130, 3, kStore, B::SpreadOrder, T::CancellationReason, nullptr, nullptr, kSpreadList},
    {2131, 1, kStore, B::TwoLegNumber, T::CancellationReason, nullptr, nullptr, kSpreadList},
    {2132, 1, kStore, B::ThreeLegNumber, T::CancellationReason, nullptr, nullptr, kSpreadList},
    {2133, 3, kStore, B::SpreadOrder, T::Rejection, "CFO ", nullptr, kNoNotice},
    {2134, 3, kRead, B::TwoLegSecondLeg, T::Rejection, "CFO ", nullptr, kNoNotice},
    {2135, 4, kRead, B::ThreeLegSecondLeg, T::Rejection, "CFO ", nullptr, kNoNotice},
    {2136, 3, kStore, B::SpreadOrder, T::ModifiedBy, nullptr, nullptr, kSpreadList},
    {2137, 3, kRead, B::TwoLegCombination, T::ModifiedBy, nullptr, nullptr, kNoNotice},
    {2138, 3, kRead, B::ThreeLegCombination, T::ModifiedBy, nullptr, nullptr, kNoNotice},
    {2154, 3, kStore, B::SpreadOrder, T::Rejection, "CAN ", nullptr, kEntryRefusal},
    {2155, 3, kStore, B::TwoLegOrder, T::Rejection, "CAN ", nullptr, kEntryRefusal},
    {2156, 4, kStore, B::ThreeLegOrder, T::Rejection, "CAN ", nullptr, kEntryRefusal},
    {9004, 3, kStore, B::SpreadOrder, T::SystemReason, nullptr, nullptr, kSpreadList},
};

void WriteBody(SpreadText& t, Body body) {
    switch (body) {
    case Body::SpreadOrder:
        t.SpreadOrder();
        break;
    case Body::TwoLegOrder:
        t.TwoLegOrder();
        break;
    case Body::ThreeLegOrder:
        t.ThreeLegOrder();
        break;
    case Body::TwoLegNumber:
        t.TwoLegNumber();
        break;
    case Body::ThreeLegNumber:
        t.ThreeLegNumber();
        break;
    case Body::TwoLegSecondLeg:
    case Body::ThreeLegSecondLeg:
    case Body::TwoLegCombination:
    case Body::ThreeLegCombination:
        // The bodies named SecondLeg show the spread's form, with its price difference; those
        // named Combination show the leg's own price and quantity. Both then go on with the
        // details and the number.
        if (body == Body::TwoLegSecondLeg || body == Body::ThreeLegSecondLeg)
            t.SpreadSecondLeg();
        else
            t.CombinationSecondLeg();
        t.Details();
        if (body == Body::TwoLegSecondLeg || body == Body::TwoLegCombination)
            t.TwoLegNumber();
        else
            t.ThreeLegNumber();
        break;
    }
}

} // namespace

// Fills the fields that describe the message, separate from its text lines. Symbol, expiry, strike
// and option type come from the first leg, so the record is listed under that contract alone.
void CHostTransaction::FillSpreadMessageHeader(const SpreadOrderMessage& m, MessageRecord& r) {
    const OrderMessage& o = m.leg1;
    r.logTime = o.header.logTime;
    SetFieldText(r.category, "SPR");
    SetFieldText(r.symbol, TrimmedFieldText(o.contract.symbol));
    SetFieldText(r.member, TrimmedFieldText(o.cBrokerId));
    SetFieldText(r.instrument, TrimmedFieldText(o.contract.instrument));
    constexpr int kMachineByteAt = 15; // of header byte 37
    constexpr int kMachineFlagAt = 2;  // of record byte 654 in its reserved bytes
    // Any nonzero byte becomes the character '1'; zero stays a zero byte and does not become the
    // character '0'.
    r.reserved652[kMachineFlagAt] = o.header.reserved2[kMachineByteAt] != 0 ? '1' : 0;
    r.expiry = FromWire(o.contract.expiry);
    r.strike = FromWire(o.contract.strike);
    SetFieldText(r.optionType, TrimmedFieldText(o.contract.optionType));
}

// Returns 0 for a code without a row, leaving the record untouched, and 1 for a code it knows,
// even when the message can't be read and no text is written.
int CHostTransaction::FormatSpreadOrder(int16_t code, QByteArray& message, MessageRecord& record,
                                        const ConfirmationTexts& texts) {
    const auto* end = std::end(kSpreadTexts);
    const auto* e =
        std::find_if(std::begin(kSpreadTexts), end,
                     [code](const SpreadTextEntry& entry) { return entry.code == code; });
    if (e == end) return 0;
    // The multi-leg order window waits for the answers to its requests; a system cancellation
    // answers none.
    if (code != Code::kSystemCancellation) NotifyMultiLegWindow(message);
    // From here on the text uses this returned copy, not an earlier reading of the message,
    // because the store may have changed the bytes.
    const auto m = BeginSpreadText(message, record, e->lines, e->store);
    if (!m) return 1;
    // Comes after BeginSpreadText, so for a code that stores, the attempt to store is over before
    // the list is told.
    if (e->notify & kSpreadList) NotifySpreadOrderList(*m);
    // The market status is taken from the session now; it decides between ATO and Market for a
    // stop-loss leg without a price.
    SpreadText t(*m, record, Session().normalMarketStatus);
    WriteBody(t, e->body);
    switch (e->tail) {
    case Tail::None:
        break;
    case Tail::Text:
        if (e->prefix) t.Out() << e->prefix;
        t.Out() << e->text;
        break;
    case Tail::ModifiedBy:
        t.ModifiedBy();
        break;
    case Tail::CancellationReason:
        t.CancellationReason();
        break;
    case Tail::SystemReason: {
        QByteArray reason;
        // When no reason is found for the error code, a general sentence takes its place, so this
        // ending isn't left blank.
        if (!GetSystemCancelReason(m->leg1.header.errorCode, reason))
            reason = "Order Cancelled By System.";
        t.Out() << reason;
        break;
    }
    case Tail::Rejection:
        // The entry flag matters for the rate refusal alone, which an entry words more briefly.
        t.RejectionReason(e->prefix, (e->notify & kEntryRefusal) != 0, texts);
        break;
    }
    // Must come after the body and the ending, since it closes whichever line the text stopped on
    // and counts the lines for the last time.
    t.Finish();
    return 1;
}

// Prepares the record and returns the message the text is to be written from, or nothing when it
// can't be read, in which case the record is left as it was.
std::optional<SpreadOrderMessage> CHostTransaction::BeginSpreadText(QByteArray& message,
                                                                    MessageRecord& record,
                                                                    int16_t lines, bool store) {
    auto m = ReadMessage<SpreadOrderMessage>(message);
    if (!m) return std::nullopt;
    FillSpreadMessageHeader(*m, record);
    record.lineCount = lines;
    if (!store) return m;
    // The store clears the DAY mark of an IOC order: the text reads the order as stored.
    StoreSpreadOrder(m->leg1.header.transCode, message);
    // The first copy was made before StoreSpreadOrder edited the bytes, so it may still carry the
    // DAY mark and can't be returned.
    return ReadMessage<SpreadOrderMessage>(message);
}

// Tells the list only when it shows this very pair of contracts. The tokens are compared in order,
// so a list showing the same two contracts the other way round isn't told.
void CHostTransaction::NotifySpreadOrderList(const SpreadOrderMessage& m) const {
    const int32_t leg1 = FromWire(m.leg1.lToken), leg2 = FromWire(m.leg2.lToken);
    TellSpreadOrders(m.leg1.header.transCode, FromWire(m.leg1.dOrderNumber),
                     [&](const SpreadListWatch& list) {
                         return list.legTokens[0] == leg1 && list.legTokens[1] == leg2;
                     });
}

// The caller supplies the test of whether the list shows the order; the checks for a list and a
// window are made here, before and around it.
void CHostTransaction::TellSpreadOrders(
    int16_t code, double orderNumber,
    const std::function<bool(const SpreadListWatch&)>& shows) const {
    // The source of the list is optional and is tested before it is called.
    if (!m_inputs.spreadOutstandingOrders) return;
    const SpreadListWatch list = m_inputs.spreadOutstandingOrders();
    // The window is tested first, so the caller's test isn't run for a list without one.
    if (!list.window || !shows(list)) return;
    // The same notice serves cancellations, changes and refused cancellations; the code sent along
    // tells the window which it was, and the data is the order number as a double in host form.
    PostAnswer(list.window->GetSafeHwnd(), Msg::OrderCancelledNotice, uint16_t(code), &orderNumber,
               int(sizeof orderNumber));
}

// Passes the answer on in its wire form. It does nothing when the message can't be read, when no
// source for the window is set, or when that source returns no window.
void CHostTransaction::NotifyMultiLegWindow(QByteArrayView message) const {
    const auto m = ReadMessage<SpreadOrderMessage>(message);
    if (!m || !m_inputs.multiLegOrderWindow) return;
    // The length sent is that of the structure, so bytes after it in the message aren't passed on.
    // Reading the message first has shown that it can be taken as that structure.
    if (const win::CMsgTarget* window = m_inputs.multiLegOrderWindow())
        PostAnswer(window->GetSafeHwnd(), Msg::HostMessage, uint16_t(m->leg1.header.transCode),
                   message.data(), int(sizeof(SpreadOrderMessage)));
}
