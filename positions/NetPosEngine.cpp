// The Net Position page's criteria, the choice between the host and the local computations,
// and the host's paged net-position replies.

#include "positions/NetPosEngine.h"

#include "localdb/LocalDB.h"
#include "localdb/ParticipantRecords.h"
#include "platform/fs/Drives.h"
#include "positions/NetPosUploadReader.h"
#include "positions/PositionContracts.h"
#include "protocol/FieldText.h"
#include "protocol/MessageHeader.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <QFileInfo>

#include <cmath>

namespace {

using namespace NetPosCtl;

// For this error code OnHostReply shows kManagerOfManagerText instead of asking gHandler for the
// reply's error text.
constexpr int16_t kBranchUserOfManager = 16567;
constexpr char kManagerOfManagerText[] =
    "Branch Manager can not view Net Position of Corporate Manager";
constexpr char kSendingText[] = "                                                              "
                                "      Sending Request to host..";
constexpr int kParticipantWidth = 12;
constexpr int kTradingMemberWidth = 5;

const CMarketSession& NetPosEngineS() {
    return gApp.m_Sessions[kMarketCD];
}

QString Text(int id) {
    return StringTable::LoadString(uint16_t(id));
}

QString Number(int value) {
    return QString::number(value);
}

// Ids typed into the criteria boxes: letters and digits only (an empty text passes).
bool IsAlphaNumericText(const QString& text) {
    // isLetterOrNumber accepts letters and digits of other scripts too, so the test against 127 is
    // what limits the text to ASCII. A blank anywhere in the text fails.
    for (QChar c : text)
        if (!c.isLetterOrNumber() || c.unicode() > 127) return false;
    return true;
}

// Only the first character is looked at: " 123" counts as blank although digits follow.
bool BlankOrEmpty(const QString& text) {
    return text.isEmpty() || text.front() == QLatin1Char(' ');
}

// The last argument makes leftJustified cut as well as pad, so the result is exactly width bytes:
// at width 5, "AB" becomes "AB" and three blanks, and "ABCDEFG" becomes "ABCDE".
QByteArray Padded(const QByteArray& text, int width) {
    return text.leftJustified(width, ' ', true);
}

} // namespace

CNetPosEngineFO::CNetPosEngineFO(NetPosHost host) : m_Host(std::move(host)) {
    m_strSaveFolder = m_strUploadFolder = gHandler.GetPath(kMarketCD, 3);
}

// One lakh is 1e5 and the host's unit is 1e-7, hence the factor 1e-12. Adding 0.005 away from zero
// before truncating rounds to two decimals on both sides of zero: 1236000000000 gives -1.236, then
// -1.241, then -124 hundredths, shown as -1.24. Values under 100000 units are far below a
// hundredth of a lakh and go straight to zero.
double CNetPosEngineFO::ReplyLakhs(double value) {
    const double lakhs = std::abs(value) >= 100000 ? -value * 1e-12 : 0.0;
    return std::trunc((lakhs + (lakhs < 0 ? -0.005 : 0.005)) * 100) * 0.01;
}

// Trimmed, because it is compared with the trimmed text of the trading member field.
QString CNetPosEngineFO::SessionMember() const {
    return QString::fromLatin1(TrimmedFieldText(NetPosEngineS().m_szMemberId));
}

// Enabling belongs to the step: ValidateCriteria and OnNetPosForChange switch the status control
// off, and a text set later has to show again.
void CNetPosEngineFO::SetStatus(const QString& text) {
    m_Page[kStatus].enabled = true;
    m_Page[kStatus].text = text;
}

// The list is emptied so that positions of an earlier query do not stand under an error about the
// present criteria.
void CNetPosEngineFO::ShowError(int stringId) {
    m_Page.lines.clear();
    SetStatus(Text(stringId));
}

// --- the page's set-up ---

void CNetPosEngineFO::SetupControls() {
    m_Page[kAccount].selection = -1;
    // SendNetPosRequest reads this check mark to choose between day and cumulative positions, so
    // day positions are the default.
    m_Page[kDayNp].checked = true;
    if (NetPosEngineS().m_nMemberCategory == kRestrictedMemberCategory) {
        m_Page[kContractNp].enabled = m_Page[kContractNp].visible = false;
        return;
    }
    m_Page[kContractNp].checked = false;
    // The enabled flag of kDayNp doubles as the page's record that the choice between day and
    // cumulative positions is on offer. ComputeOrRequest, AddReplyRecords and OnRefresh decide by
    // it, so changing it changes the course of a query and not just the look of the page.
    m_Page[kDayNp].enabled = m_Page[kDayNp].visible = false;
    m_Page[kCumNp].visible = false;
}

