// The slips of spread, two-leg and three-leg orders: their fields from a host message or a stored
// spread order, and their tabular and one-line forms.

#include "localdb/SpreadOrderRecords.h"
#include "printing/SlipPrinter.h"
#include "printing/SlipSettings.h"
#include "printing/SlipTexts.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "responses/OrderMessages.h"
#include "services/GlobalHandler.h"

using namespace SlipTexts;

namespace {

// The shape of a slip. The one-line and the tabular builder both branch on it for leg headings,
// prices and the third leg; kOther stands for a code outside the four families of SlipSpreadsKind.
enum class SlipSpreadsOrderKind { kSpread, kTwoLeg, kThreeLeg, kOther };

// An event has three codes in a row, for a spread, two legs and three legs: 2130, 2131 and 2132
// are one event in three shapes. Keep the list in step with SlipSpreadsTitle and
// SlipSpreadsCodeOfRecord: a code added here alone prints without a title, one added to the titles
// alone prints as kOther.
SlipSpreadsOrderKind SlipSpreadsKind(int16_t code) {
    switch (code) {
    case 2124:
    case 2130:
    case 2136:
    case 2154:
        return SlipSpreadsOrderKind::kSpread;
    case 2125:
    case 2131:
    case 2137:
    case 2155:
        return SlipSpreadsOrderKind::kTwoLeg;
    case 2126:
    case 2132:
    case 2138:
    case 2156:
        return SlipSpreadsOrderKind::kThreeLeg;
    default:
        return SlipSpreadsOrderKind::kOther;
    }
}

QString SlipSpreadsTitle(const SpreadOrderSlipFields& f) {
    switch (f.code) {
    case 2124:
        // The spread confirmation is the one title that depends on a side, and the side is the
        // second leg's. An order that sells leg 1 and buys leg 2 is thus titled BUY; a side other
        // than 1 or 2 gives the plain title.
        if (f.legs[1].side == 1) return QStringLiteral(" BUY SPREAD ORDER CONFIRMATION SLIP");
        if (f.legs[1].side == 2) return QStringLiteral(" SELL SPREAD ORDER CONFIRMATION SLIP");
        return QStringLiteral(" SPREAD ORDER CONFIRMATION SLIP");
    case 2125:
        return QStringLiteral(" 2L ORDER CONFIRMATION SLIP");
    case 2126:
        return QStringLiteral(" 3L ORDER CONFIRMATION SLIP");
    case 2130:
        return QStringLiteral("SPREAD ORDER CANCELLATION SLIP");
    case 2131:
        return QStringLiteral(" 2L ORDER CANCELLATION SLIP");
    case 2132:
        return QStringLiteral(" 3L ORDER CANCELLATION SLIP");
    case 2136:
        return QStringLiteral(" SPREAD ORDER MODIFICATION SLIP");
    case 2137:
        return QStringLiteral(" 2L ORDER MODIFICATION SLIP");
    case 2138:
        return QStringLiteral(" 3L ORDER MODIFCATION SLIP");
    case 2154:
        return QStringLiteral(" SPREAD ORDER REJECTION SLIP");
    case 2155:
        return QStringLiteral(" 2L ORDER REJECTION SLIP");
    case 2156:
        return QStringLiteral(" 3L ORDER REJECTION SLIP");
    default:
        return {};
    }
}

QString SlipSpreadsFirstLeg(SlipSpreadsOrderKind kind) {
    switch (kind) {
    case SlipSpreadsOrderKind::kSpread:
        return QStringLiteral(" FIRST LEG OF SPREAD ORDER :");
    case SlipSpreadsOrderKind::kTwoLeg:
        return QStringLiteral(" FIRST LEG OF 2L ORDER :");
    case SlipSpreadsOrderKind::kThreeLeg:
        return QStringLiteral(" FIRST LEG OF 3L ORDER :");
    default:
        return {};
    }
}

// The event's time is the entry time but for cancellations and rejections.
bool SlipSpreadsTimedLast(int16_t code) {
    // Modifications, 2136 to 2138, lie outside these ranges and print the entry time, as
    // confirmations do. A stored order has a state instead of a code, and its SpreadOrderFields
    // makes the choice from that.
    return (code >= 2127 && code <= 2135) || (code >= 2154 && code <= 2156) || code == 9004;
}

// Looked up by the leg's own symbol, so two legs of different symbols may print with different
// precision.
int SlipSpreadsDecimals(const SpreadLegSlipFields& leg) {
    return gHandler.GetSymbolDecimals(leg.symbol);
}

QString SlipSpreadsPrice(const SpreadOrderSlipFields& f, const SpreadLegSlipFields& leg) {
    // The order of the tests matters: a market leg prints MKT whatever its price or other flags,
    // and a zero price becomes ATA in the auction book but stays a number in any other book.
    if (leg.terms & kDerivTermMarket) return QStringLiteral("MKT");
    if (leg.terms & kDerivTermAtOpen) return QStringLiteral("ATO");
    if (leg.price == 0 && f.bookType == kBookAuction) return QStringLiteral("ATA");
    return Units7(leg.price, SlipSpreadsDecimals(leg));
}

QString SlipSpreadsDifference(const SpreadOrderSlipFields& f) {
    // The difference belongs to no single leg; it is scaled with the decimals of the second leg's
    // symbol.
    return Units7(f.priceDifference, SlipSpreadsDecimals(f.legs[1]));
}

QString SlipSpreadsBook(const SpreadOrderSlipFields& f) {
    // The stop-loss book is settled first because its text needs a flag besides the book number;
    // the first leg's terms speak for the whole order.
    if (f.bookType == kBookStopLoss)
        return f.legs[0].terms & kDerivTermMt ? QStringLiteral("MT") : QStringLiteral("SL");
    // BookType is asked for 1 to 7 alone. Outside that range the text is empty, and the third
    // leg's line keeps just the blanks around it.
    if (f.bookType < 1 || f.bookType > 7) return {};
    return BookType(f.bookType);
}

QString SlipSpreadsAon(const SpreadOrderSlipFields& f) {
    // An order-wide condition read from the first leg. In a stored order the three legs get the
    // same AON bit, as it comes from the record and not from the leg.
    return f.legs[0].terms & kDerivTermAon ? QStringLiteral("YES") : QStringLiteral("NO");
}

QString SlipSpreadsDuration(const SpreadOrderSlipFields& f) {
    return f.legs[0].terms & kDerivTermDay ? QStringLiteral("DAY") : QStringLiteral("IOC");
}

// The instrument, symbol and expiry of a leg, and its strike and option type for an option.
QString SlipSpreadsContract(const SpreadLegSlipFields& leg) {
    QString text = Text(leg.instrument) + u' ' + Text(leg.symbol) + u' ' + Date(leg.expiry);
    // A negative strike marks a contract without one, so its option type is left out too. A strike
    // of 0 still counts as a strike and is printed.
    if (leg.strike >= 0)
        text += u' ' + Units7(leg.strike, SlipSpreadsDecimals(leg)) + u' ' + Text(leg.optionType);
    return text;
}

QString SlipSpreadsLegTexts(const SpreadLegSlipFields& leg) {
    // The text ends in "Order on" because the leg's contract follows as the next entry of the
    // list; the two must stay together.
    return OpenClose(leg.openClose) + u' ' + Covered(leg.coverUncover) + u' ' + BuySell(leg.side) +
           QStringLiteral(" Order on \n\r");
}

// Builds a leg from host data: the numbers go through FromWire, while the flag byte and the
// open/close character have no byte order and are copied. The array references fix the field
// widths, so an array of another size does not compile. No cover flag is passed in; the leg is set
// to 'U'.
SpreadLegSlipFields SlipSpreadsLeg(const char (&instrument)[6], const char (&symbol)[10],
                                   int32_t expiry, int32_t strike, const char (&optionType)[2],
                                   int32_t quantity, int32_t price, int16_t side, uint8_t flags,
                                   char openClose) {
    SpreadLegSlipFields leg;
    leg.instrument = Field(instrument);
    leg.symbol = Field(symbol);
    leg.expiry = FromWire(expiry);
    leg.strike = FromWire(strike);
    leg.optionType = Field(optionType);
    leg.quantity = FromWire(quantity);
    leg.price = FromWire(price);
    leg.side = FromWire(side);
    leg.terms = flags;
    leg.openClose = openClose;
    leg.coverUncover = 'U';
    return leg;
}

// The counterpart of SlipSpreadsLeg for a stored order. The numbers are taken without FromWire,
// and the text arrays are one character wider than the host's. The record has characters where the
// host has flag bits, so the terms are rebuilt here for the shared text functions.
SpreadLegSlipFields SlipSpreadsStoredLeg(const SpdOrderRecord& r, const char (&instrument)[7],
                                         const char (&symbol)[11], const SpdOrderLeg& stored) {
    SpreadLegSlipFields leg;
    leg.instrument = Field(instrument);
    leg.symbol = Field(symbol);
    leg.expiry = stored.lExpiryDate;
    leg.strike = stored.lStrikePrice;
    leg.optionType = Field(stored.cOptionType);
    leg.quantity = stored.lVolume;
    // Kept negated for a buying leg.
    leg.price = stored.iBuySell == 1 ? NegatedPrice(stored.lPrice) : stored.lPrice;
    leg.side = stored.iBuySell;
    leg.openClose = stored.cOpenClose;
    leg.coverUncover = 'U';
    // Fill condition and duration come from the order and are the same for each leg; the price
    // kind below is the leg's own, so one leg may print MKT while another prints a number.
    if (r.cFillCondition == '1') leg.terms |= kDerivTermAon;
    if (r.cDuration == '0') leg.terms |= kDerivTermDay;
    if (r.cDuration == '1') leg.terms |= kDerivTermIoc;
    if (r.cDuration == '2') leg.terms |= kDerivTermGtc;
    if (stored.cPriceKind == '2') leg.terms |= kDerivTermMarket;
    if (stored.cPriceKind == '1') leg.terms |= kDerivTermAtOpen;
    return leg;
}

// The code of a stored order's state and number of legs; 0 for any other.
int16_t SlipSpreadsCodeOfRecord(int16_t state, int16_t legs) {
    // Checked before the sums below, since a count outside 1 to 3 would run into the codes of
    // another event: state 1 with 7 legs would give 2130, a spread cancellation.
    if (legs < 1 || legs > 3) return 0;
    switch (state) {
    case 1:
        // A count of 1 gives the spread code, 2 and 3 the two-leg and three-leg codes. State 1
        // with 2 legs gives 2125, state 5 with 1 gives 2130, state 6 with 3 gives 2156.
        return int16_t(2123 + legs);
    case 2:
        return int16_t(2135 + legs);
    case 5:
        return int16_t(2129 + legs);
    case 6:
        return int16_t(2153 + legs);
    default:
        return 0;
    }
}

} // namespace

