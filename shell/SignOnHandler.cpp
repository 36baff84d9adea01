/*
 * Builds the fixed-layout requests of a logon, posts them to the host and turns each reply into
 * session data, local-database updates or an error for the logon window. Each good reply triggers
 * the next request: an accepted sign-on opens the databases and asks for system information, that
 * reply asks for the database update, and the end of the update stream sends the logon-done
 * request. An entry list then announces completion to the other windows. The steps share one
 * market session and the last-error fields, and the order matters, because later requests are
 * built from what earlier replies stored.
 */
#include "shell/SignOnHandler.h"

#include "localdb/LocalDB.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "responses/GiveUpMessages.h"
#include "responses/HostTransaction.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/HostCodes.h"
#include "shell/HostFormat.h"
#include "shell/LockoutIntervalDlg.h"
#include "shell/NetworkProfile.h"
#include "shell/SignOnRecords.h"
#include "shell/SignOnReply.h"
#include "shell/WindowKinds.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

using namespace SignOn;

namespace {

constexpr int kMarket = kMarketCD; // the session every reply writes
// The same market number in the 16-bit form that the local-database calls take.
constexpr int16_t kSlot = kMarketCD;
constexpr uint16_t kInteractiveSubCode = 0;
constexpr uint16_t kReportSubCode = 2;
constexpr int32_t kSignOnVersion = 32000;     // version 3.2.0 as "03" "20" "00"
constexpr int32_t kSystemInfoVersion = 10900; // version 1.0.9 as "01" "09" "00"
constexpr int32_t kFirstDerivativeToken = 1001;
constexpr char kCommsFailed[] = "Communications has failed - Call Support";

// The field's size is deduced from the array, so a plain pointer does not compile here. No ending
// zero is written.
template <std::size_t N> void Blank(char (&field)[N]) {
    std::memset(field, ' ', N);
}
// A text blank-padded into a field, cut to the field.
template <std::size_t N> void PutText(char (&field)[N], QByteArrayView text) {
    // Blanks go in first, so a short text keeps them as its tail: "AB" in a field of 5 becomes
    // "AB" and three blanks. A text as long as the field or longer fills it with no terminator.
    Blank(field);
    std::memcpy(field, text.data(), std::min<std::size_t>(N, std::size_t(text.size())));
}
// Body numbers travel most significant byte first: 32000 (0x7D00) is stored as 00 00 7D 00. The
// fields are byte arrays, so they need no alignment.
void Put32(uint8_t (&field)[4], int32_t value) {
    qToBigEndian(value, field);
}
void Put16(uint8_t (&field)[2], int16_t value) {
    qToBigEndian(value, field);
}
// Unlike the body fields, the header's numbers are assigned in local byte order. The length counts
// the whole request, header included.
template <class Request> void SetHeader(Request& r, int16_t code, char c8, char c9) {
    r.header.twoChars[0] = c8;
    r.header.twoChars[1] = c9;
    r.header.transCode = code;
    r.header.length = int16_t(sizeof(Request));
}
// Makes a deep copy of the struct's bytes, so the result outlives the builder's local request.
template <class Request> QByteArray SignOnHandlerBytes(const Request& r) {
    return QByteArray(reinterpret_cast<const char*>(&r), int(sizeof r));
}

// The work station's own address from the currency-derivatives profile.
QByteArray LocalAddress() {
    return FieldString(gApp.m_ConfigStores[kMarket].m_Profile.LocalAddress).toLatin1();
}

// Text that is not a whole number, or does not fit an int, gives 0: " 42 " gives 42, while "12a"
// and an empty text give 0. Callers get no other sign of bad input.
int32_t DecimalNumber(const QString& text) {
    return text.trimmed().toInt();
}

CMarketSession& Session() {
    return gApp.m_Sessions[kMarket];
}

} // namespace

CSignOnHandler::CSignOnHandler() = default;

// --- requests ---

QByteArray CSignOnHandler::MakeSignOnRequest(const QString& userId, const QString& memberId,
                                             const QString& password,
                                             const QString& newPassword) const {
    // The braces zero the whole request, so a field not set below goes out as zero bytes, not
    // blanks.
    SignOnRequest r{};
    SetHeader(r, kSignOnCode, ' ', ' ');
    Put32(r.userId, DecimalNumber(userId));
    PutText(r.password, password.toLatin1().left(8));
    PutText(r.newPassword, newPassword.toLatin1().left(8));
    Blank(r.blanks60);
    PutText(r.memberId, memberId.toLatin1());
    Put32(r.version, kSignOnVersion);
    Blank(r.blanks107);
    PutText(r.address, LocalAddress()); // cut to its field
    Blank(r.blanks189);
    return SignOnHandlerBytes(r);
}

