// The order slips of both markets: their fields from a host message or a stored record, and
// their tabular and one-line forms.

#include "localdb/OrderTradeRecords.h"
#include "printing/SlipMessages.h"
#include "printing/SlipPrinter.h"
#include "printing/SlipTexts.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "responses/OrderMessages.h"
#include "services/GlobalHandler.h"

using namespace SlipTexts;

namespace {

// The event code of a stored order's record type; 0 for any other type.
int16_t SlipOrdersCodeOfRecord(int16_t type) {
    // Gives a stored order the host code that OrderTitle works with: type 5 becomes 2075 and so
    // gets the cancellation title. Type 6 and the unlisted types, whose 0 matches no case there,
    // print the rejection title.
    switch (type) {
    case 1:
        return 2073;
    case 2:
        return 2074;
    case 5:
        return 2075;
    case 6:
        return 2231;
    case 7:
        return 2042;
    case 8:
        return 2072;
    default:
        return 0;
    }
}

// A stored price: kept negated for a buy record, so every side but sell turns it back.
int32_t SlipOrdersStoredPrice(const OrderTradeRecord& r, int32_t price) {
    // Only side 2 passes the price through unchanged; for side 1 a stored -12345 comes back as
    // 12345. Limit and trigger prices both go through here, so the price texts can format them
    // without asking for the side.
    return r.iBuySell == 2 ? price : NegatedPrice(price);
}

const char* SlipOrdersNone() {
    return "None ";
}

QString SlipOrdersNumberOrNone(int32_t value, bool shown) {
    return shown ? QString::number(value) : QString::fromLatin1(SlipOrdersNone());
}

// --- capital market ---

bool CmTimedLast(int16_t code) {
    // For these codes OrderFields takes lastTime instead of entryTime. The record overload makes
    // the same choice from the stored type, so a change here has to be matched there, or one event
    // prints two different times.
    return code == 2042 || code == 2072 || code == 2075 || code == 2076 || code == 2077 ||
           code == 9002;
}

// The terms bits outrank the number: a market order prints MKT even if its price field holds a
// value. A zero price reads ATA only in the auction book; in another book it prints 0.00, and
// 12345 prints 123.45.
QString CmPriceText(const OrderSlipFields& f) {
    if (f.terms & kCmTermMarket) return QStringLiteral("MKT");
    if (f.terms & kCmTermAtOpen) return QStringLiteral("ATO");
    if (f.price == 0 && f.bookType == kBookAuction) return QStringLiteral("ATA");
    return Hundredths(f.price);
}

// The stop-loss bit decides, not a nonzero trigger price, so a trigger value in a message without
// that bit prints as None.
QString CmTriggerText(const OrderSlipFields& f) {
    return f.terms & kCmTermStopLoss ? Hundredths(f.triggerPrice)
                                     : QString::fromLatin1(SlipOrdersNone());
}

// Both the bit and a nonzero quantity are required: a minimum of 50 on a quantity of 200 prints
// 50, on a quantity of 0 it prints None. AON is left to the callers.
QString CmMinFillText(const OrderSlipFields& f) {
    return SlipOrdersNumberOrNone(f.minFillQty, (f.terms & kCmTermMinFill) && f.quantity != 0);
}

// If several bits are set the first test wins, in the order GTC, DAY, IOC. With none set, goodTill
// is either a count of days or a date, which GoodTill tells apart: 7 prints as 7 Days.
QString CmDuration(const OrderSlipFields& f) {
    if (f.terms & kCmTermGtc) return QStringLiteral("GTC");
    if (f.terms & kCmTermDay) return QStringLiteral("DAY");
    if (f.terms & kCmTermIoc) return QStringLiteral("IOC");
    return GoodTill(f.goodTill);
}

QString CmCounterParty(const OrderSlipFields& f) {
    return f.bookType == kBookNegotiated ? Text(f.counterParty) : QString();
}

// The book type decides whether the number prints, not a zero test, so an auction number of 0
// still prints as 0.
QString CmAuctionNumber(const OrderSlipFields& f) {
    return f.bookType == kBookAuction ? QString::number(f.auctionNumber) : QString();
}

// The character must be nonzero as well, since a zero byte would otherwise become a NUL inside the
// printed text.
QString CmParticipantType(const OrderSlipFields& f) {
    return f.bookType == kBookAuction && f.participantType ? QString(QLatin1Char(f.participantType))
                                                           : QString();
}

// --- derivatives ---

bool DerivTimedLast(int16_t code) {
    // Unlike CmTimedLast this list has 2231 and lacks 2077, so the two cannot be merged. It agrees
    // with the stored types 5 to 8, which map to 2075, 2231, 2042 and 2072.
    return code == 9002 || code == 2075 || code == 2231 || code == 2042 || code == 2072 ||
           code == 2076;
}

int DerivDecimals(const DerivOrderSlipFields& f) {
    return gHandler.GetSymbolDecimals(f.symbol);
}

// A negative strike marks a contract without one; zero counts as an option. Both forms use this
// test to leave the strike and the option type out together.
bool DerivIsOption(const DerivOrderSlipFields& f) {
    return f.strike >= 0;
}

// Same precedence as CmPriceText. The width reaches the numeric case only, so MKT, ATO and ATA
// come out unpadded; the one-line form asks for 9, the table passes 0 for no padding.
QString DerivPriceText(const DerivOrderSlipFields& f, int width) {
    if (f.terms & kDerivTermMarket) return QStringLiteral("MKT");
    if (f.terms & kDerivTermAtOpen) return QStringLiteral("ATO");
    if (f.price == 0 && f.bookType == kBookAuction) return QStringLiteral("ATA");
    return Right(Units7(f.price, DerivDecimals(f)), width);
}

// Either bit is enough: an order shown as MT has a trigger price just as one shown as SL.
QString DerivTriggerText(const DerivOrderSlipFields& f) {
    return f.terms & (kDerivTermStopLoss | kDerivTermMt) ? Units7(f.triggerPrice, DerivDecimals(f))
                                                         : QString::fromLatin1(SlipOrdersNone());
}

QString DerivMinFillText(const DerivOrderSlipFields& f) {
    return SlipOrdersNumberOrNone(f.minFillQty, (f.terms & kDerivTermMinFill) && f.quantity != 0);
}

QString DerivDuration(const DerivOrderSlipFields& f) {
    if (f.terms & kDerivTermGtc) return QStringLiteral("GTC");
    if (f.terms & kDerivTermDay) return QStringLiteral("DAY");
    if (f.terms & kDerivTermIoc) return QStringLiteral("IOC");
    return GoodTill(f.goodTill);
}

QString DerivBookType(const DerivOrderSlipFields& f) {
    // The stop-loss book is named from the terms and not by BookType, as the book number alone
    // cannot tell MT from SL. Both DerivOrderFields overloads must therefore deliver the
    // kDerivTermMt bit.
    if (f.bookType == kBookStopLoss)
        return f.terms & kDerivTermMt ? QStringLiteral("MT") : QStringLiteral("SL");
    return BookType(f.bookType);
}

// Auction orders show no expiry. The record overload leaves the field unset for them, but the
// message overload copies what the host sent, so the blank has to be made here.
QString SlipOrdersExpiry(const DerivOrderSlipFields& f) {
    return f.bookType == kBookAuction ? QString() : Date(f.expiry);
}

} // namespace

