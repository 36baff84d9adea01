// The trade slips of both markets: their fields from a host message (completed from the order
// in the local database) or a stored record, and their tabular and one-line forms.

#include "localdb/LocalDB.h"
#include "localdb/OrderTradeRecords.h"
#include "localdb/SecurityRecords.h"
#include "localdb/SpreadOrderRecords.h"
#include "printing/SlipMessages.h"
#include "printing/SlipPrinter.h"
#include "printing/SlipSettings.h"
#include "printing/SlipTexts.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "responses/OrderMessages.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"

using namespace SlipTexts;

namespace {

constexpr int16_t kSlipTradesModifiedByNumber = 5439; // completed from the trade's own record
// A trade message with this code carries its quantity in a separate field, which both message
// conversions read in place of the usual one.
constexpr int16_t kSlipTradesModified = 2287;
// The two kinds fill iLatestStatus in the database keys: lookups by order number ask for the order
// kind, lookups by fill number for the trade kind.
constexpr int16_t kSlipTradesOrderKind = 1;
constexpr int16_t kSlipTradesTradeKind = 2;

// Maps a stored record's iOrderTradeStatus onto the codes that messages use, so titles and time
// labels are chosen the same way for both sources. Status 12 gives 2287 and so "TRADE MODIFICATION
// SLIP"; a status outside the list, such as 14, gives 0, which falls through to the rejection
// title.
int16_t SlipTradesCodeOfRecord(int16_t type) {
    switch (type) {
    case 11:
        return 2222;
    case 12:
        return 2287;
    case 13:
        return 2282;
    case 15:
        return 2286;
    case 16:
        return 2288;
    default:
        return 0;
    }
}

// The default is not a neutral fallback: a code without a case, 0 included, is titled as a
// rejection. A new code needs its own case here before slips are printed for it.
QString SlipTradesTitle(int16_t code) {
    switch (code) {
    case 2222:
        return QStringLiteral("TRADE CONFIRMATION SLIP");
    case 2282:
        return QStringLiteral("TRADE CANCELLATION SLIP");
    case 2286:
        return QStringLiteral("TRADE CANCELLATION REJECTION SLIP");
    case 2287:
    case 5439:
    case 5570:
        return QStringLiteral("TRADE MODIFICATION SLIP");
    case 2288:
        return QStringLiteral("TRADE MODIFICATION REJECTION SLIP");
    case 4508:
        return QStringLiteral("PARTICIPANT TRADE SLIP");
    case 4509:
        return QStringLiteral("PARTICIPANT TRADE MODIFICATION SLIP");
    case 4510:
        return QStringLiteral("PARTICIPANT TRADE CANCELLATION SLIP");
    default:
        return QStringLiteral("TRADE REJECTION SLIP");
    }
}

// The capital-market titles know no participant trades.
QString CmTradeTitle(int16_t code) {
    // Passing 0 forces the default title, so 4508 to 4510 come out as "TRADE REJECTION SLIP" here,
    // while the derivatives slips call SlipTradesTitle directly and get the participant titles.
    return code >= 4508 && code <= 4510 ? SlipTradesTitle(0) : SlipTradesTitle(code);
}

// Decides more than the title on derivatives slips: for these codes the order lookup is skipped,
// the order time and remarks are left out, and the pro/cli text is fixed to "CLI".
bool IsParticipantTrade(int16_t code) {
    return code == 4508 || code == 4509 || code == 4510;
}

// Types 1 to 4 share "N", so stop-loss (3) and negotiated (4) books are not told apart on the
// slip. A type outside 1 to 7 gives an empty text, which leaves the market column blank.
QString MarketLetter(int16_t bookType) {
    if (bookType >= 1 && bookType <= 4) return QStringLiteral("N");
    if (bookType == 5) return QStringLiteral("L");
    if (bookType == 6) return QStringLiteral("D");
    if (bookType == kBookAuction) return QStringLiteral("A");
    return {};
}

// The value of a capital-market trade in hundredths: quantity x price, formed in 64 bits so
// that large trades keep their value.
QString CmTradeValue(const TradeSlipFields& f) {
    // Both factors are widened before the multiplication, since widening the product would come
    // too late. For example, 100000 at a price of 250000 (2500.00) is 25000000000 hundredths, past
    // the 32-bit range, and prints as 250000000.00.
    return Hundredths(int64_t(f.quantity) * int64_t(f.price));
}

// The price goes in as stored, in units of 1e-7, so the value cannot be formed as a plain product
// in hundredths as on the capital-market slips. The contract must be the one looked up for this
// trade's symbol.
QString DerivTradeValue(const TradeSlipFields& f, const Contract& contract) {
    return DerivValue(f.quantity, f.price, f.instrument, contract);
}

// The message conversion already leaves the expiry unset for the auction book, but the record
// conversion copies it whatever the book. This test makes slips from both sources agree.
QString SlipTradesExpiry(const TradeSlipFields& f) {
    return f.bookType == kBookAuction ? QString() : Date(f.expiry);
}

// Every value other than 1 gives "PRO", not just 2, so the text is never empty. ProCli, used by
// the capital-market table, gives an empty text for values it does not know.
QString DerivProCli(const TradeSlipFields& f) {
    return IsParticipantTrade(f.code) || f.proCli == 1 ? QStringLiteral("CLI")
                                                       : QStringLiteral("PRO");
}

} // namespace