// Uses the sign-on layout, but the password fields stay zero and the two header characters are
// zero instead of blanks. Only the transaction code tells the report form from the dealer form.
QByteArray CSignOnHandler::MakeDealerSignOn(int report, const QString& dealerId) const {
    SignOnRequest r{};
    SetHeader(r, report ? kReportSignOnCode : kDealerSignOnCode, 0, 0);
    Put32(r.userId, DecimalNumber(dealerId));
    Blank(r.memberId);
    Put32(r.version, kSignOnVersion);
    PutText(r.address, LocalAddress());
    return SignOnHandlerBytes(r);
}

QByteArray CSignOnHandler::MakeSystemInfoRequest(int32_t portfolioTime) const {
    SystemInfoRequest r;
    // This request starts from blanks instead of zeros, so each field that must be zero is cleared
    // by name. The header is zeroed again before SetHeader fills part of it.
    std::memset(&r, ' ', sizeof r);
    std::memset(&r.header, 0, sizeof r.header);
    SetHeader(r, kSystemInfoCode, ' ', 'P');
    // The check is over the whole address (the sign-ons carry it cut to their field), and
    // goes out least significant byte first: the link reverses the header's time field, so it
    // is held here most significant byte first.
    const uint32_t check =
        ComputeAddressCheck(LocalAddress(), uint32_t(Session().m_nHostSignOnTime));
    // Written as bytes whatever the machine's own order: a check of 0x11223344 lies in the header
    // as 11 22 33 44, and leaves as 44 33 22 11 once the link has reversed it.
    qToBigEndian(check, &r.header.logTime);
    std::memset(r.zero40, 0, 4);
    std::memset(r.zero86, 0, 4);
    std::memset(r.zero96, 0, 2);
    Put32(r.version, kSystemInfoVersion);
    std::memset(r.zero102, 0, 4);
    std::memset(r.zero158, 0, 2);
    std::memset(r.zero160, 0, 8);
    std::memset(r.zero184, 0, 2);
    std::memset(r.zero186, 0, 2);
    Put32(r.portfolioTime, portfolioTime);
    return SignOnHandlerBytes(r);
}

// The four times are taken in the order security, participant, instrument, asset, the order in
// which SendDbUpdateRequest fills them. The status words come from the session, so a system
// information reply must have been applied before this is built.
QByteArray CSignOnHandler::MakeDbUpdateRequest(const std::array<int32_t, 4>& times,
                                               bool newBatch) const {
    const CMarketSession& s = Session();
    DbUpdateRequest r{};
    SetHeader(r, kDbUpdateCode, ' ', ' ');
    Put32(r.securityTime, times[0]);
    Put32(r.participantTime, times[1]);
    Put32(r.instrumentTime, times[2]);
    Put32(r.assetTime, times[3]);
    r.newBatch = newBatch ? 'G' : 'N';
    for (int i = 0; i < 4; ++i)
        Put16(r.marketStatus[i], s.m_nTradingStatus[i]);
    for (int i = 0; i < 8; ++i)
        Put16(r.statusWords[i], s.m_nMarketStatus[i]);
    return SignOnHandlerBytes(r);
}

QByteArray CSignOnHandler::MakeUserInfoRequest() const {
    const CMarketSession& s = Session();
    UserInfoRequest r{};
    SetHeader(r, kUserInfoCode, ' ', ' ');
    // The member id may fill all 5 characters without a terminator, so the length search stops
    // there.
    PutText(r.memberId, QByteArrayView(s.m_szMemberId, qstrnlen(s.m_szMemberId, 5)));
    Put32(r.userId, s.m_nUserId);
    return SignOnHandlerBytes(r);
}

QByteArray CSignOnHandler::MakeIdListRequest() const {
    IdListRequest r{};
    SetHeader(r, kIdListCode, ' ', ' ');
    Put32(r.userId, Session().m_nUserId);
    return SignOnHandlerBytes(r);
}

// Keeps the typed member id in the session, cut to 5 characters, even when the post fails. The
// pending flag follows the result of the post, so it is not left set for a request that never went
// out.
int CSignOnHandler::BuildSignOnRequest(const QString& userId, const QString& memberId,
                                       const QString& password, const QString& newPassword) {
    const QByteArray request = MakeSignOnRequest(userId, memberId, password, newPassword);
    CMarketSession& s = Session();
    const QByteArray member = memberId.toLatin1().left(5);
    // Clearing first removes the tail of a longer id from an earlier attempt.
    std::memset(s.m_szLogonMemberId, 0, sizeof s.m_szLogonMemberId);
    std::memcpy(s.m_szLogonMemberId, member.constData(), std::size_t(member.size()));
    const int posted = PostRequest(request, kInteractiveSubCode);
    s.m_bSignOnPending = posted ? 1 : 0;
    return posted;
}