// --- capital-market order slips ---

OrderSlipFields CSlipPrinter::OrderFields(const CmOrderSlipMessage& m) {
    OrderSlipFields f;
    // The code is copied as it is, since the relay has already turned it to local order; a second
    // conversion would spoil it. It must be set before the time is chosen below, which depends on
    // it.
    f.code = m.header.transCode;
    f.participantType = m.participantType;
    f.symbol = Field(m.symbol);
    f.series = Field(m.series);
    f.auctionNumber = FromWire(m.auctionNumber);
    f.counterParty = Field(m.counterParty);
    f.orderNumber = FromWire(m.orderNumber);
    f.account = Field(m.account);
    f.bookType = FromWire(m.bookType);
    f.side = FromWire(m.buySell);
    f.disclosedQty = FromWire(m.disclosedQty);
    f.quantity = FromWire(m.quantity);
    f.price = FromWire(m.price);
    f.triggerPrice = FromWire(m.triggerPrice);
    f.goodTill = FromWire(m.goodTill);
    f.time = FromWire(CmTimedLast(f.code) ? m.lastTime : m.entryTime);
    f.minFillQty = FromWire(m.minFillQty);
    f.terms = m.terms[0];
    f.memberId = Field(m.memberId);
    f.remarks = Field(m.remarks);
    f.settlor = Field(m.settlor);
    f.proCli = FromWire(m.proCli);
    f.settlementPeriod = FromWire(m.settlementPeriod);
    return f;
}

