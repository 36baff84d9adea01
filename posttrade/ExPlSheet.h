#pragma once

// CExPlSheet: the two-page window in which a user lists and maintains exercise and
// position-liquidation requests: the inquiry page first, the entry page second, one shown at a
// time. The sheet owns what both pages share (the criteria, the contract the last check found,
// one record handler and one validator), switches between the pages, waits for the host with
// the mouse captured and the wait cursor, and routes control changes and list rows to the page
// that is shown.
//
// The pages are made through hooks that their subsystem installs; until then each is a page
// that says it is not available.

#include "controls/PropertySheet.h"
#include "posttrade/ExPlCriteria.h"
#include "posttrade/ExPlSheetLink.h"
#include "services/AwaitedReply.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class CExPlMsgFormatter;
class CExPlSheet;
class CExPlValidator;
class QLabel;
struct ExPlListRecord;

// A page of the sheet: its message line; what a page does not take defaults to nothing.
class CExPlSheetPage : public CPropertyPage {
    Q_OBJECT
public:
    CExPlSheetPage(int templateId, const QString& caption);

    virtual void EnableControlRange(bool /*enable*/, int /*first*/, int /*last*/) {}
    // The page's message line.
    virtual void SetMessageText(const QString& text);
    QString MessageText() const;

    // The inquiry page: one list row, reloading from the sheet's criteria (and fetching), the
    // local-view flag, and the line handed over for modification with the entry time (host
    // time) of its request.
    virtual void FormatListLine(const ExPlListRecord* /*record*/) {}
    virtual void LoadFromSheet() {}
    virtual bool IsLocalView() const { return false; }
    virtual QByteArray SelectedLine() const { return {}; }
    virtual int32_t SelectedEntryTime() const { return 0; }
    // The entry page: a modification of the selected line or a new request made ready; 0 when
    // it refuses, with its message to take.
    virtual int PrepareModify() { return 0; }
    virtual int PrepareNew() { return 0; }
    virtual QString TakeMessage();

protected:
    CExPlSheet* Sheet() const;

private:
    QLabel* m_pMessage;
};

class CExPlSheet : public CPropertySheet, public CExPlSheetLink {
    Q_OBJECT
public:
    static constexpr int kInquiryPage = 0;
    static constexpr int kEntryPage = 1;
    static constexpr int kInquiryTemplate = 197;
    static constexpr int kEntryTemplate = 196;
    static constexpr int kInstrumentCombo = 1047;
    static constexpr int kExpiryEdit = 1042;
    static constexpr int kStrikeEdit = 1043;
    static constexpr int kOptionTypeCombo = 1044;
    // The time limit of a wait for the host: a timer of the page shown when the wait began.
    static constexpr int kHostWaitTimer = 1;

    using PageMaker = std::function<CExPlSheetPage*(CExPlSheet& sheet)>;
    // Installed at start-up on the GUI thread by the subsystem of the pages.
    static PageMaker s_fnMakeInquiryPage;
    static PageMaker s_fnMakeEntryPage;

    CExPlSheet(const QString& caption, QWidget* owner);
    ~CExPlSheet() override;

    // --- CExPlSheetLink ---
    void EndWait() override;
    void EnableControlRange(bool enable, int first, int last) override;
    void AddListRecord(const ExPlListRecord& record) override;
    void SetInquiryContract(const ExPlCriteria& criteria) override;
    ContractRecord& SelectedContract() override { return m_Contract; }

    CExPlMsgFormatter* GetRecordHandler() const { return m_pHandler.get(); }
    CExPlValidator* GetValidator() const { return m_pValidator.get(); }
    bool IsLocalView() const;
    QByteArray GetSelectedLine() const;
    int32_t GetSelectedEntryTime() const;
    ExPlCriteria& Criteria() { return m_Criteria; }
    int32_t& CriteriaToken() { return m_nCriteriaToken; }
    bool& Prepared() { return m_bPrepared; }
    const QString& Message() const { return m_strMessage; }
    void ClearMessage() { m_strMessage.clear(); }

    // The entry page made ready for a modification or a new request; on its refusal the
    // inquiry page shows again with the entry page's message. Non-zero when it is ready.
    int OpenEntryPage(bool modify);
    void ReturnToInquiry();
    // Centres the sheet on its owner.
    void PlaceSheet();
    // While a request is with the host: the mouse captured, the cursor, and "Sending Message To
    // Host. Please Wait." on the shown page. Answers whether a cursor was set before.
    bool BeginWait(Qt::CursorShape cursor);
    // Answers whether the wait had set a cursor (now set back).
    bool EndWaitCursor();
    bool IsWaiting() const { return m_bWaiting; }
    // A page's WM_TIMER: when the wait's time limit ran out, nothing is awaited any longer, the
    // wait ends and the page says that no reply came.
    void OnWaitTimer(win::UINT_PTR id);
    // A host message reached a page: a wait still running starts its time limit again (the
    // next page of a listing is asked for as each page comes).
    void HostMessageTaken();

    CExPlSheetPage* InquiryPage() const;
    CExPlSheetPage* EntryPage() const;

private:
    CExPlSheetPage* ShownPage() const;

    std::unique_ptr<CExPlMsgFormatter> m_pHandler;
    std::unique_ptr<CExPlValidator> m_pValidator;
    ExPlCriteria m_Criteria{};
    int32_t m_nCriteriaToken = 0;
    ContractRecord m_Contract{};
    QString m_strMessage;
    bool m_bPrepared = false;
    bool m_bWaiting = false;
    CAwaitedReply m_HostWait{kHostWaitTimer};
    win::HWND m_hWaitPage = 0; // the page whose timer runs the time limit
};

// Installs the sheet as the window of the exercise and position-liquidation command.
void InstallExPlSheet();