SpreadOrderSlipFields CSlipPrinter::SpreadOrderFields(const SpreadOrderMessage& m) {
    // The first leg travels inside a full order message, which also holds what is common to the
    // order: number, account, member, remarks and book.
    const OrderMessage& o = m.leg1;
    SpreadOrderSlipFields f;
    // Taken as it stands in the header, unlike the body's numbers, which go through FromWire. It
    // has to be set before the time, which is chosen by it.
    f.code = o.header.transCode;
    f.orderNumber = FromWire(o.dOrderNumber);
    f.account = Field(o.cAccount);
    f.bookType = FromWire(o.iBookType);
    f.time = FromWire(SlipSpreadsTimedLast(f.code) ? o.lLastModified : o.lEntryDateTime);
    f.memberId = Field(o.cBrokerId);
    f.remarks = Field(o.cRemarks);
    f.participant = Field(o.cParticipant);
    f.proCli = FromWire(o.iProClient);
    f.col = (o.cOrderFlags & OrderFlags::kCol) ? 1 : 0;
    f.priceDifference = FromWire(m.lPriceDifference);
    f.legs[0] = SlipSpreadsLeg(o.contract.instrument, o.contract.symbol, o.contract.expiry,
                               o.contract.strike, o.contract.optionType, o.lVolume, o.lPrice,
                               o.iBuySell, o.terms[0], o.cOpenClose);
    // Legs 2 and 3 come in a shorter block of one shared layout, so one loop fills both: block 0
    // goes to legs[1], block 1 to legs[2]. The third is filled whatever the code, and the builders
    // read it for three-leg orders only.
    const SpreadLegBlock* blocks[] = {&m.leg2, &m.leg3};
    for (int i = 0; i < 2; ++i) {
        const SpreadLegBlock& b = *blocks[i];
        f.legs[i + 1] = SlipSpreadsLeg(b.contract.instrument, b.contract.symbol, b.contract.expiry,
                                       b.contract.strike, b.contract.optionType, b.lVolume,
                                       b.lPrice, b.iBuySell, b.terms[0], b.cOpenClose);
    }
    return f;
}

