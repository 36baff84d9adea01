#pragma once

// CClientMasterDlg: "Client Master" (template 163), the trading member's clients of a market:
// search by prefixes, add, modify in two presses, delete several at once, save the list to a
// file, upload clients from a file, and a backup of the list when the dialog closes. Order
// windows that meet an account the list does not hold open it preset with that account.
// CDebarredClientDlg runs the same dialog over the debarred clients.

#include "limits/ClientList.h"
#include "platform/win/MsgTarget.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <functional>
#include <initializer_list>

class CGEdit;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

class CClientMasterDlg : public QDialog, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 163;
    // Control ids.
    static constexpr int kIdExit = 8;
    static constexpr int kIdSearch = 9;
    static constexpr int kIdAdd = 1000;
    static constexpr int kIdModify = 1001;
    static constexpr int kIdDelete = 1002;
    static constexpr int kIdName = 1004;
    static constexpr int kIdStatus = 1005;
    static constexpr int kIdUpload = 1006;
    static constexpr int kIdParticipant = 1007;
    static constexpr int kIdSelectAll = 1035;
    static constexpr int kIdList = 1081;
    static constexpr int kIdAccount = 1082;
    static constexpr int kIdSave = 1083;
    static constexpr int kIdFileName = 1084;
    static constexpr int kIdBrowse = 1085;
    static constexpr int kIdMarket = 1086;
    static constexpr int kIdPan = 1130;
    // List columns.
    enum Column { kColAccount, kColParticipant, kColName, kColPan };

    // The file dialogs of "Sa&ve" and "....": the chosen file, or an empty text when cancelled
    // (tests put their own in).
    using FileChooser = std::function<QString(QWidget* parent, const QString& folder)>;
    static FileChooser s_fnChooseSaveFile;
    static FileChooser s_fnChooseUploadFile;

    explicit CClientMasterDlg(QWidget* parent = nullptr);

    // Opens the dialog ready to add the account in the market (callers then run it); 1.
    int PresetNewAccount(int market, const QString& account);
    // Sets the dialog up for a run (exec does it first).
    void OnInitDialog();
    int exec() override;

    // Fills the list from the database; with refresh FALSE the typed texts become the
    // remembered prefixes.
    void FillClientList(bool refresh);

    int Market() const { return m_List.Market(); }
    const QString& SaveFolder() const { return m_strSaveFolder; }
    const QString& UploadFolder() const { return m_strUploadFolder; }

protected:
    // The dialog over another list (the debarred clients), template and caption.
    CClientMasterDlg(QWidget* parent, CClientList::Kind kind, int templateId, const char* caption);

    // What the debarred clients' dialog does otherwise.
    virtual void OnClientAdded() {}
    virtual void OnNoClientFound() {}
    // A deleted client is no longer a market's default order-entry account.
    virtual void OnClientDeleted(const QByteArray& account);
    // "ClientMasterPath": read at the opening, stored at the exit; 1.
    virtual int LoadFolders();
    virtual int StoreFolders();
    // The backup of the list after the exit.
    virtual void OnExited();

    void reject() override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    void SetStatus(const QString& text);
    CClientList m_List;

private:
    void BuildControls();
    // The buttons, list and fields.
    void OnSearch();
    void OnAdd();
    void OnModify();
    void OnDelete();
    void OnSelectAll();
    void OnSave();
    void OnBrowse();
    void OnUpload();
    void OnExit();
    void OnMarketChange();
    void OnListClick();
    void OnListArrow();
    void OnFieldFocus(QObject* field);
    void OnFieldEdited(CGEdit* field);
    void UploadClientFile();
    void WriteBackupFile();

    // Reads the four texts from the fields.
    void ReadFields();
    void ClearFields();
    int FirstSelectedRow() const;
    static void EnableButtons(std::initializer_list<QWidget*> widgets, bool enable);
    static int InitialMarket();

    CGEdit* m_pPan;
    QComboBox* m_pMarket;
    CGEdit* m_pFileName;
    QPushButton* m_pSearch;
    CGEdit* m_pParticipant;
    CGEdit* m_pName;
    CGEdit* m_pAccount;
    QTreeWidget* m_pList;
    QPushButton* m_pAdd;
    QPushButton* m_pModify;
    QPushButton* m_pDelete;
    QPushButton* m_pSelectAll;
    QPushButton* m_pSave;
    QPushButton* m_pBrowse;
    QPushButton* m_pUpload;
    QLabel* m_pStatus;

    QByteArray m_strAccount;
    QByteArray m_strName;
    QByteArray m_strParticipant;
    QByteArray m_strPan;
    int m_bRowLoad = 1;
    QString m_strSaveFolder;
    QString m_strUploadFolder;
    QByteArray m_strPrefixAccount;
    QByteArray m_strPrefixName;
    int m_nPresetMarket = -1;
    QString m_strPresetAccount;
    int m_bModifyState = 0;
    bool m_bFillingCombo = false;
};
