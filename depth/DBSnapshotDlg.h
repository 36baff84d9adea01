#pragma once

// CDBSnapshotDlg: the modeless "DB SnapShot" dialog. Between a start and an end time of the day
// it writes, at a fixed interval, the market-by-price figures the local database holds for the
// chosen contracts and assets (or for all) as rows of the day's CSV files (CDbSnapshotRun). Its
// settings are kept in the user value "DBSnapShot"; its "Selected Security List" is filled by a
// search of the local database and by dragging rows across, and kept in the security list file.
// States: idle, waiting for the start (timer 1000), running (timer 2000).

#include "controls/ContractSelDlg.h"
#include "controls/GDropTarget.h"
#include "depth/DbSnapshotRun.h"
#include "depth/SecurityListFile.h"
#include "platform/win/MsgTarget.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;
class QTreeWidget;
class QTreeWidgetItem;

class CDBSnapshotDlg : public CContractSelDlg, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 102;
    enum Id {
        IdStart = 1,
        IdExit = 2,
        IdSecurityFile = 1004,
        IdBrowseSecurityFile = 1005,
        IdCMPath = 1007,
        IdCDPath = 1009,
        IdSelectedOnly = 1010,
        IdSearch = 1016,
        IdAddAll = 1017,
        IdAdd = 1018,
        IdRemove = 1019,
        IdOverwrite = 1021,
        IdAppend = 1022,
        IdRemoveAll = 1023,
        IdBrowseCMPath = 1024,
        IdBrowseCDPath = 1025,
        IdSaveFile = 1026,
        IdStartTime = 1028,
        IdEndTime = 1029,
        IdInterval = 1030,
        IdSelectedList = 1031,
        IdStatus = 1035,
        IdSearchResults = 1057,
    };
    static constexpr int kWaitTimer = 1000;
    static constexpr int kSnapshotTimer = 2000;
    static constexpr const char* kSettingsName = "DBSnapShot";
    static constexpr const char* kCaption = "DB SnapShot";
    static constexpr const char* kSaveFailed = "Security File Not Saved";

    // The exchange clock (Unix seconds); the application's clock by default, tests step theirs.
    static std::function<int64_t()> s_fnNow;
    // The folder and file choosers; dialogs by default, tests answer them.
    static std::function<QString(QWidget* parent, const QString& title)> s_fnChooseFolder;
    static std::function<QString(QWidget* parent, const QString& current)> s_fnChooseFile;

    explicit CDBSnapshotDlg(QWidget* parent = nullptr);
    ~CDBSnapshotDlg() override;

    void OnInitDialog() override;
    void LoadSettings();
    void SaveSettings();
    // 1 when a start may go ahead, 0 after its message.
    int ValidateSettings();
    // "&Start" / "&Stop".
    void OnOK();
    void OnTimer(int id);
    int BeginSnapshots();
    void StopSnapshots();
    void TakeSnapshot();
    void EnableSettingsControls(bool enable);
    void EnableSelectionControls(bool enable);
    void SetStatusText(const QString& text);

    // --- the lists ---
    void OnSelectedOnly();
    void OnSearch();
    void OnAdd();
    void OnAddAll();
    void OnRemove();
    void OnRemoveAll();
    // A drag of the selected search results that ended at the global point given.
    void OnDragEnded(const QPoint& globalPos);

    // --- the security list file ---
    void SaveSecurityFile();
    int LoadSecurityFile(const QString& path);
    void OnSaveFile();
    void OnBrowseSecurityFile();
    void OnKillFocusSecurityFile();

    // --- reading the dialog ---
    bool Running() const { return m_bRunning; }
    bool Waiting() const { return m_bWaiting; }
    QString StatusText() const;
    QTreeWidget* SearchResults() const { return m_pResults; }
    QTreeWidget* SelectedList() const { return m_pSelected; }
    const CDbSnapshotRun& Run() const { return m_Run; }
    // The settings value as the dialog would write it.
    QString SettingsValue() const;

    // "E&xit", Escape and the title bar's close: hidden while a schedule is on, else closed.
    void reject() override;

protected:
    // A drag of the selected search results starts from the results list.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildTemplate();
    void BrowseFolder(QLineEdit* field, const char* title, QWidget* next);
    // Today's date at the picker's time, whole minutes (seconds for the interval).
    int64_t PickerTime(const QTimeEdit* picker) const;
    int IntervalSeconds() const;
    void TakeControls();
    void SearchAll();
    void SearchBySelection();
    void AddResultRow(const QStringList& cells, int32_t id, int bookIndex);
    void AddRows(const std::vector<QTreeWidgetItem*>& rows);
    std::vector<SecurityListRow> SelectedRows() const;
    int GetInstrumentClass() const;
    void UpdateListButtons(bool enable);

    QTimeEdit *m_pStart = nullptr, *m_pEnd = nullptr, *m_pInterval = nullptr;
    QLineEdit *m_pSecurityFile = nullptr, *m_pCMPath = nullptr, *m_pCDPath = nullptr;
    QRadioButton *m_pAppend = nullptr, *m_pOverwrite = nullptr;
    QCheckBox* m_pSelectedOnly = nullptr;
    QTreeWidget *m_pResults = nullptr, *m_pSelected = nullptr;
    QPushButton *m_pStartButton = nullptr, *m_pSearch = nullptr, *m_pAdd = nullptr,
                *m_pAddAll = nullptr, *m_pRemove = nullptr, *m_pRemoveAll = nullptr,
                *m_pSaveFile = nullptr;
    QLabel* m_pStatus = nullptr;

    int m_bSelectedOnly = 0;
    int m_bOverwrite = 1;
    int m_bRunning = 0;
    int m_bWaiting = 0;
    int m_bSettingsChanged = 0;
    QString m_strSecurityFile, m_strCMPath, m_strCDPath;
    int64_t m_tStart = 0, m_tEnd = 0;
    int m_nInterval = 0;
    QPoint m_DragFrom;
    int64_t m_tToday = 0; // the exchange midnight of the day the dialog opened
    CDbSnapshotRun m_Run;
    CGDropTarget m_dropTarget;
};

// Installs the dialog's maker for the snapshot command.
void InstallDbSnapshotDialog();
