#pragma once

// The Active Security List (Ctrl+S): a modeless sheet with one page for the currency-derivatives
// market that asks the host (1070) for the contracts traded so far and lists, per contract, the
// traded value and quantity, the number of trades, the opening, high and low prices and the open
// interest from the replies (1071). The first reply message after a request replaces the list,
// later ones append to it. While the sheet exists it is the window of kind 32, which the 1071
// replies are routed to.

#include "controls/PropertySheet.h"
#include "platform/win/MsgTarget.h"
#include "services/AwaitedReply.h"
#include "shell/WindowKinds.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QLabel;
class QTreeWidget;

namespace ActiveSecReply {

inline constexpr int kEntrySize = 36;
inline constexpr int kEntriesAt = 42;

// One entry of a 1071, in local order.
struct Entry {
    int32_t token = 0;
    double tradedValue = 0; // hundredths of the currency unit
    int32_t tradedQuantity = 0;
    int32_t trades = 0;
    int32_t openPrice = 0; // 1e-7
    int32_t highPrice = 0;
    int32_t lowPrice = 0;
    int32_t openInterest = 0;
};

struct Reply {
    enum Kind { Taken, Refused, Overlong, Short } kind = Short;
    QString error; // Refused: the host's text
    std::vector<Entry> entries;
};

// The 40-byte request, its header in local order as every request posted to the link.
QByteArray Request();
// A 1071 of `market` read within its length: its entries, the host's refusal, or a count that
// the message cannot hold.
Reply Read(QByteArrayView message, int market);
// The traded value column: hundredths to units rounded half up at the second decimal, width 15.
QString TradedValueText(double hundredths);

} // namespace ActiveSecReply

class CFOActiveSec : public CPropertyPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 174;
    static constexpr int kIdList = 1089;
    static constexpr int kIdStatus = 1088;
    static constexpr int kIdNote = 1174;
    static constexpr const char* kSending = "Sending Request To Host...";
    // The time limit of the wait for the host's answer, a timer of the sheet: when none comes,
    // the request ends and the sheet's buttons work again.
    static constexpr int kHostWaitTimer = 1;

    CFOActiveSec();

    void OnInitDialog() override;
    // 1 when the request went out; 0 while one is pending or when it cannot be posted.
    int SendActiveSecRequest();
    // A 1071 of the market; the block's bytes.
    void TakeReply(QByteArrayView message, int market);
    // The print view's lines of the list (title, footer, headings, body).
    QStringList PrintLines() const;

    QTreeWidget* List() const { return m_pList; }
    QString StatusText() const;
    bool IsPending() const { return m_bPending != 0; }
    // The sheet's WM_TIMER.
    void OnTimer(win::UINT_PTR id);

private:
    void SetStatus(const QString& text);
    void EnableSheetButtons(bool enable);
    void AddRow(const ActiveSecReply::Entry& e);

    QTreeWidget* m_pList = nullptr;
    QLabel* m_pStatus = nullptr;
    int32_t m_bPending = 0;
    CAwaitedReply m_HostWait{kHostWaitTimer};
};

class CActiveSec : public CPropertySheet, public win::CMsgTarget {
    Q_OBJECT
public:
    CActiveSec(const QString& caption, QWidget* owner, int startPage);
    ~CActiveSec() override;

    CFOActiveSec* Page() const { return m_pPage; }
    void OnRefresh();
    void OnPrint();

protected:
    void OnInitDialog() override;

private:
    win::LRESULT OnHostMessage(win::WPARAM wParam, win::LPARAM lParam);
    bool PageIsActive() const;

    CFOActiveSec* m_pPage = nullptr;
};

// Installs the sheet as the window of its command.
void InstallActiveSecurityList();