SpreadOrderSlipFields CSlipPrinter::SpreadOrderFields(const SpdOrderRecord& r) {
    SpreadOrderSlipFields f;
    // May come out as 0 for a state or count without a slip. The other fields are filled all the
    // same, so a caller has to test the code before printing.
    f.code = SlipSpreadsCodeOfRecord(r.iOrderTradeStatus, r.iNumLegs);
    f.orderNumber = r.dOrderNumber;
    f.memberId = Field(r.cBrokerId);
    f.proCli = r.iProClient;
    f.account = Field(r.cAccountNumber);
    f.participant = Field(r.cParticipant);
    f.remarks = Field(r.cOERemarks);
    f.bookType = r.iBookType;
    const int16_t state = r.iOrderTradeStatus;
    // States 5 and 6 are those mapped to the cancellation and rejection codes, so this matches the
    // choice SlipSpreadsTimedLast makes for a message.
    f.time = state == 5 || state == 6 ? r.lLastModified : r.lEntryDateTime;
    f.col = r.iColFlag == 1 ? 1 : 0;
    f.legs[0] = SlipSpreadsStoredLeg(r, r.cLeg1Instrument, r.cLeg1Symbol, r.leg1);
    f.legs[1] = SlipSpreadsStoredLeg(r, r.cLeg2Instrument, r.cLeg2Symbol, r.leg2);
    f.legs[2] = SlipSpreadsStoredLeg(r, r.cLeg3Instrument, r.cLeg3Symbol, r.leg3);
    // The sign is turned when the first leg sells (side 2), whereas a leg's price is turned when
    // that leg buys (side 1). A host message's difference is taken with the sign it has.
    f.priceDifference =
        r.leg1.iBuySell == 2 ? NegatedPrice(r.lPriceDifference) : r.lPriceDifference;
    return f;
}

