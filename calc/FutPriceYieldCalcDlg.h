#pragma once

// CFutPriceYieldCalcDlg: "Future Price / Yield Calculator" (template 232). Relates the futures
// price, the futures yield and the annual carry cost of an interest-rate future on a bond with
// a half-yearly coupon: from any one the other two, with the bond's own yield beside them.

#include "platform/win/MsgTarget.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>

#include <array>

class CGEdit;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace FutPriceYield {

enum Mode { PriceMode = 0, YieldMode = 1, CarryMode = 2 };
enum CarryMethod { SimpleInterest = 0, DailyCompounding = 1, ContinuousCompounding = 2 };

// The texts of the message table by error code (1 to 13); empty for 0 and unused codes.
QString MessageText(int code);

struct Inputs {
    QByteArray expiry, settlementExpiry, maturity, tradeDate, settlementDate; // DDMMMYYYY
    double price = 0;  // underlying bond price per 100
    double coupon = 0; // percent a year
    double futuresPrice = 0;
    double futuresYield = 0; // percent
    double carry = 0;        // percent a year
    Mode mode = PriceMode;
    CarryMethod method = SimpleInterest;
};

struct Outputs {
    double underlyingYield = 0;
    double futuresPrice = 0;
    double futuresYield = 0;
    double carry = 0;
};

// The first broken rule of the dates' order (codes 4 to 12; 0 when they are in order), today
// being a DDMMMYYYY date.
int CheckDateOrder(const Inputs& in, const QByteArray& today);
// The figures of a calculation whose inputs passed the checks.
Outputs Calculate(const Inputs& in);

} // namespace FutPriceYield

class CFutPriceYieldCalcDlg : public QDialog, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 232;
    enum Id {
        IdExpiry = 1042,
        IdSettlementExpiry = 1224,
        IdMaturity = 1041,
        IdTradeDate = 1051,
        IdSettlementDate = 1256,
        IdPrice = 1044,
        IdUnderlyingYield = 1045,
        IdCoupon = 1046,
        IdFuturesPrice = 1213,
        IdFuturesYield = 1048,
        IdCarry = 1049,
        IdMethod = 1249,
        IdPriceMode = 1250,
        IdYieldMode = 1251,
        IdCarryMode = 1098,
        IdCalculate = 1035,
        IdInstrument = 1047,
        IdSymbol = 1040,
        IdStatus = 1193,
    };

    explicit CFutPriceYieldCalcDlg(QWidget* parent = nullptr);
    ~CFutPriceYieldCalcDlg() override;

    // Once its handle exists: the dialog takes the market watch's contracts, and the first
    // market watch is asked for its selected row.
    void Start();
    void OnCalculate();
    void SetMode(int mode);
    // Message 1250: a market-watch row's contract (an OrderPreset in a pooled block).
    win::LRESULT OnPreset(win::WPARAM wParam, win::LPARAM lParam);
    QLineEdit* Field(int id) const;
    QString StatusText() const;
    int ErrorCode() const { return m_nError; }
    // Tab out of the expiry or trade date: the next working day into its settlement date.
    void FillNextWorkingDay(int fromId);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CGEdit* MakeDateField(int id);
    bool ContractExists() const;
    void CloseCalculator();

    int m_nError = 0;
    int m_nMode = FutPriceYield::PriceMode;
    QComboBox* m_pInstrument = nullptr;
    CGEdit* m_pSymbol = nullptr;
    QComboBox* m_pMethod = nullptr;
    QLabel* m_pStatus = nullptr;
};
