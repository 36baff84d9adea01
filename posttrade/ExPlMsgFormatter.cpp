/*
 * Sends exercise and position-liquidation requests and inquiries to the host, and turns the
 * answers into status texts, list rows and stored records. A send notes which answer the sheet is
 * waiting for; ProcessReply drops whatever does not match, hands the rest to the method for its
 * code, and then either asks for the next page or ends the wait. The page keys, row count and
 * running total kept between replies drive this paging. Confirmed requests are stored as versions,
 * with one current version per request and older ones marked superseded. Without a sheet the same
 * methods still work, but they filter no answers and update no controls.
 */
#include "posttrade/ExPlMsgFormatter.h"

#include "localdb/LocalDB.h"
#include "posttrade/ExPlListLine.h"
#include "posttrade/ExPlSession.h"
#include "posttrade/ExPlSheetLink.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"

#include <cstring>

std::atomic<int> CExPlMsgFormatter::s_enteredForOtherMember{0};

namespace {

using namespace TransCode;

constexpr int16_t kMarketNormal = 1;
constexpr int16_t kExPlSlot = 1;
// The version flag goes into a stored record's kind. At most one version of a request should carry
// the current value, since lookups by number ask for that one.
constexpr int16_t kCurrentVersion = 1;
constexpr int16_t kSupersededVersion = 0;
// The status goes into the stored requestType, which the local activity list shows as "O", "M" or
// "C" for 1, 2 and 3.
constexpr int16_t kStatusEntered = 1;
constexpr int16_t kStatusModified = 2;
constexpr int16_t kStatusCancelled = 3;
constexpr int kContractEverything = 32; // an outstanding inquiry by contract, as number 0
constexpr int kCorporateManager = 4;
constexpr char kFirstPage = 'F';
constexpr char kNextPage = 'D';

// A NUL-terminated text copied without its terminator over a blank-filled field.
void CopyOverBlanks(char* field, std::size_t width, const char* text, std::size_t textWidth) {
    // The source length is bounded by its own array, so a text that fills the array without a
    // terminator is still read correctly.
    SetPaddedText(field, width, QByteArrayView(text, qstrnlen(text, textWidth)));
}
template <std::size_t N, std::size_t M>
void CopyOverBlanks(char (&field)[N], const char (&text)[M]) {
    CopyOverBlanks(field, N, text, M);
}

int32_t TextInt(const char* text, std::size_t width) {
    return TextNumber(QByteArrayView(text, qstrnlen(text, width)));
}

// The clearing member id goes only from a corporate manager of a clearing member.
bool SendsClearingMember() {
    return ExPlSession().m_nUserType == kCorporateManager && ExPlSession().m_nMemberCategory != 1;
}

// The inquiry's party selection from the inquiry page's pro/cli code; 0 leaves the blanks.
int16_t PartySelection(int16_t proCli) {
    // The codes do not match one to one: 1, 2 and 3 become 2, 3 and 4, while 4 becomes 1.
    switch (proCli) {
    case 1:
        return 2;
    case 2:
        return 3;
    case 3:
        return 4;
    case 4:
        return 1;
    default:
        return 0;
    }
}

// The page direction sent and its key.
struct Page {
    char direction;
    int32_t key;
};
// 'D' and 'E' continue from the last row of the page shown, 'H' and 'U' from its first row. Any
// other direction starts over at the first page with key 0.
Page PageOf(char direction, int32_t firstKey, int32_t lastKey) {
    if (direction == 'D' || direction == 'E') return {direction, lastKey};
    if (direction == 'H' || direction == 'U') return {direction, firstKey};
    return {kFirstPage, 0};
}

// The body is filled with blanks, its numeric fields too, so a number the caller does not set goes
// out as blank bytes and not as 0. The header is cleared to zeros and gets its code and length
// here.
template <class Message> Message BlankInquiry(int16_t code) {
    Message m;
    std::memset(&m, ' ', sizeof m);
    std::memset(&m.header, 0, sizeof m.header);
    m.header.transCode = code;
    m.header.length = int16_t(sizeof m);
    return m;
}

bool IsConfirmation(int16_t code) {
    return code == ExPlConfirmed || code == ExPlModified || code == ExPlCancelled;
}

// The request whose answers a code is.
int16_t RequestOf(int16_t code) {
    // Both the "requested" and the final answer map to the request that caused them, which lets
    // Awaited accept the two in turn. A code of neither kind gives 0.
    switch (code) {
    case ExPlEntryRequested:
    case ExPlConfirmed:
        return ExPlEntry;
    case ExPlModifyRequested:
    case ExPlModified:
        return ExPlModification;
    case ExPlCancelRequested:
    case ExPlCancelled:
        return ExPlCancellation;
    default:
        return 0;
    }
}

// The list fields an outstanding request's row and an activity's row both carry.
template <class Row, class Reply>
void FillListRow(ExPlListRecord& list, const Row& row, const Reply& reply) {
    // The caller reuses one list record for all rows of a reply, so every field set here must be
    // set on each call, or a value from the row before would remain. The trading member stands
    // once in the reply and is the same for its rows. The explicit widths are needed because the
    // row texts are fixed-width fields.
    list.explNumber = FromWire(row.explNumber);
    list.quantity = FromWire(row.quantity);
    list.requestTime = FromWire(row.entryTime);
    list.proCli = FromWire(row.proClient);
    list.exerciseFlag = FromWire(row.exerciseChoice);
    SetFieldText(list.account, QByteArrayView(row.account, 10));
    SetFieldText(list.tradingMember, QByteArrayView(reply.tradingMember, 5));
    SetFieldText(list.brokerId, QByteArrayView(row.brokerId, 5));
    SetFieldText(list.userId, QByteArray::number(FromWire(row.userId)));
    SetFieldText(list.participant, QByteArrayView(row.participant, 12));
}

QString Latin(QByteArrayView text) {
    return QString::fromLatin1(text.data(), text.size());
}

// A stored version equal to another but for the version flag and the other-member mark, which
// a replay may not reproduce.
bool SameVersion(ExPlRecord a, ExPlRecord b) {
    // Both records are copies, so clearing these fields changes neither the stored version nor the
    // new one.
    a.kind = b.kind = 0;
    std::memset(a.otherMemberMark, 0, sizeof a.otherMemberMark);
    std::memset(b.otherMemberMark, 0, sizeof b.otherMemberMark);
    // Compares every byte, including those after a text's terminator, so both records must have
    // been built from a cleared one as BuildDbRecord does.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether any stored version of the request equals the record.
bool Stored(const ExPlRecord& record) {
    bool found = false;
    const auto look = [&](const ExPlRecord& r, bool) {
        if (r.explNumber == record.explNumber && r.entryMode == record.entryMode &&
            SameVersion(r, record))
            found = true;
        return 1;
    };
    int16_t answer = 0;
    // Superseded versions are searched as well as the current one, because a replayed answer may
    // match a version that has been replaced since.
    for (const int16_t kind : {kSupersededVersion, kCurrentVersion})
        gLocalDB->GetExPlRecords({record.explNumber, kind, record.entryMode, {}}, look, &answer,
                                 kind == kCurrentVersion);
    return found;
}

} // namespace

// --- requests ---

int CExPlMsgFormatter::Send(const void* data, int length) {
    // A posting function, when set, takes the place of the interactive window. With neither
    // available the result is 0, which the callers treat as not sent, so they start no wait.
    if (m_fnPost) return m_fnPost(data, length);
    const win::CMsgTarget* link = gHandler.GetInteractiveWindow(kMarketCD);
    return link ? gHandler.PostDataMessage(link, Msg::SendRequest, 0, data, length) : 0;
}

// Builds the message in native byte order first and converts it in one block at the end. A token
// of 0 means the contract selected on the sheet; any other token is used as given, with the
// corporate-action level from the criteria.
int CExPlMsgFormatter::SendExPlRequest(ExPlCriteria criteria, int16_t code, int32_t token) {
    ExPlRequest m{};
    if (token == 0) {
        // Without a sheet the contract last set in m_Contract is used.
        if (m_pSheet) m_Contract = m_pSheet->SelectedContract();
        m.token = m_Contract.token;
        m.caLevel = m_Contract.caLevel;
    } else {
        m.token = token;
        m.caLevel = criteria.caLevel;
    }
    const QByteArrayView symbol = FieldText(criteria.symbol);
    // The header carries the first two characters of the symbol, with blanks for missing ones: "A"
    // gives 'A' and ' '.
    m.header.twoChars[0] = symbol.size() > 0 ? symbol[0] : ' ';
    m.header.twoChars[1] = symbol.size() > 1 ? symbol[1] : ' ';
    if (code == ExPlEntry || code == ExPlModification || code == ExPlCancellation) {
        m.header.transCode = code;
        // A new entry has no entry time yet and sends 0; a modification or cancellation sends back
        // the time of the request it refers to.
        m.entryTime = code == ExPlEntry ? 0 : criteria.entryTime;
    }
    m.header.length = int16_t(sizeof m);
    m.explNumber = criteria.explNumber;
    QByteArray strike(FieldText(criteria.strike).toByteArray());
    // With a given token the strike is a price text and is turned into implied decimals first;
    // with token 0 it is read as a whole number already. A text that cannot be converted is
    // cleared.
    if (token != 0 && !gHandler.ToImpliedDecimalText(strike)) strike.clear();
    const qint64 units = TextNumber(strike);
    // No strike, or one below 1, goes out as -1, the mark of a contract without a strike.
    m.strike = units < 1 ? -1 : int32_t(units);
    m.expiry = int32_t(gHandler.ParseExpiryDate(criteria.expiry));
    m.branchId = int16_t(TextInt(criteria.branch, sizeof criteria.branch));
    m.userId = int16_t(TextInt(criteria.userId, sizeof criteria.userId));
    CopyOverBlanks(m.tradingMember, criteria.tradingMember);
    // A pro request carries the trading member's id as its account, whatever account the criteria
    // hold.
    if (criteria.proCli == ExPlPro::kPro) {
        CopyOverBlanks(m.account, criteria.tradingMember);
        m.proClient = kExPlPro;
    } else {
        CopyOverBlanks(m.account, criteria.account);
        m.proClient = kExPlClient;
    }
    CopyOverBlanks(m.instrument, criteria.instrument);
    CopyOverBlanks(m.symbol, criteria.symbol);
    CopyOverBlanks(m.optionType, criteria.optionType);
    CopyOverBlanks(m.participant, criteria.participant);
    s_enteredForOtherMember =
        gHandler.CompareTrimmed(criteria.tradingMember, ExPlSession().m_szMemberId) != 0 ? 1 : 0;
    m.explKind = criteria.explKind;
    m.marketType = kMarketNormal;
    m.quantity = criteria.quantity;
    m.exerciseChoice = criteria.exerciseChoice;

    // Converts the numeric fields of the body once each. A numeric field added to the message
    // needs its line here, and nothing below may use these fields as native numbers.
    m.reason = ToWire(m.reason);
    m.token = ToWire(m.token);
    m.expiry = ToWire(m.expiry);
    m.strike = ToWire(m.strike);
    m.caLevel = ToWire(m.caLevel);
    m.explKind = ToWire(m.explKind);
    m.explNumber = ToWire(m.explNumber);
    m.marketType = ToWire(m.marketType);
    m.quantity = ToWire(m.quantity);
    m.proClient = ToWire(m.proClient);
    m.exerciseChoice = ToWire(m.exerciseChoice);
    m.entryTime = ToWire(m.entryTime);
    m.branchId = ToWire(m.branchId);
    m.userId = ToWire(m.userId);
    const int sent = Send(&m, int(sizeof m));
    // A wait starts only after a successful send, and it replaces any wait for an inquiry reply.
    // The number comes from the criteria because the one in the message is in wire order by now;
    // it is 0 for a new entry, whose number the host gives.
    if (sent && m_pSheet) {
        m_nAwaitedReply = 0;
        m_nAwaitedRequest = m.header.transCode;
        m_dAwaitedNumber = criteria.explNumber;
    }
    return sent;
}

// The criteria, party and page fields both inquiries share; the reply awaited is `reply`.
template <class Inquiry>
int CExPlMsgFormatter::SendPagedInquiry(Inquiry& m, const ExPlCriteria& criteria, int16_t reply) {
    // Expects a message from BlankInquiry: the clearing member and the party selection are skipped
    // when they do not apply, and then their blanks are what is sent.
    m.explKind = ToWire(criteria.explKind);
    m.marketType = ToWire(kMarketNormal);
    if (SendsClearingMember()) CopyOverBlanks(m.clearingMember, criteria.clearingMember);
    CopyOverBlanks(m.tradingMember, criteria.tradingMember);
    m.branchId = ToWire(int16_t(TextInt(criteria.branch, sizeof criteria.branch)));
    m.userId = ToWire(TextInt(criteria.userId, sizeof criteria.userId));
    CopyOverBlanks(m.account, criteria.account);
    if (const int16_t party = PartySelection(criteria.proCli)) m.partySelection = ToWire(party);
    const Page page = PageOf(criteria.pageDirection, m_nFirstKey, m_nLastKey);
    // A first page starts a new inquiry. Forgetting the pages seen so far lets a repeated inquiry
    // with the same answer be listed again.
    if (page.direction == kFirstPage) m_InquiryPages.clear();
    m.pageDirection = page.direction;
    m.pageKey = ToWire(page.key);
    m_bInquiryPending = true;
    const int sent = Send(&m, int(sizeof m));
    // An inquiry and a request are not awaited together: the later send takes over from the
    // earlier one.
    if (sent && m_pSheet) {
        m_nAwaitedRequest = 0;
        m_nAwaitedReply = reply;
    }
    return sent;
}

int CExPlMsgFormatter::SendOutstandingInquiry(const ExPlCriteria& criteria) {
    if (m_pSheet) m_Contract = m_pSheet->SelectedContract();
    auto m = BlankInquiry<ExPlOutstandingInquiry>(ExPlOutstandingReqInquiry);
    // Asks by contract or by number. For a single number the token is 0 and the other contract
    // fields keep their blanks; ProcessOutstandingReply then fills the criteria's contract from
    // the answer.
    if (criteria.explNumber == 0 || criteria.explNumber == kContractEverything) {
        m.token = ToWire(m_Contract.token);
        SetPaddedText(m.instrument, FieldText(m_Contract.instrumentName));
        m.expiry = ToWire(m_Contract.expiryDate);
        m.strike = ToWire(m_Contract.strikePrice);
        SetPaddedText(m.optionType, FieldText(m_Contract.optionType));
        m.caLevel = ToWire(m_Contract.caLevel);
    } else {
        m.token = 0;
    }
    CopyOverBlanks(m.symbol, criteria.symbol);
    m.explNumber = ToWire(criteria.explNumber);
    return SendPagedInquiry(m, criteria, ExPlOutstandingReqReply);
}

// The token alone identifies the contract here, so the contract must have been selected before.
int CExPlMsgFormatter::SendActivityInquiry(const ExPlCriteria& criteria) {
    if (m_pSheet) m_Contract = m_pSheet->SelectedContract();
    auto m = BlankInquiry<ExPlActivityInquiry>(ExPlActivityLogInquiry);
    m.token = ToWire(m_Contract.token);
    return SendPagedInquiry(m, criteria, ExPlActivityLogReply);
}

// --- answers to the pages ---

bool CExPlMsgFormatter::Awaited(const MessageHeader& header, QByteArrayView message) {
    // A formatter without a sheet waits for nothing in particular and accepts every answer.
    if (!m_pSheet) return true;
    const int16_t code = header.transCode;
    if (code == ExPlOutstandingReqReply || code == ExPlActivityLogReply)
        return code == m_nAwaitedReply;
    // Passes either answer to the outstanding request, whether "requested" or confirmed, and turns
    // down answers to a different kind of request.
    if (m_nAwaitedRequest == 0 || RequestOf(code) != m_nAwaitedRequest) return false;
    // The number the host gave; an entry's is known from its first answer on.
    if (message.size() < qsizetype(offsetof(ExPlRequest, explNumber) + sizeof(double)))
        return false;
    const double number =
        FromWire(ReadAt<double>(message.data(), offsetof(ExPlRequest, explNumber)));
    // For a new entry the awaited number is 0, so the first answer, say with 1234, is accepted and
    // sets it. A confirmation of 1240 is then dropped and the one of 1234 ends the wait. A refusal
    // is accepted whatever number it carries.
    if (m_dAwaitedNumber != 0 && number != m_dAwaitedNumber && header.errorCode == 0) return false;
    if (header.errorCode == 0) m_dAwaitedNumber = number;
    // The "requested" answer keeps the wait open for the confirmation; a confirmation or any
    // refusal closes it.
    if (IsConfirmation(code) || header.errorCode != 0) m_nAwaitedRequest = 0;
    return true;
}

// Returns 1 for an accepted answer without an error, and 0 both for a dropped message and for a
// refusal. A dropped message leaves the text alone, while a refusal normally sets it, so 0 does
// not mean that nothing changed.
int CExPlMsgFormatter::ProcessReply(QByteArrayView message, ExPlCriteria& criteria, QString& text) {
    const auto header = ReadMessage<MessageHeader>(message);
    if (!header || !Awaited(*header, message)) return 0;
    const int16_t code = header->transCode;
    if (code == ExPlOutstandingReqReply || code == ExPlActivityLogReply) {
        // A page delivered again is listed once.
        if (m_InquiryPages.contains(message.toByteArray())) return 0;
        // The whole message is the key, so two pages count as the same only if all their bytes
        // agree.
        m_InquiryPages.insert(message.toByteArray());
    }
    if (header->errorCode != 0) {
        const QString refusal = BuildRefusalText(*header, message, criteria);
        // A null text means there is no wording for this answer, and the caller's text then stays
        // as it was.
        if (!refusal.isNull()) text = refusal;
        if (code == ExPlOutstandingReqReply || code == ExPlActivityLogReply) {
            m_bInquiryPending = false;
            m_nAwaitedReply = 0;
        }
    } else if (code == ExPlActivityLogReply) {
        text = ProcessActivityReply(message, criteria);
    } else if (code == ExPlOutstandingReqReply) {
        text = ProcessOutstandingReply(message, criteria);
    } else if (RequestOf(code) != 0) {
        if (const auto m = ReadMessage<ExPlRequest>(message)) text = BuildConfirmationText(*m);
    }
    // A page with two or more rows is taken to have a successor; a page with one row or none is
    // the last. Pages of 5, 5 and 1 rows lead to two further requests and then end the wait.
    // RefuseReply and a refused inquiry clear the pending flag, so they end it too.
    if (m_bInquiryPending && m_nRowCount >= 2)
        RequestNextPage(criteria);
    else
        EndWait();
    return header->errorCode == 0 ? 1 : 0;
}

// Hands the status over once; a second call gives an empty text until another reply sets it.
QString CExPlMsgFormatter::TakeStatusText() {
    QString status = m_strStatus;
    m_strStatus.clear();
    return status;
}

void CExPlMsgFormatter::RequestNextPage(ExPlCriteria& criteria) {
    // The direction is written into the caller's criteria and stays there. The reply methods read
    // it to tell an empty first page, meaning no records, from the empty page after the last one.
    criteria.pageDirection = kNextPage;
    if (criteria.activityLog)
        SendActivityInquiry(criteria);
    else
        SendOutstandingInquiry(criteria);
}

// With both awaited codes at 0, Awaited turns down answers that arrive late for the sheet. The
// sheet itself is not told from here.
void CExPlMsgFormatter::GiveUpWait() {
    m_bInquiryPending = false;
    m_nAwaitedReply = 0;
    m_nAwaitedRequest = 0;
}

void CExPlMsgFormatter::EndWait() {
    if (m_pSheet) m_pSheet->EndWait();
}

void CExPlMsgFormatter::Enable(bool enable, int first, int last) {
    if (m_pSheet) m_pSheet->EnableControlRange(enable, first, last);
}

// Clearing the row count and the pending flag makes ProcessReply end the wait instead of asking
// for another page after a reply it could not use.
QString CExPlMsgFormatter::RefuseReply() {
    m_bInquiryPending = false;
    m_nAwaitedReply = 0;
    m_nRowCount = 0;
    return QStringLiteral("Reply from host not understood: its rows do not fit it");
}

// Gives the start of a refusal sentence. The exercise and position-liquidation names end in a
// blank, the other two do not, and an unknown reason gives an empty text.
QByteArray CExPlMsgFormatter::AppendItemName(int16_t reason) {
    switch (reason) {
    case ExPlItem::kExercise:
        return "Exercise ";
    case ExPlItem::kPosLiq:
        return "Pos. Liq. ";
    case ExPlItem::kSecurity:
        return "Security";
    case ExPlItem::kBroker:
        return "Broker";
    default:
        return {};
    }
}

// The refusal texts the sheet's status and the message area word alike; null for the others.
const char* CExPlMsgFormatter::SharedRefusalText(int16_t errorCode) {
    switch (errorCode) {
    case 16041:
        return "Broker Not Found";
    case 16042:
        return "User Not Found";
    case 16328:
        return "Quantity is not a multiple of regular lot.";
    case 16329:
        return "Broker Not Permitted";
    case 16346:
        return "The Request cannot be modified.";
    case 16501:
        return "Invalid EX/PL char ";
    case 16513:
        return "Do not exercise facility is not allowed.";
    case 16518:
        return "TM Id/CM Id Link not found";
    case 16521:
        return "TM cannot enter for other Brokers";
    case 16522:
        return "TM Id must be entered";
    case 16523:
        return "User not a Corp Mgr";
    case 16532:
        return "Participant/CM Id Link not found";
    case 16533:
        return "Enter either TM or participant";
    case 16541:
        return "Invalid participant";
    default:
        return nullptr;
    }
}

// Words a refusal for the sheet's status. It covers more codes than GetRejectReasonText, such as
// 16344 and 16596, so a code new to both places belongs in SharedRefusalText when the wording is
// the same.
QByteArray CExPlMsgFormatter::RefusalText(int16_t errorCode, int16_t reason) {
    const QByteArray item = AppendItemName(reason);
    if (const char* text = SharedRefusalText(errorCode)) return text;
    switch (errorCode) {
    case 9551:
        return item + " Market Closed";
    case 16049:
        return "Contract is suspended.";
    case 16273:
        return item + " Not Found";
    case 16285:
        return "Broker is not active.";
    case 16344:
        return "The Request cannot be Cancelled.";
    case 16500:
        return item + "Not allowed ";
    case 16554:
    case 16555:
        return "Broker not permitted for this Contract.";
    case 16596:
        return "Only a Clearing Member can put an Ex/Pl for a Participant.";
    case 16619:
        return item + "Pure Clearing Member cannot place Ex/Pl requests for himself";
    case 16620:
        return "Clearing Member not allowed to place EX/PL requests for his TM";
    case 16621:
        return item + " request entered by TM cant be mod/cxl by Clearing Member";
    default:
        return "Program Error " + QByteArray::number(errorCode);
    }
}

// Makes entry fields available again after refusals the user can correct. Code 16532 also disables
// the pro choice before it falls through to the shared steps; codes not listed leave the controls
// as they are.
void CExPlMsgFormatter::ApplyRefusalControls(int16_t errorCode, const ExPlCriteria& criteria) {
    const bool pro = criteria.proCli == ExPlPro::kPro;
    switch (errorCode) {
    case 16532:
        Enable(false, ExPlControl::kPro, ExPlControl::kPro);
        [[fallthrough]];
    case 16328:
    case 16533:
        Enable(true, ExPlControl::kQuantity, ExPlControl::kRemarks);
        Enable(pro, ExPlControl::kAccount, ExPlControl::kAccount);
        break;
    case 16596:
        Enable(true, ExPlControl::kQuantity, ExPlControl::kRemarks);
        break;
    default:
        break;
    }
}

QString CExPlMsgFormatter::BuildRefusalText(const MessageHeader& header, QByteArrayView message,
                                            ExPlCriteria& criteria) {
    const int16_t code = header.transCode;
    if (code == ExPlOutstandingReqReply || code == ExPlActivityLogReply) {
        QString text;
        gHandler.GetReplyErrorText(message.data(), int(message.size()), text, 1, true);
        return text;
    }
    // A refused "requested" answer gives a null text, which makes ProcessReply keep the text
    // already shown.
    if (code != ExPlConfirmed && code != ExPlModified && code != ExPlCancelled) return {};
    const auto m = ReadMessage<ExPlRequest>(message);
    // A message that cannot be read as a full request gives reason 0, so the refusal is still
    // worded from its error code.
    const int16_t reason = m ? FromWire(m->reason) : int16_t(0);
    ApplyRefusalControls(header.errorCode, criteria);
    return Latin(RefusalText(header.errorCode, reason));
}

QString CExPlMsgFormatter::BuildConfirmationText(const ExPlRequest& m) {
    const int16_t reason = FromWire(m.reason);
    const bool exercise = FromWire(m.explKind) == kExPlExercise;
    QByteArray text = exercise ? "Exercise Number E" : "PL Number P";
    // The 'f' format with no decimals writes 1234567 in full; the default format would give
    // 1.23457e+06.
    text += QByteArray::number(FromWire(m.explNumber), 'f', 0);
    // Any actor other than the exchange or the clearing member counts as the trader: a
    // modification of exercise 1234 then reads "Exercise Number E1234 modified by trader".
    const auto by = [&] {
        return reason == ExPlActor::kExchange         ? " by exchange"
               : reason == ExPlActor::kClearingMember ? " by clearing member"
                                                      : " by trader";
    };
    switch (m.header.transCode) {
    case ExPlEntryRequested:
        text += "requested";
        break;
    case ExPlConfirmed:
        text += reason == ExPlActor::kExchange ? " entered by exchange" : " confirmed";
        // The final answers disable the buttons that sent the request; the "requested" answers
        // change no control.
        Enable(false, ExPlControl::kSave, ExPlControl::kSave);
        break;
    case ExPlModifyRequested:
        text += " modify requested";
        break;
    case ExPlModified:
        text += QByteArray(" modified") + by();
        Enable(false, ExPlControl::kModify, ExPlControl::kDelete);
        break;
    case ExPlCancelRequested:
        text += " cancel requested";
        break;
    case ExPlCancelled:
        text += QByteArray(" cancelled") + by();
        Enable(false, ExPlControl::kModify, ExPlControl::kDelete);
        break;
    default:
        break;
    }
    return Latin(text);
}

// Lists the rows of one page and keeps what the next page needs. The text returned is empty while
// more pages are expected, and the closing text comes with the last page.
QString CExPlMsgFormatter::ProcessOutstandingReply(QByteArrayView message, ExPlCriteria& criteria) {
    // Host input: the count and the rows it names must lie within what was received.
    if (message.size() < qsizetype(sizeof(ExPlOutstandingReply))) return RefuseReply();
    // The bytes are copied into a local reply because the received buffer need not be aligned for
    // the structure.
    ExPlOutstandingReply reply;
    std::memcpy(&reply, message.data(), sizeof reply);
    const int16_t rows = FromWire(reply.rowCount);
    // The count comes from the host and is used as an index below, so it must be checked before
    // the first row is read.
    if (rows < 0 || rows > kExPlRowsPerReply) return RefuseReply();
    m_nRowCount = rows;
    const double total = FromWire(reply.totalQuantity);
    const auto totalText = [](double quantity) {
        return QStringLiteral("Total Quantity : %1").arg(quantity, 0, 'f', 0);
    };
    const QString none = QStringLiteral("No Outstanding Requests on this Contract ");
    const QString all = QStringLiteral("All Outstanding Records ");
    // An empty page ends the inquiry. On a first page it means there is nothing outstanding; after
    // a next-page request it closes the list, and the status shows the total kept from the page
    // before.
    if (rows == 0) {
        m_bInquiryPending = false;
        m_nAwaitedReply = 0;
        if (criteria.pageDirection != kNextPage) return none;
        if (!criteria.activityLog && m_dTotalQuantity != 0)
            m_strStatus = totalText(m_dTotalQuantity);
        return total != 0 ? all : none;
    }
    if (!criteria.activityLog && total == 0) return none;
    QString text;
    // An inquiry by number may have started without a contract, so the contract is taken from the
    // reply and written into the caller's criteria.
    if (rows == 1 && criteria.explNumber != 0) {
        SetFieldText(criteria.instrument, TrimmedRight(QByteArrayView(reply.instrument, 6)));
        SetFieldText(criteria.symbol, TrimmedRight(QByteArrayView(reply.symbol, 10)));
        SetFieldText(criteria.optionType, TrimmedRight(QByteArrayView(reply.optionType, 2)));
        const int decimals = gHandler.GetSymbolDecimals(FieldText(criteria.symbol));
        // The strike arrives as a whole number of ten-millionths: 1250000000 times 1e-7 is 125,
        // shown as "125.00" for a symbol with two decimals.
        SetFieldText(criteria.strike,
                     TrimmedRight(QByteArrayView(
                         QByteArray::number(FromWire(reply.strike) * 1e-7, 'f', decimals)
                             .rightJustified(3, ' '))));
        QByteArray date;
        gHandler.FormatHostDateTime(FromWire(reply.expiry), &date, nullptr);
        SetFieldText(criteria.expiry, date);
    }
    ExPlListRecord list{};
    // The kind stands once in the reply, so all rows of a page get the same letter.
    list.typeLetter = FromWire(reply.explKind) == kExPlExercise ? 'E' : 'P';
    for (int i = 0; i < rows; ++i) {
        const ExPlOutstandingRow& row = reply.rows[i];
        FillListRow(list, row, reply);
        SetFieldText(list.requestText, QByteArrayView(row.requestText, 30));
        // The branch is stored as decimal text, "0" for none, and the broker column of the list
        // line tests that first character.
        SetFieldText(list.branch, QByteArray::number(FromWire(row.branchId)));
        if (m_pSheet) {
            m_pSheet->AddListRecord(list);
            m_pSheet->EnableControlRange(true, ExPlControl::kInquiryList,
                                         ExPlControl::kInquiryList);
        }
    }
    if (!criteria.activityLog) {
        m_dTotalQuantity = total;
        // A single row marks the last page, so the total is shown now; after a longer page it
        // waits for the page that follows.
        if (rows == 1 && total != 0) {
            m_strStatus = totalText(total);
            text = all;
        }
    }
    // The entry times of the first and last rows become the keys PageOf uses for paging back and
    // forward. At least one row exists here, so both indexes are valid.
    m_nFirstKey = FromWire(reply.rows[0].entryTime);
    m_nLastKey = FromWire(reply.rows[rows - 1].entryTime);
    if (m_pSheet) m_pSheet->SetInquiryContract(criteria);
    return text;
}

QString CExPlMsgFormatter::ProcessActivityReply(QByteArrayView message, ExPlCriteria& criteria) {
    if (message.size() < qsizetype(sizeof(ExPlActivityReply))) return RefuseReply();
    ExPlActivityReply reply;
    std::memcpy(&reply, message.data(), sizeof reply);
    const int16_t rows = FromWire(reply.rowCount);
    // As with outstanding requests, the count must be within the row array before any row is
    // touched.
    if (rows < 0 || rows > kExPlRowsPerReply) return RefuseReply();
    m_nRowCount = rows;
    // An empty page ends the inquiry, and the page direction decides whether it means no activity
    // at all or the end of the log.
    if (rows == 0) {
        m_bInquiryPending = false;
        m_nAwaitedReply = 0;
        return criteria.pageDirection == kNextPage
                   ? QStringLiteral("Activity Log Records ")
                   : QStringLiteral("No Activity on this contract.");
    }
    // With two or more rows another page follows, so the text stays empty until the last one.
    const QString text = rows == 1 ? QStringLiteral("Activity Log Records ") : QString();
    ExPlListRecord list{};
    list.typeLetter = FromWire(reply.explKind) == kExPlExercise ? 'E' : 'P';
    for (int i = 0; i < rows; ++i) {
        const ExPlActivityRow& row = reply.rows[i];
        FillListRow(list, row, reply);
        list.activityStatus = FromWire(row.activityStatus);
        // The top bit of the version byte becomes the flag that selects "O" over "M" for statuses
        // 1 to 3. The branch is not set for activity rows, and the broker column depends on it
        // being empty.
        list.flags = (row.versionByte & 0x80) ? kExPlFirstVersion : 0;
        if (m_pSheet) {
            m_pSheet->AddListRecord(list);
            m_pSheet->EnableControlRange(true, ExPlControl::kInquiryList,
                                         ExPlControl::kInquiryList);
        }
    }
    m_nFirstKey = FromWire(reply.rows[0].entryTime);
    m_nLastKey = FromWire(reply.rows[rows - 1].entryTime);
    return text;
}

// --- stored requests ---

ExPlRecord CExPlMsgFormatter::BuildDbRecord(const ExPlRequest& m) const {
    // Starts from a cleared record so that unused bytes compare equal in SameVersion. The version
    // flag and the status stay 0 here and must be set by the caller.
    ExPlRecord r{};
    r.explNumber = FromWire(m.explNumber);
    r.entryMode = FromWire(m.explKind) == kExPlExercise ? 'E' : 'P';
    r.entryTime = FromWire(m.entryTime);
    r.logTime = m.header.logTime;
    r.quantity = FromWire(m.quantity);
    r.token = FromWire(m.token);
    r.marketType = FromWire(m.marketType);
    r.proClient = FromWire(m.proClient);
    r.branchId = FromWire(m.branchId);
    r.exerciseChoice = FromWire(m.exerciseChoice);
    if (s_enteredForOtherMember)
        std::memcpy(r.otherMemberMark, "CM", 2);
    else
        r.otherMemberMark[0] = '0';
    // Copies as many bytes as the stored field holds, without trimming, so the field in the
    // message must be at least that wide.
    std::memcpy(r.participant, m.participant, sizeof r.participant);
    SetFieldText(r.account, TrimmedRight(QByteArrayView(m.account, sizeof m.account)));
    SetFieldText(r.memberId, TrimmedRight(QByteArrayView(m.tradingMember, sizeof m.tradingMember)));
    SetFieldText(r.remarks, TrimmedRight(FieldText(m.remarks, sizeof m.remarks)));
    r.userId = FromWire(m.userId);
    return r;
}

// Returns 1 when the request is stored afterwards, whether added now or found already, and 0
// without a database or on a failure.
int CExPlMsgFormatter::AddConfirmedRecord(const ExPlRequest& response) {
    if (!gLocalDB) return 0;
    ExPlRecord record = BuildDbRecord(response);
    record.kind = kCurrentVersion;
    record.requestType = kStatusEntered;
    // A request stored already (the confirmation replayed) is entered once.
    ExPlRecord current{};
    // The key includes the type letter, so exercise 1234 and position liquidation 1234 are
    // separate requests.
    const ExPlNoKey key{record.explNumber, kCurrentVersion, record.entryMode, {}};
    const int16_t found = gLocalDB->GetExPLOnExplNo(&key, &current, kExPlSlot);
    // A lookup result of 1 means not found and leads to the add, 0 means found, and anything else
    // is a failure. A request modified or cancelled since also has a current version, so a
    // replayed entry confirmation does not bring back the old one.
    if (found != 1) return found == 0 ? 1 : 0;
    return gLocalDB->AddExPlRec({record, kExPlSlot, {}}) == 0 ? 1 : 0;
}

int CExPlMsgFormatter::ReplaceModifiedRecord(const ExPlRequest& response) {
    return ReplaceRecord(response, kStatusModified);
}

int CExPlMsgFormatter::ReplaceCancelledRecord(const ExPlRequest& response) {
    return ReplaceRecord(response, kStatusCancelled);
}

// Returns 1 when the answer is stored, now or earlier, and 0 when there is no database, no current
// version to replace, or a write fails.
int CExPlMsgFormatter::ReplaceRecord(const ExPlRequest& response, int16_t status) {
    if (!gLocalDB) return 0;
    ExPlRecord record = BuildDbRecord(response);
    record.requestType = status;
    // This check must come before the lookup: otherwise a replayed modification would be added a
    // second time as a new version.
    if (Stored(record)) return 1; // applied before
    ExPlRecord current{};
    const ExPlNoKey key{record.explNumber, kCurrentVersion, record.entryMode, {}};
    if (gLocalDB->GetExPLOnExplNo(&key, &current, kExPlSlot) != 0) return 0;
    // An answer older than the current version, or one after the cancellation, is history: a
    // cancelled request is never re-opened.
    if (current.requestType == kStatusCancelled || current.logTime > record.logTime) {
        record.kind = kSupersededVersion;
        return gLocalDB->AddExPlRec({record, kExPlSlot, {}}) == 0 ? 1 : 0;
    }
    // The found version superseded and the new one added together, or neither (inside a
    // caller's transaction, both go with it).
    const bool together = gLocalDB->BeginTransactions(kExPlSlot) == 0;
    current.kind = kSupersededVersion;
    record.kind = kCurrentVersion;
    // The old version is superseded before the new one is added, so two current versions do not
    // stand side by side. If the rewrite fails, the add is not tried.
    const bool done = gLocalDB->RewriteExPlRec({current, kExPlSlot, {}}) == 0 &&
                      gLocalDB->AddExPlRec({record, kExPlSlot, {}}) == 0;
    if (together) {
        // Aborting takes back the rewrite as well, so the old version is current again.
        if (!done) {
            gLocalDB->AbortTransactions(kExPlSlot);
            return 0;
        }
        // The replacement counts as done only when the transaction ends without an error.
        return gLocalDB->EndTransactions(kExPlSlot) == 0 ? 1 : 0;
    }
    return done ? 1 : 0;
}