void CNetPosEngineFO::FillCriteriaCombos() {
    const CMarketSession& s = NetPosEngineS();
    PageControl& box = m_Page[kNetPosFor];
    box.items.clear();
    // These users get no entries here. SetupScopeFields then gives the two corporate manager cases
    // the longer list that ends with the participant entry, while the restricted branch manager's
    // list stays empty.
    const bool limited = (s.m_nMemberCategory == kRestrictedMemberCategory &&
                          (s.m_nUserType == kUserCorpMgr || s.m_nUserType == kUserBrMgr)) ||
                         (s.m_nMemberCategory == kMemberCategory4 && s.m_nUserType == kUserCorpMgr);
    if (!limited)
        for (int id = IDS_NP_FOR_ALL; id <= IDS_NP_FOR_ACCOUNT; ++id)
            box.items << Text(id).left(12);
    m_Page[kBuyFilter].items = {Text(IDS_NP_BUY_FILTER_ALL)};
    m_Page[kSellFilter].items = {Text(IDS_NP_SELL_FILTER_ALL)};
}

void CNetPosEngineFO::SetupScopeFields() {
    const CMarketSession& s = NetPosEngineS();
    m_Page[kParticipant].visible = m_Page[kParticipantLabel].visible = false;
    auto set = [&](int id, const QString& text, bool enabled) {
        m_Page[id].text = text;
        m_Page[id].enabled = enabled;
    };
    const QString member = SessionMember();
    const QString branch = Number(s.m_nBranch);
    const int type = s.m_nUserType;
    const bool altLogon = s.m_nLogonKind == 1 || s.m_nLogonKind == 2;
    // The loop needs the string ids to be consecutive, and their order has to match the kFor
    // codes, because OnNetPosForChange stores the selected index itself as m_nNetPosFor.
    auto allFive = [&] {
        QStringList& items = m_Page[kNetPosFor].items;
        items.clear();
        for (int id = IDS_NP_FOR_ALL; id <= IDS_NP_FOR_PARTICIPANT; ++id)
            items << Text(id);
    };
    // The first matching case wins: member category goes before logon kind, and logon kind before
    // user type. A restricted member has to type the trading member, so a run before that ends in
    // ValidateCriteria with IDS_NP_ENTER_TRADING_MEMBER.
    if (s.m_nMemberCategory == kRestrictedMemberCategory) {
        set(kTradingMember, QString(), true);
        for (int id : {kBranch, kUser}) {
            set(id, QString(), false);
            m_Page[id].visible = false;
        }
        m_Page[kBranchLabel].visible = m_Page[kUserLabel].visible = false;
        if (type == kUserCorpMgr) allFive();
        if (type == kUserBrMgr) m_Page[kNetPosFor].items.clear();
    } else if (s.m_nMemberCategory == kMemberCategory4 && type == kUserCorpMgr) {
        set(kTradingMember, member, true);
        set(kBranch, branch, true);
        set(kUser, Number(s.m_nUserId), true);
        allFive();
    } else if (altLogon) {
        // With logon kinds 1 and 2 the session's user is known by m_nAltUserId. ValidateCriteria
        // and ComputeOrRequest compare with the same field, so the prefilled criteria count as the
        // user's own.
        const QString alt = Number(s.m_nAltUserId);
        set(kTradingMember, member, false);
        set(kBranch, branch, type == kUserCorpMgr);
        set(kUser, alt, type == kUserCorpMgr || type == kUserBrMgr);
    } else if (type == kUserDealer) {
        set(kTradingMember, member, false);
        set(kBranch, branch, false);
        set(kUser, Number(s.m_nUserId), false);
    } else if (type == kUserCorpMgr) {
        set(kTradingMember, member,
            s.m_nMemberCategory != kMemberCategory1 && s.m_nMemberCategory != kMemberCategory2);
        set(kBranch, branch, true);
        set(kUser, Number(s.m_nUserId), true);
    } else if (type == kUserBrMgr) {
        set(kTradingMember, member, false);
        set(kBranch, branch, false);
        set(kUser, Number(s.m_nUserId), true);
    } else if (type == kUserAdmin) {
        set(kTradingMember, member, false);
    }
}

