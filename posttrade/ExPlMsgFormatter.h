#pragma once

// CExPlMsgFormatter: the host traffic of the exercise and position-liquidation ("ExPl") windows
// and the local record of confirmed requests. Bound to the sheet it sends the requests and the
// two inquiries, turns the host's answers into the pages' texts, feeds the inquiry list row by
// row and asks for further pages. Without a sheet (the message formatter's own instance) it
// writes the message-area lines of an answer and keeps the stored requests up to date.
//
// Answers are applied once whatever their order: a confirmation already stored (a replay)
// stores nothing more, one older than the stored current version is kept as history, and a
// cancelled request is never re-opened. The sheet's instance takes only the answers to the
// request or inquiry it sent last.

#include "localdb/MessageRecords.h"
#include "localdb/SecurityRecords.h"
#include "posttrade/ExPlCriteria.h"
#include "responses/ExPlMessages.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSet>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>

class CExPlSheetLink;
struct ExPlListRecord;

class CExPlMsgFormatter {
public:
    CExPlMsgFormatter() = default;
    explicit CExPlMsgFormatter(CExPlSheetLink* sheet) : m_pSheet(sheet) {}
    virtual ~CExPlMsgFormatter() = default;

    // Where requests go; by default the currency-derivatives market's interactive network
    // window (message 1224, sub-code 0). Answers non-zero when the request was handed over.
    using Post = std::function<int(const void* data, int length)>;
    void SetPost(Post post) { m_fnPost = std::move(post); }

    // --- requests ---
    // code: 4000, 4005 or 4008; token: an explicit contract token (the offline entry) or 0 (the
    // sheet's contract).
    int SendExPlRequest(ExPlCriteria criteria, int16_t code, int32_t token);
    int SendOutstandingInquiry(const ExPlCriteria& criteria);
    int SendActivityInquiry(const ExPlCriteria& criteria);

    // --- answers to the pages ---
    // Every host message a page receives: 1 when its error code is 0. text: the page's message
    // line (unchanged when the answer gives none).
    int ProcessReply(QByteArrayView message, ExPlCriteria& criteria, QString& text);
    QString TakeStatusText();

    // --- stored requests (accepted confirmations) ---
    int AddConfirmedRecord(const ExPlRequest& response);     // 4002
    int ReplaceModifiedRecord(const ExPlRequest& response);  // 4007
    int ReplaceCancelledRecord(const ExPlRequest& response); // 4010

    // --- message-area lines (the message formatter's instance) ---
    // The lines of an answer of 160 bytes or more (4001 ... 4010) after the prefix the message
    // formatter wrote on line 1; false for another code or a shorter message (nothing written).
    bool FormatMessageArea(QByteArrayView message, MessageRecord& record);
    void FormatEntryRequested(const ExPlRequest& m, MessageRecord& record);
    void FormatEntryConfirmation(const ExPlRequest& m, MessageRecord& record);
    void FormatModifyRequested(const ExPlRequest& m, MessageRecord& record);
    void FormatModifyConfirmation(const ExPlRequest& m, MessageRecord& record);
    void FormatCancelRequested(const ExPlRequest& m, MessageRecord& record);
    void FormatCancelConfirmation(const ExPlRequest& m, MessageRecord& record);

    // The entry page's refusal text and the message area's reason text of an error code; the
    // reason names the item.
    static QByteArray RefusalText(int16_t errorCode, int16_t reason);
    static QByteArray GetRejectReasonText(int16_t errorCode, int16_t reason);
    static QByteArray AppendItemName(int16_t reason);

    // The host did not answer in time: nothing is awaited any longer (a late answer is dropped)
    // and no further page is asked for.
    void GiveUpWait();

    // What the paging keeps (read by the tests and the inquiry page).
    bool InquiryPending() const { return m_bInquiryPending; }
    int RowCount() const { return m_nRowCount; }
    double TotalQuantity() const { return m_dTotalQuantity; }
    int32_t FirstKey() const { return m_nFirstKey; }
    int32_t LastKey() const { return m_nLastKey; }

    // Set by every request sent: 1 when it named another trading member than the user's own.
    // The requests are sent on the GUI thread, the confirmations stored on the message server's.
    static std::atomic<int> s_enteredForOtherMember;

private:
    static const char* SharedRefusalText(int16_t errorCode);
    template <class Inquiry>
    int SendPagedInquiry(Inquiry& m, const ExPlCriteria& criteria, int16_t reply);
    QString BuildRefusalText(const MessageHeader& header, QByteArrayView message,
                             ExPlCriteria& criteria);
    void ApplyRefusalControls(int16_t errorCode, const ExPlCriteria& criteria);
    QString ProcessOutstandingReply(QByteArrayView message, ExPlCriteria& criteria);
    QString ProcessActivityReply(QByteArrayView message, ExPlCriteria& criteria);
    QString BuildConfirmationText(const ExPlRequest& m);
    void RequestNextPage(ExPlCriteria& criteria);
    // Whether the sheet's instance waits for this answer; a final answer ends the wait.
    bool Awaited(const MessageHeader& header, QByteArrayView message);
    // A refused inquiry reply: the wait ends with the text.
    QString RefuseReply();
    void EndWait();
    void Enable(bool enable, int first, int last);

    ExPlRecord BuildDbRecord(const ExPlRequest& response) const;
    int ReplaceRecord(const ExPlRequest& response, int16_t status);

    void FillMessageFields(const ExPlRequest& m, MessageRecord& record) const;
    void BuildRequestLines(const ExPlRequest& m, MessageRecord& record) const;
    // The outcome on line 2 and, for a refusal, the reason on line 3.
    void FinishConfirmation(const ExPlRequest& m, MessageRecord& record, QByteArrayView accepted);
    int Send(const void* data, int length);

    QString m_strStatus;
    CExPlSheetLink* m_pSheet = nullptr;
    bool m_bInquiryPending = false;
    int m_nRowCount = 0;
    double m_dTotalQuantity = 0;
    int32_t m_nFirstKey = 0;
    int32_t m_nLastKey = 0;
    ContractRecord m_Contract{};
    Post m_fnPost;
    // What the sheet's instance waits for: the inquiry reply's code, or the request's code and
    // (once known) its number.
    int16_t m_nAwaitedReply = 0;
    int16_t m_nAwaitedRequest = 0;
    double m_dAwaitedNumber = 0;
    // The inquiry pages taken since the first page was asked for.
    QSet<QByteArray> m_InquiryPages;
};