OrderSlipFields CSlipPrinter::OrderFields(const OrderTradeRecord& r) {
    OrderSlipFields f;
    // Nothing in this overload goes through FromWire, as the record is not a wire message. What
    // has to be rebuilt is the event code, the sign of buy prices and the terms bits, which the
    // record keeps as separate characters.
    f.code = SlipOrdersCodeOfRecord(r.iOrderTradeStatus);
    f.orderNumber = r.dOrderNumber;
    f.symbol = Field(r.cSymbol);
    f.series = Field(r.cSeries);
    f.disclosedQty = r.lDisclosedVol;
    f.quantity = r.lVolume;
    f.price = SlipOrdersStoredPrice(r, r.lPrice);
    f.triggerPrice = SlipOrdersStoredPrice(r, r.lTriggerPrice);
    f.goodTill = r.lGoodTillDate;
    f.minFillQty = r.lMinFillQty;
    f.memberId = Field(r.cBrokerId);
    f.side = r.iBuySell;
    f.proCli = r.iProClient;
    f.account = Field(r.cAccountNumber);
    f.bookType = r.iBookType;
    const int16_t type = r.iOrderTradeStatus;
    // Types 5, 7 and 8 are codes 2075, 2042 and 2072, the ones CmTimedLast names among those a
    // record can give. Type 6 keeps the entry time, since 2231 is not in that list.
    f.time = type == 5 || type == 7 || type == 8 ? r.lLastModified : r.lLastEntryDateTime;
    f.remarks = Field(r.cOERemarks);
    f.participantType = r.cAuctionParticipantType;
    f.auctionNumber = r.iAuctionNumber;
    f.settlementPeriod = r.iSettlementPeriod;
    f.counterParty = Field(r.cOpBrokerId);
    // The record has a participant field for each side and the slip shows the order's own; a side
    // other than 1 takes the seller's.
    f.settlor = r.iBuySell == 1 ? Field(r.cBuyParticipant) : Field(r.cSellParticipant);
    // A nonzero trigger price stands for the stop-loss bit here; without the bit CmTriggerText
    // would print None.
    if (r.lTriggerPrice != 0) f.terms |= kCmTermStopLoss;
    // '1' and '0' both carry a meaning, and another character sets neither bit, which prints the
    // minimum fill as None.
    if (r.cAON == '1') f.terms |= kCmTermAon;
    if (r.cAON == '0') f.terms |= kCmTermMinFill;
    // A character outside '0' to '2' leaves all three bits clear, and CmDuration then falls back
    // to goodTill.
    if (r.cDuration == '0') f.terms |= kCmTermDay;
    if (r.cDuration == '1') f.terms |= kCmTermIoc;
    if (r.cDuration == '2') f.terms |= kCmTermGtc;
    if (r.cOrderType == '2') f.terms |= kCmTermMarket;
    if (r.cOrderType == '1') f.terms |= kCmTermAtOpen;
    return f;
}

