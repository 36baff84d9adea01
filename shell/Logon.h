#pragma once

// CLogon: the logon window (window kind 1), shown whenever no session is open. It takes the
// market, user id, member id, password and, when needed, a new password or a dealer id; checks
// them (CLogonForm); has its sign-on handler send the sign-on; waits for the host with a
// 30-second timer; shows progress and errors on its status line; and when the main frame has
// completed the logon records the session (a salted password digest, the logged-on word, the
// user and member ids in the settings).

#include "shell/ColourBlock.h"
#include "shell/LogonForm.h"
#include "shell/MDIChildView.h"
#include "shell/SignOnHandler.h"
#include "shell/UserTypes.h"

#include <QColor>
#include <QString>

#include <memory>

class CInteractiveNetworkWnd;
class CUploadProcessDlg;

class CLogon : public CMDIChildView {
    Q_OBJECT
public:
    // Button ids follow the fields.
    enum Control {
        kConfirmButton = 6,
        kCancelButton = 7,
        kUploadButton = 8,
        kReportButton = 9,
        kExitButton = 10,
        kInputs = 11,
    };
    // Labels: the captions of the fields are labels 4 to 9, the status line 10, the version 11.
    enum Label {
        kWelcomeLabel = 0,
        kTitleLabel = 1,
        kCaptionLabel = 4,
        kStatusLabel = 10,
        kVersionLabel = 11,
        kLabels = 13,
    };
    static constexpr win::UINT_PTR kLogonTimer = 100;
    static constexpr win::UINT kLogonTimeoutMs = 30000;

    // The handler is made here unless one is given (tests give one that records).
    explicit CLogon(std::unique_ptr<CSignOnHandler> handler = nullptr);
    ~CLogon() override;

    // The class by which frames make the logon window.
    static const ViewClass kLogonClass;

    CSignOnHandler& Handler() { return *m_pHandler; }
    const CLogonForm& Form() const { return m_Form; }
    QString StatusText() const;
    int MarketIndex() const { return m_nMarketIndex; }
    bool TimerRunning() const { return m_bTimerRunning; }
    bool FieldsLocked() const { return m_bFieldsLocked; }
    bool NewPasswordRequired() const { return m_bNewPasswordRequired; }
    bool LogonInProgress() const { return m_bLogonInProgress; }
    // How long the window waits for the host's first answer (tests shorten it).
    void SetLogonTimeout(win::UINT ms) { m_nTimeoutMs = ms; }

    // Entry points of the logon window's messages.
    void OnConfirm();
    // The "&Report" button: the same checks, then the user's reports are downloaded over a
    // report connection of the market (or, for a control user, his dealer named with 1870).
    void OnReport();
    bool ReportLogon() const { return m_bReportLogon; }
    void OnConnectTimeout();
    void OnLogonReply(win::WPARAM wParam, win::LPARAM lParam);
    // From the report window: a status line (sub-code 1: the download is over, the form is
    // reset first) and the report channel's sign-on reply.
    void OnReportStatusLine(win::WPARAM wParam, win::LPARAM lParam);
    void OnReportSignOnReply(win::WPARAM wParam, win::LPARAM lParam);
    void OnLogonComplete();
    void OnConnectionLost();
    void SetMarketIndex(int market) { m_nMarketIndex = market; }
    void ClearFirstField();
    // Cancel, Exit and Escape.
    void OnCancel();
    void OnExit();
    // Loads the master files of the configured drive into the common database, while no market
    // is logged on and no sign-on is outstanding.
    void OnUpload();
    CUploadProcessDlg& UploadDialog() { return *m_pUploadDlg; }
    void CloseView() override;

    // --- overrides of the view ---
    void SetDefaultPlacement() override;
    int GetWindowId() override { return MakeWindowId(); }
    int OnEnterKey(int index, win::LPARAM value) override;
    void OnInputKey(int index) override;
    int Submit() override;

protected:
    void OnSetFocus() override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void CreateControls();
    // Reads the form and checks it as a logon does (the common database opened first when
    // `openCommonDb`); false when the form stopped it.
    bool ReadAndCheck(bool openCommonDb);
    // The session's user type is a control user's, who names a dealer.
    bool DealerWanted() const;
    // The report connections of both markets reset and closed; then a new one for `market`.
    void OpenReportConnection(int market);
    void CloseReportConnections();
    void LayoutControls();
    void RefreshMarketList();
    QString FieldText(int field) const;
    void SetFieldText(int field, const QString& text);
    void EnableInputs(bool enable);
    // The status line: SetStatus tells what goes on, SetError a refusal or a failure.
    void SetStatus(const QString& text);
    void SetError(const QString& text);
    void ShowStatus(const QString& text, const QColor& colour);
    // The screen, its labels and their texts in the colours of its block.
    void ApplyColours();
    void StartTimer();
    void StopTimer();
    void ShowError(int16_t code, const QByteArray& text, bool hasText);
    void AskDealerId(bool hostSaid);
    void OnProgress(int code);
    // Gives up the logon under way: the session record and the form reset, the attempt's
    // databases closed, the window usable; false (nothing done) when the session is open or
    // the main frame is completing it.
    bool EndLogon();
    // What was typed for the attempt: forgotten when it ends, kept through a reset after which
    // the host's late answer may still complete it.
    enum class Typed { Forget, Keep };
    void ResetForm(Typed typed = Typed::Forget);
    void LoadPriceYieldMap();
    void RecordSession();

    std::unique_ptr<CSignOnHandler> m_pHandler;
    std::unique_ptr<CUploadProcessDlg> m_pUploadDlg;
    // What the last upload found of the four master files.
    bool m_bParticipantFound = false;
    bool m_bContractFound = false;
    bool m_bSpreadFound = false;
    bool m_bCombinationFound = false;
    bool m_bMasterFilesFound = false;
    CLogonForm m_Form;
    QString m_strUserId;
    QString m_strMemberId;
    QString m_strPassword;
    QString m_strNewPassword;
    QString m_strDealerId;
    QString m_strDefaultPassword;
    int m_nMarketIndex = 1;
    bool m_bTimerRunning = false;
    bool m_bFieldsLocked = false;
    bool m_bDealerStage = false;
    bool m_bReportLogon = false;
    std::unique_ptr<CInteractiveNetworkWnd> m_pReportLinks[kNumMarkets];
    bool m_bNewPasswordRequired = false;
    // From the sending of a sign-on until the logon ends either way.
    bool m_bLogonInProgress = false;
    // From the host's acceptance of the logon (1111) until the window records the session: the
    // main frame completes it meanwhile.
    bool m_bCompleting = false;
    win::UINT m_nTimeoutMs = kLogonTimeoutMs;
    // The logon screen's colours (BackGround, ForeGround), which the colour scheme writes.
    CColourBlock m_Colours{2};
};