int CNetPosEngineFO::InitPage() {
    LoadFileSetting();
    SetupControls();
    m_nNetPosFor = kForAll;
    // Has to come before SetupScopeFields, which replaces or empties the kNetPosFor list for some
    // users. The selections further down depend on the final lists.
    FillCriteriaCombos();
    SetupScopeFields();
    m_Lines.clear();
    m_szAccount.clear();
    // The first entry is selected, in step with m_nNetPosFor set to kForAll above; a box without
    // entries gets -1, no selection.
    for (int id : {kNetPosFor, kBuyFilter, kSellFilter})
        m_Page[id].selection = m_Page[id].items.isEmpty() ? -1 : 0;
    m_Page[kAccount].enabled = m_Page[kAccount].visible = false;
    m_Page[kAccountLabel].enabled = m_Page[kAccountLabel].visible = false;
    m_Page[kCumHeading].visible = false;
    // An inquiry user gets only the status text: the sheet's buttons are switched off and no query
    // is run.
    if (NetPosEngineS().m_nUserType == kUserInquiry) {
        if (m_Host.sheetButtonsEnabled) m_Host.sheetButtonsEnabled(false);
        m_Page[kContractNp].enabled = m_Page[kContractNp].visible = false;
        SetStatus(Text(IDS_NP_INQUIRY_USER));
        return 1;
    }
    const bool restricted = NetPosEngineS().m_nMemberCategory == kRestrictedMemberCategory;
    m_Page[kContractNp].enabled = m_Page[kContractNp].visible = !restricted;
    ValidateAndRun();
    return 1;
}

// Starts a query from its first page: m_nLastToken goes out with the request, and 0 means that
// nothing has been received yet. The continuation in OnHostReply must not pass through here, or it
// would lose the collected lines and its place.
void CNetPosEngineFO::ResetQuery() {
    m_Lines.clear();
    m_nFirstToken = m_nLastToken = 0;
    m_nPrevLastToken = -1;
}

void CNetPosEngineFO::ValidateAndRun() {
    ResetQuery();
    const int error = ValidateCriteria();
    if (error == 0)
        ComputeOrRequest();
    else
        ShowError(error);
}

// Returns 0 or the string id of the error to show. On the way it stores the criteria in the
// members that ComputeOrRequest and SendNetPosRequest use, so it has to run before them; after an
// error the members may be only partly renewed.
int CNetPosEngineFO::ValidateCriteria() {
    const CMarketSession& s = NetPosEngineS();
    if (m_nNetPosFor == kForParticipant) {
        m_Page.focus = kParticipant;
        const QString id = m_Page[kParticipant].text.left(kParticipantWidth);
        if (BlankOrEmpty(id)) return IDS_NP_PARTICIPANT_BLANK;
        ParticipantKey key{};
        key.market = kMarketCD;
        SetFieldText(key.participantId, id.toLatin1());
        ParticipantRecord found;
        // The participant must be on record in the local database; any result but 0 refuses it
        // before a query starts.
        if (gLocalDB->GetParticpantInfo(key, &found) != 0) return IDS_ORDER_PARTICIPANT_INVALID;
        m_Page[kStatus].enabled = false;
        m_szParticipantId = Padded(id.toLatin1(), kParticipantWidth);
        // Trading member, branch and user keep their values from an earlier run in this mode. That
        // is why SendNetPosRequest tests this flag together with the branch and user numbers.
        m_bParticipantMode = true;
        return 0;
    }
    m_bParticipantMode = false;
    const QString member = m_Page[kTradingMember].text.left(9);
    if (BlankOrEmpty(member)) return IDS_NP_ENTER_TRADING_MEMBER;
    m_szTradingMemberId = Padded(member.toLatin1(), kTradingMemberWidth);
    const QString branch = m_Page[kBranch].text;
    // An empty branch is accepted, which leaves the query open to all branches; a leading blank,
    // punctuation or a character beyond ASCII is refused. The user field below follows the same
    // rule.
    if ((!branch.isEmpty() && branch.front() == QLatin1Char(' ')) || !IsAlphaNumericText(branch))
        return IDS_NP_ENTER_BRANCH;
    m_nBranchId = int16_t(TextNumber(branch.toLatin1()));
    const QString user = m_Page[kUser].text;
    if ((!user.isEmpty() && user.front() == QLatin1Char(' ')) || !IsAlphaNumericText(user))
        return IDS_NP_ENTER_USER;
    m_nUserId = TextNumber(user.toLatin1());
    const bool otherMember = member.trimmed() != SessionMember();
    // Members of these two categories may ask about another trading member only as a whole, with
    // branch and user both 0. In the remaining cases a user needs a branch: user 7 with branch 0
    // returns IDS_NP_ENTER_BRANCH.
    if ((s.m_nMemberCategory == kMemberCategory2 || s.m_nMemberCategory == kMemberCategory4) &&
        otherMember) {
        if (m_nBranchId != 0 || m_nUserId != 0) return IDS_NP_OTHER_TRADING_MEMBER;
    } else if (m_nUserId != 0 && m_nBranchId == 0) {
        return IDS_NP_ENTER_BRANCH;
    }
    const bool alt = s.m_nLogonKind == 1 || s.m_nLogonKind == 2;
    const int32_t ownUser = alt ? s.m_nAltUserId : s.m_nUserId;
    // The user's own member, branch and user number pass for every kind of query. Any other scope
    // passes too, except a query for one account, which is limited to the user's own positions.
    if (!otherMember && m_nBranchId == s.m_nBranch && m_nUserId == ownUser) return 0;
    return m_nNetPosFor == kForAccount ? IDS_NP_ACCOUNT_OTHER_DEALERS : 0;
}

