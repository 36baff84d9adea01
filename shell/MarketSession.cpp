/*
 * Turns two big-endian host messages into the plain fields of one market's logon record. Each fill
 * method checks the whole message length before its first write, then reads fields at fixed
 * positions in the body behind the header, so a short message leaves the record as it was. The two
 * methods store different fields and neither calls Reset, so values from an earlier logon stay
 * until Reset runs or a new reply overwrites them.
 */
#include "shell/MarketSession.h"

#include "services/GlobalHandler.h"
#include "shell/HostCodes.h"
#include "shell/UserTypes.h"

#include <QtEndian>
#include <cstring>

namespace {

// Readers of wire-order numbers at a position the caller has checked against the length.
std::int16_t Short(QByteArrayView msg, int pos) {
    // The read goes byte by byte from a raw pointer, so the position needs no alignment.
    return qFromBigEndian<std::int16_t>(msg.data() + pos);
}
std::int32_t Int(QByteArrayView msg, int pos) {
    return qFromBigEndian<std::int32_t>(msg.data() + pos);
}
std::uint64_t Quad(QByteArrayView msg, int pos) {
    return qFromBigEndian<std::uint64_t>(msg.data() + pos);
}
unsigned char Byte(QByteArrayView msg, int pos) {
    // Going through unsigned char keeps a flag byte such as 0x80 at 128 instead of a negative
    // number before it is shifted and masked.
    return static_cast<unsigned char>(msg[pos]);
}

// A blank-padded text of `width` bytes into a field one byte longer, trailing blanks cut.
template <std::size_t N> void CopyText(char (&field)[N], QByteArrayView msg, int pos, int width) {
    // N - 1 keeps one byte for the terminator even if the width is too large for the field. The
    // loop then walks back over blanks and NULs and stops at the first other character: "AB   "
    // with width 5 becomes "AB", while leading and inner blanks stay.
    static_assert(N > 0);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(width), N - 1);
    std::memcpy(field, msg.data() + pos, n);
    field[n] = '\0';
    for (std::size_t i = n; i > 0 && (field[i - 1] == ' ' || field[i - 1] == '\0'); --i) {
        field[i - 1] = '\0';
    }
}

// Host time as DDMMMYYYY (05JAN2024).
void FormatExchangeDate(std::int32_t hostTime, char (&out)[12]) {
    QByteArray text;
    gHandler.FormatHostDate(hostTime, text);
    // Clearing all 12 bytes first ends the text whatever its length, as at most 11 are copied, and
    // leaves nothing of a longer earlier date.
    std::memset(out, 0, sizeof out);
    std::memcpy(out, text.constData(), std::min<std::size_t>(text.size(), sizeof out - 1));
}

} // namespace

CMarketSession::CMarketSession() {
    Reset();
}

// Also run by the constructor, so a new record and a reset one agree on these fields. A field
// added to the class needs its line here, or it carries over into the next logon.
void CMarketSession::Reset() {
    std::memset(m_nSignOnFlags, 0, sizeof m_nSignOnFlags);
    m_cSignOnLetter = 0;
    m_nMemberCategory = 0;
    m_cSignOnByte = 0;
    m_nHostSignOnTime = 0;
    std::memset(m_szExchangeDate, 0, sizeof m_szExchangeDate);
    m_nUserId = m_nUserIdCopy = 0;
    m_nBranch = 0;
    m_nBatchEndTime = 0;
    m_cByte66 = m_cByte143 = 0;
    m_nMsgSeqMark = 0;
    std::memset(m_szText, 0, sizeof m_szText);
    std::memset(m_szSlipText, 0, sizeof m_szSlipText);
    m_nUserTypeCopy = m_nUserType = 0;
    m_dLimitValues[0] = m_dLimitValues[1] = 0;
    std::memset(m_szMemberId, 0, sizeof m_szMemberId);
    m_nLimitShort = 0;
    m_bAltSignOn = 0;
    m_nShortFlag = 0;
    m_nHostInquiry = 0;
    m_nInquiryScope = 0;
    std::memset(m_szTradingMemberName, 0, sizeof m_szTradingMemberName);
    std::memset(m_nMarketStatus, 0, sizeof m_nMarketStatus);
    m_nSysInt26 = 0;
    std::memset(m_nTradingParams, 0, sizeof m_nTradingParams);
    m_nDefaultLot = 0;
    m_nSecondBatch = 0;
    m_nSysInt62 = 0;
    m_cSysChar24 = 0;
    m_nDownloadParts = 0;
    m_nClockOffset = 0;
    m_bLoggedOn = m_bSignOnPending = m_bDownloadComplete = 0;
    std::memset(m_Entries, 0, sizeof m_Entries);
    m_nLogonKind = 0;
    m_nAltUserId = 0;
    std::memset(m_SignOnCopy, 0, sizeof m_SignOnCopy);
    m_dMarketPriceProtection = 0;
    std::memset(m_nTradingStatus, 0, sizeof m_nTradingStatus);
    m_nMwRefreshSeconds = 0;
    m_nSnapQuoteSeconds = 0;
    m_nDealerId = 0;
    std::memset(m_szLogonMemberId, 0, sizeof m_szLogonMemberId);
    m_PasswordVerifier = PasswordVerifier{};
    // -1 means that no system information reply has been stored yet, since a reply gives only 0 or
    // 1 here. The scaled parameter below can use the same mark: a multiple of 1000 cut to 16 bits
    // is always even, so it can't be -1.
    for (short& flag : m_nFeatureFlags)
        flag = -1;
    m_nScaledParam = -1;
    m_nFurtherInts[0] = m_nFurtherInts[1] = -1;
    m_nDefaultTick = 0;
    m_cSpecialTermsEligibility = 0;
    m_nMaxGoodTillDays = 0;
    m_nDisclosedPercent = 0;
}

