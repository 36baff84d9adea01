/*
 * Turns one exercise or position-liquidation record into a row of fixed-column text, and supplies
 * the heading that goes over the rows. A record reaches the formatter either filled from a host
 * reply or converted here from a stored request, and the context says which, because the two
 * sources use different broker and status columns. The row is built strictly left to right, so the
 * width of one column decides where the next begins. The member category, user and branch of the
 * current session also affect the broker column.
 */
#include "posttrade/ExPlListLine.h"

#include "posttrade/ExPlSession.h"
#include "protocol/FieldText.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"

#include <cstring>

namespace {

// Pads but does not cut: a text longer than the width is kept whole and pushes the columns after
// it to the right.
QByteArray Padded(QByteArrayView text, int width) {
    QByteArray out = text.toByteArray();
    if (out.size() < width) out.append(width - out.size(), ' ');
    return out;
}

// The broker column of a record from the host, with the blank after it.
QByteArray HostBrokerColumn(const ExPlListRecord& r) {
    const int memberType = gApp.m_Sessions[kMarketCD].m_nMemberCategory;
    const QByteArrayView broker = TrimmedRight(FieldText(r.brokerId));
    const QByteArrayView user = FieldText(r.userId);
    const bool otherBroker = broker != OwnMemberId();
    QByteArray column;
    // The branch is written as a decimal number, so a first character of '0' means branch 0.
    // Activity rows leave it empty and take the later choices.
    if (r.branch[0] != '\0') {
        if (r.branch[0] == '0' || (memberType == 4 && otherBroker) || memberType == 3)
            column = broker.toByteArray();
        else
            column = user.toByteArray();
    } else if (memberType == 3 || (memberType == 4 && otherBroker)) {
        column = Padded(broker, 7);
    } else if (TextNumber(user) != 0) {
        column = Padded(user, 7);
    } else if (TrimmedRight(FieldText(r.tradingMember)) == OwnMemberId()) {
        column = TrimmedRight(FieldText(r.tradingMember)).toByteArray();
        column.append(std::max<qsizetype>(0, 9 - broker.size()), ' ');
    }
    return column + ' ';
}

// The broker column of a stored record, with the three blanks after it.
QByteArray LocalBrokerColumn(const ExPlListRecord& r, const ExPlListContext& c) {
    const CMarketSession& own = gApp.m_Sessions[kMarketCD];
    const bool ownMember = TrimmedRight(c.inquiryMember) == OwnMemberId();
    const bool otherUserOrBranch =
        TextNumber(c.inquiryUser) != own.m_nUserId || TextNumber(c.inquiryBranch) != own.m_nBranch;
    // When a member looks at its own requests under another user or branch, the user id tells the
    // rows apart; otherwise the broker id is shown.
    QByteArray column = ownMember && otherUserOrBranch
                            ? QByteArray::number(TextNumber(FieldText(r.userId)))
                            : Padded(TrimmedRight(FieldText(r.brokerId)), 5);
    return column + "   ";
}

// A local row shows its stored status directly. A host row with status 1, 2 or 3 is decided by the
// flag alone, so a host status 2 gives "O" with the flag and "M" without it; 4 gives "C".
QByteArray StatusColumn(const ExPlListRecord& r, bool local) {
    switch (r.activityStatus) {
    case 1:
        return local ? "O" : (r.flags & kExPlFirstVersion) ? "O" : "M";
    case 2:
        return local ? "M" : (r.flags & kExPlFirstVersion) ? "O" : "M";
    case 3:
        return local ? "C" : (r.flags & kExPlFirstVersion) ? "O" : "M";
    case 4:
        return "C";
    default:
        return {};
    }
}

} // namespace

QByteArray ExPlListHeading(bool activityLog) {
    return activityLog ? QByteArrayLiteral("   ExPl.No         QTY     AccountNo. Participant  "
                                           "ExType   Time   BrokerId  Ost/Mod   ")
                       : QByteArrayLiteral("   ExPl.No         QTY     AccountNo. Participant  "
                                           "ExType   Time   BrokerId    ");
}

// Number 1234 of type 'E' with quantity 50 gives "E1234", 11 blanks up to column 15, three more
// blanks, then "50" from column 19.
ExPlListLine FormatExPlListLine(const ExPlListRecord& r, const ExPlListContext& c) {
    QByteArray line;
    line += r.typeLetter;
    line += Padded(QByteArray::number(r.explNumber, 'f', 0), 15);
    line += "   ";
    line += Padded(QByteArray::number(r.quantity), 9) + "  ";
    line += Padded(FieldText(r.account), 10) + ' ';
    line += Padded(FieldText(r.participant), 12) + ' ';
    if (r.typeLetter == 'E') line += r.exerciseFlag == 1 ? "Ex" : "Dx";
    QByteArray time;
    gHandler.FormatHostTime(r.requestTime, time);
    line += "   " + time + "  ";
    line += c.localView ? LocalBrokerColumn(r, c) : HostBrokerColumn(r);
    if (c.activityLog) line += StatusColumn(r, c.localView);
    line.truncate(kExPlListLineMax);

    // The companion stays empty for local rows and for the activity log.
    ExPlListLine out{line, {}};
    if (!c.localView && !c.activityLog)
        out.companion =
            Padded(FieldText(r.requestText), 31) + Padded(TrimmedRight(FieldText(r.brokerId)), 5);
    return out;
}

ExPlListRecord ExPlListRecordFromDb(const ExPlRecord& s) {
    ExPlListRecord r{};
    r.typeLetter = s.entryMode;
    r.explNumber = s.explNumber;
    r.quantity = s.quantity;
    r.requestTime = s.entryTime;
    r.proCli = s.proClient;
    r.exerciseFlag = s.exerciseChoice;
    r.activityStatus = s.requestType;
    // The length is limited to the text's own size because first() must not be asked for more than
    // the view holds.
    SetFieldText(r.account,
                 FieldText(s.account).first(std::min<qsizetype>(10, FieldText(s.account).size())));
    SetFieldText(r.tradingMember, FieldText(s.memberId));
    SetFieldText(r.brokerId, FieldText(s.memberId));
    SetFieldText(r.userId, QByteArray::number(s.userId));
    SetFieldText(r.participant, Padded(FieldText(s.participant), 12));
    return r;
}