// --- capital-market trade slips ---

TradeSlipFields CSlipPrinter::TradeFields(const CmTradeSlipMessage& m) {
    // Works in two passes: first what the message holds, converted from wire form, then what is
    // taken from the local record, whose values are used without conversion. The second pass may
    // fail, so the first must leave a printable slip.
    TradeSlipFields f;
    f.code = m.header.transCode;
    f.orderNumber = FromWire(m.orderNumber);
    f.account = Field(m.account);
    f.side = FromWire(m.buySell);
    f.tradeNumber = FromWire(m.tradeNumber);
    f.quantity = FromWire(f.code == kSlipTradesModified ? m.modifiedQuantity : m.quantity);
    f.price = FromWire(m.price);
    // For 5439 the time stays at its default here and is set from the record's lActivityTime
    // below, so it remains unset if that record is not found.
    if (f.code != kSlipTradesModifiedByNumber) f.tradeTime = FromWire(m.tradeTime);
    f.bookType = FromWire(m.bookType);
    // On the other books the counterparty stays empty, and the slip prints its label with no
    // value.
    if (f.bookType == kBookNegotiated) f.counterParty = Field(m.counterMember);
    f.symbol = Field(m.symbol);
    f.series = Field(m.series);
    f.proCli = FromWire(m.proCli);

    // The order's record completes the slip: found by the trade for 5439, else by the order.
    OrderTradeRecord order{};
    // Starts as a failure, so having no local database ends the same way as a lookup that finds
    // nothing.
    int16_t status = -1;
    if (gLocalDB) {
        // The order number cannot be the key for 5439, because it is itself replaced from the
        // record that is found. The trade number is the key instead.
        if (f.code == kSlipTradesModifiedByNumber) {
            OrderTradeFillNo key{};
            key.lFillNumber = f.tradeNumber;
            key.iLatestStatus = kSlipTradesTradeKind;
            status = gLocalDB->GetTrdByIndexFillNo(&key, &order, kMarketCM);
        } else {
            OrderTradeIndexB key{};
            key.dOrderNumber = f.orderNumber;
            key.iLatestStatus = kSlipTradesOrderKind;
            status = gLocalDB->GetOrdTrdByIndexB(&key, &order, kMarketCM);
        }
    }
    // Zero means the record was found. Otherwise order is not read, and the slip goes out with the
    // message's fields alone.
    if (status != 0) return f;
    f.orderTime = order.lLastEntryDateTime;
    // The explicit widths select the pointer overload of Field, so at most 12 and 25 characters
    // are read whatever the arrays' declared sizes. The arrays must be at least that long.
    f.settlor = Field(order.cParticipant, 12);
    f.remarks = Field(order.cOERemarks, 25);
    // For this code the record takes precedence over the message: the order number and account
    // read above are overwritten.
    if (f.code == kSlipTradesModifiedByNumber) {
        f.tradeTime = order.lActivityTime;
        f.orderNumber = order.dOrderNumber;
        f.account = Field(order.cAccountNumber);
    }
    return f;
}