// --- the choice between the host and the local computations ---

void CNetPosEngineFO::OfferChoice() {
    // Only shows the buttons; no query starts. The next Refresh finds kDayNp enabled and goes on
    // with the kind that is checked.
    m_Page[kDayNp].enabled = m_Page[kDayNp].visible = true;
    m_Page[kCumNp].visible = true;
    m_Page[kContractNp].enabled = m_Page[kContractNp].visible = false;
}

void CNetPosEngineFO::WithdrawChoice() {
    // The counterpart of OfferChoice, for a query narrowed to a branch or user, where
    // SendNetPosRequest does not read the day and cumulative buttons.
    m_Page[kDayNp].enabled = m_Page[kDayNp].visible = false;
    m_Page[kCumNp].visible = false;
    m_Page[kContractNp].enabled = m_Page[kContractNp].visible = true;
}

// Routes validated criteria to the local computations or to the host. OnHostReply calls it again
// for the next page, so a second pass with unchanged criteria has to arrive at SendNetPosRequest
// again. It does, because the choice stays on offer while a day or cumulative query is being
// paged.
void CNetPosEngineFO::ComputeOrRequest() {
    const CMarketSession& s = NetPosEngineS();
    // Taken before any branch calls OfferChoice or WithdrawChoice, so the decisions below rest on
    // the state the user saw.
    const bool dayEnabled = m_Page[kDayNp].enabled;
    const bool criterion = m_nBranchId != 0 || m_nUserId != 0;
    auto hideContractNp = [&] {
        m_Page[kContractNp].enabled = m_Page[kContractNp].visible = false;
    };
    if (s.m_nLogonKind == 1 || s.m_nLogonKind == 2) {
        // The user's own positions are computed locally. m_szTradingMemberId is padded to five
        // characters, so it is trimmed before the comparison.
        if (m_szTradingMemberId.trimmed() == SessionMember().toLatin1() &&
            m_nBranchId == s.m_nBranch && m_nUserId == s.m_nAltUserId) {
            m_Page[kContractNp].checked ? OnContractNetPos() : ComputeNetPosition();
        } else if (criterion) {
            if (dayEnabled) WithdrawChoice();
            SendNetPosRequest();
        } else if (dayEnabled) {
            hideContractNp();
            SendNetPosRequest();
        } else {
            // First pass without branch or user: the user is asked which kind he wants. The
            // request goes out on the next pass, through the branch above.
            OfferChoice();
        }
        return;
    }
    switch (s.m_nUserType) {
    case kUserDealer:
        s.m_nMemberCategory == kRestrictedMemberCategory ? void(SendNetPosRequest())
                                                         : ComputeNetPosition();
        return;
    case kUserCorpMgr:
        // In participant mode the branch and user numbers are left over from an earlier query, so
        // a match with the session's own numbers must not lead to the user's own positions.
        if (m_nBranchId == s.m_nBranch && m_nUserId == s.m_nUserId && !m_bParticipantMode) {
            ComputeNetPosition();
            return;
        }
        if (!criterion || m_bParticipantMode) {
            if (!dayEnabled) {
                OfferChoice();
                return;
            }
            hideContractNp();
        } else if (dayEnabled) {
            WithdrawChoice();
        }
        // The session's m_nHostInquiry decides who answers a corporate manager's wider query: the
        // host when it is set, otherwise the local database.
        s.m_nHostInquiry ? void(SendNetPosRequest()) : ComputeCumulativePosition();
        return;
    case kUserBrMgr:
        if (s.m_nMemberCategory == kRestrictedMemberCategory) {
            SendNetPosRequest();
        } else if (m_nUserId == s.m_nUserId) {
            // The branch is not compared, because SetupScopeFields fixes it to the session's
            // branch in a disabled field for this user type.
            ComputeNetPosition();
        } else if (criterion) {
            if (dayEnabled) WithdrawChoice();
            SendNetPosRequest();
        } else if (dayEnabled) {
            hideContractNp();
            SendNetPosRequest();
        } else {
            OfferChoice();
        }
        return;
    case kUserAdmin:
        hideContractNp();
        if (!criterion || m_bParticipantMode) {
            // SetupControls hides kCumNp, so the first pass without branch or user ends in showing
            // both buttons, and the next one computes. This case takes its figures from the local
            // computation and sends the host no request.
            if (m_Page[kCumNp].enabled && m_Page[kCumNp].visible) {
                ComputeCumulativePosition();
            } else {
                m_Page[kDayNp].enabled = m_Page[kDayNp].visible = true;
                m_Page[kCumNp].enabled = m_Page[kCumNp].visible = true;
            }
            return;
        }
        if (dayEnabled) {
            // With a branch or user given the cumulative button is taken away; a later query
            // without them then offers both buttons again.
            m_Page[kCumNp].enabled = m_Page[kCumNp].visible = false;
            m_Page[kDayNp].visible = true;
        }
        ComputeCumulativePosition();
        return;
    default: // control and inquiry users
        return;
    }
}