bool CMarketSession::FillFromSignOnReply(QByteArrayView msg) {
    using R = SignOnReply;
    // With the 40-byte header and a body of 174 bytes, anything under 214 bytes is refused.
    if (msg.size() < kMessageHeaderSize + R::kBodySize) return false;
    const QByteArrayView body = msg.sliced(kMessageHeaderSize);

    const unsigned char flags = Byte(body, R::kFlags);
    // The top four bits, highest first: 0xA0 gives 1, 0, 1, 0.
    for (int i = 0; i < 4; ++i)
        m_nSignOnFlags[i] = (flags >> (7 - i)) & 1;
    m_cSignOnLetter = body[R::kSignOnLetter];
    m_nMemberCategory = Short(body, R::kMemberCategory);
    m_cSignOnByte = body[R::kSignOnByte];
    // The time comes from the message header, so it is read from msg and not from body; the
    // exchange date on the next line is made from it.
    m_nHostSignOnTime = Int(msg, kHeaderLogTime);
    FormatExchangeDate(m_nHostSignOnTime, m_szExchangeDate);
    m_nUserId = m_nUserIdCopy = Int(body, R::kUserId);
    m_nBranch = Short(body, R::kBranch);
    m_nBatchEndTime = Int(body, R::kBatchEndTime);
    m_cByte66 = body[R::kByte66];
    m_cByte143 = body[R::kByte143];
    m_nMsgSeqMark = Quad(body, R::kMsgSeqMark);
    CopyText(m_szText, body, R::kText, 50);
    CopyText(m_szSlipText, body, R::kSlipText, 26);
    m_nUserType = Short(body, R::kUserType);
    CopyText(m_szMemberId, body, R::kMemberId, 5);
    CopyText(m_szTradingMemberName, body, R::kTradingMemberName, 25);
    // Only the two control user types are kept as the logon kind; for other users it is 0.
    m_nLogonKind = (m_nUserType == kUserControl0 || m_nUserType == kUserControl1) ? m_nUserType : 0;
    return true;
}

bool CMarketSession::FillFromSystemInfo(QByteArrayView msg) {
    using R = SystemInfoReply;
    if (msg.size() < kMessageHeaderSize + R::kBodySize) return false;
    const QByteArrayView body = msg.sliced(kMessageHeaderSize);

    // The reply carries eight words, at 8 to 23, so the remaining five of the array keep what they
    // had.
    for (int i = 0; i < 8; ++i)
        m_nMarketStatus[i] = Short(body, R::kMarketStatus + 2 * i);
    m_cSysChar24 = body[R::kChar24];
    m_nSysInt26 = Int(body, R::kInt26);
    // The words at 30 to 47. The one at 34 is entry 2 and is read a second time below for the
    // scaled parameter: 30 there gives 30000.
    for (int i = 0; i < kTradingParamWords; ++i) {
        m_nTradingParams[i] = Short(body, R::kTradingParams + 2 * i);
    }
    // The product keeps its low 16 bits, as the field is a short.
    m_nScaledParam = static_cast<short>(static_cast<std::uint16_t>(
        static_cast<std::uint32_t>(Short(body, R::kScaledParam)) * 1000u));
    m_nDefaultLot = Int(body, R::kDefaultLot);
    m_nDefaultTick = Int(body, R::kDefaultTick);
    m_nMaxGoodTillDays = Short(body, R::kMaxGoodTillDays);

    const unsigned char flags = Byte(body, R::kFlags);
    m_nSecondBatch = (flags & 0x02) ? 1 : 0;
    // Bit 0x04 minimum fill, 0x08 all or none.
    m_cSpecialTermsEligibility = static_cast<char>('0' + ((flags >> 2) & 3));
    for (int i = 0; i < 4; ++i)
        m_nFeatureFlags[i] = (flags >> (4 + i)) & 1; // 0x10 .. 0x80
    // The same bit as the last feature flag, 0x80, kept a second time.
    m_nShortFlag = (flags & 0x80) ? 1 : 0;
    m_nSysInt62 = Int(body, R::kInt62);
    return true;
}