int CSignOnHandler::SendDealerSignOn(int report, const QString& dealerId) {
    // Kept because OnDealerSignOnReply takes the session's dealer id from this text and not from
    // the reply.
    m_strDealerId = dealerId;
    const QByteArray request = MakeDealerSignOn(report, dealerId);
    // The report channel leaves the pending flag alone; the flag follows the interactive channel
    // only.
    if (report) return PostRequest(request, kReportSubCode);
    const int posted = PostRequest(request, kInteractiveSubCode);
    Session().m_bSignOnPending = posted ? 1 : 0;
    return posted;
}

int CSignOnHandler::SendSystemInfoRequest() {
    // The exchange's portfolios come as changes since the newest one held (0: all of them).
    int32_t portfolioTime = 0;
    // Without a local database the time stays 0, which asks for all portfolios.
    if (gLocalDB) gLocalDB->GetPortfUpdateTime(&portfolioTime, kSlot);
    return PostRequest(MakeSystemInfoRequest(portfolioTime), kInteractiveSubCode);
}

// Tells the host how recent the local reference data is, so that it can send what is missing.
// UpdateSecuritiesStatus must have run before, since it decides m_nFullRefresh, and the session
// must hold the new batch end time, which is compared here with the stored one.
int CSignOnHandler::SendDbUpdateRequest() {
    CMarketSession& s = Session();
    UserStatusRecord status{};
    int32_t stored = 0;
    bool newBatch = false;
    if (gLocalDB) {
        gLocalDB->CheckUserStatusAtLogon(kSlot);
        // A result of 0 means the record was read; on any other result the stored time stays 0.
        if (gLocalDB->GetStoredBatchEndTime(&status, kSlot) == 0) stored = status.batchEndTime;
        newBatch = gLocalDB->Batch1EndTime(stored, s.m_nBatchEndTime, kSlot) != 0;
    }
    // Reads the four update times as a chain. If the participant time is 0, the result is
    // {security time, 0, 0, 0} and the later tables are not queried. A full refresh, or no
    // database, gives four zeros.
    auto readTimes = [&] {
        std::array<int32_t, 4> t{};
        if (!gLocalDB || m_nFullRefresh) return t;
        // The first time of 0 ends the pass: what follows is asked for afresh anyway.
        t[0] = gLocalDB->GetLastSecurityUpdt(kSlot);
        if (t[0]) t[1] = gLocalDB->GetLastParticipantUpdt(kMarket);
        if (t[1]) t[2] = gLocalDB->GetLastInstrumentUpdt();
        if (t[2]) t[3] = gLocalDB->GetLastAssetUpdt();
        return t;
    };
    std::array<int32_t, 4> times = readTimes();
    // One zero among the four is enough to try the backup, after which all four are read again
    // from the restored tables.
    const bool missing = std::find(times.begin(), times.end(), 0) != times.end();
    // The backup of the common database is tried once a run (the restore marks it).
    if (missing && !gHandlerShell.m_bCommonRestoreTried && RestoreCommonDatabase())
        times = readTimes();
    // Done after the possible second read, which would otherwise put the stored asset time back.
    // Only the assets are asked for afresh; the other three times stand.
    if (gApp.m_nIndexInfoInconsistent[0]) times[3] = 0;
    return PostRequest(MakeDbUpdateRequest(times, newBatch), kInteractiveSubCode);
}

// The request is a bare header with no body, so its length is that of the header alone.
int CSignOnHandler::SendLogonDoneRequest() {
    MessageHeader h{};
    h.twoChars[0] = h.twoChars[1] = ' ';
    h.transCode = kLogonDoneCode;
    h.length = int16_t(sizeof h);
    return PostRequest(QByteArray(reinterpret_cast<const char*>(&h), int(sizeof h)),
                       kInteractiveSubCode);
}

int CSignOnHandler::SendUserInfoRequest() {
    CMarketSession& s = Session();
    // For these logon kinds the dealer's id replaces the session's user id before the request is
    // built. OnUserInfo later compares the reply with the same field, so the two must change
    // together.
    if (s.m_nLogonKind == 1 || s.m_nLogonKind == 2) s.m_nUserId = s.m_nDealerId;
    return PostRequest(MakeUserInfoRequest(), kInteractiveSubCode);
}

