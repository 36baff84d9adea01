#pragma once

// CGiveUpTrdDlg: "Give up Trades" (template 183), the trades other trading members gave up to
// this member. The user views the pending, approved or rejected ones (by side and
// participant), approves or rejects the selected rows or all pending trades at once, uploads
// approvals from a file, saves and prints the list. It is the window of kind 23 while it runs:
// the host's confirmations and request states of its requests, the market-status broadcasts
// and the send invitations reach it.
//
// It takes the answers to its own requests only, each once: a confirmation or refusal of a
// trade it did not ask about (or asked about and was answered already) changes nothing. An
// upload ends when every request it sent was answered, in whatever order the answers come.

#include "platform/win/MsgTarget.h"
#include "posttrade/GiveUpTrdData.h"
#include "services/AwaitedReply.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

class CGiveUpTrdDlg : public QDialog, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 183;
    // Control ids.
    static constexpr int kIdReject = 101;
    static constexpr int kIdApprove = 102;
    static constexpr int kIdApproveAll = 103;
    static constexpr int kIdPrint = 105;
    static constexpr int kIdExit = 106;
    static constexpr int kIdPending = 109;
    static constexpr int kIdRejected = 110;
    static constexpr int kIdApproved = 111;
    static constexpr int kIdParticipant = 112;
    static constexpr int kIdBuySell = 113;
    static constexpr int kIdRefresh = 116;
    static constexpr int kIdSave = 117;
    static constexpr int kIdSaveAll = 118;
    static constexpr int kIdStatus = 511;
    static constexpr int kIdList = 1091;
    static constexpr int kIdFileName = 1103;
    static constexpr int kIdBrowse = 1104;
    static constexpr int kIdUpload = 1105;
    // The time limit of the wait for the host's answer to an approval or a rejection.
    static constexpr int kHostWaitTimer = 1;

    // The file dialogs of Save, Save All and "....": the chosen file, or an empty text when
    // cancelled (tests put their own in).
    using FileChooser = std::function<QString(QWidget* parent, const QString& folder)>;
    static FileChooser s_fnChooseSaveFile;
    static FileChooser s_fnChooseUploadFile;

    // Approve-all-sent: set by Approve All for the whole run, so that each of Approve and
    // Reject then takes two clicks, until the host or the market says it is over.
    static bool s_bApproveAllSent;
    // The list's sort direction, kept from one opening to the next.
    static bool s_bSortAscending;

    explicit CGiveUpTrdDlg(QWidget* parent = nullptr);
    ~CGiveUpTrdDlg() override;

    // Sets the dialog up for a run (exec does it first).
    void OnInitDialog();
    int exec() override;

    // The buttons and fields.
    void OnRefresh();
    void OnExit();
    void OnPrint();
    void OnSave();
    void OnSaveAll();
    void ApproveOrReject(int button);
    void OnApproveAll();
    void OnPendingTrades();
    void OnApprovedTrades();
    void OnRejectedTrades();
    void OnBuySellChange();
    void UpdateActionButtons();
    void OnBrowse();
    void OnUpload();
    void OnParticipantUpdate();
    void OnHeaderClick(int column);

    // Writes the save file of the selection (or of every trade); false when nothing was
    // written.
    bool SaveRowsToFile(const QString& path, bool all);
    static QString FormatPrintLine(const GiveUpTradeRow& row);
    static int CompareRows(const GiveUpTradeRow& a, const GiveUpTradeRow& b, int column);

    // "GvUpPath" and "GvUpUploadPath".
    void LoadPaths();
    void SavePaths();

    QString StatusText() const;
    QTreeWidget* List() const { return m_pList; }
    const GiveUpRowArray& Rows() const { return m_Rows; }
    CGiveUpTrdData& Data() { return m_Data; }
    bool UploadInProgress() const { return m_bUploadInProgress; }
    const QString& SaveFolder() const { return m_strSaveFolder; }
    const QString& SaveAllFolder() const { return m_strSaveAllFolder; }
    const QString& UploadFolder() const { return m_strUploadFolder; }

protected:
    void reject() override;

private:
    // A request this dialog sent whose answer it waits for.
    struct SentRequest {
        int32_t tradeNumber;
        double orderNumber;
        int16_t buySell;
        bool upload;
        QByteArray line; // the upload line it came from
    };

    void BuildControls();
    void FillList();
    void SizeColumns(bool widenOnly = false);
    void Reload(char status);
    void ChangeView(char status);
    GiveUpFilter CurrentFilter() const;
    void ProcessUploadFile();
    // Anything the dialog says ends its wait for the host; AwaitHost says it waits, until an
    // answer or the time limit.
    void SetStatus(const QString& text);
    void AwaitHost(std::int16_t replyCode);
    void EnableActions(bool enable);
    void EnableUpload(bool enable);
    // Sends one stored trade's request and remembers it; false when it could be neither
    // posted nor queued (its request mark is then taken back and the user told).
    bool SendRequest(const GiveUpRecord& record, int16_t code, const QByteArray* uploadLine);
    win::LRESULT OnHostMessage(win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT OnInvitation();
    void OnAnswer(QByteArrayView message);
    // The sent request the answer names, taken off the list; false when there is none.
    bool TakeSent(int32_t tradeNumber, double orderNumber, SentRequest* out);
    void EndUploadWhenAnswered();

    CGiveUpTrdData m_Data;
    GiveUpRowArray m_Rows;
    GiveUpFilter m_Filter;
    std::vector<SentRequest> m_Sent;
    CAwaitedReply m_HostWait{kHostWaitTimer};

    QRadioButton* m_pPending;
    QRadioButton* m_pApproved;
    QRadioButton* m_pRejected;
    QComboBox* m_pBuySell;
    QLineEdit* m_pParticipant;
    QTreeWidget* m_pList;
    QPushButton* m_pApprove;
    QPushButton* m_pApproveAll;
    QPushButton* m_pReject;
    QPushButton* m_pRefresh;
    QPushButton* m_pPrint;
    QPushButton* m_pExit;
    QPushButton* m_pSave;
    QPushButton* m_pSaveAll;
    QLineEdit* m_pFileName;
    QPushButton* m_pBrowse;
    QPushButton* m_pUpload;
    QLabel* m_pStatus;

    bool m_bRejectedView = false;
    bool m_bApprovedView = false;
    bool m_bApproveAllClicked = false;
    int m_nApproveClicks = 0;
    int m_nRejectClicks = 0;
    bool m_bUploadInProgress = false;
    int m_nSortedColumn = 0;
    bool m_bEditingParticipant = false;
    QString m_strSaveFolder;
    QString m_strSaveAllFolder;
    QString m_strUploadFolder;
};