QStringList CSlipPrinter::OrderSlipLines(const OrderSlipFields& f) {
    // One slot serves both terms in this form, so AON takes the place of the minimum fill.
    const QString aon = f.terms & kCmTermAon ? QStringLiteral("AON") : CmMinFillText(f);
    // Each entry carries its own carriage returns and line feeds for raw printing. The quantity is
    // padded to 9 characters, so 50 gets seven blanks after it, while a longer number is not cut;
    // the remarks are padded to 25 in the same way.
    return {
        QStringLiteral("\n\r") + BuySell(f.side) + QStringLiteral(" Order:") +
            QString::asprintf("%.0f", f.orderNumber) + QStringLiteral(" of TM:") +
            Text(f.memberId) + u' ' + Text(f.symbol) + u' ' + Text(f.series) + u' ' +
            BookType(f.bookType) + QStringLiteral(" for Qty:") +
            Left(QString::number(f.quantity), 9) + QStringLiteral("\n\r"),
        QStringLiteral("\r(DQ:") + SlipOrdersNumberOrNone(f.disclosedQty, f.disclosedQty != 0) +
            QStringLiteral("MF/AON:") + aon + QStringLiteral(") @Price:") + CmPriceText(f) +
            QStringLiteral(" (Trg:") + CmTriggerText(f) + QStringLiteral(") Dur:") + CmDuration(f) +
            QStringLiteral(" \n\r"),
        QStringLiteral("\rfor ") + ProCli(f.proCli) + QStringLiteral(" A/C:") + Text(f.account) +
            QStringLiteral(" CPId:") + CmCounterParty(f) + QStringLiteral(" AucNo:") +
            CmAuctionNumber(f) + QStringLiteral(" Part Type:") + CmParticipantType(f) +
            QStringLiteral(" Sett Period:") + QString::number(f.settlementPeriod) +
            QStringLiteral(" \n\r"),
        QStringLiteral("\rSettlor:") + Text(f.settlor) + u' ' + OrderTitle(f.code) +
            QStringLiteral(" at:") + Time(f.time) + QStringLiteral(" \n\r"),
        QStringLiteral("\rRemarks:") + Left(Text(f.remarks), 25) + QStringLiteral("\n\r"),
        QStringLiteral("\n\r"),
    };
}

void CSlipPrinter::WriteOrderSlipOneLine(const OrderSlipFields& f) {
    WriteLines(OrderSlipLines(f));
}

