#pragma once

// CLiquidityScheduleDlg: "Liquidity Schedule" (template 167, Shift+PgDn), modeless. For one
// futures or options contract of the currency-derivatives market it asks the host (1170) how
// much waits on each side of the book in ten price ranges and shows the answer (1171): the buy
// side on the left, the sell side on the right, each row a price range with its number of orders
// and quantity, and the two totals. A contract in status 1 gets one more row per side, "ATO",
// for the orders waiting at the opening price. The answer prints and saves as a text report.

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

class QLabel;
class QLineEdit;
class QTreeWidget;

namespace LiquiditySchedule {

inline constexpr int kRowsPerSide = 11;

struct Row {
    QString text;
    int32_t orders = 0;
    int32_t quantity = 0;
};
struct Reply {
    enum Kind { Taken, Refused, Short } kind = Short;
    int16_t errorCode = 0;
    std::array<Row, 2 * kRowsPerSide> rows{}; // buy rows 0 to 10, sell rows 11 to 21
    int32_t totalBuy = 0;
    int32_t totalSell = 0;
    bool ato = false;
};

// Request 1170 for the contract's token; the header in local order.
QByteArray Request(int32_t token);
// A 1171 read within its length in the layout of the host-format flag, with the ATO row first on
// each side for a contract in status 1; prices with `decimals`.
Reply Read(QByteArrayView message, bool hostFormat, int16_t contractStatus, int decimals);
// A range row's text: low and high prices each padded to 10 characters, never cut.
QString RangeText(int32_t low, int32_t high, int decimals);

} // namespace LiquiditySchedule

class CLiquidityScheduleDlg : public CContractSelDlg, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 167;
    enum Control : int {
        kIdTime = 1050,
        kIdBuyList = 1087,
        kIdSellList = 1088,
        kIdTotalBuy = 1090,
        kIdTotalSell = 1092,
        kIdRefresh = 1096,
        kIdSave = 1054,
        kIdPrint = 1093,
        kIdExit = 1048,
        kIdStatus = 1097,
    };
    static constexpr const char* kSending = "Sending Message to Host     ";
    // The time limit of the wait for the host's answer: when none comes, the status says so.
    static constexpr int kHostWaitTimer = 1;
    static constexpr const char* kNoData = "No  Data Available ";
    static constexpr const char* kSaveName = "Liquidity Schedule DataExport.txt";

    static std::function<QString(QWidget* owner, const QString& defaultPath)> s_fnChooseSaveFile;

    explicit CLiquidityScheduleDlg(QWidget* parent);

    void OnInitDialog() override;
    void OnRefresh();
    void OnPrint();
    void OnSave();
    win::LRESULT OnHostMessage(win::WPARAM wParam, win::LPARAM lParam);
    void TakeReply(QByteArrayView message);

    QStringList ReportLines();
    QTreeWidget* List(bool buy) const { return buy ? m_pBuy : m_pSell; }
    QString StatusText() const;
    QString Text(int id) const;
    bool HasData() const { return m_bData; }

private:
    void BuildTemplate();
    void SetStatus(const QString& text);
    // The contract named by the fields; false with the message shown and the field focused.
    bool Validate(int32_t* token, int16_t* status);
    void Fail(const QString& text, QWidget* focus);
    void FillLists();

    QTreeWidget* m_pBuy = nullptr;
    QTreeWidget* m_pSell = nullptr;
    QLabel* m_pStatus = nullptr;
    QLineEdit* m_pTime = nullptr;
    QLineEdit* m_pTotalBuy = nullptr;
    QLineEdit* m_pTotalSell = nullptr;
    LiquiditySchedule::Reply m_Reply{};
    int32_t m_nToken = 0;
    int16_t m_nStatus = 0;
    int m_nRowsShown = 10;
    bool m_bData = false;
    bool m_bWaiting = false;
    CAwaitedReply m_HostWait{kHostWaitTimer};
    QStringList m_Report;
};

// Installs the dialog as the window of its command.
void InstallLiquiditySchedule();
