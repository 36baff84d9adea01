#pragma once

// CClientDetailsDlg: "Client Details" (template 177), the picker that order, trade and inquiry
// windows open from their account field. It lists the clients of a market's trading member and
// posts the chosen client's account and participant to the first window of the caller's kind
// (message 1627, a 76-byte ClientRecord of which only those two fields are filled); a
// cancelled picker posts wParam 1 to that window when it is visible.

#include <QDialog>

class QLabel;
class QTreeWidget;

class CClientDetailsDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 177;
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;
    static constexpr int kIdStatus = 1005;
    static constexpr int kIdList = 1085;
    enum Column { kColId, kColClient, kColParticipant, kColPan };
    // wParam of a cancelled picker's message.
    static constexpr int kCancelled = 1;

    explicit CClientDetailsDlg(QWidget* parent = nullptr);

    void SetMarketIndex(int market) { m_nMarket = market; }
    void SetReplyWindowKind(int kind) { m_nReplyKind = kind; }
    int MarketIndex() const { return m_nMarket; }
    int ReplyWindowKind() const { return m_nReplyKind; }
    // Lists the clients of the market's trading member; true when there is at least one.
    bool FillClientList();
    // Sets the list up and fills it; the fill's result (exec does it first).
    bool OnInitDialog();
    int exec() override;

    void accept() override;
    void reject() override;

private:
    int m_nMarket = -1;
    int m_nReplyKind = -1;
    QTreeWidget* m_pList;
    QLabel* m_pStatus;
};