// --- the host's net positions ---

int CNetPosEngineFO::SendNetPosRequest() {
    // One request at a time: while a reply is awaited, further calls do nothing and return 0. The
    // return value is 1 only when the request was handed over.
    if (m_bRequestPending) return 0;
    const CMarketSession& s = NetPosEngineS();
    NetPosQuery q;
    if (s.m_nMemberCategory != kMemberCategory1)
        q.sessionMember = FieldText(s.m_szMemberId).toByteArray();
    q.tradingMember = m_szTradingMemberId;
    q.memberCategory = s.m_nMemberCategory;
    q.branchId = m_nBranchId;
    q.userId = m_nUserId;
    // 0 for the first page, afterwards the last token received, from which the host continues.
    q.lastToken = m_nLastToken;
    q.netPosFor = m_nNetPosFor;
    q.participant = m_szParticipantId;
    // A query for one branch or user is sent as not cumulative whatever button is checked, and
    // m_nNetPosKind keeps its earlier value.
    if ((m_nBranchId != 0 || m_nUserId != 0) && !m_bParticipantMode) {
        q.cumulative = false;
    } else {
        m_nNetPosKind = m_Page[kDayNp].checked ? kDayNetPos : kCumulativeNetPos;
        q.cumulative = m_nNetPosKind == kCumulativeNetPos;
    }
    // Set before post is called: set afterwards, it would overwrite the false left by a reply that
    // is handled inside post, and later requests would be refused.
    m_bRequestPending = true;
    if (m_Host.waitCursor) m_Host.waitCursor(true);
    if (m_nBatchCount == 1) SetStatus(QLatin1String(kSendingText));
    m_bThreeLines = true;
    if (m_Host.post && m_Host.post(NetPosCodec::BuildRequest(q))) return 1;
    // Nothing will answer: the query ends here and Refresh may ask again.
    m_bRequestPending = false;
    if (m_Host.waitCursor) m_Host.waitCursor(false);
    SetStatus(Text(IDS_COMMUNICATIONS_FAILED));
    return 0;
}