void CSlipPrinter::PrintSpreadOrderSlip(const SpreadOrderMessage& message) {
    const SpreadOrderSlipFields f = SpreadOrderFields(message);
    // The online bit is tested here and the offline bit for a stored order; past this choice both
    // sources share the same builders.
    if (SlipSettings::Forms() & SlipSettings::kOnlineTabular)
        DrawSpreadOrderSlipTabular(f);
    else
        WriteSpreadOrderSlipOneLine(f);
}

void CSlipPrinter::PrintStoredSpreadOrderSlip(const SpdOrderRecord& record) {
    const SpreadOrderSlipFields f = SpreadOrderFields(record);
    // Stops before a builder is reached: with code 0 a slip would have no title and no leg
    // headings. The log line gives the state and the number of legs, the two values that decide
    // the code.
    if (f.code == 0) {
        gHandler.WriteApplicationLog(
            QByteArray("Spread order ") + QByteArray::number(record.dOrderNumber, 'f', 0) +
            " not printed: state " + QByteArray::number(record.iOrderTradeStatus) + ", legs " +
            QByteArray::number(record.iNumLegs));
        return;
    }
    if (SlipSettings::Forms() & SlipSettings::kOfflineTabular)
        DrawSpreadOrderSlipTabular(f);
    else
        WriteSpreadOrderSlipOneLine(f);
}

