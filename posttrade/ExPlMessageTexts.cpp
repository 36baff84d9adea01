// The message-area lines of the exercise and position-liquidation answers: line 1 the request
// (after the message formatter's prefix), line 2 the party and the outcome, line 3 the reason of
// a refused confirmation; accepted confirmations also update the stored requests.

#include "posttrade/ExPlMsgFormatter.h"

#include "posttrade/ExPlSession.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "responses/RecordLines.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"

#include <cstring>

namespace {

using namespace TransCode;

// The length stops at the first NUL or at the field width, so a field that fills its width without
// a terminator is not read past its end.
QByteArrayView Trimmed(const char* field, std::size_t width) {
    return TrimmedRight(QByteArrayView(field, qstrnlen(field, width)));
}
template <std::size_t N> QByteArrayView Trimmed(const char (&field)[N]) {
    return Trimmed(field, N);
}

// A field present for the party part: it starts with neither a blank nor a NUL.
bool Present(const char* field) {
    return field[0] != ' ' && field[0] != '\0';
}

} // namespace

// Returns false, with the record untouched, for a message that cannot be read as a request or has
// another code. The header's code and error are used as they stand, while the numbers of the body
// are still in wire order and go through FromWire.
bool CExPlMsgFormatter::FormatMessageArea(QByteArrayView message, MessageRecord& record) {
    const auto m = ReadMessage<ExPlRequest>(message);
    if (!m) return false;
    switch (m->header.transCode) {
    case ExPlEntryRequested:
        FormatEntryRequested(*m, record);
        return true;
    case ExPlConfirmed:
        FormatEntryConfirmation(*m, record);
        return true;
    case ExPlModifyRequested:
        FormatModifyRequested(*m, record);
        return true;
    case ExPlModified:
        FormatModifyConfirmation(*m, record);
        return true;
    case ExPlCancelRequested:
        FormatCancelRequested(*m, record);
        return true;
    case ExPlCancelled:
        FormatCancelConfirmation(*m, record);
        return true;
    default:
        return false;
    }
}

// The order counts here and in the two methods below: the fields are filled first, then the
// request and party text, and the outcome is written to line index 1 last, after the party.
void CExPlMsgFormatter::FormatEntryRequested(const ExPlRequest& m, MessageRecord& record) {
    FillMessageFields(m, record);
    BuildRequestLines(m, record);
    RecordLines(record, 1) << StringTable::Load(IDS_OT_REQUESTED);
}

void CExPlMsgFormatter::FormatModifyRequested(const ExPlRequest& m, MessageRecord& record) {
    FillMessageFields(m, record);
    BuildRequestLines(m, record);
    RecordLines(record, 1) << "Modify Requested";
}

void CExPlMsgFormatter::FormatCancelRequested(const ExPlRequest& m, MessageRecord& record) {
    FillMessageFields(m, record);
    BuildRequestLines(m, record);
    RecordLines(record, 1) << StringTable::Load(IDS_EXPL_CANCEL_REQUESTED);
}

void CExPlMsgFormatter::FormatEntryConfirmation(const ExPlRequest& m, MessageRecord& record) {
    const bool byExchange = FromWire(m.reason) == ExPlActor::kExchange;
    FinishConfirmation(
        m, record, StringTable::Load(byExchange ? IDS_EXPL_ENTERED_BY_EXCHANGE : IDS_OT_CONFIRMED));
    // A refused entry leaves the local database as it was.
    if (m.header.errorCode != 0) return;
    record.reserved652[2] = reinterpret_cast<const char*>(&m.header)[37] != 0 ? '1' : '\0';
    AddConfirmedRecord(m);
}

// The reason field has two readings. In an accepted answer it names who acted, and anything but
// the exchange or the clearing member counts as the trader; in a refused one FinishConfirmation
// uses it to name the item refused.
void CExPlMsgFormatter::FormatModifyConfirmation(const ExPlRequest& m, MessageRecord& record) {
    const int16_t reason = FromWire(m.reason);
    FinishConfirmation(m, record,
                       reason == ExPlActor::kExchange         ? "Modified by Exchange"
                       : reason == ExPlActor::kClearingMember ? "Modified by Clearing Member"
                                                              : "Modified by Trader");
    if (m.header.errorCode == 0) ReplaceModifiedRecord(m);
}