int CSignOnHandler::SendIdListRequest() {
    return PostRequest(MakeIdListRequest(), kInteractiveSubCode);
}

// --- the address check and texts ---

uint32_t CSignOnHandler::ComputeAddressCheck(QByteArrayView text, uint32_t seed) {
    // Built once, on the first call, and shared by later ones; the language makes that first
    // initialisation safe between threads.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            // Each index is run through eight single-bit steps. For 128, seven shifts bring it
            // down to 1, and the eighth finds the low bit set and leaves 0xEDB88320.
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // An empty text returns the seed unchanged. With seed 0 and the single byte 0x80 the result is
    // table[128], 0xEDB88320.
    uint32_t value = seed;
    for (const char ch : text)
        value = (value >> 8) ^ table[(value ^ uint8_t(ch)) & 0xFF];
    return value;
}

QString CSignOnHandler::CopyFirstSentence(QByteArrayView text) {
    // Only the first 78 characters are searched, so a dot at index 78 or later counts as none.
    const QByteArrayView scan = text.first(std::min<qsizetype>(text.size(), kSentenceScan));
    const qsizetype dot = scan.indexOf('.');
    if (dot < 0) return QString();
    // The dot is dropped and a blank put in its place: "Logon refused. Call" gives "Logon refused
    // ".
    return QString::fromLatin1(scan.first(dot)) + QLatin1Char(' ');
}

// --- errors ---

void CSignOnHandler::SetError(int16_t code, QByteArrayView text) {
    m_nLastErrorCode = code;
    // Copied, because the view may point into a reply that is gone by the time the window reads
    // the text.
    m_LastErrorText = text.toByteArray();
    m_bHasErrorText = true;
}

// Takes both code and text from the host's reply, so the window shows the host's own wording.
void CSignOnHandler::SetErrorFromReply(QByteArrayView message) {
    const HostReply reply(message);
    SetError(reply.ErrorCode(), reply.ErrorText());
}

// Progress texts share the field with error texts. The code is left as it is, so it is the code
// that tells the two apart.
void CSignOnHandler::SetStatusText(const QByteArray& text) {
    m_LastErrorText = text;
    m_bHasErrorText = true;
}

void CSignOnHandler::LogRefused(int code, const char* why) {
    gHandler.WriteApplicationLog(QByteArray("Logon reply ") + QByteArray::number(code) +
                                 " refused: " + why);
}

// --- the reply dispatcher ---

int CSignOnHandler::OnReply(QByteArrayView message) {
    // Error state is reset for each reply, so what the window reads afterwards belongs to the
    // latest one. Text must be fetched before the next reply is handed in.
    ClearLastErrorText();
    m_nLastErrorCode = 0;
    const HostReply reply(message);
    if (!reply.HasHeader()) {
        LogRefused(0, "shorter than its header");
        return 0;
    }
    // Securities wait for their batch only while the stream goes on with more of them.
    if (reply.Code() != kSecurityUpdate && reply.Code() != kWrappedMessage) FlushSecurityUpdates();
    // The answer steers the logon window: 0 makes it look at the last error, other values mean
    // progress. A 0 is not in itself a failure, as several good replies below also answer 0.
    switch (reply.Code()) {
    case kEntryListReply:
        if (reply.ErrorCode() != 0) {
            SetErrorFromReply(message);
            // A refused entry list also resets the session in the main frame; other host errors
            // are only recorded for the window.
            PostToMainFrame(Msg::SessionReset, kMarket);
            return 0;
        }
        return OnEntryList(message);
    case kSystemInfoReply:
    case kSystemInfoBcast:
    case kMarketStatusReply:
        return OnSystemInfoReply(message);
    case kSignOnReply:
        return OnSignOnReply(message);
    case kDealerSignOnReply:
        return OnDealerSignOnReply(message);
    case 4502:
    case 4505:
    case 4506:
    case 4507:
    case 4508:
    case 4509:
    case 4510:
        ForwardGiveUp(message);
        return 1;
    case kUserInfoReply:
        OnUserInfo(message);
        return 1;
    // The list's own result is dropped: a refused holiday list is logged at most and sets no
    // error.
    case kIdListReply:
        OnIdList(message);
        return 0;
    case kNothingReply:
        return 1;
    case kEntryValueUpdate:
        OnEntryValues(message);
        return 0;
    // A wrapper does not flush waiting securities itself, since it may hold another security
    // update. The inner message goes through the dispatcher again and decides that by its own
    // code.
    case kWrappedMessage: {
        const QByteArray inner = reply.Inner();
        if (inner.isEmpty()) {
            LogRefused(kWrappedMessage, "no whole message inside");
            return 1;
        }
        // The inner result is not passed on, but the error fields are left as the inner reply set
        // them.
        OnReply(inner);
        return 1;
    }
    case kSecurityUpdate:
        ApplySecurityUpdate(message);
        return 1;
    case kParticipantUpdate:
        ApplyParticipantUpdate(message);
        return 1;
    case kDbUpdateStart:
        // Index broadcasts leave the index table alone until the index store's timer ends it.
        gApp.m_bLocalDbUpdating.store(1);
        SetStatusText(StringTable::Load(IDS_UPDATING_LOCAL_DB));
        return 1;
    case kDbUpdateEnd:
        return OnDbUpdateEnd();
    case kSpreadUpdate:
        ApplySpreadUpdate(message);
        return 1;
    case kSecurityStatusUpdate:
        ApplySecurityStatus(message);
        return 1;
    case kInstrumentUpdate:
        ApplyInstrumentUpdate(message);
        return 1;
    case kAssetUpdate:
        // A refused asset or map record is an error the logon window shows, not a success.
        if (!ApplyAssetUpdate(message) && m_nLastErrorCode == 0)
            SetError(kLocalError, kReferenceDataRefused);
        // Good and refused records both answer 0, so the error code tells them apart. An error
        // already set while applying the record is kept over the general one.
        return 0;
    case kBcastMapUpdate:
        if (!ApplyBcastMapUpdate(message) && m_nLastErrorCode == 0)
            SetError(kLocalError, kReferenceDataRefused);
        return 0;
    default:
        return 0;
    }
}