// Takes everything from the one record, so it needs no lookup and no wire conversion. The code is
// derived from the record's status, since a record holds no message header.
TradeSlipFields CSlipPrinter::TradeFields(const OrderTradeRecord& r) {
    TradeSlipFields f;
    f.code = SlipTradesCodeOfRecord(r.iOrderTradeStatus);
    f.orderNumber = r.dOrderNumber;
    f.symbol = Field(r.cSymbol);
    f.series = Field(r.cSeries);
    f.side = r.iBuySell;
    f.proCli = r.iProClient;
    f.account = Field(r.cAccountNumber);
    f.bookType = r.iBookType;
    f.remarks = Field(r.cOERemarks);
    f.tradeNumber = r.lFillNumber;
    f.quantity = r.lFillQty;
    f.price = r.lFillPrice;
    f.tradeTime = r.lActivityTime;
    // Copied for every book type, whereas the message conversion fills the counterparty for
    // negotiated trades only.
    f.counterParty = Field(r.cOpBrokerId);
    // Side 1 takes the buyer's participant and any other value the seller's.
    f.settlor = r.iBuySell == 1 ? Field(r.cBuyParticipant) : Field(r.cSellParticipant);
    f.orderTime = r.lLastEntryDateTime;
    return f;
}

// Here the notice gives the trade and its settlor, while the account, order number, both times,
// remarks and pro/cli can come only from the local record. Without a matching record those stay at
// their defaults.
TradeSlipFields CSlipPrinter::TradeFields(const TradeNoticeMessage& m) {
    TradeSlipFields f;
    f.code = m.header.transCode;
    f.symbol = Field(m.symbol);
    f.series = Field(m.series);
    f.tradeNumber = FromWire(m.tradeNumber);
    f.quantity = FromWire(m.quantity);
    f.price = FromWire(m.price);
    f.side = FromWire(m.side);
    // The notice names both participants, and the side picks the one that belongs on this slip. A
    // side other than 1 or 2 leaves the settlor empty.
    if (f.side == 1) f.settlor = Field(m.buyParticipant);
    if (f.side == 2) f.settlor = Field(m.sellParticipant);
    f.bookType = FromWire(m.bookType);
    if (!gLocalDB) return f;

    // The member's own record of the trade on the notice's side completes it; a trade between
    // two of the member's accounts has one record per side.
    OrderTradeFillNo key{};
    key.lFillNumber = f.tradeNumber;
    key.iLatestStatus = kSlipTradesTradeKind;
    std::vector<OrderTradeRecord> records;
    // Asks for a list rather than one record, because a single lookup by fill number could return
    // the other side's record and put the wrong account on the slip.
    if (gLocalDB->GetOrdTrdListByFillNumber(&key, records, kMarketCM) != 0) return f;
    for (const OrderTradeRecord& r : records) {
        // With side 2 on the notice and records for sides 1 and 2, the first is skipped and the
        // second is copied. The break below keeps the first match, so a later record of the same
        // side cannot overwrite it.
        if (r.iBuySell != f.side) continue;
        f.orderTime = r.lLastEntryDateTime;
        f.orderNumber = r.dOrderNumber;
        f.tradeTime = r.lActivityTime;
        f.account = Field(r.cAccountNumber);
        f.remarks = Field(r.cOERemarks);
        f.proCli = r.iProClient;
        break;
    }
    return f;
}

void CSlipPrinter::PrintTradeNoticeSlip(const TradeNoticeMessage& message) {
    const TradeSlipFields f = TradeFields(message);
    // The tabular bit selects one form or the other, never both; with the bit clear the one-line
    // form is written.
    if (SlipSettings::Forms() & SlipSettings::kOnlineTabular)
        DrawTradeSlipTabular(f);
    else
        WriteTradeSlipOneLine(f);
}