int CNetPosEngineFO::OnHostReply(QByteArrayView message) {
    // The sheet's kind takes other replies too (a market inquiry's): only 1772 answers here.
    const auto header = ReadMessage<MessageHeader>(message);
    // A message whose header cannot be read does not leave here; ReadReply below judges it, so a
    // damaged reply still ends the wait.
    if (header && header->transCode != TransCode::NetPositionReply) return 1;
    // Has to be cleared before the next page is asked for further down, since SendNetPosRequest
    // returns at once while it is set.
    m_bRequestPending = false;
    m_Page[kStatus].enabled = true;
    NetPosCodec::Reply reply;
    const bool read = NetPosCodec::ReadReply(message, &reply);
    if (!read || reply.errorCode != 0) {
        m_Page.lines.clear();
        for (int id : {kTotalQty, kTotalValue, kTotalNet})
            m_Page[id].enabled = false;
        QString text;
        // A reply that could not be read has no error text to look up, so the status is left empty
        // unless this code was found.
        if (reply.errorCode == kBranchUserOfManager)
            text = QLatin1String(kManagerOfManagerText);
        else if (read)
            gHandler.GetReplyErrorText(message.data(), int(message.size()), text, 1, true);
        m_Page[kStatus].text = text;
        if (m_Host.waitCursor) m_Host.waitCursor(false);
        return 1;
    }
    AddReplyRecords(reply);
    // The host is asked for page after page until a reply without records sets m_bEndOfList. Until
    // then the lines collect in m_Lines, and the list box gets them together at the end.
    if (!m_bEndOfList) {
        // Goes past ValidateAndRun on purpose of the paging state: its ResetQuery would drop the
        // lines gathered so far and start again at token 0.
        ComputeOrRequest(); // the next page, after m_nLastToken
        return 1;
    }
    m_Page[kStatus].enabled = true;
    m_Page.lines.clear();
    // Cleared for the next query, which would otherwise stop after its first page.
    m_bEndOfList = false;
    for (const QStringList& node : m_Lines)
        m_Page.lines << node;
    return 1;
}

QByteArray CNetPosEngineFO::ExpiryText(int32_t expiry) const {
    QByteArray text;
    gHandler.FormatHostDate(expiry, text);
    return text;
}

QByteArray CNetPosEngineFO::ContractLine(const QByteArray& instrument, const QByteArray& symbol,
                                         const QByteArray& expiry, const QByteArray& strike,
                                         const QByteArray& optionType) const {
    // Option type "XX" leaves out the strike and option columns. With the closing blank such a
    // line is at least 30 characters long (6+1+10+1+11+1), one with strike and option type at
    // least 45. The widths are minimums: a longer field is not cut and shifts what follows.
    const QString line =
        optionType == "XX" ? QString::asprintf("%-6s %-10s %-11s", instrument.constData(),
                                               symbol.constData(), expiry.constData())
                           : QString::asprintf("%-6s %-10s %-11s %-11s %2s", instrument.constData(),
                                               symbol.constData(), expiry.constData(),
                                               strike.constData(), optionType.constData());
    return line.toLatin1() + ' ';
}

void CNetPosEngineFO::AddReplyRecords(const NetPosCodec::Reply& reply) {
    for (int id : {kTotalQty, kTotalValue, kTotalNet}) {
        PageControl& c = m_Page[id];
        c.visible = c.enabled = false;
        c.text.clear();
    }
    // An empty page is the end mark of the list, not an error, also when it is the first reply.
    if (reply.count == 0) {
        SetStatus(StringTable::LoadString(IDS_END_OF_LIST));
        m_bEndOfList = true;
        if (m_Host.waitCursor) m_Host.waitCursor(false);
        return;
    }
    // OnRefresh sets the count to 0, so the first page after it clears the old list. The count
    // grows only while the day and cumulative choice is on offer.
    if (m_nBatchCount == 0) m_Page.lines.clear();
    if (m_Page[kDayNp].enabled) ++m_nBatchCount;
    // The cumulative heading needs a query without branch and user and with the day button
    // unchecked; otherwise the day heading shows. The two are never visible together.
    const bool cumulativeHeading = m_nBranchId == 0 && m_nUserId == 0 && !m_Page[kDayNp].checked;
    m_Page[kCumHeading].visible = cumulativeHeading;
    m_Page[kDayHeading].visible = !cumulativeHeading;
    for (size_t i = 0; i < reply.records.size(); ++i) {
        const NetPosReplyRecord& rec = reply.records[i];
        // The tokens move on before the contract is looked up. If an unknown token skipped this
        // step, a page ending in one would be asked for again from an earlier place. A page with
        // tokens 10, 20 and 30 leaves first 10, previous 20 and last 30.
        m_nPrevLastToken = m_nLastToken;
        if (i == 0) m_nFirstToken = rec.token;
        m_nLastToken = rec.token;
        ContractRecord c{};
        // A token unknown here is left out alone; the records after it are shown.
        if (gLocalDB->GetSecInfo(rec.token, &c) != 0) continue;
        const QByteArray symbol = TrimmedFieldText(c.symbol).toByteArray();
        const QByteArray contract = ContractLine(
            FieldText(c.instrumentName).toByteArray(), symbol, ExpiryText(c.expiryDate),
            PositionContracts::StrikeText(c.strikePrice, symbol),
            FieldText(c.optionType).toByteArray());
        // The 63 blanks move the figures to the right of the contract columns on a line of their
        // own. With 9+3+9 characters of figures the line has 84 characters, and the underline
        // below it 86.
        const QString figures =
            QString(63, QLatin1Char(' ')) +
            QString::asprintf("%9d   %9.2f", rec.netQty, ReplyLakhs(rec.netValue));
        m_Lines.push_back({QString::fromLatin1(contract), figures,
                           QString(figures.size() + 2, QLatin1Char('_'))});
    }
}