// OnReply has flushed the waiting securities before this runs. The batch end time is stored only
// here, so a stream that breaks off leaves the older time for the next logon's comparison.
int CSignOnHandler::OnDbUpdateEnd() {
    if (gLocalDB) gLocalDB->StoreBatchEndTime(Session().m_nBatchEndTime, kSlot);
    SetStatusText(StringTable::Load(IDS_LOCAL_DB_UPDATED));
    if (SendLogonDoneRequest()) return 1;
    SetError(kLocalError, kCommsFailed);
    return 0;
}

// --- sign-on replies ---

int CSignOnHandler::OnSignOnReply(QByteArrayView message) {
    const HostReply reply(message);
    if (reply.ErrorCode() != 0) {
        SetErrorFromReply(message);
        return 0;
    }
    // The application data reads the whole reply in wire order, its header's time included.
    QByteArray wire = message.toByteArray();
    // Puts the header's time back to most significant byte first in a copy; the caller's message
    // stays untouched.
    if (wire.size() >= kHeaderSize)
        qToBigEndian(reply.LogTime(), wire.data() + offsetof(MessageHeader, logTime));
    if (!gApp.ApplySignOnReply(kMarket, wire)) {
        LogRefused(kSignOnReply, "too short");
        SetError(kLocalError, kReplyRefused);
        return 0;
    }
    CMarketSession& s = Session();
    // Read only after ApplySignOnReply has accepted the reply.
    switch (s.m_nUserType) {
    case kUserDealer:
    case kUserInquiry:
    case kUserCorpMgr:
    case kUserBrMgr:
        return OpenDatabasesAndAskSystemInfo();
    case kUserControl0:
    case kUserControl1:
        // A control user stops here with 0 so that the window asks for a dealer id. Only the
        // calling thread's individual database is opened now; the full opening waits for the
        // dealer sign-on reply.
        s.m_nLogonKind = s.m_nUserType;
        if (OpenOwnIndividualDatabase() && gLocalDB) gLocalDB->InitializeIdvDb(kSlot);
        return 0;
    default:
        return 1;
    }
}

// The databases come first because the system information request reads the newest portfolio time
// from the local one.
int CSignOnHandler::OpenDatabasesAndAskSystemInfo() {
    // A database that does not open ends the logon with a message the window shows; a silent
    // failure would leave the window waiting for replies that never come.
    if (!OpenSessionDatabases()) {
        SetError(kLocalError, kDatabaseOpenFailed);
        return 0;
    }
    if (SendSystemInfoRequest()) return 1;
    SetError(kLocalError, kCommsFailed);
    return 0;
}