// The "one-line" form is really five strings, each with its own line ends. The first ends with the
// "Amt:" label and the second begins with the amount, so their order matters.
QStringList CSlipPrinter::TradeSlipLines(const TradeSlipFields& f) {
    // The order number is held as a double, and "%.0f" prints it as plain digits without an
    // exponent or fraction. The date after "on" is the exchange's date when the slip is made, not
    // one stored with the trade.
    return {
        QStringLiteral("\n\rTrade No: ") + QString::number(f.tradeNumber) + u' ' +
            BoughtSold(f.side) + QStringLiteral(" Qty: ") + QString::number(f.quantity) +
            QStringLiteral(" in ") + Text(f.symbol) + u' ' + Text(f.series) + u' ' +
            MarketLetter(f.bookType) + QStringLiteral(" @ Price: ") + Hundredths(f.price) +
            QStringLiteral(" Amt:\n\r"),
        QStringLiteral("\r") + CmTradeValue(f) + QStringLiteral(" for A/C:") + Text(f.account) +
            QStringLiteral(" Settlor:") + Text(f.settlor) + u' ' + CmTradeTitle(f.code) +
            QStringLiteral("\n\r"),
        QStringLiteral("\rat:") + Time(f.tradeTime) + QStringLiteral(" on ") + Today() +
            QStringLiteral(" Order Number:") + QString::asprintf("%.0f", f.orderNumber) +
            QStringLiteral(" at:") + Time(f.orderTime) + QStringLiteral(" CPId :") +
            Text(f.counterParty) + QStringLiteral("\n\r"),
        QStringLiteral("\rRemarks:") + Left(Text(f.remarks), 25) + QStringLiteral("\n\r"),
        QStringLiteral("\n\r"),
    };
}

void CSlipPrinter::WriteTradeSlipOneLine(const TradeSlipFields& f) {
    WriteLines(TradeSlipLines(f));
}

void CSlipPrinter::DrawTradeSlipTabular(const TradeSlipFields& f) {
    // The destructor closes the page and document, so everything must be drawn while this object
    // is in scope, and the early return below needs no clean-up of its own.
    SlipPage page(*this, QStringLiteral("ZOVAPlus - Trade Confirmation Slip"));
    if (!page.Ok()) return;
    page.Title(1, CmTradeTitle(f.code));
    page.Label(3, 60, IDS_SLIP_DATE);
    page.Value(3, 65, QStringLiteral(" : ") + Today());
    page.Label(5, 4, IDS_SLIP_ORDER_NO);
    page.Value(5, 14, QString::asprintf(" : %.0f", f.orderNumber));
    page.Label(5, 50, IDS_SLIP_ORDER_TIME);
    page.Value(5, 65, QStringLiteral(" : ") + Time(f.orderTime));
    page.Label(6, 4, IDS_SLIP_TRADE_NO);
    page.Value(6, 14, QStringLiteral(" : %1").arg(f.tradeNumber));
    page.LabelText(6, 50, TradeTimeLabel(f.code));
    page.Value(6, 65, QStringLiteral(" : ") + Time(f.tradeTime));
    page.Label(7, 4, IDS_SLIP_PRO_CLI);
    // An unknown pro/cli value gives an empty text, and the " : " is then dropped too, so that no
    // lone colon is printed.
    const QString proCli = ProCli(f.proCli);
    page.Value(7, 14, proCli.isEmpty() ? QString() : QStringLiteral(" : ") + proCli);
    page.Label(7, 24, IDS_SLIP_AC_NO);
    page.Value(7, 31, Text(f.account));
    page.Label(7, 50, IDS_SLIP_COUNTER_MEMBER);
    page.Value(7, 65, Text(f.counterParty));
    page.Label(9, 4, IDS_SLIP_TRADE_DETAILS);
    // The headings on row 11 and the values on row 13 are tied only by using the same column
    // numbers. Moving a heading means moving its value as well.
    page.Label(11, 4, IDS_SLIP_BUY_SELL);
    page.Label(11, 14, IDS_SLIP_SECURITY);
    page.Label(11, 40, IDS_SLIP_PRICE);
    page.Label(11, 50, IDS_SLIP_QUANTITY);
    page.Label(11, 60, IDS_SLIP_VALUE);
    page.Label(11, 76, IDS_SLIP_MKT);
    page.Value(13, 4, BuySell(f.side));
    page.Value(13, 14, Text(f.symbol) + u' ' + Text(f.series));
    page.Value(13, 40, Hundredths(f.price));
    page.Value(13, 50, QString::number(f.quantity));
    page.Value(13, 60, CmTradeValue(f));
    page.Value(13, 76, MarketLetter(f.bookType));
    page.Label(15, 4, IDS_SLIP_PARTICIPANT);
    page.Label(15, 24, IDS_SLIP_REMARKS);
    page.Value(17, 4, Text(f.settlor));
    page.Value(17, 24, Text(f.remarks));
}