QStringList CSlipPrinter::SpreadOrderSlipLines(const SpreadOrderSlipFields& f) {
    const SlipSpreadsOrderKind kind = SlipSpreadsKind(f.code);
    // In two-leg and three-leg orders each leg has its own quantity and price. A spread instead
    // gives one quantity and a price difference after both legs.
    const bool priced =
        kind == SlipSpreadsOrderKind::kTwoLeg || kind == SlipSpreadsOrderKind::kThreeLeg;
    const auto contract = [&](const SpreadLegSlipFields& leg, bool withQuantity) {
        QString text = u'\r' + SlipSpreadsContract(leg);
        if (withQuantity)
            text += QStringLiteral(" for Qty:") + Left(QString::number(leg.quantity), 9) +
                    QStringLiteral(" @Price:") + SlipSpreadsPrice(f, leg);
        return text + QStringLiteral("\n\r");
    };
    // An entry may hold several printed lines, as "\n\r" also occurs inside it. The order number
    // is a double, and "%.0f" prints it in full, without exponent or decimals.
    QStringList lines{
        QStringLiteral("\n\r") + SlipSpreadsTitle(f) + QStringLiteral(" for order no.:") +
            QString::asprintf("%.0f", f.orderNumber) + QStringLiteral("\n\r") +
            QStringLiteral("  of TM:") + Text(f.memberId) + QStringLiteral("\n\r"),
        QStringLiteral("\r for ") +
            (f.proCli == 1 ? QStringLiteral("CLI") : QStringLiteral("PRO")) +
            QStringLiteral(" A/C No.:") + Text(f.account) + QStringLiteral(" & Participant:") +
            Text(f.participant) + QStringLiteral(" at:") + Time(f.time) + QStringLiteral("\n\r"),
        QStringLiteral("\r AON :") + SlipSpreadsAon(f) + QStringLiteral(" IOC/DAY:") +
            SlipSpreadsDuration(f) + QStringLiteral(" OrdType:") + ColText(f.col) +
            QStringLiteral("\n\r Remarks:") + Text(f.remarks) + QStringLiteral("\n\r"),
        u'\r' + SlipSpreadsFirstLeg(kind) + SlipSpreadsLegTexts(f.legs[0]),
        contract(f.legs[0], priced),
    };
    // The "AND" entry stands before the second leg for a spread or two-leg order. A three-leg
    // order has it before the third leg instead, so nothing is added here in that case.
    QString second;
    switch (kind) {
    case SlipSpreadsOrderKind::kSpread:
        lines << QStringLiteral(" AND \n\r");
        second = QStringLiteral("\r SECOND LEG OF SPREAD ORDER :");
        break;
    case SlipSpreadsOrderKind::kTwoLeg:
        lines << QStringLiteral(" AND \n\r");
        second = QStringLiteral("\r SECOND LEG OF 2L ORDER :");
        break;
    case SlipSpreadsOrderKind::kThreeLeg:
        second = QStringLiteral(" SECOND LEG OF 3L ORDER :");
        break;
    case SlipSpreadsOrderKind::kOther:
        second = QStringLiteral("\r");
        break;
    }
    lines << second + SlipSpreadsLegTexts(f.legs[1]) << contract(f.legs[1], priced);
    // The quantity is read from the second leg and stands for the whole spread, since neither
    // leg's own entry shows one.
    if (kind == SlipSpreadsOrderKind::kSpread)
        lines << QStringLiteral("\r For Qty:") + Left(QString::number(f.legs[1].quantity), 9) +
                     QStringLiteral(" @ Price Diff: ") + SlipSpreadsDifference(f) +
                     QStringLiteral("\n\r");
    if (kind == SlipSpreadsOrderKind::kThreeLeg) {
        const SpreadLegSlipFields& leg = f.legs[2];
        // Written out instead of using the contract lambda, because the book type goes between the
        // contract and the quantity here.
        lines << QStringLiteral("\r AND \n\r")
              << QStringLiteral("\r THIRD LEG OF 3L ORDER :") + SlipSpreadsLegTexts(leg)
              << u'\r' + SlipSpreadsContract(leg) + u' ' + SlipSpreadsBook(f) +
                     QStringLiteral(" for Qty:") + QString::number(leg.quantity) +
                     QStringLiteral(" @Price:") + SlipSpreadsPrice(f, leg) + QStringLiteral("\n\r");
    }
    // Has to stay the last entry, as the closing one is not spooled. With it the list has 10
    // entries for a spread, 9 for two legs, 11 for three and 8 for another code.
    lines << QStringLiteral("\n\r");
    return lines;
}