// --- the page's events ---

void CNetPosEngineFO::OnNetPosForChange() {
    const CMarketSession& s = NetPosEngineS();
    m_Page[kStatus].text.clear();
    // The list index is the code itself, so the entries must stay in the order of the kFor values.
    m_nNetPosFor = int16_t(m_Page[kNetPosFor].selection);
    const bool contractNp = m_Page[kContractNp].checked;
    if (m_nNetPosFor == kForParticipant) {
        // With the field emptied, the run at the end of this method stops with
        // IDS_NP_PARTICIPANT_BLANK, which serves as the prompt, and the focus goes to the
        // participant field.
        m_Page[kParticipant].text.clear();
        m_Page[kParticipant].visible = m_Page[kParticipantLabel].visible = true;
        for (int id : {kContractNp, kTradingMember, kTradingMemberLabel, kBranch, kBranchLabel,
                       kUser, kUserLabel})
            m_Page[id].visible = false;
        m_Page.lines.clear();
    } else {
        m_Page[kParticipant].visible = m_Page[kParticipantLabel].visible = false;
        const bool memberShown =
            !(s.m_nMemberCategory == kMemberCategory2 && s.m_nUserType == kUserCorpMgr);
        m_Page[kTradingMember].visible = m_Page[kTradingMemberLabel].visible = memberShown;
        m_Page[kBranchLabel].visible = true;
        m_Page[kContractNp].visible = s.m_nMemberCategory != kRestrictedMemberCategory;
        m_Page[kBranch].visible = m_Page[kUserLabel].visible = m_Page[kUser].visible = true;
        m_Page[kAccountLabel].visible = false;
        // Has to follow the lines above, which show branch and user to everyone; for this user the
        // two fields are hidden again, as SetupScopeFields left them.
        if (s.m_nMemberCategory == kRestrictedMemberCategory && s.m_nUserType == kUserCorpMgr)
            for (int id : {kBranch, kBranchLabel, kUser, kUserLabel})
                m_Page[id].visible = false;
    }
    if (m_nNetPosFor == kForAccount) {
        m_Page[kAccountLabel].visible = m_Page[kAccountLabel].enabled = true;
        m_Page[kAccount].visible = m_Page[kAccount].enabled = true;
        m_szAccount.clear();
        m_Page[kAccount].text.clear();
        m_Page[kAccount].selection = 0;
        m_Page.focus = kAccount;
        m_Page.lines.clear();
        m_Page[kStatus].enabled = false;
        if (!contractNp) ClearTotals();
        return; // the user picks an account and presses Refresh
    }
    if (m_nNetPosFor != kForParticipant) {
        m_szAccount.clear();
        m_Page[kAccount].text = Text(IDS_NP_NO_ACCOUNT_NUMBER).left(14);
        m_Page[kAccount].enabled = m_Page[kAccountLabel].enabled = false;
        m_Page[kAccount].visible = false;
    }
    ValidateAndRun();
    // The run above comes first because it validates the criteria and resets the query; the
    // contract view is then computed on top of it.
    if (contractNp && m_nNetPosFor != kForParticipant) OnContractNetPos();
}

void CNetPosEngineFO::ClearTotals() {
    // Quantity and value hold two figures, buy above sell, parted by a line feed; the net total
    // has one.
    m_Page[kTotalValue].text = QStringLiteral("0.00\n0.00");
    m_Page[kTotalQty].text = QStringLiteral("0\n0");
    m_Page[kTotalNet].text = QStringLiteral("0.00");
    for (int id : {kTotalQty, kTotalValue, kTotalNet}) {
        m_Page[id].visible = true;
        m_Page[id].enabled = false;
    }
}

void CNetPosEngineFO::OnBuyFilterChange() {
    // The filters have no effect on the contract view, so a change there starts no new run.
    if (m_Page[kContractNp].checked) return;
    // Both boxes offer only "ALL": the other box follows.
    m_Page[kSellFilter].selection = m_Page[kBuyFilter].selection;
    ValidateAndRun();
}

