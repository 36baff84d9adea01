#pragma once

// CMarketMovementDlg: "Market Movement" (template 164, Shift+F10), modal. For one contract it
// asks the host (1100) how the day went interval by interval and shows the pages of the answer
// (1101): per interval the buy, sell and traded quantities and the prices, above the list the
// day's prices, totals and, for currency derivatives, the open interest. Market 1 (currency
// derivatives) serves futures and options, market 0 (capital market) cash instruments. The
// answer prints and saves as a report. The command enters the dialog as the window of kind 35.

#include "controls/ContractSelDlg.h"
#include "platform/win/MsgTarget.h"
#include "services/AwaitedReply.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace MarketMovement {

inline constexpr int kCdPageRecords = 7;
inline constexpr int kCmPageRecords = 8;

// One record of a page, in local order. A totals record has kind 0.
struct Record {
    int16_t kind = 0;
    int16_t interval = 0;
    double buy = 0, sell = 0, traded = 0;
    int32_t high = 0, low = 0, last = 0, openInterest = 0, change = 0;
};
struct Page {
    enum Kind { Taken, Refused, Overlong, Short } kind = Short;
    QString error;
    int32_t start = 0;
    int16_t intervalSeconds = 0;
    int32_t open = 0, last = 0, openingOI = 0, highOI = 0, lowOI = 0;
    std::vector<Record> records;
};

// Request 1100 of market 1 (46 bytes: token, market-type code) or market 0 (54 bytes: symbol,
// series, market-type code); the header in local order, the rest blanks before the fields.
QByteArray CdRequest(int32_t token, int16_t marketTypeCode);
QByteArray CmRequest(const QByteArray& symbol, const QByteArray& series, int16_t marketTypeCode);
// A 1101 of market 1 or 0 read within its length.
Page Read(QByteArrayView message, int market);

} // namespace MarketMovement

class CMarketMovementDlg : public CContractSelDlg, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 164;
    enum Control : int {
        kIdHigh = 1089,
        kIdLow = 1090,
        kIdOpen = 1091,
        kIdLast = 1092,
        kIdTotalBuy = 1093,
        kIdTotalSell = 1094,
        kIdTotalTraded = 1095,
        kIdHighOI = 1096,
        kIdLowOI = 1097,
        kIdOpeningOI = 1098,
        kIdPrint = 1099,
        kIdList = 1103,
        kIdSearch = 1104,
        kIdStatus = 1105,
        kIdExit = 1106,
        kIdSave = 3,
    };
    static constexpr const char* kSending = "Sending Request To The Host ";
    // The time limit of the wait for the host's pages: when none comes, the search ends.
    static constexpr int kHostWaitTimer = 1;

    // The save dialog: the chosen path, empty when cancelled. Tests install theirs.
    static std::function<QString(QWidget* owner, const QString& defaultPath)> s_fnChooseSaveFile;

    explicit CMarketMovementDlg(QWidget* parent);

    void OnInitDialog() override;
    void OnSearch();
    void OnPrint();
    void OnSave();
    // Message 1225.
    win::LRESULT OnHostMessage(win::WPARAM wParam, win::LPARAM lParam);
    void TakeReply(QByteArrayView message, int market);

    QStringList PrintLines() const;
    // The saved report's text.
    QString SaveText() const;

    QTreeWidget* List() const { return m_pList; }
    QString StatusText() const;
    QString ValueText(int id) const;
    bool IsPending() const { return m_bPending; }
    bool FieldsEnabled() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void BuildTemplate();
    void LayOutColumns(bool derivatives);
    void SetStatus(const QString& text);
    void Refuse(const QString& text);
    void EnableFields(bool enable);
    void EnableReport(bool enable);
    void ClearValues();
    void SetValue(int id, const QString& text);
    void TakePage(const MarketMovement::Page& page, bool derivatives);
    void FillInstruments();
    QString Price(int32_t value, bool derivatives) const;
    QString Field(int id) const;

    QTreeWidget* m_pList = nullptr;
    QLabel* m_pStatus = nullptr;
    std::array<QLineEdit*, 10> m_Values{};
    int32_t m_nToken = 0;
    int m_nDecimals = 4;
    int m_nRequestMarket = -1;
    bool m_bPending = false;
    bool m_bDerivativeColumns = true;
    CAwaitedReply m_HostWait{kHostWaitTimer};
};

// Installs the dialog as the window of its command.
void InstallMarketMovement();