void CSlipPrinter::WriteSpreadOrderSlipOneLine(const SpreadOrderSlipFields& f) {
    WriteLines(SpreadOrderSlipLines(f));
}

void CSlipPrinter::DrawSpreadOrderSlipTabular(const SpreadOrderSlipFields& f) {
    SlipPage page(*this, QStringLiteral("ZOVACD - Order Confirmation Slip"));
    // Without a page to draw on, the slip ends here and none of the calls below are made.
    if (!page.Ok()) return;
    const SlipSpreadsOrderKind kind = SlipSpreadsKind(f.code);
    const bool priced =
        kind == SlipSpreadsOrderKind::kTwoLeg || kind == SlipSpreadsOrderKind::kThreeLeg;
    // Positions are given as row, then column. Rows 2 to 16 are laid out alike for each kind; from
    // row 18 on they depend on the legs.
    page.Title(2, SlipSpreadsTitle(f));
    page.Label(4, 54, IDS_SLIP_DATE);
    page.Value(4, 59, QStringLiteral(" : ") + Today());
    page.Label(5, 4, IDS_SLIP_ORDER_NO);
    page.Value(5, 14, QString::asprintf(" : %.0f", f.orderNumber));
    page.Label(6, 4, IDS_SLIP_ORDER_TIME);
    page.Value(6, 14, QStringLiteral(" : ") + Time(f.time));
    page.LabelText(7, 4, QStringLiteral("TM ID"));
    page.Value(7, 14, QStringLiteral(" : ") + Text(f.memberId));
    page.Label(8, 4, IDS_SLIP_AC_NO);
    page.Value(8, 14, QStringLiteral(" : ") + Text(f.account));
    page.Label(9, 4, IDS_SLIP_PRO_CLI_STATUS);
    page.Value(9, 19, f.proCli == 1 ? QStringLiteral(" : CLI") : QStringLiteral(" : PRO"));
    page.Label(10, 4, IDS_SLIP_PARTICIPANT);
    page.Value(10, 19, QStringLiteral(" : ") + Text(f.participant));
    page.Label(12, 4, IDS_SLIP_AON);
    page.Value(12, 14, SlipSpreadsAon(f));
    page.Label(14, 4, IDS_SLIP_ORDER_DETAILS);
    page.LabelText(16, 10, SlipSpreadsFirstLeg(kind));

    // A leg's section from row r; the values of its side, price and quantity at row v.
    const auto leg = [&](const SpreadLegSlipFields& l, int r, int v, bool first) {
        // Contract headings are at row r and their values at r + 1, the order headings at r + 3 to
        // r + 5. Row v is passed separately because the gap differs: 18 and 25 for the first leg,
        // but r + 6 for the later ones, such as 29 and 35. It must stay beyond r + 5 or it
        // overprints the headings.
        page.Label(r, 4, IDS_SLIP_INSTRUMENT);
        page.Label(r, 22, IDS_SLIP_SYMBOL);
        page.Label(r, 34, IDS_SLIP_EXPIRY);
        page.Label(r, kSlipStrikeColumn, IDS_SLIP_STRIKE);
        page.Label(r, kSlipOptionTypeColumn, IDS_SLIP_OPTION_TYPE);
        page.Value(r + 1, 4, Text(l.instrument));
        page.Value(r + 1, 22, Text(l.symbol));
        page.Value(r + 1, 34, Date(l.expiry));
        // Same rule as in SlipSpreadsContract: for a negative strike both columns stay blank under
        // their headings.
        if (l.strike >= 0) {
            page.Value(r + 1, kSlipStrikeColumn, Units7(l.strike, SlipSpreadsDecimals(l)));
            page.Value(r + 1, kSlipOptionTypeColumn, Text(l.optionType));
        }
        page.Label(r + 3, 4, IDS_SLIP_OPEN_CLOSE);
        page.Value(r + 3, 25, OpenClose(l.openClose));
        page.Label(r + 4, 4, IDS_SLIP_COVER_UNCOVER);
        page.Value(r + 4, 32, Covered(l.coverUncover));
        page.Label(r + 5, 4, IDS_SLIP_BUY_SELL);
        // Without a price the quantity moves into the price's column, 16. The values at row v make
        // the same choice, so heading and value must be changed together.
        if (priced) {
            page.Label(r + 5, 16, IDS_SLIP_PRICE);
            page.Label(r + 5, 24, IDS_SLIP_QUANTITY);
        } else {
            page.Label(r + 5, 16, IDS_SLIP_QUANTITY);
        }
        // The book type belongs to the order, so its column appears in the first leg's section
        // alone.
        if (first) page.Label(r + 5, 34, IDS_SLIP_BOOK_TYPE);
        page.Value(v, 4, BuySell(l.side));
        if (priced) page.Value(v, 16, SlipSpreadsPrice(f, l));
        // Under its label: the quantity would run into a price at the price's column + 6.
        page.Value(v, priced ? 24 : 16, QString::number(l.quantity));
        if (first) page.Value(v, 34, QStringLiteral("RL"));
    };
    leg(f.legs[0], 18, 25, true);
    switch (kind) {
    case SlipSpreadsOrderKind::kSpread:
    case SlipSpreadsOrderKind::kTwoLeg:
        // The first leg's values end at row 25, so "AND" follows directly at 26 and the heading at
        // 27. A leg's section starts two rows below its heading here and in the three-leg layout.
        page.TitleLine(26, QStringLiteral("AND"));
        page.TitleLine(27, kind == SlipSpreadsOrderKind::kTwoLeg
                               ? QStringLiteral("SECOND LEG OF 2L ORDER")
                               : QStringLiteral("SECOND LEG OF SPREAD ORDER"));
        leg(f.legs[1], 29, 35, false);
        break;
    case SlipSpreadsOrderKind::kThreeLeg:
        // One row lower than in the two-leg layout, and without "AND", which comes before the
        // third leg.
        page.TitleLine(28, QStringLiteral("SECOND LEG OF 3L ORDER"));
        leg(f.legs[1], 30, 36, false);
        break;
    case SlipSpreadsOrderKind::kOther:
        // A code of no known kind still gets its second leg, but no heading over it.
        leg(f.legs[1], 28, 34, false);
        break;
    }
    // Stays 0 for kOther, which then has no remarks line. The other kinds set the row below their
    // last section.
    int remarksRow = 0;
    if (kind == SlipSpreadsOrderKind::kSpread) {
        // The second leg's values end at row 35. The difference, the duration and the remarks
        // follow at 37, 39 and 41, with a blank row before each.
        page.LabelText(37, 4, QStringLiteral("@ a PRICE DIFF:"));
        page.Value(37, 21, SlipSpreadsDifference(f));
        page.LabelText(39, 4, QStringLiteral("DAY/IOC :"));
        page.Value(39, 14, SlipSpreadsDuration(f));
        page.LabelText(39, 29, QStringLiteral("ORDER TYPE :"));
        // After its label's twelve characters, which would reach past a value at 39.
        page.Value(39, 42, ColText(f.col));
        remarksRow = 41;
    } else if (kind == SlipSpreadsOrderKind::kTwoLeg) {
        remarksRow = 37;
    } else if (kind == SlipSpreadsOrderKind::kThreeLeg) {
        // The second leg ends at row 36, so "AND" and the heading follow at 37 and 38. The third
        // section runs from 40 to 46, and the remarks at 48 leave one blank row, as for two legs
        // (35 and 37).
        page.TitleLine(37, QStringLiteral("AND"));
        page.TitleLine(38, QStringLiteral("THIRD LEG OF THE 3L ORDER"));
        leg(f.legs[2], 40, 46, false);
        remarksRow = 48;
    }
    if (remarksRow != 0) {
        page.Label(remarksRow, 4, IDS_SLIP_REMARKS);
        page.Value(remarksRow, 14, QStringLiteral(": ") + Text(f.remarks));
    }
}