int CSignOnHandler::OnDealerSignOnReply(QByteArrayView message) {
    const HostReply reply(message);
    if (reply.ErrorCode() != 0) {
        SetErrorFromReply(message);
        return 0;
    }
    // The length is checked before the first session field is written, so a short reply leaves the
    // session as it was.
    if (!reply.Has(kSignOnBodyEnd)) {
        LogRefused(kDealerSignOnReply, "too short");
        SetError(kLocalError, kReplyRefused);
        return 0;
    }
    CMarketSession& s = Session();
    s.m_nAltUserId = reply.I32(40);
    s.m_bAltSignOn = 1;
    // The dealer id comes from the text last given to SendDealerSignOn.
    s.m_nDealerId = DecimalNumber(m_strDealerId);
    s.m_nBranch = reply.I16(96);
    reply.CopyText(s.m_szText, 107, 50);
    reply.CopyText(s.m_szSlipText, 60, 26);
    // Offsets count from the start of the message, header included: 25 characters from 189 end at
    // 214.
    reply.CopyText(s.m_szTradingMemberName, 189, 25);
    s.m_nUserType = s.m_nUserTypeCopy = reply.I16(158);
    reply.CopyText(s.m_szMemberId, 90, 5);
    const int16_t category = reply.I16(186);
    // One category value has a different number in the session than on the wire; the others are
    // stored as received.
    s.m_nMemberCategory = category == kAltSignOnCategoryWire ? kAltSignOnCategoryStored : category;
    s.m_cSignOnByte = char(reply.U8(188));
    return OpenDatabasesAndAskSystemInfo();
}

// Called directly and not through OnReply, so it resets the error state itself. It takes only the
// user type, two bytes at 158, hence the length of 160, and opens no database.
int CSignOnHandler::OnReportSignOnReply(QByteArrayView message) {
    ClearLastErrorText();
    m_nLastErrorCode = 0;
    const HostReply reply(message);
    if (reply.ErrorCode() != 0) {
        SetErrorFromReply(message);
        return 0;
    }
    if (!reply.Has(160)) {
        LogRefused(kSignOnReply, "report sign-on reply too short");
        SetError(kLocalError, kReplyRefused);
        return 0;
    }
    CMarketSession& s = Session();
    s.m_nUserType = reply.I16(158);
    return s.m_nUserType == kUserControl0 || s.m_nUserType == kUserControl1 ? 0 : 1;
}

// --- system information and market status ---

int CSignOnHandler::OnSystemInfoReply(QByteArrayView message) {
    const HostReply reply(message);
    if (reply.ErrorCode() != 0) {
        SetErrorFromReply(message);
        return 0;
    }
    // Shares the error check above, but has its own shorter layout and so skips the system
    // information body.
    if (reply.Code() == kMarketStatusReply) return OnMarketStatusReply(message);
    const bool systemInfo = reply.Code() == kSystemInfoReply;
    if (!ApplySystemInfo(message, systemInfo)) {
        LogRefused(reply.Code(), "too short");
        // A short broadcast is logged and ignored so that it does not end a logon, while a short
        // reply to our own request does.
        if (!systemInfo) return 1;
        SetError(kLocalError, kReplyRefused);
        return 0;
    }
    // A broadcast refreshes the session and stops here; only the requested reply carries the logon
    // on to the database update.
    if (!systemInfo) return 1;
    Session().m_cSysChar24 = char(reply.U8(64));
    // A host that marks byte 8 lays out some replies (the liquidity schedule's) its newer way.
    HostFormat::Set(reply.U8(8) != ' ');
    // Must come before SendDbUpdateRequest: it sets the full-refresh mark that decides whether
    // stored times or zeros are sent.
    UpdateSecuritiesStatus();
    if (gLocalDB && gLocalDB->IsIndexInfoConsistent() == 0)
        gApp.m_nIndexInfoInconsistent[0] = gApp.m_nIndexInfoInconsistent[1] = 1;
    if (SendDbUpdateRequest()) return 1;
    SetError(kLocalError, kCommsFailed);
    return 0;
}

// Fills the session from a reply or a broadcast, which share one layout but are taken in by
// different calls. The host's idle time-out is saved before the user's own period may replace it
// in the session; the other way round, the user's value would be stored as the host's.
int CSignOnHandler::ApplySystemInfo(QByteArrayView message, bool systemInfo) {
    const HostReply reply(message);
    if (!reply.Has(kSystemInfoBodyEnd)) return 0;
    CMarketSession& s = Session();
    if (systemInfo) {
        if (!gApp.ApplySystemInfoReply(kMarket, message)) return 0;
    } else if (!s.FillFromSystemInfo(message)) {
        return 0;
    }
    // Four 16-bit words at offsets 40, 42, 44 and 46.
    for (int i = 0; i < 4; ++i)
        s.m_nTradingStatus[i] = reply.I16(40 + 2 * i);
    s.m_nMwRefreshSeconds = reply.I16(kMwRefreshOffset);

    // The host's idle time-out, unless the user chose a period of his own.
    CLockoutIntervalDlg::WriteSystemTimeOut(s.m_nTradingParams[CMarketSession::kIdleTimeoutParam],
                                            kMarket);
    if (!CLockoutIntervalDlg::ReadUseSystemTimeOut(kMarket))
        s.m_nTradingParams[CMarketSession::kIdleTimeoutParam] =
            int16_t(CLockoutIntervalDlg::ReadUserTimeOut(kMarket));
    return 1;
}

