#pragma once

// COrderEntryDefaultDlg: "Order Entry Default" (template 165), what new orders of a market are
// preset with: the default quantity (regular lot, the market watch's or a fixed one), the market
// type, PRO or CLI with a default account, whether the defaults apply at all, the client-account
// warning, what of the previous order is kept, the COL order default and the self-trade
// prevention choice. Save stores the market's defaults record in the user's database, hands it
// to the order launcher and writes the user's values; Exit leaves a copy of the stored record in
// the user's database folder.

#include "localdb/OrderEntryRecords.h"
#include "platform/win/MsgTarget.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class COrderEntryDefaultDlg : public QDialog, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 165;
    // Control ids.
    static constexpr int kIdMktWatch = 1001;
    static constexpr int kIdRegLot = 1002;
    static constexpr int kIdMarketType = 1003;
    static constexpr int kIdProCli = 1022;
    static constexpr int kIdSave = 1027;
    static constexpr int kIdStatus = 1028;
    static constexpr int kIdAccount = 1030;
    static constexpr int kIdRemarks = 1031;
    static constexpr int kIdAccountLabel = 1032;
    static constexpr int kIdExit = 1084;
    static constexpr int kIdMarket = 1085;
    static constexpr int kIdEnable = 1107;
    static constexpr int kIdDisable = 1108;
    static constexpr int kIdAccountCheckWarning = 1109;
    static constexpr int kIdSaveAccount = 1135;
    static constexpr int kIdSaveParticipant = 1136;
    static constexpr int kIdDefaultQty = 1170;
    static constexpr int kIdQuantity = 1171;
    static constexpr int kIdCrossQuantity = 1176;
    static constexpr int kIdCrossDefaultQty = 1177;
    static constexpr int kIdColOrder = 1245;
    static constexpr int kIdCancelPassive = 1258;
    static constexpr int kIdCancelActive = 1259;

    static constexpr const char* kCaption = "Order Entry Default";
    static constexpr const char* kStored = " Default Values Stored  ";
    static constexpr const char* kNoChanges = "No changes to save";
    static constexpr const char* kEnterQty = "Please Enter Default Qty";
    static constexpr const char* kInvalidQty = "Please Enter Valid Default Qty";
    static constexpr const char* kEnterCrossQty = "Please Enter Qty for Currency Combination";
    static constexpr const char* kInvalidCrossQty =
        "Please Enter Valid Qty for Currency Combination";
    static constexpr const char* kNotInClientMaster =
        " Client is not in databse.Add through Client Master ";
    static constexpr const char* kNoBackup = "Can't Create Order Entry Default Detail Backup File";
    static constexpr const char* kBackupCaption = "Error ";

    explicit COrderEntryDefaultDlg(QWidget* parent = nullptr);

    // The markets logged on offered, the chosen one set up and the user's choices shown.
    void OnInitDialog();
    int exec() override;
    // Checks the choices, then stores what changed; the status line says how it went.
    void OnSave();
    // Ends the dialog and rewrites the backup file from the stored record.
    void OnExit();
    // Escape is Exit.
    void reject() override;

    int Market() const { return m_nMarket; }
    // The backup file of a market's record: "\defaultord<user id>.dat" in the user's database
    // folder.
    static QString BackupFileName(int market);

private:
    void BuildControls();
    // The choices of a market: its market types, the member's accounts, the stored record.
    void SetUpMarket(int market);
    void FillAccountCombo(int market);
    // The user's flags of the market shown (opening and a market change).
    void ShowUserChoices();
    void EnableControls(bool enabled);
    void ShowAccount(bool shown);
    void SetStatus(const QString& text, QWidget* focus = nullptr);
    bool Enabled() const;
    // The launcher's copy of the market holds a typed quantity.
    bool FixedQuantity() const;

    void OnQuantityChoice(int id);
    void OnEnableChoice(bool enabled);
    void OnSaveAccount();
    void OnProCliChange();
    void OnMarketChange();
    void OnAccountEdited();
    void OnCrossQuantityCheck();
    // The values of the user's settings that Save wrote; the STP choice only when it changed,
    // with a line in the self-trade-prevention log.
    void WriteUserSettings();
    void WriteBackupFile();

    int m_nMarket = 0;
    int m_nQuantityMode = DefaultQuantity::kRegularLot;

    QLabel* m_pMarketLabel;
    QComboBox* m_pMarket;
    QRadioButton* m_pEnable;
    QRadioButton* m_pDisable;
    QCheckBox* m_pSaveAccount;
    QCheckBox* m_pSaveParticipant;
    QCheckBox* m_pColOrder;
    QCheckBox* m_pAccountCheckWarning;
    QComboBox* m_pMarketType;
    QComboBox* m_pProCli;
    QLabel* m_pAccountLabel;
    QComboBox* m_pAccount;
    QButtonGroup* m_pQuantityGroup;
    QRadioButton* m_pMktWatch;
    QRadioButton* m_pRegLot;
    QRadioButton* m_pDefaultQty;
    QLineEdit* m_pQuantity;
    QGroupBox* m_pCrossGroup;
    QCheckBox* m_pCrossDefaultQty;
    QLineEdit* m_pCrossQuantity;
    QLineEdit* m_pRemarks;
    QRadioButton* m_pCancelPassive;
    QRadioButton* m_pCancelActive;
    QLabel* m_pStatus;
    QPushButton* m_pSave;
    QPushButton* m_pExit;
};

// Enters the dialog as the window of the application's command.
void InstallOrderEntryDefaultDlg();