void CSlipPrinter::DrawOrderSlipTabular(const OrderSlipFields& f) {
    // The page object is the print job: its constructor starts it, its destructor ends it and
    // reports the outcome, so it has to live until the last Value call.
    SlipPage page(*this, QStringLiteral("ZOVAPlus - Order Confirmation Slip"));
    // The constructor has already counted the failure; reporting it here again would count the
    // slip twice.
    if (!page.Ok()) return;
    page.Title(2, OrderTitle(f.code));
    page.Label(4, 54, IDS_SLIP_DATE);
    page.Value(4, 59, QStringLiteral(" : ") + Today());
    page.Label(5, 4, IDS_SLIP_ORDER_NO);
    page.Value(5, 14, QString::asprintf(" : %.0f", f.orderNumber));
    page.Label(6, 4, IDS_SLIP_ORDER_TIME);
    page.Value(6, 14, QStringLiteral(" : ") + Time(f.time));
    page.Label(7, 4, IDS_SLIP_PRO_CLI);
    const QString proCli = ProCli(f.proCli);
    // ProCli gives an empty text for a value other than 1 and 2, and the colon is then dropped
    // with it.
    page.Value(7, 14, proCli.isEmpty() ? QString() : QStringLiteral(" : ") + proCli);
    page.Label(7, 24, IDS_SLIP_AC_NO);
    page.Value(7, 31, QStringLiteral(" : ") + Text(f.account));
    page.Label(9, 4, IDS_SLIP_ORDER_DETAILS);
    // The headings of rows 11 and 12 belong to the values of row 14, and those of rows 18 to 20 to
    // row 22, so a column is moved by changing headings and value together.
    page.Label(11, 4, IDS_SLIP_BUY_SELL);
    page.Label(11, 14, IDS_SLIP_SECURITY);
    page.Label(11, 40, IDS_SLIP_PRICE);
    page.Label(11, 50, IDS_SLIP_QUANTITY);
    page.Label(11, 60, IDS_SLIP_BOOK_TYPE);
    page.Label(11, 70, IDS_SLIP_ORDER);
    page.Label(12, 70, IDS_SLIP_DURATION);
    page.Value(14, 4, BuySell(f.side));
    page.Value(14, 14, Text(f.symbol) + u' ' + Text(f.series));
    page.Value(14, 40, CmPriceText(f));
    page.Value(14, 50, QString::number(f.quantity));
    page.Value(14, 60, BookType(f.bookType));
    page.Value(14, 69, CmDuration(f));
    page.Label(16, 4, IDS_SLIP_TERMS);
    page.Label(18, 4, IDS_SLIP_STOP_LOSS);
    page.Label(18, 14, IDS_SLIP_DISCLOSED);
    page.Label(18, 24, IDS_SLIP_MF);
    page.Label(18, 34, IDS_SLIP_AON);
    page.Label(18, 44, IDS_SLIP_AUCTION);
    page.Label(18, 54, IDS_SLIP_PART);
    page.Label(18, 64, IDS_SLIP_SETT);
    page.Label(18, 74, IDS_SLIP_CP_ID);
    page.Label(19, 4, IDS_SLIP_TRIGGER);
    page.Label(19, 14, IDS_SLIP_DISCLOSED_QTY);
    page.Label(19, 24, IDS_SLIP_MF_QTY);
    page.Label(19, 44, IDS_SLIP_AUCTION_NO);
    page.Label(19, 54, IDS_SLIP_PART_TYPE);
    page.Label(19, 64, IDS_SLIP_SETT_PERIOD);
    page.Label(20, 4, IDS_SLIP_TRIGGER_PRICE);
    page.Value(22, 4, CmTriggerText(f));
    page.Value(22, 14, SlipOrdersNumberOrNone(f.disclosedQty, f.disclosedQty != 0));
    // An AON bit does not hide the minimum fill here as it does in the one-line form, because each
    // has its own column.
    page.Value(22, 24, CmMinFillText(f));
    page.Value(22, 34, f.terms & kCmTermAon ? QStringLiteral("YES") : QStringLiteral("NO"));
    page.Value(22, 44, CmAuctionNumber(f));
    page.Value(22, 54, CmParticipantType(f));
    page.Value(22, 64, QString::number(f.settlementPeriod));
    page.Value(22, 74, CmCounterParty(f));
    page.Label(24, 4, IDS_SLIP_PARTICIPANT);
    page.Label(24, 24, IDS_SLIP_REMARKS);
    page.Value(26, 4, Text(f.settlor));
    page.Value(26, 24, Text(f.remarks));
}

// --- derivatives order slips ---