// --- derivatives and participant trade slips ---

TradeSlipFields CSlipPrinter::DerivTradeFields(const TradeMessage& m) {
    // Unlike the capital-market conversion, this one takes the trade time from the message for
    // every code, and goes to the database only for the order time, pro/cli and remarks.
    TradeSlipFields f;
    f.code = m.header.transCode;
    f.orderNumber = FromWire(m.dOrderNumber);
    f.userId = FromWire(m.lTraderId);
    f.account = Field(m.cAccount);
    f.side = FromWire(m.iBuySell);
    f.tradeNumber = FromWire(m.lFillNumber);
    f.quantity = FromWire(f.code == kSlipTradesModified ? m.lNewTradeQty : m.lFillQty);
    f.price = FromWire(m.lFillPrice);
    f.tradeTime = FromWire(m.lTradeTime);
    // The book type arrives as a digit character: '7' becomes 7, the auction book. Anything
    // outside '1' to '7' becomes 0, which matches none of the book constants, so the slip shows
    // market "N".
    f.bookType = m.cBookType >= '1' && m.cBookType <= '7' ? int16_t(m.cBookType - '0') : int16_t(0);
    if (f.bookType == kBookNegotiated) f.counterParty = Field(m.cOpBrokerId);
    f.instrument = Field(m.contract.instrument);
    f.symbol = Field(m.contract.symbol);
    if (f.bookType != kBookAuction) f.expiry = FromWire(m.contract.expiry);
    f.strike = FromWire(m.contract.strike);
    f.optionType = Field(m.contract.optionType);
    f.openClose = m.cOpenClose;
    f.participant = Field(m.cParticipant);
    // Slips made from a message therefore print "UNCOVERED"; the record conversion uses the stored
    // letter instead.
    f.coverUncover = 'U';
    // The branch is that of the current derivatives session, while a slip from a record shows the
    // branch stored with the trade.
    f.branchId = gApp.m_Sessions[kMarketCD].m_nBranch;
    // Participant trades can stop here: their slips show neither order time nor remarks, and
    // DerivProCli settles their pro/cli text from the code alone.
    if (IsParticipantTrade(f.code) || !gLocalDB) return f;

    // The order's time, pro/cli and remarks: from the order, the auction order or the spread
    // order of the number, whichever is found first.
    OrderTradeIndexB key{};
    key.dOrderNumber = f.orderNumber;
    key.iLatestStatus = kSlipTradesOrderKind;
    OrderTradeRecord order{};
    // The auction lookup runs only when the first one fails. Both use the same key and fill the
    // same record type, so the copying below serves either result.
    if (gLocalDB->GetOrdTrdByIndexB(&key, &order, kMarketCD) == 0 ||
        gLocalDB->GetAuctionOrdTrdByIndexB(&key, &order, kMarketCD) == 0) {
        f.orderTime = order.lLastEntryDateTime;
        f.proCli = order.iProClient;
        f.remarks = Field(order.cOERemarks, 25);
        return f;
    }
    // Spread orders have their own key and record types, and the order time comes from
    // lStateDateTime there. If this lookup fails too, the order time, pro/cli and remarks keep
    // their defaults.
    SpdOrderIndexB spreadKey{};
    spreadKey.dOrderNumber = f.orderNumber;
    spreadKey.iLatestStatus = kSlipTradesOrderKind;
    SpdOrderRecord spread{};
    if (gLocalDB->GetSpdOrderRecord(&spreadKey, &spread, kMarketCD) == 0) {
        f.orderTime = spread.lStateDateTime;
        f.proCli = spread.iProClient;
        f.remarks = Field(spread.cOERemarks, 25);
    }
    return f;
}

