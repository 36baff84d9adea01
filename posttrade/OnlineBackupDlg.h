#pragma once

// COnlineBackupDlg: the modeless "OnLineBackUp" dialog of command 7017. It gathers the user's
// choices into the criteria and the five category options of a backup run, runs a fresh
// COnlineBackupWriter once (OK) or on every tick of its timer (Start/Stop), shows the run's
// result on its status line and keeps the choices in the user's "OnlBkp*" values. With no
// market logged on it serves any user of the machine whose id and password are typed.

#include "controls/ContractSelDlg.h"
#include "posttrade/OnlineBackupWriter.h"

#include <QString>

#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimeEdit;

class COnlineBackupDlg : public CContractSelDlg {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 199;
    // Control ids of the template (the contract fields are those of ContractCtl).
    enum Id {
        IdOk = 1,
        IdExit = 2,
        IdStartStop = 1035,
        IdClientAccount = 1091,
        IdDirectory = 1092,
        IdFormat = 1093,
        IdBrowse = 1094,
        IdParticipant = 1095,
        IdStartDate = 1085,
        IdEndDate = 1086,
        IdStartTime = 1089,
        IdEndTime = 1090,
        IdInterval = 1105,
        IdTimedBackup = 1106,
        IdBookType = 1169,
        IdCategories = 1170,
        IdLoginMarket = 1171,
        IdCategoryGroup = 1172,
        IdCategoryCheck = 1173,
        IdStatus = 1174,
        IdUserId = 1175,
        IdMemberId = 1176,
        IdBranchId = 1177,
        IdBranchLabel = 1178,
        IdOpenBuy = 1179,
        IdCloseBuy = 1180,
        IdOpenSell = 1181,
        IdCloseSell = 1183,
        IdOption1 = 1184,
        IdOption2 = 1185,
        IdAppendDate = 1186,
        IdStartNo = 1187,
        IdEndNo = 1188,
        IdFileName = 1189,
        IdParticipantLabel = 1192,
        // The password of the user typed while no market is logged on.
        IdPassword = 1196,
        IdPasswordLabel = 1197,
    };

    explicit COnlineBackupDlg(QWidget* parent = nullptr);
    ~COnlineBackupDlg() override;

    void OnInitDialog() override;
    void ResetToDefaults();
    void OnSelChangeMarketType();
    void OnSelChangeInstrumentBackup();
    void OnSelChangeCategory();
    void OnCategoryCheck();
    void OnOptionCheck1();
    void OnTimedBackupCheck();
    void OnStartStop();
    void OnTimer();
    void OnOK();
    void OnCancel();
    void CloseBackup();
    void SaveSettings();
    void ApplySavedSettings();

    QString StatusText() const;
    bool TimerRunning() const { return m_bTimerRunning; }
    // The timer's period in milliseconds, from the interval picker.
    int IntervalMs() const;
    const OnlineBackupCriteria& Criteria() const { return m_criteria; }
    const BackupCategoryOptions& Options(int category) const { return m_options[category]; }
    // The free-space query every new writer takes (tests put their own).
    void SetFreeSpaceQuery(COnlineBackupWriter::FreeSpaceQuery query) { m_freeSpace = query; }
    // The status text of a run's result; empty for the results that show none.
    static QString ResultText(int result);

protected:
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void BuildTemplate();
    void FillUserFields();
    void FillBookTypeCombo();
    void ShowCategoryPanel(int category);
    void LoadCategoryOptions(int category);
    void StoreSide(int id);
    int GetCurrentCategory();
    void TakeBackup(bool timed);
    bool PrepareCriteria(bool timed);
    bool CheckCriteria();
    // Before the timer starts: every chosen target is looked at. An existing one is deleted when
    // the user agrees; kept, it is added to only when this dialog filled it.
    bool CheckTargetsBeforeStart();
    bool CheckOfflineUser();
    void ReleaseResources();
    void SetStatusText(const QString& text);
    void SetCategoryItems();

    QCheckBox* Check(int id) const;
    QPushButton* Button(int id) const;

    int m_bTimerRunning = 0;
    int m_bTimedRun = 0;
    int m_nTimer = 0;
    // Per category, what a finished run left in its target: the path and the last second whose
    // records the file holds. A tick goes on from the second after; an empty path when no run
    // of this dialog is known to have filled the file (a tick then starts at the Start Date and
    // Start Time).
    struct FiledTarget {
        QString path;
        qint64 upTo = -1;
    };
    FiledTarget m_filed[BackupCategory::Count];
    QString m_strCategoryNames[BackupCategory::Count];
    int m_nLoginMarket = -1;
    int m_nCurrentCategory = 0;
    QString m_strDirectory;
    BackupOptionSet m_options;
    OnlineBackupCriteria m_criteria{};
    std::unique_ptr<COnlineBackupWriter> m_pWriter;
    QString m_strDataFolder;
    bool m_bOfflineDatabases = false; // the dialog opened the databases itself
    COnlineBackupWriter::FreeSpaceQuery m_freeSpace;

    QListWidget* m_pCategories = nullptr;
    QGroupBox* m_pCategoryGroup = nullptr;
    QLabel* m_pStatus = nullptr;
    QTimeEdit* m_pInterval = nullptr;
};

// Start-up wiring: the dialog as the window of the online backup command.
void InstallOnlineBackup();
