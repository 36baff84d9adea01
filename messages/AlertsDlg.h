#pragma once

// CAlertsDlg: "Configure Alerts" (template 200, modeless, one at a time). The dealer keeps up to
// fifty price and quantity alerts on contracts in the user's "Alerts.dat"; while the dialog
// exists, shown or hidden, it is the window of kind 59 and checks every market picture by price
// (7208) against the enabled alerts, raising each with a popup, its severity's sound and a status
// line. Closing it only hides it.

#include "controls/ContractSelDlg.h"
#include "messages/Alerts.h"
#include "platform/win/MsgTarget.h"

#include <QString>

#include <memory>
#include <vector>

class CPopupMsgWnd;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CAlertsDlg : public CContractSelDlg, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 200;
    enum Id {
        IdSave = 1,
        IdClose = 2,
        IdNext = 1046,
        IdEnable = 1103,
        IdAlertType = 1104,
        IdTrigger = 1105,
        IdSeverity = 1106,
        IdWarningSound = 1107,
        IdOneTime = 1108,
        IdAutoClose = 1109,
        IdSeconds = 1110,
        IdCounts = 1111,
        IdPrevious = 1112,
        IdPercent = 1113,
        IdDelete = 1114,
        IdList = 1115,
        IdStatus = 1116,
        IdAdd = 1117,
    };
    static constexpr int kColumns = 15;

    // Made modeless and initialised at once: the alerts of the current market's user are loaded
    // and watched. Its request makes it without a parent: the thread that made it destroys it,
    // never the main frame's end; the main frame's command centres it over the frame.
    explicit CAlertsDlg(QWidget* parent = nullptr);
    ~CAlertsDlg() override;

    void OnInitDialog() override;

    // The file: 1 when read (the list rows too when rows is 1) or written, 0 when it could not
    // be opened (a missing file is no error).
    int LoadAlerts(int rows);
    int StoreAlerts();
    // Save (add 0) or Add (add 1) of the fields; 1 on success.
    int SaveAlert(int add);
    void SelectAlert(int index);
    // The row texts of an alert into a new last row (newRow 1) or the row of the selection mark.
    int SetAlertRow(const AlertRecord& alert, int newRow);
    void OnDelete();
    void OnPrevious();
    void OnNext();
    void OnEnable();
    void OnCancel();
    void reject() override;

    // Message 1225: a market picture by price of the market in the word's low byte.
    win::LRESULT OnBroadcast(win::WPARAM wParam, win::LPARAM lParam);
    // The converted records of a 7208 message (header local, body as it travels) against the
    // alerts.
    void CheckAlerts(int market, std::vector<uint8_t>& message);
    void RaiseAlert(int index, const QString& text);

    const std::vector<AlertRecord>& AlertArray() const { return m_Alerts; }
    int CurrentAlert() const { return m_nCurrentAlert; }
    // The popup of an alert, null until it first fired.
    CPopupMsgWnd* PopupOf(int index) const;
    QString StatusText() const;
    // The file of the current market's user.
    static QString AlertsFilePath();

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTemplate();
    void ApplyEnableRule();
    void OnAlertTypeChange();
    void OnPercentEdited();
    void OnTriggerEdited();
    void OnCurrentRowChanged(QTreeWidgetItem* row);
    bool ReadContract(AlertRecord& alert);
    void ShowAlert(const AlertRecord& alert);
    void ClearContractFields();
    void WriteRow(QTreeWidgetItem* row, const AlertRecord& alert);
    void UpdateStepButtons(int mark);
    void ShowCounts(int enabled, int total);
    void SetStatus(const QString& text);
    int Mark() const;
    void SetMark(int row);
    // The decimals a trigger price of the contract in the fields is typed with.
    int FieldPriceDecimals() const;

    int m_nMarket = 1;
    int m_nPriceDecimals = 4;
    std::vector<AlertRecord> m_Alerts;
    // The popup of each alert (row i, alert i), made when it first fires.
    std::vector<std::unique_ptr<CPopupMsgWnd>> m_Popups;
    int m_nCurrentAlert = -1;
    bool m_bSelecting = false;
    bool m_bDragging = false;
    QPoint m_DragOffset;

    QCheckBox* m_pEnable = nullptr;
    QComboBox* m_pAlertType = nullptr;
    QLineEdit* m_pPercent = nullptr;
    QLineEdit* m_pTrigger = nullptr;
    QComboBox* m_pSeverity = nullptr;
    QCheckBox* m_pWarningSound = nullptr;
    QCheckBox* m_pOneTime = nullptr;
    QCheckBox* m_pAutoClose = nullptr;
    QLineEdit* m_pSeconds = nullptr;
    QPushButton* m_pPrevious = nullptr;
    QPushButton* m_pNext = nullptr;
    QTreeWidget* m_pList = nullptr;
    QLabel* m_pCounts = nullptr;
    QLabel* m_pStatus = nullptr;
};

// Installs the dialog as the window that the worker thread's request 21 makes.
void InstallAlertsDialog();