// The trade time is lLastModified here, where the capital-market conversion of the same record
// type reads lActivityTime. The two are not interchangeable when changing either function.
TradeSlipFields CSlipPrinter::DerivTradeFields(const OrderTradeRecord& r) {
    TradeSlipFields f;
    f.code = SlipTradesCodeOfRecord(r.iOrderTradeStatus);
    f.orderNumber = r.dOrderNumber;
    f.instrument = Field(r.cInstrumentName);
    f.symbol = Field(r.cSymbol);
    f.expiry = r.lExpiryDate;
    f.strike = r.lStrikePrice;
    f.optionType = Field(r.cOptionType);
    f.side = r.iBuySell;
    f.proCli = r.iProClient;
    f.account = Field(r.cAccountNumber);
    f.bookType = r.iBookType;
    f.tradeTime = r.lLastModified;
    f.remarks = Field(r.cOERemarks);
    f.openClose = r.cOpenClose;
    f.participant = Field(r.cParticipant);
    f.coverUncover = r.cCoverUncover;
    f.tradeNumber = r.lFillNumber;
    f.quantity = r.lFillQty;
    f.price = r.lFillPrice;
    f.counterParty = Field(r.cOpBrokerId);
    f.branchId = r.iUsrBranchNo;
    f.userId = r.iTraderNum;
    f.orderTime = r.lLastEntryDateTime;
    return f;
}

// Gives six strings for an ordinary trade and five for a participant trade, which has no remarks
// line. The contract is looked up once, so strike and price are printed with the same number of
// decimals.
QStringList CSlipPrinter::DerivTradeSlipLines(const TradeSlipFields& f) {
    const Contract contract = ContractOf(f.symbol);
    const bool participantTrade = IsParticipantTrade(f.code);
    QString contractLine = QStringLiteral("\r") + Text(f.instrument) + u' ' + Text(f.symbol) +
                           u' ' + SlipTradesExpiry(f);
    // A negative strike marks a contract without strike and option type, and both are left out. A
    // strike of 0 still counts as one and is printed.
    if (f.strike >= 0)
        contractLine += u' ' + Units7(f.strike, contract.decimals) + u' ' + Text(f.optionType);
    // The price is in units of 1e-7: with four decimals, 835000000 prints as 83.5000.
    contractLine += QStringLiteral(" @ Price: ") + Units7(f.price, contract.decimals) +
                    QStringLiteral(" Amt:") + DerivTradeValue(f, contract) +
                    QStringLiteral(" for ") + DerivProCli(f) + QStringLiteral("\n\r");
    QStringList lines{
        QStringLiteral("\n\r") + SlipTradesTitle(f.code) + QStringLiteral(" Trade No: ") +
            QString::number(f.tradeNumber) + u' ' + OpenClose(f.openClose) + u' ' +
            Covered(f.coverUncover) + u' ' + BoughtSold(f.side) + QStringLiteral(" Qty: ") +
            QString::number(f.quantity) + QStringLiteral(" in\n\r"),
        contractLine,
        QStringLiteral("\rA/C:") + Text(f.account) + QStringLiteral(" Participant:") +
            Text(f.participant) + QStringLiteral(" at:") + Time(f.tradeTime) +
            QStringLiteral(" on ") + Today() + QStringLiteral("\n\r"),
        QStringLiteral("\rOrder Number:") + QString::asprintf("%.0f", f.orderNumber) +
            (participantTrade ? QString() : QStringLiteral(" at:") + Time(f.orderTime)) +
            QStringLiteral(" CPId :") + Text(f.counterParty) + QStringLiteral("\n\r"),
    };
    // User and branch share this string with the remarks, so a participant trade loses all three
    // in this form, though the tabular form still shows its user and branch.
    if (!participantTrade)
        lines << QStringLiteral("\rRemarks:") + Left(Text(f.remarks), 25) +
                     QStringLiteral(" UserId: ") + Left(QString::number(f.userId), 5) +
                     QStringLiteral(" Branch: ") + Left(QString::number(f.branchId), 3) +
                     QStringLiteral("\n\r");
    lines << QStringLiteral("\n\r");
    return lines;
}

void CSlipPrinter::WriteDerivTradeSlipOneLine(const TradeSlipFields& f) {
    WriteLines(DerivTradeSlipLines(f));
}