int CSignOnHandler::OnMarketStatusReply(QByteArrayView message) {
    const HostReply reply(message);
    // The last of the eight words read below starts at 62 and ends at 64.
    if (!reply.Has(64)) {
        LogRefused(kMarketStatusReply, "too short");
        return 1;
    }
    CMarketSession& s = Session();
    for (int i = 0; i < 8; ++i)
        s.m_nMarketStatus[i] = reply.I16(48 + 2 * i);
    // Compared before the new values are stored; afterwards they would always match. Four equal
    // words mean that no change has arrived, so the user is told, the session is reset and the
    // answer is 0.
    bool same = true;
    for (int i = 0; i < 4; ++i)
        same = same && reply.I16(40 + 2 * i) == s.m_nTradingStatus[i];
    if (same) {
        ShowErrorBox(StringTable::LoadString(IDS_MARKET_STATUS_CHANGING));
        PostToMainFrame(Msg::SessionReset, kMarket);
        return 0;
    }
    for (int i = 0; i < 4; ++i)
        s.m_nTradingStatus[i] = reply.I16(40 + 2 * i);
    UpdateSecuritiesStatus();
    return 1;
}

void CSignOnHandler::UpdateSecuritiesStatus() {
    SetStatusText(StringTable::Load(IDS_UPDATING_SECURITY_STATUS));
    // Without a database the full-refresh mark keeps its earlier value.
    if (!gLocalDB) return;
    const int16_t result = gLocalDB->SetSecurityStatusRange(Session().m_nTradingStatus[0], 1,
                                                            kFirstDerivativeToken, -1);
    // Any result but 0 asks for a full refresh, which makes the next update request send zeros for
    // all four times.
    m_nFullRefresh = result != 0 ? 1 : 0;
}

// --- the entry list, entry values, user information and the id list ---

int CSignOnHandler::OnEntryList(QByteArrayView message) {
    const HostReply reply(message);
    // A negative count means the entries run past the end of the message. The upper limit protects
    // the session's fixed array.
    const int count = reply.Count(kEntrySize);
    if (count < 0 || count > CMarketSession::kSessionEntries) {
        LogRefused(kEntryListReply, count < 0 ? "entries past its end" : "more than 20 entries");
        SetError(kLocalError, kReplyRefused);
        return 0;
    }
    CMarketSession& s = Session();
    for (int i = 0; i < count; ++i) {
        // Within an entry the number is at 0, the name at 2 and the amount at 18.
        const int at = kListStart + i * kEntrySize;
        CMarketSession::SessionEntry& e = s.m_Entries[i];
        e.nNumber = reply.I16(at);
        std::memset(e.szName, 0, sizeof e.szName);
        std::memcpy(e.szName, message.data() + at + 2, 15);
        // Whole-number division drops the last two digits: 12345 becomes 123.
        e.nAmount = reply.I32(at + 18) / 100;
    }
    // Set before the completion message, so the main frame finds the market in place while
    // handling it.
    gApp.m_nLogonMarket = kMarket;
    // Sent, not posted: the main frame has finished with it before the id list is requested and
    // the other windows are told.
    SendToMainFrame(Msg::LogonComplete, kMarket);
    SendIdListRequest();
    PostToBroadcastWindows(Msg::LogonComplete, kMarket);
    PostToMainFrame(Msg::LogonProgress, Msg::LogonComplete);
    return 1;
}

// These records carry no entry number: record i updates slot i, so they rely on the order of the
// entry list. Slots beyond the count keep their values, and nNumber is left alone.
int CSignOnHandler::OnEntryValues(QByteArrayView message) {
    const HostReply reply(message);
    const int count = reply.Count(kEntryValueSize);
    if (count < 0 || count > CMarketSession::kSessionEntries) {
        LogRefused(kEntryValueUpdate, count < 0 ? "entries past its end" : "more than 20 entries");
        return 0;
    }
    CMarketSession& s = Session();
    for (int i = 0; i < count; ++i) {
        const int at = kListStart + i * kEntryValueSize;
        CMarketSession::SessionEntry& e = s.m_Entries[i];
        std::memset(e.szName, 0, sizeof e.szName);
        std::memcpy(e.szName, message.data() + at, 15);
        e.nAmount = reply.I32(at + 16) / 100;
    }
    return 1;
}