DerivOrderSlipFields CSlipPrinter::DerivOrderFields(const OrderMessage& m) {
    DerivOrderSlipFields f;
    f.code = m.header.transCode;
    f.instrument = Field(m.contract.instrument);
    f.symbol = Field(m.contract.symbol);
    f.expiry = FromWire(m.contract.expiry);
    f.strike = FromWire(m.contract.strike);
    f.optionType = Field(m.contract.optionType);
    f.counterParty = Field(m.cOpBrokerId);
    f.orderNumber = FromWire(m.dOrderNumber);
    f.account = Field(m.cAccount);
    f.bookType = FromWire(m.iBookType);
    f.side = FromWire(m.iBuySell);
    f.disclosedQty = FromWire(m.lDisclosedVol);
    // The order's quantity as the slip shows it: what remains of it after the event.
    f.quantity = FromWire(m.lTotalVolRemaining);
    f.price = FromWire(m.lPrice);
    f.triggerPrice = FromWire(m.lTriggerPrice);
    f.goodTill = FromWire(m.lGoodTill);
    // The code set above picks the field: 2073 takes the entry time, and 2231 the last-modified
    // time, unlike in the capital market.
    f.time = FromWire(DerivTimedLast(f.code) ? m.lLastModified : m.lEntryDateTime);
    f.minFillQty = FromWire(m.lMinFillQty);
    // The two bytes are joined with the first one low, whatever the machine's own byte order: 0x04
    // and 0x01 give 0x0104. The kDerivTerm constants are tested against this layout.
    f.terms = uint16_t(m.terms[0] | (m.terms[1] << 8));
    f.memberId = Field(m.cBrokerId);
    f.remarks = Field(m.cRemarks);
    f.openClose = m.cOpenClose;
    f.participant = Field(m.cParticipant);
    f.proCli = FromWire(m.iProClient);
    // An order from a host message prints as UNCOVERED; only a stored record brings its own
    // letter.
    f.coverUncover = 'U';
    const bool col = m.cOrderFlags & 0x02;
    const bool boc = m.cOrderFlags & 0x01;
    // The two flag bits are renumbered, not copied: 0x02 alone gives 1, 0x01 alone gives 2, both
    // give 3 and neither gives 0. Using the raw bits would swap the first two.
    f.colType = int16_t(col && boc ? 3 : boc ? 2 : col ? 1 : 0);
    return f;
}

DerivOrderSlipFields CSlipPrinter::DerivOrderFields(const OrderTradeRecord& r) {
    DerivOrderSlipFields f;
    f.code = SlipOrdersCodeOfRecord(r.iOrderTradeStatus);
    f.orderNumber = r.dOrderNumber;
    f.instrument = Field(r.cInstrumentName);
    f.symbol = Field(r.cSymbol);
    f.bookType = r.iBookType;
    if (f.bookType != kBookAuction) f.expiry = r.lExpiryDate;
    f.strike = r.lStrikePrice;
    f.optionType = Field(r.cOptionType);
    f.disclosedQty = r.lDisclosedVol;
    f.quantity = r.lVolume;
    f.price = SlipOrdersStoredPrice(r, r.lPrice);
    f.triggerPrice = SlipOrdersStoredPrice(r, r.lTriggerPrice);
    f.goodTill = r.lGoodTillDate;
    f.minFillQty = r.lMinFillQty;
    f.memberId = Field(r.cBrokerId);
    f.side = r.iBuySell;
    f.proCli = r.iProClient;
    f.account = Field(r.cAccountNumber);
    const int16_t type = r.iOrderTradeStatus;
    // The range takes in type 6, as DerivTimedLast lists 2231; the capital-market overload leaves
    // it out.
    f.time = type >= 5 && type <= 8 ? r.lLastModified : r.lLastEntryDateTime;
    f.remarks = Field(r.cOERemarks);
    f.openClose = r.cOpenClose;
    f.participant = Field(r.cParticipant);
    f.coverUncover = r.cCoverUncover;
    f.counterParty = Field(r.cOpBrokerId);
    f.colType = r.iBocColFlag;
    if (r.cAON == '1') f.terms |= kDerivTermAon;
    if (r.cAON == '0') f.terms |= kDerivTermMinFill;
    if (r.cDuration == '0') f.terms |= kDerivTermDay;
    if (r.cDuration == '1') f.terms |= kDerivTermIoc;
    if (r.cDuration == '2') f.terms |= kDerivTermGtc;
    if (r.cOrderType == '2') f.terms |= kDerivTermMarket;
    if (r.cOrderType == '1') f.terms |= kDerivTermAtOpen;
    // For the stop-loss book exactly one of the two bits is added, chosen by iMITtype and not by a
    // nonzero trigger price as in the capital market. DerivBookType and DerivTriggerText both
    // depend on it.
    if (f.bookType == kBookStopLoss) f.terms |= r.iMITtype == 1 ? kDerivTermMt : kDerivTermStopLoss;
    return f;
}