void CNetPosEngineFO::OnSellFilterChange() {
    if (m_Page[kContractNp].checked) return;
    m_Page[kBuyFilter].selection = m_Page[kSellFilter].selection;
    ValidateAndRun();
}

void CNetPosEngineFO::OnRefresh() {
    // The contract view survives a Refresh only for an account query; in other cases its mark is
    // removed and the ordinary query runs.
    if (m_nNetPosFor == kForAccount && m_Page[kContractNp].checked) {
        OnContractNetPos();
    } else {
        m_Page[kContractNp].checked = false;
        m_nBatchCount = 0;
        ValidateAndRun();
    }
    // Worked out after the run, which renews m_nUserId and may offer or withdraw the choice.
    m_bDayHeading = m_Page[kDayNp].enabled && m_nUserId == 0 ? 1 : 0;
}

void CNetPosEngineFO::OnPrint() {
    if (m_Page.lines.isEmpty()) {
        m_szAccount.clear();
        SetStatus(Text(IDS_NP_NOTHING_TO_PRINT));
        return;
    }
    // A print already in progress makes this call end without a message.
    if (m_Host.printing && m_Host.printing()) return;
    const QStringList lines = PrintLines();
    if (!lines.isEmpty() && m_Host.print) m_Host.print(lines);
}

void CNetPosEngineFO::OnSave() {
    if (m_Page.lines.isEmpty()) {
        m_szAccount.clear();
        SetStatus(Text(IDS_NP_NOTHING_TO_SAVE));
        return;
    }
    m_Page[kStatus].enabled = true;
    const QString path =
        zfs::UserPath(m_Host.saveFileName ? m_Host.saveFileName(m_strSaveFolder) : QString());
    // A cancelled dialog, a missing dialog callback and a failed write end alike, with the same
    // status text, and the remembered folder stays as it was.
    if (path.isEmpty() || !WriteReportFile(path)) {
        SetStatus(QStringLiteral("File not saved "));
        return;
    }
    // Either kind of slash may be the last separator: for "C:\reports\np.txt" it is at index 10
    // and the folder is "C:\reports". Without a separator the index is -1, and the limit of 0
    // below gives an empty folder.
    const qsizetype cut =
        std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    m_strSaveFolder = path.left(std::max<qsizetype>(cut, 0));
    SetStatus(QStringLiteral(" Net Position  details saved in file successfully "));
}

void CNetPosEngineFO::OnExit() {
    // Without this an unanswered request would keep SendNetPosRequest refusing new ones for as
    // long as the engine lives.
    m_bRequestPending = false;
    SaveFileSetting();
    if (m_Host.close) m_Host.close();
}

// --- clients' opening positions from a file ---

void CNetPosEngineFO::BrowseUploadFile() {
    SetStatus(QString());
    const QString path =
        zfs::UserPath(m_Host.openFileName ? m_Host.openFileName(m_strUploadFolder) : QString());
    // Cancelling leaves the earlier file name and folder in place.
    if (path.isEmpty()) return;
    // The check uses the native form of the path, while the field and the folder keep the user's
    // form, which UploadFile passes through UserPath again.
    if (!QFileInfo::exists(zfs::NativePath(path))) {
        SetStatus(QStringLiteral("File does not exists "));
        return;
    }
    const qsizetype cut =
        std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    m_strUploadFolder = path.left(std::max<qsizetype>(cut, 0));
    m_Page[kUploadFile].text = path;
}

void CNetPosEngineFO::UploadFile() {
    // The field names a file of this machine, chosen or typed.
    const QString path = zfs::UserPath(m_Page[kUploadFile].text);
    if (path.isEmpty()) {
        SetStatus(QStringLiteral("Please Enter the File Name"));
        return;
    }
    CNetPosUploadReader reader;
    // A negative result means that the file could not be opened, 0 that no record failed, and a
    // positive one counts the records with errors: 3 shows "Errors in 3 record/s" together with
    // the path of the uploaded file.
    const int result = reader.Process(path);
    if (result < 0)
        SetStatus(QStringLiteral("Could not open specified file"));
    else if (result == 0)
        SetStatus(QStringLiteral("Updation completed successfully "));
    else
        SetStatus(QStringLiteral("Errors in %1 record/s ,check for error codes in file %2 ")
                      .arg(result)
                      .arg(path));
}