int CSignOnHandler::OnUserInfo(QByteArrayView message) {
    const HostReply reply(message);
    // Two 8-byte values at 50 and 58 end at 66.
    if (!reply.Has(66)) {
        LogRefused(kUserInfoReply, "too short");
        return 0;
    }
    CMarketSession& s = Session();
    // A reply for another user id is dropped without a log line, leaving the limits as they were.
    if (reply.I32(46) != s.m_nUserId) return 0;
    for (int i = 0; i < 2; ++i) {
        // The eight bytes are put in local order as an integer and then copied bit for bit; an
        // assignment would convert the number instead.
        const quint64 bits = reply.U64(50 + 8 * i);
        std::memcpy(&s.m_dLimitValues[i], &bits, sizeof bits);
    }
    return 1;
}

int CSignOnHandler::OnIdList(QByteArrayView message) {
    const HostReply reply(message);
    if (reply.ErrorCode() != 0) return 0;
    const int count = reply.Count(kIdEntrySize);
    // Only the lower bound is checked, as the list is appended to and has no fixed slots here.
    if (count < 0) {
        LogRefused(kIdListReply, "entries past its end");
        return 0;
    }
    // The ids are the exchange's holidays: midnight of each, as host times.
    for (int i = 0; i < count; ++i)
        gApp.m_HolidayList.Append(reply.I32(kListStart + i * kIdEntrySize));
    // An empty list is not marked as loaded.
    if (count > 0) gApp.m_HolidayList.SetLoaded();
    return 1;
}

// --- outlets ---

int CSignOnHandler::PostRequest(const QByteArray& request, uint16_t subCode) {
    // Any sub-code other than the report one goes to the interactive window.
    const win::HWND window = subCode == kReportSubCode
                                 ? gApp.m_hReportNetworkWnd[kMarket].load()
                                 : gApp.m_hInteractiveNetworkWnd[kMarket].load();
    return gHandler.PostDataMessage(window, Msg::SendRequest, subCode, request.constData(),
                                    int(request.size()));
}

int CSignOnHandler::OpenSessionDatabases() {
    // The individual database is not tried when the common one fails to open.
    return gApp.OpenCommonDatabaseAllThreads(kMarket) &&
           gApp.OpenIndividualDatabaseAllThreads(kMarket);
}

int CSignOnHandler::OpenOwnIndividualDatabase() {
    return gApp.OpenIndividualDatabase(kMarket);
}

int CSignOnHandler::RestoreCommonDatabase() {
    return gHandlerShell.RestoreCommonDatabase(kMarket);
}

void CSignOnHandler::SendToMainFrame(win::UINT message, win::WPARAM wParam) {
    // Without a main frame window the message is dropped silently; the same holds for the posting
    // form below.
    if (const win::HWND frame = gApp.m_WindowKinds.Slot(kWndMain, 0).hWnd)
        win::SendMessage(frame, message, wParam, 0);
}

void CSignOnHandler::PostToMainFrame(win::UINT message, win::WPARAM wParam) {
    if (const win::HWND frame = gApp.m_WindowKinds.Slot(kWndMain, 0).hWnd)
        win::PostMessage(frame, message, wParam, 0);
}

void CSignOnHandler::PostToBroadcastWindows(win::UINT message, win::WPARAM wParam) {
    // Slots whose window does not exist are skipped, so one missing window does not keep the
    // message from the rest.
    for (const auto& window : gApp.m_hBcastNetworkWnd)
        if (win::IsWindow(window.load())) win::PostMessage(window.load(), message, wParam, 0);
}

void CSignOnHandler::ForwardGiveUp(QByteArrayView message) {
    // Stored only: no text is written during sign-on.
    CHostTransaction& host = *GetHostTransaction();
    // The length is checked before the header is read. A message shorter than a header counts as
    // code 0 and so takes the default branch.
    switch (message.size() >= qsizetype(sizeof(MessageHeader))
                ? reinterpret_cast<const MessageHeader*>(message.data())->transCode
                : int16_t(0)) {
    case GiveUpCode::kTradeNew:
        host.AddGiveUpRecord(message);
        break;
    case GiveUpCode::kTradeModified:
    case GiveUpCode::kTradeCancelled:
        host.RewriteGiveUpRecord(message);
        break;
    // Takes the give-up codes that neither add nor rewrite a trade record.
    default:
        host.StoreGiveUpResult(message);
        break;
    }
}

void CSignOnHandler::ShowErrorBox(const QString& text) {
    win::MessageBox(0, text, QStringLiteral("ZOVA-CDS"), win::MB_OK);
}