QStringList CSlipPrinter::DerivOrderSlipLines(const DerivOrderSlipFields& f) {
    QString contract = QStringLiteral("\rOrder:") + QString::asprintf("%.0f", f.orderNumber) +
                       QStringLiteral(" of TM:") + Text(f.memberId) + u' ' + Text(f.instrument) +
                       u' ' + Text(f.symbol) + u' ' + SlipOrdersExpiry(f);
    // Contracts with a negative strike skip this part, so no negative strike reaches the line.
    if (DerivIsOption(f))
        contract += u' ' + Units7(f.strike, DerivDecimals(f)) + u' ' + Text(f.optionType);
    contract += u' ' + DerivBookType(f) + QStringLiteral(" \n\r");
    const QString aon = f.terms & kDerivTermAon ? QStringLiteral("AON") : DerivMinFillText(f);
    return {
        QStringLiteral("\n\r") + OrderTitle(f.code) + QStringLiteral(" at:") + Time(f.time) +
            QStringLiteral(" on:") + Today() + u' ' + OpenClose(f.openClose) + u' ' +
            Covered(f.coverUncover) + u' ' + BuySell(f.side) + QStringLiteral("\n\r"),
        contract,
        QStringLiteral("\rfor Qty:") + Left(QString::number(f.quantity), 9) +
            QStringLiteral("(DQ:") + SlipOrdersNumberOrNone(f.disclosedQty, f.disclosedQty != 0) +
            QStringLiteral("MF/AON:") + aon + QStringLiteral(") @Price:") + DerivPriceText(f, 9) +
            QStringLiteral(" (Trg:") + DerivTriggerText(f) + QStringLiteral(") \n\r"),
        QStringLiteral("\rDur:") + DerivDuration(f) + QStringLiteral(" OrdType:") +
            ColText(f.colType) + QStringLiteral(" for A/C:") + Text(f.account) +
            QStringLiteral(" CPId:") +
            (f.bookType == kBookNegotiated ? Text(f.counterParty) : QString()) +
            QStringLiteral(" Participant:") + Text(f.participant) + QStringLiteral("\n\r"),
        QStringLiteral("\rRemarks:") + Text(f.remarks) + QStringLiteral("\n\r"),
        QStringLiteral("\n\r"),
    };
}

void CSlipPrinter::WriteDerivOrderSlipOneLine(const DerivOrderSlipFields& f) {
    WriteLines(DerivOrderSlipLines(f));
}

