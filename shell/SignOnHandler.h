#pragma once

// CSignOnHandler: the protocol object behind the logon window. It builds the requests of the
// logon exchange (sign-on, dealer and report sign-on, system information, local-database
// update, 1110, user information and the id list), reads the host's replies and the reference
// data it streams during a logon, and writes what they carry into the currency-derivatives
// session record and the local database. It keeps the last error (code and text) for the logon
// window. It has no window: the logon window calls it on the GUI thread.
//
// What it does outside itself (posting requests, opening databases, telling the main frame)
// goes through the virtual outlets below, which act on the application data; tests replace them.
//
// Replies come as the network windows deliver them: the header in local byte order, the body as
// the host sent it (most significant byte first). Every reply is checked against its length
// before a field is read; a short one, or one whose count runs past its end or past the slots
// it fills, is refused with a line in the application log and changes nothing.

#include "localdb/SecurityRecords.h"
#include "platform/win/Win.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class CSignOnHandler {
public:
    // The local error code of a failure of the work station itself.
    static constexpr int16_t kLocalError = -1;
    // The host's code for "the password must be changed".
    static constexpr int16_t kNewPasswordRequired = 16053;
    // Request sizes.
    static constexpr int kSignOnSize = 214;
    static constexpr int kSystemInfoSize = 218;
    static constexpr int kDbUpdateSize = 82;
    static constexpr int kUserInfoSize = 50;
    static constexpr int kIdListSize = 50;
    // Security updates of the logon stream are written this many to a transaction.
    static constexpr int kSecurityBatch = 1000;
    // The first sentence of a host text is looked for in this many characters.
    static constexpr int kSentenceScan = 78;

    CSignOnHandler();
    virtual ~CSignOnHandler() = default;
    CSignOnHandler(const CSignOnHandler&) = delete;
    CSignOnHandler& operator=(const CSignOnHandler&) = delete;

    // --- requests; each answers 1 when posted, else 0 ---
    // Sign-on 2300 with what the user typed: the password and the new password are sent as
    // typed (their first 8 characters), never replaced by a built-in one.
    int BuildSignOnRequest(const QString& userId, const QString& memberId, const QString& password,
                           const QString& newPassword);
    // Dealer sign-on 2310 on the interactive channel, or (report set) 1870 on the report channel.
    int SendDealerSignOn(int report, const QString& dealerId);
    int SendSystemInfoRequest();
    int SendDbUpdateRequest();
    int SendLogonDoneRequest(); // 1110
    int SendUserInfoRequest();  // 5133
    int SendIdListRequest();    // 5326

    // The request bytes, as posted (wire order), for the builders above.
    QByteArray MakeSignOnRequest(const QString& userId, const QString& memberId,
                                 const QString& password, const QString& newPassword) const;
    QByteArray MakeDealerSignOn(int report, const QString& dealerId) const;
    QByteArray MakeSystemInfoRequest(int32_t portfolioTime) const;
    QByteArray MakeDbUpdateRequest(const std::array<int32_t, 4>& times, bool newBatch) const;
    QByteArray MakeUserInfoRequest() const;
    QByteArray MakeIdListRequest() const;

    // --- replies ---
    // The reply dispatcher: 0 when the logon window should look at the last error (or, for
    // a control user, ask for a dealer id), non-zero for progress.
    int OnReply(QByteArrayView message);
    // The report channel's sign-on reply: 1 done, 0 error or a dealer id is wanted.
    int OnReportSignOnReply(QByteArrayView message);

    // The address check of request 1600: CRC-32 (reflected polynomial 0xEDB88320) of the text,
    // started from the seed, without inversion before or after.
    static uint32_t ComputeAddressCheck(QByteArrayView text, uint32_t seed);
    // The text before the first '.' within the first 78 characters, followed by one blank;
    // empty (null) when there is no such '.'.
    static QString CopyFirstSentence(QByteArrayView text);

    int16_t GetLastErrorCode() const { return m_nLastErrorCode; }
    const QByteArray& GetLastErrorText() const { return m_LastErrorText; }
    bool HasLastErrorText() const { return m_bHasErrorText; }
    void ClearLastErrorText() {
        m_LastErrorText.clear();
        m_bHasErrorText = false;
    }
    bool HasError() const { return m_nLastErrorCode > 0; }
    // Writes the security updates that wait for their batch (any other reply writes them
    // first, so the stream's order holds); the logon window calls it when the stream stops.
    void FlushSecurityUpdates();
    const QString& DealerId() const { return m_strDealerId; }
    int FullRefresh() const { return m_nFullRefresh; }

protected:
    // --- outlets: what the handler does outside itself ---
    // Posts a request (1224) to the currency-derivatives interactive window (sub-code 0) or
    // its report window (sub-code 2): 1 posted.
    virtual int PostRequest(const QByteArray& request, uint16_t subCode);
    // Opens the common and the individual database of the market in every thread: 1 done.
    virtual int OpenSessionDatabases();
    // Opens the market's individual database for the calling thread only: 1 done.
    virtual int OpenOwnIndividualDatabase();
    // Copies the backup of the common database over its working files: 1 done.
    virtual int RestoreCommonDatabase();
    // Sends (waiting) or posts a message to the main frame.
    virtual void SendToMainFrame(win::UINT message, win::WPARAM wParam);
    virtual void PostToMainFrame(win::UINT message, win::WPARAM wParam);
    // Posts logon completion (1226) to each broadcast network window that exists.
    virtual void PostToBroadcastWindows(win::UINT message, win::WPARAM wParam);
    // Hands a give-up reply to the host-transaction object.
    virtual void ForwardGiveUp(QByteArrayView message);
    // An error box over the main frame.
    virtual void ShowErrorBox(const QString& text);

private:
    int OnSignOnReply(QByteArrayView message);
    int OnDealerSignOnReply(QByteArrayView message);
    int OpenDatabasesAndAskSystemInfo();
    int OnSystemInfoReply(QByteArrayView message);
    int OnMarketStatusReply(QByteArrayView message);
    int ApplySystemInfo(QByteArrayView message, bool systemInfo);
    void UpdateSecuritiesStatus();
    int OnEntryList(QByteArrayView message);
    int OnEntryValues(QByteArrayView message);
    int OnUserInfo(QByteArrayView message);
    int OnIdList(QByteArrayView message);
    int OnDbUpdateEnd();

    // Reference data streamed during logon (SignOnRefresh.cpp); 0 when the message was
    // refused (too short, or a count past its end) or the database refused a record.
    int ApplySecurityUpdate(QByteArrayView message);
    int ApplySecurityStatus(QByteArrayView message);
    int ApplyParticipantUpdate(QByteArrayView message);
    int ApplyInstrumentUpdate(QByteArrayView message);
    int ApplySpreadUpdate(QByteArrayView message);
    int ApplyAssetUpdate(QByteArrayView message);
    int ApplyBcastMapUpdate(QByteArrayView message);

    void SetError(int16_t code, QByteArrayView text);
    void SetErrorFromReply(QByteArrayView message);
    void SetStatusText(const QByteArray& text);
    // Logs a refused reply: its code and why.
    static void LogRefused(int code, const char* why);

    QByteArray m_LastErrorText;
    bool m_bHasErrorText = false;
    int16_t m_nLastErrorCode = 0;
    QString m_strDealerId;
    int m_nFullRefresh = 0;
    // Security updates received and not written yet: the records and the messages they came in,
    // in the same order.
    std::vector<ContractRecord> m_PendingContracts;
    std::vector<QByteArray> m_PendingMessages;
};
