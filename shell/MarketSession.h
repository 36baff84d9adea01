#pragma once

#include "localdb/UserStatusRecords.h"

#include <QByteArrayView>
#include <atomic>
#include <cstdint>

// The state of one market's logon: what the host's sign-on and system information replies
// said, and the session's flags. One record per market in the application data. It has no lock:
// the logon replies fill it before the main frame hears of the logon (a synchronous send), and
// the windows read it afterwards.
class CMarketSession {
public:
    // Body positions (after the 40-byte header) of the sign-on reply's fields.
    struct SignOnReply {
        static constexpr int kUserId = 0;
        static constexpr int kSlipText = 20;
        static constexpr int kMemberId = 50;
        static constexpr int kBranch = 56;
        static constexpr int kBatchEndTime = 62;
        static constexpr int kByte66 = 66;
        static constexpr int kText = 67;
        static constexpr int kUserType = 118;
        static constexpr int kMsgSeqMark = 120;
        static constexpr int kSignOnLetter = 142;
        static constexpr int kByte143 = 143;
        static constexpr int kFlags = 144;
        static constexpr int kMemberCategory = 146;
        static constexpr int kSignOnByte = 148;
        static constexpr int kTradingMemberName = 149;
        static constexpr int kBodySize = kTradingMemberName + 25;
    };
    // Body positions of the system information reply's fields.
    struct SystemInfoReply {
        static constexpr int kMarketStatus = 8; // eight shorts
        static constexpr int kChar24 = 24;
        static constexpr int kInt26 = 26;
        static constexpr int kTradingParams = 30; // nine shorts
        static constexpr int kScaledParam = 34;   // kept again times 1000
        static constexpr int kDefaultLot = 48;
        static constexpr int kDefaultTick = 52;
        static constexpr int kMaxGoodTillDays = 56;
        static constexpr int kFlags = 58;
        static constexpr int kInt62 = 62;
        static constexpr int kBodySize = kInt62 + 4;
    };

    struct SessionEntry {
        short nNumber;
        char szName[22];
        int nAmount;
    };

    static constexpr int kSessionEntries = 20;
    static constexpr int kMarketStatusWords = 13;
    static constexpr int kTradingParamWords = 9;
    // The ninth trading parameter: the idle time-out in seconds (0: no lock).
    static constexpr int kIdleTimeoutParam = 8;

    CMarketSession();
    virtual ~CMarketSession() = default;

    // Back to the state before a logon: logged-on 0, the reply fields cleared.
    void Reset();

    // Stores a sign-on reply (a whole message, numbers in wire order). False, and nothing
    // changed, when the message is shorter than the fields read.
    bool FillFromSignOnReply(QByteArrayView msg);
    // Stores a system information reply's fields. False, nothing changed, when too short.
    bool FillFromSystemInfo(QByteArrayView msg);

    short m_nSignOnFlags[4]{};
    char m_cSignOnLetter = 0;
    short m_nMemberCategory = 0;
    char m_cSignOnByte = 0;
    std::int32_t m_nHostSignOnTime = 0;
    char m_szExchangeDate[12]{};
    std::int32_t m_nUserId = 0;
    std::int32_t m_nUserIdCopy = 0;
    short m_nBranch = 0;
    std::int32_t m_nBatchEndTime = 0;
    char m_cByte66 = 0;
    char m_cByte143 = 0;
    std::uint64_t m_nMsgSeqMark = 0;
    char m_szText[51]{};
    char m_szSlipText[27]{};
    short m_nUserTypeCopy = 0;
    short m_nUserType = 0;
    double m_dLimitValues[2]{};
    char m_szMemberId[6]{};
    short m_nLimitShort = 0;
    int m_bAltSignOn = 0;
    short m_nShortFlag = 0;
    char m_szTradingMemberName[26]{};
    short m_nMarketStatus[kMarketStatusWords]{};
    std::int32_t m_nSysInt26 = 0;
    short m_nTradingParams[kTradingParamWords]{};
    std::int32_t m_nDefaultLot = 0; // the regular lot of a contract that names none
    // Bit 0x02 of the system information flags; also lets a regular-lot inquiry of the
    // outstanding orders take special-terms orders.
    short m_nSecondBatch = 0;
    std::int32_t m_nSysInt62 = 0;
    char m_cSysChar24 = 0;
    short m_nDownloadParts = 0;
    std::int32_t m_nClockOffset = 0;
    // Read by the network threads while the logon flows write them: atomic.
    std::atomic<int> m_bLoggedOn{0};
    int m_bSignOnPending = 0;
    std::atomic<int> m_bDownloadComplete{0};
    SessionEntry m_Entries[kSessionEntries]{};
    short m_nLogonKind = 0;
    std::int32_t m_nAltUserId = 0;
    char m_SignOnCopy[10]{};
    short m_nFeatureFlags[4]{};
    short m_nScaledParam = 0;
    std::int32_t m_nFurtherInts[2]{};
    double m_dMarketPriceProtection = 0;

    // --- the logon exchange ---
    // The market status of the system-information reply: normal, odd lot, spot, auction.
    short m_nTradingStatus[4]{};
    // The seconds between the market watch's quote refreshes (system information).
    short m_nMwRefreshSeconds = 0;
    // The seconds a snap quote stays shown; 0 when never set.
    short m_nSnapQuoteSeconds = 0;
    // The dealer a control user signed on for, as a number.
    std::int32_t m_nDealerId = 0;
    // The member id the sign-on request named.
    char m_szLogonMemberId[6]{};
    // A salted digest of the password of the logon; never the password itself.
    PasswordVerifier m_PasswordVerifier{};
    // --- the message area ---
    // 0 from the message-area download request on, 1 once the market's download has ended:
    // written by the message server (GUI thread) and the reply relay's thread, read by both.
    std::atomic<int> m_bMessageAreaReady{0};

    // --- what the order checks read of the market, from the system information reply ---
    // The tick size (units of 1e-7) of a contract that names none; the special-terms
    // eligibility ('0' none, '1' minimum fill, '2' all or none, '3' both); the most days a
    // good-till order may run; the least disclosed quantity, as a percentage of the order's
    // quantity (no reply gives it: 0 leaves the disclosed-quantity floor to the host).
    std::int32_t m_nDefaultTick = 0;
    char m_cSpecialTermsEligibility = 0;
    short m_nMaxGoodTillDays = 0;
    short m_nDisclosedPercent = 0;

    // --- what the order and trade inquiries read of the logon ---
    // Non-zero sends the inquiries to the host (1 and 2 their paging too); the sign-on gives it
    // to control users only.
    short m_nHostInquiry = 0;
    // Non-zero lets a corporate manager's inquiry about another branch or user go to the host.
    short m_nInquiryScope = 0;
};
