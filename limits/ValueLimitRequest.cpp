/*
 * Turns the limit pages' actions into fixed-layout records for the currency-derivatives host and
 * reads the host's replies back into plain fields. A request starts as a zeroed record, gets its
 * header and its own member id, has its numbers turned to wire order and leaves through
 * PostLimitRequest. The user and branch classes run in parallel and differ in record type, codes
 * and id width. A modification sends what the object holds, so TakeLimitsReply must have filled
 * it, and the new set limits must be in m_dAmounts, before SendModifyRequest is called. Upload
 * rows bypass that stored state.
 */
#include "limits/ValueLimitRequest.h"

#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <cstring>

namespace {

// The amounts of a record turned between wire and local order.
template <std::size_t N> void LimitReqAmountsFromWire(double (&to)[N], const double (&from)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        to[i] = FromWire(ReadAt<double>(&from[i]));
}
// N is deduced from both arrays, so an amount table whose length differs from the record's does
// not compile.
template <std::size_t N> void LimitReqAmountsToWire(double (&to)[N], const double (&from)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        to[i] = ToWire(from[i]);
}

// Compares the whole id, not just a prefix: after a member id shorter than five characters the
// field must go on with a blank or a NUL. With member "1234", the fields "1234 " and "1234" plus
// NUL match, while "12345" does not. A five-character id fills the field, so no byte after it is
// read.
bool LimitReqSameMember(const char (&field)[5]) {
    const QByteArray member = LimitMemberId();
    return QByteArrayView(field, 5).first(member.size()) == member &&
           (member.size() == 5 || field[member.size()] == ' ' || field[member.size()] == '\0');
}

// The ids of a list reply: count at 40, ids from 48, each of width bytes.
template <class Id>
LimitListResult LimitReqTakeIds(QByteArrayView reply, int most, std::vector<int32_t>& ids) {
    // Cleared before any check, so a refused reply leaves the caller with an empty list instead of
    // the previous one.
    ids.clear();
    const auto head = ReadMessage<LimitListReplyHead>(reply);
    if (!head) return LimitListResult::Faulty;
    const int count = FromWire(head->count);
    if (count < 0) return LimitListResult::Faulty;
    // The count comes from the host, so it is bounded before it enters the size sum and the
    // reserve below.
    if (count > most) return LimitListResult::TooLong;
    // Three ids need 48 + 3 * 4 = 60 bytes when they are int32_t (users) and 48 + 3 * 2 = 54 when
    // int16_t (branches). A longer reply is accepted and its tail ignored.
    if (reply.size() < qsizetype(sizeof(LimitListReplyHead) + sizeof(Id) * size_t(count)))
        return LimitListResult::Faulty;
    ids.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        ids.push_back(FromWire(
            ReadAt<Id>(reply.data(), sizeof(LimitListReplyHead) + sizeof(Id) * size_t(i))));
    return LimitListResult::Taken;
}

} // namespace

QString FormatLimitAmount(double amount, bool setLimit, double unitsPerLakh) {
    // The marker is tested on the raw amount, before the division would turn it into an ordinary
    // small number.
    if (amount == kUnlimitedAmount) return setLimit ? QStringLiteral("Unlimited") : QString();
    // With 100 units to the lakh, an amount of 250 gives "2.50" once the padding to width 12 is
    // trimmed.
    return QString::asprintf("%12.2f", amount / unitsPerLakh).trimmed();
}

// Blanks are trimmed before the test for a minus, so " -5" is refused as well, and the conversion
// is then not run.
bool LimitLakhsToUnits(QByteArrayView text, int lakhDecimals, double& units) {
    const QByteArrayView number = text.trimmed();
    return !number.startsWith('-') && gHandler.DecimalTextToUnits(number, lakhDecimals, units);
}

QByteArray LimitMemberId() {
    // Read from the session at each call. The cut to five characters lets callers copy it into a
    // record's memberId without a further length check.
    return FieldText(gApp.m_Sessions[kMarketCD].m_szMemberId).toByteArray().left(5);
}

