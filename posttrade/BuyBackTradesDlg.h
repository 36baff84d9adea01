#pragma once

// CBuyBackTradesDlg: "Buy Back Trades" (template 184), the capital market's buy-back
// securities with today's and the previous trading figures and the buy-back period. The logon
// makes it once, hidden, as the window of kind 49: the host's reply packets (1301) and the
// capital market's buy-back broadcasts (7211) reach it and are stored whether it is shown or
// not. The first showing after a logon asks the host for the whole list (1300); later showings
// read the stored records. Exit hides it; Print prints the list.
//
// The packets and broadcasts are outside input: a packet or broadcast whose count runs past
// what it holds is refused whole and reported on the status line; nothing of it is stored.

#include "platform/win/MsgTarget.h"

#include <QByteArrayView>
#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;
class QTreeWidget;

class CBuyBackTradesDlg : public QDialog, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 184;
    static constexpr int kIdList = 1091;
    static constexpr int kIdPrint = 1092;
    static constexpr int kIdStatus = 1096;
    static constexpr int kIdSymbol = 1101;
    static constexpr int kIdSeries = 1102;
    static constexpr int kIdExit = 1106;

    // Set at program start and whenever the dialog goes; cleared by the last packet of a
    // download. While set, the next showing asks the host for the list.
    static bool s_bDownload;

    explicit CBuyBackTradesDlg(QWidget* parent = nullptr);
    ~CBuyBackTradesDlg() override;

    // Fills the list from the stored records.
    void ShowBuyBacks();
    void OnPrint();
    // The print view's body: each list line (header first) in pieces of 100 characters, each
    // followed by a dashed line.
    QStringList PrintBody() const;

    QString StatusText() const;
    QTreeWidget* List() const { return m_pList; }
    int Received() const { return m_nReceived; }

protected:
    void showEvent(QShowEvent* event) override;
    // Exit and Escape hide the dialog; it lives on until the session ends.
    void reject() override;

private:
    void BuildControls();
    void RequestList();
    void OnItemChanged();
    void SetStatus(const QString& text);
    win::LRESULT OnHostMessage(win::WPARAM wParam, win::LPARAM lParam);
    void OnReply(QByteArrayView message);
    void OnBroadcast(QByteArrayView message);

    QTreeWidget* m_pList;
    QPushButton* m_pPrint;
    QPushButton* m_pExit;
    QLabel* m_pStatus;
    QLabel* m_pSymbol;
    QLabel* m_pSeries;
    // Records received so far in the current download.
    int m_nReceived = 0;
};
