#pragma once

// What the user and the branch order value limit pages share: the four rows of limits (futures
// and options, buy and sell) with their new-limit edits and Unlimited boxes, the market choice,
// the status line, the limit file upload with its three controls, the print of the shown
// limits, and the routing of the host's messages (to the upload while it runs).

#include "controls/PropertySheet.h"
#include "limits/LimitUpload.h"
#include "platform/win/MsgTarget.h"
#include "services/AwaitedReply.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CValueLimitPage : public CPropertyPage, public win::CMsgTarget, public CLimitUpload::Site {
    Q_OBJECT
public:
    // Controls both pages share.
    static constexpr int kIdCM = 1096;
    static constexpr int kIdCD = 1097;
    static constexpr int kIdStatus = 1035;
    static constexpr int kIdPrint = 1092;
    static constexpr int kIdFile = 1168;
    static constexpr int kIdBrowse = 1169;
    static constexpr int kIdUpload = 1170;
    static constexpr int kNewLimitIds[4] = {1102, 1106, 1110, 1114};
    static constexpr int kUnlimitedIds[4] = {1103, 1107, 1111, 1115};
    static constexpr int kSetIds[4] = {1104, 1108, 1112, 1116};
    static constexpr int kUsedIds[4] = {1105, 1109, 1113, 1117};
    static constexpr char kNotForCM[] = "Not available for CM";
    static constexpr char kListTooLong[] = "List too long";
    static constexpr char kFaultyReply[] = "Error in response - Please Try Again ";
    static constexpr int kAnswerTimer = 1;
    // The time limit of the wait for the host's answer to a list, view or modification.
    static constexpr int kHostWaitTimer = 2;

    // The file dialog of "...": the chosen path, empty when cancelled (tests put their own in).
    using FileChooser = std::function<QString(QWidget* parent)>;
    static FileChooser s_fnChooseUploadFile;

    ~CValueLimitPage() override;

    void OnInitDialog() override;

    // --- what the user does ---
    void OnChooseCD();
    void OnChooseCM();
    void OnOk();
    void OnModify();
    void OnPrint();
    void OnBrowse();
    void OnUploadButton();
    void OnUnlimited(int row);
    void OnNewLimitEdited(int row);
    void OnListChanged();
    bool OnSetActive() override;

    int Market() const { return m_nMarket; }
    int ModifyState() const { return m_nModifyState; }
    QString StatusText() const;
    CLimitUpload& Upload() { return m_Upload; }
    QComboBox* List() const { return m_pList; }
    QLineEdit* NewLimit(int row) const { return m_Rows[size_t(row)].newLimit; }
    QCheckBox* Unlimited(int row) const { return m_Rows[size_t(row)].unlimited; }
    QString CellText(int id) const;
    // The lines the page prints (the empty column header first).
    QStringList PrintBody() const;

    // --- CLimitUpload::Site ---
    void PostNextLine() override;
    void SetUploadStatus(const QString& text) override { SetStatus(text); }
    void StartAnswerTimer() override;
    void StopAnswerTimer() override;
    void UploadEnded() override;

    // What a page lays out and how it differs.
    struct Row {
        QLineEdit* newLimit = nullptr;
        QCheckBox* unlimited = nullptr;
        QLineEdit* set = nullptr;
        QLineEdit* used = nullptr;
        QLineEdit* branchSet = nullptr;
        QLineEdit* branchUsed = nullptr;
        QLabel* label = nullptr;
    };
    struct Layout {
        int templateId;
        const char* caption;
        int kind;
        CLimitUpload::Kind upload;
        const char* listLabel; // beside the id list
        int listId;
        int okId;
        const char* okText;
        int modifyId;
        const char* groupTitle;
        const char* rowLabels[4];
        bool branchColumns;
        int futuresBoxId;
        int optionsBoxId;
        int optionLabelIds[2];
        std::vector<std::pair<int, const char*>> identity; // read-only fields, id and label
        std::vector<int> uploadSaved; // controls whose state the upload saves and disables
        const char* printTitle;
        int dashes;
    };

protected:
    explicit CValueLimitPage(const Layout& layout);

    // The page's own parts.
    virtual bool IsManager() const = 0;
    virtual bool CDOpen() const = 0;
    virtual bool CMOpen() const = 0;
    virtual void MakeRequest() = 0;
    virtual void DropRequest() = 0;
    virtual bool HasRequest() const = 0;
    // Asks for the list (manager) or lists the dealer's own id.
    virtual void RequestList() = 0;
    // Asks for the id's limits and waits for them.
    virtual void SendView(int32_t id) = 0;
    // A host message while no upload runs (header in local order).
    virtual void OnReply(QByteArrayView message) = 0;
    // Modify: the new set limits into the request object and sent, or a refusal shown.
    virtual void Modify() = 0;
    virtual QString PrintIdentityLine() const = 0;

    // Anything the page says ends its wait for the host; AwaitHost says it waits, until an
    // answer or the time limit.
    void SetStatus(const QString& text);
    void AwaitHost(std::int16_t replyCode);
    void Enable(int id, bool enable);
    void EnableUploadControls(bool enable);
    void EnableNewLimits(bool enable);
    void ClearShown();
    // Adds listed ids as the host sends them: an id is left out when an item already listed
    // begins with its text (searched only when the list held items before).
    void AddListIds(const std::vector<int32_t>& ids);
    // Shows a row's amounts and sets its Unlimited box from the user (or branch) set limit.
    void ShowRow(int row, double set, double used, double branchSet, double branchUsed);
    void SetIdentity(int index, const QString& text);
    // The row's new set limit: -1.0 for Unlimited, the typed lakhs, else the current one. False
    // for a typed text that is no number: the page then says so with the row's edit focused
    // (nothing may go out for it).
    bool NewSetLimit(int row, double current, double& value);
    bool Waiting() const { return m_Upload.IsRunning(); }
    // A list request went out; its answer is taken once (another window's list is not).
    void ListAsked() { ++m_nListsAwaited; }
    bool TakeListAnswer();

    int m_nMarket = 1;
    int m_nModifyState = 0;
    QComboBox* m_pList;
    QPushButton* m_pOk;
    QPushButton* m_pModify;
    QPushButton* m_pPrint;
    std::vector<Row> m_Rows;
    std::vector<QLineEdit*> m_Identity;

private:
    win::LRESULT OnHostMessage(win::WPARAM wParam, win::LPARAM lParam);
    void ChooseMarket(int market);
    void MarketReset();

    Layout m_Layout;
    CLimitUpload m_Upload;
    int m_nSlot = -1;
    QRadioButton* m_pCM;
    QRadioButton* m_pCD;
    QGroupBox* m_pFutures;
    QGroupBox* m_pOptions;
    QLabel* m_pStatus;
    QLineEdit* m_pFile;
    QPushButton* m_pBrowse;
    QPushButton* m_pUploadButton;
    std::map<int, bool> m_SavedEnabled;
    int m_nListsAwaited = 0;
    CAwaitedReply m_HostWait{kHostWaitTimer};
};