void CExPlMsgFormatter::FormatCancelConfirmation(const ExPlRequest& m, MessageRecord& record) {
    const int16_t reason = FromWire(m.reason);
    FinishConfirmation(m, record,
                       reason == ExPlActor::kExchange         ? "Cancelled by Exchange"
                       : reason == ExPlActor::kClearingMember ? "Cancelled by Clearing Member"
                                                              : "Cancelled by Trader");
    if (m.header.errorCode == 0) ReplaceCancelledRecord(m);
}

void CExPlMsgFormatter::FinishConfirmation(const ExPlRequest& m, MessageRecord& record,
                                           QByteArrayView accepted) {
    const int16_t error = m.header.errorCode;
    const QByteArray reason = error ? GetRejectReasonText(error, FromWire(m.reason)) : QByteArray();
    FillMessageFields(m, record);
    BuildRequestLines(m, record);
    RecordLines line2(record, 1);
    if (error == 0) {
        line2 << accepted;
        return;
    }
    line2 << StringTable::Load(IDS_OT_REJECTED);
    // This must come after FillMessageFields, which sets the count to 2; without it the reason
    // line would not be counted.
    record.lineCount = 3;
    RecordLines(record, 2) << '\t' << reason;
}

void CExPlMsgFormatter::FillMessageFields(const ExPlRequest& m, MessageRecord& record) const {
    record.logTime = m.header.logTime;
    // Copies exactly two characters and writes no terminator.
    std::memcpy(record.category, FromWire(m.explKind) == kExPlExercise ? "EX" : "PL", 2);
    SetFieldText(record.symbol, Trimmed(m.symbol));
    SetFieldText(record.member, Trimmed(m.tradingMember));
    record.lineCount = 2;
    SetFieldText(record.instrument, Trimmed(m.instrument));
    record.expiry = FromWire(m.expiry);
    const int32_t strike = FromWire(m.strike);
    // A contract without a strike is sent with -1, so a strike of 0 or less leaves the record's
    // strike and option type unset.
    if (strike > 0) {
        record.strike = strike;
        SetFieldText(record.optionType, Trimmed(m.optionType));
    }
}