void CSlipPrinter::DrawDerivTradeSlipTabular(const TradeSlipFields& f) {
    SlipPage page(*this, QStringLiteral("ZOVACD - Trade Confirmation Slip"));
    if (!page.Ok()) return;
    // Looked up after the page check, so a slip that cannot be printed costs no symbol lookup.
    const Contract contract = ContractOf(f.symbol);
    const bool participantTrade = IsParticipantTrade(f.code);
    // On row 2 the title block also puts an empty text on row 1, which it skips for the
    // capital-market title. The date, order and trade rows sit one lower here to match.
    page.Title(2, SlipTradesTitle(f.code));
    page.Label(4, 60, IDS_SLIP_DATE);
    page.Value(4, 65, QStringLiteral(" : ") + Today());
    page.Label(6, 4, IDS_SLIP_ORDER_NO);
    page.Value(6, 14, QString::asprintf(" : %.0f", f.orderNumber));
    // The label goes together with its value, so a participant slip has a blank space here rather
    // than an order time of 00:00:00.
    if (!participantTrade) {
        page.Label(6, 50, IDS_SLIP_ORDER_TIME);
        page.Value(6, 65, QStringLiteral(" : ") + Time(f.orderTime));
    }
    page.Label(7, 4, IDS_SLIP_TRADE_NO);
    page.Value(7, 14, QStringLiteral(" : %1").arg(f.tradeNumber));
    page.LabelText(7, 50, TradeTimeLabel(f.code));
    page.Value(7, 65, QStringLiteral(" : ") + Time(f.tradeTime));
    page.Label(8, 4, IDS_SLIP_AC_NO);
    page.Value(8, 14, QStringLiteral(" : ") + Text(f.account));
    page.Label(8, 50, IDS_SLIP_COUNTER_MEMBER);
    page.Value(8, 65, QStringLiteral(" : ") + Text(f.counterParty));
    page.Label(9, 4, IDS_SLIP_PRO_CLI_STATUS);
    // The colon needs no guard as in the capital-market table, because DerivProCli always returns
    // a text.
    page.Value(9, 19, QStringLiteral(" : ") + DerivProCli(f));
    page.Label(10, 4, IDS_SLIP_USR);
    page.Value(10, 14, QStringLiteral(" : %1").arg(f.userId));
    page.Label(10, 50, IDS_SLIP_BR);
    page.Value(10, 65, QStringLiteral(" : %1").arg(f.branchId));
    page.Label(12, 4, IDS_SLIP_TRADE_DETAILS);
    page.Label(15, 4, IDS_SLIP_INSTRUMENT);
    page.Label(15, 22, IDS_SLIP_SYMBOL);
    page.Label(15, 34, IDS_SLIP_EXPIRY);
    page.Value(16, 4, Text(f.instrument));
    page.Value(16, 22, Text(f.symbol));
    page.Value(16, 34, SlipTradesExpiry(f));
    // Headings and values are drawn under one condition, so a contract without a strike leaves no
    // empty headings. The expiry heading above is drawn regardless, even for an auction trade
    // whose expiry is blank.
    if (f.strike >= 0) {
        page.Label(15, kSlipStrikeColumn, IDS_SLIP_STRIKE);
        page.Label(15, kSlipOptionTypeColumn, IDS_SLIP_OPTION_TYPE);
        page.Value(16, kSlipStrikeColumn, Units7(f.strike, contract.decimals));
        page.Value(16, kSlipOptionTypeColumn, Text(f.optionType));
    }
    page.Label(18, 4, IDS_SLIP_OPEN_CLOSE);
    page.Value(18, 25, OpenClose(f.openClose));
    page.Label(20, 4, IDS_SLIP_COVER_UNCOVER);
    page.Value(20, 32, Covered(f.coverUncover));
    page.Label(22, 4, IDS_SLIP_BUY_SELL);
    page.Label(22, 14, IDS_SLIP_PRICE);
    page.Label(22, 29, IDS_SLIP_QUANTITY);
    page.Label(22, 39, IDS_SLIP_VALUE);
    page.Label(22, 55, IDS_SLIP_MKT);
    page.Value(24, 4, BuySell(f.side));
    page.Value(24, 14, Units7(f.price, contract.decimals));
    page.Value(24, 29, QString::number(f.quantity));
    page.Value(24, 39, DerivTradeValue(f, contract));
    page.Value(24, 55, DerivMarket(f.bookType));
    page.Label(26, 4, IDS_SLIP_PARTICIPANT);
    page.Value(28, 4, Text(f.participant));
    // The remarks were not looked up for a participant trade, so the heading is dropped along with
    // the value.
    if (!participantTrade) {
        page.Label(26, 24, IDS_SLIP_REMARKS);
        page.Value(28, 24, Text(f.remarks));
    }
}
