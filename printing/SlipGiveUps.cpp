// The slips of give-up trade results: their fields from the host's result or a stored give-up
// record, and their tabular and one-line forms.

#include "localdb/GiveUpRecords.h"
#include "printing/SlipPrinter.h"
#include "printing/SlipSettings.h"
#include "printing/SlipTexts.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "responses/GiveUpMessages.h"
#include "services/GlobalHandler.h"

using namespace SlipTexts;

namespace {

// A give-up result of the host: it is always a client's.
bool SlipGiveUpsIsResult(int16_t code) {
    // Approvals and rejections alike. A stored record fails this test only when its status is
    // neither 'A' nor 'R', and its one-line slip then says PRO instead of CLI.
    return code == 4502 || code == 4505 || code == 4506 || code == 4507;
}

QString SlipGiveUpsTitle(int16_t code) {
    switch (code) {
    case 4502:
    case 4506:
        return QStringLiteral("GIVEUP TRADE APPROVAL CONFIRMATION SLIP");
    case 4505:
    case 4507:
        return QStringLiteral("GIVEUP TRADE REJECTION CONFIRMATION SLIP");
    default:
        return {};
    }
}

// An auction contract shows no expiry. GiveUpFields leaves the field at 0 for that book type, and
// this check keeps the 0 from being formatted as a date.
QString SlipGiveUpsExpiry(const GiveUpSlipFields& f) {
    return f.bookType == kBookAuction ? QString() : Date(f.expiry);
}

} // namespace

// Takes the slip's fields from a host result, converting quantities, prices, times and numbers
// with FromWire. The transaction code is used as it arrives and is compared directly with 4502 and
// its like.
GiveUpSlipFields CSlipPrinter::GiveUpFields(const GiveUpResultMessage& m) {
    GiveUpSlipFields f;
    f.code = m.header.transCode;
    f.orderNumber = FromWire(m.dOrderNumber);
    f.tradeNumber = FromWire(m.lTradeNumber);
    f.instrument = Field(m.cInstrument);
    f.symbol = Field(m.cSymbol);
    // The book type travels in local order.
    f.bookType = m.iClass;
    if (f.bookType != kBookAuction) f.expiry = FromWire(m.lExpiry);
    f.strike = FromWire(m.lStrike);
    f.optionType = Field(m.cOptionType);
    f.quantity = FromWire(m.lQuantity);
    f.price = FromWire(m.lPrice);
    f.side = FromWire(m.iBuySell);
    f.giveUpTime = FromWire(m.lResultTime);
    f.openClose = m.cOpenClose;
    f.participant = Field(m.cParticipant);
    // Fixed for a host result, so its slip always carries the uncovered mark; a stored record
    // brings its own value.
    f.coverUncover = 'U';
    return f;
}

// Fills the same fields from a stored record, whose numbers are taken without FromWire. Both
// overloads must keep to the same units, because the two forms print the fields without knowing
// their source.
GiveUpSlipFields CSlipPrinter::GiveUpFields(const GiveUpRecord& r) {
    GiveUpSlipFields f;
    // A stored record has a status instead of a transaction code: 'A' becomes 4502 and 'R' 4505,
    // which select the matching titles. Any other status gives 0, which leaves the title empty.
    f.code = r.status == 'A' ? 4502 : r.status == 'R' ? 4505 : 0;
    f.orderNumber = r.orderNumber;
    f.tradeNumber = r.tradeNumber;
    f.instrument = Field(r.instrumentName);
    f.symbol = Field(r.symbol);
    f.bookType = r.type;
    if (f.bookType != kBookAuction) f.expiry = r.expiry;
    f.strike = r.strikePrice;
    f.optionType = Field(r.optionType);
    f.side = r.buySell;
    f.quantity = r.tradeQuantity;
    f.price = r.tradePrice;
    f.giveUpTime = r.value64;
    f.openClose = r.openClose;
    f.coverUncover = r.coverUncover;
    f.participant = Field(r.participantId);
    return f;
}

void CSlipPrinter::PrintGiveUpSlip(const GiveUpResultMessage& message) {
    const GiveUpSlipFields f = GiveUpFields(message);
    // Exactly one form is printed; the online bit decides here, the offline bit in
    // PrintStoredGiveUpSlip.
    if (SlipSettings::Forms() & SlipSettings::kOnlineTabular)
        DrawGiveUpSlipTabular(f);
    else
        WriteGiveUpSlipOneLine(f);
}

void CSlipPrinter::PrintStoredGiveUpSlip(const GiveUpRecord& record) {
    const GiveUpSlipFields f = GiveUpFields(record);
    if (SlipSettings::Forms() & SlipSettings::kOfflineTabular)
        DrawGiveUpSlipTabular(f);
    else
        WriteGiveUpSlipOneLine(f);
}