bool PostLimitRequest(const void* request, int length) {
    return gHandler.PostDataMessage(gHandler.GetInteractiveWindow(kMarketCD), Msg::SendRequest, 0,
                                    request, length) == 1;
}

MessageHeader LimitRequestHeader(int16_t code, int length) {
    MessageHeader header;
    std::memset(&header, 0, sizeof header);
    header.twoChars[0] = header.twoChars[1] = ' ';
    // Code and length stay in local order here, unlike the body fields, which the callers pass
    // through ToWire.
    header.transCode = code;
    header.length = int16_t(length);
    return header;
}

QString LimitErrorText(QByteArrayView reply) {
    QString text;
    gHandler.GetReplyErrorText(reply.data(), int(reply.size()), text, 1, true);
    return text;
}

// --- users ---

bool CUserLimitRequest::SendUserListRequest() {
    UserListRequest r;
    std::memset(&r, 0, sizeof r);
    r.header = LimitRequestHeader(LimitCode::kUserList, sizeof r);
    SetPaddedText(r.memberId, LimitMemberId());
    const CMarketSession& cd = gApp.m_Sessions[kMarketCD];
    // A user of type kUserBrMgr asks with the branch of the session; other user types send branch
    // 0.
    r.branchId = ToWire(int16_t(cd.m_nUserType == kUserBrMgr ? cd.m_nBranch : 0));
    return PostLimitRequest(&r, sizeof r);
}

LimitListResult CUserLimitRequest::TakeUserList(QByteArrayView reply, std::vector<int32_t>& ids) {
    return LimitReqTakeIds<int32_t>(reply, kMaxLimitUsers, ids);
}

bool CUserLimitRequest::SendViewRequest(int32_t userId) {
    UserLimitRecord r;
    std::memset(&r, 0, sizeof r);
    r.header = LimitRequestHeader(LimitCode::kUserView, sizeof r);
    // Copies only the id's own characters; the rest of the field keeps the zeros of the memset.
    std::memcpy(r.memberId, LimitMemberId().constData(), size_t(LimitMemberId().size()));
    r.userId = ToWire(userId);
    PostLimitRequest(&r, sizeof r);
    return true;
}

bool CUserLimitRequest::TakeLimitsReply(QByteArrayView reply) {
    const auto r = ReadMessage<UserLimitRecord>(reply);
    // Both checks come before the first assignment, so a short reply or one for another member
    // leaves the stored record untouched.
    if (!r || !LimitReqSameMember(r->memberId)) return false;
    m_nBranchId = FromWire(r->branchId);
    m_nUserId = FromWire(r->userId);
    SetFieldText(m_szUserName, FieldText(r->userName));
    // Takes the complete table, not only the set limits, because SendModifyRequest sends every
    // amount back.
    LimitReqAmountsFromWire(m_dAmounts, r->amounts);
    return true;
}

bool CUserLimitRequest::SendModifyRequest() {
    UserLimitRecord r;
    std::memset(&r, 0, sizeof r);
    r.header = LimitRequestHeader(LimitCode::kUserModify, sizeof r);
    std::memcpy(r.memberId, LimitMemberId().constData(), size_t(LimitMemberId().size()));
    r.branchId = ToWire(int16_t(m_nBranchId));
    std::memcpy(r.userName, m_szUserName, strnlen(m_szUserName, sizeof r.userName));
    r.userId = ToWire(m_nUserId);
    LimitReqAmountsToWire(r.amounts, m_dAmounts);
    PostLimitRequest(&r, sizeof r);
    return true;
}