// Writes line index 0 for the contract and line index 1 for the party. A choice of 1 on quantity
// 50 starts with "Exercise E", then the number, a blank and "50 "; a position liquidation starts
// with "PL P".
void CExPlMsgFormatter::BuildRequestLines(const ExPlRequest& m, MessageRecord& record) const {
    RecordLines line(record, 0);
    if (FromWire(m.explKind) == kExPlExercise)
        line << (FromWire(m.exerciseChoice) == 1 ? "Exercise" : "Don't Exercise") << " E";
    else
        line << "PL P";
    QByteArray number;
    // The field is passed by address just as it arrived, so it must not be converted with FromWire
    // first.
    gHandler.AppendWireDouble(&m.explNumber, number);
    line << number << ' ';
    line << Printed("%ld", long(FromWire(m.quantity))) << ' ';
    line << Trimmed(m.instrument) << ' ' << Trimmed(m.symbol) << ' ';
    QByteArray date;
    gHandler.FormatHostDateTime(FromWire(m.expiry), &date, nullptr);
    line << date << ' ';
    const int32_t strike = FromWire(m.strike);
    if (strike > 0)
        line << PriceText(strike, gHandler.GetSymbolDecimals(Trimmed(m.symbol))) << ' '
             << Trimmed(m.optionType) << ' ';
    line << "N market " << StringTable::Load(IDS_OT_FOR) << ' '
         << QByteArrayView(m.tradingMember, sizeof m.tradingMember) << ' ';

    // The party part of line 2.
    RecordLines party(record, 0);
    // Moves from line index 0 to index 1, where the callers later add the outcome.
    party.NextLine();
    const int memberType = gApp.m_Sessions[kMarketCD].m_nMemberCategory;
    const QByteArrayView own = OwnMemberId();
    const QByteArrayView participant = Trimmed(m.participant);
    // Member categories 1 and 2 see the user in every case. Categories 3 and 4 see it when their
    // own member is the trading member or the participant, and other categories do not see it.
    bool userShown = memberType == 1 || memberType == 2;
    if (memberType == 3 || memberType == 4)
        userShown = Trimmed(m.tradingMember) == own || participant == own;
    if (userShown) {
        QByteArray user;
        gHandler.AppendWireShort(&m.userId, user);
        party << StringTable::Load(IDS_OT_USR) << ' ' << user << ' ';
        // Branch 0 is not written, and category 3 sees the user without the branch.
        if (memberType != 3 && FromWire(m.branchId) != 0) {
            QByteArray branch;
            gHandler.AppendWireShort(&m.branchId, branch);
            party << StringTable::Load(IDS_OT_BR) << ' ' << branch;
        }
    }
    // The view covers the whole fixed-width field, padding included; SetTrailingBlanks(1) after
    // each use cuts the padding down to one blank. An account beginning with "CLI" is not written
    // after the client or pro wording.
    const QByteArrayView account(m.account, sizeof m.account);
    const int16_t proClient = FromWire(m.proClient);
    if (proClient == kExPlClient) {
        party << StringTable::Load(IDS_OT_FOR) << ' ' << StringTable::Load(IDS_OT_CLI) << ' ';
        if (Present(m.account) && !account.startsWith("CLI")) {
            party << account;
            party.SetTrailingBlanks(1);
        }
    }
    // The first five characters of the participant field are compared with the own member id; the
    // party is named when they differ.
    if (TrimmedRight(QByteArrayView(m.participant, 5)) != own) {
        party << StringTable::Load(IDS_OT_FOR) << ' ' << StringTable::Load(IDS_EXPL_PARTICIPANT)
              << ' ' << QByteArrayView(m.participant, sizeof m.participant);
        party.SetTrailingBlanks(1);
    }
    // For a pro request SendExPlRequest puts the trading member id in the account field, so that
    // id is what normally appears here.
    if (proClient == kExPlPro) {
        party << StringTable::Load(IDS_OT_FOR) << ' ' << StringTable::Load(IDS_EXPL_PRO) << ' ';
        if (!account.startsWith("CLI")) {
            party << account;
            party.SetTrailingBlanks(1);
        }
    }
    if (Present(m.remarks)) {
        party << StringTable::Load(IDS_OT_REMARKS) << QByteArrayView(m.remarks, sizeof m.remarks);
        party.SetTrailingBlanks(1);
    }
}

// The wordings shared with the sheet's status are tried first, and the codes below are those this
// area words for itself. The item name comes from the reason: code 16273 with the broker item
// gives "Broker Not Found". An unlisted code, say 12345, gives "Program Error 12345".
QByteArray CExPlMsgFormatter::GetRejectReasonText(int16_t errorCode, int16_t reason) {
    const QByteArray item = AppendItemName(reason);
    if (const char* text = SharedRefusalText(errorCode)) return text;
    switch (errorCode) {
    case 9551:
        return item + " Market Closed";
    case 16049:
        return StringTable::Load(IDS_ORDER_CONTRACT_SUSPENDED);
    case 16273:
        return item + " Not Found";
    case 16372:
        return "Order Entry Not Allowed as User is of Inquiry type.";
    case 16500:
        // kExerciseToo is worded here because AppendItemName has no case for it.
        return (reason == ExPlItem::kExerciseToo ? QByteArray("Exercise ") : item) + "Not allowed ";
    case 16556:
        return "Quantity Less Than Minimum Lot Size.";
    default:
        return "Program Error " + QByteArray::number(errorCode);
    }
}