// Gives five entries for a host result code and six otherwise, the extra one holding blank remarks
// and a zero user and branch. The contract, looked up by symbol, supplies the decimals for both
// strike and price.
QStringList CSlipPrinter::GiveUpSlipLines(const GiveUpSlipFields& f) {
    const Contract contract = ContractOf(f.symbol);
    const bool result = SlipGiveUpsIsResult(f.code);
    QString contractLine = QStringLiteral("\rQty: ") + QString::number(f.quantity) +
                           QStringLiteral(" in ") + Text(f.instrument) + u' ' + Text(f.symbol) +
                           u' ' + SlipGiveUpsExpiry(f);
    // A negative strike marks a future, whose line goes from the expiry straight to the price. A
    // strike of 0 still counts as an option's and is printed.
    if (f.strike >= 0)
        contractLine += u' ' + Units7(f.strike, contract.decimals) + u' ' + Text(f.optionType);
    // Prices are integers in units of 1e-7, so 1250000000 stands for 125. DerivValue is given the
    // same unscaled price, not the formatted text.
    contractLine += QStringLiteral(" @ Price: ") + Units7(f.price, contract.decimals) +
                    QStringLiteral(" Amt:") +
                    DerivValue(f.quantity, f.price, f.instrument, contract) +
                    QStringLiteral(" for \n\r");
    // The give-up sources carry no pro/cli, remarks, user or branch.
    QStringList lines{
        QStringLiteral("\n\r") + SlipGiveUpsTitle(f.code) + QStringLiteral(" Trade No: ") +
            QString::number(f.tradeNumber) + u' ' + OpenClose(f.openClose) + u' ' +
            Covered(f.coverUncover) + u' ' + BoughtSold(f.side) + QStringLiteral("\n\r"),
        contractLine,
        QStringLiteral("\r") + (result ? QStringLiteral("CLI") : QStringLiteral("PRO")) +
            QStringLiteral(" Participant:") + Text(f.participant) + QStringLiteral(" at:") +
            Time(f.giveUpTime) + QStringLiteral(" on ") + Today() + QStringLiteral("\n\r"),
        QStringLiteral("\rOrder Number:") + QString::asprintf("%.0f", f.orderNumber) +
            (result ? QString() : QStringLiteral(" at:") + Now()) + QStringLiteral(" Remarks:\n\r"),
    };
    if (!result)
        lines << QStringLiteral("\rRemarks:") + QString(25, u' ') + QStringLiteral(" UserId: ") +
                     Left(QStringLiteral("0"), 5) + QStringLiteral(" Branch: ") +
                     Left(QStringLiteral("0"), 3) + QStringLiteral("\n\r");
    lines << QStringLiteral("\n\r");
    return lines;
}

void CSlipPrinter::WriteGiveUpSlipOneLine(const GiveUpSlipFields& f) {
    WriteLines(GiveUpSlipLines(f));
}

// Draws the fields by row and column, or nothing when the page is not Ok. A code without a title
// leaves the title empty, and the rest of the slip is still drawn.
void CSlipPrinter::DrawGiveUpSlipTabular(const GiveUpSlipFields& f) {
    SlipPage page(*this, QStringLiteral("ZOVACD - Participant Trade Slip"));
    if (!page.Ok()) return;
    const Contract contract = ContractOf(f.symbol);
    page.Title(2, SlipGiveUpsTitle(f.code));
    page.Label(4, 60, IDS_SLIP_DATE);
    page.Value(4, 65, QStringLiteral(" : ") + Today());
    page.Label(6, 4, IDS_SLIP_ORDER_NO);
    page.Value(6, 14, QString::asprintf(" : %.0f", f.orderNumber));
    page.Label(6, 50, IDS_SLIP_GIVEUP_TIME);
    page.Value(6, 65, QStringLiteral(" : ") + Time(f.giveUpTime));
    page.Label(7, 4, IDS_SLIP_TRADE_NO);
    page.Value(7, 14, QStringLiteral(" : %1").arg(f.tradeNumber));
    page.Label(8, 4, IDS_SLIP_TRADE_DETAILS);
    // The contract's labels each clear of the one before: "INSTRUMENT NAME" and "EXPIRY DATE"
    // fill more columns than the next label leaves them.
    page.Label(9, 4, IDS_SLIP_INSTRUMENT);
    page.Label(9, 21, IDS_SLIP_SYMBOL);
    page.Label(9, 33, IDS_SLIP_EXPIRY);
    page.Value(10, 4, Text(f.instrument));
    page.Value(10, 21, Text(f.symbol));
    page.Value(10, 33, SlipGiveUpsExpiry(f));
    // Headings and values of strike and option type appear together or not at all; a future leaves
    // both columns empty in rows 9 and 10.
    if (f.strike >= 0) {
        page.Label(9, kSlipStrikeColumn, IDS_SLIP_STRIKE);
        page.Label(9, kSlipOptionTypeColumn, IDS_SLIP_OPTION_TYPE);
        page.Value(10, kSlipStrikeColumn, Units7(f.strike, contract.decimals));
        page.Value(10, kSlipOptionTypeColumn, Text(f.optionType));
    }
    page.Label(12, 4, IDS_SLIP_OPEN_CLOSE);
    page.Value(12, 25, OpenClose(f.openClose));
    page.Label(14, 4, IDS_SLIP_COVER_UNCOVER);
    page.Value(14, 32, Covered(f.coverUncover));
    page.Label(16, 4, IDS_SLIP_BUY_SELL);
    page.Label(16, 14, IDS_SLIP_PRICE);
    page.Label(16, 29, IDS_SLIP_QUANTITY);
    page.Label(16, 39, IDS_SLIP_VALUE);
    page.Label(16, 55, IDS_SLIP_MKT);
    // The values stand on row 18 in the columns of their headings on row 16 (4, 14, 29, 39 and
    // 55), so a heading and its value must move together.
    page.Value(18, 4, BuySell(f.side));
    page.Value(18, 14, Units7(f.price, contract.decimals));
    page.Value(18, 29, QString::number(f.quantity));
    page.Value(18, 39, DerivValue(f.quantity, f.price, f.instrument, contract));
    page.Value(18, 55, DerivMarket(f.bookType));
    page.Label(20, 4, IDS_SLIP_PRO_CLI);
    page.Value(20, 14, QStringLiteral("CLI"));
    page.Label(22, 4, IDS_SLIP_PARTICIPANT);
    // No give-up source carries an account: its column stays empty.
    page.Label(22, 16, IDS_SLIP_AC_NO);
    // Row 22 already holds the account heading from column 16, so the participant's value goes
    // below its own heading instead of beside it.
    page.Value(26, 4, Text(f.participant));
}