// Builds the record from the row alone: the limits last viewed in this object are neither used nor
// changed. The user name and the amounts outside the four set limits go out as zero.
bool CUserLimitRequest::SendUploadRow(const LimitUploadRow& row) {
    UserLimitRecord r;
    std::memset(&r, 0, sizeof r);
    r.header = LimitRequestHeader(LimitCode::kUserModify, sizeof r);
    std::memcpy(r.memberId, row.memberId, strnlen(row.memberId, sizeof r.memberId));
    r.branchId = ToWire(int16_t(row.branchId));
    r.userId = ToWire(row.userId);
    // Gives each of the row's four amounts its place in the record, in the order futures buy,
    // futures sell, options buy, options sell. This order must match the one in which
    // LimitUploadRow is filled.
    constexpr int kSlots[4] = {kUserSetFutBuy, kUserSetFutSell, kUserSetOptBuy, kUserSetOptSell};
    for (int i = 0; i < 4; ++i)
        r.amounts[kSlots[i]] = ToWire(row.amounts[i]);
    return PostLimitRequest(&r, sizeof r);
}

void CUserLimitRequest::TakeErrorText(QByteArrayView reply) {
    m_strError = LimitErrorText(reply);
}

// --- branches ---

bool CBranchLimitRequest::SendBranchListRequest() {
    BranchListRequest r;
    std::memset(&r, 0, sizeof r);
    r.header = LimitRequestHeader(LimitCode::kBranchList, sizeof r);
    SetPaddedText(r.memberId, LimitMemberId());
    return PostLimitRequest(&r, sizeof r);
}

LimitListResult CBranchLimitRequest::TakeBranchList(QByteArrayView reply,
                                                    std::vector<int32_t>& ids) {
    // Branch ids are two bytes wide on the wire and are widened to int32_t, so both pages can
    // share one list type.
    return LimitReqTakeIds<int16_t>(reply, kMaxLimitBranches, ids);
}

bool CBranchLimitRequest::SendViewRequest(int32_t branchId) {
    BranchLimitRecord r;
    std::memset(&r, 0, sizeof r);
    r.header = LimitRequestHeader(LimitCode::kBranchView, sizeof r);
    std::memcpy(r.memberId, LimitMemberId().constData(), size_t(LimitMemberId().size()));
    // The record holds a 16-bit branch id, so the value passed in must fit that range.
    r.branchId = ToWire(int16_t(branchId));
    PostLimitRequest(&r, sizeof r);
    return true;
}

bool CBranchLimitRequest::TakeLimitsReply(QByteArrayView reply) {
    const auto r = ReadMessage<BranchLimitRecord>(reply);
    if (!r || !LimitReqSameMember(r->memberId)) return false;
    m_nBranchId = FromWire(r->branchId);
    SetFieldText(m_szBranchName, FieldText(r->branchName));
    LimitReqAmountsFromWire(m_dAmounts, r->amounts);
    return true;
}

bool CBranchLimitRequest::SendModifyRequest() {
    BranchLimitRecord r;
    std::memset(&r, 0, sizeof r);
    r.header = LimitRequestHeader(LimitCode::kBranchModify, sizeof r);
    std::memcpy(r.memberId, LimitMemberId().constData(), size_t(LimitMemberId().size()));
    std::memcpy(r.branchName, m_szBranchName, strnlen(m_szBranchName, sizeof r.branchName));
    r.branchId = ToWire(int16_t(m_nBranchId));
    LimitReqAmountsToWire(r.amounts, m_dAmounts);
    PostLimitRequest(&r, sizeof r);
    return true;
}

bool CBranchLimitRequest::SendUploadRow(const LimitUploadRow& row) {
    BranchLimitRecord r;
    std::memset(&r, 0, sizeof r);
    r.header = LimitRequestHeader(LimitCode::kBranchModify, sizeof r);
    std::memcpy(r.memberId, row.memberId, strnlen(row.memberId, sizeof r.memberId));
    r.branchId = ToWire(int16_t(row.branchId));
    constexpr int kSlots[4] = {kSetFutBuy, kSetFutSell, kSetOptBuy, kSetOptSell};
    for (int i = 0; i < 4; ++i)
        r.amounts[kSlots[i]] = ToWire(row.amounts[i]);
    return PostLimitRequest(&r, sizeof r);
}

void CBranchLimitRequest::TakeErrorText(QByteArrayView reply) {
    m_strError = LimitErrorText(reply);
}
