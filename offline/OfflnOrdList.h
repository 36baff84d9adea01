#pragma once

// COfflnOrdList: the list page of the offline order sheet. It shows the orders of one offline
// order file, loads, saves, adds, modifies and deletes them, and sends the selected ones to the
// host one at a time: each order waits for the acknowledgement of the one before it (or its
// refusal, or its time-out) and then for the host's delay. It is the window of kind 26, so the
// host's acknowledgements and the delay reply reach it as message 1225.

#include "controls/PropertySheet.h"
#include "offline/OfflineOrderFile.h"
#include "platform/win/MsgTarget.h"
#include "responses/OrderEntryRecord.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class COfflnOrd;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace offline {
// The page's controls.
namespace ctl {
inline constexpr int kNormal = 1175, kSpread = 1176, kConvertFile = 1189, kBrowse = 1118,
                     kGenerate = 1170, kList = 1104, kLoad = 1106, kAdd = 1018, kModify = 1092,
                     kDelete = 1024, kSave = 3, kSelectAll = 1087, kSend = 1105, kExit = 1091,
                     kCM = 1096, kFO = 1097, kMessage = 1035, kExplanation = 1120, kProgress = 1086,
                     kPercent = 1089;
}
// The send step (a command the page posts to itself), the pacing timer and the timer that
// gives up on an acknowledgement.
inline constexpr int kSendStep = 1025;
inline constexpr int kPacingTimer = 10000;
inline constexpr int kAckTimer = 10001;
inline constexpr int kAckTimeoutMs = 30000;
// The list kinds.
inline constexpr int kNormalList = 0, kSpreadList = 1;
} // namespace offline

class COfflnOrdList : public CPropertyPage, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 181;

    explicit COfflnOrdList(COfflnOrd* sheet);
    ~COfflnOrdList() override;

    void OnInitDialog() override;

    // The edit pages' store operations: item -1 adds, else the order of that item is replaced.
    void StoreOrderEntry(OrderEntryRecord entry, int item);
    void StoreSpreadEntry(SpreadDetailsRecord entry, int item);
    void ClearModifyMark() { m_nModifyMark = 0; }

    // The sheet closes during a run: the engine's run ends here.
    void StopSending();

    // Asks for the file to load, save or convert: (save, start name) -> the chosen name, empty
    // for Cancel. A file dialog by default; tests answer it.
    static std::function<QString(bool save, const QString& start)> s_fnChooseFile;

    COfflnOrderFile* Engine() const { return m_pEngine.get(); }
    int MarketIndex() const { return m_nMarketIndex; }
    int ListKind() const { return m_nListKind; }
    QTreeWidget* List() const { return m_pList; }
    QString Message() const;
    QString Explanation() const;
    // The run's counters: orders taken, acknowledged, refused.
    int Placed() const { return m_nSendPos; }
    int Successful() const { return m_nSent; }
    int Failed() const { return m_nFailed; }

private:
    void Build();
    QPushButton* Button(int id) const;
    void SetMessage(const QString& text);
    void SetExplanation(const QString& text);
    void ClearLines();
    QString UserFileName(const char* file) const;
    void SetColumns(bool rebuilt);
    void AddRow(const OfflineOrderRow& row, int at = -1);
    void AddSpdRow(const SpdOfflineOrderRow& row, int at = -1);
    bool Spread() const { return m_nListKind == offline::kSpreadList; }
    void EnableListButtons();
    void NewEngine();

    // List maintenance.
    void OnLoad();
    void OnAdd();
    void OnModify();
    void OnDelete();
    void OnSave();
    void OnSelectAll();
    void OnListKind(int kind);
    void OnSegment(int market);
    void OnBrowse();
    void OnGenerate();
    void OnListClicked();

    // The run.
    void OnSend();
    void EnterSending();
    void LeaveSending();
    void SendStep();
    void StartPacing();
    win::LRESULT OnHostMessage(win::WPARAM wParam, win::LPARAM lParam);
    void OnTimer(int id);
    void SetRemark(int item, const QString& text);
    // The remark of the engine's last error: its code and its text.
    QString ErrorRemark() const;
    // An order whose wait timed out acknowledged after all: its row and the counters follow.
    void TakeLateAcknowledgement(bool confirmed);
    // The engine could not write a line's outcome (the host's order number when `confirmed`, else
    // its error mark) into the result file: the line and the outcome are shown on the page and in
    // a box, and a run stops, since what follows would go unrecorded as well.
    void TellUnwritten(bool confirmed);
    // "n Orders Placed : n Successful : n Failed".
    void ShowSummary();

    COfflnOrd* m_pSheet;
    std::unique_ptr<COfflnOrderFile> m_pEngine;
    int m_nMarketIndex = -1;
    std::vector<int> m_SendList;
    int m_nSendPos = 0;
    int m_nSent = 0;
    int m_nFailed = 0;
    int m_nListKind = offline::kNormalList;
    int m_nModifyMark = 0;
    OrderEntryRecord m_SavedEntry{};
    SpreadDetailsRecord m_SavedSpdEntry{};
    int m_nLastSentItem = -1;
    bool m_bSending = false;
    QString m_strPercent;

    std::map<int, QWidget*> m_Controls;
    QTreeWidget* m_pList = nullptr;
    QLabel* m_pMessage = nullptr;
    QLabel* m_pExplanation = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QLabel* m_pPercent = nullptr;
};