void CSlipPrinter::DrawDerivOrderSlipTabular(const DerivOrderSlipFields& f) {
    SlipPage page(*this, QStringLiteral("ZOVACD - Order Confirmation Slip"));
    if (!page.Ok()) return;
    page.Title(2, OrderTitle(f.code));
    page.Label(4, 54, IDS_SLIP_DATE);
    page.Value(4, 59, QStringLiteral(" : ") + Today());
    page.Label(5, 4, IDS_SLIP_ORDER_NO);
    page.Value(5, 14, QString::asprintf(" : %.0f", f.orderNumber));
    page.Label(6, 4, IDS_SLIP_ORDER_TIME);
    page.Value(6, 14, QStringLiteral(" : ") + Time(f.time));
    page.Label(7, 4, IDS_SLIP_AC_NO);
    page.Value(7, 14, QStringLiteral(" : ") + Text(f.account));
    page.Label(8, 4, IDS_SLIP_PRO_CLI_STATUS);
    // Here any value but 1 prints PRO, while ProCli leaves a value other than 1 and 2 blank.
    page.Value(8, 19, f.proCli == 1 ? QStringLiteral(" : CLI") : QStringLiteral(" : PRO"));
    page.Label(10, 4, IDS_SLIP_ORDER_DETAILS);
    page.Label(12, 4, IDS_SLIP_INSTRUMENT);
    page.Label(12, 22, IDS_SLIP_SYMBOL);
    page.Label(12, 34, IDS_SLIP_EXPIRY);
    page.Value(13, 4, Text(f.instrument));
    page.Value(13, 22, Text(f.symbol));
    page.Value(13, 34, SlipOrdersExpiry(f));
    // Headings and values are drawn under one test, so a contract without a strike leaves no empty
    // headings behind.
    if (DerivIsOption(f)) {
        page.Label(12, kSlipStrikeColumn, IDS_SLIP_STRIKE);
        page.Label(12, kSlipOptionTypeColumn, IDS_SLIP_OPTION_TYPE);
        page.Value(13, kSlipStrikeColumn, Units7(f.strike, DerivDecimals(f)));
        page.Value(13, kSlipOptionTypeColumn, Text(f.optionType));
    }
    page.Label(15, 4, IDS_SLIP_OPEN_CLOSE);
    page.Value(15, 25, OpenClose(f.openClose));
    page.Label(17, 4, IDS_SLIP_COVER_UNCOVER);
    page.Value(17, 32, Covered(f.coverUncover));
    page.Label(19, 4, IDS_SLIP_BUY_SELL);
    page.Label(19, 16, IDS_SLIP_PRICE);
    page.Label(19, 29, IDS_SLIP_QUANTITY);
    page.Label(19, 39, IDS_SLIP_BOOK_TYPE);
    page.Label(19, 49, IDS_SLIP_ORDER);
    page.LabelText(19, 59, QStringLiteral("ORDER"));
    page.Label(20, 49, IDS_SLIP_DURATION);
    page.LabelText(20, 59, QStringLiteral("TYPE"));
    page.Value(22, 4, BuySell(f.side));
    // Width 0 leaves the number unpadded, so it starts at the column of its heading.
    page.Value(22, 16, DerivPriceText(f, 0));
    page.Value(22, 29, QString::number(f.quantity));
    page.Value(22, 39, DerivBookType(f));
    page.Value(22, 49, DerivDuration(f));
    page.Value(22, 59, ColText(f.colType));
    page.Label(24, 4, IDS_SLIP_TERMS);
    page.Label(26, 4, IDS_SLIP_STOP_LOSS);
    page.Label(26, 14, IDS_SLIP_DISCLOSED);
    page.Label(26, 24, IDS_SLIP_MF);
    page.Label(26, 34, IDS_SLIP_AON);
    page.Label(26, 44, IDS_SLIP_CP_ID);
    page.Label(27, 4, IDS_SLIP_TRIGGER);
    page.Label(27, 14, IDS_SLIP_DISCLOSED_QTY);
    page.Label(27, 24, IDS_SLIP_MF_QTY);
    page.Label(28, 4, IDS_SLIP_TRIGGER_PRICE);
    page.Value(30, 4, DerivTriggerText(f));
    page.Value(30, 14, SlipOrdersNumberOrNone(f.disclosedQty, f.disclosedQty != 0));
    page.Value(30, 24, DerivMinFillText(f));
    page.Value(30, 34, f.terms & kDerivTermAon ? QStringLiteral("YES") : QStringLiteral("NO"));
    // The counter party prints for the negotiated book alone, the same rule as CmCounterParty.
    page.Value(30, 44, f.bookType == kBookNegotiated ? Text(f.counterParty) : QString());
    page.Label(32, 4, IDS_SLIP_PARTICIPANT);
    page.Label(32, 24, IDS_SLIP_REMARKS);
    page.Value(34, 4, Text(f.participant));
    page.Value(34, 24, Text(f.remarks));
}
