#pragma once

// CCollateralLimitView: "Collateral Limit View" (template 212), the collateral limits of every
// trading member and participant code of the member, asked of the host once per opening, in a
// list sorted by any column, exported to a CSV file and printed. The window of kind 66 while it
// lives.

#include "limits/CollateralLimitRequest.h"
#include "platform/win/MsgTarget.h"
#include "services/AwaitedReply.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class CCollateralLimitView : public QDialog, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 212;
    static constexpr int kIdPcmId = 1168;
    static constexpr int kIdPcmName = 1169;
    static constexpr int kIdList = 1167;
    static constexpr int kIdPrint = 1035;
    static constexpr int kIdExport = 1166;
    static constexpr int kIdExit = 2;
    static constexpr int kIdStatus = 1051;
    // The timer of the time limit on the host's reply.
    static constexpr int kHostWaitTimer = 1;

    // The save dialog of Export: the chosen path, empty when cancelled (tests put their own in).
    static std::function<QString(QWidget* parent)> s_fnChooseExportFile;
    // The sort direction of each column, kept for the whole run.
    static int s_nSortDirection[3];

    explicit CCollateralLimitView(QWidget* parent = nullptr);
    ~CCollateralLimitView() override;

    void OnInitDialog();
    int exec() override;
    void OnHeaderClick(int column);
    void OnExport();
    // Writes the list to a file; empty when written, else the failure's text.
    QString ExportTo(const QString& path) const;
    void OnPrint();
    // The print view's body lines.
    QStringList PrintBody() const;
    // A host message (header in local order).
    void OnReply(QByteArrayView message);

    QTreeWidget* List() const { return m_pList; }
    const QList<CollateralViewRow>& Rows() const { return m_Rows; }
    QString StatusText() const;

private:
    void FillList();
    win::LRESULT OnHostMessage(win::WPARAM wParam, win::LPARAM lParam);

    CCollateralLimitRequest m_Request;
    CAwaitedReply m_HostWait{kHostWaitTimer};
    QList<CollateralViewRow> m_Rows;
    int m_nSlot = -1;
    QLineEdit* m_pPcmId;
    QLineEdit* m_pPcmName;
    QTreeWidget* m_pList;
    QPushButton* m_pPrint;
    QPushButton* m_pExport;
    QPushButton* m_pExit;
    QLabel* m_pStatus;
};
